// The script socket's natives, its connects and their security question,
// and the events of its connection object (see the header).
#include "binding/net/SocketClasses.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <utility>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "player/core/DisplayProperties.h"
#include "player/core/EmbeddingSettings.h"
#include "player/core/PlayerParts.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityUrl.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

// Carries one script socket from its connect call through the security verdict to the events its
// script hears. A connect records the calling movie and its security context, drops any earlier
// connection, makes a new connection object and puts the security question; the verdict finds that
// object again through the message queue. Reads and writes pass straight to the connection object
// and raise #2002 while there is none. Each ending runs through Socket::release, which calls back
// into forgetConnection to clear the pointer and the root.
static_assert(velmora::SocketObject::kScriptSlotBytes ==
                  velmora::abc::player::slotOffset::Socket__timeoutEvent + sizeof(velmora::Atom),
              "the native part keeps room for exactly Socket's slots");

namespace velmora {

namespace p = abc::player;

namespace {

// The caller's movie is kept in a form the collector's scan does not take
// for a pointer.
constexpr uintptr_t kHiddenMovie = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);

// The text is passed as zero-terminated, so it ends at its first zero byte.
String* utf8(AvmCore* core, const std::string& text) { return core->newStringFromUtf8Z(text.c_str()); }

// Whole strings must match: "Host.test" equals "host.test", while "host.test." fails on length (10
// against 9) before a character is compared.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The token of the application content's API line whose sockets answer a
// time-out with "ioError", and the last API level before it.
constexpr const char* kAppContentToken = "nimbo2.0";
// Compared with a strict "greater than" in wasCalledByAppContent: a setting of 667 answers false,
// 668 answers true.
constexpr int32_t kApiLevelBeforeAppContentToken = 667;

// What holds the socket while its connection lives: a root for the sweep
// and a counted reference for the zero-count reap.
struct OwnerRoot final : gc::GCRoot {
  // The root covers exactly one pointer, this struct's own field, so clearing that field is enough
  // to make it hold nothing.
  OwnerRoot(gc::GC* gc, ScriptObject* held) : GCRoot(gc, &owner, sizeof owner), owner(held) {
    gc::rcIncrement(owner);
  }
  // The owner is null here when ~SocketObject cleared it first; otherwise this gives back the
  // count taken in the constructor.
  ~OwnerRoot() override { gc::rcDecrement(owner); }
  ScriptObject* owner;
};

}  // namespace

ScriptObject* SocketClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<SocketObject>(ivtable, ivtable, prototype);
}

ScriptObject* XMLSocketClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<XMLSocketObject>(ivtable, ivtable, prototype);
}

// The field starts as a null movie in its hidden form: XORed with kHiddenMovie again, as
// makeConnection does, it gives 0.
SocketObject::SocketObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype), m_callerMovie(kHiddenMovie) {}

SocketObject::~SocketObject() {
  // Finalized with its connection (the collector's own teardown): the root
  // lets go without touching the count of an object that is going.
  if (m_keepAlive) static_cast<OwnerRoot*>(m_keepAlive.get())->owner = nullptr;
  // Must follow the clearing of the root's owner: release calls forgetConnection, which destroys
  // the root, and with the owner still set that would lower this object's count. It also cuts the
  // connection's pointer back to this object, so a later notice finds no owner.
  releaseConnection();
  gc::releaseRCPointer(&m_host);
}

// The reference holds until the next release. Callers that need a connection come through here, so
// a closed socket and one that never connected fail alike.
Socket& SocketObject::guarded() {
  if (!m_socket) throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, kInvalidSocketError);
  return *m_socket;
}

// Does not clear m_socket itself: Socket::release does that by calling forgetConnection. With no
// connection it does nothing, so it can be repeated, for instance after an event handler has
// already closed the socket.
void SocketObject::releaseConnection() {
  if (Socket* socket = m_socket) socket->release();
}

void SocketObject::forgetConnection(bool failureOccurred) {
  m_failureOccurred = failureOccurred;
  m_socket = nullptr;
  // Last, because it gives up the root and the count that held this object; the fields are written
  // before that. The connection object is not deleted here, as its impl owns it.
  m_keepAlive.reset();
}

// ---- connecting ----

