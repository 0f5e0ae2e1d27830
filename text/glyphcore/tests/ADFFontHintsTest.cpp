// The alignment analysis of DejaVu Sans against the glyph boxes fontTools
// reads from the font, a font without "Z", stroke-glyph baselines, and the
// edge finder and snap hints on glyphs whose edges are known.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/tests/ExternalTool.h"
#include "text/glyphcore/ADFFontHints.h"
#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using testing::DejaVuFace;
using testing::TestOutline;

// The outline callbacks over DejaVu Sans, with characters it may leave out.
struct FontSource {
  DejaVuFace font;
  std::map<uint32_t, TestOutline> outlines;
  uint32_t withoutCode = 0;
  int gets = 0, releases = 0;

  static ADFOutline* get(void*, void* context, uint32_t code) {
    auto* self = static_cast<FontSource*>(context);
    ++self->gets;
    if (code == self->withoutCode) return nullptr;
    auto it = self->outlines.find(code);
    if (it == self->outlines.end()) {
      TestOutline o(0, 0, 0, 0);
      if (!self->font.load(code, &o) || o.elements.empty()) return nullptr;
      it = self->outlines.emplace(code, std::move(o)).first;
    }
    return const_cast<ADFOutline*>(it->second.get());
  }
  static void release(void*, void* context, uint32_t, ADFOutline*) {
    ++static_cast<FontSource*>(context)->releases;
  }
};

struct HintsDeleter {
  void operator()(ADFFontHints* h) const { ADFDestroyFontHints(nullptr, h); }
};
using HintsPtr = std::unique_ptr<ADFFontHints, HintsDeleter>;

struct Box {
  double xMin, yMin, xMax, yMax;
};
std::map<uint32_t, Box> fontToolsBoxes(const std::string& chars) {
  std::string command =
      "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/glyph_boxes.py " + std::string(testing::kDejaVuSans);
  for (char c : chars) command += std::string(" ") + c;
  std::map<uint32_t, Box> boxes;
  for (const std::string& line : base::test::runToolLines(command)) {
    const auto f = base::test::splitFields(line);
    boxes[uint32_t(std::stoul(f[0]))] = {std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4])};
  }
  return boxes;
}

// One sample of the 220 across the normalised square of a 1500-unit glyph
// is about 9.5 font units; the edges land within two samples.
constexpr double kToleranceUnits = 20.0;

TEST(ADFFontHints, DejaVuSansHeightsAndStemsMatchTheFontsBoxes) {
  const std::map<uint32_t, Box> boxes = fontToolsBoxes("ZzLl");
  ASSERT_EQ(boxes.size(), 4u);
  FontSource source;
  ASSERT_TRUE(source.font.face());
  HintsPtr hints(ADFCreateFontHints(nullptr, &source, FontSource::get, FontSource::release));
  ASSERT_TRUE(hints);
  EXPECT_EQ(source.gets, source.releases);
  // Filled outlines: every baseline is 0.
  EXPECT_EQ(hints->latinBase, 0.0f);
  EXPECT_EQ(hints->hebrewBase, 0.0f);
  EXPECT_NEAR(hints->capHeight, boxes.at('Z').yMax, kToleranceUnits);
  EXPECT_NEAR(hints->xHeight, boxes.at('z').yMax, kToleranceUnits);
  EXPECT_NEAR(hints->upperStemX, boxes.at('L').xMin, kToleranceUnits);
  EXPECT_NEAR(hints->lowerStemX, boxes.at('l').xMin, kToleranceUnits);
}

TEST(ADFFontHints, AFontWithoutZHasNoCapHeight) {
  FontSource source;
  source.withoutCode = 'Z';
  HintsPtr hints(ADFCreateFontHints(nullptr, &source, FontSource::get, nullptr));
  ASSERT_TRUE(hints);
  EXPECT_EQ(hints->latinBase, 0.0f);
  EXPECT_EQ(hints->capHeight, 0.0f);
  EXPECT_GT(hints->xHeight, 1000.0f);
  // "E" measures no horizontal edge and falls back to the cap height: 0.
  ADFOutline* e = FontSource::get(nullptr, &source, 'E');
  ADFComputeSnapHints(nullptr, hints.get(), e);
  ADFGlyphPath path{};
  ADFUnpackSnapHints(e, &path);
  EXPECT_EQ(path.hintFlags, kADFHintX | kADFHintY);
  EXPECT_EQ(path.sizeY, 0.0f);
  EXPECT_GT(path.anchorX, 0.0f);
}

