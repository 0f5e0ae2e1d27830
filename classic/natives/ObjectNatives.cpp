// The classic Object class, the calling methods of classic functions and
// the listener broadcast (id 101): watch points, accessors, valueOf and
// toString, the property tests, registerClassForSymbol, the Object
// constructor and its conversion form, call, apply and broadcastMessage.
//
// Invariant: the receiver, the function, the this object and every pushed
// argument stay held across each script call the handler makes; nothing
// of an object is read after a call without that hold. call and apply run
// only with a this object the running code may reach.
#include <algorithm>

#include "classic/globals/ClassicGlobalObjects.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

namespace {

// The property attributes the tests read.
constexpr uint32_t kSkippedByEnumeration = kDontEnumerate;
constexpr uint32_t kHiddenFromOwnTest = kHiddenConstructor;
// The most elements apply spreads and a broadcast copies: a script's
// "length" is any 32-bit value, and each element takes a stack slot.
constexpr int32_t kMaxSpreadElements = 1 << 16;

// A name argument: interned names as they are, every other value as the
// name of its string.
ScriptAtom nameArgument(ClassicCalls& calls, const ScriptAtom& value) {
  if (value.kind() == kAtomName) return value;
  ScriptAtom name;
  calls.atomToStringAtom(name, value);
  return name;
}

void hold(ScriptAtom& slot, ScriptObject* object, ClassicPlayerServices& services) {
  if (object) ScriptAtom::setObject(slot, object, services);
}

bool isNullish(const ScriptAtom& value) {
  const uintptr_t kind = value.kind();
  return kind == kAtomUndefined || kind == kAtomNull;
}

// Pushes arguments argc - 1 down to 1, so the first after them is on top.
int32_t pushArgumentsAfterFirst(ClassicNativeCall* call) {
  ActionScriptStack& stack = call->player->calls().names().stack();
  for (int32_t i = call->argc - 1; i >= 1; --i) stack.push(call->argv[i]);
  return std::max(call->argc - 1, 0);
}

// The result a call left on the stack, popped into out; undefined when the
// stack is empty.
void popCallResult(ClassicCalls& calls, ScriptAtom* out) {
  ActionScriptStack& stack = calls.names().stack();
  if (out) ScriptAtom::setUndefined(*out);
  if (stack.size() == 0) return;
  if (out) ScriptAtom::assign(*out, stack.at(stack.size() - 1));
  stack.pop();
}

void propertyTest(ClassicNativeCall* call, ScriptObject* self, uint32_t refusingFlag) {
  ScriptAtom::setBoolean(call->result, 0);
  if (call->argc == 0) return;
  NativeText name(call->player->calls().atomToNewText(call->argv[0]));
  if (!name.text) return;
  ScriptProperty* property = self->findVariableNamed(name.text);
  if (property) ScriptAtom::setBoolean(call->result, (property->flags() & refusingFlag) == 0);
}

void isPrototypeOf(ClassicNativeCall* call, ScriptObject* self) {
  ScriptAtom::setBoolean(call->result, 0);
  if (call->argc == 0) return;
  ScriptObject* object = call->player->calls().toObject(call->argv[0]);
  for (int32_t step = 0; object && step < ScriptObject::kPrototypeLimit; ++step) {
    object = object->getPrototype();
    if (object == self) {
      ScriptAtom::setBoolean(call->result, 1);
      return;
    }
  }
}

void registerClassForSymbol(ClassicNativeCall* call) {
  ClassicCalls& calls = call->player->calls();
  ScriptAtom::setBoolean(call->result, 0);
  if (call->argc < 2) return;
  const ScriptAtom& constructor = call->argv[1];
  if (!isNullish(constructor)) {
    ScriptObject* function = constructor.kind() == kAtomObject ? objectOfAtom(constructor) : nullptr;
    if (!function || !function->hasNativeFunction()) return;
  }
  NativeText symbol(calls.atomToNewText(call->argv[0]));
  ScriptObject* function = isNullish(constructor) ? nullptr : calls.toObject(constructor);
  if (!symbol.text) return;
  // The registry of the running code's domain decides; the player then
  // hears of the symbol's class. Without global objects the player alone
  // answers.
  ClassicGlobalObjects* globals = call->player->globals();
  if (globals && !globals->registerClass(symbol.text, function)) return;
  const bool heard = call->player->host().registerSymbolClass(symbol.text, function);
  ScriptAtom::setBoolean(call->result, globals ? 1 : heard);
}

ScriptObject* newPlainObject(ClassicNatives& natives) {
  if (ClassicGlobalObjects* globals = natives.globals()) return globals->newObject(natives.calls().names());
  return newScriptObject(natives.services(), 0);
}

// Index 9 without new: a new object, the object itself, or its wrapper.
void convertToObject(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  const ScriptAtom& value = call->arg(0);
  if (isNullish(value)) {
    ScriptAtom::setObject(call->result, newPlainObject(natives), natives.services());
    return;
  }
  HeldAtom made;
  if (value.kind() == kAtomObject) ScriptAtom::assign(made.atom, value);
  else natives.calls().wrapPrimitive(value, made.atom);
  ScriptAtom::assign(call->result, made.atom);
}

// Index 9 under new: an object argument, or the wrapper of a primitive,
// becomes what the construction yields.
void constructObject(ClassicNativeCall* call) {
  const ScriptAtom& value = call->arg(0);
  if (isNullish(value)) return;
  HeldAtom made;
  if (value.kind() == kAtomObject) ScriptAtom::assign(made.atom, value);
  else call->player->calls().wrapPrimitive(value, made.atom);
  ScriptAtom::assign(call->thisValue, made.atom);
}

// Indexes 10 and 11: the receiver function called with a this object and
// the arguments after the first, or the elements of the second.
void callFunction(ClassicNativeCall* call, ScriptObject* function, bool spread) {
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = natives.services();
  if (!function->hasNativeFunction()) return;
  ScriptObject* thisObject = call->argc > 0 ? calls.toObject(call->argv[0]) : nullptr;
  if (!thisObject && natives.globals()) thisObject = natives.globals()->getGlobalObject(true);
  HeldAtom heldThis;
  hold(heldThis.atom, thisObject, services);
  if (thisObject && !services.objectReachable(thisObject, 1)) {
    ScriptAtom::setUndefined(call->result);
    return;
  }
  int32_t count = 0;
  if (!spread) {
    count = pushArgumentsAfterFirst(call);
  } else if (ScriptObject* array = call->argc >= 2 ? calls.toObject(call->argv[1]) : nullptr) {
    HeldAtom heldArray;
    hold(heldArray.atom, array, services);
    const int32_t n = std::min(array->getLength(), kMaxSpreadElements);
    ActionScriptStack& stack = calls.names().stack();
    for (int32_t i = n - 1; i >= 0; --i) {
      HeldAtom element;
      array->getElement(i, element.atom);
      stack.push(element.atom);
    }
    count = std::max(n, 0);
  }
  calls.callScriptFunctionChecked(thisObject, call->timeline, nullptr, count, false, function, 0, false);
  popCallResult(calls, &call->result);
}

// One listener of a broadcast: its method of the name with the arguments
// after the first; true when the listener had an object.
bool callListener(ClassicNativeCall* call, const ScriptAtom& listener, const ScriptAtom& name) {
  ClassicCalls& calls = call->player->calls();
  ScriptObject* object = calls.toObject(listener);
  if (!object) return false;
  HeldAtom held;
  hold(held.atom, object, calls.services());
  const int32_t count = pushArgumentsAfterFirst(call);
  calls.callScriptFunction(object, call->timeline, &name, count, false, nullptr, 0, false);
  popCallResult(calls, nullptr);
  return true;
}

void broadcastMessage(ClassicNativeCall* call, ScriptObject* self) {
  ClassicCalls& calls = call->player->calls();
  ClassicPlayerServices& services = calls.services();
  HeldAtom listenersValue;
  if (!calls.getVariableNamed(self, "_listeners", listenersValue.atom, 0, nullptr)) return;
  ScriptObject* listeners = calls.toObject(listenersValue.atom);
  if (!listeners || call->argc == 0) return;
  HeldAtom heldListeners;
  hold(heldListeners.atom, listeners, services);
  const ScriptAtom name = nameArgument(calls, call->argv[0]);
  if (name.kind() != kAtomName) return;
  bool called = false;
  if (services.codeVersion() >= 7) {
    // The listeners as they were when the broadcast began: handlers that
    // add or remove listeners change the next broadcast only.
    const int32_t n = std::min(listeners->getLength(), kMaxSpreadElements);
    if (n <= 0) return;
    ScriptAtom* copy = calls.newAtomArray(n);
    for (int32_t i = 0; i < n; ++i) {
      HeldAtom element;
      listeners->getElement(i, element.atom);
      ScriptAtom::setInObject(services.gc(), copy, copy[i], element.atom);
    }
    for (int32_t i = 0; i < n; ++i) called = callListener(call, copy[i], name) || called;
    for (int32_t i = 0; i < n; ++i) ScriptAtom::setInObject(services.gc(), copy, copy[i], ScriptAtom());
  } else {
    for (int32_t i = 0; i < std::min(listeners->getLength(), kMaxSpreadElements); ++i) {
      HeldAtom element;
      listeners->getElement(i, element.atom);
      called = callListener(call, element.atom, name) || called;
    }
  }
  if (called) ScriptAtom::setBoolean(call->result, 1);
}

}  // namespace

