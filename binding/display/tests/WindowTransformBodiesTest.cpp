// The compiled window, transform and constant-class members on a player
// core, with the natives they call: NativeWindow's stubs answer by their
// result type whatever is written or called, check their receiver and leave
// the options unchecked for _init; the window options' constructor leaves
// its defaults; Transform's, PerspectiveProjection's, Matrix3D's and
// Orientation3D's constructors with their native halves; and the
// constant classes refuse a write from script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/player/playerAbc/display/DisplayConstants.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// Makes window, geometry and constant classes through the toplevel as script would and compares
// their public properties as text. The window stubs are read once before and once after a round of
// writes and calls against the same table, so a stub that began to keep state would show up. One
// test goes beneath the property layer and enters the compiled methods directly, since that is
// where a null receiver can be passed. The remaining tests set failing constructor calls beside
// working ones to show which part does the checking.
class WindowTransformBodiesTest : public EventTest {
 protected:
  ClassClosure* classOf(uint32_t id) { return top->getClassById(id); }
  // Goes through a real options object because the window's native part refuses null options with
  // error 2007.
  ScriptObject* window() {
    ScriptObject* options = pin(top->constructWithSignature(classOf(p::cls::NativeWindowInitOptions)));
    return pin(top->constructWithSignature(classOf(p::cls::NativeWindow), options));
  }
  // Everything is compared as text, so null reads "null" and false reads "false". The kind of the
  // value is lost on the way: a number 10 and a string "10" look alike here.
  std::string read(ScriptObject* object, const char* name) {
    return text(atomToString(core, top->getPublicProperty(object->asAtom(), name)));
  }
  // A Vector of doubles with every element set to the same value: numbers(16, 2.0) is sixteen
  // twos, enough to fill a 4 x 4 matrix.
  DoubleVectorObject* numbers(size_t count, double value) {
    auto* cls = static_cast<DoubleVectorClass*>(top->builtinClassAt(kDoubleVectorClassId));
    DoubleVectorObject* v = cls->newVector(uint32_t(count));
    for (uint32_t i = 0; i < count; ++i) v->setUintProperty(i, core->doubleToAtom(value));
    return v;
  }
  std::vector<double> numbersOf(Atom vector) {
    // The cast is unchecked, so the atom must hold a Vector object; a null or a number here would
    // be read as an object that is not there.
    auto* v = static_cast<VectorBaseObject*>(atomPtr(vector));
    std::vector<double> out;
    for (uint32_t i = 0; i < v->getLength(); ++i) out.push_back(atomToNumber(v->getUintProperty(i)));
    return out;
  }
};

// Each getter's answer, by its declared result type.
const struct {
  const char* name;
  // The answer as read() renders it: object and string results as "null", Boolean ones as "false",
  // numeric ones as "0".
  const char* answer;
} kWindowGetters[] = {
    {"stage", "null"},
    {"title", "null"},
    {"displayState", "null"},
    {"systemChrome", "null"},
    {"type", "null"},
    {"bounds", "null"},
    {"minSize", "null"},
    {"maxSize", "null"},
    {"menu", "null"},
    {"closed", "false"},
    {"visible", "false"},
    {"transparent", "false"},
    {"minimizable", "false"},
    {"maximizable", "false"},
    {"resizable", "false"},
    {"alwaysInFront", "false"},
    {"active", "false"},
    {"width", "0"},
    {"height", "0"},
    {"x", "0"},
    {"y", "0"},
};

TEST_F(WindowTransformBodiesTest, WindowStubsAnswerByResultTypeWhateverIsWrittenOrCalled) {
  run([&] {
    ScriptObject* w = window();
    ClassClosure* type = classOf(p::cls::NativeWindow);
    // These are static members, so they are read from the class object and not from the window.
    for (const char* name : {"isSupported", "supportsMenu", "supportsNotification", "supportsTransparency"})
      EXPECT_EQ(read(type, name), "false") << name;
    EXPECT_EQ(read(type, "systemMinSize"), "null");
    EXPECT_EQ(read(type, "systemMaxSize"), "null");
    for (const auto& g : kWindowGetters) EXPECT_EQ(read(w, g.name), g.answer) << g.name;

    // Writes and calls change nothing the getters answer.
    ScriptObject* point = pin(top->constructWithSignature<"nn">(classOf(p::cls::Point), 3.0, 4.0));
    ScriptObject* rect = pin(top->newRectangle(1, 2, 3, 4));
    // The values written differ from what the getters answer, such as 100 against "0" and true
    // against "false", so a write that was kept would fail the second pass over the table.
    top->setPublicProperty(w->asAtom(), "title", str("a window")->asAtom());
    top->setPublicProperty(w->asAtom(), "width", core->intToAtom(100));
    top->setPublicProperty(w->asAtom(), "x", core->intToAtom(-5));
    top->setPublicProperty(w->asAtom(), "visible", kTrueAtom);
    top->setPublicProperty(w->asAtom(), "alwaysInFront", kTrueAtom);
    top->setPublicProperty(w->asAtom(), "bounds", rect->asAtom());
    top->setPublicProperty(w->asAtom(), "minSize", point->asAtom());
    // Methods without a result must answer undefined, as script sees a void call, and not null or
    // false.
    for (const char* call : {"minimize", "maximize", "restore", "activate", "close"})
      EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), call), kUndefinedAtom) << call;
    EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), "notifyUser", "critical"), kUndefinedAtom);
    for (const auto& g : kWindowGetters) EXPECT_EQ(read(w, g.name), g.answer) << g.name << " after writes";

    // startResize is called without its argument here and with an edge below; both forms must be
    // accepted and answer false.
    for (const char* call : {"startMove", "orderToFront", "orderToBack", "startResize"})
      EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), call), kFalseAtom) << call;
    const Atom edge = top->getPublicProperty(classOf(p::cls::NativeWindowResize)->asAtom(), "TOP");
    EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), "startResize", AtomArgument{edge}), kFalseAtom);
    // Neither the window itself nor a null window is refused as the other window: both order
    // methods answer false without looking at it.
    EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), "orderInFrontOf", w), kFalseAtom);
    EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), "orderInBackOf", static_cast<ScriptObject*>(nullptr)),
              kFalseAtom);
    // A stub with an object result answers null even for a real point, and that point must still
    // hold the 3 it was made with.
    EXPECT_EQ(top->callMethodWithSignature(w->asAtom(), "globalToScreen", point), kNullObjectAtom);
    EXPECT_EQ(read(point, "x"), "3") << "arguments are left alone";
    // close was called further up, yet the window does not report itself closed.
    EXPECT_EQ(read(w, "closed"), "false");
  });
}

