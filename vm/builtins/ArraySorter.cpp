// ArraySorter: the set-up that snapshots and partitions the elements, the
// iterative quicksort of positions, the comparators, and the uniqueness
// test, index array and write-back that end a sort.
//
// Invariant: between the snapshot and the write-back only m_index changes;
// the quicksort's pending ranges live in a fixed array because the larger
// part of every partition is the one that waits, so no more than log2 of the
// element count ever wait at once (28 for the longest sortable array), and
// nothing recurses.
#include "vm/builtins/ArraySorter.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/UnicodeCase.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

constexpr uint32_t kPendingRanges = 33;
// The quicksort's fallback: sorts of more than kShortSortLimit positions
// whose comparisons pass kWorkFactor * n * log2 n heap-sort what is left.
constexpr uint32_t kShortSortLimit = 4096;
constexpr uint64_t kWorkFactor = 8;

ScriptObject* objectOf(Atom atom) { return static_cast<ScriptObject*>(atomPtr(atom)); }
int32_t signOf(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

// The numeric order: NaN values (and the difference of equal infinities)
// sort after every number; two NaN values are equal.
int32_t compareNumbers(double lhs, double rhs) {
  const double x = lhs - rhs;
  if (std::isnan(x)) {
    if (!std::isnan(rhs)) return 1;
    return std::isnan(lhs) ? 0 : -1;
  }
  return signOf(x);
}

// The first differing code unit decides (lhs - rhs); a prefix is smaller.
int32_t compareStrings(String* lhs, String* rhs, bool ignoreCase) {
  if (!ignoreCase) return rhs->compare(lhs);
  const int32_t common = std::min(lhs->length(), rhs->length());
  for (int32_t k = 0; k < common; ++k) {
    // The lower-case mapping of String.toLowerCase, unit by unit.
    const uint32_t a = unicodeToLower(char16_t(lhs->unitAt(k)));
    const uint32_t b = unicodeToLower(char16_t(rhs->unitAt(k)));
    if (a != b) return int32_t(a) - int32_t(b);
  }
  return signOf(double(lhs->length()) - double(rhs->length()));
}

String* stringOf(AvmCore* core, Atom atom) {
  return atomIsString(atom) ? static_cast<String*>(atomPtr(atom)) : atomToString(core, atom);
}

// Fills a list with count null atoms (null holds no count), so that the
// snapshot can store its slots in any order.
void fillWithNull(AtomList& list, uint32_t count) {
  static constexpr std::array<Atom, 64> kNulls = [] {
    std::array<Atom, 64> nulls{};
    nulls.fill(kNullObjectAtom);
    return nulls;
  }();
  list.atomListEnsureCapacity(count);
  while (list.length() < count) {
    list.atomListSplice(list.length(), std::min<uint32_t>(kNulls.size(), count - list.length()), 0,
                        kNulls.data(), 0);
  }
}

void setAt(AtomList& list, uint32_t index, Atom value) { list.atomListSplice(index, 1, 1, &value, 0); }

// Releases the atoms' counts and frees the buffer.
void releaseList(std::optional<AtomList>& list) {
  if (!list) return;
  if (list->length()) list->atomListSplice(0, 0, list->length(), nullptr, 0);
  if (list->buffer()) gc::GC::freeObject(const_cast<Atom*>(list->buffer()));
  list.reset();
}

}  // namespace

// ---------------------------------------------------------------- set-up

ArraySorter::Comparators ArraySorter::comparatorsFor(int32_t options, bool withFunction) {
  Comparator base = &ArraySorter::compareAsStrings;
  if (withFunction) {
    base = &ArraySorter::compareWithFunction;
  } else if (options & kSortNumeric) {
    base = &ArraySorter::compareAsNumbers;
  } else if (options & kSortCaseInsensitive) {
    base = &ArraySorter::compareAsStringsIgnoringCase;
  }
  if (options & kSortDescending) return {&ArraySorter::compareDescending, base};
  return {base, nullptr};
}

ArraySorter::ArraySorter(ArrayClass* arrayClass, ScriptObject* object, int32_t options,
                         Comparators comparators, Atom scriptComparator)
    : m_arrayClass(arrayClass),
      m_object(object),
      m_core(arrayClass->core()),
      m_toplevel(arrayClass->toplevel()),
      m_publicNamespace(m_core->callerPublicNamespace()),
      m_options(options),
      m_compare(comparators.compare),
      m_secondCompare(comparators.secondCompare),
      m_scriptComparator(scriptComparator) {}

