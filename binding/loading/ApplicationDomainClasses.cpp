// The application-domain natives (see ApplicationDomainClasses.h).
#include "binding/loading/ApplicationDomainClasses.h"

#include <string_view>

#include "gc/barriers/WriteBarrier.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/loading/LoadingSecurity.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

// The cast is unchecked, so the object must belong to a player top level.
PlayerToplevel* playerToplevel(ScriptObject* object) {
  return static_cast<PlayerToplevel*>(object->toplevel());
}

// "Vector.<T>" and "pkg::Vector.<T>": names the lookup resolves by applying a type.
bool isVectorName(String* name) {
  // The view below only points into this copy, so the copy must stay in scope until the tests are
  // done.
  const Utf8StringCopy copy(name);
  const std::string_view text(copy.c_str(), size_t(copy.length()));
  // "Vector.<" has 8 characters and ">" one more, so a length above 9 demands something between
  // the brackets: "Vector.<int>" (12) passes, "Vector.<>" (9) does not.
  return text.size() > 9 && text.back() == '>' && text.find("Vector.<") != std::string_view::npos;
}

}  // namespace

// ---- ApplicationDomainObject ----

void ApplicationDomainObject::bind(DomainEnv* domainEnv, PlayerToplevel* toplevel,
                                   player::SecurityContext* securityContext, const void* securityDomain) {
  // The environment and the top level are collected objects, so their slots are written through
  // the barrier; the two security pointers are stored plainly.
  gc::writeBarrier(&m_domainEnv, domainEnv);
  gc::writeBarrier(&m_toplevel, toplevel);
  m_securityContext = securityContext;
  m_securityDomain = securityDomain;
}

// Both branches leave the new domain without a security context, so access() answers kMissing and
// lookups give null or false until LoaderObject::beginLoad sets one.
void ApplicationDomainObject::ctor(ScriptObject* parentObject) {
  auto* parent = static_cast<ApplicationDomainObject*>(parentObject);
  auto* core = PlayerAvmCore::of(this->core());
  PlayerToplevel* top = playerToplevel(this);
  PlayerCodeContext* running = top->currentCodeContext();
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(core, own);
  Domain* systemDomain = core->playerPool()->domain;
  // Recorded even though no context is: LoaderObject::load compares this identity with the
  // caller's and refuses a domain that differs. It is null when no code runs.
  const void* securityDomain = running ? security.defaultSecurityDomain(running->securityContext) : nullptr;
  if (!parent) {
    bindWithOwnToplevel(running ? running->movie : nullptr, running ? running->securityContext : nullptr,
                        securityDomain);
    // A domain made by script is bound to a context by the load that first uses it.
    m_securityContext = nullptr;
    return;
  }
  // A child shares its parent's top level and chains its environment to the parent's. An unbound
  // parent has no environment, so the new Domain then hangs under the system domain and its
  // environment has no base.
  DomainEnv* parentEnv = parent->m_domainEnv;
  auto* domain = new (core->gc()) Domain(core, parentEnv ? parentEnv->domain : systemDomain);
  bind(new (core->gc()) DomainEnv(core, domain, parentEnv), parent->m_toplevel, nullptr, securityDomain);
}

void ApplicationDomainObject::bindWithOwnToplevel(player::ScriptPlayer* movie,
                                                  player::SecurityContext* context,
                                                  const void* securityDomain) {
  auto* core = PlayerAvmCore::of(this->core());
  DomainEnv* libraryEnv = nullptr;
  // The callback must have run by the time this call returns, because it is what fills libraryEnv,
  // the base of the environment made below.
  PlayerToplevel* toplevel = core->makeDomainToplevel(
      movie, context, [&](PlayerToplevel*, DomainEnv* fresh) { libraryEnv = fresh; });
  auto* domain = new (core->gc()) Domain(core, core->playerPool()->domain);
  bind(new (core->gc()) DomainEnv(core, domain, libraryEnv), toplevel, context, securityDomain);
}

// Answers a fresh handle on the environment one step up, not the object the script passed to the
// constructor. With B made under A, and A made without a parent, B's parent is a new handle on A's
// environment, while A itself answers null.
ScriptObject* ApplicationDomainObject::parentDomain() {
  if (!m_toplevel || !m_domainEnv) return nullptr;
  DomainEnv* parentEnv = m_domainEnv->base;
  // The system domain (the player library's, above the builtin block) is never handed out.
  Domain* systemDomain = PlayerAvmCore::of(core())->playerPool()->domain;
  if (!parentEnv || !parentEnv->base || parentEnv->domain == systemDomain) return nullptr;
  auto* cls = static_cast<ApplicationDomainClass*>(playerToplevel(this)->getClassById(kClassId));
  ApplicationDomainObject* made = cls->newDomainObject();
  // The handle takes this object's context, so access() judges it by the same rule as this object.
  // Its security domain identity stays null.
  made->bind(parentEnv, m_toplevel, m_securityContext, nullptr);
  return made;
}

