// Loading URL requests into script-side streams against a python3 server
// on 127.0.0.1 that logs every raw request: the request line, headers and
// body the stream sends match the request, and match what curl sends for the
// same request; a request that fails its header check opens nothing; the
// credentials kept for the server's host and port and the request's digest
// reach the stream, and a digest the asset cache holds loads the cached
// library from its file; sendToURL carried out over the player's own road.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "player/url/PlatformTransfer.h"
#include "player/url/tests/URLStreamFakes.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/threads/PlatformThread.h"
#include "binding/net/PlayerRequestHost.h"
#include "binding/net/URLStreamBase.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/QueueWaits.h"
#include "binding/net/tests/URLRequestFixture.h"
#include "net/sockets/NetworkDigests.h"
#include "player/core/CrossDomainCache.h"
#include "services/files/tests/TestContainer.h"

namespace velmora::test {
namespace {

// What a test compares of one logged request: its first line, the field
// lines named, and the body.
struct SentRequest {
  std::string line;
  std::string head;  // every field line, each ended by "\r\n"
  std::string body;

  explicit SentRequest(const std::string& raw) {
    const size_t end = raw.find("\r\n\r\n");
    const size_t first = raw.find("\r\n");
    line = raw.substr(0, first);
    head = raw.substr(first + 2, end == std::string::npos ? std::string::npos : end - first);
    body = end == std::string::npos ? "" : raw.substr(end + 4);
  }
  // The value of the field, matched ignoring case; "<none>" when absent.
  std::string field(const std::string& name) const {
    size_t start = 0;
    for (size_t stop; (stop = head.find("\r\n", start)) != std::string::npos; start = stop + 2) {
      const std::string l = head.substr(start, stop - start);
      if (l.size() <= name.size() || l[name.size()] != ':') continue;
      if (strncasecmp(l.c_str(), name.c_str(), name.size()) != 0) continue;
      return l.substr(name.size() + (l.size() > name.size() + 1 && l[name.size() + 1] == ' ' ? 2 : 1));
    }
    return "<none>";
  }
};

// A loader-like stream that records the verdicts it is handed.
class VerdictStream final : public URLStreamBase {
 public:
  using URLStreamBase::URLStreamBase;
  void onSecurityResult(net::StreamDecision&, bool allowed) override { verdicts += allowed ? "yes " : "no "; }
  std::string verdicts;
};

class URLRequestLoadTest : public URLRequestFixture {
 protected:
  void SetUp() override {
    URLRequestFixture::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("plumo-request-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    roads.connection = &connection;
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_LOOPBACK_SERVER, "serve",
                                                                    (folder / "requests.log").string());
    ASSERT_GT(server->port(), 0);
  }
  void TearDown() override {
    inCore([&] {
      manager.closeAllTargets();
      for (URLStreamBase* s : made) waitForWorker(*s);
      manager.reapClosedTargets(nullptr);
    });
    server.reset();
    std::filesystem::remove_all(folder);
    URLRequestFixture::TearDown();
  }
  URLStreamBase* stream() {
    auto* made = new URLStreamBase(core->gc(), manager, nullptr, host, net::makePlatformTransfer(roads));
    this->made.push_back(made);
    return made;
  }
  void runUntilClosed(URLStreamBase& s) {
    EXPECT_TRUE(player::test::serviceUntil(wakeUp, manager, [&] { return s.closed(); }));
  }
  static void waitForWorker(URLStreamBase& s) { EXPECT_TRUE(player::test::waitForWorker(s)); }
  std::vector<SentRequest> sent() const {
    std::vector<SentRequest> out;
    for (const std::string& raw : server->requests()) out.emplace_back(raw);
    return out;
  }

