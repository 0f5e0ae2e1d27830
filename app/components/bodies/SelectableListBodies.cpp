// The compiled members of pz.controls.SelectableList, the base of the list
// controls: it binds a data provider through weak listeners, keeps the
// selection as item indexes in selection order (the last is the selected
// index, the first the anchor of a Shift range), follows the provider's
// changes to keep it on the same items, turns clicks, double clicks and
// rolls on renderers into list events, owns the renderer pools and the
// renderer styles, the base key handling and type-ahead, and the two
// scroll position hooks of the scroll pane. It lays out nothing: a
// concrete list draws and recycles the renderers.
//
// Invariants: the selection Array is the list's own (the getters hand out
// copies, the setters keep copies of the caller's values unconverted, so
// a stale or non-numeric entry reaches the provider and raises its error);
// the provider is reached by name, so its overrides are called; a renderer
// is any object the interface accepts, and one that is not an
// ICellRenderer fails with 1009 when its record is read.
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

// The key codes the base key handling sends on, by direction.
constexpr uint32_t kVerticalKeys[] = {38, 40, 35, 36, 33, 34};  // up, down, end, home, page up, page down
constexpr uint32_t kHorizontalKeys[] = {37, 39};                // left, right

// These helpers read and write the slots directly, past the property setters, so they neither test
// selectable nor mark anything for redrawing. A caller that changes the selection through them has
// to do both itself.
ArrayClass* arrays(MethodEnv* env) { return env->toplevel()->arrayClass(); }
ArrayObject* newArray(MethodEnv* env) { return arrays(env)->newArray(0); }
// Concat with no further arguments yields a new Array with the same entries, so pushing to or
// popping from the result leaves the source as it was.
ArrayObject* copyOf(MethodEnv* env, ArrayObject* items) {
  return arrays(env)->concat(items->asAtom(), nullptr);
}
void append(ArrayObject* items, Atom value) { items->push(&value, 1); }

ArrayObject* selection(MethodEnv* env, ScriptObject* self) {
  return arraySlot(env, self, slot::SelectableList__selectedIndices);
}
void storeSelection(ScriptObject* self, ArrayObject* indices) {
  storeSlot(self, slot::SelectableList__selectedIndices, indices->asAtom());
}

// An item the provider does not hold comes back as -1, which set_selectedItems drops and
// set_selectedItem turns into an empty selection.
int32_t indexOfItem(MethodEnv* env, ScriptObject* self, Atom item) {
  return doubleToInt32(atomToNumber(callProvider(env, self, mn::DataProvider_getItemIndex, item)));
}
bool selectable(ScriptObject* self) { return atomToBoolean(slotOf(self, slot::SelectableList__selectable)); }
bool multiple(ScriptObject* self) {
  return atomToBoolean(slotOf(self, slot::SelectableList__allowMultipleSelection));
}
bool listEnabled(ScriptObject* self) { return atomToBoolean(slotOf(self, slot::UIComponent__enabled)); }

// Writes by property name, so an override of the selectedIndices setter takes part. A null value
// empties the selection. While selectable is false the setter ignores the write, which is why the
// click and data change handlers use storeSelection instead.
void setIndices(MethodEnv* env, ScriptObject* self, ArrayObject* value) {
  aotSetPropertyAtom(env, mn::SelectableList_get_selectedIndices, self,
                     value ? value->asAtom() : kNullObjectAtom);
}
// A plain click passes last as true and moves both indexes. Shift and Ctrl clicks pass false, so
// lastCaretIndex stays where the last plain click put it while caretIndex follows each of them.
void setCaret(MethodEnv* env, ScriptObject* self, int32_t caret, bool last) {
  AvmCore* core = env->core();
  storeSlot(self, slot::SelectableList_caretIndex, core->intToAtom(caret));
  if (last) storeSlot(self, slot::SelectableList_lastCaretIndex, core->intToAtom(caret));
}

// The event's target (or currentTarget) taken as a renderer: null when it is none.
ScriptObject* rendererOf(MethodEnv* env, ScriptObject* event, uint32_t which) {
  if (!event) aotThrowNullReceiver(env);
  const Atom target = aotGetPropertyAtom(env, which, event);
  // A target of another kind is not an error yet: it becomes null here, and listDataOf throws 1009
  // when the record is asked for.
  return isInstanceOf(env, target, mn::ICellRenderer) ? asObject(target) : nullptr;
}
ScriptObject* listDataOf(MethodEnv* env, ScriptObject* renderer) {
  if (!renderer) aotThrowNullReceiver(env);
  ScriptObject* record = asObject(aotGetPropertyAtom(env, mn::listData, renderer));
  if (!record) aotThrowNullReceiver(env);
  return record;
}
double recordNumber(MethodEnv* env, ScriptObject* record, uint32_t name) {
  return atomToNumber(aotGetPropertyAtom(env, name, record));
}

