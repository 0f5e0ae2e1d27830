// A movie whose compiled code draws through the player block's Graphics,
// graphics data record and BitmapData members, played by the headless host
// player: the replay of [stroke, gradient, path, end] gives exactly the
// pixels of the direct calls (drawn below it: a horizontal gradient's
// pixels depend on the column), drawCircle those of its drawRoundRect, a
// solid triangle replayed from records matches cairo filling the same
// triangle (interior within 4, edge pixels within the range their coverage
// allows), and a bitmap fill of a BitmapData written by setVector shows its
// four pixels (the transparent one forced opaque); a BlurFilter made and
// set by compiled code blurs exactly as the same blur in a placed object's
// filter list. A third row drawn by the Graphics natives from compiled code
// (a stroked rectangle, a curved fill, an unfilled stroke, an ellipse)
// matches cairo drawing the same paths within host/tests/plumo_frames.py's
// bounds, and a ColorTransform assigned through transform.colorTransform
// tints its square to the colour python3 computes from the channel rule; a
// Matrix assigned through transform.matrix moves its square, in the frame
// sink's PNG just where rsvg-convert draws it under the same matrix.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "host/HeadlessHost.h"
#include "host/tests/AlignedRectsMovie.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/drawingplayfixturesAbc.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::drawingplayfixtures;

constexpr int32_t kCell = 60, kCells = 6, kRows = 3;
constexpr int32_t kStrayPixels = kCell * kCell * 4 / 1000;

std::vector<uint8_t> drawingMovie() {
  mw::Movie m(10, {0, kCell * kCells * 20, 0, kRows * kCell * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  // Cell 1: a green square placed with a blur in its filter list (the
  // script draws the same square below it and sets the same blur).
  mw::ShapeDef square;
  square.rectangle({200, 1000, 200, 1000}, square.addFill(mw::FillStyle::solid({0, 128, 0, 255})));
  const uint16_t squareId = m.defineShape(square, 3);
  const mw::Filter blur[] = {mw::BlurFilter{4 << 16, 4 << 16, 1}};
  m.frame().place(1, squareId).at(kCell * 20, 0).filters(blur);
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.drawingplay.DrawDocument"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  return m.fws();
}

// The words of one cell of the frame, rows top down.
std::vector<uint32_t> cellOf(render::Canvas& canvas, int32_t index, int32_t cellRow = 0) {
  std::vector<uint32_t> out;
  for (int32_t y = cellRow * kCell; y < (cellRow + 1) * kCell; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(canvas.getBits()) +
                                                        y * canvas.getRowBytes());
    out.insert(out.end(), row + index * kCell, row + (index + 1) * kCell);
  }
  return out;
}

// Cairo's drawing of one cell on white, rows top down.
std::vector<uint32_t> cairoCell(const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell, kCell);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> out;
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < kCell; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    out.insert(out.end(), row, row + kCell);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

void setRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0);
}

// Cairo's fill of the triangle (5, 5), (55, 5), (55, 55) in 0xCC3300 on
// white, one cell.
std::vector<uint32_t> cairoTriangle() {
  return cairoCell([](cairo_t* cr) {
    cairo_move_to(cr, 5, 5);
    cairo_line_to(cr, 55, 5);
    cairo_line_to(cr, 55, 55);
    cairo_close_path(cr);
    setRgb(cr, 0xCC3300);
    cairo_fill(cr);
  });
}

int channel(uint32_t word, int shift) { return int((word >> shift) & 0xFF); }
int channelsApart(uint32_t a, uint32_t b) {
  int widest = 0;
  for (int shift : {16, 8, 0}) widest = std::max(widest, std::abs(channel(a, shift) - channel(b, shift)));
  return widest;
}

