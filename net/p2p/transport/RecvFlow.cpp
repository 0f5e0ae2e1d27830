// The receive flow: duplicate tests on the received set, reassembly into
// runs, the cumulative acknowledgement with the sender's forward sequence
// number, delivery by mode, acknowledgements with the buffer left, and the
// refusal's exception reports.
#include "net/p2p/transport/RecvFlow.h"

#include <algorithm>

#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/IMetadataAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/SessionFlowTable.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// The queue's weight is payload bytes alone, so an empty fragment adds nothing to it.
int32_t recvDataWeight(RTMFPUtil::Object* object) {
  return int32_t(static_cast<RecvFlow::RecvData*>(object)->payload.length());
}

constexpr uint8_t kChunkFinal = 0x01;
constexpr uint8_t kChunkAbandoned = 0x02;

}  // namespace

// For example, 0x21 is a last fragment that also ends the flow. An abandoned chunk becomes a
// complete run by itself whatever its fragment control says, so link never joins it to a
// neighbour.
uint8_t RecvFlow::RecvData::flagsOf(uint8_t chunkFlags) {
  // Fragment control 0x00 whole, 0x10 first, 0x20 last, 0x30 middle.
  static constexpr uint8_t kControl[4] = {kFirst | kLast | kComplete, kFirst, kLast, 0};
  uint8_t flags = uint8_t(chunkFlags & kChunkFinal);
  if (chunkFlags & kChunkAbandoned) flags |= kAbandoned | kFirst | kLast | kComplete;
  return uint8_t(flags | kControl[(chunkFlags >> 4) & 3]);
}

RecvFlow::RecvFlow(Session* carrier, SessionFlowTable* table, uint64_t flowId, SendFlow* returnFlow,
                   RTMFPUtil::Object* metadata, bool hasMetadata)
    : Flow(carrier->instance()),
      m_table(table),
      m_metadata(metadata),
      m_flowId(flowId),
      m_queue(recvDataWeight, RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_returnFlow(returnFlow),
      m_hasMetadata(hasMetadata) {
  // The flow counts as a user of the session until it completes or the session goes;
  // m_userOfSession keeps that count from being given back twice. The metadata reference is taken
  // over, while the return flow gets a reference of its own.
  setSession(carrier);
  carrier->addUser();
  if (m_returnFlow) m_returnFlow->retain();
}

RecvFlow::~RecvFlow() {
  if (m_exceptionTimer) m_exceptionTimer->cancel();
  // Gives the bytes still queued back to the session's total before the queue itself is destroyed.
  leaveTable();
  if (m_hasMetadata && m_metadata) endpoint()->metadataAdapter()->releaseMetadata(m_metadata);
  RTMFPUtil::releaseObject(m_returnFlow);
}

void RecvFlow::notifyAddressChanged() {
  if (m_open) apiAdapter()->onRecvFlowAddressChanged(this, userContext());
}

SendFlow* RecvFlow::returnFlow() const {
  return m_returnFlow && m_returnFlow->isOpen() ? m_returnFlow : nullptr;
}

// --- Acceptance, refusal and modes.

bool RecvFlow::accept(uint32_t capacity, void* context, int32_t mode) {
  if (!m_awaitingAcceptance || mode < kInOrder || mode > kHeld) return false;
  m_capacity = capacity;
  setUserContext(context);
  m_mode = mode;
  m_awaitingAcceptance = false;
  m_open = true;
  return true;
}

void RecvFlow::reject(uint64_t code) {
  if (m_rejected) return;
  m_open = false;
  m_rejected = true;
  m_exceptionCode = code;
  // A complete flow has nothing left to refuse, and an unanswered one only records the code here.
  // Otherwise the timer starts with no delay and repeats the report until the acknowledgements
  // carry it.
  if (m_complete || m_awaitingAcceptance || session()->state() != Session::kOpen) return;
  m_exceptionTimer =
      endpoint()->setTimer(0, int32_t(session()->control().effectiveRto()), onExceptionTimer, this, true);
  m_exceptionWithAcks = false;
}

void RecvFlow::onExceptionTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* self = static_cast<RecvFlow*>(user);
  Session* carrier = self->session();
  // A timer that is no longer the flow's current one must cancel itself without clearing the
  // pointer to its successor.
  if (self->m_exceptionTimer != timer || carrier->state() != Session::kOpen || self->m_complete ||
      self->m_exceptionWithAcks) {
    if (self->m_exceptionTimer == timer) self->m_exceptionTimer = nullptr;
    timer->cancel();
    return;
  }
  uint8_t report[2 * RTMFPUtil::kVluMaxLength];
  int length = RTMFPUtil::vluEncode(self->m_flowId, report);
  length += RTMFPUtil::vluEncode(self->m_exceptionCode, report + length);
  carrier->sendChunk(kChunkFlowException, report, uint32_t(length));
  // Reports are spaced two timeouts apart: with an effective RTO of 250 ms the next one is due 500
  // ms from now.
  timer->setFireTime(now + 2 * carrier->control().effectiveRto());
  carrier->armRetransmitTimer();
}

