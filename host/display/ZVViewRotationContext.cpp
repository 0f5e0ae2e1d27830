// The rotation context's bounds and transforms. See ZVViewRotationContext.h.
#include "host/display/ZVViewRotationContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {

AffineTransform AffineTransform::rotation(double radians) {
  // Sine and cosine are narrowed separately, so a quarter turn's cosine is about 6e-17 rather than
  // 0; exact comparison with a hand-written matrix can fail.
  const float cosine = float(std::cos(radians)), sine = float(std::sin(radians));
  return {cosine, sine, -sine, cosine, 0, 0};
}

AffineTransform AffineTransform::rotated(double radians) const {
  const float cosine = float(std::cos(radians)), sine = float(std::sin(radians));
  // The rotation leaves the origin in place, so tx and ty carry over unchanged.
  return {cosine * a + sine * c, cosine * b + sine * d, cosine * c - sine * a, cosine * d - sine * b, tx, ty};
}

AffineTransform AffineTransform::translated(float x, float y) const {
  // The offset passes through the linear part first, so x and y run along this transform's own
  // axes, not its parent's.
  return {a, b, c, d, x * a + y * c + tx, x * b + y * d + ty};
}

ViewRect applyTransform(const ViewRect& rect, const AffineTransform& t) {
  const float xs[2] = {rect.x, rect.x + rect.width}, ys[2] = {rect.y, rect.y + rect.height};
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The first corner seeds the extremes; starting from the zeros would stretch the result of a
  // rectangle away from the origin back to it.
  bool first = true;
  for (float x : xs) {
    for (float y : ys) {
      const float mappedX = t.a * x + t.c * y + t.tx, mappedY = t.b * x + t.d * y + t.ty;
      minX = first ? mappedX : std::min(minX, mappedX);
      maxX = first ? mappedX : std::max(maxX, mappedX);
      minY = first ? mappedY : std::min(minY, mappedY);
      maxY = first ? mappedY : std::max(maxY, mappedY);
      first = false;
    }
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

int32_t orientationRotationDegrees(int32_t orientation) {
  switch (orientation) {
    case 2:
      return 180;
    case 3:
      return 90;
    case 4:
      return 270;
    default:
      return 0;
  }
}

double degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

namespace {

// Turning brings a bar's thickness into height: a frame {300, 0, 20, 480} in orientation 3 becomes
// about {-480, 300, 480, 20}. The position may go negative, but the calculations below use just
// the height.
ViewRect mappedByOwnTurn(const ViewRect& frame, int32_t orientation) {
  return applyTransform(frame,
                        AffineTransform::rotation(degreesToRadians(orientationRotationDegrees(orientation))));
}

}  // namespace

ZVViewRotationContext::ZVViewRotationContext(const ViewRect& bounds, const AffineTransform& transform,
                                             int32_t beforeOrientation, int32_t afterOrientation,
                                             const ViewRect& beforeStatusBarFrame,
                                             const ViewRect& afterStatusBarFrame)
    : m_beforeOrientation(beforeOrientation),
      m_afterOrientation(afterOrientation),
      m_beforeStatusBarFrame(mappedByOwnTurn(beforeStatusBarFrame, beforeOrientation)),
      m_afterStatusBarFrame(mappedByOwnTurn(afterStatusBarFrame, afterOrientation)),
      m_rotationDelta(orientationRotationDegrees(afterOrientation) -
                      orientationRotationDegrees(beforeOrientation)) {
  // Both calculations read the turned bar heights and the delta, so they must run after the
  // initializers.
  calcBoundsRects(bounds);
  calcRotationTransforms(transform);
}

void ZVViewRotationContext::calcBoundsRects(const ViewRect& b) {
  m_firstBounds = m_secondBounds = b;
  // No turn or a half turn keeps the size; the remainder is 0 for -180 too.
  if (m_rotationDelta % 180 == 0) return;
  // A quarter turn: a square halfway between the two shapes, then the new
  // shape, taller by the old bar and narrower by the new one.
  const float side = (b.height + b.width) * 0.5f;
  m_firstBounds = {b.x, b.y, side, side};
  // With bounds 320 x 460 and both bars 20 high, the square's side is 390 and the final size 480 x
  // 300.
  m_secondBounds = {b.x, b.y, b.height + m_beforeStatusBarFrame.height,
                    b.width - m_afterStatusBarFrame.height};
}

void ZVViewRotationContext::calcRotationTransforms(const AffineTransform& t) {
  const float hb = m_beforeStatusBarFrame.height, ha = m_afterStatusBarFrame.height;
  struct Turn {
    int32_t delta;
    double firstAngle, secondAngle;
    float x, y;
  };
  // Deltas are differences of 0, 90, 180 and 270, so -270 shares the row values of 90, and 270
  // those of -90: the view turns the short way. Both angles are measured from the starting
  // transform, not from each other.
  const Turn turns[] = {
      {90, 45, 90, -0.5f * hb, 0.5f * ha},   {-270, 45, 90, -0.5f * hb, 0.5f * ha}, {180, 90, 180, 0, ha},
      {270, -45, -90, 0.5f * hb, 0.5f * ha}, {-90, -45, -90, 0.5f * hb, 0.5f * ha}, {-180, -90, -180, 0, ha},
  };
  // A delta of 0 matches no row and keeps the transform as it is.
  m_firstTransform = m_secondTransform = t;
  for (const Turn& turn : turns) {
    if (turn.delta != m_rotationDelta) continue;
    m_firstTransform = t.rotated(degreesToRadians(turn.firstAngle));
    // The shift follows the turned axes: from identity, delta 90 and bars of 20 give (-10, 10),
    // which lands as tx -10, ty -10.
    m_secondTransform = t.rotated(degreesToRadians(turn.secondAngle)).translated(turn.x, turn.y);
  }
}

}  // namespace host
