// The classic XML socket (see the header): the natives of id 400, the
// decision and connect of each native connect, the records that make one
// "onConnect" of each, and the messages' text.
#include "classic/natives/XMLScriptSocket.h"

#include <strings.h>

#include <algorithm>
#include <span>
#include <utility>

#include "classic/calls/ScriptConversions.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "player/util/CodePages.h"
#include "player/util/TextConversions.h"

namespace classic {

struct SocketRecord final : gc::GCRoot {
  SocketRecord(gc::GC* gc, ScriptObjectStrongHandle* handle, int32_t due)
      : GCRoot(gc), object(handle), deadline(due) {}
  ScriptObjectStrongHandle* object;  // the object while it lives
  int32_t deadline;                  // player clock, milliseconds
  bool failed = false;
  bool expired = false;
};

// A decision the policy layer has not answered yet. The object's native
// data points at it while the object waits (kind 40); the answer finds it
// through a weak link, so an answer after the sockets went does nothing.
struct PendingSocketDecision {
  ClassicXMLSockets* owner;
  ScriptObject* object;  // null once the object went or the wait ended
  std::string host;
  int port;
  bool cancelled = false;
};

namespace {

bool sameTextIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The object the natives work on: the receiver, when it is idle or one of
// the socket's own kinds.
ScriptObject* socketReceiver(ClassicNativeCall& call) {
  ScriptObject* object = objectOfAtom(call.thisValue);
  if (!object) return nullptr;
  const uint8_t kind = object->kind();
  if (kind != 0 && kind != kXMLSocketObjectKind && kind != kSocketDecisionObjectKind) return nullptr;
  return object;
}

XMLScriptSocket* attachedSocket(ScriptObject* object) {
  if (!object || object->kind() != kXMLSocketObjectKind) return nullptr;
  return static_cast<XMLScriptSocket*>(object->nativeData());
}

// The object goes with its socket attached: the socket closes and forgets it.
void releaseAttachedSocket(ScriptObject*, void* data) {
  auto* socket = static_cast<XMLScriptSocket*>(data);
  socket->closeSocket();
  socket->detach(true);
}

void releasePendingDecision(ScriptObject*, void* data) {
  static_cast<PendingSocketDecision*>(data)->object = nullptr;
}

// Clears the object's link to its socket or decision without a release.
void clearNativeLink(ScriptObject* object) {
  object->setNativeCallback(nullptr);
  object->setNativeData(nullptr);
  object->setKind(0);
}

// The message's text as UTF-8 for the running movie's version: from
// version 6 a byte-order mark 254 255 or 255 254 makes the rest big- or
// little-endian UTF-16 (an odd last byte dropped), else the code page when
// the player uses it. New text (systemDelete) or null for the bytes as they are.
char* messageText(const std::string& bytes, int32_t version, bool useCodePage) {
  if (version <= 5) return nullptr;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    const bool little = b[0] == 0xFF;
    std::u16string units((n - 2) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      const uint8_t first = b[2 + 2 * i], second = b[3 + 2 * i];
      units[i] = char16_t(little ? (second << 8 | first) : (first << 8 | second));
    }
    return utf16ToUtf8Copy(units.c_str(), false);
  }
  if (useCodePage) return convertTextToUtf8(bytes.c_str(), kEncodingSystemCodePage, 0, 0);
  return nullptr;
}

}  // namespace

// ---- the socket ----

XMLScriptSocket::XMLScriptSocket(ClassicXMLSockets& owner, ScriptObject* object, int32_t attempt)
    : PlatformSocket(*owner.host().socketQueue(), owner.host().socketPlayer(), *owner.host().socketHost()),
      m_owner(&owner),
      m_object(object),
      m_attempt(attempt) {
  object->replaceNativeData(kXMLSocketObjectKind, this, &releaseAttachedSocket);
}

XMLScriptSocket::~XMLScriptSocket() { detach(); }