  std::filesystem::path folder;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  player::EventFdWakeUp wakeUp;
  player::ASyncManager manager{wakeUp};
  net::test::FakeStreamHost host;
  platform::curl::HostURLConnection connection;
  net::PlatformURLRoads roads;
  std::vector<URLStreamBase*> made;
};

TEST_F(URLRequestLoadTest, APrivilegedPutSendsWhatCurlSends) {
  URLStreamBase* s = stream();
  inCode([&] {
    step([&] {
      URLRequestObject* r = request(true);
      r->setUrl(core->newStringFromUtf8Z(server->url("/echo").c_str()));
      r->setMethod(str("PUT"));
      r->setData(str("name=plumo&n=1")->asAtom());
      r->setContentType(str("text/plain"));
      r->setUserAgent(str("plumo-agent"));
      r->setRequestHeaders(array({header("X-Plumo-Test", "one"), header("X-Empty", "")}));
      s->load(r, 1, security().remote(1));
    });
  });
  ASSERT_NE(s->security(), nullptr);
  EXPECT_EQ(s->security()->kind(), 1);
  EXPECT_TRUE(s->sendsContentTypeWithoutBody()) << "the request set its own content type";
  s->startLoad();
  runUntilClosed(*s);
  const std::string command =
      "curl -s -o /dev/null -X PUT -A plumo-agent -H 'Content-Type: text/plain' "
      "-H 'X-Empty: \"\"' -H 'X-Plumo-Test: one' --data-binary 'name=plumo&n=1' '" +
      server->url("/echo") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<SentRequest> all = sent();
  ASSERT_EQ(all.size(), 2u);
  const SentRequest &ours = all[0], &curls = all[1];
  EXPECT_EQ(ours.line, "PUT /echo HTTP/1.1");
  EXPECT_EQ(ours.line, curls.line);
  EXPECT_EQ(ours.body, "name=plumo&n=1");
  EXPECT_EQ(ours.body, curls.body);
  for (const char* name : {"content-type", "x-plumo-test", "x-empty", "user-agent", "content-length"})
    EXPECT_EQ(ours.field(name), curls.field(name)) << name;
  EXPECT_EQ(ours.field("x-empty"), "\"\"");
}

TEST_F(URLRequestLoadTest, GetQueriesAndLowerCasePosts) {
  struct Case {
    const char* method;
    const char* path;
    const char* line;
    const char* body;
  };
  const Case cases[] = {
      {"GET", "/echo", "GET /echo?x=1 HTTP/1.1", ""},
      {"GET", "/echo?y=2", "GET /echo?y=2x=1 HTTP/1.1", ""},
      {"post", "/echo", "POST /echo HTTP/1.1", "x=1"},
  };
  size_t index = 0;
  for (const Case& c : cases) {
    URLStreamBase* s = stream();
    inCode([&] {
      step([&] {
        URLRequestObject* r = request();
        r->setUrl(core->newStringFromUtf8Z(server->url(c.path).c_str()));
        r->setMethod(str(c.method));
        r->setData(str("x=1")->asAtom());
        s->load(r, 0, nullptr);
      });
    });
    EXPECT_EQ(s->security(), nullptr);
    s->startLoad();
    runUntilClosed(*s);
    const std::vector<SentRequest> all = sent();
    ASSERT_EQ(all.size(), index + 1);
    EXPECT_EQ(all[index].line, c.line);
    EXPECT_EQ(all[index].body, c.body);
    ++index;
  }
}

TEST_F(URLRequestLoadTest, ARefusedHeaderOpensNothing) {
  URLStreamBase* s = stream();
  inCode([&] {
    URLRequestObject* r = nullptr;
    step([&] {
      r = request();
      r->setUrl(core->newStringFromUtf8Z(server->url("/echo").c_str()));
      r->setRequestHeaders(array({header("Referer", "http://elsewhere.test/")}));
    });
    EXPECT_EQ(kind(error([&] { s->load(r, 1, security().remote(1)); })), "ArgumentError 2096");
  });
  EXPECT_EQ(s->security(), nullptr) << "no security record";
  EXPECT_EQ(s->method(), nullptr) << "the stream was not opened";
  EXPECT_EQ(s->location().m_url.c_str(), nullptr);
}

TEST_F(URLRequestLoadTest, CredentialsAndTheDigestReachTheStream) {
  URLStreamBase* s = stream();
  inCode([&] {
    step([&] {
      core->createStartupObject(top, top->currentCodeContext());
      ScriptObject* entry = top->constructWithSignature(top->objectClass());
      top->setPublicProperty(entry->asAtom(), "user", str("ann")->asAtom());
      top->setPublicProperty(entry->asAtom(), "pw", str("s3cret")->asAtom());
      const std::string key = "127.0.0.1:" + std::to_string(server->port());
      top->setPublicProperty(core->startupObject()->asAtom(), key.c_str(), entry->asAtom());
      URLRequestObject* r = request();
      r->setUrl(core->newStringFromUtf8Z(server->url("/echo").c_str()));
      r->setDigest(str(std::string(64, 'A').c_str()));
      s->load(r, 0, nullptr);
    });
  });
  EXPECT_STREQ(s->userName().c_str(), "ann");
  EXPECT_STREQ(s->password().c_str(), "s3cret");
  // A digest the asset cache does not hold: the network, the digest kept.
  ASSERT_TRUE(s->digest().has_value());
  EXPECT_EQ((*s->digest())[31], 0xAA);
  EXPECT_EQ(s->cachedAssetPath(), "");
  EXPECT_EQ(std::string(s->location().m_url.c_str()), server->url("/echo"));
}

// A stream that keeps the bytes it is given.
class RecordingStream final : public URLStreamBase {
 public:
  using URLStreamBase::URLStreamBase;
  void onData(std::span<const uint8_t> bytes) override {
    received.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string received;
};

// openssl's SHA-256 of the text, in upper-case hex digits.
std::string opensslDigest(const std::string& text) {
  const std::string digits =
      base::test::runToolLine("printf %s '" + text + "' | openssl dgst -sha256 -r | cut -c1-64");
  std::string upper = digits;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The player's file managers are a test container's, so its asset cache
// lives there.
struct ContainerFiles final : platform::FileManagerFactory {
  CoreFileManager* createFileManager() override { return &box.files; }
  void destroyFileManager(CoreFileManager*) override {}
  services::test::TestContainer box;
};

class URLRequestCachedLoadTest : public URLRequestLoadTest {
 protected:
  URLRequestCachedLoadTest() {
    platform.files = &files;
    services.digests = &sha;
    roads.files = &files.box.files;  // the file road reads the cached library
  }
  ContainerFiles files;
  net::PlayerSha256 sha;  // the player's digests, as the program's
};

// A digest the asset cache holds (the library under the first 40 digits of
// openssl's digest of its bytes): the stream loads the cached file through
// its file URL and the server is never asked.
TEST_F(URLRequestCachedLoadTest, ADigestTheAssetCacheHoldsLoadsTheCachedLibrary) {
  const std::string bytes = "the bytes of a signed library";
  const std::string digest = opensslDigest(bytes);
  ASSERT_EQ(digest.size(), 64u);
  const std::string folder = player->crossDomainCache().folder().utf8();
  ASSERT_FALSE(folder.empty()) << "the cache is on";
  const std::string library =
      services::test::TestContainer::writeAt(folder + "/" + digest.substr(0, 40) + ".swz", bytes);
  auto* s = new RecordingStream(core->gc(), manager, nullptr, host, net::makePlatformTransfer(roads));
  made.push_back(s);
  inCode([&] {
    step([&] {
      URLRequestObject* r = request();
      r->setUrl(core->newStringFromUtf8Z(server->url("/library.swz").c_str()));
      r->setDigest(str(digest.c_str()));
      s->load(r, 0, nullptr);
    });
  });
  EXPECT_EQ(s->cachedAssetPath(), library);
  EXPECT_EQ(std::string(s->location().m_url.c_str()), "file://" + library);
  s->startLoad();
  runUntilClosed(*s);
  EXPECT_EQ(s->received, bytes);
  EXPECT_TRUE(sent().empty()) << "the network was not asked";
}

TEST_F(URLRequestLoadTest, AVerdictReachesItsStreamWhileItLives) {
  auto* s = new VerdictStream(core->gc(), manager, nullptr, host, net::makePlatformTransfer(roads));
  made.push_back(s);
  net::StreamDecision decision;
  decision.manager = &manager;
  decision.streamTargetId = s->targetId();
  URLStreamBase::securityCallback(decision, true);
  URLStreamBase::securityCallback(decision, false);
  EXPECT_EQ(s->verdicts, "yes no ");
  decision.streamTargetId = s->targetId() + 1000;  // a stream that has gone
  URLStreamBase::securityCallback(decision, true);
  decision.manager = nullptr;
  URLStreamBase::securityCallback(decision, true);
  EXPECT_EQ(s->verdicts, "yes no ");
}

// sendToURL over the player's own road: the base request host opens a
// send-only stream on the stream host and connection the player's load
// streams share, the player's stream queue starts it at its pass, and the
// server logs the request as sent (a GET with its query, a POST with its
// body); the stream hears nothing back and is reaped.
TEST_F(URLRequestLoadTest, SendToUrlCarriesTheRequestOverThePlayersRoad) {
  PlayerRequestHost own(player->parts());
  operations.namedHost = &own;
  player::ASyncManager& queue = *globals.messageQueue();
  player::SecurityContext* site = security().make(server->url("/movie.swf").c_str());
  const struct {
    const char* method;
    const char* line;
    const char* body;
  } cases[] = {{"GET", "GET /echo?x=1 HTTP/1.1", ""}, {"POST", "POST /echo HTTP/1.1", "x=1"}};
  size_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    inCore([&] {
      auto* code = new (core->gc()) PlayerCodeContext(firstSite.movie(), site, domainEnv);
      CodeContextScope current(core, code);
      step([&] {
        URLRequestObject* r = request();
        r->setUrl(core->newStringFromUtf8Z(server->url("/echo").c_str()));
        r->setMethod(str(c.method));
        r->setData(str("x=1")->asAtom());
        callFunction("plumo.net.sendToURL", {r->asAtom()});
      });
      ASSERT_NE(queue.firstTarget(), nullptr) << "a stream waits for the queue's pass";
      EXPECT_EQ(sent().size(), index) << "nothing goes before the pass";
      player->requests().startPendingStreams(false);
      EXPECT_TRUE(base::test::turnUntil([&] { return queue.firstTarget() == nullptr; },
                                        [&] {
                                          queue.processMessages(1000);
                                          queue.reapClosedTargets(player);
                                          platform::sleepMilliseconds(5);
                                        }))
          << "the sender closes at its end";
    });
    const std::vector<SentRequest> all = sent();
    ASSERT_EQ(all.size(), index + 1);
    EXPECT_EQ(all[index].line, c.line);
    EXPECT_EQ(all[index].body, c.body);
    ++index;
  }
  operations.namedHost = nullptr;
}

// A send whose check refused it is closed unsent: the queue's reap takes it
// and the server never hears of it.
TEST_F(URLRequestLoadTest, ADiscardedSendIsClosedUnsent) {
  PlayerRequestHost own(player->parts());
  player::ASyncManager& queue = *globals.messageQueue();
  inCode([&] {
    int32_t id = 0;
    step([&] {
      URLRequestObject* r = request();
      r->setUrl(core->newStringFromUtf8Z(server->url("/echo").c_str()));
      ScriptRequestFields fields;
      fields.headers = "X-Plumo-Test: 1";
      id = own.openSendStream(*core, security().remote(1), r, fields);
    });
    ASSERT_NE(id, 0);
    player::NetworkASync* target = queue.findTarget(id);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->closed());
    own.discardStream(id);
    EXPECT_TRUE(target->closed());
    queue.reapClosedTargets(player);
    EXPECT_EQ(queue.findTarget(id), nullptr);
    own.discardStream(id);  // a stream that has gone: nothing
  });
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace velmora::test
