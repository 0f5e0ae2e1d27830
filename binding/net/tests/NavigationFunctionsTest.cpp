// navigateToURL and sendToURL through their bindings in the player block:
// the order of the checks and their errors, and what reaches the player at
// once or after the asynchronous check, against the fake request host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/player/playerAbc/net/URLRequest.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "player/core/CorePlayer.h"
#include "player/core/UrlRequests.h"
#include "player/security/SecurityUrl.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

// Calls navigateToURL and sendToURL by name in a player core whose request host is a fake, then
// compares the error text and what the fake recorded. A navigation that passes ends as a request
// in started, a send opens a numbered stream and queues it, and a request with headers first
// leaves a callback in checks that the test answers itself. The fake's answers and lists last for
// the whole test, so a test resets them between steps or counts on from earlier calls. The last
// fixture leaves the fake aside and asks PlayerRequestHost, built on the player's own parts, about
// its length limit and decisions.
class NavigationFunctionsTest : public test::RequestNativesTest {
 protected:
  // navigateToURL (or sendToURL when window is "send") with a new request
  // whose fields are the fake's; what it threw.
  std::string navigate(const char* url, const char* window) {
    // The URL is set on the fake, not on the URLRequest made below, so it has to be in place
    // before the call.
    requests().fields.url = url;
    return asCode([&] {
      ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
      // A null window and an empty one are different cases: null becomes the target _blank without
      // a question to the host, while "" makes the host's window check run.
      const Atom windowAtom = window ? str(window)->asAtom() : kNullStringAtom;
      callFunction("plumo.net.navigateToURL", {request->asAtom(), windowAtom});
    });
  }
  std::string send(const char* url) {
    requests().fields.url = url;
    return asCode([&] {
      ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
      callFunction("plumo.net.sendToURL", {request->asAtom()});
    });
  }
  // Reading also empties the list, so an answer covers only the calls since the last reading.
  std::string decisions() {
    std::string joined;
    for (const std::string& d : requests().decisions) joined += (joined.empty() ? "" : "; ") + d;
    requests().decisions.clear();
    return joined;
  }
};

TEST_F(NavigationFunctionsTest, NavigationTable) {
  // Classification comes first, then at most one question to the host. A scripting URL asks about
  // scripting even when the window is _self; otherwise _self, _top and "" ask about the window,
  // while null and "other" ask nothing. The asfunction rows are refused with both answers true,
  // and %61 is an encoded "a", so the scheme is matched after decoding and without regard to case.
  const struct {
    const char* url;
    const char* window;
    bool scripting, window_;  // the host's answers
    // For a refusal the target stays empty and is not compared.
    std::string error, decisions, target;
  } cases[] = {
      {"http://a.test/", nullptr, false, false, "", "classify 5 http://a.test/", "_blank"},
      {"http://a.test/", "other", false, false, "", "classify 5 http://a.test/", "other"},
      {"http://a.test/", "_self", true, true, "", "classify 5 http://a.test/; host window", "_self"},
      {"http://a.test/", "", true, false,
       "SecurityError 2137: 2137:http://host1.example.com/movie.swf||<unknown>",
       "classify 5 http://a.test/; host window", ""},
      {"http://a.test/", "_top", true, false,
       "SecurityError 2137: 2137:http://host1.example.com/movie.swf|_top|<unknown>",
       "classify 5 http://a.test/; host window", ""},
      {"javascript:f()", nullptr, true, false, "", "classify 5 javascript:f(); host script", "_blank"},
      {"JavaScript:f()", "_self", true, false, "", "classify 5 JavaScript:f(); host script", "_self"},
      {"javascript:f()", nullptr, false, true,
       "SecurityError 2051: 2051:http://host1.example.com/movie.swf|<unknown>|",
       "classify 5 javascript:f(); host script", ""},
      {"vbscript:x", nullptr, false, true,
       "SecurityError 2051: 2051:http://host1.example.com/movie.swf|<unknown>|",
       "classify 5 vbscript:x; host script", ""},
      {"data:text/html,x", nullptr, false, true,
       "SecurityError 2051: 2051:http://host1.example.com/movie.swf|<unknown>|",
       "classify 5 data:text/html,x; host script", ""},
      {"fscommand:quit", nullptr, false, true,
       "SecurityError 2051: 2051:http://host1.example.com/movie.swf|<unknown>|",
       "classify 5 fscommand:quit; host script", ""},
      {"ASFUNCTION:f,x", nullptr, true, true, "SecurityError 2157: 2157:ASFUNCTION:f,x||",
       "classify 5 ASFUNCTION:f,x", ""},
      {"%61sfunction:f", nullptr, true, true, "SecurityError 2157: 2157:%61sfunction:f||",
       "classify 5 %61sfunction:f", ""},
  };
  for (const auto& c : cases) {
    requests().scriptingAllowed = c.scripting;
    requests().windowAllowed = c.window_;
    // Cleared for each row so that the count and index 0 below belong to this row alone.
    requests().started.clear();
    EXPECT_EQ(navigate(c.url, c.window), c.error) << c.url << " " << (c.window ? c.window : "null");
    EXPECT_EQ(decisions(), c.decisions) << c.url;
    if (!c.error.empty()) {
      EXPECT_TRUE(requests().started.empty()) << "a refusal sends nothing: " << c.url;
      // A refused row has no started[0] to look at.
      continue;
    }
    ASSERT_EQ(requests().started.size(), 1u) << c.url;
    EXPECT_STREQ(requests().started[0]->url, c.url);
    EXPECT_STREQ(requests().started[0]->target, c.target.c_str());
  }
}

