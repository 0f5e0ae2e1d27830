// The groups controller on the transport's test wire: join messages accepted
// or refused by their group, proof and target (proofs made by openssl), group
// addresses against sha256sum, group flows classified by their metadata, and
// choke passes on the virtual clock.
#include "net/p2p/groups/core/GroupsController.h"

#include "net/p2p/groups/core/JoinMessage.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::UINT256;
using RTMFPUtil::test::hexOf;
using RTMFPUtil::test::toolLines;

Bytes bytesOfHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The last word of openssl's or sha256sum's line for the bytes of a text.
std::string digestByTool(const std::string& command) {
  const auto lines = toolLines("sh", "-c '" + command + "'");
  if (lines.empty()) return {};
  const std::string& line = lines.back();
  const size_t equals = line.rfind("= ");
  return equals != std::string::npos ? line.substr(equals + 2) : line.substr(0, line.find(' '));
}

// An endpoint of the wire with its own groups controller.
struct GroupEndpoint {
  GroupEndpoint(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate) {
    instance = new Instance(platform, &api, &crypto, &metadata);
    instance->setGroupsControllerMaker(&maker);
  }
  ~GroupEndpoint() {
    instance->release();
    maker.neighbors.releaseAll();
  }
  GroupsController* controller() { return static_cast<GroupsController*>(instance->groupsController()); }
  Group* openGroup(const std::string& id, const char* key = nullptr) {
    return static_cast<Group*>(
        instance->openGroup(id.c_str(), key, static_cast<IGroupAPIAdapter*>(&user), nullptr));
  }

  GroupCrypto crypto;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  ControllerMaker maker;
  RecordingGroupUser user;
  Instance* instance;
};

// A send flow's owner that records nothing but keeps the flow's kind.
class QuietOwner : public IGroupFlowOwner {
 public:
  bool acceptGroupFlow(uint32_t, RecvFlow*) override { return false; }
  void onGroupFlowMessage(uint32_t, RecvFlow*, const uint8_t*, uint32_t) override {}
  void onGroupRecvFlowEnded(uint32_t, RecvFlow*) override {}
  bool onGroupFlowWritable(uint32_t, SendFlow*) override { return false; }
  void onGroupSendFlowFailed(uint32_t, SendFlow*, uint32_t code) override { failures.push_back(code); }
  std::vector<uint32_t> failures;
};

class ControllerWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(283);
    stationA = wire->addStation();
    stationB = wire->addStation();
    a = std::make_unique<GroupEndpoint>(stationA, "A-cert");
    b = std::make_unique<GroupEndpoint>(stationB, "B-cert");
    stationA->attach(a->instance);
    stationB->attach(b->instance);
    ASSERT_TRUE(a->instance->enableGroups());
    ASSERT_TRUE(b->instance->enableGroups());
    session = a->instance->newSession();
    const std::string id = "id:B-cert";
    RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
    session->startOpening(&discriminator);
    session->release();
    RTMFPUtil::Sockaddr to;
    to.setSockaddr(reinterpret_cast<const sockaddr*>(&stationB->address()));
    session->addCandidateAddress(&to, 0);
    wire->run(2000);
    ASSERT_EQ(session->state(), Session::kOpen);
  }
  void TearDown() override {
    a->instance->close(Session::kCloseAbort);
    b->instance->close(Session::kCloseAbort);
    wire->run(1000);
    stationA->detach();
    stationB->detach();
    a.reset();
    b.reset();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  // A's control flow to B carrying the message as its first; answers the
  // flow (the session holds it).
  SendFlow* sendFirstMessage(const Bytes& message) {
    SendFlow* flow = a->controller()->openFlow(kGroupMetadataControl, session, nullptr, 0, 65536, 3, &owner);
    EXPECT_NE(flow, nullptr);
    if (!flow) return nullptr;
    flow->setKind(kGroupFlowControl);
    EXPECT_TRUE(flow->write(message.data(), uint32_t(message.size())));
    wire->run(3000);
    return flow;
  }
  static Bytes joinOf(const std::string& groupId, const Bytes* proof, const std::string* target) {
    RTMFPUtil::Data id(groupId.data(), uint32_t(groupId.size()), 0);
    RTMFPUtil::Data proofData(proof ? proof->data() : nullptr, proof ? uint32_t(proof->size()) : 0, 0);
    RTMFPUtil::Data targetData(target ? target->data() : nullptr, target ? uint32_t(target->size()) : 0, 0);
    RTMFPUtil::Data message;
    EXPECT_TRUE(
        JoinMessage::append(&id, proof ? &proofData : nullptr, target ? &targetData : nullptr, &message));
    return Bytes(message.bytes(), message.bytes() + message.length());
  }
  // The proof B expects under the key: openssl's HMAC-SHA-256 of B's near
  // nonce.
  static Bytes opensslProof(const std::string& key) {
    return bytesOfHex(
        digestByTool("printf %s " + GroupCrypto::nonceOf("B-cert") + " | openssl dgst -sha256 -hmac " + key));
  }

  std::unique_ptr<TestWire> wire;
  TestWire::Station* stationA = nullptr;
  TestWire::Station* stationB = nullptr;
  std::unique_ptr<GroupEndpoint> a;
  std::unique_ptr<GroupEndpoint> b;
  Session* session = nullptr;
  QuietOwner owner;
};