// A ListEvent of the type for the renderer, dispatched on the list; false
// when a listener prevented its default.
bool dispatchListEvent(MethodEnv* env, ScriptObject* self, uint32_t type, ScriptObject* renderer,
                       bool cancelable) {
  // All event values are read from the renderer before the event is built. Listeners can therefore
  // change the list or the renderer without changing what the event carries.
  ScriptObject* record = listDataOf(env, renderer);
  const int32_t column = doubleToInt32(recordNumber(env, record, mn::column));
  const int32_t row = doubleToInt32(recordNumber(env, record, mn::row));
  const int32_t index = doubleToInt32(recordNumber(env, record, mn::index));
  const Atom item = aotGetPropertyAtom(env, mn::data, renderer);
  // The first entry is the receiver, here the object that holds the class definition. The seven
  // after it are the constructor's arguments: type, bubbles, cancelable, column, row, index and
  // item.
  constexpr AotTypeSignature kSig =
      aotSignatureOf<Atom, String*, AotBool, AotBool, int32_t, int32_t, int32_t, Atom>();
  const Atom owner = builtin::findDefinition(env, mn::pzListEvent);
  ScriptObject* event = aotConstructProperty(env, mn::pzListEvent, kSig,
                                             aotValues<kSig>(owner, blockString(env, type), AotBool(0),
                                                             AotBool(cancelable), column, row, index, item)
                                                 .data());
  constexpr AotTypeSignature kDispatch = aotSignatureOf<ScriptObject*, ScriptObject*>();
  // The boolean arrives as an integer, hence the comparison with 1. Callers that pass cancelable
  // as false ignore the result.
  return aotCallPropertyBoolean(env, mn::dispatchEvent, self, kDispatch,
                                aotValues<kDispatch>(self, event).data()) == 1;
}

// The selection's entries with those of the places test drops kept, the
// others changed by shift.
template <class Keep, class Shift>
ArrayObject* mapSelection(MethodEnv* env, ScriptObject* self, Keep keep, Shift shift) {
  // Builds a fresh Array and leaves the stored one alone, so the caller must store the result.
  // Entries stay in selection order, which keeps the anchor first and the selected index last
  // among those that remain.
  AvmCore* core = env->core();
  ArrayObject* old = selection(env, self);
  ArrayObject* kept = newArray(env);
  for (uint32_t i = 0, n = old->getLength(); i < n; ++i) {
    const Atom entry = old->getUintProperty(i);
    const double value = atomToNumber(entry);
    if (!keep(value)) continue;
    const double shifted = shift(value);
    // An entry that does not move is appended as the atom it was. Only a moved one is rebuilt as a
    // number, so a value the caller stored is not converted without need.
    append(kept, shifted == value ? entry : core->doubleToAtom(shifted));
  }
  return kept;
}

// The event's items; the getter is typed Array.
ArrayObject* eventItems(MethodEnv* env, ScriptObject* event) {
  ScriptObject* items = asObject(aotGetPropertyAtom(env, mn::DataChangeEvent_get_items, event));
  if (!items) aotThrowNullReceiver(env);
  // The cast makes no test of its own and relies on the getter's declared type. Only null has to
  // be caught before it.
  return static_cast<ArrayObject*>(items);
}

// The scroll position hook of one direction.
void setScrollPosition(MethodEnv* env, ScriptObject* self, uint32_t positionSlot, uint32_t direction,
                       double scroll, bool fireEvent) {
  // The old value is kept because the slot is overwritten before the event is built. Moving from
  // 40 to 25 dispatches a delta of -15 and a position of 25.
  const double old = numberSlot(self, positionSlot);
  // An unchanged position ends here, with no store and no event, so a listener that sets the same
  // position again does not start a loop. NaN equals nothing, itself included, and so passes on.
  if (scroll == old) return;
  // The store comes before the dispatch, so a listener that reads the position back finds the new
  // one.
  storeNumber(env, self, positionSlot, scroll);
  if (fireEvent)
    callVoid(env, mn::dispatchEvent, self,
             newScrollEvent(env, blockString(env, direction), scroll - old, scroll));
}

}  // namespace

// ---- class and construction ----

Atom Methods::SelectableList_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The defaults are built once, when the class is initialised, and kept in a static slot that
  // getStyleDefinition merges with the pane's definition on each call.
  constexpr StyleDefault kListStyles[] = {
      {str::skin, Kind::kText, str::List_skin},
      {str::contentPadding, Kind::kNull, 0},
      {str::disabledAlpha, Kind::kNull, 0},
  };
  storeSlot(self, slot::SelectableList_static_defaultStyles, listStyles(env, kListStyles, mn::CellRenderer));
  return kAtomUndefined;
}

Atom Methods::SelectableList_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom pane =
      styleDefinitionOf(env, method::BaseScrollPane_static_getStyleDefinition, mn::BaseScrollPane);
  return mergedStyles(env, slotOf(self, slot::SelectableList_static_defaultStyles), pane);
}

Atom Methods::SelectableList_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Both style objects stay null until the end of the constructor. A call to setRendererStyle,
  // clearRendererStyle or updateRendererStyles before then, for instance from the base
  // constructor, throws 1009.
  storeSlot(self, slot::SelectableList_rendererStyles, kNullObjectAtom);
  storeSlot(self, slot::SelectableList_updatedRendererStyles, kNullObjectAtom);
  constructSuper(env, self);
  // The pools and the selection must exist before the provider is assigned: its setter clears the
  // selection and empties the active pool, and both steps work on these Arrays.
  storeSlot(self, slot::SelectableList_activeCellRenderers, newArray(env)->asAtom());
  storeSlot(self, slot::SelectableList_availableCellRenderers, newArray(env)->asAtom());
  storeSlot(self, slot::SelectableList_invalidItems, newDictionary(env, true));
  storeSlot(self, slot::SelectableList_renderedItems, newDictionary(env, true));
  storeSelection(self, newArray(env));
  // A provider that is already set is kept. The default goes through the property, so the setter
  // adds the listeners just as it does for a provider the caller gives.
  if (absent(aotGetPropertyAtom(env, mn::SelectableList_get_dataProvider, self)))
    aotSetPropertyAtom(env, mn::SelectableList_get_dataProvider, self,
                       newNamed(env, mn::DataProvider)->asAtom());
  aotSetPropertyString(env, mn::BaseScrollPane_get_verticalScrollPolicy, self,
                       blockString(env, str::policyAuto));
  storeSlot(self, slot::SelectableList_rendererStyles, aotNewObject(env, 0, nullptr));
  storeSlot(self, slot::SelectableList_updatedRendererStyles, aotNewObject(env, 0, nullptr));
  return kAtomUndefined;
}

