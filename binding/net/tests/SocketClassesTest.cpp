// The script Socket on a player core with the globals' message queue and a
// real interval service, its natives called through their bindings and
// directly, against the python3 loopback servers of platform/sockets: the
// guarded natives before any connect (#2002, readMultiByte too), the port
// checks (#2003) with the time-out already started, a null host going to
// the calling movie's host, the byte-order names (#2008), writes queued
// while the connect is under way and lost after close, readBytes of every
// available byte, the endpoint getters, the host list's refusal, a late
// connection after the script gave up, and the time-out's two courses:
// the prepared "securityError" for a refused decision and "ioError" for
// application content. The XML socket over it: messages cut at zero bytes
// across reads (the UTF-16 marks decoded), sent with their zero byte to an
// echo peer, refused before a connect, and connected again after a close.
#include "base/tests/BodyRef.h"
#include "binding/net/SocketClasses.h"
#include "binding/net/SecureSocketClasses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "gc/tests/GCFixture.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "net/sockets/PolicyFileSocket.h"
#include "player/core/PolicyFile.h"
#include "platform/sockets/tests/LoopbackServer.h"
#include "player/movie/IntervalTiming.h"
#include "player/security/SecurityContext.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/SlotDefaults.h"
#include "vm/core/traits/Traits.h"

namespace velmora {
namespace {

namespace p = abc::player;

class FixedSocketHost final : public net::SocketHost {
 public:
  int32_t timerMilliseconds() override { return 1000; }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }
};

struct SocketOperations : test::FirstArgumentErrors {
  net::SocketHost* socketHost(PlayerAvmCore&) override { return &host; }
  FixedSocketHost host;
};

// The interval service's clock: a frame interval whose tenth is 1 ms.
class FakeIntervalClock final : public player::IntervalPlayer {
 public:
  bool fastTimerLimit() const override { return false; }
  double rootFrameInterval() const override { return 10; }
  int32_t milliseconds() const override { return now; }
  int32_t now = 1000;
};

// net/sockets' python3 policy server in one of its modes on a free port,
// which it prints first; stopped when the object goes.
class PolicyServer {
 public:
  explicit PolicyServer(const char* mode) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      execl("/usr/bin/python3", "python3", PLUMO_POLICY_SOCKET_SERVER, mode, "0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    std::string line;
    char c;
    while (read(output[0], &c, 1) == 1 && c != '\n') line += c;
    close(output[0]);
    m_port = std::atoi(line.c_str());
  }
  ~PolicyServer() {
    if (m_input != -1) close(m_input);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  PolicyServer(const PolicyServer&) = delete;
  PolicyServer& operator=(const PolicyServer&) = delete;
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_port = 0;
};

// A port nothing listens on: bound, then let go.
int closedPort() {
  net::test::LoopbackServer server("silent");
  return server.port();
}

class SocketClassesTest : public test::EventTestWith<SocketOperations> {
  using Base = test::EventTestWith<SocketOperations>;

 protected:
  void SetUp() override {
    services.intervals.manager = &manager;
    services.intervals.managerClock = &intervalClock;
    Base::SetUp();
    globals.trustedPaths = {"/trusted/"};
    fetcher.emplace(*globals.messageQueue(), player, operations.host);
    player->policyFileManager().m_pFetcher = &*fetcher;
  }
  void TearDown() override {
    inCore([&] {
      player->policyFileManager().clear();
      player->policyFileManager().m_pFetcher = nullptr;
      for (SocketObject* socket : made)
        if (Socket* connection = socket->connection()) connection->release();
      manager.clearAll();
    });
    player::ASyncManager& queue = *globals.messageQueue();
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          queue.reapClosedTargets(nullptr);
          return queue.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
    Base::TearDown();
  }

