// The call helpers on the fixture block: the direct path and the general
// path (a function in a slot, a getter's function, a dynamic property,
// String, Boolean and Number receivers) in one table; the receiver checks;
// the result kinds on both paths; the count error naming the method; long
// lists in collector stack memory; the name cache (one name reached by
// receivers of several types, signatures and result kinds in turn, dynamic
// properties and getters read afresh, names kept as the pool parses them);
// typed calls against the call block and the dispatch routine; callstatic,
// callsuper and function values; and the list of entry points with each
// twin against its original.
#include "vm/abc/aot/tests/CallFixture.h"

#include <functional>
#include <set>
#include <string_view>

#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

class AotCallHelpersTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    if (HasFatalFailure()) return;
    // echoInt reached five other ways.
    const Atom echo = closureOf(kEchoInt);
    const Multiname slot = nameOf(slotName);
    top->setProperty(object->asAtom(), &slot, echo, object->vtable);
    gCall.function = echo;
    object->setAtomProperty(str("dyn"), echo);
    for (CoreClassKind kind : {kStringCoreClass, kBooleanCoreClass, kNumberCoreClass})
      top->coreClass(kind)->prototypePtr()->setAtomProperty(str("onProto"), echo);
  }
  uint32_t traitOf(Method m) { return traitName[m]; }
};

TEST_F(AotCallHelpersTest, DirectAndGeneralPathsReachTheSameMethod) {
  String* abc = core->internLatin1("abc");
  const struct {
    const char* path;
    std::function<Atom()> call;
  } cases[] = {
      {"method",
       [&] {
         return aotCallPropertyAtom(caller, traitOf(kEchoInt), object, 0x17000000,
                                    aotValues<0x17000000>(object, 5).data());
       }},
      {"slot",
       [&] {
         return aotCallPropertyAtom(caller, slotName, object, 0x17000000,
                                    aotValues<0x17000000>(object, 5).data());
       }},
      {"getter",
       [&] {
         return aotCallPropertyAtom(caller, traitOf(kFnGetter), object, 0x17000000,
                                    aotValues<0x17000000>(object, 5).data());
       }},
      {"dynamic",
       [&] {
         return aotCallPropertyAtomOnAtom(caller, dynName, object->asAtom(), 0xA7000000,
                                          aotValues<0xA7000000>(object->asAtom(), 5).data());
       }},
      {"String",
       [&] {
         return aotCallPropertyAtomOnAtom(caller, protoName, abc->asAtom(), 0x57000000,
                                          aotValues<0x57000000>(abc, 5).data());
       }},
      {"Boolean",
       [&] {
         return aotCallPropertyAtomOnAtom(caller, protoName, kTrueAtom, 0x97000000,
                                          aotValues<0x97000000>(1, 5).data());
       }},
      {"Number",
       [&] {
         return aotCallPropertyAtomOnNumber(caller, protoName, 2.5, 0x67000000,
                                            aotValues<0x67000000>(2.5, 5).data());
       }},
      {"int",
       [&] {
         return core->internLatin1("5")->asAtom() ==
                        aotCallPropertyStringOnInt(caller, protoName, 7, 0x77000000,
                                                   aotValues<0x77000000>(7, 5).data())
                            ->asAtom()
                    ? makeIntAtom(5)
                    : kUndefinedAtom;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.call(), makeIntAtom(5));
  }
  // The general path hands callPropertyByBinding argc one less than the codes.
  object->setAtomProperty(str("dyn"), closureOf(kNat));
  aotCallPropertyVoidOnAtom(caller, dynName, object->asAtom(), 0xA7770000,
                            aotValues<0xA7770000>(object->asAtom(), 1, 2, 3).data());
  EXPECT_EQ(gCall.nativeArgc, 3);
}

TEST_F(AotCallHelpersTest, NullAndUndefinedReceivers) {
  const struct {
    std::function<void()> call;
    int32_t id;
  } cases[] = {
      {[&] {
         aotCallPropertyAtomOnAtom(caller, traitOf(kEchoInt), kUndefinedAtom, 0xA0000000,
                                   aotValues<0xA0000000>(kUndefinedAtom).data());
       },
       1010},
      {[&] {
         aotCallPropertyAtomOnAtom(caller, traitOf(kEchoInt), kNullObjectAtom, 0xA0000000,
                                   aotValues<0xA0000000>(kNullObjectAtom).data());
       },
       1009},
      {[&] {
         aotCallPropertyAtom(caller, traitOf(kEchoInt), nullptr, 0x10000000,
                             aotValues<0x10000000>(static_cast<ScriptObject*>(nullptr)).data());
       },
       1009},
      {[&] {
         aotCallPropertyStringOnString(caller, protoName, nullptr, 0x50000000,
                                       aotValues<0x50000000>(static_cast<String*>(nullptr)).data());
       },
       1009},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.id;
    } catch (const CallRaised& e) {
      EXPECT_EQ(e.errorClass, ErrorClass::kTypeError);
      EXPECT_EQ(e.id, c.id);
    }
  }
}

