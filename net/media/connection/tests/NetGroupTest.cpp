// The native peer group on a connection with a fake peer-to-peer
// interface: where its statuses go (an unhandled error on to the
// connection), a close inside its own delivery, "NetGroup.Connect.Closed"
// when it goes, joining by specifier, the operations' answers with and
// without an interface, and message ids against openssl's SHA-256 of the
// same AMF0 bytes.
#include "net/media/connection/NetGroup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/messages/TCBuffer.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/connection/tests/PeerGroupFakes.h"

namespace net {
namespace {

using connectiontest::FakeGroupPeer;
using connectiontest::ScriptObject;
using Log = std::vector<std::string>;

// The classic object of a group: "onStatus code level" lines, and whether
// it has an "onStatus" handler.
struct FakeGroupObject final : GroupScriptObject {
  // What deliverStatus answers: with false, an event of level "error" goes on to the connection.
  bool hasHandler = true;
  bool bound = true;
  Log events;
  // Runs inside deliverStatus, after the event is recorded and before the answer goes back, so a
  // test can act on the group while its delivery is still on the stack.
  std::function<void()> during;
  bool deliverStatus(const StatusEvent& event) override {
    events.push_back(std::string(event.code) + " " + std::string(event.level));
    if (during) during();
    return hasHandler;
  }
  void clearNativeData() override { bound = false; }
};

// The answers are plain fields read at each call, so a test can change them between two calls on
// the same group. The specifier passed in is ignored.
struct FakeGroupPolicy final : PeerGroupPolicy {
  bool suppressed = false;
  int32_t code = 0;
  Approval approval;
  bool joinsSuppressed() override { return suppressed; }
  int32_t checkGroupSpecifier(std::string_view) override { return code; }
  Approval approveRestrictedGroup(std::string_view) override { return approval; }
};

// The connection takes the closing list in its constructor, so the list is declared first. Members
// go in reverse order: the object and the peer are destroyed before the connection, so a test must
// remove its groups, or have the connection delete them, before the rig leaves scope.
struct GroupRig {
  ClosingTransportList closing;
  ScriptObject connectionObject;
  NetConnection connection{closing};
  FakeGroupPeer peer;
  FakeGroupObject object;
  GroupRig() {
    connection.bindScriptObject(&connectionObject);
    connection.setPeerGroupInterface(&peer);
  }
  // A group on the connection's list, with its classic object.
  NetGroup* attach(NetGroup* group) {
    // There is one object per rig, so two groups of the same rig share it and its list of events.
    group->setScriptObject(&object);
    connection.attachGroup(group);
    return group;
  }
  // The group is heap allocated and the caller ends it, through removeFromConnection or the
  // connection's deleteStreamsAndGroups. With no policy set, the default specifier is approved and
  // the peer's log starts with "join G:0101".
  NetGroup* joined(std::string specifier = "G:0101") {
    NetGroup* group = attach(new NetGroup(nullptr, &connection));
    group->join(specifier);
    return group;
  }
};

TEST(NetGroupTest, OnlyAnUnhandledErrorReachesTheConnection) {
  struct Row {
    const char* level;
    bool handled;
    bool reachesConnection;
  };
  // The third row shows that the level is compared without regard to case: an unhandled "ERROR"
  // goes on just as "error" does. The last row shows that being unhandled is not enough, as a
  // "status" stays with the group.
  const Row rows[] = {
      {"error", true, false}, {"error", false, true}, {"ERROR", false, true}, {"status", false, false}};
  for (const Row& row : rows) {
    GroupRig rig;
    NetGroup* group = rig.attach(new NetGroup(nullptr, &rig.connection));
    rig.object.hasHandler = row.handled;
    group->deliverStatus({"NetGroup.Posting.Notify", row.level});
    EXPECT_EQ(rig.object.events, Log{"NetGroup.Posting.Notify " + std::string(row.level)});
    // The connection's object writes "onStatus " before its lines and the group's object does not.
    // The passed-on event keeps its code and level and carries no "+group" field.
    const Log toConnection =
        row.reachesConnection ? Log{"onStatus NetGroup.Posting.Notify " + std::string(row.level)} : Log{};
    EXPECT_EQ(rig.connectionObject.events, toConnection) << row.level << " handled " << row.handled;
    // The removal comes after the comparisons because a group that goes can add its own closed
    // event to the connection's log.
    NetGroup::removeFromConnection(group);
  }
}

// The close during the delivery is just noted. Once deliverStatus has unwound, the group leaves,
// the closed event goes out and the request flag is cleared, all before deliverStatus returns to
// the test.
TEST(NetGroupTest, ACloseInsideItsOwnDeliveryReportsNothingThenAndClosesAfter) {
  GroupRig rig;
  NetGroup* group = rig.joined();
  size_t eventsDuring = 0;
  // The lambda holds references to the locals, and it would run again on another delivery to this
  // object. The count is taken right after close(), while the delivery is still under way, and
  // must be 0.
  rig.object.during = [&] {
    group->close();
    EXPECT_TRUE(group->closeRequested());
    eventsDuring = rig.connectionObject.events.size();
  };
  group->deliverStatus({"NetGroup.Neighbor.Connect", "status"});
  EXPECT_EQ(eventsDuring, 0u);
  EXPECT_FALSE(group->closeRequested());
  EXPECT_EQ(rig.connectionObject.events, Log{"onStatus NetGroup.Connect.Closed status +group"});
  EXPECT_EQ(rig.peer.log, (Log{"join G:0101", "leave 1"}));
  // Closed outside a delivery: at once, and the group has left.
  rig.object.during = nullptr;
  // Closing again reports again: the connection's events go from 1 to 2 although the group already
  // left after the first close.
  group->close();
  EXPECT_EQ(rig.connectionObject.events.size(), 2u);
  EXPECT_EQ(group->handle(), nullptr);
  NetGroup::removeFromConnection(group);
}

TEST(NetGroupTest, AGroupThatGoesReportsClosedOnceAndLeavesItsList) {
  GroupRig rig;
  NetGroup* group = rig.joined();
  // This record belongs to the connection and merely carries the group as a field, so it can
  // outlive the group once that field is cleared.
  rig.connection.queueStatusEvent("NetGroup.Connect.Success", "status", group);
  // This record is addressed to the group itself, so without the group it has no receiver. Both
  // kinds are queued while the group is alive, and the removal has to deal with each of them.
  StatusRecord* own = new StatusRecord;
  own->kind = StatusRecord::kGroupPlain;
  own->target = group;
  own->code = "NetGroup.MulticastStream.PublishNotify";
  rig.connection.queueStatusRecord(own);
  NetGroup::removeFromConnection(group);
  // The closed event is delivered during the removal and does not pass through the queue, which is
  // why it comes ahead of the Success event queued earlier.
  EXPECT_EQ(rig.connectionObject.events, Log{"onStatus NetGroup.Connect.Closed status +group"});
  EXPECT_FALSE(rig.object.bound);
  // The queued records no longer name it: its own record is dropped, the
  // connection's keeps its event without the field.
  rig.connection.drainStatusQueue();
  EXPECT_EQ(rig.connectionObject.events, (Log{"onStatus NetGroup.Connect.Closed status +group",
                                              "onStatus NetGroup.Connect.Success status"}));
  // The PublishNotify record did not reach the group's old object either, so draining the queue
  // touches nothing of the deleted group.
  EXPECT_TRUE(rig.object.events.empty());
  // The connection's shutdown finds no group left to delete.
  rig.connection.deleteStreamsAndGroups();
  // A group still on the list would report a third event here and be deleted a second time.
  EXPECT_EQ(rig.connectionObject.events.size(), 2u);
}

TEST(NetGroupTest, TheConnectionsShutdownDeletesItsGroupsEachReportingClosed) {
  GroupRig rig;
  rig.joined();
  rig.joined();
  rig.connection.deleteStreamsAndGroups();
  EXPECT_EQ(rig.connectionObject.events, (Log{"onStatus NetGroup.Connect.Closed status +group",
                                              "onStatus NetGroup.Connect.Closed status +group"}));
  // The fake peer hands out the same handle for both joins, so both departures read "leave 1". The
  // log shows that each group left, not which one went first.
  EXPECT_EQ(rig.peer.log, (Log{"join G:0101", "join G:0101", "leave 1", "leave 1"}));
}

TEST(NetGroupTest, JoiningBySpecifier) {
  // The code is what the policy answers for the specifier, and the approval matters in the rows
  // where that code is 1. "joins" tells whether the group ends up with a handle, "queued" what the
  // connection's object sees after the queue is drained.
  struct Row {
    const char* specifier;
    int32_t code;
    PeerGroupPolicy::Approval approval;
    bool suppressed;
    bool joins;
    const char* queued;  // "" none
  };
  // A specifier without the "G:" prefix, in either case, fails. With code 1 the two approval flags
  // act independently: a false first flag queues Rejected, a true second flag stops the join. So
  // {false, false} joins and still reports Rejected, while {true, true} stays out silently. In the
  // last row suppression silences even the Failed event of a bad specifier.
  const Row rows[] = {
      {"G:0101", 0, {}, false, true, ""},
      {"g:0101", 7, {}, false, true, ""},
      {"0101", 0, {}, false, false, "onStatus NetGroup.Connect.Failed error +group"},
      {"", 0, {}, false, false, "onStatus NetGroup.Connect.Failed error +group"},
      {"G", 0, {}, false, false, "onStatus NetGroup.Connect.Failed error +group"},
      {"G:0101", 1, {true, false}, false, true, ""},
      {"G:0101", 1, {false, false}, false, true, "onStatus NetGroup.Connect.Rejected error +group"},
      {"G:0101", 1, {false, true}, false, false, "onStatus NetGroup.Connect.Rejected error +group"},
      {"G:0101", 1, {true, true}, false, false, ""},
      {"0101", 0, {}, true, false, ""},
  };
  for (const Row& row : rows) {
    GroupRig rig;
    FakeGroupPolicy policy;
    policy.code = row.code;
    policy.approval = row.approval;
    policy.suppressed = row.suppressed;
    NetGroup* group = rig.attach(new NetGroup(nullptr, &rig.connection));
    // The policy has to be in place before join, which consults it. It is a local of the loop
    // body, so the group is removed before the policy goes out of scope.
    group->setPolicy(&policy);
    group->join(std::string(row.specifier));
    EXPECT_EQ(group->handle() != nullptr, row.joins) << row.specifier << " code " << row.code;
    // The statuses of a join are queued rather than delivered at once, so the log can be compared
    // only after a drain.
    rig.connection.drainStatusQueue();
    // The first character decides: "" starts with the terminator and so stands for an empty log,
    // not for a log with one empty line.
    EXPECT_EQ(rig.connectionObject.events, *row.queued ? Log{row.queued} : Log{}) << row.specifier;
    rig.connection.setPeerGroupInterface(nullptr);  // nothing to leave at the end
    NetGroup::removeFromConnection(group);
  }
  // No specifier: nothing at all.
  GroupRig rig;
  NetGroup* group = rig.attach(new NetGroup(nullptr, &rig.connection));
  // A missing specifier differs from an empty one: "" queues NetGroup.Connect.Failed in the table
  // above, while nullopt neither queues an event nor reaches the peer.
  group->join(std::nullopt);
  rig.connection.drainStatusQueue();
  EXPECT_TRUE(rig.connectionObject.events.empty());
  EXPECT_TRUE(rig.peer.log.empty());
  NetGroup::removeFromConnection(group);
}

// Without a policy of the player's the specifier test is the group
// layer's: a valid specifier is of the kind the host approves (1), one
// with peer-to-peer disabled 2, a malformed one 0.
TEST(NetGroupTest, TheDefaultSpecifierTestIsTheGroupLayersCheck) {
  PeerGroupPolicy policy;
  EXPECT_EQ(policy.checkGroupSpecifier("G:0101"), 1);
  EXPECT_EQ(policy.checkGroupSpecifier("G:010d00"), 2);
  // These are the same byte pairs as in the line before in another order, so their place counts:
  // 01 0d at the front gives 2, after a 00 it gives 1.
  EXPECT_EQ(policy.checkGroupSpecifier("G:00010d"), 1);
  // This check is strict about the case of the prefix, whereas join accepted "g:0101" in the table
  // above.
  EXPECT_EQ(policy.checkGroupSpecifier("g:0101"), 0);
  EXPECT_EQ(policy.checkGroupSpecifier("G:050e6162"), 0);
  // A valid specifier asks the host, whose default answer joins.
  GroupRig rig;
  NetGroup* group = rig.joined("G:0101");
  EXPECT_NE(group->handle(), nullptr);
  EXPECT_FALSE(group->operationRefused());
  NetGroup::removeFromConnection(group);
}

std::string opensslSha256(const std::vector<uint8_t>& bytes) {
  // mkstemp replaces the X characters in place, so the path must be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/netgroup-message-XXXXXX";
  const int fd = mkstemp(path);
  // The fatal ASSERT macros need a function that returns void, so this helper, which returns a
  // string, uses EXPECT and carries on after a failure.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ::close(fd);
  // With -r openssl prints the digest first, then a space and the file name, so the text up to the
  // first space is the hexadecimal digest.
  const std::string line = base::test::runToolLine(std::string("openssl dgst -sha256 -r ") + path);
  std::remove(path);
  return line.substr(0, line.find(' '));
}

TEST(NetGroupTest, PostIdsAreTheSha256OfTheMessagesAmf0Bytes) {
  GroupRig rig;
  NetGroup* group = rig.joined();
  TCBuffer message;
  writeAmfObjectBegin(message);
  writeAmfPropertyName(message, "text");
  writeAmfString(message, "hello group");
  writeAmfPropertyName(message, "n");
  writeAmfNumber(message, 42);
  writeAmfObjectEnd(message);
  // After the writes the position stands at the end of the message, so the copy holds the written
  // bytes and no spare room of the buffer.
  const std::vector<uint8_t> bytes(message.data(), message.data() + message.position());
  const std::optional<std::string> first = group->post(bytes);
  // Posting the same bytes again must give the same id, so an id depends on the content alone,
  // with no counter or time mixed in.
  const std::optional<std::string> second = group->post(bytes);
  ASSERT_TRUE(first);
  // 32 digest bytes written as two hexadecimal digits each make 64 characters.
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(*first, opensslSha256(bytes));
  const std::vector<uint8_t> other = {0x02, 0x00, 0x01, 'x'};
  EXPECT_EQ(group->post(other), opensslSha256(other));
  NetGroup::removeFromConnection(group);
}

TEST(NetGroupTest, TheOperationsReachTheInterface) {
  GroupRig rig;
  NetGroup* group = rig.joined();
  const std::vector<uint8_t> bytes = {5};
  EXPECT_EQ(group->sendToNearest(bytes, "abcd", "x", ""), "no route");
  EXPECT_EQ(group->sendToNeighbor(bytes, "nextIncreasing"), "sent");
  EXPECT_EQ(group->sendToNeighbor(bytes, "allNeighbors"), "sent");
  // A misspelled mode answers "error" and sends nothing.
  EXPECT_EQ(group->sendToNeighbor(bytes, "nextIncrasing"), "error");
  EXPECT_EQ(group->sendToNeighbor(bytes, "AllNeighbors"), "error");
  group->updateHaveBlocks(true, 0, 9);
  group->updateWantBlocks(false, 3, 4);
  group->writeRequestedBlock(7, bytes);
  group->denyRequestedBlock(8);
  // The two misspelled modes left no line here, so they were stopped before the interface. "have 1
  // 0-9" is add = true for blocks 0 to 9, and "write 7 1" is request 7 with a one-byte object.
  EXPECT_EQ(rig.peer.log, (Log{"join G:0101", "nearest abcd,x,", "neighbor nextIncreasing",
                               "neighbor allNeighbors", "have 1 0-9", "want 0 3-4", "write 7 1", "deny 8"}));
  // The fake does not log this call, so reading the mode back is what shows that it arrived.
  group->setReceiveMode("nearest");
  EXPECT_EQ(group->receiveMode(), "nearest");
  EXPECT_EQ(group->estimatedMemberCount(), 12);
  EXPECT_EQ(group->neighborCount(), 3);
  EXPECT_EQ(group->localCoverageFrom(), "00ff");
  EXPECT_EQ(group->localCoverageTo(), "ff00");
  EXPECT_EQ(group->convertPeerIdToGroupAddress("p"), "address of p");
  // The fake's eight rates are 1 to 8, so the last index gives 8 if the order is kept.
  EXPECT_EQ(group->rates().values[7], 8);
  EXPECT_TRUE(group->addNeighbor("p"));
  EXPECT_TRUE(group->addMemberHint("p"));
  // Only the two strategies are passed on; reading back gives one of them.
  group->setReplicationStrategy("rarestFirst");
  // This value is dropped: the next read still gives "rarestFirst" from the call before.
  group->setReplicationStrategy("fastestFirst");
  EXPECT_EQ(group->replicationStrategy(), "rarestFirst");
  // The value is planted in the peer directly, as the group's setter would not pass it on. Reading
  // it back answers "error" instead of the unknown text.
  rig.peer.strategy = "garbled";
  EXPECT_EQ(group->replicationStrategy(), "error");
  NetGroup::removeFromConnection(group);
}

TEST(NetGroupTest, WithoutAnInterfaceEveryOperationAnswersEmpty) {
  // Lost, not running, never joined.
  for (int variant = 0; variant < 3; ++variant) {
    GroupRig rig;
    // Variant 2 uses a specifier without its prefix, so the group gets no handle although the
    // interface is there and running. The other variants join first and lose the interface
    // afterwards.
    NetGroup* group = rig.joined(variant == 2 ? "0101" : "G:0101");
    if (variant == 0) rig.connection.setPeerGroupInterface(nullptr);
    if (variant == 1) rig.peer.running = false;
    // The join has already been logged in variants 0 and 1. Clearing the log means that any line
    // found at the end comes from an operation below.
    rig.peer.log.clear();
    const std::vector<uint8_t> bytes = {5};
    EXPECT_EQ(group->post(bytes), std::nullopt) << variant;
    EXPECT_EQ(group->sendToNearest(bytes, "a", "", ""), "");
    EXPECT_EQ(group->sendToNeighbor(bytes, "nextIncreasing"), "");
    EXPECT_EQ(group->receiveMode(), "");
    EXPECT_EQ(group->estimatedMemberCount(), 0);
    EXPECT_EQ(group->neighborCount(), 0);
    EXPECT_EQ(group->localCoverageFrom(), "");
    EXPECT_EQ(group->localCoverageTo(), "");
    EXPECT_EQ(group->rates().values[0], 0);
    // The strategy answers "error" where the other text getters answer "", the same answer as for
    // a value it does not know.
    EXPECT_EQ(group->replicationStrategy(), "error");
    EXPECT_FALSE(group->addNeighbor("p"));
    EXPECT_FALSE(group->addMemberHint("p"));
    group->updateHaveBlocks(true, 0, 1);
    group->denyRequestedBlock(1);
    EXPECT_TRUE(rig.peer.log.empty()) << variant;
    NetGroup::removeFromConnection(group);
  }
}

TEST(NetGroupTest, ARestrictedGroupsOperationsNeedTheHostsApproval) {
  GroupRig rig;
  FakeGroupPolicy policy;
  NetGroup* group = rig.attach(new NetGroup(nullptr, &rig.connection));
  group->setPolicy(&policy);
  group->join(std::string("G:0101"));
  // Each call asks the policy afresh instead of keeping the answer from the join. The same group
  // is not refused with code 0, nor with code 1 and the default approval, and is refused once the
  // approval is withdrawn.
  EXPECT_FALSE(group->operationRefused());
  policy.code = 1;
  EXPECT_FALSE(group->operationRefused());
  policy.approval.allowed = false;
  EXPECT_TRUE(group->operationRefused());
  NetGroup::removeFromConnection(group);
}

struct FakeScriptGroup final : velmora::ScriptGroup {
  Log log;
  void dispatchGroupStatus(const StatusEvent& event) override {
    log.push_back("netStatus " + std::string(event.code) + " " + std::string(event.level));
  }
  void groupGone() override { log.push_back("gone"); }
  // A [[noreturn]] function must not return normally, so the fake leaves by throwing.
  [[noreturn]] void refuseOperation() override { throw std::runtime_error("refused"); }
};

TEST(NetGroupTest, AScriptGroupsEventsGoToItsScriptObject) {
  GroupRig rig;
  // Without a script object there is nothing to send the events to, and create answers null
  // instead of a group.
  EXPECT_EQ(velmora::NetGroupPlus::create(nullptr, &rig.connection, nullptr), nullptr);
  // Declared after the rig, this object is destroyed before it, so the group that points to it has
  // to be removed within the test.
  FakeScriptGroup script;
  velmora::NetGroupPlus* group = velmora::NetGroupPlus::create(nullptr, &rig.connection, &script);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->scriptGroup(), &script);
  // This also gives the group the classic object, whose empty log below shows that the script
  // object takes its place for events.
  rig.attach(group);
  group->join(std::string("G:0101"));
  group->deliverStatus({"NetGroup.Neighbor.Connect", "status"});
  // An unhandled error stays with the script object's event.
  group->deliverStatus({"NetGroup.Replication.Fetch.Failed", "error"});
  EXPECT_TRUE(rig.object.events.empty());
  EXPECT_TRUE(rig.connectionObject.events.empty());
  NetGroup::removeFromConnection(group);
  // "gone" comes last, when the group is removed.
  EXPECT_EQ(script.log, (Log{"netStatus NetGroup.Neighbor.Connect status",
                             "netStatus NetGroup.Replication.Fetch.Failed error", "gone"}));
  // The closed event still goes to the connection, although the unhandled error before it did not.
  EXPECT_EQ(rig.connectionObject.events, Log{"onStatus NetGroup.Connect.Closed status +group"});
}

}  // namespace
}  // namespace net
