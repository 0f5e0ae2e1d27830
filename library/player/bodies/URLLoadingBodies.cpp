// The compiled members of URLVariables and URLLoader. URLVariables splits
// and joins URL-encoded query text; the percent escapes are the package
// functions escapeMultiByte and unescapeMultiByte, and a name that occurs
// more than once gathers its values in an Array. URLLoader is script over
// one private URLStream: it passes the stream's events on from itself,
// keeps the byte counts and turns the received bytes into `data` when the
// transfer ends or fails.
// Invariant: the loader sets `data` before it passes on "complete" or
// "ioError", and a body that is no query string (Error 2101 while the
// variables are made) leaves `data` as it was and passes nothing on.
#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/net/URLLoading.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;
using K = AotValueKind;

constexpr uint32_t kNotAQueryString = 2101;

// escapeMultiByte or unescapeMultiByte of the text, the package function
// found on the scope chain.
String* packageText(MethodEnv* env, uint32_t function, Atom text) {
  auto* owner = static_cast<ScriptObject*>(atomPtr(builtin::findStrict(env, function)));
  return callByName<K::kString>(env, function, owner, text);
}

bool isArray(Atom value) { return atomIsBuiltinTypeMask(value, 1u << kBuiltinArray); }

void push(MethodEnv* env, Atom list, Atom value) {
  constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kAny>;
  aotCallPropertyVoidOnAtom(env, mn::as3Push, list, kSig, aotValues<kSig>(list, value).data());
}

String* append(String* text, String* more) { return String::concatStrings(text, more); }

// ---- the loader's parts ----

ScriptObject* streamOf(ScriptObject* loader) {
  return static_cast<ScriptObject*>(atomPtr(loader->getSlotAtom(slot::URLLoader_stream - 1)));
}

void addListener(MethodEnv* env, ScriptObject* target, uint32_t type, Atom listener) {
  callByName<K::kVoid>(env, mn::addEventListener, target, blockString(env, type)->asAtom(), listener);
}

void passOn(MethodEnv* env, ScriptObject* loader, ScriptObject* event) {
  callByName<K::kBoolean>(env, mn::dispatchEvent, loader, objectAtom(event));
}

bool isFormat(MethodEnv* env, Atom format, uint32_t name) {
  return atomStrictEquals(env->core(), format, blockString(env, name)->asAtom()) == kTrueAtom;
}

}  // namespace

// ---- URLVariables ----

Atom Methods::URLVariables_ctor(MethodEnv* env, ScriptObject* self, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  if (source) callByName<K::kVoid>(env, mn::URLVariables_decode, self, source);
  return kAtomUndefined;
}

// Pairs at every "&" (an empty text is one empty pair); the first "=" ends
// the name. The pairs before one without "=" stay stored.
void Methods::URLVariables_decode(MethodEnv* env, ScriptObject* self, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* text = atomToString(env->core(), stringAtom(source));
  String* pairSeparator = blockString(env, str::kVariablesPairSeparator);
  String* nameSeparator = blockString(env, str::kVariablesNameSeparator);
  for (int32_t start = 0; start <= text->length();) {
    int32_t end = text->indexOf(pairSeparator, start);
    if (end < 0) end = text->length();
    String* pair = text->substring(start, end);
    start = end + 1;
    const int32_t equals = pair->indexOf(nameSeparator);
    if (equals < 0) throwErrorByName(env, mn::Error, kNotAQueryString);
    String* name =
        callBlockMethod<K::kString>(env, method::URLVariables__unescape, self, pair->substring(0, equals));
    String* value = callBlockMethod<K::kString>(env, method::URLVariables__unescape, self,
                                                pair->substring(equals + 1, pair->length()));
    const Atom present = entryOf(env, self->asAtom(), name);
    if (atomIsNullOrUndefined(present)) {
      setEntry(env, self->asAtom(), name, value->asAtom());
      continue;
    }
    if (!isArray(present)) {
      ArrayObject* list = env->toplevel()->arrayClass()->newArray(0);
      list->push(&present, 1);
      setEntry(env, self->asAtom(), name, list->asAtom());
    }
    push(env, entryOf(env, self->asAtom(), name), value->asAtom());
  }
}

// Pairs in the object's for-in order; an Array gives one pair per element
// (its length read again for each), so an empty one gives none.
String* Methods::URLVariables_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  String* out = core->emptyString();
  String* pairSeparator = blockString(env, str::kVariablesPairSeparator);
  String* nameSeparator = blockString(env, str::kVariablesNameSeparator);
  bool first = true;
  auto addPair = [&](String* encodedName, Atom value) {
    if (!first) out = append(out, pairSeparator);
    first = false;
    out = append(append(append(out, encodedName), nameSeparator),
                 packageText(env, mn::escapeMultiByte, atomToString(core, value)->asAtom()));
  };
  forEachName(env, self->asAtom(), [&](ScriptObject*, Atom nameAtom) {
    String* name = atomToString(core, nameAtom);
    String* encodedName = packageText(env, mn::escapeMultiByte, name->asAtom());
    const Atom value = entryOf(env, self->asAtom(), name);
    if (!isArray(value)) return addPair(encodedName, value);
    for (uint32_t i = 0; i < aotGetPropertyUint(env, mn::length, static_cast<ScriptObject*>(atomPtr(value)));
         ++i)
      addPair(encodedName, static_cast<ArrayObject*>(atomPtr(value))->getUintProperty(i));
  });
  return out;
}

