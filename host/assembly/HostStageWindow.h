// HostStageWindow: the host's one window as the stage-size step sees it
// (classic/calls' StageWindow, which ClassicCalls::updateStageLayout runs):
// the content size and scale of the view that shows the display list, the
// stage size the step stored last, and the fit of the stage into the view,
// which stands for the stage matrix's recomputation, and the repaint of a
// layout while the stage turns or pans. The window lives as long as its
// display list, so a new list starts with no stored size.
//
// Invariant: the view outlives the window; the fit only recomputes the
// stage matrix (it runs no script), and the step that calls it runs inside
// the player's core entry.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "classic/calls/ClassicCallSeams.h"

namespace coreplayer {
class View;
}

namespace host {

class HostStageWindow final : public classic::StageWindow {
 public:
  HostStageWindow(coreplayer::View& view, std::function<void()> fitStage)
      : m_view(view), m_fitStage(std::move(fitStage)) {}

  double contentWidth() override;
  double contentHeight() override;
  double scaleFactor() override;
  bool storedStageSize(player::SPOINT* size) override;
  void storeStageSize(player::SPOINT size) override { m_stored = size; }
  // The host keeps no stage rectangle of the window's own: the fit takes
  // the pan rectangle or the full-screen source rectangle itself. The view
  // draws the new fit at its next frame, so relayout adds nothing to it.
  void recomputeStageMatrix(bool /*useOwnStageRect*/) override { m_fitStage(); }
  // A layout while the stage turns or pans: the view hands what is dirty
  // to its client, whose stage view then shows the whole canvas again at
  // its next display (unless the player is paused).
  void repaint() override;

 private:
  coreplayer::View& m_view;
  std::function<void()> m_fitStage;
  std::optional<player::SPOINT> m_stored;
};

}  // namespace host
