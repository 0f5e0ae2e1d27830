// The script NetStream over its classic peer and its core stream (see the
// header).
#include "binding/net/NetStreamClasses.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/media/SoundTransformClasses.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/NetConnectionClasses.h"
#include "binding/net/NetStreamPlayOptionsClasses.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/natives/StreamNatives.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/collector/GC.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/VTable.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/NetStream.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "net/media/connection/PeerGroupInterface.h"
#include "net/media/stream/StreamMethods.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerRequests.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "player/security/SecurityUrl.h"
#include "player/util/TextHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

class CorePlayer;

namespace velmora {

namespace p = abc::player;
using classic::ScriptAtom;

namespace {

// The order of NetStreamInfo's constructor by index of the stream's info
// figures (net::kStreamInfoNames): the playback rate comes before the
// dropped frames there.
constexpr std::array<int32_t, net::kStreamInfoCount> kInfoConstructorOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The append actions and what each does to the stream's input.
struct AppendAction {
  // Compared with the script's text exactly, case included.
  const char* name;
  // A pointer to member, so one call expression in appendBytesAction serves each row; it is
  // applied to the stream's byteInput.
  void (net::StreamByteBuffer::*apply)();
};
// Searched in order by appendBytesAction. A new action needs only a row here; a text that matches
// no row ends in that method's TypeError.
constexpr AppendAction kAppendActions[] = {
    {"resetBegin", &net::StreamByteBuffer::resetBegin},
    {"resetSeek", &net::StreamByteBuffer::resetSeek},
    {"endSequence", &net::StreamByteBuffer::endSequence},
};

}  // namespace

// --- the class ---

ScriptObject* NetStreamClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NetStreamObject>(ivtable, ivtable, prototype);
}

// --- the instance ---

NetStreamObject::NetStreamObject(VTable* ivtable, ScriptObject* prototype)
    : AvmBridgeObject(ivtable, prototype) {
  // The subscriber array is made with the object, not on first use: peerStreamCount, peerStreamAt,
  // removePeerStreamAt and appendPeerStream use m_peerStreams as an Array without testing it for
  // null.
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* streams = top->arrayClass()->newArray(0);
  // The slot is counted and belongs to a collected object, so the array goes in through the write
  // barrier; the destructor gives it back with releaseAtomSlot.
  writeBarrierAtom(ScriptObject::core()->gc(), this, &m_peerStreams, streams->asAtom());
}

NetStreamObject::~NetStreamObject() {
  // The stream forgets this object first; then the peer destroys it. A
  // collection may have finalized an unmarked peer before this object
  // (its stream went with it and told this object), and the collector's
  // teardown finalizes everything: only a live peer is told.
  if (auto* plus = dynamic_cast<net::NetStreamPlus*>(m_nativeStream)) plus->forgetScriptPeer();
  m_nativeStream = nullptr;
  classic::ScriptObject* peer = bridgedObject();
  const bool peerLive = peer && !gc()->destroying() && (!gc()->sweeping() || gc::GC::isMarked(peer));
  if (peerLive) classic::releaseClassicStream(peer);
  // Both counted slots are released whether or not the peer was still live.
  releaseAtomSlot(&m_peerStreams);
  releaseAtomSlot(&m_client);
}

