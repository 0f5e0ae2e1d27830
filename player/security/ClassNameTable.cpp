// The per-domain class registry (see ClassNameTable.h): a chain of
// collected entries, newest first.
#include "player/security/ClassNameTable.h"

#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GCObject.h"

namespace player {

struct ClassNameEntry : gc::GCFinalizedTracedObject {
  explicit ClassNameEntry(std::string_view text) : name(text) {}
  // The entry goes with its domain or its removal; its constructor may be
  // finalized in the same sweep, and then its count is no longer read.
  ~ClassNameEntry() override { gc::releaseRCPointer(&constructor); }

  ClassNameEntry* next = nullptr;
  gc::RCObject* constructor = nullptr;  // counted
  std::string name;
};

gc::RCObject* ClassNameTable::find(std::string_view name) const {
  for (ClassNameEntry* entry = m_first; entry; entry = entry->next)
    if (entry->name == name) return entry->constructor;
  return nullptr;
}

void ClassNameTable::remove(std::string_view name) {
  ClassNameEntry** link = &m_first;
  while (ClassNameEntry* entry = *link) {
    if (entry->name != name) {
      link = &entry->next;
      continue;
    }
    gc::writeBarrier(link, entry->next);
    gc::writeBarrierRC(&entry->constructor, nullptr);
    return;
  }
}

void ClassNameTable::enter(gc::GC* collector, std::string_view name, gc::RCObject* constructor) {
  remove(name);
  if (!constructor) return;
  auto* entry = new (collector) ClassNameEntry(name);
  gc::writeBarrierRC(&entry->constructor, constructor);
  gc::writeBarrier(&entry->next, m_first);
  gc::writeBarrier(&m_first, entry);
}

}  // namespace player