TEST_F(ControllerWireTest, JoinMessagesAreAcceptedOrRefusedByGroupProofAndTarget) {
  ASSERT_NE(b->openGroup(std::string("\xAB\xCD", 2)), nullptr);
  ASSERT_NE(b->openGroup("keyed", "secret-key"), nullptr);
  const Bytes proof = opensslProof("secret-key");
  ASSERT_EQ(proof.size(), 32u);
  Bytes wrongProof = proof;
  wrongProof[31] ^= 1;
  const std::string local = "id:B-cert";
  const std::string foreign = "id:C-cert";
  struct Case {
    const char* name;
    Bytes message;
    bool attached;
  };
  const Case cases[] = {
      {"AB CD, options ended by 0", {0x01, 0x03, 0x00, 0xAB, 0xCD, 0x00}, true},
      {"AB CD, options ended by the message", {0x01, 0x03, 0x00, 0xAB, 0xCD}, true},
      {"an unknown group", {0x01, 0x03, 0x00, 0xAB, 0xCE, 0x00}, false},
      {"keyed without a proof", joinOf("keyed", nullptr, nullptr), false},
      {"keyed with a wrong proof", joinOf("keyed", &wrongProof, nullptr), false},
      {"keyed with openssl's proof", joinOf("keyed", &proof, nullptr), true},
      {"keyed, proof and own target", joinOf("keyed", &proof, &local), true},
      {"a foreign target", joinOf("keyed", &proof, &foreign), false},
      {"not a join", {0x02, 0x03, 0x00, 0xAB, 0xCD}, false},
      {"a length past the end", {0x01, 0x04, 0x00, 0xAB, 0xCD}, false},
      {"no group ID", {0x01, 0x03, 0x05, 0xAB, 0xCD}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->maker.neighbors.log.clear();
    for (ScriptedNeighbor* made : b->maker.neighbors.made) made->close();
    SendFlow* flow = sendFirstMessage(c.message);
    ASSERT_NE(flow, nullptr);
    const bool attached = b->maker.neighbors.log.find("attach(id:A-cert)") != std::string::npos;
    EXPECT_EQ(attached, c.attached) << b->maker.neighbors.log;
    EXPECT_EQ(flow->exceptionReceived(), !c.attached) << "a refused join closes the flow";
    if (c.attached) {
      EXPECT_EQ(b->maker.neighbors.last()->control->kind(), uint32_t(kGroupFlowControl));
    }
    flow->close();
  }
}

TEST_F(ControllerWireTest, AForeignTargetOpensTheNeighbourButNotThroughThatFlow) {
  ASSERT_NE(b->openGroup("G"), nullptr);
  const std::string foreign = "id:C-cert";
  SendFlow* flow = sendFirstMessage(joinOf("G", nullptr, &foreign));
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(b->maker.neighbors.log, "openControl(id:A-cert,flow) ");
  EXPECT_TRUE(flow->exceptionReceived());
}

TEST_F(ControllerWireTest, JoinsCutAtEveryByteNeverAttachAndNeverCrash) {
  ASSERT_NE(b->openGroup("keyed", "k"), nullptr);
  const Bytes proof = opensslProof("k");
  const std::string local = "id:B-cert";
  const Bytes whole = joinOf("keyed", &proof, &local);
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    JoinMessage join;
    const bool read = join.read(whole.data(), uint32_t(cut));
    // Only cuts at an option's end read; without the whole proof they fail
    // at the proof check.
    if (read) {
      EXPECT_TRUE(join.groupId.present);
    }
  }
  JoinMessage join;
  ASSERT_TRUE(join.read(whole.data(), uint32_t(whole.size())));
  EXPECT_EQ(join.proof.length, 32u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(join.target.bytes), join.target.length), local);
  // Over the wire every cut is refused but the one at the end of the proof
  // option, which is a whole join without a target.
  const size_t proofEnd = whole.size() - (2 + local.size());
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    for (ScriptedNeighbor* made : b->maker.neighbors.made) made->close();
    b->maker.neighbors.log.clear();
    SendFlow* flow = sendFirstMessage(Bytes(whole.begin(), whole.begin() + long(cut)));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->exceptionReceived(), cut != proofEnd);
    EXPECT_EQ(b->maker.neighbors.log.find("attach") != std::string::npos, cut == proofEnd);
    flow->close();
  }
}

