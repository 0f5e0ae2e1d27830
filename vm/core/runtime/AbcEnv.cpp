// AbcEnv: creation with the method table sized from the pool, and the
// registration of method environments by method id.
#include "vm/core/runtime/AbcEnv.h"

#include <new>

#include "gc/barriers/WriteBarrier.h"

namespace velmora {

// methodCount has to be the count the tail was allocated for in create, because registerMethod and
// invocationCounter check ids against this field alone.
AbcEnv::AbcEnv(gc::GC* gc, PoolObject* pool, DomainEnv* domainEnv, CodeContext* codeContext,
               uint32_t methodCount, uint64_t* methodData)
    : pool(pool),
      domainEnv(domainEnv),
      codeContext(codeContext),
      privateScripts(gc, 8),
      m_methodData(methodData),
      m_methodCount(methodCount) {}

// The MethodEnv pointers lie right behind the object, where methods() looks for them, so the tail
// is requested with the allocation: 10 methods add 80 bytes with 8-byte pointers.
AbcEnv* AbcEnv::create(gc::GC* gc, PoolObject* pool, DomainEnv* domainEnv, CodeContext* codeContext,
                       uint32_t methodCount, bool countInvocations) {
  uint64_t* methodData = nullptr;
  if (countInvocations && methodCount) {
    methodData = static_cast<uint64_t*>(gc->alloc(size_t(methodCount) * sizeof(uint64_t), gc::kGCZero));
  }
  return new (gc, gc::GCTail{size_t(methodCount) * sizeof(MethodEnv*)})
      AbcEnv(gc, pool, domainEnv, codeContext, methodCount, methodData);
}

AbcEnv::~AbcEnv() { m_methodData = nullptr; }

bool AbcEnv::registerMethod(uint32_t methodId, MethodEnv* env) {
  // The range test comes first because methodAt reads the tail unchecked. An occupied entry gives
  // false and keeps its environment.
  if (methodId >= m_methodCount || methodAt(methodId)) return false;
  gc::GC::writeBarrier(gc::GC::gcOf(this), this, &methods()[methodId], env);
  return true;
}

uint64_t* AbcEnv::invocationCounter(int32_t methodId) const {
  // The id is signed, so negatives are refused before the cast.
  if (!m_methodData || methodId < 0 || uint32_t(methodId) >= m_methodCount) return nullptr;
  return &m_methodData[methodId];
}

}  // namespace velmora
