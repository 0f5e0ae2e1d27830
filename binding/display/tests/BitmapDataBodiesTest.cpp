// BitmapData's compiled members on a player core: getVector and setVector
// clip against rect (partial, outside, fractional edges truncated one by
// one, huge), the element-count check before any write, the alpha rules of
// opaque and transparent bitmaps, the null checks in their order, a new
// rect on every read and the constructor's refusal of a bad size.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/tests/MemoryRasterPlayer.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

using base::kInfinity;
using base::kNaN;

// Every error text carries its arguments: "id:a|b|c".
struct AllArguments : FirstArgumentErrors {
  // The placeholders take the error's arguments and a missing one leaves nothing behind, so a null
  // rect reads 2007:rect| while a vector of 15 elements that is too short reads 1125:15|15.
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1|%2");
  }
};

class BitmapDataBodiesTest : public EventTestWith<AllArguments> {
 protected:
  // new BitmapData(...) through the compiled constructor.
  ScriptObject* bitmap(int32_t width, int32_t height, bool transparent, uint32_t fill) {
    auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
    // The class gets the fixture's raster player before the constructor runs, because that player
    // applies the size rule and makes the canvas the pixels live in.
    cls->setRasterPlayer(&raster);
    return pin(top->constructWithSignature(cls, width, height, transparent, fill));
  }
  // A 10 x 10 opaque bitmap whose pixel (x, y) is 0xFF0000 | y << 8 | x.
  ScriptObject* numbered() {
    ScriptObject* b = bitmap(10, 10, false, 0);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) static_cast<BitmapDataObject*>(b)->setPixel32(x, y, pixelAt(x, y));
    return b;
  }
  // Column 7 of row 3 gives 0xFFFF0307, so no two pixels of the 10 x 10 bitmap are alike and a
  // read from the wrong place shows up in the comparison. The alpha is 0xFF because the bitmap is
  // opaque.
  static uint32_t pixelAt(int32_t x, int32_t y) { return 0xFFFF0000u | uint32_t(y) << 8 | uint32_t(x); }
  ScriptObject* rectangle(double x, double y, double w, double h) {
    return top->constructWithSignature(top->getClassById(p::cls::Rectangle), x, y, w, h);
  }
  // The vector is made at its final length and then filled by index. An empty list gives a vector
  // of length 0, which the outside-the-bitmap case relies on.
  UIntVectorObject* uints(const std::vector<uint32_t>& values) {
    auto* cls = static_cast<UIntVectorClass*>(top->resolveBuiltinClass(kUintVectorClassId));
    UIntVectorObject* v = pin(cls->newVector(uint32_t(values.size())));
    for (uint32_t i = 0; i < values.size(); ++i) v->setUintProperty(i, core->uintToAtom(values[i]));
    return v;
  }
  // The member is looked up by name and called as a script would call it; an error it throws
  // passes through to the caller's error().
  std::vector<uint32_t> getVector(ScriptObject* b, ScriptObject* rect) {
    const Atom result = top->callMethodWithSignature(b->asAtom(), "getVector", rect);
    auto* v = dynamic_cast<UIntVectorObject*>(static_cast<ScriptObject*>(atomPtr(result)));
    EXPECT_NE(v, nullptr);
    std::vector<uint32_t> out;
    // EXPECT_NE does not stop the function, so the loop tests v again and a wrong result type ends
    // in an empty list, not in a null access.
    for (uint32_t i = 0; v && i < v->getLength(); ++i) out.push_back(v->elementAt(i));
    return out;
  }
  void setVector(ScriptObject* b, ScriptObject* rect, ScriptObject* v) {
    top->callMethodWithSignature(b->asAtom(), "setVector", rect, v);
  }
  double number(ScriptObject* o, const char* name) {
    return atomToNumber(top->getPublicProperty(o->asAtom(), name));
  }

  MemoryRasterPlayer raster;
};

