// BitmapData through its natives on a player core: the player's size rule
// by movie version, straight colours over premultiplied storage, reads
// outside the bitmap, fillRect's ties-to-even rectangle, and the validity
// check after dispose. The raster player is a double that applies the
// player's size rule and makes memory canvases.
#include "base/tests/BodyRef.h"
#include "binding/display/BitmapDataClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/display/tests/MemoryRasterPlayer.h"
#include "binding/events/tests/EventFixture.h"
#include "player/util/PlayerChecks.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/REdge.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

class BitmapDataClassesTest : public test::EventTest {
 protected:
  BitmapDataObject* make(int32_t width, int32_t height, bool transparent, uint32_t fill) {
    auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
    // The raster player must be in place before constructPixels, which depends on it for the size
    // rule and the canvas.
    cls->setRasterPlayer(&raster);
    auto* b = static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    // The pixels are made by a direct call of the native, not through the script constructor, so a
    // refused size throws out of make.
    b->constructPixels(width, height, transparent, fill);
    return b;
  }
  // The first 18 characters of the error, "" when fn returned.
  std::string errorOf(base::test::BodyRef fn) { return error(fn).substr(0, 18); }
  ScriptObject* rectangle(double x, double y, double w, double h) {
    return top->constructWithSignature(top->getClassById(p::cls::Rectangle), x, y, w, h);
  }

  ScriptObject* point(double x, double y) {
    return top->constructWithSignature(top->getClassById(p::cls::Point), x, y);
  }
  // An opaque 4x1 bitmap holding 1, 2, 3, 4 in its blue channel.
  BitmapDataObject* ramp() {
    BitmapDataObject* b = make(4, 1, false, 0);
    for (int32_t x = 0; x < 4; ++x) b->setPixel(x, 0, uint32_t(x + 1));
    return b;
  }
  // Reads the top row through getPixel, which leaves the alpha out, so a ramp compares as the
  // plain numbers 1, 2, 3, 4.
  static std::vector<uint32_t> row(BitmapDataObject* b) {
    std::vector<uint32_t> out;
    for (int32_t x = 0; x < b->width(); ++x) out.push_back(b->getPixel(x, 0));
    return out;
  }

  test::MemoryRasterPlayer raster;
};

TEST_F(BitmapDataClassesTest, TheSizeRuleFollowsTheMovieVersion) {
  // For version 10 the cases pin two limits. A side of 8191 passes and 8192 does not; 4095 x 4096
  // (16773120 pixels) passes and 4096 x 4096 (16777216) does not, although both its sides are
  // allowed. For version 9 a side of 2880 passes and 2881 does not.
  const struct {
    int32_t version, width, height;
    bool made;
  } cases[] = {
      {10, 8191, 2048, true},  {10, 8192, 1, false}, {10, 4096, 4097, false},
      {10, 4096, 4096, false}, {9, 2880, 10, true},  {9, 2881, 10, false},
      {10, 0, 5, false},       {10, 5, -1, false},   {10, 4095, 4096, true},
  };
  inCore([&] {
    for (const auto& c : cases) {
      // The version is set before make because the raster player applies the rule while the bitmap
      // is being constructed.
      raster.version = c.version;
      EXPECT_EQ(errorOf([&] { make(c.width, c.height, true, 0); }), c.made ? "" : "ArgumentError 2015")
          << c.version << " " << c.width << "x" << c.height;
    }
  });
}

TEST_F(BitmapDataClassesTest, ColoursAreStraightOverPremultipliedStorage) {
  run([&] {
    // Alpha 0 scales the red to 0 in storage, so nothing of the colour is left to read.
    EXPECT_EQ(make(2, 2, true, 0x00FF0000u)->getPixel32(0, 0), 0u) << "transparent red reads 0";
    BitmapDataObject* opaque = make(2, 2, false, 0x00FF0000u);
    EXPECT_EQ(opaque->getPixel32(1, 1), 0xFFFF0000u) << "an opaque bitmap forces the alpha";
    EXPECT_FALSE(opaque->transparent());
    BitmapDataObject* b = make(3, 2, true, 0xFFFF0000u);
    EXPECT_TRUE(b->transparent());
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel(2, 1), 0xFF0000u);
    EXPECT_EQ(b->getPixel(-1, 0), 0u) << "outside reads 0";
    // Column 3 is the first one past a width of 3, so this checks the exact right edge.
    EXPECT_EQ(b->getPixel32(3, 0), 0u);
    b->setPixel32(-1, 0, 0xFF00FF00u);  // outside: nothing
    // Of this pixel just the alpha is compared: at alpha 0x80 the colour is rounded on the way in
    // and out and need not come back exactly.
    b->setPixel32(1, 0, 0x80123456u);
    const uint32_t read = b->getPixel32(1, 0);
    EXPECT_EQ(read >> 24, 0x80u);
    // At alpha 1 a stored channel can be no more than 0 or 1, so 0x80 and 0x40 have no stored form
    // that could give them back.
    b->setPixel32(2, 0, 0x01FF8040u);
    EXPECT_NE(b->getPixel32(2, 0), 0x01FF8040u) << "premultiplied storage loses colour at low alpha";
    // The pixel was opaque red; setPixel takes no alpha from its argument, whose top byte is 0,
    // and the old 0xFF stays.
    b->setPixel(0, 1, 0x0000FF);
    EXPECT_EQ(b->getPixel32(0, 1), 0xFF0000FFu) << "setPixel keeps the alpha";
    EXPECT_EQ(b->width(), 3);
    EXPECT_EQ(b->height(), 2);
  });
}