void SocketObject::internalConnect(String* host, int32_t port) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  player::SecurityContext* caller = top->currentSecurityContext();
  gc::GC::writeBarrier(gc(), this, &m_securityContext, caller);
  // The XOR flips the top bit: on a 64-bit platform 0x1000 is stored as 0x8000000000001000.
  // Whoever reads the field must XOR it again.
  m_callerMovie = reinterpret_cast<uintptr_t>(top->currentScriptPlayer()) ^ kHiddenMovie;
  // Comes before the checks, so a connect that throws below has still ended the earlier
  // connection.
  releaseConnection();

  if (playerCore->parts().embedding.allowNetworking() == 2) {
    PlayerErrorArguments arguments{};
    arguments[0] = utf8(core(), caller ? caller->urlText() : "");
    // The name is taken from the object's own traits, so an instance of a subclass is reported
    // under its own class.
    arguments[1] = core()->concatOrNull(vtable->traits->name(), core()->newStringFromLatin1(".connect"));
    arguments[2] = utf8(core(), playerCore->parts().embedding.allowNetworkingName());
    playerCore->throwPlayerError(top->securityErrorClass(), kNetworkingRefusedError, arguments);
  }
  // The unsigned cast lets one comparison catch both ends: -1 becomes 4294967295 and is refused,
  // while 0 and 65535 pass.
  if (uint32_t(port) >= 65536u) top->throwErrorOfClass(ErrorClass::kSecurityError, kInvalidPortError);

  std::string hostText;
  if (host && host->length() > 0) {
    hostText = toUtf8String(host);
    gc::writeBarrierRC(&m_host, host);
  } else {
    hostText = player::reducedDomain(caller ? caller->urlText() : "", true);
  }
  // Tested after the port, so a bad port from such a movie reports #2003, not #2010.
  if (caller && caller->sandboxType() == player::kSandboxLocalWithFile)
    top->throwErrorOfClass(ErrorClass::kSecurityError, kLocalWithFileError);
  connectTo(hostText, port, false);
}

// A negative descriptor asks for a new, closed connection; any other value is adopted as an
// accepted one. Callers release the old connection first, because m_socket is overwritten here
// without a look at what it held.
Socket* SocketObject::makeConnection(const std::string& hostText, int port, int descriptor) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  player::ListedPlayer& player = playerCore->parts().listed;
  player::ASyncManager* queue =
      playerCore->parts().globals ? playerCore->parts().globals->messageQueue() : nullptr;
  net::SocketHost* host = playerCore->operations().socketHost(*playerCore);
  // Nothing has been changed yet, so on null the object stays without a connection and without a
  // root.
  if (!queue || !host) return nullptr;
  Socket* socket = descriptor < 0 ? makeSocketConnection(this, *queue, &player, *host, hostText, port)
                                  : adoptSocketConnection(this, *queue, &player, *host, descriptor);
  // Settings made before the connect are copied in here; later changes reach the connection
  // through the setters.
  socket->endian = m_endian;
  socket->objectEncoding = m_objectEncoding;
  socket->impl()->setMovie(reinterpret_cast<player::ScriptPlayer*>(m_callerMovie ^ kHiddenMovie));
  m_socket = socket;
  // The connection's events reach this object while nothing else holds it.
  m_keepAlive = std::make_unique<OwnerRoot>(gc(), this);
  return socket;
}

// Serves first connects and retries. In a retry hostText refers to a field of the old connection,
// which stays readable because release closes that connection but leaves its deletion to the
// queue's reap.
void SocketObject::connectTo(const std::string& hostText, int port, bool retry) {
  releaseConnection();
  // After the release, since forgetConnection has just copied the old connection's flag into this
  // field.
  m_failureOccurred = false;
  if (!makeConnection(hostText, port, -1)) {
    // No queue to run a socket on: the connect fails as a refused one does.
    onError();
    return;
  }
  requestConnect(hostText, port, retry);
}

void SocketObject::adoptConnection(int descriptor) {
  releaseConnection();
  m_failureOccurred = false;
  // The connection works for the movie whose code is current (a server
  // socket makes its creator's current first).
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  gc::GC::writeBarrier(gc(), this, &m_securityContext, top->currentSecurityContext());
  m_callerMovie = reinterpret_cast<uintptr_t>(top->currentScriptPlayer()) ^ kHiddenMovie;
  // The empty host and port 0 are placeholders that no connect uses. If no connection can be made,
  // no event is sent and the guarded natives go on throwing #2002.
  makeConnection(std::string(), 0, descriptor);
}

