// The compiled members of ExternalInterface: call and addCallback behind the
// container check (Error 2067 before anything else), the wrapper that
// addCallback registers and _callIn behind it, the XML value format's
// encoders and decoders, the request message and the JavaScript encoding.
// The natives (binding/external) reach the container; this player has none,
// so call and addCallback always stop at 2067 here.
// Invariants: the encoders and decoders recurse through the block's own
// methods, so every level enters a compiled frame whose stack check ends a
// self-containing value in the virtual machine's stack-overflow error
// (1023) long before the native stack runs out; XML.ignoreWhitespace is
// restored after every parse these members run, whether it throws or not.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/ExternalInterface.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

constexpr uint32_t kNoContainerError = 2067;

// What typeof tells apart, as the encoders test it.
enum class ValueKind { kString, kUndefined, kNumber, kNull, kBoolean, kFunction, kXml, kObject };

// Subclass instances count as functions too, because the test is against the Function class's
// instance traits. When the toplevel has no Function class the answer is false, and kindOf then
// reports the value as kObject.
bool isFunctionObject(MethodEnv* env, ScriptObject* object) {
  ClassClosure* function = env->toplevel()->builtinClassAt(kFunctionClassId);
  return function && object->traits()->isSubtypeOf(function->instanceVTable()->traits);
}

// The immediate kinds are settled before anything looks through an object pointer:
// isFunctionObject gets atomObject(value) only after atomIsObject has held. The encoders cast the
// pointer of a kString atom straight to String*, so kString must come only from atomIsString.
ValueKind kindOf(MethodEnv* env, Atom value) {
  if (atomIsUndefined(value)) return ValueKind::kUndefined;
  if (atomIsNull(value)) return ValueKind::kNull;
  if (atomIsString(value)) return ValueKind::kString;
  if (atomIsNumber(value)) return ValueKind::kNumber;
  if (atomIsBoolean(value)) return ValueKind::kBoolean;
  if (!atomIsObject(value)) return ValueKind::kObject;  // a namespace
  // The mask has one bit per builtin type, so XML and XMLList share one kind. Neither encoder has
  // a branch for kXml: unless an earlier test takes the value, _toXML ends at the null element and
  // _toJS at the plain string conversion.
  if (atomIsBuiltinTypeMask(value, (1u << kBuiltinXML) | (1u << kBuiltinXMLList))) return ValueKind::kXml;
  if (isFunctionObject(env, atomObject(value))) return ValueKind::kFunction;
  return ValueKind::kObject;
}

bool isArray(MethodEnv* env, Atom value) {
  return atomIsObject(value) &&
         atomObject(value)->traits()->isSubtypeOf(env->toplevel()->arrayClass()->instanceVTable()->traits);
}
// The encoders ask this of primitives as well as objects, and on true they read atomObject(value)
// without another test.
bool isDate(Atom value) { return atomIsBuiltinType(value, kBuiltinDate); }
bool isError(MethodEnv* env, Atom value) {
  // A script can throw any value, so primitives must leave here before the type test takes an
  // object pointer. For a thrown string the answer is false, and applyCatching then passes it on.
  if (!atomIsObject(value)) return false;
  return aotIsTypeObject(env, atomObject(value), builtin::definitionByName(env, mn::Error)->asAtom());
}

// A value coerced to Array: null and undefined give null, anything else
// that is no Array raises TypeError 1034.
ArrayObject* asArray(MethodEnv* env, Atom value) {
  Traits* const array = env->toplevel()->arrayClass()->instanceVTable()->traits;
  return static_cast<ArrayObject*>(aotCoerceToClass(env, &array, value));
}

String* blockText(MethodEnv* env, uint32_t index) { return blockString(env, index); }
// The string conversion of concatenation: null reads "null".
String* asText(MethodEnv* env, Atom value) { return atomToString(env->core(), value); }
// A null pointer goes through the null string atom, so both overloads give the same text for null.
// That is why a null function name can be joined into a script or a request without a check by the
// caller.
String* asText(MethodEnv* env, String* value) { return value ? value : asText(env, kNullStringAtom); }

