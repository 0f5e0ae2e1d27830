// The value conversions (id 3: string, number, Boolean and object of one
// value, the receiver's number in a radix) and the classic Number class
// (id 106: the constructor that boxes a double, its conversion form,
// valueOf and toString).
//
// Invariant: a Number object (kind 4) owns one zero-filled 8-byte block as
// its native data, released with the object; every other index reads the
// double only after checking the kind.
#include <cstring>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/NumberText.h"
#include "player/util/PlumoString.h"
#include "player/util/ScriptNumberFormat.h"

namespace classic {

namespace {

// New text of the number in the radix: the classic number text for radix
// 10, else the saturated integer part in the radix (the fraction dropped).
void setNumberText(ClassicNativeCall* call, double value, int32_t radix) {
  ClassicPlayerServices& services = call->player->services();
  char* text = radix == 10 ? player::formatScriptNumber(value)
                           : player::intToStringRadix(truncateSaturated(value), radix);
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, services, text, services.codeVersion());
  gc::freeIfNotNull(text);
}

bool isTextRadix(int32_t radix) { return radix >= 2 && radix <= 36; }

double firstNumber(ClassicNativeCall* call) {
  return call->argc > 0 ? nativeNumber(call->player->calls(), call->argv[0]) : 0.0;
}

}  // namespace

void conversionNatives(ClassicNativeCall* call) {
  ClassicCalls& calls = call->player->calls();
  ClassicPlayerServices& services = calls.services();
  const int32_t index = call->methodIndex;
  if (index == 4) {
    int32_t radix = call->argc > 0 ? nativeInteger(calls, call->argv[0]) : 10;
    if (!isTextRadix(radix)) radix = 10;
    setNumberText(call, nativeNumber(calls, call->thisValue), radix);
    return;
  }
  if (call->argc != 1 || index < 0 || index > 3) return;
  const ScriptAtom& value = call->argv[0];
  switch (index) {
    case 0: {
      player::PlumoString text;
      calls.atomToPlumoString(value, text);
      ScriptAtom::setUndefined(call->result);
      ScriptAtom::initStringFromText(call->result, services, text.c_str() ? text.c_str() : "",
                                     services.codeVersion());
      return;
    }
    case 1:
      ScriptAtom::setNumber(call->result, nativeNumber(calls, value), services);
      return;
    case 2:
      ScriptAtom::setBoolean(call->result, calls.atomToBoolean(value));
      return;
    case 3: {
      HeldAtom wrapped;
      calls.wrapPrimitive(value, wrapped.atom);
      ScriptAtom::assign(call->result, wrapped.atom);
      return;
    }
  }
}

void numberNatives(ClassicNativeCall* call) {
  ClassicCalls& calls = call->player->calls();
  ClassicPlayerServices& services = calls.services();
  const int32_t index = call->methodIndex;
  if (index == 2 && !call->isConstructing) {
    ScriptAtom::setNumber(call->result, firstNumber(call), services);
    return;
  }
  ScriptObject* self = calls.toObject(call->thisValue);
  if (!self) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, services);
  if (index == 2) {
    // The argument is converted first: the conversion runs script.
    const double value = firstNumber(call);
    if (self->kind() == kNumberObjectKind && self->nativeData()) {
      std::memcpy(self->nativeData(), &value, sizeof value);
      return;
    }
    // An object that held other native data lets it go.
    void* block = gc::systemNew(sizeof(double), gc::kSystemZero);
    std::memcpy(block, &value, sizeof value);
    self->replaceNativeData(kNumberObjectKind, block, freeNativeData);
    return;
  }
  if (self->kind() != kNumberObjectKind || !self->nativeData()) return;
  double value = 0;
  std::memcpy(&value, self->nativeData(), sizeof value);
  if (index == 0) {
    ScriptAtom::setNumber(call->result, value, services);
  } else if (index == 1) {
    const int32_t radix = call->argc > 0 ? truncateSaturated(nativeNumber(calls, call->argv[0])) : 10;
    setNumberText(call, value, isTextRadix(radix) ? radix : 10);
  }
}

}  // namespace classic
