// The anti-aliasing settings of a text display object (see the header).
#include "textfields/CSMSettings.h"

#include <bit>
#include <cmath>

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/CSMTables.h"

namespace text {

namespace {

// Assembling the value byte by byte makes the result independent of the host's byte order and of
// the pointer's alignment. The caller must know that four bytes are there. Bytes 00 00 80 3F
// become 0x3F800000, which is 1.0.
float littleEndianFloat(const uint8_t* p) {
  return std::bit_cast<float>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}

const player::ScriptPlayer* movieOf(const player::SObject* object) {
  if (!object || !object->character()) return nullptr;
  return object->character()->movie;
}

}  // namespace

CSMSettings::CSMSettings(const uint8_t* settingsData, int32_t settingsLength, player::SObject* owner,
                         int32_t characterId)
    : owner(owner), characterId(characterId) {
  // Without a record the type is set to normal outright, so effectiveAntiAliasType never reaches
  // its version rule for such an object; the grid fit stays not set.
  if (!settingsData) {
    antiAliasType = kAntiAliasNormal;
    return;
  }
  if (settingsLength >= 1) {
    // A flags byte of 0x48 (01 001 000) gives type 1, advanced, and grid fit 1, pixel.
    antiAliasType = settingsData[0] >> 6;
    gridFitType = (settingsData[0] >> 3) & 7;
  }
  // Five bytes are the flags and one float, nine the flags and both. A six-byte record therefore
  // sets thickness and leaves sharpness at 0.
  if (settingsLength >= 5) thickness = littleEndianFloat(settingsData + 1);
  if (settingsLength >= 9) sharpness = littleEndianFloat(settingsData + 5);
}

CSMSettings* makeCSMSettings(player::SObject* object) {
  const player::CharacterDefinition* character = object->character();
  const uint8_t* data = nullptr;
  int32_t length = 0;
  int32_t id = 0;
  if (character) {
    id = character->id;
    const player::CharacterTagData* tags =
        character->movie ? character->movie->findTagData(character->id) : nullptr;
    if (tags && tags->textSettings.data) {
      data = tags->textSettings.data;
      length = tags->textSettings.length;
    }
  }
  return new CSMSettings(data, length, object, id);
}

CSMSettings* ensureCSMSettings(player::SObject* object) {
  // A host that made no record (or another kind) gets one made here.
  auto* settings = dynamic_cast<CSMSettings*>(object->getCSMSettings());
  // An object without a character counts as id 0 here and in makeCSMSettings, so its settings are
  // not rebuilt on each call.
  const int32_t id = object->character() ? object->character()->id : 0;
  if (settings && settings->characterId == id) return settings;
  object->freeCSMSettings();
  settings = makeCSMSettings(object);
  object->setCSMSettings(settings);
  return settings;
}

int32_t effectiveAntiAliasType(const CSMSettings& settings, const player::ScriptPlayer* movie) {
  // The override wins even over an explicit setting: 0 forces normal on an object set to advanced.
  if (movie && movie->antiAliasOverride != kAntiAliasDefault) return movie->antiAliasOverride;
  if (settings.antiAliasType != kAntiAliasNotSet) return settings.antiAliasType;
  // Version 8 gives advanced and version 7 normal; without a movie the result is normal.
  return movie && movie->movieVersion() > 7 ? kAntiAliasAdvanced : kAntiAliasNormal;
}

int32_t effectiveAntiAliasType(const CSMSettings& settings) {
  return effectiveAntiAliasType(settings, movieOf(settings.owner));
}

int32_t effectiveGridFitType(const CSMSettings& settings, int32_t rendererDefault) {
  if (settings.gridFitType != kGridFitNotSet) return settings.gridFitType;
  return rendererDefault == kGridFitRendererDefault ? kGridFitPixel : rendererDefault;
}

}  // namespace text
