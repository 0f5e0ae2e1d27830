// A flood of initiators, each an endpoint at its own address on the test
// wire, all opening to one responder at once: at every moment the responder
// keeps at most its session limit of sessions and its handshake limit of
// handshakes (counted where the handshakes pile up, while their IIKeyings
// wait for verification), refuses the rest's IIKeyings without keeping
// anything of them, and the sessions it does keep open on both sides.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/p2p/transport/tests/FlowFixture.h"

namespace RTMFP::test {
namespace {

// The responder's crypto adapter: each verification of an initiator's
// certificate notes what the endpoint holds at that moment.
class CountingCrypto : public HandshakeCrypto {
 public:
  using HandshakeCrypto::HandshakeCrypto;
  bool acceptCertificate(CryptoCert* certificate, int32_t first, int32_t second) override {
    if (instance) {
      mostHandshakes = std::max(mostHandshakes, instance->handshakeCount());
      mostSessions = std::max(mostSessions, instance->sessionCount());
    }
    return HandshakeCrypto::acceptCertificate(certificate, first, second);
  }
  Instance* instance = nullptr;
  int32_t mostHandshakes = 0;
  int32_t mostSessions = 0;
};

struct Responder {
  explicit Responder(IPlatformAdapter* platform) : crypto("R-cert", 7) {
    instance = new Instance(platform, &user, &crypto, &metadata);
    crypto.instance = instance;
  }
  ~Responder() { instance->release(); }

  CountingCrypto crypto;
  RecordingUser user;
  RTMPMetadataAdapter metadata{true};
  Instance* instance;
};

class SessionLimitWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  static constexpr int32_t kInitiators = 40;
  static constexpr int32_t kSessionLimit = 8;
  static constexpr int32_t kHandshakeLimit = 3;

  void TearDown() override {
    for (TestWire::Station* station : stations) station->detach();
    initiators.clear();
    responder.reset();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }

  std::unique_ptr<TestWire> wire;
  std::vector<TestWire::Station*> stations;
  std::unique_ptr<Responder> responder;
  std::vector<std::unique_ptr<FlowEndpoint>> initiators;
};

TEST_F(SessionLimitWireTest, AFloodOfInitiatorsKeepsSessionsAndHandshakesWithinTheLimits) {
  wire = std::make_unique<TestWire>(283);
  TestWire::LinkConditions link;
  link.delay = 5;
  wire->setDefaultConditions(link);
  stations.push_back(wire->addStation());
  responder = std::make_unique<Responder>(stations[0]);
  stations[0]->attach(responder->instance);
  responder->instance->setSessionLimit(kSessionLimit);
  responder->instance->setHandshakeLimit(kHandshakeLimit);

  RTMFPUtil::Sockaddr to;
  to.setSockaddr(reinterpret_cast<const sockaddr*>(&stations[0]->address()));
  const std::string id = "id:R-cert";
  RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
  for (int32_t i = 0; i < kInitiators; ++i) {
    stations.push_back(wire->addStation());
    initiators.push_back(std::make_unique<FlowEndpoint>(stations.back(), "I" + std::to_string(i) + "-cert"));
    stations.back()->attach(initiators.back()->instance);
    Session* opening = initiators.back()->instance->newSession();
    opening->startOpening(&discriminator);
    opening->addCandidateAddress(&to, 0);
    opening->release();  // the initiator's endpoint holds it
  }
  int32_t mostQueued = 0;
  for (int32_t step = 0; step < 3000; ++step) {
    wire->run(10);
    mostQueued = std::max(mostQueued, responder->instance->noSession()->queuedChunks());
    ASSERT_LE(responder->instance->sessionCount(), kSessionLimit);
  }
  const Instance& endpoint = *responder->instance;
  EXPECT_EQ(endpoint.sessionCount(), kSessionLimit) << "the refused retry until the limit is full";
  EXPECT_GT(responder->crypto.mostHandshakes, 1) << "the flood did pile up handshakes";
  EXPECT_LE(responder->crypto.mostHandshakes, kHandshakeLimit);
  EXPECT_LE(responder->crypto.mostSessions, kSessionLimit);
  EXPECT_EQ(endpoint.handshakeCount(), 0);
  EXPECT_GT(endpoint.refusedInitiators(), 0u);
  EXPECT_LE(mostQueued, NoSession::kMaxQueuedChunks);
  const auto open = std::count_if(initiators.begin(), initiators.end(), [](const auto& initiator) {
    return initiator->instance->sessionCount() > 0 &&
           static_cast<Session*>(initiator->instance->sessionForID(2))->state() == Session::kOpen;
  });
  EXPECT_EQ(open, kSessionLimit) << "every session the responder keeps is open at its initiator";
}

}  // namespace
}  // namespace RTMFP::test
