// How a session gets from new to open. The initiator sends IHello to each
// candidate address, takes the first acceptable RHello, sends IIKeying until
// RIKeying arrives, verifies it and opens; the responder is made for a
// verified IIKeying, opens at once and answers with RIKeying. Each expensive
// step is a posted work kind, so every step first checks that the session
// is still where the step expects it.
#include <cstring>

#include "net/p2p/transport/HandshakeWorkItems.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Orderer.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

// The context of one candidate address's IHello timer.
class OpenAddressState : public RTMFPUtil::Object {
 public:
  // Both references are taken here because the timer can still hold this state after the caller
  // has dropped its own. The state in turn keeps the session alive until the timer lets it go,
  // which is why onIHelloTimer cancels as soon as the session has left kOpening.
  OpenAddressState(Session* owner, RTMFPUtil::Sockaddr* candidate)
      : session(static_cast<Session*>(owner->retain())),
        address(static_cast<RTMFPUtil::Sockaddr*>(candidate->retain())) {}
  ~OpenAddressState() override {
    session->release();
    address->release();
  }
  Session* session;
  RTMFPUtil::Sockaddr* address;
  // Counts the firings for this address; onIHelloTimer multiplies the interval by it, so the gaps
  // grow separately for each candidate.
  uint32_t rounds = 0;
};

// The context of the IIKeying timer: the payload it sends while that is
// still the session's.
class IKeyingState : public RTMFPUtil::Object {
 public:
  IKeyingState(Session* owner, RTMFPUtil::Data* keying)
      : session(static_cast<Session*>(owner->retain())),
        payload(static_cast<RTMFPUtil::Data*>(keying->retain())) {}
  ~IKeyingState() override {
    session->release();
    payload->release();
  }
  Session* session;
  // Compared by pointer with the session's m_keyingPayload in onIIKeyingTimer. Holding a reference
  // keeps the object allocated, so a later payload cannot turn up at the same address and pass for
  // this one.
  RTMFPUtil::Data* payload;
  uint32_t sends = 0;
};

// A buffer from the crypto adapter as a Data that frees it.
RTMFPUtil::Data* takeBuffer(uint8_t* bytes, uint32_t length) {
  // Nothing is copied, so ownership of the bytes passes to the new object. A caller must not also
  // hand them to rtmfpFree, as is done with the component and signature buffers.
  return new RTMFPUtil::Data(bytes, length, RTMFPUtil::kDataRefer | RTMFPUtil::kDataOwned);
}

// Writes the length as a VLU, then the bytes. On false, out may already hold the count without its
// bytes, so callers give up the whole message.
bool appendCounted(RTMFPUtil::Data* out, const uint8_t* bytes, uint32_t length) {
  return RTMFPUtil::vluAppend(length, out) && out->appendBytes(bytes, length);
}

// Least significant byte first: id 0x01020304 goes out as 04 03 02 01, the order in which
// onRIKeying reads it back.
void putSessionId(uint8_t* out, uint32_t id) {
  for (uint32_t i = 0; i < 4; ++i) out[i] = uint8_t(id >> (8 * i));
}

}  // namespace

// --- Initiator.

