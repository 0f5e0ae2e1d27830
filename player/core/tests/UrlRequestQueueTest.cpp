// The player's request queue over the test player: header and URL limits,
// the replacements of queued requests, the drain's order after a tick's
// frames, the navigation table by sandbox kind and user action on the
// platform's navigation (the journal's "navigate" lines), private window
// names of local movies, "asfunction:" by link and by script, and a
// multipart POST outside a user action.
#include <string>

#include "player/core/tests/PlayerFixture.h"
#include "player/security/SecurityDomain.h"

namespace player::test {
namespace {

// The classic side as a recorder: clips by target text, a context and a
// kind per target object.
struct RecordingTargets : RequestTargets {
  explicit RecordingTargets(Journal& journal) : journal(journal) {}
  ScriptThread* findTargetClip(const char* path, SecurityContext*) override {
    auto it = clips.find(path ? path : "");
    return it == clips.end() ? nullptr : it->second;
  }
  SecurityContext* targetObjectContext(uintptr_t) override { return objectContext; }
  int32_t targetObjectKind(uintptr_t) override { return kind; }
  void callDataHandler(uintptr_t object) override { journal.push_back("onData " + std::to_string(object)); }
  void callAsFunction(uintptr_t handle, std::string_view name, const char* argument) override {
    journal.push_back("asfunction " + std::to_string(handle) + " " + std::string(name) + " " +
                      (argument ? argument : "<none>"));
  }
  Journal& journal;
  std::map<std::string, ScriptThread*> clips;
  SecurityContext* objectContext = nullptr;
  int32_t kind = kVariablesObjectKind;
};

// Counts the load streams asked for and makes none.
struct CountingStreams : LoadStreamFactory {
  net::URLStream* newLoadStream() override {
    ++asked;
    return nullptr;
  }
  int32_t asked = 0;
};

class UrlRequestQueueTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    startedPlayer();
    // Local movies are sandboxed, not trusted (the globals' set-up, which
    // the player's construction runs, cleared the setting).
    globals.localSecurityEnforcement.set(true);
    player->requests().setRequestTargets(&targets);
    player->requests().setLoadStreamFactory(&streams);
  }
  void TearDown() override {
    inCore([&] { player->requests().processPendingUrlRequests(true); });
    PlayerTest::TearDown();
  }
  // A request of the context (made inside the core, queued by the caller).
  URLRequest* request(const char* url, const char* target, SecurityContext* from, uint32_t flags = 0) {
    auto* made = new URLRequest(player->requests());
    made->setUrl(url);
    made->setTarget(target);
    made->securityContext = from;
    made->flags = flags;
    return made;
  }
  bool queue(URLRequest* made) {
    bool queued = false;
    inCore([&] { queued = player->requests().queueUrlRequest(made); });
    return queued;
  }
  void drain() {
    inCore([&] { player->requests().processPendingUrlRequests(false); });
  }
  int32_t queued() const {
    int32_t n = 0;
    for (URLRequest* r = player->requests().urlRequests().head(); r; r = r->next) ++n;
    return n;
  }

  RecordingTargets targets{journal};
  CountingStreams streams;
};

TEST_F(UrlRequestQueueTest, HeaderLinesOf8192CharactersRefuseTheRequest) {
  SecurityContext* remote = security().remote();
  for (size_t length : {size_t(8191), size_t(8192)}) {
    URLRequest* made = request("http://host0.example.com/a", "_level1", remote);
    made->setHeaders(std::string(length, 'h').c_str());
    EXPECT_EQ(queue(made), length == 8191) << length;
  }
  EXPECT_EQ(queued(), 1);
}

// Version 8 and above: a newer request for the same target object takes
// the queued one's place, so only the second of two loadVariables runs.
TEST_F(UrlRequestQueueTest, ANewerRequestForTheSameTargetObjectReplacesTheQueuedOne) {
  SecurityContext* v8 = security().make("http://v8.plumo.invalid/m.swf", 8);
  SecurityContext* v6 = security().make("http://v6.plumo.invalid/m.swf", 6);
  for (SecurityContext* from : {v8, v6}) {
    SCOPED_TRACE(from->version());
    inCore([&] { player->requests().processPendingUrlRequests(true); });
    URLRequest* other = request("http://a.invalid/other", "_level2", from);
    URLRequest* first = request("http://a.invalid/first", nullptr, from, kRequestDataLoad);
    URLRequest* second = request("http://a.invalid/second", nullptr, from, kRequestDataLoad);
    first->targetObject = second->targetObject = 0x1230;
    ASSERT_TRUE(queue(other) && queue(first) && queue(second));
    if (from == v8) {
      ASSERT_EQ(queued(), 2);
      EXPECT_STREQ(player->requests().urlRequests().head()->next->url, "http://a.invalid/second");
    } else {
      EXPECT_EQ(queued(), 3);
    }
  }
  // Below version 8 the exact replacing kinds still replace.
  inCore([&] { player->requests().processPendingUrlRequests(true); });
  for (const char* url : {"http://a.invalid/one", "http://a.invalid/two"}) {
    URLRequest* stream = request(url, nullptr, v6, kRequestNetStreamFile);
    stream->targetObject = 0x4560;
    queue(stream);
  }
  ASSERT_EQ(queued(), 1);
  EXPECT_STREQ(player->requests().urlRequests().head()->url, "http://a.invalid/two");
}

