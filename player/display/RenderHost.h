// RenderHost: what the render pass and the change walk ask: the player quitting, the
// cached surfaces in use, the sampler's frames, the log, the redraw-region
// outlines and a classic button's hit-test bounds.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class RenderHost {
 public:
  virtual ~RenderHost() = default;

  // The player is quitting: passes build edges but paint nothing.
  virtual bool quitting() const { return false; }

  // Some object uses a cached surface (set once, never cleared).
  virtual bool surfacesInUse() const { return false; }

  // Enters the sampler's call-stack entry of a fake frame; false when the
  // player's core has no sampler (nothing to leave then).
  virtual bool enterSamplerFrame(const char* /*name*/) { return false; }
  virtual void leaveSamplerFrame() {}

  // A diagnostic line of the player's log.
  virtual void logLine(const char* /*line*/) {}

  // Every pass outlines the rectangle it redrew.
  virtual bool showsRedrawRegions() const { return false; }

  // Adds the bounds of a classic button's hit-test records under the
  // matrix (local mode: their local bounds) to out.
  virtual void classicButtonBounds(SObject* /*button*/, const MATRIX& /*m*/, bool /*localMode*/,
                                   SRECT* /*out*/) {}
};

}  // namespace player