void ArraySorter::addField(String* name, int32_t options) {
  if (!m_fieldNames) m_fieldNames.emplace(m_core->gc(), 0);
  const Atom atom = name->asAtom();
  m_fieldNames->atomListSplice(m_fieldNames->length(), 1, 0, &atom, 0);
  m_fieldOptions.push_back(options);
}

String* ArraySorter::fieldName(uint32_t field) const {
  return static_cast<String*>(atomPtr((*m_fieldNames)[field]));
}

void ArraySorter::release() {
  m_index.reset();
  m_numberKeys.reset();
  releaseList(m_values);
  releaseList(m_fieldObjects);
  releaseList(m_fieldNames);
  m_fieldOptions.clear();
}

uint32_t ArraySorter::snapshot(uint32_t len, uint32_t& present) {
  m_values.emplace(m_core->gc(), 0);
  fillWithNull(*m_values, len);
  uint32_t sortable = len;
  present = len;
  // Position i moves to the end of the sortable part, and a missing element
  // on to the end of the present part.
  auto setAside = [&](uint32_t i) {
    swap(i, --sortable);
    if (!m_object->hasUintProperty(i)) swap(sortable, --present);
  };
  const bool oneField = m_compare == &ArraySorter::compareByFields && m_fieldOptions.size() == 1;
  if (oneField) {
    // Each field value is read once here instead of at every comparison; an
    // element that is no object keeps null and compares like it.
    m_fieldObjects.emplace(m_core->gc(), 0);
    fillWithNull(*m_fieldObjects, len);
    String* name = fieldName(0);
    for (uint32_t i = len; i-- > 0;) {
      m_index[i] = i;
      const Atom element = m_object->getUintProperty(i);
      setAt(*m_fieldObjects, i, element);
      if (atomIsObject(element)) {
        setAt(*m_values, i, fieldValue(objectOf(element), name));
      } else {
        setAside(i);
      }
    }
    const Comparators chosen = comparatorsFor(m_fieldOptions[0], false);
    m_compare = chosen.compare;
    m_secondCompare = chosen.secondCompare;
    return sortable;
  }
  const bool numeric =
      m_compare == &ArraySorter::compareAsNumbers || m_secondCompare == &ArraySorter::compareAsNumbers;
  bool primitive = true;
  for (uint32_t i = len; i-- > 0;) {
    m_index[i] = i;
    const Atom value = m_object->getUintProperty(i);
    setAt(*m_values, i, value);
    if (numeric && !atomIsNumber(value) && std::isnan(atomToNumber(value))) {
      m_toplevel->throwTypeError(kTypeCoercionFailed, m_core->formatAtom(value),
                                 m_core->newConstantCString("Number"));
    }
    primitive = primitive && !atomIsObject(value);
    if (value == kUndefinedAtom) setAside(i);
  }
  if (numeric && primitive) keepNumberKeys(len);
  return sortable;
}

void ArraySorter::keepNumberKeys(uint32_t len) {
  m_numberKeys.reset(static_cast<double*>(gc::mallocWithRetry(size_t(len) * sizeof(double))));
  for (uint32_t p = 0; p < len; ++p) {
    const Atom value = (*m_values)[m_index[p]];
    m_numberKeys[p] = atomIsDouble(value) ? atomDoubleValue(value) : atomToNumber(value);
  }
}

// ---------------------------------------------------------------- the run

Atom ArraySorter::run() {
  const uint32_t len = ArrayClass::objectLength(m_toplevel, m_object);
  if (len == 0 || len > uint32_t(kIntAtomMax)) return m_object->asAtom();
  m_index.reset(static_cast<uint32_t*>(gc::mallocWithRetry(size_t(len) * sizeof(uint32_t))));
  uint32_t present = 0;
  const uint32_t sortable = snapshot(len, present);
  if (sortable > 1) sortPositions(0, sortable - 1);

  if (m_options & kSortUniqueSort) {
    // Over every position, the set-aside ones included.
    for (uint32_t i = 0; i + 1 < len; ++i) {
      if ((this->*m_compare)(i, i + 1) == 0) return makeIntAtom(0);
    }
  }
  if (m_options & kSortReturnIndexedArray) {
    ArrayObject* order = m_arrayClass->newArray(len);
    for (uint32_t i = 0; i < len; ++i) {
      const Atom position = m_core->uintToAtom(m_index[i]);
      order->push(&position, 1);
    }
    return order->asAtom();
  }
  const AtomList& source = m_fieldObjects ? *m_fieldObjects : *m_values;
  for (uint32_t i = 0; i < present; ++i) m_object->setUintProperty(i, source[m_index[i]]);
  for (uint32_t i = present; i < len; ++i) m_object->deleteUintProperty(i);
  return m_object->asAtom();
}

