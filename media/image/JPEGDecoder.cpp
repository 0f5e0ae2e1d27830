// JPEGDecoder: drives the shim call by call and converts the library's rows
// into 0xAARRGGBB words: the library's own word output for RGB and grey,
// this file's conversion for CMYK, and when deblocking, per-component planes
// that the post-filter runs on before this file's own YCbCr conversion.
#include "media/image/JPEGDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"
#include "media/image/JPEGDeblock.h"

namespace media {

namespace {

constexpr uint8_t kDeblockingId[5] = {'P', 'l', 'u', 'm', 'o'};

size_t readFromSource(void* context, unsigned char* into, size_t max) {
  return static_cast<ImageByteSource*>(context)->readImageBytes(into, max);
}

size_t lendFromSource(void* context, const unsigned char** data) {
  const std::span<const uint8_t> unread = static_cast<ImageByteSource*>(context)->unreadImageBytes();
  *data = unread.data();
  return unread.size();
}

void skipInSource(void* context, size_t count) {
  static_cast<ImageByteSource*>(context)->skipImageBytes(count);
}

constexpr PlumoJpegInput kSourceInput = {readFromSource, lendFromSource, skipInSource};

// Memory the decoder asks for itself; null when it cannot be had.
struct ScratchBuffer {
  explicit ScratchBuffer(size_t size)
      : data(static_cast<uint8_t*>(gc::systemNew(size, gc::kSystemMayFail))) {}
  ~ScratchBuffer() { gc::systemDelete(data); }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  uint8_t* data;
};

uint32_t opaque(uint32_t r, uint32_t g, uint32_t b) { return 0xff000000u | r << 16 | g << 8 | b; }

#if defined(JCS_ALPHA_EXTENSIONS)
// The library's own output of opaque 0xAARRGGBB words, alpha set to 0xFF:
// BGRA bytes on a little-endian host, ARGB on a big-endian one. Its colour
// conversion into them is the one of its RGB output, byte for byte, and the
// rows land in the bitmap without a pass of their own.
constexpr J_COLOR_SPACE kWordColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr bool kHasWordOutput = true;
#else
constexpr J_COLOR_SPACE kWordColorSpace = JCS_UNKNOWN;
constexpr bool kHasWordOutput = false;
#endif

// a scaled by k/255, as the CMYK output has always been mapped.
uint32_t scaleByInk(uint32_t a, uint32_t k) { return (a * k + 1 + ((a * k) >> 8)) >> 8; }

void convertRow(const uint8_t* samples, uint32_t* row, int32_t width, J_COLOR_SPACE space) {
  if (kHasWordOutput && space == kWordColorSpace) {
    std::memcpy(row, samples, size_t(width) * 4);
    return;
  }
  switch (space) {
    case JCS_RGB:
      for (int32_t x = 0; x < width; ++x, samples += 3) row[x] = opaque(samples[0], samples[1], samples[2]);
      break;
    case JCS_GRAYSCALE:
      for (int32_t x = 0; x < width; ++x) row[x] = opaque(samples[x], samples[x], samples[x]);
      break;
    case JCS_CMYK:
      for (int32_t x = 0; x < width; ++x, samples += 4) {
        const uint32_t k = samples[3];
        row[x] = opaque(scaleByInk(samples[0], k), scaleByInk(samples[1], k), scaleByInk(samples[2], k));
      }
      break;
    default:
      break;
  }
}

uint32_t clampSample(int32_t value) { return uint32_t(std::clamp(value, 0, 255)); }

uint32_t pixelFromYCbCr(int32_t y, int32_t cb, int32_t cr) {
  return opaque(clampSample(y + ((91881 * cr - 11760768) >> 16)),
                clampSample(y - ((22554 * cb + 46802 * cr - 8877568) >> 16)),
                clampSample(y + ((116130 * cb - 14864640) >> 16)));
}

int64_t quantSum(const JQUANT_TBL* table) {
  int64_t sum = 0;
  for (int i = 0; i < DCTSIZE2; ++i) sum += table->quantval[i];
  return sum;
}

}  // namespace

JPEGDecoder::JPEGDecoder(const ImagePlayer& player) : m_player(player) {}

JPEGDecoder::~JPEGDecoder() { destroy(); }

bool JPEGDecoder::open(ImageByteSource& input, uint8_t* corrupt) {
  if (corrupt != nullptr) *corrupt = 0;
  destroy();
  if (plumoJpegCreate(&m_shim, kJpegMemoryLimit, kJpegMaxScans) < 0) return false;
  m_open = true;
  m_input = &input;
  plumoJpegSetInput(&m_shim, &kSourceInput, &input, 1);
  const int32_t result = readHeader(false);
  if (result == -kJpegBadHuffmanTable && corrupt != nullptr) *corrupt = 1;
  return result == JPEG_HEADER_OK || result == JPEG_HEADER_TABLES_ONLY;
}

void JPEGDecoder::setInput(ImageByteSource& input) {
  PLUMO_DCHECK(m_shim.lent == nullptr);  // every call gives the lent bytes back
  m_input = &input;
  if (m_open) plumoJpegSetInput(&m_shim, &kSourceInput, &input, 0);
}

int32_t JPEGDecoder::imageWidth() const { return m_open ? int32_t(m_shim.cinfo.image_width) : 0; }

int32_t JPEGDecoder::imageHeight() const { return m_open ? int32_t(m_shim.cinfo.image_height) : 0; }

int32_t JPEGDecoder::readHeader(bool requireImage) {
  m_deblockingPresent = false;
  m_deblockingFactor = 0;
  const int32_t result = plumoJpegReadHeader(&m_shim, requireImage);
  plumoJpegReleaseInput(&m_shim);
  if (result == JPEG_HEADER_OK) {
    m_headerRead = true;
    noteDeblockingSegment();
  } else if (result < 0) {
    plumoJpegAbort(&m_shim);
  }
  return result;
}

void JPEGDecoder::noteDeblockingSegment() {
  for (jpeg_saved_marker_ptr marker = m_shim.cinfo.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 14 || marker->data_length < 9) continue;
    const uint8_t* data = marker->data;
    if (!std::equal(kDeblockingId, kDeblockingId + 5, data) || data[5] != 0 || data[6] != 0) continue;
    m_deblockingPresent = true;
    m_deblockingFactor = uint16_t(data[7] << 8 | data[8]);
  }
}

