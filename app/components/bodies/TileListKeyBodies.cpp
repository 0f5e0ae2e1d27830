// The tile list's keyboard members: the key handler that stops every key,
// the two movers that turn a navigation key into a new index in the grid,
// and the selection step that makes it the selection (a Shift range from
// the anchor, the first entry) and reveals it. Index arithmetic is in
// Numbers; an index outside the items (a negative one arrives as a large
// unsigned value) is rejected, never clamped, but for the keys that clamp.
#include <cmath>
#include <cstdint>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "app/components/bodies/ListBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

using namespace components;
using namespace lists;

// The movers compare their unsigned code with these values, so they must stay equal to the codes
// the key event reports.
enum Key : uint32_t {
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40
};

double selectedIndexOf(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyInt(env, mn::SelectableList_get_selectedIndex, self);
}

// The index travels as an unsigned value, so -2 arrives as 4294967294 and fails the range test in
// the selection step. The scroll comes second, because it follows the selection that step leaves.
void select(MethodEnv* env, ScriptObject* self, double index, AotBool shift, AotBool ctrl) {
  callVoid(env, mn::TileList_doKeySelection, self, uint32_t(uintOf(env, index)), shift, ctrl);
  callVoid(env, mn::SelectableList_scrollToSelected, self);
}

}  // namespace

void Methods::TileList_keyDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!event) aotThrowNullReceiver(env);
  // Stopped before the selectable test, so a list that allows no selection still keeps its keys
  // from listeners further up.
  callVoid(env, mn::stopPropagation, event);
  if (aotGetPropertyBoolean(env, mn::SelectableList_get_selectable, self) != 1) return;
  const double code = numberOf(env, event, mn::keyCode);
  // Without multiple selection both modifiers go on as 0, and a Shift move replaces the selection
  // like a plain one.
  const bool multiple = atomToBoolean(slotOf(self, slot::SelectableList__allowMultipleSelection));
  const AotBool shift = AotBool(aotGetPropertyBoolean(env, mn::shiftKey, event) == 1 && multiple);
  const AotBool ctrl = AotBool(aotGetPropertyBoolean(env, mn::ctrlKey, event) == 1 && multiple);
  const uint32_t key = uint32_t(uintOf(env, code));
  const bool across = [&] {
    String* direction = builtin::stringOrNull(env, slotOf(self, slot::TileList__scrollDirection));
    return direction && direction->equals(blockString(env, str::horizontal));
  }();
  // The code as the event gives it, not as its key number: 38.5 is no key.
  const auto is = [&](Key k) { return code == double(k); };
  if (is(kUp) || is(kDown))
    return callVoid(env, mn::TileList_moveSelectionVertically, self, key, shift, ctrl);
  if (is(kPageUp) || is(kPageDown) || is(kEnd) || is(kHome))
    return callVoid(env,
                    across ? mn::TileList_moveSelectionHorizontally : mn::TileList_moveSelectionVertically,
                    self, key, shift, ctrl);
  if (is(kLeft) || is(kRight))
    return callVoid(env, mn::TileList_moveSelectionHorizontally, self, key, shift, ctrl);
  // Type-ahead: the letter of the key code from the selected index.
  const char16_t unit = char16_t(key & 0xFFFF);
  String* letter = env->core()->newStringFromUtf16(std::u16string_view(&unit, 1));
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, String*, int32_t>();
  const int32_t found =
      aotCallPropertyInt(env, mn::SelectableList_getNextIndexAtLetter, self, kSig,
                         aotValues<kSig>(self, letter, int32_t(selectedIndexOf(env, self))).data());
  if (found <= -1) return;
  aotSetPropertyAtom(env, mn::SelectableList_get_selectedIndex, self, env->core()->intToAtom(found));
  callVoid(env, mn::SelectableList_scrollToSelected, self);
}

void Methods::TileList_moveSelectionHorizontally(MethodEnv* env, ScriptObject* self, uint32_t code,
                                                 AotBool shift, AotBool ctrl) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double rows = numberOf(env, self, mn::TileList_get_rowCount);
  const double columns = numberOf(env, self, mn::TileList_get_columnCount);
  const double length = listLength(env, self);
  // Items per row: rows times columns or the item count, whichever is larger, divided by the rows
  // and rounded up. With 3 rows, 4 columns and 20 items, 20 / 3 gives 7, so index 12 lies in the
  // row starting at 7.
  const double t = uintOf(env, std::ceil(mathMax(rows * columns, length) / rows));
  const double p = selectedIndexOf(env, self);
  double index = 0;
  // With those numbers, Page Up from 12 takes the larger of the row start 7 and 12 - 4, giving 8;
  // Page Down goes to the row end, 12 - 5 + 7 - 1 = 13.
  if (code == kLeft) index = intOf(mathMax(0, p - 1));
  else if (code == kRight) index = intOf(mathMin(length - 1, p + 1));
  else if (code == kHome) index = 0;
  else if (code == kEnd) index = length - 1;
  else if (code == kPageUp) index = intOf(mathMax(0, mathMax(intOf(p - std::fmod(p, t)), p - columns)));
  else if (code == kPageDown) index = intOf(mathMin(length - 1, p - std::fmod(p, t) + t - 1));
  select(env, self, index, shift, ctrl);
}

