// The classic String class (id 251): the constructor, the value, case,
// character, search, range, split and fromCharCode methods over
// StringRep16. Every method from 1 on works on the receiver converted to
// a string, so the methods serve any value.
//
// Invariant: positions are computed in 64 bits and clamped to the
// string before any substring is made; the version of the running code
// decides split's rules and fromCharCode's form (code-page bytes up to
// version 5, 16-bit units from 6).
#include <algorithm>
#include <string>
#include <vector>

#include "classic/natives/ArrayNatives.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"

namespace classic {

namespace {

// Runs a String call by its method index, with these values as the dispatch numbers, so their
// order is fixed and the last one is also the upper bound of the range check. classicStringNative
// sends the constructor and fromCharCode off first, since neither reads the receiver as a string.
// For the others it converts the receiver once, puts text and length into a StringCall, and the
// helpers read arguments and write the result through that. A path that returns early leaves
// call->result as it came in.
enum StringMethod : int32_t {
  kStringConstructor = 0,
  kStringValue,
  kStringOfObject,
  kStringToUpperCase,
  kStringToLowerCase,
  kStringCharAt,
  kStringCharCodeAt,
  kStringConcat,
  kStringIndexOf,
  kStringLastIndexOf,
  kStringSlice,
  kStringSubstring,
  kStringSplit,
  kStringSubstr,
  kStringFromCharCode,
};

// The first version whose split and fromCharCode follow the newer rules.
constexpr int32_t kNewerRulesVersion = 6;

// An argument passed explicitly as undefined counts as absent, so callers test this along with
// argc.
bool isDefinedArgument(const ScriptAtom& value) { return value.kind() != kAtomUndefined; }

// The state of one call on a converted receiver. The length is taken once and serves as the bound
// for the clamping; range does none of its own, so callers bring start and end into the string
// first.
struct StringCall {
  ClassicNativeCall* call;
  ClassicCalls& calls;
  ClassicPlayerServices& services;
  StringRep16* text;
  int64_t length;