  player::SecurityContext* trusted() {
    return security().make("file:///trusted/movie.swf", 10, player::kLocalWithNetwork);
  }
  // Runs the body as the code of a movie of the context.
  std::string asCode(player::SecurityContext* context, base::test::BodyRef body) {
    std::string thrown;
    inCore([&] {
      test::RunningCode code(core, movie(), context, domainEnv);
      thrown = error(body);
    });
    return thrown;
  }
  // new Socket(), its events recorded as "type" ("type errorID" for the
  // error events).
  SocketObject* newSocket() {
    ClassClosure* cls = top->getClassById(p::cls::Socket);
    auto* socket = pin(static_cast<SocketObject*>(top->constructWithSignature(cls)));
    made.push_back(socket);
    for (const char* type : {"connect", "socketData", "close", "ioError", "securityError"}) {
      ScriptObject* record = listener([this, type](EventObject* event) {
        std::string entry = type;
        if (entry.find("Error") != std::string::npos) {
          const Atom id = top->getPublicProperty(event->asAtom(), "errorID");
          if (atomToInt32(id) != 0) entry += " " + test::text(atomToString(core, id));
        }
        if (events.empty() || events.back() != entry || entry != "socketData") events.push_back(entry);
      });
      socket->addEventListener(str(type), record->asAtom(), false, 0, false);
    }
    return socket;
  }
  Atom call(SocketObject* socket, const char* name) {
    return top->callMethodWithSignature(socket->asAtom(), name);
  }
  template <class... Args>
  Atom call(SocketObject* socket, const char* name, Args... args) {
    return top->callMethodWithSignature(socket->asAtom(), name, args...);
  }
  Atom get(ScriptObject* object, const char* name) { return top->getPublicProperty(object->asAtom(), name); }
  void set(ScriptObject* object, const char* name, Atom value) {
    top->setPublicProperty(object->asAtom(), name, value);
  }
  ScriptObject* timerOf(SocketObject* socket) {
    return static_cast<ScriptObject*>(atomPtr(socket->getSlotAtom(p::slot::Socket__timeoutTimer - 1)));
  }
  // The player's sockets polled and its policy files worked on, inside the
  // core, until done holds.
  bool pollUntil(const std::function<bool()>& done) {
    return base::test::turnUntil(
        done,
        [&] {
          inCore([&] {
            net::pollSockets(*globals.messageQueue());
            player->policyFileManager().process();
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        std::chrono::seconds(10));
  }
  // One pass of the interval service at the time, as script code runs it.
  void passAt(int32_t now) {
    inCore([&] {
      intervalClock.now = now;
      manager.doIntervals();
    });
  }
  player::ScriptPlayer* movie() { return reinterpret_cast<player::ScriptPlayer*>(&movieWords[0]); }

  FakeIntervalClock intervalClock;
  player::IntervalMgr manager{&intervalClock};
  std::optional<net::SocketPolicyFetcher> fetcher;
  std::vector<SocketObject*> made;
  std::vector<std::string> events;
};

TEST_F(SocketClassesTest, GuardedNativesBeforeAnyConnectThrow2002) {
  SocketObject* socket = nullptr;
  ASSERT_EQ(asCode(trusted(), [&] { socket = newSocket(); }), "");
  const std::vector<std::function<void()>> natives = {
      [&] { get(socket, "bytesAvailable"); },
      [&] { call(socket, "readByte"); },
      [&] { call(socket, "readUTF"); },
      [&] { call(socket, "readMultiByte", 1u, str("utf-8")); },
      [&] { call(socket, "writeByte", 1); },
      [&] { call(socket, "writeUTFBytes", str("a")); },
      [&] { call(socket, "flush"); },
      // close stops and resets the idle timer first, then the native close refuses.
      [&] { call(socket, "close"); },
  };
  for (size_t i = 0; i < natives.size(); ++i)
    EXPECT_EQ(asCode(trusted(), natives[i]).substr(0, 12), "IOError 2002") << "case " << i;
  // The null checks come before the guard.
  EXPECT_EQ(asCode(trusted(), [&] { call(socket, "readMultiByte", 1u, static_cast<String*>(nullptr)); })
                .substr(0, 14),
            "TypeError 2007");
  asCode(trusted(), [&] {
    EXPECT_EQ(get(socket, "connected"), kFalseAtom);
    EXPECT_EQ(atomToInt32(get(socket, "localPort")), 0);
    EXPECT_EQ(atomToInt32(get(socket, "remotePort")), 0);
    EXPECT_TRUE(atomIsNull(get(socket, "localAddress")));
    EXPECT_FALSE(socket->didFailureOccur());
  });
}

TEST_F(SocketClassesTest, SettingsTimeoutsAndByteOrderNames) {
  asCode(trusted(), [&] {
    SocketObject* socket = newSocket();
    EXPECT_EQ(atomToUint32(get(socket, "timeout")), 20000u);
    const struct {
      uint32_t written, read;
    } kTimeouts[] = {{0, 250}, {249, 250}, {250, 250}, {100000, 100000}};
    for (const auto& row : kTimeouts) {
      set(socket, "timeout", core->uintToAtom(row.written));
      EXPECT_EQ(atomToUint32(get(socket, "timeout")), row.read) << row.written;
    }
    EXPECT_EQ(test::text(atomToString(core, get(socket, "endian"))), "bigEndian");
    set(socket, "endian", str("littleEndian")->asAtom());
    EXPECT_EQ(test::text(atomToString(core, get(socket, "endian"))), "littleEndian");
    EXPECT_EQ(atomToUint32(get(socket, "objectEncoding")), 3u);
  });
  SocketObject* socket = made.front();
  EXPECT_EQ(asCode(trusted(), [&] { set(socket, "endian", str("LITTLE")->asAtom()); }).substr(0, 18),
            "ArgumentError 2008");
  EXPECT_EQ(asCode(trusted(), [&] { set(socket, "objectEncoding", core->uintToAtom(1)); }).substr(0, 18),
            "ArgumentError 2008");
}

// The connect started the time-out before its native part threw; the
// throw stops it again, so no time-out event follows the caller's error.
TEST_F(SocketClassesTest, PortsOutsideTheRangeThrow2003AndStopTheTimeout) {
  SocketObject* socket = nullptr;
  asCode(trusted(), [&] {
    socket = newSocket();
    set(socket, "timeout", core->uintToAtom(250));
  });
  for (int32_t port : {70000, -1, 65536}) {
    EXPECT_EQ(asCode(trusted(), [&] { call(socket, "connect", str("127.0.0.1"), port); }).substr(0, 18),
              "SecurityError 2003")
        << port;
    EXPECT_EQ(socket->connection(), nullptr);
    asCode(trusted(), [&] { EXPECT_EQ(get(timerOf(socket), "running"), kFalseAtom) << port; });
  }
  passAt(1300);
  passAt(1600);
  EXPECT_TRUE(events.empty());
}

TEST_F(SocketClassesTest, ANullHostConnectsToTheCallingMovieHost) {
  asCode(security().remote(3), [&] {
    SocketObject* socket = newSocket();
    socket->internalConnect(nullptr, 5000);
    ASSERT_NE(socket->connection(), nullptr);
    EXPECT_EQ(socket->connection()->hostText(), "host3.example.com");
    socket->internalConnect(str(""), 5001);
    ASSERT_NE(socket->connection(), nullptr);
    EXPECT_EQ(socket->connection()->hostText(), "host3.example.com");
    EXPECT_EQ(socket->connection()->port(), 5001);
  });
}

TEST_F(SocketClassesTest, WritesWhileConnectingArriveAndReadBytesTakesEverything) {
  net::test::LoopbackServer server("echo");
  ASSERT_GT(server.port(), 0);
  SocketObject* socket = nullptr;
  ASSERT_EQ(asCode(trusted(),
                   [&] {
                     socket = newSocket();
                     call(socket, "connect", str("127.0.0.1"), server.port());
                     // The decision came at once; the connect is under way.
                     ASSERT_NE(socket->connection(), nullptr);
                     EXPECT_EQ(get(socket, "connected"), kFalseAtom);
                     call(socket, "writeInt", 0x01020304);
                     call(socket, "writeUTFBytes", str("hello"));
                     call(socket, "flush");
                   }),
            "");
  ASSERT_TRUE(pollUntil([&] { return socket->connection() && socket->connection()->available() >= 9; }));
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "socketData"}));
  asCode(trusted(), [&] {
    EXPECT_EQ(get(socket, "connected"), kTrueAtom);
    EXPECT_EQ(get(timerOf(socket), "running"), kFalseAtom) << "the connect stopped the time-out";
    EXPECT_EQ(atomToUint32(get(socket, "bytesAvailable")), 9u);
    EXPECT_EQ(atomToInt32(call(socket, "readInt")), 0x01020304);
    ClassClosure* bytesClass = top->getClassById(p::cls::ByteArray);
    auto* bytes = pin(static_cast<ByteArrayObject*>(top->constructWithSignature(bytesClass)));
    call(socket, "readBytes", static_cast<ScriptObject*>(bytes), 0u, 0u);
    EXPECT_EQ(atomToUint32(get(bytes, "length")), 5u);
    EXPECT_EQ(atomToUint32(get(socket, "bytesAvailable")), 0u);
    EXPECT_EQ(atomToInt32(get(socket, "localPort")), 0);
    call(socket, "close");
    EXPECT_EQ(socket->connection(), nullptr);
    EXPECT_EQ(get(socket, "connected"), kFalseAtom);
  });
  // After close the socket has no connection: a write is refused, and
  // nothing more reaches the peer or comes back.
  EXPECT_EQ(asCode(trusted(), [&] { call(socket, "writeByte", 7); }).substr(0, 12), "IOError 2002");
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  pollUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "socketData"}));
}

