// ListTargetHost: the display host of a player without cached-surface
// drawing, whose lists draw into their root targets: real SubDisps with the
// list's dirty list and raster context, the edges from one edge allocator,
// the colour lists freed, and the drawing seams served by a DrawHost that the
// owner sets (none: the inert one). Gradient fills take their ramps from the
// table the owner sets (none: they paint solid). Objects get their own
// surfaces, which keep the state, flags and filter list that placements and
// setters give them, but none is active: every object draws straight.
//
// Invariant: every root target it makes is released by its list; every
// colour chain handed to freeColorChain is deleted; every surface it makes
// is counted by its holders and deleted with the last release.
#pragma once

#include <utility>

#include "player/cache/GradRampHashTable.h"
#include "player/display/DisplayList.h"
#include "player/display/SubDisp.h"
#include "player/display/Surface.h"
#include "render/raster/RColor.h"

namespace player {

class ListRasterPlayer final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return edges; }
  const render::GradientRamp* getGradientRamp(const render::GradientFillCache& record) override {
    GradRampEntry* entry = ramps ? ramps->getGradientRamp(record) : nullptr;
    return entry ? &entry->ramp : nullptr;
  }
  void releaseGradientRamp(const render::GradientFillCache& record) override {
    if (ramps) ramps->releaseGradientRamp(record);
  }
  gc::FixedAlloc* edges = nullptr;
  GradRampHashTable* ramps = nullptr;
};

class ListTargetHost : public DisplayHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  SubDisp* createRootTarget(DisplayList* list) override { return new SubDisp(&raster, list); }
  DisplayList* displayListOf(SubDisp* target) override { return target->m_displayList; }
  bool isRootTarget(DisplayList* list, SubDisp* target) override { return list->rootTarget() == target; }
  render::RasterContext* targetRasterContext(SubDisp* target) override { return &target->rasterContext(); }
  render::RasterContext* listRasterContext(DisplayList* list) override { return &list->m_raster; }
  void markTreeChanged(DisplayList* list) override { list->markTreeChanged(); }
  void retainTarget(SubDisp* target) override { target->addRef(); }
  void releaseTarget(SubDisp* target) override { target->release(); }
  void targetFullRect(SubDisp* target, SRECT* out) override { *out = target->m_fullRect; }
  void addDirtyRect(SubDisp* target, const SRECT& r) override { target->addDirtyRect(r, true); }
  void freeColorChain(DisplayList*, render::RColor* colors) override {
    while (colors) delete std::exchange(colors, colors->next);
  }
  DrawHost* drawHost() override { return draw; }

  coreplayer::Surface* createSurface(SObject*) override { return new coreplayer::Surface(&raster, nullptr); }
  SubDisp* surfaceTarget(coreplayer::Surface* surface) override { return surface; }
  void retainSurface(coreplayer::Surface* surface) override { surface->addRef(); }
  void releaseSurface(coreplayer::Surface* surface) override { surface->release(); }
  uint32_t surfaceState(coreplayer::Surface* surface) override { return surface->m_state; }
  void setSurfaceState(coreplayer::Surface* surface, uint32_t state) override { surface->m_state = state; }
  void addSurfaceFlags(coreplayer::Surface* surface, uint32_t flags) override {
    surface->m_surfaceFlags |= flags;
  }
  void copySurfaceFilters(coreplayer::Surface* surface, const SurfaceFilterList* list) override {
    surface->m_filters.copyFrom(*list);
  }
  bool surfaceFiltersEqual(coreplayer::Surface* surface, const SurfaceFilterList* list) override {
    return surface->m_filters.equals(*list);
  }
  int32_t surfaceFilterCount(coreplayer::Surface* surface) override { return surface->m_filters.count(); }
  const SurfaceFilterList* surfaceFilters(coreplayer::Surface* surface) override {
    return &surface->m_filters;
  }
  void clearSurfaceFilters(coreplayer::Surface* surface) override { surface->m_filters.clear(); }

  ListRasterPlayer raster;
  DrawHost* draw = nullptr;
};

}  // namespace player
