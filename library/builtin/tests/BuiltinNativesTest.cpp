// The builtin natives through their thunks, on a core started with the real
// builtin block: defaults filled from the block's optional values, rest
// arguments in place, the natives that do their work in the thunk, a native
// without a table row, the class creators and the Error subclasses, and the
// consistency of the tables with the parsed block.
#include "library/builtin/BuiltinBlockTables.h"
#include "base/MathUtils.h"
#include "library/builtin/builtinAbc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/builtins/BuiltinClassCreators.h"
#include "vm/builtins/DateText.h"
#include "vm/builtins/NativeThunks.h"
#include "vm/builtins/VectorClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/DebuggerCore.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "vm/e4x/QNameClass.h"
#include "vm/e4x/XMLClass.h"

namespace velmora::test {
namespace {

namespace b = abc::builtin;
namespace m = abc::builtin::method;

using base::kInfinity;
using base::kNaN;

// A core with the real builtin block and a top level over it. With the
// debug switch the core has a debugger (message texts, creation traces).
class BuiltinNativesTest : public CoreTest, public AbcParts {
 protected:
  // The block is not put in the runtime's options here: start() loads it, so that a test can
  // choose the debug switch.
  BuiltinNativesTest() : AbcParts(runtime) {}
  // Replaces the core, so pointers taken from the earlier one, such as interned strings and class
  // objects, must not be used after a second call. SetUp calls it with the switch off, and tests
  // that need the debugger call it again.
  void start(bool debugger) {
    delete core;
    // The core's type is the same for both settings. The switch acts through the second argument
    // of initBuiltinPool.
    core = new DebuggerCore(gc);
    // The error classes cannot be made before the block's scripts run:
    // errors are raised as their text.
    core->errorsAsText = true;
    // On a second start this would still point to the deleted core's top level. preparePool takes
    // it by reference and puts the new one there.
    top = nullptr;
    core->setConsoleStream(&console);
    // The pool must exist before preparePool can be given it. preparePool sets the scripts up
    // without running their initializers, so no class objects exist yet and the tests make those
    // they need through the class creators.
    const std::string error = thrown([&] {
      core->initBuiltinPool(abc::builtin::blockTables(), debugger ? 1 : 0);
      preparePool(core, core->builtinPool(), nullptr, top, nullptr);
    });
    // A fatal failure leaves start() before pool is set for the new core. When that happens under
    // SetUp, gtest does not run the test body.
    ASSERT_EQ(error, "") << console.out;
    pool = core->builtinPool();
    root.emplace(gc, kept.data(), kept.size() * sizeof(void*));
  }
  // The base comes first because start() uses its collector, and the reserve comes before start()
  // because the root is given the buffer's address.
  void SetUp() override {
    CoreTest::SetUp();
    kept.reserve(64);
    start(false);
  }
  // The root was made with the collector, so it goes before the base class takes its own state
  // down.
  void TearDown() override {
    root.reset();
    CoreTest::TearDown();
  }
  void keep(void* p) {
    // The root holds the buffer's address, and a push beyond the capacity would move the buffer. A
    // native call takes three of the 64 places, or four when envOf makes an empty scope type
    // chain, so sixteen calls of the larger kind fill it.
    ASSERT_LT(kept.size(), kept.capacity());
    kept.push_back(p);
  }

  // An environment of the method in a scope of its declaring traits.
  MethodEnv* envOf(uint32_t method) {
    // The environment is put together by hand: a vtable for the declaring traits, a scope over
    // that vtable, then the environment in that scope. The vtable is not resolved, which is enough
    // to enter the native itself.
    MethodInfo* info = pool->methods[method];
    Traits* declaring = info->declaringTraits();
    VTable* vtable = VTable::create(gc, declaring, nullptr, top);
    // Traits that have no declaring scope recorded get an empty chain, since the scope below is
    // created from a type chain.
    const ScopeTypeChain* types = declaring->declaringScope;
    if (!types) {
      ScopeTypeChain* empty = ScopeTypeChain::createEmpty(gc, declaring);
      keep(empty);
      types = empty;
    }
    ScopeChain* scope = ScopeChain::create(gc, vtable, top->abcEnv(), types, nullptr, nullptr);
    MethodEnv* env = MethodEnv::create(gc, info, scope);
    keep(vtable);
    keep(scope);
    keep(env);
    return env;
  }

  // Calls the method's native entry with the receiver and argument slots.
  ArgumentSlot callNative(uint32_t method, ArgumentSlot receiver, std::vector<ArgumentSlot> args = {}) {
    MethodEnv* env = envOf(method);
    // Slot 0 is the receiver and the arguments follow, but the count given to the thunk leaves the
    // receiver out. For substring(3, 1) on "hello" the area has three slots and the count is 2.
    // From the count the thunk sees which arguments are missing and need defaults.
    std::vector<ArgumentSlot> area{receiver};
    area.insert(area.end(), args.begin(), args.end());
    // The thunk is entered directly, with no coercion by a caller, so each slot must already have
    // the form the parameter declares: a raw double, integer or pointer for a typed one, an atom
    // for an untyped or rest one.
    return pool->methods[method]->nativeThunk()(env, int32_t(args.size()), area.data());
  }
  double callNumber(uint32_t method, ArgumentSlot receiver, std::vector<ArgumentSlot> args = {}) {
    // Fits natives that return Number. An int result is read with argumentSlotToInt instead, since
    // the slot's bits mean something else there.
    return argumentSlotToDouble(callNative(method, receiver, std::move(args)));
  }
  std::string callString(uint32_t method, ArgumentSlot receiver, std::vector<ArgumentSlot> args = {}) {
    // The slot is read as a plain String pointer, not as an atom. A native that returns an atom,
    // such as QName's uri getter, has to be unwrapped by the test.
    return text(reinterpret_cast<String*>(argumentSlotToWord(callNative(method, receiver, std::move(args)))));
  }

