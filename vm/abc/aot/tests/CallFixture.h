// Fixture of the compiled-call and call-helper tests: a block whose class C
// has hand-written compiled methods (one per native form, defaults, a rest
// array, `arguments`, a void and a pointer result, a mixed signature, one
// that calls its own name on an E), one native method, a slot and a getter
// holding functions, a subclass D that overrides echoInt and a sealed class
// E whose methods have the getter's name and reenter's name with a Number
// result; a real top level
// with the String, Number and Boolean classes, Array (ArrayFixture.h) and
// MethodClosure; C's vtable linked so that its environments are in the
// block's method table. Errors raised become Raised with all three
// arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vm/abc/AbcParser.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/builtins/tests/ArrayFixture.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {

struct CallRaised {
  ErrorClass errorClass;
  int32_t id;
  std::string arg1, arg2, arg3;
};

// What the fixture's methods saw.
struct CallRecord {
  Atom function = kUndefinedAtom;  // what fnGetter returns
  bool voidRan = false;
  void* stackTopInCallee = nullptr;
  int32_t nativeArgc = -1;
  uint32_t echoIntName = 0;         // the multiname "echoInt" of the fixture's block
  uint32_t reenterName = 0;         // the multiname "reenter"
  ScriptObject* other = nullptr;    // the fixture's E
  MethodEnv* caller = nullptr;      // the environment the tests call from
  Atom reentered = kUndefinedAtom;  // what E's reenter gave C's
};
inline CallRecord gCall;

namespace fixture {

// The argument back, in any native form (int, uint, Boolean, Number,
// String, Object and `*`).
template <class T>
T echo(MethodEnv* env, ScriptObject* self, T a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return a;
}
// a * 100 + b, b = 5 by default.
inline int32_t twoOpt(MethodEnv* env, ScriptObject* self, int32_t a, int32_t b) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return a * 100 + b;
}
inline ArrayObject* rest(MethodEnv* env, ScriptObject* self, int32_t, ArrayObject* extras) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return extras;
}
inline ArrayObject* args(MethodEnv* env, ScriptObject* self, int32_t, ArrayObject* arguments) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return arguments;
}
inline void noResult(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gCall.voidRan = true;
}
inline ScriptObject* self(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return self;
}
// i + u + b + n + length of s + (o is an object ? 1000 : 0) + (a is undefined ? 0 : 10000)
inline double mix(MethodEnv* env, ScriptObject* self, int32_t i, uint32_t u, AotBool b, double n, String* s,
                  Atom o, Atom a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return double(i) + double(u) + b + n + (s ? s->length() : 0) + (atomIsObject(o) ? 1000 : 0) +
         (a == kUndefinedAtom ? 0 : 10000);
}
// The rest Array's length; notes the collector's stack-memory top.
inline int32_t countRest(MethodEnv* env, ScriptObject* self, ArrayObject* extras) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gCall.stackTopInCallee = env->core()->gc()->stackMemoryTop();
  return int32_t(extras->getLength());
}
// Notes the stack-memory top and raises RangeError 1125.
inline void thrower(MethodEnv* env, ScriptObject* self, ArrayObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gCall.stackTopInCallee = env->core()->gc()->stackMemoryTop();
  throwVmError(env->core(), env->toplevel(), ErrorClass::kRangeError, kIndexOutOfRange);
}
inline void setOnly(MethodEnv* env, ScriptObject* self, Atom) { AOT_METHOD_FRAME_CHECKED(env, self); }
// a * 2: D's override of echoInt and E's method fnGetter.
inline int32_t twice(MethodEnv* env, ScriptObject* self, int32_t a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return a * 2;
}
inline Atom fnGetter(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return gCall.function;
}

// Compiled code calling compiled code: echoInt(a) by name plus echoInt(a)
// by method number (0).
inline int32_t relay(MethodEnv* env, ScriptObject* self, int32_t a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const auto values = aotValues<0x17000000>(self, a);
  return aotCallPropertyInt(env, gCall.echoIntName, self, 0x17000000, values.data()) +
         aotCallStaticInt(env, 0, 0x17000000, values.data());
}

