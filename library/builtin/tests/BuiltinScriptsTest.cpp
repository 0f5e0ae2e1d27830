// The builtin scripts' initializers on a fresh core: each creates its
// classes in class order and stores them in its global object's slots, with
// the bases, prototypes and constants their generated initializers give;
// and the generated bodies' run-time operations keep the compiled-method
// checks (1009 on a null receiver, 1107 on a slot the object lacks).
#include "library/builtin/BuiltinBlockTables.h"
#include "library/builtin/builtinAbc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotMechanical.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/builtins/VectorClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

namespace b = abc::builtin;

// A core with the real builtin block and its top level, its main script
// run; the other scripts run when one of their classes is first looked up.
class BuiltinScriptsTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    // Errors are raised as their text, so a failure reads as a message.
    core->errorsAsText = true;
    ASSERT_EQ(thrown([&] {
                core->initBuiltinPool(abc::builtin::blockTables());
                main = preparePool(core, core->builtinPool(), nullptr, top, nullptr);
              }),
              "")
        << console.out;
    pool = core->builtinPool();
    // The main script's global exists already, so a lookup would not run
    // its initializer: run it as loading a block does, with atoms.
    ASSERT_EQ(thrown([&] {
                Atom argv[1] = {main->global()->asAtom()};
                main->method()->invoker()(main, 0, argv);
              }),
              "")
        << console.out;
  }

  // The class of id, running its script; "" or the text of what it threw.
  std::string classAt(uint32_t id, ClassClosure*& found) {
    found = nullptr;
    return thrown([&] { found = top->builtinClassAt(id); });
  }
  // The class object stored in a global's slot.
  static ClassClosure* slotClass(ScriptObject* global, uint32_t slotId) {
    const Atom value = global->getSlotAtom(slotId - 1);
    return atomIsObject(value) ? static_cast<ClassClosure*>(atomPtr(value)) : nullptr;
  }
  Atom staticSlot(uint32_t classId, uint32_t slotId) {
    ClassClosure* c = top->builtinClassAt(classId);
    return c ? c->getSlotAtom(slotId - 1) : kUndefinedAtom;
  }

  Toplevel* top = nullptr;
  ScriptMethodEnv* main = nullptr;
  PoolObject* pool = nullptr;
};

TEST_F(BuiltinScriptsTest, EveryScriptCreatesItsClassesWithTheirBases) {
  for (uint32_t id = 0; id < b::kClassCount; ++id) {
    // The specialised vectors are internal to their package: no lookup by
    // name finds them (the main script's test reads their global slots).
    if (id >= kObjectVectorClassId && id <= kDoubleVectorClassId) continue;
    ClassClosure* c = nullptr;
    ASSERT_EQ(classAt(id, c), "") << "class " << id << "\n" << console.out;
    ASSERT_NE(c, nullptr) << "class " << id;
    ASSERT_NE(c->instanceVTable(), nullptr) << "class " << id;
    EXPECT_EQ(c->instanceVTable()->traits, pool->classes[id]->itraits) << "class " << id;
    // Each prototype's delegate is its base class's prototype.
    Traits* base = pool->classes[id]->itraits->base;
    if (!base || !c->prototypePtr()) continue;
    for (uint32_t other = 0; other < b::kClassCount; ++other) {
      if (pool->classes[other]->itraits != base) continue;
      EXPECT_EQ(c->prototypePtr()->delegate, top->builtinClassAt(other)->prototypePtr()) << "class " << id;
    }
  }
}

