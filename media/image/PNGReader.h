// PNGReader: a PNG file in memory into a 32-bit bitmap with premultiplied
// alpha, on libpng's progressive reader. The chunk walk is this file's own:
// it checks every CRC and hands libpng only the chunks before the first
// one that is cut short or fails its CRC, so rows decoded before such a
// chunk stay; the header, palette, transparency key and pixel rules are
// applied here on top of libpng's rows.
//
// Invariant: no read goes past the data; the size passes the player's rule
// before anything is allocated; pixels land only inside the bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "media/image/ImageInput.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {

// What libpng may allocate for one ancillary chunk.
inline constexpr unsigned long kPngChunkMallocMax = 8ul << 20;

class PNGReader {
 public:
  // bitmap may be null when only the header is wanted.
  PNGReader(std::span<const uint8_t> data, render::SBitmapCore* bitmap, const ImagePlayer& player);
  virtual ~PNGReader() = default;
  PNGReader(const PNGReader&) = delete;
  PNGReader& operator=(const PNGReader&) = delete;

  // The signature and IHDR (size allowed by the player, a known colour type
  // and depth, methods 0, interlace 0 or 1); notes whether a tRNS exists.
  bool readHeader();
  // Draws into a bitmap that has no storage yet; true on success. A file
  // without image data (none at all, or none before the sequence ends)
  // fails: there is nothing to draw.
  bool decode();

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }
  bool hasAlpha() const { return m_hasAlpha; }
  // After readHeader: the end of the chunk sequence (IEND, a cut, a bad CRC).
  size_t end() const { return m_end; }

  // For the shim's row callback.
  void storeRow(const uint8_t* row, uint32_t rowNumber, int32_t pass);

 private:
  bool readChunks();
  void takeKey(std::span<const uint8_t> trns);
  void storeWideKeyedRow(const uint8_t* row, uint32_t* out, int32_t step, int32_t count) const;

  std::span<const uint8_t> m_data;
  render::SBitmapCore* m_bitmap;
  const ImagePlayer& m_player;
  bool m_headerRead = false;
  int32_t m_width = 0, m_height = 0;
  uint8_t m_colorType = 0, m_bitDepth = 0;
  bool m_interlaced = false;
  bool m_hasAlpha = false;
  // The chunk sequence: where it ends and what the decode needs of it.
  size_t m_end = 0;
  bool m_sawImageData = false, m_sawPalette = false, m_chunkLengthError = false;
  uint32_t m_key = 0;  // 0 = none; the key of images below 16 bits
  // A 16-bit image's key: its samples whole, matched exactly (rows then
  // come from libpng with their 16 bits).
  bool m_wideKeyed = false;
  uint16_t m_wideKey[3] = {};
  uint32_t m_palette[256] = {};
  uint32_t m_storedPalette[256] = {};  // the palette premultiplied, made by decode
};

}  // namespace media
