// The name-and-namespace table's insertion, growth and lookups.
//
// Invariant: the probe of a name starts at (address >> 3) & 0x0FFFFFFF
// modulo the capacity, with steps of 7, 8, 9 ... entries; every store of a
// name or namespace goes through the counted barrier of the entry array;
// the layout depends only on the capacity and the sequence of adds, not on
// how often the table grew on the way.
#include "vm/core/names/MultinameHashtable.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "gc/heap/GCHeap.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"

namespace velmora {

namespace {

// Entry arrays of more entries than this would not fit a collected block.
constexpr uint32_t kMaxCapacity = 1u << 26;

const MultinameHashtable::Entry kEmptyEntry{};
const MultinameHashtable::Entry kAmbiguousEntry{nullptr, nullptr, MultinameHashtable::kAmbiguousBinding,
                                                0,       0,       0};

// A lookup's namespace equality: the same object, or an overlapping API
// mask and the same URI and kind.
bool lookupMatches(const MultinameHashtable::Entry& entry, const Namespace* ns) {
  if (entry.ns == ns) return true;
  return ns && (ns->apiMask() & entry.apis) && ns->uriAndKind() == entry.ns->uriAndKind();
}

// Whether add merges ns into the entry: the same object, or both versioned
// with the same URI and kind (so the versions of one name share an entry).
bool addMatches(const MultinameHashtable::Entry& entry, const Namespace* ns) {
  if (entry.ns == ns) return true;
  return ns->apiMask() && entry.apis && ns->uriAndKind() == entry.ns->uriAndKind();
}

bool setMatches(const MultinameHashtable::Entry& entry, const NamespaceSet* set) {
  for (uint32_t i = 0; i < set->count(); ++i) {
    if (lookupMatches(entry, set->at(i))) return true;
  }
  return false;
}

}  // namespace

MultinameHashtable::~MultinameHashtable() {
  for (uint32_t i = 0; i < m_capacity; ++i) {
    gc::releaseRCPointer(&m_entries[i].name);
    gc::releaseRCPointer(&m_entries[i].ns);
  }
  gc::GC::freeObject(m_entries);
}

uint32_t MultinameHashtable::homeOf(const String* name) const {
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(name) >> 3) & 0x0FFFFFFF) & (m_capacity - 1);
}

void MultinameHashtable::allocEntries(uint32_t capacity) {
  if (capacity > kMaxCapacity) gc::abortTooLargeAllocation();
  m_entries = static_cast<Entry*>(
      m_gc->alloc(size_t(capacity) * sizeof(Entry), gc::kGCContainsPointers | gc::kGCZero));
  m_gc->writeBarrierTrapAddress(&m_entries);
  m_capacity = capacity;
}

void MultinameHashtable::init(uint32_t expectedCount) {
  if (expectedCount > kMaxCapacity) gc::abortTooLargeAllocation();
  allocEntries(std::bit_ceil(std::max(expectedCount, 2u)));
}

void MultinameHashtable::grow() {
  Entry* old = m_entries;
  const uint32_t oldCapacity = m_capacity;
  allocEntries(oldCapacity ? 2 * oldCapacity : 2);
  // The entries go back in the order of their first add, which leaves the
  // layout a table made at this size would have after the same adds: a
  // rebuild at the remembered capacity then walks its entries in the same
  // order as the first build, whatever the names' addresses. The old array
  // is freed next, so it is sorted in place (entry number k to old[k]).
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    while (old[i].name && old[i].order != i) std::swap(old[i], old[old[i].order]);
  }
  // The counts move with the entries; one marking barrier covers the array.
  for (uint32_t k = 0; k < m_count; ++k) {
    uint32_t index = homeOf(old[k].name);
    for (uint32_t step = 7; m_entries[index].name; ++step) index = (index + step) & (m_capacity - 1);
    m_entries[index] = old[k];
  }
  m_gc->writeBarrierOn(m_entries);
  gc::GC::freeObject(old);
}

void MultinameHashtable::add(String* name, Namespace* ns, uint32_t binding) {
  if (5 * (uint64_t(m_count) + 1) >= 4 * uint64_t(m_capacity)) grow();
  uint32_t index = homeOf(name);
  uint32_t otherNamespace = 0;
  for (uint32_t step = 7;; ++step) {
    Entry& entry = m_entries[index];
    if (!entry.name) break;
    if (entry.name == name) {
      if (addMatches(entry, ns)) break;
      if (entry.ns->uriAndKind() != ns->uriAndKind()) {
        entry.multiNS = 1;
        otherNamespace = 1;
      }
    }
    index = (index + step) & (m_capacity - 1);
  }
  Entry& entry = m_entries[index];
  if (!entry.name) {
    gc::GC::writeBarrierRC(m_gc, m_entries, &entry.name, name);
    gc::GC::writeBarrierRC(m_gc, m_entries, &entry.ns, ns);
    entry.order = m_count++;
  }
  entry.multiNS |= otherNamespace;
  entry.value = binding;
  entry.apis |= ns->apiMask();
}

const MultinameHashtable::Entry& MultinameHashtable::find(String* name, const Namespace* ns) const {
  if (!m_capacity) return kEmptyEntry;
  uint32_t index = homeOf(name);
  for (uint32_t step = 7;; ++step) {
    const Entry& entry = m_entries[index];
    if (!entry.name || (entry.name == name && lookupMatches(entry, ns))) return entry;
    index = (index + step) & (m_capacity - 1);
  }
}

MultinameHashtable::Entry MultinameHashtable::findByNamespaceSet(String* name,
                                                                 const NamespaceSet* set) const {
  if (!m_capacity) return kEmptyEntry;
  const Entry* candidate = nullptr;
  uint32_t index = homeOf(name);
  for (uint32_t step = 7;; ++step) {
    const Entry& entry = m_entries[index];
    if (!entry.name) break;
    if (entry.name == name && setMatches(entry, set)) {
      if (!candidate) {
        if (!entry.multiNS) return entry;
        candidate = &entry;
      } else if (entry.value != candidate->value) {
        return kAmbiguousEntry;
      }
    }
    index = (index + step) & (m_capacity - 1);
  }
  return candidate ? *candidate : kEmptyEntry;
}

uint32_t MultinameHashtable::getWithNamespace(const Multiname& name, Namespace** ns) const {
  const Entry entry = name.isNamespaceSet() ? findByNamespaceSet(name.name(), name.namespaceSet())
                                            : find(name.name(), name.namespaceOrNull());
  *ns = entry.value == kNoBinding ? nullptr : entry.ns;
  return entry.value;
}

uint32_t MultinameHashtable::getByMultiname(const Multiname& name) const {
  Namespace* ns;
  return getWithNamespace(name, &ns);
}

uint32_t MultinameHashtable::nextIndex(uint32_t i) const {
  for (uint32_t j = i; j < m_capacity; ++j) {
    if (m_entries[j].name) return j + 1;
  }
  return 0;
}

}  // namespace velmora
