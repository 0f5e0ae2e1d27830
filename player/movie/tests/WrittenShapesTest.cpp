// Shapes and morph shapes of the movie writer read back by the shape parser:
// gradient fills (linear, radial, focal; spread and interpolation), LINESTYLE2
// caps, joins, miter limits and fill-styled strokes, and the morph's paired
// styles and its start and end edges. A written style parses to the same style.
#include <gtest/gtest.h>

#include "player/display/EdgeBuilders.h"

#include "player/display/CharacterDefinition.h"
#include "player/display/EdgeBuilders.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ShapeParser.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
// A movie of the given definitions, played to its end.
struct LoadedShape {
  // The body runs once both members exist, so the fake player gets the address of a fully built
  // movie.
  LoadedShape() { fakes.player.root = &movie; }
  // Declared before the movie, whose initialiser calls fakes.seams(). Members are destroyed in
  // reverse order, so the fakes also outlive the movie.
  FakeSeams fakes;
  ScriptPlayer movie{fakes.seams()};
  std::vector<uint8_t> bytes;

  // Callers pass m.defineShape(...) as the id argument, so the definition tag is already written
  // when showFrame ends the frame here. The whole file is pushed at once, and the movie is then
  // set back to its first tag and dispatched. The tests assert the returned definition before they
  // use it.
  const CharacterDefinition* load(mw::Movie& m, uint16_t id) {
    m.showFrame();
    bytes = m.fws();
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    movie.setPosition(movie.firstTagPosition);
    // 1 << 20 is frame 1048576, far past the single frame written, so dispatching runs through all
    // the tags.
    movie.dispatchToFrame(1 << 20);
    return movie.findCharacter(id);
  }
};

mw::Movie newMovie() { return mw::Movie(10, mw::Rect{0, 4000, 0, 4000}, 12.0); }

// The focal point counts in 1/256 units: -128 is -0.5 and 192 is 0.75. The stops differ in colour,
// ratio and alpha (255, 128, 64), so a swapped stop or a lost alpha shows up in the comparison.
mw::Gradient gradient(mw::Gradient::Spread spread, mw::Gradient::Interpolation interpolation, int16_t focal) {
  mw::Gradient g;
  g.spread = spread;
  g.interpolation = interpolation;
  g.focalPoint = focal;
  g.stops = {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 128}}, {255, {0, 0, 255, 64}}};
  return g;
}

// Colours and raster pixels alike, as (red, green, blue, alpha).
template <typename Pixel>
std::tuple<int, int, int, int> rgba(const Pixel& c) {
  // The channels widen to int, so the result compares directly with tuples of int literals.
  return {c.red, c.green, c.blue, c.alpha};
}

// Compares the gradient a colour holds with the fill that was written. Without alpha in the
// format, each stop is expected opaque: the 128 of the middle stop then reads as 255. A failed
// ASSERT returns from this helper only, and the calling test carries on.
void expectGradient(const render::RColor* color, const mw::FillStyle& fill, bool withAlpha) {
  ASSERT_TRUE(color);
  const render::GradientFillCache* cache = color->gradientCache();
  ASSERT_TRUE(cache);
  const mw::Gradient& g = fill.gradient;
  // A radial fill is expected in the focal form even with its focal point at 0 once its spread is
  // nonzero, as in the "radial reflect" case. A linear fill without a focal point stays linear
  // whatever its spread.
  const bool focal = g.focalPoint != 0 || (fill.kind != mw::FillStyle::LinearGradient && g.spread != 0);
  EXPECT_EQ(cache->kind, focal                                        ? render::kGradientFocal
                         : fill.kind == mw::FillStyle::LinearGradient ? render::kGradientLinear
                                                                      : render::kGradientRadial);
  EXPECT_EQ(cache->focalRatio, fill.kind == mw::FillStyle::FocalRadialGradient ? g.focalPoint : 0);
  // Interpolation sits in the low two bits and the spread above them: a spread of 2 with an
  // interpolation of 1 packs to 9.
  EXPECT_EQ(cache->spreadAndInterpolation, g.spread << 2 | g.interpolation);
  // Asserted rather than expected, because the loop indexes the parsed stops by the written count.
  ASSERT_EQ(cache->stops.numColors, g.stops.size());
  for (size_t i = 0; i < g.stops.size(); ++i) {
    const mw::Rgba c = g.stops[i].color;
    EXPECT_EQ(cache->stops.ratios[i], g.stops[i].ratio);
    EXPECT_EQ(rgba(cache->stops.colors[i]), std::tuple(c.r, c.g, c.b, withAlpha ? c.a : 255));
  }
  // The written gradient square, under the identity drawing matrix, in the
  // device form the fill keeps (reflect and repeat scale the translation by 255).
  const mw::Matrix& w = fill.gradientMatrix;
  MATRIX written{w.scaleX, w.rotateSkew0, w.rotateSkew1, w.scaleY, w.translateX, w.translateY, kFixedForm};
  MATRIX combined;
  MATRIX identity = kFixedIdentity;
  // The tests give their parsers kFixedIdentity too, so the expected matrix starts from the same
  // pair as the parsed one.
  matrixConcat(&written, &identity, &combined);
  const bool reflectOrRepeat = g.spread == mw::Gradient::Reflect || g.spread == mw::Gradient::Repeat;
  const MATRIX expected = deviceFillMatrix(combined, 1, reflectOrRepeat ? 255 : 256);
  EXPECT_EQ(std::tuple(cache->matrix.a, cache->matrix.b, cache->matrix.c, cache->matrix.d),
            std::tuple(expected.a, expected.b, expected.c, expected.d));
  EXPECT_EQ(std::pair(cache->matrix.tx, cache->matrix.ty), std::pair(expected.tx, expected.ty));
}

