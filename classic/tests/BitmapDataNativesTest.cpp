// The classic bitmap-data natives (id 1100) over memory canvases of a
// raster player with the player's size rule: construction limits by
// version, defaults and statuses, pixel reads of transparent and opaque
// bitmaps, fills, colour bounds, copies onto the bitmap itself against a
// naive reference, merges, colour transforms, noise clamps, Perlin octave
// clamps, dissolve seeds, compare and hit tests, and dispose.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/natives/BitmapDataNatives.h"
#include "classic/natives/ColorTransformNatives.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "player/util/PlayerChecks.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/REdge.h"

namespace classic::test {
namespace {

// Memory canvases under the player's size rule for the version.
class MemoryRaster final : public render::RasterPlayer {
 public:
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return version; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  // The upper bounds are tested before the casts, and && stops at the first false operand, so a
  // size above INT32_MAX is refused before int32_t could wrap it into a small, allowed one.
  // Negative sizes pass these two tests and are left to the player's rule.
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return width <= INT32_MAX && height <= INT32_MAX &&
           player::isBitmapSizeAllowed(version, int32_t(width), int32_t(height));
  }
  // Returns a canvas made with plain new, so ownership passes to whoever asked for it. The fourth
  // argument is ignored.
  render::Canvas* createBitmapCanvas(int32_t width, int32_t height, int32_t format, uint32_t) override {
    return new render::MemoryCanvas(width, height, format, 4);
  }
  // Read anew at every query, so a test can change it between two calls. It applies to the raster
  // as a whole, including bitmaps made earlier under another value.
  int32_t version = 10;
};

// Hands out the address of its own member, so the raster lives exactly as long as the host, and
// tests reach it as rasterHost.raster to switch the version.
struct RasterHost : TestHost {
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  MemoryRaster raster;
};

// Method indexes as call() passes them to bitmapDataNatives. Index 0, which has no name here, is
// the constructor. The three values from 100 on are properties, read by calling them without
// arguments.
enum : int32_t {
  kGetPixel = 1,
  kSetPixel = 2,
  kFillRect = 3,
  kCopyPixels = 4,
  kApplyFilter = 5,
  kThreshold = 7,
  kDraw = 8,
  kPixelDissolve = 9,
  kGetPixel32 = 10,
  kSetPixel32 = 11,
  kFloodFill = 12,
  kGetColorBoundsRect = 13,
  kPerlinNoise = 14,
  kColorTransform = 15,
  kHitTest = 16,
  kPaletteMap = 17,
  kMerge = 18,
  kNoise = 19,
  kClone = 21,
  kDispose = 22,
  kGenerateFilterRect = 23,
  kCompare = 24,
  kWidth = 100,
  kHeight = 102,
  kTransparent = 106,
};

class BitmapDataNativesTest : public NativesTest {
 protected:
  // The natives must exist before asnative can produce the constructor that is stored under the
  // class path. The recording class stands in for the rectangle: its objects keep their
  // constructor arguments as a0 to a3, which lastRect reads.
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(rasterHost);
    recordingClass("plumo.geom.Rectangle");
    // compare's new objects are made by the class under its path: here
    // the natives' own constructor.
    ScriptAtom::assign(lookup.paths["plumo.display.BitmapData"], value(asnative(1100, 0)));
  }
  void TearDown() override {
    for (ScriptObject* o : made) releaseNative(o);
    NativesTest::TearDown();
  }
  // new BitmapData(args...) under the version; null when it yields no object.
  ScriptObject* make(std::vector<ScriptAtom> args, int32_t version = 10) {
    // Set before the constructor runs, because the size rule reads it then. The value stays in
    // force after the return, for later method calls too.
    rasterHost.raster.version = version;
    ScriptObject* o = objectOfAtom(run(asnative(1100, 0), nullptr, std::move(args), true));
    if (!o) return nullptr;
    // A raw pointer keeps nothing alive, so the count is taken before any other native runs.
    // TearDown gives it back through made.
    gc::rcIncrement(o);
    made.push_back(o);
    return o;
  }
  // Goes through make with its default, so every use also sets the version back to 10. A test that
  // needs another version must set it after its last bitmap() call. The fill is a double so that
  // 0xFF000000 arrives as the positive number 4278190080.
  ScriptObject* bitmap(int32_t width, int32_t height, bool transparent, double fill) {
    return make(
        {number(width), number(height), ScriptAtom{transparent ? kAtomTrue : kAtomFalse}, number(fill)});
  }
  const ScriptAtom& call(ScriptObject* o, int32_t index, std::vector<ScriptAtom> args = {}) {
    return direct(bitmapDataNatives, index, value(o), std::move(args));
  }
  // Undefined, booleans and objects become -999, a value no test expects, so an answer of the
  // wrong type cannot pass for a status such as -1 or 0.
  double result(ScriptObject* o, int32_t index, std::vector<ScriptAtom> args = {}) {
    const ScriptAtom& v = call(o, index, std::move(args));
    return v.kind() == kAtomInteger || v.kind() == kAtomNumber ? v.numberValue() : -999;
  }
  // getPixel32 answers a signed number, and converting a negative double straight to uint32_t is
  // undefined, hence the step through int64_t: -1 becomes 0xFFFFFFFF. A failure status of -1
  // therefore looks like opaque white here.
  uint32_t pixel32(ScriptObject* o, int32_t x, int32_t y) {
    return uint32_t(int64_t(result(o, kGetPixel32, {number(x), number(y)})));
  }
  // A plain object with x and y fields is enough, as the natives read points and rectangles by
  // field name and not by class.
  ScriptAtom pointAt(double x, double y) {
    ScriptObject* p = object();
    p->setNumberNamed("x", x);
    p->setNumberNamed("y", y);
    return value(p);
  }
  ScriptAtom rectAt(double x, double y, double w, double h) {
    ScriptObject* r = object();
    r->setNumberNamed("x", x);
    r->setNumberNamed("y", y);
    r->setNumberNamed("width", w);
    r->setNumberNamed("height", h);
    return value(r);
  }
  // Finds the core with the natives' own lookup, given a call record that holds just the player.
  // The callers here use the result without a null check, so pass live bitmaps.
  render::BitmapDataCore* coreOf(ScriptObject* o) {
    ClassicNativeCall lookup;
    lookup.player = natives.get();
    return bitmapSourceOfValue(&lookup, value(o), false);
  }
  // The recorded rectangle of the last result: x, y, width, height.
  std::vector<double> lastRect() {
    ScriptObject* r = objectOfAtom(last);
    // An empty list makes the comparison in the test fail instead of reading fields through a null
    // pointer.
    if (!r) return {};
    return {numberOf(r, "a0"), numberOf(r, "a1"), numberOf(r, "a2"), numberOf(r, "a3")};
  }
  // Every pixel of the bitmap as stored.
  std::vector<uint32_t> pixels(ScriptObject* o) {
    // Rows come one after another, so pixel (x, y) is at y * width + x. The words are
    // premultiplied as stored, unlike those of pixel32: half-transparent red is 0x80800000 here
    // and 0x80FF0000 there.
    render::BitmapDataCore* core = coreOf(o);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < core->height(); ++y)
      for (int32_t x = 0; x < core->width(); ++x) out.push_back(*core->pixel(x, y));
    return out;
  }

  RasterHost rasterHost;
  // Each entry owns one count, which TearDown releases. An object that a test gets from another
  // constructor or from a native must be incremented before it is added.
  std::vector<ScriptObject*> made;
};

