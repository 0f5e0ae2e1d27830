// The typed vectors' class objects on a test top level: type application
// of the common kinds and its errors, `new Vector()`, the coercion by call,
// newVector, and the static natives running the Array bodies on a vector.
#include <gtest/gtest.h>

#include <string>

#include "vm/builtins/VectorClass.h"
#include "vm/builtins/tests/ArrayNativesFixture.h"

namespace velmora::test {
namespace {

// Creates the vector class objects by hand and calls their natives directly. SetUp fills the int
// and uint core slots, then makes five class objects through classOf; the vector slots of the top
// level are filled by creating those objects, not by SetUp. The tests then drive type application
// through apply and coercion through callClass, and turn vectors into text with contents. Failing
// operations run inside raisedBy, which gives back the error's id and arguments.
class VectorClassTest : public ArrayNativesTest {
 protected:
  void SetUp() override {
    ArrayNativesTest::SetUp();
    BuiltinTraits& bt = core->builtinTraits();
    // Type application is tested with the classes in these slots. No line here sets the Number
    // slot, which the tests also read, so ArrayNativesTest::SetUp has to run first.
    top->setCoreClass(kIntCoreClass, makeClass(bt.traits[kBuiltinInt]));
    top->setCoreClass(kUIntCoreClass, makeClass(bt.traits[kBuiltinUint]));
    vectors = classOf<VectorClass>("Vector", kBuiltinVector, sizeof(ObjectVectorObject));
    // The first ObjectVectorClass created takes the Vector.<*> slot, so this one must come before
    // any other of that type.
    anyVectors =
        classOf<ObjectVectorClass>("Vector$object", kBuiltinVectorObject, sizeof(ObjectVectorObject));
    intVectors = classOf<IntVectorClass>("Vector$int", kBuiltinVectorInt, sizeof(IntVectorObject));
    classOf<UIntVectorClass>("Vector$uint", kBuiltinVectorUint, sizeof(UIntVectorObject));
    classOf<DoubleVectorClass>("Vector$double", kBuiltinVectorDouble, sizeof(DoubleVectorObject));
  }
  // A class object of native type C over new class and instance traits.
  template <class C>
  C* classOf(const char* name, uint8_t code, uint32_t instanceSize) {
    // Two sets of traits are needed: these for the vectors, with the builtin code and instance
    // size, and the ones below for the class object itself.
    Traits* itraits = type(name, code, objectT, instanceSize);
    // Sized by C, so that the class object has room for the native fields of C.
    Traits* ctraits = Traits::create(pool, core->builtinTraits().traits[kBuiltinClass], sizeof(C), sizeof(C),
                                     nullptr, kTraitsClass);
    ctraits->setNamespace(core->publicNamespace());
    ctraits->setName(core->internLatin1(name));
    ctraits->itraits = itraits;
    VTable* cvt = link(ctraits, nullptr);
    // Instances inherit from Object's instance vtable; the class vtable must carry this link
    // before the class object is built from it.
    cvt->ivtable = link(itraits, objectClass->instanceVTable());
    return hold(ScriptObject::createSized<C>(cvt, cvt));
  }
  // An empty list passes a count of 0, and the pointer must then not be read.
  Atom apply(std::initializer_list<Atom> types) {
    std::vector<Atom> argv(types);
    return vectors->applyTypeArguments(int32_t(argv.size()), argv.data());
  }
  // Slot 0 of argv is the receiver, here the class itself, and the count leaves it out: one value
  // gives two atoms and a count of 1.
  Atom callClass(ClassClosure* c, std::initializer_list<Atom> values) {
    std::vector<Atom> argv{c->asAtom()};
    argv.insert(argv.end(), values);
    return c->call(int32_t(values.size()), argv.data());
  }
  // The cast is unchecked, so v must be the atom of a typed vector. Elements are read back as
  // atoms, so the text shows what was stored after conversion.
  std::string contents(Atom v) {
    auto* vector = static_cast<VectorBaseObject*>(atomPtr(v));
    std::string out = "len=" + std::to_string(vector->getLength());
    for (uint32_t i = 0; i < vector->getLength(); ++i)
      out += (i ? "," : " ") + show(vector->getUintProperty(i));
    return out;
  }