// No script holds the socket: its connection keeps it through collections,
// and it hears the echo and the peer's close.
TEST_F(SocketClassesTest, ASocketNobodyHoldsStillHearsItsConnection) {
  net::test::LoopbackServer server("send-close", 5);
  asCode(trusted(), [&] {
    ClassClosure* cls = top->getClassById(p::cls::Socket);
    auto* socket = static_cast<SocketObject*>(top->constructWithSignature(cls));
    for (const char* type : {"connect", "socketData", "close"})
      socket->addEventListener(str(type),
                               listener([this, type](EventObject*) { events.push_back(type); })->asAtom(),
                               false, 0, false);
    socket->internalConnect(str("127.0.0.1"), server.port());
  });
  inCore([&] {
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  });
  ASSERT_TRUE(pollUntil([&] { return !events.empty() && events.back() == "close"; }));
  EXPECT_EQ(events.front(), "connect");
  EXPECT_EQ(events[1], "socketData");
}

TEST_F(SocketClassesTest, ARefusedConnectReportsIoError) {
  const int port = closedPort();
  SocketObject* socket = nullptr;
  asCode(trusted(), [&] {
    socket = newSocket();
    call(socket, "connect", str("127.0.0.1"), port);
  });
  ASSERT_TRUE(pollUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"ioError 2031"}));
  EXPECT_EQ(socket->connection(), nullptr);
  asCode(trusted(), [&] { EXPECT_EQ(get(timerOf(socket), "running"), kFalseAtom); });
}

