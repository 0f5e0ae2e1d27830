// Filter lists and classic script arrays: an Array of filter objects into
// a list (clones; other elements skipped), a list into new objects made by
// their classes' constructors, number arrays, the wrapped degrees and the
// typed argument reader over classic values.
#include <gtest/gtest.h>

#include <cmath>

#include "classic/calls/FilterScriptArrays.h"
#include "classic/tests/ClassicCallsFixture.h"
#include "render/filters/Filters.h"

namespace classic::test {
namespace {

constexpr uint8_t kBlurObjectKind = 29;

// The filter objects of the running test, whose filters the test deletes
// (the fixture's collector finalizes objects after the player's names are
// gone, so the objects get no release callback here).
std::vector<ScriptObject*>* g_filterObjects = nullptr;

// Finds the filter classes by their dotted names in a table of the test.
struct ClassTable : ClassicVariableLookup {
  bool resolveVariableTarget(const ScriptAtom& name, player::ScriptThread*, ScriptAtom& value,
                             ScriptAtom& thisValue) override {
    ScriptAtom::setUndefined(thisValue);
    if (name.m_data != blurName.m_data || !blurClass) return false;
    ScriptAtom::setObject(value, blurClass, *services);
    return true;
  }
  ScriptAtom blurName;
  ScriptObject* blurClass = nullptr;
  ClassicPlayerServices* services = nullptr;
};

class FilterArraysTest : public ClassicCallsTest {
 protected:
  void SetUp() override {
    ClassicCallsTest::SetUp();
    // The blur class: its constructor gives the new object the kind and a
    // blur filter of its own.
    ScriptObject* constructor = native([](ScriptObject*, void* record) {
      ScriptObject* made = objectOfAtom(call(record)->thisValue);
      if (!made) return;
      made->setKind(kBlurObjectKind);
      made->setNativeData(new render::BlurFilter());
      g_filterObjects->push_back(made);
    });
    set(constructor, "prototype", value(object()));
    table.blurName = name("plumo.filters.BlurFilter");
    table.blurClass = constructor;
    table.services = names.get();
    seams.lookup = &table;
    g_filterObjects = &filterObjects;
  }
  void TearDown() override {
    for (ScriptObject* o : filterObjects) {
      delete static_cast<render::SurfaceFilter*>(o->nativeData());
      o->setNativeData(nullptr);
    }
    g_filterObjects = nullptr;
    ClassicCallsTest::TearDown();
  }
  ScriptObject* blurObject(double blurX) {
    ScriptObject* o = object();
    o->setKind(kBlurObjectKind);
    auto* f = new render::BlurFilter();
    f->blurX = blurX;
    o->setNativeData(f);
    filterObjects.push_back(o);
    return o;
  }
  ScriptObject* array(std::vector<ScriptAtom> values) {
    ScriptObject* a = ClassicNativeClasses().newArray(*names, values);
    gc::rcIncrement(a);
    return a;
  }
  ClassTable table;
  ClassicCallSeams seams;
  std::vector<ScriptObject*> filterObjects;
};

TEST_F(FilterArraysTest, AnArrayOfANumberAndABlurGivesOneFilter) {
  ScriptObject* blur = blurObject(7.0);
  ScriptObject* a = array({number(5), value(blur), string("text")});
  render::SurfaceFilterList list;
  list.append(std::make_unique<render::GlowFilter>());  // replaced
  filterListFromScriptArray(list, nullptr, value(a));
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.head()->typeId(), render::kBlurKind);
  EXPECT_EQ(static_cast<render::BlurFilter*>(list.head())->blurX, 7.0);
  EXPECT_NE(list.head(), blur->nativeData()) << "a clone, owned by the list";
  filterListFromScriptArray(list, nullptr, number(3));
  EXPECT_EQ(list.count(), 0);
}

TEST_F(FilterArraysTest, ReadingFiltersBackMakesNewObjectsEachTime) {
  render::SurfaceFilterList list;
  auto blur = std::make_unique<render::BlurFilter>();
  blur->blurX = 9.0;
  list.append(std::move(blur));
  list.append(std::make_unique<render::DropShadowFilter>());  // its class is not found: skipped
  HeldAtom first, second;
  filterListToScriptArray(first.atom, list, *calls, seams, nullptr);
  filterListToScriptArray(second.atom, list, *calls, seams, nullptr);
  EXPECT_EQ(stackSize(), 0);
  ScriptObject* a = objectOfAtom(first.atom);
  ScriptObject* b = objectOfAtom(second.atom);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->getLength(), 1);
  ASSERT_EQ(b->getLength(), 1);
  HeldAtom x, y;
  a->getElement(0, x.atom);
  b->getElement(0, y.atom);
  ScriptObject* ox = objectOfAtom(x.atom);
  ScriptObject* oy = objectOfAtom(y.atom);
  ASSERT_TRUE(ox && oy);
  EXPECT_NE(ox, oy);
  auto* fx = static_cast<render::BlurFilter*>(ox->nativeData());
  EXPECT_EQ(fx->blurX, 9.0);
  EXPECT_NE(fx, oy->nativeData());
  fx->blurX = 1.0;  // changing a read object leaves the list alone
  EXPECT_EQ(static_cast<render::BlurFilter*>(list.head())->blurX, 9.0);
}

