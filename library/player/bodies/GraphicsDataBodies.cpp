// The compiled members of the graphics data records: constructors that
// store their arguments, the mode-string setters (their getters are
// generated slot reads) and GraphicsPath's drawing methods, which append a
// command and its coordinates to the path's two vectors.
// Invariant: a mode string is accepted only when it equals one of its
// table's texts (case-sensitive; null never); a setter checks before it
// stores, so a refused value (ArgumentError 2008 naming the property, raised
// through Error.throwError) keeps the old one.
#include <array>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/bodies/TypedVectors.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/GraphicsData.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The accepted texts of each mode property (block strings) and the name
// the refusal reports.
struct Mode {
  // count says how many entries of accepted are in use. The unused ones are zero-filled by
  // aggregate initialisation and would otherwise be taken for block string 0: kWinding uses two of
  // its four.
  uint32_t name;
  uint32_t count;
  std::array<uint32_t, 4> accepted;
};
// A count has to match the number of texts beside it. If it is too small, the last texts are
// refused; if too large, the scan compares with block string 0.
constexpr Mode kWinding{str::winding, 2, {str::evenOdd, str::nonZero}};
constexpr Mode kCulling{str::culling, 3, {str::none, str::positive, str::negative}};
constexpr Mode kGradientType{str::type, 2, {str::linear, str::radial}};
// Four texts fill the array; a fifth accepted value would need a larger array as well as a larger
// count.
constexpr Mode kSpreadMethod{str::spreadMethod, 4, {str::none, str::pad, str::reflect, str::repeat}};
constexpr Mode kInterpolationMethod{str::interpolationMethod, 2, {str::linearRGB, str::rgb}};
constexpr Mode kScaleMode{str::scaleMode, 4, {str::normal, str::none, str::vertical, str::horizontal}};
constexpr Mode kCaps{str::caps, 3, {str::none, str::round, str::square}};
constexpr Mode kJoints{str::joints, 3, {str::bevel, str::miter, str::round}};

// Returns on the first match; a null value skips the scan. Whatever reaches the last line is
// refused there, and setMode relies on that call not returning normally, because it stores right
// after the check.
void checkMode(MethodEnv* env, const Mode& mode, String* value) {
  if (value) {
    for (uint32_t i = 0; i < mode.count; ++i)
      if (value->equals(blockString(env, mode.accepted[i]))) return;
  }
  throwErrorByName(env, mn::ArgumentError, 2008, blockString(env, mode.name));
}

// The setter of a mode property: checked, then stored in its slot.
void setMode(MethodEnv* env, ScriptObject* self, const Mode& mode, uint32_t slotId, String* value) {
  checkMode(env, mode, value);
  storeSlot(self, slotId, stringAtom(value));
}

// GraphicsPath's vector of the slot, made (empty, of the element type)
// when it holds null.
ScriptObject* pathVector(MethodEnv* env, ScriptObject* path, uint32_t slotId, uint32_t element) {
  // The slot is read by its zero-based index but written through storeSlot with the one-based id.
  const Atom held = path->getSlotAtom(slotId - 1);
  if (!atomIsNull(held)) return static_cast<ScriptObject*>(atomPtr(held));
  ScriptObject* made = newVectorOf(env, element, 0);
  // Storing the new vector in the path lets the next step append to the same one, and
  // drawPathObject of Graphics finds it in this slot when the path is replayed.
  storeSlot(path, slotId, made->asAtom());
  return made;
}

// One drawing step: both vectors made first, then the command appended,
// then the coordinates in one push (so a fixed data vector's refusal
// leaves the command in place).
template <class... Numbers>
void appendStep(MethodEnv* env, ScriptObject* path, int32_t command, Numbers... coordinates) {
  // For a path built without vectors, moveTo(10, 20) followed by lineTo(30, 40) leaves the
  // commands 1, 2 and the data 10, 20, 30, 40. The pairing rests on order alone, so a command must
  // get exactly the number of coordinates its kind calls for.
  ScriptObject* commands = pathVector(env, path, slot::GraphicsPath_commands, mn::int_);
  ScriptObject* data = pathVector(env, path, slot::GraphicsPath_data, mn::Number);
  callByName<K::kVoid>(env, mn::AS3__push, commands, command);
  // The cast makes Numbers of the int zeros that the wide steps pass; the pack expands into one
  // push with two or four values.
  callByName<K::kVoid>(env, mn::AS3__push, data, double(coordinates)...);
}

}  // namespace

