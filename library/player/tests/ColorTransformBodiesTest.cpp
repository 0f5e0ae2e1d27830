// ColorTransform's compiled members through the property protocol, as a
// script reaches them: the packed colour read and written and concat against
// colortransform_cases.py (python3's ToInt32 written from its definition and
// the same double operations, over the class's edge cases and random
// inputs), bit for bit with NaN compared by class; then what the reference
// cannot show: the constructor's defaults and order, the text form, a null
// concat argument and the slots as native code reads them.
#include "library/player/tests/PlayerBlockFixture.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "library/player/bodies/GeometrySlots.h"
#include "library/player/tests/ReferenceCases.h"

namespace velmora::test {
namespace {

using Numbers = std::vector<double>;

constexpr const char* kFields[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

class ColorTransformBodiesTest : public PlayerBlockTest {
 protected:
  ClassClosure* colorTransform() { return classNamed("plumo.geom", "ColorTransform"); }
  Atom num(double v) { return core->doubleToAtom(v); }
  // new ColorTransform(values...), the eight fields in slot order.
  Atom make(const double* fields) {
    std::vector<Atom> args;
    for (int i = 0; i < 8; ++i) args.push_back(num(fields[i]));
    return construct(colorTransform(), args);
  }
  Numbers read(Atom object) {
    Numbers out;
    for (const char* n : kFields) out.push_back(atomToNumber(get(object, n)));
    return out;
  }
  // What each operation of colortransform_cases.py computes here.
  Numbers compute(const std::string& op, const Numbers& in) {
    const Atom c = make(in.data());
    if (op == "color.get") return {atomToNumber(get(c, "color"))};
    if (op == "color.set") {
      set(c, "color", num(in[8]));
      return read(c);
    }
    if (op == "concat") {
      const Atom second = make(in.data() + 8);
      EXPECT_EQ(call(c, "concat", {second}), kUndefinedAtom);
      EXPECT_TRUE(sameNumbers(read(second), Numbers(in.begin() + 8, in.end())))
          << "the argument is left alone";
      return read(c);
    }
    EXPECT_EQ(op, "concat.self");
    call(c, "concat", {c});
    return read(c);
  }
};

TEST_F(ColorTransformBodiesTest, ColourAndConcatEqualThePythonReferenceBitForBit) {
  const auto lines =
      base::test::runToolLines("python3 " PLUMO_TEST_SCRIPTS "/colortransform_cases.py 171 150");
  std::map<std::string, int> compared;
  for (const std::string& line : lines) {
    const ReferenceCase c = referenceCaseOf(line);
    Numbers actual;
    ASSERT_EQ(thrown([&] { actual = compute(c.operation, c.inputs); }), "") << line;
    EXPECT_TRUE(sameNumbers(actual, c.results))
        << line << "\n  got " << hexOf(actual) << "\n  expected " << hexOf(c.results);
    ++compared[c.operation];
  }
  EXPECT_EQ(compared.size(), 4u) << "every operation has cases";
  for (const auto& [name, count] : compared) EXPECT_GE(count, 150) << name;
}

// The constructor stores its arguments in slot order, defaults 1 and 0; the
// packed colour is a uint; the getter reads no alpha field and the setter
// writes none.
TEST_F(ColorTransformBodiesTest, ConstructorOrderDefaultsAndTheColourType) {
  ClassClosure* type = colorTransform();
  ASSERT_TRUE(type);
  EXPECT_EQ(read(construct(type)), (Numbers{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(read(construct(type, {num(2), num(3)})), (Numbers{2, 3, 1, 1, 0, 0, 0, 0}));
  const double fields[] = {0.5, 2, 3, 0.25, -7.5, 300, 1.5e9, NAN};
  const Numbers stored = read(make(fields));
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(stored[i], fields[i]) << kFields[i] << " is neither clamped nor rounded";
  EXPECT_TRUE(std::isnan(stored[7]));

  const double packed[] = {1, 1, 1, 1, 0, 0, -1, 0};
  const Atom c = make(packed);
  const Atom color = get(c, "color");
  EXPECT_EQ(atomToNumber(color), 4294967295.0);
  EXPECT_EQ(textOf(color), "4294967295");
  set(c, "alphaOffset", num(1e6));
  set(c, "alphaMultiplier", num(NAN));
  EXPECT_EQ(atomToNumber(get(c, "color")), 4294967295.0);
  set(c, "color", num(0x12345678));
  const Numbers after = read(c);
  EXPECT_EQ(Numbers(after.begin() + 4, after.begin() + 7), (Numbers{0x34, 0x56, 0x78}));
  EXPECT_TRUE(std::isnan(after[3]));
  EXPECT_EQ(after[7], 1e6);
}

TEST_F(ColorTransformBodiesTest, TextFormAndANullConcatArgument) {
  ClassClosure* type = colorTransform();
  ASSERT_TRUE(type);
  EXPECT_EQ(textOf(call(construct(type), "toString")),
            "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
            "greenOffset=0, blueOffset=0, alphaOffset=0)");
  const double fields[] = {0.5, -0.0, 1e21, NAN, 1.9, -255, 0.1, INFINITY};
  EXPECT_EQ(
      textOf(call(make(fields), "toString")),
      "(redMultiplier=0.5, greenMultiplier=0, blueMultiplier=1e+21, alphaMultiplier=NaN, redOffset=1.9, "
      "greenOffset=-255, blueOffset=0.1, alphaOffset=Infinity)");

  const double start[] = {2, 2, 2, 2, 10, 10, 10, 10};
  const Atom c = make(start);
  const Multiname concat = name("", "concat");
  Atom argv[2] = {c, kNullObjectAtom};
  const std::string error = thrown([&] {
    VTable* vtable = aotReceiverVTable(main, c);
    top->callPropertyByBinding(c, &concat, 1, argv, vtable, top->lookupBinding(vtable->traits, &concat));
  });
  EXPECT_NE(error.find("1009"), std::string::npos) << error;
  EXPECT_EQ(read(c), Numbers(std::begin(start), std::end(start))) << "nothing changes";
}

// The slots sit where native code reads them: the generated offsets from the
// start of the class's own slots.
TEST_F(ColorTransformBodiesTest, SlotsSitWhereNativeCodeReadsThem) {
  const double fields[] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto* object = static_cast<ScriptObject*>(atomPtr(make(fields)));
  const abc::player::ColorTransformSlots slots(object);
  namespace ct = abc::player::ct;
  const ct::Field order[] = {ct::redMultiplier, ct::greenMultiplier, ct::blueMultiplier, ct::alphaMultiplier,
                             ct::redOffset,     ct::greenOffset,     ct::blueOffset,     ct::alphaOffset};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(slots[order[i]], fields[i]) << kFields[i];
}

}  // namespace
}  // namespace velmora::test
