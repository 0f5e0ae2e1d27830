// The property helpers of compiled code over a sealed class
// C { var slot; const k; get g; function m; } with its constructor and a
// subclass D: the VTable by receiver kind, the result and value conversions,
// receiver and namespace errors, run-time names (interned, their kept
// bindings per VTable and name, and null naming "null"), the constant rule
// of initproperty, delete by run-time name, and every generated entry point
// with its twins.
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {
namespace {

using Kind = AotValueKind;

// Builds a small class world by hand and runs the property helpers against it, comparing what they
// return, store or raise with fixed expectations. SetUp writes names and traits into a byte block,
// prepares the pool from it, links C and D, and leaves three receivers: a sealed C, a sealed D and
// a plain dynamic object. Each helper call takes a calling environment, a multiname index of that
// block and a receiver. Results are mostly checked through read(), which goes to the Toplevel
// lookup rather than the helpers. Multiname indices, receivers and environments are fixture state,
// so SetUp must finish before a test uses them.
class AotPropertyHelpersTest : public CoreTest,
                               public TraitsParts,
                               public ClassObjectParts,
                               public ToplevelParts {
 protected:
  // Bases are initialised in declaration order, so CoreTest comes first and its runtime exists
  // when the other parts receive it. ClassObjectParts and ToplevelParts also take this object, and
  // so rely on the parts listed before them.
  AotPropertyHelpersTest()
      : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  // Methods: 0 the getter g, 1 m, 2 C's constructor.
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
    const uint32_t c = block.qname(publicNs, "C");
    // These are multiname indices, not strings: the helpers take the index and resolve it against
    // the pool of the calling environment's code.
    v = block.qname(publicNs, "slot");
    k = block.qname(publicNs, "k");
    const uint32_t g = block.qname(publicNs, "g");
    const uint32_t m = block.qname(publicNs, "m");
    missing = block.qname(publicNs, "missing");
    // Field 1 is an index into the namespace sets. That set is only added to the pool after
    // prepare(), so the two places must agree on the number 1.
    byName = multiname(kMultinameMultinameL, 1);                       // [public]::<run-time name>
    // For this kind the field is a string index. block.string runs as an argument, so the text is
    // already in the block when multiname() notes where its own record starts.
    byNamespace = multiname(kMultinameRTQName, block.string("slot"));  // <run-time ns>::slot
    // One signature record serves all four methods, since each addMethod below takes the same
    // offset.
    const uint32_t record = methodRecord();
    const uint32_t instance = block.instance(c, 0, 0, {});
    // The trait count must match the four traits that follow directly: two slots, a getter and a
    // method. The last argument of the methods is the method number, 0 for g and 1 for m.
    block.u30(4);
    block.slot(v, 0, 0);
    // The final true makes k a constant, which is what sets it apart from slot in the initproperty
    // tests.
    block.slot(k, 0, 0, true);
    block.method(g, kTraitGetter, false, 0);
    block.method(m, kTraitMethod, false, 1);
    const uint32_t d = block.qname(publicNs, "D");
    const uint32_t subInstance = block.instance(d, c, 0, {});
    // D declares no traits of its own, so slot, k, g and m all reach its instances by inheritance
    // from C.
    block.u30(0);
    // Four is the number of methods added below: three for C and one for D. All block content has
    // to be written before this point.
    prepare(4);
    NamespaceSet* publicSet = NamespaceSet::create(gc, 1);
    publicSet->initAt(0, nsAt(publicNs));
    publicSet->markContainsUnnamedPublic();
    // Index 0 is filled with a null entry so that the public set lands at index 1, the number
    // byName was written with.
    pool->cpoolNsSet.add(nullptr);
    pool->cpoolNsSet.add(hold(publicSet));

    classT = declared(c, instance, objectT);
    for (int i = 0; i < 3; ++i) {
      MethodInfo* method = addMethod(record);
      method->makeMethodOf(classT);
      method->setNativeImpl(&MethodInfo::noCodeEntry, nullptr, 0);
    }
    // Method 2 becomes the initializer before the class is made, because ctorEnv is later taken
    // from the init of the linked VTable.
    classT->init = pool->methods[2];
    object = instanceOf(makeClass(classT));
    // D extends C, with its own constructor (method 3).
    Traits* subT = declared(d, subInstance, classT);
    MethodInfo* subInit = addMethod(record);
    subInit->makeMethodOf(subT);
    subInit->setNativeImpl(&MethodInfo::noCodeEntry, nullptr, 0);
    subT->init = subInit;
    // D is linked on top of C's own VTable, giving a second VTable on which the same public names
    // resolve. Tests of kept bindings need the two to be distinct.
    VTable* subVTable = link(subT, object->vtable);
    subObject = hold(ScriptObject::createPlain(subVTable, nullptr));
    dynamicObject = instanceOf(objectClass);
    // Needed by Namespace receivers: their properties are looked up through the instance VTable of
    // this core class.
    top->setCoreClass(kNamespaceCoreClass, makeClass(core->builtinTraits().traits[kBuiltinNamespace]));
    // The two environments stand for the calling code. ctorEnv is C's constructor, the caller
    // allowed to write k; methodEnv is the ordinary method m, reached through its binding, and is
    // refused that write.
    ctorEnv = object->vtable->init;
    const Multiname mName = publicName("m");
    methodEnv = object->vtable->methodAt(bindingId(top->lookupBinding(classT, &mName)));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the traits part stops while the core it was started on
    // still exists.
    stopTraits();
    CoreTest::TearDown();
  }

  uint32_t multiname(uint8_t kind, uint32_t field) {
    // The offset has to be noted before the kind and field are written, as it marks the start of
    // the record. The returned index is the position of the entry just pushed.
    block.multinames.push_back(block.here());
    block.u8(kind);
    block.u30(field);
    return uint32_t(block.multinames.size() - 1);
  }

  Atom read(ScriptObject* target, const char* name) {
    // Looks the name up afresh on the target's own VTable, without a multiname index or a kept
    // binding, so it shows what is really stored even if a helper used the wrong binding.
    const Multiname mn = publicName(name);
    return top->getPropertyByBinding(target->asAtom(), &mn, target->vtable);
  }
  // A String equal to the text but not interned, so a helper that forgot to
  // intern it would miss every binding.
  String* fresh(std::string_view text) { return hold(core->newStringFromUtf8WithLength(text)); }
  VTable* classVTable(CoreClassKind kind) { return top->coreClass(kind)->instanceVTable(); }

  uint32_t v = 0, k = 0, missing = 0, byName = 0, byNamespace = 0;
  Traits* classT = nullptr;
  ScriptObject* object = nullptr;
  ScriptObject* dynamicObject = nullptr;
  ScriptObject* subObject = nullptr;
  MethodEnv* ctorEnv = nullptr;
  MethodEnv* methodEnv = nullptr;
};

// The atom by value: doubles by their number, everything else as the word.
std::string describe(Atom value) {
  std::ostringstream out;
  // Seventeen digits keep doubles exact in text. With the default six, 268435456 would print as
  // 2.68435e+08 and neighbouring values would look equal.
  out.precision(17);
  if (atomIsDouble(value)) {
    // The sign is added as a word because 0.0 == -0.0 holds for doubles; a stored -0.0 gives
    // "double -0 neg".
    out << "double " << atomDoubleValue(value) << (std::signbit(atomDoubleValue(value)) ? " neg" : "");
  } else {
    out << "atom " << value;
  }
  return out.str();
}

template <class T>
std::string describeResult(T value) {
  std::ostringstream out;
  // Atoms are told apart by type at compile time. Pointers print as addresses, so two outcomes
  // agree only if they are the same object, and nothing is read through the pointer.
  if constexpr (std::is_same_v<T, Atom>) out << describe(value);
  else if constexpr (std::is_pointer_v<T>) out << "pointer " << static_cast<const void*>(value);
  else out << value;
  return out.str();
}

// The outcome of a call: its described result, or the id of the error raised.
template <class F>
std::string describedOutcome(F&& f) {
  // Only the error id goes into the text, not its class or arguments. Values start with "atom",
  // "double", "pointer" or a number, so the prefix "error" identifies a raised error without
  // doubt.
  try {
    return describeResult(f());
  } catch (const Raised& e) {
    return "error " + std::to_string(e.id);
  }
}

TEST_F(AotPropertyHelpersTest, ReceiverVTableByAtomKind) {
  // A row has either a VTable or an error id, with 0 for no error. Integers and doubles share the
  // Number class, and a bare zero word counts as null, not as undefined.
  const struct {
    Atom receiver;
    VTable* vtable;
    int32_t error;
  } cases[] = {
      {object->asAtom(), object->vtable, 0},
      {str("abc"), classVTable(kStringCoreClass), 0},
      {core->publicNamespace()->asAtom(), classVTable(kNamespaceCoreClass), 0},
      {kFalseAtom, classVTable(kBooleanCoreClass), 0},
      {makeIntAtom(5), classVTable(kNumberCoreClass), 0},
      {core->doubleToAtom(2.5), classVTable(kNumberCoreClass), 0},
      {kUndefinedAtom, nullptr, 1010},
      {kNullObjectAtom, nullptr, 1009},
      {kNullStringAtom, nullptr, 1009},
      {kNullNamespaceAtom, nullptr, 1009},
      {0, nullptr, 1009},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receiver);
    // Starts as null and stays null when the helper raises, so the one comparison at the end of
    // the loop also covers the error rows.
    VTable* found = nullptr;
    const Raised r = raisedBy([&] { found = aotReceiverVTable(methodEnv, c.receiver); });
    EXPECT_EQ(r.id, c.error);
    if (c.error) {
      EXPECT_EQ(r.errorClass, ErrorClass::kTypeError);
    }
    EXPECT_EQ(found, c.vtable);
  }
}

