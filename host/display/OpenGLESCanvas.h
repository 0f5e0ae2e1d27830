// The canvas of the hardware engine: an OpenGL ES 1 render target (an
// offscreen framebuffer with its colour texture, or the window's
// framebuffer and renderbuffer) with an upload texture that receives what
// the rasterizer draws in software. Its GL names are a GPUResource of its
// display context: release drops them all, restore makes new ones and
// clears the target to transparent black. The render pass composites
// through the IGPUCompositing side: clears, fills and outlines, textured
// quads of the upload texture and of other canvases (tiled for software
// surfaces larger than this canvas), blend modes and colour transforms in
// the fixed-function blending and texture environment, 3D quads, device
// text and reading pixels back. The rasterizer reaches it through its
// render::CanvasGpu side (RasterSide): each paint batch is drawn in
// software into the mapped bits of its rectangle and blitted, and cached
// surfaces are copied, blended and transformed from their own textures, so
// a tree that can be composed is drawn on the GPU.
//
// Invariants: the CPU pixels exist only between the outermost lockBits and
// its unlock, which uploads the locked rectangle; every operation makes the
// context current first (false when it cannot) and sets every GL state it
// relies on (target, viewport, matrices, blending, texture units), so
// operations may come in any order; texture sides are powers of two, at
// least 8 wide and 16 high, never above the GL maximum.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

#include "host/display/GLInstrumentable.h"
#include "host/display/GLInstrumentation.h"
#include "player/display/DisplayContext.h"
#include "player/display/DrawState.h"
#include "render/raster/Canvas.h"
#include "render/raster/Surface3D.h"

namespace host {

class OpenGLESDisplayContext;

// The texture size of a canvas size: the power of two not below each side,
// at least 8 wide and 16 high.
struct TextureSize {
  int32_t width, height;
};
TextureSize textureSizeForCanvas(int32_t width, int32_t height);

using render::Quad3D;

// Whether a 3D quad maps its texels 1:1 onto the target (NEAREST filtering
// keeps it sharp) or is scaled or turned (LINEAR).
bool quadMapsPixelsOneToOne(const Quad3D& quad);

class OpenGLESCanvas;

// What the rasterizer and the cached surfaces hand a GL canvas: the target
// of each attach (the canvas with the raster clip), the painted rectangles
// blitted from the upload texture, and other canvases copied, blended or
// transformed onto it. Kept apart from the canvas because its use count's
// release is not the GPU resource's.
class OpenGLESRasterSide final : public render::CanvasGpu {
 public:
  explicit OpenGLESRasterSide(OpenGLESCanvas& canvas) : m_canvas(canvas) {}
  void setRenderTarget(int32_t antialiasFactor, const player::SRECT& pixelClip) override;
  void retain() override { ++m_users; }
  int32_t lockedXStart() const override;
  int32_t lockedXEnd() const override;
  void release() override { --m_users; }
  void blit(const player::SRECT& pixelRect, void* texture) override;
  void compositeCanvas(render::Canvas* source, const player::MATRIX& matrix,
                       const player::ColorTransform& transform, const player::SRECT& clip) override;
  void copyCanvas(render::Canvas* source, const player::SRECT& from, const player::SRECT& to) override;
  void blendCanvas(render::Canvas* source, const player::SRECT& from, const player::SRECT& to,
                   int32_t mode) override;
  void fillCanvasRect(const player::SRECT& rect, uint32_t argb) override;
  bool textureLost() const override;
  void pixelsChanged() override;

  int32_t users() const { return m_users; }
  // The clip of the last attach (none before one: the whole canvas).
  const player::SRECT* rasterClip() const { return m_hasClip ? &m_clip : nullptr; }
  int32_t antialiasFactor() const { return m_antialiasFactor; }

