// The compiled bodies of Object, Function, MethodClosure, Math, Error and
// RegExp and the main script's initializer, run through the virtual machine
// on a core with the real builtin block: properties read, called and set by
// name, classes constructed, errors caught as the objects thrown.
#include "base/tests/BodyRef.h"
#include "library/builtin/builtinAbc.h"

#include "library/builtin/bodies/BuiltinBodies.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/tests/DebuggerCore.h"

namespace velmora::test {
namespace {

namespace b = abc::builtin;

// An id whose text (given whole, without the "Error #" form) has every kind
// of placeholder: three that take an argument, one past the arguments given
// and the four digits that never do.
constexpr int32_t kPlaceholderId = 9999;

// A debugger core with one extra message. Other ids keep the texts of DebuggerCore, so tests of
// the real messages and the placeholder test can run on the same core.
class MessageCore : public DebuggerCore {
 public:
  using DebuggerCore::DebuggerCore;
  String* formatErrorMessage(int32_t id) override {
    if (id == kPlaceholderId) return newConstantCString("[%0|%1|%2|%3|%7|%8|%9]");
    return DebuggerCore::formatErrorMessage(id);
  }
};

// A core with the real block whose main script has run; with message texts
// (a debugger) when started so. Errors raised by the machine are objects of
// the block's error classes once those exist.
class BuiltinBodiesTest : public CoreTest, public AbcParts {
 protected:
  BuiltinBodiesTest() : AbcParts(runtime) {}
  // Replaces the core and prepares the main script without running it, so runMain() must follow.
  // Atoms, names and pointers taken before a second start() belong to the deleted core and must be
  // fetched again. A failed ASSERT here leaves just this function; the caller goes on.
  void start(bool texts) {
    delete core;
    core = new MessageCore(gc);
    // Until the main script has made the error classes there is no object to throw, so errors
    // travel as text. runMain() switches this off once the classes exist.
    core->errorsAsText = true;
    core->setConsoleStream(&console);
    // The old toplevel went with the old core, so the pointer is cleared before preparePool is
    // handed it.
    top = nullptr;
    const BuiltinBlockTables tables = {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount,
                                       b::kClassCount};
    // Pool and script are set up under thrown(), because a failure in the block's own loading
    // would otherwise leave the test without a handler. An empty string means that nothing was
    // thrown.
    ASSERT_EQ(thrown([&] {
                core->initBuiltinPool(tables, texts ? 1 : 0);
                main = preparePool(core, core->builtinPool(), nullptr, top, nullptr);
              }),
              "")
        << console.out;
  }
  void runMain() {
    ASSERT_EQ(thrown([&] {
                // The argument vector holds the receiver in place 0, here the script's global
                // object, and the count of 0 leaves it out. The same layout is used wherever this
                // fixture fills an argv.
                Atom argv[1] = {main->global()->asAtom()};
                main->method()->invoker()(main, 0, argv);
              }),
              "")
        << console.out;
    // From here errors are objects of the block's classes, which raised() stores in lastThrown and
    // whose message, name and errorID the tests read as properties.
    core->errorsAsText = false;
  }
  // Each test starts on a core without message texts, so an error reads just "TypeError: Error
  // #1034" and can be compared whole. Tests that need the wording call start(true) and runMain()
  // again as their first step.
  void SetUp() override {
    CoreTest::SetUp();
    start(false);
    runMain();
  }

  Multiname pub(const char* name) { return Multiname(core->publicNamespace(), core->internLatin1(name)); }
  Multiname as3(const char* name) {
    // Slot ids count from 1 and getSlotAtom from 0, hence the - 1 here and in the tests. The slot
    // is filled by the main script, so this name can be built after runMain() but not before.
    const Atom ns = main->global()->getSlotAtom(b::slot::script5_AS3 - 1);
    return Multiname(static_cast<Namespace*>(atomPtr(ns)), core->internLatin1(name));
  }
  // Goes through the main script's environment, so primitive receivers such as numbers, strings
  // and Booleans get a vtable too, not just objects.
  VTable* vtableOf(Atom value) { return aotReceiverVTable(main, value); }

  // Runs f inside an exception frame; outside raised() a throw is a failure.
  Atom guarded(const std::function<Atom()>& f) {
    // Inside raised() the function runs bare, so that its throw reaches the frame of raised().
    // Without this test the frame below would swallow the expected error and report it as a
    // failure.
    if (m_raising) return f();
    // This value is also what the caller gets after an unexpected throw: the failure is recorded
    // and the test goes on with undefined.
    Atom result = kUndefinedAtom;
    runProtected(
        core, [&] { result = f(); },
        [&](Exception* e) { ADD_FAILURE() << "threw " << describe(e->value()); });
    return result;
  }
  Atom get(Atom object, const Multiname& name) {
    return guarded([&] { return top->getPropertyByBinding(object, &name, vtableOf(object)); });
  }
  Atom get(Atom object, const char* name) { return get(object, pub(name)); }
  void set(Atom object, const char* name, Atom value) {
    const Multiname n = pub(name);
    // guarded() wants an Atom back, so helpers without a result return undefined from their
    // lambda.
    guarded([&] {
      top->setProperty(object, &n, value, vtableOf(object));
      return kUndefinedAtom;
    });
  }
  Atom call(Atom object, const Multiname& name, std::vector<Atom> args = {}) {
    // The receiver comes first and the arguments follow, but the count passed below is args.size()
    // without the receiver. For one argument argv has two entries and the count is 1.
    std::vector<Atom> argv{object};
    argv.insert(argv.end(), args.begin(), args.end());
    return guarded([&] {
      // The vtable is looked up inside the guard, so a throw for a receiver that has none is
      // handled like a throw from the call itself. Its traits then give the binding that the call
      // needs.
      VTable* vtable = vtableOf(object);
      return top->callPropertyByBinding(object, &name, int32_t(args.size()), argv.data(), vtable,
                                        top->lookupBinding(vtable->traits, &name));
    });
  }
  Atom call(Atom object, const char* name, std::vector<Atom> args = {}) {
    return call(object, pub(name), args);
  }
  // A global definition, its script run first.
  Atom global(const char* name) {
    const Multiname n = pub(name);
    // Two steps that are each guarded: the inner one finds the object that holds the definition,
    // the outer one reads the property of the same name from it.
    return get(guarded([&] { return findGlobalDefinition(main, n); }), n);
  }
  Atom construct(const char* className, std::vector<Atom> args = {}) {
    // Place 0 stands for the receiver, which does not exist before construction, so undefined
    // fills it.
    std::vector<Atom> argv{kUndefinedAtom};
    argv.insert(argv.end(), args.begin(), args.end());
    // The result must be a class, since the cast below is unchecked. Inside raised() an error from
    // this lookup would be caught as the expected one, which is why tests compare the error's
    // number where they can.
    const Atom cls = global(className);
    return guarded([&] {
      return static_cast<ClassClosure*>(atomPtr(cls))->construct(int32_t(args.size()), argv.data());
    });
  }
  Atom prototypeOf(const char* className) { return get(global(className), "prototype"); }

  Atom str(const char* s) { return core->internLatin1(s)->asAtom(); }
  std::string text(Atom value) {
    // Conversion can run a script's own toString and throw. Outside raised() that adds a failure
    // and leaves this string empty. The inner call is written test::text because this method hides
    // the free function.
    std::string result;
    guarded([&] {
      result = test::text(atomToString(core, value));
      return kUndefinedAtom;
    });
    return result;
  }
  // A thrown value's text, read without raising again.
  std::string describe(Atom value) {
    // This is the answer when converting the thrown value throws as well. The method has its own
    // frame instead of using guarded(), which itself calls describe() to report a throw and would
    // pass errors on inside raised().
    std::string result = "(unprintable)";
    runProtected(
        core, [&] { result = test::text(atomToString(core, value)); }, [](Exception*) {});
    return result;
  }
  // The names a for-in loop over the object meets, its prototype chain included.
  std::string forInNames(Atom object) {
    std::string names;
    guarded([&] {
      int32_t index = 0;
      // Each step updates both the index and the object: when one object is used up, the walk
      // moves on to its prototype. Own names therefore come first, and each name is followed by a
      // blank, so a single property x gives "x ". The parameter is a copy, so the caller's atom
      // stays as it was.
      while (aotHasNext2(main, object, index, &index, &object))
        names += text(iterNextName(main, object, index)) + " ";
      return kUndefinedAtom;
    });
    return names;
  }

  // What f threw as its text ("ReferenceError: Error #1074"), "" when it
  // returned; the value thrown is kept in lastThrown.
  std::string raised(base::test::BodyRef f) {
    std::string result;
    // Cleared first, so that a call that returns normally does not leave the value of an earlier
    // throw for the test to read.
    lastThrown = kUndefinedAtom;
    // Raised for the time f runs, which makes every guarded() helper used in f let its errors
    // through. It is a depth and not a flag, so a raised() within another one works.
    ++m_raising;
    runProtected(core, f, [&](Exception* e) {
      lastThrown = e->value();
      result = describe(e->value());
    });
    // Reached after a throw as well, because runProtected catches it and returns here. A count
    // left above zero would let later errors escape from guarded().
    --m_raising;
    return result;
  }

  // A prototype function of the class called with any receiver.
  Atom protoCall(const char* className, const char* name, Atom receiver, std::vector<Atom> args = {}) {
    // The function object is read from the prototype and called directly, with no lookup on the
    // receiver. That is how a test can hand it a plain object, a number or another class's
    // instance. Unlike call(), the receiver is passed apart from the arguments.
    auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf(className), name)));
    return guarded([&] { return f->callWithReceiver(receiver, int32_t(args.size()), args.data()); });
  }
  // An Array of the elements, pushed one by one.
  Atom make(const std::vector<Atom>& elements) {
    // The elements are not handed to the constructor, since a lone number there is taken as a
    // length: Array(3) gives three holes, while make({3}) must give one element.
    const Atom a = construct("Array");
    for (size_t i = 0; i < elements.size(); ++i) call(a, as3("push"), {elements[i]});
    return a;
  }
  Atom num(double d) { return core->doubleToAtom(d); }

  // Set anew by each start(), like main, so a copy kept across a restart is stale.
  Toplevel* top = nullptr;
  ScriptMethodEnv* main = nullptr;
  Atom lastThrown = kUndefinedAtom;

 private:
  // How many raised() calls are running. At 0 guarded() turns a throw into a test failure; above 0
  // it passes the throw on.
  int m_raising = 0;
};

// ---- the main script ----