bool JPEGDecoder::readInfo(render::SBitmapCore& bitmap) {
  if (m_open && !m_headerRead) readHeader(true);
  bitmap.format = render::kBitmap32Bit;
  bitmap.width = imageWidth();
  bitmap.height = imageHeight();
  bitmap.rowBytes = 4 * bitmap.width;
  return true;
}

bool JPEGDecoder::decode(render::SBitmapCore& bitmap, uint8_t* corrupt, uint16_t deblocking, int32_t scale) {
  if (corrupt != nullptr) *corrupt = 0;
  if (!m_open) return false;
  if (!m_headerRead) readHeader(true);
  int32_t code = 0;
  bool ok = false;
  if (m_headerRead && (scale == 1 || scale == 2 || scale == 4 || scale == 8)) {
    jpeg_decompress_struct& cinfo = m_shim.cinfo;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(scale);
    uint32_t factor = m_deblockingFactor;
    bool deblock = deblocking != 0 || (m_deblockingPresent && factor != 0);
    if (!m_deblockingPresent) factor = 256;
    if (deblocking != 0) factor = std::min<uint32_t>(factor * deblocking / 256, 65535);
    if (deblock && (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE)) {
      cinfo.out_color_space = cinfo.jpeg_color_space;
    } else {
      deblock = false;
      // RGB and grey output become words (the library converts grey too).
      if (kHasWordOutput && (cinfo.out_color_space == JCS_RGB || cinfo.out_color_space == JCS_GRAYSCALE))
        cinfo.out_color_space = kWordColorSpace;
    }
    code = plumoJpegCalcOutputDimensions(&m_shim);
    if (code >= 0 && m_player.isBitmapSizeAllowed(cinfo.output_width, cinfo.output_height))
      ok = decodeRows(bitmap, deblock, factor, code);
  }
  m_headerRead = false;
  const bool finished = ok && plumoJpegFinish(&m_shim) >= 0;
  plumoJpegReleaseInput(&m_shim);
  if (finished) return true;
  // Back to the start state with the tables kept; what is left of this
  // image's bytes must not precede the next image.
  plumoJpegAbort(&m_shim);
  if (m_input != nullptr) plumoJpegSetInput(&m_shim, &kSourceInput, m_input, 1);
  if (!ok && corrupt != nullptr && (code == -kJpegOutOfMemory || code == -kJpegNoBackingStore)) *corrupt = 1;
  return ok;
}

bool JPEGDecoder::decodeRows(render::SBitmapCore& bitmap, bool deblock, uint32_t factor, int32_t& code) {
  code = plumoJpegStart(&m_shim);
  if (code < 0) return false;
  const jpeg_decompress_struct& cinfo = m_shim.cinfo;
  if (bitmap.bits == nullptr)
    bitmap.allocateBits(render::kBitmap32Bit, cinfo.output_width, cinfo.output_height, nullptr, false, false);
  if (bitmap.bits == nullptr) {
    code = -kJpegOutOfMemory;
    return false;
  }
  // Storage of another format is the caller's mistake, not a lack of memory.
  if (bitmap.format != render::kBitmap32Bit) {
    code = 0;
    return false;
  }
  if (deblock) return decodeDeblocked(bitmap, factor, code);

  const int32_t width = std::min<int32_t>(cinfo.output_width, bitmap.width);
  ScratchBuffer scanline(size_t(cinfo.output_components) * cinfo.output_width);
  if (scanline.data == nullptr) {
    bitmap.freeBits(false);
    code = -kJpegOutOfMemory;
    return false;
  }
  // Words go straight into the bitmap's rows where a whole output row fits.
  const bool inPlace =
      kHasWordOutput && cinfo.out_color_space == kWordColorSpace && width == int32_t(cinfo.output_width);
  bitmap.lockBits();
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = int32_t(cinfo.output_scanline);
    auto* row = y < bitmap.height
                    ? reinterpret_cast<uint32_t*>(bitmap.publishedBits + size_t(y) * bitmap.rowBytes)
                    : nullptr;
    if (row != nullptr && inPlace) {
      if (!readRow(bitmap, reinterpret_cast<uint8_t*>(row), code)) return false;
      continue;
    }
    if (!readRow(bitmap, scanline.data, code)) return false;
    if (row != nullptr) convertRow(scanline.data, row, width, cinfo.out_color_space);
  }
  bitmap.unlockBits();
  return true;
}

