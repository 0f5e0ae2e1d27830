// The compiled members of plumo.desktop.Clipboard: the format map (a write
// and a read converter closure per standard format, kept in two static
// dictionaries built once), setData and setDataHandler with their deferred
// handler, getData with its transfer modes, the access checks and the file
// and file-promise list conversions. The data itself goes to the natives.
//
// Invariants: checkAccess runs before any native that stores or fetches
// data; a script-defined format is stored by reference under the reference
// prefix and, when serializable, as an AMF copy under the serialization
// prefix; a list conversion examines every value before the native stores
// anything, so a bad value leaves nothing stored; the deferred handler
// clears the handler-storing flag on every way out.
#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/EventBodyParts.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/Clipboard.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/desktop/FilePromises.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The class object carries the shared static state: the two converter maps, the flag that says
// they are built, and the access error texts. It is looked up by name at each call and not cached
// here.
ScriptObject* clipboardClass(MethodEnv* env) { return builtin::definitionByName(env, mn::Clipboard); }

// A constant of ClipboardFormats or ClipboardTransferMode.
String* formatConstant(MethodEnv* env, uint32_t slotId) {
  return stringOrNull(env, slotAtom(builtin::definitionByName(env, mn::ClipboardFormats), slotId));
}
String* modeConstant(MethodEnv* env, uint32_t slotId) {
  return stringOrNull(env, slotAtom(builtin::definitionByName(env, mn::ClipboardTransferMode), slotId));
}

// The loose equality of two strings, null equal to null only.
bool sameText(String* a, String* b) { return a == b || (a && b && a->equals(b)); }

// Whether format begins with the prefix (its substr of the prefix's length
// compared); a null format is the text "null".
bool beginsWith(MethodEnv* env, String* format, String* prefix) {
  String* text = format ? format : atomToString(env->core(), kNullObjectAtom);
  return text->substr(0, prefix->length())->equals(prefix);
}

String* prefixed(MethodEnv* env, uint32_t prefixSlot, String* format) {
  // A null format becomes the same text here as in beginsWith and converterOf, so storing and
  // reading under null arrive at the same key. The prefix has to come first, because
  // convertNativeFormat recognises the kind of entry by how the key begins.
  String* text = format ? format : atomToString(env->core(), kNullObjectAtom);
  return String::concat(formatConstant(env, prefixSlot), text);
}

// The converter of format in one of the two maps (undefined when none).
Atom converterOf(MethodEnv* env, uint32_t mapSlot, String* format) {
  // The map's direction decides the converter: _fromPlumo holds the ones used when storing,
  // _toPlumo the ones used when reading.
  const Atom map = slotAtom(clipboardClass(env), mapSlot);
  String* key = format ? format : atomToString(env->core(), kNullObjectAtom);
  return entryOf(env, map, key);
}

// converter(values...) with null as `this`.
template <class... A>
Atom callConverter(MethodEnv* env, Atom converter, A... values) {
  // The signature is derived from the argument types at compile time, so arguments have to arrive
  // in the representation the converter is to receive; the callers here pass atoms. The receiver
  // goes ahead of them in the value list.
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, A...>();
  return aotCallValueAlt(env, converter, kSig, aotValues<kSig>(kNullObjectAtom, values...).data());
}

// A new error of the named class with the message alone, thrown.
[[noreturn]] void throwWithMessage(MethodEnv* env, uint32_t type, String* message) {
  // Only the text is passed to the constructor, unlike the throwErrorByName calls, which also give
  // an error number such as 2007.
  aotThrow(env, constructByName(env, type, message)->asAtom());
}
[[noreturn]] void throwWithText(MethodEnv* env, uint32_t type, uint32_t text) {
  throwWithMessage(env, type, blockString(env, text));
}

