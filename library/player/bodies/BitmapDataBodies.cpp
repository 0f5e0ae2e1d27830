// The compiled members of BitmapData: the constructor hands its arguments
// to the private native ctor, rect builds a new Rectangle of the bitmap's
// size, and getVector/setVector clip a rectangle against rect and move the
// pixels through the private natives _getVector/_setVector.
// Invariant: every check (the null rectangle, the null vector, the vector
// shorter than the clipped area) runs before the native is called, so a
// failed check changes no pixel; the clipped edges are converted to int
// one by one with ToInt32 (NaN and the infinities give 0).
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/bodies/TypedVectors.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The clipped area of a rectangle argument: rect (through the property
// protocol, so a subclass's override is what clips) intersected with it.
struct Area {
  ScriptObject* rect;
  double x, y, width, height;  // the clipped edges, each through ToInt32
};

Area clippedArea(MethodEnv* env, ScriptObject* whole, ScriptObject* rect) {
  ScriptObject* clipped = callByName<K::kObject>(env, mn::intersection, whole, rect);
  auto edge = [&](uint32_t name) { return double(doubleToInt32(aotGetPropertyNumber(env, name, clipped))); };
  return {clipped, edge(mn::Rectangle_x), edge(mn::Rectangle_y), edge(mn::Rectangle_width),
          edge(mn::Rectangle_height)};
}

void checkRect(MethodEnv* env, ScriptObject* rect, uint32_t name) {
  if (!rect) throwErrorByName(env, mn::TypeError, 2007, builtin::blockString(env, name));
}

}  // namespace

Atom Methods::BitmapData_ctor(MethodEnv* env, ScriptObject* self, int32_t width, int32_t height,
                              AotBool transparent, uint32_t fillColor) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  constexpr AotTypeSignature kSig =
      builtin::kSignature<AotTypeCode::kObject, AotTypeCode::kInt, AotTypeCode::kInt, AotTypeCode::kBoolean,
                          AotTypeCode::kUint>;
  aotCallPropertyVoid(env, mn::BitmapData_native_ctor, self, kSig,
                      aotValues<kSig>(self, width, height, transparent, fillColor).data());
  return kAtomUndefined;
}

ScriptObject* Methods::BitmapData_get_rect(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t width = aotGetPropertyInt(env, mn::BitmapData_get_width, self);
  const int32_t height = aotGetPropertyInt(env, mn::BitmapData_get_height, self);
  return constructByName(env, mn::Rectangle, int32_t(0), int32_t(0), width, height);
}

ScriptObject* Methods::BitmapData_getVector(MethodEnv* env, ScriptObject* self, ScriptObject* rect) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* whole = aotGetPropertyObject(env, mn::rect, self);
  checkRect(env, rect, str::rect);
  const Area area = clippedArea(env, whole, rect);
  ScriptObject* result = newVectorOf(env, mn::uint, area.width * area.height);
  callByName<K::kVoid>(env, mn::BitmapData__getVector, self, result, area.x, area.y, area.width, area.height);
  return result;
}

void Methods::BitmapData_setVector(MethodEnv* env, ScriptObject* self, ScriptObject* rect,
                                   ScriptObject* inputVector) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* whole = aotGetPropertyObject(env, mn::rect, self);
  checkRect(env, rect, str::rect);
  checkRect(env, inputVector, str::inputVector);
  const Area area = clippedArea(env, whole, rect);
  const double count = area.width * area.height;
  const Atom length = aotGetPropertyAtom(env, mn::length, inputVector);
  if (atomToNumber(length) < count) throwErrorByName(env, mn::RangeError, 1125, count - 1, length);
  callByName<K::kVoid>(env, mn::BitmapData__setVector, self, inputVector, area.x, area.y, area.width,
                       area.height);
}

}  // namespace velmora::abc::player