// Each case goes through the writer, the player and then a parser driven by hand, first through
// the styles and then record by record to the end of the shape. The cases vary the shape version
// as well as the gradient, since the version decides whether colours carry alpha and which line
// style format applies.
TEST(WrittenShapes, GradientFillsParseToTheirStyles) {
  // The order is xMin, xMax, yMin, yMax, so the box runs from (-400, 100) to (600, 300).
  const mw::Rect box{-400, 600, 100, 300};
  const struct Case {
    const char* name;
    mw::FillStyle fill;
    int version;
  } cases[] = {
      {"linear pad, RGB", mw::FillStyle::linear(box, gradient(mw::Gradient::Pad, mw::Gradient::NormalRgb, 0)),
       1},
      {"linear repeat, linear RGB",
       mw::FillStyle::linear(box, gradient(mw::Gradient::Repeat, mw::Gradient::LinearRgb, 0)), 3},
      {"radial pad",
       mw::FillStyle::radial(100, 200, 500, gradient(mw::Gradient::Pad, mw::Gradient::NormalRgb, 0)), 3},
      {"radial reflect",
       mw::FillStyle::radial(100, 200, 500, gradient(mw::Gradient::Reflect, mw::Gradient::NormalRgb, 0)), 4},
      {"focal -0.5",
       mw::FillStyle::radial(0, 0, 800, gradient(mw::Gradient::Pad, mw::Gradient::LinearRgb, -128)), 4},
      {"focal 0.75 repeat",
       mw::FillStyle::radial(-50, 70, 300, gradient(mw::Gradient::Repeat, mw::Gradient::NormalRgb, 192)), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mw::ShapeDef shape;
    // A solid fill goes first so that the gradient is style 2. Style indices count from 1, and a
    // solid fill read with the wrong length would throw off the gradient behind it.
    shape.addFill(mw::FillStyle::solid({1, 2, 3, 255}));
    shape.rectangle(box, shape.addFill(c.fill));
    mw::Movie m = newMovie();
    LoadedShape p;
    const CharacterDefinition* record = p.load(m, m.defineShape(shape, c.version));
    ASSERT_TRUE(record);
    ShapeParser parser(&p.movie, nullptr, record->data, 0, record->dataLength, kFixedIdentity);
    // The parser is not told the shape version, so both settings are derived from it here. They
    // must be set before readStyles, because they decide how many bytes a colour takes and how
    // line styles are laid out.
    parser.colorsWithAlpha = c.version >= 3;
    parser.lineStyleFormat = c.version == 4 ? 2 : 0;
    ASSERT_TRUE(parser.readStyles());
    ASSERT_EQ(parser.fillCount, 2);
    EXPECT_EQ(rgba(parser.fill(1)->pixel), std::tuple(1, 2, 3, 255));
    expectGradient(parser.fill(2), c.fill, c.version >= 3);
    ShapeEdge edge{};
    // One record carries both the move and the fill selection. The exact match also proves that no
    // other style was selected, as the rectangle was given only a fill 1.
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kStateMoveTo | ShapeParser::kStateFillStyle1);
    EXPECT_EQ(parser.fill1, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
    // The fourth edge closes the rectangle, so its anchor is back at the starting corner, (-400,
    // 100).
    EXPECT_EQ(std::pair(edge.anchor.x, edge.anchor.y), std::pair(box.xMin, box.yMin));
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEndShape);
    EXPECT_FALSE(parser.reader.hasError());
  }
}