// for each (value in object): the values of a for-each walk (none for null).
template <class F>
void forEachValue(MethodEnv* env, Atom object, F&& f) {
  if (atomIsNullOrUndefined(object)) return;
  // The step updates both the index and the object, since the walk can move on to another object
  // of the prototype chain. The value therefore has to be asked of the current object. The
  // parameter is a copy, so the caller's atom stays as it was. A callback that throws ends the
  // walk.
  int32_t index = 0;
  while (aotHasNext2(env, object, index, &index, &object)) f(atomObject(object)->nextValue(index));
}

// value is the class of the global name (false for a value that is no
// object, null among them).
bool isOfClass(MethodEnv* env, Atom value, uint32_t name) {
  // The truth test drops null before atomObject is dereferenced by the type check.
  if (!atomToBoolean(value) || !atomIsObject(value)) return false;
  return aotIsTypeObject(env, atomObject(value), builtin::definitionByName(env, name)->asAtom());
}

int32_t swfVersionOf(MethodEnv* env, ScriptObject* self) {
  // Compared with 10 in setData and setDataHandler, to choose whether null arguments throw.
  return callBlockMethod<K::kInt>(env, method::Clipboard_get_swfVersion, self);
}

bool supportsPromises(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyBoolean(env, mn::Clipboard_get_supportsFilePromise, self);
}

bool isPromiseFormat(MethodEnv* env, String* format) {
  return sameText(format, formatConstant(env, slot::ClipboardFormats_static_FILE_PROMISE_LIST_FORMAT));
}

void checkAccess(MethodEnv* env, ScriptObject* self, bool read, bool write) {
  // The pair of flags states the caller's need: setData and setDataHandler pass (false, true),
  // getData passes (true, false), and hasFormat passes (false, false), which leaves only the
  // lifetime check.
  callBlockMethod<K::kVoid>(env, method::Clipboard_checkAccess, self, AotBool(read), AotBool(write));
}

bool isSystemFormat(MethodEnv* env, String* format) {
  return callBlockMethod<K::kBoolean>(env, method::Clipboard_static_isSystemFormat, clipboardClass(env),
                                      format);
}

Atom convertNative(MethodEnv* env, ScriptObject* self, String* format) {
  return callBlockMethod<K::kAtom>(env, method::Clipboard_convertNativeFormat, self, format);
}

// Applied to results of calls that can answer undefined, so that getData gives its caller null
// instead.
Atom nullForUndefined(Atom value) { return atomIsUndefined(value) ? kNullObjectAtom : value; }

}  // namespace

// ---- construction and the format map ----

Atom Methods::Clipboard_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // Each construction asks for the maps, which makes them ready before the new clipboard can store
  // or fetch. Once they are built, the call returns at its first test.
  callBlockMethod<K::kVoid>(env, method::Clipboard_static_initFormatMap, clipboardClass(env));
  return kAtomUndefined;
}

AotBool Methods::Clipboard_static_isSystemFormat(MethodEnv* env, ScriptObject* self, String* format) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A format that begins with either prefix takes the converter route in convertPlumoFormat and
  // setDataHandler. If no converter is registered for it, both answer false instead of storing it
  // as a script-defined format.
  return beginsWith(env, format, formatConstant(env, slot::ClipboardFormats_static_PLUMO_PREFIX)) ||
         beginsWith(env, format, formatConstant(env, slot::ClipboardFormats_static_NIMBO_PREFIX));
}

