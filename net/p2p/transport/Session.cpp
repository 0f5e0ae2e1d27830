// The session's life cycle (users, idle and keepalive timers, close and
// unregister), the dispatch of received chunks, address probes, and the
// packets it builds (`transmit`, `fillPacketHeader`, single chunks).
#include "net/p2p/transport/Session.h"

#include <netinet/in.h>

#include <cstring>

#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/SessionFlowTable.h"
#include "net/p2p/transport/SessionFlows.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

// What one packet's walk collected for the steps after it.
struct Session::PacketWalk {
  // May be null; the address probe, the close check and the probe verification each test it before
  // use.
  const RTMFPUtil::Sockaddr* source;
  int32_t interfaceId;
  uint32_t now;
  // Set by a data chunk whose numbers decoded, even when no flow table takes the data; it drives
  // the acknowledgement decision after the walk.
  bool userData = false;
  bool acknowledgements = false;
  // The highest transmission serial acknowledged by any chunk of the packet, handed on once when
  // the walk is over.
  uint64_t highestAcknowledged = 0;
  // The fields a following Next User Data chunk continues from.
  bool hasPreviousData = false;
  uint64_t flowId = 0;
  // A User Data chunk sets this from the wire and each Next User Data chunk adds one. After a
  // chunk numbered 9 with offset 4, the next one is 10 and the forward number stays 5.
  uint64_t sequenceNumber = 0;
  uint64_t forwardSequenceNumber = 0;
};

Session::Session(Instance* instance)
    : ISession(instance),
      m_crypto(instance->cryptoAdapter()),
      m_retransmissionLimit(instance->defaultRetransmissionLimit()),
      m_idleLimit(instance->defaultIdleLimit()),
      m_closeWait(instance->defaultCloseWait()),
      m_keepalive(instance->defaultKeepalive()),
      m_lastSendTime(instance->now() - 1) {}

// The flow table is released once through m_flowTable; m_flows points to the same object and holds
// no reference of its own. Certificate and session key belong to the crypto adapter, so they go
// back to it.
Session::~Session() {
  RTMFPUtil::releaseObject(m_flowTable);
  if (m_farCertificate) m_crypto->releaseCertificate(m_farCertificate);
  if (m_sessionKey) m_crypto->releaseSessionKey(m_sessionKey);
  RTMFPUtil::releaseObject(m_candidates);
  RTMFPUtil::releaseObject(m_discriminator);
  RTMFPUtil::releaseObject(m_tag);
  RTMFPUtil::releaseObject(m_nearComponent);
  RTMFPUtil::releaseObject(m_farComponent);
  RTMFPUtil::releaseObject(m_keyingPayload);
  RTMFPUtil::releaseObject(m_held);
}

// --- Timers.

RTMFPUtil::CallbackTimer* Session::startTimer(uint32_t firstDelay, int32_t interval,
                                              RTMFPUtil::CallbackTimer::Callback callback) {
  return instance()->setTimer(firstDelay, interval, callback, this, true);
}

// Takes the member by reference and clears it before cancelling, so code that runs during the
// cancel already sees no timer. A null timer is accepted, which lets callers cancel without
// checking.
void Session::cancelTimer(RTMFPUtil::CallbackTimer*& timer) {
  RTMFPUtil::CallbackTimer* going = timer;
  timer = nullptr;
  if (going) going->cancel();
}

// --- Users.

void Session::addUser() {
  // Any user stops the idle countdown; removeUser starts a new one when the last user leaves.
  ++m_users;
  cancelTimer(m_idleTimer);
}

// The last user leaving has a different effect by state: a session still opening has nobody left
// to open for and is aborted, an open one gets the idle limit to find a new user, and in other
// states nothing happens. That is why close sets the state before it tells the flows: their
// removeUser calls then don't begin another close.
void Session::removeUser() {
  if (--m_users > 0) return;
  // Keeps the count from staying below zero, so the next addUser brings it to one.
  m_users = 0;
  if (m_state == kOpening) {
    close(kCloseAbort);
  } else if (m_state == kOpen && !m_idleTimer) {
    m_idleTimer = startTimer(m_idleLimit, kTimerInterval, onIdleTimer);
  }
}

