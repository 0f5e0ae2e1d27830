// The DatagramSocket natives through their bindings on a player core with
// the globals' message queue, over 127.0.0.1 and ::1 with socat as the far
// peer both ways: the sandbox admission (#3205), tables of the bind,
// connect and send checks in their order (#2002, #2003, #2004, #2006,
// #2007, #3225; sends that send nothing), the endpoint getters before and
// after a bind, "data" events whose dstPort is the localPort, the
// "ioError" #3224 of a datagram over the IPv4 limit after the call
// returned, and a close that dispatches no "close".
#include "base/tests/BodyRef.h"
#include "binding/net/DatagramSocketClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/events/tests/EventFixture.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "platform/sockets/AddressInfoList.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// A port no socket holds at the moment of the call.
int freeDatagramPort() {
  // Binding to port 0 lets the system pick an unused port, and getLocalPort reads back its number.
  // The probe is local to the call, so the number comes back without a reservation and callers use
  // it at once. A return of 0 means the probe could not bind.
  net::AddressInfoList list;
  // The probe has no script object behind it, so there is no owner to close and closeOwner does
  // nothing.
  struct Probe final : net::PlatformDatagramSocket {
    void closeOwner() override {}
  } probe;
  if (!probe.bind(net::resolveAddressList(list, "127.0.0.1", 0, AI_NUMERICHOST, AF_UNSPEC, SOCK_DGRAM, 0)))
    return 0;
  return probe.getLocalPort();
}

