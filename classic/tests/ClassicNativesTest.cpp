// The classic native registry and its first natives: the id table and
// ASnative, the "ASnative"/"ASconstructor" globals, the receiver rule of
// `new`, the shared conversions, the geometry objects, the convolution
// filter, attribute flags and installation, Boolean, text case, the mouse
// and the constructor-call test, and a seeded run of every id with random
// arguments.
#include "classic/natives/ClassicNatives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "classic/intervals/ClassicIntervals.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/NativeConversions.h"
#include "classic/natives/ClassicLoadHost.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "classic/values/ScriptAccessors.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"
#include "player/core/PlayerUtilities.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "render/filters/Filters.h"

namespace classic::test {
namespace {

// Three fixed positions are pinned as well as the size, so an entry inserted in the middle fails
// here even if another is dropped. Code elsewhere counts on positions too: the fuzz decoding picks
// an entry by a byte modulo the table's size.
TEST_F(NativesTest, TheTableHoldsSixtySixIdsInSearchOrder) {
  ASSERT_EQ(classicNativeTable.size(), 66u);
  EXPECT_EQ(classicNativeTable[0].classId, 101u);
  EXPECT_EQ(classicNativeTable[35].classId, 1109u);
  EXPECT_EQ(classicNativeTable[65].classId, 15u);
  // Compares each pair once, 66 * 65 / 2 = 2145 of them. A repeated id would leave two entries for
  // one lookup by id.
  for (size_t i = 0; i < classicNativeTable.size(); ++i)
    for (size_t j = i + 1; j < classicNativeTable.size(); ++j)
      EXPECT_NE(classicNativeTable[i].classId, classicNativeTable[j].classId);
  EXPECT_EQ(findClassicNative(15), &classicNativeTable[65]);
  // The two ids share a handler but stay separate entries, so the handlers are compared and not
  // the entries.
  EXPECT_EQ(findClassicNative(2150)->handler, findClassicNative(2151)->handler);
  // Id 0 must stay absent: the test of the ASnative global below relies on -1 saturating to an id
  // that finds nothing.
  EXPECT_EQ(findClassicNative(0), nullptr);
}

TEST_F(NativesTest, ASnativeBindsTheHandlerAndIndexOrLeavesUndefined) {
  const struct {
    uint32_t id;
    int32_t index;
    ClassicNativeHandler handler;  // null: no entry
  } cases[] = {
      {15, 0, classicUrlResolveNative},
      {400, 1, xmlSocketNatives},
      {1109, 17, convolutionFilterNatives},
      {107, 2, booleanNatives},
      {1, 0, propertyFlagsNative},
      {4, 1, installNativesNative},
      {102, 0, stringCaseNative},
      {5, 1, mouseVisibilityNative},
      {2, 0, isConstructorCall},
      {3, 4, conversionNatives},
      {100, 5, textConversionNatives},
      {101, 11, classicObjectNatives},
      {106, 2, numberNatives},
      {200, 19, mathNatives},
      {105, 11, buttonNatives},
      {900, 503, movieClipNatives},
      {0, 0, nullptr},
      {7, 3, nullptr},
      {4294967295u, 0, nullptr},
  };
  // asnative leaves its result in `last` and returns the object in it, or null. A row with a null
  // handler therefore has to be checked through `last`.
  for (const auto& c : cases) {
    ScriptObject* f = asnative(c.id, c.index);
    if (!c.handler) {
      EXPECT_EQ(last.m_data, kAtomUndefined) << c.id;
      continue;
    }
    ASSERT_NE(f, nullptr) << c.id;
    EXPECT_EQ(findClassicNative(c.id)->handler, c.handler);
    // An entry has both a `handler`, which takes the decoded call, and a `function`, which the
    // script object is bound to. This row checks the second against the entry; the line above
    // checks the table alone.
    EXPECT_EQ(f->nativeFunction(), findClassicNative(c.id)->function) << c.id;
    EXPECT_EQ(f->nativeIndex(), c.index);
    // asnative passes false for withPrototype, so the bare function must have no prototype; the
    // ASconstructor test below covers the other form.
    EXPECT_EQ(f->findVariableNamed("prototype"), nullptr);
  }
}

TEST_F(NativesTest, BothTextRendererIdsReachTheHostWithTheirMethod) {
  run(asnative(2150, 11), nullptr, {string("crt")});
  run(asnative(2151, 2), nullptr, {});
  // The pairs are method index and argument count. Neither tells which of the two ids was used,
  // which fits ids that share one handler.
  const std::vector<std::pair<int32_t, int32_t>> want = {{11, 1}, {2, 0}};
  EXPECT_EQ(host.textRendererCalls, want);
}

TEST_F(NativesTest, TheNetGroupIdReachesTheHost) {
  run(asnative(2108, 0), nullptr, {number(344), string("message")});
  run(asnative(2108, 0), nullptr, {number(0)});
  EXPECT_EQ(host.netGroupCalls, (std::vector<int32_t>{2, 1}));
}

// The TextField, TextFormat and StyleSheet ids reach the host's text calls
// with their method, and so do the accessor functions of TextField and
// TextFormat objects, whose method is their native data.
TEST_F(NativesTest, TheTextNativesAndTheirAccessorsReachTheHost) {
  run(asnative(104, 7), nullptr, {});
  run(asnative(110, 43), nullptr, {});
  run(asnative(113, 101), nullptr, {string("p{}")});
  ScriptObject* getter = native(textFormatPropertyAccessor);
  // The method number is stored in the pointer itself, not in memory it points to. The accessor
  // function supplies the class id, so 33 on the TextFormat accessor must arrive as {110, 33}.
  getter->setNativeData(reinterpret_cast<void*>(uintptr_t(33)));
  run(getter, nullptr, {});
  ScriptObject* setter = native(textFieldPropertyAccessor);
  setter->setNativeData(reinterpret_cast<void*>(uintptr_t(14)));
  run(setter, nullptr, {string("left")});
  const std::vector<std::pair<int32_t, int32_t>> want = {
      {104, 7}, {110, 43}, {113, 101}, {110, 33}, {104, 14}};
  EXPECT_EQ(host.textCalls, want);
}

// Id 250 makes, and clears, an interval of the host's intervals; without
// them it does nothing.
TEST_F(NativesTest, TheIntervalNativesReachTheHostsIntervals) {
  ScriptObject* target = native([](ScriptObject*, void*) {});
  // The host's interval service is still null here, so the same arguments that give an id below
  // must yield undefined.
  EXPECT_EQ(run(asnative(250, 0), nullptr, {value(target), number(50)}).m_data, kAtomUndefined);
  ClassicIntervals intervals(*calls);
  host.intervalService = &intervals;
  const double repeating = calls->atomToInt32(run(asnative(250, 0), nullptr, {value(target), number(50)}));
  const double once = calls->atomToInt32(run(asnative(250, 2), nullptr, {value(target), number(50)}));
  ASSERT_GT(repeating, 0);
  // Ids are handed out in rising order, shared by the repeating form (index 0) and the one-shot
  // form (index 2).
  ASSERT_GT(once, repeating);
  // An interval counts as gone in two ways: it is no longer found, or it is found but marked dead.
  // Both are accepted, so the test does not depend on when a cleared interval leaves the list. No
  // frame runs here, so neither interval fires.
  auto live = [&](double id) {
    const player::IntervalMgr::Interval* interval = intervals.manager().findInterval(id);
    return interval && !interval->dead;
  };
  EXPECT_TRUE(live(repeating));
  EXPECT_TRUE(live(once));
  run(asnative(250, 1), nullptr, {number(repeating)});
  EXPECT_FALSE(live(repeating)) << "cleared";
  EXPECT_TRUE(live(once));
  // `intervals` is a local that is destroyed when the test body ends, while the host lives on
  // through TearDown. Without this reset the host would hold a dangling pointer.
  host.intervalService = nullptr;
}

TEST_F(NativesTest, TheASnativeGlobalConvertsBothArgumentsAndNeedsExactlyTwo) {
  ScriptObject* asnativeFunction = member(global, "ASnative");
  ASSERT_NE(asnativeFunction, nullptr);
  EXPECT_TRUE(global->findVariableNamed("ASnative")->flags() & kDontEnumerate);
  // The strings must be converted to numbers first: "101" becomes the id and "9" the index, both
  // checked below.
  ScriptObject* made = objectOfAtom(run(asnativeFunction, nullptr, {string("101"), string("9")}));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->nativeFunction(), findClassicNative(101)->function);
  EXPECT_EQ(made->nativeIndex(), 9);
  EXPECT_EQ(made->findVariableNamed("prototype"), nullptr);
  // -1 saturates to id 0, which the table lacks.
  EXPECT_EQ(run(asnativeFunction, nullptr, {number(-1), number(0)}).m_data, kAtomUndefined);
  // Counts of 0, 1 and 3 surround the accepted 2. The extra argument is not ignored: the
  // three-argument call yields undefined although 1109 is a valid id.
  const std::vector<std::vector<ScriptAtom>> wrongCounts = {
      {}, {number(1109)}, {number(1109), number(1), number(2)}};
  for (const auto& args : wrongCounts) EXPECT_EQ(run(asnativeFunction, nullptr, args).m_data, kAtomUndefined);
  // NaN and huge values saturate; neither crashes.
  EXPECT_EQ(run(asnativeFunction, nullptr, {number(kNaN), number(kInfinity)}).m_data, kAtomUndefined);
}

TEST_F(NativesTest, ASconstructorLinksItsPrototypeToObjectAndBack) {
  ScriptObject* constructorFunction = member(global, "ASconstructor");
  ASSERT_NE(constructorFunction, nullptr);
  ScriptObject* made = objectOfAtom(run(constructorFunction, nullptr, {number(1109), number(0)}));
  ASSERT_NE(made, nullptr);
  ScriptObject* prototype = member(made, "prototype");
  ASSERT_NE(prototype, nullptr);
  // The link runs both ways: the function's prototype names the function as its constructor. The
  // two checks after this one tie the prototype to Object's prototype and the function itself to
  // Function's.
  EXPECT_EQ(member(prototype, "constructor"), made);
  EXPECT_EQ(prototype->prototypeLink(), member(member(global, "Object"), "prototype"));
  EXPECT_EQ(made->prototypeLink(), member(member(global, "Function"), "prototype"));
  // Compares with 3 and not just with nonzero, since a single one of the two low flag bits would
  // pass the weaker test.
  EXPECT_EQ(made->findVariableNamed("prototype")->flags() & 3u, 3u);
}

TEST_F(NativesTest, NewYieldsTheReceiverWhateverTheResult) {
  // The native asks the host for the call kind, so the test sets it by hand and it is independent
  // of run's construct flag. That is why the plain call below already yields true with kind 2,
  // while kinds 0 and 1 yield false.
  host.callKind = 2;
  ScriptObject* test = asnative(2, 0);
  EXPECT_EQ(run(test, nullptr, {}).m_data, kAtomTrue);
  // The native's own result is true here, yet `new` must give the receiver object instead.
  ScriptObject* made = objectOfAtom(run(test, nullptr, {}, true));
  EXPECT_NE(made, nullptr);
  host.callKind = 1;
  EXPECT_EQ(run(test, nullptr, {}).m_data, kAtomFalse);
  host.callKind = 0;
  EXPECT_EQ(run(test, nullptr, {}).m_data, kAtomFalse);
}

TEST_F(NativesTest, AConstructorThatDropsItsReceiverYieldsUndefined) {
  ScriptObject* dropping =
      native([](ScriptObject*, void* record) { ScriptAtom::setUndefined(call(record)->thisValue); });
  // The receiver is taken from the call record after the native has run, so clearing thisValue
  // there changes what `new` yields. No fallback to the object first made is expected.
  EXPECT_EQ(run(dropping, nullptr, {}, true).m_data, kAtomUndefined);
  ScriptObject* keeping = native([](ScriptObject*, void* record) {
    ScriptAtom::setInt(call(record)->result, 4, call(record)->player->services());
  });
  // The same function gives its receiver under `new` and its result, 4, in a plain call; the pair
  // shows that the choice is made by the form of call and not by the function.
  EXPECT_NE(objectOfAtom(run(keeping, nullptr, {}, true)), nullptr);
  EXPECT_EQ(run(keeping, nullptr, {}).integerValue(), 4);
}

// The conversion truncates toward zero and then wraps modulo 2^32. So -1.9 becomes -1 and then
// 4294967295, and 1e20 leaves 1661992960 while -1e20 leaves the complement, 4294967296 -
// 1661992960 = 2632974336. NaN and both infinities give 0.
TEST(NativeConversions, ModularIntegersMatchUnsignedShift) {
  // Expected values from `x >>> 0`.
  const struct {
    double in;
    uint32_t out;
  } cases[] = {
      {kNaN, 0u},
      {kInfinity, 0u},
      {-kInfinity, 0u},
      {0.0, 0u},
      {-0.0, 0u},
      {1.9, 1u},
      {-1.9, 4294967295u},
      {4294967296.0, 0u},
      {4294967297.5, 1u},
      {-4294967297.0, 4294967295u},
      {2147483648.0, 2147483648u},
      {-2147483649.0, 2147483647u},
      {1e20, 1661992960u},
      {-1e20, 2632974336u},
      {9007199254740992.0, 0u},
      {4294967295.999, 4294967295u},
      {2603052.984375, 2603052u},
      {-53417213952.0, 2417360896u},
      {-118478144.0, 4176489152u},
      {-1386948608.0, 2908018688u},
      {2619.0498046875, 2619u},
  };
  for (const auto& c : cases) EXPECT_EQ(player::scriptNumberToInt32(c.in), c.out) << c.in;
  // Random doubles against the definition: truncate, then modulo 2^32.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    // The quotient lies within about -1.003 and 1.003, and the scale runs from 2^0 to 2^89. That
    // covers fractions that truncate to 0 as well as values far beyond 64 bits, where a plain cast
    // to an integer would be undefined.
    const double x = std::ldexp(double(int64_t(random())) / 9.2e18, int(random() % 90));
    // fmod is exact and keeps the sign of its first operand, so a truncated -1 stays -1 and the
    // next line lifts it to 4294967295. After that the value is in the range of uint32_t and the
    // cast is defined.
    double r = std::fmod(std::trunc(x), 4294967296.0);
    if (r < 0) r += 4294967296.0;
    EXPECT_EQ(player::scriptNumberToInt32(x), uint32_t(r)) << x;
  }
}

