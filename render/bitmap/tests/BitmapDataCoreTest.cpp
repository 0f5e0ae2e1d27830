// Script-made bitmaps: creation and refusal, stored and read pixel words,
// change announcements to users (pending rectangles, lock), the reference
// counts of users and references, dispose and clone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/tests/BitmapTestPlayer.h"
#include "render/raster/Canvas.h"
#include "render/raster/REdge.h"

namespace render {
namespace {

using player::SRECT;

// A user that records its invalidations; a Bitmap object has a reference.
class RecordingUser final : public BitmapUser {
 public:
  explicit RecordingUser(bool isBitmap) : m_isBitmap(isBitmap) {}
  // Decides which kind of user the core sees: with a reference it also collects a pending
  // rectangle, without one it just receives invalidation flags.
  BitmapReference* bitmapReference() override { return m_isBitmap ? &reference : nullptr; }
  void invalidate(uint32_t flags) override { invalidations.push_back(flags); }

  BitmapReference reference;
  std::vector<uint32_t> invalidations;

 private:
  bool m_isBitmap;
};

// A zero side, a width of 65 and a player that makes no canvas are each refused, yet a core still
// comes back. It holds one count in every case and has to be released.
TEST(BitmapDataCore, CreationFillsOrLeavesACoreWithoutPixels) {
  CorePlayer player;
  const struct {
    int32_t width, height;
    bool canvases, content;
  } cases[] = {{10, 10, true, true}, {0, 10, true, false}, {10, 0, true, false},
               {64, 1, true, true},  {65, 1, true, false}, {5, 5, false, false}};
  for (const auto& c : cases) {
    player.makeCanvases = c.canvases;
    BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, c.width, c.height, false, 0x123456);
    EXPECT_EQ(core->hasContent(), c.content) << c.width << " x " << c.height;
    EXPECT_EQ(core->referenceCount, 1);
    if (c.content) {
      // The last pixel shows that the fill reached the far corner; an opaque bitmap reads back
      // with alpha 0xFF though the fill gave none.
      EXPECT_EQ(bitmapGetPixel32(*core, c.width - 1, c.height - 1), 0xFF123456u);
      EXPECT_EQ(core->bitmap.width, c.width);
      EXPECT_EQ(player.lastFlags, kBitmapCanvasFlags);
      EXPECT_EQ(player.kinds.back(), kBitmapDataCanvasKind);
    }
    BitmapDataCore::release(core, nullptr);
  }
}

// Premultiplying rounds, so a colour need not survive the trip. At alpha 0x40, red 0x12 is 18 * 64
// / 255, stored as 5, and 5 * 255 / 64 reads back as 20, or 0x14.
TEST(BitmapDataCore, TransparentPixelsAreStoredPremultipliedAndReadBack) {
  CorePlayer player;
  const struct {
    uint32_t fill, stored, read;
  } cases[] = {{0x40123456u, 0x40050D16u, 0x40143458u}, {0x80FF0000u, 0x80800000u, 0x80FF0000u}, {0, 0, 0}};
  for (const auto& c : cases) {
    BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, 4, 3, true, c.fill);
    EXPECT_EQ(*core->pixel(3, 2), c.stored);
    EXPECT_EQ(bitmapGetPixel32(*core, 3, 2), c.read);
    BitmapDataCore::release(core, nullptr);
  }
  BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, 4, 3, true, 0);
  bitmapSetPixel(*core, 1, 1, 0xFFFFFF);  // a fully transparent pixel keeps alpha 0
  EXPECT_EQ(*core->pixel(1, 1), 0u);
  bitmapSetPixel32(*core, 1, 1, 0x80FF0000u);
  bitmapSetPixel(*core, 1, 1, 0x0000FF);  // keeps the alpha of the pixel
  EXPECT_EQ(bitmapGetPixel32(*core, 1, 1), 0x800000FFu);
  // One point just past each edge of the 4 x 3 bitmap: the write is dropped and the read gives 0.
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) {
    bitmapSetPixel32(*core, x, y, 0xFFFFFFFFu);
    EXPECT_EQ(bitmapGetPixel32(*core, x, y), 0u);
  }
  BitmapDataCore::release(core, nullptr);
  core = BitmapDataCore::createForBitmapData(&player, 2, 2, false, 0);
  bitmapSetPixel32(*core, 0, 0, 0x00ABCDEFu);  // an opaque bitmap stores alpha 0xFF
  EXPECT_EQ(*core->pixel(0, 0), 0xFFABCDEFu);
  BitmapDataCore::release(core, nullptr);
}

