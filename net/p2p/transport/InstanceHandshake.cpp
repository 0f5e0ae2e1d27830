// The endpoint's half of the session-less handshake: IHello answered with
// RHello and a cookie, IIKeying checked against its cookie (a stale cookie
// of ours gets an RHello Cookie Change), a valid IIKeying verified and
// accepted in two posted steps, and RHello and Responder Redirect handed to
// the opening session under their tag.
//
// Invariant: nothing is kept for an initiator before its IIKeying carries a
// valid cookie; the cookie is a digest over the peer's address, the epoch
// and the endpoint's secret, so an IHello flood leaves no state behind.
#include <cstring>

#include "net/p2p/transport/HandshakeWorkItems.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/SessionFlowTable.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

namespace {

void putLittleEndian32(uint8_t* out, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) out[i] = uint8_t(value >> (8 * i));
}

RTMFPUtil::Data* copyOf(const uint8_t* bytes, uint32_t length) {
  auto* data = new RTMFPUtil::Data();
  if (!data->appendBytes(bytes, length)) {
    data->release();
    return nullptr;
  }
  return data;
}

// A cookie authenticates its sender's address, so it is compared as tags
// are: in the same time wherever the first difference lies.
bool isCookie(const RTMFPUtil::Data* made, const uint8_t* cookie, uint32_t length) {
  return made && cookie && made->length() == length &&
         RTMFPUtil::equalInConstantTime(made->bytes(), cookie, length);
}

}  // namespace

IIKeyingWorkItem::~IIKeyingWorkItem() {
  if (ownsCertificate && farCertificate) crypto->releaseCertificate(farCertificate);
  if (ownsKey && sessionKey) crypto->releaseSessionKey(sessionKey);
  RTMFPUtil::releaseObject(initiatorComponent);
  RTMFPUtil::releaseObject(payload);
  RTMFPUtil::releaseObject(signature);
  RTMFPUtil::releaseObject(session);
  RTMFPUtil::releaseObject(responderComponent);
  RTMFPUtil::releaseObject(responderKeying);
}

// --- Cookies.

RTMFPUtil::Data* Instance::makeCookie(const RTMFPUtil::Sockaddr* address, uint32_t age,
                                      RTMFPUtil::ReleasePool* pool) {
  const int32_t hashLength = m_crypto->getHashLength();
  const uint8_t* addressBytes = address ? address->addressBytes() : nullptr;
  if (!addressBytes || !pool || hashLength <= 0 || hashLength > 64) return nullptr;
  const uint32_t addressLength = address->addressLength();
  // Epoch, address, port and secret, digested; the tail follows the digest.
  uint8_t input[4 + 16 + 4 + kCookieSecretLength];
  uint32_t length = 0;
  putLittleEndian32(input, m_tickCount / kCookieEpochSeconds - age);
  length += 4;
  std::memcpy(input + length, addressBytes, addressLength);
  length += addressLength;
  putLittleEndian32(input + length, address->port());
  length += 4;
  std::memcpy(input + length, m_cookieSecret, kCookieSecretLength);
  length += kCookieSecretLength;
  uint8_t cookie[64 + kCookieTailLength];
  const bool digested = m_crypto->computeSHA256(input, length, cookie);
  // The input holds the secret: it does not outlive the digest.
  std::memset(input, 0, sizeof input);
  if (!digested) return nullptr;
  std::memcpy(cookie + hashLength, m_cookieTail, kCookieTailLength);
  return pool->autorelease(copyOf(cookie, uint32_t(hashLength) + kCookieTailLength));
}

bool Instance::isOurCookie(const uint8_t* cookie, uint32_t length) {
  const int32_t hashLength = m_crypto->getHashLength();
  return cookie && hashLength > 0 && length == uint32_t(hashLength) + kCookieTailLength &&
         std::memcmp(cookie + hashLength, m_cookieTail, kCookieTailLength) == 0;
}

// --- IHello.

