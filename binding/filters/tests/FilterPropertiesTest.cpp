// The filter classes' property natives: the clamp and conversion tables of
// the numeric properties (one helper a rule, so a case on one class stands
// for every class of the rule, and the family's handlers are run on each of
// its classes), the colour and alpha words, the bevel type, the gradient
// arrays' lengths, the matrices, the displacement map's mode and point, and
// the shader filter's extensions.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/MathUtils.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/filters/BitmapFilterClasses.h"
#include "render/bitmap/BitmapDataCore.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

using base::kNaN;

// Helpers for moving values between C++ and script. Filters are made by class id, arrays are built
// from doubles and read back as doubles, and points and rectangles are inspected through their
// script properties rather than native fields.
class FilterPropertiesTest : public test::EventTest {
 protected:
  // T may be a base of the class made: asking for DropShadowFilterObject with the GlowFilter id
  // works, which lets one handler be run on several classes. The expectation reports the class id
  // when the cast fails.
  template <class T>
  T* make(uint32_t classId) {
    auto* made = dynamic_cast<T*>(top->constructWithSignature(top->getClassById(classId)));
    EXPECT_NE(made, nullptr) << classId;
    return pin(made);
  }
  // The size given to newArray is a capacity; the length grows with each push. The setters tested
  // here depend on the length, so it must equal the number of values.
  ArrayObject* numbers(std::initializer_list<double> values) {
    ArrayObject* array = top->arrayClass()->newArray(uint32_t(values.size()));
    for (double v : values) {
      Atom a = core->doubleToAtom(v);
      array->push(&a, 1);
    }
    return array;
  }
  // n elements: value each, or 0, 1, 2, ... without one.
  ArrayObject* count(int n, std::optional<double> value = std::nullopt) {
    // The optional keeps "no value" apart from a value of 0: count(3) gives 0, 1, 2, while
    // count(20, 300) gives twenty entries of 300.
    ArrayObject* array = top->arrayClass()->newArray(uint32_t(n));
    for (int i = 0; i < n; ++i) {
      Atom a = core->doubleToAtom(value ? *value : i);
      array->push(&a, 1);
    }
    return array;
  }
  // Goes through atomToNumber, so entries compare as doubles whether the atom holds an integer or
  // a double.
  std::vector<double> read(ArrayObject* array) {
    std::vector<double> out;
    for (uint32_t i = 0; i < array->getLength(); ++i) out.push_back(atomToNumber(array->getUintProperty(i)));
    return out;
  }
  double number(ScriptObject* o, const char* name) {
    return atomToNumber(top->getPublicProperty(o->asAtom(), name));
  }
  // The signature letters give the argument types in order: n is a double here, and further down i
  // is an integer and o an object.
  ScriptObject* rectangle(double x, double y, double w, double h) {
    return top->constructWithSignature<"nnnn">(top->getClassById(p::cls::Rectangle), x, y, w, h);
  }
  // The order is x, y, width, height. The shader filter stores right and bottom edges instead, so
  // its record differs from these numbers.
  std::vector<double> edges(ScriptObject* r) {
    return {number(r, "x"), number(r, "y"), number(r, "width"), number(r, "height")};
  }
};

// NaN is unequal to itself, so a plain EXPECT_EQ would fail on the cases where NaN is the expected
// result.
void expectSame(double got, double want, const char* what) {
  if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << what;
  else EXPECT_EQ(got, want) << what;
}

