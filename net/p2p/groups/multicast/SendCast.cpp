// The publisher's stream: writing, keep-alive and unpublishing.
#include "net/p2p/groups/multicast/SendCast.h"

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/multicast/FragmentNumbers.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

constexpr uint8_t kKeepAliveFlagged =
    MulticastNeighbor::kFragmentFirst | MulticastNeighbor::kFragmentKeepAlive;
constexpr uint8_t kEndOfStream = MulticastNeighbor::kFragmentFirst | MulticastNeighbor::kFragmentEnd;

}  // namespace

SendCast::SendCast(Group* group) : MulticastStream(group), m_lastWriteTime(now()) {
  const uint8_t type = MulticastNeighbor::kAnnouncement;
  m_announcement.appendBytes(&type, 1);
  setPushLimit(kPublisherPushLimit);
  m_active = true;
  m_sourceOnly = true;
}

SendCast::~SendCast() { cancelKeepAlive(); }

bool SendCast::setName(RTMFPUtil::Data* name) {
  if (m_name || !name) return false;
  m_name = static_cast<RTMFPUtil::Data*>(name->retain());
  return true;
}

bool SendCast::addAnnouncementOption(const uint8_t* bytes, uint32_t length) {
  return !m_announcementBuilt && RTMFPUtil::appendOption(0, bytes, length, &m_announcement);
}

void SendCast::setFirstSequence(uint64_t sequence) {
  if (m_nextSequence != 1 || recordCount() != 0) return;
  m_nextSequence = sequence;
  m_nextIndex = sequence;
}

void SendCast::onNeighborAvailability(MulticastNeighbor* neighbor, const RTMFPUtil::IndexSet& numbers) {
  uint64_t highest = 0;
  highestFragment(numbers, &highest);
  if (fragmentBefore(highest, m_nextSequence)) {
    MulticastStream::onNeighborAvailability(neighbor, numbers);
    return;
  }
  // The neighbour claims numbers this publisher never wrote.
  if (neighbor) neighbor->clearWantedPartitions();
}

void SendCast::onFragmentStored(MulticastData* record) {
  if (record) m_nextIndex = record->index();
}

bool SendCast::write(const uint8_t* bytes, uint32_t length) {
  if (!m_active || (!bytes && length != 0)) return false;
  startOnNeighbors();
  const uint32_t count = length == 0 ? 1 : (length + kFragmentSize - 1) / kFragmentSize;
  const uint32_t base = length / count;
  const uint32_t spread = length % count;
  uint32_t remaining = count - 1;
  uint8_t flags = MulticastNeighbor::kFragmentFirst;
  uint32_t accumulator = 0;
  uint32_t offset = 0;
  for (;;) {
    uint32_t size = length - offset;
    if (size > kFragmentSize) {
      accumulator += spread;
      size = base;
      if (accumulator > count) {
        size = base + 1;
        accumulator -= count;
      }
    }
    const uint64_t index = m_nextSequence++;
    const uint8_t wireFlags = uint8_t(remaining != 0 ? flags | MulticastNeighbor::kFragmentMore : flags);
    if (acceptFragment(nullptr, index, wireFlags, remaining, bytes ? bytes + offset : nullptr, size) != 0)
      return false;
    offset += size;
    flags = 0;
    if (remaining == 0) break;
    --remaining;
  }
  m_written = true;
  if (m_keepAlivePeriod != 0 && !m_keepAliveTimer) startKeepAlive(m_keepAlivePeriod);
  m_lastWriteTime = now();
  return true;
}

bool SendCast::writeEmpty(uint8_t flags) {
  return acceptFragment(nullptr, m_nextSequence++, flags, 0, nullptr, 0) == 0;
}

void SendCast::setKeepAlive(uint32_t period, bool flags) {
  m_keepAlivePeriod = period;
  m_keepAliveFlags = flags;
  if (m_keepAliveTimer) {
    if (period != 0) {
      m_keepAliveTimer->setFireTime(now());
    } else {
      cancelKeepAlive();
    }
    return;
  }
  if (period != 0 && m_written) startKeepAlive(period);
}

void SendCast::startKeepAlive(uint32_t firstDelay) {
  if (m_keepAliveTimer || m_closed) return;
  m_keepAliveTimer = group()->instance()->setTimer(firstDelay, 0, onKeepAliveTimer, this, false);
}

void SendCast::cancelKeepAlive() {
  RTMFPUtil::CallbackTimer* timer = m_keepAliveTimer;
  m_keepAliveTimer = nullptr;
  if (timer) timer->cancel();
}

void SendCast::onKeepAliveTimer(RTMFPUtil::CallbackTimer*, uint32_t now, RTMFPUtil::Object* user) {
  auto* stream = static_cast<SendCast*>(user);
  stream->m_keepAliveTimer = nullptr;
  if (stream->m_closed || stream->m_keepAlivePeriod == 0) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(stream->retain());
  const uint32_t deadline = stream->m_lastWriteTime + stream->m_keepAlivePeriod;
  if (RTMFPUtil::timeBefore(now, deadline)) {
    stream->startKeepAlive(deadline - now);
    return;
  }
  stream->writeEmpty(stream->m_keepAliveFlags ? kKeepAliveFlagged
                                              : uint8_t(MulticastNeighbor::kFragmentFirst));
  stream->m_lastWriteTime = now;
  stream->startKeepAlive(stream->m_keepAlivePeriod);
}

void SendCast::unpublish() {
  cancelKeepAlive();
  if (!m_active) return;
  m_active = false;
  writeEmpty(kEndOfStream);
  startLinger();
}

}  // namespace RTMFP
