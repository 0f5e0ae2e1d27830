// SecurityCallbackData: one pending URL-stream decision - who asks, for
// which URL, and the completion that receives the verdict.
// checkUrlStreamSecurity completes it at once or hands it to the player's
// policy-file manager (the SecurityHost), which completes it later on the
// main thread; the settings manager's question keeps it on the requester's
// domain's waiting list.
//
// Invariants: a record is a collector root over its own memory, so its
// requester stays alive while it waits. It is destroyed exactly once: by
// complete, by its owner when abandoned, or at shutdown; destroying it
// releases its movie handles and deletes its attachment. A completion
// after the requester's movie died sees a null movie (the handles answer
// null). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "platform/sockets/PlatformSocketAddress.h"
#include "player/security/PlayerSecurity.h"
#include "player/util/PlumoString.h"

namespace player {

class PlayerSecurity;
class SecurityContext;
class SecurityContextTable;
struct ScriptPlayerHandle;

// Whatever waits for the verdict (the request queue's URL request); it is
// deleted with the record.
class SecurityCallbackAttachment {
 public:
  virtual ~SecurityCallbackAttachment() = default;
};

class SecurityCallbackData : public gc::GCRoot {
 public:
  using Completion = std::function<void(SecurityCallbackData*, bool)>;

  // Domain modes.
  static constexpr int32_t kDomainNone = 0, kDomainExact = 1, kDomainLoose = 2;
  // Result words of a synchronous check.
  static constexpr int32_t kUndecided = 0, kGranted = 1, kPending = 3, kRefused = 4;

  SecurityCallbackData(PlayerSecurity* player, SecurityContext* requester, Completion completion,
                       const char* requesterUrl, const char* targetUrl, const char* requesterText,
                       const char* targetText, int32_t domainMode, bool flag0, bool flag1);
  SecurityCallbackData(CorePlayer* player, SecurityContext* requester, Completion completion,
                       const char* requesterUrl, const char* targetUrl, const char* requesterText,
                       const char* targetText, int32_t domainMode, bool flag0, bool flag1)
      : SecurityCallbackData(securityOf(player), requester, std::move(completion), requesterUrl, targetUrl,
                             requesterText, targetText, domainMode, flag0, flag1) {}
  ~SecurityCallbackData() override;

  // Unless the player is shutting down: a refusal goes to the debugger's
  // load notice, then the completion gets the verdict. The record is
  // destroyed afterwards in every case.
  static void complete(SecurityCallbackData* record, bool verdict);

  PlayerSecurity* player() const { return m_player; }
  SecurityContext* requester() const { return m_requester; }
  // Canonical URLs (default ports of http and https dropped).
  const PlumoString& requesterUrl() const { return m_requesterUrl; }
  const PlumoString& targetUrl() const { return m_targetUrl; }
  const PlumoString& requesterText() const { return m_requesterText; }
  const PlumoString& targetText() const { return m_targetText; }
  void setTargetText(const char* text);
  int32_t domainMode() const { return m_domainMode; }
  bool flag(int index) const { return m_flags[index & 1]; }
  // Set by the policy-file manager: the user may be asked.
  bool mayAskUser() const { return m_mayAskUser; }
  void setMayAskUser(bool value) { m_mayAskUser = value; }
  bool isSocketTarget() const { return m_socketTarget; }
  void setSocketTarget(bool value) { m_socketTarget = value; }

  void attach(std::unique_ptr<SecurityCallbackAttachment> attachment) {
    m_attachment = std::move(attachment);
  }
  SecurityCallbackAttachment* attachment() const { return m_attachment.get(); }
  // The movies the record keeps counted handles of (null once gone).
  void setMovies(ScriptPlayerHandle* first, ScriptPlayerHandle* second);
  ScriptPlayerHandle* movieHandle(int index) const { return m_movies[index & 1]; }

  // The synchronous mode: the completion stores 1 or 4 into the word.
  void setSynchronous(int32_t* resultWord);
  bool isSynchronous() const { return m_synchronous; }
  int32_t* resultWord() const { return m_resultWord; }
  // Set true when the record is destroyed (the synchronous check's witness).
  void setDestroyedSignal(bool* destroyed) { m_destroyed = destroyed; }

