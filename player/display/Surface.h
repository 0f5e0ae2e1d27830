// coreplayer::Surface: a display object's own cached surface, a drawing
// target of its own (its SubDisp part) that keeps what the object asks of
// it: the state's flag word (cacheAsBitmap, filters), the surface flags
// (filters changed) and the object's filter list, in order.
//
// Invariants: the surface owns its filters (clones of a placement's list or
// a script's); it is counted through its SubDisp part, and the last release
// deletes it with its filters. Its content is not sized, rendered or
// composed yet, so the host that makes these surfaces reports none of them
// active and their objects draw straight into their targets.
#pragma once

#include <cstdint>

#include "player/display/SubDisp.h"
#include "render/filters/SurfaceFilter.h"

namespace coreplayer {

class Surface final : public player::SubDisp {
 public:
  Surface(render::RasterPlayer* platform, player::DisplayList* list) : SubDisp(platform, list) {}

  uint32_t m_state = 0;         // SURFACE_CACHE_AS_BITMAP, SURFACE_FILTERS, ...
  uint32_t m_surfaceFlags = 0;  // SF_FILTERS_CHANGED, ...
  render::SurfaceFilterList m_filters;
};

}  // namespace coreplayer
