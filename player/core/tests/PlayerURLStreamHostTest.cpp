// A URL stream played through the player's stream host: the movie its load
// makes, the blocks and the end handed to that movie, a failure, and a
// redirect decided by the player's security table.
#include "player/core/PlayerURLStreamHost.h"
#include "player/core/PolicyFile.h"

#include "net/url/tests/URLStreamFakes.h"
#include "player/core/tests/PlayerFixture.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {
namespace {

class PlayerURLStreamHostTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    root.name = "root";
    startedPlayer();
    host = std::make_unique<PlayerURLStreamHost>(*player);
  }
  void TearDown() override {
    globals.messageQueue()->closeAllTargets();
    globals.messageQueue()->reapClosedTargets(nullptr);
    PlayerTest::TearDown();
  }
  net::PlatformURLStream* stream(std::vector<net::test::Recording> script, net::URLStreamRequest request) {
    auto* made = new net::PlatformURLStream(player->gc, *globals.messageQueue(), player, *host,
                                            std::make_unique<net::test::ScriptedTransfer>(std::move(script)));
    request.location.resolve("http://h.test/m.swf", nullptr, false);
    EXPECT_TRUE(made->open(request));
    return made;
  }
  static std::vector<uint8_t> bytes(const char* text) {
    return std::vector<uint8_t>(text, text + strlen(text));
  }

  std::unique_ptr<PlayerURLStreamHost> host;
};

TEST_F(PlayerURLStreamHostTest, ALevelLoadReachesItsMovieInOrder) {
  net::URLStreamRequest request;
  request.target.kind = net::StreamTarget::kNumber;
  request.target.number = 2;
  net::PlatformURLStream* s = stream({net::test::bareBody(bytes("FWS-movie"), 4)}, std::move(request));
  journal.clear();
  inCore([&] { s->startLoad(); });
  EXPECT_EQ(journal, (Journal{"newMovie new1#1", "attach new1#1", "variable new1#1 $version=IOS 10,1,50,459",
                              "expected new1#1 9", "total new1#1 9", "flags new1#1 0", "content new1#1 FWS-",
                              "content new1#1 movi", "content new1#1 e", "open new1#1 none",
                              "contentDone new1#1", "streamDone new1#1 ok 10"}));
  EXPECT_TRUE(s->closed());
}

TEST_F(PlayerURLStreamHostTest, AFailedLoadEndsItsMovieUnsuccessfully) {
  net::URLStreamRequest request;
  request.target.kind = net::StreamTarget::kNumber;
  request.target.number = 4;
  net::test::Recording missing = net::test::bareBody(bytes("gone"), 8);
  missing.status = 404;
  net::PlatformURLStream* s = stream({missing}, std::move(request));
  journal.clear();
  inCore([&] { s->startLoad(); });
  EXPECT_EQ(journal, (Journal{"newMovie new1#1", "attach new1#1", "variable new1#1 $version=IOS 10,1,50,459",
                              "expected new1#1 4", "total new1#1 4", "flags new1#1 0", "content new1#1 gone",
                              "streamDone new1#1 failed 10"}));
  EXPECT_TRUE(s->closed());
}

// A remote call's failed answer: its connection hears the call failed with
// the HTTP status, once, before the stream closes.
TEST_F(PlayerURLStreamHostTest, AFailedRemoteCallReportsItsStatusToTheConnection) {
  net::URLStreamRequest request;
  request.target.kind = net::StreamTarget::kObject;
  request.target.object = 7;
  request.loadFlags = kRequestMediaCall;
  net::test::Recording missing = net::test::bareBody(bytes("gone"), 8);
  missing.status = 404;
  net::PlatformURLStream* s = stream({missing}, std::move(request));
  journal.clear();
  inCore([&] { s->startLoad(); });
  EXPECT_EQ(entries("callFailed"), (Journal{"callFailed 7 HTTP: Status 404"}))
      << ::testing::PrintToString(journal);
  EXPECT_TRUE(s->closed());
}

TEST_F(PlayerURLStreamHostTest, ARedirectNeedingAPolicyFileIsRefusedWhenNoneLoads) {
  TestSecurityContexts contexts(*player);
  net::URLStreamRequest request;
  request.target.kind = net::StreamTarget::kNumber;
  request.target.number = 5;
  request.security = new net::UrlStreamSecurity(player->gc, contexts.remote(1), 1);
  net::test::Recording moved;
  moved.status = 302;
  moved.location = "http://elsewhere.test/m.swf";
  net::PlatformURLStream* s = stream({moved, net::test::bareBody(bytes("FWS-movie"), 4)}, std::move(request));
  journal.clear();
  inCore([&] { s->startLoad(); });
  // The redirect waits for the other host's master policy file.
  EXPECT_FALSE(s->closed());
  ASSERT_NE(player->policyFileManager().m_pFirstPolicy, nullptr);
  EXPECT_EQ(player->policyFileManager().m_pFirstPolicy->m_url, "http://elsewhere.test/crossdomain.xml");
  inCore([&] {
    player->policyFileManager().onPolicyFileLoaded("http://elsewhere.test/crossdomain.xml", nullptr, false,
                                                   "", nullptr);
  });
  EXPECT_TRUE(s->closed());
  EXPECT_TRUE(entries("content").empty()) << ::testing::PrintToString(journal);
  EXPECT_EQ(count("streamDone new1#1 failed 10"), 1) << ::testing::PrintToString(journal);
}

// A redirect within the requested URL's exact domain continues without a
// decision; another host, even of the same loose domain, is decided again.
TEST_F(PlayerURLStreamHostTest, SameDomainRedirectsContinue) {
  const struct {
    const char* newUrl;
    const char* requestUrl;
    bool same;
  } cases[] = {
      {"http://h.test/other.swf", "http://h.test/m.swf", true},
      {"https://H.TEST:8443/x", "http://h.test/m.swf", true},
      {"http://a.h.test/m.swf", "http://b.h.test/m.swf", false},
      {"http://elsewhere.test/m.swf", "http://h.test/m.swf", false},
      {"file:///tmp/m.swf", "http://h.test/m.swf", false},
      {"http://h.test/m.swf", "file:///h.test/m.swf", false},
      {"javascript:alert(1)", "http://h.test/m.swf", false},
      {"http:///m.swf", "http:///n.swf", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host->isSameDomainRedirect(c.newUrl, c.requestUrl), c.same)
        << c.newUrl << " from " << c.requestUrl;

  net::URLStreamRequest request;
  request.target.kind = net::StreamTarget::kNumber;
  request.target.number = 2;
  net::test::Recording moved;
  moved.status = 302;
  moved.location = "http://h.test/other.swf";
  net::PlatformURLStream* s = stream({moved, net::test::bareBody(bytes("FWS-movie"), 4)}, std::move(request));
  journal.clear();
  inCore([&] { s->startLoad(); });
  EXPECT_FALSE(entries("content").empty()) << ::testing::PrintToString(journal);
  EXPECT_EQ(count("streamDone new1#1 ok 10"), 1) << ::testing::PrintToString(journal);
  EXPECT_TRUE(s->closed());
}

}  // namespace
}  // namespace player::test
