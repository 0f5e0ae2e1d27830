// The block classes, the built-in locale lists and the order in which the
// fallback iterator offers their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/engine/devicefonts/FallbackTable.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts::test {
namespace {

// A resolver that records the names it is asked for and knows no font.
struct RecordingResolver : FontResolver {
  // FontResolver calls through a function pointer, so the static lookup gets the resolver back as
  // its first argument and casts it to reach the names.
  RecordingResolver() : FontResolver{&lookup, nullptr} {}
  static ZVS_FCM_Font_* lookup(FontResolver* resolver, uint32_t, Status&, const FallbackName& name) {
    // The cast holds because only this constructor installs lookup. The units are copied, so the
    // record outlives the table's names.
    static_cast<RecordingResolver*>(resolver)->names.emplace_back(name.name, name.length);
    // With no font found, the iterator has to go on through every name it has.
    return nullptr;
  }
  std::vector<std::u16string> names;
};

TEST(FallbackBlockClass, EveryCodePointHasOneClassFromTheRangeTable) {
  // Several cases sit at the edges of ranges: 0x036F is class 0 and 0x0370 class 1. Others show
  // that separate ranges share a class: 0x3260 is class 24 like 0xAC00, while 0x3220 is class 60.
  struct Case {
    uint32_t codePoint, blockClass;
  } cases[] = {{'A', 0},      {0x036F, 0},   {0x0370, 1},  {0x0410, 2},   {0x05D0, 5},   {0x0627, 6},
               {0x0750, 6},   {0x0915, 10},  {0x0E01, 20}, {0x0E81, 21},  {0x0F40, 22},  {0x1100, 24},
               {0x1780, 34},  {0x19E0, 34},  {0x1E00, 0},  {0x2014, 44},  {0x20AC, 45},  {0x2192, 46},
               {0x2200, 47},  {0x2460, 60},  {0x2C60, 0},  {0x2E80, 52},  {0x2F00, 53},  {0x3001, 55},
               {0x3042, 56},  {0x3105, 57},  {0x3190, 58}, {0x3220, 60},  {0x3260, 24},  {0x4E00, 61},
               {0x9FFF, 61},  {0xAC00, 24},  {0xF8FF, 24}, {0xF900, 61},  {0xFB50, 6},   {0xFE10, 72},
               {0xFF21, 55},  {0xFFA0, 24},  {0xFFFD, 73}, {0x10190, 45}, {0x1D400, 47}, {0x1F600, 95},
               {0x20000, 96}, {0x10FFFF, 96}};
  for (const Case& c : cases)
    EXPECT_EQ(fallbackBlockClass(c.codePoint), c.blockClass) << std::hex << c.codePoint;
  // Sweeps every Unicode code point, since the class must stay below the block count. ASSERT stops
  // at the first bad one instead of printing a line for each.
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) ASSERT_LT(fallbackBlockClass(c), kFallbackBlockCount) << c;
}

struct FallbackFixture : ::testing::Test {
  HeapServices heap;
  RecordingResolver resolver;
  Status status = 0;
  FallbackTable* table = nullptr;

  void SetUp() override {
    table = newFallbackTable(&heap.services, status, &resolver);
    ASSERT_NE(table, nullptr);
    installLocaleFonts(table);
    // The installation returns nothing; a failure shows only in the table's own status.
    ASSERT_EQ(table->status, 0u);
  }
  void TearDown() override {
    // Gets null when a test has already freed the table itself.
    freeFallbackTable(table);
    EXPECT_EQ(heap.live, 0u);
  }

  std::vector<std::u16string> offered(uint32_t script, uint32_t character, const char* locale) {
    // All cases share one resolver, so the names of the case before must go first.
    resolver.names.clear();
    FallbackIterator* it = newFallbackIterator(table, script, character, fallbackLocale(locale), status);
    EXPECT_NE(it, nullptr);
    while (hasFallbackFont(it)) EXPECT_EQ(nextFallbackFont(it), nullptr);
    // A call past the end must also ask for no further name; one more recorded name would break
    // the callers' comparisons.
    EXPECT_EQ(nextFallbackFont(it), nullptr);  // used up
    freeFallbackIterator(it);
    return resolver.names;
  }
};

// These are script numbers, not block classes: 24 is Han here, while block class 24 above holds
// 0xAC00.
constexpr uint32_t kHan = 24, kLatin = 35, kThai = 60, kCommon = 126;

