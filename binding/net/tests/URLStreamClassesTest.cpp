// The script URL stream against a python3 server of its own on 127.0.0.1
// (url_stream_server.py): the order of its events, typed reads of bodies
// packed by python3's struct.pack in both byte orders, redirects held while
// their decision waits (the stream host's fake keeps decisions for the test
// to answer), also when the redirected answer came first, refusals, the
// open check and the settings' errors; the request defaults read through
// their class object, the responder's protected calls, and a load over the
// player's own road. The compiled URLLoader over its stream: each data
// format, the bytes of a cut transfer kept before its "ioError", a body that
// is no query string, close twice, "httpResponseStatus" only for loads
// started after a listener, and header values with a line break refused with
// nothing reaching the server (whose log holds every request head).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "player/url/PlatformTransfer.h"
#include "player/url/tests/URLStreamFakes.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/threads/PlatformThread.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/net/DataURLStream.h"
#include "binding/net/ResponderClasses.h"
#include "binding/net/URLRequestDefaultsClass.h"
#include "binding/net/URLStreamClasses.h"
#include "binding/net/tests/URLRequestFixture.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/testsupport/QueueWaits.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

namespace p = abc::player;
using Verdict = net::test::FakeStreamHost::Verdict;

// The request host of these tests: data streams on the test's queue, host
// and curl connection; queued streams wait for startQueued.
class StreamRequestHost final : public PlayerRequestHost {
 public:
  StreamRequestHost(CorePlayer& player, player::ASyncManager& manager, net::URLStreamHost& host,
                    net::PlatformURLRoads& roads)
      : PlayerRequestHost(player.parts()), m_manager(manager), m_host(host), m_roads(roads) {}
  int32_t classifyUrl(player::SecurityContext*, const std::string&, int32_t, bool) override { return 1; }
  DataStreamRoad dataStreamRoad(PlayerAvmCore&) override {
    DataStreamRoad road;
    road.manager = &m_manager;
    road.host = &m_host;
    road.transfer = net::makePlatformTransfer(m_roads);
    return road;
  }
  void queueStream(int32_t targetId) override { queued.push_back(targetId); }
  std::vector<int32_t> queued;

 private:
  player::ASyncManager& m_manager;
  net::URLStreamHost& m_host;
  net::PlatformURLRoads& m_roads;
};

class URLStreamTest : public URLRequestFixture {
 protected:
  void SetUp() override {
    URLRequestFixture::SetUp();
    roads.connection = &connection;
    log = std::filesystem::temp_directory_path() /
          ("plumo-url-stream-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    std::filesystem::remove(log);
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_URL_STREAM_SERVER, "serve",
                                                                    log.string());
    ASSERT_GT(server->port(), 0);
    requestHost = std::make_unique<StreamRequestHost>(*player, manager, host, roads);
    operations.namedHost = requestHost.get();
  }
  void TearDown() override {
    inCore([&] {
      // Every stream goes once its transfer's worker has finished.
      EXPECT_TRUE(player::test::closeAndReapAll(manager));
      host.decisions.clear();
    });
    operations.namedHost = nullptr;
    server.reset();
    std::filesystem::remove(log);
    URLRequestFixture::TearDown();
  }

