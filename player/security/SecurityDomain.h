// SecurityDomain: the origin record of loaded content - its sandbox kind,
// the URL it was made for, exact or loose matching, the decision callout of
// its sandbox, the classic "_global" object of the domain and the classes
// its classic content registered (ClassNameTable.h). Movies of one
// origin share one domain; the player's SecurityContextTable finds or makes
// them.
//
// Invariant: the table's domain list does not keep a domain alive. Each
// domain owns its list element and unlinks it in its destructor; the
// destructor touches no other collected object (the callout and the
// classic global may be finalized already).
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "platform/sockets/PlatformSocketAddress.h"
#include "player/url/UrlResolution.h"
#include "player/security/AllowList.h"
#include "player/security/ClassNameTable.h"

namespace gc {
class GCWeakRef;
class RCObject;
}  // namespace gc

namespace player {

class PolicyFile;
class SecurityCallbackData;
class SecurityContextTable;
class SecurityDecisionCallout;
class SecurityHost;
class ZVGlobals;
struct SecurityDomainListElt;

// Sandbox kinds; scripts see their names.
enum SandboxType : int32_t {
  kSandboxRemote = 0,
  kSandboxLocalWithFile = 1,
  kSandboxLocalWithNetwork = 2,
  kSandboxLocalTrusted = 3,
  kSandboxRuntime = 4,
  kSandboxApplication = 5,
};

// The name of a sandbox kind ("remote" ... "application"); null for any
// other number.
const char* sandboxTypeName(int32_t kind);

class SecurityDomain : public gc::GCFinalizedTracedObject {
 public:
  // A domain of the kind for the URL, with the callout that the kind gets
  // (none for "remote" and unknown kinds, never the runtime's: see
  // makeRuntimeDomain). The table links it into its list.
  SecurityDomain(SecurityContextTable* table, ZVGlobals* globals, int32_t kind, const net::UrlResolution& url,
                 bool exact);
  ~SecurityDomain() override;
  SecurityDomain(const SecurityDomain&) = delete;
  SecurityDomain& operator=(const SecurityDomain&) = delete;

  int32_t sandboxType() const { return m_sandboxType; }
  const char* sandboxTypeName() const { return player::sandboxTypeName(m_sandboxType); }
  const net::UrlResolution& url() const { return m_url; }
  bool isExact() const { return m_exact; }
  bool isPrivileged() const { return m_privileged; }
  bool isApplicationSandbox() const { return m_sandboxType == kSandboxApplication; }
  bool isRuntimeDomain() const { return m_runtime; }
  SecurityDecisionCallout* callout() const { return m_callout; }
  SecurityContextTable* table() const { return m_table; }

  // Kind 4 with the runtime's callout, bound to the host's identity
  // strings; the runtime's start applies it to its root context's domain.
  void makeRuntimeDomain(SecurityHost* host);

  // Whether content at the URL text belongs to this domain: the player-UI
  // URL only to the privileged domain, then the callout's answer, then file
  // URLs to file domains, then the host comparison (exact or not).
  bool matchesUrl(const char* url, bool exact) const;

  // The cross-domain rule between two domains: the callouts' answers, the
  // secure flags, the host comparison, then the allow lists in order.
  static bool checkDomainAccess(SecurityDomain* accessor, SecurityDomain* target,
                                const AllowList* const* lists, int32_t listCount, bool report);

  // allowDomain of content of version 7 and below.
  AllowList& allowList() { return m_allowList; }
  const AllowList& allowList() const { return m_allowList; }

  // The classic "_global" object of the domain (a counted reference).
  gc::RCObject* classicGlobal() const { return m_classicGlobal; }
  void setClassicGlobal(gc::RCObject* global);

  // The classes classic content of the domain registered by linkage name.
  ClassNameTable& getNameTable() { return m_classNames; }
  const ClassNameTable& getNameTable() const { return m_classNames; }

  // The owner object of a domain made for one owner (compared only).
  const void* owner() const { return m_owner; }

  // The exact-settings switch of movies of version 7 and below.
  bool exactSettings() const { return m_exactSettings; }
  void setExactSettings(bool value) {
    if (!m_exactSettingsLocked) m_exactSettings = value;
  }
  bool isExactSettingsLocked() const { return m_exactSettingsLocked; }
  void lockExactSettings() { m_exactSettingsLocked = true; }

  // The user's answer for cross-domain data: 0 not asked, 1 asking, 2
  // refused, 3 granted.
  int32_t userPermission() const { return m_userPermission; }
  void setUserPermission(int32_t value) { m_userPermission = value; }
  // The records that wait for the user's answer, and the answer: the
  // permission becomes 3 (granted) or 2 and every waiting record completes.
  void addWaitingRecord(SecurityCallbackData* record);
  int32_t waitingCount() const { return m_waitingCount; }
  void answerUserPermission(bool granted);
  // Shutdown: the waiting records are destroyed without completion.
  void dropWaitingRecords();

  // The origin's meta-policies for its policy files (index 0 HTTP-type
  // files, 1 socket files): the value (0 none yet, 1 "all" to 5 "none")
  // and where it came from (0 nowhere yet, 1 to 5).
  struct MetaPolicyRecord {
    int32_t value = 0;
    int32_t source = 0;
  };
  MetaPolicyRecord& metaPolicy(int kind) { return m_metaPolicies[kind & 1]; }
  // The host's master policy file while one is known (the file clears it).
  PolicyFile* masterPolicyFile() const { return m_masterPolicyFile; }
  void setMasterPolicyFile(PolicyFile* file) { m_masterPolicyFile = file; }
  // The address the host's socket policy files last connected to.
  net::PlatformSocketAddress& socketAddress() { return m_socketAddress; }

  // The two references the script engine attaches (and the table clears).
  void* scriptRef(int index) const { return m_scriptRefs[index & 1]; }
  void setScriptRef(int index, void* object);

  // The one script object that stands for the domain, held weakly: null
  // before the first and after it was collected.
  void* scriptObject() const;
  void setScriptObject(void* object);
  // Allows exactly one native construction of that object: set by the
  // script side before it constructs one, cleared by the construction.
  bool constructionPermitted() const { return m_constructionPermitted; }
  void setConstructionPermitted(bool value) { m_constructionPermitted = value; }

 private:
  friend class SecurityContextTable;

  int32_t m_sandboxType;
  net::UrlResolution m_url;
  bool m_exact;
  bool m_privileged = false;
  bool m_runtime = false;
  SecurityDecisionCallout* m_callout = nullptr;
  ZVGlobals* m_globals;
  SecurityContextTable* m_table;
  gc::RCObject* m_classicGlobal = nullptr;
  ClassNameTable m_classNames;
  void* m_scriptRefs[2] = {};
  gc::GCWeakRef* m_scriptObject = nullptr;
  bool m_constructionPermitted = false;
  const void* m_owner = nullptr;
  int32_t m_userPermission = 0;
  bool m_exactSettings;
  bool m_exactSettingsLocked = false;
  SecurityDomainListElt* m_listElt = nullptr;
  AllowList m_allowList;
  SecurityCallbackData* m_waitingHead = nullptr;
  SecurityCallbackData* m_waitingTail = nullptr;
  int32_t m_waitingCount = 0;
  MetaPolicyRecord m_metaPolicies[2];
  PolicyFile* m_masterPolicyFile = nullptr;
  net::PlatformSocketAddress m_socketAddress;
};

}  // namespace player
