// The compiled-method convention as hand-written methods keep it: the
// method-frame head on return, on an exception and on a null receiver; the
// try statement's catch, type test and rethrow; the null-atom checks; entry
// through a call block with the stack check and the no-body stub; typed
// slots and pool decoding.
#include "vm/abc/tests/AbcFixture.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"

namespace velmora::test {
namespace {

// Free functions here play the part of compiled methods: each opens a method frame, and some
// throw, catch or call on. They have no access to the fixture, so they reach the core through a
// global and leave what they saw in others, which the tests read after the call. SetUp points
// these globals at a new core and clears the observations before each test. Most checks come down
// to two chains, the method frames and the exception frames, both of which must be back at null
// once control has returned to the test.
AvmCore* gCore = nullptr;
// Copies taken while the records live: the record of the method under test
// and the head where the test looked.
MethodFrameRecord gRecord = {};
// This is a copy, not a pointer, because the record belongs to a frame that has ended by the time
// the test compares it.
MethodFrameRecord gHeadSeen = {};
bool gHeadIsRecord = false;
const ExceptionFrame* gTopSeen = nullptr;
Atom gCaught = 0;
bool gBodyRan = false;
// A typed catch clause is given the address of a cell that holds the type, so the types live in
// variables whose addresses the tests can pass.
Traits* gTypeCell = nullptr;
Traits* gOtherCell = nullptr;

// The checked frame raises on a null self before the next statement, so gBodyRan stays false in
// that case.
Atom leaf(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gBodyRan = true;
  gHeadSeen = *gCore->currentMethodFrame;
  return kUndefinedAtom;
}

Atom caller(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gRecord = *aotMethodFrame.record();
  gHeadIsRecord = gCore->currentMethodFrame == aotMethodFrame.record();
  const Atom result = leaf(env, self);
  // The callee's record must link to this one. The comparison is made here because this record is
  // still alive, while the callee's survives only as a copy.
  EXPECT_EQ(gHeadSeen.next, aotMethodFrame.record());
  return result;
}

Atom thrower(MethodEnv* env, Atom value) {
  AOT_METHOD_FRAME(env);
  // Control does not come back from the throw, so there is no return value after it.
  aotThrow(env, value);
}

// try { thrower(value) } catch (e [: cell type]) { record e }
void catchOnce(MethodEnv* env, Atom value, Traits* const* cell) {
  AOT_METHOD_FRAME(env);
  // The record's address is taken before the try so that the handler can tell whether the head is
  // this method's again.
  const MethodFrameRecord* record = aotMethodFrame.record();
  const ExceptionFrame* outside = gCore->exceptionFrame;
  aotTryCatch(
      env, cell, [&] { thrower(env, value); },
      [&](Atom caught) {
        gCaught = caught;
        gHeadIsRecord = gCore->currentMethodFrame == record;  // the thrower's record is gone
        gTopSeen = gCore->exceptionFrame;
        // The try has already taken its own exception frame off when the handler runs, so the top
        // equals what it was before the try.
        EXPECT_EQ(gTopSeen, outside);
      });
}

// try { try { throw } catch (e: cell) {} } catch (e) { record e }
void nestedCatch(MethodEnv* env, Atom value, Traits* const* innerCell) {
  AOT_METHOD_FRAME(env);
  aotTryCatch(
      env, nullptr,
      [&] {
        aotTryCatch(
            env, innerCell, [&] { thrower(env, value); }, [](Atom) { FAIL(); });
      },
      [&](Atom caught) { gCaught = caught; });
}

// try { throw } catch (e: first) { 1 } catch (e: second) { 2 }: records
// which clause ran.
int gClause = 0;
void catchTwo(MethodEnv* env, Atom value, Traits* const* first, Traits* const* second) {
  AOT_METHOD_FRAME(env);
  aotTryCatchClauses(
      env, [&] { thrower(env, value); }, AotCatchClause{first, [](Atom) { gClause = 1; }},
      AotCatchClause{second, [](Atom caught) {
                       gClause = 2;
                       gCaught = caught;
                     }});
}

// try { throw value } catch (e) { throw e + 1 }
void throwFromCatch(MethodEnv* env, Atom value) {
  AOT_METHOD_FRAME(env);
  // The frame from before the try is kept to show that the catch body runs outside its own try.
  // Were the try's frame still on top, the second throw would come back to this same catch.
  const ExceptionFrame* outside = gCore->exceptionFrame;
  aotTryCatch(
      env, nullptr, [&] { aotThrow(env, value); },
      [&](Atom) {
        gTopSeen = gCore->exceptionFrame;
        EXPECT_EQ(gTopSeen, outside);
        aotThrow(env, gCore->intToAtom(99));
      });
}

// There is no end condition: each level enters itself again through a call block until the stack
// check in the entry raises. A direct C++ call would skip that entry and its check.
Atom recurse(MethodEnv* env, int32_t depth) {
  AOT_METHOD_FRAME(env);
  // The block holds one word per parameter in declaration order, the environment first, so the
  // count matches the adapter's signature.
  const AotWord block[2] = {AotWord(reinterpret_cast<uintptr_t>(env)), argumentSlotFromInt(depth + 1)};
  static const AotMethodEntry self = {reinterpret_cast<AotFunction>(&recurse),
                                      aotEntryAdapter<Atom(MethodEnv*, int32_t)>};
  return Atom(aotEnterCompiled(self, block));
}

// Its void return lets the entry test show that a method without a result still answers undefined.
void noResult(MethodEnv* env, double) { AOT_METHOD_FRAME(env); }

class AotCompiledTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    gCore = core;
    // The globals outlive each test, so values from an earlier one would otherwise satisfy checks
    // here. gClause is not among them; the clause test resets it itself.
    gRecord = gHeadSeen = {};
    gHeadIsRecord = false;
    gTopSeen = nullptr;
    gCaught = 0;
    gBodyRan = false;
    hello = block.string("hello");
    greeting = block.qname(block.ns(kConstantPackageNamespace, 0), "greeting");
    block.method({.types = {0}, .name = block.string("m")});
    pool = block.build(core);
    env = MethodEnv::create(gc, pool->methods[0], nullptr);
    // Sixteen raw bytes are enough: the test methods only hand the receiver on and need it to be
    // non-null.
    receiver = reinterpret_cast<ScriptObject*>(gc->alloc(16));
    gTypeCell = makeTraits(pool, "int", kBuiltinInt);
    gOtherCell = makeTraits(pool, "String", kBuiltinString);
  }

