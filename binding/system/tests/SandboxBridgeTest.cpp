// The sandbox bridges' value copy between two top levels of one player
// core: object graphs with a cycle and shared members arrive whole and of
// the receiving top level only (a walk over every object and prototype
// proves it), Errors become the receiver's Errors with their properties,
// thrown values become exceptions of the receiver, functions are replaced
// in place, and a graph too deep for the stack is a StackOverflowError. A door carries reads, presence tests,
// enumeration and calls to the wrapped object and gives back copies; writes and deletes leave the other side
// as it was.
#include "binding/system/SandboxBridge.h"

#include <gtest/gtest.h>

#include <set>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/Security.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Fixture with two top levels in one player core: `top`, from the base class, receives, and
// `giving`, made in SetUp for a second site, is the source. Objects are built in `giving` and the
// copies are inspected through `top`.
class SandboxBridgeTest : public test::PlayerCoreTestWith<test::ArgumentTexts> {
 protected:
  void SetUp() override {
    PlayerCoreTestWith::SetUp();
    // error turns a raised script error into text, so the empty string means the second top level
    // was made without one. The check after it matters as much: were both top levels the same,
    // every test for the receiver's ownership would pass without proving anything.
    inCore([&] { ASSERT_EQ(error([&] { giving = core->toplevelForMovie(otherSite); }), ""); });
    ASSERT_NE(giving, top);
  }
  ScriptObject* object(Toplevel* in) {
    return static_cast<PlayerToplevel*>(in)->constructWithSignature(in->objectClass());
  }
  static ScriptObject* asObject(Atom a) { return static_cast<ScriptObject*>(atomPtr(a)); }
  Multiname publicName(const char* name) {
    return Multiname(core->callerPublicNamespace(), core->internLatin1(name));
  }
  // Slot 0 of argv holds the receiver and the arguments start at slot 1, while argc leaves the
  // receiver out. One argument 7 gives argv {target, 7} and argc 1. The array has room for three
  // arguments at most.
  Atom callOn(ScriptObject* target, const char* name, std::initializer_list<Atom> arguments) {
    Atom argv[4] = {target->asAtom()};
    int32_t argc = 0;
    for (Atom a : arguments) argv[++argc] = a;
    const Multiname multiname = publicName(name);
    return target->callProperty(&multiname, argc, argv);
  }
  uint32_t lengthOf(ScriptObject* bytes) { return static_cast<ByteArrayObject*>(bytes)->file().length(); }
  // Every object reachable through dynamic properties and prototypes
  // belongs to the expected top level; answers the objects seen.
  size_t walkAllOf(Atom value, Toplevel* expected, std::set<ScriptObject*>& seen) {
    if (!atomIsObject(value) || atomIsNull(value)) return seen.size();
    ScriptObject* o = asObject(value);
    // The object is recorded before its members are visited, so a cycle ends here instead of
    // recursing forever, and a shared member is checked once.
    if (!seen.insert(o).second) return seen.size();
    EXPECT_EQ(o->toplevel(), expected);
    // A copy whose own top level is right could still hang on a prototype of the giver, so the
    // chain is walked as well.
    if (o->delegate) walkAllOf(o->delegate->asAtom(), expected, seen);
    // Index 0 both starts the enumeration and marks its end.
    for (int32_t i = o->nextNameIndex(0); i != 0; i = o->nextNameIndex(i))
      walkAllOf(o->nextValue(i), expected, seen);
    return seen.size();
  }

  // Two separate variables give the second site a movie address and a domain address that no other
  // site shares.
  int otherMovie = 0, otherDomain = 0;
  test::FakeSite otherSite{&otherMovie, &otherDomain, false};
  PlayerToplevel* giving = nullptr;
};

