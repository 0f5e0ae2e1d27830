// The Array natives on Arrays and on plain array-like objects: node's
// reference table (array_natives_cases.js) for what ECMAScript shares with
// them, then the runtime's own rules where it differs (holes read as
// undefined, the strict Boolean test of the iteration natives, the
// method-closure check, concat of a receiver that is no Array, the bound
// arithmetic of slice and splice) and receivers that are not objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "vm/builtins/tests/ArrayNativesFixture.h"

namespace velmora::test {
namespace {

using base::test::runToolLines;
using base::test::splitFields;

// Turns one line of the table into calls of the natives: run parses the operation, calls the
// matching native on the receiver and gives the result back as text, in the form the table holds.
// What the native did to the receiver is not part of that text; the test reads it separately
// afterwards.
class ArrayNativesTableTest : public ArrayNativesTest {
 protected:
  // The callbacks of the table; each call is logged as "e@i" ("!" when the
  // third argument is not the receiver).
  Atom callbackResult(const std::string& name, Atom element, Atom index) {
    // Anything but an integer leaves e at 0, so the two predicates test isInt as well: without it
    // undefined would count as even. "double" makes no such test and gives 0 for those elements. A
    // name matched by none of the lines gives the index back.
    const bool isInt = atomIsInteger(element);
    const int32_t e = isInt ? atomIntValue(element) : 0;
    if (name == "even") return booleanAtom(isInt && e % 2 == 0);
    if (name == "gt1") return booleanAtom(isInt && e > 1);
    if (name == "double") return makeIntAtom(e * 2);
    return index;
  }
  // Runs one OP of the table on the receiver and shows its result.
  std::string run(ScriptObject* o, const std::string& op) {
    std::vector<std::string> tokens = splitFields(op);
    const std::string name = tokens[0];
    const Atom self = o->asAtom();
    // Handled before the '@' branch, which would otherwise take a compare function's token for an
    // iteration callback.
    if (name == "sort") {
      // The one compare function of the table orders numbers, else strings.
      ScriptObject* ascending = callback([this](int32_t, Atom* argv) {
        if (atomIsNumber(argv[1])) return core->doubleToAtom(atomToNumber(argv[1]) - atomToNumber(argv[2]));
        const int32_t order = atomToString(core, argv[2])->compare(atomToString(core, argv[1]));
        return makeIntAtom(order);
      });
      ArrayObject* list = root(arrays->newArray(0));
      // Only the presence of a second token counts, not its text: with one the list holds the
      // compare function, without one sort gets an empty argument list and uses its default order.
      if (tokens.size() > 1) {
        const Atom f = ascending->asAtom();
        list->push(&f, 1);
      }
      return show(arrays->sort(self, list));
    }
    // Iteration natives: the text after '@' names the callback's behaviour, and the result is
    // "value|log". For example "map @double" on a:1,2 gives "[2;4]|1@0;2@1", so the table also
    // fixes which elements are visited, in what order, and where the loop stops early.
    if (tokens.size() > 1 && tokens[1][0] == '@') {
      std::string log;
      const std::string which = tokens[1].substr(1);
      // The log is captured by reference, which holds because the native calls f before this block
      // ends. argv[0] is `this`, so element, index and receiver are argv[1] to argv[3] while argc
      // is 3.
      ScriptObject* f = callback([&, self, which](int32_t argc, Atom* argv) {
        EXPECT_EQ(argc, 3);
        if (!log.empty()) log += ";";
        log += show(argv[1]) + "@" + show(argv[2]) + (argv[3] == self ? "" : "!");
        return callbackResult(which, argv[1], argv[2]);
      });
      std::string result;
      if (name == "every") result = show(booleanAtom(arrays->every(self, f, kNullObjectAtom)));
      if (name == "some") result = show(booleanAtom(arrays->some(self, f, kNullObjectAtom)));
      if (name == "filter") result = show(arrays->filter(self, f, kNullObjectAtom)->asAtom());
      if (name == "map") result = show(arrays->map(self, f, kNullObjectAtom)->asAtom());
      // forEach hands back no value, so the undefined a script would see is written as "u" by
      // hand.
      if (name == "forEach") {
        arrays->forEach(self, f, kNullObjectAtom);
        result = "u";
      }
      return result + "|" + log;
    }
    std::vector<Atom> values;
    for (size_t k = 1; k < tokens.size(); ++k) values.push_back(value(tokens[k]));
    ArrayObject* rest = root(arrays->newArray(0));
    rest->push(values.data(), uint32_t(values.size()));
    // There is no bounds check, here or in the values[1] reads below: a slice, indexOf or
    // lastIndexOf operation must spell out both of its arguments.
    auto number = [&](size_t k) { return atomToNumber(values[k]); };
    if (name == "pop") return show(arrays->pop(self));
    if (name == "shift") return show(arrays->shift(self));
    if (name == "reverse") return show(arrays->reverse(self));
    if (name == "concat") return show(arrays->concat(self, rest)->asAtom());
    if (name == "slice") return show(arrays->slice(self, number(0), number(1))->asAtom());
    if (name == "splice") return show(arrays->splice(self, rest)->asAtom());
    if (name == "unshift") return show(core->uintToAtom(arrays->unshift(self, rest)));
    if (name == "indexOf") return show(makeIntAtom(arrays->indexOf(self, values[0], atomToInt32(values[1]))));
    if (name == "lastIndexOf") {
      return show(makeIntAtom(arrays->lastIndexOf(self, values[0], atomToInt32(values[1]))));
    }
    // An operation the chain above does not know fails the test instead of passing unnoticed.
    ADD_FAILURE() << "unknown operation " << name;
    return "";
  }
};

TEST_F(ArrayNativesTableTest, AgreeWithNodeOnArraysAndArrayLikeObjects) {
  const auto lines = runToolLines("node " PLUMO_TEST_SCRIPTS "/array_natives_cases.js");
  // A loop over no lines would pass without checking anything, so a short or empty output of the
  // script has to stop the test here.
  ASSERT_GT(lines.size(), 60u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    // The text after the last tab has no tab to end it and is added here, even when empty. Three
    // tabs thus make four fields: receiver, operation, result, and the receiver's state
    // afterwards.
    fields.push_back(line.substr(start));
    ASSERT_EQ(fields.size(), 4u);
    // The root table has a fixed number of slots and each line fills some, so they are released
    // before the next receiver is built.
    clearRoots();
    ScriptObject* o = receiver(fields[0]);
    EXPECT_EQ(run(o, fields[1]), fields[2]);
    // Must follow run, as it reads the receiver the native has changed.
    EXPECT_EQ(state(o), fields[3]);
    checkIfArray(o);
  }
}

// ---------------------------------------------------------------- the runtime's own rules

TEST_F(ArrayNativesTest, HolesAreReadAsUndefinedByTheGenericPaths) {
  const struct {
    const char* receiver;
    const char* op;
    const char* state;
  } cases[] = {
      // Only element 0 of a generic object: undefined lands at 0, "a" at 2,
      // both present.
      {"o:'a,_,_", "reverse", "len=3 u,_,'a"}, {"a:1,_,3", "shift", "len=2 u,3"},
      {"o:1,2,_", "shift", "len=2 2,u"},       {"a:1,2,_,4,5", "splice", "len=4 2,u,4,5"},
      {"a:_,1", "unshift", "len=3 0,u,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.receiver) + " " + c.op);
    clearRoots();
    ScriptObject* o = receiver(c.receiver);
    const Atom self = o->asAtom();
    const std::string op = c.op;
    if (op == "reverse") arrays->reverse(self);
    if (op == "shift") arrays->shift(self);
    if (op == "splice") arrays->splice(self, args({makeIntAtom(0), makeIntAtom(1)}));
    if (op == "unshift") arrays->unshift(self, args({makeIntAtom(0)}));
    // state writes "_" only for an element that is not present, so a "u" here shows that the moved
    // hole became a real element holding undefined.
    EXPECT_EQ(state(o), c.state);
    checkIfArray(o);
  }
}

TEST_F(ArrayNativesTest, BoundsFollowTheRuntimesArithmetic) {
  // The checks share this array and build on each other. slice leaves it alone, so the first
  // splice still sees all five elements. Truncating -0.5 before adding the length would give a
  // start of 0, and slice would return the whole array.
  ArrayObject* five = array("0,1,2,3,4");
  const Atom self = five->asAtom();
  // The end is added before the truncation: -0.5 on a length of 5 is 4.
  EXPECT_EQ(show(arrays->slice(self, -0.5, 5)->asAtom()), "[4]");
  // Counts are taken modulo 2^32.
  EXPECT_EQ(show(arrays->splice(self, args({makeIntAtom(1), core->doubleToAtom(4294967297.0)}))->asAtom()),
            "[1]");
  // 4294967297 is 2^32 + 1, so one element was removed, the 1 at index 1.
  EXPECT_EQ(state(five), "len=4 0,2,3,4");
  // An infinite count becomes 0, not "up to the end": nothing is removed, and the state below
  // stays as it was.
  EXPECT_EQ(show(arrays->splice(self, args({makeIntAtom(0), core->doubleToAtom(INFINITY)}))->asAtom()), "[]");
  EXPECT_EQ(arrays->splice(self, args({})), nullptr) << "splice() returns null";
  EXPECT_EQ(state(five), "len=4 0,2,3,4");
  // A start counted back from the end past 0 still looks at element 0.
  EXPECT_EQ(arrays->lastIndexOf(self, makeIntAtom(0), -100), 0);
  EXPECT_EQ(arrays->indexOf(self, makeIntAtom(0), -100), 0);
}

TEST_F(ArrayNativesTest, ConcatOfAReceiverThatIsNoArrayCopiesNothingOfIt) {
  ScriptObject* o = object("7,8,9");
  // The argument list holds one Array, whose elements are appended rather than the Array itself.
  // The 7, 8 and 9 of the receiver are missing from the result.
  EXPECT_EQ(show(arrays->concat(o->asAtom(), args({array("1")->asAtom()}))->asAtom()), "[1]");
  EXPECT_EQ(show(arrays->concat(makeIntAtom(3), args({makeIntAtom(1)}))->asAtom()), "[1]");
  // A sparse argument: its holes are appended as undefined.
  ArrayObject* sparse = array("1,_,3");
  EXPECT_EQ(show(arrays->concat(array("0")->asAtom(), args({sparse->asAtom()}))->asAtom()), "[0;1;u;3]");
}

TEST_F(ArrayNativesTest, ShiftOfAnEmptyObjectWritesItsLength) {
  ScriptObject* o = plainObject();
  // The length is stored as a String on purpose: atoms of "0" and 0 differ, so the last check can
  // tell a written length from one left alone.
  o->setAtomProperty(lengthName(), core->internLatin1("0")->asAtom());
  EXPECT_EQ(arrays->shift(o->asAtom()), kUndefinedAtom);
  EXPECT_EQ(o->getAtomProperty(lengthName()), makeIntAtom(0)) << "the string became the number 0";
}

TEST_F(ArrayNativesTest, OnlyTheBooleanTrueCountsAsTrue) {
  ArrayObject* a = array("1,2");
  ScriptObject* one = callback([](int32_t, Atom*) { return makeIntAtom(1); });
  ScriptObject* yes = callback([](int32_t, Atom*) { return kTrueAtom; });
  // The number 1 would pass as true in ECMAScript; here every stops counting it as a match, and
  // some and filter find nothing.
  EXPECT_EQ(arrays->every(a->asAtom(), one, kNullObjectAtom), 0);
  EXPECT_EQ(arrays->some(a->asAtom(), one, kNullObjectAtom), 0);
  EXPECT_EQ(show(arrays->filter(a->asAtom(), one, kNullObjectAtom)->asAtom()), "[]");
  EXPECT_EQ(arrays->every(a->asAtom(), yes, kNullObjectAtom), 1);
  // Holes are visited, as undefined.
  std::string seen;
  ScriptObject* log = callback([&](int32_t, Atom* argv) {
    seen += show(argv[1]) + ";";
    return kTrueAtom;
  });
  arrays->forEach(array("1,_,3")->asAtom(), log, kNullObjectAtom);
  EXPECT_EQ(seen, "1;u;3;");
}

TEST_F(ArrayNativesTest, CallbacksGetThisObjectAndAMethodClosureRefusesOne) {
  ArrayObject* a = array("1");
  ScriptObject* self = plainObject();
  // 0 is not the atom of any object, so the comparison below also fails if the callback never ran.
  Atom seenThis = 0;
  ScriptObject* plain = callback([&](int32_t, Atom* argv) {
    seenThis = argv[0];
    return kTrueAtom;
  });
  arrays->forEach(a->asAtom(), plain, self->asAtom());
  EXPECT_EQ(seenThis, self->asAtom());

  ScriptObject* closure = callback([](int32_t, Atom*) { return kTrueAtom; }, true);
  // Undefined is refused just like a real object; the last line of the test shows that null is
  // accepted.
  for (Atom thisObject : {kUndefinedAtom, self->asAtom()}) {
    EXPECT_EQ(raisedBy([&] { arrays->every(a->asAtom(), closure, thisObject); }).id, kCallbackThisNotNull);
    EXPECT_EQ(raisedBy([&] { arrays->some(a->asAtom(), closure, thisObject); }).id, kCallbackThisNotNull);
    EXPECT_EQ(raisedBy([&] { arrays->forEach(a->asAtom(), closure, thisObject); }).id, kCallbackThisNotNull);
    EXPECT_EQ(raisedBy([&] { arrays->filter(a->asAtom(), closure, thisObject); }).id, kCallbackThisNotNull);
  }
  EXPECT_EQ(show(arrays->map(a->asAtom(), closure, kUndefinedAtom)->asAtom()), "[t]") << "map makes no test";
  EXPECT_EQ(arrays->every(a->asAtom(), closure, kNullObjectAtom), 1);
}

TEST_F(ArrayNativesTest, TheLengthReadAtTheStartBoundsTheLoop) {
  ArrayObject* a = array("1,2");
  int calls = 0;
  // Each call adds one element, so a loop that read the length again would never catch up with it.
  // With the length of 2 taken at the start there are two calls, and the array ends with 2 + 2
  // elements.
  ScriptObject* grow = callback([&](int32_t, Atom*) {
    ++calls;
    const Atom more = makeIntAtom(9);
    a->push(&more, 1);
    return kTrueAtom;
  });
  EXPECT_EQ(show(arrays->map(a->asAtom(), grow, kNullObjectAtom)->asAtom()), "[t;t]");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(a->getLength(), 4u);
}

TEST_F(ArrayNativesTest, ReceiversThatAreNoObjectsGetNeutralResults) {
  // The callback returns false so that a single call would turn every's result into 0. The
  // expected 1 therefore shows that no element was visited, not even a character of the string
  // "abc".
  ScriptObject* f = callback([](int32_t, Atom*) { return kFalseAtom; });
  for (Atom r : {kUndefinedAtom, kNullObjectAtom, makeIntAtom(3), str("abc")}) {
    EXPECT_EQ(arrays->pop(r), kUndefinedAtom);
    EXPECT_EQ(arrays->shift(r), kUndefinedAtom);
    EXPECT_EQ(arrays->reverse(r), r);
    // slice and splice give a null pointer here, while filter and map below give an empty Array,
    // so callers must not treat the four alike.
    EXPECT_EQ(arrays->slice(r, 0, 1), nullptr);
    EXPECT_EQ(arrays->splice(r, args({makeIntAtom(0)})), nullptr);
    EXPECT_EQ(arrays->unshift(r, args({makeIntAtom(0)})), 0u);
    EXPECT_EQ(arrays->indexOf(r, makeIntAtom(0), 0), -1);
    EXPECT_EQ(arrays->lastIndexOf(r, makeIntAtom(0), 0), -1);
    EXPECT_EQ(arrays->every(r, f, kNullObjectAtom), 1);
    EXPECT_EQ(arrays->some(r, f, kNullObjectAtom), 0);
    EXPECT_EQ(arrays->filter(r, f, kNullObjectAtom)->getLength(), 0u);
    EXPECT_EQ(arrays->map(r, f, kNullObjectAtom)->getLength(), 0u);
    EXPECT_EQ(arrays->sort(r, args({})), kUndefinedAtom);
    EXPECT_EQ(arrays->sortOn(r, str("x"), makeIntAtom(0)), kUndefinedAtom);
  }
  // A null callback: the early results as well.
  EXPECT_EQ(arrays->every(array("1")->asAtom(), nullptr, kNullObjectAtom), 1);
  // The receiver is a real Array with one element, so the result comes from the null callback and
  // not from an empty loop.
  EXPECT_EQ(arrays->some(array("1")->asAtom(), nullptr, kNullObjectAtom), 0);
}

}  // namespace
}  // namespace velmora::test
