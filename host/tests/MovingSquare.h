// A writer-made movie of a 100x100 stage with a 20x20 red square at x = 0,
// 40 and 60 in frames 1 to 3 (the movie loops), for the play tests that
// follow what a frame redraws.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {

inline std::vector<uint8_t> movingSquareMovie(std::optional<moviewriter::Rgba> background = std::nullopt) {
  moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
  if (background) made.add(moviewriter::setBackgroundColor(*background));
  moviewriter::ShapeDef square;
  square.rectangle({0, 400, 0, 400}, square.addFill(moviewriter::FillStyle::solid({255, 0, 0, 255})));
  const uint16_t id = made.defineShape(square, 3);
  made.frame().place(1, id).at(0, 0);
  made.showFrame();
  made.frame().modify(1).at(800, 0);
  made.showFrame();
  made.frame().modify(1).at(1200, 0);
  made.showFrame();
  return made.fws();
}

}  // namespace player::test
