// Sessions between two endpoints on the test wire, with the handshake test
// adapter (packets in the clear, certificates named): an opening that ends
// open on both sides under loss and reordering, the opening limit, redirects
// and candidates, simultaneous opens settled by certificate order, pings,
// close handshakes, keepalive echoes, and the handshake again over UDP.
#include <arpa/inet.h>

#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/SessionFlows.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/testsupport/UdpPlatformAdapter.h"
#include "net/p2p/transport/tests/EndpointFixture.h"
#include "net/p2p/transport/tests/HandshakeCrypto.h"

namespace RTMFP::test {
namespace {

// One side of a connection: an instance together with the adapters it is given by pointer. The
// destructor body runs before the members are destroyed, so the instance is released while its
// adapters still exist.
struct Endpoint {
  explicit Endpoint(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate, 7) {
    instance = new Instance(platform, &api, &crypto, &metadata);
  }
  ~Endpoint() { instance->release(); }

  // A session opening to the endpoint with this certificate; borrowed, the
  // session list holds it.
  Session* open(const std::string& peerCertificate) {
    // Releasing here gives up the creator's reference, so the pointer is good just as long as the
    // list keeps the session. Tests that look at a session after it has failed or closed retain it
    // first.
    Session* session = instance->newSession();
    // The handshake adapter names an endpoint by "id:" and its certificate. No address is given
    // yet, so a caller adds a candidate or lets a redirect supply one.
    const std::string id = "id:" + peerCertificate;
    RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
    session->startOpening(&discriminator);
    session->release();
    return session;
  }
  // The sessions in the list by state.
  int32_t countInState(int32_t state) {
    int32_t count = 0;
    // Walks the ids from 2, the first one a session gets in these tests, up to 39. Unused ids give
    // null and are skipped, and the tests open far fewer sessions than the range holds.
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

// Flows that take every fragment and owe an acknowledgement for it (asking
// the session to schedule it, as a receive flow does), which they write as
// one Ack Ranges chunk.
class OwingFlows : public SessionFlows {
 public:
  // Counts the fragment and marks an acknowledgement as owed. The false passed on leaves the
  // timing to the session, which is what the delay test measures.
  bool onUserData(Session* session, uint8_t, uint64_t, uint64_t, uint64_t, const uint8_t*,
                  uint32_t) override {
    ++fragments;
    owing = true;
    session->scheduleAck(false);
    return true;
  }
  bool onAcknowledgement(Session*, uint8_t, uint32_t, uint32_t, uint64_t, const uint8_t*, uint32_t,
                         uint64_t*) override {
    return true;
  }
  bool onBufferProbe(Session*, uint64_t) override { return true; }
  bool onFlowException(Session*, uint64_t, uint64_t) override { return true; }
  bool writeData(Session*, int32_t, uint64_t, uint32_t) override { return false; }
  // Returns false when nothing is owed, so no chunk is started. Otherwise it writes one chunk,
  // clears the mark so that the same debt is not paid twice, and notes the time for the test.
  bool writeAcknowledgements(Session* session, uint32_t now) override {
    if (!owing) return false;
    const uint8_t ack[3] = {1, 1, 0};
    session->instance()->startChunk(kChunkAckRanges);
    session->instance()->appendChunkBytes(ack, sizeof ack);
    owing = false;
    ackTimes.push_back(now);
    return true;
  }
  bool owesAcknowledgement(Session*) override { return owing; }
  void onSessionOpen(Session*) override {}
  void onAddressChanged(Session*) override {}
  void onSessionClosed(Session*) override {}

  int32_t fragments = 0;
  bool owing = false;
  std::vector<uint32_t> ackTimes;
};

class SessionTest : public RTMFPUtil::test::UtilTest {
 protected:
  // The stations are added in this order because tests rely on it: A gets port 40001 and B port
  // 40002. An endpoint needs its station as platform adapter, and the station then needs the
  // finished instance, so attaching comes last.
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
  // Stations are detached first so the wire has no instance to deliver to while the endpoints go
  // away. The wire goes last because the endpoints use its stations as their platform.
  void TearDown() override {
    stationA->detach();
    stationB->detach();
    a.reset();
    b.reset();
    wire.reset();
    // Every raw buffer the endpoint took went back.
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  // A's session to B, opened.
  Session* openAToB() {
    // Runs two seconds of wire time, enough for a handshake on the default link, and does not
    // check the outcome. Tests that depend on an open session assert it themselves.
    Session* session = a->open("B-cert");
    const AddressOf to(stationB->address());
    session->addCandidateAddress(&to, 0);
    wire->run(2000);
    return session;
  }
  Session* onlySessionOf(Endpoint& endpoint) {
    return static_cast<Session*>(endpoint.instance->sessionForID(2));
  }

  // A plain session packet for A's session 2 from the address, as B (the
  // responder) marks them.
  void injectIntoA(const std::vector<std::pair<uint8_t, Bytes>>& chunks, const sockaddr_in& from,
                   uint8_t mode = kModeResponder) {
    // Session id 2, the flags, a two-byte timestamp, then each chunk as type, big-endian length
    // and payload.
    Bytes datagram = {2, 0, 0, 0, uint8_t(kFlagTimestamp | mode), 0, 9};
    for (const auto& [type, payload] : chunks) {
      datagram.push_back(type);
      datagram.push_back(uint8_t(payload.size() >> 8));
      datagram.push_back(uint8_t(payload.size()));
      datagram.insert(datagram.end(), payload.begin(), payload.end());
    }
    // The session id goes out combined by XOR with the next two four-byte words. Bytes past the
    // end count as zero: a packet with one empty chunk is 10 bytes long, so the second word has
    // just two real bytes.
    for (size_t i = 0; i < 4; ++i) {
      const uint8_t first = 4 + i < datagram.size() ? datagram[4 + i] : 0;
      const uint8_t second = 8 + i < datagram.size() ? datagram[8 + i] : 0;
      datagram[i] ^= first ^ second;
    }
    // Calls the instance directly instead of sending over the wire. The effect is there when the
    // call returns, and a link set to lose everything does not stop it.
    a->instance->onReceivePacket(datagram.data(), uint32_t(datagram.size()),
                                 reinterpret_cast<const sockaddr*>(&from), sizeof from,
                                 stationA->interfaceId());
  }
  // Datagrams in the trace from one port to another.
  int32_t tracedFromTo(const std::string& from, const std::string& to) const {
    // The spaces around the pattern keep a name from matching inside a longer word. Destinations
    // that belong to no station are traced as "?", which the tests with moved addresses count.
    int32_t count = 0;
    for (const std::string& line : wire->trace())
      count += line.find(" " + from + ">" + to + " ") != std::string::npos;
    return count;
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
  // The tag served to match answers to the opening and is gone once the session is open.
  EXPECT_EQ(session->tag(), nullptr);
  ASSERT_EQ(b->instance->sessionCount(), 1);
  Session* responder = onlySessionOf(*b);
  EXPECT_EQ(responder->state(), Session::kOpen);
  const AddressOf aAddress(stationA->address());
  EXPECT_EQ(b->instance->sessionForAddress(&aAddress), responder);
  // Of the certificates A decoded on the way, one is still held, that of the open session. The
  // others must have been released.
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
  // Forty seconds leave time for several retransmissions. Repeated handshake packets must not
  // leave a second open session at B, hence the exact count.
  wire->run(40000);
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_EQ(b->countInState(Session::kOpen), 1);
}

TEST_F(SessionTest, AnOpeningNobodyAnswersFailsAfter95Seconds) {
  // The address is B's but the certificate asked for is not, so B has no reason to answer and the
  // opening runs into its limit.
  Session* session = a->open("C-cert");
  // The failed session leaves the list, so the state can be read afterwards just because the test
  // holds its own reference.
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
  // Hello n goes out at 1.5 s times n(n+1)/2. The one for n = 10 falls at 82.5 s and the next
  // would be due at 99 s, after the failure at 95 s, so n = 0 to 10 gives 11.
  EXPECT_EQ(sent, 11);
}

TEST_F(SessionTest, RedirectsAddCandidatesUpToTwentyFour) {
  Session* session = a->open("C-cert");
  // The list retains what is appended, so the release after each append leaves it as the owner of
  // the address.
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
  // The redirect counts as handled although six of its 30 addresses do not fit.
  EXPECT_TRUE(session->onRedirect(&source, &addresses));
  EXPECT_EQ(session->candidateCount(), 24);

  Session* other = a->open("D-cert");
  RTMFPUtil::List empty;
  // An empty redirect means the sender itself is the address to try, so the source becomes the one
  // candidate.
  EXPECT_TRUE(other->onRedirect(&source, &empty));
  EXPECT_EQ(other->candidateCount(), 1);
  EXPECT_TRUE(other->isOpeningToAddress(&source));
}

TEST_F(SessionTest, ARedirectWithA17ByteIPv6EntryEndsTheWalk) {
  Session* session = a->open("C-cert");
  // The handler finds the opening session by this tag, so it is copied into each redirect the test
  // builds.
  const Bytes tag(session->tag()->bytes(), session->tag()->bytes() + 16);
  // A Responder Redirect for the session's tag, to the session-less handler.
  auto redirect = [&](const Bytes& entries) {
    Bytes payload = {16};
    payload.insert(payload.end(), tag.begin(), tag.end());
    payload.insert(payload.end(), entries.begin(), entries.end());
    // Session id 0 and startup mode lead to the session-less handler. The high length byte is
    // fixed at 0, so the payload must stay below 256 bytes.
    Bytes datagram = {
        0, 0, 0, 0, uint8_t(kFlagTimestamp | kModeStartup), 0, 9, kChunkRedirect, 0, uint8_t(payload.size())};
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    // No bounds checks are needed here, since the 17 bytes of tag and tag length already make the
    // datagram longer than the 12 bytes read.
    for (size_t i = 0; i < 4; ++i) datagram[i] ^= datagram[4 + i] ^ datagram[8 + i];
    a->instance->onReceivePacket(datagram.data(), uint32_t(datagram.size()),
                                 reinterpret_cast<const sockaddr*>(&stationB->address()), sizeof(sockaddr_in),
                                 stationA->interfaceId());
  };
  // An IPv6 entry needs 16 address bytes and 2 port bytes after its flag byte, so 17 is one short.
  Bytes shortV6 = {0x80};
  shortV6.insert(shortV6.end(), 17, 1);
  redirect(shortV6);
  // A broken entry is not the same as an empty list: the source is not added as a candidate
  // either.
  EXPECT_EQ(session->candidateCount(), 0);
  // An IPv4 entry to port 40003 and an IPv6 one to [::1]:40002.
  redirect(
      {0x01, 127, 0, 0, 1, 0x9C, 0x43, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x9C, 0x42});
  EXPECT_EQ(session->candidateCount(), 2);
  sockaddr_in6 loopback6{};
  loopback6.sin6_family = AF_INET6;
  loopback6.sin6_addr = in6addr_loopback;
  loopback6.sin6_port = htons(40002);
  RTMFPUtil::Sockaddr expected6;
  expected6.setSockaddr(reinterpret_cast<const sockaddr*>(&loopback6));
  EXPECT_TRUE(session->isOpeningToAddress(&expected6));
}

TEST_F(SessionTest, ASimultaneousOpenKeepsTheSessionOfTheLowerCertificate) {
  Session* fromA = a->open("B-cert");
  Session* fromB = b->open("A-cert");
  // One of the two openings is going to be dropped from its list, so both are retained for the
  // state checks.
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
  // The losing session's exact state is left open here. What matters is that each side ends with
  // one open session, as counted below.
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
  // The effective timeout of RTMFP has a floor of 250 ms, and the short round trip on this wire
  // stays under it.
  EXPECT_EQ(session->control().effectiveRto(), 250u);
}

TEST_F(SessionTest, CloseHandshakes) {
  Session* session = openAToB();
  ASSERT_EQ(session->state(), Session::kOpen);
  // Both sessions leave their endpoints' lists before the test ends, so each is held by a
  // reference of its own.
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
  // Drops what A sends to B. A link is set for one direction, so tests that want silence both ways
  // set two.
  dead.loss = 1;
  wire->setLink(stationA, stationB, dead);
  session->close(Session::kCloseOrderly);
  wire->run(10000);
  EXPECT_EQ(session->state(), Session::kClosing);
  // An abort does not wait for the peer: the session is closed and out of the list when the call
  // returns, although B never heard the request.
  session->close(Session::kCloseAbort);
  EXPECT_EQ(session->state(), Session::kClosed);
  EXPECT_EQ(a->instance->sessionCount(), 0);
  session->release();
}

TEST_F(SessionTest, APingBeforeOpenEndsTheWalkUnanswered) {
  Session* session = a->open("C-cert");
  session->sendKeepalivePing();
  ASSERT_TRUE(session->keepaliveOutstanding());
  // The ping comes first in the packet, and a session that is not open stops there. The reply
  // behind it is not reached, so the mark stays until the reply arrives on its own.
  injectIntoA({{kChunkPing, {1, 2}}, {kChunkPingReply, {}}}, stationB->address(), kModeResponder);
  EXPECT_TRUE(session->keepaliveOutstanding());
  injectIntoA({{kChunkPingReply, {}}}, stationB->address(), kModeResponder);
  EXPECT_FALSE(session->keepaliveOutstanding());
  // A packet with the initiator's own mark is dropped whole.
  session->sendKeepalivePing();
  injectIntoA({{kChunkPingReply, {}}}, stationB->address(), kModeInitiator);
  EXPECT_TRUE(session->keepaliveOutstanding());
}

TEST_F(SessionTest, ACloseRequestOnAClosingSessionIsAcknowledgedAndTheStateStays) {
  Session* session = openAToB();
  session->retain();
  TestWire::LinkConditions dead;
  dead.loss = 1;
  wire->setLink(stationA, stationB, dead);
  session->close(Session::kCloseOrderly);
  wire->run(7000);
  // Counted right before the request is injected, so one more datagram within the next 10 ms is
  // the acknowledgement. It appears in the trace even though the link loses it, because sending is
  // what gets traced.
  const int32_t before = tracedFromTo(stationA->name(), stationB->name());
  injectIntoA({{kChunkSessionCloseRequest, {}}}, stationB->address());
  wire->run(10);
  EXPECT_EQ(tracedFromTo(stationA->name(), stationB->name()), before + 1);
  EXPECT_EQ(session->state(), Session::kClosing);
  // From another address it is refused.
  sockaddr_in elsewhere = stationB->address();
  // No station has port 40099. The session stays with the address it knows, and nothing more goes
  // out to B.
  elsewhere.sin_port = htons(40099);
  injectIntoA({{kChunkSessionCloseRequest, {}}}, elsewhere);
  wire->run(10);
  EXPECT_EQ(tracedFromTo(stationA->name(), stationB->name()), before + 1);
  session->release();
}

TEST_F(SessionTest, EchoesStopAfter32SecondsOfPeerSilence) {
  Session* session = openAToB();
  ASSERT_EQ(session->state(), Session::kOpen);
  const struct {
    uint32_t wait;
    bool echo;
  } steps[] = {{100, true}, {29000, true}, {3000, false}};
  for (const auto& step : steps) {
    wire->run(step.wait);
    // Builds a packet header without sending it, so the flags can be read directly. A's own mode
    // mark has to be there whether or not the echo is.
    a->instance->startPacket(kSessionPacketLimit, false);
    session->fillPacketHeader(false);
    EXPECT_EQ((a->instance->packetFlags() & kFlagTimestampEcho) != 0, step.echo) << step.wait;
    EXPECT_EQ(a->instance->packetFlags() & kFlagModeMask, kModeInitiator);
  }
}

TEST_F(SessionTest, AMovedPeerIsProbedAtMostOnceASecondAndAnswersHoldFor133Seconds) {
  Session* session = openAToB();
  ASSERT_EQ(session->state(), Session::kOpen);
  sockaddr_in moved = stationB->address();
  moved.sin_port = htons(40099);
  // Three packets from the new address in a row bring out one probe. After a further second the
  // next packet may trigger another.
  for (int i = 0; i < 3; ++i) injectIntoA({{kChunkPing, {}}}, moved);
  wire->run(10);
  EXPECT_EQ(tracedFromTo(stationA->name(), "?"), 1);
  wire->run(1000);
  // A walk that ends in 0xFF padding is complete too.
  injectIntoA({{kChunkPing, {}}, {kChunkPaddingFF, {0xFF, 0xFF}}}, moved);
  wire->run(10);
  EXPECT_EQ(tracedFromTo(stationA->name(), "?"), 2);

  // An answer: header (0, counter, seconds), then the digest over it, the
  // source's socket address and the endpoint secret.
  const AddressOf source(moved);
  // Builds what a peer at the new address would send back: six header bytes and a 32-byte digest,
  // 38 in total. The seconds are stored low byte first, and the digest input must use the same raw
  // socket address bytes the session will use.
  auto answer = [&](uint8_t counter, uint32_t seconds) {
    Bytes probe = {
        0, counter, uint8_t(seconds), uint8_t(seconds >> 8), uint8_t(seconds >> 16), uint8_t(seconds >> 24)};
    Bytes input = probe;
    const auto* raw = reinterpret_cast<const uint8_t*>(source.getSockaddr());
    input.insert(input.end(), raw, raw + source.sockaddrLength());
    input.insert(input.end(), a->instance->cookieSecret(),
                 a->instance->cookieSecret() + Instance::kCookieSecretLength);
    uint8_t digest[32];
    a->crypto.computeSHA256(input.data(), uint32_t(input.size()), digest);
    probe.insert(probe.end(), digest, digest + 32);
    return probe;
  };
  const uint32_t now = a->instance->tickCount();
  // Age is the difference of two unsigned tick counts, so subtracting more than the current tick
  // still gives the right age. 133 seconds is too old, 132 is accepted.
  EXPECT_FALSE(session->verifyAddressProbe(answer(9, now - 133).data(), 38, &source));
  EXPECT_TRUE(session->verifyAddressProbe(answer(9, now - 132).data(), 38, &source));
  // Counter 9 was used up by the accepted answer above, so it is refused now even with a fresh
  // time. The refused answer before that had not used it up.
  EXPECT_FALSE(session->verifyAddressProbe(answer(9, now).data(), 38, &source));
  Bytes forged = answer(10, now);
  forged.back() ^= 1;
  EXPECT_FALSE(session->verifyAddressProbe(forged.data(), 38, &source));
  // A valid answer with its last byte left off. Counter 10 is still unused after both refusals, so
  // it is the digest and the length that fail here.
  EXPECT_FALSE(session->verifyAddressProbe(answer(10, now).data(), 37, &source));

  // An accepted answer moves the session.
  injectIntoA({{kChunkPingReply, answer(11, now)}}, moved);
  const AddressOf movedAddress(moved);
  EXPECT_TRUE(session->peerAddress().isEqual(&movedAddress));
  EXPECT_EQ(a->instance->sessionForAddress(&movedAddress), session);
  // The round trip was measured on the old path, so the move discards it and the session has to
  // measure again.
  EXPECT_FALSE(session->control().rttMeasured());
}

TEST_F(SessionTest, TheRetransmissionLimitClosesASessionWhateverItsKeepalive) {
  Session* session = openAToB();
  session->retain();
  TestWire::LinkConditions dead;
  dead.loss = 1;
  wire->setLink(stationA, stationB, dead);
  session->sendKeepalivePing();
  // At 119 s the unanswered keepalive has not yet closed the session. Twelve seconds later the
  // limit has passed and the session has begun to close.
  wire->run(119000);
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_TRUE(session->keepaliveOutstanding());
  wire->run(12000);
  EXPECT_EQ(session->state(), Session::kClosing);
  session->release();
}

TEST_F(SessionTest, AForwardedIHelloIsAnsweredOnEveryInterface) {
  // Added before the opening, so B has two interfaces by the time the forwarded hello arrives.
  ASSERT_GT(stationB->addInterface(3), 0);
  openAToB();
  Session* responder = onlySessionOf(*b);
  ASSERT_EQ(responder->state(), Session::kOpen);
  // Forwarded by A: the initiator's discriminator, the reply address
  // 127.0.0.1:40077 and a tag, in a packet with A's mark.
  Bytes forwarded = {9, 'i', 'd', ':', 'B', '-', 'c', 'e', 'r', 't', 0x02, 127, 0, 0, 1, 0x9C, 0x8D};
  const Bytes tag = {'t', 'a', 'g'};
  forwarded.insert(forwarded.end(), tag.begin(), tag.end());
  Bytes datagram = {2,
                    0,
                    0,
                    0,
                    uint8_t(kFlagTimestamp | kModeInitiator),
                    0,
                    9,
                    kChunkForwardedIHello,
                    0,
                    uint8_t(forwarded.size())};
  datagram.insert(datagram.end(), forwarded.begin(), forwarded.end());
  for (size_t i = 0; i < 4; ++i) datagram[i] ^= datagram[4 + i] ^ datagram[8 + i];
  b->instance->onReceivePacket(datagram.data(), uint32_t(datagram.size()),
                               reinterpret_cast<const sockaddr*>(&stationA->address()), sizeof(sockaddr_in),
                               stationB->interfaceId());
  wire->run(10);
  int32_t answers = 0;
  int32_t onKind3 = 0;
  for (const std::string& line : wire->trace()) {
    // No station has port 40077, so the answers are the lines from B to "?". One is expected from
    // each of its two interfaces, which the kind in the trace tells apart.
    if (line.find(stationB->name() + ">? ") == std::string::npos) continue;
    ++answers;
    onKind3 += line.find(" kind 3") != std::string::npos;
  }
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(onKind3, 1);
}

TEST_F(SessionTest, KeyingAcceptsOneCookieChangeIgnoresEarlyRIKeyingAndHoldsTwelveDatagrams) {
  Session* session = a->open("B-cert");
  const AddressOf to(stationB->address());
  // An RIKeying while still opening ends the walk and changes nothing.
  const Bytes riKeying = {5, 0, 0, 0, 1, 'R', 'S'};
  injectIntoA({{kChunkRIKeying, riKeying}}, stationB->address(), kModeStartup);
  // No crypto work was queued, which shows the chunk was dropped before its contents were used.
  EXPECT_EQ(a->instance->workCount(), 0);
  EXPECT_EQ(session->state(), Session::kOpening);

  session->addCandidateAddress(&to, 0);
  // Steps of one millisecond stop the wire as soon as keying starts. A longer run could carry the
  // session on to open before the links are cut.
  for (int i = 0; i < 100 && session->state() != Session::kKeying; ++i) wire->run(1);
  ASSERT_EQ(session->state(), Session::kKeying);
  TestWire::LinkConditions dead;
  dead.loss = 1;
  // Both directions are cut so the real handshake cannot complete. From here on the injected
  // chunks alone act on the session.
  wire->setLink(stationA, stationB, dead);
  wire->setLink(stationB, stationA, dead);

  const Bytes change = {2, 'o', 'l', 'n', 'e', 'w'};
  injectIntoA({{kChunkCookieChange, change}}, stationB->address(), kModeStartup);
  // The payload built for the old cookie is dropped at once, and the new one is there after the
  // wire has run.
  EXPECT_EQ(session->keyingPayload(), nullptr);
  wire->run(10);
  ASSERT_NE(session->keyingPayload(), nullptr);
  const Bytes rebuilt(session->keyingPayload()->bytes(),
                      session->keyingPayload()->bytes() + session->keyingPayload()->length());
  // The first four bytes are skipped. After them come the cookie's length, 3, and the new cookie
  // itself.
  EXPECT_EQ(Bytes(rebuilt.begin() + 4, rebuilt.begin() + 8), (Bytes{3, 'n', 'e', 'w'}));
  // A second change is ignored, so the payload must still be byte for byte the one built for
  // "new".
  injectIntoA({{kChunkCookieChange, {2, 'n', 'e', 'w', 'e', 'r'}}}, stationB->address(), kModeStartup);
  wire->run(10);
  EXPECT_EQ(Bytes(session->keyingPayload()->bytes(),
                  session->keyingPayload()->bytes() + session->keyingPayload()->length()),
            rebuilt);

  const uint8_t datagram[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Packets that arrive before the key is ready are held for later. Of the 15 offered, the first
  // 12 fill the store and the count stops there.
  for (int i = 0; i < 15; ++i) session->onUndecryptablePacket(&to, stationA->interfaceId(), datagram, 8);
  EXPECT_EQ(session->heldDatagramCount(), 12);
}

TEST_F(SessionTest, OneDataPacketIsAcknowledgedAfterAbout200MsAndTheSecondAtOnce) {
  Session* session = openAToB();
  ASSERT_EQ(session->state(), Session::kOpen);
  OwingFlows flows;
  // The flows live on the stack and the session outlives them until TearDown, so the pointer must
  // be taken back at the end of the test.
  session->setFlows(&flows);
  const Bytes userData = {0x00, 1, 1, 0, 'x'};
  const uint32_t start = wire->now();
  injectIntoA({{kChunkUserData, userData}}, stationB->address());
  wire->run(500);
  ASSERT_EQ(flows.ackTimes.size(), 1u);
  // A single packet waits for the acknowledgement timer. One millisecond either way allows for the
  // steps of the wire.
  EXPECT_GE(flows.ackTimes[0] - start, 199u);
  EXPECT_LE(flows.ackTimes[0] - start, 201u);

  const uint32_t second = wire->now();
  // The first of these two would wait 200 ms like the one before. The second makes the
  // acknowledgement due at once, and one chunk answers both.
  injectIntoA({{kChunkUserData, userData}}, stationB->address());
  injectIntoA({{kChunkUserData, userData}}, stationB->address());
  wire->run(50);
  ASSERT_EQ(flows.ackTimes.size(), 2u);
  EXPECT_LT(flows.ackTimes[1] - second, 5u);
  EXPECT_EQ(flows.fragments, 3);
  // Next User Data without a predecessor ends the walk.
  injectIntoA({{kChunkNextUserData, {0x00, 'y'}}, {kChunkUserData, userData}}, stationB->address());
  // The valid User Data behind it is not delivered either, so the count stays at three.
  EXPECT_EQ(flows.fragments, 3);
  session->setFlows(nullptr);
}

TEST_F(SessionTest, TheHandshakeRunsOverUdpOnLoopback) {
  // The wire endpoints are not needed here. The stations and the wire stay, because TearDown
  // detaches the stations again.
  stationA->detach();
  stationB->detach();
  a.reset();
  b.reset();
  UdpPlatformAdapter udpA(false);
  UdpPlatformAdapter udpB(false);
  ASSERT_TRUE(udpA.isOpen() && udpB.isOpen());
  // Declared after the UDP adapters and so destroyed before them, which keeps each instance's
  // platform in existence until the instance is released.
  Endpoint nearSide(&udpA, "A-cert");
  Endpoint farSide(&udpB, "B-cert");
  udpA.attach(nearSide.instance);
  udpB.attach(farSide.instance);
  Session* session = nearSide.open("B-cert");
  RTMFPUtil::Sockaddr to;
  to.setSockaddr(udpB.address());
  session->addCandidateAddress(&to, 0);
  UdpPlatformAdapter* const adapters[] = {&udpA, &udpB};
  // Services both sockets until the initiator is open or five seconds are over. The responder has
  // finished its side by then, since the initiator opens on the responder's answer.
  ASSERT_TRUE(UdpPlatformAdapter::run(adapters, 5000, [&] { return session->state() == Session::kOpen; }));
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_EQ(farSide.countInState(Session::kOpen), 1);
  udpA.detach();
  udpB.detach();
}

}  // namespace
}  // namespace RTMFP::test
