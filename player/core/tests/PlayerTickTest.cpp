// The tick on a fake clock: the due decision and the resynchronisation, the
// gate, the quit command, the message queue's budget, the order of the
// services, the streaming-sound lag ring, stream timelines that wait for
// their sound, the memory purge, the memory statuses and the out-of-memory
// abort inside a tick.
#include <atomic>
#include <thread>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "player/core/SettingsManager.h"
#include "player/core/tests/PlayerFixture.h"
#include "player/movie/MovieDrawHost.h"

namespace player::test {
namespace {

class PlayerTickTest : public PlayerTest {
 protected:
  // A timeline in the play-order list (and in the stream list when asked).
  FakeTimeline* addTimeline(const char* name, bool stream = false) {
    timelines.push_back(std::make_unique<FakeTimeline>(name));
    FakeTimeline* timeline = timelines.back().get();
    inCore([&] {
      player->m_timelines.add(timeline);
      if (stream) player->soundLists().addStreamTimeline(timeline);
    });
    return timeline;
  }
  int32_t frames() const { return int32_t(entries("doFrame").size()); }
  // Ends the player a case of a table started, so the next case starts anew.
  void destroyStartedPlayer() {
    inHeap([&] { player->platform().destroyPlayer(*player); });
    player = nullptr;
    timelines.clear();
  }

  std::vector<std::unique_ptr<FakeTimeline>> timelines;
};

TEST_F(PlayerTickTest, DueFramesAndResynchronisation) {
  const struct {
    double next;
    int32_t tick;
    int32_t frames;
    double nextAfter;
  } cases[] = {
      {1000.4, 1000, 1, 1040.4},  // lrint(1000.4) is 1000: due
      {1000.6, 1000, 0, 1000.6},  // lrint gives 1001: not yet
      {1000.0, 1050, 1, 1040.0},  // late, within two intervals: the schedule holds
      {1000.0, 1200, 1, 1200.0},  // 200 ms late: one frame, then the schedule restarts now
      {1300.0, 1300, 1, 1340.0},
  };
  startedPlayer();
  services.displays.hasView = true;
  addTimeline("a");
  for (const auto& c : cases) {
    journal.clear();
    player->m_nextFrameTime = c.next;
    tickAt(c.tick);
    EXPECT_EQ(frames(), c.frames) << c.next << " at " << c.tick;
    EXPECT_DOUBLE_EQ(player->m_nextFrameTime, c.nextAfter) << c.next << " at " << c.tick;
    EXPECT_EQ(count("updateScreen"), c.frames);
  }
  player->m_nextFrameTime = 5000.0;
  journal.clear();
  clock.now = 1000;
  player->playTick(false);  // untimed: a frame plays at once
  EXPECT_EQ(frames(), 1);
}

class TickTarget : public NetworkASync {
 public:
  struct Note : NetworkASyncMessage<Note, TickTarget> {};
  TickTarget(ASyncManager& manager, QueueClock& clock) : NetworkASync(manager, nullptr), m_clock(clock) {}
  void handleMessage(Note&) {
    ++delivered;
    m_clock.now += 1;  // every delivery takes a millisecond
  }
  int32_t delivered = 0;