void Session::onIdleTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  // becomeOpen starts this timer even when the session already has users, so the count is checked
  // again here. With users present the timer is dropped instead of closing the session.
  if (self->m_state == kOpen && self->m_users == 0) {
    self->close(kCloseOrderly);
    return;
  }
  // The member is cleared only if it still names this timer, so a newer idle timer isn't
  // forgotten.
  if (self->m_idleTimer == timer) self->m_idleTimer = nullptr;
  timer->cancel();
}

void Session::onKeepaliveTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  if (self->m_state != kOpen) {
    if (self->m_keepaliveTimer == timer) self->m_keepaliveTimer = nullptr;
    timer->cancel();
    return;
  }
  // Sending postpones the ping: the timer isn't moved on each send but works out the true deadline
  // when it fires. With a period of 10000 and a last send 4000 ms ago, it is set 6000 ms ahead.
  // While the retransmit timer runs, the deadline is a full period from now, so no ping is added.
  const uint32_t deadline = (self->m_retransmitTimer ? now : self->m_lastSendTime) + self->m_keepalive;
  if (RTMFPUtil::timeBefore(now, deadline)) {
    timer->setFireTime(deadline);
    return;
  }
  self->sendKeepalivePing();
}

void Session::adoptFlowTable(SessionFlowTable* table) {
  // The first table adopted stays for the life of the session; a later one, or null, is ignored.
  if (!table || m_flowTable) return;
  m_flowTable = static_cast<SessionFlowTable*>(table->retain());
  m_flows = table;
}

void Session::setKeepalivePeriod(uint32_t milliseconds) {
  m_keepalive = milliseconds;
  // Firing at once doesn't mean pinging at once: onKeepaliveTimer recomputes the deadline with the
  // new period. If the last send was 2000 ms ago and the period becomes 5000, the timer moves 3000
  // ms ahead.
  if (m_keepaliveTimer) m_keepaliveTimer->setFireTime(instance()->now());
}

void Session::sendKeepalivePing() {
  sendChunk(kChunkPing, nullptr, 0);
  // Stays set until any ping reply arrives; onPingReply clears it before it looks at the state or
  // the payload.
  m_keepaliveOutstanding = true;
  armRetransmitTimer();
}

void Session::becomeOpen() {
  // Set before the flows are told, because a flow binds only to a session that is open.
  m_state = kOpen;
  cancelTimer(m_idleTimer);
  cancelTimer(m_keepaliveTimer);
  m_idleTimer = startTimer(m_idleLimit, kTimerInterval, onIdleTimer);
  m_keepaliveTimer = startTimer(m_keepalive, kTimerInterval, onKeepaliveTimer);
  if (m_flows) m_flows->onSessionOpen(this);
  instance()->forEachSendFlow(this, nullptr, m_discriminator, &m_peerAddress);
}

// --- Closing.

void Session::close(int32_t mode) {
  RTMFPUtil::ReleasePool pool;
  // Telling the flows and the endpoint can drop the last outside reference, so the session holds
  // one on itself until the function returns.
  pool.autorelease(retain());
  // A close runs once, except that an abort may cut short an orderly one that is still waiting for
  // its answer.
  if (m_closeBegun && mode != kCloseAbort) return;
  const bool first = !m_closeBegun;
  m_closeBegun = true;
  // Takes the session out of the address, tag and discriminator lookups, so no new flow finds it,
  // but keeps its session ID so that the closing exchange can still go on.
  unregister(false);
  if (first && mode == kCloseOrderly) {
    m_state = kClosing;
  } else if (first && mode == kClosePeerRequest) {
    m_state = kClosedByPeer;
  } else if (first && mode == kCloseAcknowledged) {
    m_state = kClosed;
  } else if (m_state == kNew || m_state == kOpening || m_state == kKeying) {
    // An abort before the session ever opened ends in kFailed, and no chunk is sent to the peer.
    m_state = kFailed;
  } else if (m_state == kOpen || m_state == kClosing) {
    // An aborted session doesn't wait for the peer: it sends the acknowledgement unasked and
    // counts as closed at once.
    sendChunk(kChunkSessionCloseAcknowledgement, nullptr, 0);
    m_state = kClosed;
  } else {
    m_state = kClosed;
  }
  m_control.clearFlight();
  if (m_flows) m_flows->onSessionClosed(this);
  instance()->notifySendFlowsOfClose(this);
  if (m_state == kClosing) {
    // The request goes out right away and again at each interval, since a single packet may be
    // lost. The second timer bounds the wait if the peer never answers.
    startTimer(0, kTimerInterval, onCloseRequestTimer);
    startTimer(m_closeWait, 0, onCloseWaitTimer);
  } else if (m_state == kClosedByPeer) {
    // The session stays registered for a while after the peer's request, so that a repeated
    // request still finds it and is acknowledged again.
    startTimer(kClosedByPeerWait, 0, onCloseWaitTimer);
  } else {
    unregister(true);
  }
}

