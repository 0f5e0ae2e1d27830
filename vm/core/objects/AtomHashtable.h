// The open-addressing atom table: key/value atom pairs in one collected,
// pointer-holding array, embedded in its owner as two words (dynamic
// properties of objects, the core's tables), and HeapHashtable, the same
// table wrapped in a collected object with virtual operations (dictionaries
// and, through its subclasses, the weak tables). Also the slot assignment
// helpers for counted values.
//
// The array is a collected allocation of its own, or (hasRoomArray) it lies
// in room behind its owner's fields, in the owner's allocation: such an
// array is never freed by itself, and a table that leaves it (a rehash)
// zeroes it, since the owner's scan still reads it.
//
// Invariants: the array's capacity in atoms is a power of two of at most
// 2^27; a key word of 0 marks an empty pair and a deleted pair holds 4 (the
// undefined atom) in both words, so keys are never 0 or 4. Deleted pairs
// are passed over and never reused; only a rehash reclaims them. Every add
// leaves at least one pair empty, so every probe ends. With hasDontEnum set,
// bit 0 of a stored key is the don't-enumerate mark (keys of such tables are
// strings and integers, whose bit 0 is clear) and probes ignore it. Stored
// atoms own their counts (atom write barrier); a rehash moves them.
#pragma once

#include <bit>
#include <cstdint>

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class AtomHashtable {
 public:
  static constexpr uintptr_t kHasDontEnum = 1;   // bit 0 of the first word
  static constexpr uintptr_t kHasDeleted = 2;    // bit 1 of the first word
  static constexpr uintptr_t kHasRoomArray = 4;  // bit 2 of the first word
  static constexpr uintptr_t kFlagMask = 7;
  static constexpr uint32_t kCountMask = (1u << 27) - 1;  // second word, bits 26-0
  static constexpr uint32_t kCodeShift = 27;              // second word, bits 31-27
  static constexpr uint32_t kMaxWords = 1u << 27;         // capacity limit in atoms

  // The pair array ({key, value} atoms), or null.
  Atom* pairs() const { return reinterpret_cast<Atom*>(m_pairsAndFlags & ~kFlagMask); }
  // Capacity in atoms: 0 without an array, else a power of two.
  uint32_t capacityWords() const {
    uint32_t code = m_sizeAndCount >> kCodeShift;
    return code ? 1u << (code - 1) : 0;
  }
  uint32_t pairCount() const { return capacityWords() / 2; }
  // Pairs in use, deleted ones included.
  uint32_t count() const { return m_sizeAndCount & kCountMask; }
  bool hasDontEnum() const { return m_pairsAndFlags & kHasDontEnum; }
  bool hasDeleted() const { return m_pairsAndFlags & kHasDeleted; }
  bool hasRoomArray() const { return m_pairsAndFlags & kHasRoomArray; }
  // Makes bit 0 of stored keys the don't-enumerate mark; set before the
  // first key is stored.
  void setHasDontEnum() { m_pairsAndFlags |= kHasDontEnum; }

  // Releases every stored atom, frees the array (one of its own) and
  // zeroes both words.
  void destroy();

  // Used by the table operations only.
  void setHasDeleted() { m_pairsAndFlags |= kHasDeleted; }
  void setCount(uint32_t count) { m_sizeAndCount = (m_sizeAndCount & ~kCountMask) | count; }
  // Installs a new array of `words` atoms (a power of two) holding `count`
  // pairs and clears hasDeleted; inRoom tells an array in the owner's room.
  // The caller applies the owner's barrier.
  void setArray(Atom* pairs, uint32_t words, uint32_t count, bool inRoom = false) {
    m_pairsAndFlags =
        reinterpret_cast<uintptr_t>(pairs) | (m_pairsAndFlags & kHasDontEnum) | (inRoom ? kHasRoomArray : 0);
    const uint32_t code = words ? static_cast<uint32_t>(std::countr_zero(words)) + 1 : 0;
    m_sizeAndCount = (code << kCodeShift) | count;
  }
  uintptr_t* firstWord() { return &m_pairsAndFlags; }

 private:
  uintptr_t m_pairsAndFlags = 0;
  uint32_t m_sizeAndCount = 0;
};

// The same table under the name of its cleanup operation.
using InlineHashtable = AtomHashtable;