// LINESTYLE2's flags as 16 bits: caps, join, fill, scaling, hinting, close.
uint16_t lineFlags(const mw::LineStyle& l) {
  // With the format's codes (no cap 1, bevel 1, square cap 2), the "no cap to square cap" case
  // gives 0x4000 for the start cap, 0x1000 for the join, 0x100 for hinting, 4 for no close and 2
  // for the end cap, together 0x5106.
  return uint16_t(l.startCap << 14 | l.join << 12 | l.fill.has_value() << 11 | l.noHScale << 10 |
                  l.noVScale << 9 | l.pixelHinting << 8 | l.noClose << 2 | l.endCap);
}

TEST(WrittenShapes, LineStyle2FieldsParseToTheirLineEntries) {
  using L = mw::LineStyle;
  // Width and colour are the same in all cases, so the checks on them below can use fixed values.
  auto line = [](uint8_t startCap, uint8_t join, uint8_t endCap, uint16_t miter, bool noClose, bool hint) {
    L l;
    l.width = 60;
    l.color = {10, 20, 30, 255};
    l.startCap = startCap;
    l.join = join;
    l.endCap = endCap;
    l.miterLimit = miter;
    l.noClose = noClose;
    l.pixelHinting = hint;
    return l;
  };
  // The line keeps its plain colour as well, but a stroke with a fill is checked against the
  // gradient instead.
  L filled = line(L::SquareCap, L::BevelJoin, L::NoCap, 0, false, false);
  filled.fill =
      mw::FillStyle::linear({0, 200, 0, 200}, gradient(mw::Gradient::Reflect, mw::Gradient::NormalRgb, 0));
  const struct Case {
    const char* name;
    L line;
    // The limit expected after parsing, in 8.8 fixed point. A miter join keeps the written 0x380,
    // which is 3.5, while a written 100, about 0.39, is raised to 256, which is 1. The other joins
    // are written with 0 and expect 0x300, which is 3.
    uint16_t miterLimit;
  } cases[] = {
      {"round caps, round join", line(L::RoundCap, L::RoundJoin, L::RoundCap, 0, false, false), 0x300},
      {"no cap to square cap, bevel, no close", line(L::NoCap, L::BevelJoin, L::SquareCap, 0, true, true),
       0x300},
      {"miter 3.5", line(L::SquareCap, L::MiterJoin, L::RoundCap, 0x380, false, false), 0x380},
      {"miter below 1", line(L::RoundCap, L::MiterJoin, L::NoCap, 100, false, false), 256},
      {"gradient stroke", filled, 0x300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mw::ShapeDef shape;
    // Coordinates are absolute: the curve starts at (400, 0), has its control point at (400, 400)
    // and ends at (0, 400). The path is left open, so two edges are all that the records may hold.
    shape.line(shape.addLine(c.line)).moveTo(0, 0).lineTo(400, 0).curveTo(400, 400, 0, 400);
    mw::Movie m = newMovie();
    LoadedShape p;
    const CharacterDefinition* record = p.load(m, m.defineShape(shape, 4));
    ASSERT_TRUE(record);
    ShapeParser parser(&p.movie, nullptr, record->data, 0, record->dataLength, kFixedIdentity);
    parser.colorsWithAlpha = true;
    // Format 2 is the LINESTYLE2 layout. It has to be chosen before readStyles for the caps, joins
    // and fill flag to be read at all.
    parser.lineStyleFormat = 2;
    ASSERT_TRUE(parser.readStyles());
    ASSERT_EQ(parser.lineCount, 1);
    const LineEntry& entry = parser.line(1);
    EXPECT_EQ(entry.flags, lineFlags(c.line));
    EXPECT_EQ(entry.miterLimit, c.miterLimit);
    EXPECT_EQ(entry.width, 60);
    if (c.line.fill) {
      expectGradient(entry.color, *c.line.fill, true);
    } else {
      EXPECT_EQ(rgba(entry.color->pixel), std::tuple(10, 20, 30, 255));
    }
    ShapeEdge edge{};
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kStateMoveTo | ShapeParser::kStateLineStyle);
    EXPECT_EQ(parser.currentLine, 1);
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
    // The edge now holds the second record, the curve; the straight line before it was
    // overwritten.
    EXPECT_EQ(std::pair(edge.control.x, edge.control.y), std::pair(400, 400));
    EXPECT_EQ(std::pair(edge.anchor.x, edge.anchor.y), std::pair(0, 400));
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEndShape);
    EXPECT_FALSE(parser.reader.hasError());
  }
}

