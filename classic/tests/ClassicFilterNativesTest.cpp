// The classic filter natives (ids 1101-1103, 1107, 1108, 1110-1112): new
// objects' defaults read back through their getters, the setters'
// conversions and clamps, the gradient stops, the colour matrix, the
// displacement map, clone, and accessors used on objects of another kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classic/natives/ClassicFilterNatives.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "render/filters/Filters.h"

namespace classic::test {
namespace {

// Cases make filter objects through their ASnative constructors, then call the native handlers
// directly by index with the object as this. A property takes two indices: the even one sets it
// and the odd one just below reads it, so a value written at 8 is read back at 7. Where a getter
// can't show the effect, a case looks into the render filter behind nativeData(). Objects from
// make stay in made until TearDown.
class FilterNativesTest : public NativesTest {
 protected:
  // The filters are released before the base TearDown, while the fixture they were made in still
  // stands.
  void TearDown() override {
    for (ScriptObject* o : made) releaseNative(o);
    NativesTest::TearDown();
  }
  // new on ASnative(id, index) with the arguments; held until the end.
  ScriptObject* make(uint32_t id, std::vector<ScriptAtom> args = {}, int32_t index = 0) {
    ScriptObject* constructor = asnative(id, index);
    // The final true makes this a construct call. A result that is no object comes back as
    // nullptr, which callers assert on where they go on to use the object.
    ScriptObject* o = objectOfAtom(run(constructor, nullptr, std::move(args), true));
    if (!o) return nullptr;
    // made is a plain vector, which marking does not see, so a reference is taken before the
    // object goes in. A case that gets an object by another way, such as clone, has to do the same
    // two steps itself.
    gc::rcIncrement(o);
    made.push_back(o);
    return o;
  }
  // Getters pass no arguments and setters pass one. The handler is a parameter because the same
  // index means different properties in different handlers.
  const ScriptAtom& access(ClassicNativeHandler handler, ScriptObject* o, int32_t index,
                           std::vector<ScriptAtom> args = {}) {
    return direct(handler, index, value(o), std::move(args));
  }
  double read(ClassicNativeHandler handler, ScriptObject* o, int32_t getter) {
    return access(handler, o, getter).numberValue();
  }
  // Undefined is turned into a word of its own, so a getter that gave nothing shows up as a
  // readable mismatch instead of going through text().
  std::string readText(ClassicNativeHandler handler, ScriptObject* o, int32_t getter) {
    const ScriptAtom& v = access(handler, o, getter);
    return v.kind() == kAtomUndefined ? "undefined" : text(v);
  }
  // The numbers of an Array result, or none when it is no object.
  std::vector<double> readNumbers(ClassicNativeHandler handler, ScriptObject* o, int32_t getter) {
    std::vector<double> out;
    ScriptObject* array = objectOfAtom(access(handler, o, getter));
    // array is tested in the loop condition, so a result that is no object leaves the vector
    // empty, just as an Array of length 0 does.
    for (int32_t i = 0; array && i < array->getLength(); ++i) {
      ScriptAtom element;
      array->getElement(i, element);
      out.push_back(element.numberValue());
    }
    return out;
  }
  // Builds the script Array that the gradient and matrix setters take, one number atom per value
  // and in the same order.
  ScriptObject* numbers(std::vector<double> values) {
    std::vector<ScriptAtom> atoms;
    for (double v : values) atoms.push_back(number(v));
    return arrayOf(atoms);
  }

