// Sessions between two endpoints on the test wire, with the handshake test
// adapter (packets in the clear, certificates named): an opening that ends
// open on both sides under loss and reordering, the opening limit, redirects
// and candidates, simultaneous opens settled by certificate order, pings,
// close handshakes, keepalive echoes, and the handshake again over UDP.
#include <arpa/inet.h>

#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/testsupport/UdpPlatformAdapter.h"
#include "net/p2p/transport/tests/EndpointFixture.h"
#include "net/p2p/transport/tests/HandshakeCrypto.h"

namespace RTMFP::test {
namespace {

struct Endpoint {
  explicit Endpoint(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate, 7) {
    instance = new Instance(platform, &api, &crypto, &metadata);
  }
  ~Endpoint() { instance->release(); }

  // A session opening to the endpoint with this certificate; borrowed, the
  // session list holds it.
  Session* open(const std::string& peerCertificate) {
    Session* session = instance->newSession();
    const std::string id = "id:" + peerCertificate;
    RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
    session->startOpening(&discriminator);
    session->release();
    return session;
  }
  // The sessions in the list by state.
  int32_t countInState(int32_t state) {
    int32_t count = 0;
    for (uint32_t id = 2; id < 40; ++id) {
      auto* session = static_cast<Session*>(instance->sessionForID(id));
      count += session && session->state() == state;
    }
    return count;
  }

  HandshakeCrypto crypto;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  Instance* instance;
};

// A station's address as the endpoint keeps addresses.
struct AddressOf : RTMFPUtil::Sockaddr {
  explicit AddressOf(const sockaddr_in& in) { setSockaddr(reinterpret_cast<const sockaddr*>(&in)); }
};

class SessionTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(280);
    stationA = wire->addStation();
    stationB = wire->addStation();
    a = std::make_unique<Endpoint>(stationA, "A-cert");
    b = std::make_unique<Endpoint>(stationB, "B-cert");
    stationA->attach(a->instance);
    stationB->attach(b->instance);
  }
  void TearDown() override {
    stationA->detach();
    stationB->detach();
    a.reset();
    b.reset();
    wire.reset();
    UtilTest::TearDown();
  }
  // A's session to B, opened.
  Session* openAToB() {
    Session* session = a->open("B-cert");
    const AddressOf to(stationB->address());
    session->addCandidateAddress(&to, 0);
    wire->run(2000);
    return session;
  }
  Session* onlySessionOf(Endpoint& endpoint) {
    return static_cast<Session*>(endpoint.instance->sessionForID(2));
  }

  std::unique_ptr<TestWire> wire;
  TestWire::Station* stationA = nullptr;
  TestWire::Station* stationB = nullptr;
  std::unique_ptr<Endpoint> a;
  std::unique_ptr<Endpoint> b;
};

TEST_F(SessionTest, AnOpeningEndsOpenOnBothSides) {
  Session* session = openAToB();
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_TRUE(session->isInitiator());
  EXPECT_EQ(session->tag(), nullptr);
  ASSERT_EQ(b->instance->sessionCount(), 1);
  Session* responder = onlySessionOf(*b);
  EXPECT_EQ(responder->state(), Session::kOpen);
  const AddressOf aAddress(stationA->address());
  EXPECT_EQ(b->instance->sessionForAddress(&aAddress), responder);
  EXPECT_EQ(a->crypto.decoded, a->crypto.released + 1);
}

TEST_F(SessionTest, OpeningSurvivesSeededLossAndReordering) {
  TestWire::LinkConditions rough;
  rough.loss = 0.3;
  rough.reordering = 0.3;
  rough.delay = 30;
  rough.jitter = 20;
  wire->setDefaultConditions(rough);
  Session* session = a->open("B-cert");
  const AddressOf to(stationB->address());
  session->addCandidateAddress(&to, 0);
  wire->run(40000);
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_EQ(b->countInState(Session::kOpen), 1);
}

TEST_F(SessionTest, AnOpeningNobodyAnswersFailsAfter95Seconds) {
  Session* session = a->open("C-cert");
  session->retain();
  const AddressOf to(stationB->address());
  session->addCandidateAddress(&to, 0);
  // A second time: no second timer.
  session->addCandidateAddress(&to, 0);
  EXPECT_EQ(session->candidateCount(), 1);
  wire->run(94000);
  EXPECT_EQ(session->state(), Session::kOpening);
  wire->run(2000);
  EXPECT_EQ(session->state(), Session::kFailed);
  EXPECT_EQ(a->instance->sessionCount(), 0);
  session->release();
  // IHellos at 0, 1.5, 4.5, 9 s ...: spaced 1500 ms times the round.
  int32_t sent = 0;
  for (const std::string& line : wire->trace()) sent += line.find("40001>40002") != std::string::npos;
  EXPECT_EQ(sent, 11);
}