void Session::startOpening(const RTMFPUtil::Data* discriminator) {
  // A second call does nothing, since the first one already moved the state on; the tag and the
  // registrations below are therefore made once.
  if (m_state != kNew) return;
  Instance* endpoint = instance();
  m_state = kOpening;
  m_initiator = true;
  m_tag = endpoint->newTag(this);
  // The copy is registered while opening, so that enterKeying of another session can find this one
  // by it. Without a discriminator, enterKeying takes one from the certificate of the responder
  // that answers.
  if (discriminator) {
    m_discriminator = new RTMFPUtil::Data();
    m_discriminator->appendData(discriminator);
    endpoint->registerOpeningDiscriminator(m_discriminator, this);
  }
  // The set compares addresses by value, which lets addCandidateAddress recognise a duplicate even
  // though it builds a new object every time.
  m_candidates = new RTMFPUtil::Set(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual,
                                    RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // One limit for the whole way to open, across both kOpening and kKeying. It need not be
  // cancelled on success, because onOpeningLimit checks the state before it closes anything.
  startTimer(kOpeningLimit, 0, onOpeningLimit);
}

void Session::onOpeningLimit(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<Session*>(user);
  if (self->m_state == kNew || self->m_state == kOpening || self->m_state == kKeying)
    self->close(kCloseAbort);
}

// Adds an address while the session is still looking for a responder and gives it an IHello timer
// of its own. A duplicate gets no second timer. No maximum is applied here; onRedirect checks
// kMaxCandidates before it calls.
void Session::addCandidateAddress(const RTMFPUtil::Sockaddr* address, uint32_t firstDelay) {
  if (m_state != kOpening || !m_candidates || !address) return;
  auto* candidate = new RTMFPUtil::Sockaddr();
  if (candidate->copyFrom(address) && !m_candidates->contains(candidate) && m_candidates->add(candidate)) {
    auto* state = new OpenAddressState(this, candidate);
    instance()->setTimer(firstDelay, kHandshakeInterval, onIHelloTimer, state, true);
    // Ends the local reference; from here on the timer's context is what keeps the state.
    state->release();
  }
  candidate->release();
}

// Sends one IHello to one candidate and sets the next firing further away. With kHandshakeInterval
// as the unit, the waits are 1, 2, 3, so the sends fall at 0, 1, 3 and 6 after the first.
void Session::onIHelloTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* state = static_cast<OpenAddressState*>(user);
  Session* self = state->session;
  // Once a responder is chosen, every candidate's timer ends itself here at its next firing, so
  // enterKeying does not have to track them down.
  if (self->m_state != kOpening || !self->m_tag) {
    timer->cancel();
    return;
  }
  RTMFPUtil::Data payload;
  // The payload is the counted discriminator followed by the tag. The tag has no count because it
  // runs to the end, and a missing discriminator is written as a zero count so that the tag can
  // still be located.
  const bool built = self->m_discriminator ? appendCounted(&payload, self->m_discriminator->bytes(),
                                                           self->m_discriminator->length())
                                           : RTMFPUtil::vluAppend(0, &payload);
  if (built && payload.appendData(self->m_tag)) {
    // Every interface sends from the first round.
    self->instance()->noSession()->sendChunk(kChunkIHello, payload.bytes(), payload.length(), nullptr, 0, -1,
                                             state->address, NoSessionItem::kStartup, 0);
  }
  ++state->rounds;
  timer->setFireTime(now + uint32_t(kHandshakeInterval) * state->rounds);
}

// Takes the addresses a redirect offers as further candidates. False means the session was not in
// a state to use it; true says it was taken, even if no address was new.
bool Session::onRedirect(const RTMFPUtil::Sockaddr* source, const RTMFPUtil::List* addresses) {
  if (m_state != kOpening || !m_candidates) return false;
  // A redirect without addresses makes the sender itself a candidate, with its first IHello due at
  // once.
  if ((!addresses || addresses->count() == 0) && m_candidates->count() < kMaxCandidates) {
    addCandidateAddress(source, 0);
  }
  if (!addresses) return true;
  // The count is read again on every pass because duplicates do not raise it: with room for two
  // more, a list of one known and two new addresses still adds both new ones.
  for (int32_t index = addresses->next(0); index > 0 && m_candidates->count() < kMaxCandidates;
       index = addresses->next(index)) {
    addCandidateAddress(static_cast<RTMFPUtil::Sockaddr*>(addresses->objectAt(index)), 0);
  }
  return true;
}

