// The compiled members of pz.data.DataProvider: the list data model, an
// ordered list of items in one Array that the provider owns, every change
// framed by "preDataChange" before and "dataChange" after it.
//
// Invariants: the provider never keeps the caller's Array (it stores a copy
// or a converted one) and hands its own out only as the result of sort and
// sortOn; the arrays in events are made for them. A range check or a
// conversion that fails throws before any event. The operations reach one
// another by name (checkIndex, getDataFromObject, getItemIndex, addItems,
// the two dispatchers ...), so an override changes the composite ones too.
// A listener may change the provider while it hears "preDataChange": its
// change runs to completion with its own pair of events, and the outer
// operation reads the Array (its length, its slot) again after each
// dispatch. Index arithmetic is done in Numbers and converted where a
// typed parameter receives it, with the run time's ToInt32.
#include <cstdint>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLObject.h"

namespace velmora::abc::app {

namespace {

using namespace components;

ArrayClass* arrays(MethodEnv* env) { return env->toplevel()->arrayClass(); }

// The items; the slot is typed Array, so whatever it holds is one.
ArrayObject* itemsOf(MethodEnv* env, ScriptObject* self) {
  ScriptObject* items = objectSlot(self, slot::DataProvider_data);
  if (!items) aotThrowNullReceiver(env);
  return static_cast<ArrayObject*>(items);
}

double countOf(MethodEnv* env, ScriptObject* self) { return double(itemsOf(env, self)->getLength()); }

// A Number index as the int a parameter of that type receives.
int32_t asInt(double index) { return doubleToInt32(index); }

// The value coerced to Array: TypeError 1034 for any other class.
ArrayObject* coercedToArray(MethodEnv* env, Atom value) {
  Traits* const type = arrays(env)->instanceVTable()->traits;
  return static_cast<ArrayObject*>(aotCoerceToClass(env, &type, value));
}

ArrayObject* copyOf(MethodEnv* env, ArrayObject* items) {
  return arrays(env)->concat(items->asAtom(), nullptr);
}

ArrayObject* sliceOf(MethodEnv* env, ScriptObject* self, double start, double end) {
  return arrays(env)->slice(itemsOf(env, self)->asAtom(), start, end);
}

ArrayObject* arrayOfOne(MethodEnv* env, Atom item) {
  ArrayObject* made = arrays(env)->newArray(1);
  made->push(&item, 1);
  return made;
}

// The Array's splice(start, deleteCount, inserted...) on the items.
ArrayObject* splice(MethodEnv* env, ScriptObject* self, double start, double deleteCount,
                    ArrayObject* inserted = nullptr) {
  AvmCore* core = env->core();
  ArrayObject* args = arrays(env)->newArray(2);
  const Atom head[] = {core->doubleToAtom(start), core->doubleToAtom(deleteCount)};
  args->push(head, 2);
  for (uint32_t i = 0, n = inserted ? inserted->getLength() : 0; i < n; ++i) {
    const Atom item = inserted->getUintProperty(i);
    args->push(&item, 1);
  }
  return arrays(env)->splice(itemsOf(env, self)->asAtom(), args);
}

void checkIndex(MethodEnv* env, ScriptObject* self, double index, double maximum) {
  callVoid(env, mn::DataProvider_checkIndex, self, asInt(index), asInt(maximum));
}

void dispatchBoth(MethodEnv* env, ScriptObject* self, uint32_t dispatcher, uint32_t changeType,
                  ArrayObject* items, double start, double end) {
  callVoid(env, dispatcher, self, blockString(env, changeType), items, asInt(start), asInt(end));
}
void preChange(MethodEnv* env, ScriptObject* self, uint32_t changeType, ArrayObject* items, double start,
               double end) {
  dispatchBoth(env, self, mn::DataProvider_dispatchPreChangeEvent, changeType, items, start, end);
}
void postChange(MethodEnv* env, ScriptObject* self, uint32_t changeType, ArrayObject* items, double start,
                double end) {
  dispatchBoth(env, self, mn::DataProvider_dispatchChangeEvent, changeType, items, start, end);
}

// A new DataChangeEvent of the type (the block's string) dispatched on the provider.
void dispatchDataChange(MethodEnv* env, ScriptObject* self, uint32_t type, String* changeType,
                        ArrayObject* items, int32_t start, int32_t end) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, String*, ArrayObject*, int32_t, int32_t>();
  const Atom owner = builtin::findDefinition(env, mn::DataChangeEvent);
  ScriptObject* event = aotConstructProperty(
      env, mn::DataChangeEvent, kSig,
      aotValues<kSig>(owner, blockString(env, type), changeType, items, start, end).data());
  callVoid(env, mn::dispatchEvent, self, event);
}

ArrayObject* converted(MethodEnv* env, ScriptObject* self, Atom value) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyArray(env, mn::DataProvider_getDataFromObject, self, kSig,
                              aotValues<kSig>(self, value).data());
}

