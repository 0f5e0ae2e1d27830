// The compiled members of the list data model's events: DataChangeEvent,
// which a data provider sends around each change of its items, and
// ListEvent, which a list sends for the pointer on an item's renderer.
// Both constructors hand the base event its own arguments and store the
// rest; toString is the base's formatToString over the class name and the
// fields in their order; clone makes a new event of the class its global
// name holds.
//
// Invariants: a DataChangeEvent's indexes are uint slots, so a signed -1
// is kept as 4294967295 and reads back so; its clone passes them back as
// signed values, which store the same words again. A ListEvent's clone
// keeps only type, flags, column and row: a re-dispatched item event
// reaches its listeners with index -1 and item null.
#include <initializer_list>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;

Atom boolAtom(AotBool value) { return value ? kTrueAtom : kFalseAtom; }

// The base event made with type, bubbles and cancelable.
void constructEvent(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles, AotBool cancelable) {
  Atom argv[] = {self->asAtom(), stringAtom(type), boolAtom(bubbles), boolAtom(cancelable)};
  aotConstructSuper(env, argv, 4);
}

// formatToString(className, names...) of the event; the texts are the
// block's strings. The class name and up to six names fit a signature
// word; more go in a nibble string.
String* formatted(MethodEnv* env, ScriptObject* self, uint32_t className,
                  std::initializer_list<uint32_t> names) {
  AotWord values[12];
  uint32_t count = 0;
  values[count++] = AotNativeValue<ScriptObject*>::toWord(self);
  values[count++] = AotNativeValue<String*>::toWord(blockString(env, className));
  for (uint32_t name : names) values[count++] = AotNativeValue<String*>::toWord(blockString(env, name));
  if (count <= kAotSignatureWordCodes) {
    AotTypeSignature sig = AotTypeSignature(AotTypeCode::kObject) << 28;
    for (uint32_t i = 1; i < count; ++i) sig |= AotTypeSignature(AotTypeCode::kString) << (28 - 4 * i);
    return aotCallPropertyString(env, mn::formatToString, self, sig, values);
  }
  uint8_t sig[8] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const auto code = uint8_t(i == 0 ? AotTypeCode::kObject : AotTypeCode::kString);
    sig[i / 2] |= i % 2 ? code : uint8_t(code << 4);
  }
  return aotCallPropertyStringLongSig(env, mn::formatToString, self, sig, values);
}

// The index stored in a uint slot, from a signed argument.
Atom unsignedIndex(AvmCore* core, int32_t index) {
  return core->uintToAtom(atomToUint32(core->intToAtom(index)));
}

}  // namespace

// ---- DataChangeEvent ----

// An endIndex of -1, given or omitted, takes the startIndex.
Atom Methods::DataChangeEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, String* changeType,
                                   ArrayObject* items, int32_t startIndex, int32_t endIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, 0, 0);
  AvmCore* core = env->core();
  storeSlot(self, slot::DataChangeEvent__changeType, stringAtom(changeType));
  storeSlot(self, slot::DataChangeEvent__startIndex, unsignedIndex(core, startIndex));
  storeSlot(self, slot::DataChangeEvent__items, items ? items->asAtom() : kNullObjectAtom);
  storeSlot(self, slot::DataChangeEvent__endIndex,
            endIndex == -1 ? slotOf(self, slot::DataChangeEvent__startIndex) : unsignedIndex(core, endIndex));
  return kAtomUndefined;
}

String* Methods::DataChangeEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self, str::DataChangeEvent,
      {str::type, str::changeTypeName, str::startIndex, str::endIndex, str::bubbles, str::cancelable});
}

ScriptObject* Methods::DataChangeEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* type = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::type, self));
  String* changeType = builtin::stringOrNull(env, slotOf(self, slot::DataChangeEvent__changeType));
  auto* items = static_cast<ArrayObject*>(objectSlot(self, slot::DataChangeEvent__items));
  const int32_t start = atomToInt32(slotOf(self, slot::DataChangeEvent__startIndex));
  const int32_t end = atomToInt32(slotOf(self, slot::DataChangeEvent__endIndex));
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, String*, ArrayObject*, int32_t, int32_t>();
  const Atom owner = builtin::findDefinition(env, mn::DataChangeEvent);
  return aotConstructProperty(env, mn::DataChangeEvent, kSig,
                              aotValues<kSig>(owner, type, changeType, items, start, end).data());
}

// ---- ListEvent ----

Atom Methods::ListEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                             AotBool cancelable, int32_t columnIndex, int32_t rowIndex, int32_t index,
                             Atom item) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  AvmCore* core = env->core();
  storeSlot(self, slot::ListEvent__rowIndex, core->intToAtom(rowIndex));
  storeSlot(self, slot::ListEvent__columnIndex, core->intToAtom(columnIndex));
  storeSlot(self, slot::ListEvent__index, core->intToAtom(index));
  storeSlot(self, slot::ListEvent__item, orNull(item));
  return kAtomUndefined;
}

// The row is an int typed Object: the int atom itself.
Atom Methods::ListEvent_get_rowIndex(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotOf(self, slot::ListEvent__rowIndex);
}

String* Methods::ListEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self, str::ListEvent,
      {str::type, str::bubbles, str::cancelable, str::columnIndex, str::rowIndex, str::index, str::item});
}

ScriptObject* Methods::ListEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* type = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::type, self));
  const AotBool bubbles = aotGetPropertyBoolean(env, mn::bubbles, self);
  const AotBool cancelable = aotGetPropertyBoolean(env, mn::cancelable, self);
  const int32_t column = atomToInt32(slotOf(self, slot::ListEvent__columnIndex));
  const int32_t row = atomToInt32(slotOf(self, slot::ListEvent__rowIndex));
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, AotBool, AotBool, int32_t, int32_t>();
  const Atom owner = builtin::findDefinition(env, mn::ListEvent);
  return aotConstructProperty(env, mn::ListEvent, kSig,
                              aotValues<kSig>(owner, type, bubbles, cancelable, column, row).data());
}

}  // namespace velmora::abc::app
