// ExternalInterfaceClass: the native half of plumo.external.ExternalInterface
// (class 46), and the callbacks that scripts register for the host to call.
// This player has no host: `available` is false, the object id is null and
// every outgoing call or evaluation answers null once its checks pass. The
// outgoing texts go through the player's callback registry, which owns the
// host interface and offers the bridge script once per player.
//
// Invariants: an outgoing evaluation from content that may not script the
// host raises SecurityError #2060, an outgoing call returns null quietly;
// an empty text consults no check. A callback may replace one of the same
// name only when its registering content may access the other's (#2059
// otherwise, the old one kept). A callback holds its function by a counted
// reference and is a root of the player's collector while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gc/roots/GCRoot.h"
#include "player/core/ExternalCallbacks.h"
#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/ExternalInterface.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace player {
class SecurityContext;
}

namespace velmora {

class ArrayObject;
class PlayerToplevel;

// One name a script registered, with its function, in the player's list
// of external callbacks beside the classic ones. It stays when a classic
// timeline goes.
class ExternalCallbackAS3 final : public player::ExternalCallback {
 public:
  ExternalCallbackAS3(gc::GC* gc, std::string name, player::SecurityContext* context, ScriptObject* function);

  ScriptObject* function() const { return m_function; }

  // Calls the function with a null receiver and (request, arguments), the
  // arguments an Array or null; the result as UTF-8 when it is a String,
  // nothing otherwise. Runs script: the host-call layer that calls it
  // brackets it with its exception frame.
  std::optional<std::string> invoke(const std::string& request, Atom arguments);
  // The host's call without an argument Array: null in its place.
  std::optional<std::string> invoke(const std::string& request) override;
  bool survivesTimelineUnload() const override { return true; }

 private:
  ScriptObject* m_function;  // counted by the base
};

// The registry's question before a host call: whether the calling content
// may script the host. The raising form (evaluations and the bridge script)
// raises SecurityError #2060, naming the caller and the host page, in place
// of answering false; the quiet form (calls) answers false.
class OutboundScriptingSecurityCheckerAS3 final : public player::OutboundScriptingSecurityChecker {
 public:
  enum class Refusal { kQuiet, kRaises };
  OutboundScriptingSecurityCheckerAS3(PlayerToplevel* toplevel, Refusal refusal)
      : m_toplevel(toplevel), m_refusal(refusal) {}
  bool check(CorePlayer* player, player::SecurityContext* context) override;

 private:
  PlayerToplevel* m_toplevel;
  Refusal m_refusal;
};

class ExternalInterfaceClass final : public StaticClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ExternalInterface;

  using StaticClassClosure::StaticClassClosure;

  AotBool available() { return 0; }
  AotBool activeX() { return 0; }
  String* objectID() { return nullptr; }
  void _initJS();
  String* _evalJS(String* expression);
  String* _callOut(String* request);
  void _addCallback(String* functionName, ScriptObject* closure);
  ArrayObject* _getPropNames(Atom object);

 private:
  PlayerToplevel* playerToplevel();
  // The player's callback registry, which reaches the host; null in a
  // core without one.
  player::ExternalCallbacks* registry();
  // The text handed to the registry's evaluate or invoke path with the
  // checker; the host's answer as a String, null for none.
  String* callHost(String* text, bool evaluate);
};

}  // namespace velmora