TEST_F(AotPropertyHelpersTest, ReadsByBindingKind) {
  // The index form and the atom form must find the same slot; they differ only in whether the
  // receiver arrives as a pointer or as a tagged word.
  aotSetPropertyInt(methodEnv, v, object, 7);
  EXPECT_EQ(aotGetPropertyAtom(methodEnv, v, object), makeIntAtom(7));
  EXPECT_EQ(aotGetPropertyAtomOnAtom(methodEnv, v, object->asAtom()), makeIntAtom(7));
  const Multiname gName = publicName("g");
  // g has no real body, only noCodeEntry, and the read is expected to give integer 0. This goes
  // through the getter binding rather than a slot.
  EXPECT_EQ(top->getPropertyByBinding(object->asAtom(), &gName, object->vtable), makeIntAtom(0));
  // A sealed receiver has nowhere else to look, so an unknown name raises instead of reading as
  // undefined, and the error carries the local name.
  const Raised sealed = raisedBy([&] { aotGetPropertyAtom(methodEnv, missing, object); });
  EXPECT_EQ(sealed.id, 1069);
  EXPECT_EQ(sealed.arg1, "missing");
  // A primitive receiver reads from its class's prototype.
  top->coreClass(kNumberCoreClass)->prototypePtr()->setAtomProperty(str("slot"), makeIntAtom(3));
  // The index v is unchanged and still names slot, but 5 has no such trait, so the value 3 comes
  // from the prototype. The double 0.5 ends at the same prototype because it maps to the same
  // class.
  EXPECT_EQ(aotGetPropertyAtomOnAtom(methodEnv, v, makeIntAtom(5)), makeIntAtom(3));
  EXPECT_EQ(aotGetPropertyAtomOnAtom(methodEnv, v, core->doubleToAtom(0.5)), makeIntAtom(3));
}

