// The drawing command list and its vector data: buffer growth, the argument
// forms of the drawing operations, incremental bounds by movie version,
// clearing and copying, path codes and triangle meshes as edges, and the
// pixels of a replay against cairo drawing the same figures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "player/display/tests/CairoReference.h"
#include "player/display/tests/GraphicsNodes.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Canvas.h"

namespace player::test {
namespace {

using render::RColor;
using render::REdge;

// Draws on shape nodes through their command lists, then judges the result in two ways: by reading
// the stored words, counts and bounds directly, and by replaying the list into the owner's chains
// of edges and colours. A test first gets a list from list(), issues drawing operations on it and
// only then calls replay(), which fills the chains that the counting helpers walk. The cairo test
// goes one step further and hands those chains to the host's raster context for painting on the
// fixture's canvas. Nodes and lists belong to the fixture, which frees them on teardown, so the
// list pointers used by the tests are borrowed.
class GraphicsTest : public GraphicsNodeTest {
 protected:
  // A list owned by a new shape node.
  GraphicsCommandList* list(SObject** owner = nullptr) {
    SObject* object = node();
    object->setGraphics(new GraphicsCommandList(object));
    if (owner) *owner = object;
    return object->props().graphics;
  }
  // Replays the owner's list under a scale of factor / 20 (twips to
  // sub-pixels) and answers its edges and colours.
  void replay(SObject* owner, int32_t factor = 1) {
    // Drops the chains of an earlier replay first, so that the counts taken afterwards describe
    // one replay only.
    owner->freeRenderData();
    attach(factor);
    DrawState state;
    // The canvas is attached at the same factor, which keeps the two in step: with factor 4 the
    // scale is 0.2, so 400 twips become 80 sub-pixels, which is pixel 20.
    matrixSetFloatScale(float(factor) / 20.0f, float(factor) / 20.0f, &state.matrix);
    owner->buildEdges(state, nullptr, false, false);
  }
  static int32_t countEdges(const SObject* owner) {
    int32_t n = 0;
    for (REdge* e = owner->edges(); e; e = e->next) ++n;
    return n;
  }
  static int32_t countColors(const SObject* owner, uint8_t type) {
    int32_t n = 0;
    // The comparison adds 1 for a colour of the wanted type and 0 for others.
    for (RColor* c = owner->colors(); c; c = c->next) n += c->fillType == type;
    return n;
  }
};

TEST_F(GraphicsTest, BufferGrowsByHalfFrom280Words) {
  GraphicsCommandList* l = list();
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 200; ++i) {
    l->moveTo(i, i);
    // Records a capacity only when it differs from the last one, so the vector holds the growth
    // steps and not 200 entries.
    if (capacities.empty() || capacities.back() != l->capacityWords())
      capacities.push_back(l->capacityWords());
  }
  // Each step adds half of the current size: 280 + 140 = 420, then 420 + 210 = 630. The loop count
  // matters here, since 200 moves must need more than 420 words but no more than 630.
  EXPECT_EQ(capacities, (std::vector<int32_t>{280, 420, 630}));
  EXPECT_EQ(l->count(), 200);
  // The low byte of a command's first word is its code, and for a move the next word is x. Reading
  // the last command shows that the contents survived both growth steps.
  const uint32_t* c = l->command(199);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c[0] & 0xFF, kMoveCommand);
  EXPECT_EQ(int32_t(c[1]), 199);
  l->clear(true);
  EXPECT_EQ(l->count(), 0);
  EXPECT_EQ(l->capacityWords(), 630) << "clearing keeps the buffer";
  EXPECT_TRUE(rectIsEmpty(l->bounds()));
}

