// Fixture of the class, function and object creation tests: a core whose
// builtin block is a small written block (Object, Class, Function,
// Vector$object, Vector, IFace, Base, Derived extends Base implements IFace,
// Other, native Array, a method of Base and a function expression, all
// "compiled"), its top level, and the main script's environment and global
// object, as while the main script's initializer runs. Every method call is
// recorded (method id and receiver).
#pragma once

#include <vector>

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/tests/AbcParserFixture.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {

struct RecordedCall {
  int32_t methodId;
  Atom receiver;
  bool operator==(const RecordedCall&) const = default;
};
inline std::vector<RecordedCall> gCreationCalls;

// Class numbers, method numbers and names of the creation block. Script 0
// defines IFace; script 1, the main script, every other class.
struct CreationBlock {
  enum Class : uint32_t {
    kObject,
    kClass,
    kFunction,
    kVectorObject,
    kVector,
    kIFace,
    kBase,
    kDerived,
    kOther,
    kArray,
    kClassCount
  };
  // Class c has instance initializer 2 + 2c and class initializer 3 + 2c.
  static constexpr uint32_t kMainInit = 0;
  static constexpr uint32_t kIFaceScriptInit = 1;
  static constexpr uint32_t iinit(uint32_t c) { return 2 + 2 * c; }
  static constexpr uint32_t cinit(uint32_t c) { return 3 + 2 * c; }
  static constexpr uint32_t kBaseMethod = 2 + 2 * kClassCount;
  static constexpr uint32_t kFunctionExpr = kBaseMethod + 1;
  // A function expression that needs an activation with one slot; the
  // block has a compiled initializer for that activation.
  static constexpr uint32_t kActivationExpr = kFunctionExpr + 1;
  static constexpr uint32_t kMethodCount = kActivationExpr + 1;
  // Multiname indexes: each class's name, Base's method "m".
  static inline uint32_t className[kClassCount] = {};
  static inline uint32_t methodName = 0;

  static std::vector<uint8_t> write() {
    AbcWriter w;
    const uint32_t publicNs = w.ns(22, w.string(""));
    const char* names[kClassCount] = {"Object", "Class", "Function", "Vector$object", "Vector",
                                      "IFace",  "Base",  "Derived",  "Other",         "Array"};
    for (uint32_t c = 0; c < kClassCount; ++c) className[c] = w.qname(publicNs, names[c]);
    methodName = w.qname(publicNs, "m");
    const uint32_t count = w.qname(publicNs, "count");
    for (uint32_t i = 0; i < kMethodCount; ++i) w.method();
    w.methods[kActivationExpr].flags = 0x02;
    w.body({.method = kActivationExpr, .traits = {{.name = count, .kind = 0, .id = 1}}});
    AbcWriter::Script main{.init = kMainInit};
    AbcWriter::Script iface{.init = kIFaceScriptInit};
    for (uint32_t c = 0; c < kClassCount; ++c) {
      AbcWriter::Class cls{.name = className[c],
                           .super = c == kObject || c == kIFace ? 0 : className[kObject],
                           .iinit = iinit(c),
                           .cinit = cinit(c)};
      if (c == kIFace) cls.flags = 0x05;
      if (c == kBase) {
        cls.flags = 0x01;
        cls.traits = {{.name = methodName, .kind = 1, .id = 1, .index = kBaseMethod}};
        cls.classTraits = {{.name = count, .kind = 0, .id = 1}};
      }
      if (c == kDerived) cls.super = className[kBase], cls.interfaces = {className[kIFace]};
      w.addClass(cls);
      AbcWriter::Script& definer = c == kIFace ? iface : main;
      definer.traits.push_back(
          {.name = className[c], .kind = 4, .id = uint32_t(definer.traits.size() + 1), .index = c});
    }
    w.script(iface);
    w.script(main);
    return w.write();
  }
};

// The block as compiled data that outlives every core made over it.
inline CompiledBlock& creationCompiledBlock() {
  static CompiledBlock block = [] {
    std::set<uint32_t> all;
    for (uint32_t i = 0; i < CreationBlock::kMethodCount; ++i) all.insert(i);
    CompiledBlock made(CreationBlock::write(), CreationBlock::kMethodCount, 2, all);
    static std::vector<AotMethodEntry> activationInits(CreationBlock::kMethodCount);
    activationInits[CreationBlock::kActivationExpr] = {&compiledStandIn, nullptr};
    made.descriptor.activationInitTable = {activationInits.data(), CreationBlock::kMethodCount};
    return made;
  }();
  return block;
}

inline ClassClosure* makeArrayClass(VTable* cvtable) {
  return ScriptObject::createSized<ArrayClass>(cvtable, cvtable);
}

class CreationTest : public CoreTest, public AbcParts {
 protected:
  CreationTest() : AbcParts(runtime) {}
  void SetUp() override {
    CoreTest::SetUp();
    gCreationCalls.clear();
    startCore();
  }

  // The builtin block parsed, its top level made and the main script's
  // global object in place.
  void startCore() {
    static const AotNativeMethodEntry noMethods[] = {{nullptr, 0, nullptr, -1}};
    // Array is the one native class: its creator makes an ArrayClass.
    static const AotNativeClassEntry classes[] = {
        {reinterpret_cast<AotFunction>(&makeArrayClass), int32_t(CreationBlock::kArray), sizeof(ArrayClass),
         sizeof(ArrayClass), sizeof(ArrayObject), sizeof(ArrayObject)},
        {nullptr, -1, 0, 0, 0, 0}};
    const BuiltinBlockTables tables{&creationCompiledBlock().descriptor, noMethods, classes,
                                    CreationBlock::kMethodCount, CreationBlock::kClassCount};
    ASSERT_EQ(thrown([&] { core->initBuiltinPool(tables); }), "") << console.out;
    pool = core->builtinPool();
    ASSERT_EQ(thrown([&] { main = preparePool(core, pool, nullptr, top, nullptr); }), "") << console.out;
    global = top->global();
    core->nativeInvoker = [](MethodEnv* env, int32_t, Atom* argv) {
      gCreationCalls.push_back({env->method()->methodId(), argv[0]});
      return kUndefinedAtom;
    };
  }
  // A second core in the same process, after the first one is gone.
  void restartCore() {
    delete core;
    scope.reset();
    delete gc;
    gc = new gc::GC(heap, mode);
    scope.emplace(gc);
    core = new TestCore(gc);
    core->setConsoleStream(&console);
    gCreationCalls.clear();
    top = nullptr;
    startCore();
  }

  // Creates class c as the main script does: its scope stack holds the
  // global object (and the base class, for a class with one).
  ClassClosure* define(uint32_t c, ScriptObject* base = nullptr) {
    Traits* types[] = {mainTraits()};
    const Atom values[] = {global->asAtom()};
    return aotNewClass(main, types, 1, 0, values, base, c);
  }
  // Object, Class and Function, with Function recorded as the top level's.
  void bootstrap() {
    objectClass = define(CreationBlock::kObject);
    classClass = define(CreationBlock::kClass, objectClass);
    functionClass = define(CreationBlock::kFunction, objectClass);
    top->setCoreClass(kFunctionCoreClass, functionClass);
    gCreationCalls.clear();
  }
  Traits* mainTraits() const { return pool->scripts[1]; }
  std::vector<int32_t> calledIds() const {
    std::vector<int32_t> ids;
    for (const RecordedCall& call : gCreationCalls) ids.push_back(call.methodId);
    return ids;
  }
  Atom property(ScriptObject* o, const char* name) {
    return o->getAtomProperty(core->internLatin1(name)->asAtom());
  }
  bool enumerable(ScriptObject* o, const char* name) {
    return o->atomPropertyIsEnumerable(core->internLatin1(name)->asAtom());
  }

  PoolObject* pool = nullptr;
  Toplevel* top = nullptr;
  ScriptMethodEnv* main = nullptr;
  ScriptObject* global = nullptr;
  ClassClosure* objectClass = nullptr;
  ClassClosure* classClass = nullptr;
  ClassClosure* functionClass = nullptr;
};

}  // namespace velmora::test
