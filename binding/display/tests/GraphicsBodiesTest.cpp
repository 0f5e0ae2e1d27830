// The graphics data records and Graphics' compiled members on a player
// core over a test display list: every mode property's table (accepted
// texts, case, null, the old value kept), the constructors' checks in
// order, GraphicsPath's command and data walk, and drawCircle, drawEllipse
// and drawGraphicsData against the direct native calls, command word for
// command word.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "base/MathUtils.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/GraphicsData.h"
#include "binding/display/GraphicsClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "player/display/GraphicsCommandList.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora::test {
namespace {

using base::kNaN;

// Graphics calls are checked by recording: each test draws into a new Graphics object and compares
// the words of its command list with those of a second object driven by direct native calls. The
// data records are built and read through script constructors and public properties, so their
// defaults, checks and stored values are seen as a script sees them. Because drawGraphicsData
// replays such records, the expected native calls must spell out every default a record fills in.
// Bodies run inside run, and refusal or error turns a thrown script error into text.
class GraphicsBodiesTest : public DisplayTest {
 protected:
  // Every call makes a new container with its own Graphics, so each command list starts without
  // earlier drawing and two lists can be compared whole.
  GraphicsObject* graphics() { return pin(createGraphicsFor(object<ContainerObject>())); }
  // Every word of every command, in order.
  static std::vector<uint32_t> words(GraphicsObject* g) {
    std::vector<uint32_t> out;
    const player::GraphicsCommandList* list = g->displayObject()->props().graphics;
    // A display object that has no command list yet gives an empty result, because the null check
    // is part of the loop condition.
    for (int32_t i = 0; list && i < list->count(); ++i) {
      const uint32_t* c = list->command(i);
      // Bits 8 to 15 of a command's first word hold its length in words, the first word included:
      // a first word of 0x0300 copies three words, itself and two more.
      out.insert(out.end(), c, c + ((c[0] >> 8) & 0xFF));
    }
    return out;
  }
  ScriptObject* record(uint32_t classId) {
    return pin(top->constructWithSignature(top->getClassById(classId)));
  }
  Atom get(ScriptObject* o, const char* name) { return top->getPublicProperty(o->asAtom(), name); }
  std::string textOf(Atom value) { return atomIsNull(value) ? "null" : text(atomToString(core, value)); }
  void set(ScriptObject* o, const char* name, Atom value) {
    top->setPublicProperty(o->asAtom(), name, value);
  }
  Atom s(const char* text) { return str(text)->asAtom(); }
  // The values of a numeric vector, as Numbers.
  std::vector<double> values(Atom vector) {
    std::vector<double> out;
    auto* v = static_cast<ScriptObject*>(atomPtr(vector));
    // The length and entries are read through general property access, so the same helper serves
    // the int vector of commands and the Number vector of coordinates.
    const uint32_t n = atomToUint32(top->getPublicProperty(vector, "length"));
    for (uint32_t i = 0; i < n; ++i) out.push_back(atomToNumber(v->getUintProperty(i)));
    return out;
  }
  // A Vector.<IGraphicsData> of the records (null entries allowed).
  ScriptObject* records(std::initializer_list<ScriptObject*> list) {
    auto* vectorClass = static_cast<VectorClass*>(top->resolveBuiltinClass(kVectorClassId));
    // The vector starts with length 0 and grows by one with each entry. The index must therefore
    // rise without gaps, which is why a null record is written as a null atom and not skipped.
    ObjectVectorObject* v = pin(vectorClass->newVector(top->getClassById(p::cls::IGraphicsData), 0));
    uint32_t i = 0;
    for (ScriptObject* r : list) v->setUintProperty(i++, r ? r->asAtom() : kNullObjectAtom);
    return v;
  }
  // The error of fn without the empty message arguments' separators.
  std::string refusal(base::test::BodyRef fn) {
    // Only separators at the end are dropped: "2008:type||" becomes "2008:type", while any between
    // two arguments stay.
    std::string e = error(fn);
    while (!e.empty() && e.back() == '|') e.pop_back();
    return e;
  }
  void drawGraphicsData(GraphicsObject* g, ScriptObject* list) {
    top->callMethodWithSignature(g->asAtom(), "drawGraphicsData", list);
  }
};

TEST_F(GraphicsBodiesTest, ModePropertiesAcceptTheirTableOnlyAndKeepTheOldValue) {
  // The order of the accepted texts matters: the last one is still in force when the refusals
  // begin, and the test expects to read it back after each of them. For winding that is "nonZero".
  const struct {
    uint32_t classId;
    const char* property;
    std::vector<const char*> accepted;
    const char* refused;  // a near miss by case
  } cases[] = {
      {p::cls::GraphicsPath, "winding", {"evenOdd", "nonZero"}, "NonZero"},
      {p::cls::GraphicsTrianglePath, "culling", {"none", "positive", "negative"}, "None"},
      {p::cls::GraphicsGradientFill, "type", {"linear", "radial"}, "Linear"},
      {p::cls::GraphicsGradientFill, "spreadMethod", {"none", "pad", "reflect", "repeat"}, "PAD"},
      {p::cls::GraphicsGradientFill, "interpolationMethod", {"linearRGB", "rgb"}, "linearrgb"},
      {p::cls::GraphicsStroke, "scaleMode", {"normal", "none", "vertical", "horizontal"}, "NORMAL"},
      {p::cls::GraphicsStroke, "caps", {"none", "round", "square"}, "Round"},
      {p::cls::GraphicsStroke, "joints", {"bevel", "miter", "round"}, "Miter"},
  };
  run([&] {
    for (const auto& c : cases) {
      ScriptObject* r = record(c.classId);
      for (const char* value : c.accepted) {
        set(r, c.property, s(value));
        EXPECT_EQ(textOf(get(r, c.property)), value) << c.property;
      }
      const std::string refused = std::string("ArgumentError 2008: 2008:") + c.property;
      for (Atom bad : {s(c.refused), kNullStringAtom, s("")}) {
        EXPECT_EQ(refusal([&] { set(r, c.property, bad); }), refused) << c.property << " " << textOf(bad);
        EXPECT_EQ(textOf(get(r, c.property)), c.accepted.back()) << "kept";
      }
    }
  });
}

TEST_F(GraphicsBodiesTest, ConstructorsStoreTheirArgumentsAndCheckInOrder) {
  run([&] {
    ScriptObject* stroke = record(p::cls::GraphicsStroke);
    // NaN equals nothing, itself included, so the default thickness needs isnan where the other
    // defaults can use a plain comparison.
    EXPECT_TRUE(std::isnan(atomToNumber(get(stroke, "thickness"))));
    EXPECT_EQ(get(stroke, "pixelHinting"), kFalseAtom);
    EXPECT_EQ(textOf(get(stroke, "scaleMode")), "normal");
    EXPECT_EQ(textOf(get(stroke, "caps")), "none");
    EXPECT_EQ(textOf(get(stroke, "joints")), "round");
    EXPECT_EQ(atomToNumber(get(stroke, "miterLimit")), 3);
    EXPECT_EQ(textOf(get(stroke, "fill")), "null");
    ClassClosure* strokeClass = top->getClassById(p::cls::GraphicsStroke);
    // Two arguments are wrong at once, so the property named in the error shows which check runs
    // first. In the next call scaleMode and caps are valid, which lets the check reach joints.
    EXPECT_EQ(refusal([&] { top->constructWithSignature(strokeClass, 1.0, false, "NORMAL", "bad"); }),
              "ArgumentError 2008: 2008:scaleMode")
        << "scaleMode is checked before caps";
    EXPECT_EQ(refusal([&] { top->constructWithSignature(strokeClass, 1.0, false, "none", "round", "x"); }),
              "ArgumentError 2008: 2008:joints");

    ClassClosure* gradient = top->getClassById(p::cls::GraphicsGradientFill);
    ScriptObject* none = nullptr;
    EXPECT_EQ(refusal([&] {
                // The signature is written out so that the last two arguments go in as raw null
                // atoms. The type is valid, so the spread method is the first to fail, although
                // the interpolation method is null too.
                top->constructWithSignature<"soooaa">(gradient, "linear", none, none, none,
                                                      AtomArgument{kNullObjectAtom},
                                                      AtomArgument{kNullObjectAtom});
              }),
              "ArgumentError 2008: 2008:spreadMethod")
        << "a null spread method converts to null";
    EXPECT_EQ(refusal([&] { top->constructWithSignature(gradient, "conic", none, none, none, none, "bad"); }),
              "ArgumentError 2008: 2008:type")
        << "type is checked first";
    // An array stands where the matrix belongs. The type "conic" is wrong as well, yet the
    // coercion error 1034 must win, since arguments are converted before the constructor's body
    // checks their values.
    EXPECT_EQ(error([&] {
                top->constructWithSignature(gradient, "conic", none, none, none, array({1}));
              }).substr(0, 14),
              "TypeError 1034")
        << "the matrix is coerced before any check";
    ScriptObject* fill = pin(top->constructWithSignature(gradient, "radial", none, none, none, none, "none"));
    EXPECT_EQ(textOf(get(fill, "spreadMethod")), "none");
    EXPECT_EQ(textOf(get(fill, "interpolationMethod")), "rgb");

    ClassClosure* path = top->getClassById(p::cls::GraphicsPath);
    EXPECT_EQ(textOf(get(pin(top->constructWithSignature(path, none, none, "nonZero")), "winding")),
              "nonZero");
    EXPECT_EQ(refusal([&] { top->constructWithSignature(path, none, none, "NonZero"); }),
              "ArgumentError 2008: 2008:winding");
    ScriptObject* v = numbers({1, 2});
    ScriptObject* i = ints({0});
    ScriptObject* triangles =
        pin(top->constructWithSignature(top->getClassById(p::cls::GraphicsTrianglePath), v, i));
    // Atoms are compared here, so the record must hold the very vectors it was given and not
    // copies of them.
    EXPECT_EQ(get(triangles, "vertices"), v->asAtom());
    EXPECT_EQ(get(triangles, "indices"), i->asAtom());
    EXPECT_EQ(textOf(get(triangles, "culling")), "none");
    ScriptObject* solid = record(p::cls::GraphicsSolidFill);
    EXPECT_EQ(atomToNumber(get(solid, "alpha")), 1);
    // The Boolean is read as a number, so the default of true shows as 1.
    EXPECT_EQ(atomToNumber(get(record(p::cls::GraphicsBitmapFill), "repeat")), 1);
  });
}

TEST_F(GraphicsBodiesTest, PathMethodsAppendCommandsAndCoordinates) {
  run([&] {
    ScriptObject* path = record(p::cls::GraphicsPath);
    const Atom self = path->asAtom();
    top->callMethodWithSignature(self, "moveTo", 1.0, 2.0);
    top->callMethodWithSignature(self, "wideLineTo", 3.0, 4.0);
    // The commands are 1 for moveTo, 2 for lineTo, 3 for curveTo, 4 for wideMoveTo and 5 for
    // wideLineTo. The wide forms put two zeros before their point, so each takes four numbers:
    // wideLineTo(3, 4) adds 0, 0, 3, 4.
    EXPECT_EQ(values(get(path, "commands")), (std::vector<double>{1, 5}));
    EXPECT_EQ(values(get(path, "data")), (std::vector<double>{1, 2, 0, 0, 3, 4}));
    set(path, "data", kNullObjectAtom);  // made again at the next call
    top->callMethodWithSignature(self, "curveTo", 1.0, 2.0, 3.0, 4.0);
    top->callMethodWithSignature(self, "lineTo", 5.0, 6.0);
    top->callMethodWithSignature(self, "wideMoveTo", 7.0, 8.0);
    // Clearing data leaves commands alone: the first two commands remain while their coordinates
    // are gone, so the two vectors no longer match in length.
    EXPECT_EQ(values(get(path, "commands")), (std::vector<double>{1, 5, 3, 2, 4}));
    EXPECT_EQ(values(get(path, "data")), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 7, 8}));
    // A fixed data vector refuses the coordinates after the command went in.
    ScriptObject* fixed = numbers({});
    set(fixed, "fixed", kTrueAtom);
    set(path, "data", fixed->asAtom());
    EXPECT_EQ(error([&] { top->callMethodWithSignature(self, "lineTo", 9.0, 9.0); }).substr(0, 15),
              "RangeError 1126");
    // The failed lineTo leaves its command 2 behind without coordinates, since the command is
    // appended before the data and is not taken back.
    EXPECT_EQ(values(get(path, "commands")), (std::vector<double>{1, 5, 3, 2, 4, 2}));
  });
}