bool RecvFlow::setDeliveryMode(int32_t mode) {
  if (!m_open || mode < kInOrder || mode > kHeld) return false;
  if (mode == m_mode) return true;
  m_mode = mode;
  // Delivery under the new mode is posted as work instead of calling deliver here, where it could
  // enter the user's callbacks.
  endpoint()->postWork(Instance::kWorkDeliver, this, true, nullptr);
  return true;
}

void RecvFlow::runModeChange() {
  const uint32_t before = bufferedBytes();
  deliver(0);
  // Delivery that freed buffer space is worth an acknowledgement, since the sender may be waiting
  // for the larger window.
  if (bufferedBytes() != before) acknowledgeNow();
}

void RecvFlow::acknowledgeNow() {
  if (!m_table) return;
  m_table->owe(this);
  session()->scheduleAck(true);
}

// --- Sequence numbers.

bool RecvFlow::isDuplicate(uint64_t sequence) const {
  // Everything up to the cumulative number counts as received, including numbers the sender gave
  // up. The test against the last index spares a search when data arrives in order.
  if (sequence <= m_cumulative) return true;
  if (m_received.isEmpty() || sequence > m_received.lastIndex()) return false;
  return m_received.containsIndex(sequence);
}

// With cumulative 5, received 7 and 9 to 10, and forward 8, numbers 6 and 8 are counted as given
// up. The cumulative number becomes 8 and then 10, because 9 follows directly.
void RecvFlow::advanceCumulative(uint64_t forward, uint32_t now) {
  if (forward > m_cumulative) {
    // What was not received up to the forward sequence number was given up.
    RTMFPUtil::IndexSet below;
    below.addIndexSet(&m_received);
    // At the largest value forward + 1 would wrap to 0 and remove the whole set.
    if (forward != UINT64_MAX) below.removeRange(forward + 1, UINT64_MAX);
    const uint64_t givenUp = (forward - m_cumulative) - below.indexCount();
    recordTransfer(0, 0, givenUp, now);
    m_cumulative = forward;
  }
  m_received.removeRange(0, m_cumulative);
  // One step is enough: ranges that touch are kept as one, so the next range starts beyond another
  // gap.
  if (!m_received.isEmpty() && m_received.firstIndex() == m_cumulative + 1) {
    m_cumulative = m_received.firstRange()->end();
    m_received.removeRange(0, m_cumulative);
  }
}

// --- Reassembly.

int32_t RecvFlow::link(int32_t before, int32_t after) {
  RecvData* earlier = fragmentAt(before);
  RecvData* later = fragmentAt(after);
  if (!earlier || !later || earlier->sequenceNumber + 1 != later->sequenceNumber) return 0;
  if ((earlier->flags & RecvData::kLast) || (later->flags & RecvData::kFirst)) return 0;
  // Only the two end fragments of a run hold current indexes to each other; those in the middle
  // may be stale. A run must therefore be entered at an end.
  const int32_t first = earlier->firstIndex;
  const int32_t last = later->lastIndex;
  fragmentAt(first)->lastIndex = last;
  fragmentAt(last)->firstIndex = first;
  if ((fragmentAt(first)->flags & RecvData::kFirst) && (fragmentAt(last)->flags & RecvData::kLast)) {
    fragmentAt(first)->flags |= RecvData::kComplete;
    return first;
  }
  return 0;
}

