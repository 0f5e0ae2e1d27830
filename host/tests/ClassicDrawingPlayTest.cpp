// The classic drawing natives (id 901) in the assembled player: a movie-
// writer stage with one empty clip "a", played headless; each case calls
// ASnative(901, index) on the clip the way a movie's script does and reads
// the clip's drawing command list back as text, one command a line. A drawn
// clip is rendered and held against rsvg-convert's drawing of the same
// shapes as SVG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHost.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/tests/AlignedRectsMovie.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/ClassicNativesPlay.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayRoles.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/bitmap/BitmapDataCore.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace classic_drawing_play {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kDrawing = 901;
// Twips in a pixel, used here for the stage and the placement. The expected command texts below
// are in twips as well, while script arguments are in pixels.
constexpr int32_t kDrawingTwips = 20;
// The same offset places the clip in the movie and translates the shapes of the SVG reference, so
// both drawings move together when it changes.
constexpr int32_t kClipX = 20, kClipY = 10;  // pixels

// Indices inside table 901. Index 0, createEmptyMovieClip, is written as a plain number where it
// is used. Index 10 draws nothing, and 14 and -1 serve below as indices outside this range.
enum : int32_t {
  kBeginFill = 1,
  kBeginGradientFill = 2,
  kMoveTo = 3,
  kLineTo = 4,
  kCurveTo = 5,
  kLineStyle = 6,
  kEndFill = 7,
  kClear = 8,
  kLineGradientStyle = 9,
  kNothing = 10,
  kBeginBitmapFill = 11,
  kGetGrid = 12,
  kSetGrid = 13,
};

// A white stage of the version with one empty clip "a" at depth 1, at
// (kClipX, kClipY) pixels.
std::vector<uint8_t> drawingMovie(int32_t version) {
  mw::Movie m(uint8_t(version), mw::Rect{0, 120 * kDrawingTwips, 0, 80 * kDrawingTwips}, 12.0);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 255}));
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t clip = m.defineSprite(empty);
  m.frame().place(1, clip).at(kClipX * kDrawingTwips, kClipY * kDrawingTwips).name("a");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// No padding: zero prints as 0x0 and a stop colour with zero alpha loses its leading digits, so
// the expected texts must be written the same way. The longest result, 0xFFFFFFFF, fits the
// buffer.
std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// The matrix's coefficients as numbers (a, b, c, d) and translation.
std::string matrixText(const MATRIX& m) {
  // Twelve significant digits print a scale such as 2000 / 32768 in full as 0.06103515625, so
  // matrices can be compared as text. The last word tells the two storage forms apart: the
  // gradient cases expect fixed for version 7 and float for version 8.
  char text[160];
  std::snprintf(text, sizeof text, "[%.12g %.12g %.12g %.12g %d %d %s]", matrixGetA(m), matrixGetB(m),
                matrixGetC(m), matrixGetD(m), m.tx, m.ty, matrixIsFloat(m) ? "float" : "fixed");
  return text;
}

// One command as text: its kind and fields.
std::string commandText(const GraphicsCommandList& list, const uint32_t* c) {
  // Commands are packed 32-bit words, and these helpers take out halves and bytes. Coordinates are
  // cast to signed first, so that -1 twip prints as -1 and not as 4294967295.
  const auto low = [](uint32_t w) { return w & 0xFFFF; };
  const auto high = [](uint32_t w) { return w >> 16; };
  const auto byte = [](uint32_t w, int i) { return (w >> (8 * i)) & 0xFF; };
  const auto s = [](uint32_t w) { return std::to_string(int32_t(w)); };
  // The kind is in the low byte of the first word. The rest can hold flags, such as the line
  // style's off byte, so it has to be masked away before the switch.
  switch (c[0] & 0xFF) {
    case kSolidFillCommand:
      // Alpha is kept as percent times 255, so full opacity prints as 25500.
      return "fill " + hex(c[2]) + " " + std::to_string(high(c[1])) + " off " + std::to_string(low(c[1]));
    case kMoveCommand:
      return "move " + s(c[1]) + " " + s(c[2]);
    case kLineCommand:
      return "line " + s(c[1]) + " " + s(c[2]);
    case kCurveCommand:
      return "curve " + s(c[1]) + " " + s(c[2]) + " " + s(c[3]) + " " + s(c[4]);
    case kLineStyleCommand:
      // The words are not read in printing order: the second holds options and miter limit, the
      // third alpha and thickness, the fourth the colour. The miter limit is in 256ths, so a limit
      // of 3 prints as 768.
      return "style " + std::to_string(low(c[2])) + " " + hex(c[3]) + " " + std::to_string(high(c[2])) +
             " off " + std::to_string(byte(c[0], 2)) + " options " + hex(high(c[1])) + " miter " +
             std::to_string(low(c[1]));
    case kEndFillCommand:
      return "end";
    case kGradientFillCommand: {
      // The command word is an index into the list's own fill data, where the matrix and the stops
      // are kept. This is why the list is passed along with the command.
      const GraphicsCommandList::FillData& fill = list.fillData(c[2]);
      std::string out = "gradient kind " + std::to_string(byte(c[1], 2)) + " line " +
                        std::to_string(byte(c[1], 1)) + " off " + std::to_string(byte(c[1], 0)) + " flags " +
                        hex(c[4]) + " " + matrixText(fill.matrix) + " stops";
      for (int32_t i = 0; i < fill.stops.numColors; ++i) {
        // The word has alpha in its top byte, so opaque red prints as 0xFFFF0000.
        const uint32_t word = fill.stops.colors[size_t(i)].word();
        out += " " + std::to_string(fill.stops.ratios[size_t(i)]) + ":" + hex(word);
      }
      return out;
    }
    case kBitmapFillCommand: {
      const GraphicsCommandList::FillData& fill = list.fillData(c[2]);
      return "bitmap repeat " + std::to_string(byte(c[1], 2)) + " smooth " + std::to_string(byte(c[1], 3)) +
             " " + matrixText(fill.matrix);
    }
    default:
      // An unlisted kind still prints its number, so a stray command shows up in the compared text
      // and is not lost.
      return "kind " + std::to_string(c[0] & 0xFF);
  }
}