// C's reenter(a:int):int, a * 3, calls E's reenter(a:int):Number (a + 0.5)
// by the same name first when a is not 0, as an atom, from the tests'
// caller: the recursion of a method whose call by a name reaches a callee
// that calls the method again, on a receiver of another type.
inline int32_t reenter(MethodEnv* env, ScriptObject* self, int32_t a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (a == 0) return 0;
  gCall.reentered = aotCallPropertyAtom(gCall.caller, gCall.reenterName, gCall.other, 0x17000000,
                                        aotValues<0x17000000>(gCall.other, a).data());
  return a * 3;
}
inline double reenterOther(MethodEnv* env, ScriptObject* self, int32_t a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return a + 0.5;
}

// The native method nat(a:int):int, ignoring extra arguments: a + 1, or
// RangeError 1125 for a = -1 (no compiled body: the late path). Notes the
// count and the collector's stack-memory top.
inline ArgumentSlot natThunk(MethodEnv* env, int32_t argc, ArgumentSlot* area) {
  gCall.nativeArgc = argc;
  gCall.stackTopInCallee = env->core()->gc()->stackMemoryTop();
  const int32_t a = argumentSlotToInt(area[1]);
  if (a == -1) throwVmError(env->core(), env->toplevel(), ErrorClass::kRangeError, kIndexOutOfRange);
  return argumentSlotFromInt(a + 1);
}

}  // namespace fixture

