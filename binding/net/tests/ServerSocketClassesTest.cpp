// The ServerSocket natives through their bindings on a player core with
// the globals' message queue, over 127.0.0.1 with nc (netcat-openbsd) as
// the client: the sandbox admission (#3205), the bind table (#2002, #2003,
// #2004), listen before bind (#2002) and with a negative backlog (#2006),
// backlog 0 listening with 128 (ss -lnt), one "connect" per accepted
// connection whose script Socket reads the client's bytes and works for
// the movie that created the server socket, and a close that dispatches
// no "close".
#include "base/tests/BodyRef.h"
#include "binding/net/ServerSocketClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/SocketClasses.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "net/sockets/PlatformSocket.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Fixed answers for what a socket asks of its player: a timer of 1000 ms, movie version 10 and
// never busy, so the tests do not depend on a running movie.
class ServerTestSocketHost final : public net::SocketHost {
 public:
  int32_t timerMilliseconds() override { return 1000; }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }
};

// The fixture's operations, giving out one socket host whichever core asks. The host is a member,
// so the pointer stays valid as long as this object does.
struct ServerSocketOperations : test::FirstArgumentErrors {
  net::SocketHost* socketHost(PlayerAvmCore&) override { return &host; }
  ServerTestSocketHost host;
};

// The listening sockets' line of ss for the port: "<Send-Q>" (the backlog).
std::string listenBacklog(int port) {
  const std::string command = "ss -lntH 'sport = :" + std::to_string(port) + "' | awk '{print $3}'";
  FILE* output = popen(command.c_str(), "r");
  if (!output) return "";
  char line[64] = {};
  // With no listener on the port the command prints nothing, fgets returns null and the result is
  // "". The tests rely on that to tell "not listening" from any backlog.
  const bool got = fgets(line, sizeof line, output) != nullptr;
  pclose(output);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class ServerSocketClassesTest : public test::EventTestWith<ServerSocketOperations> {
  using Base = test::EventTestWith<ServerSocketOperations>;

 protected:
  // Closes whatever a test left open, then empties the message queue, and only then lets the base
  // fixture tear down. A test may have closed its server or lost a connection already, hence the
  // null checks.
  void TearDown() override {
    inCore([&] {
      for (ServerSocketObject* server : made)
        if (server->nativeSocket()) server->closeSocket();
      for (SocketObject* socket : accepted)
        if (Socket* connection = socket->connection()) connection->release();
    });
    player::ASyncManager& queue = *globals.messageQueue();
    // One reap need not empty the queue, so it is repeated with pauses of 5 ms until no target is
    // left.
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          inCore([&] { queue.reapClosedTargets(nullptr); });
          return queue.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
    Base::TearDown();
  }

  // An address inside the fixture standing for the movie. In these tests it serves as an identity:
  // it is passed to the running code and later compared with the movie of an accepted connection.
  player::ScriptPlayer* movie() { return reinterpret_cast<player::ScriptPlayer*>(&movieWords[0]); }
  // The body as application code of movie(); "" or the error's "<Class> <id>".
  std::string asApplication(base::test::BodyRef body, player::SecurityContext* context = nullptr) {
    std::string thrown;
    inCore([&] {
      // The natives see this movie and security context as their caller's. The admission check
      // depends on the context, and an accepted socket belongs to the movie.
      test::RunningCode code(core, movie(), context ? context : security().application(), domainEnv);
      thrown = error(body);
    });
    // Keeps the part before the first colon, so "RangeError 2003: text" becomes "RangeError 2003".
    // Without a colon find gives npos and the whole string stays, which leaves "" for a body that
    // threw nothing.
    return thrown.substr(0, thrown.find(':'));
  }
  // new ServerSocket(); "connect" keeps the event's socket, "close" is recorded.
  ServerSocketObject* newServer() {
    // Call it inside asApplication: the constructor may throw, and then nothing below runs and no
    // server is recorded. The object is pinned because the tests go on holding it through plain
    // pointers.
    auto* server = pin(static_cast<ServerSocketObject*>(
        top->constructWithSignature(top->getClassById(p::cls::ServerSocket))));
    // Recorded before the listeners are added, so TearDown closes the server however the test goes
    // on.
    made.push_back(server);
    ScriptObject* onConnect = listener([this](EventObject* event) {
      auto* socket = static_cast<SocketObject*>(atomPtr(top->getPublicProperty(event->asAtom(), "socket")));
      accepted.push_back(pin(socket));
      events.push_back("connect");
    });
    server->addEventListener(str("connect"), onConnect->asAtom(), false, 0, false);
    // Recorded only so that a test can show its absence: a "close" event would appear in events
    // and fail the comparisons there.
    ScriptObject* onClose = listener([this](EventObject*) { events.push_back("close"); });
    server->addEventListener(str("close"), onClose->asAtom(), false, 0, false);
    return server;
  }
  // Calls the native by its name in the player's pool, past the compiled script members, so no
  // default arguments apply. argv[0] is the receiver and is not counted: a bind passes three atoms
  // with a count of 2, a close one atom with a count of 0.
  template <class... Args>
  Atom native(ServerSocketObject* server, uint32_t id, Args... args) {
    Multiname name;
    core->playerPool()->parseMultiname(id, name);
    Atom argv[] = {server->asAtom(), args...};
    return top->callPropertyByBinding(argv[0], &name, int32_t(sizeof...(Args)), argv, server->vtable,
                                      top->lookupBinding(server->vtable->traits, &name));
  }
  void bind(ServerSocketObject* server, int32_t port, const char* address) {
    // A null address is passed as the null string, which is a different argument from "", though
    // both bind to 0.0.0.0.
    native(server, p::mn::ServerSocket_internalBind, makeIntAtom(port),
           address ? str(address)->asAtom() : kNullStringAtom);
  }
  void listen(ServerSocketObject* server, int32_t backlog) {
    native(server, p::mn::ServerSocket_internalListen, makeIntAtom(backlog));
  }
  void close(ServerSocketObject* server) { native(server, p::mn::ServerSocket_internalClose); }
  std::string localAddress(ServerSocketObject* server) {
    String* text = server->localAddress();
    // An unbound server has a null address, shown as "null" so that the tests can compare it as
    // text.
    return text ? test::text(text) : "null";
  }
  // The queue serviced and the sockets polled until done holds.
  bool serviceUntil(const std::function<bool()>& done) {
    // The condition is evaluated outside the core, so one that touches script objects has to enter
    // it with inCore itself. Each turn needs both calls: one delivers queued messages to the
    // listeners, the other looks at the sockets.
    return base::test::turnUntil(
        done,
        [&] {
          inCore([&] {
            test::RunningCode code(core, movie(), security().application(), domainEnv);
            globals.messageQueue()->processMessages(player::ServiceASyncOnMainThread::kBudgetMilliseconds);
            net::pollSockets(*globals.messageQueue());
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        std::chrono::seconds(10));
  }

  std::vector<ServerSocketObject*> made;
  std::vector<SocketObject*> accepted;
  std::vector<std::string> events;
};

TEST_F(ServerSocketClassesTest, OnlyApplicationAndRuntimeContentMakesServers) {
  // The same body under two contexts: only the remote one is refused.
  EXPECT_EQ(asApplication([&] { newServer(); }, security().remote(0)), "SecurityError 3205");
  EXPECT_EQ(asApplication([&] { newServer(); }), "");
}

TEST_F(ServerSocketClassesTest, BindChecksAndEndpoints) {
  // An empty thrown means the bind must succeed. The ports -1 and 65536 lie just outside the range
  // 0 to 65535, and "localhost" is refused because the address must be numeric. Port 0 lets the
  // system choose a free port.
  struct Case {
    int32_t port;
    const char* address;
    const char* thrown;
    const char* local;  // afterwards
  } const cases[] = {
      {-1, nullptr, "RangeError 2003", "null"},
      {65536, nullptr, "RangeError 2003", "null"},
      {70000, "127.0.0.1", "RangeError 2003", "null"},
      {0, "localhost", "ArgumentError 2004", "null"},
      {0, nullptr, "", "0.0.0.0"},
      {0, "", "", "0.0.0.0"},
      {0, "::1", "", "::1"},
      {0, "127.0.0.1", "", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    // A new server for each row, since a second bind on a bound one fails with 2002 whatever its
    // arguments.
    ServerSocketObject* server = nullptr;
    ASSERT_EQ(asApplication([&] { server = newServer(); }), "");
    asApplication([&] {
      EXPECT_EQ(localAddress(server), "null");
      EXPECT_EQ(server->localPort(), 0);
    });
    EXPECT_EQ(asApplication([&] { bind(server, c.port, c.address); }), c.thrown) << c.port;
    asApplication([&] {
      EXPECT_EQ(localAddress(server), c.local) << c.port;
      // *c.thrown == 0 holds for the empty string, so a row that succeeds expects a bound server
      // with a port above 0, and a row that throws expects neither.
      EXPECT_EQ(server->internalBound() != 0, *c.thrown == 0);
      EXPECT_EQ(server->localPort() > 0, *c.thrown == 0);
    });
  }
}

TEST_F(ServerSocketClassesTest, ListenChecksAndBacklogZero) {
  ServerSocketObject* server = nullptr;
  ASSERT_EQ(asApplication([&] { server = newServer(); }), "");
  EXPECT_EQ(asApplication([&] { listen(server, 0); }), "IOError 2002");  // before bind
  EXPECT_EQ(asApplication([&] { bind(server, 0, "127.0.0.1"); }), "");
  EXPECT_EQ(asApplication([&] { bind(server, 0, "127.0.0.1"); }), "IOError 2002");
  // Tried on a bound server, as an unbound one answers 2002. The refusal does no damage: the next
  // listen succeeds.
  EXPECT_EQ(asApplication([&] { listen(server, -1); }), "RangeError 2006");
  EXPECT_EQ(asApplication([&] { listen(server, 0); }), "");
  EXPECT_EQ(asApplication([&] { listen(server, 5); }), "");  // the running loop stays
  int port = 0;
  asApplication([&] {
    EXPECT_TRUE(server->internalListening());
    // Read while the server is open, because the port is still needed after the close to ask ss
    // about it.
    port = server->localPort();
  });
  std::string backlog;
  EXPECT_TRUE(base::test::turnUntil([&] { return (backlog = listenBacklog(port)) != ""; },
                                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
  // Still 128, from the listen with 0: the later listen with 5 was accepted without changing the
  // backlog.
  EXPECT_EQ(backlog, "128");
  // Closed: no event, nothing bound or listening, and no second close.
  EXPECT_EQ(asApplication([&] { close(server); }), "");
  // A closed server cannot be used again: close, bind and listen all answer 2002 from here on.
  EXPECT_EQ(asApplication([&] { close(server); }), "IOError 2002");
  EXPECT_EQ(asApplication([&] { bind(server, 0, "127.0.0.1"); }), "IOError 2002");
  EXPECT_EQ(asApplication([&] { listen(server, 0); }), "IOError 2002");
  asApplication([&] {
    EXPECT_FALSE(server->internalListening());
    EXPECT_FALSE(server->internalBound());
  });
  serviceUntil([] { return true; });
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(listenBacklog(port), "");
}

TEST_F(ServerSocketClassesTest, EachConnectionIsAScriptSocketOfTheCreator) {
  ServerSocketObject* server = nullptr;
  int port = 0;
  ASSERT_EQ(asApplication([&] {
              server = newServer();
              bind(server, 0, "127.0.0.1");
              listen(server, 0);
              port = server->localPort();
            }),
            "");
  // Each command ends before the next starts, so the clients connect in a known order. Both have
  // sent their bytes and gone before the queue is serviced, so the server side has to keep
  // connections and data until then.
  for (const char* text : {"first client", "second"}) {
    const std::string command =
        "printf '" + std::string(text) + "' | timeout 10 nc -N -w 1 127.0.0.1 " + std::to_string(port);
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  ASSERT_TRUE(serviceUntil([&] { return accepted.size() == 2; }));
  // Text gathered per socket over several turns, since a stream may arrive in pieces.
  std::vector<std::string> received(2);
  ASSERT_TRUE(serviceUntil([&] {
    bool all = true;
    inCore([&] {
      for (size_t i = 0; i < accepted.size(); ++i) {
        Socket* connection = accepted[i]->connection();
        if (!connection) continue;
        const uint32_t available = accepted[i]->bytesAvailable();
        if (available) received[i] += test::text(accepted[i]->readUTFBytes(available));
      }
      // Waits for 12 + 6 = 18 bytes in total. Which socket received which text is checked only
      // after the wait.
      all = received[0].size() + received[1].size() == std::string("first clientsecond").size();
    });
    return all;
  }));
  EXPECT_EQ(received[0], "first client");
  EXPECT_EQ(received[1], "second");
  asApplication([&] {
    for (SocketObject* socket : accepted) {
      if (Socket* connection = socket->connection()) {
        EXPECT_EQ(connection->impl()->movie(), movie());
      }
    }
  });
  EXPECT_EQ(events, (std::vector<std::string>{"connect", "connect"}));
}

// The compiled members forward to the natives with their defaults: bind()
// is port 0 of "0.0.0.0", listen() a backlog of 0; the refusals are the
// natives' own, and an accept on 127.0.0.1 reaches "connect".
TEST_F(ServerSocketClassesTest, TheScriptMembersForwardWithTheirDefaults) {
  ServerSocketObject* server = nullptr;
  ServerSocketObject* any = nullptr;
  // Calls the public script method by name, unlike native(), so arguments left out take the
  // compiled member's defaults.
  auto call = [&](ServerSocketObject* target, const char* name, auto... args) {
    return asApplication([&] { top->callMethodWithSignature(target->asAtom(), name, args...); });
  };
  auto get = [&](ServerSocketObject* target, const char* name) {
    return top->getPublicProperty(target->asAtom(), name);
  };
  ASSERT_EQ(asApplication([&] {
              server = newServer();
              any = newServer();
              EXPECT_EQ(
                  top->getPublicProperty(top->getClassById(p::cls::ServerSocket)->asAtom(), "isSupported"),
                  kTrueAtom);
              EXPECT_EQ(get(server, "bound"), kFalseAtom);
              EXPECT_EQ(get(server, "listening"), kFalseAtom);
            }),
            "");
  EXPECT_EQ(call(server, "close"), "IOError 2002") << "close unbound";
  EXPECT_EQ(call(server, "listen"), "IOError 2002") << "listen before bind";
  EXPECT_EQ(call(server, "bind", 70000), "RangeError 2003");
  // Uses the second server, leaving the first unbound for the bind with an explicit address.
  EXPECT_EQ(call(any, "bind"), "");
  asApplication([&] {
    EXPECT_EQ(localAddress(any), "0.0.0.0");
    EXPECT_GT(atomToInt32(get(any, "localPort")), 0);
    EXPECT_EQ(get(any, "bound"), kTrueAtom);
  });
  EXPECT_EQ(call(server, "bind", 0, "127.0.0.1"), "");
  EXPECT_EQ(call(server, "bind", 0, "127.0.0.1"), "IOError 2002") << "second bind";
  EXPECT_EQ(call(server, "listen", -1), "RangeError 2006");
  EXPECT_EQ(call(server, "listen"), "");
  int port = 0;
  asApplication([&] {
    EXPECT_EQ(get(server, "listening"), kTrueAtom);
    EXPECT_EQ(test::text(atomToString(core, get(server, "localAddress"))), "127.0.0.1");
    port = atomToInt32(get(server, "localPort"));
  });
  const std::string command = "printf 'hi' | timeout 10 nc -N -w 1 127.0.0.1 " + std::to_string(port);
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The connection must have reached its listener before the server is closed below.
  ASSERT_TRUE(serviceUntil([&] { return accepted.size() == 1; }));
  EXPECT_EQ(call(server, "close"), "");
  EXPECT_EQ(call(server, "close"), "IOError 2002");
  // This server was bound but never listened: being bound is enough for close to succeed.
  EXPECT_EQ(call(any, "close"), "");
  asApplication([&] { EXPECT_EQ(get(server, "listening"), kFalseAtom); });
  EXPECT_EQ(events, (std::vector<std::string>{"connect"}));
}

}  // namespace
}  // namespace velmora