  // These build slots for typed parameters. They add no atom tag, so a rest argument must be
  // wrapped from an atom instead, as makeIntAtom does for an integer.
  static ArgumentSlot number(double d) { return argumentSlotFromDouble(d); }
  static ArgumentSlot integer(int32_t i) { return argumentSlotFromInt(i); }
  static ArgumentSlot pointer(const void* p) { return argumentSlotFromWord(reinterpret_cast<uintptr_t>(p)); }
  ArgumentSlot string(const char* s) { return pointer(core->internLatin1(s)); }

  // A class side's vtable linked to its instance side's.
  VTable* classVTable(uint32_t classId, VTable* ivtable = nullptr) {
    // The pool's class list holds the class sides, and the instance side is reached through
    // itraits.
    Traits* ctraits = pool->classes[classId];
    // Callers pass an instance vtable when it must be resolved or be the top level's own.
    // Otherwise a bare one without a base is made.
    if (!ivtable) ivtable = VTable::create(gc, ctraits->itraits, nullptr, top);
    VTable* cvtable = VTable::create(gc, ctraits, nullptr, top);
    // A creator receives the class vtable alone, so this link is its way to the instance vtable
    // and has to be set before the creator runs.
    cvtable->ivtable = ivtable;
    keep(ivtable);
    keep(cvtable);
    return cvtable;
  }
  // The class object of native type C whose instance vtable is resolved.
  template <class C>
  C* makeResolvedClass(uint32_t classId) {
    Traits* itraits = pool->classes[classId]->itraits;
    // The base is Object's instance vtable, unlike the bare vtable that classVTable makes by
    // default.
    VTable* ivtable = VTable::create(gc, itraits, top->objectInstanceVTable(), top);
    ScopeTypeChain* types = ScopeTypeChain::createEmpty(gc, itraits);
    keep(types);
    ScopeChain* scope = ScopeChain::create(gc, ivtable, top->abcEnv(), types, nullptr, nullptr);
    keep(scope);
    // Resolving needs a scope built on this same vtable, and it comes before the creator so that
    // instances of the class can have their methods called, such as the length getter used by the
    // array and vector natives.
    ivtable->resolve(scope);
    // The cast is unchecked: C must be the native type that belongs to classId.
    auto* made = static_cast<C*>(nativeClassCreator<C>(classVTable(classId, ivtable)));
    keep(made);
    return made;
  }
  ClassClosure* makeObjectClass() {
    // The top level's own Object vtable is used, so plain objects made from that vtable are
    // instances of this class. The creator also registers the class with the top level, so tests
    // call this before creators that need Object's prototype.
    ClassClosure* made =
        nativeClassCreator<ObjectClass>(classVTable(kObjectClassId, top->objectInstanceVTable()));
    keep(made);
    return made;
  }