void Session::onCloseRequestTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  // The peer's acknowledgement or the end of the wait changes the state, and the repeated requests
  // stop at the next firing.
  if (self->m_state != kClosing) {
    timer->cancel();
    return;
  }
  self->sendChunk(kChunkSessionCloseRequest, nullptr, 0);
}

void Session::onCloseWaitTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  static_cast<Session*>(user)->endClose();
}

void Session::endClose() {
  m_state = kClosed;
  unregister(true);
}

// Works in two stages: with false it leaves the lookups and stops the idle and keepalive timers,
// with true it also gives up the session ID. Both stages may run in one close; each registration
// is cleared as it is undone, so the second pass skips it, and after the final stage further calls
// do nothing.
void Session::unregister(bool forGood) {
  if (m_unregistered) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  Instance* endpoint = instance();
  cancelTimer(m_keepaliveTimer);
  cancelTimer(m_idleTimer);
  if (m_tag) {
    endpoint->unregisterTag(m_tag, this);
    // The tag is released when the pool ends, after the endpoint has finished with it, while the
    // member is cleared now.
    pool.autorelease(m_tag);
    m_tag = nullptr;
  }
  if (m_registeredByAddress) endpoint->unregisterAddress(&m_peerAddress, this);
  m_registeredByAddress = false;
  if (m_discriminator) {
    endpoint->removeOpenSession(m_discriminator, this);
    endpoint->unregisterOpeningDiscriminator(m_discriminator, this);
    pool.autorelease(m_discriminator);
    m_discriminator = nullptr;
  }
  if (!forGood) return;
  m_unregistered = true;
  endpoint->removeSession(m_sessionId);
}

// --- Receiving.

SessionKey* Session::packetKey(uint32_t, bool) {
  // Until the keys are established, packets use the endpoint's common handshake key; from then on
  // both directions use the session's own key.
  return m_keysEstablished ? m_sessionKey : instance()->handshakeKey();
}

void Session::onPacket(const RTMFPUtil::Sockaddr* source, uint32_t, int32_t interfaceId) {
  Instance* endpoint = instance();
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  PacketWalk walk{source, interfaceId, endpoint->now()};
  const uint8_t mode = endpoint->receivedFlags() & kFlagModeMask;
  const bool keying = mode == kModeStartup;
  // Each side marks its packets with its role, so an initiator takes only packets marked by a
  // responder and the reverse. Packets bearing the session's own mark are dropped. Startup packets
  // pass in either role but reach only the keying chunks.
  if (!keying && mode != (m_initiator ? kModeResponder : kModeInitiator)) return;
  // Read before the chunks are handled, because acknowledgements among them shrink the flight.
  const uint32_t flightBefore = m_control.flightSize();
  m_control.updateTimestamps(walk.now, endpoint->receivedFlags(), endpoint->receivedTimestamp(),
                             endpoint->receivedEcho());
  noteTimeCriticalReceived(walk.now);

  uint8_t type = 0;
  uint32_t length = 0;
  bool completed = false;
  for (;;) {
    const uint8_t* payload = endpoint->readNextChunk(&type, &length);
    if (!payload) {
      // The end, or 0xFF padding (read as a chunk running past the end).
      completed = (type == kChunkPadding && length == 0) || type == kChunkPaddingFF;
      break;
    }
    if (type == kChunkPaddingFF) {
      completed = true;
      break;
    }
    const bool handled =
        keying ? dispatchKeyingChunk(type, payload, length) : dispatchChunk(type, payload, length, walk);
    // A refused chunk ends the walk and leaves completed false, so a malformed packet never leads
    // to an address probe.
    if (!handled) break;
  }

  // A packet from a new address or interface doesn't move the session; it only sends a probe
  // there, and the move waits for a valid reply. The tick comparison allows at most one probe per
  // second, however many packets arrive.
  if (completed && m_state == kOpen && m_registeredByAddress && source &&
      (!source->isEqual(&m_peerAddress) || interfaceId != m_interfaceId) &&
      m_lastProbeSecond < endpoint->tickCount()) {
    ++m_probeCounter;
    sendAddressProbe(source, interfaceId);
    m_lastProbeSecond = endpoint->tickCount();
  }
  if (walk.userData) {
    // The first packet with data only sets the flag; a second one arriving before transmit clears
    // it asks for an acknowledgement at once, if one is owed. This gives roughly one
    // acknowledgement for two data packets.
    if (!m_acknowledgeNow && m_dataSinceAcknowledgement && m_flows && m_flows->owesAcknowledgement(this)) {
      scheduleAck(true);
    }
    m_dataSinceAcknowledgement = true;
  }
  if (walk.acknowledgements) onAcknowledgementsProcessed(walk.highestAcknowledged, flightBefore);
}

