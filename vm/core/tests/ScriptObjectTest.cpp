// The property protocol of plain objects on traits built from a tiny block:
// sealed and dynamic reads, writes, deletes and tests with their errors, key
// normalisation, enumeration, conversion to a primitive, slot coercion,
// instance creation through a native base class object, text forms and the
// counts returned by destruction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gc/roots/GCWeakRef.h"
#include "vm/abc/AbcParser.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/ResolvedClass.h"
#include "vm/core/tests/TraitsFixture.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {
namespace {

// Narrows each code unit to a char, which suits the Latin-1 texts used here. A null string gives
// an empty text, so error arguments that were not supplied can be compared too.
std::string text(const String* s) {
  std::string out;
  if (s) {
    for (int32_t i = 0; i < s->length(); ++i) out.push_back(char(s->unitAt(i)));
  }
  return out;
}

// A function stand-in: call answers a fixed atom and records its receiver.
class Callable : public ScriptObject {
 public:
  // The result is kept as a bare atom without taking a count, so a test passing a string or an
  // object has to keep it alive itself.
  Callable(VTable* vtable, Atom result) : ScriptObject(vtable, nullptr), result(result) {}
  Atom call(int32_t, Atom* argv) override {
    // Argument 0 is the receiver. It is recorded so that a test can tell the object the call was
    // made on from the object that supplied the function.
    receiver = argv[0];
    return result;
  }
  Atom result;
  Atom receiver = 0;
};

// A native object whose constructor publishes itself (a counted store into
// a holder's property) and then fails, as a constructor whose later step
// throws does. Its own part is larger than a plain object; its destructor
// counts, and must never run (the constructor did not finish).
class PublishedThenFailed : public ScriptObject {
 public:
  struct Failure {};
  PublishedThenFailed(VTable* vtable, ScriptObject* holder, Atom name, int* destroyed)
      : ScriptObject(vtable, nullptr), m_destroyed(destroyed) {
    // The store has to come before the throw: from here on the holder refers to an object whose
    // construction will not complete.
    holder->setAtomProperty(name, asAtom());
    // By the language rules the ScriptObject part is destroyed as the exception leaves, while the
    // destructor below is skipped.
    throw Failure{};
  }
  ~PublishedThenFailed() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
  // The added size makes the abandoned memory differ from what a plain object would need, so the
  // test covers a replacement in a larger block.
  [[maybe_unused]] Atom m_more[6] = {};  // only makes the object larger
};

// The instance type of a native class, and its class object.
class NativeInstance : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
};
class NativeClassObject : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  // The single place where a NativeInstance is made, so finding one proves that the creation was
  // passed on to a native class object.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    // The allocation already covers the C++ object, so just the bytes the traits need beyond it
    // are requested as extra. The total must not be smaller than the C++ object, or the
    // subtraction would wrap.
    return new (gc(), ivtable->traits->totalSize() - sizeof(NativeInstance))
        NativeInstance(ivtable, prototype);
  }
};

