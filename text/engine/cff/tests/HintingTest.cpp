// Vertical hinting (option 0x1) on hand-made fonts at 12 pixels to the em:
// a stem of whole-pixel width lands on whole pixels, a ghost stem at the
// x-height that a top zone captures lands on the zone's pixel, the baseline
// stem stays on the baseline; and on every glyph of TeX Gyre Termes and Noto
// Sans CJK hinting moves only y, darkening widens the glyph, and a mirrored
// transform gives the mirrored outline of both.
#include <gtest/gtest.h>

#include <algorithm>

#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using namespace cfftest;

// Two bars 500 wide: y 0 to 100 and y 280 to 536 (each its own stem), and a
// line at the x-height 640 under a ghost top stem.
Code barsGlyph() {
  return csInt(0) + csInt(100) + csInt(180) + csInt(256) + csInt(104) + csInt(-20) + Code{kHstem} + csInt(0) +
         csInt(0) + Code{kRmoveto} + csInt(500) + csInt(0) + Code{kRlineto} + csInt(0) + csInt(100) +
         Code{kRlineto} + csInt(-500) + csInt(0) + Code{kRlineto} + csInt(0) + csInt(180) + Code{kRmoveto} +
         csInt(500) + csInt(0) + Code{kRlineto} + csInt(0) + csInt(256) + Code{kRlineto} + csInt(-500) +
         csInt(0) + Code{kRlineto} + csInt(0) + csInt(104) + Code{kRmoveto} + csInt(10) + csInt(0) +
         Code{kRlineto} + Code{kEndchar};
}

// BlueValues -10 0 (the baseline zone) and 560 640 (the x-height), as deltas.
Code blueValues() { return num(-10) + num(10) + num(560) + num(80) + Code{6}; }

struct HandFont {
  explicit HandFont(const Code& cff)
      : font(test::buildFont(test::withTables({{"CFF ", cff}}), 0x4F54544F)),
        outliner(FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2, 0)) {}
  ~HandFont() { FCM_FreeGlyphOutliner(outliner); }
  // Each move and line end (x, y), in 1/65536 pixel.
  std::vector<std::pair<int32_t, int32_t>> points(uint32_t options, const FCM_GlyphTransform& t) {
    Status s = 0;
    FCM_SetOutlinerOptions(outliner, s, options);
    FCM_OutlineRecord record{};
    record.capacity = 1024;
    record.words = static_cast<uint32_t*>(font.heap.services.allocate(&font.heap.services, record.capacity));
    FCM_GetGlyphOutline(outliner, s, 0, t, record);
    EXPECT_EQ(s, 0u);
    std::vector<std::pair<int32_t, int32_t>> out;
    for (uint32_t at = 0; at + 2 < record.wordCount; at += 3)
      out.emplace_back(int32_t(record.words[at + 1]), int32_t(record.words[at + 2]));
    font.heap.services.release(&font.heap.services, record.words);
    return out;
  }
  // The y of each move and line end.
  std::vector<int32_t> ys(uint32_t options, const FCM_GlyphTransform& t = {12 << 16, 0, 0, 12 << 16, 0, 0}) {
    std::vector<int32_t> out;
    for (const auto& p : points(options, t)) out.push_back(p.second);
    return out;
  }

  test::OpenFont font;
  Status status = 0;
  FCM_GlyphOutliner* outliner;
};

constexpr int32_t kPixel = 1 << 16;

TEST(CffHinting, StemsAtTwelvePixelsLandOnWholePixels) {
  HandFont f(program({barsGlyph()}, {}, blueValues(), fontMatrix1024()));
  ASSERT_NE(f.outliner, nullptr) << std::hex << f.status;
  const std::vector<int32_t> plain = f.ys(0), hinted = f.ys(kOutlineHinting);
  ASSERT_EQ(plain.size(), 13u);  // each contour closed by a line
  ASSERT_EQ(hinted.size(), plain.size());
  // Unhinted: y x 12/1024 (the bar from 280 to 536 sits at 3.28 to 6.28).
  EXPECT_EQ(plain[5], 280 * 768);
  EXPECT_EQ(plain[7], 536 * 768);
  // The baseline zone holds the first bar's bottom on the baseline.
  EXPECT_EQ(hinted[0], 0);
  // The second bar, 3 pixels wide and in no zone, moves down to 3 and 6.
  EXPECT_EQ(hinted[5], 3 * kPixel);
  EXPECT_EQ(hinted[7], 6 * kPixel);
  EXPECT_EQ(hinted[8], 6 * kPixel);
  // The ghost top edge at 640 (7.5 pixels, which alone would round up) is
  // captured by the x-height zone: overshoot is suppressed at this size
  // (BlueScale lowered to 1/80 by the zone's height), so it lands on the
  // zone's pixel, 7 (560 x 12/1024 and the boost of 0.04 pixel, rounded).
  EXPECT_EQ(plain[10], 640 * 768);
  EXPECT_EQ(hinted[10], 7 * kPixel);
  EXPECT_EQ(hinted[11], 7 * kPixel);
}