// The refusals come first and the peer is made only after them, so a refused construction leaves
// neither a peer nor a core stream behind.
void NetStreamObject::ctor(ScriptObject* connection, String* peerID) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(connection ? connection->asAtom() : kNullObjectAtom, "connection");
  auto* nc = dynamic_cast<NetConnectionObject*>(connection);
  if (!nc || !nc->peerConnected())
    throwBridgeError(top, top->argumentErrorClass(), kNetConnectionObjectConnectedError);
  // A null id becomes the text "null" for the error message only; the checks that matter test
  // peerID itself.
  const std::string peerText = peerID ? toUtf8String(peerID) : std::string("null");
  const bool peerToPeer = peerToPeerReady(nc->coreConnection());
  // What counts as a good id depends on the link. With peer-to-peer up, any id that is not null
  // passes. Without it, only "connectToJXM" passes: "abc" is refused with "abc" in the message,
  // and a null id with "null".
  if (peerToPeer ? peerID == nullptr : peerText != "connectToJXM")
    throwBridgeError(top, top->argumentErrorClass(), kConnectionFailedError, peerText.c_str());

  CorePlayer& player = PlayerAvmCore::of(ScriptObject::core())->parts().player;
  // Lives until the function returns, so both construction steps and the status queued at the end
  // run under the calling script's security context.
  player::SecurityContextScope scope(&player, top->currentSecurityContext());
  constructPeer("NetStream", kClassicNativeId, nullptr, 0);
  // The construction: the carrier of this object as the stream's script
  // peer, the classic peer, the connection's classic object and the peer
  // id (null when none).
  constructPeerThroughCarrier(net::kConstructForPeer, classic::kStreamScriptPeerKind,
                              static_cast<net::StreamScriptPeer*>(this), nc, peerID ? &peerText : nullptr,
                              true);
  // Without a peer m_nativeStream stays null and the constructor ends quietly; the natives that go
  // through requireStream then throw #2154.
  classic::ScriptObject* peer = bridgedObject();
  if (!peer) return;

  // Kept as a plain pointer that this object does not own. nativeStreamGone clears it when the
  // stream goes, which is why the other methods test it each time instead of relying on the
  // constructor.
  m_nativeStream = classic::classicCoreStream(peer);
  // Only a stream with a group specifier on a running peer-to-peer link gets its connect status
  // from here. It is queued on the connection with the stream as its target, not dispatched while
  // the constructor is still running.
  if (m_nativeStream && peerToPeer && !m_nativeStream->groupSpecifier().empty())
    if (net::NetConnection* core = nc->coreConnection())
      core->queueStatusEvent("NetStream.Connect.Success", "status", m_nativeStream);
}

// The usual gate of natives that need the core stream. Both halves are tested because they can end
// separately: the peer may exist while its stream has already reported itself gone.
// throwBridgeError does not return, so the reference is always a real stream.
net::NetStream& NetStreamObject::requireStream() {
  if (bridgedObject() && m_nativeStream) return *m_nativeStream;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwBridgeError(top, top->errorClass(), kNetStreamObjectInvalidDueError);
}

// Only a missing peer throws here. A missing stream or connection comes back as null, so each
// caller must test the result or go through connectedConnection.
NetConnectionObject* NetStreamObject::connectionObject() {
  if (!bridgedObject()) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    throwBridgeError(top, top->errorClass(), kNetStreamObjectInvalidDueError);
  }
  net::NetConnection* connection = m_nativeStream ? m_nativeStream->connection() : nullptr;
  return dynamic_cast<NetConnectionObject*>(classic::connectionScriptSideOf(connection));
}

// Two different errors can leave here: Error #2154 from connectionObject when there is no peer,
// and ArgumentError #2126 when the connection is missing or not connected. Some callers use it
// only for these throws and ignore the result.
NetConnectionObject& NetStreamObject::connectedConnection() {
  NetConnectionObject* connection = connectionObject();
  if (connection && connection->peerConnected()) return *connection;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwBridgeError(top, top->argumentErrorClass(), kNetConnectionObjectConnectedError);
}

void NetStreamObject::onResult(int32_t streamId) {
  // Called for its throw alone: without a stream the id must not be sent to the peer.
  requireStream();
  const Atom args[] = {asAtom(), ScriptObject::core()->intToAtom(streamId)};
  AvmBridgeObject::invoke(net::kStreamIdAssigned, args, 2);
}

// Lays the call out as this stream, the name, a null responder and then the values. For play("a",
// 2) the record is this, "play", null, "a", 2000, and five entries are sent.
void NetStreamObject::sendNamedCall(const char* name, const Atom* values, int32_t count,
                                    const ScriptAtom* last) {
  // The record lies on the native stack, which the collector scans: the
  // name made here is referenced by nothing else while the call's
  // arguments convert, and the conversion may collect.
  count = std::min(count, kMostNamedCallValues);
  // Room for the three fixed entries and four values, seven in all; the clamp above keeps the copy
  // inside it. Entries past 3 + count are not sent.
  std::array<Atom, 3 + kMostNamedCallValues> record = {
      asAtom(), ScriptObject::core()->newStringFromUtf8Z(name)->asAtom(), kNullObjectAtom};
  std::copy(values, values + count, record.begin() + 3);
  if (last) {
    invokeWithClassicLast(net::kCall, record.data(), 3 + count, *last);
    return;
  }
  AvmBridgeObject::invoke(net::kCall, record.data(), 3 + count);
}