// Position and size are truncated before they are added. For x 1.9 and width 3.6 that gives 1 and
// 3, columns 1 to 3; truncating the sum 5.5 instead would give a right edge of 5 and a fourth
// column. A negative start eats into the size: x -3 with width 5 leaves columns 0 and 1.
TEST_F(BitmapDataBodiesTest, GetVectorClipsAndTruncatesEachEdge) {
  const struct {
    double x, y, w, h;
    int32_t left, topRow, columns, rows;  // the area expected
  } cases[] = {
      {5, 5, 10, 10, 5, 5, 5, 5},          // partial overlap: columns and rows 5 to 9
      {20, 20, 5, 5, 0, 0, 0, 0},          // wholly outside
      {-3, -2, 5, 4, 0, 0, 2, 2},          // over the top-left corner
      {0.5, 1.7, 2.9, 1.2, 0, 1, 2, 1},    // 0.5, 1.7, 2.9, 1.2 each truncated
      {1.9, 0, 3.6, 1, 1, 0, 3, 1},        // width 3.6 truncated apart from x
      {0, 0, 1e300, 1e300, 0, 0, 10, 10},  // a huge rectangle is the whole bitmap
      {0, 0, kInfinity, 2, 0, 0, 10, 2},   // so is an infinite width
      {kNaN, 0, 4, 4, 0, 0, 0, 0},         // a NaN edge clips to nothing
      {0, 0, 4, kNaN, 0, 0, 0, 0},
  };
  run([&] {
    ScriptObject* b = numbered();
    for (const auto& c : cases) {
      // The pixels are expected row by row from the top, left to right within a row, which is the
      // order of the returned vector.
      std::vector<uint32_t> expected;
      for (int32_t y = c.topRow; y < c.topRow + c.rows; ++y)
        for (int32_t x = c.left; x < c.left + c.columns; ++x) expected.push_back(pixelAt(x, y));
      EXPECT_EQ(getVector(b, rectangle(c.x, c.y, c.w, c.h)), expected) << c.x << " " << c.y << " " << c.w;
    }
  });
}

// The 4 x 4 area needs 16 elements, so vectors of 15 and 17 lie one to either side of the limit.
TEST_F(BitmapDataBodiesTest, SetVectorChecksTheCountBeforeAnyWrite) {
  run([&] {
    ScriptObject* b = bitmap(6, 6, false, 0xFF000000u);
    ScriptObject* area = rectangle(1, 1, 4, 4);
    std::vector<uint32_t> values;
    // Element i holds i + 1 with full alpha, so an opaque bitmap gives it back unchanged and a
    // shifted or swapped element is seen.
    for (uint32_t i = 0; i < 17; ++i) values.push_back(0xFF000000u | (i + 1));
    const std::vector<uint32_t> fifteen(values.begin(), values.begin() + 15);
    // Both arguments of the message are the vector's length: 15 here, 3 in the last check of this
    // test.
    EXPECT_EQ(error([&] { setVector(b, area, uints(fifteen)); }), "RangeError 1125: 1125:15|15");
    EXPECT_EQ(getVector(b, area), std::vector<uint32_t>(16, 0xFF000000u))
        << "a refused vector writes nothing";
    setVector(b, area, uints(values));  // 17: the last is ignored
    const std::vector<uint32_t> sixteen(values.begin(), values.begin() + 16);
    EXPECT_EQ(getVector(b, area), sixteen);
    EXPECT_EQ(getVector(b, rectangle(0, 0, 6, 1)), std::vector<uint32_t>(6, 0xFF000000u))
        << "outside untouched";
    // The rectangle asks for 256 pixels but 36 remain after clipping, so 36 elements are enough.
    setVector(b, rectangle(0, 0, 16, 16), uints(std::vector<uint32_t>(36, 0xFF00FF00u)));
    EXPECT_EQ(getVector(b, rectangle(0, 0, 6, 6)), std::vector<uint32_t>(36, 0xFF00FF00u))
        << "clipped to 6 x 6";
    setVector(b, rectangle(7, 7, 2, 2), uints({}));  // outside: any vector, nothing changes
    // From (4, 4) a 4 x 4 rectangle keeps columns and rows 4 and 5, four pixels, so three elements
    // are one short.
    EXPECT_EQ(error([&] {
                setVector(b, rectangle(4, 4, 4, 4), uints({1, 2, 3}));
              }),
              "RangeError 1125: 1125:3|3")
        << "the clipped area (2 x 2) counts";
  });
}