TEST_F(BuiltinBodiesTest, MainScriptLeavesItsConstantsAndTemplates) {
  ScriptObject* g = main->global();
  const struct {
    uint32_t slotId;
    double value;
  } constants[] = {{b::slot::script5_PLUMO10_FLAGS, 1535},
                   {b::slot::script5_HIDE_OBJECT, 1024},
                   {b::slot::script5_USE_ITRAITS, 512},
                   {b::slot::script5_HIDE_NSURI_METHODS, 1},
                   {b::slot::script5_Infinity, INFINITY}};
  // The slots are read directly from the global object, so the check does not depend on name
  // lookup. All values compare with ==, Infinity included; NaN needs its own check further down.
  for (const auto& c : constants)
    EXPECT_EQ(atomToNumber(g->getSlotAtom(c.slotId - 1)), c.value) << "slot " << c.slotId;
  // 1535 is 1024 + 511, so it holds the bits 1 to 256 and 1024, and leaves out 512, the value of
  // USE_ITRAITS.
  EXPECT_EQ(uint32_t(atomToNumber(g->getSlotAtom(b::slot::script5_PLUMO10_FLAGS - 1))) & 512, 0u);
  EXPECT_TRUE(std::isnan(atomToNumber(g->getSlotAtom(b::slot::script5_NaN - 1))));
  EXPECT_EQ(g->getSlotAtom(b::slot::script5_undefined - 1), kUndefinedAtom);

  Traits* xml = core->builtinPool()->classes[b::cls::XML]->itraits;
  // The loop takes the template slots as one unbroken run of ids from extendsXml to factoryXml. A
  // slot of another type placed between them would fail here.
  for (uint32_t slotId = b::slot::script5_extendsXml; slotId <= b::slot::script5_factoryXml; ++slotId)
    EXPECT_TRUE(atomIsType(g->getSlotAtom(slotId - 1), xml)) << "template slot " << slotId;

  for (const char* name : {"NaN", "Infinity", "undefined"})
    EXPECT_NE(raised([&] { set(g->asAtom(), name, makeIntAtom(1)); }), "") << name << " is a constant";
}

// ---- Object ----

TEST_F(BuiltinBodiesTest, ObjectPrototypeFunctionsAreHiddenAndShareOneToString) {
  // The functions are present but must not show up in for-in loops, neither over the prototype nor
  // over any object that inherits from it.
  const Atom proto = prototypeOf("Object");
  EXPECT_EQ(forInNames(proto), "");
  // Atoms are compared, so both names must hold the very same function object, not two that act
  // alike.
  EXPECT_EQ(get(proto, "toString"), get(proto, "toLocaleString"));
  EXPECT_EQ(call(proto, "propertyIsEnumerable", {str("toString")}), kFalseAtom);

  const Atom o = construct("Object");
  set(o, "x", makeIntAtom(1));
  EXPECT_EQ(forInNames(o), "x ");
  const struct {
    const char* function;
    Atom argument;
    Atom expected;
  } cases[] = {{"hasOwnProperty", str("x"), kTrueAtom},
               {"hasOwnProperty", str("toString"), kFalseAtom},
               {"propertyIsEnumerable", str("x"), kTrueAtom},
               {"isPrototypeOf", o, kFalseAtom}};
  // Each row runs twice, once through the function found on the prototype chain and once through
  // the AS3 method, and both must agree. Note that toString is inherited and so not an own
  // property, and that o is not its own prototype.
  for (const auto& c : cases) {
    EXPECT_EQ(call(o, c.function, {c.argument}), c.expected) << c.function;
    EXPECT_EQ(call(o, as3(c.function), {c.argument}), c.expected) << "AS3::" << c.function;
  }
  EXPECT_EQ(call(proto, "isPrototypeOf", {o}), kTrueAtom);
  // Turning the flag off hides x from the loop without removing it.
  call(o, "setPropertyIsEnumerable", {str("x"), kFalseAtom});
  EXPECT_EQ(forInNames(o), "");
  EXPECT_EQ(text(call(o, "toString")), "[object Object]");

  // Called with the number 5 as receiver, valueOf must hand back the same atom, neither boxed in
  // an object nor replaced by the global object.
  auto* valueOf = static_cast<FunctionObject*>(atomPtr(get(proto, "valueOf")));
  EXPECT_EQ(valueOf->callWithReceiver(makeIntAtom(5), 0, nullptr), makeIntAtom(5));
}

TEST_F(BuiltinBodiesTest, ObjectAs3MethodsRefuseNullAndUndefined) {
  for (const auto& row : {std::pair{kNullObjectAtom, "Error #1009"}, {kUndefinedAtom, "Error #1010"}}) {
    // The compiled body is called directly, past property lookup, so the refusal seen is its own:
    // null gives 1009 and undefined gives 1010. With a normal call the lookup on such a receiver
    // could fail first and hide the body's check.
    EXPECT_NE(
        raised([&] { b::Methods::Object_AS3_hasOwnProperty(main, row.first, str("x")); }).find(row.second),
        std::string::npos);
  }
}

// ---- Function and MethodClosure ----

TEST_F(BuiltinBodiesTest, FunctionPrototypeFunctions) {
  const Atom proto = prototypeOf("Function");
  EXPECT_EQ(forInNames(proto), "");
  EXPECT_EQ(get(proto, "toString"), get(proto, "toLocaleString"));
  // Object's valueOf returns its receiver, which makes it a probe: the result of call and apply
  // below shows which receiver they passed on.
  const Atom anyFunction = get(prototypeOf("Object"), "valueOf");
  EXPECT_EQ(text(call(anyFunction, "toString")), "function Function() {}");
  EXPECT_EQ(text(call(proto, "toString")), "function Function() {}");

  // call with nothing: valueOf runs with an undefined receiver, replaced by
  // the global object of its scope.
  EXPECT_EQ(call(anyFunction, "call"), main->global()->asAtom());
  // The first argument becomes the receiver and is not passed as an argument.
  EXPECT_EQ(call(anyFunction, "call", {makeIntAtom(7)}), makeIntAtom(7));
  const Atom o = construct("Object");
  set(o, "x", makeIntAtom(1));
  const Atom x = str("x");
  // apply takes its arguments as an array, built here from one atom as the machine builds a rest
  // parameter. hasOwnProperty then runs on o with "x" as its argument.
  const Atom args = main->createRest(&x, 1)->asAtom();
  EXPECT_EQ(call(get(prototypeOf("Object"), "hasOwnProperty"), "apply", {o, args}), kTrueAtom);
  // Null in place of the argument array counts as no arguments and is not an error.
  EXPECT_EQ(call(anyFunction, "apply", {makeIntAtom(7), kNullObjectAtom}), makeIntAtom(7));

  // The function named call must itself be invoked on a function. A plain object as receiver fails
  // the type conversion with 1034.
  auto* callFunction = static_cast<FunctionObject*>(atomPtr(get(proto, "call")));
  EXPECT_EQ(raised([&] { callFunction->callWithReceiver(construct("Object"), 0, nullptr); }),
            "TypeError: Error #1034");
}

TEST_F(BuiltinBodiesTest, BoundMethodsHaveNoPrototypeAndRefuseOne) {
  // Reading a method from an instance without calling it gives a closure bound to that instance,
  // which is the kind of function this test is about.
  const Atom bound = get(construct("Error"), "getStackTrace");
  EXPECT_EQ(get(bound, "prototype"), kNullObjectAtom);
  EXPECT_EQ(raised([&] { set(bound, "prototype", construct("Object")); }), "ReferenceError: Error #1074");
  EXPECT_EQ(get(lastThrown, "errorID"), makeIntAtom(1074));
  // Read again after the refused write, to show that the error came before any change.
  EXPECT_EQ(get(bound, "prototype"), kNullObjectAtom);
}

// ---- Namespace and Boolean ----

TEST_F(BuiltinBodiesTest, NamespaceAndBooleanPrototypeFunctions) {
  const Atom ns = construct("Namespace", {str("p"), str("urn:u")});
  const struct {
    Atom receiver;
    Multiname function;
    const char* expected;
  } cases[] = {
      {prototypeOf("Namespace"), pub("toString"), ""},
      {prototypeOf("Namespace"), pub("valueOf"), ""},
      {ns, pub("toString"), "urn:u"},
      {ns, pub("valueOf"), "urn:u"},
      {ns, as3("toString"), "urn:u"},
      {ns, as3("valueOf"), "urn:u"},
      {prototypeOf("Boolean"), pub("toString"), "false"},
      {prototypeOf("Boolean"), pub("valueOf"), "false"},
      {kTrueAtom, pub("toString"), "true"},
      {kTrueAtom, pub("valueOf"), "true"},
      {kFalseAtom, as3("toString"), "false"},
  };
  // Rows cover three kinds of receiver: the prototypes themselves, which count as an empty
  // namespace and as false, instances through the prototype functions, and instances through the
  // AS3 methods.
  for (const auto& c : cases) EXPECT_EQ(text(call(c.receiver, c.function)), c.expected) << c.expected;
  // The table compares text, where the string "false" and the Boolean false look alike. Here the
  // atom is compared, so valueOf must return a real Boolean.
  EXPECT_EQ(call(prototypeOf("Boolean"), "valueOf"), kFalseAtom);
  EXPECT_EQ(get(global("Namespace"), "length"), makeIntAtom(2));
  EXPECT_EQ(get(global("Boolean"), "length"), makeIntAtom(1));
  for (const char* className : {"Namespace", "Boolean"}) EXPECT_EQ(forInNames(prototypeOf(className)), "");

  // A number is not a Boolean, whatever its value; a Boolean is no namespace.
  for (const char* function : {"toString", "valueOf"}) {
    auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("Boolean"), function)));
    // 0 and 1 would convert to Booleans without trouble, so they show that the receiver's type is
    // tested and not its value. The refusal has the number 1004, while the namespace functions
    // fail with 1034 on a wrong receiver.
    for (Atom number : {makeIntAtom(0), makeIntAtom(1)}) {
      EXPECT_EQ(raised([&] { f->callWithReceiver(number, 0, nullptr); }), "TypeError: Error #1004")
          << function;
      EXPECT_EQ(get(lastThrown, "errorID"), makeIntAtom(1004));
    }
    auto* g = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("Namespace"), function)));
    EXPECT_EQ(raised([&] { g->callWithReceiver(kTrueAtom, 0, nullptr); }), "TypeError: Error #1034")
        << function;
  }
}

// ---- Number, int and uint ----

