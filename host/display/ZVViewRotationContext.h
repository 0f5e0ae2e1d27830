// The geometry of one turn of the root view between two interface
// orientations: the bounds of its two halves (a square for the middle of a
// quarter turn, then the new orientation's size with the status bars
// taken into account) and the transform each half ends at. The view's
// affine transforms and rectangles are kept in float, as the view keeps
// them; the angles' sines and cosines are taken in double and narrowed.
//
// Invariant: a context is computed once, at construction, from the view's
// bounds and transform of that moment; it never reads the view again.
#pragma once

#include <cstdint>

namespace host {

// A rectangle of the root view or the screen, in points.
struct ViewRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// A 2D affine transform mapping (x, y) to (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform rotation(double radians);
  // This transform after a rotation of the plane by the angle (the
  // rotation is applied first, then this transform).
  AffineTransform rotated(double radians) const;
  // This transform after a translation by (x, y) (applied first).
  AffineTransform translated(float x, float y) const;
  bool operator==(const AffineTransform&) const = default;
};

// The bounding rectangle of the rectangle's corners under the transform.
ViewRect applyTransform(const ViewRect& rect, const AffineTransform& transform);

// The turn of an interface orientation from portrait, in degrees: 1 none,
// 2 180, 3 90, 4 270; any other none.
int32_t orientationRotationDegrees(int32_t orientation);
double degreesToRadians(double degrees);

class ZVViewRotationContext {
 public:
  // bounds and transform are the root view's now; each status bar frame
  // is in screen coordinates of its own orientation.
  ZVViewRotationContext(const ViewRect& bounds, const AffineTransform& transform, int32_t beforeOrientation,
                        int32_t afterOrientation, const ViewRect& beforeStatusBarFrame,
                        const ViewRect& afterStatusBarFrame);

  int32_t beforeOrientation() const { return m_beforeOrientation; }
  int32_t afterOrientation() const { return m_afterOrientation; }
  const AffineTransform& firstTransform() const { return m_firstTransform; }
  const AffineTransform& secondTransform() const { return m_secondTransform; }
  const ViewRect& firstBounds() const { return m_firstBounds; }
  const ViewRect& secondBounds() const { return m_secondBounds; }
  const ViewRect& beforeStatusBarFrame() const { return m_beforeStatusBarFrame; }
  const ViewRect& afterStatusBarFrame() const { return m_afterStatusBarFrame; }
  int32_t rotationDelta() const { return m_rotationDelta; }

 private:
  void calcBoundsRects(const ViewRect& bounds);
  void calcRotationTransforms(const AffineTransform& transform);

  int32_t m_beforeOrientation, m_afterOrientation;
  AffineTransform m_firstTransform, m_secondTransform;
  ViewRect m_firstBounds, m_secondBounds;
  ViewRect m_beforeStatusBarFrame, m_afterStatusBarFrame;  // each mapped by its own orientation's turn
  int32_t m_rotationDelta;
};

}  // namespace host