TEST_F(GraphicsTest, LineStyleAndFillArgumentsAreClamped) {
  struct Case {
    int32_t width;
    float alpha;
    int32_t storedWidth, storedAlpha;
  };
  // Width is clamped to 0..255 pixels and stored in twips, so 300 becomes 255 * 20 = 5100. Alpha
  // is clamped to 0..100 percent and stored times 255, with the fraction cut off: 50.5 * 255 =
  // 12877.5 is kept as 12877.
  const Case cases[] = {{300, 100, 5100, 25500}, {-1, 100, 0, 25500}, {1, 150, 20, 25500},
                        {1, 50.5f, 20, 12877},   {1, -3, 20, 0},      {255, 0, 5100, 0}};
  GraphicsCommandList* l = list();
  for (const Case& c : cases) {
    l->lineStyle(c.width, 0x123456, c.alpha, 0, 0, 0);
    const uint32_t* w = l->command(l->count() - 1);
    // Width and alpha share one word, width in the low half and alpha in the high half. Both
    // clamped maxima, 5100 and 25500, fit in 16 bits.
    EXPECT_EQ(int32_t(w[2] & 0xFFFF), c.storedWidth) << c.width;
    EXPECT_EQ(int32_t(w[2] >> 16), c.storedAlpha) << c.alpha;
    EXPECT_EQ(w[3], 0x123456u);
  }
  l->beginFill(0xFF0000, -3, 0);
  // A fill keeps its alpha in the high half of word 1, under the same clamp and scale as a line
  // style.
  EXPECT_EQ(l->command(l->count() - 1)[1] >> 16, 0u);
  l->beginFill(0xFF0000, 50.5f, 0);
  EXPECT_EQ(l->command(l->count() - 1)[1] >> 16, 12877u);

  // A miter limit counts only with miter joints.
  l->lineStyle(1, 0, 100, 0, 0, 256);
  // The limit sits in the low half of word 1 as a fixed-point number where 256 is 1.0. With joint
  // style 0 the 256 passed in is stored as 0, and the next line leaves the bounds up to date.
  EXPECT_EQ(l->command(l->count() - 1)[1] & 0xFFFF, 0u);
  l->lineTo(100, 100);
  EXPECT_FALSE(l->boundsStale());
  l->lineStyle(1, 0, 100, 0, kLineJoinMiter, 10);
  EXPECT_EQ(l->command(l->count() - 1)[1] & 0xFFFF, 256u) << "clamped to 1.0";
  l->lineTo(200, 0);
  // With miter joints the running bounds are only an estimate, so drawing a line marks them stale
  // until an exact pass is made.
  EXPECT_TRUE(l->boundsStale());
}

TEST_F(GraphicsTest, LineBoundsByMovieVersion) {
  struct Case {
    int32_t version;
    SRECT bounds, shapeBounds;
  };
  // Rectangles are written xmin, xmax, ymin, ymax. The line is 5 pixels wide, or 100 twips:
  // version 7 pads by the full width on each side and for both rectangles, while version 10 pads
  // the bounds by half, 50, and leaves the stroke out of the shape bounds.
  const Case cases[] = {
      {7, {-100, 1100, -100, 100}, {-100, 1100, -100, 100}},
      {10, {-50, 1050, -50, 50}, {0, 1000, 0, 0}},
  };
  for (const Case& c : cases) {
    // Set before anything is drawn, because the bounds grow as the commands are added.
    host.version = c.version;
    GraphicsCommandList* l = list();
    l->lineStyle(5, 0, 100, 0, 0, 0);
    l->moveTo(0, 0);
    l->lineTo(1000, 0);
    const SRECT b = l->bounds(), s = l->shapeBounds();
    EXPECT_TRUE(rectsNearlyEqual(b, c.bounds, 0))
        << c.version << ": " << b.xmin << " " << b.xmax << " " << b.ymin << " " << b.ymax;
    EXPECT_TRUE(rectsNearlyEqual(s, c.shapeBounds, 0)) << c.version;
  }
}

TEST_F(GraphicsTest, MiterJoinsMeasureExactBounds) {
  GraphicsCommandList* l = list();
  // The width is 200 twips and the limit 4.0. The corner at (2000, 0) has an angle of 45 degrees,
  // whose miter ratio is 1 / sin(22.5°), about 2.6, so the limit does not cut it off.
  l->lineStyle(10, 0, 100, 0, kLineJoinMiter, 4 * 256);
  l->moveTo(0, 0);
  l->lineTo(2000, 0);
  l->lineTo(1000, 1000);
  ASSERT_TRUE(l->boundsStale());
  // Taken before the exact pass, so that the estimate is there to compare with.
  const SRECT simple = l->bounds();
  SRECT exact;
  l->getBounds(true, &exact);
  EXPECT_FALSE(l->boundsStale());
  EXPECT_FALSE(rectIsEmpty(exact));
  EXPECT_LE(exact.xmax, simple.xmax) << "the exact pass is no wider than the miter allowance";
  // Half the width alone would end at 2100. The miter tip lies about 261 twips from the corner,
  // which puts it near x = 2241, so 2150 tells the two apart.
  EXPECT_GT(exact.xmax, 2000 + 150) << "the mitered corner reaches past half the width";
  EXPECT_LT(exact.ymin, 0);
}

