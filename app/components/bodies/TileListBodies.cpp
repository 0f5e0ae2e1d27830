// The compiled members of pz.controls.TileList, the grid list: it fits rows
// and columns of equal cells to its size, scrolls in one direction (the
// rows in "horizontal" are fixed, the columns scroll; in any other
// direction the reverse), applies the counts asked for while the inspector
// setting was on at its next draw, and draws renderers only for the cells
// in view plus one row or column, taking them back from the reuse table
// (an item still in view keeps its renderer and is not given its data
// again), then the pool, then the "cellRenderer" style. Scrolling by less
// than a cell moves the clip rectangle's offset, not the renderers.
//
// Invariants: after drawList the active renderers are exactly those on
// the list sprite, in item order, renderedItems holds their items and
// invalidItems is empty; pools never shrink but through _invalidateList.
// A zero or NaN cell size gives counts of 0 and draws nothing, so no
// position is taken modulo 0.
#include <cmath>
#include <cstdint>
#include <vector>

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
using Kind = StyleDefault::Kind;

constexpr double kBar = 15;  // a scroll bar's thickness

// The two helpers keep text and object nulls apart: an empty String* becomes the null string atom
// and an empty object the null object atom, so a setter stores and compares a null of the
// property's own type.
Atom textAtom(String* text) { return text ? text->asAtom() : kNullStringAtom; }
Atom functionAtom(ScriptObject* fn) { return fn ? fn->asAtom() : kNullObjectAtom; }

// A null slot matches no text, so a null direction is neither "horizontal" nor "vertical" and a
// null policy is neither on nor auto.
bool textSlotIs(MethodEnv* env, ScriptObject* self, uint32_t slotId, uint32_t text) {
  String* value = builtin::stringOrNull(env, slotOf(self, slotId));
  return value && value->equals(blockString(env, text));
}
bool horizontal(MethodEnv* env, ScriptObject* self) {
  return textSlotIs(env, self, slot::TileList__scrollDirection, str::horizontal);
}
// This is not the opposite of horizontal: a direction that is neither text fails both tests. Don't
// swap it for !horizontal, which the counts, the layout and the view use for their second branch.
bool vertical(MethodEnv* env, ScriptObject* self) {
  return textSlotIs(env, self, slot::TileList__scrollDirection, str::vertical);
}
bool policyIs(MethodEnv* env, ScriptObject* self, uint32_t policy) {
  return textSlotIs(env, self, slot::TileList__scrollPolicy, policy);
}

// The "contentPadding" style as Number(value).
double padOf(MethodEnv* env, ScriptObject* self) {
  return atomToNumber(styleValue(env, self, blockString(env, str::contentPadding)));
}

// The counts that fit, from the size slots: whole columns and rows, at least 1.
struct Fit {
  // The counts are whole numbers held as doubles so they can be compared and multiplied with
  // lengths. The padding travels with them so the count getters don't look the style up again.
  double pad, cols, rows;
};
Fit fitOf(MethodEnv* env, ScriptObject* self) {
  const double pad = padOf(env, self);
  const double width = numberSlot(self, slot::UIComponent__width);
  const double height = numberSlot(self, slot::UIComponent__height);
  // A width of 215 with padding 5 and columns of 50 gives 205 / 50 = 4.1, so 4 columns. A width of
  // 30 gives 0, which is raised to 1. No scroll bar is taken off here; the count getters do that
  // afterwards.
  return {pad, mathMax(1, intOf((width - 2 * pad) / numberSlot(self, slot::TileList__columnWidth))),
          mathMax(1, intOf((height - 2 * pad) / numberSlot(self, slot::TileList__rowHeight)))};
}
// The test uses the fit without a bar, so the answer doesn't depend on the space the bar itself
// would take. With "auto", a fit of 4 rows by 4 columns shows no bar for 16 items and one for 17.
bool barInScrollDirection(MethodEnv* env, ScriptObject* self, const Fit& fit) {
  return policyIs(env, self, str::policyOn) ||
         (policyIs(env, self, str::policyAuto) && listLength(env, self) > fit.rows * fit.cols);
}

