// The multicast neighbour: the control and fragment messages and the flows
// that carry them.
#include "net/p2p/groups/multicast/MulticastNeighbor.h"

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/core/Neighbor.h"
#include "net/p2p/groups/multicast/FragmentNumbers.h"
#include "net/p2p/groups/multicast/MulticastStream.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// Turns flow callbacks from one neighbour into calls on the stream, and the stream's decisions
// into messages to that neighbour. Incoming bytes pass from onGroupFlowMessage to the control or
// data handler, are decoded into locals, and then update the neighbour's state or go to the
// stream. Outgoing messages first pass controlReady, which opens the control flow with the
// announcement at its head; the fragment flow opens with the first fragment written. Once m_closed
// is set, the handlers and senders do nothing.
constexpr int32_t kFlowPriority = 1;

// The user context is cleared before the close, so a callback raised by closing no longer finds
// the neighbour. The release gives back the reference taken when the flow was opened or attached.
void closeFlow(Flow* flow) {
  if (!flow) return;
  flow->setUserContext(nullptr);
  flow->close();
  flow->release();
}

double rateOfFlow(const Flow* flow) { return flow ? flow->currentRate() : 0; }

}  // namespace

MulticastNeighbor::MulticastNeighbor(MulticastStream* stream, Neighbor* groupNeighbor)
    : m_stream(static_cast<MulticastStream*>(stream->retain())),
      m_groupNeighbor(static_cast<Neighbor*>(groupNeighbor->retain())) {}

// Flows still held here are detached and released but not closed; closing them is the work of
// close, which leaves these pointers null.
MulticastNeighbor::~MulticastNeighbor() {
  for (Flow* flow : {static_cast<Flow*>(m_controlOut), static_cast<Flow*>(m_controlIn),
                     static_cast<Flow*>(m_dataOut), static_cast<Flow*>(m_dataIn)}) {
    if (flow) flow->setUserContext(nullptr);
    RTMFPUtil::releaseObject(flow);
  }
  m_groupNeighbor->release();
  m_stream->release();
}

// --- The codec.

bool MulticastNeighbor::encodeAvailability(const RTMFPUtil::IndexSet& have, uint64_t lowMark,
                                           RTMFPUtil::Data* message) {
  // The message is the type byte, the highest number H, then a bitmap in which bit b, lowest bit
  // first, names H - 1 - b. Holding 10, 9 and 7 gives H = 10, and bits 0 and 2 make the one map
  // byte 0x05.
  const uint8_t type = kAvailability;
  if (!message->appendBytes(&type, 1)) return false;
  RTMFPUtil::IndexSet copy;
  copy.addIndexSet(&have);
  if (lowMark != 0) removeFragmentsThrough(&copy, lowMark);
  uint64_t highest = 0;
  // With nothing left above the low mark the message is the type byte alone, which the decoder
  // reads as an empty set.
  if (!highestFragment(copy, &highest)) return true;
  // H = 0 would read as nothing held: just after the numbers wrap, 0 waits
  // for the next message's map.
  if (highest == 0) {
    copy.removeIndex(0);
    if (!highestFragment(copy, &highest)) return true;
  }
  if (!RTMFPUtil::vluAppend(highest, message)) return false;
  copy.removeIndex(highest);
  // The lower bound may wrap below 0 when H is smaller than the span; the unsigned arithmetic here
  // and in the bit offset below wraps the same way. The lowest number kept, H - 8192, lands on bit
  // 8191, the last one in the map.
  keepFragments(&copy, highest - kAvailabilitySpan, highest - 1);
  if (copy.isEmpty()) return true;
  struct Map {
    uint64_t top;
    uint8_t bits[kAvailabilitySpan / 8];
    uint32_t count;
  } map{highest - 1, {}, 0};
  forEachFragmentDescending(
      copy,
      [](uint64_t index, void* context) {
        auto* map = static_cast<Map*>(context);
        const uint64_t bit = map->top - index;
        map->bits[bit / 8] |= uint8_t(1u << (bit % 8));
        // The walk goes downwards, so the bit offset grows and the last value written is the
        // length of the map in bits. Bytes past it would be zero and are not sent.
        map->count = uint32_t(bit + 1);
        return true;
      },
      &map);
  return message->appendBytes(map.bits, (map.count + 7) / 8);
}

