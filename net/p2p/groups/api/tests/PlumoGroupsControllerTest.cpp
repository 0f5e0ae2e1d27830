// The group API layer on the transport's test wire and its virtual clock:
// joins that share a manager, the close of the last handle, bootstrap peers
// and the server flow, a late handle's replay, play and publish between two
// real endpoints, the sends' refusals and the fan-out of events to every
// open handle. The player is a recording IPlumoGroupAdapter per handle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/p2p/groups/api/GroupAddressText.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/groups/multicast/SendCast.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

// --- Specifier texts: "G:" and the hexadecimal records.

std::string specifierHex(const std::string& bytes) {
  // Digits are lower case and the high half of a byte comes first, so 0x1f becomes "1f". The loop
  // in specifierHex takes bytes as unsigned char because a negative char would shift to a negative
  // index into this table.
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

// An option record of a type below 128 with a value under 127 bytes.
std::string specifierRecord(uint8_t type, const std::string& value = std::string()) {
  // The length byte counts the type and the value but not itself. Type 21 with "wrong" gives 5 + 1
  // = 6, so the text starts "0615" and the five value bytes follow. With no value the record is
  // the length 1 and the type, which makes kMulticast "0101" and kPosting "0103".
  return specifierHex(std::string(1, char(value.size() + 1)) + std::string(1, char(type)) + value);
}

const std::string kRouting = specifierRecord(0);
const std::string kMulticast = specifierRecord(1);
const std::string kPosting = specifierRecord(3);
// A length byte of zero, so a record without even a type. In these tests the records before it
// form the identity that names the group, and those after it belong to one join alone.
const std::string kSeparator = "00";

// Returns the 32 raw digest bytes, not hexadecimal text. The length is given explicitly because a
// digest may contain zero bytes, at which a plain C string conversion would stop.
std::string digestOf(const std::string& bytes) {
  uint8_t digest[32];
  RTMFPUtil::sha256Digest(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), digest);
  return std::string(reinterpret_cast<const char*>(digest), 32);
}

// A password record: the salt, then SHA-256 of the salt and the password.
std::string passwordRecord(uint8_t type, const std::string& salt, const std::string& password) {
  // The salt has no length of its own in the record; it is whatever precedes the last 32 bytes.
  // Salt "pepper" gives a value of 6 + 32 = 38 bytes and therefore a length byte of 39,
  // hexadecimal 27. An empty salt leaves just the digest of the password.
  return specifierRecord(type, salt + digestOf(salt + password));
}

// --- The player's side.

class RecordingAdapter : public IPlumoGroupAdapter {
 public:
  // The address goes to its own list so that the log can be compared with short literal texts.
  // Entry i of addresses belongs to the i-th "connect" line, not to line i of the log. The peer id
  // arrives without the "id:" prefix that the endpoints' ids carry.
  void onNeighborConnected(PlumoGroup*, void*, const char* address, const char* peerId) override {
    log.push_back("connect " + std::string(peerId));
    addresses.emplace_back(address);
  }
  bool onNeighborDisconnected(PlumoGroup*, void*, const char*, const char* peerId) override {
    log.push_back("disconnect " + std::string(peerId));
    return true;
  }
  void onLocalCoverageChanged(PlumoGroup*, void*) override { log.push_back("coverage"); }
  void onMulticastStreamPublished(PlumoGroup*, void*, const char* name) override {
    log.push_back("published " + std::string(name));
  }
  void onMulticastStreamUnpublished(PlumoGroup*, void*, const char* name) override {
    log.push_back("unpublished " + std::string(name));
  }
  // The text is built from pointer and length because a message has no terminating zero. The two
  // numbers after the length are not recorded, so these tests say nothing about them.
  void onGroupStreamData(PlumoGroup*, void*, const uint8_t* bytes, uint32_t length, uint64_t,
                         uint32_t) override {
    log.push_back("data " + std::string(reinterpret_cast<const char*>(bytes), length));
  }
  void onGroupStreamReset(PlumoGroup*, void*) override { log.push_back("reset"); }
  // The answer is taken from postingAnswer, so a test can make one handle refuse a posting and
  // check that the other handles still get it.
  bool onPostingReceived(PlumoGroup*, void*, const uint8_t* bytes, uint32_t length) override {
    log.push_back("posting " + std::string(reinterpret_cast<const char*>(bytes), length));
    return postingAnswer;
  }
  void onRoutedMessageReceived(PlumoGroup* group, void*, const char*, uint8_t fromLocal, const uint8_t* bytes,
                               uint32_t length) override {
    log.push_back("routed " + std::to_string(fromLocal) + " " +
                  std::string(reinterpret_cast<const char*>(bytes), length));
    // Runs after the push to the log, so the handle that triggers the close still shows its own
    // message. The handle closed here may be a different one that the manager's walk has yet to
    // reach.
    if (closeOnRouted) closeOnRouted->close();
    (void)group;
  }
  void onObjectFetched(PlumoGroup*, void*, uint64_t index, const uint8_t* bytes, uint32_t length) override {
    log.push_back("fetched " + std::to_string(index) + " " +
                  std::string(reinterpret_cast<const char*>(bytes), length));
    // Keeps the pointer for an address comparison only. The bytes belong to the caller and are not
    // read through it later; their content is already copied into the log line.
    fetchedBytes = bytes;
  }
  std::vector<std::string> log;
  std::vector<std::string> addresses;
  bool postingAnswer = true;
  PlumoGroup* closeOnRouted = nullptr;
  const uint8_t* fetchedBytes = nullptr;
};