// The numeric rules, each on one handler that names it; the drop-shadow
// family's on every class of the family.
TEST_F(FilterPropertiesTest, NumericPropertiesClampAndConvertByTheirRule) {
  using Set = std::function<void(BitmapFilterObject*, double)>;
  using Get = std::function<double(BitmapFilterObject*)>;
  // The table's handlers take the common base type. The cast holds because the loop below makes
  // its filters through make<DropShadowFilterObject>, whose dynamic_cast has already checked the
  // type.
  auto shadow = [](BitmapFilterObject* f) { return static_cast<DropShadowFilterObject*>(f); };
  const Set blurX = [&](BitmapFilterObject* f, double v) { shadow(f)->setBlurX(v); };
  const Get getBlurX = [&](BitmapFilterObject* f) { return shadow(f)->blurX(); };
  // The conversion to int32_t happens here, before the setter, so quality rows need finite values
  // within the integer range; the NaN rows belong to properties that take a double.
  const Set quality = [&](BitmapFilterObject* f, double v) { shadow(f)->setQuality(int32_t(v)); };
  const Get getQuality = [&](BitmapFilterObject* f) { return double(shadow(f)->quality()); };
  const Set strength = [&](BitmapFilterObject* f, double v) { shadow(f)->setStrength(v); };
  const Get getStrength = [&](BitmapFilterObject* f) { return shadow(f)->strength(); };
  const Set angle = [&](BitmapFilterObject* f, double v) { shadow(f)->setAngle(v); };
  const Get getAngle = [&](BitmapFilterObject* f) { return shadow(f)->angle(); };
  const Set distance = [&](BitmapFilterObject* f, double v) { shadow(f)->setDistance(v); };
  const Get getDistance = [&](BitmapFilterObject* f) { return shadow(f)->distance(); };
  const Set alpha = [&](BitmapFilterObject* f, double v) { shadow(f)->setAlpha(v); };
  const Get getAlpha = [&](BitmapFilterObject* f) { return shadow(f)->alpha(); };
  // A row writes value and expects readBack. Strength 1.001 is 256.256 steps of 1/256, cut to 256
  // and read as 1; angle 405 leaves 45 after a full turn; alpha 0.5 is 127.5 of 255, cut to 127.
  struct Case {
    const char* what;
    Set set;
    Get get;
    double value, readBack;
  } cases[] = {
      {"blurX -3", blurX, getBlurX, -3, 0},
      {"blurX 300", blurX, getBlurX, 300, 255},
      {"blurX NaN passes", blurX, getBlurX, kNaN, kNaN},
      {"quality 20", quality, getQuality, 20, 15},
      {"quality -1", quality, getQuality, -1, 0},
      {"strength 1.001 keeps 1/256 steps", strength, getStrength, 1.001, 1},
      {"strength 2.5", strength, getStrength, 2.5, 2.5},
      {"strength 300", strength, getStrength, 300, 255},
      {"strength -1", strength, getStrength, -1, 0},
      {"strength NaN", strength, getStrength, kNaN, 0},
      {"angle 720", angle, getAngle, 720, 0},
      {"angle 405", angle, getAngle, 405, 45},
      {"angle -90 keeps its sign", angle, getAngle, -90, -90},
      {"distance -10 unchanged", distance, getDistance, -10, -10},
      {"alpha 2", alpha, getAlpha, 2, 1},
      {"alpha -1", alpha, getAlpha, -1, 0},
      {"alpha 0.5 is 127", alpha, getAlpha, 0.5, 127.0 / 255},
      {"alpha NaN", alpha, getAlpha, kNaN, 0},
  };
  // The classes that share the drop-shadow handlers. A class added to this list is run against
  // every row above.
  const uint32_t family[] = {p::cls::DropShadowFilter, p::cls::GlowFilter, p::cls::BevelFilter,
                             p::cls::GradientGlowFilter, p::cls::GradientBevelFilter};
  run([&] {
    for (uint32_t id : family) {
      for (const Case& c : cases) {
        // A new filter for each row, so a value left by an earlier row cannot make a later one
        // pass: 5 classes by 18 rows make 90 filters.
        auto* f = make<DropShadowFilterObject>(id);
        c.set(f, c.value);
        expectSame(c.get(f), c.readBack, c.what);
      }
    }
    auto* blur = make<BlurFilterObject>(p::cls::BlurFilter);
    // BlurFilter has its own native type, so its clamp is checked apart from the family: 0 to 255,
    // with NaN passed through and fractions such as 17.25 kept.
    const struct { double value, readBack; } blurs[] = {{-3, 0}, {300, 255}, {kNaN, kNaN}, {17.25, 17.25}};
    for (const auto& b : blurs) {
      blur->setBlurY(b.value);
      expectSame(blur->blurY(), b.readBack, "BlurFilter blurY");
    }
    blur->setQuality(20);
    EXPECT_EQ(blur->quality(), 15);

    auto* convolution = make<ConvolutionFilterObject>(p::cls::ConvolutionFilter);
    // The matrix sizes are whole numbers from 0 to 15: 2.9 loses its fraction, -2 is raised to 0
    // and 20 lowered to 15. NaN becomes 0 here, unlike in the blur properties.
    const struct { double value, readBack; } sizes[] = {{20, 15}, {2.9, 2}, {-2, 0}, {kNaN, 0}};
    for (const auto& s : sizes) {
      convolution->setMatrixX(s.value);
      EXPECT_EQ(convolution->matrixX(), s.readBack) << s.value;
    }
    // The expected number is the float nearest to 0.1 widened back to double; a comparison with
    // the double 0.1 would fail.
    convolution->setDivisor(0.1);
    EXPECT_EQ(convolution->divisor(), 0.10000000149011612) << "single precision";
    convolution->setAlpha(0.5);
    EXPECT_EQ(convolution->alpha(), 127.0 / 255);

    auto* displacement = make<DisplacementMapFilterObject>(p::cls::DisplacementMapFilter);
    // Both signs are tried because the scale is limited to 65535 in either direction, not cut at 0
    // as blur and strength are. NaN is stored as it is.
    displacement->setScaleX(100000);
    displacement->setScaleY(-100000);
    EXPECT_EQ(displacement->scaleX(), 65535);
    EXPECT_EQ(displacement->scaleY(), -65535);
    displacement->setScaleX(kNaN);
    EXPECT_TRUE(std::isnan(displacement->scaleX()));
    // Component numbers are not checked against a set of valid ones: 0 and 99 both read back
    // unchanged.
    for (uint32_t component : {0u, 99u}) {
      displacement->setComponentX(component);
      EXPECT_EQ(displacement->componentX(), component);
    }
  });
}

