// The classic bitmap-data natives (id 1100) in the assembled player: a
// movie-writer stage of a version, exporting a 2 x 2 bitmap as "pic",
// played headless. Construction follows the size rule of the running
// code's version; createFromLibrary (40) shares the library's pixels until
// a write copies them; draw of a clip takes the call's colour transform and
// blend mode, and a refused draw reaches the debugger hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/globals/ClassicGlobalObjects.h"
#include "classic/natives/BitmapDataNatives.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHost.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/ClassicNativesPlay.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityScopes.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "render/bitmap/BitmapDataCore.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kBitmapData = 1100;
constexpr int32_t kColorMatrixFilter = 1110;
enum : int32_t {
  kApplyFilter = 5,
  kGetPixel32 = 10,
  kSetPixel32 = 11,
  kDraw = 8,
  kGetColorBoundsRect = 13,
  kGenerateFilterRect = 23,
  kCompare = 24,
  kWidth = 100,
  kHeight = 102,
  kRect = 104,
  kTransparent = 106,
  kCreateFromLibrary = 40,
};

std::vector<uint8_t> bitmapMovie(int32_t version) {
  mw::Movie m(uint8_t(version), mw::Rect{0, 120 * 20, 0, 80 * 20}, 12.0);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 255}));
  const uint16_t pic = m.takeId();
  // A, R, G, B: opaque red, green, blue and white.
  const std::vector<uint8_t> argb = {0xFF, 0xFF, 0, 0,    0xFF, 0,    0xFF, 0,
                                     0xFF, 0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  m.add(mw::defineBitsLossless(pic, 2, 2, argb, false));
  const mw::Symbol symbols[] = {{pic, "pic"}};
  m.add(mw::exportAssets(symbols));
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t clip = m.defineSprite(empty);
  m.frame().place(1, clip).name("a");
  // "b": a red square from (2, 1) to (6, 5) pixels of its own space,
  // placed away from the stage's origin.
  mw::ShapeDef square;
  square.rectangle({2 * 20, 6 * 20, 1 * 20, 5 * 20},
                   square.addFill(mw::FillStyle::solid({0xFF, 0, 0, 0xFF})));
  const uint16_t squareId = m.defineShape(square);
  mw::Timeline drawn;
  drawn.place(1, squareId);
  drawn.showFrame();
  m.frame().place(2, m.defineSprite(drawn)).at(30 * 20, 20 * 20).name("b");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicBitmapPlay : public ClassicNativesPlay {
 protected:
  void start(int32_t version) { startWith(bitmapMovie(version)); }
  using ClassicNativesPlay::construct;
  using ClassicNativesPlay::numberOf;
  // new ASconstructor(1100, 0)(args...) from the root's timeline.
  ScriptObject* construct(std::vector<ScriptAtom> args) { return construct(kBitmapData, std::move(args)); }
  double numberOf(ScriptAtom v) {
    return v.kind() == classic::kAtomInteger || v.kind() == classic::kAtomNumber ? v.numberValue() : -999;
  }
  double on(ScriptObject* s, int32_t index, std::vector<ScriptAtom> args = {}) {
    return numberOf(call(kBitmapData, index, s, std::move(args)));
  }
  ScriptAtom rectangle(double x, double y, double w, double h) {
    return objectAtom(numbers({{"x", x}, {"y", y}, {"width", w}, {"height", h}}));
  }
  ScriptAtom point(double x, double y) { return objectAtom(numbers({{"x", x}, {"y", y}})); }
  // new ASconstructor(1110, 0)(matrix): a colour-matrix filter.
  ScriptObject* colorMatrixFilter(const std::vector<double>& matrix) {
    ScriptObject* array = hold(m_calls->natives()->globals()->newArrayObject());
    for (double v : matrix) array->pushValue(number(v), 0);
    return construct(kColorMatrixFilter, {objectAtom(array)});
  }
  // An opaque side x side image, row by row, whose red, green and blue run
  // over it: each channel is (x * dx + y * dy + base) modulo 256, with
  // {dx, dy, base} given for each.
  struct ChannelRamp {
    int32_t dx, dy, base;
  };
  static std::vector<uint32_t> colourRamps(int32_t side, ChannelRamp red, ChannelRamp green,
                                           ChannelRamp blue) {
    const auto at = [](ChannelRamp c, int32_t x, int32_t y) {
      return uint32_t(x * c.dx + y * c.dy + c.base) & 0xFF;
    };
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x)
        words.push_back(0xFF000000u | at(red, x, y) << 16 | at(green, x, y) << 8 | at(blue, x, y));
    return words;
  }
  // Sets the pixels (opaque ARGB words, row by row) of a bitmap width wide.
  void setPixels(ScriptObject* o, int32_t width, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i)
      on(o, kSetPixel32, {number(int32_t(i) % width), number(int32_t(i) / width), number(double(words[i]))});
  }
  // The pixels as a plain PPM scratch file for ImageMagick; its path, empty
  // when it could not be written.
  static std::string writePpm(const char* name, int32_t width, const std::vector<uint32_t>& words) {
    std::string ppm =
        "P3 " + std::to_string(width) + " " + std::to_string(words.size() / size_t(width)) + " 255\n";
    for (uint32_t w : words)
      ppm += std::to_string(w >> 16 & 0xFF) + " " + std::to_string(w >> 8 & 0xFF) + " " +
             std::to_string(w & 0xFF) + "\n";
    const std::string path = base::test::scratchPath(name);
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return {};
    const bool written = std::fputs(ppm.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written ? path : std::string();
  }
  // Every channel of every pixel within 1 of ImageMagick's.
  static void expectWithinOne(const std::vector<uint32_t>& got, const std::vector<uint32_t>& expected,
                              const std::string& label) {
    ASSERT_EQ(expected.size(), got.size()) << label;
    for (size_t i = 0; i < got.size(); ++i)
      for (int shift : {0, 8, 16, 24}) {
        const int a = int(got[i] >> shift & 0xFF), e = int(expected[i] >> shift & 0xFF);
        EXPECT_LE(std::abs(a - e), 1) << label << " pixel " << i << " shift " << shift;
      }
  }
  // Every pixel as getPixel32 reads it, row by row.
  std::vector<uint32_t> pixels(ScriptObject* o) {
    std::vector<uint32_t> out;
    const int32_t width = int32_t(on(o, kWidth)), height = int32_t(on(o, kHeight));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        out.push_back(uint32_t(int64_t(on(o, kGetPixel32, {number(x), number(y)}))));
    return out;
  }
};