int32_t RecvFlow::store(const uint8_t* bytes, uint32_t length, uint8_t flags, uint64_t sequence) {
  // The search starts at the back because new data usually belongs there. Index 0 means no item,
  // so a fragment older than all others goes to the front.
  int32_t before = m_queue.previous(0);
  while (before > 0 && fragmentAt(before)->sequenceNumber > sequence) before = m_queue.previous(before);
  auto* fragment = new RecvData(bytes, length, sequence, flags);
  const int32_t index = m_queue.insertAfter(fragment, before);
  // The queue holds its own reference, which keeps the fragment usable below. If the insertion
  // failed, this may free it, so nothing touches it before the return.
  fragment->release();
  if (index <= 0) return 0;
  accountBuffered();
  fragment->firstIndex = index;
  fragment->lastIndex = index;
  if (flags & RecvData::kComplete) return index;
  int32_t completed = 0;
  // If 4 is a first, 6 a last, and the middle fragment 5 arrives, this joins 5 to 6 and the next
  // line joins 4 to that run. The second link completes the message and returns the index of 4.
  if (!(flags & RecvData::kLast)) completed = link(index, m_queue.next(index));
  if (!(flags & RecvData::kFirst)) completed = std::max(completed, link(m_queue.previous(index), index));
  return completed;
}

// --- Receiving.

bool RecvFlow::onData(const uint8_t* bytes, uint32_t length, uint8_t chunkFlags, uint64_t sequence,
                      uint64_t forward, uint32_t now) {
  // Callbacks below may drop the last outside reference, so the pool holds one until this method
  // ends.
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // A gap, or a window last advertised below 2, calls for an immediate acknowledgement so that the
  // sender learns of losses or freed space quickly.
  bool acknowledge = !m_received.isEmpty() || m_lastAdvertised < 2;
  if (m_finalReceived && sequence > m_finalSequenceNumber) return false;
  const bool final = chunkFlags & kChunkFinal;
  uint64_t completedSequence = 0;
  if (isDuplicate(sequence)) {
    acknowledge = true;
  } else if (!(chunkFlags & kChunkAbandoned) || final) {
    // Past the capacity, fragments above the next expected one are not
    // kept: the sender sends them again once the buffer frees. The next
    // expected one is kept up to the ceilings; past them the flow ends.
    const bool outOfOrder = sequence != m_cumulative + 1;
    const uint64_t buffered = uint64_t(bufferedBytes()) + length;
    const bool pastCeiling =
        m_open && (buffered > bufferCeiling() || (m_table && m_table->recvBufferedBytes() + length >
                                                                 SessionFlowTable::kMaxSessionBufferedBytes));
    // The return comes before addIndex, so no acknowledgement claims a fragment that was dropped.
    // The limit on ranges bounds the set when a sender leaves many gaps.
    if (outOfOrder &&
        ((m_open && buffered > m_capacity) || pastCeiling || m_received.rangeCount() >= kMaxReceivedRanges)) {
      return true;
    }
    // Only the next expected fragment gets here past a ceiling. overflow closes the flow, so the
    // number is still recorded below but the bytes are not stored.
    if (pastCeiling) overflow();
    m_received.addIndex(sequence);
    recordTransfer(length, 1, 0, now);
    if (m_open) {
      const int32_t completed = store(bytes, length, RecvData::flagsOf(chunkFlags), sequence);
      // The sequence number is kept rather than the index, because deliver may remove items before
      // it uses the hint.
      if (completed > 0) completedSequence = fragmentAt(completed)->sequenceNumber;
    }
  }
  // This must follow addIndex, or the fragment just received could be counted as given up.
  advanceCumulative(forward, now);
  if (final && !m_finalReceived) {
    m_finalReceived = true;
    m_finalSequenceNumber = sequence;
    acknowledge = true;
  }
  if (!m_complete && m_finalReceived && m_received.isEmpty() && m_cumulative >= m_finalSequenceNumber) {
    m_complete = true;
    // The flow stays in the table for this wait, so late copies of its data still reach
    // isDuplicate and are acknowledged again.
    endpoint()->setTimer(kCompleteWait, 0, onCompleteTimer, this, true);
    if (m_userOfSession) session()->removeUser();
    m_userOfSession = false;
  }
  if (m_open) deliver(completedSequence);
  // Data arriving after a refusal gets acknowledgements that carry the exception, so the timer's
  // separate reports can stop.
  if (m_rejected) m_exceptionWithAcks = true;
  if (!m_open || !m_received.isEmpty()) acknowledge = true;
  // Acknowledging after delivery lets the advertised window include the space just freed.
  if (acknowledge) acknowledgeNow();
  return true;
}

