// Class, function and vector-type creation for compiled code: one-time
// preparation per pool (the traits cells), base coercion, coercion to a
// class before it is created (the 1034 names it), function
// expressions sharing their scope type chain, cores one after the other,
// and type application with its element-type cache.
#include <gtest/gtest.h>

#include <string>

#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/tests/CreationFixture.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::test {
namespace {

using B = CreationBlock;

// Two creations of one class share its traits, its trait cells and its scope chains, while each
// makes its own class object and its own instance vtable.
TEST_F(CreationTest, ClassCreatedTwiceReusesItsTraits) {
  bootstrap();
  // Both cells start empty, so the traits read from them after define were put there by the
  // creation.
  EXPECT_EQ(aotClassTraitsCell(main, B::kBase), nullptr);
  EXPECT_EQ(aotInstanceTraitsCell(main, B::kBase), nullptr);
  ClassClosure* first = define(B::kBase, objectClass);
  Traits* c = pool->classes[B::kBase];
  // Kept for the comparison after the second creation. An equal pointer there shows the chain was
  // not built again, which equal contents alone would not show.
  const ScopeTypeChain* classChain = c->declaringScope;
  ASSERT_NE(classChain, nullptr);
  EXPECT_EQ(aotClassTraitsCell(main, B::kBase), c);
  EXPECT_EQ(aotInstanceTraitsCell(main, B::kBase), c->itraits);
  // Class chain [script], reserved Base$; instance chain [script, Base$].
  EXPECT_EQ(classChain->size, 1u);
  EXPECT_EQ(classChain->typeAt(0), mainTraits());
  // The instance chain is one entry longer than the class chain: size 2 against 1, with the class
  // traits at index 1 above the script traits.
  EXPECT_EQ(c->itraits->declaringScope->size, 2u);
  EXPECT_EQ(c->itraits->declaringScope->typeAt(1), c);

  ClassClosure* second = define(B::kBase, objectClass);
  EXPECT_NE(first, second);
  EXPECT_NE(first->instanceVTable(), second->instanceVTable());
  EXPECT_EQ(second->traits(), c);
  EXPECT_EQ(c->declaringScope, classChain) << "prepared once";
  // The initializer runs once for each creation, in creation order, and each run is recorded with
  // the class object it belongs to. Preparation happens once, initialization does not.
  const std::vector<RecordedCall> expected = {{int32_t(B::cinit(B::kBase)), first->asAtom()},
                                              {int32_t(B::cinit(B::kBase)), second->asAtom()}};
  EXPECT_EQ(gCreationCalls, expected);
}

TEST_F(CreationTest, BaseThatIsNotAClassFailsBeforeAnyClassObjectExists) {
  bootstrap();
  // A plain object stands in for the base. It is an object but not a class, so the base coercion
  // has to refuse it with 1034.
  ScriptObject* notAClass = main->newObject(nullptr, 0);
  EXPECT_EQ(thrown([&] { define(B::kBase, notAClass); }), "TypeError: Error #1034");
  EXPECT_TRUE(gCreationCalls.empty()) << "no class initializer ran";
  // The failed attempt must leave the class definable. The empty string from thrown means nothing
  // was raised, and the pointer starts null so that a result proves define returned.
  ClassClosure* made = nullptr;
  EXPECT_EQ(thrown([&] { made = define(B::kBase, objectClass); }), "");
  EXPECT_NE(made, nullptr);
}

// The class a 1034 names, as the test core's catcher sees it.
std::string gCoercionTarget;

// Coercion to a class of the block: before the class is created only null
// and undefined pass, and the 1034 names the value and the class; once it
// is created, its instance passes.
TEST_F(CreationTest, CoercionToAClassNotYetCreatedNamesTheClass) {
  bootstrap();
  // The lambda captures nothing, so the name leaves it through the global. The sixth parameter is
  // the target type's name, and "(none)" keeps a missing name apart from a catcher that did not
  // run.
  core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass, int32_t, String*, String* target, String*) {
    gCoercionTarget = target ? Utf8StringCopy(target).c_str() : "(none)";
  };
  ScriptObject* plain = main->newObject(nullptr, 0);
  // Undefined becomes a null pointer although the class has no traits in its cell yet, so the null
  // check has to come before the cell is needed.
  EXPECT_EQ(aotCoerceToBlockClass(main, B::kBase, kUndefinedAtom), nullptr);
  // Cleared before each failing call, so that a name left by an earlier error cannot satisfy the
  // check.
  gCoercionTarget.clear();
  EXPECT_EQ(thrown([&] { aotCoerceToBlockClass(main, B::kBase, plain->asAtom()); }),
            "TypeError: Error #1034");
  EXPECT_EQ(gCoercionTarget, "Base");
  // Creating the class fills its cell. The instance is made without running its initializer, since
  // the coercion depends on its type and not on its state.
  ScriptObject* instance = define(B::kBase, objectClass)->newInstanceWithoutInitializer();
  EXPECT_EQ(aotCoerceToBlockClass(main, B::kBase, instance->asAtom()), instance);
  gCoercionTarget.clear();
  EXPECT_EQ(thrown([&] { aotCoerceToBlockClass(main, B::kBase, plain->asAtom()); }),
            "TypeError: Error #1034");
  EXPECT_EQ(gCoercionTarget, "Base") << "the created class names itself the same way";
}