// The holder clips the renderers to the pane's content rectangle.
void Methods::SelectableList_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::BaseScrollPane_configUI, self);
  // Two nested sprites: the holder carries the clip and is the pane's child, and the list inside
  // it carries the renderers. Because the clip is on the outer one, the list can be moved under it
  // without moving the visible window.
  ScriptObject* holder = newNamed(env, mn::plumoSprite);
  storeSlot(self, slot::SelectableList_listHolder, holder->asAtom());
  callVoid(env, mn::addChild, self, holder);
  aotSetPropertyAtom(env, mn::scrollRect, holder, slotOf(self, slot::BaseScrollPane_contentScrollRect));
  ScriptObject* list = newNamed(env, mn::plumoSprite);
  storeSlot(self, slot::SelectableList_list, list->asAtom());
  callVoid(env, mn::addChild, holder, list);
}

// The base setter runs first because the line below reads the enabled slot it leaves behind, not
// the argument. The list sprite must exist by then, so a call before configUI fails with 1009.
void Methods::SelectableList_set_enabled(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::BaseScrollPane_set_enabled, self, value);
  ScriptObject* list = objectSlot(self, slot::SelectableList_list);
  if (!list) aotThrowNullReceiver(env);
  // Switching off the list's mouse children cuts all renderers off from the mouse in one step,
  // without touching their own state.
  aotSetPropertyBoolean(env, mn::mouseChildren, list, AotBool(listEnabled(self)));
}

// ---- the data provider ----

// The value is stored unchecked: null fails with 1009 at the first new
// listener, after the old ones are gone.
void Methods::SelectableList_set_dataProvider(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The old provider is released first. Assigning the same provider again is therefore no special
  // case: its listeners are removed and added once more, the selection is cleared and the
  // renderers are dropped.
  if (ScriptObject* old = objectSlot(self, slot::SelectableList__dataProvider)) {
    unlisten(env, old, str::dataChangeType, boundMethod(env, self, mn::SelectableList_handleDataChange));
    unlisten(env, old, str::preDataChangeType, boundMethod(env, self, mn::SelectableList_onPreChange));
  }
  storeSlot(self, slot::SelectableList__dataProvider, value ? value->asAtom() : kNullObjectAtom);
  if (!value) aotThrowNullReceiver(env);
  // Two listeners work as a pair: onPreChange saves the selected items while their places still
  // hold, and handleDataChange finds them again afterwards. With only one of them a reordering
  // would lose the selection or put it on other items.
  listen(env, value, str::dataChangeType, boundMethod(env, self, mn::SelectableList_handleDataChange), true);
  listen(env, value, str::preDataChangeType, boundMethod(env, self, mn::SelectableList_onPreChange), true);
  // The stored indexes refer to places in the old provider and mean nothing in the new one. This
  // must follow the store, since an override reached from here may read the new provider.
  callVoid(env, mn::SelectableList_clearSelection, self);
  callVoid(env, mn::SelectableList_invalidateList, self);
}

uint32_t Methods::SelectableList_get_length(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToUint32(aotGetPropertyAtom(env, mn::DataProvider_get_length, providerOf(env, self)));
}

// The selection is not touched here. Moving it past the inserted items is the work of
// handleDataChange, which answers the provider's change event. The list only drops its renderers,
// so that the next draw builds them anew.
void Methods::SelectableList_addItem(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callProvider(env, self, mn::DataProvider_addItem, item);
  callVoid(env, mn::SelectableList_invalidateList, self);
}

void Methods::SelectableList_addItemAt(MethodEnv* env, ScriptObject* self, Atom item, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callProvider(env, self, mn::DataProvider_addItemAt, item, index);
  callVoid(env, mn::SelectableList_invalidateList, self);
}

// Unlike the add methods, the removing, replacing and sorting calls only pass the work on. The
// selection and the redraw are left to the provider's events and handleDataChange.
void Methods::SelectableList_removeAll(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callProvider(env, self, mn::DataProvider_removeAll);
}

Atom Methods::SelectableList_getItemAt(MethodEnv* env, ScriptObject* self, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProvider(env, self, mn::DataProvider_getItemAt, index);
}

Atom Methods::SelectableList_removeItem(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProvider(env, self, mn::DataProvider_removeItem, item);
}

Atom Methods::SelectableList_removeItemAt(MethodEnv* env, ScriptObject* self, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProvider(env, self, mn::DataProvider_removeItemAt, index);
}

Atom Methods::SelectableList_replaceItemAt(MethodEnv* env, ScriptObject* self, Atom item, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProvider(env, self, mn::DataProvider_replaceItemAt, item, index);
}

// The provider's sort with the same arguments, spread.
Atom Methods::SelectableList_sortItems(MethodEnv* env, ScriptObject* self, ArrayObject* sortArgs) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* provider = providerOf(env, self);
  // The provider's sort takes a variable number of arguments, so it is fetched as a function value
  // and called with a list built at run time.
  ScriptObject* sort = asObject(aotGetPropertyAtom(env, mn::sort, provider));
  if (!sort) aotThrowNullReceiver(env);
  // The receiver takes the first place and is not counted. With two sort arguments the vector
  // holds three atoms and the call passes 2.
  std::vector<Atom> argv{provider->asAtom()};
  // A null argument Array counts as no arguments.
  for (uint32_t i = 0, n = sortArgs ? sortArgs->getLength() : 0; i < n; ++i)
    argv.push_back(sortArgs->getUintProperty(i));
  return sort->call(int32_t(argv.size() - 1), argv.data());
}

