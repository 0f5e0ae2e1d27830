// PolicyFileManager: requests decided against files that a python3 server
// of the test's own serves (content types, the meta-policy header,
// redirects, a platform without response headers), the failure window on
// the fixture's clock, and the socket fetch limit with a fake fetcher.
#include "player/core/PolicyFileManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>

#include "player/url/HttpHeaders.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/core/UrlRequests.h"
#include "player/core/tests/PolicyFileFixture.h"
#include "player/security/SecurityCallbackData.h"

namespace player::test {
namespace {

// Fetches URL files with libcurl once the test says so, following
// redirects, and hands each end to the manager the way the player's policy
// loader does; socket fetches only count.
struct LoopbackFetcher : PolicyFileFetcher {
  void fetchUrlFile(PolicyFileManager&, PolicyFile& file) override { queued.push_back(file.m_url); }
  bool startSocketFetch(PolicyFileManager&, PolicyFile& file) override {
    sockets.push_back(&file);
    file.m_pSocket = &file;
    return true;
  }
  void failSocketFetch(PolicyFileManager&, PolicyFile& file) override { timedOut.push_back(&file); }

  // Every queued load, first queued first.
  void deliverAll(PolicyFileManager& manager) {
    while (!queued.empty()) {
      const std::string url = queued.front();
      queued.pop_front();
      ++fetches;
      deliver(manager, url);
    }
  }
  void deliver(PolicyFileManager& manager, const std::string& url) {
    std::string body, head;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t n, size_t k, void* out) {
          static_cast<std::string*>(out)->append(p, n * k);
          return n * k;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The header lines of the last response only.
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* p, size_t n, size_t k, void* out) {
          auto* text = static_cast<std::string*>(out);
          const std::string line(p, n * k);
          if (line.rfind("HTTP/", 0) == 0) {
            text->clear();
          } else if (line != "\r\n") {
            text->append(line);
          }
          return n * k;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &head);
    const bool performed = curl_easy_perform(curl) == CURLE_OK;
    long status = 0;
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string finalUrl = effective ? effective : url;
    curl_easy_cleanup(curl);
    const net::HttpHeaders headers(head.c_str(), 0);
    manager.onPolicyFileLoaded(url.c_str(), finalUrl.c_str(), performed && status == 200, body.c_str(),
                               withHeaders ? &headers : nullptr);
  }

  std::deque<std::string> queued;
  std::vector<PolicyFile*> sockets;
  std::vector<PolicyFile*> timedOut;
  int fetches = 0;
  bool withHeaders = true;
};

class PolicyFileManagerTest : public PolicyFileTestBase {
 protected:
  void SetUp() override {
    PolicyFileTestBase::SetUp();
    manager().m_pFetcher = &fetcher;
    requester = security().make("http://app.example/movie.swf");
  }
  void TearDown() override {
    manager().clear();
    manager().m_pFetcher = nullptr;
    PolicyFileTestBase::TearDown();
  }
  void serve(const char* mode) {
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_POLICY_SERVER, mode);
    ASSERT_GT(server->port(), 0);
  }
  std::string url(const std::string& path) const { return server->url(path); }

  // A request for data at the target; its verdict lands in verdicts[index].
  SecurityCallbackData* request(const std::string& target, SecurityContext* from = nullptr) {
    const size_t index = verdicts.size();
    verdicts.push_back(-1);
    SecurityContext* who = from ? from : requester;
    return new SecurityCallbackData(
        player, who,
        [this, index](SecurityCallbackData*, bool allowed) { verdicts[index] = allowed ? 1 : 0; },
        who->urlText(), target.c_str(), who->urlText(), target.c_str(), SecurityCallbackData::kDomainExact,
        false, false);
  }
  void check(const std::string& target) { manager().checkRequest(request(target)); }
  // One frame of the manager and the loads it started.
  void frame() {
    manager().process();
    fetcher.deliverAll(manager());
  }
  int32_t fileCount() const {
    int32_t n = 0;
    for (PolicyFile* f = player->policyFileManager().m_pFirstPolicy; f; f = f->m_pNext) ++n;
    return n;
  }

  LoopbackFetcher fetcher;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  SecurityContext* requester = nullptr;
  std::vector<int> verdicts;
};

TEST_F(PolicyFileManagerTest, TwoRequestsShareOneMaster) {
  serve("shared");
  check(url("/a.txt"));
  check(url("/b/c.txt"));
  EXPECT_EQ(fileCount(), 1);
  EXPECT_EQ(verdicts, (std::vector<int>{-1, -1}));
  frame();
  EXPECT_EQ(fetcher.fetches, 1);
  EXPECT_EQ(verdicts, (std::vector<int>{1, 1}));
  EXPECT_TRUE(log.has(IDS_CONSOLE_META_POLICY_IMPLICIT));
  EXPECT_TRUE(log.has(IDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY));
  // Settled files answer at once.
  check(url("/d.txt"));
  EXPECT_EQ(verdicts.back(), 1);
  EXPECT_EQ(fetcher.fetches, 1);
}

