// The 2D canvases: ZVCanvas, a canvas whose pixels live in memory behind a
// 2D drawing context (CanvasContext2D) that the host's own drawing (device
// text) uses, and ZVCoreGraphicsCanvas, the one that allocates that memory.
// A canvas is made without memory; createBitmap gives it memory and a
// context, releaseBitmapContext takes the context away (the memory stays),
// and a later createBitmap gives new memory and a new context.
//
// Pixels: rows padded to a multiple of 16 pixels (4 bytes a pixel for the
// 24- and 32-bit formats, 2 for the 16-bit ones, which all become format 4,
// RGB 555), 16-byte aligned, the block 4096 bytes longer than the rows and
// every byte 0xFF when it is made (white in the 32-bit formats).
//
// Invariant: bits, once set, stays valid until the next createBitmap or
// the canvas's end; the memory is always mapped, so a lock only counts.
#pragma once

#include <cstdint>
#include <memory>

#include "host/display/CanvasContext2D.h"
#include "player/display/DisplayContext.h"
#include "render/raster/Canvas.h"

namespace host {

class ZVCanvas : public render::Canvas {
 public:
  // The view (not owned) may be none. No memory is allocated yet.
  ZVCanvas(player::DisplayView* view, int32_t width, int32_t height, int32_t pixelFormat, int32_t flags);
  ~ZVCanvas() override;

  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return m_pixelFormat; }
  // The memory once it exists, inside a lock and outside it: the
  // renderer's surfaces and copies read a software canvas between their
  // own locks.
  uint8_t* getBits() override { return m_bits; }
  int32_t getRowBytes() const override { return m_rowBytes; }
  bool isReady() override { return m_bits != nullptr; }
  player::DisplayView* view() const { return m_view; }

  // Makes the memory and the 2D context; false when the context cannot
  // be made for the format (the memory is made all the same).
  virtual bool createBitmap();
  // Drops the 2D context; the memory stays.
  virtual void releaseBitmapContext();
  // The 2D context on the pixels (none before createBitmap or after
  // releaseBitmapContext).
  CanvasContext2D* context2D() const { return m_context.get(); }

 protected:
  bool mapBits() override { return m_bits != nullptr; }
  // The memory for height rows of rowBytes (bitsPerPixel: what each pixel
  // takes in it).
  virtual uint8_t* allocateBits(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t rowBytes) = 0;

 private:
  player::DisplayView* m_view;
  int32_t m_height, m_width;
  int32_t m_pixelFormat;
  uint8_t* m_bits = nullptr;
  int32_t m_rowBytes = 0;
  std::unique_ptr<CanvasContext2D> m_context;
};

class ZVCoreGraphicsCanvas final : public ZVCanvas {
 public:
  using ZVCanvas::ZVCanvas;
  ~ZVCoreGraphicsCanvas() override;
  // The bytes of the block allocateBits made (0 before).
  size_t pixelDataBytes() const { return m_pixelDataBytes; }

 protected:
  uint8_t* allocateBits(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t rowBytes) override;

 private:
  void freePixelData();
  uint8_t* m_pixelData = nullptr;
  size_t m_pixelDataBytes = 0;
};

}  // namespace host