Atom Methods::SelectableList_sortItemsOn(MethodEnv* env, ScriptObject* self, String* field, Atom options) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callProvider(env, self, mn::DataProvider_sortOn, field ? field->asAtom() : kNullStringAtom, options);
}

// ---- selection ----

void Methods::SelectableList_set_allowMultipleSelection(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (multiple(self) == bool(value)) return;
  storeSlot(self, slot::SelectableList__allowMultipleSelection, value ? kTrueAtom : kFalseAtom);
  ArrayObject* indices = selection(env, self);
  // Turning the flag on needs no change to the selection, nor does turning it off with one entry
  // or none. In those cases nothing is redrawn either.
  if (value || indices->getLength() <= 1) return;
  ArrayObject* last = newArray(env);
  // The last entry is the selected index, so that is the one kept: a selection of 4, 2, 7 becomes
  // 7, and selectedIndex reads the same before and after. The pop shortens the old Array, which is
  // replaced on the next line.
  append(last, indices->pop());
  storeSelection(self, last);
  invalidateKind(env, self, str::dataKind);
}

// Turning it off clears the selection while the setters still take it.
void Methods::SelectableList_set_selectable(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (selectable(self) == bool(value)) return;
  // Nothing is remembered from the cleared selection, so turning selectable on again starts with
  // an empty one.
  if (!value) setIndices(env, self, newArray(env));
  storeSlot(self, slot::SelectableList__selectable, value ? kTrueAtom : kFalseAtom);
}

// Returns the most recently added entry, not the lowest: for a selection of 4, 2, 7 it is 7. An
// empty selection gives -1.
int32_t Methods::SelectableList_get_selectedIndex(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* indices = selection(env, self);
  const uint32_t n = indices->getLength();
  return n == 0 ? -1 : doubleToInt32(atomToNumber(indices->getUintProperty(n - 1)));
}

void Methods::SelectableList_set_selectedIndex(MethodEnv* env, ScriptObject* self, int32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Only -1 means no selection. Any other number is stored without a range check, so 99 on a list
  // of three items becomes the one entry, and the provider is asked for it when the item is read.
  if (value == -1) return setIndices(env, self, nullptr);
  ArrayObject* one = newArray(env);
  append(one, env->core()->intToAtom(value));
  setIndices(env, self, one);
}

ArrayObject* Methods::SelectableList_get_selectedIndices(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return copyOf(env, selection(env, self));
}

// Other setters of the selection end up here. It dispatches no change event, so setting the
// selection from code is silent, while a click that changes it is announced.
void Methods::SelectableList_set_selectedIndices(MethodEnv* env, ScriptObject* self, ArrayObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // While the list is not selectable, the value is dropped without an error.
  if (!selectable(self)) return;
  // Copying keeps the caller's Array apart from the list's own, which a Ctrl click extends in
  // place. Null is stored as an empty Array, so the rest of the code need not test for it.
  storeSelection(self, value ? copyOf(env, value) : newArray(env));
  invalidateKind(env, self, str::selectedKind);
}

Atom Methods::SelectableList_get_selectedItem(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Without this test an empty selection would ask the provider for the item at -1.
  if (selection(env, self)->getLength() == 0) return kNullObjectAtom;
  return itemAt(env, self,
                env->core()->intToAtom(aotGetPropertyInt(env, mn::SelectableList_get_selectedIndex, self)));
}

// An item that is not in the provider has index -1, and the selectedIndex setter takes that as a
// request to clear. Setting an unknown item thus removes the current selection instead of keeping
// it.
void Methods::SelectableList_set_selectedItem(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotSetPropertyAtom(env, mn::SelectableList_get_selectedIndex, self,
                     env->core()->intToAtom(indexOfItem(env, self, value)));
}

// The items come in selection order, not in list order, and are looked up again on each call. The
// result is a new Array that the caller may change.
ArrayObject* Methods::SelectableList_get_selectedItems(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* indices = selection(env, self);
  ArrayObject* items = newArray(env);
  for (uint32_t i = 0; i < indices->getLength(); ++i)
    append(items, itemAt(env, self, indices->getUintProperty(i)));
  return items;
}

void Methods::SelectableList_set_selectedItems(MethodEnv* env, ScriptObject* self, ArrayObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!value) return setIndices(env, self, nullptr);
  ArrayObject* indices = newArray(env);
  for (uint32_t i = 0; i < value->getLength(); ++i) {
    const int32_t index = indexOfItem(env, self, value->getUintProperty(i));
    // Items not found are skipped and the rest keep their order. If the provider has a at 0 and b
    // at 1, then b, x, a gives 1, 0, and a becomes the selected item. An item given twice yields
    // its index twice.
    if (index != -1) append(indices, env->core()->intToAtom(index));
  }
  setIndices(env, self, indices);
}

void Methods::SelectableList_clearSelection(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotSetPropertyAtom(env, mn::SelectableList_get_selectedIndex, self, env->core()->intToAtom(-1));
}

// Builds the whole selectedItems Array and searches it with Array's indexOf, which compares
// strictly. The cost grows with the selection, and an equal but separate object does not count as
// selected.
AotBool Methods::SelectableList_isItemSelected(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* items = asObject(aotGetPropertyAtom(env, mn::SelectableList_get_selectedItems, self));
  if (!items) aotThrowNullReceiver(env);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  const int32_t place =
      aotCallPropertyInt(env, mn::as3IndexOf, items, kSig, aotValues<kSig>(items, item).data());
  return AotBool(place > -1);
}

// ---- the renderers' events ----

