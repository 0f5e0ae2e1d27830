// The 2D canvases' memory and context. See ZVCanvas.h.
#include "host/display/ZVCanvas.h"

#include <cstring>
#include <new>

namespace host {

namespace {

// Pixel memory is aligned for 16-byte vector loads.
constexpr std::align_val_t kPixelAlignment{16};
// Bytes past the last row, for loads that read a little beyond it.
constexpr size_t kPixelSlack = 4096;

}  // namespace

ZVCanvas::ZVCanvas(player::DisplayView* view, int32_t width, int32_t height, int32_t pixelFormat,
                   int32_t flags)
    : Canvas(flags), m_view(view), m_height(height), m_width(width), m_pixelFormat(pixelFormat) {}

ZVCanvas::~ZVCanvas() = default;

bool ZVCanvas::createBitmap() {
  int32_t bits = render::canvasBitsPerPixel(m_pixelFormat);
  const int32_t paddedWidth = (m_width + 15) & ~15;
  if (bits == 24) {
    bits = 32;
    m_rowBytes = paddedWidth * 4;
  } else if (bits == 16) {
    m_pixelFormat = 4;
    m_rowBytes = paddedWidth * 2;
  } else {
    m_rowBytes = paddedWidth * (bits / 8);
  }
  m_bits = allocateBits(m_width, m_height, bits, m_rowBytes);
  // 24-bit pixels are drawn as 32-bit ones with the top byte ignored.
  const int32_t contextFormat = m_pixelFormat == 6 ? 7 : m_pixelFormat;
  m_context.reset();
  if (!m_rowBytes || !CanvasContext2D::accepts(m_width, m_height, m_rowBytes, contextFormat)) return false;
  m_context = std::make_unique<CanvasContext2D>(m_bits, m_width, m_height, m_rowBytes, contextFormat);
  return true;
}

void ZVCanvas::releaseBitmapContext() { m_context.reset(); }

ZVCoreGraphicsCanvas::~ZVCoreGraphicsCanvas() { freePixelData(); }

void ZVCoreGraphicsCanvas::freePixelData() {
  if (m_pixelData) ::operator delete(m_pixelData, kPixelAlignment);
  m_pixelData = nullptr;
  m_pixelDataBytes = 0;
}

uint8_t* ZVCoreGraphicsCanvas::allocateBits(int32_t /*width*/, int32_t height, int32_t /*bitsPerPixel*/,
                                            int32_t rowBytes) {
  freePixelData();
  const size_t bytes = size_t(height > 0 ? height : 0) * size_t(rowBytes > 0 ? rowBytes : 0) + kPixelSlack;
  // Running out of memory throws: the out-of-memory path, never a null block.
  m_pixelData = static_cast<uint8_t*>(::operator new(bytes, kPixelAlignment));
  m_pixelDataBytes = bytes;
  std::memset(m_pixelData, 0xFF, bytes);
  return m_pixelData;
}

}  // namespace host