  Toplevel* top = nullptr;
  PoolObject* pool = nullptr;
  std::vector<void*> kept;
  // Declared after the vector it points into, so it is destroyed first.
  std::optional<gc::GCRoot> root;
};

// ---- defaults and rest arguments through the thunks ----

TEST_F(BuiltinNativesTest, SliceAndSubstringTakeTheirDefaultsFromTheBlock) {
  struct Case {
    uint32_t method;
    std::vector<ArgumentSlot> args;
    const char* expected;
  };
  // The AS3 forms take doubles, and the underscored ones are given integers. Negative positions
  // count from the end: slice(-2) starts at 5 - 2 = 3 and gives "lo", and (-3, -1) covers
  // positions 2 and 3, "ll". With (3, 1) slice is empty while substring swaps the ends and gives
  // "el". NaN counts as 0.
  const Case cases[] = {
      {m::String_AS3_slice, {}, "hello"},  // 0 and 2147483647.0
      {m::String_AS3_slice, {number(1)}, "ello"},
      {m::String_AS3_slice, {number(-2)}, "lo"},
      {m::String_AS3_slice, {number(3), number(1)}, ""},
      {m::String_AS3_slice, {number(kNaN), number(-kInfinity)}, ""},
      {m::String__slice, {}, "hello"},
      {m::String__slice, {integer(-3), integer(-1)}, "ll"},
      {m::String_AS3_substring, {number(3), number(1)}, "el"},
      {m::String__substring, {integer(2)}, "llo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(callString(c.method, string("hello"), c.args), c.expected) << "method " << c.method;
  }
}

TEST_F(BuiltinNativesTest, ParseIntReadsNullAsTextAndDefaultsToNaNAndRadixZero) {
  EXPECT_TRUE(std::isnan(callNumber(m::parseInt, 0)));  // parses "NaN"
  EXPECT_EQ(callNumber(m::parseInt, 0, {string("0x1F")}), 31.0) << "radix 0 reads the prefix";
  // n, u, l and l are the digits 23, 30, 21 and 21, so the value is 23 * 46656 + 30 * 1296 + 21 *
  // 36 + 21 = 1112745.
  EXPECT_EQ(callNumber(m::parseInt, 0, {pointer(nullptr), integer(36)}), 1112745.0) << "\"null\" in base 36";
  // With the default radix the text "null" is read as decimal and does not begin with a digit.
  EXPECT_TRUE(std::isnan(callNumber(m::parseInt, 0, {pointer(nullptr)})));
  // Parsing stops at the x, and 2.5e1 is 25.
  EXPECT_EQ(callNumber(m::parseFloat, 0, {string("2.5e1x")}), 25.0);
  EXPECT_TRUE(std::isnan(callNumber(m::parseFloat, 0)));
  EXPECT_EQ(callNative(m::isNaN, 0), 1u) << "the default is NaN";
  EXPECT_EQ(callNative(m::isFinite, 0, {number(1)}), 1u);
}

// An untyped parameter's declared default reaches its handler as the atom:
// the name "*" of the XML and XMLList filters, undefined for a bare default.
TEST_F(BuiltinNativesTest, UntypedParametersTakeTheirDefaultsAsAtoms) {
  // The expected default is compared as an atom, which works because equal interned strings are
  // one String.
  const Atom any = core->internLatin1("*")->asAtom();
  for (uint32_t method :
       {m::XML_AS3_descendants, m::XML_AS3_elements, m::XML_AS3_processingInstructions,
        m::XMLList_AS3_descendants, m::XMLList_AS3_elements, m::XMLList_AS3_processingInstructions}) {
    // Parameters count from 1, as in the parsed signature. The environment is passed because the
    // default is found through its method.
    EXPECT_EQ(NativeValue<Atom>::fromDefault(nativeDefaultAtom(envOf(method), 1)), any)
        << "method " << method;
  }
  EXPECT_EQ(nativeDefaultAtom(envOf(m::XML_AS3_hasOwnProperty), 1), kUndefinedAtom);
}

TEST_F(BuiltinNativesTest, GlobalTextCodersTakeTheirDefaultsAndNameTheirFunctionInErrors) {
  EXPECT_EQ(callString(m::escape, 0), "undefined");
  EXPECT_EQ(callString(m::escape, 0, {string("a b")}), "a%20b");
  // A null string is read as the text "null", while a missing argument takes the declared default,
  // "undefined" for escape above.
  EXPECT_EQ(callString(m::unescape, 0, {pointer(nullptr)}), "null");
  EXPECT_EQ(callString(m::encodeURIComponent, 0, {string("a/b")}), "a%2Fb");
  // %3B stands for a semicolon, which decodeURI leaves escaped because it is a reserved character.
  // %41 is a plain A and is decoded.
  EXPECT_EQ(callString(m::decodeURI, 0, {string("%3B%41")}), "%3BA");
  // A colon is not allowed in an unqualified XML name, while an underscore may begin one and a dot
  // may follow.
  EXPECT_EQ(callNative(m::isXMLName, 0, {argumentSlotFromWord(core->internLatin1("a:b")->asAtom())}), 0u);
  EXPECT_EQ(callNative(m::isXMLName, 0, {argumentSlotFromWord(core->internLatin1("_a.b")->asAtom())}), 1u);
  // The message text needs the debugger. The strings for the error cases are made after this line
  // because they must belong to the new core.
  start(true);
  // A high surrogate with no low one after it has no UTF-8 form, so neither encoder can write it.
  String* lone = String::createUtf16(core, u"\xD800");
  keep(lone);
  const ArgumentSlot loneSurrogate = pointer(lone);
  // The byte E2 opens a sequence of three bytes, and two are given.
  const ArgumentSlot cutShort = string("%E2%82");
  struct Case {
    uint32_t method;
    const char* name;
    ArgumentSlot text;
  } cases[] = {{m::encodeURI, "encodeURI", loneSurrogate},
               {m::encodeURIComponent, "encodeURIComponent", loneSurrogate},
               {m::decodeURI, "decodeURI", cutShort},
               {m::decodeURIComponent, "decodeURIComponent", cutShort}};
  for (const Case& c : cases) {
    EXPECT_EQ(thrown([&] { callNative(c.method, 0, {c.text}); }),
              std::string("URIError: Error #1052: Invalid URI passed to ") + c.name + " function.");
  }
}

TEST_F(BuiltinNativesTest, QualifiedClassNamesOfValuesAndClasses) {
  ScriptObject* plain = ScriptObject::createPlain(top->objectInstanceVTable(), nullptr);
  keep(plain);
  ClassClosure* objectClass = makeObjectClass();
  // Both null atoms have the name "null". Numbers are named by how they are held: the integer atom
  // 5 is int, the boxed 1.5 is Number. Object has no superclass, so its two rows expect none.
  const struct {
    Atom value;
    const char* name;
    const char* superclass;
  } cases[] = {
      {kUndefinedAtom, "void", "(null)"},
      {kNullObjectAtom, "null", "(null)"},
      {kNullStringAtom, "null", "(null)"},
      {makeIntAtom(5), "int", "Object"},
      {core->allocDouble(1.5), "Number", "Object"},
      {core->internLatin1("text")->asAtom(), "String", "Object"},
      {plain->asAtom(), "Object", "(null)"},
      {objectClass->asAtom(), "Object", "(null)"},  // a class names its instances' type
  };
  for (const auto& c : cases) {
    EXPECT_EQ(callString(m::getQualifiedClassName, 0, {argumentSlotFromWord(c.value)}), c.name) << c.name;
    EXPECT_EQ(callString(m::getQualifiedSuperclassName, 0, {argumentSlotFromWord(c.value)}), c.superclass)
        << c.name;
  }
}

TEST_F(BuiltinNativesTest, RestNativesWithoutArgumentsGetNoRestAtoms) {
  EXPECT_EQ(callString(m::String_static_AS3_fromCharCode, 0), "");
  // Negative infinity is the value that any number replaces in a maximum. Positive infinity does
  // the same for the minimum.
  EXPECT_EQ(callNumber(m::Math_static_max, 0), -kInfinity);
  EXPECT_EQ(callNumber(m::Math_static_min, 0), kInfinity);
}

// ---- the natives that work inside their thunks ----

TEST_F(BuiltinNativesTest, MathMaxAndMinTable) {
  struct Case {
    std::vector<ArgumentSlot> args;
    double max, min;
  };
  const Atom seven = core->internLatin1("7")->asAtom();
  // The first two arguments are raw doubles and later ones are atoms, so the string "7" is
  // converted to a number on the way. The rows with both zeros check that +0 counts as greater
  // than -0 in either order, and the last two put a NaN in a typed and in a rest position.
  const Case cases[] = {
      {{number(1)}, 1, 1},
      {{number(-0.0), number(0.0)}, 0.0, -0.0},
      {{number(0.0), number(-0.0)}, 0.0, -0.0},
      {{number(1), number(2), seven}, 7, 1},
      {{number(0.0), number(0.0), makeIntAtom(0)}, 0.0, 0.0},
      {{number(3), number(kNaN)}, kNaN, kNaN},
      {{number(3), number(4), core->nanAtom()}, kNaN, kNaN},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const double max = callNumber(m::Math_static_max, 0, cases[i].args);
    const double min = callNumber(m::Math_static_min, 0, cases[i].args);
    // NaN is unequal to itself, so its presence is compared first and the value checks are skipped
    // for it.
    EXPECT_EQ(std::isnan(max), std::isnan(cases[i].max)) << "case " << i;
    EXPECT_EQ(std::isnan(min), std::isnan(cases[i].min)) << "case " << i;
    if (std::isnan(max)) continue;
    EXPECT_EQ(max, cases[i].max) << "case " << i;
    // 0.0 == -0.0 holds, so the sign of a zero has to be compared apart from its value.
    EXPECT_EQ(std::signbit(max), std::signbit(cases[i].max)) << "case " << i;
    EXPECT_EQ(min, cases[i].min) << "case " << i;
    EXPECT_EQ(std::signbit(min), std::signbit(cases[i].min)) << "case " << i;
  }
}

// An object whose conversion to a number throws stands in for a valueOf
// that must not run: after a NaN first argument nothing else is converted.
TEST_F(BuiltinNativesTest, MathMaxStopsAtANaNFirstArgumentBeforeConvertingTheRest) {
  ScriptObject* plain = ScriptObject::createPlain(top->objectInstanceVTable(), nullptr);
  keep(plain);
  const ArgumentSlot object = argumentSlotFromWord(plain->asAtom());
  // The control case: with no NaN before it the object is converted and raises. Without this, the
  // quiet call below would prove nothing.
  EXPECT_NE(thrown([&] {
              callNumber(m::Math_static_max, 0, {number(1), number(2), object});
            }),
            "")
      << "a later argument is converted when no NaN came first";
  // Starts as a number, so the NaN check at the end fails if the call did not store a result.
  double result = 0;
  EXPECT_EQ(thrown([&] {
              result = callNumber(m::Math_static_max, 0, {number(kNaN), number(2), object});
            }),
            "");
  EXPECT_TRUE(std::isnan(result));
}

TEST_F(BuiltinNativesTest, StringNativesInTheirThunks) {
  EXPECT_EQ(callString(m::String_static_AS3_fromCharCode, 0, {makeIntAtom(0x41), makeIntAtom(0x62)}), "Ab");
  // 0x10041 cut to 16 bits is 0x41, the letter A.
  String* low = reinterpret_cast<String*>(argumentSlotToWord(
      callNative(m::String_static_AS3_fromCharCode, 0, {argumentSlotFromWord(makeIntAtom(0x10041))})));
  EXPECT_EQ(text(low), "A") << "only the low 16 bits";
  EXPECT_EQ(low->length(), 1);
  // 0x100 is the first code that does not fit in eight bits, so the string must be a 16-bit one.
  String* wide = reinterpret_cast<String*>(argumentSlotToWord(
      callNative(m::String_static_AS3_fromCharCode, 0, {argumentSlotFromWord(makeIntAtom(0x100))})));
  EXPECT_FALSE(wide->is8Bit());
  EXPECT_EQ(wide->unitAt(0), 0x100u);

  EXPECT_EQ(callString(m::String__charAt, string("abc")), "a") << "index 0 by default";
  EXPECT_EQ(callString(m::String__charAt, string("abc"), {integer(-1)}), "");
  // Index 3 equals the length and is already outside. charAt answers with an empty string there,
  // charCodeAt with NaN.
  EXPECT_EQ(callString(m::String__charAt, string("abc"), {integer(3)}), "");
  EXPECT_EQ(callNumber(m::String__charCodeAt, string("abc"), {integer(1)}), 98.0);
  EXPECT_TRUE(std::isnan(callNumber(m::String__charCodeAt, string("abc"), {integer(3)})));
  EXPECT_EQ(argumentSlotToInt(callNative(m::String_AS3_localeCompare, string("a"))), 0);
  EXPECT_EQ(argumentSlotToInt(callNative(m::String_AS3_localeCompare, string(""))), 1);
  EXPECT_EQ(argumentSlotToInt(callNative(m::String_AS3_localeCompare, string("a"), {string("b")})), -1);
}

TEST_F(BuiltinNativesTest, IsPrototypeOfWalksTheDelegateChain) {
  ScriptObject* parent = ScriptObject::createPlain(top->objectInstanceVTable(), nullptr);
  ScriptObject* child = ScriptObject::createPlain(top->objectInstanceVTable(), parent);
  keep(parent);
  keep(child);
  // The native is static and takes both the object and the value as atoms, so the receiver slot is
  // 0.
  auto isPrototypeOf = [&](Atom o, Atom v) {
    return callNative(m::Object_static__isPrototypeOf, 0, {argumentSlotFromWord(o), argumentSlotFromWord(v)});
  };
  EXPECT_EQ(isPrototypeOf(parent->asAtom(), child->asAtom()), 1u);
  EXPECT_EQ(isPrototypeOf(child->asAtom(), parent->asAtom()), 0u);
  // Undefined and null have no delegate chain, and the answer is false, not an error.
  EXPECT_EQ(isPrototypeOf(parent->asAtom(), kUndefinedAtom), 0u);
  EXPECT_EQ(isPrototypeOf(parent->asAtom(), kNullObjectAtom), 0u);
}

TEST_F(BuiltinNativesTest, SetNotificationRefusesWhatIsNotAFunction) {
  ScriptObject* plain = ScriptObject::createPlain(top->objectInstanceVTable(), nullptr);
  keep(plain);
  const std::string error =
      thrown([&] { callNative(m::XML_AS3_setNotification, pointer(plain), {pointer(plain)}); });
  // The number stands alone because this core was started without the debug switch, which supplies
  // the message texts.
  EXPECT_EQ(error, "ArgumentError: Error #1508");
}

// ---- Array ----

TEST_F(BuiltinNativesTest, ArrayNativesRunThroughTheirThunks) {
  // The instance vtable is resolved: the natives call the length getter.
  ArrayClass* arrays = makeResolvedClass<ArrayClass>(kArrayClassId);
  ArrayObject* a = arrays->newArray(0);
  keep(a);
  auto word = [](Atom atom) { return argumentSlotFromWord(atom); };
  const Atom c = core->internLatin1("c")->asAtom();
  const Atom x = core->internLatin1("x")->asAtom();
  // The pushed values are rest arguments, so they are atoms. The result is the new length.
  EXPECT_EQ(callNative(m::Array_AS3_push, pointer(a), {word(c), word(makeIntAtom(1)), word(x)}), 3u);
  EXPECT_EQ(callNative(m::Array_get_length, pointer(a)), 3u);
  // The natives read the length through the class's getter.
  ArrayObject* none = arrays->newArray(0);
  keep(none);
  // The empty array means no compare function or options, so the elements are ordered by their
  // text: c, 1, x becomes 1, c, x. That puts c at index 1 for the search below.
  EXPECT_EQ(Atom(callNative(m::Array_static__sort, pointer(arrays), {word(a->asAtom()), pointer(none)})),
            a->asAtom());
  EXPECT_EQ(a->getUintProperty(0), makeIntAtom(1));
  EXPECT_EQ(a->getUintProperty(2), x);
  EXPECT_EQ(callNative(m::Array_static__indexOf, pointer(arrays), {word(a->asAtom()), word(c), integer(0)}),
            1u);
  // Shortening to 1 drops c and x, which leaves the 1 for pop to return.
  callNative(m::Array_set_length, pointer(a), {integer(1)});
  EXPECT_EQ(a->getLength(), 1u);
  EXPECT_EQ(Atom(callNative(m::Array_AS3_pop, pointer(a))), makeIntAtom(1));
}

// The Vector.<int> natives on the block's own traits; the statics read the
// vector's length through its getter, a native of the class.
TEST_F(BuiltinNativesTest, VectorNativesRunThroughTheirThunks) {
  makeResolvedClass<ArrayClass>(kArrayClassId);
  IntVectorClass* ints = makeResolvedClass<IntVectorClass>(kIntVectorClassId);
  // The creator registers the class with the top level as a core class.
  EXPECT_EQ(top->coreClass(kIntVectorCoreClass), ints);
  IntVectorObject* v = ints->newVector(0);
  keep(v);
  auto word = [](Atom atom) { return argumentSlotFromWord(atom); };
  // The element type is int, so 1.5 is stored as 1 and the sorted vector is 1, 2, 3.
  EXPECT_EQ(callNative(m::Vector_int_AS3_push, pointer(v),
                       {word(makeIntAtom(3)), word(core->doubleToAtom(1.5)), word(makeIntAtom(2))}),
            3u);
  EXPECT_EQ(callNative(m::Vector_int_get_length, pointer(v)), 3u);
  // Array's sort on the vector (its length through Vector$int/get length).
  ArrayObject* none = nullptr;
  EXPECT_EQ(Atom(callNative(m::Vector_int_static__sort, pointer(ints), {word(v->asAtom()), pointer(none)})),
            v->asAtom());
  EXPECT_EQ(v->elementAt(0), 1);
  EXPECT_EQ(v->elementAt(2), 3);
  callNative(m::Vector_int__reverse, pointer(v));
  EXPECT_EQ(v->elementAt(0), 3);
  // The arguments are position 1, nothing to insert, one element to delete, no source and offset
  // 0. From 3, 2, 1 this takes out the 2, and the pop below then returns 1.
  callNative(m::Vector_int__spliceHelper, pointer(v),
             {argumentSlotFromUint(1), argumentSlotFromUint(0), argumentSlotFromUint(1),
              word(kNullObjectAtom), integer(0)});
  EXPECT_EQ(v->getLength(), 2u);
  EXPECT_EQ(argumentSlotToInt(callNative(m::Vector_int_AS3_pop, pointer(v))), 1);
  callNative(m::Vector_int_set_fixed, pointer(v), {integer(1)});
  EXPECT_EQ(callNative(m::Vector_int_get_fixed, pointer(v)), 1u);
  // A fixed vector refuses a change of length, so the flag is cleared before the length is set.
  callNative(m::Vector_int_set_fixed, pointer(v), {integer(0)});
  // Only the 3 is left, so growing to 4 gives 3, 0, 0, 0: new int elements are zero.
  callNative(m::Vector_int_set_length, pointer(v), {argumentSlotFromUint(4)});
  EXPECT_EQ(v->getLength(), 4u);
  EXPECT_EQ(v->elementAt(3), 0);

  // An untyped vector sorts undefined last and keeps its length.
  ObjectVectorClass* objects = makeResolvedClass<ObjectVectorClass>(kObjectVectorClassId);
  ObjectVectorObject* any = objects->newVector(0);
  keep(any);
  callNative(m::Vector_object_AS3_push, pointer(any),
             {word(kUndefinedAtom), word(makeIntAtom(2)), word(makeIntAtom(1))});
  EXPECT_EQ(
      Atom(callNative(m::Vector_object_static__sort, pointer(objects), {word(any->asAtom()), pointer(none)})),
      any->asAtom());
  EXPECT_EQ(any->getLength(), 3u);
  EXPECT_EQ(any->elementAt(0), makeIntAtom(1));
  EXPECT_EQ(any->elementAt(1), makeIntAtom(2));
  EXPECT_EQ(any->elementAt(2), kUndefinedAtom);
}

// ---- binding ----

TEST_F(BuiltinNativesTest, ANativeWithoutATableRowIsRefused) {
  // A second binding is built by hand from the block's own tables, so the pool loaded by start()
  // stays as it is.
  AotBinding binding = aotBindingMake(core, &b::kDescriptor, b::kMethodCount, b::kClassCount);
  aotBindingFillClasses(binding, b::kNativeClasses);
  aotBindingFillMethods(binding, b::kNativeMethods);
  // The row is cleared after the fill, which would otherwise put it back, and before the parse,
  // which looks the rows up.
  binding.nativeMethods[m::Math_static_abs] = nullptr;
  // thrown() catches the error, so the release below runs whether or not the parse raises.
  const std::string error = thrown([&] { aotBindingParseStored(binding, core->builtinDomain()); });
  aotBindingRelease(binding);
  EXPECT_NE(error.find("1079"), std::string::npos) << error;
}

TEST_F(BuiltinNativesTest, NativeRowsEnterTheirThunks) {
  // A negative method number ends the table.
  for (const AotNativeMethodEntry* n = b::kNativeMethods; n->methodId >= 0; ++n) {
    const MethodEntry entry = pool->methods[uint32_t(n->methodId)]->nativeThunk();
    // A row whose native has no body is given the machine's no-code entry, not the adapter named
    // in the row.
    if (n->thunk == &aotNoBodyAdapter) {
      EXPECT_TRUE(MethodInfo::isNoCodeEntry(entry)) << "native #" << n->methodId;
    } else {
      EXPECT_EQ(entry, nativeThunkOfEntry(n)) << "native #" << n->methodId;
      EXPECT_FALSE(MethodInfo::isNoCodeEntry(entry)) << "native #" << n->methodId;
    }
  }
  // A native not written yet raises its error instead of running anything
  // (the first such row, whichever natives are written by now).
  for (const AotNativeMethodEntry* n = b::kNativeMethods; n->methodId >= 0; ++n) {
    if (n->thunk != &aotNoBodyAdapter) continue;
    EXPECT_NE(thrown([&] { callNative(uint32_t(n->methodId), 0); }), "") << "native #" << n->methodId;
    // One such row is enough. If every native has a body, the loop ends without a call.
    break;
  }
}

// ---- class creators ----

TEST_F(BuiltinNativesTest, MathHasNoPrototypeAndASeededGenerator) {
  auto* math = static_cast<MathClass*>(nativeClassCreator<MathClass>(classVTable(kMathClassId)));
  keep(math);
  EXPECT_EQ(math->prototypePtr(), nullptr);
  // The creator has already prepared the generator's state, before any explicit seed.
  EXPECT_EQ(math->randomState().feedbackMask, base::RandomState::kFeedbackMask);
  // Each class object has a generator of its own: the two are seeded alike and must then give
  // equal values step by step.
  auto* other = static_cast<MathClass*>(nativeClassCreator<MathClass>(classVTable(kMathClassId)));
  keep(other);
  math->seedRandom(12345);
  other->seedRandom(12345);
  for (int i = 0; i < 3; ++i) {
    const double r = callNumber(m::Math_static_random, pointer(math));
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
    EXPECT_EQ(r, callNumber(m::Math_static_random, pointer(other))) << "the same seed, the same sequence";
  }
  EXPECT_EQ(callNumber(m::Math_static_abs, pointer(math), {number(-0.0)}), 0.0);
  // The comparison above would accept -0 too, so the sign is checked here.
  EXPECT_FALSE(std::signbit(callNumber(m::Math_static_abs, pointer(math), {number(-0.0)})));
  EXPECT_EQ(callNumber(m::Math_static_pow, pointer(math), {number(2), number(10)}), 1024.0);
}

// ---- E4X: the XML settings and the QName accessors ----

TEST_F(BuiltinNativesTest, XMLSettingsAndQNameAccessorsThroughTheirThunks) {
  // The result is not used: the call registers Object's class with the top level before the XML
  // and QName creators run.
  makeObjectClass();
  auto* xml = static_cast<XMLClass*>(nativeClassCreator<XMLClass>(classVTable(kXmlClassId)));
  keep(xml);
  ASSERT_NE(xml->prototypePtr(), nullptr);
  // Each call keeps its environment alive, so the calls are few: each flag
  // read once set, then cleared through its setter.
  const struct {
    uint32_t get, set;
    uint8_t bit;
  } flags[] = {
      {m::XML_static_get_ignoreComments, m::XML_static_set_ignoreComments, XMLClass::kIgnoreComments},
      {m::XML_static_get_ignoreProcessingInstructions, m::XML_static_set_ignoreProcessingInstructions,
       XMLClass::kIgnoreProcessingInstructions},
      {m::XML_static_get_ignoreWhitespace, m::XML_static_set_ignoreWhitespace, XMLClass::kIgnoreWhitespace},
      {m::XML_static_get_prettyPrinting, m::XML_static_set_prettyPrinting, XMLClass::kPrettyPrinting}};
  for (const auto& f : flags) {
    // The getter is read before any setter runs, so this also checks that each setting is on by
    // default.
    EXPECT_EQ(argumentSlotToInt(callNative(f.get, pointer(xml))), 1) << "#" << f.get;
    callNative(f.set, pointer(xml), {integer(0)});
    // The bit is read from the object itself, so a getter and setter that agree on a wrong bit
    // would still be noticed.
    EXPECT_FALSE(xml->hasSetting(f.bit)) << "#" << f.set;
  }
  // With the four flags cleared nothing may be left, so no further bit is set by default.
  EXPECT_EQ(xml->settings(), 0);
  // A negative indent is stored and returned as given.
  callNative(m::XML_static_set_prettyIndent, pointer(xml), {integer(-5)});
  EXPECT_EQ(argumentSlotToInt(callNative(m::XML_static_get_prettyIndent, pointer(xml))), -5);

  auto* qname = static_cast<QNameClass*>(nativeClassCreator<QNameClass>(classVTable(kQNameClassId)));
  keep(qname);
  Namespace* ns = core->newNamespace(core->internLatin1("urn:q"));
  QNameObject* q = QNameObject::create(qname, ns, core->internLatin1("n")->asAtom(), false);
  keep(q);
  EXPECT_EQ(callString(m::QName_get_localName, pointer(q)), "n");
  // The uri comes back as an atom and is unwrapped first, while localName above returns a String
  // pointer.
  EXPECT_EQ(text(static_cast<String*>(atomPtr(argumentSlotToWord(callNative(m::QName_get_uri, pointer(q)))))),
            "urn:q");
}

TEST_F(BuiltinNativesTest, TypeErrorGetsAPlainPrototypeOverObjectsPrototype) {
  // Object's class must be registered first, since its prototype is what the new prototype
  // delegates to.
  ClassClosure* objectClass = makeObjectClass();
  ASSERT_EQ(top->objectClass(), objectClass) << "Object's creator registers it";
  ClassClosure* typeError = nativeClassCreator<errors::TypeErrorClass>(classVTable(kTypeErrorClassId));
  keep(typeError);
  ScriptObject* prototype = typeError->prototypePtr();
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->delegate, objectClass->prototypePtr()) << "not linked to Error's prototype";
  // The prototype is a plain object with Object's vtable, not an instance of TypeError.
  EXPECT_EQ(prototype->vtable, top->objectInstanceVTable());
}

class FreshErrorTest : public BuiltinNativesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FreshErrorTest, CreateInstanceGivesTheSubclassTypeWithNullFields) {
  if (GetParam()) {
    // SetUp has already started a core without the debugger. The root goes before the list it
    // points into, and clear() keeps the vector's capacity, so the places reserved in SetUp can be
    // used again.
    root.reset();
    kept.clear();
    start(true);
  }
  ClassClosure* objectClass = makeObjectClass();
  VTable* cvtable = classVTable(kTypeErrorClassId);
  ClassClosure* typeError = nativeClassCreator<errors::TypeErrorClass>(cvtable);
  keep(typeError);
  // This makes the object without running a constructor, which is why message, name and number
  // still have their empty values below.
  ScriptObject* made = typeError->createInstance(cvtable->ivtable, objectClass->prototypePtr());
  keep(made);
  // The cast checks the C++ type: an object of the general Error type would give null here.
  auto* error = dynamic_cast<errors::TypeErrorObject*>(made);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message(), kNullObjectAtom);
  EXPECT_EQ(error->name(), kNullObjectAtom);
  EXPECT_EQ(error->errorID(), 0);
  EXPECT_EQ(error->stackTrace() != nullptr, GetParam()) << "a trace only with the debug switch";
}