void Methods::SelectableList_handleCellRendererClick(MethodEnv* env, ScriptObject* self,
                                                     ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!listEnabled(self)) return;
  ScriptObject* renderer = rendererOf(env, event, mn::currentTarget);
  AvmCore* core = env->core();
  const uint32_t clicked =
      atomToUint32(core->doubleToAtom(recordNumber(env, listDataOf(env, renderer), mn::index)));
  // The item click goes out before anything is selected. A listener that prevents its default
  // leaves the selection as it was, and a list that is not selectable still reports the click.
  if (!dispatchListEvent(env, self, str::itemClickType, renderer, true) || !selectable(self)) return;
  const Atom clickedAtom = core->uintToAtom(clicked);
  const int32_t index = int32_t(clicked);
  // Taken after the dispatch, because a listener may have replaced the selection meanwhile. The
  // place found in this copy is later used on the live Array.
  ArrayObject* old = copyOf(env, selection(env, self));
  int32_t place = -1;
  // The comparison is strict, so numbers match by value, but an entry that a caller stored as the
  // string 3 does not match a click on item 3.
  for (uint32_t i = 0; i < old->getLength(); ++i)
    if (atomToBoolean(atomStrictEquals(core, old->getUintProperty(i), clickedAtom))) {
      place = int32_t(i);
      break;
    }
  if (multiple(self)) {
    if (aotGetPropertyBoolean(env, mn::shiftKey, event) == 1) {
      ArrayObject* current = selection(env, self);
      // With nothing selected, the clicked item is its own anchor and the range holds only that
      // one.
      const int32_t anchor =
          current->getLength() > 0 ? doubleToInt32(atomToNumber(current->getUintProperty(0))) : index;
      ArrayObject* range = newArray(env);
      const int32_t step = anchor > index ? -1 : 1;
      // Runs from the anchor to the clicked item in either direction, both included. With anchor 5
      // and a click on 2, the step is -1 and the range is 5, 4, 3, 2. The anchor stays first for
      // the next Shift click, and the clicked item comes last and becomes the selected index.
      for (int32_t i = anchor; i != index + step; i += step) append(range, core->intToAtom(i));
      storeSelection(self, range);
      setCaret(env, self, index, false);
    } else if (aotGetPropertyBoolean(env, mn::ctrlKey, event) == 1) {
      // A Ctrl click toggles: the item becomes selected if it was not in the selection and is
      // removed if it was. The renderer is told at once, ahead of the redraw.
      aotSetPropertyBoolean(env, mn::selected, renderer, AotBool(place == -1));
      if (place == -1) {
        // Added at the end, so the clicked item becomes the selected index while the anchor at the
        // front stays.
        append(selection(env, self), clickedAtom);
      } else {
        ArrayObject* current = selection(env, self);
        ArrayObject* rest = newArray(env);
        // Removes by place and keeps the order of the others: a Ctrl click on 2 in 4, 2, 7 leaves
        // 4, 7. Removing the last entry makes the one before it the selected index.
        for (uint32_t i = 0; i < current->getLength(); ++i)
          if (int32_t(i) != place) append(rest, current->getUintProperty(i));
        storeSelection(self, rest);
      }
      setCaret(env, self, index, false);
    } else {
      // A plain click replaces the whole selection. With multiple selection on, this also runs,
      // and a change is announced, when the item was already the only one selected.
      ArrayObject* one = newArray(env);
      append(one, clickedAtom);
      storeSelection(self, one);
      setCaret(env, self, index, true);
    }
  } else {
    // In single selection a click on the selected item changes nothing, so neither a change event
    // nor a redraw follows.
    if (place != -1) return;
    aotSetPropertyBoolean(env, mn::selected, renderer, AotBool(1));
    ArrayObject* one = newArray(env);
    append(one, clickedAtom);
    storeSelection(self, one);
    setCaret(env, self, index, true);
  }
  // Reached only after the new selection and the caret are stored, so listeners read the finished
  // state.
  dispatchChange(env, self);
  invalidateKind(env, self, str::dataKind);
}

void Methods::SelectableList_handleCellRendererMouseEvent(MethodEnv* env, ScriptObject* self,
                                                          ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* renderer = rendererOf(env, event, mn::target);
  String* type = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::type, event));
  // Only the roll over type is tested. Whatever else arrives here, a missing type included, is
  // reported as a roll out.
  const bool over = type && type->equals(blockString(env, str::rollOverType));
  dispatchListEvent(env, self, over ? str::itemRollOverType : str::itemRollOutType, renderer, false);
}

void Methods::SelectableList_handleCellRendererDoubleClick(MethodEnv* env, ScriptObject* self,
                                                           ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!listEnabled(self)) return;
  // The event can be cancelled, but nothing here depends on the answer: a double click does not
  // change the selection by itself.
  dispatchListEvent(env, self, str::itemDoubleClickType, rendererOf(env, event, mn::currentTarget), true);
}

void Methods::SelectableList_handleCellRendererChange(MethodEnv* env, ScriptObject* self,
                                                      ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* renderer = rendererOf(env, event, mn::currentTarget);
  const double index = recordNumber(env, listDataOf(env, renderer), mn::index);
  // The change is handed to the provider, not applied to the renderer. If the provider announces
  // it as an invalidation, it returns through handleDataChange and reaches invalidateItem.
  callProvider(env, self, mn::DataProvider_invalidateItemAt, doubleToInt32(index));
}

// ---- the provider's changes ----

void Methods::SelectableList_onPreChange(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!event) aotThrowNullReceiver(env);
  String* type =
      builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::DataChangeEvent_get_changeType, event));
  // These kinds need no saved items: handleDataChange adjusts the indexes by arithmetic, clears
  // them or leaves them alone. For the remaining kinds, such as a reordering, the new places
  // cannot be computed from the event, so the items themselves are saved. A null type is treated
  // as one of those in both handlers.
  for (uint32_t kept : {str::removeChange, str::addChange, str::invalidateChange, str::removeAllChange,
                        str::replaceChange, str::invalidateAllChange})
    if (type && type->equals(blockString(env, kept))) return;
  storeSlot(self, slot::SelectableList_preChangeItems,
            aotGetPropertyAtom(env, mn::SelectableList_get_selectedItems, self));
}

