// SecurityClass: the class object of plumo.system.Security (player class
// 90), which has no instances, and its static natives: the domain grants
// and the policy file handed to the security layer with the calling code's
// context current, the exact-settings and classic-movie loading switches,
// the sandbox type, the settings panel, and the sandbox bridge's argument
// copies.
//
// Invariants: every native that needs the calling code's context takes it
// from PlayerToplevel::currentSecurityContext (SecurityError #2000 when no
// code runs); no request reaches the security layer when a check fails;
// what reaches it goes through SecurityServices, whose base is the
// player's own and which tests replace.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/Security.h"
#include "vm/abc/aot/convention/AotTypes.h"

class CorePlayer;

namespace player {
class SecurityContext;
struct SecurityCall;
}  // namespace player

namespace velmora {

class ArrayObject;
class PlayerAvmCore;
class PlayerToplevel;
class Toplevel;

// What the security natives hand on. The base is the player's: the
// security layer's classic security call, the player's settings manager
// (which shows no panel on this platform), and the sandbox bridge's value
// copy (SandboxBridge.h): AMF3 written by the giving side, read by the
// receiving one.
class SecurityServices {
 public:
  virtual ~SecurityServices() = default;
  // Runs with the calling code's context current.
  virtual void securityRequest(player::SecurityCall& request);
  // Panel -1 (default) to 5.
  virtual void showSettings(PlayerAvmCore& core, int32_t panel);
  // One value from the giving top level into the receiving one.
  virtual Atom copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving);

  // Null unless the target is an object and the array is there; else a new
  // Array of the target's top level holding the copies at the same indexes.
  ArrayObject* duplicateBridgeInputArguments(Atom target, ArrayObject* arguments, Toplevel* running);
  // Null unless the source is an object; else the value copied from the
  // source's top level into the running one.
  Atom duplicateBridgeOutputArgument(Atom source, Atom value, Toplevel* running);
};

class SecurityClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Security;

  explicit SecurityClass(VTable* cvtable);

  // No instances: ArgumentError #2012 naming the class.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The services the natives use; the player's unless a test sets its own.
  SecurityServices& services() { return m_services ? *m_services : m_playerServices; }
  void setServices(SecurityServices* services) { m_services = services; }

  // The panel number of a settings panel name, compared case-sensitively in
  // the order of the panel table; false for a name it lacks.
  static bool panelNumber(String* name, int32_t& number);
  // The name of a sandbox kind, the empty String for a kind outside 0 to 5.
  static String* sandboxTypeString(AvmCore* core, int32_t kind);

  // ---- the static natives, in their native forms ----
  void allowDomain(const Atom* domains, uint32_t count);
  void allowInsecureDomain(const Atom* domains, uint32_t count);
  void loadPolicyFile(String* url);
  AotBool exactSettings();
  void setExactSettings(AotBool value);
  AotBool disableAVM1Loading();
  void setDisableAVM1Loading(AotBool value);
  void showSettings(String* panel);
  String* sandboxType();
  ArrayObject* duplicateSandboxBridgeInputArguments(Atom toplevel, ArrayObject* arguments);
  Atom duplicateSandboxBridgeOutputArgument(Atom toplevel, Atom argument);

 private:
  PlayerToplevel* playerToplevel() const;
  // The calling code's context: SecurityError #2000 when no code runs or
  // the running code has none.
  player::SecurityContext* callingContext() const;
  CorePlayer& player() const;
  PlayerAvmCore& playerCore() const;
  // allowDomain and allowInsecureDomain: the steps of both, by request kind.
  void grantDomains(int32_t kind, const Atom* domains, uint32_t count);
  // The top level of the calling code, through its code context's domain.
  Toplevel* runningToplevel() const;

  SecurityServices m_playerServices;
  SecurityServices* m_services = nullptr;
};

}  // namespace velmora