  URLStreamObject* newStream() {
    ClassClosure* cls = classOf(p::cls::URLStream);
    return static_cast<URLStreamObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  }
  URLRequestObject* requestFor(const std::string& path) {
    URLRequestObject* r = request();
    r->setUrl(core->newStringFromUtf8Z(server->url(path).c_str()));
    return r;
  }
  // Every event of the types, in order, as "type" or "type:detail"; with
  // responses, "httpResponseStatus" too (a failed status then completes).
  ArrayObject* record(URLStreamObject* s, bool responses = false) {
    ArrayObject* events = array({});
    Multiname push;
    core->playerPool()->parseMultiname(p::mn::as3Push, push);
    const Atom listener = top->getPropertyByBinding(events->asAtom(), &push, events->vtable);
    for (const char* type : {"open", "progress", "httpStatus", "complete", "ioError", "securityError"})
      s->scriptAddEventListener(str(type), static_cast<ScriptObject*>(atomPtr(listener)), false, 0, false);
    if (responses)
      s->scriptAddEventListener(str("httpResponseStatus"), static_cast<ScriptObject*>(atomPtr(listener)),
                                false, 0, false);
    return events;
  }
  std::string journal(ArrayObject* events) {
    std::string out;
    for (uint32_t i = 0; i < events->getLength(); ++i) {
      const Atom e = events->getUintProperty(i);
      std::string line = text(atomToString(core, top->getPublicProperty(e, "type")));
      if (line == "httpStatus" || line == "httpResponseStatus")
        line += ":" + text(atomToString(core, top->getPublicProperty(e, "status")));
      if (line == "progress")
        line += ":" + text(atomToString(core, top->getPublicProperty(e, "bytesLoaded"))) + "/" +
                text(atomToString(core, top->getPublicProperty(e, "bytesTotal")));
      if (line == "securityError" || line == "ioError")
        line += ":" + text(atomToString(core, top->getPublicProperty(e, "errorID")));
      out += (out.empty() ? "" : " ") + line;
    }
    return out;
  }
  // Starts the streams queued since the last call (the list keeps them all
  // for the tear-down's wait).
  void startQueued() {
    for (; started < requestHost->queued.size(); ++started)
      if (auto* s = dynamic_cast<DataURLStream*>(manager.findTarget(requestHost->queued[started])))
        s->startLoad();
  }
  // Turns the message loop until the condition holds.
  void pumpUntil(const std::function<bool()>& done) {
    EXPECT_TRUE(player::test::serviceUntil(wakeUp, manager, done));
  }
  static bool has(const std::string& journal, const std::string& event) {
    return journal.find(event) != std::string::npos;
  }

  std::filesystem::path log;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  player::EventFdWakeUp wakeUp;
  player::ASyncManager manager{wakeUp};
  net::test::FakeStreamHost host;
  platform::curl::HostURLConnection connection;
  net::PlatformURLRoads roads;
  std::unique_ptr<StreamRequestHost> requestHost;
  size_t started = 0;
};

TEST_F(URLStreamTest, TypedReadsOfPackedBodiesInBothOrders) {
  host.verdict = Verdict::kAllow;
  for (const char* order : {"big", "little"}) {
    SCOPED_TRACE(order);
    inCode([&] {
      URLStreamObject* s = newStream();
      ArrayObject* events = record(s, true);
      step([&] {
        if (std::string(order) == "little") s->setEndian(str("littleEndian"));
        s->load(requestFor(std::string("/typed/") + order));
        EXPECT_EQ(kind(error([&] { s->readByte(); })), "EOFError 2030") << "loaded, no data yet";
      });
      startQueued();
      pumpUntil([&] { return has(journal(events), "complete"); });
      const std::string seen = journal(events);
      // The total came before the data and made no "progress" of its own.
      EXPECT_EQ(seen, "open httpResponseStatus:200 progress:27/27 httpStatus:200 complete");
      const Atom response = events->getUintProperty(1);
      EXPECT_EQ(text(atomToString(core, top->getPublicProperty(response, "responseURL"))),
                server->url(std::string("/typed/") + order));
      step([&] {
        EXPECT_EQ(s->bytesAvailable(), 4u + 4 + 2 + 2 + 1 + 1 + 8 + 4 + 1);
        EXPECT_EQ(s->readInt(), -123456789);
        EXPECT_EQ(s->readUnsignedInt(), 4000000000u);
        EXPECT_EQ(s->readShort(), -1234);
        EXPECT_EQ(s->readUnsignedShort(), 65000u);
        EXPECT_EQ(s->readByte(), -5);
        EXPECT_EQ(s->readUnsignedByte(), 250u);
        EXPECT_EQ(s->readDouble(), 3.141592653589793);
        EXPECT_EQ(s->readFloat(), 0.5);
        EXPECT_EQ(s->readBoolean(), 1);
        // Lengths near 2^32 find too few bytes before anything is made.
        auto* bytes = top->constructWithSignature(classOf(p::cls::ByteArray));
        for (auto read : std::initializer_list<std::function<void()>>{
                 [&] { s->readByte(); }, [&] { s->readUTFBytes(UINT32_MAX); },
                 [&] { s->readMultiByte(UINT32_MAX - 1, str("utf-8")); },
                 [&] { s->readBytes(bytes, 0, UINT32_MAX); }})
          EXPECT_EQ(kind(error(read)), "EOFError 2030");
        EXPECT_TRUE(s->connected()) << "a completed stream stays connected";
        s->close();
        EXPECT_FALSE(s->connected());
      });
    });
  }
}

