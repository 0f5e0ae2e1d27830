// The script NetConnection over its classic peer (see the header).
#include "binding/net/NetConnectionClasses.h"

#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/ResponderClasses.h"
#include "binding/net/NetStreamClasses.h"
#include "binding/net/RtmfpConnectionState.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/NetStream.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "net/media/connection/ConnectionUrl.h"
#include "net/media/connection/PeerGroupInterface.h"
#include "player/core/PlayerParts.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "player/url/UrlResolution.h"
#include "player/util/TextHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

// Carries script calls on a connection object to its classic peer and turns what the peer reports
// back into script events and calls. Outward, connect vets the URL against the caller's security
// context, then runs the peer's script connect with a short-lived carrier that names this object
// as the script side. Getters read peer variables, peer natives or the core connection, and
// several first demand a live connection. Inward, statuses, server calls, responses and incoming
// peer streams arrive through the ConnectionScriptSide overrides. The list of unconnected peer
// streams is shared state: makeIncomingPeerStream adds to it, and leaveUnconnectedPeerStreams
// takes entries out.
class CorePlayer;

namespace velmora {

namespace p = abc::player;
using classic::ScriptAtom;

namespace {

// The two encodings the setters accept. Any other number, 1 or 2 included, raises the invalid enum
// error and leaves the stored value as it was.
constexpr uint32_t kConnectionAmf0 = 0;
constexpr uint32_t kConnectionAmf3 = 3;

// Method indexes of the classic connection natives that the getters and
// connect use; the compiled members send theirs through invoke.
enum PeerNative : uint32_t {
  kConnectedProxyType = 4,
  kUsingTls = 5,
  kProtocol = 6,
  kScriptConnect = 300,
};

// Holds one value read from the peer and sets it back to undefined when the scope ends, so the
// early returns in the getters need no cleanup of their own. Copying is deleted so that two
// holders never clear the same value.
struct HeldPeerValue {
  ScriptAtom atom;
  HeldPeerValue() = default;
  HeldPeerValue(const HeldPeerValue&) = delete;
  HeldPeerValue& operator=(const HeldPeerValue&) = delete;
  ~HeldPeerValue() { ScriptAtom::setUndefined(atom); }
};

// A null text becomes the empty string, so callers may pass a pointer that can be null without
// testing it.
String* connectionString(AvmCore* core, const char* text) {
  return core->newStringFromUtf8Z(text ? text : "");
}

CorePlayer& connectionPlayer(AvmCore* core) { return PlayerAvmCore::of(core)->parts().player; }

}  // namespace

// --- the class ---

ScriptObject* NetConnectionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NetConnectionObject>(ivtable, ivtable, prototype);
}

// The check comes before the store, so a refused version leaves the old default in place. Objects
// that already exist are untouched, since each copies the default in its constructor.
void NetConnectionClass::setDefaultObjectEncoding(uint32_t version) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (version != kConnectionAmf0 && version != kConnectionAmf3)
    throwBridgeError(top, top->argumentErrorClass(), kInvalidEnumError, "defaultObjectEncoding");
  m_defaultObjectEncoding = version;
}

// --- the instance ---

NetConnectionObject::NetConnectionObject(VTable* ivtable, ScriptObject* prototype)
    : AvmBridgeObject(ivtable, prototype) {
  // The encoding is copied once from the class default: with a default of 0, a new object starts
  // at 0 and stays there if the default later becomes 3. When the class lookup gives null, the
  // member initializer's 3 stands.
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (auto* cls = static_cast<NetConnectionClass*>(top->getClassById(p::cls::NetConnection)))
    m_objectEncoding = cls->defaultObjectEncoding();
  constructPeer("NetConnection", kClassicNativeId, nullptr, 0);
  ArrayObject* streams = top->arrayClass()->newArray(0);
  // The field is written through the collector's barrier, not by plain assignment, because it is a
  // counted reference; the destructor gives it back with releaseAtomSlot.
  writeBarrierAtom(ScriptObject::core()->gc(), this, &m_unconnectedPeerStreams, streams->asAtom());
}

