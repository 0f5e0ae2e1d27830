// The drawing API natives on a node of the test display list: the words
// each native appends (units, rounding, flags), the errors and what they
// leave, the two rounded-rectangle outlines against a python3 evaluation of
// their formulas, paths, triangles, copyFrom and the shader fill's checks.
#include "base/tests/BodyRef.h"
#include "base/MathUtils.h"
#include "binding/display/GraphicsClasses.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/display/ShaderClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "player/display/tests/CairoReference.h"
#include "player/display/DrawState.h"
#include "player/display/GraphicsCommandList.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"

namespace velmora::test {
namespace {

using base::kNaN;

// The helpers below decode the raw words of a node's command list, so these tests pin the word
// layout as well as the drawing. In a command's first word the low byte is the kind, bits 8 to 15
// hold the number of words and bits 16 to 23 a flag byte.
class GraphicsClassesTest : public DisplayTest {
 protected:
  // A Graphics linked to a new node on no list.
  GraphicsObject* graphics() { return pin(createGraphicsFor(object<ContainerObject>())); }
  // Null until a native has made the list. The name hides the fixture's own list member, which is
  // why the painting test has to write DisplayTest::list.
  static player::GraphicsCommandList* list(GraphicsObject* g) { return g->displayObject()->props().graphics; }
  // Answers -1 for no list at all and 0 for an empty one. Several tests depend on that difference
  // to show whether a native made the list before it returned or threw.
  static int32_t count(GraphicsObject* g) { return list(g) ? list(g)->count() : -1; }
  // The words of the last command.
  static std::vector<uint32_t> last(GraphicsObject* g) {
    // Needs a list with at least one command; on an empty list the index would be -1.
    const uint32_t* c = list(g)->command(list(g)->count() - 1);
    // The words are copied out, so a result stays valid when later natives append to the list or
    // clear it.
    return {c, c + ((c[0] >> 8) & 0xFF)};
  }
  // The moves, lines and curves as "M x y", "L x y", "C cx cy ax ay".
  static std::vector<std::string> outline(GraphicsObject* g) {
    // Meant for lists of moves, lines and curves: a command of another kind would be read as two
    // fields and labelled "C". The words are unsigned, so each is cast back to int32_t to print
    // negative coordinates as such.
    std::vector<std::string> out;
    for (int32_t i = 0; i < list(g)->count(); ++i) {
      const uint32_t* c = list(g)->command(i);
      const int kind = int(c[0] & 0xFF);
      // A curve carries its control point before its anchor, hence four coordinates where a move
      // or a line has two.
      const int fields = kind == player::kCurveCommand ? 4 : 2;
      std::string line = kind == player::kMoveCommand ? "M" : kind == player::kLineCommand ? "L" : "C";
      for (int f = 1; f <= fields; ++f) line += " " + std::to_string(int32_t(c[f]));
      out.push_back(line);
    }
    return out;
  }
  // The first 18 characters of the error, "" when fn returned.
  std::string errorOf(base::test::BodyRef fn) { return error(fn).substr(0, 18); }
  // Fixes the colour at 0x123456 and alpha at 1, so that a test varies just the width, the joints
  // and the miter limit. A null joints name is passed on as null instead of being made into a
  // string.
  void lineStyle(GraphicsObject* g, double thickness, const char* joints = nullptr, double miter = 3) {
    g->lineStyle(thickness, 0x123456, 1.0, false, str("normal"), nullptr, joints ? str(joints) : nullptr,
                 miter);
  }
};

TEST_F(GraphicsClassesTest, LineStylesCarryWidthLimitAndNoLineByte) {
  run([&] {
    GraphicsObject* g = graphics();
    lineStyle(g, kNaN);  // lineStyle(): no line
    std::vector<uint32_t> c = last(g);
    EXPECT_EQ(c[0] & 0xFF, uint32_t(player::kLineStyleCommand));
    EXPECT_EQ((c[0] >> 16) & 0xFF, 1u) << "the no-line byte";
    // The width is 0 here, just as it is for a thickness of 0 in the table below. The byte checked
    // above is therefore what tells no line from a line of zero width.
    EXPECT_EQ(c[2] & 0xFFFF, 0u);
    // Widths are in twentieths of a pixel and held between 0 and 5100: 300 would be 6000 and is
    // cut to 5100, -4 becomes 0. A thickness of 2.5 gives 40, two whole pixels, and not 50. The
    // limit is in 256ths and is stored for "miter" joints alone: 0.5 is raised to 1 and gives 256,
    // 2.0 gives 512, while "bevel" with the same 2.0 stores 0.
    const struct {
      double thickness;
      const char* joints;
      double miter;
      uint32_t width, limit;
    } cases[] = {
        {0, nullptr, 3, 0, 0},    {300, nullptr, 3, 5100, 0}, {-4, nullptr, 3, 0, 0},
        {2.5, nullptr, 3, 40, 0}, {1, "miter", 0.5, 20, 256}, {1, "miter", 2.0, 20, 512},
        {1, "bevel", 2.0, 20, 0},
    };
    for (const auto& t : cases) {
      lineStyle(g, t.thickness, t.joints, t.miter);
      // Word 1 holds the miter limit in its low half and the style flags in its high half. Word 2
      // pairs the width with the alpha in the same way, and word 3 is the colour.
      c = last(g);
      EXPECT_EQ((c[0] >> 16) & 0xFF, 0u) << t.thickness;
      EXPECT_EQ(c[2] & 0xFFFF, t.width) << t.thickness;
      EXPECT_EQ(c[1] & 0xFFFF, t.limit) << t.thickness << " " << (t.joints ? t.joints : "");
      EXPECT_EQ(c[3], 0x123456u);
    }
    // Each style argument differs from the helper's here, so their bits are checked together in
    // one flag half-word.
    g->lineStyle(1, 0, 0.5, true, str("none"), str("square"), str("miter"), 3);
    c = last(g);
    EXPECT_EQ(c[1] >> 16, 0x1u | 0x6u | 0x280u | 0x20u) << "hinting, scale mode, caps and joints";
    // Full alpha is 25500, so 0.5 gives 12750.
    EXPECT_EQ(c[2] >> 16, 12750u) << "alpha 0.5";
  });
}

TEST_F(GraphicsClassesTest, SolidFillsMarkOpaqueWhiteAndScaleAlphas) {
  run([&] {
    GraphicsObject* g = graphics();
    EXPECT_EQ(count(g), -1) << "no list before the first native";
    // The colour has bits above the low 24 set; the stored word drops them and keeps 0xFFFFFF. The
    // marker in the low half of word 1 is 1 for this opaque white.
    g->beginFill(0xFFFFFFFFu, 1.0);
    std::vector<uint32_t> c = last(g);
    EXPECT_EQ(c[1] & 0xFFFF, 1u) << "marker";
    EXPECT_EQ(c[2], 0xFFFFFFu);
    EXPECT_EQ(c[1] >> 16, 25500u);
    g->beginFill(0xFF0000, 0.5);
    c = last(g);
    // Comparing the whole word also shows that the marker half is 0 for a half-transparent red:
    // 0.5 * 25500 = 12750 in the high half and nothing below it.
    EXPECT_EQ(c[1], 12750u << 16);
    EXPECT_EQ(c[2], 0xFF0000u);
    g->beginFill(0xFF, kNaN);
    EXPECT_EQ(last(g)[1] >> 16, 0u) << "a NaN alpha is 0";
    g->endFill();
    EXPECT_EQ(last(g)[0] & 0xFF, uint32_t(player::kEndFillCommand));
    // The list survives with no commands, giving 0, whereas copyFrom(nullptr) takes the list away
    // and gives -1.
    g->clear();
    EXPECT_EQ(count(g), 0) << "clear keeps an empty list";
  });
}

TEST_F(GraphicsClassesTest, GradientsCutCountsCheckArraysAndPackTheFocalRatio) {
  run([&] {
    GraphicsObject* g = graphics();
    // Word 2 of a gradient command is not the gradient itself but an index into the list's fill
    // data, where the stops and the matrix are kept.
    auto stops = [&](GraphicsObject* on) { return list(on)->fillData(last(on)[2]).stops; };
    // Twenty colours against a limit of sixteen. The excess is cut without an error.
    ArrayObject* twenty = array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    // With null ratios the stops are spread evenly over 0 to 255. Sixteen stops leave fifteen gaps
    // of 255 / 15 = 17, so the second stop is at 17 and the last at 255.
    g->beginGradientFill(str("linear"), twenty, nullptr, nullptr, nullptr, str("pad"), str("rgb"), 0);
    EXPECT_EQ(stops(g).numColors, 16);
    EXPECT_EQ(stops(g).ratios[15], 255);
    EXPECT_EQ(stops(g).ratios[1], 17) << "255 / 15 apart";
    EXPECT_EQ(list(g)->fillData(last(g)[2]).matrix.tx, 0);

    // A Graphics of its own is needed here: g has a list already, so it could not show that the
    // array lengths are checked before a list is made.
    GraphicsObject* mismatched = graphics();
    mismatched->beginGradientFill(str("linear"), array({1, 2}), array({1}), nullptr, nullptr, nullptr,
                                  nullptr, 0);
    EXPECT_EQ(count(mismatched), -1) << "mismatched alphas: nothing, not even a list";
    const int32_t before = count(g);
    // Ratios end at 255, so 256 is out of range. The call returns without an error and the
    // previous fill stays the last command.
    g->beginGradientFill(str("linear"), array({1, 2}), nullptr, array({0, 256}), nullptr, nullptr, nullptr,
                         0);
    EXPECT_EQ(count(g), before) << "a ratio of 256 appends nothing";

    // The focal ratio of 2 is held to 1 and stored as 255 in the low nine bits of word 4. The two
    // bits above it come from "reflect" and "linearRGB".
    g->beginGradientFill(str("radial"), array({1, 2}), nullptr, nullptr, nullptr, str("reflect"),
                         str("linearRGB"), 2);
    EXPECT_EQ(last(g)[4], 255u | 0x200u | 0x800u);
    EXPECT_EQ((last(g)[1] >> 16) & 0xFF, 0u) << "radial is type 0";
    // The ratio of -2 is held to -1, stored as -255. In nine bits that is 512 - 255 = 257, or
    // 0x101. The null interpolation adds no bit, so 0x1000 belongs to "repeat".
    g->lineGradientStyle(str("radial"), array({1}), nullptr, nullptr, nullptr, str("repeat"), nullptr, -2);
    EXPECT_EQ(last(g)[4], 0x101u | 0x1000u) << "-255 in 9 bits";
    // Line and fill gradients share one command layout, told apart by this byte of word 1. The
    // byte above it is the gradient type.
    EXPECT_EQ((last(g)[1] >> 8) & 0xFF, 1u) << "the line byte";
    // An empty array is not treated like a null one: null throws error 2007 below, empty is
    // accepted.
    g->beginGradientFill(str("linear"), array({}), nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(stops(g).numColors, 0) << "an empty colors array appends a fill of no colours";

    // A null argument and an unknown name are different errors: null gives TypeError 2007 with the
    // parameter's name, a name that is not a gradient type gives ArgumentError 2008.
    EXPECT_EQ(
        error([&] { g->beginGradientFill(nullptr, twenty, nullptr, nullptr, nullptr, nullptr, nullptr, 0); }),
        "TypeError 2007: 2007:type||");
    EXPECT_EQ(error([&] {
                g->beginGradientFill(str("linear"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
              }),
              "TypeError 2007: 2007:colors||");
    EXPECT_EQ(error([&] {
                g->beginGradientFill(str("conic"), twenty, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
              }),
              "ArgumentError 2008: 2008:type||");
  });
}

TEST_F(GraphicsClassesTest, SegmentsAndRectanglesRoundToTwipsTiesToEven) {
  run([&] {
    GraphicsObject* g = graphics();
    g->moveTo(0.025, kNaN);  // 0.5 twips: to even
    g->lineTo(0.075, 1);     // 1.5 twips
    // Whole pixels simply scale by 20, so control point (1, 2) becomes 20 40 and anchor (3, 4)
    // becomes 60 80.
    g->curveTo(1, 2, 3, 4);
    EXPECT_EQ(outline(g), (std::vector<std::string>{"M 0 0", "L 2 20", "C 20 40 60 80"}));
    g->clear();
    // A NaN position counts as 0, unlike a NaN size, which is refused further down. The outline
    // returns to its start with an explicit fourth line.
    g->drawRect(kNaN, kNaN, 10, 10);
    EXPECT_EQ(outline(g), (std::vector<std::string>{"M 0 0", "L 200 0", "L 200 200", "L 0 200", "L 0 0"}));
    g->clear();
    // The far corner is x + w and y + h without any swapping: 100 - 40 = 60 and 100 - 60 = 40, so
    // this rectangle runs the other way round.
    g->drawRect(5, 5, -2, -3);
    EXPECT_EQ(outline(g),
              (std::vector<std::string>{"M 100 100", "L 60 100", "L 60 40", "L 100 40", "L 100 100"}))
        << "negative sizes drawn unchanged";
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // three would have different types and the list could not be deduced. The NaN sits in the
    // width, the ellipse width and the height in turn.
    for (auto* call : {+[](GraphicsObject* o) { o->drawRect(0, 0, kNaN, 1); },
                       +[](GraphicsObject* o) { o->drawRoundRect(0, 0, 1, 1, kNaN, 1); },
                       +[](GraphicsObject* o) { o->drawRoundRectComplex(0, 0, 1, kNaN, 0, 0, 0, 0); }})
      EXPECT_EQ(errorOf([&] { call(g); }), "ArgumentError 2004");
    // The five commands are those of the negative rectangle drawn before the loop.
    EXPECT_EQ(count(g), 5) << "a refused rectangle appends nothing";
  });
}

// The outlines of drawRoundRect and drawRoundRectComplex against python3
// evaluating the same formulas in doubles (round() is ties-to-even).
TEST_F(GraphicsClassesTest, RoundedRectanglesFollowTheirFormulas) {
  // One call to compare. The arguments are in the order of the native's parameters, six for the
  // simple form and eight for the complex one, whose radii run top left, top right, bottom left,
  // bottom right.
  struct Case {
    bool complex;
    std::vector<double> args;  // pixels; the ellipse height of a simple one may be NaN
  };
  // Chosen to reach the branches of the formulas: a NaN ellipse height that copies the width, an
  // ellipse wider than its rectangle (60 cut to 40), a zero ellipse width, a negative width, radii
  // that do not fit (15 + 15 > 20, so 10 each), and radii that fit exactly (20 + 20 = 40), where
  // the straight sides vanish.
  const std::vector<Case> cases = {
      {false, {0, 0, 100, 50, 20, kNaN}},     {false, {10.5, 3.25, 40, 30, 60, 10}},
      {false, {0, 0, 100, 50, 0, 20}},        {false, {-5, -5, -30, 20, 10, 10}},
      {false, {1, 1, 30, 30, 30, 30}},        {true, {0, 0, 100, 50, 10, 20, 5, 0}},
      {true, {0, 0, 20, 20, 15, 15, 15, 15}}, {true, {1, 2, 30, 40, 0, 0, 0, 0}},
      {true, {0, 0, 40, 40, 20, 20, 20, 20}}, {true, {3.3, 7.7, 50, 10, 0, 8, 0, 8}},
  };
  // One text line per case: "S" for simple or "C" for complex, then the arguments separated by
  // spaces. Python's float() reads the "nan" spelling directly.
  std::string table;
  for (const Case& c : cases) {
    table += c.complex ? "C" : "S";
    for (double v : c.args) table += " " + (std::isnan(v) ? std::string("nan") : std::to_string(v));
    table += "\n";
  }
  // The script is handed to the shell inside single quotes, so it must not contain one. It prints
  // one line per case, with the commands spelled as outline() spells them and joined by
  // semicolons. For the first case x + w - rx = 2000 - 200 = 1800 and y + h - ry = 1000 - 200 =
  // 800, so its output starts with "M 2000 800".
  const std::string script = R"PY(
import sys, math
def out(cmds):
    print(";".join(cmds))
def r(v): return str(int(round(v)))
for line in sys.stdin.read().split("\n"):
    if not line: continue
    f = line.split(" "); kind = f[0]; a = [float(v) for v in f[1:]]
    cmds = []
    M = lambda x, y: cmds.append("M " + r(x) + " " + r(y))
    L = lambda x, y: cmds.append("L " + r(x) + " " + r(y))
    Q = lambda cx, cy, ax, ay: cmds.append("C " + r(cx) + " " + r(cy) + " " + r(ax) + " " + r(ay))
    if kind == "S":
        x, y, w, h, ew, eh = a
        if math.isnan(eh): eh = ew
        x, y, w, h, ew, eh = x * 20.0, y * 20.0, w * 20.0, h * 20.0, ew * 20.0, eh * 20.0
        if ew > w: ew = w
        if eh > h: eh = h
        c, s, k = 0.923879532511, 0.382683432365, 0.707106781187
        sq = eh == 0 or ew == 0
        rx = 0.0 if sq else ew * 0.5
        ry = 0.0 if sq else eh * 0.5
        qx, qy = rx / c, ry / c
        xr = x + w - rx; yb = y + h - ry; xl = x + rx; yt = y + ry
        R = xr + rx; B = yb + ry; Lf = xl - rx; T = yt - ry
        M(R, yb)
        if sq:
            L(xl, B); L(Lf, yt); L(xr, T); L(R, yb)
        else:
            Q(xr + c * qx, yb + s * qy, xr + k * rx, yb + k * ry); Q(xr + s * qx, yb + c * qy, xr, B); L(xl, B)
            Q(xl - s * qx, yb + c * qy, xl - k * rx, yb + k * ry); Q(xl - c * qx, yb + s * qy, Lf, yb); L(Lf, yt)
            Q(xl - c * qx, yt - s * qy, xl - k * rx, yt - k * ry); Q(xl - s * qx, yt - c * qy, xl, T); L(xr, T)
            Q(xr + s * qx, yt - c * qy, xr + k * rx, yt - k * ry); Q(xr + c * qx, yt - s * qy, R, yt); L(R, yb)
    else:
        x, y, w, h, tl, tr, bl, br = [v * 20.0 for v in a]
        if w < tl + tr: tl = tr = w * 0.5
        if w < bl + br: bl = br = w * 0.5
        if h < tl + bl: tl = bl = h * 0.5
        if h < tr + br: tr = br = h * 0.5
        R = x + w; B = y + h; k1 = 0.292893218813453; k2 = 0.585786437626905
        M(R, B - br)
        if br != 0: Q(R, B - k2 * br, R - k1 * br, B - k1 * br); Q(R - k2 * br, B, R - br, B)
        if round(R - br) != round(x + bl): L(x + bl, B)
        if bl != 0: Q(x + k2 * bl, B, x + k1 * bl, B - k1 * bl); Q(x, B - k2 * bl, x, B - bl)
        if round(B - bl) != round(y + tl): L(x, y + tl)
        if tl != 0: Q(x, y + k2 * tl, x + k1 * tl, y + k1 * tl); Q(x + k2 * tl, y, x + tl, y)
        if round(x + tl) != round(R - tr): L(R - tr, y)
        if tr != 0: Q(R - k2 * tr, y, R - k1 * tr, y + k1 * tr); Q(R, y + k2 * tr, R, y + tr)
        if round(y + tr) != round(B - br): L(R, B - br)
    out(cmds)
)PY";
  // The table serves as printf's format string, so it must stay free of percent signs and single
  // quotes; letters, digits, dots, minus signs and spaces are all it holds.
  const auto expected = base::test::runToolLines("printf '" + table + "' | python3 -c '" + script + "'");
  // Stops the test if the tool failed or printed too little, because the loop below indexes
  // expected by case number.
  ASSERT_EQ(expected.size(), cases.size());
  run([&] {
    for (size_t i = 0; i < cases.size(); ++i) {
      // A new Graphics for each case, so that outline() returns this shape alone.
      GraphicsObject* g = graphics();
      const std::vector<double>& a = cases[i].args;
      if (cases[i].complex) g->drawRoundRectComplex(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
      else g->drawRoundRect(a[0], a[1], a[2], a[3], a[4], a[5]);
      std::string got;
      for (const std::string& s : outline(g)) got += (got.empty() ? "" : ";") + s;
      EXPECT_EQ(got, expected[i]) << "case " << i;
    }
  });
}

TEST_F(GraphicsClassesTest, PathsCheckTheirDataAndContinueAnEvenOddRun) {
  run([&] {
    GraphicsObject* g = graphics();
    // Data without commands is accepted and ignored, while the errors below come from commands
    // whose data does not fit.
    g->drawPath(nullptr, numbers({1, 2}), nullptr);
    EXPECT_EQ(count(g), 0) << "the list is made even when nothing is drawn";
    // Two commands that take one point each need four numbers, and three are given.
    EXPECT_EQ(errorOf([&] { g->drawPath(ints({1, 2}), numbers({1, 2, 3}), nullptr); }), "ArgumentError 2004");
    EXPECT_EQ(error([&] {
                g->drawPath(ints({1}), numbers({1, 2}), str("inside"));
              }),
              "ArgumentError 2008: 2008:winding||");
    // Two commands are added by this call, because a path on an empty list gets a move in front of
    // it. The refused calls above added none, or the count of three would not hold.
    g->drawPath(ints({1, 2}), numbers({0, 0, 10, 10}), str("evenOdd"));
    // The null winding is stored as even-odd, which is what lets this path continue the run. Word
    // 5 is the winding and word 6 the mark of a continued run.
    g->drawPath(ints({1, 2}), numbers({5, 5, 20, 0}), nullptr);
    ASSERT_EQ(count(g), 3) << "one move and two paths";
    EXPECT_EQ(list(g)->command(0)[0] & 0xFF, uint32_t(player::kMoveCommand));
    EXPECT_EQ(list(g)->command(1)[6], 0u);
    EXPECT_EQ(list(g)->command(2)[6], 1u) << "the second continues the first";
    EXPECT_EQ(int32_t(list(g)->command(2)[5]), 1) << "even-odd";
    g->drawPath(ints({1, 2}), numbers({0, 0, 1, 1}), str("nonZero"));
    EXPECT_EQ(int32_t(last(g)[5]), 2);
  });
}

TEST_F(GraphicsClassesTest, TrianglesCheckTheirCounts) {
  run([&] {
    GraphicsObject* g = graphics();
    // Without indices each three points form a triangle, so these twelve numbers are six points
    // and two triangles.
    g->drawTriangles(numbers({0, 0, 10, 0, 0, 10, 10, 10, 20, 10, 10, 20}), nullptr, nullptr, nullptr);
    EXPECT_EQ(last(g)[0] & 0xFF, uint32_t(player::kTrianglesCommand));
    const int32_t drawn = count(g);
    // Ten numbers are five points: not a multiple of three, so refused without indices, yet usable
    // once indices pick three of them.
    ScriptObject* ten = numbers({0, 0, 10, 0, 0, 10, 10, 10, 20, 10});
    EXPECT_EQ(errorOf([&] { g->drawTriangles(ten, nullptr, nullptr, nullptr); }), "ArgumentError 2004");
    EXPECT_EQ(errorOf([&] {
                // Here the points are acceptable and the index count is not, since four is no
                // multiple of three.
                g->drawTriangles(ten, ints({0, 1, 2, 3}), nullptr, nullptr);
              }),
              "ArgumentError 2004");
    EXPECT_EQ(errorOf([&] {
                // Five points need ten or fifteen texture values, and three are given.
                g->drawTriangles(ten, ints({0, 1, 2}), numbers({0, 0, 1}), nullptr);
              }),
              "ArgumentError 2004")
        << "uvt of neither two nor three per point";
    EXPECT_EQ(error([&] {
                g->drawTriangles(ten, ints({0, 1, 2}), nullptr, str("both"));
              }),
              "ArgumentError 2008: 2008:culling||");
    EXPECT_EQ(count(g), drawn);
    // The same five points pass with three indices and ten texture values, two per point. The
    // culling goes into word 7, where "negative" is -1.
    g->drawTriangles(ten, ints({0, 1, 2}), numbers({0, 0, 1, 0, 0, 1, 1, 1, 0, 0}), str("negative"));
    EXPECT_EQ(int32_t(last(g)[7]), -1);
  });
}

TEST_F(GraphicsClassesTest, CopyFromReplacesTheDrawingAndKeepsItsOwn) {
  run([&] {
    GraphicsObject* source = graphics();
    source->drawRect(0, 0, 5, 5);
    GraphicsObject* g = graphics();
    // This move has to be gone after the copy, which replaces the drawing and does not add to it.
    g->moveTo(1, 1);
    g->copyFrom(source);
    EXPECT_EQ(outline(g), outline(source));
    EXPECT_NE(list(g), list(source)) << "a copy of its own";
    // The copied list must belong to the target's display object and not carry over the source's
    // owner.
    EXPECT_EQ(list(g)->owner(), g->displayObject());
    // Source and target are one list here, so a copy that emptied the target first would lose the
    // five commands.
    g->copyFrom(g);
    EXPECT_EQ(count(g), 5) << "copying itself keeps the drawing";
    g->copyFrom(nullptr);
    EXPECT_EQ(count(g), -1) << "null leaves no drawing";
  });
}

TEST_F(GraphicsClassesTest, ShaderFillsCheckTheShaderAndHaveNoCompiledShader) {
  run([&] {
    GraphicsObject* g = graphics();
    // Puts one command on the list, so the count checked after the errors shows that none of them
    // appended or removed anything.
    g->beginFill(0, 1);
    ClassClosure* shaders = top->getClassById(p::cls::Shader);
    auto* shader = pin(static_cast<ShaderObject*>(
        shaders->createInstance(shaders->instanceVTable(), shaders->prototypePtr())));
    EXPECT_EQ(error([&] { g->beginShaderFill(nullptr, nullptr); }), "TypeError 2007: 2007:shader||");
    // A shader without data gives error 2171. Once setData has supplied some, the same shader gets
    // past that check and fails with 2004 instead.
    EXPECT_EQ(errorOf([&] { g->lineShaderStyle(shader, nullptr); }), "ArgumentError 2171");
    ClassClosure* datas = top->getClassById(p::cls::ShaderData);
    shader->setData(static_cast<ShaderDataObject*>(
        datas->createInstance(datas->instanceVTable(), datas->prototypePtr())));
    EXPECT_EQ(errorOf([&] { g->beginShaderFill(shader, nullptr); }), "ArgumentError 2004");
    EXPECT_EQ(count(g), 1) << "the list is kept as it was";
    // A Graphics without a list shows the order of the steps: the count is 0 and not -1, so the
    // list exists by the time error 2004 is thrown. A gradient with mismatched arrays leaves -1.
    GraphicsObject* fresh = graphics();
    EXPECT_EQ(errorOf([&] { fresh->lineShaderStyle(shader, nullptr); }), "ArgumentError 2004");
    EXPECT_EQ(count(fresh), 0) << "made before the shader was asked";
  });
}

// A rounded rectangle of one corner shape and one of four radii, drawn
// through the natives and painted at factor 4, against cairo filling the
// same outlines with true circular arcs: they differ only in the
// anti-aliased pixels along the curves.
TEST_F(GraphicsClassesTest, DrawnShapesPaintLikeCairo) {
  constexpr int32_t kSize = 32;
  player::DrawHost plainDraw;
  host.draw = &plainDraw;
  // The edges come from the test heap's fixed-size allocator for the size of an REdge, so it has
  // to be set before buildEdges runs.
  host.raster.edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  render::MemoryCanvas canvas(kSize, kSize, render::kFormat32Premultiplied, 4);
  run([&] {
    // This object is built on the stage node, unlike those of graphics(), and its node is then
    // taken through edge building and painting by hand.
    ContainerObject* owner = object<ContainerObject>(stageNode());
    GraphicsObject* g = pin(createGraphicsFor(owner));
    g->beginFill(0xFF0000, 1);
    g->drawRoundRect(2, 2, 26, 12, 8, kNaN);
    g->endFill();
    g->beginFill(0x0000FF, 1);
    g->drawRoundRectComplex(4, 17, 24, 12, 0, 6, 5, 0);
    g->endFill();
    player::SObject* node = owner->coreObject();
    render::RasterContext& context = DisplayTest::list->m_raster;
    context.attach(&canvas, nullptr, 4);
    context.resetBatch();
    player::DrawState state;
    // Coordinates are in twentieths of a pixel and the canvas takes 4 samples per pixel, hence 4 /
    // 20. The left edge at 2 pixels is stored as 40 and lands on sample 8.
    player::matrixSetFloatScale(4 / 20.0f, 4 / 20.0f, &state.matrix);
    // Turns the command list into the edges and colours that addShape is given next, so it must
    // come first.
    node->buildEdges(state, nullptr, false, false);
    context.addShape(node->edges(), node->colors(), nullptr, nullptr);
    context.paintShapes();
    // The edges and colours passed to addShape belong to the node, so they are released after
    // paintShapes and not before.
    node->freeRenderData();
  });
  player::test::Cairo reference(kSize);
  // Corners clockwise from the top left: (centre x, centre y, radius).
  auto rounded = [&](double x, double y, double w, double h, const double(&r)[4], uint32_t rgb) {
    const double pi = M_PI;
    // Starts without a current point; otherwise cairo would draw a line from it to the start of
    // the first arc. The later arcs use that same joining line to make the straight sides, and a
    // radius of 0 leaves a square corner.
    cairo_new_sub_path(reference.cr);
    cairo_arc(reference.cr, x + r[0], y + r[0], r[0], pi, 1.5 * pi);
    cairo_arc(reference.cr, x + w - r[1], y + r[1], r[1], 1.5 * pi, 2 * pi);
    cairo_arc(reference.cr, x + w - r[2], y + h - r[2], r[2], 0, 0.5 * pi);
    cairo_arc(reference.cr, x + r[3], y + h - r[3], r[3], 0.5 * pi, pi);
    cairo_close_path(reference.cr);
    reference.fill(rgb);
  };
  // The native takes the ellipse's full width, so its 8 is a radius of 4 here.
  rounded(2, 2, 26, 12, {4, 4, 4, 4}, 0xFF0000);
  // The native was given 0, 6, 5, 0 with bottom left before bottom right. Going clockwise the last
  // two change places, which makes 0, 6, 0, 5.
  rounded(4, 17, 24, 12, {0, 6, 0, 5}, 0x0000FF);
  int32_t edgePixels = 0;
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      // The row stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
      const uint32_t got = reinterpret_cast<const uint32_t*>(canvas.getBits() + y * canvas.getRowBytes())[x];
      const uint32_t want = reference.at(x, y);
      // The largest difference over the four 8-bit channels, so that an error in one channel is
      // not averaged away.
      int32_t worst = 0;
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int32_t(got >> shift & 255) - int32_t(want >> shift & 255)));
      // The anti-aliasing bound at factor 4: a quarter of a pixel's coverage.
      EXPECT_LE(worst, 64) << std::hex << got << " vs " << want << std::dec << " at " << x << "," << y;
      // Differences up to 2 are taken as rounding and not counted. The count keeps a fault spread
      // thinly over many pixels, each within the bound above, from passing: at most 64 of the 1024
      // pixels may differ.
      edgePixels += worst > 2;
    }
  }
  EXPECT_LE(edgePixels, 64) << "only pixels along the outlines differ";
}

TEST_F(GraphicsClassesTest, ScriptsCannotConstructGraphics) {
  run([&] {
    // Goes through the class's construct, as a script's new would, while the other tests get their
    // objects from createGraphicsFor.
    ClassClosure* cls = top->getClassById(p::cls::Graphics);
    EXPECT_EQ(error([&] { cls->construct(0, nullptr); }).substr(0, 18), "ArgumentError 2012");
  });
}

}  // namespace
}  // namespace velmora::test
