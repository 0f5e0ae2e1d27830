// A classic movie whose text field's HTML initial text holds an IMG of an
// exported sprite (one bitmap-filled shape of an ImageMagick plasma),
// played by the headless host player: the field places the symbol as its
// child at the image's place (10 pixels in from the field's corner: the
// default hspace and vspace and the version's gutter), sized as the tag
// says, and the frame shows ImageMagick's pixels there, cut at the mask
// clip placed beside it. A tag naming no exported symbol places nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "media/image/tests/ImageTestSupport.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/BitWriter.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Records.h"

namespace {

using player::test::pixelAt;

namespace mw = moviewriter;

constexpr int32_t kImageStageWidth = 120, kImageStageHeight = 80;
constexpr int32_t kSide = 16;                            // the bitmap's pixels a side
constexpr int32_t kImageFieldX = 20, kImageFieldY = 20;  // the field's place on the stage, pixels
// hspace and vspace (8 by default) and, from version 9 on, the field's
// 2-pixel gutter.
constexpr int32_t kImageInset = 10;

// A DefineEditText of an HTML, read-only, multiline field of 100 x 50
// pixels with the initial text and no font, variable or colour.
mw::Tag editText(uint16_t id, const std::string& html) {
  mw::BitWriter out;
  out.u16(id);
  mw::writeRect(out, {0, 100 * 20, 0, 50 * 20});
  constexpr uint16_t kHasText = 0x80, kMultiline = 0x20, kReadOnly = 0x08, kHtml = 0x200;
  out.u16(kHasText | kMultiline | kReadOnly | kHtml);
  out.string("");
  out.string(html);
  return mw::Tag{37, out.take()};
}

// The movie: the plasma's pixels as a bitmap, a shape filled with it, an
// exported sprite of the shape, the field at (20, 20).
std::vector<uint8_t> imageMovie(const std::vector<uint8_t>& rgba, const std::string& source,
                                int32_t height = kSide) {
  mw::Movie m(10, {0, kImageStageWidth * 20, 0, kImageStageHeight * 20}, 12.0);
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  std::vector<uint8_t> argb;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    argb.insert(argb.end(), {0, rgba[i], rgba[i + 1], rgba[i + 2]});
  const uint16_t bitmap = m.defineBitsLossless(kSide, kSide, argb, false);
  const uint16_t shape = m.defineBitmapShape(bitmap, kSide, kSide, 0, 0);
  mw::Timeline sprite;
  sprite.place(1, shape);
  sprite.showFrame();
  const uint16_t symbol = m.defineSprite(sprite);
  const mw::Symbol exported[] = {{symbol, "pic"}};
  m.add(mw::exportAssets(exported));
  const uint16_t field = m.takeId();
  m.add(
      editText(field, "<img src=\"" + source + "\" width=\"16\" height=\"" + std::to_string(height) + "\">"));
  m.frame().place(1, field).at(kImageFieldX * 20, kImageFieldY * 20);
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The children the field's node holds.
int32_t fieldChildren(player::test::HeadlessPlayer& player) {
  int32_t count = -1;
  player.inspectStage([&](player::DisplayList& list) {
    for (player::SObject* node = host::rootMovieNode(list)->firstChild(); node; node = node->nextSibling()) {
      if (node->kind() != player::kEditTextCharacter) continue;
      count = 0;
      for (player::SObject* child = node->firstChild(); child; child = child->nextSibling()) ++count;
    }
  });
  return count;
}

TEST(TextImagePlay, AnImageTagPlacesTheExportedSymbolAndTheFrameShowsItsPixels) {
  media::test::ScratchFolder scratch;
  ASSERT_TRUE(
      scratch.run("convert -size 16x16 plasma:fractal -seed 7 -alpha off a.png && "
                  "convert a.png -depth 8 rgba:a.rgba"));
  const std::vector<uint8_t> rgba = scratch.read("a.rgba");
  ASSERT_EQ(rgba.size(), size_t(kSide * kSide * 4));

  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(imageMovie(rgba, "pic"), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  EXPECT_FALSE(player.quit());
  EXPECT_EQ(fieldChildren(player), 2) << "the symbol and its mask clip stand under the field";
  render::Canvas& frame = *player.frame();
  const int32_t left = kImageFieldX + kImageInset, top = kImageFieldY + kImageInset;
  int32_t mismatches = 0;
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const uint32_t got = pixelAt(frame, left + x, top + y);
      const uint8_t* want = &rgba[size_t(y * kSide + x) * 4];
      const int32_t channels[3] = {int32_t(got >> 16 & 255), int32_t(got >> 8 & 255), int32_t(got & 255)};
      for (int32_t c = 0; c < 3; ++c) {
        if (std::abs(channels[c] - want[c]) > 1 && ++mismatches <= 8)
          ADD_FAILURE() << std::hex << got << " at " << std::dec << x << "," << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Beside the image the stage's white shows.
  EXPECT_EQ(pixelAt(frame, left + kSide + 4, top + kSide / 2), 0xFFFFFFFFu);
}

// An image reaching the field's bottom shows only inside its mask clip,
// which ends 3 pixels above that bottom.
TEST(TextImagePlay, AnImageReachingPastTheFieldIsCutAtItsMask) {
  media::test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.run("convert -size 16x16 xc:red -depth 8 rgba:a.rgba"));
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(imageMovie(scratch.read("a.rgba"), "pic", 40), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  render::Canvas& frame = *player.frame();
  const int32_t x = kImageFieldX + kImageInset + kSide / 2;
  EXPECT_EQ(pixelAt(frame, x, kImageFieldY + 45), 0xFFFF0000u) << "inside the mask";
  EXPECT_EQ(pixelAt(frame, x, kImageFieldY + 48), 0xFFFFFFFFu) << "below the mask, inside the image";
}

TEST(TextImagePlay, AnImageTagOfNoExportedSymbolPlacesNothing) {
  media::test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.run("convert -size 16x16 plasma:fractal -seed 7 -alpha off -depth 8 rgba:a.rgba"));
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(imageMovie(scratch.read("a.rgba"), "nothing"), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  EXPECT_FALSE(player.quit());
  EXPECT_EQ(fieldChildren(player), 0);
  EXPECT_EQ(pixelAt(*player.frame(), kImageFieldX + kImageInset + 4, kImageFieldY + kImageInset + 4),
            0xFFFFFFFFu);
}

}  // namespace
