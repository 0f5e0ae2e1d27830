// The URL stream base, its classic load notices and the download stream,
// played with the scripted transfer on responses recorded from python3's
// http.server (responses/record_responses.py).
#include "player/url/URLStream.h"

#include <gtest/gtest.h>

#include "gc/tests/GCFixture.h"
#include "player/url/tests/URLStreamFakes.h"
#include "player/security/SecurityContext.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace net::test {
namespace {

// Ignores wake-ups because no main loop runs here; the fixture closes and reaps the manager's
// streams itself.
class QuietHost : public player::ASyncHost {
 public:
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

class URLStreamTest : public gc::test::GCTest {
 protected:
  // Set in the constructor, which gtest runs before SetUp.
  URLStreamTest() { mode = gc::kGCModeIncremental; }
  void TearDown() override {
    // The order matters: streams are closed and reaped while the host they call and the contexts
    // they may refer to still exist, then the contexts go, and only then the collector they were
    // built on.
    manager.closeAllTargets();
    manager.reapClosedTargets(nullptr);
    contexts.reset();
    GCTest::TearDown();
  }

  player::test::TestSecurityContexts& security() {
    // Made on first use, so tests that need no security context create none.
    if (!contexts) contexts = std::make_unique<player::test::TestSecurityContexts>(gc);
    return *contexts;
  }

  // A platform stream over the recordings, opened for the URL.
  PlatformURLStream* stream(std::vector<Recording> script, const char* url, URLStreamRequest request = {}) {
    auto transfer = std::make_unique<ScriptedTransfer>(std::move(script));
    // Taken before the move, since the stream owns the transfer from then on. The pointer names
    // the transfer of the latest stream only and is valid until that stream is reaped.
    lastTransfer = transfer.get();
    // Not deleted by the tests: a closed stream goes away when the manager reaps it, at the latest
    // in TearDown.
    auto* made = new PlatformURLStream(gc, manager, nullptr, host, std::move(transfer));
    request.location.resolve(url, nullptr, false);
    EXPECT_TRUE(made->open(request));
    return made;
  }
  // With securityKind 0 the request carries no security and requester is ignored. In the redirect
  // tests below, kind 1 asks the host for a decision, kind 3 follows without asking, and kinds 2
  // and 4 stop at a script scheme.
  URLStreamRequest levelRequest(double level, int32_t securityKind = 0,
                                player::SecurityContext* requester = nullptr) {
    URLStreamRequest request;
    request.target.kind = StreamTarget::kNumber;
    request.target.number = level;
    if (securityKind)
      request.security = new UrlStreamSecurity(gc, requester ? requester : security().remote(), securityKind);
    return request;
  }