class CallTest : public CoreTest, public TraitsParts, public ClassObjectParts, public ToplevelParts {
 protected:
  CallTest() : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  // Method numbers of the block (also C's method traits, in this order).
  enum Method : uint32_t {
    kEchoInt,
    kEchoUint,
    kEchoBoolean,
    kEchoNumber,
    kEchoString,
    kEchoObject,
    kEchoAny,
    kTwoOpt,
    kRest,
    kArgs,
    kNoResult,
    kSelf,
    kMix,
    kCountRest,
    kThrower,
    kFnGetter,
    kNat,
    kRelay,
    kSetOnly,
    kReenter,
    kSub,
    kTwice,         // D's override of echoInt
    kOtherFn,       // E's method named fnGetter (C's getter)
    kOtherReenter,  // E's reenter
    kMethodCount
  };

  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
    try {
      build();
    } catch (const CallRaised& e) {
      FAIL() << "set-up raised #" << e.id << " " << e.arg1 << " " << e.arg2;
    } catch (const Raised& e) {
      FAIL() << "set-up raised #" << e.id << " " << e.arg1 << " " << e.arg2;
    } catch (const RaisedError& e) {
      FAIL() << "set-up raised #" << e.id << " " << e.arg;
    }
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
  void build() {
    gCall = {};
    core->nativeInvoker = &nativeInvoker;  // the top level's fixture puts a recorder in
    core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass c, int32_t id, String* a1, String* a2,
                            String* a3) {
      auto text = [](String* s) { return s ? std::string(Utf8StringCopy(s).c_str()) : std::string(); };
      throw CallRaised{c, id, text(a1), text(a2), text(a3)};
    };
    const uint32_t cName = block.qname(publicNs, "C");
    auto typeName = [&](const char* n) { return n ? block.qname(publicNs, n) : 0u; };
    const uint32_t tInt = typeName("int"), tUint = typeName("uint"), tBool = typeName("Boolean"),
                   tNumber = typeName("Number"), tString = typeName("String"), tObject = typeName("Object"),
                   tArray = typeName("Array"), tC = typeName("C"), tVoid = typeName("void");
    struct Record {
      const char* name;
      uint32_t ret;
      std::vector<uint32_t> params;
      uint8_t flags;
    };
    const Record records[kMethodCount] = {
        {"echoInt", tInt, {tInt}, 0},
        {"echoUint", tUint, {tUint}, 0},
        {"echoBoolean", tBool, {tBool}, 0},
        {"echoNumber", tNumber, {tNumber}, 0},
        {"echoString", tString, {tString}, 0},
        {"echoObject", tObject, {tObject}, 0},
        {"echoAny", 0, {0}, 0},
        {"twoOpt", tInt, {tInt, tInt}, MethodInfo::HAS_OPTIONAL},
        {"rest", tArray, {tInt}, MethodInfo::NEED_REST},
        {"args", tArray, {tInt}, MethodInfo::NEED_ARGUMENTS},
        {"noResult", tVoid, {}, 0},
        {"self", tC, {}, 0},
        {"mix", tNumber, {tInt, tUint, tBool, tNumber, tString, tObject, 0}, 0},
        {"countRest", tInt, {}, MethodInfo::NEED_REST},
        {"thrower", tVoid, {}, MethodInfo::NEED_REST},
        {"fnGetter", 0, {}, 0},
        {"nat", tInt, {tInt}, MethodInfo::IGNORE_EXTRA_ARGS},
        {"relay", tInt, {tInt}, 0},
        {"setOnly", tVoid, {0}, 0},
        {"reenter", tInt, {tInt}, 0},
        {"sub", 0, {}, 0},
        {"echoInt", tInt, {tInt}, 0},
        {"fnGetter", tInt, {tInt}, 0},
        {"reenter", tNumber, {tInt}, 0},
    };
    const uint32_t defaultFive = 1;  // int pool entry 1
    for (uint32_t i = 0; i < kMethodCount; ++i) {
      const Record& r = records[i];
      nameIndex[i] = block.string(r.name);  // strings go in the block's bytes: before the record
      traitName[i] = block.qname(publicNs, r.name);
      recordAt[i] = block.here();
      block.u30(uint32_t(r.params.size()));
      block.u30(r.ret);
      for (uint32_t p : r.params) block.u30(p);
      block.u30(nameIndex[i]);
      block.u8(r.flags);
      if (r.flags & MethodInfo::HAS_OPTIONAL) block.u30(1), block.u30(defaultFive), block.u8(kConstantInt);
      flags[i] = r.flags;
    }
    slotName = block.qname(publicNs, "fnSlot");
    dynName = block.qname(publicNs, "dyn");
    protoName = block.qname(publicNs, "onProto");
    missingName = block.qname(publicNs, "missing");
    const uint32_t instance = block.instance(cName, 0, 0, {});
    block.u30(kSub + 1);  // every method of C, then the slot
    for (uint32_t i = 0; i < kSub; ++i)
      block.method(traitName[i],
                   i == kFnGetter  ? kTraitGetter
                   : i == kSetOnly ? kTraitSetter
                                   : kTraitMethod,
                   false, i);
    block.slot(slotName, 0, 0);
    // class D extends C { function sub() }
    const uint32_t dName = block.qname(publicNs, "D");
    const uint32_t dInstance = block.instance(dName, cName, 0, {});
    block.u30(2);
    block.method(traitName[kSub], kTraitMethod, false, kSub);
    block.method(traitName[kEchoInt], kTraitMethod, true, kTwice);
    // class E { function fnGetter(a:int):int; function reenter(a:int):Number },
    // sealed, unrelated to C
    const uint32_t eName = block.qname(publicNs, "E");
    const uint32_t eInstance = block.instance(eName, 0, 0, {});
    block.u30(2);
    block.method(traitName[kFnGetter], kTraitMethod, false, kOtherFn);
    block.method(traitName[kReenter], kTraitMethod, false, kOtherReenter);

    prepare(kMethodCount);
    pool->cpoolInt.add(0);
    pool->cpoolInt.add(5);
    pool->intCount = 2;
    arrayClass = hold(makeTestArrayClass(top, pool, abcEnv));
    Traits* arrayT = core->builtinTraits().traits[kBuiltinArray];
    pool->addNamedClass(arrayT->name(), arrayT->ns(), arrayT);  // the declared Array type is the working one
    Traits* closureT = type("MethodClosure", kBuiltinMethodClosure, objectT, sizeof(MethodClosure));
    top->setCoreClass(kMethodClosureCoreClass, makeClass<MethodClosureClass>(closureT));

