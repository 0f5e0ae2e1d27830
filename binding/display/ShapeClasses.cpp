// Shape's node and lazy Graphics, and the construction checks of MorphShape
// and StaticText (see ShapeClasses.h).
#include "binding/display/ShapeClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/text/TextField.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/GraphicsClasses.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The shape data of the script-shape character: bounds, style tables and
// records all empty.
constexpr uint8_t kEmptyShapeRecord[16] = {};

}  // namespace

ShapeObject::ShapeObject(VTable* ivtable, ScriptObject* prototype) : DisplayObject(ivtable, prototype) {
  // A node bound by the base constructor is a placed one with its own character, so nothing is
  // made for it.
  if (coreObject()) return;
  auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
  // Without a current code context the movie is null, and the character is still asked for with
  // that null.
  player::ScriptPlayer* movie = context ? context->movie : nullptr;
  player::CharacterDefinition* character =
      seams().scriptCharacter(movie, player::kScriptShapeId, player::kShapeCharacter);
  if (!character) return;
  // The character is shared, so only the first Shape that finds it without data fills it in; later
  // ones see the pointer set. The 16 zero bytes have static storage, so the character can keep
  // pointing at them.
  if (!character->data) {
    character->data = kEmptyShapeRecord;
    character->dataLength = int32_t(sizeof kEmptyShapeRecord);
  }
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (player::SObject* node = playerCore()->createSObject(this, character, nullptr, top))
    bindCoreObject(node);
}

ShapeObject::~ShapeObject() { gc::releaseRCPointer(&m_graphics); }

ScriptObject* ShapeObject::graphics() {
  // The field doubles as the mark that the Graphics exists: the barrier stores and counts the new
  // object, and later reads skip createGraphicsFor.
  if (!m_graphics) gc::writeBarrierRC(&m_graphics, createGraphicsFor(this));
  return m_graphics;
}

MorphShapeObject::MorphShapeObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype) {
  checkInstantiable(p::cls::MorphShape);
}

StaticTextObject::StaticTextObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype) {
  checkInstantiable(p::cls::StaticText);
}

}  // namespace velmora
