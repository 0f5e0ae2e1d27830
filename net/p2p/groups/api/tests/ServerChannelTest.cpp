// The server side of a group against a scripted RTMFP server on the test
// wire: the server channel's open message, peers of types 11 and 27 from
// the server, fill-in flows (the stream key, a second flow for the same
// stream closed, fragments accepted and answered, values), statistics
// reports with and without IP multicast statistics, fill-in requests, the
// final report only with a reply flow, a failed reply flow ending the
// server path, and the statistics after a run with 5 % loss; then the
// same through a groups controller's join, its manager and a handle.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/p2p/groups/api/GroupServerChannel.h"
#include "net/p2p/groups/api/MulticastInfoRecord.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/groups/api/tests/GroupApiFixture.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/tests/FlowFixture.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP::test {
namespace {

// The report's records: type to value.
std::map<uint64_t, uint64_t> reportRecords(const Bytes& message, bool* wellFormed) {
  std::map<uint64_t, uint64_t> records;
  *wellFormed = !message.empty() && message[0] == kFillinStatistics;
  const uint8_t* at = message.data() + 1;
  const uint8_t* end = message.data() + message.size();
  std::vector<uint64_t> order;
  while (*wellFormed && at < end) {
    uint64_t length = 0;
    uint64_t type = 0;
    uint64_t value = 0;
    int used = RTMFPUtil::vluDecode(at, &length, end);
    if (!used || length > uint64_t(end - at - used)) break;
    const uint8_t* body = at + used;
    const int typeBytes = RTMFPUtil::vluDecode(body, &type, body + length);
    const int valueBytes = RTMFPUtil::vluDecode(body + typeBytes, &value, body + length);
    *wellFormed = typeBytes && valueBytes && uint64_t(typeBytes + valueBytes) == length;
    records[type] = value;
    order.push_back(type);
    at = body + length;
  }
  // The order of the records: 13 and 14 first when present, then 0 to 12.
  std::vector<uint64_t> expected;
  if (records.count(13)) expected = {13, 14};
  for (uint64_t type = 0; type <= 12; ++type) expected.push_back(type);
  if (order != expected) *wellFormed = false;
  return records;
}

class ServerChannelTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(286);
    stationNode = wire->addStation();
    stationServer = wire->addStation();
    node = std::make_unique<MemberEndpoint>(stationNode, "N-cert");
    server = std::make_unique<FlowEndpoint>(stationServer, "S-cert");
    stationNode->attach(node->instance);
    stationServer->attach(server->instance);
    group = node->openGroup("served");
    owner.setGroup(group);
    channel = std::make_unique<GroupServerChannel>(&owner);
    // The node's session to its server and the connection's flow on it.
    session = node->instance->newSession();
    const std::string id = "id:S-cert";
    RTMFPUtil::Data discriminator(id.data(), uint32_t(id.size()), 0);
    session->startOpening(&discriminator);
    session->release();
    RTMFPUtil::Sockaddr to;
    to.setSockaddr(reinterpret_cast<const sockaddr*>(&stationServer->address()));
    session->addCandidateAddress(&to, 0);
    wire->run(2000);
    RTMPMetadata connection(0, 0);
    connectionFlow = node->instance->openFlowOnSession(session, &connection, 0x20000, 0, nullptr);
    ASSERT_NE(connectionFlow, nullptr);
    ASSERT_TRUE(connectionFlow->write(nullptr, 0));
    owner.server = connectionFlow;
    wire->run(100);
  }
  void TearDown() override {
    channel.reset();
    node->instance->close(Session::kCloseAbort);
    server->instance->close(Session::kCloseAbort);
    wire->run(1000);
    stationNode->detach();
    stationServer->detach();
    node.reset();
    server.reset();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }

  // The server's receive flow of the node's channel, once it is open.
  RecvFlow* serverSideOfChannel() {
    for (const RecordingUser::Message& message : server->user.messages) {
      auto* metadata = dynamic_cast<const RTMPMetadata*>(message.flow->metadata());
      if (metadata && metadata->kind() == RTMPMetadata::kGC) return message.flow;
    }
    return nullptr;
  }
  // A flow of the kind from the server back to the node, on the channel.
  SendFlow* serverFlowBack(int32_t kind) {
    RecvFlow* channelAtServer = serverSideOfChannel();
    if (!channelAtServer) return nullptr;
    RTMPMetadata metadata;
    metadata.setKind(kind);
    SendFlow* flow = server->instance->openFlowInSession(channelAtServer, &metadata, 0x20000, 0, nullptr);
    if (flow) flow->setReturnAssociation(channelAtServer->flowId(), channelAtServer->session());
    return flow;
  }
  static bool send(SendFlow* flow, const Bytes& message) {
    return flow && flow->write(message.data(), uint32_t(message.size()));
  }
  static Bytes vluMessage(uint64_t kind, const Bytes& rest = {}) {
    RTMFPUtil::Data message;
    RTMFPUtil::vluAppend(kind, &message);
    message.appendBytes(rest.data(), uint32_t(rest.size()));
    return Bytes(message.bytes(), message.bytes() + message.length());
  }
  static Bytes vluValue(uint64_t kind, uint64_t value) {
    RTMFPUtil::Data message;
    RTMFPUtil::vluAppend(kind, &message);
    RTMFPUtil::vluAppend(value, &message);
    return Bytes(message.bytes(), message.bytes() + message.length());
  }
  // What reached the server on the node's reply flows (FC), in order.
  std::vector<Bytes> replies() const {
    std::vector<Bytes> found;
    for (const RecordingUser::Message& message : server->user.messages) {
      auto* metadata = dynamic_cast<const RTMPMetadata*>(message.flow->metadata());
      if (metadata && metadata->kind() == RTMPMetadata::kFC) found.push_back(message.bytes);
    }
    return found;
  }
  // A stream with its fill-in state: the server's fill-in flow for it.
  SendFlow* startFillin(const Bytes& key) {
    SendFlow* flow = serverFlowBack(RTMPMetadata::kFD);
    EXPECT_TRUE(send(flow, key));
    wire->run(100);
    return flow;
  }
  MulticastStream* streamNamed(const Bytes& name) {
    return static_cast<MulticastStream*>(group->streamByKey(name.data(), uint32_t(name.size())));
  }

  std::unique_ptr<TestWire> wire;
  TestWire::Station* stationNode = nullptr;
  TestWire::Station* stationServer = nullptr;
  std::unique_ptr<MemberEndpoint> node;
  std::unique_ptr<FlowEndpoint> server;
  Group* group = nullptr;
  ScriptedServerOwner owner;
  std::unique_ptr<GroupServerChannel> channel;
  Session* session = nullptr;
  SendFlow* connectionFlow = nullptr;
};

