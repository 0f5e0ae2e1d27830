// The render pass and the change walk on small hand-built trees: what the
// walk adds to the root target's dirty list (a bitmap's changed pixels
// alone), the background of a pass, a
// canvas that cannot be locked, a context that refuses to prepare, the
// offscreen pixel scale, the bounds in stage coordinates and in pixels, and
// _width and _height sized by the bounds walk.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <deque>
#include <vector>

#include "player/display/DrawState.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/display/Surface.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "player/display/tests/DirtyBoxes.h"
#include "player/display/tests/TargetHost.h"

namespace player::test {
namespace {

SRECT grown(SRECT r, int32_t by) {
  rectInset(-by, &r);
  return r;
}

// A 32-bit canvas whose lock can fail.
class TestCanvas final : public render::Canvas {
 public:
  TestCanvas(int32_t w, int32_t h) : m_w(w), m_h(h), pixels(size_t(w) * size_t(h), 0x11111111u) {}
  int32_t width() const override { return m_w; }
  int32_t height() const override { return m_h; }
  int32_t formatCode() const override { return 8; }
  uint8_t* getBits() override { return reinterpret_cast<uint8_t*>(pixels.data()); }
  int32_t getRowBytes() const override { return m_w * 4; }
  bool mapBits() override { return !lockFails && ++locks; }
  void unmapBits(uint8_t, bool) override { ++unlocks; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(m_w) + size_t(x)]; }

  int32_t m_w, m_h;
  std::vector<uint32_t> pixels;
  bool lockFails = false;
  int32_t locks = 0, unlocks = 0;
};

class TestContext final : public DisplayContext {
 public:
  explicit TestContext(render::Canvas* canvas) : m_canvas(canvas) {}
  render::Canvas* canvas() override { return m_canvas; }
  bool beginRender(int32_t) override { return prepares; }
  void present(const SRECT*, uint8_t) override { ++presented; }
  bool showsGpuIndicator() const override { return indicator; }
  IGPUCompositing* gpuCompositing() override { return gpu; }

  render::Canvas* m_canvas;
  bool prepares = true;
  bool indicator = false;
  int32_t presented = 0;
  IGPUCompositing* gpu = nullptr;
  std::string* log = nullptr;
};

// Counts the shapes the tree's drawing asks to be built.
class CountingDraw final : public DrawHost {
 public:
  void buildShapeEdges(SObject*, const DrawState&, Scale9Layout*, bool, bool) override { ++draws; }
  // The text target each field was drawn with (none: no scope was open).
  void drawEditText(SObject*, render::RasterContext*, DrawState&, render::RColor*,
                    DeviceTextTarget* text) override {
    fieldTargets.push_back(text ? std::optional<DeviceTextTarget>(*text) : std::nullopt);
  }
  int32_t draws = 0;
  std::vector<std::optional<DeviceTextTarget>> fieldTargets;
};

// Writes what the pass asks of the GPU side, in order.
class RecordingCompositor final : public IGPUCompositing {
 public:
  explicit RecordingCompositor(std::string* log) : m_log(log) {}
  bool canComposite(SObject*) override { return composable; }
  void setPixelFormat(int32_t code) override { *m_log += " format" + std::to_string(code); }
  void clear(const SRECT&, uint32_t) override { *m_log += " clear"; }
  void composite(const SRECT* r) override { *m_log += r ? " composite-rect" : " composite"; }
  void finish() override { *m_log += " finish"; }
  void fillOrOutline(const SRECT&, uint32_t border, uint32_t background, int32_t width,
                     bool withBackground) override {
    if (withBackground) *m_log += background == 0xFF00FF00u ? " square-green" : " square-blue";
    else *m_log += " outline" + std::to_string(width) + (border == 0xFFFFFF00u ? "-yellow" : "");
  }
  void bindAsTarget(int32_t, const SRECT*) override { *m_log += " target"; }
  bool fillRect(const SRECT&, uint32_t, const DrawState&) override { return false; }
  render::Canvas* createCanvas(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
  void setRenderTarget(render::Canvas*, const SRECT&) override {}
  void blendTexture(render::Canvas*, render::Canvas*, const DrawState&) override {}
  void deleteCanvas(render::Canvas*) override {}
  const DrawState* blendTarget() const override { return nullptr; }
  void setBlendTarget(const DrawState*) override {}

  bool composable = false;

 private:
  std::string* m_log;
};

class PassHost : public test::TargetHost {
 public:
  void logLine(const char* line) override { *log += std::strstr(line, "disable") ? " log-off" : " log-on"; }
  bool quitting() const override { return quit; }
  bool showsRedrawRegions() const override { return redrawRegions; }
  bool movieRunsActionScript3(ScriptPlayer*) override { return true; }
  int32_t buttonStateObjects(SObject*, bool, SObject** out) override {
    if (hitState) out[0] = hitState;
    return hitState ? 1 : 0;
  }

