// PlayerHost: what display objects ask of the player itself: its version queries, its
// raster player, the classic value questions, the sound output, and the
// bitmap cache and symbol-class tables that characters leave.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class PlayerHost {
 public:
  virtual ~PlayerHost() = default;

  virtual int32_t effectiveMovieVersion() const { return 10; }
  virtual bool isVersion8OrLater() const { return true; }
  virtual render::RasterPlayer* rasterPlayer() { return nullptr; }

  // The player now uses cached surfaces (switches on the surface-aware
  // parts of the change walk and the bounds pass).
  virtual void markSurfacesInUse() {}

  // Classic values: a blend mode by name or number (false when
  // unreadable), and the truth of a value.
  virtual bool readClassicBlendMode(uintptr_t /*value*/, uint8_t* /*mode*/) { return false; }
  virtual bool atomToBoolean(uintptr_t /*value*/) { return false; }
  virtual bool hasSoundOutput() const { return false; }
  virtual void stopSoundsOfCharacter(CharacterDefinition* /*character*/) {}

  // Unlinks and frees a character's bitmap that the bitmap cache holds.
  virtual void releaseCachedBitmap(DisplayPart* /*bitmap*/) {}
  virtual void removeFromSymbolClasses(ScriptPlayer* /*movie*/, CharacterDefinition* /*character*/) {}
};

}  // namespace player