// The pieces joined in order.
String* join(std::initializer_list<String*> parts) {
  // s stays null until the first part is taken, so a single part comes back as the same String
  // with no concatenation, and an empty list gives null.
  String* s = nullptr;
  for (String* part : parts) s = s ? String::concatStrings(s, part) : part;
  return s;
}

// The flag is read from the class object's slot at every call and not kept, so a change made by
// script in the middle of an operation counts from the next test on. self must be the
// ExternalInterface class object, since the slot is a static one.
bool marshallExceptions(ScriptObject* self) {
  return atomToBoolean(slotAtom(self, slot::ExternalInterface_static_marshallExceptions));
}

// One unit of a text and what an escaping writes in its place.
struct Replacement {
  char16_t unit;
  // This is only a view, so the text must outlive the table; the two tables here point at string
  // literals.
  std::u16string_view text;
};
// The value format's five entities. One pass gives what the five global
// replacements in this order give ("&" first, so no entity is escaped twice).
constexpr Replacement kMarkupEntities[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"},
};
// The inside of a JavaScript string literal.
constexpr Replacement kLiteralEscapes[] = {
    {u'\\', u"\\\\"},
    {u'"', u"\\\""},
    {u'\n', u"\\n"},
    {u'\r', u"\\r"},
};

// The scan goes by UTF-16 unit. The table units are all ASCII, so surrogate pairs are copied
// through untouched. The reserved size is only a starting point: for a<b the three units read
// become six written, as the middle one turns into a four-unit entity. The text must not be null.
std::u16string replaced(String* text, std::span<const Replacement> table) {
  std::u16string out;
  out.reserve(size_t(text->length()));
  for (int32_t i = 0; i < text->length(); ++i) {
    const char16_t unit = char16_t(text->unitAt(i));
    // The first matching row wins. What was written is not scanned again, so the backslash put
    // before a quote is not doubled in its turn.
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const Replacement& r) { return r.unit == unit; });
    if (found == table.end()) out += unit;
    else out += found->text;
  }
  return out;
}

String* escapeMarkup(MethodEnv* env, String* text) {
  return env->core()->newStringFromUtf16(replaced(text, kMarkupEntities));
}
std::u16string literalInside(String* text) { return replaced(text, kLiteralEscapes); }
// Gives the escaped text without surrounding quotes, for a place where the neighbouring pieces of
// script are joined around it; jsLiteral is the form that adds them.
String* literalInsideText(MethodEnv* env, String* text) {
  return env->core()->newStringFromUtf16(literalInside(text));
}
// The whole literal is put together in one buffer, so a single String is made. A text of six units
// with one double quote in it gives nine: seven after escaping, plus the two delimiters.
String* jsLiteral(MethodEnv* env, String* text) {
  return env->core()->newStringFromUtf16(u"\"" + literalInside(text) + u"\"");
}

// A name written unquoted in an object literal: letters, digits, "_" and
// "$", not beginning with a digit.
bool isPlainName(String* name) {
  // An empty name has no unquoted form, so objectToJS writes it as a quoted literal.
  if (name->length() == 0) return false;
  for (int32_t i = 0; i < name->length(); ++i) {
    const uint32_t c = name->unitAt(i);
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Only the first position refuses a digit: a1 is plain, while 1a and 10 are not. Letters
    // outside ASCII also fail, which merely makes the caller quote the name.
    if (digit && i == 0) return false;
    if (!digit && !letter && c != '_' && c != '$') return false;
  }
  return true;
}

// "<name>" + text + "</name>".
String* element(MethodEnv* env, uint32_t name, String* text) {
  // One tag serves both ends, so the opening and closing names always agree. The text goes in as
  // it is: callers escape strings first, while numbers and date values are joined unescaped.
  String* tag = blockText(env, name);
  return join({blockText(env, str::eiOpen), tag, blockText(env, str::eiClose), text,
               blockText(env, str::eiEndOpen), tag, blockText(env, str::eiClose)});
}
// <property id="id">value</property>
String* property(MethodEnv* env, String* id, String* value) {
  // Nothing is escaped here. The id must already be escaped, as _objectToXML does, or be plain
  // digits, as the indexes of _arrayToXML are; the value must be a finished element from toXML.
  return join({blockText(env, str::eiPropertyStart), id, blockText(env, str::eiPropertyIdClose), value,
               blockText(env, str::eiPropertyEnd)});
}