  std::string* log = nullptr;
  bool quit = false;
  bool redrawRegions = false;
  SObject* hitState = nullptr;
  CountingDraw draw;
  DrawHost* drawHost() override { return &draw; }
  // A field's box, whatever its editor.
  void editorAutoSizeBounds(RichEdit*, SRECT* out) override { *out = {0, 400, 0, 200}; }
  void editorRefreshTextInput(RichEdit* editor) override { refreshedInputs.push_back(editor); }
  std::vector<RichEdit*> refreshedInputs;
};

class RenderPassTest : public test::TargetListTest<PassHost> {
 protected:
  void SetUp() override {
    TargetListTest::SetUp();
    host.log = &log;
    context.log = &log;
    list.setDisplayContext(&context);
    list.renderDirtyRegions();
  }

  std::string log;
  TestCanvas canvas{64, 64};
  TestContext context{&canvas};
};

// A GPU canvas of the kind a GL display context makes: a GPU side, and
// pixels only inside a lock (none here).
class BitlessGpuCanvas final : public render::Canvas, public render::CanvasGpu {
 public:
  BitlessGpuCanvas(int32_t w, int32_t h, int32_t flags) : Canvas(flags), m_w(w), m_h(h) {}
  int32_t width() const override { return m_w; }
  int32_t height() const override { return m_h; }
  int32_t formatCode() const override { return 8; }
  uint8_t* getBits() override { return nullptr; }
  int32_t getRowBytes() const override { return 0; }
  bool isSoftware() const override { return false; }
  render::CanvasGpu* gpuInterface() override { return this; }
  void setRenderTarget(int32_t, const SRECT&) override {}
  void retain() override {}
  int32_t lockedXStart() const override { return 0; }
  int32_t lockedXEnd() const override { return 0; }
  void release() override {}
  void blit(const SRECT&, void*) override {}

 private:
  int32_t m_w, m_h;
};

// GPU canvases unless software (0x100) is asked for.
class GpuCanvasContext final : public DisplayContext {
 public:
  explicit GpuCanvasContext(render::Canvas* canvas) : m_canvas(canvas) {}
  render::Canvas* canvas() override { return m_canvas; }
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) override {
    if (flags & render::kCanvasSoftware) return createMemoryCanvas(width, height, format);
    return new BitlessGpuCanvas(width, height, int32_t(flags));
  }