// Option bit 0x1 clear: every y is its coordinate times the scale, the
// zones and stems of the glyph notwithstanding.
TEST(CffHinting, WithoutOptionOneEveryYIsOnlyScaled) {
  HandFont f(program({barsGlyph()}, {}, blueValues(), fontMatrix1024()));
  ASSERT_NE(f.outliner, nullptr);
  std::vector<int32_t> scaled;
  for (int32_t y : {0, 0, 100, 100, 0, 280, 280, 536, 536, 280, 640, 640, 640}) scaled.push_back(y * 768);
  EXPECT_EQ(f.ys(0), scaled);
  EXPECT_NE(f.ys(kOutlineHinting), scaled);
}

// A quarter turn hints the font's y into device x: the turned outline is the
// upright hinted one turned. Any other rotation is left unhinted.
TEST(CffHinting, AQuarterTurnIsHintedOtherRotationsAreNot) {
  HandFont f(program({barsGlyph()}, {}, blueValues(), fontMatrix1024()));
  ASSERT_NE(f.outliner, nullptr);
  const FCM_GlyphTransform upright{12 << 16, 0, 0, 12 << 16, 0, 0}, turned{0, 12 << 16, -(12 << 16), 0, 0, 0};
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (const auto& [x, y] : f.points(kOutlineHinting, upright)) expected.emplace_back(-y, x);
  EXPECT_EQ(f.points(kOutlineHinting, turned), expected);
  EXPECT_NE(f.points(kOutlineHinting, turned), f.points(0, turned));
  const int32_t k = int32_t(8.5 * 65536);
  const FCM_GlyphTransform slanted{k, k, -k, k, 0, 0};
  EXPECT_EQ(f.points(kOutlineHinting, slanted), f.points(0, slanted));
  EXPECT_NE(f.ys(kOutlineHinting), f.ys(0));
  // Without zones or stems the map is the plain scale.
  HandFont bare(
      program({csInt(0) + csInt(0) + Code{kRmoveto} + csInt(0) + csInt(270) + Code{kRlineto, kEndchar}}, {}));
  ASSERT_NE(bare.outliner, nullptr);
  EXPECT_EQ(bare.ys(kOutlineHinting), bare.ys(0));
}

// A stem from the baseline (a stem on the baseline zone) up to the x-height
// (a ghost top stem there). Darkening raises its top by twice the y amount
// (a third of a pixel at 12 pixels); the top zone and the ghost edge rise
// with it, so hinted the darkened top lands on the zone's pixel, 7, and not
// a third of a pixel above it.
TEST(CffHinting, ADarkenedTopStaysOnItsZonesPixel) {
  const Code glyph = csInt(0) + csInt(50) + csInt(590) + csInt(-20) + Code{kHstem} + csInt(100) + csInt(0) +
                     Code{kRmoveto} + csInt(50) + csInt(0) + Code{kRlineto} + csInt(0) + csInt(640) +
                     Code{kRlineto} + csInt(-50) + csInt(0) + Code{kRlineto, kEndchar};
  HandFont f(program({glyph}, {}, blueValues(), fontMatrix1024()));
  ASSERT_NE(f.outliner, nullptr);
  const std::vector<int32_t> dark = f.ys(kOutlineDarkening), both = f.ys(kOutlineHinting | kOutlineDarkening);
  const int32_t raised = *std::max_element(dark.begin(), dark.end());
  EXPECT_GT(raised, 640 * 768 + kPixel / 4);
  EXPECT_LT(raised, 8 * kPixel);
  EXPECT_EQ(*std::max_element(both.begin(), both.end()), 7 * kPixel);
  EXPECT_EQ(*std::min_element(both.begin(), both.end()), 0);
}

// The same segments with x kept and y negated.
bool mirrorsOf(const FCM_OutlineRecord& up, const FCM_OutlineRecord& down) {
  if (up.wordCount != down.wordCount || up.xMin != down.xMin || up.xMax != down.xMax ||
      up.yMin != -down.yMax || up.yMax != -down.yMin)
    return false;
  for (uint32_t at = 0; at < up.wordCount;) {
    if (up.words[at] != down.words[at]) return false;
    const uint32_t points = up.words[at] == kOutlineCubic ? 3 : up.words[at] == kOutlineQuadratic ? 2 : 1;
    for (uint32_t p = 0; p < points; ++p) {
      const uint32_t x = at + 1 + 2 * p, y = x + 1;
      if (up.words[x] != down.words[x] || int32_t(up.words[y]) != -int32_t(down.words[y])) return false;
    }
    at += 1 + 2 * points;
  }
  return true;
}