bool Instance::onIHello(const uint8_t* discriminator, uint32_t discriminatorLength, const uint8_t* tag,
                        uint32_t tagLength, const RTMFPUtil::Sockaddr* source, int32_t interfaceId,
                        bool forwarded) {
  if (m_closing || !source) return false;
  if (!m_crypto->matchesNearEndpointDiscriminator(discriminator, discriminatorLength)) {
    if (!forwarded) {
      m_api->onUnmatchedIHello(discriminator, discriminatorLength, tag, tagLength, source->getSockaddr(),
                               interfaceId);
    }
    return true;
  }
  RTMFPUtil::ReleasePool pool;
  RTMFPUtil::Data* cookie = makeCookie(source, 0, &pool);
  uint8_t* certificate = nullptr;
  uint32_t certificateLength = 0;
  if (!cookie || !m_crypto->getNearEncodedCertificate(discriminator, discriminatorLength, &certificate,
                                                      &certificateLength)) {
    return false;
  }
  RTMFPUtil::Data payload;
  const bool built = RTMFPUtil::vluAppend(tagLength, &payload) && payload.appendBytes(tag, tagLength) &&
                     RTMFPUtil::vluAppend(cookie->length(), &payload) && payload.appendData(cookie) &&
                     payload.appendBytes(certificate, certificateLength);
  rtmfpFree(certificate);
  return built && m_noSession.sendChunk(kChunkRHello, payload.bytes(), payload.length(), nullptr, 0,
                                        interfaceId, source, NoSessionItem::kStartup, 0);
}

// --- IIKeying.

bool Instance::onIIKeying(const uint8_t* payload, uint32_t payloadLength, uint32_t initiatorSessionId,
                          const uint8_t* cookie, uint32_t cookieLength, const uint8_t* certificate,
                          uint32_t certificateLength, const uint8_t* component, uint32_t componentLength,
                          const uint8_t* signature, uint32_t signatureLength,
                          const RTMFPUtil::Sockaddr* source, int32_t interfaceId) {
  if (m_closing || !source) return false;
  RTMFPUtil::ReleasePool pool;
  RTMFPUtil::Data* current = makeCookie(source, 0, &pool);
  if (!current) return false;
  RTMFPUtil::Data* previous = makeCookie(source, 1, &pool);
  const bool valid = isCookie(current, cookie, cookieLength) || isCookie(previous, cookie, cookieLength);
  if (!valid) {
    if (!isOurCookie(cookie, cookieLength)) return false;
    RTMFPUtil::Data change;
    if (RTMFPUtil::vluAppend(cookieLength, &change) && change.appendBytes(cookie, cookieLength) &&
        change.appendData(current)) {
      m_noSession.sendChunk(kChunkCookieChange, change.bytes(), change.length(), nullptr, initiatorSessionId,
                            interfaceId, source, NoSessionItem::kStartup, 0);
    }
    return false;
  }
  // Refused before any work: the limits bound what a flood of initiators
  // (each from its own address, with its own cookie) makes the endpoint keep.
  if (m_handshakes.count() >= m_handshakeLimit || !roomForSessionTo(source)) {
    ++m_refusedInitiators;
    return false;
  }
  CryptoCert* farCertificate = m_crypto->decodeCertificate(certificate, certificateLength);
  if (!farCertificate) return false;
  if (m_crypto->compareNearCertificate(farCertificate) == 0) {
    m_crypto->releaseCertificate(farCertificate);
    return false;
  }
  if (Session* existing = sessionForAddress(source)) {
    RTMFPUtil::Data initiatorComponent(component, componentLength, 0);
    if (existing->onDuplicateInitiatorKeying(farCertificate, initiatorSessionId, &initiatorComponent)) {
      m_crypto->releaseCertificate(farCertificate);
      return true;
    }
    if (!m_crypto->areCertificatesEqual(existing->farCertificate(), farCertificate)) {
      m_crypto->releaseCertificate(farCertificate);
      return false;
    }
  }
  auto* item = new IIKeyingWorkItem(m_crypto);
  item->initiatorSessionId = initiatorSessionId;
  item->farCertificate = farCertificate;
  item->initiatorComponent = copyOf(component, componentLength);
  item->payload = copyOf(payload, payloadLength);
  item->signature = copyOf(signature, signatureLength);
  item->interfaceId = interfaceId;
  const bool made =
      item->initiatorComponent && item->payload && item->signature && item->source.copyFrom(source);
  if (made) {
    m_handshakes.append(item);
    postWork(kWorkVerifyInitiatorKeying, item, true, nullptr);
  }
  item->release();
  return made;
}

