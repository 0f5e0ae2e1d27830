// The sample movie and its frame table, written together; see Sample.h.
#include "tools/samplemovie/Sample.h"

#include <cmath>

#include "tools/moviewriter/JpegEncoder.h"

namespace samplemovie {

using namespace moviewriter;

namespace {

// Builds a movie and a table that describes it side by side, so that drawing from the table can
// stand beside playing the bytes. Every character is defined in the movie first, which yields its
// id, and the same data then goes into the table under that id. Placements and moves go through
// Stage objects laid over the movie's timelines, and the main stage is later handed to the table
// when the JSON is written. The constructor does this work; the accessors only read its results.
// Lengths given to box and placed are pixels, while circle and the line widths take twips.
constexpr int32_t kTwips = 20;
constexpr int32_t kFrames = 48;
constexpr double kFrameRate = 24.0;
constexpr Rect kStage{0, 320 * kTwips, 0, 480 * kTwips};
constexpr Rgba kBackground{236, 240, 248, 255};

// A 32 x 32 JPEG of a colour ramp (libjpeg, quality 90).
std::vector<uint8_t> rampJpeg() {
  constexpr int kSize = 32;
  std::vector<uint8_t> rgb(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = &rgb[(y * kSize + x) * 3];
      // The factors keep each channel within a byte: at x = y = 31 red and green are 248 and blue
      // is 255 - 124 - 124 = 7.
      p[0] = uint8_t(x * 8);
      p[1] = uint8_t(y * 8);
      p[2] = uint8_t(255 - x * 4 - y * 4);
    }
  }
  return encodeJpeg(rgb, kSize, kSize, 90);
}

// A 16 x 16 checker with translucent squares, as premultiplied ARGB bytes.
std::vector<uint8_t> checkerArgb() {
  std::vector<uint8_t> argb;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      // The colours are already multiplied by alpha, so no channel may exceed it: a light square
      // stores blue 128 under alpha 128, which is full blue at half opacity.
      const uint8_t a = dark ? 255 : 128;
      argb.insert(argb.end(),
                  {a, uint8_t(dark ? 200 : 0), uint8_t(dark ? 40 : 64), uint8_t(dark ? 40 : 128)});
    }
  }
  return argb;
}

// The width is in twips, so 40 gives a stroke of 2 pixels. Fields not set here keep the defaults
// of LineStyle.
LineStyle solidLine(uint16_t width, Rgba color) {
  LineStyle l;
  l.width = width;
  l.color = color;
  return l;
}

Layer layer(uint16_t character, const Matrix& matrix, uint16_t clipDepth = 0, uint8_t blendMode = 0) {
  Layer l;
  l.character = character;
  l.matrix = matrix;
  l.clipDepth = clipDepth;
  l.blendMode = blendMode;
  return l;
}

// The top left corner sits at the shape's origin, so a placement's translation is where that
// corner lands. A null line leaves the box without a stroke.
ShapeDef box(int32_t w, int32_t h, const FillStyle& fill, const LineStyle* line) {
  ShapeDef shape;
  const int f = shape.addFill(fill);
  // The line style is selected before the rectangle is drawn, since a style applies to the edges
  // that follow it.
  if (line) shape.line(shape.addLine(*line));
  shape.rectangle(Rect{0, w * kTwips, 0, h * kTwips}, f);
  return shape;
}

// A closed circle of eight quadratic curves, filled on its left side.
ShapeDef& circle(ShapeDef& shape, int32_t cx, int32_t cy, int32_t radius, int fill) {
  constexpr double kStep = M_PI / 4;
  // The tangents at both ends of a 45 degree arc meet at this distance from the centre, so
  // neighbouring curves join without a corner. A radius of 800 gives about 865.9.
  const double control = radius / std::cos(kStep / 2);
  shape.fill1(fill).moveTo(cx + radius, cy);
  // Each anchor is computed from its own angle, so rounding does not add up. At i = 8 the angle is
  // a full turn and rounding brings the point back exactly to the start, which closes the path.
  for (int i = 1; i <= 8; ++i) {
    shape.curveTo(cx + int32_t(std::lround(control * std::cos((i - 0.5) * kStep))),
                  cy + int32_t(std::lround(control * std::sin((i - 0.5) * kStep))),
                  cx + int32_t(std::lround(radius * std::cos(i * kStep))),
                  cy + int32_t(std::lround(radius * std::sin(i * kStep))));
  }
  return shape;
}

// An open zigzag of four segments, stroked with the line style.
ShapeDef zigzag(const LineStyle& line) {
  ShapeDef shape;
  shape.line(shape.addLine(line)).moveTo(0, 40 * kTwips);
  // Odd points lie at the top and even ones at the bottom: (40, 0), (80, 40), (120, 0), (160, 40)
  // in pixels.
  for (int i = 1; i <= 4; ++i) shape.lineTo(i * 40 * kTwips, (i % 2 ? 0 : 40) * kTwips);
  return shape;
}

