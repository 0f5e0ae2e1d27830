// A scale-9 Sprite turned a quarter turn, played: a movie of the
// application's document with two holders of one Sprite whose character
// has a scaling grid, the holders placed by the timeline, one flat and one
// turned a quarter turn. The document's code draws a ring into each
// Sprite's graphics with drawPath, whose points go through the layout's
// float mapping; the frame shows the flat ring with its margins kept and
// the turned one as exactly that ring turned, with no point lost or moved.
//
// The Sprite is placed in its holder stretched twice in x: its ring (outer
// 0 to 100 px, frame 10 px wide, grid 20 to 80 px) shows 200 x 100 with the
// frame still 10 px on every side. The flat holder is at (20, 20); the
// turned one (x, y) -> (-y, x) at (150, 140).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/AppBlock.h"
#include "host/tests/ApplicationDocument.h"
#include "binding/core/PlayerToplevel.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/Atom.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using velmora::Atom;

constexpr int32_t kWidth = 240, kHeight = 480;
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;

std::vector<uint8_t> quarterTurnMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  host::test::addApplicationDocument(m);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 0xFF}));
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t nine = m.defineSprite(empty);
  m.add(mw::defineScalingGrid(nine, {20 * 20, 80 * 20, 20 * 20, 80 * 20}));
  mw::Timeline holder;
  holder.place(1, nine).matrix(mw::Matrix::scale(0x20000, 0x10000, 0, 0)).name("nine");
  holder.showFrame();
  const uint16_t holderId = m.defineSprite(holder);
  m.frame().place(1, holderId).at(20 * 20, 20 * 20).name("flat");
  mw::Matrix quarter = mw::Matrix::scale(0, 0, 150 * 20, 140 * 20);
  quarter.hasRotate = true;
  quarter.rotateSkew0 = 0x10000;   // b: x goes down
  quarter.rotateSkew1 = -0x10000;  // c: y goes left
  m.frame().place(2, holderId).matrix(quarter).name("turned");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The flat ring's pixel at the holder's point (x, y) of whole pixels: red
// on the frame, white inside and outside it.
bool onRing(int32_t x, int32_t y) {
  const bool outer = x >= 0 && x < 200 && y >= 0 && y < 100;
  const bool hole = x >= 10 && x < 190 && y >= 10 && y < 90;
  return outer && !hole;
}

TestCanvas expectedFrame() {
  TestCanvas expected(kWidth, kHeight, kWhite);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // The turned holder's pixel (x, y) covers its points (y - 140, 149 - x).
      if (onRing(x - 20, y - 20) || onRing(y - 140, 149 - x)) expected.at(x, y) = kRed;
    }
  }
  return expected;
}

TEST(Scale9Play, AQuarterTurnedScale9SpriteShowsItsFlatRingTurned) {
  ScriptHarness movie{&appblock::descriptor(), quarterTurnMovie()};
  ASSERT_TRUE(movie.loaded());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([](ScriptAccess& s) {
    velmora::PlayerToplevel* top = s.toplevel();
    auto vector = [&](uint32_t builtin, std::initializer_list<double> values) {
      auto* made =
          static_cast<velmora::VectorClassBase*>(top->resolveBuiltinClass(builtin))->newVectorOfLength(0);
      uint32_t i = 0;
      for (double v : values) made->setUintProperty(i++, top->core()->doubleToAtom(v));
      return made->asAtom();
    };
    for (const char* name : {"flat", "turned"}) {
      const Atom holder = s.call(s.document(), "getChildByName", {s.string(name)});
      const Atom graphics = s.get(s.call(holder, "getChildByName", {s.string("nine")}), "graphics");
      s.call(graphics, "beginFill", {s.number(0xFF0000)});
      // The outer square and the hole, even-odd.
      const Atom commands = vector(velmora::kIntVectorClassId, {1, 2, 2, 2, 2, 1, 2, 2, 2, 2});
      const Atom data = vector(velmora::kDoubleVectorClassId, {0,  0,  100, 0,  100, 100, 0,  100, 0,  0,
                                                               10, 10, 90,  10, 90,  90,  10, 90,  10, 10});
      s.call(graphics, "drawPath", {commands, data, s.string("evenOdd")});
      s.call(graphics, "endFill");
    }
  }));
  ASSERT_TRUE(movie.step(1));
  const ImageComparison seen = movie.compareFrame(expectedFrame(), "scale9-quarter-turn", 0);
  EXPECT_TRUE(seen.passed) << seen.differingPixels << " pixels differ, " << seen.diffPath;
}

}  // namespace
}  // namespace player::test