INSTANTIATE_TEST_SUITE_P(DebugSwitch, FreshErrorTest, ::testing::Bool());

// ---- Date ----

// Date's natives through their thunks, in a zone five hours west of UTC.
class DateNativesTest : public BuiltinNativesTest {
 protected:
  void SetUp() override {
    BuiltinNativesTest::SetUp();
    dateClass = static_cast<DateClass*>(nativeClassCreator<DateClass>(classVTable(kDateClassId)));
    keep(dateClass);
    // With no delegate the object finds no valueOf or toString, so converting it raises. Tests
    // pass it where an argument must be left unconverted.
    ScriptObject* plain = ScriptObject::createPlain(top->objectInstanceVTable(), nullptr);
    keep(plain);
    unconvertible = argumentSlotFromWord(plain->asAtom());
  }

  // 10957 days of 86400000 milliseconds: 30 years of 365 days and 7 leap days.
  static constexpr double kYear2000 = 946684800000.0;  // 2000-01-01T00:00:00Z
  // In this notation a positive number means hours west of UTC, and no daylight saving rule is
  // given, so the offset is the same all year.
  platform::test::ZoneScope zone{"EST5"};
  DateClass* dateClass = nullptr;
  ArgumentSlot unconvertible = 0;  // an object whose conversion raises
};