TEST_F(FilterPropertiesTest, ColoursKeepTheirAlphaBytesAndFlagsConvert) {
  run([&] {
    auto* bevel = make<BevelFilterObject>(p::cls::BevelFilter);
    // The alphas are set before the colours on purpose, since the colour setters must leave the
    // top byte alone. 0.5 gives 0x7F and 0.25 gives 63.75, cut to 0x3F, while the 0xAB and 0xFF
    // passed with the colours are dropped.
    bevel->setAlpha(0.5);
    bevel->setShadowAlpha(0.25);
    bevel->setColor(0xAB123456u);
    bevel->setShadowColor(0xFF00FF00u);
    EXPECT_EQ(bevel->color(), 0x123456u) << "only the low 24 bits";
    EXPECT_EQ(bevel->record().color, 0x7F123456u) << "the highlight's own alpha stays";
    EXPECT_EQ(bevel->record().shadowColor, 0x3F00FF00u) << "the shadow's own alpha stays";
    EXPECT_EQ(bevel->shadowAlpha(), 63.0 / 255);

    auto* shadow = make<DropShadowFilterObject>(p::cls::DropShadowFilter);
    // The record holds the opposite of the property: hideObject true is compositeSource 0, and the
    // getter turns it back.
    shadow->setHideObject(true);
    EXPECT_EQ(shadow->record().compositeSource, 0);
    EXPECT_TRUE(shadow->hideObject());
    shadow->setInner(true);
    shadow->setKnockout(true);
    EXPECT_EQ(shadow->record().inner, 1);
    EXPECT_TRUE(shadow->knockout());
  });
}