bool JPEGDecoder::readRow(render::SBitmapCore& bitmap, uint8_t* into, int32_t& code) {
  code = plumoJpegReadScanline(&m_shim, into);
  if (code == 1) return true;
  bitmap.unlockBits();
  bitmap.freeBits(false);
  return false;
}

bool JPEGDecoder::decodeDeblocked(render::SBitmapCore& bitmap, uint32_t factor, int32_t& code) {
  const jpeg_decompress_struct& cinfo = m_shim.cinfo;
  const int32_t imageWidth = int32_t(cinfo.output_width), imageHeight = int32_t(cinfo.output_height);
  const int32_t components = cinfo.output_components;
  const int32_t planeWidth = deblockPlaneSide(imageWidth), planeHeight = deblockPlaneSide(imageHeight);
  const size_t planeBytes = size_t(planeWidth) * size_t(planeHeight);
  ScratchBuffer planes(planeBytes * components), scratch(planeBytes * components);
  if (planes.data == nullptr || scratch.data == nullptr) {
    bitmap.freeBits(false);
    code = -kJpegOutOfMemory;
    return false;
  }
  auto planeRow = [&](int32_t component, int32_t row) {
    return planes.data + component * planeBytes + size_t(row) * planeWidth;
  };
  bitmap.lockBits();
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = int32_t(cinfo.output_scanline);
    if (!readRow(bitmap, scratch.data, code)) return false;
    for (int32_t c = 0; c < components; ++c) {
      uint8_t* row = planeRow(c, y + 8);
      for (int32_t x = 0; x < imageWidth; ++x) row[x + 8] = scratch.data[size_t(x) * components + c];
      std::fill(row, row + 8, row[8]);
      std::fill(row + imageWidth + 8, row + planeWidth, row[imageWidth + 7]);
    }
  }
  for (int32_t c = 0; c < components; ++c) {
    for (int32_t y = 0; y < 8; ++y) std::copy_n(planeRow(c, 8), planeWidth, planeRow(c, y));
    for (int32_t y = imageHeight + 8; y < planeHeight; ++y)
      std::copy_n(planeRow(c, imageHeight + 7), planeWidth, planeRow(c, y));
  }

  const JQUANT_TBL* luma = cinfo.quant_tbl_ptrs[0];
  const JQUANT_TBL* chroma = cinfo.quant_tbl_ptrs[1];
  const int64_t lumaStrength = luma != nullptr ? quantSum(luma) * factor / 16384 : 0;
  const int64_t chromaStrength =
      chroma != nullptr ? (lumaStrength + quantSum(chroma)) * factor / 16384 : lumaStrength;
  const auto strength = [](int64_t s) { return int32_t(std::min<int64_t>(s, INT32_MAX)); };
  for (int32_t c = 0; c < components; ++c)
    deblockPlane(planeWidth, planeWidth / 8, planeHeight / 8, planeRow(c, 0), scratch.data,
                 strength(c == 0 ? lumaStrength : chromaStrength));

  const int32_t width = std::min(imageWidth, bitmap.width), height = std::min(imageHeight, bitmap.height);
  for (int32_t y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(bitmap.publishedBits + size_t(y) * bitmap.rowBytes);
    const uint8_t* luminance = planeRow(0, y + 8) + 8;
    if (components == 1) {
      for (int32_t x = 0; x < width; ++x) out[x] = opaque(luminance[x], luminance[x], luminance[x]);
      continue;
    }
    const uint8_t* cb = planeRow(1, y + 8) + 8;
    const uint8_t* cr = planeRow(2, y + 8) + 8;
    for (int32_t x = 0; x < width; ++x) out[x] = pixelFromYCbCr(luminance[x], cb[x], cr[x]);
  }
  bitmap.unlockBits();
  return true;
}

void JPEGDecoder::destroy() {
  plumoJpegDestroy(&m_shim);
  m_shim = PlumoJpegShim{};
  m_open = false;
  m_headerRead = false;
}

}  // namespace media