// Expected texts from an ECMAScript engine where the classes share its
// behaviour (a String receiver formats the number it holds); the formatter's
// own forms (toFixed writes every digit, exponent 0 has no exponent part)
// are marked.
TEST_F(BuiltinBodiesTest, NumericPrototypeFunctionsFormatThroughNumber) {
  const Atom u = kUndefinedAtom, null = kNullObjectAtom;
  auto num = [&](double d) { return core->doubleToAtom(d); };
  // Receivers whose valueOf gives -Infinity (Math.max of nothing) or throws
  // (Error's toString on a plain object: 1034).
  const Atom valued = construct("Object");
  set(valued, "valueOf", get(global("Math"), "max"));
  const Atom throwing = construct("Object");
  set(throwing, "valueOf", get(prototypeOf("Error"), "toString"));
  // A row names the class whose prototype supplies the function; the receiver may be of another
  // type. The class does not convert it: uint's toString writes -1 as "-1" and 1.5 as "1.5". The
  // 1.45 row gives "1.4" because the nearest double lies slightly below 1.45.
  const struct {
    const char* className;
    Atom receiver;
    const char* function;
    std::vector<Atom> args;
    const char* expected;
  } cases[] = {
      {"Number", num(255), "toString", {makeIntAtom(16)}, "ff"},
      {"Number", num(12.5), "toLocaleString", {}, "12.5"},
      {"Number", str("12.5"), "toFixed", {makeIntAtom(1)}, "12.5"},
      {"Number", valued, "toFixed", {makeIntAtom(1)}, "-Infinity"},
      {"Number", valued, "toExponential", {makeIntAtom(1)}, "-Infinity"},
      {"Number", num(1234), "toExponential", {makeIntAtom(2)}, "1.23e+3"},
      {"Number", num(0.000123), "toPrecision", {makeIntAtom(2)}, "0.00012"},
      {"Number", num(123.456), "toPrecision", {u}, "123.456"},
      {"Number", num(123.456), "toPrecision", {null}, "123.456"},
      {"Number", num(1e21), "toFixed", {makeIntAtom(2)}, "1000000000000000000000.00"},  // own form
      {"Number", num(255), "toString", {makeIntAtom(2)}, "11111111"},
      {"Number", num(1.45), "toFixed", {makeIntAtom(1)}, "1.4"},
      {"Number", prototypeOf("Number"), "toString", {}, "0"},
      {"Number", prototypeOf("Number"), "valueOf", {}, "0"},
      {"int", makeIntAtom(255), "toString", {makeIntAtom(16)}, "ff"},
      {"int", makeIntAtom(-1), "toLocaleString", {}, "-1"},
      {"int", makeIntAtom(7), "toFixed", {makeIntAtom(2)}, "7.00"},
      {"int", prototypeOf("int"), "toString", {}, "0"},
      {"uint", num(1.5), "toString", {}, "1.5"},
      {"uint", makeIntAtom(-1), "toString", {}, "-1"},
      {"uint", num(4294967295.0), "toString", {makeIntAtom(16)}, "ffffffff"},
      {"uint", num(4294967295.0), "valueOf", {}, "4294967295"},
      {"uint", makeIntAtom(5), "toExponential", {makeIntAtom(1)}, "5.0"},  // own form
      {"int", makeIntAtom(50), "toExponential", {makeIntAtom(1)}, "5.0e+1"},
      {"uint", prototypeOf("uint"), "valueOf", {}, "0"},
  };
  for (const auto& c : cases) {
    // Taken from the prototype of the row's class and not from the receiver, because a lookup on a
    // string receiver would find String's functions instead of Number's.
    auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf(c.className), c.function)));
    const Atom result =
        guarded([&] { return f->callWithReceiver(c.receiver, int32_t(c.args.size()), c.args.data()); });
    EXPECT_EQ(text(result), c.expected) << c.className << "." << c.function << " on " << text(c.receiver);
  }
  // The AS3 methods on the native receivers.
  EXPECT_EQ(text(call(num(255), as3("toString"), {makeIntAtom(16)})), "ff");
  // The receiver is written as an int atom here, so the AS3 methods are reached through int's
  // traits as well as through Number's above and below.
  EXPECT_EQ(text(call(makeIntAtom(3), as3("toFixed"), {makeIntAtom(1)})), "3.0");
  EXPECT_EQ(text(call(num(2.5), as3("toPrecision"), {u})), "2.5");

  // Refused values and digit counts; toPrecision's default 0 is no undefined.
  const struct {
    const char* className;
    Atom receiver;
    const char* function;
    std::vector<Atom> args;
    const char* error;
  } refused[] = {
      {"Number", str("1"), "toString", {}, "TypeError: Error #1004"},
      {"Number", str("1"), "valueOf", {}, "TypeError: Error #1004"},
      {"int", num(1.5), "toString", {}, "TypeError: Error #1004"},
      {"int", num(4294967295.0), "valueOf", {}, "TypeError: Error #1004"},
      {"uint", makeIntAtom(-1), "valueOf", {}, "TypeError: Error #1004"},
      {"Number", num(1), "toPrecision", {}, "RangeError: Error #1002"},
      {"Number", throwing, "toPrecision", {makeIntAtom(2)}, "TypeError: Error #1034"},
      {"Number", num(1), "toFixed", {makeIntAtom(21)}, "RangeError: Error #1002"},
      {"Number", num(1), "toString", {makeIntAtom(37)}, "RangeError: Error #1003"},
  };
  // toString and valueOf of one class can differ: uint's toString formats -1 in the table above,
  // but its valueOf refuses it with 1004. int refuses 1.5, and also 4294967295, which is past
  // 2147483647. For toPrecision an undefined passed on purpose gives the plain text, while leaving
  // the argument out means 0 digits and a RangeError.
  for (const auto& c : refused) {
    auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf(c.className), c.function)));
    EXPECT_EQ(raised([&] { f->callWithReceiver(c.receiver, int32_t(c.args.size()), c.args.data()); }),
              c.error)
        << c.className << "." << c.function;
  }
  EXPECT_EQ(raised([&] { call(num(1), as3("toPrecision")); }), "RangeError: Error #1002");

  // Number's MIN_VALUE is the smallest positive double and not the most negative number, unlike
  // int's MIN_VALUE. The last row checks the class's declared argument count.
  const struct {
    const char* className;
    const char* constant;
    double value;
  } constants[] = {{"int", "MIN_VALUE", -2147483648.0},
                   {"int", "MAX_VALUE", 2147483647.0},
                   {"uint", "MIN_VALUE", 0},
                   {"uint", "MAX_VALUE", 4294967295.0},
                   {"Number", "MAX_VALUE", 1.7976931348623157e308},
                   {"Number", "MIN_VALUE", 4.9406564584124654e-324},
                   {"Number", "POSITIVE_INFINITY", HUGE_VAL},
                   {"Number", "length", 1}};
  for (const auto& c : constants)
    EXPECT_EQ(atomToNumber(get(global(c.className), c.constant)), c.value)
        << c.className << "." << c.constant;
  // NaN is unequal to itself, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(atomToNumber(get(global("Number"), "NaN"))));
  for (const char* className : {"Number", "int", "uint"}) {
    EXPECT_EQ(get(prototypeOf(className), "toString"), get(prototypeOf(className), "toLocaleString"));
    EXPECT_EQ(forInNames(prototypeOf(className)), "") << className;
  }
  // Number's class converts: no argument gives 0.
  EXPECT_EQ(atomToNumber(construct("Number", {str("12.5")})), 12.5);
  EXPECT_EQ(atomToNumber(construct("Number")), 0);
}

// ---- String ----

// Expected texts from an ECMAScript engine, except split's null limit, which
// counts as no limit here.
TEST_F(BuiltinBodiesTest, StringFunctionsConvertReceiverAndArguments) {
  const Atom u = kUndefinedAtom, null = kNullObjectAtom;
  // Missing and odd arguments are converted to text or numbers: indexOf() looks for "undefined"
  // and finds it at 1 in "xundefinedx". substring(3, 1) swaps its bounds and gives "el", and
  // slice(-3) starts at 5 - 3 = 2. A split limit of -1 becomes the largest uint and cuts nothing,
  // while 0 gives an empty array. replace with a string pattern changes the first match alone.
  const struct {
    Atom receiver;
    bool as3Method;  // the AS3 method, else the prototype function
    const char* function;
    std::vector<Atom> args;
    const char* expected;
  } cases[] = {
      {str("xundefinedx"), false, "indexOf", {}, "1"},
      {str("xnullx"), false, "indexOf", {null}, "1"},
      {str("abcabc"), false, "lastIndexOf", {str("b")}, "4"},
      {str("abc"), false, "charAt", {makeIntAtom(1)}, "b"},
      {str("abc"), false, "charCodeAt", {makeIntAtom(1)}, "98"},
      {str("a"), false, "concat", {null, makeIntAtom(1)}, "anull1"},
      {str("a"), false, "concat", {}, "a"},
      {makeIntAtom(5), false, "concat", {str("x"), u}, "5xundefined"},
      {str("a"), true, "concat", {null, makeIntAtom(1)}, "anull1"},
      {str("b"), false, "localeCompare", {str("a")}, "1"},
      {str("a"), false, "localeCompare", {str("b")}, "-1"},
      {str("abcb"), false, "match", {str("b")}, "b"},
      {str("abcb"), true, "replace", {str("b"), str("x")}, "axcb"},
      {str("abc"), false, "search", {str("c")}, "2"},
      {str("abc"), true, "search", {str("c")}, "2"},
      {str("Hello"), false, "slice", {makeIntAtom(-3)}, "llo"},
      {str("a b c"), false, "split", {str(" "), u}, "a,b,c"},
      {str("a b c"), false, "split", {str(" "), null}, "a,b,c"},
      {str("a b c"), true, "split", {str(" "), makeIntAtom(2)}, "a,b"},
      {str("a b c"), true, "split", {str(" "), makeIntAtom(-1)}, "a,b,c"},
      {str("a b c"), false, "split", {str(" "), makeIntAtom(0)}, ""},
      {str("Hello"), false, "substring", {makeIntAtom(3), makeIntAtom(1)}, "el"},
      {str("Hello"), false, "substr", {makeIntAtom(1), makeIntAtom(2)}, "el"},
      {str("HeLLo"), false, "toLocaleLowerCase", {}, "hello"},
      {core->doubleToAtom(12.5), false, "toUpperCase", {}, "12.5"},
      {kTrueAtom, false, "charAt", {}, "t"},
      {str("HeLLo"), true, "toLocaleUpperCase", {}, "HELLO"},
      {str("HeLLo"), true, "toLocaleLowerCase", {}, "hello"},
      {str("s"), true, "toString", {}, "s"},
      {str("s"), true, "valueOf", {}, "s"},
      {str("s"), false, "toString", {}, "s"},
      {prototypeOf("String"), false, "toString", {}, ""},
      {prototypeOf("String"), false, "valueOf", {}, ""},
  };
  for (const auto& c : cases) {
    Atom result;
    // The AS3 methods are looked up on the receiver, so those rows need a real String. The
    // prototype functions are called directly, which lets the rows with the number 5, 12.5 and
    // true check how the receiver is converted.
    if (c.as3Method) {
      result = call(c.receiver, as3(c.function), c.args);
    } else {
      auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("String"), c.function)));
      result =
          guarded([&] { return f->callWithReceiver(c.receiver, int32_t(c.args.size()), c.args.data()); });
    }
    EXPECT_EQ(text(result), c.expected) << c.function << " on " << text(c.receiver);
  }
  // fromCharCode is called on the class itself; 104 and 105 are the codes of h and i.
  EXPECT_EQ(text(call(global("String"), "fromCharCode", {makeIntAtom(104), makeIntAtom(105)})), "hi");
  EXPECT_EQ(get(global("String"), "length"), makeIntAtom(1));
  EXPECT_EQ(get(prototypeOf("String"), "toLowerCase"), get(prototypeOf("String"), "toLocaleLowerCase"));
  EXPECT_EQ(get(prototypeOf("String"), "toUpperCase"), get(prototypeOf("String"), "toLocaleUpperCase"));
  EXPECT_EQ(forInNames(prototypeOf("String")), "");
  // The functions on the prototype are hidden, but fromCharCode on the class is enumerable, so a
  // loop over the class meets this one name.
  EXPECT_EQ(forInNames(global("String")), "fromCharCode ");

  // toString and valueOf answer a String only, naming themselves.
  for (const char* function : {"toString", "valueOf"}) {
    // The other functions of the prototype accept a number as receiver, as the rows for 5 and 12.5
    // show. These two do not convert it.
    auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("String"), function)));
    EXPECT_EQ(raised([&] { f->callWithReceiver(makeIntAtom(5), 0, nullptr); }), "TypeError: Error #1004")
        << function;
    EXPECT_EQ(get(lastThrown, "errorID"), makeIntAtom(1004));
  }
}

// ---- Math ----

