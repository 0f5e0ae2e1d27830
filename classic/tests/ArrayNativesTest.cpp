// The classic Array natives (id 252): the constructor's length rule, the
// range rules of slice and splice, join, the sort flags of sort and sortOn
// (per-field flags too), and the index sort against a plain recursive
// transcription of the first-element quicksort on random arrays with ties,
// with a flat native stack on sorted and reversed input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classic/natives/ArrayNatives.h"
#include "classic/natives/ArraySort.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Each test builds script values with the fixture's helpers, sends them to the single Array native
// under a method index, and compares the receiver and the result as joined text. Sharing one text
// form lets a whole array's order be checked in one expectation. Results come back as a reference
// to an atom, so tests read it, or take the object out of it, before making the next native call.
// A returned array whose elements are read later first gets its own reference count.
class ArrayNativesTest : public NativesTest {
 protected:
  // The index picks the method inside the one native: 0 constructor, 1 push, 2 pop, 3 concat, 4
  // shift, 5 unshift, 6 slice, 7 join, 8 splice, 9 toString, 10 sort, 11 reverse, 12 sortOn. The
  // constructor tests call direct themselves because they need another receiver.
  const ScriptAtom& callArray(int32_t index, ScriptObject* receiver, std::vector<ScriptAtom> args) {
    return direct(classicArrayNative, index, value(receiver), std::move(args));
  }
  // The elements' texts joined with "|".
  std::string elements(ScriptObject* array) {
    std::string out;
    for (int32_t i = 0; i < array->getLength(); ++i) {
      ScriptAtom element;
      array->getElement(i, element);
      out += (i ? "|" : "") + text(element);
      ScriptAtom::setUndefined(element);
    }
    return out;
  }
  ScriptObject* numbers(std::vector<double> values) {
    std::vector<ScriptAtom> atoms;
    for (double v : values) atoms.push_back(number(v));
    return arrayOf(atoms);
  }
  ScriptObject* strings(std::vector<const char*> values) {
    std::vector<ScriptAtom> atoms;
    for (const char* v : values) atoms.push_back(string(v));
    return arrayOf(atoms);
  }
  // One row for the sortOn test: a numeric field and a text field, so numeric, text and case rules
  // can be told apart within one record.
  ScriptObject* record(double a, const char* b) {
    ScriptObject* o = object();
    set(o, "a", number(a));
    set(o, "b", string(b));
    return o;
  }
  std::string field(ScriptObject* array, const char* name) {
    std::string out;
    for (int32_t i = 0; i < array->getLength(); ++i) {
      ScriptAtom element;
      array->getElement(i, element);
      out += (i ? "|" : "") + text(get(objectOfAtom(element), name));
      ScriptAtom::setUndefined(element);
    }
    return out;
  }
};

TEST_F(ArrayNativesTest, ConstructorTakesOneNumberAsTheLength) {
  // A lone number is a length, not an element: 3 gives length 3, and reading "0" still yields
  // undefined.
  ScriptObject* three = objectOfAtom(direct(classicArrayNative, 0, ScriptAtom(), {number(3)}));
  ASSERT_NE(three, nullptr);
  // The count keeps the new array alive while the later checks allocate more script objects.
  gc::rcIncrement(three);
  EXPECT_EQ(three->kind(), ScriptObject::kArrayKind);
  EXPECT_EQ(three->getLength(), 3);
  EXPECT_EQ(get(three, "0").m_data, kAtomUndefined);
  // Only a number is taken as a length. The string "3" becomes the single element, although its
  // text looks numeric.
  ScriptObject* one = objectOfAtom(direct(classicArrayNative, 0, ScriptAtom(), {string("3")}));
  gc::rcIncrement(one);
  EXPECT_EQ(elements(one), "3");
  ScriptObject* constructed = object();
  // The trailing true makes this a construct call: the plain object passed as receiver is itself
  // turned into an array and filled, so the checks look at it and not at the return value.
  direct(classicArrayNative, 0, value(constructed), {number(1), number(2)}, true);
  EXPECT_EQ(constructed->kind(), ScriptObject::kArrayKind);
  EXPECT_EQ(elements(constructed), "1|2");
}