// A count request: the height or width that shows n rows or columns.
void setCount(MethodEnv* env, ScriptObject* self, uint32_t n, bool rows) {
  // Zero is ignored altogether: it neither resizes the list nor cancels a request that is still
  // waiting in the slot.
  if (n == 0) return;
  const uint32_t requestSlot = rows ? slot::TileList___rowCount : slot::TileList___columnCount;
  // While the inspector setting is on, the count is just remembered. TileList_draw later sends it
  // through the same property, and with the setting off that second pass reaches the sizing code
  // below.
  if (aotGetPropertyBoolean(env, mn::UIComponent_get_componentInspectorSetting, self) == 1) {
    storeSlot(self, requestSlot, env->core()->uintToAtom(n));
    return;
  }
  // Draw applies any request above 0, so the slot has to go back to 0 once the count becomes a
  // real size. Otherwise a later draw would apply the old count again and undo a size set in
  // between.
  storeSlot(self, requestSlot, env->core()->uintToAtom(0));
  const double pad = padOf(env, self);
  // How many cells fit the other way: columns across the width when setting rows, rows down the
  // height when setting columns. It stays unrounded here and is cut to a whole number in the
  // comparison.
  const double across =
      rows
          ? numberOf(env, self, mn::UIComponent_get_width) / numberOf(env, self, mn::TileList_get_columnWidth)
          : numberOf(env, self, mn::UIComponent_get_height) / numberOf(env, self, mn::TileList_get_rowHeight);
  // With "auto", the items need ceil(length / n) lines in the other direction. For 10 items in 2
  // rows that is 5 columns; a width of 200 with columns of 50 shows 4, so a bar is expected.
  const bool showBar =
      (std::ceil(listLength(env, self) / n) > intOf(across) && policyIs(env, self, str::policyAuto)) ||
      policyIs(env, self, str::policyOn);
  // A bar adds to the size being set only if it lies along that edge: a horizontal bar takes
  // height from the rows, a vertical bar takes width from the columns.
  const bool barHere = showBar && (rows ? horizontal(env, self) : vertical(env, self));
  const double cell = numberOf(env, self, rows ? mn::TileList_get_rowHeight : mn::TileList_get_columnWidth);
  // Two rows of 50 with padding 5 and a bar come to 100 + 10 + 15 = 125. The size goes through the
  // height or width property, not straight into the slot, so the property's setter runs.
  putNumber(env, self, rows ? mn::UIComponent_get_height : mn::UIComponent_get_width,
            cell * n + 2 * pad + (barHere ? kBar : 0));
}

// Stores the value and marks the kind unless it equals the stored one (==).
void storeUnlessEqual(MethodEnv* env, ScriptObject* self, uint32_t slotId, Atom value, uint32_t kind) {
  // Returning here saves a redraw when nothing changes. NaN is not equal to itself, so setting a
  // NaN size marks the list invalid on each call.
  if (atomToBoolean(atomEquals(env->core(), slotOf(self, slotId), value))) return;
  storeSlot(self, slotId, value);
  invalidateKind(env, self, kind);
}

// item[field] (null for a null field or a primitive item), or fn(item)
// when the function is set; undefined becomes null.
Atom fieldOrFunction(MethodEnv* env, ScriptObject* self, Atom item, uint32_t fieldSlot,
                     uint32_t functionSlot) {
  Atom value = kNullObjectAtom;
  // The function wins over the field, which is then not read at all. Slot 0 of argv is the
  // receiver, passed as null, and the item is the one counted argument.
  if (ScriptObject* fn = objectSlot(self, functionSlot)) {
    Atom argv[] = {kNullObjectAtom, item};
    value = fn->call(1, argv);
  } else if (String* field = builtin::stringOrNull(env, slotOf(self, fieldSlot))) {
    if (ScriptObject* object = asObject(item)) value = object->getAtomProperty(keyOf(env, field));
  }
  return orNull(value);
}

// The indexes of the cells in view plus one row or column, in order.
struct View {
  // The indexes run row by row, and drawList recovers a cell's place from its position in this
  // vector and the column count. That holds because rows before the last one listed are full.
  // startRow and startCol turn the place in view into the place in the whole grid.
  std::vector<double> indexes;
  double startRow = 0, startCol = 0, columns = 0;
};
View viewOf(MethodEnv* env, ScriptObject* self, double rows, double columns, double w, double h) {
  View view;
  view.columns = columns;
  const double length = listLength(env, self);
  // Written as !(w > 0) so that NaN is caught too, which w <= 0 would let through. The divisions
  // by w, h and rows below rely on this early return.
  if (!(w > 0) || !(h > 0) || rows == 0) return view;
  if (horizontal(env, self)) {
    // Example: 10 items in 2 rows, 200 available, columns of 50, scrolled by 60. Then colsInView
    // is 4, totalCols 5, startCol 1 and view.columns 4, so row 0 shows items 1 to 4 and row 1
    // items 6 to 9.
    const double colsInView = uintOf(env, numberSlot(self, slot::BaseScrollPane_availableWidth) / w);
    // The grid is at least as wide as the view, so a short list fills the first row before it
    // starts the second: 3 items in 2 rows with 4 columns in view all land in row 0.
    const double totalCols = intOf(mathMax(colsInView, std::ceil(length / rows)));
    view.startCol = intOf(numberSlot(self, slot::SelectableList__horizontalScrollPosition) / w);
    // The extra column covers the one that comes partly into view while the first is partly
    // scrolled out. The inner minimum stops it at the last column of the grid.
    view.columns = intOf(mathMax(colsInView, mathMin(totalCols - view.startCol, columns + 1)));
    for (double r = 0; r < rows; ++r)
      for (double c = 0; c < view.columns; ++c) {
        const double index = r * totalCols + view.startCol + c;
        // The rest of this row is past the end, and so are the rows below, whose first index is
        // higher still. The list therefore has no gaps, which drawList's split into row and column
        // needs.
        if (index >= length) break;
        view.indexes.push_back(index);
      }
  } else {
    // Example: rows of 50 scrolled by 120 with 4 columns and 3 rows give startRow 2 and first 8.
    // The end is 8 + 4 * 4 = 24, or the length if that is smaller.
    view.startRow = intOf(numberSlot(self, slot::SelectableList__verticalScrollPosition) / h);
    const double first = view.startRow * columns;
    const double end = intOf(mathMin(length, first + (rows + 1) * columns));
    for (double index = first; index < end; ++index) view.indexes.push_back(index);
  }
  // drawList takes positions modulo view.columns, so a count that isn't positive must come with no
  // indexes.
  if (view.columns <= 0) view.indexes.clear();
  return view;
}

