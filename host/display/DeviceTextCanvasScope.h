// The bracket of a drawing pass of device text on a host canvas: while it
// is open, the canvas's 2D context is clipped to the pass's rectangle (the
// whole canvas when none is given) and the pass's draw context names the
// canvas and that rectangle; closing it gives the context its state back.
// The text-field device that draws in the pass keeps inside the clip.
//
// Invariant: close runs once (the destructor calls it when the caller did
// not), and the context's state after it is the state before the open.
#pragma once

#include <optional>

#include "host/display/ZVCanvas.h"
#include "render/geometry/Geometry.h"
#include "textfields/EDevice.h"

namespace host {

class DeviceTextCanvasScope {
 public:
  // clip: canvas pixels, y down ({xmin, xmax, ymin, ymax}), or none.
  DeviceTextCanvasScope(ZVCanvas& canvas, const player::SRECT* clip = nullptr);
  ~DeviceTextCanvasScope() { close(); }
  DeviceTextCanvasScope(const DeviceTextCanvasScope&) = delete;
  DeviceTextCanvasScope& operator=(const DeviceTextCanvasScope&) = delete;

  // What the device's beginDraw is given; null once closed.
  const text::EDrawContext* context() const { return m_open ? &m_context : nullptr; }
  void close();

 private:
  ZVCanvas& m_canvas;
  player::SRECT m_clip;
  text::EDrawContext m_context;
  std::optional<CanvasContext2D::State> m_saved;  // none without a 2D context
  bool m_open = true;
};

}  // namespace host