// A socket service that opens nothing: the answer is -1, while the numbers of the other test's
// LanSockets start at 0. With no socket handed out there is nothing for closeSocket to undo.
// Groups in these tests talk through the wire or through scripted neighbours.
class FakeSockets : public IPlumoGroupsControllerAdapter {
 public:
  int32_t openSocket(PlumoGroupsController*, void*, const RTMFPUtil::Sockaddr*, const RTMFPUtil::Sockaddr*,
                     int32_t) override {
    return -1;
  }
  void closeSocket(PlumoGroupsController*, void*, int32_t) override {}
};

// One endpoint on the wire with its group API controller; its groups make
// multicast streams and, when asked, scripted neighbours.
struct ApiEndpoint {
  // Gives the instance a groups controller whose streams are real multicast streams. Both maker
  // pointers are borrowed from the enclosing ApiEndpoint and must outlive the instance. A null
  // neighbour maker selects the neighbours that connect over the wire, as the play test needs.
  class Controllers : public IGroupsControllerMaker {
   public:
    Controllers(IGroupStreamMaker* streams, INeighborMaker* neighbors)
        : m_streams(streams), m_neighbors(neighbors) {}
    IGroupsController* makeGroupsController(Instance* instance) override {
      auto* controller = new GroupsController(instance, m_neighbors);
      controller->setStreamMaker(m_streams);
      return controller;
    }

   private:
    IGroupStreamMaker* m_streams;
    INeighborMaker* m_neighbors;
  };

  ApiEndpoint(TestWire::Station* station, const std::string& certificate, bool scripted)
      : crypto(certificate), controllers(&streams, scripted ? &neighbors : nullptr), station(station) {
    instance = new Instance(station, &api, &crypto, &metadata);
    // Has to come before any group is opened: the maker is what puts the stream maker and the
    // scripted neighbours into the groups controller. A groups controller obtained earlier would
    // lack both.
    instance->setGroupsControllerMaker(&controllers);
    station->attach(instance);
    controller = new PlumoGroupsController(instance, &sockets, this);
  }
  // Takes things down against the order of construction: the API controller refers to the
  // instance, so it goes first, and the scripted neighbours are let go once the instance's
  // reference is dropped. The adapters are plain members and are destroyed after this body, so
  // they still exist during these calls.
  ~ApiEndpoint() {
    controller->release();
    station->detach();
    instance->release();
    neighbors.releaseAll();
  }
  // Closes everything before the wire runs out what is under way.
  void close() {
    // The controller closes first, which closes its managers and their groups while the instance
    // is still open; the abort then ends the sessions. The caller has to run the wire afterwards
    // and before destroying the endpoint, as TearDown does.
    controller->close();
    instance->close(Session::kCloseAbort);
  }
  // A flow to the other endpoint, once its session is open.
  SendFlow* openFlowTo(TestWire& wire, const ApiEndpoint& other) {
    // The other side is addressed by "id:" and its near nonce, for example "id:S-cert", together
    // with its station address. Running the wire for 2000 ms gives the handshake time to finish.
    // The result is not checked here, so a caller that needs the session must test both the flow
    // and flow->session().
    RTMPMetadata flowMetadata(1, 7);
    const std::string id = "id:" + other.crypto.near;
    const sockaddr* addresses[] = {reinterpret_cast<const sockaddr*>(&other.station->address())};
    SendFlow* flow = instance->openFlowToEndpointDiscriminator(
        addresses, 1, 0, reinterpret_cast<const uint8_t*>(id.data()), uint32_t(id.size()), &flowMetadata,
        0x20000, 0, nullptr);
    wire.run(2000);
    return flow;
  }

  GroupCrypto crypto;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  MulticastStreamMaker streams;
  ScriptedNeighborMaker neighbors;
  // Holds pointers to streams and neighbors, so it is declared after them: members are built in
  // this order and destroyed in the reverse one.
  Controllers controllers;
  FakeSockets sockets;
  TestWire::Station* station;
  Instance* instance;
  PlumoGroupsController* controller;
};

class PlumoGroupsControllerTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(286);
  }
  // The order matters. Handles give up their references first, then the endpoints close, and the
  // wire runs for another 1000 ms so that pending work can finish. Endpoints detach from their
  // stations when destroyed, so they must go before the wire. Last, the heap must report zero,
  // which means that a reference forgotten by a test fails here and not in the test body.
  void TearDown() override {
    for (PlumoGroup* handle : handles) handle->release();
    handles.clear();
    for (auto& endpoint : endpoints) endpoint->close();
    wire->run(1000);
    endpoints.clear();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  // The reference stays valid when more endpoints are added, because the vector holds pointers and
  // growing it does not move the endpoints themselves.
  ApiEndpoint& addEndpoint(const std::string& certificate, bool scripted = false) {
    endpoints.push_back(std::make_unique<ApiEndpoint>(wire->addStation(), certificate, scripted));
    return *endpoints.back();
  }
  // The adapter is passed twice, once as the opaque pointer handed back in the callbacks and once
  // as the receiver of the events. A successful join is recorded for release in TearDown, so tests
  // close handles but do not release them. A refused join returns null and records nothing.
  PlumoGroup* join(ApiEndpoint& endpoint, const std::string& specifier, RecordingAdapter* adapter) {
    PlumoGroup* handle = endpoint.controller->joinGroup(specifier, adapter, adapter);
    if (handle) handles.push_back(handle);
    return handle;
  }
  // A scripted neighbour of the handle's group, connected.
  ScriptedNeighbor* connectNeighbor(ApiEndpoint& endpoint, PlumoGroup* handle, const std::string& name) {
    // Needs an endpoint made with scripted set, since the neighbour is picked up from the scripted
    // maker. The name goes in without the prefix, and "N1-cert" must come back as peer id
    // "id:N1-cert". Comparing the ids catches an addPeer that made no new neighbour, where last()
    // would still be the previous one. Null means that nothing was opened.
    const std::string id = "id:" + name;
    Group* group = handle->manager()->group();
    if (!group->addPeer(name.c_str(), nullptr, 0, Group::kAddNeighbor)) return nullptr;
    ScriptedNeighbor* neighbor = endpoint.neighbors.last();
    if (!neighbor || textOf(neighbor->peerId()) != id) return nullptr;
    neighbor->open();
    return neighbor;
  }

  std::unique_ptr<TestWire> wire;
  std::vector<std::unique_ptr<ApiEndpoint>> endpoints;
  std::vector<PlumoGroup*> handles;  // one reference each
};

TEST_F(PlumoGroupsControllerTest, HandlesDifferingInAuthorisationsShareAManagerWithOwnPermissions) {
  ApiEndpoint& local = addEndpoint("L-cert");
  // The identity carries salted digests: type 5 for publishing, with salt "pepper", and type 7 for
  // posting, with no salt. The plain passwords follow the separator as types 21 and 23. Since they
  // lie outside the identity, a wrong password does not lead to another group; the join succeeds
  // and the handle merely lacks the permission.
  const std::string identity = "G:" + kMulticast + kPosting + passwordRecord(5, "pepper", "publish-secret") +
                               passwordRecord(7, "", "post-secret");
  const std::string both =
      identity + kSeparator + specifierRecord(21, "publish-secret") + specifierRecord(23, "post-secret");
  const std::string neither =
      identity + kSeparator + specifierRecord(21, "wrong") + specifierRecord(23, "also wrong");
  RecordingAdapter first, second;
  PlumoGroup* a = join(local, both, &first);
  PlumoGroup* b = join(local, neither, &second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->manager(), b->manager());
  EXPECT_EQ(local.controller->managerCount(), 1);
  // The group the controller opened is set to the exact receive mode and a
  // heard lifetime of six minutes.
  EXPECT_EQ(a->manager()->group()->receiveMode(), 0);
  EXPECT_EQ(a->manager()->group()->heardLifetime(), 360000u);
  EXPECT_EQ(a->manager()->handleCount(), 2);
  // The name is the digest of the specifier's text, "G:" included, up to the separator, written as
  // 64 hexadecimal digits. What follows the separator must not enter it, or the two handles would
  // get separate managers.
  EXPECT_EQ(a->manager()->groupName(), specifierHex(digestOf(identity)));
  EXPECT_TRUE(a->hasFlag(PlumoGroup::kPublishAllowed));
  EXPECT_TRUE(a->hasFlag(PlumoGroup::kPostingAllowed));
  EXPECT_FALSE(b->hasFlag(PlumoGroup::kPublishAllowed));
  EXPECT_FALSE(b->hasFlag(PlumoGroup::kPostingAllowed));

  const std::string message = "hello";
  const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
  EXPECT_EQ(a->post(bytes, uint32_t(message.size()), false), 1);
  EXPECT_EQ(b->post(bytes, uint32_t(message.size()), false), 0);
  // One posting for two attempts: the refused call on b left nothing in the group they share.
  EXPECT_EQ(a->manager()->group()->postingCount(), 1);
  EXPECT_EQ(b->publish("live"), 0);
  EXPECT_EQ(b->publishStream(), nullptr);
  EXPECT_EQ(a->publish("live"), 1);
  ASSERT_NE(a->publishStream(), nullptr);
  EXPECT_EQ(a->publishStream()->idleTimeout(), PlumoGroup::kPublishIdleTimeout);
  // The settings reach the stream; the stream keeps its own lower bound.
  a->setMulticastWindowDuration(0);
  a->setMulticastFetchPeriod(700);
  // The handle reports the value it was given, 0, while its stream raises that to the minimum. The
  // two getters can therefore differ for the same setting.
  EXPECT_EQ(a->multicastWindowDuration(), 0u);
  EXPECT_EQ(a->publishStream()->windowDuration(), MulticastStream::kMinimumWindowDuration);
  EXPECT_EQ(a->publishStream()->fetchPeriod(), 700u);

  // Without multicast nobody publishes, whatever the authorisation.
  RecordingAdapter third;
  PlumoGroup* noMulticast = join(local, "G:" + kPosting, &third);
  ASSERT_NE(noMulticast, nullptr);
  EXPECT_FALSE(noMulticast->hasFlag(PlumoGroup::kPublishAllowed));
  EXPECT_EQ(noMulticast->publish("live"), 0);
}

