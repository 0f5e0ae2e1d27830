// StringClass: the class object of `String`, whose values are the core's
// primitive strings. Calling or constructing it converts its argument to a
// string (the empty string without one); the result is always the primitive
// string atom, also under `new`. Its natives are static members bound
// through the builtin native table: the instance natives take the string as
// receiver, the class natives (split, search, replace, match) take it as
// their first argument and hand RegExp patterns to RegExpObject.
//
// Invariant: the natives never fail on range: an index out of range gives
// the empty string, NaN or -1; substrings share the receiver's buffer and
// one-unit results below 128 are the core's cached strings.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/strings/String.h"

namespace velmora {

class ArrayObject;
class MethodEnv;

class StringClass final : public ClassClosure {
 public:
  explicit StringClass(VTable* cvtable) : ClassClosure(cvtable) {}

  Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
  Atom construct(int32_t argc, Atom* argv) override;

  // ---- instance natives (receiver the string) ----
  static int32_t length(MethodEnv*, String* self);
  static String* charAt(MethodEnv* env, String* self, double index);
  static String* charAtInt(MethodEnv* env, String* self, int32_t index);
  static double charCodeAt(MethodEnv*, String* self, double index);
  static double charCodeAtInt(MethodEnv*, String* self, int32_t index);
  static int32_t indexOf(MethodEnv*, String* self, String* pattern, double start);
  static int32_t indexOfInt(MethodEnv*, String* self, String* pattern, int32_t start);
  static int32_t lastIndexOf(MethodEnv*, String* self, String* pattern, double start);
  static int32_t lastIndexOfInt(MethodEnv*, String* self, String* pattern, int32_t start);
  static String* slice(MethodEnv*, String* self, double start, double end);
  static String* sliceInt(MethodEnv*, String* self, int32_t start, int32_t end);
  static String* substring(MethodEnv*, String* self, double start, double end);
  static String* substringInt(MethodEnv*, String* self, int32_t start, int32_t end);
  static String* substr(MethodEnv*, String* self, double start, double count);
  static String* substrInt(MethodEnv*, String* self, int32_t start, int32_t count);
  static String* toLowerCase(MethodEnv*, String* self) { return self->toLowerCase(); }
  static String* toUpperCase(MethodEnv*, String* self) { return self->toUpperCase(); }
  static int32_t localeCompare(MethodEnv*, String* self, String* other);

  // ---- class natives ----
  static String* fromCharCode(MethodEnv* env, ScriptObject*, const Atom* codes, uint32_t count);
  ArrayObject* split(String* s, Atom delimiter, uint32_t limit) {
    return splitString(toplevel(), s, delimiter, limit);
  }
  int32_t search(String* s, Atom pattern) { return searchString(toplevel(), s, pattern); }
  String* replace(String* s, Atom pattern, Atom replacement) {
    return replaceString(toplevel(), s, pattern, replacement);
  }
  ArrayObject* match(String* s, Atom pattern) { return matchString(toplevel(), s, pattern); }

  // ---- the operations behind them, on any top level ----
  // The Number index arguments: NaN is 0, the rest clamped to [-length,
  // length] and truncated.
  static int32_t indexArgument(double index, int32_t length);
  static String* charAtIndex(AvmCore* core, String* self, int32_t index);
  static String* fromCharCodes(AvmCore* core, const Atom* codes, uint32_t count);
  static String* sliceOf(String* self, double start, double end);
  static String* substringOf(String* self, double start, double end);
  // `whole` (the int form's count of 0x7FFFFFF or more) takes the rest.
  static String* substrOf(String* self, double start, double count, bool whole = false);
  static ArrayObject* splitString(Toplevel* top, String* s, Atom delimiter, uint32_t limit);
  static int32_t searchString(Toplevel* top, String* s, Atom pattern);
  static String* replaceString(Toplevel* top, String* s, Atom pattern, Atom replacement);
  // The match array, an Array of every match (global), or null.
  static ArrayObject* matchString(Toplevel* top, String* s, Atom pattern);
};

// The String routines that compiled code calls directly. The receiver is an
// untagged String read with ToString (null reads as "null"); `values` holds
// one native value per code of `sig`, which lists the arguments only.
// String.fromCharCode of the values, each converted to an atom by its code.
String* aotStringFromCharCode(MethodEnv* env, AotTypeSignature sig, const AotWord* values);
// receiver.localeCompare(other), other read with ToString; further values
// are ignored.
int32_t aotStringLocaleCompare(MethodEnv* env, String* receiver, String* other, AotTypeSignature sig,
                               const AotWord* values);
// receiver.indexOf(pattern) from 0, lastIndexOf from the receiver's length
// (a null pattern is found nowhere).
int32_t aotStringIndexOf(MethodEnv* env, String* receiver, String* pattern);
int32_t aotStringLastIndexOf(MethodEnv* env, String* receiver, String* pattern);

}  // namespace velmora
