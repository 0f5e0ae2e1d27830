// The script NetGroup over its classic peer and native group (see the
// header).
#include "binding/net/NetGroupClasses.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/amf/ClassicObjectInput.h"
#include "binding/amf/VelmoraObjectInput.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/NetConnectionClasses.h"
#include "binding/net/ResponderClasses.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NetGroupNatives.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/collector/GC.h"
#include "library/player/playerAbc/net/NetGroup.h"
#include "media/messages/AmfMarkers.h"
#include "net/p2p/groups/api/GroupSpecifier.h"
#include "player/security/SecurityScopes.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

// Joins a script group object to a native peer-to-peer group, with the classic peer as the link
// between them. The C++ constructor makes no peer; ctor does so after checking the connection, and
// methods that need one refuse until then. Calls go outward through invoke or straight to the
// native group, which is fetched from the peer on each use. Status events come back through
// dispatchGroupStatus, which turns native fields into script values and decodes messages sent by
// other peers before it raises the net status event.
class CorePlayer;

namespace velmora {

namespace p = abc::player;

namespace {

// Marked noreturn so that callers can rely on control ending here; connectedGroup dereferences its
// group on the strength of that.
[[noreturn]] void throwError(PlayerToplevel* top, ClassClosure* errorClass, int32_t id) {
  PlayerAvmCore::of(top->core())->throwPlayerError(errorClass, id);
}

using classic::ScriptAtom;

// A peer's message, the AMF0 bytes of one value, as that script value; a
// value behind the AMF3 switch marker is read as AMF3. Reading past the
// bytes raises EOFError, which the caller's boundary takes.
class GroupMessageInput final : public VelmoraObjectInput, public ClassicObjectInput {
 public:
  GroupMessageInput(std::span<const uint8_t> bytes, Toplevel* toplevel)
      : VelmoraObjectInput(toplevel->core()->gc()),
        ClassicObjectInput(toplevel->core()->gc()),
        m_bytes(bytes),
        m_toplevel(toplevel) {
    // Reading starts in AMF0, as the message is framed; only the marker test in readMessage moves
    // to the other reader.
    objectEncoding = kAmf0;
  }
  uint32_t available() override { return uint32_t(m_bytes.size() - m_at); }
  void read(void* buffer, uint32_t count) override {
    // The bounds test comes before the copy, so m_at never passes the end and available cannot
    // wrap below zero. With 10 bytes and m_at at 8, a read of 4 raises EOFError and a read of 2
    // brings m_at to 10.
    if (count > available()) ClassicObjectInput::throwEOFError();
    std::memcpy(buffer, m_bytes.data() + m_at, count);
    m_at += count;
  }
  Toplevel* toplevel() const override { return m_toplevel; }
  CharsetCodePages& charsetCodePages() override { return m_codePages; }
  Atom readMessage() {
    // The size test guards the peek on an empty message, which goes to the AMF0 reader instead.
    // The marker itself is stepped over first, since the AMF3 value begins one byte later.
    if (available() > 0 && m_bytes[m_at] == net::kAmfAvmPlusObject) {
      ++m_at;
      return VelmoraObjectInput::readValue();
    }
    return ClassicObjectInput::readValue();
  }

 private:
  // A view, not a copy: the bytes must outlive this reader. dispatchGroupStatus meets that by
  // using a temporary within one expression.
  std::span<const uint8_t> m_bytes;
  size_t m_at = 0;
  Toplevel* m_toplevel;
  CharsetCodePages m_codePages;
};

}  // namespace

ScriptObject* NetGroupClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NetGroupObject>(ivtable, ivtable, prototype);
}

NetGroupObject::NetGroupObject(VTable* ivtable, ScriptObject* prototype)
    : AvmBridgeObject(ivtable, prototype) {}

// The exchange empties m_nativeGroup before the group is told, so the field no longer names the
// group while forgetScriptGroup runs. A null field, or a group that is not a NetGroupPlus, gives a
// null cast and is passed over.
NetGroupObject::~NetGroupObject() {
  // The group forgets this object first; then the peer removes it. A
  // collection may have finalized an unmarked peer before this object (its
  // group went with it and told this object), and the collector's teardown
  // finalizes everything: only a live peer is told.
  if (auto* plus = dynamic_cast<NetGroupPlus*>(std::exchange(m_nativeGroup, nullptr)))
    plus->forgetScriptGroup();
  classic::ScriptObject* peer = bridgedObject();
  const bool peerLive = peer && !gc()->destroying() && (!gc()->sweeping() || gc::GC::isMarked(peer));
  if (peerLive) classic::releaseClassicGroup(peer);
}

