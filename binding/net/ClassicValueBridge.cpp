// The conversions between classic values and the machine's atoms (see the
// header).
#include "binding/net/ClassicValueBridge.h"

#include <cmath>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/net/NetStream.h"
#include "library/player/playerAbc/net/SharedObject.h"
#include "library/player/playerAbc/system/SystemUpdater.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "player/display/SObject.h"
#include "binding/net/AvmBridgeObject.h"
#include "binding/text/TextScriptSeams.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateValues.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace p = abc::player;
using classic::ScriptAtom;

namespace {

// A table for one top-level conversion: most values hold a handful of
// objects.
constexpr uint32_t kConversionTableCapacity = 2;

// The table key of a classic object: its address tagged as an object atom.
Atom classicKey(gc::RCObject* object) { return reinterpret_cast<Atom>(object) | kObjectType; }

// Converts values in both directions between the classic side and the machine. Where a conversion
// uses a table, it maps each object already met to its counterpart, so shared objects stay shared
// and cycles end; the entry points here make one per top-level value and delete it afterwards.
// Classic objects are rebuilt by convertClassicObject. Machine objects are copied by
// copyScriptObjectToClassic when there is a table, and otherwise mostly wrapped, and a wrapper
// turns back into the very object it holds.
classic::ScriptObject* classicObjectOf(const ScriptAtom& value) {
  if ((value.value() & classic::kAtomTagMask) != classic::kAtomObject) return nullptr;
  // An object atom may hold something other than a script object; the cast then gives null, and
  // the value converts to undefined.
  return dynamic_cast<classic::ScriptObject*>(static_cast<gc::RCObject*>(value.untaggedPointer()));
}

// ECMAScript's TimeClip: NaN beyond 8.64e15 or when not finite, else the
// value truncated toward zero, never -0.
double timeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return std::nan("");
  // Adding +0.0 removes a negative zero: -0.5 truncates to -0 and becomes 0, while -1.7 simply
  // becomes -1.
  return std::trunc(t) + 0.0;
}

// Stores the value as a public property named by the classic name.
void storeConverted(Atom object, classic::StringRep16* name, Atom value) {
  auto* target = static_cast<ScriptObject*>(atomPtr(object));
  AvmCore* core = target->core();
  // The name is interned because the machine compares property names by pointer.
  const Multiname multiname(core->callerPublicNamespace(),
                            core->internString(classic::newStringFromRep16(core, name)));
  target->vtable->toplevel()->setProperty(object, &multiname, value, target->vtable);
}

Atom constructPlainObject(PlayerToplevel* toplevel) {
  // The first element is the receiver, which the argument count leaves out, so a call with 0
  // arguments still needs an array of one.
  Atom argv[1] = {toplevel->objectClass()->asAtom()};
  return toplevel->objectClass()->construct(0, argv);
}

Atom convertClassicObject(PlayerToplevel* toplevel, classic::ScriptObject* object, HeapHashtable* table) {
  const Atom key = classicKey(object);
  if (table->contains(key)) return table->get(key);
  if (object->kind() == kWrappedScriptValueKind) {
    // A wrapper made by wrapScriptObject gives back the original object, not a copy, so identity
    // survives the round trip.
    const Atom wrapped = static_cast<ScriptObject*>(object->nativeData())->asAtom();
    table->add(key, wrapped);
    return wrapped;
  }
  if (object->kind() == classic::kDateObjectKind) {
    double t = 0;
    // A date object without a readable value becomes the current time in whole milliseconds.
    if (!classic::dateValueOf(object, t)) t = std::floor(currentTimeValue());
    auto* dates = static_cast<DateClass*>(toplevel->builtinClassAt(kDateClassId));
    const Atom date = dates->newDate(timeClip(t))->asAtom();
    table->add(key, date);
    return date;
  }
  const Atom made = object->kind() == classic::ScriptObject::kArrayKind
                        ? toplevel->arrayClass()->newArray()->asAtom()
                        : constructPlainObject(toplevel);
  // Entered before the members are converted. An object with a property that refers to itself then
  // finds this entry; without it the recursion would not end.
  table->add(key, made);
  for (int32_t i = 0; i < object->m_recordsInUse; ++i) {
    const classic::ScriptProperty& record = object->m_records[i];
    classic::StringRep16* name = record.nameString();
    if (!name || (record.flags() & classic::kDontEnumerate)) continue;
    // Members backed by a native function are left out altogether, so the copy has no property of
    // that name rather than an undefined one.
    if (classic::ScriptObject* member = classicObjectOf(record.valueAtom());
        member && member->hasNativeFunction())
      continue;
    storeConverted(made, name, convertScriptAtomWithTable(toplevel, record.valueAtom(), table));
  }
  return made;
}

