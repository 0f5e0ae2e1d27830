// The test wire and the UDP adapter carrying real packets between two
// endpoints under the basic crypto adapter's default key: every chunk that
// arrives is the one sent, a seed fixes the whole delivery trace (another
// seed changes it), and the same exchange runs over 127.0.0.1.
#include "net/p2p/transport/testsupport/TestWire.h"

#include "net/p2p/transport/testsupport/UdpPlatformAdapter.h"
#include "net/p2p/transport/tests/CryptoAdapterFixture.h"
#include "net/p2p/transport/tests/EndpointFixture.h"

namespace RTMFP::test {
namespace {

// Runs two endpoints against each other, over a simulated wire and then over loopback sockets, and
// compares what arrives with what was sent. A Peer bundles one endpoint with its crypto and a
// scripted session. The tests attach the peers' instances to stations or UDP adapters, send
// numbered chunks, run the wire or the adapters, and read the result from the receiving session
// and the wire's trace. The wire or adapters are created before the peers and so outlive them, and
// each test ends by detaching the instances before the peers release them.
constexpr int kChunks = 60;

// One side of an exchange: an endpoint over the basic crypto adapter with
// a scripted session 2 that keeps what arrives.
struct Peer {
  // The instance gets pointers to crypto, api and metadata, so it is created in the body, once
  // every member exists. The destructor body releases it before those members are destroyed.
  Peer(IPlatformAdapter* platform, uint32_t seed)
      : random(new SeededRandom(seed)), crypto(true, nullptr, random, testDefaultKey()) {
    instance = new Instance(platform, &api, &crypto, &metadata);
    session = new ScriptedSession(instance, 'S', &log);
    instance->addSession(session);
  }
  ~Peer() {
    session->release();
    instance->release();
    random->release();
  }
  // Sends chunk n to session 2 of the peer at the address.
  void send(int n, const struct sockaddr* to, int32_t interfaceId) {
    RTMFPUtil::Sockaddr address;
    address.setSockaddr(to);
    // The second byte is derived from the first so that a receiver can check a chunk on its own: n
    // = 40 gives 280, which is stored as 24. Numbers must stay below 256 to survive the one-byte
    // cast.
    const uint8_t payload[3] = {uint8_t(n), uint8_t(n * 7), 0xA5};
    EXPECT_TRUE(instance->noSession()->sendChunk(kChunkPing, payload, sizeof payload, nullptr, 2, interfaceId,
                                                 &address, 0, 0));
  }
  // The numbers of the chunks that arrived intact, in arrival order.
  std::vector<int> arrivals() const {
    std::vector<int> numbers;
    for (const auto& chunk : session->chunks) {
      EXPECT_EQ(chunk.type, kChunkPing);
      EXPECT_EQ(chunk.payload.size(), 3u);
      // The expectation above records a wrong size but does not stop the test, so this skip keeps
      // the indexing below within the payload.
      if (chunk.payload.size() != 3) continue;
      EXPECT_EQ(chunk.payload[1], uint8_t(chunk.payload[0] * 7));
      numbers.push_back(chunk.payload[0]);
    }
    return numbers;
  }