TEST_F(AotCallHelpersTest, ResultKindsOnBothPaths) {
  // The same callee by its method name (direct) and through a dynamic
  // property holding its closure (general).
  auto names = [&](Method m) {
    object->setAtomProperty(str("dyn"), closureOf(m));
    return std::pair<uint32_t, uint32_t>{traitOf(m), dynName};
  };
  String* twelve = core->internLatin1("12");
  for (const bool general : {false, true}) {
    SCOPED_TRACE(general ? "general" : "direct");
    auto name = [&](Method m) { return general ? names(m).second : names(m).first; };
    EXPECT_EQ(aotCallPropertyNumber(caller, name(kEchoInt), object, 0x17000000,
                                    aotValues<0x17000000>(object, 7).data()),
              7.0);
    EXPECT_EQ(aotCallPropertyInt(caller, name(kEchoUint), object, 0x18000000,
                                 aotValues<0x18000000>(object, 0xFFFFFFFFu).data()),
              -1);
    EXPECT_EQ(aotCallPropertyUint(caller, name(kEchoNumber), object, 0x16000000,
                                  aotValues<0x16000000>(object, 4294967298.5).data()),
              2u);
    EXPECT_EQ(aotCallPropertyInt(caller, name(kEchoNumber), object, 0x16000000,
                                 aotValues<0x16000000>(object, -2.75).data()),
              -2);
    EXPECT_EQ(aotCallPropertyString(caller, name(kEchoString), object, 0x15000000,
                                    aotValues<0x15000000>(object, twelve).data()),
              twelve);
    EXPECT_EQ(
        aotCallPropertyObject(caller, name(kSelf), object, 0x10000000, aotValues<0x10000000>(object).data()),
        object);
    EXPECT_EQ(aotCallPropertyObject(caller, name(kEchoInt), object, 0x17000000,
                                    aotValues<0x17000000>(object, 1).data()),
              nullptr);
    ArrayObject* rest = aotCallPropertyArray(caller, name(kRest), object, 0x17700000,
                                             aotValues<0x17700000>(object, 1, 2).data());
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->getLength(), 1u);
    EXPECT_EQ(aotCallPropertyBoolean(caller, name(kEchoBoolean), object, 0x19000000,
                                     aotValues<0x19000000>(object, 1).data()),
              1);
    gCall.voidRan = false;
    aotCallPropertyVoid(caller, name(kNoResult), object, 0x10000000, aotValues<0x10000000>(object).data());
    EXPECT_TRUE(gCall.voidRan);
  }
  // The general path's Boolean is 1 only for the true atom: 5 gives 0.
  object->setAtomProperty(str("dyn"), closureOf(kEchoAny));
  EXPECT_EQ(
      aotCallPropertyBoolean(caller, dynName, object, 0x17000000, aotValues<0x17000000>(object, 5).data()),
      0);
  // A String result of a number is its text.
  EXPECT_EQ(Utf8StringCopy(aotCallPropertyString(caller, dynName, object, 0x17000000,
                                                 aotValues<0x17000000>(object, 5).data()))
                .c_str(),
            std::string("5"));
  // The native's result through the late path.
  EXPECT_EQ(
      aotCallPropertyInt(caller, traitOf(kNat), object, 0x17000000, aotValues<0x17000000>(object, 41).data()),
      42);
}

// The name cache keeps one binding and one call plan per name: every
// receiver type, signature and result kind that reaches the same name must
// still get its own answer, in any order.
TEST_F(AotCallHelpersTest, OneNameServesEveryReceiverTypeSignatureAndKind) {
  ScriptObject* d = hold(ScriptObject::createPlain(subVTable, nullptr));
  auto callInt = [&](Method m, ScriptObject* receiver, int32_t a) {
    return aotCallPropertyInt(caller, traitOf(m), receiver, 0x17000000,
                              aotValues<0x17000000>(receiver, a).data());
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // C's echoInt, D's override.
    EXPECT_EQ(callInt(kEchoInt, object, 5), 5);
    EXPECT_EQ(callInt(kEchoInt, d, 5), 10);
    // fnGetter: C's getter returning a function (general path) against E's
    // method (direct path).
    EXPECT_EQ(callInt(kFnGetter, object, 5), 5);
    EXPECT_EQ(callInt(kFnGetter, other, 5), 10);
    // The same callee by other signatures, result kinds and receiver forms.
    EXPECT_EQ(
        aotCallPropertyInt(caller, traitOf(kEchoInt), d, 0x16000000, aotValues<0x16000000>(d, 7.9).data()),
        14);
    EXPECT_EQ(
        aotCallPropertyNumber(caller, traitOf(kEchoInt), d, 0x17000000, aotValues<0x17000000>(d, 4).data()),
        8.0);
    EXPECT_EQ(aotCallPropertyAtomOnAtom(caller, traitOf(kEchoInt), d->asAtom(), 0xA7000000,
                                        aotValues<0xA7000000>(d->asAtom(), 3).data()),
              makeIntAtom(6));
    String* twelve = aotCallPropertyString(caller, traitOf(kEchoInt), object, 0x17000000,
                                           aotValues<0x17000000>(object, 12).data());
    EXPECT_STREQ(Utf8StringCopy(twelve).c_str(), "12");
  }
  // A sealed receiver without the name fails as before, also after the name
  // was cached for the others.
  const CallRaised missing = raisedFrom([&] { callInt(kEchoInt, other, 5); });
  EXPECT_EQ(missing.errorClass, ErrorClass::kReferenceError);
  EXPECT_EQ(missing.id, 1069);
}

