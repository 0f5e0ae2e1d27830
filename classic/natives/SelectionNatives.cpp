// The classic selection natives (id 600): the selection of the focused
// text field (begin, end and caret, -1 without a focused field), its
// change, the focused object's target path and moving the keyboard focus
// by target path, by the variable a text field is bound to, or away,
// through ClassicWindowHost and the display player's list.
//
// Invariant: the begin is never after the end, whatever the direction the
// selection was made in; the caret is the stored end. The focus moves only
// to a node the running code may reach by its path, of a kind that takes
// the focus in its movie's version.
#include <algorithm>
#include <string>

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/NativeConversions.h"
#include "classic/paths/TargetPaths.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace classic {

namespace {

enum SelectionMethod : int32_t {
  kSelectionBegin = 0,
  kSelectionEnd = 1,
  kSelectionCaret = 2,
  kSelectionFocusPath = 3,
  kSelectionSetFocus = 4,
  kSelectionSet = 5,
};

// From this movie version a clip takes the focus by its own right, before
// it only the first button in it does.
constexpr int32_t kClipFocusVersion = 6;
// The focus-state bits: the native text input edits, script moved the focus.
constexpr uint8_t kFocusStateEditing = 1, kFocusStateMovedByScript = 2;

player::DisplayList* selectionWindow(ClassicNativeCall* call) {
  const ClassicDisplay* display = call->player->host().display();
  return display && call->timeline ? display->displayList() : nullptr;
}

bool isSpriteNode(const player::SObject* node) {
  return node->kind() == player::kSpriteCharacter || node->kind() == player::kLoadedMovieRoot;
}

// The first button at or below the node, depth first.
player::SObject* firstButtonNode(player::SObject* node) {
  if (node->kind() == player::kButtonCharacter) return node;
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling())
    if (player::SObject* found = firstButtonNode(child)) return found;
  return nullptr;
}

int32_t timelineMovieVersion(player::ScriptThread* timeline) {
  player::ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
  return movie ? movie->version : 0;
}

// The clip's "focusEnabled", read from its node's script object or from
// its timeline's classic object.
bool focusEnabled(ClassicNativeCall* call, player::SObject* node) {
  if (node->readScriptProperty("focusEnabled", false)) return true;
  ScriptObject* object = timelineObjectOf(call, node->timeline());
  HeldAtom value;
  return object && call->player->calls().getVariableNamed(object, "focusEnabled", value.atom, 0, nullptr) &&
         call->player->calls().atomToBoolean(value.atom);
}

// The node that takes the focus for the node a path named; null when it
// takes none in its movie's version.
player::SObject* focusableNode(ClassicNativeCall* call, player::SObject* node, int32_t version) {
  if (version < kClipFocusVersion)
    return node->kind() == player::kEditTextCharacter ? node : firstButtonNode(node);
  if (isSpriteNode(node)) return node->actsAsButton() || focusEnabled(call, node) ? node : nullptr;
  const bool takesFocus =
      node->kind() == player::kEditTextCharacter || node->kind() == player::kButtonCharacter;
  return takesFocus ? node : nullptr;
}

// The node of the text field bound to the variable the text names from the
// calling timeline; null: none.
player::SObject* boundFieldNode(ClassicNativeCall* call, const char* text) {
  TargetPaths* paths = targetPathsOf(call);
  std::string full;
  if (!paths || !paths->variableFullPath(call->timeline, text, full)) return nullptr;
  for (BoundTextField* field = paths->editTexts().fieldsOf(full.c_str()); field; field = field->nextBinding)
    if (player::SObject* node = field->displayObject()) return node;
  return nullptr;
}

