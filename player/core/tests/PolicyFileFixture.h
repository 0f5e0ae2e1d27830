// The policy-file tests' world: the player fixture's test player, whose
// security table makes the domains, its policy-file manager with a log sink
// that records every message, and a maker of loose policy files that the
// test owns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "player/core/PolicyFile.h"
#include "player/core/PolicyFileManager.h"
#include "player/core/tests/PlayerFixture.h"
#include "player/security/SecurityDomain.h"

namespace player::test {

struct RecordedPolicyLog : PolicyFileLogSink {
  struct Message {
    int32_t level;
    int32_t id;
    std::vector<std::string> arguments;
  };
  void policyMessage(int32_t level, int32_t id, const std::vector<std::string>& arguments) override {
    messages.push_back({level, id, arguments});
  }
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (const Message& m : messages) out.push_back(m.id);
    return out;
  }
  bool has(int32_t id) const {
    for (const Message& m : messages) {
      if (m.id == id) return true;
    }
    return false;
  }
  std::vector<Message> messages;
};

class PolicyFileTestBase : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
    manager().m_pLogSink = &log;
  }
  void TearDown() override {
    files.clear();
    manager().clear();
    manager().m_pLogSink = nullptr;
    PlayerTest::TearDown();
  }
  PolicyFileManager& manager() { return player->policyFileManager(); }
  SecurityDomain* domainOf(const std::string& url) {
    return player->securityContexts().remoteDomainForUrl(url.c_str());
  }
  // A file the test owns (not in the manager's list), for a URL or an
  // xmlsocket URL, with the domain of its host.
  PolicyFile* loose(const std::string& url) {
    std::string host;
    int32_t port = 0;
    const bool socket = parseXmlSocketUrl(url.c_str(), &host, &port);
    SecurityDomain* domain = domainOf(socket ? "http://" + host + "/" : url);
    files.push_back(std::make_unique<PolicyFile>(&manager(), domain, url.c_str(), socket));
    files.back()->m_finalUrl = url;
    return files.back().get();
  }

  RecordedPolicyLog log;
  std::vector<std::unique_ptr<PolicyFile>> files;
};

}  // namespace player::test