  std::vector<ScriptObject*> made;
};

// Just under 45: it is what 0.785398163 radians, pi/4 cut after nine decimals, comes to in
// degrees. EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so a plain 45 would
// not match.
constexpr double kDefaultAngleDegrees = 44.99999997722789;

TEST_F(FilterNativesTest, NewObjectsReadTheirDefaults) {
  struct Reading {
    int32_t getter;
    double value;
  };
  // Readings hold numbers only, so the booleans and the type text of the drop shadow and the bevel
  // are checked after the loop. The glow's 16711680 is 0xFF0000.
  const struct {
    uint32_t id;
    ClassicNativeHandler handler;
    uint8_t kind;
    std::vector<Reading> readings;
  } cases[] = {
      // distance, angle, color, alpha, quality, inner, knockout, blurX, blurY, strength, hideObject
      {1101,
       dropShadowFilterNatives,
       kDropShadowFilterObjectKind,
       {{1, 4}, {3, kDefaultAngleDegrees}, {5, 0}, {7, 1}, {9, 1}, {15, 4}, {17, 4}, {19, 1}}},
      {1102, blurFilterNatives, kBlurFilterObjectKind, {{1, 4}, {3, 4}, {5, 1}}},
      // color, alpha, quality, inner, knockout, blurX, blurY, strength
      {1103,
       glowFilterNatives,
       kGlowFilterObjectKind,
       {{1, 16711680}, {3, 1}, {5, 1}, {11, 6}, {13, 6}, {15, 2}}},
      // distance, angle, highlight, its alpha, shadow, its alpha, quality, strength, knockout, blurs
      {1107,
       bevelFilterNatives,
       kBevelFilterObjectKind,
       {{1, 4},
        {3, kDefaultAngleDegrees},
        {5, 0xFFFFFF},
        {7, 1},
        {9, 0},
        {11, 1},
        {13, 1},
        {15, 1},
        {19, 4},
        {21, 4}}},
  };
  for (const auto& c : cases) {
    ScriptObject* o = make(c.id);
    ASSERT_NE(o, nullptr) << c.id;
    EXPECT_EQ(o->kind(), c.kind) << c.id;
    // The native callback goes with the native data: a filter object carries the function that
    // deletes its filter.
    EXPECT_EQ(o->nativeCallback(), &deleteNativeObject);
    for (const Reading& r : c.readings)
      EXPECT_DOUBLE_EQ(read(c.handler, o, r.getter), r.value) << c.id << " " << r.getter;
  }
  ScriptObject* shadow = make(1101);
  // The whole atom word is compared, so a number 0 or undefined would not pass for false.
  for (int32_t flag : {11, 13, 21})
    EXPECT_EQ(access(dropShadowFilterNatives, shadow, flag).m_data, kAtomFalse);
  ScriptObject* bevel = make(1107);
  EXPECT_EQ(readText(bevelFilterNatives, bevel, 23), "inner");
  EXPECT_EQ(access(bevelFilterNatives, bevel, 17).m_data, kAtomFalse);
  // Index 0 without new changes nothing.
  ScriptObject* plain = object();
  direct(dropShadowFilterNatives, 0, value(plain), {});
  EXPECT_EQ(plain->kind(), 0);
  EXPECT_EQ(plain->nativeData(), nullptr);
  // A blur constructed with out-of-range values reads them clamped.
  ScriptObject* blur = make(1102, {number(300), number(-5), number(20)});
  // The constructor's arguments land in getter order 1, 3, 5 and meet the setters' limits: 300
  // becomes 255, -5 becomes 0 and a quality of 20 becomes 15.
  EXPECT_EQ(read(blurFilterNatives, blur, 1), 255);
  EXPECT_EQ(read(blurFilterNatives, blur, 3), 0);
  EXPECT_EQ(read(blurFilterNatives, blur, 5), 15);
}

TEST_F(FilterNativesTest, SettersConvertAndClamp) {
  ScriptObject* shadow = make(1101);
  // The angle (4) keeps its sign and loses whole turns: -400 + 360 = -40, 725 - 720 = 5. Strength
  // (20) and blur (16) stop at 0 and 255, quality (10) at 0 and 15. Alpha (8) is held in steps of
  // 1/255 and cut down: 0.5 * 255 = 127.5 gives 127. Distance (2) has no limit at -1e9.
  const struct {
    int32_t setter;
    double in, out;
  } cases[] = {
      {4, -400, -40}, {4, 725, 5},     {20, 300, 255}, {20, 0.001, 0}, {16, 300, 255},
      {16, -2, 0},    {10, 20, 15},    {10, -1, 0},    {8, 2, 1},      {8, 0.5, 127 / 255.0},
      {8, kNaN, 0},   {2, -1e9, -1e9}, {18, 7.5, 7.5},
  };
  // All rows write to one object, so a row's result must not depend on the value before it. The
  // tolerance of 1e-9 is far below an alpha step, so 127/255 and 0.5 stay apart.
  for (const auto& c : cases) {
    access(dropShadowFilterNatives, shadow, c.setter, {number(c.in)});
    EXPECT_NEAR(read(dropShadowFilterNatives, shadow, c.setter - 1), c.out, 1e-9) << c.setter << " " << c.in;
  }
  // A blur keeps NaN, while the alpha above turns it into 0. NaN equals nothing, itself included,
  // so this needs isnan and can't be a table row.
  access(dropShadowFilterNatives, shadow, 16, {number(kNaN)});
  EXPECT_TRUE(std::isnan(read(dropShadowFilterNatives, shadow, 15)));
  access(dropShadowFilterNatives, shadow, 8, {number(0.5)});
  // 305419896 is 0x12345678. Only the low 24 bits are the colour, 0x345678 = 3430008; the top byte
  // 0x12 must not replace the alpha of 127 set just before.
  access(dropShadowFilterNatives, shadow, 6, {number(305419896)});
  EXPECT_EQ(read(dropShadowFilterNatives, shadow, 5), 3430008);
  EXPECT_EQ(read(dropShadowFilterNatives, shadow, 7), 127 / 255.0);  // the alpha stays
  access(dropShadowFilterNatives, shadow, 22, {ScriptAtom{kAtomTrue}});
  EXPECT_EQ(access(dropShadowFilterNatives, shadow, 21).m_data, kAtomTrue);
  // The field is the opposite of the property: hiding the object means that the source is not
  // composited.
  EXPECT_EQ(static_cast<render::DropShadowFilter*>(shadow->nativeData())->compositeSource, 0);
  // A setter with no argument stores its conversion of undefined.
  access(dropShadowFilterNatives, shadow, 12, {});
  EXPECT_EQ(access(dropShadowFilterNatives, shadow, 11).m_data, kAtomFalse);
  // Past the last property nothing happens.
  EXPECT_EQ(access(dropShadowFilterNatives, shadow, 23).m_data, kAtomUndefined);
  ScriptObject* bevel = make(1107);
  // The match is exact in case, and an unknown word gives "full". "Inner" comes first, while the
  // default "inner" still stands, so reading "full" proves that the fallback is stored and not
  // that the call was ignored.
  const struct {
    const char* in;
    const char* out;
  } types[] = {{"Inner", "full"}, {"outer", "outer"}, {"inner", "inner"}, {"full", "full"}};
  for (const auto& t : types) {
    access(bevelFilterNatives, bevel, 24, {string(t.in)});
    EXPECT_EQ(readText(bevelFilterNatives, bevel, 23), t.out) << t.in;
  }
  // Index 12 is the alpha of the bevel's shadow colour, cut down to 127 steps like that of the
  // drop shadow.
  access(bevelFilterNatives, bevel, 12, {number(0.5)});
  EXPECT_EQ(read(bevelFilterNatives, bevel, 11), 127 / 255.0);
}

// Each handler must look at the kind of its this object before it acts on the index, since a
// filter of another kind also has native data and indices overlap: 2 is the colour of a glow but
// the distance of a drop shadow.
TEST_F(FilterNativesTest, AccessorsOfAnotherKindDoNothing) {
  ScriptObject* shadow = make(1101);
  ScriptObject* glow = make(1103);
  // Glow index 2 sets the colour; on a drop shadow it must not.
  access(glowFilterNatives, shadow, 2, {number(0x00FF00)});
  EXPECT_EQ(read(dropShadowFilterNatives, shadow, 5), 0);
  EXPECT_EQ(access(dropShadowFilterNatives, glow, 1).m_data, kAtomUndefined);
  access(dropShadowFilterNatives, glow, 2, {number(99)});
  EXPECT_EQ(static_cast<render::DropShadowFilter*>(glow->nativeData())->distance, 0);
  EXPECT_EQ(access(blurFilterNatives, glow, 1).m_data, kAtomUndefined);
  EXPECT_EQ(access(displacementMapFilterNatives, glow, 9).m_data, kAtomUndefined);
  EXPECT_EQ(access(colorMatrixFilterNatives, glow, 1).m_data, kAtomUndefined);
  // A this value that is no object at all is turned away in the same manner.
  EXPECT_EQ(direct(glowFilterNatives, 1, number(3), {}).m_data, kAtomUndefined);
}

TEST_F(FilterNativesTest, GradientStopsFollowTheirArrays) {
  ScriptObject* glow = make(1108);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->kind(), kGradientGlowFilterObjectKind);
  std::vector<double> twenty;
  // Grey levels that differ per stop, so that the later check on 0, 0x010101, 0x020202 shows which
  // stops are left.
  for (int i = 0; i < 20; ++i) twenty.push_back(i * 0x010101);
  access(gradientFilterNatives, glow, 6, {value(numbers(twenty))});
  // 16 stops are the limit; the last four of the twenty are dropped.
  EXPECT_EQ(readNumbers(gradientFilterNatives, glow, 5).size(), 16u);
  // The ratios' length becomes the number of stops, so the sixteen colours shrink to the first
  // three. The ratio 300 is limited to 255.
  access(gradientFilterNatives, glow, 10, {value(numbers({0, 128, 300}))});
  EXPECT_EQ(readNumbers(gradientFilterNatives, glow, 9), (std::vector<double>{0, 128, 255}));
  EXPECT_EQ(readNumbers(gradientFilterNatives, glow, 5), (std::vector<double>{0, 0x010101, 0x020202}));
  // Alphas do not change the number of stops: one value is given and three are read, the others as
  // 1. Here 0.5 becomes 128/255, where the single alpha of a drop shadow gives 127/255.
  access(gradientFilterNatives, glow, 8, {value(numbers({0.5}))});
  EXPECT_EQ(readNumbers(gradientFilterNatives, glow, 7), (std::vector<double>{0.5019607843137255, 1, 1}));
  // A string is no array: nothing changes.
  access(gradientFilterNatives, glow, 8, {string("0,0,0")});
  EXPECT_EQ(readNumbers(gradientFilterNatives, glow, 7), (std::vector<double>{0.5019607843137255, 1, 1}));
  const auto* f = static_cast<render::GradientGlowAndBevelFilter*>(glow->nativeData());
  // The setter leaves the ramp already rebuilt. The top byte of an entry is its alpha, and entry 0
  // belongs to the stop with ratio 0, whose alpha is 128.
  EXPECT_FALSE(f->rampStale);
  EXPECT_EQ(f->ramp[0] >> 24, 128u);  // the ramp was built from the new alphas
  // A plain object of a huge length gives at most 16 stops, read as 0.
  ScriptObject* huge = object();
  set(huge, "length", number(2147483648.0));
  // The length is 2 to the 31st, one more than an int32_t holds, so the limit of 16 must hold
  // whatever the conversion makes of it.
  access(gradientFilterNatives, glow, 6, {value(huge)});
  EXPECT_LE(readNumbers(gradientFilterNatives, glow, 5).size(), 16u);
  // A plain object with a negative length clears the stops.
  ScriptObject* odd = object();
  set(odd, "length", number(-3));
  access(gradientFilterNatives, glow, 6, {value(odd)});
  EXPECT_TRUE(readNumbers(gradientFilterNatives, glow, 5).empty());

