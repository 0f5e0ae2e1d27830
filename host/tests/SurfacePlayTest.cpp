// Cached surfaces on writer-made scenes played in the headless player: the
// bounds pass and the update step run on the placed objects the way a render
// pass runs them, and the surfaces' sizes, redraw verdicts, dirty areas,
// canvases and warnings are read back; the 3D passes make and flatten 3D
// containers. Changes after the first played frame are made on the nodes
// and the passes under test are run by hand, so each verdict is the one
// step's alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/cache/BitmapCache.h"
#include "player/display/DisplayList.h"
#include "player/display/ListSurfaceRole.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using moviewriter::FillStyle;
using moviewriter::Movie;
using moviewriter::ShapeDef;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kAa = 4;  // the headless player's default: high quality
// The flags the render pass asks its display context for a cached
// surface's content and filter canvases with: software canvases (0x100).
constexpr uint32_t kContentFlags = 0x4100, kFilterFlags = 0x2100;

uint16_t rectangle(Movie& m, int32_t width, int32_t height) {
  ShapeDef shape;
  shape.rectangle({0, width, 0, height}, shape.addFill(FillStyle::solid({200, 40, 40, 255})));
  return m.defineShape(shape, 3);
}

// A sprite showing a rectangle (twips) at its origin; 0 x 0: an empty sprite.
uint16_t spriteOf(Movie& m, int32_t width, int32_t height) {
  moviewriter::Timeline sprite;
  if (width > 0 && height > 0) sprite.place(1, rectangle(m, width, height));
  sprite.showFrame();
  return m.defineSprite(sprite);
}

// The cached sprite stands at depth 1, (200, 200) twips, scaled by the
// 16.16 factors.
struct CachedSpriteScene {
  uint8_t version = 10;
  int32_t width = 400, height = 400;
  bool blurred = false;
  int32_t scaleX = 0x10000, scaleY = 0x10000;
};

Bytes cachedSpriteMovie(const CachedSpriteScene& s) {
  Movie m(s.version, {0, 8000, 0, 8000}, 24.0);
  const uint16_t sprite = spriteOf(m, s.width, s.height);
  moviewriter::Placement p = m.frame()
                                 .place(1, sprite)
                                 .matrix(moviewriter::Matrix::scale(s.scaleX, s.scaleY, 200, 200))
                                 .bitmapCache(1);
  if (s.blurred) {
    const moviewriter::Filter blur[] = {moviewriter::BlurFilter{}};
    p.filters(blur);
  }
  m.showFrame();
  return m.fws();
}

// The changes a script or the timeline makes to the node between passes.
void moveBy(SObject* o, int32_t twips) {
  MATRIX m = o->matrix();
  m.tx += twips;
  o->setMatrix(m);
}

void scaleTo(SObject* o, double scale) {
  MATRIX m = o->matrix();
  matrixSetA(&m, scale);
  matrixSetD(&m, scale);
  o->setMatrix(m);
}

void multiply(SObject* o, int32_t channel, int16_t multiplier) {
  ColorTransform c;
  colorTransformSetIdentity(&c);
  c.pairs[channel].multiplier = multiplier;
  colorTransformUpdateFlags(&c);
  o->setColorTransform(c);
}

void playFirstFrame(HeadlessPlayer& played, const Bytes& movie) {
  std::string error;
  ASSERT_TRUE(played.load(movie, &error)) << error;
  ASSERT_TRUE(played.playFrame());
}

struct Pass {
  bool redraw = false;
  MATRIX children{};
};

