// The send flow: fragmenting and queuing, writing fragments into the
// session's packets, acknowledgements (cumulative, ranges, bitmap),
// abandonment by lifetime, zero-window probes, closing and the end of the
// flow, and writable notifications through the endpoint's work queue.
#include "net/p2p/transport/SendFlow.h"

#include <algorithm>

#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/SessionFlowTable.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// The queue sums these weights, so its sum is the payload bytes still queued; the empty fragment
// that close() may add weighs nothing.
int32_t sendDataWeight(RTMFPUtil::Object* object) {
  return int32_t(static_cast<SendData*>(object)->payload.length());
}

// Relative to its start, a limit has run out when start + limit is before now.
bool sendLimitPassed(int32_t limit, uint32_t start, uint32_t now) {
  // The comparison is strict: with start 1000 and limit 500 the fragment is still live at 1500 and
  // has run out at 1501.
  return limit != SendDataLifetime::kNoLimit && RTMFPUtil::timeBefore(start + uint32_t(limit), now);
}

}  // namespace

// --- One fragment.

SendData::SendData(SendFlow* owner, const uint8_t* bytes, uint32_t length, uint64_t sequence,
                   SendDataLifetime* shared, uint32_t queued, uint8_t fragmentFlags)
    : sequenceNumber(sequence), flow(owner), lifetime(shared), queueTime(queued), flags(fragmentFlags) {
  payload.init(length ? bytes : nullptr, length, 0);
  // Each fragment of a message holds its own reference to the shared lifetime, so write() can
  // release its reference once the fragments are queued.
  lifetime->retain();
}

SendData::~SendData() { lifetime->release(); }

void SendData::onLost() {
  // The flow is null once the fragment was acknowledged or its flow destroyed; a loss then has no
  // count to correct and nothing to resend.
  if (flow) flow->onLost(this);
}

// The answer is sticky and shared: the first fragment to run out marks the lifetime, which
// abandons all fragments of that message. The mark is tested before hasLimits because
// onException() also sets it on messages written without limits. Until a fragment is first sent
// its limit runs from the time it was queued, afterwards from its first transmission.
bool SendData::isAbandoned(uint32_t now) {
  if (lifetime->abandoned) return true;
  if (!lifetime->hasLimits) return false;
  const bool passed =
      transmissions == 0 ? sendLimitPassed(lifetime->limitBeforeFirstTransmission, queueTime, now)
                         : sendLimitPassed(lifetime->limitAfterFirstTransmission, firstTransmissionTime, now);
  if (passed) lifetime->abandoned = true;
  return passed;
}

// --- Construction and binding.

