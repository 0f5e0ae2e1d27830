// The compiled members of the filter classes. Each constructor runs the
// base constructor and then sets its properties by name, through their
// native setters, in parameter order but for quality, set before strength
// (matrixX and matrixY come before matrix, so the kernel has its size when
// the entries are copied; colors before alphas and ratios, which the colour
// count bounds); the array, bitmap, point and shader arguments only when
// they are not null. ShaderFilter's four extension
// accessors are views of the native _extendBy Rectangle: a getter reads one
// edge of the Rectangle _extendBy returns (as an int); a setter reads
// _extendBy, moves that one edge through the Rectangle's own edge setter and
// assigns the Rectangle back, so the other three extensions stay.
// Each clone reads its properties by name in parameter order and
// constructs the class found by name with them, so it carries the values
// as the getters return them (clamped, quantised, converted); the base
// class's clone, which ShaderFilter keeps, answers null.
// Invariant: every read and write goes by name, so the setters' clamps and
// checks (#2007, #2008, #2006) apply exactly as they do for script.
#include <array>
#include <tuple>

#include "library/player/bodies/LongCalls.h"
#include "library/player/bodies/PlayerBodies.h"
#include "vm/builtins/ArrayObject.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {
namespace {

// The property setters by the native form of the value.
void put(MethodEnv* env, ScriptObject* self, uint32_t name, double value) {
  // Names with _get_ in them identify the property, not the getter: the aotSetProperty helpers run
  // its setter through the same name. The C++ type of the argument picks the overload, so a
  // parameter's declared type decides which helper is used.
  aotSetPropertyNumber(env, name, self, value);
}
// Among the constructors here only quality arrives as int32_t and takes this overload.
void put(MethodEnv* env, ScriptObject* self, uint32_t name, int32_t value) {
  aotSetPropertyInt(env, name, self, value);
}
// Colours and the displacement map's two components come this way. A signed variable passed by
// mistake would silently choose the int overload instead.
void put(MethodEnv* env, ScriptObject* self, uint32_t name, uint32_t value) {
  aotSetPropertyUint(env, name, self, value);
}
// Used for type and mode. Unlike an object argument, a null String is not skipped: the setter runs
// and decides what null means.
void put(MethodEnv* env, ScriptObject* self, uint32_t name, String* value) {
  aotSetPropertyString(env, name, self, value);
}
// Named apart from put so that the call site picks the Boolean setter, not overload resolution on
// whatever type AotBool stands for.
void putFlag(MethodEnv* env, ScriptObject* self, uint32_t name, AotBool value) {
  aotSetPropertyBoolean(env, name, self, value);
}
// Objects only when given.
void putIfGiven(MethodEnv* env, ScriptObject* self, uint32_t name, ScriptObject* value) {
  // With null no setter runs at all, so the property keeps the value it had after constructBase.
  if (value) aotSetPropertyObject(env, name, self, value);
}

// The gradient filters' constructor, shared by both classes.
template <uint32_t Distance, uint32_t Angle, uint32_t Colors, uint32_t Alphas, uint32_t Ratios,
          uint32_t BlurX, uint32_t BlurY, uint32_t Strength, uint32_t Quality, uint32_t Type,
          uint32_t Knockout>
void constructGradient(MethodEnv* env, ScriptObject* self, double distance, double angle, ArrayObject* colors,
                       ArrayObject* alphas, ArrayObject* ratios, double blurX, double blurY, double strength,
                       int32_t quality, String* type, AotBool knockout) {
  // The names are template constants of one type, so two passed in the wrong order would still
  // compile and would send values to the wrong properties. The template list follows the parameter
  // order, with Strength before Quality, while the calls below run Quality first.
  constructBase(env, self);
  put(env, self, Distance, distance);
  put(env, self, Angle, angle);
  // Each array is tested by itself: with colors and alphas given and ratios null, the first two
  // are set and ratios is left alone. When all three are given, colors has to stay first, since
  // the other two setters work within the count it establishes.
  putIfGiven(env, self, Colors, colors);
  putIfGiven(env, self, Alphas, alphas);
  putIfGiven(env, self, Ratios, ratios);
  put(env, self, BlurX, blurX);
  put(env, self, BlurY, blurY);
  put(env, self, Quality, quality);
  put(env, self, Strength, strength);
  put(env, self, Type, type);
  putFlag(env, self, Knockout, knockout);
}

// new <className>(the properties of the names, read from self in order).
// The values are read in a braced list, so in order.
template <class... Names>
ScriptObject* cloneOf(MethodEnv* env, ScriptObject* self, uint32_t className, Names... names) {
  // The array's length comes from the number of names, one Atom for each. All getters have
  // finished before construction starts. The cast brings names of different declared types to the
  // uint32_t the helper takes.
  const std::array<Atom, sizeof...(Names)> values{aotGetPropertyAtom(env, uint32_t(names), self)...};
  // std::apply spreads the array into separate constructor arguments. For BlurFilter that is three
  // reads followed by new BlurFilter(blurX, blurY, quality); the longest list here, BevelFilter's,
  // has twelve. The new object runs its ordinary constructor, so the values pass through the
  // setters again, and an object property that reads as null is skipped there by putIfGiven.
  return std::apply([&](auto... v) { return constructByNameLong(env, className, v...); }, values);
}

// The parameter edge is the name of a Rectangle property such as left or bottom. The Rectangle
// stores Numbers, so the int read drops a fraction: an edge at 2.5 is reported as 2.
int32_t extension(MethodEnv* env, ScriptObject* self, uint32_t edge) {
  ScriptObject* area = aotGetPropertyObject(env, mn::ShaderFilter_get__extendBy, self);
  return aotGetPropertyInt(env, edge, area);
}

// With _extendBy at left 1, top 2, right 3, bottom 4, setting the right extension to 10 reads that
// Rectangle, changes its right edge and assigns 1, 2, 10, 4. Edge properties are used because
// setting a Rectangle's x would move its right edge as well, whereas setting left adjusts the
// width and keeps right in place.
void setExtension(MethodEnv* env, ScriptObject* self, uint32_t edge, int32_t value) {
  ScriptObject* area = aotGetPropertyObject(env, mn::ShaderFilter_get__extendBy, self);
  // Rectangle edges are Numbers, so the int is widened first; a double holds any int32_t exactly.
  aotSetPropertyNumber(env, edge, area, double(value));
  // Changing the Rectangle is not enough by itself: the assignment runs the filter's _extendBy
  // setter, which is how the filter is told of the new edge. Leaving it out would make the result
  // depend on whether the getter returned a copy.
  aotSetPropertyObject(env, mn::ShaderFilter_get__extendBy, self, area);
}

}  // namespace

