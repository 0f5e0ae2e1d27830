// A fragment record: its payload, holders and outstanding request.
#include "net/p2p/groups/multicast/MulticastData.h"

#include "net/p2p/groups/multicast/MulticastNeighbor.h"
#include "net/p2p/groups/multicast/MulticastStream.h"

namespace RTMFP {

// Keeps one fragment's payload, the neighbours that hold it and those it was asked of, and drives
// its single fetch. A fetch runs from startRequest to endRequest, while storeFragment takes in
// arriving bytes, settles a matching request through the stream and keeps the first payload.
// Retained neighbours are let go by forgetNeighbor, endRequest or the destructor.
MulticastData::MulticastData(MulticastStream* stream, uint64_t index, uint32_t now)
    : m_stream(stream),
      m_index(index),
      m_holders(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                RTMFPUtil::releaseObject),
      m_knownTime(now),
      m_asked(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
              RTMFPUtil::releaseObject) {}

MulticastData::~MulticastData() {
  RTMFPUtil::releaseObject(m_payload);
  RTMFPUtil::releaseObject(m_requestedFrom);
}

bool MulticastData::isHeldBy(MulticastNeighbor* neighbor) const { return m_holders.contains(neighbor); }
void MulticastData::addHolder(MulticastNeighbor* neighbor) {
  if (neighbor) m_holders.add(neighbor);
}
bool MulticastData::wasAskedOf(MulticastNeighbor* neighbor) const { return m_asked.contains(neighbor); }

void MulticastData::forgetNeighbor(MulticastNeighbor* neighbor) {
  m_holders.remove(neighbor);
  m_asked.remove(neighbor);
}

// The neighbour stays in m_asked after endRequest, so a late reply can still be told from an
// unasked push.
bool MulticastData::startRequest(MulticastNeighbor* neighbor, uint32_t deadline) {
  if (m_requestedFrom || !neighbor) return false;
  m_requestedFrom = static_cast<MulticastNeighbor*>(neighbor->retain());
  m_requestDeadline = deadline;
  m_asked.add(neighbor);
  return true;
}

void MulticastData::endRequest() {
  RTMFPUtil::releaseObject(m_requestedFrom);
  m_requestedFrom = nullptr;
}

bool MulticastData::storeFragment(MulticastNeighbor* neighbor, uint8_t flags, uint32_t remaining,
                                  const uint8_t* bytes, uint32_t length) {
  // Worked out before requestAnswered runs, so the choice of counter below does not depend on what
  // that call does to m_requestedFrom.
  const bool requested = neighbor && neighbor == m_requestedFrom;
  if (neighbor) {
    addHolder(neighbor);
    if (requested) m_stream->requestAnswered(this);
  }
  // A duplicate has by now still marked its sender as a holder and answered the request; its flags
  // and bytes are dropped.
  if (m_payload) return false;
  m_payload = new RTMFPUtil::Data(bytes, length, 0);
  m_flags = flags;
  m_remaining = remaining;
  if (neighbor) {
    m_stream->count(requested ? MulticastStream::kRequestedFromPeers : MulticastStream::kPushedFromPeers,
                    length);
  }
  return true;
}

}  // namespace RTMFP