TEST_F(URLStreamTest, AnObjectClaimingMoreBytesThanArrivedIsAnError) {
  host.verdict = Verdict::kAllow;
  inCode([&] {
    URLStreamObject* s = newStream();
    ArrayObject* events = record(s);
    step([&] { s->load(requestFor("/amf")); });
    startQueued();
    pumpUntil([&] { return has(journal(events), "complete"); });
    EXPECT_EQ(kind(error([&] { s->readObject(); })), "EOFError 2030");
  });
}

TEST_F(URLStreamTest, TheOpenCheckAndTheSettings) {
  inCode([&] {
    URLStreamObject* s = newStream();
    EXPECT_EQ(kind(error([&] { s->readByte(); })), "IOError 2029");
    EXPECT_EQ(kind(error([&] { s->close(); })), "IOError 2029");
    EXPECT_EQ(kind(error([&] { (void)s->bytesAvailable(); })), "IOError 2029");
    EXPECT_EQ(error([&] { s->setEndian(str("LITTLEENDIAN")); }), "ArgumentError 2008: 2008:type||");
    EXPECT_EQ(error([&] { s->setEndian(nullptr); }), "TypeError 2007: 2007:String||");
    EXPECT_EQ(error([&] { s->setObjectEncoding(1); }), "ArgumentError 2008: 2008:objectEncoding||");
    EXPECT_EQ(error([&] { s->readMultiByte(1, nullptr); }), "TypeError 2007: 2007:charSet||");
    EXPECT_EQ(kind(error([&] { s->load(nullptr); })), "TypeError 2007");
    step([&] {
      EXPECT_EQ(text(s->endian()), "bigEndian");
      s->setEndian(str("littleEndian"));
      EXPECT_EQ(text(s->endian()), "littleEndian");
      s->setObjectEncoding(0);
      EXPECT_EQ(s->objectEncoding(), 0u);
    });
  });
}

TEST_F(URLStreamTest, ARedirectIsHeldUntilItsDecision) {
  inCode([&] {
    URLStreamObject* s = newStream();
    ArrayObject* events = record(s);
    step([&] { s->load(requestFor("/redirect?a=1")); });
    startQueued();
    ASSERT_EQ(host.decisions.size(), 1u) << "the load waits for its decision";
    EXPECT_EQ(journal(events), "") << "no open before the decision";
    host.decisions[0]->complete(true);
    pumpUntil([&] { return host.decisions.size() == 2 && s->bytesLoaded() > 0; });
    EXPECT_TRUE(host.has("decide " + server->url("/typed/big?a=1"))) << host.joined();
    step([&] {
      EXPECT_EQ(s->bytesAvailable(), 0u) << "held while the redirect waits";
      EXPECT_EQ(kind(error([&] { s->readByte(); })), "EOFError 2030");
    });
    pumpUntil([&] { return s->loadComplete(); });
    EXPECT_FALSE(has(journal(events), "progress")) << journal(events);
    EXPECT_FALSE(has(journal(events), "complete")) << "completion waits for the decision too";
    host.decisions[1]->complete(true);
    EXPECT_TRUE(journal(events).ends_with("progress:27/27 httpStatus:200 complete")) << journal(events);
    step([&] { EXPECT_EQ(s->readInt(), -123456789); });
  });
}

TEST_F(URLStreamTest, AnMhtmlRedirectIsJudgedByTheAddressInside) {
  host.verdict = Verdict::kAllow;
  inCode([&] {
    URLStreamObject* s = newStream();
    step([&] { s->load(requestFor("/mhtml")); });
    startQueued();
    // Judged by the address before "!", although the transfer cannot follow it.
    pumpUntil([&] { return host.has("decide " + server->url("/typed/big")); });
  });
}