TEST_F(ControllerWireTest, RepeatedJoinsFromOnePeerAttachOneControlFlow) {
  ASSERT_NE(b->openGroup("G"), nullptr);
  const Bytes join = joinOf("G", nullptr, nullptr);
  SendFlow* first = sendFirstMessage(join);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->exceptionReceived());
  for (int i = 0; i < 5; ++i) {
    SendFlow* again = sendFirstMessage(join);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->exceptionReceived()) << "the neighbour has its control flow";
    again->close();
  }
  EXPECT_EQ(b->maker.neighbors.made.size(), 1u);
  // A second join on the attached flow goes to the neighbour as a message.
  ASSERT_TRUE(first->write(join.data(), uint32_t(join.size())));
  wire->run(1000);
  ASSERT_EQ(b->maker.neighbors.last()->messages.size(), 1u);
  EXPECT_EQ(b->maker.neighbors.last()->messages[0].kind, uint32_t(kGroupFlowControl));
}

TEST_F(ControllerWireTest, GroupAddressesAreTheSha256OfThePeerIdBytes) {
  const std::string expectedLocal = digestByTool("printf %s id:B-cert | sha256sum");
  uint8_t bytes[32];
  b->controller()->localAddress().getBytes(bytes);
  EXPECT_EQ(hexOf(bytes, 32), expectedLocal);

  // The basic crypto adapter: a peer ID text's binary form (option 0x0f and
  // the 32 bytes) and its address.
  const std::string peerIdText = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  BasicCryptoAdapter basic(false, nullptr, nullptr, reinterpret_cast<const uint8_t*>("0123456789abcdef"));
  uint8_t* encoded = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(basic.encodePeerIdText(peerIdText.c_str(), &encoded, &length));
  ASSERT_EQ(length, 34u);
  EXPECT_EQ(hexOf(encoded, length), "210f" + peerIdText);
  UINT256 address;
  ASSERT_TRUE(basic.hashToGroupAddress(encoded, length, &address));
  rtmfpFree(encoded);
  address.getBytes(bytes);
  RTMFPUtil::test::TempFile file(bytesOfHex("210f" + peerIdText));
  EXPECT_EQ(hexOf(bytes, 32), digestByTool("sha256sum " + file.path()));
  EXPECT_FALSE(basic.encodePeerIdText("0g", &encoded, &length));
  EXPECT_FALSE(basic.encodePeerIdText("abc", &encoded, &length));
}

