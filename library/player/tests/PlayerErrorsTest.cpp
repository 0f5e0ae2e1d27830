// The error classes of plumo.errors and SQLError through the virtual
// machine: constructors pass message and id unchanged, every instance is
// named "Error" while the prototypes carry the class names, EOFError is an
// IOError, instances are dynamic; SQLError's defaults, getters and text.
#include "library/player/tests/PlayerBlockFixture.h"

#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// The order is that of the slots in script 5, not of the class numbers, which run 0, 1, 2, 6, 3,
// 4, 5 here. The numbers array in the first test is matched to this one index by index, so a
// change of order has to be made in both.
constexpr const char* kErrorClasses[] = {
    "IllegalOperationError", "IOError",        "MemoryError", "EOFError", "StackOverflowError",
    "ScriptTimeoutError",    "InvalidSWFError"};

class PlayerErrorsTest : public PlayerBlockTest {
 protected:
  // The lookup runs the defining script if it has not run yet, so calling this changes what hasRun
  // reports. It gives null when the lookup raises an error or the value is not an object.
  ClassClosure* errorClass(const char* local) { return classNamed("plumo.errors", local); }
  // The atom is cast unchecked, so it must hold a non-null object.
  Traits* instanceTraits(Atom object) { return static_cast<ScriptObject*>(atomPtr(object))->traits(); }
  // The arguments are operation, details, message, errorID, detailID and detailArguments, in that
  // order; trailing ones may be left out. A constructor that throws fails the test, because no
  // error string is passed on to construct.
  Atom sqlError(std::vector<Atom> args) { return construct(errorClass("SQLError"), std::move(args)); }
};

TEST_F(PlayerErrorsTest, EOFErrorCreatesAllSevenAndNamesTheirPrototypes) {
  // This one lookup has to come first: it runs the script that creates all seven classes, which
  // the loop then observes.
  ASSERT_NE(errorClass("EOFError"), nullptr) << console.out;
  for (const char* local : kErrorClasses) {
    // Asked before errorClass(local), which would itself run the script and make the check pass
    // for the wrong reason.
    EXPECT_TRUE(hasRun("plumo.errors", local)) << local;
    ClassClosure* c = errorClass(local);
    ASSERT_NE(c, nullptr) << local;
    EXPECT_EQ(textOf(get(get(c->asAtom(), "prototype"), "name")), local);
    const Atom e = construct(c);
    EXPECT_EQ(textOf(get(e, "name")), "Error") << local << ": the instance keeps Error's name";
    EXPECT_EQ(textOf(get(e, "message")), "") << local;
    EXPECT_EQ(get(e, "errorID"), core->intToAtom(0)) << local;
    // With an empty message the text is the bare name, with no colon after it; the next test gets
    // "Error: x" from the message "x".
    EXPECT_EQ(textOf(call(e, "toString")), "Error") << local;
  }
  // Native code finds the seven by class number: 0 to 6 in this order.
  const uint32_t numbers[] = {p::cls::IllegalOperationError, p::cls::IOError,
                              p::cls::MemoryError,           p::cls::EOFError,
                              p::cls::StackOverflowError,    p::cls::ScriptTimeoutError,
                              p::cls::InvalidSWFError};
  // Both sides are the same Traits pointer when the name found by lookup and the generated number
  // lead to one class.
  for (size_t i = 0; i < std::size(numbers); ++i)
    EXPECT_EQ(errorClass(kErrorClasses[i])->instanceVTable()->traits, pool->classes[numbers[i]]->itraits)
        << kErrorClasses[i];
  // EOFError stands fourth in the array but has the highest number of the seven; InvalidSWFError,
  // the last in the array, has 5.
  EXPECT_EQ(p::cls::EOFError, 6u);
}

TEST_F(PlayerErrorsTest, MessageAndIdPassUnchanged) {
  const Atom e = construct(errorClass("IllegalOperationError"), {str("x"), core->intToAtom(2037)});
  EXPECT_EQ(textOf(get(e, "message")), "x");
  EXPECT_EQ(get(e, "errorID"), core->intToAtom(2037));
  EXPECT_EQ(textOf(get(e, "name")), "Error");
  EXPECT_EQ(textOf(call(e, "toString")), "Error: x");
  // A null message stays null; the id is converted to int.
  const Atom n = construct(errorClass("IOError"), {kNullObjectAtom, core->doubleToAtom(7.9)});
  // Compared as an atom, not through textOf, so a null cannot be mistaken for a string that spells
  // it.
  EXPECT_EQ(get(n, "message"), kNullObjectAtom);
  // The conversion cuts off the fraction instead of rounding: 7.9 becomes 7, not 8.
  EXPECT_EQ(get(n, "errorID"), core->intToAtom(7));
}

TEST_F(PlayerErrorsTest, EOFErrorIsAnIOErrorAndInstancesAreDynamic) {
  const Atom e = construct(errorClass("EOFError"), {str("end"), core->intToAtom(2030)});
  Traits* t = instanceTraits(e);
  EXPECT_TRUE(t->isSubtypeOf(errorClass("EOFError")->instanceVTable()->traits));
  EXPECT_TRUE(t->isSubtypeOf(errorClass("IOError")->instanceVTable()->traits))
      << "a catch of IOError takes it";
  EXPECT_TRUE(t->isSubtypeOf(top->objectClass()->instanceVTable()->traits));
  // The negative case: MemoryError is a sibling, so a subtype test that accepted every error class
  // would fail here.
  EXPECT_FALSE(t->isSubtypeOf(errorClass("MemoryError")->instanceVTable()->traits));
  EXPECT_EQ(get(e, "errorID"), core->intToAtom(2030));
  for (const char* local : kErrorClasses) {
    const Atom x = construct(errorClass(local));
    set(x, "extra", core->intToAtom(5));
    EXPECT_EQ(get(x, "extra"), core->intToAtom(5)) << local;
  }
}

