// The namespace intern table: probing, insertion, rebuilding and the
// before-sweep purge.
#include "vm/core/NamespaceInternTable.h"

#include "gc/GC.h"
#include "gc/WriteBarrier.h"
#include "vm/core/InternSlots.h"

namespace velmora {

void NamespaceInternTable::create(uint32_t size) {
  m_slots = allocInternSlots(size);
  m_size = size;
  m_count = 0;
}

void NamespaceInternTable::abandon() {
  freeInternSlots(m_slots);
  m_slots = nullptr;
}

void NamespaceInternTable::destroy() {
  if (!m_slots) return;
  for (uint32_t i = m_size; i-- > 0;) gc::releaseRCPointer(&m_slots[i]);
  freeInternSlots(m_slots);
  m_slots = nullptr;
  m_size = m_count = 0;
}

// Stops at an empty slot or at the entry that match accepts.
template <class Match>
uint32_t NamespaceInternTable::probe(const uintptr_t* slots, uint32_t size, uintptr_t uriAndKind,
                                     Match match) const {
  return probeInternSlots(slots, size, static_cast<uint32_t>(uriAndKind >> 3), [&](uint32_t, uintptr_t word) {
    return word == 0 || match(reinterpret_cast<const Namespace*>(word));
  });
}

Namespace* NamespaceInternTable::intern(Namespace* ns) {
  if (uint64_t{5} * m_count >= uint64_t{4} * m_size) rebuild(2 * m_size);
  const uintptr_t key = ns->uriAndKind();
  const uint32_t mask = ns->apiMask();
  const uint32_t slot = probe(m_slots, m_size, key, [&](const Namespace* entry) {
    return entry->uriAndKind() == key && entry->apiMask() == mask;
  });
  if (m_slots[slot]) return reinterpret_cast<Namespace*>(m_slots[slot]);
  m_slots[slot] = reinterpret_cast<uintptr_t>(ns);
  gc::rcIncrement(ns);
  ++m_count;
  return ns;
}

Namespace* NamespaceInternTable::findVersioned(const String* uri, uint32_t apiMask) const {
  const auto key = reinterpret_cast<uintptr_t>(uri);
  const uint32_t slot = probe(m_slots, m_size, key, [&](const Namespace* entry) {
    return entry->uri() == uri && entry->apiMask() == apiMask;
  });
  return reinterpret_cast<Namespace*>(m_slots[slot]);
}

void NamespaceInternTable::rebuild(uint32_t newSize) {
  uintptr_t* slots = allocInternSlots(newSize);
  for (uint32_t i = 0; i < m_size; ++i) {
    const auto* entry = reinterpret_cast<const Namespace*>(m_slots[i]);
    if (!entry) continue;
    // Entries are distinct, so only an empty slot ends this probe.
    const uint32_t at = probe(slots, newSize, entry->uriAndKind(), [](const Namespace*) { return false; });
    slots[at] = m_slots[i];  // the entry's count moves with it
  }
  freeInternSlots(m_slots);
  m_slots = slots;
  m_size = newSize;
}

void NamespaceInternTable::purgeUnmarked() {
  bool removed = false;
  for (uint32_t i = 0; i < m_size; ++i) {
    if (!m_slots[i] || gc::GC::isMarked(reinterpret_cast<void*>(m_slots[i]))) continue;
    gc::releaseRCPointer(&m_slots[i]);
    --m_count;
    removed = true;
  }
  if (removed) rebuild(m_size);
}

}  // namespace velmora
