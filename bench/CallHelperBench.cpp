// A call by name through the call helper (the caller's call site, else the
// name, binding and plan the pool keeps, and the entry adapter) against a
// direct C++ call of the same compiled method, in one run; beside it a slot
// read and write through the property helpers and a read through the keyed
// helper with a String key, the paths that share the call helper's name and
// binding work, and a read by run-time name. The ratio at the end is the
// call by name over the direct call.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "bench/BenchRuntime.h"
#include "bench/RatioReporter.h"
#include "gc/roots/GCRoot.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotKeyedHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsReader.h"
#include "vm/core/traits/VTable.h"

namespace {

using namespace velmora;

__attribute__((noinline)) int32_t addOne(MethodEnv*, ScriptObject*, int32_t a) { return a + 1; }
// The same body keeping the compiled-method convention: its frame record
// linked for the call, the receiver and the native stack checked.
__attribute__((noinline)) int32_t addOneInFrame(MethodEnv* env, ScriptObject* self, int32_t a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return a + 1;
}

// A block with class C { function addOne(a:int):int; var count:int } with
// addOne bound to the compiled function, an instance of C and the
// environment of a caller in the block.
struct CallRuntime {
  CallRuntime() { build(); }
  ~CallRuntime() {
    root.reset();
    delete pool;
  }

