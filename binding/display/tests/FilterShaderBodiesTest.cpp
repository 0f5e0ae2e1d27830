// The filters' and the shader classes' compiled members on a player core:
// clones carry the values as the native getters give them back (the clone
// table), every filter's default clone equals its original, ShaderFilter's
// margins move one edge at a time, and the shader constructors assign what
// they are given (byte code from small hand-made byte arrays, truncated or
// not: the program is never parsed here).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/player/playerAbc/display/Shaders.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/display/ShaderClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// Tests drive script objects the way a script would: make builds one from its class id, set and
// get go through public property names, and clone calls the script method. Each test body runs
// inside run, and refusals are caught by error, which turns a thrown script error into text that
// can be compared. Values written are expected back in their stored form, which may be rounded,
// masked or capped. Object properties are compared by atom, which checks identity, while arrays
// are compared through their text.
class FilterShaderBodiesTest : public EventTest {
 protected:
  ScriptObject* make(uint32_t classId) {
    return pin(top->constructWithSignature(top->getClassById(classId)));
  }
  Atom get(ScriptObject* o, const char* name) { return top->getPublicProperty(o->asAtom(), name); }
  void set(ScriptObject* o, const char* name, Atom value) {
    top->setPublicProperty(o->asAtom(), name, value);
  }
  // A null result from the script's clone comes back as nullptr and is never pinned, so a caller
  // can tell a filter that does not clone from one that does. Check the result before reading
  // properties from it.
  ScriptObject* clone(ScriptObject* filter) {
    const Atom made = top->callMethodWithSignature(filter->asAtom(), "clone");
    return atomIsNull(made) ? nullptr : pin(static_cast<ScriptObject*>(atomPtr(made)));
  }
  // Null is tested before the conversion, so a null property reads as "null". A String holding
  // that same word would give the same text, so the two cannot be told apart here.
  std::string textOf(Atom value) { return atomIsNull(value) ? "null" : text(atomToString(core, value)); }
  std::string className(ScriptObject* o) { return text(o->traits()->name()); }
  // A byte array of the bytes (a shader program's first bytes, or less).
  ScriptObject* bytes(std::initializer_list<int32_t> values) {
    ScriptObject* b = make(p::cls::ByteArray);
    for (int32_t v : values) top->callMethodWithSignature(b->asAtom(), "writeByte", v);
    return b;
  }
};

TEST_F(FilterShaderBodiesTest, ClonesCarryTheStoredValues) {
  // The expected column is the stored value read back. Alpha 0.3 becomes 0.3 * 255 = 76.5, kept as
  // 76 and read as 76 / 255; strength 1.3 becomes 332 / 256 = 1.296875. The colour loses its top
  // byte, blur stops at 255 and quality at 15, and an angle of 405 drops one full turn to 45.
  const struct {
    uint32_t classId;
    const char* property;
    double value, expected;
  } cases[] = {
      {p::cls::GlowFilter, "alpha", 0.3, 76.0 / 255},
      {p::cls::GlowFilter, "strength", 1.3, 1.296875},
      {p::cls::GlowFilter, "color", double(0x12345678u), double(0x345678)},
      {p::cls::BlurFilter, "blurX", 300, 255},
      {p::cls::BlurFilter, "quality", 20, 15},
      {p::cls::DropShadowFilter, "angle", 30, 29.999999999999996},
      {p::cls::DropShadowFilter, "angle", 405, 45},
      {p::cls::BevelFilter, "shadowAlpha", 0.3, 76.0 / 255},
      {p::cls::GradientBevelFilter, "strength", 1.3, 1.296875},
      {p::cls::GradientGlowFilter, "quality", 20, 15},
      {p::cls::ConvolutionFilter, "divisor", 0.1, double(0.1f)},
      {p::cls::DisplacementMapFilter, "scaleX", 2.5, 2.5},
  };
  run([&] {
    for (const auto& c : cases) {
      ScriptObject* f = make(c.classId);
      set(f, c.property, core->doubleToAtom(c.value));
      ScriptObject* copy = clone(f);
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy, f);
      EXPECT_EQ(className(copy), className(f));
      // The value is read from the copy, not from the filter that was set, so it has passed
      // through the setter, the getter and clone. The comparison is exact, which is why the table
      // spells out 29.999999999999996 and double(0.1f) instead of rounder numbers.
      EXPECT_EQ(atomToNumber(get(copy, c.property)), c.expected) << className(f) << "." << c.property;
    }
  });
}