// setFocus: one argument; null or undefined clears the focus of the
// window the calling timeline plays in, a path or a bound variable moves
// it there.
void setFocusTarget(ClassicNativeCall* call) {
  player::DisplayList* window = selectionWindow(call);
  if (!window) return;
  ScriptAtom::setBoolean(call->result, false);
  if (call->argc != 1) return;
  const ScriptAtom& target = call->arg(0);
  player::SObject* focus = nullptr;
  if (target.m_data != kAtomUndefined && target.m_data != kAtomNull) {
    NativeText text(call->player->calls().atomToNewText(target));
    if (!text.text) return;
    if (player::ScriptThread* timeline = findTargetTimeline(call, text.text)) {
      player::SObject* node = displayNodeOf(call, timeline);
      focus = node ? focusableNode(call, node, timelineMovieVersion(timeline)) : nullptr;
    } else if (player::SObject* field = boundFieldNode(call, text.text)) {
      focus = focusableNode(call, field, field->movieVersion());
    }
    if (!focus) return;
  }
  window->setFocus(focus, player::DisplayList::kFocusByScript, true);
  if (ClassicWindowHost* host = call->player->host().windowHost()) {
    const uint8_t state = host->focusState();
    if (state & kFocusStateEditing) host->setFocusState(state | kFocusStateMovedByScript);
  }
  ScriptAtom::setBoolean(call->result, true);
}

void setPathResult(ClassicNativeCall* call, const std::string& path, int32_t version) {
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::initStringFromText(call->result, services, path.c_str(), version);
}

// The sprite a focus rectangle's node lies in: its first sprite ancestor.
player::SObject* spriteAbove(player::SObject* node) {
  for (player::SObject* up = node->parent(); up; up = up->parent()) {
    if (!up->character()) return nullptr;
    if (isSpriteNode(up)) return up;
  }
  return nullptr;
}

// The focused object's dotted target path: a named clip's of version 6 and
// later, a text field's bound variable, else the sprite the focus
// rectangle's node lies in; null without any.
void focusTargetPath(ClassicNativeCall* call) {
  ScriptAtom::setNull(call->result);
  player::DisplayList* window = selectionWindow(call);
  TargetPaths* paths = targetPathsOf(call);
  if (!window || !paths) return;
  std::string path;
  if (player::SObject* focus = window->focusObject()) {
    // Only a sprite's node plays a timeline of its own (a field's or a
    // button's here is just its classic object's).
    player::ScriptThread* timeline = isSpriteNode(focus) ? focus->timeline() : nullptr;
    const int32_t version = timelineMovieVersion(timeline);
    if (timeline && focus->name() != player::kNoName && version >= kClipFocusVersion &&
        paths->getTargetPath(path, timeline, '.', false))
      return setPathResult(call, path, version);
    ClassicWindowHost* host = call->player->host().windowHost();
    path = host ? host->boundFieldPath(focus) : std::string();
    if (!path.empty()) setPathResult(call, path, focus->movieVersion());
    return;
  }
  player::SObject* marked = window->focusRectOwner();
  if (!marked || window->m_focusRect.xmin == player::kEmptyCoord) return;
  player::SObject* sprite = spriteAbove(marked);
  if (sprite && sprite->timeline() && paths->getTargetPath(path, sprite->timeline(), '.', false))
    setPathResult(call, path, sprite->movieVersion());
}

}  // namespace

void selectionNatives(ClassicNativeCall* call) {
  ClassicWindowHost* host = call->player->host().windowHost();
  int32_t start = -1, end = -1;
  const bool focused = host && host->focusedFieldSelection(&start, &end);
  if (!focused) start = end = -1;
  ClassicCalls& calls = call->player->calls();
  switch (call->methodIndex) {
    case kSelectionBegin:
    case kSelectionEnd:
    case kSelectionCaret: {
      const int32_t answers[] = {std::min(start, end), std::max(start, end), end};
      ScriptAtom::setNumber(call->result, answers[call->methodIndex], calls.services());
      return;
    }
    case kSelectionFocusPath:
      focusTargetPath(call);
      return;
    case kSelectionSetFocus:
      setFocusTarget(call);
      return;
    case kSelectionSet:
      if (call->argc == 2 && focused)
        host->setFocusedFieldSelection(nativeInteger(calls, call->arg(0)),
                                       nativeInteger(calls, call->arg(1)));
      return;
    default:
      return;
  }
}

}  // namespace classic