TEST_F(SandboxBridgeTest, AGraphWithACycleAndSharedMembersArrivesWholeAndOfTheReceiver) {
  run([&] {
    ScriptObject* root = object(giving);
    ScriptObject* shared = object(giving);
    giving->setPublicProperty(shared->asAtom(), "n", core->intToAtom(5));
    giving->setPublicProperty(root->asAtom(), "a", shared->asAtom());
    giving->setPublicProperty(root->asAtom(), "b", shared->asAtom());
    // Closes the cycle root, shared, root. With "a" and "b" both naming shared, the two objects
    // cover sharing and recursion in one graph.
    giving->setPublicProperty(shared->asAtom(), "back", root->asAtom());
    const Atom copy = copyBridgeValue(root->asAtom(), giving, top);
    ASSERT_TRUE(atomIsObject(copy));
    EXPECT_NE(asObject(copy), root);
    const Atom a = top->getPublicProperty(copy, "a");
    // Object atoms are equal only for the same object, so this compares identity, not content.
    EXPECT_EQ(a, top->getPublicProperty(copy, "b")) << "one copy of a shared member";
    EXPECT_EQ(top->getPublicProperty(a, "back"), copy) << "the cycle closes on the copy";
    EXPECT_EQ(top->getPublicProperty(a, "n"), core->intToAtom(5));
    std::set<ScriptObject*> seen;
    EXPECT_GE(walkAllOf(copy, top, seen), 3u) << "the two objects and their prototype";
  });
}

TEST_F(SandboxBridgeTest, AnErrorBecomesTheReceiversErrorWithItsProperties) {
  run([&] {
    // Slot 0 is the receiver's place even for a call with no arguments, which is why an array is
    // passed along with a count of 0.
    Atom argv[1] = {giving->errorClass()->asAtom()};
    const Atom thrown = giving->errorClass()->construct(0, argv);
    giving->setPublicProperty(thrown, "detail", core->intToAtom(42));
    const Atom copy = copyBridgeValue(thrown, giving, top);
    EXPECT_TRUE(atomIsType(copy, top->errorClass()->instanceVTable()->traits));
    EXPECT_EQ(asObject(copy)->toplevel(), top) << "not the giver's Error";
    EXPECT_EQ(top->getPublicProperty(copy, "detail"), core->intToAtom(42));
    std::set<ScriptObject*> seen;
    // The count is not needed here; the checks are the ones the walk makes at each object it
    // reaches.
    walkAllOf(copy, top, seen);

    // The same thrown value goes through the second entry point, whose exception must carry a copy
    // of the receiver's type with the property intact.
    Exception* e = copyBridgeException(thrown, giving, top);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(atomIsType(e->value(), top->errorClass()->instanceVTable()->traits));
    EXPECT_EQ(top->getPublicProperty(e->value(), "detail"), core->intToAtom(42));
  });
}

TEST_F(SandboxBridgeTest, FunctionsAreReplacedInPlaceAndTheOtherValuesKeepTheirOrder) {
  run([&] {
    // A static method of the giver's Security class serves as a ready-made function value
    // belonging to that side.
    MethodClosure* f = methodClosureByName(giving->getClassById(p::cls::Security), "allowDomain");
    ASSERT_NE(f, nullptr);
    // The function stands between plain values, so a dropped or shifted slot would show in the
    // entries after it.
    const Atom values[4] = {core->intToAtom(1), f->asAtom(), kNullObjectAtom, core->intToAtom(3)};
    Atom out[4] = {};
    copyBridgeValues(4, values, giving, top, out);
    EXPECT_EQ(out[0], core->intToAtom(1));
    // The test asks only that slot 1 is no longer the giver's function and leaves open what
    // replaces it.
    EXPECT_NE(out[1], f->asAtom()) << "the giver's function never crosses";
    EXPECT_EQ(out[2], kNullObjectAtom);
    EXPECT_EQ(out[3], core->intToAtom(3));
    EXPECT_EQ(makeBridgeProxyFunction(core->intToAtom(1), kNullObjectAtom, giving, top), kNullObjectAtom)
        << "no function, no proxy";
  });
}