bool MulticastNeighbor::decodeAvailability(const uint8_t* bytes, uint32_t length,
                                           RTMFPUtil::IndexSet* numbers, uint64_t reference) {
  // The output is emptied even when the message then proves malformed, so callers decode into a
  // set they can throw away.
  numbers->removeAll();
  if (length == 0) return true;
  const uint8_t* limit = bytes + length;
  uint64_t highest = 0;
  const int used = RTMFPUtil::vluDecode(bytes, &highest, limit);
  if (used == 0) return false;
  if (highest == 0) return true;
  // Bits from H - 1 on would name numbers below 1 (unless the numbers have
  // just wrapped); bits past the span are more than any member sends and
  // are not read.
  const bool wrapped = reference > highest && fragmentBefore(reference, highest);
  // Without a wrap, H = 5 leaves four usable bits, for 4 down to 1, and H = 1 leaves none.
  uint64_t usable = wrapped ? kAvailabilitySpan : highest - 1;
  if (usable > kAvailabilitySpan) usable = kAvailabilitySpan;
  const uint8_t* map = bytes + used;
  // Limiting the bits to the bytes that arrived keeps addBit from reading past the message when
  // the sender left off trailing zeros.
  const uint64_t mapBits = uint64_t(limit - map) * 8;
  const uint64_t bits = mapBits < usable ? mapBits : usable;
  const auto addBit = [&](uint64_t bit) {
    if (map[bit / 8] & (1u << (bit % 8))) numbers->addIndex(highest - 1 - bit);
  };
  // The set looks for a number's place from its top, so the numbers go in
  // ascending: the map from its far end up to H - 1, then H, then those
  // that wrapped past 0 to the top of the numbers. Read from H down, a map
  // of alternate bits cost a walk over every range at every bit.
  const uint64_t belowHighest = bits < highest ? bits : highest;
  for (uint64_t bit = belowHighest; bit-- > 0;) addBit(bit);
  numbers->addIndex(highest);
  // For H = 2 after a wrap and eight map bits, the first loop covers 0 and 1, then 2 is added, and
  // this loop runs from bit 7 to bit 2, which is 2^64 - 6 up to 2^64 - 1.
  for (uint64_t bit = bits; bit-- > belowHighest;) addBit(bit);
  return true;
}

// The kFragmentMore flag is set from the remaining count, not copied from the stored flags. The
// decoder reads a count field exactly when the flag is set, so a mismatch would shift the start of
// the payload.
bool MulticastNeighbor::encodeFragment(const MulticastData& record, RTMFPUtil::Data* message) {
  const bool more = record.remaining() != 0;
  const uint8_t flags = uint8_t(more ? record.flags() | kFragmentMore : record.flags() & ~kFragmentMore);
  if (!message->appendBytes(&flags, 1) || !RTMFPUtil::vluAppend(record.index(), message)) return false;
  if (more && !RTMFPUtil::vluAppend(record.remaining(), message)) return false;
  const RTMFPUtil::Data* payload = record.payload();
  return !payload || payload->length() == 0 || message->appendBytes(payload->bytes(), payload->length());
}

bool MulticastNeighbor::decodeFragment(const uint8_t* bytes, uint32_t length, Fragment* fragment) {
  if (!bytes || length == 0) return false;
  const uint8_t* limit = bytes + length;
  const uint8_t* cursor = bytes + 1;
  fragment->flags = bytes[0];
  int used = RTMFPUtil::vluDecode(cursor, &fragment->index, limit);
  if (used == 0) return false;
  cursor += used;
  fragment->remaining = 0;
  if (fragment->flags & kFragmentMore) {
    uint64_t remaining = 0;
    used = RTMFPUtil::vluDecode(cursor, &remaining, limit);
    // A message longer than the window's reach cannot be reassembled.
    if (used == 0 || remaining >= MulticastStream::kMaxAhead) return false;
    fragment->remaining = uint32_t(remaining);
    cursor += used;
  }
  // The payload is whatever follows the header and may be empty. It is borrowed from the message,
  // so the Fragment must not outlive those bytes.
  fragment->payload = cursor;
  fragment->length = uint32_t(limit - cursor);
  return true;
}

// --- Flows.