    classT = declared(cName, instance, objectT);
    classT->setFlag(Traits::kDynamic);
    const AotMethodEntry entries[kMethodCount] = {
        entry(&fixture::echo<int32_t>),
        entry(&fixture::echo<uint32_t>),
        entry(&fixture::echo<AotBool>),
        entry(&fixture::echo<double>),
        entry(&fixture::echo<String*>),
        entry(&fixture::echo<Atom>),
        entry(&fixture::echo<Atom>),
        entry(&fixture::twoOpt),
        entry(&fixture::rest),
        entry(&fixture::args),
        entry(&fixture::noResult),
        entry(&fixture::self),
        entry(&fixture::mix),
        entry(&fixture::countRest),
        entry(&fixture::thrower),
        entry(&fixture::fnGetter),
        {nullptr, nullptr},
        entry(&fixture::relay),
        entry(&fixture::setOnly),
        entry(&fixture::reenter),
        entry(&fixture::echo<Atom>),
        entry(&fixture::twice),
        entry(&fixture::twice),
        entry(&fixture::reenterOther),
    };
    std::copy(entries, entries + kMethodCount, table);
    descriptor.methodTable = {table, kMethodCount};
    pool->descriptor = &descriptor;
    for (uint32_t i = 0; i < kMethodCount; ++i) {
      MethodInfo* m = MethodInfo::create(pool, int32_t(i), pool->at(recordAt[i]), flags[i]);
      pool->methods.add(m);
      if (i == kNat) {
        m->setNativeImpl(&fixture::natThunk, nullptr, 0);
      } else {
        m->setCompiledImpl(aotCompiledThunkFor(&table[i]), table[i].function);
      }
      if (i == kFnGetter) m->setFlags(MethodInfo::IS_GETTER);
      if (i == kSetOnly) m->setFlags(MethodInfo::IS_SETTER);
      if (i < kSub) m->makeMethodOf(classT);
      pool->setMethodNameRef(i, int32_t(nameIndex[i]));
    }
    gCall.echoIntName = traitName[kEchoInt];
    cls = makeClass(classT);
    object = instanceOf(cls);
    caller = cls->instanceVTable()->methodAt(0);
    classD = declared(dName, dInstance, classT);
    pool->methods[kSub]->makeMethodOf(classD);
    pool->methods[kTwice]->makeMethodOf(classD);
    subVTable = hold(link(classD, cls->instanceVTable()));
    classE = declared(eName, eInstance, objectT);
    pool->methods[kOtherFn]->makeMethodOf(classE);
    pool->methods[kOtherReenter]->makeMethodOf(classE);
    other = instanceOf(makeClass(classE));
    gCall.other = other;
    gCall.reenterName = traitName[kReenter];
    gCall.caller = caller;
  }

  template <class F>
  static AotMethodEntry entry(F* function) {
    return {reinterpret_cast<AotFunction>(function), aotEntryAdapter<F>};
  }
  MethodEnv* envOf(Method m) { return abcEnv->methodAt(m); }
  Multiname nameOf(uint32_t mn) {
    Multiname m;
    pool->parseMultiname(mn, m);
    return m;
  }
  // A method closure of method m bound to the object.
  Atom closureOf(Method m) {
    return getBoundMethodClosure(top->coreClass(kMethodClosureCoreClass), envOf(m), object->asAtom())
        ->asAtom();
  }
  template <class F>
  static CallRaised raisedFrom(F f) {
    try {
      f();
    } catch (const CallRaised& e) {
      return e;
    }
    return {ErrorClass::kError, 0, "", "", ""};
  }
  Atom str(std::string_view text) { return core->internLatin1(text)->asAtom(); }
  AotWord word(const void* p) { return argumentSlotFromWord(reinterpret_cast<uintptr_t>(p)); }

  uint32_t recordAt[kMethodCount] = {};
  uint8_t flags[kMethodCount] = {};
  uint32_t traitName[kMethodCount] = {};
  uint32_t nameIndex[kMethodCount] = {};
  uint32_t slotName = 0, dynName = 0, protoName = 0, missingName = 0;
  AotMethodEntry table[kMethodCount] = {};
  AotAbcDescriptor descriptor = {};
  ArrayClass* arrayClass = nullptr;
  Traits* classT = nullptr;
  Traits* classD = nullptr;
  Traits* classE = nullptr;
  VTable* subVTable = nullptr;
  ClassClosure* cls = nullptr;
  ScriptObject* object = nullptr;
  ScriptObject* other = nullptr;  // an E
  MethodEnv* caller = nullptr;
};

}  // namespace velmora::test