bool Instance::roomForSessionTo(const RTMFPUtil::Sockaddr* address) {
  // A peer keying again replaces its session.
  return m_sessions.count() < m_sessionLimit || sessionForAddress(address);
}

// --- The work kinds: each hands its item to the step that owns it.

void Instance::runVerifyInitiatorKeying(Instance& instance, RTMFPUtil::Object* item) {
  if (item) instance.verifyInitiatorKeying(static_cast<IIKeyingWorkItem*>(item));
}
void Instance::runAcceptInitiator(Instance& instance, RTMFPUtil::Object* item) {
  if (item) instance.acceptInitiator(static_cast<IIKeyingWorkItem*>(item));
}
void Instance::runBuildInitiatorKeying(Instance&, RTMFPUtil::Object* item) {
  if (auto* work = static_cast<RHelloWorkItem*>(item)) work->session->buildInitiatorKeying(work);
}
void Instance::runEnterKeying(Instance&, RTMFPUtil::Object* item) {
  if (auto* work = static_cast<RHelloWorkItem*>(item)) work->session->enterKeying(work);
}
void Instance::runBuildResponderKeying(Instance&, RTMFPUtil::Object* item) {
  auto* work = static_cast<IIKeyingWorkItem*>(item);
  if (work && work->session) work->session->buildResponderKeying(work);
}
void Instance::runSendResponderKeying(Instance&, RTMFPUtil::Object* item) {
  auto* work = static_cast<IIKeyingWorkItem*>(item);
  if (work && work->session) work->session->sendResponderKeying(work);
}
void Instance::runVerifyResponderKeying(Instance&, RTMFPUtil::Object* item) {
  if (auto* work = static_cast<RIKeyingWorkItem*>(item)) work->session->verifyResponderKeying(work);
}
void Instance::runCompleteOpen(Instance&, RTMFPUtil::Object* item) {
  if (auto* work = static_cast<RIKeyingWorkItem*>(item)) work->session->completeOpen(work);
}
void Instance::runRebuildInitiatorKeying(Instance&, RTMFPUtil::Object* item) {
  if (auto* work = static_cast<RHelloCookieChangeWorkItem*>(item))
    work->session->rebuildInitiatorKeying(work);
}
void Instance::runRestartInitiatorKeying(Instance&, RTMFPUtil::Object* item) {
  if (auto* work = static_cast<RHelloCookieChangeWorkItem*>(item))
    work->session->restartInitiatorKeying(work);
}
void Instance::runAddressChanged(Instance& instance, RTMFPUtil::Object* item) {
  if (auto* session = static_cast<Session*>(item)) session->notifyFlowsOfAddressChange();
  instance.postWork(kWorkDrop, item, false, nullptr);
}

void Instance::verifyInitiatorKeying(IIKeyingWorkItem* item) {
  if (!m_crypto->acceptCertificate(item->farCertificate, 1, -1) ||
      !m_crypto->checkSignature(item->payload->bytes(), item->signedLength(), item->signature->bytes(),
                                item->signature->length(), item->farCertificate)) {
    postWork(kWorkDrop, item, false, nullptr);
    return;
  }
  uint8_t* component = nullptr;
  uint32_t componentLength = 0;
  if (!m_crypto->createResponderKeyingComponent(item->farCertificate, item->initiatorComponent->bytes(),
                                                item->initiatorComponent->length(), &item->sessionKey,
                                                &component, &componentLength)) {
    rtmfpFree(component);
    postWork(kWorkDrop, item, false, nullptr);
    return;
  }
  RTMFPUtil::releaseObject(item->responderComponent);
  item->responderComponent =
      new RTMFPUtil::Data(component, componentLength, RTMFPUtil::kDataRefer | RTMFPUtil::kDataOwned);
  postWork(kWorkAcceptInitiator, item, false, nullptr);
}