TEST_F(GraphicsTest, AppendedPathsShareOneWinding) {
  GraphicsCommandList* l = list();
  const int32_t codes[] = {1, 2, 2};
  const double coordinates[] = {0, 0, 10, 0, 10, 10};
  l->drawPath(codes, coordinates, 1);
  EXPECT_EQ(l->count(), 2) << "a skip-move, then the path";
  l->drawPath(codes, coordinates, 1);
  EXPECT_EQ(l->count(), 3) << "the same winding continues the path";
  EXPECT_EQ(l->command(2)[6], 1u);
  // A different winding cannot continue the path, so a new skip-move and path are added, taking
  // the count from 3 to 5.
  l->drawPath(codes, coordinates, 2);
  EXPECT_EQ(l->count(), 5);
  EXPECT_EQ(l->command(3)[0] & 0xFF, kMoveCommand);
  EXPECT_EQ((l->command(3)[0] >> 16) & 0xFF, 1u) << "the move skips";
  l->drawPath({}, coordinates, 1);
  l->drawPath(codes, std::span<const double>(coordinates, 1), 1);
  EXPECT_EQ(l->count(), 5) << "nothing without codes or with one coordinate";
  SRECT shape;
  l->getBounds(false, &shape);
  // The largest coordinate is 10 pixels, hence 200 twips, and repeating the same points does not
  // widen the shape.
  EXPECT_TRUE(rectsNearlyEqual(shape, {0, 200, 0, 200}, 0)) << "pixels become twips";
}

TEST_F(GraphicsTest, VectorBuffersGrowExactly) {
  GraphicsVectorData data(nullptr);
  int32_t first = -1, end = -1;
  // The new entries are the half-open range from first to end. The first allocation is 128 entries
  // even though 3 are asked for.
  data.appendInts(3, &first, &end);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(data.ints.capacity, 128);
  // An append of nothing still answers a valid, empty range at the current end.
  data.appendInts(0, &first, &end);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(data.ints.count, 3);
  data.appendInts(200, &first, &end);
  // 3 + 200 = 203 exceeds 128, so the buffer grows to just that size. The entry checked next is
  // the last one, which must have been zeroed.
  EXPECT_EQ(data.ints.capacity, 203) << "no spare room";
  EXPECT_EQ(data.ints.entries[202], 0);
  std::unique_ptr<GraphicsVectorData> copy = data.clone();
  EXPECT_EQ(copy->ints.count, 203);
  EXPECT_EQ(copy->numbers.count, 0);
}

