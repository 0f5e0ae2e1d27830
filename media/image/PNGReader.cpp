// PNGReader: the chunk walk and IHDR rules, the palette and key tables, and
// the store of each row, a loop per colour type: key test, then
// premultiplication (alpha 255 as is, 0 to 0, else each colour times
// alpha >> 8), Adam7 positions.
#include "media/image/PNGReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "media/image/PngShim.h"

namespace media {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// Adam7 by libpng's pass number 0..6.
constexpr int32_t kXStart[7] = {0, 4, 0, 2, 0, 1, 0}, kXStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int32_t kYStart[7] = {0, 0, 4, 0, 2, 0, 1}, kYStep[7] = {8, 8, 8, 4, 4, 2, 2};

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t bigEndian16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

bool isType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// One chunk of the sequence: its type and data.
struct Chunk {
  const uint8_t* type;
  std::span<const uint8_t> data;
};

// The chunk at `position`, when its data and CRC lie inside and its CRC
// holds; `position` then moves past it.
bool nextChunk(std::span<const uint8_t> data, size_t& position, Chunk& chunk) {
  if (data.size() - position < 12) return false;
  const uint32_t length = bigEndian32(&data[position]);
  if (length > data.size() - position - 12) return false;
  const uint8_t* type = &data[position + 4];
  const uint32_t stored = bigEndian32(type + 4 + length);
  if (crc32(crc32(0, nullptr, 0), type, 4 + length) != stored) return false;
  chunk = {type, data.subspan(position + 8, length)};
  position += 12 + size_t(length);
  return true;
}

bool knownTypeAndDepth(uint8_t type, uint8_t depth) {
  switch (type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

uint32_t opaqueGrey(uint32_t grey) { return 0xff000000u | grey * 0x010101u; }

// The stored form of a straight pixel: alpha 255 as is, 0 to 0, else each
// colour times alpha >> 8. Alpha 255 scales by 256 and alpha 0 by 0, so one
// product serves all three.
inline uint32_t premultiplied(uint32_t argb) {
  const uint32_t alpha = argb >> 24, scale = alpha + (alpha == 255);
  const auto channel = [&](int shift) { return (((argb >> shift) & 0xff) * scale >> 8) << shift; };
  return alpha << 24 | channel(16) | channel(8) | channel(0);
}

// An opaque pixel of the transparency key's colour is cleared.
inline uint32_t keyed(uint32_t argb, uint32_t key) { return (argb & 0xffffff) == key ? 0 : argb; }

// Stores count pixels `step` words apart, pixel(i) giving the i-th.
template <typename Pixel>
void storeRun(uint32_t* out, int32_t step, int32_t count, Pixel pixel) {
  if (step == 1) {
    for (int32_t i = 0; i < count; ++i) out[i] = pixel(i);
    return;
  }
  for (int32_t i = 0; i < count; ++i) out[size_t(i) * step] = pixel(i);
}

void storeRowFromShim(void* context, const unsigned char* row, unsigned rowNumber, int pass) {
  static_cast<PNGReader*>(context)->storeRow(row, rowNumber, pass);
}

}  // namespace

PNGReader::PNGReader(std::span<const uint8_t> data, render::SBitmapCore* bitmap, const ImagePlayer& player)
    : m_data(data), m_bitmap(bitmap), m_player(player) {}

bool PNGReader::readHeader() {
  m_headerRead = false;
  if (m_data.size() < 8 || !std::equal(kSignature, kSignature + 8, m_data.data())) return false;
  size_t position = 8;
  Chunk header;
  if (!nextChunk(m_data, position, header) || !isType(header.type, "IHDR") || header.data.size() != 13)
    return false;
  const uint8_t* p = header.data.data();
  const int64_t width = int32_t(bigEndian32(p)), height = int32_t(bigEndian32(p + 4));
  if (width <= 0 || height <= 0 || !m_player.isBitmapSizeAllowed(width, height)) return false;
  if (!knownTypeAndDepth(p[9], p[8]) || p[10] != 0 || p[11] != 0 || p[12] > 1) return false;
  m_width = int32_t(width);
  m_height = int32_t(height);
  m_bitDepth = p[8];
  m_colorType = p[9];
  m_interlaced = p[12] == 1;
  m_hasAlpha = m_colorType == 4 || m_colorType == 6;
  m_headerRead = readChunks();
  return m_headerRead;
}

// Walks the chunks after IHDR up to the end of the sequence, taking what the
// pixel rules need from PLTE and tRNS and checking their lengths.
bool PNGReader::readChunks() {
  size_t position = 8;
  Chunk chunk;
  nextChunk(m_data, position, chunk);  // IHDR, checked by the caller
  std::fill(std::begin(m_palette), std::end(m_palette), 0u);
  while (nextChunk(m_data, position, chunk)) {
    const size_t length = chunk.data.size();
    const uint8_t* data = chunk.data.data();
    if (isType(chunk.type, "IEND")) break;
    if (isType(chunk.type, "IDAT")) {
      m_sawImageData = true;
    } else if (isType(chunk.type, "PLTE")) {
      m_chunkLengthError |= length % 3 != 0 || length > 768;
      m_sawPalette = true;
      for (size_t i = 0; i < std::min<size_t>(length / 3, 256); ++i)
        m_palette[i] = 0xff000000u | uint32_t(data[3 * i]) << 16 | data[3 * i + 1] << 8 | data[3 * i + 2];
    } else if (isType(chunk.type, "tRNS")) {
      m_hasAlpha = true;
      if (m_colorType == 3) {
        m_chunkLengthError |= length > 256;
        for (size_t i = 0; i < std::min<size_t>(length, 256); ++i)
          m_palette[i] = uint32_t(data[i]) << 24 | (m_palette[i] & 0xffffff);
      } else if (m_colorType == 0 || m_colorType == 2) {
        m_chunkLengthError |= length != (m_colorType == 0 ? 2u : 6u);
        if (!m_chunkLengthError) takeKey(chunk.data);
      }
    } else if (isType(chunk.type, "gAMA")) {
      m_chunkLengthError |= length != 4;
    }
  }
  m_end = position;
  return true;
}

// The transparency key: below 16 bits as opaque ARGB, samples scaled the
// way the rows are; at 16 bits the samples whole, so that only the key's
// exact colour is cleared (two colours may share their high bytes).
void PNGReader::takeKey(std::span<const uint8_t> trns) {
  const auto sample = [&](size_t i) { return bigEndian16(&trns[2 * i]); };
  m_key = 0;
  m_wideKeyed = m_bitDepth == 16;
  if (m_wideKeyed) {
    for (size_t i = 0; i < (m_colorType == 2 ? 3u : 1u); ++i) m_wideKey[i] = uint16_t(sample(i));
    return;
  }
  if (m_colorType == 2) {
    m_key = 0xff000000u | (sample(0) & 0xff) << 16 | (sample(1) & 0xff) << 8 | (sample(2) & 0xff);
    return;
  }
  const uint32_t grey = sample(0);
  switch (m_bitDepth) {
    case 1:
      m_key = opaqueGrey((grey & 1) * 255);
      break;
    case 2:
      m_key = opaqueGrey((grey & 3) * 85);
      break;
    case 4:
      m_key = opaqueGrey((grey & 15) * 17);
      break;
    default:
      m_key = opaqueGrey(grey & 0xff);
      break;
  }
}

bool PNGReader::decode() {
  if (!m_headerRead || m_chunkLengthError) return false;
  if (!m_sawImageData) return false;
  if (m_colorType == 3 && !m_sawPalette) return false;
  if (m_bitmap == nullptr || m_bitmap->bits != nullptr) return true;
  if (!m_bitmap->allocateBits(render::kBitmap32Bit, m_width, m_height, nullptr, false, false)) return true;
  m_bitmap->hasAlpha = m_hasAlpha;
  for (int32_t i = 0; i < 256; ++i) m_storedPalette[i] = premultiplied(m_palette[i]);
  m_bitmap->lockBits();
  const bool ok =
      plumoPngDecode(m_data.data(), m_end, storeRowFromShim, this, kPngChunkMallocMax, m_wideKeyed) != 0;
  m_bitmap->unlockBits();
  return ok;
}

void PNGReader::storeRow(const uint8_t* row, uint32_t rowNumber, int32_t pass) {
  int32_t xStart = 0, xStep = 1, y = int32_t(rowNumber);
  if (m_interlaced) {
    if (pass < 0 || pass > 6) return;
    xStart = kXStart[pass];
    xStep = kXStep[pass];
    y = int32_t(rowNumber) * kYStep[pass] + kYStart[pass];
  }
  if (y >= m_height || y >= m_bitmap->height || xStart >= m_bitmap->width) return;
  // The row's pixels that land inside the bitmap.
  const int32_t count =
      std::min((m_width - xStart + xStep - 1) / xStep, (m_bitmap->width - xStart + xStep - 1) / xStep);
  uint32_t* out =
      reinterpret_cast<uint32_t*>(m_bitmap->publishedBits + size_t(y) * m_bitmap->rowBytes) + xStart;
  if (m_wideKeyed) return storeWideKeyedRow(row, out, xStep, count);
  const uint32_t key = m_key & 0xffffff;
  switch (m_colorType) {
    case 0:
      if (m_key == 0) return storeRun(out, xStep, count, [&](int32_t i) { return opaqueGrey(row[i]); });
      return storeRun(out, xStep, count, [&](int32_t i) { return keyed(opaqueGrey(row[i]), key); });
    case 2: {
      const auto rgb = [&](int32_t i) {
        return 0xff000000u | uint32_t(row[3 * i]) << 16 | row[3 * i + 1] << 8 | row[3 * i + 2];
      };
      if (m_key == 0) return storeRun(out, xStep, count, rgb);
      return storeRun(out, xStep, count, [&](int32_t i) { return keyed(rgb(i), key); });
    }
    case 3:
      return storeRun(out, xStep, count, [&](int32_t i) { return m_storedPalette[row[i]]; });
    case 4:
      return storeRun(out, xStep, count, [&](int32_t i) {
        return premultiplied(uint32_t(row[2 * i + 1]) << 24 | (opaqueGrey(row[2 * i]) & 0xffffff));
      });
    default:
      return storeRun(out, xStep, count, [&](int32_t i) {
        return premultiplied(uint32_t(row[4 * i + 3]) << 24 | uint32_t(row[4 * i]) << 16 |
                             row[4 * i + 1] << 8 | row[4 * i + 2]);
      });
  }
}

// A row of 16-bit grey or RGB samples (two bytes each, most significant
// first) under a key: the key's exact samples clear the pixel, any other
// pixel keeps the high bytes.
void PNGReader::storeWideKeyedRow(const uint8_t* row, uint32_t* out, int32_t step, int32_t count) const {
  const int32_t samples = m_colorType == 2 ? 3 : 1;
  storeRun(out, step, count, [&](int32_t i) {
    const uint8_t* pixel = row + size_t(i) * samples * 2;
    bool matches = true;
    for (int32_t k = 0; k < samples; ++k) matches &= bigEndian16(pixel + 2 * k) == m_wideKey[k];
    if (matches) return 0u;
    if (samples == 1) return opaqueGrey(pixel[0]);
    return 0xff000000u | uint32_t(pixel[0]) << 16 | pixel[2] << 8 | pixel[4];
  });
}

}  // namespace media