// The bounds pass under the parent's device matrix, the update step under
// the object's device state, and the canvases the draw step makes for a
// valid cache, as the render pass runs them.
Pass passSurface(SObject* object, bool visible = true) {
  DrawState parent;
  object->ancestorDrawState(object, &parent, false, false);
  SRECT bounds;
  rectSetEmpty(&bounds);
  object->computeBounds(parent.matrix, &bounds, nullptr, nullptr, {0, 0});
  DrawState state;
  MATRIX own = object->matrix();
  matrixConcat(&own, &parent.matrix, &state.matrix);
  object->concatenatedColorTransform(&state.colorTransform);
  const bool nonRectilinear = matrixIsNonRectilinear(state.matrix);
  coreplayer::Surface* surface = object->props().surface;
  Pass pass;
  pass.redraw = surface->update(object, &state, visible);
  pass.children = state.matrix;
  if (surface->m_cacheValid)
    surface->ensureCanvases(object->targetSurface(), object->kind(), nonRectilinear, true, true,
                            kContentFlags, kFilterFlags);
  return pass;
}

// Loads the scene and runs the first pass on the cached sprite, whose
// pixels then count as drawn.
void start(HeadlessPlayer& played, const CachedSpriteScene& scene) {
  ASSERT_NO_FATAL_FAILURE(playFirstFrame(played, cachedSpriteMovie(scene)));
  played.inspectStage([&](DisplayList& list) {
    SObject* object = childAt(host::rootMovieNode(list), 1);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->props().surface, nullptr);
    passSurface(object);
    object->props().surface->emptyDirtyList();
  });
}

TEST(SurfacePlay, EmptyBoundsGiveAZeroSizedBitmapAndNoCanvas) {
  HeadlessPlayer played;
  start(played, {.width = 0, .height = 0});
  played.inspectStage([&](DisplayList& list) {
    SObject* object = childAt(host::rootMovieNode(list), 1);
    coreplayer::Surface* surface = object->props().surface;
    EXPECT_EQ(surface->m_contentBounds.xmin, 0);
    EXPECT_EQ(surface->m_contentBounds.xmax, 0);
    EXPECT_EQ(surface->m_contentBounds.ymin, 0);
    EXPECT_EQ(surface->m_contentBounds.ymax, 0);
    EXPECT_EQ(surface->m_contentWidth, 0);
    EXPECT_EQ(surface->m_contentHeight, 0);
    EXPECT_TRUE(surface->ensureCanvases(object->targetSurface(), object->kind(), false, true, true,
                                        kContentFlags, kFilterFlags));
    EXPECT_EQ(surface->m_canvas, nullptr);
    EXPECT_EQ(object->host()->surfaceRole().bitmapCache()->totalSize[0], 0u);
  });
}

// The player's tick counts every played frame in the list's bitmap cache,
// whose entries it stamps with the frame of their last use.
TEST(SurfacePlay, PlayedFramesAdvanceTheBitmapCachesFrameCount) {
  HeadlessPlayer played;
  start(played, {});
  uint32_t before = 0;
  played.inspectStage([&](DisplayList& list) {
    before = host::rootMovieNode(list)->host()->surfaceRole().bitmapCache()->frameCount;
  });
  ASSERT_TRUE(played.playFrame());
  ASSERT_TRUE(played.playFrame());
  played.inspectStage([&](DisplayList& list) {
    EXPECT_EQ(host::rootMovieNode(list)->host()->surfaceRole().bitmapCache()->frameCount, before + 2);
  });
}

// An edge without a fill reaching the list's rasterizer is corrupt shape
// data: the player quits.
TEST(SurfacePlay, AnEdgeWithoutAFillMakesThePlayerQuit) {
  HeadlessPlayer played;
  start(played, {});
  ASSERT_FALSE(played.quit());
  played.inspectStage([&](DisplayList& list) {
    render::REdge corrupt{};
    corrupt.y2 = 8;
    list.m_raster.resetBatch();
    list.m_raster.addEdges(&corrupt);
    list.m_raster.resetBatch();
  });
  played.playFrame();
  EXPECT_TRUE(played.quit());
}

