/*
 * Binds a button to its core node, builds its four state objects and asks the display list to show
 * the one its state number calls for. The constructor only finds or makes the node; the states are
 * read afterwards from the character's button records, where each shown character is placed for a
 * moment to obtain its script object. The objects of a state are gathered in depth order and
 * folded into a single one. Setters from script store first and then refresh, because the nodes
 * handed out by stateNodes come from the stored states. The state number itself lives in the
 * node's flags, not in this object.
 */
#include "binding/display/SimpleButtonClasses.h"

#include <vector>

#include "gc/containers/List.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/ContainerClasses.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/SpriteClasses.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/ButtonRecords.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The record bits of the four states, in state order.
constexpr uint8_t kStateBits[] = {player::kButtonRecordUp, player::kButtonRecordOver,
                                  player::kButtonRecordDown, player::kButtonRecordHitTest};

// One state's objects in ascending depth order; an object of a depth
// already held goes after it.
struct StateList {
  explicit StateList(gc::GC* gc) : objects(gc) {}
  void insert(int32_t depth, ScriptObject* object) {
    // With depths 1, 3, 3 held, a new 3 goes in at index 3 and a new 2 at index 1. Both lists take
    // the entry at the same index, so depths[i] stays the depth of objects[i].
    uint32_t at = 0;
    while (at < depths.size() && depths[at] <= depth) ++at;
    depths.insert(depths.begin() + at, depth);
    objects.insert(at, object);
  }
  gc::PointerList<ScriptObject*> objects;  // on the stack: its storage is reached
  std::vector<int32_t> depths;
};

}  // namespace

SimpleButtonObject::SimpleButtonObject(VTable* ivtable, ScriptObject* prototype)
    : InteractiveObject(ivtable, prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore* c = playerCore();
  if (player::SObject* node = coreObject()) {
    // Placed under an instance name: the parent's property of that name.
    player::SObject* parent = node->parent();
    DisplayObject* parentObject = ofNode(parent);
    // An automatic name gives null here, so a button that was not named by its author sets no
    // property on the parent.
    String* name = node->hasFlag(player::kAutomaticName) ? nullptr : seams().nameString(*c, node->name());
    // A parent that refuses the name (a sealed class without the
    // property) leaves the button unnamed but built; the queued-scripts
    // pass makes the same assignment after the construction and reports
    // the refusal there.
    if (parentObject && name) {
      const Utf8StringCopy text(name);
      runProtected(
          c, [&] { top->setPublicProperty(parentObject->asAtom(), text.c_str(), asAtom()); },
          [](Exception*) {});
    }
  } else {
    // The character linked to the class wins; the shared script button is only the fallback. If
    // neither yields a node the button stays unbound, and building or showing states then returns
    // early.
    player::CharacterDefinition* character = top->findInMovies(traits(), player::kButtonCharacter);
    if (!character)
      character = seams().scriptCharacter(top->currentScriptPlayer(), player::kScriptButtonId,
                                          player::kButtonCharacter);
    if (character) {
      if (player::SObject* node = c->createSObject(this, character, nullptr, top)) bindCoreObject(node);
    }
  }
}

SimpleButtonObject::~SimpleButtonObject() {
  for (ScriptObject*& state : m_states) gc::releaseRCPointer(&state);
}

// ---- building the states ----