TEST_F(ArrayNativesTest, PushPopShiftUnshiftAndReverse) {
  ScriptObject* a = numbers({1, 2});
  // Push and unshift answer the new length, pop and shift the removed element. From 1|2, push
  // gives 1|2|3|4, pop takes the 4 and shift the 1, leaving 2|3. Unshift then puts 0 and 1 in
  // front in argument order, not one before the other.
  EXPECT_EQ(callArray(1, a, {number(3), number(4)}).numberValue(), 4);
  EXPECT_EQ(callArray(2, a, {}).numberValue(), 4);
  EXPECT_EQ(callArray(4, a, {}).numberValue(), 1);
  EXPECT_EQ(elements(a), "2|3");
  EXPECT_EQ(callArray(5, a, {number(0), number(1)}).numberValue(), 4);
  EXPECT_EQ(elements(a), "0|1|2|3");
  // Reverse works in place and answers the receiver itself, hence the pointer comparison.
  EXPECT_EQ(objectOfAtom(callArray(11, a, {})), a);
  EXPECT_EQ(elements(a), "3|2|1|0");
  // A receiver that is no object: nothing happens.
  EXPECT_EQ(direct(classicArrayNative, 1, number(1), {number(2)}).m_data, kAtomUndefined);
}

// An array of shared-object data tells the shared objects before each
// in-place change, and push and unshift name every index they stored;
// reading methods and arrays outside shared data tell nothing.
TEST_F(ArrayNativesTest, InPlaceChangesOfSharedDataReachTheSharedObjects) {
  struct RecordingOwners : SharedArrayOwners {
    // A local struct has no access to the fixture's text helper, so the test hands it in as a
    // function before the first native call.
    std::function<std::string(const ScriptAtom&)> show;
    std::vector<ScriptObject*> marked;
    std::vector<std::string> stored;
    void markOwnersDirty(ScriptObject* array) override { marked.push_back(array); }
    void onPropertyReplaced(ScriptObject*, const ScriptAtom& name) override { stored.push_back(show(name)); }
  } owners;
  owners.show = [&](const ScriptAtom& name) { return text(name); };
  // The host now points at a local object. It must be cleared before the test returns, so the loop
  // below uses only EXPECT checks; a failing ASSERT would leave the function early and skip the
  // reset.
  host.arrayOwners = &owners;
  const struct {
    int32_t method;
    // Pushing 3 and 4 onto a two-element array stores at indexes 2 and 3, so both names are
    // reported, yet the owners are marked just once for the call. Unshift reports only the new
    // "0", not the elements that moved up.
    std::vector<double> args;
    size_t marks;
    std::vector<std::string> stored;
  } cases[] = {
      {1, {3, 4}, 1, {"2", "3"}},  // push
      {5, {0}, 1, {"0"}},          // unshift
      {11, {}, 1, {}},             // reverse
      {10, {}, 1, {}},             // sort
      {6, {0, 1}, 0, {}},          // slice
      {7, {}, 0, {}},              // join
  };
  for (const auto& c : cases) {
    std::vector<ScriptAtom> args;
    for (double v : c.args) args.push_back(number(v));
    ScriptObject* shared = numbers({1, 2});
    // The kind changes only after the array is filled, and the records are cleared afterwards, so
    // what is counted comes from the native call alone.
    shared->setKind(ScriptObject::kSharedDataKind);
    owners.marked.clear();
    owners.stored.clear();
    callArray(c.method, shared, args);
    EXPECT_EQ(owners.marked.size(), c.marks) << c.method;
    if (c.marks) EXPECT_EQ(owners.marked[0], shared) << c.method;
    EXPECT_EQ(owners.stored, c.stored) << c.method;
    owners.marked.clear();
    owners.stored.clear();
    // The same call on an ordinary array, with the owners still installed, shows that the kind of
    // the receiver decides whether anything is told.
    callArray(c.method, numbers({1, 2}), args);
    EXPECT_TRUE(owners.marked.empty() && owners.stored.empty()) << c.method << " outside shared data";
  }
  host.arrayOwners = nullptr;
}