// The list's rasterizer takes the root movie's version: up to version 7 it
// stacks at most 12 colours over a span of whole rows, from 8 on 24.
TEST(SurfacePlay, TheRasterizerFollowsTheRootMoviesVersion) {
  for (const auto& [movieVersion, rowLimit] : {std::pair{7, 12}, std::pair{8, 24}, std::pair{10, 24}}) {
    const int version = movieVersion, limit = rowLimit;  // a lambda takes no structured binding here
    HeadlessPlayer played;
    start(played, {.version = uint8_t(version)});
    played.inspectStage([&](DisplayList& list) {
      EXPECT_EQ(list.m_raster.player()->effectiveMovieVersion(), version);
      EXPECT_EQ(list.m_raster.m_wholeRowColorLimit, limit) << version;
    });
  }
}

// A 20-pixel square: its device bounds are 80 units wide up to version 8
// and grow by half a pixel at the right and lower edges from version 9 on.
TEST(SurfacePlay, VersionEightBitmapsHaveAnExtraColumnAndRow) {
  const struct {
    uint8_t version;
    int32_t right;  // of the content rectangle, device units
    int32_t pixels;
  } cases[] = {{8, 80 + kAa - 1, 21}, {9, 84, 21}, {10, 84, 21}};
  for (const auto& c : cases) {
    HeadlessPlayer played;
    start(played, {.version = c.version});
    played.inspectStage([&](DisplayList& list) {
      coreplayer::Surface* surface = childAt(host::rootMovieNode(list), 1)->props().surface;
      EXPECT_EQ(surface->m_contentBounds.xmax, c.right) << "version " << int(c.version);
      EXPECT_EQ(surface->m_contentBounds.ymax, c.right) << "version " << int(c.version);
      EXPECT_EQ(surface->m_contentWidth, c.pixels) << "version " << int(c.version);
      EXPECT_EQ(surface->m_contentHeight, c.pixels) << "version " << int(c.version);
    });
  }
}

TEST(SurfacePlay, OnlyTheLinearPartAndTheBakedColourRedrawTheBitmap) {
  const struct {
    const char* name;
    void (*change)(SObject*);
    bool redraw;
    bool areaDirty;  // the target recomposes the old area (a redraw's own area comes later)
  } cases[] = {
      {"half a pixel", [](SObject* o) { moveBy(o, 10); }, false, false},
      {"a whole pixel", [](SObject* o) { moveBy(o, 20); }, false, true},
      {"scaled", [](SObject* o) { scaleTo(o, 1.5); }, true, true},
      {"rotated",
       [](SObject* o) {
         MATRIX turned;
         matrixSetRotation(45.0f, &turned);
         turned.tx = o->matrix().tx;
         turned.ty = o->matrix().ty;
         o->setMatrix(turned);
       },
       true, true},
      {"alpha 0.5", [](SObject* o) { multiply(o, kAlphaChannel, 128); }, false, true},
      {"a red multiplier", [](SObject* o) { multiply(o, kRedChannel, 128); }, true, false},
  };
  for (const auto& c : cases) {
    HeadlessPlayer played;
    start(played, {});
    played.inspectStage([&](DisplayList& list) {
      SObject* object = childAt(host::rootMovieNode(list), 1);
      coreplayer::Surface* surface = object->props().surface;
      SubDisp* root = list.rootTarget();
      c.change(object);
      root->emptyDirtyList();
      EXPECT_EQ(passSurface(object).redraw, c.redraw) << c.name;
      EXPECT_EQ(surface->m_dirtyCount != 0, c.redraw) << c.name;
      EXPECT_EQ(root->m_dirtyCount != 0, c.areaDirty) << c.name;
      // The bitmap sits on the pixel grid whatever the position.
      EXPECT_EQ(surface->m_originX % kAa, 0) << c.name;
    });
  }
}