SendFlow::SendFlow(Instance* endpoint, void* userContext, const RTMFPUtil::Data* discriminator,
                   const RTMFPUtil::Data* options, uint32_t sendBufferCapacity, int32_t priority)
    : Flow(endpoint),
      m_sendBufferCapacity(sendBufferCapacity),
      m_priority(std::clamp(priority, 0, 7)),
      m_queue(sendDataWeight, RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_candidateAddresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_candidateSessions(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {
  setUserContext(userContext);
  if (discriminator)
    m_discriminator = new RTMFPUtil::Data(discriminator->bytes(), discriminator->length(), 0);
  // Empty options stay null, so a flow without options keeps the full fragment size in write() and
  // sets no options flag.
  if (options && options->length()) m_options = new RTMFPUtil::Data(options->bytes(), options->length(), 0);
}

SendFlow::~SendFlow() {
  // Fragments still in the session's flight outlive the flow there.
  for (int32_t index = m_queue.next(0); index > 0; index = m_queue.next(index)) {
    SendData* fragment = fragmentAt(index);
    // Another holder may keep the fragment after this; with the pointer cleared, its onLost()
    // can't call into a destroyed flow.
    fragment->flow = nullptr;
    if (fragment->inFlight() && session()) session()->control().removeFromFlight(fragment);
  }
  m_queue.removeAll();
  releaseCandidates(nullptr);
  if (m_probeTimer) m_probeTimer->cancel();
  RTMFPUtil::releaseObject(m_discriminator);
  RTMFPUtil::releaseObject(m_options);
}

// Ties a waiting flow to an open session, once only: a flow that already has a session is refused.
// The new session gains its user before the candidates lose theirs, so a candidate that is being
// bound doesn't drop to zero users in between.
bool SendFlow::bind(Session* newSession, SessionFlowTable* table) {
  if (!newSession || !table || session() || newSession->state() != Session::kOpen) return false;
  setSession(newSession);
  newSession->addUser();
  m_userOfSession = true;
  m_table = table;
  releaseCandidates(nullptr);
  m_candidateAddresses.removeAll();
  endpoint()->forgetWaitingSendFlow(this);
  m_flowId = table->registerSendFlow(this);
  // Zero means that the table gave no id. Nothing can have been queued before binding, so the
  // close unregisters the flow and gives up the session at once, then tells the user.
  if (m_flowId == 0) {
    closeWithException();
    return false;
  }
  checkWritable();
  return true;
}

// --- Waiting for a session.

bool SendFlow::isCandidate(Session* candidate) const {
  return candidate && m_candidateSessions.indexOf(candidate) > 0;
}

// A candidate counts this flow as one user however often it is added; releaseCandidates() and
// onSessionGone() each take back exactly that one.
void SendFlow::addCandidate(Session* candidate) {
  if (isCandidate(candidate) || m_candidateSessions.append(candidate) <= 0) return;
  candidate->addUser();
}

// Gives up every candidate except the kept one; null gives up all of them. The next index is read
// before the current entry is removed.
void SendFlow::releaseCandidates(Session* kept) {
  for (int32_t index = m_candidateSessions.next(0), next = 0; index > 0; index = next) {
    next = m_candidateSessions.next(index);
    auto* candidate = static_cast<Session*>(m_candidateSessions.objectAt(index));
    if (candidate == kept) continue;
    candidate->removeUser();
    m_candidateSessions.removeAt(index);
  }
}

bool SendFlow::isCandidateAddress(const RTMFPUtil::Sockaddr* address) const {
  if (!address) return false;
  for (int32_t index = m_candidateAddresses.next(0); index > 0; index = m_candidateAddresses.next(index)) {
    if (static_cast<RTMFPUtil::Sockaddr*>(m_candidateAddresses.objectAt(index))->isEqual(address))
      return true;
  }
  return false;
}

// Looks for a session in three steps: an open one is bound at once; with a discriminator, a single
// opening session gets all the addresses; without one, each address gets an opening session of its
// own. Delays stagger the attempts: a first delay of 0 and a step of 250 give three addresses 0,
// 250 and 500.
void SendFlow::start(const struct sockaddr* const* addresses, int32_t count, uint32_t firstDelay,
                     uint32_t step) {
  if (session() || !m_open || (count > 0 && !addresses)) return;
  Instance* endpoint = this->endpoint();
  RTMFPUtil::ReleasePool pool;
  // Binding can fail and call the user back, so the flow holds a reference to itself until the
  // pool goes out of scope.
  pool.autorelease(retain());
  RTMFPUtil::List list(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  for (int32_t i = 0; i < count; ++i) {
    auto* address = new RTMFPUtil::Sockaddr();
    // Null or unusable addresses are dropped here, so the loops below see only converted ones.
    if (addresses[i] && address->setSockaddr(addresses[i])) list.append(address);
    address->release();
  }
  if (Session* open = endpoint->findSession(m_discriminator, &list)) {
    bind(open, open->flowTable());
    return;
  }
  uint32_t delay = firstDelay;
  if (m_discriminator) {
    Session* opening = endpoint->openingSessionForDiscriminator(m_discriminator);
    if (!opening) {
      opening = pool.autorelease(endpoint->newSession());
      if (!opening) return;
      opening->startOpening(m_discriminator);
    }
    addCandidate(opening);
    for (int32_t index = list.next(0); index > 0; index = list.next(index), delay += step) {
      opening->addCandidateAddress(static_cast<RTMFPUtil::Sockaddr*>(list.objectAt(index)), delay);
    }
    return;
  }
  for (int32_t index = list.next(0); index > 0; index = list.next(index)) {
    auto* address = static_cast<RTMFPUtil::Sockaddr*>(list.objectAt(index));
    // A repeated address is skipped before the delay grows, so it leaves no gap in the staggering.
    if (isCandidateAddress(address)) continue;
    m_candidateAddresses.append(address);
    Session* opening = endpoint->openingSessionToAddress(address);
    // A session already opening to this address is shared and isn't given the address again; the
    // flow only joins it as a candidate.
    if (!opening) {
      opening = pool.autorelease(endpoint->newSession());
      if (!opening) return;  // no more sessions: the rest are not tried
      opening->startOpening(nullptr);
      opening->addCandidateAddress(address, delay);
    }
    delay += step;
    addCandidate(opening);
  }
}

// Called with a session that may serve this waiting flow. It is taken if it is already a
// candidate, if the discriminator matches the peer, or if its address is one the flow tries;
// otherwise nothing changes. An open choice is bound, any other becomes the sole candidate.
void SendFlow::offerSession(Session* offered, Session* other, const RTMFPUtil::Data* peerIdentity,
                            const RTMFPUtil::Sockaddr* address) {
  if (!offered || session() || !m_open) return;
  // A second session unrelated to this flow is ignored, so it can't be chosen below merely because
  // it is further along.
  if (other && !isCandidate(other) && !other->peerMatchesDiscriminator(m_discriminator)) other = nullptr;
  const bool concerns = isCandidate(offered) ||
                        (m_discriminator && peerIdentity && m_discriminator->isEqual(peerIdentity)) ||
                        offered->peerMatchesDiscriminator(m_discriminator) || isCandidateAddress(address);
  if (!concerns) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  Session* chosen = offered;
  // The offered session wins unless it isn't open yet and the other one is already keying or open.
  if (offered->state() != Session::kOpen && other &&
      (other->state() == Session::kKeying || other->state() == Session::kOpen)) {
    chosen = other;
  }
  if (chosen->state() == Session::kOpen) {
    bind(chosen, chosen->flowTable());
    return;
  }
  // Added before the others are released, so the flow is never left without a candidate.
  addCandidate(chosen);
  releaseCandidates(chosen);
}

bool SendFlow::isBoundToOpenSession() const {
  return m_table && session() && session()->state() == Session::kOpen;
}

// The capacity is compared before a write, not within it: write() queues a whole message even if
// that passes the capacity, and the flow is then unwritable until acknowledgements shrink the
// queue. A capacity of 0 is never writable.
bool SendFlow::isWritable() const {
  return isBoundToOpenSession() && m_open && queuedBytes() < m_sendBufferCapacity;
}

// An empty queue counts as delivering; otherwise the answer is 1 once any fragment was ever
// acknowledged, and 0 before that.
double SendFlow::deliveryIndicator() const {
  if (m_queue.count() == 0) return 1.0;
  return m_everAcknowledged ? 1.0 : 0.0;
}

void SendFlow::notifyAddressChanged() {
  if (m_open) apiAdapter()->onSendFlowAddressChanged(this, userContext());
}

// --- Writing messages.

bool SendFlow::addOption(uint64_t type, const void* bytes, uint32_t length) {
  // Options are fixed once a fragment is queued, since write() sized that fragment to leave room
  // for them.
  if (m_everQueued) return false;
  RTMFPUtil::Data* options = m_options ? m_options : new RTMFPUtil::Data();
  const uint32_t before = options->length();
  // The options travel with the first fragment: they leave room for payload.
  const bool fits =
      RTMFPUtil::appendOption(type, bytes, length, options) && options->length() < kFragmentSize - 1;
  // The length must stay below kFragmentSize - 1, which leaves write() at least one payload byte
  // per fragment beside the options and their terminator. On failure the options are cut back to
  // their old length, and a newly made object is released.
  if (!fits) {
    options->setLength(before);
    if (!m_options) options->release();
    return false;
  }
  m_options = options;
  return true;
}

// Names the receive flow this one answers, as an option holding its id. Both flows must belong to
// the same session, and it must be set before the first write.
bool SendFlow::setReturnAssociation(uint64_t recvFlowId, const Session* recvFlowSession) {
  if (!isBoundToOpenSession() || recvFlowSession != session() || m_everQueued) return false;
  uint8_t value[RTMFPUtil::kVluMaxLength];
  const int length = RTMFPUtil::vluEncode(recvFlowId, value);
  return addOption(kReturnAssociationOption, value, uint32_t(length));
}

bool SendFlow::queueFragment(const uint8_t* bytes, uint32_t length, SendDataLifetime* lifetime,
                             uint8_t flags) {
  auto* fragment =
      new SendData(this, bytes, length, m_nextSequenceNumber, lifetime, endpoint()->now(), flags);
  const bool queued = m_queue.append(fragment) > 0;
  fragment->release();
  // A number is used up only when the fragment was queued, so numbers stay consecutive and
  // m_nextSequenceNumber is one past the highest ever assigned.
  if (!queued) return false;
  ++m_nextSequenceNumber;
  m_everQueued = true;
  return true;
}

bool SendFlow::write(const uint8_t* bytes, uint32_t length, const int32_t* limits) {
  if (!isBoundToOpenSession() || !m_open || (length && !bytes)) return false;
  // While options are pending, any fragment that comes first in a packet carries them, so all
  // fragments of the message are cut shorter. Once an acknowledgement drops the options, later
  // messages use the full size.
  const uint32_t size = m_options ? kFragmentSize - 1 - m_options->length() : kFragmentSize;
  auto* lifetime = limits
                       ? new SendDataLifetime(limits[0], limits[1], true)
                       : new SendDataLifetime(SendDataLifetime::kNoLimit, SendDataLifetime::kNoLimit, false);
  bool queued = true;
  uint32_t offset = 0;
  // With a size of 1000, a message of 2500 bytes becomes a first fragment of 1000, a middle one of
  // 1000 and a last one of 500. The test comes at the end so that an empty message still queues
  // one whole fragment.
  do {
    const uint32_t count = std::min(size, length - offset);
    uint8_t flags = SendData::kWhole;
    if (length > size) {
      flags = offset == 0 ? SendData::kFirst : offset + count == length ? SendData::kLast : SendData::kMiddle;
    }
    queued = queueFragment(bytes + offset, count, lifetime, flags);
    offset += count;
  } while (queued && offset < length);
  lifetime->release();
  requestTransmission();
  return queued;
}

// True means queued for sending, or nothing to do now because the peer's buffer is full; an
// acknowledgement or a loss asks again. A peer buffer of 0 is queued anyway so that writeChunks()
// can start the probes, and after an exception the buffer no longer matters because abandoned
// fragments carry no payload.
bool SendFlow::requestTransmission() {
  if (!m_table || !session()) return false;
  if (m_bytesInFlight < m_peerBuffer || m_exception || m_peerBuffer == 0) {
    return m_table->enqueueSendFlow(session(), this, m_priority);
  }
  return true;
}

// --- Writing chunks.

bool SendFlow::writeFragment(SendData* fragment, bool next, bool firstInPacket, uint32_t now) {
  Instance* endpoint = this->endpoint();
  Session* carrier = session();
  // The short form omits flow id, sequence number and forward distance: the receiver takes it as
  // the fragment following the previous chunk in the packet.
  if (!endpoint->startChunk(next ? kChunkNextUserData : kChunkUserData)) return false;
  const bool withOptions = m_options && firstInPacket;
  const uint8_t flags = uint8_t(fragment->flags | (withOptions ? SendData::kOptions : 0));
  const bool abandoned = fragment->flags & SendData::kAbandoned;
  bool ok = endpoint->appendChunkBytes(&flags, 1);
  if (!next) {
    // The last value is the distance back to the forward sequence number: fragment 12 with forward
    // number 9 sends 3. An abandoned fragment that is itself the forward number sends 0.
    ok = ok && endpoint->appendChunkVLU(m_flowId) && endpoint->appendChunkVLU(fragment->sequenceNumber) &&
         endpoint->appendChunkVLU(fragment->sequenceNumber - m_forwardSequenceNumber);
  }
  if (withOptions) {
    // The zero ends the option list; it is the byte that write() and addOption() keep free.
    ok = ok && endpoint->appendChunkBytes(m_options->bytes(), m_options->length()) &&
         endpoint->appendChunkVLU(0);
  }
  if (!abandoned && fragment->payload.length()) {
    ok = ok && endpoint->appendChunkBytes(fragment->payload.bytes(), fragment->payload.length());
  }
  if (ok) {
    fragment->chunkPayloadLength = endpoint->chunkLength();
    fragment->weight = InFlightData::weightOf(fragment->chunkPayloadLength);
    fragment->payloadInFlight = abandoned ? 0 : fragment->payload.length();
    ok = carrier->control().addToFlight(fragment);
  }
  // On failure the chunk is taken back and the fragment's transmission counts are left alone, so
  // it can be written into a later packet.
  if (!ok) {
    endpoint->abandonChunk();
    return false;
  }
  fragment->packetSerial = carrier->control().packetSerial();
  // Set only by the first transmission, so resending doesn't extend the message's lifetime.
  if (fragment->transmissions++ == 0) fragment->firstTransmissionTime = now;
  fragment->negativeAcknowledgements = 0;
  m_bytesInFlight += fragment->payloadInFlight;
  if (m_priority > 3) {
    endpoint->setPacketFlags(endpoint->packetFlags() | kFlagTimeCritical);
    carrier->noteTimeCriticalSent(now);
  }
  return true;
}

// Fills the current packet with queued fragments that aren't in flight, which covers both new and
// lost ones, in sequence order. kPacketFull means that not even one chunk could be written.
int32_t SendFlow::writeChunks(uint32_t now) {
  if (!isBoundToOpenSession()) return kNothingToWrite;
  if (m_bytesInFlight >= m_peerBuffer && !m_exception) {
    if (probingNeeded() && !m_probeTimer) startProbing();
    return kNothingToWrite;
  }
  bool wrote = false;
  bool leading = true;
  const SendData* lastWritten = nullptr;
  int32_t leadingAbandoned = 0;
  for (int32_t index = m_queue.next(0), next = 0; index > 0; index = next) {
    next = m_queue.next(index);
    SendData* fragment = fragmentAt(index);
    // It awaits its acknowledgement, so nothing behind it may advance the forward sequence number.
    if (fragment->inFlight()) {
      leading = false;
      continue;
    }
    // An unbroken run of abandoned fragments at the head advances the forward number, and only the
    // last of the run stays queued. With 5, 6 and 7 abandoned and 8 live, 5 and 6 are removed, the
    // forward number becomes 7, and 8 goes out with distance 1. Abandoned fragments behind a live
    // one wait their turn.
    if (fragment->isAbandoned(now)) {
      // The flag makes sure that a fragment is recorded as abandoned once, although later calls
      // meet it again.
      if (!(fragment->flags & SendData::kAbandoned)) {
        fragment->flags |= SendData::kAbandoned;
        recordTransfer(0, 0, 1, now);
      }
      if (!leading) continue;
      m_forwardSequenceNumber = std::max(m_forwardSequenceNumber, fragment->sequenceNumber);
      if (leadingAbandoned > 0) m_queue.removeAt(leadingAbandoned);
      leadingAbandoned = index;
      continue;
    }
    const bool useNext = lastWritten && fragment->sequenceNumber == lastWritten->sequenceNumber + 1;
    if (!writeFragment(fragment, useNext, !wrote, now)) return wrote ? kWrote : kPacketFull;
    wrote = true;
    lastWritten = fragment;
    leading = false;
  }
  if (wrote) return kWrote;
  // No live chunk carried the new forward number, so the remaining abandoned fragment is sent
  // without payload to tell the peer.
  if (leadingAbandoned > 0)
    return writeFragment(fragmentAt(leadingAbandoned), false, true, now) ? kWrote : kPacketFull;
  return kNothingToWrite;
}

void SendFlow::onLost(SendData* fragment) {
  // The fragment stays queued and is no longer in flight, so writeChunks() sends it again. The
  // minimum keeps the count from wrapping below zero.
  m_bytesInFlight -= std::min(m_bytesInFlight, fragment->payloadInFlight);
  requestTransmission();
}

// --- Acknowledgements.

void SendFlow::acknowledgeAt(int32_t index, uint64_t* highestSerial) {
  SendData* fragment = fragmentAt(index);
  // A fragment already declared lost can still be acknowledged late; onLost() took its bytes off,
  // so they must not be subtracted twice.
  if (fragment->inFlight()) {
    session()->control().removeFromFlight(fragment);
    m_bytesInFlight -= std::min(m_bytesInFlight, fragment->payloadInFlight);
  }
  if (highestSerial) *highestSerial = std::max(*highestSerial, fragment->packetSerial);
  fragment->flow = nullptr;
  m_queue.removeAt(index);
  m_everAcknowledged = true;
}

// Acknowledges from the index up to and including the given sequence number and answers the first
// index beyond it, where the caller goes on.
int32_t SendFlow::acknowledgeThrough(int32_t index, uint64_t end, uint64_t* highestSerial) {
  while (index > 0 && fragmentAt(index)->sequenceNumber <= end) {
    const int32_t next = m_queue.next(index);
    acknowledgeAt(index, highestSerial);
    index = next;
  }
  return index;
}

bool SendFlow::onAcknowledgement(uint8_t chunkType, uint32_t bufferAvailable, uint64_t cumulative,
                                 const uint8_t* rest, uint32_t length, uint64_t* highestSerial) {
  const uint32_t inFlightBefore = m_bytesInFlight;
  const int32_t queuedBefore = m_queue.count();
  // Nothing with this number was ever sent, so the chunk is refused before it changes any state.
  if (cumulative >= m_nextSequenceNumber) return false;
  // An acknowledgement shows that the peer knows the flow, so its options needn't be sent again.
  RTMFPUtil::releaseObject(m_options);
  m_options = nullptr;
  m_peerBuffer = bufferAvailable;
  if (bufferAvailable && m_probeTimer) {
    m_probeTimer->cancel();
    m_probeTimer = nullptr;
  }
  m_forwardSequenceNumber = std::max(m_forwardSequenceNumber, cumulative);
  int32_t index = acknowledgeThrough(m_queue.next(0), cumulative, highestSerial);
  const uint8_t* at = rest;
  const uint8_t* end = rest + length;
  // Skips the fragments below a sequence number; answers the first at or above.
  auto skipBelow = [this](int32_t from, uint64_t sequence) {
    while (from > 0 && fragmentAt(from)->sequenceNumber < sequence) from = m_queue.next(from);
    return from;
  };
  if (chunkType == kChunkAckRanges) {
    // Each pair holds the missing and the received count, both less one. After cumulative 10, the
    // pair 0 and 2 means 11 is missing and 12 to 14 arrived; the next pair counts on from 14. A
    // truncated pair ends the loop, and the ranges before it still count.
    uint64_t previousEnd = cumulative;
    while (at < end && index > 0) {
      uint64_t holes = 0;
      uint64_t received = 0;
      int used = RTMFPUtil::vluDecode(at, &holes, end);
      if (used <= 0) break;
      at += used;
      if ((used = RTMFPUtil::vluDecode(at, &received, end)) <= 0) break;
      at += used;
      const uint64_t start = previousEnd + holes + 2;
      const uint64_t last = start + received;
      // Past what was ever sent (or wrapped round): nothing more to acknowledge.
      if (start < previousEnd || last < start || start >= m_nextSequenceNumber) break;
      index = acknowledgeThrough(skipBelow(index, start), last, highestSerial);
      previousEnd = last;
    }
  } else {
    // The first bit stands for cumulative + 2, since cumulative + 1 is the first one missing. With
    // cumulative 10, a byte of 0x05 acknowledges 12 and 14.
    uint64_t sequence = cumulative + 2;
    for (; at < end && index > 0; ++at) {
      for (int bit = 0; bit < 8 && index > 0; ++bit, ++sequence) {
        if (!(*at & (1u << bit))) continue;
        index = skipBelow(index, sequence);
        if (index > 0 && fragmentAt(index)->sequenceNumber == sequence) {
          const int32_t next = m_queue.next(index);
          acknowledgeAt(index, highestSerial);
          index = next;
        }
      }
    }
  }
  const uint32_t now = endpoint()->now();
  // Records the bytes that left flight and the fragments that left the queue, as differences from
  // the values taken on entry.
  recordTransfer(inFlightBefore - m_bytesInFlight, uint64_t(queuedBefore - m_queue.count()), 0, now);
  checkWritable();
  checkFinished();
  requestTransmission();
  return true;
}

// The peer refuses the flow. The flow is closed first, so a closing fragment queued by that is
// abandoned along with the rest. The queue can then shrink to its last fragment, which carries the
// final flag. Repeated exceptions change nothing, and a user who already closed the flow isn't
// called.
bool SendFlow::onException(uint64_t code) {
  if (m_exception) return true;
  m_exception = true;
  if (m_open) {
    close();
    apiAdapter()->onSendFlowClosed(this, userContext(), uint32_t(code));
  }
  for (int32_t index = m_queue.next(0); index > 0; index = m_queue.next(index)) {
    fragmentAt(index)->lifetime->abandoned = true;
  }
  requestTransmission();
  return true;
}

// --- Zero-window probes.

bool SendFlow::probingNeeded() const {
  return m_peerBuffer == 0 && isBoundToOpenSession() && !m_exception && !m_finished;
}

void SendFlow::startProbing() {
  // No wait before the first probe; the interval of 0 makes the timer start from
  // kFirstProbeInterval.
  m_probeTimer = endpoint()->setTimer(0, 0, onProbeTimer, this, true);
  m_probeInterval = 0;
}

void SendFlow::onProbeTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* self = static_cast<SendFlow*>(user);
  // A timer that is no longer the flow's current one cancels only itself and leaves the newer one
  // in m_probeTimer alone.
  if (!self->probingNeeded() || self->m_probeTimer != timer) {
    if (self->m_probeTimer == timer) self->m_probeTimer = nullptr;
    timer->cancel();
    return;
  }
  uint8_t probe[RTMFPUtil::kVluMaxLength];
  self->session()->sendChunk(kChunkBufferProbe, probe, uint32_t(RTMFPUtil::vluEncode(self->m_flowId, probe)));
  // The interval roughly doubles over two probes up to kMaxProbeInterval. The retransmission
  // timeout is applied afterwards, so it wins even over that maximum.
  uint32_t interval = self->m_probeInterval < kFirstProbeInterval
                          ? kFirstProbeInterval
                          : std::min(uint32_t(double(self->m_probeInterval) * 1.414), kMaxProbeInterval);
  interval = std::max(interval, self->session()->control().effectiveRto());
  self->m_probeInterval = interval;
  timer->setFireTime(now + interval);
}

// --- Writable notifications.

void SendFlow::requestWritableNotification() {
  m_notificationsWanted = true;
  checkWritable();
}

void SendFlow::checkWritable() {
  // At most one notification is queued at a time, and the user is called from the work queue
  // rather than from inside the acknowledgement or request that made the flow writable.
  if (!m_notificationsWanted || m_notificationQueued || !isWritable()) return;
  m_notificationQueued = true;
  endpoint()->postWork(Instance::kWorkWritable, this, true, nullptr);
}

// Calls the user until it answers false or the buffer is full, so a callback answering true
// without writing is called again at once. If the buffer fills, the wish stays set and a later
// acknowledgement posts new work. The queued mark is cleared last, so requests made during the
// callback post nothing extra.
void SendFlow::runWritableNotification() {
  while (m_notificationsWanted && isWritable()) {
    m_notificationsWanted = apiAdapter()->onWritable(this, userContext());
  }
  m_notificationQueued = false;
}

// --- Closing and the end of the flow.

void SendFlow::releaseSession() {
  // The flag makes this harmless to repeat: close(), checkFinished() and onSessionGone() may all
  // reach it, yet the session loses one user only.
  if (m_userOfSession && session()) session()->removeUser();
  m_userOfSession = false;
}

void SendFlow::close() {
  if (!m_open) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  m_open = false;
  // Still waiting for a session: nothing was sent, so dropping the candidates is all it takes.
  if (!m_table || !session()) {
    releaseCandidates(nullptr);
    m_candidateAddresses.removeAll();
    endpoint()->forgetWaitingSendFlow(this);
    return;
  }
  if (session()->state() == Session::kOpen && m_everQueued) {
    SendData* last = static_cast<SendData*>(m_queue.lastObject());
    // The final flag can ride on the last fragment only if that was never sent and has the highest
    // number assigned. If 7 was the last and is already sent or acknowledged, an empty fragment 8
    // is queued to carry it.
    if (!last || last->transmissions > 0 || last->sequenceNumber + 1 != m_nextSequenceNumber) {
      auto* lifetime = new SendDataLifetime(SendDataLifetime::kNoLimit, SendDataLifetime::kNoLimit, false);
      // The abandoned flag only keeps the payload out; the lifetime isn't abandoned, so this
      // fragment is sent and resent like a live one until acknowledged.
      queueFragment(nullptr, 0, lifetime, SendData::kFinal | SendData::kAbandoned);
      lifetime->release();
      requestTransmission();
    } else {
      last->flags |= SendData::kFinal;
    }
    return;
  }
  // Nothing was ever queued or the session isn't open, so there is no final fragment to wait for.
  m_table->unregisterSendFlow(this);
  releaseSession();
}

// Closes on the flow's own account and reports code 0. A flow already closed is left alone, so its
// user isn't told twice.
void SendFlow::closeWithException() {
  if (!m_open) return;
  close();
  apiAdapter()->onSendFlowClosed(this, userContext(), 0);
}

void SendFlow::checkFinished() {
  // A closed flow with an empty queue has had its final fragment acknowledged. It stays registered
  // for kFinishedWait, but stops counting as a user of the session right away.
  if (m_open || m_finished || !isBoundToOpenSession() || m_queue.count() != 0) return;
  m_finished = true;
  endpoint()->setTimer(kFinishedWait, 0, onFinishedTimer, this, true);
  releaseSession();
}

void SendFlow::onFinishedTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<SendFlow*>(user);
  timer->cancel();
  // The table is null if the session went away during the wait.
  if (self->m_table) self->m_table->unregisterSendFlow(self);
}

void SendFlow::onSessionGone(Session* gone) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  if (!session()) {
    if (!isCandidate(gone)) return;
    const int32_t index = m_candidateSessions.indexOf(gone);
    gone->removeUser();
    m_candidateSessions.removeAt(index);
    // A waiting flow survives the loss of a candidate as long as another is left.
    if (m_candidateSessions.count() == 0) closeWithException();
    return;
  }
  if (gone != session()) return;
  // Closed while m_table is still set, because close() needs it to unregister the flow; the table
  // pointer is cleared last.
  closeWithException();
  if (m_probeTimer) m_probeTimer->cancel();
  m_probeTimer = nullptr;
  releaseSession();
  m_table = nullptr;
}

}  // namespace RTMFP