TEST_F(SocketClassesTest, AConnectionMadeAfterTheScriptGaveUpIsDiscarded) {
  net::test::LoopbackServer server("echo");
  SocketObject* socket = nullptr;
  asCode(trusted(), [&] {
    socket = newSocket();
    socket->internalConnect(str("127.0.0.1"), server.port());
    EXPECT_FALSE(socket->didFailureOccur());
  });
  ASSERT_TRUE(pollUntil([&] { return socket->connection() == nullptr; }));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(socket->didFailureOccur());
}

TEST_F(SocketClassesTest, AHostOutsideTheSocketHostListIsRefusedWithASecurityError) {
  globals.socketHosts = {"Allowed.Example"};
  asCode(trusted(), [&] {
    SocketObject* refused = newSocket();
    refused->internalConnect(str("127.0.0.1"), 5000);
    EXPECT_EQ(refused->connection(), nullptr);
    EXPECT_FALSE(refused->didFailureOccur());
    EXPECT_EQ(events, (std::vector<std::string>{"securityError 2048"}));
    SocketObject* listed = newSocket();
    listed->internalConnect(str("allowed.example"), 5000);
    EXPECT_NE(listed->connection(), nullptr) << "ASCII case ignored";
  });
  globals.socketHosts.clear();
}

// A remote movie's connect to the loopback host is decided by the host's
// master socket policy file (here on a high port): one that allows every
// port lets the connect go to the address the fetch reached.
TEST_F(SocketClassesTest, ARemoteMovieConnectsOnceTheMasterPolicyFileAllows) {
  PolicyServer policies("nul-open");
  net::test::LoopbackServer server("echo");
  ASSERT_GT(policies.port(), 0);
  player->policyFileManager().m_masterSocketPort = policies.port();
  SocketObject* socket = nullptr;
  asCode(security().remote(1), [&] {
    socket = newSocket();
    call(socket, "connect", str("127.0.0.1"), server.port());
    call(socket, "writeUTFBytes", str("abc"));
  });
  ASSERT_NE(socket->connection(), nullptr);
  EXPECT_EQ(socket->connection()->impl()->state(), net::kSocketClosed) << "waiting for the policy file";
  ASSERT_TRUE(pollUntil([&] { return socket->connection() && socket->connection()->available() >= 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "socketData"}));
  EXPECT_EQ(socket->connection()->attempt(), 3) << "the address the policy fetch reached";
  asCode(security().remote(1), [&] {
    EXPECT_EQ(test::text(static_cast<String*>(atomPtr(call(socket, "readUTFBytes", 3u)))), "abc");
  });
}

