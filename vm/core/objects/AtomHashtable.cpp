// The atom table's operations: sizing, insertion, removal, rehashing and
// enumeration, and the slot assignment helpers.
//
// Invariant: the collector of a table is the one that holds its array (or,
// before the first array, the one that holds the table itself); every atom
// store into the array goes through the atom barrier with the array as
// container, but the filling of a new array, which no marking has seen:
// its counts move or are taken, and installing it is its barrier.
#include "vm/core/objects/AtomHashtable.h"

#include <algorithm>
#include <bit>

#include "gc/heap/GCHeap.h"

namespace velmora {

namespace {

constexpr Atom kEmptyKey = 0;
constexpr Atom kDeletedKey = kUndefinedAtom;

bool isLiveKey(Atom key, uintptr_t ignore) {
  key &= ~ignore;
  return key != kEmptyKey && key != kDeletedKey;
}

gc::GC* collectorOf(const AtomHashtable& table) {
  return gc::GC::gcOf(table.pairs() ? static_cast<const void*>(table.pairs()) : &table);
}

Atom* allocPairs(gc::GC* gc, uint32_t words) {
  return static_cast<Atom*>(gc->alloc(size_t(words) * sizeof(Atom), gc::kGCContainsPointers | gc::kGCZero));
}

// Stores the array word of the table with the barrier of its owner (none
// when the table is outside collected memory).
void installArray(AtomHashtable& table, gc::GC* gc, Atom* pairs, uint32_t words, uint32_t count) {
  table.setArray(pairs, words, count);
  gc->writeBarrierTrapAddress(table.firstWord());
}

// Moves every live pair of the table into a fresh array of `words` atoms.
// The counts move with the atoms, so only the marking barrier applies, once
// for the whole new array.
void rehash(AtomHashtable& table, gc::GC* gc, uint32_t words) {
  Atom* oldPairs = table.pairs();
  const uint32_t oldPairCount = table.pairCount();
  Atom* pairs = allocPairs(gc, words);
  AtomHashtable fresh = table;  // the same flags over the new array
  fresh.setArray(pairs, words, 0);
  const uintptr_t ignore = table.hasDontEnum() ? 1 : 0;
  uint32_t live = 0;
  for (uint32_t i = 0; i < oldPairCount; ++i) {
    const Atom key = oldPairs[2 * i];
    if (!isLiveKey(key, ignore)) continue;
    Atom* pair = atomHashtableFind(fresh, key);
    pair[0] = key;
    pair[1] = oldPairs[2 * i + 1];
    ++live;
  }
  gc->writeBarrierOn(pairs);
  const bool wasRoom = table.hasRoomArray();
  installArray(table, gc, pairs, words, live);
  // The counts moved with the atoms; the owner's scan still reads its room.
  if (wasRoom) std::fill_n(oldPairs, 2 * size_t(oldPairCount), Atom(0));
  else gc::GC::freeObject(oldPairs);
}

// The positions that atomHashtableAddGrow gives a run of new pairs, worked
// out without the arrays: `slots` stands for the pair array, each entry 0
// (empty) or 1 + the number of the input pair whose key sits there. Growth
// doubles, as it does for a table without deleted pairs, and moves the keys
// in array order, as rehash does.
class AddAllLayout {
 public:
  // Room for the largest array kAddAllMaxPairs pairs grow to.
  static constexpr uint32_t kMaxSlots = 512;

  AddAllLayout(const Atom* pairs, uint32_t words, uintptr_t ignore)
      : m_pairs(pairs), m_words(words), m_ignore(ignore) {
    std::fill_n(m_slots, m_words / 2, uint16_t(0));
  }

  uint32_t words() const { return m_words; }
  uint32_t count() const { return m_count; }
  const uint16_t* slots() const { return m_slots; }