// There is no strength here, so the setters simply follow the parameters.
Atom Methods::BlurFilter_ctor(MethodEnv* env, ScriptObject* self, double blurX, double blurY,
                              int32_t quality) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  put(env, self, mn::BlurFilter_get_blurX, blurX);
  put(env, self, mn::BlurFilter_get_blurY, blurY);
  put(env, self, mn::BlurFilter_get_quality, quality);
  return kAtomUndefined;
}

// Every argument is a number or a flag, so none is skipped and each setter runs once. The
// parameter list has strength before quality while the body sets quality first; callers and the
// clone below pass values in parameter order.
Atom Methods::DropShadowFilter_ctor(MethodEnv* env, ScriptObject* self, double distance, double angle,
                                    uint32_t color, double alpha, double blurX, double blurY, double strength,
                                    int32_t quality, AotBool inner, AotBool knockout, AotBool hideObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  put(env, self, mn::DropShadowFilter_get_distance, distance);
  put(env, self, mn::DropShadowFilter_get_angle, angle);
  put(env, self, mn::DropShadowFilter_get_color, color);
  put(env, self, mn::DropShadowFilter_get_alpha, alpha);
  put(env, self, mn::DropShadowFilter_get_blurX, blurX);
  put(env, self, mn::DropShadowFilter_get_blurY, blurY);
  // Quality goes ahead of strength here as in the glow, bevel and gradient constructors. Keep the
  // pair in this order when adding a property.
  put(env, self, mn::DropShadowFilter_get_quality, quality);
  put(env, self, mn::DropShadowFilter_get_strength, strength);
  putFlag(env, self, mn::DropShadowFilter_get_inner, inner);
  putFlag(env, self, mn::DropShadowFilter_get_knockout, knockout);
  putFlag(env, self, mn::DropShadowFilter_get_hideObject, hideObject);
  return kAtomUndefined;
}