class ScriptObjectTest : public TraitsTestBase {
 protected:
  void SetUp() override {
    // The error hook throws, so an error during set-up arrives here as an exception and is turned
    // into a test failure that shows its id and first argument.
    try {
      setUpClasses();
    } catch (const Raised& r) {
      FAIL() << "set-up raised " << r.id << " " << r.arg1;
    }
  }
  void setUpClasses() {
    TraitsTestBase::SetUp();
    // Turns each error the core raises into a C++ exception the tests can catch. The first two
    // arguments are copied out as std::string, so they stay readable after the throw; the third is
    // dropped.
    core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass c, int32_t id, String* a, String* b, String*) {
      throw Raised{c, id, text(a), text(b)};
    };
    // The null entry stands for a slot without a declared type; it gets the name sAny and type 0.
    const char* slotTypes[] = {"int", "uint",      "Boolean", "Number", "String",
                               "Foo", "Namespace", "Object",  nullptr};
    // Names first: a name's text goes into the block where it is made.
    const uint32_t slotsName = block.qname(publicNs, "Slots");
    std::vector<std::pair<uint32_t, uint32_t>> slotTraits;  // {name, type}
    for (const char* t : slotTypes) {
      // A slot is called "s" plus its type's name, as in sint or sFoo. The coercion test relies on
      // this when it skips the first letter to get the type's name.
      const uint32_t slotName = block.qname(publicNs, std::string("s") + (t ? t : "Any"));
      slotTraits.push_back({slotName, t ? block.qname(publicNs, t) : 0});
    }
    const uint32_t slotsRecord = block.instance(slotsName, 0, 0, {});
    // The count and the slots must directly follow the record, so the names and types they refer
    // to were collected beforehand.
    block.u30(uint32_t(slotTraits.size()));
    for (auto [name, type] : slotTraits) block.slot(name, 0, type);
    const uint32_t names[] = {block.qname(publicNs, "Sealed"), block.qname(publicNs, "Dynamic"),
                              block.qname(publicNs, "Foo"), block.qname(publicNs, "FooSub")};
    uint32_t records[4];
    for (int i = 0; i < 4; ++i) {
      records[i] = block.instance(names[i], 0, 0, {});
      // Zero traits: these four classes have no slots, so what their objects hold comes from
      // dynamic properties or from the delegate.
      block.u30(0);
    }
    finish();
    const std::pair<const char*, uint8_t> builtins[] = {
        {"int", kBuiltinInt},       {"uint", kBuiltinUint},     {"Boolean", kBuiltinBoolean},
        {"Number", kBuiltinNumber}, {"String", kBuiltinString}, {"Namespace", kBuiltinNamespace},
        {"Object", kBuiltinObject}};
    // Gives the built-in names their type codes before any class is made, so the slots' declared
    // types are known when Slots is resolved.
    for (auto [name, code] : builtins) type(name, code);
    sealed = makeClass(names[0], records[0], false);
    dynamic = makeClass(names[1], records[1], true);
    foo = makeClass(names[2], records[2], false);
    // Foo has to exist first, as it is passed in as the base. Slots comes after both because one
    // of its slots is declared as Foo.
    fooSub = makeClass(names[3], records[3], false, foo);
    slots = makeClass(slotsName, slotsRecord, false);
    // The delegate many tests share. It is dynamic so that it can carry "inherited", a property
    // found by reads through the delegate but not owned by the object read.
    proto = object(dynamic);
    proto->setAtomProperty(key("inherited"), makeIntAtom(7));
  }

  Traits* makeClass(uint32_t mn, uint32_t record, bool isDynamic, Traits* base = nullptr) {
    return hold(resolvedClass(pool, toplevel, mn, record, base, isDynamic, true));
  }
  // Makes a new vtable on each call, even for the same traits, so a test that compares vtables has
  // to keep the pointer it got.
  VTable* vtableOf(Traits* t, VTable* base = nullptr) { return hold(VTable::create(gc, t, base, toplevel)); }
  // Takes a count on the test's behalf and registers the object with the fixture, so it survives
  // for as long as the test uses its bare pointer.
  template <class T>
  T* counted(T* o) {
    gc::rcIncrement(o);
    return hold(o);
  }
  ScriptObject* object(Traits* t, ScriptObject* delegate = nullptr) {
    return counted(ScriptObject::createPlain(vtableOf(t), delegate));
  }
  // An interned string, the form in which property names are compared. Contrast str(), which makes
  // a string at run time that has to be interned before it can match.
  Atom key(const char* name) { return core->internLatin1(name)->asAtom(); }
  Atom str(const char* s) { return counted(core->newStringFromLatin1(s))->asAtom(); }
  // Looks the name up among the bindings of Slots and extracts the slot id, so tests needn't
  // depend on the order of the slots in the record.
  uint32_t slotOf(const char* name) {
    return bindingId(
        slots->getTraitsBindings()->findBinding(Multiname(nsAt(publicNs), core->internLatin1(name))));
  }
  template <class F>
  Raised raised(F&& f) {
    try {
      f();
    } catch (const Raised& r) {
      return r;
    }
    // A call that raises nothing fails the test but still returns an empty Raised, so the checks
    // that follow run and report as well.
    ADD_FAILURE() << "nothing raised";
    return {};
  }

  Traits* sealed = nullptr;
  Traits* dynamic = nullptr;
  Traits* foo = nullptr;
  Traits* fooSub = nullptr;
  Traits* slots = nullptr;
  ScriptObject* proto = nullptr;
};

constexpr int32_t kNoError = 0;

