// The one coordinate transform of the stage view: from the window's
// event coordinates to the view's own pixels (the window scale: the
// drawable's pixels per window unit, 2 on a doubled display) and from the
// view's pixels to content pixels (the view's bounds over the content
// size), the coordinates of the player's window. The orientation's turn
// joins here with issue 210. Maths stays in float, as the touch records
// are; the division by the scale is done in double and narrowed.
//
// Invariant: a zero content or bounds size maps every point to itself
// rather than dividing by zero.
#pragma once

namespace host {

struct ViewPoint {
  float x = 0, y = 0;
};

class StageViewTransform {
 public:
  // The view's bounds, in view pixels.
  void setBounds(float width, float height) {
    m_boundsWidth = width;
    m_boundsHeight = height;
  }
  void setContentSize(float width, float height) {
    m_contentWidth = width;
    m_contentHeight = height;
  }
  // View pixels per window unit.
  void setWindowScale(float scale) { m_windowScale = scale > 0 ? scale : 1.0f; }

  float boundsWidth() const { return m_boundsWidth; }
  float boundsHeight() const { return m_boundsHeight; }
  float contentWidth() const { return m_contentWidth; }
  float contentHeight() const { return m_contentHeight; }
  float windowScale() const { return m_windowScale; }
  // Bounds over content size in each direction (1 where either is 0).
  float scaleX() const { return ratio(m_boundsWidth, m_contentWidth); }
  float scaleY() const { return ratio(m_boundsHeight, m_contentHeight); }

  // A window point in view pixels.
  ViewPoint viewPoint(float windowX, float windowY) const {
    return {windowX * m_windowScale, windowY * m_windowScale};
  }
  // A window point in content pixels, origin at the top left.
  ViewPoint contentPoint(float windowX, float windowY) const {
    const ViewPoint v = viewPoint(windowX, windowY);
    return {float(double(v.x) * (1.0 / double(scaleX()))), float(double(v.y) * (1.0 / double(scaleY())))};
  }

 private:
  static float ratio(float bounds, float content) {
    return bounds > 0 && content > 0 ? bounds / content : 1.0f;
  }
  float m_boundsWidth = 0, m_boundsHeight = 0;
  float m_contentWidth = 0, m_contentHeight = 0;
  float m_windowScale = 1.0f;
};

}  // namespace host
