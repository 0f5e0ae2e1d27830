// Property access by binding on a sealed class with a slot, a constant, a
// getter, a setter, an accessor pair and a method; the primitive receivers'
// paths through their class prototypes; and the coercion table.
#include "vm/core/tests/ToplevelFixture.h"

#include <cmath>

#include "vm/core/objects/MethodClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/NamespaceSet.h"

namespace velmora::test {
namespace {

// SetUp writes the class into the block as trait records, adds its methods and makes one instance.
// The get and set helpers then go through the toplevel with that instance's vtable, so the binding
// found in the traits decides what happens.
class BindingAccessTest : public ToplevelTest {
 protected:
  // class C { var v; const k; get g; set s; get/set gs; function m; }
  // with methods 0 g, 1 s, 2 gs getter, 3 gs setter, 4 m.
  void SetUp() override {
    ToplevelTest::SetUp();
    const uint32_t c = block.qname(publicNs, "C");
    // Later lines pick names by position: 0 v, 1 k, 2 g, 3 s, 4 gs, 5 m.
    for (const char* n : {"v", "k", "g", "s", "gs", "m"}) names.push_back(block.qname(publicNs, n));
    // A method record with no parameters, an untyped result and the name m.
    const uint32_t methodName = block.string("m");
    // The position is taken before the record is written, since addMethod needs its start.
    const uint32_t at = block.here();
    block.u30(0);
    block.u30(0);
    block.u30(methodName);
    block.u8(0);
    const uint32_t instance = block.instance(c, 0, 0, {});
    // Six names but seven traits, because gs has one for its getter and one for its setter.
    block.u30(7);
    block.slot(names[0], 0, 0);
    // The last argument makes the slot a constant, which is why writing k fails below.
    block.slot(names[1], 0, 0, true);
    block.method(names[2], kTraitGetter, false, 0);
    block.method(names[3], kTraitSetter, false, 1);
    block.method(names[4], kTraitGetter, false, 2);
    block.method(names[4], kTraitSetter, false, 3);
    block.method(names[5], kTraitMethod, false, 4);
    prepare(5);
    classT = declared(c, instance, objectT);
    // The five methods share one record and differ by the order in which they are added, which
    // must match the ids 0 to 4 used in the traits.
    for (int i = 0; i < 5; ++i) {
      // Each method gets the name m, which the construction error later reports as "m()".
      pool->methodNames.add(int32_t(methodName));
      MethodInfo* m = addMethod(at);
      m->makeMethodOf(classT);
      // The methods have no code of their own. A call is recorded in gLastInvoke and gives the
      // method's id as its result, so g reads as 0, gs as 2 and a call of m returns 4.
      m->setNativeImpl(&MethodInfo::noCodeEntry, nullptr, 0);
    }
    cls = makeClass(classT);
    object = instanceOf(cls);
  }
  Multiname name(const char* n) { return publicName(n); }
  VTable* vt() { return object->vtable; }
  Atom get(const char* n) {
    const Multiname mn = name(n);
    return top->getPropertyByBinding(object->asAtom(), &mn, vt());
  }
  void set(const char* n, Atom value) {
    const Multiname mn = name(n);
    top->setProperty(object->asAtom(), &mn, value, vt());
  }