 private:
  render::Canvas* m_canvas;
};

// A cached surface takes a GPU canvas without bits, keeps it while the
// same flags are asked, and makes its canvas again, everything dirty, when
// the parent's kind of canvas (so the flags) changes.
TEST_F(RenderPassTest, ACachedSurfaceRemakesItsCanvasWhenItsCreationFlagsChange) {
  GpuCanvasContext gpuContext(&canvas);
  list.setDisplayContext(&gpuContext);
  auto* surface = new coreplayer::Surface(nullptr, &list);
  surface->addRef();
  surface->m_contentWidth = surface->m_contentHeight = 20;
  surface->m_fullRect = {0, 40, 0, 40};
  surface->m_cacheValid = 1;
  struct Step {
    uint32_t flags;
    bool remade, gpu;
  };
  const Step steps[] = {{0x4000, true, true},
                        {0x4000, false, true},
                        {0x4100, true, false},
                        {0x4100, false, false},
                        {0x4000, true, true}};
  render::Canvas* before = nullptr;
  for (const Step& step : steps) {
    surface->emptyDirtyList();
    ASSERT_TRUE(surface->ensureCanvases(&target(), kSpriteCharacter, false, true, false, step.flags, 0x2100))
        << step.flags;
    ASSERT_TRUE(surface->m_canvas);
    EXPECT_EQ(surface->m_canvas != before, step.remade) << step.flags;
    EXPECT_EQ(surface->m_canvas->gpuInterface() != nullptr, step.gpu) << step.flags;
    EXPECT_EQ(surface->m_dirtyCount, step.remade ? 1 : 0) << step.flags;
    if (step.remade && surface->m_dirtyCount == 1) {
      EXPECT_EQ(box(surface->m_dirtyRects[0]), box({0, 40, 0, 40}));
    }
    before = surface->m_canvas;
  }
  surface->releaseCanvases(true);
  surface->release();
  list.setDisplayContext(&context);
}

// A pass over a list with a text field opens the device-text scope over
// its rectangle and hands the field the scope's record: no clip colour,
// the pass's canvas and rectangle.
TEST_F(RenderPassTest, AFieldIsDrawnWithThePassesDeviceTextRecord) {
  SObject* field = add(kEditTextCharacter, {0, 400, 0, 200}, 4, 4);
  field->setTextEditor(reinterpret_cast<RichEdit*>(&host));  // a stand-in the host's role answers for
  list.invalidateStage();
  list.renderDirtyRegions();
  ASSERT_FALSE(host.draw.fieldTargets.empty());
  const std::optional<DeviceTextTarget>& text = host.draw.fieldTargets.back();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->clipColor, nullptr);
  EXPECT_EQ(text->canvas, &canvas);
  EXPECT_EQ(box(text->clip), box({0, 64, 0, 64}));
  field->setTextEditor(nullptr);
}

// A cached sprite that only moves is composed again, not drawn, and the
// walk leaves its subtree: a field inside is asked to place the text
// input over itself again. A pass that moves nothing asks nothing.
TEST_F(RenderPassTest, ACachedSpriteThatOnlyMovesHasItsFieldsPlaceTheTextInputAgain) {
  host.markSurfacesInUse();
  SObject* sprite = add(kSpriteCharacter, {0, 400, 0, 400}, 4, 4);
  SObject* field = add(kEditTextCharacter, {0, 400, 0, 200}, 1, 1, sprite);
  auto* editor = reinterpret_cast<RichEdit*>(&host);  // a stand-in the host's role answers for
  field->setTextEditor(editor);
  sprite->setCacheAsBitmap(true);
  list.renderDirtyRegions();
  ASSERT_TRUE(sprite->props().surface->m_cacheValid);
  host.refreshedInputs.clear();
  list.renderDirtyRegions();
  EXPECT_TRUE(host.refreshedInputs.empty());
  sprite->setMatrix({0x10000, 0, 0, 0x10000, 20 * 20, 8 * 20, kFixedForm});
  sprite->invalidate(kChanged);
  list.renderDirtyRegions();
  EXPECT_EQ(host.refreshedInputs, std::vector<RichEdit*>{editor});
  field->setTextEditor(nullptr);
}

TEST_F(RenderPassTest, MovingAShapeAddsItsOldAndNewBoundsGrown) {
  SObject* shape = add(kShapeCharacter, {0, 200, 0, 200}, 4, 4);
  list.renderDirtyRegions();
  ASSERT_TRUE(shape->hasFlag(kDrawn));
  const SRECT before = shape->deviceBounds();
  shape->setMatrix({0x10000, 0, 0, 0x10000, 40 * 20, 40 * 20, kFixedForm});
  shape->invalidate(kChanged);
  list.refreshRenderState();
  const int32_t growth = 2 * list.m_raster.m_antialiasFactor;
  EXPECT_EQ(dirtyList(target()),
            (std::vector<Box>{box(grown(before, growth)), box(grown(shape->deviceBounds(), growth))}));
  EXPECT_EQ(box(before), (Box{16, 16 + 40 + 2, 16, 16 + 40 + 2}));  // 10 pixels, the version-9 extra
  EXPECT_FALSE(shape->hasFlag(kChanged));
  EXPECT_FALSE(shape->hasFlag(kDrawn));
}

