// A URL stream played through the player's stream host: the movie its load
// makes, the blocks and the end handed to that movie, a failure, a redirect
// decided by the player's security table, and the classic side of a load
// (a loader's listener, a data target's handlers, a refused remote call's
// connection) reached through the player's request targets.
#include "player/core/PlayerURLStreamHost.h"

#include <cstdio>

#include "player/core/PolicyFile.h"

#include "player/url/tests/URLStreamFakes.h"
#include "player/core/tests/PlayerFixture.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {
namespace {

// The classic side as a recorder: the calls of loader listeners and target
// handlers, one journal line each ("listener 153 onLoadError new8#1
// URLNotFound 404"), the timeline named by its fake movie.
struct RecordingLoadTargets : RequestTargets {
  explicit RecordingLoadTargets(Journal& journal) : journal(journal) {}
  int32_t targetObjectKind(uintptr_t) override { return kind; }
  void callLoaderListener(uintptr_t listener, const char* method, ScriptThread* timeline,
                          std::span<const net::ClassicArgument> arguments) override {
    std::string line = "listener " + std::to_string(listener) + " " + method + " " +
                       (timeline ? fake(reinterpret_cast<ScriptPlayer*>(timeline))->name : "none");
    for (const net::ClassicArgument& argument : arguments) line += " " + text(&argument);
    journal.push_back(line);
  }
  void callTargetHandler(uintptr_t object, const char* name, const net::ClassicArgument* argument) override {
    journal.push_back("handler " + std::to_string(object) + " " + name + " " + text(argument));
  }
  static std::string text(const net::ClassicArgument* argument) {
    if (!argument) return "undefined";
    if (argument->text) return argument->text;
    char number[32];
    snprintf(number, sizeof number, "%g", argument->number);
    return number;
  }
  Journal& journal;
  int32_t kind = kVariablesObjectKind;
};

class PlayerURLStreamHostTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    root.name = "root";
    startedPlayer();
    host = std::make_unique<PlayerURLStreamHost>(player->urlStreamHostSeams());
    player->requests().setRequestTargets(&targets);
  }
  void TearDown() override {
    globals.messageQueue()->closeAllTargets();
    globals.messageQueue()->reapClosedTargets(nullptr);
    PlayerTest::TearDown();
  }
  net::PlatformURLStream* stream(std::vector<net::test::Recording> script, net::URLStreamRequest request,
                                 const char* url = "http://h.test/m.swf") {
    auto* made = new net::PlatformURLStream(player->gc, *globals.messageQueue(), player, *host,
                                            std::make_unique<net::test::ScriptedTransfer>(std::move(script)));
    request.location.resolve(url, nullptr, false);
    EXPECT_TRUE(made->open(request));
    return made;
  }
  static std::vector<uint8_t> bytes(const char* text) {
    return std::vector<uint8_t>(text, text + strlen(text));
  }

  std::unique_ptr<PlayerURLStreamHost> host;
  RecordingLoadTargets targets{journal};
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

