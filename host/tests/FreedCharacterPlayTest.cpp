// FreeCharacter played through the headless host: a shown object keeps
// drawing a character that FreeCharacter took out, whether it draws the
// freed bitmap through another character or is the freed character itself,
// and the freed id takes a new definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/movie/tests/FreedCharacterMovies.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

using moviewriter::FillStyle;
using moviewriter::Movie;
using moviewriter::ShapeDef;
using Bytes = std::vector<uint8_t>;

TEST(DefinitionTags, ACharacterDrawnThroughAnotherOutlivesItsFreeCharacter) {
  for (const char* way : {"shape fill", "sprite's shape fill", "morph shape fill", "shape stroke"}) {
    SCOPED_TRACE(way);
    // Frame 2: bitmap 0 is freed; the user is placed again at depth 2 at (50, 10) and a
    // user of a bitmap never defined at depth 4 at (50, 50).
    const Bytes movie = freedWhileShown(way, [&](Movie& m) {
      m.add(moviewriter::freeCharacter(kBitmapId));
      defineUser(m, way, 4, kMissingBitmapId);
      m.frame().place(2, kUserId).at(1000, 200);
      m.frame().place(4, 4).at(1000, 1000);
    });
    test::HeadlessPlayer played;
    std::string error;
    ASSERT_TRUE(played.load(movie, &error)) << error;
    ASSERT_TRUE(played.playFrame());
    const uint32_t bitmap = pixelAt(*played.frame(), 12, 12), cover = pixelAt(*played.frame(), 18, 18);
    ASSERT_NE(bitmap, cover);
    ASSERT_TRUE(played.playFrame());
    EXPECT_FALSE(played.quit());
    // The shown object keeps drawing the bitmap where the cover was.
    EXPECT_EQ(pixelAt(*played.frame(), 18, 18), bitmap);
    // The id is free: the new object draws as one whose bitmap was never defined.
    EXPECT_EQ(pixelAt(*played.frame(), 60, 20), pixelAt(*played.frame(), 60, 60));
    EXPECT_NE(pixelAt(*played.frame(), 60, 20), bitmap);
  }
}

TEST(DefinitionTags, AFreedShownShapeKeepsDrawingAndItsIdTakesANewDefinition) {
  // Frame 2: the user itself is freed and moves down to (10, 50), which draws it
  // again from its record; a red square defined under its id goes to depth 2.
  const Bytes movie = freedWhileShown("shape fill", [](Movie& m) {
    m.add(moviewriter::freeCharacter(kUserId));
    m.frame().modify(1).at(200, 1000);
    ShapeDef red;
    red.rectangle({0, 400, 0, 400}, red.addFill(FillStyle::solid({0xFF, 0, 0, 0xFF})));
    m.defineShape(red, 1, kUserId);
    m.frame().place(2, kUserId).at(1000, 200);
  });
  test::HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(movie, &error)) << error;
  ASSERT_TRUE(played.playFrame());
  const uint32_t bitmap = pixelAt(*played.frame(), 12, 12);
  ASSERT_TRUE(played.playFrame());
  EXPECT_FALSE(played.quit());
  EXPECT_EQ(pixelAt(*played.frame(), 20, 60), bitmap);
  EXPECT_EQ(pixelAt(*played.frame(), 60, 20), 0xFFFF0000u);
}

}  // namespace
}  // namespace player::test