// The drain serves in order, after the tick's frames; what its handlers
// queue waits for the next drain. (From version 9 a request for a window
// name that is no clip replaces a queued one for the same name.)
TEST_F(UrlRequestQueueTest, TheDrainServesInOrderAfterTheFrames) {
  services.network.drainsQueue = true;
  SecurityContext* app = security().application();
  queue(request("tel:1", "one", app));
  queue(request("sms:2", "two", app));
  tickAt(1000);
  const Journal navigations = entries("navigate");
  EXPECT_EQ(navigations, (Journal{"navigate tel:1 one", "navigate sms:2 two"}));
  // The navigations come after the frames of the tick.
  const auto frames = std::find(journal.begin(), journal.end(), "urlRequests");
  ASSERT_NE(frames, journal.end());
  EXPECT_EQ(*(frames + 1), "navigate tel:1 one");
  EXPECT_EQ(queued(), 0);

  // A request queued by a handler during the drain is served next time.
  journal.clear();
  URLRequest* link = request("asfunction:queueMore", "", app);
  link->asFunctionAllowed = true;
  queue(link);
  struct Requeue : RecordingTargets {
    using RecordingTargets::RecordingTargets;
    void callAsFunction(uintptr_t, std::string_view, const char*) override { again(); }
    std::function<void()> again;
  } requeue{journal};
  requeue.again = [&] {
    URLRequest* later = request("tel:3", "_blank", app);
    EXPECT_TRUE(player->requests().queueUrlRequest(later));
  };
  player->requests().setRequestTargets(&requeue);
  drain();
  EXPECT_TRUE(entries("navigate").empty());
  EXPECT_EQ(queued(), 1);
  drain();
  EXPECT_EQ(entries("navigate"), Journal{"navigate tel:3 _blank"});
}

// Host-window navigation: the prefixes a sandbox kind may open, outside
// and inside a user action; refusals never reach the platform.
TEST_F(UrlRequestQueueTest, TheNavigationTableBySandboxAndUserAction) {
  SecurityContext* remote = security().remote();
  SecurityContext* app = security().application();
  SecurityContext* network = security().make("file:///net/m.swf", 10, kLocalWithNetwork);
  ASSERT_EQ(network->sandboxType(), kSandboxLocalWithNetwork);
  const struct {
    SecurityContext* from;
    const char* url;
    bool outsideUserAction, insideUserAction;
  } cases[] = {
      {remote, "http://host0.example.com/page.html", false, true},
      {remote, "mailto:someone@plumo.invalid", false, true},
      {remote, "tel:123", false, false},
      {app, "tel:123", true, true},
      {app, "sms:456", true, true},
      {app, "ftp://files.plumo.invalid/x", false, false},
      {network, "mailto:someone@example.com", false, true},
      {network, "https://secure.example.com/", false, true},
  };
  for (bool userAction : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.url) + (userAction ? " inside" : " outside"));
      journal.clear();
      player->requests().setHandlingUserEvent(userAction);
      queue(request(c.url, "_blank", c.from));
      drain();
      EXPECT_EQ(entries("navigate").size(),
                (userAction ? c.insideUserAction : c.outsideUserAction) ? 1u : 0u);
    }
  }
  player->requests().setHandlingUserEvent(false);

  // The script core's hook rewrites an allowed navigation before the
  // platform opens it.
  struct Rewriting : SecurityHost {
    std::optional<std::string> rewriteNavigationUrl(const char* url) override {
      return std::string(url) == "tel:123" ? std::optional<std::string>("tel:999") : std::nullopt;
    }
  } rewriting;
  player->securityContexts().setHost(&rewriting);
  journal.clear();
  queue(request("tel:123", "_blank", app));
  drain();
  player->securityContexts().setHost(nullptr);
  EXPECT_EQ(entries("navigate"), Journal{"navigate tel:999 _blank"});
}