  void u30(uint32_t v) {
    do {
      const uint8_t low = v & 0x7F;
      v >>= 7;
      bytes.push_back(v ? low | 0x80 : low);
    } while (v);
  }
  uint32_t string(const char* text) {
    strings.push_back(uint32_t(bytes.size()));
    const std::string s(text);
    u30(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return uint32_t(strings.size() - 1);
  }
  uint32_t qname(const char* text) {
    const uint32_t s = string(text);
    names.push_back(uint32_t(bytes.size()));
    bytes.push_back(kMultinameQName);
    u30(1);
    u30(s);
    return uint32_t(names.size() - 1);
  }
  // A run-time name in the public namespace set (namespace set 1).
  uint32_t runtimeName() {
    names.push_back(uint32_t(bytes.size()));
    bytes.push_back(kMultinameMultinameL);
    u30(1);
    return uint32_t(names.size() - 1);
  }

  void build() {
    const uint32_t cName = qname("C"), intName = qname("int"), methodName = qname("addOne");
    const uint32_t methodString = string("addOne");
    slotName = qname("count");
    keyName = runtimeName();
    const uint32_t record = uint32_t(bytes.size());
    u30(1), u30(intName), u30(intName), u30(methodString), bytes.push_back(0);
    const uint32_t instance = uint32_t(bytes.size());
    u30(cName), u30(0), bytes.push_back(0), u30(0), u30(0);  // name, super, flags, interfaces, init
    u30(2), u30(methodName), bytes.push_back(kTraitMethod), u30(0), u30(0);
    u30(slotName), bytes.push_back(kTraitSlot), u30(0), u30(intName), u30(0);
    callName = methodName;

    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(bytes.data(), uint32_t(bytes.size()));
    pool = PoolObject::create(core, buffer, 0, 0);
    pool->allocateStringTable(uint32_t(strings.size()));
    for (uint32_t i = 1; i < strings.size(); ++i) pool->setStringPosition(i, strings[i]);
    for (uint32_t offset : names) pool->multinameOffsets.add(offset);
    pool->cpoolNs.add(nullptr);
    Namespace* pub = core->publicNamespace();
    gc::rcIncrement(pub);
    pool->cpoolNs.add(pub);
    NamespaceSet* publicSet = keep(NamespaceSet::create(gc, 1));
    publicSet->initAt(0, pub);
    publicSet->markContainsUnnamedPublic();
    pool->cpoolNsSet.add(nullptr);
    pool->cpoolNsSet.add(publicSet);

    BuiltinTraits& bt = core->builtinTraits();
    auto type = [&](const char* name, uint8_t code, Traits* base) {
      Traits* t =
          Traits::create(pool, base, sizeof(ScriptObject), sizeof(ScriptObject), nullptr, kTraitsInstance);
      t->builtinType = code;
      t->setNamespace(pub);
      t->setName(core->internLatin1(name));
      pool->addNamedClass(t->name(), pub, t);
      return keep(t);
    };
    Traits* objectT = bt.traits[kBuiltinObject] = type("Object", kBuiltinObject, nullptr);
    bt.traits[kBuiltinClass] = type("Class", kBuiltinClass, objectT);
    bt.traits[kBuiltinInt] = type("int", kBuiltinInt, objectT);
    abcEnv = keep(AbcEnv::create(gc, pool, nullptr, nullptr, 1));
    top = keep(core->createToplevel(nullptr));

    Traits* c = keep(Traits::create(pool, objectT, sizeof(ScriptObject), sizeof(ScriptObject),
                                    pool->at(instance), kTraitsInstance));
    c->setNamespace(pub);
    c->setName(core->internLatin1("C"));
    pool->addNamedClass(c->name(), pub, c);

    table[0] = {reinterpret_cast<AotFunction>(&addOne), aotEntryAdapter<decltype(addOne)>};
    descriptor.methodTable = {table, 1};
    pool->descriptor = &descriptor;
    MethodInfo* m = MethodInfo::create(pool, 0, pool->at(record), 0);
    pool->methods.add(m);
    m->setCompiledImpl(&aotCompiledThunk, table[0].function);
    m->makeMethodOf(c);

    VTable* objectVt = keep(VTable::create(gc, objectT, nullptr, top));
    objectVt->resolve(
        ScopeChain::create(gc, objectVt, abcEnv, ScopeTypeChain::createEmpty(gc, objectT), nullptr, nullptr));
    vtable = keep(VTable::create(gc, c, objectVt, top));
    vtable->resolve(
        ScopeChain::create(gc, vtable, abcEnv, ScopeTypeChain::createEmpty(gc, c), nullptr, nullptr));
    object = keep(ScriptObject::createPlain(vtable, nullptr));
    gc::rcIncrement(object);
    caller = abcEnv->methodAt(0);
    root.emplace(gc, kept, sizeof kept);
  }
  template <class T>
  T* keep(T* p) {
    kept[count++] = p;
    return p;
  }

  bench::Runtime runtime;
  gc::GC* gc = runtime.gc;
  bench::BenchCore* core = runtime.core;
  std::vector<uint8_t> bytes{0x10, 0x00, 0x2E, 0x00};
  std::vector<uint32_t> strings{0}, names{0};
  PoolObject* pool = nullptr;
  AbcEnv* abcEnv = nullptr;
  Toplevel* top = nullptr;
  VTable* vtable = nullptr;
  ScriptObject* object = nullptr;
  MethodEnv* caller = nullptr;
  uint32_t callName = 0, slotName = 0, keyName = 0;
  AotMethodEntry table[1] = {};
  AotAbcDescriptor descriptor = {};
  void* kept[16] = {};
  uint32_t count = 0;
  std::optional<gc::GCRoot> root;
};

// A direct call of the compiled function, without and with its frame record.
template <int32_t (*Callee)(MethodEnv*, ScriptObject*, int32_t)>
void directCompiledCall(benchmark::State& state) {
  CallRuntime r;
  int32_t value = 0;
  for (auto _ : state) {
    value = Callee(r.caller, r.object, value);
    benchmark::DoNotOptimize(value);
  }
}
void BM_DirectCompiledCall(benchmark::State& state) { directCompiledCall<&addOne>(state); }
BENCHMARK(BM_DirectCompiledCall);
void BM_DirectCompiledCallInFrame(benchmark::State& state) { directCompiledCall<&addOneInFrame>(state); }
BENCHMARK(BM_DirectCompiledCallInFrame);

void BM_CallPropertyThroughHelper(benchmark::State& state) {
  CallRuntime r;
  int32_t value = 0;
  for (auto _ : state) {
    const auto values = aotValues<0x17000000>(r.object, value);
    value = aotCallPropertyInt(r.caller, r.callName, r.object, 0x17000000, values.data());
    benchmark::DoNotOptimize(value);
  }
  if (value != int32_t(state.iterations())) state.SkipWithError("the helper gave a wrong result");
}
BENCHMARK(BM_CallPropertyThroughHelper);

void BM_GetPropertyThroughHelper(benchmark::State& state) {
  CallRuntime r;
  aotSetPropertyInt(r.caller, r.slotName, r.object, 7);
  int32_t sum = 0;
  for (auto _ : state) {
    sum += aotGetPropertyInt(r.caller, r.slotName, r.object);
    benchmark::DoNotOptimize(sum);
  }
  if (sum != 7 * int32_t(state.iterations())) state.SkipWithError("the helper gave a wrong result");
}
BENCHMARK(BM_GetPropertyThroughHelper);

void BM_SetPropertyThroughHelper(benchmark::State& state) {
  CallRuntime r;
  int32_t value = 0;
  for (auto _ : state) aotSetPropertyInt(r.caller, r.slotName, r.object, ++value);
  if (aotGetPropertyInt(r.caller, r.slotName, r.object) != value)
    state.SkipWithError("the helper stored a wrong value");
}
BENCHMARK(BM_SetPropertyThroughHelper);

// The slot (holding 7) read by the name "count" through read(runtime, name)
// on every iteration.
template <class Read>
void slotReadByName(benchmark::State& state, Read read) {
  CallRuntime r;
  aotSetPropertyInt(r.caller, r.slotName, r.object, 7);
  String* name = r.core->internLatin1("count");
  Atom value = kUndefinedAtom;
  for (auto _ : state) {
    value = read(r, name);
    benchmark::DoNotOptimize(value);
  }
  if (value != makeIntAtom(7)) state.SkipWithError("the helper gave a wrong result");
}

void BM_GetByStringKeyThroughHelper(benchmark::State& state) {
  slotReadByName(state, [](CallRuntime& r, String* name) {
    return aotGetByAtomKey(r.caller, r.keyName, name->asAtom(), r.object);
  });
}
BENCHMARK(BM_GetByStringKeyThroughHelper);

// o[name] with a String name, whose binding the name's index keeps per
// receiver VTable and name.
void BM_GetByRuntimeNameThroughHelper(benchmark::State& state) {
  slotReadByName(state, [](CallRuntime& r, String* name) {
    return aotGetPropertyByNameAtom(r.caller, r.keyName, name, r.object);
  });
}
BENCHMARK(BM_GetByRuntimeNameThroughHelper);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "Call by name through the helper over the direct call:",
                              {{"BM_CallPropertyThroughHelper", "BM_DirectCompiledCall"}});
}