TEST_F(AotPropertyHelpersTest, ResultConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row gives one stored atom and its four typed readings. Integer readings drop the
  // fraction, then wrap modulo 2^32: -3.7 becomes -3, which is 4294967293 (0xFFFFFFFD) unsigned,
  // and 4294967301 is 2^32 + 5, so it reads as 5. NaN and the non-numeric string "x" read as 0 in
  // integer form but stay NaN as a Number.
  const struct {
    Atom stored;
    AotBool boolean;
    int32_t integer;
    uint32_t unsignedInteger;
    double number;
  } cases[] = {
      {kUndefinedAtom, 0, 0, 0, nan},
      {kTrueAtom, 1, 1, 1, 1},
      {kFalseAtom, 0, 0, 0, 0},
      {makeIntAtom(1), 0, 1, 1, 1},  // Boolean is the true atom only
      {str("x"), 0, 0, 0, nan},
      {makeIntAtom(-1), 0, -1, 0xFFFFFFFFu, -1},
      {core->doubleToAtom(3.7), 0, 3, 3, 3.7},
      {core->doubleToAtom(-3.7), 0, -3, 0xFFFFFFFDu, -3.7},
      {core->doubleToAtom(4294967301.0), 0, 5, 5, 4294967301.0},  // ToInt32 wraps
      {core->doubleToAtom(4294967295.0), 0, -1, 0xFFFFFFFFu, 4294967295.0},
      {core->doubleToAtom(nan), 0, 0, 0, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.stored));
    // The atom form stores the word without a typed conversion, so the readings below show only
    // the conversion done on the way out.
    aotSetPropertyAtom(methodEnv, v, object, c.stored);
    EXPECT_EQ(aotGetPropertyBoolean(methodEnv, v, object), c.boolean);
    EXPECT_EQ(aotGetPropertyInt(methodEnv, v, object), c.integer);
    EXPECT_EQ(aotGetPropertyUint(methodEnv, v, object), c.unsignedInteger);
    const double number = aotGetPropertyNumber(methodEnv, v, object);
    // NaN never equals itself, so an EXPECT_EQ on those rows would fail even for a correct result.
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(number));
    } else {
      EXPECT_EQ(number, c.number);
    }
  }
  // The Object form clears the tag bits: undefined and every null read as a
  // null pointer.
  for (Atom empty : {kUndefinedAtom, kNullObjectAtom, kNullStringAtom}) {
    aotSetPropertyAtom(methodEnv, v, object, empty);
    EXPECT_EQ(aotGetPropertyObject(methodEnv, v, object), nullptr) << empty;
  }
  aotSetPropertyObject(methodEnv, v, object, dynamicObject);
  EXPECT_EQ(aotGetPropertyObject(methodEnv, v, object), dynamicObject);
  EXPECT_EQ(aotGetPropertyBoolean(methodEnv, v, object), 0);
  aotSetPropertyString(methodEnv, v, object, core->internLatin1("s"));
  // The Object form does not check what kind of pointer it unwraps: a stored String comes back as
  // the same address under the type ScriptObject*. Callers must know the kind before they use it.
  EXPECT_EQ(static_cast<void*>(aotGetPropertyObject(methodEnv, v, object)), core->internLatin1("s"));
}