TEST_F(NavigationFunctionsTest, RefusalsBeforeTheRequestIsMade) {
  // Passes the error through so it can wrap a call inside the comparison. Nothing clears the two
  // lists in this test, so each use also shows that no earlier step started a request or left a
  // check waiting.
  const auto refused = [&](const std::string& error) {
    EXPECT_TRUE(requests().started.empty()) << error;
    EXPECT_TRUE(requests().checks.empty()) << error;
    return error;
  };
  // With no code running the answer is 2000 although the request is null as well, so the caller is
  // looked for before the argument is checked.
  inCore([&] {
    EXPECT_EQ(error([&] { callFunction("plumo.net.navigateToURL", {kNullObjectAtom}); }),
              "SecurityError 2000: 2000:||");
  });
  EXPECT_EQ(refused(asCode([&] { callFunction("plumo.net.navigateToURL", {kNullObjectAtom}); })),
            "TypeError 2007: 2007:request||");
  EXPECT_EQ(refused(asCode([&] { callFunction("plumo.net.sendToURL", {kNullObjectAtom}); })),
            "TypeError 2007: 2007:request||");
  // The digest alone is enough for a refusal; the URL is still a good one here.
  requests().fields.hasDigest = true;
  EXPECT_EQ(refused(navigate("http://a.test/", nullptr)), "IOError 2042: 2042:||");
  EXPECT_EQ(refused(send("http://a.test/")), "IOError 2042: 2042:||");
  // Now the digest and the missing URL are both grounds for refusal, and the error that comes out
  // tells which is checked first.
  requests().urlMissing = true;
  EXPECT_EQ(refused(send("")), "IOError 2042: 2042:||") << "a send refuses the digest before the url";
  EXPECT_EQ(refused(navigate("", nullptr)), "TypeError 2007: 2007:url||")
      << "a navigation reads the url first";
  // Only the URL is missing now. The send below runs with no code running and gets 2000, not the
  // 2007 for the URL.
  requests().fields.hasDigest = false;
  inCore([&] {
    ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
    EXPECT_EQ(error([&] { callFunction("plumo.net.sendToURL", {request->asAtom()}); }),
              "SecurityError 2000: 2000:||")
        << "a send takes the running code's context before it reads the url";
  });
  // From here each refusal has a single cause: the previous one is undone before the next is set,
  // so the error can be put down to it.
  requests().urlMissing = false;
  requests().classification = 7;
  EXPECT_EQ(refused(navigate("bad scheme:x", nullptr)), "SecurityError 2147: 2147:bad scheme:x||");
  requests().classification = 10;
  EXPECT_EQ(refused(send("javascript:x")),
            "SecurityError 2169: 2169:sendToURL|javascript:x|http://host1.example.com/movie.swf");
  // None of the refused sends above got as far as opening a stream.
  EXPECT_TRUE(requests().opened.empty());
  requests().classification = 1;
  requests().navigationAllowed = false;
  EXPECT_EQ(refused(navigate("http://a.test/", nullptr)),
            "SecurityError 2193: 2193:navigateToURL|http://host1.example.com/movie.swf|http://a.test/");
  requests().navigationAllowed = true;
  // The error reports the value 1 as "internal".
  player->embedding().setAllowNetworking(1);
  EXPECT_EQ(refused(navigate("http://a.test/", nullptr)),
            "SecurityError 2146: 2146:http://host1.example.com/movie.swf|navigateToURL|internal");
  player->embedding().setAllowNetworking(0);
  // All checks pass here and the host itself turns the request down at the end, which comes out as
  // an IOError naming the URL.
  requests().refuseStart = true;
  EXPECT_EQ(refused(navigate("http://a.test/long", nullptr)), "IOError 2026: 2026:http://a.test/long||");
}