// Where a probe for key stops: the pair holding it (mark ignored with
// hasDontEnum) or the first empty pair; null when there is no array. The
// first step is 8 pairs and each further step one pair longer.
inline Atom* atomHashtableFind(const AtomHashtable& table, Atom key) {
  Atom* pairs = table.pairs();
  if (!pairs) return nullptr;
  const uintptr_t ignore = table.hasDontEnum() ? 1 : 0;
  const Atom wanted = key & ~ignore;
  const uintptr_t mask = table.pairCount() - 1;
  uintptr_t index = (key >> 3) & mask;
  for (uintptr_t step = 8;; ++step) {
    Atom* pair = pairs + 2 * index;
    const Atom stored = pair[0] & ~ignore;
    if (stored == 0 || stored == wanted) return pair;
    index = (index + step) & mask;
  }
}

// Allocates the array for expectedCount pairs: 4 atoms below 3, else 4 x
// the largest power of two not above expectedCount; no array when that
// exceeds the limit. The flag bits stay. For a table without an array.
void atomHashtableInit(AtomHashtable& table, gc::GC* gc, uint32_t expectedCount);

// The value stored under exactly this key (a key carrying the
// don't-enumerate mark is not found), else undefined.
inline Atom atomHashtableGet(const AtomHashtable& table, Atom key) {
  const Atom* pair = atomHashtableFind(table, key);
  return pair && pair[0] == key ? pair[1] : kUndefinedAtom;
}

// Inserts or overwrites without the 80 % growth rule; a new key that would
// take the last empty pair (or find no array) grows the table first.
void atomHashtableAdd(AtomHashtable& table, Atom key, Atom value);
// Grows while 5 x (count + 1) >= 2 x capacity, then inserts; false (and
// nothing stored) when the table would exceed the limit.
[[nodiscard]] bool atomHashtableAddGrow(AtomHashtable& table, Atom key, Atom value);
// Stores `count` key/value pairs ({key, value} atoms) into a table that
// holds none yet, with the outcome of one atomHashtableAddGrow per pair in
// order (the same array layout, so the same enumeration order), but
// allocating only the final array. False, with nothing stored, for a table
// that holds pairs or more pairs than it builds at once (kAddAllMaxPairs):
// the caller stores them one by one.
constexpr uint32_t kAddAllMaxPairs = 192;
// What atomHashtableAddAll worked out for a run of keys, kept by a caller
// that stores runs of the same keys into many fresh tables (the members of
// objects of one shape): a later run of the same keys into a table of the
// same start takes the positions from here. Keys are compared as words and
// never followed, so the record holds no reference.
struct AtomHashtableRunMemo {
  static constexpr uint32_t kMaxKeys = 16;
  static constexpr uint32_t kMaxSlots = 64;  // pairs of the final array
  static constexpr uint8_t kOverwritten = 0xFF;
  uint32_t count = 0;  // keys remembered; 0: none
  uint32_t startWords = 0;
  uintptr_t ignore = 0;
  uint32_t words = 0;  // the final capacity
  uint32_t live = 0;   // the final count
  Atom keys[kMaxKeys];
  // The pair of the final array that input pair i lands in, or kOverwritten
  // when a later input pair has its key (the later value wins).
  uint8_t pairOf[kMaxKeys];
};
[[nodiscard]] bool atomHashtableAddAll(AtomHashtable& table, const Atom* pairs, uint32_t count,
                                       AtomHashtableRunMemo* memo = nullptr);

// A fresh table built pair by pair as the pairs are met, where a run of
// the memo's keys is expected (the next member of an object of the shape
// stored last). The run's final array is the owner's room
// (atomHashtableRoomFor) or one that open makes; each pair met in the
// memo's order goes straight to its place in it; close gives the table the
// array with the count, abandon releases what was placed and frees the
// array (one of its own). Until the run closes the table is left to no
// other code. The stores take the counts only: the caller holds the array
// and every value placed where the collector's stack scan finds them (a
// made array is reached by nothing else, and a marking that ends meanwhile
// finds the values there), and close applies the owner's barrier.
// Whether the memo's run serves the table (which holds no array yet) and
// how many atoms its final array has; 0 when it does not serve (another
// start or mark, a key met twice, nothing remembered).
inline uint32_t atomHashtableRunWords(const AtomHashtable& table, const AtomHashtableRunMemo& memo) {
  const uintptr_t ignore = table.hasDontEnum() ? 1 : 0;
  if (table.pairs() || memo.count == 0 || memo.live != memo.count || memo.startWords != 0 ||
      memo.ignore != ignore)
    return 0;
  return memo.words;
}
// A made array for the run, or null when the memo does not serve.
Atom* atomHashtableOpenRun(const AtomHashtable& table, const AtomHashtableRunMemo& memo);
// Input pair i of the memo's run: its key (the memo's key i) and the value.
inline void atomHashtablePlaceInRun(Atom* array, const AtomHashtableRunMemo& memo, uint32_t i, Atom value) {
  Atom* pair = array + 2 * memo.pairOf[i];
  atomInitFresh(&pair[0], memo.keys[i]);
  atomInitFresh(&pair[1], value);
}
// Every key of the run was placed: the table takes the array, with the
// barrier of the collected object that holds the table (its owner);
// inRoom tells the owner's room.
inline void atomHashtableCloseRun(AtomHashtable& table, const void* owner, Atom* array,
                                  const AtomHashtableRunMemo& memo, bool inRoom) {
  table.setArray(array, memo.words, memo.live, inRoom);
  gc::GC::gcOf(owner)->writeBarrierOn(owner);
}
void atomHashtableAbandonRun(Atom* array, const AtomHashtableRunMemo& memo, bool inRoom);

