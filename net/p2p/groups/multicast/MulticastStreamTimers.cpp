// The multicast stream's timers: window, relay, fetch and its requests,
// availability and push partitions, each one a stream, one-shot and armed
// again by its own run.
#include <algorithm>
#include <cstdint>

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/multicast/FragmentNumbers.h"
#include "net/p2p/groups/multicast/MulticastStream.h"

namespace RTMFP {

namespace {

// The cast is unchecked, so only lists holding `MulticastData` may be passed, as `m_fragments`,
// `m_requests` and copies of them are. Slots count from 1, and 0 marks both ends of a walk.
MulticastData* timerRecordAt(const RTMFPUtil::List& list, int32_t slot) {
  return static_cast<MulticastData*>(list.objectAt(slot));
}

// time lies at or before the limit.
bool timeAtOrBefore(uint32_t time, uint32_t limit) { return !RTMFPUtil::timeBefore(limit, time); }

}  // namespace

// Does nothing while the slot is taken, so a running timer keeps its due time even if the new
// delay is shorter. Once `m_closed` is set nothing starts, which lets a run try to arm the next
// timer without checking first.
void MulticastStream::startTimer(TimerSlot slot, uint32_t firstDelay, int32_t interval) {
  if (m_timers[slot] || m_closed) return;
  // Times compare as signed 32-bit distances, so a longer delay would read
  // as past and fire at once; a timer that fires early looks again.
  firstDelay = std::min<uint32_t>(firstDelay, INT32_MAX);
  // The slot keeps a plain pointer, which `onTimer` later compares to find out which timer fired.
  m_timers[slot] = m_group->instance()->setTimer(firstDelay, interval, onTimer, this, false);
}

// The slot is emptied before the cancel, so a late callback from this timer would match no slot in
// `onTimer` and do nothing.
void MulticastStream::cancelTimer(TimerSlot slot) {
  RTMFPUtil::CallbackTimer* timer = m_timers[slot];
  m_timers[slot] = nullptr;
  if (timer) timer->cancel();
}

void MulticastStream::fireTimerNow(TimerSlot slot) {
  if (m_timers[slot]) m_timers[slot]->setFireTime(now());
}

void MulticastStream::onTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* stream = static_cast<MulticastStream*>(user);
  for (int32_t slot = 0; slot < kTimerCount; ++slot) {
    if (stream->m_timers[slot] != timer) continue;
    // The run may close the stream and drop its last outside reference; the pooled one keeps
    // `stream` alive until this scope ends.
    RTMFPUtil::ReleasePool pool;
    pool.autorelease(stream->retain());
    // One-shot: the run arms the next one when there is work.
    stream->m_timers[slot] = nullptr;
    // The linger timer runs even on a closed stream, because its work is the `close` call itself.
    if (!stream->m_closed || slot == kLingerTimer) stream->runTimer(TimerSlot(slot), timer, now);
    return;
  }
}

void MulticastStream::runTimer(TimerSlot slot, RTMFPUtil::CallbackTimer* timer, uint32_t now) {
  switch (slot) {
    case kIdleTimer:
      onIdleTimer(now);
      return;
    case kLingerTimer:
      close();
      return;
    case kWindowTimer:
      onWindowTimer(timer, now);
      return;
    case kRelayTimer:
      onRelayTimer(timer, now);
      return;
    case kFetchTimer:
      onFetchTimer(timer, now);
      return;
    case kAvailabilityTimer:
      onAvailabilityTimer(timer, now);
      return;
    case kPartitionTimer:
      onPartitionTimer(timer, now);
      return;
    case kRequestTimer:
      onRequestTimer(timer, now);
      return;
    case kTimerCount:
      return;
  }
}

// --- Window and relay.

void MulticastStream::skipThrough(uint64_t index) {
  // Moves the cursor in hops from record to record, running the `onFragmentStored` hook before
  // each hop so a subclass can act at every stop. With the cursor at 5, index 9 and records 7 and
  // 9, it stops at 7, then at 9, if the hook leaves the cursor alone. The hook runs once more at
  // 9, and the cursor is not pushed past it.
  for (;;) {
    onFragmentStored(nullptr);
    // Tested after the hook, which may have closed the stream or moved the cursor to the index or
    // beyond.
    if (m_closed || !fragmentBefore(m_nextIndex, index)) return;
    uint64_t target = index;
    for (int32_t slot = m_fragments.next(0); slot > 0; slot = m_fragments.next(slot)) {
      const uint64_t number = timerRecordAt(m_fragments, slot)->index();
      // Records at or before the cursor can still be in the list, since the relay timer keeps them
      // for neighbours after delivery.
      if (!fragmentBefore(m_nextIndex, number)) continue;
      if (fragmentBefore(number, index)) target = number;
      break;
    }
    m_nextIndex = target;
  }
}