void NetGroupObject::ctor(ScriptObject* connection, String* groupspec) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(connection ? connection->asAtom() : kNullObjectAtom, "connection");
  // An object that is no connection and a connection that is not connected end in the same
  // argument error. The null case was already refused above, with an error naming the parameter.
  auto* nc = dynamic_cast<NetConnectionObject*>(connection);
  if (!nc || !nc->peerConnected())
    throwError(top, top->argumentErrorClass(), kNetConnectionObjectConnectedError);
  const std::string specifier = groupspec ? toUtf8String(groupspec) : std::string();
  // Being connected is not enough: the connection must also have its peer-to-peer side running.
  // The test precedes constructPeer, so a refusal leaves this object without a peer.
  if (!peerToPeerReady(nc->coreConnection())) {
    // The error names the specifier without its authorisations, which
    // hold the passwords.
    const std::string named =
        groupspec ? std::string(RTMFP::groupIdentityText(specifier)) : std::string("null");
    throwBridgeError(top, top->argumentErrorClass(), kConnectionFailedError, named.c_str());
  }

  CorePlayer& player = PlayerAvmCore::of(ScriptObject::core())->parts().player;
  // The caller's security context stays in force until the method returns, so both construction
  // steps below run under it.
  player::SecurityContextScope scope(&player, top->currentSecurityContext());
  // Two steps in fixed order: this one makes the classic peer, and the call through the carrier
  // then runs the group's construction on it.
  constructPeer("NetGroup", kClassicNativeId, nullptr, 0);
  // The construction: the carrier of this object as the group's script
  // group, the classic peer, the connection's classic object and the
  // specifier (undefined when null).
  constructPeerThroughCarrier(classic::kNetGroupConstruct, classic::kGroupScriptPeerKind,
                              static_cast<ScriptGroup*>(this), nc, groupspec ? &specifier : nullptr, false);
  classic::ScriptObject* peer = bridgedObject();
  if (!peer) return;
  // The peer's kind tells whether the construction really attached a native group. The pointer
  // cast is valid only under that kind; otherwise m_nativeGroup is not set here.
  if (peer->kind() == classic::kNetGroupObjectKind)
    m_nativeGroup = static_cast<net::NetGroup*>(peer->nativeData());
}

void NetGroupObject::refuseOperation() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwError(top, top->errorClass(), kNetStreamObjectInvalidDueError);
}

void NetGroupObject::requirePeer() {
  if (bridgedObject()) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  throwError(top, top->errorClass(), kNetStreamObjectInvalidDueError);
}

// Asks the peer each time and does not use m_nativeGroup, which serves the destructor. Null covers
// a group marked as gone, a missing peer and a peer of another kind, so callers must test the
// answer.
net::NetGroup* NetGroupObject::nativeGroup() const {
  classic::ScriptObject* peer = bridgedObject();
  if (m_groupGone || !peer || peer->kind() != classic::kNetGroupObjectKind) return nullptr;
  return static_cast<net::NetGroup*>(peer->nativeData());
}

// Takes only a classic object that wraps a script value, and only if that value is a function;
// other input answers false without a call. The function runs with the security context this
// object was created in, not that of whatever code is current.
bool NetGroupObject::callScriptFunction(classic::ScriptObject* function, const classic::ScriptAtom& value) {
  if (!function || function->kind() != kWrappedScriptValueKind) return false;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* target = dynamic_cast<FunctionObject*>(static_cast<ScriptObject*>(function->nativeData()));
  if (!target) return false;
  return callBackWithValue(top, creationSecurityContext(), target, convertScriptAtomToAtom(top, value));
}

// The missing peer is reported first, with its own error. A null group leaves connection null and
// so raises the same error as a closed connection, which is why the reference returned is never to
// a null group.
net::NetGroup& NetGroupObject::connectedGroup() {
  requirePeer();
  net::NetGroup* group = nativeGroup();
  net::NetConnection* connection = group ? group->connection() : nullptr;
  if (!connection || !connection->isConnected()) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    throwError(top, top->argumentErrorClass(), kNetConnectionObjectConnectedError);
  }
  return *group;
}

