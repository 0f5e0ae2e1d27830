// Atoms: the integer-atom boundaries of the atom makers, the conversion
// table, ToInt32 against an independent reference over random doubles, the
// builtin type tests and the counting of the atom barriers.
#include "vm/core/values/Atom.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "vm/core/values/AtomConversions.h"
#include "vm/abc/AbcParser.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

// The fixture's core is usable before finish(), so the tests that make only numbers and strings
// never build a pool.
class AtomTest : public TraitsTestBase {
 protected:
  // A vtable over bare traits (no trait list) of the builtin type.
  VTable* vtableOfType(uint32_t type) {
    // The pool is built on first use, and later calls within the same test share it.
    if (!pool) finish();
    Traits* t = hold(Traits::create(pool, nullptr, kScriptObjectInstanceSize, kScriptObjectInstanceSize,
                                    nullptr, kTraitsNone));
    // The field is eight bits wide, so the builtin type number has to fit in a byte.
    t->builtinType = static_cast<uint8_t>(type);
    return hold(VTable::create(gc, t, nullptr, nullptr));
  }
};

// An object whose primitives the test chooses; its builtin type is its
// vtable's.
class TestObject final : public ScriptObject {
 public:
  // The atoms are stored as they are, without a barrier, so the object takes no reference count of
  // them and the caller has to keep them alive.
  TestObject(VTable* vtable, Atom valueOf, Atom toString)
      : ScriptObject(vtable, nullptr), m_valueOf(valueOf), m_toString(toString) {}
  Atom defaultValueViaValueOf() override { return m_valueOf; }
  Atom defaultValueViaToString() override { return m_toString; }

 private:
  Atom m_valueOf, m_toString;
};

// ToInt32 from the bit pattern: the value modulo 2^32 in integer arithmetic.
int32_t referenceToInt32(double value) {
  // Works on the bits alone, so it shares no floating-point conversion with the code it checks.
  // For 5.0 the exponent field is 1025, the shift is -50 and the mantissa is 5 * 2^50, which
  // shifts down to 5.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
  if (exponent == 0x7ff || exponent == 0) return 0;  // NaN, infinities, |value| < 1
  // Normal doubles do not store their leading one bit, so it is added back at bit 52.
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = exponent - 1075;  // value = mantissa * 2^shift
  uint32_t low = 0;
  // Bits pushed out at the top of the 64-bit value are multiples of 2^32 and do not matter. From a
  // shift of 32 on, the low 32 bits are all zero, which is the value low already has.
  if (shift >= 0 && shift < 32) low = static_cast<uint32_t>(mantissa << shift);
  // The right shift drops the fraction. The bound keeps the shift count below the width of the
  // type, and beyond it zero is correct because the mantissa has just 53 bits.
  if (shift < 0 && shift > -64) low = static_cast<uint32_t>(mantissa >> -shift);
  // Negating after the truncation rounds toward zero: -1.5 becomes 1 and then -1. Unsigned
  // arithmetic makes the negation wrap modulo 2^32.
  if (bits >> 63) low = 0u - low;
  return static_cast<int32_t>(low);
}

