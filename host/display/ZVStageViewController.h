// ZVStageViewController: moves the whole stage view up, with an animated
// transform, so that the text field being edited stays visible above the
// on-screen keyboard. A request computes the offset that centres the
// field's rectangle in the visible part of the view (none when it is
// inside already), clamped to the view, and the transform that shifts the
// view up by it; the transform is kept as the pending one and applied in
// a 0.25 s step on the shell's run loop unless a step is running, whose
// end applies the latest pending transform (an equal one ends the chain).
//
// Invariant: the pending transform is always the latest request; a timer
// left running when the controller goes does nothing.
#pragma once

#include <memory>

#include "host/display/ZVViewRotationContext.h"

namespace shell {
class RunLoopTimers;
}

namespace host {

inline constexpr double kScrollIntoViewSeconds = 0.25;

class ZVStageViewController {
 public:
  // timers outlive the controller.
  explicit ZVStageViewController(shell::RunLoopTimers& timers);
  ~ZVStageViewController();
  ZVStageViewController(const ZVStageViewController&) = delete;
  ZVStageViewController& operator=(const ZVStageViewController&) = delete;

  // The stage view's transform (where the running step ends, if any) and
  // its bounds' height in points.
  const AffineTransform& transform() const { return m_transform; }
  void setViewBoundsHeight(float height) { m_boundsHeight = height; }
  bool isTextFieldTransforming() const { return m_textFieldIsTransforming; }
  const AffineTransform& pendingTransform() const { return m_pendingTransform; }
  void setPendingTransform(const AffineTransform& transform) { m_pendingTransform = transform; }

  // Shifts the view so that rect lies in visible (both in the view's
  // points); rect inside visible returns the view to no shift.
  void scrollRectIntoView(const ViewRect& rect, const ViewRect& visible);
  // The upward shift that request would give the view.
  float scrollOffset(const ViewRect& rect, const ViewRect& visible) const;

 private:
  void animateTransform(const AffineTransform& transform);
  void transformationDidStop();

  shell::RunLoopTimers& m_timers;
  bool m_textFieldIsTransforming = false;
  AffineTransform m_pendingTransform;
  AffineTransform m_transform;
  float m_boundsHeight = 0;
  std::shared_ptr<ZVStageViewController*> m_self;  // the timers hold it weakly
};

}  // namespace host