NetConnectionObject::~NetConnectionObject() {
  // The peer stops naming this side. A collection that finalizes this
  // object may have finalized an unmarked peer before it, and the
  // collector's teardown finalizes everything: only a live peer is told.
  classic::ScriptObject* peer = bridgedObject();
  // Worked cases for a non-null peer: during teardown the test is false; outside a sweep it is
  // true; during a sweep it is true for a marked peer and false for an unmarked one, whose memory
  // must not be touched.
  const bool peerLive = peer && !gc()->destroying() && (!gc()->sweeping() || gc::GC::isMarked(peer));
  if (peerLive) classic::clearConnectionScriptSide(peer);
  releaseAtomSlot(&m_unconnectedPeerStreams);
  releaseAtomSlot(&m_client);
}

// Refusals are ordered and script can see that order: security context, "asfunction:", unusable
// URL, URL classification, and last the missing peer. The peer is not called until they have all
// passed, so a refused connect leaves its state alone.
void NetConnectionObject::connect(String* command, const Atom* rest, uint32_t count) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* vm = ScriptObject::core();
  // A null command is a valid call and differs from an empty string. It skips the URL checks,
  // keeps the permissive starting values below and reaches the peer as a null argument; an empty
  // string is resolved and classified like other text.
  const bool hasCommand = command != nullptr;
  const std::string text = hasCommand ? toUtf8String(command) : std::string();
  bool accepted = true;
  int32_t classification = player::kUrlAllowed;
  std::string callerUrl;
  if (hasCommand) {
    player::SecurityContext* caller = top->currentSecurityContext();
    if (!caller) throwBridgeError(top, top->securityErrorClass(), kNoSecurityContextError);
    callerUrl = caller->urlText() ? caller->urlText() : "";
    // The caller's own URL is the base, so a relative command is resolved against the code that
    // called connect.
    net::UrlResolution base;
    base.resolve(callerUrl.c_str(), nullptr, false);
    net::UrlResolution url;
    url.resolve(text.c_str(), &base, false);
    accepted = net::resolveConnectionUrl(url, base);
    CorePlayer& player = connectionPlayer(vm);
    // Classification takes the command as the script wrote it, together with the caller's context,
    // while the test above works on the resolved form. Both results are kept and acted on further
    // down, after the "asfunction:" test, which therefore wins when several refusals apply.
    classification = player::classifyUrlProtocol(PlayerAvmCore::of(vm)->parts().securityContexts,
                                                 text.c_str(), caller, &player, player::kRequestData, false);
  }
  if (hasCommand && player::beginsWithIgnoringCase(text.c_str(), "asfunction:"))
    throwBridgeError(top, top->securityErrorClass(), kRejectingURLBecauseAsfunctionError, text.c_str());
  // The exception is for the whole text and not a prefix: "RTMFP:" passes in any letter case,
  // while "rtmfp:x" must be accepted by resolveConnectionUrl.
  if (!accepted && !player::equalsIgnoreCase(text.c_str(), "rtmfp:"))
    throwBridgeError(top, top->argumentErrorClass(), kParametersInvalidError);
  if (classification != player::kUrlAllowed)
    top->throwSecurityRefusal(classification, connectionString(vm, "NetConnection.connect"),
                              connectionString(vm, callerUrl.c_str()), command);
  requirePeer();

  // The command, the rest, and last the carrier of this object as the
  // connection's script side.
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(vm)->parts().requests);
  if (!side) throwBridgeError(top, top->errorClass(), kNetConnectionObjectInvalidDueError);
  // With two extra arguments the list is command, first, second, undefined: four entries, hence
  // count + 2. The closing undefined keeps the place of the carrier, which is a classic value and
  // is handed over separately as carrier.atom.
  std::vector<Atom> args;
  args.reserve(count + 2);
  args.push_back(hasCommand ? command->asAtom() : kNullObjectAtom);
  args.insert(args.end(), rest, rest + count);
  args.push_back(kUndefinedAtom);
  HeldPeerValue carrier;
  classic::ScriptObject* carrierObject = classic::newScriptObject(side->services(), 0);
  ScriptAtom::setObject(carrier.atom, carrierObject, side->services());
  // The cast to ConnectionScriptSide matters because this class has two bases, and the pointer to
  // the second can differ from this. Code that reads the native data back has to take it as that
  // same type.
  carrierObject->replaceNativeData(classic::kConnectionScriptSideKind,
                                   static_cast<classic::ConnectionScriptSide*>(this), nullptr);
  const Atom result = invokeWithClassicLast(kScriptConnect, args.data(), int32_t(args.size()), carrier.atom);
  // The carrier is emptied once the call returns, so a reference to it that outlives the call no
  // longer leads to this object.
  carrierObject->replaceNativeData(0, nullptr, nullptr);

  ClassClosure* ioError = top->getClassById(p::cls::IOError);
  // Three answers are told apart: undefined means connect was called from inside a status handler,
  // another value that converts to false means the attempt failed, and a true one returns
  // normally. Undefined has to be tested first, because it would convert to false too.
  if (result == kUndefinedAtom) throwBridgeError(top, ioError, kNetConnectionConnectCalledNetStatusError);
  if (!atomToBoolean(result))
    throwBridgeError(top, ioError, kConnectionFailedError, hasCommand ? text.c_str() : "null");
}