  // Places input pair i as atomHashtableAddGrow would; false past the room.
  bool add(uint32_t i) {
    while (5 * (uint64_t(m_count) + 1) >= 2 * uint64_t(m_words)) {
      if (!grow()) return false;
    }
    const Atom key = m_pairs[2 * i];
    uint32_t slot = find(key);
    if (m_words && m_slots[slot]) {
      m_slots[slot] = static_cast<uint16_t>(i + 1);  // the later value wins
      return true;
    }
    while (uint64_t(m_count) + 2 > m_words / 2) {
      if (!grow()) return false;
      slot = find(key);
    }
    m_slots[slot] = static_cast<uint16_t>(i + 1);
    ++m_count;
    return true;
  }

 private:
  // The slot where atomHashtableFind stops for the key.
  uint32_t find(Atom key) const {
    const Atom wanted = key & ~m_ignore;
    const uint32_t mask = m_words / 2 - 1;
    uint32_t index = static_cast<uint32_t>(key >> 3) & mask;
    for (uint32_t step = 8;; ++step) {
      const uint16_t held = m_slots[index];
      if (!held || (m_pairs[2 * (held - 1)] & ~m_ignore) == wanted) return index;
      index = (index + step) & mask;
    }
  }
  bool grow() {
    const uint32_t next = m_words ? 2 * m_words : 2;
    if (next / 2 > kMaxSlots) return false;
    // The old array is at most a quarter of the room once it must grow.
    uint16_t old[kMaxSlots / 2];
    const uint32_t oldSlots = m_words / 2;
    std::copy_n(m_slots, oldSlots, old);
    m_words = next;
    std::fill_n(m_slots, m_words / 2, uint16_t(0));
    for (uint32_t i = 0; i < oldSlots; ++i) {
      if (old[i]) m_slots[find(m_pairs[2 * (old[i] - 1)])] = old[i];
    }
    return true;
  }