void Methods::TileList_moveSelectionVertically(MethodEnv* env, ScriptObject* self, uint32_t code,
                                               AotBool shift, AotBool ctrl) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double content = mathMax(numberSlot(self, slot::BaseScrollPane_contentHeight),
                                 numberSlot(self, slot::BaseScrollPane_availableHeight));
  // Rows that fit the larger of content and visible height, at least 1 because the next step
  // divides by it. A height of 200 with rows of 50 gives 4.
  const double r = intOf(mathMax(1, intOf(content / numberSlot(self, slot::TileList__rowHeight))));
  const double columns = numberOf(env, self, mn::TileList_get_columnCount);
  const double rows = numberOf(env, self, mn::TileList_get_rowCount);
  const double length = listLength(env, self);
  // Items per row, then rows in use. With r = 4, 3 columns, 4 rows and 10 items, t is 12 / 4 = 3
  // and n is 10 / 3 rounded up, 4.
  const double t = uintOf(env, std::ceil(mathMax(columns * rows, length) / r));
  const double n = uintOf(env, std::ceil(length / t));
  const double p = selectedIndexOf(env, self);
  double index = 0;
  if (code == kUp) {
    // Left unclamped so that Up in the top row keeps the selection: from 1 with t = 3 it gives -2,
    // which the selection step refuses.
    index = intOf(p - t);
  } else if (code == kDown) {
    index = intOf(p + t);
  } else if (code == kHome) {
    index = 0;
  } else if (code == kEnd) {
    index = length - 1;
  } else if (code == kPageDown) {
    // Aims n - 1 rows down in the same column and gives one row back on overshoot: from 1 with t =
    // 3, n = 4 and 10 items, 10 is past the end and becomes 7. The clamp bounds what is still
    // outside.
    index = intOf(p + t * (n - 1));
    if (index >= length) index = intOf(index - t);
    index = intOf(mathMin(length - 1, index));
  } else if (code == kPageUp) {
    // The mirror of Page Down: from 7, 7 - 9 = -2 becomes 1, the same column in the top row.
    index = intOf(p - t * (n - 1));
    if (index < 0) index = intOf(index + t);
    index = intOf(mathMax(0, index));
  }
  select(env, self, index, shift, ctrl);
}

// The selection is invalidated whether it changed or not.
void Methods::TileList_doKeySelection(MethodEnv* env, ScriptObject* self, uint32_t index, AotBool shift,
                                      AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  ScriptObject* copy = asObject(aotGetPropertyAtom(env, mn::SelectableList_get_selectedIndices, self));
  if (!copy) aotThrowNullReceiver(env);
  ArrayObject* indices = static_cast<ArrayObject*>(copy);
  bool changed = false;
  // Compared as doubles: with no items the right side is -1, which no index satisfies, while
  // unsigned arithmetic would wrap it to the largest value.
  if (double(index) <= listLength(env, self) - 1) {
    const Atom wanted = core->uintToAtom(index);
    ArrayClass* arrays = env->toplevel()->arrayClass();
    if (shift && indices->getLength() > 0 &&
        !atomToBoolean(atomEquals(core, wanted, indices->getUintProperty(0)))) {
      // The range is written anchor first, in either direction: from 5, Shift to 3 gives 5, 4, 3.
      // The end is tested after the push, so both ends are included.
      const int32_t anchor = doubleToInt32(atomToNumber(indices->getUintProperty(0)));
      ArrayObject* range = arrays->newArray(0);
      const int32_t last = int32_t(index), step = last < anchor ? -1 : 1;
      for (int32_t i = anchor;; i += step) {
        const Atom value = core->intToAtom(i);
        range->push(&value, 1);
        if (i == last) break;
      }
      indices = range;
    } else {
      // Reached by a plain move, an empty selection or Shift landing on the anchor. Only this
      // branch moves the caret; a range leaves it where it was.
      indices = arrays->newArray(0);
      indices->push(&wanted, 1);
      builtin::storeSlot(self, slot::SelectableList_caretIndex, core->intToAtom(int32_t(index)));
    }
    changed = true;
  }
  // A refused index writes back the indices just read and sends no change event.
  aotSetPropertyAtom(env, mn::SelectableList_get_selectedIndices, self, indices->asAtom());
  if (changed) dispatchChange(env, self);
  invalidateKind(env, self, str::dataKind);
}

}  // namespace velmora::abc::app