// ---------------------------------------------------------------- quicksort

void ArraySorter::sortPositions(uint32_t lo, uint32_t hi) {
  // The numeric orders over kept keys are the hot case: their comparisons
  // are inlined; every other comparator is called through its pointer.
  if (m_numberKeys && m_compare == &ArraySorter::compareAsNumbers) {
    const double* keys = m_numberKeys.get();
    return quickSort(lo, hi, [keys](uint32_t i, uint32_t j) { return compareNumbers(keys[i], keys[j]); });
  }
  if (m_numberKeys && m_secondCompare == &ArraySorter::compareAsNumbers) {
    const double* keys = m_numberKeys.get();
    return quickSort(lo, hi, [keys](uint32_t i, uint32_t j) { return compareNumbers(keys[j], keys[i]); });
  }
  quickSort(lo, hi, [this](uint32_t i, uint32_t j) { return (this->*m_compare)(i, j); });
}

template <class Compare>
void ArraySorter::quickSort(uint32_t lo, uint32_t hi, Compare compare) {
  if (lo >= hi) return;
  // The quicksort is quadratic on some orders: an organ pipe sends the
  // middle pivot to its worst case, and each partition of a run of keys
  // equal to the pivot takes only one end of it, so a large array of few
  // distinct keys costs about n^2 / keys comparisons. Once a sort of more
  // than kShortSortLimit positions has made more than kWorkFactor times
  // n log2 n comparisons, every range still unordered is heap-sorted, so no
  // input costs much more than that. Every other sort, and every sort of
  // up to kShortSortLimit positions, orders equal keys exactly as the plain
  // quicksort does, since scripts see that order.
  const uint32_t count = hi - lo + 1;
  const uint64_t budget = count > kShortSortLimit ? kWorkFactor * count * uint64_t(std::bit_width(count) - 1)
                                                  : std::numeric_limits<uint64_t>::max();
  uint64_t comparisons = 0;
  auto counted = [&](uint32_t i, uint32_t j) {
    ++comparisons;
    return compare(i, j);
  };
  struct Range {
    uint32_t lo, hi;
  };
  Range pending[kPendingRanges];
  uint32_t waiting = 0;
  auto push = [&](uint32_t from, uint32_t to) {
    PLUMO_CHECK(waiting < kPendingRanges);
    pending[waiting++] = {from, to};
  };
  for (;;) {
    // Modulo 2^32: a range with hi = lo - 1 has n = 0.
    const uint32_t n = hi - lo + 1;
    bool next = true;
    if (n == 2) {
      if (counted(lo, lo + 1) > 0) swap(lo, lo + 1);
    } else if (n == 3) {
      if (counted(lo, lo + 1) > 0) swap(lo, lo + 1);
      if (counted(lo + 1, lo + 2) > 0) {
        swap(lo + 1, lo + 2);
        if (counted(lo, lo + 1) > 0) swap(lo, lo + 1);
      }
    } else if (n >= 4 && comparisons > budget) {
      heapSort(lo, n, compare);
    } else if (n >= 4) {
      // The middle entry is the pivot, parked at lo while the two scans
      // meet; entries left strictly between j and i equal the pivot.
      swap(lo, lo + (n >> 1));
      uint32_t i = lo;
      uint32_t j = hi + 1;
      for (;;) {
        do ++i;
        while (i <= hi && compare(i, lo) <= 0);
        do --j;
        while (j > lo && compare(j, lo) >= 0);
        if (j < i) break;
        swap(i, j);
      }
      // Every step of a scan compared, but for the one that left the range.
      comparisons += (i - lo) - (i > hi) + (hi + 1 - j) - (j == lo);
      swap(lo, j);
      // The smaller part goes on at once and the larger one waits.
      if ((j - 1 - lo) < (hi - i)) {
        if (i < hi) push(i, hi);
        if (lo + 1 < j) {
          hi = j - 1;
          next = false;
        }
      } else {
        if (lo + 1 < j) push(lo, j - 1);
        if (i < hi) {
          lo = i;
          next = false;
        }
      }
    }
    if (!next) continue;
    if (waiting == 0) return;
    --waiting;
    lo = pending[waiting].lo;
    hi = pending[waiting].hi;
  }
}

