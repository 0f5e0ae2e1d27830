// Boxed entry: each builtin type's unboxing of an argument and boxing of
// the same value as the result (one echoing native per type), the count
// rule with its message, and the scope rule.
#include "vm/abc/tests/AbcFixture.h"

#include <cmath>
#include <stdexcept>

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/tests/ArrayFixture.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

// A caller hands over atoms, the boxed entry unboxes them by the declared types, a native gets raw
// slots, and its raw result is boxed again by the declared return type. The natives here echo
// their first argument, so each result shows both conversions at once. SetUp makes the core's
// error hook throw a C++ value holding the error's id and arguments, and raised() turns that into
// something a test can compare. All environments hang off one owner type and one scope, because
// the entry also checks that the method's scope is the one its owner declares.
struct Raised {
  int32_t id;
  std::string args;  // the given arguments joined by "|"
};

// Slot 0 is the receiver, so the first declared argument is slot 1. The slot is returned as it
// came, without looking at its type.
ArgumentSlot echoFirst(MethodEnv*, int32_t, ArgumentSlot* args) { return args[1]; }

// A native that notes where the collector's stack memory stands while it
// runs, and throws when asked.
void* gTopInCall = nullptr;
bool gThrowInCall = false;
// The mark is taken before the throw, so the test can read it after either way out.
ArgumentSlot noteStackMemory(MethodEnv* env, int32_t, ArgumentSlot* args) {
  gTopInCall = env->core()->gc()->stackMemoryTop();
  if (gThrowInCall) throw std::runtime_error("callee");
  return args[1];
}

class BoxedEntryTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    // Throwing instead of returning stops the call at the point of the error, before any default
    // error object is raised.
    core->errorCatcher = [](AvmCore*, Toplevel*, ErrorClass, int32_t id, String* a, String* b, String* c) {
      std::string args;
      for (String* s : {a, b, c}) {
        if (s) args += (args.empty() ? "" : "|") + text(s);
      }
      throw Raised{id, args};
    };
    const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
    // These methods are added first and in table order, so method i echoes type i. indexOf relies
    // on this when its result is used as a method index.
    for (const char* name : kTypeNames) {
      const uint32_t type = block.qname(pub, name);
      block.method({.types = {type, type}, .name = block.string(std::string("echo") + name)});
    }
    // The first entry of types is the result and the other three are parameters. With one default
    // value the method takes two or three arguments.
    counted = block.method({.types = {0, 0, 0, 0},
                            .name = block.string("f"),
                            .flags = MethodInfo::HAS_OPTIONAL,
                            .options = {{block.integer(1), kConstantInt}}});
    // It has a single parameter but accepts any surplus, which lets a test pass hundreds of
    // arguments.
    loose =
        block.method({.types = {0, 0}, .name = block.string("h"), .flags = MethodInfo::IGNORE_EXTRA_ARGS});
    extra = block.method({.types = {0, 0, 0, 0},
                          .name = block.string("g"),
                          .flags = MethodInfo::HAS_OPTIONAL | MethodInfo::IGNORE_EXTRA_ARGS,
                          .options = {{block.integer(1), kConstantInt}}});
    pool = block.build(core);
    // The block names these types only in signatures. Each one is made here, entered in the pool
    // under its name, and entered in the core's builtin table under its code.
    for (uint32_t i = 0; i < kTypeCount; ++i) {
      types[i] = makeTraits(pool, kTypeNames[i], kTypeCodes[i]);
      pool->addNamedClass(types[i]->name(), types[i]->ns(), types[i]);
      core->builtinTraits().traits[kTypeCodes[i]] = types[i];
    }
    owner = makeTraits(pool, "Owner", kBuiltinOther);
    // The scope below is created from this same list, so environments made with it match what the
    // owner declares.
    owner->declaringScope = ScopeTypeChain::createEmpty(gc, owner);
    VTable* vtable = VTable::create(gc, owner, nullptr, toplevel);
    scope = ScopeChain::create(gc, vtable, nullptr, owner->declaringScope, nullptr, nullptr);
    keep = {owner->declaringScope, vtable, scope};
    // Reserving comes before data() is read: later additions up to 16 entries then leave the array
    // in place, and the rooted address stays valid.
    keep.reserve(16);  // the root below covers the data as it stands
    root.emplace(gc, keep.data(), keep.size() * sizeof(void*));
  }
  void TearDown() override {
    // The root refers to the collector, so it goes before the base fixture is torn down.
    root.reset();
    AbcTest::TearDown();
  }

  // The native is set and the method bound to the owner before the environment is made. A test
  // that needs another native does these steps itself.
  MethodEnv* envOf(uint32_t index) {
    MethodInfo* m = pool->methods[index];
    m->setNativeImpl(&echoFirst, nullptr, 0);
    m->bindToTraits(owner);
    return MethodEnv::create(gc, m, scope);
  }
  Traits* typeNamed(const char* name) {
    for (uint32_t i = 0; i < kTypeCount; ++i) {
      if (std::string(kTypeNames[i]) == name) return types[i];
    }
    return nullptr;
  }
  // An unknown name gives 0, which is also the index of "int", so callers must pass names that are
  // in kTypeNames.
  uint32_t indexOf(const char* name) {
    for (uint32_t i = 0; i < kTypeCount; ++i) {
      if (std::string(kTypeNames[i]) == name) return i;
    }
    return 0;
  }
  template <class F>
  static Raised raised(F f) {
    try {
      f();
    } catch (const Raised& e) {
      return e;
    }
    return {0, ""};
  }

  static constexpr uint32_t kTypeCount = 9;
  static constexpr const char* kTypeNames[kTypeCount] = {"int",    "uint",      "Number", "Boolean", "String",
                                                         "Object", "Namespace", "Date",   "Array"};
  // Codes and names run in parallel: entry i of both describes the same type.
  static constexpr uint8_t kTypeCodes[kTypeCount] = {kBuiltinInt,       kBuiltinUint,   kBuiltinNumber,
                                                     kBuiltinBoolean,   kBuiltinString, kBuiltinObject,
                                                     kBuiltinNamespace, kBuiltinDate,   kBuiltinArray};
  TestBlock block;
  PoolObject* pool = nullptr;
  Traits* types[kTypeCount] = {};
  Traits* owner = nullptr;
  RuntimeScopeChain* scope = nullptr;
  uint32_t counted = 0, extra = 0, loose = 0;
  std::vector<void*> keep;
  std::optional<gc::GCRoot> root;
};

