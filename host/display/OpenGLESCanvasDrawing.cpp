// The GL canvas's drawing: blend state, target binding and scissor, fills
// and outlines, textured quads, surface blits in tiles, 3D quads, the
// back-buffer copy, scrolling and reading pixels back. Quads are triangle
// strips of (xmin, ymin), (xmax, ymin), (xmin, ymax), (xmax, ymax) from
// client arrays; texture coordinates are texels times the texture's scale.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/display/OpenGLESCanvas.h"
#include "host/display/OpenGLESDisplayContext.h"
#include "host/shell/GLESContext.h"

namespace host {

namespace {

// The fixed-function blend factors of the modes that need no destination
// copy: none (0), normal and layer (1, 2), add (8), alpha (11), erase (12).
struct DirectBlend {
  uint8_t mode;
  // Both factors go to glBlendFunc, so they act on colour and alpha alike, and the source factors
  // GL_ONE expect premultiplied pixels.
  GLenum source, destination;
};
// Alpha (11) adds nothing of the source and scales the destination by the source's alpha: opaque
// source keeps it, transparent source clears it. Erase (12) is the reverse.
constexpr DirectBlend kDirectBlends[] = {
    {1, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, {2, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},   {8, GL_ONE, GL_ONE},
    {11, GL_ZERO, GL_SRC_ALPHA},         {12, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
};
// Layer (2) is composited like normal but still reads the destination.
constexpr uint8_t kModesWithoutDestination[] = {0, 1, 8, 11, 12};

// Mode 2 answers false although kDirectBlends holds factors for it, so needsBackBuffer reports
// true for a layer and canCompositeDirectly refuses it.
bool glCanvasModeWithoutDestination(uint8_t mode) {
  return std::find(std::begin(kModesWithoutDestination), std::end(kModesWithoutDestination), mode) !=
         std::end(kModesWithoutDestination);
}

// Takes the colour as 0xAARRGGBB and passes its lanes on without multiplying by alpha: 0x80FF0000
// becomes red 1.0, alpha 128/255. Under the normal mode's GL_ONE source factor a translucent
// colour therefore has to come in premultiplied.
void glCanvasColor(GLInstrumentation& gl, uint32_t argb) {
  gl.color(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
           float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
}

// glGetError hands out one recorded flag per call, so the loop runs until none is left. The errors
// are dropped, not reported.
void glCanvasClearErrors(const shell::GLESFunctions& gl) {
  while (gl.glGetError() != GL_NO_ERROR) {
  }
}

// The strip's corners of a rectangle, scaled.
void glCanvasCorners(const player::SRECT& r, float sx, float sy, float* out, int32_t stride) {
  // The order makes two triangles that share a diagonal. x 10..30 and y 5..15 give (10,5), (30,5),
  // (10,15), (30,15); swapping the last two would fold the strip over itself.
  const float xs[4] = {float(r.xmin), float(r.xmax), float(r.xmin), float(r.xmax)};
  const float ys[4] = {float(r.ymin), float(r.ymin), float(r.ymax), float(r.ymax)};
  // Writes two floats per vertex and skips the rest of the stride, so one interleaved array can be
  // filled by several calls, each with out moved to its own pair.
  for (int32_t i = 0; i < 4; ++i) {
    out[i * stride] = xs[i] * sx;
    out[i * stride + 1] = ys[i] * sy;
  }
}

// Draws a strip of 4 vertices of stride floats: position first, then a
// coordinate pair for each unit that is given.
void glCanvasDrawStrip(const shell::GLESFunctions& gl, GLInstrumentation& draw, const float* vertices,
                       int32_t stride, bool unit0, bool unit1) {
  // GL wants the stride in bytes: 6 floats per vertex give 24, 4 floats give 16.
  const GLsizei bytes = GLsizei(stride * sizeof(float));
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glVertexPointer(2, GL_FLOAT, bytes, vertices);
  const bool units[2] = {unit0, unit1};
  // The offset moves on just for a unit that is used, so the first coordinate pair always sits at
  // float 2, whichever unit takes it.
  for (int32_t unit = 0, offset = 2; unit < 2; ++unit) {
    // Coordinate arrays belong to the client-side unit, which glActiveTexture does not select.
    gl.glClientActiveTexture(GL_TEXTURE0 + unit);
    if (!units[unit]) {
      // An array left enabled by an earlier draw would make GL read through an old pointer.
      gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      continue;
    }
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // GL keeps the pointer and reads the floats at the draw call, so the vertices must stay alive
    // until drawArrays below has returned.
    gl.glTexCoordPointer(2, GL_FLOAT, bytes, vertices + offset);
    offset += 2;
  }
  draw.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Counting down leaves unit 0 as the client's active unit, ready for code that sets a coordinate
  // array without selecting one.
  for (int32_t unit = 1; unit >= 0; --unit) {
    gl.glClientActiveTexture(GL_TEXTURE0 + unit);
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  gl.glDisableClientState(GL_VERTEX_ARRAY);
}

// Binds a texture to a unit and turns the unit on, or for texture 0 unbinds it and turns it off.
// The unit stays active afterwards, which is why callers that go on to touch texture state handle
// unit 0 last.
void glCanvasTextureUnit(const shell::GLESFunctions& gl, int32_t unit, GLuint texture) {
  gl.glActiveTexture(GL_TEXTURE0 + unit);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  if (texture) gl.glEnable(GL_TEXTURE_2D);
  else gl.glDisable(GL_TEXTURE_2D);
}

// Acts on the texture bound to the active unit. The filter is kept in the texture object, not in
// the unit, so a caller that changes it has to put it back for later draws of the same texture.
void glCanvasFilter(const shell::GLESFunctions& gl, GLint filter) {
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// A fade's rounding. The software engine scales each premultiplied lane
// by the multiplier m (0..256) and truncates: (c * m) >> 8. The texture
// environment computes c / 255 * m / 256 in floating point and the
// conversion into 8 bits rounds to the nearest, a unit too high wherever
// the fraction is a half or more; the blend then takes D * (255 - a) / 255
// with that higher alpha where software takes (D * (256 - a)) >> 8: two
// apart. c * m / 256 is a whole number of 256ths, so taking just under half
// a unit off before the conversion (on a second texture unit, as one
// combiner only multiplies) turns the rounding into the software's
// truncation, the margin (1/500 of a unit) far above the error of the
// floating-point steps; only the blend's rounding is left, within 1.
constexpr float kFadeRoundingBias = 0.498f / 255.0f;

// The texture unit's environment: both colour and alpha combine as
// operation (first, the constant), each from its colour or alpha.
void glCanvasCombine(const shell::GLESFunctions& gl, GLint operation, GLint first) {
  // GL_COMBINE makes the unit use the operation and sources set below. All of this is state of the
  // active unit, so the caller selects the unit first.
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, operation);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, operation);
  // The first operand is the unit's own texture or the previous unit's result; the second is the
  // constant in GL_TEXTURE_ENV_COLOR. For GL_SUBTRACT the order counts: first minus constant,
  // clamped at zero.
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, first);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, first);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_CONSTANT);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

// Column-major 4 x 4: a times b.
void glCanvasMultiply(const float* a, const float* b, float* out) {
  // out must be a different array from a and b, because their entries are still read after the
  // first results have been written.
  for (int32_t column = 0; column < 4; ++column)
    for (int32_t row = 0; row < 4; ++row) {
      float sum = 0;
      // Entry (row, column) lies at column * 4 + row, so this is row of a times column of b.
      // Applied to a vertex, b takes effect first and a second.
      for (int32_t k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
}

bool glCanvasNear(float value, float target) { return std::fabs(value - target) < 0.00001f; }

// The innermost layer's colour transform (else the state's own) and the
// innermost mode other than normal; without blending mode 0.
void glCanvasBlendOfState(const player::DrawState* renderState, bool blend,
                          const player::ColorTransform** transform, uint8_t* mode) {
  *transform = nullptr;
  *mode = blend ? 1 : 0;
  // Without a state the caller gets no transform, and mode 1 when blending or 0 when not.
  if (!renderState) return;
  const render::LayerRecord& layers = renderState->layers;
  // Searches from the last layer outwards and stops at the first transform; transforms of several
  // layers are not multiplied together. With {A, none, B, none} the result is B.
  for (int32_t i = layers.count - 1; i >= 0 && !*transform; --i)
    if (layers.transforms[i]) *transform = &layers.transforms[i]->transform;
  // With a state the transform is never null from here on; readers tell an identity by flags being
  // 0.
  if (!*transform) *transform = &renderState->colorTransform;
  // A normal layer is passed over in favour of the next one outwards: modes {8, 1, 1} give 8, and
  // all ones leave 1. Without blending the loop does not run and the mode stays 0.
  for (int32_t i = layers.count - 1; blend && i >= 0; --i)
    if (layers.modes[i] != 1) {
      *mode = layers.modes[i];
      return;
    }
}

// The alpha multiplier of a fade the GL canvas applies (its blending
// reads no other part of a transform), 256 for none.
int32_t glCanvasUploadFade(const player::ColorTransform* transform) {
  // With flags 0 the pairs are not read at all, so whatever they hold has no effect.
  if (!transform || transform->flags == 0) return 256;
  // Clamps to 0..256: -5 becomes 0 and 300 becomes 256. The result 256 tells blitSurface to send
  // the pixels as they are.
  const int32_t m = transform->pairs[player::kAlphaChannel].multiplier;
  return m < 0 ? 0 : std::min(m, 256);
}

// Rows of premultiplied words, every lane times fade shifted down by 8,
// into out (tightly packed).
void glCanvasFadedCopy(const uint8_t* pixels, int32_t stride, int32_t width, int32_t height, int32_t fade,
                       std::vector<uint32_t>* out) {
  // The vector is reused from tile to tile, so a smaller tile needs no new allocation. Its rows
  // are width * 4 bytes apart whatever the source's stride was.
  out->resize(size_t(width) * size_t(height));
  for (int32_t row = 0; row < height; ++row) {
    // The stride is negative for a bottom-up source: pixels then points at the top row, and each
    // next row lies lower in memory.
    const auto* from = reinterpret_cast<const uint32_t*>(pixels + intptr_t(row) * stride);
    uint32_t* to = out->data() + size_t(row) * size_t(width);
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t word = from[i];
      // Every byte is scaled by itself, so the order of the channels does not matter. With fade
      // 128 a lane of 200 becomes 100 and one of 255 becomes 32640 >> 8 = 127.
      uint32_t scaled = 0;
      for (int32_t shift = 0; shift < 32; shift += 8)
        scaled |= ((((word >> shift) & 0xFF) * uint32_t(fade)) >> 8) << shift;
      to[i] = scaled;
    }
  }
}

// Initialisers of SRECT run xmin, xmax, ymin, ymax, not corner by corner.
player::SRECT glCanvasMovedBy(const player::SRECT& r, int32_t dx, int32_t dy) {
  return {r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy};
}

}  // namespace

// Lets drawQuad3D sample with GL_NEAREST: true when the model view leaves the quad flat, at the
// depth it was made for and at scale f, perhaps mirrored or turned by a quarter. Any other scale,
// angle or tilt gives false, and the quad is filtered.
bool quadMapsPixelsOneToOne(const Quad3D& quad) {
  const float* m = quad.modelView;
  const float f = quad.focalLength / 20.0f;
  // The matrix is column-major. These entries would tilt the quad out of its plane (2, 6), let z
  // shift x or y (8, 9) or bring in perspective (3, 7, 11).
  for (int32_t i : {2, 3, 6, 7, 8, 9, 11})
    if (!glCanvasNear(m[i], 0)) return false;
  if (!glCanvasNear(m[15], 1) || !glCanvasNear(m[10], f)) return false;
  // The absolute values admit mirrored quads. With focalLength 500, f is 25 and m[0] may be 25 or
  // -25.
  const bool straight = glCanvasNear(std::fabs(m[0]), f) && glCanvasNear(std::fabs(m[5]), f) &&
                        glCanvasNear(m[1], 0) && glCanvasNear(m[4], 0);
  // After a quarter turn x feeds y and y feeds x, so the scale sits off the diagonal and the
  // diagonal is zero.
  const bool quarterTurned = glCanvasNear(std::fabs(m[1]), f) && glCanvasNear(std::fabs(m[4]), f) &&
                             glCanvasNear(m[0], 0) && glCanvasNear(m[5], 0);
  return (straight || quarterTurned) && glCanvasNear(m[14] / 20.0f, quad.depth);
}

// Decides between the two source paths. Null comes back for a null pointer, for a canvas of
// another class and for a GL canvas that is not compositing on the GPU; callers then treat the
// canvas as software or as no target.
OpenGLESCanvas* OpenGLESCanvas::compositingCanvas(render::Canvas* canvas) {
  auto* gl = dynamic_cast<OpenGLESCanvas*>(canvas);
  return gl && gl->gpuCompositing() ? gl : nullptr;
}

// Accepts what applyBlendState can express: a mode that needs no copy of the destination, with no
// transform or a pure fade. Tints and additions are refused, since the unit's environment is given
// a single multiplier for all four lanes.
bool OpenGLESCanvas::canCompositeDirectly(uint8_t blendMode, const player::ColorTransform* transform) const {
  if (transform && transform->flags != 0) {
    const player::ColorPair* p = transform->pairs;
    // The cast catches negative multipliers too: -1 turns into 65535 and is refused with
    // everything above 256.
    if (uint16_t(p[player::kAlphaChannel].multiplier) > 256) return false;
    for (int32_t c : {player::kRedChannel, player::kGreenChannel, player::kBlueChannel})
      if (p[c].multiplier != 256) return false;
    for (int32_t c = 0; c < player::kColorChannels; ++c)
      if (p[c].addition != 0) return false;
  }
  return glCanvasModeWithoutDestination(blendMode);
}

bool OpenGLESCanvas::needsBackBuffer(uint8_t blendMode) { return !glCanvasModeWithoutDestination(blendMode); }

// Sets the blend factors and the environment of both texture units for the draw that follows. The
// fade's second half takes effect through bindFadeRounding, which reads m_fadeRounding, so a
// textured draw calls this first and binds its textures afterwards.
void OpenGLESCanvas::applyBlendState(const player::ColorTransform* transform, uint8_t blendMode) {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  // Mode 0 overwrites the target, alpha included.
  if (blendMode == 0) {
    gl.glDisable(GL_BLEND);
  } else {
    gl.glEnable(GL_BLEND);
    for (const DirectBlend& blend : kDirectBlends)
      if (blend.mode == blendMode) gl.glBlendFunc(blend.source, blend.destination);
  }
  // Cleared before the early returns below, so that a fade from the previous draw cannot leave
  // unit 1 switched on for this one.
  m_fadeRounding = false;
  // With tracking on, the colour and the texture environment stay as they are; just the blend
  // state above is changed.
  if (isTrackingEnabled()) return;
  const bool faded = transform && transform->flags != 0;
  // Unit 1 only takes part in a fade, given the texture by the draw.
  gl.glActiveTexture(GL_TEXTURE1);
  if (faded) {
    const float bias[4] = {kFadeRoundingBias, kFadeRoundingBias, kFadeRoundingBias, kFadeRoundingBias};
    // The environment colour belongs to the active unit, so unit 1's bias and unit 0's multiplier
    // do not overwrite each other.
    gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, bias);
    glCanvasCombine(gl, GL_SUBTRACT, GL_PREVIOUS);
  } else {
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  // Unit 0 has to be active again here: the environment calls below, in both branches, are meant
  // for it.
  gl.glActiveTexture(GL_TEXTURE0);
  // Unfaded texels are multiplied by the current colour, so anything but white left by a fill
  // would tint them.
  tracked().color(1, 1, 1, 1);
  if (!faded) {
    const float none[4] = {0, 0, 0, 0};
    gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return;
  }
  // Premultiplied texels: every lane, alpha too, times the multiplier on
  // unit 0, less the bias on unit 1, so that the conversion into 8 bits
  // truncates as the software fade does.
  const float a = float(transform->pairs[player::kAlphaChannel].multiplier) / 256.0f;
  const float scaled[4] = {a, a, a, a};
  gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, scaled);
  glCanvasCombine(gl, GL_MODULATE, GL_TEXTURE);
  m_fadeRounding = true;
}

// A fixed-function unit combines only while it is enabled with a texture, so unit 1 gets the
// draw's own texture, though its subtraction never uses the texels. Without a fade the unit is
// switched off. Unit 1 stays active afterwards.
void OpenGLESCanvas::bindFadeRounding(GLuint texture) {
  glCanvasTextureUnit(m_displayContext.glContext().gl(), 1, m_fadeRounding ? texture : 0);
}

// Takes the transform and mode from the state's layers, then does the same as the overload below.
// With blend false the draw overwrites, but a fade in the state still applies.
void OpenGLESCanvas::prepareBlend(const player::DrawState* renderState, bool blend) {
  const player::ColorTransform* transform;
  uint8_t mode;
  glCanvasBlendOfState(renderState, blend, &transform, &mode);
  prepareBlend(transform, mode);
}

// The common start of a draw: the target is settled first and the blend state comes last. Draws
// that need their own colour or textures set them after this call, because applyBlendState resets
// the colour to white.
void OpenGLESCanvas::prepareBlend(const player::ColorTransform* transform, uint8_t blendMode) {
  m_displayContext.applyRenderTarget(false);
  m_displayContext.bindCurrentTarget(*this);
  applyBlendState(transform, blendMode);
}

bool OpenGLESCanvas::clipRect(const player::SRECT* rect, const player::SRECT* other,
                              player::SRECT* out) const {
  // Works on a copy, so out may be the same object as rect or other. A null rect stands for the
  // locked rectangle, and a null other cuts nothing.
  player::SRECT r = rect ? *rect : lockedRect();
  if (other) {
    r.xmin = std::max(r.xmin, other->xmin);
    r.ymin = std::max(r.ymin, other->ymin);
    r.xmax = std::min(r.xmax, other->xmax);
    r.ymax = std::min(r.ymax, other->ymax);
  }
  // The maxima are exclusive, so rectangles that merely touch, such as 0..10 and 10..20, have no
  // overlap. In that case out is left untouched.
  if (r.xmin >= r.xmax || r.ymin >= r.ymax) return false;
  *out = r;
  return true;
}

// Turns the clip into GL's scissor and remembers it for bindTarget. A null clip or one that covers
// the canvas switches the test off. The clip's edges must be in order, as glScissor rejects a
// negative width or height.
void OpenGLESCanvas::setScissor(const player::SRECT* clip) {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  const bool whole =
      !clip || (clip->xmin <= 0 && clip->ymin <= 0 && clip->xmax >= m_width && clip->ymax >= m_height);
  if (whole) {
    // The GL switch is touched only on a change, which relies on m_scissorOn matching the context
    // while this canvas is the bound target.
    if (m_scissorOn) gl.glDisable(GL_SCISSOR_TEST);
    m_scissorOn = false;
    return;
  }
  if (!m_scissorOn) gl.glEnable(GL_SCISSOR_TEST);
  // GL counts window rows from the bottom: at height 480 a clip with y 10..50 starts at 480 - 50 =
  // 430. An offscreen texture has its top row first, so ymin serves as it is.
  const int32_t y = m_offscreenFramebuffer ? clip->ymin : m_height - clip->ymax;
  gl.glScissor(clip->xmin, y, clip->xmax - clip->xmin, clip->ymax - clip->ymin);
  // Kept in canvas coordinates, not flipped, so that it can be intersected with other clips and
  // handed back to this method.
  m_scissor = *clip;
  m_scissorOn = true;
}

// Makes GL draw into this canvas and restores all that depends on it: viewport, pixel projection,
// identity model view and scissor. Drawing methods repeat it because these are settings of the
// context and another canvas may have changed them.
void OpenGLESCanvas::bindTarget() {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES,
                          m_offscreenFramebuffer ? m_offscreenFramebuffer : m_windowFramebuffer);
  gl.glViewport(0, 0, m_width, m_height);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadMatrixf(m_projection);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  // The scissor is set both ways without asking what it was, since the test may have been switched
  // by another canvas in the same context.
  if (!m_scissorOn) {
    gl.glDisable(GL_SCISSOR_TEST);
    return;
  }
  gl.glEnable(GL_SCISSOR_TEST);
  const int32_t y = m_offscreenFramebuffer ? m_scissor.ymin : m_height - m_scissor.ymax;
  gl.glScissor(m_scissor.xmin, y, m_scissor.xmax - m_scissor.xmin, m_scissor.ymax - m_scissor.ymin);
}

// Pixel (0, 0) is the window's top-left corner and an offscreen
// texture's first texel.
void OpenGLESCanvas::computeProjection() {
  // A canvas without a framebuffer of its own draws into the window, where y has to be flipped.
  const bool window = m_offscreenFramebuffer == 0;
  std::fill(std::begin(m_projection), std::end(m_projection), 0.0f);
  // A width of 200 maps x = 0 to -1 and x = 200 to 1. A size of zero is replaced by 1 to keep the
  // division finite.
  m_projection[0] = 2.0f / float(m_width > 0 ? m_width : 1);
  m_projection[5] = (window ? -2.0f : 2.0f) / float(m_height > 0 ? m_height : 1);
  m_projection[10] = 1;
  m_projection[12] = -1;
  // With the scale above, a window's y = 0 lands at 1, the top edge, and y = height at -1.
  // Offscreen it is the other way round, so row 0 becomes the texture's first row.
  m_projection[13] = window ? 1.0f : -1.0f;
  m_projection[15] = 1;
}

void OpenGLESCanvas::bindAsTarget(int32_t antialiasFactor, const player::SRECT* clip) {
  if (!m_displayContext.makeCurrent()) return;
  // Worked out anew on each bind, from the size and framebuffer the canvas has now.
  computeProjection();
  // Forgets the old clip first: bindTarget then really turns the test off, and setScissor starts
  // from a flag that agrees with GL.
  m_scissorOn = false;
  bindTarget();
  setScissor(clip);
  // Kept for drawQuad3D, which divides by it to get from sub-pixels to pixels, and for
  // setRenderTarget, which passes it on.
  aaFactor = antialiasFactor;
}

void OpenGLESCanvas::unbindTextureUnits() {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  // Going down to 0 leaves unit 0 active.
  for (int32_t unit : {2, 1, 0}) glCanvasTextureUnit(gl, unit, 0);
}

bool OpenGLESCanvas::drawTexturedQuad(const player::SRECT& destRect, const player::SRECT& sourceRect,
                                      bool useBackBuffer) {
  // Draws from the upload texture with whatever target and blend state are set, so the caller
  // prepares both beforehand. Each vertex has six floats: position, upload texture coordinates,
  // back buffer coordinates.
  if (!m_displayContext.makeCurrent()) return false;
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  float vertices[24];
  glCanvasCorners(destRect, 1, 1, vertices, 6);
  glCanvasCorners(sourceRect, m_textureScaleX, m_textureScaleY, vertices + 2, 6);
  glCanvasClearErrors(gl);
  glCanvasTextureUnit(gl, 0, m_uploadTexture);
  if (useBackBuffer) {
    // Comes before the back buffer's texture and scales are asked for, as both depend on the
    // buffer that exists after this call.
    m_displayContext.ensureBackBuffer(m_width, m_height);
    glCanvasTextureUnit(gl, 1, m_displayContext.backBufferTexture());
  } else {
    bindFadeRounding(m_uploadTexture);
  }
  // The copy keeps pixels at their place on the canvas, so its coordinates come from destRect, not
  // sourceRect. Without the back buffer the pair is filled in but the draw skips it.
  glCanvasCorners(destRect, m_displayContext.backBufferScaleX(), m_displayContext.backBufferScaleY(),
                  vertices + 4, 6);
  glCanvasDrawStrip(gl, tracked(), vertices, 6, true, useBackBuffer);
  glCanvasClearErrors(gl);
  glCanvasTextureUnit(gl, 1, 0);
  glCanvasTextureUnit(gl, 0, 0);
  return true;
}

void OpenGLESCanvas::clear(const player::SRECT& pixelRect, uint32_t argb) {
  logGpu("[GPU-BLEND]Clearing buffer %p { %d %d %d %d } with color %x\n",
         static_cast<void*>(gpuCompositing()), std::max(pixelRect.xmin, 0), std::max(pixelRect.ymin, 0),
         std::min(pixelRect.xmax, m_width), std::min(pixelRect.ymax, m_height), argb);
  // glClear obeys the scissor but no rectangle, so the area cleared is the whole target within the
  // current clip; pixelRect goes into the log alone.
  m_displayContext.applyRenderTarget(false);
  if (!m_displayContext.makeCurrent()) return;
  m_displayContext.bindCurrentTarget(*this);
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  tracked().clearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                       float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
  gl.glClear(GL_COLOR_BUFFER_BIT);
}

// Puts pixels that were drawn in memory and uploaded onto the target at the same place, replacing
// what was there: blending is off and no transform applies.
void OpenGLESCanvas::composite(const player::SRECT* pixelRect) {
  if (!pixelRect) return;
  player::SRECT r;
  if (!clipRect(pixelRect, nullptr, &r)) return;
  prepareBlend(nullptr, false);
  drawTexturedQuad(r, r, false);
}

// Paints the background first and the border over it, both without blending, so the alpha of each
// colour is stored as given.
void OpenGLESCanvas::fillOrOutline(const player::SRECT& pixelRect, uint32_t borderArgb,
                                   uint32_t backgroundArgb, int32_t borderWidth, bool withBackground) {
  player::SRECT r;
  if (!clipRect(&pixelRect, nullptr, &r)) return;
  logGpu("[GPU-BLEND]Filling%s%s%s on %p %d %d %d %d with bo:%x, ba:%x\n", borderWidth ? " border" : "",
         borderWidth && withBackground ? " &" : "", withBackground ? " background" : "",
         static_cast<void*>(gpuCompositing()), r.xmin, r.ymin, r.xmax, r.ymax, borderArgb, backgroundArgb);
  m_displayContext.applyRenderTarget(false);
  if (!m_displayContext.makeCurrent()) return;
  bindTarget();
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  gl.glDisable(GL_BLEND);
  // With a texture still enabled the fill colour would be combined with its texels.
  unbindTextureUnits();
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  if (withBackground) {
    glCanvasColor(tracked(), backgroundArgb);
    float strip[8];
    // The background is inset at the top and left alone: (10,10)-(50,30) with a border of 2 is
    // filled from (12,12) to (50,30). A wide border then covers the strips at the right and
    // bottom.
    glCanvasCorners({r.xmin + borderWidth, r.xmax, r.ymin + borderWidth, r.ymax}, 1, 1, strip, 2);
    gl.glVertexPointer(2, GL_FLOAT, 0, strip);
    tracked().drawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  if (borderWidth == 1) {
    glCanvasColor(tracked(), borderArgb);
    const float x0 = float(r.xmin + 1), y0 = float(r.ymin + 1), x1 = float(r.xmax), y1 = float(r.ymax);
    // The first corner is repeated as the fifth point, which closes the outline.
    const float line[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    gl.glVertexPointer(2, GL_FLOAT, 0, line);
    tracked().drawArrays(GL_LINE_STRIP, 0, 5);
  } else if (borderWidth > 1) {
    glCanvasColor(tracked(), borderArgb);
    const float ox0 = float(r.xmin), oy0 = float(r.ymin), ox1 = float(r.xmax), oy1 = float(r.ymax);
    // With a width of 3 the rectangle (0,0)-(100,50) gets inner corners (3,3) and (97,47).
    const float ix0 = ox0 + float(borderWidth), iy0 = oy0 + float(borderWidth);
    const float ix1 = ox1 - float(borderWidth), iy1 = oy1 - float(borderWidth);
    // Outer corners 0-3 and inner corners 4-7, clockwise from the top left.
    const float frame[16] = {ox0, oy0, ox1, oy0, ox1, oy1, ox0, oy1, ix0, iy0, ix1, iy0, ix1, iy1, ix0, iy1};
    // Two triangles for each side, in the order top, right, bottom, left. The top is 0-1-4 and
    // 1-5-4. Sharing corner vertices keeps the sides from leaving gaps.
    const GLubyte sides[24] = {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6, 3, 0, 7, 0, 4, 7};
    gl.glVertexPointer(2, GL_FLOAT, 0, frame);
    tracked().drawElements(GL_TRIANGLES, 24, sides);
  }
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  // Later textured draws multiply by the current colour, so white must be restored.
  tracked().color(1, 1, 1, 1);
}

bool OpenGLESCanvas::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb,
                              const player::DrawState* renderState) {
  logGpu("[GPU-BLEND]Filling rect on %p %d %d %d %d with color %x\n", static_cast<void*>(gpuCompositing()),
         x0, y0, x1, y1, argb);
  // The corners may come in any order; a right-to-left rectangle is turned round here, where
  // clipRect would take it for empty.
  const player::SRECT ordered{std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)};
  player::SRECT r;
  // Nothing to fill counts as success.
  if (!clipRect(&ordered, nullptr, &r)) return true;
  // Without a state the colour overwrites the target; with one it is blended in the mode of the
  // state's layers.
  prepareBlend(renderState, renderState != nullptr);
  if (!m_displayContext.makeCurrent()) return false;
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  glCanvasTextureUnit(gl, 0, 0);
  glCanvasTextureUnit(gl, 1, 0);
  // Must follow prepareBlend, which may set the colour to white.
  glCanvasColor(tracked(), argb);
  float vertices[24];
  glCanvasCorners(r, 1, 1, vertices, 6);
  glCanvasDrawStrip(gl, tracked(), vertices, 6, false, false);
  tracked().color(1, 1, 1, 1);
  return true;
}

bool OpenGLESCanvas::fillRect(const player::SRECT& pixels, uint32_t color, const player::DrawState& state) {
  return fillRect(pixels.xmin, pixels.ymin, pixels.xmax, pixels.ymax, color, &state);
}

render::Canvas* OpenGLESCanvas::createCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) {
  return m_displayContext.createCanvas(width, height, format, flags);
}