// Walks from the newest record back to the first one with a payload that is at least a window old,
// and moves the cursor up to it. Records without a payload are passed over, so a missing fragment
// is skipped only when a later stored one has expired.
void MulticastStream::onWindowTimer(RTMFPUtil::CallbackTimer*, uint32_t now) {
  const uint32_t limit = now - m_windowDuration;
  const MulticastData* inside = nullptr;
  uint64_t expired = 0;
  bool found = false;
  for (int32_t slot = m_fragments.previous(0); slot > 0; slot = m_fragments.previous(slot)) {
    const MulticastData* record = timerRecordAt(m_fragments, slot);
    if (!record->hasPayload()) continue;
    if (timeAtOrBefore(record->knownTime(), limit)) {
      expired = record->index();
      found = true;
      break;
    }
    inside = record;
  }
  // Worked out before `skipThrough`, because `inside` holds no reference and the hook may change
  // the list. With a window of 8000, now 20000 and records known at 11000, 13500 and 19000, the
  // first has expired, `inside` is the second and the delay is 13500 + 8000 - 20000 = 1500.
  const uint32_t delay = inside ? inside->knownTime() + m_windowDuration - now : m_windowDuration;
  if (found) skipThrough(expired);
  if (m_fragments.count() > 0) startTimer(kWindowTimer, delay, 0);
}

// Works like the window timer, but with window plus relay margin (10000 ms by default), and it
// removes records instead of moving the cursor over them.
void MulticastStream::onRelayTimer(RTMFPUtil::CallbackTimer*, uint32_t now) {
  const uint32_t keep = m_windowDuration + m_relayMargin;
  const uint32_t limit = now - keep;
  const MulticastData* inside = nullptr;
  uint64_t expired = 0;
  bool found = false;
  for (int32_t slot = m_fragments.previous(0); slot > 0; slot = m_fragments.previous(slot)) {
    const MulticastData* record = timerRecordAt(m_fragments, slot);
    // A record after the cursor, one without a payload or one flagged as the end never sets the
    // point to trim through, nor the next delay.
    if (!record->hasPayload() || fragmentBefore(m_nextIndex, record->index()) ||
        (record->flags() & MulticastNeighbor::kFragmentEnd)) {
      continue;
    }
    if (timeAtOrBefore(record->knownTime(), limit)) {
      expired = record->index();
      found = true;
      break;
    }
    inside = record;
  }
  const uint32_t delay = inside ? inside->knownTime() + keep - now : keep;
  if (found) trimThrough(expired);
  if (m_fragments.count() > 0) startTimer(kRelayTimer, delay, 0);
}

// --- Fetching.