// Throws when the name may not be played and returns normally when it may. A null name is checked
// as the text "null".
void NetStreamObject::checkLocalName(String* name) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const std::string text = name ? toUtf8String(name) : std::string("null");
  // Tested before the general classification because it has its own error, #2157. Case is ignored,
  // so "ASFunction:x" is refused as well.
  if (player::beginsWithIgnoringCase(text.c_str(), "asfunction:"))
    throwBridgeError(top, top->securityErrorClass(), kRejectingURLBecauseAsfunctionError, text.c_str());
  player::SecurityContext* caller = top->currentSecurityContext();
  CorePlayer& player = PlayerAvmCore::of(ScriptObject::core())->parts().player;
  const int32_t classification =
      player::classifyUrlProtocol(PlayerAvmCore::of(ScriptObject::core())->parts().securityContexts,
                                  text.c_str(), caller, &player, player::kRequestData, false);
  // Any classification other than kUrlAllowed is a refusal, and its value goes on to
  // throwSecurityRefusal, which chooses the error from it.
  if (classification == player::kUrlAllowed) return;
  AvmCore* vm = ScriptObject::core();
  // A missing caller, or one without URL text, gives an empty text, so the string constructor
  // below never receives a null pointer.
  const char* callerUrl = caller && caller->urlText() ? caller->urlText() : "";
  top->throwSecurityRefusal(classification, vm->newStringFromUtf8Z("NetStream.play"),
                            vm->newStringFromUtf8Z(callerUrl), vm->newStringFromUtf8Z(text.c_str()));
}

// The checks run in a fixed order: argument count, then the stream, then the name. Times are
// converted only after the name has passed, so a refused play sends nothing.
void NetStreamObject::play(const Atom* args, uint32_t count) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (count == 0) throwBridgeError(top, top->argumentErrorClass(), kArgumentCountError, "0", "1");
  net::NetStream& stream = requireStream();
  net::NetConnection* connection = stream.connection();
  if (connection && connection->isServerless()) {
    // A name is checked when it is a text; an older movie's first
    // argument always is, as its text.
    player::SecurityContext* caller = top->currentSecurityContext();
    // For a caller of version 9, play(false) has the text "false" checked; for one of version 10
    // the same argument is not a string and skips the check. No caller at all counts as a newer
    // movie.
    const bool oldMovie = caller && caller->version() < 10;
    if (atomIsString(args[0]) || oldMovie) checkLocalName(atomToString(ScriptObject::core(), args[0]));
  }
  // The name as given, start and length in milliseconds, the reset flag.
  // On the native stack, so the times made here stay while the name is.
  std::array<Atom, kMostNamedCallValues> values{};
  // Arguments after the fourth are dropped without an error: six given arguments send four.
  const uint32_t given = std::min<uint32_t>(count, kMostNamedCallValues);
  std::copy(args, args + given, values.begin());
  AvmCore* vm = ScriptObject::core();
  // Only the entries at 1 and 2 are times. play("a", 2.5, 10, 1) sends "a", 2500, 10000 and 1; a
  // negative start keeps its sign, so -2 becomes -2000.
  for (uint32_t i = 1; i < given && i < 3; ++i)
    values[i] = vm->doubleToAtom(atomToNumber(values[i]) * 1000.0);
  sendNamedCall("play", values.data(), int32_t(given));
}

void NetStreamObject::play2(ScriptObject* param) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!param) throwBridgeError(top, top->argumentErrorClass(), kArgumentCountError, "0", "1");
  // Holds the converted options for the whole method, since they are used only at the end, after
  // property reads and checks that may run script or throw.
  classic::HeldAtom options;
  convertObjectToClassic(options.atom, this, param->asAtom());
  const Atom transition = top->getPublicProperty(param->asAtom(), "transition");
  const Atom name = top->getPublicProperty(param->asAtom(), "streamName");
  // The comparison is exact, and a transition that is not a string never counts as a stop.
  const bool stop = atomIsString(transition) && toUtf8String(atomToString(core(), transition)) == "stop";
  // Leaves quietly, before requireStream: options that neither stop nor name a stream raise no
  // error even when the stream is gone.
  if (!stop && !atomIsString(name)) return;
  net::NetStream& stream = requireStream();
  // A stop plays nothing new, so its name, which may be missing or not a string, is not checked.
  if (!stop && stream.connection() && stream.connection()->isServerless())
    checkLocalName(atomToString(core(), name));
  const Atom value = param->asAtom();
  sendNamedCall("play2", &value, 1, &options.atom);
}