void Methods::SelectableList_handleDataChange(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!event) aotThrowNullReceiver(env);
  // The bounds are held as doubles so that they compare and add directly with the selection's
  // numbers, without integer overflow.
  const double start = doubleToInt32(numberOf(env, event, mn::DataChangeEvent_get_startIndex));
  const double end = doubleToInt32(numberOf(env, event, mn::DataChangeEvent_get_endIndex));
  String* type =
      builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::DataChangeEvent_get_changeType, event));
  const auto is = [&](uint32_t name) { return type && type->equals(blockString(env, name)); };
  if (is(str::invalidateAllChange)) {
    callVoid(env, mn::SelectableList_clearSelection, self);
    callVoid(env, mn::SelectableList_invalidateList, self);
  } else if (is(str::invalidateChange)) {
    ArrayObject* items = eventItems(env, event);
    const uint32_t n = items->getLength();
    // Each item goes through invalidateItem, which ignores those without a renderer. The selection
    // stays as it is.
    for (uint32_t i = 0; i < n; ++i)
      callVoid(env, mn::SelectableList_invalidateItem, self, items->getUintProperty(i));
  } else if (is(str::addChange)) {
    const double added = eventItems(env, event)->getLength();
    // Entries at or after the insertion point move up by the number of added items; those before
    // it stay. With two items inserted at 2, a selection of 1, 2, 5 becomes 1, 4, 7.
    storeSelection(self, mapSelection(
                             env, self, [](double) { return true; },
                             [&](double value) { return value >= start ? value + added : value; }));
  } else if (is(str::removeChange)) {
    // Both bounds are included, hence the 1. Removing 2 to 4 takes out 3 items, so a selection of
    // 1, 3, 6 loses 3, moves 6 to 3 and ends as 1, 3.
    const double removed = end - start + 1;
    storeSelection(self, mapSelection(
                             env, self, [&](double value) { return !(value >= start && value <= end); },
                             [&](double value) { return value > end ? value - removed : value; }));
  } else if (is(str::removeAllChange)) {
    callVoid(env, mn::SelectableList_clearSelection, self);
  } else if (!is(str::replaceChange)) {
    // The setter looks up the new index of each saved item, so the selection follows the items to
    // their new places, and items that are gone drop out. If nothing was saved beforehand, the
    // slot is null and the selection is cleared.
    aotSetPropertyAtom(env, mn::SelectableList_get_selectedItems, self,
                       slotOf(self, slot::SelectableList_preChangeItems));
    // The saved items serve for one change only. Releasing them keeps a later change from
    // restoring old ones and lets the items be freed.
    storeSlot(self, slot::SelectableList_preChangeItems, kNullObjectAtom);
  }
  // Runs for every kind of change. For a replacement it is the only step, since the indexes still
  // name the same places.
  invalidateKind(env, self, str::dataKind);
}

// ---- renderers and items ----

ScriptObject* Methods::SelectableList_itemToCellRenderer(MethodEnv* env, ScriptObject* self, Atom item) {
  // Searches only the renderers now in use, so an item without one, such as one scrolled out of
  // view, gives null. The search is linear in the number of active renderers.
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (absent(item)) return nullptr;
  ArrayObject* active = arraySlot(env, self, slot::SelectableList_activeCellRenderers);
  for (uint32_t i = 0; i < active->getLength(); ++i) {
    ScriptObject* renderer = asObject(active->getUintProperty(i));
    if (!renderer) aotThrowNullReceiver(env);
    // Loose equality: objects match by identity, while primitive items can match across types, as
    // 3 and the string 3 do.
    if (atomToBoolean(atomEquals(env->core(), aotGetPropertyAtom(env, mn::data, renderer), item)))
      return renderer;
  }
  return nullptr;
}

String* Methods::SelectableList_itemToLabel(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (absent(item)) aotThrowNullReceiver(env);
  // A primitive item has no label of its own.
  ScriptObject* object = asObject(item);
  if (!object) return nullptr;
  const Atom key = keyOf(env, blockString(env, str::labelKey));
  // The property is tested before it is read, because reading a missing one on a sealed object
  // raises an error. Such an item has a null label, which type-ahead skips.
  if (!object->hasAtomProperty(key)) return nullptr;
  const Atom label = object->getAtomProperty(key);
  return atomIsNull(label) ? nullptr : atomToString(env->core(), label);
}

void Methods::SelectableList_invalidateItem(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* rendered = objectSlot(self, slot::SelectableList_renderedItems);
  ScriptObject* invalid = objectSlot(self, slot::SelectableList_invalidItems);
  if (!rendered || !invalid) aotThrowNullReceiver(env);
  // An item without a renderer needs no mark, as its next renderer is filled from the current data
  // anyway. This keeps the table of marked items limited to what is on display.
  if (absent(rendered->getAtomProperty(item))) return;
  invalid->setAtomProperty(item, kTrueAtom);
  invalidateKind(env, self, str::dataKind);
}

void Methods::SelectableList_invalidateItemAt(MethodEnv* env, ScriptObject* self, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom item = callProvider(env, self, mn::DataProvider_getItemAt, index);
  // Calls by name, so a list that overrides invalidateItem also sees requests made by index.
  if (!atomIsNull(item)) callVoid(env, mn::SelectableList_invalidateItem, self, item);
}

void Methods::SelectableList_invalidateList(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::SelectableList__invalidateList, self);
  invalidateKind(env, self, str::dataKind);
}

