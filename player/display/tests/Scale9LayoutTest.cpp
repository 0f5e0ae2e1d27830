// Scale-9 layouts: the cell of a point on and off the grid lines, the slice
// stops (the shrunk margins of a narrow object included), the cases that
// make no layout, the hand-down to shape children, and a drawn and
// hit-tested drawing whose margins keep their size under a stretch.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "player/display/Scale9Layout.h"
#include "player/display/tests/GraphicsNodes.h"

namespace player::test {
namespace {

using render::RColor;
using render::REdge;

TEST(Scale9SliceTest, GridLinesBelongToTheOuterCells) {
  const SRECT grid{10, 20, 30, 40};
  struct Case {
    SPOINT p;
    int32_t slice;
  };
  const Case cases[] = {{{10, 30}, 0}, {{11, 30}, 1}, {{19, 31}, 4}, {{20, 31}, 5}, {{5, 40}, 6},
                        {{15, 39}, 4}, {{25, 45}, 8}, {{20, 20}, 2}, {{15, 50}, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(Scale9Layout::sliceIndex(grid, c.p), c.slice) << c.p.x << "," << c.p.y;
}

// The float mapping of a layout whose matrices are in the fixed form (a
// layout made for an older player, whose object is turned a quarter after
// its grid): it equals the integer mapping, where reading the 16.16 words
// as float bits made -1.0 a NaN.
TEST(Scale9SliceTest, FloatMappingOfFixedFormMatricesMatchesTheIntegerOne) {
  Scale9Layout layout;
  const MATRIX quarterTurn{0, 0x10000, -0x10000, 0, 200, 40, kFixedForm};
  layout.init(nullptr, quarterTurn);
  layout.grid = {10, 90, 10, 90};
  layout.slices[4] = {0x20000, 0, 0, 0x20000, -10, -10, kFixedForm};
  for (const SPOINT p : {SPOINT{5, 5}, SPOINT{50, 50}, SPOINT{95, 20}, SPOINT{-30, 120}}) {
    SPOINT exact;
    layout.mapPoint(p, &exact);
    FloatPoint mapped;
    layout.mapPointFloat({float(p.x), float(p.y)}, &mapped);
    EXPECT_EQ(mapped.x, float(exact.x)) << p.x << "," << p.y;
    EXPECT_EQ(mapped.y, float(exact.y)) << p.x << "," << p.y;
  }
}

class Scale9Test : public GraphicsNodeTest {
 protected:
  // A filled square of side twips with a square hole inset by hole twips
  // (even-odd), drawn by the object's own commands.
  static void drawRing(SObject* object, int32_t side, int32_t hole) {
    auto* l = new GraphicsCommandList(object);
    object->setGraphics(l);
    l->beginFill(0xFF0000, 100, 0);
    for (int32_t inset : {0, hole}) {
      l->moveTo(inset, inset);
      l->lineTo(side - inset, inset);
      l->lineTo(side - inset, side - inset);
      l->lineTo(inset, side - inset);
      l->lineTo(inset, inset);
    }
    l->endFill();
  }
  static MATRIX scale(double sx, double sy) {
    MATRIX m;
    matrixSetFromDoubles(&m, sx, 0, 0, sy, 0, 0);
    return m;
  }
  // The x of every vertical edge of the object, in sub-pixels.
  static std::set<int32_t> verticals(const SObject* object) {
    std::set<int32_t> xs;
    for (REdge* e = object->edges(); e; e = e->next) {
      if (e->x1 == e->x2 && e->y1 != e->y2) xs.insert(e->x1);
    }
    return xs;
  }
};

TEST_F(Scale9Test, NarrowObjectShrinksBothMargins) {
  SObject* sprite = node(kSpriteCharacter);
  drawRing(sprite, 100, 10);
  sprite->setMatrix(scale(0.5, 1));
  Scale9Layout layout;
  MATRIX identity;
  matrixSetIdentity(&identity, nullptr);
  layout.init(host.rasterPlayer(), identity);
  ASSERT_TRUE(sprite->computeScale9Layout(&layout, {40, 60, 40, 60}));
  // 50 < 40 + 40 + 1: k = 50/81, the inner stops 40·k = 24.69 in from each side.
  struct Case {
    int32_t x, mapped;
  };
  const Case cases[] = {{0, 0}, {40, 25}, {60, 25}, {100, 50}, {20, 12}};
  for (const Case& c : cases) {
    SPOINT out;
    layout.mapPoint({c.x, 50}, &out);
    EXPECT_NEAR(out.x, c.mapped, 1) << c.x;  // the cells' translations are rounded
    EXPECT_EQ(out.y, 50) << "the rows keep their size at scale 1";
  }
}

TEST_F(Scale9Test, NoLayoutWithoutRoomOrForRotation) {
  struct Case {
    const char* name;
    SRECT grid;
    MATRIX matrix;
  };
  MATRIX rotated;
  matrixSetFromDoubles(&rotated, 0.9, 0.3, -0.3, 0.9, 0, 0);
  const Case cases[] = {
      {"a grid on the left edge", {0, 60, 20, 80}, scale(2, 2)},
      {"a grid past the bottom", {20, 60, 20, 120}, scale(2, 2)},
      {"a grid under one twip wide", {50, 50, 20, 80}, scale(2, 2)},
      {"a rotation", {20, 80, 20, 80}, rotated},
      {"a mirror", {20, 80, 20, 80}, scale(-2, 2)},
  };
  for (const Case& c : cases) {
    SObject* sprite = node(kSpriteCharacter);
    drawRing(sprite, 100, 10);
    sprite->setMatrix(c.matrix);
    Scale9Layout layout;
    layout.init(host.rasterPlayer(), c.matrix);
    EXPECT_FALSE(sprite->computeScale9Layout(&layout, c.grid)) << c.name;
  }
  SObject* empty = node(kSpriteCharacter);
  Scale9Layout layout;
  layout.init(host.rasterPlayer(), scale(1, 1));
  EXPECT_FALSE(empty->computeScale9Layout(&layout, {20, 80, 20, 80})) << "empty bounds";
}

TEST_F(Scale9Test, ShapesInheritTheLayoutOthersDoNot) {
  SObject* sprite = node(kSpriteCharacter);
  drawRing(sprite, 200, 20);
  sprite->setScale9Grid({40, 160, 40, 160});
  SObject* shape = node(kShapeCharacter, sprite);
  MATRIX moved = scale(1, 1);
  moved.tx = 30;
  shape->setMatrix(moved);
  SObject* field = node(kEditTextCharacter, sprite);
  const MATRIX device = scale(0.2, 0.2);
  Scale9Layout own, shapeStorage, fieldStorage;
  Scale9Layout* layout = sprite->scale9LayoutFor(device, &own, nullptr);
  ASSERT_EQ(layout, &own);
  Scale9Layout* inherited = shape->scale9LayoutFor(device, &shapeStorage, layout);
  ASSERT_EQ(inherited, &shapeStorage);
  SPOINT p;
  matrixTransformPoint(inherited->before, {0, 0}, &p);
  EXPECT_EQ(p.x, 30) << "the child's matrix comes before the owner's space";
  EXPECT_EQ(field->scale9LayoutFor(device, &fieldStorage, layout), nullptr) << "text fields draw unlaid";
}

TEST_F(Scale9Test, StretchedDrawingKeepsItsMargins) {
  struct Case {
    bool grid;
    std::set<int32_t> xs;
  };
  // A 200-twip ring with a 40-twip border, stretched 3 times across, drawn
  // at a factor of 4 (sub-pixel = twips / 5): the grid keeps the border 8
  // sub-pixels wide, a plain stretch makes it 24.
  const Case cases[] = {{true, {0, 8, 112, 120}}, {false, {0, 24, 96, 120}}};
  for (const Case& c : cases) {
    SObject* top = node(kSpriteCharacter);
    SObject* sprite = node(kSpriteCharacter, top);
    drawRing(sprite, 200, 40);
    sprite->setMatrix(scale(3, 1));
    if (c.grid) sprite->setScale9Grid({60, 140, 60, 140});
    attach(4);
    DrawState root;
    matrixSetFloatScale(0.2f, 0.2f, &root.matrix);
    SObject::drawChildStep(sprite, &host.context, root, nullptr, nullptr);
    EXPECT_EQ(verticals(sprite), c.xs) << c.grid;
    host.context.resetBatch();

    // A point in the stretched border: inside the hole with the grid.
    SObject* hit = nullptr;
    sprite->freeRenderData();
    top->hitTestPoint(&hit, root, nullptr, {12, 20}, {12, 20}, false, false, nullptr);
    EXPECT_EQ(hit == sprite, !c.grid) << c.grid;
  }
}

}  // namespace
}  // namespace player::test
