// The player's render settings (see the header).
#include "player/core/RenderSettings.h"

#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/CurrentWindow.h"
#include "player/core/PlayerState.h"
#include "player/core/StageSettings.h"
#include "player/core/View.h"
#include "player/display/DisplayList.h"

namespace player {

// Settles the colour profile on first need and passes redraw requests on to the display lists and
// their views. A nonzero render mode settles on state 1 without asking the platform; otherwise an
// answer of 0 or 1, or a missing profile, also becomes 1, because a stored 0 would cause another
// query. A profile pointer is kept only with another state.
void RenderSettings::ensureColorProfile() {
  if (m_colorProfileState != 0) return;
  m_colorProfile = nullptr;
  if (m_stage.renderMode() != 0) {
    m_colorProfileState = 1;
    return;
  }
  void* profile = nullptr;
  int32_t answer = m_platform.queryColorProfile(&profile);
  // Profiles are the platform's records; none is held here yet.
  m_colorProfileState = answer == 0 || answer == 1 || !profile ? 1 : answer;
  m_colorProfile = m_colorProfileState == 1 ? nullptr : profile;
}

int32_t RenderSettings::colorProfileState() {
  ensureColorProfile();
  return m_colorProfileState;
}

void RenderSettings::setColorCorrectionMode(int32_t mode) {
  if (mode < 0 || mode > 2 || mode == m_colorCorrectionMode) return;
  // Reached only for a real change, so setting the current mode again never queries the platform.
  ensureColorProfile();
  m_colorCorrectionMode = mode;
  if (m_window.window() && m_state.displayList) m_displays.invalidateStage(m_state.displayList);
}

void RenderSettings::setRedrawRegionColor(uint32_t color) {
  m_state.forEachDisplayList([&](DisplayList* list) { list->m_redrawRegionColor = color; });
}

void RenderSettings::showRedrawRegions(bool on) {
  m_showRedrawRegions = on;
  if (!on) m_state.forEachDisplayList([&](DisplayList* list) { m_displays.invalidateStage(list); });
}

void RenderSettings::renderAfterEventIfRequested(DisplayList* list) {
  if (!m_updateAfterEvent) return;
  // Cleared before drawing, so a request made during the render survives for the next call.
  m_updateAfterEvent = false;
  if (!list) list = m_state.displayList;
  if (list) updateScreen(list);
}

void RenderSettings::updateScreen(DisplayList* list) {
  if (coreplayer::View* view = m_displays.view(list)) view->updateScreen();
}

}  // namespace player