void NetStreamObject::preloadEmbeddedData(ScriptObject* param) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!param) throwBridgeError(top, top->argumentErrorClass(), kArgumentCountError, "0", "1");
  classic::HeldAtom options;
  convertObjectToClassic(options.atom, this, param->asAtom());
  // Options that do not convert to a classic object end the call without an error, before the
  // stream and its connection are looked at.
  if (options.atom.kind() != classic::kAtomObject) return;
  net::NetStream& stream = requireStream();
  // Only a serverless connection can take embedded data. A stream on a server connection, or on
  // none, throws and leaves loadMetadata untouched.
  if (!stream.connection() || !stream.connection()->isServerless())
    throwBridgeError(top, top->errorClass(), kFunctionsCalledIncorrectSequenceError);
  // Set before the call goes out, so the flag is already there for whatever handles
  // "loadMetadata".
  stream.fields().loadMetadata = true;
  const Atom value = param->asAtom();
  sendNamedCall("loadMetadata", &value, 1, &options.atom);
}

ScriptObject* NetStreamObject::info() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // A missing peer is an error, while a peer whose stream is gone gives null; callers must expect
  // both.
  if (!bridgedObject()) throwBridgeError(top, top->errorClass(), kNetStreamObjectInvalidDueError);
  if (!m_nativeStream) return nullptr;
  const std::array<double, 20> figures = m_nativeStream->infoFigures();
  // The first entry is the receiver's place and stays null; the figures start at 1, so the
  // constructor's argument i sits at i + 1.
  Atom argv[1 + net::kStreamInfoCount] = {kNullObjectAtom};
  // The table swaps one pair: for i = 9 the figure at 10 goes to argv[10], and for i = 10 the
  // figure at 9 goes to argv[11]. The others keep their places.
  for (int32_t i = 0; i < net::kStreamInfoCount; ++i)
    argv[i + 1] = core()->doubleToAtom(figures[size_t(kInfoConstructorOrder[size_t(i)])]);
  return atomObjectOrNull(top->getClassById(p::cls::NetStreamInfo)->construct(net::kStreamInfoCount, argv));
}

// A stream that publishes or plays a group's multicast stream reads its
// statistics from the connection's peer-to-peer interface; any other
// stream has no record to show.
ScriptObject* NetStreamObject::multicastInfo() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bridgedObject()) throwBridgeError(top, top->errorClass(), kNetStreamObjectInvalidDueError);
  net::NetConnection* connection = m_nativeStream ? m_nativeStream->connection() : nullptr;
  if (!connection || !peerToPeerReady(connection)) return nullptr;
  std::array<double, 19> values{};
  // A false answer means the interface has no statistics for this stream id; the zeros in values
  // are then not shown to the script, which gets null.
  if (!connection->peerGroupInterface()->streamMulticastInfo(m_nativeStream->streamId(), values))
    return nullptr;
  Atom argv[1 + values.size()] = {kNullObjectAtom};
  for (size_t i = 0; i < values.size(); ++i) argv[i + 1] = core()->doubleToAtom(values[i]);
  return atomObjectOrNull(
      top->getClassById(p::cls::NetStreamMulticastInfo)->construct(int32_t(values.size()), argv));
}

Atom NetStreamObject::invoke(uint32_t index, const Atom* args, uint32_t count) {
  // The qualified name matters: a plain invoke would find this method first and call itself
  // without end.
  return AvmBridgeObject::invoke(index, args, int32_t(count));
}

Atom NetStreamObject::invokeWithArgsArray(uint32_t index, ArrayObject* args) {
  return AvmBridgeObject::invokeWithArgsArray(index, args);
}

ScriptObject* NetStreamObject::soundTransform() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // A new object is made on every read, so changing it does not change the stream; the script must
  // assign it back through setSoundTransform.
  auto* made = static_cast<SoundTransformObject*>(
      top->constructWithSignature(top->getClassById(p::cls::SoundTransform)));
  net::NetStream& stream = requireStream();
  // Without a transform of its own the stream leaves the new object with the values its
  // constructor gave it.
  if (const media::SoundXform* current = stream.soundOutput().soundTransform())
    xformToTransform(*current, *made);
  return made;
}