Matrix placed(int32_t x, int32_t y, double scale = 1.0, double angle = 0.0) {
  Matrix m = Matrix::translate(x * kTwips, y * kTwips);
  // A plain translation leaves both flags unset. A turn needs the scale fields even at scale 1.0,
  // because the cosine is stored there; a scale of 2.0 without a turn stores 131072 and no skew.
  if (scale != 1.0 || angle != 0.0) {
    m.hasScale = true;
    m.scaleX = m.scaleY = int32_t(std::lround(scale * std::cos(angle) * 65536));
    if (angle != 0.0) {
      m.hasRotate = true;
      m.rotateSkew0 = int32_t(std::lround(scale * std::sin(angle) * 65536));
      m.rotateSkew1 = -m.rotateSkew0;
    }
  }
  return m;
}

}  // namespace

Sample::Sample() : m_movie(10, kStage, kFrameRate) {
  m_movie.add(fileAttributes(0x00));
  m_movie.add(setBackgroundColor(kBackground));
  // Keeps movie and table in step: the id the movie hands out is the key of the same shape in the
  // table. Shapes defined past this helper would be absent from the table unless added by hand, as
  // the morph is below.
  auto shapeOf = [&](const ShapeDef& shape, int version = 1) {
    const uint16_t id = m_movie.defineShape(shape, version);
    m_table.addShape(id, shape);
    return id;
  };

  const LineStyle stroke = solidLine(40, Rgba{20, 30, 60, 255});
  const uint16_t panel = shapeOf(box(280, 120, FillStyle::solid(Rgba{255, 220, 120, 255}), &stroke));
  // Held in a variable so that the movie and the table receive the same bytes; the JPEG below is
  // handled alike.
  const std::vector<uint8_t> checker = checkerArgb();
  const uint16_t lossless = m_movie.defineBitsLossless(16, 16, checker, true);
  m_table.addBitmap(lossless, 16, 16, checker);
  const uint16_t checkerShape = shapeOf(box(16, 16, FillStyle::bitmap(lossless, 0, 0), nullptr));
  const std::vector<uint8_t> jpeg = rampJpeg();
  const uint16_t photo = m_movie.defineBitsJpeg2(jpeg);
  m_table.addJpeg(photo, 32, 32, jpeg);
  const uint16_t photoShape = shapeOf(box(32, 32, FillStyle::bitmap(photo, 0, 0), nullptr));
  // This shape serves as a clip layer, where only its outline counts and not its colour.
  const uint16_t mask = shapeOf(box(200, 80, FillStyle::solid(Rgba{0, 0, 0, 255}), nullptr));
  const uint16_t stripe = shapeOf(box(320, 24, FillStyle::solid(Rgba{40, 160, 90, 255}), nullptr));
  const uint16_t tint = shapeOf(box(160, 160, FillStyle::solid(Rgba{120, 140, 255, 255}), &stroke));

  // A bar of a linear gradient with a translucent middle (DefineShape3: colours with alpha).
  Gradient bar;
  bar.stops = {{0, {200, 30, 60, 255}}, {128, {255, 255, 255, 96}}, {255, {30, 60, 200, 255}}};
  const uint16_t gradientBar =
      shapeOf(box(280, 30, FillStyle::linear(Rect{0, 280 * kTwips, 0, 30 * kTwips}, bar), nullptr), 3);

  // An orb of a focal radial gradient reflected past its circle, ringed by a LINESTYLE2 stroke.
  Gradient glow;
  glow.spread = Gradient::Reflect;
  glow.focalPoint = 128;  // half way to the rim
  glow.stops = {{0, {255, 255, 220, 255}}, {160, {250, 150, 40, 255}}, {255, {120, 30, 20, 255}}};
  ShapeDef orbShape;
  // The gradient's circle has a radius of 30 pixels and the orb one of 40, so the outer 10 pixels
  // show the reflected part.
  const int orbFill = orbShape.addFill(FillStyle::radial(0, 0, 30 * kTwips, glow));
  LineStyle ring = solidLine(60, Rgba{90, 20, 10, 255});
  ring.join = LineStyle::BevelJoin;
  orbShape.line(orbShape.addLine(ring));
  // Shape version 4 is the one that carries focal gradients and the join and cap settings.
  const uint16_t orb = shapeOf(circle(orbShape, 0, 0, 40 * kTwips, orbFill), 4);

  // Two zigzag strokes: square caps and miter joins, and a stroke filled with a repeating gradient.
  LineStyle mitered = solidLine(160, Rgba{30, 110, 60, 255});
  mitered.startCap = mitered.endCap = LineStyle::SquareCap;
  mitered.join = LineStyle::MiterJoin;
  // The limit is 8.8 fixed point: 4 << 8 is 1024, or 4.0.
  mitered.miterLimit = 4 << 8;
  const uint16_t miterZigzag = shapeOf(zigzag(mitered), 4);
  LineStyle painted = solidLine(200, {});
  painted.startCap = LineStyle::NoCap;
  painted.endCap = LineStyle::RoundCap;
  Gradient stripes;
  stripes.spread = Gradient::Repeat;
  stripes.interpolation = Gradient::LinearRgb;
  stripes.stops = {{0, {240, 40, 200, 255}}, {255, {40, 200, 240, 255}}};
  // The gradient spans 40 pixels and the zigzag 160, so the colours run through about four times.
  painted.fill = FillStyle::linear(Rect{0, 40 * kTwips, 0, 40 * kTwips}, stripes);
  const uint16_t paintedZigzag = shapeOf(zigzag(painted), 4);

  // A morph from a red square to a wider blue slab, its stroke thickening.
  MorphShapeDef morph;
  // Both ends are built by the same calls in the same order, because a morph pairs their styles
  // and edges one to one. An edge added to one end alone would break the pairing.
  for (int i = 0; i < 2; ++i) {
    ShapeDef& s = i == 0 ? morph.start : morph.end;
    const int fill = s.addFill(FillStyle::solid(i == 0 ? Rgba{230, 60, 40, 255} : Rgba{40, 80, 230, 200}));
    s.line(s.addLine(solidLine(uint16_t(i == 0 ? 20 : 100), Rgba{20, 20, 20, 255})));
    s.rectangle(i == 0 ? Rect{0, 60 * kTwips, 0, 60 * kTwips}
                       : Rect{-40 * kTwips, 100 * kTwips, 20 * kTwips, 50 * kTwips},
                fill);
  }
  const uint16_t morphShape = m_movie.defineMorphShape(morph, 2);
  m_table.addMorph(morphShape, morph);

  // A sprite of two frames: a small square that blinks between two colours.
  m_blinkStage = std::make_unique<Stage>(m_blink);
  Stage& blinkStage = *m_blinkStage;
  const uint16_t red = shapeOf(box(24, 24, FillStyle::solid(Rgba{220, 40, 40, 255}), nullptr));
  const uint16_t blue = shapeOf(box(24, 24, FillStyle::solid(Rgba{40, 40, 220, 255}), nullptr));
  blinkStage.place(1, layer(red, {}));
  blinkStage.showFrame();
  // Swaps the character at depth 1 and keeps the placement, so the sprite's second frame differs
  // in colour alone.
  blinkStage.replace(1, blue);
  blinkStage.showFrame();
  const uint16_t sprite = m_movie.defineSprite(m_blink);
  m_table.addSprite(sprite, blinkStage);

  m_main = std::make_unique<Stage>(m_movie.frame());
  Stage& main = *m_main;
  auto at = [](int32_t x, int32_t y) { return Matrix::translate(x * kTwips, y * kTwips); };
  main.place(1, layer(panel, at(20, 20)));
  main.place(2, layer(mask, at(60, 180), 4));  // clips depths 3 and 4
  main.place(3, layer(stripe, at(0, 200)));
  main.place(4, layer(photoShape, placed(100, 190, 2.0)));
  main.place(5, layer(checkerShape, placed(40, 320, 3.0)));
  main.place(6, layer(tint, at(140, 300), 0, 3));  // multiply
  main.place(7, layer(sprite, at(280, 440)));
  main.place(8, layer(gradientBar, at(20, 145)));
  main.place(9, layer(orb, at(250, 80)));
  main.place(10, layer(miterZigzag, at(40, 40)));
  main.place(11, layer(paintedZigzag, at(40, 90)));
  main.place(12, layer(morphShape, at(200, 380)));
  main.showFrame();
  // Frame 0 was shown above; 47 more follow, and t ends at 47/48, just short of 1.
  for (int32_t frame = 1; frame < kFrames; ++frame) {
    const double t = double(frame) / kFrames;
    ColorTransform fade;
    fade.hasMult = true;
    // Runs from 253 at frame 1 down to 115 at frame 47, in 256ths.
    fade.mult[3] = int16_t(256 - frame * 3);
    main.colorTransform(1, fade);
    // The stripe drops 2 pixels a frame behind the mask and wraps: y is 258 at frame 39 and 180
    // again at frame 40.
    main.move(3, at(0, 180 + (frame * 2) % 80));
    main.move(5, placed(40 + frame * 2, 320, 3.0, t * 1.5));
    main.move(6, at(140 - frame, 300 + frame));
    main.move(7, at(280 - frame * 5, 440));
    main.move(9, placed(250, 80 + frame, 1.0 - t * 0.4, t * 3.0));
    // The morph ratio covers the full 16 bits: 1394 at frame 1 and exactly 65535 at frame 47. The
    // largest product, 47 * 65535, fits easily in 32 bits.
    main.move(12, at(200, 380 - frame), uint16_t(frame * 65535 / (kFrames - 1)));
    main.showFrame();
  }
}

std::vector<uint8_t> Sample::movieBytes() const { return m_movie.fws(); }

// The table holds the characters and the main stage the placements of each frame; the JSON needs
// both.
std::string Sample::frameJson() const { return m_table.json(*m_main, kStage, kBackground, kFrameRate); }

const Rect& Sample::stage() const { return kStage; }

Rgba Sample::background() const { return kBackground; }

}  // namespace samplemovie