TEST(NativeConversions, SaturatingTruncationTwipsAndLowBits) {
  const struct {
    double in;
    int32_t signedOut;
    uint32_t unsignedOut;
  } cases[] = {
      {kNaN, 0, 0},
      {kInfinity, INT32_MAX, 0xFFFFFFFFu},
      {-kInfinity, INT32_MIN, 0},
      {2.9, 2, 2},
      {-2.9, -2, 0},
      {3e9, INT32_MAX, 3000000000u},
      {4294967296.0, INT32_MAX, 0xFFFFFFFFu},
      {-3e9, INT32_MIN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncateSaturated(c.in), c.signedOut) << c.in;
    EXPECT_EQ(truncateSaturatedUnsigned(c.in), c.unsignedOut) << c.in;
  }
  // A pixel is 20 twips and the product is truncated toward zero: 1.55 * 20 = 31, and -0.04 * 20 =
  // -0.8 gives 0, not -1. The third value is past the 32-bit range and saturates.
  EXPECT_EQ(pixelsToTwips(1.55), 31);
  EXPECT_EQ(pixelsToTwips(-0.04), 0);
  EXPECT_EQ(pixelsToTwips(1e12), INT32_MAX);
  // Keeps the low 16 bits and reads them as signed: 70000 - 65536 = 4464, while -128 comes back
  // unchanged because the sign is extended.
  EXPECT_EQ(low16(70000), 4464);
  EXPECT_EQ(low16(0x10001), 1);
  EXPECT_EQ(low16(-128), -128);
}

