// The root view's bounds and the stage layout. See ZVStandaloneView.h.
#include "host/display/ZVStandaloneView.h"

#include "host/display/ZVStandaloneViewController.h"

namespace host {

ZVStandaloneView::ZVStandaloneView(const ViewRect& frame, ZVStandaloneViewController* controller,
                                   StageLayoutTarget* target)
    : m_controller(controller), m_target(target), m_frame(frame), m_bounds{0, 0, frame.width, frame.height} {}

void ZVStandaloneView::setBounds(const ViewRect& bounds) {
  m_bounds = bounds;
  updateLayout();
}

void ZVStandaloneView::updateLayout() { updateLayout(m_controller && m_controller->isReorienting()); }

void ZVStandaloneView::updateLayout(bool reorienting) {
  if (!m_target) return;
  // Whole points: the sizes are truncated, as the content size is kept.
  m_target->layoutStage(int32_t(m_bounds.width), int32_t(m_bounds.height),
                        reorienting ? kRotatingLayout : kOrdinaryLayout);
}

}  // namespace host
