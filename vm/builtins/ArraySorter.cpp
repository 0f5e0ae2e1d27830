// ArraySorter: the set-up that snapshots and partitions the elements, the
// sort of positions (ArrayQuickSort.h), the comparators, and the uniqueness
// test, index array and write-back that end a sort; the direct NUMERIC sort
// of dense Arrays of numbers beside them.
//
// Invariant: between the snapshot and the write-back only m_index (and the
// number keys that give it its order) changes.
#include "vm/builtins/ArraySorter.h"

#include <array>
#include <cmath>
#include <utility>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ArrayQuickSort.h"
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

// The largest collected object is a little below 4 GB.
constexpr size_t kLargestCollectedBytes = size_t(0xFFFF0000);

// The value of a number atom.
double numberOf(Atom atom) { return atomIsDouble(atom) ? atomDoubleValue(atom) : double(atomIntValue(atom)); }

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
  return sortSignOf(double(lhs->length()) - double(rhs->length()));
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
  if (m_numberKeys && m_numberKeysCollected) gc::GC::freeObject(m_numberKeys);
  if (m_numberKeys && !m_numberKeysCollected) std::free(m_numberKeys);
  m_numberKeys = nullptr;
  m_numberKeyCount = 0;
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
        setAt(*m_values, i, fieldValue(atomObject(element), name));
      } else {
        setAside(i);
      }
    }
    const Comparators chosen = comparatorsFor(m_fieldOptions[0], false);
    m_compare = chosen.compare;
    m_secondCompare = chosen.secondCompare;
    return sortable;
  }
  const bool numeric = sortsNumbers();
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
  if (numeric && primitive) {
    allocNumberKeys(len);
    fillNumberKeys(0, len);
  }
  return sortable;
}

void ArraySorter::fillNumberKeys(uint32_t from, uint32_t count) {
  for (uint32_t p = from; p < from + count; ++p) {
    const uint32_t position = m_index[p];
    const Atom value = (*m_values)[position];
    m_numberKeys[p] = {numberOrderKey(atomIsNumber(value) ? numberOf(value) : atomToNumber(value)), position};
  }
}

NumberKey* ArraySorter::allocNumberKeys(uint32_t count) {
  const size_t bytes = size_t(count) * 2 * sizeof(NumberKey);
  // Past what one collected object holds (from about 134 million keys on)
  // the C library serves.
  m_numberKeysCollected = bytes < kLargestCollectedBytes;
  void* memory = m_numberKeysCollected ? m_core->gc()->alloc(bytes, 0) : gc::mallocWithRetry(bytes);
  m_numberKeys = static_cast<NumberKey*>(memory);
  m_numberKeyCount = count;
  return m_numberKeys;
}

bool ArraySorter::sortsNumbers() const {
  return m_compare == &ArraySorter::compareAsNumbers || m_secondCompare == &ArraySorter::compareAsNumbers;
}

// ---------------------------------------------------------------- the run

Atom ArraySorter::run() {
  const uint32_t len = ArrayClass::objectLength(m_toplevel, m_object);
  if (len == 0 || len > uint32_t(kIntAtomMax)) return m_object->asAtom();
  if (sortsNumbers()) {
    if (const std::optional<Atom> result = sortDenseNumbers(len)) return *result;
  }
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
  if (m_options & kSortReturnIndexedArray) return indexArray(len, [this](uint32_t i) { return m_index[i]; });
  const AtomList& source = m_fieldObjects ? *m_fieldObjects : *m_values;
  for (uint32_t i = 0; i < present; ++i) m_object->setUintProperty(i, source[m_index[i]]);
  for (uint32_t i = present; i < len; ++i) m_object->deleteUintProperty(i);
  return m_object->asAtom();
}

template <class Position>
Atom ArraySorter::indexArray(uint32_t len, Position position) {
  ArrayObject* order = m_arrayClass->newArray(len);
  for (uint32_t i = 0; i < len; ++i) {
    const Atom index = m_core->uintToAtom(uint32_t(position(i)));
    order->push(&index, 1);
  }
  return order->asAtom();
}

