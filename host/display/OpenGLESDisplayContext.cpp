// The hardware engine's display context. See OpenGLESDisplayContext.h.
#include "host/display/OpenGLESDisplayContext.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "host/shell/GLESContext.h"

namespace host {

// Draws, shows and reads back the window through one GLES context. beginRender makes that context
// current, sets the fixed GL state and applies the main canvas as the render target; endRender
// puts matrices and texture binding back to neutral. requestPresent collects areas in m_rects
// until present shows the renderbuffer, reads its pixels into m_frame and passes both to the sink.
// releaseResources and restoreResources drop and remake the GL names, while the back-buffer
// texture is remade by the next ensureBackBuffer.
OpenGLESDisplayContext::OpenGLESDisplayContext(player::DisplayView* view, shell::GLESContext& gl,
                                               const shell::PlistValue& info, int32_t width, int32_t height,
                                               FrameSink* sink, GpuDiagnosticLog* log)
    : DisplayContext(view),
      GLInstrumentable(info),
      m_gl(gl),
      m_info(info),
      m_sink(sink),
      m_log(log),
      m_bgraUploads(gl.hasBGRA()),
      m_bgraReadBack(gl.hasReadBGRA()),
      m_instrumentation(gl.gl(), isTrackingEnabled()) {
  m_mainCanvas = std::make_unique<OpenGLESCanvas>(*this, width, height, render::kMainGpuCanvasFlags);
  m_width = width;
  m_height = height;
}

OpenGLESDisplayContext::~OpenGLESDisplayContext() {
  releaseResources();
  m_mainCanvas.reset();
  // The list is emptied before the loop, so a canvas that calls forgetCanvas while being orphaned
  // cannot change the vector being walked.
  for (OpenGLESCanvas* canvas : std::exchange(m_canvases, {})) canvas->orphan();
}

void OpenGLESDisplayContext::forgetCanvas(OpenGLESCanvas* canvas) {
  forgetTarget(canvas);
  // The pointer is only compared here, so a canvas that is not in the list is no error.
  std::erase(m_canvases, canvas);
}

render::Canvas* OpenGLESDisplayContext::canvas() { return m_mainCanvas.get(); }

player::IGPUCompositing* OpenGLESDisplayContext::gpuCompositing() { return m_mainCanvas.get(); }

void OpenGLESDisplayContext::bindCurrentTarget(OpenGLESCanvas& fallback) {
  // The cast gives null both when no target is set and when the target is not an OpenGLESCanvas;
  // fallback is bound in either case.
  auto* target = dynamic_cast<OpenGLESCanvas*>(currentTarget());
  (target ? *target : fallback).bindTarget();
}

bool OpenGLESDisplayContext::sizeDiffers(player::CanvasSize size) {
  return size.width != m_width || size.height != m_height;
}

bool OpenGLESDisplayContext::resize(player::CanvasSize size) {
  if (sizeDiffers(size)) {
    m_width = size.width;
    m_height = size.height;
  }
  // The new size is already recorded by now, so sizeDiffers answers against it even when there is
  // no canvas to replace.
  if (!m_mainCanvas) return false;
  if (m_mainCanvas->width() == size.width && m_mainCanvas->height() == size.height) return true;
  // The flags have to be read before the reset destroys their owner. The old canvas goes before
  // the new one is made, so two window canvases never exist together.
  const int32_t flags = m_mainCanvas->flags();
  m_mainCanvas.reset();
  m_mainCanvas = std::make_unique<OpenGLESCanvas>(*this, size.width, size.height, flags);
  m_mainCanvas->restore();
  return true;
}

void OpenGLESDisplayContext::requestPresent(const player::SRECT* region, uint8_t) {
  // A null region adds no area; a present that follows with none kept passes the sink a count of
  // 0.
  if (region) keepPresentedArea(m_rects, m_count, *region);
}

bool OpenGLESDisplayContext::makeCurrent() { return m_gl.makeCurrent(); }

void OpenGLESDisplayContext::logGpu(const char* format, ...) const {
  if (!hasLog()) return;
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  // Longer lines are cut to 511 characters and still end in a null.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  m_log->writeGpuLine(line);
}

bool OpenGLESDisplayContext::beginRender(int32_t antialiasFactor) {
  logGpu("[GPU-BLEND]Begin render aa=%d\n", antialiasFactor);
  if (!makeCurrent() || !m_mainCanvas) return false;
  const shell::GLESFunctions& gl = m_gl.gl();
  // GL holds errors until they are asked for, so older ones are drained here; otherwise a later
  // glGetError check would blame its own call for them.
  while (gl.glGetError() != GL_NO_ERROR) {
  }
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_LIGHTING);
  gl.glDisable(GL_CULL_FACE);
  gl.glEnable(GL_DITHER);
  // The factors suit colours already multiplied by alpha: half-opaque red (128, 0, 0, 128) over
  // white gives about (255, 127, 127). Blending stays off until something enables it, but the
  // factors are kept.
  gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.glDisable(GL_BLEND);
  m_viewportWidth = m_mainCanvas->width();
  m_viewportHeight = m_mainCanvas->height();
  gl.glViewport(0, 0, m_viewportWidth, m_viewportHeight);
  setRenderTarget(m_mainCanvas.get(), antialiasFactor, nullptr);
  applyRenderTarget(true);
  return true;
}

