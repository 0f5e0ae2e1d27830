// The native IP multicast side of two members on one local network, each
// with its own endpoint and group, on clocks the test moves together: a
// member's own announcement coming back is recognised, a new member sends
// two soliciting announcements a second apart and then one every 25 to 30
// seconds, a solicitation is answered within 125 to 500 ms, a member heard
// pushes the next announcement back to 15 to 30 seconds, and received
// datagrams bring members, streams and fragments with their statistics.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/p2p/groups/api/GroupNativeMulticast.h"
#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/groups/api/NativeDatagramRecords.h"
#include "net/p2p/groups/api/tests/GroupApiFixture.h"
#include "net/p2p/transport/util/SHA256Context.h"

namespace RTMFP::test {
namespace {

constexpr char kMemberIdentityText[] = "G:010101021b";
const Bytes kGroupValue = {239, 1, 2, 3, 0x75, 0x30};
const Bytes kSourceValue = {232, 1, 2, 3, 0x75, 0x30, 10, 0, 0, 1};

PGNativeMulticastInterface* interfaceOf(const Bytes& value) {
  GroupMulticastAddress address;
  if (!parseMulticastAddressValue(value, &address)) return nullptr;
  return PGNativeMulticastInterface::fromAddress(address);
}

std::string addressText(const RTMFPUtil::Sockaddr& address) {
  char text[RTMFPUtil::kSockaddrTextSize];
  return address.toText(text, false) ? std::string(text) : "no text";
}

struct Lan;

// One member: its endpoint, group and native side, and the owner the
// native side sees (the manager's and the controller's parts).
struct NativeMember : public INativeMulticastOwner {
  NativeMember(Lan* lan, const std::string& certificate, uint32_t address)
      : endpoint(&platform, certificate), m_lan(lan), hostAddress(address) {
    memberGroup = endpoint.openGroup("native");
    native = new GroupNativeMulticast(this);
    Bytes digest(32);
    RTMFPUtil::sha256Digest(kMemberIdentityText, uint32_t(sizeof kMemberIdentityText - 1), digest.data());
    EXPECT_TRUE(native->setKeys(digest, kMemberIdentityText));
  }
  ~NativeMember() override {
    native->close();
    native->release();
  }

  bool isClosed() const override { return closed; }
  bool multicastEnabled() const override { return multicast; }
  bool memberUpdatesEnabled() const override { return memberUpdates; }
  Group* group() const override { return memberGroup; }
  std::span<const uint8_t> localIdentity() const override {
    return {reinterpret_cast<const uint8_t*>(endpoint.identity.data()), endpoint.identity.size()};
  }
  int32_t streamCount() const override { return memberGroup->streamCount(); }
  bool addPeerThroughServer(std::span<const uint8_t> identity, int32_t mode) override {
    viaServer.push_back({std::string(identity.begin(), identity.end()), mode});
    return true;
  }
  void registerInterface(PGNativeMulticastInterface* interface) override {
    interface->setInterfaceId(int32_t(registered.size()) + 1);
    interface->setSocketHandle(100 + int32_t(registered.size()));
    registered.push_back(interface);
  }
  void unregisterInterface(PGNativeMulticastInterface* interface) override {
    closedSockets.push_back(interface->socketHandle());
  }
  void sendDatagram(std::span<const uint8_t> datagram, const RTMFPUtil::Sockaddr& destination) override;

  // Sent datagrams: when and where.
  struct Sent {
    uint32_t time;
    std::string to;
    Bytes bytes;
  };