TEST_F(FilterArraysTest, NumberArraysAndWrappedDegrees) {
  ScriptObject* a = array({number(1.5), number(2), string("3"), number(-4)});
  float out[20];
  std::fill(out, out + 20, 99.0f);
  ASSERT_TRUE(readScriptNumberArray(*calls, value(a), out, 20));
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.0f);
  EXPECT_EQ(out[3], -4.0f);
  for (int32_t i = 4; i < 20; ++i) EXPECT_EQ(out[i], 0.0f) << i;
  EXPECT_FALSE(readScriptNumberArray(*calls, number(3), out, 20));
  EXPECT_FALSE(readScriptNumberArray(*calls, value(object()), out, 20));
  const double half = std::acos(0.0);
  EXPECT_NEAR(degreesToRadiansWrapped(450.0), half, 1e-15);
  EXPECT_NEAR(degreesToRadiansWrapped(-90.0), -half, 1e-15);
  EXPECT_TRUE(std::isnan(degreesToRadiansWrapped(INFINITY)));
}

TEST_F(FilterArraysTest, ArgumentsReadThroughTheClassicConversions) {
  const ScriptAtom args[] = {number(300), string("7"), number(20)};
  ClassicFilterArguments reader(*calls, args);
  render::BlurFilter blur(reader);
  EXPECT_EQ(blur.blurX, 255.0);
  EXPECT_EQ(blur.blurY, 7.0);
  EXPECT_EQ(blur.quality, 15);
  ScriptObject* colours = array({number(0xFF0000), number(0x00FF00)});
  ScriptObject* ratios = array({number(0), number(255)});
  const ScriptAtom gradientArgs[] = {number(4),     number(405),    value(colours), value(object()),
                                     value(ratios), number(2),      number(2),      number(1),
                                     number(1),     string("outer")};
  ClassicFilterArguments gradientReader(*calls, gradientArgs);
  render::GradientGlowAndBevelFilter gradient(false, gradientReader);
  EXPECT_EQ(gradient.numColors, 2);
  EXPECT_EQ(gradient.colors[0], 0xFFFF0000u);  // not an Array of alphas: 255 each
  EXPECT_EQ(gradient.ratios[1], 255);
  EXPECT_NEAR(gradient.angle, std::atan(1.0), 1e-15);  // 405 degrees wrap to 45
  EXPECT_EQ(gradient.inner, 0);
  EXPECT_EQ(gradient.full, 0);
}

}  // namespace
}  // namespace classic::test
