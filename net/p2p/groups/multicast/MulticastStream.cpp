// The multicast stream's fragments, neighbours and orders; its timers are in
// MulticastStreamTimers.cpp.
#include "net/p2p/groups/multicast/MulticastStream.h"

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/multicast/FragmentNumbers.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/groups/multicast/SendCast.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// Holds the stream's numbered fragments and its neighbours, and passes fragments between them. An
// accepted fragment is stored in its record, added to the have set, pushed to neighbours that want
// it, and then reported to the owner and the derived class. Availability from a neighbour creates
// records for missing numbers and can start the fetch timer. Records sit in an ascending list and
// an index that must change together, and number comparisons allow for wrapping. endExchange stops
// the traffic but keeps the fragments; close drops these too.
constexpr uint8_t kAnnouncementByte = MulticastNeighbor::kAnnouncement;

bool appendVluOption(uint64_t type, uint64_t value, RTMFPUtil::Data* message) {
  uint8_t encoded[RTMFPUtil::kVluMaxLength];
  const int length = RTMFPUtil::vluEncode(value, encoded);
  return RTMFPUtil::appendOption(type, encoded, uint32_t(length), message);
}

MulticastData* recordAt(const RTMFPUtil::List& list, int32_t slot) {
  return static_cast<MulticastData*>(list.objectAt(slot));
}

}  // namespace