TEST_F(FilterPropertiesTest, BevelTypesReadBackAsTheThreeNames) {
  // The type is held as two flags, with outer being neither. A string that matches no name exactly
  // raises no error and falls to full, as "Inner" with its capital does.
  const struct {
    const char* set;
    const char* readBack;
    uint8_t inner, full;
  } cases[] = {
      {"inner", "inner", 1, 0}, {"outer", "outer", 0, 0}, {"full", "full", 0, 1}, {"Inner", "full", 0, 1}};
  inCore([&] {
    for (uint32_t id : {p::cls::BevelFilter, p::cls::GradientBevelFilter, p::cls::GradientGlowFilter}) {
      DropShadowFilterObject* f = nullptr;
      // An empty string from error means that nothing was thrown, so construction and the accepted
      // setter calls are checked for success this way.
      EXPECT_EQ(error([&] { f = make<DropShadowFilterObject>(id); }), "");
      for (const auto& c : cases) {
        EXPECT_EQ(error([&] { f->setType(core->newStringFromLatin1(c.set)); }), "") << c.set;
        EXPECT_EQ(test::text(f->type()), c.readBack) << c.set;
        EXPECT_EQ(f->familyRecord().inner, c.inner) << c.set;
        EXPECT_EQ(f->familyRecord().full, c.full) << c.set;
        // The setter was given a newly made string, yet the getter returns the interned one: the
        // name is produced from the flags, and the caller's string is not kept.
        EXPECT_EQ(f->type(), core->internString(f->type())) << "the core's constant string";
      }
      // The last row left the type at full, which is also where unknown strings end. Starting from
      // outer shows that null is refused rather than treated as one more unknown name.
      f->setType(str("outer"));
      EXPECT_EQ(error([&] { f->setType(nullptr); }), "TypeError 2007: 2007:type");
      EXPECT_EQ(test::text(f->type()), "outer") << "unchanged by the refused null";
    }
  });
}