TEST_F(ArrayNativesTest, SliceAndSpliceRanges) {
  // Negative positions count from the end: slice(-2) on five elements starts at 3, and slice(1,
  // -1) stops before 4. An end before the start gives an empty array. Splice without a count
  // removes through to the end, and a count of 99 from index 1 is cut to the four elements left. A
  // negative count or no argument at all gives undefined and changes nothing. In the row {-4, 2,
  // 9}, start -4 becomes 1, two elements go and 9 takes their place.
  const struct {
    int32_t method;
    std::vector<double> args;
    const char* result;  // null: undefined
    const char* after;
  } cases[] = {
      {6, {-2}, "4|5", "1|2|3|4|5"},      {6, {4, 2}, "", "1|2|3|4|5"},
      {6, {1, -1}, "2|3|4", "1|2|3|4|5"}, {6, {}, "1|2|3|4|5", "1|2|3|4|5"},
      {8, {1, -1}, nullptr, "1|2|3|4|5"}, {8, {}, nullptr, "1|2|3|4|5"},
      {8, {3}, "4|5", "1|2|3"},           {8, {-4, 2, 9}, "2|3", "1|9|4|5"},
      {8, {1, 99}, "2|3|4|5", "1"},
  };
  for (const auto& c : cases) {
    // Splice edits its receiver, so each case starts from a fresh array.
    ScriptObject* a = numbers({1, 2, 3, 4, 5});
    std::vector<ScriptAtom> args;
    for (double v : c.args) args.push_back(number(v));
    const ScriptAtom& r = callArray(c.method, a, args);
    if (!c.result) {
      EXPECT_EQ(r.m_data, kAtomUndefined) << c.method;
    } else {
      ScriptObject* out = objectOfAtom(r);
      ASSERT_NE(out, nullptr);
      gc::rcIncrement(out);
      EXPECT_EQ(elements(out), c.result) << c.method << " " << c.args.size();
    }
    EXPECT_EQ(elements(a), c.after) << c.method;
  }
}

TEST_F(ArrayNativesTest, JoinConcatAndToString) {
  ScriptObject* empty = arrayOf({});
  const ScriptAtom& nothing = callArray(7, empty, {});
  EXPECT_EQ(nothing.kind(), kAtomString);
  EXPECT_EQ(text(nothing), "<none>");  // the empty string has no text
  ScriptObject* a = numbers({1, 2, 3});
  EXPECT_EQ(text(callArray(7, a, {})), "1,2,3");
  EXPECT_EQ(text(callArray(7, a, {string("-")})), "1-2-3");
  // toString ignores its argument and keeps the comma, unlike join one line above.
  EXPECT_EQ(text(callArray(9, a, {string("-")})), "1,2,3");
  ScriptObject* inner = numbers({4, 5});
  // Concat spreads the elements of an array argument and appends any other value as one element.
  // The source array is not the result.
  ScriptObject* joined = objectOfAtom(callArray(3, a, {value(inner), string("x")}));
  gc::rcIncrement(joined);
  EXPECT_EQ(elements(joined), "1|2|3|4|5|x");
}