void XMLScriptSocket::detach(bool objectGoing) {
  if (m_object && !objectGoing && m_object->nativeData() == this) clearNativeLink(m_object);
  m_object = nullptr;
  if (ClassicXMLSockets* owner = std::exchange(m_owner, nullptr)) owner->forgetSocket(this);
  setConnectionState(net::kSocketClosed, 1);
  // A socket that never connected has no state to leave: it closes here.
  if (!closed()) close();
}

bool XMLScriptSocket::tornDownAfterMemoryAbort() {
  return m_owner && m_owner->host().tearDownAfterMemoryAbort();
}

void XMLScriptSocket::onConnect(bool failed) {
  if (tornDownAfterMemoryAbort() || !m_object || !m_owner) return;
  ClassicXMLSockets& owner = *m_owner;
  ScriptObject* object = m_object;
  if (failed && m_attempt == 2) {
    // The domain's address failed: one retry, whose decision does not take
    // that address again.
    const std::string host = hostText();
    const int port = this->port();
    detach();
    owner.startSecurityCheck(object, host, port, true);
    return;
  }
  owner.deliverConnectResult(object, !failed);
}

void XMLScriptSocket::onData(bool error, const uint8_t* bytes, int length) {
  if (tornDownAfterMemoryAbort()) return;
  if (error || length < 1 || !m_object || !m_owner || m_owner->host().isResetting()) return;
  ClassicNatives& natives = m_owner->natives();
  for (int i = 0; i < length && m_object; ++i) {
    if (bytes[i] != 0) {
      m_pendingText.push_back(char(bytes[i]));
      continue;
    }
    ClassicPlayerServices& services = natives.services();
    const int32_t version = services.codeVersion();
    char* decoded = messageText(m_pendingText, version, natives.host().useCodePage());
    HeldAtom text;
    ScriptAtom::initStringFromText(text.atom, services, decoded ? decoded : m_pendingText.c_str(), version);
    gc::freeIfNotNull(decoded);
    m_pendingText.clear();
    // The handler may close or drop the socket.
    m_owner->callHandler(m_object, "onData", &text.atom);
    if (!m_owner) return;
  }
}

void XMLScriptSocket::onClose() {
  if (tornDownAfterMemoryAbort() || !m_object || !m_owner || m_owner->host().isResetting()) return;
  m_owner->callHandler(m_object, "onClose", nullptr);
}

// ---- the natives' state ----

ClassicXMLSockets::ClassicXMLSockets(ClassicNatives& natives, ClassicSocketHost& host)
    : m_natives(natives), m_host(host) {}

ClassicXMLSockets::~ClassicXMLSockets() {
  while (!m_sockets.empty()) m_sockets.back()->detach();
  for (auto& decision : m_decisions) {
    decision->owner = nullptr;
    if (ScriptObject* object = decision->object) clearNativeLink(object);
  }
  m_records.clear();
}

void ClassicXMLSockets::forgetSocket(XMLScriptSocket* socket) {
  m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
}

int32_t ClassicXMLSockets::timeoutOf(ScriptObject* object) {
  HeldAtom value;
  if (!m_natives.calls().getVariableNamed(object, "timeout", value.atom, 0, nullptr)) return kDefaultTimeout;
  const int32_t timeout = nativeInteger(m_natives.calls(), value.atom);
  if (timeout < 0 || timeout > kMaximumTimeout) return kMaximumTimeout;
  return std::max(timeout, kMinimumTimeout);
}

