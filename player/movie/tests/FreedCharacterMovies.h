// The movies of FreeCharacter's played tests (host/tests/FreedCharacterPlayTest.cpp)
// and the bitmap square that the dictionary's tests here define too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/Shape.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {

// Movies where FreeCharacter takes out a character while a shown object
// still draws through it. The user (id 1) draws a 20x20-pixel square
// from bitmap 0 in one of the ways a character holds another; a solid cover
// lies over part of the square in frame 1 and goes in frame 2, so the
// uncovered pixels are painted again after the bitmap was freed.
constexpr uint16_t kUserId = 1, kBitmapId = 0, kMissingBitmapId = 9;
constexpr moviewriter::Rgba kBitmapColor{0x20, 0xA0, 0x40, 0xFF};

inline moviewriter::ShapeDef bitmapSquare(uint16_t bitmapId) {
  moviewriter::ShapeDef shape;
  shape.rectangle({0, 400, 0, 400}, shape.addFill(moviewriter::FillStyle::bitmap(bitmapId, 0, 0)));
  return shape;
}

// A square path stroked 20 pixels wide with the bitmap: the stroke covers the square.
inline moviewriter::ShapeDef bitmapStroke(uint16_t bitmapId) {
  moviewriter::ShapeDef shape;
  moviewriter::LineStyle line;
  line.width = 400;
  line.fill = moviewriter::FillStyle::bitmap(bitmapId, 0, 0);
  shape.line(shape.addLine(line))
      .moveTo(100, 100)
      .lineTo(300, 100)
      .lineTo(300, 300)
      .lineTo(100, 300)
      .lineTo(100, 100);
  return shape;
}

inline void defineUser(moviewriter::Movie& m, const char* way, uint16_t id, uint16_t bitmapId) {
  const std::string kind = way;
  if (kind == "shape fill") {
    m.defineShape(bitmapSquare(bitmapId), 1, id);
  } else if (kind == "sprite's shape fill") {
    moviewriter::Timeline sprite;
    sprite.place(1, m.defineShape(bitmapSquare(bitmapId), 1, uint16_t(id + 10)));
    sprite.showFrame();
    m.defineSprite(sprite, id);
  } else if (kind == "morph shape fill") {
    moviewriter::MorphShapeDef morph{bitmapSquare(bitmapId), bitmapSquare(bitmapId)};
    m.defineMorphShape(morph, 1, id);
  } else {
    m.defineShape(bitmapStroke(bitmapId), 4, id);
  }
}

// Frame 1: the user at depth 1 at (10, 10) pixels, the cover over (14..22, 14..22).
// Frame 2: `frameTwo` (the FreeCharacter and what follows it), the cover removed.
inline std::vector<uint8_t> freedWhileShown(const char* way,
                                            const std::function<void(moviewriter::Movie&)>& frameTwo) {
  moviewriter::Movie m(10, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
  m.add(moviewriter::setBackgroundColor({0xFF, 0xFF, 0xFF, 0xFF}));
  defineUser(m, way, kUserId, kBitmapId);
  std::vector<uint8_t> argb;
  for (int32_t i = 0; i < 20 * 20; ++i)
    argb.insert(argb.end(), {0, kBitmapColor.r, kBitmapColor.g, kBitmapColor.b});
  m.add(moviewriter::defineBitsLossless(kBitmapId, 20, 20, argb, false));  // the builder hands out no id 0
  moviewriter::ShapeDef cover;
  cover.rectangle({0, 160, 0, 160}, cover.addFill(moviewriter::FillStyle::solid({0x60, 0x30, 0x10, 0xFF})));
  const uint16_t coverId = m.defineShape(cover, 1, 2);
  m.frame().place(1, kUserId).at(200, 200);
  m.frame().place(3, coverId).at(280, 280);
  m.showFrame();
  frameTwo(m);
  m.frame().remove(3);
  m.showFrame();
  return m.fws();
}

}  // namespace player::test
