// The headless host's text fields (see HeadlessTextFields.h).
#include "host/assembly/HeadlessTextFields.h"

#include "classic/values/ClassicPlayerNames.h"
#include "host/fonts/TextFieldDevice.h"
#include "binding/core/PlayerAvmCore.h"
#include "player/core/CorePlayer.h"
#include "player/cache/BitmapCache.h"
#include "player/display/DisplayRoles.h"
#include "player/display/SObject.h"
#include "textfields/Marigel.h"
#include "textfields/RichEdit.h"

namespace host {

// Supplies the pieces a text field needs without a window: editors, measuring devices, character
// formats, the timeline behind a field and the path of its bound variable. Separate seams give the
// script core its classic services, and a draw host paints fields as glyph shapes or through a
// bitmap. Helpers that walk the display tree accept a null object and answer null or false.
text::RichEdit* HeadlessTextFields::makeEditor(player::SObject* object) {
  text::RichEdit* field = text::RichEdit::create(object, this);
  // The construction's read: a field of the movie shows its initial text.
  if (field) field->updateFromVariable();
  return field;
}

std::unique_ptr<text::EDevice> HeadlessTextFields::makeDevice() {
  return std::make_unique<ZVEDevice>(&m_fonts);
}

std::unique_ptr<text::ECharFormat> HeadlessTextFields::makeCharFormat() {
  return std::make_unique<ZVECharFormat>();
}

// The search starts at the object itself and climbs its parents, so the nearest timeline wins; a
// null object gives null.
player::ScriptThread* HeadlessTextFields::fieldTimeline(player::SObject* object) {
  for (player::SObject* node = object; node; node = node->parent()) {
    if (node->timeline()) return node->timeline();
  }
  return nullptr;
}

bool HeadlessTextFields::isScriptLayer(player::SObject* object) {
  return object && object->runsActionScript3();
}

// Objects that run ActionScript 3 are turned away before the timeline lookup, and this method
// leaves path untouched on its own early exits.
bool HeadlessTextFields::resolveVariablePath(player::SObject* object, const char* name,
                                             player::PlumoString* path) {
  if (!m_variables || !object || isScriptLayer(object)) return false;
  player::ScriptThread* timeline = fieldTimeline(object);
  return timeline && m_variables->resolveVariablePath(timeline, name, path);
}

render::BitmapCacheList* HeadlessTextFields::bitmapCache() { return m_cache; }

HeadlessTextSeams::HeadlessTextSeams() = default;
// Defined where ClassicPlayerNames is a complete type, which deleting the object behind m_names
// requires.
HeadlessTextSeams::~HeadlessTextSeams() = default;

// Shared services win; otherwise the names object is built on the first call and handed out again
// until release() drops it, which ends the life of the pointer returned here.
classic::ClassicPlayerServices* HeadlessTextSeams::classicServices(velmora::PlayerAvmCore& core) {
  if (m_shared) return m_shared;
  if (!m_names) {
    m_names = std::make_unique<classic::ClassicPlayerNames>(core.gc());
    m_names->attachPlayer(&core.player());
  }
  return m_names.get();
}

player::ScriptPlayer* HeadlessTextSeams::playerWideMovie(velmora::PlayerAvmCore& core) {
  return core.player().rootPlayer();
}

void HeadlessTextSeams::release() {
  m_shared = nullptr;
  m_names.reset();
}

FieldDrawHost::FieldDrawHost(player::MoviePlayerSeam* player, text::Marigel* glyphs)
    : MovieDrawHost(player, glyphs), m_glyphs(glyphs) {}

void FieldDrawHost::drawEditText(player::SObject* object, render::RasterContext* context,
                                 player::DrawState& state, render::RColor* clipColor,
                                 player::DeviceTextTarget*) {
  text::RichEdit* field = object->props().textEditor;
  if (!field) return;
  // Only the embedded-font path takes the color transform, the open layers and the glyph source;
  // the other path gets just the context and clip color.
  if (field->embedFonts()) {
    field->addEmbeddedShape(context, clipColor, state.colorTransform, state.openLayers(), m_glyphs);
    return;
  }
  field->drawToTempBitmap(context, clipColor);
}

}  // namespace host