// Makes the in-memory canvases of a script bitmap's pixels.
class ChangedPixelsRaster final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  bool isBitmapSizeAllowed(int64_t, int64_t) const override { return true; }
  render::Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t) override {
    return new render::MemoryCanvas(width, height, format, 4);
  }
};

// With cached surfaces in use, a bitmap object whose pixels alone changed
// adds only the changed rectangle (grown by a pixel) to the dirty region,
// not its old and new bounds.
TEST_F(RenderPassTest, ABitmapsChangedPixelsAloneAreDirty) {
  host.markSurfacesInUse();
  ChangedPixelsRaster raster;
  render::BitmapDataCore* pixels = render::BitmapDataCore::createForBitmapData(&raster, 40, 30, true, 0);
  SObject* shown = add(kBitmapObjectCharacter, {0, 800, 0, 600}, 4, 4);
  auto* part = new ScriptBitmapPart();
  characters.back().kindData.bitmapSource = part;
  part->bind(pixels);
  part->setNode(shown);
  list.renderDirtyRegions();
  ASSERT_TRUE(dirtyList(target()).empty());
  pixels->markRectChanged({10, 12, 5, 6});
  ASSERT_TRUE(shown->hasFlag(kBitmapPixelsChanged));
  const SRECT bounds = shown->deviceBounds();
  list.refreshRenderState();
  const std::vector<Box> dirty = dirtyList(target());
  ASSERT_EQ(dirty.size(), 1u);
  // The changed pixels (11 to 14 by 4 to 7, grown by one) lie inside the
  // bitmap's bounds, a small part of them.
  const int32_t growth = 2 * list.m_raster.m_antialiasFactor;
  EXPECT_LT(dirty[0][1] - dirty[0][0], (bounds.xmax - bounds.xmin) / 4) << "not the whole bitmap";
  EXPECT_LT(dirty[0][3] - dirty[0][2], (bounds.ymax - bounds.ymin) / 4);
  EXPECT_GT(dirty[0][0], bounds.xmin - growth);
  EXPECT_GT(dirty[0][2], bounds.ymin - growth);
  EXPECT_LT(dirty[0][1], bounds.xmax + growth);
  EXPECT_LT(dirty[0][3], bounds.ymax + growth);
  EXPECT_FALSE(shown->hasFlag(kBitmapPixelsChanged));
  EXPECT_TRUE(rectIsEmpty(part->reference().pending)) << "the changed rectangle is taken";
  characters.back().kindData.bitmapSource = nullptr;
  delete part;
  render::BitmapDataCore::release(pixels, nullptr);
}

TEST_F(RenderPassTest, InvisibleChangesAddNothingExceptForMasksAndClipLayers) {
  struct Case {
    const char* name;
    uint32_t flags;
    int16_t clipDepth;
    int32_t rects;
  } cases[] = {
      {"invisible shape", 0, 0, 0},
      {"visible shape", kVisible, 0, 1},
      {"invisible mask", kIsMask, 0, 1},
      {"invisible clip layer", 0, 5, 1},
  };
  for (const Case& c : cases) {
    SObject* shape = add(kShapeCharacter, {0, 200, 0, 200}, 4, 4);
    shape->clearFlags(kVisible);
    shape->setFlags(c.flags);
    if (c.clipDepth) shape->setClipDepth(c.clipDepth);
    target().emptyDirtyList();
    list.refreshRenderState();
    EXPECT_EQ(target().m_dirtyCount, c.rects) << c.name;
    list.removeObject(shape, false);
  }
}

