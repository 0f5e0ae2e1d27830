// Render timing on a fake clock: the running averages, the dropped render,
// the adaptive rate's decisions, automatic quality and the quality names,
// the stage rectangle, the wake-up computation; the profiler's record bytes
// into a recording sink and the trace output.
#include <cstdio>
#include <cstdlib>

#include "player/core/tests/PlayerFixture.h"

namespace player::test {
namespace {

// The average covers eight slots. The first accepted sample is written to all of them, so an
// average taken early isn't pulled towards zero; later samples replace one slot each. Samples
// above 30000 are ignored, and because they are unsigned, a clock that ran backwards is ignored
// too: -5 becomes 4294967291.
TEST(RunningAverageTest, FirstSampleFillsTheRingAndStallsAreLeftOut) {
  const struct {
    std::vector<uint32_t> samples;
    uint32_t average;
  } cases[] = {
      {{12}, 12},                             // not 12 / 8
      {{12, 20}, 13},                         // (7 * 12 + 20) / 8
      {{8, 8, 8, 8, 8, 8, 8, 8, 16}, 9},      // the ring wraps: the first slot is overwritten
      {{10, 30001}, 10},                      // a stall gives no sample
      {{10, static_cast<uint32_t>(-5)}, 10},  // a negative difference counts as a stall
      {{30000}, 30000},
  };
  for (const auto& c : cases) {
    RunningAverage average;
    for (uint32_t sample : c.samples) average.add(sample);
    EXPECT_EQ(average.average(), c.average) << c.samples.size();
  }
}

class PlayerTimingTest : public PlayerTest {};

TEST_F(PlayerTimingTest, RenderTimesTheDrawAndSkipsBelowTheLeastInterval) {
  startedPlayer();
  services.displays.hasView = true;
  // Drawing is the only thing that moves the fake clock here, so the measured render time is
  // exactly the 12 ms added by this callback.
  services.displays.onUpdateScreen = [&] { clock.advance(12); };
  player->m_tickTime = 990;
  clock.now = 1000;
  // The script time runs from the tick to the start of the render, 1000 - 990 = 10. The render
  // time is the clock's advance across the draw, 1012 - 1000 = 12. Both are first samples, so each
  // fills its ring and is the average at once.
  player->clock().renderAndTime();
  EXPECT_EQ(player->m_renderTimeAverage.average(), 12u);
  EXPECT_EQ(player->m_scriptTimeAverage.average(), 10u);
  EXPECT_EQ(count("updateScreen"), 1);

  // A render within the least interval is dropped but the script time counts.
  player->m_minRenderInterval = 100;
  // Compared as a difference, so frames dropped while the player started don't matter.
  const int32_t dropped = player->m_droppedFrames;
  player->m_tickTime = 1040;
  // Only 50 ms after the first render began, well inside the 100 ms least interval, so the draw
  // must be skipped. The render average must stay at 12, because a skipped draw has no duration to
  // add.
  clock.now = 1050;
  player->clock().renderAndTime();
  EXPECT_EQ(count("updateScreen"), 1);
  EXPECT_EQ(player->m_droppedFrames, dropped + 1);
  EXPECT_EQ(player->m_renderTimeAverage.average(), 12u);
  EXPECT_EQ(player->m_scriptTimeAverage.q[0], 10u);
}

// Each row gives the state before one decision and the interval and step expected after it.
// Switching the feature off clears the interval but leaves the step alone, while a late frame
// (framesDue 2) resets both, to 0 and 8. The trigger depends on the interval in force: 150 ms
// starts no decision at interval 0, yet 110 ms is enough at interval 50. Going back up takes
// effect at once; going down at 110 ms lowers the step but holds the interval.
TEST_F(PlayerTimingTest, AdaptRate) {
  const struct {
    const char* name;
    bool enable;
    int32_t framesDue;
    int32_t nextAdapt;
    int32_t frameTime, render, script;
    int32_t intervalBefore;
    int16_t stepBefore;
    int32_t intervalAfter;
    int16_t stepAfter;
  } cases[] = {
      {"off", false, 1, 0, 300, 200, 30, 7, 5, 0, 5},
      {"late frames render every frame", true, 2, 0, 300, 200, 30, 50, 3, 0, 8},
      {"decided less than 500 ms ago", true, 1, 1000, 300, 200, 30, 50, 3, 50, 3},
      {"below the trigger", true, 1, 0, 150, 200, 30, 0, 8, 0, 8},
      {"cheap renders keep all eight", true, 1, 0, 300, 100, 10, 0, 8, 0, 8},
      {"confirmed: three of eight", true, 1, 0, 300, 200, 30, 0, 8, 280, 3},
      {"up freely", true, 1, 0, 110, 10, 10, 50, 2, 0, 8},
      {"down unconfirmed keeps the interval", true, 1, 0, 110, 200, 30, 50, 8, 50, 3},
  };
  startedPlayer();
  movies.interval = 40.0;
  for (const auto& c : cases) {
    globals.config.adaptRateEnable = c.enable;
    // All three rings are emptied so that a row's first sample becomes the whole average. Without
    // this, the seven other slots would still hold the previous row's times.
    player->m_frameTimeAverage = {};
    player->m_renderTimeAverage = {};
    player->m_scriptTimeAverage = {};
    player->m_renderTimeAverage.add(c.render);
    player->m_scriptTimeAverage.add(c.script);
    player->m_tickTime = 1000;
    // The frame time is passed in as a start time: for 300 ms the frame began at 700 and the tick
    // is at 1000.
    player->m_frameStartTime = 1000 - c.frameTime;
    player->m_framesDue = c.framesDue;
    // The tick must be later than this time for a decision to be made. The row with 1000 equals
    // the tick and so changes nothing.
    player->m_nextAdaptTime = c.nextAdapt;
    player->m_minRenderInterval = c.intervalBefore;
    player->m_adaptStep = c.stepBefore;
    player->clock().adaptFrameRate();
    EXPECT_EQ(player->m_minRenderInterval, c.intervalAfter) << c.name;
    EXPECT_EQ(player->m_adaptStep, c.stepAfter) << c.name;
  }
  // The switch lives in the shared globals, not in the player, so it is turned off again here.
  globals.config.adaptRateEnable = false;
}

// Elapsed time is the clock minus the tick time. With a 33.3 ms interval, 34 is late and 33 is
// not; 7 is early and 8 is not. Everything from 8 to 33 counts as neither.
TEST_F(PlayerTimingTest, AutoQualityCountsLateAndEarlyTicks) {
  const struct {
    int32_t elapsed;
    int32_t late, early;
  } cases[] = {{40, 1, 0}, {34, 1, 0}, {33, 0, 0}, {8, 0, 0}, {7, 0, 1}, {0, 0, 1}};
  startedPlayer();
  movies.interval = 33.3;  // the early bound is lrint(8.325) = 8
  player->m_autoQuality = true;
  for (const auto& c : cases) {
    // Clearing both counters before each call keeps them at 0 or 1, so the check sees this tick
    // alone and not a sum over the rows.
    player->m_lateFrames = player->m_earlyFrames = 0;
    player->m_tickTime = 1000;
    clock.now = 1000 + c.elapsed;
    player->clock().adjustAutoQuality();
    EXPECT_EQ(player->m_lateFrames, c.late) << c.elapsed;
    EXPECT_EQ(player->m_earlyFrames, c.early) << c.elapsed;
  }
}

// The fifth early tick triggers a change even though the level is already 1, and that change still
// lays the stage out again. The age counter then blocks another change on the next tick.
TEST_F(PlayerTimingTest, AutoQualityAtLevelOneStillChangesToOne) {
  startedPlayer();
  movies.interval = 40.0;
  player->m_autoQuality = true;
  player->m_quality = 1;
  player->m_tickTime = 1000;
  // One millisecond elapsed is below a quarter of the 40 ms interval, so each call below counts an
  // early tick.
  clock.now = 1001;  // early
  for (int i = 0; i < 4; ++i) player->clock().adjustAutoQuality();
  EXPECT_EQ(count("stageLayout 2"), 0);  // four samples are not enough
  player->clock().adjustAutoQuality();
  EXPECT_EQ(player->m_quality, 1);
  EXPECT_EQ(player->m_qualityAge, 1);  // restarted, then counted
  EXPECT_EQ(count("stageLayout 2"), 1);
  player->clock().adjustAutoQuality();  // too young to change again
  EXPECT_EQ(count("stageLayout 2"), 1);

  // Level 0 is raised to 1; without automatic quality nothing is counted.
  player->m_quality = 0;
  // The age is set by hand because the change above restarted it; at 1 the previous call was still
  // too young to change anything.
  player->m_qualityAge = 11;
  player->clock().adjustAutoQuality();
  EXPECT_EQ(player->m_quality, 1);
  player->m_autoQuality = false;
  const int32_t samples = player->m_qualitySamples;
  player->clock().adjustAutoQuality();
  EXPECT_EQ(player->m_qualitySamples, samples);
}

// Names are matched without regard to case, and an AUTO prefix turns automatic quality on while a
// plain name turns it off. High and best both end at level 1, so the name read back can differ
// from the name that was set.
TEST_F(PlayerTimingTest, QualityNamesNeverGiveLevelTwo) {
  const struct {
    const char* name;
    int32_t quality;
    bool automatic;
    const char* shown;
  } cases[] = {
      {"LOW", 0, false, "LOW"},     {"medium", 1, false, "MEDIUM"},    {"High", 1, false, "MEDIUM"},
      {"AUTOLOW", 0, true, "LOW"},  {"autoMedium", 1, true, "MEDIUM"}, {"AUTOHIGH", 1, true, "MEDIUM"},
      {"best", 1, false, "MEDIUM"},
  };
  startedPlayer();
  for (const auto& c : cases) {
    journal.clear();
    // Each row starts from a level and an automatic flag that differ from the expected ones, so a
    // name that wrote neither would fail.
    player->m_quality = 2;
    player->m_autoQuality = !c.automatic;
    player->clock().setQualityByName(c.name);
    EXPECT_EQ(player->m_quality, c.quality) << c.name;
    EXPECT_EQ(player->m_autoQuality, c.automatic) << c.name;
    EXPECT_FALSE(player->m_bestQuality) << c.name;
    EXPECT_STREQ(player->clock().qualityName(), c.shown) << c.name;
    EXPECT_EQ(count("stageLayout 2"), 1) << c.name;
  }
  journal.clear();
  // An unknown name changes nothing: the level stays at the 1 left by "best", and no layout is
  // done.
  player->clock().setQualityByName("ULTRA");
  EXPECT_EQ(player->m_quality, 1);
  EXPECT_EQ(count("stageLayout 2"), 0);
  // The fields are written directly because no name leads to level 2. There the best flag chooses
  // between "HIGH" and "BEST", and a level of 3 has no name, so a caller must be ready for null.
  player->m_quality = 2;
  EXPECT_STREQ(player->clock().qualityName(), "HIGH");
  player->m_bestQuality = true;
  EXPECT_STREQ(player->clock().qualityName(), "BEST");
  player->m_quality = 3;
  EXPECT_EQ(player->clock().qualityName(), nullptr);
}

// The stage rectangle is kept as given; a view that takes it holds it to
// 2880 twips a side and lays the stage out again only when it changed.
TEST_F(PlayerTimingTest, TheStageRectOfAViewIsHeldToTheLargestStage) {
  // The rows build on each other, since each rectangle is compared with the one kept before it.
  // Row two is 3000 wide, so xmax is pulled in to 100 + 2880 = 2980 while xmin stays. Row three
  // passes that same rectangle and causes no layout. Row four is 2830 + 50 = 2880 high, which is
  // exactly the limit and is kept.
  const struct {
    bool viewTakes;
    SRECT given, kept;
    int32_t layouts;
  } cases[] = {
      {false, {0, 4000, 0, 4000}, {0, 4000, 0, 4000}, 0},
      {true, {100, 3100, -50, 2829}, {100, 2980, -50, 2829}, 1},
      {true, {100, 2980, -50, 2829}, {100, 2980, -50, 2829}, 0},
      {true, {100, 2979, -50, 2830}, {100, 2979, -50, 2830}, 1},
  };
  startedPlayer();
  for (const auto& c : cases) {
    services.displays.takesStageRect = c.viewTakes;
    journal.clear();
    player->clock().setStageRect(c.given.xmin, c.given.xmax, c.given.ymin, c.given.ymax);
    const SRECT& kept = player->m_stageRect;
    EXPECT_EQ((std::vector<int32_t>{kept.xmin, kept.xmax, kept.ymin, kept.ymax}),
              (std::vector<int32_t>{c.kept.xmin, c.kept.xmax, c.kept.ymin, c.kept.ymax}))
        << c.given.xmax << " " << c.given.ymax;
    EXPECT_EQ(count("stageLayout 2"), c.layouts) << c.given.xmax << " " << c.given.ymax;
  }
}

// The past is judged against the tick at 1000, not the clock at 1005, which is why a wake time of
// 1002 is accepted. An interval due at or before the tick is moved to the clock plus 16.6666,
// giving 1021.6666. A clamped interval can't come sooner than the tick plus 16.6666, giving
// 1016.6666.
TEST_F(PlayerTimingTest, WakeupIsNeverInThePast) {
  constexpr double kNever = CorePlayer::kNever;
  const struct {
    const char* name;
    double request;
    double intervalWake;
    bool clamp;
    double wake;
    double requestAfter;
  } cases[] = {
      {"nothing needs a tick", -1.0, kNever, false, kNever, -1.0},
      {"a request 10 ms ahead is used once", 1015.0, kNever, false, 1015.0, -1.0},
      {"a request in the past stays", 1002.0, kNever, false, 1002.0, 1002.0},
      {"an interval due before the tick", -1.0, 990.0, false, 1005.0 + 16.6666, -1.0},
      {"an interval due at the tick", -1.0, 1000.0, false, 1005.0 + 16.6666, -1.0},
      {"a clamped interval", -1.0, 1005.0, true, 1000.0 + 16.6666, -1.0},
      {"an unclamped interval", -1.0, 1005.0, false, 1005.0, -1.0},
      {"the earlier of request and interval", 1030.0, 1020.0, false, 1020.0, -1.0},
  };
  startedPlayer();
  // The next frame time alone doesn't ask for a wake-up: the first row still expects kNever with a
  // frame set for 1040.
  player->m_nextFrameTime = 1040.0;
  for (const auto& c : cases) {
    player->m_tickTime = 1000;
    clock.now = 1005;
    // A value of -1 means no request. A request still ahead of the clock is cleared once used,
    // even when an earlier interval decides the wake time, as in the row with 1030 and 1020.
    player->m_wakeRequest = c.request;
    services.intervals.wakeAt = c.intervalWake;
    services.intervals.clamp = c.clamp;
    player->clock().computeNextWakeup();
    EXPECT_DOUBLE_EQ(player->m_wakeTime, c.wake) << c.name;
    EXPECT_DOUBLE_EQ(player->m_wakeRequest, c.requestAfter) << c.name;
    EXPECT_GT(player->m_wakeTime.load(), 1000.0) << c.name;
  }
  // The used request pulls nothing in at the next tick.
  services.intervals.wakeAt = kNever;
  player->m_wakeRequest = 1015.0;
  player->clock().computeNextWakeup();
  player->clock().computeNextWakeup();
  EXPECT_DOUBLE_EQ(player->m_wakeTime, kNever);
  // A wake request keeps the earlier of two.
  player->clock().requestWakeAt(1030.0);
  // The first request has to replace the -1 left by the computation above, although -1 is the
  // smaller number. After that the smaller time wins: 1020 replaces 1030, and 1025 is ignored.
  player->clock().requestWakeAt(1020.0);
  player->clock().requestWakeAt(1025.0);
  EXPECT_DOUBLE_EQ(player->m_wakeRequest, 1020.0);
}

// Keeps every byte the profiler writes.
class RecordingSink : public DataRecorder {
 public:
  void writeByte(uint8_t byte) override { append(&byte, 1); }
  // Integers go out lowest byte first whatever the machine's own order, so expected bytes can be
  // written as literals. The value 65536 becomes 00 00 01 00.
  void writeInt32(int32_t value) override { little(uint32_t(value), 4); }
  void writeInt64(int64_t value) override { little(uint64_t(value), 8); }
  void writeBytes(const void* data, int32_t length) override { append(data, length); }
  void reset() override {
    bytes.clear();
    m_count = 0;
    ++resets;
  }
  // Hands over what was recorded and empties the sink without counting a reset, so resets counts
  // only calls made through the recorder interface.
  std::vector<uint8_t> take() {
    std::vector<uint8_t> out;
    out.swap(bytes);
    m_count = 0;
    return out;
  }
  std::vector<uint8_t> bytes;
  int32_t resets = 0;