TEST_F(URLStreamTest, RefusalsReportTheirErrorAndReleaseNothing) {
  struct Case {
    const char* path;
    bool headers;
    int decision;  // the refused one: 0 the load, 1 its redirect
    const char* events;
  };
  const Case cases[] = {
      {"/typed/big", false, 0, "httpStatus:0 securityError:2048"},
      {"/typed/big", true, 0, "httpStatus:0 securityError:2170"},
      {"/redirect", false, 1, "open httpStatus:302 securityError:2048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    host.decisions.clear();
    inCode([&] {
      URLStreamObject* s = newStream();
      ArrayObject* events = record(s);
      step([&] {
        URLRequestObject* r = requestFor(c.path);
        if (c.headers) r->setRequestHeaders(array({header("X-Plumo", "1")}));
        s->load(r);
      });
      startQueued();
      if (c.decision == 1) {
        host.decisions[0]->complete(true);
        pumpUntil([&] { return host.decisions.size() == 2; });
      }
      ASSERT_EQ(host.decisions.size(), size_t(c.decision + 1));
      host.decisions[c.decision]->complete(false);
      EXPECT_EQ(journal(events), c.events);
      step([&] { EXPECT_EQ(s->bytesAvailable(), 0u); });
      EXPECT_EQ(s->stream(), nullptr) << "the refused stream is let go";
    });
  }
}

// The interleaving a busy machine makes: the redirected request's whole
// answer (status, body and end, or its failure) has reached the stream
// before the redirect's decision. None of it shows until the verdict; a
// refusal reports the redirect's own status.
TEST_F(URLStreamTest, AnAnswerThatArrivesBeforeTheRedirectsDecisionWaitsForIt) {
  struct Case {
    const char* path;
    bool responses;
    bool allowed;
    const char* waiting;  // the events while the decision waits
    const char* events;   // and after the verdict
  };
  const Case cases[] = {
      {"/redirect", true, false, "open httpResponseStatus:302",
       "open httpResponseStatus:302 httpStatus:302 securityError:2048"},
      {"/redirect", true, true, "open httpResponseStatus:302",
       "open httpResponseStatus:302 httpResponseStatus:200 progress:27/27 httpStatus:200 complete"},
      {"/redirect/status/404", false, false, "open", "open httpStatus:302 securityError:2048"},
      {"/redirect/status/404", false, true, "open", "open httpStatus:404 ioError:2032"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.allowed ? " allowed" : " refused"));
    host.decisions.clear();
    inCode([&] {
      URLStreamObject* s = newStream();
      ArrayObject* events = record(s, c.responses);
      step([&] { s->load(requestFor(c.path)); });
      startQueued();
      ASSERT_EQ(host.decisions.size(), 1u);
      host.decisions[0]->complete(true);
      pumpUntil([&] { return host.decisions.size() == 2; });
      ASSERT_EQ(host.decisions.size(), 2u);
      DataURLStream* stream = s->stream();
      ASSERT_NE(stream, nullptr);
      // The transfer's last message is posted before its worker ends, so
      // with the worker ended and the queue drained the answer is in.
      pumpUntil([&] { return stream->workerFinished() && manager.isQueueEmpty(); });
      EXPECT_EQ(journal(events), c.waiting);
      step([&] { EXPECT_EQ(s->bytesAvailable(), 0u); });
      host.decisions[1]->complete(c.allowed);
      EXPECT_EQ(journal(events), c.events);
      EXPECT_TRUE(s->stream() == nullptr || s->stream()->closed()) << "the stream ends with the verdict";
      step([&] {
        if (c.allowed && has(c.events, "complete")) EXPECT_EQ(s->readInt(), -123456789);
        else EXPECT_EQ(s->bytesAvailable(), 0u);
      });
    });
  }
}