class ClassicDrawingPlay : public ClassicNativesPlay {
 protected:
  void start(int32_t version) { startWith(drawingMovie(version)); }
  ScriptObject* objectOf(ScriptThread* timeline) {
    // A timeline may not have its script object yet, so it is made on first use. The cast gives
    // null when the object is of another class.
    if (!timeline->scriptObject()) m_calls->constructTimelineObject(timeline);
    return dynamic_cast<ScriptObject*>(timeline->scriptObject());
  }
  ScriptObject* clip() {
    // Null when the clip is off the display list or has no timeline, so draw() would then pass a
    // null receiver on.
    SObject* node = clipNode();
    return node && node->timeline() ? objectOf(node->timeline()) : nullptr;
  }
  // ASnative(901, index) on the receiver (the clip by default); the result
  // as the script would print it.
  std::string draw(int32_t index, std::vector<ScriptAtom> args = {}, ScriptObject* self = nullptr) {
    // The arguments are moved into the call, so a caller that needs the same values again has to
    // build new atoms. The result is turned into text before the atom is reset.
    ScriptAtom result = callClassicNative(*side, kDrawing, index, self ? self : clip(), std::move(args));
    std::string out = textOf(result);
    ScriptAtom::setUndefined(result);
    return out;
  }
  // The clip's commands, one a line; "none" without a command list.
  std::string commands() {
    SObject* node = clipNode();
    // A clip without a list and a clip with an empty list give different texts. The cases use this
    // to tell a native that never touched the drawing from one that made the list but added
    // nothing.
    GraphicsCommandList* list = node ? node->props().graphics : nullptr;
    if (!list) return "none";
    std::string out;
    for (int32_t i = 0; i < list->count(); ++i) out += (i ? "\n" : "") + commandText(*list, list->command(i));
    return out;
  }
  // The last command, the list cleared after it.
  std::string lastCommand() {
    // The text is taken before the clear, which empties the list but leaves it in place. After
    // this call the next command is therefore the only one, and a dropped command cannot be
    // mistaken for an earlier one.
    const std::string all = commands();
    const size_t at = all.rfind('\n');
    clear();
    return at == std::string::npos ? all : all.substr(at + 1);
  }
  void clear() { draw(kClear); }

  ScriptAtom undefined() { return ScriptAtom(); }
  ScriptAtom null() { return ScriptAtom{classic::kAtomNull}; }
  // An Array of the values, held for the case.
  ScriptObject* array(std::vector<ScriptAtom> values) {
    // The array is held before the values are pushed, so it stays reachable while pushing
    // allocates.
    ScriptObject* a = hold(m_calls->natives()->newArray());
    // The loop takes references so that the reset reaches the atoms in the vector; each one is
    // reset after the array has received its value.
    for (ScriptAtom& v : values) {
      a->pushValue(v, 0);
      ScriptAtom::setUndefined(v);
    }
    return a;
  }
  ScriptObject* numberArray(std::vector<double> values) {
    std::vector<ScriptAtom> atoms;
    for (double v : values) atoms.push_back(number(v));
    return array(std::move(atoms));
  }
};

