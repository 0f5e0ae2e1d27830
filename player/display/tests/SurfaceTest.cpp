// The bitmap-size rule of cached surfaces, and the cache items of their
// canvases: re-insertion, eviction guards, evicting one canvas of two, and
// the cache's totals against the sums over its list after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "player/cache/BitmapCache.h"
#include "player/cache/BitmapCacheCounterItem.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/Surface.h"
#include "player/display/SurfaceBitmapCacheItem.h"
#include "player/util/PlayerChecks.h"
#include "render/filters/Filters.h"
#include "render/raster/Canvas.h"

namespace player {
namespace {

// Up to version 9 the rows hold each side to 2880. Version 10 takes sides up to 8191 but also
// limits the area: 4096 x 4095 = 16773120 pixels passes and 4096 x 4096 = 16777216 does not. 8191
// x 8191 therefore fails although both sides are in range, while an empty 0 x 0 bitmap passes
// under version 9.
TEST(SurfaceSizeRule, RefusesWhatTheVersionDoesNotAllow) {
  const struct {
    int32_t version, width, height;
    bool allowed;
  } cases[] = {
      {9, 2880, 2880, true},   {9, 2881, 1, false},     {9, 1, 2881, false},        {10, 2881, 10, true},
      {10, 8191, 2048, true},  {10, 4096, 4097, false}, {10, 8192, 1, false},       {10, 1, 8192, false},
      {10, 4096, 4096, false}, {10, 4096, 4095, true},  {8, 2880, 1, true},         {10, -1, 10, false},
      {9, 0, 0, true},         {10, 8191, 8191, false}, {10, 0x7FFFFFFF, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isBitmapSizeAllowed(c.version, c.width, c.height), c.allowed)
        << c.version << ": " << c.width << " x " << c.height;
  }
}

// The totals of the cache are the sums over the items linked in its list.
void expectTotalsAreSums(const BitmapCache& cache) {
  // Index 0 gathers the bytes of all kinds together, the other indices those of one kind. An item
  // whose kindIndex were 0 would be added twice and show up as a mismatch.
  uint32_t size[BitmapCache::kKindCount] = {}, count[BitmapCache::kKindCount] = {};
  const render::BitmapCacheItem* previous = nullptr;
  for (const render::BitmapCacheItem* item = cache.bmHead; item; item = item->next) {
    // Walking forward while comparing prev checks the links in both directions. For an empty list
    // previous stays null, so the tail must be null too.
    EXPECT_EQ(item->prev, previous);
    size[0] += item->byteSize();
    size[item->kindIndex()] += item->byteSize();
    ++count[item->kindIndex()];
    previous = item;
  }
  EXPECT_EQ(cache.bmTail, previous);
  for (int32_t k = 0; k < BitmapCache::kKindCount; ++k) {
    EXPECT_EQ(cache.totalSize[k], size[k]) << "kind " << k;
    // The loop above gathers no overall count, so index 0 is compared by size only.
    if (k) {
      EXPECT_EQ(cache.totalCount[k], count[k]) << "kind " << k;
    }
  }
}

class SurfaceCacheTest : public ::testing::Test {
 protected:
  // A canvas of the surface with its item in the cache, as the surface makes them.
  render::Canvas* canvasOf(coreplayer::Surface* surface, int32_t size, int32_t kind, int32_t characterKind) {
    auto* canvas = new render::MemoryCanvas(size, size, 8, 4);
    auto* item = new SurfaceBitmapCacheItem(surface, canvas, characterKind);
    // Kind and cache are filled in before insertIntoCache, which takes no arguments and can learn
    // them only from the item. The canvas points back at its item, which is how the tests reach it
    // later.
    item->kind = kind;
    item->cache = &cache;
    canvas->cacheItem = item;
    item->insertIntoCache();
    return canvas;
  }
  // The surface is reference counted, so the pointer takes one reference and its deleter gives
  // that back instead of calling delete.
  std::unique_ptr<coreplayer::Surface, void (*)(coreplayer::Surface*)> newSurface() {
    auto* surface = new coreplayer::Surface(nullptr, nullptr);
    surface->addRef();
    return {surface, [](coreplayer::Surface* s) { s->release(); }};
  }

