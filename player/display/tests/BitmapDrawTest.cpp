// Drawing bitmaps into bitmaps: the changed rectangle the destination
// announces, a 1:1 draw that reproduces the pixels, a clipped draw, a
// rotated draw against cairo's rendering of the same quad, a draw through
// a transparent colour transform, the size rule that script-made
// bitmaps get from the host's raster player, and library bitmaps shared by
// bitmap-data cores until they need pixels of their own, with their
// resampled and texture copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "player/display/BitmapDraw.h"
#include "player/display/ListTargetHost.h"
#include "player/display/tests/CairoReference.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/filters/BitmapDataMap.h"
#include "render/raster/Canvas.h"

namespace player {
namespace {

using render::BitmapDataCore;

// Records the pending rectangles of a Bitmap object drawing the core.
class BitmapObject final : public render::BitmapUser {
 public:
  render::BitmapReference* bitmapReference() override { return &reference; }
  void invalidate(uint32_t) override {}
  render::BitmapReference reference;
};

// BitmapData.draw's matrix: source pixels placed by a pixel-space affine
// (a, b, c, d, tx, ty), as twips to sub-pixels at the factor.
BitmapDrawParams drawParams(double a, double b, double c, double d, double tx, double ty, int32_t factor) {
  BitmapDrawParams params{};
  matrixSetFromDoubles(&params.matrix, a * factor / 20, b * factor / 20, c * factor / 20, d * factor / 20,
                       int32_t(std::lround(tx * factor)), int32_t(std::lround(ty * factor)));
  colorTransformSetIdentity(&params.colourTransform);
  return params;
}

class BitmapDrawTest : public ::testing::Test {
 protected:
  BitmapDataCore* make(int32_t w, int32_t h, bool transparent, uint32_t fill) {
    BitmapDataCore* core = BitmapDataCore::createForBitmapData(&host.raster, w, h, transparent, fill);
    cores.push_back(core);
    return core;
  }
  ~BitmapDrawTest() override {
    for (BitmapDataCore* core : cores) BitmapDataCore::release(core, nullptr);
  }
  ListTargetHost host;
  std::vector<BitmapDataCore*> cores;
};

TEST_F(BitmapDrawTest, AnIdentityDrawCopiesThePixelsAndMarksTheOutline) {
  BitmapDataCore* source = make(10, 10, false, 0);
  for (int32_t i = 0; i < 100; ++i)
    render::bitmapSetPixel32(*source, i % 10, i / 10, 0xFF000000u | uint32_t(i * 2531));
  BitmapDataCore* destination = make(20, 20, false, 0x0000FF);
  BitmapObject user;
  render::initBitmapReference(&user.reference, destination, &user, nullptr);
  drawBitmapIntoBitmap(destination, source, drawParams(1, 0, 0, 1, 0, 0, 2), {0, 20, 0, 20}, false, 2);
  // {0, 10, 0, 10} changed, grown by a pixel in the reference.
  EXPECT_TRUE(rectsEqual(user.reference.pending, {0, 11, 0, 11}));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      ASSERT_EQ(*destination->pixel(x, y), x < 10 && y < 10 ? *source->pixel(x, y) : 0xFF0000FFu)
          << x << "," << y;
  render::bitmapReferenceRelease(&user.reference);
}

TEST_F(BitmapDrawTest, AClippedDrawPaintsAndMarksOnlyTheClip) {
  BitmapDataCore* source = make(10, 10, false, 0xFF0000);
  BitmapDataCore* destination = make(20, 20, false, 0x0000FF);
  BitmapObject user;
  render::initBitmapReference(&user.reference, destination, &user, nullptr);
  drawBitmapIntoBitmap(destination, source, drawParams(1, 0, 0, 1, 4, 4, 2), {6, 20, 0, 9}, false, 2);
  EXPECT_TRUE(rectsEqual(user.reference.pending, {5, 15, 3, 10}));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool painted = x >= 6 && x < 14 && y >= 4 && y < 9;
      ASSERT_EQ(*destination->pixel(x, y), painted ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
    }
  render::bitmapReferenceRelease(&user.reference);
}

TEST_F(BitmapDrawTest, ARotatedDrawPaintsItsQuadAsCairoDoes) {
  constexpr int32_t kSize = 48;
  BitmapDataCore* source = make(16, 16, false, 0xFF0000);
  BitmapDataCore* destination = make(kSize, kSize, false, 0x0000FF);
  const double angle = 0.5, cs = std::cos(angle), sn = std::sin(angle);
  const double tx = 22, ty = 6;
  drawBitmapIntoBitmap(destination, source, drawParams(cs, sn, -sn, cs, tx, ty, 4), {0, kSize, 0, kSize},
                       true, 4);
  test::Cairo cairo(kSize);
  cairo.rect(0, 0, kSize, kSize, 0xFF0000FF);
  const double corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
  for (const auto& p : corners)
    cairo_line_to(cairo.cr, p[0] * cs - p[1] * sn + tx, p[0] * sn + p[1] * cs + ty);
  cairo_close_path(cairo.cr);
  cairo.fill(0xFF0000);
  int32_t differing = 0;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const uint32_t got = *destination->pixel(x, y), want = cairo.at(x, y);
      const int32_t red = int32_t(got >> 16 & 255) - int32_t(want >> 16 & 255);
      // Edge pixels may differ by the coverage steps of the factor; away
      // from the edges the pixels agree exactly.
      ASSERT_LE(std::abs(red), 72) << x << "," << y;
      if (red != 0) ++differing;
    }
  EXPECT_LT(differing, 4 * 16 * 2);  // only along the four sides
}

TEST_F(BitmapDrawTest, AHalfAlphaTransformBlendsAnOpaqueSource) {
  BitmapDataCore* source = make(4, 4, false, 0xFF0000);
  BitmapDataCore* destination = make(4, 4, false, 0x0000FF);
  BitmapDrawParams params = drawParams(1, 0, 0, 1, 0, 0, 2);
  params.colourTransform.pairs[kAlphaChannel].multiplier = 128;
  colorTransformUpdateFlags(&params.colourTransform);
  drawBitmapIntoBitmap(destination, source, params, {0, 4, 0, 4}, false, 2);
  const uint32_t p = *destination->pixel(2, 2);
  EXPECT_NEAR(int32_t(p >> 16 & 255), 128, 2);
  EXPECT_NEAR(int32_t(p & 255), 127, 2);
}

TEST_F(BitmapDrawTest, TheHostAllowsTheBitmapSizesOfTheMovieVersion) {
  const struct {
    int32_t version;
    int64_t width, height;
    bool allowed;
  } cases[] = {
      {9, 2880, 2880, true},   {9, 2881, 1, false}, {10, 8191, 2048, true},          {10, 8192, 1, false},
      {10, 4096, 4097, false}, {10, -1, 1, false},  {10, int64_t(1) << 32, 1, false}};
  for (const auto& c : cases) {
    host.raster.movieVersion = c.version;
    EXPECT_EQ(host.raster.isBitmapSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
  }
  host.raster.movieVersion = 9;
  EXPECT_FALSE(make(2881, 4, true, 0)->hasContent());
  host.raster.movieVersion = 10;
  BitmapDataCore* big = make(8191, 2048, true, 0x40123456u);
  ASSERT_TRUE(big->hasContent());
  EXPECT_EQ(*big->pixel(8190, 2047), 0x40050D16u);
  EXPECT_EQ(host.bitmaps.totalSize[render::kBitmapDataCanvasKind], uint32_t(8191) * 2048 * 4);
}

// Records the invalidations of a user that is not a Bitmap object.
class CountingUser final : public render::BitmapUser {
 public:
  render::BitmapReference* bitmapReference() override { return nullptr; }
  void invalidate(uint32_t flags) override { flagsSeen.push_back(flags); }
  std::vector<uint32_t> flagsSeen;
};

// A decoded library bitmap of seeded pixels.
void makeLibrary(render::SBitmapCore* library, int32_t w, int32_t h, bool alpha) {
  ASSERT_TRUE(library->allocateBits(render::kBitmap32Bit, w, h, nullptr, false, true));
  library->hasAlpha = alpha;
  auto* words = reinterpret_cast<uint32_t*>(library->bits);
  for (int32_t i = 0; i < w * h; ++i) {
    const uint32_t v = uint32_t(i) * 2654435761u;
    // Opaque pixels keep a stray alpha byte, which a copy must force to 0xFF.
    words[i] =
        alpha ? premultiplyColor(SRGB::fromWord(v | 0xFF000000u), uint8_t(v >> 24)).word() : v & 0x00FFFFFFu;
  }
}

TEST_F(BitmapDrawTest, ALibraryBitmapIsSharedUntilACoreNeedsItsOwnPixels) {
  for (bool alpha : {true, false}) {
    render::SBitmapCore library;
    makeLibrary(&library, 9, 6, alpha);
    const std::vector<uint32_t> original(reinterpret_cast<uint32_t*>(library.bits),
                                         reinterpret_cast<uint32_t*>(library.bits) + 54);
    BitmapDataCore* first = BitmapDataCore::initForLibraryBitmap(&host.raster, &library);
    BitmapDataCore* second = BitmapDataCore::initForLibraryBitmap(&host.raster, &library);
    cores.push_back(first);
    cores.push_back(second);
    EXPECT_EQ(library.userCount, 2);
    EXPECT_EQ(first->width(), 9);
    EXPECT_EQ(first->canvas, nullptr);
    EXPECT_TRUE(first->hasContent());
    CountingUser user;
    first->addUser(&user);
    // The first pixel access gives only that core a copy of its own.
    first->reloadFromSource();
    ASSERT_NE(first->canvas, nullptr);
    EXPECT_EQ(first->source, nullptr);
    EXPECT_EQ(second->source->bitmap, &library);
    EXPECT_EQ(library.userCount, 1);
    ASSERT_NE(library.bits, nullptr);
    EXPECT_EQ(first->canvas->formatCode(), alpha ? render::kFormat32Premultiplied : render::kFormat32Opaque);
    for (int32_t i = 0; i < 54; ++i)
      ASSERT_EQ(*first->pixel(i % 9, i / 9), alpha ? original[size_t(i)] : original[size_t(i)] | 0xFF000000u)
          << i;
    EXPECT_EQ(user.flagsSeen,
              (std::vector<uint32_t>{render::kInvalidateDefault, render::kInvalidateDefault}));
    render::bitmapSetPixel32(*first, 0, 0, 0xFF123456);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(library.bits)[0], original[0]);
    // The last share let go frees the library pixels.
    second->reloadFromSource();
    EXPECT_EQ(library.userCount, 0);
    EXPECT_EQ(library.bits, nullptr);
    ASSERT_NE(second->canvas, nullptr);
    EXPECT_EQ(*second->pixel(8, 5), alpha ? original[53] : original[53] | 0xFF000000u);
    BitmapDataCore::release(first, &user);  // the user's hold
    first->reloadFromSource();              // nothing shared any more: nothing happens
  }
}

// A bitmap drawn at half its size is sampled from its mip level, which its
// fill makes in the bitmap cache of the list's raster player.
TEST_F(BitmapDrawTest, AHalfSizeDrawKeepsTheMipLevelInTheHostsBitmapCache) {
  render::SBitmapCore library;
  ASSERT_TRUE(library.allocateBits(render::kBitmap32Bit, 16, 16, nullptr, false, false));
  BitmapDataCore* destination = make(8, 8, false, 0);
  EXPECT_EQ(host.bitmaps.totalCount[render::BitmapCacheItem::kMipKind], 0u);
  drawCoreIntoCanvas(&host.raster, destination->canvas, &library, drawParams(0.5, 0, 0, 0.5, 0, 0, 2),
                     {0, 8, 0, 8}, false, 2);
  EXPECT_EQ(host.bitmaps.totalCount[render::BitmapCacheItem::kMipKind], 1u);
}

TEST_F(BitmapDrawTest, TheResampledCopyIsRedrawnOnlyWhenItsSizeOrThePixelsChange) {
  BitmapDataCore* core = make(10, 5, false, 0);
  for (int32_t i = 0; i < 50; ++i) render::bitmapSetPixel32(*core, i % 10, i / 10, 0xFF000000u | uint32_t(i));
  render::Canvas* copy = core->resampledCopy(20, 10, false, 1.0);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->width(), 20);
  auto at = [](render::Canvas* c, int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(c->getBits() + y * c->getRowBytes())[x];
  };
  // x scale (1 + 20) / 10: pixel 19 samples source column 9.
  EXPECT_EQ(at(copy, 0, 0), 0xFF000000u);
  EXPECT_EQ(at(copy, 19, 9), 0xFF000000u | 49u);
  EXPECT_EQ(host.bitmaps.totalSize[render::kResampledCanvasKind], 20u * 10 * 4);
  // Pixels written behind the core's back are not seen until announced.
  *core->pixel(0, 0) = 0xFFABCDEF;
  EXPECT_EQ(core->resampledCopy(20, 10, false, 1.0), copy);
  EXPECT_EQ(at(copy, 0, 0), 0xFF000000u);
  core->markRectChanged({0, 1, 0, 1});
  EXPECT_EQ(core->resampledCopy(20, 10, false, 1.0), copy);
  EXPECT_EQ(at(copy, 0, 0), 0xFFABCDEFu);
  render::Canvas* other = core->resampledCopy(5, 5, false, 1.0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->width(), 5);
  // Without a GPU-backed canvas there is no texture copy.
  EXPECT_EQ(core->textureCopy(), nullptr);
  // A displacement map reads the core through its kept copies and holds it.
  render::BitmapDataMap* map = render::BitmapDataMap::create(core);
  EXPECT_EQ(core->referenceCount, 2);
  EXPECT_EQ(map->mapCanvas(), core->canvas);
  EXPECT_EQ(map->resampledCopy(5, 5), other);
  map->addUser();
  map->release();
  EXPECT_EQ(core->referenceCount, 2);
  map->release();
  EXPECT_EQ(core->referenceCount, 1);
  // Another size lets the kept copy go; an empty one makes none.
  EXPECT_EQ(core->resampledCopy(0, 5, false, 1.0), nullptr);
  EXPECT_EQ(core->resampledCanvas, nullptr);
}

}  // namespace
}  // namespace player
