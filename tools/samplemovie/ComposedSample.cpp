// The composed sample movie; see ComposedSample.h.
#include "tools/samplemovie/ComposedSample.h"

#include <cmath>

#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace samplemovie {

using namespace moviewriter;

// Builds the movie in one pass and returns its bytes from fws(). The local box helper defines a
// shape from a size in pixels, and the ids it returns are placed by depth on the main timeline or,
// for the sprite, on an inner one. A character is defined before anything places it. The frame
// loop then changes depths 1, 4, 5 and 6, while depths 2 and 3 stay as first placed.
std::vector<uint8_t> composedSampleMovie() {
  constexpr int32_t kTwips = 20;
  Movie movie(10, Rect{0, 320 * kTwips, 0, 480 * kTwips}, 24.0);
  movie.add(fileAttributes(0x00));
  movie.add(setBackgroundColor(Rgba{236, 240, 248, 255}));
  // Sizes come in pixels and become twips here. Each call adds one definition to the movie; shape
  // version 3 stores colours with alpha, which the gradient's middle stop (96) and the tile (200)
  // need.
  auto box = [&](int32_t w, int32_t h, const FillStyle& fill, bool stroked) {
    ShapeDef shape;
    const int f = shape.addFill(fill);
    if (stroked) {
      LineStyle line;
      line.width = 40;
      line.color = Rgba{20, 30, 60, 255};
      shape.line(shape.addLine(line));
    }
    shape.rectangle(Rect{0, w * kTwips, 0, h * kTwips}, f);
    return movie.defineShape(shape, 3);
  };
  const uint16_t panel = box(280, 120, FillStyle::solid(Rgba{255, 220, 120, 255}), true);
  Gradient bar;
  bar.stops = {{0, {200, 30, 60, 255}}, {128, {255, 255, 255, 96}}, {255, {30, 60, 200, 255}}};
  const uint16_t gradientBar =
      box(280, 30, FillStyle::linear(Rect{0, 280 * kTwips, 0, 30 * kTwips}, bar), false);
  std::vector<uint8_t> checker;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Cells are 4 x 4 pixels: (5, 6) gives 1 + 1 = 2, dark, and (5, 2) gives 1 + 0 = 1, light.
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      const uint8_t a = dark ? 255 : 128;
      checker.insert(checker.end(),
                     {a, uint8_t(dark ? 200 : 0), uint8_t(dark ? 40 : 64), uint8_t(dark ? 40 : 128)});
    }
  const uint16_t bitmap = movie.defineBitsLossless(16, 16, checker, true);
  const uint16_t checkerShape = box(16, 16, FillStyle::bitmap(bitmap, 0, 0), false);
  const uint16_t square = box(60, 60, FillStyle::solid(Rgba{40, 160, 90, 255}), true);
  const uint16_t tile = box(50, 40, FillStyle::solid(Rgba{120, 140, 255, 200}), true);

  Timeline inner;
  inner.place(1, tile);
  inner.place(2, checkerShape).at(10 * kTwips, 10 * kTwips);
  inner.showFrame();
  const uint16_t sprite = movie.defineSprite(inner);

  Timeline& main = movie.frame();
  main.place(1, panel).at(20 * kTwips, 20 * kTwips);
  main.place(2, gradientBar).at(20 * kTwips, 150 * kTwips);
  main.place(3, checkerShape).at(40 * kTwips, 320 * kTwips);
  main.place(4, square).at(180 * kTwips, 260 * kTwips);
  main.place(5, sprite).at(40 * kTwips, 200 * kTwips).bitmapCache(1);
  main.place(6, sprite).at(200 * kTwips, 380 * kTwips).bitmapCache(1);
  movie.showFrame();
  // Frame 0 is already shown above, so 23 passes complete the 24 frames.
  for (int32_t frame = 1; frame < kComposedSampleFrames; ++frame) {
    ColorTransform fade;
    fade.hasMult = true;
    // The multiplier counts in 256ths: 248 at frame 1 and 72 at frame 23, so it stays above zero.
    fade.mult[3] = int16_t(256 - frame * 8);
    main.modify(1).colorTransform(fade);
    Matrix turned = Matrix::translate((180 + frame) * kTwips, 260 * kTwips);
    const double angle = frame * 0.05;
    // Matrix entries are 16.16 fixed point, 65536 being 1.0. Frame 1 turns by 0.05 radians: scale
    // 65454, skew 3275 and -3275. The square turns about its top left corner, the origin of its
    // shape.
    turned.hasScale = turned.hasRotate = true;
    turned.scaleX = turned.scaleY = int32_t(std::lround(std::cos(angle) * 65536));
    turned.rotateSkew0 = int32_t(std::lround(std::sin(angle) * 65536));
    turned.rotateSkew1 = -turned.rotateSkew0;
    main.modify(4).matrix(turned);
    main.modify(5).colorTransform(fade);
    main.modify(6).at((200 - frame * 3) * kTwips, (380 - frame) * kTwips);
    movie.showFrame();
  }
  return movie.fws();
}

}  // namespace samplemovie
