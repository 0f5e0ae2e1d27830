// Hit testing on writer-made movies played by the headless host: a pixel
// whose neighbourhood is all covered or all bare (away from every edge) is
// hit exactly when a full redraw of the stage covers it, over filled
// squares, a rotated and scaled placement, a curved shape, a square drawn
// twice (even-odd: a hole) and a winding-rule overlap of a version-10
// DefineShape4.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
constexpr int32_t kStageWidth = 96, kStageHeight = 64;

std::vector<uint8_t> sceneMovie() {
  mw::Movie m(10, mw::Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 12.0);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 0xFF}));
  const mw::FillStyle red = mw::FillStyle::solid({0xD0, 0x20, 0x20, 0xFF});

  mw::ShapeDef square;
  square.rectangle({0, 300, 0, 300}, square.addFill(red));
  const uint16_t squareId = m.defineShape(square);

  // The same square twice under one fill: even-odd leaves nothing inside.
  mw::ShapeDef twice;
  const int fill = twice.addFill(red);
  twice.rectangle({0, 400, 0, 400}, fill);
  twice.rectangle({0, 400, 0, 400}, fill);
  const uint16_t twiceId = m.defineShape(twice, 3);

  // Two overlapping squares wound the same way under the winding rule.
  mw::ShapeDef overlap;
  overlap.usesFillWindingRule = true;
  const int windingFill = overlap.addFill(red);
  overlap.fill1(windingFill).moveTo(0, 0).lineTo(400, 0).lineTo(400, 400).lineTo(0, 400).lineTo(0, 0);
  overlap.moveTo(200, 200).lineTo(600, 200).lineTo(600, 600).lineTo(200, 600).lineTo(200, 200);
  const uint16_t overlapId = m.defineShape(overlap, 4);

  // A curved lens.
  mw::ShapeDef lens;
  lens.fill1(lens.addFill(red)).moveTo(0, 200).curveTo(300, -150, 600, 200).curveTo(300, 550, 0, 200);
  const uint16_t lensId = m.defineShape(lens, 3);

  m.frame().place(1, squareId).at(100, 100);
  mw::Matrix turned;
  turned.hasScale = true;
  turned.scaleX = 0xB505;
  turned.scaleY = 0x16A0A;
  turned.hasRotate = true;
  turned.rotateSkew0 = 0xB505;
  turned.rotateSkew1 = -0xB505;
  turned.translateX = 700;
  turned.translateY = 150;
  m.frame().place(2, squareId).matrix(turned);
  m.frame().place(3, twiceId).at(1100, 100);
  m.frame().place(4, overlapId).at(100, 600);
  m.frame().place(5, lensId).at(1000, 700);
  m.showFrame();
  return m.fws();
}

TEST(HitTestPlay, APointAwayFromEdgesIsHitExactlyWhereTheRedrawCoversIt) {
  HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(sceneMovie(), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  const std::vector<uint32_t> pixels = played.redrawnFrame();
  ASSERT_EQ(pixels.size(), size_t(played.width()) * size_t(played.height()));
  const int32_t width = played.width(), height = played.height();
  const uint32_t bare = pixels[0];
  auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };

  int32_t covered = 0, compared = 0;
  played.inspectStage([&](DisplayList& list) {
    DrawState stage;
    drawStateSetIdentity(&stage, list.m_raster.player());
    list.getStageMatrix(&stage.matrix);
    const int32_t f = list.m_raster.m_antialiasFactor;
    for (int32_t y = 1; y + 1 < height; ++y) {
      for (int32_t x = 1; x + 1 < width; ++x) {
        bool uniform = true;
        for (int32_t dy = -1; dy <= 1; ++dy) {
          for (int32_t dx = -1; dx <= 1; ++dx) uniform = uniform && at(x + dx, y + dy) == at(x, y);
        }
        if (!uniform) continue;
        const SPOINT p{x * f + f / 2, y * f + f / 2};
        SObject* hit = nullptr;
        list.root()->hitTestPoint(&hit, stage, nullptr, p, p, false, false, nullptr);
        const bool want = at(x, y) != bare;
        EXPECT_EQ(hit != nullptr, want) << "pixel " << x << ", " << y;
        ++compared;
        covered += want;
      }
    }
  });
  EXPECT_GT(compared, width * height / 2);
  EXPECT_GT(covered, 200);
}

// A classic button whose hit-test record is a 300-twip square at (200, 200),
// placed at (100, 100); cut: its tag ends inside that record.
std::vector<uint8_t> buttonMovie(bool cut) {
  mw::Movie m(10, mw::Rect{0, kStageWidth * 20, 0, kStageHeight * 20}, 12.0);
  mw::ShapeDef square;
  square.rectangle({0, 300, 0, 300}, square.addFill(mw::FillStyle::solid({0x20, 0x90, 0x20, 0xFF})));
  const uint16_t squareId = m.defineShape(square);
  mw::ButtonRecord up;
  up.states = mw::ButtonRecord::Up;
  up.characterId = squareId;
  mw::ButtonRecord hit = up;
  hit.states = mw::ButtonRecord::HitTest;
  hit.matrix = mw::Matrix::translate(200, 200);
  const mw::ButtonRecord records[] = {up, hit};
  mw::Tag tag = mw::defineButton2(7, records);
  if (cut) tag.body.resize(tag.body.size() - 6);
  m.add(tag);
  m.frame().place(1, 7).at(100, 100);
  m.showFrame();
  return m.fws();
}

TEST(HitTestPlay, AClassicButtonIsTheTargetOverItsHitRecordAndACutRecordHitsNothing) {
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    HeadlessPlayer played;
    std::string error;
    ASSERT_TRUE(played.load(buttonMovie(cut), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.inspectStage([&](DisplayList& list) {
      SObject* button = host::rootMovieNode(list)->firstChild();
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->kind(), kButtonCharacter);
      // Pixels: the hit square spans (15, 15) to (30, 30); the up square does not count.
      EXPECT_EQ(list.hitTest(22, 22, 0), cut ? nullptr : button);
      EXPECT_EQ(list.hitTest(7, 7, 0), nullptr);
      EXPECT_EQ(list.hitTest(40, 40, 0), nullptr);
    });
  }
}

}  // namespace
}  // namespace player::test
