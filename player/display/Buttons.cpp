// Buttons: the trackers' state machine (idle, over and up, over and down,
// out and down), the transitions between those states, what a button
// shows in each display state and what a transition queues and plays.
// Classic buttons place the records of their state as children; script
// buttons swap their SimpleButton's state objects; sprites that act as
// buttons jump to their "_up", "_over" and "_down" frames (ActionScript 3)
// or receive the clip event (classic).
//
// Invariants: actions are only queued on the player's main list, never
// run here; button and condition records are read with the bounded
// SParser, and an offset or a record that leaves the button's data ends
// the walk. Placing and removing children runs script, so a transition
// looks its objects up again (the weak reference, the list's mouse-target
// slot) before it records them.
#include <algorithm>

#include "player/display/ActionList.h"
#include "player/display/ButtonRecords.h"
#include "player/display/SoundStarter.h"
#include "player/display/DisplayList.h"
#include "player/movie/ClipEvents.h"
#include "player/movie/SParser.h"
#include "player/movie/ScriptThread.h"

namespace player {
namespace {

constexpr int32_t kIdle = 1, kOverUp = 2, kOverDown = 3, kOutDown = 4;

// One transition, indexed by its number: the clip event it raises, the
// menu flag passed along, the tracker state it leaves, the frame label a
// script sprite jumps to (dragOut leaves for "_up" when tracked as a menu,
// else for "_over") and the DefineButtonSound slot of its sound (-1: none).
struct Transition {
  uint32_t event;
  bool menu;
  int32_t nextState;
  const char* label;
  int32_t soundSlot;
};
constexpr Transition kTransitions[kButtonTransitionCount] = {
    {kClipEventRollOver, false, kOverUp, "_over", 1},     // 0 idle to over-up
    {kClipEventRollOut, false, kIdle, "_up", 0},          // 1 over-up to idle
    {kClipEventPress, false, kOverDown, "_down", 2},      // 2 over-up to over-down
    {kClipEventRelease, false, kOverUp, "_over", 3},      // 3 over-down to over-up
    {kClipEventDragOut, false, kOutDown, "_over", -1},    // 4 over-down to out-down
    {kClipEventDragOver, false, kOverDown, "_down", -1},  // 5 out-down to over-down
    {kClipEventReleaseOutside, false, kIdle, "_up", 0},   // 6 out-down to idle
    {kClipEventDragOver, true, kOverDown, "_down", 1},    // 7 idle to over-down
    {kClipEventDragOut, true, kIdle, "_up", 0},           // 8 over-down to idle
};

// The record flag a display state shows (states above 5 show what 5 shows: nothing).
uint8_t recordsShown(int32_t state) {
  static constexpr uint8_t kShown[] = {
      0, kButtonRecordUp, kButtonRecordOver, kButtonRecordDown, kButtonRecordOver, 0};
  return kShown[std::clamp(state, 0, 5)];
}

int32_t storedState(const SObject* button) { return int32_t((button->flags() & kButtonStateMask) >> 13); }

bool isClip(const SObject* object) {
  return object->kind() == kSpriteCharacter || object->kind() == kLoadedMovieRoot;
}

bool isTransition(ButtonTransition transition) {
  return int32_t(transition) >= 0 && int32_t(transition) < kButtonTransitionCount;
}

const Transition& stepOf(ButtonTransition transition) { return kTransitions[int32_t(transition)]; }

// A reader over a span of a movie's bytes, its end the span's end.
void attachSpan(SParser* reader, std::span<const uint8_t> bytes) {
  reader->attach(bytes, 0, int32_t(bytes.size()));
}

bool overran(const SParser& reader, size_t length) {
  return reader.hasError() || reader.position() < 0 || size_t(reader.position()) > length;
}

}  // namespace

bool DisplayList::trackerIsSecondary(int32_t trackerIndex) const {
  return trackerIndex == 1 && m_player->playerRole().effectiveMovieVersion() >= 9;
}

bool DisplayList::trackButton(SObject* object, bool mouseDown, int32_t trackerIndex) {
  if (!m_refs) return false;
  if (object && object->runsActionScript3() && !objectIsAncestor(object, root())) return false;
  const bool secondary = trackerIsSecondary(trackerIndex);
  bool ranAny = false;
  // A second pass enters the object from idle when the first left the
  // tracker empty; one is enough, so a transition that cannot complete
  // (no view) never loops.
  for (int32_t pass = 0; pass < 2; ++pass) {
    ButtonTracker& t = tracker(secondary);
    SObject* tracked = t.tracked();
    if (!tracked) t.empty();
    m_refs->mouseTarget = object;
    bool ran = true;
    switch (t.state) {
      case kIdle:
        ran = object && (!mouseDown || object->trackAsMenu());
        if (ran)
          doButtonTransition(object,
                             mouseDown ? ButtonTransition::kIdleToOverDown : ButtonTransition::kIdleToOverUp,
                             trackerIndex);
        break;
      case kOverUp:
        if (object != tracked) {
          doButtonTransition(tracked, ButtonTransition::kOverUpToIdle, trackerIndex);
        } else if (mouseDown) {
          doButtonTransition(object, ButtonTransition::kOverUpToOverDown, trackerIndex);
        } else {
          ran = false;
        }
        break;
      case kOverDown:
        if (object != tracked) {
          doButtonTransition(tracked,
                             tracked->trackAsMenu() ? ButtonTransition::kOverDownToIdle
                                                    : ButtonTransition::kOverDownToOutDown,
                             trackerIndex);
        } else if (!mouseDown) {
          doButtonTransition(object, ButtonTransition::kOverDownToOverUp, trackerIndex);
        } else {
          ran = false;
        }
        break;
      case kOutDown:
        if (object == tracked) {
          doButtonTransition(object, ButtonTransition::kOutDownToOverDown, trackerIndex);
        } else if (!mouseDown) {
          doButtonTransition(tracked, ButtonTransition::kOutDownToIdle, trackerIndex);
        } else {
          ran = false;
        }
        break;
      default:
        ran = false;
        break;
    }
    // The slot is cleared when the object went away during the transition.
    SObject* stillThere = m_refs->mouseTarget;
    m_refs->mouseTarget = nullptr;
    if (!stillThere || (object && !object->readScriptProperty("enabled", true))) object = nullptr;
    ranAny = ranAny || ran;
    if (!ran || !object || tracker(secondary).tracked()) break;
  }
  return ranAny;
}

void DisplayList::doButtonTransition(SObject* object, ButtonTransition transition, int32_t trackerIndex) {
  if (!object || !isTransition(transition)) return;
  const bool enabled = object->readScriptProperty("enabled", true);
  if (!m_displayContext) return;
  const bool secondary = trackerIsSecondary(trackerIndex);
  tracker(secondary).state = stepOf(transition).nextState;
  gc::GCWeakRef* alive = gc::GC::getWeakRef(object);
  if (enabled) {
    int32_t shown = tracker(secondary).state;
    bool runs = true;
    if (object->movieVersion() >= 9 && tracker(!secondary).tracked() == object) {
      // The other tracker holds the same button: only one of them acts.
      if (transition == ButtonTransition::kIdleToOverUp || transition == ButtonTransition::kOverUpToIdle ||
          transition == ButtonTransition::kOutDownToIdle) {
        runs = false;
      } else {
        if (transition == ButtonTransition::kOverDownToIdle) {
          transition = ButtonTransition::kOverDownToOverUp;
          shown = kOverUp;
        }
        runs = tracker(!secondary).state != kOverDown;
      }
    }
    if (runs) {
      setButtonState(object, shown, false);
      if (alive->get()) runButtonTransition(object, transition);
    }
  } else {
    tracker(secondary).state = kIdle;
    setButtonState(object, kIdle, false);
  }
  ButtonTracker& t = tracker(secondary);
  if (t.state == kIdle || !alive->get()) {
    t.empty();
  } else {
    track(secondary, object, t.state);
  }
}

void DisplayList::setButtonState(SObject* button, int32_t state, bool force) {
  if (!button || button->actsAsButton() || button->kind() != kButtonCharacter) return;
  const int32_t old = storedState(button);
  if (state == old && !force) return;
  gc::GCWeakRef* alive = gc::GC::getWeakRef(button);
  if (button->runsActionScript3()) {
    if (!showScriptButtonState(button, state)) return;
  } else {
    showButtonRecords(button, old, state);
  }
  if (!alive->get()) return;
  button->clearFlags(kButtonStateMask);
  button->setFlags((uint32_t(state) << 13) & kButtonStateMask);
}

// Two passes over the records: the first removes what the old state showed
// and the new one does not, the second places what only the new one shows.
void DisplayList::showButtonRecords(SObject* button, int32_t oldState, int32_t newState) {
  const CharacterDefinition* character = button->character();
  if (!character) return;
  gc::GCWeakRef* alive = gc::GC::getWeakRef(button);
  const bool version8 = button->movieVersion() >= 8;
  const uint8_t oldShown = recordsShown(oldState), newShown = recordsShown(newState);
  const int32_t baseDepth = button->depth();
  {
    ButtonRecordReader records(*character, version8);
    while (records.next() && alive->get()) {
      const uint8_t flags = records.record().flags;
      if ((flags & oldShown) && !(flags & newShown))
        removeObjectAtDepth(button, baseDepth + records.record().depth);
    }
  }
  // DefineButton's records take their colour transforms one by one from the
  // button's DefineButtonCxform data while it lasts.
  SParser transforms;
  const std::span<const uint8_t> cxform = character->tagCode == kDefineButtonTag
                                              ? m_player->contentRole().buttonCxformData(character)
                                              : std::span<const uint8_t>();
  attachSpan(&transforms, cxform);
  bool transformsLeft = !cxform.empty();
  ButtonRecordReader records(*character, version8);
  while (records.next() && alive->get()) {
    const ButtonRecord& record = records.record();
    ColorTransform xform = record.colorTransform;
    if (transformsLeft) {
      ColorTransform read{};
      transforms.readColorTransformChecked(&read, false);
      transformsLeft = !overran(transforms, cxform.size());
      if (transformsLeft) xform = read;
    }
    if (!(record.flags & newShown) || (record.flags & oldShown)) continue;
    CharacterDefinition* shown = m_player->hitRole().movieCharacter(character->movie, record.characterId);
    if (!shown || shown == character) continue;
    PlaceObjectRecord place;
    place.flags = kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform;
    if (record.filters) {
      place.flags |= kPlaceHasFilterList;
      place.filters = record.filters;
    }
    place.character = shown;
    place.matrix = record.matrix;
    place.colorTransform = xform;
    place.blendMode = record.blendMode;
    place.depth = baseDepth + record.depth;
    placeObject(button, place);
  }
}

// The SimpleButton's children give way to the state object of the state:
// over for 2 and 4, down for 3, up for every other state.
bool DisplayList::showScriptButtonState(SObject* button, int32_t state) {
  SObject* states[3] = {};
  if (m_player->scriptRole().buttonStateObjects(button, true, states) == 0) return false;
  if (button->hasFlag(kChildChainChanged)) button->buildChildArray();
  int32_t children = 0;
  for (SObject* child = button->firstChild(); child; child = child->nextSibling()) ++children;
  for (int32_t i = 0; i < children; ++i) {
    SObject* first = button->firstChild();
    if (!first) break;
    removeObject(first, true);
  }
  SObject* shown = state == kOverUp || state == kOutDown ? states[1]
                   : state == kOverDown                  ? states[2]
                                                         : states[0];
  if (!shown) return true;
  insertChildAt(button, shown, children, true);
  if (isClip(shown)) m_player->scriptRole().restartContainer(shown);
  return true;
}

void DisplayList::runButtonTransition(SObject* object, ButtonTransition transition) {
  if (!object || !isTransition(transition)) return;
  const Transition& step = stepOf(transition);
  if (isClip(object)) {
    ScriptThread* timeline = object->timeline();
    if (!timeline) return;
    if (!object->runsActionScript3()) {
      m_player->timelineRole().dispatchClipEvent(timeline, step.event, step.menu);
      return;
    }
    if (!object->actsAsButton()) return;
    const int32_t frame = m_player->timelineRole().findLabelFrame(timeline, step.label);
    if (frame >= 0) m_player->timelineRole().gotoFrameAndStop(timeline, frame);
    return;
  }
  if (object->kind() != kButtonCharacter || !object->character()) return;
  gc::GCWeakRef* alive = gc::GC::getWeakRef(object);
  if (!object->runsActionScript3()) queueButtonActions(object, transition);
  if (alive->get()) startButtonSound(object, transition);
}

namespace {

// Queues the action block at an offset of the button's data on the main
// list, for the button's parent timeline.
void queueButtonBlock(ActionList* main, const CharacterDefinition& character, ScriptThread* target,
                      int32_t from) {
  if (!main) return;
  const int32_t length = character.data ? std::max(0, character.dataLength) : 0;
  main->queueAction(character.data + from, character.fileOffset + from, target, kActionBlock, nullptr,
                    nullptr, length - from);
}

}  // namespace

void DisplayList::queueButtonActions(SObject* button, ButtonTransition transition) {
  const CharacterDefinition* character = button->character();
  ActionList* main = m_player->queueRole().mainActionList();
  ScriptThread* target = button->parent() ? button->parent()->timeline() : nullptr;
  const int32_t length = character->data ? std::max(0, character->dataLength) : 0;
  const auto queue = [&](int32_t from) { queueButtonBlock(main, *character, target, from); };
  if (character->tagCode == kDefineButton2Tag) {
    forEachButtonCondition(*character, [&](uint16_t conditions, int32_t from) {
      if (conditions & (1u << int32_t(transition))) queue(from);
    });
  } else if (character->tagCode == kDefineButtonTag && transition == ButtonTransition::kOverDownToOverUp) {
    ButtonRecordReader records(*character, button->movieVersion() >= 8);
    while (records.next()) {
    }
    if (!records.damaged() && records.position() < length) queue(records.position());
  }
  if (m_player->treeRole().movieVersionOf(character->movie) < 6) return;
  // A button with a timeline of its own tells its script object's handler.
  ScriptThread* own = button->timeline();
  const uint32_t event = stepOf(transition).event;
  if (main && own && own != target && (m_player->hitRole().timelineClipEvents(own) & event))
    main->queueAction(nullptr, 0, own, clipEventIndex(event), nullptr, nullptr, kUnboundedLength);
}

bool DisplayList::queueButtonKeyPress(SObject* button, int32_t keyValue) {
  // A sprite acting as a button runs its key-press clip event.
  if (button->kind() != kButtonCharacter) {
    ScriptThread* timeline = button->timeline();
    return button->actsAsButton() && timeline && timeline->behaviorList &&
           timeline->behaviorList->runEvent(kClipEventKeyPress, keyValue, false, nullptr);
  }
  const CharacterDefinition* character = button->character();
  ActionList* main = m_player->queueRole().mainActionList();
  if (!main || !character) return false;
  ScriptThread* target = button->parent() ? button->parent()->timeline() : nullptr;
  bool queued = false;
  forEachButtonCondition(*character, [&](uint16_t conditions, int32_t from) {
    if (buttonKeyPressCode(conditions) != keyValue) return;
    queueButtonBlock(main, *character, target, from);
    queued = true;
  });
  return queued;
}

// DefineButtonSound data: four slots, each a sound id and, when the id is
// not 0, a SOUNDINFO record.
void DisplayList::startButtonSound(SObject* button, ButtonTransition transition) {
  const int32_t slot = stepOf(transition).soundSlot;
  if (slot < 0) return;
  const CharacterDefinition* character = button->character();
  const std::span<const uint8_t> data = m_player->contentRole().buttonSoundData(character);
  if (data.empty()) return;
  SParser reader;
  attachSpan(&reader, data);
  for (int32_t i = 0; i < slot; ++i) {
    if (reader.getWord() != 0) reader.readSoundInfo(nullptr);
  }
  const uint16_t id = reader.getWord();
  if (id == 0 || overran(reader, data.size())) return;
  CharacterDefinition* sound = m_player->hitRole().movieCharacter(character->movie, id);
  if (!sound || sound->kind != kSoundCharacter) return;
  SoundInfo info{};
  reader.readSoundInfo(&info);
  if (overran(reader, data.size())) return;
  if (SoundStarter* mix = m_player->contentRole().soundMix())
    mix->addChannel(sound, info, m_player->treeRole().movieVersionOf(character->movie),
                    m_player->buttonSoundTransform());
}

}  // namespace player