  const Atom* m_pairs;
  uint32_t m_words;
  uintptr_t m_ignore;
  uint32_t m_count = 0;
  uint16_t m_slots[kMaxSlots];  // the first m_words / 2 are in use
};

// The pair number of a pair pointer.
uint32_t pairNumber(const AtomHashtable& table, const Atom* pair) {
  return static_cast<uint32_t>((pair - table.pairs()) / 2) + 1;
}

}  // namespace

void AtomHashtable::destroy() {
  Atom* array = pairs();
  if (array) {
    // An empty pair holds 0 in both words (a removed one holds undefined
    // in both): only a pair with a key can hold a count.
    const uint32_t words = capacityWords();
    for (uint32_t i = 0; i < words; i += 2) {
      if (array[i] == kEmptyKey) continue;
      releaseAtomSlot(&array[i]);
      releaseAtomSlot(&array[i + 1]);
    }
    if (!hasRoomArray()) gc::GC::freeObject(array);
  }
  m_pairsAndFlags = 0;
  m_sizeAndCount = 0;
}

void atomHashtableInit(AtomHashtable& table, gc::GC* gc, uint32_t expectedCount) {
  const uint64_t words = expectedCount < 3 ? 4 : 4 * uint64_t(std::bit_floor(expectedCount));
  if (words > AtomHashtable::kMaxWords) return;
  const auto size = static_cast<uint32_t>(words);
  installArray(table, gc, allocPairs(gc, size), size, 0);
}

bool atomHashtableGrow(AtomHashtable& table) {
  const uint32_t words = table.capacityWords();
  const uint64_t next = table.hasDeleted() ? words : (words ? 2 * uint64_t(words) : 2);
  if (next > AtomHashtable::kMaxWords) return false;
  rehash(table, collectorOf(table), static_cast<uint32_t>(next));
  return true;
}

bool atomHashtableMakeRoom(AtomHashtable& table) {
  while (atomHashtableGrowthDue(table)) {
    if (!atomHashtableGrow(table)) return false;
  }
  return true;
}

void atomHashtableAdd(AtomHashtable& table, Atom key, Atom value) {
  Atom* pair = atomHashtableFind(table, key);
  if (pair && pair[0] != kEmptyKey) {
    writeBarrierAtom(gc::GC::gcOf(table.pairs()), table.pairs(), &pair[1], value);
    return;
  }
  // A new key must leave one pair empty behind it.
  while (uint64_t(table.count()) + 2 > table.pairCount()) {
    if (!atomHashtableGrow(table)) gc::abortTooLargeAllocation();
    pair = atomHashtableFind(table, key);
  }
  gc::GC* gc = gc::GC::gcOf(table.pairs());
  writeBarrierAtomInit(gc, table.pairs(), &pair[0], key);
  writeBarrierAtomInit(gc, table.pairs(), &pair[1], value);
  table.setCount(table.count() + 1);
}

bool atomHashtableAddGrow(AtomHashtable& table, Atom key, Atom value) {
  if (!atomHashtableMakeRoom(table)) return false;
  atomHashtableAdd(table, key, value);
  return true;
}

namespace {

// Places the pairs in the table's own array when it has that size (it holds
// nothing yet: filled with the barrier), else in a new one that replaces it
// (filled with the counts alone, as a rehash does: installing it is the
// barrier). place(array, store) stores every pair at its position, each
// atom through store(slot, atom).
template <class Place>
void fillAtPositions(AtomHashtable& table, uint32_t words, uint32_t live, Place place) {
  gc::GC* gc = collectorOf(table);
  Atom* oldArray = table.pairs();
  if (words == table.capacityWords()) {
    place(oldArray, [&](Atom* slot, Atom value) { writeBarrierAtomInit(gc, oldArray, slot, value); });
    return table.setCount(live);
  }
  Atom* array = allocPairs(gc, words);
  place(array, atomInitFresh);
  // An empty room stays zero.
  const bool wasRoom = table.hasRoomArray();
  installArray(table, gc, array, words, live);
  if (oldArray && !wasRoom) gc::GC::freeObject(oldArray);
}

bool sameRun(const AtomHashtableRunMemo& memo, uint32_t startWords, uintptr_t ignore, const Atom* pairs,
             uint32_t count) {
  if (memo.count != count || memo.startWords != startWords || memo.ignore != ignore) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (memo.keys[i] != pairs[2 * i]) return false;
  }
  return true;
}

void rememberRun(AtomHashtableRunMemo& memo, uint32_t startWords, uintptr_t ignore, const Atom* pairs,
                 uint32_t count, const AddAllLayout& layout) {
  memo.count = 0;
  if (count > AtomHashtableRunMemo::kMaxKeys || layout.words() / 2 > AtomHashtableRunMemo::kMaxSlots) return;
  for (uint32_t i = 0; i < count; ++i) {
    memo.keys[i] = pairs[2 * i];
    memo.pairOf[i] = AtomHashtableRunMemo::kOverwritten;
  }
  const uint16_t* slots = layout.slots();
  for (uint32_t slot = 0; slot < layout.words() / 2; ++slot) {
    if (slots[slot]) memo.pairOf[slots[slot] - 1] = static_cast<uint8_t>(slot);
  }
  memo.startWords = startWords;
  memo.ignore = ignore;
  memo.words = layout.words();
  memo.live = layout.count();
  memo.count = count;
}

}  // namespace

