// The context record: its domains, URLs, version and exact-settings pair.
#include "player/security/SecurityContext.h"

#include "player/core/PlayerMovies.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"

namespace player {

SecurityContext::SecurityContext(SecurityContextTable* table, const net::UrlResolution& url, int32_t version,
                                 bool isAS3, SecurityDomain* exactDomain, SecurityDomain* looseDomain)
    : m_url(url),
      m_isAS3(isAS3),
      m_original(nullptr),
      m_exactDomain(nullptr),
      m_looseDomain(nullptr),
      m_table(table) {
  gc::writeBarrier(&m_original, this);
  gc::writeBarrier(&m_exactDomain, exactDomain);
  gc::writeBarrier(&m_looseDomain, looseDomain);
  // Comes last because setVersion asks isPrivileged, which reads m_exactDomain; before the barrier
  // stores above that field is still null.
  setVersion(version);
}

SecurityContext::~SecurityContext() {
  // The table's detachAll has already released the movie handle and freed the list element when it
  // clears m_table, so nothing is left to undo.
  if (!m_table) return;
  if (m_listElt) m_table->unlinkContext(m_listElt);
  m_listElt = nullptr;
  // The table caches this pointer without keeping the context alive; once it is cleared, the next
  // getPlayerUIContext builds a fresh context instead of returning a dead one.
  if (m_table->m_playerUIContext == this) m_table->m_playerUIContext = nullptr;
  m_table->releaseMovie(this);
}

SecurityDomain* SecurityContext::getSecurityDomain(int selector) const {
  switch (selector) {
    case kExactDomain:
      return m_exactDomain;
    case kLooseDomain:
      return m_looseDomain;
    default:
      // For an unprivileged context, version 7 selects the exact domain and version 6 the loose
      // one. Either may be null, so callers check the result.
      return usesExactDomain() ? m_exactDomain : m_looseDomain;
  }
}

bool SecurityContext::isPrivileged() const { return m_exactDomain && m_exactDomain->isPrivileged(); }

int32_t SecurityContext::sandboxType() const {
  const SecurityDomain* domain = getSecurityDomain(kCurrentDomain);
  return domain ? domain->sandboxType() : kSandboxRemote;
}

const char* SecurityContext::sandboxTypeName() const { return player::sandboxTypeName(sandboxType()); }

bool SecurityContext::isApplicationSandbox() const { return sandboxType() == kSandboxApplication; }

bool SecurityContext::isApplicationOrRuntimeDomain() const {
  const int32_t kind = sandboxType();
  return kind == kSandboxApplication || kind == kSandboxRuntime;
}

SecurityDecisionCallout* SecurityContext::getDecisionCallout() const {
  const SecurityDomain* domain = getSecurityDomain(kCurrentDomain);
  return domain ? domain->callout() : nullptr;
}

gc::RCObject* SecurityContext::classicGlobal() const {
  const SecurityDomain* domain = getSecurityDomain(kCurrentDomain);
  return domain ? domain->classicGlobal() : nullptr;
}

namespace {

// The context whose URL a delegating chain acts for.
const SecurityContext* delegateOf(const SecurityContext* context) {
  while (context->delegates() && context->parent()) context = context->parent();
  // The walk ends at the first context that does not delegate or has no parent, so a dynamic child
  // of a dynamic child resolves to the content that started the chain.
  return context;
}

}  // namespace

// The alternative URL is read from the end of the chain, not from this context, so a dynamic child
// of an import context also answers the library's URL.
const PlumoString& SecurityContext::effectiveUrlString() const {
  const SecurityContext* context = delegateOf(this);
  return context->m_hasAltUrl ? context->m_altUrl.m_url : context->m_url.m_url;
}

const PlumoString& SecurityContext::baseUrlString() const { return delegateOf(this)->m_url.m_url; }

int32_t SecurityContext::effectiveUrlProtocol() const {
  const SecurityContext* context = delegateOf(this);
  return context->m_hasAltUrl ? context->m_altUrl.m_protocol : context->m_url.m_protocol;
}

void SecurityContext::setVersion(int32_t v) {
  // Keeps the player's own interface context, created with version 7, from being lowered when a
  // lookup or a takeover passes an older version.
  if (isPrivileged() && v <= 6) return;
  m_version = v;
  m_exactSettings = v > 7;
}

// From version 8 on, the switch belongs to the context alone. Contexts of version 7 or less read
// and write the one in their current domain, so a change made through one of them shows in the
// others of that domain; without a domain the answer is false.
bool SecurityContext::getExactSettings() const {
  if (m_version > 7) return m_exactSettings;
  const SecurityDomain* domain = getSecurityDomain(kCurrentDomain);
  return domain && domain->exactSettings();
}

void SecurityContext::setExactSettings(bool value) {
  if (m_version > 7) {
    if (!m_exactSettingsLocked) m_exactSettings = value;
  } else if (SecurityDomain* domain = getSecurityDomain(kCurrentDomain)) {
    domain->setExactSettings(value);
  }
}

bool SecurityContext::isExactSettingsLocked() const {
  if (m_version > 7) return m_exactSettingsLocked;
  const SecurityDomain* domain = getSecurityDomain(kCurrentDomain);
  return domain && domain->isExactSettingsLocked();
}

void SecurityContext::lockExactSettings() {
  if (m_version > 7) {
    m_exactSettingsLocked = true;
  } else if (SecurityDomain* domain = getSecurityDomain(kCurrentDomain)) {
    domain->lockExactSettings();
  }
}

ScriptPlayer* SecurityContext::getScriptPlayer() const {
  if (!m_movie || !m_table || !m_table->movies()) return nullptr;
  return m_table->movies()->handleMovie(m_movie);
}

void SecurityContext::setDisplayRoot(SObject* object) { gc::writeBarrier(&m_displayRoot, object); }

void SecurityContext::setOwner(const void* owner) { gc::writeBarrier(&m_owner, owner); }

void SecurityContext::setAccessGroup(SecurityContext* group) {
  // A context's own group is stored as null, which accessGroup turns back into this, so no context
  // holds a reference to itself here.
  gc::writeBarrier(&m_accessGroup, group == this ? nullptr : group);
}

}  // namespace player