TEST_F(PolicyFileManagerTest, SubdirectoryFileWaitsForItsMaster) {
  for (const char* mode : {"all", "master-only"}) {
    SCOPED_TRACE(mode);
    const bool inForce = std::string(mode) == "all";
    serve(mode);
    log.messages.clear();
    verdicts.clear();
    // Each round's host starts without a meta-policy.
    domainOf(url("/"))->metaPolicy(0) = {};
    manager().loadPolicyFile(url("/sub/policy.xml").c_str(), requester);
    manager().loadPolicyFile(url("/sub/policy.xml").c_str(), requester);  // named twice, made once
    EXPECT_EQ(fileCount(), 1);
    check(url("/sub/data.txt"));
    frame();  // the subdirectory file loads and needs its master
    EXPECT_EQ(fileCount(), 2);
    EXPECT_EQ(verdicts[0], -1);
    frame();  // the master loads and settles it
    EXPECT_EQ(fetcher.fetches, 2);
    EXPECT_EQ(verdicts[0], inForce ? 1 : 0);
    EXPECT_EQ(log.has(IDS_CONSOLE_META_POLICY_REJECT), !inForce);
    // The master grants nothing of its own.
    check(url("/elsewhere.txt"));
    EXPECT_EQ(verdicts.back(), 0);
    manager().clear();
    fetcher.fetches = 0;
  }
}

TEST_F(PolicyFileManagerTest, RedirectsContentTypesAndHeaders) {
  serve("redirect");
  check(url("/a.txt"));
  frame();
  EXPECT_EQ(verdicts[0], 0);
  EXPECT_TRUE(log.has(IDS_CONSOLE_POLICY_FILE_CROSS_DOMAIN));
  EXPECT_EQ(manager().m_pFirstPolicy->m_state, kPolicyRefused);

  // Within the domain the file moves to its new scope with a warning.
  manager().loadPolicyFile(url("/moved/crossdomain.xml").c_str(), requester);
  frame();
  EXPECT_TRUE(log.has(IDS_CONSOLE_POLICY_FILE_REDIRECT));
  EXPECT_EQ(manager().m_pFirstPolicy->m_scope, url("/other/"));

  for (const auto& [mode, message] : {std::pair{"header", IDS_CONSOLE_POLICY_FILE_NONE_THIS_RSP},
                                      std::pair{"html", IDS_CONSOLE_BAD_POLICY_FILE_TYPE}}) {
    SCOPED_TRACE(mode);
    manager().clear();
    log.messages.clear();
    serve(mode);
    check(url("/a.txt"));
    frame();
    EXPECT_EQ(verdicts.back(), 0);
    EXPECT_TRUE(log.has(message));
  }
}

TEST_F(PolicyFileManagerTest, NoResponseHeadersMeanAll) {
  serve("all");
  fetcher.withHeaders = false;
  manager().loadPolicyFile(url("/sub/policy.xml").c_str(), requester);
  check(url("/sub/x.txt"));
  frame();
  frame();
  EXPECT_EQ(verdicts[0], 1);
  int warnings = 0;
  for (const auto& m : log.messages) warnings += m.id == IDS_CONSOLE_POLICY_FILE_NO_HEADERS;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(domainOf(url("/"))->metaPolicy(0).value, kMetaPolicyAll);
}

TEST_F(PolicyFileManagerTest, FailureIsKeptForTenSeconds) {
  serve("missing");
  clock.now = 0x7FFFFFFF - 4000;  // the window runs across the clock's wrap
  check(url("/a.txt"));
  frame();
  EXPECT_EQ(verdicts[0], 0);
  EXPECT_EQ(manager().m_pFirstPolicy->m_state, kPolicyFailed);
  clock.advance(9999);
  check(url("/a.txt"));
  frame();
  EXPECT_EQ(verdicts[1], 0);
  EXPECT_EQ(fetcher.fetches, 1);
  clock.advance(1);
  check(url("/a.txt"));
  EXPECT_EQ(fileCount(), 1);
  frame();
  EXPECT_EQ(fetcher.fetches, 2);
  EXPECT_EQ(verdicts[2], 0);
}

TEST_F(PolicyFileManagerTest, ChecksOnlyAndEmptyHeaderRequests) {
  serve("shared");
  int32_t result = 0;
  SecurityCallbackData* once = request(url("/a.txt"));
  once->setSynchronous(&result);
  manager().checkRequest(once);
  EXPECT_EQ(result, SecurityCallbackData::kPending);
  EXPECT_EQ(fileCount(), 0);  // neither parked nor made a file
  delete once;

  SecurityCallbackData* headers = request(url("/a.txt"));
  headers->setWantsHeaderPermission(true);
  log.messages.clear();
  manager().checkRequest(headers);
  EXPECT_EQ(verdicts.back(), 0);
  EXPECT_TRUE(log.messages.size() == 1 && log.messages[0].id == IDS_CONSOLE_POLICY_REASON_DATA);
}

