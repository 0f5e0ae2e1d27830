// The classic colour transform natives (id 1105): construction from
// nothing, seven, eight numbers and another colour transform, the channel
// accessors, the combined offset colour both ways and concat, and the
// kind rule: only kind-37 objects are read as colour transforms.
#include <gtest/gtest.h>

#include <vector>

#include "classic/natives/ColorTransformNatives.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Read indexes of the channels, in the accessors' order.
constexpr int32_t kAlphaMultiplierRead = 101, kRedMultiplierRead = 103, kGreenMultiplierRead = 105,
                  kBlueMultiplierRead = 107, kAlphaOffsetRead = 109, kRedOffsetRead = 111,
                  kGreenOffsetRead = 113, kBlueOffsetRead = 115, kColorRead = 117, kColorWrite = 118;

// Drives the natives by index and keeps the objects it constructs until the end of the test. Each
// channel's write index is its read index plus one, so 103 reads the red multiplier and 104 writes
// it.
class ColorTransformNativesTest : public NativesTest {
 protected:
  void TearDown() override {
    // The objects are released before the base TearDown, while the fixture they were made in is
    // still up.
    for (ScriptObject* o : made) releaseNative(o);
    NativesTest::TearDown();
  }
  ScriptObject* make(std::vector<ScriptAtom> args = {}) {
    // The final true makes this a constructing call; a direct call of index 0 leaves its receiver
    // unchanged, as the last test checks.
    ScriptObject* o = objectOfAtom(run(asnative(1105, 0), nullptr, std::move(args), true));
    if (!o) return nullptr;
    // The vector holds raw pointers, so this count is the reference that keeps the object alive
    // for the test.
    gc::rcIncrement(o);
    made.push_back(o);
    return o;
  }
  std::vector<ScriptAtom> numbers(std::vector<double> values) {
    std::vector<ScriptAtom> out;
    for (double v : values) out.push_back(number(v));
    return out;
  }
  const ScriptAtom& call(ScriptObject* o, int32_t index, std::vector<ScriptAtom> args = {}) {
    return direct(colorTransformNatives, index, value(o), std::move(args));
  }
  // multipliers r, g, b, a then offsets r, g, b, a
  std::vector<double> channels(ScriptObject* o) {
    std::vector<double> out;
    for (int32_t index : {kRedMultiplierRead, kGreenMultiplierRead, kBlueMultiplierRead, kAlphaMultiplierRead,
                          kRedOffsetRead, kGreenOffsetRead, kBlueOffsetRead, kAlphaOffsetRead}) {
      const ScriptAtom& v = call(o, index);
      // An undefined answer is recorded as -999, so a receiver that is no colour transform cannot
      // pass for one whose channels are zero.
      out.push_back(v.kind() == kAtomUndefined ? -999 : v.numberValue());
    }
    return out;
  }
  std::vector<ScriptObject*> made;
};

// The expected channels of an untouched transform, in the order channels() returns: four
// multipliers of 1, then four offsets of 0.
const std::vector<double> kIdentity = {1, 1, 1, 1, 0, 0, 0, 0};

TEST_F(ColorTransformNativesTest, ConstructionTakesNothingEightNumbersOrAnotherTransform) {
  ScriptObject* empty = make();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->kind(), kColorTransformObjectKind);
  EXPECT_EQ(channels(empty), kIdentity);
  EXPECT_EQ(channels(make(numbers({2, 3, 4, 5, 6, 7, 8}))), kIdentity);  // seven: identity
  ScriptObject* eight = make(numbers({2, 3, 4, 5, 6, 7, 8, 9, 10}));     // the ninth is ignored
  EXPECT_EQ(channels(eight), (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9}));
  ScriptObject* copy = make({value(eight)});
  EXPECT_EQ(channels(copy), channels(eight));
  call(copy, kRedMultiplierRead + 1, {number(0.25)});
  EXPECT_EQ(call(eight, kRedMultiplierRead).numberValue(), 2);  // a copy, not a share
  EXPECT_EQ(call(copy, kRedMultiplierRead).numberValue(), 0.25);
  // A plain object with the same fields is no colour transform.
  ScriptObject* plain = object();
  // If the constructor read fields by name, this 9 would show up as the red multiplier instead of
  // the identity's 1.
  plain->setNumberNamed("redMultiplier", 9);
  EXPECT_EQ(channels(make({value(plain)})), kIdentity);
}