bool atomHashtableAddAll(AtomHashtable& table, const Atom* pairs, uint32_t count,
                         AtomHashtableRunMemo* memo) {
  if (table.count() != 0 || table.hasDeleted() || count > kAddAllMaxPairs) return false;
  if (table.pairCount() > AddAllLayout::kMaxSlots) return false;
  const uint32_t startWords = table.capacityWords();
  const uintptr_t ignore = table.hasDontEnum() ? 1 : 0;
  if (memo && count && sameRun(*memo, startWords, ignore, pairs, count)) {
    // The pairs by input order, each to the pair the memo gives it.
    fillAtPositions(table, memo->words, memo->live, [&](Atom* array, auto store) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = memo->pairOf[i];
        if (at == AtomHashtableRunMemo::kOverwritten) continue;
        store(&array[2 * at], pairs[2 * i]);
        store(&array[2 * at + 1], pairs[2 * i + 1]);
      }
    });
    return true;
  }
  AddAllLayout layout(pairs, startWords, ignore);
  for (uint32_t i = 0; i < count; ++i) {
    if (!layout.add(i)) return false;
  }
  if (memo) rememberRun(*memo, startWords, ignore, pairs, count, layout);
  // The pairs by array order, as the layout's slots name them.
  fillAtPositions(table, layout.words(), layout.count(), [&](Atom* array, auto store) {
    const uint16_t* slots = layout.slots();
    for (uint32_t slot = 0; slot < layout.words() / 2; ++slot) {
      if (!slots[slot]) continue;
      const Atom* pair = pairs + 2 * (slots[slot] - 1);
      store(&array[2 * slot], pair[0]);
      store(&array[2 * slot + 1], pair[1]);
    }
  });
  return true;
}

Atom* atomHashtableOpenRun(const AtomHashtable& table, const AtomHashtableRunMemo& memo) {
  const uint32_t words = atomHashtableRunWords(table, memo);
  return words ? allocPairs(collectorOf(table), words) : nullptr;
}

void atomHashtableAbandonRun(Atom* array, const AtomHashtableRunMemo& memo, bool inRoom) {
  // Only a pair with a key holds counts (the others are still 0); a
  // released slot reads 0, so the room is zero again.
  for (uint32_t i = 0; i < memo.words; i += 2) {
    if (array[i] == kEmptyKey) continue;
    releaseAtomSlot(&array[i]);
    releaseAtomSlot(&array[i + 1]);
  }
  if (!inRoom) gc::GC::freeObject(array);
}

void atomHashtableRemoveAt(AtomHashtable& table, uint32_t i) {
  Atom* pair = table.pairs() + 2 * (i - 1);
  releaseAtomSlot(&pair[0]);
  releaseAtomSlot(&pair[1]);
  pair[0] = kDeletedKey;
  pair[1] = kUndefinedAtom;
  table.setHasDeleted();
}

Atom atomHashtableRemove(AtomHashtable& table, Atom key) {
  Atom* pair = atomHashtableFind(table, key);
  if (!pair || pair[0] == kEmptyKey) return kUndefinedAtom;
  const Atom value = pair[1];
  atomHashtableRemoveAt(table, pairNumber(table, pair));
  return value;
}

bool atomHashtableContains(const AtomHashtable& table, Atom key) {
  const Atom* pair = atomHashtableFind(table, key);
  if (!pair || pair[0] == kEmptyKey) return false;
  return !(table.hasDontEnum() && (pair[0] & 1));
}

Atom atomHashtableKeyAt(const AtomHashtable& table, uint32_t i) {
  return i >= 1 && i <= table.pairCount() ? table.pairs()[2 * (i - 1)] : kEmptyKey;
}

Atom atomHashtableValueAt(const AtomHashtable& table, uint32_t i) {
  return i >= 1 && i <= table.pairCount() ? table.pairs()[2 * (i - 1) + 1] : kUndefinedAtom;
}

void atomHashtableSetDontEnum(AtomHashtable& table, Atom key, bool dontEnum) {
  Atom* pair = atomHashtableFind(table, key);
  if (!pair || pair[0] == kEmptyKey || !table.hasDontEnum()) return;
  // The referent stays the same, so no count or barrier is involved.
  pair[0] = dontEnum ? (pair[0] | 1) : (pair[0] & ~Atom(1));
}

void atomSlotAssign(Atom* slot, Atom atom) {
  if (*slot == atom) return;
  gc::GC* gc = gc::GC::gcOf(slot);
  writeBarrierAtom(gc, gc->findBeginning(slot), slot, atom);
}

}  // namespace velmora