TEST_F(BuiltinBodiesTest, MathConstantsAreBitExact) {
  const struct {
    const char* name;
    double value;
  } cases[] = {{"E", 2.718281828459045},        {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
               {"LOG10E", 0.4342944819032518},  {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
               {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
  const Atom math = global("Math");
  for (const auto& c : cases) {
    // Compared as 64-bit patterns, so a constant that is off in its last bit fails, and the
    // message prints the patterns instead of two rounded decimals that look equal.
    EXPECT_EQ(std::bit_cast<uint64_t>(atomToNumber(get(math, c.name))), std::bit_cast<uint64_t>(c.value))
        << c.name;
    EXPECT_NE(raised([&] { set(math, c.name, makeIntAtom(0)); }), "") << c.name << " is a constant";
  }
  // The name sits in a namespace private to the block, so a public read finds nothing and gives
  // undefined instead of throwing.
  EXPECT_EQ(get(math, "NegInfinity"), kUndefinedAtom) << "private to the block";
  EXPECT_EQ(atomToNumber(call(math, "max")), -INFINITY);
  EXPECT_EQ(atomToNumber(call(math, "min")), INFINITY);
}

// ---- Error ----

TEST_F(BuiltinBodiesTest, ErrorConstructorsKeepMessageIdAndName) {
  // This is 2 to the power 32 plus 1. The id is converted to a 32-bit integer, which drops the
  // upper part and leaves 1.
  const double big = 4294967297.0;
  // An absent message gives the empty text, while undefined passed on purpose becomes the word
  // "undefined". Ids are converted to int: 3.7 becomes 3 and "12" becomes 12. toString leaves out
  // the colon when the message is empty, so RangeError with "" prints just its name.
  const struct {
    const char* className;
    std::vector<Atom> args;
    const char* message;
    int32_t id;
    const char* toString;
  } cases[] = {
      {"Error", {}, "", 0, "Error"},
      {"Error", {str("x")}, "x", 0, "Error: x"},
      {"Error", {kUndefinedAtom}, "undefined", 0, "Error: undefined"},
      {"TypeError", {str("x"), makeIntAtom(5)}, "x", 5, "TypeError: x"},
      {"RangeError", {str(""), core->doubleToAtom(3.7)}, "", 3, "RangeError"},
      {"Error", {str("m"), str("12")}, "m", 12, "Error: m"},
      {"Error", {str("m"), core->doubleToAtom(big)}, "m", 1, "Error: m"},
  };
  for (const auto& c : cases) {
    const Atom e = construct(c.className, c.args);
    EXPECT_EQ(text(get(e, "message")), c.message) << c.toString;
    EXPECT_EQ(get(e, "errorID"), makeIntAtom(c.id)) << c.toString;
    EXPECT_EQ(text(get(e, "name")), c.className) << c.toString;
    EXPECT_EQ(text(call(e, "toString")), c.toString);
  }
  EXPECT_EQ(text(get(prototypeOf("TypeError"), "message")), "Error") << "inherited from Error.prototype";
  EXPECT_EQ(get(global("ArgumentError"), "length"), makeIntAtom(1));
}

// The expected loop texts depend on the order in which name and message are set on the prototypes,
// and on toString being hidden.
TEST_F(BuiltinBodiesTest, ErrorPrototypesHideOnlyToString) {
  const Atom errorPrototype = prototypeOf("Error");
  EXPECT_EQ(text(get(errorPrototype, "name")), "Error");
  EXPECT_EQ(text(get(errorPrototype, "message")), "Error");
  EXPECT_EQ(forInNames(errorPrototype), "name message ");
  EXPECT_EQ(call(errorPrototype, "propertyIsEnumerable", {str("toString")}), kFalseAtom);
  // The walk does not drop a name it has already met further down the chain, so name appears
  // twice: once for TypeError.prototype and once for Error.prototype.
  EXPECT_EQ(forInNames(prototypeOf("TypeError")), "name name message ") << "its own, then Error.prototype's";
  EXPECT_EQ(call(prototypeOf("TypeError"), "propertyIsEnumerable", {str("name")}), kTrueAtom);

  auto* toString = static_cast<FunctionObject*>(atomPtr(get(errorPrototype, "toString")));
  EXPECT_EQ(raised([&] { toString->callWithReceiver(makeIntAtom(5), 0, nullptr); }),
            "TypeError: Error #1034");
}

TEST_F(BuiltinBodiesTest, ThrowErrorFillsThePlaceholdersOfTheMessage) {
  // The fixed sentences of the messages need a core with texts, so the one from SetUp is replaced
  // before any atom is made.
  start(true);
  runMain();
  // Fetched after the restart, since a class from the earlier core would no longer exist.
  const Atom errorClass = global("Error");
  // Arguments fill %1 upwards, and a placeholder without one becomes empty: 1034 with just "a"
  // ends in "convert a to .". In the kPlaceholderId row null prints as a word and "four" is
  // dropped, because the text has no %4. Id 5 has no text, so its message is the bare number and
  // its argument is ignored.
  const struct {
    const char* type;
    int32_t id;
    std::vector<Atom> args;
    const char* message;
  } cases[] = {
      {"TypeError",
       1004,
       {str("String.prototype.toString")},
       "Error #1004: Method String.prototype.toString was invoked on an incompatible object."},
      {"RangeError",
       1005,
       {core->doubleToAtom(3.5)},
       "Error #1005: Array index is not a positive integer (3.5)."},
      {"TypeError", 1034, {str("a")}, "Error #1034: Type Coercion failed: cannot convert a to ."},
      {"Error",
       kPlaceholderId,
       {kNullObjectAtom, makeIntAtom(2), str("three"), str("four")},
       "[|null|2|three|||]"},
      {"ReferenceError", 5, {str("unused")}, "Error #5"},
  };
  for (const auto& c : cases) {
    // throwError takes the error class, then the id, then the values for the placeholders.
    std::vector<Atom> args{global(c.type), makeIntAtom(c.id)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Any non-empty text will do here; what matters is the object left in lastThrown, whose
    // message, name and id are read next.
    EXPECT_NE(raised([&] { call(errorClass, "throwError", args); }), "") << c.message;
    EXPECT_EQ(text(get(lastThrown, "message")), c.message);
    EXPECT_EQ(text(get(lastThrown, "name")), c.type);
    EXPECT_EQ(get(lastThrown, "errorID"), makeIntAtom(c.id));
  }
  // Throwing leaves several native and compiled calls at once. If one of them kept its record
  // linked, this pointer would refer to a stack frame that has ended.
  EXPECT_EQ(core->currentMethodFrame, nullptr) << "no frame record stays linked";
  EXPECT_EQ(raised([&] {
              call(errorClass, "throwError", {kNullObjectAtom, makeIntAtom(1004)});
            }).rfind("TypeError: Error #1007", 0),
            0u)
      << "a null class cannot be instantiated";
}

// ---- RegExp ----

TEST_F(BuiltinBodiesTest, RegExpTextFormAndPrototypeFunctions) {
  // The flags are printed in the fixed order g, i, m, s, x, whatever order the constructor was
  // given: "xsmig" comes out as "gimsx".
  const struct {
    const char* flags;
    const char* text;
  } cases[] = {{"", "/ab/"}, {"mgi", "/ab/gim"}, {"xsmig", "/ab/gimsx"}, {"s", "/ab/s"}};
  for (const auto& c : cases)
    EXPECT_EQ(text(call(construct("RegExp", {str("ab"), str(c.flags)}), "toString")), c.text) << c.flags;

  // The pattern is anchored at the start, so "12" and "15" match and "21" does not, although it
  // also contains a 1.
  const Atom digits = construct("RegExp", {str("^1")});
  EXPECT_EQ(call(digits, "test", {makeIntAtom(12)}), kTrueAtom) << "the number as the string 12";
  EXPECT_EQ(call(digits, as3("test"), {str("21")}), kFalseAtom);
  // Element 0 of the result is the matched part, "1", and not the whole input "15".
  EXPECT_EQ(text(get(call(digits, "exec", {makeIntAtom(15)}), "0")), "1");
  EXPECT_EQ(forInNames(prototypeOf("RegExp")), "");

  // A plain object has the inherited toString too, so the function must be taken from RegExp's
  // prototype to meet this check.
  auto* toString = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("RegExp"), "toString")));
  EXPECT_EQ(raised([&] { toString->callWithReceiver(construct("Object"), 0, nullptr); }),
            "TypeError: Error #1034");
}

// ---- Array ----

// Array's tests: plain objects made from values, and the elements and
// length of an array-like as text.
class ArrayBodiesTest : public BuiltinBodiesTest {
 protected:
  // A plain object with the given length (none when undefined) and properties.
  Atom object(Atom length, std::vector<std::pair<const char*, Atom>> properties) {
    const Atom o = construct("Object");
    // An undefined length means that the property is not created at all, which differs from
    // setting it to undefined. Some tests rely on the object having no length until the function
    // under test writes one.
    if (!atomIsUndefined(length)) set(o, "length", length);
    for (auto& [name, value] : properties) set(o, name, value);
    return o;
  }
  // The own properties "0".."n-1" and length of o as text: "a,,c|3" (a hole as nothing).
  std::string shape(Atom o) {
    std::string out;
    // The length is converted to uint32, so a string "3" or a missing length, read as 0, also
    // works. The loop visits every index, so this must not be used on an array with a huge length.
    const uint32_t n = atomToUint32(get(o, "length"));
    for (uint32_t i = 0; i < n; ++i) {
      const std::string key = std::to_string(i);
      // The own-property test tells a hole from an element that holds undefined: a hole adds
      // nothing, while the element adds its text. It also keeps out indices inherited from a
      // prototype.
      if (call(o, "hasOwnProperty", {str(key.c_str())}) == kTrueAtom) out += text(get(o, key.c_str()));
      if (i + 1 < n) out += ",";
    }
    return out + "|" + std::to_string(n);
  }
};

TEST_F(ArrayBodiesTest, ConstantsAndHiddenPrototypeFunctions) {
  const Atom arrayClass = global("Array");
  // The five sort constants are different single bits, 1 to 16, so they can be added together into
  // one options value. length is the argument count of the constructor.
  const struct {
    const char* name;
    int32_t value;
  } constants[] = {{"CASEINSENSITIVE", 1},    {"DESCENDING", 2}, {"UNIQUESORT", 4},
                   {"RETURNINDEXEDARRAY", 8}, {"NUMERIC", 16},   {"length", 1}};
  for (const auto& c : constants) {
    EXPECT_EQ(atomToNumber(get(arrayClass, c.name)), c.value) << c.name;
    EXPECT_NE(raised([&] { set(arrayClass, c.name, makeIntAtom(0)); }), "") << c.name << " is a constant";
  }
  const Atom proto = prototypeOf("Array");
  EXPECT_EQ(forInNames(proto), "");
  // These functions are hidden from for-in, as the empty result above shows, so that loop cannot
  // tell whether they exist. They are therefore asked for by name.
  for (const char* name : {"join",        "pop",   "toString", "toLocaleString", "push", "reverse", "concat",
                           "shift",       "slice", "unshift",  "splice",         "sort", "sortOn",  "indexOf",
                           "lastIndexOf", "every", "filter",   "forEach",        "map",  "some"})
    EXPECT_TRUE(atomIsObject(get(proto, name)) && !atomIsNull(get(proto, name))) << name;
}

TEST_F(ArrayBodiesTest, ConstructorLengthRule) {
  start(true);
  runMain();
  // A single number is a length, and anything else becomes elements: 3 makes three holes, the
  // string "3" makes one element, and two numbers make two elements.
  const struct {
    std::vector<Atom> args;
    const char* shape;
  } cases[] = {{{}, "|0"},
               {{makeIntAtom(3)}, ",,|3"},
               {{num(4294967295.0)}, ""},
               {{str("3")}, "3|1"},
               {{makeIntAtom(1), makeIntAtom(2)}, "1,2|2"},
               {{num(2.5), str("x")}, "2.5,x|2"}};
  for (const auto& c : cases) {
    const Atom a = construct("Array", c.args);
    // An empty shape marks the row with 4294967295, the largest length. Its array is checked by
    // length alone, since shape() would walk more than four billion indices.
    if (*c.shape) EXPECT_EQ(shape(a), c.shape);
    else EXPECT_EQ(atomToNumber(get(a, "length")), 4294967295.0);
  }
  // A lone number that is not a whole number from 0 to 4294967295 is refused. 4294967296 is one
  // past the largest length and must not wrap round to 0.
  const struct {
    double value;
    const char* message;
  } errors[] = {{3.5, "Error #1005: Array index is not a positive integer (3.5)."},
                {-1, "Error #1005: Array index is not a positive integer (-1)."},
                {NAN, "Error #1005: Array index is not a positive integer (NaN)."},
                {4294967296.0, "Error #1005: Array index is not a positive integer (4294967296)."}};
  for (const auto& e : errors) {
    EXPECT_EQ(raised([&] { construct("Array", {num(e.value)}); }).rfind("RangeError", 0), 0u) << e.message;
    EXPECT_EQ(text(get(lastThrown, "message")), e.message);
  }
}

TEST_F(ArrayBodiesTest, JoinSkipsNullAndUndefinedButKeepsSeparators) {
  const Atom a = make({makeIntAtom(1), kNullObjectAtom, kUndefinedAtom, makeIntAtom(2)});
  // Four elements always give three separators, with nothing written for the null and undefined
  // between them. Leaving the separator out or passing undefined gives a comma, but null is
  // converted to the text "null", hence "1nullnullnull2". The separator 0 gives "10002".
  const struct {
    std::vector<Atom> separator;
    const char* joined;
  } cases[] = {{{}, "1,,,2"},
               {{kUndefinedAtom}, "1,,,2"},
               {{kNullObjectAtom}, "1nullnullnull2"},
               {{str("-")}, "1---2"},
               {{makeIntAtom(0)}, "10002"}};
  for (const auto& c : cases) {
    EXPECT_EQ(text(call(a, as3("join"), c.separator)), c.joined);
    EXPECT_EQ(text(protoCall("Array", "join", a, c.separator)), c.joined);
  }
  EXPECT_EQ(text(call(a, "toString")), "1,,,2");
  // The elements are objects here, so their own toLocaleString text shows up, while null and
  // undefined still leave just their commas.
  const Atom o = construct("Object");
  EXPECT_EQ(text(call(make({o, kNullObjectAtom, kUndefinedAtom, o}), "toLocaleString")),
            "[object Object],,,[object Object]");
  EXPECT_EQ(text(call(make({kNullObjectAtom, kNullObjectAtom}), "toLocaleString")), ",");
  EXPECT_EQ(text(call(construct("Array", {makeIntAtom(3)}), "toString")), ",,") << "holes";
}

// Expected values from nodejs running the same calls on the same objects.
TEST_F(ArrayBodiesTest, GenericJoinPushAndUnshiftOnPlainObjects) {
  const Atom a = str("a"), b = str("b"), c = str("c"), x = str("x"), y = str("y");
  // Each row owns its object, which the call changes in place: result is the returned value and
  // after is the object's shape afterwards. A length that is no whole number is cut, so push on
  // "2.7" writes z at index 2 and returns 3. A missing length counts as 0.
  const struct {
    const char* function;
    Atom o;
    std::vector<Atom> args;
    const char* result;
    const char* after;
  } cases[] = {
      {"join", object(makeIntAtom(2), {{"0", a}, {"1", b}}), {}, "a,b", "a,b|2"},
      {"join", object(makeIntAtom(2), {{"0", a}, {"1", b}}), {str("-")}, "a-b", "a,b|2"},
      {"join", object(str("3"), {{"0", makeIntAtom(1)}, {"2", makeIntAtom(3)}}), {}, "1,,3", "1,,3|3"},
      {"join", object(kUndefinedAtom, {}), {}, "", "|0"},
      {"push", object(kUndefinedAtom, {}), {x}, "1", "x|1"},
      {"push", object(kUndefinedAtom, {}), {}, "0", "|0"},
      {"push", object(str("2.7"), {{"0", a}, {"1", b}}), {str("z")}, "3", "a,b,z|3"},
      {"unshift", object(makeIntAtom(3), {{"0", a}, {"2", c}}), {x, y}, "5", "x,y,a,,c|5"},
      {"unshift", object(makeIntAtom(1), {{"0", a}}), {}, "1", "a|1"},
      {"unshift", object(kUndefinedAtom, {}), {x}, "1", "x|1"},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(text(protoCall("Array", t.function, t.o, t.args)), t.result) << t.function << " " << t.after;
    EXPECT_EQ(shape(t.o), t.after) << t.function;
  }
  // The shifted-to index of an absent source is deleted, not left behind.
  const Atom holes = object(makeIntAtom(3), {{"0", a}, {"2", c}, {"3", str("stale")}});
  // Two new elements move everything up by two: a goes from 0 to 2 and c from 2 to 4. Index 1 is
  // absent, so its target 3 must be deleted, or the "stale" value would look like an element.
  protoCall("Array", "unshift", holes, {x, y});
  EXPECT_EQ(call(holes, "hasOwnProperty", {str("3")}), kFalseAtom);
  // First shows that such an object has no length, so that the 0 found after the empty push must
  // have been written by push.
  EXPECT_EQ(get(object(kUndefinedAtom, {}), "length"), kUndefinedAtom);
  const Atom pushed = object(kUndefinedAtom, {});
  protoCall("Array", "push", pushed);
  EXPECT_EQ(get(pushed, "length"), makeIntAtom(0)) << "written back with no arguments";
}

TEST_F(ArrayBodiesTest, ForwardersReachTheNatives) {
  // A fresh array for each call, because splice, reverse, sort, shift and pop change their
  // receiver and would spoil the next check.
  const auto abc = [&] { return make({str("b"), str("a"), str("c")}); };
  // Without arguments splice answers undefined and not an empty array, in both forms.
  EXPECT_EQ(call(abc(), "splice"), kUndefinedAtom);
  EXPECT_EQ(call(abc(), as3("splice")), kUndefinedAtom);
  Atom s = abc();
  // splice returns the removed elements and changes the array itself, so the result and s are
  // checked separately.
  EXPECT_EQ(shape(call(s, as3("splice"), {makeIntAtom(1), makeIntAtom(1)})), "a|1");
  EXPECT_EQ(shape(s), "b,c|2");
  EXPECT_EQ(shape(call(abc(), as3("slice"), {makeIntAtom(1)})), "a,c|2");
  EXPECT_EQ(shape(protoCall("Array", "slice", abc(), {makeIntAtom(-1)})), "c|1");
  EXPECT_EQ(shape(call(abc(), as3("concat"), {make({str("d")}), str("e")})), "b,a,c,d,e|5");
  EXPECT_EQ(shape(call(abc(), as3("reverse"))), "c,a,b|3");
  EXPECT_EQ(shape(call(abc(), as3("sort"))), "a,b,c|3");
  EXPECT_EQ(shape(protoCall("Array", "sort", abc())), "a,b,c|3");
  EXPECT_EQ(text(call(abc(), as3("shift"))), "b");
  EXPECT_EQ(text(protoCall("Array", "pop", abc())), "c");
  // The second argument is where the search starts, cut to a whole number: 1.9 starts at 1 and
  // finds c at 2. lastIndexOf runs backwards from it, so c at 2 is missed when starting at 1.
  const struct {
    const char* function;
    std::vector<Atom> args;
    int32_t found;
  } searches[] = {{"indexOf", {str("a")}, 1},
                  {"indexOf", {str("a"), makeIntAtom(2)}, -1},
                  {"indexOf", {str("c"), num(1.9)}, 2},
                  {"lastIndexOf", {str("b")}, 0},
                  {"lastIndexOf", {str("c"), makeIntAtom(1)}, -1}};
  for (const auto& t : searches) {
    EXPECT_EQ(atomToNumber(call(abc(), as3(t.function), t.args)), t.found) << t.function;
    EXPECT_EQ(atomToNumber(protoCall("Array", t.function, abc(), t.args)), t.found) << t.function;
  }
  const Atom records = make(
      {object(kUndefinedAtom, {{"k", makeIntAtom(2)}}), object(kUndefinedAtom, {{"k", makeIntAtom(1)}})});
  // sortOn reorders the array in place, so records itself is read afterwards. The extra third
  // argument must neither change the order nor cause an error.
  call(records, as3("sortOn"), {str("k"), makeIntAtom(0), str("ignored")});
  EXPECT_EQ(get(get(records, "0"), "k"), makeIntAtom(1));
}

// join and push work on plain objects, but these two functions need a real Array. An undefined
// receiver is replaced by the global object, which is not one either.
TEST_F(ArrayBodiesTest, ToStringAndToLocaleStringRequireAnArray) {
  for (const char* function : {"toString", "toLocaleString"}) {
    EXPECT_EQ(raised([&] { protoCall("Array", function, construct("Object")); }), "TypeError: Error #1034")
        << function;
    EXPECT_EQ(raised([&] { protoCall("Array", function, kUndefinedAtom); }), "TypeError: Error #1034")
        << function << " on the global object";
  }
}

// ---- the typed vectors ----

// One row per specialisation; every vector test runs over the four.
struct VectorKindRow {
  const char* elementClass;  // nullptr: Vector.<*>, for the messages
  CoreClassKind vectorClass;
  const char* emptyShift;    // the prototype shift of an empty growable vector
  const char* emptyElement;  // what a new element holds
};
// Later tests pick rows by position: 0 for the object vector, 1 for int and 3 for Number. New rows
// belong at the end, and the order must stay.
constexpr VectorKindRow kVectorKinds[] = {{nullptr, kObjectVectorCoreClass, "undefined", "null"},
                                          {"int", kIntVectorCoreClass, "0", "0"},
                                          {"uint", kUIntVectorCoreClass, "0", "0"},
                                          {"Number", kDoubleVectorCoreClass, "NaN", "0"}};

class VectorBodiesTest : public BuiltinBodiesTest {
 protected:
  Atom vectorClass(const VectorKindRow& kind) { return top->coreClass(kind.vectorClass)->asAtom(); }
  // Makes a vector through the class constructor. When elements are given, their count replaces
  // the length argument; otherwise the vector has the asked length and the default elements of its
  // kind.
  Atom vector(const VectorKindRow& kind, std::vector<int32_t> elements, uint32_t length = 0,
              bool fixed = false) {
    const Atom cls = vectorClass(kind);
    if (!elements.empty()) length = uint32_t(elements.size());
    // The constructor gets the length and the fixed flag as two arguments, after the unused
    // receiver.
    Atom argv[3] = {kUndefinedAtom, core->uintToAtom(length), fixed ? kTrueAtom : kFalseAtom};
    const Atom v = guarded([&] { return static_cast<ClassClosure*>(atomPtr(cls))->construct(2, argv); });
    for (size_t i = 0; i < elements.size(); ++i)
      guarded([&] {
        // The vector already has its full length, so this fills existing places. Nothing is
        // appended, which keeps the helper independent of push, one of the functions under test.
        static_cast<ScriptObject*>(atomPtr(v))->setUintProperty(uint32_t(i), makeIntAtom(elements[i]));
        return kUndefinedAtom;
      });
    return v;
  }
  // The separator is passed explicitly so that the text does not depend on join's default.
  std::string joined(Atom v) { return text(call(v, as3("join"), {str(",")})); }
};

// The clamp of every index argument, seen through slice's start on four
// elements: the result holds the elements from the clamped start on.
TEST_F(VectorBodiesTest, ClampTable) {
  // A negative value has the length added before it is cut to a whole number: -0.5 becomes 3.5 and
  // then 3, and -3.5 becomes 0.5 and then 0. Cutting first would turn -0.5 into 0. What is still
  // below 0 becomes 0, what is past the end becomes 4, and NaN counts as 0.
  const struct {
    double value;
    uint32_t clamped;
  } cases[] = {{-0.5, 3}, {-0.0, 0}, {INFINITY, 4}, {-INFINITY, 0}, {NAN, 0},  {2.7, 2}, {4, 4},
               {5, 4},    {-1, 3},   {-4, 0},       {-5, 0},        {1e10, 4}, {-3.5, 0}};
  for (const auto& kind : kVectorKinds) {
    const Atom v = vector(kind, {1, 2, 3, 4});
    for (const auto& c : cases) {
      EXPECT_EQ(atomToNumber(get(call(v, as3("slice"), {num(c.value)}), "length")), 4 - c.clamped)
          << c.value << (kind.elementClass ? kind.elementClass : "*");
      // The element 4 sits at index 3, so each start up to 3 finds it, and just the start 4, past
      // the end, gives -1. This checks that indexOf clamps the same way as slice.
      EXPECT_EQ(atomToNumber(call(v, as3("indexOf"), {makeIntAtom(4), num(c.value)})),
                c.clamped == 4 ? -1 : 3)
          << c.value;
    }
  }
}

TEST_F(VectorBodiesTest, IndexArgumentsOverAllFourKinds) {
  for (const auto& kind : kVectorKinds) {
    SCOPED_TRACE(kind.elementClass ? kind.elementClass : "*");
    // Builds a new vector per call, since splice changes its receiver and both forms must see the
    // same input.
    const auto v1234 = [&] { return vector(kind, {1, 2, 3, 4}); };
    const struct {
      std::vector<Atom> bounds;
      const char* slice;
    } slices[] = {{{makeIntAtom(-2)}, "3,4"},
                  {{num(-0.5)}, "4"},
                  {{num(NAN)}, "1,2,3,4"},
                  {{makeIntAtom(2), makeIntAtom(100)}, "3,4"},
                  {{makeIntAtom(3), makeIntAtom(1)}, ""},
                  {{}, "1,2,3,4"}};
    for (const auto& c : slices) {
      EXPECT_EQ(joined(call(v1234(), as3("slice"), c.bounds)), c.slice);
      EXPECT_EQ(joined(call(v1234(), "slice", c.bounds)), c.slice) << "through the prototype";
    }
    // The delete count is clamped against what is left after the start. From index 1 three
    // elements remain, so -1 means 3 - 1 = 2 and removes "2,3", and 100 means all three. An
    // undefined count removes none. Start -1 is index 3, where 7 and 8 then take the place of 4.
    const struct {
      std::vector<Atom> args;
      const char* removed;
      const char* left;
    } splices[] = {{{makeIntAtom(1), makeIntAtom(-1)}, "2,3", "1,4"},
                   {{makeIntAtom(1), makeIntAtom(100)}, "2,3,4", "1"},
                   {{makeIntAtom(1), kUndefinedAtom}, "", "1,2,3,4"},
                   {{makeIntAtom(-1), makeIntAtom(1), makeIntAtom(7), makeIntAtom(8)}, "4", "1,2,3,7,8"}};
    for (const auto& c : splices) {
      const Atom v = v1234();
      EXPECT_EQ(joined(call(v, "splice", c.args)), c.removed);
      EXPECT_EQ(joined(v), c.left);
    }
    // -1 as start of indexOf means index 3, so 1 is missed and 4 is found. For lastIndexOf -10 is
    // clamped to 0, so just the first element is looked at: 1 is found and 2 is not.
    const struct {
      const char* function;
      std::vector<Atom> args;
      double found;
    } searches[] = {{"indexOf", {makeIntAtom(3)}, 2},
                    {"indexOf", {makeIntAtom(3), makeIntAtom(10)}, -1},
                    {"indexOf", {makeIntAtom(1), makeIntAtom(-1)}, -1},
                    {"indexOf", {makeIntAtom(4), makeIntAtom(-1)}, 3},
                    {"lastIndexOf", {makeIntAtom(1), makeIntAtom(-10)}, 0},
                    {"lastIndexOf", {makeIntAtom(2), makeIntAtom(-10)}, -1},
                    {"lastIndexOf", {makeIntAtom(4)}, 3},
                    {"lastIndexOf", {makeIntAtom(4), makeIntAtom(2)}, -1}};
    for (const auto& c : searches) {
      EXPECT_EQ(atomToNumber(call(v1234(), as3(c.function), c.args)), c.found) << c.function;
      EXPECT_EQ(atomToNumber(call(v1234(), c.function, c.args)), c.found) << "the prototype " << c.function;
    }
    EXPECT_EQ(atomToNumber(call(v1234(), "lastIndexOf", {makeIntAtom(4), kNullObjectAtom})), 3)
        << "a null fromIndex searches the whole vector";
  }
}

TEST_F(VectorBodiesTest, JoinConcatShiftAndFixedOverAllFourKinds) {
  start(true);
  runMain();
  for (const auto& kind : kVectorKinds) {
    SCOPED_TRACE(kind.elementClass ? kind.elementClass : "*");
    const Atom v = vector(kind, {1, 2, 3});
    EXPECT_EQ(text(call(v, "toString")), "1,2,3");
    EXPECT_EQ(text(call(v, as3("toString"))), "1,2,3");
    // The prototype's join treats null as no separator and uses a comma. The AS3 method two lines
    // further on converts it to text and gives "1null2null3", so the two forms cannot share one
    // check.
    EXPECT_EQ(text(call(v, "join", {kNullObjectAtom})), "1,2,3");
    EXPECT_EQ(text(call(v, "join", {str("-")})), "1-2-3");
    EXPECT_EQ(text(call(v, as3("join"), {kNullObjectAtom})), "1null2null3");
    EXPECT_EQ(text(call(v, "toLocaleString")), "1,2,3");
    EXPECT_EQ(text(call(v, as3("toLocaleString"))), "1,2,3");

    EXPECT_EQ(joined(call(v, as3("concat"), {vector(kind, {4}), vector(kind, {5, 6})})), "1,2,3,4,5,6");
    EXPECT_EQ(joined(call(v, "concat", {vector(kind, {4})})), "1,2,3,4");
    // Null and a wrong type are refused differently: null gives 1009, while an Array, although it
    // has elements, gives 1034.
    EXPECT_EQ(raised([&] { call(v, as3("concat"), {kNullObjectAtom}); }).rfind("TypeError: Error #1009", 0),
              0u);
    EXPECT_EQ(raised([&] { call(v, as3("concat"), {make({})}); }).rfind("TypeError: Error #1034", 0), 0u);
    EXPECT_EQ(joined(v), "1,2,3") << "concat leaves the receiver";

    // These two calls change v, so they must come after the checks that expect "1,2,3". The second
    // call removes 2, because the first has already taken 1.
    EXPECT_EQ(text(call(v, "shift")), "1");
    EXPECT_EQ(text(call(v, as3("shift"))), "2");
    // An empty vector does not throw on shift. What comes back depends on the element kind:
    // undefined, 0 or NaN.
    EXPECT_EQ(text(call(vector(kind, {}), "shift")), kind.emptyShift);
    EXPECT_EQ(joined(call(vector(kind, {1, 2, 3}), as3("reverse"))), "3,2,1");
    EXPECT_EQ(joined(call(vector(kind, {1, 2, 3}), "reverse")), "3,2,1");
    EXPECT_EQ(atomToNumber(call(vector(kind, {1}), "push", {makeIntAtom(2), makeIntAtom(3)})), 3);
    const Atom u = vector(kind, {3});
    EXPECT_EQ(atomToNumber(call(u, "unshift", {makeIntAtom(1), makeIntAtom(2)})), 3);
    EXPECT_EQ(joined(u), "1,2,3");
    EXPECT_EQ(text(call(vector(kind, {1, 2}), "pop")), "2");

    // No elements are given, so the length of 3 counts and the vector shows the default element of
    // its kind: null for the object vector and 0 for the numeric ones.
    const Atom fixed = vector(kind, {}, 3, true);
    EXPECT_EQ(atomToNumber(get(fixed, "length")), 3);
    EXPECT_EQ(get(fixed, "fixed"), kTrueAtom);
    EXPECT_EQ(text(call(fixed, as3("join"), {str(",")})),
              std::string(kind.emptyElement) + "," + kind.emptyElement + "," + kind.emptyElement);
    for (const char* function : {"shift", "push", "pop"}) {
      EXPECT_EQ(raised([&] { call(fixed, function, {makeIntAtom(1)}); }).rfind("RangeError: Error #1126", 0),
                0u)
          << function;
    }
    // lastThrown still holds the error of the loop's last round, the one from pop.
    EXPECT_EQ(text(get(lastThrown, "message")), "Error #1126: Cannot change the length of a fixed Vector.");
    // An empty fixed vector is where both rules meet: it must report that its length is fixed and
    // not return the empty value that a growable one gives.
    EXPECT_EQ(raised([&] { call(vector(kind, {}, 0, true), "shift"); }).rfind("RangeError: Error #1126", 0),
              0u)
        << "before the emptiness test";
    EXPECT_EQ(atomToNumber(get(fixed, "length")), 3) << "a failure leaves the vector as it was";
    EXPECT_EQ(get(call(fixed, "slice"), "fixed"), kFalseAtom) << "results are growable";

    EXPECT_EQ(forInNames(get(vectorClass(kind), "prototype")), "");
  }
}

// What the element kinds add: a null element of Vector.<*> gives nothing to
// toLocaleString but keeps its separator, and NaN is never found.
TEST_F(VectorBodiesTest, LocaleTextSkipsNullsAndNaNIsNeverFound) {
  // Built with a length but no elements, so both places hold null. join writes the word, while
  // toLocaleString leaves it out.
  const Atom nulls = vector(kVectorKinds[0], {}, 2);
  EXPECT_EQ(text(call(nulls, as3("join"), {str(",")})), "null,null");
  EXPECT_EQ(text(call(nulls, "toLocaleString")), ",");
  EXPECT_EQ(text(call(nulls, as3("toLocaleString"))), ",");
  // The NaN is pushed after the 1, so it sits at index 1. The last search, for the 1 at index 0,
  // shows that the searches work on this vector and fail for NaN alone.
  const Atom doubles = vector(kVectorKinds[3], {1});
  call(doubles, as3("push"), {num(NAN)});
  EXPECT_EQ(atomToNumber(call(doubles, as3("indexOf"), {num(NAN)})), -1);
  EXPECT_EQ(atomToNumber(call(doubles, "lastIndexOf", {num(NAN)})), -1);
  EXPECT_EQ(atomToNumber(call(doubles, "indexOf", {makeIntAtom(1)})), 0);
}

// A type application's vectors: constructed through the setters, then
// used through the members they share with Vector.<*>.
TEST_F(VectorBodiesTest, TypeApplicationsShareTheMembersOfTheObjectVector) {
  for (const char* element : {"Array", "String"}) {
    SCOPED_TRACE(element);
    Atom type = global(element);
    const Atom vectors = top->builtinClassAt(kVectorClassId)->asAtom();
    // Applying a type to Vector gives a new class, which is constructed like any other. The type
    // arguments are passed as a count and a pointer to the first.
    const Atom applied = guarded([&] { return top->applyType(vectors, 1, &type); });
    Atom argv[3] = {kUndefinedAtom, core->uintToAtom(2), kTrueAtom};
    const Atom v = guarded([&] { return static_cast<ClassClosure*>(atomPtr(applied))->construct(2, argv); });
    EXPECT_EQ(atomToNumber(get(v, "length")), 2);
    EXPECT_EQ(get(v, "fixed"), kTrueAtom);
    set(v, "fixed", kFalseAtom);
    // Works because the line before has cleared the fixed flag set at construction; a vector still
    // fixed would refuse with 1126.
    EXPECT_EQ(atomToNumber(call(v, as3("push"), {kNullObjectAtom})), 3);
    EXPECT_EQ(text(call(v, as3("join"), {str("-")})), "null-null-null");
    EXPECT_EQ(text(call(v, "toString")), "null,null,null") << "through the prototype";
  }
}

TEST_F(VectorBodiesTest, PrototypeFunctionsRefuseOtherReceivers) {
  const Atom ints = vector(kVectorKinds[1], {1});
  for (const auto& kind : kVectorKinds) {
    auto* f = static_cast<FunctionObject*>(atomPtr(get(get(vectorClass(kind), "prototype"), "toString")));
    EXPECT_EQ(raised([&] { f->callWithReceiver(make({}), 0, nullptr); }), "TypeError: Error #1034");
    // The int vector is a proper receiver for int's own function, so that row is left out, as is
    // the object vector's. The pointer is tested first because a std::string must not be built
    // from null.
    if (kind.elementClass && std::string(kind.elementClass) != "int") {
      EXPECT_EQ(raised([&] { f->callWithReceiver(ints, 0, nullptr); }), "TypeError: Error #1034");
    }
  }
  // A method closure as callback (max of the element, its index and the
  // vector: NaN): no thisObject is fine, a thisObject is TypeError 1510.
  const Atom o = construct("Object");
  const Atom bound = get(global("Math"), "max");
  // NaN counts as false, so both every and some answer false. A callback result taken as true
  // would make both answer true.
  EXPECT_EQ(call(ints, "every", {bound}), kFalseAtom);
  EXPECT_EQ(call(ints, "some", {bound}), kFalseAtom);
  // The closure is already bound to a receiver, so a second one is refused instead of being
  // ignored. A callback that is no function at all fails earlier with a type conversion error.
  EXPECT_EQ(raised([&] { call(ints, "every", {bound, o}); }), "TypeError: Error #1510");
  EXPECT_EQ(raised([&] { call(ints, "every", {makeIntAtom(1)}); }), "TypeError: Error #1034");
  // Just the length is checked, since the callback's NaN has no use as an int element here.
  const Atom mapped = call(ints, "map", {bound});
  EXPECT_EQ(atomToNumber(get(mapped, "length")), 1);
  EXPECT_EQ(atomToNumber(get(call(ints, as3("map"), {bound}), "length")), 1);
}

// ---- XML, XMLList and QName ----

class E4XBodiesTest : public BuiltinBodiesTest {
 protected:
  Atom xml(const char* source) { return construct("XML", {str(source)}); }
  Atom object(std::vector<std::pair<const char*, Atom>> properties) {
    const Atom o = construct("Object");
    for (auto& [name, value] : properties) set(o, name, value);
    return o;
  }
  // The five settings of the class, read through its statics: "0111 7".
  std::string settingsOf(Atom source) {
    // Four digits in the order of the names below, then a blank and the indent: "0111 7" means
    // that ignoreComments alone is off and the indent is 7. The source can be the XML class or a
    // settings object, since both carry the same names.
    std::string out;
    for (const char* name :
         {"ignoreComments", "ignoreProcessingInstructions", "ignoreWhitespace", "prettyPrinting"})
      out += get(source, name) == kTrueAtom ? "1" : "0";
    return out + " " + text(get(source, "prettyIndent"));
  }
};

TEST_F(E4XBodiesTest, XmlSettingsRoundTrip) {
  const Atom cls = global("XML");
  const Atom u = kUndefinedAtom;
  // Each case starts from ignoreComments false and the indent 7.
  const struct {
    const char* label;
    std::vector<Atom> args;  // to AS3 setSettings; public setSettings when the label starts with '*'
    // A function and not a ready object, so the object is made when its row runs. Rows without one
    // pass just their args.
    std::function<Atom()> settingsObject;
    const char* expected;
  } cases[] = {
      {"no argument", {}, nullptr, "1111 2"},
      {"null", {kNullObjectAtom}, nullptr, "1111 2"},
      {"*undefined", {u}, nullptr, "1111 2"},
      {"string switch",
       {},
       [&] {
         return object({{"ignoreComments", str("true")}});
       },
       "0111 7"},
      {"string indent",
       {},
       [&] {
         return object({{"prettyIndent", str("4")}});
       },
       "0111 7"},
      {"indent 4",
       {},
       [&] {
         return object({{"prettyIndent", makeIntAtom(4)}});
       },
       "0111 4"},
      {"one switch and another name",
       {},
       [&] {
         return object({{"ignoreWhitespace", kFalseAtom}, {"other", makeIntAtom(1)}});
       },
       "0101 7"},
      {"empty object", {}, [&] { return object({}); }, "0111 7"},
      {"a number", {makeIntAtom(3)}, nullptr, "0111 7"},
      {"all five",
       {},
       [&] {
         return object({{"ignoreComments", kTrueAtom},
                        {"ignoreProcessingInstructions", kFalseAtom},
                        {"ignoreWhitespace", kFalseAtom},
                        {"prettyPrinting", kFalseAtom},
                        {"prettyIndent", core->doubleToAtom(3.7)}});
       },
       "1000 3"},
  };
  for (const auto& c : cases) {
    // Reset to the defaults, then two settings are changed, so that "nothing changed" shows as
    // "0111 7" and "reset" as "1111 2". Without this a row would start from what the last one
    // left.
    call(cls, as3("setSettings"));
    set(cls, "ignoreComments", kFalseAtom);
    set(cls, "prettyIndent", makeIntAtom(7));
    std::vector<Atom> args = c.args;
    // The expected texts show three outcomes. No argument, null or undefined resets everything. An
    // object changes just the settings it holds with the right type, so the string "4" for the
    // indent is ignored and 3.7 is cut to 3. A number or an empty object changes nothing.
    if (c.settingsObject) args.push_back(c.settingsObject());
    if (c.label[0] == '*') call(cls, "setSettings", args);
    else call(cls, as3("setSettings"), args);
    EXPECT_EQ(settingsOf(cls), c.expected) << c.label;
  }

  // settings reports the current values in a new object each time, and
  // giving it back restores them; defaultSettings never changes.
  call(cls, as3("setSettings"));
  call(cls, as3("setSettings"), {object({{"prettyIndent", makeIntAtom(7)}, {"prettyPrinting", kFalseAtom}})});
  // A snapshot: the later reset of the class must not change it, as passing it back to setSettings
  // then restores "1110 7".
  const Atom saved = call(cls, as3("settings"));
  EXPECT_EQ(settingsOf(saved), "1110 7");
  // Different atoms mean different objects, so changing one result cannot change the next.
  EXPECT_NE(saved, call(cls, as3("settings")));
  EXPECT_EQ(settingsOf(call(cls, as3("defaultSettings"))), "1111 2");
  EXPECT_EQ(settingsOf(call(cls, "defaultSettings")), "1111 2");
  call(cls, "setSettings");
  EXPECT_EQ(settingsOf(cls), "1111 2");
  call(cls, "setSettings", {saved});
  EXPECT_EQ(settingsOf(cls), "1110 7");
  // The public functions act on XML whatever their `this`.
  auto* settings = static_cast<FunctionObject*>(atomPtr(get(cls, "settings")));
  EXPECT_EQ(settingsOf(guarded([&] { return settings->callWithReceiver(construct("Object"), 0, nullptr); })),
            "1110 7");
  call(cls, "setSettings");
}

TEST_F(E4XBodiesTest, PrototypeFunctionsAreHiddenAndSettingsFunctionsAreNot) {
  for (const char* className : {"XML", "XMLList", "QName"})
    EXPECT_EQ(forInNames(prototypeOf(className)), "") << className;
  const std::string onClass = forInNames(global("XML"));
  // Searched for one by one, since the order in which the class lists its names is not part of the
  // check.
  for (const char* name : {"settings ", "setSettings ", "defaultSettings "})
    EXPECT_NE(onClass.find(name), std::string::npos) << name;
  EXPECT_EQ(get(prototypeOf("XML"), "valueOf"), get(prototypeOf("Object"), "valueOf"));
  EXPECT_EQ(get(prototypeOf("XMLList"), "valueOf"), get(prototypeOf("Object"), "valueOf"));
  EXPECT_EQ(get(global("XML"), "length"), makeIntAtom(1));
  EXPECT_EQ(get(global("QName"), "length"), makeIntAtom(2));
}

TEST_F(E4XBodiesTest, XmlPrototypeFunctionsForwardAndCoerce) {
  // The element has a declared prefix p but is itself in no namespace, and it has two children.
  // The checks below use each of these facts.
  const Atom x = xml("<a xmlns:p=\"urn:p\"><b>1</b><c/></a>");
  EXPECT_EQ(text(protoCall("XML", "toXMLString", x)), text(call(x, as3("toXMLString"))));
  EXPECT_EQ(protoCall("XML", "length", x), makeIntAtom(1));
  // The prototype is itself accepted as an XML value, with empty text, so the receiver check must
  // let it through.
  EXPECT_EQ(text(protoCall("XML", "toString", prototypeOf("XML"))), "");
  EXPECT_EQ(protoCall("XML", "hasOwnProperty", prototypeOf("XML"), {str("toString")}), kTrueAtom);
  EXPECT_EQ(call(x, as3("valueOf")), x);
  // The argument count matters: with "p" the prefix is looked up, without an argument the
  // element's own namespace comes back, whose URI is empty, and undefined passed on purpose is a
  // prefix that is not found.
  EXPECT_EQ(text(protoCall("XML", "namespace", x, {str("p")})), "urn:p");
  EXPECT_EQ(text(protoCall("XML", "namespace", x)), "");
  EXPECT_TRUE(atomIsUndefined(protoCall("XML", "namespace", x, {kUndefinedAtom})));

  for (Atom wrong : {construct("Object"), makeIntAtom(3)}) {
    auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("XML"), "length")));
    EXPECT_EQ(raised([&] { f->callWithReceiver(wrong, 0, nullptr); }), "TypeError: Error #1034");
  }
  // A single XML value is not turned into a list: XMLList's functions refuse it with 1034.
  auto* listLength = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("XMLList"), "length")));
  EXPECT_EQ(raised([&] { listLength->callWithReceiver(x, 0, nullptr); }), "TypeError: Error #1034");
  const Atom list = call(x, as3("children"));
  EXPECT_EQ(protoCall("XMLList", "length", list), makeIntAtom(2));
  EXPECT_EQ(call(list, as3("valueOf")), list);
  EXPECT_EQ(text(protoCall("XMLList", "toString", prototypeOf("XMLList"))), "");
  // The list holds two items, and namespace works on a single one, so it fails with 1086. Just the
  // number is searched for, which leaves the error's class open.
  auto* listNamespace = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("XMLList"), "namespace")));
  EXPECT_NE(raised([&] { listNamespace->callWithReceiver(list, 0, nullptr); }).find("#1086"),
            std::string::npos);
}

