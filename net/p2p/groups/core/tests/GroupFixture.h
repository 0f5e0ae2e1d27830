// Shared pieces of the group core's tests: a crypto adapter with real
// digests and group addresses (SHA-256 of the peer ID bytes) and a fixed
// near nonce per endpoint, a scripted neighbour and its maker, real
// neighbours that record what arrives, a group user that records its events,
// and a fixture with one endpoint and controller.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/tests/EndpointFixture.h"
#include "net/p2p/transport/tests/HandshakeCrypto.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFP::test {

using Bytes = std::vector<uint8_t>;

// Peer IDs are "id:" and the certificate text (the endpoint discriminator of
// the handshake adapter); the near nonce is "nonce:" and the certificate,
// padded with dots to 32 bytes.
class GroupCrypto : public HandshakeCrypto {
 public:
  explicit GroupCrypto(std::string certificate, uint32_t seed = 283)
      : HandshakeCrypto(std::move(certificate), seed) {}

  static std::string nonceOf(const std::string& certificate) {
    std::string nonce = "nonce:" + certificate;
    nonce.resize(32, '.');
    return nonce;
  }
  int32_t getNearNonce(uint8_t* buffer, uint32_t size, SessionKey*) override {
    const std::string nonce = nonceOf(near);
    if (!buffer) return int32_t(nonce.size());
    if (size < nonce.size()) return -1;
    std::memcpy(buffer, nonce.data(), nonce.size());
    return int32_t(nonce.size());
  }
  // The far nonce: the near nonce of the peer the test names.
  int32_t getFarNonce(uint8_t* buffer, uint32_t size, SessionKey*) override {
    if (far.empty()) return -1;
    const std::string nonce = nonceOf(far);
    if (!buffer) return int32_t(nonce.size());
    if (size < nonce.size()) return -1;
    std::memcpy(buffer, nonce.data(), nonce.size());
    return int32_t(nonce.size());
  }
  bool computeHMACSHA256(const uint8_t* key, uint32_t keyLength, const uint8_t* message,
                         uint32_t messageLength, uint8_t* output) override {
    return RTMFPUtil::hmacSHA256(key, keyLength, message, messageLength, output);
  }
  bool encodePeerIdText(const char* text, uint8_t** bytes, uint32_t* length) override {
    if (!text || !*text) return false;
    *bytes = copyOut(std::string("id:") + text, length);
    return true;
  }
  bool decodePeerIdText(const uint8_t* bytes, uint32_t length, char** text) override {
    const std::string id = bytes ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
    if (id.size() <= 3 || id.compare(0, 3, "id:") != 0) return false;
    uint32_t copied = 0;
    *text = reinterpret_cast<char*>(copyOut(id.substr(3), &copied));
    (*text)[copied] = 0;
    return true;
  }
  bool hashToGroupAddress(const uint8_t* bytes, uint32_t length, RTMFPUtil::UINT256* address) override {
    uint8_t digest[32];
    if (!bytes || !computeSHA256(bytes, length, digest)) return false;
    address->setBytes(digest);
    return true;
  }
  std::string far;

  bool getNearGroupAddress(RTMFPUtil::UINT256* address) override {
    const std::string id = "id:" + near;
    return hashToGroupAddress(reinterpret_cast<const uint8_t*>(id.data()), uint32_t(id.size()), address);
  }
};

inline RTMFPUtil::Data* newData(const std::string& text) {
  return new RTMFPUtil::Data(text.data(), uint32_t(text.size()), 0);
}
inline std::string textOf(const RTMFPUtil::Data* data) {
  return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string();
}
inline RTMFPUtil::UINT256 addressOf(const std::string& peerId) {
  uint8_t digest[32];
  RTMFPUtil::sha256Digest(reinterpret_cast<const uint8_t*>(peerId.data()), uint32_t(peerId.size()), digest);
  RTMFPUtil::UINT256 address;
  address.setBytes(digest);
  return address;
}