TEST_F(BitmapDataBodiesTest, OpaqueForcesTheAlphaAndTransparentKeepsZero) {
  run([&] {
    ScriptObject* opaque = bitmap(2, 1, false, 0);
    // The opaque bitmap replaces the alpha and leaves the colour unscaled: 0x80ABCDEF comes back
    // as 0xFFABCDEF, not darkened by its alpha of 0x80.
    setVector(opaque, rectangle(0, 0, 2, 1), uints({0x00123456u, 0x80ABCDEFu}));
    EXPECT_EQ(getVector(opaque, rectangle(0, 0, 2, 1)), (std::vector<uint32_t>{0xFF123456u, 0xFFABCDEFu}));
    ScriptObject* clear = bitmap(2, 1, true, 0xFFFFFFFFu);
    // With alpha 0 the colour is lost as well, so 0x00123456 reads back as 0. The second value has
    // full alpha and survives exactly.
    setVector(clear, rectangle(0, 0, 2, 1), uints({0x00123456u, 0xFF102030u}));
    EXPECT_EQ(getVector(clear, rectangle(0, 0, 2, 1)), (std::vector<uint32_t>{0u, 0xFF102030u}));
  });
}

TEST_F(BitmapDataBodiesTest, NullArgumentsAndDisposedBitmapsAreRefused) {
  run([&] {
    ScriptObject* b = bitmap(4, 4, true, 0);
    ScriptObject* none = nullptr;
    EXPECT_EQ(error([&] { getVector(b, none); }), "TypeError 2007: 2007:rect|");
    EXPECT_EQ(error([&] { setVector(b, none, none); }), "TypeError 2007: 2007:rect|") << "rect first";
    EXPECT_EQ(error([&] { setVector(b, rectangle(0, 0, 1, 1), none); }), "TypeError 2007: 2007:inputVector|");
    top->callMethodWithSignature(b->asAtom(), "dispose");
    // The rectangle and the vector are valid in these calls, so the refusal can come from the
    // disposed bitmap alone. The first 18 characters are exactly "ArgumentError 2015".
    EXPECT_EQ(error([&] { getVector(b, rectangle(0, 0, 1, 1)); }).substr(0, 18), "ArgumentError 2015");
    EXPECT_EQ(error([&] { setVector(b, rectangle(0, 0, 1, 1), uints({1})); }).substr(0, 18),
              "ArgumentError 2015");
    // A width of 0 is refused by the constructor with the same error number that a disposed bitmap
    // gives.
    EXPECT_EQ(error([&] { bitmap(0, 5, true, 0); }).substr(0, 18), "ArgumentError 2015");
  });
}

TEST_F(BitmapDataBodiesTest, RectIsANewRectangleOfTheSizeOnEveryRead) {
  run([&] {
    // Width and height differ, so a rectangle with its sides swapped would fail.
    ScriptObject* b = bitmap(320, 480, true, 0);
    const Atom first = top->getPublicProperty(b->asAtom(), "rect");
    const Atom second = top->getPublicProperty(b->asAtom(), "rect");
    // Object atoms compare by identity here: two reads that handed out one shared rectangle would
    // give equal atoms.
    EXPECT_NE(first, second);
    auto* r = static_cast<ScriptObject*>(atomPtr(first));
    EXPECT_EQ(text(r->traits()->name()), "Rectangle");
    EXPECT_EQ(number(r, "x"), 0);
    EXPECT_EQ(number(r, "y"), 0);
    EXPECT_EQ(number(r, "width"), 320);
    EXPECT_EQ(number(r, "height"), 480);
  });
}

}  // namespace
}  // namespace velmora::test
