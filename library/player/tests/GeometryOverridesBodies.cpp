// The overrides of the fixture block "geomoverrides": a Matrix whose
// deltaTransformPoint answers null, a Point whose length is its x, and a
// Rectangle that is never empty.
#include "library/player/tests/geomoverridesAbc.h"

#include "library/player/bodies/GeometrySlots.h"
#include "vm/abc/aot/convention/AotCompiled.h"

namespace velmora::abc::geomoverrides {

ScriptObject* Methods::NullDeltaMatrix_deltaTransformPoint(MethodEnv* env, ScriptObject* self,
                                                           ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

double Methods::XLengthPoint_get_length(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return player::PointSlots(self)[player::pt::x];
}

AotBool Methods::NeverEmptyRectangle_isEmpty(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 0;
}

}  // namespace velmora::abc::geomoverrides