  // A fixture member outlives the surfaces local to a test body, so the cache is still there when
  // their items leave it.
  BitmapCache cache;
};

TEST_F(SurfaceCacheTest, ReinsertionMovesToTheHeadUncounted) {
  auto surface = newSurface();
  surface->m_canvas = canvasOf(surface.get(), 10, kSurfaceContentCanvasKind, kSpriteCharacter);
  // Inserted second, so it sits at the head and the content item has somewhere to move from.
  // Together they hold (100 + 400) * 4 = 2000 bytes, a sum that inserting the content again must
  // not raise.
  surface->m_filterCanvas = canvasOf(surface.get(), 20, kSurfaceFilterCanvasKind, kSpriteCharacter);
  render::BitmapCacheItem* content = surface->m_canvas->cacheItem;
  EXPECT_EQ(cache.bmHead, surface->m_filterCanvas->cacheItem);
  expectTotalsAreSums(cache);
  EXPECT_EQ(cache.totalSize[0], (10u * 10u + 20u * 20u) * 4u);
  // A frame number other than the starting one, so the check on lastUsedFrame shows that insertion
  // stamps the item afresh.
  cache.frameCount = 7;
  content->insertIntoCache();
  EXPECT_EQ(cache.bmHead, content);
  EXPECT_EQ(content->lastUsedFrame, 7u);
  EXPECT_EQ(cache.totalCount[kSurfaceContentCanvasKind], 1u);
  expectTotalsAreSums(cache);
  // Deleting the surface deletes its canvases and their bytes.
  surface.reset();
  EXPECT_EQ(cache.bmHead, nullptr);
  expectTotalsAreSums(cache);
}

// Each row caches one canvas of 16 x 16 x 4 = 1024 bytes and asks for the largest possible amount,
// so only a guard can keep it. The filter lock does not protect the content canvas: each lock
// covers its own canvas.
TEST_F(SurfaceCacheTest, SurfacesInTheirDrawLockedCanvasesAndTextAreNeverEvicted) {
  const struct {
    const char* name;
    int32_t characterKind;
    uint8_t inDraw;
    uint32_t locks;
    bool evicted;
  } cases[] = {
      {"a sprite", kSpriteCharacter, 0, 0, true},
      {"mid-draw", kSpriteCharacter, 1, 0, false},
      {"locked", kSpriteCharacter, 0, SF_CONTENT_LOCKED, false},
      {"filter canvas locked", kSpriteCharacter, 0, SF_FILTER_LOCKED, true},
      {"static text", kStaticTextCharacter, 0, 0, false},
      {"edit text", kEditTextCharacter, 0, 0, false},
      {"a text line", kTextLineCharacter, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto surface = newSurface();
    surface->m_canvas = canvasOf(surface.get(), 16, kSurfaceContentCanvasKind, c.characterKind);
    // Set after the item was made, so the guards have to look at the surface when collect runs.
    // The character kind, in contrast, was handed to the item at construction.
    surface->m_inDraw = c.inDraw;
    surface->m_surfaceFlags = c.locks;
    EXPECT_EQ(cache.collect(0xFFFFFFFFu), c.evicted ? 16u * 16u * 4u : 0u) << c.name;
    // Eviction must also clear the surface's pointer, or the surface would go on using a deleted
    // canvas.
    EXPECT_EQ(surface->m_canvas == nullptr, c.evicted) << c.name;
    expectTotalsAreSums(cache);
    surface->m_surfaceFlags = 0;  // unlocked before it goes
  }
  // A counting item is never evicted either.
  render::MemoryCanvas pixels(8, 8, 8, 4);
  registerCanvasMemory(&cache, &pixels, 3);
  EXPECT_EQ(cache.totalSize[3], 8u * 8u * 4u);
  EXPECT_EQ(cache.collect(0xFFFFFFFFu), 0u);
  expectTotalsAreSums(cache);
}

TEST_F(SurfaceCacheTest, EvictingTheFilterCanvasKeepsTheContent) {
  auto surface = newSurface();
  surface->m_canvas = canvasOf(surface.get(), 10, kSurfaceContentCanvasKind, kSpriteCharacter);
  surface->m_filterCanvas = canvasOf(surface.get(), 12, kSurfaceFilterCanvasKind, kSpriteCharacter);
  surface->m_cacheValid = 1;
  render::Canvas* content = surface->m_canvas;
  // The content canvas was used last: the filter canvas is the oldest.
  content->cacheItem->markUsed();
  // Asking for a single byte still frees a whole canvas, 12 * 12 * 4 = 576 bytes, and collection
  // stops there, leaving the 400 bytes of content.
  EXPECT_EQ(cache.collect(1), 12u * 12u * 4u);
  EXPECT_EQ(surface->m_filterCanvas, nullptr);
  EXPECT_EQ(surface->m_canvas, content);
  // Losing the filter bitmap does not invalidate the surface, since the content is still there.
  EXPECT_EQ(surface->m_cacheValid, 1);
  EXPECT_EQ(cache.totalCount[kSurfaceFilterCanvasKind], 0u);
  EXPECT_EQ(cache.totalSize[0], 10u * 10u * 4u);
  expectTotalsAreSums(cache);
}

// Format 7 comes out only for an opaque background on a target of format 8. A target of format 4
// keeps 4, and rotation, a filter or forced alpha each bring the opaque surface back to 8.
TEST(SurfacePixelFormat, OpaqueOnlyWithoutFiltersRotationOrForcedAlpha) {
  const struct {
    const char* name;
    uint32_t state, surfaceFlags;
    bool filtered, nonRectilinear;
    int32_t targetFormat, format;
  } cases[] = {
      {"cached", SURFACE_CACHE_AS_BITMAP, 0, false, false, 8, 8},
      {"opaque", SURFACE_CACHE_AS_BITMAP | SURFACE_OPAQUE_BACKGROUND, 0, false, false, 8, 7},
      {"opaque on 555", SURFACE_OPAQUE_BACKGROUND, 0, false, false, 4, 4},
      {"opaque, rotated", SURFACE_OPAQUE_BACKGROUND, 0, false, true, 8, 8},
      {"opaque, filtered", SURFACE_OPAQUE_BACKGROUND, 0, true, false, 8, 8},
      {"opaque, forced alpha", SURFACE_OPAQUE_BACKGROUND, SF_FORCE_ALPHA, false, false, 8, 8},
  };
  for (const auto& c : cases) {
    coreplayer::Surface surface(nullptr, nullptr);
    surface.m_state.flags = c.state;
    surface.m_surfaceFlags = c.surfaceFlags;
    if (c.filtered) surface.m_filters.append(std::make_unique<render::BlurFilter>());
    SubDisp target(nullptr, nullptr);
    target.m_pixelFormat = c.targetFormat;
    EXPECT_EQ(surface.pixelFormatFor(&target, c.nonRectilinear), c.format) << c.name;
  }
}

}  // namespace
}  // namespace player