// Checks the certificate against what was asked for and posts the costly part. The state stays
// kOpening, so several RHellos may be queued at the same time; buildInitiatorKeying lets the first
// one that succeeds win.
bool Session::onResponderHello(const uint8_t* cookie, uint32_t cookieLength, const uint8_t* certificate,
                               uint32_t certificateLength, const RTMFPUtil::Sockaddr* source,
                               int32_t interfaceId) {
  if (m_state != kOpening) return false;
  ICryptoAdapter* crypto = instance()->cryptoAdapter();
  CryptoCert* farCertificate = crypto->decodeCertificate(certificate, certificateLength);
  if (!farCertificate) return false;
  if (m_discriminator) {
    uint8_t* own = nullptr;
    uint32_t ownLength = 0;
    if (!crypto->encodeCertificateEndpointDiscriminator(farCertificate, &own, &ownLength)) {
      crypto->releaseCertificate(farCertificate);
      return false;
    }
    // An exact match keeps the discriminator as it is. If the bytes differ, the adapter may still
    // accept the certificate for it, and then enterKeying must replace ours with the certificate's
    // own, so that sessions to the same peer are found under one key.
    const bool same = m_discriminator->isEqualToBytes(own, ownLength);
    rtmfpFree(own);
    if (!same) {
      if (!crypto->matchesEndpointDiscriminator(m_discriminator->bytes(), m_discriminator->length(),
                                                farCertificate)) {
        crypto->releaseCertificate(farCertificate);
        return false;
      }
      m_replaceDiscriminator = true;
    }
  }
  auto* item = new RHelloWorkItem(this, crypto);
  // The item owns the certificate from here, so the paths below release the item and not the
  // certificate. enterKeying later takes it over by clearing ownsCertificate.
  item->farCertificate = farCertificate;
  if (source) item->responder.copyFrom(source);
  item->interfaceId = interfaceId;
  const bool made = item->cookie.appendBytes(cookie, cookieLength);
  if (made) instance()->postWork(Instance::kWorkBuildInitiatorKeying, item, true, nullptr);
  item->release();
  return made;
}

// Builds the IIKeying payload: our session id, then the counted cookie, certificate and component,
// then the signature over all of that. The signature needs no count because it is last. Used for
// the first keying and again, with another cookie, by rebuildInitiatorKeying.
bool Session::buildKeying(const RTMFPUtil::Data* cookie, const RTMFPUtil::Data* component,
                          RTMFPUtil::Data* out) {
  ICryptoAdapter* crypto = instance()->cryptoAdapter();
  uint8_t* certificate = nullptr;
  uint32_t certificateLength = 0;
  if (!crypto->getNearEncodedCertificate(nullptr, 0, &certificate, &certificateLength)) return false;
  uint8_t id[4];
  putSessionId(id, m_sessionId);
  // The signature covers out from its first byte, so anything left in it would be signed and sent
  // too.
  out->setLength(0);
  bool built = out->appendBytes(id, 4) && appendCounted(out, cookie->bytes(), cookie->length()) &&
               appendCounted(out, certificate, certificateLength) &&
               appendCounted(out, component->bytes(), component->length());
  rtmfpFree(certificate);
  uint8_t* signature = nullptr;
  uint32_t signatureLength = 0;
  // Short-circuiting leaves signature null when an earlier append failed. Both adapter buffers are
  // released on every path after they were filled, since out holds copies.
  built = built && crypto->sign(out->bytes(), out->length(), &signature, &signatureLength) &&
          out->appendBytes(signature, signatureLength);
  rtmfpFree(signature);
  return built;
}

void Session::buildInitiatorKeying(RHelloWorkItem* item) {
  Instance* endpoint = instance();
  ICryptoAdapter* crypto = endpoint->cryptoAdapter();
  // A session key that is already set means an earlier RHello got this far, so later ones are
  // dropped even though the state is still kOpening.
  if (m_state != kOpening || m_sessionKey || !crypto->acceptCertificate(item->farCertificate, 0, -1)) {
    endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
    return;
  }
  SessionKey* key = nullptr;
  uint8_t* component = nullptr;
  uint32_t componentLength = 0;
  const bool keyed =
      crypto->createInitiatorKeyingComponent(item->farCertificate, &key, &component, &componentLength);
  if (keyed) item->initiatorComponent.appendBytes(component, componentLength);
  rtmfpFree(component);
  if (!keyed || !buildKeying(&item->cookie, &item->initiatorComponent, &item->keyingPayload)) {
    // The key is given back and m_sessionKey stays null, so the RHello of another candidate can
    // still be used.
    if (key) crypto->releaseSessionKey(key);
    endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
    return;
  }
  // Set before enterKeying is posted, which closes the gap in which a second queued RHello could
  // replace the key that belongs to this component.
  m_sessionKey = key;
  endpoint->postWork(Instance::kWorkEnterKeying, item, false, nullptr);
}

