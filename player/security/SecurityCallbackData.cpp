// URL-stream decisions: the record, its completion, the stream check, the
// synchronous check of dynamic targets and the user's cross-domain answer.
#include "player/security/SecurityCallbackData.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "gc/collector/GC.h"
#include "player/url/UrlResolution.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PolicyFileManager.h"
#include "player/security/PlayerSecurity.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityUrl.h"

namespace player {

namespace {

// Carries a URL request from its record to a verdict. checkUrlStreamSecurity settles what sandbox,
// callout and domain can decide and hands the rest to the policy-file check;
// requestCrossDomainPermission and decideWithoutPolicy can then put the question to the user.
// SecurityCallbackData::complete delivers the verdict and deletes the record, so a record must not
// be touched once it has been passed on. checkDynamicAccess runs the same path but wants its
// answer before it returns.
gc::GC* collectorOf(PlayerSecurity* player, SecurityContext* requester) {
  if (requester) return gc::GC::gcOf(requester);
  return player ? player->collector() : nullptr;
}

void assignCanonical(PlumoString& out, const char* url) { net::stripDefaultPort(url ? url : "", out); }

// Null leaves the old text in place instead of clearing it.
void assign(PlumoString& out, const char* text) {
  if (text) out.assignText(text);
}

bool beginsWith(const PlumoString& text, const char* prefix) {
  return beginsWithIgnoringCase(text.c_str(), prefix);
}

bool isFileText(const PlumoString& text) { return beginsWith(text, "file:"); }

// host:port with a port of digits only, as a socket target names itself.
bool parsesAsSocketAddress(const char* text) {
  PlumoString host;
  int32_t port = -1;
  const char* end = net::parseHostPort(text, host, port);
  // The parser must have consumed the whole text, so anything after the port means this is not a
  // socket address.
  return end && *end == 0 && port >= 0 && host.length() > 0;
}

bool shuttingDown(const PlayerSecurity* player) { return player && player->shuttingDown(); }

}  // namespace

// The two URLs are stored with default ports stripped, for comparing domains. The two texts are
// kept as given, for the stream check and the debugger's notice.
SecurityCallbackData::SecurityCallbackData(PlayerSecurity* player, SecurityContext* requester,
                                           Completion completion, const char* requesterUrl,
                                           const char* targetUrl, const char* requesterText,
                                           const char* targetText, int32_t domainMode, bool flag0, bool flag1)
    : GCRoot(collectorOf(player, requester)),
      m_player(player),
      m_requester(requester),
      m_completion(std::move(completion)),
      m_domainMode(domainMode),
      m_flags{flag0, flag1} {
  assignCanonical(m_requesterUrl, requesterUrl);
  assignCanonical(m_targetUrl, targetUrl);
  assign(m_requesterText, requesterText);
  assign(m_targetText, targetText);
}

// The signal is how checkDynamicAccess learns that the record is gone. Movie handles are released
// through the player, so a record without one leaves them alone.
SecurityCallbackData::~SecurityCallbackData() {
  if (m_destroyed) *m_destroyed = true;
  if (m_player) {
    for (ScriptPlayerHandle*& handle : m_movies) {
      if (handle) m_player->movies().releaseHandle(handle);
      handle = nullptr;
    }
  }
}

// Ends a record's life whatever the verdict. During shutdown neither the debugger notice nor the
// completion runs, but the record is still deleted.
void SecurityCallbackData::complete(SecurityCallbackData* record, bool verdict) {
  if (!record) return;
  if (!shuttingDown(record->m_player)) {
    if (!verdict && record->m_requester && record->m_requester->table()) {
      record->m_requester->table()->host().notifyDebuggerOfLoad(record->m_targetText.textOrEmpty(),
                                                                record->m_requesterText.textOrEmpty(), 0);
    }
    if (record->m_completion) record->m_completion(record, verdict);
  }
  delete record;
}

void SecurityCallbackData::setTargetText(const char* text) { assign(m_targetText, text); }

// The record takes over both handles and its destructor releases them.
void SecurityCallbackData::setMovies(ScriptPlayerHandle* first, ScriptPlayerHandle* second) {
  m_movies[0] = first;
  m_movies[1] = second;
}

// The word is written from the completion, so it must live as long as the record does.
void SecurityCallbackData::setSynchronous(int32_t* resultWord) {
  m_synchronous = true;
  m_resultWord = resultWord;
}

void SecurityCallbackData::assignText(PlumoString& out, const char* text) { assign(out, text); }

// The base host hands requests to the player's own policy-file manager; a
// record without a player has no policy files and is refused.
void SecurityHost::checkPolicyFiles(SecurityCallbackData* record) {
  if (!record) return;
  if (PlayerSecurity* player = record->player()) return player->policyFileManager().checkRequest(record);
  SecurityCallbackData::complete(record, false);
}

void SecurityHost::loadPolicyFile(const char* url, SecurityContext* context) {
  if (PlayerSecurity* player = context && context->table() ? context->table()->player() : nullptr)
    player->policyFileManager().loadPolicyFile(url, context);
}

// Each path for a non-null record either completes it or hands it to the host, which may finish it
// later. A record without a requester is refused.
void checkUrlStreamSecurity(SecurityContextTable& table, SecurityCallbackData* record) {
  if (!record) return;
  SecurityContext* requester = record->requester();
  if (!requester) return SecurityCallbackData::complete(record, false);
  if (requester->isPrivileged()) return SecurityCallbackData::complete(record, true);
  if (SecurityDecisionCallout* callout = requester->getDecisionCallout()) {
    const int32_t answer = callout->urlStreamDecision(requester);
    // An answer of 0 leaves the decision to the checks below, 1 grants, and anything else refuses.
    if (answer != 0) return SecurityCallbackData::complete(record, answer == 1);
  }
  const int32_t kind = requester->sandboxType();
  if (kind == kSandboxLocalWithFile || kind == kSandboxLocalTrusted)
    return SecurityCallbackData::complete(record, true);

  if (!strchr(record->targetText().textOrEmpty(), ':')) {
    net::UrlResolution resolved;
    if (PlayerSecurity* player = record->player()) {
      player->resolveUrl(resolved, record->targetText().textOrEmpty(), requester, true);
    } else {
      net::UrlResolution base;
      base.resolve(requester->effectiveUrlText(), nullptr, false);
      resolved.resolve(record->targetText().textOrEmpty(), &base, true);
    }
    // The resolved text replaces the relative one, so the checks below and the policy-file check
    // see the absolute target.
    record->setTargetText(resolved.m_url.textOrEmpty());
    if (!strchr(record->targetText().textOrEmpty(), ':')) return SecurityCallbackData::complete(record, true);
  }
  const PlumoString& target = record->targetText();
  // A target without a network prefix goes on if it is a socket address, or a file URL asked for
  // by local-with-network content; others are refused.
  if (!hasNetworkPrefix(target.c_str())) {
    if (parsesAsSocketAddress(target.c_str())) {
      record->setSocketTarget(true);
    } else if (!(kind == kSandboxLocalWithNetwork && isFileText(target))) {
      return SecurityCallbackData::complete(record, false);
    }
  }
  if (kind == kSandboxLocalWithNetwork) {
    // The socket test matters because a text such as "file:80" begins like a file URL but can
    // parse as host "file" with port 80.
    if (isFileText(target) && !record->isSocketTarget()) return SecurityCallbackData::complete(record, true);
  } else {
    const bool modeSet = record->domainMode() != SecurityCallbackData::kDomainNone;
    const bool upgrade =
        modeSet && beginsWith(target, "https:") && !beginsWith(record->requesterUrl(), "https:");
    // Socket targets skip the same-domain grant, so even a requester's own host needs the
    // policy-file check.
    if (!upgrade && !record->isSocketTarget() &&
        sameDomain(record->requesterUrl().textOrEmpty(), target.c_str(), modeSet)) {
      return SecurityCallbackData::complete(record, true);
    }
  }
  table.host().checkPolicyFiles(record);
}

// Answers at once with granted, refused or pending. The record writes into locals of this call, so
// it must be gone by the time the call returns.
int32_t checkDynamicAccess(SecurityContextTable& table, PlayerSecurity* player, SecurityContext* accessor,
                           const char* targetUrl) {
  if (!accessor) return SecurityCallbackData::kRefused;
  int32_t result = SecurityCallbackData::kUndecided;
  auto writer = [](SecurityCallbackData* record, bool verdict) {
    if (record->isSynchronous() && record->resultWord())
      *record->resultWord() = verdict ? SecurityCallbackData::kGranted : SecurityCallbackData::kRefused;
  };
  // With the exact domain mode, askUserOrSettle refuses the record instead of queueing it, so this
  // check does not wait for a user's answer.
  auto* record = new SecurityCallbackData(player, accessor, writer, accessor->urlText(), targetUrl,
                                          accessor->effectiveUrlText(), targetUrl,
                                          SecurityCallbackData::kDomainExact, false, false);
  bool destroyed = false;
  record->setSynchronous(&result);
  record->setDestroyedSignal(&destroyed);
  checkUrlStreamSecurity(table, record);
  // Still open: a policy file would be needed, and the check is abandoned.
  if (!destroyed) {
    delete record;
    return SecurityCallbackData::kPending;
  }
  return result;
}

namespace {

// Completes the record with the verdict and notes a refusal.
void settle(SecurityCallbackData* record, bool verdict, bool* refused) {
  if (!verdict && refused) *refused = true;
  SecurityCallbackData::complete(record, verdict);
}

// Returns 1 when the record now waits on its domain and 0 when it is finished; after 0 it is
// already deleted. On shutdown it is deleted without a verdict, and refused stays as it was.
int32_t askUserOrSettle(SecurityContextTable& table, SecurityCallbackData* record, bool* refused) {
  if (!record) return 0;
  if (shuttingDown(record->player())) {
    delete record;
    return 0;
  }
  SecurityContext* requester = record->requester();
  // Both pointers belong to the record and end with it, so they must not be used after settle.
  const char* requesterUrl = record->requesterUrl().textOrEmpty();
  const char* targetUrl = record->targetUrl().textOrEmpty();
  // The user is asked just for a loose-mode record that permits asking, from a requester outside
  // the local-with-network sandbox, whose two URLs pass the non-exact domain comparison. Failing
  // one of these refuses.
  if (!requester || requester->sandboxType() == kSandboxLocalWithNetwork ||
      record->domainMode() != SecurityCallbackData::kDomainLoose || !record->mayAskUser() ||
      !sameDomain(requesterUrl, targetUrl, false)) {
    settle(record, false, refused);
    return 0;
  }
  const int32_t fixed = table.globals() ? table.globals()->crossDomainFixedAnswer : 0;
  // A fixed answer replaces the question and uses the same numbers as the domain's stored
  // permission: 2 refuses, 3 grants.
  if (fixed == 2 || fixed == 3) {
    settle(record, fixed == 3, refused);
    return 0;
  }
  SecurityDomain* domain = requester->getSecurityDomain(SecurityContext::kCurrentDomain);
  if (!domain) {
    settle(record, false, refused);
    return 0;
  }
  switch (domain->userPermission()) {
    // Nobody has been asked for this domain yet, so this record triggers the question.
    case 0: {
      std::string requesterDomain = reducedDomain(requesterUrl, true);
      std::string targetDomain = reducedDomain(targetUrl, true);
      const bool requesterSecure = strncasecmp(requesterUrl, "https:", 6) == 0;
      const bool targetSecure = strncasecmp(targetUrl, "https:", 6) == 0;
      // When a secure page asks for insecure data, the schemes are added so the user can see the
      // difference, as in "https:example.com" for the requester.
      if (requesterSecure && !targetSecure) {
        requesterDomain = "https:" + requesterDomain;
        targetDomain = urlSchemeOf(targetUrl) + targetDomain;
      }
      // The state and the queue are set before the host is asked, so an answer given inside that
      // call finds the record waiting and is not overwritten by 1.
      domain->setUserPermission(1);
      domain->addWaitingRecord(record);
      table.host().askCrossDomainPermission(requester, requesterDomain.c_str(), targetDomain.c_str());
      return 1;
    }
    // A question is already open for the domain; the record joins the queue and shares its answer.
    case 1:
      domain->addWaitingRecord(record);
      return 1;
    default:
      // The user has already answered: 3 grants and 2 refuses, without asking again.
      settle(record, domain->userPermission() == 3, refused);
      return 0;
  }
}

}  // namespace

// The result tells waiting (1) from finished (0), not granted from refused; the verdict reaches
// the caller through the record's completion.
int32_t requestCrossDomainPermission(SecurityContextTable& table, SecurityCallbackData* record) {
  return askUserOrSettle(table, record, nullptr);
}

// Gives 0 for a refusal made during this call. The 1 covers a grant, but also a record still
// waiting for the user, a null record and a shutdown, so it does not by itself mean access was
// granted.
int32_t decideWithoutPolicy(SecurityContextTable& table, SecurityCallbackData* record) {
  bool refused = false;
  askUserOrSettle(table, record, &refused);
  return refused ? 0 : 1;
}

}  // namespace player