// The movie a stream makes records the stream's target id (a refused
// load cancels its stream by it) and whether a cached file stood in for
// the URL the request named.
TEST_F(PlayerURLStreamHostTest, TheMovieRecordsItsStreamAndACachedSource) {
  for (const char* cached : {static_cast<const char*>(nullptr), "http://h.test/lib.swf"}) {
    SCOPED_TRACE(cached ? cached : "not cached");
    net::URLStreamRequest request;
    request.target.kind = net::StreamTarget::kNumber;
    request.target.number = 2;
    request.cacheSourceUrl = cached;
    net::PlatformURLStream* s = stream({net::test::bareBody(bytes("FWS-movie"), 4)}, std::move(request));
    inCore([&] { s->startLoad(); });
    ASSERT_NE(s->streamMovie(), nullptr);
    EXPECT_EQ(fake(s->streamMovie())->streamTargetId, s->targetId());
    EXPECT_EQ(fake(s->streamMovie())->loadedFromCache, cached != nullptr);
  }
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

// A loadClip into a level: its listener hears the load with the level's
// movie as the target ("{m}" below), and a load that fails never hears its
// start; nothing is heard after the end.
TEST_F(PlayerURLStreamHostTest, ALoadersListenerHearsItsLoadThroughTheClassicSide) {
  struct Case {
    const char* recording;  // null: a transfer failing after its start
    Journal heard;
  } cases[] = {
      // The scripted transfer hands the 404 page on, which the movie takes.
      {"missing", {"listener 153 onLoadProgress {m} 0 0", "listener 153 onLoadError {m} URLNotFound 404"}},
      {"chunked",
       {"listener 153 onLoadStart {m}", "listener 153 onLoadProgress {m} 0 0",
        "listener 153 onLoadProgress {m} 0 0", "listener 153 onLoadProgress {m} 0 0",
        "listener 153 onLoadComplete {m} 200"}},
      {nullptr, {"listener 153 onLoadStart {m}", "listener 153 onLoadError {m} LoadNeverCompleted 200"}},
  };
  int32_t level = 3;
  for (const Case& c : cases) {
    net::URLStreamRequest request;
    request.target.kind = net::StreamTarget::kNumber;
    request.target.number = level;
    request.loader = new net::MovieClipLoader(153, level, nullptr);
    ++level;
    std::vector<net::test::Recording> script;
    if (c.recording) script.push_back(net::test::loadRecording(c.recording));
    net::PlatformURLStream* s = stream(std::move(script), std::move(request));
    journal.clear();
    inCore([&] {
      if (c.recording) {
        s->startLoad();
        return;
      }
      ASSERT_TRUE(s->transferOpened());
      s->transferStatus(200, "Content-Length: 100\r\n");
      s->transferTotal(100);
      s->transferFailed();
    });
    Journal heard = c.heard;
    for (std::string& line : heard) line.replace(line.find("{m}"), 3, movies.made.back().name);
    const char* name = c.recording ? c.recording : "failure";
    EXPECT_EQ(entries("listener"), heard) << name;
    EXPECT_TRUE(s->closed()) << name;
    journal.clear();
    inCore([&] { s->onError(); });
    EXPECT_TRUE(entries("listener").empty()) << name;
  }
}

// A variables load's target object hears the HTTP status from version 8 on,
// over the network only; the object is the one its movie recorded.
TEST_F(PlayerURLStreamHostTest, ADataTargetHearsTheHttpStatus) {
  struct Case {
    int32_t version;
    const char* url;
    int32_t kind;
    Journal heard;
  } cases[] = {
      {8, "http://h.test/vars.txt", kVariablesObjectKind, {"handler 7 onHTTPStatus 404"}},
      {10, "http://h.test/vars.txt", kXmlObjectKind, {"handler 7 onHTTPStatus 404"}},
      {7, "http://h.test/vars.txt", kVariablesObjectKind, {}},
      {8, "file:///tmp/vars.txt", kVariablesObjectKind, {}},
      {8, "http://h.test/vars.txt", kRemoteCallObjectKind, {}},
  };
  for (const Case& c : cases) {
    root.version = c.version;
    targets.kind = c.kind;
    net::URLStreamRequest request;
    request.target.kind = net::StreamTarget::kObject;
    request.target.object = 7;
    request.loadFlags = kRequestDataLoad;
    net::PlatformURLStream* s = stream({net::test::loadRecording("missing")}, std::move(request), c.url);
    journal.clear();
    inCore([&] { s->startLoad(); });
    EXPECT_EQ(entries("handler"), c.heard) << c.version << " " << c.url << " " << c.kind;
  }
}

// A refused load tells its data target by kind: "onData" with undefined to
// a variables or XML object, the status to a remote call's connection; a
// requester of version 6 tells nobody.
TEST_F(PlayerURLStreamHostTest, ARefusalReachesTheTargetByItsKind) {
  TestSecurityContexts contexts(*player);
  struct Case {
    int32_t kind;
    int32_t requesterVersion;
    Journal heard;
  } cases[] = {
      {kVariablesObjectKind, 7, {"handler 9 onData undefined"}},
      {kXmlObjectKind, 10, {"handler 9 onData undefined"}},
      {kRemoteCallObjectKind, 10, {"connectionStatus 9 error NetConnection.Call.Prohibited"}},
      {kVariablesObjectKind, 6, {}},
      {3, 10, {}},
  };
  for (const Case& c : cases) {
    targets.kind = c.kind;
    ScriptPlayer* movie = nullptr;
    inCore([&] { movie = player->requests().newDataLoadMovie(9); });
    ASSERT_NE(movie, nullptr);
    SecurityContext* requester = contexts.make(
        ("http://r" + std::to_string(c.kind) + "-" + std::to_string(c.requesterVersion) + ".test/m.swf")
            .c_str(),
        c.requesterVersion);
    journal.clear();
    inCore([&] { net::notifyTargetOfRefusal(*host, movie, requester, "denied", false); });
    Journal heard = entries("handler");
    for (const std::string& line : entries("connectionStatus")) heard.push_back(line);
    EXPECT_EQ(heard, c.heard) << c.kind << " v" << c.requesterVersion;
  }
}

// The player's compatibility level decides a text POST; its base URL is the
// root movie's.
TEST_F(PlayerURLStreamHostTest, CompatibilityLevelAndBaseUrlComeFromThePlayer) {
  EXPECT_EQ(host->compatibilityLevel(), 0x7fffffff);
  player->requests().setCompatibilityLevel(667);
  EXPECT_EQ(host->compatibilityLevel(), 667);
  root.url = "http://h.test/dir/root.swf";
  EXPECT_TRUE(host->hasBaseUrl());
  EXPECT_STREQ(host->baseUrlText(), "http://h.test/dir/root.swf");
  root.url = nullptr;
  EXPECT_FALSE(host->hasBaseUrl());
  EXPECT_STREQ(host->baseUrlText(), "");

  root.url = "http://h.test/dir/root.swf";
  const struct {
    int32_t level;
    const char* method;
  } cases[] = {{667, "GET"}, {668, "POST"}};
  for (const auto& c : cases) {
    player->requests().setCompatibilityLevel(c.level);
    net::URLStreamRequest request;
    request.target.kind = net::StreamTarget::kNumber;
    request.body = reinterpret_cast<const uint8_t*>("a=1");
    request.method = "POST";
    net::PlatformURLStream* s = stream({}, std::move(request));
    EXPECT_STREQ(s->method(), c.method) << c.level;
    inCore([&] { s->close(); });
  }
}

}  // namespace
}  // namespace player::test