void Methods::Clipboard_static_initFormatMap(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomToBoolean(slotAtom(self, slot::Clipboard_static__wasFormatMapInitialized))) return;
  // The activation becomes the inner scope of the converter closures created below; the class is
  // the outer one.
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  // Both dictionaries have to be in their slots before the loop, because addFormatMapping reads
  // them from there.
  storeSlot(self, slot::Clipboard_static__fromPlumo, constructByName(env, mn::Dictionary)->asAtom());
  storeSlot(self, slot::Clipboard_static__toPlumo, constructByName(env, mn::Dictionary)->asAtom());
  // The first row, for example, pairs TEXT_FORMAT with closure_1, which calls putString, and
  // closure_2, which calls getString. A new standard format needs a row here as well as its two
  // closures.
  const struct {
    uint32_t format, write, read;
  } rows[] = {
      {slot::ClipboardFormats_static_TEXT_FORMAT, method::Clipboard_closure_1, method::Clipboard_closure_2},
      {slot::ClipboardFormats_static_HTML_FORMAT, method::Clipboard_closure_3, method::Clipboard_closure_4},
      {slot::ClipboardFormats_static_RICH_TEXT_FORMAT, method::Clipboard_closure_5,
       method::Clipboard_closure_6},
      {slot::ClipboardFormats_static_URL_FORMAT, method::Clipboard_closure_7, method::Clipboard_closure_8},
      {slot::ClipboardFormats_static_BITMAP_FORMAT, method::Clipboard_closure_9,
       method::Clipboard_closure_10},
      {slot::ClipboardFormats_static_FILE_LIST_FORMAT, method::Clipboard_closure_11,
       method::Clipboard_closure_12},
      {slot::ClipboardFormats_static_FILE_PROMISE_LIST_FORMAT, method::Clipboard_closure_13,
       method::Clipboard_closure_14},
  };
  // Outermost scope first, as in setDataHandler.
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  for (const auto& row : rows) {
    FunctionObject* write = builtin::closureOver(env, scopes, row.write);
    FunctionObject* read = builtin::closureOver(env, scopes, row.read);
    callBlockMethod<K::kAtom>(env, method::Clipboard_static_addFormatMapping, self,
                              formatConstant(env, row.format), static_cast<ScriptObject*>(write),
                              static_cast<ScriptObject*>(read));
  }
  // The flag is set last. If anything above throws, it stays unset, and the next construction
  // starts again with two fresh dictionaries instead of using half-filled ones.
  storeSlot(self, slot::Clipboard_static__wasFormatMapInitialized, kTrueAtom);
}

Atom Methods::Clipboard_static_addFormatMapping(MethodEnv* env, ScriptObject* self, String* format,
                                                ScriptObject* toNative, ScriptObject* fromNative) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* key = format ? format : atomToString(env->core(), kNullObjectAtom);
  // The names cross over: the toNative converter goes into _fromPlumo, and the fromNative
  // converter into _toPlumo. Swapping them would make setData call a read converter.
  setEntry(env, slotAtom(self, slot::Clipboard_static__fromPlumo), key, objectAtom(toNative));
  setEntry(env, slotAtom(self, slot::Clipboard_static__toPlumo), key, objectAtom(fromNative));
  return kAtomUndefined;
}

// The converters: each write converter hands its value to a native (or to
// the list conversion), each read converter returns a native's answer.
#define PLUMO_CLIPBOARD_WRITER(closure, T, target)                                            \
  void Methods::Clipboard_##closure(MethodEnv* env, Atom, ScriptObject* clipboard, T value) { \
    AOT_METHOD_FRAME(env);                                                                    \
    checkNotNull(env, clipboard);                                                             \
    callBlockMethod<K::kVoid>(env, method::Clipboard_##target, clipboard, value);             \
  }
// The kind argument has to agree with the C++ result type R, as kString does with String*. The
// unnamed Atom is the receiver, which callConverter passes as null; the clipboard comes as an
// ordinary argument instead and is checked before use.
#define PLUMO_CLIPBOARD_READER(closure, R, kind, target)                          \
  R Methods::Clipboard_##closure(MethodEnv* env, Atom, ScriptObject* clipboard) { \
    AOT_METHOD_FRAME(env);                                                        \
    checkNotNull(env, clipboard);                                                 \
    return callBlockMethod<K::kind>(env, method::Clipboard_##target, clipboard);  \
  }