// A local movie that names a window of its own reaches a private name,
// the same one each time; its own window names are kept.
TEST_F(UrlRequestQueueTest, ALocalMoviesWindowNamesArePrivate) {
  SecurityContext* local = security().make("file:///movies/m.swf", 10, kLocalWithoutNetwork);
  ASSERT_EQ(local->sandboxType(), kSandboxLocalWithFile);
  player->requests().setHandlingUserEvent(true);
  for (const char* window : {"myWindow", "myWindow", "_self", "_blank"}) {
    queue(request("file:///movies/page.html", window, local));
    drain();
  }
  player->requests().setHandlingUserEvent(false);
  const Journal navigations = entries("navigate");
  ASSERT_EQ(navigations.size(), 4u);
  const std::string first = navigations[0].substr(navigations[0].rfind(' ') + 1);
  EXPECT_EQ(first.size(), 14u);
  EXPECT_EQ(first.rfind("_plumo", 0), 0u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF", 6), std::string::npos);
  EXPECT_EQ(navigations[1], navigations[0]);
  EXPECT_EQ(navigations[2].substr(navigations[2].rfind(' ') + 1), "_self");
  EXPECT_EQ(navigations[3].substr(navigations[3].rfind(' ') + 1), "_blank");
}

// "asfunction:" calls back only for the movie's own text-field links, with
// the text after the first comma as its one argument, and never for
// script of the newer machine.
TEST_F(UrlRequestQueueTest, AsFunctionCallsBackOnlyForTextFieldLinks) {
  SecurityContext* classic = security().make("http://c.plumo.invalid/m.swf", 8);
  SecurityContextTable::ContextRequest newerMachine;
  newerMachine.version = 10;
  newerMachine.isAS3 = true;
  SecurityContext* newer =
      security().keep(player->securityContexts().getContext("http://n.plumo.invalid/m.swf", newerMachine));
  ASSERT_TRUE(newer->isAS3());
  const struct {
    const char* url;
    bool link;
    SecurityContext* from;
    const char* heard;
  } cases[] = {
      {"asfunction:greet,hello,world", true, classic, "asfunction 77 greet hello,world"},
      {"ASFUNCTION:bare", true, classic, "asfunction 77 bare <none>"},
      {"asfunction:greet,script", false, classic, nullptr},
      {"asfunction:greet,newer", true, newer, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    journal.clear();
    URLRequest* made = request(c.url, "", c.from);
    made->asFunctionAllowed = c.link;
    made->asFunctionHandle = 77;
    queue(made);
    drain();
    EXPECT_EQ(entries("asfunction"), c.heard ? Journal{c.heard} : Journal{});
    EXPECT_TRUE(entries("navigate").empty());
  }
}

// A POST that may upload a file goes only from a user's action; outside
// one the variables target hears "onData" with undefined.
TEST_F(UrlRequestQueueTest, AMultipartPostOutsideAUserActionIsRefused) {
  SecurityContext* remote = security().remote();
  targets.objectContext = remote;
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nabc\r\n--XyZ--\r\n";
  for (bool userAction : {false, true}) {
    journal.clear();
    URLRequest* made = request("http://host0.example.com/up", nullptr, remote, kRequestDataLoad);
    made->targetObject = 0x5550;
    made->setHeaders("Content-Type: multipart/form-data; boundary=XyZ");
    made->setPostData(reinterpret_cast<const uint8_t*>(body.data()), int32_t(body.size()));
    made->privileged = userAction;
    queue(made);
    drain();
    EXPECT_EQ(entries("onData").size(), userAction ? 0u : 1u) << userAction;
  }
}

// Loads into a level or clip: a URL above 4094 characters is not loaded;
// one of 4094 asks for its stream.
TEST_F(UrlRequestQueueTest, ATooLongUrlIsNotLoaded) {
  SecurityContext* remote = security().remote();
  const std::string base = "http://host0.example.com/";
  for (size_t length : {size_t(4094), size_t(4095)}) {
    streams.asked = 0;
    const std::string url = base + std::string(length - base.size(), 'a');
    queue(request(url.c_str(), "_level3", remote));
    drain();
    EXPECT_EQ(streams.asked, length == 4094 ? 1 : 0) << length;
  }
}

// A cross-domain load for a remote call waits for the target host's
// policy file; the player's own fetcher asks for it as a policy-file
// request, which finds no stream here and fails the file, so the call is
// refused and its connection told (version 7 and above).
TEST_F(UrlRequestQueueTest, ARefusedRemoteCallIsToldToItsConnection) {
  for (int32_t version : {7, 6}) {
    journal.clear();
    SecurityContext* caller = security().make(
        ("http://caller" + std::to_string(version) + ".plumo.invalid/m.swf").c_str(), version);
    targets.objectContext = caller;
    targets.kind = kRemoteCallObjectKind;
    URLRequest* made = request("http://gateway.plumo.invalid/call", nullptr, caller, kRequestDataLoad);
    made->targetObject = 0x5560;
    queue(made);
    drain();
    EXPECT_NE(player->policyFileManager().m_pFirstPolicy, nullptr);
    inCore([&] { player->policyFileManager().process(); });
    streams.asked = 0;
    drain();
    EXPECT_EQ(streams.asked, 1) << version;
    const Journal expected = {"callProhibited " + std::to_string(0x5560) + " " +
                              std::string(caller->urlText()) + " http://gateway.plumo.invalid/call"};
    EXPECT_EQ(entries("callProhibited"), version >= 7 ? expected : Journal{}) << version;
    inCore([&] { player->policyFileManager().clear(); });
  }
  targets.kind = kVariablesObjectKind;
}

}  // namespace
}  // namespace player::test
