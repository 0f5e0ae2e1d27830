// The core's verify-all queues: the types and functions that block loading
// and the verifier's VerifyallWriter hand over, verified once their scopes
// are known.
//
// Invariant: a method is in the function queue at most once (its queued
// flag), and a type at most once at a time (the queue is searched).
#include <algorithm>

#include "vm/abc/MethodInfo.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

void AvmCore::enqueueFunction(MethodInfo* method) {
  if (!verifyAll() || !method) return;
  if (method->hasFlag(MethodInfo::VERIFIED | MethodInfo::VERIFY_QUEUED)) return;
  method->setFlags(MethodInfo::VERIFY_QUEUED);
  m_verifyFunctions.push_back(method);
}

void AvmCore::enqueueTraits(Traits* type) {
  if (!verifyAll() || !type || type->isInterface()) return;
  if (std::find(m_verifyTraits.begin(), m_verifyTraits.end(), type) != m_verifyTraits.end()) return;
  m_verifyTraits.push_back(type);
}

void AvmCore::processVerifyQueues(Toplevel* toplevel, AbcEnv* abcEnv) {
  for (bool progress = true; progress;) {
    progress = false;
    while (!m_verifyTraits.empty()) {
      Traits* type = m_verifyTraits.front();
      m_verifyTraits.erase(m_verifyTraits.begin());
      type->resolveWithBases(toplevel);
      enqueueFunction(type->init);
      TraitsBindings* tb = type->getTraitsBindings();
      if (!tb->ownsTables()) continue;
      for (uint32_t id = 0; id < tb->methodCount; ++id) enqueueFunction(tb->methodAt(id));
    }
    std::vector<MethodInfo*> waiting;
    // A verification that raises leaves the waiting methods queued (they
    // keep their queued flag, so nothing else would queue them again).
    struct PutBack {
      std::vector<MethodInfo*>& waiting;
      std::vector<MethodInfo*>& queue;
      ~PutBack() { queue.insert(queue.begin(), waiting.rbegin(), waiting.rend()); }
    } putBack{waiting, m_verifyFunctions};
    while (!m_verifyFunctions.empty()) {
      MethodInfo* method = m_verifyFunctions.back();
      m_verifyFunctions.pop_back();
      if (method->hasFlag(MethodInfo::VERIFIED)) continue;
      Traits* declaring = method->declaringTraits();
      const bool scopeKnown =
          declaring && (declaring->init == method || declaring->declaringScope || method->isFunctionBound());
      if (!scopeKnown) {
        waiting.push_back(method);
        continue;
      }
      method->resolveAndBind(toplevel, abcEnv);
      method->setFlags(MethodInfo::VERIFIED);
      method->clearFlags(MethodInfo::VERIFY_QUEUED);
      progress = true;
    }
  }
}

}  // namespace velmora
