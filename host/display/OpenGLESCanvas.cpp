// The GL canvas: its names, its CPU mapping and its target state. The
// drawing operations are in OpenGLESCanvasDrawing.cpp.
#include "host/display/OpenGLESCanvas.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/display/OpenGLESDisplayContext.h"
#include "host/shell/GLESContext.h"

namespace host {

namespace {

// glGetError hands back one recorded error per call and clears it, so the loop runs until none is
// left. Callers drain old errors this way before their own GL calls, so that a later check speaks
// only of those calls.
void glResourceClearErrors(const shell::GLESFunctions& gl) {
  while (gl.glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

// A negative side counts as 0, and small results are raised to the minimum: 100 x 20 gives 128 x
// 32, while 3 x 5 gives 8 x 16. A side that is already a power of two stays as it is.
TextureSize textureSizeForCanvas(int32_t width, int32_t height) {
  const uint32_t w = gl::nextPowerOfTwo(width > 0 ? uint32_t(width) : 0);
  const uint32_t h = gl::nextPowerOfTwo(height > 0 ? uint32_t(height) : 0);
  return {int32_t(w < 8 ? 8 : w), int32_t(h < 16 ? 16 : h)};
}

OpenGLESCanvas::OpenGLESCanvas(OpenGLESDisplayContext& displayContext, int32_t width, int32_t height,
                               int32_t flags)
    : GPUResource(&displayContext),
      GLInstrumentable(displayContext.info()),
      render::Canvas(flags),
      m_displayContext(displayContext),
      m_width(width),
      m_height(height) {
  // The display context learns of the canvas here; the destructor takes it back with forgetCanvas,
  // unless the canvas was orphaned first.
  displayContext.adoptCanvas(this);
}

// An orphaned canvas may outlive its display context, so neither release nor this destructor
// touches the context once the flag is set. The mapped buffer is freed here because release leaves
// it alone.
OpenGLESCanvas::~OpenGLESCanvas() {
  release();
  if (!m_orphaned) m_displayContext.forgetCanvas(this);
  std::free(m_mappedBuffer);
}

// The names go while the context still stands; nothing touches it later.
void OpenGLESCanvas::orphan() {
  // The names must go before the flag is set: release returns at once on an orphaned canvas and
  // would keep them all.
  release();
  m_orphaned = true;
}

void OpenGLESCanvas::logGpu(const char* format, ...) const {
  // The orphan test comes first, since the display context may be gone by then.
  if (m_orphaned || !m_displayContext.hasLog()) return;
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  // The finished text goes through "%s", so a percent sign in it is not read as a format again.
  // Text beyond 511 characters was cut by vsnprintf.
  m_displayContext.logGpu("%s", line);
}

GLInstrumentation& OpenGLESCanvas::tracked() { return m_displayContext.instrumentation(); }

void OpenGLESCanvas::textureScale(float* sx, float* sy) {
  *sx = m_textureScaleX;
  *sy = m_textureScaleY;
}

GLuint OpenGLESCanvas::sourceTexture(float* scaleX, float* scaleY) const {
  // Only an offscreen canvas is read from its render texture. A window canvas or one that is only
  // a texture gives its upload texture, which holds what was last unlocked.
  if (m_offscreenFramebuffer) {
    *scaleX = m_renderTextureScaleX;
    *scaleY = m_renderTextureScaleY;
    return m_renderTexture;
  }
  *scaleX = m_textureScaleX;
  *scaleY = m_textureScaleY;
  return m_uploadTexture;
}

// Names left from an earlier restore (a failed one keeps what it made)
// are given back first, so a restore never leaks one.
bool OpenGLESCanvas::restore() {
  if (m_orphaned) return false;
  if (m_offscreenFramebuffer || m_renderTexture || m_uploadTexture || m_windowFramebuffer ||
      m_windowRenderbuffer || m_windowTexture)
    release();
  if (!m_displayContext.makeCurrent()) return false;
  // A canvas without storage reports format 7 and has no bits. It still gets an upload texture
  // below, because restoreTextures skips only the window's storage for it.
  if (flags() & render::kCanvasNoStorage) {
    m_bits = nullptr;
    m_rowBytes = 0;
    m_pixelFormat = 7;
  }
  if (!restoreTextures()) return false;
  // The new textures hold nothing of the earlier pixels, so whatever was drawn before has to be
  // drawn again.
  contentsInvalid = true;
  logGpu("[GPU-BLEND]Restoring resources on %p sz=(%d,%d)\n", static_cast<void*>(gpuCompositing()), m_width,
         m_height);
  // These scales turn pixels into texture coordinates. A canvas 100 wide has a texture 128 wide,
  // so its right edge lies at 100 / 128 = 0.78125, not at 1.
  m_textureScaleX = 1.0f / float(m_textureWidth);
  m_textureScaleY = 1.0f / float(m_textureHeight);
  if (flags() & render::kCanvasOffscreen) {
    if (!restoreRenderTarget()) return false;
    m_renderTextureScaleX = m_textureScaleX;
    m_renderTextureScaleY = m_textureScaleY;
  } else if (flags() & render::kCanvasUploadTexture) {
    // Both fields now hold the same GL name; release compares them so that it is deleted once.
    m_renderTexture = m_uploadTexture;
    m_renderTextureScaleX = m_textureScaleX;
    m_renderTextureScaleY = m_textureScaleY;
  }
  computeProjection();
  return true;
}

// The window's framebuffer and renderbuffer (a window canvas), then the
// upload texture, sized within the GL maximum.
bool OpenGLESCanvas::restoreTextures() {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  glResourceClearErrors(gl);
  if (isWindow() && !(flags() & render::kCanvasNoStorage)) {
    gl.glGenFramebuffersOES(1, &m_windowFramebuffer);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_windowFramebuffer);
    gl.glGenRenderbuffersOES(1, &m_windowRenderbuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, m_windowRenderbuffer);
    if (!m_windowFramebuffer || !m_windowRenderbuffer) {
      logGpu("[GPU-BLEND]Error %x - frame buffer/render buffer creation failure\n", gl.glGetError());
      return false;
    }
    // The framebuffer and renderbuffer bound above are still bound here. The window texture stays
    // 0 when the renderbuffer itself holds the pixels.
    if (!m_displayContext.glContext().attachWindowStorage(m_width, m_height, m_windowRenderbuffer,
                                                          m_displayContext.bgraWindowStorage(),
                                                          &m_windowTexture)) {
      logGpu("[GPU-BLEND]Error %x - glFramebufferRenderbuffer failure\n", gl.glGetError());
      return false;
    }
  }
  // Starting from 0 makes a failed query refuse every canvas with a positive side. The test is on
  // the canvas size before rounding; under a maximum of 2048, a side of 1500 passes and rounds up
  // to 2048, still within it.
  GLint maxSize = 0;
  gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (m_width < 0 || m_height < 0 || maxSize < m_width || maxSize < m_height) return false;
  const TextureSize size = textureSizeForCanvas(m_width, m_height);
  m_textureWidth = size.width;
  m_textureHeight = size.height;
  tracked().genTextures(1, &m_uploadTexture);
  if (const GLenum error = gl.glGetError(); error != GL_NO_ERROR || !m_uploadTexture) {
    logGpu("[GPU-BLEND] GL Error %x creating texture\n", error);
    return false;
  }
  logGpu("[GPU-BLEND]Created texture %d\n", int(m_uploadTexture));
  gl.glBindTexture(GL_TEXTURE_2D, m_uploadTexture);
  // The texture has one level only. GL's default minifying filter expects mipmaps and would leave
  // it incomplete, so the filter must be set.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const GLenum format = m_displayContext.bgraUploads() ? GL_BGRA_EXT : GL_RGBA;
  // Null pixels allocate the storage without filling it. The format follows bgraUploads just as
  // uploadPixels does, because later partial uploads must match the format chosen here.
  tracked().texImage2D(GLint(format), m_textureWidth, m_textureHeight, format, nullptr);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  if (const GLenum error = gl.glGetError(); error != GL_NO_ERROR) {
    logGpu("[GPU-BLEND]Error %d creating back buffer texture\n", int(error));
    return false;
  }
  return true;
}

// The offscreen framebuffer with its colour texture, or the window's
// framebuffer, cleared to transparent black.
bool OpenGLESCanvas::restoreRenderTarget() {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  if (flags() & render::kCanvasNoStorage) {
    m_renderTexture = 0;
    return true;
  }
  // Both the window's clear and the offscreen clear below use this colour.
  tracked().clearColor(0, 0, 0, 0);
  if (isWindow()) {
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_windowFramebuffer);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    return true;
  }
  tracked().genTextures(1, &m_renderTexture);
  if (!m_renderTexture) {
    logGpu("[GPU-BLEND]Error could not glGenTexture error = %x\n", gl.glGetError());
    return false;
  }
  gl.glBindTexture(GL_TEXTURE_2D, m_renderTexture);
  // It has the upload texture's size, which is why restore can give both textures the same scales.
  tracked().texImage2D(GL_RGBA, m_textureWidth, m_textureHeight, GL_RGBA, nullptr);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  if (const GLenum error = gl.glGetError(); error != GL_NO_ERROR) {
    logGpu("[GPU-BLEND]Error %x after texture creation %d*%d\n", error, m_textureWidth, m_textureHeight);
    return false;
  }
  gl.glGenFramebuffersOES(1, &m_offscreenFramebuffer);
  if (!m_offscreenFramebuffer) return false;
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_offscreenFramebuffer);
  tracked().framebufferTexture2D(m_renderTexture);
  const GLenum status = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
  const GLenum error = gl.glGetError();
  if (status != GL_FRAMEBUFFER_COMPLETE_OES || error != GL_NO_ERROR) {
    logGpu("[GPU-BLEND]Error incomplete framebuffer status = %x, error = %x\n", status, error);
    // The default binding is put back before failing; the names made so far stay in their fields
    // for the next release.
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    return false;
  }
  // An enabled scissor test would limit the clear to the old scissor box and leave the rest of the
  // new texture undefined.
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  return true;
}

// Every name goes back to GL when the context can be made current; they
// are all 0 afterwards in any case.
void OpenGLESCanvas::release() {
  if (m_orphaned) return;
  logGpu("[GPU-BLEND]Releasing resources on %p\n", static_cast<void*>(gpuCompositing()));
  // When the context cannot be made current, no delete is issued and the fields are only zeroed,
  // so restore will not mistake old names for live ones.
  const bool current = m_displayContext.makeCurrent();
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  if (current && m_offscreenFramebuffer) {
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_offscreenFramebuffer);
    // The texture is detached while its framebuffer is bound, before either name is deleted.
    tracked().framebufferTexture2D(0);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    gl.glDeleteFramebuffersOES(1, &m_offscreenFramebuffer);
  }
  m_offscreenFramebuffer = 0;
  // A render texture that shares the upload texture's name is left for the delete at the end.
  if (current && m_renderTexture && m_renderTexture != m_uploadTexture)
    tracked().deleteTextures(1, &m_renderTexture);
  m_renderTexture = 0;
  if (current && m_windowFramebuffer) gl.glDeleteFramebuffersOES(1, &m_windowFramebuffer);
  m_windowFramebuffer = 0;
  if (current && m_windowRenderbuffer) gl.glDeleteRenderbuffersOES(1, &m_windowRenderbuffer);
  m_windowRenderbuffer = 0;
  if (current && m_windowTexture) gl.glDeleteTextures(1, &m_windowTexture);
  m_windowTexture = 0;
  if (m_uploadTexture) {
    logGpu("[GPU-BLEND]Deleting texture %d\n", int(m_uploadTexture));
    if (current) tracked().deleteTextures(1, &m_uploadTexture);
  }
  m_uploadTexture = 0;
  m_scissorOn = false;
}

