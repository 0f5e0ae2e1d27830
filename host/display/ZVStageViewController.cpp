// The stage view's shift above the keyboard. See ZVStageViewController.h.
#include "host/display/ZVStageViewController.h"

#include "host/shell/ZVUtilities.h"

namespace host {

// Turns scroll requests into target shifts and feeds them to one chain of timed steps. m_transform
// takes a step's end value at once, while m_textFieldIsTransforming marks the step as running.
// Later requests only replace m_pendingTransform, which the step's timer picks up.
ZVStageViewController::ZVStageViewController(shell::RunLoopTimers& timers)
    : m_timers(timers), m_self(std::make_shared<ZVStageViewController*>(this)) {}

ZVStageViewController::~ZVStageViewController() { *m_self = nullptr; }

float ZVStageViewController::scrollOffset(const ViewRect& rect, const ViewRect& visible) const {
  // Written so that a comparison with a NaN counts as outside.
  const bool inside = rect.y >= visible.y && rect.y + rect.height <= visible.y + visible.height;
  if (inside) return 0;
  // Centres the rectangle in the visible part.
  float offset =
      float((double(rect.y) - double(visible.y)) - (double(visible.height) - double(rect.height)) / 2);
  if (!(offset >= 0)) offset = 0;
  // With a visible part at y 0 of height 200 and bounds of 480 the limit is 280: a 20-high rect at
  // y 300 gives 300 - 90 = 210, one at y 440 gives 350, cut to 280.
  const float limit = m_boundsHeight - visible.height;
  if (offset > limit) offset = limit;
  return offset;
}

void ZVStageViewController::scrollRectIntoView(const ViewRect& rect, const ViewRect& visible) {
  const float offset = scrollOffset(rect, visible);
  // Taking off ty cancels the present shift, so the offset counts from the unshifted view.
  setPendingTransform(m_transform.translated(0, -m_transform.ty - offset));
  if (!m_textFieldIsTransforming) animateTransform(m_pendingTransform);
}

void ZVStageViewController::animateTransform(const AffineTransform& transform) {
  if (transform == m_transform) return;
  m_textFieldIsTransforming = true;
  m_transform = transform;
  std::weak_ptr<ZVStageViewController*> self = m_self;
  m_timers.scheduleOnce(kScrollIntoViewSeconds, [self] {
    const std::shared_ptr<ZVStageViewController*> held = self.lock();
    if (held && *held) (*held)->transformationDidStop();
  });
}

void ZVStageViewController::transformationDidStop() {
  // Cleared first, because an equal pending transform returns early and must leave no step marked
  // as running.
  m_textFieldIsTransforming = false;
  animateTransform(m_pendingTransform);
}

}  // namespace host