TEST_F(BitmapDataNativesTest, ConstructionHoldsTheSizeLimitsOfEachVersion) {
  // Version 9 takes a side of 2880 but not 2881, which version 10 allows. Version 10 refuses a
  // side of 8192 and also limits the area: 8191 x 2048 is 16773248 pixels and passes, while 4096 x
  // 4097 is 16781312 and fails although both sides are short enough.
  const struct {
    int32_t width, height, version;
    bool made;
  } cases[] = {
      {0, 10, 10, false},      {10, 0, 10, false},     {-5, 10, 10, false},
      {2881, 10, 9, false},    {2880, 1, 9, true},     {8192, 1, 10, false},
      {4096, 4097, 10, false}, {8191, 2048, 10, true}, {2881, 10, 10, true},
  };
  for (const auto& c : cases) {
    ScriptObject* o = make({number(c.width), number(c.height)}, c.version);
    EXPECT_EQ(o != nullptr, c.made) << c.width << " x " << c.height << " v" << c.version;
    if (o) {
      EXPECT_EQ(result(o, kWidth), c.width);
    }
  }
  EXPECT_EQ(make({number(10)}), nullptr);  // one argument yields undefined
  ScriptObject* plain = object();
  // Calling index 0 directly, without construction, must leave the object as it was, so its kind
  // stays 0.
  direct(bitmapDataNatives, 0, value(plain), {number(4), number(4)});  // not constructing
  EXPECT_EQ(plain->kind(), 0);
}