// Date.UTC's defaults come from the block and its rest arguments are never
// converted; Date.parse reads the value's text.
TEST_F(DateNativesTest, StaticsThroughTheirThunks) {
  // Date's prototype is itself a date, one without a valid time.
  auto* prototype = dynamic_cast<DateObject*>(dateClass->prototypePtr());
  ASSERT_NE(prototype, nullptr);
  EXPECT_TRUE(std::isnan(prototype->value()));
  const ArgumentSlot cls = pointer(dateClass);
  EXPECT_EQ(callNumber(m::Date_static_UTC, cls, {makeIntAtom(2000), makeIntAtom(0)}), kYear2000);
  // Seven arguments are declared and the eighth is a rest argument. Converting it would raise, so
  // the result shows that it was left alone.
  EXPECT_EQ(callNumber(m::Date_static_UTC, cls,
                       {makeIntAtom(2000), makeIntAtom(0), makeIntAtom(1), makeIntAtom(0), makeIntAtom(0),
                        makeIntAtom(0), makeIntAtom(0), unconvertible}),
            kYear2000);
  // A date reaches 100 million days either side of 1970, roughly 273,000 years, so the year 300000
  // is outside and gives NaN.
  EXPECT_TRUE(std::isnan(callNumber(m::Date_static_UTC, cls, {makeIntAtom(300000), makeIntAtom(0)})));
  EXPECT_EQ(callNumber(m::Date_static_parse, cls, {core->internLatin1("Jan 1 1970 UTC")->asAtom()}), 0);
  EXPECT_TRUE(std::isnan(callNumber(m::Date_static_parse, cls, {kNullObjectAtom}))) << "reads the text null";
}

