// Viewport3D: a perspective projection from the 3D display space of a
// subtree (device sub-pixels of the stage, the eye at the origin looking
// along +z) to device sub-pixels, made from a field of view, the projected
// area and the stage's pixel-to-device matrix. A display object's
// properties record owns the one it was given (its perspectiveProjection);
// the stage's is made the first time a descendant asks for one.
//
// Invariant: projection matches the other fields while computed is set;
// compute runs once after each construction (the constructors leave
// computed clear so the first caller's sizes win). Whatever the inputs
// (NaN, zero sizes, a field of view of 0 or 180 degrees), the matrices hold
// finite values.
#pragma once

#include <cstdint>

#include "player/display/DisplayRoles.h"
#include "player/display/geometry/Matrix3D.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Surface3D.h"

namespace player {

inline constexpr double kDefaultFieldOfViewDegrees = 55.0;
inline constexpr double kDegreesToRadians = 0.017453292519943295;

class Viewport3D final : public DisplayPart {
 public:
  // From a field of view in degrees and a rectangle in twips (the centre
  // is the rectangle's middle, in pixels from its top-left).
  Viewport3D(double fieldOfViewDegrees, const MATRIX& pixelMatrix, float factor, const SRECT& rect);
  // A copy of other (made current for its own size at the float identity),
  // or the default projection without one: 55 degrees, factor 4, a square
  // of 1000 device sub-pixels on each side of the centre (250, 250).
  explicit Viewport3D(const Viewport3D* other);
  ~Viewport3D() override = default;

  // Makes projection current for an area of widthTwips x heightTwips at
  // factor seen through pixelMatrix; nothing while computed is set.
  void compute(int32_t widthTwips, int32_t heightTwips, float factor, const MATRIX& pixelMatrix);
  // Each vector (x, y, z, w) becomes itself times projection.
  void projectVectors(Vector4* vectors, int32_t count) const;
  // The ray scales of the perspective mapping: (f / P00, -P20 / f,
  // f / P11, -P21 / f) with f the factor (0 where a divisor is 0).
  void rayScales(float out[4]) const;

  Matrix3D projection{};
  float factor = 4;
  int32_t halfWidth = 0, halfHeight = 0;
  float centreX = 0, centreY = 0;
  float centreXScaled = 0, centreYScaled = 0;
  double fieldOfView = kDefaultFieldOfViewDegrees * kDegreesToRadians;
  float focalLength = 0;
  Matrix3D baseProjection{};
  // The near plane's distance in twips (0: the eye's own plane) and a far
  // value kept for the script side.
  float nearDistance = 0, farDistance = 0;
  uint8_t computed = 0;
  // The z range the bounds computations saw; its owner resets it.
  render::ProjectedZRange zRange;
};

}  // namespace player