PLUMO_CLIPBOARD_WRITER(closure_1, String*, putString)
PLUMO_CLIPBOARD_READER(closure_2, String*, kString, getString)
PLUMO_CLIPBOARD_WRITER(closure_3, String*, putHTML)
PLUMO_CLIPBOARD_READER(closure_4, String*, kString, getHTML)
PLUMO_CLIPBOARD_WRITER(closure_5, ScriptObject*, putRTF)
PLUMO_CLIPBOARD_READER(closure_6, ScriptObject*, kObject, getRTF)
PLUMO_CLIPBOARD_WRITER(closure_7, String*, putURL)
PLUMO_CLIPBOARD_READER(closure_8, String*, kString, getURL)
PLUMO_CLIPBOARD_WRITER(closure_9, ScriptObject*, putBitmapData)
PLUMO_CLIPBOARD_READER(closure_10, ScriptObject*, kObject, getBitmapData)
PLUMO_CLIPBOARD_WRITER(closure_11, ArrayObject*, putFileList)
PLUMO_CLIPBOARD_WRITER(closure_13, ArrayObject*, putFilePromiseList)
#undef PLUMO_CLIPBOARD_WRITER
#undef PLUMO_CLIPBOARD_READER

Atom Methods::Clipboard_closure_12(MethodEnv* env, Atom, ScriptObject* clipboard) {
  // Written by hand because the result is an Atom made from an array, while the reader macro
  // returns the called member's result unchanged.
  AOT_METHOD_FRAME(env);
  checkNotNull(env, clipboard);
  return objectAtom(callBlockMethod<K::kArray>(env, method::Clipboard_getFileList, clipboard));
}

Atom Methods::Clipboard_closure_14(MethodEnv* env, Atom, ScriptObject* clipboard) {
  // Goes through getFilePromiseList and not straight to its native, so the script receives the
  // promises themselves and not their wrappers.
  AOT_METHOD_FRAME(env);
  checkNotNull(env, clipboard);
  return objectAtom(callBlockMethod<K::kArray>(env, method::Clipboard_getFilePromiseList, clipboard));
}

// ---- storing ----

AotBool Methods::Clipboard_setData(MethodEnv* env, ScriptObject* self, String* format, Atom data,
                                   AotBool serializable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // When both arguments are null, the error names the format. With version 9, a null format gives
  // false, while null data with a valid format carries on and is stored as null; with version 10
  // or later, either one throws TypeError 2007.
  if (!format || atomIsNullOrUndefined(data)) {
    if (swfVersionOf(env, self) >= 10)
      throwErrorByName(
          env, mn::TypeError, 2007,
          blockString(env, format ? str::kClipboardDataArgument : str::kClipboardFormatArgument));
    if (!format) return false;
  }
  // This comes ahead of the access check, so where file promises are unsupported the answer is
  // false even on a clipboard that checkAccess would refuse.
  if (isPromiseFormat(env, format) && !supportsPromises(env, self)) return false;
  checkAccess(env, self, false, true);
  return callBlockMethod<K::kBoolean>(env, method::Clipboard_convertPlumoFormat, self, format, data,
                                      serializable);
}

AotBool Methods::Clipboard_convertPlumoFormat(MethodEnv* env, ScriptObject* self, String* format, Atom data,
                                              AotBool serializable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isSystemFormat(env, format)) {
    // A system format is stored under its own name by its converter and gets no prefixed entries.
    // The converter returns nothing, so true means that one was found and ran without throwing.
    const Atom toNative = converterOf(env, slot::Clipboard_static__fromPlumo, format);
    if (!atomToBoolean(toNative)) return false;
    callConverter(env, toNative, self->asAtom(), data);
    return true;
  }
  // A script format "score" with serializable set yields two entries: the reference prefix plus
  // "score", and the serialization prefix plus "score". getOriginal later reads the first and
  // getClone the second.
  callBlockMethod<K::kVoid>(env, method::Clipboard_putObjectReference, self,
                            prefixed(env, slot::ClipboardFormats_static_REFERENCE_PREFIX, format), data);
  if (serializable)
    callBlockMethod<K::kVoid>(env, method::Clipboard_putSerialization, self,
                              prefixed(env, slot::ClipboardFormats_static_SERIALIZATION_PREFIX, format),
                              data);
  return true;
}

