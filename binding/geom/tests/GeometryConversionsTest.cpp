// The conversions of script geometry values to the core's integer records
// and back: values are set through the classes' public slots by name, so
// the conversions' reads at the generated offsets meet an independent
// writer.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "gc/tests/GCFixture.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/geom/GeometryClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "render/geometry/Color.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

using base::kNaN;

// Values are built without running their script constructors, which keeps the conversions testable
// on their own: slots that a test does not name stay 0.
class GeometryConversionsTest : public PlayerCoreTest {
 protected:
  // A new instance of the class with the named slots set.
  ScriptObject* value(uint32_t classId, std::vector<std::pair<const char*, double>> slots) {
    ClassClosure* cls = top->getClassById(classId);
    // createInstance allocates the object but leaves the constructor out, so a Matrix made this
    // way is all zeros and not the identity.
    ScriptObject* made = cls->createInstance(cls->instanceVTable(), cls->prototypePtr());
    for (auto& [name, number] : slots)
      top->setPublicProperty(made->asAtom(), name, core->doubleToAtom(number));
    return made;
  }
  double number(ScriptObject* object, const char* name) {
    return atomToNumber(top->getPublicProperty(object->asAtom(), name));
  }
  // The counted references an object holds (its count word's low byte is
  // the count plus one).
  static uint32_t references(const ScriptObject* object) { return (object->countWord() & 0xFF) - 1; }
  // Makes three instances that nothing reaches once this frame is gone;
  // answers the prototype's references while they are still held here.
  __attribute__((noinline)) uint32_t dropInstances(ClassClosure* cls) {
    // The volatile array makes the compiler really store the three pointers, and the separate
    // frame confines them, so the instances stay reachable until the count is read and not after
    // the return.
    ScriptObject* volatile held[3];
    for (auto& slot : held) slot = cls->createInstance(cls->instanceVTable(), cls->prototypePtr());
    return references(cls->prototypePtr());
  }
};

TEST_F(GeometryConversionsTest, RoundingRules) {
  struct Case {
    // Twips are the value times 20, cut towards zero: 10.37 gives 207.4 and then 207, and -0.04
    // gives -0.8 and then 0. Ties in the last column go to the even neighbour, so 0.5 becomes 0
    // while 1.5 and 2.5 both become 2. NaN becomes 0. The last value is 2^32 + 0.5: results wrap
    // modulo 2^32, so its integer part vanishes and the half leaves 10 twips.
    double value;
    int32_t twips, truncated, even;
  } cases[] = {
      {0.5, 10, 0, 0},      {1.5, 30, 1, 2},  {2.5, 50, 2, 2}, {-1.7, -34, -1, -2},      {1.04, 20, 1, 1},
      {10.37, 207, 10, 10}, {-0.04, 0, 0, 0}, {kNaN, 0, 0, 0}, {4294967296.5, 10, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateToTwips(c.value), c.twips) << c.value;
    EXPECT_EQ(truncateToInteger(c.value), c.truncated) << c.value;
    EXPECT_EQ(roundHalfToEven(c.value), c.even) << c.value;
  }
  // The fixed form counts in 256ths and also cuts towards zero: 0.5 gives 128, and -0.999 gives
  // -255.744 and then -255.
  EXPECT_EQ(truncateToFixed8(0.5), 128);
  EXPECT_EQ(truncateToFixed8(-0.999), -255);
  EXPECT_EQ(truncateToInt16(-10.9), -10);
  // Values beyond 16 bits wrap and are not clamped: 70000 becomes 4464.
  EXPECT_EQ(truncateToInt16(70000), 70000 - 65536);
}