TEST_F(BitmapDataNativesTest, DefaultsAndPixelReadsOfEachFormat) {
  ScriptObject* two = make({number(3), number(2)});
  ASSERT_NE(two, nullptr);
  EXPECT_TRUE(call(two, kTransparent).booleanValue());
  // Without a transparency or fill argument the bitmap is transparent and filled with opaque
  // white. White reads as -1, the same number that too few arguments give, so the value alone does
  // not tell them apart.
  EXPECT_EQ(result(two, kGetPixel32, {number(0), number(0)}), -1);  // 0xFFFFFFFF
  EXPECT_EQ(result(two, kHeight), 2);
  // Half-transparent red reads back un-premultiplied: negative as a whole,
  // positive without its alpha.
  EXPECT_EQ(result(two, kSetPixel32, {number(1), number(1), number(0x80FF0000)}), 0);
  // As a signed number 0x80FF0000 is -2130771968. The red was stored as 0x80 and is divided by its
  // alpha again on reading, which brings back 0xFF.
  EXPECT_EQ(result(two, kGetPixel32, {number(1), number(1)}), int32_t(0x80FF0000u));
  EXPECT_EQ(result(two, kGetPixel, {number(1), number(1)}), 0xFF0000);
  // Outside the bitmap a read gives 0 and a write answers 0 as well, so neither counts as a
  // failure.
  EXPECT_EQ(result(two, kGetPixel32, {number(5), number(1)}), 0);  // outside
  EXPECT_EQ(result(two, kSetPixel, {number(-1), number(0), number(0)}), 0);
  EXPECT_EQ(result(two, kGetPixel, {number(1)}), -1);  // too few arguments
  // An opaque bitmap forces alpha on its fill and on fillRect.
  ScriptObject* opaque = bitmap(4, 4, false, 0x00123456);
  ASSERT_NE(opaque, nullptr);
  EXPECT_FALSE(call(opaque, kTransparent).booleanValue());
  EXPECT_EQ(pixel32(opaque, 0, 0), 0xFF123456u);
  EXPECT_EQ(result(opaque, kFillRect, {rectAt(1, 1, 2, 2), number(0x00ABCDEF)}), 0);
  // The rectangle covers columns and rows 1 to 2, so (2, 2) is its last pixel and (3, 3) the first
  // one beyond it.
  EXPECT_EQ(pixel32(opaque, 2, 2), 0xFFABCDEFu);
  EXPECT_EQ(pixel32(opaque, 3, 3), 0xFF123456u);
  ScriptObject* noHeight = object();
  noHeight->setNumberNamed("x", 0);
  noHeight->setNumberNamed("y", 0);
  noHeight->setNumberNamed("width", 4);
  // A rectangle that lacks a field is refused before anything is painted. A fill of 0 would have
  // left 0xFF000000 at (0, 0), so the next check would notice it.
  EXPECT_EQ(result(opaque, kFillRect, {value(noHeight), number(0)}), -1);
  EXPECT_EQ(pixel32(opaque, 0, 0), 0xFF123456u);
  EXPECT_EQ(result(opaque, kFloodFill, {number(0), number(0), number(0xFF123456)}), 0);  // nothing to change
  // The painted square does not cut the border in two, so the fill that starts at (0, 0) reaches
  // (3, 0) along the top row. The answer is 1 when pixels changed and 0 when the colour was
  // already there.
  EXPECT_EQ(result(opaque, kFloodFill, {number(0), number(0), number(0xFF000000)}), 1);
  EXPECT_EQ(pixel32(opaque, 3, 0), 0xFF000000u);
  EXPECT_EQ(result(opaque, 99), -1);  // no such method
}

TEST_F(BitmapDataNativesTest, ColorBoundsFindMatchingOrOtherPixels) {
  ScriptObject* opaque = bitmap(8, 6, false, 0xFF000000);
  call(opaque, kFillRect, {rectAt(2, 1, 3, 2), number(0xFF00FF00)});
  call(opaque, kGetColorBoundsRect, {number(0x00FFFFFF), number(0x0000FF00)});  // alpha bytes 0: forced
  EXPECT_EQ(lastRect(), (std::vector<double>{2, 1, 3, 2}));
  // A third argument of false asks for pixels that differ from the colour. What is not black is
  // the green block, so the bounds equal those of the search for green.
  call(opaque, kGetColorBoundsRect, {number(0xFFFFFFFF), number(0xFF000000), ScriptAtom{kAtomFalse}});
  EXPECT_EQ(lastRect(), (std::vector<double>{2, 1, 3, 2}));
  // The search for black finds pixels on all four edges, so the bounds are the whole bitmap and
  // the green hole inside does not shrink them.
  call(opaque, kGetColorBoundsRect, {number(0xFFFFFFFF), number(0xFF000000)});
  EXPECT_EQ(lastRect(), (std::vector<double>{0, 0, 8, 6}));
}

// copyPixels of the bitmap onto itself, down-right and up-left, against a
// copy through a snapshot of the pixels.
TEST_F(BitmapDataNativesTest, CopyPixelsOntoItselfMatchesANaiveCopy) {
  // Every case overlaps itself. In the last one, seven pixels move right by one within their rows,
  // so a plain left-to-right copy would read pixels it had just written and smear the first one.
  // The second and third move towards lower addresses, where a copy from the end would do the
  // same.
  const struct {
    int32_t sx, sy, w, h, dx, dy;
  } cases[] = {{0, 0, 5, 4, 2, 1}, {2, 2, 5, 4, 0, 1}, {1, 0, 6, 6, 0, 0}, {0, 1, 7, 3, 1, 1}};
  for (const auto& c : cases) {
    ScriptObject* o = bitmap(8, 7, false, 0);
    // The fixed seed gives repeatable, varied pixels, so a copy shifted by one shows up, which a
    // plain fill would hide.
    call(o, kNoise, {number(11)});
    const std::vector<uint32_t> before = pixels(o);
    std::vector<uint32_t> expected = before;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        const int32_t tx = c.dx + x, ty = c.dy + y;
        // Clips at both the source and the destination edge, to keep the reference in bounds if a
        // case is added. The present cases all stay inside.
        if (tx < 8 && ty < 7 && c.sx + x < 8 && c.sy + y < 7)
          expected[size_t(ty * 8 + tx)] = before[size_t((c.sy + y) * 8 + c.sx + x)];
      }
    EXPECT_EQ(result(o, kCopyPixels, {value(o), rectAt(c.sx, c.sy, c.w, c.h), pointAt(c.dx, c.dy)}), 0);
    EXPECT_EQ(pixels(o), expected) << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy;
  }
}

