// ArrayObject: the native instance of `Array`. Elements 0 to count-1 live
// in a dense list of atoms while they follow each other without a hole;
// every other index-named element is an ordinary dynamic property keyed by
// the index (an integer key below 2^28, the interned decimal string above).
// The array moves between the two forms by itself: a store beyond the dense
// end goes to the table, and an append that reaches the lowest stored index
// pulls the table's run of indexes back into the dense list.
//
// Invariants: the dense count never exceeds `length`, and the dense part has
// no holes. Every index key of the table lies at or above the dense count
// and below `length`, and `lowSparseIndex` is exactly the smallest of them
// (0 when there is none), so it is above the dense count whenever it is set:
// every operation that changes the dense count or the table's index entries
// moves the mark with them. invariantFault checks all of this; the debug
// checks run it after each such operation.
// An instance of a sealed subclass keeps an empty dense list and behaves as a
// plain ScriptObject; `setLength` then does nothing.
// An array made with pending texts (an exec result's groups) holds
// undefined in their dense slots and a record of the parts in its own
// room until the first use of its elements makes them: every such use
// reads the list through denseList(), only the count is read without it.
#pragma once

#include <cstdint>

#include "vm/core/objects/AtomList.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class String;

class ArrayObject : public ScriptObject {
 public:
  // The dense list gets room for capacity elements (none for 0); length 0.
  ArrayObject(VTable* ivtable, ScriptObject* prototype, uint32_t capacity);
  // Releases the dense elements and frees their buffer.
  ~ArrayObject() override;

  // An instance with room for the instance traits' declared slots and
  // table behind the native fields. The traits must have been sized for an
  // ArrayObject (sizeofInstance at least sizeof(ArrayObject)).
  static ArrayObject* create(VTable* ivtable, ScriptObject* prototype, uint32_t capacity);
  // An instance as create makes it holding the elements as its dense
  // elements 0 to elementCount - 1 and the members ({key, value} atoms,
  // keys normalised) in its table, as push and setByKeys with the memo
  // would store them; in one allocation when that is a small one: the dense
  // list starts in room there (AtomList), and so does the table's array
  // when the memo's run is exactly these keys (a first call teaches it).
  // Nothing else is allocated once the array is made, so the caller keeps
  // fresh elements only where the stack scan finds them.
  // With texts, the elements whose start there is 0 or more are parts of
  // one master string made on the first look at the array's elements
  // (an exec result's groups, often never read); elements holds undefined
  // for them.
  struct PendingTexts {
    String* master;
    const int32_t* bounds;  // start and end (units of master) of each element
  };
  static ArrayObject* createWithMembers(VTable* ivtable, ScriptObject* prototype, const Atom* elements,
                                        uint32_t elementCount, const Atom* members, uint32_t count,
                                        AtomHashtableRunMemo* memo, const PendingTexts* texts = nullptr);

  // ---- the property protocol ----
  uint64_t byteSize() const override;
  Atom getAtomProperty(Atom name) override;
  void setAtomProperty(Atom name, Atom value) override;
  bool deleteAtomProperty(Atom name) override;
  bool hasAtomProperty(Atom name) override;
  bool atomPropertyIsEnumerable(Atom name) override;
  Atom getUintProperty(uint32_t index) override;
  void setUintProperty(uint32_t index, Atom value) override;
  // Never changes `length`. An index named by a String on the name-keyed
  // path comes here too, so that the mark follows every removal.
  bool deleteUintProperty(uint32_t index) override;
  bool hasUintProperty(uint32_t index) override;
  // Dense elements first, in index order, then the table in table order.
  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;
  // "[]@" and the atom in lower-case hexadecimal.
  String* formatDebugName(AvmCore* core) override;

  // ---- length (Array/get length, Array/set length) ----
  virtual uint32_t getLength() const { return m_length; }
  // Removes every element at or above n; a larger n creates none.
  virtual void setLength(uint32_t n);