TEST_F(NativesTest, GeometryObjectsAreMadeByTheClassUnderThePath) {
  recordingClass("plumo.geom.ColorTransform");
  player::ColorTransform xform;
  player::colorTransformSetIdentity(&xform);
  // Multipliers are stored in units of 1/256 and additions as they are, so the constructor must
  // receive 128 / 256 = 0.5 as a0 and -255 as a4. The four multipliers come first and the four
  // additions after them.
  xform.pairs[player::kRedChannel] = {128, -255};
  ClassicNativeCall call;
  call.player = natives.get();
  makeColorTransformObject(&call, xform);
  ScriptObject* made = objectOfAtom(call.result);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(numberOf(made, "count"), 8);
  EXPECT_EQ(numberOf(made, "a0"), 0.5);
  EXPECT_EQ(numberOf(made, "a1"), 1.0);
  EXPECT_EQ(numberOf(made, "a4"), -255);
  // The record is used again for the next object, so its result is emptied first; this also lets
  // go of the object it held.
  ScriptAtom::setUndefined(call.result);

  recordingClass("plumo.geom.Matrix");
  // The scale entries are 16.16 fixed point, 0x10000 being 1.0, and the offsets are twips: 30 / 20
  // = 1.5 and -10 / 20 = -0.5 pixels.
  player::MATRIX m{0x10000, 0, 0, 0x10000, 30, -10, player::kFixedForm};
  makeMatrixObject(&call, m);
  made = objectOfAtom(call.result);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(numberOf(made, "a0"), 1.0);
  EXPECT_EQ(numberOf(made, "a4"), 1.5);
  EXPECT_EQ(numberOf(made, "a5"), -0.5);
  ScriptAtom::setUndefined(call.result);

  recordingClass("plumo.geom.Rectangle");
  makeRectangleObject(&call, 1, 2, 3, 4);
  made = objectOfAtom(call.result);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(numberOf(made, "a3"), 4);
  ScriptAtom::setUndefined(call.result);
  EXPECT_EQ(stackSize(), 0);

  // A path naming no object leaves the result as it was.
  ScriptAtom::assign(lookup.paths["plumo.geom.Rectangle"], number(3));
  // True serves as a marker. An undefined result could not be told from one that was cleared, so
  // the result must still be true both when the path gives a number and when the path is gone.
  ScriptAtom::initBoolean(call.result, 1);
  makeRectangleObject(&call, 1, 2, 3, 4);
  EXPECT_EQ(call.result.m_data, kAtomTrue);
  lookup.paths.erase("plumo.geom.Rectangle");
  makeRectangleObject(&call, 1, 2, 3, 4);
  EXPECT_EQ(call.result.m_data, kAtomTrue);
}