// A neighbour whose answers the test sets; it tells its group when the test
// opens or closes it, and logs what the controller asks of it.
class ScriptedNeighbor : public Neighbor {
 public:
  ScriptedNeighbor(Group* group, RTMFPUtil::Data* peerId, std::string* log)
      : Neighbor(group, peerId), m_log(log) {}
  ~ScriptedNeighbor() override { RTMFPUtil::releaseObject(control); }

  // The link comes up: the group records it.
  void open() {
    opened = true;
    group()->neighborOpened(this, peerId());
  }

  bool openControl(RecvFlow* incoming) override {
    *m_log += "openControl(" + textOf(peerId()) + (incoming ? ",flow) " : ") ");
    if (!opensControl) close();
    return opensControl;
  }
  bool attachControl(RecvFlow* flow) override {
    if (control) return false;
    control = static_cast<RecvFlow*>(flow->retain());
    flow->setKind(kGroupFlowControl);
    flow->setUserContext(flowContextOf(this));
    *m_log += "attach(" + textOf(peerId()) + ") ";
    return true;
  }
  void close() override {
    if (closed) return;
    closed = true;
    RTMFPUtil::ReleasePool pool;
    pool.autorelease(retain());
    if (control) {
      // The flow no longer reports to this neighbour.
      control->setUserContext(nullptr);
      control->close();
      pool.autorelease(control);
      control = nullptr;
    }
    group()->neighborClosed(this, peerId(), opened);
  }
  bool isOpen() const override { return opened && !closed; }
  bool receivesNearest() const override { return nearest; }
  void addCandidateAddresses(const RTMFPUtil::List* addresses) override { candidates += addresses->count(); }
  bool currentAddress(RTMFPUtil::Sockaddr*) const override { return false; }
  uint32_t roundTripTime() const override { return rtt; }
  CryptoIdentity* copyFarIdentity() const override { return nullptr; }
  double flowRate(NeighborFlowRate which) const override { return rates[which]; }
  bool peerWantsObjects() const override { return wantsObjects; }
  void unchokePeer() override { unchoked = true; }
  void chokePeer() override { unchoked = false; }
  void sendReceiveMode() override { ++modeAnnouncements; }
  bool sendTo(const uint8_t* bytes, uint32_t length, const int32_t*) override {
    sent.emplace_back(bytes, bytes + length);
    return sends;
  }

  bool acceptGroupFlow(uint32_t, RecvFlow*) override { return false; }
  void onGroupFlowMessage(uint32_t kind, RecvFlow*, const uint8_t* bytes, uint32_t length) override {
    messages.push_back({kind, Bytes(bytes, bytes + length)});
  }
  void onGroupRecvFlowEnded(uint32_t, RecvFlow*) override {}
  bool onGroupFlowWritable(uint32_t, SendFlow*) override { return false; }
  void onGroupSendFlowFailed(uint32_t, SendFlow*, uint32_t) override {}

  struct Message {
    uint32_t kind;
    Bytes bytes;
  };
  bool opensControl = true;
  bool opened = false;
  bool closed = false;
  bool nearest = true;
  bool wantsObjects = false;
  bool unchoked = false;
  bool sends = true;
  std::vector<Bytes> sent;
  uint32_t rtt = 0;
  int32_t candidates = 0;
  int32_t modeAnnouncements = 0;
  double rates[kNeighborFlowRateCount] = {};
  RecvFlow* control = nullptr;
  std::vector<Message> messages;

 private:
  std::string* m_log;
};

class ScriptedNeighborMaker : public INeighborMaker {
 public:
  Neighbor* makeNeighbor(Group* group, RTMFPUtil::Data* peerId) override {
    auto* neighbor = new ScriptedNeighbor(group, peerId, &log);
    neighbor->opensControl = opensControl;
    made.push_back(static_cast<ScriptedNeighbor*>(neighbor->retain()));
    return neighbor;
  }
  // Before the heap goes.
  void releaseAll() {
    for (ScriptedNeighbor* neighbor : made) neighbor->release();
    made.clear();
  }
  ScriptedNeighbor* last() const { return made.empty() ? nullptr : made.back(); }

  bool opensControl = true;
  std::string log;
  std::vector<ScriptedNeighbor*> made;  // one reference each
};