void ClassicXMLSockets::connect(ClassicNativeCall& call) {
  if (call.argc != 2) return;
  ScriptObject* object = socketReceiver(call);
  if (!object) return;
  if (XMLScriptSocket* socket = attachedSocket(object)) socket->detach();
  ClassicCalls& calls = m_natives.calls();
  const int32_t port = nativeInteger(calls, call.argv[1]);
  if (port > 65535) {
    ScriptAtom::setBoolean(call.result, 0);
    return;
  }
  std::string host;
  const ScriptAtom& hostValue = call.argv[0];
  if (hostValue.value() != kAtomNull && hostValue.value() != kAtomUndefined) {
    char* text = calls.atomToNewText(hostValue);
    if (text) host = text;
    gc::freeIfNotNull(text);
  }
  if (host.empty()) host = m_host.contextDomain(object);
  if (!m_host.urlAllowed(object, "http://" + host)) {
    ScriptAtom::setBoolean(call.result, 0);
    return;
  }
  const bool hasRecord = std::any_of(m_records.begin(), m_records.end(), [&](const auto& record) {
    return record->object->getObject() == object;
  });
  if (!hasRecord) {
    const int32_t now = m_host.socketHost() ? m_host.socketHost()->timerMilliseconds() : 0;
    m_records.push_back(std::make_unique<SocketRecord>(m_natives.services().gc(), object->strongHandle(),
                                                       now + timeoutOf(object)));
  }
  startSecurityCheck(object, host, port, false);
  ScriptAtom::setBoolean(call.result, 1);
}

void ClassicXMLSockets::send(ClassicNativeCall& call) {
  ScriptObject* object = socketReceiver(call);
  XMLScriptSocket* socket = attachedSocket(object);
  if (!socket ||
      (socket->state() != net::kSocketConnectingToAddress && socket->state() != net::kSocketConnected))
    return;
  ClassicCalls& calls = m_natives.calls();
  const bool toUtf8 = m_natives.services().codeVersion() >= 6 && m_natives.host().useCodePage();
  for (int32_t i = 0; i < call.argc; ++i) {
    char* text = calls.atomToNewText(call.argv[i]);
    if (!text) break;
    if (toUtf8) {
      char* converted = platform::copyStringAsUTF8(text, 0);
      gc::systemDelete(text);
      text = converted;
      if (!text) break;
    }
    socket->writeText(text);
    gc::systemDelete(text);
  }
  socket->writeByte(0);
  socket->flushSend();
}

void ClassicXMLSockets::close(ClassicNativeCall& call) {
  XMLScriptSocket* socket = attachedSocket(socketReceiver(call));
  if (socket) socket->detach();
}

void ClassicXMLSockets::startSecurityCheck(ScriptObject* object, const std::string& host, int port,
                                           bool retry) {
  if (object->kind() == kSocketDecisionObjectKind) {
    // The earlier decision's answer will find no object.
    static_cast<PendingSocketDecision*>(object->nativeData())->object = nullptr;
    clearNativeLink(object);
  }
  const std::vector<std::string>& allowed = m_host.allowedSocketHosts();
  const bool listed = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& entry) {
    return sameTextIgnoringAsciiCase(entry, host);
  });
  if (!allowed.empty() && !listed) {
    deliverConnectResult(object, false);
    return;
  }
  auto decision = std::make_shared<PendingSocketDecision>(PendingSocketDecision{this, object, host, port});
  m_decisions.push_back(decision);
  object->replaceNativeData(kSocketDecisionObjectKind, decision.get(), &releasePendingDecision);
  std::weak_ptr<PendingSocketDecision> link = decision;
  m_host.askSocketSecurity(object, host, port, retry, [link](const SocketVerdict& verdict) {
    std::shared_ptr<PendingSocketDecision> found = link.lock();
    if (found && found->owner) found->owner->onDecision(*found, verdict);
  });
}