// The block's own static members, called with the class object.
String* toXML(MethodEnv* env, ScriptObject* self, Atom value) {
  return callBlockMethod<K::kString>(env, method::ExternalInterface_static__toXML, self, value);
}
String* toJS(MethodEnv* env, ScriptObject* self, Atom value) {
  return callBlockMethod<K::kString>(env, method::ExternalInterface_static__toJS, self, value);
}
// The result stays an atom because a decoded value can be of any type, undefined included, whereas
// the encoders always yield text.
Atom toAS(MethodEnv* env, ScriptObject* self, Atom value) {
  return callBlockMethod<K::kAtom>(env, method::ExternalInterface_static__toAS, self, value);
}
// A null text is allowed, since _escapeXML converts it with asText before escaping.
String* escapeXML(MethodEnv* env, ScriptObject* self, String* text) {
  return callBlockMethod<K::kString>(env, method::ExternalInterface_static__escapeXML, self, text);
}
bool available(MethodEnv* env, ScriptObject* self) {
  return callBlockMethod<K::kBoolean>(env, method::ExternalInterface_static_get_available, self);
}
// Error 2067 unless a container takes external calls.
void requireContainer(MethodEnv* env, ScriptObject* self) {
  if (!available(env, self)) throwErrorByName(env, mn::Error, kNoContainerError);
}
// The container's element id, when the container is an ActiveX host that
// has one; null otherwise.
String* hostElementId(MethodEnv* env, ScriptObject* self) {
  // The id is asked for only after the ActiveX test has held. Callers use a null result as their
  // switch: it selects the script without the element lookup in call and ends addCallback early.
  if (!callBlockMethod<K::kBoolean>(env, method::ExternalInterface_static_get_activeX, self)) return nullptr;
  return callBlockMethod<K::kString>(env, method::ExternalInterface_static_get_objectID, self);
}

// value[name] with a run-time name in the caller's public namespace, so a
// declared public variable or getter is read as well as a dynamic property.
Atom memberOf(MethodEnv* env, Atom value, String* name) {
  // Both object encoders read their values through this lookup, so the XML and the JavaScript
  // forms agree on what a name refers to. It can run a getter, and so script code, in the middle
  // of an encoding.
  VTable* vtable = aotReceiverVTable(env, value);
  const Multiname qualified(env->core()->callerPublicNamespace(), name);
  return env->toplevel()->getPropertyByBinding(value, &qualified, vtable);
}

ScriptObject* asObject(MethodEnv* env, Atom value) {
  // Every atom that is not an object raises the null-receiver error, a number or a string as well
  // as null. Past this line atomObject is valid.
  if (!atomIsObject(value)) aotThrowNullReceiver(env);
  return atomObject(value);
}

// XML(text) with XML.ignoreWhitespace false for the parse when asked, put
// back afterwards whether or not the parse succeeds.
Atom parseXML(MethodEnv* env, String* text, bool keepWhitespace) {
  ScriptObject* xmlClass = builtin::definitionByName(env, mn::XML);
  // The old setting is read before any change, so what is put back is whatever script had chosen
  // and not a default.
  const Atom old = aotGetPropertyAtom(env, mn::ignoreWhitespace, xmlClass);
  if (keepWhitespace) aotSetPropertyAtom(env, mn::ignoreWhitespace, xmlClass, kFalseAtom);
  Atom xml = kUndefinedAtom;
  aotTryCatch(
      env, nullptr,
      [&] {
        // The first entry is the receiver, null here, and the count of 1 leaves it out. A null
        // text is parsed as the word null instead of reaching asAtom as a null pointer.
        Atom argv[2] = {kNullObjectAtom, asText(env, text)->asAtom()};
        xml = xmlClass->call(1, argv);
      },
      [&](Atom thrown) {
        // The setting must be put back before the rethrow, because aotThrow leaves the function
        // and the restoring line after the try block is then not reached.
        aotSetPropertyAtom(env, mn::ignoreWhitespace, xmlClass, old);
        aotThrow(env, thrown);
      });
  aotSetPropertyAtom(env, mn::ignoreWhitespace, xmlClass, old);
  return xml;
}