TEST_F(PlumoGroupsControllerTest, RefusedJoinsGiveNoHandle) {
  ApiEndpoint& local = addEndpoint("L-cert");
  RecordingAdapter adapter;
  // The specifier is valid here, so the missing adapter alone is the reason for the refusal.
  EXPECT_EQ(local.controller->joinGroup("G:" + kMulticast, nullptr, nullptr), nullptr);
  // Four ways to be malformed or unacceptable: a lower-case prefix, an odd number of digits, a
  // length byte of 5 with no bytes after it, and a complete record of type 127 holding the value
  // 2. The manager count below shows that a refused join leaves no half-made manager behind.
  for (const std::string& specifier : {std::string("g:0101"), std::string("G:010"), std::string("G:05"),
                                       "G:" + specifierRecord(127, std::string(1, '\x02'))}) {
    SCOPED_TRACE(specifier);
    EXPECT_EQ(local.controller->joinGroup(specifier, &adapter, &adapter), nullptr);
  }
  EXPECT_EQ(local.controller->managerCount(), 0);
}

// Keeps each datagram as text. Objects are reference counted and made with new, so the test drops
// its own reference with release instead of delete.
class RecordingInterface : public IGroupNativeInterface {
 public:
  void receiveDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr*) override {
    received.emplace_back(reinterpret_cast<const char*>(bytes), length);
  }
  std::vector<std::string> received;
};

TEST_F(PlumoGroupsControllerTest, DatagramsReachTheNativeInterfaceOfTheirId) {
  ApiEndpoint& local = addEndpoint("L-cert");
  auto* first = new RecordingInterface;
  auto* second = new RecordingInterface;
  const int32_t firstId = local.controller->addNativeInterface(first);
  const int32_t secondId = local.controller->addNativeInterface(second);
  EXPECT_GE(firstId, 1);
  EXPECT_NE(firstId, secondId);
  const auto* bytes = reinterpret_cast<const uint8_t*>("datagram");
  local.controller->receiveDatagram(secondId, bytes, 8, nullptr);
  // This id was not handed out, and neither was 0 below. These calls pass a length of 4, so a
  // misdirected one would show up as "data" next to the expected "datagram".
  local.controller->receiveDatagram(secondId + 7, bytes, 4, nullptr);
  local.controller->receiveDatagram(0, bytes, 4, nullptr);
  // Removal ends the id, not the object: the test still holds its reference and can look at
  // first->received after the datagram for the old id has been dropped.
  local.controller->removeNativeInterface(first);
  local.controller->receiveDatagram(firstId, bytes, 4, nullptr);
  EXPECT_TRUE(first->received.empty());
  EXPECT_EQ(second->received, (std::vector<std::string>{"datagram"}));
  local.controller->removeNativeInterface(second);
  first->release();
  second->release();
}