// The getters, _get, _toString, _setTime and the setters' rest arguments
// (none: no atoms, the value kept).
TEST_F(DateNativesTest, InstanceNativesThroughTheirThunks) {
  DateObject* date = dateClass->newDate(kYear2000);
  keep(date);
  const ArgumentSlot self = pointer(date);
  EXPECT_EQ(callNumber(m::Date_AS3_valueOf, self), kYear2000);
  EXPECT_EQ(callNumber(m::Date_AS3_getUTCFullYear, self), 2000);
  // Midnight UTC is 19:00 on 31 December 1999 in this zone, so the local year, hour and day differ
  // from the UTC ones. The offset is UTC minus local time in minutes, 5 * 60 = 300.
  EXPECT_EQ(callNumber(m::Date_AS3_getFullYear, self), 1999);
  EXPECT_EQ(callNumber(m::Date_AS3_getHours, self), 19);
  EXPECT_EQ(callNumber(m::Date_AS3_getTimezoneOffset, self), 300);
  // Adding kLocalFields to a field's index picks the local field in place of the UTC one.
  EXPECT_EQ(callNumber(m::Date__get, self, {integer(kLocalFields + kDateDay)}), 31);
  EXPECT_EQ(callString(m::Date__toString, self, {integer(kDateTextUTC)}), "Sat Jan 1 00:00:00 2000 UTC");
  EXPECT_EQ(callString(m::Date__toString, self, {integer(kDateTextFull)}),
            "Fri Dec 31 19:00:00 GMT-0500 1999");
  EXPECT_EQ(callNumber(m::Date__setUTCHours, self), kYear2000);
  EXPECT_EQ(callNumber(m::Date__setUTCHours, self, {makeIntAtom(5), makeIntAtom(6)}),
            kYear2000 + 5 * 3600000 + 6 * 60000);
  // The date is at 05:06 UTC, which is 00:06 local on 1 January. Hour 23 makes it 23:06 local, and
  // five hours more is 04:06 UTC on 2 January: one day, 4 hours and 6 minutes after the start.
  EXPECT_EQ(callNumber(m::Date__setHours, self, {makeIntAtom(23)}),
            kYear2000 + 86400000 + 4 * 3600000 + 6 * 60000)
      << "local 23:06 of 1 January";
  // The fraction is cut off: 1.9 milliseconds becomes 1.
  EXPECT_EQ(callNumber(m::Date__setTime, self, {number(1.9)}), 1);
  // The NaN month settles the result, so the second argument is not converted and does not raise.
  // The date keeps the NaN, as getTime shows next.
  EXPECT_TRUE(std::isnan(callNumber(m::Date__setMonth, self, {core->nanAtom(), unconvertible})));
  EXPECT_TRUE(std::isnan(callNumber(m::Date_AS3_getTime, self)));
}

