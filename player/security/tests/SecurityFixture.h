// The security tests' world: the player fixture's test player, whose table
// makes the contexts, a host whose trust answers and names the tests set,
// and the kept contexts of TestSecurityContexts.
#pragma once

#include <optional>
#include <string>

#include "player/core/tests/PlayerFixture.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"

namespace player::test {

struct FakeSecurityHost : SecurityHost {
  int32_t fileTrust(const net::UrlResolution&) override { return file; }
  int32_t settingsTrust(const net::UrlResolution&) override { return settings; }
  int32_t localPlaybackValue() override { return playback; }
  bool localContentRestricted() override { return restricted; }
  std::optional<std::string> applicationName(int index) override { return names[index]; }
  std::optional<std::string> runtimeIdentity(int index) override { return identity[index]; }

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
    table().setHost(&host);
  }
  SecurityContextTable& table() { return player->securityContexts(); }
  SecurityContext* make(const char* url, int32_t version = 10, int32_t request = kLocalWithoutNetwork) {
    return security().make(url, version, request);
  }
  // Local enforcement as the start-up configuration sets it, not locked.
  void enforce(bool on) {
    globals.localSecurityEnforcement = LocalSecurityEnforcement();
    globals.localSecurityEnforcement.set(on);
  }
  static net::UrlResolution resolved(const char* url) {
    net::UrlResolution out;
    out.resolve(url, nullptr, false);
    return out;
  }

  FakeSecurityHost host;
};

}  // namespace player::test