TEST_F(ClassicDrawingPlay, PathsTruncatePixelsToTwips) {
  start(8);
  run([&] {
    EXPECT_EQ(commands(), "none");
    draw(kMoveTo, {number(5)});
    EXPECT_EQ(commands(), "") << "too few arguments: only the list is made";
    draw(kMoveTo, {number(5), number(6)});
    EXPECT_EQ(lastCommand(), "move 100 120");
    // Strings are converted to numbers in a version 8 movie: 2.5 pixels make 50 twips.
    draw(kLineTo, {text("10"), text("2.5")});
    EXPECT_EQ(lastCommand(), "line 200 50");
    draw(kLineTo, {undefined(), number(5)});
    EXPECT_EQ(lastCommand(), "line 0 100");
    // Truncation goes toward zero: -0.07 * 20 = -1.4 gives -1, where rounding down would give -2,
    // and 0.99 * 20 = 19.8 gives 19.
    draw(kLineTo, {number(-0.07), number(0.99)});
    EXPECT_EQ(lastCommand(), "line -1 19");
    // Infinity saturates at the largest 32-bit integer, and NaN becomes 0.
    draw(kLineTo, {number(INFINITY), number(NAN)});
    EXPECT_EQ(lastCommand(), "line 2147483647 0");
    // Three of the four coordinates are not enough, and no partial curve is written.
    draw(kCurveTo, {number(1), number(2), number(3)});
    EXPECT_EQ(commands(), "");
    draw(kCurveTo, {number(1), number(2), number(3), number(-0.99)});
    EXPECT_EQ(lastCommand(), "curve 20 40 60 -19");
    draw(kEndFill);
    EXPECT_EQ(lastCommand(), "end");
    // An index that draws nothing and two outside the table leave the list as it was.
    draw(kNothing, {number(1)});
    draw(14);
    draw(-1);
    EXPECT_EQ(commands(), "");
    // A receiver that is no clip draws nothing anywhere.
    ScriptObject* plain = newObject();
    draw(kLineTo, {number(1), number(1)}, plain);
    EXPECT_EQ(commands(), "");
  });
}

// createEmptyMovieClip (index 0) places an empty child clip of the
// receiver at the script depth, named as asked.
TEST_F(ClassicDrawingPlay, CreateEmptyMovieClipPlacesAChild) {
  start(8);
  run([&] {
    draw(0, {text("fresh"), number(3)});
    SObject* child = nullptr;
    // Script depths are stored with 16384 added, so script depth 3 is found at 16387 in the
    // display list.
    for (SObject* node = clipNode()->firstChild(); node; node = node->nextSibling())
      if (node->depth() == 3 + 16384) child = node;
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->timeline(), nullptr);
    // Without a depth no clip is placed, so the child from the first call remains the single one.
    draw(0, {text("short")});
    int32_t children = 0;
    for (SObject* node = clipNode()->firstChild(); node; node = node->nextSibling()) ++children;
    EXPECT_EQ(children, 1) << "one argument places nothing";
  });
}

TEST_F(ClassicDrawingPlay, SolidFillsByVersion) {
  // Version 7 truncates the percentage first, 50 * 255 = 12750, while version 8 truncates the
  // product, 50.5 * 255 = 12877.5, to 12877. Both limit 150 to 100; version 8 also turns -5 and
  // NaN into 0.
  const struct {
    int32_t version;
    double alpha;
    const char* command;
  } alphas[] = {{7, 50.5, "fill 0xFF0000 12750 off 0"}, {8, 50.5, "fill 0xFF0000 12877 off 0"},
                {8, 150, "fill 0xFF0000 25500 off 0"},  {8, -5, "fill 0xFF0000 0 off 0"},
                {8, NAN, "fill 0xFF0000 0 off 0"},      {7, 150, "fill 0xFF0000 25500 off 0"}};
  for (const auto& a : alphas) {
    start(a.version);
    run([&] {
      draw(kBeginFill, {number(0xFF0000), number(a.alpha)});
      EXPECT_EQ(lastCommand(), a.command) << a.version << " " << a.alpha;
    });
  }
  start(8);
  run([&] {
    // A missing or undefined colour still writes a command, but one marked off, with white as its
    // colour. An alpha given beside it is kept: 40 * 255 = 10200.
    draw(kBeginFill);
    EXPECT_EQ(lastCommand(), "fill 0xFFFFFF 25500 off 1");
    draw(kBeginFill, {undefined()});
    EXPECT_EQ(lastCommand(), "fill 0xFFFFFF 25500 off 1");
    draw(kBeginFill, {undefined(), number(40)});
    EXPECT_EQ(lastCommand(), "fill 0xFFFFFF 10200 off 1");
    // Null counts as the number 0 and gives a black fill that is on, unlike undefined.
    draw(kBeginFill, {null()});
    EXPECT_EQ(lastCommand(), "fill 0x0 25500 off 0");
    // Text that is no number becomes NaN, which is an alpha of 0 and not the default of 100.
    draw(kBeginFill, {number(0xFF0000), text("abc")});
    EXPECT_EQ(lastCommand(), "fill 0xFF0000 0 off 0");
  });
}