TEST_F(ArrayNativesTest, SortFlags) {
  // Flag bits: 1 ignores case, 2 reverses, 4 demands unique elements, 8 returns indexes, 16
  // compares numbers as numbers. Without 16 the order is by text, so 10 comes before 9 and
  // capitals before small letters. With 8 the array stays as it was: text order visits 10 at index
  // 1 first, then 9 at index 0, giving 1|0|2|3|4.
  const struct {
    std::vector<double> flags;  // the arguments of sort
    const char* result;         // "this", "0" or the indices
    const char* after;
  } cases[] = {
      {{}, "this", "10|9|B|a|b"},  {{16}, "this", "9|10|B|a|b"},     {{1}, "this", "10|9|a|B|b"},
      {{2}, "this", "b|a|B|9|10"}, {{8}, "1|0|2|3|4", "9|10|B|a|b"}, {{16 | 8}, "0|1|2|3|4", "9|10|B|a|b"},
      {{4}, "this", "10|9|B|a|b"}, {{4 | 1}, "0", "9|10|B|a|b"},
  };
  for (const auto& c : cases) {
    ScriptObject* a = arrayOf({number(9), number(10), string("B"), string("a"), string("b")});
    // The failing unique sort answers the number 0 and not an object, so it cannot go through the
    // branch that expects an array.
    if (c.flags.empty() || c.flags[0] != (4 | 1)) {
      std::vector<ScriptAtom> args;
      for (double v : c.flags) args.push_back(number(v));
      const ScriptAtom& r = callArray(10, a, args);
      if (std::string(c.result) == "this") {
        EXPECT_EQ(objectOfAtom(r), a);
      } else {
        ScriptObject* out = objectOfAtom(r);
        ASSERT_NE(out, nullptr);
        gc::rcIncrement(out);
        EXPECT_EQ(elements(out), c.result);
      }
    } else {
      // "B" and "b" tie without case: the sort fails and the array stays.
      EXPECT_EQ(callArray(10, a, {number(4 | 1)}).numberValue(), 0);
    }
    EXPECT_EQ(elements(a), c.after) << (c.flags.empty() ? -1 : c.flags[0]);
  }
  ScriptObject* repeated = numbers({3, 1, 3});
  // Uniqueness also fails on equal numbers. The array keeps its old order, since a sort that finds
  // a duplicate must not write back a partial result.
  EXPECT_EQ(callArray(10, repeated, {number(4)}).numberValue(), 0);
  EXPECT_EQ(elements(repeated), "3|1|3");
  // A first argument that is neither a function nor a number: nothing.
  EXPECT_EQ(callArray(10, repeated, {string("x")}).m_data, kAtomUndefined);
}

TEST_F(ArrayNativesTest, SortWithACompareFunction) {
  // The answer is second minus first, so for 2 and 10 it is 8; a positive answer puts the first
  // argument after the second, which sorts downwards.
  ScriptObject* byDescending = native([](ScriptObject*, void* r) {
    NativeCallInfo* c = call(r);
    ScriptAtom::setNumber(c->result, c->args[1].numberValue() - c->args[0].numberValue(),
                          c->player->services());
  });
  ScriptObject* a = numbers({2, 10, 1, 7});
  EXPECT_EQ(objectOfAtom(callArray(10, a, {value(byDescending)})), a);
  EXPECT_EQ(elements(a), "10|7|2|1");
  // A NaN answer counts as a tie; the unique check then uses the built-in
  // comparison, which finds none.
  ScriptObject* nanCompare = native([](ScriptObject*, void* r) {
    ScriptAtom::setNumber(call(r)->result, kNaN, call(r)->player->services());
  });
  ScriptObject* b = numbers({3, 1, 2});
  // Flags follow the compare function as the second argument. With every comparison a tie nothing
  // moves, so 3|1|2 comes back unchanged, and the unique flag does not turn those ties into a
  // failure.
  EXPECT_EQ(objectOfAtom(callArray(10, b, {value(nanCompare), number(4)})), b);
  EXPECT_EQ(elements(b), "3|1|2");
}