TEST_F(NativesTest, BitmapDataObjectsTakeOverTheCore) {
  // The class's constructor leaves a one-by-one core of its own, held twice
  // so its release can be seen.
  static render::BitmapDataCore* madeByConstructor = nullptr;
  // The pointer is static because the class's constructor below is a lambda without captures, as a
  // native function must be, and can reach it no other way.
  madeByConstructor = render::BitmapDataCore::constructEmpty(nullptr);
  madeByConstructor->addUser(nullptr);
  // One reference is for the script object and one for the test. When makeBitmapDataObject swaps
  // in the given core, the object's reference goes and the count falls from 2 to 1; the core stays
  // alive to be inspected.
  madeByConstructor->addUser(nullptr);
  ScriptObject* bitmapClass = native([](ScriptObject*, void* record) {
    ScriptObject* made = objectOfAtom(call(record)->thisValue);
    if (made) made->replaceNativeData(kBitmapDataObjectKind, madeByConstructor, releaseBitmapCore);
  });
  ScriptAtom::assign(lookup.paths["plumo.display.BitmapData"], value(bitmapClass));
  render::BitmapDataCore* given = render::BitmapDataCore::constructEmpty(nullptr);
  // This one reference is what the call hands over. The count must still be 1 afterwards, now
  // owned by the object, so the test does not release the core itself but lets releaseNative do
  // it.
  given->addUser(nullptr);
  ClassicNativeCall request;
  request.player = natives.get();
  ScriptAtom out;
  makeBitmapDataObject(out, &request, given);
  ScriptObject* made = objectOfAtom(out);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind(), kBitmapDataObjectKind);
  EXPECT_EQ(made->nativeData(), given);
  EXPECT_EQ(made->nativeCallback(), &releaseBitmapCore);
  EXPECT_EQ(madeByConstructor->referenceCount, 1) << "the constructor's core is released once";
  EXPECT_EQ(given->referenceCount, 1) << "the object takes over the caller's reference";
  releaseNative(made);  // deletes the given core (LeakSanitizer sees the rest)
  // Drops the test's own second reference, the last one left on the constructor's core.
  releaseBitmapCore(nullptr, madeByConstructor);

  // A redefined class whose objects hold other native data: that data goes
  // through its own release, never as a bitmap core.
  ScriptObject* numberClass = native([](ScriptObject*, void* record) {
    ScriptObject* made = objectOfAtom(call(record)->thisValue);
    // Eight zeroed bytes are too little to be treated as a core, so releasing them with the wrong
    // callback would touch memory outside the block. The callback stored beside the data must be
    // the one that frees it, before kind, data and callback are replaced.
    if (made) made->replaceNativeData(kNumberObjectKind, gc::systemNew(8, gc::kSystemZero), freeNativeData);
  });
  ScriptAtom::assign(lookup.paths["plumo.display.BitmapData"], value(numberClass));
  given = render::BitmapDataCore::constructEmpty(nullptr);
  given->addUser(nullptr);
  makeBitmapDataObject(out, &request, given);
  made = objectOfAtom(out);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind(), kBitmapDataObjectKind);
  EXPECT_EQ(made->nativeData(), given);
  releaseNative(made);

  // No class under the path: undefined, and the reference is not kept.
  lookup.paths.erase("plumo.display.BitmapData");
  given = render::BitmapDataCore::constructEmpty(nullptr);
  // The call consumes this reference even when it makes no object, so a caller must not release
  // the core after either outcome.
  given->addUser(nullptr);
  makeBitmapDataObject(out, &request, given);
  EXPECT_EQ(out.m_data, kAtomUndefined);
  ScriptAtom::setUndefined(out);
  EXPECT_EQ(stackSize(), 0);
}

TEST(NativeConversions, ColorTransformFromDoubles) {
  // The values go in pairs of multiplier and addition, red first and green next. 1.999 * 256 =
  // 511.744 truncates to 511, 70000 wraps in 16 bits to 4464, and -0.5 * 256 = -128.
  ColorTransformDoubles doubles{{1.999, 70000, -0.5, 0, 1, 0, 1, 0}};
  player::ColorTransform xform{};
  colorTransformFromDoubles(&xform, doubles);
  EXPECT_EQ(xform.pairs[player::kRedChannel].multiplier, 511);
  EXPECT_EQ(xform.pairs[player::kRedChannel].addition, 4464);
  EXPECT_EQ(xform.pairs[player::kGreenChannel].multiplier, -128);
  EXPECT_EQ(xform.pairs[player::kAlphaChannel].multiplier, 256);
  EXPECT_EQ(xform.flags, player::kColorTransformScales | player::kColorTransformAdds);
  ColorTransformDoubles identity{{1, 0, 1, 0, 1, 0, 1, 0}};
  // The same record is filled again, so a flags value of 0 also shows that the old flags are
  // replaced and not merged.
  colorTransformFromDoubles(&xform, identity);
  EXPECT_EQ(xform.flags, 0);
}