// A redirect to a redirect, both decisions open when the last answer is
// in: nothing of the second address shows before both are allowed, and a
// refusal of either reports the first redirect's status.
TEST_F(URLStreamTest, ARedirectOfARedirectWaitsForBothDecisions) {
  const struct {
    bool first;
    bool second;
    const char* events;
  } cases[] = {
      {true, true,
       "open httpResponseStatus:302 httpResponseStatus:302 httpResponseStatus:404 httpStatus:404 complete"},
      {true, false, "open httpResponseStatus:302 httpStatus:302 securityError:2048"},
      {false, true, "open httpResponseStatus:302 httpStatus:302 securityError:2048"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    host.decisions.clear();
    inCode([&] {
      URLStreamObject* s = newStream();
      ArrayObject* events = record(s, true);
      step([&] { s->load(requestFor("/redirect/redirect/status/404")); });
      startQueued();
      ASSERT_EQ(host.decisions.size(), 1u);
      host.decisions[0]->complete(true);
      pumpUntil([&] { return host.decisions.size() == 3; });
      ASSERT_EQ(host.decisions.size(), 3u);
      DataURLStream* stream = s->stream();
      ASSERT_NE(stream, nullptr);
      pumpUntil([&] { return stream->workerFinished() && manager.isQueueEmpty(); });
      host.decisions[1]->complete(c.first);
      if (c.first) {
        EXPECT_EQ(journal(events), "open httpResponseStatus:302") << "the second still waits";
      }
      host.decisions[2]->complete(c.second);
      EXPECT_EQ(journal(events), c.events);
      step([&] { EXPECT_EQ(s->bytesAvailable(), 0u); });
    });
  }
}

TEST_F(URLStreamTest, RefusedHeadersEndTheStream) {
  inCode([&] {
    URLStreamObject* s = newStream();
    ArrayObject* events = record(s);
    step([&] { s->load(requestFor("/typed/big")); });
    startQueued();
    DataURLStream* stream = s->stream();
    ASSERT_NE(stream, nullptr);
    stream->onHeadersRefused("http://elsewhere.test/");
    EXPECT_EQ(journal(events), "httpStatus:0 securityError:2170");
    EXPECT_EQ(s->stream(), nullptr);
    EXPECT_TRUE(stream->closed());
    stream->onOpen();
    EXPECT_EQ(journal(events), "httpStatus:0 securityError:2170") << "nothing after the refusal";
  });
}

TEST_F(URLStreamTest, ADigestLoadCompletesEmptyAndShutdownSendsNoIoError) {
  host.verdict = Verdict::kAllow;
  inCode([&] {
    URLStreamObject* s = newStream();
    ArrayObject* events = record(s);
    step([&] {
      URLRequestObject* r = requestFor("/typed/big");
      r->setDigest(str(std::string(64, 'A').c_str()));
      s->load(r);
    });
    startQueued();
    pumpUntil([&] { return has(journal(events), "complete"); });
    step([&] { EXPECT_EQ(s->bytesAvailable(), 0u) << "a digest load leaves nothing to read"; });

    URLStreamObject* failing = newStream();
    ArrayObject* failures = record(failing);
    step([&] { failing->load(requestFor("/status/404")); });
    startQueued();
    pumpUntil([&] { return has(journal(failures), "ioError"); });
    EXPECT_TRUE(journal(failures).ends_with("httpStatus:404 ioError:2032")) << journal(failures);

    host.shutdown = true;
    URLStreamObject* late = newStream();
    ArrayObject* quiet = record(late);
    step([&] { late->load(requestFor("/status/500")); });
    startQueued();
    pumpUntil([&] { return late->stream() == nullptr || late->stream()->closed(); });
    EXPECT_FALSE(has(journal(quiet), "ioError")) << journal(quiet);
  });
}

TEST_F(URLStreamTest, TheDefaultsAreReadThroughTheirClassObject) {
  inCode([&] {
    step([&] {
      auto* defaults = dynamic_cast<URLRequestDefaultsClass*>(classOf(p::cls::URLRequestDefaults));
      ASSERT_NE(defaults, nullptr);
      for (uint32_t i = 0; i < URLRequestDefaultsClass::kDefaultCount; ++i)
        EXPECT_TRUE(defaults->located(URLRequestDefaultsClass::Default(i))) << i;
      URLRequestObject* plain = request();
      const RequestOptions& o = plain->options();
      EXPECT_TRUE(o.followRedirects && o.manageCookies && o.authenticate && o.useCache && o.cacheResponse);
      EXPECT_EQ(o.idleTimeout, 0);
      String* agent = defaults->initUA();
      EXPECT_EQ(text(agent).rfind("Mozilla/5.0 (Macintosh; U; ARM Mac OS X; ", 0), 0u);
      auto set = [&](uint32_t slot, Atom value) { defaults->coerceAndSetSlotAtom(slot - 1, value); };
      ASSERT_NE(defaults->defaultUserAgent(), nullptr) << "the class initializer asked initUA";
      EXPECT_EQ(text(defaults->defaultUserAgent()), text(agent));
      set(p::slot::URLRequestDefaults_static__userAgent, str("set agent")->asAtom());
      EXPECT_EQ(text(request()->userAgentText()), "set agent");
      set(p::slot::URLRequestDefaults_static__userAgent, kNullStringAtom);
      EXPECT_EQ(text(request()->userAgentText()), text(agent)) << "null: the default text";
      EXPECT_EQ(defaults->initLoginCredentials(), kNullObjectAtom) << "no table yet";
      core->createStartupObject(top, top->currentCodeContext());
      EXPECT_EQ(defaults->initLoginCredentials(), core->startupObject()->asAtom());
    });
  });
}

TEST_F(URLStreamTest, AThrowingResponderIsReportedAndDeliveryGoesOn) {
  inCode([&] {
    step([&] {
      ClassClosure* cls = classOf(p::cls::Responder);
      auto* r =
          static_cast<ResponderObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
      ArrayObject* got = array({});
      Multiname push;
      core->playerPool()->parseMultiname(p::mn::as3Push, push);
      auto* record =
          static_cast<ScriptObject*>(atomPtr(top->getPropertyByBinding(got->asAtom(), &push, got->vtable)));
      // decodeURI throws URIError #1052 for a lone "%".
      auto* throwing =
          static_cast<ScriptObject*>(atomPtr(top->getDefinitionByName(domainEnv, str("decodeURI"))));
      EXPECT_EQ(r->creatorContext(), security().remote(1));
      r->ctor(record, nullptr);
      EXPECT_TRUE(r->invoke(r->result(), str("first")->asAtom()));
      EXPECT_FALSE(r->invoke(r->status(), str("none")->asAtom())) << "no status function";
      EXPECT_EQ(got->getLength(), 1u);
      r->ctor(throwing, record);
      core->addUncaughtErrorListener();
      operations.listenerHandles = true;
      EXPECT_FALSE(r->invoke(r->result(), str("%")->asAtom())) << "the callback threw";
      EXPECT_EQ(operations.offers, 1) << "reported as uncaught for the creator's context";
      EXPECT_TRUE(r->invoke(r->status(), str("after")->asAtom())) << "delivery goes on";
      EXPECT_EQ(got->getLength(), 2u);
    });
  });
}

// The player's own road: the base request host loads over the globals'
// queue and the stream host and connection of the player's load streams,
// started by the player's stream queue; the code runs as a movie of the
// server's own address, whose loads need no policy file.
TEST_F(URLStreamTest, ThePlayersOwnRoadLoadsTheBody) {
  PlayerRequestHost own(player->parts());
  operations.namedHost = &own;
  player::ASyncManager& queue = *globals.messageQueue();
  player::SecurityContext* site = security().make(server->url("/movie.swf").c_str());
  inCore([&] {
    // One stream host per player: the request queue's load streams' own.
    const DataStreamRoad road = own.dataStreamRoad(*core);
    EXPECT_EQ(road.host, &player->ownLoadStreamsPart().get().host());
    EXPECT_EQ(road.manager, &queue);
    auto* code = new (core->gc()) PlayerCodeContext(firstSite.movie(), site, domainEnv);
    CodeContextScope current(core, code);
    URLStreamObject* s = newStream();
    ArrayObject* events = record(s);
    step([&] { s->load(requestFor("/typed/big")); });
    player->requests().startPendingStreams(false);
    EXPECT_TRUE(base::test::turnUntil([&] { return has(journal(events), "complete"); },
                                      [&] {
                                        queue.processMessages(1000);
                                        platform::sleepMilliseconds(5);
                                      }));
    EXPECT_EQ(journal(events), "open progress:27/27 httpStatus:200 complete");
    step([&] {
      EXPECT_EQ(s->bytesAvailable(), 27u);
      EXPECT_EQ(s->readInt(), -123456789);
    });
    // The player's streams go before its core.
    queue.removePlayer(player);
    queue.reapClosedTargets(player);
  });
  operations.namedHost = requestHost.get();
}

// ---- URLLoader: compiled script over its private stream ----

// Loaders made and driven as script makes them: construction through the
// class (the compiled constructor), members called by name, so the
// compiled addEventListener override and the stream underneath run.
class URLLoaderTest : public URLStreamTest {
 protected:
  Atom scriptRequest(const std::string& path) {
    return construct(p::cls::URLRequest, {str(server->url(path).c_str())->asAtom()});
  }
  // A listener that pushes each event it hears into the array.
  Atom pusher(ArrayObject* events) {
    Multiname push;
    core->playerPool()->parseMultiname(p::mn::as3Push, push);
    return top->getPropertyByBinding(events->asAtom(), &push, events->vtable);
  }
  ArrayObject* listen(Atom loader, std::initializer_list<const char*> types) {
    ArrayObject* events = array({});
    for (const char* type : types) callOn(loader, "addEventListener", {str(type)->asAtom(), pusher(events)});
    return events;
  }
  ArrayObject* listenToAll(Atom loader) {
    return listen(loader, {"open", "progress", "httpStatus", "complete", "ioError", "securityError"});
  }
  URLStreamObject* streamOf(Atom loader) {
    auto* object = static_cast<ScriptObject*>(atomPtr(loader));
    return static_cast<URLStreamObject*>(atomPtr(object->getSlotAtom(p::slot::URLLoader_stream - 1)));
  }
  // Loads the path and turns the loop until the loader heard the event.
  void loadUntil(Atom loader, ArrayObject* events, const std::string& path, const char* last) {
    step([&] { callOn(loader, "load", {scriptRequest(path)}); });
    startQueued();
    pumpUntil([&] { return has(journal(events), last); });
  }
  static std::string percent(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      char escaped[4];
      snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
    return out;
  }
};

TEST_F(URLLoaderTest, ANewLoaderAndItsStreamBeforeAnyLoad) {
  host.verdict = Verdict::kAllow;
  inCode([&] {
    step([&] {
      const Atom loader = construct(p::cls::URLLoader, {});
      EXPECT_TRUE(atomIsUndefined(member(loader, "data")));
      EXPECT_EQ(textOf(member(loader, "dataFormat")), "text");
      EXPECT_EQ(atomToUint32(member(loader, "bytesLoaded")), 0u);
      EXPECT_EQ(atomToUint32(member(loader, "bytesTotal")), 0u);
    });
    Atom loader = kAtomUndefined;
    step([&] { loader = construct(p::cls::URLLoader, {}); });
    // Close without a stream, and twice after one: the stream's 2029.
    EXPECT_EQ(kind(error([&] { callOn(loader, "close"); })), "IOError 2029");
    ArrayObject* events = listenToAll(loader);
    loadUntil(loader, events, "/typed/big", "complete");
    step([&] { callOn(loader, "close"); });
    EXPECT_EQ(kind(error([&] { callOn(loader, "close"); })), "IOError 2029");
    EXPECT_EQ(kind(error([&] { callOn(loader, "load", {kNullObjectAtom}); })), "TypeError 2007");
  });
}

// The stream's byte counts become the loader's as uint, modulo 2^32, and
// the event is passed on to the loader's listeners.
TEST_F(URLLoaderTest, ProgressCountsAreTakenModuloTwoToTheThirtySecond) {
  inCode([&] {
    step([&] {
      const Atom loader = construct(p::cls::URLLoader, {});
      ArrayObject* events = listen(loader, {"progress"});
      const Atom progress =
          construct(p::cls::ProgressEvent, {str("progress")->asAtom(), kFalseAtom, kFalseAtom,
                                            core->doubleToAtom(4294967296.0 + 5), core->doubleToAtom(-1)});
      callOn(streamOf(loader)->asAtom(), "dispatchEvent", {progress});
      EXPECT_EQ(atomToUint32(member(loader, "bytesLoaded")), 5u);
      EXPECT_EQ(atomToUint32(member(loader, "bytesTotal")), 4294967295u);
      EXPECT_EQ(journal(events), "progress:4294967301/-1");
    });
  });
}

// Every data format against one body: "binary" the bytes, "variables" the
// pairs (a repeated name as an Array), any other name text, as "text" is.
TEST_F(URLLoaderTest, TheBodyBecomesDataInTheFormatAsked) {
  host.verdict = Verdict::kAllow;
  const std::string body = "a=1&a=2&b=x+y%C3%A9";
  const std::string path = "/text/" + percent(body);
  for (const char* format : {"text", "xml", "binary", "variables"}) {
    SCOPED_TRACE(format);
    inCode([&] {
      Atom loader = kAtomUndefined;
      step([&] {
        loader = construct(p::cls::URLLoader, {});
        top->setPublicProperty(loader, "dataFormat", str(format)->asAtom());
      });
      ArrayObject* events = listenToAll(loader);
      loadUntil(loader, events, path, "complete");
      EXPECT_EQ(journal(events), "open progress:19/19 httpStatus:200 complete");
      step([&] {
        const Atom data = member(loader, "data");
        const std::string name = format;
        if (name == "binary") {
          auto* bytes = static_cast<ByteArrayObject*>(atomPtr(data));
          ASSERT_EQ(bytes->file().length(), body.size());
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->file().data()), body.size()), body);
        } else if (name == "variables") {
          EXPECT_EQ(textOf(callOn(member(data, "a"), "join", {str("|")->asAtom()})), "1|2");
          EXPECT_EQ(text(atomToString(core, member(data, "b"))), "x y\u00e9");
        } else {
          EXPECT_EQ(textOf(data), body);
        }
        EXPECT_EQ(atomToUint32(member(loader, "bytesLoaded")), body.size());
        EXPECT_EQ(atomToUint32(member(loader, "bytesTotal")), body.size());
        // The event the listener heard is the loader's clone.
        EXPECT_EQ(member(events->getUintProperty(3), "target"), loader);
      });
    });
  }
}