// Answers false when the calls service or the peer is absent, or when the lookup fails, so getters
// can fall back to a default. The order of the operands keeps variableNamed from being asked about
// a null peer.
bool NetConnectionObject::peerVariable(const char* name, ScriptAtom& out) {
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(ScriptObject::core())->parts().requests);
  return side && bridgedObject() && side->variableNamed(bridgedObject(), name, out);
}

// Never throws for a missing peer; it answers false. The encoding setter, requireConnected and the
// NetGroup constructor rely on that to test any connection object.
bool NetConnectionObject::peerConnected() {
  HeldPeerValue value;
  if (!peerVariable("isConnected", value.atom)) return false;
  return atomToBoolean(convertScriptAtomToAtom(static_cast<PlayerToplevel*>(toplevel()), value.atom));
}

net::NetConnection* NetConnectionObject::coreConnection() const {
  return classic::classicCoreConnection(bridgedObject());
}

// Two separate conditions count, and either is enough: an established RTMFP connection, or a group
// interface that is running. A null connection fails the second test without being dereferenced.
bool peerToPeerReady(const net::NetConnection* connection) {
  if (isRtmfpConnected(connection)) return true;
  // The groups' own interface, where one is given, also counts.
  net::PeerGroupInterface* peer = connection ? connection->peerGroupInterface() : nullptr;
  return peer && peer->isRunning();
}

void NetConnectionObject::requirePeer() {
  if (bridgedObject()) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwBridgeError(top, top->errorClass(), kNetConnectionObjectInvalidDueError);
}

// A missing peer reads as not connected, so getters that call this first raise the argument error
// in that case as well.
void NetConnectionObject::requireConnected() {
  if (peerConnected()) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwBridgeError(top, top->argumentErrorClass(), kNetConnectionObjectConnectedError);
}

// Without a peer this throws, where peerConnected alone would answer false.
AotBool NetConnectionObject::connected() {
  requirePeer();
  return peerConnected() ? 1 : 0;
}

String* NetConnectionObject::uri() {
  requirePeer();
  HeldPeerValue value;
  // A variable that is absent or holds something other than a string gives null, so an undefined
  // value is never turned into the text "undefined".
  if (!peerVariable("uri", value.atom) || !classic::isStringKind(value.atom)) return nullptr;
  return atomToString(ScriptObject::core(),
                      convertScriptAtomToAtom(static_cast<PlayerToplevel*>(toplevel()), value.atom));
}

Atom NetConnectionObject::client() const { return clientIn(m_client); }

void NetConnectionObject::setClient(Atom value) { storeClient(&m_client, value); }

void NetConnectionObject::setObjectEncoding(uint32_t version) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The value is checked before the connection state: on a live connection 1 raises the invalid
  // enum error, while 0 or 3 raises the read-only error, even when it equals the current encoding.
  if (version != kConnectionAmf0 && version != kConnectionAmf3)
    throwBridgeError(top, top->argumentErrorClass(), kInvalidEnumError, "objectEncoding");
  if (peerConnected())
    throwBridgeError(top, top->referenceErrorClass(), kWriteToReadOnly, "objectEncoding",
                     "plumo.net.NetConnection");
  m_objectEncoding = version;
}

String* NetConnectionObject::proxyType() {
  requirePeer();
  HeldPeerValue value;
  if (!peerVariable("proxyType", value.atom) || !classic::isStringKind(value.atom))
    return connectionString(ScriptObject::core(), "none");
  return atomToString(ScriptObject::core(),
                      convertScriptAtomToAtom(static_cast<PlayerToplevel*>(toplevel()), value.atom));
}