TEST(SurfacePlay, BitmapsAboveTheSizeLimitAreNotCached) {
  const struct {
    const char* name;
    uint8_t version;
    int32_t width, height;  // pixels
    bool blurred;
    bool cached;
    int32_t warning;  // 0: none
  } cases[] = {
      {"2881 wide at version 9", 9, 2881, 10, false, false, 0},
      {"2880 wide at version 9", 9, 2880, 10, false, true, 0},
      {"8191 x 2048 at version 10", 10, 8191, 2048, false, true, 0},
      {"4096 x 4097 at version 10", 10, 4096, 4097, false, false, 0},
      {"4096 x 4097 blurred", 10, 4096, 4097, true, false, kWarnFilterTooBig},
  };
  for (const auto& c : cases) {
    HeadlessPlayer played;
    // A 50-pixel square scaled to one pixel less than the bitmap: the
    // half-pixel growth of shapes' device bounds makes up the last one.
    auto factor = [](int32_t pixels) { return int32_t(std::lround((pixels - 1) / 50.0 * 65536.0)); };
    start(played, {.version = c.version,
                   .width = 1000,
                   .height = 1000,
                   .blurred = c.blurred,
                   .scaleX = factor(c.width),
                   .scaleY = factor(c.height)});
    played.inspectStage([&](DisplayList& list) {
      SObject* object = childAt(host::rootMovieNode(list), 1);
      coreplayer::Surface* surface = object->props().surface;
      auto* host = static_cast<ListSurfaceRole*>(&object->host()->surfaceRole());
      ASSERT_EQ(surface->m_contentWidth, c.width) << c.name;
      ASSERT_EQ(surface->m_contentHeight, c.height) << c.name;
      EXPECT_EQ(surface->m_cacheValid != 0, c.cached) << c.name;
      EXPECT_EQ(host->warnings, c.warning ? 1 : 0) << c.name;
      EXPECT_EQ(host->lastWarning, c.warning) << c.name;
      if (!c.warning) return;
      // One warning for the episode, again after a size that fits.
      passSurface(object);
      EXPECT_EQ(host->warnings, 1) << c.name;
      const MATRIX saved = object->matrix();
      MATRIX half = saved;
      matrixSetA(&half, matrixGetA(saved) / 2);
      matrixSetD(&half, matrixGetD(saved) / 2);
      object->setMatrix(half);
      passSurface(object);
      EXPECT_TRUE(surface->m_cacheValid) << c.name;
      object->setMatrix(saved);
      passSurface(object);
      EXPECT_EQ(host->warnings, 2) << c.name;
    });
  }
}

TEST(SurfacePlay, TheContentCanvasIsKeptWhileThreeQuartersOfItAreUsed) {
  HeadlessPlayer played;
  // 199 pixels and the half-pixel growth of its device bounds: 200.
  start(played, {.width = 3980, .height = 3980});
  played.inspectStage([&](DisplayList& list) {
    SObject* object = childAt(host::rootMovieNode(list), 1);
    coreplayer::Surface* surface = object->props().surface;
    const BitmapCache& cache = *object->host()->surfaceRole().bitmapCache();
    auto allocate = [&] {
      passSurface(object);
      EXPECT_TRUE(surface->ensureCanvases(object->targetSurface(), object->kind(), false, true, false,
                                          kContentFlags, 0));
    };
    allocate();
    ASSERT_NE(surface->m_canvas, nullptr);
    EXPECT_EQ(surface->m_canvas->width(), 200);
    EXPECT_EQ(surface->m_canvas->height(), 200);
    EXPECT_EQ(cache.totalCount[kSurfaceContentCanvasKind], 1u);
    // The host's canvases pad their rows to 16 pixels: 208 of 4 bytes.
    EXPECT_EQ(cache.totalSize[kSurfaceContentCanvasKind], 200u * 208u * 4u);
    render::Canvas* first = surface->m_canvas;

    scaleTo(object, 0.95);
    allocate();
    EXPECT_EQ(surface->m_contentWidth, 190);
    EXPECT_EQ(surface->m_canvas, first);

    scaleTo(object, 0.5);
    allocate();
    ASSERT_NE(surface->m_canvas, nullptr);
    EXPECT_EQ(surface->m_canvas->width(), 100);
    EXPECT_EQ(surface->m_canvas->height(), 100);
    EXPECT_EQ(cache.totalCount[kSurfaceContentCanvasKind], 1u);
    EXPECT_EQ(cache.totalSize[0], 100u * 112u * 4u);
  });
}

