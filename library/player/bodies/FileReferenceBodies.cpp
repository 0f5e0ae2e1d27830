// The compiled members of FileReference and FileFilter: the buffer that
// load hands its native, the bytes save makes of its data (a String or an
// XML value as UTF-8 without a length, a ByteArray copied whole, anything
// else as its String), the extension read off the name, and the filter's
// constructor over its three native setters.
// Invariant: save raises its ArgumentError "data" before any native is
// called, and hands the native a buffer at position 0 and a name that is
// never null.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The largest count substr takes: everything after the start.
constexpr int32_t kRestOfText = 2147483647;

[[noreturn]] void throwDataError(MethodEnv* env) {
  aotThrow(env,
           constructByName(env, mn::ArgumentError, blockString(env, str::kFileSaveDataArgument))->asAtom());
}

void writeText(MethodEnv* env, ScriptObject* buffer, Atom text) {
  callByName<K::kVoid>(env, mn::writeUTFBytes, buffer, text);
}

}  // namespace

void Methods::FileReference_load(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::FileReference__load, self, constructByName(env, mn::ByteArray));
}

// Only the last kind of data converts inside a protected region: an Error
// its String conversion or the write throws becomes ArgumentError "data",
// any other thrown value passes on unchanged.
void Methods::FileReference_save(MethodEnv* env, ScriptObject* self, Atom data, String* defaultFileName) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  storeSlot(activation, slot::FileReference_save_data, data);
  storeSlot(activation, slot::FileReference_save_defaultFileName, stringAtom(defaultFileName));
  ScriptObject* buffer = constructByName(env, mn::ByteArray);
  storeSlot(activation, slot::FileReference_save_d, buffer->asAtom());
  if (atomIsNullOrUndefined(data)) throwDataError(env);
  auto* object = atomIsObject(data) ? static_cast<ScriptObject*>(atomPtr(data)) : nullptr;
  if (atomIsString(data)) {
    writeText(env, buffer, data);
  } else if (atomIsBuiltinTypeMask(data, 1u << kBuiltinXML)) {
    storeSlot(activation, slot::FileReference_save_x, data);
    writeText(env, buffer, stringAtom(callByName<K::kString>(env, mn::toXMLString, object)));
  } else if (isInstance(env, object, cls::ByteArray)) {
    callByName<K::kVoid>(env, mn::writeBytes, buffer, data);
  } else {
    aotTryCatch(
        env, nullptr, [&] { writeText(env, buffer, data); },
        [&](Atom thrown) {
          ScriptObject* errorClass = builtin::definitionByName(env, mn::Error);
          if (atomIsObject(thrown) && !atomIsNull(thrown) &&
              aotIsTypeObject(env, static_cast<ScriptObject*>(atomPtr(thrown)), errorClass->asAtom()))
            throwDataError(env);
          aotThrow(env, thrown);
        });
  }
  aotSetPropertyUint(env, mn::position, buffer, 0);
  String* name = defaultFileName ? defaultFileName : env->core()->emptyString();
  callBlockMethod<K::kVoid>(env, method::FileReference__save, self, buffer, name);
}

// The text after the name's last dot: null without a name or a dot, the
// empty String for a name that ends with its dot.
String* Methods::FileReference_get_extension(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* name = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::FileReference_get_name, self));
  if (!name || name->length() == 0) return nullptr;
  const int32_t dot = name->lastIndexOf(blockString(env, str::kExtensionDot));
  if (dot < 0) return nullptr;
  return name->substr(dot + 1, kRestOfText);
}

Atom Methods::FileFilter_ctor(MethodEnv* env, ScriptObject* self, String* description, String* extension,
                              String* macType) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  aotSetPropertyString(env, mn::FileFilter_set_description, self, description);
  aotSetPropertyString(env, mn::FileFilter_set_extension, self, extension);
  aotSetPropertyString(env, mn::FileFilter_set_macType, self, macType);
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