TEST_F(ColorTransformNativesTest, AccessorsStoreNumbersUnclampedAndIgnoreMissingArguments) {
  ScriptObject* o = make();
  const struct {
    int32_t read;
    ScriptAtom written;
    double expected;
  } cases[] = {
      {kAlphaMultiplierRead, number(-3.5), -3.5}, {kRedOffsetRead, number(1000), 1000},
      {kGreenOffsetRead, string("0.5"), 0.5},     {kBlueMultiplierRead, number(1e300), 1e300},
      {kAlphaOffsetRead, number(-256), -256},
  };
  // Each value is read back twice: once after the write, which also shows the string "0.5"
  // converted to a number, and once after a write without arguments, which must not store
  // undefined over it.
  for (const auto& c : cases) {
    call(o, c.read + 1, {c.written});
    EXPECT_EQ(call(o, c.read).numberValue(), c.expected) << c.read;
    call(o, c.read + 1);  // no argument: unchanged
    EXPECT_EQ(call(o, c.read).numberValue(), c.expected) << c.read;
  }
}

TEST_F(ColorTransformNativesTest, ColorSetsOffsetsAndClearsMultipliers) {
  ScriptObject* o = make(numbers({2, 2, 2, 0.5, 1, 1, 1, 7}));
  // 3368601 is 0x336699, so the red, green and blue offsets become 51, 102 and 153 and their
  // multipliers 0. Alpha keeps its multiplier 0.5 and offset 7.
  call(o, kColorWrite, {number(3368601)});
  EXPECT_EQ(channels(o), (std::vector<double>{0, 0, 0, 0.5, 51, 102, 153, 7}));
  EXPECT_EQ(call(o, kColorRead).numberValue(), 3368601);
  // In the red place, -1 weighs -65536; green and blue add only 102 * 256 + 153 = 26265, so the
  // combined colour stays negative.
  call(o, kRedOffsetRead + 1, {number(-1)});
  EXPECT_LT(call(o, kColorRead).numberValue(), 0);  // an offset outside 0..255 spills
  // Only the low 24 bits of -1 count: each colour offset becomes 255, and the colour reads back as
  // 0xFFFFFF rather than -1.
  call(o, kColorWrite, {number(-1)});
  EXPECT_EQ(call(o, kColorRead).numberValue(), 0xFFFFFF);
}

TEST_F(ColorTransformNativesTest, ConcatAppliesTheArgumentFirst) {
  ScriptObject* receiver = make(numbers({2, 1, 1, 1, 10, 0, 0, 0}));
  ScriptObject* argument = make(numbers({3, 1, 1, 0.5, 5, 0, 0, 4}));
  // The receiver's multiplier also scales the argument's offset: red becomes 2 * 3 = 6 with offset
  // 10 + 2 * 5 = 20. The opposite order would give an offset of 5 + 3 * 10 = 35.
  call(receiver, 1, {value(argument)});
  EXPECT_EQ(channels(receiver), (std::vector<double>{6, 1, 1, 0.5, 20, 0, 0, 4}));
  ScriptObject* plain = object();
  call(receiver, 1, {value(plain)});  // no colour transform: unchanged
  call(receiver, 1);
  EXPECT_EQ(channels(receiver), (std::vector<double>{6, 1, 1, 0.5, 20, 0, 0, 4}));
}

TEST_F(ColorTransformNativesTest, OtherKindsAndUnconstructedCallsDoNothing) {
  ScriptObject* plain = object();
  EXPECT_EQ(call(plain, kRedMultiplierRead).kind(), kAtomUndefined);
  call(plain, kColorWrite, {number(5)});
  EXPECT_EQ(plain->kind(), 0);
  direct(colorTransformNatives, 0, value(plain), {});  // not constructing
  EXPECT_EQ(plain->kind(), 0);
  ColorTransformDoubles read;
  // An object of another kind and an atom that is no object are both turned down through the
  // return value; what is left in the output is not checked.
  EXPECT_FALSE(readColorTransformObject(*natives, value(plain), &read));
  EXPECT_FALSE(readColorTransformObject(*natives, number(3), &read));
}

}  // namespace
}  // namespace classic::test