// The cell against cairo's drawing of it, with plumo_frames.py's bounds: a
// pixel whose 3 x 3 block of cairo's lies within 2 of it is interior and
// may differ by 4 a channel; any other is an edge, which the player's 4 x 4
// sampling places to a quarter of the pixel: 64 more. Answers the pixels
// outside, the first few in *first. Like plumo_frames.py, a cell may have
// kStrayPixels outside (0.4 %): along a shallow diagonal the quarter pixel
// of each direction adds up to a little more than a quarter of the area.
int32_t outsideCairoBounds(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs,
                           std::string* first) {
  int32_t outside = 0;
  for (int32_t y = 0; y < kCell; ++y) {
    for (int32_t x = 0; x < kCell; ++x) {
      const uint32_t reference = theirs[size_t(y * kCell + x)];
      int widest = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kCell && ny < kCell)
            widest = std::max(widest, channelsApart(reference, theirs[size_t(ny * kCell + nx)]));
        }
      const int bound = widest <= 2 ? 4 : 64 + 4;
      const int apart = channelsApart(ours[size_t(y * kCell + x)], reference);
      if (apart <= bound) continue;
      char words[24];
      std::snprintf(words, sizeof words, " %08x/%08x", ours[size_t(y * kCell + x)], reference);
      if (++outside <= 5)
        *first +=
            " (" + std::to_string(x) + "," + std::to_string(y) + ") by " + std::to_string(apart) + words;
    }
  }
  return outside;
}