  RecordingPlatform platform;
  MemberEndpoint endpoint;
  Lan* m_lan;
  uint32_t hostAddress;
  Group* memberGroup = nullptr;
  GroupNativeMulticast* native = nullptr;
  bool closed = false;
  bool multicast = true;
  bool memberUpdates = true;
  std::vector<PGNativeMulticastInterface*> registered;
  std::vector<int32_t> closedSockets;
  std::vector<std::pair<std::string, int32_t>> viaServer;
  std::vector<Sent> sent;
  std::vector<uint32_t> receivedAt;
};

// The local network: a datagram reaches every member (the sender too, by
// the loopback) with an interface of that group address, a millisecond
// later, from the sender's host address.
struct Lan {
  struct InFlight {
    uint32_t due;
    NativeMember* from;
    std::string to;
    Bytes bytes;
  };
  void deliverDue(uint32_t now) {
    for (size_t i = 0; i < inFlight.size();) {
      if (inFlight[i].due > now) {
        ++i;
        continue;
      }
      InFlight datagram = std::move(inFlight[i]);
      inFlight.erase(inFlight.begin() + long(i));
      sockaddr_in source{};
      source.sin_family = AF_INET;
      source.sin_port = htons(30000);
      source.sin_addr.s_addr = htonl(datagram.from->hostAddress);
      for (NativeMember* member : members) {
        for (PGNativeMulticastInterface* interface : member->registered) {
          if (addressText(interface->groupAddress()) != datagram.to) continue;
          member->receivedAt.push_back(now);
          member->native->receive(interface, datagram.bytes, reinterpret_cast<const sockaddr*>(&source));
        }
      }
    }
  }
  std::vector<NativeMember*> members;
  std::vector<InFlight> inFlight;
  uint32_t now = 0;
};

void NativeMember::sendDatagram(std::span<const uint8_t> datagram, const RTMFPUtil::Sockaddr& destination) {
  sent.push_back({platform.clock, addressText(destination), Bytes(datagram.begin(), datagram.end())});
  m_lan->inFlight.push_back({platform.clock + 1, this, addressText(destination), sent.back().bytes});
}

class NativeMulticastTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    Bytes digest(32);
    RTMFPUtil::sha256Digest(kMemberIdentityText, uint32_t(sizeof kMemberIdentityText - 1), digest.data());
    ASSERT_TRUE(reader.setKeys(std::span<const uint8_t, 16>(digest.data(), 16), kMemberIdentityText));
  }
  void TearDown() override {
    for (PGNativeMulticastInterface* interface : interfaces) interface->release();
    members.clear();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  NativeMember* addMember(const std::string& certificate) {
    members.push_back(
        std::make_unique<NativeMember>(&lan, certificate, 0x0a000001 + uint32_t(members.size())));
    members.back()->platform.clock = now;
    lan.members.push_back(members.back().get());
    return members.back().get();
  }
  void join(NativeMember* member, std::initializer_list<Bytes> values) {
    std::vector<PGNativeMulticastInterface*> made;
    for (const Bytes& value : values) {
      made.push_back(interfaceOf(value));
      interfaces.push_back(made.back());
    }
    member->native->addInterfaces(made);
  }
  // Moves every clock on millisecond by millisecond.
  void step(uint32_t milliseconds) {
    for (uint32_t i = 0; i < milliseconds; ++i) {
      ++now;
      for (auto& member : members) {
        member->platform.clock = now;
        member->endpoint.instance->serviceTimers();
      }
      lan.deliverDue(now);
    }
  }
  // The record types of a datagram.
  std::vector<uint64_t> typesOf(const Bytes& datagram) {
    std::vector<uint64_t> types;
    auto plaintext = reader.open(datagram);
    if (!plaintext) return {999};
    forEachNativeRecord(*plaintext, [&](const NativeRecord& record) { types.push_back(record.type); });
    return types;
  }
  // A datagram of the records, sealed with the group's keys.
  Bytes datagramOf(const std::vector<std::pair<uint64_t, Bytes>>& records) {
    uint32_t used = 0;
    for (const auto& [type, value] : records)
      EXPECT_TRUE(writeNativeRecord(type, value, reader.plaintextArea(), &used));
    std::span<const uint8_t> sealed = reader.seal(used);
    return Bytes(sealed.begin(), sealed.end());
  }
  void deliver(NativeMember* member, const Bytes& datagram, uint32_t sourceAddress = 0x0a0000fe) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_port = htons(30000);
    source.sin_addr.s_addr = htonl(sourceAddress);
    member->native->receive(member->registered.front(), datagram, reinterpret_cast<const sockaddr*>(&source));
  }

  uint32_t now = 1000000;
  Lan lan;
  NativeDatagramCipher reader;
  std::vector<std::unique_ptr<NativeMember>> members;
  std::vector<PGNativeMulticastInterface*> interfaces;
};

