// The Private DICT's arrays, the number forms and the FDArray limit on
// hand-made programs, and the outline context on TeX Gyre Termes: the
// transform limit, curve mode 1 against the cubics it splits, an empty
// glyph, and a buffer too small for the outline, which is reallocated and
// then holds what a large one holds.
#include <gtest/gtest.h>

#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/HintMap.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using namespace cfftest;

// The program's Private values after opening, or the open's status.
struct Opened {
  Status status = 0;
  FCM_CffPrivate priv{};
  int32_t fontMatrix[6] = {};
};
Opened openProgram(const Code& bytes) {
  test::HeapServices heap;
  Opened o;
  FCM_TableReader* table = FCM_NewRangeReader(&heap.services, o.status, bytes.data(), int32_t(bytes.size()));
  FCM_CffProgram* p = FCM_OpenCFF(&heap.services, o.status, table, 0);
  if (p != nullptr) {
    o.priv = p->priv;
    std::copy(p->fontMatrix, p->fontMatrix + 6, o.fontMatrix);
  }
  FCM_CloseCFF(p);
  releaseReader(table);
  EXPECT_EQ(heap.live, 0u);
  return o;
}

TEST(CffPrivate, KeepsTheFirstFourteenBlueValuesAsSumsInSevenZones) {
  Code blues;
  for (int i = 0; i < 16; ++i) blues = blues + num(10);
  const Opened o = openProgram(program({{14}}, {}, blues + Code{6}));
  ASSERT_EQ(o.status, 0u);
  ASSERT_EQ(o.priv.blueCount, 14u);
  for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(o.priv.blueValues[i], int32_t(10 * (i + 1)) << 16) << i;
  // Eight pairs given, seven zones made: the baseline zone and six top zones.
  BlueZones zones;
  FCM_BuildBlueZones(zones, o.priv, 768);
  ASSERT_EQ(zones.count, 7u);
  EXPECT_FALSE(zones.zones[0].isTop);
  EXPECT_TRUE(zones.zones[6].isTop);
  EXPECT_EQ(zones.zones[6].bottom, 130 << 16);
  EXPECT_EQ(zones.zones[6].top, 140 << 16);
}

TEST(CffPrivate, RealOperandsKeepTheirPrecision) {
  // FontMatrix 0.039625 0 0 0.001 0 0: the first kept as a 2.30 fraction,
  // not rounded through 16.16 (which would give 2597 << 14).
  const Code matrix =
      real({0xA, 0, 3, 9, 6, 2, 5}) + num(0) + num(0) + real({0xA, 0, 0, 1}) + num(0) + num(0) + Code{12, 7};
  const Opened o = openProgram(program({{14}}, {}, {}, matrix));
  ASSERT_EQ(o.status, 0u);
  EXPECT_EQ(o.fontMatrix[0], 42547020);  // round(0.039625 * 2^30)
  EXPECT_EQ(o.fontMatrix[3], 1073742);   // round(0.001 * 2^30)
  // BlueScale 1.5 is 16.16.
  const Opened scale = openProgram(program({{14}}, {}, real({1, 0xA, 5}) + Code{12, 9}));
  ASSERT_EQ(scale.status, 0u);
  EXPECT_EQ(scale.priv.blueScale, 0x18000);
}

// A CID-keyed program of one glyph whose FDArray holds fonts Font DICTs,
// all with one Private DICT; FDSelect (format 3) gives the glyph FD 0.
Code cidProgram(uint32_t fonts) {
  const Code header{1, 0, 4, 4};
  const Code names = index({Code{'A'}});
  const Code empty = index({});
  const Code charStrings = index({Code{14}});
  const Code fdSelect{3, 0, 1, 0, 0, 0, 0, 1};
  const Code privateDict = num(0) + Code{20};
  const uint32_t topSize = 3 * 5 + 2 + 5 + 1 + 5 + 2 + 5 + 2;
  const uint32_t charStringsAt =
      uint32_t(header.size() + names.size() + index({Code(topSize, 0)}).size() + 2 * empty.size());
  const uint32_t fdSelectAt = charStringsAt + uint32_t(charStrings.size());
  const uint32_t fdArrayAt = fdSelectAt + uint32_t(fdSelect.size());
  const uint32_t fontDictSize = 5 + 5 + 1;
  const uint32_t fdArraySize = uint32_t(index(std::vector<Code>(fonts, Code(fontDictSize, 0))).size());
  const uint32_t privateAt = fdArrayAt + fdArraySize;
  const Code fontDict = num(int32_t(privateDict.size())) + num(int32_t(privateAt)) + Code{18};
  const Code top = num(0) + num(0) + num(0) + Code{12, 30} + num(int32_t(charStringsAt)) + Code{17} +
                   num(int32_t(fdSelectAt)) + Code{12, 37} + num(int32_t(fdArrayAt)) + Code{12, 36};
  return header + names + index({top}) + empty + empty + charStrings + fdSelect +
         index(std::vector<Code>(fonts, fontDict)) + privateDict;
}