// A failed transfer's bytes become data before "ioError" is passed on; a
// "variables" body that is no query string keeps the old data and passes
// nothing on; "variables" with no bytes is the empty text.
TEST_F(URLLoaderTest, FailuresAndBodiesThatAreNoVariables) {
  host.verdict = Verdict::kAllow;
  inCode([&] {
    Atom loader = kAtomUndefined;
    step([&] { loader = construct(p::cls::URLLoader, {}); });
    ArrayObject* events = listenToAll(loader);
    loadUntil(loader, events, "/cut/received", "ioError");
    EXPECT_EQ(journal(events), "open progress:8/108 httpStatus:200 ioError:2032");
    step([&] { EXPECT_EQ(textOf(member(loader, "data")), "received"); });

    step([&] { top->setPublicProperty(loader, "dataFormat", str("variables")->asAtom()); });
    ArrayObject* after = listenToAll(loader);
    loadUntil(loader, after, "/typed/big", "httpStatus");
    pumpUntil([&] { return streamOf(loader)->loadComplete(); });
    EXPECT_FALSE(has(journal(after), "complete")) << journal(after);
    step([&] { EXPECT_EQ(textOf(member(loader, "data")), "received") << "the old data stays"; });

    ArrayObject* empty = listenToAll(loader);
    loadUntil(loader, empty, "/text/", "complete");
    step([&] {
      const Atom data = member(loader, "data");
      EXPECT_TRUE(atomIsString(data));
      EXPECT_EQ(textOf(data), "");
    });
  });
}