  int64_t integer(int32_t i) const { return nativeInteger(calls, call->arg(i)); }
  // The second argument as an end: the length when absent or undefined.
  int64_t endArgument() const {
    return call->argc > 1 && isDefinedArgument(call->argv[1]) ? integer(1) : length;
  }
  void result(StringRep16* string) const { ScriptAtom::setString(call->result, string); }
  void resultNumber(double value) const { ScriptAtom::setNumber(call->result, value, services); }
  StringRep16* range(int64_t start, int64_t end) const { return text->substring(services, start, end); }
};

void constructString(ClassicNativeCall* call, ClassicNatives& natives) {
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = natives.services();
  StringRep16* value = call->argc > 0 ? calls.atomToWideString(call->argv[0]) : services.emptyString();
  // Called as a plain function, String is a conversion: the string itself is the result and no
  // object is touched.
  if (!call->isConstructing) {
    ScriptAtom::setString(call->result, value);
    return;
  }
  if (call->thisValue.kind() != kAtomObject) return;
  ScriptObject* self = objectOfAtom(call->thisValue);
  ScriptAtom primitive;
  ScriptAtom::initString(primitive, value);
  // Under construction the object already exists, so it is turned into a string object in place:
  // primitive value, kind, then a length property holding the count at this moment.
  self->setPrimitiveValue(primitive);
  self->setKind(kStringObjectKind);
  ScriptAtom length;
  ScriptAtom::setNumber(length, double(value->length()), services);
  self->setVariableNamed("length", length, kDontEnumerate | kDontDelete);
}

void stringIndexOf(StringCall& s) {
  if (s.call->argc == 0) return;
  StringRep16* search = s.calls.atomToWideString(s.call->argv[0]);
  const int64_t searchLength = search->length();
  int64_t start = s.call->argc > 1 && isDefinedArgument(s.call->argv[1]) ? s.integer(1) : 0;
  start = std::max<int64_t>(start, 0);
  // The result starts as not found and is overwritten on a match. In "banana", searching "an" from
  // 2 tries 2 and then 3, and gives 3. A search longer than the text makes the bound negative, so
  // the loop never runs and -1 stays.
  s.resultNumber(-1);
  for (int64_t at = start; at <= s.length - searchLength; ++at)
    if (s.text->substringEquals(at, at + searchLength, search)) {
      s.resultNumber(double(at));
      return;
    }
}

void stringLastIndexOf(StringCall& s) {
  if (s.call->argc == 0) return;
  StringRep16* search = s.calls.atomToWideString(s.call->argv[0]);
  const int64_t searchLength = search->length();
  const int64_t last = s.length - searchLength;
  int64_t start = s.call->argc > 1 && isDefinedArgument(s.call->argv[1]) ? s.integer(1) : last;
  // A match cannot begin after last, so a later start is pulled back to it; a negative start skips
  // the loop and leaves -1. For "an" in "banana" last is 4, and the walk down finds 3.
  start = std::min(start, last);
  s.resultNumber(-1);
  for (int64_t at = start; at >= 0; --at)
    if (s.text->substringEquals(at, at + searchLength, search)) {
      s.resultNumber(double(at));
      return;
    }
}

void substringOf(StringCall& s) {
  if (s.call->argc == 0) return;
  int64_t start = s.integer(0);
  int64_t end = s.endArgument();
  end = std::clamp<int64_t>(end, 0, s.length);
  start = std::max<int64_t>(start, 0);
  // This comes before the swap: with length 6, (10, 2) gives the empty string and not the
  // characters from 2 on, while (5, 2) is swapped to 2..5.
  if (start >= s.length) start = end = 0;
  if (end < start) std::swap(start, end);
  s.result(s.range(start, end));
}

void substrOf(StringCall& s) {
  if (s.call->argc == 0) return;
  int64_t start = s.integer(0);
  // A negative start counts back from the end and stops at 0: with length 6, -3 becomes 3 and -9
  // becomes 0.
  if (start < 0) start = std::max<int64_t>(start + s.length, 0);
  // The second argument is a count here, so it is added to start: 3 with a count of 2 ends at 5.
  // An absent count adds the whole length, which reaches the end from any start.
  int64_t end = start + s.endArgument();
  normaliseRange(start, end, s.length);
  s.result(s.range(start, end));
}

void splitString(StringCall& s, ClassicNatives& natives) {
  ScriptObject* array = natives.newArray();
  if (!array) return;
  // The array becomes the result before it is filled, so each early return below still hands back
  // a valid array.
  ScriptAtom::setObject(s.call->result, array, s.services);
  auto append = [&](StringRep16* piece) {
    ScriptAtom atom;
    ScriptAtom::initString(atom, piece);
    array->pushValue(atom, 0);
  };
  const bool newer = s.services.codeVersion() >= kNewerRulesVersion;
  const bool separatorGiven = s.call->argc > 0 && isDefinedArgument(s.call->argv[0]);
  StringRep16* separator = separatorGiven ? s.calls.atomToWideString(s.call->argv[0]) : nullptr;
  if (newer) {
    if (s.length == 0) {
      // From version 6 an empty text gives one empty piece, or an empty array when the separator
      // is empty too.
      if (!(separatorGiven && separator->length() == 0)) append(s.services.emptyString());
      return;
    }
    if (!separatorGiven) {
      append(s.text);
      return;
    }
  } else if (separatorGiven && separator->length() == 0) {
    // Before version 6 an empty separator does not split: the whole text is the only piece. An
    // absent one stands for a comma.
    append(s.text);
    return;
  } else if (!separatorGiven) {
    ScriptAtom comma;
    ScriptAtom::initStringFromText(comma, s.services, ",", s.services.codeVersion());
    separator = s.calls.atomToWideString(comma);
  }
  const bool limited = s.call->argc > 1 && isDefinedArgument(s.call->argv[1]);
  const int64_t limit = limited ? s.integer(1) : 0;
  int64_t count = 0;
  auto add = [&](int64_t start, int64_t end) {
    // Pieces past the limit are dropped while the scan goes on; a limit of 0 or less keeps none.
    if (limited && count >= limit) return;
    append(s.range(start, end));
    ++count;
  };
  // The separator is set by now on both paths: the newer one returned without it, the older one
  // made a comma.
  const int64_t separatorLength = separator->length();
  // Only the newer rules get here with an empty separator, which cuts the text into single
  // characters.
  if (separatorLength == 0) {
    for (int64_t at = 0; at < s.length; ++at) add(at, at + 1);
    return;
  }
  int64_t pieceStart = 0;
  for (int64_t at = 0; at < s.length;) {
    // The newer rules compare a window as long as the separator, cut off at the text's end; the
    // older ones compare and step over one character at a time. Under the newer rules "a, b" with
    // ", " matches at 1, adds 0..1 and goes on at 3.
    const int64_t matchEnd = newer ? std::min(at + separatorLength, s.length) : at + 1;
    if (!s.text->substringEquals(at, matchEnd, separator)) {
      ++at;
      continue;
    }
    add(pieceStart, at);
    at = pieceStart = newer ? at + separatorLength : at + 1;
  }
  // The rest after the last match is a piece even when empty, so "a," gives "a" and "". Without a
  // match it is the whole text.
  add(pieceStart, s.length);
}

void stringFromCharCode(ClassicNativeCall* call, ClassicNatives& natives) {
  ClassicPlayerServices& services = natives.services();
  const int32_t version = services.codeVersion();
  std::vector<char16_t> units;
  for (int32_t i = 0; i < call->argc; ++i)
    units.push_back(char16_t(uint32_t(nativeInteger(natives.calls(), call->argv[i])) & 0xFFFF));
  if (version >= kNewerRulesVersion) {
    // The closing 0 is left out of the length passed on; it also keeps the buffer from being empty
    // when there are no arguments.
    units.push_back(0);
    ScriptAtom::setString(call->result,
                          newStringRep16FromWide(services, units.data(), int64_t(units.size()) - 1, version));
    return;
  }
  std::string bytes;
  for (const char16_t unit : units) {
    // A unit above 255 becomes two bytes, high byte first: 0x8260 gives 0x82, 0x60. Smaller ones
    // give a single byte.
    if (unit >= 256) bytes.push_back(char(unit >> 8));
    bytes.push_back(char(unit & 0xFF));
  }
  ScriptAtom::setString(call->result, newStringRep16(services, bytes.c_str(), version));
}

}  // namespace

void classicStringNative(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  switch (call->methodIndex) {
    case kStringConstructor:
      constructString(call, natives);
      return;
    case kStringFromCharCode:
      stringFromCharCode(call, natives);
      return;
    case kStringOfObject:
      // An object that is not a string object gets no result here; string objects and primitive
      // values go on to the conversion.
      if (call->thisValue.kind() == kAtomObject && objectOfAtom(call->thisValue)->kind() != kStringObjectKind)
        return;
      break;
    default:
      // Unknown indexes leave before the receiver is converted.
      if (call->methodIndex < 0 || call->methodIndex > kStringFromCharCode) return;
      break;
  }
  ClassicCalls& calls = natives.calls();
  StringRep16* text = calls.atomToWideString(call->thisValue);
  StringCall s{call, calls, natives.services(), text, text->length()};
  switch (call->methodIndex) {
    case kStringValue:
    case kStringOfObject:
      s.result(text);
      return;
    case kStringToUpperCase:
      s.result(text->toUpperCase(s.services));
      return;
    case kStringToLowerCase:
      s.result(text->toLowerCase(s.services));
      return;
    case kStringCharAt: {
      const int64_t at = s.integer(0);
      // A position outside the text gives the empty string: with "abc", 2 gives "c" and 3 gives
      // "".
      s.result(at >= 0 && at < s.length ? s.range(at, at + 1) : s.services.emptyString());
      return;
    }
    case kStringCharCodeAt:
      s.resultNumber(text->charCodeAt(s.integer(0)));
      return;
    case kStringConcat: {
      // Starts from the receiver's text, which is itself the result when there are no arguments;
      // the others are converted and joined from left to right.
      StringRep16* joined = text;
      for (int32_t i = 0; i < call->argc; ++i)
        concatStringRep16(s.services, joined, calls.atomToWideString(call->argv[i]));
      s.result(joined);
      return;
    }
    case kStringIndexOf:
      stringIndexOf(s);
      return;
    case kStringLastIndexOf:
      stringLastIndexOf(s);
      return;
    case kStringSlice: {
      if (call->argc == 0) return;
      int64_t start = s.integer(0);
      int64_t end = s.endArgument();
      normaliseRange(start, end, s.length);
      s.result(s.range(start, end));
      return;
    }
    case kStringSubstring:
      substringOf(s);
      return;
    case kStringSplit:
      splitString(s, natives);
      return;
    case kStringSubstr:
      substrOf(s);
      return;
    default:
      return;
  }
}

}  // namespace classic