TEST(CffProgram, AcceptsAnFDArrayOf256FontsAndRefuses257) {
  EXPECT_EQ(openProgram(cidProgram(1)).status, 0u);
  EXPECT_EQ(openProgram(cidProgram(256)).status, 0u);
  EXPECT_EQ(statusKind(openProgram(cidProgram(257)).status), kUnusableFont);
  EXPECT_EQ(statusKind(openProgram(cidProgram(0)).status), kUnusableFont);
}

struct Termes {
  Termes() {
    bytes = test::readFile(cfftest::kTermesPath);
    source = FCM_NewMemorySource(&heap.services, status, bytes.data(), uint32_t(bytes.size()), 0);
    font = FCM_NewFont(&heap.services, status, source, 0);
    outliner = FCM_NewGlyphOutliner(&heap.services, status, font, &heap.services, 2, 0);
  }
  ~Termes() {
    FCM_FreeGlyphOutliner(outliner);
    FCM_FreeFont(font);
    if (source) source->destroy(source);
    EXPECT_EQ(heap.live, 0u);
  }
  uint32_t glyph(uint32_t code) {
    Status s = 0;
    return FCM_GetGlyphForChar(s, font, code);
  }
  // The glyph's words with a buffer of the capacity given.
  std::vector<uint32_t> outline(uint32_t glyph, const FCM_GlyphTransform& t, Status& s,
                                FCM_OutlineRecord& record, uint32_t capacity = 4096) {
    record = {};
    record.capacity = capacity;
    record.words = static_cast<uint32_t*>(heap.services.allocate(&heap.services, capacity));
    FCM_GetGlyphOutline(outliner, s, glyph, t, record);
    std::vector<uint32_t> words(record.words, record.words + record.wordCount);
    heap.services.release(&heap.services, record.words);
    return words;
  }

  test::HeapServices heap;
  Status status = 0;
  std::vector<uint8_t> bytes;
  FCM_FontSource* source = nullptr;
  ZVS_FCM_Font_* font = nullptr;
  FCM_GlyphOutliner* outliner = nullptr;
};

constexpr FCM_GlyphTransform kTwelvePixels{12 << 16, 0, 0, 12 << 16, 0, 0};

TEST(CffOutlineContext, RefusesTransformsPastTwoThousand) {
  Termes t;
  ASSERT_NE(t.outliner, nullptr) << "fonts-texgyre is installed by scripts/install-deps.sh";
  const uint32_t o = t.glyph('o');
  FCM_OutlineRecord record;
  Status s = 0;
  EXPECT_FALSE(t.outline(o, {2000 << 16, 0, 0, 2000 << 16, 0, 0}, s, record).empty());
  EXPECT_EQ(s, 0u);
  for (const FCM_GlyphTransform& past : {FCM_GlyphTransform{(2000 << 16) + 1, 0, 0, 12 << 16, 0, 0},
                                         FCM_GlyphTransform{12 << 16, 0, 0, -(2000 << 16) - 1, 0, 0}}) {
    s = 0;
    EXPECT_TRUE(t.outline(o, past, s, record).empty());
    EXPECT_EQ(statusKind(s), kTransformOutOfRange);
    EXPECT_EQ(record.xMax, 0);
  }
}