// A caller keeps its calls by name per call site (the low bits of the name
// index choose the site, so names of one caller may share one): every name
// called in turn from one caller on receivers of C and D, round after
// round, must give what the dispatch routine, which keeps nothing, gives.
TEST_F(AotCallHelpersTest, CallSitesOfOneCallerKeepEveryNameAndReceiverApart) {
  ScriptObject* d = hold(ScriptObject::createPlain(subVTable, nullptr));
  const Method kNames[] = {kEchoInt, kEchoUint, kEchoBoolean, kEchoNumber, kEchoAny, kTwoOpt,
                           kNat,     kRelay,    kReenter,     kFnGetter,   kSub};
  std::set<uint32_t> slots;
  for (Method m : kNames) slots.insert(traitOf(m) % AotCallSites::kSlots);
  ASSERT_LT(slots.size(), std::size(kNames)) << "no two names share a call site";
  // The result, or the error raised.
  auto outcome = [&](const std::function<Atom()>& call) {
    try {
      const Atom a = call();
      if (atomIsNumber(a)) return "number " + std::to_string(atomToNumber(a));
      return "atom " + std::to_string(a);
    } catch (const CallRaised& e) {
      return "error " + std::to_string(e.id);
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (Method m : kNames) {
      for (ScriptObject* receiver : {object, d, object}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", method " + std::to_string(m) +
                     (receiver == d ? " on a D" : " on a C"));
        const auto values = aotValues<0x17000000>(receiver, 7);
        const Multiname name = nameOf(traitOf(m));
        EXPECT_EQ(
            outcome(
                [&] { return aotCallPropertyAtom(caller, traitOf(m), receiver, 0x17000000, values.data()); }),
            outcome([&] { return aotDispatchCallAtom(caller, &name, receiver, 0x17000000, values.data()); }));
      }
    }
  }
}

// The call a name keeps may be replaced while its callee runs: C's reenter
// calls reenter on an E, whose callee returns a Number. The outer call's
// result is still converted as its own callee's, in every result kind,
// also when the call it made was kept before (reenter(0) calls nothing).
TEST_F(AotCallHelpersTest, ACallThatItsCalleeReplacesKeepsItsOwnResult) {
  const auto values = aotValues<0x17000000>(object, 2);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(aotCallPropertyAtom(caller, traitOf(kReenter), object, 0x17000000,
                                  aotValues<0x17000000>(object, 0).data()),
              makeIntAtom(0));
    EXPECT_EQ(aotCallPropertyAtom(caller, traitOf(kReenter), object, 0x17000000, values.data()),
              makeIntAtom(6));
    EXPECT_EQ(atomToNumber(gCall.reentered), 2.5);
    EXPECT_EQ(aotCallPropertyNumber(caller, traitOf(kReenter), object, 0x17000000, values.data()), 6.0);
    EXPECT_EQ(aotCallPropertyInt(caller, traitOf(kReenter), object, 0x17000000, values.data()), 6);
    // And the E's own call by the caller's site.
    EXPECT_EQ(atomToNumber(aotCallPropertyAtom(caller, traitOf(kReenter), other, 0x17000000,
                                               aotValues<0x17000000>(other, 2).data())),
              2.5);
  }
}

// The entry helper and the dispatch routine of a result kind, for calls on
// object receivers; V is a typed value list or plain slots.
template <AotValueKind K>
struct CallOfKind;
#define CALL_OF_KIND(suffix)                                                                             \
  template <>                                                                                            \
  struct CallOfKind<AotValueKind::k##suffix> {                                                           \
    template <class V>                                                                                   \
    static auto byName(MethodEnv* env, uint32_t name, ScriptObject* r, AotTypeSignature sig, V values) { \
      return aotCallProperty##suffix(env, name, r, sig, values);                                         \
    }                                                                                                    \
    static auto dispatch(MethodEnv* env, const Multiname* name, ScriptObject* r, AotTypeSignature sig,   \
                         const AotWord* values) {                                                        \
      return aotDispatchCall##suffix(env, name, r, sig, values);                                         \
    }                                                                                                    \
  };