 private:
  OpenGLESCanvas& m_canvas;
  int32_t m_users = 0;
  int32_t m_antialiasFactor = 1;
  bool m_hasClip = false;
  player::SRECT m_clip{0, 0, 0, 0};
};

class OpenGLESCanvas final : public player::GPUResource,
                             public GLInstrumentable,
                             public render::Canvas,
                             public player::IGPUCompositing,
                             public player::IGPUBlendTexture,
                             public render::CanvasThreeD {
 public:
  // A canvas in the display context's resource list; no GL name is made
  // until restore. The requested pixel format is not used (always 8).
  OpenGLESCanvas(OpenGLESDisplayContext& displayContext, int32_t width, int32_t height, int32_t flags);
  ~OpenGLESCanvas() override;

  // --- GPUResource ---
  void release() override;
  bool restore() override;
  int64_t size() const override { return 0; }

  // --- render::Canvas ---
  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return m_pixelFormat; }
  uint8_t* getBits() override { return m_bits; }
  int32_t getRowBytes() const override { return m_rowBytes; }
  uint32_t byteSize() const override { return uint32_t(m_width) * uint32_t(m_height) * 4; }
  bool isReady() override { return m_uploadTexture != 0; }
  bool isSoftware() const override { return false; }
  // The rasterizer's side, or none while GPU blending is off for it.
  render::CanvasGpu* gpuInterface() override {
    return m_orphaned || gpuBlendDisableCount ? nullptr : &m_rasterSide;
  }
  OpenGLESRasterSide& rasterSide() { return m_rasterSide; }
  // 3D surfaces are drawn as textured quads, from sources that have a
  // texture (a restored GL canvas).
  render::CanvasThreeD* gpuThreeD() override { return this; }
  void* texture() override { return m_uploadTexture ? this : nullptr; }

  // --- render::CanvasThreeD ---
  // The surface's recorded quad through drawQuad3D: 1 drawn, 0 not.
  int32_t draw(render::Surface3D& surface, const render::SurfaceRenderState& renderState) override;

  // --- IGPUBlendTexture ---
  void textureScale(float* sx, float* sy) override;

  // --- IGPUCompositing: the render pass ---
  // The tree under root (none: nothing to draw) has no part the GPU cannot
  // compose: the composition check over it, each object asked of
  // canComposeObject.
  bool canComposite(player::SObject* root) override;
  void setPixelFormat(int32_t code) override { m_pixelFormat = code; }
  // Clears the target (the whole framebuffer, or the scissor box of its
  // clip) to argb; the rectangle only goes to the log.
  void clear(const player::SRECT& pixelRect, uint32_t argb) override;
  // Copies what the software pass drew (uploaded at the unlock) onto the
  // target as it is; none: nothing (the pass drew on the GPU).
  void composite(const player::SRECT* pixelRect) override;
  void fillOrOutline(const player::SRECT& pixelRect, uint32_t borderArgb, uint32_t backgroundArgb,
                     int32_t borderWidth, bool withBackground) override;
  bool needsBackBuffer(uint8_t blendMode) override;
  void bindAsTarget(int32_t antialiasFactor, const player::SRECT* clip) override;

  // --- IGPUCompositing: the tree's drawing ---
  bool fillRect(const player::SRECT& pixels, uint32_t color, const player::DrawState& state) override;
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
  void setRenderTarget(render::Canvas* target, const player::SRECT& pixelClip) override;
  void blendTexture(render::Canvas* source, render::Canvas* target, const player::DrawState& state) override;
  void deleteCanvas(render::Canvas* canvas) override { delete canvas; }
  const player::DrawState* blendTarget() const override { return m_blendTarget; }
  void setBlendTarget(const player::DrawState* state) override { m_blendTarget = state; }
  // The object is composed as canCompositeDirectly says of its mode and
  // transform (the composition check itself refuses blend layers on 3D
  // objects and the modes no canvas composes), except a cached bitmap in a
  // blend layer, which the software pass blends.
  bool canComposeObject(player::SObject* object, uint8_t blendMode,
                        const player::ColorTransform& transform) override;

