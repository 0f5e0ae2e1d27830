// The script NetGroup over its classic peer and native group (see the
// header).
#include "binding/net/NetGroupClasses.h"

#include <string>
#include <string_view>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ScriptObject.h"
#include "library/player/playerAbc/net/NetGroup.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace p = abc::player;

namespace {

[[noreturn]] void throwError(PlayerToplevel* top, ClassClosure* errorClass, int32_t id) {
  PlayerAvmCore::of(top->core())->throwPlayerError(errorClass, id);
}

}  // namespace

ScriptObject* NetGroupClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NetGroupObject>(ivtable, ivtable, prototype);
}

NetGroupObject::NetGroupObject(VTable* ivtable, ScriptObject* prototype)
    : AvmBridgeObject(ivtable, prototype) {}

void NetGroupObject::ctor(ScriptObject* connection, String* /*groupspec*/) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(connection ? connection->asAtom() : kNullObjectAtom, "connection");
  // Making the native group through a script connection's peer is not
  // written yet, so every connection is refused as not connected and no
  // group is made.
  throwError(top, top->argumentErrorClass(), kNetConnectionObjectConnectedError);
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

net::NetGroup* NetGroupObject::nativeGroup() const {
  classic::ScriptObject* peer = bridgedObject();
  if (m_groupGone || !peer || peer->kind() != classic::kNetGroupObjectKind) return nullptr;
  return static_cast<net::NetGroup*>(peer->nativeData());
}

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
  if (!group) return nullptr;
  const net::PeerGroupRates rates = group->rates();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ClassClosure* infoClass = top->getClassById(p::cls::NetGroupInfo);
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
  net::NetGroup& group = connectedGroup();
  return core()->newStringFromUtf8WithLength(
      group.convertPeerIdToGroupAddress(peerID ? toUtf8String(peerID) : ""));
}

void NetGroupObject::dispatchGroupStatus(const net::StatusEvent& event) {
  // A field naming a group or stream holds its script object: a group's
  // own field is this object.
  dispatchCoreStatus(
      event, event.fieldTarget ? asAtom()
                               : core()->newStringFromUtf8WithLength(std::string(event.fieldText))->asAtom());
}

}  // namespace velmora
