// The storage side of SBitmapCore: allocation with its size checks, the
// colour table and the lock count. Purging and regeneration arrive with the
// bitmap cache; until then restoring only republishes what is there.
#include "render/bitmap/SBitmapCore.h"

#include <cstring>

#include "gc/SystemMemory.h"

namespace render {

namespace {

constexpr int64_t kMaxBitmapBytes = 0x7fffffff;

}  // namespace

int64_t bitmapRowBytes(int32_t format, int64_t width, bool align16) {
  if (width < 0) return 0;
  int64_t bytes = 0;
  switch (format) {
    case kBitmap1Bit:
      bytes = ((width + 31) >> 3) & ~int64_t(3);
      break;
    case kBitmap2Bit:
      bytes = ((width + 15) >> 2) & ~int64_t(3);
      break;
    case kBitmap4Bit:
      bytes = ((width + 7) >> 1) & ~int64_t(3);
      break;
    case kBitmap8Bit:
      bytes = (width + 3) & ~int64_t(3);
      break;
    case kBitmapRGB555:
      bytes = (2 * width + 3) & ~int64_t(3);
      break;
    case kBitmap32Bit:
    case kBitmapPixelSource:
      bytes = 4 * width;
      break;
    default:
      return 0;
  }
  return align16 ? (bytes + 15) & ~int64_t(15) : bytes;
}

SBitmapCore::~SBitmapCore() { freeBits(true); }

bool SBitmapCore::allocateBits(int32_t newFormat, int32_t newWidth, int32_t newHeight,
                               const BitmapColorTable* table, bool align16, bool newNoMips) {
  freeBits(false);
  publishedBits = nullptr;
  lockCount = 0;
  hasAlpha = false;
  if (table != nullptr) {
    const int32_t used = table->count < 0 ? 0 : (table->count > 256 ? 256 : table->count);
    for (int32_t i = 0; i < used && !hasAlpha; ++i) hasAlpha = (table->entries[i] >> 24) != 0xff;
  }
  external = false;
  noMips = newNoMips;
  format = newFormat;
  width = newWidth;
  height = newHeight;
  const int64_t rowBytes64 = bitmapRowBytes(newFormat, newWidth, align16);
  const int64_t total = newHeight < 0 ? 0 : rowBytes64 * newHeight;
  rowBytes = total >= 1 && total <= kMaxBitmapBytes ? int32_t(rowBytes64) : 0;
  if (newFormat == kBitmapPixelSource) return true;
  if (rowBytes == 0) return false;

  const int flags = gc::kSystemZero | (lockingForFill ? gc::kSystemMayFail : 0);
  if (newFormat < kBitmapRGB555) {
    colorTable = static_cast<BitmapColorTable*>(gc::systemNew(sizeof(BitmapColorTable), flags));
    if (colorTable == nullptr) return false;
    if (table != nullptr) std::memcpy(colorTable, table, sizeof(BitmapColorTable));
  }
  bits = static_cast<uint8_t*>(gc::systemNew(size_t(total), flags));
  return bits != nullptr;
}

void SBitmapCore::freeBits(bool /*freeMips*/) {
  gc::systemDelete(colorTable);
  colorTable = nullptr;
  if (external) return;
  if (bits != nullptr) {
    publishedBits = nullptr;
    rowBytes = 0;
    gc::systemDelete(bits);
    bits = nullptr;
  }
}

void SBitmapCore::lockBits() {
  if (external || format == kBitmapPixelSource) return;
  ++lockCount;
  if (lockCount == 1 || publishedBits == nullptr) restoreBits();
}

void SBitmapCore::unlockBits() {
  if (external || format == kBitmapPixelSource) return;
  if (lockCount > 0 && --lockCount == 0) publishedBits = nullptr;
}

void SBitmapCore::restoreBits() {
  if (!external && lockCount != 0) publishedBits = bits;
}

}  // namespace render