void OpenGLESCanvas::setRenderTarget(render::Canvas* target, const player::SRECT& pixelClip) {
  // A null or software target means this canvas itself; the antialias factor in force is kept.
  OpenGLESCanvas* gl = compositingCanvas(target);
  m_displayContext.setRenderTarget(gl ? gl : this, aaFactor, &pixelClip);
}

// Draws the whole source at the target's origin, unscaled, with the state's transform and mode.
// Nothing happens unless the target composites on the GPU.
void OpenGLESCanvas::blendTexture(render::Canvas* source, render::Canvas* target,
                                  const player::DrawState& state) {
  OpenGLESCanvas* onto = compositingCanvas(target);
  if (!source || !onto) return;
  const player::SRECT whole{0, source->width(), 0, source->height()};
  onto->blitSurface(whole, &whole, source, &state);
}

bool OpenGLESCanvas::blitTexture(const player::SRECT* clip, const player::SRECT* sourceRect,
                                 const player::DrawState* renderState, bool blend, int32_t dx, int32_t dy) {
  const player::ColorTransform* transform;
  uint8_t mode;
  glCanvasBlendOfState(renderState, blend, &transform, &mode);
  return blitTexture(clip, sourceRect, transform, mode, dx, dy);
}

bool OpenGLESCanvas::blitTexture(const player::SRECT* clip, const player::SRECT* sourceRect,
                                 const player::ColorTransform* transform, uint8_t blendMode, int32_t dx,
                                 int32_t dy) {
  player::SRECT source;
  // The clip is in the coordinates of the upload texture, before the move. An empty result is a
  // success with nothing drawn.
  if (!clipRect(clip, sourceRect, &source)) return true;
  logBlitTexture(source);
  prepareBlend(transform, blendMode);
  // The destination is the source rectangle moved by (dx, dy), never scaled. A tile 0..64 with dx
  // 128 lands at x 128..192.
  return drawTexturedQuad(glCanvasMovedBy(source, dx, dy), source, false);
}

