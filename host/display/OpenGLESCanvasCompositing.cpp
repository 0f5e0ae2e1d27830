// The GL canvas as the rasterizer's GPU target: the composition check of a
// tree, the raster side's attach, blits of painted batches, and cached
// surfaces copied, blended, filled and transformed onto the canvas.
//
// Invariant: every operation here first makes this canvas the display
// context's target with the clip of its rasterizer's last attach, so a
// surface drawn into its own canvas in the middle of a parent's pass never
// leaves the parent drawing into the surface's framebuffer.
#include <algorithm>
#include <cmath>

#include "host/display/OpenGLESCanvas.h"
#include "host/display/OpenGLESDisplayContext.h"
#include "host/shell/GLESContext.h"
#include "player/display/SObject.h"

namespace host {

namespace {

// Blend modes the raster side draws with: normal for copies, and the
// fixed-function alpha mode for masks; the rest are refused earlier.
constexpr uint8_t kRasterNormalMode = 1;

void glCompositeClearErrors(const shell::GLESFunctions& gl) {
  while (gl.glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

// --- the raster side ---

void OpenGLESRasterSide::setRenderTarget(int32_t antialiasFactor, const player::SRECT& pixelClip) {
  m_antialiasFactor = antialiasFactor;
  m_clip = pixelClip;
  m_hasClip = true;
  m_canvas.aimAtSelf();
}

int32_t OpenGLESRasterSide::lockedXStart() const { return m_canvas.lockedRect().xmin; }

int32_t OpenGLESRasterSide::lockedXEnd() const { return m_canvas.lockedRect().xmax; }

// The batch was painted into the mapped bits of pixelRect and uploaded at
// the unlock: the upload texture's rectangle goes over the target.
void OpenGLESRasterSide::blit(const player::SRECT& pixelRect, void*) {
  if (!m_canvas.aimAtSelf()) return;
  m_canvas.blitTexture(&pixelRect, nullptr, nullptr, kRasterNormalMode, 0, 0);
}

void OpenGLESRasterSide::compositeCanvas(render::Canvas* source, const player::MATRIX& matrix,
                                         const player::ColorTransform& transform, const player::SRECT& clip) {
  if (!source || !m_canvas.aimAtSelf()) return;
  m_canvas.drawTransformedSurface(source, matrix, transform, clip);
}

void OpenGLESRasterSide::copyCanvas(render::Canvas* source, const player::SRECT& from,
                                    const player::SRECT& to) {
  if (!source || !m_canvas.aimAtSelf()) return;
  m_canvas.blitSurface(from, &to, source, nullptr, kRasterNormalMode);
}

void OpenGLESRasterSide::blendCanvas(render::Canvas* source, const player::SRECT& from,
                                     const player::SRECT& to, int32_t mode) {
  if (!source || mode < 0 || mode > 255 || !m_canvas.aimAtSelf()) return;
  m_canvas.blitSurface(from, &to, source, nullptr, uint8_t(mode));
}

void OpenGLESRasterSide::fillCanvasRect(const player::SRECT& rect, uint32_t argb) {
  if (!m_canvas.hasFramebuffer()) {
    m_canvas.fillTexture(rect, argb);
    return;
  }
  if (!m_canvas.aimAtSelf()) return;
  m_canvas.fillArea(rect, argb);
}

bool OpenGLESRasterSide::textureLost() const { return m_canvas.contentsInvalid; }

void OpenGLESRasterSide::pixelsChanged() { m_canvas.markContentsValid(); }

// --- the canvas ---

bool OpenGLESCanvas::aimAtSelf() {
  if (!m_displayContext.makeCurrent()) return false;
  m_displayContext.setRenderTarget(this, m_rasterSide.antialiasFactor(), m_rasterSide.rasterClip());
  m_displayContext.applyRenderTarget(true);
  return true;
}

bool OpenGLESCanvas::canComposite(player::SObject* root) {
  if (!root) return true;
  player::ColorTransform identity;
  player::colorTransformSetIdentity(&identity);
  bool used = false;
  return root->checkComposable(&used, this, identity);
}

bool OpenGLESCanvas::canComposeObject(player::SObject* object, uint8_t blendMode,
                                      const player::ColorTransform& transform) {
  // A cached bitmap is drawn into the batch the GPU takes, which holds none
  // of the target's pixels: in a blend layer it would blend with nothing.
  if (object && blendMode >= render::kBlendLayer && object->hasActiveSurface()) return false;
  return canCompositeDirectly(blendMode, &transform);
}

void OpenGLESCanvas::fillTexture(const player::SRECT& rect, uint32_t argb) {
  const player::SRECT whole{0, m_width, 0, m_height};
  player::SRECT area;
  if (!clipRect(&rect, &whole, &area) || !lockBits(&area)) return;
  for (int32_t y = area.ymin; y < area.ymax; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(m_bits + intptr_t(y) * m_rowBytes) + area.xmin,
                area.xmax - area.xmin, argb);
  unlockBits();
}

void OpenGLESCanvas::fillArea(const player::SRECT& rect, uint32_t argb) {
  player::SRECT area;
  if (!clipRect(&rect, m_rasterSide.rasterClip(), &area)) return;
  area.xmin = std::max(area.xmin, 0);
  area.ymin = std::max(area.ymin, 0);
  area.xmax = std::min(area.xmax, m_width);
  area.ymax = std::min(area.ymax, m_height);
  if (area.xmin >= area.xmax || area.ymin >= area.ymax) return;
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  const bool wasOn = m_scissorOn;
  const player::SRECT was = m_scissor;
  // A box covering the canvas counts as none, which clears all of it too.
  setScissor(&area);
  tracked().clearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                       float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  setScissor(wasOn ? &was : nullptr);
}

bool OpenGLESCanvas::drawTransformedSurface(render::Canvas* source, const player::MATRIX& matrix,
                                            const player::ColorTransform& transform,
                                            const player::SRECT& clip) {
  const int32_t sw = source->width(), sh = source->height();
  if (sw <= 0 || sh <= 0) return true;
  const double a = player::matrixGetA(matrix), b = player::matrixGetB(matrix);
  const double c = player::matrixGetC(matrix), d = player::matrixGetD(matrix);
  // x' = a x + c y + tx, y' = b x + d y + ty, the translation in pixels.
  auto mapped = [&](double x, double y) {
    return player::FloatPoint{float(a * x + c * y + matrix.tx), float(b * x + d * y + matrix.ty)};
  };
  const bool moveOnly =
      std::fabs(a - 1) < 1e-6 && std::fabs(d - 1) < 1e-6 && std::fabs(b) < 1e-6 && std::fabs(c) < 1e-6;
  if (moveOnly) {
    const int32_t x = matrix.tx, y = matrix.ty;
    player::SRECT to{x, x + sw, y, y + sh};
    if (!clipRect(&to, &clip, &to)) return true;
    const player::SRECT from{to.xmin - x, to.xmax - x, to.ymin - y, to.ymax - y};
    return blitSurface(from, &to, source, &transform, kRasterNormalMode);
  }
  // Scaled or turned: only a texture can be sampled, a GL canvas's own or
  // a software canvas sent whole through the upload texture.
  float scaleX = m_textureScaleX, scaleY = m_textureScaleY;
  GLuint texture = 0;
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  if (OpenGLESCanvas* gpuSource = compositingCanvas(source)) {
    texture = gpuSource->sourceTexture(&scaleX, &scaleY);
  } else {
    if (sw > m_textureWidth || sh > m_textureHeight) return false;
    const player::SRECT whole{0, sw, 0, sh};
    uploadRect(source, whole, 0, 0);
    texture = m_uploadTexture;
  }
  const bool wasOn = m_scissorOn;
  const player::SRECT was = m_scissor;
  player::SRECT cut = clip;
  if (wasOn && !clipRect(&cut, &was, &cut)) return true;
  setScissor(&cut);
  prepareBlend(&transform, kRasterNormalMode);
  const float xs[4] = {0, float(sw), 0, float(sw)}, ys[4] = {0, 0, float(sh), float(sh)};
  float vertices[16];
  for (int32_t i = 0; i < 4; ++i) {
    const player::FloatPoint out = mapped(xs[i], ys[i]);
    vertices[i * 4] = out.x;
    vertices[i * 4 + 1] = out.y;
    vertices[i * 4 + 2] = xs[i] * scaleX;
    vertices[i * 4 + 3] = ys[i] * scaleY;
  }
  bindFadeRounding(texture);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glVertexPointer(2, GL_FLOAT, 16, vertices);
  gl.glClientActiveTexture(GL_TEXTURE0);
  gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glTexCoordPointer(2, GL_FLOAT, 16, vertices + 2);
  tracked().drawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glDisable(GL_TEXTURE_2D);
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glDisable(GL_TEXTURE_2D);
  gl.glActiveTexture(GL_TEXTURE0);
  glCompositeClearErrors(gl);
  setScissor(wasOn ? &was : nullptr);
  return true;
}

}  // namespace host
