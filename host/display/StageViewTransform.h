// The one coordinate transform of the stage view: from the window's
// event coordinates to the view's own pixels and from the view's pixels to
// content pixels, the coordinates of the player's window. A window point
// is first taken into the root view that holds the stage view: the root
// view stands on the window turned with the interface orientation (its
// transform, about its centre on the window), so a turned stage's point is
// found by undoing that turn; then the window scale (the drawable's pixels
// per window unit, 2 on a doubled display) gives view pixels, and the
// view's bounds over the content size give content pixels. The same
// placement tells the window where and how turned it shows the content.
// Maths stays in float, as the touch records are; the division by the
// scale is done in double and narrowed.
//
// Invariant: a zero content or bounds size, or a transform that cannot be
// undone, maps every point as if there were none rather than dividing by
// zero. Without a placement (the headless surface, which shows the
// content as it is) the root view is the window.
#pragma once

#include "host/display/ZVViewRotationContext.h"

namespace host {

struct ViewPoint {
  float x = 0, y = 0;
};

// Where the content shows on the window, in window pixels: the centre,
// the size before the turn and the turn, clockwise in degrees.
struct ShownPlacement {
  float centreX = 0, centreY = 0, width = 0, height = 0, degrees = 0;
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
  // The root view's placement on the window (window units): the centre of
  // its frame and its transform, which turns it about that centre.
  void setPlacement(ViewPoint centre, const AffineTransform& transform) {
    m_placed = true;
    m_centre = centre;
    m_turn = transform;
  }

  float boundsWidth() const { return m_boundsWidth; }
  float boundsHeight() const { return m_boundsHeight; }
  float contentWidth() const { return m_contentWidth; }
  float contentHeight() const { return m_contentHeight; }
  float windowScale() const { return m_windowScale; }
  // Bounds over content size in each direction (1 where either is 0).
  float scaleX() const { return ratio(m_boundsWidth, m_contentWidth); }
  float scaleY() const { return ratio(m_boundsHeight, m_contentHeight); }

  // A window point in view pixels, the root view's turn undone.
  ViewPoint viewPoint(float windowX, float windowY) const;
  // A window point in content pixels, origin at the top left.
  ViewPoint contentPoint(float windowX, float windowY) const {
    const ViewPoint v = viewPoint(windowX, windowY);
    return {float(double(v.x) * (1.0 / double(scaleX()))), float(double(v.y) * (1.0 / double(scaleY())))};
  }
  // Where the window shows the content (filling the view's bounds).
  ShownPlacement shown() const;

 private:
  static float ratio(float bounds, float content) {
    return bounds > 0 && content > 0 ? bounds / content : 1.0f;
  }
  float m_boundsWidth = 0, m_boundsHeight = 0;
  float m_contentWidth = 0, m_contentHeight = 0;
  float m_windowScale = 1.0f;
  bool m_placed = false;
  ViewPoint m_centre;
  AffineTransform m_turn;
};

}  // namespace host