TEST_F(NativeMulticastTest, AMemberAloneHearsOnlyItsOwnAnnouncements) {
  NativeMember* a = addMember("A-cert");
  const uint32_t joined = now;
  join(a, {kGroupValue, kSourceValue, kGroupValue});
  // The duplicate is skipped; both others get an id and a socket.
  ASSERT_EQ(a->registered.size(), 2u);
  EXPECT_EQ(a->native->interfaceCount(), 2);
  EXPECT_EQ(a->registered[0]->interfaceId(), 1);
  EXPECT_EQ(a->registered[1]->socketHandle(), 101);
  step(90000);
  ASSERT_GE(a->sent.size(), 4u);
  // Only the interface without a source sends.
  for (const NativeMember::Sent& sent : a->sent) EXPECT_EQ(sent.to, "239.1.2.3:30000");
  const uint32_t first = a->sent[0].time - joined;
  EXPECT_GE(first, 20u);
  EXPECT_LT(first, 80u);
  EXPECT_EQ(a->sent[1].time - a->sent[0].time, 1000u);
  for (size_t i = 2; i < a->sent.size(); ++i) {
    const uint32_t gap = a->sent[i].time - a->sent[i - 1].time;
    EXPECT_GE(gap, 25000u) << i;
    EXPECT_LT(gap, 30000u) << i;
  }
  EXPECT_EQ(typesOf(a->sent[0].bytes), (std::vector<uint64_t>{26, 42}));
  EXPECT_EQ(typesOf(a->sent[1].bytes), (std::vector<uint64_t>{26, 42}));
  EXPECT_EQ(typesOf(a->sent[2].bytes), (std::vector<uint64_t>{26}));
  // Every one came back and was known as its own: no member, no change of
  // the schedule (its solicitations brought nothing forward).
  EXPECT_EQ(a->receivedAt.size(), a->sent.size());
  EXPECT_EQ(a->memberGroup->heardCount(), 0);
  EXPECT_EQ(a->native->schedule().heardCount(), 0);
  EXPECT_EQ(a->native->schedule().quietCount(), 0);
  a->native->close();
  // In the set's order: the source-specific 232.1.2.3 first.
  EXPECT_EQ(a->closedSockets, (std::vector<int32_t>{101, 100}));
  EXPECT_FALSE(a->native->hasAnnouncementTimer());
  const size_t before = a->sent.size();
  step(40000);
  EXPECT_EQ(a->sent.size(), before);
}

TEST_F(NativeMulticastTest, ANewMemberIsAnsweredAndBothKnowEachOther) {
  NativeMember* a = addMember("A-cert");
  join(a, {kGroupValue});
  step(40000);
  ASSERT_EQ(a->native->schedule().burstCount(), 0);
  NativeMember* b = addMember("B-cert");
  join(b, {kGroupValue});
  const size_t aBefore = a->sent.size();
  step(100);
  // B's first, soliciting announcement reached A (and B itself).
  ASSERT_EQ(b->sent.size(), 1u);
  const uint32_t heard = b->sent[0].time + 1;
  // Until it answers, A lets five announcements pass without pushing its
  // own back.
  EXPECT_EQ(a->native->schedule().quietCount(), NativeAnnouncementSchedule::kQuietAfterSolicitation);
  EXPECT_EQ(a->sent.size(), aBefore);
  step(600);
  ASSERT_EQ(a->sent.size(), aBefore + 1);
  const uint32_t answer = a->sent.back().time - heard;
  EXPECT_GE(answer, 125u);
  EXPECT_LT(answer, 500u);
  EXPECT_EQ(typesOf(a->sent.back().bytes), (std::vector<uint64_t>{26}));
  // Each connects the other (mode 0) from its announcement.
  EXPECT_EQ(a->native->schedule().heardCount(), 1);
  EXPECT_EQ(b->native->schedule().heardCount(), 1);
  ASSERT_NE(a->endpoint.controllers.neighbors.last(), nullptr);
  EXPECT_EQ(textOf(a->endpoint.controllers.neighbors.last()->peerId()), "id:B-cert");
  EXPECT_EQ(textOf(b->endpoint.controllers.neighbors.last()->peerId()), "id:A-cert");
  // A's own answer ended its quiet time again.
  EXPECT_EQ(a->native->schedule().quietCount(), 0);

  // Once both bursts are over, hearing the other pushes one's next
  // announcement 15 to 30 seconds past the one heard.
  step(70000);
  ASSERT_EQ(b->native->schedule().burstCount(), 0);
  ASSERT_EQ(b->native->schedule().quietCount(), 0);
  const size_t aCount = a->sent.size();
  const size_t bCount = b->sent.size();
  step(31000);
  ASSERT_GT(a->sent.size(), aCount);
  ASSERT_GT(b->sent.size(), bCount);
  // Whoever spoke first set the other's next time.
  const NativeMember* first = a->sent[aCount].time < b->sent[bCount].time ? a : b;
  const NativeMember* second = first == a ? b : a;
  const size_t secondIndex = second == a ? aCount : bCount;
  const uint32_t firstTime = (first == a ? a->sent[aCount] : b->sent[bCount]).time;
  const uint32_t gap = second->sent[secondIndex].time - (firstTime + 1);
  EXPECT_GE(gap, 15000u);
  EXPECT_LT(gap, 30000u);
}