  SeededRandom* random;
  BasicCryptoAdapter crypto;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  Instance* instance;
  ScriptedSession* session;
  std::string log;
};

class TestWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  struct Run {
    std::vector<std::string> trace;
    std::vector<int> arrivals;
  };
  // Only the wire's seed varies between runs; the peers always use seeds 1 and 2, so a difference
  // in the trace comes from the wire.
  static Run runExchange(uint32_t seed) {
    TestWire wire(seed);
    TestWire::LinkConditions link;
    link.loss = 0.2;
    link.duplication = 0.1;
    link.reordering = 0.3;
    link.delay = 5;
    // Chunks leave 3 ms apart, so a jitter of 10 is wide enough for a later chunk to overtake an
    // earlier one.
    link.jitter = 10;
    wire.setDefaultConditions(link);
    TestWire::Station* a = wire.addStation();
    TestWire::Station* b = wire.addStation();
    Run run;
    {
      Peer sender(a, 1);
      Peer receiver(b, 2);
      a->attach(sender.instance);
      b->attach(receiver.instance);
      for (int n = 0; n < kChunks; ++n) {
        sender.send(n, reinterpret_cast<const sockaddr*>(&b->address()), a->interfaceId());
        wire.run(3);
      }
      // Gives the last chunks time to arrive, well beyond the delay and jitter, before the
      // arrivals are counted.
      wire.run(200);
      run.arrivals = receiver.arrivals();
      EXPECT_EQ(int(receiver.session->packets.size()), wire.delivered());
      // The stations must let go of the instances before the peers leave this scope; the wire
      // lives on, and its trace is read afterwards.
      a->detach();
      b->detach();
    }
    run.trace = wire.trace();
    return run;
  }
};

TEST_F(TestWireTest, OneSeedGivesOneTraceAndAnotherSeedAnother) {
  const Run first = runExchange(7);
  const Run again = runExchange(7);
  const Run other = runExchange(8);
  // The trace has one line for each datagram sent, whether it was lost, delivered or duplicated,
  // so its length does not depend on the link's luck.
  ASSERT_EQ(first.trace.size(), size_t(kChunks));
  EXPECT_EQ(first.trace, again.trace);
  EXPECT_EQ(first.arrivals, again.arrivals);
  EXPECT_NE(first.trace, other.trace);

  int lost = 0, duplicated = 0;
  for (const std::string& line : first.trace) {
    lost += line.ends_with(" lost");
    // A duplicated datagram still has a single line, but with two arrival times, each marked by an
    // @.
    duplicated += std::count(line.begin(), line.end(), '@') == 2;
  }
  EXPECT_GT(lost, 0);
  EXPECT_GT(duplicated, 0);
  // With 12 lost and 5 duplicated, for example, 60 - 12 + 5 = 53 chunks would have to arrive.
  EXPECT_EQ(int(first.arrivals.size()), kChunks - lost + duplicated);
  EXPECT_FALSE(std::is_sorted(first.arrivals.begin(), first.arrivals.end()));
}

TEST_F(TestWireTest, EachDirectionHasItsOwnConditionsAndDelay) {
  TestWire wire(3);
  TestWire::Station* a = wire.addStation();
  TestWire::Station* b = wire.addStation();
  TestWire::LinkConditions cut;
  cut.loss = 1;
  TestWire::LinkConditions slow;
  slow.delay = 40;
  wire.setLink(a, b, cut);
  wire.setLink(b, a, slow);
  Peer left(a, 1);
  Peer right(b, 2);
  a->attach(left.instance);
  b->attach(right.instance);
  left.send(1, reinterpret_cast<const sockaddr*>(&b->address()), a->interfaceId());
  // Sending does not wait for delivery, so the time read here is also the time at which the reply
  // below is sent.
  const uint32_t sentAt = wire.now();
  right.send(2, reinterpret_cast<const sockaddr*>(&a->address()), b->interfaceId());
  // One millisecond short of the 40 ms delay; the next step of 1 reaches it exactly, which pins
  // the arrival time from both sides.
  wire.run(39);
  EXPECT_TRUE(left.session->chunks.empty());
  wire.run(1);
  EXPECT_EQ(left.arrivals(), std::vector<int>{2});
  EXPECT_TRUE(right.session->chunks.empty());
  ASSERT_EQ(wire.trace().size(), 2u);
  EXPECT_TRUE(wire.trace()[0].ends_with(" lost")) << wire.trace()[0];
  EXPECT_TRUE(wire.trace()[1].ends_with(" @" + std::to_string(sentAt + 40))) << wire.trace()[1];
  a->detach();
  b->detach();
}

TEST_F(TestWireTest, AStationSendsOnEachOfItsInterfaces) {
  TestWire wire(4);
  TestWire::Station* a = wire.addStation();
  TestWire::Station* b = wire.addStation();
  Peer left(a, 1);
  Peer right(b, 2);
  a->attach(left.instance);
  b->attach(right.instance);
  EXPECT_EQ(a->addInterface(3), 3);
  // Interface -1 sends the chunk on every interface of the station, here the first one and the one
  // just added. The result is two datagrams with a trace line each, unlike a duplication, which
  // shares one line.
  left.send(9, reinterpret_cast<const sockaddr*>(&b->address()), -1);
  wire.run(10);
  EXPECT_EQ(right.arrivals(), (std::vector<int>{9, 9}));
  ASSERT_EQ(wire.trace().size(), 2u);
  EXPECT_FALSE(wire.trace()[0].ends_with(" kind 3")) << wire.trace()[0];
  EXPECT_TRUE(wire.trace()[1].ends_with(" kind 3")) << wire.trace()[1];
  a->detach();
  b->detach();
}

TEST_F(TestWireTest, AnUnknownAddressIsTracedAndNothingArrives) {
  TestWire wire(1);
  TestWire::Station* a = wire.addStation();
  Peer sender(a, 1);
  a->attach(sender.instance);
  sockaddr_in nowhere = a->address();
  // Keeps the station's own IP address and changes just the port, to one that no station has. The
  // send itself still reports success; the miss shows up only in the trace.
  nowhere.sin_port = htons(9);
  sender.send(1, reinterpret_cast<const sockaddr*>(&nowhere), a->interfaceId());
  wire.run(10);
  ASSERT_EQ(wire.trace().size(), 1u);
  EXPECT_TRUE(wire.trace()[0].ends_with(" unknown")) << wire.trace()[0];
  a->detach();
}

TEST_F(TestWireTest, EndpointsExchangeOverLoopbackUdp) {
  for (bool ipv6 : {false, true}) {
    UdpPlatformAdapter left(ipv6);
    UdpPlatformAdapter right(ipv6);
    // Only the IPv6 pass may be skipped. A failure to open the IPv4 adapter fails the test, as
    // does a right adapter that cannot open after the left one did.
    if (ipv6 && !left.isOpen()) continue;  // a machine without ::1
    ASSERT_TRUE(left.isOpen());
    ASSERT_TRUE(right.isOpen());
    Peer sender(&left, 3);
    Peer receiver(&right, 4);
    left.attach(sender.instance);
    right.attach(receiver.instance);
    for (int n = 0; n < 20; ++n) sender.send(n, right.address(), 2);
    UdpPlatformAdapter* both[] = {&left, &right};
    // Runs both adapters until 20 chunks are in or the limit of 3000 is reached; the limit keeps a
    // lost datagram from hanging the test.
    ASSERT_TRUE(UdpPlatformAdapter::run(both, 3000, [&] { return receiver.session->chunks.size() >= 20; }));
    std::vector<int> expected(20);
    for (int n = 0; n < 20; ++n) expected[n] = n;
    EXPECT_EQ(receiver.arrivals(), expected);
    EXPECT_EQ(left.datagramsSent, 20);

    // Nothing but loopback is ever sent to.
    sockaddr_in outside{};
    outside.sin_family = AF_INET;
    outside.sin_port = htons(9);
    outside.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1
    EXPECT_FALSE(left.sendDatagram(reinterpret_cast<const uint8_t*>("x"), 1,
                                   reinterpret_cast<const sockaddr*>(&outside), sizeof outside, 1));
    left.detach();
    right.detach();
  }
}

}  // namespace
}  // namespace RTMFP::test
