// ListTargetHost: the display host of a test or bench player whose lists
// draw into their root targets: one object that plays every display role
// (CombinedDisplayHost), its surface answers those of a ListSurfaceRole,
// its drawing seams served by a DrawHost that the owner sets (none: the
// inert one). A subclass overrides only what it exercises.
//
// Invariant: the surface's bitmap cache lives as long as the host, which
// outlives the collector and so every surface.
#pragma once

#include "player/display/CombinedDisplayHost.h"
#include "player/display/ListSurfaceRole.h"

namespace player {

class ListTargetHost : public CombinedDisplayHost {
 public:
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  SubDisp* createRootTarget(DisplayList* list) override { return m_surface.createRootTarget(list); }
  DisplayList* displayListOf(SubDisp* target) override { return m_surface.displayListOf(target); }
  bool isRootTarget(DisplayList* list, SubDisp* target) override {
    return m_surface.isRootTarget(list, target);
  }
  render::RasterContext* targetRasterContext(SubDisp* target) override {
    return m_surface.targetRasterContext(target);
  }
  render::RasterContext* listRasterContext(DisplayList* list) override {
    return m_surface.listRasterContext(list);
  }
  void markTreeChanged(DisplayList* list) override { m_surface.markTreeChanged(list); }
  void retainTarget(SubDisp* target) override { m_surface.retainTarget(target); }
  void releaseTarget(SubDisp* target) override { m_surface.releaseTarget(target); }
  void forgetList(SubDisp* target) override { m_surface.forgetList(target); }
  void targetFullRect(SubDisp* target, SRECT* out) override { m_surface.targetFullRect(target, out); }
  void addDirtyRect(SubDisp* target, const SRECT& r) override { m_surface.addDirtyRect(target, r); }
  void freeColorChain(DisplayList* list, render::RColor* colors) override {
    m_surface.freeColorChain(list, colors);
  }
  DrawHost* drawHost() override { return draw; }

  BitmapCache* bitmapCache() override { return &bitmaps; }
  void markSurfacesInUse() override { surfacesUsed = true; }
  bool surfacesInUse() const override { return surfacesUsed; }
  void consoleWarning(int32_t id, const char* first, const char* second) override {
    m_surface.consoleWarning(id, first, second);
  }

 private:
  ListSurfaceRole m_surface;

 public:
  ListRasterPlayer& raster = m_surface.raster;
  BitmapCache& bitmaps = m_surface.bitmaps;
  DrawHost* draw = nullptr;
  bool& surfacesUsed = m_surface.surfacesUsed;  // once set, stays set
  int32_t& warnings = m_surface.warnings;
  int32_t& lastWarning = m_surface.lastWarning;
};

}  // namespace player