void OpenGLESCanvas::logBlitTexture(const player::SRECT& source) {
  logGpu("[GPU-BLEND]Blitting Texture on %p %d %d %d %d\n", static_cast<void*>(gpuCompositing()), source.xmin,
         source.ymin, source.xmax, source.ymax);
}

// Draws part of any texture over destRect, stretching it if the sizes differ. The target and blend
// state must be set already. The scales are those of the given texture, which need not match this
// canvas's own.
void OpenGLESCanvas::drawSourceQuad(GLuint texture, float scaleX, float scaleY,
                                    const player::SRECT& sourceRect, const player::SRECT& destRect) {
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  float vertices[16];
  glCanvasCorners(destRect, 1, 1, vertices, 4);
  glCanvasCorners(sourceRect, scaleX, scaleY, vertices + 2, 4);
  // Unit 1 is handled before unit 0, so that unit 0 is the active one during the draw.
  bindFadeRounding(texture);
  glCanvasTextureUnit(gl, 0, texture);
  glCanvasDrawStrip(gl, tracked(), vertices, 4, true, false);
  glCanvasTextureUnit(gl, 1, 0);
  glCanvasTextureUnit(gl, 0, 0);
}

bool OpenGLESCanvas::blitSurface(const player::SRECT& sourceRect, const player::SRECT* destRect,
                                 render::Canvas* source, const player::DrawState* renderState) {
  const player::ColorTransform* transform;
  uint8_t mode;
  // Blending is always on here, so a state without layers draws in normal mode.
  glCanvasBlendOfState(renderState, true, &transform, &mode);
  return blitSurface(sourceRect, destRect, source, transform, mode);
}