void NetStreamObject::setSoundTransform(ScriptObject* transform) {
  // Null is ignored before the stream is required, so assigning null never throws, even without a
  // stream.
  if (!transform) return;
  net::NetStream& stream = requireStream();
  auto* sound = dynamic_cast<SoundTransformObject*>(transform);
  if (!sound) return;
  const media::SoundXform xform = transformToXform(*sound);
  // setSoundTransform takes a bare array, so the order is the contract: volume first, then the ll,
  // lr, rl and rr parts.
  const int32_t values[5] = {xform.volume, xform.ll, xform.lr, xform.rl, xform.rr};
  stream.soundOutput().setSoundTransform(values);
}

AotBool NetStreamObject::checkPolicyFile() { return requireStream().fields().scriptFlag ? 1 : 0; }

void NetStreamObject::setCheckPolicyFile(AotBool state) { requireStream().fields().scriptFlag = state != 0; }

Atom NetStreamObject::client() const { return clientIn(m_client); }

// m_client is a counted slot, so it is written through storeClient and not by plain assignment.
void NetStreamObject::setClient(Atom value) { storeClient(&m_client, value); }

// Does not require a peer or a stream, since the core stream also asks through objectEncoding. It
// falls back from the connection's own encoding to the class default, and to 3 when there is no
// class.
uint32_t NetStreamObject::objectEncodingOfConnection() {
  net::NetConnection* connection = m_nativeStream ? m_nativeStream->connection() : nullptr;
  if (auto* nc = dynamic_cast<NetConnectionObject*>(classic::connectionScriptSideOf(connection)))
    return nc->objectEncoding();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* cls = static_cast<NetConnectionClass*>(top->getClassById(p::cls::NetConnection));
  return cls ? cls->defaultObjectEncoding() : 3;
}

AotBool NetStreamObject::dataReliable() { return requireStream().fields().dataReliable ? 1 : 0; }
void NetStreamObject::setDataReliable(AotBool value) { requireStream().fields().dataReliable = value != 0; }
AotBool NetStreamObject::videoReliable() { return requireStream().fields().videoReliable ? 1 : 0; }
void NetStreamObject::setVideoReliable(AotBool value) { requireStream().fields().videoReliable = value != 0; }
// This field is kept as a number, unlike its two neighbours: any nonzero value reads as true, and
// the setter stores just 1 or 0.
AotBool NetStreamObject::audioReliable() { return requireStream().fields().audioReliable != 0 ? 1 : 0; }
void NetStreamObject::setAudioReliable(AotBool value) {
  requireStream().fields().audioReliable = value != 0 ? 1 : 0;
}

// Returns the field itself, so the getters and setters share one set of checks and the setters
// assign through the result. The reference points into the stream's fields; use it at once and do
// not keep it.
bool& NetStreamObject::sampleAccessFlag(bool audio) {
  NetConnectionObject& connection = connectedConnection();
  net::NetStream* stream = m_nativeStream;
  if (!stream || !peerToPeerReady(connection.coreConnection()) || !stream->hasPeerStream()) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    // Carries the same #2154 as requireStream but as an ArgumentError, so a script that catches by
    // class sees a difference.
    throwBridgeError(top, top->argumentErrorClass(), kNetStreamObjectInvalidDueError);
  }
  return audio ? stream->fields().audioSampleAccess : stream->fields().videoSampleAccess;
}

AotBool NetStreamObject::audioSampleAccess() { return sampleAccessFlag(true) ? 1 : 0; }
void NetStreamObject::setAudioSampleAccess(AotBool value) { sampleAccessFlag(true) = value != 0; }
AotBool NetStreamObject::videoSampleAccess() { return sampleAccessFlag(false) ? 1 : 0; }
void NetStreamObject::setVideoSampleAccess(AotBool value) { sampleAccessFlag(false) = value != 0; }

void NetStreamObject::appendBytes(ScriptObject* bytes) {
  auto* array = dynamic_cast<ByteArrayObject*>(bytes);
  // One TypeError covers every refusal: no stream, input that is not active, and a null or an
  // object that is no ByteArray, for which the cast gives null.
  if (!m_nativeStream || !m_nativeStream->fields().inputActive || !array) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    throwBridgeError(top, top->typeErrorClass(), kParametersInvalidError);
  }
  ByteArrayFile& file = array->file();
  // Hands over the whole array from its first byte to its length; the script's read position plays
  // no part.
  m_nativeStream->byteInput().appendBytes(std::span<const uint8_t>(file.data(), file.length()));
}