SendFlow* MulticastNeighbor::openFlow(uint32_t metadataType, uint32_t kind) {
  // Each outgoing flow is tied to an incoming one: the control flow to the group neighbour's
  // control flow, the fragment flow to this stream's m_controlIn. No fragment can therefore be
  // sent until the neighbour's own control flow has been attached.
  RecvFlow* answered =
      metadataType == kGroupMetadataStreamControl ? m_groupNeighbor->controlIn() : m_controlIn;
  if (!answered || !answered->session()) return nullptr;
  SendFlow* flow = m_stream->group()->controller()->openFlow(metadataType, answered->session(), nullptr, 0,
                                                             kFlowBuffer, kFlowPriority, this);
  if (!flow) return nullptr;
  flow->setKind(kind);
  flow->setReturnAssociation(answered->flowId(), answered->session());
  flow->setRatePeriod(m_stream->rateWindow());
  // This reference belongs to the caller's member and is given back by closeFlow or the
  // destructor.
  return static_cast<SendFlow*>(flow->retain());
}

// A failure leaves m_controlOut null, so a later controlReady tries again. Once the flow exists,
// further calls return true without writing the announcement a second time.
bool MulticastNeighbor::openControlFlow() {
  if (m_closed) return false;
  if (!m_controlOut) {
    const RTMFPUtil::Data* announcement = m_stream->announcement();
    if (!announcement) return false;
    m_controlOut = openFlow(kGroupMetadataStreamControl, kGroupFlowBoundStreamControl);
    if (!m_controlOut) return false;
    m_controlOut->write(announcement->bytes(), announcement->length());
  }
  return true;
}

// A second control flow, or one that comes after close, is itself closed and the first stays in
// use. attachDataFlow differs: it leaves a refused flow to its caller.
bool MulticastNeighbor::attachControlFlow(RecvFlow* flow) {
  if (!flow) return false;
  if (m_controlIn || m_closed) {
    flow->close();
    return false;
  }
  m_controlIn = static_cast<RecvFlow*>(flow->retain());
  flow->setKind(kGroupFlowBoundStreamControl);
  flow->setUserContext(flowContextOf(this));
  flow->setRatePeriod(m_stream->rateWindow());
  return true;
}

bool MulticastNeighbor::attachDataFlow(RecvFlow* flow) {
  if (!flow || m_dataIn || m_stream->isClosed() || m_closed) return false;
  if (!flow->accept(kDataReceiveBuffer, flowContextOf(this), RecvFlow::kInOrder)) return false;
  m_dataIn = static_cast<RecvFlow*>(flow->retain());
  flow->setRatePeriod(m_stream->rateWindow());
  return true;
}

bool MulticastNeighbor::writeControl(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  return m_controlOut && m_controlOut->write(bytes, length, lifetime);
}

// When opening fails, m_dataOut stays null and the next fragment tries again.
bool MulticastNeighbor::writeFragment(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  if (!m_dataOut) m_dataOut = openFlow(kGroupMetadataStreamFragments, kGroupFlowStreamFragments);
  return m_dataOut && m_dataOut->write(bytes, length, lifetime);
}

// Without a control flow the answer is a large fixed value, not 0, so such a neighbour does not
// pass for a very quick one.
uint32_t MulticastNeighbor::smoothedRtt() const {
  return m_controlOut ? m_controlOut->sessionSmoothedRTT() : kNoControlRtt;
}

uint32_t MulticastNeighbor::retransmissionTimeout() const {
  return m_controlOut ? m_controlOut->sessionRetransmissionTimeout() : kNoControlRtt;
}

double MulticastNeighbor::flowRate(MulticastFlowRate which) const {
  // The array order must match the MulticastFlowRate enumerators, since the value is used as the
  // index. A flow that is not open counts as 0.
  const Flow* flows[kMulticastFlowRateCount] = {m_dataOut, m_controlOut, m_dataIn, m_controlIn};
  return which >= 0 && which < kMulticastFlowRateCount ? rateOfFlow(flows[which]) : 0;
}

void MulticastNeighbor::closeFlows() {
  closeFlow(m_controlOut);
  closeFlow(m_controlIn);
  closeFlow(m_dataOut);
  closeFlow(m_dataIn);
  m_controlOut = nullptr;
  m_controlIn = nullptr;
  m_dataOut = nullptr;
  m_dataIn = nullptr;
}

void MulticastNeighbor::close() {
  if (m_closed) return;
  // Set before any flow is closed, so a nested close returns at once and the send methods refuse.
  // The pooled reference keeps the object alive while removeNeighbor drops the ones the stream
  // holds.
  m_closed = true;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  closeFlows();
  m_stream->removeNeighbor(this);
}