bool OpenGLESCanvas::blitSurface(const player::SRECT& sourceRect, const player::SRECT* destRect,
                                 render::Canvas* source, const player::ColorTransform* transform,
                                 uint8_t blendMode) {
  // Brings a source onto this canvas by one of two ways. A GPU canvas is sampled from its own
  // texture. A software canvas passes through the upload texture, in one piece if it fits or else
  // tile by tile. A null destRect stops before the final draw, so a source that fits is just
  // uploaded.
  if (!source) return false;
  OpenGLESCanvas* gpuSource = compositingCanvas(source);
  const player::SRECT dest = destRect ? *destRect
                                      : player::SRECT{player::kEmptyCoord, player::kEmptyCoord,
                                                      player::kEmptyCoord, player::kEmptyCoord};
  player::SRECT from = sourceRect;
  GLuint texture = 0;
  // These scales fit the upload texture; a GPU source replaces them with its own.
  float scaleX = m_textureScaleX, scaleY = m_textureScaleY;
  if (!gpuSource) {
    // A source that cannot be locked counts as drawn. Once the lock is held, each way out of this
    // branch has to release it.
    if (!source->lockBits(&sourceRect)) return true;
    const int32_t sw = sourceRect.xmax - sourceRect.xmin, sh = sourceRect.ymax - sourceRect.ymin;
    // Says whether the source fits into the canvas's own size. If not, a 600 x 300 source on a 256
    // x 256 canvas takes six tiles: 256, 256 and 88 wide, 256 and 44 high.
    const bool single = m_width >= sw && m_height >= sh;
    logGpu("[GPU-BLEND]Blitting SOFTWARE Surface %p on %p %d %d %d %d to %d %d %d %d\n",
           static_cast<void*>(source), static_cast<void*>(gpuCompositing()), sourceRect.xmin, sourceRect.ymin,
           sourceRect.xmax, sourceRect.ymax, dest.xmin, dest.ymin, dest.xmax, dest.ymax);
    if (!m_displayContext.makeCurrent()) {
      source->unlockBits();
      return false;
    }
    const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
    // A fade of pixels in memory is applied as they are sent, rounded as
    // the software compositing rounds it (each lane times the multiplier,
    // shifted down), and the GPU then blends them unfaded: they pass
    // through memory anyway, and the draw needs no rounding step of its
    // own (textures held on the GPU are faded by the texture environment).
    const int32_t fade = glCanvasUploadFade(transform);
    // A fade already worked into the pixels must not be applied again by the draw, so the
    // transform is dropped in that case.
    const player::ColorTransform* drawn = fade != 256 ? nullptr : transform;
    std::vector<uint32_t> faded;
    // The step of at least 1 keeps both loops finite on a canvas of zero size.
    for (int32_t ty = 0; ty < sh; ty += std::max(m_height, 1))
      for (int32_t tx = 0; tx < sw; tx += std::max(m_width, 1)) {
        const int32_t tw = std::min(m_width, sw - tx), th = std::min(m_height, sh - ty);
        const int32_t x = sourceRect.xmin + tx, y = sourceRect.ymin + ty;
        // A bottom-up source keeps its top row last in memory.
        const int32_t stride = source->isBottomUp() ? -source->getRowBytes() : source->getRowBytes();
        // In a bottom-up source of 100 rows, row 0 is found at memory row 99 and row 10 at 89; the
        // negative stride then walks on down the picture.
        const int32_t memoryRow = source->isBottomUp() ? source->height() - 1 - y : y;
        const uint8_t* pixels =
            source->getBits() + intptr_t(memoryRow) * source->getRowBytes() + intptr_t(x) * 4;
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, m_uploadTexture);
        if (fade != 256) {
          glCanvasFadedCopy(pixels, stride, tw, th, fade, &faded);
          // The faded copy is packed without gaps and already top-down, hence the plain stride of
          // tw * 4.
          uploadPixels(reinterpret_cast<const uint8_t*>(faded.data()), tw * 4, 0, 0, tw, th);
        } else {
          uploadPixels(pixels, stride, 0, 0, tw, th);
        }
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        glCanvasClearErrors(gl);
        // A source that fits needs one upload, and its draw comes after the loop.
        if (single) continue;
        const player::SRECT tile{0, tw, 0, th};
        // Every tile goes to the same corner of the upload texture, so it has to be drawn before
        // the next one overwrites it.
        if (!blitTexture(&tile, nullptr, drawn, blendMode, dest.xmin + tx, dest.ymin + ty)) {
          source->unlockBits();
          return false;
        }
      }
    source->unlockBits();
    if (!single) return true;
    texture = m_uploadTexture;
    // The pixels were uploaded to the texture's corner, so the source rectangle starts at zero
    // whatever its place in the source was.
    from = {0, sw, 0, sh};
    transform = drawn;
  } else {
    texture = gpuSource->sourceTexture(&scaleX, &scaleY);
  }
  logGpu("[GPU-BLEND]Blitting Surface %p on %p %d %d %d %d to %d %d %d %d\n", static_cast<void*>(source),
         static_cast<void*>(gpuCompositing()), sourceRect.xmin, sourceRect.ymin, sourceRect.xmax,
         sourceRect.ymax, dest.xmin, dest.ymin, dest.xmax, dest.ymax);
  if (!destRect) return true;
  // Blend state and target are set after all uploads; drawSourceQuad relies on both.
  prepareBlend(transform, blendMode);
  if (!m_displayContext.makeCurrent()) return false;
  bindTarget();
  drawSourceQuad(texture, scaleX, scaleY, from, dest);
  return true;
}

