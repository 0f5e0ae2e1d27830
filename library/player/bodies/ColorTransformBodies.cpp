// The compiled members of ColorTransform: eight Number slots (multipliers,
// then offsets) read and written in place, as the native colour code reads
// them. Nothing clamps or rounds what is stored.
// Invariant: the packed colour converts each offset with the virtual
// machine's ToInt32 and masks nothing, so an offset outside 0 to 255 spills
// into the neighbouring bits; concat computes each channel's new pair from
// the values before that channel changes, so a transform concatenated with
// itself uses its old values throughout.
#include "library/player/bodies/GeometrySlots.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

struct ChannelPair {
  ct::Field multiplier, offset;
};
// The order concat updates the channels in.
constexpr ChannelPair kConcatOrder[] = {{ct::alphaMultiplier, ct::alphaOffset},
                                        {ct::redMultiplier, ct::redOffset},
                                        {ct::greenMultiplier, ct::greenOffset},
                                        {ct::blueMultiplier, ct::blueOffset}};

}  // namespace

Atom Methods::ColorTransform_ctor(MethodEnv* env, ScriptObject* self, double redMultiplier,
                                  double greenMultiplier, double blueMultiplier, double alphaMultiplier,
                                  double redOffset, double greenOffset, double blueOffset,
                                  double alphaOffset) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  const ColorTransformSlots c(self);
  c.set(ct::redMultiplier, redMultiplier);
  c.set(ct::greenMultiplier, greenMultiplier);
  c.set(ct::blueMultiplier, blueMultiplier);
  c.set(ct::alphaMultiplier, alphaMultiplier);
  c.set(ct::redOffset, redOffset);
  c.set(ct::greenOffset, greenOffset);
  c.set(ct::blueOffset, blueOffset);
  c.set(ct::alphaOffset, alphaOffset);
  return kAtomUndefined;
}

uint32_t Methods::ColorTransform_get_color(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const ColorTransformSlots c(self);
  const auto red = uint32_t(doubleToInt32(c[ct::redOffset]));
  const auto green = uint32_t(doubleToInt32(c[ct::greenOffset]));
  const auto blue = uint32_t(doubleToInt32(c[ct::blueOffset]));
  return (red << 16) | (green << 8) | blue;
}

void Methods::ColorTransform_set_color(MethodEnv* env, ScriptObject* self, uint32_t newColor) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const ColorTransformSlots c(self);
  c.set(ct::redMultiplier, 0);
  c.set(ct::greenMultiplier, 0);
  c.set(ct::blueMultiplier, 0);
  c.set(ct::redOffset, double((newColor >> 16) & 0xFF));
  c.set(ct::greenOffset, double((newColor >> 8) & 0xFF));
  c.set(ct::blueOffset, double(newColor & 0xFF));
}

void Methods::ColorTransform_concat(MethodEnv* env, ScriptObject* self, ScriptObject* second) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, second);
  const ColorTransformSlots c(self), s(second);
  for (const ChannelPair& pair : kConcatOrder) {
    const double m = c[pair.multiplier], o = c[pair.offset];
    const double m2 = s[pair.multiplier], o2 = s[pair.offset];
    c.set(pair.offset, o + (m * o2));
    c.set(pair.multiplier, m * m2);
  }
}

String* Methods::ColorTransform_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const ColorTransformSlots c(self);
  return numbersText(env,
                     {{str::ColorTransform_textRedMultiplier, c[ct::redMultiplier]},
                      {str::ColorTransform_textGreenMultiplier, c[ct::greenMultiplier]},
                      {str::ColorTransform_textBlueMultiplier, c[ct::blueMultiplier]},
                      {str::ColorTransform_textAlphaMultiplier, c[ct::alphaMultiplier]},
                      {str::ColorTransform_textRedOffset, c[ct::redOffset]},
                      {str::ColorTransform_textGreenOffset, c[ct::greenOffset]},
                      {str::ColorTransform_textBlueOffset, c[ct::blueOffset]},
                      {str::ColorTransform_textAlphaOffset, c[ct::alphaOffset]}},
                     str::ColorTransform_textEnd);
}

}  // namespace velmora::abc::player