// The caller is filled in only when running code and a guarding context both exist, so it is set
// whenever the answer is kRefused and throwRefused can name its URL.
ApplicationDomainObject::Access ApplicationDomainObject::access(player::SecurityContext** caller) {
  *caller = nullptr;
  if (!m_toplevel) return Access::kMissing;
  // The running code is asked of the top level this object was made in; m_toplevel is the one the
  // domain's code sees, and the two can differ.
  PlayerCodeContext* running = playerToplevel(this)->currentCodeContext();
  if (!running || !m_securityContext) return Access::kMissing;
  *caller = running->securityContext;
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(PlayerAvmCore::of(core()), own);
  return security.mayScript(running->securityContext, m_securityContext) ? Access::kAllowed
                                                                         : Access::kRefused;
}

// Call it only after access() answered kRefused, since both contexts are turned into URLs here.
// The message arguments are the native's name, the caller's URL and the domain's URL, in that
// order.
void ApplicationDomainObject::throwRefused(const char* what, player::SecurityContext* caller) {
  AvmCore* c = core();
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(PlayerAvmCore::of(c), own);
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationAccessError,
                                c->internLatin1(what), c->newStringFromUtf8WithLength(security.url(caller)),
                                c->newStringFromUtf8WithLength(security.url(m_securityContext)));
}

// Access is settled before the name is looked at, so a null name on a domain without a context
// answers null instead of throwing the TypeError.
Atom ApplicationDomainObject::getDefinition(String* name) {
  player::SecurityContext* caller = nullptr;
  const Access allowed = access(&caller);
  if (allowed == Access::kMissing) return kNullObjectAtom;
  if (allowed == Access::kRefused) throwRefused("getDefinition", caller);
  if (!name) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1("definitionName"));
  // A plain name that nothing defines is this native's own #2131 (the
  // package function's lookup reports #1065).
  const Multiname multiname = m_toplevel->parseQualifiedName(name);
  // Vector names skip this test because the plain lookup knows no definition called, say,
  // "Vector.<int>"; getDefinitionByName resolves them below.
  if (!isVectorName(name) && !m_domainEnv->findDefinition(multiname)) {
    m_toplevel->throwReferenceErrorId(kNoDomainForDefinitionError, &multiname);
  }
  return m_toplevel->getDefinitionByName(m_domainEnv, name);
}

// This query raises none of getDefinition's errors itself: a null name, a missing part and a
// refused caller all fold into false before the lookup.
AotBool ApplicationDomainObject::hasDefinition(String* name) {
  player::SecurityContext* caller = nullptr;
  if (!name || access(&caller) != Access::kAllowed) return false;
  return m_toplevel->hasDefinition(m_domainEnv, name);
}

ScriptObject* ApplicationDomainObject::domainMemory() {
  player::SecurityContext* caller = nullptr;
  const Access allowed = access(&caller);
  if (allowed == Access::kMissing) return nullptr;
  if (allowed == Access::kRefused) throwRefused("globalMemory", caller);
  return m_domainEnv->memoryProvider();
}

// Without a context or running code the assignment is dropped silently, so a script-made domain
// takes no memory before a load has bound it.
void ApplicationDomainObject::setDomainMemory(ScriptObject* value) {
  player::SecurityContext* caller = nullptr;
  const Access allowed = access(&caller);
  if (allowed == Access::kMissing) return;
  if (allowed == Access::kRefused) throwRefused("globalMemory", caller);
  if (!m_domainEnv->setGlobalMemory(value)) toplevel()->throwErrorOfClass(ErrorClass::kError, kEndOfFile);
}

// ---- ApplicationDomainClass ----

ScriptObject* ApplicationDomainClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The first argument sizes the allocation; the other two go to the object's constructor.
  return ScriptObject::createSized<ApplicationDomainObject>(ivtable, ivtable, prototype);
}

// Goes round the script constructor, which would create another Domain. The four fields are still
// null afterwards, so the maker has to call bind or bindWithOwnToplevel before handing the object
// out.
ApplicationDomainObject* ApplicationDomainClass::newDomainObject() {
  return static_cast<ApplicationDomainObject*>(createInstance(instanceVTable(), prototypePtr()));
}

ScriptObject* ApplicationDomainClass::currentDomain() {
  PlayerToplevel* top = playerToplevel(this);
  PlayerCodeContext* running = top->currentCodeContext();
  // The throw must leave the function, as running is dereferenced below.
  if (!running) top->throwErrorOfClass(ErrorClass::kSecurityError, kNoSecurityContextError);
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(PlayerAvmCore::of(core()), own);
  ApplicationDomainObject* made = newDomainObject();
  // No Domain is created: the handle wraps the environment the running code already uses, so
  // definitions found through it are that code's own.
  made->bind(running->domainEnv, top, running->securityContext,
             security.defaultSecurityDomain(running->securityContext));
  return made;
}

}  // namespace velmora