// The text was drawn into the mapped bits and uploaded at the unlock; it
// is composited over rect as it is (the argument's colour is only logged).
bool OpenGLESCanvas::blitDeviceText(const player::SRECT& rect, uint32_t argb, bool) {
  player::SRECT r;
  if (!clipRect(&rect, nullptr, &r)) return true;
  logGpu("[GPU-BLEND]Blitting GDI Text on %p %d %d %d %d color = %x\n", static_cast<void*>(gpuCompositing()),
         r.xmin, r.ymin, r.xmax, r.ymax, argb);
  m_displayContext.applyRenderTarget(false);
  if (!m_displayContext.makeCurrent()) return false;
  m_displayContext.bindCurrentTarget(*this);
  // Normal mode with no transform: where the text's pixels are transparent the target shows
  // through.
  applyBlendState(nullptr, 1);
  return drawTexturedQuad(r, r, false);
}

void OpenGLESCanvas::uploadRect(render::Canvas* source, const player::SRECT& rect, int32_t x, int32_t y) {
  if (!source || !source->lockBits(&rect)) return;
  if (m_displayContext.makeCurrent()) {
    const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, m_uploadTexture);
    // Reads the rectangle the source reports as locked, not the one asked for, so offset and size
    // agree with the mapped bits.
    const player::SRECT& r = source->lockedRect();
    const uint8_t* pixels =
        source->getBits() + intptr_t(r.ymin) * source->getRowBytes() + intptr_t(r.xmin) * 4;
    uploadPixels(pixels, source->getRowBytes(), x, y, r.xmax - r.xmin, r.ymax - r.ymin);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Reached also when the context could not be made current: the upload is skipped but the lock is
  // still released.
  source->unlockBits(0);
}

