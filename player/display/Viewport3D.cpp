// The perspective projection of a subtree. See Viewport3D.h.
#include "player/display/Viewport3D.h"

#include <cmath>

namespace player {
namespace {

// Fields of view the projection is made with: a finite angle strictly
// inside (0, 180) degrees, so the focal term is finite and not zero.
constexpr double kMinFieldOfView = 1e-4, kMaxFieldOfView = 3.14159265358979 - 1e-4;

// A NaN or infinite angle becomes the default; others are clamped, so 0 gives 1e-4 radians. The
// perspective divides by the sine of half this angle, which must not be 0.
double usableFieldOfView(double radians) {
  if (!std::isfinite(radians)) return kDefaultFieldOfViewDegrees * kDegreesToRadians;
  return std::fmin(std::fmax(radians, kMinFieldOfView), kMaxFieldOfView);
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

MATRIX floatIdentity() {
  MATRIX m;
  matrixSetFloatScale(1.0f, 1.0f, &m);
  return m;
}

}  // namespace

Viewport3D::Viewport3D(double fieldOfViewDegrees, const MATRIX& pixelMatrix, float factorValue,
                       const SRECT& rect)
    : factor(factorValue), fieldOfView(fieldOfViewDegrees * kDegreesToRadians) {
  const int32_t w = wrapSub(rect.xmax, rect.xmin), h = wrapSub(rect.ymax, rect.ymin);
  // Half the size in pixels, at 20 twips a pixel: 11000 twips give 275. The scaled pair is the
  // same point in sub-pixels, 1100 at factor 4.
  centreX = float(w) / 40.0f;
  centreY = float(h) / 40.0f;
  centreXScaled = factor * float(w) / 40.0f;
  centreYScaled = factor * float(h) / 40.0f;
  computed = 0;
  compute(w, h, factor, pixelMatrix);
  computed = 0;
}

Viewport3D::Viewport3D(const Viewport3D* other) {
  if (!other) {
    fieldOfView = 0.9599310885968813;
    factor = 4;
    halfWidth = halfHeight = 1000;
    centreXScaled = centreYScaled = 1000.0f;
    centreX = centreY = 250.0f;
    computed = 0;
    compute(10000, 10000, 4, floatIdentity());
    computed = 0;
    return;
  }
  projection = other->projection;
  baseProjection = other->baseProjection;
  factor = other->factor;
  halfWidth = other->halfWidth, halfHeight = other->halfHeight;
  centreX = other->centreX, centreY = other->centreY;
  centreXScaled = other->centreXScaled, centreYScaled = other->centreYScaled;
  fieldOfView = other->fieldOfView;
  focalLength = other->focalLength;
  nearDistance = other->nearDistance, farDistance = other->farDistance;
  // Undoes compute's conversion to get the area back in twips: a half-width of 1000 at factor 4 is
  // 2000 / 4 * 20 = 10000. Keeping f at 1 or more rules out a division by 0.
  const int32_t f = std::isfinite(factor) && factor >= 1 ? int32_t(factor) : 1;
  computed = 0;
  compute(2 * halfWidth / f * 20, 2 * halfHeight / f * 20, factor, floatIdentity());
  computed = 0;
}

void Viewport3D::compute(int32_t widthTwips, int32_t heightTwips, float factorValue,
                         const MATRIX& pixelMatrix) {
  if (computed) return;
  const float f = std::isfinite(factorValue) && factorValue >= 1 ? factorValue : 1;
  // An area of no width or height still projects: one sub-pixel across.
  halfWidth = std::max<int32_t>(1, int32_t(int64_t(widthTwips) * int64_t(f) / 40));
  // Multiplying in 64 bits leaves room for twips times factor: 10000 twips at factor 4 give 1000.
  // The half sizes are divisors below, so they must not be 0.
  halfHeight = std::max<int32_t>(1, int32_t(int64_t(heightTwips) * int64_t(f) / 40));
  focalLength = matrix3DSetPerspective(&projection, float(halfWidth), float(halfHeight),
                                       usableFieldOfView(fieldOfView), true);
  factor = f;
  // Taken before the centre and pixelMatrix go in, so baseProjection ends up scaled by the half
  // sizes alone.
  baseProjection = projection;

  MATRIX scale, placed, pixels = pixelMatrix;
  matrixSetFloatScale(float(halfWidth), float(halfHeight), &scale);
  matrixConcat(&scale, &pixels, &placed);
  Matrix3D toDevice;
  matrix3DFrom2DUnitZ(&toDevice, placed);
  // The centre moves the projected origin: a translation before toDevice.
  const float cx = finiteOr(centreXScaled, 0) / float(halfWidth);
  const float cy = finiteOr(centreYScaled, 0) / float(halfHeight);
  // With an identity pixelMatrix, a centre of 1000 over a half-width of 1000 gives cx = 1, which
  // the scale in toDevice turns into a shift of 1000 sub-pixels.
  for (int32_t k = 0; k < 4; ++k)
    toDevice.m[3][k] = toDevice.m[3][k] + (cx * toDevice.m[0][k] + cy * toDevice.m[1][k]);
  matrix3DMultiply(&projection, toDevice);
  Matrix3D baseScale;
  matrix3DFrom2DUnitZ(&baseScale, scale);
  matrix3DMultiply(&baseProjection, baseScale);
  computed = 1;
}

void Viewport3D::projectVectors(Vector4* vectors, int32_t count) const {
  matrix3DTransformVectors4(projection, vectors, vectors, count);
}

// With w equal to z and no skew in the projection, the ray through pixel X has the slope x/z =
// out[0] * (X + out[1]). The default projection has P20 = 1000 and factor 4, so out[1] is -250 and
// pixel 250 looks straight ahead.
void Viewport3D::rayScales(float out[4]) const {
  const float f = factor;
  const float p00 = projection.m[0][0], p11 = projection.m[1][1];
  out[0] = p00 != 0 ? f / p00 : 0;
  out[1] = -projection.m[2][0] / f;
  out[2] = p11 != 0 ? f / p11 : 0;
  out[3] = -projection.m[2][1] / f;
}

}  // namespace player