TEST_F(ServerChannelTest, TheChannelNamesTheGroupAndTheServerSendsPeers) {
  ASSERT_TRUE(channel->openChannel(owner.identity));
  EXPECT_FALSE(channel->openChannel(owner.identity)) << "once";
  wire->run(200);
  RecvFlow* atServer = serverSideOfChannel();
  ASSERT_NE(atServer, nullptr);
  RTMFPUtil::Data expected;
  RTMFPUtil::vluAppend(0x01, &expected);
  RTMFPUtil::appendOption(16, owner.identity.data(), uint32_t(owner.identity.size()), &expected);
  std::vector<Bytes> onChannel;
  for (const RecordingUser::Message& message : server->user.messages) {
    if (message.flow == atServer) onChannel.push_back(message.bytes);
  }
  EXPECT_EQ(onChannel, std::vector<Bytes>{Bytes(expected.bytes(), expected.bytes() + expected.length())});

  SendFlow* back = serverFlowBack(RTMPMetadata::kGC);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(send(back, vluMessage(11, {'i', 'd', ':', 'P'})));
  ASSERT_TRUE(send(back, vluMessage(27, {'i', 'd', ':', 'Q'})));
  ASSERT_TRUE(send(back, vluMessage(12, {'i', 'd', ':', 'R'})));
  wire->run(200);
  EXPECT_NE(channel->serverReceiveFlow(), nullptr);
  EXPECT_EQ(owner.added, (std::vector<std::pair<std::string, int32_t>>{{"id:P", Group::kAddNeighbor},
                                                                       {"id:Q", Group::kAddHint}}));
  // Without the server flow the manager's add peer adds nobody.
  owner.server = nullptr;
  ASSERT_TRUE(send(back, vluMessage(11, {'i', 'd', ':', 'T'})));
  wire->run(200);
  EXPECT_EQ(owner.added.size(), 2u);
}

