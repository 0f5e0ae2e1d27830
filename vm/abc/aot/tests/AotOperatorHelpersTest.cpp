// The operator helpers: the operand conversions at the integer-atom
// boundaries, every comparison helper against the IEEE answer over a grid of
// boundary values (NaN, the 29-bit edges, the 32-bit edges), `in` with a
// uint name, the addition forms, the object-to-integer conversions and the
// hasnext2 step.
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "base/MathUtils.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/tests/AotOperatorFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

using base::kInfinity;
using base::kNaN;

// Compares representations, because `==` would call -0 and 0 equal and a NaN different from
// itself.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(AotOperatorTest, DoubleConversionTable) {
  // Whole values from -268435456 to 268435455 become integer atoms; one step beyond either end is
  // boxed. Negative zero is boxed although it equals 0, since an integer atom would lose its sign,
  // while -7.0 becomes a plain integer.
  const struct {
    double value;
    bool intAtom;
  } cases[] = {
      {0.0, true},          {-0.0, false},         {268435455.0, true}, {268435456.0, false},
      {-268435456.0, true}, {-268435457.0, false}, {1.5, false},        {-7.0, true},
      {kNaN, false},        {kInfinity, false},    {-kInfinity, false}, {4294967296.0, false},
  };
  for (const auto& c : cases) {
    const Atom a = atomFromDouble(env, c.value);
    // This has to stop the test, because the lines below read the atom as the kind the table
    // claims.
    ASSERT_EQ(atomIsInteger(a), c.intAtom) << c.value;
    if (c.intAtom) {
      EXPECT_EQ(atomIntValue(a), c.value);
    } else {
      ASSERT_TRUE(atomIsDouble(a)) << c.value;
      EXPECT_TRUE(sameBits(atomDoubleValue(a), c.value)) << c.value;  // keeps -0 and NaN
    }
  }
}

TEST_F(AotOperatorTest, IntegerConversionsBoxOutsideTheAtomRange) {
  // The values sit on both sides of each end of the integer atom range, and at the ends of int32
  // itself.
  for (int32_t v :
       {0, -1, kIntAtomMin, kIntAtomMax, kIntAtomMax + 1, kIntAtomMin - 1, INT32_MIN, INT32_MAX}) {
    const Atom a = atomFromInt(env, v);
    EXPECT_EQ(atomIsInteger(a), fitsIntAtom(v)) << v;
    // `atomToNumber` reads integer atoms and boxed doubles alike, and a double holds any 32-bit
    // integer exactly, so one check serves both outcomes.
    EXPECT_EQ(atomToNumber(a), double(v)) << v;
  }
  for (uint32_t v : {0u, 268435455u, 268435456u, 2147483648u, 4294967295u}) {
    const Atom a = atomFromUint(env, v);
    EXPECT_EQ(atomIsInteger(a), v <= 268435455u) << v;
    EXPECT_EQ(atomToNumber(a), double(v)) << v;  // never reinterpreted as signed
  }
  // A null string and a null object are different atoms; a typed null keeps its kind.
  EXPECT_EQ(atomFromString(nullptr), kNullStringAtom);
  EXPECT_EQ(atomFromObject(nullptr), kNullObjectAtom);
  const Atom s = str("s");
  EXPECT_EQ(atomFromString(static_cast<String*>(atomPtr(s))), s);
}

// ---- comparisons against the IEEE answer ----

enum Relation { kLessThan, kGreaterThan, kLessEqual, kGreaterEqual, kEquals, kStrictEquals };

// The reference answer, computed on doubles. Converting a 32-bit operand to double loses nothing,
// so one function serves every pairing of int, uint and Number. With a NaN operand each relation
// is false, equality included.
bool ieee(Relation r, double a, double b) {
  switch (r) {
    case kLessThan:
      return a < b;
    case kGreaterThan:
      return a > b;
    case kLessEqual:
      return a <= b;
    case kGreaterEqual:
      return a >= b;
    // Both operands are always numbers here, so strict and loose equality have the same answer.
    case kEquals:
    case kStrictEquals:
      return a == b;
  }
  return false;
}