void SimpleButtonObject::buildStatesFromCharacter() {
  player::SObject* node = coreObject();
  player::CharacterDefinition* character = node ? node->character() : nullptr;
  // A character without data leaves all four states null and shows nothing; they are then filled
  // by the setters alone.
  if (!character || !character->data || character->dataLength <= 0) return;
  player::DisplayList* list = node->getDisplayList();
  if (!list) list = playerCore()->parts().state.displayList;
  PlayerAvmCore* c = playerCore();
  StateList up(gc()), over(gc()), down(gc()), hitTest(gc());
  StateList* states[kStateCount] = {&up, &over, &down, &hitTest};
  {
    player::ButtonRecordReader records(*character, true);
    while (records.next()) {
      const player::ButtonRecord& record = records.record();
      player::CharacterDefinition* shown =
          character->movie ? character->movie->findCharacter(record.characterId) : nullptr;
      // A record whose character is not found is skipped on its own; the records after it are
      // still read.
      if (!shown || !list) continue;
      player::PlaceObjectRecord place;
      place.flags = player::kPlaceHasCharacter | player::kPlaceHasMatrix | player::kPlaceHasColorTransform;
      if (record.filters) {
        place.flags |= player::kPlaceHasFilterList;
        place.filters = record.filters;
      }
      place.character = shown;
      place.matrix = record.matrix;
      place.colorTransform = record.colorTransform;
      place.blendMode = record.blendMode;
      // The child is placed relative to the button: a node at depth 5 and a record of depth 2 give
      // 7. The sorting below uses the record's own depth, which gives the same order.
      place.depth = node->depth() + record.depth;
      for (int32_t state = 0; state < kStateCount; ++state) {
        // A record can belong to several states. One with the up and over bits is placed twice, so
        // each state receives the script object of its own placement.
        if (!(record.flags & kStateBits[state])) continue;
        player::SObject* child = list->placeObject(node, place);
        if (!child) continue;
        ScriptObject* object = c->createScriptObject(child, false);
        if (object) states[state]->insert(record.depth, object);
        // The placement served only to create the script object. It is undone before the next
        // state places the same record at the same depth, and also when no object was created.
        list->removeObject(child, false);
      }
    }
    // Thrown before any state is stored, so damaged records leave all four states null even if
    // some records were read well.
    if (records.damaged()) toplevel()->throwVerifyError(kCorruptByteCode);
  }
  for (int32_t state = 0; state < kStateCount; ++state) {
    const gc::PointerList<ScriptObject*>& objects = states[state]->objects;
    // makeStateObject takes a contiguous span, so the pointers are copied out. The vector does not
    // keep the objects alive; the lists on the stack do, and they must outlive this loop.
    std::vector<ScriptObject*> held(objects.length());
    for (uint32_t i = 0; i < objects.length(); ++i) held[i] = objects[i];
    storeState(State(state), makeStateObject(this, held));
  }
  // Comes after all four stores, since showing a state looks up the stored objects.
  updateButtonState(1, false);
}

ScriptObject* SimpleButtonObject::makeStateObject(SimpleButtonObject* button,
                                                  std::span<ScriptObject* const> objects) {
  // A lone object is used as it is, without a wrapper. Objects of depths 1, 4 and 9 become the
  // children of one Sprite in that order.
  if (objects.size() == 1) return objects[0];
  auto* top = static_cast<PlayerToplevel*>(button->toplevel());
  auto* sprite = static_cast<SpriteObject*>(top->constructWithSignature(top->getClassById(p::cls::Sprite)));
  for (ScriptObject* object : objects) sprite->addChild(object);
  return sprite;
}

// ---- showing a state ----

int32_t SimpleButtonObject::shownState() const {
  player::SObject* node = coreObject();
  // The number sits in the flags from bit 13 up, so state 3 is held as 0x6000. An unbound button
  // answers 0, which matches none of the setters' tests.
  return node ? int32_t((node->flags() & player::kButtonStateMask) >> 13) : 0;
}

void SimpleButtonObject::updateButtonState(int32_t state, bool force) {
  player::SObject* node = coreObject();
  if (!node) return;
  player::DisplayList* list = node->getDisplayList();
  // A node without a display list of its own falls back to the player's, as in
  // buildStatesFromCharacter.
  if (!list) list = playerCore()->parts().state.displayList;
  if (list) list->setButtonState(node, state, force);
}

