// The receiving stream: the announcement, its acceptance and the stop of
// delivery, reassembly and delivery, the idle timeout and the end of the
// stream.
#include "net/p2p/groups/multicast/RecvCast.h"

#include <vector>

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/multicast/FragmentNumbers.h"
#include "net/p2p/transport/IMetadataAdapter.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// One option of an announcement: its type and value inside the message.
struct AnnouncementOption {
  uint64_t type;
  const uint8_t* value;
  uint32_t length;
};

// The option at the cursor: 1 read (cursor moved on), 0 the end of the
// list, -1 malformed.
int32_t readAnnouncementOption(const uint8_t** cursor, const uint8_t* limit, AnnouncementOption* option) {
  if (*cursor == limit) return 0;
  uint64_t length = 0;
  const int used = RTMFPUtil::vluDecode(*cursor, &length, limit);
  if (used == 0) return -1;
  if (length == 0) return 0;
  const uint8_t* start = *cursor + used;
  if (length > uint64_t(limit - start)) return -1;
  const uint8_t* end = start + length;
  const int typeUsed = RTMFPUtil::vluDecode(start, &option->type, end);
  if (typeUsed == 0) return -1;
  option->value = start + typeUsed;
  option->length = uint32_t(end - option->value);
  *cursor = end;
  return 1;
}

bool readSetting(const AnnouncementOption& option, uint32_t* value) {
  uint64_t decoded = 0;
  const uint8_t* end = option.value + option.length;
  if (RTMFPUtil::vluDecode(option.value, &decoded, end) == 0 || decoded > UINT32_MAX) return false;
  *value = uint32_t(decoded);
  return true;
}

}  // namespace

RecvCast::RecvCast(Group* group) : MulticastStream(group) {}

RecvCast::~RecvCast() {
  if ((m_state & kMetadataHeld) && m_metadataHandle) {
    if (IMetadataAdapter* adapter = group()->streamMetadataAdapter())
      adapter->releaseMetadata(m_metadataHandle);
  }
}

bool RecvCast::parseAnnouncement(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length == 0 || bytes[0] != MulticastNeighbor::kAnnouncement) return false;
  const uint8_t* cursor = bytes + 1;
  const uint8_t* limit = bytes + length;
  const AnnouncementOption* metadata = nullptr;
  AnnouncementOption metadataOption{};
  RTMFPUtil::Data* name = nullptr;
  uint32_t window = windowDuration(), idle = idleTimeout(), availability = availabilityPeriod(),
           fetch = fetchPeriod();
  bool push = false, toAll = false;
  AnnouncementOption option{};
  int32_t read = 0;
  bool malformed = false;
  while ((read = readAnnouncementOption(&cursor, limit, &option)) > 0 && !malformed) {
    switch (option.type) {
      case 0:
        metadataOption = option;
        metadata = &metadataOption;
        break;
      case 1:
        malformed = m_name || name;
        if (!malformed) name = new RTMFPUtil::Data(option.value, option.length, 0);
        break;
      case 2:
        push = true;
        break;
      case 3:
        malformed = !readSetting(option, &window);
        break;
      case 4:
        malformed = !readSetting(option, &idle);
        break;
      case 5:
        malformed = !readSetting(option, &availability);
        break;
      case 6:
        toAll = true;
        break;
      case 7:
        malformed = !readSetting(option, &fetch);
        break;
      default:
        break;
    }
  }
  RTMFPUtil::ReleasePool pool;
  if (name) pool.autorelease(name);
  if (read < 0 || malformed) return false;
  if (metadata) {
    IMetadataAdapter* adapter = group()->streamMetadataAdapter();
    RTMFPUtil::Object* handle = nullptr;
    const bool parsed = adapter && adapter->decodeMetadata(metadata->value, metadata->length, &handle);
    if (!parsed) return false;
    m_metadataHandle = handle;
    m_state |= kMetadataHeld;
  }
  if (push) setPushLimit(4);
  if (toAll) setSendToAll(true);
  setWindowDuration(window);
  setIdleTimeout(idle > kMaximumIdleTimeout ? kMaximumIdleTimeout : idle);
  setAvailabilityPeriod(availability);
  setFetchPeriod(fetch);
  if (name) m_name = static_cast<RTMFPUtil::Data*>(name->retain());
  m_announcement.setLength(0);
  if (!m_announcement.appendBytes(bytes, length)) return false;
  m_announcementBuilt = true;
  return m_name != nullptr;
}

bool RecvCast::accept(void* ownerToken, uint32_t mode) {
  if (!(m_state & kAwaitingAcceptance)) return false;
  m_active = true;
  setOwnerToken(ownerToken);
  m_mode = mode;
  m_state &= uint8_t(~kAwaitingAcceptance);
  onFragmentStored(nullptr);
  return true;
}