TEST(CffOutlineContext, CurveModeOneSplitsEachCubicIntoQuadraticsThroughItsEnds) {
  Termes t;
  ASSERT_NE(t.outliner, nullptr);
  const uint32_t o = t.glyph('o');
  FCM_OutlineRecord cubicRecord, quadRecord;
  Status s = 0;
  const std::vector<uint32_t> cubics = t.outline(o, kTwelvePixels, s, cubicRecord);
  FCM_SetCurveMode(t.outliner, s, 1);
  const std::vector<uint32_t> quads = t.outline(o, kTwelvePixels, s, quadRecord);
  ASSERT_EQ(s, 0u);
  ASSERT_GT(cubicRecord.cubics, 0u);
  EXPECT_EQ(quadRecord.cubics, 0u);
  EXPECT_GE(quadRecord.quadratics, cubicRecord.cubics);
  EXPECT_LE(quadRecord.quadratics, 15 * cubicRecord.cubics);
  // Every cubic's end point is a quadratic's end point, in order.
  std::vector<std::pair<uint32_t, uint32_t>> cubicEnds, quadEnds;
  for (size_t at = 0; at < cubics.size(); at += cubics[at] == kOutlineCubic ? 7 : cubics[at] == 3 ? 5 : 3)
    if (cubics[at] == kOutlineCubic) cubicEnds.emplace_back(cubics[at + 5], cubics[at + 6]);
  size_t next = 0;
  for (size_t at = 0; at < quads.size(); at += quads[at] == kOutlineQuadratic ? 5 : 3)
    if (quads[at] == kOutlineQuadratic && next < cubicEnds.size() &&
        std::make_pair(quads[at + 3], quads[at + 4]) == cubicEnds[next])
      ++next;
  EXPECT_EQ(next, cubicEnds.size());
  EXPECT_EQ(quadRecord.xMin, cubicRecord.xMin);
  EXPECT_EQ(quadRecord.penX, cubicRecord.penX);
}

TEST(CffOutlineContext, AnEmptyGlyphHasNoWordsAndItsAdvance) {
  Termes t;
  ASSERT_NE(t.outliner, nullptr);
  FCM_OutlineRecord record;
  Status s = 0;
  EXPECT_TRUE(t.outline(t.glyph(' '), kTwelvePixels, s, record).empty());
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(record.moves + record.lines + record.quadratics + record.cubics, 0u);
  EXPECT_EQ(record.xMin | record.yMin | record.xMax | record.yMax, 0);
  // 250 units at 12 pixels to the 1000-unit em, through the combined
  // matrix's 16.16 entries (0.012 kept as 786 / 65536).
  EXPECT_NEAR(record.penX, 3 << 16, 1 << 8);
  EXPECT_EQ(record.penY, 0);
}

// The space's advance (250 units) along a rotated baseline lands on whole
// pixels; upright and a quarter turn keep the fraction along the baseline.
TEST(CffOutlineContext, RotatedAdvancesLandOnWholePixels) {
  Termes t;
  ASSERT_NE(t.outliner, nullptr);
  struct Row {
    FCM_GlyphTransform transform;
    int32_t penX, penY;  // 1/65536 pixel
  };
  const int32_t k = int32_t(8.5 * 65536);
  const Row rows[] = {
      {{k, k, -k, k, 0, 0}, 2 << 16, 2 << 16},                      // 2.125 each way
      {{k, k, -k, k, 1 << 15, 0}, (2 << 16) + (1 << 15), 2 << 16},  // the translation is kept
      {{0, 12 << 16, -(12 << 16), 0, 0, 0}, 0, 786 * 250},          // a quarter turn: 2.9983
      {{12 << 16, 0, 0, 12 << 16, 0, 0}, 786 * 250, 0},             // upright
  };
  for (const Row& r : rows) {
    FCM_OutlineRecord record;
    Status s = 0;
    t.outline(t.glyph(' '), r.transform, s, record);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(record.penX, r.penX) << r.transform.a << " " << r.transform.b;
    EXPECT_EQ(record.penY, r.penY) << r.transform.a << " " << r.transform.b;
  }
}

TEST(CffOutlineContext, ASmallBufferIsReallocatedToTheWholeOutline) {
  Termes t;
  ASSERT_NE(t.outliner, nullptr);
  const uint32_t g = t.glyph('g');
  FCM_OutlineRecord large, small;
  Status s = 0;
  const std::vector<uint32_t> whole = t.outline(g, kTwelvePixels, s, large);
  const std::vector<uint32_t> grown = t.outline(g, kTwelvePixels, s, small, 8);
  ASSERT_EQ(s, 0u);
  EXPECT_GT(small.capacity, 8u);
  EXPECT_EQ(grown, whole);
  EXPECT_EQ(small.xMax, large.xMax);
}

}  // namespace
}  // namespace cts
