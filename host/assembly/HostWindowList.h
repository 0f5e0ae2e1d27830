// HostWindowList: the display list of a further window a script opens, with
// what shows it: a fresh root stage node, a stage view whose frames stay
// with this window (the driver reads the last one), and the player's view
// of the list with a client that makes its canvases and an input of its
// own, so what the driver gives the window reaches this list's objects.
// The window has no full screen and no orientation of its own; the main
// list's root view controller and text editor stay the main window's.
//
// Invariant: destroyed in the order view (its context, then its client),
// stage view, the tree's edges, the list; the list's nodes are collected
// later, so it goes before the collector does.
#pragma once

#include <cstdint>
#include <memory>

#include "host/display/ZVDisplayContext.h"
#include "host/display/ZVStageView.h"
#include "host/display/ZVViewClient.h"
#include "player/core/PlayerViewInput.h"
#include "player/core/View.h"
#include "player/display/DisplayList.h"

namespace host {

// Frees the edges and colours of every object of the tree: the colours
// point into the list's raster context, which goes with the list, while the
// objects themselves are finalized later by the collector.
void freeTreeEdges(player::SObject* object);

// Where a driver shows further windows: a sink of the window's frames made
// when the window's list is (none: its frames stay with the list only), and
// told when the list goes.
class WindowFrameSinks {
 public:
  virtual ~WindowFrameSinks() = default;
  virtual FrameSink* openWindowSink(int32_t width, int32_t height) = 0;
  virtual void closeWindowSink(FrameSink* sink) = 0;
};

class HostWindowList final : public FrameSink, private StageLayout {
 public:
  // list: made with its root stage node and fitted, its input owned by
  // owner (the root movie's context); viewPlayer: the player's answers to
  // the view; width x height: the content in pixels; sinks: the driver's
  // (none: none). The player and the sinks outlive this.
  HostWindowList(std::unique_ptr<player::DisplayList> list, CorePlayer& player,
                 player::SecurityContext* owner, coreplayer::ViewPlayer* viewPlayer, int32_t width,
                 int32_t height, WindowFrameSinks* sinks = nullptr);
  ~HostWindowList() override;
  HostWindowList(const HostWindowList&) = delete;
  HostWindowList& operator=(const HostWindowList&) = delete;

  player::DisplayList* list() const { return m_list.get(); }
  coreplayer::View* view() const { return m_view.get(); }
  ZVStageView* stageView() const { return m_stageView.get(); }
  // The window's last frame (null before its first) and how many it has
  // shown.
  render::Canvas* lastFrame() const { return m_lastFrame; }
  int32_t frameCount() const { return m_frameCount; }

  void presentFrame(render::Canvas& canvas, const player::SRECT* dirty, int32_t count) override;

 private:
  bool isFullScreen() override { return false; }
  void setFullScreen(bool) override {}
  int32_t orientation() override { return 1; }
  void setOrientation(int32_t) override {}
  int32_t deviceOrientation() override { return 1; }
  bool autoOrients() override { return false; }

  std::unique_ptr<player::DisplayList> m_list;
  std::unique_ptr<ZVStageView> m_stageView;
  std::unique_ptr<coreplayer::View> m_view;
  player::PlayerViewInput m_input;
  WindowFrameSinks* m_sinks;
  FrameSink* m_driverSink = nullptr;  // the driver's, while the list lives
  render::Canvas* m_lastFrame = nullptr;
  int32_t m_frameCount = 0;
};

}  // namespace host