// A master file that never comes refuses the decision: nothing is heard
// until the time-out, which dispatches the event the connect prepared.
TEST_F(SocketClassesTest, ATimeoutAfterARefusedDecisionDispatchesThePreparedSecurityError) {
  PolicyServer policies("hangup");
  net::test::LoopbackServer server("echo");
  player->policyFileManager().m_masterSocketPort = policies.port();
  SocketObject* socket = nullptr;
  asCode(security().remote(1), [&] {
    socket = newSocket();
    set(socket, "timeout", core->uintToAtom(300));
    call(socket, "connect", str("127.0.0.1"), server.port());
  });
  ASSERT_TRUE(pollUntil([&] { return socket->connection() && socket->connection()->failureOccurred(); }));
  EXPECT_TRUE(events.empty());
  passAt(1100);
  EXPECT_TRUE(events.empty()) << "not before the time-out";
  passAt(1400);
  EXPECT_EQ(events, (std::vector<std::string>{"securityError"}));
  asCode(security().remote(1), [&] {
    // The text of #2048 (this fixture's texts are the id and the first
    // argument) naming the calling movie.
    const Atom prepared = socket->getSlotAtom(p::slot::Socket__timeoutEvent - 1);
    EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(prepared, "text"))),
              "2048:http://host1.example.com/movie.swf");
    EXPECT_TRUE(socket->didFailureOccur());
    EXPECT_EQ(get(timerOf(socket), "running"), kFalseAtom) << "fires once per connect";
  });
}

TEST_F(SocketClassesTest, ATimeoutOfApplicationContentTakesTheErrorPath) {
  const int port = closedPort();
  SocketObject* socket = nullptr;
  asCode(security().application(), [&] {
    socket = newSocket();
    EXPECT_FALSE(socket->wasCalledByAppContent(nullptr)) << "no connect remembered a caller";
    set(socket, "timeout", core->uintToAtom(250));
    call(socket, "connect", str("127.0.0.1"), port);
    EXPECT_TRUE(socket->wasCalledByAppContent(nullptr));
    EXPECT_TRUE(socket->wasCalledByAppContent(str("nimbo2.0")));
    EXPECT_FALSE(socket->wasCalledByAppContent(str("nimbo1.0")));
  });
  // The connect's outcome is not polled: the time-out comes first.
  passAt(1100);
  EXPECT_TRUE(events.empty());
  passAt(1400);
  EXPECT_EQ(events, (std::vector<std::string>{"ioError 2031"}));
  EXPECT_EQ(socket->connection(), nullptr);
}

