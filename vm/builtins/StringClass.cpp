// The String class object and the String natives: index arguments, the
// slicing natives, character access, comparison, fromCharCode, and the
// pattern natives, which take a RegExp pattern to RegExpObject and search
// for any other pattern as a string.
//
// Invariant: every Number argument is brought to an int range before the
// string is touched, so the core's string operations only see positions in
// [0, length].
#include "base/MathUtils.h"
#include "vm/builtins/StringClass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

using base::kNaN;

// A slice bound: a negative value counts from the end, both clamp to the
// length; NaN is 0 and infinite values clamp.
int32_t sliceBound(double value, int32_t length) {
  // NaN has to leave first, since converting it to an integer is undefined in C++.
  if (std::isnan(value)) return 0;
  // Truncating before the sign test makes -0.5 a start of 0 rather than a distance from the end.
  // With length 6, -2.7 becomes -2 and then 4, while -9 gives -3 and is raised to 0.
  value = std::trunc(value);
  if (value < 0) return int32_t(std::max(0.0, length + value));
  return int32_t(std::min(value, double(length)));
}

// A substring bound: clamped to [0, length], NaN is 0.
int32_t substringBound(double value, int32_t length) {
  if (std::isnan(value) || value < 0) return 0;
  // The comparison is made on the double, so a huge or infinite value is never cast; 3.9 within a
  // longer string becomes 3.
  return value > length ? length : int32_t(value);
}

// The result is a double because an index outside the string gives NaN, which no integer can hold.
double charCode(String* self, int32_t index) {
  if (index < 0 || index >= self->length()) return kNaN;
  return double(self->unitAt(index));
}

// A RegExp pattern as it is, any other as a new RegExp of its text.
RegExpObject* patternRegExp(Toplevel* top, Atom pattern) {
  if (RegExpObject* r = RegExpClass::asRegExp(pattern)) return r;
  AvmCore* core = top->core();
  // The flags are passed as an empty string, not null: RegExpObject's constructor looks for flags
  // behind the second '/' of the text only when it gets null.
  return RegExpClass::of(top)->newRegExp(atomToString(core, pattern), core->emptyString());
}

String* orNullText(AvmCore* core, String* s) { return s ? s : core->nullString(); }

// The object test comes first, and replaceString relies on it when it casts the atom to
// ScriptObject to call it. An object that is not a function counts as replacement text.
bool isFunction(AvmCore* core, Atom value) {
  return atomIsObject(value) && atomIsType(value, core->builtinTraits().traits[kBuiltinFunction]);
}

}  // namespace

// argv[0] is the receiver and argc does not count it, so the first argument is argv[1].
Atom StringClass::construct(int32_t argc, Atom* argv) {
  AvmCore* c = core();
  return (argc < 1 ? c->emptyString() : atomToString(c, argv[1]))->asAtom();
}

int32_t StringClass::indexArgument(double index, int32_t length) {
  if (std::isnan(index)) return 0;
  // Clamping first keeps the cast in int range. The ends stay recognisable as outside: for length
  // 5, 1e10 becomes 5, which charAtIndex and charCode reject, while -0.5 truncates to 0 and reads
  // the first unit.
  return int32_t(std::trunc(std::clamp(index, -double(length), double(length))));
}

// ---- instance natives ----

int32_t StringClass::length(MethodEnv*, String* self) { return self->length(); }

String* StringClass::charAtIndex(AvmCore* core, String* self, int32_t index) {
  if (index < 0 || index >= self->length()) return core->emptyString();
  const uint32_t unit = self->unitAt(index);
  // cachedChar gives null for a unit without a cached string; a new string is then made of that
  // single UTF-16 unit, so half of a surrogate pair comes back alone.
  if (String* cached = core->cachedChar(unit)) return cached;
  const char16_t wide = char16_t(unit);
  return String::createUtf16(core, {&wide, 1});
}

String* StringClass::charAt(MethodEnv* env, String* self, double index) {
  return charAtIndex(env->core(), self, indexArgument(index, self->length()));
}

String* StringClass::charAtInt(MethodEnv* env, String* self, int32_t index) {
  // No clamping is needed for an int, as charAtIndex checks the range itself.
  return charAtIndex(env->core(), self, index);
}

double StringClass::charCodeAt(MethodEnv*, String* self, double index) {
  return charCode(self, indexArgument(index, self->length()));
}

double StringClass::charCodeAtInt(MethodEnv*, String* self, int32_t index) { return charCode(self, index); }

int32_t StringClass::indexOf(MethodEnv*, String* self, String* pattern, double start) {
  return self->indexOf(pattern, indexArgument(start, self->length()));
}

