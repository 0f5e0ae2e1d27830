// The movies of the view's play tests, headless and in the window, on a
// 320 x 480 stage (the window's screen, and the headless screen when a
// movie plays as itself), and the pixel readers that check their frames.
//
// turnedButtonMovie, for the taps of a turned stage: a
// classic button over its top-left 160 x 160, red until it is pressed and
// blue while it is held. Turned to landscape (3) the stage is fitted whole
// into 480 x 320: two thirds of its size, centred, so the button covers
// about x 133 to 240 and y 0 to 107 of the turned stage. kPressX, kPressY is
// a point well inside that: the headless input presses there, and the window
// shows it at kWindowX, kWindowY, where a quarter turn clockwise puts the
// turned stage's (x, y): (320 - y, x).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace host::test {

inline constexpr int32_t kPressX = 186, kPressY = 53;
inline constexpr int32_t kWindowX = 320 - kPressY, kWindowY = kPressX;
inline constexpr uint32_t kUnpressedRgb = 0xFF0000, kPressedRgb = 0x0000FF;

inline std::vector<uint8_t> turnedButtonMovie() {
  namespace mw = moviewriter;
  mw::Movie m(8, {0, 320 * 20, 0, 480 * 20}, 24.0);
  m.add(mw::setBackgroundColor({0xF4, 0xEE, 0xDC, 255}));
  auto square = [&](mw::Rgba colour) {
    mw::ShapeDef shape;
    shape.rectangle({0, 160 * 20, 0, 160 * 20}, shape.addFill(mw::FillStyle::solid(colour)));
    return m.defineShape(shape, 1);
  };
  const uint16_t red = square({0xFF, 0, 0, 255}), blue = square({0, 0, 0xFF, 255});
  mw::ButtonRecord up, down;
  up.states = mw::ButtonRecord::Up | mw::ButtonRecord::Over | mw::ButtonRecord::HitTest;
  up.characterId = red;
  down.states = mw::ButtonRecord::Down;
  down.characterId = blue;
  const mw::ButtonRecord records[] = {up, down};
  m.frame().place(1, m.defineButton2(records));
  m.showFrame();
  return m.fws();
}

// fullScreenMovie: green, with a red square of 160 at the origin. In full
// screen with the square as the source rectangle, the screen's width is
// filled (2 against 3): the square shows twice its size from row 80 to
// 400, and the bands above and below it are black bars.
inline constexpr int32_t kSourceSide = 160, kBarHeight = 80;
inline std::vector<uint8_t> fullScreenMovie() {
  namespace mw = moviewriter;
  mw::Movie m(10, {0, 320 * 20, 0, 480 * 20}, 24);
  m.add(mw::setBackgroundColor({0, 255, 0, 255}));
  mw::ShapeDef square;
  square.rectangle({0, kSourceSide * 20, 0, kSourceSide * 20},
                   square.addFill(mw::FillStyle::solid({255, 0, 0, 255})));
  m.frame().place(1, m.defineShape(square, 3)).at(0, 0);
  m.showFrame();
  return m.fws();
}

// The colour of a frame's pixel (32-bit words), alpha dropped.
inline uint32_t frameRgb(render::Canvas& frame, int32_t x, int32_t y) {
  const auto* row = reinterpret_cast<const uint32_t*>(frame.getBits() + ptrdiff_t(y) * frame.getRowBytes());
  return row[x] & 0xFFFFFF;
}

// The colour of an image file's pixel, "RRGGBB", as ImageMagick's convert
// (the tool's path) reads it; empty when it cannot.
inline std::string pixelHex(const std::string& convert, const std::string& path, int32_t x, int32_t y) {
  const std::string hex = base::test::runToolLine(convert + " '" + path + "' -depth 8 -format '%[hex:p{" +
                                                  std::to_string(x) + "," + std::to_string(y) + "}]' info:");
  return hex.substr(0, 6);
}

}  // namespace host::test