// A stroke-only shape whose path also selects fill style 0: with no fill
// styles the fill index field has no bits, and it reads 0 without an error.
TEST(WrittenShapes, AStyleIndexOfNoBitsReadsZero) {
  mw::LineStyle stroke;
  stroke.color = {10, 20, 30, 255};
  mw::ShapeDef shape;
  shape.fill0(0).fill1(0).line(shape.addLine(stroke)).moveTo(0, 0).lineTo(400, 0);
  mw::Movie m = newMovie();
  LoadedShape p;
  const CharacterDefinition* record = p.load(m, m.defineShape(shape, 1));
  ASSERT_TRUE(record);
  ShapeParser parser(&p.movie, nullptr, record->data, 0, record->dataLength, kFixedIdentity);
  ASSERT_TRUE(parser.readStyles());
  ASSERT_EQ(parser.fillCount, 0);
  ShapeEdge edge{};
  // The flags of both fill selections are set although their index fields are empty. Had such a
  // field consumed even one bit, the line index and the edge after it would be misread.
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kStateMoveTo | ShapeParser::kStateFillStyle0 |
                                          ShapeParser::kStateFillStyle1 | ShapeParser::kStateLineStyle);
  EXPECT_EQ(parser.fill0, 0);
  EXPECT_EQ(parser.fill1, 0);
  EXPECT_EQ(parser.currentLine, 1);
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
  EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEndShape);
  EXPECT_FALSE(parser.reader.hasError());
}

// A square that grows and moves, its solid fill turning from red to blue and a
// radial gradient between two focal points, with a stroke that widens.
mw::MorphShapeDef morphSquare(bool gradientStroke) {
  mw::MorphShapeDef morph;
  mw::ShapeDef* shapes[] = {&morph.start, &morph.end};
  for (int i = 0; i < 2; ++i) {
    mw::ShapeDef& s = *shapes[i];
    s.addFill(mw::FillStyle::solid(i == 0 ? mw::Rgba{200, 0, 0, 255} : mw::Rgba{0, 0, 100, 255}));
    // The focal point moves from -0.25 to 0.25, so halfway through the morph it is exactly 0.
    mw::Gradient g = gradient(mw::Gradient::Reflect, mw::Gradient::NormalRgb, int16_t(i == 0 ? -64 : 64));
    g.stops[1].ratio = uint8_t(i == 0 ? 100 : 200);
    s.addFill(mw::FillStyle::radial(i * 100, 0, 200 + i * 200, g));
    mw::LineStyle l;
    l.width = uint16_t(20 + i * 40);
    l.color = {0, uint8_t(i * 200), 0, 255};
    l.join = mw::LineStyle::MiterJoin;
    l.miterLimit = 0x200;
    // The stroke's fill is a solid red that rises from 0 to 250. It takes the place of the green
    // line colour, so the parsed result shows which of the two was used.
    if (gradientStroke) l.fill = mw::FillStyle::solid({uint8_t(i * 250), 0, 0, 255});
    s.addLine(l);
    const int32_t size = 200 + i * 200, x = i * 100;
    // Fill 0 and the line are selected before the rectangle begins, so they share one record with
    // its move and its fill 1.
    s.fill0(2).line(1);
    s.rectangle({x, x + size, 0, size}, 1);
  }
  return morph;
}

