// The class objects of Error and of a builtin subclass: calling them
// constructs just as `new` does, Error makes ErrorObjects and a subclass
// instances of its own error type, and a fresh error
// holds null message and name and no trace text without a debugger.
#include <gtest/gtest.h>

#include "vm/builtins/ErrorClass.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/ClassObjectFixture.h"

namespace velmora::test {
namespace {

class ErrorClassTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    finish();
    errorT = type("Error", kBuiltinError, nullptr, sizeof(errors::ErrorObject));
    errorClass = make<errors::ErrorClass>("Error$", errorT);
    typeErrorClass = make<errors::TypeErrorClass>("TypeError$", type("TypeError", kBuiltinOther, errorT));
  }
  template <class C>
  C* make(const char* name, Traits* itraits) {
    Traits* ctraits = hold(Traits::create(pool, nullptr, sizeof(C), sizeof(C), nullptr, kTraitsClass));
    ctraits->setName(core->internLatin1(name));
    ctraits->itraits = itraits;
    VTable* cvt = linked(ctraits, nullptr);
    cvt->ivtable = linked(itraits, nullptr);
    C* made = hold(new (gc) C(cvt));
    gc::rcIncrement(made);
    return made;
  }

  Traits* errorT = nullptr;
  errors::ErrorClass* errorClass = nullptr;
  errors::TypeErrorClass* typeErrorClass = nullptr;
};

TEST_F(ErrorClassTest, CallingConstructsLikeNew) {
  const struct {
    ClassClosure* cls;
    bool typeErrorObject;  // the subclass makes instances of its own type
  } cases[] = {{errorClass, false}, {typeErrorClass, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeErrorObject);
    Atom argv[2] = {kNullObjectAtom, core->internLatin1("m")->asAtom()};
    const Atom called = c.cls->call(1, argv);
    const Atom constructed = c.cls->construct(1, argv);
    ASSERT_TRUE(atomIsObject(called));
    ASSERT_TRUE(atomIsObject(constructed));
    EXPECT_NE(called, constructed);
    for (Atom made : {called, constructed}) {
      auto* object = static_cast<ScriptObject*>(atomPtr(made));
      EXPECT_EQ(object->vtable, c.cls->instanceVTable());
      EXPECT_EQ(object->delegate, c.cls->prototypePtr());
      EXPECT_NE(dynamic_cast<errors::ErrorObject*>(object), nullptr);
      EXPECT_EQ(dynamic_cast<errors::TypeErrorObject*>(object) != nullptr, c.typeErrorObject);
    }
  }
}

// The prototype is a plain object over Object's, made like any plain class's
// prototype: this top level has no Object class, so there is none (the real
// block's Error.prototype: library/builtin/tests/BuiltinBodiesTest.cpp).
TEST_F(ErrorClassTest, FreshErrorHoldsNullFieldsAndNoTrace) {
  EXPECT_EQ(errorClass->prototypePtr(), nullptr);
  Atom argv[1] = {kNullObjectAtom};
  auto* fresh = static_cast<errors::ErrorObject*>(atomPtr(errorClass->construct(0, argv)));
  EXPECT_EQ(fresh->message(), kNullObjectAtom);
  EXPECT_EQ(fresh->name(), kNullObjectAtom);
  EXPECT_EQ(fresh->errorID(), 0);
  EXPECT_EQ(fresh->stackTrace(), nullptr);
  EXPECT_EQ(fresh->getStackTrace(), nullptr);
}

}  // namespace
}  // namespace velmora::test