// Fixes the session on one responder: takes over its address, interface, component, payload and
// certificate, settles the discriminator, tells the waiting send flows and starts sending
// IIKeying.
void Session::enterKeying(RHelloWorkItem* item) {
  Instance* endpoint = instance();
  ICryptoAdapter* crypto = endpoint->cryptoAdapter();
  RTMFPUtil::ReleasePool pool;
  // Keeps this object alive to the end of the method, whatever the flows called below do with
  // their references.
  pool.autorelease(retain());
  if (m_state != kOpening) {
    endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
    return;
  }
  m_peerAddress.copyFrom(&item->responder);
  m_interfaceId = item->interfaceId;
  // The component is kept after the payload is built: verifyResponderKeying needs it for the
  // signed bytes and rebuildInitiatorKeying puts it into a new payload.
  RTMFPUtil::releaseObject(m_nearComponent);
  m_nearComponent = new RTMFPUtil::Data();
  m_nearComponent->appendData(&item->initiatorComponent);
  RTMFPUtil::releaseObject(m_keyingPayload);
  m_keyingPayload = new RTMFPUtil::Data();
  m_keyingPayload->appendData(&item->keyingPayload);
  if (m_farCertificate) crypto->releaseCertificate(m_farCertificate);
  m_farCertificate = item->farCertificate;
  // The certificate now belongs to the session; without this the item would release it a second
  // time when it is dropped.
  item->ownsCertificate = false;

  Session* existing = nullptr;
  if (m_replaceDiscriminator || !m_discriminator) {
    if (m_discriminator) {
      // Unregistered while m_discriminator still points to the old value, because that value is
      // the key of the entry.
      endpoint->unregisterOpeningDiscriminator(m_discriminator, this);
      pool.autorelease(m_discriminator);
      m_discriminator = nullptr;
    }
    uint8_t* own = nullptr;
    uint32_t ownLength = 0;
    if (!crypto->encodeCertificateEndpointDiscriminator(m_farCertificate, &own, &ownLength)) {
      endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
      return;
    }
    m_discriminator = takeBuffer(own, ownLength);
    // Looks for another session to the same peer, an open one first and then one still opening. If
    // there is one, this session is not registered, and the flows are told of it through
    // forEachSendFlow.
    existing = endpoint->openSessionForDiscriminator(m_discriminator);
    if (!existing) existing = endpoint->openingSessionForDiscriminator(m_discriminator);
    if (!existing) endpoint->registerOpeningDiscriminator(m_discriminator, this);
  }
  // Held as a user meanwhile, so a flow that lets it go does not end it
  // before the others heard of it.
  if (endpoint->waitingSendFlowCount() > 0) {
    addUser();
    endpoint->forEachSendFlow(this, existing, m_discriminator, &m_peerAddress);
    removeUser();
  }
  // Checked again because the flows just called may have closed the session; it must not be put
  // back into kKeying then.
  if (m_state == kOpening) {
    startIIKeyingTimer();
    m_state = kKeying;
  }
  endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
}

// The first IIKeying is due immediately. Each timer is tied to the payload current at this moment,
// so m_keyingPayload has to be set before the call.
void Session::startIIKeyingTimer() {
  auto* state = new IKeyingState(this, m_keyingPayload);
  instance()->setTimer(0, kHandshakeInterval, onIIKeyingTimer, state, true);
  state->release();
}

void Session::onIIKeyingTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* state = static_cast<IKeyingState*>(user);
  Session* self = state->session;
  // A cookie change swaps the payload, and this check is how the old timer finds out and stops,
  // leaving a single timer sending.
  if (self->m_state != kKeying || state->payload != self->m_keyingPayload) {
    timer->cancel();
    return;
  }
  // Unlike IHello, which passes -1, this goes out on the interface the chosen RHello came in on.
  self->instance()->noSession()->sendChunk(kChunkIIKeying, state->payload->bytes(), state->payload->length(),
                                           nullptr, 0, self->m_interfaceId, &self->m_peerAddress,
                                           NoSessionItem::kStartup, 0);
  ++state->sends;
  timer->setFireTime(now + uint32_t(kHandshakeInterval) * state->sends);
}