// The removed value (its count released), or undefined.
Atom atomHashtableRemove(AtomHashtable& table, Atom key);
// Present, and with hasDontEnum also not marked.
bool atomHashtableContains(const AtomHashtable& table, Atom key);
// Rehashes: the same size when hasDeleted is set, else twice the capacity
// (2 atoms from none). False when that exceeds 2^27 atoms.
[[nodiscard]] bool atomHashtableGrow(AtomHashtable& table);
// True when adding one more pair calls for growth (80 % of the pairs).
inline bool atomHashtableGrowthDue(const AtomHashtable& table) {
  return 5 * (uint64_t(table.count()) + 1) >= 2 * uint64_t(table.capacityWords());
}
// Grows until growth is no longer due; false at the limit.
[[nodiscard]] bool atomHashtableMakeRoom(AtomHashtable& table);

// Pair number i (1-based) as stored (a key keeps its mark); 0 and
// undefined outside the array.
Atom atomHashtableKeyAt(const AtomHashtable& table, uint32_t i);
Atom atomHashtableValueAt(const AtomHashtable& table, uint32_t i);
// Number of the next pair after pair i that is neither empty nor deleted
// and, with hasDontEnum, not marked; 0 at the end. Inline: enumeration
// takes one step a member.
inline uint32_t atomHashtableNextIndex(const AtomHashtable& table, uint32_t i) {
  const Atom* pairs = table.pairs();
  const uint32_t pairCount = table.pairCount();
  const Atom marked = table.hasDontEnum() ? 1 : 0;
  for (uint32_t j = i; j < pairCount; ++j) {
    const Atom key = pairs[2 * j];
    if (key != 0 && key != kUndefinedAtom && !(key & marked)) return j + 1;
  }
  return 0;
}
// Releases pair number i (1-based, in use) and marks it deleted.
void atomHashtableRemoveAt(AtomHashtable& table, uint32_t i);
// Sets or clears the don't-enumerate mark of a stored key (hasDontEnum
// tables); an absent key is ignored.
void atomHashtableSetDontEnum(AtomHashtable& table, Atom key, bool dontEnum);

// An AtomHashtable in a collected object of its own, new (gc) T(...).
class HeapHashtable : public gc::GCFinalizedTracedObject {
 public:
  HeapHashtable(gc::GC* gc, uint32_t expectedCount) { atomHashtableInit(m_table, gc, expectedCount); }
  ~HeapHashtable() override { m_table.destroy(); }

  // Inserts or overwrites, growing when due; false at the size limit.
  virtual bool add(Atom key, Atom value) { return atomHashtableAddGrow(m_table, key, value); }
  virtual Atom get(Atom key) { return atomHashtableGet(m_table, key); }
  virtual Atom remove(Atom key) { return atomHashtableRemove(m_table, key); }
  virtual bool contains(Atom key) { return atomHashtableContains(m_table, key); }
  virtual bool hasWeakKeys() const { return false; }
  virtual bool hasWeakValues() const { return false; }

  AtomHashtable& table() { return m_table; }
  const AtomHashtable& table() const { return m_table; }

 protected:
  AtomHashtable m_table;
};

// Counted assignment into a slot that needs no write barrier (a root, the
// core's own members): the old referent loses a count and the new one
// gains one, with the zero-count table kept as counting requires. Returns
// the new value.
template <class T>
T* rcSlotAssign(T** slot, T* value) {
  gc::rcIncrement(value);
  gc::rcDecrement(*slot);
  *slot = value;
  return value;
}
// The same; the sampler's name for it.
template <class T>
T* rcSlotAssignPlain(T** slot, T* value) {
  return rcSlotAssign(slot, value);
}

// Stores atom into a slot of a collected object with the atom write barrier
// of the object that holds the slot, when it differs from the slot's value.
// The slot lies in a small object or in the first page of a large one.
void atomSlotAssign(Atom* slot, Atom atom);

}  // namespace velmora