// Script 5 (the main script) creates its classes in class order into the
// top level's global; Function's registration lets emptyCtor make the
// prototype, a callable function that does nothing.
TEST_F(BuiltinScriptsTest, MainScriptStoresItsClassesInTheGlobal) {
  ClassClosure* object = nullptr;
  ASSERT_EQ(classAt(kObjectClassId, object), "") << console.out;
  ScriptObject* global = top->global();
  const struct {
    uint32_t classId, slotId;
  } rows[] = {
      {kObjectClassId, b::slot::script5_Object},     {kClassClassId, b::slot::script5_Class},
      {kFunctionClassId, b::slot::script5_Function}, {kArrayClassId, b::slot::script5_Array},
      {kVectorClassId, b::slot::script5_Vector},     {kMethodClosureClassId, b::slot::script5_MethodClosure}};
  for (const auto& row : rows) {
    EXPECT_EQ(slotClass(global, row.slotId), top->builtinClassAt(row.classId)) << "class " << row.classId;
  }
  const uint32_t vectorSlots[] = {b::slot::script5_Vector_object, b::slot::script5_Vector_int,
                                  b::slot::script5_Vector_uint, b::slot::script5_Vector_double};
  for (uint32_t i = 0; i < 4; ++i) {
    ClassClosure* vector = slotClass(global, vectorSlots[i]);
    ASSERT_NE(vector, nullptr) << "vector " << i;
    EXPECT_EQ(vector->instanceVTable()->traits, pool->classes[kObjectVectorClassId + i]->itraits)
        << "vector " << i;
  }
  auto* function = dynamic_cast<FunctionClass*>(top->builtinClassAt(kFunctionClassId));
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(top->coreClass(kFunctionCoreClass), function);
  auto* prototype = dynamic_cast<FunctionObject*>(function->prototypePtr());
  ASSERT_NE(prototype, nullptr) << "Function.prototype is a function";
  Atom result = 0;
  ASSERT_EQ(thrown([&] { result = prototype->callWithReceiver(kUndefinedAtom, 0, nullptr); }), "");
  EXPECT_EQ(result, kUndefinedAtom);
  FunctionObject* another = nullptr;
  ASSERT_EQ(thrown([&] { another = function->createEmptyFunction(); }), "");
  EXPECT_NE(another, prototype) << "each call of emptyCtor makes a new function";
}

// The main script makes the vector classes of their native types; applying
// another element class makes its object-vector class once, over the shared
// prototype of Vector.<*>, and its vectors coerce to the element class.
TEST_F(BuiltinScriptsTest, VectorTypeApplicationMakesOneClassPerElementType) {
  ClassClosure* found = nullptr;
  ASSERT_EQ(classAt(kVectorClassId, found), "") << console.out;
  auto* vectors = dynamic_cast<VectorClass*>(found);
  ASSERT_NE(vectors, nullptr);
  auto* any = dynamic_cast<ObjectVectorClass*>(top->coreClass(kObjectVectorCoreClass));
  ASSERT_NE(any, nullptr);
  EXPECT_NE(dynamic_cast<IntVectorClass*>(top->coreClass(kIntVectorCoreClass)), nullptr);
  EXPECT_NE(dynamic_cast<UIntVectorClass*>(top->coreClass(kUIntVectorCoreClass)), nullptr);
  EXPECT_NE(dynamic_cast<DoubleVectorClass*>(top->coreClass(kDoubleVectorCoreClass)), nullptr);

  ClassClosure* arrays = nullptr;
  ASSERT_EQ(classAt(kArrayClassId, arrays), "") << console.out;
  Atom type = arrays->asAtom();
  Atom applied = 0, again = 0;
  ASSERT_EQ(thrown([&] {
              applied = vectors->applyTypeArguments(1, &type);
              again = vectors->applyTypeArguments(1, &type);
            }),
            "")
      << console.out;
  EXPECT_EQ(applied, again);
  auto* ofArrays = static_cast<ObjectVectorClass*>(atomPtr(applied));
  EXPECT_NE(ofArrays, any);
  EXPECT_EQ(ofArrays->elementType(), arrays);
  EXPECT_EQ(ofArrays->prototypePtr(), any->prototypePtr());
  EXPECT_EQ(text(ofArrays->instanceVTable()->traits->name()), "Vector.<Array>");
  ObjectVectorObject* v = nullptr;
  ASSERT_EQ(thrown([&] { v = vectors->newVector(arrays, 2); }), "");
  EXPECT_EQ(v->vtable, ofArrays->instanceVTable());
  EXPECT_EQ(v->getUintProperty(1), kNullObjectAtom);
  EXPECT_NE(thrown([&] { v->setUintProperty(0, makeIntAtom(1)); }).find("1034"), std::string::npos);
}

TEST_F(BuiltinScriptsTest, ClassInitializersStoreTheirConstants) {
  const struct {
    uint32_t classId, slotId;
    double value;
  } rows[] = {{kMathClassId, b::slot::Math_static_PI, M_PI},
              {kMathClassId, b::slot::Math_static_E, M_E},
              {kMathClassId, b::slot::Math_static_SQRT1_2, M_SQRT1_2},
              {kMathClassId, b::slot::Math_static_NegInfinity, -INFINITY},  // private: stored by slot only
              {kUintClassId, b::slot::uint_static_MAX_VALUE, 4294967295.0},
              {kIntClassId, b::slot::int_static_MIN_VALUE, -2147483648.0}};
  for (const auto& row : rows) {
    Atom value = kUndefinedAtom;
    ASSERT_EQ(thrown([&] { value = staticSlot(row.classId, row.slotId); }), "") << console.out;
    EXPECT_EQ(atomToNumber(value), row.value) << "class " << row.classId << " slot " << row.slotId;
  }
}