// A new renderer of the "cellRenderer" style with the list's handlers and
// renderer styles; null when the style gives no ICellRenderer.
ScriptObject* newRenderer(MethodEnv* env, ScriptObject* self) {
  ScriptObject* made =
      displayObjectInstance(env, self, styleValue(env, self, blockString(env, str::cellRenderer)));
  if (!made || !isInstanceOf(env, made->asAtom(), mn::ICellRenderer)) return nullptr;
  // The listeners, double clicks and renderer styles are for a plumoSprite. Another ICellRenderer
  // is returned as it was made and gets none of them.
  if (isInstanceOf(env, made->asAtom(), mn::plumoSprite)) {
    listen(env, made, str::clickType, boundMethod(env, self, mn::SelectableList_handleCellRendererClick),
           true);
    for (uint32_t roll : {str::rollOverType, str::rollOutType})
      listen(env, made, roll, boundMethod(env, self, mn::SelectableList_handleCellRendererMouseEvent), true);
    listen(env, made, str::changeType, boundMethod(env, self, mn::SelectableList_handleCellRendererChange),
           true);
    // A display object sends doubleClick only while doubleClickEnabled is true, so the listener
    // below depends on this.
    aotSetPropertyBoolean(env, mn::doubleClickEnabled, made, AotBool(1));
    listen(env, made, str::doubleClickType,
           boundMethod(env, self, mn::SelectableList_handleCellRendererDoubleClick), true);
    if (!absent(aotGetPropertyAtom(env, mn::setStyle, made))) {
      ScriptObject* styles = objectSlot(self, slot::SelectableList_rendererStyles);
      if (!styles) aotThrowNullReceiver(env);
      // Enumeration starts from 0 and ends when 0 comes back. A new renderer takes the styles as
      // they are now; for later changes, draw calls updateRendererStyles.
      for (int32_t at = styles->nextNameIndex(0); at > 0; at = styles->nextNameIndex(at)) {
        const Atom name = styles->nextName(at);
        callVoid(env, mn::setStyle, made, atomToString(env->core(), name), styles->getAtomProperty(name));
      }
    }
  }
  return made;
}

// A linear search with strict equality, so a stored number 3 matches but the text "3" does not.
// drawList runs it once per cell, so its cost grows with cells in view times selected indexes.
bool isSelectedIndex(MethodEnv* env, ScriptObject* self, double index) {
  ArrayObject* selection = arraySlot(env, self, slot::SelectableList__selectedIndices);
  const Atom wanted = env->core()->doubleToAtom(index);
  for (uint32_t i = 0; i < selection->getLength(); ++i)
    if (atomToBoolean(atomStrictEquals(env->core(), selection->getUintProperty(i), wanted))) return true;
  return false;
}

// The scroll mark is what makes the next draw run drawList, where the first visible cell and the
// clip offset are worked out. The base method is called by its method id, not by name, so the call
// doesn't come back to the override.
void setScrollPosition(MethodEnv* env, ScriptObject* self, uint32_t method, double scroll) {
  invalidateKind(env, self, str::scrollKind);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method, self, scroll, AotBool(1));
}

}  // namespace

// ---- class and construction ----

Atom Methods::TileList_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr StyleDefault kStyles[] = {
      PLUMO_FOCUS_RECT_UNSET,
      {str::skin, Kind::kText, str::TileList_skin},
  };
  storeSlot(self, slot::TileList_static_defaultStyles, listStyles(env, kStyles, mn::ImageCell));
  return kAtomUndefined;
}

Atom Methods::TileList_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  // Reads the default styles that TileList_cinit stored on the class, so class initialisation must
  // have run. They are merged with the SelectableList styles first and the ScrollBar styles after
  // that.
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom list =
      styleDefinitionOf(env, method::SelectableList_static_getStyleDefinition, mn::SelectableList);
  const Atom bar = styleDefinitionOf(env, method::ScrollBar_static_getStyleDefinition, mn::ScrollBar);
  return mergedStyles(env, mergedStyles(env, slotOf(self, slot::TileList_static_defaultStyles), list), bar);
}

// The cell size, direction, policy, renderer and fields come first: the
// base constructors run configUI, which reads them.
Atom Methods::TileList_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::TileList__rowHeight, core->intToAtom(50));
  storeSlot(self, slot::TileList__columnWidth, core->intToAtom(50));
  storeSlot(self, slot::TileList__scrollDirection, blockString(env, str::horizontal)->asAtom());
  storeSlot(self, slot::TileList__scrollPolicy, blockString(env, str::policyAuto)->asAtom());
  // Null differs from a renderer style that is set, so the first draw that handles styles sees a
  // change, calls _invalidateList and remembers the style here.
  storeSlot(self, slot::TileList__cellRenderer, kNullObjectAtom);
  storeSlot(self, slot::TileList__labelField, blockString(env, str::labelKey)->asAtom());
  storeSlot(self, slot::TileList__iconField, blockString(env, str::iconKey)->asAtom());
  storeSlot(self, slot::TileList__sourceField, blockString(env, str::sourceKey)->asAtom());
  constructSuper(env, self);
  return kAtomUndefined;
}

