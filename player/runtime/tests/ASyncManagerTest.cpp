// The message queue: ordering across posting threads, wake-ups, the drain's
// budget, dropped messages, re-entrant and suspended drains, reaping and
// player removal with running workers, and the globals' shared background
// worker with its target.
#include "player/runtime/ASyncManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "player/runtime/SharedBackgroundWork.h"

namespace player::test {
namespace {

class CountingHost : public ASyncHost {
 public:
  void wakeMainThreadForMessages(NetworkASync* target) override {
    ++wakeUps;
    lastWakeTarget = target;
  }
  int32_t timerMilliseconds() override { return now.load(); }

  std::atomic<int> wakeUps{0};
  std::atomic<NetworkASync*> lastWakeTarget{nullptr};
  std::atomic<int32_t> now{0};
};

class RecordingTarget;

struct Note : NetworkASyncMessage<Note, RecordingTarget> {
  Note(int poster, int sequence, std::atomic<int>* deleted = nullptr)
      : poster(poster), sequence(sequence), deleted(deleted) {}
  ~Note() override {
    if (deleted) ++*deleted;
  }
  int poster;
  int sequence;
  std::atomic<int>* deleted;
};

class RecordingTarget : public NetworkASync {
 public:
  RecordingTarget(ASyncManager& manager, ListedPlayer* player, int* destroyed = nullptr)
      : NetworkASync(manager, player), m_destroyed(destroyed) {}
  ~RecordingTarget() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void handleMessage(Note& note) {
    received.emplace_back(note.poster, note.sequence);
    if (onNote) onNote(note);
  }
  void onClosed() override { ++closedCalls; }

  std::vector<std::pair<int, int>> received;
  std::function<void(Note&)> onNote;
  int closedCalls = 0;

 private:
  int* m_destroyed;
};

ListedPlayer* const kPlayerA = reinterpret_cast<ListedPlayer*>(0x1000);
ListedPlayer* const kPlayerB = reinterpret_cast<ListedPlayer*>(0x2000);

class ASyncManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    ASSERT_NE(gc::heapCreate(config), nullptr);
  }
  void TearDown() override {
    manager.closeAllTargets();
    manager.reapClosedTargets(nullptr);
    gc::heapDestroy();
  }

  CountingHost host;
  ASyncManager manager{host};
};

TEST_F(ASyncManagerTest, IdsStartAtOneAndLookupsSkipClosedTargets) {
  auto* first = new RecordingTarget(manager, kPlayerA);
  auto* second = new RecordingTarget(manager, kPlayerA);
  EXPECT_EQ(first->targetId(), 1);
  EXPECT_EQ(second->targetId(), 2);
  EXPECT_EQ(manager.findTarget(1), first);
  EXPECT_EQ(manager.findClosedTarget(1), nullptr);
  first->close();
  first->close();
  EXPECT_EQ(first->closedCalls, 1);
  EXPECT_EQ(manager.findTarget(1), nullptr);
  EXPECT_EQ(manager.findClosedTarget(1), first);
  EXPECT_EQ(manager.findTarget(3), nullptr);
}

TEST_F(ASyncManagerTest, ManyPostersEachArriveOnceInTheirOwnOrder) {
  constexpr int kPosters = 4;
  constexpr int kPerPoster = 500;
  auto* target = new RecordingTarget(manager, kPlayerA);
  std::atomic<int> finished{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kPerPoster; ++i) target->post(new Note(p, i));
      ++finished;
    });
  }
  // The main thread drains while the posters run.
  while (finished.load() < kPosters || !manager.isQueueEmpty()) manager.processMessages(1000);
  for (auto& poster : posters) poster.join();
  ASSERT_EQ(target->received.size(), size_t{kPosters * kPerPoster});
  std::vector<int> next(kPosters, 0);
  for (const auto& [poster, sequence] : target->received) EXPECT_EQ(sequence, next[poster]++);
  EXPECT_LE(host.wakeUps.load(), kPosters * kPerPoster);
}

TEST_F(ASyncManagerTest, OneWakeUpPerTransitionToNonEmpty) {
  auto* target = new RecordingTarget(manager, kPlayerA);
  target->post(new Note(0, 0));
  target->post(new Note(0, 1));
  EXPECT_EQ(host.wakeUps.load(), 1);
  EXPECT_EQ(host.lastWakeTarget.load(), target);
  manager.processMessages(100);
  EXPECT_EQ(target->received.size(), 2u);
  EXPECT_EQ(host.wakeUps.load(), 1);  // the drain emptied the queue: nothing to wake for
  target->post(new Note(0, 2));
  EXPECT_EQ(host.wakeUps.load(), 2);
}

