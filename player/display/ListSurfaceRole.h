// ListSurfaceRole: the surface role of a player whose lists draw into their
// root targets: real SubDisps with the list's dirty list and raster
// context, the edges from one edge allocator, the colour lists freed.
// Gradient fills take their ramps from the table the owner sets (none: they
// paint solid). Cached surfaces count their canvases in the role's bitmap
// cache; its console warnings are counted, with the last message id.
//
// Invariant: every root target it makes is released by its list; every
// colour chain handed to freeColorChain is deleted. The bitmap cache lives
// as long as the role, which outlives the collector and so every surface.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "player/cache/BitmapCache.h"
#include "player/cache/BitmapCacheCounterItem.h"
#include "player/cache/GradRampHashTable.h"
#include "player/display/BitmapDraw.h"
#include "player/display/DisplayContext.h"
#include "player/display/DisplayList.h"
#include "player/display/SubDisp.h"
#include "player/display/SurfaceHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/util/PlayerChecks.h"
#include "render/raster/RColor.h"

namespace player {

// The player's raster side. Its one pair of run and active-edge allocators,
// made on the first lend, serves every context of the player's lists in
// turn; a paint that starts while the pair is out (a draw nested in a
// paint) uses the context's own.
class ListRasterPlayer final : public render::RasterPlayer {
 public:
  render::RRunAllocator* lentRunAllocator() override {
    if (m_lending != kFree) return nullptr;
    if (!m_runs) m_runs = std::make_unique<render::RRunAllocator>();
    if (!m_activeEdges) m_activeEdges = std::make_unique<render::RActiveEdgeAllocator>();
    m_lending = kRunsLent;
    return m_runs.get();
  }
  // Only to the context that was just lent the runs.
  render::RActiveEdgeAllocator* lentActiveEdgeAllocator() override {
    if (m_lending != kRunsLent) return nullptr;
    m_lending = kBothLent;
    return m_activeEdges.get();
  }
  void returnLentAllocators() override { m_lending = kFree; }
  bool isVersion8OrLater() const override { return true; }
  // The root movie's version once there is one (movieVersion before).
  int32_t effectiveMovieVersion() const override { return rootMovie ? rootMovie->version : movieVersion; }
  // Corrupt shape data: the owner's quit request (none: ignored).
  void requestQuit() override {
    if (quit) quit();
  }
  gc::FixedAlloc* edgeAllocator() override { return edges; }
  const render::GradientRamp* getGradientRamp(const render::GradientFillCache& record) override {
    GradRampEntry* entry = ramps ? ramps->getGradientRamp(record) : nullptr;
    return entry ? &entry->ramp : nullptr;
  }
  void releaseGradientRamp(const render::GradientFillCache& record) override {
    if (ramps) ramps->releaseGradientRamp(record);
  }
  // Script-made bitmaps: the size rule of the movie version, in-memory canvases
  // counted in the host's bitmap cache.
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return width <= INT32_MAX && height <= INT32_MAX &&
           player::isBitmapSizeAllowed(effectiveMovieVersion(), int32_t(width), int32_t(height));
  }
  render::Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t) override {
    return DisplayContext::createMemoryCanvas(width, height, format);
  }
  void registerCanvasMemory(render::Canvas* canvas, int32_t kind) override {
    if (bitmaps) player::registerCanvasMemory(bitmaps, canvas, kind);
  }
  // The copies that bitmap-data cores make of library bitmaps and at other
  // sizes: one bitmap-filled quad.
  void drawBitmapCore(render::Canvas* canvas, render::SBitmapCore* bitmap, const MATRIX& matrix,
                      const SRECT& clip, bool smoothing, int32_t antialiasFactor) override {
    BitmapDrawParams params{matrix, {}, nullptr};
    colorTransformSetIdentity(&params.colourTransform);
    drawCoreIntoCanvas(this, canvas, bitmap, params, clip, smoothing, antialiasFactor);
  }
  // The text layer's renderer of density-fill glyphs (none: they paint nothing).
  render::DensityGlyphRenderer* glyphRenderer() override { return glyphs; }
  // Bitmap fills mark their bitmaps used in this cache, and mip levels join it.
  render::BitmapCacheList* bitmapCacheList() override { return bitmaps; }
  gc::FixedAlloc* edges = nullptr;
  BitmapCache* bitmaps = nullptr;
  render::DensityGlyphRenderer* glyphs = nullptr;
  int32_t movieVersion = 10;
  const ScriptPlayer* rootMovie = nullptr;
  GradRampHashTable* ramps = nullptr;
  std::function<void()> quit;

 private:
  enum Lending { kFree, kRunsLent, kBothLent };
  std::unique_ptr<render::RRunAllocator> m_runs;
  std::unique_ptr<render::RActiveEdgeAllocator> m_activeEdges;
  Lending m_lending = kFree;
};

class ListSurfaceRole final : public SurfaceHost {
 public:
  ListSurfaceRole() { raster.bitmaps = &bitmaps; }
  ListSurfaceRole(const ListSurfaceRole&) = delete;
  ListSurfaceRole& operator=(const ListSurfaceRole&) = delete;

  SubDisp* createRootTarget(DisplayList* list) override { return new SubDisp(&raster, list); }
  DisplayList* displayListOf(SubDisp* target) override { return target->m_displayList; }
  bool isRootTarget(DisplayList* list, SubDisp* target) override { return list->rootTarget() == target; }
  render::RasterContext* targetRasterContext(SubDisp* target) override { return &target->rasterContext(); }
  render::RasterContext* listRasterContext(DisplayList* list) override {
    return list->m_bitmapDrawRaster ? list->m_bitmapDrawRaster : &list->m_raster;
  }
  void markTreeChanged(DisplayList* list) override { list->markTreeChanged(); }
  void retainTarget(SubDisp* target) override { target->addRef(); }
  void releaseTarget(SubDisp* target) override { target->release(); }
  void forgetList(SubDisp* target) override { target->m_displayList = nullptr; }
  void targetFullRect(SubDisp* target, SRECT* out) override { *out = target->m_fullRect; }
  void addDirtyRect(SubDisp* target, const SRECT& r) override { target->addDirtyRect(r, true); }
  void freeColorChain(DisplayList*, render::RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }
  BitmapCache* bitmapCache() override { return &bitmaps; }
  void consoleWarning(int32_t id, const char*, const char*) override {
    ++warnings;
    lastWarning = id;
  }

  ListRasterPlayer raster;
  BitmapCache bitmaps;
  bool surfacesUsed = false;  // once a surface was cached, stays set
  int32_t warnings = 0;
  int32_t lastWarning = 0;
};

}  // namespace player