bool Session::dispatchKeyingChunk(uint8_t type, const uint8_t* payload, uint32_t length) {
  if (type == kChunkRIKeying) return onRIKeying(payload, length);
  if (type == kChunkCookieChange) return onCookieChange(payload, length);
  // Other chunk types are skipped, not refused, so the walk goes on to the next chunk.
  return true;
}

bool Session::dispatchChunk(uint8_t type, const uint8_t* payload, uint32_t length, PacketWalk& walk) {
  switch (type) {
    case kChunkPing:
      return onPing(payload, length);
    case kChunkPingReply:
      return onPingReply(payload, length, walk);
    case kChunkSessionCloseRequest:
    case kChunkSessionCloseAcknowledgement:
      return onCloseChunk(type, walk);
    case kChunkForwardedIHello:
      return onForwardedIHello(payload, length, walk);
    case kChunkUserData:
    case kChunkNextUserData:
      return onDataChunk(type, payload, length, walk);
    case kChunkBufferProbe: {
      uint64_t flowId = 0;
      if (m_state != kOpen || RTMFPUtil::vluDecode(payload, &flowId, payload + length) <= 0) return false;
      // A probing peer is waiting to learn of free buffer space, so the answer isn't delayed.
      if (m_flows && m_flows->onBufferProbe(this, flowId)) scheduleAck(true);
      return true;
    }
    case kChunkAckBitmap:
    case kChunkAckRanges:
    case kChunkFlowException:
      return onAckChunk(type, payload, length, walk);
    default:
      return true;
  }
}

bool Session::onPing(const uint8_t* payload, uint32_t length) {
  if (m_state != kOpen) return false;
  // The payload is returned unchanged, which the peer needs to check an address probe. The reply
  // goes to the session's current peer address, whatever address the ping came from.
  sendChunk(kChunkPingReply, payload, length);
  return true;
}

bool Session::onPingReply(const uint8_t* payload, uint32_t length, PacketWalk& walk) {
  m_keepaliveOutstanding = false;
  m_unacknowledged = false;
  if (m_state != kOpen) return false;
  // Probes start with a zero byte. The reply to a keepalive ping is empty and ends here, having
  // only cleared the two flags above.
  if (length == 0 || payload[0] != 0 || !verifyAddressProbe(payload, length, walk.source)) return true;
  setAddress(walk.source);
  setInterface(walk.interfaceId);
  instance()->postWork(Instance::kWorkAddressChanged, this, true, nullptr);
  return true;
}

bool Session::onCloseChunk(uint8_t type, PacketWalk& walk) {
  // Close chunks count only from the session's current address and interface; from an address not
  // yet confirmed by a probe they are refused.
  if (!m_keysEstablished || walk.interfaceId != m_interfaceId || !walk.source ||
      !walk.source->isEqual(&m_peerAddress)) {
    return false;
  }
  if (type == kChunkSessionCloseRequest) {
    // If a close has already begun this call returns at once, and the acknowledgement below still
    // goes out. That answers a peer which repeats its request.
    close(kClosePeerRequest);
    sendChunk(kChunkSessionCloseAcknowledgement, nullptr, 0);
    return true;
  }
  close(kCloseAcknowledged);
  // After an earlier close the call above returned without effect, so the wait is ended here;
  // otherwise the state is already kClosed.
  if (m_state != kClosed) endClose();
  return true;
}