  QuietHost asyncHost;
  // Declared after asyncHost because it is constructed with a reference to it.
  player::ASyncManager manager{asyncHost};
  FakeStreamHost host;
  ScriptedTransfer* lastTransfer = nullptr;
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
};

TEST_F(URLStreamTest, RootMovieGoesOpenTotalOneBlockComplete) {
  const std::vector<uint8_t> movie = readFile(PLUMO_SAMPLE_MOVIE);
  // Also guards the expected text below, which reads the first 16 bytes of the movie.
  ASSERT_GT(movie.size(), 100u);
  URLStreamRequest request;
  request.loadFlags = kLoadRootMovie;
  request.security = new UrlStreamSecurity(gc, security().application(), 2);
  // A piece size equal to the whole length gives a single piece, hence exactly one data line in
  // the journal.
  PlatformURLStream* s = stream({bareBody(movie, movie.size())}, "app:/initialContent", std::move(request));
  s->startLoad();
  const std::string size = std::to_string(movie.size());
  EXPECT_EQ(host.joined(), "attach; make root; prepare app:/initialContent base '' root-context; total " +
                               size + "; sample [io]; data " +
                               std::string(movie.begin(), movie.begin() + 16) + " (" + size + "); complete");
  EXPECT_TRUE(s->closed());
  // Notices after closed do nothing.
  host.journal.clear();
  // Closed but not yet reaped, so the object still exists and late notices can be sent to it
  // directly.
  s->onData(movie);
  s->onTotalBytes(3);
  EXPECT_FALSE(s->onOpen());
  s->onError();
  EXPECT_EQ(host.joined(), "");
}

TEST_F(URLStreamTest, CompletionWaitsForTheMoviesDataDecision) {
  // The script is empty and startLoad isn't called; the test makes the movie and sends the
  // completion by hand.
  PlatformURLStream* s = stream({}, "http://h.test/m.swf", levelRequest(1));
  s->createMovieTarget();
  host.movies.back().awaitsDecision = true;
  host.journal.clear();
  s->onComplete();
  EXPECT_TRUE(host.movies.back().completionPending);
  EXPECT_FALSE(s->closed());
  // Neither "complete" nor "failed" may appear: the completion is only remembered on the movie
  // until its decision comes.
  EXPECT_EQ(host.joined(), "");
  EXPECT_STREQ(s->method(), "GET");  // the request stays for the real end
}

TEST_F(URLStreamTest, RefusedOpenEndsWithError) {
  host.attachAnswer = false;
  // The payload is in the script so that a stream which went on in spite of the refusal would show
  // up as total and data lines.
  PlatformURLStream* s = stream({loadRecording("payload")}, "http://h.test/payload.bin", levelRequest(3));
  s->startLoad();
  EXPECT_EQ(host.joined(),
            "attach; make ordinary-level 3; prepare http://h.test/payload.bin base ''; failed");
  EXPECT_TRUE(s->closed());
}

TEST_F(URLStreamTest, OpenDecidesMethodAndBody) {
  // The zero in the middle makes a length taken by text rules wrong: it would stop after 1 byte.
  // So binary bodies come with their length.
  static const uint8_t kBinary[] = {1, 0, 2};
  // The rows pin these rules: method names are matched in any case, "get" at level 668 drops the
  // body, a text body at 667 turns "POST" into GET but is kept, a binary body without a method
  // means POST, and a text body without one means GET. PUT passes through unchanged.
  struct Case {
    const char* method;
    const char* textBody;
    bool binary;
    int32_t level;
    const char* stored;
    uint32_t bodyLength;
  } cases[] = {
      {"get", "a=1", false, 668, "GET", 0},     {"POST", "a=1", false, 667, "GET", 3},
      {"post", "a=1", false, 668, "POST", 3},   {"POST", nullptr, true, 667, "POST", 3},
      {nullptr, nullptr, true, 667, "POST", 3}, {nullptr, "a=1", false, 668, "GET", 3},
      {"PUT", "a=1", false, 668, "PUT", 3},
  };
  for (const Case& c : cases) {
    host.compatibility = c.level;
    URLStreamRequest request;
    request.method = c.method;
    request.body = c.binary ? kBinary : reinterpret_cast<const uint8_t*>(c.textBody);
    // Length 0 marks a body given as text, whose length the stream finds itself: 3 for "a=1".
    request.bodyLength = c.binary ? 3 : 0;
    PlatformURLStream* s = stream({}, "http://h.test/", std::move(request));
    EXPECT_STREQ(s->method(), c.stored) << (c.method ? c.method : "none") << " at " << c.level;
    EXPECT_EQ(s->postDataLength(), c.bodyLength) << (c.method ? c.method : "none");
    EXPECT_EQ(s->postData() != nullptr, c.bodyLength != 0);
  }
}

TEST_F(URLStreamTest, LineBreaksInMethodOrUserAgentRefuseTheRequest) {
  // A bare LF is enough to refuse, not only CR LF, since either could begin a new header line in
  // the request.
  for (const char* method : {"GET\r\nX-Injected: 1", "PO\nST"}) {
    URLStreamRequest request;
    request.method = method;
    request.loader = new MovieClipLoader(1, 0, nullptr);  // released, not leaked
    // Built by hand because the fixture's stream() expects open to succeed. The null transfer is
    // never needed, as the request is refused first.
    auto* s = new PlatformURLStream(gc, manager, nullptr, host, nullptr);
    EXPECT_FALSE(s->open(request)) << method;
    // A refused open has freed the loader and cleared the field, so the caller must not free it
    // again.
    EXPECT_EQ(request.loader, nullptr);
  }
  URLStreamRequest request;
  request.userAgent = "agent\r\nCookie: x";
  auto* s = new PlatformURLStream(gc, manager, nullptr, host, nullptr);
  EXPECT_FALSE(s->open(request));
}

TEST_F(URLStreamTest, AdjustForRedirectKeepsTheMethodsMeaning) {
  // goOn is the return value: whether the redirect may be followed. POST becomes GET on 301 and
  // 302, but 307 would require sending the body again and is refused, as is a redirected PUT. GET
  // and HEAD go on, and "head" keeps its spelling.
  struct Case {
    const char* method;
    int32_t status;
    bool goOn;
    const char* after;
  } cases[] = {
      {"POST", 302, true, "GET"}, {"POST", 301, true, "GET"}, {"POST", 307, false, "POST"},
      {"PUT", 302, false, "PUT"}, {"GET", 307, true, "GET"},  {"head", 302, true, "head"},
  };
  static const uint8_t kBody[] = {'x', 'y'};
  for (const Case& c : cases) {
    URLStreamRequest request;
    request.method = c.method;
    request.body = kBody;
    request.bodyLength = 2;
    PlatformURLStream* s = stream({}, "http://h.test/", std::move(request));
    EXPECT_EQ(s->adjustForRedirect(c.status), c.goOn) << c.method << " " << c.status;
    EXPECT_STREQ(s->method(), c.after) << c.method << " " << c.status;
    if (c.goOn) {
      // A redirect that is followed must not carry the old body along.
      EXPECT_EQ(s->postData(), nullptr);
    }
  }
}

TEST_F(URLStreamTest, LoadsIntoLevelZeroOnlyForNumbersThatTruncateToZero) {
  // Besides plain 0, the rows cover 0.4, which truncates to 0, and 4294967296, which is 2 to the
  // 32nd and wraps to 0 in 32 bits. An undefined target counts as level 0, the text "0" does not,
  // and loading data into an object rules it out even for the number 0.
  struct Case {
    StreamTarget::Kind kind;
    double number;
    const char* text;
    uint32_t flags;
    bool expected;
  } cases[] = {
      {StreamTarget::kNumber, 0, nullptr, 0, true},
      {StreamTarget::kNumber, 0.4, nullptr, 0, true},
      {StreamTarget::kNumber, 1, nullptr, 0, false},
      {StreamTarget::kText, 0, "0", 0, false},
      {StreamTarget::kUndefined, 0, nullptr, 0, true},
      {StreamTarget::kNumber, 0, nullptr, kLoadDataIntoObject, false},
      {StreamTarget::kNumber, 4294967296.0, nullptr, 0, true},
  };
  for (const Case& c : cases) {
    URLStreamRequest request;
    request.target.kind = c.kind;
    request.target.number = c.number;
    request.target.text.assignText(c.text);
    request.loadFlags = c.flags;
    PlatformURLStream* s = stream({}, "http://h.test/", std::move(request));
    EXPECT_EQ(s->loadsIntoLevelZero(), c.expected) << c.number << " " << (c.text ? c.text : "");
  }
}

// A load into level 0 resets the player while its movie is made; the
// reset closes the player's streams but those that ask to stay open, so
// only the stream making its own level-0 movie asks, and only then.
TEST_F(URLStreamTest, OnlyAStreamMakingItsLevelZeroMovieStaysOpen) {
  const struct Case {
    double level;
    uint32_t flags;
    bool keptWhileMaking;
  } cases[] = {{0, 0, true}, {0.4, 0, true}, {1, 0, false}, {0, kLoadLevelMovie, false}};
  for (const Case& c : cases) {
    URLStreamRequest request = levelRequest(c.level);
    request.loadFlags = c.flags;
    PlatformURLStream* s = stream({}, "http://h.test/", std::move(request));
    // Also aimed at level 0 but not making its movie, so it must answer false: the target alone is
    // not enough.
    PlatformURLStream* other = stream({}, "http://h.test/other", levelRequest(0));
    std::vector<bool> asked;
    // Asks both streams from inside makeMovie, the only moment when the answer may be true. If the
    // callback never ran, asked would stay empty and the comparison below would fail as well.
    host.whileMaking = [&](URLStream& making) { asked = {making.keepOpen(), other->keepOpen()}; };
    EXPECT_FALSE(s->keepOpen());
    s->createMovieTarget();
    // The callback refers to locals of this loop pass, so it must be gone before they are.
    host.whileMaking = nullptr;
    EXPECT_EQ(asked, (std::vector<bool>{c.keptWhileMaking, false})) << c.level << " " << c.flags;
    EXPECT_FALSE(s->keepOpen()) << "once made, it closes with the others";
  }
}

TEST_F(URLStreamTest, MovieKindsFollowTheFlagsInOrder) {
  // Most rows set two flags, and the one that ranks higher must win: debug info, root, stream
  // file, the two application modes, data, policy file, then level. Without flags a number target
  // makes an ordinary level.
  struct Case {
    uint32_t flags;
    const char* made;
  } cases[] = {
      {kLoadDebugInfo | kLoadRootMovie, "make debug-info"},
      {kLoadRootMovie | kLoadStreamFile, "make root"},
      {kLoadStreamFile | kLoadApplicationMode0, "make stream-file"},
      {kLoadApplicationMode0 | 0x4, "make application0"},
      {kLoadApplicationMode1 | kLoadDataIntoObject, "make application1"},
      {kLoadDataIntoObject | kLoadPolicyFile, "make data"},
      {kLoadPolicyFile | kLoadLevelMovie, "make policy"},
      {kLoadLevelMovie, "make level 7"},
      {0, "make ordinary-level 7"},
  };
  for (const Case& c : cases) {
    // 7.9 is cut to 7, which is the level the expected lines name.
    URLStreamRequest request = levelRequest(7.9);
    request.loadFlags = c.flags;
    PlatformURLStream* s = stream({}, "http://h.test/", std::move(request));
    host.journal.clear();
    s->createMovieTarget();
    // Stops here on an empty journal, where front() below would be undefined.
    ASSERT_FALSE(host.journal.empty());
    EXPECT_EQ(host.journal.front(), c.made) << std::hex << c.flags;
  }
  // A target path loads into the clip; a level above the highest makes no movie.
  URLStreamRequest clip;
  clip.target.kind = StreamTarget::kText;
  clip.target.text.assignText("_root.holder");
  host.journal.clear();
  stream({}, "http://h.test/", std::move(clip))->createMovieTarget();
  EXPECT_EQ(host.journal.front(), "make clip _root.holder");
  host.journal.clear();
  // The level is passed as a double, which holds an integer of this size exactly, so no rounding
  // moves it across the limit.
  PlatformURLStream* high = stream({}, "http://h.test/", levelRequest(double(0x7efffffd)));
  high->createMovieTarget();
  // The target stays without a movie, and the host isn't even asked for one.
  EXPECT_EQ(high->scriptPlayer(), nullptr);
  EXPECT_EQ(host.joined(), "");
}

TEST_F(URLStreamTest, CacheSourceAndBaseUrlGoToTheMovie) {
  host.baseUrl = "http://base.test/";
  URLStreamRequest request = levelRequest(2);
  request.cacheSourceUrl = "http://named.test/movie.swf";
  stream({}, "file:///cache/1234", std::move(request))->createMovieTarget();
  // The movie is prepared under the address it was cached for, while its base is the place the
  // bytes come from; the host's own base URL, set above, is not used here.
  EXPECT_EQ(host.journal.back(), "prepare http://named.test/movie.swf cached base 'file:///cache/1234'");
}

TEST_F(URLStreamTest, Redirect302OfAPostIsFollowedAsGet) {
  URLStreamRequest request = levelRequest(1, 3);
  request.method = "POST";
  request.body = reinterpret_cast<const uint8_t*>("x=1");
  // The script holds only the redirect, so playing stops after it and the stream stays open with
  // its redirect state to look at.
  PlatformURLStream* s = stream({loadRecording("moved")}, "http://root.test/form?a=1", std::move(request));
  s->startLoad();
  EXPECT_STREQ(s->method(), "GET");
  EXPECT_EQ(s->postData(), nullptr);
  // The stream itself goes to the address with the query of the redirect (b=2); only what the
  // movie shows gets the first query (a=1) put back.
  EXPECT_STREQ(s->redirectUrl(), "http://other.test/landing?b=2");
  // The movie presents the new location with the first query.
  EXPECT_TRUE(host.has("movie url http://other.test/landing?a=1")) << host.joined();
  EXPECT_TRUE(host.has("recompute http://other.test/landing?a=1"));
  EXPECT_STREQ(s->location().m_url.c_str(), "http://other.test/landing?b=2");
  EXPECT_FALSE(s->closed());

  // Followed to its end: the answer's bytes arrive and the stream completes.
  host.journal.clear();
  URLStreamRequest again = levelRequest(1, 3);
  again.method = "POST";
  again.body = reinterpret_cast<const uint8_t*>("x=1");
  // Now an answer follows the redirect in the script, so the same kind of load runs to its end.
  stream({loadRecording("moved"), loadRecording("payload")}, "http://root.test/form", std::move(again))
      ->startLoad();
  EXPECT_TRUE(host.has("total 3000"));
  EXPECT_EQ(host.journal.back(), "complete");
}

TEST_F(URLStreamTest, Redirect307OfAPostAndAnyRedirectOfAPutFail) {
  for (const char* method : {"POST", "PUT"}) {
    host.journal.clear();
    URLStreamRequest request = levelRequest(1, 3);
    request.method = method;
    request.body = reinterpret_cast<const uint8_t*>("x=1");
    // PUT is tried with the 302 and POST with the 307. The payload comes next in both scripts, so
    // a redirect followed by mistake would show as "total 3000".
    PlatformURLStream* s =
        stream({loadRecording(std::string(method) == "PUT" ? "moved" : "kept"), loadRecording("payload")},
               "http://root.test/form", std::move(request));
    s->startLoad();
    EXPECT_TRUE(s->closed()) << method;
    EXPECT_EQ(host.journal.back(), "failed") << method;
    EXPECT_FALSE(host.has("total 3000")) << method;
  }
}

TEST_F(URLStreamTest, ScriptSchemesFailKindsTwoAndFour) {
  for (int32_t kind : {2, 4, 3}) {
    host.journal.clear();
    PlatformURLStream* s = stream({loadRecording("script")}, "http://root.test/m.swf", levelRequest(1, kind));
    s->startLoad();
    EXPECT_TRUE(s->closed()) << kind;
    EXPECT_EQ(host.journal.back(), "failed") << kind;
    // Kinds 2 and 4 stop at the scheme; kind 3 reaches the location, which
    // is no network URL, and fails as a redirect to a local file.
    EXPECT_EQ(host.has("movie url javascript:alert(1)"), kind == 3) << kind << ": " << host.joined();
    EXPECT_EQ(host.has("debugger load javascript:alert(1) 51"), kind == 3) << kind;
  }
  // Kind 1 asks for a decision instead; any other kind follows.
  host.journal.clear();
  // The host's verdict is kKeep by default, so the decision is only stored and the stream is left
  // waiting for it.
  stream({loadRecording("script")}, "http://root.test/m.swf", levelRequest(1, 1))->startLoad();
  EXPECT_TRUE(host.has("decide javascript:alert(1)")) << host.joined();
}

TEST_F(URLStreamTest, ClimbingRedirectIsToldToTheDebuggerAndFails) {
  PlatformURLStream* s = stream({loadRecording("climb")}, "http://root.test/m.swf", levelRequest(1, 3));
  s->startLoad();
  // The debugger gets the location with its ".." parts still in it, not a shortened path.
  EXPECT_TRUE(host.has("debugger load http://h.test/a/../../../etc/passwd 0")) << host.joined();
  EXPECT_TRUE(s->closed());
}

TEST_F(URLStreamTest, RedirectToAnotherHostIsDecidedAgainAndHoldsItsBytes) {
  // play goes straight on to the second recording after the redirect, so the whole answer arrives
  // while the decision is still open and the stream has to hold it.
  PlatformURLStream* s =
      stream({loadRecording("moved"), loadRecording("chunked")}, "http://root.test/vars", levelRequest(1, 1));
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  EXPECT_TRUE(host.has("decide http://other.test/landing?b=2"));
  EXPECT_FALSE(host.has("complete"));
  for (const std::string& line : host.journal)
    EXPECT_NE(line.rfind("data", 0), 0u) << "no byte before the decision";
  host.decisions[0]->complete(true);
  // The three chunks of 3, 6 and 7 bytes come out as a single block of 16. The transfer had
  // already finished, so completion follows at once.
  EXPECT_EQ(host.joined("data"), "data a=1&b=two&c=3333 (16)");
  EXPECT_EQ(host.journal.back(), "complete");
}

TEST_F(URLStreamTest, RefusedRedirectTellsTheTargetAndDropsTheBytes) {
  // The asker is given version 8 because the notice to the target depends on it: at version 6 the
  // same kind of object is told nothing, as RefusalReachesLoadersObjectsAndConnections shows.
  URLStreamRequest request = levelRequest(1, 1, security().make("http://asker.test/m.swf", 8));
  PlatformURLStream* s =
      stream({loadRecording("moved"), loadRecording("payload")}, "http://root.test/vars", std::move(request));
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  // Set between the request and the answer, since the movie exists only once the load has started.
  host.movies.back().targetObjectKind = 10;
  host.decisions[0]->reason.assignText("http://other.test");
  host.decisions[0]->complete(false);
  EXPECT_TRUE(host.has("onData(undefined)")) << host.joined();
  EXPECT_EQ(host.journal.back(), "failed");
  EXPECT_EQ(host.joined("data"), "");
  // The stream has failed but not been reaped, so its transfer can still be read.
  EXPECT_TRUE(lastTransfer->stopped);
}

TEST_F(URLStreamTest, DecisionsAfterTheStreamOrMovieDiedDoNothing) {
  PlatformURLStream* s =
      stream({loadRecording("moved"), loadRecording("payload")}, "http://root.test/vars", levelRequest(1, 1));
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  // First case: the stream lives but the movie's handle no longer resolves, so the answer must
  // have no effect.
  host.movies.back().alive = false;
  host.journal.clear();
  host.decisions[0]->complete(true);
  EXPECT_EQ(host.joined(), "");
  // Second case: the movie is back and the stream is gone, so that only the missing stream can be
  // what stops the answer. s must not be used after the reap.
  host.movies.back().alive = true;
  s->close();
  manager.reapClosedTargets(nullptr);  // the stream is gone
  auto decision = std::move(host.decisions[0]);
  host.decisions.clear();
  // The same decision is completed a second time, so its completion is set again first.
  decision->completion = &URLStream::onSecurityDecision;
  decision->complete(false);
  EXPECT_EQ(host.joined(), "");
}

TEST_F(URLStreamTest, LoaderHearsStartProgressAndCompletion) {
  URLStreamRequest request = levelRequest(4);
  // 0x99 is the listener and 4 the level the record waits for; the level has to match the
  // request's for the listener to hear anything.
  request.loader = new MovieClipLoader(0x99, 4, nullptr);
  PlatformURLStream* s = stream({loadRecording("chunked")}, "http://root.test/clip.swf", std::move(request));
  s->startLoad();
  // The loaded counts are running sums of the chunks (3, 3 + 6, 9 + 7). The total stays 0 because
  // a chunked answer announces no length. 119 is the timeline 0x77 of the fake host.
  EXPECT_EQ(
      host.joined("onLoad"),
      "onLoadStart(119); onLoadProgress(119, 3, 0); onLoadProgress(119, 9, 0); onLoadProgress(119, 16, 0); "
      "onLoadComplete(119, 200)");
  // The loader was handed to the host, which owns it now; the stream must have dropped its
  // pointer, or it would be freed twice.
  EXPECT_EQ(s->loader(), nullptr);
  ASSERT_EQ(host.handedLoaders.size(), 1u);
  EXPECT_TRUE(host.handedLoaders[0]->completeSent());
  // Nothing after complete.
  host.journal.clear();
  // An error that arrives after completion must not give the listener an onLoadError as well.
  s->onError();
  EXPECT_EQ(host.joined(), "");
}

// A level named by its number or by a text (a string target or a clip's
// path) reaches the stream as the level's number: the record hears the
// load of its own level either way, and no other level's.
TEST_F(URLStreamTest, ALoaderHearsItsLevelByNumberOrByName) {
  // A record with a path goes by the path alone: "_root.box" and the empty path hear nothing on
  // level 0 although recordLevel is 0. The "_level" form matches in any case and with a slash at
  // its end.
  struct Case {
    int32_t recordLevel;
    const char* recordPath;
    int32_t streamLevel;
    bool hears;
  } cases[] = {{3, nullptr, 3, true},    {0, "_level3", 3, true},    {0, "_LEVEL3", 3, true},
               {0, "_level3/", 3, true}, {0, "_level0", 0, true},    {0, "_level5", 3, false},
               {3, nullptr, 5, false},   {0, "_root.box", 0, false}, {0, "", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(
        (c.recordPath ? "\"" + std::string(c.recordPath) + "\"" : "level " + std::to_string(c.recordLevel)) +
        " on level " + std::to_string(c.streamLevel));
    // The journal is shared by all rows, so it is emptied before each load.
    host.journal.clear();
    URLStreamRequest request = levelRequest(c.streamLevel);
    request.loader = new MovieClipLoader(0x99, c.recordLevel, c.recordPath);
    PlatformURLStream* s =
        stream({loadRecording("chunked")}, "http://root.test/clip.swf", std::move(request));
    s->startLoad();
    EXPECT_EQ(host.joined("onLoadStart"), c.hears ? "onLoadStart(119)" : "");
    EXPECT_EQ(host.joined("onLoadComplete"), c.hears ? "onLoadComplete(119, 200)" : "");
  }
}

TEST_F(URLStreamTest, NotFoundWithALoaderGivesTheErrorWithoutStart) {
  URLStreamRequest request = levelRequest(4);
  request.loader = new MovieClipLoader(0x99, 4, nullptr);
  PlatformURLStream* s = stream({loadRecording("missing")}, "http://root.test/missing", std::move(request));
  // The notices are sent by hand, with the status ahead of the open: a known 404 is what keeps
  // onLoadStart from being sent.
  s->setHttpStatus(404);
  s->onOpen();
  s->onTotalBytes(21);
  s->onData(loadRecording("missing").pieces[0]);
  s->onComplete();  // a transfer that completed still fails for the loader
  EXPECT_EQ(host.joined("onLoadStart"), "");
  EXPECT_EQ(host.joined("onLoadError"), "onLoadError(119, URLNotFound, 404)");
  EXPECT_EQ(s->loader(), nullptr);
}

TEST_F(URLStreamTest, FailureAfterStartIsLoadNeverCompleted) {
  URLStreamRequest request;
  request.target.kind = StreamTarget::kText;
  request.target.text.assignText("_root.box");
  // Aimed at the same path as the request. Such a target is looked up by findTargetObject, so the
  // timeline below is 85 (0x55) and not 119.
  request.loader = new MovieClipLoader(0x99, 0, "_root.box");
  PlatformURLStream* s = stream({}, "http://root.test/clip.swf", std::move(request));
  s->setHttpStatus(200);
  s->onOpen();
  s->onTotalBytes(100);
  // With status 200 the error is LoadNeverCompleted, because the server did have the file; the 404
  // below gives URLNotFound.
  s->onError();
  EXPECT_EQ(host.joined("onLoad"), "onLoadStart(85); onLoadError(85, LoadNeverCompleted, 200)");
  // The transfer's own failure path: a 404 recording fails the platform stream.
  host.journal.clear();
  URLStreamRequest again = levelRequest(2);
  again.loader = new MovieClipLoader(0x99, 2, nullptr);
  // The scripted transfer finishes normally even for a 404, so this shows the platform stream
  // itself turning the status into a failure.
  stream({loadRecording("missing")}, "http://root.test/missing", std::move(again))->startLoad();
  EXPECT_EQ(host.joined("onLoadStart"), "");
  EXPECT_EQ(host.joined("onLoadError"), "onLoadError(119, URLNotFound, 404)");
}

TEST_F(URLStreamTest, HttpStatusGoesToDataTargetsFromVersionEightOverTheNetworkOnly) {
  // Each refused row differs from the first in one thing only, the version or the scheme, so each
  // condition is tested alone.
  struct Case {
    int32_t version;
    const char* url;
    bool sent;
  } cases[] = {{8, "http://root.test/vars.txt", true},
               {7, "http://root.test/vars.txt", false},
               {8, "file:///tmp/vars.txt", false}};
  for (const Case& c : cases) {
    host.journal.clear();
    host.version = c.version;
    URLStreamRequest request;
    request.loadFlags = kLoadDataIntoObject;
    request.target.kind = StreamTarget::kObject;
    request.target.object = 0x42;
    request.countedTarget = true;
    PlatformURLStream* s = stream({}, c.url, std::move(request));
    s->createMovieTarget();
    // The object kind belongs to the fake movie, so it can be set only after createMovieTarget.
    host.movies.back().targetObjectKind = 10;
    s->setHttpStatus(200);
    s->onComplete();
    EXPECT_EQ(host.has("onHTTPStatus(200)"), c.sent) << c.version << " " << c.url;
  }
  EXPECT_EQ(host.retained, 0);  // every counted target was released
}

TEST_F(URLStreamTest, RefusalReachesLoadersObjectsAndConnections) {
  // A script loader comes first whatever the object kind, and fromStream chooses its error number.
  // Without one, kind 25 gets onData, kind 24 a connection status, and kind 3 nothing; kind 10
  // gets nothing at version 6.
  struct Case {
    bool scriptLoader;
    int32_t objectKind;
    int32_t version;
    bool fromStream;
    const char* expected;
  } cases[] = {
      {true, 10, 9, true, "security error 2170 why"},
      {true, 10, 9, false, "security error 2048 why"},
      {false, 25, 9, true, "onData(undefined)"},
      {false, 24, 9, true, "connection error NetConnection.Call.Prohibited"},
      {false, 10, 6, true, ""},
      {false, 3, 9, true, ""},
  };
  for (const Case& c : cases) {
    host.journal.clear();
    // Puts a movie straight into the host, since notifyTargetOfRefusal needs no stream.
    host.movies.emplace_back();
    host.movies.back().linkedToScriptLoader = c.scriptLoader;
    host.movies.back().targetObjectKind = c.objectKind;
    // The version is part of the address too, so contexts of different versions don't share a URL.
    player::SecurityContext* requester =
        security().make(("http://v" + std::to_string(c.version) + ".test/m.swf").c_str(), c.version);
    notifyTargetOfRefusal(host, host.movieOf(host.movies.size() - 1), requester, "why", c.fromStream);
    EXPECT_EQ(host.joined(), c.expected) << c.objectKind << " v" << c.version;
  }
}

TEST_F(URLStreamTest, LyingTotalsAreClampedNotWrapped) {
  PlatformURLStream* s = stream({loadRecording("lying")}, "http://root.test/lying", levelRequest(1));
  s->startLoad();
  // A plain cast to 32 bits would wrap: an announced 4294967306 would turn into 10. The clamp
  // gives the largest 32-bit value instead, and the 10 real bytes are still delivered.
  EXPECT_TRUE(host.has("total 4294967295")) << host.joined();
  EXPECT_TRUE(host.has("data short body (10)"));
}

// --- the download stream ---

class DownloadTest : public URLStreamTest {
 protected:
  void SetUp() override {
    URLStreamTest::SetUp();
    // The process id and the test name keep tests that run side by side out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() /
             ("plumo-download-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    sink = std::make_unique<FolderSink>(folder);
  }
  void TearDown() override {
    // Comes first so that the streams are closed and reaped, with their writers, before the folder
    // they write into is removed.
    URLStreamTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // Unlike stream(), this leaves lastTransfer alone. The record and the sink are passed as plain
  // pointers and belong to the fixture, which outlives the stream.
  DownloadURLStream* download(std::vector<Recording> script, const char* url) {
    auto* made = new DownloadURLStream(gc, manager, nullptr, host,
                                       std::make_unique<ScriptedTransfer>(std::move(script)), &record,
                                       "saved.bin", sink.get());
    URLStreamRequest request;
    request.location.resolve(url, nullptr, false);
    EXPECT_TRUE(made->open(request));
    // Exactly 1, so an earlier download of the same test must have ended and released its owner
    // before the next one starts.
    EXPECT_EQ(record.owners, 1);
    return made;
  }
  bool leftovers() const { return std::filesystem::exists(folder / "download.part"); }

  std::filesystem::path folder;
  std::unique_ptr<FolderSink> sink;
  RecordingTransferRecord record;
};

TEST_F(DownloadTest, CommittedFileEqualsTheServedOne) {
  DownloadURLStream* s = download({loadRecording("payload")}, "http://files.test/payload.bin");
  s->startLoad();
  EXPECT_EQ(record.events, (std::vector<std::string>{"3", "update", "5"}));
  // The payload arrives as one piece, hence a single progress entry that is already complete.
  EXPECT_EQ(record.progress, (std::vector<std::string>{"3000/3000"}));
  EXPECT_EQ(readFile((folder / "saved.bin").string()),
            readFile(std::string(PLUMO_URL_RESPONSES) + "/payload.bin"));
  EXPECT_EQ(sink->committedUrl, "http://files.test/payload.bin");
  EXPECT_FALSE(leftovers());
  EXPECT_TRUE(s->closed());
  // The host is never asked to make a movie or take data: the bytes go only to the sink.
  EXPECT_EQ(host.joined(), "");  // no movie, no player hand-off
}

TEST_F(DownloadTest, NotFoundIsWrittenButNeverCommitted) {
  download({loadRecording("missing")}, "http://files.test/missing")->startLoad();
  EXPECT_EQ(record.events, (std::vector<std::string>{"3", "4 -7"}));
  EXPECT_TRUE(record.progress.empty());  // status known and not 200
  // The body of the error page did reach a writer; the failure at the end throws the temporary
  // file away instead of renaming it.
  EXPECT_EQ(sink->writers, 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "saved.bin"));
  EXPECT_FALSE(leftovers());
}

TEST_F(DownloadTest, NoStatusCommitsAndProgressWaitsForTwelveBytes) {
  std::vector<uint8_t> bytes = readFile(std::string(PLUMO_URL_RESPONSES) + "/payload.bin");
  // Makes the file 23 bytes long, which bareBody cuts by 11 into pieces of 11, 11 and 1.
  bytes.resize(23);
  // Pieces of 11 and 12 bytes, then 0 bytes remain; totals 23 then a later one.
  Recording bare = bareBody(bytes, 11);
  DownloadURLStream* s = download({}, "file:///srv/payload.bin");
  // Driven by hand without any status, as for a local file; a missing status counts as success at
  // the end.
  s->onOpen();
  s->onTotalBytes(23);
  // The first total stands: a later one changes neither the progress text nor bytesTotal.
  s->onTotalBytes(999);
  s->onData(bare.pieces[0]);
  EXPECT_TRUE(record.progress.empty());
  s->onData(bare.pieces[1]);
  // After 11 bytes nothing is reported, since that is under 12. After 22 the step is large enough,
  // and the last single byte is again too little for a report of its own.
  EXPECT_EQ(record.progress, (std::vector<std::string>{"22/23"}));
  s->onData(bare.pieces[2]);
  s->onComplete();
  EXPECT_EQ(record.events, (std::vector<std::string>{"3", "update", "5"}));
  EXPECT_EQ(readFile((folder / "saved.bin").string()), bytes);
  EXPECT_EQ(s->bytesTotal(), 23u);
}

TEST_F(DownloadTest, FailureLeavesNothingAndReportsOnce) {
  DownloadURLStream* s = download({}, "http://files.test/payload.bin");
  s->onOpen();
  s->onData(loadRecording("payload").pieces[0]);
  // Shows that the temporary file did exist, so that its absence after the error proves a discard.
  EXPECT_TRUE(leftovers());
  s->onError();
  // The second error finds the download already ended: the record must not hear of it twice.
  s->onError();
  EXPECT_EQ(record.events, (std::vector<std::string>{"3", "4 -7"}));
  EXPECT_FALSE(leftovers());
  EXPECT_FALSE(std::filesystem::exists(folder / "saved.bin"));
}

TEST_F(DownloadTest, RedirectIsDecidedAndARefusalDiscards) {
  record.requesterContext = security().remote(3);
  DownloadURLStream* s =
      download({loadRecording("moved"), loadRecording("payload")}, "http://files.test/get?k=9");
  s->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  // The query of the first address (k=9) takes the place of the redirect's own (b=2).
  EXPECT_STREQ(s->downloadLocation().m_url.c_str(), "http://other.test/landing?k=9");
  EXPECT_FALSE(leftovers());  // nothing written before the decision
  host.decisions[0]->complete(false);
  // A refusal is told with -6, where a failed transfer gives -7.
  EXPECT_EQ(record.events, (std::vector<std::string>{"3", "4 -6"}));
  EXPECT_EQ(record.owners, 0);
  EXPECT_TRUE(s->closed());
  EXPECT_FALSE(std::filesystem::exists(folder / "saved.bin"));

  // Allowed: the held body is written and the finished download commits.
  record.events.clear();
  // Drops the answered decision so that index 0 below is the one of the new download.
  host.decisions.clear();
  DownloadURLStream* t =
      download({loadRecording("moved"), loadRecording("payload")}, "http://files.test/get");
  t->startLoad();
  ASSERT_EQ(host.decisions.size(), 1u);
  // The body had already arrived in full while the decision was open, so allowing it writes,
  // commits and reports within this call.
  host.decisions[0]->complete(true);
  EXPECT_EQ(record.events, (std::vector<std::string>{"3", "update", "5"}));
  EXPECT_EQ(readFile((folder / "saved.bin").string()),
            readFile(std::string(PLUMO_URL_RESPONSES) + "/payload.bin"));
}

}  // namespace
}  // namespace net::test