TEST_F(PolicyFileManagerTest, ThirdSocketFileWaitsAFrame) {
  for (const char* host : {"s1.example", "s2.example", "s3.example"}) {
    SecurityCallbackData* r = request(std::string("xmlsocket://") + host + ":5000");
    r->socketAddress().setAnyAddress(net::kFamilyIPv4);
    manager().checkRequest(r);
  }
  EXPECT_EQ(fileCount(), 3);
  clock.now = 100;
  manager().process();
  ASSERT_EQ(fetcher.sockets.size(), 2u);
  EXPECT_EQ(manager().m_netConnectionsOutstanding, 2);
  // One fetch ends with a file that grants every port of 1024 and above.
  PolicyFile* done = fetcher.sockets[0];
  ASSERT_TRUE(done->parse(
      "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>"));
  done->m_state = kPolicyLoaded;
  done->m_pSocket = nullptr;
  --manager().m_netConnectionsOutstanding;
  manager().process();
  EXPECT_EQ(fetcher.sockets.size(), 3u);
  EXPECT_EQ(done->m_state, kPolicyInForce);
  EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), 1), 1);
  EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), -1), 2);
  // The others time out after 3 s.
  clock.now = 100 + 2999;
  manager().process();
  EXPECT_TRUE(fetcher.timedOut.empty());
  clock.now = 100 + 3000;
  manager().process();
  EXPECT_EQ(fetcher.timedOut.size(), 2u);
  EXPECT_TRUE(log.has(IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT));
}

TEST_F(PolicyFileManagerTest, SocketFilesScriptNamesFollowTheSocketMetaPolicy) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all" : "master-only");
    manager().clear();
    log.messages.clear();
    fetcher.sockets.clear();
    const std::string host = all ? "n2.example" : "n1.example";
    manager().loadPolicyFile(("xmlsocket://" + host + ":5000").c_str(), requester);
    manager().loadPolicyFile(("XMLSOCKET://" + host + ":6000").c_str(), requester);  // one a host
    SecurityCallbackData* r = request("xmlsocket://" + host + ":5000");
    r->socketAddress().setAnyAddress(net::kFamilyIPv4);
    manager().checkRequest(r);
    manager().process();
    ASSERT_EQ(fetcher.sockets.size(), 1u);
    PolicyFile* master = fetcher.sockets[0];
    EXPECT_EQ(master->m_port, 843);
    EXPECT_TRUE(master->m_bTimeoutEnabled);
    ASSERT_TRUE(master->parse("<cross-domain-policy/>"));
    master->m_pDomain->metaPolicy(1) = {all ? kMetaPolicyAll : kMetaPolicyMasterOnly, kMetaSourceSiteControl};
    master->m_state = kPolicyLoaded;
    master->m_pSocket = nullptr;
    --manager().m_netConnectionsOutstanding;
    manager().process();  // the master answers, and script's file for the port is made
    PolicyFile* named = manager().m_pFirstPolicy;
    EXPECT_EQ(named->m_url, "xmlsocket://" + host + ":5000");
    EXPECT_TRUE(named->m_bExplicit);
    EXPECT_FALSE(named->m_bTimeoutEnabled);
    EXPECT_EQ(named->m_state, all ? kPolicyKnown : kPolicyRefused);
    EXPECT_EQ(log.has(IDS_CONSOLE_META_POLICY_REJECT), !all);
    // Under "all" the request waits for the named file; else it is refused.
    EXPECT_EQ(verdicts.back(), all ? -1 : 0);
  }
}

TEST_F(PolicyFileManagerTest, ThePlayersOwnFetcherQueuesAPolicyRequest) {
  manager().m_pFetcher = nullptr;
  check("http://own.example/a.txt");
  manager().process();
  URLRequest* queued = player->requests().urlRequests().head();
  ASSERT_NE(queued, nullptr);
  EXPECT_STREQ(queued->url, "http://own.example/crossdomain.xml");
  EXPECT_EQ(queued->flags, uint32_t(kRequestPolicyFile));
  EXPECT_EQ(queued->securityContext, player->securityContexts().existingPlayerUIContext());
  EXPECT_EQ(verdicts[0], -1);
  // Without a socket fetch a socket file fails at once, and its request is
  // refused rather than left waiting.
  SecurityCallbackData* r = request("xmlsocket://own.example:5000");
  r->socketAddress().setAnyAddress(net::kFamilyIPv4);
  manager().checkRequest(r);
  manager().process();
  EXPECT_EQ(verdicts[1], 0);
}

}  // namespace
}  // namespace player::test