// A destination point that is no object (a number, a string, null) is the
// origin; the copy still happens.
TEST_F(BitmapDataNativesTest, APointThatIsNoObjectCopiesToTheOrigin) {
  ScriptObject* source = bitmap(2, 2, false, double(0xFF00FF00));
  const std::vector<std::vector<ScriptAtom>> points = {{number(7)}, {string("3")}, {ScriptAtom{kAtomNull}}};
  for (size_t i = 0; i < points.size(); ++i) {
    // A fresh black destination for each kind of point, so that an earlier copy cannot make a
    // later check pass.
    ScriptObject* o = bitmap(4, 4, false, double(0xFF000000));
    std::vector<ScriptAtom> args = {value(source), rectAt(0, 0, 2, 2)};
    args.insert(args.end(), points[i].begin(), points[i].end());
    EXPECT_EQ(result(o, kCopyPixels, args), 0) << i;
    EXPECT_EQ(pixel32(o, 0, 0), 0xFF00FF00u) << i;
    EXPECT_EQ(pixel32(o, 1, 1), 0xFF00FF00u) << i;
    EXPECT_EQ(pixel32(o, 2, 2), 0xFF000000u) << i;
  }
}

TEST_F(BitmapDataNativesTest, SourceStatuses) {
  ScriptObject* o = bitmap(4, 4, true, 0);
  ScriptObject* gone = bitmap(4, 4, true, 0);
  // dispose answers -1 even when it works. The script object remains and can still be passed as a
  // source, which is how the -3 case below arises.
  EXPECT_EQ(result(gone, kDispose), -1);
  ScriptObject* noWidth = object();
  noWidth->setNumberNamed("x", 0);
  noWidth->setNumberNamed("y", 0);
  noWidth->setNumberNamed("height", 2);
  const struct {
    ScriptAtom source, rect;
    double status;
  } cases[] = {
      {number(42), rectAt(0, 0, 2, 2), -2},
      {value(gone), rectAt(0, 0, 2, 2), -3},
      {value(o), value(noWidth), -4},
      {value(o), rectAt(0, 0, 2, 2), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(result(o, kCopyPixels, {c.source, c.rect, pointAt(0, 0)}), c.status);
    // The two methods share their failure statuses but not the one for success: copyPixels answers
    // 0 and merge answers -1.
    const double merged = c.status == 0 ? -1 : c.status;
    EXPECT_EQ(result(o, kMerge, {c.source, c.rect, pointAt(0, 0), number(1), number(1), number(1)}), merged);
  }
  // A disposed bitmap answers -1 everywhere.
  for (int32_t index : {kWidth, kHeight, kGetPixel32, kClone, kNoise})
    EXPECT_EQ(result(gone, index, {number(0), number(0)}), -1) << index;
}

TEST_F(BitmapDataNativesTest, MergeClampsItsMultipliers) {
  ScriptObject* destination = bitmap(2, 1, false, 0xFF000000);
  // The source green is 0x64 over a destination of 0, so a green multiplier that is not brought up
  // to 0 can show in the result.
  ScriptObject* source = bitmap(2, 1, false, 0xFFC86400);
  EXPECT_EQ(result(destination, kMerge,
                   {value(source), rectAt(0, 0, 2, 1), pointAt(0, 0), number(300), number(-5), number(128)}),
            -1);
  // red 300 -> 256 takes the source, green -5 -> 0 keeps the destination,
  // blue 128 of a 0 source stays 0.
  EXPECT_EQ(pixel32(destination, 0, 0), 0xFFC80000u);
}

TEST_F(BitmapDataNativesTest, ColorTransformTakesOnlyColorTransformObjects) {
  ScriptObject* o = bitmap(2, 2, false, 0xFF808080);
  ScriptObject* plain = object();
  plain->setNumberNamed("redMultiplier", 0);
  // The field name alone does not make an object a colour transform: one built by the 1105
  // constructor is needed.
  EXPECT_EQ(result(o, kColorTransform, {rectAt(0, 0, 2, 2), value(plain)}), -3);
  // Both arguments are wrong here, and -2 shows that the rectangle is checked before the
  // transform.
  EXPECT_EQ(result(o, kColorTransform, {number(1), value(plain)}), -2);
  // Red has multiplier 0 and offset 255, so 0x80 becomes 0 + 255 = 0xFF. The other channels have
  // multiplier 1 and offset 0 and keep their values.
  ScriptObject* ct = objectOfAtom(
      run(asnative(1105, 0), nullptr,
          {number(0), number(1), number(1), number(1), number(255), number(0), number(0), number(0)}, true));
  ASSERT_NE(ct, nullptr);
  gc::rcIncrement(ct);
  made.push_back(ct);
  EXPECT_EQ(result(o, kColorTransform, {rectAt(0, 0, 1, 2), value(ct)}), -1);
  EXPECT_EQ(pixel32(o, 0, 0), 0xFFFF8080u);
  EXPECT_EQ(pixel32(o, 1, 0), 0xFF808080u);
}

TEST_F(BitmapDataNativesTest, ThresholdOperationsDefaultsAndPremultiplicationByVersion) {
  ScriptObject* source = bitmap(4, 1, false, 0xFF000010);
  call(source, kSetPixel32, {number(3), number(0), number(0xFF000090)});
  // Puts source, rectangle and point in front, so extra begins with the operation: two extra
  // values make a call of five arguments, the fewest that is accepted.
  const auto threshold = [&](ScriptObject* target, std::vector<ScriptAtom> extra) {
    std::vector<ScriptAtom> args = {value(source), rectAt(0, 0, 4, 1), pointAt(0, 0)};
    args.insert(args.end(), extra.begin(), extra.end());
    return result(target, kThreshold, args);
  };
  ScriptObject* o = bitmap(4, 1, false, 0xFF00FF00);
  // Five arguments: colour 0 (stored as given), mask 0xFFFFFFFF, no copy
  // of the source.
  EXPECT_EQ(threshold(o, {string(">"), number(0xFF000050)}), 1);
  // Read as stored, because the word 0 shows that threshold does not force alpha on an opaque
  // bitmap, as fillRect does.
  EXPECT_EQ(*coreOf(o)->pixel(3, 0), 0u);
  EXPECT_EQ(pixel32(o, 0, 0), 0xFF00FF00u);
  // "=>" is no operation: it acts as "<".
  EXPECT_EQ(threshold(o, {string("=>"), number(0xFF000050)}), 3);
  EXPECT_EQ(threshold(o, {string("<")}), -1);  // too few arguments
  // The answer counts the matching pixels. The fourth pixel does not match and is not counted,
  // although the last argument asks for source pixels to be copied.
  EXPECT_EQ(threshold(o, {string("=="), number(0xFF000010), number(0xFFFFFFFF), number(0xFFFFFFFF),
                          ScriptAtom{kAtomTrue}}),
            3);
  // Half-transparent red: premultiplied from version 9, even on an opaque bitmap.
  for (int32_t version : {8, 9}) {
    ScriptObject* t = bitmap(4, 1, true, 0);
    // Must follow bitmap(), which sets the version back to 10.
    rasterHost.raster.version = version;
    EXPECT_EQ(threshold(t, {string(">="), number(0), number(0x80FF0000)}), 4);
    const uint32_t stored = *coreOf(t)->pixel(0, 0);
    // Premultiplied, the red is 0xFF * 0x80 / 255 = 0x80. Version 8 stores the word exactly as it
    // was given.
    EXPECT_EQ(stored, version >= 9 ? 0x80800000u : 0x80FF0000u) << version;
  }
}

TEST_F(BitmapDataNativesTest, PaletteMapTablesFromArraysEmptyArraysAndNumbers) {
  ScriptObject* source = bitmap(1, 1, false, 0xFF030201);
  std::vector<ScriptAtom> red;
  // The table has 300 entries where a channel can index just 0 to 255. The surplus ones hold a
  // value that would stand out if they were used.
  for (int32_t i = 0; i < 300; ++i) red.push_back(number(i < 256 ? (i << 16) : 0x7FFFFFFF));
  ScriptObject* reds = arrayOf(red);
  ScriptObject* empty = arrayOf({});
  ScriptObject* o = bitmap(1, 1, false, 0);
  EXPECT_EQ(result(o, kPaletteMap,
                   {value(source), rectAt(0, 0, 1, 1), pointAt(0, 0), value(reds), value(empty), number(5)}),
            -1);
  // red 3 -> 0x030000; green from the empty table 0; blue and alpha pass through.
  EXPECT_EQ(*coreOf(o)->pixel(0, 0), 0x00030000u + 0x01u + 0xFF000000u);
}

TEST_F(BitmapDataNativesTest, FiltersGrowTheirRectangleAndOnlyFilterObjectsApply) {
  // These objects do not come from make(), so each needs its count before the next constructor
  // runs.
  const auto held = [&](ScriptObject* o) {
    gc::rcIncrement(o);
    made.push_back(o);
    return o;
  };
  ScriptObject* blur =
      held(objectOfAtom(run(asnative(1102, 0), nullptr, {number(4), number(4), number(1)}, true)));
  ScriptObject* matrix = held(objectOfAtom(run(asnative(1110, 0), nullptr, {}, true)));
  ScriptObject* ct = held(objectOfAtom(run(asnative(1105, 0), nullptr, {}, true)));
  ASSERT_TRUE(blur && matrix && ct);
  ScriptObject* o = bitmap(30, 30, true, 0);
  // A colour matrix does not grow: the rectangle cut to the bitmap.
  call(o, kGenerateFilterRect, {rectAt(25, -5, 10, 10), value(matrix)});
  // Columns 25 to 34 are cut at 30, leaving 5, and rows -5 to 4 are cut at 0, leaving 5 as well.
  EXPECT_EQ(lastRect(), (std::vector<double>{25, 0, 5, 5}));
  // The blur grows by the same margin on every side.
  call(o, kGenerateFilterRect, {rectAt(10, 10, 4, 4), value(blur)});
  const std::vector<double> grown = lastRect();
  ASSERT_EQ(grown.size(), 4u);
  // Taken from the answer, so the test does not fix the blur's reach. A margin of 2, for example,
  // would require the rectangle 8, 8, 8, 8.
  const double margin = 10 - grown[0];
  EXPECT_GT(margin, 0);
  EXPECT_EQ(grown, (std::vector<double>{10 - margin, 10 - margin, 4 + 2 * margin, 4 + 2 * margin}));
  EXPECT_EQ(result(o, kGenerateFilterRect, {rectAt(0, 0, 4, 4), value(ct)}), -2);
  // applyFilter: a colour transform is no filter; a blurred dot at (10, 10)
  // spreads left of and above it.
  ScriptObject* dot = bitmap(4, 4, true, 0);
  call(dot, kSetPixel32, {number(0), number(0), number(0xFFFFFFFF)});
  EXPECT_EQ(result(o, kApplyFilter, {value(dot), rectAt(0, 0, 4, 4), pointAt(10, 10), value(ct)}), -5);
  EXPECT_EQ(result(o, kApplyFilter, {value(dot), rectAt(0, 0, 4, 4), pointAt(10, 10), value(blur)}), 0);
  EXPECT_NE(*coreOf(o)->pixel(9, 9), 0u);
  EXPECT_NE(*coreOf(o)->pixel(10 - int32_t(margin) + 1, 10), 0u);
  // The white dot lands on (10, 10). One column inside the margin must be touched and one column
  // beyond it must not; the column exactly at the margin is left unchecked.
  EXPECT_EQ(*coreOf(o)->pixel(10 - int32_t(margin) - 1, 10), 0u);
  EXPECT_EQ(result(o, kApplyFilter, {number(1), rectAt(0, 0, 4, 4), pointAt(0, 0), value(blur)}), -2);
}

TEST_F(BitmapDataNativesTest, DrawOfABitmapAndItsStatuses) {
  ScriptObject* source = bitmap(4, 4, false, 0xFFFF0000);
  ScriptObject* identity = object();
  // The first element spells out std::pair so that the type of the braced ones after it can be
  // deduced.
  for (auto [name, v] : {std::pair{"a", 1.0}, {"b", 0.0}, {"c", 0.0}, {"d", 1.0}, {"tx", 2.0}, {"ty", 1.0}})
    identity->setNumberNamed(name, v);
  ScriptObject* partial = object();
  partial->setNumberNamed("a", 1);
  const auto count = [&](ScriptObject* o, uint32_t word) {
    int32_t n = 0;
    for (uint32_t p : pixels(o)) n += p == word;
    return n;
  };
  // One argument: one source pixel to one destination pixel.
  ScriptObject* o = bitmap(8, 8, false, 0xFF000000);
  EXPECT_EQ(result(o, kDraw, {value(source)}), 0);
  EXPECT_EQ(count(o, 0xFFFF0000u), 16);
  EXPECT_EQ(pixel32(o, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(pixel32(o, 4, 4), 0xFF000000u);
  // A matrix lacking fields draws nothing.
  ScriptObject* p = bitmap(8, 8, false, 0xFF000000);
  // The refused call leaves the bitmap black, so the next draw can reuse it and count its own
  // pixels.
  EXPECT_EQ(result(p, kDraw, {value(source), value(partial)}), -4);
  EXPECT_EQ(count(p, 0xFFFF0000u), 0);
  // A colour transform argument that is none is the identity; the clip
  // rectangle cuts the drawing.
  EXPECT_EQ(result(p, kDraw,
                   {value(source), value(identity), number(5), ScriptAtom{kAtomNull}, rectAt(0, 0, 4, 2)}),
            0);
  // The matrix moves the source by (2, 1), so it covers columns 2 to 5 and rows 1 to 4. The clip
  // keeps columns 0 to 3 and rows 0 to 1, which leaves (2, 1) and (3, 1).
  EXPECT_EQ(count(p, 0xFFFF0000u), 2 * 1);
  EXPECT_EQ(pixel32(p, 2, 1), 0xFFFF0000u);
  ScriptObject* gone = bitmap(2, 2, false, 0);
  call(gone, kDispose);
  EXPECT_EQ(result(p, kDraw, {value(gone)}), -3);
  EXPECT_EQ(result(p, kDraw, {number(42)}), -2);
  // A string is looked up as a target path. When nothing is found there, the status is that of a
  // value that is no source.
  EXPECT_EQ(result(p, kDraw, {string("_root.nowhere")}), -2);
  EXPECT_EQ(result(p, kDraw), -1);
}

// ImageMagick makes the source and the expected images: a gradient drawn
// at twice its size without smoothing is its point-sampled enlargement; a
// rectangle filled and then copied matches ImageMagick's drawing.
TEST_F(BitmapDataNativesTest, DrawAndCopiesMatchImageMagick) {
  const std::vector<uint32_t> gradient = base::test::magickPixels("-size 4x3 gradient:red-blue");
  // Stops the test before the loop below indexes twelve entries. They are row by row, so entry 6
  // goes to (2, 1).
  ASSERT_EQ(gradient.size(), 12u);
  ScriptObject* source = bitmap(4, 3, false, 0);
  for (int32_t i = 0; i < 12; ++i)
    call(source, kSetPixel32, {number(i % 4), number(i / 4), number(gradient[size_t(i)])});
  ScriptObject* twice = object();
  for (auto [name, v] : {std::pair{"a", 2.0}, {"b", 0.0}, {"c", 0.0}, {"d", 2.0}, {"tx", 0.0}, {"ty", 0.0}})
    twice->setNumberNamed(name, v);
  ScriptObject* drawn = bitmap(8, 6, false, 0);
  EXPECT_EQ(result(drawn, kDraw, {value(source), value(twice)}), 0);
  EXPECT_EQ(pixels(drawn), base::test::magickPixels("-size 4x3 gradient:red-blue -filter point -resize 8x6"));
  ScriptObject* painted = bitmap(6, 4, false, 0xFF000000);
  call(painted, kFillRect, {rectAt(1, 1, 2, 2), number(0xFFFF8040)});
  // The block is two pixels wide and high and lands on columns 3 to 4 and rows 0 to 1. The
  // expected drawing names inclusive corners, hence 3,0 and 4,1.
  call(painted, kCopyPixels, {value(painted), rectAt(1, 1, 2, 2), pointAt(3, 0)});
  EXPECT_EQ(pixels(painted), base::test::magickPixels("-size 6x4 xc:black +antialias -fill 'rgb(255,128,64)' "
                                                      "-draw 'rectangle 1,1 2,2' -draw 'rectangle 3,0 4,1'"));
}

TEST_F(BitmapDataNativesTest, NoiseAndPerlinNoiseClampTheirArguments) {
  ScriptObject* o = bitmap(4, 4, false, 0);
  // With the high limit raised to 200, the range holds a single value, so every channel is 0xC8
  // whatever the seed.
  EXPECT_EQ(result(o, kNoise, {number(5), number(200), number(100)}), 0);  // high below low: low
  for (uint32_t p : pixels(o)) EXPECT_EQ(p, 0xFFC8C8C8u);
  ScriptObject* a = bitmap(4, 4, false, 0);
  ScriptObject* b = bitmap(4, 4, false, 0);
  // Both calls use seed 5, so equal pixels prove that -10 was taken as 0 and 300 as 255.
  call(a, kNoise, {number(5), number(-10), number(300)});
  call(b, kNoise, {number(5), number(0), number(255)});
  EXPECT_EQ(pixels(a), pixels(b));
  // 40 octaves are 30; -1 octaves are 0.
  const auto perlin = [&](ScriptObject* target, double octaves) {
    return result(
        target, kPerlinNoise,
        {number(8), number(8), number(octaves), number(3), ScriptAtom{kAtomFalse}, ScriptAtom{kAtomTrue}});
  };
  EXPECT_EQ(perlin(a, 40), 0);
  EXPECT_EQ(perlin(b, 30), 0);
  EXPECT_EQ(pixels(a), pixels(b));
  EXPECT_EQ(perlin(a, -1), 0);
  EXPECT_EQ(perlin(b, 0), 0);
  EXPECT_EQ(pixels(a), pixels(b));
  // Five arguments are one too few: the flag that follows the stitching flag has no default.
  EXPECT_EQ(result(a, kPerlinNoise, {number(8), number(8), number(2), number(3), ScriptAtom{kAtomFalse}}),
            -1);
}

TEST_F(BitmapDataNativesTest, PixelDissolveAnswersTheSeedItEndsWith) {
  ScriptObject* o = bitmap(8, 8, false, 0xFF000000);
  ScriptObject* source = bitmap(8, 8, false, 0xFFFFFFFF);
  // Each call dissolves into the same bitmap, so white pixels add up from one call to the next and
  // the counts below depend on the order of the calls.
  const auto dissolve = [&](double seed) {
    return result(o, kPixelDissolve,
                  {value(source), rectAt(0, 0, 8, 8), pointAt(0, 0), number(seed), number(10)});
  };
  const auto whiteCount = [&] {
    int32_t white = 0;
    for (uint32_t p : pixels(o)) white += p == 0xFFFFFFFFu;
    return white;
  };
  const double next = dissolve(7);
  EXPECT_NE(next, 7);
  const int32_t first = whiteCount();
  EXPECT_GE(first, 10);
  // The given seed walks the same pixels again; the returned one goes on.
  dissolve(7);
  // The repeated seed picks pixels that are already white, so the count cannot grow.
  EXPECT_EQ(whiteCount(), first);
  dissolve(next);
  EXPECT_GE(whiteCount(), first + 9);
  EXPECT_EQ(result(o, kPixelDissolve, {number(1), rectAt(0, 0, 8, 8), pointAt(0, 0), number(7), number(1)}),
            -2);
}

TEST_F(BitmapDataNativesTest, CompareAnswersStatusesOrTheDifferences) {
  ScriptObject* a = bitmap(10, 10, false, 0xFF336699);
  ScriptObject* b = bitmap(10, 10, false, 0xFF336699);
  EXPECT_EQ(result(a, kCompare, {value(a)}), 0);
  // A size mismatch is answered before any pixel matters: -4 when the heights differ and -3 when
  // the widths do.
  EXPECT_EQ(result(a, kCompare, {value(bitmap(10, 11, false, 0))}), -4);
  EXPECT_EQ(result(a, kCompare, {value(bitmap(11, 10, false, 0))}), -3);
  EXPECT_EQ(result(a, kCompare, {number(3)}), -2);
  call(b, kSetPixel32, {number(4), number(5), number(0xFF306699)});
  ScriptObject* difference = objectOfAtom(call(a, kCompare, {value(b)}));
  ASSERT_NE(difference, nullptr);
  // Held before pixels() runs, because the difference is a new object that nothing in the test
  // owns yet.
  gc::rcIncrement(difference);
  made.push_back(difference);
  ASSERT_EQ(difference->kind(), kBitmapDataObjectKind);
  const std::vector<uint32_t> diff = pixels(difference);
  // Equal pixels come out as 0. The changed one, whose red is 0x30 instead of 0x33, is at x 4 and
  // y 5, so at index 54.
  for (size_t i = 0; i < diff.size(); ++i) EXPECT_EQ(diff[i] != 0, i == 5 * 10 + 4) << i;
}

TEST_F(BitmapDataNativesTest, HitTestClampsThresholdsAndReadsTheSecondObject) {
  ScriptObject* o = bitmap(4, 4, true, 0x80FF0000);
  // The bitmap's alpha is 0x80, which is 128. It misses the clamped threshold of 255 but meets 0
  // and, further down, 100.
  EXPECT_FALSE(call(o, kHitTest, {pointAt(0, 0), number(300), pointAt(1, 1)}).booleanValue());  // 255
  EXPECT_TRUE(call(o, kHitTest, {pointAt(0, 0), number(-4), pointAt(1, 1)}).booleanValue());    // 0
  // The rectangle runs past the edge and shares just pixel (3, 3) with the bitmap, which is enough
  // for a hit. The one at (5, 5) lies wholly outside.
  EXPECT_TRUE(call(o, kHitTest, {pointAt(0, 0), number(100), rectAt(3, 3, 4, 4)}).booleanValue());
  EXPECT_FALSE(call(o, kHitTest, {pointAt(0, 0), number(100), rectAt(5, 5, 4, 4)}).booleanValue());
  ScriptObject* other = bitmap(2, 2, true, 0xFF000000);
  EXPECT_TRUE(call(o, kHitTest, {pointAt(0, 0), number(1), value(other)}).booleanValue());
  EXPECT_EQ(result(o, kHitTest, {number(1), number(1), pointAt(0, 0)}), -2);
  EXPECT_EQ(result(o, kHitTest, {pointAt(0, 0), number(1), number(7)}), -3);
  // The statuses follow the arguments: -2 for a bad first point, -3 for an unusable second object
  // and -4 for a bad second point.
  EXPECT_EQ(result(o, kHitTest, {pointAt(0, 0), number(1), value(other), number(2)}), -4);
}

TEST_F(BitmapDataNativesTest, CloneCopiesAndDisposeLeavesMinusOne) {
  ScriptObject* o = bitmap(3, 3, false, 0xFF010203);
  ScriptObject* copy = objectOfAtom(call(o, kClone));
  ASSERT_NE(copy, nullptr);
  gc::rcIncrement(copy);
  made.push_back(copy);
  EXPECT_EQ(pixels(copy), pixels(o));
  // Writing to the copy must leave the original as it was, which shows that the two do not share
  // pixels.
  call(copy, kSetPixel32, {number(0), number(0), number(0)});
  EXPECT_EQ(pixel32(o, 0, 0), 0xFF010203u);
  EXPECT_EQ(result(o, kDispose), -1);
  EXPECT_EQ(result(o, kWidth), -1);
  EXPECT_EQ(result(o, kClone), -1);
  // Disposal takes the pixels but not the object's kind, so later calls still recognise it and
  // answer -1.
  EXPECT_EQ(o->kind(), kBitmapDataObjectKind);
}

}  // namespace
}  // namespace classic::test
