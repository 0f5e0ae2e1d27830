// Array's sort and sortOn: the table of options (string and numeric order,
// case-insensitive, descending, the uniqueness test, the index array),
// undefined and missing elements, the argument checks, compare functions
// (fractional results, one that throws, one that changes the array while
// it is sorted), sortOn's fields, and inputs of a million elements: sorted
// ones, which a recursive first-element quicksort would not survive, and an
// organ-pipe order, which sends the middle pivot to its worst case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "vm/builtins/ArraySorter.h"
#include "vm/builtins/tests/ArrayNativesFixture.h"

namespace velmora::test {
namespace {

using base::test::splitFields;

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

}  // namespace
}  // namespace velmora::test