void NetStreamObject::appendBytesAction(String* action) {
  const std::string text = action ? toUtf8String(action) : std::string();
  // A null action skips the search and falls through to the same TypeError as an unknown one such
  // as "resetbegin", which differs only in case.
  if (m_nativeStream && m_nativeStream->fields().inputActive && action)
    for (const AppendAction& known : kAppendActions)
      if (text == known.name) return (m_nativeStream->byteInput().*known.apply)();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwBridgeError(top, top->typeErrorClass(), kParametersInvalidError);
}

String* NetStreamObject::peerText(uint32_t index) {
  // Called only for its errors, so reading any of the three texts on an unconnected stream throws
  // instead of giving null.
  connectedConnection();
  // The connection's peer-to-peer interface knows the stream once it has
  // a flow: the peer it plays from or serves, and its session's nonces.
  static constexpr struct {
    uint32_t index;
    net::PeerInterface::PeerText which;
  } kPeerTexts[] = {{net::kGetFarID, net::PeerInterface::PeerText::kFarId},
                    {net::kGetNearNonce, net::PeerInterface::PeerText::kNearNonce},
                    {net::kGetFarNonce, net::PeerInterface::PeerText::kFarNonce}};
  net::NetConnection* connection = m_nativeStream ? m_nativeStream->connection() : nullptr;
  net::NetConnectionTransport* transport = connection ? connection->transport() : nullptr;
  for (const auto& entry : kPeerTexts) {
    std::string text;
    // Only the row of the requested index is asked. When there is no transport, or the interface
    // does not know the stream, the loop ends without a return and the classic peer is asked
    // below.
    if (entry.index == index && transport &&
        transport->peer().streamPeerText(m_nativeStream->streamId(), entry.which, text))
      return ScriptObject::core()->newStringFromUtf8Z(text.c_str());
  }
  const Atom result = AvmBridgeObject::invoke(index, nullptr, 0);
  // An answer that is not a string becomes null and is not converted to text.
  return atomIsString(result) ? atomToString(ScriptObject::core(), result) : nullptr;
}

String* NetStreamObject::farID() { return peerText(net::kGetFarID); }
String* NetStreamObject::nearNonce() { return peerText(net::kGetNearNonce); }
String* NetStreamObject::farNonce() { return peerText(net::kGetFarNonce); }

ArrayObject* NetStreamObject::peerStreams() {
  return presentEntriesOf(static_cast<PlayerToplevel*>(toplevel()),
                          static_cast<ArrayObject*>(atomPtr(m_peerStreams)));
}

double NetStreamObject::multicastParameter(MulticastParameter selector) {
  NetConnectionObject& connection = connectedConnection();
  net::NetConnection* core = connection.coreConnection();
  // A connected stream without peer-to-peer reads 0 instead of throwing, so 0 can mean either a
  // real setting or no interface.
  if (!m_nativeStream || !peerToPeerReady(core)) return 0;
  return core->peerGroupInterface()->streamMulticastParameter(m_nativeStream->streamId(), selector);
}

void NetStreamObject::setMulticastParameter(MulticastParameter selector, double value) {
  NetConnectionObject& connection = connectedConnection();
  net::NetConnection* core = connection.coreConnection();
  // Without the interface the value is dropped silently and not kept for later; reading it back
  // gives 0.
  if (!m_nativeStream || !peerToPeerReady(core)) return;
  core->peerGroupInterface()->setStreamMulticastParameter(m_nativeStream->streamId(), selector, value);
}

bool NetStreamObject::callScriptMethod(const char* methodName, const ScriptAtom* args, int32_t count,
                                       ScriptObject* receiver, ScriptAtom* result) {
  // A null receiver means the stream itself, and both are redirected to the client when it is an
  // object. Any other receiver is passed on unchanged.
  if (!receiver || receiver == this)
    receiver = atomIsObject(client()) ? static_cast<ScriptObject*>(atomPtr(client())) : this;
  return AvmBridgeObject::callScriptMethod(methodName, args, count, receiver, result);
}

// --- net::StreamScriptPeer ---

void NetStreamObject::deliverStatus(const net::StatusEvent& event) {
  // A field naming a stream holds that stream's script object.
  auto* target = dynamic_cast<net::NetStream*>(event.fieldTarget);
  // A target that is no stream, or whose script peer is no NetStreamObject, gives null here, and
  // the event's text is sent in its place.
  auto* targetObject = target ? dynamic_cast<NetStreamObject*>(target->scriptPeer()) : nullptr;
  dispatchCoreStatus(
      event, targetObject ? targetObject->asAtom()
                          : core()->newStringFromUtf8WithLength(std::string(event.fieldText))->asAtom());
}