// "httpResponseStatus" with its parsed headers, only for loads started once
// a script listens on the loader.
TEST_F(URLLoaderTest, ResponseStatusOnlyForLoadsStartedAfterTheListener) {
  host.verdict = Verdict::kAllow;
  inCode([&] {
    Atom loader = kAtomUndefined;
    step([&] { loader = construct(p::cls::URLLoader, {}); });
    ArrayObject* events = listen(loader, {"complete"});
    step([&] { callOn(loader, "load", {scriptRequest("/typed/big")}); });
    ArrayObject* responses = listen(loader, {"httpResponseStatus"});
    startQueued();
    pumpUntil([&] { return has(journal(events), "complete"); });
    EXPECT_EQ(journal(responses), "") << "the listener came after the load started";
    loadUntil(loader, events, "/typed/big", "complete complete");
    ASSERT_EQ(journal(responses), "httpResponseStatus:200");
    step([&] {
      const Atom response = responses->getUintProperty(0);
      EXPECT_EQ(member(response, "target"), loader);
      const Atom headers = member(response, "responseHeaders");
      std::string seen;
      for (uint32_t i = 0; i < atomToUint32(member(headers, "length")); ++i) {
        const Atom h = static_cast<ArrayObject*>(atomPtr(headers))->getUintProperty(i);
        seen += textOf(member(h, "name")) + "=" + textOf(member(h, "value")) + ";";
      }
      EXPECT_TRUE(has(seen, "Content-Length=27;")) << seen;
    });
  });
}

