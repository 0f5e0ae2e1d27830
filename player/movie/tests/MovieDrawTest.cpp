// Drawing writer-made movies through the movie's own builders against cairo
// drawing the same quadratic paths, sources and operators: solid, gradient
// and bitmap fills, strokes of every cap and join, morph shapes at their
// ratios, clip layers and nested clip layers, a curved mask, nested blend
// layers with a colour transform, static text from a DefineFont2 font (and
// a glyph with a style array of its own), and ffmpeg's mjpeg movie at 1:1
// against djpeg. Interior pixels are exact (or within a stated rounding);
// edge pixels lie within the 4x4 sampling bound.
#include <cairo.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>

#include "player/display/CombinedDisplayHost.h"
#include "gc/tests/GCFixture.h"
#include "media/image/tests/ImageTestSupport.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/display/tests/DrawNodes.h"
#include "player/movie/MovieDrawHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieDrawFixture.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/RasterContext.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Cairo {
  Cairo() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cr = cairo_create(surface);
    cairo_scale(cr, 1 / 20.0, 1 / 20.0);  // twips
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void source(moviewriter::Rgba c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
  }
  // The quadratic from the current point through control to (x, y) as its exact cubic.
  void quadTo(double cx, double cy, double x, double y) {
    double x0, y0;
    cairo_get_current_point(cr, &x0, &y0);
    cairo_curve_to(cr, x0 + 2 * (cx - x0) / 3, y0 + 2 * (cy - y0) / 3, x + 2 * (cx - x) / 3,
                   y + 2 * (cy - y) / 3, x, y);
  }
  uint32_t at(int32_t x, int32_t y) {
    cairo_surface_flush(surface);
    const uint8_t* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

class MovieDrawTest : public MovieDrawFixture {
 protected:
  using MovieDrawFixture::load;
  ScriptPlayer& load(const moviewriter::Movie& made) { return load(made.fws()); }

  // Pixels whose 3x3 neighbourhood is one colour in the reference are
  // interior and must match exactly; on the rest an edge may stand one
  // sub-pixel row or column off its exact place (4x4 sampling), a quarter
  // of the full coverage, and a rounding.
  void compare(Cairo& reference, int32_t interiorBound = 0) {
    int32_t mismatches = 0;
    for (int32_t y = 0; y < kSize; ++y) {
      for (int32_t x = 0; x < kSize; ++x) {
        const uint32_t want = reference.at(x, y);
        bool interior = true;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = std::clamp(x + dx, 0, kSize - 1), ny = std::clamp(y + dy, 0, kSize - 1);
            interior = interior && reference.at(nx, ny) == want;
          }
        const int32_t bound = interior ? interiorBound : 256 / 4 + 4;
        const uint32_t got = at(x, y);
        for (int shift = 0; shift < 32; shift += 8) {
          const int32_t g = int32_t(got >> shift & 255), w = int32_t(want >> shift & 255);
          if (std::abs(g - w) > bound && ++mismatches <= 8) {
            ADD_FAILURE() << std::hex << got << " vs " << want << std::dec << " at " << x << "," << y
                          << (interior ? " (interior)" : " (edge)");
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
};

const moviewriter::Rect kStage{0, kSize * 20, 0, kSize * 20};
const moviewriter::Rgba kOrange{255, 128, 0, 255}, kBlue{0, 64, 255, 255};

// The tags the writer has no encoder for, from its records: a DefineShape3
// with one linear gradient of two stops (its path in glyph form selects
// fill 1), and a DefineMorphShape with one solid fill blending two colours
// (a DefineMorphShape2 with its flags byte when flags are given).
moviewriter::Tag gradientShapeTag(uint16_t id, const moviewriter::Matrix& gradient,
                                  const moviewriter::ShapeDef& path,
                                  const moviewriter::Rect& bounds = {0, kSize * 20, 0, kSize * 20}) {
  moviewriter::BitWriter out;
  out.u16(id);
  moviewriter::writeRect(out, bounds);
  out.u8(1);
  out.u8(0x10);
  moviewriter::writeMatrix(out, gradient);
  out.u8(2);
  for (const auto& [ratio, c] : {std::pair{0, kOrange}, std::pair{255, kBlue}}) {
    out.u8(uint8_t(ratio));
    moviewriter::writeRgba(out, c);
  }
  out.u8(0);
  path.writeGlyph(out);
  return moviewriter::Tag(uint16_t(32), out.take());
}

moviewriter::Tag morphShapeTag(uint16_t id, const moviewriter::ShapeDef& start,
                               const moviewriter::ShapeDef& end,
                               std::optional<uint8_t> shape2Flags = std::nullopt,
                               const moviewriter::Rect& bounds = {0, kSize * 20, 0, kSize * 20}) {
  moviewriter::BitWriter styles;
  styles.u8(1);
  styles.u8(0x00);
  moviewriter::writeRgba(styles, kOrange);
  moviewriter::writeRgba(styles, kBlue);
  styles.u8(0);
  start.writeGlyph(styles);
  const Bytes first = styles.take();
  moviewriter::BitWriter out;
  out.u16(id);
  const int32_t rects = shape2Flags ? 4 : 2;
  for (int32_t i = 0; i < rects; ++i) moviewriter::writeRect(out, bounds);
  if (shape2Flags) out.u8(*shape2Flags);
  out.u32(uint32_t(first.size()));
  out.bytes(first);
  end.writeGlyph(out);
  return moviewriter::Tag(uint16_t(shape2Flags ? 84 : 46), out.take());
}

TEST_F(MovieDrawTest, FilledShapesMatchCairo) {
  struct Case {
    const char* name;
    int version;
    bool curved;
  };
  const Case cases[] = {{"DefineShape straight", 1, false},
                        {"DefineShape3 straight", 3, false},
                        {"DefineShape curved", 1, true},
                        {"DefineShape4 curved", 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moviewriter::ShapeDef shape;
    const int orange = shape.addFill(moviewriter::FillStyle::solid(kOrange));
    const int blue = shape.addFill(moviewriter::FillStyle::solid(kBlue));
    shape.fill1(orange).moveTo(40, 40);
    if (c.curved) shape.curveTo(600, 20, 560, 400);
    else shape.lineTo(560, 60);
    shape.lineTo(300, 600).lineTo(40, 40);
    shape.rectangle({300, 500, 100, 300}, blue);
    moviewriter::Movie made(10, kStage, 24.0);
    const uint16_t id = made.defineShape(shape, c.version);
    made.showFrame();
    load(made);
    draw(place(id));

    Cairo reference;
    cairo_move_to(reference.cr, 40, 40);
    if (c.curved) reference.quadTo(600, 20, 560, 400);
    else cairo_line_to(reference.cr, 560, 60);
    cairo_line_to(reference.cr, 300, 600);
    cairo_close_path(reference.cr);
    reference.source(kOrange);
    cairo_fill(reference.cr);
    cairo_rectangle(reference.cr, 300, 100, 200, 200);
    reference.source(kBlue);
    cairo_fill(reference.cr);
    compare(reference);
  }
}

TEST_F(MovieDrawTest, StrokesWithEveryCapAndJoinMatchCairo) {
  struct Case {
    uint8_t cap, join;
    cairo_line_cap_t cairoCap;
    cairo_line_join_t cairoJoin;
  };
  const Case cases[] = {
      {0, 0, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND},
      {1, 1, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_BEVEL},
      {2, 2, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_MITER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.cap) * 10 + c.join);
    moviewriter::ShapeDef shape;
    moviewriter::LineStyle style;
    style.width = 80;
    style.color = kBlue;
    style.startCap = style.endCap = c.cap;
    style.join = c.join;
    style.miterLimit = 3 << 8;
    shape.line(shape.addLine(style)).moveTo(100, 100).lineTo(500, 140).lineTo(200, 500);
    moviewriter::Movie made(10, kStage, 24.0);
    const uint16_t id = made.defineShape(shape, 4);
    made.showFrame();
    load(made);
    draw(place(id));

    Cairo reference;
    cairo_move_to(reference.cr, 100, 100);
    cairo_line_to(reference.cr, 500, 140);
    cairo_line_to(reference.cr, 200, 500);
    cairo_set_line_width(reference.cr, 80);
    cairo_set_line_cap(reference.cr, c.cairoCap);
    cairo_set_line_join(reference.cr, c.cairoJoin);
    cairo_set_miter_limit(reference.cr, 3);
    reference.source(kBlue);
    cairo_stroke(reference.cr);
    compare(reference);
  }
}

TEST_F(MovieDrawTest, LinearGradientMatchesCairo) {
  moviewriter::ShapeDef path;
  path.fill1(1).moveTo(100, 100).lineTo(500, 100).lineTo(500, 500).lineTo(100, 500).lineTo(100, 100);
  moviewriter::Movie made(10, kStage, 24.0);
  // The gradient square of 32768 twips onto 400, centred at (300, 300).
  made.add(gradientShapeTag(1, moviewriter::Matrix::scale(800, 800, 300, 300), path));
  made.showFrame();
  load(made);
  draw(place(1));

  Cairo reference;
  cairo_pattern_t* ramp = cairo_pattern_create_linear(100, 0, 500, 0);
  cairo_pattern_add_color_stop_rgb(ramp, 0, kOrange.r / 255.0, kOrange.g / 255.0, kOrange.b / 255.0);
  cairo_pattern_add_color_stop_rgb(ramp, 1, kBlue.r / 255.0, kBlue.g / 255.0, kBlue.b / 255.0);
  cairo_set_source(reference.cr, ramp);
  cairo_rectangle(reference.cr, 100, 100, 400, 400);
  cairo_fill(reference.cr);
  cairo_pattern_destroy(ramp);
  compare(reference, 3);
}

TEST_F(MovieDrawTest, MorphShapeAtItsRatiosMatchesCairo) {
  // A square with one curved side that moves and grows; its colour goes from orange to blue.
  struct Points {
    double x0, y0, x1, y1, cx, cy;
  };
  const Points from{100, 100, 300, 300, 360, 200}, to{300, 200, 600, 500, 660, 350};
  auto pathOf = [](const Points& p) {
    moviewriter::ShapeDef path;
    path.fill1(1).moveTo(int32_t(p.x0), int32_t(p.y0)).lineTo(int32_t(p.x1), int32_t(p.y0));
    path.curveTo(int32_t(p.cx), int32_t(p.cy), int32_t(p.x1), int32_t(p.y1));
    path.lineTo(int32_t(p.x0), int32_t(p.y1)).lineTo(int32_t(p.x0), int32_t(p.y0));
    return path;
  };
  for (const uint32_t ratio : {0u, 0x8000u, 0xFFFFu}) {
    SCOPED_TRACE(ratio);
    moviewriter::Movie made(10, kStage, 24.0);
    made.add(morphShapeTag(1, pathOf(from), pathOf(to)));
    made.showFrame();
    load(made);
    SObject* object = place(1);
    object->setRatio(uint16_t(ratio));
    draw(object);

    const double t = ratio / 65536.0;
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    auto mixByte = [ratio](int32_t a, int32_t b) {
      const int64_t product = int64_t(ratio) * (b - a);
      return uint8_t(a + (product >> 16) + ((product & 0x8000) ? 1 : 0));
    };
    const Points p{mix(from.x0, to.x0), mix(from.y0, to.y0), mix(from.x1, to.x1),
                   mix(from.y1, to.y1), mix(from.cx, to.cx), mix(from.cy, to.cy)};
    Cairo reference;
    cairo_move_to(reference.cr, p.x0, p.y0);
    cairo_line_to(reference.cr, p.x1, p.y0);
    reference.quadTo(p.cx, p.cy, p.x1, p.y1);
    cairo_line_to(reference.cr, p.x0, p.y1);
    cairo_close_path(reference.cr);
    reference.source(
        {mixByte(kOrange.r, kBlue.r), mixByte(kOrange.g, kBlue.g), mixByte(kOrange.b, kBlue.b), 255});
    cairo_fill(reference.cr);
    compare(reference);
  }
}

TEST_F(MovieDrawTest, MorphShape2WindingFlagFillsTheOverlapFromVersion10) {
  // Two squares wound the same way overlap in 300..400: filled only by non-zero winding.
  moviewriter::ShapeDef path;
  path.fill1(1).moveTo(100, 100).lineTo(400, 100).lineTo(400, 400).lineTo(100, 400).lineTo(100, 100);
  path.moveTo(300, 300).lineTo(600, 300).lineTo(600, 600).lineTo(300, 600).lineTo(300, 300);
  struct Case {
    std::optional<uint8_t> flags;
    int32_t version;
    bool overlapFilled;
  };
  const Case cases[] = {{std::nullopt, 10, false}, {0x00, 10, false}, {0x04, 10, true}, {0x04, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.value_or(0xFF) * 100 + c.version);
    host.version = c.version;
    moviewriter::Movie made(10, kStage, 24.0);
    made.add(morphShapeTag(1, path, path, c.flags));
    made.showFrame();
    load(made);
    draw(place(1));
    EXPECT_NE(at(7, 7), 0u);  // one square only
    EXPECT_EQ(at(17, 17) != 0, c.overlapFilled);
    EXPECT_FALSE(host.fakes.player.quitRequested);
  }
}

// A movie of rectangles, one shape each (DefineShape3), in order of the given colours.
struct Rects {
  moviewriter::Movie made{10, kStage, 24.0};
  std::vector<uint16_t> ids;
  Rects(std::initializer_list<std::pair<moviewriter::Rect, moviewriter::Rgba>> rects) {
    for (const auto& [r, c] : rects) {
      moviewriter::ShapeDef shape;
      shape.rectangle(r, shape.addFill(moviewriter::FillStyle::solid(c)));
      ids.push_back(made.defineShape(shape, 3));
    }
    made.showFrame();
  }
};

void cairoRect(Cairo& reference, const moviewriter::Rect& r, moviewriter::Rgba c) {
  cairo_rectangle(reference.cr, r.xMin, r.yMin, r.xMax - r.xMin, r.yMax - r.yMin);
  reference.source(c);
  cairo_fill(reference.cr);
}

// A sprite with a scale-9 grid stretched by 2 x 1.5 over a shape of 300 x
// 200 twips: the corner cells keep their size, the middle cells stretch to
// what is left and strokes keep the parent's width. The grid's columns
// 0, 100, 200, 300 land on 0, 100, 500, 600, its rows 0, 60, 140, 200 on 0,
// 60, 240, 300. Cairo draws the same shapes where the cells put them (the
// stroke 4 pixels wide, a width the rasterizer does not snap).
class MovieDrawScale9Test : public MovieDrawTest {
 protected:
  void drawStretched(uint16_t id) {
    SObject* top = group();
    SObject* sprite = group(top);
    MATRIX stretch;
    matrixSetFromDoubles(&stretch, 2, 0, 0, 1.5, 0, 0);
    sprite->setMatrix(stretch);
    sprite->setScale9Grid({100, 200, 60, 140});
    place(id, sprite);
    draw(top);
  }
};

TEST_F(MovieDrawScale9Test, ShapeCornersKeepTheirSizeAndStrokesTheirWidth) {
  moviewriter::ShapeDef shape;
  shape.rectangle({0, 300, 0, 200}, shape.addFill(moviewriter::FillStyle::solid(kOrange)));
  const int blue = shape.addFill(moviewriter::FillStyle::solid(kBlue));
  shape.rectangle({20, 80, 20, 50}, blue);      // top-left cell
  shape.rectangle({220, 280, 150, 190}, blue);  // bottom-right cell
  moviewriter::LineStyle line;
  line.width = 80;
  line.color = kBlue;
  shape.fill0(0).line(shape.addLine(line)).moveTo(20, 100).lineTo(280, 100);  // across the middle row
  // DefineShape4 keeps the edge bounds the grid is laid out against apart from the stroked ones.
  moviewriter::Movie made(10, kStage, 24.0);
  const uint16_t id = made.defineShape(shape, 4);
  made.showFrame();
  load(made);
  drawStretched(id);

  Cairo reference;
  cairoRect(reference, {0, 600, 0, 300}, kOrange);
  cairoRect(reference, {20, 80, 20, 50}, kBlue);
  cairoRect(reference, {520, 580, 250, 290}, kBlue);
  cairo_move_to(reference.cr, 20, 150);
  cairo_line_to(reference.cr, 580, 150);
  cairo_set_line_width(reference.cr, 80);
  cairo_set_line_cap(reference.cr, CAIRO_LINE_CAP_ROUND);
  reference.source(kBlue);
  cairo_stroke(reference.cr);
  compare(reference);
}

TEST_F(MovieDrawScale9Test, GradientFillStretchesWithItsEdges) {
  // A gradient over 20..280 across the cells: under the plain stretch it
  // would cover 40..560, through the cells its edges stand at 20..580 x
  // 20..280 and the ramp is fitted onto them.
  moviewriter::ShapeDef path;
  path.fill1(1).moveTo(20, 20).lineTo(280, 20).lineTo(280, 180).lineTo(20, 180).lineTo(20, 20);
  moviewriter::Movie made(10, kStage, 24.0);
  made.add(gradientShapeTag(1, moviewriter::Matrix::scale(520, 520, 150, 100), path, {0, 300, 0, 200}));
  made.showFrame();
  load(made);
  drawStretched(1);

  Cairo reference;
  cairo_pattern_t* ramp = cairo_pattern_create_linear(20, 0, 580, 0);
  cairo_pattern_add_color_stop_rgb(ramp, 0, kOrange.r / 255.0, kOrange.g / 255.0, kOrange.b / 255.0);
  cairo_pattern_add_color_stop_rgb(ramp, 1, kBlue.r / 255.0, kBlue.g / 255.0, kBlue.b / 255.0);
  cairo_set_source(reference.cr, ramp);
  cairo_rectangle(reference.cr, 20, 20, 560, 260);
  cairo_fill(reference.cr);
  cairo_pattern_destroy(ramp);
  compare(reference, 3);
}

TEST_F(MovieDrawScale9Test, MorphShapeCornersKeepTheirSize) {
  // A morph of one orange rectangle at ratio 0 with a hole in its top-left
  // cell (even-odd): the hole stays 20..80 x 20..50 where the plain
  // stretch would put it at 40..160 x 30..75.
  moviewriter::ShapeDef path;
  path.fill1(1).moveTo(0, 0).lineTo(300, 0).lineTo(300, 200).lineTo(0, 200).lineTo(0, 0);
  path.moveTo(20, 20).lineTo(80, 20).lineTo(80, 50).lineTo(20, 50).lineTo(20, 20);
  moviewriter::Movie made(10, kStage, 24.0);
  made.add(morphShapeTag(1, path, path, std::nullopt, {0, 300, 0, 200}));
  made.showFrame();
  load(made);
  drawStretched(1);

  Cairo reference;
  cairo_rectangle(reference.cr, 0, 0, 600, 300);
  cairo_rectangle(reference.cr, 20, 20, 60, 30);
  cairo_set_fill_rule(reference.cr, CAIRO_FILL_RULE_EVEN_ODD);
  reference.source(kOrange);
  cairo_fill(reference.cr);
  compare(reference);
}

// 8 x 8 opaque pixels of distinct colours.
Bytes distinctPixels() {
  Bytes argb;
  for (int32_t i = 0; i < 64; ++i)
    argb.insert(argb.end(), {255, uint8_t(i * 4), uint8_t(255 - i * 3), uint8_t(i * 7)});
  return argb;
}

// Cairo's drawing of the 8 x 8 pixels one pixel a pixel at (x, y).
void cairoPixels(Cairo& reference, const Bytes& argb, int32_t x, int32_t y) {
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i < argb.size(); i += 4)
    pixels.push_back(uint32_t(argb[i]) << 24 | argb[i + 1] << 16 | argb[i + 2] << 8 | argb[i + 3]);
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, 8, 8, 8 * 4);
  cairo_identity_matrix(reference.cr);
  cairo_set_source_surface(reference.cr, image, x, y);
  cairo_pattern_set_filter(cairo_get_source(reference.cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(reference.cr, x, y, 8, 8);
  cairo_fill(reference.cr);
  cairo_surface_destroy(image);
}

TEST_F(MovieDrawTest, BitmapFillMatchesCairo) {
  const Bytes argb = distinctPixels();
  moviewriter::Movie made(10, kStage, 24.0);
  const uint16_t bitmap = made.defineBitsLossless(8, 8, argb, false);
  const uint16_t shape = made.defineBitmapShape(bitmap, 8, 8, 100, 100);
  made.showFrame();
  load(made);
  draw(place(shape));

  Cairo reference;
  cairoPixels(reference, argb, 5, 5);
  compare(reference);
}

TEST_F(MovieDrawTest, PlacedLibraryBitmapMatchesCairo) {
  // The bitmap object a placed library bitmap makes: its record refers to the
  // bitmap character, whose pixels are decoded when the object is drawn.
  const Bytes argb = distinctPixels();
  moviewriter::Movie made(10, kStage, 24.0);
  const uint16_t bitmap = made.defineBitsLossless(8, 8, argb, false);
  made.showFrame();
  load(made);
  CharacterDefinition* placed = sprites.emplace_back(CharacterDefinition::create());
  placed->init(&*movie, kImageByClassId, kBitmapObjectCharacter, 0);
  placed->kindData.bitmapSource = new BitmapReferencePart(movie->findCharacter(bitmap));
  placed->bounds = placed->edgeBounds = {0, 160, 0, 160};
  SObject* object = node(placed, nullptr, 1);
  MATRIX at;
  matrixSetIdentity(&at, nullptr);
  matrixSetFromDoubles(&at, 1, 0, 0, 1, 100, 100);
  object->setMatrix(at);
  draw(object);

  Cairo reference;
  cairoPixels(reference, argb, 5, 5);
  compare(reference);
}

TEST_F(MovieDrawTest, ClipLayersAndNestedClipLayersMatchCairo) {
  const moviewriter::Rect outerClip{40, 440, 40, 440}, innerClip{200, 600, 100, 300}, back{0, 640, 0, 640},
      inner{0, 640, 0, 640}, free{500, 620, 500, 620};
  Rects scene({{outerClip, kBlue}, {back, kOrange}, {innerClip, kBlue}, {inner, kBlue}, {free, kOrange}});
  load(scene.made);
  SObject* top = group();
  // Depth 1 clips 2 to 4; inside it depth 3 clips 4; depth 5 is free.
  place(scene.ids[0], top, 1)->setClipDepth(4);
  place(scene.ids[1], top, 2);
  place(scene.ids[2], top, 3)->setClipDepth(4);
  place(scene.ids[3], top, 4);
  place(scene.ids[4], top, 5);
  draw(top);

  Cairo reference;
  cairo_save(reference.cr);
  cairo_rectangle(reference.cr, 40, 40, 400, 400);
  cairo_clip(reference.cr);
  cairoRect(reference, back, kOrange);
  cairo_rectangle(reference.cr, 200, 100, 400, 200);
  cairo_clip(reference.cr);
  cairoRect(reference, inner, kBlue);
  cairo_restore(reference.cr);
  cairoRect(reference, free, kOrange);
  compare(reference);
}

TEST_F(MovieDrawTest, CurvedMaskShowsItsObjectOnlyWhereItCovers) {
  moviewriter::ShapeDef mask;
  mask.fill1(mask.addFill(moviewriter::FillStyle::solid(kBlue)));
  mask.moveTo(100, 100).lineTo(500, 100).curveTo(620, 300, 500, 500).lineTo(100, 100);
  moviewriter::ShapeDef back;
  back.rectangle({0, 600, 0, 600}, back.addFill(moviewriter::FillStyle::solid(kOrange)));
  moviewriter::Movie made(10, kStage, 24.0);
  const uint16_t backId = made.defineShape(back, 3), maskId = made.defineShape(mask, 3);
  made.showFrame();
  load(made);
  SObject* top = group();
  SObject* masked = place(backId, top, 1);
  SObject::setMask(masked, place(maskId, top, 2));
  draw(top);

  Cairo reference;
  cairo_move_to(reference.cr, 100, 100);
  cairo_line_to(reference.cr, 500, 100);
  reference.quadTo(620, 300, 500, 500);
  cairo_close_path(reference.cr);
  cairo_clip(reference.cr);
  cairoRect(reference, {0, 600, 0, 600}, kOrange);
  compare(reference);
}

// A DefineShape4 with the winding rule: a flat curve from (50, 30) pixels
// through a control point 100 pixels to its left to (60, 30.5), closed
// around a 10 by 10 rectangle. Its far bend covers a quarter of row 30 left
// of x = 50; nothing lies right of x = 60 (a wrapped curve step once put a
// spur there).
TEST_F(MovieDrawTest, AFlatCurveWithAFarControlPointDrawsNoSpur) {
  moviewriter::ShapeDef shape;
  shape.fill1(shape.addFill(moviewriter::FillStyle::solid(kOrange)));
  shape.moveTo(1000, 600)
      .curveTo(-1000, 605, 1200, 610)
      .lineTo(1200, 810)
      .lineTo(1000, 800)
      .lineTo(1000, 600);
  shape.usesFillWindingRule = true;
  moviewriter::Movie made(10, {0, 64 * 20, 0, 48 * 20}, 24.0);
  const uint16_t id = made.defineShape(shape, 4);
  made.showFrame();
  load(made);
  draw(place(id), 64, 48);
  for (int32_t x = 60; x < 64; ++x) EXPECT_EQ(at(x, 30), 0u) << "pixel " << x << ",30";
  EXPECT_EQ(at(20, 30) >> 24, 63u);
  EXPECT_EQ(at(55, 35), 0xff000000u | 255u << 16 | 128u << 8);
}

TEST_F(MovieDrawTest, ColourTransformsAndLayersMatchCairo) {
  const moviewriter::Rect back{0, 640, 0, 640}, left{40, 400, 40, 400}, right{200, 600, 200, 600};
  const moviewriter::Rgba grey{128, 128, 128, 255};
  const moviewriter::Rgba violet{200, 64, 255, 255}, halfRedViolet{100, 64, 255, 255};
  Rects scene({{left, kOrange}, {right, violet}, {back, grey}});
  enum Mode : uint8_t { kLayer = 2, kMultiply = 3, kScreen = 4, kAlpha = 11, kErase = 12 };
  struct Case {
    const char* name;
    uint8_t outer, inner;
    cairo_operator_t outerOp, innerOp;
  };
  const Case cases[] = {
      {"multiply in screen", kScreen, kMultiply, CAIRO_OPERATOR_SCREEN, CAIRO_OPERATOR_MULTIPLY},
      {"screen in multiply", kMultiply, kScreen, CAIRO_OPERATOR_MULTIPLY, CAIRO_OPERATOR_SCREEN},
      {"alpha in layer", kLayer, kAlpha, CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_DEST_IN},
      {"erase in layer", kLayer, kErase, CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_DEST_OUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(scene.made);
    SObject* top = group();
    place(scene.ids[2], top, 1);
    SObject* outer = group(top, 2);
    outer->setBlendMode(c.outer);
    place(scene.ids[0], outer, 1);
    SObject* inner = group(outer, 2);
    inner->setBlendMode(c.inner);
    // Half the red, a quarter of the alpha given: the transform goes into the inner layer.
    ColorTransform halfRed;
    colorTransformSetIdentity(&halfRed);
    halfRed.pairs[kRedChannel] = {128, 0};
    halfRed.pairs[kAlphaChannel] = {192, 0};
    colorTransformUpdateFlags(&halfRed);
    inner->setColorTransform(halfRed);
    place(scene.ids[1], inner, 1);
    draw(top);

    Cairo reference;
    cairoRect(reference, back, grey);
    cairo_push_group(reference.cr);
    cairoRect(reference, left, kOrange);
    cairo_push_group(reference.cr);
    cairoRect(reference, right, halfRedViolet);
    cairo_pop_group_to_source(reference.cr);
    // The inner layer composes where its object lies.
    cairo_save(reference.cr);
    cairo_rectangle(reference.cr, right.xMin, right.yMin, right.xMax - right.xMin, right.yMax - right.yMin);
    cairo_clip(reference.cr);
    cairo_set_operator(reference.cr, c.innerOp);
    cairo_paint_with_alpha(reference.cr, 192 / 256.0);
    cairo_restore(reference.cr);
    cairo_pop_group_to_source(reference.cr);
    cairo_set_operator(reference.cr, c.outerOp);
    cairo_paint(reference.cr);
    compare(reference, 2);
    for (SObject* object : nodes) object->freeRenderData();
  }
}

// A DefineText2 tag of one text record in font at height (twips) and
// (x, y), the glyphs with their advances; glyph bits 8, advance bits 16.
moviewriter::Tag staticTextTag(uint16_t id, uint16_t font, uint16_t height, int16_t x, int16_t y,
                               moviewriter::Rgba colour, std::initializer_list<std::pair<int, int>> glyphs,
                               uint8_t glyphBits = 8) {
  moviewriter::TextRecord record;
  record.fontId = font;
  record.height = height;
  record.color = colour;
  record.x = x;
  record.y = y;
  for (const auto& [glyph, advance] : glyphs) record.glyphs.push_back({uint32_t(glyph), advance});
  const moviewriter::TextDef text{{0, kSize * 20, 0, kSize * 20}, {}, {record}, glyphBits, 16};
  return moviewriter::defineText(id, text, 2);
}

TEST_F(MovieDrawTest, StaticTextFromADefineFont2FontMatchesCairo) {
  // Glyph 0 a square, glyph 1 a triangle, in the 1024 em above the baseline.
  moviewriter::FontDef font;
  font.name = "Blocks";
  moviewriter::GlyphDef square, triangle;
  square.outline.fill0(1)
      .moveTo(0, -1024)
      .lineTo(512, -1024)
      .lineTo(512, -512)
      .lineTo(0, -512)
      .lineTo(0, -1024);
  triangle.outline.fill0(1).moveTo(0, 0).lineTo(512, 0).lineTo(256, -768).lineTo(0, 0);
  square.code = 'a';
  triangle.code = 'b';
  font.glyphs = {square, triangle};
  // Height 400 twips: the em maps to 400, the square to 200 by 200 twips.
  moviewriter::Movie made(10, kStage, 24.0);
  made.add(moviewriter::defineFont2(1, font, 2));
  made.add(staticTextTag(2, 1, 400, 40, 500, kBlue, {{0, 240}, {1, 240}, {2, 240}, {0, 0}}));
  made.showFrame();
  load(made);
  draw(place(2));

  Cairo reference;
  reference.source(kBlue);
  // The square at x 40, the triangle at 280; glyph 2 is missing and does not advance: the square again at
  // 520.
  for (const double x : {40.0, 520.0}) cairo_rectangle(reference.cr, x, 500 - 400, 200, 200);
  cairo_move_to(reference.cr, 280, 500);
  cairo_line_to(reference.cr, 480, 500);
  cairo_line_to(reference.cr, 380, 200);
  cairo_close_path(reference.cr);
  cairo_fill(reference.cr);
  compare(reference);
  EXPECT_FALSE(host.fakes.player.quitRequested);
}

TEST_F(MovieDrawTest, StaticTextGoesThroughTheGlyphRendererUpToHeight5120) {
  moviewriter::FontDef font;
  font.name = "Block";
  moviewriter::GlyphDef square, triangle;
  square.outline.fill0(1).moveTo(0, -1024).lineTo(512, -1024).lineTo(512, 0).lineTo(0, 0).lineTo(0, -1024);
  triangle.outline.fill0(1).moveTo(0, 0).lineTo(512, 0).lineTo(256, -768).lineTo(0, 0);
  square.code = 'a';
  triangle.code = 'b';
  font.glyphs = {square, triangle};
  const std::vector<moviewriter::ShapeDef> outlines{square.outline, triangle.outline};
  enum Fonts { kFont2, kFontWithInfo, kFontInfo2, kFontAlone };
  struct Case {
    int32_t mode, version;
    double scale;  // times the height 320
    Fonts fonts;
    bool rendered;
  };
  const Case cases[] = {
      {1, 10, 16, kFont2, true},        {1, 10, 5121 / 320.0, kFont2, false},
      {0, 10, 16, kFont2, false},       {3, 10, 16, kFont2, true},
      {3, 7, 16, kFont2, false},        {1, 5, 16, kFont2, false},
      {1, 10, 16, kFontWithInfo, true}, {1, 10, 16, kFontInfo2, true},
      {1, 10, 16, kFontAlone, false},  // no code table: drawn as shapes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " v" << c.version << " " << c.scale * 320 << " fonts "
                                    << int(c.fonts));
    host.version = c.version;
    host.glyphs.codes.clear();
    host.glyphs.begun = host.glyphs.finished = 0;
    host.fakes.player.quitRequested = false;
    host.glyphs.mode = c.mode;
    host.glyphs.scale = c.scale;
    moviewriter::Movie made(10, kStage, 24.0);
    if (c.fonts == kFont2) made.add(moviewriter::defineFont2(1, font, 2));
    else made.add(moviewriter::defineFont(1, outlines));
    if (c.fonts == kFontWithInfo || c.fonts == kFontInfo2)
      made.add(moviewriter::defineFontInfo(1, font, c.fonts == kFontInfo2 ? 2 : 1));
    made.add(staticTextTag(2, 1, 320, 40, 500, kBlue, {{0, 240}, {1, 240}, {2, 240}, {0, 0}}));
    made.showFrame();
    load(made);
    draw(place(2));
    // The square's inside: drawn as a shape, or left to the renderer.
    EXPECT_EQ(at(5, 10) != 0, !c.rendered);
    const std::vector<uint16_t> codes{'a', 'b', 'a'};
    EXPECT_EQ(host.glyphs.codes, c.rendered ? codes : std::vector<uint16_t>());
    EXPECT_EQ(host.glyphs.begun, host.glyphs.finished);
    EXPECT_FALSE(host.fakes.player.quitRequested);
  }
}

// Text records of every field, written as DefineText (RGB) and DefineText2
// (RGBA) and read by the text builder: what each record sets (font and
// height, colour, x, y) holds for the records after it, the pen moves by
// each advance (negative and wider than 16 bits too), and the glyph
// renderer gets each glyph's font, code, index, colour, height and place.
TEST_F(MovieDrawTest, TextRecordsOfEveryFieldReachTheGlyphRenderer) {
  auto fontOf = [](int count, uint16_t firstCode) {
    moviewriter::FontDef font;
    font.name = "Cells";
    for (int i = 0; i < count; ++i) {
      moviewriter::GlyphDef g;
      g.code = uint16_t(firstCode + i);
      font.glyphs.push_back(g);
    }
    return font;
  };
  const moviewriter::Rgba red{255, 0, 0, 255}, translucent{0, 200, 100, 128};
  std::vector<moviewriter::TextRecord> records(4);
  records[0].fontId = 1;
  records[0].height = 400;
  records[0].color = red;
  records[0].x = 40;
  records[0].y = 500;
  records[0].glyphs = {{0, 240}, {2, -17}, {1, 1000}};
  records[1].color = translucent;
  records[1].glyphs = {{1, 0}, {0, -70000}};
  records[2].fontId = 3;
  records[2].height = 20;
  records[2].y = -32768;
  records[2].glyphs = {{69, 5}, {64, 0}};
  records[3].x = 32767;
  records[3].glyphs = {{3, 1}};
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    host.glyphs.mode = 1;
    host.glyphs.scale = 1;
    host.glyphs.added.clear();
    moviewriter::Movie made(10, kStage, 24.0);
    made.add(moviewriter::defineFont2(1, fontOf(3, 'a'), 2));
    made.add(moviewriter::defineFont2(3, fontOf(70, 0x100), 2));
    made.add(moviewriter::defineText(2, moviewriter::TextDef{kStage, {}, records, {}, {}}, version));
    made.showFrame();
    load(made);
    draw(place(2));
    EXPECT_FALSE(host.fakes.player.quitRequested);
    // What the records say, followed by hand: the state each record leaves.
    std::vector<FakeMarigel::Glyph> want;
    uint16_t font = 0;
    int32_t height = 0, x = 0, y = 0;
    RasterColor pixel{};
    for (const moviewriter::TextRecord& r : records) {
      if (r.fontId) {
        font = *r.fontId;
        height = r.height;
      }
      if (r.color) {
        const int32_t alpha = version == 2 ? r.color->a : 255;
        const auto channel = [&](uint8_t c) { return uint16_t(alpha <= 254 ? c * (alpha + 1) >> 8 : c); };
        pixel = {channel(r.color->b), channel(r.color->g), channel(r.color->r), uint16_t(alpha)};
      }
      if (r.x) x = *r.x;
      if (r.y) y = *r.y;
      for (const moviewriter::GlyphEntry& g : r.glyphs) {
        const uint16_t code = uint16_t((font == 1 ? 'a' : 0x100) + g.index);
        want.push_back({font, code, int32_t(g.index), pixel, height, {x, y}});
        x += g.advance;
      }
    }
    ASSERT_EQ(host.glyphs.added.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      const FakeMarigel::Glyph& got = host.glyphs.added[i];
      EXPECT_EQ(got.font, want[i].font);
      EXPECT_EQ(got.code, want[i].code);
      EXPECT_EQ(got.glyph, want[i].glyph);
      EXPECT_EQ(got.height, want[i].height);
      EXPECT_EQ(std::make_pair(got.at.x, got.at.y), std::make_pair(want[i].at.x, want[i].at.y));
      EXPECT_EQ(std::vector<int>({got.pixel.red, got.pixel.green, got.pixel.blue, got.pixel.alpha}),
                std::vector<int>(
                    {want[i].pixel.red, want[i].pixel.green, want[i].pixel.blue, want[i].pixel.alpha}));
    }
  }
}

TEST_F(MovieDrawTest, StaticTextWithBitWidthsAbove32Quits) {
  moviewriter::FontDef font;
  font.name = "Empty";
  for (const uint8_t bits : {uint8_t(32), uint8_t(33)}) {
    SCOPED_TRACE(int(bits));
    moviewriter::Movie made(10, kStage, 24.0);
    made.add(moviewriter::defineFont2(1, font, 2));
    made.add(staticTextTag(2, 1, 400, 0, 0, kBlue, {{0, 0}}, bits));
    made.showFrame();
    host.fakes.player.quitRequested = false;
    load(made);
    draw(place(2));
    EXPECT_EQ(host.fakes.player.quitRequested, bits > 32);
  }
}

// A glyph whose first style record brings a style array of its own (one
// solid orange fill) and fills a square with it: the fill joins the text
// object's colour list, so the square paints orange after the parser is
// gone (the parser used to free it, leaving the edges on freed memory).
TEST_F(MovieDrawTest, AGlyphsOwnStyleArrayOutlivesItsParser) {
  moviewriter::BitWriter glyph;
  glyph.ub(1, 4);  // fill bits
  glyph.ub(0, 4);  // line bits
  // A style change: new styles, fill style 0 and a move to (0, -1024).
  for (const uint32_t bit : {0, 1, 0, 0, 1, 1}) glyph.ub(bit, 1);
  glyph.ub(12, 5);
  glyph.sb(0, 12);
  glyph.sb(-1024, 12);
  glyph.ub(1, 1);
  glyph.align();
  glyph.u8(1);  // one solid fill, RGB
  glyph.u8(0x00);
  for (const uint8_t c : {kOrange.r, kOrange.g, kOrange.b}) glyph.u8(c);
  glyph.u8(0);     // no line styles
  glyph.ub(1, 4);  // the new arrays' fill and line bits
  glyph.ub(0, 4);
  for (const auto& [dx, dy] : {std::pair{512, 0}, {0, 512}, {-512, 0}, {0, -512}}) {
    glyph.ub(1, 1);  // an edge, straight, general, 11-bit deltas
    glyph.ub(1, 1);
    glyph.ub(11 - 2, 4);
    glyph.ub(1, 1);
    glyph.sb(dx, 11);
    glyph.sb(dy, 11);
  }
  glyph.ub(0, 6);  // the end
  moviewriter::BitWriter font;
  font.u16(1);
  font.u16(2);  // the offset of the one glyph
  font.bytes(glyph.take());
  moviewriter::Movie made(10, kStage, 24.0);
  made.add(moviewriter::Tag(uint16_t(kDefineFontTag), font.take()));
  made.add(staticTextTag(2, 1, 400, 40, 500, kBlue, {{0, 240}}));
  made.showFrame();
  load(made);
  SObject* text = place(2);
  draw(text);
  EXPECT_FALSE(host.fakes.player.quitRequested);
  int32_t colours = 0;
  for (RColor* c = text->colors(); c; c = c->next) ++colours;
  EXPECT_EQ(colours, 2) << "the text's colour and the glyph's own fill";
  // The square covers x 40 to 240, y 100 to 300 twips: pixel (7, 9) at factor 1 / 20.
  EXPECT_EQ(at(7, 9), 0xFFFF8000u);
}

// Glyph indexes of every width the reader takes: 0 bits read glyph 0, and an
// index of 32 bits past the font's glyphs (above 2^31 too) is a missing glyph.
TEST_F(MovieDrawTest, StaticTextGlyphIndexesOfEveryWidth) {
  moviewriter::FontDef font;
  font.name = "Square";
  moviewriter::GlyphDef square;
  square.outline.fill0(1)
      .moveTo(0, -1024)
      .lineTo(512, -1024)
      .lineTo(512, -512)
      .lineTo(0, -512)
      .lineTo(0, -1024);
  square.code = 'a';
  font.glyphs = {square};
  const struct {
    uint8_t bits;
    int glyph;
    bool drawn;
  } cases[] = {{0, 0, true},    {1, 0, true},
               {1, 1, false},   {32, 0, true},
               {32, 1, false},  {32, 0x7FFFFFFF, false},
               {32, -1, false}, {32, int(0x80000000u), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.bits) << " bits, glyph " << uint32_t(c.glyph));
    moviewriter::Movie made(10, kStage, 24.0);
    made.add(moviewriter::defineFont2(1, font, 2));
    made.add(staticTextTag(2, 1, 400, 40, 500, kBlue, {{c.glyph, 240}}, c.bits));
    made.showFrame();
    host.fakes.player.quitRequested = false;
    load(made);
    draw(place(2));
    EXPECT_EQ(at(5, 10) != 0, c.drawn);
    EXPECT_FALSE(host.fakes.player.quitRequested);
  }
}

TEST_F(MovieDrawTest, MjpegMovieAtOneToOneShowsDjpegsPixels) {
  const std::string folder = player::test::makeTestFolder("draw");
  const auto made = player::test::makeFfmpegMovie(folder, {"mjpeg.swf", "mjpeg", 64, 48, 12, 1, false});
  ASSERT_TRUE(made);
  load(made->bytes);
  const CharacterDefinition* shape = nullptr;
  const CharacterDefinition* bitmap = nullptr;
  for (uint16_t id = 0; id < 16; ++id) {
    const CharacterDefinition* record = movie->findCharacter(id);
    if (record && record->kind == kShapeCharacter) shape = record;
    if (record && record->kind == kBitmapCharacter) bitmap = record;
  }
  ASSERT_TRUE(shape && bitmap);
  // Placed as the frame's PlaceObject places it (the shape is drawn in pixels, scaled by 20).
  SObject* object = place(shape->id);
  for (const FakeDisplay::Op& op : host.fakes.display.ops)
    if (op.kind == 'p' && op.record.character == shape) object->setMatrix(op.record.matrix);
  draw(object, 64, 48);

  media::test::ScratchFolder scratch;
  scratch.write("in.jpg", jpegOfWindow(bitmap));
  ASSERT_TRUE(scratch.run("djpeg -pnm in.jpg > out.pnm"));
  const media::test::Picture reference = media::test::readPnm(scratch.read("out.pnm"));
  ASSERT_EQ(reference.width, 64);
  ASSERT_EQ(reference.height, 48);
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const uint32_t got = at(x, y), want = reference.pixels[size_t(y * 64 + x)];
      for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int32_t(got >> shift & 255) - int32_t(want >> shift & 255)) > 1 && ++mismatches <= 8)
          ADD_FAILURE() << std::hex << got << " vs " << want << std::dec << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace player::test
