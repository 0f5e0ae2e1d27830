// The SecurityDomain class of the player library: scripts see each
// security domain of the player's security layer through exactly one
// object, made on demand by currentDomain and cached (weakly) in the
// domain record. Scripts cannot make one themselves: a construction is
// accepted only while the domain record permits one, which currentDomain
// sets just before it constructs.
//
// Invariant: a SecurityDomainObject of a domain is the domain's cached
// script object from its construction on; the object keeps its domain
// alive, the domain never keeps the object alive.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/SystemClasses.h"

namespace player {
class SecurityDomain;
}

namespace velmora {

class SecurityDomainClass final : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::SecurityDomain;

  explicit SecurityDomainClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}

  // The calling code's domain (SecurityError #2000 when no code runs) must
  // permit the construction, else ArgumentError #2012 naming the class;
  // the permission is used up and the new object becomes the domain's.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The static getter: the object of the calling code's current security
  // domain, made on the first request; null when the code has no context
  // or its context no domain.
  ScriptObject* currentDomain();
};

class SecurityDomainObject final : public PlayerScriptObject {
 public:
  SecurityDomainObject(VTable* ivtable, ScriptObject* prototype, player::SecurityDomain* domain);

  player::SecurityDomain* domain() const { return m_domain; }

 private:
  player::SecurityDomain* m_domain = nullptr;  // kept alive by this pointer
};

}  // namespace velmora