// A connect the script never hears about (its outcome is not polled):
// the time-out of the attempt keeps the delay it started with, and a
// second connect restarts it from its own start.
TEST_F(SocketClassesTest, APendingAttemptKeepsItsDelayAndASecondConnectRestartsIt) {
  net::test::LoopbackServer server("echo");
  SocketObject* socket = nullptr;
  asCode(trusted(), [&] {
    socket = newSocket();
    set(socket, "timeout", core->uintToAtom(300));
    call(socket, "connect", str("127.0.0.1"), server.port());
    set(socket, "timeout", core->uintToAtom(5000));
    EXPECT_EQ(atomToUint32(get(socket, "timeout")), 5000u);
    EXPECT_EQ(atomToNumber(get(timerOf(socket), "delay")), 300) << "the pending attempt keeps its delay";
  });
  passAt(1200);
  EXPECT_TRUE(events.empty());
  passAt(1350);
  EXPECT_EQ(events, (std::vector<std::string>{"securityError"}));

  events.clear();
  asCode(trusted(), [&] {
    set(socket, "timeout", core->uintToAtom(300));
    intervalClock.now = 2000;
    call(socket, "connect", str("127.0.0.1"), server.port());
    intervalClock.now = 2200;
    call(socket, "connect", str("127.0.0.1"), server.port());
  });
  passAt(2350);
  EXPECT_TRUE(events.empty()) << "the second connect reset the timer";
  passAt(2550);
  EXPECT_EQ(events, (std::vector<std::string>{"securityError"}));
  passAt(3500);
  EXPECT_EQ(events.size(), 1u) << "once per connect";
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

class XMLSocketTest : public SocketClassesTest {
 protected:
  // new XMLSocket(), its "data" texts and its other events recorded.
  ScriptObject* newXMLSocket() {
    ClassClosure* cls = top->getClassById(p::cls::XMLSocket);
    ScriptObject* socket = pin(top->constructWithSignature(cls));
    auto* dispatcher = static_cast<EventDispatcherObject*>(socket);
    dispatcher->addEventListener(str("data"), listener([this](EventObject* event) {
                                                const Atom data =
                                                    top->getPublicProperty(event->asAtom(), "data");
                                                texts.push_back(test::text(atomToString(core, data)));
                                              })->asAtom(),
                                 false, 0, false);
    for (const char* type : {"connect", "close", "ioError", "securityError"})
      dispatcher->addEventListener(str(type),
                                   listener([this, type](EventObject*) { events.push_back(type); })->asAtom(),
                                   false, 0, false);
    made.push_back(internalOf(socket));
    return socket;
  }
  SocketObject* internalOf(ScriptObject* socket) {
    return static_cast<SocketObject*>(atomPtr(socket->getSlotAtom(p::slot::XMLSocket__internalSocket - 1)));
  }
  Atom call(ScriptObject* socket, const char* name, Atom value) {
    return top->callMethodWithSignature(socket->asAtom(), name, AtomArgument{value});
  }
  // Bytes as one notice of the internal socket's connection.
  void receive(ScriptObject* socket, const std::string& bytes) {
    inCore([&] {
      Socket* connection = internalOf(socket)->connection();
      ASSERT_NE(connection, nullptr);
      connection->onData(false, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
    });
  }

  std::vector<std::string> texts;
};

TEST_F(XMLSocketTest, MessagesAreCutAtZeroBytesAcrossReads) {
  net::test::LoopbackServer server("echo");
  ScriptObject* socket = nullptr;
  asCode(trusted(), [&] {
    socket = newXMLSocket();
    top->callMethodWithSignature(socket->asAtom(), "connect", str("127.0.0.1"), server.port());
  });
  ASSERT_TRUE(pollUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
  asCode(trusted(), [&] { EXPECT_EQ(get(socket, "connected"), kTrueAtom); });
  receive(socket, std::string("a\0", 2));
  receive(socket, "b");
  EXPECT_EQ(texts, (std::vector<std::string>{"a"}));
  receive(socket, std::string("c\0", 2));
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "bc"}));
  receive(socket, std::string("d\0e", 3));
  receive(socket, std::string("\0\0x\0y", 5));
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "bc", "d", "e", "", "x"}));
  // The unterminated "y" is kept; a little-endian UTF-16 message after it
  // gets its own decoding (U+4E2D, bytes 2D 4E, then the zero byte).
  receive(socket, std::string("\0\xFF\xFE\x2D\x4E\0\xFE\xFF\x4E\x2D\0", 11));
  EXPECT_EQ(texts,
            (std::vector<std::string>{"a", "bc", "d", "e", "", "x", "y", "\xE4\xB8\xAD", "\xE4\xB8\xAD"}));
  EXPECT_EQ(events, (std::vector<std::string>{"connect"}))
      << "no socketData reaches the XML socket's listeners";
}

