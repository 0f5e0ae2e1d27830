// Super access by binding kind, late-bound access by name and index,
// delete, descendants, for-in over objects, namespaces, primitives and
// null, and the gathering of visible bindings.
#include <algorithm>
#include <functional>
#include <vector>

#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/aot/tests/LateBoundFixture.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::test {
namespace {

using MethodEnvAccessTest = LateBoundTest;

// What an access gives: an error id, or 0 and the atom.
struct Outcome {
  int32_t id = 0;
  Atom value = 0;
};

// Turns a raised error into data, so one table can hold successes and failures side by side:
// success gives {0, atom} and a raised 1069 gives {1069, 0}. Only Raised is caught; anything else
// leaves the test.
template <class F>
Outcome outcomeOf(F f) {
  try {
    return {0, f()};
  } catch (const Raised& e) {
    return {e.id, 0};
  }
}

// The env is D's method, so each lookup starts at B's bindings. The rows share one object and run
// in order: the write of 9 to v must come before the read that expects 9, and the call of v then
// fails with 1006 because 9 is not callable.
TEST_F(MethodEnvAccessTest, SuperOperationsFollowTheBaseBindingKind) {
  enum Op { kGet, kSet, kCall };
  const Atom receiver = object->asAtom();
  auto run = [&](Op op, const char* n) {
    const Multiname name = publicName(n);
    return outcomeOf([&] {
      if (op == kGet) return getSuperProperty(env, receiver, &name);
      if (op == kSet) {
        setSuperProperty(env, receiver, &name, makeIntAtom(9));
        // A write has no result, so undefined fills the value; the write rows carry 0 in the value
        // column, which skips the comparison.
        return kUndefinedAtom;
      }
      // Slot 0 holds the receiver and the count passed on leaves it out, so two atoms go with an
      // argc of 1.
      Atom argv[2] = {receiver, makeIntAtom(1)};
      return env->callSuper(&name, 1, argv);
    });
  };
  // Invoked methods answer their own id, so B's m (4) shows that D's
  // override (5) was not reached.
  const struct {
    Op op;
    const char* name;
    // The expected error id, or 0 when the access must succeed.
    int32_t id;
    Atom value;  // for successes (0: not compared)
    // The method that must have run last, or -1 when it is not checked. It may be set next to an
    // error: calling g first runs getter 0, and only then fails with 1006 on the integer it
    // returned.
    int32_t invokedMethod = -1;
  } cases[] = {
      {kGet, "none", 1069, 0},
      {kSet, "none", 1056, 0},
      {kCall, "none", 1070, 0},
      {kSet, "m", 1037, 0},
      {kCall, "m", 0, makeIntAtom(4), 4},
      {kSet, "v", 0, 0},
      {kGet, "v", 0, makeIntAtom(9)},
      {kCall, "v", 1006, 0},
      {kGet, "k", 0, 0},
      {kSet, "k", 1074, 0},
      {kCall, "k", 1006, 0},
      {kGet, "g", 0, makeIntAtom(0), 0},
      {kSet, "g", 1074, 0},
      {kCall, "g", 1006, 0, 0},
      {kGet, "s", 1077, 0},
      {kSet, "s", 0, 0, 1},
      {kCall, "s", 1077, 0},
      {kGet, "gs", 0, makeIntAtom(2), 2},
      {kSet, "gs", 0, 0, 3},
      {kCall, "gs", 1006, 0, 2},
  };
  for (const auto& c : cases) {
    // Without this reset a row that invokes nothing could pass on the method id left behind by the
    // row before it.
    gLastInvoke = {};
    const Outcome o = run(c.op, c.name);
    EXPECT_EQ(o.id, c.id) << c.op << " " << c.name;
    if (c.value) {
      EXPECT_EQ(o.value, c.value) << c.op << " " << c.name;
    }
    if (c.invokedMethod >= 0) {
      EXPECT_EQ(gLastInvoke.methodId, c.invokedMethod) << c.op << " " << c.name;
    }
  }
}

// Reading a method through super gives a closure over B's method environment, not D's override,
// with the receiver saved in it. A second read must give the very same closure atom, so the
// comparison at the end is one of identity.
TEST_F(MethodEnvAccessTest, SuperReadOfAMethodIsTheBaseMethodBoundToTheReceiver) {
  const Multiname m = publicName("m");
  const Atom closure = getSuperProperty(env, object->asAtom(), &m);
  ASSERT_TRUE(atomIsObject(closure));
  auto* mc = static_cast<MethodClosure*>(atomPtr(closure));
  ASSERT_TRUE(mc->isMethodClosure());
  EXPECT_EQ(mc->savedReceiver(), object->asAtom());
  EXPECT_EQ(mc->functionEnvironment(), bVt->methodAt(bindingId(top->lookupBinding(bT, &m))));
  EXPECT_EQ(getSuperProperty(env, object->asAtom(), &m), closure);
}

// Counterpart of the failing call of v in the table above: the slot now holds a callable object,
// so its value is fetched and called. The logged count is 2 although argv has three entries, as
// the receiver is not counted.
TEST_F(MethodEnvAccessTest, SuperCallOfAVariableHoldingAFunctionCallsIt) {
  const Multiname v = publicName("v");
  setSuperProperty(env, object->asAtom(), &v, make<CallableObject>(recorderT)->asAtom());
  Atom argv[3] = {object->asAtom(), makeIntAtom(1), makeIntAtom(2)};
  EXPECT_EQ(env->callSuper(&v, 2, argv), makeIntAtom(77));
  EXPECT_EQ(gAccessLog, "called 2");
}

// The type and value of the run-time name choose the operation. Whole non-negative numbers become
// an index even when held as a double, so 3.0 gives "index 3" and -0.0 gives "index 0". A negative
// integer becomes a string key, and 3.5 or a null string becomes a name.
TEST_F(MethodEnvAccessTest, LateBoundNamesByKind) {
  const Atom r = recorder->asAtom();
  // A write with an unsigned double name uses the indexed write even where
  // the read uses the name.
  const struct {
    Atom name;
    const char* read;
    const char* write;
  } cases[] = {
      {makeIntAtom(3), "index 3", "index 3"},
      {core->doubleToAtom(3.0), "index 3", "index 3"},
      {core->allocDouble(3.0), "index 3", "index 3"},
      {core->allocDouble(-0.0), "index 0", "index 0"},
      {makeIntAtom(-1), "key -1", "key -1"},
      {core->allocDouble(-1.0), "key -1", "key -1"},
      {core->allocDouble(3.5), "name 3.5", "name 3.5"},
      {core->allocDouble(4294967295.0), "name 4294967295", "index 4294967295"},
      {str("abc"), "name abc", "name abc"},
      {kNullStringAtom, "name null", "name null"},
      {kUndefinedAtom, "name undefined", "name undefined"},
      {qname("urn:q", "local"), "name urn:q::local", "name urn:q::local"},
  };
  for (const auto& c : cases) {
    // Both copies are taken before the first access, since each access gets a pointer to a
    // multiname it could change.
    Multiname readName = siteName(keyName), writeName = readName;
    EXPECT_EQ(logOf([&] { env->getPropertyByName(r, &readName, recorder->vtable, c.name); }), c.read);
    EXPECT_EQ(logOf([&] { env->setPropertyByName(r, &writeName, kTrueAtom, recorder->vtable, c.name); }),
              c.write);
  }
}

TEST_F(MethodEnvAccessTest, IndexedWritesToPrimitivesFail) {
  // An unsigned index, or any integer name, on a primitive cannot be created.
  VTable* numberVt = top->coreClass(kNumberCoreClass)->instanceVTable();
  // The two names reach the failure as different atoms, a double and an integer, yet both must
  // report the index as decimal text in the error's first argument.
  for (Atom name : {core->allocDouble(4294967295.0), makeIntAtom(3)}) {
    Multiname mn = siteName(keyName);
    const Raised e =
        raisedBy([&] { env->setPropertyByName(makeIntAtom(5), &mn, kTrueAtom, numberVt, name); });
    EXPECT_EQ(e.id, 1056);
    EXPECT_EQ(e.arg1, atomIsInteger(name) ? "3" : "4294967295");
  }
}

// The external-table mark on the traits makes an object name go through as the key itself. A QName
// is an object too but still resolves to its URI and local name, and a string stays an ordinary
// name.
TEST_F(MethodEnvAccessTest, DictionariesTakeObjectNamesAsKeys) {
  const Atom d = dictionary->asAtom();
  const Atom key = instanceOf(objectClass)->asAtom();
  const struct {
    Atom name;
    const char* log;
  } cases[] = {
      {key, "key object"},
      {qname("urn:q", "local"), "name urn:q::local"},
      {str("abc"), "name abc"},
  };
  for (const auto& c : cases) {
    Multiname get = siteName(keyName), set = get, del = get;
    EXPECT_EQ(logOf([&] { env->getPropertyByName(d, &get, dictionary->vtable, c.name); }), c.log);
    EXPECT_EQ(logOf([&] { env->setPropertyByName(d, &set, kTrueAtom, dictionary->vtable, c.name); }), c.log);
    // The inner expectation checks the delete's result while logOf checks which operation ran; an
    // error would show up as "error" and its id in place of the log.
    EXPECT_EQ(logOf([&] { EXPECT_EQ(env->deletePropertyByName(d, &del, c.name), kTrueAtom); }), c.log);
  }
}

TEST_F(MethodEnvAccessTest, IndexAccessOnPrimitivesAndNulls) {
  ScriptObject* numberProto = top->coreClass(kNumberCoreClass)->prototypePtr();
  // A negative index is looked up under its decimal text, so this string key is what the read at
  // -1 finds. The read at 2 finds the integer key, and 7 exists nowhere on the chain, hence 1069.
  numberProto->setAtomProperty(str("-1"), makeIntAtom(11));
  numberProto->setAtomProperty(makeIntAtom(2), makeIntAtom(22));
  EXPECT_EQ(env->getPropertyByIndex(makeIntAtom(5), -1), makeIntAtom(11));
  EXPECT_EQ(env->getPropertyByIndex(core->allocDouble(1.5), 2), makeIntAtom(22));
  EXPECT_EQ(raisedBy([&] { env->getPropertyByIndex(makeIntAtom(5), 7); }).id, 1069);
  EXPECT_EQ(raisedBy([&] { env->getPropertyByIndex(kNullObjectAtom, 0); }).id, 1009);
  EXPECT_EQ(raisedBy([&] { env->getPropertyByIndex(kUndefinedAtom, 0); }).id, 1010);
  const Raised write = raisedBy([&] { env->setPropertyByIndex(str("abc"), -4, kTrueAtom); });
  EXPECT_EQ(write.id, 1056);
  EXPECT_EQ(write.arg1, "-4");
  // An object accepts the negative index that a primitive refuses, and receives it as the string
  // key "-4".
  env->setPropertyByIndex(recorder->asAtom(), -4, kTrueAtom);
  EXPECT_EQ(gAccessLog, "key -4");
}

// Deleting a declared member answers false without raising, an undeclared name is passed to the
// object's own delete, and a primitive receiver raises 1120 with the property name and the class
// name.
TEST_F(MethodEnvAccessTest, DeleteRules) {
  const Multiname m = publicName("m"), v = publicName("v"), dyn = publicName("dyn");
  EXPECT_EQ(env->deleteProperty(object->asAtom(), &m), kFalseAtom);  // a declared method
  EXPECT_EQ(env->deleteProperty(object->asAtom(), &v), kFalseAtom);  // a declared slot
  EXPECT_EQ(env->deleteProperty(recorder->asAtom(), &dyn), kTrueAtom);
  EXPECT_EQ(gAccessLog, "name dyn");
  const Raised onNumber = raisedBy([&] { env->deleteProperty(makeIntAtom(5), &dyn); });
  EXPECT_EQ(onNumber.id, 1120);
  EXPECT_EQ(onNumber.arg1, "dyn");
  EXPECT_EQ(onNumber.arg2, "Number");

  // The builtin kind of the traits is enough to make this plain object count as an XMLList. The
  // error is about the name, not the receiver: the recorder would have answered true to a delete.
  const Atom xmlList = make<ScriptObject>(xmlListT)->asAtom();
  Multiname name = siteName(keyName);
  const Raised e = raisedBy([&] { env->deletePropertyByName(recorder->asAtom(), &name, xmlList); });
  EXPECT_EQ(e.errorClass, ErrorClass::kTypeError);
  EXPECT_EQ(e.id, 1119);
  EXPECT_EQ(e.arg1, "XMLList");
}

// None of these values supports descendants. Values with a class raise 1016 with that class's
// name, while null and undefined raise their own ids and carry no argument.
TEST_F(MethodEnvAccessTest, DescendantsNeedAnObject) {
  const Multiname x = publicName("x");
  const struct {
    Atom value;
    int32_t id;
    const char* arg;
  } cases[] = {
      {object->asAtom(), 1016, "D"},
      {str("abc"), 1016, "String"},
      {kNullObjectAtom, 1009, ""},
      {kUndefinedAtom, 1010, ""},
  };
  for (const auto& c : cases) {
    const Raised e = raisedBy([&] { env->getDescendants(c.value, &x); });
    EXPECT_EQ(e.id, c.id);
    EXPECT_EQ(e.arg1, c.arg);
  }
}

// Drives hasNext and the two iterNext calls the way a compiled loop would. hasNext moves both the
// object and the index, stepping to the prototype once an object is used up, so names and values
// must be read from the current object rather than the starting value.
class ForInTest : public LateBoundTest {
 protected:
  // Every name and value a for-in / for-each-in loop over the value visits.
  std::vector<std::string> loop(Atom value) {
    std::vector<std::string> seen;
    Atom object = value;
    int32_t index = 0;
    while (env->hasNext(&object, &index)) {
      seen.push_back(text(iterNextName(env, object, index)) + "=" + text(iterNextValue(env, object, index)));
    }
    // A finished loop leaves index 0 and a null object, also when nothing was visited.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(object, kNullObjectAtom);
    return seen;
  }
  // Handles undefined, integers and strings only; any other atom would be cast to a String
  // wrongly, so loops here must keep to those kinds.
  std::string text(Atom a) {
    if (a == kUndefinedAtom) return "undefined";
    if (atomIsInteger(a)) return std::to_string(atomIntValue(a));
    return textOf(static_cast<String*>(atomPtr(a)));
  }
};

TEST_F(ForInTest, ObjectsThenTheirPrototypeChain) {
  objectClass->prototypePtr()->setAtomProperty(str("onObject"), makeIntAtom(1));
  ScriptObject* o = instanceOf(objectClass);
  o->setAtomProperty(str("own"), makeIntAtom(2));
  EXPECT_EQ(loop(o->asAtom()), (std::vector<std::string>{"own=2", "onObject=1"}));
}

// A namespace has two entries of its own, served before the walk goes on to the prototype of its
// class.
TEST_F(ForInTest, ANamespaceShowsUriAndPrefixThenItsPrototype) {
  top->coreClass(kNamespaceCoreClass)->prototypePtr()->setAtomProperty(str("onNs"), makeIntAtom(3));
  Namespace* ns = core->newNamespace(core->internLatin1("urn:x"));
  ns->setPrefix(str("p"));
  EXPECT_EQ(loop(ns->asAtom()), (std::vector<std::string>{"uri=urn:x", "prefix=p", "onNs=3"}));
}

// The characters of a string are not visited, only what its class prototype chain holds. The
// number yields nothing because this test adds no property to that chain.
TEST_F(ForInTest, APrimitiveEnumeratesItsClassPrototype) {
  top->coreClass(kStringCoreClass)->prototypePtr()->setAtomProperty(str("onString"), makeIntAtom(4));
  EXPECT_EQ(loop(str("abc")), (std::vector<std::string>{"onString=4"}));
  EXPECT_EQ(loop(makeIntAtom(5)), (std::vector<std::string>{}));
}

TEST_F(ForInTest, NullAndUndefinedVisitNothing) {
  for (Atom nothing : {kNullObjectAtom, kNullStringAtom, kUndefinedAtom}) {
    EXPECT_TRUE(loop(nothing).empty());
  }
  // Index 0 means no current entry, so even a null object gets an empty answer here; index 1 asks
  // for a real entry and raises.
  EXPECT_EQ(iterNextName(env, kNullObjectAtom, 0), kNullStringAtom);
  EXPECT_EQ(iterNextValue(env, kNullObjectAtom, 0), kUndefinedAtom);
  EXPECT_EQ(raisedBy([&] { iterNextName(env, kNullObjectAtom, 1); }).id, 1009);
  EXPECT_EQ(raisedBy([&] { iterNextValue(env, kUndefinedAtom, 1); }).id, 1010);
  // A negative index is left alone.
  Atom object = str("abc");
  int32_t index = -1;
  EXPECT_FALSE(env->hasNext(&object, &index));
  // Unlike the normal end of a loop, this exit resets neither the index nor the object.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(object, str("abc"));
}

TEST_F(MethodEnvAccessTest, VisibleBindingsOfAChainAndTheHiddenRoot) {
  // Collects the names visible through a type's bindings. An index of 0 ends the walk over the
  // table, and sorting makes the result independent of table order.
  auto gathered = [&](Traits* t, uint32_t flags) {
    MultinameHashtable table(gc);
    gatherVisibleBindings(core, &table, t->getTraitsBindings(), flags);
    std::vector<std::string> seen;
    for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i))
      seen.push_back(textOf(table.entryAt(i).name));
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  const std::vector<std::string> chain{"g", "gs", "k", "m", "s", "v"};
  EXPECT_EQ(gathered(dT, 0), chain);  // D's m and B's m are one entry
  EXPECT_EQ(gathered(dT, kHideObjectBindings), chain);
  EXPECT_EQ(gathered(rootT, 0), std::vector<std::string>{"x"});
  // The flag hides the bindings of a class without a base, as the root of a chain. The interface
  // also has no base but keeps its x.
  EXPECT_TRUE(gathered(rootT, kHideObjectBindings).empty());
  EXPECT_EQ(gathered(interfaceT, kHideObjectBindings), std::vector<std::string>{"x"});

  MultinameHashtable table(gc);
  // Null bindings add nothing, and the table can still be filled afterwards. The entry for m must
  // then equal what a direct lookup on D gives.
  gatherVisibleBindings(core, &table, nullptr, 0);
  EXPECT_EQ(table.count(), 0u);
  gatherVisibleBindings(core, &table, dT->getTraitsBindings(), 0);
  const Multiname m = publicName("m");
  EXPECT_EQ(table.getByMultiname(m), top->lookupBinding(dT, &m));
}

}  // namespace
}  // namespace velmora::test
