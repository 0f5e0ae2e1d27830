// The per-object glyph renderer: the object's transform in the glyph
// core's terms, its bounds grown by 3 pixels before mapping, the coverage
// fill it makes and fills with placed glyphs, and the rectangle of edges
// that composites the fill, added only when a glyph was placed.
#include <gtest/gtest.h>

#include <vector>

#include "player/display/SObject.h"
#include "render/raster/DensityFill.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"
#include "render/raster/REdge.h"
#include "textfields/Marigel.h"
#include "textfields/MarigelRenderer.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class MarigelRendererTest : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    host.raster.glyphs = &marigel;
    host.context = &context;
  }
  void TearDown() override {
    // The objects' surfaces, colours and fills (with the glyphs placed in
    // them) go back while the renderer that made the glyphs lives.
    for (player::SObject* object : made) object->freeRenderData();
    host.context = nullptr;
    FieldTest::TearDown();
  }

  player::SObject* textObject(player::CharacterDefinition* character) {
    auto* object = new (gc) player::SObject();
    object->setCharacter(character);
    made.push_back(object);
    return object;
  }
  int32_t edgesOf(player::SObject* object, render::RColor* fill) {
    int32_t n = 0;
    for (render::REdge* e = object->edges(); e; e = e->next) n += e->color1 == fill || e->color2 == fill;
    return n;
  }

  LockFreeHost lockHost;
  Marigel marigel{&lockHost, 10};
  std::vector<player::SObject*> made;
  render::RasterContext context{&host.raster};
  // Twips to device at half a unit a twip, moved by (100, 50).
  const player::MATRIX matrix{0x8000, 0, 0, 0x8000, 100, 50, player::kFixedForm};
};

TEST_F(MarigelRendererTest, PlacesGlyphsIntoItsFillInsideTheGrownBounds) {
  FontMovie m(10, {moviewriter::defineFont2(1, squareFont({'A'}), 2)});
  player::CharacterDefinition* font = m.font(1);
  font->bounds = {0, 1000, 0, 500};
  player::SObject* object = textObject(font);
  SMarigelRenderer renderer(&marigel, object, nullptr, matrix, matrix, 10);
  // 0.5 x 20 over the context's anti-aliasing factor of 2.
  EXPECT_FLOAT_EQ(renderer.transform().scaleX, 5.0f);
  EXPECT_DOUBLE_EQ(renderer.scale(), 5.0);
  EXPECT_FLOAT_EQ(renderer.transform().a, 0.25f);
  EXPECT_FLOAT_EQ(renderer.transform().rotation, 0.0f);
  EXPECT_EQ(renderer.mode(), 7);  // until the text begins

  int32_t paintOrder = 4;
  renderer.beginText(false, &paintOrder);
  EXPECT_EQ(renderer.mode(), 0);
  ASSERT_NE(renderer.fill(), nullptr);
  EXPECT_EQ(renderer.fill()->fillType, render::kFillCoverage);
  EXPECT_EQ(renderer.fill()->paintOrder, 4);
  EXPECT_EQ(paintOrder, 5);
  EXPECT_EQ(object->colors(), renderer.fill());  // the object's list owns it
  // 60 twips on each side, then mapped: (-60 .. 1060) x 0.5 + 100, (-60 .. 560) x 0.5 + 50.
  const player::SRECT want{70, 630, 20, 330};
  EXPECT_EQ(renderer.bounds().xmin, want.xmin);
  EXPECT_EQ(renderer.bounds().xmax, want.xmax);
  EXPECT_EQ(renderer.bounds().ymin, want.ymin);
  EXPECT_EQ(renderer.bounds().ymax, want.ymax);

  render::RColor black(nullptr);
  black.pixel = {0, 0, 0, 255};
  renderer.addGlyph(font, 'A', 0, &black, 240, {200, 400});
  renderer.addGlyph(font, 'Z', 0, &black, 240, {400, 400});  // no such code: placed, painted empty
  EXPECT_EQ(renderer.glyphCount(), 2);
  ASSERT_NE(renderer.fill()->densityInfo(), nullptr);
  EXPECT_EQ(renderer.fill()->densityInfo()->glyphCount(), 2);
  renderer.finish();
  EXPECT_GT(edgesOf(object, renderer.fill()), 0);
}

TEST_F(MarigelRendererTest, RefusedGlyphsLeaveTheFillEmptyAndAddNoEdges) {
  const struct {
    const char* what;
    bool truncatedName;
    bool fillHandsBack;
  } cases[] = {
      {"a truncated font name", true, true},
      {"a fill whose player knows no glyph renderer", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontMovie m(10, {moviewriter::defineFont2(1, squareFont({'A'}), 2)});
    player::CharacterDefinition* font = m.font(1);
    font->bounds = {0, 1000, 0, 500};
    if (c.truncatedName) font->kindData.font.fontLength = 4;
    host.raster.glyphs = c.fillHandsBack ? &marigel : nullptr;
    player::SObject* object = textObject(font);
    SMarigelRenderer renderer(&marigel, object, nullptr, matrix, matrix, 10);
    int32_t paintOrder = 0;
    renderer.beginText(false, &paintOrder);
    render::RColor black(nullptr);
    black.pixel = {0, 0, 0, 255};
    renderer.addGlyph(font, 'A', 0, &black, 240, {200, 400});
    EXPECT_EQ(renderer.glyphCount(), 0);
    EXPECT_EQ(renderer.fill()->densityInfo()->glyphCount(), 0);
    renderer.finish();
    EXPECT_EQ(edgesOf(object, renderer.fill()), 0);
  }

  // An object without bounds has empty bounds.
  player::SObject* bare = textObject(nullptr);
  SMarigelRenderer none(&marigel, bare, nullptr, matrix, matrix, 10);
  none.computeBounds();
  EXPECT_TRUE(player::rectIsEmpty(none.bounds()));
}

}  // namespace
}  // namespace text::test