TEST_F(FallbackFixture, OffersTheLocalesListsUpThroughTheirParents) {
  // What Han gets with the empty locale. Every other Han case expects its own locale's fonts first
  // and then this list.
  const std::vector<std::u16string> rootCJK = {u"Times New Roman", u"Heiti TC", u"Heiti SC",
                                               u"Hiragino Kaku Gothic ProN"};
  auto then = [](std::vector<std::u16string> first, const std::vector<std::u16string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  // Names are not made unique: "ja" expects six for Han, with Hiragino Kaku Gothic ProN both first
  // and last, because the parent's list is offered whole.
  struct Case {
    uint32_t script, character;
    const char* locale;
    std::vector<std::u16string> names;
  } cases[] = {
      {kHan, 0x4E00, "zh_TW", then({u"Heiti TC"}, rootCJK)},
      {kHan, 0x4E00, "zh-Hant-HK", then({u"Heiti TC"}, rootCJK)},
      {kHan, 0x4E00, "zh_CN", then({u"Heiti SC"}, rootCJK)},
      {kHan, 0x4E00, "ja", then({u"Hiragino Kaku Gothic ProN", u"Heiti J"}, rootCJK)},
      {kHan, 0x4E00, "ko_KR", then({u"AppleGothic", u"Heiti K"}, rootCJK)},
      {kHan, 0x4E00, "", rootCJK},
      {kThai, 0x0E01, "th", {u"Thonburi", u"Arial Unicode MS", u"Thonburi", u"Arial Unicode MS"}},
      {kLatin, 'A', "ko", {u"Times New Roman", u"Times New Roman"}},
      {kCommon, 0x3105, "zh_CN", {u"Heiti SC", u"Heiti TC"}},  // Bopomofo, block list only
      {kCommon,
       0x2192,
       "",
       {u"Times New Roman", u"Times New Roman", u"Heiti TC", u"Heiti SC", u"Hiragino Kaku Gothic ProN",
        u"Arial Unicode MS"}},
      {kCommon, 0x1F600, "ja", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(offered(c.script, c.character, c.locale), c.names) << c.locale;
  EXPECT_EQ(status, 0u);
}

TEST_F(FallbackFixture, AdditionsOutsideTheListsAreIgnoredAndNamesAreReleased) {
  const FallbackName name{u"Extra", 5};
  // The count itself is the first index out of range. The addition is dropped without an error, as
  // the status check below shows.
  addScriptFont(table, kFallbackScriptCount, fallbackLocale(""), name);
  addBlockFont(table, kFallbackBlockCount, fallbackLocale(""), name);
  addScriptFont(table, kHan, fallbackLocale("ja"), name);
  // An added font goes to the front of its locale's list, ahead of the built-in names.
  EXPECT_EQ(offered(kHan, 0x4E00, "ja").front(), u"Extra");
  EXPECT_EQ(table->status, 0u);

  // Static, so that the lambda can count without a capture; the reset below keeps a repeated run
  // correct.
  static int released;
  released = 0;
  freeFallbackTable(table, [](FallbackName) { ++released; });
  // Keeps TearDown from freeing the table a second time.
  table = nullptr;
  // The two additions dropped above are not in the count, so the table hands back only names it
  // took.
  EXPECT_EQ(released, 153 + 1);  // every built-in entry and the extra one, once
}

TEST(FallbackTableMemory, AFailedAdditionSetsTheTablesStatusAndLeaksNothing) {
  for (long budget = 1; budget < 400; ++budget) {
    HeapServices heap;
    RecordingResolver resolver;
    Status status = 0;
    FallbackTable* table = newFallbackTable(&heap.services, status, &resolver);
    ASSERT_NE(table, nullptr);
    // Set after the table exists, so the budget is spent on the installation alone.
    heap.failAfter = budget;
    installLocaleFonts(table);
    const bool failed = table->status != 0;
    if (failed) {
      EXPECT_EQ(statusKind(table->status), kOutOfMemory);
      EXPECT_EQ(statusComponent(table->status), kFallbackTableComponent);
    }
    freeFallbackTable(table);
    EXPECT_EQ(heap.live, 0u);
    // The first budget that suffices ends the loop, so every smaller one has been seen to fail.
    if (!failed) break;
  }
  HeapServices heap;
  // Now the table's own allocation fails, which is reported through the caller's status because
  // there is no table to hold it.
  heap.failAfter = 0;
  Status status = 0;
  EXPECT_EQ(newFallbackTable(&heap.services, status, nullptr), nullptr);
  EXPECT_EQ(statusKind(status), kOutOfMemory);
}

}  // namespace
}  // namespace cts::test
