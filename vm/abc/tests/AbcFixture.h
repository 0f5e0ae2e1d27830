// Shared fixture of the pool, method and environment tests: a core per test
// (the core tests' fixture), a tiny builder that writes a byte-code block's
// constant pools, methods and bodies with TestBlockWriter and fills a PoolObject
// from what it wrote (there is no parser yet), captured console output, a
// top level without a block and the text of a thrown error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/abc/tests/TestBlockWriter.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {

inline std::string text(String* s) { return s ? Utf8StringCopy(s).c_str() : "(null)"; }

// Console output as one string.
class CapturedConsole : public OutputStream {
 public:
  int32_t write(const void* bytes, int32_t count) override {
    out.append(static_cast<const char*>(bytes), size_t(count));
    return count;
  }
  std::string out;
};

// A byte-code block written piece by piece; indexes are 1-based as in the
// format. Every section is written when build() makes the pool.
class TestBlock : public TestPools {
 public:
  struct Method {
    std::vector<uint32_t> types = {0};  // return type, then parameter types (multiname indexes)
    uint32_t name = 0;                  // string index
    uint8_t flags = 0;
    std::vector<std::pair<uint32_t, uint8_t>> options = {};  // value index, kind
    bool hasBody = false;
    uint32_t body[4] = {};           // max_stack, local_count, init_scope_depth, max_scope_depth
    std::vector<uint8_t> code = {};  // the body's code (none by default)
  };

  uint32_t method(Method m) {
    methods.push_back(m);
    return uint32_t(methods.size() - 1);
  }

  // Writes the block and makes its pool; methods become MethodInfos in
  // pool->methods with their bodies set.
  PoolObject* build(AvmCore* core) {
    gc::GC* gc = core->gc();
    TestBlockWriter out;
    out.version();
    const TestBlockWriter::PoolPositions at = out.pools(*this, false);
    out.u30(uint32_t(methods.size()));
    std::vector<uint32_t> methodAt;
    for (const Method& m : methods) {
      methodAt.push_back(out.here());
      const std::vector<uint32_t> params(m.types.begin() + 1, m.types.end());
      out.methodRecord(m.types[0], params, m.name, m.flags, m.options);
    }
    std::vector<uint32_t> bodyAt;
    for (const Method& m : methods) {
      bodyAt.push_back(out.here());
      for (uint32_t v : m.body) out.u30(v);
      out.u30(uint32_t(m.code.size()));
      for (uint8_t byte : m.code) out.u8(byte);
      out.u30(0);  // exception_count
      out.u30(0);  // trait count
    }
    bytes = std::move(out.bytes);

    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(bytes.data(), bytes.size());
    PoolObject* pool = PoolObject::create(core, buffer, kAbcVersionWordLength, 1);
    pool->cpoolInt.add(0);
    for (int32_t v : ints) pool->cpoolInt.add(v);
    pool->intCount = uint32_t(ints.size() + 1);
    pool->cpoolUInt.add(0);
    for (uint32_t v : uints) pool->cpoolUInt.add(v);
    pool->uintCount = uint32_t(uints.size() + 1);
    pool->cpoolDouble.add(nullptr);
    for (double v : doubles) {
      auto* cell = static_cast<double*>(gc->alloc(sizeof(double)));
      *cell = v;
      pool->cpoolDouble.add(cell);
    }
    pool->doubleCount = uint32_t(doubles.size() + 1);
    pool->allocateStringTable(uint32_t(strings.size() + 1));
    pool->setStringBounds(at.stringStart, at.stringEnd);
    for (uint32_t i = 0; i < at.strings.size(); ++i) pool->setStringPosition(i + 1, at.strings[i]);
    pool->cpoolNs.add(nullptr);
    for (auto [kind, uri] : namespaces) {
      String* u = uri ? pool->getString(uri) : core->emptyString();
      Namespace* n = kind == kConstantPrivateNs ? new (gc) Namespace(kUndefinedAtom, u, kPrivateNamespace)
                                                : core->internNamespace(core->newNamespace(u, kindOf(kind)));
      gc::rcIncrement(n);
      pool->cpoolNs.add(n);
    }
    pool->nsCount = uint32_t(namespaces.size() + 1);
    pool->cpoolNsSet.add(nullptr);
    for (auto& set : nsSets) {
      NamespaceSet* s = NamespaceSet::create(gc, uint32_t(set.size()));
      for (uint32_t i = 0; i < set.size(); ++i) s->initAt(i, pool->cpoolNs[set[i]]);
      pool->cpoolNsSet.add(s);
    }
    pool->nsSetCount = uint32_t(nsSets.size() + 1);
    pool->multinameOffsets.add(0);
    for (uint32_t offset : at.names) pool->multinameOffsets.add(offset - pool->base);
    for (uint32_t i = 0; i < methods.size(); ++i) {
      MethodInfo* info = MethodInfo::create(pool, int32_t(i), pool->at(methodAt[i]), methods[i].flags);
      if (methods[i].hasBody) info->setBody(pool->at(bodyAt[i]));
      pool->methods.add(info);
      pool->setMethodNameRef(i, int32_t(methods[i].name));
    }
    return pool;
  }