int32_t indexOfItem(MethodEnv* env, ScriptObject* self, Atom item) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyInt(env, mn::DataProvider_getItemIndex, self, kSig,
                            aotValues<kSig>(self, item).data());
}

// A new error of the class (the block's name) with the message only.
[[noreturn]] void throwWithMessage(MethodEnv* env, uint32_t errorClass, String* message) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
  const Atom owner = builtin::findDefinition(env, errorClass);
  aotThrow(env,
           aotConstructProperty(env, errorClass, kSig, aotValues<kSig>(owner, message).data())->asAtom());
}

// ---- conversion ----

Atom text(MethodEnv* env, uint32_t id) { return blockString(env, id)->asAtom(); }

// { label: String(item), data: item } for each item, the first of which is
// a String or a Number.
ArrayObject* wrappedItems(MethodEnv* env, ArrayObject* source) {
  AvmCore* core = env->core();
  const Atom label = keyOf(env, blockString(env, str::label));
  const Atom data = keyOf(env, blockString(env, str::data));
  const uint32_t count = source->getLength();
  ArrayObject* result = arrays(env)->newArray(count);
  for (uint32_t i = 0; i < count; ++i) {
    const Atom item = source->getUintProperty(i);
    ScriptObject* record = asObject(aotNewObject(env, 0, nullptr));
    record->setAtomProperty(label, atomToString(core, item)->asAtom());
    record->setAtomProperty(data, item);
    const Atom made = record->asAtom();
    result->push(&made, 1);
  }
  return result;
}

// One record a child node of the XML: its attributes first, then each of
// its own children with simple content by local name, a later name
// overwriting an earlier one.
ArrayObject* xmlRecords(MethodEnv* env, XMLObject* xml) {
  AvmCore* core = env->core();
  const E4XNode* root = xml->node();
  ArrayObject* result = arrays(env)->newArray(root->childCount());
  for (uint32_t i = 0, n = root->childCount(); i < n; ++i) {
    const E4XNode* child = root->childAt(i);
    ScriptObject* record = asObject(aotNewObject(env, 0, nullptr));
    for (uint32_t a = 0, count = child->attributeCount(); a < count; ++a) {
      const E4XNode* attribute = child->attributeAt(a);
      String* value = attribute->nodeValue();
      record->setAtomProperty(keyOf(env, attribute->localName()),
                              value ? value->asAtom() : core->emptyString()->asAtom());
    }
    for (uint32_t c = 0, count = child->childCount(); c < count; ++c) {
      E4XNode* grandchild = child->childAt(c);
      if (!hasSimpleContent(grandchild)) continue;
      String* value = XMLObject::create(xml->xmlClass(), grandchild)->stringValue();
      record->setAtomProperty(keyOf(env, grandchild->localName()), value->asAtom());
    }
    const Atom made = record->asAtom();
    result->push(&made, 1);
  }
  return result;
}

}  // namespace

// ---- construction and queries ----

Atom Methods::DataProvider_ctor(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  ArrayObject* items = absent(value) ? arrays(env)->newArray(0) : converted(env, self, value);
  storeSlot(self, slot::DataProvider_data, items ? items->asAtom() : kNullObjectAtom);
  return kAtomUndefined;
}

uint32_t Methods::DataProvider_get_length(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return itemsOf(env, self)->getLength();
}

Atom Methods::DataProvider_getItemAt(MethodEnv* env, ScriptObject* self, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkIndex(env, self, index, countOf(env, self) - 1);
  return orNull(itemsOf(env, self)->getUintProperty(index));
}

int32_t Methods::DataProvider_getItemIndex(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return arrays(env)->indexOf(itemsOf(env, self)->asAtom(), item, 0);
}

ArrayObject* Methods::DataProvider_toArray(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return copyOf(env, itemsOf(env, self));
}

// The constructor's conversion applies: a first item that is a String or
// a Number wraps every item into a record.
ScriptObject* Methods::DataProvider_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, ArrayObject*>();
  const Atom owner = builtin::findDefinition(env, mn::DataProvider);
  return aotConstructProperty(env, mn::DataProvider, kSig, aotValues<kSig>(owner, itemsOf(env, self)).data());
}

String* Methods::DataProvider_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  ArrayObject* items = itemsOf(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, String*>();
  String* joined = aotCallPropertyString(env, mn::as3Join, items, kSig,
                                         aotValues<kSig>(items, blockString(env, str::itemJoin)).data());
  const Atom open = atomAdd(core, text(env, str::providerOpen), joined ? joined->asAtom() : kNullStringAtom);
  return atomToString(core, atomAdd(core, open, text(env, str::providerClose)));
}