void SocketObject::requestConnect(const std::string& hostText, int port, bool retry) {
  Socket* socket = m_socket;
  if (!socket || !socket->impl() || socket->impl()->closed()) return;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  player::SecurityContext* caller = m_securityContext;
  const std::string hostAndPort = hostText + ":" + std::to_string(port);
  const std::string socketUrl = "xmlsocket://" + hostAndPort;
  player::ASyncManager* queue = playerCore->parts().globals->messageQueue();
  const int32_t targetId = socket->impl()->targetId();
  // The verdict finds the connection again by its target: a connection
  // gone meanwhile drops it.
  auto completion = [queue, targetId](player::SecurityCallbackData* record, bool allowed) {
    player::NetworkASync* target = queue->findTarget(targetId);
    player::NetSocket* socket = target ? target->asNetSocket() : nullptr;
    net::PlatformSocket* platform = socket ? socket->asPlatformSocket() : nullptr;
    // A dynamic_cast of null yields null, so the one test below covers a target that is gone, one
    // of another kind and one that is no script socket.
    auto* impl = dynamic_cast<PlatformSocketImpl*>(platform);
    if (!impl || !impl->owner()) return;
    // The address state travels with the record and becomes the connection's m_attempt when an
    // address was decided. Of its values, kDomainAddress is the one that makes a failed connect
    // try again.
    impl->owner()->onSecurityDecision(allowed, &record->socketAddress(), record->addressState());
  };
  // The record is deleted in this function only when the host list refuses the connect; otherwise
  // it goes to checkUrlStreamSecurity and is not touched here again.
  auto* record = new player::SecurityCallbackData(
      &playerCore->parts().player, caller, completion, caller ? caller->urlText() : "", socketUrl.c_str(),
      caller ? caller->effectiveUrlText() : "", hostAndPort.c_str(),
      player::SecurityCallbackData::kDomainExact, false, false);
  record->setAddressState(retry ? player::SecurityCallbackData::kAddressRetry
                                : player::SecurityCallbackData::kAddressNone);
  record->setPort(port);

  const std::vector<std::string>& allowedHosts = playerCore->parts().globals->socketHosts;
  const bool listed = std::any_of(allowedHosts.begin(), allowedHosts.end(), [&](const std::string& entry) {
    return equalsIgnoringAsciiCase(entry, hostText);
  });
  // An empty list restricts nothing. Entries are matched against the host alone, without the port.
  if (!allowedHosts.empty() && !listed) {
    // Sent before the record is deleted, because the message takes the requester's URL from it.
    dispatchSecurityErrorEvent(kSandboxViolationError, utf8(core(), record->requesterUrl().textOrEmpty()),
                               utf8(core(), hostAndPort));
    delete record;
    // The field is tested again, as a handler of the event may have closed the socket in the
    // meantime.
    if (m_socket) {
      m_socket->release();
      m_failureOccurred = false;
    }
    return;
  }
  player::checkUrlStreamSecurity(playerCore->parts().securityContexts, record);
}

// ---- the natives ----

void SocketObject::internalClose() {
  // A second close throws #2002, because the release below has cleared m_socket.
  Socket& socket = guarded();
  if (PlatformSocketImpl* impl = socket.impl()) impl->setConnectionState(net::kSocketClosed, 1);
  releaseConnection();
}

void SocketObject::flush() {
  Socket& socket = guarded();
  if (PlatformSocketImpl* impl = socket.impl()) impl->flushSend();
}

AotBool SocketObject::didFailureOccur() {
  // Asking has an effect: it marks the connection abandoned, so a connect that succeeds afterwards
  // is released without a "connect" event. Once the connection is gone, the flag saved by
  // forgetConnection answers instead.
  if (m_socket) return m_socket->didFailureOccur();
  return m_failureOccurred;
}

String* SocketObject::internalGetSecurityErrorMessage(String* host, int32_t port) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SecurityContext* caller = top->currentSecurityContext();
  PlayerErrorArguments arguments{};
  arguments[0] = utf8(core(), caller ? caller->effectiveUrlText() : "");
  arguments[1] = utf8(core(), toUtf8String(host) + ":" + std::to_string(port));
  return PlayerAvmCore::of(core())->formatErrorMessage(kSandboxViolationError, arguments);
}

