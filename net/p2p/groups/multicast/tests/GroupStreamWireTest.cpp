// Multicast streams through real groups on the transport's test wire: eight
// endpoints join one group and form their ring; member 0 publishes through
// its group, the others' groups open receiving streams from the
// announcements their neighbours' control flows carry, and their users play
// them. At 0, 5 and 20 % loss with as much reordering (the wire's trace
// shows the datagrams lost), every receiver gets the messages in order,
// intact and at most once, and hears the end once, from the publisher's end
// fragment: a receiver whose every fetch of that last fragment was lost
// within its window fetches it again, long before the default idle timeout
// (120 s) the announcement carries would end the stream. And a receiver
// that refused the publisher's announcement, which came before its side of
// the link could open, is announced to again and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/groups/multicast/SendCast.h"
#include "net/p2p/transport/DataMetadataAdapter.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

// The user of one member's group: it plays every stream offered.
class PlayingUser : public IGroupAPIAdapter {
 public:
  void onStreamOpened(Group*, void*, IGroupStream* stream) override {
    auto* receiver = static_cast<MulticastStream*>(stream)->asRecvCast();
    if (receiver && receiver->accept(this, RecvCast::kInOrder)) ++played;
  }
  void onStreamMessage(IGroupStream*, void*, const uint8_t* bytes, uint32_t length, uint64_t,
                       uint32_t) override {
    messages.emplace_back(bytes, bytes + length);
  }
  void onStreamEnded(IGroupStream*, void*, bool timedOut) override { ends.push_back(timedOut); }
  int32_t played = 0;
  std::vector<Bytes> messages;
  std::vector<bool> ends;
};

struct StreamEndpoint {
  class Controllers : public IGroupsControllerMaker {
   public:
    explicit Controllers(IGroupStreamMaker* streams) : m_streams(streams) {}
    IGroupsController* makeGroupsController(Instance* instance) override {
      auto* controller = new GroupsController(instance);
      controller->setStreamMaker(m_streams);
      return controller;
    }

   private:
    IGroupStreamMaker* m_streams;
  };

  StreamEndpoint(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate) {
    instance = new Instance(platform, &api, &crypto, &metadata);
    instance->setGroupsControllerMaker(&controllers);
  }
  ~StreamEndpoint() { instance->release(); }
  Group* openGroup(const std::string& id) {
    auto* group = static_cast<Group*>(
        instance->openGroup(id.c_str(), nullptr, static_cast<IGroupAPIAdapter*>(&user), nullptr));
    if (group) group->setStreamMetadataAdapter(&streamMetadata);
    return group;
  }

  GroupCrypto crypto;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  DataMetadataAdapter streamMetadata;
  MulticastStreamMaker streams;
  Controllers controllers{&streams};
  PlayingUser user;
  Instance* instance;
};

struct WireCase {
  const char* name;
  double loss;
  double minimumShare;
};

class StreamWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  void TearDown() override {
    for (auto& member : members) member->instance->close(Session::kCloseAbort);
    if (wire) wire->run(1000);
    for (TestWire::Station* station : stations) station->detach();
    members.clear();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  static std::string nameOf(int32_t i) { return "M" + std::to_string(i) + "-cert"; }
  static Bytes messageOf(int32_t message) {
    Bytes bytes(100 + uint32_t(message * 397) % 2400, uint8_t(message));
    bytes[0] = uint8_t(message);
    return bytes;
  }

  // Members 0 to count - 1 on the wire, each with its group; false when a
  // group cannot be opened.
  bool addMembers(int32_t count, std::vector<Group*>* groups) {
    for (int32_t i = 0; i < count; ++i) {
      stations.push_back(wire->addStation());
      members.push_back(std::make_unique<StreamEndpoint>(stations.back(), nameOf(i)));
      stations.back()->attach(members.back()->instance);
      groups->push_back(members.back()->openGroup("multicast"));
      if (!groups->back()) return false;
    }
    return true;
  }

  std::unique_ptr<TestWire> wire;
  std::vector<TestWire::Station*> stations;
  std::vector<std::unique_ptr<StreamEndpoint>> members;
};

class GroupStreamWireTest : public StreamWireTest, public ::testing::WithParamInterface<WireCase> {
 protected:
  static constexpr int32_t kMembers = 8;
  static constexpr int32_t kMessages = 100;
};