TEST(DrawingPlay, CompiledDrawingMatchesTheDirectCallsCairoAndTheFilterList) {
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(drawingMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  render::Canvas& frame = *player.frame();

  const std::vector<uint32_t> replayed = cellOf(frame, 0);
  EXPECT_NE(std::count(replayed.begin(), replayed.end(), replayed[0]), kCell * kCell) << "cell 0 is drawn";
  EXPECT_EQ(replayed, cellOf(frame, 0, 1)) << "the records give the pixels of the direct calls";
  EXPECT_EQ(replayed[30 * kCell + 10] & 0xFFFFFF, 0u) << "the stroke's middle";
  EXPECT_GT(channel(replayed[30 * kCell + 15], 16), channel(replayed[30 * kCell + 45], 16)) << "red to blue";
  const std::vector<uint32_t> blurred = cellOf(frame, 1);
  EXPECT_NE(blurred[30 * kCell + 8], 0xFFFFFFFFu) << "the blur spreads past the square";
  EXPECT_EQ(cellOf(frame, 1, 1), blurred) << "a BlurFilter set by script is the filter list's blur";
  const std::vector<uint32_t> circle = cellOf(frame, 2);
  EXPECT_EQ(circle[30 * kCell + 30] & 0xFFFFFF, 0x3366CCu) << "the circle's centre";
  EXPECT_EQ(circle, cellOf(frame, 3)) << "drawCircle is its drawRoundRect";

  const std::vector<uint32_t> triangle = cellOf(frame, 4);
  const std::vector<uint32_t> reference = cairoTriangle();
  int32_t interior = 0;
  for (size_t i = 0; i < triangle.size(); ++i) {
    const uint32_t ours = triangle[i], theirs = reference[i];
    const bool whole = (theirs & 0xFFFFFF) == 0xFFFFFF || (theirs & 0xFFFFFF) == 0xCC3300;
    interior += (theirs & 0xFFFFFF) == 0xCC3300;
    for (int shift : {16, 8, 0}) {
      const int o = channel(ours, shift), t = channel(theirs, shift);
      if (whole) {
        EXPECT_LE(std::abs(o - t), 4) << "pixel " << i % kCell << "," << i / kCell;
      } else {
        // An edge pixel: between the background and the fill.
        const int low = std::min(channel(0xFFFFFF, shift), channel(0xCC3300, shift));
        const int high = std::max(channel(0xFFFFFF, shift), channel(0xCC3300, shift));
        EXPECT_TRUE(o >= low - 4 && o <= high + 4) << "edge pixel " << i % kCell << "," << i / kCell;
      }
    }
  }
  EXPECT_GT(interior, 1000);

  const std::vector<uint32_t> tiled = cellOf(frame, 5);
  auto at = [&](int32_t x, int32_t y) { return tiled[size_t(y * kCell + x)] & 0xFFFFFF; };
  EXPECT_EQ(at(5, 5), 0xFF0000u);
  EXPECT_EQ(at(15, 5), 0x00FF00u);
  EXPECT_EQ(at(5, 15), 0x0000FFu);
  EXPECT_EQ(at(15, 15), 0xFFFFFFu) << "the opaque bitmap stored the alpha-0 pixel opaque";
  EXPECT_EQ(at(25, 35), 0x0000FFu) << "repeated";
  EXPECT_EQ(at(45, 45), 0xFFFFFFu) << "outside the rectangle: the background";
}

// The frame of the drawing movie after its constructor ran.
class DrawnFrame {
 public:
  DrawnFrame() {
    m_player.setStubDescriptor(&fx::kDescriptor);
    std::string error;
    EXPECT_TRUE(m_player.load(drawingMovie(), &error)) << error;
    EXPECT_TRUE(m_player.playFrame());
    EXPECT_TRUE(m_player.playFrame());
  }
  std::vector<uint32_t> cell(int32_t index, int32_t row) { return cellOf(*m_player.frame(), index, row); }
  // The frame as the frame sink writes it: folder/frame-0001.png.
  bool write(const std::string& folder, std::string* error) {
    return plumohost::writeFrame(*m_player.frame(), folder, 1, error);
  }

 private:
  player::test::HeadlessPlayer m_player;
};

TEST(DrawingPlay, GraphicsNativesFromCompiledCodeMatchCairo) {
  DrawnFrame frame;
  const struct {
    const char* name;
    uint32_t inside;  // a colour the cell must show in many pixels
    std::function<void(cairo_t*)> draw;
  } cases[] = {
      {"stroked rectangle", 0xFFCC00,
       [](cairo_t* cr) {
         cairo_rectangle(cr, 10, 10, 40, 30);
         setRgb(cr, 0xFFCC00);
         cairo_fill_preserve(cr);
         cairo_set_line_width(cr, 4);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
         setRgb(cr, 0x000080);
         cairo_stroke(cr);
       }},
      {"curved fill", 0x008080,
       [](cairo_t* cr) {
         cairo_move_to(cr, 5, 55);
         cairo_line_to(cr, 30, 5);
         // The quadratic through (55, 5) raised to the cubic.
         cairo_curve_to(cr, 30 + 2 * 25 / 3.0, 5, 55, 55 - 2 * 50 / 3.0, 55, 55);
         cairo_line_to(cr, 5, 55);
         cairo_close_path(cr);
         setRgb(cr, 0x008080);
         cairo_fill(cr);
       }},
      {"unfilled stroke", 0xCC0000,
       [](cairo_t* cr) {
         cairo_move_to(cr, 5.5, 10.5);
         cairo_line_to(cr, 54.5, 30.5);
         cairo_line_to(cr, 5.5, 50.5);
         cairo_set_line_width(cr, 3);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
         setRgb(cr, 0xCC0000);
         cairo_stroke(cr);
       }},
      {"ellipse", 0x663399,
       [](cairo_t* cr) {
         cairo_save(cr);
         cairo_translate(cr, 30, 30);
         cairo_scale(cr, 25, 15);
         cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
         cairo_restore(cr);
         setRgb(cr, 0x663399);
         cairo_fill(cr);
       }},
  };
  int32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> ours = frame.cell(index++, 2);
    const std::vector<uint32_t> theirs = cairoCell(c.draw);
    EXPECT_GT(std::count_if(ours.begin(), ours.end(), [&](uint32_t w) { return (w & 0xFFFFFF) == c.inside; }),
              100);
    std::string first;
    EXPECT_LE(outsideCairoBounds(ours, theirs, &first), kStrayPixels) << first;
  }
}