// Reads go on to the delegate, while the has test looks at own properties alone: "inherited" reads
// as 7 yet is not reported as present. Sealed objects raise on a missing read or a new write, and
// deleting an absent name answers true on a dynamic object and false on a sealed one.
TEST_F(ScriptObjectTest, SealedAndDynamicReadWriteDeleteHas) {
  enum Op { kGet, kSet, kDelete, kHas };
  struct Case {
    bool dynamic;
    Op op;
    const char* name;
    int32_t error;  // ReferenceError id, or kNoError
    Atom result;    // get: the value; delete, has: a boolean atom
  } cases[] = {
      {true, kGet, "missing", kNoError, kUndefinedAtom},
      {false, kGet, "missing", kPropertyNotFound, 0},
      {true, kGet, "inherited", kNoError, makeIntAtom(7)},
      {false, kGet, "inherited", kNoError, makeIntAtom(7)},
      {true, kHas, "inherited", kNoError, kFalseAtom},
      {false, kHas, "inherited", kNoError, kFalseAtom},
      {false, kSet, "x", kCannotCreateProperty, 0},
      {true, kDelete, "absent", kNoError, kTrueAtom},
      {false, kDelete, "absent", kNoError, kFalseAtom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.dynamic ? " dynamic" : " sealed") + " op " + std::to_string(c.op));
    // Every case gets a fresh object with the shared delegate, so no write or delete can influence
    // the next one.
    ScriptObject* o = object(c.dynamic ? dynamic : sealed, proto);
    auto run = [&]() -> Atom {
      switch (c.op) {
        case kGet:
          return o->getAtomProperty(key(c.name));
        case kSet:
          // The comma gives the write a value, so all four operations fit one return type. The
          // error case for it doesn't look at that value.
          return o->setAtomProperty(key(c.name), makeIntAtom(1)), kUndefinedAtom;
        case kDelete:
          return booleanAtom(o->deleteAtomProperty(key(c.name)));
        case kHas:
          return booleanAtom(o->hasAtomProperty(key(c.name)));
      }
      return 0;
    };
    if (c.error == kNoError) {
      EXPECT_EQ(run(), c.result);
      continue;
    }
    const Raised r = raised(run);
    EXPECT_EQ(r.errorClass, ErrorClass::kReferenceError);
    EXPECT_EQ(r.id, c.error);
    EXPECT_EQ(r.arg1, c.name);
    // Both error operations in the table use the sealed class, so the second argument can be
    // compared with one fixed name.
    EXPECT_EQ(r.arg2, "Sealed");
  }
  // A new dynamic property is readable, own and enumerable.
  ScriptObject* d = object(dynamic, proto);
  d->setAtomProperty(key("x"), makeIntAtom(3));
  EXPECT_EQ(d->getAtomProperty(key("x")), makeIntAtom(3));
  EXPECT_TRUE(d->hasAtomProperty(key("x")));
  EXPECT_TRUE(d->atomPropertyIsEnumerable(key("x")));
  EXPECT_TRUE(d->deleteAtomProperty(key("x")));
  EXPECT_FALSE(d->hasAtomProperty(key("x")));
  // Changing the flag of a name a sealed object lacks counts as creating it and raises; a dynamic
  // object ignores the same request.
  EXPECT_EQ(raised([&] { object(sealed)->setAtomPropertyIsEnumerable(key("x"), false); }).id,
            kCannotCreateProperty);
}

TEST_F(ScriptObjectTest, KeysAreNormalised) {
  ScriptObject* o = object(dynamic);
  // The text "10" is the plain decimal form of an index, so it is stored under the integer atom 10
  // and the string, integer and uint accesses meet at one entry.
  o->setAtomProperty(key("10"), makeIntAtom(1));
  EXPECT_EQ(o->getAtomProperty(makeIntAtom(10)), makeIntAtom(1));
  EXPECT_EQ(o->getUintProperty(10), makeIntAtom(1));
  // "1e1" also has the numeric value ten, but it isn't how ten is written as an index. It stays a
  // string key, and writing it leaves entry 10 alone.
  EXPECT_EQ(o->getAtomProperty(key("1e1")), kUndefinedAtom);
  o->setAtomProperty(key("1e1"), makeIntAtom(2));
  EXPECT_EQ(o->getUintProperty(10), makeIntAtom(1));
  // A string made at run time finds the interned key; -1 and "-1" are one.
  o->setAtomProperty(str("run"), makeIntAtom(3));
  EXPECT_EQ(o->getAtomProperty(key("run")), makeIntAtom(3));
  o->setAtomProperty(makeIntAtom(-1), makeIntAtom(4));
  EXPECT_EQ(o->getAtomProperty(key("-1")), makeIntAtom(4));
  // The first index beyond the integer atoms is its decimal string.
  o->setUintProperty(268435456u, makeIntAtom(5));
  EXPECT_EQ(o->getAtomProperty(key("268435456")), makeIntAtom(5));
  EXPECT_TRUE(o->hasUintProperty(268435456u));
  // 268435455 is 2^28 - 1, the largest index that fits an integer atom, so here the text and the
  // number share an integer key.
  o->setUintProperty(268435455u, makeIntAtom(6));
  EXPECT_EQ(o->getAtomProperty(key("268435455")), makeIntAtom(6));
  gc->collect(false);  // the table and its keys are reached through the object
  // A set, because the order of enumeration is not part of what is tested. The kind of each key
  // is: 10 and 268435455 come back as integers, the others as strings.
  std::set<Atom> names;
  for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i)) names.insert(o->nextName(i));
  const std::set<Atom> expected = {makeIntAtom(10), key("1e1"),       key("run"),
                                   key("-1"),       key("268435456"), makeIntAtom(268435455)};
  EXPECT_EQ(names, expected);
  // Stored through the string "10" and deleted through the number: both forms reach the same
  // entry.
  EXPECT_TRUE(o->deleteUintProperty(10));
  EXPECT_FALSE(o->hasAtomProperty(key("10")));
  // A text keys alike again once it has cached what it is, interned or not.
  const std::pair<const char*, Atom> kKeys[] = {{"10", makeIntAtom(10)},
                                                {"1e1", key("1e1")},
                                                {"run", key("run")},
                                                {"-1", key("-1")},
                                                {"268435456", key("268435456")},
                                                {"268435455", makeIntAtom(268435455)},
                                                {"01", key("01")}};
  // Inside this loop text is the C string of the row and hides the helper function of that name.
  // "01" stays a string because of its leading zero.
  for (const auto& [text, expected] : kKeys) {
    // The interned string is the same object in both rounds, so the second round sees whatever the
    // first one cached on it.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(o->normalizeKey(key(text)), expected) << text;
      EXPECT_EQ(o->normalizeKey(str(text)), expected) << text;
    }
  }
  // The index must appear as an unsigned decimal. Taken as a signed 32-bit number, 4000000000
  // would be reported as -294967296.
  EXPECT_EQ(raised([&] { object(sealed)->getUintProperty(4000000000u); }).arg1, "4000000000");
  EXPECT_EQ(raised([&] { object(sealed)->setUintProperty(9, kTrueAtom); }).arg1, "9");
}

