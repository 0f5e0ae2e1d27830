// The target a raster context draws into: a pixel store the host provides,
// with its format, row order and, for GPU-backed stores, the interface that
// composites on the GPU. MemoryCanvas is the renderer's own in-memory canvas.
//
// Every canvas carries the same lock: lockBits nests, only the outermost
// lock clamps its rectangle (lockedRect) and asks the store to map it
// (mapBits), and only the matching outermost unlockBits unmaps it
// (unmapBits). The lock count, the locked rectangle and the mapping change
// together under the canvas's own spin lock, so any thread may lock.
//
// Invariants: a canvas with a GPU interface is never addressed through its
// bits by the context until it has been locked over the pixel clip; a
// canvas owns the bitmap-cache entry that counts its bytes and its
// attachment and deletes both with itself, so deleting a canvas always
// takes its bytes out of the cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Creation flags of a canvas, stored unchanged; the display contexts read them.
enum CanvasFlags : int32_t {
  kCanvasNoStorage = 0x10,        // a GPU canvas without CPU-side pixels
  kCanvasSoftware = 0x100,        // a CPU canvas is wanted
  kCanvasGpuTexture = 0x400,      // a GPU canvas that is only a texture, written through its lock
  kCanvasWindow = 0x800,          // a GPU canvas that draws into the window
  kCanvasUploadTexture = 0x2000,  // a GPU canvas whose upload texture is its colour texture
  kCanvasOffscreen = 0x4000,      // a GPU canvas rendering offscreen (with 0x800: the window canvas)
  kMain2DCanvasFlags = 0x4900,    // the main canvas of a 2D display context
  kMainGpuCanvasFlags = 0x4800,   // the main canvas of a GPU display context
};

// Bits per pixel of the pixel formats 0 to 10 (1, 2, 4, 8, 16, 16, 24, 32,
// 32, 32, 32); 0 outside them.
int32_t canvasBitsPerPixel(int32_t format);

// What someone outside the renderer keeps with a canvas; the canvas deletes
// it when it goes.
class CanvasAttachment {
 public:
  virtual ~CanvasAttachment() = default;
};

class Canvas {
 public:
  // Takes the next serial (the first canvas of the process gets 0).
  explicit Canvas(int32_t flags = 0);
  // Deletes the cache entry and the attachment.
  virtual ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // The pixel-format code (4 to 8 for canvases the rasterizer draws into).
  virtual int32_t formatCode() const = 0;
  // The first pixel row. A canvas that maps its store only inside a lock
  // answers null outside one.
  virtual uint8_t* getBits() = 0;
  virtual int32_t getRowBytes() const = 0;
  // The bytes of the pixel store.
  virtual uint32_t byteSize() const { return uint32_t(getRowBytes()) * uint32_t(height()); }
  virtual bool isBottomUp() const { return false; }
  // The store exists and can be drawn into (a display context whose main
  // canvas is not ready is replaced).
  virtual bool isReady() { return true; }
  // Drawn by the rasterizer in memory; a GPU canvas answers false.
  virtual bool isSoftware() const { return true; }
  virtual int32_t xOrigin() const { return 0; }
  // A value kept for the fill code; zero for plain canvases.
  virtual int32_t canvasWord() const { return 0; }
  virtual CanvasGpu* gpuInterface() { return nullptr; }
  // The interface that draws 3D surfaces on the GPU, and the texture a
  // source canvas offers it; null for plain canvases.
  virtual CanvasThreeD* gpuThreeD() { return nullptr; }
  virtual void* texture() { return nullptr; }

  int32_t serial() const { return m_serial; }
  int32_t flags() const { return m_flags; }

  // Locks the pixels of rect (none: the whole canvas). A nested lock only
  // counts and answers true; the outermost clamps rect to the canvas and
  // answers false, leaving the canvas unlocked, when the rectangle is empty
  // or mapBits fails.
  bool lockBits(const player::SRECT* rect = nullptr);
  bool lockRect(const player::SRECT& pixelRect) { return lockBits(&pixelRect); }
  // Ends a lock; the outermost unlock calls unmapBits(flag, true). An
  // unlock of an unlocked canvas does nothing.
  void unlockBits(uint8_t flag = 0);
  int32_t lockCount() const { return m_lockCount; }
  const player::SRECT& lockedRect() const { return m_lockedRect; }

  // Sets the bytes of rect's pixels (none: the whole canvas) within the
  // locked rectangle to zero; canvases of fewer than 8 bits a pixel are left.
  void clear(const player::SRECT* rect = nullptr);

  // The owned attachment (none at construction).
  void setAttachment(std::unique_ptr<CanvasAttachment> attachment) { m_attachment = std::move(attachment); }
  CanvasAttachment* attachment() const { return m_attachment.get(); }

  BitmapCacheItem* cacheItem = nullptr;  // owned

 protected:
  // Called by the outermost lock (lockedRect already set): whether the
  // pixels of lockedRect can be addressed. Runs under the canvas's spin lock.
  virtual bool mapBits() { return true; }
  // Called by the outermost unlock with its flag; last is always true.
  virtual void unmapBits(uint8_t /*flag*/, bool /*last*/) {}

 private:
  class SpinGuard;
  int32_t m_serial;
  int32_t m_flags;
  player::SRECT m_lockedRect{0, 0, 0, 0};
  int32_t m_lockCount = 0;
  std::atomic_flag m_spin = ATOMIC_FLAG_INIT;
  std::unique_ptr<CanvasAttachment> m_attachment;
};

// Pixels in process memory, top row first, rows of width * bytesPerPixel.
// Its store is always mapped: getBits answers it inside and outside a lock.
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