// Declared without a general body: an operand type that has no specialization below fails to build
// instead of going untested.
template <class T>
std::vector<T> samples();
template <>
std::vector<int32_t> samples() {
  return {INT32_MIN, kIntAtomMin - 1, kIntAtomMin, -1, 0, 1, kIntAtomMax, kIntAtomMax + 1, INT32_MAX};
}
template <>
std::vector<uint32_t> samples() {
  // Holds the last integer atom and its successor, then 2147483647 and 2147483648, where a signed
  // reading would turn negative.
  return {0u, 1u, 268435455u, 268435456u, 2147483647u, 2147483648u, 4294967295u};
}
template <>
std::vector<double> samples() {
  // Both zeros are present because they must compare equal, and 4294967296.0 lies just above any
  // uint.
  return {kNaN, -kInfinity, -268435457.5, -1.0,         -0.0,         0.0,
          0.5,  1.0,        268435456.0,  4294967295.0, 4294967296.0, kInfinity};
}

// Runs one helper over each pair of samples. The operand types select the sample lists and must
// also match the helper's parameters, since it is passed as a typed pointer.
template <class A, class B>
void checkGrid(MethodEnv* env, std::string_view name, Relation r, AotBool (*helper)(MethodEnv*, A, B)) {
  for (A a : samples<A>()) {
    for (B b : samples<B>()) {
      EXPECT_EQ(helper(env, a, b), AotBool(ieee(r, double(a), double(b))))
          << name << "(" << a << ", " << b << ")";
    }
  }
}

TEST_F(AotOperatorTest, EveryComparisonHelperGivesTheNumericAnswer) {
// The list macro expands this once for each helper it names, so a helper added to the list is
// tested without a change here. The stringized name identifies it in a failure.
#define CHECK_GRID(name, relation, A, B) checkGrid<A, B>(env, #name, relation, &name);
  AOT_COMPARISON_HELPERS(CHECK_GRID)
#undef CHECK_GRID
}

TEST_F(AotOperatorTest, MixedSignednessKeepsTheValues) {
  // Read as unsigned, -1 would be 4294967295, which is not less than 0 and would equal the operand
  // two lines below. Widening both sides keeps the true values.
  EXPECT_EQ(aotLessThanIntUint(env, -1, 0u), 1);
  EXPECT_EQ(aotGreaterThanUintInt(env, 4294967295u, -1), 1);
  EXPECT_EQ(aotEqualsIntUint(env, -1, 4294967295u), 0);
  EXPECT_EQ(aotEqualsUintNumber(env, 4294967295u, 4294967295.0), 1);
  EXPECT_EQ(aotLessEqualIntUint(env, INT32_MIN, 0u), 1);
  EXPECT_EQ(aotGreaterEqualNumberInt(env, kNaN, 0), 0);
  EXPECT_EQ(aotLessEqualUintInt(env, 0u, -1), 0);
}

// ---- in, addition, conversions ----

TEST_F(AotOperatorTest, InWithAUintName) {
  ScriptObject* o = instanceOf(objectClass);
  // The properties are stored under strings, so a hit shows that the uint name was looked up as
  // its decimal text.
  o->setAtomProperty(str("7"), kTrueAtom);
  o->setAtomProperty(str("4294967295"), kTrueAtom);
  EXPECT_EQ(aotInUint(env, 7u, o->asAtom()), 1);
  EXPECT_EQ(aotInUint(env, 8u, o->asAtom()), 0);
  EXPECT_EQ(aotInUint(env, 4294967295u, o->asAtom()), 1);  // a boxed name reads as its decimal text
  EXPECT_EQ(raisedBy([&] { aotInUint(env, 7u, kNullObjectAtom); }).id, 1009);
  EXPECT_EQ(raisedBy([&] { aotInUint(env, 7u, kUndefinedAtom); }).id, 1010);
}

TEST_F(AotOperatorTest, NumericAdditionIsExact) {
  const struct {
    const char* name;
    // A lambda without captures converts to this plain function pointer, which is why the
    // environment arrives as a parameter.
    double (*run)(MethodEnv*);
    double expected;
  } cases[] = {
      {"uint+uint", [](MethodEnv* e) { return aotAddUintUint(e, 4294967295u, 1u); }, 4294967296.0},
      {"uint+uint small", [](MethodEnv* e) { return aotAddUintUint(e, 2u, 3u); }, 5.0},
      {"int+uint", [](MethodEnv* e) { return aotAddIntUint(e, -1, 4294967295u); }, 4294967294.0},
      {"int+uint atom edge", [](MethodEnv* e) { return aotAddIntUint(e, kIntAtomMax, 1u); }, 268435456.0},
      {"Number+uint", [](MethodEnv* e) { return aotAddNumberUint(e, 0.5, 4294967295u); }, 4294967295.5},
      {"uint+Number", [](MethodEnv* e) { return aotAddUintNumber(e, 1u, -kInfinity); }, -kInfinity},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(env), c.expected) << c.name;
  // NaN equals nothing, itself included, so this case cannot go through the table's comparison.
  EXPECT_TRUE(std::isnan(aotAddUintNumber(env, 1u, kNaN)));
}