// Path walks: what reaches the fill and stroke builders.
TEST_F(GraphicsTest, PathCodes) {
  struct Case {
    const char* name;
    std::vector<int32_t> codes;
    std::vector<double> coordinates;
    // The first pair says which styles are set before the path, the second which kinds of edges
    // the replay must produce.
    bool fill, stroke;
    bool fillEdges, strokeEdges;
    SRECT shape;  // twips; empty for none
  };
  const SRECT none{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  // Codes 1 and 2 take two numbers and code 3 takes four. Codes 4 and 5 also take four but ignore
  // the first two: had a 99 been read, the shape would reach 1980 twips instead of 200. Where a
  // path stops early, the segments before that point still count, as the strokes and shape
  // rectangles show.
  const Case cases[] = {
      {"one segment strokes but does not fill",
       {1, 2},
       {0, 0, 10, 0},
       true,
       true,
       false,
       true,
       {0, 200, 0, 0}},
      {"a triangle closes at the second move",
       {1, 2, 2, 1},
       {0, 0, 10, 0, 10, 10, 0, 0},
       true,
       false,
       true,
       false,
       {0, 200, 0, 200}},
      {"a code of 6 stops the path",
       {1, 2, 6, 2},
       {0, 0, 10, 0, 10, 10},
       false,
       true,
       false,
       true,
       {0, 200, 0, 0}},
      {"a code short of numbers stops",
       {1, 2, 3},
       {0, 0, 10, 0, 10},
       false,
       true,
       false,
       true,
       {0, 200, 0, 0}},
      {"codes 4 and 5 skip two numbers",
       {4, 5},
       {99, 99, 0, 0, 99, 99, 10, 0},
       false,
       true,
       false,
       true,
       {0, 200, 0, 0}},
      {"no data: nothing", {2}, {1}, true, true, false, false, none},
  };
  for (const Case& c : cases) {
    SObject* owner;
    GraphicsCommandList* l = list(&owner);
    if (c.stroke) l->lineStyle(2, 0x0000FF, 100, 0, 0, 0);
    if (c.fill) l->beginFill(0xFF0000, 100, 0);
    l->drawPath(c.codes, c.coordinates, 1);
    SRECT shape;
    l->getBounds(false, &shape);
    // Any empty rectangle matches an expected empty one, whatever coordinates it carries.
    EXPECT_TRUE(rectsNearlyEqual(shape, c.shape, 0) || (rectIsEmpty(shape) && rectIsEmpty(c.shape)))
        << c.name;
    replay(owner, 4);
    bool fillEdges = false, strokeEdges = false;
    for (REdge* e = owner->edges(); e; e = e->next) {
      // The fill is pure red and the stroke pure blue, so one full channel of an edge's colour
      // tells which of the two it came from.
      if (e->color1->pixel.red == 255) fillEdges = true;
      if (e->color1->pixel.blue == 255) strokeEdges = true;
    }
    EXPECT_EQ(fillEdges, c.fillEdges) << c.name;
    EXPECT_EQ(strokeEdges, c.strokeEdges) << c.name;
  }
}

TEST_F(GraphicsTest, PathHelpersBoundTheirReads) {
  GraphicsVectorData data(nullptr);
  int32_t first, end;
  int32_t* codes = data.appendInts(3, &first, &end);
  codes[0] = 2;
  codes[1] = 3;
  codes[2] = 7;
  data.appendNumbers(4, &first, &end);
  // The arguments are a position in the numbers, the end of the range and a code. Code 3 needs
  // four numbers: from 0 to 4 they are there, from 1 only three are left.
  EXPECT_TRUE(pathCommandHasData(data, 0, 4, 3));
  EXPECT_FALSE(pathCommandHasData(data, 1, 4, 3));
  EXPECT_FALSE(pathCommandHasData(data, 0, 100, 6)) << "unknown code";
  EXPECT_FALSE(pathCommandHasData(data, 2, 100, 3)) << "past the buffer even when the range says otherwise";
  // The codes are 2, 3 and 7. From 0 there are two segments, from 1 only the 3 counts because 7 is
  // no segment, and a range of one code cannot hold two.
  EXPECT_TRUE(pathHasTwoSegments(data, 0, 3));
  EXPECT_FALSE(pathHasTwoSegments(data, 1, 3));
  EXPECT_FALSE(pathHasTwoSegments(data, 0, 1));
  SRECT bounds, stroked;
  // Both ranges claim 1000 entries while the buffers hold 3 codes and 4 numbers.
  pathBounds(data, {0, 1000, 0, 1000}, 10, 0, &bounds, &stroked);  // a range past the buffers
  EXPECT_TRUE(rectIsEmpty(bounds) || bounds.xmax == 0);
}

// Meshes: the triangles drawn, each with its own colour.
TEST_F(GraphicsTest, Triangles) {
  struct Case {
    const char* name;
    std::vector<double> vertices;
    std::vector<int32_t> indices;
    std::vector<double> uvt;
    int32_t culling;
    int32_t triangles;
  };
  const std::vector<double> six = {0, 0, 10, 0, 0, 10, 20, 20, 30, 20, 20, 30};
  const std::vector<double> clockwise = {0, 0, 10, 0, 10, 10};  // y down: cross product positive
  // A bad index ends the whole mesh instead of skipping one triangle: in the second case the 7
  // stops the walk, so the valid triangle 3, 4, 5 after it is not drawn and the count is 1.
  const Case cases[] = {
      {"six vertices make two triangles", six, {}, {}, 0, 2},
      {"an index past the vertices stops", six, {0, 1, 2, 0, 1, 7, 3, 4, 5}, {}, 0, 1},
      {"a negative index stops", six, {-1, 1, 2}, {}, 0, 0},
      {"culling 1 skips a positive cross product", clockwise, {}, {}, 1, 0},
      {"culling -1 draws it", clockwise, {}, {}, -1, 1},
      {"a solid fill with uvt draws nothing", clockwise, {}, {0, 0, 1, 0, 1, 1}, 0, 0},
      {"a short vertex list draws what it holds", {0, 0, 10, 0, 10}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SObject* owner;
    GraphicsCommandList* l = list(&owner);
    l->beginFill(0x00FF00, 100, 0);
    l->drawTriangles(c.vertices, c.indices, c.uvt, c.culling);
    replay(owner, 4);
    // The open fill, its copy after the mesh, and one copy per triangle.
    EXPECT_EQ(countColors(owner, render::kFillSolid) - 2, c.triangles) << c.name;
    EXPECT_EQ(countEdges(owner) > 0, c.triangles > 0) << c.name;
  }
}

// Textured meshes: one perspective bitmap fill per drawn triangle, t = 1
// for two numbers a vertex, and the bitmap held once per fill command.
// Makes the in-memory canvases of script-made bitmaps.
class BitmapRasterPlayer final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  // This player only serves the bitmap; the edges of a replay come from the allocator set on the
  // host's own raster player.
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  bool isBitmapSizeAllowed(int64_t, int64_t) const override { return true; }
  render::Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t) override {
    return new render::MemoryCanvas(width, height, format, 4);
  }
};

