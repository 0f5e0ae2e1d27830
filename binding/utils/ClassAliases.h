// The class-alias registry of one top level (one security domain): which
// class an alias names for each application domain that registered it and
// for the top level as a whole, and which alias a class was last
// registered under. Classes and domains are held weakly, so a registration
// never keeps either alive; the alias strings are counted.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class ClassClosure;
class DomainEnv;
class String;
class Traits;

class ClassAliases final : public gc::GCFinalizedTracedObject {
 public:
  explicit ClassAliases(gc::GC* gc) : m_gc(gc) {}
  ~ClassAliases() override;

  // Records alias (interned) -> classObject for the domain and for the top
  // level; a class the domain had under the alias loses its reverse entry.
  void registerAlias(DomainEnv* domain, String* alias, ClassClosure* classObject);
  // The domain's class, then each base domain's, then the top level's;
  // null when none is alive.
  ClassClosure* classByAlias(DomainEnv* domain, String* alias) const;
  // The alias of the class whose instance traits these are, or null.
  String* aliasOfInstanceTraits(const Traits* instanceTraits) const;
  // The entries held; one whose class or domain is gone is taken again by
  // the next registration, so the count follows what is alive.
  uint32_t entryCount() const { return m_count; }

 private:
  struct Entry {
    String* alias;         // counted
    gc::GCWeakRef* owner;  // the domain; null for the top level's entry
    gc::GCWeakRef* classObject;
    bool reverse;  // a class's own alias rather than an owner's class
  };
  // The forward entry of the owner (null: the top level's) for the alias.
  Entry* find(const void* owner, const String* alias) const;
  // The reverse entry of the class.
  Entry* findReverse(const void* classObject) const;
  void setAlias(Entry& entry, String* alias);
  void setRef(gc::GCWeakRef*& slot, gc::GCWeakRef* ref);
  Entry& add();
  static void* alive(const gc::GCWeakRef* ref);

  gc::GC* m_gc;
  Entry* m_entries = nullptr;  // in collected memory, scanned for its pointers
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

}  // namespace velmora