TEST_F(RenderPassTest, BackgroundOfAPass) {
  struct Case {
    const char* name;
    uint32_t background;
    uint8_t clear;
    uint32_t pixel;
  } cases[] = {
      {"transparent black paints nothing", 0, 0, 0x11111111u},
      {"a colour fills", 0xFF336699u, 0, 0xFF336699u},
      {"the clear flag zeroes", 0xFF336699u, 1, 0},
  };
  for (const Case& c : cases) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0x11111111u);
    list.m_backgroundColor = c.background;
    list.m_clearCanvasFlag = c.clear;
    list.invalidateStage();
    list.renderDirtyRegions();
    EXPECT_EQ(canvas.at(0, 0), c.pixel) << c.name;
    EXPECT_EQ(canvas.at(63, 63), c.pixel) << c.name;
    EXPECT_EQ(target().m_dirtyCount, 0) << c.name;
    EXPECT_EQ(canvas.locks, canvas.unlocks) << c.name;
  }
}

// The player's one pair of paint allocators serves the pass and is back for
// the next paint; a paint that starts while the pair is out gets neither.
TEST_F(RenderPassTest, APassPaintsWithThePlayersAllocatorsAndGivesThemBack) {
  ListRasterPlayer& raster = host.raster;
  list.m_backgroundColor = 0xFF336699u;
  list.invalidateStage();
  list.renderDirtyRegions();
  ASSERT_EQ(canvas.at(0, 0), 0xFF336699u);
  render::RRunAllocator* runs = raster.lentRunAllocator();
  ASSERT_NE(runs, nullptr) << "the pass kept the pair";
  EXPECT_EQ(raster.lentRunAllocator(), nullptr) << "lent twice";
  render::RActiveEdgeAllocator* edges = raster.lentActiveEdgeAllocator();
  ASSERT_NE(edges, nullptr);
  EXPECT_TRUE(edges->hasBlocks()) << "the pass painted with the context's own";
  EXPECT_EQ(raster.lentActiveEdgeAllocator(), nullptr) << "edges lent twice";
  raster.returnLentAllocators();
  EXPECT_EQ(raster.lentActiveEdgeAllocator(), nullptr) << "edges without the runs";
  EXPECT_EQ(raster.lentRunAllocator(), runs);
  raster.returnLentAllocators();
}

TEST_F(RenderPassTest, OverlaysOfAPass) {
  SObject* shape = add(kShapeCharacter, {0, 200, 0, 200}, 4, 4);
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kUntouched = 0x11111111u;
  struct Case {
    const char* name;
    bool focus, redrawRegions, indicator, quit;
    std::vector<std::array<uint32_t, 3>> pixels;  // x, y, value
  } cases[] = {
      {"none", false, false, false, false, {{20, 20, kWhite}, {5, 5, kWhite}}},
      // A frame three pixels wide inside the focus rectangle (20..40).
      {"focus",
       true,
       false,
       false,
       false,
       {{20, 30, 0xFFFFFF00u},
        {22, 30, 0xFFFFFF00u},
        {23, 30, kWhite},
        {30, 39, 0xFFFFFF00u},
        {30, 30, kWhite}}},
      {"redraw outline",
       false,
       true,
       false,
       false,
       {{0, 30, 0xFFFF0000u}, {63, 0, 0xFFFF0000u}, {1, 30, kWhite}}},
      {"indicator",
       false,
       false,
       true,
       false,
       {{3, 3, 0xFFFF0000u}, {10, 10, 0xFFFF0000u}, {11, 11, kWhite}}},
      {"a quitting player paints nothing",
       true,
       true,
       true,
       true,
       {{20, 30, kUntouched}, {5, 5, kUntouched}}},
  };
  const int32_t f = list.m_raster.m_antialiasFactor;
  for (const Case& c : cases) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kUntouched);
    list.tracker(false).empty();
    if (c.focus) list.track(false, shape, 1);
    list.setFocusRectOwner(shape, {20 * f, 40 * f, 20 * f, 40 * f});
    host.redrawRegions = c.redrawRegions;
    host.quit = c.quit;
    context.indicator = c.indicator;
    list.invalidateStage();
    list.renderDirtyRegions();
    for (const auto& [x, y, value] : c.pixels)
      EXPECT_EQ(canvas.at(x, y), value) << c.name << " " << x << "," << y;
    EXPECT_EQ(canvas.locks, canvas.unlocks) << c.name;
  }
  host.quit = false;
}

