// The target a raster context draws into: a pixel store the host provides,
// with its format, row order and, for GPU-backed stores, the interface that
// composites on the GPU. MemoryCanvas is the host's in-memory canvas.
//
// Invariants: a canvas with a GPU interface is never addressed through its
// bits by the context until lockBits has been called over the pixel clip; a
// canvas owns the bitmap-cache entry that counts its bytes and deletes it
// with itself, so deleting a canvas always takes its bytes out of the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace render {

class Canvas;
class CanvasThreeD;
class BitmapCacheItem;

// The GPU side of a canvas: told the render target of each attach, counts
// its users and clears the rows of its locked x range as they are begun.
class CanvasGpu {
 public:
  virtual void setRenderTarget(int32_t antialiasFactor, const player::SRECT& pixelClip) = 0;
  virtual void retain() = 0;
  // The locked x range: start inclusive, end exclusive.
  virtual int32_t lockedXStart() const = 0;
  virtual int32_t lockedXEnd() const = 0;
  // Drops a use taken by retain.
  virtual void release() = 0;
  // Composites the painted pixel rectangle of the canvas with the texture.
  virtual void blit(const player::SRECT& pixelRect, void* texture) = 0;

  // --- cached bitmaps composed on the GPU (rectangles in pixels) ---
  // Draws the whole of source under the matrix (translation in pixels) and
  // the colour transform, clipped to clip.
  virtual void compositeCanvas(Canvas* /*source*/, const player::MATRIX& /*matrix*/,
                               const player::ColorTransform& /*transform*/, const player::SRECT& /*clip*/) {}
  // Copies the from rectangle of source onto the to rectangle.
  virtual void copyCanvas(Canvas* /*source*/, const player::SRECT& /*from*/, const player::SRECT& /*to*/) {}
  // Blends the from rectangle of source into the to rectangle in a blend
  // mode (11: every pixel multiplied by the alpha of the source's).
  virtual void blendCanvas(Canvas* /*source*/, const player::SRECT& /*from*/, const player::SRECT& /*to*/,
                           int32_t /*mode*/) {}
  // Sets a rectangle to one premultiplied 0xAARRGGBB word.
  virtual void fillCanvasRect(const player::SRECT& /*rect*/, uint32_t /*argb*/) {}
  // The texture behind the canvas was lost: its pixels must be drawn again.
  virtual bool textureLost() const { return false; }
  // The pixels were written in software: the texture takes them and is no
  // longer lost.
  virtual void pixelsChanged() {}

 protected:
  ~CanvasGpu() = default;
};

class Canvas {
 public:
  Canvas() = default;
  // Deletes the cache entry.
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // The pixel-format code (4 to 8 for canvases the rasterizer draws into).
  virtual int32_t formatCode() const = 0;
  virtual uint8_t* getBits() = 0;
  virtual int32_t getRowBytes() const = 0;
  // The bytes of the pixel store.
  virtual uint32_t byteSize() const { return uint32_t(getRowBytes()) * uint32_t(height()); }
  virtual bool isBottomUp() const { return false; }
  virtual int32_t xOrigin() const { return 0; }
  // A value kept for the fill code; zero for plain canvases.
  virtual int32_t canvasWord() const { return 0; }
  virtual CanvasGpu* gpuInterface() { return nullptr; }
  // The interface that draws 3D surfaces on the GPU, and the texture a
  // source canvas offers it; null for plain canvases.
  virtual CanvasThreeD* gpuThreeD() { return nullptr; }
  virtual void* texture() { return nullptr; }
  // Maps GPU-backed pixels into memory over the clip; plain canvases have
  // nothing to do.
  virtual void lockBits(const player::SRECT& /*clip*/) {}
  // Maps a pixel rectangle for painting; false when it cannot be had.
  virtual bool lockRect(const player::SRECT& /*pixelRect*/) { return true; }
  // Ends lockBits or lockRect.
  virtual void unlockBits() {}

  BitmapCacheItem* cacheItem = nullptr;  // owned
};

// Pixels in process memory, top row first, rows of width * bytesPerPixel.
class MemoryCanvas final : public Canvas {
 public:
  MemoryCanvas(int32_t width, int32_t height, int32_t formatCode, int32_t bytesPerPixel)
      : m_width(width),
        m_height(height),
        m_format(formatCode),
        m_rowBytes(width * bytesPerPixel),
        m_pixels(size_t(m_rowBytes) * size_t(height)) {}

  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return m_format; }
  uint8_t* getBits() override { return m_pixels.data(); }
  int32_t getRowBytes() const override { return m_rowBytes; }

 private:
  int32_t m_width, m_height, m_format, m_rowBytes;
  std::vector<uint8_t> m_pixels;
};

}  // namespace render