TEST_F(ASyncManagerTest, TheBudgetStopsTheDrainAndWakesForTheRest) {
  auto* target = new RecordingTarget(manager, kPlayerA);
  auto* head = new RecordingTarget(manager, kPlayerA);
  target->onNote = [&](Note&) { host.now += 10; };
  for (int i = 0; i < 5; ++i) target->post(new Note(0, i));
  host.wakeUps = 0;
  manager.processMessages(15);  // elapsed 0 and 10 deliver; 20 stops
  EXPECT_EQ(target->received.size(), 2u);
  EXPECT_EQ(host.wakeUps.load(), 1);
  EXPECT_EQ(host.lastWakeTarget.load(), head);
  manager.processMessages(0);  // a budget of 0 still delivers the first message
  EXPECT_EQ(target->received.size(), 3u);
  manager.processMessages(1000);
  ASSERT_EQ(target->received.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(target->received[i].second, i);
}

TEST_F(ASyncManagerTest, ClosedAndUnknownTargetsLoseTheirMessages) {
  std::atomic<int> deleted{0};
  int destroyed = 0;
  auto* closedEarly = new RecordingTarget(manager, kPlayerA);
  auto* closedLate = new RecordingTarget(manager, kPlayerA, &destroyed);
  auto* reaped = new RecordingTarget(manager, kPlayerB, &destroyed);
  closedEarly->close();
  const int wakeUps = host.wakeUps.load();
  closedEarly->post(new Note(0, 0, &deleted));
  EXPECT_EQ(deleted.load(), 1);  // at once, on the posting thread
  EXPECT_EQ(host.wakeUps.load(), wakeUps);
  closedLate->post(new Note(1, 0, &deleted));
  reaped->post(new Note(2, 0, &deleted));
  closedLate->close();
  reaped->close();
  manager.reapClosedTargets(kPlayerB);
  EXPECT_EQ(destroyed, 1);  // another player's closed target stays
  manager.processMessages(100);
  EXPECT_EQ(deleted.load(), 3);
  EXPECT_TRUE(closedLate->received.empty());
  manager.reapClosedTargets(kPlayerA);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(ASyncManagerTest, ADrainInsideAHandlerReturnsAtOnce) {
  auto* target = new RecordingTarget(manager, kPlayerA);
  target->onNote = [&](Note& note) {
    if (note.sequence == 0) {
      target->post(new Note(0, 2));
      manager.processMessages(1000);
      EXPECT_EQ(target->received.size(), 1u);
    }
  };
  target->post(new Note(0, 0));
  target->post(new Note(0, 1));
  manager.processMessages(1000);
  ASSERT_EQ(target->received.size(), 3u);
  EXPECT_EQ(target->received[2].second, 2);
}

// A worker woken by a delivery may post while the drain still runs: a drain
// that holds back takes only the main thread's own posts, and what another
// thread sent meanwhile waits, with one wake-up, for the next drain.
TEST_F(ASyncManagerTest, AHoldingDrainLeavesOtherThreadsPostsToTheNextDrain) {
  for (const PostsDuringDrain posts : {PostsDuringDrain::Delivered, PostsDuringDrain::HeldBack}) {
    const bool holds = posts == PostsDuringDrain::HeldBack;
    auto* target = new RecordingTarget(manager, kPlayerA);
    target->onNote = [&](Note& note) {
      if (note.sequence != 0) return;
      std::thread([&] { target->post(new Note(1, 1)); }).join();
      target->post(new Note(0, 2));
    };
    target->post(new Note(0, 0));
    const int wakeUps = host.wakeUps;
    manager.processMessages(1000, posts);
    using Received = std::vector<std::pair<int, int>>;
    EXPECT_EQ(target->received, holds ? Received({{0, 0}, {0, 2}}) : Received({{0, 0}, {1, 1}, {0, 2}}))
        << holds;
    // One wake-up for a post into the emptied queue, one more for what was held.
    EXPECT_EQ(host.wakeUps - wakeUps, holds ? 2 : 1) << holds;
    manager.processMessages(1000, posts);
    EXPECT_EQ(target->received.back(), (std::pair<int, int>{holds ? 1 : 0, holds ? 1 : 2})) << holds;
    EXPECT_TRUE(manager.isQueueEmpty());
    target->close();
    manager.reapClosedTargets(nullptr);
  }
}

TEST_F(ASyncManagerTest, AnAbortInAHandlerLeavesTheQueueUsable) {
  auto* target = new RecordingTarget(manager, kPlayerA);
  target->onNote = [&](Note& note) {
    if (note.sequence == 0) throw gc::HeapAbort{};
  };
  target->post(new Note(0, 0));
  target->post(new Note(0, 1));
  manager.processMessages(1000);
  EXPECT_EQ(target->received.size(), 1u);
  manager.processMessages(1000);  // not taken for a drain still under way
  EXPECT_EQ(target->received.size(), 2u);
}

TEST_F(ASyncManagerTest, SuspendedPlatformDrainsLeaveTheQueue) {
  auto* target = new RecordingTarget(manager, kPlayerA);
  target->post(new Note(0, 0));
  manager.suspend();
  manager.processMessagesUnlessSuspended(1000);
  EXPECT_TRUE(target->received.empty());
  manager.processMessages(1000);
  EXPECT_EQ(target->received.size(), 1u);
  manager.resume();
  target->post(new Note(0, 1));
  manager.processMessagesUnlessSuspended(1000);
  EXPECT_EQ(target->received.size(), 2u);
}

// A target whose worker posts until it is asked to stop.
class WorkerTarget : public RecordingTarget {
 public:
  // lingerMs: how long the worker goes on once asked to stop.
  WorkerTarget(ASyncManager& manager, int* destroyed, int lingerMs = 30)
      : RecordingTarget(manager, kPlayerA, destroyed) {
    markWorkerStarted();
    m_thread = std::thread([this, lingerMs] {
      for (int i = 0; !m_stop.load(); ++i) {
        post(new Note(9, i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs));
      markWorkerFinished();
    });
  }
  ~WorkerTarget() override { m_thread.join(); }
  void shutdownWorker() override { m_stop = true; }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST_F(ASyncManagerTest, RemovingAPlayerWaitsForItsWorkersAndReapsThem) {
  int destroyed = 0;
  const int32_t workerId = (new WorkerTarget(manager, &destroyed))->targetId();
  const int32_t idleId = (new RecordingTarget(manager, kPlayerA, &destroyed))->targetId();
  auto* other = new RecordingTarget(manager, kPlayerB, &destroyed);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  manager.removePlayer(kPlayerA);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(manager.findTarget(workerId), nullptr);
  EXPECT_EQ(manager.findClosedTarget(workerId), nullptr);
  EXPECT_EQ(manager.findClosedTarget(idleId), nullptr);
  EXPECT_EQ(manager.findTarget(other->targetId()), other);
  EXPECT_TRUE(manager.isQueueEmpty());
}

// The wait goes on for every worker of the player, not only until the
// first one ends: a worker that outlived the removal could still reach the
// player's data.
TEST_F(ASyncManagerTest, RemovingAPlayerWaitsForEveryOneOfItsWorkers) {
  int destroyed = 0;
  const int32_t quick = (new WorkerTarget(manager, &destroyed, 5))->targetId();
  const int32_t slow = (new WorkerTarget(manager, &destroyed, 150))->targetId();
  manager.removePlayer(kPlayerA);
  EXPECT_EQ(destroyed, 2) << "both workers ended and both targets were reaped";
  EXPECT_EQ(manager.findClosedTarget(quick), nullptr);
  EXPECT_EQ(manager.findClosedTarget(slow), nullptr);
}

TEST_F(ASyncManagerTest, RemovingAPlayerWithoutWorkersClosesItsTargets) {
  int destroyed = 0;
  auto* target = new RecordingTarget(manager, kPlayerA, &destroyed);
  std::atomic<int> deleted{0};
  target->post(new Note(0, 0, &deleted));
  manager.removePlayer(kPlayerA);
  EXPECT_EQ(deleted.load(), 1);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ASyncManagerTest, EventFdWakeUpCountsPendingWakeUps) {
  EventFdWakeUp wake;
  ASSERT_GE(wake.fd(), 0);
  EXPECT_EQ(wake.takeWakeUps(0), 0u);
  ASyncManager queue(wake);
  auto* target = new RecordingTarget(queue, kPlayerA);
  std::thread poster([&] { target->post(new Note(0, 0)); });
  EXPECT_EQ(wake.takeWakeUps(5000), 1u);
  poster.join();
  queue.processMessages(100);
  EXPECT_EQ(target->received.size(), 1u);
  queue.closeAllTargets();
  queue.reapClosedTargets(nullptr);
}

TEST_F(ASyncManagerTest, TheMainThreadServiceDrainsAfterAWakeUpUnlessSuspended) {
  EventFdWakeUp wake;
  ASyncManager queue(wake);
  ServiceASyncOnMainThread service(queue, wake);
  auto* target = new RecordingTarget(queue, kPlayerA);
  EXPECT_FALSE(service.doService(0)) << "no wake-up, no drain";
  std::thread poster([&] {
    target->post(new Note(0, 0));
    target->post(new Note(0, 1));
  });
  poster.join();
  EXPECT_TRUE(service.doService(5000));
  EXPECT_EQ(target->received.size(), 2u);
  EXPECT_TRUE(queue.isQueueEmpty());

  queue.suspend();
  target->post(new Note(0, 2));
  EXPECT_TRUE(service.doService(0));
  EXPECT_EQ(target->received.size(), 2u) << "a tick is under way";
  EXPECT_FALSE(queue.isQueueEmpty());
  queue.resume();
  queue.closeAllTargets();
  queue.reapClosedTargets(nullptr);
}

ScriptPlayer* const kMovieM = reinterpret_cast<ScriptPlayer*>(0x3000);
ScriptPlayer* const kMovieN = reinterpret_cast<ScriptPlayer*>(0x4000);

// A URL stream whose close ends its work (counted in *ended) before the target closes.
class FakeStream : public URLStream {
 public:
  FakeStream(ASyncManager& manager, ListedPlayer* player, ScriptPlayer* movie, bool keepOpen, int* destroyed,
             int* ended)
      : URLStream(manager, player),
        m_movie(movie),
        m_keepOpen(keepOpen),
        m_destroyed(destroyed),
        m_ended(ended) {}
  ~FakeStream() override { ++*m_destroyed; }
  ScriptPlayer* streamMovie() const override { return m_movie; }
  bool keepOpen() const override { return m_keepOpen; }
  void close() override {
    if (!closed()) ++*m_ended;
    NetworkASync::close();
  }

 private:
  ScriptPlayer* m_movie;
  bool m_keepOpen;
  int* m_destroyed;
  int* m_ended;
};

class FakeSocket : public NetSocket {
 public:
  FakeSocket(ASyncManager& manager, ScriptPlayer* movie) : NetSocket(manager, kPlayerA) { setMovie(movie); }
  void setConnectionState(int32_t state, int32_t flag) override {
    states.emplace_back(state, flag);
    if (state == 0) close();
  }
  std::vector<std::pair<int32_t, int32_t>> states;
};

TEST_F(ASyncManagerTest, ClosingTheTargetsOfAMovie) {
  int destroyed = 0;
  int ended = 0;
  auto* streamM = new FakeStream(manager, kPlayerA, kMovieM, false, &destroyed, &ended);
  auto* streamN = new FakeStream(manager, kPlayerA, kMovieN, false, &destroyed, &ended);
  auto* socketM = new FakeSocket(manager, kMovieM);
  auto* socketN = new FakeSocket(manager, kMovieN);
  auto* plainM = new RecordingTarget(manager, kPlayerA);
  plainM->setMovie(kMovieM);
  EXPECT_EQ(plainM->movie(), kMovieM);
  EXPECT_EQ(streamM->movie(), nullptr) << "no movie until one is set";

  manager.closeTargetsOfMovie(kMovieM, false);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(streamM->closed());
  EXPECT_FALSE(streamN->closed());
  EXPECT_TRUE(socketM->states.empty()) << "sockets stay without includeSockets";

  manager.closeTargetsOfMovie(kMovieM, true);
  EXPECT_EQ(ended, 1) << "a closed stream's close does nothing more";
  EXPECT_EQ(socketM->states, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  EXPECT_TRUE(socketM->closed());
  EXPECT_TRUE(socketN->states.empty());
  EXPECT_FALSE(plainM->closed()) << "neither stream nor socket";
  EXPECT_EQ(destroyed, 0) << "targets are only closed; a reap deletes them";
  manager.reapClosedTargets(kPlayerA);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ASyncManagerTest, ClosingAPlayersStreamsKeepsThoseThatAskToStayOpen) {
  int destroyed = 0;
  int ended = 0;
  auto* closes = new FakeStream(manager, kPlayerA, kMovieM, false, &destroyed, &ended);
  auto* staysOpen = new FakeStream(manager, kPlayerA, kMovieM, true, &destroyed, &ended);
  auto* otherPlayer = new FakeStream(manager, kPlayerB, kMovieM, false, &destroyed, &ended);
  auto* plain = new RecordingTarget(manager, kPlayerA, &destroyed);
  manager.closePlayerStreams(kPlayerA);
  EXPECT_TRUE(closes->closed());
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(staysOpen->closed());
  EXPECT_FALSE(otherPlayer->closed());
  EXPECT_FALSE(plain->closed());

  // Removing the player ends the work of its open streams before closing them.
  manager.removePlayer(kPlayerA);
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(destroyed, 3) << "all three of the player's targets, the plain one closed too";
  EXPECT_FALSE(otherPlayer->closed());
}

class NoFiles : public platform::FileManagerFactory {
 public:
  CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(CoreFileManager*) override {}
};

struct WorkNote : platform::BackgroundWorkMessage {
  WorkNote(platform::BackgroundWorkManager** delivered, int* deleted)
      : delivered(delivered), deleted(deleted) {}
  ~WorkNote() override { ++*deleted; }
  void deliver(platform::BackgroundWorkManager& manager) override { *delivered = &manager; }
  platform::BackgroundWorkManager** delivered;
  int* deleted;
};

TEST_F(ASyncManagerTest, BackgroundWorkMessagesReturnToTheirManager) {
  auto* target = new BackgroundWorkTarget(manager, kPlayerA);
  NoFiles files;
  platform::BackgroundWorkManager work(nullptr, *target, files);
  target->attachManager(&work);
  platform::BackgroundWorkManager* delivered = nullptr;
  int deleted = 0;
  std::thread poster([&] { target->post(new WorkNote(&delivered, &deleted)); });
  poster.join();
  manager.processMessages(100);
  EXPECT_EQ(delivered, &work);
  EXPECT_EQ(deleted, 1);
  delivered = nullptr;
  target->post(new WorkNote(&delivered, &deleted));
  target->detachManager(work);
  manager.processMessages(100);
  EXPECT_EQ(delivered, nullptr);
  EXPECT_EQ(deleted, 2);
}

// Records its run's order and its completion or cancel; a gated item waits
// in run until the test opens its gate.
struct OrderedWork final : platform::BackgroundWork {
  OrderedWork(std::vector<std::string>& journal, std::string name, std::atomic<bool>* gate = nullptr)
      : journal(journal), name(std::move(name)), gate(gate) {}
  ~OrderedWork() override { deleted.push_back(name); }
  void run(platform::BackgroundServices&) override {
    entered.fetch_add(1);
    while (gate && !gate->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ran.fetch_add(1);
  }
  void complete(CorePlayer*) override { journal.push_back("complete " + name); }
  void cancel() override { journal.push_back("cancel " + name); }
  std::vector<std::string>& journal;  // main thread
  std::string name;
  std::atomic<bool>* gate;
  static inline std::atomic<int> entered{0};  // runs begun
  static inline std::atomic<int> ran{0};
  static inline std::vector<std::string> deleted;  // main thread
};

TEST_F(ASyncManagerTest, TheSharedWorkerCompletesItsItemsInOrderAndIsReapedAfterItsShutdown) {
  NoFiles files;
  std::vector<std::string> journal;
  OrderedWork::entered = 0;
  OrderedWork::ran = 0;
  OrderedWork::deleted.clear();
  auto* shared = new SharedBackgroundWork(manager, kPlayerA, nullptr, files);
  const int32_t id = shared->targetId();
  shared->manager().startWorker();
  std::atomic<bool> gate{false};
  for (const char* name : {"a", "b", "c"}) shared->manager().enqueueWork(new OrderedWork(journal, name));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (journal.size() < 3 && std::chrono::steady_clock::now() < deadline) manager.processMessages(100);
  EXPECT_EQ(journal, (std::vector<std::string>{"complete a", "complete b", "complete c"}));
  EXPECT_EQ(OrderedWork::deleted, (std::vector<std::string>{"a", "b", "c"}));

  // Shut down with one item running and one queued: both are cancelled,
  // the queued one deleted unrun, and neither completes.
  shared->manager().enqueueWork(new OrderedWork(journal, "running", &gate));
  EXPECT_TRUE(base::test::waitUntil([] { return OrderedWork::entered.load() == 4; }))
      << "the gated item runs";
  shared->manager().enqueueWork(new OrderedWork(journal, "queued"));
  shared->manager().shutdown();
  EXPECT_TRUE(shared->closed());
  EXPECT_EQ(manager.findTarget(id), nullptr);
  gate = true;
  while (manager.findClosedTarget(id) && std::chrono::steady_clock::now() < deadline) {
    manager.processMessages(100);
    manager.reapClosedTargets(kPlayerA);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(manager.findClosedTarget(id), nullptr) << "reaped once its worker ended";
  EXPECT_EQ(journal.size(), 5u);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "cancel running"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "cancel queued"), 1);
  EXPECT_EQ(std::count(OrderedWork::deleted.begin(), OrderedWork::deleted.end(), "running"), 1);
}

}  // namespace
}  // namespace player::test