TEST_F(PlayerErrorsTest, SQLErrorDefaultsAndNulls) {
  const Atom e = sqlError({str("open")});
  EXPECT_EQ(textOf(get(e, "operation")), "open");
  EXPECT_EQ(textOf(get(e, "details")), "");
  EXPECT_EQ(textOf(get(e, "message")), "");
  // An omitted detailID is -1, not 0, which lets toString tell "not given" from a given 0.
  EXPECT_EQ(get(e, "detailID"), core->intToAtom(-1));
  EXPECT_EQ(get(e, "errorID"), core->intToAtom(0));
  EXPECT_EQ(textOf(get(e, "name")), "Error");
  const Atom args = get(e, "detailArguments");
  ASSERT_TRUE(atomIsObject(args) && !atomIsNull(args));
  EXPECT_EQ(get(args, "length"), core->intToAtom(0));
  // Null details and arguments read back as "" and a new array per error.
  const Atom n = sqlError({kNullObjectAtom, kNullObjectAtom, str("m"), core->intToAtom(3115),
                           core->intToAtom(0), kNullObjectAtom});
  EXPECT_TRUE(atomIsNull(get(n, "operation"))) << "a null operation stays null";
  EXPECT_EQ(textOf(get(n, "details")), "");
  const Atom other = get(n, "detailArguments");
  ASSERT_TRUE(atomIsObject(other) && !atomIsNull(other));
  // The atoms differ only if the arrays are different objects; a shared default array would let a
  // change to one error's arguments show up in another.
  EXPECT_NE(other, args) << "each error gets an array of its own";
  EXPECT_EQ(get(n, "errorID"), core->intToAtom(3115));
  // Given arguments are kept as they are.
  const Atom list = get(e, "detailArguments");
  const Atom kept =
      sqlError({str("execute"), str("d"), str("m"), core->intToAtom(1), core->intToAtom(2), list});
  // Equal atoms mean the same array object, so a copy with equal contents would not pass.
  EXPECT_EQ(get(kept, "detailArguments"), list);
  // Sealed: SQLError takes no new property.
  std::string error = thrown([&] {
    // The property is set directly because set() goes through guarded, which counts a throw as a
    // failure, and here the throw is expected.
    const Multiname extra = name("", "extra");
    top->setProperty(kept, &extra, kTrueAtom, aotReceiverVTable(main, kept));
  });
  // rfind with position 0 matches only at the start, so this is a prefix test and the wording
  // after the error number is left open.
  EXPECT_EQ(error.rfind("ReferenceError: Error #1056", 0), 0u) << error;
}

TEST_F(PlayerErrorsTest, SQLErrorText) {
  // The first two rows leave detailID at -1 and get no detailID part; the third passes 0 and gets
  // detailID:'0'. Null details print as '' but a null operation prints as 'null'. The errorID 3115
  // does not appear in the text.
  const struct {
    std::vector<Atom> args;
    const char* text;
  } rows[] = {
      {{str("open")}, "SQLError: '', details:'', operation:'open'"},
      {{kNullObjectAtom, kNullObjectAtom, str("SQL Error.")},
       "SQLError: 'SQL Error.', details:'', operation:'null'"},
      {{str("execute"), str("no such table"), str("SQL Error."), core->intToAtom(3115), core->intToAtom(0)},
       "SQLError: 'SQL Error.', details:'no such table', operation:'execute', detailID:'0'"},
      {{str("begin"), str("d"), str("m"), core->intToAtom(3115), core->intToAtom(2044)},
       "SQLError: 'm', details:'d', operation:'begin', detailID:'2044'"},
  };
  for (const auto& r : rows) EXPECT_EQ(textOf(call(sqlError(r.args), "toString")), r.text);
  // The message is read when the text is made.
  const Atom e = sqlError({str("close"), str(""), str("before")});
  set(e, "message", str("after"));
  EXPECT_EQ(textOf(call(e, "toString")), "SQLError: 'after', details:'', operation:'close'");
}

TEST_F(PlayerErrorsTest, SQLErrorOperationNamesEveryOperation) {
  ClassClosure* c = classNamed("plumo.errors", "SQLErrorOperation");
  ASSERT_NE(c, nullptr) << console.out;
  const struct {
    // The value is the lower-case word, and names with underscores turn into camel case:
    // ROLLBACK_TO_SAVEPOINT holds "rollbackToSavepoint".
    const char *constant, *value;
  } rows[] = {{"ANALYZE", "analyze"},
              {"ATTACH", "attach"},
              {"BEGIN", "begin"},
              {"COMPACT", "compact"},
              {"COMMIT", "commit"},
              {"CLOSE", "close"},
              {"DEANALYZE", "deanalyze"},
              {"DETACH", "detach"},
              {"EXECUTE", "execute"},
              {"OPEN", "open"},
              {"REENCRYPT", "reencrypt"},
              {"ROLLBACK", "rollback"},
              {"SCHEMA", "schema"},
              {"SET_SAVEPOINT", "setSavepoint"},
              {"RELEASE_SAVEPOINT", "releaseSavepoint"},
              {"ROLLBACK_TO_SAVEPOINT", "rollbackToSavepoint"}};
  for (const auto& r : rows) EXPECT_EQ(textOf(get(c->asAtom(), r.constant)), r.value) << r.constant;
  // Reading a missing static gives undefined without a throw; guarded would report one as a
  // failure.
  EXPECT_EQ(get(c->asAtom(), "CANCEL"), kUndefinedAtom) << "no constant for a cancel";
  // The result is dropped: the point is that the class can be constructed without an error.
  construct(c);
}

}  // namespace
}  // namespace velmora::test
