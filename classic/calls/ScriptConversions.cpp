// The classic value conversions (see the header). Text results are new C
// text from systemNew; atoms written to an `out` the caller owns go through
// assign or setUndefined, so counted objects stay balanced.
#include "base/MathUtils.h"
#include "classic/calls/ScriptConversions.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/NumberText.h"
#include "player/util/PlumoString.h"
#include "player/util/ScriptNumberFormat.h"
#include "player/util/TextHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace classic {

namespace {

using base::kNaN;

// Empty text is no text.
char* newTextOrNull(const std::string& text) {
  return text.empty() ? nullptr : player::copyText(text.c_str());
}

StringRep16* stringOf(const ScriptAtom& value) { return static_cast<StringRep16*>(value.untaggedPointer()); }

}  // namespace

ScriptObject* objectOfAtom(const ScriptAtom& value) {
  switch (value.kind()) {
    case kAtomObject:
      return dynamic_cast<ScriptObject*>(static_cast<gc::RCObject*>(value.untaggedPointer()));
    case kAtomHandle:
      return static_cast<ScriptObjectStrongHandle*>(value.untaggedPointer())->getObject();
    default:
      return nullptr;
  }
}

// The references bind to the null members before those are constructed;
// nothing reads them until the constructor has finished.
ScriptConversions::ScriptConversions(ClassicPlayerNames& names, const ClassicCallSeams& seams)
    : m_names(names),
      m_state(seams.state ? *seams.state : m_nullState),
      m_lookup(seams.lookup ? *seams.lookup : m_nullLookup),
      m_globals(seams.globals ? *seams.globals : m_nullGlobals),
      m_nativeClasses(seams.nativeClasses ? *seams.nativeClasses : m_nullNativeClasses),
      m_timelines(seams.timelines ? *seams.timelines : m_nullTimelines),
      m_stage(seams.stage ? *seams.stage : m_nullStage) {}

ClassicPlayerServices& ScriptConversions::services() { return m_names; }

ScriptAtom ScriptConversions::nameAtom(const char* text) {
  ScriptAtom atom;
  atom.m_data = m_names.makeNameAtomForVersion(text, m_names.activeVersion());
  return atom;
}

bool ScriptConversions::version4Code() { return m_state.hasActionContext() && m_state.version4Semantics(); }
bool ScriptConversions::version7Rules() { return m_names.exactNames(); }
bool ScriptConversions::oldContextVersion() {
  if (!m_state.hasActionContext()) return false;
  const int32_t version = m_state.contextMovieVersion();
  return (version ? version : m_names.codeVersion()) < 6;
}

char* ScriptConversions::atomToNewText(const ScriptAtom& value) {
  switch (value.kind()) {
    case kAtomInteger:
      return player::intToStringRadix(value.integerValue(), 10);
    case kAtomNumber:
      return player::formatScriptNumber(value.numberValue());
    case kAtomUndefined:
      return version7Rules() ? player::copyText("undefined") : nullptr;
    case kAtomHandle: {
      player::ScriptThread* timeline = ScriptAtom::toScriptThread(value);
      return timeline ? newTextOrNull(m_names.targetPathOf(timeline)) : nullptr;
    }
    case kAtomString:
    case kAtomName:
      return ScriptAtom::toEncodedTextCopy(value);
    case kAtomObject: {
      ScriptObject* object = objectOfAtom(value);
      if (!object) return nullptr;
      if (object->kind() == kStringObjectKind) {
        const ScriptAtom& primitive = object->primitiveValue();
        return isStringKind(primitive) ? ScriptAtom::toEncodedTextCopy(primitive) : nullptr;
      }
      HeldAtom result;
      callMethodForValue(object, "toString", result.atom);
      if (isStringKind(result.atom)) return ScriptAtom::toEncodedTextCopy(result.atom);
      return player::copyText(object->hasNativeFunction() ? "[type Function]" : "[type Object]");
    }
    case kAtomNull:
      return player::copyText("null");
    case kAtomFalse:
      if (version4Code()) return player::copyText(value.booleanValue() ? "1" : "0");
      return player::copyText(value.booleanValue() ? "true" : "false");
    default:
      return nullptr;
  }
}