TEST_F(GraphicsBodiesTest, FiguresAreTheirRoundRectangles) {
  run([&] {
    GraphicsObject* circle = graphics();
    GraphicsObject* rounded = graphics();
    top->callMethodWithSignature(circle->asAtom(), "drawCircle", 10.0, 20.0, 5.0);
    // The circle's box runs from centre minus radius: 10 - 5 = 5 and 20 - 5 = 15, with sides of 2
    // * 5 = 10. Corners as wide as the box turn it into a circle; the ellipse below likewise uses
    // its own 40 by 20 as the corner size.
    rounded->drawRoundRect(5, 15, 10, 10, 10, 10);
    // Without this check two empty lists would compare equal and the test would pass with nothing
    // drawn.
    EXPECT_FALSE(words(circle).empty());
    EXPECT_EQ(words(circle), words(rounded));
    GraphicsObject* ellipse = graphics();
    GraphicsObject* box = graphics();
    top->callMethodWithSignature(ellipse->asAtom(), "drawEllipse", 0.0, 0.0, 40.0, 20.0);
    box->drawRoundRect(0, 0, 40, 20, 40, 20);
    EXPECT_EQ(words(ellipse), words(box));
    EXPECT_EQ(refusal([&] { top->callMethodWithSignature(circle->asAtom(), "drawCircle", 0.0, 0.0, kNaN); }),
              "ArgumentError 2004: 2004:");
  });
}