void ClassicXMLSockets::onDecision(PendingSocketDecision& decision, const SocketVerdict& verdict) {
  // The decision's list entry goes at the end of this call.
  std::shared_ptr<PendingSocketDecision> keep;
  for (auto it = m_decisions.begin(); it != m_decisions.end(); ++it) {
    if (it->get() != &decision) continue;
    keep = std::move(*it);
    m_decisions.erase(it);
    break;
  }
  ScriptObject* object = std::exchange(decision.object, nullptr);
  if (!object) return;
  if (object->nativeData() == &decision) clearNativeLink(object);
  if (decision.cancelled) return;
  if (!verdict.allowed) {
    deliverConnectResult(object, false);
    return;
  }
  if (!m_host.socketQueue() || !m_host.socketHost()) {
    deliverConnectResult(object, false);
    return;
  }
  const bool byAddress = verdict.address.isValid();
  if (byAddress && verdict.secondAddress.isValid() &&
      net::PlatformSocketAddress::sameHost(verdict.address, verdict.secondAddress)) {
    deliverConnectResult(object, false);
    return;
  }
  auto* socket = new XMLScriptSocket(*this, object, byAddress ? verdict.addressState : 3);
  m_sockets.push_back(socket);
  const bool started = byAddress
                           ? socket->connectAddress(verdict.address, decision.host.c_str(), decision.port)
                           : socket->connect(decision.host.c_str(), decision.port);
  if (!started) socket->detach();
}

void ClassicXMLSockets::deliverConnectResult(ScriptObject* object, bool success) {
  if (m_host.isResetting()) return;
  for (auto it = m_records.begin(); it != m_records.end();) {
    ScriptObject* held = (*it)->object->getObject();
    if (!held) {
      it = m_records.erase(it);
      continue;
    }
    if (held != object) {
      ++it;
      continue;
    }
    SocketRecord& record = **it;
    if (!success && !record.failed) {
      record.failed = true;
      return;
    }
    m_records.erase(it);
    HeldAtom result;
    ScriptAtom::setBoolean(result.atom, success ? 1 : 0);
    callHandler(object, "onConnect", &result.atom);
    return;
  }
}

void ClassicXMLSockets::sweep() {
  if (!m_host.socketHost() || m_host.isResetting()) return;
  const int32_t now = m_host.socketHost()->timerMilliseconds();
  // The due objects, held while their handlers run, in list order (a
  // root: a handler may collect, and only this list holds the others).
  HeldAtomArray due(m_natives.services().gc(), m_records.size());
  size_t dueCount = 0;
  for (auto it = m_records.begin(); it != m_records.end();) {
    SocketRecord& record = **it;
    ScriptObject* object = record.object->getObject();
    if (!object) {
      it = m_records.erase(it);
      continue;
    }
    ++it;
    if (int32_t(uint32_t(now) - uint32_t(record.deadline)) <= 0) continue;
    record.failed = true;
    record.expired = true;
    if (XMLScriptSocket* socket = attachedSocket(object)) socket->detach();
    if (object->kind() == kSocketDecisionObjectKind)
      static_cast<PendingSocketDecision*>(object->nativeData())->cancelled = true;
    ScriptAtom::setObject(due[dueCount++], object, m_natives.services());
  }
  for (size_t i = 0; i < dueCount; ++i) {
    deliverConnectResult(objectOfAtom(due[i]), false);
    ScriptAtom::setUndefined(due[i]);
  }
}

void ClassicXMLSockets::callHandler(ScriptObject* object, const char* name, const ScriptAtom* argument) {
  ClassicCalls& calls = m_natives.calls();
  HeldAtom held, handler, result;
  ScriptAtom::setObject(held.atom, object, m_natives.services());
  if (!calls.getVariableNamed(object, name, handler.atom, 0, nullptr)) return;
  ScriptObject* function = objectOfAtom(handler.atom);
  if (!function) return;
  calls.callFunction(function, object, std::span<const ScriptAtom>(argument, argument ? 1 : 0), result.atom,
                     false);
  m_host.debuggerCheckpoint();
}

void xmlSocketNatives(ClassicNativeCall* call) {
  ClassicXMLSockets* sockets = call->player->host().xmlSockets();
  if (!sockets) return;
  switch (call->methodIndex) {
    case 0:
      sockets->connect(*call);
      return;
    case 1:
      sockets->send(*call);
      return;
    case 2:
      sockets->close(*call);
      return;
    default:
      return;
  }
}

}  // namespace classic