// ---- adding ----

// The pre-change indexes are those of the last item before the append
// (-1 on an empty provider); the change event's are the new item's.
void Methods::DataProvider_addItem(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double n = countOf(env, self);
  preChange(env, self, str::addChange, arrayOfOne(env, item), n - 1, n - 1);
  itemsOf(env, self)->push(&item, 1);
  const double last = countOf(env, self) - 1;
  postChange(env, self, str::addChange, arrayOfOne(env, item), last, last);
}

void Methods::DataProvider_addItemAt(MethodEnv* env, ScriptObject* self, Atom item, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkIndex(env, self, index, countOf(env, self));
  preChange(env, self, str::addChange, arrayOfOne(env, item), index, index);
  splice(env, self, index, 0, arrayOfOne(env, item));
  postChange(env, self, str::addChange, arrayOfOne(env, item), index, index);
}

// The range check comes before the conversion, so a bad index wins over a
// bad source.
void Methods::DataProvider_addItemsAt(MethodEnv* env, ScriptObject* self, Atom items, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkIndex(env, self, index, countOf(env, self));
  ArrayObject* added = converted(env, self, items);
  if (!added) aotThrowNullReceiver(env);
  const double last = double(index) + double(added->getLength()) - 1;
  preChange(env, self, str::addChange, added, index, last);
  splice(env, self, index, 0, added);
  postChange(env, self, str::addChange, added, index, last);
}

void Methods::DataProvider_addItems(MethodEnv* env, ScriptObject* self, Atom items) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::DataProvider_addItemsAt, self, items, itemsOf(env, self)->getLength());
}

void Methods::DataProvider_concat(MethodEnv* env, ScriptObject* self, Atom items) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::DataProvider_addItems, self, items);
}

// Both events always: the pre-change one never lists what will be added,
// and a merge that adds nothing ends with an empty "add" at -1, -1.
void Methods::DataProvider_merge(MethodEnv* env, ScriptObject* self, Atom newData) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* source = converted(env, self, newData);
  if (!source) aotThrowNullReceiver(env);
  const double n = countOf(env, self);
  preChange(env, self, str::addChange, sliceOf(env, self, n, n), n, n - 1);
  for (uint32_t i = 0; i < source->getLength(); ++i) {
    const Atom item = source->getUintProperty(i);
    if (indexOfItem(env, self, item) == -1) itemsOf(env, self)->push(&item, 1);
  }
  const double m = countOf(env, self);
  if (m > n) postChange(env, self, str::addChange, sliceOf(env, self, n, m), n, m - 1);
  else postChange(env, self, str::addChange, arrays(env)->newArray(0), -1, -1);
}

// ---- removing and replacing ----

Atom Methods::DataProvider_removeItemAt(MethodEnv* env, ScriptObject* self, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkIndex(env, self, index, countOf(env, self) - 1);
  preChange(env, self, str::removeChange, sliceOf(env, self, index, double(index) + 1), index, index);
  ArrayObject* removed = splice(env, self, index, 1);
  postChange(env, self, str::removeChange, removed, index, index);
  return orNull(removed->getUintProperty(0));
}

Atom Methods::DataProvider_removeItem(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t index = indexOfItem(env, self, item);
  if (index == -1) return kNullObjectAtom;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, uint32_t>();
  return aotCallPropertyAtom(env, mn::DataProvider_removeItemAt, self, kSig,
                             aotValues<kSig>(self, atomToUint32(env->core()->intToAtom(index))).data());
}

// Both events carry the same copy of the items before, and endIndex is the
// count, not the last index.
void Methods::DataProvider_removeAll(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* before = copyOf(env, itemsOf(env, self));
  const double n = before->getLength();
  preChange(env, self, str::removeAllChange, before, 0, n);
  storeSlot(self, slot::DataProvider_data, arrays(env)->newArray(0)->asAtom());
  postChange(env, self, str::removeAllChange, before, 0, n);
}

// The replaced item goes in both events, in one array; the new one in none.
Atom Methods::DataProvider_replaceItemAt(MethodEnv* env, ScriptObject* self, Atom newItem, uint32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkIndex(env, self, index, countOf(env, self) - 1);
  ArrayObject* old = arrayOfOne(env, itemsOf(env, self)->getUintProperty(index));
  preChange(env, self, str::replaceChange, old, index, index);
  itemsOf(env, self)->setUintProperty(index, newItem);
  postChange(env, self, str::replaceChange, old, index, index);
  return orNull(old->getUintProperty(0));
}

