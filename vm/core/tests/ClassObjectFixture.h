// Fixture of the vtable and class-object tests: the traits fixture's block
// with method records, plus VTables, scope chains and class objects made
// directly (ClassObjectParts, beside TraitsParts). Raised errors become
// RaisedError {id, first argument}.
#pragma once

#include <string>

#include "vm/abc/MethodInfo.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {

struct RaisedError {
  int32_t id;
  std::string arg;
};

// The class-object helpers a fixture mixes in beside TraitsParts: method
// records and infos of the block, linked VTables and the raised error.
class ClassObjectParts {
 public:
  ClassObjectParts(TestRuntime& runtime, TraitsParts& traits) : m_runtime(runtime), m_traits(traits) {}

  // Raised errors become RaisedError.
  void startClassObjects() {
    m_runtime.core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass, int32_t id, String* arg, String*,
                                      String*) {
      throw RaisedError{id, arg ? Utf8StringCopy(arg).c_str() : ""};
    };
  }
  // A method record with no parameters, an untyped result and no name.
  uint32_t methodRecord() {
    TraitsBlock& block = m_traits.block;
    const uint32_t at = block.here();
    block.u30(0);
    block.u30(0);
    block.u30(0);
    block.u8(0);
    return at;
  }
  // The pool's method i over the record (the block must be finished).
  MethodInfo* addMethod(uint32_t record) {
    PoolObject* pool = m_traits.pool;
    MethodInfo* m = MethodInfo::create(pool, int32_t(pool->methods.length()), pool->at(record), 0);
    pool->methods.add(m);
    return m;
  }
  // A linked VTable with its own chain over an empty type chain.
  VTable* linked(Traits* t, VTable* base, AbcEnv* abcEnv = nullptr) {
    gc::GC* gc = m_runtime.collector.gc;
    VTable* vt = m_traits.hold(VTable::create(gc, t, base, m_traits.toplevel));
    ScopeChain* scope = m_traits.hold(
        ScopeChain::create(gc, vt, abcEnv, ScopeTypeChain::createEmpty(gc, t), nullptr, nullptr));
    vt->resolve(scope);
    return vt;
  }
  template <class F>
  static RaisedError raised(F f) {
    try {
      f();
    } catch (const RaisedError& e) {
      return e;
    }
    return {0, ""};
  }

 private:
  TestRuntime& m_runtime;
  TraitsParts& m_traits;
};

class ClassObjectTest : public CoreTest, public TraitsParts, public ClassObjectParts {
 protected:
  ClassObjectTest() : TraitsParts(runtime), ClassObjectParts(runtime, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startClassObjects();
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
};

}  // namespace velmora::test