// The locked rectangle in memory of its own, zeroed: the rasterizer may
// read pixels it has not painted yet, and the texture's are not at hand.
bool OpenGLESCanvas::mapBits() {
  const player::SRECT& r = lockedRect();
  const int32_t w = r.xmax - r.xmin, h = r.ymax - r.ymin;
  // An empty locked rectangle maps nothing and leaves any earlier buffer in place.
  if (w <= 0 || h <= 0) return false;
  std::free(m_mappedBuffer);
  m_mappedBuffer = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(h), 4));
  if (!m_mappedBuffer) return false;
  // For the rectangle (10, 5) to (14, 8), a row is 16 bytes and the buffer 48. The bits then start
  // 5 * 16 + 10 * 4 = 120 bytes before the buffer, so pixel (10, 5) falls on its first byte. Only
  // addresses inside the locked rectangle may be used.
  m_rowBytes = w * 4;
  // bits + y * rowBytes + x * 4 is pixel (x, y) of the locked rectangle.
  m_bits = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(m_mappedBuffer) -
                                      uintptr_t(intptr_t(r.ymin) * m_rowBytes + intptr_t(r.xmin) * 4));
  return true;
}

void OpenGLESCanvas::unmapBits(uint8_t, bool) {
  if (!m_mappedBuffer) return;
  const player::SRECT& r = lockedRect();
  // Without an upload texture or a current context the drawn pixels are dropped, but the buffer is
  // still freed below.
  if (m_uploadTexture && m_displayContext.makeCurrent()) {
    const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
    glResourceClearErrors(gl);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_uploadTexture);
    // The upload starts from the buffer, not from the shifted bits, since the buffer's first byte
    // is already pixel (xmin, ymin).
    uploadPixels(m_mappedBuffer, r.xmax - r.xmin >= 0 ? (r.xmax - r.xmin) * 4 : 0, r.xmin, r.ymin,
                 r.xmax - r.xmin, r.ymax - r.ymin);
    glResourceClearErrors(gl);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
  }
  std::free(m_mappedBuffer);
  m_mappedBuffer = nullptr;
  // With the buffer gone, getBits gives null until the next lock maps a new one.
  m_bits = nullptr;
  m_rowBytes = 0;
}