TEST(SurfacePlay, AScrolledRectangleRedrawsOnlyTheUncoveredBand) {
  HeadlessPlayer played;
  start(played, {});
  played.inspectStage([&](DisplayList& list) {
    SObject* object = childAt(host::rootMovieNode(list), 1);
    coreplayer::Surface* surface = object->props().surface;
    const double view[] = {0, 0, 15, 15};
    object->setScrollRect(view);
    const MATRIX unscrolled = passSurface(object).children;
    surface->emptyDirtyList();
    const int32_t width = surface->m_contentWidth * kAa, height = surface->m_contentHeight * kAa;
    EXPECT_EQ(surface->m_contentWidth, 15);

    const double scrolled[] = {3, 0, 15, 15};
    object->setScrollRect(scrolled);
    EXPECT_FALSE(passSurface(object).redraw);
    EXPECT_EQ(surface->m_scrollShiftX, -3);
    ASSERT_EQ(surface->m_dirtyCount, 1);
    const SRECT band = surface->m_dirtyRects[0];
    EXPECT_EQ(band.xmin, width - 3 * kAa);
    EXPECT_EQ(band.xmax, width);
    EXPECT_EQ(band.ymin, 0);
    EXPECT_EQ(band.ymax, height);

    // 3.5 pixels move the children by the whole 3.
    surface->emptyDirtyList();
    const double half[] = {3.5, 0, 15, 15};
    object->setScrollRect(half);
    const MATRIX children = passSurface(object).children;
    // Within the rounding of the inverted stage scale: 3 pixels, not 3.5.
    EXPECT_NEAR(children.tx - unscrolled.tx, -3 * kAa, 1);
    EXPECT_NEAR(children.ty, unscrolled.ty, 1);
  });
}

TEST(SurfacePlay, AnUnchangedCachedSpriteIsNotWalkedBelow) {
  const struct {
    const char* name;
    uint32_t outerFlags;  // set on the outer sprite before the pass
    bool walked;
  } cases[] = {{"unchanged", 0, false}, {"a descendant changed", kDescendantChanged, true}};
  for (const auto& c : cases) {
    Movie m(10, {0, 8000, 0, 8000}, 24.0);
    const uint16_t inner = spriteOf(m, 400, 400);
    moviewriter::Timeline outer;
    outer.place(1, inner).at(100, 0).bitmapCache(1);
    outer.showFrame();
    const uint16_t outerId = m.defineSprite(outer);
    m.frame().place(1, outerId).at(200, 200).bitmapCache(1);
    m.showFrame();
    HeadlessPlayer played;
    ASSERT_NO_FATAL_FAILURE(playFirstFrame(played, m.fws()));
    played.inspectStage([&](DisplayList& list) {
      SObject* object = childAt(host::rootMovieNode(list), 1);
      SObject* nested = childAt(object, 1);
      ASSERT_NE(nested, nullptr);
      coreplayer::Surface* surface = object->props().surface;
      passSurface(object);
      surface->m_recompute = 0;  // as the change walk leaves it
      object->clearFlags(kChanged | kDescendantChanged);
      object->setFlags(c.outerFlags);
      const SRECT marker{1, 2, 3, 4};
      nested->props().surface->m_contentBounds = marker;
      // The played frame left the nested cache valid: a walk that reaches
      // it must measure it again.
      nested->props().surface->m_recompute = 1;
      DrawState parent;
      object->ancestorDrawState(object, &parent, false, false);
      SRECT bounds;
      rectSetEmpty(&bounds);
      object->computeBounds(parent.matrix, &bounds, nullptr, nullptr, {0, 0});
      const bool walked = !rectsNearlyEqual(nested->props().surface->m_contentBounds, marker, 0);
      EXPECT_EQ(walked, c.walked) << c.name;
      if (c.walked) return;
      MATRIX own = object->matrix();
      MATRIX device;
      matrixConcat(&own, &parent.matrix, &device);
      SRECT expected;
      surface->filterBoundsOnTarget(device, &expected);
      EXPECT_TRUE(rectsNearlyEqual(bounds, expected, 0)) << c.name;
    });
  }
}