void Methods::TileList_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::SelectableList_configUI, self);
  // The pane's two policies are set for the "horizontal" direction the constructor stored: the
  // list's own policy across, "off" down. If the direction changes later, drawLayout assigns them
  // again.
  storeSlot(self, slot::BaseScrollPane__horizontalScrollPolicy,
            orNull(aotGetPropertyAtom(env, mn::TileList_get_scrollPolicy, self)));
  storeSlot(self, slot::BaseScrollPane__verticalScrollPolicy, blockString(env, str::policyOff)->asAtom());
}

// ---- properties ----

void Methods::TileList_set_rowHeight(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The size mark makes the next draw run both drawLayout and drawList, as a cell's size changes
  // the content size as well as the number of cells that fit.
  storeUnlessEqual(env, self, slot::TileList__rowHeight, env->core()->doubleToAtom(value), str::size);
}

void Methods::TileList_set_columnWidth(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeUnlessEqual(env, self, slot::TileList__columnWidth, env->core()->doubleToAtom(value), str::size);
}

// Fixed rows must fit whole, while scrolling rows count a partly visible one. With height 210, no
// padding and rows of 50, a horizontal list has 4 rows, or 195 / 50 = 3 beside a bar; in another
// direction the count is ceil(4.2) = 5.
uint32_t Methods::TileList_get_rowCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Fit fit = fitOf(env, self);
  const double height = numberSlot(self, slot::UIComponent__height);
  const double cell = numberSlot(self, slot::TileList__rowHeight);
  if (!horizontal(env, self)) return uintOf(env, intOf(mathMax(1, std::ceil((height - 2 * fit.pad) / cell))));
  if (barInScrollDirection(env, self, fit))
    return uintOf(env, mathMax(1, intOf((height - 2 * fit.pad - kBar) / cell)));
  return uintOf(env, fit.rows);
}

void Methods::TileList_set_rowCount(MethodEnv* env, ScriptObject* self, uint32_t value) {
  // The count is turned into a height, not kept as a count. TileList_get_rowCount works from the
  // current height, so it can return something else after a resize.
  AOT_METHOD_FRAME_CHECKED(env, self);
  setCount(env, self, value, true);
}

// The mirror of the row count, with the width: at 215 wide with padding 5 and columns of 50, a
// vertical list has 4 columns, or 190 / 50 = 3 beside a bar, and a horizontal one ceil(4.1) = 5.
uint32_t Methods::TileList_get_columnCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Fit fit = fitOf(env, self);
  const double width = numberSlot(self, slot::UIComponent__width);
  const double cell = numberSlot(self, slot::TileList__columnWidth);
  if (horizontal(env, self)) return uintOf(env, intOf(mathMax(1, std::ceil((width - 2 * fit.pad) / cell))));
  if (barInScrollDirection(env, self, fit))
    return uintOf(env, mathMax(1, intOf((width - 2 * fit.pad - kBar) / cell)));
  return uintOf(env, fit.cols);
}

void Methods::TileList_set_columnCount(MethodEnv* env, ScriptObject* self, uint32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setCount(env, self, value, false);
}

void Methods::TileList_set_direction(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeUnlessEqual(env, self, slot::TileList__scrollDirection, textAtom(value), str::size);
}

void Methods::TileList_set_scrollPolicy(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const bool inspector = aotGetPropertyBoolean(env, mn::UIComponent_get_componentInspectorSetting, self) == 1;
  // With the inspector setting on, an equal value is not skipped: the pane policies are written
  // and the size is marked invalid all the same.
  if (!inspector &&
      atomToBoolean(atomEquals(env->core(), slotOf(self, slot::TileList__scrollPolicy), textAtom(value))))
    return;
  storeSlot(self, slot::TileList__scrollPolicy, textAtom(value));
  const Atom off = blockString(env, str::policyOff)->asAtom();
  // The pane's bar in the scroll direction gets the policy and the other is turned off. drawLayout
  // has the same mapping, so change the two together.
  const bool across = horizontal(env, self);
  storeSlot(self, slot::BaseScrollPane__horizontalScrollPolicy, across ? textAtom(value) : off);
  storeSlot(self, slot::BaseScrollPane__verticalScrollPolicy, across ? off : textAtom(value));
  invalidateKind(env, self, str::size);
}

