// The small classic natives: property attribute flags (id 1), the
// constructor-call test (2), installation of natives from a name list (4),
// the mouse cursor (5), text case (102) and the Boolean class (107).
#include <cstring>
#include <string>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"

namespace classic {

namespace {

// Calls f with each comma-separated piece of the text, unchanged.
template <typename F>
void forEachListName(const char* text, F f) {
  // The text is split at commas and nothing else, so spaces stay in the names and an empty piece
  // is passed on too: "a,,b" calls f with "a", "" and "b", and an empty text calls it once with
  // "".
  const char* start = text;
  for (;;) {
    const char* comma = std::strchr(start, ',');
    const std::string piece = comma ? std::string(start, comma) : std::string(start);
    f(piece);
    if (!comma) return;
    start = comma + 1;
  }
}

// The version marks of the one-digit prefixes of installed names.
constexpr struct {
  char digit;
  uint32_t mark;
} kVersionMarks[] = {{'6', 0x80}, {'7', 0x400}, {'8', 0x1000}, {'9', 0x2000}};

// The version mark of an installed name's prefix: "6" to "9" and "10"
// select one, "1" (not followed by "0") none; the prefix is removed. Any
// other first character stays part of the name.
uint32_t takeVersionMark(std::string& name) {
  // Examples: "6foo" becomes "foo" with mark 0x80, "10foo" becomes "foo" with 0x4000, and "1foo"
  // becomes "foo" with no mark.
  if (name.empty()) return 0;
  for (const auto& v : kVersionMarks)
    if (name[0] == v.digit) {
      name.erase(0, 1);
      return v.mark;
    }
  if (name[0] != '1') return 0;
  const bool ten = name.size() > 1 && name[1] == '0';
  name.erase(0, ten ? 2 : 1);
  return ten ? 0x4000 : 0;
}

// Clearing comes first, so a bit present in both masks ends up set.
void changeFlags(ScriptProperty* record, ScriptObject* object, uint32_t clear, uint32_t set) {
  record->clearFlags(clear);
  record->addFlags(set, object->m_records);
}

}  // namespace

void propertyFlagsNative(ClassicNativeCall* call) {
  if (call->argc < 3) return;
  ClassicCalls& calls = call->player->calls();
  ScriptObject* object = calls.toObject(call->argv[0]);
  if (!object) return;
  // Both masks are cut to 16 bits, so higher bits passed by a script have no effect. A missing
  // fourth argument clears nothing.
  const uint32_t set = uint16_t(nativeInteger(calls, call->argv[2]));
  const uint32_t clear = call->argc > 3 ? uint16_t(nativeInteger(calls, call->argv[3])) : 0;
  if (!set && !clear) {
    object->setLength(0, true);
    return;
  }
  // A null name list applies the masks to each record the iterator yields; otherwise the names are
  // looked up one by one and those that match no property are skipped.
  if (call->argv[1].kind() == kAtomNull) {
    ScriptPropertyIterator records;
    records.init(object, false);
    while (ScriptProperty* record = records.next()) changeFlags(record, object, clear, set);
    return;
  }
  NativeText names(calls.atomToNewText(call->argv[1]));
  if (!names.text) return;
  forEachListName(names.text, [&](const std::string& name) {
    if (ScriptProperty* record = object->findVariableNamed(name.c_str()))
      changeFlags(record, object, clear, set);
  });
}

// Gives each name in the list its native function, counting indexes up from first. With first 5
// and the list "a,b", plain functions take 5 and 6, while accessors take the pair 5 and 6 (getter,
// setter) for a and 7 and 8 for b. An empty piece uses up its index too, so adding or removing a
// comma shifts the names after it.
void installNativesFromList(ClassicNatives& natives, ScriptObject* object, uint32_t classId,
                            const char* names, uint32_t first, bool accessors) {
  ClassicCalls& calls = natives.calls();
  // The object stays counted while the installed functions are made.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, object, calls.services());
  // Wraps past the 32-bit range like the indexes scripts pass.
  uint32_t next = first;
  // The name is taken by value because takeVersionMark cuts the prefix off it.
  forEachListName(names, [&](std::string name) {
    const uint32_t mark = takeVersionMark(name);
    if (accessors) {
      HeldAtom getter, setter;
      ASnative(natives, classId, int32_t(next), false, &getter.atom);
      ASnative(natives, classId, int32_t(next + 1), false, &setter.atom);
      object->addProperty(calls.nameAtom(name.c_str()), getter.atom, setter.atom, mark);
      next += 2;
    } else {
      HeldAtom function;
      ASnative(natives, classId, int32_t(next), false, &function.atom);
      object->setVariableNamed(name.c_str(), function.atom, mark);
      next += 1;
    }
  });
}

// Script entry to installNativesFromList: object, class id, name list and an optional first index
// that defaults to 0. Method index 1 installs getter and setter pairs, other indexes plain
// functions.
void installNativesNative(ClassicNativeCall* call) {
  if (call->argc < 3) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ScriptObject* object = calls.toObject(call->argv[0]);
  if (!object) return;
  // Held because the argument conversions below can run script that drops the last other reference
  // to the object.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, object, calls.services());
  const uint32_t classId = uint32_t(nativeInteger(calls, call->argv[1]));
  NativeText names(calls.atomToNewText(call->argv[2]));
  if (!names.text) return;
  const uint32_t first = call->argc > 3 ? uint32_t(nativeInteger(calls, call->argv[3])) : 0;
  installNativesFromList(natives, object, classId, names.text, first, call->methodIndex == 1);
}

void isConstructorCall(ClassicNativeCall* call) {
  ScriptAtom::setBoolean(call->result, call->player->host().currentCallKind() == 2);
}

void mouseVisibilityNative(ClassicNativeCall* call) {
  // Index 0 shows the cursor and 1 hides it. The result is the state reported by the host, as the
  // number 1 or 0.
  if (call->methodIndex != 0 && call->methodIndex != 1) return;
  const bool was = call->player->host().setMouseVisible(call->methodIndex == 0);
  ScriptAtom::setInt(call->result, was ? 1 : 0, call->player->services());
}

// Changes ASCII letters only, in place in the text made from the receiver. Each change moves a
// byte by 0x20, so the length stays the same and the buffer needs no growth.
void stringCaseNative(ClassicNativeCall* call) {
  ClassicCalls& calls = call->player->calls();
  NativeText text(calls.atomToNewText(call->thisValue));
  if (!text.text) return;
  const int32_t version = calls.services().codeVersion();
  const bool upper = call->methodIndex == 0;
  const uint8_t low = upper ? 0x61 : 0x41, high = upper ? 0x7A : 0x5A;
  auto* bytes = reinterpret_cast<uint8_t*>(text.text);
  const size_t length = std::strlen(text.text);
  for (size_t i = 0; i < length;) {
    const uint8_t b = bytes[i];
    // Multi-byte characters are stepped over whole: by UTF-8 length from version 6 on, by
    // code-page lead byte before. In a double-byte code page the second byte can have the value of
    // an ASCII letter, and changing it would turn the character into another one.
    size_t skip = 0;
    if (version >= 6)
      skip = size_t(player::utf8SequenceLength(b)) > 1 ? size_t(player::utf8SequenceLength(b)) : 0;
    else if (platform::isDbcsLeadByte(b)) skip = 2;
    if (skip) {
      // A sequence cut by the end of the text ends the walk.
      if (i + skip > length) break;
      i += skip;
      continue;
    }
    if (b >= low && b <= high) bytes[i] = upper ? uint8_t(b - 0x20) : uint8_t(b + 0x20);
    ++i;
  }
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, calls.services(), text.text, version);
}