TEST_F(BitmapDataClassesTest, FillRectRoundsTheEdgesTiesToEvenAndClips) {
  run([&] {
    BitmapDataObject* b = make(6, 2, false, 0xFF000000u);
    // The two edges tell the rounding rules apart. Truncating would fill column 0 alone and
    // rounding halves upward column 1 alone, whereas ties to even gives the edges 0 and 2 and
    // fills both columns.
    b->fillRect(rectangle(0.5, 0, 1, 1), 0xFFFFFFFFu);  // x 0.5 -> 0, right 1.5 -> 2
    EXPECT_EQ(b->getPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(b->getPixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(b->getPixel(2, 0), 0u);
    EXPECT_EQ(b->getPixel(0, 1), 0u);
    // The colour has alpha 0, which an opaque bitmap turns into 0xFF, as the reads below show. The
    // negative top and the far right and bottom edges are cut to the 6 x 2 bitmap.
    b->fillRect(rectangle(2.5, -3, 100, 100), 0x00FF00u);  // x 2.5 -> 2, clipped to the bitmap
    EXPECT_EQ(b->getPixel32(2, 1), 0xFF00FF00u);
    EXPECT_EQ(b->getPixel32(5, 0), 0xFF00FF00u);
    // Row 1 of column 1 was reached by neither fill: the first covered row 0, the second began at
    // column 2.
    EXPECT_EQ(b->getPixel(1, 1), 0u);
    EXPECT_EQ(error([&] { b->fillRect(nullptr, 0); }).substr(0, 14), "TypeError 2007");
  });
}

TEST_F(BitmapDataClassesTest, CopyPixelsOntoItselfCopiesThePixelsAsTheyWere) {
  run([&] {
    BitmapDataObject* right = ramp();
    // Source and target overlap. Copying in place from left to right would read pixels it had just
    // written and end as 1, 1, 1, 1.
    right->copyPixels(right, rectangle(0, 0, 3, 1), point(1, 0), nullptr, nullptr, false);
    EXPECT_EQ(row(right), (std::vector<uint32_t>{1, 1, 2, 3})) << "shifted right: not smeared";
    BitmapDataObject* left = ramp();
    // The opposite shift catches a copy that runs from right to left, which would end as 4, 4, 4,
    // 4.
    left->copyPixels(left, rectangle(1, 0, 3, 1), point(0, 0), nullptr, nullptr, false);
    EXPECT_EQ(row(left), (std::vector<uint32_t>{2, 3, 4, 4}));
    BitmapDataObject* other = make(4, 1, false, 0);
    // The source rectangle is first cut to columns 2 and 3, the values 3 and 4. The point's -1.9
    // becomes -1, so the 3 falls off the left edge and the 4 lands in column 0.
    other->copyPixels(ramp(), rectangle(2, 0, 10, 1), point(-1.9, 0), nullptr, nullptr, false);
    EXPECT_EQ(row(other), (std::vector<uint32_t>{4, 0, 0, 0})) << "the point truncates toward zero, clipped";
    BitmapDataObject* scrolled = ramp();
    // The ramp moves one column to the right: the 4 drops out, and column 0, which has no source,
    // keeps its 1.
    scrolled->scroll(1, 0);
    EXPECT_EQ(row(scrolled), (std::vector<uint32_t>{1, 1, 2, 3}))
        << "what nothing moved into keeps its pixels";
    EXPECT_EQ(error([&] {
                other->copyPixels(nullptr, rectangle(0, 0, 1, 1), point(0, 0), nullptr, nullptr, false);
              }).substr(0, 14),
              "TypeError 2007");
  });
}

TEST_F(BitmapDataClassesTest, CopyChannelAndMergeWorkAtThePoint) {
  run([&] {
    // The source's red is 0xC8, which is 200; its other channels are 0.
    BitmapDataObject* source = make(2, 1, false, 0xFFC80000u);
    BitmapDataObject* b = make(3, 1, false, 0xFF000010u);
    // Two source columns placed at x 1 cover columns 1 and 2, so column 0 keeps its blue of 0x10.
    b->copyChannel(source, rectangle(0, 0, 2, 1), point(1, 0), 1, 4);  // red into blue
    EXPECT_EQ(b->getPixel(0, 0), 0x000010u);
    EXPECT_EQ(b->getPixel(1, 0), 0x0000C8u);
    EXPECT_EQ(b->getPixel(2, 0), 0x0000C8u);
    BitmapDataObject* m = make(2, 1, false, 0xFF000000u);
    // The rectangle is one pixel wide, so the second pixel must stay black. The red result is
    // 25600 >> 8 = 100, which is 0x64.
    m->merge(source, rectangle(0, 0, 1, 1), point(0, 0), 128, 128, 128, 128);
    EXPECT_EQ(m->getPixel(0, 0), 0x640000u) << "(200 * 128 + 0 * 128) >> 8";
    EXPECT_EQ(m->getPixel(1, 0), 0u);
    EXPECT_EQ(error([&] { m->merge(source, nullptr, point(0, 0), 1, 1, 1, 1); }).substr(0, 14),
              "TypeError 2007");
  });
}

TEST_F(BitmapDataClassesTest, CompareAnswersSizesEqualityOrTheDifference) {
  run([&] {
    BitmapDataObject* a = make(2, 2, true, 0xFF102030u);
    // The result is a number when the sizes differ or the pixels are equal: -3 for different
    // widths, -4 for different heights, 0 for equal bitmaps. Otherwise it is a new BitmapData.
    EXPECT_EQ(a->compare(make(3, 2, true, 0)), core->intToAtom(-3)) << "widths first";
    EXPECT_EQ(a->compare(make(2, 3, true, 0)), core->intToAtom(-4));
    EXPECT_EQ(a->compare(make(2, 2, true, 0xFF102030u)), core->intToAtom(0));
    // A difference of one in the blue channel is enough to get a bitmap back instead of 0.
    const Atom d = a->compare(make(2, 2, true, 0xFF102031u));
    auto* difference = dynamic_cast<BitmapDataObject*>(static_cast<ScriptObject*>(atomPtr(d)));
    ASSERT_NE(difference, nullptr) << "a new BitmapData around the engine's core";
    EXPECT_EQ(difference->width(), 2);
    // One reference means that the new object is the sole holder of the core; a second one would
    // keep the core alive after the object had let go of it.
    EXPECT_EQ(difference->bitmapCore()->referenceCount, 1) << "the engine's reference released";
  });
}

TEST_F(BitmapDataClassesTest, NoiseKeepsHighAtLeastLow) {
  run([&] {
    BitmapDataObject* b = make(8, 8, false, 0);
    // With low 200 and high 100 the high end is raised to 200, so the range holds a single value
    // and the pixels are 0xC8 whatever the seed yields. Channel mask 7 covers red, green and blue.
    b->noise(7, 200, 100, 7, false);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(b->getPixel32(x, y), 0xFFC8C8C8u) << x << "," << y;
    // Both limits lie above a byte's range. Cut to 255 they again leave one possible value, this
    // time in the red channel.
    b->noise(7, 300, 400, 1, false);
    EXPECT_EQ(b->getPixel32(3, 3) >> 16 & 0xFF, 255u) << "both cut to 255";
  });
}

TEST_F(BitmapDataClassesTest, SetPixelsKeepsWhatWasReadBeforeTheEndOfTheBytes) {
  inCore([&] {
    BitmapDataObject* b = nullptr;
    ByteArrayObject* bytes = nullptr;
    // Making the objects can throw too, so it runs in a body of its own, and the assertion stops
    // the test before b or bytes could be used as null.
    ASSERT_EQ(error([&] {
                b = make(2, 4, false, 0xFF000000u);
                bytes = dynamic_cast<ByteArrayObject*>(
                    top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
                // Five words are 20 bytes, while the 2 x 4 rectangle asks for 32. The values have
                // alpha 0, which the opaque bitmap turns into 0xFF.
                for (uint32_t i = 1; i <= 5; ++i) bytes->file().writeU32(i);  // two and a half rows
                // Writing leaves the position at the end, and setPixels reads from the current
                // position, so without the rewind it would find no bytes at all.
                bytes->file().position = 0;
              }),
              "");
    // The objects are used across several bodies from here on, so the two variables are registered
    // as roots to keep the collector from taking what they point to.
    gc::GCRoot keepB(gc, &b, sizeof b);
    gc::GCRoot keepBytes(gc, &bytes, sizeof bytes);
    // The expected text is cut after 18 characters: a shorter error name leaves room for the start
    // of the message, here "203".
    EXPECT_EQ(errorOf([&] { b->setPixels(rectangle(0, 0, 2, 4), bytes); }), "EOFError 2030: 203");
    EXPECT_EQ(b->getPixel32(0, 0), 0xFF000001u);
    EXPECT_EQ(b->getPixel32(1, 1), 0xFF000004u);
    EXPECT_EQ(b->getPixel32(0, 2), 0xFF000005u) << "the partly read row keeps its pixel";
    EXPECT_EQ(b->getPixel32(1, 2), 0xFF000000u);
    // The five words were consumed before the error, so the position is at the end of the data and
    // is not put back.
    EXPECT_EQ(bytes->file().position, 20u);
    EXPECT_EQ(error([&] { b->setPixels(rectangle(0, 0, 1, 1), nullptr); }).substr(0, 14), "TypeError 2007");
  });
}

TEST_F(BitmapDataClassesTest, ThresholdTakesOnlyItsSixOperations) {
  run([&] {
    BitmapDataObject* b = make(4, 1, false, 0);
    b->setPixel(1, 0, 5);
    b->setPixel(3, 0, 5);
    // The bitmap is its own source. The full mask includes the alpha, so the compared value has to
    // be 0xFF000005, not 5; columns 1 and 3 match and the result is their count.
    EXPECT_EQ(b->threshold(b, rectangle(0, 0, 4, 1), point(0, 0), str("=="), 0xFF000005u, 0xFFFF0000u,
                           0xFFFFFFFFu, false),
              2u);
    EXPECT_EQ(b->getPixel(1, 0), 0xFF0000u);
    EXPECT_EQ(b->getPixel(0, 0), 0u);
    // A single = is not an operation it knows, and the call is refused instead of falling back to
    // some default.
    EXPECT_EQ(error([&] { b->threshold(b, rectangle(0, 0, 4, 1), point(0, 0), str("="), 0, 0, 0, false); }),
              "ArgumentError 2005: 2005:0");
  });
}

using base::test::magickPixels;

// Straight ARGB values row by row from the top, the order in which magickPixels' results are
// compared with them.
std::vector<uint32_t> pixelsOf(BitmapDataObject* b) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < b->height(); ++y)
    for (int32_t x = 0; x < b->width(); ++x) out.push_back(b->getPixel32(x, y));
  return out;
}

// python3's model of the stored words: each colour channel scaled by the
// alpha, rounded to nearest (alpha 0 stores 0).
TEST_F(BitmapDataClassesTest, TransparentPixelsAreStoredAsPythonPremultiplies) {
  // The expression (v * a * 2 + 255) // 510 is v * a / 255 rounded to nearest in whole numbers.
  // For alpha 1, v 255 gives 765 // 510 = 1 and v 120 gives 495 // 510 = 0. Ties cannot occur:
  // they would need the even number 2 * v * a to equal 255 times an odd number.
  const auto lines = base::test::runToolLines(
      "python3 -c \"\n"
      "for a in (0, 1, 2, 7, 64, 127, 128, 200, 254, 255):\n"
      "  for c in range(0, 256, 15):\n"
      "    r, g, b = c, 255 - c, c // 2\n"
      "    p = lambda v: (v * a * 2 + 255) // 510\n"
      "    print('%08x %08x' % (a << 24 | r << 16 | g << 8 | b, a << 24 | p(r) << 16 | p(g) << 8 | p(b)))\n"
      "\"");
  // Ten alphas times eighteen colour steps (0 to 255 by 15). The count is asserted so that a tool
  // that printed nothing cannot pass as an empty loop.
  ASSERT_EQ(lines.size(), 180u);
  run([&] {
    BitmapDataObject* b = make(int32_t(lines.size()), 1, true, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      // A line is two words of eight hex digits with a space between them, so the second one
      // starts at character 9.
      const uint32_t argb = uint32_t(std::stoul(lines[i].substr(0, 8), nullptr, 16));
      const uint32_t stored = uint32_t(std::stoul(lines[i].substr(9, 8), nullptr, 16));
      b->setPixel32(int32_t(i), 0, argb);
      // The stored word is read from the core itself; getPixel32 would convert it back to a
      // straight colour and hide the rounding under test.
      EXPECT_EQ(*b->bitmapCore()->pixel(int32_t(i), 0), stored) << lines[i];
    }
  });
}

TEST_F(BitmapDataClassesTest, FillRectAndCopyPixelsMatchImageMagick) {
  run([&] {
    BitmapDataObject* filled = make(6, 4, false, 0xFF000000u);
    // The fill covers columns 1 to 3 and rows 1 to 2. ImageMagick's rectangle names its last pixel
    // inclusively, hence 3,2 there against a width of 3 and a height of 2 here.
    filled->fillRect(rectangle(1, 1, 3, 2), 0xFFFF8040u);
    EXPECT_EQ(
        pixelsOf(filled),
        magickPixels("-size 6x4 xc:black +antialias -fill 'rgb(255,128,64)' -draw 'rectangle 1,1 3,2'"));

    BitmapDataObject* copied = make(5, 4, true, 0xFF000000u);
    // The copied pixels are opaque, rgb(10, 20, 30), so premultiplied storage loses nothing and
    // the comparison can be exact.
    copied->copyPixels(make(2, 2, true, 0xFF0A141Eu), rectangle(0, 0, 2, 2), point(2, 1), nullptr, nullptr,
                       false);
    EXPECT_EQ(pixelsOf(copied), magickPixels("-size 5x4 xc:black \\( -size 2x2 'xc:rgb(10,20,30)' \\) "
                                             "-geometry +2+1 -compose Copy -composite"));
  });
}

// The colour engines against ImageMagick's -fx over the same rectangle: a
// crop transformed and put back where it was.
TEST_F(BitmapDataClassesTest, ColorTransformCopyChannelMergeAndPaletteMapMatchImageMagick) {
  run([&] {
    const std::string base = "-size 4x2 'xc:rgb(200,100,40)' -fill 'rgb(250,10,0)' -draw 'point 2,1' ";
    // Builds the expected picture: a clone of the base is cropped to columns 1 to 3, changed by fx
    // and laid back at column 1. Column 0 thus stays as it was, which also checks that the engines
    // keep to their rectangle.
    auto region = [&](const std::string& fx) {
      return magickPixels(base + "\\( +clone -crop 3x2+1+0 +repage " + fx + " +channel \\) -geometry +1+0 " +
                          "-compose Copy -composite");
    };
    // The same picture as base: 0xC86428 is rgb(200, 100, 40) and the odd pixel 0xFA0A00 is
    // rgb(250, 10, 0). A fresh bitmap per call keeps one engine's result out of the next one's
    // input.
    auto based = [&](bool transparent) {
      BitmapDataObject* b = make(4, 2, transparent, 0xFFC86428u);
      b->setPixel32(2, 1, 0xFFFA0A00u);
      return b;
    };

    BitmapDataObject* transformed = based(false);
    // The four multipliers come first, then the four offsets. Red 200 becomes 200 * 0.5 + 60 = 160
    // and blue 40 becomes 30. The odd pixel's green of 10 would go to -10 and must stop at 0.
    ScriptObject* ct = top->constructWithSignature(top->getClassById(p::cls::ColorTransform), 0.5, 1.0, 0.75,
                                                   1.0, 60.0, -20.0, 0.0, 0.0);
    transformed->colorTransform(rectangle(1, 0, 3, 2), ct);
    EXPECT_EQ(pixelsOf(transformed),
              region("-channel R -fx 'r*0.5+60/255' -channel G -fx 'g-20/255' -channel B -fx 'b*0.75'"));

    BitmapDataObject* channel = based(true);
    // The blue inside the rectangle becomes 200, and 250 at the odd pixel; the target's red and
    // green stay.
    channel->copyChannel(based(false), rectangle(1, 0, 3, 2), point(1, 0), 1, 4);  // red into blue
    EXPECT_EQ(pixelsOf(channel), region("-channel B -fx 'r'"));

    BitmapDataObject* merged = based(false);
    // The multipliers weigh the source out of 256 and the target gets the rest. Green gives (50 *
    // 64 + 100 * 192) >> 8 = 22400 >> 8 = 87, with the fraction of 87.5 dropped. The 0.001 in the
    // expected formula keeps floor from losing a whole number that floating point puts just below
    // itself.
    merged->merge(make(4, 2, false, 0xFF0032FFu), rectangle(1, 0, 3, 2), point(1, 0), 128, 64, 256, 0);
    // The source is rgb(0, 50, 255) everywhere.
    EXPECT_EQ(pixelsOf(merged), region("-channel R -fx 'floor(r*255*128/256+0.001)/255' "
                                       "-channel G -fx 'floor((50*64+g*255*192)/256+0.001)/255' "
                                       "-channel B -fx '1'"));

    BitmapDataObject* mapped = based(false);
    ArrayObject* red = pin(top->arrayClass()->newArray(0));
    ArrayObject* blue = pin(top->arrayClass()->newArray(0));
    // The map entries are whole colour words, so the red map's values are shifted into the red
    // byte while the blue map's sit in the lowest one. Red 200 becomes 55 and blue 40 becomes 20.
    for (uint32_t i = 0; i < 256; ++i) {
      red->setUintProperty(i, core->uintToAtom((255 - i) << 16));
      blue->setUintProperty(i, core->uintToAtom(i / 2));
    }
    // No map is given for green and alpha, and those channels pass through unchanged.
    mapped->paletteMap(based(false), rectangle(1, 0, 3, 2), point(1, 0), red, nullptr, blue, nullptr);
    EXPECT_EQ(pixelsOf(mapped), region("-channel R -negate -channel B -fx 'floor(b*255/2+0.001)/255'"));
  });
}

TEST_F(BitmapDataClassesTest, CloneCopiesThePixelsIntoABitmapOfItsOwn) {
  run([&] {
    BitmapDataObject* b = make(3, 2, true, 0x80FF0000u);
    b->setPixel32(2, 1, 0xFF00FF00u);
    auto* copy = dynamic_cast<BitmapDataObject*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pixelsOf(copy), pixelsOf(b));
    EXPECT_TRUE(copy->transparent());
    // Clearing the original after the clone would show in the copy if the two shared their pixels.
    b->fillRect(rectangle(0, 0, 3, 2), 0);
    EXPECT_EQ(copy->getPixel32(2, 1), 0xFF00FF00u) << "the copy keeps its pixels";
    copy->dispose();
    // Had dispose reached the original's core too, this read would raise the invalid-bitmap error
    // instead of returning 0.
    EXPECT_EQ(b->getPixel32(0, 0), 0u) << "disposing the copy leaves the original";
  });
}