TEST_F(NativesTest, BlendModesParseByKind) {
  const struct {
    ScriptAtom value;
    bool ok;
    int code;
  } cases[] = {
      {ScriptAtom(), true, 1},      {ScriptAtom{kAtomNull}, true, 1}, {string("Normal"), false, 99},
      {string("normal"), true, 1},  {string("opaque"), true, 0},      {string("hardlight"), true, 14},
      {number(0), false, 99},       {number(15), true, 15},           {number(257), true, 1},
      {number(-3), false, 99},      {number(kNaN), false, 99},        {ScriptAtom{kAtomTrue}, false, 99},
      {value(object()), false, 99},
  };
  for (const auto& c : cases) {
    // 99 is a marker: a refused value must leave the code untouched, which the table writes as 99.
    // Numbers are reduced to their low byte, so 257 gives 1, but 0 and -3 are refused. The code 0
    // is reached by its name alone, and names are case-sensitive, as "Normal" shows.
    uint8_t code = 99;
    EXPECT_EQ(parseBlendMode(*natives, c.value, &code), c.ok) << text(c.value);
    EXPECT_EQ(code, c.code) << text(c.value);
  }
}

TEST_F(NativesTest, NumberArraysHoldTheFloatsInOrder) {
  ScriptAtom out;
  // A null pointer is allowed with a count of 0 and still gives an Array object, not undefined.
  makeNumberArray(out, *natives, nullptr, 0);
  ASSERT_NE(objectOfAtom(out), nullptr);
  EXPECT_EQ(objectOfAtom(out)->getLength(), 0);
  // Both values are exact in float, so comparing the stored number with a double constant needs no
  // tolerance.
  const float values[] = {1.5f, -2.0f};
  makeNumberArray(out, *natives, values, 2);
  ScriptObject* array = objectOfAtom(out);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->getLength(), 2);
  ScriptAtom element;
  array->getElement(0, element);
  EXPECT_EQ(element.numberValue(), 1.5);
  ScriptAtom::setUndefined(out);
}

// Holds one 3 by 3 filter object built through the real constructor, and drives its natives by
// index. Index 0 constructs; from 1 on, an odd index reads a property and the even index after it
// writes the same one, so 1 and 2 are the first dimension, 5 and 6 the matrix, and 17 and 18 the
// alpha.
class ConvolutionTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    ScriptObject* constructor = asnative(1109, 0);
    filterObject = objectOfAtom(run(constructor, nullptr, {number(3), number(3)}, true));
    ASSERT_NE(filterObject, nullptr);
    // `filterObject` is a raw pointer and `last`, which held the result, is overwritten by the
    // next call, so the fixture takes a count of its own.
    gc::rcIncrement(filterObject);
    self = value(filterObject);
  }
  void TearDown() override {
    // Must come before the base TearDown, which destroys the natives that the release callback may
    // need. releaseNative also clears the callback, so the data is not released again when the
    // object is finalized.
    releaseNative(filterObject);
    NativesTest::TearDown();
  }
  const ScriptAtom& access(int32_t index, std::vector<ScriptAtom> args = {}) {
    return direct(convolutionFilterNatives, index, self, std::move(args));
  }
  render::ConvolutionFilter* filter() {
    // The cast is valid only while the object's kind is the convolution filter's, which the first
    // test checks.
    return static_cast<render::ConvolutionFilter*>(filterObject->nativeData());
  }
  std::vector<double> matrix() {
    std::vector<double> out;
    // Reads through the script-side getter, so the length seen is that of the Array a script would
    // get. If the getter yields no object the result is an empty vector.
    ScriptObject* array = objectOfAtom(access(5));
    for (int32_t i = 0; array && i < array->getLength(); ++i) {
      ScriptAtom element;
      array->getElement(i, element);
      out.push_back(element.numberValue());
    }
    return out;
  }
  ScriptObject* numberArray(std::vector<double> values) {
    ScriptObject* array = objects->newArrayObject();
    // The added count holds the new array while numbers are pushed and through the call that
    // receives it.
    gc::rcIncrement(array);
    for (double v : values) array->pushValue(number(v), 0);
    return array;
  }
  ScriptObject* filterObject = nullptr;
  ScriptAtom self;
};

TEST_F(ConvolutionTest, ConstructionGivesTheObjectItsFilter) {
  EXPECT_EQ(filterObject->kind(), kConvolutionFilterObjectKind);
  ASSERT_NE(filter(), nullptr);
  EXPECT_EQ(filterObject->nativeCallback(), &deleteNativeObject);
  // With no matrix argument the 3 * 3 = 9 entries start at 0. The next two checks pin other
  // defaults: 1 for index 7 and true for index 11.
  EXPECT_EQ(matrix(), std::vector<double>(9, 0.0));
  EXPECT_EQ(access(7).numberValue(), 1.0);
  EXPECT_EQ(access(11).m_data, kAtomTrue);
  // Index 0 without new, and any index on another kind, change nothing.
  ScriptObject* plain = object();
  // direct is called here without its construct flag, so index 0 must not turn the plain object
  // into a filter: its kind stays 0.
  direct(convolutionFilterNatives, 0, value(plain), {number(2)});
  EXPECT_EQ(plain->kind(), 0);
  EXPECT_EQ(direct(convolutionFilterNatives, 1, value(plain), {}).m_data, kAtomUndefined);
  EXPECT_EQ(direct(convolutionFilterNatives, 1, number(3), {}).m_data, kAtomUndefined);
}