TEST_F(PlumoGroupsControllerTest, TheLastCloseEndsTheGroupAndALaterJoinMakesANewOne) {
  ApiEndpoint& local = addEndpoint("L-cert");
  const std::string specifier = "G:" + kMulticast;
  RecordingAdapter first, second;
  PlumoGroup* a = join(local, specifier, &first);
  PlumoGroup* b = join(local, specifier, &second);
  ASSERT_TRUE(a && b);
  PlumoGroupManager* manager = a->manager();
  Group* group = manager->group();
  // The extra reference keeps the group alive past the manager's close, so it can still be asked
  // whether it closed. It also keeps the address occupied; otherwise a new group could land on the
  // same address and the inequality check after the third join would mean nothing.
  group->retain();
  // One of two handles closing affects that handle alone. The manager stays registered under its
  // name until b closes too, and that second close also ends the group and removes the manager
  // from the controller.
  a->close();
  EXPECT_FALSE(a->isOpen());
  EXPECT_FALSE(manager->isClosed());
  EXPECT_FALSE(group->isClosed());
  EXPECT_EQ(local.controller->findManager(manager->groupName()), manager);
  b->close();
  EXPECT_TRUE(manager->isClosed());
  EXPECT_TRUE(group->isClosed());
  EXPECT_EQ(local.controller->managerCount(), 0);

  RecordingAdapter third;
  PlumoGroup* c = join(local, specifier, &third);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->manager(), manager);
  EXPECT_NE(c->manager()->group(), group);
  EXPECT_FALSE(c->manager()->group()->isClosed());
  group->release();

  // Closing the controller closes every manager and so every handle.
  RecordingAdapter fourth;
  // Different records give a different name and so a second manager, next to the one c opened.
  PlumoGroup* d = join(local, "G:" + kRouting, &fourth);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(local.controller->managerCount(), 2);
  local.controller->close();
  EXPECT_FALSE(c->isOpen());
  EXPECT_FALSE(d->isOpen());
  EXPECT_EQ(local.controller->managerCount(), 0);
}

TEST_F(PlumoGroupsControllerTest, BootstrapPeersNeedAServerFlowAndAreHintsFromTenNeighbours) {
  ApiEndpoint& local = addEndpoint("L-cert", true);
  ApiEndpoint& server = addEndpoint("S-cert");
  const std::string identity = "G:" + kRouting;
  // The type 11 record names a peer to contact and stands after the separator. Joins with
  // different peers therefore share one group, and the peers of a later join are added to the
  // group that is already open.
  const std::string withPeer = identity + kSeparator + specifierRecord(11, "id:B1-cert");
  RecordingAdapter adapter;
  PlumoGroup* first = join(local, withPeer, &adapter);
  ASSERT_NE(first, nullptr);
  Group* group = first->manager()->group();
  RTMFPUtil::Data peer("id:B1-cert", 10, 0);
  EXPECT_EQ(group->heard(&peer, false), nullptr) << "no server flow: no bootstrap peer";
  EXPECT_EQ(first->addNeighbor("N0-cert", 0), 0);

  SendFlow* flow = local.openFlowTo(*wire, server);
  ASSERT_NE(flow, nullptr);
  ASSERT_NE(flow->session(), nullptr);
  // Setting the flow does not revisit the earlier join: the peer of that join was dropped, and it
  // takes another join with the same record to bring it in.
  local.controller->setServerFlow(flow);
  RecordingAdapter second;
  ASSERT_NE(join(local, withPeer, &second), nullptr);
  ASSERT_NE(group->heard(&peer, false), nullptr);
  EXPECT_NE(group->neighbor(&peer), nullptr) << "under ten neighbours: mode 0 connects";
  EXPECT_FALSE(group->heard(&peer, false)->hasFlag(Group::Heard::kHint));

  // Ten more peers, N0 to N9, bring the group to the threshold. From here on a bootstrap peer such
  // as B2 is entered among the heard peers as a hint, and no neighbour is made for it.
  for (int32_t i = 0; i < 10; ++i) {
    const std::string name = "N" + std::to_string(i) + "-cert";
    ASSERT_EQ(first->addNeighbor(name.c_str(), 0), 1);
    local.neighbors.last()->open();
  }
  EXPECT_GE(group->neighborCount(), 10);
  const std::string other = identity + kSeparator + specifierRecord(11, "id:B2-cert");
  RecordingAdapter third;
  ASSERT_NE(join(local, other, &third), nullptr);
  RTMFPUtil::Data hinted("id:B2-cert", 10, 0);
  ASSERT_NE(group->heard(&hinted, false), nullptr);
  EXPECT_TRUE(group->heard(&hinted, false)->hasFlag(Group::Heard::kHint));
  EXPECT_EQ(group->neighbor(&hinted), nullptr) << "ten neighbours: mode 2 only records the peer";
}