TEST_F(BitmapDataClassesTest, GetPixelsWritesTheClippedRectangleStraight) {
  run([&] {
    BitmapDataObject* b = make(3, 2, true, 0xFF102030u);
    // A channel of 0xFF survives storage at alpha 0x80 exactly, so this half-transparent pixel can
    // be compared as a whole word below.
    b->setPixel32(2, 1, 0x80FF0000u);
    // The rectangle starts at column 1 and reaches past the right and bottom edges; columns 1 and
    // 2 of both rows remain, four words of four bytes.
    auto* bytes = dynamic_cast<ByteArrayObject*>(b->getPixels(rectangle(1, 0, 10, 10)));
    ASSERT_NE(bytes, nullptr);
    ByteArrayFile& file = bytes->file();
    EXPECT_EQ(file.length(), 16u) << "two columns by two rows";
    EXPECT_EQ(file.position, 16u);
    // getPixels leaves the position behind the last byte it wrote, so it is set back before the
    // words are read.
    file.position = 0;
    std::vector<uint32_t> words;
    for (int i = 0; i < 4; ++i) words.push_back(file.readU32());
    EXPECT_EQ(words, (std::vector<uint32_t>{0xFF102030u, 0xFF102030u, 0xFF102030u, 0x80FF0000u}));
    // A rectangle wholly outside yields an empty ByteArray, not null and not an error.
    auto* none = dynamic_cast<ByteArrayObject*>(b->getPixels(rectangle(5, 5, 1, 1)));
    EXPECT_EQ(none->file().length(), 0u);
    EXPECT_EQ(errorOf([&] { b->getPixels(nullptr); }).substr(0, 14), "TypeError 2007");
  });
}