// Null vectors are accepted, since pathVector makes them at the first drawing step. winding goes
// through setMode and so is checked before it is stored, unlike the modes in the other
// constructors here; the vectors are already stored when a bad one is refused.
Atom Methods::GraphicsPath_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* commands,
                                ScriptObject* data, String* winding) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::GraphicsPath_commands, objectAtom(commands));
  storeSlot(self, slot::GraphicsPath_data, objectAtom(data));
  setMode(env, self, kWinding, slot::GraphicsPath__winding, winding);
  return kAtomUndefined;
}

void Methods::GraphicsPath_set_winding(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kWinding, slot::GraphicsPath__winding, value);
}

void Methods::GraphicsPath_moveTo(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  appendStep(env, self, 1, x, y);
}

void Methods::GraphicsPath_lineTo(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  appendStep(env, self, 2, x, y);
}

void Methods::GraphicsPath_curveTo(MethodEnv* env, ScriptObject* self, double controlX, double controlY,
                                   double anchorX, double anchorY) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The control point precedes the anchor, so curveTo(1, 2, 3, 4) appends command 3 and the data
  // 1, 2, 3, 4.
  appendStep(env, self, 3, controlX, controlY, anchorX, anchorY);
}

void Methods::GraphicsPath_wideMoveTo(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Two zeros take the place of the control point, so the step has four coordinates like curveTo:
  // wideMoveTo(10, 20) appends command 4 and the data 0, 0, 10, 20.
  appendStep(env, self, 4, 0, 0, x, y);
}

void Methods::GraphicsPath_wideLineTo(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  appendStep(env, self, 5, 0, 0, x, y);
}

Atom Methods::GraphicsTrianglePath_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* vertices,
                                        ScriptObject* indices, ScriptObject* uvtData, String* culling) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::GraphicsTrianglePath_vertices, objectAtom(vertices));
  storeSlot(self, slot::GraphicsTrianglePath_indices, objectAtom(indices));
  storeSlot(self, slot::GraphicsTrianglePath_uvtData, objectAtom(uvtData));
  // The slot is written before the check, the reverse of setMode. A refused culling still throws
  // out of the constructor, so the new expression hands no record to the script.
  storeSlot(self, slot::GraphicsTrianglePath__culling, stringAtom(culling));
  checkMode(env, kCulling, culling);
  return kAtomUndefined;
}

void Methods::GraphicsTrianglePath_set_culling(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kCulling, slot::GraphicsTrianglePath__culling, value);
}

Atom Methods::GraphicsSolidFill_ctor(MethodEnv* env, ScriptObject* self, uint32_t color, double alpha) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  // The colour is kept unsigned: 4294967295 stays that number rather than becoming -1. Neither it
  // nor alpha is checked for range here.
  storeSlot(self, slot::GraphicsSolidFill_color, core->uintToAtom(color));
  storeSlot(self, slot::GraphicsSolidFill_alpha, core->doubleToAtom(alpha));
  return kAtomUndefined;
}

Atom Methods::GraphicsGradientFill_ctor(MethodEnv* env, ScriptObject* self, String* type, ArrayObject* colors,
                                        ArrayObject* alphas, ArrayObject* ratios, Atom matrix,
                                        Atom spreadMethod, String* interpolationMethod,
                                        double focalPointRatio) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::GraphicsGradientFill__type, stringAtom(type));
  storeSlot(self, slot::GraphicsGradientFill_colors, objectAtom(colors));
  storeSlot(self, slot::GraphicsGradientFill_alphas, objectAtom(alphas));
  storeSlot(self, slot::GraphicsGradientFill_ratios, objectAtom(ratios));
  // matrix arrives untyped and is coerced to Matrix here. If that throws, the type and the three
  // arrays are already stored but nothing after them is.
  storeSlot(self, slot::GraphicsGradientFill_matrix,
            objectAtom(builtin::coercedTo(env, cls::Matrix, matrix)));
  // Converted once, so the text stored is the very one checked below.
  String* spread = builtin::stringOrNull(env, spreadMethod);
  storeSlot(self, slot::GraphicsGradientFill__spreadMethod, stringAtom(spread));
  storeSlot(self, slot::GraphicsGradientFill__interpolationMethod, stringAtom(interpolationMethod));
  storeSlot(self, slot::GraphicsGradientFill_focalPointRatio, env->core()->doubleToAtom(focalPointRatio));
  // The checks run in this order after the slots are filled, so when type and spreadMethod are
  // both wrong the error names type.
  checkMode(env, kGradientType, type);
  checkMode(env, kSpreadMethod, spread);
  checkMode(env, kInterpolationMethod, interpolationMethod);
  return kAtomUndefined;
}