// The list has a single scrollPolicy for whichever way it scrolls. The per-direction properties
// therefore read as null and their setters drop the value, so they can't upset the pane policies
// derived from it.
String* Methods::TileList_get_horizontalScrollPolicy(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

void Methods::TileList_set_horizontalScrollPolicy(MethodEnv* env, ScriptObject* self, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

String* Methods::TileList_get_verticalScrollPolicy(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

void Methods::TileList_set_verticalScrollPolicy(MethodEnv* env, ScriptObject* self, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

double Methods::TileList_get_maxHorizontalScrollPosition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The slot is filled near the end of draw, so pending changes are drawn first; without this the
  // caller could read the limit of the previous layout.
  callVoid(env, mn::UIComponent_drawNow, self);
  return numberSlot(self, slot::BaseScrollPane__maxHorizontalScrollPosition);
}

void Methods::TileList_set_maxHorizontalScrollPosition(MethodEnv* env, ScriptObject* self, double) {
  // The limit is derived from the content and available widths during draw, so an assigned value
  // is ignored.
  AOT_METHOD_FRAME_CHECKED(env, self);
}

namespace {
// The padding here counts only when it is a Number.
double innerSize(MethodEnv* env, ScriptObject* self, uint32_t size, uint32_t barSlot, uint32_t barSize) {
  // Drawing first brings the size and the bar's visibility up to date before they are read.
  callVoid(env, mn::UIComponent_drawNow, self);
  const Atom padding = styleValue(env, self, blockString(env, str::contentPadding));
  // This differs from padOf, which converts the style: a padding given as the text "5" counts as 5
  // in the layout but as 0 here.
  const double pad = atomIsNumber(padding) ? atomToNumber(padding) : 0;
  ScriptObject* bar = objectSlot(self, barSlot);
  if (!bar) aotThrowNullReceiver(env);
  // Uses the bar's own measured size, not kBar, and only while it is visible. For a width of 200,
  // padding 5 and a visible bar of 15 the inner width is 200 - 10 - 15 = 175.
  const double barPart = aotGetPropertyBoolean(env, mn::visible, bar) == 1 ? numberOf(env, bar, barSize) : 0;
  return numberOf(env, self, size) - 2 * pad - barPart;
}
}  // namespace

double Methods::TileList_get_innerWidth(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The bars cross over: the vertical bar takes away width, and in innerHeight the horizontal bar
  // takes away height.
  return innerSize(env, self, mn::UIComponent_get_width, slot::BaseScrollPane__verticalScrollBar,
                   mn::UIComponent_get_width);
}

double Methods::TileList_get_innerHeight(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return innerSize(env, self, mn::UIComponent_get_height, slot::BaseScrollPane__horizontalScrollBar,
                   mn::UIComponent_get_height);
}

ScriptObject* Methods::TileList_get_dataProvider(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return objectSlot(self, slot::SelectableList__dataProvider);
}

void Methods::TileList_set_dataProvider(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::SelectableList_set_dataProvider, self, value);
}

void Methods::TileList_set_labelField(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A data mark is enough for the label and icon properties. drawList builds new list data for
  // reused renderers too, so the new text or icon shows without a new layout.
  storeUnlessEqual(env, self, slot::TileList__labelField, textAtom(value), str::dataKind);
}

void Methods::TileList_set_labelFunction(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeUnlessEqual(env, self, slot::TileList__labelFunction, functionAtom(value), str::dataKind);
}

void Methods::TileList_set_iconField(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeUnlessEqual(env, self, slot::TileList__iconField, textAtom(value), str::dataKind);
}

void Methods::TileList_set_iconFunction(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeUnlessEqual(env, self, slot::TileList__iconFunction, functionAtom(value), str::dataKind);
}

// The source setters redraw every time.
void Methods::TileList_set_sourceField(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::TileList__sourceField, textAtom(value));
  invalidateKind(env, self, str::dataKind);
}

void Methods::TileList_set_sourceFunction(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::TileList__sourceFunction, functionAtom(value));
  invalidateKind(env, self, str::dataKind);
}

String* Methods::TileList_itemToLabel(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // The label function is tried before the item is checked, so it may receive a null item. Without
  // a function, an absent item raises the null-receiver error.
  if (ScriptObject* fn = objectSlot(self, slot::TileList__labelFunction)) {
    Atom argv[] = {kNullObjectAtom, item};
    return atomToString(core, fn->call(1, argv));
  }
  if (absent(item)) aotThrowNullReceiver(env);
  String* field = builtin::stringOrNull(env, slotOf(self, slot::TileList__labelField));
  ScriptObject* object = asObject(item);
  // A primitive item has no field to read and gets the empty text, the same as an object whose
  // field is null or undefined.
  const Atom label = object ? object->getAtomProperty(keyOf(env, field)) : kAtomUndefined;
  return absent(label) ? blockString(env, str::emptyText) : atomToString(core, label);
}

double Methods::TileList_calculateAvailableHeight(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double pad = padOf(env, self);
  // Reads the pane's policy, not the list's, so a vertical list, whose horizontal policy is "off",
  // loses no height here. With "auto" the bar counts once the stored scroll limit is above 0.
  const uint32_t policy = slot::BaseScrollPane__horizontalScrollPolicy;
  const bool bar = textSlotIs(env, self, policy, str::policyOn) ||
                   (textSlotIs(env, self, policy, str::policyAuto) &&
                    numberSlot(self, slot::BaseScrollPane__maxHorizontalScrollPosition) > 0);
  return numberOf(env, self, mn::UIComponent_get_height) - 2 * pad - (bar ? kBar : 0);
}