void Methods::Clipboard_putSerialization(MethodEnv* env, ScriptObject* self, String* format, Atom data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The value is encoded in full into a fresh byte array before putByteArray is called. If
  // writeObject throws, no serialized entry is stored, although convertPlumoFormat has already put
  // the reference.
  ScriptObject* bytes = constructByName(env, mn::ByteArray);
  callByName<K::kVoid>(env, mn::writeObject, bytes, data);
  callBlockMethod<K::kVoid>(env, method::Clipboard_putByteArray, self, format, bytes);
}

// The arguments, the deferred handler and the converter live in the
// activation the deferred handler closes over.
AotBool Methods::Clipboard_setDataHandler(MethodEnv* env, ScriptObject* self, String* format,
                                          ScriptObject* handler, AotBool serializable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The deferred handler can run after this method has returned, so what it needs is kept in an
  // activation object instead of in C++ locals.
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  storeSlot(activation, slot::Clipboard_setDataHandler_format, stringAtom(format));
  storeSlot(activation, slot::Clipboard_setDataHandler_handler, objectAtom(handler));
  storeSlot(activation, slot::Clipboard_setDataHandler_serializable, booleanAtom(serializable));
  storeSlot(activation, slot::Clipboard_setDataHandler_toNative, kUndefinedAtom);
  // The format is tested first, so it is the one named when both are null. Below version 10
  // neither test is made.
  if (swfVersionOf(env, self) >= 10) {
    if (!format) throwErrorByName(env, mn::TypeError, 2007, blockString(env, str::kClipboardFormatArgument));
    if (!handler)
      throwErrorByName(env, mn::TypeError, 2007, blockString(env, str::kClipboardHandlerArgument));
  }
  if (isPromiseFormat(env, format) && !supportsPromises(env, self)) return false;
  checkAccess(env, self, false, true);
  // closure_0 depends on both scopes: it finds its variables on the activation and setData on the
  // clipboard.
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  auto* deferred = static_cast<ScriptObject*>(builtin::closureOver(env, scopes, method::Clipboard_closure_0));
  storeSlot(activation, slot::Clipboard_setDataHandler_fullHandler, deferred->asAtom());
  if (isSystemFormat(env, format)) {
    const Atom toNative = converterOf(env, slot::Clipboard_static__fromPlumo, format);
    storeSlot(activation, slot::Clipboard_setDataHandler_toNative, toNative);
    // The refusal comes before nativeSetHandler, so a system format without a converter leaves no
    // handler registered.
    if (!atomToBoolean(toNative)) return false;
    callBlockMethod<K::kVoid>(env, method::Clipboard_nativeSetHandler, self, format, deferred);
    return true;
  }
  // The same closure is registered under both keys. Whichever one is asked for, the closure calls
  // setData with the plain format and the saved serializable flag, so a single run can store both
  // forms.
  callBlockMethod<K::kVoid>(env, method::Clipboard_nativeSetHandler, self,
                            prefixed(env, slot::ClipboardFormats_static_REFERENCE_PREFIX, format), deferred);
  if (serializable)
    callBlockMethod<K::kVoid>(env, method::Clipboard_nativeSetHandler, self,
                              prefixed(env, slot::ClipboardFormats_static_SERIALIZATION_PREFIX, format),
                              deferred);
  return true;
}

namespace {

// A variable of setDataHandler's activation, found on the scope chain.
Atom handlerVariable(MethodEnv* env, uint32_t name) {
  // A strict lookup throws if the name is on no scope, so these names have to match the slots that
  // setDataHandler fills.
  return builtin::getProperty(env, name, builtin::findStrict(env, name));
}

}  // namespace