CALL_OF_KIND(Void)
CALL_OF_KIND(Atom)
CALL_OF_KIND(String)
CALL_OF_KIND(Number)
CALL_OF_KIND(Int)
CALL_OF_KIND(Uint)
CALL_OF_KIND(Boolean)
#undef CALL_OF_KIND

// A call made as compiled code makes it, with the values as aotValues made
// them, of a callee whose C++ type takes exactly those types goes to the
// function without a call block (aotcallsite::callTyped). On every receiver
// that reaches one call site in turn (an overriding subclass, a class whose
// method of the name is another, a getter, a missing method) and for values
// the callee's declared types coerce, the call gives what the same call
// with the values as plain slots (the call block) and the dispatch routine
// (no call site) give; the rows marked typed keep a call site whose callee
// takes the typed path, which the second call on a receiver takes.
TEST_F(AotCallHelpersTest, TypedCallsGiveWhatTheBlockAndTheDispatchGive) {
  ScriptObject* d = hold(ScriptObject::createPlain(subVTable, nullptr));
  ScriptObject* const receivers[] = {object, d, other};  // a C, a D, an E
  enum Path { kTyped, kSlots, kDispatch };
  auto show = [&](auto result) -> std::string {
    using R = decltype(result);
    if constexpr (std::is_same_v<R, String*>) return result ? Utf8StringCopy(result).c_str() : "null";
    else return ::testing::PrintToString(result);
  };
  // The outcome of one call of name with result kind K and values of Sig.
  auto call = [&]<AotValueKind K, AotTypeSignature Sig>(Path path, uint32_t name, ScriptObject* receiver,
                                                        auto... args) -> std::string {
    const auto typed = aotValues<Sig>(receiver, args...);
    const AotWord* slots = typed.data();
    const Multiname multiname = nameOf(name);
    try {
      auto run = [&] {
        if (path == kTyped) return CallOfKind<K>::byName(caller, name, receiver, Sig, typed.data());
        if (path == kSlots) return CallOfKind<K>::byName(caller, name, receiver, Sig, slots);
        return CallOfKind<K>::dispatch(caller, &multiname, receiver, Sig, slots);
      };
      if constexpr (K == AotValueKind::kVoid) {
        gCall.voidRan = false;
        run();
        return gCall.voidRan ? "ran" : "did not run";
      } else {
        return show(run());
      }
    } catch (const CallRaised& e) {
      return "error " + std::to_string(e.id);
    }
  };
  // Whether the caller's site for name keeps, for the receiver, a plain
  // call whose callee takes the C++ types R(MethodEnv*, ScriptObject*, A...).
  auto typedSite = [&]<AotValueKind K>(uint32_t name, ScriptObject* receiver, auto... args) {
    const AotCallSites* sites = caller->callSites();
    if (!sites) return false;
    const AotCallSites::Site& site = sites->sites[name % AotCallSites::kSlots];
    return site.index == name && site.call.vtable == receiver->vtable &&
           (site.call.shape & kAotPlainCallShape) != 0 &&
           aotcallsite::takesTyped<K, ScriptObject*, decltype(args)...>(site.call);
  };
  constexpr uint32_t kOnC = 1, kOnD = 2, kOnE = 4;
  struct Row {
    const char* what;
    uint32_t typedOn;  // the receivers whose call takes the typed path
    std::function<std::string(Path, ScriptObject*)> call;
    std::function<bool(ScriptObject*)> typedSite;
  };
  String* text = core->internLatin1("abc");
  const uint32_t echoInt = traitOf(kEchoInt), echoUint = traitOf(kEchoUint),
                 echoNumber = traitOf(kEchoNumber), echoBoolean = traitOf(kEchoBoolean),
                 echoString = traitOf(kEchoString), echoAny = traitOf(kEchoAny),
                 noResult = traitOf(kNoResult), fnGetter = traitOf(kFnGetter), twoOpt = traitOf(kTwoOpt);
  using K = AotValueKind;
#define ROW(what, typedOn, kind, sig, name, ...)                                                           \
  Row {                                                                                                    \
    what, typedOn,                                                                                         \
        [&](Path p, ScriptObject* r) {                                                                     \
          return call.operator()<K::kind, sig>(p, name, r __VA_OPT__(, ) __VA_ARGS__);                     \
        },                                                                                                 \
        [&](ScriptObject* r) { return typedSite.operator()<K::kind>(name, r __VA_OPT__(, ) __VA_ARGS__); } \
  }
  const Row rows[] = {
      // D overrides echoInt; E has none (ReferenceError 1069).
      ROW("int", kOnC | kOnD, kInt, 0x17000000, echoInt, int32_t(-5)),
      ROW("uint", kOnC | kOnD, kUint, 0x18000000, echoUint, 0xFFFFFFFFu),
      ROW("Number", kOnC | kOnD, kNumber, 0x16000000, echoNumber, 2.5),
      ROW("Boolean", kOnC | kOnD, kBoolean, 0x19000000, echoBoolean, AotBool(1)),
      ROW("String", kOnC | kOnD, kString, 0x15000000, echoString, text),
      ROW("*", kOnC | kOnD, kAtom, 0x1A000000, echoAny, makeIntAtom(4)),
      ROW("void", kOnC | kOnD, kVoid, 0x10000000, noResult),
      // An int where the callee takes a uint: the same word, another C++ type.
      ROW("int as uint", 0, kUint, 0x17000000, echoUint, int32_t(-1)),
      // Coerced on the way in: int to Number and to Boolean; on the way out:
      // the int result as a Number.
      ROW("int to Number", 0, kNumber, 0x17000000, echoNumber, int32_t(3)),
      ROW("int to Boolean", 0, kBoolean, 0x17000000, echoBoolean, int32_t(5)),
      ROW("int result as Number", 0, kNumber, 0x17000000, echoInt, int32_t(7)),
      // C's getter of a function, E's method of the same name.
      ROW("getter", kOnE, kInt, 0x17000000, fnGetter, int32_t(5)),
      // The default of an optional parameter; too many values (1063).
      ROW("optional", 0, kInt, 0x17000000, twoOpt, int32_t(1)),
      ROW("count", 0, kInt, 0x17700000, echoInt, int32_t(1), int32_t(2)),
  };
#undef ROW
  for (int round = 0; round < 3; ++round) {
    for (const Row& row : rows) {
      for (uint32_t i = 0; i < std::size(receivers); ++i) {
        ScriptObject* receiver = receivers[i];
        SCOPED_TRACE(std::string(row.what) + ", round " + std::to_string(round) + ", receiver " + "CDE"[i]);
        // The first call keeps the site (the receiver before was another),
        // the second is made by it.
        const std::string first = row.call(kTyped, receiver);
        const std::string typed = row.call(kTyped, receiver);
        EXPECT_EQ(row.typedSite(receiver), ((row.typedOn >> i) & 1) != 0);
        EXPECT_EQ(typed, first);
        EXPECT_EQ(typed, row.call(kSlots, receiver));
        EXPECT_EQ(typed, row.call(kDispatch, receiver));
      }
    }
  }
  // Past the stack limit, a call site that a typed call keeps raises Error
  // 1023 before the callee runs, as the block path does.
  auto noResultBy = [&](Path path) { return call.operator()<K::kVoid, 0x10000000>(path, noResult, object); };
  ASSERT_EQ(noResultBy(kTyped), "ran");
  ASSERT_TRUE(typedSite.operator()<K::kVoid>(noResult, object));
  char here;
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) + 64 * 1024);
  for (Path path : {kTyped, kSlots}) {
    EXPECT_EQ(noResultBy(path), "error 1023");
    EXPECT_FALSE(gCall.voidRan);
  }
  core->setStackLimit(0);
}

