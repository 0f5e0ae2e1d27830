// The native handlers of the builtin block that are functions of the block
// (plain and direct forms; member handlers are named in the declarations and
// live with their native classes in vm/builtins; the compiled bodies are in
// bodies/). Each takes its receiver
// and declared parameters in native form, as the generated type says, and
// forwards to the native class or does the small work itself.
//
// Invariant: these handlers are entered only through their thunks, which
// have filled every missing optional parameter with its declared default;
// a handler never looks at the argument count except through a rest count.
#include "library/builtin/builtinAbc.h"

#include <cmath>
#include <limits>

#include "base/MathUtils.h"
#include "base/NumberParsing.h"
#include "base/UriCoding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/builtins/NumberArguments.h"
#include "vm/builtins/ObjectClass.h"
#include "vm/builtins/TypeDescription.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/XmlNames.h"

namespace velmora::abc::builtin {

namespace {

// parseInt and parseFloat read a null string as the text "null".
String* orNullText(MethodEnv* env, String* s) { return s ? s : env->core()->nullString(); }

String* stringOfUnits(MethodEnv* env, const std::u16string& units) {
  return String::createUtf16(env->core(), units);
}

// A URI coder's result, or URIError 1052 naming the function.
String* uriCoded(MethodEnv* env, String* uri, const char* function,
                 bool (*coder)(base::TextView, bool, std::u16string&), bool component) {
  std::u16string out;
  if (!coder(orNullText(env, uri)->textView(), component, out))
    env->toplevel()->throwErrorOfClass(ErrorClass::kURIError, kInvalidUri,
                                       env->core()->newConstantCString(function));
  return stringOfUnits(env, out);
}

}  // namespace

// ---- global functions ----

String* Methods::getQualifiedClassName(MethodEnv* env, ScriptObject*, Atom value) {
  Traits* type = describedType(env->toplevel(), value);
  return type ? type->qualifiedName() : nullptr;
}

String* Methods::getQualifiedSuperclassName(MethodEnv* env, ScriptObject*, Atom value) {
  Traits* type = describedType(env->toplevel(), value);
  if (type && type->itraits) type = type->itraits;
  Traits* base = type ? type->base : nullptr;
  if (!base || base == env->core()->builtinTraits().traits[kBuiltinClass]) return nullptr;
  return base->qualifiedName();
}

Atom Methods::describeTypeJSON(MethodEnv* env, ScriptObject*, Atom o, uint32_t flags) {
  return TypeDescriber(env->toplevel()).describeValue(o, flags);
}

double Methods::parseFloat(MethodEnv* env, ScriptObject*, String* str) {
  double value = 0;
  if (!base::parseStringNumber(orNullText(env, str)->textView(), value, false)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

double Methods::parseInt(MethodEnv* env, ScriptObject*, String* s, int32_t radix) {
  return base::parseIntegerString(orNullText(env, s)->textView(), radix, false);
}

AotBool Methods::isFinite(MethodEnv*, ScriptObject*, double d) { return std::isfinite(d) ? 1 : 0; }

AotBool Methods::isNaN(MethodEnv*, ScriptObject*, double d) { return std::isnan(d) ? 1 : 0; }

AotBool Methods::isXMLName(MethodEnv* env, ScriptObject*, Atom str) {
  return velmora::isXMLName(env->core(), str);
}

String* Methods::escape(MethodEnv* env, ScriptObject*, String* s) {
  return stringOfUnits(env, base::escapeText(orNullText(env, s)->textView()));
}

String* Methods::unescape(MethodEnv* env, ScriptObject*, String* s) {
  return stringOfUnits(env, base::unescapeText(orNullText(env, s)->textView()));
}

String* Methods::encodeURI(MethodEnv* env, ScriptObject*, String* uri) {
  return uriCoded(env, uri, "encodeURI", base::encodeUriText, false);
}

String* Methods::encodeURIComponent(MethodEnv* env, ScriptObject*, String* uri) {
  return uriCoded(env, uri, "encodeURIComponent", base::encodeUriText, true);
}

String* Methods::decodeURI(MethodEnv* env, ScriptObject*, String* uri) {
  return uriCoded(env, uri, "decodeURI", base::decodeUriText, false);
}

String* Methods::decodeURIComponent(MethodEnv* env, ScriptObject*, String* uri) {
  return uriCoded(env, uri, "decodeURIComponent", base::decodeUriText, true);
}

// ---- Object ----

AotBool Methods::Object_static__hasOwnProperty(MethodEnv* env, ScriptObject*, Atom o, String* name) {
  return ObjectClass::hasOwnProperty(env->core(), env->toplevel(), o, name) ? 1 : 0;
}

AotBool Methods::Object_static__propertyIsEnumerable(MethodEnv* env, ScriptObject*, Atom o, String* name) {
  return ObjectClass::propertyIsEnumerable(env->core(), o, name) ? 1 : 0;
}

void Methods::Object_static__setPropertyIsEnumerable(MethodEnv* env, ScriptObject*, Atom o, String* name,
                                                     AotBool enumerable) {
  ObjectClass::setPropertyIsEnumerable(env->core(), env->toplevel(), o, name, enumerable != 0);
}

AotBool Methods::Object_static__isPrototypeOf(MethodEnv* env, ScriptObject*, Atom o, Atom v) {
  return ObjectClass::isPrototypeOf(env->core(), env->toplevel(), o, v) ? 1 : 0;
}

String* Methods::Object_static__toString(MethodEnv* env, ScriptObject*, Atom o) {
  return ObjectClass::toString(env->core(), env->toplevel(), o);
}

// ---- Namespace ----

Atom Methods::Namespace_get_prefix(MethodEnv*, Namespace* self) { return self->prefix(); }

String* Methods::Namespace_get_uri(MethodEnv*, Namespace* self) { return self->uri(); }

// ---- Number ----

namespace {

// The formatted text, or the RangeError of a refused argument: 1003 names
// the radix, 1002 the precision and the bounds of its mode.
String* numberTextOrThrow(MethodEnv* env, const NumberArgumentCheck& check, int32_t argument,
                          const base::NumberText& text) {
  AvmCore* core = env->core();
  const auto decimal = [core](int32_t value) { return core->intToString(value); };
  if (check.errorId == kRadixOutOfRange) env->toplevel()->throwRangeError1(check.errorId, decimal(argument));
  if (!check.ok()) {
    env->toplevel()->throwRangeError3(check.errorId, decimal(argument), decimal(check.lowerBound),
                                      decimal(check.upperBound));
  }
  return core->newStringFromLatin1(text.view());
}

}  // namespace

String* Methods::Number_static__numberToString(MethodEnv* env, ScriptObject*, double n, int32_t radix) {
  base::NumberText text;
  return numberTextOrThrow(env, numberToStringWithRadix(n, radix, text), radix, text);
}

String* Methods::Number_static__convert(MethodEnv* env, ScriptObject*, double n, int32_t precision,
                                        int32_t mode) {
  base::NumberText text;
  return numberTextOrThrow(env, numberConvert(n, precision, mode, text), precision, text);
}

// ---- Function ----

// The receiver is converted by the function itself; rest atoms are its arguments.
Atom Methods::Function_AS3_call(MethodEnv*, ScriptObject* self, Atom thisArg, const Atom* rest,
                                uint32_t count) {
  return static_cast<FunctionObject*>(self)->callWithReceiver(thisArg, int32_t(count), rest);
}

// ---- Math ----

namespace {

template <bool kMax>
double mathExtremeOfAtoms(double x, double y, const Atom* rest, uint32_t count) {
  auto restToNumber = [rest](uint32_t i) { return atomToNumber(rest[i]); };
  return kMax ? base::mathMax(x, y, count, restToNumber) : base::mathMin(x, y, count, restToNumber);
}

}  // namespace

double Methods::Math_static_max(MethodEnv*, ScriptObject*, double x, double y, const Atom* rest,
                                uint32_t count) {
  return mathExtremeOfAtoms<true>(x, y, rest, count);
}

double Methods::Math_static_min(MethodEnv*, ScriptObject*, double x, double y, const Atom* rest,
                                uint32_t count) {
  return mathExtremeOfAtoms<false>(x, y, rest, count);
}

// ---- Error ----

String* Methods::Error_static_getErrorMessage(MethodEnv* env, ScriptObject*, int32_t index) {
  return errors::ErrorClass::getErrorMessage(env->core(), index);
}

}  // namespace velmora::abc::builtin