TEST_F(SandboxBridgeTest, ACopyPastTheByteCapIsTheReceiversMemoryError) {
  inCore([&] {
    ScriptObject* big = nullptr;
    ASSERT_EQ(error([&] {
                big = giving->constructWithSignature(giving->getClassById(p::cls::ByteArray));
                // The length alone equals the cap, and copying such an array must already raise
                // the error.
                static_cast<ByteArrayObject*>(big)->file().setLength(kBridgeCopyByteCap);
              }),
              "");
    // The object has to outlive the first error call and still be there for the second. The root
    // covers the variable, so the object stays reachable between them.
    gc::GCRoot keep(gc, &big, sizeof big);
    // The first 16 characters are exactly the class name, a space and the id; whatever message
    // follows is ignored.
    EXPECT_EQ(error([&] { copyBridgeValue(big->asAtom(), giving, top); }).substr(0, 16), "MemoryError 1000");
    static_cast<ByteArrayObject*>(big)->file().setLength(0);
  });
}

TEST_F(SandboxBridgeTest, ACopyTooDeepForTheStackIsAStackOverflowAndTheBridgeStillCopies) {
  inCore([&] {
    // Objects whose member "a" holds the next, 300,000 deep.
    ScriptObject* head = nullptr;
    // Rooted while still null: the root watches the variable, so the chain is covered from the
    // moment head is assigned.
    gc::GCRoot keep(gc, &head, sizeof head);
    ASSERT_EQ(error([&] {
                head = object(giving);
                ScriptObject* last = head;
                // The chain is built by a loop, so making it needs no deep stack. Each new object
                // is linked to the last one at once and is thereby reachable from head.
                for (int i = 0; i < 300000; ++i) {
                  ScriptObject* next = object(giving);
                  giving->setPublicProperty(last->asAtom(), "a", next->asAtom());
                  last = next;
                }
              }),
              "");
    // Stays undefined if the copy raises nothing, and the type assertion below then fails.
    Atom thrown = kUndefinedAtom;
    runProtectedEntry(
        core, [&] { copyBridgeValue(head->asAtom(), giving, top); },
        [&](Exception* e) { thrown = e->value(); });
    // Must be an assertion that stops the test, because the next step casts the value to an
    // ErrorObject.
    ASSERT_TRUE(atomIsType(thrown, top->getClassById(p::cls::StackOverflowError)->instanceVTable()->traits))
        << "the receiver's own StackOverflowError";
    EXPECT_EQ(static_cast<errors::ErrorObject*>(asObject(thrown))->errorID(), 1023);
    // Lets go of the long chain, which the root would otherwise keep alive. The small copy that
    // follows shows that the failed one left nothing behind that blocks later copies.
    head = nullptr;
    EXPECT_EQ(error([&] {
                ScriptObject* shallow = object(giving);
                giving->setPublicProperty(shallow->asAtom(), "n", core->intToAtom(1));
                const Atom copy = copyBridgeValue(shallow->asAtom(), giving, top);
                EXPECT_EQ(top->getPublicProperty(copy, "n"), core->intToAtom(1));
              }),
              "");
  });
}

