// SoundTransform on a player core: the compiled constructor and pan
// accessors over the five stored values, and the stored values kept as
// given (no clamping, NaN and negatives read back).
#include "binding/media/SoundTransformClasses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/player/playerAbc/system/MediaClasses.h"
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

}  // namespace
}  // namespace velmora