TEST_F(RenderPassTest, GpuBlendingGoesOffForSoftwareTreesAndOnAgain) {
  struct Case {
    const char* name;
    bool composable, lockFails, quit, indicator;
    const char* log;
  } cases[] = {
      {"composited on the GPU", true, false, false, true, " clear composite square-green"},
      {"software blending", false, false, false, true,
       " log-off format7 log-on format8 target composite-rect square-blue"},
      {"a failed lock", false, true, false, false, " log-off format7 log-on format8"},
      {"quitting on the GPU", true, false, true, false, " clear finish"},
      {"quitting in software", false, false, true, false, " log-off format7 log-on format8"},
  };
  RecordingCompositor gpu(&log);
  context.gpu = &gpu;
  for (const Case& c : cases) {
    gpu.composable = c.composable;
    canvas.lockFails = c.lockFails;
    host.quit = c.quit;
    context.indicator = c.indicator;
    const int32_t locks = canvas.locks;
    list.invalidateStage();
    log.clear();
    list.renderDirtyRegions();
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(gpu.gpuBlendDisableCount, 0) << c.name;
    EXPECT_EQ(canvas.locks - locks, c.composable || c.lockFails ? 0 : 1) << c.name;
    EXPECT_EQ(canvas.locks, canvas.unlocks) << c.name;
    EXPECT_EQ(target().m_dirtyCount, c.lockFails ? 1 : 0) << c.name;
  }
  host.quit = false;
  context.gpu = nullptr;
}

TEST_F(RenderPassTest, AFailedLockKeepsTheRectangleDirty) {
  canvas.lockFails = true;
  list.invalidateStage();
  const std::vector<Box> dirty = dirtyList(target());
  list.renderDirtyRegions();
  EXPECT_EQ(dirtyList(target()), dirty);
  EXPECT_EQ(context.presented, 2);
  canvas.lockFails = false;
  list.renderDirtyRegions();
  EXPECT_EQ(target().m_dirtyCount, 0);
}

// A cached bitmap drawn as a fill holds its canvas locked from its first
// successful lock on; a lock that fails is not taken for one.
TEST_F(RenderPassTest, ATransformedDrawHoldsTheSourceLockOnlyOnceItIsTaken) {
  auto* surface = new coreplayer::Surface(nullptr, &list);
  surface->addRef();
  auto* source = new TestCanvas(8, 8);
  surface->m_canvas = source;
  surface->m_contentWidth = surface->m_contentHeight = 8;
  surface->m_compositeBounds = {0, 16, 0, 16};
  render::RasterContext& parent = list.m_raster;
  parent.attach(&canvas, nullptr, 2);
  parent.resetBatch();
  const DrawState state;
  source->lockFails = true;
  surface->drawTransformed(&parent, false, state, nullptr);
  EXPECT_FALSE(surface->m_surfaceFlags & SF_CONTENT_LOCKED);
  source->lockFails = false;
  surface->drawTransformed(&parent, false, state, nullptr);
  EXPECT_TRUE(surface->m_surfaceFlags & SF_CONTENT_LOCKED);
  EXPECT_EQ(source->locks, 1);
  surface->drawTransformed(&parent, false, state, nullptr);  // held: not locked again
  EXPECT_EQ(source->locks, 1);
  parent.resetBatch();
  surface->releaseCanvases(true);
  surface->release();
}

TEST_F(RenderPassTest, ARefusedPreparationMakesTheNextRedrawFull) {
  SObject* shape = add(kShapeCharacter, {0, 200, 0, 200}, 4, 4);
  list.refreshRenderState();
  context.prepares = false;
  const int32_t draws = host.draw.draws, presented = context.presented;
  list.renderDirtyRegions();
  EXPECT_EQ(dirtyList(target()), (std::vector<Box>{box(target().m_fullRect)}));
  EXPECT_EQ(host.draw.draws, draws);
  EXPECT_EQ(context.presented, presented);
  EXPECT_FALSE(shape->hasFlag(kChanged));
}