// Whether the player's major version (the second field of
// Capabilities.version split at spaces and commas) is below 9.
bool majorVersionBelow9(MethodEnv* env) {
  ScriptObject* capabilities = builtin::definitionByName(env, mn::Capabilities);
  String* version = asText(env, aotGetPropertyAtom(env, mn::version, capabilities));
  int32_t field = 0;
  int32_t start = 0;
  for (int32_t i = 0; i <= version->length(); ++i) {
    // The loop runs one step past the last unit so that the end of the text closes a field like a
    // separator does. For "WIN 8,0" field 0 ends at index 3, start becomes 4, and field 1 is the
    // text from 4 to 5, "8", which gives true. For "WIN 10,0" field 1 is "10", and the comparison
    // as numbers gives false.
    if (i < version->length() && version->unitAt(i) != ' ' && version->unitAt(i) != ',') continue;
    if (field == 1) return atomToNumber(version->substring(start, i)->asAtom()) < 9;
    ++field;
    start = i + 1;
  }
  // Reached when the text has no separator and so no second field; the version then counts as 9 or
  // later. A second field that is no number gives the same answer, since NaN < 9 is false.
  return false;
}

// closure.apply(null, list); an Error it throws becomes the result while
// marshallExceptions is true, anything else thrown passes on.
template <class Arguments>
Atom applyCatching(MethodEnv* env, ScriptObject* self, ScriptObject* closure, Arguments&& arguments) {
  // arguments is a callable and not a finished list, so that it runs inside the try. An Error
  // raised while the argument list is being decoded is thus treated exactly like one thrown by the
  // closure.
  Atom result = kUndefinedAtom;
  aotTryCatch(
      env, nullptr,
      [&] {
        // The check stands inside the try on purpose of that same rule: the error for a null
        // closure also becomes the result while marshalling is on.
        checkNotNull(env, closure);
        const Atom list = arguments();
        result = callByName<K::kAtom>(env, mn::as3Apply, closure, kNullObjectAtom, list);
      },
      [&](Atom thrown) {
        // The flag is tested at the time of the throw, so a closure that changes
        // marshallExceptions affects its own error. aotThrow does not return, so the assignment
        // below is reached only by an Error that is to be handed back as a value.
        if (!isError(env, thrown) || !marshallExceptions(self)) aotThrow(env, thrown);
        result = thrown;
      });
  return result;
}

// The children of an element (or of a list of one), as a list.
ScriptObject* childrenOf(MethodEnv* env, Atom value) {
  return asObject(env, callByName<K::kAtom>(env, mn::as3Children, asObject(env, value)));
}
// On an XML list length is a method, so it is called and not read as a property.
uint32_t lengthOf(MethodEnv* env, ScriptObject* list) {
  return atomToUint32(callByName<K::kAtom>(env, mn::length, list));
}

}  // namespace

// ---- the container calls ----