void Methods::SelectableList__invalidateList(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The pool is replaced by an empty one, and the active renderers are removed without being put
  // back into it. None of the old renderers is reused, which matters when their class or their
  // data may have changed.
  storeSlot(self, slot::SelectableList_availableCellRenderers, newArray(env)->asAtom());
  ArrayObject* active = arraySlot(env, self, slot::SelectableList_activeCellRenderers);
  ScriptObject* list = objectSlot(self, slot::SelectableList_list);
  while (active->getLength() > 0) {
    ScriptObject* renderer = asObject(active->pop());
    // The sprite is needed only if there is a renderer to remove. The constructor's default
    // provider reaches this method with no active renderers, and then a null list does no harm.
    if (!list) aotThrowNullReceiver(env);
    callVoid(env, mn::removeChild, list, renderer);
  }
}

// ---- renderer styles ----

void Methods::SelectableList_setRendererStyle(MethodEnv* env, ScriptObject* self, String* name, Atom style,
                                              uint32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* styles = objectSlot(self, slot::SelectableList_rendererStyles);
  ScriptObject* updated = objectSlot(self, slot::SelectableList_updatedRendererStyles);
  if (!styles || !updated) aotThrowNullReceiver(env);
  const Atom key = keyOf(env, name);
  // Setting a value equal to the present one causes no redraw. The comparison is loose and an
  // unset name reads as undefined, so setting null on a name that has no style also ends here.
  if (atomToBoolean(atomEquals(env->core(), styles->getAtomProperty(key), style))) return;
  // Two records are kept: one holds the current styles for reading, the other the names still to
  // be sent to the renderers.
  updated->setAtomProperty(key, style);
  styles->setAtomProperty(key, style);
  invalidateKind(env, self, str::rendererStylesKind);
}

Atom Methods::SelectableList_getRendererStyle(MethodEnv* env, ScriptObject* self, String* name, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* styles = objectSlot(self, slot::SelectableList_rendererStyles);
  if (!styles) aotThrowNullReceiver(env);
  return orNull(styles->getAtomProperty(keyOf(env, name)));
}

void Methods::SelectableList_clearRendererStyle(MethodEnv* env, ScriptObject* self, String* name, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* styles = objectSlot(self, slot::SelectableList_rendererStyles);
  ScriptObject* updated = objectSlot(self, slot::SelectableList_updatedRendererStyles);
  if (!styles || !updated) aotThrowNullReceiver(env);
  const Atom key = keyOf(env, name);
  styles->deleteAtomProperty(key);
  // Null is recorded as a pending change although the style itself is deleted. Without it the
  // existing renderers would not hear of the removal and would keep the old value.
  updated->setAtomProperty(key, kNullObjectAtom);
  invalidateKind(env, self, str::rendererStylesKind);
}

// Only the names changed since the last push reach the renderers, pooled
// ones first.
void Methods::SelectableList_updateRendererStyles(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A copy, because the active renderers are appended below and must not end up in the pool of
  // free ones.
  ArrayObject* all = copyOf(env, arraySlot(env, self, slot::SelectableList_availableCellRenderers));
  ArrayObject* active = arraySlot(env, self, slot::SelectableList_activeCellRenderers);
  for (uint32_t i = 0; i < active->getLength(); ++i) append(all, active->getUintProperty(i));
  ScriptObject* updated = objectSlot(self, slot::SelectableList_updatedRendererStyles);
  if (!updated) aotThrowNullReceiver(env);
  for (uint32_t i = 0; i < all->getLength(); ++i) {
    ScriptObject* renderer = asObject(all->getUintProperty(i));
    if (!renderer) aotThrowNullReceiver(env);
    // A renderer without a setStyle method is passed over: it receives no styles and is not drawn
    // here.
    if (atomIsNull(orNull(aotGetPropertyAtom(env, mn::setStyle, renderer)))) continue;
    // Walks the object's names by the runtime's enumeration indexes: 0 starts the walk, and a
    // result of 0 ends it.
    for (int32_t at = updated->nextNameIndex(0); at > 0; at = updated->nextNameIndex(at)) {
      const Atom name = updated->nextName(at);
      callVoid(env, mn::setStyle, renderer, atomToString(env->core(), name), updated->getAtomProperty(name));
    }
    callVoid(env, mn::drawNow, renderer);
  }
  // Cleared only after all renderers have the changes. If one of them throws, the names stay
  // pending for the next push.
  storeSlot(self, slot::SelectableList_updatedRendererStyles, aotNewObject(env, 0, nullptr));
}

// ---- drawing ----

void Methods::SelectableList_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::BaseScrollPane_draw, self);
}

// The holder's clip takes the area inside the scroll bars.
void Methods::SelectableList_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base layout runs first, since the available width and height are read from its slots
  // afterwards.
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::BaseScrollPane_drawLayout, self);
  ScriptObject* holder = objectSlot(self, slot::SelectableList_listHolder);
  if (!holder) aotThrowNullReceiver(env);
  const Atom rect = aotGetPropertyAtom(env, mn::scrollRect, holder);
  // The slot and the clip below are the same object, so the size written next also shows in
  // contentScrollRect.
  storeSlot(self, slot::BaseScrollPane_contentScrollRect, orNull(rect));
  ScriptObject* clip = asObject(rect);
  if (!clip) aotThrowNullReceiver(env);
  putNumber(env, clip, mn::UIComponent_get_width, numberSlot(self, slot::BaseScrollPane_availableWidth));
  putNumber(env, clip, mn::UIComponent_get_height, numberSlot(self, slot::BaseScrollPane_availableHeight));
  // The sprite takes its clip by assignment. Changing the rectangle read from it has no effect on
  // the display until it is set again.
  aotSetPropertyAtom(env, mn::scrollRect, holder, rect);
}