TEST_F(XMLSocketTest, SentMessagesEndWithAZeroByteAndComeBackAsData) {
  net::test::LoopbackServer server("echo");
  ScriptObject* socket = nullptr;
  asCode(trusted(), [&] {
    socket = newXMLSocket();
    EXPECT_EQ(atomToInt32(get(socket, "timeout")), 20000);
    set(socket, "timeout", core->intToAtom(100));
    EXPECT_EQ(atomToInt32(get(socket, "timeout")), 250);
  });
  // Before any connect the internal socket's natives refuse.
  EXPECT_EQ(asCode(trusted(), [&] { call(socket, "send", str("early")->asAtom()); }).substr(0, 12),
            "IOError 2002");
  EXPECT_EQ(asCode(trusted(), [&] { top->callMethodWithSignature(socket->asAtom(), "close"); }).substr(0, 12),
            "IOError 2002");
  asCode(trusted(), [&] {
    top->callMethodWithSignature(socket->asAtom(), "connect", str("127.0.0.1"), server.port());
    // Queued while the connect is under way.
    call(socket, "send", str("hello")->asAtom());
    call(socket, "send", core->intToAtom(42));
  });
  ASSERT_TRUE(pollUntil([&] { return texts.size() >= 2; }));
  EXPECT_EQ(texts, (std::vector<std::string>{"hello", "42"}));
  EXPECT_EQ(asCode(trusted(), [&] { call(socket, "send", kNullObjectAtom); }).substr(0, 14),
            "TypeError 1009");
  // Closed and connected again: the same object works on.
  asCode(trusted(), [&] {
    top->callMethodWithSignature(socket->asAtom(), "close");
    EXPECT_EQ(get(socket, "connected"), kFalseAtom);
    top->callMethodWithSignature(socket->asAtom(), "connect", str("127.0.0.1"), server.port());
    call(socket, "send", str("again")->asAtom());
  });
  ASSERT_TRUE(pollUntil([&] { return texts.size() >= 3; }));
  EXPECT_EQ(texts.back(), "again");
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "connect"}));
}

// Each case on a new connection of the same XML socket: the texts of the
// received chunks and the buffer left (its bytes, with position at length).
TEST_F(XMLSocketTest, FramingLeavesExactlyTheUnterminatedBytes) {
  net::test::LoopbackServer server("echo");
  const struct {
    std::vector<std::string> chunks;
    std::vector<std::string> texts;
    std::string held;
  } cases[] = {
      {{std::string("a\0b\0", 4)}, {"a", "b"}, ""},
      {{"ab", std::string("c\0", 2)}, {"abc"}, ""},
      {{std::string("\0", 1)}, {""}, ""},
      {{std::string("a\0b", 3)}, {"a"}, "b"},
      // A reconnect starts empty: the "b" above belongs to that peer.
      {{std::string("c\0", 2)}, {"c"}, ""},
  };
  ScriptObject* socket = nullptr;
  asCode(trusted(), [&] { socket = newXMLSocket(); });
  for (const auto& c : cases) {
    const size_t connects = events.size();
    texts.clear();
    asCode(trusted(), [&] {
      top->callMethodWithSignature(socket->asAtom(), "connect", str("127.0.0.1"), server.port());
    });
    ASSERT_TRUE(pollUntil([&] { return events.size() > connects; }));
    for (const std::string& chunk : c.chunks) receive(socket, chunk);
    EXPECT_EQ(texts, c.texts) << c.texts.size();
    inCore([&] {
      auto* buffer =
          static_cast<ByteArrayObject*>(atomPtr(socket->getSlotAtom(p::slot::XMLSocket__rcvBuffer - 1)));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->file().data()), buffer->length()), c.held);
      EXPECT_EQ(buffer->position(), c.held.size());
      EXPECT_EQ(atomToUint32(socket->getSlotAtom(p::slot::XMLSocket__bytesInPacket - 1)), c.held.size());
    });
  }
}