TEST_F(ClassicDrawingPlay, LineStylesAndTheirVersion8Options) {
  start(8);
  run([&] {
    // A missing or undefined thickness turns the line off but still records one pixel, 20 twips,
    // and any colour that was given.
    draw(kLineStyle);
    EXPECT_EQ(lastCommand(), "style 20 0x0 25500 off 1 options 0x0 miter 0");
    draw(kLineStyle, {undefined(), number(0xFF0000)});
    EXPECT_EQ(lastCommand(), "style 20 0xFF0000 25500 off 1 options 0x0 miter 0");
    const struct {
      double thickness;
      int32_t twips;
    } widths[] = {{0, 0}, {2.9, 40}, {300, 5100}, {-2, 0}, {NAN, 0}};
    // Thickness is cut to whole pixels before it becomes twips, unlike coordinates: 2.9 gives 2 *
    // 20 = 40. It is limited to 0 through 255 pixels, so 300 gives 5100.
    for (const auto& w : widths) {
      draw(kLineStyle, {number(w.thickness)});
      EXPECT_EQ(lastCommand(), "style " + std::to_string(w.twips) + " 0x0 25500 off 0 options 0x0 miter 0")
          << w.thickness;
    }
    // The option bits add up from the arguments: 0x280 for square caps, 0x20 for miter joints, 0x6
    // for no scaling and 0x1 for the true flag make 0x2A7. The miter limit is 10 * 256 = 2560.
    draw(kLineStyle, {number(1), number(0), number(50.5), ScriptAtom{classic::kAtomTrue}, text("none"),
                      text("square"), text("miter"), number(10)});
    EXPECT_EQ(lastCommand(), "style 20 0x0 12877 off 0 options 0x2A7 miter 2560");
    // The words are matched by case, so "NONE" and "Square" count as the defaults. The miter limit
    // is 3 when left out and 0 for other joints. It wraps at 256 and is at least 1: 300 becomes
    // 44, or 11264, while 256 becomes 0 and is raised to 1.
    const struct {
      std::vector<std::string> words;  // scale mode, caps, joints
      double miter;                    // NaN: no eighth argument
      const char* tail;
    } options[] = {
        {{"normal", "round", "miter"}, NAN, "options 0x20 miter 768"},
        {{"NONE", "Square", "round"}, 10, "options 0x0 miter 0"},
        {{"vertical", "none", "miter"}, 0.5, "options 0x162 miter 256"},
        {{"horizontal", "none", "miter"}, 256, "options 0x164 miter 256"},
        {{"none", "none", "miter"}, 300, "options 0x166 miter 11264"},
        {{"none", "none", "bevel"}, 10, "options 0x156 miter 0"},
    };
    for (const auto& o : options) {
      // Built anew for each row because draw() takes the atoms over. NaN in the table means that
      // the argument is left out, not that NaN is passed.
      std::vector<ScriptAtom> args = {number(1), number(0), number(100), ScriptAtom{classic::kAtomFalse}};
      for (const std::string& w : o.words) args.push_back(text(w));
      if (!std::isnan(o.miter)) args.push_back(number(o.miter));
      draw(kLineStyle, std::move(args));
      EXPECT_EQ(lastCommand(), std::string("style 20 0x0 25500 off 0 ") + o.tail)
          << o.words[2] << " " << o.miter;
    }
  });
  // A version 7 movie uses the first three arguments and ignores the rest, so options and miter
  // limit stay 0. Alpha follows the older truncation, 50 * 255.
  start(7);
  run([&] {
    draw(kLineStyle, {number(1), number(0), number(50.5), ScriptAtom{classic::kAtomTrue}, text("none"),
                      text("square"), text("miter"), number(10)});
    EXPECT_EQ(lastCommand(), "style 20 0x0 12750 off 0 options 0x0 miter 0");
  });
}

TEST_F(ClassicDrawingPlay, BitmapFillMatrices) {
  start(8);
  run([&] {
    // A bitmap-data object (kind 27) of 4 by 4 pixels.
    ScriptObject* bitmap = newObject();
    render::BitmapDataCore* core = render::BitmapDataCore::createForBitmapData(
        clipNode()->host()->playerRole().rasterPlayer(), 4, 4, true, 0);
    // The core goes to the script object together with the function that releases it, so the case
    // does not free it itself.
    bitmap->replaceNativeData(classic::kBitmapDataObjectKind, core, classic::releaseBitmapCore);
    // Without a matrix one bitmap pixel covers one stage pixel, which is a scale of 20 in twips.
    // Repeating is on and smoothing off by default.
    draw(kBeginBitmapFill, {objectAtom(bitmap)});
    EXPECT_EQ(lastCommand(), "bitmap repeat 1 smooth 0 [20 0 0 20 0 0 float]");
    // A matrix object that lacks some of its fields is passed over as a whole: the a of 2 is not
    // picked up, and the default matrix is used.
    draw(kBeginBitmapFill, {objectAtom(bitmap), objectAtom(numbers({{"a", 2}}))});
    EXPECT_EQ(lastCommand(), "bitmap repeat 1 smooth 0 [20 0 0 20 0 0 float]");
    ScriptObject* m = numbers({{"a", 2}, {"b", 0}, {"c", 0}, {"d", 2}, {"tx", 10}, {"ty", 5}});
    // The matrix is scaled to twips throughout: 2 * 20 = 40 for the coefficients, 10 * 20 = 200
    // and 5 * 20 = 100 for the translation.
    draw(kBeginBitmapFill, {objectAtom(bitmap), objectAtom(m), ScriptAtom{classic::kAtomFalse},
                            ScriptAtom{classic::kAtomTrue}});
    EXPECT_EQ(lastCommand(), "bitmap repeat 0 smooth 1 [40 0 0 40 200 100 float]");
  });
  run([&] {
    draw(kBeginBitmapFill, {number(42)});
    EXPECT_EQ(commands(), "");
  });
}