// Functions of echoInt's C++ type given to its method after a typed call
// site kept the method: the argument negated; the argument as it is,
// without a frame record and so without a stack check of its own.
int32_t negated(MethodEnv* env, ScriptObject* self, int32_t a) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return -a;
}
int32_t frameless(MethodEnv*, ScriptObject*, int32_t a) { return a; }

TEST_F(AotCallHelpersTest, TypedCallSitesCallWhatTheCalleeHasNowWhileTheStackIsClear) {
  const uint32_t name = traitOf(kEchoInt);
  auto typedCall = [&](int32_t a) -> std::string {
    try {
      return std::to_string(
          aotCallPropertyInt(caller, name, object, 0x17000000, aotValues<0x17000000>(object, a).data()));
    } catch (const CallRaised& e) {
      return "error " + std::to_string(e.id);
    }
  };
  auto give = [&](auto* function) {
    table[kEchoInt].function = reinterpret_cast<AotFunction>(function);
    pool->methods[kEchoInt]->setCompiledImpl(aotCompiledThunkFor(&table[kEchoInt]), table[kEchoInt].function);
  };
  auto keptTyped = [&] {
    const AotCallSites::Site& site = caller->callSites()->sites[name % AotCallSites::kSlots];
    return site.index == name &&
           aotcallsite::takesTyped<AotValueKind::kInt, ScriptObject*, int32_t>(site.call);
  };
  ASSERT_EQ(typedCall(3), "3");
  ASSERT_EQ(typedCall(4), "4");  // made by the call site, with the values as they are
  ASSERT_TRUE(keptTyped());
  // A new function of the callee's method is the one called, the call site
  // kept or not.
  give(&negated);
  for (int32_t a : {5, 6, 7}) EXPECT_EQ(typedCall(a), std::to_string(-a));
  // Past the stack limit the call site raises Error 1023 itself: a callee
  // without its own check is not entered.
  give(&frameless);
  ASSERT_EQ(typedCall(8), "8");
  ASSERT_TRUE(keptTyped());
  char here;
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) + 64 * 1024);
  EXPECT_EQ(typedCall(9), "error 1023");
  core->setStackLimit(0);
  EXPECT_EQ(typedCall(10), "10");
}

