// The 2D display contexts. ZVDisplayContext has no main canvas and makes
// software canvases on request; ZVCoreGraphicsDisplayContext owns the main
// canvas (a ZVCoreGraphicsCanvas of flags 0x4900) and presents it to a
// frame sink: the shell's window, or the headless host that writes PNG
// files. The main canvas gets its memory from restoreResources, which the
// owner calls right after construction, and new memory from every resize.
//
// Invariant: a sink sees the main canvas only inside presentFrame, locked,
// after every pass of the redraw has unlocked it; the rectangles it gets
// are the areas the view asked to present (pixels) since the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/display/DeviceTextCanvasScope.h"
#include "host/display/ZVCanvas.h"
#include "player/display/DisplayContext.h"
#include "render/raster/Canvas.h"

namespace host {

// Receives every presented frame.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void presentFrame(render::Canvas& canvas, const player::SRECT* rects, int32_t count) = 0;
};

// A display context whose canvas keeps no pixels in memory (the GPU one)
// shows the frame it read back at its last presentation instead.
class PresentedFrameSource {
 public:
  // None before the first presentation.
  virtual render::Canvas* presentedFrame() const = 0;

 protected:
  ~PresentedFrameSource() = default;
};

// Adds an area to at most four kept ones: beyond four, the last one grows
// to hold the rest.
void keepPresentedArea(player::SRECT (&areas)[4], int32_t& count, const player::SRECT& area);

class ZVDisplayContext : public player::DisplayContext {
 public:
  explicit ZVDisplayContext(player::DisplayView* view) : DisplayContext(view) {}
  render::Canvas* canvas() override { return nullptr; }
  int32_t accelerationType() const override { return 0; }
  // Without flag 0x100 none; else a ZVCoreGraphicsCanvas with its memory,
  // or none when its bitmap cannot be made.
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t pixelFormat, uint32_t flags) override;
  virtual void releaseResources() {}
  virtual bool restoreResources() { return true; }
};

class ZVCoreGraphicsDisplayContext final : public ZVDisplayContext {
 public:
  // The main canvas, without memory until restoreResources; sink (none:
  // presentations go nowhere) outlives the context.
  ZVCoreGraphicsDisplayContext(player::DisplayView* view, int32_t width, int32_t height, int32_t pixelFormat,
                               FrameSink* sink);
  render::Canvas* canvas() override { return m_mainCanvas.get(); }
  ZVCoreGraphicsCanvas* mainCanvas() const { return m_mainCanvas.get(); }
  // A new main canvas of that size and the old format, always (callers ask
  // sizeDiffers first); whether its bitmap was made.
  bool resize(player::CanvasSize size) override;
  // Hands the main canvas to the sink with the rectangles of the redraw.
  void present(const player::SRECT* region = nullptr, uint8_t flag = 0) override;
  void releaseResources() override;
  bool restoreResources() override;
  // Adds an area to the ones the next presentation reports (four at
  // most: beyond, the last one grows to hold the rest).
  void requestPresent(const player::SRECT* region, uint8_t flag) override;
  // A render pass's device text: the main canvas's context is clipped to
  // the pass's rectangle until the pass ends.
  void beginDeviceText(const player::SRECT& pixelRect) override;
  void endDeviceText() override { m_deviceText.reset(); }

 private:
  std::unique_ptr<ZVCoreGraphicsCanvas> m_mainCanvas;
  std::optional<DeviceTextCanvasScope> m_deviceText;  // while a pass draws
  FrameSink* m_sink;
  player::SRECT m_rects[4]{};
  int32_t m_count = 0;
};

}  // namespace host