void RecvFlow::onCompleteTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<RecvFlow*>(user);
  timer->cancel();
  if (self->m_table) self->m_table->forgetRecvFlow(self->m_flowId);
}

// --- Delivery.

void RecvFlow::removeRun(int32_t first, int32_t last) {
  for (int32_t index = first; index > 0;) {
    // The successor is read first, since the item's links are gone once it is removed.
    const int32_t next = m_queue.next(index);
    const bool end = index == last;
    m_queue.removeAt(index);
    if (end) break;
    index = next;
  }
  accountBuffered();
}

void RecvFlow::accountBuffered() {
  if (!m_table) return;
  const uint32_t buffered = bufferedBytes();
  // Only the change is reported: going from 3000 accounted bytes to 1800 adjusts the session's
  // total by -1200.
  m_table->adjustRecvBuffered(int64_t(buffered) - int64_t(m_accountedBytes));
  m_accountedBytes = buffered;
}

void RecvFlow::leaveTable() {
  if (!m_table) return;
  m_table->adjustRecvBuffered(-int64_t(m_accountedBytes));
  m_accountedBytes = 0;
  m_table = nullptr;
}

void RecvFlow::overflow() {
  // Closing comes first, so the flow is no longer open when the queue is emptied and the user is
  // told.
  reject(0);
  m_queue.removeAll();
  accountBuffered();
  apiAdapter()->onRecvFlowClosed(this, userContext(), true);
}

// True means a run was removed, delivered or not, and the next one can be tried; false means this
// run must wait.
bool RecvFlow::deliverAt(int32_t index) {
  if (m_mode == kHeld) return false;
  RecvData* head = fragmentAt(index);
  if (!head || head->firstIndex != index) return false;
  const int32_t lastIndex = head->lastIndex;
  RecvData* tail = fragmentAt(lastIndex);
  if (!(head->flags & RecvData::kComplete)) {
    // The rest of the message was given up once the cumulative
    // acknowledgement passes the run's end, or reaches a run without its
    // first fragment.
    const bool givenUp = m_cumulative > tail->sequenceNumber ||
                         (!(head->flags & RecvData::kFirst) && m_cumulative >= head->sequenceNumber);
    // A run of 4 to 6 without its last fragment waits while the cumulative number is 6, as 7 may
    // still extend it, and is dropped at 7.
    if (!givenUp) return false;
    removeRun(index, lastIndex);
    return true;
  }
  // Testing the first number is enough: a complete run has no gaps, so once the cumulative number
  // reaches its start it covers its end too.
  if (m_mode != kAnyOrder && head->sequenceNumber > m_cumulative) return false;
  bool abandoned = false;
  uint32_t fragments = 0;
  for (int32_t at = index; at > 0; at = m_queue.next(at)) {
    abandoned |= (fragmentAt(at)->flags & RecvData::kAbandoned) != 0;
    ++fragments;
    if (at == lastIndex) break;
  }
  // Copied now, because removeRun may free the head before the callback needs the number.
  const uint64_t first = head->sequenceNumber;
  if (abandoned) {
    removeRun(index, lastIndex);
    return true;
  }
  RTMFPUtil::Data* joined = nullptr;
  RTMFPUtil::Data single;
  if (fragments == 1) {
    single.init(head->payload.bytes(), head->payload.length(), RTMFPUtil::kDataRefer);
    joined = &single;
  } else {
    // The endpoint's buffer is shared between deliveries, so it is emptied before use and its
    // content copied into message before user code runs.
    joined = endpoint()->reassemblyBuffer();
    joined->setLength(0);
    for (int32_t at = index; at > 0; at = m_queue.next(at)) {
      joined->appendData(&fragmentAt(at)->payload);
      if (at == lastIndex) break;
    }
  }
  // The user may close the flow from its callback; the bytes stay valid.
  RTMFPUtil::Data message(joined->bytes(), joined->length(), 0);
  // The run leaves the queue before the callback, so a delivery started from within it cannot hand
  // out the same message again.
  removeRun(index, lastIndex);
  apiAdapter()->onMessage(this, userContext(), message.bytes(), message.length(), first, fragments);
  return true;
}