bool Session::onForwardedIHello(const uint8_t* payload, uint32_t length, PacketWalk& walk) {
  if (m_state != kOpen) return true;
  const uint8_t* end = payload + length;
  uint32_t discriminatorLength = 0;
  const int used = RTMFPUtil::vluDecodeCount(payload, &discriminatorLength, end);
  if (used <= 0) return false;
  const uint8_t* discriminator = payload + used;
  const uint8_t* at = discriminator + discriminatorLength;
  if (at >= end) return false;
  // The top bit of the leading byte selects the address family: 16 address bytes and 2 port bytes
  // for IPv6, or 4 and 2 for IPv4.
  const bool v6 = at[0] & 0x80;
  const uint32_t addressBytes = v6 ? 18 : 6;
  if (uint32_t(end - at - 1) < addressBytes) return false;
  RTMFPUtil::Sockaddr reply;
  if (v6) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    // Address and port are copied as raw bytes, because the chunk and the socket structures both
    // hold them in network byte order.
    std::memcpy(&in6.sin6_addr, at + 1, 16);
    std::memcpy(&in6.sin6_port, at + 17, 2);
    reply.setSockaddr(reinterpret_cast<const sockaddr*>(&in6));
  } else {
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    std::memcpy(&in4.sin_addr, at + 1, 4);
    std::memcpy(&in4.sin_port, at + 5, 2);
    reply.setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
  }
  at += 1 + addressBytes;
  (void)walk;
  return instance()->onIHello(discriminator, discriminatorLength, at, uint32_t(end - at), &reply, -1, true);
}

bool Session::onDataChunk(uint8_t type, const uint8_t* payload, uint32_t length, PacketWalk& walk) {
  // A Next User Data chunk carries no numbers of its own, so it has a meaning only after a User
  // Data chunk in the same packet.
  if (type == kChunkNextUserData && !walk.hasPreviousData) return false;
  if (m_state != kOpen || length == 0) return false;
  const uint8_t* end = payload + length;
  const uint8_t flags = payload[0];
  const uint8_t* at = payload + 1;
  if (type == kChunkUserData) {
    uint64_t offset = 0;
    int used = RTMFPUtil::vluDecode(at, &walk.flowId, end);
    if (used <= 0) return false;
    at += used;
    if ((used = RTMFPUtil::vluDecode(at, &walk.sequenceNumber, end)) <= 0) return false;
    at += used;
    // An offset larger than the sequence number is refused, since the subtraction below would wrap
    // to a huge forward number.
    if ((used = RTMFPUtil::vluDecode(at, &offset, end)) <= 0 || offset > walk.sequenceNumber) return false;
    at += used;
    walk.forwardSequenceNumber = walk.sequenceNumber - offset;
  } else {
    ++walk.sequenceNumber;
  }
  walk.hasPreviousData = true;
  walk.userData = true;
  // With no flow table the data is dropped but the walk continues.
  if (!m_flows) return true;
  return m_flows->onUserData(this, flags, walk.flowId, walk.sequenceNumber, walk.forwardSequenceNumber, at,
                             uint32_t(end - at));
}

bool Session::onAckChunk(uint8_t type, const uint8_t* payload, uint32_t length, PacketWalk& walk) {
  if (m_state != kOpen) return false;
  const uint8_t* end = payload + length;
  uint64_t flowId = 0;
  int used = RTMFPUtil::vluDecode(payload, &flowId, end);
  if (used <= 0) return false;
  const uint8_t* at = payload + used;
  if (type == kChunkFlowException) {
    uint64_t code = 0;
    if (RTMFPUtil::vluDecode(at, &code, end) <= 0) return false;
    return !m_flows || m_flows->onFlowException(this, flowId, code);
  }
  uint64_t available = 0;
  uint64_t cumulative = 0;
  if ((used = RTMFPUtil::vluDecode(at, &available, end)) <= 0) return false;
  at += used;
  if ((used = RTMFPUtil::vluDecode(at, &cumulative, end)) <= 0) return false;
  at += used;
  walk.acknowledgements = true;
  // The peer gives its free space in units of 1024 bytes. 0x3FFFFF units make 4294966272 bytes,
  // the largest that fits; 0x400000 would be 2^32 and wrap to 0, so from there on the value is
  // capped at UINT32_MAX.
  const uint32_t buffer = available >= 0x400000 ? UINT32_MAX : uint32_t(available * 1024);
  return !m_flows || m_flows->onAcknowledgement(this, type, uint32_t(flowId), buffer, cumulative, at,
                                                uint32_t(end - at), &walk.highestAcknowledged);
}