  // The value that reached the caller's frame, 0 when none did.
  template <class F>
  Atom caughtByCaller(F&& f) {
    // Zero can stand for "nothing arrived" because the tests throw integer atoms, and even the
    // atom of integer 0 is not 0.
    Atom value = 0;
    runProtected(
        core, [&] { f(); }, [&](Exception* e) { value = e->value(); });
    return value;
  }

  TestBlock block;
  uint32_t hello = 0;
  uint32_t greeting = 0;
  PoolObject* pool = nullptr;
  MethodEnv* env = nullptr;
  ScriptObject* receiver = nullptr;
};

TEST_F(AotCompiledTest, RecordHeadsTheChainAndEveryExitRestoresIt) {
  // The chain must start empty, or the later check that the outermost record's next is null would
  // mean nothing.
  ASSERT_EQ(core->currentMethodFrame, nullptr);
  EXPECT_EQ(caller(env, receiver), kUndefinedAtom);
  EXPECT_TRUE(gHeadIsRecord);
  EXPECT_EQ(gHeadSeen.env, reinterpret_cast<uintptr_t>(env));
  EXPECT_EQ(gRecord.next, nullptr);
  EXPECT_EQ(core->currentMethodFrame, nullptr);

  EXPECT_EQ(caughtByCaller([&] { thrower(env, core->intToAtom(3)); }), core->intToAtom(3));
  EXPECT_EQ(core->currentMethodFrame, nullptr);
}

// An unwind leaves the records it passes linked: what runs while it passes
// still sees the thrower's record at the head, and the landing puts the
// head back once.
TEST_F(AotCompiledTest, UnwindLeavesTheHeadToTheLanding) {
  // Its destructor runs while the exception leaves the lambda, after thrower has been left but
  // before the landing. It stores 0 if the head is already null, so a non-zero environment proves
  // the record is still linked.
  struct Witness {
    const AvmCore* core;
    uintptr_t* envSeen;
    ~Witness() { *envSeen = core->currentMethodFrame ? core->currentMethodFrame->env : 0; }
  };
  uintptr_t envSeen = 0;
  EXPECT_EQ(caughtByCaller([&] {
              Witness witness{core, &envSeen};
              thrower(env, core->intToAtom(3));
            }),
            core->intToAtom(3));
  EXPECT_EQ(envSeen, reinterpret_cast<uintptr_t>(env)) << "the thrower's record stayed linked";
  EXPECT_EQ(core->currentMethodFrame, nullptr);
  EXPECT_FALSE(core->unwindingScript);
}