TEST(ADFFontHints, StrokeGlyphBaselines) {
  static TestOutline stroke = [] {
    TestOutline o(100, -30, 900, 700, 1000);
    o.stroke(40).add(kADFMoveTo, 100, -30).add(kADFLineTo, 900, 700);
    return o;
  }();
  auto get = [](void*, void*, uint32_t) { return const_cast<ADFOutline*>(stroke.get()); };
  EXPECT_FLOAT_EQ(ADFOutlineBaseline(nullptr, nullptr, 'Z', get, nullptr), -50.0f);
  EXPECT_EQ(
      ADFOutlineBaseline(
          nullptr, nullptr, 'Z', [](void*, void*, uint32_t) -> ADFOutline* { return nullptr; }, nullptr),
      0.0f);
}

TEST(ADFComputeSnapHints, DejaVuGlyphHintsFromTheirEdges) {
  const std::map<uint32_t, Box> boxes = fontToolsBoxes("Hm_");
  FontSource source;
  HintsPtr hints(ADFCreateFontHints(nullptr, &source, FontSource::get, nullptr));
  ASSERT_TRUE(hints);
  // "H" and "m" measure stems only and take the font's heights; the
  // underscore measures its own top edge and keeps its thin height.
  struct Case {
    uint32_t code;
    bool xSize;
    double height;
  } cases[] = {{'H', true, hints->capHeight}, {'m', true, hints->xHeight}, {'_', false, -boxes.at('_').yMax}};
  for (const Case& c : cases) {
    ADFOutline* o = FontSource::get(nullptr, &source, c.code);
    ASSERT_TRUE(o);
    ADFComputeSnapHints(nullptr, hints.get(), o);
    ADFGlyphPath path{};
    ADFUnpackSnapHints(o, &path);
    EXPECT_EQ(path.hintFlags, kADFHintX | kADFHintY) << c.code;
    const double em = o->emSize;
    if (c.code != '_') {
      EXPECT_NEAR(path.anchorX * em, boxes.at(c.code).xMin, kToleranceUnits) << c.code;
    }
    EXPECT_EQ(path.sizeX > 0.0f, c.xSize) << c.code;
    EXPECT_EQ(path.anchorY, 0.0f);
    EXPECT_NEAR(path.sizeY * em, c.height, kToleranceUnits) << c.code;  // 16-bit floats: within a unit
  }
  // Without a hints record the flags are cleared.
  ADFOutline* o = FontSource::get(nullptr, &source, 'H');
  ADFComputeSnapHints(nullptr, nullptr, o);
  EXPECT_EQ(o->packedHints[8] | o->packedHints[9] | o->packedHints[10] | o->packedHints[11], 0);
}

TEST(ADFFindEdges, NullPathsAndTheStrongestEdgesOnly) {
  float work[kADFHintWorkFloats];
  float positions[4];
  int32_t count = 2;
  ADFFindEdges(nullptr, nullptr, 0, 220, 100, 0.04f, work, &count, positions);
  EXPECT_EQ(count, 0);
  // Two bars, x in [0.2, 0.3] and [0.6, 0.8]: their left edges rise.
  auto path = testing::rawGlyphPath({{kADFMoveTo, 0.2f, 0.2f, 0, 0},
                                     {kADFLineTo, 0.3f, 0.2f, 0, 0},
                                     {kADFLineTo, 0.3f, 0.8f, 0, 0},
                                     {kADFLineTo, 0.2f, 0.8f, 0, 0},
                                     {kADFLineTo, 0.2f, 0.2f, 0, 0},
                                     {kADFMoveTo, 0.6f, 0.2f, 0, 0},
                                     {kADFLineTo, 0.8f, 0.2f, 0, 0},
                                     {kADFLineTo, 0.8f, 0.8f, 0, 0},
                                     {kADFLineTo, 0.6f, 0.8f, 0, 0},
                                     {kADFLineTo, 0.6f, 0.2f, 0, 0}});
  path->xmin = 0.2f, path->xmax = 0.8f, path->ymin = 0.2f, path->ymax = 0.8f;
  count = 4;
  ADFFindEdges(nullptr, path.get(), 0, 220, 100, 0.04f, work, &count, positions);
  ASSERT_EQ(count, 2);
  EXPECT_NEAR(positions[0], 0.2f, 0.01f);
  EXPECT_NEAR(positions[1], 0.6f, 0.01f);
  count = 1;
  ADFFindEdges(nullptr, path.get(), 0, 220, 100, 0.04f, work, &count, positions);
  ASSERT_EQ(count, 1);
  count = 2;
  ADFFindEdges(nullptr, path.get(), 1, 100, 220, 0.04f, work, &count, positions);
  ASSERT_EQ(count, 1);  // one top edge shared by both bars
  EXPECT_NEAR(positions[0], 0.8f, 0.01f);
  count = 2;
  ADFFindEdges(nullptr, path.get(), 2, 100, 220, 0.04f, work, &count, positions);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace text
