// The box of the pointer and focus scenes: a sprite of one 300-twip blue
// square, defined in a writer-made movie.
#pragma once

#include <cstdint>

#include "tools/moviewriter/Movie.h"

namespace player::test {

// The depth at which the level and request scenes place the box.
inline constexpr int32_t kBoxDepth = 5;

inline uint16_t defineBoxSprite(moviewriter::Movie& m) {
  moviewriter::ShapeDef square;
  square.rectangle({0, 300, 0, 300}, square.addFill(moviewriter::FillStyle::solid({0x20, 0x60, 0xC0, 0xFF})));
  const uint16_t squareId = m.defineShape(square);
  moviewriter::Timeline box;
  box.place(1, squareId);
  box.showFrame();
  return m.defineSprite(box);
}

}  // namespace player::test