TEST_F(AotCompiledTest, NullReceiverRaises1009WithTheRecordAtTheHead) {
  EXPECT_EQ(thrown([&] { leaf(env, nullptr); }), "TypeError: Error #1009");
  EXPECT_FALSE(gBodyRan);
  EXPECT_EQ(core->currentMethodFrame, nullptr);
  // The same method on a top level: its catcher sees the raise (a top
  // level without the TypeError class raises VerifyError #1107) while
  // the method's record is at the head. It looks and returns, so the
  // error is then raised as usual.
  MethodEnv* onTop = MethodEnv::create(gc, pool->methods[0], scopeOnToplevel(pool->methods[0]));
  // The catcher has no captures and so can be held as a plain function pointer, which is why it
  // reports through globals. It copies the head at once, since the record is gone when the raise
  // has passed.
  core->errorCatcher = [](AvmCore* c, Toplevel*, ErrorClass, int32_t, String*, String*, String*) {
    gHeadIsRecord = c->currentMethodFrame != nullptr;
    if (gHeadIsRecord) gHeadSeen = *c->currentMethodFrame;
  };
  EXPECT_EQ(thrown([&] { leaf(onTop, nullptr); }), "VerifyError: Error #1107");
  EXPECT_FALSE(gBodyRan);
  ASSERT_TRUE(gHeadIsRecord);
  EXPECT_EQ(gHeadSeen.env, reinterpret_cast<uintptr_t>(onTop));
  // The method was called straight from the test, so its record is the only one in the chain.
  EXPECT_EQ(gHeadSeen.next, nullptr);
  EXPECT_EQ(core->currentMethodFrame, nullptr);
}

TEST_F(AotCompiledTest, CheckNotNullAtom) {
  // Values 0 to 3 all count as null and raise 1009, while 4 has an error of its own, 1010. The
  // check stops there: 5 passes, and so does integer 0, which is a real value although it is zero.
  const struct {
    Atom value;
    const char* raised;
  } cases[] = {{0, "TypeError: Error #1009"}, {1, "TypeError: Error #1009"}, {2, "TypeError: Error #1009"},
               {3, "TypeError: Error #1009"}, {4, "TypeError: Error #1010"}, {5, ""},
               {core->intToAtom(0), ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(thrown([&] { aotCheckNotNullAtom(env, c.value); }), c.raised);
  }
}

TEST_F(AotCompiledTest, CatchWithoutTypeTakesTheValueWithTheMethodsState) {
  const Atom value = core->intToAtom(7);
  // A result of 0 means that nothing got past the clause; a null cell pointer makes it take any
  // value.
  EXPECT_EQ(caughtByCaller([&] { catchOnce(env, value, nullptr); }), 0u);
  EXPECT_EQ(gCaught, value);
  EXPECT_TRUE(gHeadIsRecord);
  EXPECT_EQ(core->currentMethodFrame, nullptr);
  EXPECT_EQ(core->exceptionFrame, nullptr);
}

TEST_F(AotCompiledTest, TypedClauseCatchesOnlyItsType) {
  const Atom value = core->intToAtom(7);
  EXPECT_EQ(caughtByCaller([&] { catchOnce(env, value, &gTypeCell); }), 0u);
  EXPECT_EQ(gCaught, value);

  // A cell that holds null is not the same as no cell. It names no type, so the clause takes
  // nothing and the value moves on, just as with the String cell.
  Traits* empty = nullptr;
  for (Traits** cell : {&gOtherCell, &empty}) {
    // The nested catch of the previous round leaves the value here, which would hide a clause that
    // wrongly ran.
    gCaught = 0;
    EXPECT_EQ(caughtByCaller([&] { catchOnce(env, value, cell); }), value);  // to the caller
    EXPECT_EQ(gCaught, 0u);
    EXPECT_EQ(caughtByCaller([&] { nestedCatch(env, value, cell); }), 0u);  // to the outer clause
    EXPECT_EQ(gCaught, value);
    EXPECT_EQ(core->currentMethodFrame, nullptr);
  }
}

TEST_F(AotCompiledTest, ClausesAreTriedInOrderAndNoneTakingPassesOn) {
  const Atom value = core->intToAtom(7);
  struct Case {
    Traits** first;
    Traits** second;
    int clause;  // 0: to the caller
  };
  // The first row has an untyped second clause that could also take the value, yet clause 1 must
  // run because it comes first. In the last row neither String clause takes the integer 7, so no
  // clause runs and the caller gets it.
  for (const Case& c : {Case{&gTypeCell, nullptr, 1}, Case{&gOtherCell, &gTypeCell, 2},
                        Case{&gOtherCell, nullptr, 2}, Case{&gOtherCell, &gOtherCell, 0}}) {
    gClause = 0;
    gCaught = 0;
    const Atom passed = caughtByCaller([&] { catchTwo(env, value, c.first, c.second); });
    EXPECT_EQ(gClause, c.clause);
    EXPECT_EQ(passed, c.clause == 0 ? value : 0u);
    EXPECT_EQ(core->currentMethodFrame, nullptr);
    EXPECT_EQ(core->exceptionFrame, nullptr);
  }
}

TEST_F(AotCompiledTest, ThrowFromCatchBodyReachesTheCaller) {
  // The caller must receive 99 from the catch body, not the 1 that was thrown first.
  EXPECT_EQ(caughtByCaller([&] { throwFromCatch(env, core->intToAtom(1)); }), core->intToAtom(99));
  EXPECT_EQ(core->currentMethodFrame, nullptr);
  EXPECT_EQ(core->exceptionFrame, nullptr);
}

TEST_F(AotCompiledTest, ThrowFailedEndsTheProcess) {
  EXPECT_DEATH(aotThrowFailed("throw failed"), "throw failed");
}

TEST_F(AotCompiledTest, EntryCallsThroughTheAdapter) {
  // An entry pairs the typed function with an adapter for the same signature. The adapter turns
  // the block's words back into typed arguments, so the two signatures have to agree.
  const AotMethodEntry entry = {reinterpret_cast<AotFunction>(&noResult),
                                aotEntryAdapter<void(MethodEnv*, double)>};
  // The second word carries the double 1.5 in slot form, as the adapter's signature expects.
  const AotWord block[2] = {AotWord(reinterpret_cast<uintptr_t>(env)), argumentSlotFromDouble(1.5)};
  EXPECT_EQ(aotEnterCompiled(entry, block), kAtomUndefined);
  EXPECT_EQ(aotEnterCompiledAlt(entry, block), kAtomUndefined);
  // Both ways of entering must end in the no-body error.
  for (auto enter : {&aotEnterCompiled, &aotEnterCompiledAlt})
    EXPECT_EQ(thrown([&] { enter(kAotNoBodyEntry, block); }), "VerifyError: Error #1107");
  EXPECT_EQ(thrown([&] { aotNoBodyStubNumber(env); }), "VerifyError: Error #1107");
}

TEST_F(AotCompiledTest, DeepRecursionRaisesStackOverflow) {
  char here;
  // The address of a local stands for the current stack depth. The limit is set 256 KiB below it,
  // as the stack grows down, so the recursion hits the limit long before the real end of the
  // stack.
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 256 * 1024);
  EXPECT_EQ(thrown([&] { recurse(env, 0); }), "Error: Error #1023");
  // Zero lies below any stack address, so the check no longer fires for the rest of the test.
  core->setStackLimit(0);
  EXPECT_NE(core->events.find('o'), std::string::npos);
  EXPECT_EQ(core->currentMethodFrame, nullptr);
}

