// RenderRole: the render passes' role of a player: whether surfaces were
// ever cached (the surface role keeps it) and whether the passes outline
// what they redrew (the player decides).
#pragma once

#include "player/core/CorePlayer.h"
#include "player/display/ListSurfaceRole.h"
#include "player/display/RenderHost.h"

namespace player {

class RenderRole final : public RenderHost {
 public:
  explicit RenderRole(const ListSurfaceRole& surface) : m_surface(surface) {}

  bool surfacesInUse() const override { return m_surface.surfacesUsed; }
  bool showsRedrawRegions() const override {
    return corePlayer && corePlayer->renderSettings().showsRedrawRegions();
  }

  CorePlayer* corePlayer = nullptr;  // while the player and the list live

 private:
  const ListSurfaceRole& m_surface;
};

}  // namespace player