// Real neighbours that, while `recording` is set, note every group-flow
// message they receive (kind, arrival time in ms, bytes) before handling it.
class RecordingNeighborMaker : public INeighborMaker {
 public:
  struct Received {
    uint32_t kind;
    uint32_t time;
    Bytes bytes;
  };
  class RecordingNeighbor : public Neighbor {
   public:
    RecordingNeighbor(Group* group, RTMFPUtil::Data* peerId, RecordingNeighborMaker* maker)
        : Neighbor(group, peerId), m_maker(maker) {}
    void onGroupFlowMessage(uint32_t kind, RecvFlow* flow, const uint8_t* bytes, uint32_t length) override {
      if (m_maker->recording && bytes) {
        m_maker->received.push_back({kind, m_maker->clock->getCurrentTime(), Bytes(bytes, bytes + length)});
      }
      Neighbor::onGroupFlowMessage(kind, flow, bytes, length);
    }

   private:
    RecordingNeighborMaker* m_maker;
  };
  Neighbor* makeNeighbor(Group* group, RTMFPUtil::Data* peerId) override {
    return new RecordingNeighbor(group, peerId, this);
  }
  // The messages of one flow kind whose first byte is the type.
  std::vector<Received> of(uint32_t kind, uint8_t type) const {
    std::vector<Received> found;
    for (const Received& message : received) {
      if (message.kind == kind && !message.bytes.empty() && message.bytes[0] == type)
        found.push_back(message);
    }
    return found;
  }
  IPlatformAdapter* clock = nullptr;
  bool recording = false;
  std::vector<Received> received;
};

class RecordingGroupUser : public IGroupAPIAdapter {
 public:
  void onGroupClosed(Group*, void*) override { log += "closed "; }
  void onNeighborConnected(Group*, void*, const RTMFPUtil::UINT256&, CryptoIdentity*) override {
    log += "up ";
  }
  void onNeighborDisconnected(Group*, void*, const RTMFPUtil::UINT256&, CryptoIdentity*) override {
    log += "down ";
  }
  void onLocalCoverageChanged(Group*, void*) override { log += "coverage "; }
  bool onObjectFetched(Group*, void*, uint64_t, const uint8_t*, uint32_t) override {
    log += "fetched ";
    return true;
  }
  void onObjectFetchFailed(Group*, void*, uint64_t) override { log += "failed "; }
  std::string log;
};

// The groups controller of an endpoint, made through the endpoint.
class ControllerMaker : public IGroupsControllerMaker {
 public:
  IGroupsController* makeGroupsController(Instance* instance) override {
    if (refuse) return nullptr;
    return new GroupsController(instance, &neighbors);
  }
  bool refuse = false;
  ScriptedNeighborMaker neighbors;
};

// One endpoint (on a recording platform) with its groups controller.
class GroupTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    instance = new Instance(&platform, &api, &crypto, &metadata);
    instance->setGroupsControllerMaker(&maker);
    ASSERT_TRUE(instance->enableGroups());
    controller = static_cast<GroupsController*>(instance->groupsController());
  }
  void TearDown() override {
    instance->close(Session::kCloseAbort);
    instance->release();
    maker.neighbors.releaseAll();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  Group* openGroup(const std::string& id, const char* key = nullptr) {
    return static_cast<Group*>(
        instance->openGroup(id.c_str(), key, static_cast<IGroupAPIAdapter*>(&user), nullptr));
  }
  // Advances the recording platform's clock and fires what is due.
  void advance(uint32_t milliseconds) {
    for (uint32_t step = 0; step < milliseconds; step += 1000) {
      platform.clock += std::min<uint32_t>(1000, milliseconds - step);
      instance->serviceTimers();
    }
  }

  RecordingPlatform platform;
  IAPIAdapter api;
  GroupCrypto crypto{"L-cert"};
  RTMPMetadataAdapter metadata{true};
  ControllerMaker maker;
  RecordingGroupUser user;
  Instance* instance = nullptr;
  GroupsController* controller = nullptr;
};

}  // namespace RTMFP::test
