// ApplicationDomainObject, the native half of plumo.system.ApplicationDomain:
// a handle on a domain of definitions (a DomainEnv) with the top level its
// code sees and the security identity that guards it. Loaders put loaded
// code into such a domain; scripts look names up in it and lend a byte array
// as the domain's fast memory.
//
// Invariants: several objects may stand for one DomainEnv (currentDomain and
// parentDomain make a new one each call), so no object state but the four
// fields below exists; definitions and domain memory are reached only when
// the running code may script the domain's security context, and a domain
// made by script has none until a load binds it.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class ScriptPlayer;
class SecurityContext;
}  // namespace player

namespace velmora {

class DomainEnv;
class LoadingSecurity;
class PlayerToplevel;

class ApplicationDomainObject final : public PlayerScriptObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ApplicationDomain;
  static constexpr uint32_t kMinDomainMemoryLength = 1024;

  using PlayerScriptObject::PlayerScriptObject;

  // ---- the natives ----
  // A new domain under the parent's, or under the system domain with a
  // fresh top level of its own when there is no parent.
  void ctor(ScriptObject* parentDomain);
  // Null for the system domain's children and for unbound objects.
  ScriptObject* parentDomain();
  // SecurityError #2047 ("getDefinition") across sandboxes, TypeError #2007
  // ("definitionName") for null, ReferenceError #2131 for a missing name;
  // null while the access rule lacks a part.
  Atom getDefinition(String* name);
  // False wherever getDefinition would fail or answer null.
  AotBool hasDefinition(String* name);
  // The attached byte array or null; #2047 ("globalMemory") across sandboxes.
  ScriptObject* domainMemory();
  // Null restores the private 1024 bytes; a byte array that refuses the
  // domain as its subscriber is Error #1504 and changes nothing.
  void setDomainMemory(ScriptObject* value);

  // ---- what the loaders use ----
  void bind(DomainEnv* domainEnv, PlayerToplevel* toplevel, player::SecurityContext* securityContext,
            const void* securityDomain);
  // A new domain under the system domain, in a top level of its own made
  // for code of the movie under the context, which guards the domain.
  void bindWithOwnToplevel(player::ScriptPlayer* movie, player::SecurityContext* context,
                           const void* securityDomain);
  void setSecurityContext(player::SecurityContext* context) { m_securityContext = context; }
  DomainEnv* domainEnv() const { return m_domainEnv; }
  PlayerToplevel* domainToplevel() const { return m_toplevel; }
  player::SecurityContext* securityContext() const { return m_securityContext; }
  const void* securityDomain() const { return m_securityDomain; }

 private:
  enum class Access { kMissing, kRefused, kAllowed };
  // The rule the four definition and memory natives share.
  Access access(player::SecurityContext** caller);
  [[noreturn]] void throwRefused(const char* what, player::SecurityContext* caller);

  DomainEnv* m_domainEnv = nullptr;      // collected
  PlayerToplevel* m_toplevel = nullptr;  // collected
  // The player's contexts outlive the script objects that name them.
  player::SecurityContext* m_securityContext = nullptr;
  // Compared, never followed: the identity of the creating code's domain.
  const void* m_securityDomain = nullptr;
};

class ApplicationDomainClass final : public PlayerClassClosure {
 public:
  explicit ApplicationDomainClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // ---- the static natives ----
  // A new object for the running code's domain; #2000 when no code runs.
  ScriptObject* currentDomain();
  uint32_t minDomainMemoryLength() { return ApplicationDomainObject::kMinDomainMemoryLength; }

  // A new unbound object of the class.
  ApplicationDomainObject* newDomainObject();
};

}  // namespace velmora
