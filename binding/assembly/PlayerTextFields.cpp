// The player's text fields (see PlayerTextFields.h).
#include "binding/assembly/PlayerTextFields.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/text/TextLineClasses.h"
#include "classic/values/ClassicPlayerNames.h"
#include "player/cache/BitmapCache.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/ECharFormat.h"
#include "textfields/EDevice.h"
#include "textfields/Marigel.h"
#include "textfields/RichEdit.h"

namespace velmora {

text::RichEdit* PlayerTextFields::makeEditor(player::SObject* object) {
  // The editor gets this object as its host, and create may give null, which is passed on to the
  // caller.
  text::RichEdit* field = text::RichEdit::create(object, this);
  // The construction's read: a field of the movie shows its initial text.
  if (field) field->updateFromVariable();
  return field;
}

std::unique_ptr<text::EDevice> PlayerTextFields::makeDevice() { return m_devices.makeDevice(); }

std::unique_ptr<text::ECharFormat> PlayerTextFields::makeCharFormat() { return m_devices.makeCharFormat(); }

bool PlayerTextFields::isFocusedTextField(text::RichEdit* field) {
  player::DisplayList* list = m_player ? m_player->displayList() : nullptr;
  // The field's display object is tested first because a field without one would otherwise equal a
  // list without a focus, null against null.
  return field && list && field->displayObject() && list->textFocus() == field->displayObject();
}

const text::SavedFieldFocus* PlayerTextFields::savedFocus(text::RichEdit* field) {
  player::SObject* object = field ? field->displayObject() : nullptr;
  player::DisplayList* list = object ? object->getDisplayList() : nullptr;
  // A saved focus without a variable name counts as none.
  if (!list || !list->m_savedTextFocus.variableName) return nullptr;
  const player::SavedTextFocus& saved = list->m_savedTextFocus;
  // The answer is kept in a single member shared by all fields, so the returned pointer shows this
  // field's focus only until the next successful call overwrites it.
  m_savedFocus = text::SavedFieldFocus::fromValues(saved.depth, saved.variableName, saved.values);
  return &m_savedFocus;
}

void PlayerTextFields::takeFocus(text::RichEdit* field) {
  player::SObject* object = field ? field->displayObject() : nullptr;
  player::DisplayList* list = object ? object->getDisplayList() : nullptr;
  if (!list) return;
  list->setFocusObject(object);
  // The empty rectangle is just the fallback: toStage returns it when no player is set, and
  // otherwise works out the bounds from the display object.
  list->setTabFocus(object, toStage(field, {}));
}

player::SRECT PlayerTextFields::toStage(text::RichEdit* field, const player::SRECT& rect) {
  player::SObject* object = field ? field->displayObject() : nullptr;
  // The given rectangle comes back only when there is no player or no display object; in the other
  // case it is not read at all.
  if (!m_player || !object) return rect;
  // The display object's stage bounds, as the editor placed the field.
  player::SRECT stage{};
  m_player->displayProperties().localRectToGlobal(object, &stage, false);
  return stage;
}

player::ScriptThread* PlayerTextFields::fieldTimeline(player::SObject* object) {
  // A field's own timeline holds only its TextField object, a button's
  // only its button: the field lives on the timeline of the clip around.
  return object ? object->scriptTimeline() : nullptr;
}

bool PlayerTextFields::isScriptLayer(player::SObject* object) {
  return object && object->runsActionScript3();
}

bool PlayerTextFields::resolveVariablePath(player::SObject* object, const char* name,
                                           player::PlumoString* path) {
  // Three cases bind nothing: no classic side, no object, or an object of an ActionScript 3 movie.
  if (!m_variables || !object || isScriptLayer(object)) return false;
  player::ScriptThread* timeline = fieldTimeline(object);
  return timeline && m_variables->resolveVariablePath(timeline, name, path);
}

void PlayerTextFields::callChangedHandler(text::RichEdit* field) {
  // The classic side is tested first, so without one the field is not touched; with one, the field
  // must not be null.
  player::ScriptThread* timeline = m_variables ? fieldTimeline(field->displayObject()) : nullptr;
  if (!timeline) return;
  // For a field bound to "score" the function looked up is "score_changed".
  const std::string name = std::string(field->binding().variableName().c_str()) + "_changed";
  // The checkpoint follows only when a handler was found and called, and a player is set.
  if (m_variables->callTimelineHandler(timeline, name.c_str()) && m_player)
    m_player->profilerService().debuggerCheckpoint(1);
}

// This body lives here because turning a BitmapCache pointer into its base type needs the full
// class, which the header only declares.
render::BitmapCacheList* PlayerTextFields::bitmapCache() { return m_cache; }

PlayerTextSeams::PlayerTextSeams() = default;
// The destructor is defined where ClassicPlayerNames is complete, as the unique_ptr to it must be
// able to delete it.
PlayerTextSeams::~PlayerTextSeams() = default;

classic::ClassicPlayerServices* PlayerTextSeams::classicServices(PlayerAvmCore& core) {
  // Shared names win even if a record was made earlier; that record is kept but not returned.
  if (m_shared) return m_shared;
  if (!m_names) {
    // The record is made once, on the collector of the core that asks first, and later calls
    // return it whatever core they pass.
    m_names = std::make_unique<classic::ClassicPlayerNames>(core.gc());
    CorePlayer& player = core.parts().player;
    m_names->attachPlayer(&player.parts());
  }
  return m_names.get();
}

player::ScriptPlayer* PlayerTextSeams::playerWideMovie(PlayerAvmCore& core) {
  return core.parts().player.rootPlayer();
}

void PlayerTextSeams::release() {
  // Both sources are dropped. Another classicServices call after this would make a new record, so
  // release belongs after the last use.
  m_shared = nullptr;
  m_names.reset();
}

FieldDrawHost::FieldDrawHost(player::MoviePlayerSeam* player, text::Marigel* glyphs, PlayerTextFields* fields,
                             CompositingOf compositing)
    : MovieDrawHost(player, glyphs), m_glyphs(glyphs), m_fields(fields), m_compositing(compositing) {}

FieldDrawHost::~FieldDrawHost() = default;

player::IGPUCompositing* FieldDrawHost::gpuCompositing(render::Canvas* canvas) {
  return m_compositing ? m_compositing(canvas) : nullptr;
}

bool FieldDrawHost::textLineBounds(player::SObject* object, player::SRECT* out) {
  const TextSObject* line = TextLineObject::nodeDrawingOf(object);
  // A node that draws no text line answers false and leaves the output rectangle unwritten.
  if (!line) return false;
  *out = line->drawBounds();
  return true;
}

void FieldDrawHost::buildTextLineOutlines(player::SObject* object, const player::DrawState& state) {
  TextSObject* line = TextLineObject::nodeDrawingOf(object);
  if (!line) return;
  // Outlines are built even without the fields, then with a null device and no raster player,
  // whereas drawTextLine draws nothing in that case. The device is made once and serves later
  // lines too.
  if (m_fields && !m_lineDevice) m_lineDevice = m_fields->makeDevice();
  line->buildOutlines(object, state, m_lineDevice.get(), m_fields ? m_fields->rasterPlayer() : nullptr);
}

void FieldDrawHost::drawTextLine(player::SObject* object, render::RasterContext* context,
                                 player::DrawState& state, render::RColor* clipColor,
                                 player::DeviceTextTarget*) {
  TextSObject* line = TextLineObject::nodeDrawingOf(object);
  if (!line || !m_fields) return;
  if (!m_lineDevice) m_lineDevice = m_fields->makeDevice();
  // Both calls run for each line: device-font glyphs first, then embedded ones, which therefore
  // land on top.
  line->draw(context, state, clipColor, *m_lineDevice, *m_fields);
  line->drawEmbedded(object, context, state, clipColor, m_glyphs);
}

void FieldDrawHost::drawEditText(player::SObject* object, render::RasterContext* context,
                                 player::DrawState& state, render::RColor* clipColor,
                                 player::DeviceTextTarget*) {
  text::RichEdit* field = object->props().textEditor;
  if (!field) return;
  // An embedded-font field is drawn as a shape and must return here, or it would be painted a
  // second time through the temporary bitmap.
  if (field->embedFonts()) {
    field->addEmbeddedShape(context, clipColor, state.colorTransform, state.openLayers(), m_glyphs);
    return;
  }
  field->drawToTempBitmap(context, clipColor);
}

void FieldDrawHost::buildEditTextEdges(player::SObject* object, const player::DrawState& state) {
  text::RichEdit* field = object->props().textEditor;
  if (!field) return;
  render::REdge* edges = nullptr;
  render::RColor* fills = nullptr;
  // The node's edges are replaced only when the field hands over lists; on false the node keeps
  // what it had.
  if (field->takeOutlineLists(state.colorTransform, &edges, &fills)) object->setEdges(edges, fills);
}

}  // namespace velmora