  // ---- element operations ----
  // The one store of an element by index (dense overwrite, append with the
  // pull of the table's run, or a table entry beyond the dense end).
  void storeElement(uint32_t index, Atom value);
  // A negative index names the property of its decimal text.
  Atom getIntProperty(int32_t index);
  // Array/push: the new length.
  uint32_t push(const Atom* values, uint32_t count);
  // Array/pop: the removed element, or undefined.
  Atom pop();
  // Array/unshift: the new length; holes below the old length become
  // elements holding undefined when the array is not simple dense.
  uint32_t unshift(const Atom* values, uint32_t count);

  // ---- dense fast paths of the Array natives (simple dense arrays only) ----
  // Removes and returns element 0; the length must not be 0.
  Atom shiftDense();
  // Exchanges element k with element length - 1 - k.
  void reverseDense();
  // Replaces deleteCount elements at start by insertCount atoms of items
  // (which must not be this array's own elements); the length follows.
  void spliceDense(uint32_t start, uint32_t deleteCount, const Atom* items, uint32_t insertCount);
  // Overwrites elements 0 .. count - 1, all in the dense part, with the
  // atoms of values (which must not be this array's own elements); the
  // length and the table stay as they are.
  void replaceDenseElements(const Atom* values, uint32_t count);

  // ---- state ----
  // Dynamic instance whose dense part covers the whole length: the state
  // the fast paths of push, pop and unshift (and the Array natives) need.
  bool isSimpleDense() const { return m_dense.length() == m_length && isDynamic(); }
  uint32_t denseCount() const { return m_dense.length(); }
  const AtomList& dense() { return denseList(); }
  // Whether some element's text is still to be made (tests).
  bool hasPendingTexts() const { return m_pending != nullptr; }
  uint32_t lowSparseIndex() const { return m_lowSparseIndex; }
  // The first broken invariant of the header comment, as a short text, or
  // nullptr when the array is sound. Walks the table once.
  const char* invariantFault() const;

 private:
  // The dense list in room that starts roomOffset bytes into the object.
  ArrayObject(VTable* ivtable, ScriptObject* prototype, size_t roomOffset, uint32_t capacity);

  // The property name of an index as the base operations take it.
  Atom indexName(uint32_t index) const;
  // The base (ScriptObject) operations on the table entry of an index.
  Atom baseGet(uint32_t index);
  void baseSet(uint32_t index, Atom value);
  bool baseDelete(uint32_t index);
  bool baseHas(uint32_t index);
  // Whether a name atom is an array index, and which.
  bool isIndexName(Atom name, uint32_t& index) const;
  bool isLengthName(Atom name) const;

  // The dense list with every element made: each use of the elements
  // goes through it.
  AtomList& denseList() {
    if (m_pending) [[unlikely]]
      makePendingTexts();
    return m_dense;
  }
  // The pending texts in the array's room: the master (counted) and the
  // number of elements, then each element's start and end (int32_t pairs),
  // a start below 0 for an element held as is.
  struct PendingRecord {
    String* master;
    uint64_t count;
  };
  static constexpr size_t pendingRecordWords(uint32_t elementCount) {
    return sizeof(PendingRecord) / sizeof(Atom) + elementCount;
  }
  static int32_t* pendingBounds(PendingRecord* record) { return reinterpret_cast<int32_t*>(record + 1); }
  // Makes every pending text and drops the record.
  void makePendingTexts();

  // Appends one element to the dense list (barrier store).
  void appendDense(Atom value);
  // Removes the dense elements from `from` to the end.
  void truncateDense(uint32_t from);
  // After an append at the dense end: moves the table's entries at the dense
  // end, and the run after them, into the dense list.
  void absorbSparseTail();
  // The table entry at the mark is gone: the mark moves to the next index
  // key (probed for close by, else found by a walk), or 0.
  void markNextTableIndex(uint32_t removed);
  // The smallest index key in the table at or above the dense count, 0 when
  // there is none.
  uint32_t smallestTableIndex() const;
  // Whether the table holds no property at all (enumerable or not).
  bool tableIsEmpty() const;
  // Deletes every table entry whose index lies in [from, to).
  void deleteTableIndexes(uint32_t from, uint32_t to);

  AtomList m_dense;
  uint32_t m_lowSparseIndex = 0;  // 0: no index key in the table
  uint32_t m_length = 0;
  PendingRecord* m_pending = nullptr;  // in the room, while texts are pending
};

}  // namespace velmora
