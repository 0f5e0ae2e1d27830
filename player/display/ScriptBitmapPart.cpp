// The script bitmap's kind data (see ScriptBitmapPart.h).
#include "player/display/ScriptBitmapPart.h"

#include "player/display/CharacterDefinition.h"
#include "player/display/DrawState.h"
#include "player/display/SObject.h"

namespace player {

ScriptBitmapPart::~ScriptBitmapPart() {
  if (m_reference.core) render::bitmapReferenceRelease(&m_reference);
}

void ScriptBitmapPart::bind(render::BitmapDataCore* core) {
  // The old count is given back before the setup, which reuses the same m_reference; its former
  // core would otherwise never be released.
  if (m_reference.core) render::bitmapReferenceRelease(&m_reference);
  render::initBitmapReference(&m_reference, core, this, this);
  pixelSnapping = kSnapAuto;
  smoothing = false;
}

void ScriptBitmapPart::setNode(SObject* node) { m_node = node; }

void ScriptBitmapPart::invalidate(uint32_t flags) {
  // Until setNode has been called, changes of the core are dropped here.
  if (m_node) m_node->invalidate(flags);
}

ScriptBitmapPart* scriptBitmapPart(const CharacterDefinition* character) {
  if (!character || character->kind != kBitmapObjectCharacter) return nullptr;
  // The cast gives null for a bitmap source of another type, so a matching kind alone is not
  // enough.
  return dynamic_cast<ScriptBitmapPart*>(character->kindData.bitmapSource);
}

bool scriptBitmapSource(const CharacterDefinition* character, BitmapDrawSource* out) {
  ScriptBitmapPart* part = scriptBitmapPart(character);
  if (!part || !part->core() || !part->core()->hasContent()) return false;
  // From here on out is written, so a null bitmap answers false with the fields already changed;
  // the earlier return leaves out untouched.
  out->bitmap = render::shownBitmap(part->core());
  out->data = part->core();
  out->pixelSnapping = part->pixelSnapping;
  out->smoothing = part->smoothing;
  return out->bitmap != nullptr;
}

}  // namespace player
