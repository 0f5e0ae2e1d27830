// The small number rules the filters' area arithmetic and pixel passes
// share, so growBounds and the passes round the same way.
//
// Invariant: every result stays inside the 32-bit range and NaN inputs
// give 0 (rounding) or a blur of 1 (pixelBlur), never undefined behaviour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render::filtermath {

// A 64-bit coordinate held in the 32-bit range.
inline int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// lrint (nearest, ties to even) held in the 32-bit range; NaN rounds to 0.
inline int64_t roundClamped(double v) {
  if (std::isnan(v)) return 0;
  return std::lrint(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

inline int64_t truncClamped(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// The effective blur 1 + (blur - 1) × scale, as the passes compute it (may
// be below 1 or NaN).
inline double effectiveBlur(double blur, double scale) { return 1.0 + (blur - 1.0) * scale; }

// Below this an effective blur counts as none.
inline constexpr double kNoBlur = 1.00001;

// The effective blur, at least 1 (NaN too).
inline double pixelBlur(double blur, double scale) {
  const double b = effectiveBlur(blur, scale);
  return b > 1.0 ? b : 1.0;
}

}  // namespace render::filtermath

namespace render::filtermath {

// The shadow offset of a drop-shadow run in 1/256 pixel: the whole pixels
// (dx, dy) and the fraction (fx, fy, 0 to 255) that the bilinear weights
// take. NaN distance or angle act as 0; an offset that is not finite
// moves nothing. The whole part is the floor, so the fraction is never
// negative, even for offsets of more than 256 pixels up or left.
struct ShadowOffset {
  int64_t dx = 0, dy = 0;
  int32_t fx = 0, fy = 0;
};

inline ShadowOffset shadowOffset(double distance, double angle, double scaleX, double scaleY) {
  if (std::isnan(distance)) distance = 0.0;
  if (std::isnan(angle)) angle = 0.0;
  // The constant is the one the movies were made against, not pi/2 itself.
  const double ox = scaleX * (distance * std::sin(angle + 1.57079632));
  const double oy = scaleY * (distance * std::cos(angle + 1.57079632));
  ShadowOffset o;
  if (!std::isfinite(ox) || !std::isfinite(oy)) return o;
  const double rho = std::sqrt(ox * ox + oy * oy);
  const double theta = std::atan2(ox, oy);
  const int64_t x = roundClamped(65536.0 + rho * std::sin(theta) * 256.0);
  const int64_t y = roundClamped(65536.0 - rho * std::cos(theta) * 256.0);
  auto floorDiv = [](int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); };
  o.dx = floorDiv(x) - 256;
  o.dy = floorDiv(y) - 256;
  o.fx = int32_t(x - 256 * (o.dx + 256));
  o.fy = int32_t(y - 256 * (o.dy + 256));
  return o;
}

}  // namespace render::filtermath