void RecvCast::stopDelivery() {
  m_active = false;
  m_state &= uint8_t(~kAwaitingAcceptance);
}

void RecvCast::end() {
  stopDelivery();
  endExchange();
}

void RecvCast::placeCursor(uint64_t index) {
  m_state |= kCursorPlaced;
  MulticastData* record = firstRecord();
  while (record && fragmentBefore(record->index(), index)) {
    trimThrough(record->index());
    record = firstRecord();
  }
  resetCursor(index);
}

void RecvCast::onNeighborAvailability(MulticastNeighbor* neighbor, const RTMFPUtil::IndexSet& numbers) {
  uint64_t highest = 0;
  if (!(m_state & kCursorPlaced) && highestFragment(numbers, &highest)) placeCursor(highest);
  MulticastStream::onNeighborAvailability(neighbor, numbers);
}

uint32_t RecvCast::assemble(MulticastData* record, bool deliver) {
  MulticastData* first = record;
  while (!(first->flags() & MulticastNeighbor::kFragmentFirst)) {
    MulticastData* before = fragmentAt(first->index() - 1, false);
    if (!before || !before->hasPayload()) return 0;
    first = before;
  }
  MulticastData* last = record;
  while (last->remaining() != 0) {
    MulticastData* after = fragmentAt(last->index() + 1, false);
    if (!after || !after->hasPayload()) return 0;
    last = after;
  }
  const uint32_t count = uint32_t(last->index() - first->index() + 1);
  if (!deliver) return count;
  std::vector<uint8_t> message;
  bool ends = false;
  for (uint64_t index = first->index();; ++index) {
    const MulticastData* part = fragmentAt(index, false);
    ends = ends || (part->flags() & MulticastNeighbor::kFragmentEnd);
    const RTMFPUtil::Data* payload = part->payload();
    if (payload && payload->length() > 0)
      message.insert(message.end(), payload->bytes(), payload->bytes() + payload->length());
    if (part == last) break;
  }
  if (ends) m_ended = true;
  const bool keepAlive = first->flags() & MulticastNeighbor::kFragmentKeepAlive;
  if (!keepAlive && !(ends && message.empty())) {
    group()->apiAdapter()->onStreamMessage(this, ownerToken(), message.data(), uint32_t(message.size()),
                                           first->index(), count);
  }
  if (ends) signalEnd(false);
  return count;
}

void RecvCast::onFragmentStored(MulticastData* record) {
  if (m_ended || !m_active) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  if (!(m_state & kCursorPlaced) && firstRecord()) placeCursor(firstRecord()->index());
  if (record && m_mode == kComplete) assemble(record, true);
  while (!m_ended && m_active) {
    MulticastData* next = fragmentAt(m_nextIndex, false);
    if (!next || !next->hasPayload()) return;
    const uint32_t count = (next->flags() & MulticastNeighbor::kFragmentFirst)
                               ? assemble(next, m_mode == kInOrder)
                               : next->remaining() + 1;
    if (count == 0) return;
    m_nextIndex += count;
  }
}

void RecvCast::restartIdleTimer() {
  if (timerRuns(kIdleTimer)) {
    timer(kIdleTimer)->setFireTime(now() + idleTimeout());
    return;
  }
  if (idleTimeout() == 0) return;
  m_lastFragmentTime = now();
  startTimer(kIdleTimer, idleTimeout(), 0);
}

void RecvCast::onIdleTimer(uint32_t now) {
  if (m_closed || idleTimeout() == 0) return;
  const uint32_t deadline = m_lastFragmentTime + idleTimeout();
  if (RTMFPUtil::timeBefore(now, deadline)) {
    startTimer(kIdleTimer, deadline - now, 0);
    return;
  }
  signalEnd(true);
}

void RecvCast::signalEnd(bool timedOut) {
  if (m_active) {
    stopDelivery();
    group()->apiAdapter()->onStreamEnded(this, ownerToken(), timedOut);
  }
  if (timedOut) {
    end();
    return;
  }
  restartIdleTimer();
}

int32_t RecvCast::fragmentFromServer(const uint8_t* bytes, uint32_t length) {
  if (!m_active) return -1;
  MulticastNeighbor::Fragment fragment;
  if (!MulticastNeighbor::decodeFragment(bytes, length, &fragment)) return -1;
  return acceptFragment(nullptr, fragment.index, fragment.flags, fragment.remaining, fragment.payload,
                        fragment.length);
}

void RecvCast::serverHas(uint64_t index) {
  if (!m_active) return;
  RTMFPUtil::IndexSet numbers;
  numbers.addIndex(index);
  onNeighborAvailability(nullptr, numbers);
}

}  // namespace RTMFP