AotBool SocketObject::wasCalledByAppContent(String* token) {
  // Judges the context recorded by the last connect or adoption, not the code running now; before
  // either there is none and the answer is false.
  player::SecurityContext* caller = m_securityContext;
  if (!caller || !caller->isApplicationSandbox()) return false;
  if (!token || token->length() == 0) return true;
  if (toUtf8String(token) != kAppContentToken) return false;
  return PlayerAvmCore::of(core())->parts().displayProperties.apiVersionSetting() >
         kApiLevelBeforeAppContentToken;
}

String* SocketObject::endian() { return DataIOBase::endianName(toplevel(), m_endian); }

void SocketObject::setEndian(String* type) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!type) top->checkNullArgument(kNullStringAtom, "endian");
  m_endian = DataIOBase::endianOfName(top, type);
  // Kept in both places: the field outlives this connection and seeds the next one.
  if (m_socket) m_socket->endian = m_endian;
}

void SocketObject::setObjectEncoding(uint32_t version) {
  m_objectEncoding = DataIOBase::checkedObjectEncoding(toplevel(), version);
  if (m_socket) m_socket->objectEncoding = m_objectEncoding;
}

void SocketObject::readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  // The connection is checked before the argument, so null bytes on a closed socket report #2002.
  // The text methods below check their arguments first.
  Socket& socket = guarded();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bytes) top->checkNullArgument(kNullObjectAtom, "bytes");
  // The cast verifies nothing: bytes must already be a ByteArrayObject.
  socket.readBytes(static_cast<ByteArrayObject*>(bytes)->file(), offset, length);
}

String* SocketObject::readMultiByte(uint32_t length, String* charSet) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!charSet) top->checkNullArgument(kNullStringAtom, "charSet");
  return guarded().readMultiByte(length, charSet);
}

void SocketObject::writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  Socket& socket = guarded();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bytes) top->checkNullArgument(kNullObjectAtom, "bytes");
  socket.writeBytes(static_cast<ByteArrayObject*>(bytes)->file(), offset, length);
}

void SocketObject::writeMultiByte(String* value, String* charSet) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!value) top->checkNullArgument(kNullStringAtom, "value");
  if (!charSet) top->checkNullArgument(kNullStringAtom, "charSet");
  guarded().writeMultiByte(value, charSet);
}

void SocketObject::writeUTF(String* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!value) top->checkNullArgument(kNullStringAtom, "value");
  guarded().writeUTF(value);
}

void SocketObject::writeUTFBytes(String* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!value) top->checkNullArgument(kNullStringAtom, "value");
  guarded().writeUTFBytes(value);
}

// ---- the events ----

void SocketObject::stopTimeoutTimer() {
  // The slot constant is one higher than the index getSlotAtom takes.
  const Atom timer = getSlotAtom(p::slot::Socket__timeoutTimer - 1);
  // A null atom can carry the object tag, so both tests are needed before a method is called on
  // it.
  if (!atomIsObject(timer) || atomIsNull(timer)) return;
  static_cast<PlayerToplevel*>(toplevel())->callMethodWithSignature(timer, "stop");
}

void SocketObject::onConnectEvent() {
  PseudoFrame frame(core(), "[connectEvent]");
  // Stopped before the event, so the time-out is no longer running when "connect" handlers do
  // their work.
  stopTimeoutTimer();
  dispatchSimpleEvent(p::cls::Event, core()->internLatin1("connect"), false, false);
}

void SocketObject::onSocketData(uint32_t count) {
  // The count is what just arrived, not all that is waiting: with 100 bytes unread and 40 new ones
  // the event says 40 and bytesAvailable 140. The bytes are already in the receive buffer, so a
  // handler can read them.
  dispatchProgressEvent(core()->internLatin1("socketData"), false, false, count, 0);
}

void SocketObject::onCloseEvent() {
  // The event precedes the release so that handlers can still read bytes received before the
  // close; afterwards reads throw #2002.
  dispatchSimpleEvent(p::cls::Event, core()->internLatin1("close"), false, false);
  releaseConnection();
}

void SocketObject::onError() {
  stopTimeoutTimer();
  dispatchIOErrorEvent(core()->internLatin1("ioError"), false, false, kSocketError, m_host);
  // Harmless when connectTo reports a failure without having made a connection: there is then
  // nothing to release.
  releaseConnection();
}

}  // namespace velmora