Atom Methods::ExternalInterface_static_call(MethodEnv* env, ScriptObject* self, String* functionName,
                                            ArrayObject* rest) {
  // Two routes lead to an answer. The call is first written as a script and given to _evalJS; if
  // that yields null, it is written again as an XML request for _callOut. Whichever text comes
  // back is parsed as XML and decoded by _toAS.
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireContainer(env, self);
  String* js = blockText(env, str::eiTryOpen);
  callBlockMethod<K::kVoid>(env, method::ExternalInterface_static__initJS, self);
  String* id = hostElementId(env, self);
  // With an element id the call is wrapped in a second one on that element. The extra closing
  // parenthesis after the arguments belongs to this prefix, so both must stay under the same
  // condition.
  if (id) js = join({js, blockText(env, str::eiGetElement), id, blockText(env, str::eiSetReturnValue)});
  js = join(
      {js, blockText(env, str::eiCallPrefix), asText(env, functionName), blockText(env, str::eiParenOpen)});
  checkNotNull(env, rest);
  for (uint32_t i = 0; i < rest->getLength(); ++i) {
    // The comma goes before each argument but the first, so three arguments get two commas and an
    // empty list gets none.
    if (i) js = join({js, blockText(env, str::eiComma)});
    js = join({js, toJS(env, self, rest->getUintProperty(i))});
  }
  js = join({js, blockText(env, str::eiCallClose)});
  if (id) js = join({js, blockText(env, str::eiParenClose)});
  js = join({js, blockText(env, str::eiCatchOpen)});
  const bool marshall = marshallExceptions(self);
  // The catch part has four forms: the element id decides where the outcome is put, and
  // marshallExceptions decides between the exception and undefined.
  if (id) {
    js = join({js, blockText(env, str::eiGetElement), id,
               blockText(env, marshall ? str::eiHostException : str::eiHostUndefined)});
  } else {
    js = join({js, blockText(env, marshall ? str::eiPageException : str::eiPageUndefined)});
  }
  js = join({js, blockText(env, str::eiCatchClose)});

  String* result = callBlockMethod<K::kString>(env, method::ExternalInterface_static__evalJS, self, js);
  // Null means that no answer came from the script. The arguments are then encoded a second time,
  // now as XML, so getters on argument objects run again on this route.
  if (!result) {
    String* arguments =
        callBlockMethod<K::kString>(env, method::ExternalInterface_static__argumentsToXML, self, rest);
    String* request =
        join({blockText(env, str::eiInvokeStart), escapeXML(env, self, functionName),
              blockText(env, str::eiInvokeReturnType), arguments, blockText(env, str::eiInvokeEnd)});
    result = callBlockMethod<K::kString>(env, method::ExternalInterface_static__callOut, self, request);
  }
  if (!result) return kNullObjectAtom;
  // Whitespace is kept by force only when the major version is below 9; otherwise the parse
  // follows the current XML.ignoreWhitespace.
  const Atom xml = parseXML(env, result, majorVersionBelow9(env));
  return toAS(env, self, xml);
}

void Methods::ExternalInterface_static_addCallback(MethodEnv* env, ScriptObject* self, String* functionName,
                                                   ScriptObject* closure) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  requireContainer(env, self);
  // The activation object outlives this call as part of the wrapper's scope. Its function name and
  // closure slots are filled before the wrapper is registered, because the wrapper finds the
  // closure there by name when it is called.
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  storeSlot(activation, slot::ExternalInterface_static_addCallback_functionName, stringAtom(functionName));
  storeSlot(activation, slot::ExternalInterface_static_addCallback_closure, objectAtom(closure));
  callBlockMethod<K::kVoid>(env, method::ExternalInterface_static__initJS, self);
  // The class object is the outer scope and the activation the inner one.
  // ExternalInterface_closure_0 needs both: it finds closure on the activation and _callIn on the
  // class.
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  auto* wrapper =
      static_cast<ScriptObject*>(builtin::closureOver(env, scopes, method::ExternalInterface_closure_0));
  storeSlot(activation, slot::ExternalInterface_static_addCallback_wrapperClosure, wrapper->asAtom());
  // The container is given the wrapper and not the user's closure, so incoming calls pass through
  // _callIn, which decodes the arguments and encodes the result.
  callBlockMethod<K::kVoid>(env, method::ExternalInterface_static__addCallback, self, functionName, wrapper);
  String* id = hostElementId(env, self);
  if (!id) return;
  String* js =
      join({blockText(env, str::eiAddCallbackPrefix), id, blockText(env, str::eiAddCallbackName),
            literalInsideText(env, asText(env, functionName)), blockText(env, str::eiAddCallbackEnd)});
  callBlockMethod<K::kString>(env, method::ExternalInterface_static__evalJS, self, js);
}

// The wrapper addCallback registers: _callIn with the function its
// activation keeps.
String* Methods::ExternalInterface_closure_0(MethodEnv* env, Atom, String* request, ArrayObject* args) {
  // The receiver is ignored, so the class object that _callIn needs is looked up on the scope
  // chain. The closure may still be null here; applyCatching checks it later, inside its try.
  AOT_METHOD_FRAME(env);
  const uint32_t closureName = mn::ExternalInterface_static_addCallback_closure;
  const Atom closure = builtin::getProperty(env, closureName, builtin::findStrict(env, closureName));
  ScriptObject* owner = atomObjectOrNull(builtin::findStrict(env, mn::ExternalInterface_static__callIn));
  checkNotNull(env, owner);
  return callBlockMethod<K::kString>(env, method::ExternalInterface_static__callIn, owner,
                                     atomObjectOrNull(closure), request, args);
}