// The deferred handler: the script's handler called for the data, stored
// through setData while the handler-storing flag is set.
void Methods::Clipboard_closure_0(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  const Atom handler = handlerVariable(env, mn::Clipboard_setDataHandler_handler);
  const Atom format = handlerVariable(env, mn::Clipboard_setDataHandler_format);
  const Atom serializable = handlerVariable(env, mn::Clipboard_setDataHandler_serializable);
  // The object on the scope chain that owns setData is the clipboard the handler was registered
  // on. The closure's own receiver is not used.
  const Atom owner = builtin::findStrict(env, mn::Clipboard_setData);
  ScriptObject* self = atomObjectOrNull(owner);
  checkNotNull(env, self);
  constexpr AotTypeSignature kThisOnly = builtin::kSignature<AotTypeCode::kAny>;
  // The script's handler gets no arguments and null as this. It runs before the flag is set, so a
  // handler that throws leaves the flag untouched.
  const Atom answer = aotCallValueAlt(env, handler, kThisOnly, aotValues<kThisOnly>(kNullObjectAtom).data());
  // A handler that returns nothing therefore passes null data to setData. From version 10 on that
  // throws TypeError 2007, and the catch below still clears the flag.
  const Atom data = atomIsUndefined(answer) ? kNullObjectAtom : answer;
  callBlockMethod<K::kVoid>(env, method::Clipboard_setHandlerStoringData, self, AotBool(1));
  aotTryCatch(
      env, nullptr,
      [&] {
        // The unprefixed format is passed, since setData adds the prefixes itself; a prefixed one
        // would be prefixed twice. The call also repeats setData's own argument and access checks,
        // this time with the flag set.
        callByName<K::kBoolean>(env, mn::Clipboard_setData, self, stringOrNull(env, format), data,
                                AotBool(atomToBoolean(serializable)));
      },
      [&](Atom thrown) {
        // The flag is cleared before the same value is thrown on. This branch never falls through
        // to the clearing call below, which serves the normal path.
        callBlockMethod<K::kVoid>(env, method::Clipboard_setHandlerStoringData, self, AotBool(0));
        aotThrow(env, thrown);
      });
  callBlockMethod<K::kVoid>(env, method::Clipboard_setHandlerStoringData, self, AotBool(0));
}

// ---- reading ----

Atom Methods::Clipboard_getData(MethodEnv* env, ScriptObject* self, String* format, String* transferMode) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkAccess(env, self, true, false);
  // The plain format is tried first. A standard format answers here through its read converter,
  // whatever the transfer mode. A script-defined format has no converter and no prefix, so it
  // gives null and the mode decides. An illegal mode is thus reported only when this first attempt
  // gives a false value.
  const Atom direct = convertNative(env, self, format);
  if (atomToBoolean(direct)) return direct;
  // Both reads are wrapped in lambdas so that only those the mode calls for are made; with
  // ORIGINAL_ONLY, for instance, nothing is deserialized.
  auto original = [&] { return callBlockMethod<K::kAtom>(env, method::Clipboard_getOriginal, self, format); };
  auto clone = [&] { return callBlockMethod<K::kAtom>(env, method::Clipboard_getClone, self, format); };
  Atom result;
  if (sameText(transferMode, modeConstant(env, slot::ClipboardTransferMode_static_ORIGINAL_PREFERRED))) {
    result = original();
    // The fallback tests for null or undefined, not for truth, so a stored 0 or false counts as
    // found and is returned as the original.
    if (atomIsNullOrUndefined(result)) result = clone();
  } else if (sameText(transferMode, modeConstant(env, slot::ClipboardTransferMode_static_ORIGINAL_ONLY))) {
    result = original();
  } else if (sameText(transferMode, modeConstant(env, slot::ClipboardTransferMode_static_CLONE_PREFERRED))) {
    result = clone();
    if (atomIsNullOrUndefined(result)) result = original();
  } else if (sameText(transferMode, modeConstant(env, slot::ClipboardTransferMode_static_CLONE_ONLY))) {
    result = clone();
  } else {
    // The mode is turned into text first, so the message can be joined even for a null mode.
    String* mode = atomToString(env->core(), stringAtom(transferMode));
    throwWithMessage(env, mn::Error,
                     String::concat(blockString(env, str::kClipboardIllegalTransferMode), mode));
  }
  return nullForUndefined(result);
}