TEST_F(ClassicBitmapPlay, ConstructionFollowsTheSizeRuleOfTheMoviesVersion) {
  const struct {
    int32_t version, width, height;
    bool made;
  } cases[] = {
      {9, 2881, 10, false},    {9, 2880, 10, true},    {10, 2881, 10, true}, {10, 8192, 1, false},
      {10, 4096, 4097, false}, {10, 8191, 2048, true}, {10, 0, 10, false},
  };
  for (const auto& c : cases) {
    start(c.version);
    run([&] {
      ScriptObject* o = construct({number(c.width), number(c.height)});
      EXPECT_EQ(o != nullptr, c.made) << c.width << " x " << c.height << " v" << c.version;
      if (o) {
        EXPECT_EQ(on(o, kWidth), c.width);
      }
    });
  }
}

TEST_F(ClassicBitmapPlay, ALibraryBitmapIsCopiedOnItsFirstWriteOnly) {
  start(8);
  run([&] {
    ScriptObject* cls = newObject();
    cls->setVariableNamed("prototype", objectAtom(newObject()), 0);
    ScriptObject* first = classic::objectOfAtom(call(kBitmapData, kCreateFromLibrary, cls, {text("pic")}));
    ScriptObject* second = classic::objectOfAtom(call(kBitmapData, kCreateFromLibrary, cls, {text("pic")}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(call(kBitmapData, kCreateFromLibrary, cls, {text("nothing")}).kind(), classic::kAtomUndefined);
    classic::ClassicNativeCall lookup;
    lookup.player = m_calls->natives();
    render::BitmapDataCore* core = classic::bitmapSourceOfValue(&lookup, objectAtom(first), false);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->canvas, nullptr);  // shared, not copied
    EXPECT_EQ(on(first, kWidth), 2);
    EXPECT_EQ(core->canvas, nullptr);  // properties read without a copy
    EXPECT_EQ(textOf(call(kBitmapData, kTransparent, first)), "false");
    EXPECT_EQ(uint32_t(int64_t(on(first, kGetPixel32, {number(1), number(0)}))), 0xFF00FF00u);
    EXPECT_NE(core->canvas, nullptr);  // a pixel method takes its own copy
    on(first, kSetPixel32, {number(0), number(0), number(0xFF123456)});
    EXPECT_EQ(uint32_t(int64_t(on(first, kGetPixel32, {number(0), number(0)}))), 0xFF123456u);
    EXPECT_EQ(uint32_t(int64_t(on(second, kGetPixel32, {number(0), number(0)}))), 0xFFFF0000u);
  });
}

// Drawing a clip of the movie's own context is allowed: its shapes land in
// the bitmap in the clip's own space, as ImageMagick draws the same square;
// a path that names no clip is no source.
TEST_F(ClassicBitmapPlay, DrawingAClipOfTheMoviesContextDrawsItsShapes) {
  start(8);
  run([&] {
    ScriptObject* o = construct({number(8), number(8), ScriptAtom{classic::kAtomFalse}, number(0xFFFFFFFF)});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(on(o, kDraw, {text("nowhere")}), -2);
    EXPECT_EQ(on(o, kDraw, {text("b")}), 0);
    const std::vector<uint32_t> expected =
        base::test::magickPixels("-size 8x8 xc:white -fill red -draw 'rectangle 2,1 5,4'");
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(pixels(o), expected);
    // The empty clip draws nothing and is allowed too.
    EXPECT_EQ(on(o, kDraw, {clipHandle()}), 0);
    EXPECT_EQ(pixels(o), expected);
  });
}

// draw of clip "b" (its red square over pixels 2..5 x 1..4) onto a backdrop
// of varied colours, under a colour transform and each blend mode, against
// ImageMagick compositing the transformed square onto the same backdrop by
// the matching operator. The pixels the square leaves are the backdrop's.
TEST_F(ClassicBitmapPlay, DrawingAClipWithAColourTransformAndBlendModeMatchesImageMagick) {
  constexpr int32_t kColorTransform = 1105;
  enum : int32_t { kRedMultiplier = 104, kGreenOffset = 114, kBlueOffset = 116 };
  const struct {
    const char* mode;
    const char* magick;  // ImageMagick's operator, the square composed onto the backdrop
  } cases[] = {{"normal", "Over"},     {"multiply", "Multiply"},     {"screen", "Screen"},
               {"add", "Plus"},        {"difference", "Difference"}, {"subtract", "Minus_Src"},
               {"lighten", "Lighten"}, {"darken", "Darken"}};
  // Red 255 times 0.75, green 0 plus 96, blue 0 plus 200.
  const char* transformed = "rgb(191,96,200)";
  start(8);
  run([&] {
    constexpr int32_t kSide = 8;
    const std::vector<uint32_t> backdrop = colourRamps(kSide, {31, 17, 0}, {9, 27, 60}, {-19, -11, 250});
    const std::string input = writePpm("classic-draw-backdrop.ppm", kSide, backdrop);
    ASSERT_FALSE(input.empty());
    ScriptObject* transform = construct(kColorTransform, {});
    ASSERT_NE(transform, nullptr);
    call(kColorTransform, kRedMultiplier, transform, {number(0.75)});
    call(kColorTransform, kGreenOffset, transform, {number(96)});
    call(kColorTransform, kBlueOffset, transform, {number(200)});
    ScriptObject* identity = numbers({{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 0}, {"ty", 0}});
    for (const auto& c : cases) {
      ScriptObject* o = construct({number(kSide), number(kSide), ScriptAtom{classic::kAtomFalse}, number(0)});
      ASSERT_NE(o, nullptr);
      setPixels(o, kSide, backdrop);
      EXPECT_EQ(on(o, kDraw, {text("b"), objectAtom(identity), objectAtom(transform), text(c.mode)}), 0)
          << c.mode;
      const std::vector<uint32_t> expected =
          base::test::magickPixels(input + " \\( -size 4x4 xc:'" + transformed +
                                   "' \\) -geometry +2+1 -compose " + c.magick + " -composite");
      expectWithinOne(pixels(o), expected, c.mode);
    }
    std::remove(input.c_str());
  });
}

// The refused loads the security table hands to its debugger hook, while
// it stands in for the table's host.
struct RefusalNotices final : SecurityHost {
  explicit RefusalNotices(SecurityContextTable& t) : table(t), was(t.host()) { table.setHost(this); }
  ~RefusalNotices() override { table.setHost(&was); }
  void notifyDebuggerOfLoad(const char* url, const char* requesterUrl, int32_t reason) override {
    notices.push_back(std::string(url ? url : "") + " by " + (requesterUrl ? requesterUrl : "") + " code " +
                      std::to_string(reason));
  }
  SecurityContextTable& table;
  SecurityHost& was;
  std::vector<std::string> notices;
};

// Content of another domain's context is refused (-5) before any pixel is
// read, and the refusal reaches the debugger hook once, naming the refused
// content's URL and the running code's; content of the running code's own
// context is drawn.
TEST_F(ClassicBitmapPlay, DrawingAnotherDomainsClipIsRefused) {
  start(8);
  run([&] {
    TestSecurityContexts contexts(*m_player);
    RefusalNotices debugger(contexts.table());
    SecurityContext* running = contexts.remote(1);
    SObject* node = nodeAt(2);
    ASSERT_TRUE(node && node->timeline());
    m_calls->constructTimelineObject(node->timeline());
    ScriptObject* clip = classic::timelineScriptObject(side->services(), node->timeline());
    ASSERT_NE(clip, nullptr);
    SecurityContextScope scope(m_player, running);
    ScriptObject* o = construct({number(8), number(8), ScriptAtom{classic::kAtomFalse}, number(0xFFFFFFFF)});
    ASSERT_NE(o, nullptr);
    clip->setSecurityContext(contexts.remote(2));
    // Its path is out of the running code's reach, its reference is not.
    EXPECT_EQ(on(o, kDraw, {text("b")}), -2);
    ScriptAtom handle;
    ScriptAtom::initHandle(handle, side->services(), node->timeline());
    EXPECT_EQ(on(o, kDraw, {handle}), -5);
    EXPECT_EQ(pixels(o), std::vector<uint32_t>(64, 0xFFFFFFFFu));
    ASSERT_EQ(debugger.notices.size(), 1u);
    EXPECT_EQ(debugger.notices[0], std::string(contexts.remote(2)->urlText()) + " by " + running->urlText() +
                                       " code " + std::to_string(running->checkAccess(contexts.remote(2))));
    clip->setSecurityContext(running);
    EXPECT_EQ(on(o, kDraw, {handle}), 0);
    EXPECT_NE(pixels(o), std::vector<uint32_t>(64, 0xFFFFFFFFu));
    EXPECT_EQ(debugger.notices.size(), 1u);
    clip->setSecurityContext(nullptr);
  });
}

// The methods that answer geometry and bitmap objects make them of the
// classes the assembled player defines.
TEST_F(ClassicBitmapPlay, GeometryAnswersAreObjectsOfTheDefinedClasses) {
  start(8);
  run([&] {
    ScriptObject* o = construct({number(6), number(4), ScriptAtom{classic::kAtomTrue}, number(0)});
    ASSERT_NE(o, nullptr);
    on(o, kSetPixel32, {number(2), number(1), number(0xFF00FF00)});
    on(o, kSetPixel32, {number(4), number(2), number(0xFF00FF00)});
    const auto rectOf = [&](ScriptAtom value) {
      ScriptObject* r = classic::objectOfAtom(value);
      if (!r) return std::vector<double>{};
      return std::vector<double>{numberOf(r, "x"), numberOf(r, "y"), numberOf(r, "width"),
                                 numberOf(r, "height")};
    };
    EXPECT_EQ(rectOf(call(kBitmapData, kRect, o)), (std::vector<double>{0, 0, 6, 4}));
    EXPECT_EQ(rectOf(call(kBitmapData, kGetColorBoundsRect, o, {number(0xFFFFFFFF), number(0xFF00FF00)})),
              (std::vector<double>{2, 1, 3, 2}));
    ScriptObject* filter = colorMatrixFilter({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    ASSERT_NE(filter, nullptr);
    // A filter that does not grow answers the rectangle clipped to the bitmap.
    EXPECT_EQ(
        rectOf(call(kBitmapData, kGenerateFilterRect, o, {rectangle(-2, 1, 5, 10), objectAtom(filter)})),
        (std::vector<double>{0, 1, 3, 3}));
    ScriptObject* other = construct({number(6), number(4), ScriptAtom{classic::kAtomTrue}, number(0)});
    on(other, kSetPixel32, {number(2), number(1), number(0xFF00FF00)});
    EXPECT_EQ(on(o, kCompare, {objectAtom(o)}), 0);
    ScriptObject* difference = classic::objectOfAtom(call(kBitmapData, kCompare, o, {objectAtom(other)}));
    ASSERT_NE(difference, nullptr);
    EXPECT_EQ(difference->kind(), classic::kBitmapDataObjectKind);
    EXPECT_EQ(on(difference, kWidth), 6);
    EXPECT_NE(uint32_t(int64_t(on(difference, kGetPixel32, {number(4), number(2)}))), 0u);
    EXPECT_EQ(uint32_t(int64_t(on(difference, kGetPixel32, {number(2), number(1)}))), 0u);
  });
}

// applyFilter with a colour matrix over an opaque bitmap of varied colours
// against ImageMagick's -color-matrix on the same pixels.
TEST_F(ClassicBitmapPlay, ApplyFilterWithAColorMatrixMatchesImageMagick) {
  start(8);
  run([&] {
    constexpr int32_t kSide = 8;
    ScriptObject* source =
        construct({number(kSide), number(kSide), ScriptAtom{classic::kAtomFalse}, number(0xFF000000)});
    ScriptObject* target =
        construct({number(kSide), number(kSide), ScriptAtom{classic::kAtomFalse}, number(0xFF000000)});
    ASSERT_TRUE(source && target);
    const std::vector<uint32_t> colours = colourRamps(kSide, {37, 11, 0}, {5, 29, 40}, {-23, -7, 255});
    setPixels(source, kSide, colours);
    ScriptObject* filter = colorMatrixFilter({0.5, 0.25, 0,   0, 20,   //
                                              0,   0.8,  0.3, 0, -10,  //
                                              0.2, 0.2,  0.2, 0, 40,   //
                                              0,   0,    0,   1, 0});
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(on(target, kApplyFilter,
                 {objectAtom(source), rectangle(0, 0, kSide, kSide), point(0, 0), objectAtom(filter)}),
              0);
    const std::string input = writePpm("classic-apply-filter.ppm", kSide, colours);
    ASSERT_FALSE(input.empty());
    const std::vector<uint32_t> expected = base::test::magickPixels(
        input +
        " -color-matrix '6x6: 0.5 0.25 0 0 0 0.0784313725  0 0.8 0.3 0 0 -0.0392156863  "
        "0.2 0.2 0.2 0 0 0.156862745  0 0 0 1 0 0  0 0 0 0 1 0  0 0 0 0 0 1'");
    std::remove(input.c_str());
    expectWithinOne(pixels(target), expected, "colour matrix");
  });
}

}  // namespace
}  // namespace player::test