TEST_F(ServerChannelTest, WithoutAServerFlowNoChannelOpens) {
  owner.server = nullptr;
  EXPECT_FALSE(channel->openChannel(owner.identity));
  EXPECT_EQ(channel->channelFlow(), nullptr);
}

TEST_F(ServerChannelTest, FillinFlowsBecomeTheStreamsServerPath) {
  ASSERT_TRUE(channel->openChannel(owner.identity));
  wire->run(200);
  auto [key, name] = node->announcement("live");
  SendFlow* fillin = startFillin(key);
  MulticastStream* stream = streamNamed(name);
  ASSERT_NE(stream, nullptr);
  GroupFillinState* state = channel->fillinState(stream);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(channel->pendingFillinCount(), 0);
  EXPECT_EQ(stream->serverMargin(), GroupServerChannel::kServerMargin);
  EXPECT_EQ(node->user.played, 1);

  // A second fill-in flow for the stream is closed after its key; the first
  // state stands.
  const size_t closedBefore = server->user.sendClosed.size();
  SendFlow* second = startFillin(key);
  wire->run(1000);
  EXPECT_FALSE(second->isOpen());
  EXPECT_GT(server->user.sendClosed.size(), closedBefore);
  EXPECT_EQ(channel->fillinState(stream), state);
  EXPECT_TRUE(fillin->isOpen());

  // Fragments from the server: accepted ones are counted, a duplicate is
  // answered with its number and not counted.
  const Bytes one = fragmentMessage(1, Bytes(500, 1));
  const Bytes two = fragmentMessage(2, Bytes(70, 2));
  ASSERT_TRUE(send(fillin, vluMessage(kFillinFragment, one)));
  ASSERT_TRUE(send(fillin, vluMessage(kFillinFragment, two)));
  ASSERT_TRUE(send(fillin, vluMessage(kFillinFragment, one)));
  ASSERT_TRUE(send(fillin, vluMessage(0x77, {1, 2, 3})));  // unknown: ignored
  wire->run(300);
  EXPECT_EQ(state->fillinFragments(), 2u);
  EXPECT_EQ(state->fillinBytes(), one.size() + two.size());
  ASSERT_EQ(replies().size(), 1u);
  EXPECT_EQ(replies()[0], vluValue(kFillinFragmentReply, 1));
  EXPECT_EQ(node->user.messages.size(), 2u);

  // A value announces an index the server holds.
  ASSERT_TRUE(send(fillin, vluValue(kFillinValue, 9)));
  wire->run(100);
  // The group's fill-in request goes out on the reply flow.
  EXPECT_EQ(channel->requestFillin(stream, 1234), 1);
  wire->run(100);
  ASSERT_EQ(replies().size(), 2u);
  EXPECT_EQ(replies()[1], vluValue(kFillinRequest, 1234));
  // The group's messages count in the report.
  channel->countStreamMessage(stream, 10, 3, 900);
  channel->countStreamMessage(stream, 4, 2, 100);
  EXPECT_EQ(state->highestSequence(), 12u);
  EXPECT_EQ(state->groupFragments(), 5u);
  EXPECT_EQ(state->groupBytes(), 1000u);

  // Statistics: without IP multicast statistics records 0 to 12 only.
  ASSERT_TRUE(send(fillin, vluMessage(kFillinStatistics)));
  wire->run(100);
  NativeMulticastStats native(wire->now());
  native.addFragment(60, wire->now());
  native.addFragment(40, wire->now());
  owner.native = &native;
  ASSERT_TRUE(send(fillin, vluMessage(kFillinStatistics)));
  wire->run(100);
  ASSERT_EQ(replies().size(), 4u);
  bool wellFormed = false;
  std::map<uint64_t, uint64_t> plain = reportRecords(replies()[2], &wellFormed);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(plain.count(13), 0u);
  EXPECT_EQ(plain[0], 12u);
  EXPECT_EQ(plain[1], 5u);
  EXPECT_EQ(plain[2], 1000u);
  EXPECT_EQ(plain[3], 2u);
  EXPECT_EQ(plain[4], one.size() + two.size());
  EXPECT_EQ(plain[9], stream->counter(MulticastStream::kFragmentsPushedFromPeers));
  EXPECT_EQ(plain[10], stream->counter(MulticastStream::kBytesPushedFromPeers));
  std::map<uint64_t, uint64_t> withNative = reportRecords(replies()[3], &wellFormed);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(withNative[13], 2u);
  EXPECT_EQ(withNative[14], 100u);

  // The stream's multicast information carries the server's values and the
  // IP multicast ones.
  MulticastInfoRecord info;
  fillMulticastInfo(*stream, state, &native, wire->now(), &info);
  EXPECT_EQ(info.bytesReceivedFromServer, one.size() + two.size());
  EXPECT_EQ(info.fragmentsReceivedFromServer, 2u);
  EXPECT_EQ(info.fragmentsReceivedFromIPMulticast, 2u);
  EXPECT_EQ(info.bytesReceivedFromIPMulticast, 100u);
  EXPECT_GT(info.receiveDataBytesPerSecondFromServer, 0.0);
  EXPECT_DOUBLE_EQ(info.receiveDataBytesPerSecond,
                   info.receiveDataBytesPerSecondFromServer + info.receiveDataBytesPerSecondFromIPMulticast);
  EXPECT_DOUBLE_EQ(info.sendControlBytesPerSecond, info.sendControlBytesPerSecondToServer);
  fillMulticastInfo(*stream, nullptr, nullptr, wire->now(), &info);
  EXPECT_EQ(info.bytesReceivedFromServer, 0u);
  EXPECT_EQ(info.fragmentsReceivedFromIPMulticast, 0u);

  // The stream closes: one final report on the reply flow, and the state
  // goes.
  channel->streamClosed(stream);
  wire->run(200);
  EXPECT_EQ(channel->fillinState(stream), nullptr);
  ASSERT_EQ(replies().size(), 5u);
  reportRecords(replies()[4], &wellFormed);
  EXPECT_TRUE(wellFormed);
  EXPECT_FALSE(fillin->isOpen()) << "the node closed the server's fill-in flow";
}