// A 3D parent P holding a 2D sprite S that holds a sprite C.
Bytes nestedMovie(bool blurred) {
  Movie m(10, {0, 8000, 0, 8000}, 24.0);
  const uint16_t c = spriteOf(m, 400, 400);
  moviewriter::Timeline s;
  s.place(1, c);
  s.showFrame();
  const uint16_t sId = m.defineSprite(s);
  moviewriter::Timeline p;
  p.place(1, sId);
  p.place(2, spriteOf(m, 200, 200));
  p.showFrame();
  const uint16_t pId = m.defineSprite(p);
  moviewriter::Placement placed = m.frame().place(1, pId).at(200, 200);
  if (blurred) {
    const moviewriter::Filter blur[] = {moviewriter::BlurFilter{}};
    placed.filters(blur);
  }
  m.showFrame();
  return m.fws();
}

TEST(SurfacePlay, NoTwoDimensionalSpriteStaysBetweenThreeDimensionalOnes) {
  HeadlessPlayer played;
  ASSERT_NO_FATAL_FAILURE(playFirstFrame(played, nestedMovie(false)));
  played.inspectStage([&](DisplayList& list) {
    SObject* p = childAt(host::rootMovieNode(list), 1);
    SObject* s = childAt(p, 1);
    SObject* c = childAt(s, 1);
    SObject* other = childAt(p, 2);
    ASSERT_TRUE(p && s && c && other);
    p->enable3D();
    c->enable3D();
    EXPECT_FALSE(s->has3DTransform());
    p->propagate3DChange(host::rootMovieNode(list));
    EXPECT_TRUE(s->has3DTransform());
    EXPECT_FALSE(other->has3DTransform()) << "no 3D below it";
    EXPECT_FALSE(host::rootMovieNode(list)->has3DTransform()) << "the stop ancestor";
    EXPECT_TRUE(s->props().surface->m_state.flags & SURFACE_3D);
  });
}

TEST(SurfacePlay, ABlurredThreeDimensionalContainerIsFlattened) {
  for (bool blurred : {true, false}) {
    HeadlessPlayer played;
    ASSERT_NO_FATAL_FAILURE(playFirstFrame(played, nestedMovie(blurred)));
    played.inspectStage([&](DisplayList& list) {
      SObject* p = childAt(host::rootMovieNode(list), 1);
      SObject* s = childAt(p, 1);
      SObject* other = childAt(p, 2);
      p->enable3D();
      s->enable3D();
      SRECT bounds;
      rectSetEmpty(&bounds);
      p->computeBounds(list.m_stageMatrix, &bounds, nullptr, nullptr, {0, 0});
      ASSERT_NE(p->props().surface->m_surface3D, nullptr);
      EXPECT_EQ(p->props().surface->m_surface3D->kind, blurred ? 1 : 0) << "blurred " << blurred;
      // Flattening draws every child into the container's bitmap in 3D.
      EXPECT_EQ(other->has3DTransform(), blurred) << "blurred " << blurred;
      EXPECT_TRUE(list.m_contains3D);
    });
  }
}

}  // namespace
}  // namespace player::test