// --- Receiving.

void MulticastNeighbor::onControlMessage(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length == 0 || m_closed) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  const uint8_t* rest = bytes + 1;
  const uint32_t restLength = length - 1;
  switch (bytes[0]) {
    case kAvailability:
      receiveAvailability(rest, restLength);
      return;
    case kPushRequest:
      // The new bits replace the earlier request as a whole. One that is too long is ignored and
      // the former partitions stay in force.
      if (restLength <= kMaxPartitionBytes) m_wanted.setBytes(rest, restLength);
      return;
    case kLowMark: {
      uint64_t mark = 0;
      if (RTMFPUtil::vluDecode(rest, &mark, rest + restLength) == 0) return;
      // Stored before the reply, which leaves out numbers up to the mark. A mark of 0 turns this
      // filter off, and the reply goes out only if the stream's have version has moved since the
      // last one.
      m_lowMark = mark;
      sendAvailability();
      return;
    }
    case kFetchRequest:
      receiveFetchRequest(rest, restLength);
      return;
    default:
      return;  // a later announcement, or a type this member does not know
  }
}

void MulticastNeighbor::receiveAvailability(const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::IndexSet numbers;
  if (!decodeAvailability(bytes, length, &numbers, m_stream->nextIndex())) return;
  // The message is a full picture, so the old set goes first. An empty message clears m_available
  // without calling the stream.
  m_available.removeAll();
  m_available.addIndexSet(&numbers);
  if (!numbers.isEmpty()) m_stream->onNeighborAvailability(this, numbers);
}

void MulticastNeighbor::receiveFetchRequest(const uint8_t* bytes, uint32_t length) {
  uint64_t index = 0;
  if (RTMFPUtil::vluDecode(bytes, &index, bytes + length) == 0) return;
  // The lookup passes false, so a request for an unknown number creates no record. Unknown or
  // still missing fragments get no answer.
  MulticastData* record = m_stream->fragmentAt(index, false);
  if (!record || !record->hasPayload()) return;
  if (sendFragment(record)) m_stream->count(MulticastStream::kRequestedByPeers, record->payloadLength());
}

void MulticastNeighbor::onDataMessage(const uint8_t* bytes, uint32_t length) {
  if (m_closed) return;
  Fragment fragment;
  if (!decodeFragment(bytes, length, &fragment)) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  m_stream->acceptFragment(this, fragment.index, fragment.flags, fragment.remaining, fragment.payload,
                           fragment.length);
}

// --- Sending.

bool MulticastNeighbor::controlReady() {
  if (!canSendControl()) openControlFlow();
  return canSendControl();
}

bool MulticastNeighbor::writeControlByte(uint8_t type, const RTMFPUtil::Data* rest) {
  RTMFPUtil::Data message;
  if (!message.appendBytes(&type, 1) || (rest && !message.appendData(rest))) return false;
  return writeControl(message.bytes(), message.length(), nullptr);
}

bool MulticastNeighbor::sendAvailability() {
  // The version test comes before controlReady, so a flow is not opened just to repeat what was
  // already advertised.
  if (m_closed || m_advertisedVersion >= m_stream->haveVersion() || !controlReady()) return false;
  RTMFPUtil::Data message;
  if (!encodeAvailability(m_stream->have(), m_lowMark, &message)) return false;
  if (!writeControl(message.bytes(), message.length(), nullptr)) return false;
  // Recorded after a successful write; a failed one leaves the old version, and the next call
  // sends the map again.
  m_advertisedVersion = m_stream->haveVersion();
  return true;
}

// Sends all eight bits each time, not the one that changed, because the receiver replaces its
// whole set with what arrives.
bool MulticastNeighbor::sendPartitionRequest() {
  RTMFPUtil::Data bits(m_asked.bytes(), m_asked.byteLength(), 0);
  return writeControlByte(kPushRequest, &bits);
}

bool MulticastNeighbor::requestPartition(uint64_t n) {
  // Number 13 falls in partition 5. The bit must be set before sending, as the message is built
  // from m_asked.
  const uint32_t partition = uint32_t(n % kRequestPartitions);
  if (m_closed || m_asked.bit(partition) || !controlReady()) return false;
  m_asked.setBit(true, partition);
  return sendPartitionRequest();
}

