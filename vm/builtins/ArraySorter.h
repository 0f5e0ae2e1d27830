// ArraySorter: one run of Array's sort or sortOn over any object with a
// length and indexed elements. It snapshots the elements into a value list,
// sets undefined and missing elements aside, orders an array of positions
// with an iterative quicksort driven by one of six comparators, and then
// writes the elements back through the receiver's own indexed operations
// (or returns the order as an array of indexes, or 0 when a uniqueness test
// fails). A NUMERIC sort of a dense Array of numbers skips the value list
// and the positions: it sorts the numbers with their atoms (NumberKeySort)
// and writes the atoms back into the dense list at once.
//
// Invariants: the receiver is not written before the write-back, so an
// error raised by a comparator, a property read or a conversion leaves it as
// it was; comparators only read the value list and never move its atoms.
// Everything the sorter allocates (positions, value lists, field names) is
// owned by it and released when it goes away, normally or by an exception.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vm/builtins/NumberKeySort.h"
#include "vm/core/values/Atom.h"
#include "vm/core/objects/AtomList.h"

namespace velmora {

class ArrayClass;
class AvmCore;
class Namespace;
class ScriptObject;
class String;
class Toplevel;

// The option bits of sort and sortOn (Array's constants); others are ignored.
enum ArraySortOption : int32_t {
  kSortCaseInsensitive = 1,
  kSortDescending = 2,
  kSortUniqueSort = 4,
  kSortReturnIndexedArray = 8,
  kSortNumeric = 16,
};

class ArraySorter {
 public:
  // Orders the elements at two positions of the index array: negative, 0 or
  // positive.
  using Comparator = int32_t (ArraySorter::*)(uint32_t i, uint32_t j);
  struct Comparators {
    Comparator compare;
    Comparator secondCompare;  // what compareDescending calls, else null
  };

  // The comparators of an options word: the script compare function when
  // there is one, else NUMERIC, CASEINSENSITIVE or plain strings; DESCENDING
  // wraps the choice in compareDescending.
  static Comparators comparatorsFor(int32_t options, bool withFunction);

  ArraySorter(ArrayClass* arrayClass, ScriptObject* object, int32_t options, Comparators comparators,
              Atom scriptComparator);
  ~ArraySorter() { release(); }
  ArraySorter(const ArraySorter&) = delete;
  ArraySorter& operator=(const ArraySorter&) = delete;

  void setOptions(int32_t options) { m_options = options; }
  // A sortOn field, named by an interned String.
  void addField(String* name, int32_t options);
  void setFieldOptions(uint32_t field, int32_t options) { m_fieldOptions[field] = options; }

  // The whole sort: the receiver, the index array, the number 0, or the
  // receiver unsorted when its length is 0 or above 2^28 - 1.
  Atom run();
  // Frees the index array, the value lists and the field list.
  void release();

  // ---- the comparators ----
  int32_t compareAsStrings(uint32_t i, uint32_t j);
  int32_t compareAsStringsIgnoringCase(uint32_t i, uint32_t j);
  int32_t compareAsNumbers(uint32_t i, uint32_t j);
  int32_t compareWithFunction(uint32_t i, uint32_t j);
  int32_t compareDescending(uint32_t i, uint32_t j);
  int32_t compareByFields(uint32_t i, uint32_t j);

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };

  // The value at position i of the index array.
  Atom valueAt(uint32_t i) const { return (*m_values)[m_index[i]]; }
  // Reads the elements into the value list and sets the undefined (or, for
  // one field, the non-object) ones aside; returns the count of sortable
  // positions, and the count of present ones in present.
  uint32_t snapshot(uint32_t len, uint32_t& present);
  // The NUMERIC sort of a receiver whose first len elements are numbers in
  // a dense Array: the whole run from the snapshot on, or nothing (the
  // general path then runs) for any other receiver.
  std::optional<Atom> sortDenseNumbers(uint32_t len);
  bool sortsNumbers() const;
  // ToNumber of the values at positions [from, from + count), kept when no
  // value is an object, since only an object's conversion can be seen (it
  // runs valueOf); compareAsNumbers then reads these instead of converting
  // at each comparison. A key carries its position, and the keys are sorted
  // as numbers before the positions take their order.
  void fillNumberKeys(uint32_t from, uint32_t count);
  // Room for count keys and the direct sort's scratch, in m_numberKeys.
  NumberKey* allocNumberKeys(uint32_t count);
  NumberKey* numberKeyScratch() const { return m_numberKeys + m_numberKeyCount; }
  // The quicksort of positions [lo, hi], for the comparator in force.
  void sortPositions(uint32_t lo, uint32_t hi);
  void swap(uint32_t i, uint32_t j) { std::swap(m_index[i], m_index[j]); }
  // The index array: position(i) for i below len.
  template <class Position>
  Atom indexArray(uint32_t len, Position position);
  // A sortOn field's value of an element (getproperty in the caller's
  // public namespace), and whether the element has the field at all.
  Atom fieldValue(ScriptObject* object, String* name);
  bool hasField(ScriptObject* object, String* name);
  String* fieldName(uint32_t field) const;

  ArrayClass* const m_arrayClass;
  ScriptObject* const m_object;
  AvmCore* const m_core;
  Toplevel* const m_toplevel;
  Namespace* const m_publicNamespace;
  int32_t m_options;
  Comparator m_compare;
  Comparator m_secondCompare;
  const Atom m_scriptComparator;

  std::unique_ptr<uint32_t[], FreeDeleter> m_index;
  // The number keys, with room behind them for the direct sort's second
  // buffer: collected memory, not scanned, whose pages the heap keeps
  // between sorts where a large C-library block would be faulted in anew.
  NumberKey* m_numberKeys = nullptr;
  uint32_t m_numberKeyCount = 0;
  bool m_numberKeysCollected = false;  // else from the C library
  std::optional<AtomList> m_values;
  std::optional<AtomList> m_fieldObjects;  // the elements themselves, one-field sortOn only
  std::optional<AtomList> m_fieldNames;
  std::vector<int32_t> m_fieldOptions;
};

}  // namespace velmora