TEST_F(AotPropertyHelpersTest, ValueConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Integers up to 268435455 fit an integer atom and the next one becomes a double. A Number with
  // an integral value is narrowed, so 2.0 is stored as integer 2, but -0.0 stays a double because
  // an integer cannot keep its sign. Only the Boolean word 1 stores true; 2 and -1 store false. A
  // null pointer keeps its static type as a null String or null object atom.
  const struct {
    std::function<void()> store;
    std::string stored;
  } cases[] = {
      {[&] { aotSetPropertyInt(methodEnv, v, object, 5); }, describe(makeIntAtom(5))},
      {[&] { aotSetPropertyInt(methodEnv, v, object, kIntAtomMin); }, describe(makeIntAtom(kIntAtomMin))},
      {[&] { aotSetPropertyInt(methodEnv, v, object, kIntAtomMax + 1); }, "double 268435456"},
      {[&] { aotSetPropertyUint(methodEnv, v, object, 268435455u); }, describe(makeIntAtom(268435455))},
      {[&] { aotSetPropertyUint(methodEnv, v, object, 268435456u); }, "double 268435456"},
      {[&] { aotSetPropertyUint(methodEnv, v, object, 0xFFFFFFFFu); }, "double 4294967295"},
      {[&] { aotSetPropertyNumber(methodEnv, v, object, 2.0); }, describe(makeIntAtom(2))},
      {[&] { aotSetPropertyNumber(methodEnv, v, object, -0.0); }, "double -0 neg"},
      {[&] { aotSetPropertyNumber(methodEnv, v, object, 2.5); }, "double 2.5"},
      {[&] { aotSetPropertyNumber(methodEnv, v, object, nan); }, "double nan"},
      {[&] { aotSetPropertyBoolean(methodEnv, v, object, 1); }, describe(kTrueAtom)},
      {[&] { aotSetPropertyBoolean(methodEnv, v, object, 2); }, describe(kFalseAtom)},
      {[&] { aotSetPropertyByNameBoolean(methodEnv, byName, fresh("slot"), object, -1); },
       describe(kFalseAtom)},
      {[&] { aotSetPropertyString(methodEnv, v, object, nullptr); }, describe(kNullStringAtom)},
      {[&] { aotSetPropertyString(methodEnv, v, object, core->internLatin1("s")); }, describe(str("s"))},
      {[&] { aotSetPropertyObject(methodEnv, v, object, nullptr); }, describe(kNullObjectAtom)},
      {[&] { aotSetPropertyObject(methodEnv, v, object, dynamicObject); }, describe(dynamicObject->asAtom())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Reset to undefined, which no row expects, so a store that did nothing cannot pass on the
    // value left by the row before.
    aotSetPropertyAtom(methodEnv, v, object, kUndefinedAtom);
    c.store();
    std::string stored = describe(read(object, "slot"));
    // The printed sign of a NaN varies, and describe() may also add " neg", so every NaN spelling
    // is folded into one before comparing.
    if (stored.rfind("double nan", 0) == 0 || stored.rfind("double -nan", 0) == 0) stored = "double nan";
    EXPECT_EQ(stored, c.stored);
  }
}

TEST_F(AotPropertyHelpersTest, ReceiverAndNamespaceErrors) {
  // Besides the ids, the rows fix the order of checks. With a null name and an undefined receiver
  // the receiver's 1010 is raised, as a null name is no error in itself. With both namespace and
  // receiver null, 1080 shows that the namespace is checked first. The init row calls from the
  // constructor, so 1009 comes from the receiver and not from the constant rule.
  const struct {
    const char* what;
    std::function<void()> access;
    int32_t id;
  } cases[] = {
      {"atom undefined", [&] { aotGetPropertyAtomOnAtom(methodEnv, v, kUndefinedAtom); }, 1010},
      {"atom null object", [&] { aotGetPropertyAtomOnAtom(methodEnv, v, kNullObjectAtom); }, 1009},
      {"atom null String", [&] { aotGetPropertyAtomOnAtom(methodEnv, v, kNullStringAtom); }, 1009},
      {"atom null Namespace", [&] { aotGetPropertyAtomOnAtom(methodEnv, v, kNullNamespaceAtom); }, 1009},
      {"by-name undefined",
       [&] { aotGetPropertyByNameAtomOnAtom(methodEnv, byName, fresh("slot"), kUndefinedAtom); }, 1010},
      {"by-name null name, undefined",
       [&] { aotGetPropertyByNameAtomOnAtom(methodEnv, byName, nullptr, kUndefinedAtom); }, 1010},
      {"object null", [&] { aotGetPropertyAtom(methodEnv, v, nullptr); }, 1009},
      {"String null", [&] { aotGetPropertyIntOnString(methodEnv, v, nullptr); }, 1009},
      {"Namespace null", [&] { aotGetPropertyObjectOnNamespace(methodEnv, v, nullptr); }, 1009},
      {"null namespace first",
       [&] { aotGetPropertyByNamespaceAtom(methodEnv, byNamespace, nullptr, nullptr); }, 1080},
      {"set undefined", [&] { aotSetPropertyUintOnAtom(methodEnv, v, kUndefinedAtom, 1); }, 1010},
      {"set null", [&] { aotSetPropertyNumber(methodEnv, v, nullptr, 1.5); }, 1009},
      {"set null name, null",
       [&] { aotSetPropertyByNameAtom(methodEnv, byName, nullptr, nullptr, kTrueAtom); }, 1009},
      {"init null", [&] { aotInitPropertyInt(ctorEnv, k, nullptr, 1); }, 1009},
      {"delete undefined", [&] { aotDeletePropertyByName(methodEnv, byName, fresh("slot"), kUndefinedAtom); },
       1010},
      {"delete null", [&] { aotDeletePropertyByName(methodEnv, byName, nullptr, kNullObjectAtom); }, 1009},
      {"delete untagged", [&] { aotDeletePropertyByName(methodEnv, byName, fresh("slot"), Atom(64)); }, 1009},
  };
  for (const auto& c : cases) {
    // If nothing is raised, the id differs from the nonzero one expected, so a helper that
    // silently returns fails here.
    const Raised r = raisedBy(c.access);
    EXPECT_EQ(r.id, c.id) << c.what;
    EXPECT_EQ(r.errorClass, ErrorClass::kTypeError) << c.what;
  }
}

TEST_F(AotPropertyHelpersTest, RuntimeNamesAreInternedAndNamespacesReplaceTheRuntimeOne) {
  // Every name passed here is a new String object, so the write and the later reads can meet only
  // if the helper interns the text before the lookup.
  aotSetPropertyByNameAtom(methodEnv, byName, fresh("slot"), object, makeIntAtom(4));
  EXPECT_EQ(read(object, "slot"), makeIntAtom(4));
  EXPECT_EQ(aotGetPropertyByNameAtom(methodEnv, byName, fresh("slot"), object), makeIntAtom(4));
  EXPECT_EQ(aotGetPropertyByNameAtomOnAtom(methodEnv, byName, fresh("slot"), object->asAtom()),
            makeIntAtom(4));
  Namespace* publicCopy = hold(core->newNamespace(fresh(""), kPublicNamespace));
  EXPECT_EQ(aotGetPropertyByNamespaceAtom(methodEnv, byNamespace, publicCopy, object), makeIntAtom(4));
  Namespace* other = hold(core->newNamespace(fresh("other"), kPublicNamespace));
  // The index and the local name slot are the same as in the read above; only the namespace
  // argument differs, and that alone makes the property unknown.
  EXPECT_EQ(raisedBy([&] { aotGetPropertyByNamespaceAtom(methodEnv, byNamespace, other, object); }).id, 1069);
  // A failed write to a sealed object has its own id, 1056, while a failed read gives 1069.
  EXPECT_EQ(
      raisedBy([&] { aotSetPropertyByNameString(methodEnv, byName, fresh("nope"), object, nullptr); }).id,
      1056);
}

// The bindings a run-time name keeps hold for their own receiver VTable and
// name only: names and receivers of three VTables by turns, a slot name
// that is dynamic on the plain object, and enough other names on one index
// to displace every kept pair, never give another pair's binding.
TEST_F(AotPropertyHelpersTest, RuntimeNameBindingsHoldForTheirVTableAndName) {
  String* slotName = fresh("slot");
  String* constName = fresh("k");
  // The constant gets 5 on the C instance and 6 on the D instance, both from C's constructor. On
  // the plain object k is just a dynamic property, so 7 is written with an ordinary set.
  aotInitPropertyInt(ctorEnv, k, object, 5);
  aotInitPropertyInt(ctorEnv, k, subObject, 6);
  aotSetPropertyByNameAtom(methodEnv, byName, constName, dynamicObject, makeIntAtom(7));
  std::vector<String*> others;
  // These names are kept in a vector and used again in every round, so from the second round on
  // they compete with pairs seen before.
  for (int i = 0; i < 300; ++i) others.push_back(core->internLatin1(("n" + std::to_string(i)).c_str()));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Gives each round its own values: round 2 has base 20, so the slots become 21, 22 and 23. A
    // value left from an earlier round would show up as a mismatch.
    const int32_t base = 10 * round;
    for (ScriptObject* target : {object, subObject, dynamicObject})
      aotSetPropertyByNameAtom(methodEnv, byName, slotName, target,
                               makeIntAtom(base + (target == object      ? 1
                                                   : target == subObject ? 2
                                                                         : 3)));
    // The order alternates between slot and k and moves through three VTables, all on the single
    // index byName, so successive reads keep changing one half or both halves of the pair.
    const struct {
      ScriptObject* target;
      String* name;
      Atom expected;
    } reads[] = {
        {object, slotName, makeIntAtom(base + 1)},        {object, constName, makeIntAtom(5)},
        {subObject, slotName, makeIntAtom(base + 2)},     {subObject, constName, makeIntAtom(6)},
        {dynamicObject, slotName, makeIntAtom(base + 3)}, {dynamicObject, constName, makeIntAtom(7)},
    };
    for (const auto& r : reads) {
      EXPECT_EQ(aotGetPropertyByNameAtom(methodEnv, byName, r.name, r.target), r.expected);
      EXPECT_EQ(aotGetPropertyByNameAtomOnAtom(methodEnv, byName, r.name, r.target->asAtom()), r.expected);
    }
    // Comes after the reads, so the next round starts with the kept pairs for slot and k pushed
    // out and has to resolve them again.
    for (String* name : others)
      aotSetPropertyByNameAtom(methodEnv, byName, name, dynamicObject, makeIntAtom(base));
    for (String* name : others)
      EXPECT_EQ(aotGetPropertyByNameAtom(methodEnv, byName, name, dynamicObject), makeIntAtom(base));
    // others[0] was just found on the plain object, yet the sealed C has no such property. A
    // binding taken over from the other VTable would hide this error.
    EXPECT_EQ(raisedBy([&] { aotGetPropertyByNameAtom(methodEnv, byName, others[0], object); }).id, 1069);
  }
  EXPECT_EQ(read(object, "slot"), makeIntAtom(21));
  EXPECT_EQ(read(dynamicObject, "slot"), makeIntAtom(23));
}

