// The bodies of the fixture block "amfexternals": LittleEndianReading's
// writeExternal and readExternal, each setting the stream's endian to
// little-endian, moving count and label through the stream's own methods,
// and setting it back to big-endian.
#include "binding/amf/tests/amfexternalsAbc.h"

#include "library/player/bodies/PlayerBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::amfexternals {
using player::callByName;

namespace {

void setEndian(MethodEnv* env, ScriptObject* stream, const char* endian) {
  aotSetPropertyAtom(env, mn::endian, stream, env->core()->internLatin1(endian)->asAtom());
}

}  // namespace

void Methods::LittleEndianReading_writeExternal(MethodEnv* env, ScriptObject* self, ScriptObject* output) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setEndian(env, output, "littleEndian");
  callByName<AotValueKind::kVoid>(env, mn::writeInt, output, aotGetPropertyAtom(env, mn::count, self));
  callByName<AotValueKind::kVoid>(env, mn::writeUTF, output, aotGetPropertyAtom(env, mn::label, self));
  setEndian(env, output, "bigEndian");
}

void Methods::LittleEndianReading_readExternal(MethodEnv* env, ScriptObject* self, ScriptObject* input) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setEndian(env, input, "littleEndian");
  aotSetPropertyAtom(env, mn::count, self, callByName<AotValueKind::kAtom>(env, mn::readInt, input));
  aotSetPropertyAtom(env, mn::label, self, callByName<AotValueKind::kAtom>(env, mn::readUTF, input));
  setEndian(env, input, "bigEndian");
}

}  // namespace velmora::abc::amfexternals