// The surface's own state carries only its blend stack, which the GPU path
// does not compose: the quad is drawn normally.
int32_t OpenGLESCanvas::draw(render::Surface3D& surface, const render::SurfaceRenderState&) {
  // The null state gives drawQuad3D normal mode and no transform.
  return drawQuad3D(surface.quad, nullptr) ? 1 : 0;
}

bool OpenGLESCanvas::drawQuad3D(const Quad3D& quad, const player::DrawState* renderState) {
  prepareBlend(renderState, true);
  // Linear filtering would blur a quad whose texels fall exactly on pixels, so such a quad is
  // sampled with GL_NEAREST.
  const GLint filter = isTrackingEnabled() || quadMapsPixelsOneToOne(quad) ? GL_NEAREST : GL_LINEAR;
  if (!m_displayContext.makeCurrent()) return false;
  bindTarget();
  OpenGLESCanvas* source = compositingCanvas(quad.source);
  if (!source) {
    logGpu("[GPU-BLEND]Drawing SOFTWARE 3D Surface\n");
    // A software source is logged and reported as done, with nothing drawn.
    return true;
  }
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  // A factor of zero or less counts as 1, which also keeps the divisions below finite.
  const float aa = float(aaFactor > 0 ? aaFactor : 1);
  // The view's projection applies first, then the move since the quad was
  // projected and the scale from sub-pixels to pixels, then the target's
  // own pixel projection, which holds its orientation (the window's rows
  // top-down, an offscreen texture's bottom-up): in GL's column-vector
  // products, Target S P.
  const float toPixels[16] = {
      1 / aa, 0, 0, 0, 0, 1 / aa, 0, 0, 0, 0, 1, 0, -float(quad.offsetX) / aa, -float(quad.offsetY) / aa,
      0,      1};
  float shifted[16], projection[16];
  // With a factor of 4 and an offset of 40, sub-pixel 100 becomes 100 / 4 - 40 / 4 = pixel 15
  // before the target's projection applies.
  glCanvasMultiply(m_projection, toPixels, shifted);
  glCanvasMultiply(shifted, quad.projection, projection);
  // Replaces the depth translation that came out of the products, so it has to follow them.
  projection[14] = -2 * quad.depth - 2;
  gl.glMatrixMode(GL_PROJECTION);
  // Both matrices are saved and popped after the draw, which gives later 2D draws back the pixel
  // projection and identity set by bindTarget.
  gl.glPushMatrix();
  gl.glLoadMatrixf(projection);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glPushMatrix();
  gl.glLoadMatrixf(quad.modelView);
  float scaleX = 0, scaleY = 0;
  const GLuint texture = source->sourceTexture(&scaleX, &scaleY);
  bindFadeRounding(texture);
  // Unit 0 is bound after unit 1 so that it is active when glCanvasFilter sets the filter on this
  // texture.
  glCanvasTextureUnit(gl, 0, texture);
  glCanvasFilter(gl, filter);
  logGpu(
      "[GPU-BLEND]Drawing 3D Quad %p (%p) on %p filter=%s bnds= { %d %d %d %d } offset = { %d, %d }, src = "
      "{%d, "
      "%d }\n",
      static_cast<const void*>(&quad), static_cast<void*>(source->gpuCompositing()),
      static_cast<void*>(gpuCompositing()), filter == GL_LINEAR ? "LINEAR" : "NEAREST", quad.bounds.xmin,
      quad.bounds.ymin, quad.bounds.xmax, quad.bounds.ymax, quad.offsetX, quad.offsetY, quad.sourceWidth,
      quad.sourceHeight);
  float vertices[16];
  glCanvasCorners(quad.bounds, 1, 1, vertices, 4);
  glCanvasCorners({0, quad.sourceWidth, 0, quad.sourceHeight}, scaleX, scaleY, vertices + 2, 4);
  glCanvasDrawStrip(gl, tracked(), vertices, 4, true, false);
  // The filter stays with the source's texture, so it is put back while that texture is still
  // bound; later pixel-exact copies count on GL_NEAREST.
  glCanvasFilter(gl, GL_NEAREST);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glPopMatrix();
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glPopMatrix();
  glCanvasTextureUnit(gl, 1, 0);
  glCanvasTextureUnit(gl, 0, 0);
  return true;
}