void booleanNatives(ClassicNativeCall* call) {
  ClassicCalls& calls = call->player->calls();
  ClassicPlayerServices& services = calls.services();
  // Called as a plain function with an argument, Boolean only converts it, so this comes before
  // the receiver is looked at.
  if (call->methodIndex == 2 && !call->isConstructing && call->argc > 0) {
    ScriptAtom::setBoolean(call->result, calls.atomToBoolean(call->argv[0]));
    return;
  }
  ScriptObject* self = calls.toObject(call->thisValue);
  if (!self) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, services);
  // Under new, the receiver itself becomes the Boolean: it gets the primitive value, false when no
  // argument was given, and the kind that the check below asks for.
  if (call->methodIndex == 2 && call->isConstructing) {
    ScriptAtom value;
    ScriptAtom::initBoolean(value, call->argc > 0 && calls.atomToBoolean(call->argv[0]));
    self->setPrimitiveValue(value);
    self->setKind(kBooleanObjectKind);
    return;
  }
  // A receiver that is not a Boolean object leaves the result as it was; no conversion is tried.
  if (self->kind() != kBooleanObjectKind) return;
  const bool value = self->primitiveValue().booleanValue();
  if (call->methodIndex == 0) ScriptAtom::setBoolean(call->result, value);
  else if (call->methodIndex == 1)
    ScriptAtom::initStringFromText(call->result, services, value ? "true" : "false", services.codeVersion());
}

}  // namespace classic
