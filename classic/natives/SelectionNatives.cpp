// The classic selection natives (id 600): the selection of the focused
// text field (begin, end and caret, -1 without a focused field), its
// change, and the removal of the keyboard focus, through ClassicWindowHost
// and the display player's list.
//
// Invariant: the begin is never after the end, whatever the direction the
// selection was made in; the caret is the stored end.
#include <algorithm>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/natives/NativeConversions.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"

namespace classic {

namespace {

enum SelectionMethod : int32_t {
  kSelectionBegin = 0,
  kSelectionEnd = 1,
  kSelectionCaret = 2,
  kSelectionSetFocus = 4,
  kSelectionSet = 5,
};

// setFocus: one argument; null or undefined clears the focus of the
// window the calling timeline plays in.
void setFocusTarget(ClassicNativeCall* call) {
  CorePlayer* player = call->player->host().displayPlayer();
  player::DisplayList* window = player ? player->displayList() : nullptr;
  if (!call->timeline || !window) return;
  const ScriptAtom& target = call->arg(0);
  const bool clears = call->argc == 1 && (target.m_data == kAtomUndefined || target.m_data == kAtomNull);
  if (clears) window->setFocus(nullptr, player::DisplayList::kFocusByScript, true);
  ScriptAtom::setBoolean(call->result, clears);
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
