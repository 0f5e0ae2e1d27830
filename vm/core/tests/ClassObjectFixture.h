// Fixture of the vtable and class-object tests: the traits fixture's block
// with method records, plus VTables, scope chains and class objects made
// directly. Raised errors become RaisedError {id, first argument}.
#pragma once

#include <string>

#include "vm/abc/MethodInfo.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::testing {

struct RaisedError {
  int32_t id;
  std::string arg;
};

class ClassObjectTest : public TraitsTestBase {
 protected:
  void SetUp() override {
    TraitsTestBase::SetUp();
    core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass, int32_t id, String* arg, String*, String*) {
      throw RaisedError{id, arg ? Utf8StringCopy(arg).c_str() : ""};
    };
  }
  // A method record with no parameters, an untyped result and no name.
  uint32_t methodRecord() {
    const uint32_t at = block.here();
    block.u30(0);
    block.u30(0);
    block.u30(0);
    block.u8(0);
    return at;
  }
  // The pool's method i over the record (the block must be finished).
  MethodInfo* addMethod(uint32_t record) {
    MethodInfo* m = MethodInfo::create(pool, int32_t(pool->methods.length()), pool->at(record), 0);
    pool->methods.add(m);
    return m;
  }
  // A linked VTable with its own chain over an empty type chain.
  VTable* linked(Traits* t, VTable* base, AbcEnv* abcEnv = nullptr) {
    VTable* vt = hold(VTable::create(gc, t, base, toplevel));
    ScopeChain* scope =
        hold(ScopeChain::create(gc, vt, abcEnv, ScopeTypeChain::createEmpty(gc, t), nullptr, nullptr));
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
};

}  // namespace velmora::testing
