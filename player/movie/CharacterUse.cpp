// The display tree's use of a character record, for FreeCharacter.
#include "player/movie/CharacterUse.h"

#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/BitmapTags.h"
#include "render/raster/RColor.h"

namespace player {

namespace {

// The character a record draws through: a placed bitmap's library bitmap.
const CharacterDefinition* drawnThrough(const CharacterDefinition* character) {
  if (!character || character->kind != kBitmapObjectCharacter) return nullptr;
  const auto* reference = dynamic_cast<const BitmapReferencePart*>(character->kindData.bitmapSource);
  return reference ? reference->bitmap : nullptr;
}

// A bitmap or mapped-bitmap fill of the chain samples the core.
bool colorsHoldBitmap(const render::RColor* colors, const render::SBitmapCore* core) {
  for (; colors; colors = colors->next) {
    const render::BitmapFillCache* fill = colors->bitmapCache();
    if (fill && fill->bitmap == core) return true;
    const render::PerspectiveFillCache* mapped = colors->perspectiveCache();
    if (mapped && mapped->bitmap == core) return true;
  }
  return false;
}

bool objectUses(const SObject& object, const CharacterDefinition* record, const render::SBitmapCore* core) {
  const CharacterDefinition* character = object.character();
  if (character == record || drawnThrough(character) == record) return true;
  return core && colorsHoldBitmap(object.colors(), core);
}

}  // namespace

bool displayTreeUsesCharacter(const SObject* object, const CharacterDefinition* record) {
  if (!object || !record) return false;
  const render::SBitmapCore* core = bitmapCoreOf(record);
  // Children through their own links, with a stack of their own: a deeply
  // nested movie cannot exhaust the call stack.
  std::vector<const SObject*> pending{object};
  while (!pending.empty()) {
    const SObject* node = pending.back();
    pending.pop_back();
    if (objectUses(*node, record, core)) return true;
    for (const SObject* child = node->firstChild(); child; child = child->nextSibling())
      pending.push_back(child);
  }
  return false;
}

}  // namespace player