void NetConnectionObject::setProxyType(String* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The null check must throw for null, because the next line dereferences value.
  top->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "proxyType");
  setPeerVariable("proxyType", value->asAtom());
}

// Without a peer the getter answers the default and the setter keeps
// nothing: there is nowhere to keep it.
uint32_t NetConnectionObject::maxPeerConnections() {
  HeldPeerValue value;
  // A value of another kind than integer counts as unset, so the getter answers 8 for it.
  if (!peerVariable("maxPeerConnections", value.atom) || value.atom.kind() != classic::kAtomInteger)
    return kDefaultMaxPeerConnections;
  return atomToUint32(ScriptObject::core()->doubleToAtom(value.atom.numberValue()));
}

void NetConnectionObject::setMaxPeerConnections(uint32_t value) {
  setPeerVariable("maxPeerConnections", ScriptObject::core()->uintToAtom(value));
}

AotBool NetConnectionObject::usingTLS() {
  requireConnected();
  requirePeer();
  // The flag is asked of a peer native on each read and not cached here, so it follows the current
  // connection.
  return atomToBoolean(AvmBridgeObject::invoke(kUsingTls, nullptr, 0)) ? 1 : 0;
}

// A native that answers with a non-string, such as undefined, gives null here and is not converted
// to text.
String* NetConnectionObject::peerText(uint32_t index) {
  const Atom result = AvmBridgeObject::invoke(index, nullptr, 0);
  if (!atomIsString(result)) return nullptr;
  return atomToString(ScriptObject::core(), result);
}

// Unlike peerText this bypasses the peer's natives and walks from core connection to transport to
// peer interface. A missing core connection or transport ends the walk with null, so a live
// connection without a transport answers null for its IDs and nonces.
String* NetConnectionObject::peerIdentityText(net::PeerInterface::PeerText which) {
  net::NetConnection* core = coreConnection();
  net::NetConnectionTransport* transport = core ? core->transport() : nullptr;
  if (!transport) return nullptr;
  return connectionString(ScriptObject::core(), transport->peer().peerText(which).c_str());
}

String* NetConnectionObject::connectedProxyType() {
  requireConnected();
  requirePeer();
  return peerText(kConnectedProxyType);
}

String* NetConnectionObject::protocol() {
  requireConnected();
  return peerText(kProtocol);
}

String* NetConnectionObject::nearID() {
  requireConnected();
  return peerIdentityText(net::PeerInterface::PeerText::kNearId);
}

String* NetConnectionObject::farID() {
  requireConnected();
  return peerIdentityText(net::PeerInterface::PeerText::kFarId);
}

String* NetConnectionObject::nearNonce() {
  requireConnected();
  return peerIdentityText(net::PeerInterface::PeerText::kNearNonce);
}

String* NetConnectionObject::farNonce() {
  requireConnected();
  return peerIdentityText(net::PeerInterface::PeerText::kFarNonce);
}

net::TransportStream* NetConnectionObject::makeIncomingPeerStream() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ClassClosure* streamClass = top->getClassById(p::cls::NetStream);
  net::NetConnection* connection = coreConnection();
  if (!streamClass || !connection) return nullptr;
  ScriptObject* made = nullptr;
  // The stream is made as by the code that made this connection, in its
  // security context. A throw of the constructor leaves no stream; one the
  // core must not swallow goes on.
  CodeContextScope current(core(), creationCodeContext());
  runProtected(
      core(),
      [&] {
        made = top->constructWithSignature(streamClass, static_cast<ScriptObject*>(this), "connectToJXM");
      },
      [](Exception*) {});
  // If the constructor threw, made is still null; the cast then gives null and the method answers
  // null with nothing to undo.
  auto* stream = dynamic_cast<NetStreamObject*>(made);
  net::NetStream* native = stream ? stream->nativeStream() : nullptr;
  // The script constructor ran in between, so the stream is accepted only if its core stream
  // belongs to the connection fetched at the start.
  if (!native || native->connection() != connection) return nullptr;
  // The id is taken after the last check, so a failed construction uses none up. Joining the list
  // comes last, which means that a listed stream already has its id.
  native->setStreamId(connection->takeFreePeerStreamId());
  joinUnconnectedPeerStreams(stream->asAtom());
  return native;
}