// A core user that counts the changes announced to it.
struct CountingUser final : render::BitmapUser {
  render::BitmapReference* bitmapReference() override { return nullptr; }
  // The argument is ignored: the tests count how often a change is announced, not what it covers.
  void invalidate(uint32_t) override { ++changes; }
  int changes = 0;
};

TEST_F(BitmapDataClassesTest, LockDefersTheChangeNoticesUntilUnlock) {
  run([&] {
    BitmapDataObject* b = make(4, 4, false, 0);
    CountingUser user;
    // The user is registered after make, so the notices of the construction itself are not
    // counted.
    b->bitmapCore()->addUser(&user);
    b->setPixel(1, 1, 0xFF);
    EXPECT_EQ(user.changes, 1);
    b->lock();
    b->setPixel(1, 2, 0xFF);
    b->setPixel32(2, 2, 0xFF);
    EXPECT_EQ(user.changes, 1) << "nothing announced while locked";
    EXPECT_EQ(b->getPixel(1, 2), 0xFFu) << "the pixels are written";
    // Two pixels were written under the lock, yet the unlock announces them together as one
    // change.
    b->unlock(rectangle(1, 2, 2, 1));
    EXPECT_EQ(user.changes, 2) << "one notice at unlock";
    // There is no lock left to undo here, and unlock still announces a change.
    b->unlock(nullptr);
    EXPECT_EQ(user.changes, 3);
    // The user lives on this stack frame, so it has to be given up before the frame ends, or the
    // core would be left with a dangling pointer.
    render::BitmapDataCore::release(b->bitmapCore(), &user);
  });
}

