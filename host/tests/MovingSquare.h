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

// A square shape of one solid colour, `size` twips a side, at the origin.
inline uint16_t defineSquare(moviewriter::Movie& m, moviewriter::Rgba colour, int32_t size = 400) {
  moviewriter::ShapeDef shape;
  shape.rectangle({0, size, 0, size}, shape.addFill(moviewriter::FillStyle::solid(colour)));
  return m.defineShape(shape, 3);
}

inline std::vector<uint8_t> movingSquareMovie(std::optional<moviewriter::Rgba> background = std::nullopt) {
  moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
  if (background) made.add(moviewriter::setBackgroundColor(*background));
  const uint16_t id = defineSquare(made, {255, 0, 0, 255});
  made.frame().place(1, id).at(0, 0);
  made.showFrame();
  made.frame().modify(1).at(800, 0);
  made.showFrame();
  made.frame().modify(1).at(1200, 0);
  made.showFrame();
  return made.fws();
}

}  // namespace player::test