// The channel rule of the display list's colour transforms, from the
// ColorTransform's Numbers: each multiplier times 256 and each offset
// truncated toward zero to 16 bits; ((c * m) >> 8) + o as 16 bits, kept
// when it is 0 to 255, else 0 below and 255 above.
constexpr const char* kTintProgram = R"(
import math
def int16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v
def to_int32(x):
    n = math.trunc(x) & 0xFFFFFFFF
    return n - (1 << 32) if n >= 1 << 31 else n
def channel(c, multiplier, offset):
    v = int16(((c * int16(to_int32(multiplier * 256))) >> 8) + int16(to_int32(offset)))
    return v if 0 <= v <= 255 else (0 if v <= 0 else 255)
# The fixture's fill and ColorTransform.
fill = (0x33, 0x66, 0xCC)
multipliers = (0.3, 1.5, 1.0)
offsets = (40.9, -20.0, 300.0)
r, g, b = (channel(c, m, o) for c, m, o in zip(fill, multipliers, offsets))
print('%06x' % (r << 16 | g << 8 | b))
)";

TEST(DrawingPlay, ColorTransformFromCompiledCodeTintsTheFrame) {
  const std::vector<std::string> lines =
      base::test::runToolLines(std::string("python3 -c \"") + kTintProgram + "\"");
  ASSERT_EQ(lines.size(), 1u);
  const uint32_t tint = uint32_t(std::stoul(lines[0], nullptr, 16));
  EXPECT_NE(tint, 0x3366CCu) << "the transform changes the colour";
  DrawnFrame frame;
  const std::vector<uint32_t> tinted = frame.cell(4, 2);
  int32_t inside = 0;
  for (int32_t y = 11; y < 49; ++y)
    for (int32_t x = 11; x < 49; ++x) inside += tinted[size_t(y * kCell + x)] == (0xFF000000u | tint);
  EXPECT_EQ(inside, 38 * 38) << "the square's interior is the tint";
  EXPECT_EQ(tinted[5 * kCell + 5], 0xFFFFFFFFu) << "outside: the background";
}

// A Matrix assigned through transform.matrix places the shape: the square
// drawn at (5, 5) in its cell is found 20 pixels right and 15 down, and the
// PNG the frame sink writes of that cell is rsvg-convert's drawing of the
// square under the same matrix.
TEST(DrawingPlay, TransformMatrixFromCompiledCodeMovesTheDrawing) {
  DrawnFrame frame;
  const std::vector<uint32_t> cell = frame.cell(5, 2);
  int32_t inside = 0;
  for (int32_t y = 21; y < 39; ++y)
    for (int32_t x = 26; x < 44; ++x) inside += cell[size_t(y * kCell + x)] == 0xFF228833u;
  EXPECT_EQ(inside, 18 * 18) << "the square stands at its new place";
  EXPECT_EQ(cell[size_t(10 * kCell + 10)], 0xFFFFFFFFu) << "nothing is left where it was drawn";

  const std::string folder = player::test::makeTestFolder("drawing-matrix");
  std::string error;
  ASSERT_TRUE(frame.write(folder, &error)) << error;
  std::ofstream(folder + "/matrix.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kCell * kCells << "' height='" << kCell * kRows
      << "'><rect width='100%' height='100%' fill='white'/>"
      << "<rect x='5' y='5' width='20' height='20' fill='#228833' transform='matrix(1 0 0 1 320 "
         "135)'/></svg>";
  const std::string reference = folder + "/matrix.png";
  ASSERT_EQ(
      std::system(
          (std::string(PLUMO_RSVG_CONVERT) + " '" + folder + "/matrix.svg' -o '" + reference + "'").c_str()),
      0);
  const std::string crop = "[60x60+300+120]";  // cell 5 of row 2
  EXPECT_EQ(host::test::pixelsApart(folder + "/frame-0001.png" + crop, reference + crop), 0);
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