TEST_F(ArrayNativesTest, SortOnFieldsAndTheirFlags) {
  // SortOn reorders in place, so every case needs new records. Two share the value 9 in field a,
  // and the empty object has neither field.
  auto records = [&] {
    return arrayOf({value(record(10, "b")), value(record(9, "a")), value(record(9, "B")), value(object())});
  };
  // A single number applies to all fields: 16 | 2 also reverses field b, putting "a" before "B". A
  // list pairs flags with fields, so {16, 2} reverses only b. When a alone is compared, the tied
  // 9s come out as B then a, because partitioning around the first record, 10, swaps the last
  // smaller record to the front. With b compared first and case ignored, "B" and "b" tie and field
  // a decides, 9 before 10.
  const struct {
    std::vector<const char*> fields;  // one entry and no list: the name alone
    bool asList;
    std::vector<double> flags;  // one value as a number, more as a list
    bool flagList;
    const char* a;
    const char* b;
  } cases[] = {
      {{"a"}, false, {}, false, "10|9|9|<none>", "b|a|B|<none>"},
      {{"a"}, false, {16}, false, "9|9|10|<none>", "B|a|b|<none>"},
      {{"a", "b"}, true, {16}, false, "9|9|10|<none>", "B|a|b|<none>"},
      {{"a", "b"}, true, {16 | 2}, false, "<none>|10|9|9", "<none>|b|a|B"},
      {{"a", "b"}, true, {16, 2}, true, "9|9|10|<none>", "a|B|b|<none>"},
      {{"b", "a"}, true, {1, 16}, true, "9|9|10|<none>", "a|B|b|<none>"},
  };
  for (const auto& c : cases) {
    ScriptObject* a = records();
    std::vector<ScriptAtom> args;
    if (c.asList) {
      std::vector<ScriptAtom> names;
      for (const char* f : c.fields) names.push_back(string(f));
      args.push_back(value(arrayOf(names)));
    } else {
      args.push_back(string(c.fields[0]));
    }
    if (c.flagList) args.push_back(value(numbers(c.flags)));
    else if (!c.flags.empty()) args.push_back(number(c.flags[0]));
    EXPECT_EQ(objectOfAtom(callArray(12, a, args)), a);
    EXPECT_EQ(field(a, "a"), c.a) << c.fields.size() << " " << c.flags.size();
    EXPECT_EQ(field(a, "b"), c.b) << c.fields.size() << " " << c.flags.size();
  }
  // The unique flag of the first field and the index result.
  ScriptObject* a = records();
  // The two 9s tie in field a, so the unique sort fails and the records stay in order for the
  // index sort that follows.
  EXPECT_EQ(callArray(12, a, {string("a"), number(16 | 4)}).numberValue(), 0);
  ScriptObject* indices = objectOfAtom(callArray(12, a, {string("a"), number(16 | 8)}));
  ASSERT_NE(indices, nullptr);
  gc::rcIncrement(indices);
  // The index result shows the same tie order as the in-place numeric sort: record 2 before record
  // 1.
  EXPECT_EQ(elements(indices), "2|1|0|3");
  EXPECT_EQ(field(a, "a"), "10|9|9|<none>");
  // An object that is not an Array: no fields, so the order stays.
  EXPECT_EQ(objectOfAtom(callArray(12, a, {value(object())})), a);
  EXPECT_EQ(field(a, "a"), "10|9|9|<none>");
}

// The native path over sorted and reversed input; the index sort's own
// 200,000-element run with its stack and comparison counts is below (the
// element store, not the sort, bounds this one's size).
TEST_F(ArrayNativesTest, SortedAndReversedArraysSortThroughTheNative) {
  constexpr int32_t kCount = 20000;
  for (const bool reversed : {false, true}) {
    ScriptObject* a = arrayOf({});
    // Elements are pushed straight into the store. The values run 0 to 19999 going up, or 20000 to
    // 1 coming down, which explains the different expected ends.
    for (int32_t i = 0; i < kCount; ++i) a->pushValue(number(reversed ? kCount - i : i), 0);
    // The numeric flag matters here: in text order 9999 would come last, not 19999.
    EXPECT_EQ(objectOfAtom(callArray(10, a, {number(16)})), a);
    ScriptAtom first, last;
    a->getElement(0, first);
    a->getElement(kCount - 1, last);
    EXPECT_EQ(first.numberValue(), reversed ? 1 : 0);
    EXPECT_EQ(last.numberValue(), reversed ? kCount : kCount - 1);
    ScriptAtom::setUndefined(first);
    ScriptAtom::setUndefined(last);
  }
}

// --- the index sort ---

// The plain recursion: first element as pivot, smaller elements before
// it, the others after; a range of two ordered by one comparison.
void transcribedSort(std::vector<uint32_t>& idx, int64_t lo, int64_t hi,
                     const std::function<int(uint32_t, uint32_t)>& cmp, int32_t depth, int32_t& deepest) {
  deepest = std::max(deepest, depth);
  if (hi <= lo) return;
  if (hi - lo == 1) {
    if (cmp(idx[lo], idx[hi]) > 0) std::swap(idx[lo], idx[hi]);
    return;
  }
  const uint32_t pivot = idx[lo];
  int64_t store = lo;
  // Up to k, the places after lo through store hold elements below the pivot, and those after
  // store hold the rest. Ties fail the strict test and stay on the right.
  for (int64_t k = lo + 1; k <= hi; ++k)
    if (cmp(idx[k], pivot) < 0) std::swap(idx[++store], idx[k]);
  // This puts the pivot in its final place but throws the last smaller element to the front, so
  // equal elements can change order. Keys 10, 9, 9 at indexes 0, 1, 2 end as 2, 1, 0.
  std::swap(idx[lo], idx[store]);
  transcribedSort(idx, lo, store - 1, cmp, depth + 1, deepest);
  transcribedSort(idx, store + 1, hi, cmp, depth + 1, deepest);
}

