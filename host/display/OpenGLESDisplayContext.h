// The display context of the hardware engine: its main canvas is an
// OpenGLESCanvas that draws into the window's renderbuffer (flags 0x4800;
// headless, a BGRA texture in the renderbuffer's place where the context
// draws into one and reads it back as BGRA),
// further canvases are GL canvases unless software is asked for (flag
// 0x100) or the GL one cannot be made, and every GL name of its canvases
// and its back-buffer texture is in its resource list, so a context loss
// is a releaseResources and a restoreResources. A presentation reads the
// window's pixels back into a frame of format 8 that the frame sink gets
// (the headless frames, or the window's).
//
// Invariants: every GL call follows a makeCurrent of the one GLES context;
// a GL canvas that outlives it (a cached surface's) is orphaned when it
// goes, its names given back then, and never reaches it again;
// the back-buffer texture only grows, and goes with releaseResources; the
// "[GPU-BLEND]" lines are formatted only when a diagnostic log is given.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/display/GLInstrumentable.h"
#include "host/display/GLInstrumentation.h"
#include "host/display/OpenGLESCanvas.h"
#include "host/display/ZVDisplayContext.h"
#include "player/display/DisplayContext.h"

namespace shell {
class GLESContext;
class PlistValue;
}  // namespace shell

namespace host {

// Where the "[GPU-BLEND]" lines go: the player's diagnostic log in its GPU
// category (the assembly's adapter), or a test's record.
class GpuDiagnosticLog {
 public:
  virtual void writeGpuLine(const char* line) = 0;
  // Whether lines are wanted now (the GPU category is on).
  virtual bool gpuLinesWanted() const { return true; }

 protected:
  ~GpuDiagnosticLog() = default;
};

class OpenGLESDisplayContext final : public player::DisplayContext,
                                     public player::GPUResourceManager,
                                     public GLInstrumentable,
                                     public PresentedFrameSource {
 public:
  // The main canvas of that size without GL names (restoreResources makes
  // them); gl, info, sink (none: frames go nowhere) and log (none: no
  // lines) outlive the context.
  OpenGLESDisplayContext(player::DisplayView* view, shell::GLESContext& gl, const shell::PlistValue& info,
                         int32_t width, int32_t height, FrameSink* sink, GpuDiagnosticLog* log);
  ~OpenGLESDisplayContext() override;

  render::Canvas* canvas() override;
  OpenGLESCanvas* mainCanvas() const { return m_mainCanvas.get(); }
  int32_t accelerationType() const override { return 2; }
  // Against the size last asked for, with or without a main canvas.
  bool sizeDiffers(player::CanvasSize size) override;
  // A main canvas of another size replaces the old one (same flags) and is
  // restored; true whatever the restore answered; false without one.
  bool resize(player::CanvasSize size) override;
  // Keeps the area for the frame sink.
  void requestPresent(const player::SRECT* region, uint8_t flag) override;
  // Shows the window's renderbuffer and hands its pixels to the sink.
  void present(const player::SRECT* region = nullptr, uint8_t flag = 0) override;
  bool beginRender(int32_t antialiasFactor) override;
  void endRender() override;
  bool retainsContents() const override { return true; }
  // A GL canvas unless flag 0x100 or it cannot be restored; else a 2D one.
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t pixelFormat, uint32_t flags) override;
  player::IGPUCompositing* gpuCompositing() override;

  // The back-buffer texture, released first, then every resource.
  void releaseResources();
  bool restoreResources();
  void releaseAll() override { releaseResources(); }
  bool restoreAll() override { return restoreResources(); }

  // The back-buffer texture of at least w x h (it only grows).
  void ensureBackBuffer(int32_t w, int32_t h);
  void releaseBackBuffer();
  GLuint backBufferTexture() const { return m_backBufferTexture; }
  float backBufferScaleX() const { return m_backBufferScaleX; }
  float backBufferScaleY() const { return m_backBufferScaleY; }
  int32_t backBufferWidth() const { return m_backBufferWidth; }
  int32_t backBufferHeight() const { return m_backBufferHeight; }

  bool makeCurrent();
  // The GL calls that texture-upload tracking watches (plain without it).
  GLInstrumentation& instrumentation() { return m_instrumentation; }
  // Textures take format-8 words as they are (BGRA, when the context has
  // the BGRA8888 extension), or swizzled to RGBA on the way. Chosen for
  // the textures made after it: a context without the extension, or a
  // test of that road, turns it off before restoring resources.
  bool bgraUploads() const { return m_bgraUploads; }
  void setBgraUploads(bool on) { m_bgraUploads = on; }
  // The presented frame is read back as BGRA when the context has the
  // read-format extension, else as RGBA and swizzled; a test of the second
  // road turns the first off.
  bool bgraReadBack() const { return m_bgraReadBack; }
  void setBgraReadBack(bool on) { m_bgraReadBack = on; }
  // With both, a window restored after it keeps its pixels in a BGRA
  // texture, which the read-back copies without converting a pixel.
  bool bgraWindowStorage() const { return m_bgraUploads && m_bgraReadBack; }
  // Binds the current render target's framebuffer with all its state, or
  // fallback's when no target is set (drawing outside a render pass).
  void bindCurrentTarget(OpenGLESCanvas& fallback);
  shell::GLESContext& glContext() const { return m_gl; }
  const shell::PlistValue& info() const { return m_info; }
  bool hasLog() const { return m_log && m_log->gpuLinesWanted(); }
  void logGpu(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // The frame the last presentation read back (none before one).
  render::Canvas* presentedFrame() const override { return m_frame.get(); }
  // Every GL canvas made on this context is known to it while it lives;
  // those still alive when it goes are orphaned (OpenGLESCanvas::orphan).
  void adoptCanvas(OpenGLESCanvas* canvas) { m_canvases.push_back(canvas); }
  void forgetCanvas(OpenGLESCanvas* canvas);

 private:
  void readWindowInto(render::Canvas& frame);

  shell::GLESContext& m_gl;
  const shell::PlistValue& m_info;
  FrameSink* m_sink;
  GpuDiagnosticLog* m_log;
  bool m_bgraUploads;
  bool m_bgraReadBack;
  GLInstrumentation m_instrumentation;
  GLuint m_backBufferTexture = 0;
  float m_backBufferScaleX = 0, m_backBufferScaleY = 0;
  int32_t m_width = 0, m_height = 0;
  int32_t m_backBufferWidth = 0, m_backBufferHeight = 0;
  std::unique_ptr<OpenGLESCanvas> m_mainCanvas;
  int32_t m_viewportWidth = 0, m_viewportHeight = 0;
  std::unique_ptr<render::Canvas> m_frame;
  std::vector<uint32_t> m_readRows;
  player::SRECT m_rects[4]{};
  int32_t m_count = 0;
  std::vector<OpenGLESCanvas*> m_canvases;
};

}  // namespace host
