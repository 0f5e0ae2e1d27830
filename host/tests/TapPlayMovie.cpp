// The movie of the taps' play tests. See TapPlayMovie.h.
#include "host/tests/TapPlayMovie.h"

#include "host/tests/tapplayfixturesAbc.h"
#include "tools/moviewriter/Movie.h"

namespace player::test::tapplay {

namespace mw = moviewriter;
namespace fx = velmora::abc::tapplayfixtures;

namespace {

// Takes w and h in pixels and scales them by 20 to twips; rgb is 0xRRGGBB, and the narrowing casts
// keep one byte each, so 0x3366CC gives 0x33, 0x66, 0xCC.
uint16_t rectangleShape(mw::Movie& m, int32_t w, int32_t h, uint32_t rgb) {
  mw::ShapeDef shape;
  const mw::Rgba color{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255};
  shape.rectangle({0, w * 20, 0, h * 20}, shape.addFill(mw::FillStyle::solid(color)));
  return m.defineShape(shape, 3);
}

std::vector<uint8_t> makeTapMovie(bool damagedButton) {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  const uint16_t square = rectangleShape(m, kButtonW, kButtonH, kGreen);
  std::vector<mw::ButtonRecord> records(1);
  // One square serves all four states, so the button looks the same throughout and its hit area is
  // what is drawn.
  records[0].states =
      mw::ButtonRecord::Up | mw::ButtonRecord::Over | mw::ButtonRecord::Down | mw::ButtonRecord::HitTest;
  records[0].characterId = square;
  uint16_t button = 0;
  if (damagedButton) {
    button = m.takeId();
    mw::Tag tag = mw::defineButton2(button, records);
    // Bytes 0 to 4 hold those fields, so byte 5 is the first record's flags; the bit announces a
    // filter list that the record does not carry.
    tag.body[5] |= 0x10;  // after the id, the menu flag and the action offset
    m.add(tag);
  } else {
    button = m.defineButton2(records);
  }
  const uint16_t red = rectangleShape(m, kMarkerW, kMarkerH, kRed);
  const uint16_t blue = rectangleShape(m, kMarkerW, kMarkerH, kBlue);
  m.add(mw::doAbc2(0, "", fx::kStub));
  // Character id 0 stands for the main timeline, which makes this the document class.
  const mw::Symbol symbols[] = {{0, "fx.tapplay.TapDocument"}};
  m.add(mw::symbolClass(symbols));
  // The document's constructor looks the button up by this name, so it must be placed in frame 1.
  m.frame().place(1, button).at(kButtonX * 20, kButtonY * 20).name("go");
  m.frame().place(2, red).at(kMarkerX * 20, kMarkerY * 20);
  m.showFrame();
  m.frame().replace(2, blue).at(kMarkerX * 20, kMarkerY * 20);
  m.showFrame();
  return m.fws();
}

}  // namespace

std::vector<uint8_t> tapMovie() { return makeTapMovie(false); }

std::vector<uint8_t> damagedTapMovie() { return makeTapMovie(true); }

}  // namespace player::test::tapplay