TEST_F(ConvolutionTest, DimensionsClampAndTheMatrixNeverShrinks) {
  // Reducing the first dimension alone leaves the nine entries in place. Assigning a matrix is
  // what sets the length anew, to 2 * 3 = 6 below, with missing values filled by 0. Growing the
  // dimension back to 3 appends zeros and keeps 1 to 4.
  access(2, {number(2)});
  EXPECT_EQ(matrix().size(), 9u);
  access(6, {value(numberArray({1, 2, 3, 4}))});
  EXPECT_EQ(matrix(), (std::vector<double>{1, 2, 3, 4, 0, 0}));  // 2 by 3
  access(2, {number(3)});
  EXPECT_EQ(matrix(), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0}));
  access(6, {string("abc")});
  EXPECT_EQ(matrix(), std::vector<double>(9, 0.0));
  access(6, {});
  EXPECT_EQ(matrix().size(), 9u);
  const struct {
    // Dimensions are held to 0 through 15, after a modular conversion and not a saturating one:
    // 1e30 is a multiple of 2^32, so it becomes 0 where saturation would have led to 15.
    double in;
    int32_t stored;
  } cases[] = {{20, 15}, {-3, 0}, {2.9, 2}, {kNaN, 0}, {1e30, 0}, {3, 3}};
  for (const auto& c : cases) {
    access(2, {number(c.in)});
    EXPECT_EQ(access(1).integerValue(), c.stored) << c.in;
  }
  access(4, {number(16)});
  EXPECT_EQ(access(3).integerValue(), 15);
  // The last row left the first dimension at 3 and the second is now 15, so 45 entries are needed.
  // That equals the size already reached when the first dimension was 15 and the second 3.
  EXPECT_EQ(matrix().size(), 45u);
}

TEST_F(ConvolutionTest, ColorAlphaAndScalarProperties) {
  // Alpha is set before the colour so that the colour write can be shown to leave it alone. 0.5 *
  // 255 = 127.5 is stored as 127, hence 127 / 255 on reading, and the top byte 0x12 of the colour
  // is dropped.
  access(18, {number(0.5)});
  access(16, {number(double(0x12345678))});
  EXPECT_EQ(access(15).numberValue(), double(0x345678));
  EXPECT_EQ(access(17).numberValue(), 127 / 255.0);
  const struct { double in, out; } alphas[] = {{2, 1}, {-1, 0}, {kNaN, 0}};
  for (const auto& a : alphas) {
    access(18, {number(a.in)});
    EXPECT_EQ(access(17).numberValue(), a.out) << a.in;
  }
  // The opposite check: three alpha writes later, the colour bits are unchanged.
  EXPECT_EQ(access(15).numberValue(), double(0x345678));
  access(8, {number(2.5)});
  EXPECT_EQ(access(7).numberValue(), 2.5);
  access(10, {string("-1")});
  EXPECT_EQ(access(9).numberValue(), -1);
  access(14, {number(0)});
  EXPECT_EQ(access(13).m_data, kAtomFalse);
  EXPECT_EQ(access(19).m_data, kAtomUndefined);
}

TEST_F(NativesTest, AttributeMasksChangeTheNamedOwnProperties) {
  ScriptObject* prototype = object();
  set(prototype, "inherited", number(1));
  ScriptObject* target = object();
  target->setVariableNamed("__proto__", value(prototype), 0);
  for (const char* n : {"a", "b", "c"}) set(target, n, number(1));
  // Compares just the low 16 bits, the part that the masks of this native reach.
  const auto flagsOf = [&](ScriptObject* on, const char* n) {
    return on->findVariableNamed(n)->flags() & 0xFFFF;
  };
  direct(propertyFlagsNative, 0, ScriptAtom(), {value(target), string("a,b"), number(1)});
  EXPECT_TRUE(flagsOf(target, "a") & 1);
  EXPECT_TRUE(flagsOf(target, "b") & 1);
  EXPECT_FALSE(flagsOf(target, "c") & 1);
  // The third argument is the bits to set and the fourth the bits to clear. The list is split at
  // commas without trimming, so the second name here is a space and a b.
  direct(propertyFlagsNative, 0, ScriptAtom(), {value(target), string("a, b"), number(0), number(1)});
  EXPECT_FALSE(flagsOf(target, "a") & 1);
  EXPECT_TRUE(flagsOf(target, "b") & 1);  // " b" is not found
  // Masks are cut to 16 bits: 0x10001 acts as 1.
  direct(propertyFlagsNative, 0, ScriptAtom(), {value(target), string("c"), number(0x10001)});
  EXPECT_EQ(flagsOf(target, "c") & 0x3, 1u);
  // Null in place of a name list means all own properties. The inherited one must stay as it was,
  // although it is reachable through __proto__.
  direct(propertyFlagsNative, 0, ScriptAtom(), {value(target), ScriptAtom{kAtomNull}, number(2)});
  for (const char* n : {"a", "b", "c"}) EXPECT_TRUE(flagsOf(target, n) & 2) << n;
  EXPECT_FALSE(flagsOf(prototype, "inherited") & 2);
  // Both masks 0 empty an Array; fewer than three arguments do nothing.
  ScriptObject* array = objects->newArrayObject();
  gc::rcIncrement(array);
  for (int i = 0; i < 3; ++i) array->pushValue(number(i), 0);
  // The list names a single element, yet the whole array is emptied: a missing clear mask counts
  // as 0, and the pair of zeros is what triggers this.
  direct(propertyFlagsNative, 0, ScriptAtom(), {value(array), string("0"), number(0)});
  EXPECT_EQ(array->getLength(), 0);
  direct(propertyFlagsNative, 0, ScriptAtom(), {value(target), ScriptAtom{kAtomNull}});
  EXPECT_FALSE(flagsOf(target, "a") & 1);
}