void OpenGLESDisplayContext::endRender() {
  logGpu("[GPU-BLEND]End render\n\n");
  if (!makeCurrent()) return;
  const shell::GLESFunctions& gl = m_gl.gl();
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  // Binding and disabling act on the active texture unit, so unit 0 is selected first.
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glDisable(GL_TEXTURE_2D);
}

// Rows come bottom first from GL; the frame is top row first in format-8
// words (blue, green, red, alpha in memory). Read as BGRA the rows are the
// frame's words: read straight into the frame, they only change places.
// Read as RGBA each word's red and blue change places too, on the way from
// a buffer kept from frame to frame.
void OpenGLESDisplayContext::readWindowInto(render::Canvas& frame) {
  const int32_t w = frame.width(), h = frame.height();
  const size_t rowWords = size_t(w), rowBytes = size_t(frame.getRowBytes());
  uint8_t* bits = frame.getBits();
  auto rowOf = [&](int32_t y) { return reinterpret_cast<uint32_t*>(bits + size_t(y) * rowBytes); };
  const shell::GLESFunctions& gl = m_gl.gl();
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // glReadPixels writes rows of exactly w * 4 bytes here, so it can fill the frame directly only
  // when the frame's rows have no padding.
  if (m_bgraReadBack && rowBytes == rowWords * 4) {
    gl.glReadPixels(0, 0, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, bits);
    m_readRows.resize(rowWords);
    // Rows swap in pairs through a one-row buffer. With h = 5, rows 0 and 4 then 1 and 3 change
    // places, and row 2 stays.
    for (int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
      std::memcpy(m_readRows.data(), rowOf(top), rowWords * 4);
      std::memcpy(rowOf(top), rowOf(bottom), rowWords * 4);
      std::memcpy(rowOf(bottom), m_readRows.data(), rowWords * 4);
    }
    return;
  }
  m_readRows.resize(rowWords * size_t(h));
  gl.glReadPixels(0, 0, w, h, m_bgraReadBack ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, m_readRows.data());
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* from = m_readRows.data() + size_t(h - 1 - y) * rowWords;
    uint32_t* to = rowOf(y);
    if (m_bgraReadBack) {
      std::memcpy(to, from, rowWords * 4);
      continue;
    }
    for (size_t x = 0; x < rowWords; ++x) {
      const uint32_t word = from[x];
      // Green and alpha stay while the outer colour bytes swap: 0xFF332211 becomes 0xFF112233.
      to[x] = (word & 0xFF00FF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16;
    }
  }
}