 private:
  void little(uint64_t value, int32_t count) {
    for (int32_t i = 0; i < count; ++i) writeByte(uint8_t(value >> (8 * i)));
  }
  void append(const void* data, int32_t length) {
    const auto* in = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), in, in + length);
    // The inherited count has to follow the vector's size; append, reset and take each keep the
    // two equal.
    m_count = int32_t(bytes.size());
  }
};

using Bytes = std::vector<uint8_t>;
// Builds the expected form of a timed record: one code byte, the time as eight bytes with the
// lowest first, then the tail. A time of 0x0102030405 gives 05 04 03 02 01 00 00 00.
Bytes withTime(uint8_t code, uint64_t time, Bytes tail) {
  Bytes out{code};
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(time >> (8 * i)));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The record code tells how many value bytes follow: 54 plus the length, so 255 is written with
// code 55 and 256 with code 56. High zero bytes are left out, and the rows sit on both sides of
// each length boundary.
TEST(ProfilerTest, ValueRecordsTakeOneToFourBytes) {
  const struct {
    uint32_t value;
    Bytes tail;
  } cases[] = {
      {255, {0xff}},
      {256, {0x00, 0x01}},
      {65535, {0xff, 0xff}},
      {65536, {0x00, 0x00, 0x01}},
      {16777215, {0xff, 0xff, 0xff}},
      {16777216, {0x00, 0x00, 0x00, 0x01}},
  };
  PlayerDebugger debugger;
  RecordingSink sink;
  Profiler profiler(ProfilerSettings{}, sink, debugger);
  for (const auto& c : cases) {
    profiler.valueEvent(0x0102030405, c.value);
    EXPECT_EQ(sink.take(), withTime(uint8_t(54 + c.tail.size()), 0x0102030405, c.tail)) << c.value;
  }
}

