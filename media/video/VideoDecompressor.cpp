// The decoders' base: the count, the colour conversion of a 4:2:0 picture
// into 16- and 32-bit rows, the scratch buffer and the frame bitmap's
// sizing.
#include "media/video/VideoDecompressor.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {

namespace {

// The limits are tested before rounding, so the sum stays below 255.5 and the cast cannot wrap:
// 254.6 gives 255, 0.4 gives 0.
uint8_t toByte(float value) {
  if (value <= 0.0f) return 0;
  if (value >= 255.0f) return 255;
  return uint8_t(value + 0.5f);
}

struct Rgb {
  uint8_t r, g, b;
};

// The matrix rows are in blue, green, red order, hence row 2 is read first to fill r. Results are
// taken as 0 to 255 values, with no further scaling.
Rgb convertPixel(uint8_t y, uint8_t u, uint8_t v, const YuvColorMatrix& m, int16_t lumaOffset) {
  const float yy = float(int32_t(y) - lumaOffset);
  const float uu = float(int32_t(u) - 128);
  const float vv = float(int32_t(v) - 128);
  auto row = [&](int i) { return m.rows[i][0] * yy + m.rows[i][1] * uu + m.rows[i][2] * vv; };
  return {toByte(row(2)), toByte(row(1)), toByte(row(0))};
}

// Each row of the picture, with its chroma rows, handed to a row writer.
template <typename Pixel, typename WriteRow>
bool convertPicture(const YuvPicture& picture, int32_t width, int32_t height, Pixel* pixels, int32_t rowBytes,
                    WriteRow writeRow) {
  // A request larger than the picture is refused, not scaled, since the row writers would read
  // past the planes; a smaller one converts just its own width and height.
  if (width <= 0 || height <= 0 || width > picture.width || height > picture.height) return false;
  forEachYuvRow(picture, height, pixels, rowBytes,
                [&](int32_t, const uint8_t* y, const uint8_t* u, const uint8_t* v, Pixel* out) {
                  writeRow(y, u, v, out);
                });
  return true;
}

}  // namespace

void convertYuvRow32(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                     const YuvColorMatrix& matrix, int16_t lumaOffset, uint32_t* out) {
  for (int32_t x = 0; x < width; ++x) {
    const Rgb c = convertPixel(y[x], u[x / 2], v[x / 2], matrix, lumaOffset);
    out[x] = 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
  }
}

void convertYuvRow16(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                     const YuvColorMatrix& matrix, int16_t lumaOffset, bool rgb565, uint16_t* out) {
  for (int32_t x = 0; x < width; ++x) {
    const Rgb c = convertPixel(y[x], u[x / 2], v[x / 2], matrix, lumaOffset);
    // Green keeps six bits here in 565 and five in 555, so white gives 0xFFFF and 0x7FFF.
    out[x] = rgb565 ? uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3)
                    : uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
  }
}

VideoDecompressor::VideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner)
    : m_owner(owner), m_context(context) {}

VideoDecompressor::~VideoDecompressor() { gc::systemDelete(m_scratch); }