// A header value with a carriage return is refused before the request is
// sent: the load raises, and the server hears nothing.
TEST_F(URLLoaderTest, AHeaderWithALineBreakSendsNothing) {
  host.verdict = Verdict::kAllow;
  for (const char* value : {"a\rInjected: 1", "a\nInjected: 1"}) {
    inCode([&] {
      Atom loader = kAtomUndefined;
      Atom request = kAtomUndefined;
      step([&] {
        loader = construct(p::cls::URLLoader, {});
        request = scriptRequest("/typed/big");
        top->setPublicProperty(request, "requestHeaders", array({header("X-Plumo", value)})->asAtom());
      });
      EXPECT_EQ(kind(error([&] { callOn(loader, "load", {request}); })), "ArgumentError 2096");
      startQueued();
    });
  }
  inCode([&] {
    Atom loader = kAtomUndefined;
    step([&] { loader = construct(p::cls::URLLoader, {}); });
    ArrayObject* events = listenToAll(loader);
    loadUntil(loader, events, "/text/after", "complete");
  });
  const std::vector<std::string> heard = server->requests();
  ASSERT_EQ(heard.size(), 1u) << "only the load after the refusals";
  EXPECT_EQ(heard[0].rfind("GET /text/after ", 0), 0u) << heard[0];
  EXPECT_FALSE(has(heard[0], "Injected")) << heard[0];
}

}  // namespace
}  // namespace velmora::test
