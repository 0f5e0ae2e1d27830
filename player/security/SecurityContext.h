// SecurityContext: the security identity of one piece of loaded content (a
// movie, a dynamic child, an imported library, the hosting page, the
// player's own user interface): its URL, movie version, ActionScript 3
// flag and the exact and loose SecurityDomain it belongs to. Every security
// decision starts from a context.
//
// Invariants: a context of version 7 and above has no loose domain; the
// current domain is the exact one when usesExactDomain, else the loose one.
// The table's context list does not keep a context alive: the context owns
// its list element and unlinks it in its destructor, which touches no other
// collected object (its domains and parent may be finalized already).
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "player/security/AllowList.h"
#include "player/url/UrlResolution.h"

namespace gc {
class RCObject;
}

namespace player {

class SObject;
class ScriptPlayer;
struct ScriptPlayerHandle;
class SecurityContextTable;
class SecurityDecisionCallout;
class SecurityDomain;
struct SecurityContextListElt;

class SecurityContext : public gc::GCFinalizedTracedObject {
 public:
  // Selectors of getSecurityDomain.
  static constexpr int kCurrentDomain = 0, kLooseDomain = 1, kExactDomain = 2;

  SecurityContext(SecurityContextTable* table, const net::UrlResolution& url, int32_t version, bool isAS3,
                  SecurityDomain* exactDomain, SecurityDomain* looseDomain);
  ~SecurityContext() override;
  SecurityContext(const SecurityContext&) = delete;
  SecurityContext& operator=(const SecurityContext&) = delete;

  // 2 the exact domain, 1 the loose one, 0 the current one.
  SecurityDomain* getSecurityDomain(int selector) const;
  bool usesExactDomain() const { return isPrivileged() || m_version > 6; }
  bool isPrivileged() const;
  // The kind of the current domain (remote when there is none) and its name.
  int32_t sandboxType() const;
  const char* sandboxTypeName() const;
  // The current domain is the application sandbox or the runtime's.
  bool isApplicationSandbox() const;
  bool isApplicationOrRuntimeDomain() const;
  SecurityDecisionCallout* getDecisionCallout() const;
  gc::RCObject* classicGlobal() const;

  // The content's own URL, and the URL it acts for: a delegating context
  // follows its parents; an import context answers the library's URL.
  const PlumoString& urlString() const { return m_url.m_url; }
  const char* urlText() const { return m_url.m_url.c_str(); }
  const net::UrlResolution& url() const { return m_url; }
  const PlumoString& effectiveUrlString() const;
  const char* effectiveUrlText() const { return effectiveUrlString().c_str(); }
  const PlumoString& baseUrlString() const;
  // The protocol code of the effective URL (player/url's codes).
  int32_t effectiveUrlProtocol() const;

  int32_t version() const { return m_version; }
  // Ignored for a privileged context when v is 6 or less.
  void setVersion(int32_t v);
  bool isAS3() const { return m_isAS3; }
  bool isDynamic() const { return m_dynamic; }
  bool isCopy() const { return m_isCopy; }
  bool isRestricted() const { return m_restricted; }
  bool delegates() const { return m_delegates; }
  bool hasAltUrl() const { return m_hasAltUrl; }
  SecurityContext* parent() const { return m_parent; }
  SecurityContext* original() const { return m_original; }
  bool rootTrusted() const { return m_rootTrusted; }
  void setRootTrusted(bool value) { m_rootTrusted = value; }
  bool accessGranted() const { return m_accessGranted; }
  void setAccessGranted(bool value) { m_accessGranted = value; }
  // 0 none, 1 every access to this context is allowed, any other value
  // every access is refused.
  int32_t accessOverride() const { return m_accessOverride; }
  void setAccessOverride(int32_t value) { m_accessOverride = value; }

  // The exact-settings switch: the context's own pair above version 7, else
  // its current domain's; a set is ignored once locked.
  bool getExactSettings() const;
  void setExactSettings(bool value);
  bool isExactSettingsLocked() const;
  void lockExactSettings();

  // The movie the context belongs to, or null (also once it is gone).
  ScriptPlayer* getScriptPlayer() const;
  SObject* displayRoot() const { return m_displayRoot; }
  void setDisplayRoot(SObject* object);
  const void* owner() const { return m_owner; }
  void setOwner(const void* owner);
  SecurityContextTable* table() const { return m_table; }

  // Contexts of one access group count as one for the quick access check
  // of classic lookups; a context is its own group until linked.
  const SecurityContext* accessGroup() const { return m_accessGroup ? m_accessGroup : this; }
  void setAccessGroup(SecurityContext* group);
  // The level-restriction byte: "_level" names do not resolve while set.
  bool levelAccessRestricted() const { return m_levelRestricted; }
  void setLevelAccessRestricted(bool value) { m_levelRestricted = value; }

  // Access result codes of checkAccess.
  static constexpr int32_t kAccessAllowed = 1, kAccessRefused = 2, kAccessPending = 3,
                           kAccessStreamRefused = 4, kAccessLocalRefused = 5;

  // May code running for this context reach into the target's content?
  // With report, a refusal is reported to the debugger and may note the
  // local-file notice; without, the rule is evaluated silently.
  bool canAccess(const SecurityContext* target, int32_t report) const;
  // The access result code (kAccess*; the target's override as it holds it).
  int32_t checkAccess(SecurityContext* target);
  // Content of version 8 and below that is not ActionScript 3 on both
  // sides reaches anything; else canAccess with report.
  bool canAccessLenient(const SecurityContext* target) const;
  // canAccessLenient against the root movie's context (none: allowed).
  bool canAccessStageOwner() const;
  // The same, refused to classic content when the root movie runs
  // ActionScript 3.
  bool canAccessRootMovie() const;

  // The domains this content admitted (allowDomain of version 8 and above,
  // and every wildcard).
  AllowList& allowList() { return m_allowList; }
  const AllowList& allowList() const { return m_allowList; }

 private:
  friend class SecurityContextTable;

  net::UrlResolution m_url;
  bool m_dynamic = false;
  bool m_isCopy = false;
  bool m_removed = false;  // its movie's main timeline lost its root: lookups pass it by
  bool m_restricted = false;
  bool m_accessGranted = false;
  int32_t m_version = 0;
  bool m_isAS3;
  bool m_hasAltUrl = false;
  bool m_delegates = false;
  bool m_rootTrusted = false;
  bool m_levelRestricted = false;
  SecurityContext* m_parent = nullptr;
  net::UrlResolution m_altUrl;
  int32_t m_accessOverride = 0;
  SecurityContext* m_original;
  SecurityContext* m_accessGroup = nullptr;
  SecurityDomain* m_exactDomain;
  SecurityDomain* m_looseDomain;
  SecurityContextTable* m_table;
  ScriptPlayerHandle* m_movie = nullptr;
  SObject* m_displayRoot = nullptr;
  const void* m_owner = nullptr;
  bool m_exactSettings = false;
  bool m_exactSettingsLocked = false;
  SecurityContextListElt* m_listElt = nullptr;
  AllowList m_allowList;
};

}  // namespace player