  std::vector<uint32_t> names;
  Traits* classT = nullptr;
  ClassClosure* cls = nullptr;
  ScriptObject* object = nullptr;
};

// A slot is read and written directly, while accessors end in a method call, so the recorded call
// tells which method the binding led to. The recorded count leaves the receiver out.
TEST_F(BindingAccessTest, ReadsAndWritesByBindingKind) {
  set("v", makeIntAtom(7));
  EXPECT_EQ(get("v"), makeIntAtom(7));
  EXPECT_EQ(get("g"), makeIntAtom(0));  // the getter's result
  EXPECT_EQ(gLastInvoke.argc, 0);
  EXPECT_EQ(get("gs"), makeIntAtom(2));
  set("gs", makeIntAtom(9));  // the setter is the getter's id + 1
  EXPECT_EQ(gLastInvoke.methodId, 3);
  EXPECT_EQ(gLastInvoke.argc, 1);
  EXPECT_EQ(gLastInvoke.lastArg, makeIntAtom(9));
  set("s", kTrueAtom);
  EXPECT_EQ(gLastInvoke.methodId, 1);

  // The binding kind picks the error: 1074 for writing a constant or a property with just a
  // getter, 1077 for reading one with just a setter, 1037 for writing a method. The class is
  // sealed, so an undeclared name is refused with 1056 instead of being added.
  const struct {
    std::function<void()> access;
    int32_t id;
    std::string arg1;
  } errors[] = {
      {[&] { set("k", kTrueAtom); }, 1074, "k"},
      {[&] { set("g", kTrueAtom); }, 1074, "g"},
      {[&] { get("s"); }, 1077, "s"},
      {[&] { set("m", kTrueAtom); }, 1037, "m"},
      {[&] { set("undeclared", kTrueAtom); }, 1056, "undeclared"},
  };
  for (const auto& e : errors) {
    const Raised r = raisedBy(e.access);
    EXPECT_EQ(r.id, e.id) << e.arg1;
    EXPECT_EQ(r.arg1, e.arg1);
  }
}

TEST_F(BindingAccessTest, AMethodReadTwiceGivesOneClosure) {
  EXPECT_EQ(raisedBy([&] { get("m"); }).id, 1001);  // no MethodClosure class yet
  Traits* closureT = type("MethodClosure", kBuiltinMethodClosure, objectT, sizeof(MethodClosure));
  // Installed after the failing read above; from here on the same read can make its closure.
  top->setCoreClass(kMethodClosureCoreClass, makeClass<MethodClosureClass>(closureT));
  const Atom first = get("m");
  ASSERT_TRUE(atomIsObject(first));
  EXPECT_TRUE(static_cast<ScriptObject*>(atomPtr(first))->isMethodClosure());
  // The closure remembers the object it was read from.
  EXPECT_EQ(static_cast<MethodClosure*>(atomPtr(first))->savedReceiver(), object->asAtom());
  // Equal atoms mean the same object: the second read must find the first closure again, or
  // comparing a method with itself would give false.
  EXPECT_EQ(get("m"), first);
}

TEST_F(BindingAccessTest, CallsAndConstructions) {
  const Multiname m = name("m"), v = name("v"), s = name("s");
  // Element 0 is the receiver's place and is not counted in argc. It starts as undefined so that
  // the check after the call shows that the call fills it in.
  Atom argv[2] = {kUndefinedAtom, makeIntAtom(1)};
  const Binding mb = top->lookupBinding(classT, &m);
  EXPECT_EQ(top->callPropertyByBinding(object->asAtom(), &m, 1, argv, vt(), mb), makeIntAtom(4));
  EXPECT_EQ(argv[0], object->asAtom());
  EXPECT_EQ(gLastInvoke.lastArg, makeIntAtom(1));

  set("v", makeIntAtom(5));
  // The slot is read first and its value, 5, is then called. The error names a fixed "value" and
  // not the property.
  const Raised notFunction = raisedBy([&] {
    top->callPropertyByBinding(object->asAtom(), &v, 0, argv, vt(), top->lookupBinding(classT, &v));
  });
  EXPECT_EQ(notFunction.id, 1006);
  EXPECT_EQ(notFunction.arg1, "value");
  const Raised setterOnly = raisedBy([&] {
    top->callPropertyByBinding(object->asAtom(), &s, 0, argv, vt(), top->lookupBinding(classT, &s));
  });
  EXPECT_EQ(setterOnly.id, 1077);

  // Construction has no receiver parameter and takes it from element 0, so it must be set before
  // these calls.
  argv[0] = object->asAtom();
  const Raised notConstructor = raisedBy([&] { top->constructPropertyByBinding(&m, 0, argv, vt()); });
  EXPECT_EQ(notConstructor.id, 1064);
  EXPECT_EQ(notConstructor.arg1, "m()");
  // v still holds 5, which is no class, hence a different error from that for a method.
  const Raised notClass = raisedBy([&] { top->constructPropertyByBinding(&v, 0, argv, vt()); });
  EXPECT_EQ(notClass.id, 1115);
}

TEST_F(BindingAccessTest, PrimitiveReceiversUseTheirClassPrototype) {
  top->coreClass(kStringCoreClass)->prototypePtr()->setAtomProperty(str("onProto"), makeIntAtom(3));
  // A primitive atom carries no vtable, so the tests link one from the builtin traits and pass it
  // in.
  VTable* stringVt = link(core->builtinTraits().traits[kBuiltinString], nullptr);
  VTable* numberVt = link(core->builtinTraits().traits[kBuiltinNumber], nullptr);
  const Multiname onProto = name("onProto"), missing = name("missing");
  EXPECT_EQ(top->getPropertyByBinding(str("abc"), &onProto, stringVt), makeIntAtom(3));
  EXPECT_TRUE(top->hasPropertyByBinding(str("abc"), &onProto, stringVt));
  // For the same missing name the query answers false where the read below raises 1069.
  EXPECT_FALSE(top->hasPropertyByBinding(str("abc"), &missing, stringVt));
  EXPECT_EQ(raisedBy([&] { top->getPropertyByBinding(str("abc"), &missing, stringVt); }).id, 1069);
  const Raised numberWrite =
      raisedBy([&] { top->setProperty(makeIntAtom(1), &onProto, kTrueAtom, numberVt); });
  EXPECT_EQ(numberWrite.id, 1056);
  // The receiver's value is tested, not just the vtable: stringVt is valid in both calls, yet null
  // gives 1009 and undefined 1010.
  EXPECT_EQ(raisedBy([&] { top->getPropertyByBinding(kNullObjectAtom, &onProto, stringVt); }).id, 1009);
  EXPECT_EQ(raisedBy([&] { top->getPropertyByBinding(kUndefinedAtom, &onProto, stringVt); }).id, 1010);
}

TEST_F(BindingAccessTest, ANameBoundInTwoNamespacesOfASetIsAmbiguous) {
  // A second block, as SetUp has already prepared the fixture's own.
  TraitsBlock two;
  const uint32_t a = two.ns(kPublicNamespace, "urn:a"), b = two.ns(kPublicNamespace, "urn:b");
  // The two properties share the local name x and differ by namespace, so the class may declare
  // both.
  const uint32_t d = two.qname(a, "D"), xa = two.qname(a, "x"), xb = two.qname(b, "x");
  const uint32_t record = two.instance(d, 0, 0, {});
  two.u30(2);
  two.slot(xa, 0, 0);
  two.slot(xb, 0, 0);
  PoolObject* other = finish(two);
  Traits* t = declared(d, record, nullptr, kTraitsInstance, other);
  // Made for two entries, both filled before the name uses the set.
  NamespaceSet* set = NamespaceSet::create(gc, 2);
  set->initAt(0, other->cpoolNs[a]);
  set->initAt(1, other->cpoolNs[b]);
  const Multiname x(set, core->internLatin1("x"));
  // Each namespace of the set leads to its own slot, so neither can be preferred.
  const Raised e = raisedBy([&] { top->lookupBinding(t, &x); });
  EXPECT_EQ(e.id, 1008);
  // The name may carry a qualifier, so the check asks just that its first x is also its last
  // character.
  EXPECT_EQ(e.arg1.find("x"), e.arg1.size() - 1);
}

TEST_F(BindingAccessTest, CoercionTable) {
  BuiltinTraits& bt = core->builtinTraits();
  // 2^29 and 2^28 are whole numbers too large for an int atom, so coercion to int or uint has to
  // leave them as double atoms.
  const Atom two29 = core->doubleToAtom(std::ldexp(1.0, 29));
  const Atom two28 = core->doubleToAtom(std::ldexp(1.0, 28));
  // Undefined turns into null for class types but stays undefined for void, and null turned into a
  // String gets its own null atom. The text "12" becomes the int atom 12 and not a double, since
  // it fits.
  const struct {
    Atom value;
    Traits* type;
    Atom expected;  // 0: a double atom of `number`
    double number;
  } cases[] = {
      {kUndefinedAtom, classT, kNullObjectAtom, 0},
      {kUndefinedAtom, bt.traits[kBuiltinVoid], kUndefinedAtom, 0},
      {kUndefinedAtom, objectT, kNullObjectAtom, 0},
      {kNullObjectAtom, bt.traits[kBuiltinString], kNullStringAtom, 0},
      {str(""), bt.traits[kBuiltinBoolean], kFalseAtom, 0},
      {object->asAtom(), bt.traits[kBuiltinBoolean], kTrueAtom, 0},
      {two29, bt.traits[kBuiltinInt], 0, 536870912.0},
      {makeIntAtom(kIntAtomMax), bt.traits[kBuiltinUint], makeIntAtom(kIntAtomMax), 0},
      {two28, bt.traits[kBuiltinUint], 0, 268435456.0},
      {str("12"), bt.traits[kBuiltinNumber], makeIntAtom(12), 0},
      {object->asAtom(), classT, object->asAtom(), 0},
      {object->asAtom(), objectT, object->asAtom(), 0},
  };
  for (const auto& k : cases) {
    // Both entry points must agree on each row; the fast one may take shortcuts but not change the
    // result.
    for (Atom result : {top->coerceAtom(k.value, k.type), top->coerceAtomFast(k.value, k.type)}) {
      if (k.expected) {
        EXPECT_EQ(result, k.expected) << k.value;
        continue;
      }
      ASSERT_TRUE(atomIsDouble(result)) << k.number;
      EXPECT_EQ(atomDoubleValue(result), k.number);
    }
  }
  // No type means untyped, so the atom comes back as it is.
  EXPECT_EQ(top->coerceAtomFast(str("s"), nullptr), str("s"));
  const Raised e = raisedBy([&] { top->coerceAtom(str("s"), bt.traits[kBuiltinArray]); });
  EXPECT_EQ(e.id, 1034);
  // The second argument of the error is the name of the wanted type.
  EXPECT_EQ(e.arg2, "Array");
}

}  // namespace
}  // namespace velmora::test