TEST_F(PlumoGroupsControllerTest, ALateHandleGetsEachNeighbourAndStreamNameOnceWhenReady) {
  ApiEndpoint& local = addEndpoint("L-cert", true);
  const std::string specifier = "G:" + kMulticast;
  RecordingAdapter early;
  PlumoGroup* first = join(local, specifier, &early);
  ASSERT_NE(first, nullptr);
  // A handle is not ready when joinGroup returns; that happens on a later turn of the clock. The
  // caller thus has its handle before the first callback can arrive.
  EXPECT_FALSE(first->isReady());
  wire->run(1);
  EXPECT_TRUE(first->isReady());
  ASSERT_NE(connectNeighbor(local, first, "N1-cert"), nullptr);
  ASSERT_NE(connectNeighbor(local, first, "N2-cert"), nullptr);

  // A stream of the name "live" announced in the group: the announcement of
  // a publisher in another group of the endpoint.
  Group* group = first->manager()->group();
  DataMetadataAdapter streamMetadata;
  RecordingGroupUser otherUser;
  // Opened on the instance directly, without a handle, so the test closes it itself at the end.
  // Its publisher supplies a genuine announcement, which is then fed to the group under test as if
  // a member had sent it.
  auto* elsewhere = static_cast<Group*>(
      local.instance->openGroup("elsewhere", nullptr, static_cast<IGroupAPIAdapter*>(&otherUser), nullptr));
  ASSERT_NE(elsewhere, nullptr);
  elsewhere->setStreamMetadataAdapter(&streamMetadata);
  RTMFPUtil::Data name("live", 4, 0);
  auto* publisher = static_cast<MulticastStream*>(elsewhere->publishStream(&name));
  ASSERT_NE(publisher, nullptr);
  const RTMFPUtil::Data* announcement = publisher->announcement();
  ASSERT_NE(group->openStream(announcement->bytes(), announcement->length()), nullptr);
  EXPECT_EQ(first->manager()->streamCount(), 1);
  EXPECT_EQ(early.log, (std::vector<std::string>{"connect N1-cert", "connect N2-cert", "published live"}));
  EXPECT_EQ(early.addresses[0], groupAddressText(addressOf("id:N1-cert")));

  RecordingAdapter late;
  PlumoGroup* second = join(local, specifier, &late);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(late.log.empty()) << "nothing before the handle is ready";
  wire->run(1);
  EXPECT_EQ(late.log, (std::vector<std::string>{"connect N1-cert", "connect N2-cert", "published live"}));

  // An event that finds a handle not ready makes it ready: its replay holds
  // the event, which does not come a second time.
  RecordingAdapter later;
  PlumoGroup* third = join(local, specifier, &later);
  ASSERT_NE(third, nullptr);
  ASSERT_NE(connectNeighbor(local, first, "N3-cert"), nullptr);
  EXPECT_TRUE(third->isReady());
  wire->run(1);
  // The replay lists the neighbours first and then the stream names, so N3 stands before
  // "published live". Had N3 come as a separate event after the replay it would be last, as it is
  // for the late handle, which was ready by then.
  EXPECT_EQ(later.log, (std::vector<std::string>{"connect N1-cert", "connect N2-cert", "connect N3-cert",
                                                 "published live"}));
  EXPECT_EQ(late.log.back(), "connect N3-cert");
  // Index 1 is the second neighbour made, N2-cert. The handle that learned of it through its
  // replay is told of the loss just like the one that saw it connect.
  local.neighbors.made[1]->close();
  EXPECT_EQ(early.log.back(), "disconnect N2-cert");
  EXPECT_EQ(later.log.back(), "disconnect N2-cert");
  elsewhere->close();
}