TEST_F(GeometryConversionsTest, ScriptValuesToCoreRecords) {
  run([&] {
    // The edges are rounded one by one, half to even, so the size is not preserved. x runs from
    // 0.5 to 1.5 and becomes 0 to 2, y runs from 1.5 to 2.5 and becomes 2 to 2. A 1 by 1 rectangle
    // ends up 2 wide and 0 high.
    const player::SRECT r = rectangleToPixelRect(
        top, value(p::cls::Rectangle, {{"x", 0.5}, {"y", 1.5}, {"width", 1}, {"height", 1}}));
    EXPECT_EQ(r.xmin, 0);
    EXPECT_EQ(r.ymin, 2);
    EXPECT_EQ(r.xmax, 2);
    EXPECT_EQ(r.ymax, 2);
    const player::SRECT negative = rectangleToPixelRect(
        top, value(p::cls::Rectangle, {{"x", 10}, {"y", 0}, {"width", -4}, {"height", 0}}));
    // The right edge is 10 - 4 = 6, to the left of xmin. The conversion does not swap the edges.
    EXPECT_EQ(negative.xmax, 6) << "not normalised";

    // Points are cut towards zero, unlike the rectangle edges: -1.7 gives -1 where half-to-even
    // rounding would give -2.
    const player::SPOINT point = pointToPixels(top, value(p::cls::Point, {{"x", -1.7}, {"y", 2.9}}));
    EXPECT_EQ(point.x, -1);
    EXPECT_EQ(point.y, 2);

    ScriptObject* m =
        value(p::cls::Matrix, {{"a", 1}, {"b", 0.5}, {"c", 0}, {"d", 2}, {"tx", 1.04}, {"ty", kNaN}});
    // Without a version the result is in fixed form: 1 is stored as 0x10000 and 0.5 as 0x8000. The
    // translation is in twips, so 1.04 gives 20.8 and then 20, and NaN gives 0.
    const player::MATRIX display = matrixToDisplayMatrix(top, m, nullptr);
    EXPECT_EQ(display.form, player::kFixedForm);
    EXPECT_EQ(display.a, 0x10000);
    EXPECT_EQ(display.b, 0x8000);
    EXPECT_EQ(display.d, 0x20000);
    EXPECT_EQ(display.tx, 20);
    EXPECT_EQ(display.ty, 0);
    const player::MATRIX bitmap = matrixToBitmapMatrix(top, m, nullptr);
    // The bitmap form carries the factor 20 in its scale. The translation is in twips already and
    // is not multiplied again.
    EXPECT_EQ(bitmap.a, 20 * 0x10000);
    EXPECT_EQ(bitmap.tx, 20);
    // The same values with a version passed come back in float form, where 0.5 is held exactly.
    const player::MATRIX floatForm = matrixToDisplayMatrix(top, m, &core->parts().version);
    EXPECT_EQ(floatForm.form, player::kFloatForm);
    EXPECT_EQ(player::matrixGetB(floatForm), 0.5);

    ScriptObject* ct = value(p::cls::ColorTransform, {{"redMultiplier", 0.5},
                                                      {"greenMultiplier", 1},
                                                      {"blueMultiplier", 1},
                                                      {"alphaMultiplier", 1},
                                                      {"redOffset", -10.9},
                                                      {"greenOffset", 0},
                                                      {"blueOffset", 0},
                                                      {"alphaOffset", 0}});
    // Multipliers count in 256ths, so 0.5 is 128 and 1 is 256, and the offset is cut from -10.9 to
    // -10. Red alone departs from the identity, and that is enough for both flags.
    const player::ColorTransform record = colorTransformToRecord(top, ct);
    EXPECT_EQ(record.pairs[player::kRedChannel].multiplier, 128);
    EXPECT_EQ(record.pairs[player::kRedChannel].addition, -10);
    EXPECT_EQ(record.pairs[player::kAlphaChannel].multiplier, 256);
    EXPECT_EQ(record.flags, player::kColorTransformScales | player::kColorTransformAdds);
  });
}