TEST_F(NavigationFunctionsTest, TextsWithANulCharacterAreRefused) {
  // The length is given because a string built from the literal alone would stop at the NUL.
  requests().fields.url = std::string("http://a.test/\0javascript:x", 28);
  EXPECT_EQ(asCode([&] {
              ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
              // Only the class and number are compared, the first 12 characters, since the rest of
              // the message would bring in the URL with its NUL.
              callFunction("plumo.net.navigateToURL", {request->asAtom()});
            }).substr(0, 12),
            "IOError 2026");
  // A send with the same URL throws nothing. That it was dropped shows only in the empty lists at
  // the end of the test.
  EXPECT_EQ(asCode([&] {
              ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
              callFunction("plumo.net.sendToURL", {request->asAtom()});
            }),
            "");
  requests().fields.url = "http://a.test/";
  EXPECT_EQ(asCode([&] {
              ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
              // Seven characters: _self, the NUL and x. Cut at the NUL it would be the valid name
              // _self. The error names the URL, not the window.
              String* window = core->newStringFromUtf8WithLength(std::string("_self\0x", 7));
              callFunction("plumo.net.navigateToURL", {request->asAtom(), window->asAtom()});
            }),
            "IOError 2026: 2026:http://a.test/||");
  EXPECT_TRUE(requests().started.empty());
  EXPECT_TRUE(requests().opened.empty());
  EXPECT_TRUE(requests().checks.empty());
}

TEST_F(NavigationFunctionsTest, RequestsWithHeadersWaitForTheSecurityCheck) {
  requests().fields.headers = "application/x-www-form-urlencoded\r\nX-A: 1";
  requests().fields.post = true;
  requests().fields.body = {'a', '=', '1'};
  for (bool approve : {true, false}) {
    requests().started.clear();
    // Both lists are emptied so that checks[0] is the callback of this pass and not the one
    // already answered.
    requests().checks.clear();
    EXPECT_EQ(navigate("http://a.test/", nullptr), "");
    EXPECT_TRUE(requests().started.empty()) << "waits";
    ASSERT_EQ(requests().checks.size(), 1u);
    // Stands in for the check's answer, which arrives after navigateToURL has returned. A refusal
    // can therefore no longer be thrown to the caller; the request is simply not started.
    inCore([&] { requests().checks[0](approve); });
    ASSERT_EQ(requests().started.size(), approve ? 1u : 0u);
    if (!approve) continue;
    // The three body bytes a, = and 1 must still be there after the wait.
    EXPECT_EQ(requests().started[0]->postDataLength, 3);
    EXPECT_STREQ(requests().started[0]->headers, "application/x-www-form-urlencoded\r\nX-A: 1");
  }
}

// The player's user-action flag picks the sandbox's prefix list and goes
// with the request: web content navigating outside a user's action never
// gets a request that counts as user-initiated, whatever the player's own
// standing; application content's does by its own.
TEST_F(NavigationFunctionsTest, TheUserActionFlagPicksThePrefixListAndGoesWithTheRequest) {
  for (bool userAction : {false, true}) {
    requests().started.clear();
    requests().navigationUserActions.clear();
    player->requests().setHandlingUserEvent(userAction);
    EXPECT_EQ(navigate("http://a.test/", nullptr), "");
    // Reset at once, so the flag covers just the one call and is off for the application's request
    // further down.
    player->requests().setHandlingUserEvent(false);
    // Comparing the whole list shows that the navigation decision was asked exactly once, with
    // this flag.
    EXPECT_EQ(requests().navigationUserActions, std::vector<bool>{userAction});
    ASSERT_EQ(requests().started.size(), 1u);
    EXPECT_EQ(requests().started[0]->privileged, userAction);
  }
  // Application content's requests count as user-initiated by its own standing.
  requests().started.clear();
  player::SecurityContext* application = nullptr;
  // The context is fetched inside the core and then given to asCode, which runs the call as
  // application code instead of the default web content.
  inCore([&] { application = security().application(); });
  requests().fields.url = "http://a.test/";
  EXPECT_EQ(asCode(
                [&] {
                  ScriptObject* request = top->constructWithSignature(classOf(cls::URLRequest));
                  callFunction("plumo.net.navigateToURL", {request->asAtom(), kNullStringAtom});
                },
                application),
            "");
  ASSERT_EQ(requests().started.size(), 1u);
  // The user-action flag is false by now, so the mark can only come from the application's
  // context.
  EXPECT_TRUE(requests().started[0]->privileged);
}