int32_t StringClass::indexOfInt(MethodEnv*, String* self, String* pattern, int32_t start) {
  return self->indexOf(pattern, start);
}

int32_t StringClass::lastIndexOf(MethodEnv*, String* self, String* pattern, double start) {
  return self->lastIndexOf(pattern, indexArgument(start, self->length()));
}

int32_t StringClass::lastIndexOfInt(MethodEnv*, String* self, String* pattern, int32_t start) {
  return self->lastIndexOf(pattern, start);
}

String* StringClass::sliceOf(String* self, double start, double end) {
  const int32_t from = sliceBound(start, self->length());
  const int32_t to = sliceBound(end, self->length());
  // Crossed bounds give an empty string instead of being exchanged: on "abcdef", slice(4, 2) is
  // empty where substring(4, 2) is "cd".
  return self->substring(from, std::max(from, to));
}

String* StringClass::substringOf(String* self, double start, double end) {
  int32_t from = substringBound(start, self->length());
  int32_t to = substringBound(end, self->length());
  if (from > to) std::swap(from, to);
  return self->substring(from, to);
}

String* StringClass::substrOf(String* self, double start, double count, bool whole) {
  const int32_t length = self->length();
  const int32_t from = sliceBound(start, length);
  // The sum is kept in a double, so a large count cannot overflow an int. On "abcdef", start -4
  // and count 3 give from 2 and end 5, hence "cde".
  double end = whole ? length : from + (std::isnan(count) ? 0 : std::trunc(count));
  // An end below zero is counted from the end of the string: on "abcdef", start 1 and count -3
  // give -2, then 4, hence "bcd". An end that is still before from yields an empty string below.
  if (end < 0) end = std::max(0.0, length + end);
  const int32_t to = int32_t(std::min(end, double(length)));
  return self->substring(from, std::max(from, to));
}

String* StringClass::slice(MethodEnv*, String* self, double start, double end) {
  return sliceOf(self, start, end);
}

String* StringClass::sliceInt(MethodEnv*, String* self, int32_t start, int32_t end) {
  return sliceOf(self, start, end);
}

String* StringClass::substring(MethodEnv*, String* self, double start, double end) {
  return substringOf(self, start, end);
}

String* StringClass::substringInt(MethodEnv*, String* self, int32_t start, int32_t end) {
  return substringOf(self, start, end);
}

String* StringClass::substr(MethodEnv*, String* self, double start, double count) {
  return substrOf(self, start, count);
}

String* StringClass::substrInt(MethodEnv*, String* self, int32_t start, int32_t count) {
  return substrOf(self, start, count, count >= 0x7FFFFFF);
}

int32_t StringClass::localeCompare(MethodEnv*, String* self, String* other) {
  if (!other) return self->length() == 0 ? 1 : 0;
  // Receiver's unit minus the other's at the first difference.
  return other->compare(self);
}

// ---- class natives ----

String* StringClass::fromCharCodes(AvmCore* core, const Atom* codes, uint32_t count) {
  String* out = core->emptyString();
  for (uint32_t i = 0; i < count; ++i) {
    // Only the low 16 bits count: 65601 (0x10041) gives "A", and -1 gives unit 0xFFFF.
    const uint32_t unit = uint32_t(atomToInt32(codes[i])) & 0xFFFF;
    if (unit < 256) {
      const uint8_t narrow = uint8_t(unit);
      // The string to go on with is the one appendChars returns, so it must be assigned back on
      // each turn.
      out = String::appendChars(out, &narrow, 1, kWidth8);
    } else {
      const char16_t wide = char16_t(unit);
      out = String::appendChars(out, &wide, 1, kWidth16);
    }
  }
  return out;
}

String* StringClass::fromCharCode(MethodEnv* env, ScriptObject*, const Atom* codes, uint32_t count) {
  return fromCharCodes(env->core(), codes, count);
}