// --- Address probes and moves.

void Session::probeDigest(const uint8_t* header, const RTMFPUtil::Sockaddr* address, uint8_t* digest) {
  // Room for six header bytes, the largest address used (28 bytes, an IPv6 socket address) and the
  // secret. An IPv4 address is shorter, and the secret then follows it directly without a gap.
  uint8_t input[6 + 28 + Instance::kCookieSecretLength];
  const uint32_t addressLength = address->sockaddrLength();
  std::memcpy(input, header, 6);
  std::memcpy(input + 6, address->getSockaddr(), addressLength);
  std::memcpy(input + 6 + addressLength, instance()->cookieSecret(), Instance::kCookieSecretLength);
  if (!instance()->cryptoAdapter()->computeSHA256(input, 6 + addressLength + Instance::kCookieSecretLength,
                                                  digest)) {
    std::memset(digest, 0, 64);
  }
  std::memset(input, 0, sizeof input);
}

void Session::sendAddressProbe(const RTMFPUtil::Sockaddr* address, int32_t interfaceId) {
  const int32_t hashLength = instance()->cryptoAdapter()->getHashLength();
  if (!address || hashLength <= 0 || hashLength > 64) return;
  const uint32_t seconds = instance()->tickCount();
  // The probe carries its own counter and send time, so the endpoint needn't store the probes it
  // sent. The seconds go in low byte first: 0x01020304 becomes 04 03 02 01.
  uint8_t probe[6 + 64] = {0,
                           m_probeCounter,
                           uint8_t(seconds),
                           uint8_t(seconds >> 8),
                           uint8_t(seconds >> 16),
                           uint8_t(seconds >> 24)};
  probeDigest(probe, address, probe + 6);
  // Sent to the address under test and not to m_peerAddress, which sendChunk of this class would
  // use.
  instance()->noSession()->sendChunk(kChunkPing, probe, 6 + uint32_t(hashLength), this, m_farSessionId,
                                     interfaceId, address, 0, 0);
}

bool Session::verifyAddressProbe(const uint8_t* payload, uint32_t length, const RTMFPUtil::Sockaddr* source) {
  const int32_t hashLength = instance()->cryptoAdapter()->getHashLength();
  // The counter of the last accepted probe is refused, so a duplicate of that reply can't move the
  // session again.
  if (!source || hashLength <= 0 || hashLength > 64 || length != 6 + uint32_t(hashLength) ||
      payload[1] == m_acceptedProbeCounter) {
    return false;
  }
  const uint32_t sent = uint32_t(payload[2]) | uint32_t(payload[3]) << 8 | uint32_t(payload[4]) << 16 |
                        uint32_t(payload[5]) << 24;
  // The unsigned difference also rejects a send time in the future: tick 100 minus 101 wraps to a
  // value far above the limit.
  if (instance()->tickCount() - sent >= kProbeAnswerLimit) return false;
  uint8_t digest[64];
  // The digest is computed over the address this reply came from, so a reply to a probe sent
  // elsewhere doesn't match.
  probeDigest(payload, source, digest);
  if (!RTMFPUtil::equalInConstantTime(digest, payload + 6, uint32_t(hashLength))) return false;
  // Recorded only after the digest matched, so a failed reply doesn't use up the counter.
  m_acceptedProbeCounter = payload[1];
  return true;
}

void Session::setAddress(const RTMFPUtil::Sockaddr* address) {
  if (!address || address->isEqual(&m_peerAddress)) return;
  // The old entry has to go before m_peerAddress is overwritten, because that address is its key.
  if (m_registeredByAddress) instance()->unregisterAddress(&m_peerAddress, this);
  m_peerAddress.copyFrom(address);
  m_registeredByAddress = true;
  if (m_state == kOpen) instance()->registerAddress(&m_peerAddress, this);
  // Round-trip times measured on the old path say nothing about the new one.
  m_control.clearRttMeasured();
}

