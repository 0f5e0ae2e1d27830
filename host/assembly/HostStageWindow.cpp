// The host window's stage for the stage-size step. See HostStageWindow.h.
#include "host/assembly/HostStageWindow.h"

#include "player/core/View.h"

namespace host {

double HostStageWindow::contentWidth() { return m_view.contentWidth(); }

double HostStageWindow::contentHeight() { return m_view.contentHeight(); }

double HostStageWindow::scaleFactor() { return m_view.scaleFactor(); }

void HostStageWindow::repaint() { m_view.invalidateDirtyRegions(); }

bool HostStageWindow::storedStageSize(player::SPOINT* size) {
  if (!m_stored) return false;
  *size = *m_stored;
  return true;
}

}  // namespace host