TEST_F(BoxedEntryTest, ArgumentsAndResultsConvertByDeclaredType) {
  ScriptObject* plainObject = nullptr;
  ScriptObject* date = nullptr;
  ScriptObject* arrayChild = nullptr;
  ScriptObject* dateChild = nullptr;
  {
    VTable* dateVTable = VTable::create(gc, typeNamed("Date"), nullptr, toplevel);
    // The two subclasses show that the rules differ: an instance of an Array subclass is accepted
    // where Array is declared, but one of a Date subclass raises 1034 where Date is declared.
    Traits* subArray = Traits::create(pool, typeNamed("Array"), 16, 16, nullptr, kTraitsInstance);
    Traits* subDate = Traits::create(pool, typeNamed("Date"), 16, 16, nullptr, kTraitsInstance);
    arrayChild = ScriptObject::createPlain(VTable::create(gc, subArray, nullptr, toplevel), nullptr);
    dateChild = ScriptObject::createPlain(VTable::create(gc, subDate, nullptr, toplevel), nullptr);
    keep.push_back(arrayChild), keep.push_back(dateChild);
    VTable* objectVTable = VTable::create(gc, typeNamed("Object"), nullptr, toplevel);
    plainObject = ScriptObject::createPlain(objectVTable, nullptr);
    date = ScriptObject::createPlain(dateVTable, nullptr);
    keep.push_back(plainObject), keep.push_back(date);
    // The root made in SetUp covers three entries. Four more were added, so it is made anew over
    // all seven; seven is below the reserved 16, so the array has not moved.
    root.emplace(gc, keep.data(), keep.size() * sizeof(void*));
  }
  const Atom hello = core->internLatin1("hello")->asAtom();
  const Atom empty = core->emptyString()->asAtom();
  // The form of a number matters as well as its value. A uint of 0x0fffffff comes back as an
  // integer atom, but 0x10000000, one more, comes back as a double. The integer atom -1 passed as
  // uint wraps to 4294967295, also a double, and 3.7 passed as int is cut to 3.
  enum Expect { kSame, kInt, kDouble, kBool, kText, kNull, kError };
  struct Case {
    const char* type;
    Atom in;
    Expect expect;
    double value;  // the number, boolean or error id expected
    const char* textValue = "";
  } cases[] = {
      {"uint", core->allocDouble(2147483648.0), kDouble, 2147483648.0},
      {"uint", core->allocDouble(double(0x10000000)), kDouble, double(0x10000000)},
      {"uint", makeIntAtom(0x0fffffff), kInt, double(0x0fffffff)},
      {"uint", makeIntAtom(-1), kDouble, 4294967295.0},
      {"int", core->allocDouble(3.7), kInt, 3},
      {"int", core->allocDouble(268435456.0), kDouble, 268435456.0},
      {"int", hello, kInt, 0},
      {"Number", makeIntAtom(3), kInt, 3},
      {"Number", core->allocDouble(-0.0), kDouble, -0.0},
      {"Number", core->allocDouble(0.5), kDouble, 0.5},
      {"Boolean", empty, kBool, 0},
      {"Boolean", hello, kBool, 1},
      {"Boolean", core->allocDouble(std::nan("")), kBool, 0},
      {"String", makeIntAtom(5), kText, 0, "5"},
      {"String", kUndefinedAtom, kSame, 0},
      {"Object", kUndefinedAtom, kNull, 0},
      {"Object", hello, kSame, 0},
      {"Namespace", core->publicNamespace()->asAtom(), kSame, 0},
      {"Namespace", hello, kError, 1034},
      {"Date", date->asAtom(), kSame, 0},
      {"Date", plainObject->asAtom(), kError, 1034},
      {"Date", kUndefinedAtom, kNull, 0},
      {"Date", dateChild->asAtom(), kError, 1034},
      {"Array", arrayChild->asAtom(), kSame, 0},
      {"Array", makeIntAtom(1), kError, 1034},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.type) + " " + std::to_string(k.in));
    MethodEnv* env = envOf(indexOf(k.type));
    Atom result = 0;
    const Raised e = raised([&] { result = enterWithAtoms(env, kNullObjectAtom, 1, &k.in); });
    if (k.expect == kError) {
      EXPECT_EQ(e.id, int32_t(k.value));
      continue;
    }
    ASSERT_EQ(e.id, 0) << e.args;
    switch (k.expect) {
      case kSame:
        // An unchanged value is expected except for String, whose only such case is undefined: it
        // becomes the null string atom, not undefined and not the null object.
        EXPECT_EQ(result, std::string(k.type) == "String" ? kNullStringAtom : k.in);
        break;
      case kInt:
        EXPECT_EQ(result, makeIntAtom(int32_t(k.value)));
        break;
      case kDouble:
        ASSERT_TRUE(atomIsDouble(result));
        EXPECT_EQ(atomDoubleValue(result), k.value);
        // Equality treats -0.0 and 0.0 as the same, so the sign is compared separately to show
        // that Number keeps it.
        EXPECT_EQ(std::signbit(atomDoubleValue(result)), std::signbit(k.value));
        break;
      case kBool:
        EXPECT_EQ(result, booleanAtom(k.value != 0));
        break;
      case kText:
        ASSERT_TRUE(atomIsString(result));
        EXPECT_EQ(text(static_cast<String*>(atomPtr(result))), k.textValue);
        break;
      case kNull:
        EXPECT_EQ(result, kNullObjectAtom);
        break;
      // Error cases have left the loop body already; the label only completes the switch.
      case kError:
        break;
    }
  }
}

