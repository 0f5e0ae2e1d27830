// Array instances: the dense list and its moves to and from the dynamic
// table, the length rules, and the push, pop and unshift fast paths.
//
// Invariant: the dense list and the table never both hold an index, and
// lowSparseIndex is exactly the table's smallest index key. Every store into
// the table lowers the mark to its index, every removal of the marked entry
// moves the mark to the next key, and a length cut below the mark clears it;
// so the append that reaches the mark always pulls the entry in, and an
// append can never shadow a table entry that a later delete would uncover.
#include "vm/builtins/ArrayObject.h"

#include "vm/core/values/ArrayIndexName.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "base/Check.h"
#include "gc/alloc/GCAlloc.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// 2^32 - 1 names a plain property, not an element: an element index plus
// one must still be a length.
constexpr uint32_t kNotAnIndex = 0xFFFFFFFFu;

// Calls f(key) for every live key of the table (don't-enumerate mark
// removed); f returns false to stop.
template <class F>
void forEachTableKey(const AtomHashtable* table, F f) {
  if (!table || !table->pairs()) return;
  const uint32_t pairs = table->pairCount();
  const Atom mark = table->hasDontEnum() ? 1 : 0;
  for (uint32_t i = 1; i <= pairs; ++i) {
    const Atom key = atomHashtableKeyAt(*table, i) & ~mark;
    if (key == 0 || key == kUndefinedAtom) continue;
    if (!f(key)) return;
  }
}

// The debug check after every operation that changes the dense count, the
// table's index entries or the length.
void checkArray(const ArrayObject* array) {
  if (!base::kDebugChecks) return;
  if (const char* fault = array->invariantFault()) {
    PLUMO_FATAL("ArrayObject %p: %s", static_cast<const void*>(array), fault);
  }
}

}  // namespace

// ---------------------------------------------------------------- life cycle

ArrayObject::ArrayObject(VTable* ivtable, ScriptObject* prototype, uint32_t capacity)
    : ScriptObject(ivtable, prototype), m_dense(gc::GC::gcOf(this), capacity) {}

ArrayObject::ArrayObject(VTable* ivtable, ScriptObject* prototype, size_t roomOffset, uint32_t capacity)
    : ScriptObject(ivtable, prototype),
      m_dense(gc::GC::gcOf(this), reinterpret_cast<Atom*>(reinterpret_cast<char*>(this) + roomOffset),
              capacity) {}

ArrayObject::~ArrayObject() {
  m_dense.atomListFree();
  if (m_pending) gc::releaseRCPointer(&m_pending->master);
  m_pending = nullptr;
}

ArrayObject* ArrayObject::create(VTable* ivtable, ScriptObject* prototype, uint32_t capacity) {
  // Slots and table sized for a smaller native part would overlay the
  // dense list.
  assert(ivtable->traits->sizeofInstance() >= sizeof(ArrayObject));
  // Made inside the "Array" pseudo-frame: samples of the allocations show it.
  PseudoFrame sampled(ivtable->traits->core(), "Array");
  return createSized<ArrayObject>(ivtable, ivtable, prototype, capacity);
}