Atom Methods::Clipboard_getOriginal(MethodEnv* env, ScriptObject* self, String* format) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The prefixed key matches none of the converters registered by initFormatMap, so
  // convertNativeFormat goes on to its prefix tests and reaches getObjectReference.
  return convertNative(env, self, prefixed(env, slot::ClipboardFormats_static_REFERENCE_PREFIX, format));
}

Atom Methods::Clipboard_getClone(MethodEnv* env, ScriptObject* self, String* format) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Ends in getDeserialization, which decodes the stored bytes anew on each call; an object read
  // this way is a separate copy from the one stored.
  return convertNative(env, self, prefixed(env, slot::ClipboardFormats_static_SERIALIZATION_PREFIX, format));
}

Atom Methods::Clipboard_convertNativeFormat(MethodEnv* env, ScriptObject* self, String* format) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Converters come before the prefix tests. A format with neither a converter nor a known prefix
  // gives null, which getData takes as a sign to go by the transfer mode.
  const Atom converter = converterOf(env, slot::Clipboard_static__toPlumo, format);
  if (atomToBoolean(converter)) return nullForUndefined(callConverter(env, converter, self->asAtom()));
  if (beginsWith(env, format, formatConstant(env, slot::ClipboardFormats_static_REFERENCE_PREFIX)))
    return callBlockMethod<K::kAtom>(env, method::Clipboard_getObjectReference, self, format);
  if (beginsWith(env, format, formatConstant(env, slot::ClipboardFormats_static_SERIALIZATION_PREFIX)))
    return callBlockMethod<K::kAtom>(env, method::Clipboard_getDeserialization, self, format);
  return kNullObjectAtom;
}

Atom Methods::Clipboard_getDeserialization(MethodEnv* env, ScriptObject* self, String* format) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* bytes = callBlockMethod<K::kObject>(env, method::Clipboard_getByteArray, self, format);
  // No bytes means that no serialized copy is available. The null lets CLONE_PREFERRED fall back
  // to the original.
  if (!bytes) return kNullObjectAtom;
  return nullForUndefined(callByName<K::kAtom>(env, mn::readObject, bytes));
}

// A clipboard whose native side lists no formats (this platform's answers
// null) has none of them.
AotBool Methods::Clipboard_hasFormat(MethodEnv* env, ScriptObject* self, String* format) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Asks for neither reading nor writing, so a script may query formats without read access, but a
  // clipboard that is no longer alive still throws.
  checkAccess(env, self, false, false);
  auto* formats =
      static_cast<ArrayObject*>(atomObjectOrNull(aotGetPropertyAtom(env, mn::Clipboard_get_formats, self)));
  if (!formats) return false;
  // Strict equality compares strings by content, so the listed name need not be the same String
  // object as the argument. It converts nothing, so an entry that is not a string cannot match.
  for (uint32_t i = 0; i < formats->getLength(); ++i)
    if (atomStrictEquals(env->core(), formats->getUintProperty(i), stringAtom(format)) == kTrueAtom)
      return true;
  return false;
}

