// Function objects: the receiver rule of call and Function.call, apply's
// argument forms, construction's result rule and first prototype, the text
// form, the length and the Function class's refusal of a body as text.
#include "vm/core/tests/FunctionFixture.h"

#include "vm/builtins/ObjectClass.h"
#include "vm/core/strings/String.h"

namespace velmora::test {
namespace {

using FunctionObjectTest = FunctionTest;

// Each receiver goes through both entry points: callWithReceiver takes it as its own parameter,
// while call reads it from argv[0], with argc counting just the arguments after it. Null and
// undefined must both arrive as globalObject, the object startFunctions puts in scope entry 0, and
// another object must arrive unchanged.
TEST_F(FunctionObjectTest, NullAndUndefinedReceiversBecomeTheDefiningGlobal) {
  FunctionObject* f = function();
  ScriptObject* other = instance();
  const Atom one = makeIntAtom(1);
  for (Atom receiver : {kNullObjectAtom, kUndefinedAtom, other->asAtom()}) {
    const Atom expected = receiver == other->asAtom() ? receiver : globalObject->asAtom();
    f->callWithReceiver(receiver, 1, &one);
    // The native stores its first slot as it receives it, so or-ing in kObjectType makes the value
    // comparable with a tagged object atom whether or not the slot carried the tag.
    EXPECT_EQ(gRecorded.receiver | kObjectType, expected);
    Atom argv[2] = {receiver, one};
    f->call(1, argv);
    EXPECT_EQ(gRecorded.receiver | kObjectType, expected);
  }
  // The method declares a, b = null and a rest, so a is the one required argument and a call with
  // none raises 1063.
  EXPECT_EQ(raised([&] { f->callWithReceiver(kNullObjectAtom, 0, nullptr); }).id, 1063);
}

TEST_F(FunctionObjectTest, ApplyTakesNothingOrAnArrayOfArguments) {
  FunctionObject* f = function();
  ClassClosure* arrayClass = makeClass("Array", kBuiltinArray);
  // This array is a plain instance of a class marked kBuiltinArray, so the test has to write its
  // length and elements itself. With length 2 and elements 10 and 11, apply must pass argc 2 and
  // those two values in index order.
  ScriptObject* array = createPlainInstance(arrayClass);
  array->setAtomProperty(core->internLatin1("length")->asAtom(), makeIntAtom(2));
  array->setUintProperty(0, makeIntAtom(10));
  array->setUintProperty(1, makeIntAtom(11));
  const Atom receiver = instance()->asAtom();
  gRecorded.result = makeIntAtom(5);
  // A null argument array means no arguments, which the method's required a turns into 1063. That
  // error shows the call got as far as the argument count check, unlike the string below, which is
  // refused as an argument list with 1116.
  EXPECT_EQ(raised([&] { f->apply(receiver, kNullObjectAtom); }).id, 1063);  // m needs one argument
  EXPECT_EQ(f->apply(receiver, array->asAtom()), makeIntAtom(5));
  EXPECT_EQ(gRecorded.argc, 2);
  EXPECT_EQ(gRecorded.args, (std::vector<Atom>{makeIntAtom(10), makeIntAtom(11)}));
  EXPECT_EQ(raised([&] { f->apply(receiver, core->internLatin1("1,2")->asAtom()); }).id, 1116);
}

TEST_F(FunctionObjectTest, ConstructKeepsObjectAndNullResultsOnly) {
  FunctionObject* f = function();
  // This check has to come before the first construct: the prototype starts undefined and is
  // Object's prototype once the loop has run.
  EXPECT_EQ(f->getPrototype(), kUndefinedAtom);
  ScriptObject* made = instance();
  // replaced is true where construct must hand back what the body returned instead of the new
  // object. Null counts as such a result, while 3, undefined and the string "s" are dropped in
  // favour of the new object.
  struct Case {
    Atom result;
    bool replaced;
  } cases[] = {{made->asAtom(), true},
               {kNullObjectAtom, true},
               {makeIntAtom(3), false},
               {kUndefinedAtom, false},
               {core->internLatin1("s")->asAtom(), false}};
  const Atom one = makeIntAtom(1);
  for (const Case& k : cases) {
    gRecorded.result = k.result;
    Atom argv[2] = {kUndefinedAtom, one};
    const Atom result = f->construct(1, argv);
    if (k.replaced) {
      EXPECT_EQ(result, k.result);
      continue;
    }
    ASSERT_TRUE(atomIsObject(result));
    auto* fresh = static_cast<ScriptObject*>(atomPtr(result));
    EXPECT_EQ(fresh->delegate, objectClass->prototypePtr());
    // The body ran with the new object as its receiver, although argv[0] held undefined; construct
    // does not use the global fallback that call applies.
    EXPECT_EQ(gRecorded.receiver | kObjectType, result);
  }
  EXPECT_EQ(f->getPrototype(), objectClass->getPrototype());
}

TEST_F(FunctionObjectTest, TextLengthAndIdentity) {
  FunctionObject* f = function();
  EXPECT_EQ(std::string(Utf8StringCopy(f->toString()).c_str()),
            "[object Function-" + std::to_string(method->methodId()) + "]");
  // The length is 2 for a and b: the optional parameter is counted and the rest is not.
  EXPECT_EQ(f->length(), 2);
  EXPECT_FALSE(f->isMethodClosure());
  EXPECT_EQ(f->functionEnvironment(), env);
}

TEST_F(FunctionObjectTest, FunctionClassMakesEmptyFunctionsAndRefusesBodies) {
  FunctionObject* empty = function();
  FunctionClass* fc = functionClass(empty);
  EXPECT_EQ(fc->getPrototype(), empty->asAtom());
  Atom argv[2] = {fc->asAtom(), core->internLatin1("return 1")->asAtom()};
  // With argc 0 the class runs emptyCtor, whose native returns the prepared function, so the
  // result is that same object. With argc 1 the text in argv[1] counts as a body, and both
  // construct and call raise 1066.
  EXPECT_EQ(fc->construct(0, argv), empty->asAtom());
  EXPECT_EQ(raised([&] { fc->construct(1, argv); }).id, 1066);
  EXPECT_EQ(raised([&] { fc->call(1, argv); }).id, 1066);
  ClassClosure* classClass = makeClass("Class", kBuiltinClass);
  // Class needs its prototype before completeBootstrap runs, since objectClass's delegate is
  // expected to be that prototype afterwards. The function prototype and the global object are
  // linked to Object's prototype instead.
  classClass->createVanillaPrototype(objectClass);
  fc->completeBootstrap(objectClass, classClass, globalObject);
  EXPECT_EQ(empty->delegate, objectClass->prototypePtr());
  EXPECT_EQ(globalObject->delegate, objectClass->prototypePtr());
  EXPECT_EQ(objectClass->delegate, classClass->prototypePtr());
}

}  // namespace
}  // namespace velmora::test