// Splits the payload into a 4 byte session id, a counted component and a signature that takes the
// rest. With length 200, used 1 and componentLength 100, signedBytes gets the first 105 bytes and
// the signature the last 95.
bool Session::onRIKeying(const uint8_t* payload, uint32_t length) {
  if (m_state != kKeying || length < 4) return false;
  const uint8_t* end = payload + length;
  uint32_t componentLength = 0;
  const int used = RTMFPUtil::vluDecodeCount(payload + 4, &componentLength, end);
  if (used <= 0) return false;
  m_farSessionId = uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16 |
                   uint32_t(payload[3]) << 24;
  const uint8_t* component = payload + 4 + used;
  const uint8_t* signature = component + componentLength;
  auto* item = new RIKeyingWorkItem(this);
  const bool made = item->signedBytes.appendBytes(payload, uint32_t(signature - payload)) &&
                    item->responderComponent.appendBytes(component, componentLength) &&
                    item->signature.appendBytes(signature, uint32_t(end - signature));
  if (made) instance()->postWork(Instance::kWorkVerifyResponderKeying, item, true, nullptr);
  item->release();
  // Once a responder has answered with keying, onCookieChange refuses to replace the payload that
  // answer belongs to.
  m_cookieChangeAllowed = false;
  return true;
}

// Appends our component to the received bytes, which gives the same sequence buildResponderKeying
// signed. The signature is checked before completeInitiatorKeying, so an unverified component does
// not reach the session key. On failure the state stays kKeying and IIKeying keeps being sent.
void Session::verifyResponderKeying(RIKeyingWorkItem* item) {
  Instance* endpoint = instance();
  ICryptoAdapter* crypto = endpoint->cryptoAdapter();
  const bool verified =
      !m_keyingVerified && m_nearComponent && item->signedBytes.appendData(m_nearComponent) &&
      crypto->checkSignature(item->signedBytes.bytes(), item->signedBytes.length(), item->signature.bytes(),
                             item->signature.length(), m_farCertificate) &&
      crypto->completeInitiatorKeying(m_farCertificate, item->responderComponent.bytes(),
                                      item->responderComponent.length(), m_sessionKey);
  if (!verified) {
    endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
    return;
  }
  // IIKeying is repeated, so several RIKeyings may be queued; this makes the later ones drop
  // instead of completing the same key twice.
  m_keyingVerified = true;
  endpoint->postWork(Instance::kWorkCompleteOpen, item, false, nullptr);
}

void Session::completeOpen(RIKeyingWorkItem* item) {
  Instance* endpoint = instance();
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
  // The opening limit or a close may have come between verification and this step.
  if (m_state != kKeying) return;
  RTMFPUtil::releaseObject(m_farComponent);
  m_farComponent = new RTMFPUtil::Data();
  m_farComponent->appendData(&item->responderComponent);
  m_keysEstablished = true;
  m_state = kOpen;
  m_registeredByAddress = true;
  endpoint->registerAddress(&m_peerAddress, this);
  // The tag has served its purpose once IHello is over. Clearing it is also one of the two
  // conditions that stop a remaining IHello timer.
  if (m_tag) {
    endpoint->unregisterTag(m_tag, this);
    pool.autorelease(m_tag);
    m_tag = nullptr;
  }
  if (m_discriminator) {
    // Moves the session from the opening index to the open one, so a later lookup for this peer
    // finds it as open.
    endpoint->unregisterOpeningDiscriminator(m_discriminator, this);
    endpoint->addOpenSession(m_discriminator, this);
  }
  becomeOpen();
  // Replays what arrived before the keys did, oldest first.
  RTMFPUtil::List* held = m_held;
  // Detached before the replay, so nothing reached through onReceivePacket works on the list being
  // walked.
  m_held = nullptr;
  if (!held) return;
  pool.autorelease(held);
  for (int32_t index = held->next(0); index > 0; index = held->next(index)) {
    auto* datagram = static_cast<RTMFPUtil::Data*>(held->objectAt(index));
    // Goes through the endpoint like a fresh arrival. The address and interface are the session's,
    // because onUndecryptablePacket does not store those each datagram came with.
    endpoint->onReceivePacket(datagram->bytes(), datagram->length(), m_peerAddress.getSockaddr(),
                              m_peerAddress.sockaddrLength(), m_interfaceId);
  }
}