void Methods::GraphicsGradientFill_set_type(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kGradientType, slot::GraphicsGradientFill__type, value);
}

void Methods::GraphicsGradientFill_set_spreadMethod(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kSpreadMethod, slot::GraphicsGradientFill__spreadMethod, value);
}

void Methods::GraphicsGradientFill_set_interpolationMethod(MethodEnv* env, ScriptObject* self,
                                                           String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kInterpolationMethod, slot::GraphicsGradientFill__interpolationMethod, value);
}

Atom Methods::GraphicsBitmapFill_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* bitmapData,
                                      ScriptObject* matrix, AotBool repeat, AotBool smooth) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::GraphicsBitmapFill_bitmapData, objectAtom(bitmapData));
  storeSlot(self, slot::GraphicsBitmapFill_matrix, objectAtom(matrix));
  // flagAtom gives the Boolean form that flagSlot compares with the true atom at the replay.
  storeSlot(self, slot::GraphicsBitmapFill_repeat, flagAtom(repeat));
  storeSlot(self, slot::GraphicsBitmapFill_smooth, flagAtom(smooth));
  return kAtomUndefined;
}

// Neither argument is checked; a null shader or matrix is read back as null at the replay and
// reaches beginShaderFill or lineShaderStyle as such.
Atom Methods::GraphicsShaderFill_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* shader,
                                      ScriptObject* matrix) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::GraphicsShaderFill_shader, objectAtom(shader));
  storeSlot(self, slot::GraphicsShaderFill_matrix, objectAtom(matrix));
  return kAtomUndefined;
}

Atom Methods::GraphicsStroke_ctor(MethodEnv* env, ScriptObject* self, double thickness, AotBool pixelHinting,
                                  String* scaleMode, String* caps, String* joints, double miterLimit,
                                  ScriptObject* fill) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::GraphicsStroke_thickness, core->doubleToAtom(thickness));
  storeSlot(self, slot::GraphicsStroke_pixelHinting, flagAtom(pixelHinting));
  storeSlot(self, slot::GraphicsStroke__caps, stringAtom(caps));
  storeSlot(self, slot::GraphicsStroke__joints, stringAtom(joints));
  storeSlot(self, slot::GraphicsStroke_miterLimit, core->doubleToAtom(miterLimit));
  storeSlot(self, slot::GraphicsStroke__scaleMode, stringAtom(scaleMode));
  // fill is stored without a check, null included; beginStrokeObject sorts out at the replay what
  // it can use.
  storeSlot(self, slot::GraphicsStroke_fill, objectAtom(fill));
  // The order of the checks differs from the order of the stores: a bad scaleMode is reported
  // ahead of bad caps or joints.
  checkMode(env, kScaleMode, scaleMode);
  checkMode(env, kCaps, caps);
  checkMode(env, kJoints, joints);
  return kAtomUndefined;
}

// The replay reads caps through its getter each time, so a new value takes effect at the next
// drawGraphicsData.
void Methods::GraphicsStroke_set_caps(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kCaps, slot::GraphicsStroke__caps, value);
}

void Methods::GraphicsStroke_set_joints(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kJoints, slot::GraphicsStroke__joints, value);
}

void Methods::GraphicsStroke_set_scaleMode(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setMode(env, self, kScaleMode, slot::GraphicsStroke__scaleMode, value);
}

}  // namespace velmora::abc::player