void Methods::TileList_initializeAccessibility(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runAccessibilityHook(env,
                       slotOf(builtin::definitionByName(env, mn::TileList),
                              slot::TileList_static_createAccessibilityImplementation),
                       self);
}

// ---- drawing ----

void Methods::TileList_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  const uint32_t rows = slot::TileList___rowCount, columns = slot::TileList___columnCount;
  // These send a count remembered by setCount back through the property, which resizes the list
  // and clears the request if the inspector setting is off. Both must run before the layout below,
  // since they change the size it measures.
  const auto applyRows = [&] {
    if (atomToNumber(slotOf(self, rows)) > 0)
      aotSetPropertyAtom(env, mn::TileList_get_rowCount, self, slotOf(self, rows));
  };
  const auto applyColumns = [&] {
    if (atomToNumber(slotOf(self, columns)) > 0)
      aotSetPropertyAtom(env, mn::TileList_get_columnCount, self, slotOf(self, columns));
  };
  // The dimension in the scroll direction goes first, because setCount uses it to decide on the
  // bar. In a vertical list the width for a column count depends on whether the rows overflow the
  // height, so the height must be settled by then.
  const bool rowsFirst = textSlotIs(env, self, slot::TileList__scrollDirection, str::vertical);
  if (rowsFirst) applyRows();
  applyColumns();
  if (!rowsFirst) applyRows();
  const double length = listLength(env, self);
  // The content size depends on the number of items, so a changed length calls for a new layout
  // even when neither size nor state is marked.
  const bool lengthChanged = numberSlot(self, slot::TileList_oldLength) != length;
  storeSlot(self, slot::TileList_oldLength, core->uintToAtom(uintOf(env, length)));
  if (isInvalid(env, self, str::styles)) {
    callVoid(env, mn::BaseScrollPane_setStyles, self);
    callVoid(env, mn::BaseScrollPane_drawBackground, self);
    const Atom padding = styleValue(env, self, blockString(env, str::contentPadding));
    // The mark is set before the size test below, so a new padding is laid out in this same draw.
    if (!atomToBoolean(atomEquals(core, slotOf(self, slot::BaseScrollPane_contentPadding), padding)))
      callVoid(env, mn::UIComponent_invalidate, self, blockString(env, str::size), AotBool(0));
    const Atom renderer = styleValue(env, self, blockString(env, str::cellRenderer));
    // Renderers made from the old style can't serve the new one, so the list is invalidated before
    // the new style is remembered. Storing it keeps the next draw from doing this again.
    if (!atomToBoolean(atomEquals(core, slotOf(self, slot::TileList__cellRenderer), renderer))) {
      callVoid(env, mn::SelectableList__invalidateList, self);
      storeSlot(self, slot::TileList__cellRenderer, orNull(renderer));
    }
  }
  if (isInvalid(env, self, str::size, str::state) || lengthChanged)
    callVoid(env, mn::TileList_drawLayout, self);
  // Runs before drawList so that existing renderers have the new styles when they are placed.
  // Renderers made during drawList get them in newRenderer.
  if (isInvalid(env, self, str::rendererStylesKind))
    callVoid(env, mn::SelectableList_updateRendererStyles, self);
  if (isInvalid(env, self, str::styles, str::size, str::dataKind, str::scrollKind, str::selectedKind)) {
    callVoid(env, mn::TileList_drawList, self);
    // Content 250 wide in 200 available leaves 50 to scroll. Content that fits would give a
    // negative number, so the limit stops at 0.
    storeNumber(env, self, slot::BaseScrollPane__maxHorizontalScrollPosition,
                mathMax(0, numberSlot(self, slot::BaseScrollPane_contentWidth) -
                               numberSlot(self, slot::BaseScrollPane_availableWidth)));
  }
  callVoid(env, mn::BaseScrollPane_updateChildren, self);
  callVoid(env, mn::UIComponent_validate, self);
}

void Methods::TileList_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom policy = slotOf(self, slot::TileList__scrollPolicy);
  const Atom off = blockString(env, str::policyOff)->asAtom();
  const bool across = horizontal(env, self);
  // Set again here because the direction setter stores the direction without touching the pane
  // policies.
  storeSlot(self, slot::BaseScrollPane__horizontalScrollPolicy, across ? policy : off);
  storeSlot(self, slot::BaseScrollPane__verticalScrollPolicy, across ? off : policy);
  const double length = listLength(env, self);
  const double w = numberSlot(self, slot::TileList__columnWidth),
               h = numberSlot(self, slot::TileList__rowHeight);
  // The count in the fixed direction is at least 1, so the division is by a real row or column.
  // For 10 items in 3 rows, ceil(10 / 3) = 4 columns of 50 make the content 200 wide.
  if (across) {
    const double r = numberOf(env, self, mn::TileList_get_rowCount);
    storeNumber(env, self, slot::BaseScrollPane_contentHeight, r * h);
    storeNumber(env, self, slot::BaseScrollPane_contentWidth, std::ceil(length / r) * w);
  } else {
    const double c = numberOf(env, self, mn::TileList_get_columnCount);
    storeNumber(env, self, slot::BaseScrollPane_contentWidth, c * w);
    storeNumber(env, self, slot::BaseScrollPane_contentHeight, std::ceil(length / c) * h);
  }
  // The base layout comes last, so it runs with the new content size and bar policies already
  // stored.
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::SelectableList_drawLayout, self);
}