// Error's errorID getter is a generated slot read of an int slot.
TEST_F(BuiltinScriptsTest, GeneratedGetterReadsItsSlot) {
  ClassClosure* error = nullptr;
  ASSERT_EQ(classAt(kErrorClassId, error), "") << console.out;
  auto* made = errors::ErrorObject::create(error->instanceVTable(), error->prototypePtr());
  made->coerceAndSetSlotAtom(b::slot::Error__errorID - 1, core->intToAtom(1234));
  int32_t id = 0;
  ASSERT_EQ(thrown([&] { id = b::Methods::Error_get_errorID(error->vtable->init, made); }), "");
  EXPECT_EQ(id, 1234);
  EXPECT_EQ(thrown([&] {
              b::Methods::Error_get_errorID(error->vtable->init, nullptr);
            }).rfind("TypeError: Error #1009", 0),
            0u);
}

// The operations behind generated bodies, entered as a generated body would
// be, with receivers that are missing or lack the slot.
TEST_F(BuiltinScriptsTest, MechanicalOperationsCheckTheirReceiver) {
  ClassClosure* math = nullptr;
  ASSERT_EQ(classAt(kMathClassId, math), "") << console.out;
  MethodEnv* env = math->vtable->init;
  ASSERT_NE(env, nullptr);
  const uint32_t mathSlots = math->traits()->getTraitsBindings()->slotCount;
  const AotWord mathWord = argumentSlotFromWord(reinterpret_cast<uintptr_t>(math));
  const AotWord nullWord = argumentSlotFromWord(0);
  const AotWord nullAtom = argumentSlotFromWord(kNullObjectAtom);
  const AotScriptClassInit pastTheBlock = {b::kClassCount, 1};
  const struct {
    const char* what;
    std::function<void()> run;
    const char* error;
  } cases[] = {
      {"get from null", [&] { aotMechanicalGetSlot(env, nullWord, 1, AotNativeKind::kNumber); },
       "TypeError: Error #1009"},
      {"get from null atom", [&] { aotMechanicalGetSlot(env, nullAtom, 1, AotNativeKind::kNumber); },
       "TypeError: Error #1009"},
      {"set on null", [&] { aotMechanicalSetSlot(env, nullWord, 1, AotNativeKind::kNumber, 0); },
       "TypeError: Error #1009"},
      {"slot past the end",
       [&] { aotMechanicalGetSlot(env, mathWord, mathSlots + 1, AotNativeKind::kNumber); },
       "VerifyError: Error #1107"},
      {"slot id 0", [&] { aotMechanicalSetSlot(env, mathWord, 0, AotNativeKind::kNumber, 0); },
       "VerifyError: Error #1107"},
      {"constants on null", [&] { aotMechanicalStoreConstants(env, nullptr, nullptr, 0); },
       "TypeError: Error #1009"},
      {"super of null", [&] { aotMechanicalConstructSuper(env, nullWord, AotNativeKind::kPointer); },
       "TypeError: Error #1009"},
      {"super of undefined",
       [&] { aotMechanicalConstructSuper(env, argumentSlotFromWord(kUndefinedAtom), AotNativeKind::kAtom); },
       "TypeError: Error #1009"},
      {"script without global", [&] { aotMechanicalInitScript(env, nullptr, nullptr, 0); },
       "TypeError: Error #1009"},
      {"class past the block", [&] { aotMechanicalInitScript(env, top->global(), &pastTheBlock, 1); },
       "VerifyError: Error #1107"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(thrown(c.run).rfind(c.error, 0), 0u) << c.what << ": " << thrown(c.run);

  // A Number slot written and read back through the kind conversions.
  const uint32_t pi = b::slot::Math_static_PI;
  ASSERT_EQ(
      thrown([&] { aotMechanicalSetSlot(env, mathWord, pi, AotNativeKind::kInt, argumentSlotFromInt(-3)); }),
      "");
  AotWord read = 0;
  ASSERT_EQ(thrown([&] { read = aotMechanicalGetSlot(env, mathWord, pi, AotNativeKind::kNumber); }), "");
  EXPECT_EQ(argumentSlotToDouble(read), -3.0);
  ASSERT_EQ(thrown([&] {
              read =
                  aotMechanicalGetSlot(env, argumentSlotFromWord(math->asAtom()), pi, AotNativeKind::kAtom);
            }),
            "");
  EXPECT_EQ(atomToNumber(Atom(read)), -3.0) << "an untyped receiver and an untyped result";
}

}  // namespace
}  // namespace velmora::test
