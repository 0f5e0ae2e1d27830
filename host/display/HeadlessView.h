// The host's headless display: a display context whose canvas lives in
// process memory and whose presentation hands the finished frame to a frame
// sink, and the view that updates the screen from its display list.
//
// Invariant: the sink sees the canvas only inside presentFrame, after every
// pass of the update has unlocked it; the rectangles it gets are the view
// rectangles (pixels) of that update.
#pragma once

#include <cstdint>

#include "player/display/DisplayContext.h"
#include "player/display/DisplayList.h"
#include "render/raster/Canvas.h"

namespace host {

// Receives every presented frame.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void presentFrame(render::Canvas& canvas, const player::SRECT* rects, int32_t count) = 0;
};

class HeadlessDisplayContext : public player::DisplayContext {
 public:
  // A canvas of width x height pixels: a size from movie data has passed
  // player::isStageSizeAllowed first.
  HeadlessDisplayContext(int32_t width, int32_t height, FrameSink* sink);
  render::Canvas* canvas() override { return &m_canvas; }
  void present() override;
  // The rectangles the next presentation reports.
  void setUpdateRects(const player::SRECT* rects, int32_t count);

 private:
  render::MemoryCanvas m_canvas;
  FrameSink* m_sink;
  player::SRECT m_rects[4]{};
  int32_t m_count = 0;
};

class View {
 public:
  // Binds the context to the list (the list's root target takes its canvas).
  View(player::DisplayList* list, HeadlessDisplayContext* context);
  // Collects what changed and renders it; the number of rectangles drawn.
  int32_t updateScreen();

 private:
  player::DisplayList* m_list;
  HeadlessDisplayContext* m_context;
};

}  // namespace host
