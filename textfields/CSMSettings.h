// The anti-aliasing settings of one text display object: the anti-alias
// and grid-fit types, thickness and sharpness, made from the movie's CSM
// text-settings record of the object's character (or set by scripts), and
// the effective types with the movie's override and version applied.
//
// Invariant: the record belongs to its owner's property record and is
// rebuilt when the owner's character changes (characterId tells which
// character it was made for).
#pragma once

#include <cstdint>
#include <span>

#include "player/display/DisplayRoles.h"

namespace player {
class SObject;
class ScriptPlayer;
}  // namespace player

namespace text {

inline constexpr int32_t kAntiAliasNormal = 0;
inline constexpr int32_t kAntiAliasAdvanced = 1;
inline constexpr int32_t kAntiAliasNotSet = 3;
inline constexpr int32_t kGridFitNone = 0;
inline constexpr int32_t kGridFitPixel = 1;
inline constexpr int32_t kGridFitSubpixel = 2;
inline constexpr int32_t kGridFitNotSet = 7;
// The renderer's default grid fit before anything set it; read as pixel.
inline constexpr int32_t kGridFitRendererDefault = 999;

class CSMSettings final : public player::DisplayPart {
 public:
  // From the body of the character's text-settings record after its text
  // id (none: the character has no record): flags (bits 7-6 anti-alias
  // type, 5-3 grid fit), thickness and sharpness as little-endian floats.
  // A short record keeps the defaults of what it lacks.
  CSMSettings(const uint8_t* settingsData, int32_t settingsLength, player::SObject* owner,
              int32_t characterId);

  int32_t antiAliasType = kAntiAliasNotSet;
  int32_t gridFitType = kGridFitNotSet;
  float thickness = 0.0f;
  float sharpness = 0.0f;
  player::SObject* owner;
  int32_t characterId;
};

// The settings of an object's character, for ContentHost::makeCSMSettings:
// from its text-settings record when the movie noted one.
CSMSettings* makeCSMSettings(player::SObject* object);
// The object's settings, rebuilt when its character changed since they were made.
CSMSettings* ensureCSMSettings(player::SObject* object);

// The movie's override when not 999; else the settings' type when set;
// else advanced for movies above version 7. The first form finds the
// movie that owns the owner's character.
int32_t effectiveAntiAliasType(const CSMSettings& settings, const player::ScriptPlayer* movie);
int32_t effectiveAntiAliasType(const CSMSettings& settings);
// The settings' grid fit when set, else the renderer's default (999: pixel).
int32_t effectiveGridFitType(const CSMSettings& settings, int32_t rendererDefault);

}  // namespace text