// A kept pair answers for its own VTable and name only: the set a read
// looks in holding the same name for another VTable and another name for
// the same VTable (both with the constant's binding) is a miss, and the read
// finds the slot.
TEST_F(AotPropertyHelpersTest, RuntimeNameBindingsMatchBothVTableAndName) {
  // The constant holds 5 and slot holds 4, so the final read tells by its number which binding was
  // used.
  aotInitPropertyInt(ctorEnv, k, object, 5);
  aotSetPropertyByNameAtom(methodEnv, byName, fresh("slot"), object, makeIntAtom(4));
  AotNameEntry* entry = aotNameEntry(methodEnv, byName);
  // The table of kept names exists by now because the by-name write above has gone through this
  // entry. Without it the code below would dereference null, hence an assertion that stops the
  // test.
  ASSERT_NE(entry->runtimeNames, nullptr);
  // The interned String is needed here, not a fresh one: the kept pairs compare names as interned
  // pointers, and the set is chosen from the VTable and that name.
  String* slotName = core->internLatin1("slot");
  String* constName = core->internLatin1("k");
  const Multiname kName = publicName("k");
  const Binding constant = top->lookupBinding(classT, &kName);
  AotRuntimeNameBindings::Slot* set = entry->runtimeNames->setOf(object->vtable, slotName);
  // Both slots of the set are overwritten with near matches: the first has the right name and the
  // wrong VTable, the second the right VTable and the wrong name. If either were accepted, the
  // read would return the constant's 5 instead of 4.
  set[0] = {subObject->vtable, slotName, constant};
  set[1] = {object->vtable, constName, constant};
  EXPECT_EQ(aotGetPropertyByNameAtom(methodEnv, byName, fresh("slot"), object), makeIntAtom(4));
  // After the miss, the newly resolved pair is expected in the first position of the set, in place
  // of the planted one.
  set = entry->runtimeNames->setOf(object->vtable, slotName);
  EXPECT_EQ(set[0].vtable, object->vtable);
  EXPECT_EQ(set[0].name, slotName);
}