TEST_F(NativesTest, InstalledNativesTakeTheirMarksAndIndexes) {
  ScriptObject* target = object();
  direct(installNativesNative, 0, ScriptAtom(),
         {value(target), number(500), string("a,6b,10c,1st"), number(3)});
  // Names take consecutive indexes from the fourth argument, 3, on. Leading digits are stripped
  // and choose the property's mark: 6 gives 0x80, 10 gives 0x4000, and 1 gives none, so "1st" is
  // installed as "st".
  const struct {
    const char* name;
    int32_t index;
    uint32_t mark;
  } installed[] = {{"a", 3, 0}, {"b", 4, 0x80}, {"c", 5, 0x4000}, {"st", 6, 0}};
  for (const auto& i : installed) {
    ScriptProperty* record = target->findVariableNamed(i.name);
    ASSERT_NE(record, nullptr) << i.name;
    EXPECT_EQ(record->flags() & 0xFFFF, i.mark) << i.name;
    ScriptObject* f = objectOfAtom(record->value);
    ASSERT_NE(f, nullptr) << i.name;
    EXPECT_EQ(f->nativeIndex(), i.index) << i.name;
    EXPECT_EQ(f->nativeFunction(), findClassicNative(500)->function);
  }
  ScriptObject* withAccessors = object();
  direct(installNativesNative, 1, ScriptAtom(),
         {value(withAccessors), number(1109), string("x,y"), number(0)});
  // With index 1 each name takes two indexes, the getter's and then the setter's, so x uses 0 and
  // 1 and y uses 2 and 3.
  for (const auto& [n, getter] : {std::pair{"x", 0}, std::pair{"y", 2}}) {
    ScriptAccessorRecord* record = withAccessors->findAccessorRecord(name(n));
    ASSERT_NE(record, nullptr) << n;
    ScriptObject* g = objectOfAtom(record->getter);
    ScriptObject* s = objectOfAtom(record->setter);
    ASSERT_TRUE(g && s) << n;
    EXPECT_EQ(g->nativeIndex(), getter);
    EXPECT_EQ(s->nativeIndex(), getter + 1);
  }
  // Indexes wrap at the 32-bit limit.
  direct(installNativesNative, 1, ScriptAtom(),
         {value(withAccessors), number(1109), string("z"), number(2147483647)});
  ScriptAccessorRecord* wrapped = withAccessors->findAccessorRecord(name("z"));
  ASSERT_NE(wrapped, nullptr);
  // The getter got 2147483647 itself; the setter's index is one more and wraps to the smallest
  // value.
  EXPECT_EQ(objectOfAtom(wrapped->setter)->nativeIndex(), INT32_MIN);
  // An unknown class id installs undefined functions all the same.
  direct(installNativesNative, 0, ScriptAtom(), {value(target), number(-5), string("u")});
  ASSERT_NE(target->findVariableNamed("u"), nullptr);
  EXPECT_EQ(target->findVariableNamed("u")->value.m_data, kAtomUndefined);
}

TEST_F(NativesTest, BooleanWithAndWithoutNew) {
  // Without `new` and without an argument the result is undefined, not false. With `new` the
  // missing argument counts as false, as the checks below show.
  EXPECT_EQ(direct(booleanNatives, 2, ScriptAtom(), {}).m_data, kAtomUndefined);
  EXPECT_EQ(direct(booleanNatives, 2, ScriptAtom(), {number(0)}).m_data, kAtomFalse);
  ScriptObject* made = object();
  direct(booleanNatives, 2, value(made), {}, true);
  EXPECT_EQ(made->kind(), kBooleanObjectKind);
  EXPECT_EQ(direct(booleanNatives, 0, value(made), {}).m_data, kAtomFalse);
  // Constructing again on an object that is already a Boolean replaces its value.
  direct(booleanNatives, 2, value(made), {number(1)}, true);
  EXPECT_EQ(text(direct(booleanNatives, 1, value(made), {})), "true");
  EXPECT_EQ(direct(booleanNatives, 0, value(object()), {}).m_data, kAtomUndefined);
  EXPECT_EQ(direct(booleanNatives, 7, value(made), {}).m_data, kAtomUndefined);
}

TEST_F(NativesTest, MouseVisibilityReturnsThePreviousState) {
  // Index 1 hides and index 0 shows, and both return the state before the call. The state outlives
  // a call, so the first of each pair reports the old state and the second what the first one
  // left. The test starts with the mouse visible and ends that way.
  EXPECT_EQ(direct(mouseVisibilityNative, 1, ScriptAtom(), {}).integerValue(), 1);
  EXPECT_EQ(direct(mouseVisibilityNative, 1, ScriptAtom(), {}).integerValue(), 0);
  EXPECT_EQ(direct(mouseVisibilityNative, 0, ScriptAtom(), {}).integerValue(), 0);
  EXPECT_EQ(direct(mouseVisibilityNative, 0, ScriptAtom(), {}).integerValue(), 1);
  EXPECT_EQ(direct(mouseVisibilityNative, 2, ScriptAtom(), {}).m_data, kAtomUndefined);
}

TEST_F(NativesTest, TextCaseChangesAsciiLettersOnly) {
  // The cases hold two-byte UTF-8 letters, so the version is set to one whose text is read as
  // UTF-8.
  names->version = 6;
  const struct {
    const char* in;
    int32_t index;
    const char* out;
  } cases[] = {
      {"abc\xC3\xA9z", 0, "ABC\xC3\xA9Z"},
      {"ABC\xC3\x89Z", 1, "abc\xC3\x89z"},
      {"a{`@[", 0, "A{`@["},
  };
  // The third case uses the ASCII neighbours of the letter ranges, ` and { around a-z, @ and [
  // around A-Z, to catch a range that is off by one.
  for (const auto& c : cases) EXPECT_EQ(text(direct(stringCaseNative, c.index, string(c.in), {})), c.out);
  EXPECT_EQ(direct(stringCaseNative, 0, ScriptAtom{kAtomNull}, {}).m_data != kAtomUndefined, true);
}