TEST_F(BitmapDataClassesTest, ColorBoundsFloodFillAndHistogramSeeStraightColours) {
  run([&] {
    BitmapDataObject* b = make(6, 5, true, 0);
    // The block covers columns 1 to 3 and rows 2 to 3, six pixels of half-transparent red.
    b->fillRect(rectangle(1, 2, 3, 2), 0x80FF0000u);
    // The mask picks the bits to compare; find chooses between the box around the pixels that
    // match and the box around those that do not.
    auto bounds = [&](uint32_t mask, uint32_t color, bool find) {
      ScriptObject* r = b->getColorBoundsRect(mask, color, find);
      std::vector<double> edges;
      for (const char* name : {"x", "y", "width", "height"})
        edges.push_back(atomToNumber(top->getPublicProperty(r->asAtom(), name)));
      return edges;
    };
    EXPECT_EQ(bounds(0xFFFFFFFFu, 0x80FF0000u, true), (std::vector<double>{1, 2, 3, 2}));
    EXPECT_EQ(bounds(0xFF000000u, 0, false), (std::vector<double>{1, 2, 3, 2})) << "not transparent";
    // A colour that occurs nowhere gives an empty rectangle at the origin.
    EXPECT_EQ(bounds(0xFFFFFFFFu, 0xFF00FF00u, true), (std::vector<double>{0, 0, 0, 0}));

    // The fill spreads through connected pixels of the start pixel's colour. From the corner it
    // reaches the 24 transparent ones and stops at the block.
    b->floodFill(0, 0, 0xFF0000FFu);  // around the red block
    EXPECT_EQ(b->getPixel32(5, 4), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(2, 2), 0x80FF0000u);
    // This start lies inside the block, so the fill takes its six pixels and leaves the blue
    // around them.
    b->floodFill(2, 3, 0xFF00FF00u);
    EXPECT_EQ(b->getPixel32(1, 2), 0xFF00FF00u);
    EXPECT_EQ(b->getPixel32(0, 2), 0xFF0000FFu);

    // 6 of the 30 pixels are green; a rectangle past the edges counts only
    // the bitmap's pixels.
    auto* h = dynamic_cast<ObjectVectorObject*>(b->histogram(rectangle(-5, -5, 100, 100)));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->getLength(), 4u);
    // The histogram is a vector of four vectors in the order red, green, blue, alpha, with 256
    // counters in each.
    auto counter = [&](uint32_t channel, uint32_t value) {
      auto* v = static_cast<DoubleVectorObject*>(atomPtr(h->elementAt(channel)));
      EXPECT_EQ(v->getLength(), 256u);
      return v->elementAt(value);
    };
    EXPECT_EQ(counter(1, 255), 6.0) << "green";
    EXPECT_EQ(counter(2, 255), 24.0) << "blue";
    // Both fills had a red of 0 and together they covered the bitmap, so the 30 pixels land in
    // counter 0.
    EXPECT_EQ(counter(0, 0), 30.0) << "red";
    EXPECT_EQ(counter(3, 255), 30.0) << "alpha";
    // The two pixels at the top left are blue, so a smaller rectangle must count 2 of them and not
    // the bitmap's 24.
    auto* part = dynamic_cast<ObjectVectorObject*>(b->histogram(rectangle(0, 0, 2, 1)));
    EXPECT_EQ(static_cast<DoubleVectorObject*>(atomPtr(part->elementAt(2)))->elementAt(255), 2.0);
  });
}