TEST_F(AotPropertyHelpersTest, NullRuntimeNameNamesNull) {
  // The null name is turned into the text "null" and written as a dynamic property, so the read by
  // the ordinary name finds 8, and a delete with a null name removes that same property.
  aotSetPropertyByNameAtomOnAtom(methodEnv, byName, nullptr, dynamicObject->asAtom(), makeIntAtom(8));
  EXPECT_EQ(read(dynamicObject, "null"), makeIntAtom(8));
  EXPECT_EQ(aotGetPropertyByNameAtom(methodEnv, byName, nullptr, dynamicObject), makeIntAtom(8));
  EXPECT_EQ(aotDeletePropertyByName(methodEnv, byName, nullptr, dynamicObject->asAtom()), 1);
  EXPECT_EQ(read(dynamicObject, "null"), kUndefinedAtom);
}

TEST_F(AotPropertyHelpersTest, InitPropertyWritesAConstantOnlyFromItsDeclaringInitializer) {
  aotInitPropertyInt(ctorEnv, k, object, 5);
  EXPECT_EQ(read(object, "k"), makeIntAtom(5));
  // The rule has two halves: the operation must be an init, and the caller must be the initializer
  // of the class that declares k. The first two rows and the last fail on the caller, the third on
  // the operation although its caller is C's constructor.
  const struct {
    const char* what;
    std::function<void()> write;
  } refused[] = {
      {"init from another method", [&] { aotInitPropertyInt(methodEnv, k, object, 6); }},
      {"init Number from another method", [&] { aotInitPropertyNumber(methodEnv, k, object, 6.5); }},
      {"set from the constructor", [&] { aotSetPropertyInt(ctorEnv, k, object, 7); }},
      {"init from a subclass constructor",
       [&] { aotInitPropertyInt(subObject->vtable->init, k, object, 8); }},
  };
  for (const auto& c : refused) {
    const Raised r = raisedBy(c.write);
    EXPECT_EQ(r.errorClass, ErrorClass::kReferenceError) << c.what;
    EXPECT_EQ(r.id, 1074) << c.what;
    EXPECT_EQ(r.arg1, "k") << c.what;
    // The old value must survive, so the check has to come before the store and not after it.
    EXPECT_EQ(read(object, "k"), makeIntAtom(5)) << c.what;
  }
  // The declaring class's constructor initialises the constant on a
  // subclass instance too; the subclass's own constructor may not.
  aotInitPropertyInt(ctorEnv, k, subObject, 9);
  EXPECT_EQ(read(subObject, "k"), makeIntAtom(9));
  // The receiver is a real D and the caller is D's own constructor, but k is declared by C, so the
  // write is refused and the 9 stays.
  EXPECT_EQ(raisedBy([&] { aotInitPropertyInt(subObject->vtable->init, k, subObject, 10); }).id, 1074);
  EXPECT_EQ(read(subObject, "k"), makeIntAtom(9));
  // Anything but a constant is initialised as it is set.
  aotInitPropertyString(methodEnv, v, object, core->internLatin1("s"));
  EXPECT_EQ(read(object, "slot"), str("s"));
  // On a dynamic receiver init creates the property, as a set would; the same name on the sealed
  // object raises the write error 1056.
  aotInitPropertyAtom(methodEnv, missing, dynamicObject, kTrueAtom);
  EXPECT_EQ(read(dynamicObject, "missing"), kTrueAtom);
  EXPECT_EQ(raisedBy([&] { aotInitPropertyAtom(methodEnv, missing, object, kTrueAtom); }).id, 1056);
}