// Starts over with a new cookie: the payload is the counted old cookie followed by the new one up
// to the end. With length 130, used 1 and oldLength 64, the new cookie is the last 65 bytes.
bool Session::onCookieChange(const uint8_t* payload, uint32_t length) {
  if (m_state != kKeying || !m_cookieChangeAllowed || !m_keyingPayload) return false;
  const uint8_t* end = payload + length;
  uint32_t oldLength = 0;
  const int used = RTMFPUtil::vluDecodeCount(payload, &oldLength, end);
  if (used <= 0) return false;
  const uint8_t* cookie = payload + used + oldLength;
  m_cookieChangeAllowed = false;
  RTMFPUtil::releaseObject(m_keyingPayload);
  // Null stops the running IIKeying timer at its next firing and is also what
  // rebuildInitiatorKeying requires before it builds a new payload.
  m_keyingPayload = nullptr;
  auto* item = new RHelloCookieChangeWorkItem(this);
  if (item->cookie.appendBytes(cookie, uint32_t(end - cookie))) {
    instance()->postWork(Instance::kWorkRebuildInitiatorKeying, item, true, nullptr);
  }
  item->release();
  return true;
}

void Session::rebuildInitiatorKeying(RHelloCookieChangeWorkItem* item) {
  Instance* endpoint = instance();
  // Only the cookie and the signature change. The component is reused because m_sessionKey was
  // created together with it; a new one would need a new key.
  const bool ready = m_state == kKeying && !m_keyingVerified && !m_keyingPayload && m_nearComponent &&
                     !m_farComponent && buildKeying(&item->cookie, m_nearComponent, &item->keyingPayload);
  endpoint->postWork(ready ? Instance::kWorkRestartInitiatorKeying : Instance::kWorkDrop, item, false,
                     nullptr);
}

void Session::restartInitiatorKeying(RHelloCookieChangeWorkItem* item) {
  Instance* endpoint = instance();
  // The session may have closed since the rebuild was posted. A new timer is started because the
  // old one is bound to the old payload, so the send count begins at zero again.
  if (m_state == kKeying) {
    RTMFPUtil::releaseObject(m_keyingPayload);
    m_keyingPayload = new RTMFPUtil::Data();
    m_keyingPayload->appendData(&item->keyingPayload);
    startIIKeyingTimer();
  }
  endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
}

void Session::onUndecryptablePacket(const RTMFPUtil::Sockaddr*, int32_t, const uint8_t* bytes,
                                    uint32_t length) {
  // Packets can overtake the RIKeying that would let us read them. They are copied here for
  // completeOpen to replay; past kMaxHeldDatagrams the oldest are dropped.
  if (m_state != kKeying || !bytes) return;
  if (!m_held) m_held = new RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  auto* datagram = new RTMFPUtil::Data();
  if (datagram->appendBytes(bytes, length)) m_held->append(datagram);
  datagram->release();
  while (m_held->count() > kMaxHeldDatagrams) m_held->removeFirst();
}

bool Session::isOpeningToAddress(const RTMFPUtil::Sockaddr* address) const {
  if (!address) return false;
  // Once a responder is chosen the other candidates no longer count, although they are still in
  // the set.
  if (m_state == kKeying) return address->isEqual(&m_peerAddress);
  return m_candidates && m_candidates->contains(address);
}

// --- Responder.