// What reaches the peer: the text's UTF-8 bytes and one zero byte; an XML
// value as its XML string, not its text content. A listener ahead of the
// XML socket's own takes the echoed bytes.
TEST_F(XMLSocketTest, SendWritesTheTextAndAZeroByte) {
  net::test::LoopbackServer server("echo");
  ScriptObject* socket = nullptr;
  std::string wire;
  asCode(trusted(), [&] {
    socket = newXMLSocket();
    SocketObject* internal = internalOf(socket);
    internal->addEventListener(str("socketData"), listener([&, internal](EventObject*) {
                                                    const uint32_t available = internal->bytesAvailable();
                                                    for (uint32_t i = 0; i < available; ++i)
                                                      wire += char(atomToInt32(top->callMethodWithSignature(
                                                          internal->asAtom(), "readUnsignedByte")));
                                                  })->asAtom(),
                               false, 1, false);
    top->callMethodWithSignature(socket->asAtom(), "connect", str("127.0.0.1"), server.port());
    call(socket, "send", str("abc")->asAtom());
  });
  ASSERT_TRUE(pollUntil([&] { return wire.size() >= 4; }));
  EXPECT_EQ(wire, std::string("abc\0", 4));
  wire.clear();
  // Made outside running code: the parse takes the default namespace.
  ScriptObject* xml = nullptr;
  inCore([&] { xml = pin(top->constructWithSignature(top->xmlClass(), str("<a>text</a>"))); });
  ASSERT_EQ(asCode(trusted(), [&] { call(socket, "send", xml->asAtom()); }), "");
  ASSERT_TRUE(pollUntil([&] { return wire.size() >= 12; }));
  EXPECT_EQ(wire, std::string("<a>text</a>\0", 12));
  EXPECT_TRUE(texts.empty()) << "the bytes were taken before the XML socket scanned them";
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Script cannot make a secure socket (#2014); one made past its class
// connects as a plain socket and records the result of this platform's
// connection kind, which has no TLS layer: SSL_NOT_AVAILABLE, "invalid".
// Each connect clears the record first.
TEST_F(SocketClassesTest, ASecureSocketMadeNativelyRecordsItsConnectionResult) {
  EXPECT_EQ(asCode(trusted(), [&] { top->constructWithSignature(top->getClassById(p::cls::SecureSocket)); })
                .substr(0, 26),
            "IllegalOperationError 2014");
  // Socket's slots fill the area its native type keeps for them, so the
  // secure socket's result fields lie past them.
  inCore([&] {
    const Traits* plain = top->getClassById(p::cls::Socket)->instanceVTable()->traits;
    const Traits* secure = top->getClassById(p::cls::SecureSocket)->instanceVTable()->traits;
    EXPECT_EQ(plain->offsetofSlots(), SocketObject::kAotSlotOffset);
    EXPECT_EQ(plain->sizeofInstance(), sizeof(SocketObject));
    EXPECT_GE(secure->sizeofInstance(), plain->totalSize());
  });
  net::test::LoopbackServer server("echo");
  SecureSocketObject* socket = nullptr;
  ASSERT_EQ(asCode(trusted(),
                   [&] {
                     ClassClosure* c = top->getClassById(p::cls::SecureSocket);
                     socket = pin(ScriptObject::createSized<SecureSocketObject>(
                         c->instanceVTable(), c->instanceVTable(), c->prototypePtr()));
                     // What construction would do past the refusal: the declared
                     // values, then Socket's _init (its time-out timer).
                     applySlotDefaults(socket->traits(), socket);
                     Multiname init;
                     core->playerPool()->parseMultiname(p::mn::Socket__init, init);
                     Atom argv[] = {socket->asAtom()};
                     top->callPropertyByBinding(argv[0], &init, 0, argv, socket->vtable,
                                                top->lookupBinding(socket->vtable->traits, &init));
                     made.push_back(socket);
                     socket->addEventListener(str("connect"), listener([this](EventObject*) {
                                                                events.push_back("connect");
                                                              })->asAtom(),
                                              false, 0, false);
                     EXPECT_FALSE(socket->getConnectionResultSet());
                     socket->internalConnect(str("127.0.0.1"), server.port());
                   }),
            "");
  ASSERT_TRUE(pollUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
  asCode(trusted(), [&] {
    EXPECT_TRUE(socket->getConnectionResultSet());
    EXPECT_EQ(socket->getConnectionResult(), uint32_t(SecureSocketObject::kConnectionResultNotAvailable));
    EXPECT_EQ(test::text(atomToString(core, get(socket, "serverCertificateStatus"))), "invalid");
    socket->internalConnect(str("127.0.0.1"), server.port());
    EXPECT_FALSE(socket->getConnectionResultSet()) << "cleared by the new connect";
    EXPECT_EQ(test::text(atomToString(core, get(socket, "serverCertificateStatus"))), "unknown");
  });
}

}  // namespace
}  // namespace velmora