TEST_F(RenderPassTest, CollectingGivesPixelsAndKeepsTheDirtyList) {
  add(kShapeCharacter, {0, 200, 0, 200}, 4, 4);
  list.clearViewRects();
  SRECT rects[4];
  ASSERT_EQ(list.collectDirtyRects(rects), 1);
  EXPECT_EQ(box(rects[0]), (Box{2, 16, 2, 16}));  // 16..58 grown by 8, shifted to pixels
  EXPECT_EQ(target().m_dirtyCount, 1);
}

TEST_F(RenderPassTest, OffscreenDrawingIgnoresInvalidationsAndSnapsThePixelScale) {
  target().m_offscreenDraw = 1;
  list.invalidateStage();
  EXPECT_EQ(target().m_dirtyCount, 0);
  struct Case {
    const char* name;
    SRECT view;
    uint8_t offscreen;
    double scale;
  } cases[] = {
      {"unit scale stays", {0, 64, 0, 64}, 1, 1.0},
      {"a zoom snaps to one offscreen", {0, 128, 0, 128}, 1, 1.0},
      {"a zoom on screen", {0, 128, 0, 128}, 0, 2.0},
  };
  for (const Case& c : cases) {
    target().m_offscreenDraw = c.offscreen;
    list.computeStageMatrix({0, 1280, 0, 1280}, c.view, 2, kShowAll);
    double x = 0, y = 0;
    list.getPixelScale(&x, &y);
    EXPECT_NEAR(x, c.scale, 1e-6) << c.name;
    EXPECT_NEAR(y, c.scale, 1e-6) << c.name;
  }
}

TEST_F(RenderPassTest, PixelBoundsOfAnEmptySpriteAreItsPosition) {
  SObject* sprite = add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 100, 50);
  SRECT pixels;
  sprite->computePixelBounds(&pixels);
  EXPECT_EQ(box(pixels), (Box{100, 100, 50, 50}));
  SObject* shape = add(kShapeCharacter, {0, 200, 0, 100}, 0, 0, sprite);
  sprite->computePixelBounds(&pixels);
  EXPECT_EQ(box(pixels), (Box{100, 110, 50, 55}));
  shape->clearFlags(kVisible);  // the content counts whether shown or not
  sprite->computePixelBounds(&pixels);
  EXPECT_EQ(box(pixels), (Box{100, 110, 50, 55}));
}

TEST_F(RenderPassTest, BoundsInParentAndDeviceSpace) {
  SObject* sprite = add(kSpriteCharacter, {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}, 10, 10);
  add(kShapeCharacter, {0, 200, 0, 100}, 5, 0, sprite);
  SRECT r;
  sprite->getBounds(&r, false, true);
  EXPECT_EQ(box(r), (Box{300, 500, 200, 300}));  // twips in the root's space
  sprite->getBounds(&r, true, true);
  EXPECT_EQ(box(r), (Box{60, 100, 40, 60}));  // device sub-pixels at factor 4
  // Cached edges of the subtree: each edge's control box.
  render::REdge edges[2] = {};
  edges[0] = {&edges[1], nullptr, nullptr, nullptr, 4, 8, 20, 2, 6, 30, 0, 0, 1, 0};
  edges[1] = {nullptr, nullptr, nullptr, nullptr, 50, 1, 50, 1, 50, 9, 1, 0, 1, 0};
  sprite->firstChild()->setEdges(edges, nullptr);
  rectSetEmpty(&r);
  sprite->edgeBounds(&r);
  EXPECT_EQ(box(r), (Box{4, 50, 1, 30}));
  sprite->firstChild()->setEdges(nullptr, nullptr);
}