// Entered as compiled code calls them, the stubs raise 1009 on a null
// receiver before they answer, whatever their result type.
TEST_F(WindowTransformBodiesTest, WindowStubsCheckTheirReceiver) {
  inCore([&] {
    // One environment, that of the class's own initialiser, is passed to every stub below, so the
    // null receiver is what they have to complain about.
    MethodEnv* env = classOf(p::cls::NativeWindow)->vtable->init;
    ASSERT_NE(env, nullptr);
    namespace M = p::Methods;
    // Wrapping the calls as functions without a result puts stubs of different result types in one
    // table; what they return is dropped, as the error alone matters.
    const std::function<void()> stubs[] = {
        [&] { M::NativeWindow_static_get_isSupported(env, nullptr); },
        [&] { M::NativeWindow_static_get_systemMaxSize(env, nullptr); },
        [&] { M::NativeWindow_get_title(env, nullptr); },
        [&] { M::NativeWindow_set_title(env, nullptr, str("t")); },
        [&] { M::NativeWindow_get_width(env, nullptr); },
        [&] { M::NativeWindow_set_width(env, nullptr, 100); },
        [&] { M::NativeWindow_get_closed(env, nullptr); },
        [&] { M::NativeWindow_startResize(env, nullptr, nullptr); },
        [&] { M::NativeWindow_globalToScreen(env, nullptr, nullptr); },
        [&] { M::NativeWindow_close(env, nullptr); },
    };
    // rfind from position 0 is a prefix test, so the class and number of the error are pinned and
    // the rest of its message is left open.
    for (size_t i = 0; i < std::size(stubs); ++i)
      EXPECT_EQ(error(stubs[i]).rfind("TypeError 1009", 0), 0u) << "stub " << i;
  });
}

// The constructor hands the options on unchecked: _init, setting up the
// first window, refuses null after the dispatcher part is built.
TEST_F(WindowTransformBodiesTest, WindowOptionsAreCheckedByTheNativePartOnly) {
  inCore([&] {
    // The cast gives the null the type of an object argument; a bare nullptr has a type of its
    // own, and the call template would deduce that instead.
    EXPECT_EQ(error([&] {
                top->constructWithSignature(classOf(p::cls::NativeWindow),
                                            static_cast<ScriptObject*>(nullptr));
              }),
              "TypeError 2007: 2007:initOptions");
    ScriptObject* options = pin(top->constructWithSignature(classOf(p::cls::NativeWindowInitOptions)));
    EXPECT_EQ(read(options, "systemChrome"), "standard");
    EXPECT_EQ(read(options, "transparent"), "false");
    for (const char* flag : {"resizable", "maximizable", "minimizable"})
      EXPECT_EQ(read(options, flag), "true");
    EXPECT_EQ(read(options, "type"), "normal") << "the native default";
    // Declared outside the closure so that the window made inside error() can still be examined
    // after its text was compared.
    ScriptObject* w = nullptr;
    EXPECT_EQ(error([&] { w = pin(top->constructWithSignature(classOf(p::cls::NativeWindow), options)); }),
              "");
    ASSERT_NE(w, nullptr);
    // A plain false, and not an error, shows that the dispatcher part of the window works and
    // starts without a listener for "close".
    EXPECT_TRUE(top->callMethodWithSignature(w->asAtom(), "hasEventListener", "close") == kFalseAtom)
        << "a dispatcher";
  });
}

