// The classic XML socket (id 400) through its natives against a python3
// server of zero-ended messages (xml_socket_server.py): the connect's
// argument rules, messages both ways with their framing and byte-order
// marks, send before the connection stands, the server's close, a refused
// port reported only at the deadline, the retry of a domain address, and
// close then connect asking again.
#include "classic/natives/XMLScriptSocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "platform/sockets/tests/LoopbackServer.h"

namespace classic::test {
namespace {

class XMLScriptSocketTest;
XMLScriptSocketTest* g_socketTest = nullptr;  // the running test, for the handlers below

struct QuietQueueHost : player::ASyncHost {
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

struct ClockHost : net::SocketHost {
  int32_t timerMilliseconds() override { return now; }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }
  int32_t now = 1000;
};

struct Question {
  std::string host;
  int port;
  bool retry;
  ClassicSocketHost::Answer answer;
};

struct SocketsHost final : TestHost, ClassicSocketHost {
  ClassicXMLSockets* xmlSockets() override { return sockets; }
  player::ASyncManager* socketQueue() override { return queue; }
  net::SocketHost* socketHost() override { return &clock; }
  player::ListedPlayer* socketPlayer() override { return nullptr; }
  const std::vector<std::string>& allowedSocketHosts() override { return allowedHosts; }
  std::string contextDomain(ScriptObject*) override { return "movies.example"; }
  bool urlAllowed(ScriptObject*, const std::string& url) override {
    urls.push_back(url);
    return url != "http://refused.example";
  }
  void askSocketSecurity(ScriptObject*, const std::string& host, int port, bool retry,
                         Answer answer) override {
    questions.push_back({host, port, retry, answer});
    if (!autoAnswer) return;
    // A retry's decision never takes the domain's address again.
    SocketVerdict given = verdict;
    if (retry && given.addressState == 2) given.addressState = 1;
    answer(given);
  }

  void debuggerCheckpoint() override { ++checkpoints; }
  bool tearDownAfterMemoryAbort() override {
    teardowns += memoryAborted;
    return memoryAborted;
  }

  ClassicXMLSockets* sockets = nullptr;
  player::ASyncManager* queue = nullptr;
  bool memoryAborted = false;
  int teardowns = 0;
  int checkpoints = 0;
  ClockHost clock;
  std::vector<std::string> allowedHosts;
  std::vector<std::string> urls;
  std::vector<Question> questions;
  bool autoAnswer = true;
  SocketVerdict verdict{true, {}, 0, {}};
};

// A loopback address of the port (127.0.0.1, or another of 127/8).
net::PlatformSocketAddress loopback(int port, uint32_t host = INADDR_LOOPBACK) {
  sockaddr_in bytes{};
  bytes.sin_family = AF_INET;
  bytes.sin_addr.s_addr = htonl(host);
  bytes.sin_port = htons(uint16_t(port));
  net::PlatformSocketAddress address;
  address.setFromSockaddr(&bytes, sizeof bytes);
  return address;
}

// A port nothing listens on.
int refusedPort() {
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(descriptor, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size);
  close(descriptor);
  return ntohs(address.sin_port);
}

class XMLScriptSocketTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(host);
    host.queue = &queue;
    sockets = std::make_unique<ClassicXMLSockets>(*natives, host);
    host.sockets = sockets.get();
    g_socketTest = this;
  }
  void TearDown() override {
    host.sockets = nullptr;
    sockets.reset();
    // Bounded: the detached sockets close; workers end with their connects.
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          queue.reapClosedTargets(nullptr);
          return queue.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
    g_socketTest = nullptr;
    NativesTest::TearDown();
  }

