// AtomList: growth, and the splice that every insertion and deletion of the
// dense array goes through.
#include "vm/core/objects/AtomList.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "gc/heap/GCHeap.h"

namespace velmora {

AtomList::AtomList(gc::GC* gc, uint32_t capacity) : m_gc(gc) {
  if (capacity > 0) setBuffer(allocBuffer(capacity));
}

Atom* AtomList::allocBuffer(uint32_t count) const {
  if (count >= kMaxCount) gc::abortTooLargeAllocation();
  const size_t bytes = std::max<size_t>(size_t(count) * sizeof(Atom), 16);
  return static_cast<Atom*>(m_gc->alloc(bytes, gc::kGCZero | gc::kGCContainsPointers));
}

void AtomList::setBuffer(Atom* buffer) {
  m_gc->writeBarrierTrapAddress(this);
  m_buffer = buffer;
  m_capacity =
      buffer ? uint32_t(std::min<size_t>(gc::GC::objectSize(buffer) / sizeof(Atom), kMaxCount - 1)) : 0;
}

void AtomList::releaseAll() {
  releaseAtomSlots(m_buffer, m_length);
  std::memset(m_buffer, 0, size_t(m_length) * sizeof(Atom));
  m_length = 0;
}

void AtomList::atomListFree() {
  if (!m_buffer) return;
  releaseAtomSlots(m_buffer, m_length);
  Atom* buffer = m_buffer;
  const bool room = inRoom();
  // Dropping the buffer owes the marker nothing (it goes now).
  m_length = m_capacity = 0;
  m_buffer = nullptr;
  if (!room) gc::GC::freeObject(buffer);
}

void AtomList::atomListEnsureCapacity(uint32_t count) {
  if (count <= capacity()) return;
  const uint64_t grown = uint64_t(count) + count / 4;
  Atom* buffer = allocBuffer(grown >= kMaxCount ? kMaxCount : static_cast<uint32_t>(grown));
  Atom* old = m_buffer;
  const bool room = inRoom();
  if (m_length) std::memcpy(buffer, old, size_t(m_length) * sizeof(Atom));
  setBuffer(buffer);
  if (old) {
    // The atoms moved with their counts: the old slots are cleared, not
    // released (room stays with its owner, whose scan still reads it).
    std::memset(old, 0, size_t(m_length) * sizeof(Atom));
    if (!room) gc::GC::freeObject(old);
  }
}

void AtomList::atomListSplice(uint32_t insertAt, uint32_t insertCount, uint32_t deleteCount,
                              const Atom* source, uint32_t sourceStart) {
  insertAt = std::min(insertAt, m_length);
  deleteCount = std::min(deleteCount, m_length - insertAt);
  const uint64_t newLength = uint64_t(m_length) + insertCount - deleteCount;
  atomListEnsureCapacity(newLength >= kMaxCount ? kMaxCount : static_cast<uint32_t>(newLength));
  assert(insertCount == 0 || source + sourceStart + insertCount <= m_buffer ||
         source + sourceStart >= m_buffer + capacity());

  const uint32_t tail = m_length - insertAt - deleteCount;
  Atom* const at = m_buffer + insertAt;
  if (insertCount < deleteCount) {
    releaseAtomSlots(at + insertCount, deleteCount - insertCount);
    std::memmove(at + insertCount, at + deleteCount, size_t(tail) * sizeof(Atom));
    std::memset(m_buffer + newLength, 0, size_t(deleteCount - insertCount) * sizeof(Atom));
  } else if (insertCount > deleteCount) {
    std::memmove(at + insertCount, at + deleteCount, size_t(tail) * sizeof(Atom));
    std::memset(at + deleteCount, 0, size_t(insertCount - deleteCount) * sizeof(Atom));
  }
  // Moved atoms must be rescanned when the marker has seen the buffer.
  if (insertCount != deleteCount && tail) m_gc->writeBarrierOn(m_buffer);
  // The first deleted atoms are released by the barrier that overwrites them.
  for (uint32_t i = 0; i < insertCount; ++i) {
    writeBarrierAtom(m_gc, m_buffer, at + i, source[sourceStart + i]);
  }
  m_length = static_cast<uint32_t>(newLength);
}

}  // namespace velmora