 private:
  QueueClock& m_clock;
};

TEST_F(PlayerTickTest, GateDecidesServicingQueueAndFrames) {
  const struct {
    const char* name;
    bool paused;
    int32_t hold;
    bool started;
    bool serviced, queueDrained, framePlayed;
  } cases[] = {
      {"playing", false, 0, true, true, true, true},
      {"paused", true, 0, true, false, false, false},
      {"held", false, 1, true, true, false, false},
      {"root not started", false, 0, false, true, true, false},
      {"inside a classic call", false, 0, true, true, true, false},
  };
  for (const auto& c : cases) {
    makePlayer();
    addTimeline("a");
    auto& target = *new TickTarget(*globals.messageQueue(), clock);  // the queue deletes it once closed
    target.post(new TickTarget::Note);
    player->m_state.paused = c.paused;
    player->m_holdCount = c.hold;
    player->m_state.rootStarted = c.started;
    player->m_callDepth = std::string(c.name) == "inside a classic call" ? 1 : 0;
    journal.clear();
    tickAt(1000);
    EXPECT_EQ(count("settings"), c.serviced ? 1 : 0) << c.name;
    EXPECT_EQ(target.delivered, c.queueDrained ? 1 : 0) << c.name;
    EXPECT_EQ(frames(), c.framePlayed ? 1 : 0) << c.name;
    target.close();
    destroyStartedPlayer();
  }
}

TEST_F(PlayerTickTest, QuitSendsTheCommandOnceAndPlaysNoFrame) {
  startedPlayer();
  addTimeline("a");
  player->scriptRun().requestQuit();
  for (int32_t i = 0; i < 5; ++i) tickAt(1000 + 40 * i);
  EXPECT_EQ(count("FSCommand:quit"), 1);
  EXPECT_EQ(count("unloadAllLevels"), 1);
  EXPECT_EQ(frames(), 0);
  EXPECT_EQ(count("settings"), 0);
}

TEST_F(PlayerTickTest, QueueGetsAThirdOfTheFrameInterval) {
  const struct {
    double interval;
    int32_t budget;
  } cases[] = {{40.0, 13}, {100.0, 33}, {41.0, 13}, {10.0, 3}};
  startedPlayer();
  auto& target = *new TickTarget(*globals.messageQueue(), clock);
  for (const auto& c : cases) {
    movies.interval = c.interval;
    target.delivered = 0;
    for (int32_t i = 0; i < 60; ++i) target.post(new TickTarget::Note);
    tickAt(10000);
    // The drain stops at the first message after the budget is overdrawn.
    EXPECT_EQ(target.delivered, c.budget + 1) << c.interval;
    inHeap([&] { globals.messageQueue()->processMessages(1000); });  // empties the queue
  }
  target.close();
}

// A target whose worker hands a note over only when awaited, as a slow
// worker would after the tick's drain: a player on a virtual clock awaits
// it before each tick's drain and hears the note at that tick; any other
// player never waits.
class AwaitedTarget final : public TickTarget {
 public:
  using TickTarget::TickTarget;
  void awaitHandOver() override {
    ++awaited;
    post(new Note);
  }
  int32_t awaited = 0;
};

TEST_F(PlayerTickTest, AVirtualClockAwaitsTheWorkersBeforeEachDrain) {
  for (const bool awaits : {true, false}) {
    startedPlayer();
    player->setAwaitsWorkers(awaits);
    auto& target = *new AwaitedTarget(*globals.messageQueue(), clock);
    for (int32_t i = 0; i < 3; ++i) tickAt(1000 + 40 * i);
    EXPECT_EQ(target.awaited, awaits ? 3 : 0) << awaits;
    EXPECT_EQ(target.delivered, awaits ? 3 : 0) << awaits;
    target.close();
    destroyStartedPlayer();
  }
}

// A target whose delivery wakes a worker that reports at once, twice: on a
// virtual clock each report waits for the next tick's drain however fast the
// worker runs; any other player takes it in the drain under way.
class ReportingTarget final : public NetworkASync {
 public:
  struct Note : NetworkASyncMessage<Note, ReportingTarget> {};
  using NetworkASync::NetworkASync;
  void handleMessage(Note&) {
    ++delivered;
    if (reportsLeft-- > 0) std::thread([this] { post(new Note); }).join();
  }
  int32_t delivered = 0;
  int32_t reportsLeft = 2;
};

TEST_F(PlayerTickTest, AVirtualClocksDrainLeavesAWorkersReportToTheNextTick) {
  for (const bool awaits : {true, false}) {
    startedPlayer();
    player->setAwaitsWorkers(awaits);
    auto& target = *new ReportingTarget(*globals.messageQueue(), nullptr);
    target.post(new ReportingTarget::Note);
    std::vector<int32_t> delivered;
    for (int32_t i = 0; i < 3; ++i) {
      tickAt(1000 + 40 * i);
      delivered.push_back(target.delivered);
    }
    EXPECT_EQ(delivered, awaits ? std::vector<int32_t>({1, 2, 3}) : std::vector<int32_t>({3, 3, 3}))
        << awaits;
    target.close();
    destroyStartedPlayer();
  }
}

// Counts the evictions a frame play asks of it.
struct EvictionCounter final : marigel::Marigel {
  explicit EvictionCounter(int* evictions) : evictions(evictions) {}
  int32_t antiAliasMode(SObject*) override { return 0; }
  std::unique_ptr<marigel::SMarigelRenderer> createRenderer(SObject*, const MATRIX&,
                                                            const DrawState&) override {
    return nullptr;
  }
  void evictStale() override { ++*evictions; }
  int* evictions;
};

TEST_F(PlayerTickTest, AFramePlayEvictsTheGlyphRendererOnlyOnceItExists) {
  int evictions = 0;
  platform.makeGlyphRenderer = [&](int32_t) { return new EvictionCounter(&evictions); };
  startedPlayer();
  addTimeline("a");
  services.displays.hasView = true;
  player->m_nextFrameTime = 1000.0;
  tickAt(1000);
  // The process renderer the globals hold, for the root movie's version.
  ZVGlobals& globals = *player->globals();
  auto renderer = [&] { return globals.getMarigel(player->displayProperties().rootMovieVersion()); };
  EXPECT_FALSE(globals.marigelExists());  // a frame play makes none
  ASSERT_NE(renderer(), nullptr);
  EXPECT_EQ(renderer(), renderer());
  const int32_t before = evictions;
  player->m_nextFrameTime = 2000.0;
  tickAt(2000);
  EXPECT_EQ(evictions, before + 1);
  globals.destroyMarigel();
  EXPECT_FALSE(globals.marigelExists());
}

TEST_F(PlayerTickTest, ServicesRunInTheirOrder) {
  startedPlayer();
  addTimeline("a");
  services.script.present = services.media.present = services.network.present = services.sound.present = true;
  const std::vector<std::string> between = {
      "enter [enter-frame]", "leave", "sockets",          "settings",       "transports",    "enter [tincan]",
      "connections",         "leave", "localConnections", "fileReferences", "soundChannels", "soundBuffer"};
  std::vector<std::string> played = between;
  for (const char* step : {"bitmapCacheFrame", "glyphs 0", "doFrame a", "handlerFlags a", "enterFrame",
                           "intervals", "soundComplete", "deferredActions", "deferredCalls", "queuedScripts",
                           "backgroundJobs", "sharedObjects", "callQueues", "urlStreams", "urlRequests",
                           "policyFiles", "boundTextFields", "updateScreen"})
    played.push_back(step);
  std::vector<std::string> idle = between;
  idle.insert(idle.end(), {"shortIntervals", "soundComplete"});

  services.displays.hasView = true;
  player->m_nextFrameTime = 1000.0;
  player->m_scriptRun.setHandlerFlagsStale(true);
  tickAt(1000);
  EXPECT_EQ(journal, played);
  EXPECT_FALSE(player->m_scriptRun.handlerFlagsStale());
  journal.clear();
  player->m_clockThreadMode = true;  // the frame clock's thread waits for the tick's end
  tickAt(1010);                      // the next frame is due at 1040
  EXPECT_EQ(journal, idle);
  EXPECT_EQ(player->m_tickDoneTime, 1010.0);
}

// Clip events go to every timeline newest first; restricted input keeps
// the mouse and key events from timelines without a privileged context;
// reported work under refresh runs the hook, one step and the screens.
TEST_F(PlayerTickTest, ClipEventsAreBroadcast) {
  startedPlayer();
  SecurityContext* privileged = security().privileged();
  SecurityContext* plain = security().remote();
  FakeTimeline* a = addTimeline("a");
  FakeTimeline* b = addTimeline("b");
  addTimeline("c");  // newest, with no context of its own
  a->context = privileged;
  b->context = plain;
  const struct {
    bool restricted;
    uint32_t events;
    Journal sent;
  } cases[] = {
      {false, 0x10, {"clipEvent c 16", "clipEvent b 16", "clipEvent a 16"}},
      {true, 0x10, {"clipEvent a 16"}},
      {true, 0x2 | 0x8, {"clipEvent c 2", "clipEvent b 2", "clipEvent a 10"}},
      {true, 0x400, {"clipEvent c 1024", "clipEvent b 1024", "clipEvent a 1024"}},
  };
  for (const auto& c : cases) {
    journal.clear();
    player->setInputRestricted(c.restricted);
    player->broadcastClipEvent(c.events, true);
    EXPECT_EQ(journal, c.sent) << c.events;  // no work reported: no step
  }
  player->setInputRestricted(false);
  b->clipEventWork = true;
  services.displays.hasView = true;
  // The step renders what its frame made due; a pending refresh adds one
  // update of every view on top. Each round starts a second later, so the
  // step's own render is never skipped as too soon after the last.
  size_t stepScreens = 0;
  for (bool pending : {false, true}) {
    journal.clear();
    clock.now += 1000;
    if (pending) player->requestViewRefresh();
    player->broadcastClipEvent(0x2, true);
    EXPECT_EQ(entries("debuggerHook").size(), 1u);
    if (!pending) stepScreens = entries("updateScreen").size();
    EXPECT_EQ(entries("updateScreen").size(), stepScreens + (pending ? 1u : 0u)) << pending;
    EXPECT_FALSE(player->viewRefreshPending());
  }
  journal.clear();
  player->broadcastClipEvent(0x2, false);
  EXPECT_EQ(entries("debuggerHook").size(), 0u);
}

TEST_F(PlayerTickTest, ProfilerRecords) {
  const struct {
    bool on, privileged, buildingGlobals;
    double next;
    Journal records;
  } cases[] = {
      // A played frame ends with the quality decision's record 40.
      {true, false, false, 1000.0, {"record 39", "record 41", "record 42", "record 40"}},
      {true, false, false, 1040.0, {"record 39", "record 40"}},
      {true, false, true, 1000.0, {"record 39", "record 40"}},
      {true, true, false, 1000.0, {}},
      {false, false, false, 1000.0, {}},
  };
  startedPlayer();
  services.displays.hasView = true;
  addTimeline("a");
  for (const auto& c : cases) {
    player->setCurrentContext(c.privileged ? security().privileged() : security().remote());
    services.profiler.on = c.on;
    player->m_scriptRun.setBuildingGlobals(c.buildingGlobals);
    player->m_nextFrameTime = c.next;
    journal.clear();
    tickAt(1000);
    EXPECT_EQ(entries("record"), c.records) << c.on << c.privileged << c.buildingGlobals << " " << c.next;
    player->setCurrentContext(nullptr);
  }
}

TEST_F(PlayerTickTest, SoundDecidesTheFramesDue) {
  const struct {
    int32_t soundFrame;
    bool held, threadMode;
    bool due;
    int32_t framesDue;
    double nextAfter;
  } cases[] = {
      {8, false, false, true, 3, 1040.0},  // the sound is three frames ahead
      {5, false, true, false, 0, 1007.0},  // the frame clock wakes when the sound gets there
      {5, false, false, false, 0, 1040.0},
      {8, true, false, false, 1, 1040.0},  // a held channel leaves the decision to the clock
  };
  startedPlayer();
  root.version = 5;  // no lag correction
  services.sound.present = true;
  FakeTimeline* stream = addTimeline("s", true);
  stream->currentFrame = 5;
  stream->position.delayMs = 7;
  for (const auto& c : cases) {
    stream->sound = {.hasChannel = true, .started = true, .held = c.held, .samplesPerFrame = 1};
    stream->position.frame = c.soundFrame;
    player->m_clockThreadMode = c.threadMode;
    player->m_nextFrameTime = 1040.0;
    clock.now = 1000;
    bool due = false;
    inCore([&] { due = player->checkFrameDue(true); });
    EXPECT_EQ(due, c.due) << c.soundFrame << c.held << c.threadMode;
    EXPECT_EQ(player->m_framesDue, c.framesDue) << c.soundFrame << c.held << c.threadMode;
    EXPECT_EQ(player->m_nextFrameTime, c.nextAfter) << c.soundFrame << c.held << c.threadMode;
    EXPECT_EQ(player->m_streamLag[0], 0);
  }
  player->m_clockThreadMode = false;
}

TEST_F(PlayerTickTest, LoadInitCallsOnceForReadyLoads) {
  startedPlayer();
  FakeTimeline ready("ready"), waiting("waiting");
  ready.loadInitReady = true;
  player->requests().loadInitList().add(&ready);
  player->requests().loadInitList().add(&waiting);
  player->m_nextFrameTime = 1000.0;
  tickAt(1000);
  tickAt(1040);
  EXPECT_EQ(entries("onLoadInit"), Journal{"onLoadInit ready"});
  waiting.loadInitReady = true;
  tickAt(1080);
  EXPECT_EQ(entries("onLoadInit"), (Journal{"onLoadInit ready", "onLoadInit waiting"}));
}

TEST_F(PlayerTickTest, MouseRecheckAfterTheFrames) {
  const struct {
    bool view;
    int32_t state;
    bool buttonDown, mouseList;
    int32_t focus;
    bool rechecked;
  } cases[] = {
      {true, 1, false, true, 0, true}, {false, 1, false, true, 0, false}, {true, 0, false, true, 0, false},
      {true, 1, true, true, 0, false}, {true, 1, false, false, 0, false}, {true, 1, false, true, 1, false},
  };
  startedPlayer();
  // The pointer's re-check opens the script core's "[mouseEvent]" sample
  // frame, which the core's fake notes.
  services.script.present = true;
  int32_t now = 1000;
  for (const auto& c : cases) {
    services.displays.hasView = c.view;
    services.displays.focus = c.focus;
    player->m_mouseState = c.state;
    player->m_mouseButtonDown = c.buttonDown;
    player->m_mouseDisplayList = c.mouseList ? player->displayList() : nullptr;
    player->m_nextFrameTime = now;
    journal.clear();
    tickAt(now);
    now += 40;
    EXPECT_EQ(entries("recheck").size() + entries("enter [mouseEvent]").size(), c.rechecked ? 2u : 0u)
        << c.view << c.state << c.buttonDown << c.mouseList << c.focus;
  }
}

TEST_F(PlayerTickTest, ConnectionsAskingForARedrawUpdateTheScreensWhenNoFrameIsNear) {
  const struct {
    bool redraw, timed;
    double next;
    bool view;
    bool updated;
  } cases[] = {
      {true, true, 1040.0, true, true},   {false, true, 1040.0, true, false},
      {true, false, 1040.0, true, false}, {true, true, 1000.0, true, false},
      {true, true, 1040.0, false, false},
  };
  startedPlayer();
  services.media.present = true;
  for (const auto& c : cases) {
    services.media.redraw = c.redraw;
    services.displays.hasView = c.view;
    player->m_nextFrameTime = c.next;
    journal.clear();
    clock.now = 1000;
    player->playTick(c.timed);
    // A frame that plays renders the screens as well.
    const bool plays = !c.timed || c.next <= 1000.0;
    EXPECT_EQ(count("updateScreen"), (c.updated ? 1 : 0) + (plays && c.view ? 1 : 0))
        << c.redraw << c.timed << c.next << c.view;
  }
}

TEST_F(PlayerTickTest, StreamLagRing) {
  const struct {
    const char* name;
    int32_t ring[4];
    int32_t lag;
    int32_t blockSamples;
    int32_t framesDue;
    int32_t ringAfter[5];
  } cases[] = {
      // The largest lag (400) is left out: (15 + 20 + 25 + 30) / 4 = 22, and
      // (40 + 20 + 22) / 13 ms blocks adds 6 frames.
      {"late", {15, 20, 25, 30}, 400, 576, 6, {15, 20, 25, 30, 400}},
      {"tiny blocks", {15, 20, 25, 30}, 400, 40, 0, {15, 20, 25, 30, 400}},
      {"small lags", {5, 5, 5, 5}, 5, 576, 0, {0, 0, 0, 0, 0}},
      {"early", {-5, -5, -5, -5}, -5, 576, 0, {-5, -5, -5, -5, -5}},
  };
  startedPlayer();
  services.sound.present = true;
  FakeTimeline* stream = addTimeline("s", true);
  stream->sound = {.hasChannel = true, .started = true, .samplesPerFrame = 1, .rateCode = 3};
  stream->position.frame = stream->currentFrame;  // the sound adds no frame itself
  for (const auto& c : cases) {
    stream->sound.blockSamples = c.blockSamples;
    std::copy(std::begin(c.ring), std::end(c.ring), player->m_streamLag);
    player->m_streamLag[4] = 0;
    player->m_streamLagIndex = 4;
    player->m_nextFrameTime = 1000.0;
    clock.now = 1000 + c.lag;
    bool due = false;
    inCore([&] { due = player->checkFrameDue(true); });
    EXPECT_EQ(player->m_framesDue, c.framesDue) << c.name;
    EXPECT_EQ(due, c.framesDue > 0) << c.name;
    EXPECT_EQ(std::vector<int32_t>(player->m_streamLag, player->m_streamLag + 5),
              std::vector<int32_t>(std::begin(c.ringAfter), std::end(c.ringAfter)))
        << c.name;
    EXPECT_EQ(player->m_streamLagIndex, 0) << c.name;
  }
}

TEST_F(PlayerTickTest, StreamTimelineWaitsForItsSound) {
  const struct {
    int32_t soundFrame;
    bool ended;
    int32_t samplesPerFrame;
    bool stepped;
  } cases[] = {
      {3, false, 1, false},  // the sound lags behind the timeline's frame 5
      {5, false, 1, true},
      {3, true, 1, true},  // an ended sound no longer holds it
      {9, false, 0, false},
  };
  startedPlayer();
  addTimeline("plain");
  FakeTimeline* stream = addTimeline("stream", true);
  stream->currentFrame = 5;
  int32_t now = 1000;
  for (const auto& c : cases) {
    stream->sound = {
        .hasChannel = true, .started = true, .ended = c.ended, .samplesPerFrame = c.samplesPerFrame};
    stream->position.frame = c.soundFrame;
    journal.clear();
    player->m_nextFrameTime = now;
    tickAt(now);
    now += 40;
    EXPECT_EQ(count("doFrame plain"), 1);
    EXPECT_EQ(count("doFrame stream"), c.stepped ? 1 : 0) << c.soundFrame << " " << c.ended;
  }
}

TEST_F(PlayerTickTest, PlatformRequestsAreShownAtTheNextTickOnce) {
  startedPlayer();
  player->queueSecurityPrompt("text", "detail", true);
  player->m_pendingSettingsRequest = true;
  EXPECT_TRUE(entries("prompt").empty());
  tickAt(1000);
  tickAt(1040);
  EXPECT_EQ(entries("prompt"), Journal{"prompt text detail 1"});
  EXPECT_EQ(count("settings interface"), 1);

  // Only an answer of 2 opens the local security settings of the prompt's
  // path, which they remember.
  for (int32_t answer : {1, 2}) {
    player->promptAnswer = answer;
    player->queueSecurityPrompt(answer == 2 ? "/m/two.swf" : "/m/one.swf", "detail", false);
    tickAt(1080 + 40 * answer);
    SettingValue path;
    player->settingsManager().access().readSetting(path, nullptr, "localSecPath");
    EXPECT_EQ(path.text, answer == 2 ? "/m/two.swf" : "") << answer;
  }
}

TEST_F(PlayerTickTest, DoubleClickCandidateExpiresAfterHalfASecond) {
  const struct {
    int32_t now;
    bool kept;
  } cases[] = {{1400, true}, {1500, true}, {1501, false}};
  startedPlayer();
  static int runs = 0;  // outlives the collector, which finalizes the target at tear-down
  gc::test::Counted* target = nullptr;
  inCore([&] { target = new (gc) gc::test::Counted(&runs); });
  for (const auto& c : cases) {
    inCore([&] { player->m_lastClickTarget = gc::GC::getWeakRef(target); });
    player->m_lastClickTime = 1000;
    tickAt(c.now);
    EXPECT_EQ(player->m_lastClickTarget != nullptr, c.kept) << c.now;
    EXPECT_EQ(player->m_lastClickTime, c.kept ? 1000 : 0) << c.now;
  }
}

TEST_F(PlayerTickTest, ReleaseRequestsBeforeATickPurgeOnce) {
  startedPlayer();
  player->memoryStatusChange(1, 0);
  player->memoryStatusChange(0, 0);
  tickAt(1000);
  tickAt(1040);
  EXPECT_EQ(count("purgeCaches"), 1);
  EXPECT_EQ(count("purgeBitmapCache"), 1);
  EXPECT_FALSE(player->m_freeMemoryPending);
}

// Only a release request and the abort status change the player: the
// abort marks the globals, runs the abort hook and quits at the next tick.
TEST_F(PlayerTickTest, MemoryStatusesByTheirNumbers) {
  const struct {
    int32_t status;
    bool freeMemory, aborted;
  } cases[] = {{0, true, false}, {1, false, false}, {2, false, false}, {3, false, true}};
  for (const auto& c : cases) {
    startedPlayer();
    addTimeline("a");
    player->memoryStatusChange(1, c.status);
    EXPECT_EQ(player->m_freeMemoryPending, c.freeMemory) << c.status;
    EXPECT_EQ(globals.outOfMemory.load(), c.aborted) << c.status;
    EXPECT_EQ(count("abortHook"), c.aborted ? 1 : 0) << c.status;
    tickAt(1000);
    EXPECT_EQ(count("FSCommand:quit"), c.aborted ? 1 : 0) << c.status;
    EXPECT_EQ(frames(), c.aborted ? 0 : 1) << c.status;
    globals.outOfMemory = false;
    destroyStartedPlayer();
  }
}

TEST_F(PlayerTickTest, OutOfMemoryInATickLeavesEveryScopeAndTheNextTickDeletes) {
  // A thread inside the heap keeps it from being torn down when the tick
  // leaves it, as the frame clock does in the running player.
  std::atomic<int> stage{0};
  std::thread inside([&] {
    gc::HeapEntry entry;
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  });
  while (stage.load() != 1) std::this_thread::yield();

  startedPlayer();
  services.displays.hasView = true;
  services.intervals.onIntervals = [&] { gc::heapOutOfMemoryAbort(heap); };
  tickAt(1000);
  EXPECT_FALSE(player->inTick());
  EXPECT_EQ(globals.messageQueue()->suspendCount(), 0);
  EXPECT_EQ(gc::heapCurrentEntryRecord(), nullptr);
  EXPECT_EQ(count("updateScreen"), 0);
  EXPECT_TRUE(player->runControl().isMemoryAborted());
  EXPECT_EQ(destroyed, 0);
  tickAt(1040);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(count("intervals"), 1);  // nothing ran in the deleted player

  stage = 2;
  inside.join();
}

}  // namespace
}  // namespace player::test