// The values made from records carry what the constructors store; each
// half needs its class's compiled constructor and waits while that is a
// stand-in.
TEST_F(GeometryConversionsTest, CoreRecordsBackToScriptValues) {
  // A constructor counts as compiled when its number is absent from the list of temporary bodies.
  auto compiled = [](uint32_t ctor) {
    return std::find(p::kTemporaryBodies.begin(), p::kTemporaryBodies.end(), ctor) ==
           p::kTemporaryBodies.end();
  };
  const bool matrix = compiled(p::method::Matrix_ctor), colour = compiled(p::method::ColorTransform_ctor);
  if (!matrix && !colour) GTEST_SKIP() << "the geometry constructors' bodies are stand-ins";
  run([&] {
    if (matrix) {
      // The way back divides what the other direction multiplied: 0x8000 over 0x10000 is 0.5, and
      // 30 twips are 1.5 pixels.
      ScriptObject* m = top->newMatrix({0x10000, 0, 0, 0x8000, 0, 30, player::kFixedForm});
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(number(m, "d"), 0.5);
      EXPECT_EQ(number(m, "ty"), 1.5);
    }
    if (colour) {
      player::ColorTransform record;
      player::colorTransformSetIdentity(&record);
      // 128 of 256 reads back as 0.5, while the addition passes through unscaled.
      record.pairs[player::kRedChannel] = {128, -10};
      ScriptObject* back = top->newColorTransform(record);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(number(back, "redMultiplier"), 0.5);
      EXPECT_EQ(number(back, "redOffset"), -10);
    }
  });
}

TEST_F(GeometryConversionsTest, ValuesAreRecognisedByClass) {
  run([&] {
    ScriptObject* m = value(p::cls::Matrix, {});
    EXPECT_EQ(geometryValue(top, m->asAtom(), p::cls::Matrix), m);
    // A value of another class, null and a plain number all answer null without throwing, so a
    // caller can use this as a type test.
    EXPECT_EQ(geometryValue(top, m->asAtom(), p::cls::Point), nullptr);
    EXPECT_EQ(geometryValue(top, kNullObjectAtom, p::cls::Matrix), nullptr);
    EXPECT_EQ(geometryValue(top, core->doubleToAtom(1), p::cls::Point), nullptr);
  });
}

// The class objects make their instances zeroed and of their native type:
// every Number slot reads 0 until the compiled constructor stores its values.
TEST_F(GeometryConversionsTest, InstancesStartZeroedBeforeTheirConstructors) {
  run([&] {
    ScriptObject* transform = value(p::cls::ColorTransform, {});
    // The dynamic cast checks that the class object made its own native type and not a plain
    // script object.
    EXPECT_NE(dynamic_cast<ColorTransformObject*>(transform), nullptr);
    for (const char* name : {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                             "redOffset", "greenOffset", "blueOffset", "alphaOffset"})
      EXPECT_EQ(number(transform, name), 0) << name;
    ScriptObject* matrix = value(p::cls::Matrix, {});
    EXPECT_NE(dynamic_cast<MatrixObject*>(matrix), nullptr);
    for (const char* name : {"a", "b", "c", "d", "tx", "ty"}) EXPECT_EQ(number(matrix, name), 0) << name;
    // The contrast to the values above: this path runs the constructor, so a is no longer 0.
    ScriptObject* constructed = top->constructWithSignature(top->getClassById(p::cls::Matrix));
    EXPECT_EQ(number(constructed, "a"), 1) << "the constructor stores the identity";
  });
}

// The instances are finalizable: a collection runs their destructors, which
// return the counted reference each held on its delegate, the prototype.
TEST_F(GeometryConversionsTest, CollectedInstancesRunTheirDestructors) {
  for (uint32_t id : {p::cls::ColorTransform, p::cls::Matrix}) {
    uint32_t before = 0, held = 0, after = 0;
    run([&] {
      ClassClosure* cls = top->getClassById(id);
      // The count is compared with itself over time, because other holders of the prototype may
      // already contribute to it.
      before = references(cls->prototypePtr());
      held = dropInstances(cls);
    });
    inCore([&] {
      // Old pointer copies can linger in stack memory of finished calls. Overwriting them keeps a
      // stack scan from taking them for live references to the dropped instances.
      gc::test::clobberStack();
      gc->collect(false);
      gc->collect(false);
    });
    run([&] { after = references(top->getClassById(id)->prototypePtr()); });
    // One reference per instance makes three more while they are held. Back at the starting count,
    // all three have been returned, which a skipped destructor would prevent.
    EXPECT_EQ(held, before + 3) << id;
    EXPECT_EQ(after, before) << id << ": every destructor ran";
  }
}

}  // namespace
}  // namespace velmora::test