  // An XML socket object whose handlers record "onConnect true",
  // "onData TEXT" and "onClose".
  ScriptObject* socketObject() {
    ScriptObject* self = object();
    set(self, "onConnect", value(native([](ScriptObject*, void* record) {
          NativeCallInfo* info = call(record);
          const bool ok = info->argc > 0 && info->args[0].booleanValue();
          g_socketTest->events.push_back(std::string("onConnect ") + (ok ? "true" : "false"));
        })));
    set(self, "onData", value(native([](ScriptObject*, void* record) {
          NativeCallInfo* info = call(record);
          g_socketTest->events.push_back("onData " +
                                         g_socketTest->text(info->argc > 0 ? info->args[0] : ScriptAtom{}));
        })));
    set(self, "onClose",
        value(native([](ScriptObject*, void*) { g_socketTest->events.push_back("onClose"); })));
    return self;
  }
  std::string run400(ScriptObject* receiver, int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& result = direct(xmlSocketNatives, index, value(receiver), std::move(args));
    if (result.kind() == kAtomUndefined) return "undefined";
    if (result.kind() == kAtomFalse) return result.booleanValue() ? "true" : "false";
    return text(result);
  }
  // Polls the sockets and sweeps the records until the events reach the count.
  bool pollUntilEvents(size_t count) {
    return base::test::turnUntil([&] { return events.size() >= count; },
                                 [&] {
                                   net::pollSockets(queue);
                                   sockets->sweep();
                                   std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 });
  }
  bool pollUntilTeardowns(int count) {
    return base::test::turnUntil([&] { return host.teardowns >= count; },
                                 [&] {
                                   net::pollSockets(queue);
                                   std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 });
  }
  void pollFor(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      net::pollSockets(queue);
      sockets->sweep();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ScriptAtom nullAtom() {
    ScriptAtom atom;
    ScriptAtom::setNull(atom);
    return atom;
  }

  QuietQueueHost queueHost;
  player::ASyncManager queue{queueHost};
  SocketsHost host;
  std::unique_ptr<ClassicXMLSockets> sockets;
  net::test::LoopbackServer server{std::string(CLASSIC_TEST_DIR) + "/xml_socket_server.py", "", 0};

 public:
  std::vector<std::string> events;
};

TEST_F(XMLScriptSocketTest, ConnectArgumentsDecideTheResultAndTheHost) {
  host.autoAnswer = false;
  struct Case {
    const char* name;
    std::vector<ScriptAtom> args;
    const char* result;
    const char* askedHost;  // null: no decision asked
  };
  const Case cases[] = {
      {"one argument", {string("localhost")}, "undefined", nullptr},
      {"three arguments", {string("localhost"), number(1024), number(1)}, "undefined", nullptr},
      {"port above 65535", {string("localhost"), number(70000)}, "false", nullptr},
      {"refused URL", {string("refused.example"), number(1024)}, "false", nullptr},
      {"null host", {nullAtom(), number(1024)}, "true", "movies.example"},
      {"empty host", {string(""), number(1024)}, "true", "movies.example"},
      {"named host", {string("localhost"), number(2000)}, "true", "localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.questions.clear();
    ScriptObject* self = socketObject();
    EXPECT_EQ(run400(self, 0, c.args), c.result);
    ASSERT_EQ(host.questions.size(), c.askedHost ? 1u : 0u);
    if (c.askedHost) {
      EXPECT_EQ(host.questions[0].host, c.askedHost);
      EXPECT_FALSE(host.questions[0].retry);
      EXPECT_EQ(self->kind(), kSocketDecisionObjectKind);
    }
  }
  // One record for each connect that asked; none reported before its deadline.
  EXPECT_EQ(sockets->recordCount(), 3u);
  sockets->sweep();
  EXPECT_TRUE(events.empty());
  host.clock.now += ClassicXMLSockets::kDefaultTimeout + 1;
  sockets->sweep();
  EXPECT_EQ(events, std::vector<std::string>(3, "onConnect false"));
  EXPECT_EQ(sockets->recordCount(), 0u);
}

TEST_F(XMLScriptSocketTest, MessagesGoBothWaysEndedByZeroBytes) {
  ScriptObject* self = socketObject();
  host.verdict = {true, loopback(server.port()), 3, {}};
  ASSERT_EQ(run400(self, 0, {string("localhost"), number(server.port())}), "true");
  // Connecting to an address: the text waits for the connection.
  EXPECT_EQ(self->kind(), kXMLSocketObjectKind);
  run400(self, 1, {string("hello "), number(42)});
  ASSERT_TRUE(pollUntilEvents(2));
  EXPECT_EQ(events[0], "onConnect true");
  EXPECT_EQ(events[1], "onData hello 42");
  // "a\0b" then "\0" in a later read: two messages.
  run400(self, 1, {string("split")});
  ASSERT_TRUE(pollUntilEvents(4));
  EXPECT_EQ(events[2], "onData a");
  EXPECT_EQ(events[3], "onData b");
  // Byte-order marks: little- and big-endian UTF-16, an odd last byte dropped.
  for (const char* command : {"le", "be", "odd"}) run400(self, 1, {string(command)});
  ASSERT_TRUE(pollUntilEvents(7));
  EXPECT_EQ(events[4], "onData \u4e2d\u6587");
  EXPECT_EQ(events[5], "onData \u4e2d\u6587");
  EXPECT_EQ(events[6], "onData \u4e2d");
  // The server's close reaches "onClose".
  run400(self, 1, {string("close")});
  ASSERT_TRUE(pollUntilEvents(8));
  EXPECT_EQ(events[7], "onClose");
  EXPECT_EQ(sockets->recordCount(), 0u);
}

// In the player's out-of-memory abort state the connect, a message and
// the server's close reach no handler: each tears the player down in its
// place.
TEST_F(XMLScriptSocketTest, AMemoryAbortedPlayerIsTornDownInPlaceOfEveryHandler) {
  ScriptObject* self = socketObject();
  host.verdict = {true, loopback(server.port()), 3, {}};
  host.memoryAborted = true;
  ASSERT_EQ(run400(self, 0, {string("localhost"), number(server.port())}), "true");
  ASSERT_TRUE(pollUntilTeardowns(1));
  host.memoryAborted = false;
  run400(self, 1, {string("first")});
  ASSERT_TRUE(pollUntilEvents(1));
  EXPECT_EQ(events, std::vector<std::string>{"onData first"}) << "no onConnect";
  host.memoryAborted = true;
  run400(self, 1, {string("second")});
  ASSERT_TRUE(pollUntilTeardowns(2));
  run400(self, 1, {string("close")});
  ASSERT_TRUE(pollUntilTeardowns(3));
  host.memoryAborted = false;
  pollFor(50);
  EXPECT_EQ(events, std::vector<std::string>{"onData first"});
}

TEST_F(XMLScriptSocketTest, SendBeforeAConnectByNameIsDropped) {
  ScriptObject* self = socketObject();
  ASSERT_EQ(run400(self, 0, {string("127.0.0.1"), number(server.port())}), "true");
  run400(self, 1, {string("early")});
  ASSERT_TRUE(pollUntilEvents(1));
  EXPECT_EQ(events[0], "onConnect true");
  run400(self, 1, {string("late")});
  ASSERT_TRUE(pollUntilEvents(2));
  EXPECT_EQ(events[1], "onData late");
  // A native close delivers nothing and leaves the object idle.
  run400(self, 2, {});
  EXPECT_EQ(self->kind(), 0);
  pollFor(50);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(XMLScriptSocketTest, FailuresAreReportedOnlyAtTheDeadline) {
  struct Case {
    const char* name;
    SocketVerdict verdict;
    std::vector<std::string> allowed;
  };
  const int port = refusedPort();
  const Case cases[] = {
      {"refused by name", {true, {}, 0, {}}, {}},
      {"refused address", {true, loopback(port), 3, {}}, {}},
      {"denied", {false, {}, 0, {}}, {}},
      {"host not listed", {true, {}, 0, {}}, {"elsewhere.example"}},
      // The decided address would connect; a second one on its host stops it.
      {"second address on the same host", {true, loopback(server.port()), 3, loopback(port)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    host.verdict = c.verdict;
    host.allowedHosts = c.allowed;
    ScriptObject* self = socketObject();
    set(self, "timeout", number(100));  // raised to 250
    ASSERT_EQ(run400(self, 0, {string("127.0.0.1"), number(port)}), "true");
    pollFor(100);
    EXPECT_TRUE(events.empty());
    host.clock.now += 249;
    pollFor(20);
    EXPECT_TRUE(events.empty());
    host.clock.now += 2;
    ASSERT_TRUE(pollUntilEvents(1));
    EXPECT_EQ(events, std::vector<std::string>{"onConnect false"});
    EXPECT_EQ(sockets->recordCount(), 0u);
  }
}

// A second address on another host leaves the connect alone; each handler
// that ran is followed by the debugger's checkpoint, and none without one.
TEST_F(XMLScriptSocketTest, HandlersThatRanAreFollowedByTheCheckpoint) {
  ScriptObject* self = socketObject();
  host.verdict = {true, loopback(server.port()), 3, loopback(server.port(), INADDR_LOOPBACK + 1)};
  ASSERT_EQ(run400(self, 0, {string("localhost"), number(server.port())}), "true");
  run400(self, 1, {string("once")});
  ASSERT_TRUE(pollUntilEvents(2));
  EXPECT_EQ(events, (std::vector<std::string>{"onConnect true", "onData once"}));
  EXPECT_EQ(host.checkpoints, 2);
  ScriptObject* bare = object();
  ASSERT_EQ(run400(bare, 0, {string("localhost"), number(server.port())}), "true");
  ASSERT_TRUE(base::test::turnUntil([&] { return sockets->recordCount() == 0; },
                                    [&] {
                                      net::pollSockets(queue);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                    }));
  EXPECT_EQ(host.checkpoints, 2);
}

TEST_F(XMLScriptSocketTest, AFailedDomainAddressIsAskedOnceAgain) {
  const int port = refusedPort();
  host.verdict = {true, loopback(port), 2, {}};
  ScriptObject* self = socketObject();
  ASSERT_EQ(run400(self, 0, {string("localhost"), number(port)}), "true");
  pollFor(300);
  ASSERT_EQ(host.questions.size(), 2u);
  EXPECT_FALSE(host.questions[0].retry);
  EXPECT_TRUE(host.questions[1].retry);
  EXPECT_TRUE(events.empty());
  host.clock.now += ClassicXMLSockets::kDefaultTimeout + 1;
  ASSERT_TRUE(pollUntilEvents(1));
  EXPECT_EQ(events, std::vector<std::string>{"onConnect false"});
}

TEST_F(XMLScriptSocketTest, CloseThenConnectStartsANewRecordAndDecision) {
  ScriptObject* self = socketObject();
  ASSERT_EQ(run400(self, 0, {string("127.0.0.1"), number(server.port())}), "true");
  ASSERT_TRUE(pollUntilEvents(1));
  run400(self, 2, {});
  EXPECT_EQ(sockets->recordCount(), 0u);
  ASSERT_EQ(run400(self, 0, {string("127.0.0.1"), number(server.port())}), "true");
  EXPECT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(sockets->recordCount(), 1u);
  ASSERT_TRUE(pollUntilEvents(2));
  EXPECT_EQ(events, (std::vector<std::string>{"onConnect true", "onConnect true"}));
  // A connect while a decision waits drops the first decision's answer.
  host.autoAnswer = false;
  ASSERT_EQ(run400(self, 0, {string("127.0.0.1"), number(server.port())}), "true");
  ASSERT_EQ(run400(self, 0, {string("127.0.0.1"), number(server.port())}), "true");
  ASSERT_EQ(host.questions.size(), 4u);
  host.questions[2].answer(SocketVerdict{true, {}, 0, {}});
  EXPECT_EQ(self->kind(), kSocketDecisionObjectKind);
  host.questions[3].answer(SocketVerdict{true, {}, 0, {}});
  ASSERT_TRUE(pollUntilEvents(3));
  pollFor(50);
  EXPECT_EQ(events.size(), 3u);
}

}  // namespace
}  // namespace classic::test
