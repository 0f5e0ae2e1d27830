// The small records beside the movie reader: the sorted word map, key codes
// of every platform key, interval timing, the sound state and the shared
// block header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "player/movie/IntervalTiming.h"
#include "player/movie/PlayerRecords.h"
#include "player/movie/SortedWordMap.h"

namespace player::test {
namespace {

TEST(SortedWordMap, SearchInsertAndReplace) {
  SortedWordMap map(2);
  // A missing key answers with the complement of its insertion point, so it is negative even for
  // point 0: ~0 is -1.
  EXPECT_EQ(map.search(5), -1);  // empty: insertion point 0
  // Inserted out of order, the keys end up as 1, 4, 9. A new key returns 0, while a replaced one
  // returns its old value, as the 40 below shows.
  for (int32_t key : {9, 1, 4}) EXPECT_EQ(map.insert(key, key * 10), 0);
  // Key 5 belongs between 4 at index 1 and 9 at index 2, so its answer is ~2, which is -3.
  struct Case {
    int32_t key, found;
  } cases[] = {{5, ~2}, {9, 2}, {1, 0}, {0, ~0}, {10, ~3}, {4, 1}};
  for (const Case& c : cases) EXPECT_EQ(map.search(c.key), c.found) << c.key;
  EXPECT_EQ(map.insert(4, 44), 40);  // replaced, count unchanged
  EXPECT_EQ(map.count(), 3);
  EXPECT_EQ(map.valueAt(1), 44);
  // An index outside the entries, on either side, reads as 0.
  EXPECT_EQ(map.valueAt(3), 0);
  EXPECT_EQ(map.valueAt(-1), 0);
  EXPECT_FALSE(map.contains(-7));
  // Negative keys sort below and growth keeps order through many insertions.
  for (int32_t key = 100; key > -100; key -= 3) map.insert(key, key);
  int32_t last = -1;
  // Walks up the keys that were inserted downwards, from -98 to 100. The indices need only rise,
  // not rise by one: 9 is still in the map from above and lies between 7 and 10.
  for (int32_t key = -98; key <= 100; key += 3) {
    const int32_t at = map.search(key);
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_EQ(map.search(-98), 0);
  map.clear();
  EXPECT_EQ(map.count(), 0);
  EXPECT_EQ(map.capacity(), 0);
  EXPECT_EQ(map.insert(3, 1), 0);  // grows from nothing to 4
  EXPECT_EQ(map.capacity(), 4);
  intptr_t words[] = {1, 2, 3, 4, 0};
  // Source and target overlap, so the copy has to start from the last word. Going forwards would
  // spread the first word and leave {1, 1, 1, 1, 1}.
  SortedWordMap::copyBackward(words, 0, words, 1, 4);
  EXPECT_EQ(std::vector<intptr_t>(words, words + 5), (std::vector<intptr_t>{1, 1, 2, 3, 4}));
  SortedWordMap::copyBackward(words, 0, words, 1, 0);
  EXPECT_EQ(words[1], 1);
}

// The expected code of an ordinary character, from the rows of a US keyboard.
std::map<int32_t, int32_t> usLayoutCodes() {
  // The two rows run in step: the same index in both is the same key, so a character added to one
  // needs its partner in the other.
  const char* unshifted = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
  const char* shifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
  const std::map<char, int32_t> punctuation = {{'`', 192}, {'-', 189},  {'=', 187}, {'[', 219},
                                               {']', 221}, {'\\', 220}, {';', 186}, {'\'', 222},
                                               {',', 188}, {'.', 190},  {'/', 191}};
  std::map<int32_t, int32_t> codes;
  for (size_t i = 0; unshifted[i]; ++i) {
    const char key = unshifted[i];
    // Letters take their upper-case value, so 'q' gives 81, and digits keep their own. Punctuation
    // missing from the table makes at() throw rather than pass unnoticed.
    const int32_t code = std::isalpha(key)   ? std::toupper(key)
                         : std::isdigit(key) ? key
                                             : punctuation.at(key);
    codes[key] = code;
    // Shift does not change the code: '!' gets 49, just as '1' does.
    codes[shifted[i]] = code;
  }
  return codes;
}

TEST(KeyEventRecord, KeyCodeOfEveryPlatformKey) {
  const std::map<int32_t, int32_t> special = {
      {1, 37},   {2, 39},  {3, 36},  {4, 35},  {5, 45},  {6, 46},   {7, 12},   {8, 8},    {13, 13},
      {14, 38},  {15, 40}, {16, 33}, {17, 34}, {18, 9},  {19, 27},  {22, 19},  {23, 20},  {24, 144},
      {25, 145}, {32, 32}, {56, 91}, {57, 92}, {58, 93}, {101, 16}, {102, 17}, {103, 15}, {104, 18},
  };
  const std::map<int32_t, int32_t> layout = usLayoutCodes();
  const std::string pad = "0123456789*+,-./";
  // The fifth byte is what marks a key as coming from the numeric pad.
  const uint8_t plain[7] = {}, numericPad[7] = {0, 0, 0, 0, 1, 0, 0};
  for (int32_t key = 0; key < 256; ++key) {
    // Keys 41 to 55 run on from 112, so 41 gives 112 and 55 gives 126. A special key in neither
    // group gives -1.
    int32_t expected = key >= 41 && key <= 55 ? key - 41 + 112 : special.count(key) ? special.at(key) : -1;
    KeyEventRecord record;
    // One record serves all three lookups, so init has to drop the code cached by the lookup
    // before.
    record.init(key, 1, plain, 0);
    EXPECT_EQ(record.keyCode(), expected) << "special " << key;

    // An ordinary key outside the layout is its own code: 200 stays 200.
    expected = layout.count(key) ? layout.at(key) : key;
    record.init(key, 0, plain, 0);
    EXPECT_EQ(record.keyCode(), expected) << "ordinary " << key;

    const size_t at = key > 0 && key < 128 ? pad.find(char(key)) : std::string::npos;
    // The position in the pad string gives the code: '7' at 7 gives 103, '*' at 10 gives 106, '/'
    // at 15 gives 111. With the pad byte set, all other keys give 0.
    expected = at == std::string::npos ? 0 : int32_t(at < 10 ? 96 + at : 106 + (at - 10));
    record.init(key, 0, numericPad, 0);
    EXPECT_EQ(record.keyCode(), expected) << "numeric pad " << key;
  }
  // The code is cached: a later change of the key does not alter it.
  KeyEventRecord record;
  record.init('q', 0, plain, 5);
  EXPECT_EQ(record.keyCode(), 81);
  record.platformKey = ':';
  EXPECT_EQ(record.keyCode(), 81);
  EXPECT_EQ(record.word, 5);
  EXPECT_EQ(record.lastWord, 0);
}

// Stands in for the player with a clock that stays at 1000 until a test moves it, so next times
// can be compared exactly.
struct FakeIntervalPlayer : IntervalPlayer {
  bool fastTimerLimit() const override { return limit; }
  double rootFrameInterval() const override { return frameInterval; }
  int32_t milliseconds() const override { return now; }
  bool limit = false;
  double frameInterval = 1000.0 / 24;
  int32_t now = 1000;
};

struct PlainInterval : IntervalMgr::Interval {
  PlainInterval(IntervalPlayer* player, double delay) : Interval(player, delay, true, nullptr, nullptr) {}
  void fire() override {}
};

TEST(IntervalTiming, ShortIntervalsTheirDelaysAndNextTimes) {
  FakeIntervalPlayer player;
  // About 4.17 ms, the floor that the expected delays below show once the limit is on.
  const double tenth = 0.1 * player.frameInterval;
  // An interval is short when its delay is below the frame interval of 41.666...: 41 is short,
  // 41.6667 just misses. The limit raises only delays under a tenth of a frame, so 2 and 0 become
  // 4.17 while 5 stays.
  struct Case {
    double delay;
    bool limit;
    bool isShort;
    double effective;
  } cases[] = {
      {5, false, true, 5},     {5, true, true, 5},     {2, true, true, tenth},
      {2, false, true, 2},     {41, false, true, 41},  {41.6667, false, false, 41.6667},
      {100, true, false, 100}, {0, true, true, tenth},
  };
  for (const Case& c : cases) {
    player.limit = c.limit;
    PlainInterval interval(&player, c.delay);
    EXPECT_EQ(interval.isShort(), c.isShort) << c.delay;
    EXPECT_DOUBLE_EQ(interval.effectiveDelay(), c.effective) << c.delay;
    // Both values are running minima that start above any candidate, so finding 1e9 afterwards
    // means the interval added nothing.
    double next = 1e9, minimum = 1e9;
    interval.accumulateShortTiming(&next, &minimum);
    // The next time is rounded down to a whole millisecond: 1000 + 4.17 gives 1004.
    EXPECT_EQ(next, c.isShort ? 1000 + std::floor(c.effective) : 1e9) << c.delay;
    EXPECT_EQ(minimum, c.isShort ? c.effective : 1e9) << c.delay;
    // A dead interval must not pull the next time forward, even if its delay is short.
    interval.dead = 1;
    next = minimum = 1e9;
    interval.accumulateShortTiming(&next, &minimum);
    EXPECT_EQ(next, 1e9);
  }
  player.limit = false;
  IntervalMgr manager(&player);
  double id = 0;
  for (double delay : {5.0, 50.0, 10.0})
    ASSERT_TRUE(manager.addInterval(new PlainInterval(&player, delay), &id));
  manager.findInterval(3)->dead = 1;
  manager.countShortIntervals();
  // 5 and 10 lie below the frame interval of 41.67 and 50 does not, which makes two.
  EXPECT_EQ(manager.shortIntervalCount(), 2);  // a dead interval counts as short until it is swept
  EXPECT_DOUBLE_EQ(manager.frameInterval(), player.frameInterval);
}

TEST(SmallRecords, BitmapCacheEntryAnswers) {
  EXPECT_EQ(bitmapCacheByteSize(1 << 16, 1 << 16), int64_t{1} << 32);  // no 32-bit overflow
  // In these cases the state is 0 when all three flags are set or none is, and 1 when only one is.
  struct Case {
    bool first, second, pixels;
    int32_t state;
  } cases[] = {
      {true, true, true, 0}, {false, true, false, 1}, {false, false, true, 1}, {false, false, false, 0}};
  for (const Case& c : cases) EXPECT_EQ(bitmapCachePurgeState(c.first, c.second, c.pixels), c.state);
}

TEST(SmallRecords, SoundStateAndSharedHeader) {
  SoundState state;
  // Two fields are spoiled first, so the checks prove that init overwrites them.
  state.transform[0] = 3;
  state.playbackFormat = 0;
  state.init();
  EXPECT_EQ(state.playbackFormat, 11);
  EXPECT_EQ(state.stream.streamMarker, 1);
  EXPECT_EQ(state.streamChannel, nullptr);
  EXPECT_EQ(std::vector<int32_t>(state.transform, state.transform + 5),
            (std::vector<int32_t>{100, 100, 0, 0, 100}));

  LcdSharedHeader header;
  EXPECT_FALSE(header.isValid());
  // The 0xAB fill shows which bytes attach writes: a zero read back later was really stored, not
  // left over.
  std::vector<uint8_t> block(LcdSharedHeader::kMinimumBlockSize, 0xAB);
  header.attach(block.data(), false);
  EXPECT_FALSE(header.isValid());  // not initialised: the marker is not 1
  // Must come after the attach without initialising, since this one writes the marker that makes
  // the block valid.
  header.attach(block.data(), true);
  EXPECT_TRUE(header.isValid());
  int32_t words[4];
  std::memcpy(words, block.data(), sizeof words);
  EXPECT_EQ(std::vector<int32_t>(words, words + 4), (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_EQ(block[LcdSharedHeader::kFlagOffset], 0);
  LcdSharedHeader copy;
  // Only the shared base is carried over. The copy has no block of its own and so stays invalid,
  // though its source is valid.
  LcdSharedHeader::copyAccessor(copy, header);
  EXPECT_EQ(copy.sharedBase(), block.data());
  EXPECT_EQ(copy.block(), nullptr);
  EXPECT_FALSE(copy.isValid());
}

}  // namespace
}  // namespace player::test