// Copies a part of this canvas's framebuffer to the same position in the shared back buffer
// texture, cut to the canvas.
void OpenGLESCanvas::copyBackBuffer(const player::SRECT& rect) {
  logGpu("[GPU-BLEND]    Copying back buffer %d %d %d %d\n", rect.xmin, rect.ymin, rect.xmax, rect.ymax);
  if (!m_displayContext.makeCurrent()) return;
  const int32_t x0 = std::max(rect.xmin, 0), y0 = std::max(rect.ymin, 0);
  const int32_t x1 = std::min(rect.xmax, m_width), y1 = std::min(rect.ymax, m_height);
  // glCopyTexSubImage2D reads the framebuffer that is bound, so this canvas has to be the target
  // first.
  bindTarget();
  // Done before the test for an empty area, so the back buffer exists at this size even if nothing
  // is copied.
  m_displayContext.ensureBackBuffer(m_width, m_height);
  if (x1 <= x0 || y1 <= y0) return;
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, m_displayContext.backBufferTexture());
  gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x0, y0, x1 - x0, y1 - y0);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
}

bool OpenGLESCanvas::scrollContent(int32_t dx, int32_t dy, int32_t height, int32_t width) {
  player::SRECT source{0, width, 0, height};
  // height comes before width in the parameters. Scrolling 100 columns by dx = -10 gives a
  // destination of -10..90; cutting it to 0..90 cuts the source to 10..100, so both keep the same
  // size.
  player::SRECT dest{dx, width + dx, dy, height + dy};
  // Where the destination leaves the canvas, both are cut alike.
  if (dest.xmin < 0) source.xmin -= dest.xmin, dest.xmin = 0;
  if (dest.ymin < 0) source.ymin -= dest.ymin, dest.ymin = 0;
  if (dest.xmax > width) source.xmax -= dest.xmax - width, dest.xmax = width;
  if (dest.ymax > height) source.ymax -= dest.ymax - height, dest.ymax = height;
  if (!m_displayContext.makeCurrent()) return false;
  // The old and new areas overlap and a target cannot be read reliably while it is drawn to, so
  // the content goes through the back buffer.
  copyBackBuffer(source);
  bindTarget();
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  m_displayContext.ensureBackBuffer(m_width, m_height);
  gl.glDisable(GL_BLEND);
  // Mode 0 replaces the old pixels. Those outside the destination, such as the strip the scroll
  // uncovers, keep what they had.
  applyBlendState(nullptr, 0);
  drawSourceQuad(m_displayContext.backBufferTexture(), m_displayContext.backBufferScaleX(),
                 m_displayContext.backBufferScaleY(), source, dest);
  return true;
}

bool OpenGLESCanvas::readPixels(uint8_t* destination, int32_t destinationStride, int32_t x, int32_t y,
                                int32_t width, int32_t height) {
  // An empty area is a success and leaves the destination untouched.
  if (width <= 0 || height <= 0) return true;
  if (!m_displayContext.makeCurrent()) return false;
  // glReadPixels reads the bound framebuffer, so the canvas binds its own.
  bindTarget();
  const shell::GLESFunctions& gl = m_displayContext.glContext().gl();
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Read into packed rows first, since glReadPixels here knows no row stride; the copy below then
  // fits any destinationStride, even a negative one.
  std::vector<uint8_t> rows(size_t(width) * 4 * size_t(height));
  // x and y are framebuffer coordinates: for the window y counts from the bottom, for an offscreen
  // canvas from its first row. Each pixel arrives as the bytes red, green, blue, alpha.
  gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  for (int32_t row = 0; row < height; ++row)
    std::copy_n(rows.data() + size_t(row) * size_t(width) * 4, size_t(width) * 4,
                destination + intptr_t(row) * destinationStride);
  return true;
}

}  // namespace host