  // Index 1000 makes a gradient bevel, kind 33, served by the same accessors.
  ScriptObject* bevel = make(1108, {}, kGradientBevelConstructIndex);
  ASSERT_NE(bevel, nullptr);
  EXPECT_EQ(bevel->kind(), kGradientBevelFilterObjectKind);
  access(gradientFilterNatives, bevel, 18, {number(300)});
  EXPECT_EQ(read(gradientFilterNatives, bevel, 17), 255);
  access(gradientFilterNatives, bevel, 22, {string("outer")});
  EXPECT_EQ(readText(gradientFilterNatives, bevel, 21), "outer");
  ScriptObject* plain = object();
  // The second construct index, like index 0, leaves an object alone when it is called without
  // new.
  direct(gradientFilterNatives, kGradientBevelConstructIndex, value(plain), {});
  EXPECT_EQ(plain->kind(), 0);
}

TEST_F(FilterNativesTest, ColorMatrixReadsAndWritesTwentyFloats) {
  ScriptObject* m = make(1110);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind(), kColorMatrixFilterObjectKind);
  std::vector<double> identity(20, 0.0);
  // The matrix is four rows of five, so the diagonal lies six apart: 0, 6, 12, 18.
  identity[0] = identity[6] = identity[12] = identity[18] = 1;
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, m, 1), identity);
  // A short array replaces the whole matrix: the sixteen missing entries become 0, and the
  // identity's ones at 6, 12 and 18 go too.
  access(colorMatrixFilterNatives, m, 2, {value(numbers({0.1, 2, 3, 4}))});
  std::vector<double> four(20, 0.0);
  // Entries are stored as 32-bit floats, so 0.1 comes back as the float nearest to it.
  four[0] = 0.10000000149011612;
  four[1] = 2;
  four[2] = 3;
  four[3] = 4;
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, m, 1), four);
  // A non-array leaves the matrix.
  access(colorMatrixFilterNatives, m, 2, {number(5)});
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, m, 1), four);
  ScriptObject* given = make(1110, {value(numbers({1, 1}))});
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, given, 1)[1], 1);
  // The constructor fills up with zeros as the setter does; a 1 here would be left over from the
  // identity.
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, given, 1)[6], 0);
}