// Used after popen, which returns before socat has bound its port. UDP does not resend, so a
// datagram sent too early would be lost and the peer would wait in vain. The poll sleeps 20 ms
// between at most 100 tries, about two seconds plus the time the commands take.
bool waitForDatagramPort(int port) {
  // With -H ss prints no heading, so its output is empty until a UDP socket holds the port, and
  // grep -q . succeeds on the first row printed. The shell reports the status of grep, the last
  // command of the pipe.
  const std::string command = "ss -lnuH 'sport = :" + std::to_string(port) + "' | grep -q .";
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The tests call in through asApplication, which sets the calling context and turns a thrown error
// into text. What comes back later arrives through serviceUntil, which services the queue, and the
// listeners of newSocket, which fill events and dataEvents.
class DatagramSocketClassesTest : public test::EventTest {
 protected:
  // Closing a socket does not empty the message queue by itself, so the queue is reaped until it
  // holds no target. The base TearDown comes last, because inCore and the globals used here belong
  // to that fixture.
  void TearDown() override {
    inCore([&] {
      // A socket that a test has closed may have no native part left, so closeSocket is called
      // just for those that still have one.
      for (DatagramSocketObject* socket : made)
        if (socket->nativeSocket()) socket->closeSocket();
    });
    player::ASyncManager& queue = *globals.messageQueue();
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          // The condition reaps before it looks, so each check sees the queue without the targets
          // that have finished closing since the last one.
          inCore([&] { queue.reapClosedTargets(nullptr); });
          return queue.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
    test::EventTest::TearDown();
  }

  // The body as application code; "" or the error's "<Class> <id>".
  std::string asApplication(base::test::BodyRef body, player::SecurityContext* context = nullptr) {
    // RunningCode makes the chosen context the caller that the natives judge, with the
    // application's context standing in when none is given. The cut at the first colon turns
    // "IOError 2002: ..." into "IOError 2002". An empty text has no colon, so find gives npos and
    // the text stays empty.
    std::string thrown;
    inCore([&] {
      test::RunningCode code(core, nullptr, context ? context : security().application(), domainEnv);
      thrown = error(body);
    });
    return thrown.substr(0, thrown.find(':'));
  }
  // new DatagramSocket(), its events recorded as "type" ("ioError <id>").
  DatagramSocketObject* newSocket() {
    // Construction is where the sandbox is checked, so this must run under asApplication or other
    // running code. The pin keeps the object alive, since a pointer in a C++ local or in made does
    // not hold it for the collector.
    auto* socket = pin(static_cast<DatagramSocketObject*>(
        top->constructWithSignature(top->getClassById(p::cls::DatagramSocket))));
    made.push_back(socket);
    for (const char* type : {"data", "close", "ioError"}) {
      // The lambda copies the pointer to the type name, which points at a string literal and so
      // outlives the loop. It also holds the fixture, whose lists it fills when the event is
      // dispatched.
      ScriptObject* record = listener([this, type](EventObject* event) {
        std::string entry = type;
        // The error number becomes part of the entry, so one string comparison checks both, as in
        // "ioError 3224".
        if (entry == "ioError") entry += " " + test::text(atomToString(core, member(event, "errorID")));
        // Pinned: the list is not scanned, and the event is read after
        // more servicing and script entry, which may collect.
        if (entry == "data") dataEvents.push_back(pin(event));
        events.push_back(entry);
      });
      socket->addEventListener(str(type), record->asAtom(), false, 0, false);
    }
    return socket;
  }
  // The private native, called by its binding as the script half calls it.
  template <class... Args>
  Atom native(DatagramSocketObject* socket, uint32_t id, Args... args) {
    // The private natives are found by the name that their id stands for in the player's pool, and
    // that name is then looked up in the socket's own traits.
    Multiname name;
    core->playerPool()->parseMultiname(id, name);
    // argv[0] is the receiver and is not counted as an argument. internalBind passes a count of 2
    // with three atoms in argv, and internalClose passes 0 with the socket alone.
    Atom argv[] = {socket->asAtom(), args...};
    return top->callPropertyByBinding(argv[0], &name, int32_t(sizeof...(Args)), argv, socket->vtable,
                                      top->lookupBinding(socket->vtable->traits, &name));
  }
  void bind(DatagramSocketObject* socket, int32_t port, const char* address) {
    native(socket, p::mn::DatagramSocket_internalBind, makeIntAtom(port), text(address));
  }
  void connect(DatagramSocketObject* socket, const char* address, int32_t port) {
    native(socket, p::mn::DatagramSocket_internalConnect, text(address), makeIntAtom(port));
  }
  void send(DatagramSocketObject* socket, ByteArrayObject* bytes, uint32_t offset, uint32_t length,
            const char* address, int32_t port) {
    // A null bytes pointer is passed on as the null object, which lets a test reach the TypeError
    // 2007 of the native.
    native(socket, p::mn::DatagramSocket_internalSend, bytes ? bytes->asAtom() : kNullObjectAtom,
           core->uintToAtom(offset), core->uintToAtom(length), text(address), makeIntAtom(port));
  }
  std::string localAddress(DatagramSocketObject* socket) { return textOf(socket->internalGetLocalAddress()); }
  std::string remoteAddress(DatagramSocketObject* socket) {
    return textOf(socket->internalGetRemoteAddress());
  }
  // Null and "" must stay apart, because the natives answer them differently. On a connected
  // socket a send with "" gives IllegalOperationError 3225, while null with port 0 is accepted.
  Atom text(const char* value) { return value ? str(value)->asAtom() : kNullStringAtom; }
  // A null address prints as "null", so that a getter's null before a bind can be told from the
  // empty remote address after it.
  std::string textOf(String* value) { return value ? test::text(value) : "null"; }
  Atom member(ScriptObject* object, const char* name) {
    return top->getPublicProperty(object->asAtom(), name);
  }
  // The bytes go straight into the array's storage with an explicit size, so a NUL inside the
  // string is kept.
  ByteArrayObject* byteArray(const std::string& bytes) {
    auto* array =
        pin(static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
    array->file().append(bytes.data(), uint32_t(bytes.size()));
    return array;
  }
  // Services the message queue until done holds (or 10 s pass).
  bool serviceUntil(const std::function<bool()>& done) {
    // Returns whether done came true before the limit, so a caller that needs the event asserts
    // the result. Without this servicing no listener of a test is called, since events wait in the
    // message queue until it is processed.
    return base::test::turnUntil(
        done,
        [&] {
          inCore([&] {
            // Dispatched listeners run inside this call, so it too needs a running context, the
            // application's.
            test::RunningCode code(core, nullptr, security().application(), domainEnv);
            globals.messageQueue()->processMessages(player::ServiceASyncOnMainThread::kBudgetMilliseconds);
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        std::chrono::seconds(10));
  }

  std::vector<DatagramSocketObject*> made;
  std::vector<std::string> events;
  std::vector<EventObject*> dataEvents;  // pinned
};

TEST_F(DatagramSocketClassesTest, OnlyApplicationAndRuntimeContentMakesSockets) {
  // An error from the constructor leaves newSocket before the object is added to made, so TearDown
  // has nothing to close for this attempt.
  EXPECT_EQ(asApplication([&] { newSocket(); }, security().remote(0)), "SecurityError 3205");
  EXPECT_EQ(asApplication([&] { newSocket(); }), "");
}

TEST_F(DatagramSocketClassesTest, BindChecksAndEndpoints) {
  // An empty thrown text means the bind succeeds. The ports -1 and 65536 lie just outside 0 to
  // 65535. A host name is refused rather than resolved, even "localhost", while null and "" both
  // mean the IPv4 wildcard.
  struct Case {
    int32_t port;
    const char* address;
    const char* thrown;
  } const cases[] = {
      {-1, "127.0.0.1", "RangeError 2003"},
      {65536, "127.0.0.1", "RangeError 2003"},
      {0, "localhost", "ArgumentError 2004"},
      {0, "not.an.address", "ArgumentError 2004"},
      {0, nullptr, ""},
      {0, "", ""},
      {0, "::1", ""},
  };
  for (const Case& c : cases) {
    DatagramSocketObject* socket = nullptr;
    ASSERT_EQ(asApplication([&] { socket = newSocket(); }), "");
    asApplication([&] {
      // Before a bind both addresses are null and the port is 0. After one the remote address is
      // "" instead, although the socket still has no peer.
      EXPECT_EQ(remoteAddress(socket), "null");
      EXPECT_EQ(localAddress(socket), "null");
      EXPECT_EQ(socket->internalGetLocalPort(), 0);
    });
    EXPECT_EQ(asApplication([&] { bind(socket, c.port, c.address); }), c.thrown) << c.port;
    asApplication([&] {
      // The socket must count as bound exactly when the row expects no error: *c.thrown is 0 for
      // an empty text. The return below leaves the lambda alone, and the loop goes on with the
      // next row.
      EXPECT_EQ(socket->internalGetBound() != 0, *c.thrown == 0) << c.port;
      if (*c.thrown) return;
      EXPECT_EQ(localAddress(socket), c.address && *c.address ? c.address : "0.0.0.0");
      // The rows that succeed ask for port 0, so the number read back is one the system picked.
      EXPECT_GT(socket->internalGetLocalPort(), 0);
      EXPECT_EQ(remoteAddress(socket), "");
      EXPECT_EQ(socket->internalGetRemotePort(), 0);
    });
  }
}

TEST_F(DatagramSocketClassesTest, SecondBindAndCloseFailWithoutACloseEvent) {
  DatagramSocketObject* socket = nullptr;
  ASSERT_EQ(asApplication([&] { socket = newSocket(); }), "");
  // Closing needs a bound socket, so a close before any bind is refused with the same IOError 2002
  // as the later calls on a closed one.
  EXPECT_EQ(asApplication([&] { native(socket, p::mn::DatagramSocket_internalClose); }), "IOError 2002");
  EXPECT_EQ(asApplication([&] { bind(socket, 0, "127.0.0.1"); }), "");
  // The refused second bind leaves the first in force, which is why the close after it still
  // succeeds.
  EXPECT_EQ(asApplication([&] { bind(socket, 0, "127.0.0.1"); }), "IOError 2002");
  EXPECT_EQ(asApplication([&] { native(socket, p::mn::DatagramSocket_internalClose); }), "");
  EXPECT_EQ(asApplication([&] { native(socket, p::mn::DatagramSocket_internalClose); }), "IOError 2002");
  // A closed socket cannot be used again: bind and receive fail just as the second close does.
  EXPECT_EQ(asApplication([&] { bind(socket, 0, "127.0.0.1"); }), "IOError 2002");
  EXPECT_EQ(asApplication([&] { native(socket, p::mn::DatagramSocket_internalReceive); }), "IOError 2002");
  serviceUntil([] { return true; });
  EXPECT_TRUE(events.empty());
  asApplication([&] { EXPECT_FALSE(socket->internalGetBound()); });
}

TEST_F(DatagramSocketClassesTest, ConnectChecks) {
  struct Case {
    const char* bound;  // null: unbound
    const char* address;
    int32_t port;
    const char* thrown;
    const char* localAfter;  // the local address afterwards
  } const cases[] = {
      {nullptr, "0.0.0.0", 9, "ArgumentError 2004", "null"},
      {nullptr, "::", 9, "ArgumentError 2004", "null"},
      {nullptr, "0.0.0.0", 0, "RangeError 2003", "null"},
      {nullptr, "127.0.0.1", 0, "RangeError 2003", "null"},
      {nullptr, "127.0.0.1", 65536, "RangeError 2003", "null"},
      {nullptr, "", 9, "ArgumentError 2004", "null"},
      {nullptr, nullptr, 9, "ArgumentError 2004", "null"},
      {nullptr, "localhost", 9, "ArgumentError 2004", "null"},
      {"127.0.0.1", "::1", 9, "IOError 2002", "127.0.0.1"},
      // An unbound socket binds the wildcard of the family first; once
      // connected its local address is the route's.
      {nullptr, "::1", 9, "", "::1"},
      {nullptr, "127.0.0.1", 9, "", "127.0.0.1"},
      {"127.0.0.1", "127.0.0.1", 9, "", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    DatagramSocketObject* socket = nullptr;
    ASSERT_EQ(asApplication([&] { socket = newSocket(); }), "");
    if (c.bound) {
      ASSERT_EQ(asApplication([&] { bind(socket, 0, c.bound); }), "");
    }
    // Connecting a UDP socket just fixes its peer and sends nothing, so no one has to listen on
    // port 9.
    EXPECT_EQ(asApplication([&] { connect(socket, c.address, c.port); }), c.thrown)
        << (c.address ? c.address : "null") << " " << c.port;
    asApplication([&] {
      EXPECT_EQ(socket->internalGetConnected() != 0, *c.thrown == 0);
      // A refused connect must not have bound the socket on the way, so the rows that start
      // unbound and fail expect "null" here.
      EXPECT_EQ(localAddress(socket), c.localAfter) << (c.address ? c.address : "null");
      if (*c.thrown) return;
      EXPECT_EQ(remoteAddress(socket), c.address);
      EXPECT_EQ(socket->internalGetRemotePort(), c.port);
    });
  }
}

TEST_F(DatagramSocketClassesTest, SendChecksInOrder) {
  // The array holds 12 bytes. Offset 5 with length 10 would end at 15 and gives RangeError 2006,
  // and length 13 from 0 gives the same even with a null address, so the range is judged before
  // the address. An offset at or past the end with length 0 is no error: it sends nothing and
  // returns before the address and port are looked at.
  struct Case {
    bool connected;
    bool nullBytes;
    uint32_t offset, length;
    const char* address;
    int32_t port;
    const char* thrown;
  } const cases[] = {
      {false, true, 0, 0, "127.0.0.1", 9, "TypeError 2007"},
      {false, false, 0, 0, nullptr, 0, "ArgumentError 2004"},
      {false, false, 0, 0, "", 9, "ArgumentError 2004"},
      {false, false, 5, 10, "127.0.0.1", 9, "RangeError 2006"},
      {false, false, 0, 13, nullptr, 0, "RangeError 2006"},
      {false, false, 20, 0, nullptr, 0, ""},  // nothing to send
      {false, false, 12, 0, nullptr, 0, ""},
      {false, false, 0, 0, "127.0.0.1", 0, "RangeError 2003"},
      {false, false, 0, 0, "127.0.0.1", 65536, "RangeError 2003"},
      {false, false, 0, 0, "localhost", 9, "ArgumentError 2004"},
      {true, false, 0, 0, "", 0, "IllegalOperationError 3225"},
      {true, false, 0, 0, nullptr, 9, "IllegalOperationError 3225"},
      {true, false, 12, 0, "127.0.0.1", 9, ""},  // nothing to send comes first
      {true, false, 5, 10, nullptr, 0, "RangeError 2006"},
  };
  for (const Case& c : cases) {
    DatagramSocketObject* socket = nullptr;
    ByteArrayObject* bytes = nullptr;
    ASSERT_EQ(asApplication([&] {
                socket = newSocket();
                bytes = byteArray("twelve bytes");
              }),
              "");
    if (c.connected) {
      // The peer is a port with no listener. That is enough here, because none of the connected
      // rows gets as far as sending.
      ASSERT_EQ(asApplication([&] { connect(socket, "127.0.0.1", freeDatagramPort()); }), "");
    }
    EXPECT_EQ(asApplication([&] {
                send(socket, c.nullBytes ? nullptr : bytes, c.offset, c.length, c.address, c.port);
              }),
              c.thrown)
        << c.offset << " " << c.length << " " << (c.address ? c.address : "null") << " " << c.port;
    // A send that sent nothing bound nothing either.
    if (!c.connected) asApplication([&] { EXPECT_FALSE(socket->internalGetBound()); });
  }
}

TEST_F(DatagramSocketClassesTest, ReceivesFromSocatWithDstPortTheLocalPort) {
  DatagramSocketObject* socket = nullptr;
  int port = 0;
  ASSERT_EQ(asApplication([&] {
              socket = newSocket();
              // Receiving on an unbound socket binds it first, to the IPv4 wildcard and a port the
              // system picks. The port is needed below as the target for socat.
              native(socket, p::mn::DatagramSocket_internalReceive);
              native(socket, p::mn::DatagramSocket_internalReceive);  // the running loop stays
              port = socket->internalGetLocalPort();
              EXPECT_EQ(localAddress(socket), "0.0.0.0");
            }),
            "");
  ASSERT_GT(port, 0);
  // The sender gets a fixed source port, so that the event's srcPort can be compared with a known
  // number.
  const int sourcePort = freeDatagramPort();
  // printf writes seven bytes with a NUL in the middle, which shows that the data is not cut at a
  // terminator. The timeout keeps a stuck socat from hanging the test.
  const std::string command =
      "printf 'one\\0two' | timeout 10 socat -u STDIN UDP4-SENDTO:127.0.0.1:" + std::to_string(port) +
      ",sourceport=" + std::to_string(sourcePort);
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(serviceUntil([&] { return !dataEvents.empty(); }));
  // Reading the event's properties goes through the script engine, so it happens inside running
  // code again.
  asApplication([&] {
    EventObject* event = dataEvents.front();
    EXPECT_EQ(test::text(atomToString(core, member(event, "srcAddress"))), "127.0.0.1");
    EXPECT_EQ(atomToInt32(member(event, "srcPort")), sourcePort);
    // The socket's own address: it is bound to every interface.
    EXPECT_EQ(test::text(atomToString(core, member(event, "dstAddress"))), "0.0.0.0");
    EXPECT_EQ(atomToInt32(member(event, "dstPort")), port);
    auto* data = static_cast<ByteArrayObject*>(atomPtr(member(event, "data")));
    // A failed ASSERT in a lambda returns from that lambda only, which is enough to keep the null
    // pointer from being read below.
    ASSERT_NE(data, nullptr);
    // Both strings are built with a length, 7 on the expected side, since a C string would end at
    // the NUL after "one".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->file().data()), data->length()),
              std::string("one\0two", 7));
    EXPECT_EQ(data->position(), 0u);
    dataEvents.clear();
  });
  EXPECT_EQ(events, std::vector<std::string>{"data"});
  // Closed while receiving: the loop ends, nothing more arrives, no "close".
  EXPECT_EQ(asApplication([&] { native(socket, p::mn::DatagramSocket_internalClose); }), "");
  serviceUntil([] { return true; });
  EXPECT_EQ(events, std::vector<std::string>{"data"});
}

TEST_F(DatagramSocketClassesTest, SendsToSocatConnectedAndNot) {
  for (const bool connected : {false, true}) {
    const int port = freeDatagramPort();
    // UDP4-RECVFROM takes a single datagram and then ends, so the reading loop below meets the end
    // of the pipe by itself.
    const std::string command =
        "timeout 10 socat -u UDP4-RECVFROM:" + std::to_string(port) + ",bind=127.0.0.1 STDOUT";
    FILE* peer = popen(command.c_str(), "r");
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(waitForDatagramPort(port));
    DatagramSocketObject* socket = nullptr;
    EXPECT_EQ(asApplication([&] {
                socket = newSocket();
                ByteArrayObject* bytes = byteArray("skip:payload");
                if (connected) {
                  connect(socket, "127.0.0.1", port);
                  // Offset 5 skips "skip:" and length 0 means the rest of the array, here 12 - 5 =
                  // 7 bytes, "payload". Connected, the socket sends to its peer, with no address
                  // and port 0.
                  send(socket, bytes, 5, 0, nullptr, 0);
                } else {
                  send(socket, bytes, 5, 0, "127.0.0.1", port);
                  // The first send of an unbound socket binds it, to the wildcard and not to the
                  // address it sends to.
                  EXPECT_TRUE(socket->internalGetBound());
                  EXPECT_EQ(localAddress(socket), "0.0.0.0");
                }
              }),
              "");
    std::string received;
    char buffer[64];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, peer)) > 0) received.append(buffer, got);
    // A status of 0 shows that socat ended by itself. If the timeout had to stop it, timeout would
    // report 124.
    EXPECT_EQ(pclose(peer), 0);
    EXPECT_EQ(received, "payload") << connected;
  }
}

TEST_F(DatagramSocketClassesTest, TooLongADatagramIsAnIoErrorAfterTheCall) {
  DatagramSocketObject* socket = nullptr;
  ASSERT_EQ(asApplication([&] {
              socket = newSocket();
              // The largest UDP payload over IPv4 is 65535 - 20 - 8 = 65507 bytes, so 65508 is one
              // too many. The native accepts the call all the same, and the failure arrives later
              // through the queue.
              ByteArrayObject* bytes = byteArray(std::string(65508, 'x'));
              send(socket, bytes, 0, 0, "127.0.0.1", freeDatagramPort());
            }),
            "");
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(serviceUntil([&] { return !events.empty(); }));
  serviceUntil([] { return true; });
  // The whole list is compared, so a second "ioError" or a stray "close" would fail the test as
  // well.
  EXPECT_EQ(events, std::vector<std::string>{"ioError 3224"});
}

// The compiled members forward to the natives with their defaults: two
// sockets on 127.0.0.1, one receiving what the other sends to it, and the
// natives' refusals reached through the members.
TEST_F(DatagramSocketClassesTest, TheScriptMembersForwardWithTheirDefaults) {
  DatagramSocketObject* receiver = nullptr;
  DatagramSocketObject* sender = nullptr;
  // Runs a public member by its name and gives back its error text. Arguments that are left out
  // are filled in by the member's own defaults.
  auto call = [&](DatagramSocketObject* target, const char* name, auto... args) {
    return asApplication([&] { top->callMethodWithSignature(target->asAtom(), name, args...); });
  };
  int port = 0;
  ASSERT_EQ(asApplication([&] {
              EXPECT_EQ(member(top->getClassById(p::cls::DatagramSocket), "isSupported"), kTrueAtom);
              receiver = newSocket();
              sender = newSocket();
              EXPECT_EQ(member(receiver, "bound"), kFalseAtom);
              EXPECT_EQ(member(receiver, "connected"), kFalseAtom);
            }),
            "");
  EXPECT_EQ(call(receiver, "close"), "IOError 2002") << "close unbound";
  // 70000 is above 65535. The bind that follows succeeds, so a refused port does not use up the
  // socket.
  EXPECT_EQ(call(receiver, "bind", 70000), "RangeError 2003");
  EXPECT_EQ(call(receiver, "bind", 0, "127.0.0.1"), "");
  EXPECT_EQ(call(receiver, "bind"), "IOError 2002") << "second bind";
  EXPECT_EQ(call(receiver, "receive"), "");
  asApplication([&] {
    EXPECT_EQ(member(receiver, "bound"), kTrueAtom);
    EXPECT_EQ(test::text(atomToString(core, member(receiver, "localAddress"))), "127.0.0.1");
    port = atomToInt32(member(receiver, "localPort"));
  });
  ASSERT_GT(port, 0);
  // The refused connect leaves the sender unconnected, which the next call relies on: a send that
  // names an address is accepted just for a socket without a peer.
  EXPECT_EQ(call(sender, "connect", "0.0.0.0", port), "ArgumentError 2004");
  EXPECT_EQ(asApplication([&] {
              ScriptObject* bytes = byteArray("ping");
              top->callMethodWithSignature(sender->asAtom(), "send", bytes, 0u, 0u, "127.0.0.1", port);
            }),
            "");
  ASSERT_TRUE(serviceUntil([&] { return !dataEvents.empty(); }));
  asApplication([&] {
    auto* data = static_cast<ByteArrayObject*>(atomPtr(member(dataEvents.front(), "data")));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->file().data()), data->length()), "ping");
    // The sender never called bind. Its port comes from the send itself, and the receiver must see
    // that same port as the source.
    EXPECT_EQ(atomToInt32(member(dataEvents.front(), "srcPort")), atomToInt32(member(sender, "localPort")));
    // Emptied so that the next wait ends on the second datagram and not on this one.
    dataEvents.clear();
  });
  // Connected, the socket takes no address of its own.
  EXPECT_EQ(call(sender, "connect", "127.0.0.1", port), "");
  asApplication([&] {
    EXPECT_EQ(member(sender, "connected"), kTrueAtom);
    EXPECT_EQ(test::text(atomToString(core, member(sender, "remoteAddress"))), "127.0.0.1");
    EXPECT_EQ(atomToInt32(member(sender, "remotePort")), port);
  });
  EXPECT_EQ(asApplication([&] {
              ScriptObject* bytes = byteArray("x");
              top->callMethodWithSignature(sender->asAtom(), "send", bytes, 0u, 0u, "127.0.0.1", port);
            }),
            "IllegalOperationError 3225");
  EXPECT_EQ(asApplication([&] {
              ScriptObject* bytes = byteArray("pong");
              // With the array alone the defaults send all of it to the connected peer.
              top->callMethodWithSignature(sender->asAtom(), "send", static_cast<ScriptObject*>(bytes));
            }),
            "");
  ASSERT_TRUE(serviceUntil([&] { return !dataEvents.empty(); }));
  asApplication([&] {
    auto* data = static_cast<ByteArrayObject*>(atomPtr(member(dataEvents.front(), "data")));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->file().data()), data->length()), "pong");
    dataEvents.clear();
  });
  EXPECT_EQ(call(sender, "close"), "");
  EXPECT_EQ(call(receiver, "close"), "");
  // Two datagrams arrived, "ping" and "pong". The refused "x" delivered nothing, and neither close
  // was reported.
  EXPECT_EQ(events, (std::vector<std::string>{"data", "data"}));
}

}  // namespace
}  // namespace velmora