TEST_F(SessionTest, RedirectsAddCandidatesUpToTwentyFour) {
  Session* session = a->open("C-cert");
  RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  for (int i = 0; i < 30; ++i) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(uint16_t(41000 + i));
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* address = new RTMFPUtil::Sockaddr();
    address->setSockaddr(reinterpret_cast<sockaddr*>(&in));
    addresses.append(address);
    address->release();
  }
  const AddressOf source(stationB->address());
  EXPECT_TRUE(session->onRedirect(&source, &addresses));
  EXPECT_EQ(session->candidateCount(), 24);

  Session* other = a->open("D-cert");
  RTMFPUtil::List empty;
  EXPECT_TRUE(other->onRedirect(&source, &empty));
  EXPECT_EQ(other->candidateCount(), 1);
  EXPECT_TRUE(other->isOpeningToAddress(&source));
}

TEST_F(SessionTest, ASimultaneousOpenKeepsTheSessionOfTheLowerCertificate) {
  Session* fromA = a->open("B-cert");
  Session* fromB = b->open("A-cert");
  fromA->retain();
  fromB->retain();
  const AddressOf toB(stationB->address());
  const AddressOf toA(stationA->address());
  fromA->addCandidateAddress(&toB, 0);
  fromB->addCandidateAddress(&toA, 0);
  wire->run(5000);
  // "A-cert" compares lower: A keeps its opening, B accepts it and drops
  // its own.
  EXPECT_EQ(fromA->state(), Session::kOpen);
  EXPECT_NE(fromB->state(), Session::kOpen);
  EXPECT_EQ(a->countInState(Session::kOpen), 1);
  EXPECT_EQ(b->countInState(Session::kOpen), 1);
  fromA->release();
  fromB->release();
}

TEST_F(SessionTest, PingsKeepaliveAndEchoes) {
  Session* session = openAToB();
  ASSERT_EQ(session->state(), Session::kOpen);
  session->sendKeepalivePing();
  EXPECT_TRUE(session->keepaliveOutstanding());
  EXPECT_TRUE(session->hasUnacknowledgedData());
  wire->run(100);
  // The empty reply clears both marks.
  EXPECT_FALSE(session->keepaliveOutstanding());
  EXPECT_FALSE(session->hasUnacknowledgedData());
  EXPECT_TRUE(session->control().rttMeasured());
  EXPECT_EQ(session->control().effectiveRto(), 250u);
}

TEST_F(SessionTest, CloseHandshakes) {
  Session* session = openAToB();
  ASSERT_EQ(session->state(), Session::kOpen);
  session->retain();
  Session* responder = onlySessionOf(*b);
  responder->retain();
  session->close(Session::kCloseOrderly);
  EXPECT_EQ(session->state(), Session::kClosing);
  // A second orderly close changes nothing.
  session->close(Session::kCloseOrderly);
  EXPECT_EQ(session->state(), Session::kClosing);
  wire->run(100);
  // B was asked, acknowledged, and waits as closed by peer; A is closed.
  EXPECT_EQ(responder->state(), Session::kClosedByPeer);
  EXPECT_EQ(session->state(), Session::kClosed);
  EXPECT_EQ(a->instance->sessionCount(), 0);
  wire->run(20000);
  EXPECT_EQ(responder->state(), Session::kClosed);
  EXPECT_EQ(b->instance->sessionCount(), 0);
  session->release();
  responder->release();
}

TEST_F(SessionTest, AbortAfterAnOrderlyCloseAcknowledgesAndEndsClosed) {
  Session* session = openAToB();
  session->retain();
  // Nothing reaches B: A stays closing until the abort.
  TestWire::LinkConditions dead;
  dead.loss = 1;
  wire->setLink(stationA, stationB, dead);
  session->close(Session::kCloseOrderly);
  wire->run(10000);
  EXPECT_EQ(session->state(), Session::kClosing);
  session->close(Session::kCloseAbort);
  EXPECT_EQ(session->state(), Session::kClosed);
  EXPECT_EQ(a->instance->sessionCount(), 0);
  session->release();
}

TEST_F(SessionTest, TheHandshakeRunsOverUdpOnLoopback) {
  stationA->detach();
  stationB->detach();
  a.reset();
  b.reset();
  UdpPlatformAdapter udpA(false);
  UdpPlatformAdapter udpB(false);
  ASSERT_TRUE(udpA.isOpen() && udpB.isOpen());
  Endpoint nearSide(&udpA, "A-cert");
  Endpoint farSide(&udpB, "B-cert");
  udpA.attach(nearSide.instance);
  udpB.attach(farSide.instance);
  Session* session = nearSide.open("B-cert");
  RTMFPUtil::Sockaddr to;
  to.setSockaddr(udpB.address());
  session->addCandidateAddress(&to, 0);
  UdpPlatformAdapter* const adapters[] = {&udpA, &udpB};
  ASSERT_TRUE(UdpPlatformAdapter::run(adapters, 5000, [&] { return session->state() == Session::kOpen; }));
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_EQ(farSide.countInState(Session::kOpen), 1);
  udpA.detach();
  udpB.detach();
}

}  // namespace
}  // namespace RTMFP::test