// The same scheme as the drop shadow without distance, angle and hideObject. Here color and alpha
// come first.
Atom Methods::GlowFilter_ctor(MethodEnv* env, ScriptObject* self, uint32_t color, double alpha, double blurX,
                              double blurY, double strength, int32_t quality, AotBool inner,
                              AotBool knockout) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  put(env, self, mn::GlowFilter_get_color, color);
  put(env, self, mn::GlowFilter_get_alpha, alpha);
  put(env, self, mn::GlowFilter_get_blurX, blurX);
  put(env, self, mn::GlowFilter_get_blurY, blurY);
  put(env, self, mn::GlowFilter_get_quality, quality);
  put(env, self, mn::GlowFilter_get_strength, strength);
  putFlag(env, self, mn::GlowFilter_get_inner, inner);
  putFlag(env, self, mn::GlowFilter_get_knockout, knockout);
  return kAtomUndefined;
}

// Highlight and shadow each bring a colour and a separate alpha. The two pairs have identical
// types, so exchanging them would compile and merely swap the lit and the dark edge.
Atom Methods::BevelFilter_ctor(MethodEnv* env, ScriptObject* self, double distance, double angle,
                               uint32_t highlightColor, double highlightAlpha, uint32_t shadowColor,
                               double shadowAlpha, double blurX, double blurY, double strength,
                               int32_t quality, String* type, AotBool knockout) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  put(env, self, mn::BevelFilter_get_distance, distance);
  put(env, self, mn::BevelFilter_get_angle, angle);
  put(env, self, mn::BevelFilter_get_highlightColor, highlightColor);
  put(env, self, mn::BevelFilter_get_highlightAlpha, highlightAlpha);
  put(env, self, mn::BevelFilter_get_shadowColor, shadowColor);
  put(env, self, mn::BevelFilter_get_shadowAlpha, shadowAlpha);
  put(env, self, mn::BevelFilter_get_blurX, blurX);
  put(env, self, mn::BevelFilter_get_blurY, blurY);
  put(env, self, mn::BevelFilter_get_quality, quality);
  put(env, self, mn::BevelFilter_get_strength, strength);
  // A null type still reaches its setter, since only object arguments are filtered for null.
  put(env, self, mn::BevelFilter_get_type, type);
  putFlag(env, self, mn::BevelFilter_get_knockout, knockout);
  return kAtomUndefined;
}

// Both gradient classes take the same parameters and differ only in the property names, which the
// macro forms by pasting the class name: Class##_get_distance becomes
// GradientGlowFilter_get_distance. The names have to follow the template's order, strength before
// quality; the order of the setter calls is fixed inside constructGradient.
#define PLUMO_GRADIENT_CONSTRUCTOR(Class)                                                                 \
  Atom Methods::Class##_ctor(MethodEnv* env, ScriptObject* self, double distance, double angle,           \
                             ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios, double blurX, \
                             double blurY, double strength, int32_t quality, String* type,                \
                             AotBool knockout) {                                                          \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                  \
    constructGradient<mn::Class##_get_distance, mn::Class##_get_angle, mn::Class##_get_colors,            \
                      mn::Class##_get_alphas, mn::Class##_get_ratios, mn::Class##_get_blurX,              \
                      mn::Class##_get_blurY, mn::Class##_get_strength, mn::Class##_get_quality,           \
                      mn::Class##_get_type, mn::Class##_get_knockout>(env, self, distance, angle, colors, \
                                                                      alphas, ratios, blurX, blurY,       \
                                                                      strength, quality, type, knockout); \
    return kAtomUndefined;                                                                                \
  }
// Each use defines a complete constructor, so it stands without a semicolon. The macro is
// undefined right after its last use and cannot reach later code.
PLUMO_GRADIENT_CONSTRUCTOR(GradientGlowFilter)
PLUMO_GRADIENT_CONSTRUCTOR(GradientBevelFilter)
#undef PLUMO_GRADIENT_CONSTRUCTOR

Atom Methods::ColorMatrixFilter_ctor(MethodEnv* env, ScriptObject* self, ArrayObject* matrix) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // Constructing the filter without a matrix leaves the one it has from the base construction and
  // native defaults; no empty array is put in its place.
  putIfGiven(env, self, mn::ColorMatrixFilter_get_matrix, matrix);
  return kAtomUndefined;
}