void VideoDecompressor::release() {
  // fetch_sub answers the count before the decrease, so 1 marks the last reference. The
  // acquire-release order makes writes by other threads that released earlier visible to the
  // destructor.
  if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// The matrix is copied, so the caller's may go afterwards. Null restores BT.601 with its own
// offset and ignores the lumaOffset argument.
void VideoDecompressor::setColorConversion(const YuvColorMatrix* matrix, int16_t lumaOffset) {
  if (!matrix) {
    m_matrix = kBt601VideoRange;
    m_lumaOffset = kBt601LumaOffset;
    return;
  }
  m_matrix = *matrix;
  m_lumaOffset = lumaOffset;
}

bool VideoDecompressor::pictureTo16(int32_t width, int32_t height, uint16_t* pixels, bool rgb565) {
  // Rows are packed without padding, two bytes a pixel: 320 pixels take 640 bytes. A padded buffer
  // needs pictureTo16Rows.
  return pictureTo16Rows(width, height, pixels, width * 2, rgb565);
}

bool VideoDecompressor::pictureTo16Rows(int32_t width, int32_t height, uint16_t* pixels, int32_t rowBytes,
                                        bool rgb565) {
  const YuvPicture* picture = currentPicture(width, height);
  if (!picture) return false;
  return convertPicture(*picture, width, height, pixels, rowBytes,
                        [&](const uint8_t* y, const uint8_t* u, const uint8_t* v, uint16_t* out) {
                          convertYuvRow16(y, u, v, width, m_matrix, m_lumaOffset, rgb565, out);
                        });
}

bool VideoDecompressor::pictureTo32(int32_t width, int32_t height, uint32_t* pixels) {
  return pictureTo32Rows(width, height, pixels, width * 4);
}

bool VideoDecompressor::pictureTo32Rows(int32_t width, int32_t height, uint32_t* pixels, int32_t rowBytes) {
  // The decoder supplies its planes through this virtual call; null means there is no picture, and
  // the output is left untouched.
  const YuvPicture* picture = currentPicture(width, height);
  if (!picture) return false;
  return convertPicture(*picture, width, height, pixels, rowBytes,
                        [&](const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out) {
                          convertYuvRow32(y, u, v, width, m_matrix, m_lumaOffset, out);
                        });
}

uint8_t* VideoDecompressor::ensureScratchBuffer(size_t size) {
  // Growing discards the contents. The old buffer goes first, so both are never held together, and
  // pointer and capacity are reset so that a failed allocation leaves a consistent empty state for
  // the next call.
  if (m_scratchCapacity < size) {
    gc::systemDelete(m_scratch);
    m_scratch = nullptr;
    m_scratchCapacity = 0;
  }
  if (!m_scratch) {
    m_scratch = static_cast<uint8_t*>(gc::systemNew(size, gc::kSystemMayFail));
    if (!m_scratch) return nullptr;
    m_scratchCapacity = size;
    // Fresh memory holds nothing of the cached picture, so the tag is invalidated and the next
    // updateSpanCache answers true.
    m_pictureTag = -1;
    m_pictureTagLength = 0;
  }
  return m_scratch;
}

// True tells the caller to fill the data again. With 100 cached under a key, a request for 80 is
// served but one for 120 is not; key -1 never matches. The new key is recorded before the caller
// has filled anything.
bool VideoDecompressor::updateSpanCache(int32_t key, int32_t length) {
  if (key != -1 && key == m_pictureTag && m_pictureTagLength >= length) return false;
  m_pictureTag = key;
  m_pictureTagLength = length;
  return true;
}

bool VideoDecompressor::prepareFrameBitmap(VideoRenderContext* renderContext, VideoFrameTarget& target,
                                           int32_t width, int32_t height, bool direct, bool alpha) {
  render::SBitmapCore& bitmap = target.frameBitmap();
  // An oversized picture also frees the old bits, so the bitmap does not go on holding a picture
  // of another size.
  if (width > kMaxVideoFrameSide || height > kMaxVideoFrameSide) {
    if (bitmap.bits) bitmap.freeBits(false);
    return false;
  }
  // Done ahead of the early return below, so a bitmap that already fits still moves to the new
  // render context.
  if (direct && renderContext != target.boundRenderContext() && !alpha)
    target.bindRenderContext(renderContext);
  // Only a direct picture without cross terms or alpha is left to the output; all others need
  // pixels of their own to convert into.
  const int32_t format =
      !direct || target.hasCrossTerms() || alpha ? render::kBitmap32Bit : render::kBitmapPixelSource;
  // A full match keeps the storage and the last picture in it, so a frame that then fails to
  // decode leaves that picture showing. Alpha is compared separately because opaque and alpha
  // pictures share the 32-bit format.
  if (bitmap.width == width && bitmap.height == height && bitmap.hasAlpha == alpha && bitmap.format == format)
    return true;
  target.freeRenderData();
  bitmap.freeBits(false);
  target.resetSurfaceState();
  if (renderContext) {
    // Held while it is bound again, so the old binding's release cannot
    // free it in between.
    renderContext->addRef();
    target.bindRenderContext(renderContext);
  }
  bool made = bitmap.allocateBits(format, width, height, nullptr, false, false);
  if (made && format == render::kBitmapPixelSource) bitmap.restoreBits();
  // The output supplies a format 6 bitmap's pixels: there is storage to
  // clear only once it has.
  if (made && bitmap.bits) {
    bitmap.lockBits();
    // The VP6 decoder sizes the bitmap before it decodes, so if that decode fails the new bitmap
    // holds zeros and not leftover memory. The product is formed in size_t to avoid 32-bit
    // overflow.
    std::memset(bitmap.bits, 0, size_t(bitmap.rowBytes) * size_t(height));
    bitmap.unlockBits();
  }
  if (renderContext) renderContext->release();
  // Kept for the next call's comparison: an alpha frame after an opaque one of equal size rebuilds
  // the bitmap.
  bitmap.hasAlpha = alpha;
  return made;
}

}  // namespace media