ArrayObject* ArrayObject::createWithMembers(VTable* ivtable, ScriptObject* prototype, const Atom* elements,
                                            uint32_t elementCount, const Atom* members, uint32_t count,
                                            AtomHashtableRunMemo* memo, const PendingTexts* texts) {
  assert(ivtable->traits->sizeofInstance() >= sizeof(ArrayObject));
  bool runServes = memo && memo->count == count && count <= AtomHashtableRunMemo::kMaxKeys;
  for (uint32_t i = 0; runServes && i < count; ++i) runServes = memo->keys[i] == members[2 * i];
  const uint32_t tableWords = runServes ? memo->words : 0;
  const size_t pendingWords = texts ? pendingRecordWords(elementCount) : 0;
  const size_t fields = roomOffset(ivtable, sizeof(ArrayObject));
  const size_t size = fields + (size_t(elementCount) + tableWords + pendingWords) * sizeof(Atom);
  // Where the texts cannot wait in the room they are made now.
  auto storeTexts = [&](ArrayObject* made) {
    for (uint32_t i = 0; texts && i < elementCount; ++i) {
      const int32_t* b = texts->bounds + 2 * i;
      if (b[0] >= 0) made->storeElement(i, texts->master->substring(b[0], b[1])->asAtom());
    }
  };
  if (elementCount == 0 || size > gc::kGCMaxSmallSize) {
    ArrayObject* made = create(ivtable, prototype, elementCount);
    made->setByKeys(members, count, memo);
    made->push(elements, elementCount);
    storeTexts(made);
    return made;
  }
  PseudoFrame sampled(ivtable->traits->core(), "Array");
  auto* made = new (gc::GC::gcOf(ivtable), size - sizeof(ArrayObject))
      ArrayObject(ivtable, prototype, fields, elementCount);
  if (made->isDynamic()) {
    // Stores into the fresh object take the counts; the one barrier below
    // owes the marker the rest.
    made->m_dense.atomListInitFresh(elements, elementCount);
    made->m_length = elementCount;
    if (texts) {
      Atom* room =
          reinterpret_cast<Atom*>(reinterpret_cast<char*>(made) + fields) + elementCount + tableWords;
      auto* record = reinterpret_cast<PendingRecord*>(room);
      gc::writeBarrierRCInit(&record->master, texts->master);
      record->count = elementCount;
      std::copy_n(texts->bounds, 2 * size_t(elementCount), pendingBounds(record));
      made->m_pending = record;
    }
    gc::GC::gcOf(made)->writeBarrierOn(made);
  } else {
    made->push(elements, elementCount);
    storeTexts(made);
  }
  AtomHashtable* table = made->isDynamic() ? made->dynamicTable() : nullptr;
  if (table && tableWords) {
    // The mark setByKeys gives a fresh table.
    if (table->capacityWords() == 0) table->setHasDontEnum();
    if (atomHashtableRunWords(*table, *memo) == tableWords) {
      Atom* room = reinterpret_cast<Atom*>(reinterpret_cast<char*>(made) + fields) + elementCount;
      for (uint32_t i = 0; i < count; ++i) atomHashtablePlaceInRun(room, *memo, i, members[2 * i + 1]);
      atomHashtableCloseRun(*table, made, room, *memo, true);
      checkArray(made);
      return made;
    }
  }
  made->setByKeys(members, count, memo);
  checkArray(made);
  return made;
}

// Each text is born with the reference its slot adopts, and is stored
// before the next one is made (the barrier keeps the marker's view of the
// array whole). The record goes first: nothing here reads the elements.
void ArrayObject::makePendingTexts() {
  PendingRecord* record = m_pending;
  m_pending = nullptr;
  const int32_t* bounds = pendingBounds(record);
  gc::GC* gc = gc::GC::gcOf(this);
  for (uint32_t i = 0; i < uint32_t(record->count); ++i) {
    if (bounds[2 * i] < 0) continue;
    String* text = record->master->substringReferenced(bounds[2 * i], bounds[2 * i + 1]);
    m_dense.atomListAdoptAt(i, text->asAtom());
    gc->writeBarrierOn(this);
  }
  gc::releaseRCPointer(&record->master);
}

// ---------------------------------------------------------------- names

Atom ArrayObject::indexName(uint32_t index) const {
  if (index <= uint32_t(kIntAtomMax)) return makeIntAtom(int32_t(index));
  return core()->internUintString(index)->asAtom();
}

Atom ArrayObject::baseGet(uint32_t index) { return ScriptObject::getAtomProperty(indexName(index)); }
void ArrayObject::baseSet(uint32_t index, Atom value) {
  ScriptObject::setAtomProperty(indexName(index), value);
}
bool ArrayObject::baseDelete(uint32_t index) { return ScriptObject::deleteAtomProperty(indexName(index)); }
bool ArrayObject::baseHas(uint32_t index) { return ScriptObject::hasAtomProperty(indexName(index)); }

bool ArrayObject::isIndexName(Atom name, uint32_t& index) const { return atomToArrayIndex(name, index); }

bool ArrayObject::isLengthName(Atom name) const { return name == core()->constant(kLengthString)->asAtom(); }

// ---------------------------------------------------------------- by name

Atom ArrayObject::getAtomProperty(Atom name) {
  if (isDynamic()) {
    uint32_t index;
    if (isIndexName(name, index)) {
      if (index < denseList().length()) return denseList()[index];
    } else if (isLengthName(name)) {
      return core()->uintToAtom(m_length);
    }
  }
  return ScriptObject::getAtomProperty(name);
}