TEST_F(BoxedEntryTest, CountRuleNamesTheMethodAndTheCounts) {
  // The array always has four atoms; argc alone decides how many of them the call sees.
  const Atom args[4] = {makeIntAtom(1), makeIntAtom(2), makeIntAtom(3), makeIntAtom(4)};
  struct Case {
    bool ignoresExtra;
    int32_t argc;
    const char* message;  // "" when the call succeeds
  } cases[] = {
      {false, 0, "Owner/f()|2|0"},
      {false, 1, "Owner/f()|2|1"},
      {false, 2, ""},
      {false, 3, ""},
      {false, 4, "Owner/f()|2|4"},
      {true, 4, ""},
  };
  MethodEnv* strict = envOf(counted);
  // This local hides the fixture's index of the same name: it is the environment of g, which has
  // f's parameters but ignores extra arguments.
  MethodEnv* loose = envOf(extra);
  for (const Case& k : cases) {
    MethodEnv* env = k.ignoresExtra ? loose : strict;
    Atom result = 0;
    const Raised e = raised([&] { result = enterWithAtoms(env, kNullObjectAtom, k.argc, args); });
    if (*k.message) {
      EXPECT_EQ(e.id, 1063) << k.argc;
      // The message gives the method, the count it requires and the count it got. The required
      // count is 2 even when four arguments are too many, not the maximum of 3.
      EXPECT_EQ(e.args, k.message);
    } else {
      EXPECT_EQ(e.id, 0) << e.args;
      EXPECT_EQ(result, args[0]);
    }
  }
}

