// Mip levels of SBitmapCore: the half, quarter, eighth ... size chain that
// fills sample when they shrink a bitmap to half or less. Levels carry no
// pixels until locked, are computed by averaging 2x2 blocks of the nearest
// larger level with pixels, and are purged like any cached bitmap through
// their MipMapCacheItem.
#include <cstring>
#include <vector>

#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/MipHalving.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/PixelFormats.h"

namespace render {

namespace {

// The cache entry of one level: purgeable while unlocked with pixels;
// regeneration recomputes the whole level (guarded against re-entry).
class MipMapCacheItem final : public BitmapCacheItem {
 public:
  MipMapCacheItem(SBitmapCore* level, BitmapCacheList* owner) : m_level(level) {
    kind = kMipKind;
    cache = owner;
  }
  ~MipMapCacheItem() override { unlinkFromCache(); }
  uint32_t byteSize() const override { return uint32_t(m_level->rowBytes) * uint32_t(m_level->height); }
  // A locked level is being painted from: never purged.
  bool canPurge() const override {
    return m_level->lockCount == 0 && (m_level->external || m_level->bits != nullptr);
  }
  void purge() override { m_level->freeBits(false); }
  void regenerate() override {
    if (m_regenerating) return;
    m_regenerating = true;
    m_level->regenerateMip(nullptr);
    m_regenerating = false;
  }

 private:
  SBitmapCore* m_level;
  bool m_regenerating = false;
};

uint32_t sourcePixel(const uint8_t* row, int32_t x, int32_t format, const BitmapColorTable* palette) {
  switch (format) {
    case kBitmap8Bit:
      return palette != nullptr ? palette->entries[row[x]] : 0;
    case kBitmapRGB555: {
      uint16_t p;
      std::memcpy(&p, row + 2 * x, 2);
      return 0xff000000u | uint32_t(kExpand5[(p >> 10) & 31]) << 16 | uint32_t(kExpand5[(p >> 5) & 31]) << 8 |
             kExpand5[p & 31];
    }
    default: {
      uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      return p;
    }
  }
}

int32_t formatBytes(int32_t format) { return format == kBitmap8Bit ? 1 : (format == kBitmapRGB555 ? 2 : 4); }

}  // namespace

BlockHalver::BlockHalver(int32_t halvings, int32_t columns) : m_halvings(halvings), m_columns(columns) {
  if (halvings > 1)
    for (auto& buffer : m_scratch) buffer.resize(size_t(columns) << (2 * halvings - 2));
}

// One level row from a block of 2^halvings source rows, halved once per step
// through two scratch buffers of 32-bit rows; the last step writes `out`.
void BlockHalver::halve(const uint8_t* from, int32_t fromRowBytes, int32_t fromFormat,
                        const BitmapColorTable* palette, uint32_t* out) {
  int32_t columns = m_columns << (m_halvings - 1);
  for (int32_t rows = 1 << m_halvings, step = 0; rows > 1; rows /= 2, columns /= 2, ++step) {
    uint32_t* into = rows == 2 ? out : m_scratch[step & 1].data();
    for (int32_t r = 0; r < rows / 2; ++r)
      downsample2x2(from + int64_t(2 * r) * fromRowBytes, fromRowBytes, fromFormat,
                    into + size_t(r) * columns, columns, palette);
    from = reinterpret_cast<const uint8_t*>(into);
    fromRowBytes = 4 * columns;
    fromFormat = kBitmap32Bit;
  }
}

void downsample2x2(const uint8_t* source, int32_t sourceRowBytes, int32_t sourceFormat, uint32_t* destination,
                   int32_t count, const BitmapColorTable* palette) {
  const uint8_t* below = source + sourceRowBytes;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p[4] = {sourcePixel(source, 2 * i, sourceFormat, palette),
                           sourcePixel(source, 2 * i + 1, sourceFormat, palette),
                           sourcePixel(below, 2 * i, sourceFormat, palette),
                           sourcePixel(below, 2 * i + 1, sourceFormat, palette)};
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t sum = ((p[0] >> shift) & 0xff) + ((p[1] >> shift) & 0xff) + ((p[2] >> shift) & 0xff) +
                           ((p[3] >> shift) & 0xff);
      out |= (sum >> 2) << shift;
    }
    destination[i] = out;
  }
}

