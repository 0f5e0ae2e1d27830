// The native half of plumo.net.NetGroup. The script object is a bridge
// (AvmBridgeObject) whose classic peer, reached through the classic
// NetGroup native (id 2108), holds the native group (net's NetGroupPlus)
// as its native data: the compiled members send every group operation by
// number through invoke, and the few natives of the class (info, the
// coverage getters, convertPeerIDToGroupAddress) read the group directly.
// The script object is the group's ScriptGroup: its statuses arrive as
// "netStatus" events. The constructor makes the peer through the classic
// "NetGroup" constructor and then the group with method 203 on it, over the
// script connection's classic peer.
//
// Invariants: every native but the constructor needs the classic peer
// (Error 2154 without one); the native group's connection must be
// connected for the coverage and address natives (ArgumentError 2126).
// The object and its native group forget each other before either goes
// (groupGone, NetGroupPlus::forgetScriptGroup), so no event reaches a
// script object through a group that is gone, and the object's
// destruction removes its group through its peer.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"
#include "net/media/connection/NetGroup.h"

namespace classic {
class ScriptObject;
struct ScriptAtom;
}  // namespace classic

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
  ~NetGroupObject() override;

  // The native constructor: TypeError #2007 for a null connection,
  // ArgumentError #2126 for one that is not connected and #2129 (naming
  // the specifier) for one whose peer-to-peer side is not up; then the
  // peer and the native group, which joins the specifier's group.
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

  // The script function a classic function object stands for, called
  // with the classic value converted (the responder call: an exception is
  // reported, not passed on); false when the object stands for no
  // function. The native group's callback into script: the net floor
  // cannot hold classic values, so it lives on this side.
  bool callScriptFunction(classic::ScriptObject* function, const classic::ScriptAtom& value);

  // --- ScriptGroup ---
  void dispatchGroupStatus(const net::StatusEvent& event) override;
  void groupGone() override {
    m_groupGone = true;
    m_nativeGroup = nullptr;
  }
  [[noreturn]] void refuseOperation() override;

 private:
  // Error #2154 without a classic peer.
  void requirePeer();
  // The group of a connected connection; #2154 or #2126 otherwise.
  net::NetGroup& connectedGroup();

  // The group the construction made, until it goes: what the destructor
  // tells to forget this object, whatever became of the peer.
  net::NetGroup* m_nativeGroup = nullptr;
  bool m_groupGone = false;
};

}  // namespace velmora