void ArrayObject::setAtomProperty(Atom name, Atom value) {
  if (!isDynamic()) return ScriptObject::setAtomProperty(name, value);
  uint32_t index;
  if (isIndexName(name, index)) return storeElement(index, value);
  if (isLengthName(name)) return setLength(atomToUint32(value));
  ScriptObject::setAtomProperty(name, value);
}

bool ArrayObject::deleteAtomProperty(Atom name) {
  uint32_t index;
  if (isDynamic() && isIndexName(name, index)) return deleteUintProperty(index);
  return ScriptObject::deleteAtomProperty(name);
}

bool ArrayObject::hasAtomProperty(Atom name) {
  uint32_t index;
  if (isDynamic() && isIndexName(name, index) && index < denseList().length()) return true;
  return ScriptObject::hasAtomProperty(name);
}

bool ArrayObject::atomPropertyIsEnumerable(Atom name) {
  uint32_t index;
  if (isDynamic() && isIndexName(name, index) && index < denseList().length()) return true;
  return ScriptObject::atomPropertyIsEnumerable(name);
}

// ---------------------------------------------------------------- by index

Atom ArrayObject::getUintProperty(uint32_t index) {
  if (isDynamic() && index < denseList().length()) return denseList()[index];
  return baseGet(index);
}

void ArrayObject::setUintProperty(uint32_t index, Atom value) { storeElement(index, value); }

bool ArrayObject::hasUintProperty(uint32_t index) {
  if (isDynamic() && index < denseList().length()) return true;
  return baseHas(index);
}

Atom ArrayObject::getIntProperty(int32_t index) {
  if (index < 0) return getAtomProperty(core()->internIntString(index)->asAtom());
  return getUintProperty(uint32_t(index));
}

bool ArrayObject::deleteUintProperty(uint32_t index) {
  const uint32_t count = denseList().length();
  if (!isDynamic()) return baseDelete(index);
  if (index >= count) {
    const bool removed = baseDelete(index);
    if (m_lowSparseIndex != 0 && index == m_lowSparseIndex) markNextTableIndex(index);
    checkArray(this);
    return removed;
  }
  if (index + 1 < count) {
    // The elements above the hole become table entries, below every entry
    // already there; the mark makes a later append at the hole pull them
    // back instead of shadowing them.
    for (uint32_t k = index + 1; k < count; ++k) baseSet(k, denseList()[k]);
    m_lowSparseIndex = index + 1;
  }
  truncateDense(index);
  checkArray(this);
  return true;
}

void ArrayObject::storeElement(uint32_t index, Atom value) {
  if (isDynamic() && index != kNotAnIndex) {
    const uint32_t count = denseList().length();
    if (index < count) {
      denseList().atomListSplice(index, 1, 1, &value, 0);
      return;
    }
    if (index == count) {
      appendDense(value);
      if (m_length <= count) m_length = count + 1;
      if (m_lowSparseIndex != 0) absorbSparseTail();
      checkArray(this);
      return;
    }
    if (index >= m_length) m_length = index + 1;
    if (m_lowSparseIndex == 0 || m_lowSparseIndex > index) m_lowSparseIndex = index;
  }
  baseSet(index, value);
  checkArray(this);
}

// ---------------------------------------------------------------- dense list

void ArrayObject::appendDense(Atom value) { denseList().atomListAppend(value); }

void ArrayObject::truncateDense(uint32_t from) {
  const uint32_t count = denseList().length();
  if (from < count) denseList().atomListSplice(from, 0, count - from, nullptr, 0);
}

void ArrayObject::absorbSparseTail() {
  if (m_lowSparseIndex == 0 || m_lowSparseIndex != denseList().length()) return;
  while (m_lowSparseIndex != 0 && m_lowSparseIndex == denseList().length()) {
    const uint32_t at = m_lowSparseIndex;
    appendDense(baseGet(at));
    baseDelete(at);
    markNextTableIndex(at);
  }
  AtomHashtable* table = dynamicTable();
  if (table && table->pairs() && tableIsEmpty()) {
    // Deleted pairs are never reused, so a table emptied by the pulls
    // would otherwise keep its full size.
    table->destroy();
    table->setHasDontEnum();
    atomHashtableInit(*table, gc(), 2);
  }
}

