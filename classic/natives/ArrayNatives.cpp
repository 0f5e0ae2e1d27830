// The classic Array class (id 252): the constructor, push, pop, concat,
// shift, unshift, slice, join, splice, toString, sort, reverse and sortOn.
// Every element access goes through the object's element operations, so
// the methods serve array-like objects of any kind.
//
// Invariant: a sort works on copies (the values and their keys in
// collector memory, an index permutation) and writes the array only at the
// end, so a compare function that changes the array cannot break the sort;
// nothing is written when the unique flag finds a tie.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "classic/globals/ClassicGlobalObjects.h"
#include "classic/natives/ArrayNatives.h"
#include "classic/natives/ArraySort.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "classic/values/StringRep16.h"

namespace classic {

namespace {

// The values are the method indexes that classicArrayNative switches on, counted up from 0 to 12.
// Inserting or reordering an entry would send calls to the wrong method.
enum ArrayMethod : int32_t {
  kArrayConstructor = 0,
  kArrayPush,
  kArrayPop,
  kArrayConcat,
  kArrayShift,
  kArrayUnshift,
  kArraySlice,
  kArrayJoin,
  kArraySplice,
  kArrayToString,
  kArraySort,
  kArrayReverse,
  kArraySortOn,
};

// Bits that combine: 18 is kNumeric with kDescending. kDescending, kUnique and kReturnIndexes act
// on the finished order in Sorter::finish, while kCaseInsensitive and kNumeric shape the keys and
// their comparison.
enum SortFlag : uint32_t {
  kCaseInsensitive = 1,
  kDescending = 2,
  kUnique = 4,
  kReturnIndexes = 8,
  kNumeric = 16,
};

bool isNumberAtom(const ScriptAtom& value) {
  return value.kind() == kAtomInteger || value.kind() == kAtomNumber;
}

// Atoms in collector memory for the length of a native call: the stack
// holds the block, and the destructor drops what the slots own.
class AtomBlock {
 public:
  AtomBlock(ClassicCalls& calls, int64_t n)
      : m_gc(calls.services().gc()), m_n(n), m_atoms(calls.newAtomArray(n)) {}
  ~AtomBlock() {
    for (int64_t i = 0; i < m_n; ++i) set(i, ScriptAtom());
  }
  AtomBlock(const AtomBlock&) = delete;
  AtomBlock& operator=(const AtomBlock&) = delete;
  void set(int64_t i, const ScriptAtom& value) { ScriptAtom::setInObject(m_gc, m_atoms, m_atoms[i], value); }
  const ScriptAtom& operator[](int64_t i) const { return m_atoms[i]; }

 private:
  gc::GC* m_gc;
  int64_t m_n;
  ScriptAtom* m_atoms;
};

struct ArrayCall {
  ClassicNativeCall* call;
  ClassicNatives& natives;
  ClassicCalls& calls;
  ClassicPlayerServices& services;
  ScriptObject* self;