void ScriptConversions::atomToStringAtom(ScriptAtom& out, const ScriptAtom& value) {
  const bool oldRules = m_names.codeVersion() <= 5;
  switch (value.kind()) {
    case kAtomInteger:
      out.m_data = m_names.indexNameAtom(value.integerValue(), oldRules);
      return;
    case kAtomNumber:
      out.m_data = m_names.numberNameAtom(value.numberValue(), oldRules);
      return;
    case kAtomUndefined:
      out = nameAtom(version7Rules() ? "undefined" : "");
      return;
    case kAtomString:
      m_names.internStringRep16(out, stringOf(value));
      return;
    case kAtomName:
      out.m_data = value.value();
      return;
    case kAtomNull:
      out = nameAtom("null");
      return;
    case kAtomFalse:
      out = nameAtom(value.booleanValue() ? "true" : "false");
      return;
    default: {
      char* text = atomToNewText(value);
      out = nameAtom(text);
      gc::systemDelete(text);
    }
  }
}

StringRep16* ScriptConversions::atomToWideString(const ScriptAtom& value) {
  const int32_t version = m_names.codeVersion();
  StringRep16* candidate = nullptr;
  const uintptr_t kind = value.kind();
  if (kind == kAtomInteger && value.integerValue() >= 0 &&
      value.integerValue() < m_names.table().indexCapacity())
    candidate = m_names.table().indexName(m_names, value.integerValue(), version <= 5);
  else if (isStringKind(value)) candidate = stringOf(value);
  else if (ScriptObject* object = kind == kAtomObject ? objectOfAtom(value) : nullptr;
           object && object->kind() == kStringObjectKind) {
    if (isStringKind(object->primitiveValue())) candidate = stringOf(object->primitiveValue());
  }
  if (candidate && candidate->length() > 0 && (candidate->codePage() != 0) == (version < 6)) return candidate;
  char* text = atomToNewText(value);
  StringRep16* string = newStringRep16(m_names, text, version);
  gc::systemDelete(text);
  return string;
}

void ScriptConversions::atomToPlumoString(const ScriptAtom& value, player::PlumoString& out) {
  char* text = atomToNewText(value);
  if (!text) return;
  out.assignText(text);
  gc::systemDelete(text);
}

double ScriptConversions::stringToNumber(const char* text, double fallback, bool lenient) {
  if (!oldContextVersion()) {
    bool negative = false;
    const char* body = player::parseSign(text, &negative);
    int32_t integer = 0;
    if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
      // The digits are read from the third character of the whole text, so
      // a signed form fails while a sign after the prefix is the parser's.
      return player::parseIntRadix(text + 2, &integer, 16, true) ? integer : kNaN;
    }
    if (body[0] == '0' && std::strspn(body, "01234567") == std::strlen(body))
      return player::parseIntRadix(text, &integer, 8, true) ? integer : kNaN;
  }
  double number = 0;
  return player::parseDecimalNumber(text, &number, !lenient) ? number : fallback;
}

double ScriptConversions::atomToNumber(const ScriptAtom& value, bool noOldDefaults) {
  const bool zeroDefault = version4Code() && !noOldDefaults;
  const double fallback = zeroDefault ? 0 : kNaN;
  switch (value.kind()) {
    case kAtomInteger:
    case kAtomNumber:
      return value.numberValue();
    case kAtomUndefined:
    case kAtomNull:
      return !noOldDefaults && !version7Rules() ? 0 : fallback;
    case kAtomFalse:
      return value.booleanValue() ? 1 : 0;
    case kAtomString:
    case kAtomName: {
      char* text = atomToNewText(value);
      const double number = stringToNumber(text ? text : "", fallback, zeroDefault);
      gc::systemDelete(text);
      return number;
    }
    case kAtomObject: {
      HeldAtom primitive;
      if (!toPrimitive(value, primitive.atom, 1)) return fallback;
      return atomToNumber(primitive.atom, noOldDefaults);
    }
    default:
      return fallback;
  }
}

int32_t ScriptConversions::atomToInt32(const ScriptAtom& value) {
  return velmora::doubleToInt32(atomToNumber(value, false));
}

bool ScriptConversions::atomToBoolean(const ScriptAtom& value) {
  switch (value.kind()) {
    case kAtomInteger:
    case kAtomNumber: {
      const double number = value.numberValue();
      return number != 0 && !std::isnan(number);
    }
    case kAtomHandle:
    case kAtomObject:
      return true;
    case kAtomString:
    case kAtomName: {
      if (version7Rules()) return stringOf(value) && stringOf(value)->length() > 0;
      const double number = atomToNumber(value, false);
      return number != 0 && !std::isnan(number);
    }
    case kAtomFalse:
      return value.booleanValue();
    default:
      return false;
  }
}