void NetStreamObject::onSeekPoint(double seconds, double position) {
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  // Without the classic side no values can be made, so the callback is dropped.
  if (!side) return;
  classic::HeldAtom args[2];
  ScriptAtom::setNumber(args[0].atom, seconds, side->services());
  ScriptAtom::setNumber(args[1].atom, position, side->services());
  // The null receiver sends this to the client through callScriptMethod; the last null says that
  // no return value is wanted.
  callScriptMethod("onSeekPoint", &args[0].atom, 2, nullptr, nullptr);
}

// The stream class's private static method makes the record, so a
// movie's own library decides it; a throw or an answer that is no object
// gives none.
std::unique_ptr<net::CommandValues> NetStreamObject::createOnPlayStatusCompleteObject() {
  ClassicPeerCalls* side = classicPeerCallsOf(PlayerAvmCore::of(core())->parts().requests);
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ClassClosure* streamClass = top->getClassById(p::cls::NetStream);
  if (!side || !streamClass) return nullptr;
  Multiname name;
  PlayerAvmCore::of(core())->playerPool()->parseMultiname(
      p::mn::NetStream_static_createOnPlayStatusCompleteObject, name);
  const Binding b = top->lookupBinding(streamClass->vtable->traits, &name);
  // Only a real method binding is called; a library whose class lacks it, or has something else
  // under that name, gives no record.
  if (bindingKind(b) != kBindMethod) return nullptr;
  Atom made = kUndefinedAtom;
  // The method is static, so the class object itself is the receiver, with no arguments after it.
  Atom receiver[] = {streamClass->asAtom()};
  runProtected(
      core(),
      [&] {
        made = top->callPropertyByBinding(streamClass->asAtom(), &name, 0, receiver, streamClass->vtable, b);
      },
      [](Exception*) {});
  // Also the exit after an exception: the handler above does nothing, and made is still undefined
  // because the assignment never happened. Null is tested separately because it can carry the
  // object kind.
  if (!atomIsObject(made) || atomIsNull(made)) return nullptr;
  classic::HeldAtom record;
  convertAtomToScriptAtom(record.atom, top, made, nullptr);
  return classic::classicValuesHolding(side->calls(), record.atom);
}

// Asks the client whether the subscriber may connect. Only a real Boolean gives kTrue or kFalse; a
// handler that returns 1 gives kOther. A missing handler gives kNoHandler.
net::StreamCommandTarget::PeerConnectAnswer NetStreamObject::askPeerConnect(net::NetStream& subscriber) {
  auto* subscriberObject = dynamic_cast<NetStreamObject*>(subscriber.scriptPeer());
  const Atom receiver = atomIsObject(client()) ? client() : asAtom();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PeerConnectAnswer answer = PeerConnectAnswer::kNoHandler;
  runAtFrameBoundary(
      core(),
      [&] {
        const Atom handler = top->getPublicProperty(receiver, "onPeerConnect");
        if (handler == kUndefinedAtom) return;
        if (!atomIsObject(handler)) top->throwTypeErrorForName(kNotAFunction, "onPeerConnect");
        // The receiver comes first and is not counted, hence the count of 1 in the call. A
        // subscriber without a script object is passed as null.
        Atom argv[] = {receiver, subscriberObject ? subscriberObject->asAtom() : kNullObjectAtom};
        const Atom result = static_cast<ScriptObject*>(atomPtr(handler))->call(1, argv);
        answer = atomIsBoolean(result)
                     ? (atomToBoolean(result) ? PeerConnectAnswer::kTrue : PeerConnectAnswer::kFalse)
                     : PeerConnectAnswer::kOther;
      },
      [&](Exception* exception) {
        // The error goes to script as an "asyncError" event and does not reach the stream. The
        // answer stays kNoHandler, since it is assigned only after the call returns.
        dispatchAsyncErrorEvent(core()->internLatin1("asyncError"), false, false, "onPeerConnect",
                                exception->value());
      });
  return answer;
}

int32_t NetStreamObject::peerStreamCount() {
  return int32_t(static_cast<ArrayObject*>(atomPtr(m_peerStreams))->getLength());
}