Atom NetGroupObject::invoke(uint32_t index, const Atom* args, uint32_t count) {
  requirePeer();
  return AvmBridgeObject::invoke(index, args, int32_t(count));
}

ScriptObject* NetGroupObject::info() {
  requirePeer();
  net::NetGroup* group = nativeGroup();
  // A peer without a native group answers null here, where the coverage getters throw; the
  // connection's state is not asked.
  if (!group) return nullptr;
  const net::PeerGroupRates rates = group->rates();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ClassClosure* infoClass = top->getClassById(p::cls::NetGroupInfo);
  // Slot 0 is the receiver and is not counted in the argument count, so rates.values[0] travels in
  // argv[1] and the array is one longer than the number passed to construct.
  Atom argv[1 + std::size(rates.values)] = {kNullObjectAtom};
  for (size_t i = 0; i < std::size(rates.values); ++i) argv[i + 1] = core()->doubleToAtom(rates.values[i]);
  return atomObjectOrNull(infoClass->construct(int32_t(std::size(rates.values)), argv));
}

String* NetGroupObject::localCoverageFrom() {
  return core()->newStringFromUtf8WithLength(connectedGroup().localCoverageFrom());
}

String* NetGroupObject::localCoverageTo() {
  return core()->newStringFromUtf8WithLength(connectedGroup().localCoverageTo());
}

String* NetGroupObject::convertPeerIDToGroupAddress(String* peerID) {
  // The group is checked before the argument is looked at, so an unconnected group throws even for
  // a null peerID. On a connected one null is converted as the empty string.
  net::NetGroup& group = connectedGroup();
  return core()->newStringFromUtf8WithLength(
      group.convertPeerIdToGroupAddress(peerID ? toUtf8String(peerID) : ""));
}

void NetGroupObject::dispatchGroupStatus(const net::StatusEvent& event) {
  // A field naming a group or stream holds its script object: a group's
  // own field is this object.
  constexpr size_t kMostValues = 4;
  // The event's names are copied into strings because the dispatch takes C strings; the copies
  // have to live until dispatchNetStatus returns.
  std::string names[kMostValues];
  // One slot more than the most values, all null at first, so the list of names ends in a null
  // even when all four places are filled.
  const char* namePointers[kMostValues + 1] = {};
  Atom values[kMostValues] = {};
  size_t count = 0;
  if (!event.field.empty()) {
    names[count] = std::string(event.field);
    values[count++] = event.fieldTarget
                          ? asAtom()
                          : core()->newStringFromUtf8WithLength(std::string(event.fieldText))->asAtom();
  }
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  for (const net::StatusValue& value : event.values) {
    // The event's own field uses one of the four places: with it, three further values fit and a
    // fourth is left out without an error; without it, four fit.
    if (count == kMostValues) break;
    names[count] = std::string(value.name);
    switch (value.kind) {
      case net::StatusValue::kNumber:
        values[count] = core()->doubleToAtom(value.number);
        break;
      case net::StatusValue::kText:
        values[count] = core()->newStringFromUtf8WithLength(std::string(value.text))->asAtom();
        break;
      case net::StatusValue::kBoolean:
        values[count] = value.boolean ? kTrueAtom : kFalseAtom;
        break;
      case net::StatusValue::kMessage: {
        // A message from a peer that does not decode drops the event.
        Atom decoded = kUndefinedAtom;
        // Decoding runs behind a boundary because the bytes come from another peer: an error
        // raised by short data ends here and not in the native group's code.
        const bool read = runAtFrameBoundary(
            core(), [&] { decoded = GroupMessageInput(value.message, top).readMessage(); },
            [](Exception*) {});
        if (!read) return;
        values[count] = decoded;
        break;
      }
    }
    ++count;
  }
  for (size_t i = 0; i < count; ++i) namePointers[i] = names[i].c_str();
  const std::string code(event.code);
  const std::string level(event.level);
  const std::string description(event.description);
  // An empty description is passed as null, so it counts as absent and not as an empty text.
  dispatchNetStatus(code.c_str(), level.c_str(), description.empty() ? nullptr : description.c_str(), nullptr,
                    namePointers, values, false, nullptr);
}

}  // namespace velmora
