/*
 * Gives scripts the object that stands for the security domain of the code now running.
 * currentDomain returns the object cached in the domain record or, when there is none, permits one
 * construction and starts it. createInstance uses up that permission and stores the new object in
 * the record, where the next request finds it. Both look the domain up through callingDomain, so
 * the permission and its use meet in the same record only while the current context stays the
 * same.
 */
#include "binding/system/SecurityDomainClasses.h"

#include "gc/collector/GC.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/core/PlayerToplevel.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"

namespace velmora {

namespace {

// The current domain of the calling code's context, or null.
player::SecurityDomain* callingDomain(PlayerToplevel* top) {
  player::SecurityContext* context = top->currentSecurityContext();
  return context ? context->getSecurityDomain(player::SecurityContext::kCurrentDomain) : nullptr;
}

}  // namespace

ScriptObject* SecurityDomainClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  player::SecurityDomain* domain = callingDomain(static_cast<PlayerToplevel*>(toplevel()));
  if (domain) {
    if (!domain->constructionPermitted()) throwCannotInstantiate(this);
    // Cleared before the allocation, so one permission makes one object, whatever happens during
    // the construction.
    domain->setConstructionPermitted(false);
  }
  auto* made = ScriptObject::createSized<SecurityDomainObject>(ivtable, ivtable, prototype, domain);
  if (domain) domain->setScriptObject(made);
  return made;
}

ScriptObject* SecurityDomainClass::currentDomain() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SecurityDomain* domain = callingDomain(top);
  if (!domain) return nullptr;
  if (void* cached = domain->scriptObject()) return static_cast<ScriptObject*>(cached);
  // The permission never outlives this construction, also when it fails.
  struct Permission {
    player::SecurityDomain* domain;
    explicit Permission(player::SecurityDomain* d) : domain(d) { domain->setConstructionPermitted(true); }
    ~Permission() { domain->setConstructionPermitted(false); }
  } permission(domain);
  return top->constructWithSignature(top->getClassById(abc::player::cls::SecurityDomain));
}

SecurityDomainObject::SecurityDomainObject(VTable* ivtable, ScriptObject* prototype,
                                           player::SecurityDomain* domain)
    : PlayerScriptObject(ivtable, prototype) {
  // The barrier reports the stored pointer to the collector, which a plain assignment would not
  // do.
  gc::GC::writeBarrier(gc(), this, &m_domain, domain);
}

}  // namespace velmora