// Every id and many indexes with random argument kinds, counts and
// receivers, as calls and as constructions (the fuzzer's decoding over
// seeded bytes): nothing crashes, leaks or leaves values on the stack.
TEST_F(NativesTest, EveryIdRunsCleanOnRandomArguments) {
  // The seed is fixed and the generator's sequence is defined by the standard, so a failing run
  // can be repeated.
  std::mt19937 random(1109);
  std::vector<uint8_t> bytes(64);
  for (const ClassicNativeEntry& e : classicNativeTable) {
    for (int32_t index = -1; index < 22; ++index) {
      for (int round = 0; round < 3; ++round) {
        for (uint8_t& b : bytes) b = uint8_t(random());
        FuzzBytes input{bytes.data(), bytes.size()};
        // One call reads at most 8 bytes: the argument count, up to five arguments, the receiver
        // and the construct flag. The 64 bytes thus do not run out. This loop names the id and
        // index itself, covering 66 * 23 * 3 = 4554 calls.
        fuzzCall(e.handler, index, input);
      }
    }
  }
  for (int round = 0; round < 200; ++round) {
    for (uint8_t& b : bytes) b = uint8_t(random());
    // Here the bytes also choose the id and index, which reaches the special indexes of some
    // classes and arbitrary 32-bit ones. The values in the pool are shared by all calls, so an
    // object changed by one call is met in that state by later ones.
    runFuzzedCalls(bytes.data(), bytes.size());
  }
  EXPECT_EQ(stackSize(), 0);
}

// The Array, String and external-interface natives take the most varied
// arguments (ranges, flags, separators, callbacks): more rounds of them,
// each method index of theirs with every receiver and argument kind.
TEST_F(NativesTest, ArrayStringAndExternalNativesRunCleanOnRandomArguments) {
  std::mt19937 random(252);
  std::vector<uint8_t> bytes(32);
  for (const uint32_t id : {251u, 252u, 14u}) {
    const ClassicNativeEntry* e = findClassicNative(id);
    ASSERT_NE(e, nullptr);
    // -1 and 100 lie outside the run of 0 to 15. With 40 rounds for each of 18 indexes and three
    // ids this makes 2160 calls.
    for (const int32_t index : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 100}) {
      for (int round = 0; round < 40; ++round) {
        for (uint8_t& b : bytes) b = uint8_t(random());
        FuzzBytes input{bytes.data(), bytes.size()};
        fuzzCall(e->handler, index, input);
      }
    }
  }
  EXPECT_EQ(stackSize(), 0);
}

// A run's objects are finalized by the fixture's teardown while the names
// their release callbacks read still live: the Number wrapper that the
// constructor form boxes for a Boolean receiver (the fuzz bytes: id 106,
// index 2, one argument, constructing), which waits in the zero-count
// table, and objects of the test's own whose callbacks check the names:
// one that no count holds, and one of a pair that hold each other, which
// only the collector's last sweep finalizes.
TEST(NativesTeardown, ObjectsLeftAreFinalizedBeforeTheNamesGo) {
  // The fixture is instantiated by hand so that its TearDown runs inside the test body and its
  // effects can be checked afterwards. The using lines open up members that the body needs, and
  // TestBody is defined because the base class leaves it pure.
  struct Run : NativesTest {
    using NativesTest::gc;
    using NativesTest::names;
    using NativesTest::object;
    using NativesTest::set;
    using NativesTest::value;
    void TestBody() override {}
  };
  struct Probe {
    Run* run = nullptr;
    int releases = 0;
    int namesLive = 0;
  } probe;
  // Declared after the probe, so the probe is still alive while the run's objects are finalized
  // and their callbacks write to it.
  Run run;
  probe.run = &run;
  run.SetUp();
  // Decoded in order: 0x8a % 66 picks entry 6, 0x33 % 24 - 1 index 2, 0x8b % 6 one argument, 0x33
  // % 17 the undefined value, 0x8a % 17 = 2 the receiver true, and the odd 0x33 sets the construct
  // flag. A change in the table's size or order, or in the fuzz pool, changes what these bytes
  // mean.
  const uint8_t bytes[] = {0x8a, 0x33, 0x8b, 0x33, 0x8a, 0x33};
  run.runFuzzedCalls(bytes, sizeof bytes);
  const auto probed = [&](ScriptObject* made) {
    made->setNativeData(&probe);
    // The callback cannot capture, so it finds the probe through the native data. It counts each
    // release and, separately, those made while the names pointer is still set.
    made->setNativeCallback([](ScriptObject*, void* data) {
      auto* p = static_cast<Probe*>(data);
      ++p->releases;
      p->namesLive += p->run->names != nullptr;
    });
    return made;
  };
  // No count is taken on this object, so it is left in the zero-count state until teardown.
  probed(new (run.gc) ScriptObject(*run.names, 0));
  ScriptObject* first = probed(run.object());
  ScriptObject* second = run.object();
  run.set(first, "other", run.value(second));
  run.set(second, "other", run.value(first));
  // Drops the counts that object() gave, after the two references are in place. From here on the
  // pair is held by itself alone, and counting cannot free it.
  gc::rcDecrement(first);
  gc::rcDecrement(second);
  run.TearDown();
  // Two releases are expected, not three: `second` carries no probe. Equal totals below mean that
  // no release came after the names were gone.
  EXPECT_EQ(probe.releases, 2);
  EXPECT_EQ(probe.namesLive, 2);
}

}  // namespace
}  // namespace classic::test