TEST_F(AotPropertyHelpersTest, DeleteByRuntimeName) {
  aotSetPropertyByNameAtom(methodEnv, byName, fresh("p"), dynamicObject, kTrueAtom);
  EXPECT_EQ(read(dynamicObject, "p"), kTrueAtom);
  // The result 1 means the property is gone; the following read confirms it by giving undefined,
  // since a dynamic object does not raise for an unknown name.
  EXPECT_EQ(aotDeletePropertyByName(methodEnv, byName, fresh("p"), dynamicObject->asAtom()), 1);
  EXPECT_EQ(read(dynamicObject, "p"), kUndefinedAtom);
  EXPECT_EQ(aotDeletePropertyByName(methodEnv, byName, fresh("slot"), object->asAtom()), 0);  // bound: kept
  // A String value is neither null nor undefined, so it passes the receiver check and fails later,
  // with a ReferenceError instead of the TypeError those receivers give.
  const Raised primitive =
      raisedBy([&] { aotDeletePropertyByName(methodEnv, byName, fresh("slot"), str("abc")); });
  EXPECT_EQ(primitive.errorClass, ErrorClass::kReferenceError);
  EXPECT_EQ(primitive.id, 1120);
}

// ---- every entry point of the generated lists ----

class AotPropertyEntryPointsTest : public AotPropertyHelpersTest {
 protected:
  // String and Namespace receivers read slot from their class's prototype.
  void SetUp() override {
    // The base has to run first: it creates the core classes whose prototypes are filled here.
    AotPropertyHelpersTest::SetUp();
    for (CoreClassKind kind : {kStringCoreClass, kNamespaceCoreClass}) {
      top->coreClass(kind)->prototypePtr()->setAtomProperty(str("slot"), makeIntAtom(2));
    }
  }
  // which: 0 a usable receiver, 1 a null one, 2 undefined (atoms) or null.
  template <Kind R>
  AotValueNativeT<R> receiver(int which) {
    // Pointer receivers have no undefined, so for them 1 and 2 both mean null; only the atom form
    // tells the two apart.
    if constexpr (R == Kind::kAtom)
      return which == 0 ? object->asAtom() : which == 1 ? kNullObjectAtom : kUndefinedAtom;
    else if constexpr (R == Kind::kObject) return which == 0 ? object : nullptr;
    else if constexpr (R == Kind::kString) return which == 0 ? core->internLatin1("abc") : nullptr;
    else return which == 0 ? core->publicNamespace() : nullptr;
  }
  template <Kind V>
  AotValueNativeT<V> value() {
    // The values are picked by static type so that each matches the helper's native parameter.
    // 0xFFFFFFFF is too large for an integer atom and so takes the double path when stored.
    if constexpr (V == Kind::kAtom) return makeIntAtom(3);
    else if constexpr (V == Kind::kObject) return dynamicObject;
    else if constexpr (V == Kind::kString) return core->internLatin1("s");
    else if constexpr (V == Kind::kInt) return -7;
    else if constexpr (V == Kind::kUint) return 0xFFFFFFFFu;
    else if constexpr (V == Kind::kNumber) return 2.5;
    else return 1;
  }
  // Calls fn with the name arguments of its form.
  template <AotNameForm N, class Fn, class... Rest>
  auto call(Fn fn, Rest... rest) {
    // The calling environment is fixed and only the name arguments vary. The namespace form passes
    // a real namespace, so a null receiver gives 1009 and not the namespace error 1080.
    if constexpr (N == AotNameForm::kIndex) return fn(methodEnv, v, rest...);
    else if constexpr (N == AotNameForm::kByName) return fn(methodEnv, byName, fresh("slot"), rest...);
    else return fn(methodEnv, byNamespace, core->publicNamespace(), rest...);
  }
  template <Kind R, AotNameForm N, class Fn>
  std::string runGet(Fn fn, int which) {
    // Every run starts from integer 9, so a twin and its original see the same state. In the
    // Object form the 9 comes back as a meaningless pointer, which is printed but never
    // dereferenced.
    aotSetPropertyAtom(methodEnv, v, object, makeIntAtom(9));
    return describedOutcome([&] { return call<N>(fn, receiver<R>(which)); });
  }
  template <Kind R, AotNameForm N, Kind V, class Fn>
  std::string runSet(Fn fn, int which) {
    aotSetPropertyAtom(methodEnv, v, object, kUndefinedAtom);
    return describedOutcome([&] {
      // The outcome is read from object whatever the receiver was, which gives every setter a
      // comparable result. If the call raises, the read is skipped and the error id is the
      // outcome.
      call<N>(fn, receiver<R>(which), value<V>());
      return read(object, "slot");
    });
  }