TEST_F(FilterShaderBodiesTest, DefaultClonesEqualTheirOriginals) {
  // Properties are listed by name for each class, so a property added to a filter is covered only
  // once its name is added here as well.
  const struct {
    uint32_t classId;
    std::vector<const char*> properties;
  } cases[] = {
      {p::cls::BevelFilter,
       {"distance", "angle", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha", "blurX",
        "blurY", "strength", "quality", "type", "knockout"}},
      {p::cls::BlurFilter, {"blurX", "blurY", "quality"}},
      {p::cls::ColorMatrixFilter, {"matrix"}},
      {p::cls::ConvolutionFilter,
       {"matrixX", "matrixY", "matrix", "divisor", "bias", "preserveAlpha", "clamp", "color", "alpha"}},
      {p::cls::DisplacementMapFilter,
       {"mapPoint", "componentX", "componentY", "scaleX", "scaleY", "mode", "color", "alpha"}},
      {p::cls::DropShadowFilter,
       {"distance", "angle", "color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout",
        "hideObject"}},
      {p::cls::GlowFilter, {"color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"}},
      {p::cls::GradientBevelFilter,
       {"distance", "angle", "colors", "alphas", "ratios", "blurX", "blurY", "strength", "quality", "type",
        "knockout"}},
      {p::cls::GradientGlowFilter,
       {"distance", "angle", "colors", "alphas", "ratios", "blurX", "blurY", "strength", "quality", "type",
        "knockout"}},
  };
  run([&] {
    for (const auto& c : cases) {
      ScriptObject* f = make(c.classId);
      ScriptObject* copy = clone(f);
      ASSERT_NE(copy, nullptr) << className(f);
      // Comparing text lets one loop cover numbers, strings, booleans, arrays and nulls: an array
      // turns into its joined entries, and two nulls match as "null".
      for (const char* name : c.properties)
        EXPECT_EQ(textOf(get(copy, name)), textOf(get(f, name))) << className(f) << "." << name;
    }
    ScriptObject* bevel = make(p::cls::BevelFilter);
    EXPECT_EQ(atomToNumber(get(bevel, "angle")), 45) << "45 degrees survive the radian round trip";
    EXPECT_EQ(textOf(get(bevel, "type")), "inner");
    EXPECT_EQ(clone(make(p::cls::ShaderFilter)), nullptr) << "ShaderFilter keeps the base's null clone";
  });
}

TEST_F(FilterShaderBodiesTest, GradientAndKernelArraysGoInTheirOrder) {
  run([&] {
    ScriptObject* glow = make(p::cls::GradientGlowFilter);
    // Three colours but only two alphas are given, so one alpha has to be filled in. Both given
    // alphas are 0, which makes the filled one stand out: 255 reads back as 255 / 255 = 1. The
    // result is read from the clone, so the filled entry must survive the copy too.
    ArrayObject* colors = pin(top->arrayClass()->newArray(0));
    ArrayObject* alphas = pin(top->arrayClass()->newArray(0));
    for (uint32_t i = 0; i < 3; ++i) colors->setUintProperty(i, core->uintToAtom(0x102030u * (i + 1)));
    for (uint32_t i = 0; i < 2; ++i) alphas->setUintProperty(i, core->doubleToAtom(0.0));
    set(glow, "colors", colors->asAtom());
    set(glow, "alphas", alphas->asAtom());
    EXPECT_EQ(textOf(get(clone(glow), "alphas")), "0,0,1") << "the third alpha is stored as 255";
    ScriptObject* kernel = make(p::cls::ConvolutionFilter);
    set(kernel, "matrixX", core->intToAtom(3));
    set(kernel, "matrixY", core->intToAtom(3));
    ArrayObject* matrix = pin(top->arrayClass()->newArray(0));
    for (uint32_t i = 0; i < 9; ++i) matrix->setUintProperty(i, core->doubleToAtom(i + 0.1));
    set(kernel, "matrix", matrix->asAtom());
    std::string expected;
    for (uint32_t i = 0; i < 9; ++i) {
      // Entries such as 0.1 have no exact single-precision form, so the expected text is narrowed
      // through float first: 0.1 is printed as the double nearest to it after that narrowing,
      // about 0.1000000015. All nine entries differ, so a swapped pair or a transposed kernel
      // would show.
      const std::string entry = text(atomToString(core, core->doubleToAtom(double(float(i + 0.1)))));
      expected += (i ? "," : "") + entry;
    }
    EXPECT_EQ(textOf(get(clone(kernel), "matrix")), expected) << "nine single-precision entries";
  });
}