void Methods::SelectableList_drawList(MethodEnv* env, ScriptObject* self) {
  // Empty by intent of the class's role: the placing of renderers belongs to the concrete list,
  // which overrides this.
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// ---- keys and type-ahead ----

void Methods::SelectableList_keyDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (aotGetPropertyBoolean(env, mn::SelectableList_get_selectable, self) != 1) return;
  if (!event) aotThrowNullReceiver(env);
  // The code is compared with both key tables. For example, 40 selects the vertical mover and 37
  // the horizontal one.
  const double code = numberOf(env, event, mn::keyCode);
  uint32_t mover = 0;
  for (uint32_t key : kVerticalKeys)
    if (code == key) mover = mn::SelectableList_moveSelectionVertically;
  for (uint32_t key : kHorizontalKeys)
    if (code == key) mover = mn::SelectableList_moveSelectionHorizontally;
  // Other keys are left alone and their events continue, so a concrete list or a parent can still
  // handle them.
  if (!mover) return;
  // In single selection both modifiers are passed as false, so an override need not test the mode
  // before extending a selection.
  const bool flags = multiple(self);
  const AotBool shift = AotBool(flags && aotGetPropertyBoolean(env, mn::shiftKey, event) == 1);
  const AotBool ctrl = AotBool(flags && aotGetPropertyBoolean(env, mn::ctrlKey, event) == 1);
  // The mover is called by name to reach the concrete list's override. The base versions do
  // nothing, yet the event is stopped for these keys in either case.
  callVoid(env, mover, self, atomToUint32(env->core()->doubleToAtom(code)), shift, ctrl);
  callVoid(env, mn::stopPropagation, event);
}

void Methods::SelectableList_moveSelectionHorizontally(MethodEnv* env, ScriptObject* self, uint32_t, AotBool,
                                                       AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::SelectableList_moveSelectionVertically(MethodEnv* env, ScriptObject* self, uint32_t, AotBool,
                                                     AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// The item at the start index is never examined; the search wraps.
int32_t Methods::SelectableList_getNextIndexAtLetter(MethodEnv* env, ScriptObject* self, String* firstLetter,
                                                     int32_t startIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double length = listLength(env, self);
  if (length == 0) return -1;
  if (!firstLetter) aotThrowNullReceiver(env);
  String* wanted = firstLetter->toUpperCase();
  // Makes one step fewer than there are items. With 5 items and a start of 3, the places tried are
  // 4, 0, 1 and 2. A list with one item makes no step and returns -1.
  for (double i = 0; i < length - 1; ++i) {
    double candidate = startIndex + 1 + i;
    if (candidate > length - 1) candidate -= length;
    const Atom item = callProvider(env, self, mn::DataProvider_getItemAt,
                                   atomToUint32(env->core()->doubleToAtom(candidate)));
    // A null or undefined item ends the whole search with -1, whereas an item without a label is
    // only skipped.
    if (atomIsNull(item) || item == kAtomUndefined) return -1;
    constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
    // Called by name, so a list with its own label rule is searched by the labels it shows.
    String* label = aotCallPropertyString(env, mn::SelectableList_itemToLabel, self, kSig,
                                          aotValues<kSig>(self, item).data());
    if (!label) continue;
    // Only the first character of the label is compared, with both sides in upper case. An empty
    // label gives an empty string and does not match a letter.
    if (label->substr(0, 1)->toUpperCase()->equals(wanted)) return doubleToInt32(candidate);
  }
  return -1;
}

// ---- scrolling ----

void Methods::SelectableList_scrollToSelected(MethodEnv* env, ScriptObject* self) {
  // With nothing selected, the index passed on is -1, so an override of scrollToIndex has to
  // expect it.
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::SelectableList_scrollToIndex, self,
           aotGetPropertyInt(env, mn::SelectableList_get_selectedIndex, self));
}

void Methods::SelectableList_scrollToIndex(MethodEnv* env, ScriptObject* self, int32_t) {
  // Does nothing by itself, as the base class knows no row heights or columns. scrollToSelected
  // gains its effect from an override.
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::SelectableList_setHorizontalScrollPosition(MethodEnv* env, ScriptObject* self, double scroll,
                                                         AotBool fireEvent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setScrollPosition(env, self, slot::SelectableList__horizontalScrollPosition, str::horizontal, scroll,
                    fireEvent);
}

void Methods::SelectableList_setVerticalScrollPosition(MethodEnv* env, ScriptObject* self, double scroll,
                                                       AotBool fireEvent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setScrollPosition(env, self, slot::SelectableList__verticalScrollPosition, str::vertical, scroll,
                    fireEvent);
}

double Methods::SelectableList_get_maxHorizontalScrollPosition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return numberSlot(self, slot::BaseScrollPane__maxHorizontalScrollPosition);
}

void Methods::SelectableList_set_maxHorizontalScrollPosition(MethodEnv* env, ScriptObject* self,
                                                             double value) {
  // The value is stored unchecked and marks the size for redrawing, even when it is the same as
  // before.
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeNumber(env, self, slot::BaseScrollPane__maxHorizontalScrollPosition, value);
  invalidateKind(env, self, str::size);
}

uint32_t Methods::SelectableList_get_rowCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 0;
}

void Methods::SelectableList_initializeAccessibility(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The hook is read from the class's static slot on each call, so one that is installed later
  // takes effect for lists initialised after it.
  runAccessibilityHook(env,
                       slotOf(builtin::definitionByName(env, mn::SelectableList),
                              slot::SelectableList_static_createAccessibilityImplementation),
                       self);
}

}  // namespace velmora::abc::app