void Methods::Clipboard_checkAccess(MethodEnv* env, ScriptObject* self, AotBool read, AotBool write) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* c = clipboardClass(env);
  auto message = [&](uint32_t slotId) { return stringOrNull(env, slotAtom(c, slotId)); };
  // The lifetime test does not depend on the flags and comes first, so a dead clipboard raises
  // IllegalOperationError even where reading or writing would be refused too.
  if (!callBlockMethod<K::kBoolean>(env, method::Clipboard_get_alive, self))
    throwWithMessage(env, mn::IllegalOperationError, message(slot::Clipboard_static_LIFETIME_ERROR));
  // Read access is tested before write access. A caller asking for both gets the read error if
  // both are refused, and the write test still runs when reading is allowed.
  if (read && !callBlockMethod<K::kBoolean>(env, method::Clipboard_get_canReadContents, self))
    throwWithMessage(env, mn::SecurityError, message(slot::Clipboard_static_READ_ACCESS_ERROR));
  else if (write && !callBlockMethod<K::kBoolean>(env, method::Clipboard_get_canWriteContents, self))
    throwWithMessage(env, mn::SecurityError, message(slot::Clipboard_static_WRITE_ACCESS_ERROR));
}

// ---- file and file-promise lists ----

void Methods::Clipboard_putFileList(MethodEnv* env, ScriptObject* self, ArrayObject* list) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The paths gather in a local array that reaches the native only after the whole walk. A wrong
  // third value out of three throws and drops the two paths already gathered. A null list gives an
  // empty array, not an error.
  ArrayObject* paths = env->toplevel()->arrayClass()->newArray(0);
  forEachValue(env, objectAtom(list), [&](Atom value) {
    if (!isOfClass(env, value, mn::File)) throwWithText(env, mn::TypeError, str::kClipboardFileListType);
    const Atom path = aotGetPropertyAtom(env, mn::nativePath, atomObject(value));
    paths->push(&path, 1);
  });
  callBlockMethod<K::kVoid>(env, method::Clipboard_nativePutFileList, self, paths);
}

ArrayObject* Methods::Clipboard_getFilePromiseList(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Undoes putFilePromiseList by taking the promise back out of each wrapper. When the native
  // answers null, the walk visits nothing and the caller gets an empty array instead of null.
  ArrayObject* wrappers = callBlockMethod<K::kArray>(env, method::Clipboard_nativeGetFilePromiseList, self);
  ArrayObject* promises = env->toplevel()->arrayClass()->newArray(0);
  forEachValue(env, objectAtom(wrappers), [&](Atom value) {
    if (!isOfClass(env, value, mn::FilePromiseWrapper))
      throwWithText(env, mn::TypeError, str::kClipboardPromiseListRead);
    const Atom promise = aotGetPropertyAtom(env, mn::filePromise, atomObject(value));
    promises->push(&promise, 1);
  });
  return promises;
}

void Methods::Clipboard_putFilePromiseList(MethodEnv* env, ScriptObject* self, ArrayObject* list) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* wrappers = env->toplevel()->arrayClass()->newArray(0);
  forEachValue(env, objectAtom(list), [&](Atom value) {
    if (!isOfClass(env, value, mn::IFilePromise))
      throwWithText(env, mn::TypeError, str::kClipboardPromiseListType);
    // The type test has to come first, because the property is read from the value as an object. A
    // null or undefined relativePath raises ArgumentError, while a wrong type raises TypeError.
    if (atomIsNullOrUndefined(aotGetPropertyAtom(env, mn::relativePath, atomObject(value))))
      throwWithText(env, mn::ArgumentError, str::kClipboardInvalidRelativePath);
    // The native list holds wrappers, not the script's own objects; getFilePromiseList relies on
    // this when it checks for FilePromiseWrapper and reads filePromise.
    const Atom wrapper = constructByName(env, mn::FilePromiseWrapper, value)->asAtom();
    wrappers->push(&wrapper, 1);
  });
  callBlockMethod<K::kVoid>(env, method::Clipboard_nativePutFilePromiseList, self, wrappers);
}

}  // namespace velmora::abc::player