TEST_F(FilterNativesTest, CloneCopiesTheFilterAndThePrototype) {
  ScriptObject* m = make(1110);
  ScriptObject* proto = object();
  set(m, "__proto__", value(proto));
  // Clone answers at index 1 only.
  EXPECT_EQ(direct(filterCloneNative, 0, value(m), {}).m_data, kAtomUndefined);
  ScriptObject* copy = objectOfAtom(direct(filterCloneNative, 1, value(m), {}));
  ASSERT_NE(copy, nullptr);
  // The copy did not come from make, so the case takes the reference and records it for TearDown
  // itself.
  gc::rcIncrement(copy);
  made.push_back(copy);
  EXPECT_EQ(copy->kind(), kColorMatrixFilterObjectKind);
  // The prototype is shared with the original, while the filter behind the object is a new one.
  EXPECT_EQ(objectOfAtom(get(copy, "__proto__")), proto);
  EXPECT_NE(copy->nativeData(), m->nativeData());
  // Writing 7 to the copy must leave the original's first entry at 1; with shared native data both
  // would read 7.
  access(colorMatrixFilterNatives, copy, 2, {value(numbers({7}))});
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, m, 1)[0], 1);
  EXPECT_EQ(readNumbers(colorMatrixFilterNatives, copy, 1)[0], 7);
  // Every filter kind clones; other objects give nothing.
  ScriptObject* shadow = make(1101, {number(9)});
  ScriptObject* shadowCopy = objectOfAtom(direct(filterCloneNative, 1, value(shadow), {}));
  ASSERT_NE(shadowCopy, nullptr);
  gc::rcIncrement(shadowCopy);
  made.push_back(shadowCopy);
  EXPECT_EQ(shadowCopy->kind(), kDropShadowFilterObjectKind);
  EXPECT_EQ(read(dropShadowFilterNatives, shadowCopy, 1), 9);
  EXPECT_EQ(direct(filterCloneNative, 1, value(object()), {}).m_data, kAtomUndefined);
}

