// Cross-scripting permission between contexts, the domain rule with its
// allow lists, the violation reports and the local-file notice.
#include <strings.h>

#include <chrono>
#include <cstring>
#include <string>

#include "player/security/PlayerSecurity.h"
#include "player/core/SettingsManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCall.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityUrl.h"

namespace player {

namespace {

// Decides whether one script context may reach into another and tells the host about refusals.
// SecurityContext::canAccess settles the cases that depend on sandbox, version and privilege, then
// leaves the rest to SecurityDomain::checkDomainAccess, which compares domains and walks the
// target's allow lists. performSecurityCall fills those lists, so its choice of list by content
// version must match the choice canAccess makes when reading. Refusals go through the report
// helpers to the accessor's table, which also shows the local-file notice. Domains hold the
// records that wait for the user's cross-domain answer.
const char* urlOf(const SecurityDomain* domain) {
  const char* url = domain ? domain->url().m_url.c_str() : nullptr;
  return url ? url : "";
}

// The accessor's domain supplies the table; without a domain or a table the violation goes
// unreported, and the verdict is not affected.
void report(const SecurityDomain* domain, int32_t kind, const char* first, const char* second) {
  if (domain && domain->table()) domain->table()->reportViolation(kind, first, second);
}

// Unlike the domain form, this one needs non-null contexts, because it reads the URL text of both.
void report(const SecurityContext* context, int32_t kind, const SecurityContext* first,
            const SecurityContext* second) {
  if (context->table()) context->table()->reportViolation(kind, first->urlText(), second->urlText());
}

void noteLocalFile(const SecurityContext* accessor, const SecurityContext* target) {
  if (accessor->table()) accessor->table()->noteLocalFileViolation(accessor, target);
}

}  // namespace

// Null gives an empty result. A slash, byte 0x2F, becomes "%2F": the high half 2 and the low half
// 15 index kHex.
std::string escapeNoticeText(const char* text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    // The unsigned type matters: a byte above 127 held in a signed char would shift to a negative
    // index into kHex.
    const uint8_t c = uint8_t(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// ---- contexts ----

bool SecurityContext::canAccess(const SecurityContext* target, int32_t doReport) const {
  if (target == this) return true;
  if (!target) return false;
  // An override on the target settles the matter before domains are looked at: 1 grants, any other
  // non-zero value refuses, and neither is reported.
  if (target->m_accessOverride != 0) return target->m_accessOverride == 1;
  // Both sides must be compared by the same kind of domain, so one side that uses the exact domain
  // puts both on it.
  const int selector = usesExactDomain() || target->usesExactDomain() ? kExactDomain : kLooseDomain;
  SecurityDomain* dA = getSecurityDomain(selector);
  SecurityDomain* dT = target->getSecurityDomain(selector);
  if (!dA || !dT) return false;
  if (dA == dT) {
    // Sharing a domain is not enough for restricted local-with-file content: without the granted
    // flag it is refused even here.
    if (dA->sandboxType() == kSandboxLocalWithFile && m_restricted && !m_accessGranted) {
      if (doReport) {
        report(this, SecurityContextTable::kViolationCrossDomain, this, target);
        noteLocalFile(this, target);
      }
      return false;
    }
    return true;
  }
  // Content of versions 1 to 5 reaches targets up to version 5 whatever the domains are. An
  // accessor of version 5 with a target of version 6 goes on to the checks below.
  if (m_version >= 1 && m_version <= 5 && target->m_version <= 5) return true;
  // The accessor's privilege is tested before the target's, so privileged content may reach other
  // privileged content.
  if (dA->isPrivileged()) return true;
  if (dT->isPrivileged()) {
    if (doReport) report(this, SecurityContextTable::kViolationPrivileged, this, target);
    return false;
  }
  // This stands after the privileged test, so being dynamic does not open a privileged target.
  if (target->m_dynamic) return true;
  const int32_t kA = dA->sandboxType(), kT = dT->sandboxType();
  if (kA == kSandboxLocalTrusted) {
    if (kT != kSandboxApplication) return true;
    ZVGlobals* globals = m_table ? m_table->globals() : nullptr;
    // Trusted local content reaches the application sandbox when the global switch and its own
    // root-trusted flag are both set; without a table there are no globals, and it is refused.
    if (globals && globals->trustedLocalScriptsApplication && m_rootTrusted) return true;
    if (doReport) report(this, SecurityContextTable::kViolationCrossDomain, this, target);
    return false;
  }
  if (kA == kSandboxLocalWithFile && kT == kSandboxRemote) {
    if (doReport) {
      report(this, SecurityContextTable::kViolationCrossDomain, this, target);
      noteLocalFile(this, target);
    }
    return false;
  }
  // The two local sandboxes are closed to each other in both directions, so content that reads
  // files and content that uses the network cannot work together.
  if ((kA == kSandboxLocalWithFile && kT == kSandboxLocalWithNetwork) ||
      (kA == kSandboxLocalWithNetwork && kT == kSandboxLocalWithFile)) {
    if (doReport) report(this, SecurityContextTable::kViolationCrossDomain, this, target);
    return false;
  }
  const AllowList* lists[2] = {&target->m_allowList, &dT->allowList()};
  // Up to version 7 the allow operations store named domains on the target's domains and wildcards
  // on its context, so both lists are read. From version 8 the context's own list holds everything
  // and the second is left out.
  const int32_t count = target->m_version <= 7 ? 2 : 1;
  if (kA == kSandboxRemote && kT == kSandboxLocalWithFile) {
    // Remote content never reaches local-with-file content; an allow entry
    // that would have admitted it only changes what is reported.
    if (SecurityDomain::checkDomainAccess(dA, dT, lists, count, false) && doReport) {
      // The contexts are swapped here, so the report names the local target first and the remote
      // accessor second.
      report(this, SecurityContextTable::kViolationCrossDomain, target, this);
      noteLocalFile(target, this);
    }
    return false;
  }
  return SecurityDomain::checkDomainAccess(dA, dT, lists, count, doReport != 0);
}

// Unlike canAccess, which grants access to most dynamic targets, this sends them through the
// URL-stream check and can return more than allowed or refused. An override on the target is
// returned unchanged.
int32_t SecurityContext::checkAccess(SecurityContext* target) {
  if (!target) return kAccessRefused;
  if (target->m_accessOverride != 0) return target->m_accessOverride;
  if (!target->m_dynamic) return canAccess(target, 1) ? kAccessAllowed : kAccessRefused;
  // A local-with-network accessor gets its own refusal code for a dynamic target that is not
  // remote, and no URL check is started.
  if (sandboxType() == kSandboxLocalWithNetwork && target->sandboxType() != kSandboxRemote)
    return kAccessLocalRefused;
  if (!m_table) return kAccessRefused;
  return checkDynamicAccess(*m_table, m_table->player(), this, target->urlText());
}

// When neither side is AS3 and both are version 8 or lower, access is granted without consulting
// overrides, privilege or domains. Otherwise canAccess decides and reports; a null target is
// refused there.
bool SecurityContext::canAccessLenient(const SecurityContext* target) const {
  if (target && !m_isAS3 && !target->m_isAS3 && m_version <= 8 && target->m_version <= 8) return true;
  return canAccess(target, 1);
}

// Without a table, a player or a root context there is no owner to protect, and the answer is yes.
bool SecurityContext::canAccessStageOwner() const {
  const PlayerSecurity* player = m_table ? m_table->player() : nullptr;
  const SecurityContext* owner = player ? player->rootSecurityContext() : nullptr;
  return !owner || canAccessLenient(owner);
}

bool SecurityContext::canAccessRootMovie() const {
  const PlayerSecurity* player = m_table ? m_table->player() : nullptr;
  const SecurityContext* root = player ? player->rootSecurityContext() : nullptr;
  if (!root) return true;
  // This must come before the lenient check, which would otherwise go on to canAccess and could
  // grant a non-AS3 caller access to an AS3 root.
  if (root->m_isAS3 && !m_isAS3) return false;
  return canAccessLenient(root);
}

// ---- domains ----

bool SecurityDomain::checkDomainAccess(SecurityDomain* dA, SecurityDomain* dT, const AllowList* const* lists,
                                       int32_t listCount, bool doReport) {
  if (dA == dT) return true;
  if (!dT) {
    if (doReport) report(dA, SecurityContextTable::kViolationNoDomain, urlOf(dA), nullptr);
    return false;
  }
  if (!dA) return false;
  if (dA->isPrivileged()) return true;
  if (dT->isPrivileged()) {
    if (doReport) report(dA, SecurityContextTable::kViolationPrivileged, urlOf(dA), urlOf(dT));
    return false;
  }
  auto refuse = [&] {
    if (doReport) report(dA, SecurityContextTable::kViolationCrossDomain, urlOf(dA), urlOf(dT));
    return false;
  };
  // A callout answers 0 for no opinion, 1 to grant and more than 1 to refuse. The order below lets
  // a refusal from either side beat the other side's grant: a target answer of 1 with an accessor
  // answer of 2 refuses.
  const int32_t tAns = dT->callout() ? dT->callout()->accessTargetDecision(dA, dT) : 0;
  const int32_t aAns = dA->callout() ? dA->callout()->accessFromDecision(dA, dT) : 0;
  if (tAns > 1) return refuse();
  if (aAns == 1) return true;
  if (aAns > 1) return refuse();
  if (tAns == 1) return true;

  const bool exact = dA->isExact();
  // The scheme counts between exact domains alone; for loose domains both flags stay false and
  // http and https are treated alike.
  const bool aS = exact && beginsWithIgnoringCase(urlOf(dA), "https:");
  const bool tS = exact && beginsWithIgnoringCase(urlOf(dT), "https:");
  // A secure accessor may reach a matching host over either scheme. The reverse is held back: an
  // http accessor with an https target fails the next test, as the flags differ, and needs an
  // allow entry.
  if (aS && dA->matchesUrl(urlOf(dT), exact)) return true;
  if (dA->matchesUrl(urlOf(dT), true) && aS == tS) return true;
  for (int32_t i = 0; i < listCount; ++i) {
    for (const AllowListEntry* entry = lists[i] ? lists[i]->head() : nullptr; entry; entry = entry->next) {
      // An https target opens to an http accessor just through entries marked insecure; others are
      // passed over, wildcards included.
      if (exact && tS && !aS && !entry->insecure) continue;
      if (entry->wildcard) return true;
      // A wildcard admits an accessor from any sandbox that gets this far, while a named domain
      // can match remote accessors alone.
      if (dA->sandboxType() != kSandboxRemote) continue;
      const char* allowed = entry->domain.m_url.c_str();
      if (allowed && dA->matchesUrl(allowed, true)) return true;
    }
  }
  return refuse();
}

// The list keeps arrival order. The domain now answers for the record, which is deleted when the
// user answers or the list is dropped.
void SecurityDomain::addWaitingRecord(SecurityCallbackData* record) {
  record->setNextWaiting(nullptr);
  if (m_waitingTail) {
    m_waitingTail->setNextWaiting(record);
  } else {
    m_waitingHead = record;
  }
  m_waitingTail = record;
  ++m_waitingCount;
}

void SecurityDomain::answerUserPermission(bool granted) {
  // The answer is stored before the records are completed, so a request made from a completion
  // finds 2 (refused) or 3 (granted) and is settled at once instead of waiting.
  m_userPermission = granted ? 3 : 2;
  // Completions may queue further records; each list is taken whole first.
  while (SecurityCallbackData* record = m_waitingHead) {
    m_waitingHead = m_waitingTail = nullptr;
    m_waitingCount = 0;
    while (record) {
      // The link is read first because complete deletes the record.
      SecurityCallbackData* next = record->nextWaiting();
      SecurityCallbackData::complete(record, granted);
      record = next;
    }
  }
}

// Deletes the waiting records without completing them, so their completions get no verdict. The
// stored permission is left as it was.
void SecurityDomain::dropWaitingRecords() {
  SecurityCallbackData* record = m_waitingHead;
  m_waitingHead = m_waitingTail = nullptr;
  m_waitingCount = 0;
  while (record) {
    SecurityCallbackData* next = record->nextWaiting();
    delete record;
    record = next;
  }
}

// ---- reports and the local-file notice ----

void SecurityContextTable::reportViolation(int32_t kind, const char* first, const char* second) {
  // A table without a player skips this switch, and the debugger test alone decides.
  if (m_player && !m_player->reportViolations()) return;
  if (!m_host->debuggerAttached()) return;
  m_host->securityMessage(kind, first, second);
}

void SecurityContextTable::noteLocalFileViolation(const SecurityContext* accessor,
                                                  const SecurityContext* target) {
  if (!accessor || !target) return;
  // For a local target the notice shows a path, for a remote one the host.
  const bool local = target->sandboxType() != kSandboxRemote;
  net::UrlResolution url;
  url.resolve(target->effectiveUrlText(), nullptr, false);
  const PlumoString& text = local ? url.m_path : url.comparisonHost();
  reportLocalFileViolation(accessor->effectiveUrlText(), text.c_str() ? text.c_str() : "", local,
                           accessor->version(), target->version());
}

void SecurityContextTable::reportLocalFileViolation(const char* accessorUrl, const char* target,
                                                    bool targetIsLocal, int32_t accessorVersion,
                                                    int32_t targetVersion) {
  // The state is 0 until a notice is due, 1 while it is open and 2 when finished, so at most one
  // is shown per table. The other early returns below leave it at 0, and a later violation can
  // still bring up the notice.
  if (m_localFileFailState != 0) return;
  if (m_player && !m_player->localFileNoticeAllowed()) return;
  const bool author = m_globClass && m_globClass->localSecurityAuthor;
  // Once either side is version 8 or higher, the notice is for authors alone. For older pairs, a
  // playback setting of 2 marks the matter finished without showing anything.
  if (accessorVersion >= 8 || targetVersion >= 8) {
    if (!author) return;
  } else if (localPlaybackSetting() == 2) {
    m_localFileFailState = 2;
    return;
  }
  if (!m_host->canShowLocalFileNotice()) return;
  std::string path;
  if (!m_host->urlToNativePath(accessorUrl ? accessorUrl : "", &path)) path = accessorUrl ? accessorUrl : "";
  std::string targetText;
  // An unknown target is passed to the host as null, not as an empty text.
  const bool unknown = !target || strcmp(target, "<unknown>") == 0;
  if (!unknown) {
    if (targetIsLocal) {
      // A local path is decoded before conversion and shown decoded if the host cannot convert it;
      // a remote host is escaped instead.
      const std::string decoded = decodePercentEscapes(target);
      if (!m_host->urlToNativePath(decoded.c_str(), &targetText)) targetText = decoded;
    } else {
      targetText = escapeNoticeText(target);
    }
  }
  // Set before the host shows the notice, so a violation raised while it is open returns at the
  // state test and does not open a second one.
  m_localFileFailState = 1;
  const int32_t answer =
      m_host->showLocalFileNotice(path.c_str(), unknown ? nullptr : targetText.c_str(), targetIsLocal);
  if (answer == 2) openLocalSecuritySettings(path.c_str());
  m_localFileFailState = 2;
}

// The path and the time in milliseconds since the epoch are stored before navigating, so they are
// in place when the page opens. Without a player nothing is stored, but the page still opens. For
// an author the address ends in "/settings/localsecurity_en_author".
void SecurityContextTable::openLocalSecuritySettings(const char* path) {
  if (m_player) {
    SettingsManager& settings = m_player->settingsManager();
    settings.setValue("localSecPath", SettingValue::string(path ? path : ""));
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    settings.setNumber("localSecPathTime",
                       double(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
  }
  std::string url = m_globClass ? m_globClass->settingsPageBaseUrl : std::string();
  url += "/settings/localsecurity_en";
  url += m_globClass && m_globClass->localSecurityAuthor ? "_author" : "_user";
  m_host->navigate(url.c_str(), "_blank");
}

// ---- allow operations ----

void performSecurityCall(SecurityCall& call) {
  PlayerSecurity* player = securityOf(call.player);
  call.result = SecurityCallResult{};
  switch (call.mode) {
    case kSecurityCallAllowDomain:
    case kSecurityCallAllowInsecureDomain: {
      SecurityContext* context = player ? player->effectiveContext() : nullptr;
      call.result.kind = SecurityCallResult::kBoolean;
      if (!context) return;
      // allowDomain from content that does not use exact domains also counts as insecure, since
      // the scheme plays no part for it.
      const bool insecure = call.mode == kSecurityCallAllowInsecureDomain || !context->usesExactDomain();
      bool taken = false;
      for (const std::optional<std::string>& argument : call.arguments) {
        if (!argument) continue;
        // The call answers true if at least one argument was a text; null arguments are skipped,
        // and a call with nothing else answers false.
        taken = true;
        if (*argument == "*") {
          context->allowList().appendWildcard(insecure);
          continue;
        }
        const std::string text = argument->find(':') == std::string::npos ? "http://" + *argument : *argument;
        net::UrlResolution domain;
        domain.resolve(text.c_str(), nullptr, false);
        if (context->version() > 7) {
          context->allowList().appendDomain(domain, insecure);
        } else {
          // Older content allows for its whole domain, under both selectors, because canAccess may
          // later compare by either one.
          if (SecurityDomain* exact = context->getSecurityDomain(SecurityContext::kExactDomain))
            exact->allowList().appendDomain(domain, insecure);
          if (SecurityDomain* loose = context->getSecurityDomain(SecurityContext::kLooseDomain))
            loose->allowList().appendDomain(domain, insecure);
        }
      }
      call.result.boolean = taken;
      return;
    }
    case kSecurityCallPolicyFile: {
      call.result.kind = SecurityCallResult::kBoolean;
      if (call.arguments.empty() || !call.arguments[0] || call.arguments[0]->empty() || !player) return;
      const std::string& first = *call.arguments[0];
      const std::string url = first.find(':') == std::string::npos ? "http://" + first : first;
      player->securityContexts().host().loadPolicyFile(url.c_str(), player->effectiveContext());
      // True means the request was handed to the host, not that the policy file was loaded or
      // accepted.
      call.result.boolean = true;
      return;
    }
    case kSecurityCallEscapeUrl: {
      SecurityContext* current = player ? player->currentContext() : nullptr;
      // Unprivileged callers and missing texts leave the result undefined, as it was reset above.
      if (!current || !current->isPrivileged() || call.arguments.empty() || !call.arguments[0]) return;
      const std::string& text = *call.arguments[0];
      size_t keep = 0;
      if (beginsWithIgnoringCase(text.c_str(), "https:")) {
        keep = 6;
      } else if (beginsWithIgnoringCase(text.c_str(), "http:")) {
        keep = 5;
      }
      call.result.kind = SecurityCallResult::kText;
      call.result.text = text.substr(0, keep) + escapeNoticeText(text.c_str() + keep);
      return;
    }
    case kSecurityCallSandboxType: {
      SecurityContext* current = player ? player->currentContext() : nullptr;
      call.result.kind = SecurityCallResult::kText;
      // Without a current context the answer is the remote sandbox's name.
      call.result.text = sandboxTypeName(current ? current->sandboxType() : kSandboxRemote);
      return;
    }
    default:
      // The privileged host operation (mode 3): the platform's player
      // answers undefined.
      return;
  }
}

}  // namespace player