TEST_F(NavigationFunctionsTest, SendQueuesAPlainGetAtOnceAndAHeaderRequestAfterTheCheck) {
  EXPECT_EQ(send("http://a.test/ping"), "");
  EXPECT_EQ(requests().opened, std::vector<std::string>{"http://a.test/ping"});
  // Streams are numbered in the order they are opened, from 1.
  EXPECT_EQ(requests().queued, std::vector<int32_t>{1});
  EXPECT_TRUE(requests().checks.empty());
  // A send is classified with 1 where a navigation uses 5, and the host is asked nothing about
  // windows or scripting.
  EXPECT_EQ(decisions(), "classify 1 http://a.test/ping");

  requests().fields.headers = "application/x-www-form-urlencoded\r\nX-Custom: 1";
  // The headers set above stay on the fake, so this send and the next one both wait for a check.
  EXPECT_EQ(send("http://a.test/hdr"), "");
  EXPECT_EQ(requests().queued.size(), 1u) << "waits for the check";
  ASSERT_EQ(requests().checks.size(), 1u);
  inCore([&] { requests().checks[0](false); });
  EXPECT_EQ(requests().queued.size(), 1u) << "a refused check sends nothing";
  // Stream 2 was opened before the check was answered, so a refusal has to discard it.
  EXPECT_EQ(requests().discarded, std::vector<int32_t>{2}) << "and closes its stream";
  EXPECT_EQ(send("http://a.test/hdr2"), "");
  ASSERT_EQ(requests().checks.size(), 2u);
  // The list still holds the answered callback at 0, so this send's is at 1. Its stream is 3,
  // which leaves 1 and 3 queued and 2 skipped.
  inCore([&] { requests().checks[1](true); });
  EXPECT_EQ(requests().queued, (std::vector<int32_t>{1, 3}));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The player's own answers, without the fake.
class PlayerRequestHostTest : public test::RequestNativesTest {};

TEST_F(PlayerRequestHostTest, TheRequestPathTakesUrlsUpTo8191Characters) {
  inCore([&] {
    PlayerRequestHost host(player->parts());
    // The longest length accepted and the first one refused.
    for (size_t length : {size_t(8191), size_t(8192)}) {
      auto request = std::make_unique<::player::URLRequest>(player->requests());
      request->setUrl(("http://a.test/" + std::string(length - 14, 'x')).c_str());
      EXPECT_EQ(host.startRequest(std::move(request)), length == 8191) << length;
    }
    ::player::URLRequest* queued = player->requests().urlRequests().head();
    // The head is read after both attempts; a failed ASSERT leaves the lambda before the null
    // pointer is used.
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(std::strlen(queued->url), 8191u);
    EXPECT_EQ(queued->next, nullptr) << "the refused one is not queued";
    EXPECT_EQ(host.hostPageUrl(), "<unknown>") << "no page";
  });
}

TEST_F(PlayerRequestHostTest, ClassificationAndHostAccessAreThePlayersDecisions) {
  inCore([&] {
    PlayerRequestHost host(player->parts());
    ::player::SecurityContext* remote = security().remote(2);
    // The refusal comes from the kind of request: a data request may not use a scripting URL.
    EXPECT_EQ(host.classifyUrl(remote, "javascript:f()", ::player::kRequestData, false),
              ::player::kUrlScriptingRefused)
        << "scripting URLs are for navigation only";
    EXPECT_EQ(host.classifyUrl(remote, "http://a.test/", ::player::kRequestNavigation, false),
              ::player::kUrlAllowed);
    // With the setting at 2 the host may not be scripted, whatever the context. It is put back to
    // 0 afterwards.
    player->embedding().setAllowNetworking(2);
    EXPECT_FALSE(host.mayScriptHost(remote, false)) << "no networking, no host scripting";
    player->embedding().setAllowNetworking(0);
  });
}

}  // namespace
}  // namespace velmora