// ---- consistency of the tables with the block ----

TEST_F(BuiltinNativesTest, EveryCreatorsNativeSizeIsItsTraitsInstanceSize) {
  for (const AotNativeClassEntry* e = b::kNativeClasses; e->classId >= 0; ++e) {
    // A row may have no creator, and then there is no native type whose size could be compared.
    if (!e->creator) continue;
    Traits* ctraits = pool->classes[uint32_t(e->classId)];
    EXPECT_EQ(ctraits->nativeClassCreator, reinterpret_cast<NativeClassCreator>(e->creator))
        << "class " << e->classId;
    // Instances are laid out by the traits' size but used as the C++ type, so the two sizes must
    // agree or fields and slots would not line up.
    EXPECT_EQ(ctraits->sizeofInstance(), e->classSize) << "class " << e->classId;
    // Zero means that the row gives no instance size.
    if (e->instanceSize) {
      EXPECT_EQ(ctraits->itraits->sizeofInstance(), e->instanceSize) << "class " << e->classId;
    }
  }
}

// The native kind of a C++ parameter type and of a declared type.
template <class T>
constexpr AotNativeKind kindOf() {
  // The types are matched exactly and in this order, so Atom has to be a different type from the
  // three before it. There is no case for bool: a Boolean is passed as int32_t, which agrees with
  // kindOfTraits.
  if constexpr (std::is_same_v<T, int32_t>) return AotNativeKind::kInt;
  else if constexpr (std::is_same_v<T, uint32_t>) return AotNativeKind::kUint;
  else if constexpr (std::is_same_v<T, double>) return AotNativeKind::kNumber;
  else if constexpr (std::is_same_v<T, Atom>) return AotNativeKind::kAtom;
  else if constexpr (std::is_void_v<T>) return AotNativeKind::kVoid;
  else return AotNativeKind::kPointer;
}