// Every contour ends where its move put it (the last segment's end point).
bool contoursClose(const FCM_OutlineRecord& r) {
  uint32_t move = 0, last = 0;
  for (uint32_t at = 0; at < r.wordCount;) {
    const uint32_t points = r.words[at] == kOutlineCubic ? 3 : r.words[at] == kOutlineQuadratic ? 2 : 1;
    if (r.words[at] == kOutlineMove) {
      if (at != 0 && (r.words[move] != r.words[last] || r.words[move + 1] != r.words[last + 1])) return false;
      move = at + 1;
    }
    last = at + 2 * points - 1;
    at += 1 + 2 * points;
  }
  return r.wordCount == 0 || (r.words[move] == r.words[last] && r.words[move + 1] == r.words[last + 1]);
}

// Hinting moves only y (where the plain and hinted outlines have the same
// segments: either may close a contour by a zero-length line that the other
// does not); darkening (with hinting) widens every drawn glyph and narrows
// none on either side, each darkened contour ending at its move; both mirror
// exactly under a mirrored transform.
TEST(CffHinting, EveryGlyphMovesOnlyItsYDarkensOutwardAndMirrors) {
  for (const char* path : {kTermesPath, kNotoCjkPath}) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = test::readFile(path);
    ASSERT_FALSE(bytes.empty());
    test::OpenFont font(bytes);
    Status status = 0;
    const auto outliner = [&](uint32_t options) {
      return FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2, options);
    };
    FCM_GlyphOutliner* plain = outliner(0);
    FCM_GlyphOutliner* hinted = outliner(kOutlineHinting);
    FCM_GlyphOutliner* dark = outliner(kOutlineHinting | kOutlineDarkening);
    ASSERT_EQ(status, 0u);
    FCM_OutlineRecord records[5] = {};
    for (FCM_OutlineRecord& r : records) {
      r.capacity = 4096;
      r.words = static_cast<uint32_t*>(font.heap.services.allocate(&font.heap.services, r.capacity));
    }
    FCM_OutlineRecord &a = records[0], &b = records[1], &m = records[2], &d = records[3], &dm = records[4];
    const FCM_GlyphTransform upright{12 << 16, 0, 0, 12 << 16, 0, 0},
        mirrored{12 << 16, 0, 0, -(12 << 16), 0, 0};
    const uint32_t count = FCM_GetOutlinerGlyphCount(plain);
    uint32_t faults = 0, moved = 0;
    const uint32_t step = glyphStep(count, 7);  // every seventh glyph of the large font
    for (uint32_t g = 0; g < count; g += step) {
      Status s = 0;
      FCM_GetGlyphOutline(plain, s, g, upright, a);
      FCM_GetGlyphOutline(hinted, s, g, upright, b);
      FCM_GetGlyphOutline(hinted, s, g, mirrored, m);
      FCM_GetGlyphOutline(dark, s, g, upright, d);
      FCM_GetGlyphOutline(dark, s, g, mirrored, dm);
      const bool comparable = a.wordCount == b.wordCount;
      bool onlyY = comparable || a.moves == b.moves;
      for (uint32_t at = 0; comparable && onlyY && at < b.wordCount;) {
        const uint32_t points = b.words[at] == kOutlineCubic ? 3 : b.words[at] == kOutlineQuadratic ? 2 : 1;
        onlyY = a.words[at] == b.words[at];
        for (uint32_t p = 0; onlyY && p < points; ++p) {
          const uint32_t x = at + 1 + 2 * p, y = x + 1;
          onlyY = a.words[x] == b.words[x];
          moved += a.words[y] != b.words[y];
        }
        at += 1 + 2 * points;
      }
      // A sideways spike between two nearly horizontal legs keeps its point
      // (the miter would reach too far), so one side may stay.
      const bool grows = a.wordCount == 0
                             ? d.wordCount == 0
                             : d.xMin <= a.xMin && d.xMax >= a.xMax && d.xMax - d.xMin > a.xMax - a.xMin;
      const bool closes = contoursClose(d);
      if ((s != 0 || !onlyY || !grows || !closes || !mirrorsOf(b, m) || !mirrorsOf(d, dm)) && ++faults <= 5)
        ADD_FAILURE() << "glyph " << g << " status " << std::hex << s << std::dec << " only y " << onlyY
                      << " grows " << grows << " closes " << closes << " mirrors " << mirrorsOf(b, m) << " "
                      << mirrorsOf(d, dm) << " box " << a.xMin << ".." << a.xMax << " darkened " << d.xMin
                      << ".." << d.xMax;
    }
    EXPECT_EQ(faults, 0u);
    EXPECT_GT(moved, 0u);
    for (FCM_OutlineRecord& r : records) font.heap.services.release(&font.heap.services, r.words);
    for (FCM_GlyphOutliner* o : {plain, hinted, dark}) FCM_FreeGlyphOutliner(o);
  }
}

}  // namespace
}  // namespace cts