  // --- the GL operations ---
  // Blend modes the fixed-function blending does by itself, with a colour
  // transform (none: identity) that only scales alpha.
  bool canCompositeDirectly(uint8_t blendMode, const player::ColorTransform* transform) const;
  // Sets GL blending and the texture environment for a mode and transform.
  void applyBlendState(const player::ColorTransform* transform, uint8_t blendMode);
  // The colour transform and blend mode of a render state (none: identity,
  // normal), applied with the target; blend false draws without blending.
  void prepareBlend(const player::DrawState* renderState, bool blend);
  void prepareBlend(const player::ColorTransform* transform, uint8_t blendMode);
  // rect (none: the locked rectangle) cut by other (none: uncut); false
  // when empty.
  bool clipRect(const player::SRECT* rect, const player::SRECT* other, player::SRECT* out) const;
  // A clip that covers the canvas, or none, turns the scissor off.
  void setScissor(const player::SRECT* clip);
  bool scissorOn() const { return m_scissorOn; }
  // Draws the upload texture's sourceRect onto destRect (with the
  // destination copy on unit 1 when useBackBuffer).
  bool drawTexturedQuad(const player::SRECT& destRect, const player::SRECT& sourceRect, bool useBackBuffer);
  // Fills the ordered rectangle with argb under the render state.
  bool fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb,
                const player::DrawState* renderState);
  // The upload texture's part of clipRect cut by sourceRect, drawn moved by
  // (dx, dy).
  bool blitTexture(const player::SRECT* clipRect, const player::SRECT* sourceRect,
                   const player::DrawState* renderState, bool blend, int32_t dx, int32_t dy);
  bool blitTexture(const player::SRECT* clipRect, const player::SRECT* sourceRect,
                   const player::ColorTransform* transform, uint8_t blendMode, int32_t dx, int32_t dy);
  // sourceRect of another canvas onto destRect: a GL canvas's texture, or a
  // software canvas's pixels sent through the upload texture (in tiles of
  // this canvas's size when larger).
  bool blitSurface(const player::SRECT& sourceRect, const player::SRECT* destRect, render::Canvas* source,
                   const player::DrawState* renderState);
  // The same with the colour transform (none: identity) and blend mode
  // given.
  bool blitSurface(const player::SRECT& sourceRect, const player::SRECT* destRect, render::Canvas* source,
                   const player::ColorTransform* transform, uint8_t blendMode);
  // The whole of source under matrix (source pixels to this canvas's
  // pixels) and transform, clipped to clip: a copy when the matrix only
  // moves by whole pixels, else a LINEAR-filtered quad of its corners.
  bool drawTransformedSurface(render::Canvas* source, const player::MATRIX& matrix,
                              const player::ColorTransform& transform, const player::SRECT& clip);
  // Sets rect (cut to the target's clip) to argb, nothing else changed.
  void fillArea(const player::SRECT& rect, uint32_t argb);
  // A canvas that is only a texture (a filtered bitmap) has no framebuffer
  // to draw into: its pixels are set through its bits, which the unlock
  // sends to the texture.
  bool hasFramebuffer() const { return m_offscreenFramebuffer != 0 || isWindow(); }
  void fillTexture(const player::SRECT& rect, uint32_t argb);
  // Makes this canvas the display context's target with the rasterizer's
  // clip and binds it; false when the context cannot be made current.
  bool aimAtSelf();
  // The upload texture (device text drawn into the mapped bits) over rect.
  bool blitDeviceText(const player::SRECT& rect, uint32_t argb, bool blend);
  // rect of a source canvas's pixels into the upload texture at (x, y).
  void uploadRect(render::Canvas* source, const player::SRECT& rect, int32_t x, int32_t y);
  bool drawQuad3D(const Quad3D& quad, const player::DrawState* renderState);
  // The target's rect into the display context's back-buffer texture.
  void copyBackBuffer(const player::SRECT& rect);
  bool scrollContent(int32_t dx, int32_t dy, int32_t height, int32_t width);
  // Reads (x, y, width, height) in GL coordinates as RGBA bytes, one row
  // of width * 4 every destinationStride bytes.
  bool readPixels(uint8_t* destination, int32_t destinationStride, int32_t x, int32_t y, int32_t width,
                  int32_t height);

  // The compositing side, or none while GPU blending is off for it.
  player::IGPUCompositing* gpuCompositing() { return m_orphaned || gpuBlendDisableCount ? nullptr : this; }
  // Its display context goes before it (a cached surface keeps it longer):
  // every GL name is given back now, and the canvas is neither ready nor a
  // GPU canvas from here on, so its holder makes a new one.
  void orphan();
  bool orphaned() const { return m_orphaned; }
  // The GL canvas of a canvas whose compositing side is on; none else.
  static OpenGLESCanvas* compositingCanvas(render::Canvas* canvas);

  // --- what tests and the display context read ---
  GLuint offscreenFramebuffer() const { return m_offscreenFramebuffer; }
  GLuint renderTexture() const { return m_renderTexture; }
  GLuint uploadTexture() const { return m_uploadTexture; }
  GLuint windowFramebuffer() const { return m_windowFramebuffer; }
  GLuint windowRenderbuffer() const { return m_windowRenderbuffer; }
  // The texture that holds the window's pixels in place of the
  // renderbuffer's storage (headless, where it is read back as BGRA); 0
  // when the renderbuffer holds them.
  GLuint windowTexture() const { return m_windowTexture; }
  int32_t textureWidth() const { return m_textureWidth; }
  int32_t textureHeight() const { return m_textureHeight; }
  const player::SRECT& scissorRect() const { return m_scissor; }
  bool isWindow() const { return (flags() & render::kCanvasWindow) != 0; }
  // The projection bindAsTarget loaded (column-major).
  const float* projection() const { return m_projection; }
  // The texture a canvas draws from when it is a source, with its scale.
  GLuint sourceTexture(float* scaleX, float* scaleY) const;
  // Binds this canvas's framebuffer with its viewport, projection and
  // scissor, and the identity model-view.
  void bindTarget();

 protected:
  bool mapBits() override;
  void unmapBits(uint8_t flag, bool last) override;

 private:
  bool restoreTextures();
  // The target's projection: pixel (0, 0) at the window's top left, or at
  // an offscreen texture's first texel.
  void computeProjection();
  bool restoreRenderTarget();
  void logGpu(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void logBlitTexture(const player::SRECT& source);
  // Uploads width x height pixels of rows stride bytes apart into the
  // upload texture at (x, y): one call when the rows are contiguous and
  // fit, else a row at a time.
  void uploadPixels(const uint8_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t width,
                    int32_t height);
  void drawSourceQuad(GLuint texture, float scaleX, float scaleY, const player::SRECT& sourceRect,
                      const player::SRECT& destRect);
  // Unit 1 holds the texture drawn on unit 0 when the blend state fades it
  // (the rounding step of the fade needs a unit with a texture), else none.
  void bindFadeRounding(GLuint texture);
  void unbindTextureUnits();
  GLInstrumentation& tracked();

  OpenGLESDisplayContext& m_displayContext;
  int32_t m_width, m_height;
  int32_t m_pixelFormat = 8;
  GLuint m_offscreenFramebuffer = 0;
  float m_textureScaleX = 0, m_textureScaleY = 0;
  GLuint m_renderTexture = 0;
  float m_renderTextureScaleX = 0, m_renderTextureScaleY = 0;
  GLuint m_uploadTexture = 0;
  int32_t m_textureWidth = 0, m_textureHeight = 0;
  uint8_t* m_mappedBuffer = nullptr;
  uint8_t* m_bits = nullptr;
  int32_t m_rowBytes = 0;
  GLuint m_windowFramebuffer = 0, m_windowRenderbuffer = 0, m_windowTexture = 0;
  bool m_scissorOn = false;
  // The last blend state fades: its texture draws need bindFadeRounding.
  bool m_fadeRounding = false;
  player::SRECT m_scissor{0, 0, 0, 0};
  float m_projection[16]{};
  const player::DrawState* m_blendTarget = nullptr;
  OpenGLESRasterSide m_rasterSide{*this};
  bool m_orphaned = false;
};

}  // namespace host