TEST_F(PlumoGroupsControllerTest, PlayWaitsThenTheStreamResetComesBeforeItsData) {
  ApiEndpoint& publisherSide = addEndpoint("P-cert");
  ApiEndpoint& playerSide = addEndpoint("L-cert");
  // The join proofs: each side's far nonce is the other's near nonce.
  publisherSide.crypto.far = "L-cert";
  playerSide.crypto.far = "P-cert";
  const std::string identity = "G:" + kMulticast;
  RecordingAdapter publishing, playing;
  PlumoGroup* publisher = join(publisherSide, identity, &publishing);
  ASSERT_NE(publisher, nullptr);
  // The flow must be set before the join below, because the join passes its bootstrap peer on only
  // when a server flow is present. Here the publisher's own endpoint plays the server.
  playerSide.controller->setServerFlow(playerSide.openFlowTo(*wire, publisherSide));
  PlumoGroup* player = join(playerSide, identity + kSeparator + specifierRecord(11, "id:P-cert"), &playing);
  ASSERT_NE(player, nullptr);
  wire->run(30000);
  ASSERT_EQ(playing.log, (std::vector<std::string>{"connect P-cert"}));

  // No stream of the name exists yet, so play attaches nothing and puts the handle on the
  // manager's waiting list. The announcement of "live" later takes it off again.
  player->play("live");
  EXPECT_EQ(player->playStream(), nullptr);
  EXPECT_EQ(player->manager()->waitingCount(), 1);
  ASSERT_EQ(publisher->publish("live"), 1);
  wire->run(2000);
  for (const char* message : {"one", "two"}) {
    ASSERT_TRUE(publisher->sendStreamMessage(reinterpret_cast<const uint8_t*>(message), 3));
    wire->run(1000);
  }
  // The fragments arrive by push or fetch within a few fetch periods.
  wire->run(10000);
  EXPECT_EQ(playing.log,
            (std::vector<std::string>{"connect P-cert", "published live", "reset", "data one", "data two"}));
  ASSERT_NE(player->playStream(), nullptr);
  EXPECT_EQ(player->manager()->waitingCount(), 0);
  EXPECT_EQ(player->multicastWindowDuration(), player->playStream()->windowDuration());

  // Silent past the window and the idle margin, the player waits again but
  // keeps its stream: the stream's next message comes without a reset.
  MulticastStream* played = player->playStream();
  // Just past the limit: the window, the idle margin and one more second without a message.
  // Waiting and holding a stream are therefore not exclusive states, and playStream() alone does
  // not tell whether the player is idle.
  wire->run(player->multicastWindowDuration() + PlumoGroup::kIdleMargin + 1000);
  EXPECT_EQ(player->manager()->waitingCount(), 1);
  EXPECT_EQ(player->playStream(), played);
  ASSERT_TRUE(publisher->sendStreamMessage(reinterpret_cast<const uint8_t*>("six"), 3));
  wire->run(10000);
  EXPECT_EQ(playing.log.back(), "data six");
  // The entry before the last must still be the previous message, "data two". A reset here would
  // make the player discard a stream that had merely paused.
  EXPECT_NE(playing.log[playing.log.size() - 2], "reset");
  EXPECT_EQ(player->manager()->waitingCount(), 0);

  // The publisher stops; its stream falls silent and closes at the
  // player's side, which waits again; the next stream of the name resets
  // the player before its first message.
  publisher->stopPublishing();
  wire->run(RecvCast::kMaximumIdleTimeout + 10000);
  EXPECT_EQ(playing.log.back(), "unpublished live");
  EXPECT_EQ(player->playStream(), nullptr);
  EXPECT_EQ(player->manager()->waitingCount(), 1);
  // Cleared so that the next comparison covers the second stream alone. Its name is published
  // again because the first one was withdrawn when it closed.
  playing.log.clear();
  ASSERT_EQ(publisher->publish("live"), 1);
  wire->run(2000);
  ASSERT_TRUE(publisher->sendStreamMessage(reinterpret_cast<const uint8_t*>("new"), 3));
  wire->run(10000);
  EXPECT_EQ(playing.log, (std::vector<std::string>{"published live", "reset", "data new"}));
}

TEST_F(PlumoGroupsControllerTest, SendsAreRefusedWithoutRoutingOrWithOneRangeText) {
  ApiEndpoint& local = addEndpoint("L-cert");
  RecordingAdapter routed, unrouted;
  PlumoGroup* handle = join(local, "G:" + kRouting, &routed);
  PlumoGroup* noRouting = join(local, "G:" + kMulticast, &unrouted);
  ASSERT_TRUE(handle && noRouting);
  const auto* bytes = reinterpret_cast<const uint8_t*>("m");
  // Addresses are 32 bytes, hence 64 digits; these two strings are the highest and the lowest and
  // together span the whole range.
  const std::string all(64, 'f');
  const std::string zero(64, '0');
  // The group receives exactly (receive mode 0): only its own address is
  // delivered locally; without neighbours any other has no route.
  const std::string self = groupAddressText(addressOf("id:L-cert"));
  // Each row is a target, an optional range and the expected result. The range needs both ends or
  // neither, so one end alone is refused even for a target that would be delivered. "0123" is
  // shorter than a full address but valid hexadecimal, so it is accepted and fails for lack of a
  // route, whereas "01x3" is refused as text, be it the target or a range end.
  struct Case {
    const char* target;
    const char* from;
    const char* to;
    int32_t result;
  } cases[] = {
      {self.c_str(), nullptr, nullptr, PlumoGroup::kDeliveredLocally},
      {self.c_str(), zero.c_str(), nullptr, PlumoGroup::kNotPermitted},
      {self.c_str(), nullptr, all.c_str(), PlumoGroup::kNotPermitted},
      {self.c_str(), zero.c_str(), all.c_str(), PlumoGroup::kDeliveredLocally},
      {"0123", nullptr, nullptr, PlumoGroup::kNoRoute},
      {"01x3", nullptr, nullptr, PlumoGroup::kNotPermitted},
      {self.c_str(), "01x3", all.c_str(), PlumoGroup::kNotPermitted},
      {nullptr, nullptr, nullptr, PlumoGroup::kNotPermitted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target ? c.target : "null");
    EXPECT_EQ(handle->sendToNearest(bytes, 1, c.target, c.from, c.to), c.result);
  }
  EXPECT_EQ(noRouting->sendToNearest(bytes, 1, self.c_str(), nullptr, nullptr), PlumoGroup::kNotPermitted);
  EXPECT_EQ(noRouting->sendToNeighbor(bytes, 1, Group::kAllNeighbors), PlumoGroup::kNotPermitted);
  // Two entries for the table's two local deliveries, the row without a range and the row with the
  // full one. The refused rows and the one without a route reach no handle.
  EXPECT_EQ(routed.log, (std::vector<std::string>{"routed 1 m", "routed 1 m"}));
  EXPECT_TRUE(unrouted.log.empty()) << "a group without routing delivers no routed message";
  handle->close();
  // The same call succeeded while the handle was open; closing it turns the result into a refusal.
  EXPECT_EQ(handle->sendToNearest(bytes, 1, self.c_str(), nullptr, nullptr), PlumoGroup::kNotPermitted);

  uint8_t address[32];
  // Works on a group without routing, as it sends nothing. The peer id is given without "id:", yet
  // the result equals the address of the prefixed id. The caller supplies the 32-byte buffer.
  EXPECT_EQ(noRouting->convertPeerIDToGroupAddress("N1-cert", address), 1);
  uint8_t expected[32];
  addressOf("id:N1-cert").getBytes(expected);
  EXPECT_EQ(0, memcmp(address, expected, 32));
}