// Gives back the count wrapScriptObject took on the wrapped object.
void releaseWrappedObject(classic::ScriptObject*, void* data) { gc::rcDecrement(data); }

}  // namespace

// The table must not be null. declaredSlots adds the public variables and constants of the
// object's class and its bases, but for this object only: nested objects come through
// convertAtomToScriptAtom, which passes false.
void copyScriptObjectToClassic(ScriptAtom& out, PlayerToplevel* toplevel, ScriptObject* object,
                               HeapHashtable* table, bool declaredSlots) {
  classic::ClassicPlayerServices& player = classicServicesOf(PlayerAvmCore::of(toplevel->core()));
  const Atom key = object->asAtom();
  if (table->contains(key)) {
    // In this direction the table's values are tagged classic addresses, whereas
    // convertClassicObject stores machine atoms. One table must therefore not serve both
    // directions.
    ScriptAtom::setObject(out, static_cast<gc::RCObject*>(atomPtr(table->get(key))), player);
    return;
  }
  classic::ScriptObject* copy = classic::newScriptObject(player, 0);
  ScriptAtom::setObject(out, copy, player);
  // As in the other direction, the entry has to exist before any property is converted, or a cycle
  // would recurse without end.
  table->add(key, classicKey(copy));
  auto store = [&](const std::string& name, Atom value) {
    ScriptAtom converted;
    convertAtomToScriptAtom(converted, toplevel, value, table);
    copy->setVariableNamed(name.c_str(), converted, 0);
    // Resetting the local lets go of the converted value before it leaves scope.
    ScriptAtom::setUndefined(converted);
  };
  if (declaredSlots) {
    // Each step handles only the bindings a class adds itself, so the walk along base is what
    // reaches inherited slots.
    for (TraitsBindings* tb = object->vtable->traits->getTraitsBindings(); tb; tb = tb->base) {
      const MultinameHashtable& own = tb->bindings;
      for (uint32_t i = own.nextIndex(0); i != 0; i = own.nextIndex(i)) {
        const MultinameHashtable::Entry& entry = own.entryAt(i);
        const String* uri = entry.ns ? entry.ns->uri() : nullptr;
        // Only public names with an empty namespace URI are taken.
        if (!entry.name || !entry.ns->isPublic() || (uri && uri->length())) continue;
        const BindingKind kind = bindingKind(entry.value);
        // Methods and accessors are skipped, so copying declared members runs no getter.
        if (kind != kBindVar && kind != kBindConst) continue;
        store(toUtf8String(const_cast<String*>(entry.name)), object->getSlotAtom(bindingId(entry.value)));
      }
    }
  }
  // Dynamic properties follow; index 0 both starts the enumeration and marks its end.
  for (int32_t i = object->nextNameIndex(0); i != 0; i = object->nextNameIndex(i))
    store(toUtf8String(atomToString(object->core(), object->nextName(i))), object->nextValue(i));
}

void wrapScriptObject(ScriptAtom& out, classic::ClassicPlayerServices& player, Atom object) {
  classic::ScriptObject* wrapper = classic::newScriptObject(player, 0);
  ScriptAtom::setObject(out, wrapper, player);
  void* wrapped = atomPtr(object);
  // The native data is a bare pointer, so this count is what keeps the object alive until
  // releaseWrappedObject runs.
  gc::rcIncrement(wrapped);
  wrapper->replaceNativeData(kWrappedScriptValueKind, wrapped, releaseWrappedObject);
}

// An object reached by two paths within the value becomes one machine object, but a second call
// starts with an empty table and makes new copies.
Atom convertScriptAtomToAtom(PlayerToplevel* toplevel, const ScriptAtom& value) {
  gc::GC* gc = toplevel->core()->gc();
  auto* table = new (gc) HeapHashtable(gc, kConversionTableCapacity);
  const Atom result = convertScriptAtomWithTable(toplevel, value, table);
  delete table;
  return result;
}

