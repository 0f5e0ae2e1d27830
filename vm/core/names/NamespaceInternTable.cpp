// The namespace intern table: probing, insertion, rebuilding and the
// before-sweep purge.
#include "vm/core/names/NamespaceInternTable.h"

#include "gc/collector/GC.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// The hash of a namespace's URI word with its kind bits dropped.
uint32_t uriHash(uintptr_t uriAndKind) { return avalancheHash(uriAndKind >> 3); }

}  // namespace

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
  for (uint32_t i = m_size; i-- > 0;) gc::releaseRCPointer(&m_slots[i].word);
  freeInternSlots(m_slots);
  m_slots = nullptr;
  m_size = m_count = 0;
}

// Stops at an empty slot or at the entry that match accepts; an entry is
// read only when its stored hash is the one searched for.
template <class Match>
uint32_t NamespaceInternTable::probe(uint32_t hash, Match match) const {
  return probeInternSlots(m_slots, m_size, hash, [&](uint32_t, const InternSlot& slot) {
    return slot.word == 0 || (slot.hash == hash && match(reinterpret_cast<const Namespace*>(slot.word)));
  });
}

Namespace* NamespaceInternTable::intern(Namespace* ns) {
  if (uint64_t{5} * m_count >= uint64_t{4} * m_size) rebuild(2 * m_size);
  const uintptr_t key = ns->uriAndKind();
  const uint32_t mask = ns->apiMask();
  const uint32_t hash = uriHash(key);
  const uint32_t slot = probe(
      hash, [&](const Namespace* entry) { return entry->uriAndKind() == key && entry->apiMask() == mask; });
  if (m_slots[slot].word) return reinterpret_cast<Namespace*>(m_slots[slot].word);
  m_slots[slot] = {reinterpret_cast<uintptr_t>(ns), hash};
  gc::rcIncrement(ns);
  ++m_count;
  return ns;
}

Namespace* NamespaceInternTable::findVersioned(const String* uri, uint32_t apiMask) const {
  const uint32_t slot = probe(uriHash(reinterpret_cast<uintptr_t>(uri)), [&](const Namespace* entry) {
    return entry->uri() == uri && entry->apiMask() == apiMask;
  });
  return reinterpret_cast<Namespace*>(m_slots[slot].word);
}

void NamespaceInternTable::rebuild(uint32_t newSize) {
  InternSlot* slots = allocInternSlots(newSize);
  moveInternEntries(m_slots, m_size, slots, newSize, 0);  // the counts move with the entries
  freeInternSlots(m_slots);
  m_slots = slots;
  m_size = newSize;
}

void NamespaceInternTable::purgeUnmarked() {
  bool removed = false;
  for (uint32_t i = 0; i < m_size; ++i) {
    if (!m_slots[i].word || gc::GC::isMarked(reinterpret_cast<void*>(m_slots[i].word))) continue;
    gc::releaseRCPointer(&m_slots[i].word);
    --m_count;
    removed = true;
  }
  if (removed) rebuild(m_size);
}

}  // namespace velmora