TEST(ProfilerTest, NamesFramesAndFlush) {
  PlayerDebugger debugger;
  RecordingSink sink;
  ProfilerSettings settings;
  settings.profilingWanted = true;
  settings.fileOnlyScriptSections = true;
  Profiler profiler(settings, sink, debugger);
  EXPECT_EQ(profiler.deliveryMode(), 2);

  // A new name gets its record once; the pair writes the indices as UTF-8.
  profiler.namePairEvent(Profiler::kCallPair, 7, "f", "g");
  Bytes expected = {61, 0, 'f', 0, 61, 1, 'g', 0};
  Bytes pair = withTime(49, 7, {0x00, 0x01});
  expected.insert(expected.end(), pair.begin(), pair.end());
  EXPECT_EQ(sink.take(), expected);
  // A known name returns its index and writes nothing, and null is stored as an empty name. The
  // next take therefore holds just the one record, for index 2.
  EXPECT_EQ(profiler.internName("g"), 1u);
  EXPECT_EQ(profiler.internName(nullptr), 2u);
  EXPECT_EQ(sink.take(), (Bytes{61, 2, 0}));

  // Frame records count from the player's start.
  profiler.setPlayerStartTime(1000);
  // The time written is 1500 - 1000 = 500.
  profiler.frameEvent(Profiler::kFrameNotDue, 1500);
  EXPECT_EQ(sink.take(), withTime(40, 500, {}));

  // The current movie is written only when it changes.
  profiler.currentMovieEvent("m.swf");
  profiler.currentMovieEvent("m.swf");
  EXPECT_EQ(sink.take(), (Bytes{61, 3, 'm', '.', 's', 'w', 'f', 0, 69, 3}));

  // The script-section switch: allowed for a file delivery with file-only
  // sections.
  EXPECT_TRUE(profiler.setScriptSections(true));
  profiler.sectionEvent(0);
  EXPECT_EQ(sink.take(), withTime(59, 0, {}));

  // A flush without data does nothing; a forced one drops the block (no
  // profile file is written).
  profiler.flush(true);
  EXPECT_EQ(sink.resets, 0);
  // Needed to give the sink some data: only then can the unforced flush be seen to keep the block
  // and the forced one to drop it.
  profiler.event(50, 1);
  profiler.flush(false);
  EXPECT_EQ(sink.resets, 0);
  profiler.flush(true);
  EXPECT_EQ(sink.resets, 1);
  EXPECT_TRUE(sink.bytes.empty());

  // The player's own recorder keeps nothing.
  DataRecorder& kept = debugger.dr;
  kept.writeByte(1);
  EXPECT_EQ(kept.count(), 0);
  EXPECT_EQ(kept.buffer(), nullptr);

  // With default settings the delivery mode is 0. This profiler shares the sink but has its own
  // debugger, so nothing the first profiler set there can affect it.
  PlayerDebugger quiet;
  Profiler off(ProfilerSettings{}, sink, quiet);
  EXPECT_EQ(off.deliveryMode(), 0);
  EXPECT_FALSE(off.setScriptSections(false));
  EXPECT_TRUE(off.profileSwitch());
}

TEST_F(PlayerTimingTest, TraceWritesTheTextAndALineEnd) {
  char* text = nullptr;
  size_t length = 0;
  FILE* log = open_memstream(&text, &length);
  // Text traced before the output switch is on is lost, not stored for later, so "off" never
  // reaches the log.
  globals.traceLog = log;
  startedPlayer();
  player->trace("off");
  globals.traceOutput = true;
  player->trace("one");
  // The text is written as it stands and not used as a format, so a percent sign in a script's
  // message is harmless.
  player->trace("%s");
  // The stream's buffer and length are only valid after a flush or close, so this comes before the
  // comparison. The log pointer is then cleared so nothing writes to a closed stream, and the
  // buffer belongs to the caller, who frees it.
  fclose(log);
  globals.traceLog = nullptr;
  EXPECT_EQ(std::string(text, length), "one\n%s\n");
  free(text);
}

}  // namespace
}  // namespace player::test