void RecvFlow::deliver(uint64_t hintSequence) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  while (m_open && deliverAt(m_queue.next(0))) {
  }
  // In any-order mode a message just completed may sit behind a run that blocks the loop above. If
  // the loop already delivered it, the search finds nothing.
  if (m_open && hintSequence) {
    for (int32_t index = m_queue.next(0); index > 0; index = m_queue.next(index)) {
      if (fragmentAt(index)->sequenceNumber != hintSequence) continue;
      deliverAt(index);
      break;
    }
  }
  if (m_complete && m_open && m_queue.count() == 0) {
    // Since the flow is complete, this starts no exception timer; it marks the flow closed so that
    // the user is told once.
    reject(0);
    apiAdapter()->onRecvFlowClosed(this, userContext(), false);
  }
}

// --- Acknowledgements.

uint32_t RecvFlow::bufferAvailable() const {
  if (m_capacity == 0) return 0;
  const uint32_t buffered = bufferedBytes();
  // A full buffer still advertises 1, except when held, so the sender can go on with the next
  // expected fragment.
  if (buffered >= m_capacity) return m_mode == kHeld ? 0 : 1;
  // Capacity rounds up and use rounds down: 10000 bytes buffered of 65536 leave 64 - 9 = 55, if
  // the advertised ceiling is not lower.
  const uint64_t capacityKiB = (uint64_t(m_capacity) + 1023) / 1024;
  const uint64_t available = std::min<uint64_t>(capacityKiB, kMaxAdvertisedKiB) - buffered / 1024;
  return uint32_t(available);
}

bool RecvFlow::writeAck() {
  Instance* endpoint = this->endpoint();
  // A refused flow's exception goes ahead of its acknowledgement, and if it does not fit, neither
  // is written.
  if (!m_open && !m_complete) {
    const bool reported = endpoint->startChunk(kChunkFlowException) && endpoint->appendChunkVLU(m_flowId) &&
                          endpoint->appendChunkVLU(m_exceptionCode);
    if (!reported) {
      endpoint->abandonChunk();
      return false;
    }
  }
  const uint32_t available = bufferAvailable();
  const bool head = endpoint->startChunk(kChunkAckRanges) && endpoint->appendChunkVLU(m_flowId) &&
                    endpoint->appendChunkVLU(available) && endpoint->appendChunkVLU(m_cumulative);
  if (!head) {
    endpoint->abandonChunk();
    return false;
  }
  struct Walk {
    Instance* endpoint;
    uint64_t previousEnd;
    bool full;
  } walk{endpoint, m_cumulative, false};
  m_received.forEachRange(
      [](uint64_t start, uint64_t end, void* context) {
        auto* w = static_cast<Walk*>(context);
        uint8_t pair[2 * RTMFPUtil::kVluMaxLength];
        // After cumulative 10, a range 13 to 15 is written as 1 and 2: both gap and length are
        // stored less one. A range never touches the previous end, so the subtraction cannot wrap.
        int length = RTMFPUtil::vluEncode(start - w->previousEnd - 2, pair);
        length += RTMFPUtil::vluEncode(end - start, pair + length);
        // A pair that does not fit ends the walk, and the acknowledgement goes out with the ranges
        // written so far.
        if (!w->endpoint->appendChunkBytes(pair, uint32_t(length))) return false;
        w->previousEnd = end;
        return true;
      },
      &walk);
  m_lastAdvertised = available;
  return true;
}

void RecvFlow::onSessionGone() {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // The timer goes first, as its reports need an open session. The user count is returned before
  // leaveTable cuts the flow off from the session's totals.
  if (m_exceptionTimer) m_exceptionTimer->cancel();
  m_exceptionTimer = nullptr;
  if (m_open) {
    close();
    apiAdapter()->onRecvFlowClosed(this, userContext(), true);
  }
  if (m_userOfSession) session()->removeUser();
  m_userOfSession = false;
  leaveTable();
}

}  // namespace RTMFP