  VectorClass* vectors = nullptr;
  ObjectVectorClass* anyVectors = nullptr;
  IntVectorClass* intVectors = nullptr;
};

TEST_F(VectorClassTest, RegistersWithTheTopLevel) {
  EXPECT_EQ(top->coreClass(kVectorCoreClass), vectors);
  EXPECT_EQ(top->coreClass(kObjectVectorCoreClass), anyVectors);
  EXPECT_EQ(top->coreClass(kIntVectorCoreClass), intVectors);
  // A second object-vector class does not take the Vector.<*> slot.
  classOf<ObjectVectorClass>("Vector$other", kBuiltinVectorObject, sizeof(ObjectVectorObject));
  EXPECT_EQ(top->coreClass(kObjectVectorCoreClass), anyVectors);
}

TEST_F(VectorClassTest, TypeApplicationOfTheCommonKinds) {
  EXPECT_EQ(apply({top->coreClass(kIntCoreClass)->asAtom()}), intVectors->asAtom());
  EXPECT_EQ(apply({top->coreClass(kUIntCoreClass)->asAtom()}),
            top->coreClass(kUIntVectorCoreClass)->asAtom());
  EXPECT_EQ(apply({top->coreClass(kNumberCoreClass)->asAtom()}),
            top->coreClass(kDoubleVectorCoreClass)->asAtom());
  // Null stands for the element type `*`; undefined is no substitute and raises 1107 in the table
  // below.
  EXPECT_EQ(apply({kNullObjectAtom}), anyVectors->asAtom());

  struct Case {
    const char* name;
    std::function<void()> op;
    int32_t id;
    // Both wrong counts, two types and none, expect "1" here, so this argument does not follow the
    // number of types passed.
    const char* arg2;
  };
  const Atom intClass = top->coreClass(kIntCoreClass)->asAtom();
  const Case cases[] = {
      {"two arguments",
       [&] {
         apply({intClass, intClass});
       },
       1128, "1"},
      {"no argument", [&] { apply({}); }, 1128, "1"},
      {"not an object", [&] { apply({makeIntAtom(3)}); }, 1107, ""},
      {"undefined", [&] { apply({kUndefinedAtom}); }, 1107, ""},
      {"new Vector()", [&] { vectors->construct(0, nullptr); }, 1007, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raised raised = raisedBy(c.op);
    EXPECT_EQ(raised.id, c.id);
    EXPECT_EQ(raised.arg2, c.arg2);
  }
  EXPECT_EQ(raisedBy([&] { apply({intClass, intClass}); }).arg1, "Vector");
}

TEST_F(VectorClassTest, CoercionByCall) {
  // Each element is converted to int: 2.5 is cut to 2 and the string "3" becomes 3.
  EXPECT_EQ(contents(callClass(intVectors, {array("1,2.5,'3")->asAtom()})), "len=3 1,2,3");
  const Raised notObject = raisedBy([&] { callClass(intVectors, {makeIntAtom(5)}); });
  EXPECT_EQ(notObject.id, 1034);
  const Raised two = raisedBy([&] { callClass(intVectors, {kNullObjectAtom, kNullObjectAtom}); });
  EXPECT_EQ(two.id, 1112);
  // The first message argument is the number of values passed, without the receiver.
  EXPECT_EQ(two.arg1, "2");
  IntVectorObject* own = root(intVectors->newVector(2));
  // A vector already of the class comes back as the same object, not a copy.
  EXPECT_EQ(callClass(intVectors, {own->asAtom()}), own->asAtom());
  // Anything else makes a new vector of the class.
  const Atom converted = callClass(intVectors, {array("7.5")->asAtom()});
  EXPECT_EQ(contents(converted), "len=1 7");
  EXPECT_EQ(contents(own->asAtom()), "len=2 0,0");
  EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(converted))->delegate, intVectors->prototypePtr());
}

// The receiver's length is read through its public "length" binding, which
// these test traits lack, so an Array stands in; the real block's vectors
// run them in the builtin library's tests.
TEST_F(VectorClassTest, StaticsRunTheArrayBodies) {
  ArrayObject* a = array("3,1,2");
  std::string seen;
  // argv[1] is the element; logging it shows which elements each native visits and where it stops.
  ScriptObject* f = callback([&](int32_t, Atom* argv) {
    seen += show(argv[1]);
    return booleanAtom(atomToInt32(argv[1]) > 1);
  });
  EXPECT_EQ(intVectors->every(a->asAtom(), f, kNullObjectAtom), 0);
  EXPECT_EQ(intVectors->some(a->asAtom(), f, kNullObjectAtom), 1);
  intVectors->forEach(a->asAtom(), f, kNullObjectAtom);
  // every stops at the first false (3, 1), some at the first true (3), and forEach visits 3, 1, 2:
  // "31" + "3" + "312".
  EXPECT_EQ(seen, "313312");
  // Sorts in place and returns the receiver, so it has to follow the checks that depend on the
  // order 3, 1, 2.
  EXPECT_EQ(intVectors->sort(a->asAtom(), args({})), a->asAtom());
  EXPECT_EQ(show(a->asAtom()), "[1;2;3]");
}

}  // namespace
}  // namespace velmora::test