// The order lists retain the neighbours and each neighbour retains the stream, so the two keep
// each other alive until closeNeighbors breaks the circle. Releasing a stream that still has
// neighbours does not destroy it. The partition counter starts at a random value from 0 to 7.
MulticastStream::MulticastStream(Group* group)
    : m_fragments(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_group(static_cast<Group*>(group->retain())),
      m_neighbors(RTMFPUtil::addressLess, RTMFPUtil::identityEqual),
      m_pushOrder(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_partitionOrder(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_fetchOrder(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_availabilityOrder(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_requests(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_partitionCounter(group->controller()->random() % MulticastNeighbor::kRequestPartitions) {}

// The group is released last, because the stream's clock and timers are reached through it.
// Records go while the stream still exists, as they hold a borrowed pointer to it.
MulticastStream::~MulticastStream() {
  for (int32_t slot = 0; slot < kTimerCount; ++slot) cancelTimer(TimerSlot(slot));
  clearFragments();
  m_neighbors.removeAll();
  RTMFPUtil::releaseObject(m_name);
  m_group->release();
}

uint32_t MulticastStream::now() const { return m_group->instance()->now(); }
uint32_t MulticastStream::random() const { return m_group->controller()->random(); }

// --- The maker.

IGroupStream* MulticastStreamMaker::makeReceiver(Group* group, const uint8_t* announcement, uint32_t length) {
  if (!group) return nullptr;
  auto* stream = new RecvCast(group);
  if (stream->parseAnnouncement(announcement, length)) return stream;
  // The rejected stream is closed before its only reference is released here, so that neighbours
  // or timers it may have gained are let go. On success the reference from new passes to the
  // caller.
  stream->close();
  stream->release();
  return nullptr;
}

IGroupStream* MulticastStreamMaker::makePublisher(Group* group, const RTMFPUtil::Data* metadata) {
  if (!group) return nullptr;
  auto* stream = new SendCast(group);
  // Metadata is optional: without it the publisher is returned as it stands.
  if (!metadata || stream->addAnnouncementOption(metadata->bytes(), metadata->length())) return stream;
  stream->close();
  stream->release();
  return nullptr;
}

// --- Announcement.

bool MulticastStream::appendAnnouncementOptions(RTMFPUtil::Data* message) const {
  if (!RTMFPUtil::appendOption(1, m_name->bytes(), m_name->length(), message)) return false;
  // Options 2 and 6 have no value; their presence is the message. A neighbour learns that pushing
  // is on, not what the limit is.
  if (m_pushLimit != 0 && !RTMFPUtil::appendOption(2, nullptr, 0, message)) return false;
  if (m_sendToAll && !RTMFPUtil::appendOption(6, nullptr, 0, message)) return false;
  return appendVluOption(3, m_windowDuration, message) && appendVluOption(4, m_idleTimeout, message) &&
         appendVluOption(5, m_availabilityPeriod, message) && appendVluOption(7, m_fetchPeriod, message);
}

// The message is built once and then reused, so settings changed afterwards do not appear in it.
// Without a name there is nothing to announce, and neighbours try again later.
const RTMFPUtil::Data* MulticastStream::announcement() {
  if (!m_name) return nullptr;
  if (m_announcementBuilt) return &m_announcement;
  // The length may already be above 0 when something was appended earlier; the type byte is then
  // not added again. On failure the message is cut back to this length, so a retry does not find
  // half of the options in it.
  const uint32_t before = m_announcement.length();
  if (before == 0 && !m_announcement.appendBytes(&kAnnouncementByte, 1)) return nullptr;
  if (!appendAnnouncementOptions(&m_announcement)) {
    m_announcement.setLength(before);
    return nullptr;
  }
  m_announcementBuilt = true;
  return &m_announcement;
}

// --- Settings.

bool MulticastStream::setWindowDuration(uint32_t milliseconds) {
  // Like the setters below that fire a timer, this one puts the new value to work at once instead
  // of at the next expiry. They return true when the stream is closed afterwards, which tells the
  // caller to stop using it.
  m_windowDuration = milliseconds < kMinimumWindowDuration ? kMinimumWindowDuration : milliseconds;
  fireTimerNow(kWindowTimer);
  return m_closed;
}

bool MulticastStream::setRelayMargin(uint32_t milliseconds) {
  m_relayMargin = milliseconds;
  fireTimerNow(kRelayTimer);
  return m_closed;
}

bool MulticastStream::setIdleTimeout(uint32_t milliseconds) {
  m_idleTimeout = milliseconds;
  fireTimerNow(kIdleTimer);
  return m_closed;
}

bool MulticastStream::setAvailabilityPeriod(uint32_t milliseconds) {
  m_availabilityPeriod = milliseconds;
  fireTimerNow(kAvailabilityTimer);
  return m_closed;
}

bool MulticastStream::setFetchPeriod(uint32_t milliseconds) {
  m_fetchPeriod = milliseconds;
  fireTimerNow(kFetchTimer);
  return m_closed;
}

bool MulticastStream::setServerMargin(uint32_t milliseconds) {
  m_serverMargin = milliseconds;
  fireTimerNow(kFetchTimer);
  return m_closed;
}

// No timer depends on this here: pushFragment reads the limit for each fragment, and 0 turns
// pushing off.
bool MulticastStream::setPushLimit(uint32_t limit) {
  m_pushLimit = limit;
  return m_closed;
}

bool MulticastStream::setSendToAll(bool sendToAll) {
  m_sendToAll = sendToAll;
  return m_closed;
}

double MulticastStream::rateSum(MulticastFlowRate which) const {
  struct Sum {
    MulticastFlowRate which;
    double total;
  } sum{which, 0};
  // The cast is needed because the walk is not a const method; the callback only reads rates.
  const_cast<RTMFPUtil::Dictionary&>(m_neighbors)
      .forEachKeyAndValue(
          [](const void*, RTMFPUtil::Object* value, void* context) {
            auto* sum = static_cast<Sum*>(context);
            sum->total += static_cast<MulticastNeighbor*>(value)->flowRate(sum->which);
            return true;
          },
          &sum);
  return sum.total;
}

void MulticastStream::raiseHighest(uint64_t index) {
  // A separate flag marks that a highest number exists, since 0 is itself a valid number. The
  // comparison allows for wrapping, so 0 replaces 2^64 - 1 as the highest.
  if (m_hasHighest && !fragmentBefore(m_highest, index)) return;
  m_highest = index;
  m_hasHighest = true;
}

void MulticastStream::count(Exchange exchange, uint32_t bytes) {
  // Each exchange owns two neighbouring counters, bytes then messages: 500 bytes for exchange 2
  // add 500 to counter 4 and 1 to counter 5.
  m_counters[2 * exchange] += bytes;
  m_counters[2 * exchange + 1] += 1;
}

// --- Neighbours.

void MulticastStream::moveToBack(RTMFPUtil::List* order, MulticastNeighbor* neighbor) {
  const int32_t slot = order->indexOf(neighbor);
  // Slots of real entries are above 0, so a neighbour missing from the order is left alone.
  if (slot > 0) order->moveToBack(slot);
}

void MulticastStream::moveToFront(RTMFPUtil::List* order, MulticastNeighbor* neighbor) {
  const int32_t slot = order->indexOf(neighbor);
  if (slot > 0) order->moveToFront(slot);
}

MulticastNeighbor* MulticastStream::neighborFor(Neighbor* neighbor, bool create) {
  if (!neighbor) return nullptr;
  auto* found = static_cast<MulticastNeighbor*>(m_neighbors.objectForKey(neighbor));
  // A closed stream still finds its neighbours, which dropGroupNeighbor and removal rely on, but
  // gains no new ones.
  if (found || !create || m_closed) return found;
  RTMFPUtil::ReleasePool pool;
  MulticastNeighbor* made = m_neighborMaker ? m_neighborMaker->makeMulticastNeighbor(this, neighbor)
                                            : new MulticastNeighbor(this, neighbor);
  if (!made) return nullptr;
  pool.autorelease(made);
  if (!m_neighbors.setObjectForKey(made, neighbor)) return nullptr;
  m_pushOrder.append(made);
  m_availabilityOrder.append(made);
  // A newcomer goes to the front of the partition and fetch orders but to the back of the push and
  // availability orders.
  m_partitionOrder.prepend(made);
  m_fetchOrder.prepend(made);
  // The control flow is opened first so that the announcement precedes the availability. If it
  // cannot open yet, the neighbour is kept and controlReady tries again with a later message.
  made->openControlFlow();
  made->sendAvailability();
  return made;
}

void MulticastStream::startOnNeighbors() {
  if (m_started || m_closed) return;
  // Set before the loop, because creating neighbours sends messages and may lead back here. The
  // ring is copied for the same reason: it could change during the walk.
  m_started = true;
  const RTMFPUtil::List& ring = m_group->ring();
  RTMFPUtil::List neighbors(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  neighbors.appendList(&ring);
  for (int32_t slot = neighbors.next(0); slot > 0; slot = neighbors.next(slot)) {
    neighborFor(static_cast<Neighbor*>(neighbors.objectAt(slot)), true);
  }
}

void MulticastStream::addGroupNeighbor(Neighbor* neighbor) {
  // Before the start a new group neighbour can be ignored, since startOnNeighbors will take the
  // whole ring.
  if (m_started && !m_closed) neighborFor(neighbor, true);
}

bool MulticastStream::attachNeighborFlow(Neighbor* neighbor, RecvFlow* flow) {
  if (m_closed || !flow) return false;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // An incoming flow creates the neighbour even when the stream has not started on the ring. If
  // that neighbour already has a control flow, attachControlFlow closes this one and the result is
  // false.
  MulticastNeighbor* made = neighborFor(neighbor, true);
  return made && made->attachControlFlow(flow);
}

void MulticastStream::onClosed() {
  if (m_name) m_group->removeStream(m_name, this);
}

void MulticastStream::dropGroupNeighbor(Neighbor* neighbor) {
  if (MulticastNeighbor* found = neighborFor(neighbor, false)) found->close();
}

void MulticastStream::removeNeighbor(MulticastNeighbor* neighbor) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(neighbor->retain());
  pool.autorelease(retain());
  const uint32_t time = now();
  for (int32_t slot = m_requests.next(0); slot > 0;) {
    // The next slot is read first, because requestExpired may take the record out of this list.
    const int32_t next = m_requests.next(slot);
    MulticastData* record = recordAt(m_requests, slot);
    if (record->requestedFrom() == neighbor) requestExpired(record, time);
    slot = next;
  }
  for (int32_t slot = m_fragments.next(0); slot > 0; slot = m_fragments.next(slot)) {
    recordAt(m_fragments, slot)->forgetNeighbor(neighbor);
  }
  // The entry goes only if it still names this neighbour, so another one registered for the same
  // group neighbour is not lost.
  if (m_neighbors.objectForKey(neighbor->groupNeighbor()) == neighbor)
    m_neighbors.removeObjectForKey(neighbor->groupNeighbor());
  for (RTMFPUtil::List* order : {&m_pushOrder, &m_partitionOrder, &m_fetchOrder, &m_availabilityOrder}) {
    const int32_t slot = order->indexOf(neighbor);
    if (slot > 0) order->removeAt(slot);
  }
  fireTimerNow(kPartitionTimer);
}

void MulticastStream::closeNeighbors() {
  // Each close calls removeNeighbor, which changes the dictionary, so the neighbours are first
  // gathered in a list that also keeps them alive.
  RTMFPUtil::List neighbors(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_neighbors.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* list) {
        static_cast<RTMFPUtil::List*>(list)->append(value);
        return true;
      },
      &neighbors);
  for (int32_t slot = neighbors.next(0); slot > 0; slot = neighbors.next(slot)) {
    static_cast<MulticastNeighbor*>(neighbors.objectAt(slot))->close();
  }
}

void MulticastStream::endExchange() {
  if (m_closed) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  m_closed = true;
  m_active = false;
  closeNeighbors();
  // Timers are cancelled after the neighbours are closed, because removing a neighbour fires the
  // partition timer. The linger timer must be set after this loop, which would otherwise cancel it
  // too.
  for (int32_t slot = 0; slot < kTimerCount; ++slot) cancelTimer(TimerSlot(slot));
  m_timers[kLingerTimer] = m_group->instance()->setTimer(kLingerTime, 0, onTimer, this, false);
}

void MulticastStream::close() {
  // The guard is m_finished and not m_closed, so a close after endExchange still clears the
  // fragments and runs onClosed.
  if (m_finished) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  m_finished = true;
  m_closed = true;
  m_active = false;
  closeNeighbors();
  for (int32_t slot = 0; slot < kTimerCount; ++slot) cancelTimer(TimerSlot(slot));
  clearFragments();
  // Comes last, as leaving the group may drop a reference to the stream; the pooled one keeps it
  // alive until this method returns.
  onClosed();
}

// --- Fragments.

MulticastData* MulticastStream::fragmentAt(uint64_t index, bool create) {
  // A known record is returned even when it lies behind the cursor; the range check applies to new
  // ones.
  if (auto* found = static_cast<MulticastData*>(m_byIndex.objectForIndex(index))) return found;
  // Checked before anything is allocated: no record behind the cursor or
  // beyond the reach of the window.
  if (!create || fragmentBefore(index, m_nextIndex) || index - m_nextIndex >= kMaxAhead) return nullptr;
  RTMFPUtil::ReleasePool pool;
  auto* record = pool.autorelease(new MulticastData(this, index, now()));
  // The search runs from the end, which is short when numbers arrive nearly in order. For 7 in a
  // list of 5, 6 and 9 it passes 9, stops at 6 and inserts after it.
  int32_t after = m_fragments.previous(0);
  while (after > 0 && !fragmentBefore(recordAt(m_fragments, after)->index(), index)) {
    after = m_fragments.previous(after);
  }
  const int32_t slot = m_fragments.insertAfter(record, after);
  if (slot <= 0) return nullptr;
  record->setListSlot(slot);
  // If the index refuses the record it also leaves the list, so a record is in both or in neither.
  // The caller gets a borrowed pointer, as the creation reference ends with the pool.
  if (!m_byIndex.setObjectForIndex(record, index)) {
    m_fragments.removeAt(slot);
    record->setListSlot(-1);
    return nullptr;
  }
  m_partitionDirty = true;
  return record;
}

int32_t MulticastStream::acceptFragment(MulticastNeighbor* neighbor, uint64_t index, uint8_t flags,
                                        uint32_t remaining, const uint8_t* bytes, uint32_t length) {
  // Returns 0 for a new fragment, 1 for a duplicate and -1 for one refused. A null neighbour means
  // the fragment did not come from a peer, so a source-only stream still accepts it.
  if (neighbor && m_sourceOnly) return -1;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  startTimer(kWindowTimer, m_windowDuration, 0);
  startTimer(kRelayTimer, m_windowDuration + m_relayMargin, 0);
  MulticastData* record = fragmentAt(index, true);
  if (!record) return -1;
  // The calls below reach neighbours and the owner, and one of them could remove the record; this
  // reference keeps it usable to the end.
  pool.autorelease(record->retain());
  if (!record->storeFragment(neighbor, flags, remaining, bytes, length)) {
    handleDuplicate(neighbor, record);
    return 1;
  }
  // The higher version is what lets sendAvailability send again. It and the have set change before
  // startOnNeighbors, so neighbours created there are already told of this fragment.
  m_haveVersion += 1;
  m_partitionDirty = true;
  m_have.addIndex(index);
  m_lastFragmentTime = now();
  raiseHighest(index);
  startTimer(kAvailabilityTimer, m_availabilityPeriod, 0);
  startOnNeighbors();
  pushFragment(record);
  if (m_active) m_group->apiAdapter()->onFragmentAvailable(this, m_ownerToken, index);
  onFragmentStored(record);
  return 0;
}

void MulticastStream::handleDuplicate(MulticastNeighbor* neighbor, MulticastData* record) {
  if (m_closed) return;
  ++m_duplicates;
  // A fragment that was asked of this neighbour is a late fetch reply and says nothing about its
  // pushing, so its partition is kept.
  if (!neighbor || record->wasAskedOf(neighbor)) return;
  // The neighbour pushes a partition that another one already delivers.
  moveToBack(&m_partitionOrder, neighbor);
  neighbor->cancelPartition(record->index());
}

void MulticastStream::pushFragment(MulticastData* record) {
  if (m_pushLimit == 0) return;
  uint32_t pushes = 0;
  RTMFPUtil::List order(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // Works on a copy, since sending can close a neighbour and take it out of m_pushOrder during the
  // walk.
  order.appendList(&m_pushOrder);
  for (int32_t slot = order.next(0); slot > 0; slot = order.next(slot)) {
    auto* neighbor = static_cast<MulticastNeighbor*>(order.objectAt(slot));
    if (!neighbor->wants(record->index())) continue;
    if (neighbor->sendFragment(record)) count(kPushedToPeers, record->payloadLength());
    if (++pushes > m_pushLimit) return;
  }
}

void MulticastStream::onNeighborAvailability(MulticastNeighbor* neighbor,
                                             const RTMFPUtil::IndexSet& numbers) {
  RTMFPUtil::IndexSet copy;
  copy.addIndexSet(&numbers);
  // Numbers behind the cursor are dropped first, because their fragments are no longer needed and
  // must not cause any work.
  removeFragmentsBefore(&copy, m_nextIndex);
  if (copy.isEmpty()) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  startOnNeighbors();
  struct Walk {
    MulticastStream* stream;
    MulticastNeighbor* neighbor;
  } walk{this, neighbor};
  forEachFragmentDescending(
      copy,
      [](uint64_t index, void* context) {
        auto* walk = static_cast<Walk*>(context);
        MulticastStream* stream = walk->stream;
        MulticastData* record = stream->fragmentAt(index, true);
        if (!record) return false;
        stream->raiseHighest(index);
        // The fetch timer starts when a missing fragment first becomes known from a neighbour. The
        // test must precede addHolder, after which hasHolders would be true.
        if (!stream->m_sourceOnly && !stream->timerRuns(kFetchTimer) &&
            !fragmentBefore(index, stream->m_nextIndex) && !record->hasPayload() && !record->hasHolders()) {
          stream->startTimer(kFetchTimer, stream->m_fetchPeriod, 0);
        }
        record->addHolder(walk->neighbor);
        return true;
      },
      &walk);
  // Bounds the memory that availability messages can claim: with a limit of 100 and a highest
  // number of 250, all through 150 go and at most 151 to 250 stay.
  if (uint32_t(m_fragments.count()) > kMaxRecords) trimThrough(m_highest - kMaxRecords);
}

void MulticastStream::removeRecord(MulticastData* record) {
  RTMFPUtil::ReleasePool pool;
  // The list may hold the last other reference, yet the record is still used after its removal.
  pool.autorelease(record->retain());
  if (record->requestedFrom()) {
    record->endRequest();
    const int32_t slot = m_requests.indexOf(record);
    if (slot > 0) m_requests.removeAt(slot);
  }
  m_have.removeIndex(record->index());
  m_byIndex.removeObjectForIndex(record->index());
  if (record->listSlot() > 0) m_fragments.removeAt(record->listSlot());
  record->setListSlot(-1);
}

void MulticastStream::clearFragments() {
  while (auto* record = firstRecord()) removeRecord(record);
  m_requests.removeAll();
  m_have.removeAll();
  m_byIndex.removeAll();
}

void MulticastStream::trimThrough(uint64_t index) {
  while (MulticastData* record = firstRecord()) {
    // The list is in ascending order, so the first record past the index ends the work.
    if (fragmentBefore(index, record->index())) break;
    removeRecord(record);
  }
  // Nothing at or before the index remains (0: nothing was trimmed yet).
  const uint64_t through = index + 1;
  // The mark moves forwards only: trimming through 150 sets it to 151, and a later call with 120
  // leaves it there.
  if (m_trimmedBelow == 0 || fragmentBefore(m_trimmedBelow, through)) m_trimmedBelow = through;
  // The cursor follows the mark, so fragmentAt refuses to create again a record that was trimmed.
  m_nextIndex = fragmentLater(m_nextIndex, m_trimmedBelow);
}

}  // namespace RTMFP