TEST_F(ClassicDrawingPlay, GradientArgumentsStopsAndFlags) {
  start(8);
  run([&] {
    ScriptObject* box = numbers({{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 10}, {"ty", 20}});
    // lastCommand() clears the list after each gradient, so an argument list that is refused
    // leaves no command text at all.
    const auto gradient = [&](std::vector<ScriptAtom> args) {
      draw(kBeginGradientFill, std::move(args));
      return lastCommand();
    };
    // Functions and not values, because each call to draw() uses up its atoms; every gradient gets
    // arrays of its own.
    const auto colours = [&] { return objectAtom(numberArray({0xFF0000, 0x0000FF})); };
    const auto alphas = [&] { return objectAtom(numberArray({100, 50})); };
    const auto ratios = [&] { return objectAtom(numberArray({0, 255})); };
    // A missing or undefined type writes a gradient that is off, with no stops. A null type, tried
    // below, writes no command.
    EXPECT_EQ(gradient({}), "gradient kind 0 line 0 off 1 flags 0x0 [0 0 0 0 0 0 fixed] stops");
    EXPECT_EQ(gradient({undefined(), number(1)}),
              "gradient kind 0 line 0 off 1 flags 0x0 [0 0 0 0 0 0 fixed] stops");
    EXPECT_EQ(gradient({null(), colours(), alphas(), ratios(), objectAtom(box)}), "");
    EXPECT_EQ(gradient({text("Linear"), colours(), alphas(), ratios(), objectAtom(box)}), "");
    // Alpha percentages become bytes by truncation: 50 percent of 255 is 127.5, which gives 0x7F.
    // The plain matrix keeps its coefficients, and its translation becomes twips.
    EXPECT_EQ(
        gradient({text("linear"), colours(), alphas(), ratios(), objectAtom(box)}),
        "gradient kind 1 line 0 off 0 flags 0x0 [1 0 0 1 200 400 float] stops 0:0xFFFF0000 255:0x7F0000FF");
    EXPECT_EQ(gradient({text("linear"), colours(), alphas(), objectAtom(numberArray({0})), objectAtom(box)}),
              "")
        << "lengths 2, 2, 1";
    EXPECT_EQ(gradient({text("linear"), colours(), alphas(), ratios(), number(3)}), "");
    EXPECT_EQ(
        gradient({text("linear"), colours(), alphas(), objectAtom(numberArray({0, 256})), objectAtom(box)}),
        "")
        << "a ratio of 256 drops the command";
    // Alphas are limited to 0 through 100, so 150 gives 0xFF and -20 gives 0. The second stop is
    // thus blue with zero alpha, printed without leading zeros as 0xFF.
    EXPECT_EQ(gradient({text("linear"), colours(), objectAtom(numberArray({150, -20})), ratios(),
                        objectAtom(box), text("reflect"), text("linearRGB")}),
              "gradient kind 1 line 0 off 0 flags 0xA00 [1 0 0 1 200 400 float] stops 0:0xFFFF0000 255:0xFF")
        << "with reflect and linearRGB";
    // The focal point is limited to 1 and stored as 255ths in the low flag bits, so 1.5 gives
    // 0xFF. The unknown words "x" and "y" add no flags.
    EXPECT_EQ(
        gradient({text("radial"), colours(), alphas(), ratios(), objectAtom(box), text("x"), text("y"),
                  number(1.5)}),
        "gradient kind 0 line 0 off 0 flags 0xFF [1 0 0 1 200 400 float] stops 0:0xFFFF0000 255:0x7F0000FF");
    // -0.5 * 255 = -127.5 is cut to -127, which is 0x181 in nine bits. "Reflect" with a capital
    // sets no flag.
    EXPECT_EQ(
        gradient({text("radial"), colours(), alphas(), ratios(), objectAtom(box), text("Reflect"), text("y"),
                  number(-0.5)}),
        "gradient kind 0 line 0 off 0 flags 0x181 [1 0 0 1 200 400 float] stops 0:0xFFFF0000 255:0x7F0000FF");
    // A linear gradient has no focal point, so the 1.5 leaves no trace and the flags hold the
    // repeat bit alone.
    EXPECT_EQ(gradient({text("linear"), colours(), alphas(), ratios(), objectAtom(box), text("repeat"),
                        text("rgb"), number(1.5)}),
              "gradient kind 1 line 0 off 0 flags 0x1000 [1 0 0 1 200 400 float] stops 0:0xFFFF0000 "
              "255:0x7F0000FF");
    EXPECT_EQ(gradient({text("linear"), colours(), alphas(), ratios(), objectAtom(box), text("x"), text("y"),
                        number(1), number(1)}),
              "")
        << "nine arguments";
    // A hole below the length reads as undefined: colour 0.
    ScriptObject* holed = numberArray({0xFF0000, 0x00FF00, 0x0000FF});
    // Deleting the middle element leaves the length at 3, so it still agrees with the other two
    // arrays and the stop is kept.
    holed->deleteVariable(m_calls->nameAtom("1"));
    EXPECT_EQ(
        gradient({text("linear"), objectAtom(holed), objectAtom(numberArray({100, 100, 100})),
                  objectAtom(numberArray({0, 128, 255})), objectAtom(box)}),
        "gradient kind 1 line 0 off 0 flags 0x0 [1 0 0 1 200 400 float] stops 0:0xFFFF0000 128:0xFF000000 "
        "255:0xFF0000FF");
    // Plain objects with a "length" of -3: a gradient of no stops.
    ScriptObject* none = numbers({{"length", -3}});
    EXPECT_EQ(
        gradient({text("linear"), objectAtom(none), objectAtom(none), objectAtom(none), objectAtom(box)}),
        "gradient kind 1 line 0 off 0 flags 0x0 [1 0 0 1 200 400 float] stops");
    // And of a "length" of 2^31: a bounded read, at most 16 stops.
    ScriptObject* huge = numbers({{"length", 2147483648.0}});
    const std::string bounded =
        gradient({text("linear"), objectAtom(huge), objectAtom(huge), objectAtom(huge), objectAtom(box)});
    EXPECT_EQ(bounded.rfind("gradient kind 1", 0), 0u) << bounded;
    size_t stops = 0;
    // In this text colons appear in the stops alone, one between ratio and colour, so counting
    // them from there on counts the stops. Each search begins just past the last hit.
    for (size_t at = bounded.find(" stops"); (at = bounded.find(':', at + 1)) != std::string::npos;) ++stops;
    EXPECT_LE(stops, 16u) << bounded;
    draw(kLineGradientStyle, {text("linear"), colours(), alphas(), ratios(), objectAtom(box)});
    EXPECT_EQ(
        lastCommand(),
        "gradient kind 1 line 1 off 0 flags 0x0 [1 0 0 1 200 400 float] stops 0:0xFFFF0000 255:0x7F0000FF");
    // Twenty stops: the first 16.
    std::vector<double> twenty(20, 0x00FF00), twentyAlphas(20, 100), twentyRatios;
    for (int i = 0; i < 20; ++i) twentyRatios.push_back(i);
    const std::string sixteen =
        gradient({text("linear"), objectAtom(numberArray(twenty)), objectAtom(numberArray(twentyAlphas)),
                  objectAtom(numberArray(twentyRatios)), objectAtom(box)});
    EXPECT_NE(sixteen.find(" 15:0xFF00FF00"), std::string::npos) << sixteen;
    EXPECT_EQ(sixteen.find(" 16:"), std::string::npos) << sixteen;
  });
  start(7);
  run([&] {
    ScriptObject* box = numbers({{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 10}, {"ty", 20}});
    // 1.9e10 does not fit 32 bits and saturates at 0x7FFFFFFF, whose low 24 bits are white.
    // Wrapping around would leave another colour.
    std::vector<double> twenty(20, 1.9e10), twentyAlphas(20, 100), twentyRatios;
    for (int i = 0; i < 20; ++i) twentyRatios.push_back(i);
    std::vector<ScriptAtom> colours;
    for (double v : twenty) colours.push_back(number(v));
    // A string among the colours reads as 0 in version 7 and is not parsed, so stop 1 is black
    // between white neighbours.
    colours[1] = text("255");
    draw(kBeginGradientFill,
         {text("linear"), objectAtom(array(std::move(colours))), objectAtom(numberArray(twentyAlphas)),
          objectAtom(numberArray(twentyRatios)), objectAtom(box)});
    // Version 7 keeps eight stops, numbered 0 to 7 by their ratios, where version 8 keeps sixteen.
    const std::string eight = lastCommand();
    EXPECT_NE(eight.find(" 0:0xFFFFFFFF 1:0xFF000000 2:0xFFFFFFFF"), std::string::npos)
        << "saturated 1.9e10 and the string \"255\" as 0: " << eight;
    EXPECT_NE(eight.find(" 7:"), std::string::npos) << eight;
    EXPECT_EQ(eight.find(" 8:"), std::string::npos) << eight;
    EXPECT_NE(eight.find("fixed"), std::string::npos) << eight;
    // The arrays and the matrix are acceptable, so the sixth argument alone is what makes version
    // 7 drop the command.
    draw(kBeginGradientFill, {text("linear"), objectAtom(numberArray({1})), objectAtom(numberArray({1})),
                              objectAtom(numberArray({1})), objectAtom(box), text("reflect")});
    EXPECT_EQ(commands(), "") << "six arguments in a version 7 movie";
  });
}

