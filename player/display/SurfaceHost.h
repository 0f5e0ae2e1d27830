// SurfaceHost: what drawing targets and cached surfaces ask: the root targets of lists
// with their full and dirty rectangles, the raster contexts, the target
// counts, the surfaces' filters, the bitmap cache, console warnings and the
// colour lists.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class SurfaceHost {
 public:
  virtual ~SurfaceHost() = default;

  // The root target of a new list and its full rectangle.
  virtual SubDisp* createRootTarget(DisplayList* /*list*/) { return nullptr; }
  virtual void targetFullRect(SubDisp* /*target*/, SRECT* out) { rectSetEmpty(out); }

  // Adds a device rectangle to the target's dirty region.
  virtual void addDirtyRect(SubDisp* /*target*/, const SRECT& /*rect*/) {}

  // The list a target draws, whether it is the list's root target, and the
  // raster contexts of a target and of a list.
  virtual DisplayList* displayListOf(SubDisp* /*target*/) { return nullptr; }
  virtual bool isRootTarget(DisplayList* /*list*/, SubDisp* /*target*/) { return false; }
  virtual render::RasterContext* targetRasterContext(SubDisp* /*target*/) { return nullptr; }
  virtual render::RasterContext* listRasterContext(DisplayList* /*list*/) { return nullptr; }

  // The player's main display list, or none.
  virtual DisplayList* mainDisplayList() { return nullptr; }

  // The list's render state is dirty and its hit cache invalid.
  virtual void markTreeChanged(DisplayList* /*list*/) {}
  virtual void setRecompute(SubDisp* /*target*/) {}
  virtual void retainTarget(SubDisp* /*target*/) {}

  // One count less; the target is deleted at zero.
  virtual void releaseTarget(SubDisp* /*target*/) {}
  // The list a root target was made for goes before the target, which its
  // root node, collected later, still holds: the target no longer names it.
  virtual void forgetList(SubDisp* /*target*/) {}

  // Replaces the surface's filters by clones of a classic array's filter
  // objects; the number of filters now in the list.
  virtual int32_t setSurfaceFilters(coreplayer::Surface* /*surface*/, uintptr_t /*array*/) { return 0; }

  // What cached surfaces ask of the player: its bitmap cache (none: the
  // canvases are not counted), a console warning by message id with its
  // two decimal values, and its colour-profile mode (4 forces bitmaps with
  // alpha).
  virtual BitmapCache* bitmapCache() { return nullptr; }
  virtual void consoleWarning(int32_t /*id*/, const char* /*first*/, const char* /*second*/) {}
  virtual int32_t colorProfileMode() const { return 0; }

  // Releases every colour of a node's colour list.
  virtual void freeColorChain(DisplayList* /*list*/, render::RColor* /*colors*/) {}
};

}  // namespace player