// Format-8 words are blue, green, red, alpha in memory: as they are with
// the BGRA extension, else swizzled to RGBA through a copy (the caller's
// pixels stay).
void OpenGLESCanvas::uploadPixels(const uint8_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
  // The caller has bound the upload texture already; the calls below write to whatever texture is
  // bound.
  if (width <= 0 || height <= 0) return;
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (!m_displayContext.bgraUploads()) {
    // The copy packs its rows tightly whatever the stride, so one call sends it all. Bytes 10, 20,
    // 30, 255 become 30, 20, 10, 255: red and blue change places, green and alpha stay.
    std::vector<uint8_t> rgba(size_t(width) * 4 * size_t(height));
    for (int32_t row = 0; row < height; ++row) {
      const uint8_t* from = pixels + intptr_t(row) * stride;
      uint8_t* to = rgba.data() + size_t(row) * size_t(width) * 4;
      for (int32_t i = 0; i < width; ++i, from += 4, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
      }
    }
    tracked().texSubImage2D(x, y, width, height, GL_RGBA, rgba.data());
    return;
  }
  // OpenGL ES 1 has no unpack row length, so only rows without gaps can go in one call. At width
  // 50 a stride of 200 does; a stride of 400 sends each row by itself at y, y + 1 and so on.
  if (stride == width * 4 && m_width >= width) {
    tracked().texSubImage2D(x, y, width, height, GL_BGRA_EXT, pixels);
    return;
  }
  for (int32_t row = 0; row < height; ++row)
    tracked().texSubImage2D(x, y + row, width, 1, GL_BGRA_EXT, pixels + intptr_t(row) * stride);
}

}  // namespace host
