// PlayerRole: the player's own answers to the display: the version of the
// one movie played, the raster player of the list's surface, the surfaces
// cached (which the surface role keeps), and the truth of a value: a flag
// script wrote by its flag, any other value as the neighbours say.
#pragma once

#include "player/display/ListSurfaceRole.h"
#include "player/display/ObjectFlags.h"
#include "player/display/PlayerHost.h"
#include "player/display/PlayerNeighbours.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

class PlayerRole final : public PlayerHost {
 public:
  PlayerRole(ListSurfaceRole& surface, PlayerNeighbours& neighbours)
      : m_surface(surface), m_neighbours(neighbours) {}

  int32_t effectiveMovieVersion() const override { return rootMovie ? rootMovie->version : 10; }
  render::RasterPlayer* rasterPlayer() override { return &m_surface.raster; }
  void markSurfacesInUse() override { m_surface.surfacesUsed = true; }
  bool atomToBoolean(uintptr_t value) override {
    bool truth = false;
    if (flags && flags->flagTruth(value, &truth)) return truth;
    return m_neighbours.valueIsTrue(value);
  }

  const ScriptPlayer* rootMovie = nullptr;  // the one movie played
  ObjectFlags* flags = nullptr;             // none: no flags kept

 private:
  ListSurfaceRole& m_surface;
  PlayerNeighbours& m_neighbours;
};

}  // namespace player