ArrayObject* StringClass::splitString(Toplevel* top, String* s, Atom delimiter, uint32_t limit) {
  ArrayClass* arrays = top->arrayClass();
  // This must precede the RegExp branch: RegExpObject::split compares its count with the limit
  // only after storing a piece, so a limit of 0 would still yield one.
  if (limit == 0) return arrays->newArray();
  // An empty subject is its own single piece whatever the delimiter, which is not even converted
  // to a string here.
  if (s->length() == 0) {
    ArrayObject* out = arrays->newArray(1);
    out->storeElement(0, s->asAtom());
    return out;
  }
  if (RegExpObject* r = RegExpClass::asRegExp(delimiter)) return r->split(s, limit);
  String* d = atomToString(top->core(), delimiter);
  ArrayObject* out = arrays->newArray();
  const int32_t length = s->length();
  uint32_t count = 0;
  // An empty delimiter cuts between units and needs its own path, because the search loop below
  // moves forward by the delimiter's length and would stand still.
  if (d->length() == 0) {
    const uint32_t pieces = std::min(limit, uint32_t(length));
    for (; count < pieces; ++count)
      out->storeElement(count, charAtIndex(top->core(), s, int32_t(count))->asAtom());
    return out;
  }
  int32_t pos = 0;
  // pos may equal length, which yields the empty last piece: "a,b," has hits at 1 and 3, then
  // searches from 4, finds nothing and stores "". Reaching the limit drops the rest: "a,b,c" with
  // limit 2 gives "a" and "b".
  while (pos <= length && count < limit) {
    const int32_t hit = s->indexOf(d, pos);
    const int32_t end = hit < 0 ? length : hit;
    out->storeElement(count++, s->substring(pos, end)->asAtom());
    if (hit < 0) break;
    pos = hit + d->length();
  }
  return out;
}

int32_t StringClass::searchString(Toplevel* top, String* s, Atom pattern) {
  // A pattern that is not a RegExp is compiled as one, so its special characters count: searching
  // "abc" for "." gives 0. splitString and replaceString take such a pattern literally.
  return patternRegExp(top, pattern)->search(s);
}

ArrayObject* StringClass::matchString(Toplevel* top, String* s, Atom pattern) {
  const Atom result = patternRegExp(top, pattern)->match(s);
  // Null arises only from a non-global RegExp without a match; a global one returns an empty
  // array.
  return atomIsObject(result) ? static_cast<ArrayObject*>(atomPtr(result)) : nullptr;
}

String* StringClass::replaceString(Toplevel* top, String* s, Atom pattern, Atom replacement) {
  AvmCore* core = top->core();
  const bool byFunction = isFunction(core, replacement);
  // The replacement is converted before the pattern and before any search, so its conversion runs
  // even when nothing matches.
  String* text = byFunction ? nullptr : atomToString(core, replacement);
  if (RegExpObject* r = RegExpClass::asRegExp(pattern)) {
    return byFunction ? r->replaceWithFunction(s, replacement) : r->replaceWithString(s, text);
  }
  String* p = atomToString(core, pattern);
  // Only the first occurrence is replaced for a pattern that is not a RegExp; without one the
  // subject itself is returned.
  const int32_t at = s->indexOf(p, 0);
  if (at < 0) return s;
  if (byFunction) {
    // The slots are receiver, matched text, position in units and subject; the 3 passed to call
    // leaves out the receiver.
    Atom args[4] = {kUndefinedAtom, p->asAtom(), core->intToAtom(at), s->asAtom()};
    text = atomToString(core, static_cast<ScriptObject*>(atomPtr(replacement))->call(3, args));
  }
  // The text goes in as it stands, with no '$' expansion: replacing "b" in "abc" by "$&" gives
  // "a$&c", whereas the RegExp /b/ would give "abc".
  String* head = String::concat(s->substring(0, at), text);
  return String::concat(head, s->substring(at + p->length(), s->length()));
}

// ---- compiled-code routines ----

String* aotStringFromCharCode(MethodEnv* env, AotTypeSignature sig, const AotWord* values) {
  // A signature word lists at most eight values: the atoms fit the stack.
  Atom codes[kAotSignatureWordCodes];
  const size_t count = aotArgsToAtoms(codes, sig, env, values);
  return StringClass::fromCharCodes(env->core(), codes, uint32_t(count));
}

int32_t aotStringLocaleCompare(MethodEnv* env, String* receiver, String* other, AotTypeSignature,
                               const AotWord*) {
  AvmCore* core = env->core();
  // Both strings are made non-null here, so localeCompare's branch for a null argument is not
  // taken from compiled code.
  return StringClass::localeCompare(env, orNullText(core, receiver), orNullText(core, other));
}

int32_t aotStringIndexOf(MethodEnv* env, String* receiver, String* pattern) {
  // Only the receiver is read as "null" when null; the pattern is handed on unchanged.
  return orNullText(env->core(), receiver)->indexOf(pattern, 0);
}

int32_t aotStringLastIndexOf(MethodEnv* env, String* receiver, String* pattern) {
  // The receiver is resolved once, up front, because its length is also the start position: a null
  // receiver is searched as "null" from 4.
  String* self = orNullText(env->core(), receiver);
  return self->lastIndexOf(pattern, self->length());
}

}  // namespace velmora