// Walks the own properties by index, starting from 0 and stopping when 0 comes back, and checks
// that a deleted pair and a hidden pair are left out while the rest keep their names and values.
TEST_F(ScriptObjectTest, EnumerationSkipsDeletedAndHiddenPairs) {
  ScriptObject* o = object(dynamic);
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) o->setAtomProperty(key(names[i]), makeIntAtom(i));
  // Five entries add 40 bytes to the instance size, and 8 are taken off, the same 8 as for the
  // sealed object below, which has no entries.
  EXPECT_EQ(o->byteSize(), uint64_t(dynamic->totalSize()) + 8 * 5 - 8) << "eight bytes an entry";
  EXPECT_EQ(object(sealed)->byteSize(), uint64_t(sealed->totalSize()) - 8);
  int32_t deletedIndex = 0;
  for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i)) {
    // The index of b is noted while it is still there, so the test can later ask what that
    // position answers after the delete.
    if (o->nextName(i) == key("b")) deletedIndex = i;
  }
  ASSERT_NE(deletedIndex, 0);
  EXPECT_TRUE(o->deleteAtomProperty(key("b")));
  o->setAtomPropertyIsEnumerable(key("c"), false);
  // Naming an absent property is silently ignored on a dynamic object; the check further down
  // shows that it doesn't create the property.
  o->setAtomPropertyIsEnumerable(key("absent"), false);
  std::set<Atom> seen;
  int32_t last = 0;
  for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i)) {
    // Indexes rise strictly even across the gap left by b, so a walk can't repeat a pair and must
    // come to an end.
    EXPECT_GT(i, last);
    last = i;
    seen.insert(o->nextName(i));
    EXPECT_EQ(o->nextValue(i), o->getAtomProperty(o->nextName(i)));
  }
  EXPECT_EQ(seen, (std::set<Atom>{key("a"), key("d"), key("e")}));
  // The position of a deleted pair answers the null string for both name and value. An index
  // beyond the table differs in its value, which is undefined.
  EXPECT_EQ(o->nextName(deletedIndex), kNullStringAtom);
  EXPECT_EQ(o->nextValue(deletedIndex), kNullStringAtom);
  EXPECT_EQ(o->nextName(1000), kNullStringAtom);
  EXPECT_EQ(o->nextValue(1000), kUndefinedAtom);
  // Hidden but readable and own.
  EXPECT_EQ(o->getAtomProperty(key("c")), makeIntAtom(2));
  EXPECT_TRUE(o->hasAtomProperty(key("c")));
  EXPECT_FALSE(o->atomPropertyIsEnumerable(key("c")));
  EXPECT_FALSE(o->hasAtomProperty(key("absent")));
  // A sealed object has no dynamic pairs, so the walk ends at its first step.
  EXPECT_EQ(object(sealed)->nextNameIndex(0), 0);
  // The one-step walk meets the same indexes, names and values.
  std::vector<std::array<Atom, 3>> byCalls, inOneStep;
  // Records index, name and value from three separate calls, to be compared with nextOwnMember,
  // which delivers them together.
  for (int32_t i = o->nextNameIndex(0); i; i = o->nextNameIndex(i))
    byCalls.push_back({Atom(i), o->nextName(i), o->nextValue(i)});
  Atom name = 0, value = 0;
  for (int32_t i = o->nextOwnMember(0, name, value); i; i = o->nextOwnMember(i, name, value))
    inOneStep.push_back({Atom(i), name, value});
  // Equal sequences mean that the one-step form skips the same deleted and hidden pairs and visits
  // the rest in the same order.
  EXPECT_EQ(inOneStep, byCalls);
  EXPECT_EQ(object(sealed)->nextOwnMember(0, name, value), 0);
}