Atom convertScriptAtomWithTable(PlayerToplevel* toplevel, const ScriptAtom& value, HeapHashtable* table) {
  AvmCore* core = toplevel->core();
  switch (value.kind()) {
    case classic::kAtomInteger:
    case classic::kAtomNumber:
      return core->doubleToAtom(value.numberValue());
    case classic::kAtomString:
    case classic::kAtomName:
      return classic::newStringFromRep16(core, static_cast<classic::StringRep16*>(value.untaggedPointer()))
          ->asAtom();
    case classic::kAtomNull:
      return kNullObjectAtom;
    case classic::kAtomFalse:
      return booleanAtom(value.booleanValue());
    case classic::kAtomObject:
      if (classic::ScriptObject* object = classicObjectOf(value))
        return convertClassicObject(toplevel, object, table);
      return kUndefinedAtom;
    default:
      return kUndefinedAtom;
  }
}

void convertAtomToScriptAtom(ScriptAtom& out, PlayerToplevel* toplevel, Atom value, HeapHashtable* table) {
  classic::ClassicPlayerServices& player = classicServicesOf(PlayerAvmCore::of(toplevel->core()));
  // Null can carry the object or string tag, so it is sorted out before the switch casts the
  // pointer.
  if (atomIsNull(value)) {
    ScriptAtom::setNull(out);
    return;
  }
  switch (atomKind(value)) {
    case kObjectType: {
      auto* object = static_cast<ScriptObject*>(atomPtr(value));
      // Tested ahead of the table, so a sprite is never copied: it becomes a handle to its
      // timeline, or undefined if it has no core object or timeline.
      if (toplevel->isInstanceOfClassId(value, p::cls::Sprite)) {
        player::SObject* node = static_cast<DisplayObject*>(object)->coreObject();
        player::ScriptThread* timeline = node ? node->timeline() : nullptr;
        ScriptAtom::setUndefined(out);
        if (timeline) ScriptAtom::initHandle(out, player, timeline);
        return;
      }
      // The table also selects the mode: with one the object is copied deeply, without one the
      // classic side gets a reference to the live object.
      if (table) {
        copyScriptObjectToClassic(out, toplevel, object, table, false);
        return;
      }
      // Instances of these classes may already have a classic counterpart, which is handed over
      // instead of a wrapper around the bridge.
      for (uint32_t id :
           {p::cls::NetConnection, p::cls::NetStream, p::cls::ProductManager, p::cls::SharedObject}) {
        if (!toplevel->isInstanceOfClassId(value, id)) continue;
        auto* bridge = dynamic_cast<AvmBridgeObject*>(object);
        ScriptAtom::setObjectBarriered(out, bridge ? bridge->bridgedObject() : nullptr, player);
        return;
      }
      wrapScriptObject(out, player, value);
      return;
    }
    case kStringType:
      ScriptAtom::setString(out,
                            classic::newStringRep16FromString(player, static_cast<String*>(atomPtr(value))));
      return;
    case kBooleanType:
      ScriptAtom::setBoolean(out, value == kTrueAtom);
      return;
    case kIntegerType:
    case kDoubleType:
      ScriptAtom::setNumber(out, atomToNumber(value), player);
      return;
    default:  // undefined and namespaces
      ScriptAtom::setUndefined(out);
      return;
  }
}

// The bridge picks the mode: one that does not keep converted objects passes no table and gets
// peers or wrappers, the other gets deep copies. The table serves this one value, so an object
// passed in two arguments is copied twice.
void convertAtomForBridge(ScriptAtom& out, AvmBridgeObject* bridge, Atom value) {
  auto* toplevel = static_cast<PlayerToplevel*>(bridge->toplevel());
  if (!bridge->keepsConvertedObjects()) {
    convertAtomToScriptAtom(out, toplevel, value, nullptr);
    return;
  }
  gc::GC* gc = toplevel->core()->gc();
  auto* table = new (gc) HeapHashtable(gc, kConversionTableCapacity);
  convertAtomToScriptAtom(out, toplevel, value, table);
  delete table;
}

}  // namespace velmora