String* Methods::ExternalInterface_static__callIn(MethodEnv* env, ScriptObject* self, ScriptObject* closure,
                                                  String* request, ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A given argument array means the caller already has decoded values: the request text is not
  // looked at, and the answer is always in the JavaScript form.
  if (args) return toJS(env, self, applyCatching(env, self, closure, [&] { return args->asAtom(); }));
  // Whitespace is kept whatever the script's setting, since otherwise a string argument made only
  // of blanks would lose its text in the parse.
  const Atom xml = parseXML(env, request, true);
  const Atom result = applyCatching(env, self, closure, [&] {
    const Atom list = aotGetPropertyAtom(env, mn::arguments, asObject(env, xml));
    return callBlockMethod<K::kArray>(env, method::ExternalInterface_static__argumentsToAS, self, list)
        ->asAtom();
  });
  const Atom returnType = aotGetPropertyAtom(env, mn::_returntype, asObject(env, xml));
  // Only the one matching return type selects the JavaScript form; any other value is answered in
  // XML. An Error returned by applyCatching takes the same path and is encoded like a normal
  // result.
  const bool javascript = atomEquals(env->core(), returnType, textAtom(env, str::eiJavascript)) == kTrueAtom;
  return javascript ? toJS(env, self, result) : toXML(env, self, result);
}

// ---- the XML value format ----

String* Methods::ExternalInterface_static__toXML(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const ValueKind kind = kindOf(env, value);
  switch (kind) {
    case ValueKind::kString:
      return element(env, str::eiString, escapeXML(env, self, static_cast<String*>(atomPtr(value))));
    case ValueKind::kUndefined:
      return blockText(env, str::eiUndefinedElement);
    case ValueKind::kNumber:
      return element(env, str::eiNumber, asText(env, value));
    case ValueKind::kNull:
      return blockText(env, str::eiNullElement);
    case ValueKind::kBoolean:
      return blockText(env, value == kTrueAtom ? str::eiTrueElement : str::eiFalseElement);
    default:
      break;
  }
  // An own length property selects the array form, not the class of the value. This test comes
  // before those for dates, errors and plain objects, so it takes precedence over them, and
  // asArray raises its TypeError for an object that has length but is no Array.
  if (atomIsObject(value) && callByName<K::kBoolean>(env, mn::hasOwnProperty, atomObject(value),
                                                     builtin::blockNameText(env, mn::length)))
    return callBlockMethod<K::kString>(env, method::ExternalInterface_static__arrayToXML, self,
                                       asArray(env, value));
  if (isDate(value))
    return element(env, str::eiDate, asText(env, aotGetPropertyAtom(env, mn::time, atomObject(value))));
  // With marshalling off an Error is not special: its kind is kObject, so the next test encodes it
  // by its enumerable properties.
  if (isError(env, value) && marshallExceptions(self))
    return element(env, str::eiException, escapeXML(env, self, asText(env, value)));
  if (kind == ValueKind::kObject)
    return callBlockMethod<K::kString>(env, method::ExternalInterface_static__objectToXML, self, value);
  // Functions, and XML values not taken above, have no form in this format and are sent as null.
  return blockText(env, str::eiNullElement);
}

String* Methods::ExternalInterface_static__arrayToXML(MethodEnv* env, ScriptObject* self,
                                                      ArrayObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, value);
  // The index becomes each property's id, so an array holding only 7 gives one property with id 0
  // around a number element. The length is read again at every step, since encoding an element can
  // run getters that change the array.
  String* s = join({blockText(env, str::eiOpen), blockText(env, str::eiArray), blockText(env, str::eiClose)});
  for (uint32_t i = 0; i < value->getLength(); ++i)
    s = join({s, property(env, asText(env, env->core()->uintToAtom(i)),
                          toXML(env, self, value->getUintProperty(i)))});
  return join(
      {s, blockText(env, str::eiEndOpen), blockText(env, str::eiArray), blockText(env, str::eiClose)});
}