TEST(BitmapDataCore, ChangesReachUsersAsGrownPendingRectanglesUnlessLocked) {
  CorePlayer player;
  BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, 10, 10, true, 0xFF000000u);
  RecordingUser bitmapObject(true), shape(false);
  initBitmapReference(&bitmapObject.reference, core, &bitmapObject, nullptr);
  core->addUser(&shape);
  // One count for the BitmapData itself, one for the Bitmap object's reference and one for the
  // shape.
  EXPECT_EQ(core->referenceCount, 3);
  bitmapSetPixel32(*core, 5, 5, 0xFFFFFFFFu);
  // Rectangles are xMin, xMax, yMin, yMax with exclusive ends. Pixel (5, 5) covers 5 to 6 and
  // grows by one on each side, giving 4 to 7.
  EXPECT_TRUE(rectsEqual(bitmapObject.reference.pending, {4, 7, 4, 7}));
  ASSERT_EQ(bitmapObject.invalidations.size(), 1u);
  EXPECT_EQ(bitmapObject.invalidations[0], kInvalidateBitmapChanged);
  EXPECT_EQ(shape.invalidations, std::vector<uint32_t>{kInvalidateDefault});
  // Emptied by hand so that the next check shows the second change alone.
  player::rectSetEmpty(&bitmapObject.reference.pending);
  bitmapSetPixel32(*core, 0, 0, 0xFFFFFFFFu);
  // Growing pixel (0, 0) would start at -1; the rectangle is cut to the bitmap and starts at 0.
  EXPECT_TRUE(rectsEqual(bitmapObject.reference.pending, {0, 2, 0, 2}));
  // Locked: the copies go stale, nobody hears.
  core->locked = true;
  // Set by hand, since no copies are made here, to show that a change under lock still invalidates
  // both.
  core->resampledCopyValid = core->textureCopyValid = true;
  bitmapSetPixel32(*core, 3, 3, 0xFF00FF00u);
  EXPECT_FALSE(core->resampledCopyValid || core->textureCopyValid);
  // Still the two calls from the unlocked changes above.
  EXPECT_EQ(shape.invalidations.size(), 2u);
  core->locked = false;
  core->markRectChanged({0, 10, 0, 10});
  // The whole bitmap cannot grow past its own edges, and the earlier pending corner lies inside
  // it.
  EXPECT_TRUE(rectsEqual(bitmapObject.reference.pending, {0, 10, 0, 10}));
  EXPECT_EQ(shape.invalidations.size(), 3u);
  // The BitmapData's own release leaves the core to its users.
  BitmapDataCore::release(core, nullptr);
  EXPECT_EQ(core->referenceCount, 2);
  // Naming the user takes it out of the table as well as giving back its count.
  BitmapDataCore::release(core, &shape);
  core->markRectChanged({0, 1, 0, 1});
  EXPECT_EQ(shape.invalidations.size(), 3u);  // gone from the table
  // Gives back the last of the three counts, so core is not used after this; the reference has to
  // clear its own pointer.
  bitmapReferenceRelease(&bitmapObject.reference);
  EXPECT_EQ(bitmapObject.reference.core, nullptr);
}

TEST(BitmapDataCore, AReferenceWithoutAUserHoldsOneCountAndGivesBackOne) {
  CorePlayer player;
  BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, 3, 3, false, 0);
  BitmapReference fill;
  initBitmapReference(&fill, core, nullptr, &player);
  EXPECT_EQ(fill.state, 2);
  EXPECT_EQ(core->referenceCount, 2);
  RecordingUser later(false);
  // The reference already holds a count, so giving it a user must not add another. The user still
  // joins the table and hears the change below.
  bitmapReferenceSetUser(&fill, &later);
  EXPECT_EQ(core->referenceCount, 2);
  core->markRectChanged({0, 1, 0, 1});
  EXPECT_EQ(later.invalidations.size(), 1u);
  bitmapReferenceRelease(&fill);
  EXPECT_EQ(core->referenceCount, 1);
  BitmapDataCore::release(core, nullptr);
}

TEST(BitmapDataCore, DisposeKeepsTheCoreWithoutPixels) {
  CorePlayer player;
  BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, 6, 4, true, 0x80FFFFFFu);
  core->dispose();
  EXPECT_FALSE(core->hasContent());
  EXPECT_EQ(core->width(), 0);
  EXPECT_EQ(bitmapGetPixel32(*core, 0, 0), 0u);
  // A write after dispose must be ignored, as there are no pixels to take it. The core keeps its
  // count until the release that follows.
  bitmapSetPixel32(*core, 0, 0, 1);
  BitmapDataCore::release(core, nullptr);
}