TEST_F(SandboxBridgeTest, ADoorReadsAndEnumeratesCopiesAndLeavesTheOtherSideAsItWas) {
  run([&] {
    ScriptObject* wrapped = object(giving);
    ScriptObject* inner = object(giving);
    giving->setPublicProperty(wrapped->asAtom(), "n", core->intToAtom(5));
    giving->setPublicProperty(wrapped->asAtom(), "inner", inner->asAtom());
    DoorObject* door = makeDoorObject(top, wrapped);
    // Compares addresses while the first door is still held, so the second cannot simply have
    // reused its memory.
    EXPECT_NE(makeDoorObject(top, wrapped), door) << "every read of a bridge makes another proxy";
    EXPECT_EQ(door->toplevel(), top);

    EXPECT_EQ(top->getPublicProperty(door->asAtom(), "n"), core->intToAtom(5));
    // The number above crosses unchanged, but an object member must arrive as a new object of the
    // reading side.
    const Atom copy = top->getPublicProperty(door->asAtom(), "inner");
    ASSERT_TRUE(atomIsObject(copy));
    EXPECT_NE(asObject(copy), inner);
    EXPECT_EQ(asObject(copy)->toplevel(), top);

    // One write goes to an existing property and one to a new name. Neither is expected to raise
    // an error; the wrapped object is examined below, from its own side.
    top->setPublicProperty(door->asAtom(), "n", core->intToAtom(7));
    top->setPublicProperty(door->asAtom(), "added", core->intToAtom(1));
    // Deletion has two entry points, by atom and by multiname, and each must answer false.
    EXPECT_FALSE(door->deleteAtomProperty(str("n")->asAtom()));
    const Multiname n = publicName("n");
    EXPECT_FALSE(door->deleteMultinameProperty(&n));
    EXPECT_EQ(giving->getPublicProperty(wrapped->asAtom(), "n"), core->intToAtom(5)) << "writes ignored";
    EXPECT_FALSE(wrapped->hasAtomProperty(str("added")->asAtom()));

    EXPECT_TRUE(door->hasAtomProperty(str("n")->asAtom()));
    EXPECT_TRUE(door->hasAtomProperty(str("hasOwnProperty")->asAtom())) << "through the prototype chain";
    EXPECT_FALSE(door->hasAtomProperty(str("missing")->asAtom()));

    std::set<std::string> names;
    for (int32_t i = door->nextNameIndex(0); i != 0; i = door->nextNameIndex(i)) {
      names.insert(test::text(static_cast<String*>(atomPtr(door->nextName(i)))));
      const Atom value = door->nextValue(i);
      if (atomIsObject(value)) {
        EXPECT_EQ(asObject(value)->toplevel(), top) << "enumerated values are copies";
      }
    }
    // The set makes the comparison independent of enumeration order. It also shows that "added"
    // never became a member of the door itself.
    EXPECT_EQ(names, (std::set<std::string>{"inner", "n"}));
  });
}

TEST_F(SandboxBridgeTest, ADoorsCallsRunOnTheWrappedObjectAndItsErrorsArriveAsTheCallers) {
  run([&] {
    // A ByteArray suits this test because its length, read directly from the wrapped object, shows
    // whether a call really ran there.
    ScriptObject* bytes = giving->constructWithSignature(giving->getClassById(p::cls::ByteArray));
    DoorObject* door = makeDoorObject(top, bytes);
    EXPECT_EQ(callOn(door, "writeByte", {core->intToAtom(7)}), kUndefinedAtom);
    EXPECT_EQ(lengthOf(bytes), 1u);

    // A method read now and called later, by this side's code, still runs
    // on the wrapped object.
    const Atom writeByte = top->getPublicProperty(door->asAtom(), "writeByte");
    // Guards the cast and the direct call that follow.
    ASSERT_TRUE(atomIsObject(writeByte));
    EXPECT_EQ(asObject(writeByte)->toplevel(), top);
    auto* running =
        new (core->gc()) PlayerCodeContext(firstSite.movie(), firstSite.securityContext(), domainEnv);
    // The direct call below does not start from running script code, so a code context of the
    // first site is made current. The scope lasts to the end of the lambda and therefore covers
    // the readByte call too.
    CodeContextScope current(core, running);
    // The receiver slot is null on purpose: the function has to find the wrapped object by itself.
    // The length going from 1 to 2 proves that it did.
    Atom argv[2] = {kNullObjectAtom, core->intToAtom(9)};
    asObject(writeByte)->call(1, argv);
    EXPECT_EQ(lengthOf(bytes), 2u);

    // Past the end: the giver's EOFError arrives as an Error of this side.
    Atom thrown = kUndefinedAtom;
    runProtected(
        core, [&] { callOn(door, "readByte", {}); }, [&](Exception* e) { thrown = e->value(); });
    ASSERT_TRUE(atomIsObject(thrown));
    EXPECT_EQ(asObject(thrown)->toplevel(), top);
    // Only the receiver's Error class is required here, not its EOFError.
    EXPECT_TRUE(atomIsType(thrown, top->errorClass()->instanceVTable()->traits));
  });
}

}  // namespace
}  // namespace velmora
