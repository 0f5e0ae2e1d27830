// SoundTransform on a player core: the compiled constructor and pan
// accessors over the five stored values, and the stored values kept as
// given (no clamping, NaN and negatives read back).
#include "binding/media/SoundTransformClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/player/playerAbc/system/MediaClasses.h"
#include "base/tests/ExternalTool.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SoundTransformTest : public test::EventTest {
 protected:
  double read(ScriptObject* o, const char* name) {
    return atomToNumber(top->getPublicProperty(o->asAtom(), name));
  }
  void write(ScriptObject* o, const char* name, double value) {
    top->setPublicProperty(o->asAtom(), name, core->doubleToAtom(value));
  }
};

// The constructor stores the volume and sets the pan, which sets all four
// weights; pan reads back what was set while no cross weight is set.
TEST_F(SoundTransformTest, ConstructorAndPanSetTheFiveValues) {
  const struct {
    double volume, panning;
    double leftToLeft, rightToRight;
  } cases[] = {
      {1, 0, 1, 1},
      {0.5, -0.36, std::sqrt(1.36), 0.8},
      {2, 1, 0, std::sqrt(2.0)},
      {-1, -1, std::sqrt(2.0), 0},
  };
  run([&] {
    ClassClosure* soundTransform = top->getClassById(p::cls::SoundTransform);
    for (const auto& c : cases) {
      ScriptObject* o = top->constructWithSignature<"nn">(soundTransform, c.volume, c.panning);
      ASSERT_NE(dynamic_cast<SoundTransformObject*>(o), nullptr);
      EXPECT_EQ(read(o, "volume"), c.volume);
      EXPECT_DOUBLE_EQ(read(o, "leftToLeft"), c.leftToLeft) << c.panning;
      EXPECT_DOUBLE_EQ(read(o, "rightToRight"), c.rightToRight) << c.panning;
      EXPECT_EQ(read(o, "leftToRight"), 0);
      EXPECT_EQ(read(o, "rightToLeft"), 0);
      EXPECT_NEAR(read(o, "pan"), c.panning, 1e-12);
    }
    ScriptObject* byDefault = top->constructWithSignature(soundTransform);
    EXPECT_EQ(read(byDefault, "volume"), 1);
    EXPECT_EQ(read(byDefault, "pan"), 0);
  });
}

// A cross weight (NaN included) makes the pan read 0; a pan beyond the
// range is not limited and leaves a NaN weight; stored values are kept.
TEST_F(SoundTransformTest, StoredValuesAreKeptAsGiven) {
  run([&] {
    ScriptObject* o = top->constructWithSignature(top->getClassById(p::cls::SoundTransform));
    write(o, "pan", 0.5);
    write(o, "leftToRight", 0.25);
    EXPECT_EQ(read(o, "pan"), 0);
    write(o, "leftToRight", std::nan(""));
    EXPECT_TRUE(std::isnan(read(o, "leftToRight")));
    EXPECT_EQ(read(o, "pan"), 0);
    write(o, "pan", 3);
    EXPECT_TRUE(std::isnan(read(o, "leftToLeft")));
    EXPECT_EQ(read(o, "rightToRight"), 2);
    write(o, "volume", -7.5);
    EXPECT_EQ(read(o, "volume"), -7.5);
  });
}

// The pan arithmetic bit for bit against python3's doubles: for each pan
// the four weights and the pan read back, then with leftToRight 0.2 the
// pan reads 0. python3 prints each double as its hexadecimal text.
TEST_F(SoundTransformTest, PanArithmeticEqualsPythonsDoubles) {
  const std::vector<std::string> lines = base::test::runToolLines(
      "python3 -c \"import math\n"
      "def f(v):\n"
      "    return 'nan' if v != v else float.hex(v)\n"
      "for p in (1.0, -1.0, 0.5, 2.0):\n"
      "    ll = math.sqrt(1 - p) if 1 - p >= 0 else float('nan')\n"
      "    rr = math.sqrt(1 + p) if 1 + p >= 0 else float('nan')\n"
      "    print(f(ll), f(rr), f(1 - ll * ll))\"");
  ASSERT_EQ(lines.size(), 4u);
  const double pans[] = {1, -1, 0.5, 2};
  run([&] {
    for (size_t i = 0; i < std::size(pans); ++i) {
      ScriptObject* o = top->constructWithSignature(top->getClassById(p::cls::SoundTransform));
      write(o, "pan", pans[i]);
      const double have[3] = {read(o, "leftToLeft"), read(o, "rightToRight"), read(o, "pan")};
      const std::vector<std::string> want = base::test::splitFields(lines[i]);
      ASSERT_EQ(want.size(), 3u);
      for (size_t k = 0; k < 3; ++k) {
        if (want[k] == "nan") {
          EXPECT_TRUE(std::isnan(have[k])) << pans[i] << " field " << k;
          continue;
        }
        EXPECT_EQ(have[k], std::strtod(want[k].c_str(), nullptr)) << pans[i] << " field " << k;
      }
      write(o, "leftToRight", 0.2);
      EXPECT_EQ(read(o, "pan"), 0) << pans[i];
    }
  });
}

}  // namespace
}  // namespace velmora