void Methods::TileList_drawList(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double rows = numberOf(env, self, mn::TileList_get_rowCount);
  const double columns = numberOf(env, self, mn::TileList_get_columnCount);
  const double w = numberOf(env, self, mn::TileList_get_columnWidth);
  const double h = numberOf(env, self, mn::TileList_get_rowHeight);
  ScriptObject* holder = objectSlot(self, slot::SelectableList_listHolder);
  ScriptObject* content = objectSlot(self, slot::SelectableList_list);
  if (!holder || !content) aotThrowNullReceiver(env);
  const double padding = numberSlot(self, slot::BaseScrollPane_contentPadding);
  putNumber(env, holder, mn::y, padding);
  putNumber(env, holder, mn::x, padding);
  // Reading scrollRect gives a copy of the rectangle, so moving it has no effect until it is
  // assigned back to the holder below.
  const Atom rect = aotGetPropertyAtom(env, mn::scrollRect, holder);
  storeSlot(self, slot::BaseScrollPane_contentScrollRect, orNull(rect));
  ScriptObject* clip = asObject(rect);
  if (!clip) aotThrowNullReceiver(env);
  // viewOf skips the whole cells scrolled past, and the clip moves by what is left: a position of
  // 120 with columns of 50 skips 2 columns and shifts by 20. The position is floored first, which
  // keeps a fraction of a pixel out of it.
  putNumber(env, clip, mn::x,
            std::fmod(std::floor(numberSlot(self, slot::SelectableList__horizontalScrollPosition)), w));
  putNumber(env, clip, mn::y,
            std::fmod(std::floor(numberSlot(self, slot::SelectableList__verticalScrollPosition)), h));
  aotSetPropertyAtom(env, mn::scrollRect, holder, rect);
  aotSetPropertyBoolean(env, mn::cacheAsBitmap, holder,
                        aotGetPropertyBoolean(env, mn::BaseScrollPane_get_useBitmapScrolling, self));

  const View view = viewOf(env, self, rows, columns, w, h);
  std::vector<Atom> items;
  ScriptObject* rendered = asObject(newDictionary(env, true));
  storeSlot(self, slot::SelectableList_renderedItems, rendered->asAtom());
  for (double index : view.indexes) {
    items.push_back(itemAt(env, self, env->core()->doubleToAtom(index)));
    rendered->setAtomProperty(items.back(), kTrueAtom);
  }

  // The renderers the view lacks are made first, into the pool, so a
  // "cellRenderer" style that gives none fails (2007, adding the missing
  // one) before any renderer is taken down and the pools stay whole.
  ArrayObject* active = arraySlot(env, self, slot::SelectableList_activeCellRenderers);
  ArrayObject* available = arraySlot(env, self, slot::SelectableList_availableCellRenderers);
  // A cell takes one renderer, either from the reuse table or from the pool, so active and pooled
  // ones together must reach the number of cells. With 8 active, 1 pooled and 12 cells, 3 are
  // made.
  for (double have = double(active->getLength()) + available->getLength(); have < double(view.indexes.size());
       ++have) {
    ScriptObject* made = newRenderer(env, self);
    if (!made) callVoid(env, mn::addChild, content, made);
    const Atom pooled = made->asAtom();
    available->push(&pooled, 1);
  }

  // Take the renderers down: one whose item stays in view and is not
  // invalid waits in the reuse table, the others go to the pool.
  ScriptObject* reuse = asObject(newDictionary(env, true));
  ScriptObject* invalid = objectSlot(self, slot::SelectableList_invalidItems);
  if (!invalid) aotThrowNullReceiver(env);
  while (active->getLength() > 0) {
    const Atom renderer = active->pop();
    ScriptObject* r = asObject(renderer);
    if (!r) aotThrowNullReceiver(env);
    const Atom data = aotGetPropertyAtom(env, mn::data, r);
    // Only a renderer from the pool is given its data again below. An item marked invalid must
    // therefore send its renderer to the pool, or the change would not show.
    if (absent(rendered->getAtomProperty(data)) || atomToBoolean(invalid->getAtomProperty(data)))
      available->push(&renderer, 1);
    else reuse->setAtomProperty(data, renderer);
    callVoid(env, mn::removeChild, content, r);
  }
  // The loop above has used the marks. Left in place, they would send the same items' renderers to
  // the pool again at the next draw.
  storeSlot(self, slot::SelectableList_invalidItems, newDictionary(env, true));

  for (size_t k = 0; k < view.indexes.size(); ++k) {
    // Places are counted from the first cell in view, as the clip holds the rest of the scroll
    // offset. With 4 columns, k = 5 is column 1 of row 1.
    const double index = view.indexes[k], col = std::fmod(double(k), view.columns);
    const double row = intOf(double(k) / view.columns);
    const Atom item = items[k];
    ScriptObject* renderer = asObject(reuse->getAtomProperty(item));
    const bool reused = renderer != nullptr;
    if (reused) {
      reuse->deleteAtomProperty(item);
    } else {
      renderer = asObject(available->pop());
    }
    // Since the renderers were all removed above, adding them one by one in this loop puts the
    // children and the active array in item order.
    callVoid(env, mn::addChild, content, renderer);
    const Atom held = renderer->asAtom();
    active->push(&held, 1);
    putNumber(env, renderer, mn::y, row * h);
    putNumber(env, renderer, mn::x, col * w);
    callVoid(env, mn::setSize, renderer, numberOf(env, self, mn::TileList_get_columnWidth),
             numberOf(env, self, mn::TileList_get_rowHeight));
    constexpr AotTypeSignature kLabel = aotSignatureOf<ScriptObject*, Atom>();
    String* label = aotCallPropertyString(env, mn::TileList_itemToLabel, self, kLabel,
                                          aotValues<kLabel>(self, item).data());
    const Atom icon =
        fieldOrFunction(env, self, item, slot::TileList__iconField, slot::TileList__iconFunction);
    const Atom source =
        fieldOrFunction(env, self, item, slot::TileList__sourceField, slot::TileList__sourceFunction);
    if (!reused) aotSetPropertyAtom(env, mn::data, renderer, item);
    constexpr AotTypeSignature kData =
        aotSignatureOf<Atom, String*, Atom, Atom, ScriptObject*, uint32_t, uint32_t, uint32_t>();
    const Atom dataClass = builtin::findDefinition(env, mn::TileListData);
    // The record holds places in the whole grid, not in the view. With 4 columns and startRow 2, k
    // = 5 gives index 13, row 3 and column 1, and 3 * 4 + 1 is 13 again.
    ScriptObject* record = aotConstructProperty(
        env, mn::TileListData, kData,
        aotValues<kData>(dataClass, label, icon, source, self, uintOf(env, index),
                         uintOf(env, view.startRow + row), uintOf(env, view.startCol + col))
            .data());
    aotSetPropertyAtom(env, mn::listData, renderer, record->asAtom());
    // Set for reused renderers as well, because the selection may have changed while the item
    // stayed in view and a pooled one may carry the state of its last item.
    aotSetPropertyBoolean(env, mn::selected, renderer, AotBool(isSelectedIndex(env, self, index)));
    if (isInstanceOf(env, held, mn::UIComponent)) callVoid(env, mn::drawNow, renderer);
  }
}

