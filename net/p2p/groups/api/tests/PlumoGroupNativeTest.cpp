// Native IP multicast through the groups controllers of two endpoints on
// one virtual clock, with the player's socket service faked as a local
// network: a join opens a socket per interface (the source-specific one
// with its source) and announces the member; the other member's manager
// connects it; its own announcement is known; datagrams reach the manager
// by interface id only; the last handle's close closes every socket and
// stops the announcements; a handle without a stream has no multicast
// information.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/p2p/groups/api/MulticastInfoRecord.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/groups/api/tests/GroupApiFixture.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

std::string hexRecord(const Bytes& record) { return RTMFPUtil::test::hexOf(record); }

// "G:", multicast, member updates, an IP multicast address of 6 bytes and
// one of 10 (from a source).
const std::string kNativeSpecifier = "G:0101011b" + hexRecord({7, 10, 239, 1, 2, 3, 0x75, 0x30}) +
                                     hexRecord({11, 10, 232, 9, 9, 9, 0x75, 0x30, 10, 0, 0, 1});

std::string socketText(const RTMFPUtil::Sockaddr* address) {
  if (!address) return "none";
  char text[RTMFPUtil::kSockaddrTextSize];
  return address->toText(text, false) ? std::string(text) : "no text";
}

struct LanSockets;

// One endpoint with its controller, on the fake network.
struct LanMember {
  LanMember(TestWire::Station* station, const std::string& certificate, LanSockets* lan);
  ~LanMember() {
    controller->release();
    station->detach();
  }

  TestWire::Station* station;
  MemberEndpoint endpoint;
  PlumoGroupsController* controller = nullptr;
};

// The player's socket service as one local network: every socket of a
// group address hears every datagram sent to it, the sender's too, one
// step later; a socket with a source hears only that source.
struct LanSockets : public IPlumoGroupsControllerAdapter {
  struct Socket {
    PlumoGroupsController* controller;
    int32_t interfaceId;
    std::string group;
    std::string source;
    bool open;
  };
  struct Sent {
    PlumoGroupsController* from;
    uint32_t time;
    std::string to;
    Bytes bytes;
  };

  int32_t openSocket(PlumoGroupsController* controller, void*, const RTMFPUtil::Sockaddr* group,
                     const RTMFPUtil::Sockaddr* source, int32_t interfaceId) override {
    sockets.push_back({controller, interfaceId, socketText(group), socketText(source), true});
    return int32_t(sockets.size()) - 1;
  }
  void closeSocket(PlumoGroupsController*, void*, int32_t socket) override {
    closed.push_back(socket);
    sockets.at(size_t(socket)).open = false;
  }
  void sendPacket(PlumoGroupsController* controller, void*, const uint8_t* bytes, uint32_t length,
                  const RTMFPUtil::Sockaddr* destination) override {
    sent.push_back({controller, now, socketText(destination), Bytes(bytes, bytes + length)});
    queued.push_back(sent.back());
  }
  void deliver() {
    std::vector<Sent> due;
    due.swap(queued);
    for (const Sent& datagram : due) {
      for (const Socket& socket : std::vector<Socket>(sockets)) {
        if (!socket.open || socket.group != datagram.to || socket.source != "none") continue;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_port = htons(30000);
        from.sin_addr.s_addr = htonl(datagram.from == first ? 0x0a000002 : 0x0a000003);
        socket.controller->receiveDatagram(socket.interfaceId, datagram.bytes.data(),
                                           uint32_t(datagram.bytes.size()),
                                           reinterpret_cast<sockaddr*>(&from));
      }
    }
  }
  std::vector<Sent> sentBy(PlumoGroupsController* controller) const {
    std::vector<Sent> found;
    for (const Sent& datagram : sent) {
      if (datagram.from == controller) found.push_back(datagram);
    }
    return found;
  }

  std::vector<Socket> sockets;
  std::vector<int32_t> closed;
  std::vector<Sent> sent;
  std::vector<Sent> queued;
  PlumoGroupsController* first = nullptr;
  uint32_t now = 0;
};

LanMember::LanMember(TestWire::Station* at, const std::string& certificate, LanSockets* lan)
    : station(at), endpoint(at, certificate) {
  station->attach(endpoint.instance);
  controller = new PlumoGroupsController(endpoint.instance, lan, this);
}

class PlumoGroupNativeTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(286);
  }
  void TearDown() override {
    for (PlumoGroup* handle : handles) handle->release();
    for (auto& member : members) member->controller->close();
    wire->run(1000);
    members.clear();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  LanMember& addMember(const std::string& certificate) {
    members.push_back(std::make_unique<LanMember>(wire->addStation(), certificate, &lan));
    if (!lan.first) lan.first = members.back()->controller;
    return *members.back();
  }
  PlumoGroup* join(LanMember& member, const std::string& specifier) {
    PlumoGroup* handle = member.controller->joinGroup(specifier, nullptr, &adapter);
    if (handle) handles.push_back(handle);
    return handle;
  }
  void step(uint32_t milliseconds) {
    for (uint32_t i = 0; i < milliseconds; ++i) {
      wire->run(1);
      lan.now = wire->now();
      lan.deliver();
    }
  }

  std::unique_ptr<TestWire> wire;
  LanSockets lan;
  IPlumoGroupAdapter adapter;
  std::vector<std::unique_ptr<LanMember>> members;
  std::vector<PlumoGroup*> handles;  // one reference each
};