TEST_F(FilterShaderBodiesTest, ShaderFilterMarginsMoveOneEdgeAtATime) {
  run([&] {
    ScriptObject* f = make(p::cls::ShaderFilter);
    set(f, "topExtension", core->intToAtom(2));
    set(f, "bottomExtension", core->intToAtom(3));
    set(f, "leftExtension", core->intToAtom(5));
    set(f, "rightExtension", core->intToAtom(7));
    // The margins are read only after all four are set, and each has its own value, so a setter
    // that wrote to the wrong edge or reset another one would be noticed.
    EXPECT_EQ(atomToNumber(get(f, "leftExtension")), 5);
    EXPECT_EQ(atomToNumber(get(f, "rightExtension")), 7);
    EXPECT_EQ(atomToNumber(get(f, "topExtension")), 2);
    EXPECT_EQ(atomToNumber(get(f, "bottomExtension")), 3);
    // Only the class and error number are compared: "RangeError 2006" is 15 characters long, and
    // the rest of the message is cut off.
    EXPECT_EQ(error([&] { set(f, "topExtension", core->intToAtom(-1)); }).substr(0, 15), "RangeError 2006");
    EXPECT_EQ(atomToNumber(get(f, "topExtension")), 2) << "a refused margin changes none";
    EXPECT_EQ(atomToNumber(get(f, "rightExtension")), 7);
    EXPECT_EQ(error([&] { set(f, "shader", make(p::cls::Shader)->asAtom()); }).substr(0, 18),
              "ArgumentError 2171")
        << "a shader without byte code";
  });
}

TEST_F(FilterShaderBodiesTest, ShaderConstructorsAssignWhatTheyAreGiven) {
  run([&] {
    EXPECT_EQ(textOf(get(make(p::cls::Shader), "data")), "null");
    // A program's first bytes (the version record) and a truncated one.
    ScriptObject* program = bytes({0xA5, 0x01, 0x00, 0x00, 0x00});
    ScriptObject* truncated = bytes({0xA5});
    ScriptObject* shader = pin(top->constructWithSignature(top->getClassById(p::cls::Shader), program));
    // The atom is kept to compare identity later: the second byteCode assignment must yield a
    // different object, not the first one refilled.
    const Atom first = get(shader, "data");
    ASSERT_FALSE(atomIsNull(first));
    EXPECT_EQ(className(static_cast<ScriptObject*>(atomPtr(first))), "ShaderData");
    set(shader, "byteCode", truncated->asAtom());
    EXPECT_NE(get(shader, "data"), first) << "each assignment makes a new ShaderData";
    EXPECT_EQ(error([&] { set(shader, "byteCode", kNullObjectAtom); }), "TypeError 2007: 2007:byteCode");
    // A null argument and a missing one fail differently. This typed null reaches the constructor
    // and is refused there by name with 2007, while the call with no argument at all fails the
    // argument count with 1063.
    ScriptObject* none = nullptr;
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::ShaderData), none); }),
              "TypeError 2007: 2007:byteCode");
    EXPECT_EQ(
        error([&] { top->constructWithSignature(top->getClassById(p::cls::ShaderData)); }).substr(0, 18),
        "ArgumentError 1063");

    ClassClosure* jobClass = top->getClassById(p::cls::ShaderJob);
    ScriptObject* idle = make(p::cls::ShaderJob);
    EXPECT_EQ(textOf(get(idle, "shader")), "null");
    EXPECT_EQ(textOf(get(idle, "target")), "null");
    EXPECT_EQ(atomToNumber(get(idle, "width")), 0);
    // The 0 stands in the target's place, followed by width 3 and height 4. Skipping the target
    // must not skip the arguments after it, so both sizes are checked as well.
    ScriptObject* zero = pin(top->constructWithSignature(jobClass, shader, 0, 3, 4));
    EXPECT_EQ(textOf(get(zero, "target")), "null") << "a target of 0 is not assigned";
    EXPECT_EQ(get(zero, "shader"), shader->asAtom());
    EXPECT_EQ(atomToNumber(get(zero, "width")), 3);
    EXPECT_EQ(atomToNumber(get(zero, "height")), 4);
    ScriptObject* target = make(p::cls::ByteArray);
    // The reverse case: a null shader does not keep the target from being assigned.
    ScriptObject* job = pin(top->constructWithSignature(jobClass, none, target));
    EXPECT_EQ(get(job, "target"), target->asAtom());
  });
}

}  // namespace
}  // namespace velmora::test