TEST_F(AotCallHelpersTest, DynamicPropertiesAreLookedUpOnEveryCall) {
  auto callDyn = [&](uint32_t name) {
    return atomToInt32(aotCallPropertyAtomOnAtom(caller, name, object->asAtom(), 0xA7000000,
                                                 aotValues<0xA7000000>(object->asAtom(), 5).data()));
  };
  // A dynamic property named like a declared method, added after the call
  // cached the method, does not shadow it.
  EXPECT_EQ(callDyn(traitOf(kEchoInt)), 5);
  object->setAtomProperty(str("echoInt"), closureOf(kNat));
  EXPECT_EQ(callDyn(traitOf(kEchoInt)), 5);
  // A dynamic property's new value is what the next call calls.
  object->setAtomProperty(str("dyn"), closureOf(kEchoInt));
  EXPECT_EQ(callDyn(dynName), 5);
  object->setAtomProperty(str("dyn"), closureOf(kNat));
  EXPECT_EQ(callDyn(dynName), 6);
  // The getter is called afresh: its new function is the one called.
  EXPECT_EQ(callDyn(traitOf(kFnGetter)), 5);
  gCall.function = closureOf(kTwice);
  EXPECT_EQ(callDyn(traitOf(kFnGetter)), 10);
}

TEST_F(AotCallHelpersTest, PropertyHelpersFollowTheReceiverType) {
  ScriptObject* d = hold(ScriptObject::createPlain(subVTable, nullptr));
  const Multiname slot = nameOf(slotName);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // One name: C's getter, E's method (a closure, not the getter's result).
    EXPECT_EQ(aotGetPropertyAtom(caller, traitOf(kFnGetter), object), gCall.function);
    const Atom closure = aotGetPropertyAtom(caller, traitOf(kFnGetter), other);
    EXPECT_NE(closure, gCall.function);
    EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(closure))->vtable->traits,
              top->coreClass(kMethodClosureCoreClass)->instanceVTable()->traits);
    // C's slot, inherited by D; E has none and is sealed.
    aotSetPropertyInt(caller, slotName, object, 3 + round);
    aotSetPropertyInt(caller, slotName, d, 30 + round);
    EXPECT_EQ(aotGetPropertyInt(caller, slotName, object), 3 + round);
    EXPECT_EQ(aotGetPropertyInt(caller, slotName, d), 30 + round);
    EXPECT_EQ(top->getPropertyByBinding(d->asAtom(), &slot, d->vtable), makeIntAtom(30 + round));
    EXPECT_EQ(raisedFrom([&] { aotSetPropertyInt(caller, slotName, other, 1); }).id, 1056);
    EXPECT_EQ(raisedFrom([&] { aotGetPropertyInt(caller, slotName, other); }).id, 1069);
  }
}

TEST_F(AotCallHelpersTest, NamesComeParsedFromThePool) {
  // Every name of the block as the pool parses it, asked twice (once
  // parsed, once kept); an index past the pool's names is a corrupt block.
  const uint32_t count = pool->multinameOffsets.length();
  for (uint32_t round = 0; round < 2; ++round) {
    for (uint32_t i = 1; i < count; ++i) {
      SCOPED_TRACE(i);
      Multiname kept;
      aotMultiname(caller, i, kept);
      const Multiname parsed = nameOf(i);
      EXPECT_EQ(kept.name(), parsed.name());
      EXPECT_EQ(kept.namespaceOrNull(), parsed.namespaceOrNull());
      EXPECT_EQ(kept.flags(), parsed.flags());
    }
  }
  const CallRaised bad = raisedFrom([&] { aotGetPropertyAtom(caller, count, object); });
  EXPECT_EQ(bad.errorClass, ErrorClass::kVerifyError);
  EXPECT_EQ(bad.id, 1107);
}