TEST_F(ServerChannelTest, NoFinalReportWithoutAReplyFlow) {
  ASSERT_TRUE(channel->openChannel(owner.identity));
  wire->run(200);
  auto [key, name] = node->announcement("silent");
  startFillin(key);
  MulticastStream* stream = streamNamed(name);
  ASSERT_NE(channel->fillinState(stream), nullptr);
  EXPECT_EQ(channel->fillinState(stream)->sendFlow(), nullptr);
  channel->streamClosed(stream);
  wire->run(200);
  EXPECT_TRUE(replies().empty());
  // Without a state a request is not sent.
  EXPECT_EQ(channel->requestFillin(stream, 5), 0);
}

TEST_F(ServerChannelTest, AFailedReplyFlowEndsTheServerPath) {
  ASSERT_TRUE(channel->openChannel(owner.identity));
  wire->run(200);
  auto [key, name] = node->announcement("failing");
  startFillin(key);
  MulticastStream* stream = streamNamed(name);
  ASSERT_EQ(channel->requestFillin(stream, 3), 1);
  wire->run(200);
  // The server refuses the reply flow.
  RecvFlow* reply = nullptr;
  for (const RecordingUser::Message& message : server->user.messages) {
    auto* metadata = dynamic_cast<const RTMPMetadata*>(message.flow->metadata());
    if (metadata && metadata->kind() == RTMPMetadata::kFC) reply = message.flow;
  }
  ASSERT_NE(reply, nullptr);
  reply->reject(1);
  wire->run(2000);
  EXPECT_EQ(stream->serverMargin(), 0u);
  // The next request finds the flow closed: serverMargin stays 0 and the
  // setter's answer (the stream is open) comes back.
  EXPECT_EQ(channel->requestFillin(stream, 4), 0);
}