void MulticastStream::fetchFragment(MulticastData* record, uint32_t now) {
  // A record with a payload, a request under way or the exhausted mark needs no fetch, so callers
  // may pass it again without harm.
  if (record->hasPayload() || record->requestedFrom() || record->isExhausted()) return;
  const uint32_t deadline = record->knownTime() + m_windowDuration;
  // Neighbours are asked only until the server margin begins. For a record known at 10000, with a
  // window of 8000 and a margin of 1000, that is while now is before 17000.
  if (RTMFPUtil::timeBefore(now, deadline - m_serverMargin)) {
    // The walk uses a retaining copy, so neighbours stay alive and the order stays fixed even if
    // sending a request changes `m_fetchOrder`.
    RTMFPUtil::List order(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    order.appendList(&m_fetchOrder);
    for (int32_t slot = order.next(0); slot > 0; slot = order.next(slot)) {
      auto* neighbor = static_cast<MulticastNeighbor*>(order.objectAt(slot));
      // Passes over a neighbour whose answer would come too late: at 16900 with a round trip of
      // 1200 it is expected at 18100, after a deadline of 18000.
      if (!RTMFPUtil::timeBefore(now + neighbor->smoothedRtt(), deadline)) continue;
      if (!neighbor->available().containsIndex(record->index())) continue;
      if (!neighbor->sendFetchRequest(record, kFetchLifetime)) continue;
      // The neighbour just asked goes last, which spreads requests out; `requestAnswered` brings
      // it back to the front.
      moveToBack(&m_fetchOrder, neighbor);
      return;
    }
  }
  // Reached when the margin has begun or no neighbour took the request. A renewed record does not
  // ask the adapter a second time.
  if (m_active && m_serverMargin != 0 && asRecvCast() && !record->wasRenewed())
    m_group->apiAdapter()->onFillinRequest(this, m_ownerToken, record->index());
  // The last fragment known (the end of a stream that went quiet) has
  // nothing after it whose window would move the cursor past it: while a
  // neighbour still holds it, it gets a new window and is fetched again,
  // so a receiver whose requests for it were all lost still hears the end
  // before its idle timeout. Any other fragment is given up.
  if (isLastKnown(record) && anyNeighborHolds(record->index())) {
    record->renewWindow(now);
    startTimer(kFetchTimer, m_fetchPeriod, 0);
    return;
  }
  record->setExhausted();
}

bool MulticastStream::isLastKnown(const MulticastData* record) const {
  return m_hasHighest && record->index() == m_highest;
}

// Looks only at advertised numbers, not at round trip or whether a request could be sent, so it
// can be true right after `fetchFragment` found nobody to ask.
bool MulticastStream::anyNeighborHolds(uint64_t index) const {
  for (int32_t slot = m_fetchOrder.next(0); slot > 0; slot = m_fetchOrder.next(slot)) {
    if (static_cast<MulticastNeighbor*>(m_fetchOrder.objectAt(slot))->available().containsIndex(index))
      return true;
  }
  return false;
}

// The record's request deadline must be set before this call, since `scheduleRequestTimer` reads
// it. A record already listed is not added twice.
void MulticastStream::requestStarted(MulticastData* record) {
  if (m_requests.indexOf(record) <= 0) m_requests.append(record);
  scheduleRequestTimer();
}

// The neighbour is read and retained before `endRequest`, which ends the record's tie to it. The
// request timer is left as it is: if it fires early it finds nothing due and is set for the next
// deadline.
void MulticastStream::requestAnswered(MulticastData* record) {
  RTMFPUtil::ReleasePool pool;
  MulticastNeighbor* neighbor = record->requestedFrom();
  if (neighbor) pool.autorelease(neighbor->retain());
  record->endRequest();
  const int32_t slot = m_requests.indexOf(record);
  if (slot > 0) m_requests.removeAt(slot);
  if (neighbor && !m_closed) moveToFront(&m_fetchOrder, neighbor);
}

void MulticastStream::scheduleRequestTimer() {
  if (m_requests.count() == 0 || m_closed) return;
  const uint32_t time = now();
  uint32_t earliest = timerRecordAt(m_requests, m_requests.next(0))->requestDeadline();
  for (int32_t slot = m_requests.next(0); slot > 0; slot = m_requests.next(slot)) {
    const uint32_t deadline = timerRecordAt(m_requests, slot)->requestDeadline();
    if (RTMFPUtil::timeBefore(deadline, earliest)) earliest = deadline;
  }
  // A deadline already past gives 0; the plain unsigned subtraction would wrap to a huge delay.
  const uint32_t delay = RTMFPUtil::timeBefore(time, earliest) ? earliest - time : 0;
  // A running timer is only ever moved earlier. If it is due at 5000 and a new request ends at
  // 4600, it moves to 4600.
  if (m_timers[kRequestTimer]) {
    if (RTMFPUtil::timeBefore(time + delay, m_timers[kRequestTimer]->dueTime()))
      m_timers[kRequestTimer]->setFireTime(time + delay);
    return;
  }
  startTimer(kRequestTimer, delay, 0);
}

// Ends the unanswered request, puts its neighbour last and tries the next one at once, without
// waiting for the fetch timer.
void MulticastStream::requestExpired(MulticastData* record, uint32_t now) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(record->retain());
  MulticastNeighbor* neighbor = record->requestedFrom();
  if (neighbor) pool.autorelease(neighbor->retain());
  record->endRequest();
  const int32_t slot = m_requests.indexOf(record);
  if (slot > 0) m_requests.removeAt(slot);
  if (m_closed) return;
  if (neighbor && !neighbor->isClosed()) moveToBack(&m_fetchOrder, neighbor);
  // The record may have left the fragment list or fallen behind the cursor while the request was
  // out; then it is not fetched again.
  if (record->listSlot() > 0 && !fragmentBefore(record->index(), m_nextIndex)) fetchFragment(record, now);
}