TEST_F(GraphicsTest, TexturedTrianglesMapTheBitmapPerTriangle) {
  BitmapRasterPlayer raster;
  // The core starts with one hold, which is the test's own and is given back on the last line.
  render::BitmapDataCore* core = render::BitmapDataCore::createForBitmapData(&raster, 4, 4, true, 0);
  ASSERT_TRUE(core->hasContent());
  const double vertices[] = {0, 0, 10, 0, 0, 10, 10, 0, 10, 10, 0, 10};
  struct Case {
    std::vector<double> uvt;
    int32_t fills;
  };
  // Six vertices with 12 numbers mean two each, and with 18 three each, the third being t. Three
  // numbers fit neither layout, so no triangle is drawn.
  const Case cases[] = {{{0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1}, 2},
                        {{0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}, 2},
                        {{0, 0, 1}, 0}};
  for (const Case& c : cases) {
    SObject* owner;
    GraphicsCommandList* l = list(&owner);
    MATRIX identity;
    matrixSetIdentity(&identity, nullptr);
    l->beginBitmapFill(core, identity, 1, 0, 0);
    l->drawTriangles(vertices, {}, c.uvt, 0);
    replay(owner, 4);
    int32_t fills = 0;
    for (RColor* colour = owner->colors(); colour; colour = colour->next) {
      const render::PerspectiveFillCache* p = colour->perspectiveCache();
      // Colours without a perspective mapping, such as those that are not a triangle's own, are
      // passed over.
      if (!p) continue;
      ++fills;
      EXPECT_EQ(p->bitmap, &core->bitmap);
      if (c.uvt.size() == 12) {
        EXPECT_FLOAT_EQ(p->mapping.w[2], 1.0f) << "t = 1 without a third number";
      }
    }
    EXPECT_EQ(fills, c.fills) << c.uvt.size();
    std::unique_ptr<GraphicsCommandList> copy = l->cloneFor(owner);
    // Read after cloning, so it includes the copy's hold and must drop by one when the copy goes.
    const int32_t held = core->referenceCount;
    // Both lists are the bitmap's users: a change of its pixels
    // invalidates the owner.
    owner->clearFlags(kChanged | kDescendantChanged);
    core->markRectChanged({0, 2, 0, 2});
    EXPECT_TRUE(owner->hasFlag(kChanged));
    copy.reset();
    owner->clearFlags(kChanged | kDescendantChanged);
    core->markRectChanged({0, 2, 0, 2});
    EXPECT_TRUE(owner->hasFlag(kChanged)) << "the first list is still a user";
    EXPECT_EQ(core->referenceCount, held - 1) << "a copy holds the bitmap once more and gives it back";
    owner->freeRenderData();
  }
  // Destroys the lists now instead of at teardown, because they hold the bitmap and must let go
  // before its count is checked and the test's own hold is released.
  for (SObject* object : nodes) object->setGraphics(nullptr);
  EXPECT_EQ(core->referenceCount, 1) << "every fill gave its hold back";
  core->markRectChanged({0, 4, 0, 4});  // tells no list that has gone
  render::BitmapDataCore::release(core, nullptr);
}

// --- pixels against cairo ---