TEST_F(ClassicDrawingPlay, GradientMatrixForms) {
  // A gradient square is 32768 twips wide, so a box 100 pixels wide scales by 2000 / 32768 =
  // 0.06103515625, and its centre at (50, 25) pixels gives the translation 1000, 500. The a, b, d,
  // e, g, h form scales alike: 4000 / 32768 = 0.1220703125. A missing field rejects the matrix,
  // while a "box" type on an object with plain matrix fields does not.
  const struct {
    int32_t version;
    std::vector<std::pair<const char*, double>> fields;
    // A null matrix marks the rotated box, whose coefficients are checked by tolerance and not as
    // text.
    const char* type;  // "matrixType", or null
    const char* matrix;
  } cases[] = {
      {8,
       {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}, {"r", 0}},
       "box",
       "[0.06103515625 0 0 0.030517578125 1000 500 float]"},
      {7,
       {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}, {"r", 0}},
       "box",
       "[0.06103515625 0 0 0.030517578125 1000 500 fixed]"},
      {8, {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}, {"r", 3.141592653589793 / 2}}, "box", nullptr},
      {8,
       {{"a", 200}, {"b", 0}, {"d", 0}, {"e", 200}, {"g", 100}, {"h", 100}},
       nullptr,
       "[0.1220703125 0 0 0.1220703125 2000 2000 float]"},
      {7,
       {{"a", 200}, {"b", 0}, {"d", 0}, {"e", 200}, {"g", 100}, {"h", 100}},
       nullptr,
       "[0.1220703125 0 0 0.1220703125 2000 2000 fixed]"},
      {8, {{"a", 200}, {"b", 0}, {"d", 0}, {"g", 100}, {"h", 100}}, nullptr, ""},
      {8, {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}}, "box", ""},
      {8, {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 50}, {"r", 0}}, "Box", ""},
      {8, {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 10}, {"ty", 20}}, "box", "[1 0 0 1 200 400 float]"},
  };
  for (const auto& c : cases) {
    start(c.version);
    run([&] {
      ScriptObject* m = numbers(c.fields);
      if (c.type) m->setVariable(m_calls->nameAtom("matrixType"), text(c.type), 0);
      draw(kBeginGradientFill, {text("linear"), objectAtom(numberArray({0})), objectAtom(numberArray({100})),
                                objectAtom(numberArray({0})), objectAtom(m)});
      const std::string got = lastCommand();
      if (!c.matrix) {
        // r = pi/2: the first axis spans the box height.
        SCOPED_TRACE(got);
        // The starting values differ from the expected ones, so a coefficient that was not read
        // could not pass by chance.
        float a = 1, b = 0, cc = 0, d = 1;
        ASSERT_EQ(
            std::sscanf(got.c_str(), "gradient kind 1 line 0 off 0 flags 0x0 [%g %g %g %g", &a, &b, &cc, &d),
            4);
        // The cosine of a rounded pi/2 is tiny but not 0, hence the tolerance. The other two are
        // 1000 / 32768 and -2000 / 32768, from the height and the width of the box.
        EXPECT_NEAR(a, 0, 1e-7);
        EXPECT_FLOAT_EQ(b, 0.030517578125f);
        EXPECT_FLOAT_EQ(cc, -0.06103515625f);
        EXPECT_NEAR(d, 0, 1e-7);
        return;
      }
      if (!*c.matrix) {
        EXPECT_EQ(got, "") << "rejected";
        return;
      }
      EXPECT_NE(got.find(c.matrix), std::string::npos) << got << " wants " << c.matrix;
    });
  }
}