TEST_F(FilterPropertiesTest, GradientArraysReconcileTheirLengths) {
  run([&] {
    auto* g = make<GradientGlowAndBevelFilterObject>(p::cls::GradientGlowFilter);
    EXPECT_TRUE(read(g->colors()).empty());
    EXPECT_TRUE(read(g->alphas()).empty());
    EXPECT_TRUE(read(g->ratios()).empty());

    // With no colours the count is 0, so these alphas have no entries to land in. They are not
    // remembered either: the sixteen entries made by the next setter read alpha 0. Colours
    // therefore have to be set before alphas.
    g->setAlphas(numbers({1, 1}));
    EXPECT_TRUE(read(g->alphas()).empty()) << "alphas do not set the count";
    g->setColors(count(20));
    EXPECT_EQ(g->record().numColors, 16) << "20 entries are cut to 16";
    EXPECT_EQ(read(g->alphas()), std::vector<double>(16, 0.0)) << "new entries keep alpha 0";
    // Replaces all sixteen entries. These values matter again at the end of this block, where an
    // entry that was cut off by a shorter array comes back.
    g->setAlphas(count(20, 0.5));
    g->setRatios(count(20, 300));
    EXPECT_EQ(read(g->alphas()), std::vector<double>(16, 127.0 / 255));
    EXPECT_EQ(read(g->ratios()), std::vector<double>(16, 255.0)) << "ratio 300 is 255";

    // Three colours lower the count from 16 to 3, and the top byte 0x11 of the first is dropped.
    // The arrays hold plain 24-bit colours, with alpha passed separately.
    g->setColors(numbers({0x11223344, 0x556677, 0x8899AA}));
    EXPECT_EQ(read(g->colors()), (std::vector<double>{0x223344, 0x556677, 0x8899AA}));
    // Two alphas for three colours: 0.5 is stored as 127, 2 is clamped to 1, and the third entry
    // is filled with 1. The count stays 3, since alphas do not change it.
    g->setAlphas(numbers({0.5, 2}));
    EXPECT_EQ(read(g->alphas()), (std::vector<double>{127.0 / 255, 1, 1})) << "missing alphas read 1";
    // Ratios, unlike alphas, can lower the count: two of them for three colours leave two entries,
    // and the colours read back shorter too.
    g->setRatios(numbers({-1, kNaN}));
    EXPECT_EQ(read(g->ratios()), (std::vector<double>{0, 0})) << "-1 and NaN are 0";
    EXPECT_EQ(read(g->colors()).size(), 2u) << "shorter ratios shrink the count";
    // Raises the count from 2 to 4. The third alpha is the 1 filled in for the missing entry, and
    // the fourth is the 0.5 written while there were sixteen entries. Lowering the count hides
    // entries without clearing them.
    g->setColors(count(4, 7));
    EXPECT_EQ(read(g->alphas()), (std::vector<double>{127.0 / 255, 1, 1, 127.0 / 255}))
        << "entries beyond the count come back with their old alphas";
    EXPECT_EQ(read(g->ratios())[3], 255) << "and their old ratios";
    EXPECT_FALSE(g->record().rampStale);
  });
  inCore([&] {
    GradientGlowAndBevelFilterObject* g = nullptr;
    // The null checks use the other gradient class, which shares the native type. The messages are
    // compared exactly, and the one for ratios lacks the word "Array" that the other two have.
    EXPECT_EQ(error([&] { g = make<GradientGlowAndBevelFilterObject>(p::cls::GradientBevelFilter); }), "");
    EXPECT_EQ(error([&] { g->setColors(nullptr); }), "TypeError 2007: 2007:colors Array");
    EXPECT_EQ(error([&] { g->setAlphas(nullptr); }), "TypeError 2007: 2007:alphas Array");
    EXPECT_EQ(error([&] { g->setRatios(nullptr); }), "TypeError 2007: 2007:ratios");
  });
}

TEST_F(FilterPropertiesTest, MatricesKeepTheirEntryCounts) {
  run([&] {
    auto* cm = make<ColorMatrixFilterObject>(p::cls::ColorMatrixFilter);
    std::vector<double> identity(20, 0.0);
    // The matrix is four rows of five, so the diagonal entry of row r is at 6r: 0, 6, 12 and 18.
    // The fifth column stays 0.
    identity[0] = identity[6] = identity[12] = identity[18] = 1;
    EXPECT_EQ(read(cm->matrix()), identity) << "a new filter's matrix";
    // Five entries replace the whole matrix, not just its first row: the ones at 6, 12 and 18 from
    // the identity must be gone.
    cm->setMatrix(numbers({1, 2, 3, 4, 5}));
    std::vector<double> five(20, 0.0);
    for (int i = 0; i < 5; ++i) five[size_t(i)] = i + 1;
    EXPECT_EQ(read(cm->matrix()), five) << "missing entries are 0";
    cm->setMatrix(count(25));
    std::vector<double> first20;
    for (int i = 0; i < 20; ++i) first20.push_back(i);
    EXPECT_EQ(read(cm->matrix()), first20) << "entries past 20 are ignored";

    auto* cv = make<ConvolutionFilterObject>(p::cls::ConvolutionFilter);
    // The shape is set before the entries because it fixes how many are expected: 3 by 3 is nine,
    // so the five given are followed by four zeros.
    cv->setMatrixX(3);
    cv->setMatrixY(3);
    cv->setMatrix(numbers({1, 2, 3, 4, 5}));
    const std::vector<double> nine = {1, 2, 3, 4, 5, 0, 0, 0, 0};
    EXPECT_EQ(read(cv->matrix()), nine);
    // 2 by 3 needs only six entries, but nine are still stored and read back, so shrinking loses
    // nothing.
    cv->setMatrixX(2);
    EXPECT_EQ(read(cv->matrix()), nine) << "a smaller shape keeps the stored entries";
    // 4 by 3 needs twelve, three more than are stored. The old entries keep their linear positions
    // and are not moved to suit the new row width.
    cv->setMatrixX(4);
    std::vector<double> twelve = nine;
    twelve.resize(12, 0.0);
    EXPECT_EQ(read(cv->matrix()), twelve) << "a larger one adds zeros after them";
  });
  inCore([&] {
    ColorMatrixFilterObject* cm = nullptr;
    EXPECT_EQ(error([&] { cm = make<ColorMatrixFilterObject>(p::cls::ColorMatrixFilter); }), "");
    EXPECT_EQ(error([&] { cm->setMatrix(nullptr); }), "TypeError 2007: 2007:matrix");
  });
}