void OpenGLESDisplayContext::present(const player::SRECT*, uint8_t) {
  // The count is taken before any early return, so areas kept for a presentation that fails do not
  // carry over into the next one.
  const int32_t count = std::exchange(m_count, 0);
  if (!makeCurrent() || !m_mainCanvas) return;
  const shell::GLESFunctions& gl = m_gl.gl();
  gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, m_mainCanvas->windowRenderbuffer());
  // glReadPixels reads from the bound framebuffer, so readWindowInto depends on this binding.
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_mainCanvas->windowFramebuffer());
  player::SRECT source, dest;
  computeLayout(&source, &dest, nullptr, nullptr);
  const int32_t w = m_mainCanvas->width(), h = m_mainCanvas->height();
  gl.glViewport(0, 0, w, h);
  // Column by column, this maps pixels with a top-left origin to clip space: for w = 200, x = 50
  // gives -0.5; y = 0 gives 1 and y = h gives -1.
  const float ortho[16] = {2.0f / float(w), 0, 0, 0, 0, -2.0f / float(h), 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadMatrixf(ortho);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  m_gl.presentRenderbuffer();
  if (m_instrumentation.tracking()) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    m_instrumentation.present(double(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) /
                              1e6);
  }
  if (!m_sink || w <= 0 || h <= 0) return;
  // The frame is reused until the size changes, so its pixels last only until the next
  // presentation overwrites them.
  if (!m_frame || m_frame->width() != w || m_frame->height() != h)
    m_frame = std::make_unique<render::MemoryCanvas>(w, h, 8, 4);
  readWindowInto(*m_frame);
  if (!m_frame->lockBits()) return;
  m_sink->presentFrame(*m_frame, m_rects, count);
  m_frame->unlockBits();
}

render::Canvas* OpenGLESDisplayContext::createCanvas(int32_t width, int32_t height, int32_t pixelFormat,
                                                     uint32_t flags) {
  if (!(flags & render::kCanvasSoftware)) {
    auto gpu = std::make_unique<OpenGLESCanvas>(*this, width, height, int32_t(flags));
    // The caller owns the returned canvas. A GL canvas that fails to restore is destroyed on
    // leaving this block, before the software one is tried.
    if (gpu->restore()) return gpu.release();
  }
  auto canvas = std::make_unique<ZVCoreGraphicsCanvas>(view(), width, height, pixelFormat, int32_t(flags));
  if (!canvas->createBitmap()) return nullptr;
  return canvas.release();
}

void OpenGLESDisplayContext::releaseResources() {
  releaseBackBuffer();
  // The qualified name matters: a plain releaseAll() would reach this class's override, which
  // calls back into releaseResources without end.
  GPUResourceManager::releaseAll();
}

bool OpenGLESDisplayContext::restoreResources() { return GPUResourceManager::restoreAll(); }

void OpenGLESDisplayContext::ensureBackBuffer(int32_t w, int32_t h) {
  // The context must already be current, since this method does not make it so.
  if (m_backBufferWidth >= w && m_backBufferHeight >= h) return;
  const shell::GLESFunctions& gl = m_gl.gl();
  if (m_backBufferTexture) m_instrumentation.deleteTextures(1, &m_backBufferTexture);
  m_backBufferTexture = 0;
  // Each side grows separately: a 256 x 128 texture asked for 100 x 200 becomes 256 x 200. The old
  // contents are lost.
  if (w > m_backBufferWidth) m_backBufferWidth = w;
  if (h > m_backBufferHeight) m_backBufferHeight = h;
  m_instrumentation.genTextures(1, &m_backBufferTexture);
  if (!m_backBufferTexture) return;
  gl.glBindTexture(GL_TEXTURE_2D, m_backBufferTexture);
  // The default minifying filter expects mipmaps, and this texture has a single level.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  while (gl.glGetError() != GL_NO_ERROR) {
  }
  m_instrumentation.texImage2D(GL_RGBA, m_backBufferWidth, m_backBufferHeight, GL_RGBA, nullptr);
  if (gl.glGetError() != GL_NO_ERROR) {
    m_instrumentation.deleteTextures(1, &m_backBufferTexture);
    m_backBufferTexture = 0;
    return;
  }
  // These factors turn pixels into texture coordinates: in a 256-wide texture, pixel 64 lies at
  // 0.25.
  m_backBufferScaleX = 1.0f / float(m_backBufferWidth);
  m_backBufferScaleY = 1.0f / float(m_backBufferHeight);
}

void OpenGLESDisplayContext::releaseBackBuffer() {
  if (m_backBufferTexture && makeCurrent()) m_instrumentation.deleteTextures(1, &m_backBufferTexture);
  m_backBufferTexture = 0;
  // Zero sizes make the next ensureBackBuffer allocate instead of returning early.
  m_backBufferWidth = m_backBufferHeight = 0;
}

}  // namespace host