// _width and _height rescale an object so that the bounds walk, in the
// parent's space, gives the size asked for: children nested under their own
// matrices, rotated children, clip layers (whose clipped siblings count in
// full) and an object already scaled. The other extent keeps its size.
TEST_F(RenderPassTest, WidthAndHeightSetTheSizeOfTheBoundsWalk) {
  static constexpr SRECT kNoBounds{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  struct Case {
    const char* name;
    std::function<SObject*()> build;
    int32_t property;
    double value;
    Box before, after;  // twips in the root's space
    bool changed;
  };
  const Case cases[] = {
      // A shape and, beside it, a sprite at twice the scale holding another.
      {"nested",
       [this] {
         SObject* s = add(kSpriteCharacter, kNoBounds, 10, 10);
         add(kShapeCharacter, {0, 1000, 0, 500}, 0, 0, s);
         SObject* inner = add(kSpriteCharacter, kNoBounds, 0, 0, s);
         inner->setMatrix({0x20000, 0, 0, 0x20000, 1000, 0, kFixedForm});
         add(kShapeCharacter, {0, 500, 0, 500}, 0, 0, inner);
         return s;
       },
       kWidthProperty,
       150,
       {200, 2200, 200, 1200},
       {200, 3200, 200, 1200},
       true},
      // A child turned a quarter: its 25 by 50 pixels stand 50 wide and 25 high.
      {"rotated child",
       [this] {
         SObject* s = add(kSpriteCharacter, kNoBounds, 10, 10);
         SObject* turned = add(kShapeCharacter, {0, 500, 0, 1000}, 0, 0, s);
         turned->setMatrix(
             {floatToWord(0), floatToWord(1), floatToWord(-1), floatToWord(0), 0, 0, kFloatForm});
         return s;
       },
       kHeightProperty,
       50,
       {-800, 200, 200, 700},
       {-800, 200, 200, 1200},
       true},
      // The walk does not clip: the clipped sibling's whole 100 by 50 pixels count.
      {"clip layer",
       [this] {
         SObject* s = add(kSpriteCharacter, kNoBounds, 0, 0);
         add(kShapeCharacter, {0, 400, 0, 400}, 0, 0, s)->setClipDepth(3);
         add(kShapeCharacter, {0, 2000, 0, 1000}, 0, 0, s);
         return s;
       },
       kWidthProperty,
       50,
       {0, 2000, 0, 1000},
       {0, 1000, 0, 1000},
       true},
      // Scaled 2 by 3 already: the size at both scales 100 is the divisor.
      {"scaled",
       [this] {
         SObject* s = add(kShapeCharacter, {0, 500, 0, 500}, 0, 0);
         s->setMatrix({0x20000, 0, 0, 0x30000, 100, 100, kFixedForm});
         return s;
       },
       kWidthProperty,
       25,
       {100, 1100, 100, 1600},
       {100, 600, 100, 1600},
       true},
      // The size it has already: the matrix is rebuilt the same, nothing is marked.
      {"unchanged",
       [this] {
         SObject* s = add(kSpriteCharacter, kNoBounds, 0, 0);
         add(kShapeCharacter, {0, 1000, 0, 600}, 0, 0, s);
         return s;
       },
       kHeightProperty,
       30,
       {0, 1000, 0, 600},
       {0, 1000, 0, 600},
       false},
  };
  for (const Case& c : cases) {
    SObject* object = c.build();
    SRECT r;
    object->getBounds(&r, false, false);
    EXPECT_EQ(box(r), c.before) << c.name;
    object->clearFlags(kChanged);
    object->setScaleRotationSize(c.property, c.value);
    object->getBounds(&r, false, false);
    EXPECT_EQ(box(r), c.after) << c.name;
    EXPECT_EQ(object->hasFlag(kChanged), c.changed) << c.name;
    list.removeObject(object, false);
  }
}

TEST_F(RenderPassTest, AButtonWithoutHitStateHasEmptyGlobalBounds) {
  SObject* button = add(kButtonCharacter, {0, 200, 0, 200}, 10, 10);
  SRECT bounds;
  button->getGlobalBounds(&bounds, false);
  EXPECT_TRUE(rectIsEmpty(bounds));
  auto* hit = new (gc) SObject();
  CharacterDefinition& c = characters.emplace_back();
  c.init(nullptr, 99, kShapeCharacter, 0);
  c.bounds = c.edgeBounds = {0, 200, 0, 200};
  hit->setCharacter(&c);
  hit->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, kFixedForm});
  host.hitState = hit;
  button->getGlobalBounds(&bounds, false);
  EXPECT_FALSE(rectIsEmpty(bounds));
  EXPECT_EQ(bounds.xmin, 40);  // 10 pixels at factor 4
  host.hitState = nullptr;
}

}  // namespace
}  // namespace player::test