TEST_F(ServerChannelTest, FillinFlowsWithoutAStreamAreClosed) {
  ASSERT_TRUE(channel->openChannel(owner.identity));
  wire->run(200);
  // A key that names no stream.
  SendFlow* unknown = startFillin({0x21, 0x00});
  wire->run(1000);
  EXPECT_FALSE(unknown->isOpen());
  EXPECT_EQ(channel->pendingFillinCount(), 0);
  // A manager that closed takes no fill-in flow.
  auto [key, name] = node->announcement("late");
  owner.closed = true;
  SendFlow* late = startFillin(key);
  wire->run(1000);
  EXPECT_FALSE(late->isOpen());
  EXPECT_EQ(channel->pendingFillinCount(), 0);
  EXPECT_EQ(streamNamed(name), nullptr);
}

TEST_F(ServerChannelTest, StatisticsAfterARunWithLoss) {
  ASSERT_TRUE(channel->openChannel(owner.identity));
  wire->run(200);
  TestWire::LinkConditions lossy;
  lossy.loss = 0.05;
  lossy.delay = 10;
  lossy.jitter = 5;
  wire->setDefaultConditions(lossy);
  auto [key, name] = node->announcement("lossy");
  SendFlow* fillin = startFillin(key);
  wire->run(1000);
  MulticastStream* stream = streamNamed(name);
  ASSERT_NE(stream, nullptr);
  GroupFillinState* state = channel->fillinState(stream);
  ASSERT_NE(state, nullptr);
  constexpr int32_t kFragments = 200;
  uint64_t bytes = 0;
  for (int32_t index = 1; index <= kFragments; ++index) {
    const Bytes fragment = fragmentMessage(uint64_t(index), Bytes(100 + size_t(index) % 700, uint8_t(index)));
    bytes += fragment.size();
    ASSERT_TRUE(send(fillin, vluMessage(kFillinFragment, fragment)));
    wire->run(20);
  }
  wire->run(5000);
  ASSERT_TRUE(send(fillin, vluMessage(kFillinStatistics)));
  wire->run(5000);
  ASSERT_FALSE(replies().empty());
  bool wellFormed = false;
  std::map<uint64_t, uint64_t> records = reportRecords(replies().back(), &wellFormed);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(records[3], uint64_t(kFragments));
  EXPECT_EQ(records[4], bytes);
  EXPECT_EQ(records[0], 0u) << "nothing came through the group";
  EXPECT_EQ(node->user.messages.size(), size_t(kFragments));
  int32_t lost = 0;
  for (const std::string& line : wire->trace()) lost += line.find("lost") != std::string::npos;
  EXPECT_GT(lost, 5) << "the wire lost datagrams on the way";
}

// --- Through the groups controller.

class NoSockets : public IPlumoGroupsControllerAdapter {
 public:
  int32_t openSocket(PlumoGroupsController*, void*, const RTMFPUtil::Sockaddr*, const RTMFPUtil::Sockaddr*,
                     int32_t) override {
    return -1;
  }
  void closeSocket(PlumoGroupsController*, void*, int32_t) override {}
};

class ManagerServerTest : public ServerChannelTest {
 protected:
  void SetUp() override {
    ServerChannelTest::SetUp();
    controller = new PlumoGroupsController(node->instance, &sockets, nullptr);
    controller->setServerFlow(connectionFlow);
  }
  void TearDown() override {
    if (handle) handle->release();
    controller->close();
    controller->release();
    ServerChannelTest::TearDown();
  }
  // Multicast and the server channel.
  static constexpr char kSpecifier[] = "G:0101010c";

  NoSockets sockets;
  IPlumoGroupAdapter user;
  PlumoGroupsController* controller = nullptr;
  PlumoGroup* handle = nullptr;
};