void classicObjectNatives(ClassicNativeCall* call) {
  const int32_t index = call->methodIndex;
  if (index == 9 && !call->isConstructing) {
    convertToObject(call);
    return;
  }
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = natives.services();
  ScriptObject* self = calls.toObject(call->thisValue);
  if (!self) return;
  HeldAtom held;
  hold(held.atom, self, services);
  const bool exactNames = services.exactNames();
  switch (index) {
    case 0: {
      ScriptAtom::setBoolean(call->result, 0);
      if (call->argc < 2) return;
      const ScriptAtom name = nameArgument(calls, call->argv[0]);
      ScriptAtom::setBoolean(call->result, self->watch(name, call->argv[1], call->arg(2), exactNames));
      return;
    }
    case 1:
      ScriptAtom::setBoolean(call->result, 0);
      if (call->argc < 1) return;
      ScriptAtom::setBoolean(call->result, self->unwatch(nameArgument(calls, call->argv[0])));
      return;
    case 2: {
      ScriptAtom::setBoolean(call->result, 0);
      if (call->argc < 3) return;
      const ScriptAtom name = nameArgument(calls, call->argv[0]);
      if (name.kind() != kAtomName) return;
      ScriptAtom::setBoolean(call->result, self->addProperty(name, call->argv[1], call->argv[2], 0));
      return;
    }
    case 3:
      ScriptAtom::assign(call->result, call->thisValue);
      return;
    case 4:
      ScriptAtom::setUndefined(call->result);
      ScriptAtom::initStringFromText(call->result, services,
                                     self->hasNativeFunction() ? "[type Function]" : "[object Object]",
                                     services.codeVersion());
      return;
    case 5:
      propertyTest(call, self, kHiddenFromOwnTest);
      return;
    case 6:
      isPrototypeOf(call, self);
      return;
    case 7:
      propertyTest(call, self, kSkippedByEnumeration);
      return;
    case 8:
      registerClassForSymbol(call);
      return;
    case 9:
      constructObject(call);
      return;
    case 10:
    case 11:
      callFunction(call, self, index == 11);
      return;
    case 12:
      broadcastMessage(call, self);
      return;
    default:
      return;
  }
}

}  // namespace classic