TEST_F(ScriptObjectTest, NamedOperationsAndDefaultsRaiseTheirErrors) {
  ScriptObject* d = object(dynamic, proto);
  ScriptObject* s = object(sealed);
  Namespace* privateNs =
      core->internNamespace(core->newNamespace(core->internLatin1("p"), kPrivateNamespace));
  // This set holds the private namespace alone. Dynamic properties are public, so a name using it
  // can't reach any of them.
  NamespaceSet* set = hold(NamespaceSet::create(gc, 1));
  set->initAt(0, privateNs);
  NamespaceSet* withPublic = hold(NamespaceSet::create(gc, 2));
  withPublic->initAt(0, privateNs);
  withPublic->initAt(1, nsAt(publicNs));
  // The set is told explicitly that the public namespace is among its entries; a name using it
  // then reads the inherited 7 just as the purely public name does.
  withPublic->markContainsUnnamedPublic();
  const Multiname publicSetName(withPublic, core->internLatin1("inherited"));
  const Multiname publicName(nsAt(publicNs), core->internLatin1("inherited"));
  const Multiname missing(nsAt(publicNs), core->internLatin1("missing"));
  const Multiname privateName(privateNs, core->internLatin1("x"));
  const Multiname setName(set, core->internLatin1("x"));
  EXPECT_EQ(d->getMultinameProperty(&publicName), makeIntAtom(7));
  EXPECT_EQ(d->getMultinameProperty(&publicSetName), makeIntAtom(7));
  // The name is written, tested and deleted again before the table below, whose rows need it to be
  // missing.
  d->setMultinameProperty(&missing, kTrueAtom);
  EXPECT_TRUE(d->hasMultinameProperty(&missing));
  EXPECT_TRUE(d->deleteMultinameProperty(&missing));
  // Asking for or deleting a private name is answered with false. Reading or writing the same name
  // raises, as the table shows.
  EXPECT_FALSE(d->hasMultinameProperty(&privateName));
  EXPECT_FALSE(d->deleteMultinameProperty(&privateName));
  Atom argv[3] = {};
  struct Case {
    const char* what;
    std::function<void()> run;
    ErrorClass errorClass;
    int32_t id;
    // Null means that the argument is not compared, for errors where the test checks the class and
    // the id alone.
    const char* arg1;
  } cases[] = {
      {"private read", [&] { d->getMultinameProperty(&privateName); }, ErrorClass::kReferenceError,
       kPropertyNotFound, "p::x"},
      {"set read", [&] { d->getMultinameProperty(&setName); }, ErrorClass::kReferenceError,
       kPropertyNotFoundInNamespaces, nullptr},
      {"private write", [&] { d->setMultinameProperty(&privateName, 0); }, ErrorClass::kReferenceError,
       kCannotCreateProperty, "p::x"},
      {"sealed write", [&] { s->setMultinameProperty(&missing, 0); }, ErrorClass::kReferenceError,
       kCannotCreateProperty, "missing"},
      {"missing method", [&] { d->callProperty(&missing, 0, argv); }, ErrorClass::kTypeError, kNotAFunction,
       "missing"},
      {"no name", [&] { d->callProperty(nullptr, 0, argv); }, ErrorClass::kTypeError, kNotAFunction, ""},
      {"non-function", [&] { d->callProperty(&publicName, 0, argv); }, ErrorClass::kTypeError, kNotAFunction,
       "inherited"},
      {"new missing", [&] { d->constructProperty(&missing, 0, argv); }, ErrorClass::kTypeError,
       kInstantiateNonConstructor, nullptr},
      {"call object", [&] { d->call(0, argv); }, ErrorClass::kTypeError, kNotAFunction, "value"},
      {"construct object", [&] { d->construct(0, argv); }, ErrorClass::kTypeError, kInstantiateNonConstructor,
       nullptr},
      {"descendants", [&] { s->getDescendants(&missing); }, ErrorClass::kTypeError, kDescendantsUnsupported,
       "Sealed"},
      {"type arguments", [&] { d->applyTypeArguments(0, argv); }, ErrorClass::kTypeError,
       kNotAParameterizedType, nullptr},
  };
  // The rows share d and s. Each call raises, so no row changes what the next one finds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Raised r = raised(c.run);
    EXPECT_EQ(r.errorClass, c.errorClass);
    EXPECT_EQ(r.id, c.id);
    if (c.arg1) {
      EXPECT_EQ(r.arg1, c.arg1);
    }
  }
  // A function property is called with the object as receiver.
  auto* f = counted(new (gc) Callable(vtableOf(sealed), makeIntAtom(42)));
  d->setAtomProperty(key("f"), f->asAtom());
  const Multiname fName(nsAt(publicNs), core->internLatin1("f"));
  // The receiver in argv starts as 0, and callProperty puts the object there before the call, as
  // the recorded receiver shows.
  EXPECT_EQ(d->callProperty(&fName, 0, argv), makeIntAtom(42));
  EXPECT_EQ(f->receiver, d->asAtom());
}

