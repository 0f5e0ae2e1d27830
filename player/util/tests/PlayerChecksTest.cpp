// The player's small rules: ports per request kind, lead bytes per code-page
// kind, axis overlap, and level names.
#include "player/util/PlayerChecks.h"

#include <gtest/gtest.h>

#include <string>

#include "player/util/LevelNames.h"

namespace player::test {
namespace {

TEST(PlayerChecksTest, PortsPerRequestKind) {
  // The kinds widen from 0 to 2 in this table: 20 and 21 are refused for kind 0 only, 25 and 6000
  // for kinds 0 and 1, and kind 2 accepts every row. Port 0 passes for all kinds.
  struct Case {
    int32_t port;
    bool kind0, kind1, kind2;
  } cases[] = {
      {21, false, true, true},  {20, false, true, true}, {80, true, true, true},   {6000, false, false, true},
      {1, false, false, true},  {443, true, true, true}, {25, false, false, true}, {4045, false, false, true},
      {6001, true, true, true}, {0, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPortAllowed(c.port, 0), c.kind0) << c.port;
    EXPECT_EQ(isPortAllowed(c.port, 1), c.kind1) << c.port;
    EXPECT_EQ(isPortAllowed(c.port, 2), c.kind2) << c.port;
    // A kind above 2 is treated like kind 2.
    EXPECT_EQ(isPortAllowed(c.port, 7), c.kind2) << c.port;
  }
}

TEST(PlayerChecksTest, LeadBytesPerCodePageKind) {
  // The rows sit on both sides of the range ends. For kind 1, 0x81 and 0x9F are in while 0x80 and
  // 0xA0 are out, and the upper range ends at 0xFC.
  struct Case {
    uint8_t byte;
    bool kind1, kind2, kind3;
  } cases[] = {
      {0x80, false, false, false}, {0x81, true, false, false}, {0x9F, true, false, false},
      {0xA0, false, false, false}, {0xA1, false, true, true},  {0xE0, true, true, true},
      {0xF9, true, true, true},    {0xFA, true, false, true},  {0xFC, true, false, true},
      {0xFD, false, false, true},  {0xFE, false, false, true}, {0xFF, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isLeadByte(c.byte, 1), c.kind1) << int(c.byte);
    EXPECT_EQ(isLeadByte(c.byte, 2), c.kind2) << int(c.byte);
    EXPECT_EQ(isLeadByte(c.byte, 3), c.kind3) << int(c.byte);
    // 25 stands for the larger kind numbers, which follow kind 3; kind 0 has no lead bytes at all.
    EXPECT_EQ(isLeadByte(c.byte, 25), c.kind3) << int(c.byte);
    EXPECT_FALSE(isLeadByte(c.byte, 0));
  }
}

TEST(PlayerChecksTest, OverlapOnOneAxis) {
  // Selectors 0 and 1 answer for the first pair of numbers, 2 and 3 for the second. The pair 0 to
  // 10 overlaps 10 to 20 because the shared edge counts, but not 11 to 20.
  const SRECT a{0, 10, 0, 10}, touching{10, 20, 30, 40}, below{0, 10, 11, 20};
  EXPECT_TRUE(rectsOverlapOnAxis(a, 0, touching)) << "touching edges overlap";
  EXPECT_TRUE(rectsOverlapOnAxis(a, 1, touching));
  EXPECT_FALSE(rectsOverlapOnAxis(a, 2, touching));
  EXPECT_FALSE(rectsOverlapOnAxis(a, 3, below));
  EXPECT_TRUE(rectsOverlapOnAxis(a, 0, below));
  // A selector outside 0 to 3 answers false, even for a rectangle against itself.
  EXPECT_FALSE(rectsOverlapOnAxis(a, 4, a));
}

TEST(PlayerChecksTest, LevelNames) {
  // Lenient reading keeps the number before foreign text, so "_level1x" is 1, where strict reading
  // gives -1. Strict reading still allows a single trailing slash or one fraction, as in
  // "_level1/" and "_level1.5". A bare "_level" is level 0.
  struct Case {
    const char16_t* name;
    bool caseSensitive;
    bool lenient;
    int32_t level;
  } cases[] = {
      {u"_level0", true, false, 0},   {u"_plumo0", true, false, 0},       {u"_level1x", true, false, -1},
      {u"_level1/", true, false, 1},  {u"_level12/a/b", true, false, -1}, {u"_level1x", true, true, 1},
      {u"_levelab", true, true, 0},   {u"_level-1", true, true, -1},      {u"_level-3", true, false, -3},
      {u"_level1.5", true, false, 1}, {u"_level1.5.5", true, false, -1},  {u"_LEVEL2", true, false, -1},
      {u"_LEVEL2", false, false, 2},  {u"level2", false, true, -1},       {u"_level", true, false, 0},
      {u"_plumo7", false, false, 7},  {u"_level12/a/b", true, true, 12},  {u"_level3/", false, true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseLevelNumber(c.name, c.caseSensitive, c.lenient), c.level)
        << std::u16string(c.name).size() << (c.lenient ? " lenient" : " strict");
  }
  EXPECT_EQ(parseLevelNumber(static_cast<const char16_t*>(nullptr), true, true), -1);
  // The 8-bit twin reads the same texts the same way.
  for (const Case& c : cases) {
    const std::u16string wide(c.name);
    // The names are ASCII, so narrowing each unit to a char loses nothing.
    const std::string narrow(wide.begin(), wide.end());
    EXPECT_EQ(parseLevelNumber(narrow.c_str(), c.caseSensitive, c.lenient), c.level) << narrow;
  }
}

}  // namespace
}  // namespace player::test
