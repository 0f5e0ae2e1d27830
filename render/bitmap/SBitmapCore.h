// SBitmapCore: the pixels of one bitmap (a bitmap character, a decoded image,
// later a BitmapData or a video frame). Painting code locks the core, reads
// `publishedBits` and unlocks; decoders allocate the storage and write rows.
//
// Invariant: `bits` is either null or owns rowBytes * height bytes, a product
// that was checked in 64 bits to lie in 1..0x7fffffff before anything was
// allocated; `publishedBits` is non-null only while `lockCount` > 0. Formats
// below 4 carry a 256-entry colour table.
#pragma once

#include <cstdint>

namespace render {

// Pixel formats; rows are padded to 4 bytes (16 with align16).
enum BitmapFormat : int32_t {
  kBitmap1Bit = 0,  // palette
  kBitmap2Bit = 1,
  kBitmap4Bit = 2,
  kBitmap8Bit = 3,
  kBitmapRGB555 = 4,
  kBitmap32Bit = 5,        // 0xAARRGGBB, premultiplied when hasAlpha
  kBitmapPixelSource = 6,  // supplied by a video frame
};

// A colour table: the entries used, then 256 entries of 0xAARRGGBB.
struct BitmapColorTable {
  int32_t count = 0;
  uint32_t entries[256] = {};
};

// Bytes per row of a format and width, 0 for an unknown format or a width
// below 0; 64-bit so that no width wraps.
int64_t bitmapRowBytes(int32_t format, int64_t width, bool align16);

class SBitmapCore {
 public:
  SBitmapCore() = default;
  virtual ~SBitmapCore();
  SBitmapCore(const SBitmapCore&) = delete;
  SBitmapCore& operator=(const SBitmapCore&) = delete;

  // Makes storage for format x width x height. Formats below 4 copy the
  // given table (count and entries) into a table of their own. Fails for
  // sizes whose byte count is not in 1..0x7fffffff, and for an allocation
  // that fails while lockingForFill is set; other allocation failures are
  // the heap's out-of-memory path.
  bool allocateBits(int32_t format, int32_t width, int32_t height, const BitmapColorTable* table,
                    bool align16, bool noMips);
  // Frees the pixels and the colour table (mip levels come with the cache).
  void freeBits(bool freeMips);
  void lockBits();
  void unlockBits();
  void restoreBits();

  uint8_t* bits = nullptr;
  uint8_t* publishedBits = nullptr;
  BitmapColorTable* colorTable = nullptr;
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  int32_t lockCount = 0;
  bool hasAlpha = false;
  bool external = false;
  bool noMips = false;
  bool lockingForFill = false;
};

}  // namespace render