TEST_F(BitmapDataClassesTest, HitTestTakesARectangleAPointOrAnotherBitmap) {
  run([&] {
    BitmapDataObject* b = make(4, 4, true, 0);
    b->fillRect(rectangle(2, 2, 2, 2), 0xFF000000u);
    // The bitmap is placed at (10, 10), so this point is its local pixel (2, 2), the corner of the
    // opaque block.
    const Atom inside = point(12, 12)->asAtom();
    EXPECT_TRUE(b->hitTest(point(10, 10), 254, inside, nullptr, 1));
    EXPECT_FALSE(b->hitTest(point(10, 10), 255, inside, nullptr, 1))
        << "a point needs more than the threshold";
    EXPECT_FALSE(b->hitTest(point(10, 10), 1, point(10, 10)->asAtom(), nullptr, 1));
    // The rectangle covers local columns and rows 1 and 2 and so touches the block at (2, 2).
    // Unlike for a point, an alpha equal to the threshold of 255 is enough.
    EXPECT_TRUE(b->hitTest(point(10, 10), 255, rectangle(11, 11, 2, 2)->asAtom(), nullptr, 1));
    // This rectangle ends at 11, so it overlaps local pixel (0, 0) alone, which is transparent.
    EXPECT_FALSE(b->hitTest(point(10, 10), 255, rectangle(0, 0, 11, 11)->asAtom(), nullptr, 1));
    BitmapDataObject* other = make(1, 1, false, 0);
    // For a bitmap the extra point says where it lies. At (3, 3) the single opaque pixel meets the
    // block, at (1, 1) it meets a transparent pixel.
    EXPECT_TRUE(b->hitTest(point(0, 0), 1, other->asAtom(), point(3, 3), 1));
    EXPECT_FALSE(b->hitTest(point(0, 0), 1, other->asAtom(), point(1, 1), 1));
    // Without its point the second bitmap has no position, and the call is refused.
    EXPECT_EQ(errorOf([&] { b->hitTest(point(0, 0), 1, other->asAtom(), nullptr, 1); }),
              "TypeError 2007: 20");
    EXPECT_EQ(error([&] { b->hitTest(point(0, 0), 1, str("x")->asAtom(), point(0, 0), 1); }),
              "ArgumentError 2005: 2005:0");
    EXPECT_EQ(errorOf([&] { b->hitTest(nullptr, 1, inside, nullptr, 1); }), "TypeError 2007: 20");
  });
}

TEST_F(BitmapDataClassesTest, PixelDissolveAndPerlinNoiseFollowTheirSeeds) {
  run([&] {
    BitmapDataObject* source = make(4, 4, false, 0xFF00FF00u);
    BitmapDataObject* b = make(4, 4, false, 0xFF000000u);
    // The count equals the area's 4 x 4 pixels, so the walk has to visit each of them once; a
    // repeated pixel would leave another one black.
    const int32_t next = b->pixelDissolve(source, rectangle(0, 0, 4, 4), point(0, 0), 5, 16, 0);
    EXPECT_EQ(pixelsOf(b), pixelsOf(source)) << "all sixteen pixels copied";
    BitmapDataObject* half = make(4, 4, false, 0xFF000000u);
    // Two calls of eight pixels do the work of one call of sixteen, provided that the second
    // starts from the seed the first returned.
    const int32_t step = half->pixelDissolve(source, rectangle(0, 0, 4, 4), point(0, 0), 5, 8, 0);
    half->pixelDissolve(source, rectangle(0, 0, 4, 4), point(0, 0), step, 8, 0);
    EXPECT_EQ(pixelsOf(half), pixelsOf(source)) << "the returned seed continues the walk";
    EXPECT_NE(next, 5);
    EXPECT_EQ(error([&] { b->pixelDissolve(source, rectangle(0, 0, 1, 1), point(0, 0), 0, -1, 0); }),
              "RangeError 2027: 2027:numPixels");

    // The size, the base, the number of octaves and the seed are fixed, so the offsets are the one
    // thing in which two results can differ.
    auto noise = [&](ArrayObject* offsets) {
      BitmapDataObject* n = make(8, 8, true, 0);
      n->perlinNoise(4, 4, 2, 7, false, true, 15, false, offsets);
      return pixelsOf(n);
    };
    const std::vector<uint32_t> plain = noise(nullptr);
    EXPECT_EQ(noise(nullptr), plain) << "the seed fixes the pixels";
    ArrayObject* offsets = pin(top->arrayClass()->newArray(0));
    offsets->setUintProperty(0, core->intToAtom(3));  // not a Point: no offset
    EXPECT_EQ(noise(offsets), plain);
    // Replacing the number with a real Point makes the offset count, and the pattern changes.
    offsets->setUintProperty(0, point(2, 0)->asAtom());
    EXPECT_NE(noise(offsets), plain);
  });
}