TEST_F(ManagerServerTest, AJoinOpensTheChannelAndTheServersPeersJoinTheGroup) {
  handle = controller->joinGroup(kSpecifier, nullptr, &user);
  ASSERT_NE(handle, nullptr);
  PlumoGroupManager* manager = handle->manager();
  ASSERT_NE(manager->serverChannel().channelFlow(), nullptr);
  wire->run(200);
  RecvFlow* atServer = serverSideOfChannel();
  ASSERT_NE(atServer, nullptr);
  RTMFPUtil::Data expected;
  RTMFPUtil::vluAppend(0x01, &expected);
  RTMFPUtil::appendOption(16, kSpecifier, uint32_t(sizeof kSpecifier - 1), &expected);
  bool named = false;
  for (const RecordingUser::Message& message : server->user.messages)
    named |= message.flow == atServer &&
             message.bytes == Bytes(expected.bytes(), expected.bytes() + expected.length());
  EXPECT_TRUE(named);

  SendFlow* back = serverFlowBack(RTMPMetadata::kGC);
  ASSERT_TRUE(send(back, vluMessage(11, {'i', 'd', ':', 'P'})));
  ASSERT_TRUE(send(back, vluMessage(27, {'i', 'd', ':', 'Q'})));
  wire->run(200);
  Group* group = manager->group();
  RTMFPUtil::Data p("id:P", 4, 0);
  RTMFPUtil::Data q("id:Q", 4, 0);
  ASSERT_NE(group->heard(&p, false), nullptr);
  ASSERT_NE(group->heard(&q, false), nullptr);
  EXPECT_FALSE(group->heard(&p, false)->hasFlag(Group::Heard::kHint));
  EXPECT_TRUE(group->heard(&q, false)->hasFlag(Group::Heard::kHint));
  // Without the server flow the manager adds nobody.
  controller->setServerFlow(nullptr);
  ASSERT_TRUE(send(back, vluMessage(11, {'i', 'd', ':', 'T'})));
  wire->run(200);
  RTMFPUtil::Data t("id:T", 4, 0);
  EXPECT_EQ(group->heard(&t, false), nullptr);
}

TEST_F(ManagerServerTest, AFillinFlowServesAPlayingHandleUntilTheLastCloses) {
  handle = controller->joinGroup(kSpecifier, nullptr, &user);
  ASSERT_NE(handle, nullptr);
  PlumoGroupManager* manager = handle->manager();
  wire->run(200);
  const Bytes key = node->publishedAnnouncement("live");
  ASSERT_FALSE(key.empty());
  handle->play("live");
  SendFlow* fillin = startFillin(key);
  ASSERT_EQ(manager->streamCount(), 1);
  auto* stream =
      static_cast<MulticastStream*>(manager->group()->openStreamHandle(key.data(), uint32_t(key.size())));
  ASSERT_NE(stream, nullptr);
  ASSERT_NE(manager->fillinState(stream), nullptr);
  EXPECT_NE(manager->nativeStats(stream), nullptr);
  EXPECT_EQ(stream->serverMargin(), GroupServerChannel::kServerMargin);

  // A fragment from the server reaches the waiting handle, which then reads
  // its stream's information.
  const Bytes fragment = fragmentMessage(1, Bytes(64, 7));
  ASSERT_TRUE(send(fillin, vluMessage(kFillinFragment, fragment)));
  wire->run(200);
  ASSERT_EQ(handle->playStream(), stream);
  MulticastInfoRecord info;
  ASSERT_EQ(handle->multicastInfo(&info), 1);
  EXPECT_EQ(info.fragmentsReceivedFromServer, 1u);
  EXPECT_EQ(info.bytesReceivedFromServer, fragment.size());
  EXPECT_EQ(info.fragmentsReceivedFromIPMulticast, 0u);
  EXPECT_EQ(manager->fillinState(stream)->groupFragments(), 1u) << "the message reached the handles";

  // The group's fill-in request (slot 15) goes to the server path.
  EXPECT_TRUE(manager->group()->apiAdapter()->onFillinRequest(stream, stream->ownerToken(), 77));
  wire->run(200);
  ASSERT_EQ(replies().size(), 1u);
  EXPECT_EQ(replies()[0], vluValue(kFillinRequest, 77));

  // The last handle's close closes the stream's state with a final report,
  // the fill-in flow and the channel.
  handle->close();
  wire->run(1000);
  ASSERT_EQ(replies().size(), 2u);
  bool wellFormed = false;
  std::map<uint64_t, uint64_t> records = reportRecords(replies()[1], &wellFormed);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(records[3], 1u);
  EXPECT_EQ(records[13], 0u) << "with the stream's IP multicast statistics";
  EXPECT_EQ(records.count(13), 1u);
  EXPECT_FALSE(fillin->isOpen());
  EXPECT_EQ(manager->serverChannel().channelFlow(), nullptr);
  EXPECT_EQ(manager->serverChannel().pendingFillinCount(), 0);
}

}  // namespace
}  // namespace RTMFP::test
