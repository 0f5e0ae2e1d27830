// SBitmapCore: allocation with its size checks, the colour table, nested
// locks that regenerate purged pixels through the cache item, external and
// pixel-source cores, shared movie data and the counted use records.
#include "render/bitmap/SBitmapCore.h"

#include <cstring>
#include <utility>

#include "gc/alloc/SystemMemory.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace render {

namespace {

// The limit covers the whole bitmap. With a height of at least 1, a row is no larger than the
// total, so allocateBits can narrow an accepted row size to int32_t without loss.
constexpr int64_t kMaxBitmapBytes = 0x7fffffff;

}  // namespace

int32_t bitmapBitsPerPixel(int32_t format) {
  switch (format) {
    case kBitmap1Bit:
      return 1;
    case kBitmap2Bit:
      return 2;
    case kBitmap4Bit:
      return 4;
    case kBitmap8Bit:
      return 8;
    case kBitmapRGB555:
      return 16;
    case kBitmap32Bit:
    case kBitmapPixelSource:
      return 32;
    default:
      return 0;
  }
}

int64_t bitmapRowBytes(int32_t format, int64_t width, bool align16) {
  if (width < 0) return 0;
  int64_t bytes = 0;
  switch (format) {
    case kBitmap1Bit:
      // Rounds up to whole 32-bit words. For 10 pixels, (10 + 31) >> 3 is 5 and the mask brings it
      // to 4 bytes; 33 pixels give 8. The 2-bit and 4-bit cases do the same with 16 and 8 pixels
      // per word.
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

SharedMovieData::~SharedMovieData() { gc::systemDelete(m_data); }

// Gives back one count. With detach set the core itself is going away: remaining holders keep the
// record but find its bitmap null. Without it, the last count deletes the core too, or nothing if
// the core was detached earlier.
void releaseUseRecord(BitmapUseRecord* record, bool detach) {
  if (record == nullptr) return;
  if (--record->count < 1) {
    SBitmapCore* core = record->bitmap;
    // Cleared before the delete below, because the core's destructor would otherwise release the
    // freed record again.
    if (core != nullptr) core->useRecord = nullptr;
    delete record;
    if (!detach) delete core;
  } else if (detach) {
    record->bitmap = nullptr;
  }
}

SBitmapCore::SBitmapCore(SharedMovieData* movie, const uint8_t* source, int32_t length) {
  sharedData = movie;
  if (movie != nullptr) movie->addRef();
  sourceData = source;
  sourceLength = length;
}

SBitmapCore::SBitmapCore(SBitmapCore* parentCore) : parent(parentCore) {}

// The use record is released with detach set, since this core is already being destroyed. The
// cache item goes last because freeBits still unlinks it.
SBitmapCore::~SBitmapCore() {
  if (sharedData != nullptr) sharedData->release();
  sharedData = nullptr;
  if (useRecord != nullptr) releaseUseRecord(useRecord, true);
  freeBits(true);
  delete cacheItem;
}

// Clears the fields without freeing or releasing what they point to, so anything owned must be
// dealt with before the call.
void SBitmapCore::reset(bool forgetUseRecord) {
  bits = publishedBits = nullptr;
  colorTable = nullptr;
  format = width = height = rowBytes = lockCount = userCount = 0;
  cacheItem = nullptr;
  parent = nullptr;
  sharedData = nullptr;
  sourceData = nullptr;
  sourceLength = 0;
  hasAlpha = external = noMips = lockingForFill = false;
  mip = nullptr;
  pixelSource = nullptr;
  if (forgetUseRecord) useRecord = nullptr;
}

bool SBitmapCore::allocateBits(int32_t newFormat, int32_t newWidth, int32_t newHeight,
                               const BitmapColorTable* table, bool align16, bool newNoMips) {
  freeBits(false);
  publishedBits = nullptr;
  // Callers that hold locks across an allocation must save lockCount and put it back, as
  // restoreBits and loadFromCharacter do.
  lockCount = 0;
  hasAlpha = false;
  if (table != nullptr) {
    // The clamp keeps the scan inside the 256 entries; one used entry with alpha below 0xff is
    // enough to set hasAlpha.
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
  // A rowBytes of 0 marks a refused size. 65536 x 65536 at 32 bits has rows of 262144 bytes and a
  // total of 2^34, which 32-bit arithmetic would wrap to 0.
  rowBytes = total >= 1 && total <= kMaxBitmapBytes ? int32_t(rowBytes64) : 0;
  // A pixel source brings its own pixels, so success here means no storage, whatever the size.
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

// Format, width and height stay, so the core still knows its shape. An external core loses its
// pixel source and colour table, but its bits belong to the canvas and are left alone.
void SBitmapCore::freeBits(bool freeMips) {
  setPixelSource(nullptr);
  gc::systemDelete(colorTable);
  colorTable = nullptr;
  if (external) return;
  if (bits != nullptr) {
    if (cacheItem != nullptr) cacheItem->unlinkFromCache();
    publishedBits = nullptr;
    rowBytes = 0;
    gc::systemDelete(bits);
    bits = nullptr;
  }
  if (freeMips) deleteMips();
}

// The count rises even when no pixels can be restored, so callers check publishedBits and still
// unlock. A nested lock tries again if an earlier restore came back empty.
void SBitmapCore::lockBits() {
  if (external || format == kBitmapPixelSource) return;
  ++lockCount;
  if (lockCount == 1 || publishedBits == nullptr) restoreBits();
}

void SBitmapCore::unlockBits() {
  if (external || format == kBitmapPixelSource) return;
  // An unlock without a lock leaves the count at 0. The pixels stay in bits; just the published
  // pointer is withdrawn.
  if (lockCount > 0 && --lockCount == 0) publishedBits = nullptr;
}

void SBitmapCore::restoreBits() {
  if (bits == nullptr && cacheItem != nullptr) {
    // Regeneration may allocate afresh, which clears the counts: the locks
    // taken before it still stand.
    const int32_t locks = lockCount;
    const int32_t users = userCount;
    cacheItem->regenerate();
    // If the first attempt made no pixels, the cache is asked to collect for this item's size, and
    // regeneration is tried once more.
    if (bits == nullptr && cacheItem->cache != nullptr) {
      cacheItem->cache->collect(cacheItem->byteSize());
      cacheItem->regenerate();
    }
    lockCount = locks;
    userCount = users;
  }
  if (!external && lockCount != 0) publishedBits = bits;
}

void SBitmapCore::initExternal(Canvas* source, int32_t viewWidth, int32_t viewHeight) {
  // Must run before external is set, or freeBits would return early and leave the core's own
  // pixels allocated.
  freeBits(true);
  delete cacheItem;
  cacheItem = nullptr;
  external = true;
  noMips = true;
  // lockBits and unlockBits do nothing on an external core, so this fixed count stands for a
  // permanent lock and publishedBits stays set. The pixels are borrowed and last no longer than
  // the canvas keeps them.
  lockCount = 1;
  format = kBitmap32Bit;
  width = viewWidth;
  height = viewHeight;
  if (source == nullptr) {
    hasAlpha = false;
    bits = publishedBits = nullptr;
    rowBytes = 0;
    return;
  }
  hasAlpha = source->formatCode() == kFormat32Premultiplied;
  bits = publishedBits = source->getBits();
  rowBytes = source->getRowBytes();
}

void SBitmapCore::setPixelSource(BitmapPixelSource* source) {
  if (source == pixelSource) return;
  if (source != nullptr) source->addRef();
  BitmapPixelSource* old = pixelSource;
  // The new source is referenced and stored before the old one is released, so code run by that
  // release already sees the new pointer.
  pixelSource = source;
  if (old != nullptr) old->release();
}

// Decoding may replace the storage and clear the lock count. The saved counts are put back and the
// pixels published again, so locks taken before the call see the new address.
bool SBitmapCore::loadFromCharacter(BitmapCharacterSource& source, int32_t flag) {
  const int32_t locks = lockCount;
  const int32_t users = userCount;
  const bool decoded = source.decodeInto(*this, flag);
  lockCount = locks;
  userCount = users;
  if (!external && lockCount != 0) publishedBits = bits;
  return decoded;
}

// Turns big-endian tag pixels into native words on a little-endian host: bytes 40 12 34 56 load as
// 0x56341240 and become 0x40123456. Palette rows are left as they are, and so is an incomplete
// pixel at the end.
void SBitmapCore::swapPixelBytes(uint8_t* row, int32_t bytes, int32_t pixelFormat) {
  if (pixelFormat == kBitmapRGB555) {
    for (int32_t i = 0; i + 1 < bytes; i += 2) std::swap(row[i], row[i + 1]);
  } else if (pixelFormat == kBitmap32Bit) {
    for (int32_t i = 0; i + 3 < bytes; i += 4) {
      uint32_t pixel;
      std::memcpy(&pixel, row + i, 4);
      pixel = __builtin_bswap32(pixel);
      std::memcpy(row + i, &pixel, 4);
    }
  }
}

BitmapUseRecord* SBitmapCore::attachUseRecord() {
  // A new record starts with a count for the core itself, so the first attach returns with 2. The
  // core's own count goes back in its destructor, or through an extra release that deletes the
  // core.
  if (useRecord == nullptr) useRecord = new BitmapUseRecord{this, 1};
  ++useRecord->count;
  return useRecord;
}

}  // namespace render
