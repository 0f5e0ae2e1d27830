// The security tests' world: the player fixture's test player, whose table
// makes the contexts, a host whose trust answers and names the tests set,
// and the kept contexts of TestSecurityContexts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "player/core/tests/PlayerFixture.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"

namespace player::test {

// Stands in for the security host and sets up a player that uses it. Questions are answered from
// plain fields that a test sets beforehand, while notifications and requests are appended to lists
// that it reads afterwards. The fixture creates the player first, then hands the host to its
// context table, and offers helpers that make contexts, switch local enforcement and resolve URLs.
// Policy-file records are completed at once or, on demand, kept until the tear-down deletes them.
struct FakeSecurityHost : SecurityHost {
  int32_t fileTrust(const net::UrlResolution&) override { return file; }
  int32_t settingsTrust(const net::UrlResolution&) override { return settings; }
  int32_t localPlaybackValue() override { return playback; }
  bool localContentRestricted() override { return restricted; }
  // The index is not checked: names takes 0 to 2, identity below 0 or 1.
  std::optional<std::string> applicationName(int index) override { return names[index]; }
  std::optional<std::string> runtimeIdentity(int index) override { return identity[index]; }
  bool debuggerAttached() override { return debugger; }
  void securityMessage(int32_t kind, const char* first, const char* second) override {
    // A std::string must not be built from a null pointer, hence the replacement.
    messages.push_back({kind, first ? first : "", second ? second : ""});
  }
  void notifyDebuggerOfLoad(const char* url, const char*, int32_t reason) override {
    loads.push_back({reason, url ? url : "", ""});
  }
  bool userActionInProgress() override { return userAction; }
  int32_t hostPageUrl(int32_t, std::string* url) override {
    *url = pageUrl;
    return pageStatus;
  }
  bool canShowLocalFileNotice() override { return noticeAvailable; }
  int32_t showLocalFileNotice(const char* path, const char* target, bool local) override {
    // A null target is stored as visible text, so a test can tell it from a target that was
    // passed.
    notices.push_back({local ? 1 : 0, path ? path : "", target ? target : "(null)"});
    return noticeAnswer;
  }
  void navigate(const char* url, const char* window) override { navigations.push_back({0, url, window}); }
  // The script core's resolution: the answer given, the last base asked with.
  std::optional<std::string> resolveUrlFirst(const char*, const char* base) override {
    firstBase = base;
    return firstResolution;
  }
  // The policy-file manager: 0 allow, 1 deny, 2 never answer (kept).
  void checkPolicyFiles(SecurityCallbackData* record) override {
    ++policyAsked;
    // With policy 2 a synchronous record is neither kept nor completed: it returns unanswered, and
    // the tear-down will not delete it.
    if (policy == 2 && !record->isSynchronous()) {
      kept.push_back(record);
      return;
    }
    // Policy 0 completes the record with true, policy 1 with false, both before this call returns.
    if (policy != 2) SecurityCallbackData::complete(record, policy == 0);
  }
  void loadPolicyFile(const char* url, SecurityContext*) override { policyFiles.push_back(url); }
  void askCrossDomainPermission(SecurityContext*, const char* a, const char* b) override {
    questions.push_back({0, a, b});
  }

  // One shape serves five lists, and the meaning of the number depends on the list: the kind for
  // messages, the reason for loads, 1 or 0 for a local notice, and a plain 0 for navigations and
  // questions.
  struct Message {
    int32_t number;
    std::string first, second;
  };
  bool debugger = true, userAction = false, noticeAvailable = true;
  int32_t pageStatus = 1, noticeAnswer = 0, policy = 0, policyAsked = 0;
  std::string pageUrl;
  std::optional<std::string> firstResolution;
  std::string firstBase;
  std::vector<Message> messages, loads, notices, navigations, questions;
  std::vector<std::string> policyFiles;
  std::vector<SecurityCallbackData*> kept;

  int32_t file = 0, settings = 0, playback = 0;
  bool restricted = false;
  std::optional<std::string> names[3];
  std::optional<std::string> identity[2];
};

class SecurityTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
    // The table is reached through the player, so makePlayer has to come first.
    table().setHost(&host);
  }
  // The records the "never" policy manager kept are its to destroy.
  void TearDown() override {
    // Done before the base class tears down, while the fixture's player is still set up. Clearing
    // the list leaves no dangling pointers behind.
    for (SecurityCallbackData* record : host.kept) delete record;
    host.kept.clear();
    PlayerTest::TearDown();
  }
  SecurityContextTable& table() { return player->securityContexts(); }
  SecurityContext* make(const char* url, int32_t version = 10, int32_t request = kLocalWithoutNetwork) {
    return security().make(url, version, request);
  }
  // Local enforcement as the start-up configuration sets it, not locked.
  void enforce(bool on) {
    // Assigning a fresh object first keeps the state of an earlier call from affecting set.
    globals.localSecurityEnforcement = LocalSecurityEnforcement();
    globals.localSecurityEnforcement.set(on);
  }
  static net::UrlResolution resolved(const char* url) {
    net::UrlResolution out;
    // No base is passed, so give an absolute URL.
    out.resolve(url, nullptr, false);
    return out;
  }

  // The table is given this member's address, so a field changed in the middle of a test counts
  // from the next callback on.
  FakeSecurityHost host;
};

}  // namespace player::test
