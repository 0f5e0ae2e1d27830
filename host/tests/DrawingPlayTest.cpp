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
// filter list.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/drawingplayfixturesAbc.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::drawingplayfixtures;

constexpr int32_t kCell = 60, kCells = 6;

std::vector<uint8_t> drawingMovie() {
  mw::Movie m(10, {0, kCell * kCells * 20, 0, 2 * kCell * 20}, 24.0);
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

// Cairo's fill of the triangle (5, 5), (55, 5), (55, 55) in 0xCC3300 on
// white, one cell.
std::vector<uint32_t> cairoTriangle() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell, kCell);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_move_to(cr, 5, 5);
  cairo_line_to(cr, 55, 5);
  cairo_line_to(cr, 55, 55);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0xCC / 255.0, 0x33 / 255.0, 0);
  cairo_fill(cr);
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

int channel(uint32_t word, int shift) { return int((word >> shift) & 0xFF); }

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

}  // namespace