String* Methods::ExternalInterface_static__objectToXML(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* s =
      join({blockText(env, str::eiOpen), blockText(env, str::eiObject), blockText(env, str::eiClose)});
  // A namespace, the one "object" that is no object here, enumerates nothing.
  if (atomIsObject(value))
    forEachName(env, value, [&](ScriptObject*, Atom nameAtom) {
      // The name is used in two forms: escaped as the id in the markup, and unescaped for the
      // lookup, which would miss the property if given the escaped text.
      String* name = asText(env, nameAtom);
      s = join({s, property(env, escapeXML(env, self, name), toXML(env, self, memberOf(env, value, name)))});
    });
  return join(
      {s, blockText(env, str::eiEndOpen), blockText(env, str::eiObject), blockText(env, str::eiClose)});
}

String* Methods::ExternalInterface_static__argumentsToXML(MethodEnv* env, ScriptObject* self,
                                                          ArrayObject* args) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, args);
  // Arguments carry no ids, unlike array elements. Their order alone tells them apart, and
  // _argumentsToAS relies on it when it appends them one by one.
  String* s = blockText(env, str::eiArgumentsStart);
  for (uint32_t i = 0; i < args->getLength(); ++i) s = join({s, toXML(env, self, args->getUintProperty(i))});
  return join({s, blockText(env, str::eiArgumentsEnd)});
}

String* Methods::ExternalInterface_static__escapeXML(MethodEnv* env, ScriptObject* self, String* s) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return escapeMarkup(env, asText(env, s));
}

Atom Methods::ExternalInterface_static__toAS(MethodEnv* env, ScriptObject* self, Atom obj) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // The element's name alone decides how the value is decoded. The argument must be an object, an
  // element or a list of one, or asObject raises.
  String* type = asText(env, callByName<K::kAtom>(env, mn::as3XmlName, asObject(env, obj)));
  auto is = [&](uint32_t name) { return type->equals(blockText(env, name)); };
  // Held as a callable so that the children are fetched only in branches that use them; true,
  // false, null and undefined are complete in their names.
  auto content = [&] { return childrenOf(env, obj)->asAtom(); };
  if (is(str::eiNumber)) return core->doubleToAtom(atomToNumber(content()));
  if (is(str::eiString)) return asText(env, content())->asAtom();
  if (is(str::eiFalse)) return kFalseAtom;
  if (is(str::eiTrue)) return kTrueAtom;
  if (is(str::eiNull)) return kNullObjectAtom;
  if (is(str::eiUndefined)) return kUndefinedAtom;
  if (is(str::eiDate)) return constructByName(env, mn::Date, atomToNumber(content()))->asAtom();
  if (is(str::eiObject))
    return callBlockMethod<K::kAtom>(env, method::ExternalInterface_static__objectToAS, self, obj);
  if (is(str::eiArray))
    return callBlockMethod<K::kAtom>(env, method::ExternalInterface_static__arrayToAS, self, obj);
  if (is(str::eiClass)) {
    String* name = asText(env, content());
    ScriptObject* owner = asObject(env, builtin::findStrict(env, mn::getDefinitionByName));
    return callByName<K::kAtom>(env, mn::getDefinitionByName, owner, name);
  }
  // The message is rebuilt as a new Error and thrown from here, so it leaves through all enclosing
  // decoding levels. With marshalling off the element decodes to undefined, as an unknown name
  // does.
  if (is(str::eiException) && marshallExceptions(self)) {
    const Atom message = content();
    aotThrow(env, constructByName(env, mn::Error, message)->asAtom());
  }
  return kUndefinedAtom;
}

namespace {

// result[child.@id] = _toAS(child.children()) for each child of the list.
Atom decodeProperties(MethodEnv* env, ScriptObject* self, ScriptObject* result, ScriptObject* children) {
  const uint32_t count = lengthOf(env, children);
  for (uint32_t i = 0; i < count; ++i) {
    const Atom child = children->getUintProperty(i);
    String* id = asText(env, aotGetPropertyAtom(env, mn::_id, asObject(env, child)));
    // Entries are set in document order, so a repeated id leaves the later value. The child itself
    // is only the wrapper carrying the id; the value is the element inside it, hence the step down
    // to its children.
    setEntry(env, result->asAtom(), id, toAS(env, self, childrenOf(env, child)->asAtom()));
  }
  return result->asAtom();
}

}  // namespace

