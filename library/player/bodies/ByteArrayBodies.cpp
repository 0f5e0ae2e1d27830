// The compiled members of ByteArray: compress and uncompress hand their
// algorithm name to the private natives, deflate and inflate hand them
// "deflate", and toString returns what _toString makes of the bytes. The
// natives check the name (TypeError #2007 for null, IOError #2058 for one
// that is neither "zlib" nor "deflate").
#include "library/player/playerAbc/system/ByteArrays.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::player {
namespace {

using builtin::blockString;
using builtin::callBlockMethod;
using K = AotValueKind;

}  // namespace

void Methods::ByteArray_compress(MethodEnv* env, ScriptObject* self, String* algorithm) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::ByteArray__compress, self, algorithm);
}

void Methods::ByteArray_uncompress(MethodEnv* env, ScriptObject* self, String* algorithm) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::ByteArray__uncompress, self, algorithm);
}

void Methods::ByteArray_deflate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::ByteArray__compress, self, blockString(env, str::deflateAlgorithm));
}

void Methods::ByteArray_inflate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::ByteArray__uncompress, self,
                            blockString(env, str::deflateAlgorithm));
}

String* Methods::ByteArray_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callBlockMethod<K::kString>(env, method::ByteArray__toString, self);
}

}  // namespace velmora::abc::player