template <class Compare>
void ArraySorter::heapSort(uint32_t first, uint32_t n, Compare compare) {
  // A max-heap over positions first .. first + n - 1, by the same comparator.
  auto siftDown = [&](uint32_t root, uint32_t end) {
    for (uint32_t child; (child = 2 * root + 1) < end; root = child) {
      if (child + 1 < end && compare(first + child, first + child + 1) < 0) ++child;
      if (compare(first + root, first + child) >= 0) return;
      swap(first + root, first + child);
    }
  };
  for (uint32_t k = n / 2; k-- > 0;) siftDown(k, n);
  for (uint32_t end = n - 1; end > 0; --end) {
    swap(first, first + end);
    siftDown(0, end);
  }
}

// ---------------------------------------------------------------- comparators

int32_t ArraySorter::compareAsStrings(uint32_t i, uint32_t j) {
  return compareStrings(stringOf(m_core, valueAt(i)), stringOf(m_core, valueAt(j)), false);
}

int32_t ArraySorter::compareAsStringsIgnoringCase(uint32_t i, uint32_t j) {
  return compareStrings(stringOf(m_core, valueAt(i)), stringOf(m_core, valueAt(j)), true);
}

int32_t ArraySorter::compareAsNumbers(uint32_t i, uint32_t j) {
  if (m_numberKeys) return compareNumbers(m_numberKeys[i], m_numberKeys[j]);
  const Atom lhs = valueAt(i);
  const Atom rhs = valueAt(j);
  if (atomIsInteger(lhs) && atomIsInteger(rhs)) return signOf(double(atomIntValue(lhs)) - atomIntValue(rhs));
  return compareNumbers(atomToNumber(lhs), atomToNumber(rhs));
}

int32_t ArraySorter::compareWithFunction(uint32_t i, uint32_t j) {
  Atom argv[3] = {m_object->asAtom(), valueAt(i), valueAt(j)};
  const Atom result = objectOf(m_scriptComparator)->call(2, argv);
  if (atomIsInteger(result)) return signOf(atomIntValue(result));
  // Truncated toward zero first, so 0.5 and -0.5 count as equal.
  const double d = atomToNumber(result);
  return std::isnan(d) ? 0 : signOf(std::trunc(d));
}

int32_t ArraySorter::compareDescending(uint32_t i, uint32_t j) { return (this->*m_secondCompare)(j, i); }

int32_t ArraySorter::compareByFields(uint32_t i, uint32_t j) {
  const Atom lhs = valueAt(i);
  const Atom rhs = valueAt(j);
  const bool lhsObject = atomIsObject(lhs);
  const bool rhsObject = atomIsObject(rhs);
  if (!lhsObject || !rhsObject) {
    // Objects come first.
    const int32_t order = lhsObject ? -1 : (rhsObject ? 1 : 0);
    return (m_options & kSortDescending) ? -order : order;
  }
  ScriptObject* left = objectOf(lhs);
  ScriptObject* right = objectOf(rhs);
  for (uint32_t k = 0; k < m_fieldOptions.size(); ++k) {
    const int32_t options = m_fieldOptions[k];
    const int32_t sign = (options & kSortDescending) ? -1 : 1;
    String* name = fieldName(k);
    const Atom a = fieldValue(left, name);
    const Atom b = fieldValue(right, name);
    int32_t order = 0;
    if (a == kUndefinedAtom && b == kUndefinedAtom) {
      // An element that has the field (declared or dynamic) comes first.
      const bool leftHas = hasField(left, name);
      const bool rightHas = hasField(right, name);
      order = leftHas == rightHas ? 0 : (leftHas ? -1 : 1);
    } else if (a == kUndefinedAtom || b == kUndefinedAtom) {
      order = a == kUndefinedAtom ? 1 : -1;
    } else if (options & kSortNumeric) {
      order = compareNumbers(atomToNumber(a), atomToNumber(b));
    } else {
      order = compareStrings(stringOf(m_core, a), stringOf(m_core, b), options & kSortCaseInsensitive);
    }
    if (order != 0) return sign * order;
  }
  return 0;
}

// ---------------------------------------------------------------- fields

Atom ArraySorter::fieldValue(ScriptObject* object, String* name) {
  const Multiname multiname(m_publicNamespace, name);
  return m_toplevel->getPropertyByBinding(object->asAtom(), &multiname, object->vtable);
}

bool ArraySorter::hasField(ScriptObject* object, String* name) {
  const Multiname multiname(m_publicNamespace, name);
  if (bindingKind(m_toplevel->lookupBinding(object->traits(), &multiname)) != kBindNone) return true;
  return object->hasAtomProperty(name->asAtom());
}

}  // namespace velmora