// An Array argument list gives its own length and elements, dense or not (an
// object of another class is read through its public "length", as
// FunctionObjectTest's apply shows). f answers its first argument and takes
// two or three.
TEST_F(BoxedEntryTest, ArrayArgumentListsGiveTheirLengthAndElements) {
  ArrayClass* arrays = makeTestArrayClass(toplevel, pool);
  MethodEnv* env = envOf(counted);
  const Atom one = makeIntAtom(1), two = makeIntAtom(2);
  ArrayObject* dense = makeArray(arrays, {one, two});
  ArrayObject* holey = arrays->newArray(0);
  // Storing at index 1 makes the length 2, which is enough for f. The hole at index 0 arrives as
  // undefined and comes back as the result.
  holey->setUintProperty(1, two);  // index 0 a hole, index 1 in the table
  ArrayObject* tooLong = makeArray(arrays, {one, two, one, two});
  const struct {
    const char* what;
    ScriptObject* arguments;
    Atom result;
    const char* message;  // "" when the call succeeds
  } cases[] = {
      {"dense", dense, one, ""},
      {"a hole first", holey, kUndefinedAtom, ""},
      {"too many", tooLong, 0, "Owner/f()|2|4"},
  };
  for (const auto& c : cases) {
    Atom result = 0;
    const Raised e = raised([&] { result = enterWithArray(env, kNullObjectAtom, c.arguments); });
    // The text is compared for successful calls too: raised() then gives an empty string, which
    // matches the empty message.
    EXPECT_EQ(e.args, c.message) << c.what;
    if (!*c.message) {
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
}

// An argument area past 4000 bytes lives in the collector's stack memory
// while the callee runs and is given back on return and on a throw.
TEST_F(BoxedEntryTest, LargeAreasTakeCollectorStackMemoryAndGiveItBack) {
  MethodInfo* m = pool->methods[loose];
  m->setNativeImpl(&noteStackMemory, nullptr, 0);
  m->bindToTraits(owner);
  MethodEnv* env = MethodEnv::create(gc, m, scope);
  // The division gives the number of slots that just fill the limit, and one more goes past it.
  // With 8-byte slots that is 4000 / 8 + 1 = 501 arguments.
  const std::vector<Atom> args(kArgumentAreaStackBytes / kArgumentSlotBytes + 1, makeIntAtom(3));
  void* const before = gc->stackMemoryTop();
  for (const bool throws : {false, true}) {
    gThrowInCall = throws;
    // Clearing the mark keeps the second round from reading the first round's address.
    gTopInCall = nullptr;
    try {
      EXPECT_EQ(enterWithAtoms(env, kNullObjectAtom, int32_t(args.size()), args.data()), args[0]);
    } catch (const std::runtime_error&) {
      // An exception is right only in the round that asked for one. By the time it arrives here
      // the area must have been given back, which the check of the top below confirms.
      EXPECT_TRUE(throws);
    }
    EXPECT_NE(gTopInCall, before) << "the area is not on the machine stack";
    EXPECT_EQ(gc->stackMemoryTop(), before) << (throws ? "after the throw" : "after the return");
  }
  // The flag is global and the second round left it set, so the small call below would throw
  // without this.
  gThrowInCall = false;
  EXPECT_EQ(enterWithAtoms(env, kNullObjectAtom, 2, args.data()), args[0]);
  EXPECT_EQ(gTopInCall, before) << "a small area stays on the machine stack";
}

TEST_F(BoxedEntryTest, EnvironmentOutsideItsDeclaringScopeIsCorrupt) {
  // The environment is made while scope and owner still agree; the mismatch comes from changing
  // the owner afterwards.
  MethodEnv* env = envOf(indexOf("int"));
  Traits* other = makeTraits(pool, "Other", kBuiltinOther);
  other->declaringScope = ScopeTypeChain::createEmpty(gc, other);
  owner->declaringScope = other->declaringScope;  // the method now expects another list
  const Atom one = makeIntAtom(1);
  EXPECT_EQ(raised([&] { enterWithAtoms(env, kNullObjectAtom, 1, &one); }).id, 1107);
  // An invoker takes the receiver in front of the arguments, and its count of 1 leaves the
  // receiver out. The scope rule must hold on this route as on the one above.
  Atom atoms[2] = {kNullObjectAtom, one};
  EXPECT_EQ(raised([&] { nativeInvoker(env, 1, atoms); }).id, 1107);
}

TEST_F(BoxedEntryTest, ClearedInvokerSeamFallsBackToTheBoxedEntry) {
  // A native's first invoke must leave the resolving stub even when a test
  // cleared the seam; otherwise the stub would call itself forever.
  core->nativeInvoker = nullptr;
  MethodEnv* env = envOf(indexOf("int"));
  Atom atoms[2] = {kNullObjectAtom, makeIntAtom(7)};
  Atom result = 0;
  // The invoker is fetched from the method for this first call, and the same query afterwards must
  // give nativeInvoker, so the stub has replaced itself.
  EXPECT_EQ(raised([&] { result = env->method()->invoker()(env, 1, atoms); }).id, 0);
  EXPECT_EQ(result, makeIntAtom(7));
  EXPECT_EQ(env->method()->invoker(), &nativeInvoker);
}

}  // namespace
}  // namespace velmora::test
