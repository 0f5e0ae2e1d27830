// The sandbox bridges' value copy between two top levels of one player
// core: object graphs with a cycle and shared members arrive whole and of
// the receiving top level only (a walk over every object and prototype
// proves it), Errors become the receiver's Errors with their properties,
// thrown values become exceptions of the receiver, and functions are
// replaced in place.
#include "player/classes/system/SandboxBridge.h"

#include <gtest/gtest.h>

#include <set>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc.h"
#include "net/media/data/ByteArrayObject.h"
#include "player/classes/core/PlayerClassClosure.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/classes/core/tests/PlayerCoreFixture.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SandboxBridgeTest : public test::PlayerCoreTestWith<test::ArgumentTexts> {
 protected:
  void SetUp() override {
    PlayerCoreTestWith::SetUp();
    // The second top level comes from a site with its own movie and domain, so giver and receiver
    // differ; if they were the same, the ownership checks below would prove nothing.
    inCore([&] { ASSERT_EQ(error([&] { giving = core->toplevelForMovie(otherSite); }), ""); });
    ASSERT_NE(giving, top);
  }
  ScriptObject* object(Toplevel* in) {
    return static_cast<PlayerToplevel*>(in)->constructWithSignature(in->objectClass());
  }
  static ScriptObject* asObject(Atom a) { return static_cast<ScriptObject*>(atomPtr(a)); }
  // Every object reachable through dynamic properties and prototypes
  // belongs to the expected top level; answers the objects seen.
  size_t walkAllOf(Atom value, Toplevel* expected, std::set<ScriptObject*>& seen) {
    // The null object also has the object tag, so it has to be ruled out before the pointer is
    // followed.
    if (!atomIsObject(value) || atomIsNull(value)) return seen.size();
    ScriptObject* o = asObject(value);
    // The object is recorded before its members are visited. That is what ends the recursion on a
    // cycle such as root to shared and back to root.
    if (!seen.insert(o).second) return seen.size();
    EXPECT_EQ(o->toplevel(), expected);
    // Prototypes are followed too, because a copy could have the right properties and still hang
    // from a prototype of the giver.
    if (o->delegate) walkAllOf(o->delegate->asAtom(), expected, seen);
    // Enumeration starts from index 0 and is over when 0 comes back.
    for (int32_t i = o->nextNameIndex(0); i != 0; i = o->nextNameIndex(i))
      walkAllOf(o->nextValue(i), expected, seen);
    return seen.size();
  }

  // Only the addresses of these two are handed to the fake site, and they have to be declared
  // before it.
  int otherMovie = 0, otherDomain = 0;
  test::FakeSite otherSite{&otherMovie, &otherDomain, false};
  PlayerToplevel* giving = nullptr;
};

TEST_F(SandboxBridgeTest, AGraphWithACycleAndSharedMembersArrivesWholeAndOfTheReceiver) {
  run([&] {
    ScriptObject* root = object(giving);
    ScriptObject* shared = object(giving);
    // The graph is root.a and root.b both pointing at shared, shared.back pointing at root, and
    // shared.n holding 5.
    giving->setPublicProperty(shared->asAtom(), "n", core->intToAtom(5));
    giving->setPublicProperty(root->asAtom(), "a", shared->asAtom());
    giving->setPublicProperty(root->asAtom(), "b", shared->asAtom());
    giving->setPublicProperty(shared->asAtom(), "back", root->asAtom());
    const Atom copy = copyBridgeValue(root->asAtom(), giving, top);
    ASSERT_TRUE(atomIsObject(copy));
    EXPECT_NE(asObject(copy), root);
    const Atom a = top->getPublicProperty(copy, "a");
    // Comparing object atoms compares identity, so two equal but separate copies of the shared
    // member would fail here.
    EXPECT_EQ(a, top->getPublicProperty(copy, "b")) << "one copy of a shared member";
    EXPECT_EQ(top->getPublicProperty(a, "back"), copy) << "the cycle closes on the copy";
    EXPECT_EQ(top->getPublicProperty(a, "n"), core->intToAtom(5));
    std::set<ScriptObject*> seen;
    // The copies of root and shared plus the prototype they have in common make three. It is a
    // lower bound, so further objects on the prototype chain do not break the test.
    EXPECT_GE(walkAllOf(copy, top, seen), 3u) << "the two objects and their prototype";
  });
}

TEST_F(SandboxBridgeTest, AnErrorBecomesTheReceiversErrorWithItsProperties) {
  run([&] {
    // The argument count passed below is 0 although the array has one element: slot 0 holds the
    // class itself and is not counted as an argument.
    Atom argv[1] = {giving->errorClass()->asAtom()};
    const Atom thrown = giving->errorClass()->construct(0, argv);
    giving->setPublicProperty(thrown, "detail", core->intToAtom(42));
    const Atom copy = copyBridgeValue(thrown, giving, top);
    EXPECT_TRUE(atomIsType(copy, top->errorClass()->instanceVTable()->traits));
    EXPECT_EQ(asObject(copy)->toplevel(), top) << "not the giver's Error";
    EXPECT_EQ(top->getPublicProperty(copy, "detail"), core->intToAtom(42));
    std::set<ScriptObject*> seen;
    // The returned count is not needed here; the walk makes its own ownership expectation on each
    // object it reaches.
    walkAllOf(copy, top, seen);

    // The same thrown value is copied a second time, now wrapped in an exception record, and the
    // value inside has to meet the same type and property checks.
    Exception* e = copyBridgeException(thrown, giving, top);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(atomIsType(e->value(), top->errorClass()->instanceVTable()->traits));
    EXPECT_EQ(top->getPublicProperty(e->value(), "detail"), core->intToAtom(42));
  });
}

TEST_F(SandboxBridgeTest, FunctionsAreReplacedInPlaceAndTheOtherValuesKeepTheirOrder) {
  run([&] {
    MethodClosure* f = methodClosureByName(giving->getClassById(p::cls::Security), "allowDomain");
    ASSERT_NE(f, nullptr);
    // The function sits between plain values, so a copy that dropped it, or moved it out of line,
    // would shift the null and the 3 from their slots.
    const Atom values[4] = {core->intToAtom(1), f->asAtom(), kNullObjectAtom, core->intToAtom(3)};
    Atom out[4] = {};
    copyBridgeValues(4, values, giving, top, out);
    // Small integers are held in the atom itself, so equality of atoms is equality of values and
    // no object has to be compared.
    EXPECT_EQ(out[0], core->intToAtom(1));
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
                // The contents alone fill the cap of 67,108,864 bytes. AMF3 adds a type marker and
                // a length in front of them, so the serialised form is at least a few bytes over.
                static_cast<ByteArrayObject*>(big)->file().setLength(kBridgeCopyByteCap);
              }),
              "");
    // The array is otherwise held only by a local variable, so it is rooted for the copy, during
    // which a collection could run.
    gc::GCRoot keep(gc, &big, sizeof big);
    // Sixteen characters are exactly "MemoryError 1000"; whatever message text follows is not
    // compared.
    EXPECT_EQ(error([&] { copyBridgeValue(big->asAtom(), giving, top); }).substr(0, 16), "MemoryError 1000");
    static_cast<ByteArrayObject*>(big)->file().setLength(0);
  });
}

}  // namespace
}  // namespace velmora