Atom Methods::ExternalInterface_static__objectToAS(MethodEnv* env, ScriptObject* self, Atom obj) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Only children named property are taken, so other elements inside the object are passed over.
  // _arrayToAS differs in decoding every child whatever its name.
  ScriptObject* properties = asObject(env, aotGetPropertyAtom(env, mn::property, asObject(env, obj)));
  return decodeProperties(env, self, constructByName(env, mn::Object), properties);
}

Atom Methods::ExternalInterface_static__arrayToAS(MethodEnv* env, ScriptObject* self, Atom obj) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* result = env->toplevel()->arrayClass()->newArray(0);
  return decodeProperties(env, self, result, childrenOf(env, obj));
}

ArrayObject* Methods::ExternalInterface_static__argumentsToAS(MethodEnv* env, ScriptObject* self, Atom obj) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* result = env->toplevel()->arrayClass()->newArray(0);
  ScriptObject* children = childrenOf(env, obj);
  const uint32_t count = lengthOf(env, children);
  for (uint32_t i = 0; i < count; ++i) {
    // Each value is decoded completely before it is appended, so an exception element among the
    // arguments stops the whole list. Called from _callIn, this happens inside the try of
    // applyCatching.
    const Atom value = toAS(env, self, children->getUintProperty(i));
    result->push(&value, 1);
  }
  return result;
}

// ---- the JavaScript encoding ----

String* Methods::ExternalInterface_static__toJS(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // This must come before the kind tests, as an Error is of kind kObject and would be written as
  // an object literal. That is what happens when marshalling is off.
  if (isError(env, value) && marshallExceptions(self))
    return join({blockText(env, str::eiThrow), jsLiteral(env, asText(env, value))});
  const ValueKind kind = kindOf(env, value);
  if (kind == ValueKind::kString) return jsLiteral(env, static_cast<String*>(atomPtr(value)));
  if (kind == ValueKind::kNull) return blockText(env, str::eiNull);
  // A Date is of kind kObject too, so it has to be taken out before the object branch. It is
  // written through its time value, which keeps the milliseconds.
  if (isDate(value))
    return join({blockText(env, str::eiNewDate),
                 asText(env, aotGetPropertyAtom(env, mn::time, atomObject(value))),
                 blockText(env, str::eiParenClose)});
  if (kind == ValueKind::kObject) {
    // Here the class decides, not an own length property as in _toXML: an object with length that
    // is no Array is written as an object literal.
    if (isArray(env, value))
      return callBlockMethod<K::kString>(env, method::ExternalInterface_static__arrayToJS, self,
                                         static_cast<ArrayObject*>(atomObject(value)));
    return callBlockMethod<K::kString>(env, method::ExternalInterface_static__objectToJS, self, value);
  }
  // Undefined, numbers, booleans, functions and XML values end here and are written as their plain
  // string conversion, without quotes.
  return asText(env, value);
}

String* Methods::ExternalInterface_static__arrayToJS(MethodEnv* env, ScriptObject* self, ArrayObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, value);
  String* s = blockText(env, str::eiArrayOpen);
  for (uint32_t i = 0; i < value->getLength(); ++i) {
    if (i) s = join({s, blockText(env, str::eiComma)});
    s = join({s, toJS(env, self, value->getUintProperty(i))});
  }
  return join({s, blockText(env, str::eiArrayClose)});
}

String* Methods::ExternalInterface_static__objectToJS(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The names are collected into an array first, so the set and order of properties are fixed
  // before any value is read, even if a getter changes the object.
  ArrayObject* names =
      callBlockMethod<K::kArray>(env, method::ExternalInterface_static__getPropNames, self, value);
  checkNotNull(env, names);
  String* s = blockText(env, str::eiObjectOpen);
  for (uint32_t i = 0; i < names->getLength(); ++i) {
    String* name = asText(env, names->getUintProperty(i));
    if (i) s = join({s, blockText(env, str::eiComma)});
    // Quoting affects only the written key: a_b stays bare and a-b becomes a literal, while the
    // lookup uses the unchanged name in both cases.
    s = join({s, isPlainName(name) ? name : jsLiteral(env, name), blockText(env, str::eiColon),
              toJS(env, self, memberOf(env, value, name))});
  }
  return join({s, blockText(env, str::eiObjectClose)});
}

}  // namespace velmora::abc::player