int32_t SimpleButtonObject::stateNodes(player::SObject* button, bool localMode, player::SObject** out) {
  auto* object = button ? dynamic_cast<SimpleButtonObject*>(ofNode(button)) : nullptr;
  if (!object) return 0;
  auto nodeOf = [](ScriptObject* state) {
    auto* display = static_cast<DisplayObject*>(state);
    return display ? display->coreObject() : nullptr;
  };
  if (!localMode) {
    // out[0] is written even when the answer is 0, and is null then.
    out[0] = nodeOf(object->m_states[kHitTest]);
    return out[0] ? 1 : 0;
  }
  // The state numbers 0 to 2 serve as indexes, so out needs room for three. The count is 3 even
  // when some states are unset; their entries are null, and the caller has to test them.
  for (int32_t state = kUp; state <= kDown; ++state) out[state] = nodeOf(object->m_states[state]);
  return 3;
}

void SimpleButtonObject::storeState(State which, ScriptObject* value) {
  gc::writeBarrierRC(&m_states[which], value);
}

void SimpleButtonObject::setUpState(ScriptObject* value) {
  storeState(kUp, value);
  // The state number does not change here, only the object behind it, so the update has to be
  // forced to replace the child shown.
  if (shownState() == 1) updateButtonState(1, true);
}

void SimpleButtonObject::setOverState(ScriptObject* value) {
  storeState(kOver, value);
  if (shownState() == 2) updateButtonState(2, true);
  // The over object is also what state 4 shows, so both numbers are tested.
  if (shownState() == 4) updateButtonState(4, true);
}

void SimpleButtonObject::setDownState(ScriptObject* value) {
  storeState(kDown, value);
  if (shownState() == 3) updateButtonState(3, true);
}

// No refresh is needed, because this state is never the one shown.
void SimpleButtonObject::setHitTestState(ScriptObject* value) { storeState(kHitTest, value); }

void SimpleButtonObject::_updateButton() { updateButtonState(1, false); }

// ---- flags ----

AotBool SimpleButtonObject::enabled() { return readClassicFlag(this, ClassicFlag::kEnabled, true); }

void SimpleButtonObject::setEnabled(AotBool value) { writeClassicFlag(this, ClassicFlag::kEnabled, value); }

AotBool SimpleButtonObject::useHandCursor() {
  return readClassicFlag(this, ClassicFlag::kUseHandCursor, true);
}

void SimpleButtonObject::setUseHandCursor(AotBool value) {
  writeClassicFlag(this, ClassicFlag::kUseHandCursor, value);
}

AotBool SimpleButtonObject::trackAsMenu() {
  player::SObject* node = coreObject();
  const player::CharacterDefinition* character = node ? node->character() : nullptr;
  // The kind is tested before the button flags are read, since they belong to button characters
  // only. Without such a character the default is false.
  const bool flagged = character && character->kind == player::kButtonCharacter &&
                       (character->kindData.button.buttonFlags & player::kTrackAsMenuFlag) != 0;
  return readClassicFlag(this, ClassicFlag::kTrackAsMenu, flagged);
}

void SimpleButtonObject::setTrackAsMenu(AotBool value) {
  writeClassicFlag(this, ClassicFlag::kTrackAsMenu, value);
}

bool SimpleButtonObject::getTabEnabled() { return readClassicFlag(this, ClassicFlag::kTabEnabled, true); }

// ---- the shared sound transform ----

ScriptObject* SimpleButtonObject::soundTransform() {
  double values[5];
  // The host keeps the five values as integer percentages; script sees them converted to doubles.
  soundTransformFromPercent(coreObject()->host()->buttonSoundTransform(), values);
  return seams().newSoundTransform(static_cast<PlayerToplevel*>(toplevel()), values);
}

void SimpleButtonObject::setSoundTransform(ScriptObject* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!value) top->throwTypeError(kNullParameterError, core()->internLatin1("sndTransform"));
  double values[5];
  // All five values are read before the host is written, so an exception while reading leaves the
  // shared transform unchanged.
  seams().readSoundTransform(top, value, values);
  int32_t percent[5];
  soundTransformToPercent(values, percent);
  coreObject()->host()->setButtonSoundTransform(percent);
}

// ---- the class object ----

ScriptObject* SimpleButtonClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // createSized also runs completeConstruction, which builds the states; an instance made by the
  // constructor alone would have none.
  return ScriptObject::createSized<SimpleButtonObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
