// samplemovie: writes the sample movie without scripts that `scripts/run.sh`
// plays: 48 frames at 24 per second on a 320 x 480 stage, with lossless and
// JPEG bitmap fills, solid fills, strokes, a sprite, a clip layer, a layer
// in multiply mode and placements that move every frame.
//
// Invariant: the movie depends on nothing but this program, so every build
// writes the same bytes. Usage: samplemovie OUT.swf
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/movie/writer/JpegEncoder.h"
#include "app/movie/writer/Movie.h"

using namespace moviewriter;

namespace {

constexpr int32_t kTwips = 20;
constexpr int32_t kFrames = 48;

// A 32 x 32 JPEG of a colour ramp (libjpeg, quality 90).
std::vector<uint8_t> rampJpeg() {
  constexpr int kSize = 32;
  std::vector<uint8_t> rgb(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t* p = &rgb[(y * kSize + x) * 3];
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
      const uint8_t a = dark ? 255 : 128;
      argb.insert(argb.end(),
                  {a, uint8_t(dark ? 200 : 0), uint8_t(dark ? 40 : 64), uint8_t(dark ? 40 : 128)});
    }
  }
  return argb;
}

ShapeDef box(int32_t w, int32_t h, const FillStyle& fill, const LineStyle* line) {
  ShapeDef shape;
  const int f = shape.addFill(fill);
  if (line) shape.line(shape.addLine(*line));
  shape.rectangle(Rect{0, w * kTwips, 0, h * kTwips}, f);
  return shape;
}

Matrix placed(int32_t x, int32_t y, double scale = 1.0, double angle = 0.0) {
  Matrix m = Matrix::translate(x * kTwips, y * kTwips);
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

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: samplemovie OUT.swf\n");
    return 2;
  }
  Movie movie(10, Rect{0, 320 * kTwips, 0, 480 * kTwips}, 24.0);
  movie.add(fileAttributes(0x00));
  movie.add(setBackgroundColor(Rgba{236, 240, 248, 255}));

  const LineStyle stroke{40, Rgba{20, 30, 60, 255}};
  const uint16_t panel =
      movie.defineShape(box(280, 120, FillStyle::solid(Rgba{255, 220, 120, 255}), &stroke));
  const std::vector<uint8_t> checker = checkerArgb();
  const uint16_t lossless = movie.defineBitsLossless(16, 16, checker, true);
  const uint16_t checkerShape = movie.defineBitmapShape(lossless, 16, 16, 0, 0);
  const std::vector<uint8_t> jpeg = rampJpeg();
  const uint16_t photo = movie.defineBitsJpeg2(jpeg);
  const uint16_t photoShape = movie.defineBitmapShape(photo, 32, 32, 0, 0);
  const uint16_t mask = movie.defineShape(box(200, 80, FillStyle::solid(Rgba{0, 0, 0, 255}), nullptr));
  const uint16_t stripe = movie.defineShape(box(320, 24, FillStyle::solid(Rgba{40, 160, 90, 255}), nullptr));
  const uint16_t tint = movie.defineShape(box(160, 160, FillStyle::solid(Rgba{120, 140, 255, 255}), &stroke));

  // A sprite of two frames: a small square that blinks between two colours.
  Timeline blink;
  const uint16_t red = movie.defineShape(box(24, 24, FillStyle::solid(Rgba{220, 40, 40, 255}), nullptr));
  const uint16_t blue = movie.defineShape(box(24, 24, FillStyle::solid(Rgba{40, 40, 220, 255}), nullptr));
  blink.place(1, red);
  blink.showFrame();
  blink.replace(1, blue);
  blink.showFrame();
  const uint16_t sprite = movie.defineSprite(blink);

  Timeline& main = movie.frame();
  main.place(1, panel).at(20, 20);
  main.place(2, mask).at(60, 180).clipDepth(4);  // clips depths 3 and 4
  main.place(3, stripe).at(0, 200);
  main.place(4, photoShape).matrix(placed(100, 190, 2.0));
  main.place(5, checkerShape).matrix(placed(40, 320, 3.0));
  main.place(6, tint).at(140, 300).blendMode(3);  // multiply
  main.place(7, sprite).at(280, 440);
  movie.showFrame();
  for (int32_t frame = 1; frame < kFrames; ++frame) {
    const double t = double(frame) / kFrames;
    main.modify(3).at(0, 180 + (frame * 2) % 80);
    main.modify(5).matrix(placed(40 + frame * 2, 320, 3.0, t * 1.5));
    main.modify(6).at(140 - frame, 300 + frame);
    main.modify(7).at(280 - frame * 5, 440);
    movie.showFrame();
  }

  const std::vector<uint8_t> bytes = movie.fws();
  FILE* file = fopen(argv[1], "wb");
  if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0) {
    fprintf(stderr, "samplemovie: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
