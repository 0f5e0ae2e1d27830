// AbcEnv: the run-time state of one loaded byte-code block: the domain
// environment it was loaded into, the loading code's context, the script
// environments of its private definitions and one MethodEnv per method id,
// through which compiled code reaches known methods directly.
//
// Invariants: the `methods` tail has one entry per method of the pool; an
// entry, once set, is never replaced (the first environment linked for a
// method id stays). `methodData` is null unless the block counts
// invocations, then two 32-bit words (one 64-bit counter) per method.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/names/NamedDefinitionTable.h"

namespace velmora {

class CodeContext;
class DomainEnv;
class MethodEnv;
class PoolObject;
class ScriptMethodEnv;

class AbcEnv : public gc::GCFinalizedTracedObject {
 public:
  // methodCount: the pool's method count; countInvocations: the core's
  // per-method bookkeeping option.
  static AbcEnv* create(gc::GC* gc, PoolObject* pool, DomainEnv* domainEnv, CodeContext* codeContext,
                        uint32_t methodCount, bool countInvocations = false);
  ~AbcEnv() override;

  MethodEnv* methodAt(uint32_t methodId) const { return methods()[methodId]; }
  uint32_t methodCount() const { return m_methodCount; }
  // Stores env at the id when the entry is empty; false when it is taken.
  bool registerMethod(uint32_t methodId, MethodEnv* env);
  // The 64-bit invocation counter of the method, null when not counting
  // or for an id outside the pool.
  uint64_t* invocationCounter(int32_t methodId) const;

  PoolObject* const pool;
  DomainEnv* const domainEnv;
  CodeContext* const codeContext;
  NamedDefinitionTable<ScriptMethodEnv*> privateScripts;

 private:
  AbcEnv(gc::GC* gc, PoolObject* pool, DomainEnv* domainEnv, CodeContext* codeContext, uint32_t methodCount,
         uint64_t* methodData);
  MethodEnv** methods() const { return reinterpret_cast<MethodEnv**>(const_cast<AbcEnv*>(this) + 1); }

  uint64_t* m_methodData;  // collected, pointer-free
  const uint32_t m_methodCount;
};

}  // namespace velmora