void NetConnectionObject::joinUnconnectedPeerStreams(Atom stream) {
  appendEntry(static_cast<ArrayObject*>(atomPtr(m_unconnectedPeerStreams)), stream);
}

// Removes one entry per call; a stream that joined twice has to leave twice.
void NetConnectionObject::leaveUnconnectedPeerStreams(Atom stream) {
  removeFirstEntry(static_cast<ArrayObject*>(atomPtr(m_unconnectedPeerStreams)), stream);
}

// The connection is required for reading the list, but not for joining or leaving it, so streams
// can still be taken off after the connection closes.
ArrayObject* NetConnectionObject::unconnectedPeerStreams() {
  requireConnected();
  return presentEntriesOf(static_cast<PlayerToplevel*>(toplevel()),
                          static_cast<ArrayObject*>(atomPtr(m_unconnectedPeerStreams)));
}

Atom NetConnectionObject::invoke(uint32_t index, const Atom* args, uint32_t count) {
  return AvmBridgeObject::invoke(index, args, int32_t(count));
}

Atom NetConnectionObject::invokeWithArgsArray(uint32_t index, ArrayObject* args) {
  return AvmBridgeObject::invokeWithArgsArray(index, args);
}

bool NetConnectionObject::callScriptMethod(const char* methodName, const ScriptAtom* args, int32_t count,
                                           ScriptObject* receiver, ScriptAtom* result) {
  // A null receiver and this object both mean "the client". With a client C set, a call for this
  // goes to C; if client gives no object, it goes to this object itself.
  if (!receiver || receiver == this)
    receiver = atomIsObject(client()) ? static_cast<ScriptObject*>(atomPtr(client())) : this;
  if (AvmBridgeObject::callScriptMethod(methodName, args, count, receiver, result)) return true;
  // The second try is limited to "close" and to a receiver other than this object. Without the
  // receiver test, a connection that is its own client would be asked twice for the same method.
  if (receiver == this || !player::equalsIgnoreCase(methodName, "close")) return false;
  return AvmBridgeObject::callScriptMethod(methodName, args, count, this, result);
}

// The event is the script's answer to every status: an error nobody hears
// is reported by the dispatch itself, so the classic "System" handler is
// never asked.
bool NetConnectionObject::deliverStatus(const ScriptAtom& info) {
  // The status arrives as a ready-made info value, so the separate code, level and description
  // arguments stay null and info alone carries the content.
  dispatchNetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, &info);
  return true;
}

bool NetConnectionObject::callMethod(const char* name, const ScriptAtom* args, int32_t count,
                                     ScriptAtom* result) {
  return callScriptMethod(name, args, count, nullptr, result);
}

// False means the answer was not taken: the responder converted to null or a non-object, or to an
// object that is not a ResponderObject. The value is converted only after those tests, and
// isResult then selects the result or the status function.
bool NetConnectionObject::deliverResponse(const ScriptAtom& responder, bool isResult,
                                          const ScriptAtom& value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const Atom target = convertScriptAtomToAtom(top, responder);
  if (!atomIsObject(target) || atomIsNull(target)) return false;
  auto* object = dynamic_cast<ResponderObject*>(static_cast<ScriptObject*>(atomPtr(target)));
  if (!object) return false;
  return object->invoke(isResult ? object->result() : object->status(), convertScriptAtomToAtom(top, value));
}

// The type tests match deliverResponse, but nothing is called on the responder: it only decides
// whether a script event is due. False tells the caller that no event was dispatched.
bool NetConnectionObject::reportCallProhibited(const ScriptAtom& responder, const char* requester,
                                               const char* target) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const Atom object = convertScriptAtomToAtom(top, responder);
  if (!atomIsObject(object) || atomIsNull(object)) return false;
  if (!dynamic_cast<ResponderObject*>(static_cast<ScriptObject*>(atomPtr(object)))) return false;
  AvmCore* vm = ScriptObject::core();
  dispatchSecurityErrorEvent(kSecuritySandboxViolationLoadError, connectionString(vm, requester),
                             connectionString(vm, target));
  return true;
}

}  // namespace velmora
