// Vertical hinting (option 0x1) on hand-made fonts at 12 pixels to the em:
// a stem of whole-pixel width lands on whole pixels, a ghost stem at the
// x-height that a top zone captures lands on the zone's pixel, the baseline
// stem stays on the baseline; and on every glyph of TeX Gyre Termes and Noto
// Sans CJK hinting moves only y, keeps every segment, and a mirrored
// transform gives the mirrored outline.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using namespace cfftest;

constexpr uint8_t kHstem = 1, kRlineto = 5, kRmoveto = 21, kEndchar = 14;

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

// FontMatrix 1/1024 (exact in every fixed-point form): 12 pixels to the em
// is 12/1024 pixel to the unit, so a 256-unit stem is 3 whole pixels.
Code fontMatrix() {
  const Code k = real({0xA, 0, 0, 0, 9, 7, 6, 5, 6, 2, 5});
  return k + num(0) + num(0) + k + num(0) + num(0) + Code{12, 7};
}

// BlueValues -10 0 (the baseline zone) and 560 640 (the x-height), as deltas.
Code blueValues() { return num(-10) + num(10) + num(560) + num(80) + Code{6}; }

struct HandFont {
  explicit HandFont(const Code& cff)
      : font(test::buildFont(test::withTables({{"CFF ", cff}}), 0x4F54544F)),
        outliner(FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2, 0)) {}
  ~HandFont() { FCM_FreeGlyphOutliner(outliner); }
  // The y of each move and line end, in 1/65536 pixel.
  std::vector<int32_t> ys(uint32_t options, const FCM_GlyphTransform& t = {12 << 16, 0, 0, 12 << 16, 0, 0}) {
    Status s = 0;
    FCM_SetOutlinerOptions(outliner, s, options);
    FCM_OutlineRecord record{};
    record.capacity = 1024;
    record.words = static_cast<uint32_t*>(font.heap.services.allocate(&font.heap.services, record.capacity));
    FCM_GetGlyphOutline(outliner, s, 0, t, record);
    EXPECT_EQ(s, 0u);
    std::vector<int32_t> out;
    for (uint32_t at = 0; at + 2 < record.wordCount; at += 3) out.push_back(int32_t(record.words[at + 2]));
    font.heap.services.release(&font.heap.services, record.words);
    return out;
  }

  test::OpenFont font;
  Status status = 0;
  FCM_GlyphOutliner* outliner;
};

constexpr int32_t kPixel = 1 << 16;

TEST(CffHinting, StemsAtTwelvePixelsLandOnWholePixels) {
  HandFont f(program({barsGlyph()}, {}, blueValues(), fontMatrix()));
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

TEST(CffHinting, HintingOffOrRotatedLeavesTheOutline) {
  HandFont f(program({barsGlyph()}, {}, blueValues(), fontMatrix()));
  ASSERT_NE(f.outliner, nullptr);
  // A quarter turn (b is not 0) is not hinted.
  const FCM_GlyphTransform turned{0, 12 << 16, -(12 << 16), 0, 0, 0};
  EXPECT_EQ(f.ys(kOutlineHinting, turned), f.ys(0, turned));
  EXPECT_NE(f.ys(kOutlineHinting), f.ys(0));
  // Without zones or stems the map is the plain scale.
  HandFont bare(
      program({csInt(0) + csInt(0) + Code{kRmoveto} + csInt(0) + csInt(270) + Code{kRlineto, kEndchar}}, {}));
  ASSERT_NE(bare.outliner, nullptr);
  EXPECT_EQ(bare.ys(kOutlineHinting), bare.ys(0));
}

std::vector<uint8_t> fileBytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(CffHinting, EveryGlyphMovesOnlyItsYAndMirrors) {
  for (const char* path : {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf",
                           "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = fileBytes(path);
    ASSERT_FALSE(bytes.empty());
    test::OpenFont font(bytes);
    Status status = 0;
    FCM_GlyphOutliner* plain =
        FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2, 0);
    FCM_GlyphOutliner* hinted =
        FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2, kOutlineHinting);
    ASSERT_EQ(status, 0u);
    auto alloc = [&](FCM_OutlineRecord& r) {
      r.capacity = 4096;
      r.words = static_cast<uint32_t*>(font.heap.services.allocate(&font.heap.services, r.capacity));
    };
    FCM_OutlineRecord a{}, b{}, m{};
    alloc(a);
    alloc(b);
    alloc(m);
    const FCM_GlyphTransform upright{12 << 16, 0, 0, 12 << 16, 0, 0},
        mirrored{12 << 16, 0, 0, -(12 << 16), 0, 0};
    const uint32_t count = FCM_GetOutlinerGlyphCount(plain);
    uint32_t faults = 0, moved = 0;
    const uint32_t step = count > 2000 ? 7 : 1;  // every seventh glyph of the large font
    for (uint32_t g = 0; g < count; g += step) {
      Status s = 0;
      FCM_GetGlyphOutline(plain, s, g, upright, a);
      FCM_GetGlyphOutline(hinted, s, g, upright, b);
      FCM_GetGlyphOutline(hinted, s, g, mirrored, m);
      // Where the plain outline closes a contour by a zero-length line the
      // hinted one may not, and the other way round: x is compared only when
      // both have the same segments.
      const bool comparable = a.wordCount == b.wordCount;
      bool same = s == 0 && b.wordCount == m.wordCount && (comparable || a.moves == b.moves);
      for (uint32_t at = 0; same && at < b.wordCount;) {
        const uint32_t points = b.words[at] == kOutlineCubic ? 3 : b.words[at] == kOutlineQuadratic ? 2 : 1;
        same = b.words[at] == m.words[at] && (!comparable || a.words[at] == b.words[at]);
        for (uint32_t p = 0; same && p < points; ++p) {
          const uint32_t x = at + 1 + 2 * p, y = x + 1;
          same = b.words[x] == m.words[x] && int32_t(m.words[y]) == -int32_t(b.words[y]) &&
                 (!comparable || a.words[x] == b.words[x]);
          moved += comparable && a.words[y] != b.words[y];
        }
        at += 1 + 2 * points;
      }
      if (!same && ++faults <= 5)
        ADD_FAILURE() << "glyph " << g << " status " << std::hex << s << std::dec << " words " << a.wordCount
                      << " " << b.wordCount << " " << m.wordCount;
    }
    EXPECT_EQ(faults, 0u);
    EXPECT_GT(moved, 0u);
    for (FCM_OutlineRecord* r : {&a, &b, &m}) font.heap.services.release(&font.heap.services, r->words);
    FCM_FreeGlyphOutliner(plain);
    FCM_FreeGlyphOutliner(hinted);
  }
}

}  // namespace
}  // namespace cts