TEST_F(E4XBodiesTest, QNameTextForm) {
  // A last character from U+E000 to U+F8FF is left out of the printed URI. The strings cover both
  // ends of that range and the neighbours on each side. belowArea is listed unit by unit because a
  // lone surrogate cannot be written as an escape in a string literal.
  const std::u16string privateEnd = u"urn:a\uE000", privateLast = u"urn:a\uF8FF",
                       belowArea = {u'u', u'r', u'n', u':', u'a', char16_t(0xDFFF)},
                       aboveArea = u"urn:a\uF900", onlyMarker = u"\uE000";
  // These characters do not fit in Latin-1, so str() cannot make them.
  auto utf16 = [&](const std::u16string& s) { return core->newStringFromUtf16(s)->asAtom(); };
  const struct {
    Atom uri;
    const char* expected;
  } cases[] = {
      {str(""), "n"},
      {kNullObjectAtom, "*::n"},
      {str("urn:x"), "urn:x::n"},
      {utf16(privateEnd), "urn:a::n"},
      {utf16(privateLast), "urn:a::n"},
      {utf16(onlyMarker), "n"},
  };
  for (const auto& c : cases) {
    // A null namespace is the any-namespace name.
    const Atom ns = atomIsNull(c.uri) ? c.uri : construct("Namespace", {c.uri});
    const Atom q = construct("QName", {ns, str("n")});
    EXPECT_EQ(text(call(q, as3("toString"))), c.expected) << c.expected;
    EXPECT_EQ(text(protoCall("QName", "toString", q)), c.expected) << c.expected;
  }
  const Atom whole = construct("QName", {construct("Namespace", {utf16(belowArea)}), str("n")});
  // Counted instead of compared, because a lone surrogate has no proper UTF-8 text: 5 for "urn:a",
  // 1 for the kept character, 2 for "::" and 1 for "n" make 9. Dropping the character would give
  // 8.
  EXPECT_EQ(atomToString(core, call(whole, as3("toString")))->length(), 9) << "U+DFFF is shown";
  const Atom above = construct("QName", {construct("Namespace", {utf16(aboveArea)}), str("n")});
  EXPECT_EQ(atomToString(core, call(above, as3("toString")))->length(), 9) << "U+F900 is shown";

  EXPECT_EQ(text(protoCall("QName", "toString", prototypeOf("QName"))), "");
  auto* f = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("QName"), "toString")));
  // QName refuses a wrong receiver with 1004, unlike the XML and XMLList functions, which give
  // 1034.
  for (Atom wrong : {construct("Object"), xml("<a/>")})
    EXPECT_EQ(raised([&] { f->callWithReceiver(wrong, 0, nullptr); }), "TypeError: Error #1004");
  const Atom q = construct("QName", {str("n")});
  EXPECT_EQ(call(q, as3("valueOf")), q);
}

