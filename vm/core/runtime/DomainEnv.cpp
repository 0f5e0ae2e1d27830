// DomainEnv: definition lookup along the parents, the top level, and the
// switch of domain memory between the default buffer and a provider.
#include "vm/core/runtime/DomainEnv.h"

#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

// Resolves script environments and the toplevel along the chain of base environments, and holds
// the base and size of the domain memory. The memory starts as an owned, zeroed buffer.
// setGlobalMemory switches it to an object's provider, which reports its buffer through
// notifyGlobalMemoryChanged, or back to the default.
DomainEnv::DomainEnv(AvmCore* core, Domain* domain, DomainEnv* base)
    : domain(domain),
      base(base),
      scripts(core->gc(), 8),
      m_defaultMemory(static_cast<uint8_t*>(gc::systemNew(kDefaultMemorySize, gc::kSystemZero))),
      m_memoryBase(m_defaultMemory) {}

DomainEnv::~DomainEnv() {
  gc::systemDelete(m_defaultMemory);
  m_defaultMemory = nullptr;
  m_memoryBase = nullptr;
  m_memorySize = 0;
  // Only the count on the provider is given back; it holds its subscribers weakly, so no
  // unsubscribe is made.
  gc::releaseRCPointer(&m_memoryProvider);
  m_toplevel = nullptr;
}

ScriptMethodEnv* DomainEnv::findDefinition(const Multiname& name) const {
  if (base) {
    if (ScriptMethodEnv* found = base->findDefinition(name)) return found;
  }
  return scripts.get(name);
}

Toplevel* DomainEnv::findToplevel() const {
  for (const DomainEnv* env = this; env; env = env->base) {
    if (env->m_toplevel) return env->m_toplevel;
  }
  return nullptr;
}

void DomainEnv::setToplevel(Toplevel* toplevel) { gc::writeBarrier(&m_toplevel, toplevel); }

bool DomainEnv::setGlobalMemory(ScriptObject* object) {
  GlobalMemoryProvider* provider = object ? object->globalMemoryProvider() : nullptr;
  if (!provider) {
    // Unsubscribing comes first, so the old provider can no longer report a buffer over the
    // default one set next.
    dropProvider();
    notifyGlobalMemoryChanged(m_defaultMemory, kDefaultMemorySize);
    return true;
  }
  // Without this exit the same object would be subscribed again and then unsubscribed as the
  // previous provider, leaving base and size without updates.
  if (object == m_memoryProvider) return true;
  // The old provider stays subscribed until the new one has accepted, so a
  // refusal leaves everything as it was.
  ScriptObject* previous = m_memoryProvider;
  uint8_t* const oldBase = m_memoryBase;
  const uint32_t oldSize = m_memorySize;
  if (!provider->subscribe(this)) {
    // Puts the saved pair back in case the provider reported a buffer before it refused.
    notifyGlobalMemoryChanged(oldBase, oldSize);
    return false;
  }
  if (previous) previous->globalMemoryProvider()->unsubscribe(this);
  gc::writeBarrierRC(&m_memoryProvider, object);
  return true;
}

void DomainEnv::dropProvider() {
  if (!m_memoryProvider) return;
  if (GlobalMemoryProvider* provider = m_memoryProvider->globalMemoryProvider()) provider->unsubscribe(this);
  gc::writeBarrierRC(&m_memoryProvider, nullptr);
}

void DomainEnv::notifyGlobalMemoryChanged(uint8_t* base, uint32_t size) {
  m_memoryBase = base;
  m_memorySize = size;
}

}  // namespace velmora