  // A negative length counts as 0. The 64-bit result keeps sums such as start + count from
  // overflowing in the methods that use it.
  int64_t length() const { return std::max<int32_t>(self->getLength(), 0); }
  int32_t integer(int32_t i) const { return nativeInteger(calls, call->arg(i)); }
  // A new Array held by the slot.
  ScriptObject* newArray(HeldAtom& holder) const {
    ScriptObject* array = natives.newArray();
    if (array) ScriptAtom::setObject(holder.atom, array, services);
    return array;
  }
  void resultObject(ScriptObject* object) const {
    if (object) ScriptAtom::setObject(call->result, object, services);
  }
  void resultNumber(double value) const { ScriptAtom::setNumber(call->result, value, services); }
  // Copies the half-open range from start up to but not including end, and nothing when start is
  // not below end. Values are appended to the target, so it need not be empty.
  void copyElements(ScriptObject* from, int64_t start, int64_t end, ScriptObject* to) const {
    for (int64_t i = start; i < end; ++i) {
      HeldAtom element;
      from->getElement(int32_t(i), element.atom);
      to->pushValue(element.atom, 0);
    }
  }
};

SharedArrayOwners* sharedOwners(ArrayCall& a) {
  // Null for an object that is neither shared data nor holds shared objects, so ordinary arrays
  // skip the reporting altogether.
  if (a.self->kind() != ScriptObject::kSharedDataKind && !a.self->hasSharedObjects()) return nullptr;
  return a.natives.host().sharedArrayOwners();
}

void reportStored(ArrayCall& a, int64_t index) {
  SharedArrayOwners* owners = sharedOwners(a);
  if (!owners) return;
  ScriptAtom name;
  // The owners are told of properties by name, so the element's index is turned into a name first.
  a.services.indexName(name, int32_t(index));
  owners->onPropertyReplaced(a.self, name);
}

void constructArray(ClassicNativeCall* call, ClassicNatives& natives) {
  ClassicPlayerServices& services = natives.services();
  HeldAtom made;
  ScriptObject* self = nullptr;
  // Called as a plain function, Array makes its own object and returns it. Called by new, it fills
  // the object already made as this and leaves the result alone.
  if (!call->isConstructing) {
    self = natives.newArray();
    if (!self) return;
    ScriptAtom::setObject(made.atom, self, services);
  } else {
    if (call->thisValue.kind() != kAtomObject) return;
    self = objectOfAtom(call->thisValue);
  }
  self->setKind(ScriptObject::kArrayKind);
  // A single number is a length, not an element: Array(3) has length 3, while Array("3") and
  // Array(3, 4) hold their arguments as one and two elements.
  if (call->argc == 1 && isNumberAtom(call->argv[0])) {
    self->setLength(nativeInteger(natives.calls(), call->argv[0]), true);
  } else {
    self->setLength(0, true);
    for (int32_t i = 0; i < call->argc; ++i) self->pushValue(call->argv[i], 0);
  }
  if (!call->isConstructing) ScriptAtom::assign(call->result, made.atom);
}

void concatArrays(ArrayCall& a) {
  HeldAtom holder;
  ScriptObject* out = a.newArray(holder);
  if (!out) return;
  a.copyElements(a.self, 0, a.length(), out);
  for (int32_t i = 0; i < a.call->argc; ++i) {
    const ScriptAtom& item = a.call->argv[i];
    ScriptObject* array = item.kind() == kAtomObject ? objectOfAtom(item) : nullptr;
    // Only true arrays are spread, and only one level deep: [1].concat([2, [3]], 4) gives 1, 2,
    // [3], 4. An array-like object of another kind is appended whole.
    if (array && array->kind() == ScriptObject::kArrayKind) {
      const int64_t n = std::max<int32_t>(array->getLength(), 0);
      if (n <= kMaxWalkedElements) a.copyElements(array, 0, n, out);
    } else {
      out->pushValue(item, 0);
    }
  }
  a.resultObject(out);
}

void sliceArray(ArrayCall& a) {
  const int64_t n = a.length();
  int64_t start = a.call->argc > 0 ? a.integer(0) : 0;
  // An explicit undefined as the end means the same as leaving it out: up to the length.
  int64_t end = a.call->argc > 1 && a.call->argv[1].kind() != kAtomUndefined ? a.integer(1) : n;
  normaliseRange(start, end, n);
  HeldAtom holder;
  ScriptObject* out = a.newArray(holder);
  if (!out) return;
  a.copyElements(a.self, start, end, out);
  a.resultObject(out);
}

StringRep16* joined(ArrayCall& a, StringRep16* separator) {
  StringRep16* text = a.services.emptyString();
  const int64_t n = a.length();
  for (int64_t i = 0; i < n; ++i) {
    // The separator goes before each element but the first, so three elements get two separators
    // and an empty array gives the empty string.
    if (i > 0) concatStringRep16(a.services, text, separator);
    HeldAtom element;
    a.self->getElement(int32_t(i), element.atom);
    concatStringRep16(a.services, text, a.calls.atomToWideString(element.atom));
  }
  return text;
}

void joinArray(ArrayCall& a, bool withSeparatorArgument) {
  ScriptAtom comma;
  ScriptAtom::initStringFromText(comma, a.services, ",", a.services.codeVersion());
  // toString passes false here and so ignores its arguments; join without an argument uses the
  // same comma.
  StringRep16* separator = withSeparatorArgument && a.call->argc > 0
                               ? a.calls.atomToWideString(a.call->argv[0])
                               : a.calls.atomToWideString(comma);
  ScriptAtom::setString(a.call->result, joined(a, separator));
}

void spliceArray(ArrayCall& a) {
  if (a.call->argc == 0) return;
  const int64_t n = a.length();
  int64_t start = a.integer(0);
  // The end serves only to let normaliseRange settle the start; how much is removed comes from
  // count.
  int64_t end = n;
  normaliseRange(start, end, n);
  int64_t count = n - start;
  if (a.call->argc > 1) {
    count = a.integer(1);
    // A negative count ends the call before anything is changed, with no result set.
    if (count < 0) return;
    // Limits the removal to what follows the start: with length 5, start 3 and count 9, two
    // elements go.
    count = std::min(count, n - start);
  }
  HeldAtom keptHolder;
  HeldAtom deletedHolder;
  ScriptObject* kept = a.newArray(keptHolder);
  ScriptObject* deleted = a.newArray(deletedHolder);
  if (!kept || !deleted) return;
  // The new contents are built aside as head, inserted values and tail. For [1, 2, 3, 4] with
  // splice(1, 2, 9), kept becomes [1, 9, 4] and deleted becomes [2, 3].
  a.copyElements(a.self, 0, start, kept);
  for (int32_t i = 2; i < a.call->argc; ++i) kept->pushValue(a.call->argv[i], 0);
  a.copyElements(a.self, start + count, n, kept);
  a.copyElements(a.self, start, start + count, deleted);
  // The array may be emptied only now, after both copies have been read from it. Refilling it from
  // kept then sets the new length.
  a.self->setLength(0, true);
  a.copyElements(kept, 0, std::max<int32_t>(kept->getLength(), 0), a.self);
  a.resultObject(deleted);
}

void reverseArray(ArrayCall& a) {
  const int64_t n = a.length();
  // Swaps pairs from the outside in; for length 5 these are 0 with 4 and 1 with 3, and the middle
  // element stays. Both values are held before either is written, or the first write would lose
  // one.
  for (int64_t i = 0; i < n / 2; ++i) {
    HeldAtom low;
    HeldAtom high;
    a.self->getElement(int32_t(i), low.atom);
    a.self->getElement(int32_t(n - 1 - i), high.atom);
    a.self->setElement(int32_t(i), high.atom);
    a.self->setElement(int32_t(n - 1 - i), low.atom);
  }
  ScriptAtom::assign(a.call->result, a.call->thisValue);
}

// --- sorting ---

// What the built-in comparison reads of one value: whether it is a number,
// the number, and its string (lowered for the case-insensitive flag) held
// in the sorter's block.
struct SortKey {
  bool isNumber = false;
  bool present = true;
  double number = 0;
  StringRep16* text = nullptr;
};

int compareKeys(const SortKey& a, const SortKey& b, uint32_t flags) {
  int r = 0;
  // The numeric flag counts only when both values are numbers; a mixed pair falls back to text.
  // Without the flag 10 sorts before 9, because the text "10" is less than "9".
  if ((flags & kNumeric) && a.isNumber && b.isNumber) {
    r = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;  // a NaN compares equal
  } else {
    const int64_t c = StringRep16::compare(a.text, b.text);
    r = c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return (flags & kDescending) ? -r : r;
}

class Sorter {
 public:
  Sorter(ArrayCall& a, int64_t n) : m_a(a), m_n(n), m_values(a.calls, n) {
    for (int64_t i = 0; i < n; ++i) {
      HeldAtom element;
      a.self->getElement(int32_t(i), element.atom);
      m_values.set(i, element.atom);
    }
  }

  // The keys of plain sort: the values themselves.
  void keyValues(uint32_t flags) {
    // The descending bit is taken out because finish reverses the whole order for it. Left in, the
    // comparison would be negated as well and the two would cancel out.
    m_fieldFlags = {flags & ~uint32_t(kDescending)};
    m_fieldNames.clear();
    m_texts.emplace(m_a.calls, m_n + 1);
    m_keys.resize(size_t(m_n) + 1);
    for (int64_t i = 0; i < m_n; ++i) m_keys[size_t(i)] = makeKey(m_values[i], flags, i);
  }

  // The keys of sortOn: per field the property of each element (missing
  // when the element is no object or lacks it), and undefined's key last.
  void keyFields(std::vector<ScriptAtom> names, std::vector<uint32_t> flags) {
    m_fieldNames = std::move(names);
    m_fieldFlags = std::move(flags);
    const int64_t fields = int64_t(m_fieldNames.size());
    // Each field has a row of m_n keys plus one for undefined. With three elements and two fields
    // the stride is 4, so field 1 of element 1 is in slot 5 and that field's undefined key is in
    // slot 7.
    const int64_t stride = m_n + 1;
    m_texts.emplace(m_a.calls, stride * fields);
    m_keys.resize(size_t(stride * fields));
    for (int64_t f = 0; f < fields; ++f) {
      for (int64_t i = 0; i < m_n; ++i) {
        ScriptObject* element = m_a.calls.toObject(m_values[i]);
        ScriptProperty* property = element ? element->findVariable(m_fieldNames[size_t(f)]) : nullptr;
        SortKey key;
        if (property) {
          HeldAtom value;
          ScriptAtom::assign(value.atom, property->valueAtom());
          key = makeKey(value.atom, m_fieldFlags[size_t(f)], f * stride + i);
        }
        // Set after makeKey, whose fresh key says present, so that a missing property is told
        // apart from one that holds undefined.
        key.present = property != nullptr;
        m_keys[size_t(f * stride + i)] = key;
      }
      m_keys[size_t(f * stride + m_n)] = makeKey(ScriptAtom(), m_fieldFlags[size_t(f)], f * stride + m_n);
    }
  }

  // The built-in comparison of elements i and j.
  int builtinCompare(uint32_t i, uint32_t j) const {
    const int64_t stride = m_n + 1;
    const int64_t fields = m_fieldNames.empty() ? 1 : int64_t(m_fieldNames.size());
    // Plain sort leaves no field names but exactly one flags entry, while sortOn with an empty
    // list leaves both empty. That difference selects the branch.
    if (m_fieldNames.empty() && m_fieldFlags.size() == 1)
      return compareKeys(m_keys[i], m_keys[j], m_fieldFlags[0]);
    if (m_fieldNames.empty()) return 0;  // sortOn over an empty field list
    for (int64_t f = 0; f < fields; ++f) {
      const SortKey& a = m_keys[size_t(f * stride + i)];
      const SortKey& b = m_keys[size_t(f * stride + j)];
      // Two elements that both lack the field tie on it, and the next field decides.
      if (!a.present && !b.present) continue;
      const SortKey& undefinedKey = m_keys[size_t(f * stride + m_n)];
      // A single missing side is compared as if it held undefined, using the key kept at the end
      // of the row.
      const int r =
          compareKeys(a.present ? a : undefinedKey, b.present ? b : undefinedKey, m_fieldFlags[size_t(f)]);
      if (r != 0) return r;
    }
    return 0;
  }

  // The script's compare function with (a, b); a NaN answer is 0.
  int scriptCompare(ScriptObject* function, uint32_t i, uint32_t j) const {
    ClassicCalls& calls = m_a.calls;
    ActionScriptStack& stack = calls.names().stack();
    // Pushed in reverse so that element i ends on top and becomes the function's first argument.
    stack.push(m_values[j]);
    stack.push(m_values[i]);
    ScriptObject* thisObject = m_a.natives.globals() ? m_a.natives.globals()->getGlobalObject(true) : nullptr;
    calls.callScriptFunction(thisObject, m_a.call->timeline, nullptr, 2, false, function, 0, false);
    HeldAtom answer;
    // The answer is held before it is popped, and popping it keeps the stack from growing with
    // every comparison of the sort.
    if (stack.size() > 0) {
      ScriptAtom::assign(answer.atom, stack.at(stack.size() - 1));
      stack.pop();
    }
    const double r = nativeNumber(calls, answer.atom);
    // Only the sign matters to the sort, so an answer of 0.5 becomes 1.
    return r > 0 ? 1 : r < 0 ? -1 : 0;
  }

  // Sorts, then applies the flags of the whole sort: the result is set.
  void finish(ScriptObject* function, uint32_t flags) {
    // Only this permutation is sorted. Element values stay in m_values under their original
    // indexes, which are also the indexes into the keys.
    std::vector<uint32_t> order(static_cast<size_t>(m_n));
    for (int64_t i = 0; i < m_n; ++i) order[size_t(i)] = uint32_t(i);
    if (function) sortIndexes(order, [&](uint32_t i, uint32_t j) { return scriptCompare(function, i, j); });
    else sortIndexes(order, [&](uint32_t i, uint32_t j) { return builtinCompare(i, j); });
    // Turning the whole order round also turns round elements that compare equal.
    if (flags & kDescending) std::reverse(order.begin(), order.end());
    // Looks at neighbours in the finished order and judges them with the built-in comparison even
    // when a script function did the sorting, so the keys are needed in both cases. A tie gives
    // the result 0.
    if (flags & kUnique)
      for (size_t k = 1; k < order.size(); ++k)
        if (builtinCompare(order[k - 1], order[k]) == 0) {
          m_a.resultNumber(0);
          return;
        }
    // Returns the order in place of the sorted array: [30, 10, 20] gives [1, 2, 0], and the array
    // itself is not written.
    if (flags & kReturnIndexes) {
      HeldAtom holder;
      ScriptObject* out = m_a.newArray(holder);
      if (!out) return;
      for (const uint32_t index : order) {
        ScriptAtom number;
        ScriptAtom::setInt(number, int32_t(index), m_a.services);
        out->pushValue(number, 0);
      }
      m_a.resultObject(out);
      return;
    }
    // An element whose value stays where it was is not stored again.
    for (int64_t i = 0; i < m_n; ++i)
      if (order[size_t(i)] != uint32_t(i)) m_a.self->setElement(int32_t(i), m_values[order[size_t(i)]]);
    ScriptAtom::assign(m_a.call->result, m_a.call->thisValue);
  }

 private:
  SortKey makeKey(const ScriptAtom& value, uint32_t flags, int64_t slot) {
    SortKey key;
    key.isNumber = isNumberAtom(value);
    if (key.isNumber) key.number = value.numberValue();
    // Numbers get a text too, since compareKeys falls back to text when the numeric flag is off or
    // the other value is no number.
    StringRep16* text = m_a.calls.atomToWideString(value);
    if (flags & kCaseInsensitive) text = text->toLowerCase(m_a.services);
    ScriptAtom held;
    ScriptAtom::initString(held, text);
    // The key keeps only a bare pointer to the text; this slot is what keeps the text alive for as
    // long as the sorter uses it.
    m_texts->set(slot, held);
    key.text = text;
    return key;
  }

  ArrayCall& m_a;
  int64_t m_n;
  AtomBlock m_values;
  // In place, so the stack that holds the sorter holds its block too: a
  // block on the heap is memory marking does not see, and a collection in
  // a compare function would free the texts.
  std::optional<AtomBlock> m_texts;
  std::vector<SortKey> m_keys;
  std::vector<ScriptAtom> m_fieldNames;  // interned names: uncounted
  std::vector<uint32_t> m_fieldFlags;
};

void sortArray(ArrayCall& a) {
  ClassicNativeCall* call = a.call;
  ScriptObject* function = nullptr;
  uint32_t flags = 0;
  if (call->argc > 0) {
    const ScriptAtom& first = call->argv[0];
    // An object as the first argument is taken as the compare function and a number as the flags;
    // anything else ends the call without sorting.
    if (first.kind() == kAtomObject) function = objectOfAtom(first);
    else if (isNumberAtom(first)) flags = uint32_t(a.integer(0));
    else return;
    // A numeric second argument replaces flags read from the first, so sort(2, 16) sorts with 16
    // alone.
    if (call->argc > 1 && isNumberAtom(call->argv[1])) flags = uint32_t(a.integer(1));
  }
  const int64_t n = a.length();
  if (n > kMaxWalkedElements) return;
  Sorter sorter(a, n);
  sorter.keyValues(flags);
  sorter.finish(function, flags);
}

ScriptAtom fieldName(ArrayCall& a, const ScriptAtom& value) {
  if (value.kind() == kAtomName) return value;
  ScriptAtom name;
  a.calls.atomToStringAtom(name, value);
  return name;
}

void sortArrayOn(ArrayCall& a) {
  ClassicNativeCall* call = a.call;
  if (call->argc == 0) return;
  std::vector<ScriptAtom> names;
  const ScriptAtom& first = call->argv[0];
  // A value that is no object names a single field, while an array names several, with earlier
  // fields deciding before later ones.
  if (first.kind() != kAtomObject) {
    names.push_back(fieldName(a, first));
  } else if (ScriptObject* list = objectOfAtom(first); list->kind() == ScriptObject::kArrayKind) {
    const int64_t count = std::min<int64_t>(std::max<int32_t>(list->getLength(), 0), kMaxWalkedElements);
    for (int64_t i = 0; i < count; ++i) {
      HeldAtom element;
      list->getElement(int32_t(i), element.atom);
      names.push_back(fieldName(a, element.atom));
    }
  }  // any other object: no fields, every element compares equal
  uint32_t flags = 0;
  std::vector<uint32_t> fieldFlags(names.size(), 0);
  const ScriptAtom& second = call->arg(1);
  ScriptObject* flagList = second.kind() == kAtomObject ? objectOfAtom(second) : nullptr;
  if (flagList && flagList->kind() == ScriptObject::kArrayKind) {
    // One entry per field, each field its own descending bit; the first
    // field's other bits are the sort's. Missing entries are 0.
    for (size_t f = 0; f < names.size(); ++f) {
      HeldAtom entry;
      flagList->getElement(int32_t(f), entry.atom);
      fieldFlags[f] = uint32_t(nativeInteger(a.calls, entry.atom));
    }
    // Each field applies its own descending bit in compareKeys, so the bit is kept out of the
    // sort's flags. The list [18, 16] sorts field 0 numerically downwards and field 1 numerically
    // upwards, with 16 for the whole sort.
    if (!fieldFlags.empty()) flags = fieldFlags[0] & ~uint32_t(kDescending);
  } else if (isNumberAtom(second)) {
    flags = uint32_t(a.integer(1));
    // A single number is shared by all the fields without its descending bit, which stays in flags
    // for finish to reverse the order once. Given 18, every field gets 16 and the sort keeps 18.
    std::fill(fieldFlags.begin(), fieldFlags.end(), flags & ~uint32_t(kDescending));
  }
  const int64_t n = a.length();
  if (n > kMaxWalkedElements) return;
  Sorter sorter(a, n);
  sorter.keyFields(std::move(names), std::move(fieldFlags));
  sorter.finish(nullptr, flags);
}

// Names the methods whose owners are marked dirty before they run. A new method that writes to its
// array must be added here, or the owners of a shared object would not be marked for it.
bool changesInPlace(int32_t index) {
  switch (index) {
    case kArrayPush:
    case kArrayPop:
    case kArrayShift:
    case kArrayUnshift:
    case kArraySplice:
    case kArraySort:
    case kArrayReverse:
    case kArraySortOn:
      return true;
    default:
      return false;
  }
}

}  // namespace

void classicArrayNative(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  // Handled before the test of this, because Array called as a plain function needs no object
  // there.
  if (call->methodIndex == kArrayConstructor) {
    constructArray(call, natives);
    return;
  }
  if (call->thisValue.kind() != kAtomObject) return;
  ScriptObject* self = objectOfAtom(call->thisValue);
  ArrayCall a{call, natives, natives.calls(), natives.services(), self};
  HeldAtom held;
  // Holds the receiver for the whole call, since compare functions and conversions can run script
  // that drops other references to it.
  ScriptAtom::assign(held.atom, call->thisValue);
  // The marking depends on the method alone, so it also happens when the call then returns without
  // changing anything.
  if (changesInPlace(call->methodIndex))
    if (SharedArrayOwners* owners = sharedOwners(a)) owners->markOwnersDirty(self);
  // Methods that visit every element refuse a sparse length they could
  // not walk in reasonable time.
  const bool walks = call->methodIndex != kArrayPush && call->methodIndex != kArrayPop;
  if (walks && a.length() > kMaxWalkedElements) return;
  switch (call->methodIndex) {
    case kArrayPush:
      for (int32_t i = 0; i < call->argc; ++i) {
        // The length before the push is the index at which the new value lands, so it must be read
        // first.
        const int64_t index = a.length();
        self->pushValue(call->argv[i], 0);
        reportStored(a, index);
      }
      a.resultNumber(double(a.length()));
      return;
    case kArrayPop:
      self->popValue(call->result);
      return;
    case kArrayConcat:
      concatArrays(a);
      return;
    case kArrayShift:
      if (a.length() == 0) return;
      // The first element is read before the shift, which moves the others down over it.
      self->getElement(0, call->result);
      self->shiftElements(-1);
      return;
    case kArrayUnshift:
      if (call->argc > 0) {
        // Opens a gap of argc slots at the front and then fills it in argument order:
        // [3].unshift(1, 2) becomes [1, 2, 3] and returns 3.
        self->shiftElements(call->argc);
        for (int32_t i = 0; i < call->argc; ++i) {
          self->setElement(i, call->argv[i]);
          reportStored(a, i);
        }
      }
      a.resultNumber(double(a.length()));
      return;
    case kArraySlice:
      sliceArray(a);
      return;
    case kArrayJoin:
      joinArray(a, true);
      return;
    case kArraySplice:
      spliceArray(a);
      return;
    case kArrayToString:
      joinArray(a, false);
      return;
    case kArraySort:
      sortArray(a);
      return;
    case kArrayReverse:
      reverseArray(a);
      return;
    case kArraySortOn:
      sortArrayOn(a);
      return;
    default:
      return;
  }
}

}  // namespace classic