void Session::setInterface(int32_t interfaceId) {
  if (interfaceId == m_interfaceId) return;
  m_interfaceId = interfaceId;
  m_control.clearRttMeasured();
  // transmit refuses any interface but the current one, so sending is scheduled anew for each
  // priority, highest first.
  for (int32_t priority = 7; priority >= 0; --priority) scheduleTransmit(priority);
}

void Session::notifyFlowsOfAddressChange() {
  if (m_state == kOpen && m_flows) m_flows->onAddressChanged(this);
}

bool Session::peerMatchesDiscriminator(const RTMFPUtil::Data* discriminator) {
  // Without the peer's certificate there is nothing to compare, and the answer is false.
  return m_farCertificate && discriminator &&
         instance()->cryptoAdapter()->matchesEndpointDiscriminator(discriminator->bytes(),
                                                                   discriminator->length(), m_farCertificate);
}

// --- Sending.

bool Session::sendChunk(uint8_t chunkType, const uint8_t* bytes, uint32_t length) {
  // Sends one chunk outside the packets transmit builds. It needs only the far session ID,
  // interface and address, which unregister leaves in place, so closing sessions can still use it.
  return instance()->noSession()->sendChunk(chunkType, bytes, length, this, m_farSessionId, m_interfaceId,
                                            &m_peerAddress, 0, 0);
}

bool Session::fillPacketHeader(bool markAsSent) {
  Instance* endpoint = instance();
  const uint32_t now = endpoint->now();
  m_lastTimestampSent = timestampOf(now);
  if (now - m_control.peerTimestampArrival() < kEchoSilence) {
    // The echo is the peer's timestamp advanced by the time it was held here, in 4 ms units and 16
    // bits. A timestamp of 65530 held for 40 ms becomes 65540, which wraps to 4. An echo equal to
    // the last one sent is left out.
    const int32_t echo = uint16_t(m_control.peerTimestamp() + (now - m_control.peerTimestampArrival()) / 4);
    if (echo != m_lastEchoSent) {
      endpoint->setEcho(uint16_t(echo));
      m_lastEchoSent = echo;
    }
  }
  // A startup packet keeps its mode; the session's own carry its mark.
  uint8_t flags = endpoint->packetFlags();
  if ((flags & kFlagModeMask) != kModeStartup) {
    flags = uint8_t((flags & ~kFlagModeMask) | (m_initiator ? kModeInitiator : kModeResponder));
  }
  const int32_t receivers = endpoint->timeCriticalReceivers();
  if (receivers > 1 || (receivers == 1 && !m_timeCriticalSentTimer)) flags |= kFlagTimeCriticalReverse;
  endpoint->setPacketFlags(flags);
  if (markAsSent) m_lastSendTime = now;
  return true;
}

int32_t Session::transmit(int32_t interfaceId, int32_t interfaceKind, int32_t priority) {
  if (m_state != kOpen || interfaceId != m_interfaceId) return 0;
  Instance* endpoint = instance();
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  endpoint->startPacket(kSessionPacketLimit, false);
  bool acknowledged = false;
  // Acknowledgements that are due go in before the data, so data can't take their room in the
  // packet.
  if (m_acknowledgeNow) acknowledged = writeAcks();
  bool wrote = false;
  if (m_flows && m_control.maySendData() &&
      m_flows->writeData(this, priority, m_control.packetSerial(), endpoint->now())) {
    m_control.noteDataPacketSent();
    wrote = true;
    armRetransmitTimer();
    // A data packet is going out anyway, so acknowledgements that weren't yet urgent use what room
    // is left.
    if (!m_acknowledgeNow) acknowledged |= writeAcks();
  }
  // The flags are cleared only when nothing is owed any more; acknowledgements that didn't fit
  // keep them set for a later packet.
  if (!m_flows || !m_flows->owesAcknowledgement(this)) {
    m_acknowledgeNow = false;
    m_dataSinceAcknowledgement = false;
  }
  // The packet was started before it was known whether anything would be written; an empty one is
  // never finished or sent.
  if (!acknowledged && !wrote) return 0;
  if (fillPacketHeader(true) && endpoint->finishPacket(packetKey(m_farSessionId, false), m_farSessionId)) {
    endpoint->sendFinishedPacket(m_peerAddress.getSockaddr(), m_peerAddress.sockaddrLength(), interfaceKind);
  }
  return 2;
}

}  // namespace RTMFP