TEST_F(AotOperatorTest, ConcatenationAppendsTheDecimalText) {
  String* ab = static_cast<String*>(atomPtr(str("ab")));
  EXPECT_EQ(textOf(aotConcatStringInt(env, ab, -5)), "ab-5");
  EXPECT_EQ(textOf(aotConcatStringInt(env, ab, INT32_MIN)), "ab-2147483648");
  EXPECT_EQ(textOf(aotConcatStringUint(env, ab, 4294967295u)), "ab4294967295");
  // A null String is added as the number 0; the helper still answers a String.
  EXPECT_EQ(textOf(aotConcatStringInt(env, nullptr, 1)), "1");
  // The sum is 0 + 4294967295, and its text shows that the operand stayed unsigned.
  EXPECT_EQ(textOf(aotConcatStringUint(env, nullptr, 4294967295u)), "4294967295");
}

TEST_F(AotOperatorTest, ObjectAndBooleanConversions) {
  for (int32_t v : {-5, 1, INT32_MIN}) EXPECT_EQ(aotIntToBoolean(env, v), 1) << v;
  EXPECT_EQ(aotIntToBoolean(env, 0), 0);
  // The primitive is truncated toward zero and reduced modulo 4294967296: 4294967301 leaves 5, and
  // -7.9 becomes -7, which is 4294967289 as a uint. 2147483648 fits a uint but wraps to INT32_MIN
  // as an int.
  const struct {
    Atom primitive;
    int32_t asInt;
    uint32_t asUint;
  } cases[] = {
      {makeIntAtom(-1), -1, 4294967295u},
      {core->doubleToAtom(4294967301.0), 5, 5u},
      {core->doubleToAtom(2147483648.0), INT32_MIN, 2147483648u},
      {core->doubleToAtom(-7.9), -7, 4294967289u},
      {str("12abc"), 0, 0u},  // NaN
  };
  for (const auto& c : cases) {
    // The wrapper answers the table's atom as its primitive, so the helpers must first ask the
    // object for it and then convert the number.
    ScriptObject* o = valued(c.primitive);
    EXPECT_EQ(aotObjectToInt(env, o), c.asInt) << c.primitive;
    EXPECT_EQ(aotObjectToUint(env, o), c.asUint) << c.primitive;
  }
  // A null object converts to 0 and raises nothing, unlike a null receiver of `in`.
  EXPECT_EQ(aotObjectToInt(env, nullptr), 0);
  EXPECT_EQ(aotObjectToUint(env, nullptr), 0u);
}

TEST_F(AotOperatorTest, HasNext2WalksThePrototypeChain) {
  ScriptObject* proto = instanceOf(objectClass);
  proto->setAtomProperty(str("a"), kTrueAtom);
  ScriptObject* child = hold(ScriptObject::createPlain(objectClass->instanceVTable(), proto));
  // Starts at a value that the step never answers here, so a forgotten write would show.
  int32_t index = -1;
  Atom object = 0;
  // The child has nothing of its own: the step moves to its prototype.
  ASSERT_EQ(aotHasNext2(env, child->asAtom(), 0, &index, &object), 1);
  EXPECT_EQ(object, proto->asAtom());
  EXPECT_GT(index, 0);
  // The index belongs to the object written back, the prototype, and not to the child the step
  // started from.
  EXPECT_EQ(proto->nextName(index), str("a"));
  // Past the last entry of the chain: null object, index 0.
  EXPECT_EQ(aotHasNext2(env, object, index, &index, &object), 0);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(atomIsNull(object));
  // Both outputs are set to wrong values again, so the checks below prove that the null case
  // writes them even though its starting index is 3.
  index = -1;
  object = kTrueAtom;
  EXPECT_EQ(aotHasNext2(env, kNullObjectAtom, 3, &index, &object), 0);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(atomIsNull(object));
}

}  // namespace
}  // namespace velmora::test