void Session::acceptInitiatorKeying(IIKeyingWorkItem* item) {
  Instance* endpoint = instance();
  ICryptoAdapter* crypto = endpoint->cryptoAdapter();
  uint8_t* own = nullptr;
  uint32_t ownLength = 0;
  // The state is tested first, so own is not allocated for a session that has already moved on.
  if (m_state != kNew ||
      !crypto->encodeCertificateEndpointDiscriminator(item->farCertificate, &own, &ownLength)) {
    endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
    return;
  }
  RTMFPUtil::releaseObject(item->session);
  // The item carries a reference to the session through the two work steps that follow.
  item->session = static_cast<Session*>(retain());
  m_state = kOpen;
  m_farSessionId = item->initiatorSessionId;
  setAddress(&item->source);
  setInterface(item->interfaceId);
  m_discriminator = takeBuffer(own, ownLength);
  endpoint->addOpenSession(m_discriminator, this);
  // Near and far are seen from this side: the responder's component is ours and the initiator's is
  // the far one.
  m_nearComponent = static_cast<RTMFPUtil::Data*>(RTMFPUtil::retainObject(item->responderComponent));
  m_farComponent = static_cast<RTMFPUtil::Data*>(RTMFPUtil::retainObject(item->initiatorComponent));
  m_farCertificate = item->farCertificate;
  item->ownsCertificate = false;
  m_sessionKey = item->sessionKey;
  item->ownsKey = false;
  m_keysEstablished = true;
  // Posted before becomeOpen, so the work that answers the initiator is queued ahead of work that
  // opening the session may cause.
  endpoint->postWork(Instance::kWorkBuildResponderKeying, item, false, nullptr);
  becomeOpen();
}

void Session::buildResponderKeying(IIKeyingWorkItem* item) {
  Instance* endpoint = instance();
  ICryptoAdapter* crypto = endpoint->cryptoAdapter();
  auto* keying = new RTMFPUtil::Data();
  uint8_t id[4];
  putSessionId(id, m_sessionId);
  uint8_t* signature = nullptr;
  uint32_t signatureLength = 0;
  // The signature covers the payload followed by the initiator's component,
  // the bytes the initiator checks it against.
  RTMFPUtil::Data signedBytes;
  // The far component goes into signedBytes but not into keying: the initiator has it already and
  // appends its own copy before checking.
  const bool built = m_nearComponent && m_farComponent && keying->appendBytes(id, 4) &&
                     appendCounted(keying, m_nearComponent->bytes(), m_nearComponent->length()) &&
                     signedBytes.appendData(keying) && signedBytes.appendData(m_farComponent) &&
                     crypto->sign(signedBytes.bytes(), signedBytes.length(), &signature, &signatureLength) &&
                     keying->appendBytes(signature, signatureLength);
  rtmfpFree(signature);
  if (!built) {
    keying->release();
    endpoint->postWork(Instance::kWorkDrop, item, false, nullptr);
    return;
  }
  RTMFPUtil::releaseObject(item->responderKeying);
  item->responderKeying = keying;
  endpoint->postWork(Instance::kWorkSendResponderKeying, item, false, nullptr);
}

void Session::sendResponderKeying(IIKeyingWorkItem* item) {
  if (m_state == kOpen && item->responderKeying) {
    RTMFPUtil::releaseObject(m_keyingPayload);
    // Kept by the session after the item is gone, so a repeated IIKeying can be answered without
    // signing again.
    m_keyingPayload = static_cast<RTMFPUtil::Data*>(item->responderKeying->retain());
    sendKeyingChunk(kChunkRIKeying, m_farSessionId);
  }
  instance()->postWork(Instance::kWorkDrop, item, false, nullptr);
}

void Session::sendKeyingChunk(uint8_t type, uint32_t packetSessionId) {
  if (!m_keyingPayload) return;
  instance()->noSession()->sendChunk(type, m_keyingPayload->bytes(), m_keyingPayload->length(), nullptr,
                                     packetSessionId, m_interfaceId, &m_peerAddress, NoSessionItem::kStartup,
                                     0);
}

// The initiator repeats IIKeying until an RIKeying arrives, so a match usually means ours was lost
// or is under way, and the stored one is sent again. If it is not built yet, sendKeyingChunk sends
// nothing, but the duplicate still counts as handled.
bool Session::onDuplicateInitiatorKeying(CryptoCert* certificate, uint32_t initiatorSessionId,
                                         const RTMFPUtil::Data* initiatorComponent) {
  // The plain comparisons come first, and the adapter is asked to compare certificates only when
  // the rest agrees.
  if (m_state != kOpen || m_initiator || m_farSessionId != initiatorSessionId || !m_farComponent ||
      !m_farComponent->isEqual(initiatorComponent) ||
      !instance()->cryptoAdapter()->areCertificatesEqual(m_farCertificate, certificate)) {
    return false;
  }
  sendKeyingChunk(kChunkRIKeying, m_farSessionId);
  return true;
}

}  // namespace RTMFP