bool MulticastNeighbor::cancelPartition(uint64_t index) {
  const uint32_t partition = uint32_t(index % kRequestPartitions);
  if (m_closed || !m_asked.bit(partition)) return false;
  m_asked.setBit(false, partition);
  return sendPartitionRequest();
}

bool MulticastNeighbor::wants(uint64_t index) const {
  if (m_closed) return false;
  if (m_lowMark != 0 && fragmentBefore(index, m_lowMark)) return false;
  // The test for no partitions also protects the remainder below from a division by zero.
  if (m_available.containsIndex(index) || m_wanted.bitCount() == 0) return false;
  // The neighbour picks the partition count by the length of its request: number 29 is partition
  // 13 of 16 for two bytes, but partition 5 of 8 for one.
  return m_wanted.bit(uint32_t(index % m_wanted.bitCount()));
}

bool MulticastNeighbor::sendFetchRequest(MulticastData* record, uint32_t timeout) {
  // One request a fragment at a time.
  if (m_closed || record->requestedFrom() || !controlReady()) return false;
  RTMFPUtil::Data message;
  const uint8_t type = kFetchRequest;
  if (!message.appendBytes(&type, 1) || !RTMFPUtil::vluAppend(record->index(), &message)) return false;
  // The lifetime limits how long the request may wait to go out, so it is not sent long after the
  // stream has stopped waiting for it.
  const int32_t lifetime[2] = {int32_t(timeout), -1};
  if (!writeControl(message.bytes(), message.length(), lifetime)) return false;
  // The deadline allows for the queueing time and two retransmission timeouts: at 10000 with a
  // timeout of 100 and a retransmission timeout of 250 it is 10600. It is set before
  // requestStarted, so the stream sees a record whose request is complete.
  record->startRequest(this, m_stream->now() + timeout + 2 * retransmissionTimeout());
  m_stream->requestStarted(record);
  return true;
}

bool MulticastNeighbor::sendFragment(const MulticastData* record) {
  if (m_closed || !controlReady()) return false;
  RTMFPUtil::Data message;
  if (!encodeFragment(*record, &message)) return false;
  // The end fragment gets no lifetime and so does not expire in the queue; other fragments may
  // wait 1000 ms plus the round trip, or 1080 ms when that is 80.
  if (record->flags() & kFragmentEnd) return writeFragment(message.bytes(), message.length(), nullptr);
  const int32_t lifetime[2] = {int32_t(kFragmentQueueLifetime + smoothedRtt()), -1};
  return writeFragment(message.bytes(), message.length(), lifetime);
}

// --- IGroupFlowOwner.

bool MulticastNeighbor::acceptGroupFlow(uint32_t kind, RecvFlow* flow) {
  return kind == kGroupFlowStreamFragments && attachDataFlow(flow);
}

void MulticastNeighbor::onGroupFlowMessage(uint32_t kind, RecvFlow* flow, const uint8_t* bytes,
                                           uint32_t length) {
  // Comparing the flow as well as the kind drops messages from a flow that was refused or has been
  // let go.
  if (kind == kGroupFlowStreamFragments && flow == m_dataIn) {
    onDataMessage(bytes, length);
    return;
  }
  if (flow == m_controlIn) onControlMessage(bytes, length);
}

void MulticastNeighbor::onGroupRecvFlowEnded(uint32_t kind, RecvFlow* flow) {
  (void)kind;
  if (flow == m_controlIn) close();
}

void MulticastNeighbor::onGroupSendFlowFailed(uint32_t kind, SendFlow* flow, uint32_t) {
  (void)kind;
  if (flow == m_controlOut && !m_controlIn) {
    // Refused before the neighbour took the stream: its side of the group
    // link opens on our join, which loss can put behind the announcement.
    // The neighbour stays without the flow; the next message to it opens
    // one again, announcement first, and everything is advertised afresh.
    m_controlOut = nullptr;
    m_advertisedVersion = 0;
    closeFlow(flow);
    return;
  }
  // Once the neighbour's control flow is attached, losing ours ends the whole relation instead of
  // being retried.
  if (flow == m_controlOut) {
    close();
    return;
  }
  // Losing the fragment flow is not fatal: with the pointer cleared, the next writeFragment opens
  // another.
  if (flow == m_dataOut) {
    m_dataOut = nullptr;
    closeFlow(flow);
  }
}

}  // namespace RTMFP