Session* Instance::openingSessionToAddress(const RTMFPUtil::Sockaddr* address) {
  struct Search {
    const RTMFPUtil::Sockaddr* address;
    Session* found;
  } search{address, nullptr};
  m_openingByTag.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        auto* state = static_cast<Search*>(context);
        auto* session = static_cast<Session*>(value);
        if (!session->isOpeningToAddress(state->address)) return true;
        state->found = session;
        return false;
      },
      &search);
  return search.found;
}

void Instance::acceptInitiator(IIKeyingWorkItem* item) {
  RTMFPUtil::ReleasePool pool;
  // Checked again, before a session of the peer's is replaced: other
  // handshakes may have become sessions since the IIKeying came.
  Session* existing = sessionForAddress(&item->source);
  // A peer keying again replaces its session.
  const bool room = existing || m_sessions.count() < m_sessionLimit;
  if (existing) {
    if (existing->onDuplicateInitiatorKeying(item->farCertificate, item->initiatorSessionId,
                                             item->initiatorComponent) ||
        !m_crypto->areCertificatesEqual(existing->farCertificate(), item->farCertificate)) {
      postWork(kWorkDrop, item, false, nullptr);
      return;
    }
    // The same peer keys again: its old session goes.
    pool.autorelease(existing->retain());
    existing->close(Session::kCloseAbort);
  }
  // Simultaneous open: the endpoint whose certificate compares lower keeps
  // its own opening.
  Session* opening = openingSessionToAddress(&item->source);
  if (opening && m_crypto->compareNearCertificate(item->farCertificate) <= 0) {
    postWork(kWorkDrop, item, false, nullptr);
    return;
  }
  if (opening) {
    // The incoming opening wins; ours goes only when it is keying with the
    // same peer.
    pool.autorelease(opening->retain());
    const bool losing = opening->state() == Session::kKeying &&
                        m_crypto->areCertificatesEqual(opening->farCertificate(), item->farCertificate);
    if (!losing) opening = nullptr;
  }
  if (!room) ++m_refusedInitiators;
  Session* session = room ? newSession() : nullptr;
  if (!session) {
    postWork(kWorkDrop, item, false, nullptr);
    return;
  }
  pool.autorelease(session);
  session->acceptInitiatorKeying(item);
  if (opening) opening->close(Session::kCloseAbort);
}

Session* Instance::newSession() {
  auto* session = new Session(this);
  auto* flows = new SessionFlowTable();
  session->adoptFlowTable(flows);
  flows->release();
  if (addSession(session) == 0) {
    session->release();
    return nullptr;
  }
  return session;
}

RHelloWorkItem::RHelloWorkItem(Session* owner, ICryptoAdapter* adapter)
    : session(static_cast<Session*>(owner->retain())), crypto(adapter) {}
RHelloWorkItem::~RHelloWorkItem() {
  if (ownsCertificate && farCertificate) crypto->releaseCertificate(farCertificate);
  session->release();
}
RIKeyingWorkItem::RIKeyingWorkItem(Session* owner) : session(static_cast<Session*>(owner->retain())) {}
RIKeyingWorkItem::~RIKeyingWorkItem() { session->release(); }
RHelloCookieChangeWorkItem::RHelloCookieChangeWorkItem(Session* owner)
    : session(static_cast<Session*>(owner->retain())) {}
RHelloCookieChangeWorkItem::~RHelloCookieChangeWorkItem() { session->release(); }

// --- RHello and Responder Redirect.

bool Instance::onRHello(const uint8_t* tag, uint32_t tagLength, const uint8_t* cookie, uint32_t cookieLength,
                        const uint8_t* certificate, uint32_t certificateLength,
                        const RTMFPUtil::Sockaddr* source, int32_t interfaceId) {
  const RTMFPUtil::Data key(tag, tagLength, 0);
  Session* session = sessionForTag(&key);
  if (!session) return false;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(session->retain());
  return session->onResponderHello(cookie, cookieLength, certificate, certificateLength, source, interfaceId);
}

bool Instance::onRedirect(const uint8_t* tag, uint32_t tagLength, const RTMFPUtil::Sockaddr* source,
                          const RTMFPUtil::List* addresses) {
  const RTMFPUtil::Data key(tag, tagLength, 0);
  Session* session = sessionForTag(&key);
  if (!session) return false;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(session->retain());
  return session->onRedirect(source, addresses);
}

}  // namespace RTMFP
