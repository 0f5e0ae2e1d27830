// The Number slots of Point, Rectangle, Matrix, Vector3D and ColorTransform,
// which compiled bodies and native code (filters, shaders, display bounds,
// transforms and colour transforms)
// read and write in place, and the Number-to-String text of their toString
// forms.
//
// Invariant: each class's slots are consecutive Numbers in declaration order
// (x, y; x, y, width, height; a, b, c, d, tx, ty; x, y, z, w; the four
// multipliers, then the four offsets) starting at the
// first byte of the class's own slots. The assertions below check it against
// the generated ids and offsets, so a reordered declaration fails to compile
// here rather than corrupting what a native reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/geom/Vector3D.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::abc::player {

// ---- the slot contract ----

// Whether the slots of the ids and offsets are consecutive Numbers from the
// start of the class's own slots.
template <size_t N>
constexpr bool numbersInDeclaredOrder(const uint32_t (&ids)[N], const uint32_t (&offsets)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (ids[i] != ids[0] + i || offsets[i] != i * sizeof(double)) return false;
  return ids[0] == 1;
}
static_assert(numbersInDeclaredOrder({slot::Point_x, slot::Point_y},
                                     {slotOffset::Point_x, slotOffset::Point_y}));
static_assert(numbersInDeclaredOrder({slot::Rectangle_x, slot::Rectangle_y, slot::Rectangle_width,
                                      slot::Rectangle_height},
                                     {slotOffset::Rectangle_x, slotOffset::Rectangle_y,
                                      slotOffset::Rectangle_width, slotOffset::Rectangle_height}));
static_assert(numbersInDeclaredOrder({slot::Matrix_a, slot::Matrix_b, slot::Matrix_c, slot::Matrix_d,
                                      slot::Matrix_tx, slot::Matrix_ty},
                                     {slotOffset::Matrix_a, slotOffset::Matrix_b, slotOffset::Matrix_c,
                                      slotOffset::Matrix_d, slotOffset::Matrix_tx, slotOffset::Matrix_ty}));
static_assert(numbersInDeclaredOrder({slot::Vector3D_x, slot::Vector3D_y, slot::Vector3D_z, slot::Vector3D_w},
                                     {slotOffset::Vector3D_x, slotOffset::Vector3D_y, slotOffset::Vector3D_z,
                                      slotOffset::Vector3D_w}));
static_assert(numbersInDeclaredOrder(
    {slot::ColorTransform_redMultiplier, slot::ColorTransform_greenMultiplier,
     slot::ColorTransform_blueMultiplier, slot::ColorTransform_alphaMultiplier,
     slot::ColorTransform_redOffset, slot::ColorTransform_greenOffset, slot::ColorTransform_blueOffset,
     slot::ColorTransform_alphaOffset},
    {slotOffset::ColorTransform_redMultiplier, slotOffset::ColorTransform_greenMultiplier,
     slotOffset::ColorTransform_blueMultiplier, slotOffset::ColorTransform_alphaMultiplier,
     slotOffset::ColorTransform_redOffset, slotOffset::ColorTransform_greenOffset,
     slotOffset::ColorTransform_blueOffset, slotOffset::ColorTransform_alphaOffset}));

// The fields of each class by their generated offsets.
namespace pt {
enum Field : uint32_t { x = slotOffset::Point_x, y = slotOffset::Point_y };
}
namespace rc {
enum Field : uint32_t {
  x = slotOffset::Rectangle_x,
  y = slotOffset::Rectangle_y,
  width = slotOffset::Rectangle_width,
  height = slotOffset::Rectangle_height
};
}
namespace mx {
enum Field : uint32_t {
  a = slotOffset::Matrix_a,
  b = slotOffset::Matrix_b,
  c = slotOffset::Matrix_c,
  d = slotOffset::Matrix_d,
  tx = slotOffset::Matrix_tx,
  ty = slotOffset::Matrix_ty
};
}
namespace v3 {
enum Field : uint32_t {
  x = slotOffset::Vector3D_x,
  y = slotOffset::Vector3D_y,
  z = slotOffset::Vector3D_z,
  w = slotOffset::Vector3D_w
};
}
namespace ct {
enum Field : uint32_t {
  redMultiplier = slotOffset::ColorTransform_redMultiplier,
  greenMultiplier = slotOffset::ColorTransform_greenMultiplier,
  blueMultiplier = slotOffset::ColorTransform_blueMultiplier,
  alphaMultiplier = slotOffset::ColorTransform_alphaMultiplier,
  redOffset = slotOffset::ColorTransform_redOffset,
  greenOffset = slotOffset::ColorTransform_greenOffset,
  blueOffset = slotOffset::ColorTransform_blueOffset,
  alphaOffset = slotOffset::ColorTransform_alphaOffset
};
}

// The Number slots of one object of the class whose first slot has the id,
// in place. The object's own traits place that slot (a subclass keeps its
// base's slots where the base has them, and a native part moves them all),
// the generated offsets the rest. The object must not be null.
template <class FieldT, uint32_t FirstSlot>
class NumberSlots {
 public:
  explicit NumberSlots(ScriptObject* object)
      : m_start(reinterpret_cast<char*>(object) +
                object->traits()->getTraitsBindings()->slotOffset(FirstSlot - 1)) {}
  double operator[](FieldT field) const { return aotGetSlot<double>(m_start, field); }
  void set(FieldT field, double value) const { aotSetSlot(m_start, field, value); }

 private:
  char* m_start;
};
using PointSlots = NumberSlots<pt::Field, slot::Point_x>;
using RectangleSlots = NumberSlots<rc::Field, slot::Rectangle_x>;
using MatrixSlots = NumberSlots<mx::Field, slot::Matrix_a>;
using Vector3DSlots = NumberSlots<v3::Field, slot::Vector3D_x>;
using ColorTransformSlots = NumberSlots<ct::Field, slot::ColorTransform_redMultiplier>;

// ---- what the geometry bodies share ----

// new Point(x, y) of the global Point class, found by name.
inline ScriptObject* newPoint(MethodEnv* env, double x, double y) {
  return constructByName(env, mn::Point, x, y);
}

// A toString form: each row's piece (the block's string of the index) and
// then its Number in the virtual machine's Number-to-String form, in order,
// then the closing piece.
struct TextPiece {
  uint32_t text;
  double value;
};
String* numbersText(MethodEnv* env, std::initializer_list<TextPiece> pieces, uint32_t end);

}  // namespace velmora::abc::player