// Each direction starts with its own method and tries the other one when the result is an object
// or null. valueOf giving 3 and toString giving an object means that both directions end at 3, the
// second as the text "3".
TEST_F(ScriptObjectTest, ConversionToPrimitiveTriesBothMethods) {
  struct Case {
    Atom valueOf, toString;
    int32_t error;
    // Zero means that valueOf gave no primitive, so the expected result is what toString returned.
    Atom viaValueOf;          // when no error
    const char* viaToString;  // when no error
  };
  ScriptObject* objectResult = object(sealed);
  const Case cases[] = {
      {makeIntAtom(3), str("s"), kNoError, makeIntAtom(3), "s"},
      {kNullObjectAtom, str("s"), kNoError, 0, "s"},
      {makeIntAtom(3), objectResult->asAtom(), kNoError, makeIntAtom(3), "3"},
      {objectResult->asAtom(), kNullObjectAtom, kCannotConvertToPrimitive, 0, nullptr},
  };
  for (const Case& c : cases) {
    ScriptObject* methods = object(dynamic);
    // Kept in a variable, unlike the toString function, because its receiver is examined after the
    // conversion.
    auto* valueOf = counted(new (gc) Callable(vtableOf(sealed), c.valueOf));
    methods->setAtomProperty(key("valueOf"), valueOf->asAtom());
    methods->setAtomProperty(key("toString"),
                             counted(new (gc) Callable(vtableOf(sealed), c.toString))->asAtom());
    // The methods sit on the delegate, so the conversion has to find them by inheritance and still
    // pass o, not the delegate, as the receiver.
    ScriptObject* o = object(dynamic, methods);
    if (c.error) {
      const Raised r = raised([&] { o->defaultValueViaValueOf(); });
      EXPECT_EQ(r.id, c.error);
      EXPECT_EQ(r.arg1, "Dynamic");
      // The order in which the methods are tried makes no difference here: with an object from one
      // and null from the other, both directions fail alike.
      EXPECT_EQ(raised([&] { o->defaultValueViaToString(); }).id, c.error);
      continue;
    }
    const Atom primitive = o->defaultValueViaValueOf();
    EXPECT_EQ(primitive, c.viaValueOf ? c.viaValueOf : c.toString);
    EXPECT_EQ(valueOf->receiver, o->asAtom());
    const Atom asText = o->defaultValueViaToString();
    // The result is a string even where the primitive came from valueOf as an integer.
    ASSERT_TRUE(atomIsString(asText));
    EXPECT_EQ(text(static_cast<String*>(atomPtr(asText))), c.viaToString);
  }
}