void MulticastStream::onRequestTimer(RTMFPUtil::CallbackTimer*, uint32_t now) {
  // Due records are collected first, because `requestExpired` removes entries from `m_requests`
  // and a new fetch can add some.
  RTMFPUtil::List due(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  for (int32_t slot = m_requests.next(0); slot > 0; slot = m_requests.next(slot)) {
    MulticastData* record = timerRecordAt(m_requests, slot);
    if (timeAtOrBefore(record->requestDeadline(), now)) due.append(record);
  }
  for (int32_t slot = due.next(0); slot > 0; slot = due.next(slot)) {
    requestExpired(timerRecordAt(due, slot), now);
  }
  scheduleRequestTimer();
}

void MulticastStream::onFetchTimer(RTMFPUtil::CallbackTimer*, uint32_t now) {
  bool keep = false;
  // How long each wait has gone, not when it ends: an end time of a period
  // near 2^32 ms wraps round to one already past.
  uint64_t wait = m_fetchPeriod;
  RTMFPUtil::List records(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  records.appendList(&m_fragments);
  for (int32_t slot = records.next(0); slot > 0; slot = records.next(slot)) {
    MulticastData* record = timerRecordAt(records, slot);
    // An earlier `fetchFragment` in this walk may have led to the record's removal; the copied
    // list still holds it, so its place is checked again.
    if (record->listSlot() <= 0 || fragmentBefore(record->index(), m_nextIndex)) continue;
    if (record->hasPayload() || record->requestedFrom() || record->isExhausted()) continue;
    keep = true;
    // The 32-bit cast keeps the elapsed time right when the clock wraps: known at 0xFFFFFF00 and
    // now 0x100 gives 512.
    const uint64_t waited = uint32_t(now - record->knownTime());
    // A wait within `kFetchEarly` of its end counts as over, so with a period of 2500 a record is
    // fetched from 2480 on. This also keeps the subtraction below from going negative.
    if (waited + kFetchEarly >= m_fetchPeriod) {
      fetchFragment(record, now);
      continue;
    }
    wait = std::min<uint64_t>(wait, m_fetchPeriod - waited);
  }
  if (keep && !m_closed) startTimer(kFetchTimer, uint32_t(wait), 0);
}

// --- Availability and partitions.

void MulticastStream::onAvailabilityTimer(RTMFPUtil::CallbackTimer*, uint32_t) {
  if (m_have.isEmpty()) return;
  RTMFPUtil::List order(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  order.appendList(&m_availabilityOrder);
  for (int32_t slot = order.next(0); slot > 0; slot = order.next(slot)) {
    auto* neighbor = static_cast<MulticastNeighbor*>(order.objectAt(slot));
    if (neighbor->advertisedVersion() >= m_haveVersion || !neighbor->sendAvailability()) continue;
    if (m_sendToAll) continue;
    moveToBack(&m_availabilityOrder, neighbor);
    startTimer(kAvailabilityTimer, m_availabilityPeriod, 0);
    return;
  }
}

void MulticastStream::startPartitionTimer() {
  if (timerRuns(kPartitionTimer)) return;
  startTimer(kPartitionTimer, kPartitionPeriod, 0);
  m_partitionDirty = true;
}

void MulticastStream::onPartitionTimer(RTMFPUtil::CallbackTimer*, uint32_t) {
  if (!m_partitionDirty) {
    startTimer(kPartitionTimer, kPartitionPeriod, 0);
    return;
  }
  RTMFPUtil::List order(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  order.appendList(&m_partitionOrder);
  for (int32_t slot = order.next(0); slot > 0; slot = order.next(slot)) {
    auto* neighbor = static_cast<MulticastNeighbor*>(order.objectAt(slot));
    // A neighbour that declines is passed over. The counter advances only after an accepted
    // request, and if none accepts, the dirty flag stays set and the next run tries the same
    // number.
    if (!neighbor->requestPartition(m_partitionCounter)) continue;
    moveToBack(&m_partitionOrder, neighbor);
    m_partitionDirty = false;
    ++m_partitionCounter;
    break;
  }
  // Gives a delay of 1950 to 2049 ms.
  startTimer(kPartitionTimer, kPartitionPeriod + random() % kPartitionJitter, 0);
}

}  // namespace RTMFP