std::optional<Atom> ArraySorter::sortDenseNumbers(uint32_t len) {
  // Elements read from the dense list are what getUintProperty reads, and
  // numbers convert without running anything, so nothing here can be seen
  // before the write-back.
  ArrayObject* array = m_arrayClass->asArray(m_object->asAtom());
  if (!array || !array->isDynamic() || array->denseCount() < len) return std::nullopt;
  const Atom* elements = array->dense().buffer();
  for (uint32_t i = 0; i < len; ++i) {
    if (!atomIsNumber(elements[i])) return std::nullopt;
  }
  const bool indexed = m_options & kSortReturnIndexedArray;
  NumberKey* keys = allocNumberKeys(len);
  auto fill = [&](NumberKey* into) {
    for (uint32_t i = 0; i < len; ++i)
      into[i] = {numberOrderKey(numberOf(elements[i])), indexed ? i : elements[i]};
  };
  fill(keys);
  orderNumberKeys(keys, numberKeyScratch(), len, m_secondCompare == &ArraySorter::compareAsNumbers, fill);

  if ((m_options & kSortUniqueSort) && hasEqualNeighbours(keys, len)) return makeIntAtom(0);
  if (indexed) return indexArray(len, [keys](uint32_t i) { return keys[i].payload; });
  uint32_t first = 0;
  while (first < len && keys[first].payload == elements[first]) ++first;
  if (first == len) return m_object->asAtom();
  // The atoms in their new order, gathered in the scratch, then stored in
  // one splice.
  Atom* sorted = reinterpret_cast<Atom*>(numberKeyScratch());
  for (uint32_t i = 0; i < len; ++i) sorted[i] = Atom(keys[i].payload);
  array->replaceDenseElements(sorted, len);
  return m_object->asAtom();
}

// ---------------------------------------------------------------- quicksort

void ArraySorter::sortPositions(uint32_t lo, uint32_t hi) {
  auto swapPositions = [this](uint32_t i, uint32_t j) { swap(i, j); };
  if (!m_numberKeys) {
    arrayQuickSort(
        lo, hi, [this](uint32_t i, uint32_t j) { return (this->*m_compare)(i, j); }, swapPositions);
    return;
  }
  // Kept number keys are sorted as numbers with their positions, which then
  // take the keys' order.
  const uint32_t n = hi - lo + 1;
  NumberKey* keys = m_numberKeys + lo;
  orderNumberKeys(keys, numberKeyScratch(), n, m_secondCompare == &ArraySorter::compareAsNumbers,
                  [&](NumberKey*) { fillNumberKeys(lo, n); });
  for (uint32_t p = 0; p < n; ++p) m_index[lo + p] = uint32_t(keys[p].payload);
}

// ---------------------------------------------------------------- comparators

int32_t ArraySorter::compareAsStrings(uint32_t i, uint32_t j) {
  return compareStrings(stringOf(m_core, valueAt(i)), stringOf(m_core, valueAt(j)), false);
}

int32_t ArraySorter::compareAsStringsIgnoringCase(uint32_t i, uint32_t j) {
  return compareStrings(stringOf(m_core, valueAt(i)), stringOf(m_core, valueAt(j)), true);
}

int32_t ArraySorter::compareAsNumbers(uint32_t i, uint32_t j) {
  if (m_numberKeys) {
    return compareNumbers(numberOfOrderKey(m_numberKeys[i].order), numberOfOrderKey(m_numberKeys[j].order));
  }
  const Atom lhs = valueAt(i);
  const Atom rhs = valueAt(j);
  if (atomIsInteger(lhs) && atomIsInteger(rhs))
    return sortSignOf(double(atomIntValue(lhs)) - atomIntValue(rhs));
  return compareNumbers(atomToNumber(lhs), atomToNumber(rhs));
}

int32_t ArraySorter::compareWithFunction(uint32_t i, uint32_t j) {
  Atom argv[3] = {m_object->asAtom(), valueAt(i), valueAt(j)};
  const Atom result = atomObject(m_scriptComparator)->call(2, argv);
  if (atomIsInteger(result)) return sortSignOf(atomIntValue(result));
  // Truncated toward zero first, so 0.5 and -0.5 count as equal.
  const double d = atomToNumber(result);
  return std::isnan(d) ? 0 : sortSignOf(std::trunc(d));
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
  ScriptObject* left = atomObject(lhs);
  ScriptObject* right = atomObject(rhs);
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
