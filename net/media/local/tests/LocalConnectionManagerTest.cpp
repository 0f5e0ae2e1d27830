// Two players' managers on one segment table and a fake tick clock: the
// second attacher keeps the first one's area, a message reaches the other
// player's connection, a busy slot keeps the sender's item at its queue's
// head, unknown targets and expiry, dead connections, and the lock's depth.
#include <gtest/gtest.h>

#include <thread>

#include "net/media/local/LocalConnectionManagers.h"
#include "net/media/local/PlatformLocalConnectionManager.h"
#include "net/media/local/tests/LocalConnectionTestSupport.h"

namespace net {
namespace {

using testing::FakeTicks;
using testing::messageTo;
using testing::RecordingHost;
using testing::TestConnection;
using testing::TestItem;

// One player with a host of its own; players share an area only through the table passed in. The
// host is declared before the manager, which is built with a reference to it. User id 501 matters
// only when perUser is true, since a global manager uses the fixed key.
struct Player {
  Player(LocalConnectionSegments& segments, bool perUser = false) : manager(host, segments, perUser, 501) {}
  // Connects a connection for the token; whether the manager took it.
  bool listen(const void* token, const std::string& name, int32_t sandbox = 0,
              TestConnection** made = nullptr) {
    // The raw pointer is taken before ownership moves, so a test can still reach the connection
    // once the manager holds it. connect takes the unique_ptr by reference and leaves it empty on
    // success, which is why a non-empty one yields null in made.
    auto c = std::make_unique<TestConnection>(token, name, sandbox);
    TestConnection* raw = c.get();
    std::unique_ptr<LocalConnection> owned = std::move(c);
    const bool ok = manager.connect(owned);
    if (made) *made = ok && !owned ? raw : nullptr;
    return ok;
  }
  // Only queues the item; tests then call poll() to have it posted. The default kind 3 matches the
  // '3' a TestConnection registers with, so a default send to a default listener succeeds.
  void send(const std::string& target, int32_t expectedKind = 3, int32_t version = 10) {
    manager.enqueue(std::make_unique<TestItem>(messageTo(target), expectedKind, version, 0, &statuses));
  }
  RecordingHost host;
  PlatformLocalConnectionManager manager;
  std::vector<int> statuses;
};

class ManagerTest : public ::testing::Test {
 protected:
  // Declared before the table, which keeps a pointer to this clock and so must be destroyed first.
  FakeTicks ticks;
  LocalConnectionSegments segments{ticks};
  // Only the addresses of these are used, as identities of script objects; their values are never
  // read.
  int objectA = 0, objectB = 0, objectC = 0;
};

TEST_F(ManagerTest, TheSecondAttacherKeepsTheAreaAndAMessageCrossesBetweenPlayers) {
  Player receiver(segments);
  TestConnection* listening = nullptr;
  ASSERT_TRUE(receiver.listen(&objectA, "_chat", 0, &listening));
  ASSERT_NE(listening, nullptr);
  Player sender(segments);
  // Both managers attach the same segment in one process, so even the pointers are equal, not just
  // the contents.
  EXPECT_EQ(sender.manager.memory(), receiver.manager.memory());
  EXPECT_EQ(sender.manager.lookupReceiverKind("_CHAT", 0), 3);
  EXPECT_EQ(segments.segmentCount(), 1u);

  sender.send("_chat");
  // Delivery takes two polls: the sender's moves the item from its queue to the slot and reports
  // status 1, then the receiver's takes it from the slot. Each side's host notes one activity.
  sender.manager.poll();
  EXPECT_EQ(sender.statuses, std::vector<int>{1});
  EXPECT_EQ(sender.host.activity, 1);
  receiver.manager.poll();
  ASSERT_EQ(listening->received->size(), 1u);
  EXPECT_EQ(listening->received->front(), messageTo("_chat"));
  EXPECT_EQ(receiver.host.activity, 1);
  // Taken: the slot is empty again.
  std::span<const uint8_t> none;
  ASSERT_EQ(receiver.manager.lock(), 1);
  EXPECT_FALSE(receiver.manager.takeMessage(none));
  receiver.manager.unlock();
}

TEST_F(ManagerTest, AnUnknownTargetIsRefusedAndTheSlotStaysEmpty) {
  Player sender(segments);
  // The expected kind 0 is also what a lookup gives for an unregistered name, yet the send still
  // fails. The item reports 0 and leaves the queue, so it is not retried.
  sender.send("nobody", 0);
  sender.manager.poll();
  EXPECT_EQ(sender.statuses, std::vector<int>{0});
  EXPECT_EQ(sender.manager.queuedCount(), 0u);
}

TEST_F(ManagerTest, ABusySlotKeepsTheItemAtItsQueuesHeadUntilTheTakerEmptiesIt) {
  Player receiver(segments);
  TestConnection* listening = nullptr;
  ASSERT_TRUE(receiver.listen(&objectA, "_r", 0, &listening));
  Player first(segments), second(segments);
  first.send("_r");
  first.manager.poll();
  second.send("_r");
  // The trailing 0x06 differs from the default 0x05, so the two queued messages can be told apart
  // and their order checked at the end.
  second.manager.enqueue(std::make_unique<TestItem>(messageTo("_r", {0x06}), 3, 10, 0, &second.statuses));
  // The first player's message still fills the slot, so neither poll may report a status or drop
  // an item. After the receiver empties it, one poll posts just the head, since that fills the
  // slot again; hence one status, not two.
  second.manager.poll();
  second.manager.poll();
  EXPECT_TRUE(second.statuses.empty());
  EXPECT_EQ(second.manager.queuedCount(), 2u);
  receiver.manager.poll();
  second.manager.poll();
  EXPECT_EQ(second.statuses, std::vector<int>{1});
  receiver.manager.poll();
  second.manager.poll();
  receiver.manager.poll();
  ASSERT_EQ(listening->received->size(), 3u);
  EXPECT_EQ((*listening->received)[1], messageTo("_r"));
  EXPECT_EQ((*listening->received)[2], messageTo("_r", {0x06}));
}

TEST_F(ManagerTest, AMessageNobodyTakesExpiresAtTheFirstPollPastThreeHundredTicks) {
  Player dead(segments);
  ASSERT_TRUE(dead.listen(&objectA, "_gone", 0));
  Player sender(segments);
  // Set before the sender's poll, because the message is stamped with the time of the lock it is
  // posted under. At 5300 its age is exactly 300 and it stays; at 5301 it is 301 and expires,
  // taking the registration of "_gone" with it.
  ticks.now = 5000;
  sender.send("_gone");
  sender.manager.poll();
  ASSERT_EQ(sender.statuses, std::vector<int>{1});
  // Another listener of the same player polls: the message is not its.
  Player other(segments);
  ASSERT_TRUE(other.listen(&objectB, "_other", 0));
  ticks.now = 5300;
  other.manager.poll();
  EXPECT_EQ(other.manager.lookupReceiverKind("_gone", 0), 3);
  ticks.now = 5301;
  other.manager.poll();
  EXPECT_EQ(other.manager.lookupReceiverKind("_gone", 0), 0);
  // The name is free again for a new listener.
  EXPECT_TRUE(other.listen(&objectC, "_gone", 0));
}

TEST_F(ManagerTest, ConnectRefusesASecondConnectionOfAnObjectAndATakenName) {
  Player a(segments), b(segments);
  EXPECT_TRUE(a.listen(&objectA, "site:x"));
  // Refused for the object, not the name: "site:y" is free, but this manager already has a
  // connection for objectA.
  EXPECT_FALSE(a.listen(&objectA, "site:y"));
  EXPECT_FALSE(b.listen(&objectB, "SITE:X"));
  // The collector was asked twice before the refusal.
  EXPECT_EQ(b.host.reaps, 1);
  EXPECT_EQ(b.host.collections, 1);
  // The same name is accepted here because the local-with-file sandbox belongs to another family
  // than sandbox 0's.
  EXPECT_TRUE(b.listen(&objectB, "site:x", kLocalSandboxLocalWithFile));
  EXPECT_TRUE(a.manager.close(&objectA));
  EXPECT_FALSE(a.manager.close(&objectA));
  // Uses objectC because objectB is already connected in this manager; the name itself came free
  // when a closed objectA.
  EXPECT_TRUE(b.listen(&objectC, "site:x"));
}

TEST_F(ManagerTest, DeadConnectionsAndAConnectionClosedByItsOwnDeliveryGo) {
  Player receiver(segments), sender(segments);
  TestConnection* dying = nullptr;
  TestConnection* closing = nullptr;
  ASSERT_TRUE(receiver.listen(&objectA, "_dying", 0, &dying));
  ASSERT_TRUE(receiver.listen(&objectB, "_closing", 0, &closing));
  std::vector<std::vector<uint8_t>> got;
  // Redirects the record to a vector the test owns, since the connection and its own vector are
  // gone by the time the result is checked.
  closing->received = &got;
  closing->onDeliver = [&] { EXPECT_TRUE(receiver.manager.close(&objectB)); };
  dying->kill();
  sender.send("_closing");
  sender.manager.poll();
  receiver.manager.poll();
  EXPECT_EQ(got.size(), 1u);
  EXPECT_FALSE(receiver.manager.hasConnections());
  EXPECT_EQ(sender.manager.lookupReceiverKind("_dying", 0), 0);
  EXPECT_EQ(sender.manager.lookupReceiverKind("_closing", 0), 0);
}

TEST_F(ManagerTest, NestedLocksWaitAndPostOnceAndModesHaveTheirOwnDepth) {
  Player global(segments), perUser(segments, true), another(segments);
  LocalSemaphore* semaphore = global.manager.semaphore();
  ASSERT_EQ(semaphore, another.manager.semaphore());
  ASSERT_NE(semaphore, perUser.manager.semaphore());
  // Counts are compared with this baseline because each global manager's constructor has already
  // waited and posted once.
  const uint64_t waits = semaphore->waits(), posts = semaphore->posts();
  ticks.now = 42;
  EXPECT_EQ(global.manager.lock(), 1);
  ticks.now = 43;
  // A different manager, but the same thread and mode, so the depth goes on to 2 without waiting.
  // The per-user lock below starts at 1, having its own depth and semaphore.
  EXPECT_EQ(another.manager.lock(), 2);
  EXPECT_EQ(global.manager.lock(), 3);
  EXPECT_EQ(perUser.manager.lock(), 1);
  EXPECT_EQ(global.manager.lockTime(), 42u);
  EXPECT_EQ(global.manager.unlock(), 2);
  EXPECT_EQ(another.manager.unlock(), 1);
  EXPECT_EQ(semaphore->posts(), posts);
  EXPECT_EQ(global.manager.unlock(), 0);
  EXPECT_EQ(perUser.manager.unlock(), 0);
  EXPECT_EQ(semaphore->waits(), waits + 1);
  EXPECT_EQ(semaphore->posts(), posts + 1);
  // An unlock without a lock posts nothing.
  EXPECT_EQ(global.manager.unlock(), 0);
  EXPECT_EQ(semaphore->posts(), posts + 1);

  // Another thread waits until the holder lets go.
  ASSERT_EQ(global.manager.lock(), 1);
  // No lock returns -1, so it shows the thread has not got through yet. The loop below ends at
  // baseline + 3: one wait from the nested locks above, one from the lock just taken and one from
  // this thread, counted while it is still blocked.
  int32_t otherDepth = -1;
  std::thread other([&] {
    otherDepth = another.manager.lock();
    another.manager.unlock();
  });
  while (semaphore->waits() < waits + 3) std::this_thread::yield();
  EXPECT_EQ(otherDepth, -1);
  global.manager.unlock();
  other.join();
  // The depth is 1 and not 2, since each thread counts its own.
  EXPECT_EQ(otherDepth, 1);
}

TEST_F(ManagerTest, ReleasingASegmentAnotherManagerAttachesKeepsIt) {
  auto first = std::make_unique<Player>(segments);
  Player second(segments);
  ASSERT_TRUE(second.listen(&objectA, "_kept"));
  first.reset();
  EXPECT_EQ(segments.segmentCount(), 1u);
  EXPECT_EQ(second.manager.lookupReceiverKind("_kept", 0), 3);
  // Attaches to a segment already in use, so the header and registry are not written afresh and
  // "_kept" survives.
  Player third(segments);
  EXPECT_EQ(third.manager.lookupReceiverKind("_kept", 0), 3);
}

TEST_F(ManagerTest, TheLastManagerToGoRemovesTheSegmentAndClosesItsNames) {
  {
    // The inner scope destroys the only attached manager, so its release finds no attachment left
    // and the segment goes.
    Player only(segments);
    ASSERT_TRUE(only.listen(&objectA, "_temp"));
  }
  EXPECT_EQ(segments.segmentCount(), 0u);
  Player fresh(segments);
  EXPECT_EQ(fresh.manager.lookupReceiverKind("_temp", 0), 0);
}

// A player's two slots: made on demand, both polled, only the global one
// primary, and destroyed with their names.
TEST_F(ManagerTest, APlayersSlotsAreMadeOnDemandPolledAndDestroyed) {
  RecordingHost host;
  LocalConnectionManagers slots(segments, host, 501);
  // The first argument picks the per-user or global slot, the second whether to make a missing
  // manager.
  EXPECT_EQ(slots.manager(false, false), nullptr);
  EXPECT_FALSE(slots.hasPrimaryConnections());
  LocalConnectionManager* perUser = slots.manager(true, true);
  ASSERT_NE(perUser, nullptr);
  EXPECT_EQ(slots.manager(true, false), perUser);
  std::unique_ptr<LocalConnection> listening = std::make_unique<TestConnection>(&objectA, "_mine", 0);
  ASSERT_TRUE(perUser->connect(listening));
  EXPECT_FALSE(slots.hasPrimaryConnections());
  std::unique_ptr<LocalConnection> primary = std::make_unique<TestConnection>(&objectB, "_main", 0);
  ASSERT_TRUE(slots.manager(false, true)->connect(primary));
  EXPECT_TRUE(slots.hasPrimaryConnections());

  // The per-user area is another segment: the global one does not see its name.
  Player other(segments);
  EXPECT_EQ(other.manager.lookupReceiverKind("_mine", 0), 0);
  other.send("_main");
  other.manager.poll();
  slots.poll();
  EXPECT_EQ(host.activity, 1);

  slots.destroy();
  EXPECT_EQ(slots.manager(false, false), nullptr);
  EXPECT_EQ(other.manager.lookupReceiverKind("_main", 0), 0);
  // The per-user segment had no other attacher and is gone; the global one remains because other
  // still attaches it.
  EXPECT_EQ(segments.segmentCount(), 1u);
}

}  // namespace
}  // namespace net