Atom Methods::ConvolutionFilter_ctor(MethodEnv* env, ScriptObject* self, double matrixX, double matrixY,
                                     ArrayObject* matrix, double divisor, double bias, AotBool preserveAlpha,
                                     AotBool clamp, uint32_t color, double alpha) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  put(env, self, mn::ConvolutionFilter_get_matrixX, matrixX);
  put(env, self, mn::ConvolutionFilter_get_matrixY, matrixY);
  // The dimensions have to be in place by now: with matrixX 3 and matrixY 2 the kernel has 6
  // entries, and the array is copied into that size. Setting the matrix first would copy it
  // against the earlier dimensions. When it is null, the two dimensions are set all the same.
  putIfGiven(env, self, mn::ConvolutionFilter_get_matrix, matrix);
  put(env, self, mn::ConvolutionFilter_get_divisor, divisor);
  put(env, self, mn::ConvolutionFilter_get_bias, bias);
  putFlag(env, self, mn::ConvolutionFilter_get_preserveAlpha, preserveAlpha);
  putFlag(env, self, mn::ConvolutionFilter_get_clamp, clamp);
  // These two describe the substitute colour for pixels outside the source image, which counts
  // when clamp is false. They are set whatever clamp says, so turning clamp off later finds them
  // in place.
  put(env, self, mn::ConvolutionFilter_get_color, color);
  put(env, self, mn::ConvolutionFilter_get_alpha, alpha);
  return kAtomUndefined;
}

// The map and its point are tested separately, so a filter can be built with either, both or
// neither and have the missing one assigned later. The remaining arguments are set in every case.
Atom Methods::DisplacementMapFilter_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* mapBitmap,
                                         ScriptObject* mapPoint, uint32_t componentX, uint32_t componentY,
                                         double scaleX, double scaleY, String* mode, uint32_t color,
                                         double alpha) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  putIfGiven(env, self, mn::DisplacementMapFilter_get_mapBitmap, mapBitmap);
  putIfGiven(env, self, mn::DisplacementMapFilter_get_mapPoint, mapPoint);
  put(env, self, mn::DisplacementMapFilter_get_componentX, componentX);
  put(env, self, mn::DisplacementMapFilter_get_componentY, componentY);
  put(env, self, mn::DisplacementMapFilter_get_scaleX, scaleX);
  put(env, self, mn::DisplacementMapFilter_get_scaleY, scaleY);
  // A String goes to its setter even when null, unlike mapBitmap and mapPoint above.
  put(env, self, mn::DisplacementMapFilter_get_mode, mode);
  put(env, self, mn::DisplacementMapFilter_get_color, color);
  put(env, self, mn::DisplacementMapFilter_get_alpha, alpha);
  return kAtomUndefined;
}

Atom Methods::ShaderFilter_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* shader) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // Without a shader the filter is still constructed, and script can assign the property
  // afterwards.
  putIfGiven(env, self, mn::ShaderFilter_get_shader, shader);
  return kAtomUndefined;
}

// One use defines the getter and the setter of one side. Side becomes part of the method name, as
// in ShaderFilter_get_leftExtension, and edge picks the Rectangle property, as in
// Rectangle_get_left. Both halves use the same edge name, so a value written to a side is read
// back from that side.
#define PLUMO_SHADER_EXTENSION(Side, edge)                                                          \
  int32_t Methods::ShaderFilter_get_##Side##Extension(MethodEnv* env, ScriptObject* self) {         \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                            \
    return extension(env, self, mn::Rectangle_get_##edge);                                          \
  }                                                                                                 \
  void Methods::ShaderFilter_set_##Side##Extension(MethodEnv* env, ScriptObject* self, int32_t v) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                            \
    setExtension(env, self, mn::Rectangle_get_##edge, v);                                           \
  }
// The two arguments are equal in all four uses. A mismatch such as (left, right) would compile and
// tie the left extension to the right edge.
PLUMO_SHADER_EXTENSION(left, left)
PLUMO_SHADER_EXTENSION(top, top)
PLUMO_SHADER_EXTENSION(right, right)
PLUMO_SHADER_EXTENSION(bottom, bottom)
#undef PLUMO_SHADER_EXTENSION

ScriptObject* Methods::BitmapFilter_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

// The clones, each with its properties in parameter order.
#define PLUMO_FILTER_CLONE(Class, ...)                                       \
  ScriptObject* Methods::Class##_clone(MethodEnv* env, ScriptObject* self) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                     \
    return cloneOf(env, self, mn::Class, __VA_ARGS__);                       \
  }