void ArrayObject::markNextTableIndex(uint32_t removed) {
  // The indexes after the removed one are probed first, no more of them
  // than the table has pairs (so never dearer than a walk of it) and only
  // integer keys (a larger index would intern its text); a walk finds a key
  // farther away. So an ascending run of deletes costs the span it covers.
  // No index key lies at or above the length, which bounds the probes too.
  const AtomHashtable* table = dynamicTable();
  const uint32_t pairs = table && table->pairs() ? table->pairCount() : 0;
  uint32_t next = removed + 1;
  const uint32_t probeEnd = std::min(next + std::min(pairs, m_length - next), uint32_t(kIntAtomMax) + 1);
  for (; next < probeEnd; ++next) {
    if (baseHas(next)) {
      m_lowSparseIndex = next;
      return;
    }
  }
  m_lowSparseIndex = next < m_length ? smallestTableIndex() : 0;
}

uint32_t ArrayObject::smallestTableIndex() const {
  const uint32_t from = m_dense.length();
  uint32_t smallest = kNotAnIndex;
  forEachTableKey(dynamicTable(), [&](Atom key) {
    uint32_t index;
    if (isIndexName(key, index) && index >= from) smallest = std::min(smallest, index);
    return true;
  });
  return smallest == kNotAnIndex ? 0 : smallest;
}

bool ArrayObject::tableIsEmpty() const {
  bool empty = true;
  forEachTableKey(dynamicTable(), [&](Atom) { return empty = false; });
  return empty;
}

void ArrayObject::deleteTableIndexes(uint32_t from, uint32_t to) {
  const AtomHashtable* table = dynamicTable();
  if (!table || !table->pairs() || from >= to) return;
  if (to - from <= table->pairCount()) {
    for (uint32_t k = from; k < to; ++k) baseDelete(k);
    return;
  }
  // Fewer pairs than indexes: visit the pairs instead. A removal only marks
  // its pair deleted, so the walk sees every other pair where it was.
  forEachTableKey(table, [&](Atom key) {
    uint32_t index;
    if (isIndexName(key, index) && index >= from && index < to) ScriptObject::deleteAtomProperty(key);
    return true;
  });
}

// ---------------------------------------------------------------- length

void ArrayObject::setLength(uint32_t n) {
  if (!isDynamic()) return;
  if (n < m_length) {
    const uint32_t count = denseList().length();
    truncateDense(n);
    deleteTableIndexes(std::max(n, count), m_length);
    // Every index key lies at or above the mark: a cut at or below it
    // removed them all, a cut above it kept the smallest.
    if (m_lowSparseIndex >= n) m_lowSparseIndex = 0;
  }
  m_length = n;
  checkArray(this);
}

// ---------------------------------------------------------------- push, pop, unshift

uint32_t ArrayObject::push(const Atom* values, uint32_t count) {
  if (isSimpleDense()) {
    // One growth for all the values.
    denseList().atomListSplice(denseList().length(), count, 0, values, 0);
    m_length += count;
    checkArray(this);
    return m_length;
  }
  for (uint32_t i = 0; i < count; ++i) storeElement(getLength(), values[i]);
  return m_length;
}

Atom ArrayObject::pop() {
  if (isSimpleDense()) {
    if (m_length == 0) return kUndefinedAtom;
    --m_length;
    const Atom last = denseList()[m_length];
    truncateDense(m_length);
    checkArray(this);
    return last;
  }
  if (getLength() == 0) return kUndefinedAtom;
  const uint32_t last = m_length - 1;
  const Atom value = getUintProperty(last);
  setLength(last);
  return value;
}

uint32_t ArrayObject::unshift(const Atom* values, uint32_t count) {
  if (count == 0) return getLength();
  if (isSimpleDense()) {
    denseList().atomListSplice(0, count, 0, values, 0);
    m_length += count;
    checkArray(this);
    return getLength();
  }
  // From the top down, so that no element is overwritten before it moved.
  // A target past 2^32 - 2 is no index: it is the plain property of its
  // decimal text (2^32 - 1 is one already), and the length stops at
  // 2^32 - 1; in 32 bits the targets and the length would wrap onto the
  // low elements.
  const uint32_t n = m_length;
  for (uint32_t i = n; i-- > 0;) {
    const Atom value = getUintProperty(i);
    const uint64_t to = uint64_t(i) + count;
    if (to <= kNotAnIndex) {
      storeElement(uint32_t(to), value);
      continue;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(to));
    ScriptObject::setAtomProperty(core()->internLatin1(text)->asAtom(), value);
  }
  for (uint32_t j = 0; j < count; ++j) storeElement(j, values[j]);
  setLength(uint32_t(std::min<uint64_t>(uint64_t(n) + count, kNotAnIndex)));
  return getLength();
}