TEST(BitmapDataCore, AClonesPixelsAreAnExactCopyOfItsOwn) {
  CorePlayer player;
  BitmapDataCore* core = BitmapDataCore::createForBitmapData(&player, 5, 4, true, 0);
  // The factor peaks at 19 * 12 = 228, so no byte carries into the next, and the alphas run from 0
  // to 228.
  for (int32_t i = 0; i < 20; ++i) bitmapSetPixel32(*core, i % 5, i / 5, 0x01010101u * uint32_t(i * 12));
  BitmapDataCore* clone = BitmapDataCore::cloneFrom(&player, *core);
  ASSERT_TRUE(clone->hasContent());
  EXPECT_EQ(player.kinds.back(), kBitmapCloneCanvasKind);
  // Compares stored words instead of read colours, because reading and premultiplying again could
  // round and hide a difference.
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(*clone->pixel(i % 5, i / 5), *core->pixel(i % 5, i / 5)) << i;
  // The clone has storage of its own, so writing to it must not show in the original.
  bitmapSetPixel32(*clone, 0, 0, 0xFFFFFFFFu);
  EXPECT_NE(*core->pixel(0, 0), 0xFFFFFFFFu);
  core->dispose();
  BitmapDataCore* empty = BitmapDataCore::cloneFrom(&player, *core);
  EXPECT_FALSE(empty->hasContent());
  for (BitmapDataCore* c : {core, clone, empty}) BitmapDataCore::release(c, nullptr);
}

TEST(BitmapDataCore, ACoreShowingALibraryBitmapSharesItWithItsClones) {
  CorePlayer player;
  auto* library = new SBitmapCore();
  ASSERT_TRUE(library->allocateBits(kBitmap32Bit, 3, 2, nullptr, false, true));
  // The first attach leaves the record at 2, the library core's own count and this one.
  BitmapUseRecord* movieHold = library->attachUseRecord();  // the movie's own count
  BitmapDataCore* core = BitmapDataCore::constructEmpty(&player);
  // Takes the count without a user that the release with a null user gives back at the end.
  core->addUser(nullptr);
  // Wires the sharing by hand: one more count on the record, which keeps the library core alive,
  // and one on userCount, which keeps its pixels.
  core->source = library->attachUseRecord();
  ++library->userCount;
  EXPECT_TRUE(core->hasContent());
  EXPECT_EQ(core->width(), 3);
  BitmapDataCore* clone = BitmapDataCore::cloneFrom(&player, *core);
  // The clone points at the same record instead of copying pixels, and counts as a second user.
  EXPECT_EQ(clone->source, core->source);
  EXPECT_EQ(library->userCount, 2);
  BitmapDataCore::release(clone, nullptr);
  core->dispose();  // nothing else holds the pixels now: they go
  EXPECT_EQ(library->userCount, 0);
  EXPECT_EQ(library->bits, nullptr);
  BitmapDataCore::release(core, nullptr);
  // Two counts are left, the movie's and the library core's own. The second release reaches 0 and
  // deletes both the record and the library.
  releaseUseRecord(movieHold, false);
  releaseUseRecord(movieHold, false);
}

TEST(BitmapDataCore, ALibraryBitmapStaysSharedWhenNoCanvasCanBeMade) {
  CorePlayer player;
  // On the stack, so its use record must not reach 0 through a holder's release, which would
  // delete the core. Its own count is given back by its destructor.
  SBitmapCore library;
  ASSERT_TRUE(library.allocateBits(kBitmap32Bit, 4, 3, nullptr, false, true));
  BitmapDataCore* core = BitmapDataCore::initForLibraryBitmap(&player, &library);
  EXPECT_EQ(core->width(), 4);
  EXPECT_EQ(library.userCount, 1);
  // Switched off after the core exists, so that the reload is what fails to get a canvas.
  player.makeCanvases = false;
  core->reloadFromSource();
  EXPECT_EQ(core->canvas, nullptr);
  // The failed reload must leave the shared source in place and the library's pixels allocated, so
  // the bitmap still has content.
  ASSERT_NE(core->source, nullptr);
  EXPECT_NE(library.bits, nullptr);
  EXPECT_TRUE(core->hasContent());
  BitmapDataCore::release(core, nullptr);
  EXPECT_EQ(library.userCount, 0);
}

}  // namespace
}  // namespace render