TEST_F(AotCallHelpersTest, CountMismatchNamesTheMethod) {
  const CallRaised typed = raisedFrom([&] {
    aotCallPropertyInt(caller, traitOf(kEchoInt), object, 0x17700000,
                       aotValues<0x17700000>(object, 1, 2).data());
  });
  EXPECT_EQ(typed.id, 1063);
  EXPECT_EQ(typed.arg1, "C/echoInt()");
  EXPECT_EQ(typed.arg2, "1");
  EXPECT_EQ(typed.arg3, "2");
  const CallRaised late = raisedFrom([&] {
    aotCallPropertyInt(caller, traitOf(kNat), object, 0x10000000, aotValues<0x10000000>(object).data());
  });
  EXPECT_EQ(late.id, 1063);
  EXPECT_EQ(late.arg1, "C/nat()");
  EXPECT_EQ(late.arg3, "0");
  EXPECT_EQ(gCall.nativeArgc, -1);  // the callee did not run
}

TEST_F(AotCallHelpersTest, LongListsOnTheGeneralPathUseCollectorMemory) {
  std::vector<uint8_t> sig = {0x17};
  std::vector<AotWord> values = {word(object), argumentSlotFromInt(4)};
  for (int i = 0; i < 300; ++i) sig.push_back(0x77), values.push_back(0), values.push_back(0);
  sig.push_back(0);
  object->setAtomProperty(str("dyn"), closureOf(kNat));
  void* const before = gc->stackMemoryTop();
  aotCallPropertyVoidLongSig(caller, dynName, object, sig.data(), values.data());
  EXPECT_EQ(gCall.nativeArgc, 601);
  EXPECT_NE(gCall.stackTopInCallee, before);
  EXPECT_EQ(gc->stackMemoryTop(), before);
  values[1] = argumentSlotFromInt(-1);
  EXPECT_EQ(raisedFrom([&] {
              aotCallPropertyStringLongSig(caller, dynName, object, sig.data(), values.data());
            }).id,
            1125);
  EXPECT_EQ(gc->stackMemoryTop(), before);
}

TEST_F(AotCallHelpersTest, StaticCallsByMethodNumber) {
  EXPECT_EQ(
      aotCallStaticInt(caller, kEchoUint, 0x18000000, aotValues<0x18000000>(object, 0xFFFFFFFEu).data()), -2);
  EXPECT_EQ(aotCallStaticNumber(caller, kTwoOpt, 0x17000000, aotValues<0x17000000>(object, 1).data()), 105.0);
  EXPECT_EQ(aotCallStaticAtom(caller, kNat, 0x17000000, aotValues<0x17000000>(object, 1).data()),
            makeIntAtom(2));
  const uint8_t longSig[] = {0x17, 0x00};
  EXPECT_EQ(aotCallStaticLongSig(caller, kEchoInt, longSig, aotValues<0x17000000>(object, 3).data()),
            makeIntAtom(3));
  EXPECT_EQ(raisedFrom([&] {
              aotCallStaticInt(caller, kEchoInt, 0x17700000, aotValues<0x17700000>(object, 1, 2).data());
            }).id,
            1063);
}

TEST_F(AotCallHelpersTest, SuperCalls) {
  MethodEnv* sub = subVTable->methodAt(subVTable->methodCapacity() - 1);
  ASSERT_EQ(sub->method()->methodId(), int32_t(kSub));
  ScriptObject* d = hold(ScriptObject::createPlain(subVTable, nullptr));
  EXPECT_EQ(aotCallSuperAlt(sub, traitOf(kEchoInt), 0x17000000, aotValues<0x17000000>(d, 6).data()),
            makeIntAtom(6));
  EXPECT_EQ(aotCallSuperAlt(sub, traitOf(kFnGetter), 0x17000000, aotValues<0x17000000>(d, 8).data()),
            makeIntAtom(8));
  const struct {
    uint32_t name;
    int32_t id;
  } errors[] = {{traitOf(kSetOnly), 1077}, {missingName, 1070}};
  for (const auto& e : errors) {
    try {
      aotCallSuper(sub, e.name, 0x10000000, aotValues<0x10000000>(d).data());
      ADD_FAILURE() << "no error " << e.id;
    } catch (const CallRaised& r) {
      EXPECT_EQ(r.id, e.id);
    } catch (const Raised& r) {
      EXPECT_EQ(r.id, e.id);
    }
  }
}