// ---- scrolling ----

void Methods::TileList_scrollToIndex(MethodEnv* env, ScriptObject* self, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The content and available sizes read below come from the layout, so pending changes must be
  // drawn first.
  callVoid(env, mn::UIComponent_drawNow, self);
  // An empty list has a content width of 0, and the lower limit of 1 keeps the division and the
  // modulo below from using 0 columns.
  const double columns = intOf(mathMax(1, intOf(numberSlot(self, slot::BaseScrollPane_contentWidth) /
                                                numberSlot(self, slot::TileList__columnWidth))));
  if (vertical(env, self)) {
    const double h = numberOf(env, self, mn::TileList_get_rowHeight);
    const double available = numberSlot(self, slot::BaseScrollPane_availableHeight);
    // A cell larger than the view can't be shown whole, so the position is left alone.
    if (h > available) return;
    // Scrolls as little as needed. Index 13 in 4 columns of height 50 gives y = 150; with 120
    // available at position 0 that is past 70, so the position becomes 150 + 50 - 120 = 80 and the
    // cell ends at the lower edge. A cell above the view goes to the top edge, and one already in
    // view moves nothing.
    const double y = intOf(index / columns) * h;
    const double position = numberOf(env, self, mn::BaseScrollPane_get_verticalScrollPosition);
    if (y < position) putNumber(env, self, mn::BaseScrollPane_get_verticalScrollPosition, y);
    else if (y > position + available - h)
      putNumber(env, self, mn::BaseScrollPane_get_verticalScrollPosition, y + h - available);
    return;
  }
  const double w = numberOf(env, self, mn::TileList_get_columnWidth);
  const double available = numberSlot(self, slot::BaseScrollPane_availableWidth);
  if (w > available) return;
  // The column alone decides the position, as the rows are fixed. Index 9 in 5 columns of 50 gives
  // x = 200; with 200 available at position 0 the list scrolls to 200 + 50 - 200 = 50.
  const double x = std::fmod(double(index), columns) * w;
  const double position = numberOf(env, self, mn::BaseScrollPane_get_horizontalScrollPosition);
  if (x < position) putNumber(env, self, mn::BaseScrollPane_get_horizontalScrollPosition, x);
  else if (x > position + available - w)
    putNumber(env, self, mn::BaseScrollPane_get_horizontalScrollPosition, x + w - available);
}

// The tile list always asks for the scroll event.
void Methods::TileList_setHorizontalScrollPosition(MethodEnv* env, ScriptObject* self, double scroll,
                                                   AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setScrollPosition(env, self, method::SelectableList_setHorizontalScrollPosition, scroll);
}

void Methods::TileList_setVerticalScrollPosition(MethodEnv* env, ScriptObject* self, double scroll, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setScrollPosition(env, self, method::SelectableList_setVerticalScrollPosition, scroll);
}

}  // namespace velmora::abc::app