  // What the policy-file manager is asked: data access (the default), the
  // permission to send the named request headers, and whether it may
  // write its reasons to the log.
  bool wantsDataAccess() const { return m_wantsDataAccess; }
  void setWantsDataAccess(bool value) { m_wantsDataAccess = value; }
  bool wantsHeaderPermission() const { return m_wantsHeaderPermission; }
  void setWantsHeaderPermission(bool value) { m_wantsHeaderPermission = value; }
  bool isQuiet() const { return m_quiet; }
  void setQuiet(bool value) { m_quiet = value; }
  std::vector<std::string>& headerNames() { return m_headerNames; }
  // Set at construction; the manager's first check clears it.
  bool isFirstAttempt() const { return m_firstAttempt; }
  void setFirstAttempt(bool value) { m_firstAttempt = value; }
  // Where a socket request's address came from: 0 nowhere yet, 1 a retry
  // after a failed connect, 2 the domain, 3 a socket policy file.
  static constexpr int32_t kAddressNone = 0, kAddressRetry = 1, kAddressFromDomain = 2,
                           kAddressFromPolicy = 3;
  int32_t addressState() const { return m_addressState; }
  void setAddressState(int32_t value) { m_addressState = value; }
  net::PlatformSocketAddress& socketAddress() { return m_socketAddress; }
  int32_t port() const { return m_port; }
  void setPort(int32_t value) { m_port = value; }
  // The text the socket refusal on the requester's own host names.
  const PlumoString& secondUrl() const { return m_secondUrl; }
  void setSecondUrl(const char* text) { assignText(m_secondUrl, text); }

  // The requester's domain's waiting list, or a policy file's.
  SecurityCallbackData* nextWaiting() const { return m_nextWaiting; }
  void setNextWaiting(SecurityCallbackData* next) { m_nextWaiting = next; }

 private:
  PlayerSecurity* m_player;
  SecurityContext* m_requester;
  Completion m_completion;
  PlumoString m_requesterUrl;
  PlumoString m_targetUrl;
  PlumoString m_requesterText;
  PlumoString m_targetText;
  int32_t m_domainMode;
  bool m_flags[2];
  bool m_mayAskUser = false;
  bool m_socketTarget = false;
  std::unique_ptr<SecurityCallbackAttachment> m_attachment;
  ScriptPlayerHandle* m_movies[2] = {};
  bool m_synchronous = false;
  int32_t* m_resultWord = nullptr;
  bool* m_destroyed = nullptr;
  SecurityCallbackData* m_nextWaiting = nullptr;
  bool m_wantsDataAccess = true;
  bool m_wantsHeaderPermission = false;
  bool m_quiet = false;
  bool m_firstAttempt = true;
  std::vector<std::string> m_headerNames;
  int32_t m_addressState = kAddressNone;
  net::PlatformSocketAddress m_socketAddress;
  int32_t m_port = 0;
  PlumoString m_secondUrl;

  static void assignText(PlumoString& out, const char* text);
};

// Decides or queues; never fails.
void checkUrlStreamSecurity(SecurityContextTable& table, SecurityCallbackData* record);
// The synchronous form of checkAccess on dynamic targets: 1 granted, 4
// refused, 3 a policy file would be needed (the record is gone), 0 nothing
// decided.
int32_t checkDynamicAccess(SecurityContextTable& table, PlayerSecurity* player, SecurityContext* accessor,
                           const char* targetUrl);
inline int32_t checkDynamicAccess(SecurityContextTable& table, CorePlayer* player, SecurityContext* accessor,
                                  const char* targetUrl) {
  return checkDynamicAccess(table, securityOf(player), accessor, targetUrl);
}
// The user-answer path of the policy-file manager: 1 the record now waits,
// 0 it was completed or dropped.
int32_t requestCrossDomainPermission(SecurityContextTable& table, SecurityCallbackData* record);
// The last decision for a request that no policy file granted: the user's
// cross-domain answer path settles it (now, or once the user answered); 0
// when it was refused now.
int32_t decideWithoutPolicy(SecurityContextTable& table, SecurityCallbackData* record);

}  // namespace player
