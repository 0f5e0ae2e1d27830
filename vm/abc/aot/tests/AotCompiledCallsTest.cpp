// Calls into compiled code: signature codes derived from C++ types (checked
// at compile time), boxing and unboxing by type, the fixture block's
// compiled methods called from atoms, from signature-coded values and
// directly with the same results, defaults, rest and `arguments` Arrays,
// the count rule, result conversion and scratch memory beyond the stack
// threshold.
#include "vm/abc/aot/tests/CallFixture.h"

#include <cmath>

#include "vm/abc/AbcParser.h"
#include "vm/core/names/Namespace.h"

namespace velmora::test {
namespace {

// ---- compile-time checks of the typed value lists ----

static_assert(aotSignatureOf<ScriptObject*, int32_t, String*>() == 0x17500000);
// Each type takes one hex digit from the top down: Atom is A, double 6, uint32_t 8, Namespace* B
// and ArrayObject* 4. The remaining zeros end the list.
static_assert(aotSignatureOf<Atom, double, uint32_t, Namespace*, ArrayObject*>() == 0xA68B4000);
// Fitting is looser than deriving: ScriptObject* derives code 1 but is accepted here for code 3 as
// well.
static_assert(aotSignatureFits<ScriptObject*, String*, ScriptObject*>(0x15300000));
static_assert(aotSignatureFits<ScriptObject*, int32_t>(0x19000000));  // a Boolean travels as an int32_t
// An int code does not accept a double, since the callee would read the bits of the word as
// another type.
static_assert(!aotSignatureFits<ScriptObject*, double>(0x17000000));
static_assert(!aotSignatureFits<ScriptObject*>(0x17000000));                    // a code left over
static_assert(!aotSignatureFits<ScriptObject*, int32_t, int32_t>(0x17000000));  // a value left over
// Eight values fill all 32 bits, leaving no zero digit to end the list, so the count must also
// stop at eight.
static_assert(aotSignatureFits<Atom, Atom, Atom, Atom, Atom, Atom, Atom, Atom>(0xAAAAAAAA));
// The digits after the receiver's 1 are int 7, uint 8, Boolean 9, Number 6, String 5, object 1 and
// any A, in the order of the function's parameters.
static_assert(AotFunctionFits<decltype(fixture::mix)>::check(0x1789651A));
// The same digits with int and uint swapped. The check must refuse them although both are 32-bit
// integers.
static_assert(!AotFunctionFits<decltype(fixture::mix)>::check(0x1879651A));

// Offers two ways into the same compiled method, one from boxed atoms and one from coded words.
// Both answer an atom, so results can be compared directly.
class AotCompiledCallsTest : public CallTest {
 protected:
  // The method's result for the atom argument through the boxed entry.
  Atom fromAtoms(Method m, std::vector<Atom> args) {
    // The receiver is passed apart from the arguments here, so the count leaves it out.
    return enterWithAtoms(envOf(m), object->asAtom(), int32_t(args.size()), args.data());
  }
  // The method's result for coded values (receiver first), as an atom.
  Atom fromValues(Method m, AotTypeSignature sig, std::vector<AotWord> values) {
    // The receiver is the first of the values here and has its own digit in the signature.
    return aotInvokeAtom(envOf(m), sig, values.data());
  }
};

TEST_F(AotCompiledCallsTest, EchoMethodsGiveTheSameResultFromAtomsValuesAndDirectCalls) {
  MethodEnv* env = envOf(kEchoInt);
  String* abc = core->internLatin1("abc");
  // Each row holds one value in three forms: the coded word, the atom and the result of a direct
  // call. The direct calls all pass echoInt's environment, whichever type they echo.
  const struct {
    Method method;
    AotTypeCode code;
    AotWord value;
    Atom atom;    // the same value boxed
    Atom direct;  // the direct call's result, boxed
  } cases[] = {
      {kEchoInt, AotTypeCode::kInt, argumentSlotFromInt(-7), makeIntAtom(-7),
       makeIntAtom(fixture::echo<int32_t>(env, object, -7))},
      {kEchoUint, AotTypeCode::kUint, argumentSlotFromUint(9), makeIntAtom(9),
       makeIntAtom(int32_t(fixture::echo<uint32_t>(env, object, 9)))},
      {kEchoBoolean, AotTypeCode::kBoolean, 1, kTrueAtom,
       booleanAtom(fixture::echo<AotBool>(env, object, 1))},
      {kEchoNumber, AotTypeCode::kNumber, argumentSlotFromDouble(2.5), core->doubleToAtom(2.5), 0},
      {kEchoString, AotTypeCode::kString, word(abc), abc->asAtom(),
       fixture::echo<String*>(env, object, abc)->asAtom()},
      {kEchoObject, AotTypeCode::kObject, word(object), object->asAtom(),
       fixture::echo<Atom>(env, object, object->asAtom())},
      {kEchoAny, AotTypeCode::kAny, argumentSlotFromWord(kUndefinedAtom), kUndefinedAtom,
       fixture::echo<Atom>(env, object, kUndefinedAtom)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.method));
    const Atom viaAtoms = fromAtoms(c.method, {c.atom});
    // Receiver code 1 in the top digit and the argument's code in the next. For an int, code 7,
    // this gives 0x17000000.
    const AotTypeSignature sig = 0x10000000 | uint32_t(c.code) << 24;
    const Atom viaValues = fromValues(c.method, sig, {word(object), c.value});
    // Doubles are compared as numbers, because equal doubles boxed separately need not be the same
    // atom. The direct field of this row is an unused 0.
    if (c.method == kEchoNumber) {
      EXPECT_EQ(atomToNumber(viaAtoms), 2.5);
      EXPECT_EQ(atomToNumber(viaValues), fixture::echo<double>(env, object, 2.5));
      continue;
    }
    EXPECT_EQ(viaAtoms, c.direct);
    EXPECT_EQ(viaValues, c.direct);
  }
}

TEST_F(AotCompiledCallsTest, BoxingByTypeAndStackDoubles) {
  Traits* const* bt = core->builtinTraits().traits;
  String* s = core->internLatin1("s");
  // An atom of 0 marks a value that does not fit an int atom. Such a row expects a double kept in
  // the holder, equal to the number field.
  const struct {
    uint8_t type;
    AotWord word;
    Atom atom;  // 0: a stack double of `number`
    double number;
  } cases[] = {
      {kBuiltinBoolean, 2, kTrueAtom, 0},
      {kBuiltinBoolean, 0, kFalseAtom, 0},
      {kBuiltinInt, argumentSlotFromInt(kIntAtomMax), makeIntAtom(kIntAtomMax), 0},
      {kBuiltinInt, argumentSlotFromInt(kIntAtomMin - 1), 0, double(kIntAtomMin - 1)},
      {kBuiltinUint, argumentSlotFromUint(0x0FFFFFFF), makeIntAtom(0x0FFFFFFF), 0},
      {kBuiltinUint, argumentSlotFromUint(0x80000000u), 0, 2147483648.0},
      {kBuiltinString, word(s), s->asAtom(), 0},
      {kBuiltinObject, 0, kNullObjectAtom, 0},
      {kBuiltinObject, word(object), object->asAtom(), 0},
      {kBuiltinObject, argumentSlotFromWord(kUndefinedAtom), kUndefinedAtom, 0},
      {kBuiltinArray, word(object), object->asAtom(), 0},
      {kBuiltinAny, argumentSlotFromWord(kTrueAtom), kTrueAtom, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    AtomHolder holder;
    // Null traits stand for the untyped `*`, so the word is already an atom and must come through
    // unchanged.
    const Atom boxed = boxNativeValue(holder, c.word, c.type == kBuiltinAny ? nullptr : bt[c.type]);
    // The holder keeps the same atom that is returned. For a stack double that atom points to
    // storage that lasts no longer than the holder.
    EXPECT_EQ(boxed, holder.atom);
    if (c.atom) {
      EXPECT_EQ(boxed, c.atom);
      continue;
    }
    EXPECT_TRUE(holder.holdsStackDouble());
    EXPECT_EQ(atomDoubleValue(boxed), c.number);
    // Unboxed as `*` or Object it moves to the heap.
    const Atom stored = Atom(unboxNativeValue(holder, top, nullptr));
    // Once unboxed the value may outlive the holder, so it must no longer refer to it. The
    // collector finding the start of its block shows that it is now on the heap.
    EXPECT_FALSE(holder.holdsStackDouble());
    ASSERT_TRUE(atomIsDouble(stored));
    EXPECT_NE(gc->findBeginning(atomPtr(stored)), nullptr);
    EXPECT_EQ(atomDoubleValue(stored), c.number);
  }
}

// Unboxing converts an atom to the word its declared type calls for, with separate rules for null,
// for namespaces and for class types.
TEST_F(AotCompiledCallsTest, UnboxingByTypeWithNamespaceAndObjectRules) {
  Traits* const* bt = core->builtinTraits().traits;
  Namespace* ns = core->publicNamespace();
  auto unbox = [&](Atom atom, uint8_t type) {
    // A fresh holder for each call, so a conversion cannot see what an earlier one left behind.
    AtomHolder holder;
    holder.atom = atom;
    return unboxNativeValue(holder, top, bt[type]);
  };
  // Object has a single null: undefined and the null String both become the null object atom.
  EXPECT_EQ(unbox(kUndefinedAtom, kBuiltinObject), kNullObjectAtom);
  EXPECT_EQ(unbox(kNullStringAtom, kBuiltinObject), kNullObjectAtom);
  EXPECT_EQ(unbox(str(""), kBuiltinBoolean), 0u);
  EXPECT_EQ(unbox(str("x"), kBuiltinBoolean), 1u);
  // Fractions are dropped toward zero, so -1.5 gives -1 and not -2.
  EXPECT_EQ(unbox(core->doubleToAtom(-1.5), kBuiltinInt), argumentSlotFromInt(-1));
  // Conversion to uint wraps modulo 2^32: 4294967297 is 2^32 + 1 and gives 1.
  EXPECT_EQ(argumentSlotToUint(unbox(core->doubleToAtom(4294967297.0), kBuiltinUint)), 1u);
  // A String parameter receives a null pointer for null and undefined, not the texts "null" or
  // "undefined". Other values are converted, as 12 becomes "12" below.
  EXPECT_EQ(unbox(kNullObjectAtom, kBuiltinString), 0u);
  EXPECT_EQ(unbox(kUndefinedAtom, kBuiltinString), 0u);
  EXPECT_EQ(
      std::string(Utf8StringCopy(reinterpret_cast<String*>(unbox(makeIntAtom(12), kBuiltinString))).c_str()),
      "12");
  EXPECT_EQ(unbox(ns->asAtom(), kBuiltinNamespace), word(ns));
  EXPECT_EQ(unbox(kNullObjectAtom, kBuiltinNamespace), 0u);
  // A String is not converted to a namespace: it raises 1034, while null passes as 0.
  const CallRaised notNamespace = raisedFrom([&] { unbox(str("a"), kBuiltinNamespace); });
  EXPECT_EQ(notNamespace.id, 1034);
  // Class types go through the top level's coercion.
  ArrayObject* array = arrayClass->newArray(0);
  EXPECT_EQ(unbox(array->asAtom(), kBuiltinArray), word(array));
  EXPECT_ANY_THROW(unbox(object->asAtom(), kBuiltinArray));
}

TEST_F(AotCompiledCallsTest, DefaultsRestAndArgumentsArrays) {
  // twoOpt(a, b = 5)
  EXPECT_EQ(aotInvokeInt(envOf(kTwoOpt), 0x17000000, aotValues<0x17000000>(object, 3).data()), 305);
  // With b passed as 4 the result ends in 4, and with b left out it ends in the default 5. The
  // boxed entry must fill in the same default.
  EXPECT_EQ(aotInvokeInt(envOf(kTwoOpt), 0x17700000, aotValues<0x17700000>(object, 3, 4).data()), 304);
  EXPECT_EQ(atomToInt32(fromAtoms(kTwoOpt, {makeIntAtom(3)})), 305);

  // rest(a, ...rest): none gives an empty Array, extras come boxed by their codes.
  ArrayObject* none = aotInvokeArray(envOf(kRest), 0x17000000, aotValues<0x17000000>(object, 1).data());
  // An absent rest list is an empty Array and not null, so the callee can read its length without
  // a check.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->getLength(), 0u);
  String* s = core->internLatin1("s");
  // The codes are receiver 1, int 7 for the declared parameter, then uint 8, Number 6, any A and
  // String 5. The first two are not part of the rest list, which leaves four extras.
  ArrayObject* extras = aotInvokeArray(
      envOf(kRest), 0x1786A500, aotValues<0x1786A500>(object, 1, 0x80000000u, 0.5, kTrueAtom, s).data());
  ASSERT_EQ(extras->getLength(), 4u);
  // 0x80000000 does not fit an int atom and is boxed as a double. The Array outlives the call, so
  // that double must lie in collector memory and not in the call's stack area.
  EXPECT_EQ(atomDoubleValue(extras->getUintProperty(0)), 2147483648.0);
  EXPECT_NE(gc->findBeginning(atomPtr(extras->getUintProperty(0))), nullptr);
  EXPECT_EQ(atomDoubleValue(extras->getUintProperty(1)), 0.5);
  EXPECT_EQ(extras->getUintProperty(2), kTrueAtom);
  EXPECT_EQ(extras->getUintProperty(3), s->asAtom());

  // args(a): every argument, and a callee that for-in does not show.
  ArrayObject* arguments =
      aotInvokeArray(envOf(kArgs), 0x177A0000, aotValues<0x177A0000>(object, 7, 8, kNullObjectAtom).data());
  // The declared parameter counts too: 7, 8 and null make three entries, where a rest list would
  // leave out the first.
  ASSERT_EQ(arguments->getLength(), 3u);
  EXPECT_EQ(arguments->getUintProperty(0), makeIntAtom(7));
  EXPECT_EQ(arguments->getUintProperty(2), kNullObjectAtom);
  const Atom callee = arguments->getAtomProperty(str("callee"));
  // Checked before the cast below, which is valid for object atoms only.
  ASSERT_TRUE(atomIsObject(callee));
  EXPECT_TRUE(static_cast<ScriptObject*>(atomPtr(callee))->isMethodClosure());
  EXPECT_FALSE(arguments->atomPropertyIsEnumerable(str("callee")));
  // Through the boxed entry the receiver stays out of the Array as well, so one argument gives
  // length 1.
  ArrayObject* fromBoxed = reinterpret_cast<ArrayObject*>(atomPtr(fromAtoms(kArgs, {makeIntAtom(1)})));
  EXPECT_EQ(fromBoxed->getLength(), 1u);
  ArrayObject* boxedRest =
      reinterpret_cast<ArrayObject*>(atomPtr(fromAtoms(kRest, {makeIntAtom(1), makeIntAtom(2), str("x")})));
  ASSERT_EQ(boxedRest->getLength(), 2u);
  EXPECT_EQ(boxedRest->getUintProperty(1), str("x"));
}

// Too few and too many arguments raise the same error, 1063, with the method, the expected count
// and the count received. The receiver is in neither count.
TEST_F(AotCompiledCallsTest, CountMismatchNamesTheMethodAndTheCounts) {
  // twoOpt accepts one or two arguments, but the message names the required count, 1, even when
  // three were passed.
  const struct {
    Method method;
    std::vector<AotWord> values;
    AotTypeSignature sig;
    std::string expected, got;
  } cases[] = {
      {kEchoInt, {word(object), 1, 2}, 0x17700000, "1", "2"},
      {kEchoInt, {word(object)}, 0x10000000, "1", "0"},
      {kTwoOpt, {word(object), 1, 2, 3}, 0x17770000, "1", "3"},
      {kTwoOpt, {word(object)}, 0x10000000, "1", "0"},
  };
  // The error is raised before the callee runs, so the rows can share one invoking form although
  // their methods differ.
  for (const auto& c : cases) {
    const CallRaised r = raisedFrom([&] { aotInvokeInt(envOf(c.method), c.sig, c.values.data()); });
    EXPECT_EQ(r.errorClass, ErrorClass::kArgumentError);
    EXPECT_EQ(r.id, 1063);
    EXPECT_EQ(r.arg1, c.method == kEchoInt ? "C/echoInt()" : "C/twoOpt()");
    EXPECT_EQ(r.arg2, c.expected);
    EXPECT_EQ(r.arg3, c.got);
  }
}

TEST_F(AotCompiledCallsTest, ResultsConvertToTheExpectedType) {
  Traits* const* bt = core->builtinTraits().traits;
  // Passes two words every time. The signature decides how many are read, so a call with
  // 0x10000000 uses the receiver and ignores the second.
  auto call = [&](Method m, Traits* expected, AotTypeSignature sig, AotWord value) {
    const AotWord values[2] = {word(object), value};
    return aotCallCompiled(envOf(m), expected, sig, values);
  };
  // Null expected traits ask for the result as an atom, so an int comes back boxed.
  EXPECT_EQ(call(kEchoInt, nullptr, 0x17000000, argumentSlotFromInt(-4)), makeIntAtom(-4));
  // A Number result becomes an int by dropping the fraction: -3.7 gives -3.
  EXPECT_EQ(argumentSlotToInt(call(kEchoNumber, bt[kBuiltinInt], 0x16000000, argumentSlotFromDouble(-3.7))),
            -3);
  // Larger numbers wrap modulo 2^32: 4294967301 is 2^32 + 5 and gives 5.
  EXPECT_EQ(
      argumentSlotToInt(call(kEchoNumber, bt[kBuiltinInt], 0x16000000, argumentSlotFromDouble(4294967301.0))),
      5);
  // Between int and uint the bits stay and only their reading changes, so -1 becomes 0xFFFFFFFF.
  EXPECT_EQ(argumentSlotToUint(call(kEchoInt, bt[kBuiltinUint], 0x17000000, argumentSlotFromInt(-1))),
            0xFFFFFFFFu);
  EXPECT_EQ(argumentSlotToDouble(call(kEchoBoolean, bt[kBuiltinNumber], 0x19000000, 1)), 1.0);
  EXPECT_EQ(
      argumentSlotToDouble(call(kEchoString, bt[kBuiltinNumber], 0x15000000, word(core->internLatin1("12")))),
      12.0);
  EXPECT_EQ(atomDoubleValue(call(kEchoNumber, nullptr, 0x16000000, argumentSlotFromDouble(0.25))), 0.25);
  EXPECT_EQ(call(kSelf, nullptr, 0x10000000, 0), object->asAtom());
  // int and uint share a word: a uint argument reaches an int parameter unconverted.
  EXPECT_EQ(argumentSlotToInt(call(kEchoInt, bt[kBuiltinInt], 0x18000000, argumentSlotFromUint(0xFFFFFFFEu))),
            -2);
}

// Takes one method with seven parameters of different types through each way of calling it. The
// direct call gives the value the others must match.
TEST_F(AotCompiledCallsTest, MixedParametersAndAVoidResult) {
  String* s = core->internLatin1("four");
  const Atom half = core->doubleToAtom(0.5);
  const double direct =
      fixture::mix(envOf(kMix), object, -1, 2, 1, 0.5, s, object->asAtom(), kNullObjectAtom);
  EXPECT_EQ(direct, 11006.5);
  // The signature uses all eight digits, so this is the longest list that fits the 32-bit form.
  const auto typed = aotValues<0x1789651A>(object, -1, 2u, 1, 0.5, s, object->asAtom(), kNullObjectAtom);
  EXPECT_EQ(aotInvokeNumber(envOf(kMix), 0x1789651A, typed.data()), direct);
  // The same values held untyped reach the typed parameters converted.
  const auto untyped = aotValues<0x1AAAAAAA>(object, makeIntAtom(-1), makeIntAtom(2), kTrueAtom, half,
                                             s->asAtom(), object->asAtom(), kNullObjectAtom);
  // With code A for each argument the caller promises no types, so the callee's declared parameter
  // types decide the conversions, such as kTrueAtom to the word 1.
  EXPECT_EQ(aotInvokeNumber(envOf(kMix), 0x1AAAAAAA, untyped.data()), direct);
  EXPECT_EQ(atomToNumber(fromAtoms(kMix, {makeIntAtom(-1), makeIntAtom(2), kTrueAtom, half, s->asAtom(),
                                          object->asAtom(), kNullObjectAtom})),
            direct);

  // Compiled code calling compiled code through the helpers.
  EXPECT_EQ(fixture::relay(envOf(kRelay), object, 21), 42);
  EXPECT_EQ(fromAtoms(kRelay, {makeIntAtom(4)}), makeIntAtom(8));

  aotInvokeVoid(envOf(kNoResult), 0x10000000, aotValues<0x10000000>(object).data());
  EXPECT_TRUE(gCall.voidRan);
  // A method without a result answers undefined when it is called from atoms, so the boxed caller
  // still gets a valid atom.
  EXPECT_EQ(fromAtoms(kNoResult, {}), kUndefinedAtom);
}

// A nibble string of a receiver and n int codes, and its values (the first
// int `first`, then 1, 2, ...).
struct LongList {
  // Two codes in each byte, the earlier one in the high half. This form has no limit of eight
  // values.
  std::vector<uint8_t> sig;
  std::vector<AotWord> values;
  LongList(ScriptObject* receiver, size_t n, int32_t first = 0) {
    // Starts with code 1 for the receiver; code 7 for each int follows.
    std::vector<uint8_t> codes(1, 1);
    codes.insert(codes.end(), n, 7);
    // The zero code ends the list, so a reader finds the count without being given a length.
    codes.push_back(0);
    // Codes are packed in pairs, so an odd number needs one more zero. Ten ints make 12 codes and
    // the bytes 17 77 77 77 77 70; one int makes three codes, padded to 17 00.
    if (codes.size() % 2) codes.push_back(0);
    for (size_t i = 0; i < codes.size(); i += 2) sig.push_back(uint8_t(codes[i] << 4 | codes[i + 1]));
    values.push_back(argumentSlotFromWord(reinterpret_cast<uintptr_t>(receiver)));
    // The first int is replaced by the chosen value, which lets a test pass -1 there to make the
    // callee fail.
    for (size_t i = 0; i < n; ++i) values.push_back(argumentSlotFromInt(i ? int32_t(i) : first));
  }
};

TEST_F(AotCompiledCallsTest, LongListsUseCollectorStackMemoryAndGiveItBack) {
  // The mark each call must return to, whether it ends normally or by an exception.
  void* const before = gc->stackMemoryTop();
  // 10 ints stay below the stack threshold and 600 go beyond it. The third list is as long as the
  // second but starts with -1, which makes the native raise 1125.
  const LongList small(object, 10), large(object, 600), failing(object, 600, -1);
  // The receiver is counted here: 600 ints and one object.
  EXPECT_EQ(aotSignatureCountLongSig(large.sig.data()), 601u);
  // The native's area: on the machine stack for 11 values, else collector memory while it runs.
  EXPECT_EQ(aotInvokeAtomLongSig(envOf(kNat), small.sig.data(), small.values.data()), makeIntAtom(1));
  // An unchanged top seen from inside the callee shows that the short list took no collector
  // memory.
  EXPECT_EQ(gCall.stackTopInCallee, before);
  EXPECT_EQ(aotInvokeAtomLongSig(envOf(kNat), large.sig.data(), large.values.data()), makeIntAtom(1));
  // The native's count leaves the receiver out, unlike the count of the signature.
  EXPECT_EQ(gCall.nativeArgc, 600);
  EXPECT_NE(gCall.stackTopInCallee, before);
  // The area must be given back on return, or each long call would leave the stack memory higher
  // than before.
  EXPECT_EQ(gc->stackMemoryTop(), before);
  gCall.stackTopInCallee = nullptr;
  EXPECT_EQ(
      raisedFrom([&] { aotInvokeAtomLongSig(envOf(kNat), failing.sig.data(), failing.values.data()); }).id,
      1125);
  EXPECT_NE(gCall.stackTopInCallee, before);
  // The exception skips the normal return path, so the release must also happen while unwinding.
  EXPECT_EQ(gc->stackMemoryTop(), before);

  // A compiled callee's rest list: built in collector memory, given back.
  Traits* intT = core->builtinTraits().traits[kBuiltinInt];
  // All 600 ints land in the rest list, as the callee has them counted there. The expected int
  // traits make the result an int word instead of an atom.
  EXPECT_EQ(argumentSlotToInt(
                aotCallCompiledLongSig(envOf(kCountRest), intT, large.sig.data(), large.values.data())),
            600);
  EXPECT_EQ(gc->stackMemoryTop(), before);
  EXPECT_EQ(raisedFrom([&] {
              aotCallCompiledLongSig(envOf(kThrower), nullptr, large.sig.data(), large.values.data());
            }).id,
            1125);
  EXPECT_EQ(gc->stackMemoryTop(), before);
}

// Number results need a thunk of their own. Each compiled entry is given the form matching its
// function's result, and methods without a compiled entry report null.
TEST_F(AotCompiledCallsTest, CompiledMethodsGetTheThunkOfTheirResultKind) {
  // Chosen from the C++ type of the function: double results get the Number form.
  EXPECT_EQ(aotCompiledThunkFor(&table[kEchoInt]), &aotCompiledThunk);
  EXPECT_EQ(aotCompiledThunkFor(&table[kEchoNumber]), &aotCompiledThunkNumber);
  // The result type decides, not the parameters: mix takes values of many types but returns a
  // double.
  EXPECT_EQ(aotCompiledThunkFor(&table[kMix]), &aotCompiledThunkNumber);
  EXPECT_EQ(aotCompiledThunkFor(&table[kNoResult]), &aotCompiledThunk);
  // The entry that stands for a method without a body gets the general form as well, so the lookup
  // has an answer for it.
  EXPECT_EQ(aotCompiledThunkFor(&kAotNoBodyEntry), &aotCompiledThunk);
  EXPECT_EQ(aotAdapterResultKind(table[kSelf].adapter), AotNativeKind::kPointer);
  EXPECT_EQ(aotAdapterResultKind(table[kNoResult].adapter), AotNativeKind::kVoid);
  EXPECT_EQ(aotCompiledEntry(envOf(kEchoInt)->method()), &table[kEchoInt]);
  EXPECT_EQ(aotCompiledEntry(envOf(kNat)->method()), nullptr);
  // The Number form expects a Number and so converts nothing for echoNumber.
  ArgumentSlot area[2] = {word(object), argumentSlotFromDouble(1.25)};
  EXPECT_EQ(argumentSlotToDouble(aotCompiledThunkNumber(envOf(kEchoNumber), 1, area)), 1.25);
  // The general form gives the same double, so choosing it for a Number method does not change the
  // result.
  EXPECT_EQ(argumentSlotToDouble(aotCompiledThunk(envOf(kEchoNumber), 1, area)), 1.25);
}

}  // namespace
}  // namespace velmora::test
