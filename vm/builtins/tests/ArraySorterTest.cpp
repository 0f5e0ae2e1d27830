// Array's sort and sortOn: the table of options (string and numeric order,
// case-insensitive, descending, the uniqueness test, the index array),
// undefined and missing elements, the argument checks, compare functions
// (fractional results, one that throws, one that changes the array while
// it is sorted), sortOn's fields, and inputs of a million elements: sorted
// ones, which a recursive first-element quicksort would not survive, and an
// organ-pipe order, which sends the middle pivot to its worst case.
//
// The order of equal keys is visible to scripts, so it is checked against a
// reference quicksort written out plainly below (middle pivot, both parts
// sorted in turn, the set-up's swaps of undefined and missing elements) on
// seeded arrays full of equal keys, for every form of sort and sortOn; and
// inputs on which that quicksort goes quadratic are checked to come out
// sorted all the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "vm/builtins/ArraySorter.h"
#include "vm/builtins/tests/ArrayNativesFixture.h"

namespace velmora::test {
namespace {

using base::test::splitFields;

// ---- the reference order ----

// An element of a generated receiver: a value of the text form ("_" a
// hole), or a record {x, y} whose fields hold values of the text form ("_"
// leaves the field out).
struct Item {
  std::string value;
  bool record = false;
  std::string x, y;
};

// A value of the text form as the comparators see it: ToString, also
// lower-cased, and ToNumber, for the values the generators make (Strings of
// letters and digits, integers, 1.5, NaN, the infinities, undefined).
struct Key {
  std::string text, lower;
  double number;
  bool undefined;  // undefined, or a field left out or an element missing
  bool missing;    // a field left out or an element missing
};
Key keyOf(const std::string& v) {
  const bool undefined = v.empty() || v == "u" || v == "_";
  Key key;
  key.undefined = undefined;
  key.missing = v == "_";
  key.text = undefined ? "undefined" : (v[0] == '\'' ? v.substr(1) : v);
  key.lower = key.text;
  for (char& ch : key.lower) ch = char(std::tolower(ch));
  char* end = nullptr;
  const double d = std::strtod(key.text.c_str(), &end);
  key.number = !undefined && *end == 0 ? d : std::nan("");
  return key;
}
int signOf(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
// NaN and the difference of equal infinities sort after every number.
int numberOrder(double a, double b) {
  const double x = a - b;
  if (std::isnan(x)) return !std::isnan(b) ? 1 : (!std::isnan(a) ? -1 : 0);
  return signOf(x);
}
// The order of one option word over two values, ascending.
int keyOrder(const Key& a, const Key& b, int32_t options) {
  if (options & kSortNumeric) return numberOrder(a.number, b.number);
  const int order = (options & kSortCaseInsensitive) ? a.lower.compare(b.lower) : a.text.compare(b.text);
  return signOf(order);
}

// The quicksort of positions lo .. hi of index (element numbers), by an
// order of element numbers. The parts are sorted one after the other by
// recursion: the order in which disjoint ranges are sorted does not change
// the result, only the depth of pending work.
void referenceQuickSort(std::vector<uint32_t>& index, int64_t lo, int64_t hi,
                        const std::function<int(uint32_t, uint32_t)>& order) {
  auto compare = [&](int64_t p, int64_t q) { return order(index[p], index[q]); };
  auto exchange = [&](int64_t p, int64_t q) { std::swap(index[p], index[q]); };
  const int64_t n = hi - lo + 1;
  if (n <= 1) return;
  if (n == 2) {
    if (compare(lo, lo + 1) > 0) exchange(lo, lo + 1);
    return;
  }
  if (n == 3) {
    if (compare(lo, lo + 1) > 0) exchange(lo, lo + 1);
    if (compare(lo + 1, lo + 2) > 0) {
      exchange(lo + 1, lo + 2);
      if (compare(lo, lo + 1) > 0) exchange(lo, lo + 1);
    }
    return;
  }
  exchange(lo, lo + n / 2);
  int64_t i = lo;
  int64_t j = hi + 1;
  for (;;) {
    ++i;
    while (i <= hi && compare(i, lo) <= 0) ++i;
    --j;
    while (j > lo && compare(j, lo) >= 0) --j;
    if (j < i) break;
    exchange(i, j);
  }
  exchange(lo, j);
  referenceQuickSort(index, lo, j - 1, order);
  referenceQuickSort(index, i, hi, order);
}

// The whole order of a sort: from the last element down, an element set
// aside (undefined, or for one sortOn field anything but a record) swaps
// with the last sortable position, and a hole then swaps on with the last
// present one; the sortable positions are quicksorted.
struct ReferenceOrder {
  std::vector<uint32_t> index;
  uint32_t present = 0;
};
ReferenceOrder referenceOrder(const std::vector<Item>& items, bool oneField,
                              const std::function<int(uint32_t, uint32_t)>& order) {
  const uint32_t len = uint32_t(items.size());
  ReferenceOrder result{std::vector<uint32_t>(len), len};
  uint32_t sortable = len;
  for (uint32_t i = len; i-- > 0;) {
    result.index[i] = i;
    const Item& item = items[i];
    const bool aside = oneField ? !item.record : (!item.record && (item.value == "u" || item.value == "_"));
    if (!aside) continue;
    std::swap(result.index[i], result.index[--sortable]);
    if (!item.record && item.value == "_") std::swap(result.index[sortable], result.index[--result.present]);
  }
  referenceQuickSort(result.index, 0, int64_t(sortable) - 1, order);
  return result;
}

// The ways to sort of the table.
enum class Form {
  kSort,          // sort(options)
  kFunction,      // sort(compare function, options)
  kOneField,      // sortOn("x", options)
  kSeveralFields  // sortOn(["x", "y"], [options, yOptions])
};
// The values of the generators: few keys, equal ones told apart by case or
// by type ("2" and 2), or, from a wide pool, many keys. The pools of
// numbers alone are the ones a NUMERIC sort sorts directly: integers repeat
// as the same atom, while each repeated double is a cell of its own, and
// -0 beside 0 is a value the quicksort's order of equal keys shows.
enum class Pool {
  kText,
  kNumbers,
  kSmallNumbers,
  kWideText,
  kWideNumbers,
  kNumbersOnly,
  kIntegers,
  kWideIntegers,
  kWideDoubles
};

std::string pick(Pool pool, std::mt19937& random) {
  static const std::vector<std::string> kText = {"'a", "'A", "'b", "'B", "'ab", "'aB", "'Ab",
                                                 "'c", "'C", "3",  "10", "u",   "_"};
  static const std::vector<std::string> kNumbers = {"1",   "'1",  "2",        "'2",  "-3", "'-3",
                                                    "1.5", "NaN", "Infinity", "'10", "10", "-Infinity"};
  static const std::vector<std::string> kNumbersOnly = {"1",  "2",        "-3",        "1.5", "0",
                                                        "-0", "Infinity", "-Infinity", "NaN", "2.5"};
  auto from = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  switch (pool) {
    case Pool::kText:
      return from(kText);
    case Pool::kNumbers:
      return from(kNumbers);
    case Pool::kSmallNumbers:
      return (random() % 4 == 0 ? "'" : "") + std::to_string(random() % 21);
    case Pool::kWideText:
      return std::string(random() % 2 ? "'w" : "'W") + std::to_string(random() % 2000);
    case Pool::kWideNumbers:
      return (random() % 2 ? "'" : "") + std::to_string(random() % 2000);
    case Pool::kNumbersOnly:
      return from(kNumbersOnly);
    case Pool::kIntegers:
      return std::to_string(int(random() % 21) - 10);
    case Pool::kWideIntegers:
      return std::to_string(int(random() % 4000) - 2000);
    case Pool::kWideDoubles:
      return std::to_string(int(random() % 200000) - 100000) + ".25";
  }
  return "u";
}

class ArraySorterTest : public ArrayNativesTest {
 protected:
  // Compare functions of the tables by name.
  ScriptObject* comparator(const std::string& name) {
    return callback([name, this](int32_t argc, Atom* argv) -> Atom {
      EXPECT_EQ(argc, 2);
      if (name == "half") return core->doubleToAtom(0.5);
      if (name == "minusHalf") return core->doubleToAtom(-0.5);
      if (name == "nan") return core->nanAtom();
      const double d = atomToNumber(argv[1]) - atomToNumber(argv[2]);
      return core->doubleToAtom(name == "reverse" ? -d : d);
    });
  }
  // sort with the arguments of the text form ("@name" is a compare function).
  Atom sort(ScriptObject* o, const std::string& arguments) {
    ArrayObject* list = root(arrays->newArray(0));
    for (const std::string& token : splitFields(arguments)) {
      if (token.empty()) continue;
      const Atom a = token[0] == '@' ? comparator(token.substr(1))->asAtom() : value(token);
      list->push(&a, 1);
    }
    return arrays->sort(o->asAtom(), list);
  }
  // An object {x: ..., y: ...} of the text form's values ("_" leaves it out).
  ScriptObject* record(const char* x, const char* y = "_") {
    ScriptObject* o = plainObject();
    if (std::string(x) != "_") o->setAtomProperty(str("x"), value(x));
    if (std::string(y) != "_") o->setAtomProperty(str("y"), value(y));
    return o;
  }
  std::string recordText(Atom v) {
    if (!atomIsObject(v)) return show(v);
    ScriptObject* o = static_cast<ScriptObject*>(atomPtr(v));
    return "{" + show(o->getAtomProperty(str("x"))) + "," + show(o->getAtomProperty(str("y"))) + "}";
  }
  std::string records(ArrayObject* a) {
    std::string out;
    for (uint32_t i = 0; i < a->getLength(); ++i) out += (i ? " " : "") + recordText(a->getUintProperty(i));
    return out;
  }

  // ---- the reference tables ----
  uint64_t calls = 0;  // of the compare function of the table
  struct Sort {
    Form form;
    int32_t options;
    int32_t yOptions = 0;  // kSeveralFields only
  };

  // Elements of a pool; for sortOn records with x from the pool and y from
  // a few numbers, and now and then an element that is no record.
  std::vector<Item> generate(const Sort& how, Pool pool, uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Item> items(count);
    static const std::vector<std::string> kY = {"1", "2", "'2", "u", "_"};
    static const std::vector<std::string> kLoose = {"5", "u", "_"};
    for (Item& item : items) {
      if (how.form != Form::kOneField && how.form != Form::kSeveralFields) {
        item.value = pick(pool, random);
      } else if (random() % 8 == 0) {
        item.value = kLoose[random() % kLoose.size()];
      } else {
        item.record = true;
        item.x = pick(pool, random);
        item.y = kY[random() % kY.size()];
      }
    }
    return items;
  }

  // The receiver of the items; its objects are held by the rooted array
  // from before their fields are set.
  ArrayObject* receiverOf(const std::vector<Item>& items) {
    ArrayObject* a = root(arrays->newArray(0));
    for (uint32_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      if (!item.record) {
        if (item.value != "_") a->setUintProperty(i, value(item.value));
        continue;
      }
      ScriptObject* o = ScriptObject::createPlain(objectClass->instanceVTable(), objectClass->prototypePtr());
      a->setUintProperty(i, o->asAtom());
      if (item.x != "_") o->setAtomProperty(str("x"), value(item.x));
      if (item.y != "_") o->setAtomProperty(str("y"), value(item.y));
    }
    a->setLength(uint32_t(items.size()));
    return a;
  }

  // The compare function of the table: ascending by the number's third.
  static int32_t byThirds(double a, double b) { return signOf(std::floor(a / 3) - std::floor(b / 3)); }
  ScriptObject* thirds() {
    return callback([this](int32_t, Atom* argv) -> Atom {
      ++calls;
      return makeIntAtom(byThirds(atomToNumber(argv[1]), atomToNumber(argv[2])));
    });
  }

  // The order a sort gives by the reference, over element numbers.
  std::function<int(uint32_t, uint32_t)> orderOf(const Sort& how, const std::vector<Item>& items) {
    struct Keys {
      bool record;
      Key value, x, y;
    };
    auto keys = std::make_shared<std::vector<Keys>>();
    for (const Item& item : items) {
      keys->push_back({item.record, keyOf(item.value), keyOf(item.x), keyOf(item.y)});
    }
    const bool descending = how.options & kSortDescending;
    switch (how.form) {
      case Form::kSort:
        return [keys, how, descending](uint32_t l, uint32_t r) {
          if (descending) std::swap(l, r);
          return keyOrder((*keys)[l].value, (*keys)[r].value, how.options);
        };
      case Form::kFunction:
        return [keys, descending](uint32_t l, uint32_t r) {
          if (descending) std::swap(l, r);
          return byThirds((*keys)[l].value.number, (*keys)[r].value.number);
        };
      case Form::kOneField:
        return [keys, how, descending](uint32_t l, uint32_t r) {
          if (descending) std::swap(l, r);
          return keyOrder((*keys)[l].x, (*keys)[r].x, how.options);
        };
      case Form::kSeveralFields:
        return [keys, how, descending](uint32_t l, uint32_t r) {
          const Keys& a = (*keys)[l];
          const Keys& b = (*keys)[r];
          if (!a.record || !b.record) {
            // Records come first.
            const int order = a.record ? -1 : (b.record ? 1 : 0);
            return descending ? -order : order;
          }
          const struct {
            const Key &p, &q;
            int32_t options;
          } fields[] = {{a.x, b.x, how.options}, {a.y, b.y, how.yOptions}};
          for (const auto& f : fields) {
            int order = 0;
            if (f.p.undefined && f.q.undefined) {
              // A record that has the field comes first.
              order = f.p.missing == f.q.missing ? 0 : (f.p.missing ? 1 : -1);
            } else if (f.p.undefined || f.q.undefined) {
              order = f.p.undefined ? 1 : -1;
            } else {
              order = keyOrder(f.p, f.q, f.options);
            }
            if (order != 0) return (f.options & kSortDescending) ? -order : order;
          }
          return 0;
        };
    }
    return {};
  }

  // Runs the sort of the table on a, with extra option bits.
  Atom run(const Sort& how, ArrayObject* a, int32_t extra) {
    const int32_t options = how.options | extra;
    switch (how.form) {
      case Form::kSort:
        return arrays->sort(a->asAtom(), args({makeIntAtom(options)}));
      case Form::kFunction:
        return arrays->sort(a->asAtom(), args({thirds()->asAtom(), makeIntAtom(options)}));
      case Form::kOneField:
        return arrays->sortOn(a->asAtom(), str("x"), makeIntAtom(options));
      case Form::kSeveralFields:
        return arrays->sortOn(
            a->asAtom(), value("['x;'y]"),
            value("[" + std::to_string(options) + ";" + std::to_string(how.yOptions) + "]"));
    }
    return kUndefinedAtom;
  }

  // Where the sorter's index array first departs from the order, "" when
  // nowhere.
  std::string departure(Atom result, const std::vector<uint32_t>& expected, const std::vector<Item>& items) {
    if (!atomIsBuiltinType(result, kBuiltinArray)) return "no index array but " + show(result);
    ArrayObject* order = static_cast<ArrayObject*>(atomPtr(result));
    if (order->getLength() != expected.size()) return "length " + std::to_string(order->getLength());
    for (uint32_t p = 0; p < expected.size(); ++p) {
      const Atom position = order->getUintProperty(p);
      if (atomIsInteger(position) && uint32_t(atomIntValue(position)) == expected[p]) continue;
      const Item& want = items[expected[p]];
      return "position " + std::to_string(p) + ": " + show(position) + " in place of " +
             std::to_string(expected[p]) + " (" + (want.record ? want.x : want.value) + ")";
    }
    return "";
  }

  // Sorts the items both ways (index array and write-back) and compares
  // with the reference.
  void check(const Sort& how, const std::vector<Item>& items) {
    const bool oneField = how.form == Form::kOneField;
    const ReferenceOrder expected = referenceOrder(items, oneField, orderOf(how, items));

    ArrayObject* a = receiverOf(items);
    EXPECT_EQ(departure(run(how, a, kSortReturnIndexedArray), expected.index, items), "");

    ArrayObject* before = root(arrays->newArray(0));
    for (uint32_t i = 0; i < items.size(); ++i) {
      const Atom v = a->getUintProperty(i);
      before->push(&v, 1);
    }
    EXPECT_EQ(run(how, a, 0), a->asAtom());
    ASSERT_EQ(a->getLength(), items.size());
    for (uint32_t p = 0; p < items.size(); ++p) {
      if (p >= expected.present) {
        EXPECT_FALSE(a->hasUintProperty(p)) << "position " << p;
      } else if (a->getUintProperty(p) != before->getUintProperty(expected.index[p])) {
        ADD_FAILURE() << "written back: position " << p << " holds " << recordText(a->getUintProperty(p))
                      << " in place of " << recordText(before->getUintProperty(expected.index[p]));
        break;
      }
    }
    checkIfArray(a);
  }
};

TEST_F(ArraySorterTest, OptionsTable) {
  const struct {
    const char* receiver;
    const char* arguments;
    const char* result;  // "=" for the receiver itself
    const char* state;
  } cases[] = {
      {"a:1,10,2", "", "=", "len=3 1,10,2"},
      {"a:1,10,2", "16", "=", "len=3 1,2,10"},
      {"a:1,10,2", "18", "=", "len=3 10,2,1"},
      {"a:1,10,2", "2", "=", "len=3 2,10,1"},
      {"a:'b,'a,'B", "", "=", "len=3 'B,'a,'b"},
      // The three-element steps never swap the equal keys "b" and "B".
      {"a:'b,'a,'B", "1", "=", "len=3 'a,'b,'B"},
      {"a:'b,'a,'B", "3", "=", "len=3 'b,'B,'a"},
      {"a:'ab,'a,'abc,'", "", "=", "len=4 ','a,'ab,'abc"},
      {"a:200000000,-200000000", "16", "=", "len=2 -200000000,200000000"},
      {"a:NaN,1,Infinity", "16", "=", "len=3 1,Infinity,NaN"},
      {"a:'12,3,t", "16", "=", "len=3 t,3,'12"},
      {"a:1.5,-0.25,1", "16", "=", "len=3 -0.250000,1,1.500000"},
      // Undefined values follow the sorted ones, holes end up on top.
      {"a:3,u,1,_,_", "", "=", "len=5 1,3,u,_,_"},
      {"a:u,'b,_,'a", "2", "=", "len=4 'b,'a,u,_"},
      // The uniqueness test: 0 and the receiver untouched, or a normal sort.
      {"a:'a,'a", "4", "0", "len=2 'a,'a"},
      {"a:'b,'a", "4", "=", "len=2 'a,'b"},
      {"a:2,'2", "20", "0", "len=2 2,'2"},
      {"a:'x,u,u", "4", "0", "len=3 'x,u,u"},
      // The index array, the receiver untouched.
      {"a:'c,'a,'b", "8", "[1;2;0]", "len=3 'c,'a,'b"},
      {"a:'c,'a,'b", "10", "[0;2;1]", "len=3 'c,'a,'b"},
      {"a:3,u,1,_", "8", "[2;0;1;3]", "len=4 3,u,1,_"},
      {"a:", "8", "=", "len=0 "},
      {"a:'b,'a", "12", "[1;0]", "len=2 'b,'a"},
      // Compare functions: the options' order bits have no effect, DESCENDING does.
      {"a:3,1,2", "@ascending", "=", "len=3 1,2,3"},
      {"a:3,1,2", "@ascending 16", "=", "len=3 1,2,3"},
      {"a:3,1,2", "@ascending 2", "=", "len=3 3,2,1"},
      {"a:3,1,2", "@reverse", "=", "len=3 3,2,1"},
      // A result of 0.5 is truncated to 0: the middle element is moved to
      // the front as pivot and nothing else moves.
      {"a:1,2,3", "@half", "=", "len=3 1,2,3"},
      {"a:1,2,3,4", "@half", "=", "len=4 3,2,1,4"},
      {"a:1,2,3,4", "@minusHalf", "=", "len=4 3,2,1,4"},
      {"a:1,2,3,4", "@nan", "=", "len=4 3,2,1,4"},
      // A first argument that is a number gives the options; others are not read.
      {"a:1,10,2", "16 'x", "=", "len=3 1,2,10"},
      {"o:'b,'a,_,'c", "", "?", "len=4 'a,'b,'c,_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.receiver) + " sort(" + c.arguments + ")");
    clearRoots();
    ScriptObject* o = receiver(c.receiver);
    const Atom result = sort(o, c.arguments);
    if (std::string(c.result) == "=") {
      EXPECT_EQ(result, o->asAtom());
    } else {
      EXPECT_EQ(show(result), c.result);
    }
    EXPECT_EQ(state(o), c.state);
    checkIfArray(o);
  }
}

TEST_F(ArraySorterTest, ArgumentsAndValuesThatCannotBeUsedAreRefused) {
  const struct {
    const char* receiver;
    const char* arguments;
    const char* arg1;
    const char* arg2;
  } cases[] = {
      {"a:1,2", "'abc", "\"abc\"", "Function"},
      {"a:1,2", "u", "undefined", "Function"},
      {"a:1,2", "n", "null", "Function"},
      {"a:1,2", "t", "true", "Function"},
      {"a:1,2", "@ascending '16", "\"16\"", "Number"},
      {"a:2,'x", "16", "\"x\"", "Number"},
      {"a:2,u", "16", "undefined", "Number"},
      {"a:2,_", "18", "undefined", "Number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.receiver) + " sort(" + c.arguments + ")");
    clearRoots();
    ScriptObject* o = receiver(c.receiver);
    const std::string before = state(o);
    const Raised r = raisedBy([&] { sort(o, c.arguments); });
    EXPECT_EQ(r.id, kTypeCoercionFailed);
    EXPECT_EQ(r.arg1, c.arg1);
    EXPECT_EQ(r.arg2, c.arg2);
    EXPECT_EQ(state(o), before);
  }
}

TEST_F(ArraySorterTest, ACompareFunctionThatThrowsLeavesTheReceiverAsItWas) {
  ArrayObject* a = array("5,3,9,1,7,2");
  int calls = 0;
  ScriptObject* thrower = callback([&](int32_t, Atom* argv) -> Atom {
    EXPECT_EQ(argv[0], a->asAtom()) << "the receiver is `this`";
    if (++calls == 4) throw Raised{ErrorClass::kError, 4242, "", ""};
    return makeIntAtom(atomIntValue(argv[1]) - atomIntValue(argv[2]));
  });
  // Repeated, so that storage kept by a failed sort would show as growth
  // under the leak checks of the sanitizer builds.
  for (int round = 0; round < 50; ++round) {
    calls = 0;
    EXPECT_EQ(raisedBy([&] { arrays->sort(a->asAtom(), args({thrower->asAtom()})); }).id, 4242);
  }
  EXPECT_EQ(state(a), "len=6 5,3,9,1,7,2");
  calls = -1000;
  EXPECT_EQ(arrays->sort(a->asAtom(), args({thrower->asAtom()})), a->asAtom());
  EXPECT_EQ(state(a), "len=6 1,2,3,5,7,9");
}

TEST_F(ArraySorterTest, ACompareFunctionThatChangesTheArraySortsTheSnapshot) {
  ArrayObject* a = array("4,1,3,2");
  ScriptObject* meddler = callback([&](int32_t, Atom* argv) -> Atom {
    // The comparator sees the receiver unchanged by the sort, and what it
    // does to it is overwritten by the write-back, except past the length.
    a->setUintProperty(0, str("x"));
    const Atom extra = makeIntAtom(99);
    if (a->getLength() < 6) a->push(&extra, 1);
    return makeIntAtom(atomIntValue(argv[1]) - atomIntValue(argv[2]));
  });
  EXPECT_EQ(arrays->sort(a->asAtom(), args({meddler->asAtom()})), a->asAtom());
  EXPECT_EQ(state(a), "len=6 1,2,3,4,99,99");
  checkIfArray(a);

  // Emptying the array meanwhile: the write-back restores the four.
  ArrayObject* b = array("4,1,3,2");
  ScriptObject* truncator = callback([&](int32_t, Atom* argv) -> Atom {
    b->setLength(0);
    return makeIntAtom(atomIntValue(argv[1]) - atomIntValue(argv[2]));
  });
  arrays->sort(b->asAtom(), args({truncator->asAtom()}));
  EXPECT_EQ(state(b), "len=4 1,2,3,4");
  checkIfArray(b);
}

// Integers repeat as one atom each, so only the place of the one -0 among
// the zeros tells one order of equal keys from another: it must be the
// quicksort's.
TEST_F(ArraySorterTest, ANegativeZeroAmongZerosTakesTheQuicksortsPlace) {
  for (const int32_t options : {int32_t(kSortNumeric), int32_t(kSortNumeric | kSortDescending)}) {
    for (const uint32_t at : {0u, 17u, 150u, 299u}) {
      SCOPED_TRACE("-0 at " + std::to_string(at) + ", options " + std::to_string(options));
      clearRoots();
      std::mt19937 random(at);
      std::vector<Item> items(300);
      for (Item& item : items) item.value = std::to_string(random() % 10);
      items[at].value = "-0";
      check({Form::kSort, options}, items);
    }
  }
}

// Arrays of numbers long enough to be sorted as numbers directly, with the
// uniqueness test: equal values fail it however they are stored (-0 and 0,
// two cells of NaN), while two infinities pass it, as the numeric order
// never counts an infinity equal to itself.
TEST_F(ArraySorterTest, TheUniquenessTestOfLongArraysOfNumbers) {
  const struct {
    const char* extra;  // appended to the distinct values
    bool unique;
  } cases[] = {
      {"", true},
      {",17", false},
      {",0,-0", false},
      {",NaN,NaN", false},
      {",NaN", true},
      {",0.5,0.5", false},
      {",Infinity,Infinity", true},
      {",-Infinity,-Infinity", true},
      {",-0,99.5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("the values 1 to 100 shuffled") + c.extra);
    clearRoots();
    std::string text;
    std::mt19937 random(99);
    std::vector<int> values(100);
    for (int i = 0; i < 100; ++i) values[i] = i + 1;
    std::shuffle(values.begin(), values.end(), random);
    for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    text += c.extra;
    for (const int32_t descending : {0, int32_t(kSortDescending)}) {
      ArrayObject* a = array(text);
      const uint32_t len = a->getLength();
      std::vector<Atom> before(len);
      for (uint32_t i = 0; i < len; ++i) before[i] = a->getUintProperty(i);
      const Atom result =
          arrays->sort(a->asAtom(), args({makeIntAtom(kSortNumeric | kSortUniqueSort | descending)}));
      if (!c.unique) {
        EXPECT_EQ(result, makeIntAtom(0));
        for (uint32_t i = 0; i < len; ++i) ASSERT_EQ(a->getUintProperty(i), before[i]) << "position " << i;
        continue;
      }
      EXPECT_EQ(result, a->asAtom());
      // Whether x comes strictly after y in the value order (NaN last).
      auto after = [](double x, double y) {
        return std::isnan(x) ? !std::isnan(y) : !std::isnan(y) && x > y;
      };
      for (uint32_t i = 1; i < len; ++i) {
        const double previous = atomToNumber(a->getUintProperty(i - 1));
        const double current = atomToNumber(a->getUintProperty(i));
        ASSERT_FALSE(descending ? after(current, previous) : after(previous, current)) << "position " << i;
      }
    }
  }
}

TEST_F(ArraySorterTest, AMillionElementsSortWithABoundedStack) {
  constexpr int32_t kCount = 1000000;
  const struct {
    const char* name;
    int32_t (*element)(int32_t i);
    int32_t options;
  } cases[] = {
      {"ascending", [](int32_t i) { return i; }, kSortNumeric},
      {"descending", [](int32_t i) { return kCount - i; }, kSortNumeric},
      {"ascending, sorted descending", [](int32_t i) { return i; }, kSortNumeric | kSortDescending},
      {"all equal", [](int32_t) { return 7; }, kSortNumeric},
      {"organ pipe", [](int32_t i) { return i < kCount / 2 ? i : kCount - i; }, kSortNumeric},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearRoots();
    ArrayObject* a = root(arrays->newArray(kCount));
    for (int32_t i = 0; i < kCount; ++i) {
      const Atom v = makeIntAtom(c.element(i));
      a->push(&v, 1);
    }
    EXPECT_EQ(arrays->sort(a->asAtom(), args({makeIntAtom(c.options)})), a->asAtom());
    ASSERT_EQ(a->getLength(), uint32_t(kCount));
    const bool descending = c.options & kSortDescending;
    bool ordered = true;
    for (uint32_t i = 1; ordered && i < uint32_t(kCount); ++i) {
      const int32_t previous = atomIntValue(a->getUintProperty(i - 1));
      const int32_t current = atomIntValue(a->getUintProperty(i));
      ordered = descending ? previous >= current : previous <= current;
    }
    EXPECT_TRUE(ordered);
  }
}

TEST_F(ArraySorterTest, SortOnOrdersByFields) {
  // sortOn("x") sets the elements that are no objects aside.
  ArrayObject* a = array("0,5,0");
  a->setUintProperty(0, record("2")->asAtom());
  a->setUintProperty(2, record("1")->asAtom());
  EXPECT_EQ(arrays->sortOn(a->asAtom(), str("x"), makeIntAtom(0)), a->asAtom());
  EXPECT_EQ(records(a), "{1,u} {2,u} 5");

  const struct {
    std::vector<std::pair<const char*, const char*>> elements;
    const char* names;    // a String, or an Array of names in the text form
    const char* options;  // a value of the text form
    const char* result;   // "=" for the receiver
    const char* order;
  } cases[] = {
      {{{"'10", "_"}, {"'9", "_"}}, "'x", "0", "=", "{'10,u} {'9,u}"},
      {{{"'10", "_"}, {"'9", "_"}}, "'x", "16", "=", "{'9,u} {'10,u}"},
      {{{"'10", "_"}, {"'9", "_"}}, "'x", "18", "=", "{'10,u} {'9,u}"},
      {{{"'b", "_"}, {"'A", "_"}, {"'a", "_"}}, "'x", "1", "=", "{'A,u} {'a,u} {'b,u}"},
      {{{"1", "2"}, {"1", "3"}, {"0", "1"}}, "['x;'y]", "[0;2]", "=", "{0,1} {1,3} {1,2}"},
      // An options Array of another length: no options at all.
      {{{"1", "2"}, {"1", "3"}, {"0", "1"}}, "['x;'y]", "[2]", "=", "{0,1} {1,2} {1,3}"},
      // One value for every field.
      {{{"1", "2"}, {"1", "3"}, {"0", "1"}}, "['x;'y]", "2", "=", "{1,3} {1,2} {0,1}"},
      // Undefined fields: an element that has none comes last.
      {{{"_", "_"}, {"1", "_"}, {"u", "_"}}, "['x]", "0", "=", "{1,u} {u,u} {u,u}"},
      {{{"2", "_"}, {"1", "_"}}, "['x]", "[4]", "=", "{1,u} {2,u}"},
      {{{"1", "_"}, {"1", "_"}}, "'x", "4", "0", "{1,u} {1,u}"},
      {{{"3", "_"}, {"1", "_"}, {"2", "_"}}, "'x", "24", "[1;2;0]", "{3,u} {1,u} {2,u}"},
      // Names of another kind: no fields, so the order stays.
      {{{"3", "_"}, {"1", "_"}}, "5", "0", "=", "{3,u} {1,u}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.names) + " " + c.options + " -> " + c.order);
    clearRoots();
    ArrayObject* list = root(arrays->newArray(0));
    for (const auto& [x, y] : c.elements) {
      const Atom r = record(x, y)->asAtom();
      list->push(&r, 1);
    }
    const Atom result = arrays->sortOn(list->asAtom(), value(c.names), value(c.options));
    if (std::string(c.result) == "=") {
      EXPECT_EQ(result, list->asAtom());
    } else {
      EXPECT_EQ(show(result), c.result);
    }
    EXPECT_EQ(records(list), c.order);
  }
}

TEST_F(ArraySorterTest, SortOnOfSeveralFieldsPutsObjectsFirst) {
  ArrayObject* a = array("3,0,u,0");
  a->setUintProperty(1, record("2", "1")->asAtom());
  a->setUintProperty(3, record("1", "1")->asAtom());
  const Atom names = array("'x,'y")->asAtom();
  arrays->sortOn(a->asAtom(), names, makeIntAtom(0));
  EXPECT_EQ(records(a), "{1,1} {2,1} 3 u");
}

// Letters whose keys, ignoring case, rise and fall again: the quicksort
// leaves equal keys such as "g" and "G" in an order of its own, which sort
// and sortOn in all their forms share.
TEST_F(ArraySorterTest, EqualKeysComeOutInTheQuicksortsOrder) {
  const char* kLetters = "'a,'b,'c,'d,'e,'f,'g,'h,'i,'j,'k,'l,'K,'j,'I,'H,'G,'f,'E,'d,'C,'B,'A";
  const char* kAscending = "'a,'A,'b,'B,'c,'C,'d,'d,'e,'E,'f,'f,'G,'g,'h,'H,'I,'i,'j,'j,'k,'K,'l";
  const char* kAscendingOrder = "[0;22;1;21;2;20;3;19;4;18;5;17;16;6;7;15;14;8;9;13;10;12;11]";
  const char* kDescending = "'l,'K,'k,'j,'j,'I,'i,'H,'h,'g,'G,'f,'f,'e,'E,'d,'d,'c,'C,'b,'B,'a,'A";
  const char* kDescendingOrder = "[11;12;10;9;13;14;8;15;7;6;16;17;5;4;18;3;19;2;20;1;21;0;22]";

  const struct {
    int32_t options;
    const char* sorted;
    const char* order;
  } cases[] = {
      {kSortCaseInsensitive, kAscending, kAscendingOrder},
      {kSortCaseInsensitive | kSortDescending, kDescending, kDescendingOrder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("options " + std::to_string(c.options));
    clearRoots();
    ArrayObject* a = array(kLetters);
    EXPECT_EQ(show(arrays->sort(a->asAtom(), args({makeIntAtom(c.options | kSortReturnIndexedArray)}))),
              c.order);
    EXPECT_EQ(arrays->sort(a->asAtom(), args({makeIntAtom(c.options)})), a->asAtom());
    EXPECT_EQ(state(a), std::string("len=23 ") + c.sorted);

    // sortOn of records holding the letters as x: the one-field form (a
    // String name, and an Array of one name) and the form of several fields
    // (y is 0 everywhere, so x alone decides).
    std::string sortedRecords;
    for (const std::string& letter : split(c.sorted, ',')) {
      sortedRecords += (sortedRecords.empty() ? "{" : " {") + letter + ",0}";
    }
    const std::string options = std::to_string(c.options);
    const std::string indexed = std::to_string(c.options | kSortReturnIndexedArray);
    const struct {
      const char* form;
      Atom names;
      std::string options, indexed;  // of the text form
    } forms[] = {
        {"sortOn(x)", str("x"), options, indexed},
        {"sortOn([x])", value("['x]"), "[" + options + "]", "[" + indexed + "]"},
        {"sortOn([x, y])", value("['x;'y]"), "[" + options + ";0]", "[" + indexed + ";0]"},
    };
    for (const auto& form : forms) {
      SCOPED_TRACE(form.form);
      ArrayObject* list = root(arrays->newArray(0));
      for (const std::string& letter : split(kLetters, ',')) {
        const Atom r = record(letter.c_str(), "0")->asAtom();
        list->push(&r, 1);
      }
      EXPECT_EQ(show(arrays->sortOn(list->asAtom(), form.names, value(form.indexed))), c.order);
      EXPECT_EQ(arrays->sortOn(list->asAtom(), form.names, value(form.options)), list->asAtom());
      EXPECT_EQ(records(list), sortedRecords);
    }
  }
}

TEST_F(ArraySorterTest, EqualKeysFollowTheReferenceQuicksort) {
  // Up to 4,096 sortable elements the quicksort orders every input alone,
  // however slow: the cases that go up to that size hold a dozen keys or
  // fewer, which costs it ten times n log2 n comparisons and more.
  const struct {
    const char* name;
    Sort how;
    Pool pool;
    bool toTheLimit;
  } cases[] = {
      {"strings", {Form::kSort, 0}, Pool::kText, false},
      {"ignoring case", {Form::kSort, kSortCaseInsensitive}, Pool::kText, true},
      {"descending", {Form::kSort, kSortDescending}, Pool::kText, false},
      {"ignoring case, descending",
       {Form::kSort, kSortCaseInsensitive | kSortDescending},
       Pool::kText,
       false},
      {"numbers", {Form::kSort, kSortNumeric}, Pool::kNumbers, true},
      {"numbers, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kNumbers, false},
      {"numbers, case bit ignored",
       {Form::kSort, kSortNumeric | kSortCaseInsensitive},
       Pool::kNumbers,
       false},
      {"compare function", {Form::kFunction, 0}, Pool::kSmallNumbers, true},
      {"compare function, descending", {Form::kFunction, kSortDescending}, Pool::kSmallNumbers, false},
      {"sortOn x", {Form::kOneField, 0}, Pool::kText, false},
      {"sortOn x ignoring case", {Form::kOneField, kSortCaseInsensitive}, Pool::kText, true},
      {"sortOn x ignoring case, descending",
       {Form::kOneField, kSortCaseInsensitive | kSortDescending},
       Pool::kText,
       false},
      {"sortOn x numeric", {Form::kOneField, kSortNumeric}, Pool::kNumbers, false},
      {"sortOn x numeric, descending",
       {Form::kOneField, kSortNumeric | kSortDescending},
       Pool::kNumbers,
       false},
      {"sortOn x ignoring case, y numeric",
       {Form::kSeveralFields, kSortCaseInsensitive, kSortNumeric},
       Pool::kText,
       true},
      {"sortOn x and y descending",
       {Form::kSeveralFields, kSortCaseInsensitive | kSortDescending, kSortNumeric | kSortDescending},
       Pool::kText,
       false},
      {"sortOn x numeric, y", {Form::kSeveralFields, kSortNumeric, 0}, Pool::kNumbers, false},
      {"numbers alone", {Form::kSort, kSortNumeric}, Pool::kNumbersOnly, true},
      {"numbers alone, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kNumbersOnly, false},
      {"integers", {Form::kSort, kSortNumeric}, Pool::kIntegers, true},
      {"integers, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kIntegers, true},
      {"doubles", {Form::kSort, kSortNumeric}, Pool::kWideDoubles, false},
      {"doubles, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kWideDoubles, false},
  };
  const uint32_t kSizes[] = {4, 5, 23, 63, 64, 65, 333, 1500, 4096};
  for (const auto& c : cases) {
    for (const uint32_t size : kSizes) {
      if (size > 1500 && !c.toTheLimit) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " elements");
      clearRoots();
      check(c.how, generate(c.how, c.pool, size, 7919 * size + uint32_t(c.how.options)));
    }
  }
}

TEST_F(ArraySorterTest, LargeArraysOfManyKeysFollowTheReferenceQuicksort) {
  // Past 4,096 elements the quicksort still decides when its work stays
  // near n log2 n, as it does for many keys in a random order.
  const struct {
    const char* name;
    Sort how;
    Pool pool;
  } cases[] = {
      {"ignoring case", {Form::kSort, kSortCaseInsensitive}, Pool::kWideText},
      {"numbers, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kWideNumbers},
      {"sortOn x ignoring case", {Form::kOneField, kSortCaseInsensitive}, Pool::kWideText},
      {"sortOn x numeric, y", {Form::kSeveralFields, kSortNumeric, 0}, Pool::kWideNumbers},
      {"integers", {Form::kSort, kSortNumeric}, Pool::kWideIntegers},
      {"integers, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kWideIntegers},
      {"doubles, descending", {Form::kSort, kSortNumeric | kSortDescending}, Pool::kWideDoubles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearRoots();
    check(c.how, generate(c.how, c.pool, 6000, 104729));
  }
}

TEST_F(ArraySorterTest, QuadraticInputsAreSortedAllTheSame) {
  // Few keys over many elements cost the quicksort about n^2 / keys
  // comparisons (the organ pipe of a million numbers above is the other
  // such order). Each result must be a permutation in order, and the
  // write-back must follow the index array; a compare function is called
  // no more than about ten times n log2 n, where the quicksort alone would
  // call it about n^2 / 4 times.
  auto fewKeys = [](uint32_t count, const std::vector<std::string>& keys, bool records) {
    std::mt19937 random(count);
    std::vector<Item> items(count);
    for (Item& item : items) {
      const std::string& key = keys[random() % keys.size()];
      if (records) {
        item.record = true;
        item.x = key;
        item.y = "_";
      } else {
        item.value = key;
      }
    }
    return items;
  };
  const std::vector<std::string> kTenKeys = {"'a", "'b", "'c", "'d", "'e", "'f", "'g", "'h", "'i", "'j"};
  const struct {
    const char* name;
    Sort how;
    std::vector<Item> items;
  } cases[] = {
      {"two keys and their capitals, ignoring case",
       {Form::kSort, kSortCaseInsensitive},
       fewKeys(10000, {"'a", "'A", "'b", "'B"}, false)},
      {"ten keys, descending", {Form::kSort, kSortDescending}, fewKeys(10000, kTenKeys, false)},
      {"two keys, compare function",
       {Form::kFunction, 0},
       fewKeys(10000, {"0", "1", "2", "3", "4", "'5"}, false)},
      {"three keys, sortOn x numeric",
       {Form::kOneField, kSortNumeric},
       fewKeys(6000, {"1", "'2", "3"}, true)},
      {"three keys, sortOn x and y",
       {Form::kSeveralFields, kSortCaseInsensitive, kSortNumeric},
       fewKeys(6000, {"'a", "'B", "'c"}, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearRoots();
    const std::vector<Item>& items = c.items;
    const uint32_t count = uint32_t(items.size());
    const auto order = orderOf(c.how, items);
    ArrayObject* a = receiverOf(items);
    calls = 0;
    const Atom result = run(c.how, a, kSortReturnIndexedArray);
    if (c.how.form == Form::kFunction) {
      EXPECT_LT(calls, 12ull * count * uint64_t(std::bit_width(count) - 1));
    }
    ASSERT_TRUE(atomIsBuiltinType(result, kBuiltinArray));
    ArrayObject* positions = root(static_cast<ArrayObject*>(atomPtr(result)));
    ASSERT_EQ(positions->getLength(), count);
    std::vector<uint32_t> index(count);
    std::vector<bool> seen(count);
    for (uint32_t p = 0; p < count; ++p) {
      index[p] = uint32_t(atomIntValue(positions->getUintProperty(p)));
      ASSERT_LT(index[p], count);
      ASSERT_FALSE(seen[index[p]]) << "position " << p;
      seen[index[p]] = true;
      if (p > 0) {
        ASSERT_LE(order(index[p - 1], index[p]), 0) << "position " << p;
      }
    }
    std::vector<Atom> before(count);
    for (uint32_t i = 0; i < count; ++i) before[i] = a->getUintProperty(i);
    EXPECT_EQ(run(c.how, a, 0), a->asAtom());
    for (uint32_t p = 0; p < count; ++p) {
      ASSERT_EQ(a->getUintProperty(p), before[index[p]]) << "position " << p;
    }
  }
}

}  // namespace
}  // namespace velmora::test