TEST_F(BitmapDataClassesTest, FiltersGrowTheRectangleAndLandAtThePoint) {
  run([&] {
    BitmapDataObject* b = make(20, 20, true, 0);
    ScriptObject* blur =
        top->constructWithSignature(top->getClassById(p::cls::BlurFilter), 4.0, 4.0, int32_t(1));
    ScriptObject* grown = b->generateFilterRect(rectangle(8, 8, 2, 2), blur);
    std::vector<double> edges;
    for (const char* name : {"x", "y", "width", "height"})
      edges.push_back(atomToNumber(top->getPublicProperty(grown->asAtom(), name)));
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_LT(edges[0], 8);
    // The right edge is x plus width. The square from 8 to 10 is centred on 9, so equal growth on
    // both sides makes the right edge 18 minus the left one.
    EXPECT_EQ(edges[0] + edges[2], 18 - edges[0]) << "grown alike on both sides";

    BitmapDataObject* source = make(20, 20, true, 0);
    source->fillRect(rectangle(8, 8, 2, 2), 0xFFFFFFFFu);
    b->applyFilter(source, rectangle(8, 8, 2, 2), point(0, 0), blur);
    // The output is the grown rectangle placed at the point moved by the
    // growth: the blurred square itself lands at the point, its spread
    // reaches k pixels on either side.
    const int32_t k = 8 - int32_t(edges[0]);
    EXPECT_GT(b->getPixel32(0, 0) >> 24, 0u);
    EXPECT_GT(b->getPixel32(1, 1) >> 24, 0u);
    // The point is (0, 0), so the output ends before column 2 + k: two columns of the square and k
    // of spread.
    EXPECT_EQ(b->getPixel32(2 + k, 1), 0u) << "nothing past the output";
    EXPECT_EQ(b->getPixel32(10, 10), 0u);
    // The area is cut to the bitmap's columns 0 to 19 before it grows, so its left edge is -k and
    // not -100 - k.
    ScriptObject* across = b->generateFilterRect(rectangle(-100, 8, 1000, 2), blur);
    EXPECT_EQ(atomToNumber(top->getPublicProperty(across->asAtom(), "x")), -k)
        << "cut to the bitmap, then grown";
    EXPECT_EQ(errorOf([&] { b->applyFilter(source, rectangle(0, 0, 1, 1), point(0, 0), nullptr); }),
              "TypeError 2007: 20");
    EXPECT_EQ(errorOf([&] { b->generateFilterRect(nullptr, blur); }), "TypeError 2007: 20");
  });
}

// A bitmap filtered onto itself reads a copy of its pixels, so it ends as
// one filtered from a twin (another bitmap of the same pixels) does, also
// when the source area is empty or lies off the bitmap: no error where the
// twin gives none, for every filter kind. Of a colour matrix, a convolution
// and a displacement map nothing changes at all.
TEST_F(BitmapDataClassesTest, FilteringOntoItselfEndsAsFromATwinAlsoForAnEmptyOrOffBitmapArea) {
  // The flag marks the filters after which the target must still hold its first pixels. They are
  // constructed without arguments; for the shader filter the target stays as it was because the
  // call is refused.
  const struct {
    uint32_t filterClass;
    bool changesNothing;
  } filters[] = {
      {p::cls::BevelFilter, false},          {p::cls::BlurFilter, false},
      {p::cls::ColorMatrixFilter, true},     {p::cls::ConvolutionFilter, true},
      {p::cls::DisplacementMapFilter, true}, {p::cls::DropShadowFilter, false},
      {p::cls::GlowFilter, false},           {p::cls::GradientBevelFilter, false},
      {p::cls::GradientGlowFilter, false},   {p::cls::ShaderFilter, true},
  };
  // On the 5 x 12 bitmap these are areas without width, without height or without both, then one
  // just past the right edge, one just below the bottom, one ending before the top-left corner and
  // one far away.
  const struct {
    double x, y, width, height;
  } areas[] = {
      {1, 1, 0, 3}, {1, 1, 3, 0}, {0, 0, 0, 0}, {5, 0, 2, 2}, {0, 12, 5, 3}, {-4, -4, 3, 3}, {1e6, 1e6, 2, 2},
  };
  run([&] {
    for (const auto& f : filters) {
      ScriptObject* filter = top->constructWithSignature(top->getClassById(f.filterClass));
      ASSERT_NE(filter, nullptr) << f.filterClass;
      for (const auto& a : areas) {
        SCOPED_TRACE(testing::Message() << "filter class " << f.filterClass << ", area " << a.x << "," << a.y
                                        << " " << a.width << "x" << a.height);
        // Fresh bitmaps are made for each call, so no run sees the pixels of an earlier one. The
        // error goes out through the pointer because the pixels are the return value.
        auto filtered = [&](bool itself, std::string* error) {
          BitmapDataObject* b = make(5, 12, true, 0x80504ED1u);
          BitmapDataObject* source = itself ? b : make(5, 12, true, 0x80504ED1u);
          *error = errorOf(
              [&] { b->applyFilter(source, rectangle(a.x, a.y, a.width, a.height), point(1, 1), filter); });
          return pixelsOf(b);
        };
        std::string itselfError, twinError;
        const std::vector<uint32_t> itself = filtered(true, &itselfError);
        const std::vector<uint32_t> twin = filtered(false, &twinError);
        EXPECT_EQ(itselfError, twinError);
        EXPECT_EQ(itself, twin);
        // A shader filter without a shader is refused whatever the area.
        if (f.filterClass != p::cls::ShaderFilter) {
          EXPECT_EQ(itselfError, "");
        }
        if (f.changesNothing) {
          // Compared with a new bitmap of the same fill and not with the fill value itself,
          // because at alpha 0x80 the colour may read back slightly rounded.
          EXPECT_EQ(itself, pixelsOf(make(5, 12, true, 0x80504ED1u)));
        }
      }
    }
  });
}

