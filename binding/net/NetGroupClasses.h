// The native half of plumo.net.NetGroup. The script object is a bridge
// (AvmBridgeObject) whose classic peer, reached through the classic
// NetGroup native (id 2108), holds the native group (net's NetGroupPlus)
// as its native data: the compiled members send every group operation by
// number through invoke, and the few natives of the class (info, the
// coverage getters, convertPeerIDToGroupAddress) read the group directly.
// The script object is the group's ScriptGroup: its statuses arrive as
// "netStatus" events.
//
// Invariants: every native but the constructor needs the classic peer
// (Error 2154 without one); the native group's connection must be
// connected for the coverage and address natives (ArgumentError 2126).
// The native group forgets the script object before it goes (groupGone),
// so no event reaches a script object through a group that is gone.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"
#include "net/media/connection/NetGroup.h"

namespace velmora {

class NetGroupClass final : public PlayerClassClosure {
 public:
  explicit NetGroupClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class NetGroupObject final : public AvmBridgeObject, public ScriptGroup {
 public:
  static constexpr int32_t kClassicNativeId = 2108;

  NetGroupObject(VTable* ivtable, ScriptObject* prototype);

  // The native constructor: TypeError #2007 for a null connection, and
  // ArgumentError #2126 for one that is not connected.
  void ctor(ScriptObject* connection, String* groupspec);
  // The operation of that number on the peer (ASnative(2108, index)).
  Atom invoke(uint32_t index, const Atom* args, uint32_t count);
  // A NetGroupInfo of the group's eight rates; null without a group.
  ScriptObject* info();
  String* localCoverageFrom();
  String* localCoverageTo();
  String* convertPeerIDToGroupAddress(String* peerID);

  // The native group of the peer, or null.
  net::NetGroup* nativeGroup() const;

  // --- ScriptGroup ---
  void dispatchGroupStatus(const net::StatusEvent& event) override;
  void groupGone() override { m_groupGone = true; }
  [[noreturn]] void refuseOperation() override;

 private:
  // Error #2154 without a classic peer.
  void requirePeer();
  // The group of a connected connection; #2154 or #2126 otherwise.
  net::NetGroup& connectedGroup();

  bool m_groupGone = false;
};

}  // namespace velmora