// Every "+" becomes a space before the percent escapes are decoded.
String* Methods::URLVariables__unescape(MethodEnv* env, ScriptObject* self, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!source) aotThrowNullReceiver(env);
  ScriptObject* plus = constructByName(env, mn::RegExp, blockString(env, str::kVariablesPlusPattern),
                                       blockString(env, str::kVariablesPlusFlags));
  constexpr AotTypeSignature kSig = kSignature<C::kString, C::kAny, C::kAny>;
  const Atom spaced = aotCallPropertyAtomOnAtom(
      env, mn::AS3__replace, source->asAtom(), kSig,
      aotValues<kSig>(source, plus->asAtom(), blockString(env, str::kVariablesSpace)->asAtom()).data());
  return packageText(env, mn::unescapeMultiByte, spaced);
}

// ---- URLLoader ----

Atom Methods::URLLoader_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* request) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::URLLoader_data, kAtomUndefined);
  storeSlot(self, slot::URLLoader_dataFormat, blockString(env, str::kFormatText)->asAtom());
  constructBase(env, self);
  ScriptObject* stream = constructByName(env, mn::URLStream);
  storeSlot(self, slot::URLLoader_stream, stream->asAtom());
  const struct {
    uint32_t type;
    uint32_t listener;
  } kListeners[] = {
      {str::kEventOpen, mn::URLLoader_redirectEvent},
      {str::kEventIoError, mn::URLLoader_onComplete},
      {str::kEventSecurityError, mn::URLLoader_redirectEvent},
      {str::kEventHttpStatus, mn::URLLoader_redirectEvent},
      {str::kEventProgress, mn::URLLoader_onProgress},
      {str::kEventComplete, mn::URLLoader_onComplete},
  };
  for (const auto& row : kListeners)
    addListener(env, stream, row.type, aotGetPropertyAtom(env, row.listener, self));
  if (request) callByName<K::kVoid>(env, mn::URLLoader_load, self, request);
  return kAtomUndefined;
}

// The stream makes "httpResponseStatus" events only for a load started
// while it has a listener for them: a loader listener adds the loader's own
// on the stream, again for every such call, never removed.
void Methods::URLLoader_addEventListener(MethodEnv* env, ScriptObject* self, String* type,
                                         ScriptObject* listener, AotBool useCapture, int32_t priority,
                                         AotBool useWeakReference) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig =
      kSignature<C::kObject, C::kString, C::kFunction, C::kBoolean, C::kInt, C::kBoolean>;
  aotCallSuper(env, mn::addEventListener, kSig,
               aotValues<kSig>(self, type, listener, useCapture, priority, useWeakReference).data());
  const Atom responses = blockString(env, str::kEventHttpResponseStatus)->asAtom();
  if (atomEquals(env->core(), stringAtom(type), responses) == kTrueAtom)
    addListener(env, streamOf(self), str::kEventHttpResponseStatus,
                aotGetPropertyAtom(env, mn::URLLoader_redirectEvent, self));
}

void Methods::URLLoader_load(MethodEnv* env, ScriptObject* self, ScriptObject* request) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::URLStream_load, streamOf(self), objectAtom(request));
}

void Methods::URLLoader_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::URLStream_close, streamOf(self));
}

void Methods::URLLoader_redirectEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  passOn(env, self, event);
}

// For "complete" and "ioError" alike: every byte not yet read becomes data
// in the format the script asked for; any format but "binary" and
// "variables" (null too) is text, and so is "variables" with no bytes.
void Methods::URLLoader_onComplete(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* bytes = constructByName(env, mn::ByteArray);
  callByName<K::kVoid>(env, mn::readBytes, streamOf(self), bytes->asAtom());
  const Atom format = self->getSlotAtom(slot::URLLoader_dataFormat - 1);
  Atom data;
  if (isFormat(env, format, str::kFormatBinary)) {
    data = bytes->asAtom();
  } else {
    String* text = callByName<K::kString>(env, mn::toString, bytes);
    data = stringAtom(text);
    if (isFormat(env, format, str::kFormatVariables) && aotGetPropertyUint(env, mn::length, bytes) > 0)
      data = constructByName(env, mn::URLVariables, stringAtom(text))->asAtom();
  }
  storeSlot(self, slot::URLLoader_data, data);
  passOn(env, self, event);
}

// The counts are ToUint32 of the event's Numbers (modulo 2^32, NaN 0).
void Methods::URLLoader_onProgress(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::URLLoader_bytesLoaded,
            core->uintToAtom(aotGetPropertyUint(env, mn::bytesLoaded, event)));
  storeSlot(self, slot::URLLoader_bytesTotal,
            core->uintToAtom(aotGetPropertyUint(env, mn::bytesTotal, event)));
  passOn(env, self, event);
}

}  // namespace velmora::abc::player
