// One numbered fragment of a multicast stream: its flags and remaining count
// from the wire, its payload once held, the neighbours known to hold it, and
// the one fetch request that may be outstanding for it.
//
// Invariant: the record lives in exactly one stream's fragment list and index
// while its listSlot is not -1; the stream pointer is borrowed (the stream
// owns its records and drops them before it goes). A payload, once stored,
// never changes, so a later copy is only a duplicate.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/SortedCollection.h"

namespace RTMFP {

class MulticastNeighbor;
class MulticastStream;

class MulticastData : public RTMFPUtil::Object {
 public:
  MulticastData(MulticastStream* stream, uint64_t index, uint32_t now);
  ~MulticastData() override;

  MulticastStream* stream() const { return m_stream; }
  uint64_t index() const { return m_index; }
  int32_t listSlot() const { return m_listSlot; }
  void setListSlot(int32_t slot) { m_listSlot = slot; }
  uint8_t flags() const { return m_flags; }
  uint32_t remaining() const { return m_remaining; }
  bool hasPayload() const { return m_payload != nullptr; }
  const RTMFPUtil::Data* payload() const { return m_payload; }
  uint32_t payloadLength() const { return m_payload ? m_payload->length() : 0; }
  uint32_t knownTime() const { return m_knownTime; }
  bool isExhausted() const { return m_exhausted; }
  void setExhausted() { m_exhausted = true; }
  // A new window from now: the fragment is fetched again as a newly known
  // one (the stream's last fragment, whose requests were all lost).
  void renewWindow(uint32_t now) {
    m_knownTime = now;
    m_renewed = true;
  }
  bool wasRenewed() const { return m_renewed; }

  // Holders: neighbours whose availability names the fragment, or that sent it.
  bool hasHolders() const { return m_holders.count() > 0; }
  int32_t holderCount() const { return m_holders.count(); }
  bool isHeldBy(MulticastNeighbor* neighbor) const;
  void addHolder(MulticastNeighbor* neighbor);
  // The neighbour leaves the holders and the asked set.
  void forgetNeighbor(MulticastNeighbor* neighbor);
  bool wasAskedOf(MulticastNeighbor* neighbor) const;

  // The outstanding fetch request: with whom, and until when.
  MulticastNeighbor* requestedFrom() const { return m_requestedFrom; }
  uint32_t requestDeadline() const { return m_requestDeadline; }
  // Asks the neighbour until the deadline; false, and the pending request
  // kept, while one is pending.
  bool startRequest(MulticastNeighbor* neighbor, uint32_t deadline);
  void endRequest();

  // Stores the payload from the neighbour (or none): true when it was new,
  // false for a duplicate. Answers the outstanding request when the
  // neighbour is the one asked and counts the bytes in the stream's
  // statistics.
  bool storeFragment(MulticastNeighbor* neighbor, uint8_t flags, uint32_t remaining, const uint8_t* bytes,
                     uint32_t length);

 private:
  MulticastStream* m_stream;  // borrowed: the owner
  int32_t m_listSlot = -1;
  uint8_t m_flags = 0;
  uint64_t m_index;
  uint32_t m_remaining = 0;
  RTMFPUtil::Data* m_payload = nullptr;  // owned
  mutable RTMFPUtil::Set m_holders;      // of MulticastNeighbor, retained
  uint32_t m_knownTime;
  MulticastNeighbor* m_requestedFrom = nullptr;  // retained
  uint32_t m_requestDeadline = 0;
  mutable RTMFPUtil::Set m_asked;  // of MulticastNeighbor, retained
  bool m_exhausted = false;
  bool m_renewed = false;
};

}  // namespace RTMFP