TEST_F(ControllerWireTest, FlowsOfUnknownTypesOrWithoutAnOwnerAreRefused) {
  ASSERT_NE(b->openGroup("G"), nullptr);
  // Type 29 (directed sends) needs the neighbour of an associated control
  // flow; 99 is no group type.
  for (uint32_t type : {uint32_t(kGroupMetadataDirected), 99u}) {
    SendFlow* flow = a->controller()->openFlow(type, session, nullptr, 0, 65536, 3, &owner);
    ASSERT_NE(flow, nullptr);
    flow->setKind(kGroupFlowDirected);
    const uint8_t byte = 0x0c;
    ASSERT_TRUE(flow->write(&byte, 1));
    wire->run(3000);
    EXPECT_TRUE(flow->exceptionReceived()) << type;
    flow->close();
  }
  EXPECT_TRUE(b->maker.neighbors.made.empty());
}

// Choke passes over registered neighbours on the virtual clock: the first
// after 1000 ms, then every 10000 ms.
class ChokeTest : public ControllerWireTest {
 protected:
  // Neighbours of B's group, each registered under a control flow of its
  // own, with the replication rates given.
  void addCandidates(const std::vector<double>& sendRates, const std::vector<double>& receiveRates) {
    Group* group = b->openGroup("G");
    ASSERT_NE(group, nullptr);
    for (size_t i = 0; i < sendRates.size(); ++i) {
      RTMFPUtil::Data* id = newData("id:N" + std::to_string(i));
      auto* neighbor = new ScriptedNeighbor(group, id, &b->maker.neighbors.log);
      id->release();
      neighbor->wantsObjects = true;
      neighbor->rates[kRateReplicationSend] = sendRates[i];
      neighbor->rates[kRateReplicationReceive] = receiveRates[i];
      SendFlow* flow =
          b->controller()->openFlow(kGroupMetadataReplication, responder(), nullptr, 0, 65536, 3, neighbor);
      ASSERT_NE(flow, nullptr);
      b->controller()->addNeighbor(neighbor, flow);
      neighbors.push_back(neighbor);
      neighbor->release();  // the registry holds it
    }
  }
  Session* responder() { return static_cast<Session*>(b->instance->sessionForID(2)); }
  std::string served() {
    std::string names;
    for (size_t i = 0; i < neighbors.size(); ++i) names += neighbors[i]->unchoked ? char('0' + i) : '.';
    return names;
  }
  std::vector<ScriptedNeighbor*> neighbors;  // borrowed from the registry
};

TEST_F(ChokeTest, TwoCandidatesAreBothServedByRate) {
  addCandidates({10, 20}, {0, 0});
  // The first pass ran 1000 ms after the start, before the candidates; the
  // next one comes 10000 ms after it.
  wire->run(8900);
  EXPECT_EQ(served(), "..");
  wire->run(100);
  EXPECT_EQ(served(), "01");
  EXPECT_EQ(b->controller()->servedCount(), 2u);
}

TEST_F(ChokeTest, OfFiveTheThreeFastestGoByRateAndOneMoreByOptimism) {
  addCandidates({50, 10, 40, 20, 30}, {1, 2, 3, 4, 5});
  wire->run(9000);
  EXPECT_EQ(b->controller()->servedCount(), 4u);
  // Candidates 0, 2 and 4 are the fastest senders; of 1 and 3 the lower
  // optimism rank is served too.
  const std::string first = served();
  EXPECT_EQ(first.substr(0, 1) + first.substr(2, 1) + first.substr(4, 1), "024");
  const bool oneServed = first[1] == '1';
  EXPECT_NE(oneServed, first[3] == '3');
  EXPECT_EQ(oneServed, neighbors[1]->optimismRank() < neighbors[3]->optimismRank());

  // Ten seconds on the next pass draws new ranks; a group wanting objects
  // ranks by receive rates: 4, 3 and 2 by rate.
  RTMFPUtil::Data id("G", 1, 0);
  b->controller()->findGroup(&id)->wantSet().addRange(1, 5);
  wire->run(10000);
  const std::string second = served();
  EXPECT_EQ(second.substr(2), "234");
  EXPECT_EQ(b->controller()->servedCount(), 4u);

  // A neighbour no longer interested is choked.
  neighbors[4]->wantsObjects = false;
  wire->run(10000);
  EXPECT_EQ(served()[4], '.');
  EXPECT_EQ(b->controller()->servedCount(), 4u);
}

}  // namespace
}  // namespace RTMFP::test