// A ratio of 0 gives the start styles, 0xFFFF the end styles. 0x8000 lies halfway: the width is 20
// + 40 / 2 = 40, the middle stop 150, and the fill goes from (200, 0, 0) and (0, 0, 100) to (100,
// 0, 50).
TEST(WrittenShapes, MorphStylesBlendAndBothEdgeListsParse) {
  const struct Case {
    int version;
    bool gradientStroke;
    int32_t ratio;
    std::tuple<int, int, int, int> fill, line;
    uint16_t width;
    int stopRatio;
    int16_t focal;
  } cases[] = {
      {1, false, 0, {200, 0, 0, 255}, {0, 0, 0, 255}, 20, 100, -64},
      {1, false, 0xFFFF, {0, 0, 100, 255}, {0, 200, 0, 255}, 60, 200, 64},
      {2, false, 0x8000, {100, 0, 50, 255}, {0, 100, 0, 255}, 40, 150, 0},
      {2, true, 0xFFFF, {0, 0, 100, 255}, {250, 0, 0, 255}, 60, 200, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " ratio " << c.ratio);
    mw::MorphShapeDef morph = morphSquare(c.gradientStroke);
    morph.usesScalingStrokes = true;
    mw::Movie m = newMovie();
    LoadedShape p;
    const CharacterDefinition* record = p.load(m, m.defineMorphShape(morph, c.version));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, kMorphShapeCharacter);
    // The end square reaches 500, and half of its stroke width of 60 lies outside the edge.
    EXPECT_EQ(record->kindData.morph.endBounds.xmax, 500 + 30);
    // Only the second version stores edge bounds, which leave the stroke out, and the stroke
    // flags.
    if (c.version == 2) {
      EXPECT_EQ(record->edgeBounds.xmax, 200);
      EXPECT_EQ(record->kindData.morph.endEdgeBounds.xmax, 500);
      EXPECT_EQ(record->kindData.morph.strokeFlags, 0x01);
    }
    const uint8_t* data = record->data;
    // A little-endian 32-bit offset, counted from the byte after itself; hence the 4 added
    // wherever it is used below. The top byte is made unsigned before its shift, so that it cannot
    // run into the sign bit of an int.
    const int32_t offset = int32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
    ShapeParser parser(&p.movie, nullptr, data, 4, record->dataLength, kFixedIdentity);
    parser.colorsWithAlpha = true;
    parser.lineStyleFormat = c.version == 2 ? 2 : 0;
    // Set before the styles are read, because the checks right after readMorphStyles expect
    // colours, widths and stops that are already blended.
    parser.ratio = c.ratio;
    ASSERT_TRUE(parser.readMorphStyles());
    ASSERT_EQ(parser.fillCount, 2);
    EXPECT_EQ(rgba(parser.fill(1)->pixel), c.fill);
    const render::GradientFillCache* radial = parser.fill(2)->gradientCache();
    ASSERT_TRUE(radial);
    EXPECT_EQ(radial->stops.ratios[1], c.stopRatio);
    EXPECT_EQ(radial->focalRatio, c.focal);
    EXPECT_EQ(radial->spreadAndInterpolation, render::kSpreadReflect);
    EXPECT_EQ(parser.line(1).width, c.width);
    EXPECT_EQ(rgba(parser.line(1).color->pixel), c.line);
    if (c.version == 2) {
      EXPECT_EQ(parser.line(1).miterLimit, 0x200);
    }

    // The start edges end where the offset says the end edges begin.
    ShapeEdge edge{};
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kStateMoveTo | ShapeParser::kStateFillStyle0 |
                                            ShapeParser::kStateFillStyle1 | ShapeParser::kStateLineStyle);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEdgeRecord);
    EXPECT_EQ(parser.readRecord(&edge), ShapeParser::kEndShape);
    // The last record may stop within a byte, whereas the offset counts whole bytes.
    parser.reader.alignBits();
    EXPECT_EQ(parser.reader.position(), 4 + offset);
    EXPECT_FALSE(parser.reader.hasError());

    // This parser reads no styles, so the index widths that open the end edge list are taken by
    // hand. Both are 0 because the end edges select no styles of their own; they use those of the
    // start edges.
    ShapeParser end(&p.movie, nullptr, data, 4 + offset, record->dataLength, kFixedIdentity);
    end.fillBits = int32_t(end.reader.getBits(4));
    end.lineBits = int32_t(end.reader.getBits(4));
    EXPECT_EQ(std::pair(end.fillBits, end.lineBits), std::pair(0, 0));
    EXPECT_EQ(end.readRecord(&edge), ShapeParser::kStateMoveTo);
    EXPECT_EQ(std::pair(end.currentPoint.x, end.currentPoint.y), std::pair(100, 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(end.readRecord(&edge), ShapeParser::kEdgeRecord);
    // The square runs (100, 0), (500, 0), (500, 400), (100, 400) and back, so its fourth edge
    // starts at (100, 400).
    EXPECT_EQ(std::pair(edge.start.x, edge.start.y), std::pair(100, 400));
    EXPECT_EQ(end.readRecord(&edge), ShapeParser::kEndShape);
    end.reader.alignBits();
    // The end edges finish exactly at the end of the definition, with no byte left over.
    EXPECT_EQ(end.reader.position(), record->dataLength);
  }
}

}  // namespace
}  // namespace player::test