  std::vector<Method> methods;
  std::vector<uint8_t> bytes;  // stays put once built: the pool points into it

 private:
  static NamespaceKind kindOf(uint8_t kind) {
    switch (kind) {
      case kConstantPackageInternalNs:
        return kPackageInternalNamespace;
      case kConstantProtectedNamespace:
        return kProtectedNamespace;
      case kConstantExplicitNamespace:
        return kExplicitNamespace;
      case kConstantStaticProtectedNs:
        return kStaticProtectedNamespace;
      default:
        return kPublicNamespace;
    }
  }
};

// The helpers a fixture on CoreTest mixes in for a core with its console
// captured and a top level without a block (set as the runtime's options,
// so the parts are made before the runtime starts).
class AbcParts {
 public:
  explicit AbcParts(TestRuntime& runtime) : toplevel(runtime.toplevel), m_runtime(runtime) {
    runtime.options.console = &console;
    runtime.options.toplevel = true;
  }

  // The thrown value's text ("VerifyError: Error #1107"), "" when f returns.
  template <class F>
  std::string thrown(F&& f) {
    std::string result;
    runProtected(
        m_runtime.core, [&] { f(); },
        [&](Exception* e) { result = text(static_cast<String*>(atomPtr(e->value()))); });
    return result;
  }

  // A named traits of the pool with a builtin type code.
  Traits* makeTraits(PoolObject* pool, const char* name, uint8_t builtin, TraitsPosType pos = kTraitsInstance,
                     Namespace* ns = nullptr) {
    AvmCore* core = m_runtime.core;
    Traits* t = Traits::create(pool, nullptr, 16, 16, nullptr, pos);
    t->setName(core->internLatin1(name));
    t->setNamespace(ns ? ns : core->publicNamespace());
    t->builtinType = builtin;
    return t;
  }

  // A top level without a block: no builtin class resolves, so errors are
  // thrown as their text.
  Toplevel*& toplevel;

  // A chain on the fixture's top level for the method, which is bound to
  // new traits of its own (the chain's vtable has them).
  RuntimeScopeChain* scopeOnToplevel(MethodInfo* method) {
    gc::GC* gc = m_runtime.collector.gc;
    Traits* owner = makeTraits(method->pool(), "Owner", kBuiltinOther);
    method->bindToTraits(owner);
    VTable* vtable = VTable::create(gc, owner, nullptr, toplevel);
    return ScopeChain::create(gc, vtable, nullptr, ScopeTypeChain::createEmpty(gc, owner), nullptr, nullptr);
  }
  CapturedConsole console;

 private:
  TestRuntime& m_runtime;
};

class AbcTest : public CoreTest, public AbcParts {
 protected:
  AbcTest() : AbcParts(runtime) {}
};

}  // namespace velmora::test