SBitmapCore* SBitmapCore::getMipLevel(BitmapCacheList* cache) {
  if (noMips) return nullptr;
  if (mip == nullptr && (width & 1) == 0 && (height & 1) == 0 && width > 1 && height > 1) {
    auto* level = new SBitmapCore(this);
    level->format = kBitmap32Bit;
    level->width = width / 2;
    level->height = height / 2;
    level->rowBytes = 4 * level->width;
    level->hasAlpha = hasAlpha;
    level->cacheItem = new MipMapCacheItem(level, cache);
    mip = level;
  }
  return mip;
}

void SBitmapCore::regenerateMip(const player::SRECT* rect) {
  player::SRECT region{0, width - 1, 0, height - 1};
  if (rect != nullptr) {
    region.xmin = rect->xmin > 0 ? rect->xmin : 0;
    region.ymin = rect->ymin > 0 ? rect->ymin : 0;
    region.xmax = rect->xmax < width - 1 ? rect->xmax : width - 1;
    region.ymax = rect->ymax < height - 1 ? rect->ymax : height - 1;
  }
  if (region.xmin > region.xmax || region.ymin > region.ymax || parent == nullptr) return;

  // The nearest larger level with pixels, and the halvings down from it.
  SBitmapCore* source = parent;
  int32_t halvings = 1;
  while (source->bits == nullptr && !source->external && source->parent != nullptr) {
    source = source->parent;
    ++halvings;
  }
  if (source->bits == nullptr && !source->external && halvings <= 3 &&
      decodeReduced(*this, *source, 1 << halvings)) {
    // Counted in the cache now that it has pixels.
    if (cacheItem != nullptr) cacheItem->insertIntoCache();
    return;
  }
  if (source->bits == nullptr && !source->external && halvings > 3) {
    // Too deep to decode reduced: make the level three halvings below the
    // top first and halve from there.
    SBitmapCore* third = source->mip->mip->mip;
    third->regenerateMip(nullptr);
    if (third->bits != nullptr) {
      source = third;
      halvings -= 3;
    }
  }

  source->lockingForFill = lockingForFill;
  source->lockBits();
  source->lockingForFill = false;
  const uint8_t* sourceBits = source->external ? source->publishedBits : source->bits;
  if (sourceBits == nullptr) {
    source->unlockBits();
    return;
  }
  if (bits == nullptr) {
    const int32_t locks = lockCount;
    const int32_t users = userCount;
    const bool allocated = allocateBits(kBitmap32Bit, width, height, nullptr, true, false);
    lockCount = locks;
    userCount = users;
    if (lockCount != 0) publishedBits = bits;
    if (!allocated) {
      source->unlockBits();
      return;
    }
    // Counted in the cache from now on, so that it can be purged.
    if (cacheItem != nullptr) cacheItem->insertIntoCache();
  }
  hasAlpha = source->hasAlpha;

  const int32_t span = region.xmax - region.xmin + 1;
  const int32_t block = 1 << halvings;
  BlockHalver halver(halvings, span);
  for (int32_t y = region.ymin; y <= region.ymax; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(bits + int64_t(y) * rowBytes) + region.xmin;
    const uint8_t* from = sourceBits + int64_t(y) * block * source->rowBytes +
                          int64_t(region.xmin) * block * formatBytes(source->format);
    halver.halve(from, source->rowBytes, source->format, source->colorTable, out);
  }
  source->unlockBits();
}

void SBitmapCore::updateMipRect(const player::SRECT& rect) {
  player::SRECT halved = rect;
  for (SBitmapCore* level = this; level->mip != nullptr; level = level->mip) {
    halved = {halved.xmin / 2, halved.xmax / 2, halved.ymin / 2, halved.ymax / 2};
    if (level->mip->bits != nullptr) level->mip->regenerateMip(&halved);
  }
}

void SBitmapCore::deleteMips() {
  if (mip == nullptr) return;
  mip->deleteMips();
  delete mip;
  mip = nullptr;
}

}  // namespace render