TEST_F(FilterNativesTest, DisplacementMapProperties) {
  ScriptObject* d = make(1111);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind(), kDisplacementMapFilterObjectKind);
  EXPECT_EQ(access(displacementMapFilterNatives, d, 1).m_data, kAtomUndefined);  // no map bitmap
  EXPECT_EQ(readText(displacementMapFilterNatives, d, 13), "wrap");
  // Unlike the bevel's types, modes match in any case and read back in lower case. "other" follows
  // "ignore", so "wrap" is stored as the fallback and is not just the old value.
  const struct {
    const char* in;
    const char* out;
  } modes[] = {{"CLAMP", "clamp"}, {"Color", "color"}, {"ignore", "ignore"}, {"other", "wrap"}};
  for (const auto& m : modes) {
    access(displacementMapFilterNatives, d, 14, {string(m.in)});
    EXPECT_EQ(readText(displacementMapFilterNatives, d, 13), m.out) << m.in;
  }
  // The scale at 10 is limited to 65535 either way, while 12 keeps its fraction. Alpha at 18 is
  // cut to steps of 1/255 as in the drop shadow.
  const struct {
    int32_t setter;
    double in, out;
  } cases[] = {{10, 100000, 65535},    {10, -1e9, -65535}, {12, 2.5, 2.5}, {18, 2, 1},
               {18, 0.5, 127 / 255.0}, {18, -3, 0},        {6, 4, 4},      {8, 99, 99}};
  for (const auto& c : cases) {
    access(displacementMapFilterNatives, d, c.setter, {number(c.in)});
    EXPECT_DOUBLE_EQ(read(displacementMapFilterNatives, d, c.setter - 1), c.out) << c.setter << " " << c.in;
  }
  access(displacementMapFilterNatives, d, 18, {number(0.5)});
  // The same split as in the drop shadow: the low 24 bits are taken and the alpha set before
  // stays.
  access(displacementMapFilterNatives, d, 16, {number(305419896)});
  EXPECT_EQ(read(displacementMapFilterNatives, d, 15), 3430008);
  EXPECT_EQ(read(displacementMapFilterNatives, d, 17), 127 / 255.0);
  auto* f = static_cast<render::DisplacementMapFilter*>(d->nativeData());
  ScriptObject* point = object();
  set(point, "x", number(3));
  set(point, "y", number(4));
  access(displacementMapFilterNatives, d, 4, {value(point)});
  EXPECT_EQ(f->mapPoint.x, 3);
  EXPECT_EQ(f->mapPoint.y, 4);
  ScriptObject* half = object();
  set(half, "x", number(3));
  // A point needs both coordinates. Without y, neither is taken: the 3 and 4 from before become 0
  // and 0, although x was given.
  access(displacementMapFilterNatives, d, 4, {value(half)});
  EXPECT_EQ(f->mapPoint.x, 0);
  EXPECT_EQ(f->mapPoint.y, 0);
  // The point getter makes a new point object through its class.
  recordingClass("plumo.geom.Point");
  // The point is set again because the half point cleared it. The class must exist before getter 3
  // runs, and its instances keep the constructor's arguments as a0 and a1.
  access(displacementMapFilterNatives, d, 4, {value(point)});
  ScriptObject* readBack = objectOfAtom(access(displacementMapFilterNatives, d, 3));
  ASSERT_NE(readBack, nullptr);
  EXPECT_EQ(numberOf(readBack, "a0"), 3);
  EXPECT_EQ(numberOf(readBack, "a1"), 4);
  // A bitmap-data value that is none changes nothing.
  access(displacementMapFilterNatives, d, 2, {number(42)});
  EXPECT_EQ(f->mapBitmap(), nullptr);
}

}  // namespace
}  // namespace classic::test