TEST_F(GraphicsBodiesTest, DrawGraphicsDataMakesTheDirectCalls) {
  run([&] {
    ClassClosure* solidClass = top->getClassById(p::cls::GraphicsSolidFill);
    ScriptObject* solid = pin(top->constructWithSignature(solidClass, 0x336699u, 0.5));
    // One move and two lines use up the six numbers as three points. No winding is passed, so the
    // record's default has to match the "evenOdd" written out in the direct call.
    ScriptObject* path = pin(top->constructWithSignature(top->getClassById(p::cls::GraphicsPath),
                                                         ints({1, 2, 2}), numbers({0, 0, 10, 0, 10, 10})));
    ScriptObject* end = record(p::cls::GraphicsEndFill);
    GraphicsObject* replayed = graphics();
    drawGraphicsData(replayed, records({solid, nullptr, path, end}));
    GraphicsObject* direct = graphics();
    direct->beginFill(0x336699u, 0.5);
    direct->drawPath(ints({1, 2, 2}), numbers({0, 0, 10, 0, 10, 10}), str("evenOdd"));
    direct->endFill();
    EXPECT_FALSE(words(replayed).empty());
    EXPECT_EQ(words(replayed), words(direct)) << "fill, path (the null skipped), end";

    // A gradient fill and a stroke with a gradient: a line of colour 0 and
    // alpha 1, then the gradient line style.
    ClassClosure* gradientClass = top->getClassById(p::cls::GraphicsGradientFill);
    ArrayObject* colors = array({0xFF0000, 0x0000FF});
    ArrayObject* alphas = array({1, 0.5});
    ArrayObject* ratios = array({0, 255});
    // The matrix, spread method, interpolation method and focal point are left out here; the
    // direct calls below name the values they must default to: null, "pad", "rgb" and 0.
    ScriptObject* gradient =
        pin(top->constructWithSignature(gradientClass, "radial", colors, alphas, ratios));
    ScriptObject* stroke = record(p::cls::GraphicsStroke);
    set(stroke, "thickness", core->doubleToAtom(2));
    set(stroke, "fill", gradient->asAtom());
    GraphicsObject* g = graphics();
    drawGraphicsData(g, records({gradient, stroke}));
    GraphicsObject* d = graphics();
    d->beginGradientFill(str("radial"), colors, alphas, ratios, nullptr, str("pad"), str("rgb"), 0);
    // The plain line style has to come before the gradient one, as in the replay, because the
    // lists are compared in order. Its caps, joints and miter limit are the stroke record's
    // defaults.
    d->lineStyle(2, 0, 1, false, str("normal"), str("none"), str("round"), 3);
    d->lineGradientStyle(str("radial"), colors, alphas, ratios, nullptr, str("pad"), str("rgb"), 0);
    EXPECT_EQ(words(g), words(d));

    // A bitmap fill of a BitmapData made by script: its pixels come from
    // the display list's raster player.
    ScriptObject* pixels = pin(top->constructWithSignature(top->getClassById(p::cls::BitmapData), 2, 2));
    ScriptObject* bitmapFill =
        pin(top->constructWithSignature(top->getClassById(p::cls::GraphicsBitmapFill), pixels));
    GraphicsObject* tiled = graphics();
    drawGraphicsData(tiled, records({bitmapFill, path, end}));
    GraphicsObject* tiledDirect = graphics();
    tiledDirect->beginBitmapFill(pixels, nullptr, true, false);
    tiledDirect->drawPath(ints({1, 2, 2}), numbers({0, 0, 10, 0, 10, 10}), str("evenOdd"));
    tiledDirect->endFill();
    EXPECT_EQ(words(tiled), words(tiledDirect));

    // A stroke whose fill is null clears the line; one whose fill is a
    // GraphicsEndFill changes nothing; null drawGraphicsData draws nothing.
    GraphicsObject* lines = graphics();
    // The list in lines is used twice. It must still be empty after the GraphicsEndFill stroke and
    // the null list, or the last comparison would find more than the single line style.
    GraphicsObject* expected = graphics();
    set(stroke, "fill", end->asAtom());
    drawGraphicsData(lines, records({stroke}));
    drawGraphicsData(lines, nullptr);
    EXPECT_TRUE(words(lines).empty());
    set(stroke, "fill", kNullObjectAtom);
    drawGraphicsData(lines, records({stroke}));
    // The record's thickness is still 2, but a null fill makes the replay pass NaN, with null caps
    // and joints in place of the record's own.
    expected->lineStyle(kNaN, 0, 1, false, str("normal"), nullptr, nullptr, 3);
    EXPECT_EQ(words(lines), words(expected));
  });
}