// Spells out a property's name id: PLUMO_P(BlurFilter, blurX) becomes mn::BlurFilter_get_blurX.
// The class has to be repeated for each property, because the ids are separate for each filter
// class.
#define PLUMO_P(Class, name) mn::Class##_get_##name
// In these lists the order is that of the constructor's parameters, not that of its setter calls,
// so strength stands before quality. The values travel as Atoms by position: swapping the two
// would compile, and a filter with strength 1 and quality 3 would be cloned with strength 3 and
// quality 1. A parameter added to a constructor needs its property at the same place in the list,
// or the clone loses that value.
PLUMO_FILTER_CLONE(BevelFilter, PLUMO_P(BevelFilter, distance), PLUMO_P(BevelFilter, angle),
                   PLUMO_P(BevelFilter, highlightColor), PLUMO_P(BevelFilter, highlightAlpha),
                   PLUMO_P(BevelFilter, shadowColor), PLUMO_P(BevelFilter, shadowAlpha),
                   PLUMO_P(BevelFilter, blurX), PLUMO_P(BevelFilter, blurY), PLUMO_P(BevelFilter, strength),
                   PLUMO_P(BevelFilter, quality), PLUMO_P(BevelFilter, type), PLUMO_P(BevelFilter, knockout))
PLUMO_FILTER_CLONE(BlurFilter, PLUMO_P(BlurFilter, blurX), PLUMO_P(BlurFilter, blurY),
                   PLUMO_P(BlurFilter, quality))
PLUMO_FILTER_CLONE(ColorMatrixFilter, PLUMO_P(ColorMatrixFilter, matrix))
PLUMO_FILTER_CLONE(ConvolutionFilter, PLUMO_P(ConvolutionFilter, matrixX),
                   PLUMO_P(ConvolutionFilter, matrixY), PLUMO_P(ConvolutionFilter, matrix),
                   PLUMO_P(ConvolutionFilter, divisor), PLUMO_P(ConvolutionFilter, bias),
                   PLUMO_P(ConvolutionFilter, preserveAlpha), PLUMO_P(ConvolutionFilter, clamp),
                   PLUMO_P(ConvolutionFilter, color), PLUMO_P(ConvolutionFilter, alpha))
PLUMO_FILTER_CLONE(DisplacementMapFilter, PLUMO_P(DisplacementMapFilter, mapBitmap),
                   PLUMO_P(DisplacementMapFilter, mapPoint), PLUMO_P(DisplacementMapFilter, componentX),
                   PLUMO_P(DisplacementMapFilter, componentY), PLUMO_P(DisplacementMapFilter, scaleX),
                   PLUMO_P(DisplacementMapFilter, scaleY), PLUMO_P(DisplacementMapFilter, mode),
                   PLUMO_P(DisplacementMapFilter, color), PLUMO_P(DisplacementMapFilter, alpha))
PLUMO_FILTER_CLONE(DropShadowFilter, PLUMO_P(DropShadowFilter, distance), PLUMO_P(DropShadowFilter, angle),
                   PLUMO_P(DropShadowFilter, color), PLUMO_P(DropShadowFilter, alpha),
                   PLUMO_P(DropShadowFilter, blurX), PLUMO_P(DropShadowFilter, blurY),
                   PLUMO_P(DropShadowFilter, strength), PLUMO_P(DropShadowFilter, quality),
                   PLUMO_P(DropShadowFilter, inner), PLUMO_P(DropShadowFilter, knockout),
                   PLUMO_P(DropShadowFilter, hideObject))
PLUMO_FILTER_CLONE(GlowFilter, PLUMO_P(GlowFilter, color), PLUMO_P(GlowFilter, alpha),
                   PLUMO_P(GlowFilter, blurX), PLUMO_P(GlowFilter, blurY), PLUMO_P(GlowFilter, strength),
                   PLUMO_P(GlowFilter, quality), PLUMO_P(GlowFilter, inner), PLUMO_P(GlowFilter, knockout))
#define PLUMO_GRADIENT_CLONE(Class)                                                                  \
  PLUMO_FILTER_CLONE(Class, PLUMO_P(Class, distance), PLUMO_P(Class, angle), PLUMO_P(Class, colors), \
                     PLUMO_P(Class, alphas), PLUMO_P(Class, ratios), PLUMO_P(Class, blurX),          \
                     PLUMO_P(Class, blurY), PLUMO_P(Class, strength), PLUMO_P(Class, quality),       \
                     PLUMO_P(Class, type), PLUMO_P(Class, knockout))
PLUMO_GRADIENT_CLONE(GradientBevelFilter)
PLUMO_GRADIENT_CLONE(GradientGlowFilter)
#undef PLUMO_GRADIENT_CLONE
#undef PLUMO_P
#undef PLUMO_FILTER_CLONE

}  // namespace velmora::abc::player
