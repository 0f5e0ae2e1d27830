// AtomList: the growable array of atoms behind the dense part of an Array
// and behind XML lists. The buffer is a collected, zeroed block that holds
// pointers; its capacity is the block's usable size as the collector reports
// it, in atoms. A list may instead start in room that its owner holds in its
// own small allocation (an exec result's elements): that room is never freed,
// the owner's scan reads it, and growth moves the atoms to a buffer of their
// own, leaving the room zeroed. Room is told by its address, at no cost to
// the list's size: a buffer of its own begins a collected item, room lies
// inside its owner's.
//
// Invariants: every slot from length to the end of the buffer is 0, and
// every slot below length owns the reference count of its atom (the atom
// write barriers keep the counts); moving atoms within the buffer changes no
// count. The buffer pointer is stored through the marking barrier of the
// collected object that embeds the list (found from the list's address, so
// a list on the stack works too). A count of 2^30 atoms or more is the
// too-large abort.
#pragma once

#include <cassert>
#include <cstdint>

#include "gc/collector/GC.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class AtomList {
 public:
  static constexpr uint32_t kMaxCount = 1u << 30;

  // An empty list with room for capacity atoms (no buffer for 0).
  AtomList(gc::GC* gc, uint32_t capacity);
  // An empty list whose buffer is room for capacity atoms inside the small
  // collected allocation that holds the list (zeroed).
  AtomList(gc::GC* gc, Atom* room, uint32_t capacity) : m_gc(gc), m_capacity(capacity), m_buffer(room) {}
  AtomList(const AtomList&) = delete;
  AtomList& operator=(const AtomList&) = delete;

  // Grows the buffer to count + count / 4 atoms when it holds fewer than
  // count.
  void atomListEnsureCapacity(uint32_t count);
  // Replaces deleteCount atoms at insertAt (both clamped to the length) by
  // insertCount atoms of source from sourceStart. The source must not lie in
  // this list's buffer, which may move.
  void atomListSplice(uint32_t insertAt, uint32_t insertCount, uint32_t deleteCount, const Atom* source,
                      uint32_t sourceStart);
  // The splice of one atom at the end; inline while it fits (the slot past
  // the length reads 0, so there is no count to release).
  void atomListAppend(Atom atom) {
    if (m_length < m_capacity) [[likely]] {
      writeBarrierAtomInit(m_gc, m_buffer, m_buffer + m_length, atom);
      ++m_length;
      return;
    }
    atomListSplice(m_length, 1, 0, &atom, 0);
  }
  // Stores count atoms into an empty list with room for them, counts only:
  // for a list in an object made in this step, whose owner then takes the
  // marking barrier.
  void atomListInitFresh(const Atom* atoms, uint32_t count) {
    assert(m_length == 0 && count <= m_capacity);
    for (uint32_t i = 0; i < count; ++i) atomInitFresh(m_buffer + i, atoms[i]);
    m_length = count;
  }
  // Puts an atom whose count the caller took for this list into slot index
  // (below the length), which holds nothing counted: stores only; the
  // owner takes the marking barrier.
  void atomListAdoptAt(uint32_t index, Atom atom) {
    assert(index < m_length && !atomIsCounted(m_buffer[index]));
    m_buffer[index] = atom;
  }
  // The splice that deletes every atom.
  void atomListClear() {
    if (m_length) releaseAll();
  }
  // Deletes every atom and frees the buffer now (room stays), for an owner
  // that knows nothing else refers to it (a list on the native stack that
  // goes, an array's destructor).
  void atomListFree();

  uint32_t length() const { return m_length; }
  uint32_t capacity() const { return m_capacity; }
  // index < capacity (slots at or past the length read 0).
  Atom operator[](uint32_t index) const { return m_buffer[index]; }
  const Atom* buffer() const { return m_buffer; }
  bool inRoom() const { return m_buffer && m_gc->findBeginning(m_buffer) != m_buffer; }

 private:
  // A new zeroed buffer of count atoms (16 bytes at least).
  Atom* allocBuffer(uint32_t count) const;
  void setBuffer(Atom* buffer);
  void releaseAll();

  gc::GC* m_gc;
  uint32_t m_length = 0;
  // The buffer's room in atoms, kept below kMaxCount (so a list never
  // reaches the too-large count without the abort).
  uint32_t m_capacity = 0;
  Atom* m_buffer = nullptr;
};
// Arrays and XML nodes each hold a list: a larger one would move the many
// small XML nodes to a larger size class.
static_assert(sizeof(AtomList) == 24);

}  // namespace velmora