// new Namespace(q) and new Namespace(prefix, q) take the URI that the QName
// names: with one argument the prefix is undefined; a QName of the empty URI
// under a non-empty prefix is refused like the empty text.
TEST_F(E4XBodiesTest, NamespacesFromQNamesTakeTheirURI) {
  auto qname = [&](const char* uri) { return construct("QName", {str(uri), str("n")}); };
  // With two arguments an empty URI is accepted under an empty prefix, as the last row shows. The
  // check after the loop is the same call with the prefix "p", and that one is refused.
  const struct {
    std::vector<Atom> args;
    const char* uri;
    const char* prefix;
  } cases[] = {
      {{qname("u")}, "u", "undefined"},
      {{qname("")}, "", "undefined"},
      {{str("p"), qname("u")}, "u", "p"},
      {{str(""), qname("")}, "", ""},
  };
  for (const auto& c : cases) {
    const Atom ns = construct("Namespace", c.args);
    EXPECT_EQ(text(get(ns, "uri")), c.uri) << c.uri << " " << c.prefix;
    EXPECT_EQ(text(get(ns, "prefix")), c.prefix) << c.uri << " " << c.prefix;
  }
  EXPECT_EQ(raised([&] { construct("Namespace", {str("p"), qname("")}); }), "TypeError: Error #1098");
}