net::StreamScriptPeer* NetStreamObject::peerStreamAt(int32_t index) {
  // Null also stands for an entry that is no stream object, so a caller walking the list must test
  // every result, even for an index below the count.
  if (index < 0 || index >= peerStreamCount()) return nullptr;
  const Atom entry = static_cast<ArrayObject*>(atomPtr(m_peerStreams))->getUintProperty(uint32_t(index));
  return atomIsObject(entry) ? dynamic_cast<NetStreamObject*>(static_cast<ScriptObject*>(atomPtr(entry)))
                             : nullptr;
}

void NetStreamObject::removePeerStreamAt(int32_t index) {
  if (index < 0 || index >= peerStreamCount()) return;
  // Later entries move down by one: removing index 1 of three puts the third at index 1. A loop
  // that removes while walking must go backwards or stay on the same index.
  static_cast<ArrayObject*>(atomPtr(m_peerStreams))->spliceDense(uint32_t(index), 1, nullptr, 0);
}

void NetStreamObject::appendPeerStream(net::StreamScriptPeer* subscriber) {
  // A subscriber that is no NetStreamObject is ignored, so the count does not always grow.
  if (auto* object = dynamic_cast<NetStreamObject*>(subscriber))
    appendEntry(static_cast<ArrayObject*>(atomPtr(m_peerStreams)), object->asAtom());
}

// The list itself belongs to the connection's script object; a stream without a connection, or a
// connection without a script side, joins nothing.
void NetStreamObject::joinUnconnectedPeerStreams() {
  net::NetConnection* connection = m_nativeStream ? m_nativeStream->connection() : nullptr;
  if (auto* side = dynamic_cast<NetConnectionObject*>(classic::connectionScriptSideOf(connection)))
    side->joinUnconnectedPeerStreams(asAtom());
}

// The counterpart of joinUnconnectedPeerStreams, finding the list the same way; once the stream or
// its connection is gone there is no list to reach and nothing happens.
void NetStreamObject::leaveUnconnectedPeerStreams() {
  net::NetConnection* connection = m_nativeStream ? m_nativeStream->connection() : nullptr;
  if (auto* side = dynamic_cast<NetConnectionObject*>(classic::connectionScriptSideOf(connection)))
    side->leaveUnconnectedPeerStreams(asAtom());
}

// The classic peer's view decodes, so the values are the classic ones
// that the calls below read.
std::unique_ptr<net::CommandValues> NetStreamObject::decodeValues(const uint8_t* data, int32_t length,
                                                                  int32_t maxValues) {
  net::StreamClient* view = m_nativeStream ? m_nativeStream->client() : nullptr;
  // Null means that nothing could decode, because the stream or its client view is missing; the
  // caller must test for it.
  return view ? view->decodeValues(data, length, maxValues) : nullptr;
}

void NetStreamObject::deliverStatusInfo(const net::CommandValues& values, int32_t index) {
  // An index outside the values is ignored without an event, as is a value that is not a classic
  // one.
  if (index < 0 || index >= values.count()) return;
  // Only the info object is given; the separate text fields are all null, so the event shows
  // exactly what the sender put in that object.
  if (const ScriptAtom* info = classic::classicValueAt(values, index))
    dispatchNetStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, info);
}

// A call of the server or a data message: the client's method of that
// name with the values from first on. With answer (a server call that
// wants one) its return value is written there, as the stream's classic
// view writes values.
bool NetStreamObject::invokeCommandHandler(std::string_view name, const net::CommandValues& values,
                                           int32_t first, net::TCBuffer* answer) {
  std::vector<ScriptAtom> arguments;
  // With first = 1 and four values, the arguments are those at 1, 2 and 3; a negative first starts
  // at 0. A value with no classic form is skipped, which moves the later arguments one place
  // forward.
  for (int32_t i = std::max(first, 0); i < values.count(); ++i)
    if (const ScriptAtom* value = classic::classicValueAt(values, i)) arguments.push_back(*value);
  classic::HeldAtom result;
  // The name is copied into a string because a string_view need not end in a zero byte. The return
  // value is asked for only when an answer is wanted.
  if (!callScriptMethod(std::string(name).c_str(), arguments.data(), int32_t(arguments.size()), nullptr,
                        answer ? &result.atom : nullptr))
    return false;
  // The stream is tested after the call because the client's code has run by then and
  // nativeStreamGone may have cleared the pointer. The method still returns true, since the
  // handler did run; only the answer is left unwritten.
  if (answer && m_nativeStream) classic::writeClassicStreamValue(*m_nativeStream, result.atom, *answer);
  return true;
}

}  // namespace velmora