TEST_F(GraphicsTest, ReplayMatchesCairo) {
  SObject* owner;
  GraphicsCommandList* l = list(&owner);
  // A red triangle drawn command by command (left open: the replay closes it).
  l->beginFill(0xFF0000, 100, 0);
  // Commands take twips while paths and meshes take pixels: 40 and 400 here are pixels 2 and 20 in
  // the cairo triangle.
  l->moveTo(40, 40);
  l->lineTo(400, 40);
  l->lineTo(40, 400);
  l->endFill();
  // A blue square as a path with a curve-free outline.
  l->beginFill(0x0000FF, 100, 0);
  const int32_t codes[] = {1, 2, 2, 2, 2};
  const double square[] = {18, 18, 30, 18, 30, 30, 18, 30, 18, 18};
  l->drawPath(codes, square, 1);
  l->endFill();
  // A green mesh of two triangles.
  l->beginFill(0x00FF00, 100, 0);
  // The two triangles share a diagonal and together cover x 2 to 12 and y 26 to 31, the same area
  // as cairo's 10 by 5 rectangle. A seam along that diagonal would show up in the comparison.
  const double mesh[] = {2, 26, 12, 26, 2, 31, 12, 26, 12, 31, 2, 31};
  l->drawTriangles(mesh, {}, {}, 0);
  l->endFill();
  replay(owner, 4);
  // The context is given the chains built by the replay, so this has to follow it and come before
  // the painting.
  host.context.addShape(owner->edges(), owner->colors(), nullptr, nullptr);
  host.context.paintShapes();

  // The size equals that of the fixture's canvas, so pixels compare one to one. The three figures
  // do not overlap, so their order has no effect on the result.
  Cairo reference(32);
  cairo_move_to(reference.cr, 2, 2);
  cairo_line_to(reference.cr, 20, 2);
  cairo_line_to(reference.cr, 2, 20);
  cairo_close_path(reference.cr);
  reference.fill(0xFF0000);
  cairo_rectangle(reference.cr, 18, 18, 12, 12);
  reference.fill(0x0000FF);
  cairo_rectangle(reference.cr, 2, 26, 10, 5);
  reference.fill(0x00FF00);

  int32_t edgePixels = 0;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      // Rows are stepped in bytes by the canvas's row size, and only then indexed as 32-bit
      // pixels.
      const uint32_t got =
          reinterpret_cast<const uint32_t*>(canvas->getBits() + y * canvas->getRowBytes())[x];
      const uint32_t want = reference.at(x, y);
      int32_t worst = 0;
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int32_t(got >> shift & 255) - int32_t(want >> shift & 255)));
      // Anti-aliased edge pixels may differ by the coverage of a sub-pixel or two.
      EXPECT_LE(worst, 48) << std::hex << got << " vs " << want << std::dec << " at " << x << "," << y;
      // Differences of up to 2 levels in a channel are treated as rounding and not counted. The
      // sloping side crosses 18 pixel rows, so the cap of 40 leaves room for about two pixels in
      // each.
      edgePixels += worst > 2;
    }
  }
  EXPECT_LE(edgePixels, 40) << "only the diagonal's pixels differ";
}

TEST_F(GraphicsTest, CloneCopiesCommandsAndBounds) {
  SObject* owner;
  GraphicsCommandList* l = list(&owner);
  l->lineStyle(2, 0, 100, 0, 0, 0);
  l->beginFill(0xFF0000, 100, 0);
  l->moveTo(0, 0);
  l->curveTo(100, 0, 100, 100);
  const int32_t codes[] = {1, 2};
  const double coordinates[] = {0, 0, 50, 50};
  l->drawPath(codes, coordinates, 1);
  SObject* other = node();
  // The copy names the other node as its owner but is not set on it; the unique_ptr keeps it and
  // destroys it before the fixture frees the nodes.
  std::unique_ptr<GraphicsCommandList> copy = l->cloneFor(other);
  EXPECT_EQ(copy->count(), l->count());
  EXPECT_TRUE(rectsNearlyEqual(copy->bounds(), l->bounds(), 0));
  // Compares just the first word of each command, which holds its code and flags.
  for (int32_t i = 0; i < l->count(); ++i) EXPECT_EQ(copy->command(i)[0], l->command(i)[0]) << i;
  // The path's numbers live outside the command words, so the copy needs vector data of its own
  // with the same count.
  ASSERT_NE(copy->vectorData(), nullptr);
  EXPECT_EQ(copy->vectorData()->numbers.count, l->vectorData()->numbers.count);
  EXPECT_EQ(copy->owner(), other);
}

}  // namespace
}  // namespace player::test
