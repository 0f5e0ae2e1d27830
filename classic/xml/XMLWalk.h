// The helpers of the XML walks: a stack of frames in the collector (so the
// nodes of a walk stay alive whatever script does to the tree meanwhile,
// and a deep tree never deepens the C++ stack), and a snapshot of an
// attributes object's properties, held while their values are converted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classic/values/ScriptAtom.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

class ScriptObject;
class StringRep16;

class NodeWalkStack {
 public:
  // Frames of `width` (1 or 2) pointers.
  NodeWalkStack(gc::GC* gc, size_t width) : m_gc(gc), m_width(width) {}
  // The frames go with the collector's next sweep.
  ~NodeWalkStack() = default;
  NodeWalkStack(const NodeWalkStack&) = delete;
  NodeWalkStack& operator=(const NodeWalkStack&) = delete;

  void push(void* first, void* second = nullptr);
  void pop() { m_size -= m_width; }
  bool empty() const { return m_size == 0; }
  size_t depth() const { return m_size / m_width; }
  void* top(size_t word) const { return m_words[m_size - m_width + word]; }

 private:
  gc::GC* m_gc;
  size_t m_width;
  void** m_words = nullptr;  // collected, scanned
  size_t m_size = 0;
  size_t m_capacity = 0;
};

// The live properties of an object in table order or backward, the values
// held counted until the snapshot ends.
class AttributeSnapshot {
 public:
  AttributeSnapshot(ScriptObject* object, bool backward);
  ~AttributeSnapshot();
  AttributeSnapshot(const AttributeSnapshot&) = delete;
  AttributeSnapshot& operator=(const AttributeSnapshot&) = delete;

  size_t count() const { return m_count; }
  StringRep16* name(size_t i) const { return m_entries[i].name; }
  const ScriptAtom& value(size_t i) const { return m_entries[i].value; }

 private:
  struct Entry {
    StringRep16* name;
    ScriptAtom value;
  };
  gc::GC* m_gc = nullptr;
  Entry* m_entries = nullptr;  // collected, scanned
  size_t m_count = 0;
};

}  // namespace classic