// Three functions made from one method are distinct objects, but the scope type chain is built for
// the first and reused by the others.
TEST_F(CreationTest, FunctionExpressionInALoopSharesOneScopeTypeChain) {
  bootstrap();
  EXPECT_EQ(aotFunctionTraitsCell(main, B::kFunctionExpr), nullptr);
  Traits* types[] = {mainTraits()};
  const Atom values[] = {global->asAtom()};
  MethodInfo* method = pool->methods[B::kFunctionExpr];
  FunctionObject* made[3] = {};
  const ScopeTypeChain* chain = nullptr;
  // Iterates by reference so that the made functions land in the array and can be compared after
  // the loop.
  for (FunctionObject*& f : made) {
    f = aotNewFunction(main, types, 1, 0, values, B::kFunctionExpr);
    // The first pass records the chain that aotNewFunction has just set on the method. Later
    // passes compare with that pointer, and each function's own scope must refer to it as well.
    if (!chain) chain = method->declaringScope();
    EXPECT_EQ(method->declaringScope(), chain);
    EXPECT_EQ(f->functionEnvironment()->scope()->scopeTypeChain, chain);
  }
  EXPECT_NE(made[0], made[1]);
  EXPECT_NE(made[1], made[2]);
  // The cell was empty before the loop. It now holds the builtin Function traits, not traits
  // specific to this method.
  EXPECT_EQ(aotFunctionTraitsCell(main, B::kFunctionExpr), core->builtinTraits().traits[kBuiltinFunction]);
  ASSERT_EQ(chain->size, 1u);
  EXPECT_EQ(chain->typeAt(0), mainTraits());
}

// The activation's initializer is created along with the first function object, and creating a
// second function must leave it in place.
TEST_F(CreationTest, FunctionWithAnActivationGetsItsCompiledInitializerOnce) {
  bootstrap();
  MethodInfo* method = pool->methods[B::kActivationExpr];
  Traits* activation = method->activationTraits();
  ASSERT_NE(activation, nullptr);
  // Null here shows that the initializer found below was made by aotNewFunction and not by
  // bootstrap.
  EXPECT_EQ(activation->init, nullptr);
  Traits* types[] = {mainTraits()};
  const Atom values[] = {global->asAtom()};
  aotNewFunction(main, types, 1, 0, values, B::kActivationExpr);
  MethodInfo* init = activation->init;
  ASSERT_NE(init, nullptr);
  // The initializer carries -1 in place of a method id, so code that indexes the pool's methods by
  // id must not be given this one.
  EXPECT_EQ(init->methodId(), -1);
  EXPECT_TRUE(init->hasFlag(MethodInfo::COMPILED));
  EXPECT_EQ(init->declaringTraits(), activation);
  // The activation runs in the function's scope, with the activation's own
  // traits declaring it.
  ASSERT_NE(method->activationScope(), nullptr);
  EXPECT_EQ(method->activationScope()->traits, activation);
  // The activation scope is as deep as the function's own: it differs in the declaring traits, not
  // by an extra entry.
  EXPECT_EQ(method->activationScope()->size, method->declaringScope()->size);
  aotNewFunction(main, types, 1, 0, values, B::kActivationExpr);
  EXPECT_EQ(activation->init, init);
}

