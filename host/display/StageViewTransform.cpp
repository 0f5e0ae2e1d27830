// The stage view's coordinate transform. See StageViewTransform.h.
#include "host/display/StageViewTransform.h"

#include <cmath>
#include <numbers>

namespace host {

namespace {

float determinant(const AffineTransform& t) { return t.a * t.d - t.b * t.c; }

}  // namespace

ViewPoint StageViewTransform::viewPoint(float windowX, float windowY) const {
  const float scale = m_windowScale;
  const float det = determinant(m_turn);
  if (!m_placed || !(std::fabs(det) > 0)) return {windowX * scale, windowY * scale};
  // From the frame's centre, the transform's translation taken off, then
  // the inverse of (x, y) -> (a x + c y, b x + d y): root view points from
  // the centre of its bounds, which the stage view fills from their origin.
  const float dx = windowX - m_centre.x - m_turn.tx, dy = windowY - m_centre.y - m_turn.ty;
  const float rootX = (m_turn.d * dx - m_turn.c * dy) / det;
  const float rootY = (m_turn.a * dy - m_turn.b * dx) / det;
  return {rootX * scale + m_boundsWidth * 0.5f, rootY * scale + m_boundsHeight * 0.5f};
}

ShownPlacement StageViewTransform::shown() const {
  if (!m_placed || !(std::fabs(determinant(m_turn)) > 0))
    return {m_boundsWidth * 0.5f, m_boundsHeight * 0.5f, m_boundsWidth, m_boundsHeight, 0};
  const float scale = m_windowScale;
  // The turn's angle, to a thousandth of a degree (a quarter turn's cosine
  // in float is not quite 0).
  const double degrees = std::atan2(double(m_turn.b), double(m_turn.a)) * 180.0 / std::numbers::pi;
  return {(m_centre.x + m_turn.tx) * scale, (m_centre.y + m_turn.ty) * scale, m_boundsWidth, m_boundsHeight,
          float(std::round(degrees * 1000.0) / 1000.0)};
}

}  // namespace host