TEST_F(FilterPropertiesTest, DisplacementModeAndPoint) {
  inCore([&] {
    DisplacementMapFilterObject* d = nullptr;
    EXPECT_EQ(error([&] { d = make<DisplacementMapFilterObject>(p::cls::DisplacementMapFilter); }), "");
    EXPECT_EQ(test::text(d->mode()), "wrap");
    for (const char* mode : {"clamp", "ignore", "color", "wrap"}) {
      EXPECT_EQ(error([&] { d->setMode(core->newStringFromLatin1(mode)); }), "");
      EXPECT_EQ(test::text(d->mode()), mode);
    }
    // Set to a mode other than the initial "wrap", so that a fall back to the default would show
    // up. Mode names are matched by case, and an unknown one raises an error, where setType would
    // accept it.
    d->setMode(str("clamp"));
    EXPECT_EQ(error([&] { d->setMode(str("CLAMP")); }), "ArgumentError 2008: 2008:mode");
    EXPECT_EQ(test::text(d->mode()), "clamp") << "a refused mode changes nothing";
    EXPECT_EQ(error([&] { d->setMode(nullptr); }), "TypeError 2007: 2007:mode");

    EXPECT_EQ(
        error([&] {
          // The coordinates are cut toward zero: -2.7 becomes -2, where rounding down would give
          // -3.
          d->setMapPoint(top->constructWithSignature<"nn">(top->getClassById(p::cls::Point), 2.7, -2.7));
          ScriptObject* point = d->mapPoint();
          EXPECT_EQ(number(point, "x"), 2);
          EXPECT_EQ(number(point, "y"), -2);
          EXPECT_NE(d->mapPoint(), point) << "a new Point on every read";
        }),
        "");
    EXPECT_EQ(error([&] { d->setMapPoint(nullptr); }), "TypeError 2007: 2007:mapPoint");
    // Null cannot be assigned, although the property reads null as long as no bitmap has been set.
    EXPECT_EQ(error([&] { d->setMapBitmap(nullptr); }), "TypeError 2007: 2007:mapBitmap");
    EXPECT_EQ(d->mapBitmap(), nullptr);

    // The map shares the bitmap's core; every read wraps it anew.
    EXPECT_EQ(error([&] {
                ClassClosure* cls = top->getClassById(p::cls::BitmapData);
                // Creates the instance directly from the class's vtable and prototype, not through
                // constructWithSignature, so no constructor arguments are passed; wrapCore then
                // supplies the pixels.
                auto* bitmap = pin(static_cast<BitmapDataObject*>(
                    cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
                render::BitmapDataCore* pixels = render::BitmapDataCore::constructEmpty(nullptr);
                bitmap->wrapCore(pixels);
                d->setMapBitmap(bitmap);
                // The two wrappers differ, but both lead to the same core, so the filter refers to
                // the caller's pixels and not to a copy.
                auto* first = dynamic_cast<BitmapDataObject*>(d->mapBitmap());
                auto* second = dynamic_cast<BitmapDataObject*>(d->mapBitmap());
                ASSERT_TRUE(first && second);
                EXPECT_NE(first, second);
                EXPECT_EQ(first->bitmapCore(), pixels);
                EXPECT_EQ(second->bitmapCore(), pixels);
              }),
              "");
  });
}

TEST_F(FilterPropertiesTest, ShaderFilterExtensionsAreRectangleEdges) {
  inCore([&] {
    ShaderFilterObject* s = nullptr;
    EXPECT_EQ(error([&] { s = make<ShaderFilterObject>(p::cls::ShaderFilter); }), "");
    EXPECT_EQ(error([&] {
                EXPECT_EQ(edges(s->extendBy()), (std::vector<double>{0, 0, 0, 0}));
                // x and y become the left and top edges, and the sums 2 + 4 and 3 + 5 the right
                // and bottom ones. The getter subtracts again to return a width of 4 and a height
                // of 5.
                s->setExtendBy(rectangle(2, 3, 4, 5));
                EXPECT_EQ(edges(s->extendBy()), (std::vector<double>{2, 3, 4, 5}));
                EXPECT_EQ(s->record().rightExtension, 6);
                EXPECT_EQ(s->record().bottomExtension, 8);
              }),
              "");
    EXPECT_EQ(error([&] { s->setExtendBy(rectangle(-1, 0, 4, 4)); }), "RangeError 2006: 2006:");
    EXPECT_EQ(s->record().leftExtension, 2) << "a refused rectangle changes nothing";
    // The right edge is summed before rounding: 2.5 + 1 is 3.5, which goes to 4. Rounding x first
    // would give 2 + 1, or 3. Read back, the width is therefore 2, not the 1 passed in.
    EXPECT_EQ(error([&] { s->setExtendBy(rectangle(2.5, 0, 1, 1)); }), "");
    EXPECT_EQ(s->record().leftExtension, 2) << "2.5 rounds to even";
    EXPECT_EQ(s->record().rightExtension, 4) << "3.5 rounds to even";
    // Null is accepted here and resets the four edges to 0, while a null shader is refused.
    s->setExtendBy(nullptr);
    EXPECT_EQ(s->record().leftExtension + s->record().rightExtension + s->record().topExtension +
                  s->record().bottomExtension,
              0);

    EXPECT_EQ(error([&] { s->setShader(nullptr); }), "TypeError 2007: 2007:shader");
    EXPECT_EQ(error([&] { s->prepareFilter(); }), "ArgumentError 2171: 2171:")
        << "no shader, so no byte code";

    // Shaders stand in as plain objects: only their data is read.
    ScriptObject *empty = nullptr, *compiled = nullptr;
    EXPECT_EQ(error([&] {
                empty = pin(top->constructWithSignature(top->objectClass()));
                compiled = pin(top->constructWithSignature(top->objectClass()));
                top->setPublicProperty(compiled->asAtom(), "data",
                                       top->constructWithSignature(top->objectClass())->asAtom());
                s->setShader(compiled);
              }),
              "");
    EXPECT_EQ(s->shader(), compiled);
    EXPECT_EQ(error([&] { s->setShader(empty); }), "ArgumentError 2171: 2171:");
    EXPECT_EQ(s->shader(), compiled) << "the old shader stays";
    // The error changes from 2171 to 2004 once a shader with data is set: accepting a shader and
    // preparing the filter are separate checks, and a plain object passes just the first.
    EXPECT_EQ(error([&] { s->prepareFilter(); }), "ArgumentError 2004: 2004:")
        << "byte code, but no compiled program";
  });
}

// The constructors set each property through its setter, with the
// declared defaults; the shader filter's extension accessors are views of
// _extendBy, each setter moving one edge.
TEST_F(FilterPropertiesTest, ConstructorsSetThePropertiesThroughTheirSetters) {
  run([&] {
    auto* glow = make<GlowFilterObject>(p::cls::GlowFilter);
    // The top byte 0xFF is the default alpha of 1, and the rest is red. Color and alpha share one
    // word, so this checks both defaults at once.
    EXPECT_EQ(glow->record().color, 0xFFFF0000u);
    EXPECT_EQ(glow->blurX(), 6);
    EXPECT_EQ(glow->strength(), 2);
    auto* bevel = make<BevelFilterObject>(p::cls::BevelFilter);
    EXPECT_EQ(bevel->record().color, 0xFFFFFFFFu);
    EXPECT_EQ(bevel->record().shadowColor, 0xFF000000u);
    EXPECT_EQ(bevel->angle(), 45);
    EXPECT_EQ(bevel->distance(), 4);
    EXPECT_EQ(test::text(bevel->type()), "inner");
    auto* shadow = make<DropShadowFilterObject>(p::cls::DropShadowFilter);
    EXPECT_EQ(shadow->record().compositeSource, 1) << "hideObject false";
    auto* convolution = make<ConvolutionFilterObject>(p::cls::ConvolutionFilter);
    EXPECT_EQ(convolution->divisor(), 1);
    EXPECT_TRUE(convolution->preserveAlpha());
    EXPECT_TRUE(convolution->clamp());
    // The whole word is 0, so the default alpha is 0 as well as the colour, unlike in the glow and
    // bevel records above.
    EXPECT_EQ(convolution->record().color, 0u);

    // Each argument lies outside its range: 300 is cut to 255, -3 raised to 0 and quality 20 cut
    // to 15, the same limits the setters apply.
    auto* blur = pin(dynamic_cast<BlurFilterObject*>(
        top->constructWithSignature<"nni">(top->getClassById(p::cls::BlurFilter), 300.0, -3.0, 20)));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->blurX(), 255) << "the arguments pass the setters' clamps";
    EXPECT_EQ(blur->blurY(), 0);
    EXPECT_EQ(blur->quality(), 15);

    // The result depends on the order. Three colours make three entries, the alphas become
    // 127/255, 1, 1, and the two ratios then cut the count to 2. Ratios applied before the colours
    // would leave three.
    auto* gradient = pin(dynamic_cast<GradientGlowAndBevelFilterObject*>(top->constructWithSignature<"nnooo">(
        top->getClassById(p::cls::GradientGlowFilter), 4.0, 45.0, count(3), numbers({0.5}), count(2))));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(read(gradient->alphas()), (std::vector<double>{127.0 / 255, 1})) << "colors, alphas, ratios";

    auto* shader = make<ShaderFilterObject>(p::cls::ShaderFilter);
    // Uses the script property by name, so the script accessor runs. Moving the left edge to 5
    // leaves the right one at 0; the rectangle is not shifted as a whole.
    top->setPublicProperty(shader->asAtom(), "leftExtension", core->intToAtom(5));
    EXPECT_EQ(atomToInt32(top->getPublicProperty(shader->asAtom(), "leftExtension")), 5);
    EXPECT_EQ(atomToInt32(top->getPublicProperty(shader->asAtom(), "rightExtension")), 0);
    shader->setExtendBy(rectangle(2, 3, 4, 5));
    const struct {
      const char* name;
      int32_t value;
    } sides[] = {{"leftExtension", 2}, {"rightExtension", 6}, {"topExtension", 3}, {"bottomExtension", 8}};
    for (const auto& side : sides)
      EXPECT_EQ(atomToInt32(top->getPublicProperty(shader->asAtom(), side.name)), side.value) << side.name;
    // Moves the bottom edge from 8 to 10 with the top still at 3, so the height grows. The record
    // is read directly to show that the script accessor reaches native state.
    top->setPublicProperty(shader->asAtom(), "bottomExtension", core->intToAtom(10));
    EXPECT_EQ(shader->record().bottomExtension, 10);
    EXPECT_EQ(shader->record().topExtension, 3) << "the other edges stay";
  });
}

}  // namespace
}  // namespace velmora