TEST_F(ClassicDrawingPlay, Scale9GridByMovieVersion) {
  for (int32_t version : {8, 9}) {
    start(version);
    run([&] {
      SObject* node = clipNode();
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(draw(kGetGrid), "undefined");
      // Taken before the grid is set, so the check below sees a change of the flag and not just
      // its value: version 9 changes it and version 8 does not.
      const uint32_t flagsBefore = node->flags() & kNotTimelineControlled;
      // Fractions are dropped before the change to twips: x is 10 * 20 = 200, and the right edge
      // is (10 + 100) * 20 = 2200.
      ScriptObject* grid = numbers({{"x", 10.5}, {"y", 0}, {"width", 100.75}, {"height", 50}});
      draw(kSetGrid, {objectAtom(grid)});
      const SRECT& r = node->props().scale9Grid;
      EXPECT_EQ(r.xmin, 200);
      EXPECT_EQ(r.xmax, 2200);
      EXPECT_EQ(r.ymin, 0);
      EXPECT_EQ(r.ymax, 1000);
      EXPECT_EQ((node->flags() & kNotTimelineControlled) != flagsBefore, version == 9) << version;
      EXPECT_EQ(commands(), "none") << "the grid makes no command list";
      // Read back in whole pixels.
      ScriptAtom read = callClassicNative(*side, kDrawing, kGetGrid, clip(), {});
      ScriptObject* rect = classic::objectOfAtom(read);
      ASSERT_NE(rect, nullptr);
      const std::pair<const char*, double> kPixels[] = {{"x", 10}, {"y", 0}, {"width", 100}, {"height", 50}};
      for (const auto& [name, pixels] : kPixels) {
        classic::ScriptProperty* p = rect->findVariableNamed(name);
        // A missing field counts as -1, which none of the expected values is, so it fails the
        // comparison without a null access.
        EXPECT_EQ(p ? p->valueAtom().numberValue() : -1, pixels) << name;
      }
      ScriptAtom::setUndefined(read);
      draw(kSetGrid, {objectAtom(numbers({{"x", 0}, {"y", 0}, {"width", -5}, {"height", 50}}))});
      EXPECT_EQ(node->props().scale9Grid.xmin, kEmptyCoord) << "a negative width is no grid";
      // Sets a valid grid again first; otherwise the empty grid left by the negative width would
      // hide whether a number clears it.
      draw(kSetGrid, {objectAtom(grid)});
      draw(kSetGrid, {number(3)});
      EXPECT_EQ(node->props().scale9Grid.xmin, kEmptyCoord);
    });
  }
}