TEST_F(PlumoGroupNativeTest, AJoinOpensItsSocketsAndMembersFindEachOther) {
  LanMember& a = addMember("A-cert");
  PlumoGroup* first = join(a, kNativeSpecifier);
  ASSERT_NE(first, nullptr);
  // One socket per interface, in the specifier's order, each with the id
  // the controller's list gave it.
  ASSERT_EQ(lan.sockets.size(), 2u);
  EXPECT_EQ(lan.sockets[0].group, "239.1.2.3:30000");
  EXPECT_EQ(lan.sockets[0].source, "none");
  EXPECT_EQ(lan.sockets[1].group, "232.9.9.9:30000");
  EXPECT_EQ(lan.sockets[1].source, "10.0.0.1:0");
  EXPECT_GT(lan.sockets[0].interfaceId, 0);
  EXPECT_NE(lan.sockets[0].interfaceId, lan.sockets[1].interfaceId);
  EXPECT_NE(a.controller->nativeInterface(lan.sockets[1].interfaceId), nullptr);
  // A second handle on the same group adds no socket.
  ASSERT_NE(join(a, kNativeSpecifier), nullptr);
  EXPECT_EQ(lan.sockets.size(), 2u);

  step(40000);
  GroupNativeMulticast* nativeA = first->manager()->nativeMulticast();
  const std::vector<LanSockets::Sent> aloneSent = lan.sentBy(a.controller);
  ASSERT_GE(aloneSent.size(), 3u);
  for (const LanSockets::Sent& datagram : aloneSent) EXPECT_EQ(datagram.to, "239.1.2.3:30000");
  EXPECT_EQ(aloneSent[1].time - aloneSent[0].time, 1000u);
  EXPECT_GE(aloneSent[2].time - aloneSent[1].time, 25000u);
  EXPECT_LT(aloneSent[2].time - aloneSent[1].time, 30000u);
  EXPECT_EQ(nativeA->schedule().heardCount(), 0) << "its own announcements added nobody";

  LanMember& b = addMember("B-cert");
  PlumoGroup* second = join(b, kNativeSpecifier);
  ASSERT_NE(second, nullptr);
  step(2000);
  // Each connects the other from its announcement: B at once, A answering
  // B's solicitation.
  EXPECT_GE(second->manager()->nativeMulticast()->schedule().heardCount(), 1);
  EXPECT_GE(nativeA->schedule().heardCount(), 1);
  ASSERT_NE(a.endpoint.controllers.neighbors.last(), nullptr);
  const auto identityOf = [](const RTMFPUtil::Data* id) {
    return std::string(reinterpret_cast<const char*>(id->bytes()), id->length());
  };
  EXPECT_EQ(identityOf(a.endpoint.controllers.neighbors.last()->peerId()), "id:B-cert");
  EXPECT_EQ(identityOf(b.endpoint.controllers.neighbors.last()->peerId()), "id:A-cert");
  const std::vector<LanSockets::Sent> answered = lan.sentBy(a.controller);
  ASSERT_GT(answered.size(), aloneSent.size());
  // A answered B's first, soliciting announcement within 125 to 500 ms.
  const std::vector<LanSockets::Sent> fromB = lan.sentBy(b.controller);
  ASSERT_FALSE(fromB.empty());
  const uint32_t answer = answered[aloneSent.size()].time - (fromB[0].time + 1);
  EXPECT_GE(answer, 125u);
  EXPECT_LT(answer, 500u);

  // Datagrams reach a manager only by an interface id the controller holds.
  const size_t before = lan.sent.size();
  b.controller->receiveDatagram(77, answered.back().bytes.data(), uint32_t(answered.back().bytes.size()),
                                nullptr);
  EXPECT_EQ(lan.sent.size(), before);

  // The last handle's close closes both sockets and ends the announcements.
  for (PlumoGroup* handle : handles) {
    if (handle->manager()->controller() == a.controller) handle->close();
  }
  // In the manager's set order: the source-specific 232.9.9.9 first.
  EXPECT_EQ(lan.closed, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(a.controller->nativeInterface(lan.sockets[0].interfaceId), nullptr);
  EXPECT_EQ(a.controller->nativeInterface(lan.sockets[1].interfaceId), nullptr);
  const size_t aSent = lan.sentBy(a.controller).size();
  step(35000);
  EXPECT_EQ(lan.sentBy(a.controller).size(), aSent);
  EXPECT_GT(lan.sentBy(b.controller).size(), 2u);
}

TEST_F(PlumoGroupNativeTest, AHandleWithoutAStreamHasNoMulticastInformation) {
  LanMember& a = addMember("A-cert");
  PlumoGroup* handle = join(a, kNativeSpecifier);
  ASSERT_NE(handle, nullptr);
  MulticastInfoRecord info;
  std::memset(&info, 0xab, sizeof info);
  EXPECT_EQ(handle->multicastInfo(&info), 0);
  const Bytes untouched(sizeof info, 0xab);
  EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(&info), reinterpret_cast<const uint8_t*>(&info + 1)),
            untouched);
}

TEST_F(PlumoGroupNativeTest, WithoutMemberUpdatesTheSocketsStaySilent) {
  LanMember& a = addMember("A-cert");
  ASSERT_NE(join(a, "G:0101" + hexRecord({7, 10, 239, 1, 2, 3, 0x75, 0x30})), nullptr);
  EXPECT_EQ(lan.sockets.size(), 1u);
  step(30000);
  EXPECT_TRUE(lan.sent.empty());
}

}  // namespace
}  // namespace RTMFP::test
