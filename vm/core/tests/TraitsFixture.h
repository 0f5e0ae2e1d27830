// Fixture of the traits tests: a tiny byte-code block written by the test
// with the tests' block writer (strings, qualified names and type records
// in the published trait format), turned into a PoolObject whose tables
// point into it, plus class traits registered in the pool under their
// names, and a root that keeps what a collection must not take; the
// helpers are TraitsParts, which other fixtures mix in too. Errors raised
// with a toplevel become the C++ exception VerifyFailure carrying the error
// id.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/abc/tests/TestBlockWriter.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsReader.h"
#include "vm/core/tests/CoreFixture.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::test {

struct VerifyFailure {
  int32_t id;
};

// The block's bytes, written before the pool exists, through the tests'
// block writer: strings and names where they are declared, records in the
// published format.
struct TraitsBlock : TestBlockWriter {
  TraitsBlock() { version(); }

  std::vector<uint32_t> strings{0};
  std::vector<uint32_t> multinames{0};
  std::vector<std::pair<NamespaceKind, std::string>> namespaces;

  uint32_t string(const std::string& value) {
    strings.push_back(here());
    text(value);
    return uint32_t(strings.size() - 1);
  }
  uint32_t ns(NamespaceKind kind, const std::string& uri) {
    namespaces.push_back({kind, uri});
    return uint32_t(namespaces.size());
  }
  uint32_t qname(uint32_t nsIndex, const std::string& name) {
    const uint32_t s = string(name);
    multinames.push_back(here());
    multiname(kMultinameQName, {nsIndex, s});
    return uint32_t(multinames.size() - 1);
  }

  // An instance record: name, super, flags, protected namespace, interfaces,
  // initializer. The trait count and traits follow.
  uint32_t instance(uint32_t name, uint32_t super, uint32_t protectedNs,
                    const std::vector<uint32_t>& interfaces) {
    const uint32_t at = here();
    instanceRecord(name, super, protectedNs ? kInstanceProtectedNs : 0, protectedNs, interfaces, 0);
    return at;
  }
  void slot(uint32_t name, uint32_t slotId, uint32_t type, bool isConst = false) {
    trait(name, isConst ? kTraitConst : kTraitSlot, slotId, type);
  }
  void method(uint32_t name, uint8_t kind, bool isOverride, uint32_t methodIndex = 0) {
    trait(name, traitKindByte(kind, isOverride ? kTraitOverride : 0), 0, methodIndex);
  }
};

// The traits helpers a fixture mixes in, over the fixture's runtime: the
// block, the pools made over it, named class traits and a root that keeps
// what a collection must not take. startTraits runs once the core exists,
// stopTraits before the core goes.
class TraitsParts {
 public:
  explicit TraitsParts(TestRuntime& runtime) : m_runtime(runtime) {}

  void startTraits() {
    root.reset(new gc::GCRoot(m_runtime.collector.gc, keep, sizeof keep));
    toplevel = hold(m_runtime.core->createToplevel(nullptr));
    m_runtime.core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass, int32_t id, String*, String*,
                                      String*) { throw VerifyFailure{id}; };
    publicNs = block.ns(kPublicNamespace, "");
  }
  void stopTraits() {
    // A pool's destructor reads its core, so pools go before the core.
    for (PoolObject* p : pools) delete p;
    root.reset();
  }

  // Makes the pool over the block written so far; the block is final.
  PoolObject* finish() { return pool = finish(block); }
  PoolObject* finish(TraitsBlock& block) {
    AvmCore* core = m_runtime.core;
    auto* buffer = new (core->gc()) ReadOnlyScriptBufferImpl(block.bytes.data(), block.bytes.size());
    PoolObject* pool = PoolObject::create(core, buffer, 0, 0);
    pools.push_back(hold(pool));
    pool->allocateStringTable(uint32_t(block.strings.size()));
    for (uint32_t i = 1; i < block.strings.size(); ++i) pool->setStringPosition(i, block.strings[i]);
    for (uint32_t offset : block.multinames) pool->multinameOffsets.add(offset);
    pool->cpoolNs.add(nullptr);
    for (auto& [kind, uri] : block.namespaces) {
      Namespace* ns = core->internNamespace(core->newNamespace(core->internLatin1(uri.c_str()), kind));
      gc::rcIncrement(ns);
      pool->cpoolNs.add(ns);
    }
    return pool;
  }
  Namespace* nsAt(uint32_t index) const { return pool->cpoolNs[index]; }
  String* nameOf(uint32_t mn, PoolObject* in = nullptr) {
    Multiname m;
    (in ? in : pool)->parseMultiname(mn, m);
    return m.name();
  }

  // A class without a trait list, found by its name in the public namespace.
  Traits* type(const char* name, uint8_t builtinType, Traits* base = nullptr, uint32_t size = 16) {
    Traits* t = Traits::create(pool, base, size, size, nullptr, kTraitsInstance);
    t->builtinType = builtinType;
    t->setNamespace(nsAt(publicNs));
    t->setName(m_runtime.core->internLatin1(name));
    pool->addNamedClass(t->name(), t->ns(), t);
    return hold(t);
  }
  // An instance traits over a record of the block, named by multiname mn.
  Traits* declared(uint32_t mn, uint32_t recordAt, Traits* base, TraitsPosType posType = kTraitsInstance,
                   PoolObject* in = nullptr) {
    PoolObject* p = in ? in : pool;
    Traits* t = Traits::create(p, base, base ? base->sizeofInstance() : 16, 16, p->at(recordAt), posType);
    Multiname m;
    p->parseMultiname(mn, m);
    t->setNamespace(m.namespaceOrNull());
    t->setName(m.name());
    if (posType == kTraitsInstance || posType == kTraitsInterface)
      p->addNamedClass(m.name(), m.namespaceOrNull(), t);
    return hold(t);
  }
  template <class T>
  T* hold(T* object) {
    keep[kept++] = object;
    return object;
  }
  Binding find(Traits* t, uint32_t nsIndex, uint32_t mn) {
    return t->getTraitsBindings()->findBinding(Multiname(nsAt(nsIndex), nameOf(mn)));
  }

  // A top level without a block: no builtin class resolves, so errors fall
  // back to the error hook's handling.
  Toplevel* toplevel = nullptr;
  TraitsBlock block;
  uint32_t publicNs = 0;
  PoolObject* pool = nullptr;
  std::vector<PoolObject*> pools;
  void* keep[64] = {};
  uint32_t kept = 0;
  std::unique_ptr<gc::GCRoot> root;

 private:
  TestRuntime& m_runtime;
};

class TraitsTestBase : public CoreTest, public TraitsParts {
 protected:
  TraitsTestBase() : TraitsParts(runtime) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
};

}  // namespace velmora::test