// ---- Date ----

class DateBodiesTest : public BuiltinBodiesTest {
 protected:
  // 2000-06-15 10:20:30.400 UTC.
  Atom fixedDate() { return construct("Date", {core->doubleToAtom(961064430400.0)}); }
  // The UTC fields through the accessors: "2000-5-15 10:20:30.400", or "NaN".
  std::string fields(Atom d) {
    // An invalid date has no fields to print, so the time is tested first and the whole text
    // becomes "NaN".
    if (std::isnan(atomToNumber(call(d, as3("getTime"))))) return "NaN";
    std::string out;
    // One separator follows each of the seven fields, the last one being empty. Fields are not
    // padded and months count from 0, so 5 is June and one millisecond past nine prints as ".10".
    const char* separators[] = {"-", "-", " ", ":", ":", ".", ""};
    const char* names[] = {"fullYearUTC", "monthUTC",   "dateUTC",        "hoursUTC",
                           "minutesUTC",  "secondsUTC", "millisecondsUTC"};
    for (int i = 0; i < 7; ++i) out += text(get(d, names[i])) + separators[i];
    return out;
  }
};

TEST_F(DateBodiesTest, SettersForwardExactlyTheArgumentsPassed) {
  const Atom u = kUndefinedAtom;
  auto n = [](int32_t v) { return makeIntAtom(v); };
  // A missing argument and an undefined one differ: setUTCMonth(1) keeps the day, but
  // setUTCMonth(1, undefined) makes the date NaN. A setter that passed on its declared parameters,
  // and not just those given, would therefore spoil every short call. setTime without an argument
  // gives NaN, while the field setters leave the date alone.
  const struct {
    const char* setter;
    std::vector<Atom> args;
    const char* expected;
  } cases[] = {
      {"setUTCFullYear", {}, "2000-5-15 10:20:30.400"},
      {"setUTCFullYear", {n(2001)}, "2001-5-15 10:20:30.400"},
      {"setUTCFullYear", {n(2001), n(0)}, "2001-0-15 10:20:30.400"},
      {"setUTCFullYear", {n(2001), n(0), n(2)}, "2001-0-2 10:20:30.400"},
      {"setUTCMonth", {n(1)}, "2000-1-15 10:20:30.400"},
      {"setUTCMonth", {n(1), u}, "NaN"},
      {"setUTCDate", {n(3)}, "2000-5-3 10:20:30.400"},
      {"setUTCHours", {n(1)}, "2000-5-15 1:20:30.400"},
      {"setUTCHours", {n(1), n(2), n(3), n(4)}, "2000-5-15 1:2:3.4"},
      {"setUTCMinutes", {n(5), n(6)}, "2000-5-15 10:5:6.400"},
      {"setUTCMinutes", {}, "2000-5-15 10:20:30.400"},
      {"setUTCSeconds", {n(7)}, "2000-5-15 10:20:7.400"},
      {"setUTCSeconds", {n(7), u}, "NaN"},
      {"setUTCMilliseconds", {n(9)}, "2000-5-15 10:20:30.9"},
      {"setTime", {}, "NaN"},
      {"setTime", {n(0)}, "1970-0-1 0:0:0.0"},
  };
  for (const auto& c : cases) {
    const Atom viaAs3 = fixedDate();
    call(viaAs3, as3(c.setter), c.args);
    EXPECT_EQ(fields(viaAs3), c.expected) << "AS3::" << c.setter << " with " << c.args.size();
    // A second date, since the first has already been changed. Both forms start from the same time
    // and must end at the same one.
    const Atom viaPrototype = fixedDate();
    protoCall("Date", c.setter, viaPrototype, c.args);
    EXPECT_EQ(fields(viaPrototype), c.expected) << c.setter << " with " << c.args.size();
  }

  // An accessor's setter passes its one value: the other fields stay.
  const struct {
    const char* accessor;
    int32_t value;
    const char* expected;
  } accessors[] = {{"fullYearUTC", 1999, "1999-5-15 10:20:30.400"},
                   {"dateUTC", 3, "2000-5-3 10:20:30.400"},
                   {"minutesUTC", 1, "2000-5-15 10:1:30.400"},
                   {"time", 1999, "1970-0-1 0:0:1.999"}};
  // The time accessor replaces the whole value, so 1999 milliseconds after the start of 1970 gives
  // second 1 and millisecond 999.
  for (const auto& a : accessors) {
    const Atom d = fixedDate();
    set(d, a.accessor, makeIntAtom(a.value));
    EXPECT_EQ(fields(d), a.expected) << a.accessor;
  }
}