// Writes an atom into a typed slot and reads it back, so every row passes through the slot's own
// storage. An int slot keeps the low 32 bits: 4294967297 is 2^32 + 1 and comes back as 1. A uint
// slot turns -1 into 4294967295, which is too large for an integer atom and so returns as a boxed
// double.
TEST_F(ScriptObjectTest, SlotsBoxAndCoerceByStorage) {
  // One object serves all rows, so a slot still holds the value of its last successful row when a
  // failing row comes.
  ScriptObject* o = object(slots);
  ScriptObject* fooObject = object(foo);
  ScriptObject* subObject = object(fooSub);
  Namespace* ns = nsAt(publicNs);
  const double minusZero = -0.0;
  struct Case {
    const char* slot;
    Atom in;
    Atom out;  // 0: a boxed double of `number`; kUndefinedAtom with error
    double number;
    int32_t error;
  } cases[] = {
      {"sint", makeIntAtom(-1), makeIntAtom(-1), 0, kNoError},
      {"sint", core->doubleToAtom(268435456.0), 0, 268435456.0, kNoError},
      {"sint", core->doubleToAtom(4294967297.0), makeIntAtom(1), 0, kNoError},
      {"suint", makeIntAtom(-1), 0, 4294967295.0, kNoError},
      {"suint", makeIntAtom(5), makeIntAtom(5), 0, kNoError},
      {"sBoolean", str("x"), kTrueAtom, 0, kNoError},
      {"sBoolean", makeIntAtom(0), kFalseAtom, 0, kNoError},
      {"sNumber", core->doubleToAtom(2.0), makeIntAtom(2), 0, kNoError},
      {"sNumber", core->allocDouble(minusZero), 0, minusZero, kNoError},
      {"sNumber", core->doubleToAtom(0.5), 0, 0.5, kNoError},
      {"sString", kUndefinedAtom, kNullStringAtom, 0, kNoError},
      {"sFoo", fooObject->asAtom(), fooObject->asAtom(), 0, kNoError},
      {"sFoo", subObject->asAtom(), subObject->asAtom(), 0, kNoError},
      {"sFoo", kUndefinedAtom, kNullObjectAtom, 0, kNoError},
      {"sFoo", object(sealed)->asAtom(), kUndefinedAtom, 0, kTypeCoercionFailed},
      {"sFoo", makeIntAtom(1), kUndefinedAtom, 0, kTypeCoercionFailed},
      {"sNamespace", ns->asAtom(), ns->asAtom(), 0, kNoError},
      {"sNamespace", str("uri"), kUndefinedAtom, 0, kTypeCoercionFailed},
      {"sObject", kUndefinedAtom, kNullObjectAtom, 0, kNoError},
      {"sAny", kUndefinedAtom, kUndefinedAtom, 0, kNoError},
      {"sAny", makeIntAtom(9), makeIntAtom(9), 0, kNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const uint32_t slot = slotOf(c.slot);
    if (c.error) {
      const Atom before = o->getSlotAtom(slot);
      const Raised r = raised([&] { o->coerceAndSetSlotAtom(slot, c.in); });
      EXPECT_EQ(r.errorClass, ErrorClass::kTypeError);
      EXPECT_EQ(r.id, kTypeCoercionFailed);
      EXPECT_EQ(r.arg2, c.slot + 1);  // the declared type's name
      // A refused value must not disturb the slot: after "uri" is rejected, sNamespace still holds
      // the namespace stored by the row before.
      EXPECT_EQ(o->getSlotAtom(slot), before);
      continue;
    }
    o->coerceAndSetSlotAtom(slot, c.in);
    const Atom out = o->getSlotAtom(slot);
    if (c.out) {
      EXPECT_EQ(out, c.out);
      continue;
    }
    ASSERT_TRUE(atomIsDouble(out));
    // The sign is compared separately because -0.0 == 0.0 holds, so the value check alone would
    // accept a lost minus sign.
    EXPECT_EQ(std::signbit(atomDoubleValue(out)), std::signbit(c.number));
    EXPECT_EQ(atomDoubleValue(out), c.number);
  }
  // The first argument shows the refused value as text: a number plainly, a string within quotes.
  EXPECT_EQ(raised([&] { o->coerceAndSetSlotAtom(slotOf("sFoo"), makeIntAtom(1)); }).arg1, "1");
  EXPECT_EQ(raised([&] { o->coerceAndSetSlotAtom(slotOf("sFoo"), str("q")); }).arg1, "\"q\"");
  // A String slot converts what it is given, so the integer 12 is stored as the text "12".
  o->coerceAndSetSlotAtom(slotOf("sString"), makeIntAtom(12));
  EXPECT_EQ(text(static_cast<String*>(atomPtr(o->getSlotAtom(slotOf("sString"))))), "12");
}

TEST_F(ScriptObjectTest, DestructionReturnsEveryCount) {
  // Takes the low byte of the count word as the number of references and masks off the other bits.
  // The differences below are small enough for that byte.
  auto count = [](const void* p) { return static_cast<const gc::RCObject*>(p)->countWord() & 0xFF; };
  const Atom held = str("held");
  String* heldString = static_cast<String*>(atomPtr(held));
  const uint32_t heldBefore = count(heldString), protoBefore = count(proto);
  // Created directly and not through object(), because this test deletes it by hand and the
  // fixture must not keep hold of it.
  ScriptObject* o = ScriptObject::createPlain(vtableOf(slots), proto);
  gc::rcIncrement(o);
  o->coerceAndSetSlotAtom(slotOf("sString"), held);
  o->coerceAndSetSlotAtom(slotOf("sAny"), held);
  // Two slots hold the same string, a typed one and an untyped one, and each takes a count of its
  // own.
  EXPECT_EQ(count(heldString), heldBefore + 2);
  EXPECT_EQ(count(proto), protoBefore + 1);
  ScriptObject* d = ScriptObject::createPlain(vtableOf(dynamic), nullptr);
  gc::rcIncrement(d);
  d->setAtomProperty(key("k"), held);
  // The third count comes from the dynamic property table, a different store from the slots.
  EXPECT_EQ(count(heldString), heldBefore + 3);
  delete o;
  delete d;
  // Deleting o gives back two counts and deleting d one, so the string is where it started. The
  // delegate gets its single count back from o.
  EXPECT_EQ(count(heldString), heldBefore);
  EXPECT_EQ(count(proto), protoBefore);
}

// The holder's property keeps what the failed constructor published: a
// plain object of the root vtable in its place, sound to read and write,
// kept by no count (reaps leave it) and freed by the collector, with the
// plain object's finalizer, once the property lets go.
class AbandonedConstructionTest : public ScriptObjectTest {
 protected:
  // Set in the constructor because the test framework runs it before SetUp, so the mode is in
  // place when the fixture is built up.
  AbandonedConstructionTest() { mode = gc::kGCModeFull; }  // collections on request
};

TEST_F(AbandonedConstructionTest, AConstructorThatFailsAfterPublishingItselfLeavesAPlainObject) {
  ScriptObject* holder = object(dynamic);
  VTable* root = vtableOf(dynamic);
  // The two vtables differ on purpose: the instance was meant to be Sealed, and what is left of it
  // must take the root's Dynamic vtable instead.
  VTable* ivtable = vtableOf(sealed, root);
  int destroyed = 0;
  // The first ivtable goes to createSized itself; the second and the rest are the constructor's
  // arguments. The constructor's own exception has to come through unchanged.
  EXPECT_THROW(
      ScriptObject::createSized<PublishedThenFailed>(ivtable, ivtable, holder, key("made"), &destroyed),
      PublishedThenFailed::Failure);

  const Atom made = holder->getAtomProperty(key("made"));
  ASSERT_TRUE(atomIsObject(made));
  auto* left = static_cast<ScriptObject*>(atomPtr(made));
  // A weak reference shows whether the object is alive without keeping it so. The reference itself
  // has to be held, or a collection could free it first.
  gc::GCWeakRef* ref = hold(gc::GC::getWeakRef(left));
  // The C++ type has changed as well: virtual calls and destruction now go to a plain object, not
  // to the half-built class.
  EXPECT_EQ(dynamic_cast<PublishedThenFailed*>(left), nullptr);
  EXPECT_EQ(left->vtable, root);
  EXPECT_EQ(left->delegate, nullptr);
  // This write works just because the object now has dynamic traits; under the sealed vtable it
  // would raise.
  left->setAtomProperty(key("k"), makeIntAtom(5));
  EXPECT_EQ(text(left->toString()), "[object Dynamic]");
  // Without a stack scan only the holder's property reaches it.
  for (int i = 0; i < 3; ++i) {
    gc->zctReap(false);
    gc->collect(false);
  }
  ASSERT_EQ(ref->get(), left) << "referenced, it survives reaps and collections";
  // The property table must have survived along with the object, so its entry is read again after
  // the collections.
  EXPECT_EQ(left->getAtomProperty(key("k")), makeIntAtom(5));
  // Overwriting the property removes the last path to the object, which the following collections
  // can then free.
  holder->setAtomProperty(key("made"), kNullObjectAtom);
  gc->collect(false);
  gc->collect(false);
  EXPECT_EQ(ref->get(), nullptr) << "unreferenced, the collector freed it";
  // The counter would have gone up if the native destructor had run, either as the constructor
  // failed or when the collector freed the object.
  EXPECT_EQ(destroyed, 0) << "its finalizer is the plain object's";
}

TEST_F(ScriptObjectTest, CreateInstanceDelegatesToTheNearestNativeBase) {
  VTable* instanceBase = vtableOf(sealed);
  // The base vtable is what makes createInstance look for a native class. The same traits without
  // a base give a plain object further down.
  VTable* ivtable = vtableOf(dynamic, instanceBase);
  auto* native = counted(new (gc) NativeClassObject(vtableOf(sealed), nullptr));
  // An ActionScript class object whose initializer's scope ends with the
  // native base class object.
  auto classWithScope = [&](Atom last) {
    VTable* cvtable = vtableOf(foo);
    ScopeTypeChain* types =
        ScopeTypeChain::createFromTypes(core, foo, nullptr, &sealed, 1, 0, nullptr, nullptr);
    ScopeChain* scope = hold(ScopeChain::create(gc, cvtable, nullptr, hold(types), nullptr, nullptr));
    scope->setScope(0, last);
    MethodInfo* init = hold(MethodInfo::create(pool, -1, nullptr, 0));
    init->makeMethodOf(foo);
    // This is the link that object(sealed) lacks: its vtable has no initializer set, so there is
    // no scope to search.
    cvtable->init = hold(MethodEnv::create(gc, init, scope));
    return counted(ScriptObject::createPlain(cvtable, nullptr));
  };
  ScriptObject* asClass = classWithScope(native->asAtom());
  ScriptObject* instance = asClass->createInstance(ivtable, proto);
  // asClass itself is a plain object, so a NativeInstance can just come from the native class
  // object at the end of its scope.
  EXPECT_NE(dynamic_cast<NativeInstance*>(instance), nullptr);
  EXPECT_EQ(instance->delegate, proto);
  // The native code makes the object, but with the vtable and the delegate passed in and not those
  // of the native base.
  EXPECT_EQ(instance->vtable, ivtable);
  // Without a base vtable, or with no initializer scope: a plain object.
  ScriptObject* plain = asClass->createInstance(vtableOf(dynamic), proto);
  EXPECT_EQ(dynamic_cast<NativeInstance*>(plain), nullptr);
  // Here the base vtable is present and the initializer is missing, the opposite of the case
  // above; either gap leads to a plain object.
  EXPECT_EQ(dynamic_cast<NativeInstance*>(object(sealed)->createInstance(ivtable, proto)), nullptr);
  // A scope that does not end with an object is a corrupt class chain.
  const Raised r = raised([&] { classWithScope(makeIntAtom(1))->createInstance(ivtable, proto); });
  // An integer at the end of the scope is reported as an error in the bytecode. It doesn't fall
  // back to a plain object.
  EXPECT_EQ(r.errorClass, ErrorClass::kVerifyError);
  EXPECT_EQ(r.id, kCorruptByteCode);
}

TEST_F(ScriptObjectTest, TextForms) {
  ScriptObject* named = object(sealed);
  EXPECT_EQ(text(named->toString()), "[object Sealed]");
  // A 64-bit value takes at most 16 hexadecimal digits, so the buffer has room for them and the
  // terminator.
  char hex[24];
  // The debug name shows the whole atom, in lower case without a prefix, so the expected text is
  // formatted from asAtom() and not from the bare pointer.
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(named->asAtom()));
  EXPECT_EQ(text(named->formatDebugName(core)), std::string("Sealed@") + hex);
  // These traits get no name. They borrow the position of Sealed's record, which declares no
  // traits, so the block needs no extra record.
  Traits* anonymous = Traits::create(pool, nullptr, kScriptObjectInstanceSize, kScriptObjectInstanceSize,
                                     sealed->traitsPos(), kTraitsInstance);
  anonymous->resolveWithBases(toplevel);
  ScriptObject* unnamed = object(hold(anonymous));
  // A missing class name reads "null" in the script-visible text and "{}" in the debug name.
  EXPECT_EQ(text(unnamed->toString()), "[object null]");
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(unnamed->asAtom()));
  EXPECT_EQ(text(unnamed->formatDebugName(core)), std::string("{}@") + hex);
}

}  // namespace
}  // namespace velmora::test