bool ScriptConversions::toPrimitive(const ScriptAtom& value, ScriptAtom& out, int32_t hint) {
  ScriptObject* object = value.kind() == kAtomObject ? objectOfAtom(value) : nullptr;
  if (!object) {
    ScriptAtom::assign(out, value);
    return true;
  }
  const bool asText = hint == 2 || (hint == 0 && object->kind() == kDateObjectKind);
  callMethodForValue(object, asText ? "toString" : "valueOf", out);
  return out.kind() != kAtomObject;
}

bool ScriptConversions::wrapPrimitive(const ScriptAtom& value, ScriptAtom& out) {
  const uintptr_t kind = value.kind();
  const char* className = nullptr;
  switch (kind) {
    case kAtomInteger:
    case kAtomNumber:
      className = "Number";
      break;
    case kAtomString:
    case kAtomName:
      className = "String";
      break;
    case kAtomFalse:
      className = "Boolean";
      break;
    case kAtomObject:
    case kAtomHandle:
      ScriptAtom::assign(out, value);
      return true;
    case kAtomUndefined:
    case kAtomNull:
      ScriptAtom::assign(out, value);
      return false;
    default:
      return false;
  }
  constructGlobal(className, value, out);
  if (ScriptObject* made = isStringKind(value) ? objectOfAtom(out) : nullptr) made->setPrimitiveValue(value);
  return true;
}

ScriptObject* ScriptConversions::toObject(const ScriptAtom& value) {
  switch (value.kind()) {
    case kAtomObject:
    case kAtomHandle:
      return objectOfAtom(value);
    case kAtomInteger:
    case kAtomNumber:
    case kAtomString:
    case kAtomName:
    case kAtomFalse: {
      HeldAtom wrapped;
      wrapPrimitive(value, wrapped.atom);
      return objectOfAtom(wrapped.atom);
    }
    default:
      return nullptr;
  }
}

bool ScriptConversions::readNumber(ScriptObject* object, const char* name, double* out) {
  HeldAtom found;
  if (!m_lookup.lookupVariable(object, nameAtom(name), found.atom, 0, version7Rules(), nullptr)) return false;
  *out = atomToNumber(found.atom, false);
  return true;
}

bool ScriptConversions::readRect(const ScriptAtom& value, player::SRECT* out) {
  ScriptObject* object = objectOfAtom(value);
  if (!object) return false;
  double x = 0, y = 0, width = 0, height = 0;
  bool all = readNumber(object, "x", &x);
  all = readNumber(object, "y", &y) && all;
  all = readNumber(object, "width", &width) && all;
  all = readNumber(object, "height", &height) && all;
  const int32_t left = velmora::doubleToInt32(x), top = velmora::doubleToInt32(y);
  *out = {left, left + velmora::doubleToInt32(width), top, top + velmora::doubleToInt32(height)};
  return all;
}

bool ScriptConversions::readPoint(const ScriptAtom& value, player::SPOINT* out) {
  ScriptObject* object = objectOfAtom(value);
  if (!object) return false;
  double x = 0, y = 0;
  bool all = readNumber(object, "x", &x);
  all = readNumber(object, "y", &y) && all;
  *out = {velmora::doubleToInt32(x), velmora::doubleToInt32(y)};
  return all;
}

bool ScriptConversions::readMatrix(const ScriptAtom& value, player::MATRIX* out) {
  player::matrixSetIdentity(out, m_state.playerVersion());
  ScriptObject* object = objectOfAtom(value);
  if (!object) return false;
  bool all = true;
  double number = 0;
  static constexpr void (*kSetters[])(player::MATRIX*, double) = {player::matrixSetA, player::matrixSetB,
                                                                  player::matrixSetC, player::matrixSetD};
  static constexpr const char* kNames[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    if (readNumber(object, kNames[i], &number)) kSetters[i](out, number);
    else all = false;
  }
  if (readNumber(object, "tx", &number)) out->tx = velmora::doubleToInt32(number * 20);
  else all = false;
  if (readNumber(object, "ty", &number)) out->ty = velmora::doubleToInt32(number * 20);
  else all = false;
  return all;
}

}  // namespace classic