TEST_F(NativeMulticastTest, ReceivedRecordsBringMembersStreamsAndFragments) {
  NativeMember* a = addMember("A-cert");
  join(a, {kGroupValue});
  auto [key, name] = a->endpoint.announcement("live");
  const Bytes stranger = {'i', 'd', ':', 'S'};
  const Bytes hinted = {'i', 'd', ':', 'H'};
  // A member, a hint for the server path and a stream of the group.
  deliver(a,
          datagramOf({{kNativeAnnouncement, stranger}, {kNativeMember, hinted}, {kNativeStreamExists, key}}));
  EXPECT_EQ(a->native->schedule().heardCount(), 1);
  ASSERT_EQ(a->viaServer.size(), 1u);
  EXPECT_EQ(a->viaServer[0], (std::pair<std::string, int32_t>{"id:H", Group::kAddHint}));
  ASSERT_EQ(a->memberGroup->streamCount(), 1);
  auto* stream =
      static_cast<MulticastStream*>(a->memberGroup->streamByKey(name.data(), uint32_t(name.size())));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(a->endpoint.user.played, 1);
  a->native->addStream(stream);

  // Fragments for the stream named by a type-1 record arrive and are counted.
  const Bytes one = fragmentMessage(1, Bytes(300, 0x11));
  const Bytes two = fragmentMessage(2, Bytes(40, 0x22));
  deliver(a, datagramOf({{kNativeStreamKey, name}, {kNativeStreamData, one}, {kNativeStreamData, two}}));
  const NativeMulticastStats* stats = a->native->statsFor(stream);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->datagrams(), 2u);
  EXPECT_EQ(stats->bytes(), one.size() + two.size());
  EXPECT_GT(stats->rate(a->platform.clock + 1000), 0.0);
  EXPECT_TRUE(stream->have().containsIndex(1));
  EXPECT_TRUE(stream->have().containsIndex(2));
  EXPECT_EQ(a->endpoint.user.messages.size(), 2u);
  // Without a type-1 record, or for an unknown stream, fragments go.
  deliver(a, datagramOf({{kNativeStreamData, fragmentMessage(3, Bytes(5, 3))}}));
  deliver(
      a, datagramOf({{kNativeStreamKey, {'n', 'o', 'n', 'e'}}, {kNativeStreamData, fragmentMessage(4, {})}}));
  EXPECT_EQ(stats->datagrams(), 2u);
  EXPECT_FALSE(stream->have().containsIndex(3));
  EXPECT_EQ(a->memberGroup->streamCount(), 1);
  // A broken record ends the walk; what came before it still counts.
  Bytes broken = datagramOf({{kNativeStreamKey, name}, {kNativeStreamData, fragmentMessage(5, Bytes(9, 5))}});
  {
    uint32_t used = 0;
    writeNativeRecord(kNativeStreamKey, name, reader.plaintextArea(), &used);
    writeNativeRecord(kNativeStreamData, fragmentMessage(5, Bytes(9, 5)), reader.plaintextArea(), &used);
    reader.plaintextArea()[used++] = 0x7f;  // a length past the end
    std::span<const uint8_t> sealed = reader.seal(used);
    broken.assign(sealed.begin(), sealed.end());
  }
  deliver(a, broken);
  EXPECT_EQ(stats->datagrams(), 3u);
  // The closed stream's statistics go.
  a->native->removeStream(stream);
  EXPECT_EQ(a->native->statsFor(stream), nullptr);
}

TEST_F(NativeMulticastTest, WithoutMemberUpdatesOnlyStreamsAreHandled) {
  NativeMember* a = addMember("A-cert");
  a->memberUpdates = false;
  join(a, {kGroupValue});
  EXPECT_FALSE(a->native->hasAnnouncementTimer());
  step(40000);
  EXPECT_TRUE(a->sent.empty());
  auto [key, name] = a->endpoint.announcement("quiet");
  deliver(a, datagramOf({{kNativeAnnouncement, {'i', 'd', ':', 'S'}},
                         {kNativeMember, {'i', 'd', ':', 'H'}},
                         {kNativeSolicitation, {}},
                         {kNativeStreamExists, key}}));
  EXPECT_EQ(a->native->schedule().heardCount(), 0);
  EXPECT_EQ(a->memberGroup->heardCount(), 0);
  EXPECT_TRUE(a->viaServer.empty());
  EXPECT_EQ(a->memberGroup->streamCount(), 1);
  // With multicast off, stream keys are not opened either.
  a->multicast = false;
  auto [otherKey, otherName] = a->endpoint.announcement("other");
  deliver(a, datagramOf({{kNativeStreamExists, otherKey}}));
  EXPECT_EQ(a->memberGroup->streamCount(), 1);
  // A closed manager drops everything.
  a->multicast = true;
  a->closed = true;
  deliver(a, datagramOf({{kNativeStreamExists, otherKey}}));
  EXPECT_EQ(a->memberGroup->streamCount(), 1);
}

}  // namespace
}  // namespace RTMFP::test