TEST_F(AotCallHelpersTest, FunctionValues) {
  const Atom echo = closureOf(kEchoInt);
  auto* f = static_cast<ScriptObject*>(atomPtr(echo));
  EXPECT_EQ(aotCallValue(caller, f, 0x17000000, aotValues<0x17000000>(object, 9).data()), makeIntAtom(9));
  EXPECT_EQ(aotCallValueAlt(caller, echo, 0x17000000, aotValues<0x17000000>(object, 9).data()),
            makeIntAtom(9));
  auto idOf = [&](std::function<void()> call) {
    try {
      call();
    } catch (const CallRaised& r) {
      return std::pair<int32_t, std::string>{r.id, r.arg1};
    } catch (const Raised& r) {
      return std::pair<int32_t, std::string>{r.id, r.arg1};
    }
    return std::pair<int32_t, std::string>{0, ""};
  };
  const auto nullValue =
      idOf([&] { aotCallValue(caller, nullptr, 0x10000000, aotValues<0x10000000>(object).data()); });
  EXPECT_EQ(nullValue.first, 1006);
  EXPECT_EQ(nullValue.second, "value");
  for (Atom notObject : {makeIntAtom(3), str("s"), kNullObjectAtom, kUndefinedAtom}) {
    const auto r =
        idOf([&] { aotCallValueAlt(caller, notObject, 0x10000000, aotValues<0x10000000>(object).data()); });
    EXPECT_EQ(r.first, 1006);
    EXPECT_EQ(r.second, "value");
  }
  EXPECT_EQ(
      idOf([&] { aotCallValue(caller, object, 0x10000000, aotValues<0x10000000>(object).data()); }).first,
      1006);
}

// ---- the list of entry points ----

template <AotValueKind F>
AotValueNativeT<F> receiverFor(ScriptObject* object, String* text) {
  if constexpr (F == AotValueKind::kObject) return object;
  else if constexpr (F == AotValueKind::kAtom) return object->asAtom();
  else if constexpr (F == AotValueKind::kNumber) return 2.5;
  else if constexpr (F == AotValueKind::kString) return text;
  else if constexpr (F == AotValueKind::kInt) return -3;
  else return 3u;
}
constexpr uint32_t receiverCode(AotValueKind f) {
  switch (f) {
    case AotValueKind::kObject:
      return 1;
    case AotValueKind::kAtom:
      return 10;
    case AotValueKind::kNumber:
      return 6;
    case AotValueKind::kString:
      return 5;
    case AotValueKind::kInt:
      return 7;
    default:
      return 8;
  }
}

template <class S>
S signatureFor(AotTypeSignature word, const uint8_t* bytes) {
  if constexpr (std::is_pointer_v<S>) return bytes;
  else return word;
}

// The same result, or an error from both, from the two calls.
template <class Call>
std::pair<bool, std::string> callOutcome(Call call) {
  try {
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      return {true, ""};
    } else {
      return {true, ::testing::PrintToString(call())};
    }
  } catch (...) {
    return {false, ""};
  }
}
template <class Twin, class Original>
void expectSame(Twin twin, Original original, std::string_view name) {
  EXPECT_EQ(callOutcome(twin), callOutcome(original)) << name;
}

TEST_F(AotCallHelpersTest, EveryEntryPointExistsAndEachTwinBehavesLikeItsOriginal) {
  std::set<std::string_view> names;
  std::set<AotFunction> addresses;
  for (const AotCallEntryPoint& e : kAotCallEntryPoints) {
    ASSERT_NE(e.address, nullptr) << e.name;
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_TRUE(addresses.insert(e.address).second) << e.name;
  }
  for (const AotCallEntryPoint& e : kAotCallEntryPoints) EXPECT_EQ(names.count(e.sameAs), 1u);
  EXPECT_EQ(kAotCallEntryPoints.size(), 2 * 22 + 12 + 9 + 4u);

  // Each twin and its original on the same call of echoAny (through
  // "onProto" for primitive receivers): the same result or the same error.
  String* text = core->internLatin1("t");
  for (CoreClassKind kind : {kStringCoreClass, kNumberCoreClass})
    top->coreClass(kind)->prototypePtr()->setAtomProperty(str("echoAny"), closureOf(kEchoAny));
  const uint8_t longSig[] = {0x1A, 0x00};
  int twins = 0;
#define CHECK_TWIN(suffix, rk, rf, sf, same)                                                              \
  if (std::string_view(#suffix) != #same) {                                                               \
    ++twins;                                                                                              \
    const auto receiver = receiverFor<AotValueKind::k##rf>(object, text);                                 \
    const AotWord values[2] = {AotNativeValue<std::remove_const_t<decltype(receiver)>>::toWord(receiver), \
                               argumentSlotFromWord(makeIntAtom(4))};                                     \
    const auto sig =                                                                                      \
        signatureFor<AOT_CALL_SIG_##sf>(receiverCode(AotValueKind::k##rf) << 28 | 0xA000000, longSig);    \
    expectSame([&] { return aotCallProperty##suffix(caller, traitOf(kEchoAny), receiver, sig, values); }, \
               [&] { return aotCallProperty##same(caller, traitOf(kEchoAny), receiver, sig, values); },   \
               #suffix);                                                                                  \
  }
  AOT_CALL_PROPERTY_HELPERS(CHECK_TWIN)
#undef CHECK_TWIN
  EXPECT_EQ(twins, 5);
}

}  // namespace
}  // namespace velmora::test