TEST_F(GraphicsBodiesTest, AThrowingNativeStopsTheReplayWithEarlierRecordsDrawn) {
  run([&] {
    // Alpha is left out and defaults to 1, which is the value given to the direct beginFill below.
    ScriptObject* solid =
        pin(top->constructWithSignature(top->getClassById(p::cls::GraphicsSolidFill), 0xFFu));
    ScriptObject* path =
        pin(top->constructWithSignature(top->getClassById(p::cls::GraphicsPath), ints({1}), numbers({0, 0})));
    // beginBitmapFill refuses a fill without a bitmap.
    ScriptObject* bitmapFill = record(p::cls::GraphicsBitmapFill);
    GraphicsObject* g = graphics();
    // The error is caught here, outside the replay, so the Graphics can still be inspected
    // afterwards. The bad record sits between two good ones to show both sides: what came before
    // it stays, and what follows is never reached.
    const std::string raised = error([&] { drawGraphicsData(g, records({solid, bitmapFill, path})); });
    EXPECT_EQ(raised.substr(0, 14), "TypeError 2007");
    GraphicsObject* d = graphics();
    d->beginFill(0xFF, 1);
    EXPECT_EQ(words(g), words(d)) << "the fill before the refusal stays; the path after it is not drawn";
  });
}

}  // namespace
}  // namespace velmora::test