// A clip drawn by script: a red square filled through lines and a blue
// rectangle through a curve-free path with a fill, both on whole pixels,
// against rsvg-convert's drawing of the same shapes.
TEST_F(ClassicDrawingPlay, DrawnClipMatchesRsvgConvert) {
  start(8);
  run([&] {
    draw(kBeginFill, {number(0xCC2200), number(100)});
    draw(kMoveTo, {number(0), number(0)});
    draw(kLineTo, {number(30), number(0)});
    draw(kLineTo, {number(30), number(30)});
    draw(kLineTo, {number(0), number(30)});
    draw(kLineTo, {number(0), number(0)});
    draw(kEndFill);
    // Without an alpha argument the fill is fully opaque, which matches the plain SVG colour.
    draw(kBeginFill, {number(0x2255AA)});
    // Three lines leave the left side open. The fill closes it, so the shape equals the 50 by 50
    // rectangle of the reference.
    draw(kMoveTo, {number(40), number(10)});
    draw(kLineTo, {number(90), number(10)});
    draw(kLineTo, {number(90), number(60)});
    draw(kLineTo, {number(40), number(60)});
    draw(kEndFill);
  });
  // The script calls just fill the command list; a frame has to be played afterwards for the
  // shapes to reach the picture.
  ASSERT_TRUE(played->playFrame());
  const std::string folder = makeTestFolder("classic-drawing");
  std::string error;
  // The frame number 1 decides the name frame-0001.png, which the comparison below opens.
  ASSERT_TRUE(plumohost::writeFrame(*played->frame(), folder, 1, &error)) << error;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the converter reads it. Stage size and clip offset must equal those of drawingMovie().
  std::ofstream(folder + "/drawn.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
      << "<rect width='100%' height='100%' fill='white'/>"
      << "<g transform='translate(" << kClipX << " " << kClipY << ")'>"
      << "<rect x='0' y='0' width='30' height='30' fill='#cc2200'/>"
      << "<rect x='40' y='10' width='50' height='50' fill='#2255aa'/></g></svg>";
  const std::string reference = folder + "/drawn.png";
  ASSERT_EQ(
      std::system(
          (std::string(PLUMO_RSVG_CONVERT) + " '" + folder + "/drawn.svg' -o '" + reference + "'").c_str()),
      0);
  // No tolerance is needed, because all edges lie on whole pixels and neither renderer has partly
  // covered pixels to blend.
  EXPECT_EQ(host::test::pixelsApart(folder + "/frame-0001.png", reference), 0);
  // After a failure the folder stays, with the frame, the SVG and its rendering there to compare.
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace classic_drawing_play
}  // namespace player::test