TEST_F(DateBodiesTest, PrototypeFunctionsAreHiddenAndCoerceTheirReceiver) {
  EXPECT_EQ(forInNames(prototypeOf("Date")), "");
  EXPECT_EQ(get(global("Date"), "length"), makeIntAtom(7));
  const Atom d = fixedDate();
  EXPECT_EQ(atomToNumber(protoCall("Date", "valueOf", d)), 961064430400.0);
  EXPECT_EQ(atomToNumber(protoCall("Date", "getTime", d)), 961064430400.0);
  // The prototype function is compared with the AS3 method and not with a fixed text, because the
  // text of toString depends on the machine's time zone.
  EXPECT_EQ(text(protoCall("Date", "toUTCString", d)), text(call(d, as3("toUTCString"))));
  EXPECT_EQ(text(protoCall("Date", "toString", d)), text(call(d, as3("toString"))));
  // day and getDay use local time, so here too one form is checked against the other.
  EXPECT_EQ(atomToNumber(get(d, "day")), atomToNumber(call(d, as3("getDay"))));
  auto* getTime = static_cast<FunctionObject*>(atomPtr(get(prototypeOf("Date"), "getTime")));
  EXPECT_EQ(raised([&] { getTime->callWithReceiver(construct("Object"), 0, nullptr); }),
            "TypeError: Error #1034");
}

}  // namespace
}  // namespace velmora::test