TEST_F(AtomTest, MakersKeepTheIntegerRangeExactly) {
  struct Case {
    Atom atom;
    bool integer;
    double value;
  };
  // Integer atoms run from -268435456 to 268435455, that is -2^28 to 2^28 - 1. The rows sit on
  // both sides of each limit and check that a value outside is kept exactly as a double.
  const Case cases[] = {
      {core->intToAtom(268435455), true, 268435455},
      {core->intToAtom(268435456), false, 268435456},
      {core->intToAtom(-268435456), true, -268435456},
      {core->intToAtom(-268435457), false, -268435457},
      {core->intToAtom(INT32_MIN), false, INT32_MIN},
      {core->uintToAtom(268435455), true, 268435455},
      {core->uintToAtom(1u << 28), false, 268435456},
      {core->uintToAtom(4294967295u), false, 4294967295.0},
      {core->doubleToAtom(3.0), true, 3},
      {core->doubleToAtom(0.5), false, 0.5},
      {core->doubleToAtom(-268435456.0), true, -268435456},
      {core->doubleToAtom(268435456.0), false, 268435456},
      {core->doubleToAtom(1e300), false, 1e300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(atomIsInteger(c.atom), c.integer) << c.value;
    EXPECT_EQ(atomToNumber(c.atom), c.value);
  }
  // Pins the encoding itself: 30 is 3 * 8 + 6, the value above three low bits that hold 6.
  EXPECT_EQ(core->doubleToAtom(3.0), Atom{30});
  // Negative zero compares equal to 0, so a maker that tested by value alone would produce the
  // integer 0 and lose the sign. The sign bit is read for the same reason, as an equality check
  // could not tell the two apart.
  const Atom negativeZero = core->doubleToAtom(-0.0);
  ASSERT_TRUE(atomIsDouble(negativeZero));
  EXPECT_TRUE(std::signbit(atomDoubleValue(negativeZero)));
  EXPECT_TRUE(atomIsDouble(core->doubleToAtom(std::nan(""))));
  // Sign extension: a signed comparison of integer atoms orders the values.
  EXPECT_LT(static_cast<intptr_t>(makeIntAtom(-5)), static_cast<intptr_t>(makeIntAtom(3)));
  EXPECT_EQ(atomIntValue(makeIntAtom(kIntAtomMin)), kIntAtomMin);
}

TEST_F(AtomTest, ConversionTable) {
  // The number and the text are unrelated, so the object's row shows that numeric conversions use
  // valueOf (42) and the string conversion uses toString ("obj").
  const Atom object =
      (new (gc) TestObject(vtableOfType(kBuiltinObject), makeIntAtom(42), own("obj")->asAtom()))->asAtom();
  struct Case {
    const char* name;
    Atom atom;
    double number;  // NaN: NaN expected
    int32_t int32;
    bool boolean;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The int32 column is the number truncated and taken modulo 2^32: 4294967301 is 2^32 + 5 and
  // gives 5, while 1e21 leaves 3735027712, which reads as -559939584 when signed. A string is
  // false only when empty, so "0" is true although its number is 0.
  const Case cases[] = {
      {"undefined", kUndefinedAtom, nan, 0, false, "undefined"},
      {"null object", kNullObjectAtom, 0, 0, false, "null"},
      {"null string", kNullStringAtom, 0, 0, false, "null"},
      {"true", kTrueAtom, 1, 1, true, "true"},
      {"false", kFalseAtom, 0, 0, false, "false"},
      {"empty", own("")->asAtom(), 0, 0, false, ""},
      {"text 0", own("0")->asAtom(), 0, 0, true, "0"},
      {"0x1F", own("0x1F")->asAtom(), 31, 31, true, "0x1F"},
      {"12abc", own("12abc")->asAtom(), nan, 0, true, "12abc"},
      {"-7", makeIntAtom(-7), -7, -7, true, "-7"},
      {"0", makeIntAtom(0), 0, 0, false, "0"},
      {"4294967301", core->doubleToAtom(4294967301.0), 4294967301.0, 5, true, "4294967301"},
      {"-1.5", core->doubleToAtom(-1.5), -1.5, -1, true, "-1.5"},
      {"2^31", core->doubleToAtom(2147483648.0), 2147483648.0, INT32_MIN, true, "2147483648"},
      {"NaN", core->allocDouble(nan), nan, 0, false, "NaN"},
      {"-0", core->allocDouble(-0.0), -0.0, 0, false, "0"},
      {"1e21", core->doubleToAtom(1e21), 1e21, -559939584, true, "1e+21"},
      {"object", object, 42, 42, true, "obj"},
      {"namespace", core->publicNamespace()->asAtom(), 0, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double number = atomToNumber(c.atom);
    // NaN is unequal to itself, so it needs its own check.
    if (std::isnan(c.number)) EXPECT_TRUE(std::isnan(number));
    else EXPECT_EQ(number, c.number);
    EXPECT_EQ(atomToInt32(c.atom), c.int32);
    // The unsigned result is the same 32 bits read differently: -7 becomes 4294967289.
    EXPECT_EQ(atomToUint32(c.atom), static_cast<uint32_t>(c.int32));
    EXPECT_EQ(atomToBoolean(c.atom), c.boolean);
    EXPECT_EQ(atomToBooleanAtom(c.atom), booleanAtom(c.boolean));
    EXPECT_EQ(unitsOf(atomToString(core, c.atom)), latin1Units(c.text));
  }
  // Compares pointers, not text: the conversion has to return the shared constant and not an equal
  // copy.
  EXPECT_EQ(atomToString(core, kTrueAtom), core->constant(kTrueString));
  uint64_t bits;
  const double undefinedNumber = atomToNumber(kUndefinedAtom);
  // The exact NaN pattern is checked through its bits, since comparing NaN values would fail
  // whatever they contain.
  std::memcpy(&bits, &undefinedNumber, sizeof bits);
  EXPECT_EQ(bits, 0x7fffffffe0000000ull);
}

TEST_F(AtomTest, NumericAtomNormalises) {
  EXPECT_EQ(numericAtom(core, kNullObjectAtom), makeIntAtom(0));
  EXPECT_EQ(numericAtom(core, kUndefinedAtom), core->nanAtom());
  EXPECT_EQ(numericAtom(core, kTrueAtom), makeIntAtom(1));
  const Atom boxed = core->allocDouble(2.5);
  // Compares atoms, so a double that is already numeric must come back as the same box and not as
  // a new one.
  EXPECT_EQ(numericAtom(core, boxed), boxed);
  EXPECT_EQ(numericAtom(core, own("12")->asAtom()), makeIntAtom(12));
  // 1e9 lies above the integer atom limit of 268435455, so this result is a double atom and may be
  // read as one.
  EXPECT_EQ(atomDoubleValue(numericAtom(core, own("1e9")->asAtom())), 1e9);
}

TEST_F(AtomTest, DoubleToInt32MatchesTheReference) {
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> near(-1.0, 1.0);
  const double scales[] = {1, 1e3, 2147483648.0, 4294967296.0, 9007199254740992.0, 1e20};
  for (int i = 0; i < 200000; ++i) {
    double value;
    // Odd rounds take raw bit patterns, which spread over the whole exponent range with NaN and
    // infinities possible. Even rounds take values up to twice a scale, which puts many of them
    // near the 2^31 and 2^32 wrap points.
    if (i % 2) {
      const uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
    } else {
      // Only even i arrive here, so i is halved before the modulo; i % 6 itself would pick just
      // three of the six scales.
      value = near(random) * scales[(i / 2) % std::size(scales)] * 2;
    }
    ASSERT_EQ(doubleToInt32(value), referenceToInt32(value)) << value;
    // Boxing allocates, so one value in 64 goes through an atom, 3125 in all.
    if (i % 64 == 0) {
      ASSERT_EQ(atomToInt32(core->allocDouble(value)), referenceToInt32(value)) << value;
    }
  }
  // Values at the wrap points and at the ends of the double range: -2147483649 wraps to
  // 2147483647, 4294967295 gives -1, and the largest double gives 0 because its low 32 bits are
  // zero.
  const double edges[] = {2147483647.0, 2147483647.5,  -2147483648.0,          -2147483649.0, 4294967295.0,
                          4294967296.0, -4294967296.0, 1.7976931348623157e308, 5e-324,        -0.0};
  for (double value : edges) {
    EXPECT_EQ(doubleToInt32(value), referenceToInt32(value)) << value;
    EXPECT_EQ(atomToInt32(core->allocDouble(value)), referenceToInt32(value)) << value;
  }
}

TEST_F(AtomTest, BuiltinTypeTests) {
  const Atom qname =
      (new (gc) TestObject(vtableOfType(kBuiltinQName), kUndefinedAtom, kUndefinedAtom))->asAtom();
  const Atom other =
      (new (gc) TestObject(vtableOfType(kBuiltinOther), kUndefinedAtom, kUndefinedAtom))->asAtom();
  EXPECT_TRUE(atomIsBuiltinType(qname, kBuiltinQName));
  EXPECT_FALSE(atomIsBuiltinType(other, kBuiltinQName));
  // These tests accept objects only: null fails even against kBuiltinAny, and a string atom fails
  // against kBuiltinString.
  EXPECT_FALSE(atomIsBuiltinType(kNullObjectAtom, kBuiltinAny));
  EXPECT_FALSE(atomIsBuiltinType(own("x")->asAtom(), kBuiltinString));
  EXPECT_TRUE(atomIsBuiltinTypeMask(qname, 1u << kBuiltinQName));
  // The complement has every bit but the right one, so a test that ignored the mask would fail
  // here.
  EXPECT_FALSE(atomIsBuiltinTypeMask(qname, ~(1u << kBuiltinQName)));
  EXPECT_EQ(atomAsQName(qname), atomPtr(qname));
  EXPECT_EQ(atomAsQName(other), nullptr);
}

TEST_F(AtomTest, BarriersCountOnlyObjectsStringsAndNamespaces) {
  // Zeroed memory matters because a later barrier or release reads the old slot value, and zero
  // refers to nothing.
  auto* slots = static_cast<Atom*>(gc->alloc(2 * sizeof(Atom), gc::kGCZero | gc::kGCContainsPointers));
  String* text = own("counted");
  // The init barrier counts the new atom for each slot, so one string in two slots has a count of
  // 2.
  writeBarrierAtomInit(gc, slots, &slots[0], text->asAtom());
  writeBarrierAtomInit(gc, slots, &slots[1], text->asAtom());
  EXPECT_EQ(text->referenceCount(), 2u);
  writeBarrierAtom(gc, slots, &slots[0], core->allocDouble(1.5));
  EXPECT_EQ(text->referenceCount(), 1u) << "a double over a string releases it and adds nothing";
  // A null string refers to no object and an integer carries no pointer, so neither store changes
  // a count; the 1 that remains belongs to slots[1].
  writeBarrierAtom(gc, slots, &slots[0], kNullStringAtom);
  writeBarrierAtom(gc, slots, &slots[0], makeIntAtom(3));
  EXPECT_EQ(text->referenceCount(), 1u);
  // Releases what each slot refers to and zeroes it. Slot 0 holds the integer 3 and has nothing to
  // release, while slot 1 gives up the last count of the string.
  releaseAtomSlots(slots, 2);
  EXPECT_EQ(text->referenceCount(), 0u);
  EXPECT_EQ(slots[0], Atom{0});
  EXPECT_EQ(slots[1], Atom{0});
}

}  // namespace
}  // namespace velmora::test
