/*
 * Turns script geometry objects into the integer records the renderer works with. A caller first
 * gets a plain object pointer from geometryValue, which refuses values of the wrong class, and
 * then hands it to one of the conversions. These open a NumberSlots view on the object, read
 * doubles out of its memory and pass them through the small rounding helpers at the top.
 * Rectangles share roundedEdges except for the truncating form, and both matrix forms share
 * matrixWithScale, so the variants differ only in their scale. No state is kept between calls, and
 * the records are returned by value.
 */
#include "binding/geom/GeometryConversions.h"

#include <cmath>
#include <cstring>

#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

// The product is formed before truncation, so parts of a pixel survive: 1.26 gives 25.2 and then
// 25, while -0.99 gives -19.8 and then -19.
int32_t truncateToTwips(double pixels) { return doubleToInt32(pixels * 20.0); }

int32_t truncateToInteger(double value) { return doubleToInt32(value); }

int32_t roundHalfToEven(double value) {
  // nearbyint rounds in the default mode, to nearest with ties to even.
  return doubleToInt32(std::nearbyint(value));
}

// 0.5 gives 128 and 1.0 gives 256. The 16-bit result holds fractions from -128 up to just under
// 128; 128.0 gives 32768, which wraps to -32768.
int16_t truncateToFixed8(double fraction) { return truncateToInt16(fraction * 256.0); }

int16_t truncateToInt16(double value) { return int16_t(doubleToInt32(value)); }

// The conversions below test neither for null nor for the class, so they must be given a non-null
// result of this call made with the matching class id.
ScriptObject* geometryValue(PlayerToplevel* toplevel, Atom value, uint32_t classId) {
  if (!atomIsObject(value) || atomIsNull(value) || !toplevel->isInstanceOfClassId(value, classId))
    return nullptr;
  return static_cast<ScriptObject*>(atomPtr(value));
}

namespace {

// The Number slots of a geometry value: the start of its class's new slots
// (a subclass keeps them where the class put them) and the generated
// offsets from there.
class NumberSlots {
 public:
  // The start comes from the traits of the class named by classId, not from the object's own
  // traits, so an instance of a subclass is read at the same place.
  NumberSlots(PlayerToplevel* toplevel, ScriptObject* object, uint32_t classId)
      : m_start(reinterpret_cast<const uint8_t*>(object) +
                toplevel->instanceTraitsById(classId)->getTraitsBindings()->newSlotStart()) {}
  double operator[](uint32_t offset) const {
    double value;
    // Copying the bytes reads the double without assuming anything about alignment or aliasing of
    // the object's memory.
    std::memcpy(&value, m_start + offset, sizeof value);
    return value;
  }

 private:
  const uint8_t* m_start;
};

// linearScale touches only a to d; the translation is turned into twips whatever the scale. With a
// = 1 and tx = 10, a scale of 1 gives 1 and 200, a scale of 20 gives 20 and 200.
player::MATRIX matrixWithScale(PlayerToplevel* toplevel, ScriptObject* matrix,
                               const player::PlayerVersion* player, double linearScale) {
  const NumberSlots m(toplevel, matrix, p::cls::Matrix);
  player::MATRIX out;
  // Must come first: matrixSetFromDoubles is not given the player version, so this is the only
  // step that passes it on to the record.
  player::matrixSetIdentity(&out, player);
  player::matrixSetFromDoubles(
      &out, m[p::slotOffset::Matrix_a] * linearScale, m[p::slotOffset::Matrix_b] * linearScale,
      m[p::slotOffset::Matrix_c] * linearScale, m[p::slotOffset::Matrix_d] * linearScale,
      truncateToTwips(m[p::slotOffset::Matrix_tx]), truncateToTwips(m[p::slotOffset::Matrix_ty]));
  return out;
}

}  // namespace