TEST_F(PlumoGroupsControllerTest, EventsReachEveryOpenHandleInOrderWhateverTheyAnswer) {
  ApiEndpoint& local = addEndpoint("L-cert");
  const std::string specifier = "G:" + kRouting + kPosting;
  RecordingAdapter first, second, third;
  PlumoGroup* a = join(local, specifier, &first);
  PlumoGroup* b = join(local, specifier, &second);
  PlumoGroup* c = join(local, specifier, &third);
  ASSERT_TRUE(a && b && c);
  Group* group = a->manager()->group();
  // The adapter through which the group reports to its manager. Calling it directly stands in for
  // events from the network and shows the answer the group would get.
  IGroupAPIAdapter* events = group->apiAdapter();

  // A handle closed during a walk receives nothing more.
  first.closeOnRouted = b;
  // The handles are walked in join order: a's callback closes b, which is skipped, and c is still
  // reached. The sender c receives its own message as well.
  const std::string self = groupAddressText(addressOf("id:L-cert"));
  EXPECT_EQ(c->sendToNearest(reinterpret_cast<const uint8_t*>("x"), 1, self.c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(first.log, (std::vector<std::string>{"routed 1 x"}));
  EXPECT_TRUE(second.log.empty());
  EXPECT_EQ(third.log, (std::vector<std::string>{"routed 1 x"}));
  first.log.clear();
  third.log.clear();

  // A false answer does not stop the walk; the group's answer is the
  // default rule.
  first.postingAnswer = false;
  const std::string posting = "note";
  EXPECT_TRUE(events->onPosting(group, group->owner(), reinterpret_cast<const uint8_t*>(posting.data()), 4));
  EXPECT_EQ(first.log, (std::vector<std::string>{"posting note"}));
  EXPECT_EQ(third.log, (std::vector<std::string>{"posting note"}));
  // One byte over the limit. The answer turns false for the length alone, although the handle c
  // still answers true.
  const std::string large(IGroupAPIAdapter::kMaxPostingLength + 1, 'p');
  EXPECT_FALSE(events->onPosting(group, group->owner(), reinterpret_cast<const uint8_t*>(large.data()),
                                 uint32_t(large.size())));

  // The fetch result reaches the handles with its index and bytes.
  first.log.clear();
  third.log.clear();
  const std::string object = "object";
  const auto* objectBytes = reinterpret_cast<const uint8_t*>(object.data());
  // The index needs more than 32 bits: 0x1234567890 is 78187493520, while its low 32 bits alone
  // would be logged as 878082192. A truncation on the way to the handles would therefore show.
  EXPECT_TRUE(events->onObjectFetched(group, group->owner(), 0x1234567890ull, objectBytes, 6));
  EXPECT_EQ(first.log, (std::vector<std::string>{"fetched 78187493520 object"}));
  EXPECT_EQ(third.log, (std::vector<std::string>{"fetched 78187493520 object"}));
  // The same address arrives, so the handle sees the caller's buffer and not a copy.
  EXPECT_EQ(first.fetchedBytes, objectBytes);

  // Postings are refused and not delivered when the group's posting flag is
  // off.
  RecordingAdapter quiet;
  PlumoGroup* noPosting = join(local, "G:" + kRouting, &quiet);
  ASSERT_NE(noPosting, nullptr);
  Group* other = noPosting->manager()->group();
  EXPECT_FALSE(other->apiAdapter()->onPosting(other, other->owner(), objectBytes, 6));
  EXPECT_TRUE(quiet.log.empty());
}

}  // namespace
}  // namespace RTMFP::test