TEST_P(GroupStreamWireTest, ReceiversGetThePublishersMessagesInOrder) {
  wire = std::make_unique<TestWire>(285);
  TestWire::LinkConditions conditions;
  conditions.loss = GetParam().loss;
  conditions.reordering = GetParam().loss;
  conditions.delay = 10;
  conditions.jitter = 5;
  wire->setDefaultConditions(conditions);
  std::vector<Group*> groups;
  ASSERT_TRUE(addMembers(kMembers, &groups));
  const struct sockaddr* bootstrap[] = {reinterpret_cast<const sockaddr*>(&stations[0]->address())};
  for (int32_t i = 1; i < kMembers; ++i) ASSERT_TRUE(groups[i]->addPeer(nameOf(0).c_str(), bootstrap, 1, 0));
  wire->run(60000);

  RTMFPUtil::Data name("live", 4, 0);
  auto* publisher = static_cast<MulticastStream*>(groups[0]->publishStream(&name))->asSendCast();
  ASSERT_NE(publisher, nullptr);
  publisher->setFetchPeriod(500);
  publisher->setWindowDuration(4000);
  EXPECT_EQ(groups[0]->streamCount(), 1);
  for (int32_t message = 0; message < kMessages; ++message) {
    const Bytes bytes = messageOf(message);
    ASSERT_TRUE(publisher->write(bytes.data(), uint32_t(bytes.size())));
    wire->run(50);
  }
  publisher->unpublish();
  wire->run(20000);

  uint64_t pushed = 0, fetched = 0;
  for (int32_t i = 1; i < kMembers; ++i) {
    SCOPED_TRACE(nameOf(i));
    const PlayingUser& user = members[size_t(i)]->user;
    EXPECT_EQ(user.played, 1);
    ASSERT_FALSE(user.messages.empty());
    int32_t previous = -1;
    for (const Bytes& message : user.messages) {
      const int32_t id = message[0];
      ASSERT_GT(id, previous) << "in order and never twice";
      ASSERT_EQ(message, messageOf(id));
      previous = id;
    }
    const int32_t first = user.messages.front()[0];
    EXPECT_GE(double(user.messages.size()) / double(kMessages - first), GetParam().minimumShare);
    EXPECT_EQ(user.ends, std::vector<bool>{false}) << "one end, by the end fragment, not the idle timeout";
    RTMFPUtil::Data* key = publisher->name();
    auto* stream = static_cast<MulticastStream*>(groups[size_t(i)]->streamByKey(key->bytes(), key->length()));
    ASSERT_NE(stream, nullptr);
    pushed += stream->counter(MulticastStream::kFragmentsPushedFromPeers);
    fetched += stream->counter(MulticastStream::kFragmentsRequestedFromPeers);
  }
  // The wire did lose what it was asked to, so the order held under loss.
  const std::vector<std::string>& trace = wire->trace();
  const auto lost = std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
    return line.find(" lost") != std::string::npos;
  });
  if (GetParam().loss > 0) {
    EXPECT_GT(double(lost), 0.5 * GetParam().loss * double(trace.size()));
  }
  std::cout << GetParam().name << " on the test wire: fragments pushed " << pushed << ", fetched " << fetched
            << ", datagrams lost " << lost << " of " << trace.size() << "\n";
  RecordProperty("pushed", std::to_string(pushed));
  RecordProperty("fetched", std::to_string(fetched));
}

// A receiver joins a publisher whose stream already runs. The publisher's
// side of the link opens on the receiver's join and announces the stream at
// once; the datagram with the publisher's own join is lost, so the
// announcement comes first, while the receiver's side cannot open yet, and
// is refused. The publisher announces again with its next message to the
// receiver, which then plays the stream.
TEST_F(StreamWireTest, AnAnnouncementRefusedBeforeTheLinkOpensIsMadeAgain) {
  wire = std::make_unique<TestWire>(285);
  TestWire::LinkConditions conditions;
  conditions.delay = 10;
  wire->setDefaultConditions(conditions);
  std::vector<Group*> groups;
  ASSERT_TRUE(addMembers(2, &groups));
  RTMFPUtil::Data name("live", 4, 0);
  auto* publisher = static_cast<MulticastStream*>(groups[0]->publishStream(&name))->asSendCast();
  ASSERT_NE(publisher, nullptr);
  const Bytes first = messageOf(0);
  ASSERT_TRUE(publisher->write(first.data(), uint32_t(first.size())));

  const struct sockaddr* bootstrap[] = {reinterpret_cast<const sockaddr*>(&stations[0]->address())};
  ASSERT_TRUE(groups[1]->addPeer(nameOf(0).c_str(), bootstrap, 1, 0));
  for (int32_t waited = 0; waited < 10000 && groups[0]->neighborCount() == 0; ++waited) wire->run(1);
  ASSERT_EQ(groups[0]->neighborCount(), 1) << "the publisher took the receiver's join";
  ASSERT_TRUE(wire->loseOldestInFlight(stations[0], stations[1])) << "the publisher's join was on its way";
  wire->run(20);
  ASSERT_EQ(groups[1]->neighborCount(), 0) << "the announcement came while the receiver waited for the join";
  for (int32_t message = 1; message < 40; ++message) {
    const Bytes bytes = messageOf(message);
    ASSERT_TRUE(publisher->write(bytes.data(), uint32_t(bytes.size())));
    wire->run(50);
  }
  wire->run(6000);
  const PlayingUser& user = members[1]->user;
  EXPECT_EQ(groups[1]->neighborCount(), 1);
  EXPECT_EQ(user.played, 1) << "the receiver heard the announcement";
  ASSERT_FALSE(user.messages.empty());
  EXPECT_EQ(user.messages.back(), messageOf(39));
}

const WireCase kWireCases[] = {
    {"clean", 0, 1.0},
    {"loss5", 0.05, 0.8},
    {"loss20", 0.20, 0.5},
};
INSTANTIATE_TEST_SUITE_P(Wire, GroupStreamWireTest, ::testing::ValuesIn(kWireCases),
                         [](const ::testing::TestParamInfo<WireCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace RTMFP::test