// ---------------------------------------------------------------- dense fast paths

Atom ArrayObject::shiftDense() {
  PLUMO_DCHECK(isSimpleDense() && m_length != 0);
  const Atom first = denseList()[0];
  denseList().atomListSplice(0, 0, 1, nullptr, 0);
  --m_length;
  checkArray(this);
  return first;
}

void ArrayObject::reverseDense() {
  PLUMO_DCHECK(isSimpleDense());
  // The atoms change places, not owners: no count moves. A buffer the marker
  // is part way through must be scanned again, since atoms cross its cursor.
  Atom* slots = const_cast<Atom*>(denseList().buffer());
  if (denseList().length() < 2) return;
  std::reverse(slots, slots + denseList().length());
  gc()->writeBarrierOn(slots);
}

void ArrayObject::spliceDense(uint32_t start, uint32_t deleteCount, const Atom* items, uint32_t insertCount) {
  PLUMO_DCHECK(isSimpleDense());
  denseList().atomListSplice(start, insertCount, deleteCount, items, 0);
  m_length = denseList().length();
  checkArray(this);
}

void ArrayObject::replaceDenseElements(const Atom* values, uint32_t count) {
  PLUMO_DCHECK(isDynamic() && count <= denseList().length());
  denseList().atomListSplice(0, count, count, values, 0);
}

// ---------------------------------------------------------------- invariants

const char* ArrayObject::invariantFault() const {
  const uint32_t count = m_dense.length();
  if (!isDynamic()) {
    if (count != 0) return "a sealed instance holds dense elements";
    if (m_length != 0 || m_lowSparseIndex != 0) return "a sealed instance has a length or a mark";
    return nullptr;
  }
  if (count > m_length) return "the dense count exceeds the length";
  const char* fault = nullptr;
  uint32_t smallest = kNotAnIndex;
  forEachTableKey(dynamicTable(), [&](Atom key) {
    uint32_t index;
    if (!isIndexName(key, index)) return true;
    if (index <= count) {
      // The append at the dense end would shadow a key there.
      fault = "a table key is a dense index or the dense end";
    } else if (index >= m_length) {
      fault = "a table key lies at or above the length";
    }
    smallest = std::min(smallest, index);
    return fault == nullptr;
  });
  if (fault) return fault;
  if (m_lowSparseIndex != (smallest == kNotAnIndex ? 0 : smallest)) {
    return "lowSparseIndex is not the smallest index key of the table";
  }
  return nullptr;
}

// ---------------------------------------------------------------- enumeration

int32_t ArrayObject::nextNameIndex(int32_t index) {
  const uint32_t at = index > 0 ? uint32_t(index) : 0;
  const uint32_t count = denseList().length();
  if (at < count) return int32_t(at + 1);
  const int32_t next = ScriptObject::nextNameIndex(int32_t(at - count));
  return next ? next + int32_t(count) : 0;
}

Atom ArrayObject::nextName(int32_t index) {
  const uint32_t count = denseList().length();
  if (index > 0 && uint32_t(index) <= count) return core()->uintToAtom(uint32_t(index) - 1);
  return ScriptObject::nextName(index > 0 ? index - int32_t(count) : index);
}

Atom ArrayObject::nextValue(int32_t index) {
  const uint32_t count = denseList().length();
  if (index > 0 && uint32_t(index) <= count) return denseList()[uint32_t(index) - 1];
  return ScriptObject::nextValue(index > 0 ? index - int32_t(count) : index);
}

// ---------------------------------------------------------------- text and size

uint64_t ArrayObject::byteSize() const {
  const uint64_t base = ScriptObject::byteSize();
  return isSimpleDense() ? base + uint64_t(m_length) * sizeof(Atom) : base;
}

String* ArrayObject::formatDebugName(AvmCore* c) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "[]@%llx", static_cast<unsigned long long>(asAtom()));
  return c->newStringFromLatin1({text, size_t(n)});
}

}  // namespace velmora