TEST_F(AotCompiledTest, TypedSlotsAndPoolDecoding) {
  // The 32 bytes hold four slots at 0, 8, 16 and 24, each aligned for its type. The flag tells the
  // collector that the cell contains pointers, which the last two slots do.
  auto* object = static_cast<char*>(gc->alloc(32, gc::kGCContainsPointers));
  aotSetSlot<int32_t>(object, 0, -5);
  aotSetSlot<double>(object, 8, 2.25);
  String* s = aotConstantString(env, hello);
  aotSetSlotPointer(env, object, 16, s);
  aotSetSlotAtom(env, object, 24, core->intToAtom(12));
  EXPECT_EQ(aotGetSlot<int32_t>(object, 0), -5);
  EXPECT_EQ(aotGetSlot<double>(object, 8), 2.25);
  EXPECT_EQ(aotGetSlot<String*>(object, 16), s);
  EXPECT_EQ(aotGetSlot<Atom>(object, 24), core->intToAtom(12));
  // Null and undefined must be accepted over earlier values as well, not only in fresh slots.
  aotSetSlotPointer(env, object, 16, nullptr);
  aotSetSlotAtom(env, object, 24, kUndefinedAtom);

  EXPECT_EQ(text(s), "hello");
  // A string atom is the string's address with the type tag in its low bits.
  EXPECT_EQ(aotConstantStringAtom(env, hello), reinterpret_cast<Atom>(s) | kStringType);
  Multiname name;
  aotMultiname(env, greeting, name);
  EXPECT_EQ(text(name.name()), "greeting");
}

}  // namespace
}  // namespace velmora::test