TEST(ArraySortTest, AgreesWithTheRecursionOnRandomArraysWithTies) {
  // A fixed seed makes every run use the same arrays, so a reported round can be repeated.
  std::mt19937 random(232);
  int32_t identical = 0;
  for (int32_t round = 0; round < 300; ++round) {
    const size_t n = 2 + random() % 1500;
    // Every third round draws from at most 8 distinct keys, which forces many ties; the others
    // allow up to four times as many keys as elements.
    const uint32_t range = 1 + random() % (round % 3 == 0 ? 8 : 4 * uint32_t(n));
    std::vector<uint32_t> keys(n);
    for (uint32_t& k : keys) k = random() % range;
    auto cmp = [&](uint32_t a, uint32_t b) { return keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0; };
    std::vector<uint32_t> expected(n), actual(n);
    for (size_t i = 0; i < n; ++i) expected[i] = actual[i] = uint32_t(i);
    int32_t deepest = 0;
    transcribedSort(expected, 0, int64_t(n) - 1, cmp, 0, deepest);
    sortIndexes(std::span<uint32_t>(actual), cmp);
    // Equal keys are interchangeable here, so the keys are compared and not the indexes; this must
    // hold for any recursion depth.
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(keys[actual[i]], keys[expected[i]]) << round << " " << i;
    // Where the recursion stays within the depth limit, ties land alike.
    if (deepest <= 2 * int32_t(std::bit_width(n))) {
      EXPECT_EQ(actual, expected) << round;
      ++identical;
    }
  }
  // Guards against an empty test: if hardly any round stayed under the depth limit, the exact
  // comparison above would almost never run.
  EXPECT_GT(identical, 30);
}

TEST(ArraySortTest, DegenerateInputsKeepAFlatStackAndTiesInOrder) {
  constexpr size_t kCount = 200000;
  const struct {
    const char* name;
    std::function<uint32_t(size_t)> key;
  } inputs[] = {
      {"sorted", [](size_t i) { return uint32_t(i); }},
      {"reversed", [](size_t i) { return uint32_t(kCount - i); }},
      {"equal", [](size_t) { return 7u; }},
  };
  for (const auto& input : inputs) {
    std::vector<uint32_t> keys(kCount);
    for (size_t i = 0; i < kCount; ++i) keys[i] = input.key(i);
    std::vector<uint32_t> idx(kCount);
    for (size_t i = 0; i < kCount; ++i) idx[i] = uint32_t(i);
    // The comparison records the lowest and highest address of its own local variable. Their
    // distance shows how far the stack grew between calls, and volatile keeps the variable in
    // memory.
    uintptr_t low = UINTPTR_MAX, high = 0;
    uint64_t comparisons = 0;
    sortIndexes(std::span<uint32_t>(idx), [&](uint32_t a, uint32_t b) {
      volatile char probe = 0;
      const auto at = reinterpret_cast<uintptr_t>(&probe);
      low = std::min(low, at);
      high = std::max(high, at);
      ++comparisons;
      return keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : 0;
    });
    for (size_t i = 1; i < kCount; ++i) ASSERT_LE(keys[idx[i - 1]], keys[idx[i]]) << input.name;
    // One recursion level per element would spread the addresses far beyond 4096 bytes with
    // 200,000 elements.
    EXPECT_LT(high - low, 4096u) << input.name;
    // The bound is 16 million comparisons. A first-element quicksort on sorted input would need
    // about 20 billion, so quadratic behaviour cannot pass.
    EXPECT_LT(comparisons, uint64_t(kCount) * 80) << input.name;
    if (std::string(input.name) == "equal") {
      // With all keys equal, any order would pass the key check, so the indexes themselves must
      // still read 0, 1, 2 and so on.
      for (size_t i = 0; i < kCount; ++i) ASSERT_EQ(idx[i], i) << "ties keep their order";
    }
  }
}

}  // namespace
}  // namespace classic::test