namespace {

// The edges x, x + width, y, y + height, each times the scale and then
// rounded ties to even.
player::SRECT roundedEdges(PlayerToplevel* toplevel, ScriptObject* rectangle, double scale) {
  const NumberSlots r(toplevel, rectangle, p::cls::Rectangle);
  const double x = r[p::slotOffset::Rectangle_x], y = r[p::slotOffset::Rectangle_y];
  // Far edges are rounded from the full sum, not from a rounded width, so the size can differ from
  // the width: x = 0.5 and width = 1 give edges 0 and 2.
  return {roundHalfToEven(x * scale), roundHalfToEven((x + r[p::slotOffset::Rectangle_width]) * scale),
          roundHalfToEven(y * scale), roundHalfToEven((y + r[p::slotOffset::Rectangle_height]) * scale)};
}

}  // namespace

player::SRECT rectangleToPixelRect(PlayerToplevel* toplevel, ScriptObject* rectangle) {
  return roundedEdges(toplevel, rectangle, 1.0);
}

player::SRECT rectangleToTwipsRect(PlayerToplevel* toplevel, ScriptObject* rectangle) {
  return roundedEdges(toplevel, rectangle, 20.0);
}

player::SRECT rectangleToTruncatedPixelRect(PlayerToplevel* toplevel, ScriptObject* rectangle) {
  const NumberSlots r(toplevel, rectangle, p::cls::Rectangle);
  const double x = r[p::slotOffset::Rectangle_x], y = r[p::slotOffset::Rectangle_y];
  // Truncation pulls edges on both sides of zero towards it: x = -0.5 with width 1 gives 0 and 0,
  // an empty span.
  return {truncateToInteger(x), truncateToInteger(x + r[p::slotOffset::Rectangle_width]),
          truncateToInteger(y), truncateToInteger(y + r[p::slotOffset::Rectangle_height])};
}

player::SPOINT pointToPixels(PlayerToplevel* toplevel, ScriptObject* point) {
  const NumberSlots s(toplevel, point, p::cls::Point);
  return {truncateToInteger(s[p::slotOffset::Point_x]), truncateToInteger(s[p::slotOffset::Point_y])};
}

player::MATRIX matrixToDisplayMatrix(PlayerToplevel* toplevel, ScriptObject* matrix,
                                     const player::PlayerVersion* player) {
  return matrixWithScale(toplevel, matrix, player, 1.0);
}

player::MATRIX matrixToBitmapMatrix(PlayerToplevel* toplevel, ScriptObject* matrix,
                                    const player::PlayerVersion* player) {
  return matrixWithScale(toplevel, matrix, player, 20.0);
}

player::ColorTransform colorTransformToRecord(PlayerToplevel* toplevel, ScriptObject* colorTransform) {
  using namespace player;
  const NumberSlots s(toplevel, colorTransform, p::cls::ColorTransform);
  struct Channel {
    ColorChannel channel;
    uint32_t multiplier, offset;
  };
  // Each row names its own channel, which indexes the pairs below, so the order of the rows does
  // not matter.
  static constexpr Channel kChannels[] = {
      {kRedChannel, p::slotOffset::ColorTransform_redMultiplier, p::slotOffset::ColorTransform_redOffset},
      {kGreenChannel, p::slotOffset::ColorTransform_greenMultiplier,
       p::slotOffset::ColorTransform_greenOffset},
      {kBlueChannel, p::slotOffset::ColorTransform_blueMultiplier, p::slotOffset::ColorTransform_blueOffset},
      {kAlphaChannel, p::slotOffset::ColorTransform_alphaMultiplier,
       p::slotOffset::ColorTransform_alphaOffset}};
  ColorTransform out{};
  for (const Channel& c : kChannels)
    out.pairs[c.channel] = {truncateToFixed8(s[c.multiplier]), truncateToInt16(s[c.offset])};
  // Runs last because the flags describe the pairs just stored.
  colorTransformUpdateFlags(&out);
  return out;
}

}  // namespace velmora
