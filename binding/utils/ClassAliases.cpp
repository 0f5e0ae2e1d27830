#include "binding/utils/ClassAliases.h"

#include <cstring>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

ClassAliases::~ClassAliases() {
  for (uint32_t i = 0; i < m_count; ++i) gc::rcDecrement(m_entries[i].alias);
}

void* ClassAliases::alive(const gc::GCWeakRef* ref) { return ref ? ref->get() : nullptr; }

ClassAliases::Entry* ClassAliases::find(const void* owner, const String* alias) const {
  for (uint32_t i = 0; i < m_count; ++i) {
    Entry& e = m_entries[i];
    if (e.reverse || e.alias != alias) continue;
    if (owner ? alive(e.owner) == owner : !e.owner) return &e;
  }
  return nullptr;
}

ClassAliases::Entry* ClassAliases::findReverse(const void* classObject) const {
  for (uint32_t i = 0; i < m_count; ++i) {
    Entry& e = m_entries[i];
    if (e.reverse && alive(e.classObject) == classObject) return &e;
  }
  return nullptr;
}

ClassAliases::Entry& ClassAliases::add() {
  // An entry whose class or owning domain is gone, or whose class lost its
  // alias to another, serves again: re-registering keeps the table at the
  // size of what it holds alive.
  for (uint32_t i = 0; i < m_count; ++i) {
    Entry& e = m_entries[i];
    if (alive(e.classObject) && (!e.owner || alive(e.owner))) continue;
    setAlias(e, nullptr);
    setRef(e.owner, nullptr);
    setRef(e.classObject, nullptr);
    e.reverse = false;
    return e;
  }
  if (m_count == m_capacity) {
    const uint32_t capacity = m_capacity ? 2 * m_capacity : 4;
    auto* grown =
        static_cast<Entry*>(m_gc->alloc(capacity * sizeof(Entry), gc::kGCContainsPointers | gc::kGCZero));
    if (m_count) std::memcpy(static_cast<void*>(grown), m_entries, m_count * sizeof(Entry));
    gc::GC::writeBarrier(m_gc, this, &m_entries, grown);
    m_capacity = capacity;
  }
  Entry& e = m_entries[m_count++];
  e = Entry{nullptr, nullptr, nullptr, false};
  return e;
}

// The entries lie in collected memory that marking may have scanned
// already: every store of a reference goes through the barrier.
void ClassAliases::setAlias(Entry& entry, String* alias) {
  gc::GC::writeBarrierRC(m_gc, m_entries, &entry.alias, alias);
}

void ClassAliases::setRef(gc::GCWeakRef*& slot, gc::GCWeakRef* ref) {
  gc::GC::writeBarrier(m_gc, m_entries, &slot, ref);
}

void ClassAliases::registerAlias(DomainEnv* domain, String* alias, ClassClosure* classObject) {
  gc::GCWeakRef* classRef = gc::GC::getWeakRef(classObject);
  Entry* own = find(domain, alias);
  if (own) {
    if (Entry* old = findReverse(alive(own->classObject))) setRef(old->classObject, nullptr);
  } else {
    own = &add();
    setAlias(*own, alias);
    setRef(own->owner, gc::GC::getWeakRef(domain));
  }
  setRef(own->classObject, classRef);

  Entry* reverse = findReverse(classObject);
  if (!reverse) {
    reverse = &add();
    reverse->reverse = true;
    setRef(reverse->classObject, classRef);
  }
  setAlias(*reverse, alias);

  Entry* wide = find(nullptr, alias);
  if (!wide) {
    wide = &add();
    setAlias(*wide, alias);
  }
  setRef(wide->classObject, classRef);
}

ClassClosure* ClassAliases::classByAlias(DomainEnv* domain, String* alias) const {
  for (DomainEnv* d = domain; d; d = d->base) {
    if (const Entry* e = find(d, alias)) {
      if (void* c = alive(e->classObject)) return static_cast<ClassClosure*>(c);
    }
  }
  const Entry* wide = find(nullptr, alias);
  return wide ? static_cast<ClassClosure*>(alive(wide->classObject)) : nullptr;
}

String* ClassAliases::aliasOfInstanceTraits(const Traits* instanceTraits) const {
  for (uint32_t i = 0; i < m_count; ++i) {
    const Entry& e = m_entries[i];
    auto* c = e.reverse ? static_cast<ClassClosure*>(alive(e.classObject)) : nullptr;
    if (c && c->instanceVTable()->traits == instanceTraits) return e.alias;
  }
  return nullptr;
}

}  // namespace velmora