TEST_F(BitmapDataClassesTest, DrawOfABitmapDataPlacesItThroughTheMatrix) {
  run([&] {
    BitmapDataObject* b = make(6, 6, false, 0xFF000000u);
    BitmapDataObject* red = make(2, 2, false, 0xFFFF0000u);
    // The last two matrix values move the source by 2 and 3, so the red square covers columns 2 to
    // 3 and rows 3 to 4. The four reads below take two of its corners and the pixels just beside
    // it.
    ScriptObject* m =
        top->constructWithSignature(top->getClassById(p::cls::Matrix), 1.0, 0.0, 0.0, 1.0, 2.0, 3.0);
    b->draw(red, m, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(b->getPixel(2, 3), 0xFF0000u);
    EXPECT_EQ(b->getPixel(3, 4), 0xFF0000u);
    EXPECT_EQ(b->getPixel(1, 3), 0u);
    EXPECT_EQ(b->getPixel(4, 3), 0u);
    b->draw(b, nullptr, nullptr, nullptr, rectangle(-1e6, -1e6, 2e6, 2e6), false);  // onto itself, unchanged
    EXPECT_EQ(b->getPixel(2, 3), 0xFF0000u);
    EXPECT_EQ(b->getPixel(0, 0), 0u);
    // The red square covers columns 0 and 1 but the clip starts at column 1, so column 0 must stay
    // black.
    b->draw(red, nullptr, nullptr, nullptr, rectangle(1, 0, 5, 5), false);
    EXPECT_EQ(b->getPixel(1, 1), 0xFF0000u);
    EXPECT_EQ(b->getPixel(0, 1), 0u) << "outside the clip";

    BitmapDataObject* grey = make(2, 2, false, 0xFF808080u);
    // The red multiplier is 0 and the blue offset 255, so pure red turns into pure blue.
    ScriptObject* noRed = top->constructWithSignature(top->getClassById(p::cls::ColorTransform), 0.0, 1.0,
                                                      1.0, 1.0, 0.0, 0.0, 255.0, 0.0);
    grey->draw(red, nullptr, noRed, nullptr, rectangle(0, 0, 1, 1), false);
    EXPECT_EQ(grey->getPixel(0, 0), 0x0000FFu) << "through the colour transform";
    // Multiplying red 0xFF0000 by grey 0x808080 keeps the grey's red and brings green and blue to
    // 0. The clip confines this to the second pixel.
    grey->draw(red, nullptr, nullptr, str("multiply"), rectangle(1, 0, 1, 1), false);
    EXPECT_EQ(grey->getPixel(1, 0), 0x800000u) << "through the blend mode";
    EXPECT_EQ(error([&] { b->draw(nullptr, nullptr, nullptr, nullptr, nullptr, false); }),
              "ArgumentError 2005: 2005:0");
    // The blend mode's name is checked, and an unknown one is refused, not treated as normal.
    EXPECT_EQ(errorOf([&] { b->draw(red, nullptr, nullptr, str("plain"), nullptr, false); }),
              "ArgumentError 2008");
  });
}

TEST_F(BitmapDataClassesTest, TheSamplerCountsFourBytesAPixel) {
  run([&] {
    BitmapDataObject* small = make(1, 1, true, 0);
    BitmapDataObject* big = make(10, 20, true, 0);
    // Taking the difference cancels what an object costs besides its pixels: 200 pixels less 1, at
    // four bytes each.
    EXPECT_EQ(big->byteSize() - small->byteSize(), 199u * 4);
    big->dispose();
    // After dispose the pixels no longer count, so what remains is the small bitmap's size without
    // its single pixel.
    EXPECT_EQ(big->byteSize(), small->byteSize() - 4);
  });
}

TEST_F(BitmapDataClassesTest, ADisposedBitmapIsInvalidForEveryNativeButDispose) {
  inCore([&] {
    BitmapDataObject* b = nullptr;
    ASSERT_EQ(error([&] { b = make(4, 4, true, 0xFFFFFFFFu); }), "");
    // The bitmap is used from many separate bodies below, so the variable is rooted to keep the
    // object alive between them.
    gc::GCRoot keep(gc, &b, sizeof b);
    ASSERT_EQ(error([&] { b->dispose(); }), "");
    EXPECT_EQ(error([&] { b->dispose(); }), "") << "twice is harmless";
    // Several entries pass null on purpose. A live bitmap answers a draw without a source with
    // error 2005, so getting 2015 here shows that the validity check comes before the argument
    // checks.
    const std::function<void()> natives[] = {
        [&] { b->width(); },
        [&] { b->height(); },
        [&] { b->transparent(); },
        [&] { b->getPixel(0, 0); },
        [&] { b->getPixel32(0, 0); },
        [&] { b->setPixel(0, 0, 1); },
        [&] { b->setPixel32(0, 0, 1); },
        [&] { b->fillRect(rectangle(0, 0, 1, 1), 0); },
        [&] { b->clone(); },
        [&] { b->lock(); },
        [&] { b->unlock(nullptr); },
        [&] { b->getPixels(rectangle(0, 0, 1, 1)); },
        [&] { b->histogram(nullptr); },
        [&] { b->floodFill(0, 0, 0); },
        [&] { b->getColorBoundsRect(0, 0, true); },
        [&] { b->draw(nullptr, nullptr, nullptr, nullptr, nullptr, false); },
    };
    for (const auto& n : natives) EXPECT_EQ(errorOf(n), "ArgumentError 2015");
  });
}

}  // namespace
}  // namespace velmora