// Runs the same definition on two cores in turn. Anything cached outside the core would show up in
// the second round as a filled cell or as traits of the wrong pool.
TEST_F(CreationTest, CoresOneAfterTheOtherDefineTheSameClass) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The first round uses the core the fixture already has, and only the second replaces it.
    if (round == 1) restartCore();
    bootstrap();
    EXPECT_EQ(aotClassTraitsCell(main, B::kBase), nullptr) << "nothing left from an earlier core";
    ClassClosure* base = define(B::kBase, objectClass);
    EXPECT_EQ(aotClassTraitsCell(main, B::kBase), pool->classes[B::kBase]);
    EXPECT_EQ(base->traits(), pool->classes[B::kBase]);
    // The instance traits must belong to the current core's pool. A pointer kept from the first
    // round would fail here.
    EXPECT_EQ(base->instanceVTable()->traits->pool, core->builtinPool());
    // Exactly one initializer call is on record in each round, so the first round's call must not
    // be carried over.
    EXPECT_EQ(calledIds(), std::vector<int32_t>{int32_t(B::cinit(B::kBase))});
  }
}

// Vector's class object in these tests: applying it gives the class that
// the test chose.
inline ClassClosure* gApplyResult = nullptr;
class TestVectorClass final : public ClassClosure {
 public:
  using ClassClosure::ClassClosure;
  // Ignores its arguments, so the test controls the result and whatever is cached must come from
  // the caller, aotApplyType.
  Atom applyTypeArguments(int32_t, Atom*) override { return gApplyResult->asAtom(); }
};
ClassClosure* makeTestVectorClass(VTable* cvtable) {
  // The traits may ask for more bytes than the C++ class has, and the difference is allocated as
  // extra space. The comparison keeps the unsigned subtraction from wrapping when the traits ask
  // for less.
  const size_t total = cvtable->traits->totalSize();
  return new (gc::GC::gcOf(cvtable), total > sizeof(TestVectorClass) ? total - sizeof(TestVectorClass) : 0)
      TestVectorClass(cvtable);
}

// A successful application to one class caches the result's instance traits under that class's
// instance traits. Two arguments, or a factory that is refused, leave the cache empty.
TEST_F(CreationTest, TypeApplicationCachesVectorsOfOneClass) {
  bootstrap();
  // Set before define, because define creates the class object and has to get a TestVectorClass
  // from this creator.
  pool->classes[B::kVector]->nativeClassCreator = &makeTestVectorClass;
  ClassClosure* vector = define(B::kVector, objectClass);
  ClassClosure* base = define(B::kBase, objectClass);
  ClassClosure* other = define(B::kOther, objectClass);
  gApplyResult = other;
  Traits* baseTraits = base->instanceVTable()->traits;

  constexpr AotTypeSignature two = aotSignatureOf<ClassClosure*, ClassClosure*>();
  const auto pair = aotValues<two>(base, base);
  EXPECT_EQ(aotApplyType(main, vector->asAtom(), two, pair.data()), other);
  EXPECT_EQ(aotCachedVectorTraits(main, baseTraits), nullptr) << "two type arguments are not cached";

  constexpr AotTypeSignature one = aotSignatureOf<ClassClosure*>();
  // A null class pointer is a valid single type argument: the application still answers the class
  // and raises nothing.
  const auto none = aotValues<one>(static_cast<ClassClosure*>(nullptr));
  EXPECT_EQ(aotApplyType(main, vector->asAtom(), one, none.data()), other);
  const auto single = aotValues<one>(base);
  EXPECT_EQ(aotApplyType(main, vector->asAtom(), one, single.data()), other);
  // The key is the element's instance traits and the value is the instance traits of the resulting
  // class, not its class traits.
  EXPECT_EQ(aotCachedVectorTraits(main, baseTraits), other->instanceVTable()->traits);

  // Not a Vector factory: nothing cached.
  Traits* otherTraits = other->instanceVTable()->traits;
  // Uses a class that has not been an element type so far. With base the entry cached above would
  // hide whether the failed call stored something.
  const auto ofOther = aotValues<one>(other);
  EXPECT_EQ(thrown([&] { aotApplyType(main, base->asAtom(), one, ofOther.data()); }),
            "TypeError: Error #1127");
  EXPECT_EQ(aotCachedVectorTraits(main, otherTraits), nullptr);
  // An int, a null and the string "Vector" are all refused with 1127. The name of the type does
  // not stand for the type.
  for (Atom factory : {makeIntAtom(3), kNullObjectAtom, core->internLatin1("Vector")->asAtom()}) {
    EXPECT_EQ(thrown([&] { aotApplyType(main, factory, one, single.data()); }), "TypeError: Error #1127");
  }
}

}  // namespace
}  // namespace velmora::test