AotNativeKind kindOfTraits(Traits* t, bool result) {
  // Null traits mean an untyped value, which travels as an atom, as does one declared Object.
  if (!t) return AotNativeKind::kAtom;
  switch (t->builtinType) {
    case kBuiltinBoolean:
    case kBuiltinInt:
      return AotNativeKind::kInt;
    case kBuiltinUint:
      return AotNativeKind::kUint;
    case kBuiltinNumber:
      return AotNativeKind::kNumber;
    case kBuiltinObject:
      return AotNativeKind::kAtom;
    case kBuiltinVoid:
      // As a result void means no value, while a parameter of that type still fills a slot and is
      // an atom.
      return result ? AotNativeKind::kVoid : AotNativeKind::kAtom;
    default:
      // Other types, such as String or Array, are passed as pointers to their C++ objects.
      return AotNativeKind::kPointer;
  }
}

struct NativeShape {
  AotNativeKind result;
  std::vector<AotNativeKind> params;
  bool rest;
};

// Left undefined, so a native whose function type does not match the form below fails to compile.
template <class F>
struct ShapeOf;
template <class R, class Receiver, class... P>
struct ShapeOf<R(MethodEnv*, Receiver, P...)> {
  // The environment and the receiver are not declared parameters and are left out. NativeParams
  // splits the others into the declared ones and a possible rest tail.
  static NativeShape get() {
    using Params = NativeParams<P...>;
    return get(std::make_index_sequence<std::tuple_size_v<typename Params::Declared>>{});
  }
  template <size_t... I>
  static NativeShape get(std::index_sequence<I...>) {
    using Declared = typename NativeParams<P...>::Declared;
    // The expansion gives one kind for each declared parameter, in order.
    return {kindOf<R>(), {kindOf<std::tuple_element_t<I, Declared>>()...}, NativeParams<P...>::kRest};
  }
};

TEST_F(BuiltinNativesTest, EveryNativeTypeMatchesTheParsedSignature) {
  uint32_t checked = 0;
  auto check = [&](uint32_t method, const NativeShape& shape) {
    MethodInfo* info = pool->methods[method];
    MethodSignatureRecord* ms = info->getMethodSignature(top);
    EXPECT_EQ(shape.result, kindOfTraits(ms->returnTraits, true)) << b::kDescriptor.methodNames[method];
    // Fatal, since the loop below indexes shape.params up to the parsed count. It leaves just the
    // lambda, and that native is then missing from the final count as well.
    ASSERT_EQ(int32_t(shape.params.size()), ms->paramCount) << b::kDescriptor.methodNames[method];
    for (int32_t i = 1; i <= ms->paramCount; ++i) {
      // The signature counts parameters from 1 and the shape from 0.
      EXPECT_EQ(shape.params[size_t(i - 1)], kindOfTraits(ms->paramTraits(i), false))
          << b::kDescriptor.methodNames[method] << " parameter " << i;
    }
    EXPECT_EQ(shape.rest, info->hasFlag(MethodInfo::NEED_REST)) << b::kDescriptor.methodNames[method];
    ++checked;
  };
// The generated list applies this macro to each native, so a shape is taken from the C++ type
// under the native's name and compared with the method of its number.
#define PLUMO_CHECK_NATIVE(id, name) check(id, ShapeOf<b::type::name>::get());
  PLUMO_ABC_BUILTIN_NATIVES(PLUMO_CHECK_NATIVE)
#undef PLUMO_CHECK_NATIVE
  EXPECT_EQ(checked, 293u);
}

}  // namespace
}  // namespace velmora::test