Atom Methods::DataProvider_replaceItem(MethodEnv* env, ScriptObject* self, Atom newItem, Atom oldItem) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t index = indexOfItem(env, self, oldItem);
  if (index == -1) return kNullObjectAtom;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom, uint32_t>();
  return aotCallPropertyAtom(
      env, mn::DataProvider_replaceItemAt, self, kSig,
      aotValues<kSig>(self, newItem, atomToUint32(env->core()->intToAtom(index))).data());
}

// ---- sorting ----

namespace {

// The sort's result is coerced to Array before the change event: the
// unique option's 0 fails with TypeError 1034 after the pre-change event,
// the items in their old order.
template <class Sort>
Atom sortFramed(MethodEnv* env, ScriptObject* self, Sort&& sort) {
  ArrayObject* before = copyOf(env, itemsOf(env, self));
  const double last = double(before->getLength()) - 1;
  preChange(env, self, str::sortChange, before, 0, last);
  const Atom result = sort(itemsOf(env, self)->asAtom());
  coercedToArray(env, result);
  postChange(env, self, str::sortChange, copyOf(env, itemsOf(env, self)), 0, last);
  return result;
}

}  // namespace

Atom Methods::DataProvider_sort(MethodEnv* env, ScriptObject* self, ArrayObject* sortArgs) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* args = sortArgs ? sortArgs : arrays(env)->newArray(0);
  return sortFramed(env, self, [&](Atom items) { return arrays(env)->sort(items, args); });
}

Atom Methods::DataProvider_sortOn(MethodEnv* env, ScriptObject* self, Atom fieldName, Atom options) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return sortFramed(env, self, [&](Atom items) { return arrays(env)->sortOn(items, fieldName, options); });
}

// ---- invalidation ----

void Methods::DataProvider_invalidateItemAt(MethodEnv* env, ScriptObject* self, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkIndex(env, self, index, countOf(env, self) - 1);
  const Atom item = itemsOf(env, self)->getUintProperty(atomToUint32(env->core()->intToAtom(index)));
  postChange(env, self, str::invalidateChange, arrayOfOne(env, item), index, index);
}

void Methods::DataProvider_invalidateItem(MethodEnv* env, ScriptObject* self, Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t index = indexOfItem(env, self, item);
  if (index == -1) return;
  callVoid(env, mn::DataProvider_invalidateItemAt, self, index);
}

// Its event is made and sent here, not through dispatchChangeEvent.
void Methods::DataProvider_invalidate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* items = copyOf(env, itemsOf(env, self));
  dispatchDataChange(env, self, str::dataChangeType, blockString(env, str::invalidateAllChange), items, 0,
                     asInt(items->getLength()));
}

// ---- the protected steps ----

ArrayObject* Methods::DataProvider_getDataFromObject(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ArrayObject* source = arrays(env)->asArray(value)) {
    const Atom first = source->getLength() > 0 ? source->getUintProperty(0) : kAtomUndefined;
    if (atomIsString(first) || atomIsNumber(first)) return wrappedItems(env, source);
    return copyOf(env, source);
  }
  if (isInstanceOf(env, value, mn::DataProvider)) {
    constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*>();
    ScriptObject* other = asObject(value);
    return coercedToArray(
        env, aotCallPropertyAtom(env, mn::DataProvider_toArray, other, kSig, aotValues<kSig>(other).data()));
  }
  if (XMLObject* xml = asXMLObject(value)) return xmlRecords(env, xml);
  AvmCore* core = env->core();
  const Atom message =
      atomAdd(core, atomAdd(core, text(env, str::conversionOpen), value), text(env, str::conversionClose));
  throwWithMessage(env, mn::TypeError, atomToString(core, message));
}

void Methods::DataProvider_checkIndex(MethodEnv* env, ScriptObject* self, int32_t index, int32_t maximum) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (index >= 0 && index <= maximum) return;
  AvmCore* core = env->core();
  Atom message = atomAdd(core, text(env, str::rangeOpen), core->intToAtom(index));
  message = atomAdd(core, message, text(env, str::rangeMiddle));
  message = atomAdd(core, message, core->intToAtom(maximum));
  message = atomAdd(core, message, text(env, str::rangeClose));
  throwWithMessage(env, mn::RangeError, atomToString(core, message));
}

void Methods::DataProvider_dispatchChangeEvent(MethodEnv* env, ScriptObject* self, String* changeType,
                                               ArrayObject* items, int32_t startIndex, int32_t endIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  dispatchDataChange(env, self, str::dataChangeType, changeType, items, startIndex, endIndex);
}

void Methods::DataProvider_dispatchPreChangeEvent(MethodEnv* env, ScriptObject* self, String* changeType,
                                                  ArrayObject* items, int32_t startIndex, int32_t endIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  dispatchDataChange(env, self, str::preDataChangeType, changeType, items, startIndex, endIndex);
}

}  // namespace velmora::abc::app