TEST_F(WindowTransformBodiesTest, TransformAndThreeDimensionalConstructors) {
  inCore([&] {
    // Unlike the geometry classes below, which are made here without arguments, Transform needs a
    // display object and names the missing parameter in its error.
    EXPECT_EQ(error([&] {
                top->constructWithSignature(classOf(p::cls::Transform), static_cast<ScriptObject*>(nullptr));
              }),
              "TypeError 2007: 2007:displayObject");

    ScriptObject* projection = nullptr;
    EXPECT_EQ(
        error([&] { projection = pin(top->constructWithSignature(classOf(p::cls::PerspectiveProjection))); }),
        "");
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(read(projection, "fieldOfView"), "55") << "the native part set up";

    ScriptObject* identity = pin(top->constructWithSignature(classOf(p::cls::Matrix3D)));
    // The raw data of a matrix made without arguments serves as the reference for the short vector
    // below.
    const std::vector<double> one = numbersOf(top->getPublicProperty(identity->asAtom(), "rawData"));
    ASSERT_EQ(one.size(), 16u);
    // A vector of 15 is too short for a 4 x 4 matrix. It is passed over without an error, leaving
    // the default matrix and not one partly filled with twos.
    ScriptObject* fifteen = pin(
        top->constructWithSignature(classOf(p::cls::Matrix3D), static_cast<ScriptObject*>(numbers(15, 2.0))));
    EXPECT_EQ(numbersOf(top->getPublicProperty(fifteen->asAtom(), "rawData")), one)
        << "15 elements are ignored";
    // With 16 elements the vector is taken whole, which also shows that the case above was decided
    // by the length.
    ScriptObject* twos = pin(
        top->constructWithSignature(classOf(p::cls::Matrix3D), static_cast<ScriptObject*>(numbers(16, 2.0))));
    // The copy must be another object holding the same numbers; comparing the atoms catches a
    // clone that hands back its receiver.
    const Atom copy = top->callMethodWithSignature(twos->asAtom(), "clone");
    EXPECT_NE(copy, twos->asAtom());
    EXPECT_EQ(numbersOf(top->getPublicProperty(copy, "rawData")), std::vector<double>(16, 2.0));

    // Orientation3D's constructor only constructs Object; Utils3D's native
    // class refuses script instances before its constructor runs.
    ScriptObject* made = nullptr;
    EXPECT_EQ(error([&] { made = top->constructWithSignature(classOf(p::cls::Orientation3D)); }), "");
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(error([&] { top->constructWithSignature(classOf(p::cls::Utils3D)); }),
              "ArgumentError 2012: 2012:plumo.geom::Utils3D");
  });
}

// A constant keeps its value when script writes it, the constructors only
// construct Object.
TEST_F(WindowTransformBodiesTest, ConstantClassesRefuseWrites) {
  // Each row names a class, one of its constants and the text the constant reads as. Strings and
  // numbers may share the table because the comparison is on text.
  const struct {
    uint32_t cls;
    const char* name;
    const char* value;
  } constants[] = {
      {p::cls::NativeWindowResize, "NONE", ""},
      {p::cls::NativeWindowResize, "BOTTOM_RIGHT", "BR"},
      {p::cls::NativeWindowDisplayState, "MINIMIZED", "minimized"},
      {p::cls::NativeWindowSystemChrome, "ALTERNATE", "alternate"},
      {p::cls::NativeWindowType, "UTILITY", "utility"},
      {p::cls::SWFVersion, "PLUMO10", "10"},
      {p::cls::ActionScriptVersion, "ACTIONSCRIPT2", "2"},
      {p::cls::BlendMode, "HARDLIGHT", "hardlight"},
      {p::cls::ColorCorrection, "DEFAULT", "default"},
      {p::cls::ColorCorrectionSupport, "DEFAULT_ON", "defaultOn"},
      {p::cls::Orientation3D, "AXIS_ANGLE", "axisAngle"},
  };
  inCore([&] {
    for (const auto& c : constants) {
      ClassClosure* type = classOf(c.cls);
      ASSERT_NE(type, nullptr) << c.name;
      const Atom before = top->getPublicProperty(type->asAtom(), c.name);
      // Since read() flattens every value to text, this looks at the atom itself and accepts a
      // string or a number, the two kinds a constant may have here.
      EXPECT_TRUE(atomIsString(before) || atomIsNumber(before)) << c.name << " is not null";
      EXPECT_EQ(read(type, c.name), c.value);
      // The write must throw and not be dropped in silence. The prefix test pins the error's class
      // and leaves its number and message open.
      EXPECT_EQ(error([&] {
                  top->setPublicProperty(type->asAtom(), c.name, str("changed")->asAtom());
                }).rfind("ReferenceError", 0),
                0u)
          << c.name;
      // Reading again after the error shows that the refused write had not already replaced the
      // value.
      EXPECT_EQ(read(type, c.name), c.value) << c.name << " after the write";
      // Though they serve as holders of constants, these classes must still be constructible
      // without arguments and without an error.
      EXPECT_EQ(error([&] { top->constructWithSignature(type); }), "") << c.name;
    }
  });
}

}  // namespace
}  // namespace velmora::test
