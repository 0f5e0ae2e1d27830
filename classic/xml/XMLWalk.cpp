// The collected walk stack and the attribute snapshot of the XML walks.
#include "classic/xml/XMLWalk.h"

#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"

namespace classic {

// Capacity counts words, not frames: the first growth makes room for 64 frames, which is 128 words
// at width 2, and later ones double it. The old array is left to the collector.
void NodeWalkStack::push(void* first, void* second) {
  if (m_size + m_width > m_capacity) {
    const size_t capacity = m_capacity ? m_capacity * 2 : 64 * m_width;
    auto* grown =
        static_cast<void**>(m_gc->alloc(capacity * sizeof(void*), gc::kGCContainsPointers | gc::kGCZero));
    // The words go through the barrier because the array is itself a collected object, which
    // marking may have passed already.
    for (size_t i = 0; i < m_size; ++i) gc::GC::writeBarrier(m_gc, grown, &grown[i], m_words[i]);
    m_words = grown;
    m_capacity = capacity;
  }
  gc::GC::writeBarrier(m_gc, m_words, &m_words[m_size], first);
  if (m_width > 1) gc::GC::writeBarrier(m_gc, m_words, &m_words[m_size + 1], second);
  m_size += m_width;
}

AttributeSnapshot::AttributeSnapshot(ScriptObject* object, bool backward) {
  if (!object) return;
  ScriptPropertyIterator it;
  it.init(object, backward);
  // The first pass only counts, so that one array of the exact size can be filled by the second.
  size_t live = 0;
  while (it.next()) ++live;
  if (!live) return;
  m_gc = gc::GC::gcOf(object);
  m_entries = static_cast<Entry*>(m_gc->alloc(live * sizeof(Entry), gc::kGCContainsPointers | gc::kGCZero));
  it.init(object, backward);
  while (ScriptProperty* record = it.next()) {
    Entry& e = m_entries[m_count++];
    gc::GC::writeBarrier(m_gc, m_entries, &e.name, record->nameString());
    // The slot must hold a valid atom before setInObject stores over it.
    e.value.m_data = kAtomUndefined;
    ScriptAtom::setInObject(m_gc, m_entries, e.value, record->value);
  }
}

// Storing empty atoms gives up the counts held on the values; the array itself is the collector's.
// After an early return m_count is 0 and nothing is touched.
AttributeSnapshot::~AttributeSnapshot() {
  for (size_t i = 0; i < m_count; ++i)
    ScriptAtom::setInObject(m_gc, m_entries, m_entries[i].value, ScriptAtom{});
}

}  // namespace classic