  // One row per generated function. sameAs names the function it must behave like and equals name
  // when the function is itself the original.
  struct Entry {
    std::string_view name;
    std::string_view sameAs;
    AotFunction address;
    std::function<std::string(int)> run;
    std::function<std::string(int)> runOriginal;
  };
};

// The static_assert stops the build if a twin's signature differs from its original's, as both are
// called with the same arguments. The trailing comma lets the generated list expand straight into
// the initializer of the vector.
#define GET_ENTRY(fn, rk, nf, vk, same)                                                    \
  Entry{#fn, #same, reinterpret_cast<AotFunction>(&fn),                                    \
        [this](int which) { return runGet<Kind::k##rk, AotNameForm::k##nf>(&fn, which); }, \
        [this](int which) {                                                                \
          static_assert(std::is_same_v<decltype(fn), decltype(same)>);                     \
          return runGet<Kind::k##rk, AotNameForm::k##nf>(&same, which);                    \
        }},
#define SET_ENTRY(fn, op, rk, nf, vk, same)                                                             \
  Entry{#fn, #same, reinterpret_cast<AotFunction>(&fn),                                                 \
        [this](int which) { return runSet<Kind::k##rk, AotNameForm::k##nf, Kind::k##vk>(&fn, which); }, \
        [this](int which) {                                                                             \
          static_assert(std::is_same_v<decltype(fn), decltype(same)>);                                  \
          return runSet<Kind::k##rk, AotNameForm::k##nf, Kind::k##vk>(&same, which);                    \
        }},

TEST_F(AotPropertyEntryPointsTest, EveryEntryPointExistsAndEveryTwinBehavesLikeItsOriginal) {
  const std::vector<Entry> entries = {AOT_GET_PROPERTY_HELPERS(GET_ENTRY)
                                          AOT_SET_PROPERTY_HELPERS(SET_ENTRY)};
  // Ties the test to the size of the generated lists, 20 getters and 32 setters: adding or
  // removing a helper must be matched here.
  EXPECT_EQ(entries.size(), 20u + 32u);
  std::set<AotFunction> addresses;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_NE(e.address, nullptr);
    addresses.insert(e.address);
    const std::string usable = e.run(0);
    // Receiver 0 must work for every helper; any text that does not begin with "error" is
    // accepted, since the values differ by form.
    EXPECT_EQ(usable.rfind("error", 0), std::string::npos) << usable;
    EXPECT_EQ(e.run(1), "error 1009");
    // An original has nothing to be compared with, so only its own two checks above apply.
    if (e.name == e.sameAs) continue;
    for (int which : {0, 1, 2}) EXPECT_EQ(e.run(which), e.runOriginal(which)) << "receiver " << which;
  }
  // A set drops duplicates, so the sizes match only if no two entry points share an address.
  // Making a twin a mere alias, or letting the linker fold identical functions, would fail here.
  EXPECT_EQ(addresses.size(), entries.size());  // each a function of its own
}

}  // namespace
}  // namespace velmora::test
