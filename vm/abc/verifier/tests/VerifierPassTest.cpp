// The pass as a whole: frame merges at branch targets, branch-target and
// handler checks, the coercions and conversions sent to the writer, the
// traced re-run on failure, the verify-all queues, the first call of a
// method without code, and a seeded random-body fuzz.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/verifier/tests/VerifierFixture.h"
#include "vm/core/tests/SampleProfile.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/Traits.h"

namespace velmora::test {
namespace {

using N = VerifierNames;

// The limits stay at MethodBody's defaults of 4 registers, 3 scopes and 4 stack entries. Frame
// slots are therefore 0-3 for registers, 4-6 for scopes and 7 up for the stack, and the slot
// numbers expected below depend on that. Parameters start at register 1; a parameter index of 0
// leaves the register untyped.
MethodBody assembled(const Assembler& a, std::vector<uint32_t> params = {}) {
  return MethodBody{.code = a.bytes(), .params = std::move(params)};
}

// ---- merges ----

TEST_F(VerifierTest, TwoSubclassesMergeToTheirBase) {
  // Register 1 is a B and register 2 a C. Each path pushes one of them, so the join sees two
  // different types at the same stack position.
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              a.op("pushtrue").branch("iftrue", "other").op("getlocal1").branch("jump", "join");
              a.label("other").op("getlocal2").label("join").op("nop").op("returnvoid");
              return assembled(a, {n.type[N::kB], n.type[N::kC]});
            }),
            "");
  EXPECT_EQ(verify(), "");
  // tops has one entry per checked instruction. The last belongs to returnvoid, so the one before
  // it is the nop at the join, which shows the merged type.
  EXPECT_EQ(recorder.tops[recorder.tops.size() - 2], "A");
}

struct MergeRow {
  const char* name;
  uint32_t first, second;  // type of each path's value (kTypeCount: the null type, kTypeCount + 1: untyped)
  int32_t error;
  // The type name expected on top of the stack after the join; not looked at when error is set.
  const char* merged;
};

class MergeTest : public VerifierTest, public ::testing::WithParamInterface<MergeRow> {};

TEST_P(MergeTest, MergesOrRefuses) {
  const MergeRow& row = GetParam();
  ASSERT_EQ(load([&](const N& n) {
              Assembler a;
              // Emits code that pushes one value of the wanted type. All typed values start from
              // the untyped register 1 and get their type from a coerce.
              auto value = [&](uint32_t t) {
                // The comma with void() makes this return void, like the path that falls off the
                // end of the lambda.
                if (t == N::kTypeCount) return a.op("pushnull"), void();
                a.op("getlocal1");
                if (t != N::kTypeCount + 1) a.op("coerce", {n.type[t]});
              };
              a.op("pushtrue").branch("iftrue", "other");
              value(row.first);
              a.branch("jump", "join").label("other");
              value(row.second);
              a.label("join").op("nop").op("returnvoid");
              // Index 0 leaves parameter 1 untyped, which the untyped row needs: it pushes the
              // register without a coerce.
              return assembled(a, {0});
            }),
            "");
  // verifyId gives 0 for a valid body, so one comparison serves both the accepting and the
  // refusing rows.
  EXPECT_EQ(verifyId(), row.error);
  if (!row.error) {
    EXPECT_EQ(recorder.tops[recorder.tops.size() - 2], row.merged);
  }
}

// A merge does not widen: int with Number is refused although a Number can hold any int, and
// Object with B although B derives from it. Null takes the type of the other side, and the rows
// try it as first and as second arrival.
const MergeRow kMerges[] = {
    {"intAndNumber", N::kInt, N::kNumber, 1068, ""},
    {"untypedAndClass", N::kTypeCount + 1, N::kB, 1068, ""},
    {"objectAndClass", N::kObject, N::kB, 1068, ""},
    {"nullAndClass", N::kTypeCount, N::kB, 0, "B"},
    {"classAndNull", N::kC, N::kTypeCount, 0, "C"},
    // Two classes whose only common base is Object travel differently.
    {"stringAndClass", N::kString, N::kA, 1068, ""},
    {"sameType", N::kInt, N::kInt, 0, "int"},
};
// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, MergeTest, ::testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifierTest, UnbalancedStackDepthsNameTheLaterArrivalFirst) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              // The branch reaches the join with one value, since iftrue pops its condition. The
              // fall-through path pushes a second value first and arrives with two.
              a.op("pushbyte", {1}).op("pushtrue").branch("iftrue", "join").op("pushbyte", {2});
              a.label("join").op("returnvoid");
              return assembled(a);
            }),
            "");
  EXPECT_EQ(verifyId(), 1030);
  // The arguments were collected by the errorCatcher that verify() installs: 2 is the depth of the
  // fall-through, 1 the depth already recorded at the join.
  EXPECT_EQ(gVerifierError.args, (std::vector<std::string>{"2", "1"}));
}

struct TargetRow {
  const char* name;
  // A plain function pointer is enough because the rows' lambdas capture nothing.
  void (*write)(Assembler&);
  int32_t error;
};

class BranchTargetTest : public VerifierTest, public ::testing::WithParamInterface<TargetRow> {};

TEST_P(BranchTargetTest, MustBeInstructionsReachedConsistently) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              GetParam().write(a);
              return assembled(a);
            }),
            "");
  // On a mismatch the console text is printed too; it holds the trace that a failing verification
  // leaves.
  EXPECT_EQ(verifyId(), GetParam().error) << console.out;
}

// A jump's offset counts from the end of its four bytes. In the first row 4 + 1 = 5 is the operand
// of the pushbyte at 4; in the second 4 + 40 = 44 lies beyond a code of five bytes.
const TargetRow kTargets[] = {
    // Into the operand byte of a pushbyte.
    {"insideAnInstruction", [](Assembler& a) { a.op("jump", {1}).op("pushbyte", {1}).op("returnvoid"); },
     1021},
    {"pastTheCode", [](Assembler& a) { a.op("jump", {40}).op("returnvoid"); }, 1021},
    {"backwardWithoutLabel",
     [](Assembler& a) { a.label("top").op("nop").op("pushtrue").branch("iftrue", "top").op("returnvoid"); },
     1021},
    {"backwardToLabel",
     [](Assembler& a) {
       // label("top") just names a position for the assembler, while op("label") emits the
       // instruction that permits a backward branch. Register 1 is an int on entry and again at
       // the back edge, so the states agree.
       a.op("pushbyte", {1}).op("setlocal1").label("top").op("label").op("pushbyte", {2}).op("setlocal1");
       a.op("pushtrue").branch("iftrue", "top").op("returnvoid");
     },
     0},
    {"backwardToLabelWithOtherType",
     [](Assembler& a) {
       // Register 1 enters the loop as an int but is a String at the jump back. The loop head was
       // already verified with int, so the later arrival is refused.
       a.op("pushbyte", {1}).op("setlocal1").label("top").op("label").op("pushnull").op("coerce_s");
       a.op("setlocal1").branch("jump", "top");
     },
     1068},
    {"lookupswitchTargets",
     [](Assembler& a) {
       // The switch takes its index from the stack, so a number is pushed first. The default and
       // both cases lead to the same label with the same state.
       a.op("pushbyte", {0})
           .label("switch")
           .lookupswitch("end", {"end", "end"})
           .label("end")
           .op("returnvoid");
     },
     0},
};
INSTANTIATE_TEST_SUITE_P(Rows, BranchTargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- handlers ----

// Parameter 1 an int; 0 pushbyte 1, 2 setlocal1, 3 kill 1, 5 returnvoid,
// 6 (the target) pop, 7 returnvoid.
MethodBody killingTry(uint32_t intType, uint32_t from, uint32_t to, uint32_t target, uint32_t type = 0) {
  Assembler a;
  a.op("pushbyte", {1}).op("setlocal1").op("kill", {1}).op("returnvoid").op("pop").op("returnvoid");
  MethodBody body = assembled(a, {intType});
  // The fields are from, to, target, type and name. A type of 0 leaves the caught value untyped,
  // and a name of 0 means that the handler has none.
  body.handlers = {{from, to, target, type, 0}};
  return body;
}

TEST_F(VerifierTest, HandlerTargetHasOnlyTheCaughtValue) {
  // The range ends at 5, just behind the kill, so the code can throw with register 1 as an int or
  // already killed. The target at 6 is reached through the handler alone, since the returnvoid at
  // 5 ends the normal path.
  ASSERT_EQ(load([](const N& n) { return killingTry(n.type[N::kInt], 0, 5, 6, n.type[N::kA]); }), "");
  EXPECT_EQ(verify(), "") << console.out;
  // The kill in the try range leaves register 1 untyped at the target; the
  // stack holds exactly the caught value, typed by the handler.
  EXPECT_EQ(recorder.blocks, (std::vector<std::string>{"6: stack 1 r1 * top *"}));
  // Slot 7 is the first stack slot. The block is entered with the value still untyped, and its
  // cast to the handler's type reaches the writer as a coercion of its own.
  EXPECT_NE(std::find(recorder.lines.begin(), recorder.lines.end(), "coerce slot 7 : A"),
            recorder.lines.end());
}

TEST_F(VerifierTest, HandlerRangesAreChecked) {
  // Target 2 is a proper instruction, setlocal1, but it lies inside the range 0 to 3 that it is to
  // handle, so the table is refused.
  ASSERT_EQ(load([](const N& n) { return killingTry(n.type[N::kInt], 0, 3, 2); }), "");
  EXPECT_EQ(verifyId(), 1054);
}

TEST_F(VerifierTest, CatchEdgesMergeTheStateBeforeEachThrowingInstruction) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              // Converting null can throw as far as the verifier is concerned, so convert_i gives
              // the handler an edge. Here, at offset 4, register 1 is an int.
              a.op("pushbyte", {1}).op("setlocal1").op("pushnull").op("convert_i").op("pop");
              // The same conversion again, at offset 10, now with a String in register 1. The two
              // edges bring different types to the handler.
              a.op("pushstring", {n.text}).op("setlocal1").op("pushnull").op("convert_i").op("pop");
              a.op("returnvoid").op("pop").op("returnvoid");
              MethodBody body = assembled(a);
              // These offsets count on the string index taking one byte: the range ends at the
              // returnvoid at 12 and the target is the pop at 13.
              body.handlers = {{0, 12, 13, 0, 0}};
              return body;
            }),
            "");
  // The handler's own code never reads register 1; the merge alone is refused.
  EXPECT_EQ(verifyId(), 1068);
}

TEST_F(VerifierTest, NewcatchPushesTheCatchScope) {
  ASSERT_EQ(load([](const N& n) {
              // Just the int parameter is kept from this body; code and handlers are both replaced
              // below.
              MethodBody body = killingTry(n.type[N::kInt], 0, 5, 6);
              Assembler a;
              // The operand of newcatch is an index into the handler table, here the single entry
              // 0. The range 0 to 3 covers newcatch and pop, and the target 4 is the second pop.
              a.op("newcatch", {0}).op("pop").op("returnvoid").op("pop").op("returnvoid");
              body.code = a.bytes();
              body.handlers = {{0, 3, 4, 0, n.x}};
              return body;
            }),
            "");
  EXPECT_EQ(verify(), "") << console.out;
}

// ---- what the writer receives ----

TEST_F(VerifierTest, ConditionalBranchCoercesToBoolean) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              // The branch leads to the very next instruction, so both ways out carry the same
              // state and just the treatment of the condition is under test.
              a.op("getlocal1").branch("iftrue", "end").label("end").op("returnvoid");
              return assembled(a, {n.type[N::kInt]});
            }),
            "");
  EXPECT_EQ(verify(), "");
  // The stack base is 4 registers + 3 scopes.
  EXPECT_EQ(recorder.lines.front(), "getlocal1");
  // The int is coerced in place before the branch itself is sent.
  EXPECT_EQ(recorder.lines[1], "coerce slot 7 : Boolean");
}

TEST_F(VerifierTest, CallOfThePrimitiveClassBecomesAConversion) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              // The global object has to be on the scope stack, or findpropstrict would have no
              // scope in which to find the class.
              a.op("getlocal0").op("pushscope").op("findpropstrict", {n.type[N::kInt]});
              a.op("pushnull").op("callproperty", {n.type[N::kInt], 1}).op("returnvalue");
              MethodBody body = assembled(a);
              // With the return type equal to the converted type, returnvalue needs no coercion
              // and the expected lines stay free of one.
              body.returnType = n.type[N::kInt];
              return body;
            }),
            "");
  EXPECT_EQ(verify(), "") << console.out;
  // Slot 4 in pushscope is the first scope slot, right behind the four registers. No call is left:
  // the argument is converted where it lies, and dropsecond then removes the receiver beneath the
  // result.
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{"getlocal0", "pushscope 4 : global", "getglobalscope : global",
                                      "pushnull : null", "convert_i : int", "dropsecond", "returnvalue"}));
}

TEST_F(VerifierTest, CallOfAClassBecomesACoercion) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              a.op("getlocal0").op("pushscope").op("findpropstrict", {n.type[N::kA]});
              a.op("pushnull").op("callpropvoid", {n.type[N::kA], 1}).op("returnvoid");
              return assembled(a);
            }),
            "");
  EXPECT_EQ(verify(), "") << console.out;
  EXPECT_EQ(recorder.lines[4], "coerce 0 : A");
  // callpropvoid leaves nothing behind, so the coerced value and the receiver under it are both
  // popped.
  EXPECT_EQ(recorder.lines[5], "pop");
  EXPECT_EQ(recorder.lines[6], "pop");
}

TEST_F(VerifierTest, EarlyBoundCallCoercesItsArguments) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              // Register 1 is a B, while m is declared by its base class A, so the binding is
              // found through inheritance.
              a.op("getlocal1").op("pushnull").op("callproperty", {n.m, 1}).op("returnvalue");
              MethodBody body = assembled(a, {n.type[N::kB]});
              body.returnType = n.type[N::kString];
              return body;
            }),
            "");
  EXPECT_EQ(verify(), "") << console.out;
  // The receiver lies in slot 7 and the argument in slot 8, which is coerced before the call. In
  // the call, 0 is the dispatch id of m and 1 the argument count.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"getlocal1", "pushnull : null", "coerce slot 8 : int",
                                                      "callmethod 0 1 : String", "returnvalue"}));
}

// _m(int) takes an int as it is; a Number argument keeps m(Number).
class StringSpecialisationTest : public VerifierTest,
                                 public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(StringSpecialisationTest, IsTakenOnlyWhenTheArgumentsFitIt) {
  const char* argument = GetParam().first;
  const char* call = GetParam().second;
  ASSERT_EQ(load([&](const N& n) {
              Assembler a;
              a.op("getlocal1").op(argument, {1}).op("callproperty", {n.m, 1}).op("returnvalue");
              MethodBody body = assembled(a, {n.type[N::kString]});
              body.returnType = n.type[N::kString];
              return body;
            }),
            "");
  EXPECT_EQ(verify(), "");
  // Four lines leave no room for a coercion: with either argument, the chosen method takes the
  // value as it is. The assertion also guards the index below.
  ASSERT_EQ(recorder.lines.size(), 4u);
  EXPECT_EQ(recorder.lines[2], call);
}

// The first number in each call is the dispatch id, 0 for m and 1 for _m. The int picks _m, the
// Number stays with m.
INSTANTIATE_TEST_SUITE_P(Arguments, StringSpecialisationTest,
                         ::testing::Values(std::pair{"pushbyte", "callmethod 1 1 : String"},
                                           std::pair{"pushnan", "callmethod 0 1 : String"}));

// On the Math class, _max is taken only for as many arguments as it has
// parameters, all of them numeric; otherwise max stays, early-bound with its
// coercions when the count fits it, else late-bound.
struct MathCallRow {
  const char* name;
  std::vector<const char*> arguments;  // pushing instructions (pushbyte pushes 1)
  int32_t method;                      // the dispatch id called: max 0, _max 1; -1 late-bound
};

class MathSpecialisationTest : public VerifierTest, public ::testing::WithParamInterface<MathCallRow> {};

TEST_P(MathSpecialisationTest, IsTakenOnlyForNumericArgumentsOfItsCount) {
  const MathCallRow& row = GetParam();
  ASSERT_EQ(load([&](const N& n) {
              Assembler a;
              // getlex searches the scopes, so the global object is pushed first; what it leaves
              // is the Math class object, the receiver of the call.
              a.op("getlocal0").op("pushscope").op("getlex", {n.type[N::kMath]});
              for (const char* argument : row.arguments) {
                if (std::string(argument) == "pushbyte") a.op(argument, {1});
                else if (std::string(argument) == "pushstring") a.op(argument, {n.text});
                else a.op(argument);
              }
              a.op("callproperty", {n.max, uint32_t(row.arguments.size())}).op("returnvalue");
              return assembled(a);
            }),
            "");
  EXPECT_EQ(verify(), "") << console.out;
  const std::string argc = std::to_string(row.arguments.size());
  // A late-bound call keeps its opcode and names max by its multiname index. It has no type suffix
  // because its result is untyped, for which the recorder writes none.
  const std::string call = row.method < 0
                               ? "callproperty " + std::to_string(names.max) + " " + argc
                               : "callmethod " + std::to_string(row.method) + " " + argc + " : Number";
  EXPECT_NE(std::find(recorder.lines.begin(), recorder.lines.end(), call), recorder.lines.end())
      << ::testing::PrintToString(recorder.lines);
}

// Two arguments fit both methods, but a string is not numeric, so that row stays with max, id 0. A
// single argument fits neither parameter list, hence the late-bound call.
INSTANTIATE_TEST_SUITE_P(Arguments, MathSpecialisationTest,
                         ::testing::Values(MathCallRow{"twoInts", {"pushbyte", "pushbyte"}, 1},
                                           MathCallRow{"intAndNumber", {"pushbyte", "pushnan"}, 1},
                                           MathCallRow{"intAndString", {"pushbyte", "pushstring"}, 0},
                                           MathCallRow{"oneInt", {"pushbyte"}, -1}),
                         [](const ::testing::TestParamInfo<MathCallRow>& info) {
                           return std::string(info.param.name);
                         });

// The pass stands on the call stack as "[verify]": a sample that falls due
// while it runs is taken at the next instruction, under that frame; the
// frame is closed after the pass, also after a failing one and its traced
// re-run.
struct VerifyFrameRow {
  const char* name;
  std::vector<const char*> code;
  int32_t error;
};

class VerifyFrameTest : public VerifierTest, public ::testing::WithParamInterface<VerifyFrameRow> {};

TEST_P(VerifyFrameTest, SamplesTakenWhileVerifyingAreUnderTheVerifyFrame) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              for (const char* op : GetParam().code) a.op(op);
              return assembled(a);
            }),
            "");
  SampleProfile profile(core);
  // Raised before the pass starts, so the sample is already due when the first instruction is
  // reached.
  profile.sampler->raisePending();
  EXPECT_EQ(verifyId(), GetParam().error);
  const std::vector<SampleProfile::Stack> stacks = profile.stacks();
  ASSERT_FALSE(stacks.empty());
  EXPECT_EQ(stacks.front(), SampleProfile::Stack{"[verify]"});
  // The frame must be gone after the failing row as well, where the pass is left by an error.
  EXPECT_EQ(core->callStack, nullptr);
}

// The failing body pops from an empty stack, which gives error 1024.
INSTANTIATE_TEST_SUITE_P(Bodies, VerifyFrameTest,
                         ::testing::Values(VerifyFrameRow{"valid", {"nop", "returnvoid"}, 0},
                                           VerifyFrameRow{"failing", {"pop", "returnvoid"}, 1024}),
                         [](const ::testing::TestParamInfo<VerifyFrameRow>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(VerifierTest, PropertyReadOfASlotBecomesGetslot) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              a.op("getlocal1").op("getproperty", {n.x}).op("returnvalue");
              return assembled(a, {n.type[N::kA]});
            }),
            "");
  EXPECT_EQ(verify(), "");
  // x is slot 1 of class A, and its declared type becomes the type of the result.
  EXPECT_EQ(recorder.lines[1], "getslot 1 : int");
}

TEST_F(VerifierTest, PropertyWriteOfASlotBecomesSetslotWithACoercion) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              a.op("getlocal1").op("pushnull").op("setproperty", {n.x}).op("returnvoid");
              return assembled(a, {n.type[N::kA]});
            }),
            "");
  EXPECT_EQ(verify(), "");
  // The value in slot 8 is coerced to the type of x before the store. The operands of setslot are
  // the slot id, 1, and the frame slot of the object, 7.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"getlocal1", "pushnull : null", "coerce slot 8 : int",
                                                      "setslot 1 7 : int", "returnvoid"}));
}

TEST_F(VerifierTest, LoadWithSignExtensionReachesTheWriterAsOneLoad) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              a.op("pushbyte", {0}).op("li8").op("sxi8").op("returnvalue");
              return assembled(a);
            }),
            "");
  EXPECT_EQ(verify(), "");
  // Already at li8 the writer is told lix8, so the choice depends on the instruction that follows.
  EXPECT_EQ(recorder.lines[1], "lix8 : int");
  // The sxi8 is still sent after it, so a writer receives both lines.
  EXPECT_EQ(recorder.lines[2], "sxi8 : int");
}

TEST_F(VerifierTest, ComparisonCoercesTheTypedOperandToNumber) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              a.op("getlocal1").op("pushbyte", {1}).op("lessthan").op("returnvalue");
              return assembled(a, {n.type[N::kString]});
            }),
            "");
  EXPECT_EQ(verify(), "");
  // The String is in slot 7, under the int. The comparison comes directly after this line, so the
  // int in slot 8 is left as it is.
  EXPECT_EQ(recorder.lines[2], "coerce slot 7 : Number");
  EXPECT_EQ(recorder.lines[3], "lessthan : Boolean");
}

// ---- the traced re-run ----

TEST_F(VerifierTest, FailureRerunsVerboselyAndPrintsTheTrace) {
  ASSERT_EQ(load([](const N& n) {
              Assembler a;
              // The branch leads to the next instruction, which starts a new block with one value
              // on the stack. The first pop takes it and the second underflows.
              a.op("getlocal1").op("pushtrue").branch("iftrue", "next").label("next").op("pop").op("pop");
              a.op("returnvoid");
              return assembled(a, {n.type[N::kA]});
            }),
            "");
  EXPECT_EQ(verifyId(), 1024);
  // The state is printed before each instruction's successor and shows scope slots not yet filled
  // as ~ and untyped registers as *. B6 marks the block that starts at the branch target 2 + 4 =
  // 6. Nothing follows the last pop, as it fails before a new state exists.
  const std::string golden =
      "verify global$init\n"
      "                        stack:\n"
      "                        scope: ~ ~ ~ \n"
      "                         locals: global A? * * \n"
      "  0:getlocal1\n"
      "                        stack: A?\n"
      "                        scope: ~ ~ ~ \n"
      "                         locals: global A? * * \n"
      "  1:pushtrue\n"
      "                        stack: A? Boolean\n"
      "                        scope: ~ ~ ~ \n"
      "                         locals: global A? * * \n"
      "  2:iftrue 6\n"
      "B6:\n"
      "                        stack: A?\n"
      "                        scope: ~ ~ ~ \n"
      "                         locals: global A? * * \n"
      "- 6:pop\n"
      "                        stack:\n"
      "                        scope: ~ ~ ~ \n"
      "                         locals: global A? * * \n"
      "  7:pop\n";
  // An exact match also shows that the first, silent run printed nothing.
  EXPECT_EQ(console.out, golden);
}

TEST_F(VerifierTest, TraceShowsTheHandlerTableAndTheRestWarning) {
  ASSERT_EQ(load([](const N& n) {
              MethodBody body = killingTry(n.type[N::kInt], 0, 5, 6, n.type[N::kA]);
              // The value 0x05 is bits 1 and 4, NEED_ARGUMENTS and NEED_REST together, which
              // brings up the warning.
              body.flags = 0x05;
              body.code.push_back(0xA0);  // add: the stack underflows past the end
              body.code[7] = 0x09;        // the handler target's second returnvoid becomes a label
              return body;
            }),
            "");
  // The body has to fail here, because the handler table and the warning are read from the trace
  // that a failure prints.
  EXPECT_EQ(verifyId(), 1024);
  EXPECT_NE(console.out.find("WARNING, NEED_REST overrides NEED_ARGUMENTS when both are set\n"),
            std::string::npos);
  EXPECT_NE(console.out.find("            exception[0] from=0 to=5 target=6 type=A name=(none)\n"),
            std::string::npos)
      << console.out;
}

// ---- the verify-all queues ----

MethodBody creating(const N& n) {
  Assembler a;
  // The operand of newfunction is a method index, that of newclass a class index; kA serves
  // because classes are added in the order of the enum. The null is the base class that newclass
  // takes from the stack.
  a.op("newfunction", {1}).op("pop").op("pushnull").op("newclass", {N::kA}).op("pop").op("returnvoid");
  (void)n;
  return assembled(a);
}

// A's method has no scope to be verified in until code creating A was
// verified: until then it is refused with #1101.
TEST_F(VerifierTest, AMethodOfAClassNotYetCreatedHasNoScope) {
  ASSERT_EQ(load(creating), "");
  // verify() is tied to method 0, so A's method, number 2, gets a verifier of its own here.
  auto verifyMethodOfA = [&] {
    return thrown([&] {
      MethodVerifier verifier(pool->methods[2], top, mainEnv->abcEnv());
      verifier.run(&recorder);
    });
  };
  EXPECT_EQ(verifyMethodOfA(), "VerifyError: Error #1101");
  EXPECT_EQ(verify(), "") << console.out;
  // Any result other than #1101 passes; what matters is that a scope was found.
  EXPECT_NE(verifyMethodOfA().rfind("VerifyError: Error #1101", 0), 0u) << "the newclass gave A its scope";
}

TEST_F(VerifierTest, VerifyAllQueuesStayEmptyWhileTheSwitchIsOff) {
  ASSERT_EQ(load(creating), "");
  EXPECT_EQ(verify(), "") << console.out;
  EXPECT_TRUE(core->queuedFunctions().empty());
  EXPECT_TRUE(core->queuedTraits().empty());
}

TEST_F(VerifierTest, VerifyAllQueuesWhatTheMethodCreatesOnce) {
  ASSERT_EQ(load(creating), "");
  core->setVerifyAll(true);
  EXPECT_EQ(verify(), "") << console.out;
  // The second pass meets the same function and class again and must not queue them twice.
  EXPECT_EQ(verify(), "") << console.out;
  Traits* a = pool->classes[N::kA];
  ASSERT_EQ(core->queuedFunctions(), (std::vector<MethodInfo*>{pool->methods[1]}));
  // The function's type, then the class and its instance type.
  const std::vector<Traits*> types{core->builtinTraits().traits[kBuiltinFunction], a, a->itraits};
  EXPECT_EQ(core->queuedTraits(), types);
  // Handing over the interface's instance type must leave the queue as it is.
  core->enqueueTraits(pool->classes[N::kIFace]->itraits);
  EXPECT_EQ(core->queuedTraits(), types);
  // Draining verifies the queued function (its body is one returnvoid).
  core->processVerifyQueues(top, mainEnv->abcEnv());
  EXPECT_TRUE(pool->methods[1]->hasFlag(MethodInfo::VERIFIED));
  EXPECT_TRUE(core->queuedTraits().empty());
}

TEST_F(VerifierTest, LoadingWithVerifyAllWaitsForTheClassScope) {
  // The switch is set before the load, so that loading itself does the verifying.
  core->setVerifyAll(true);
  ASSERT_EQ(load(creating), "") << console.out;
  // A's method has no scope until a newclass of A was verified: it waits.
  MethodInfo* m = pool->methods[2];
  EXPECT_FALSE(m->hasFlag(MethodInfo::VERIFIED));
  EXPECT_TRUE(m->hasFlag(MethodInfo::VERIFY_QUEUED));
  EXPECT_TRUE(pool->methods[iinit(N::kA)]->hasFlag(MethodInfo::VERIFIED));
  // A reference, not a copy: the last check of this test looks through it to see that the method
  // has left the queue.
  const std::vector<MethodInfo*>& waiting = core->queuedFunctions();
  EXPECT_NE(std::find(waiting.begin(), waiting.end(), m), waiting.end());
  // Verifying the main script's body creates A and gives it its scopes.
  EXPECT_EQ(verify(), "") << console.out;
  // A's method has its scope by now, so this drain can verify it, which also clears its queued
  // flag.
  core->processVerifyQueues(top, mainEnv->abcEnv());
  EXPECT_TRUE(m->hasFlag(MethodInfo::VERIFIED));
  EXPECT_FALSE(m->hasFlag(MethodInfo::VERIFY_QUEUED));
  EXPECT_EQ(std::find(waiting.begin(), waiting.end(), m), waiting.end());
}

// ---- first calls ----

// A method needs a body and a declaring type before it can be verified.
TEST_F(VerifierTest, MethodWithoutBodyOrDeclaringTypeIsRefused) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              a.op("returnvoid");
              return assembled(a);
            }),
            "");
  MethodInfo* method = pool->methods[0];
  // Kept so that the body can be put back; without it the method would be refused for the missing
  // body alone.
  const uint8_t* body = method->body();
  method->setBody(nullptr);
  EXPECT_EQ(verifyId(), 1001);
  method->setBody(body);
  MethodInfo* unbound = pool->methods[1];
  // Method 1 is a plain function that no class or script declares, the state that the next check
  // relies on.
  ASSERT_EQ(unbound->declaringTraits(), nullptr);
  // run() is not called: the constructor itself refuses the method.
  EXPECT_EQ(thrown([&] { MethodVerifier verifier(unbound, top, mainEnv->abcEnv()); }),
            "VerifyError: Error #1039");
}

TEST_F(VerifierTest, FirstCallVerifiesThenRaisesNoCode) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              a.op("returnvoid");
              return assembled(a);
            }),
            "");
  // The receiver takes args[0] and is not counted, which is why the calls below pass a count of 0.
  Atom args[1] = {top->global()->asAtom()};
  MethodInfo* method = mainEnv->method();
  // The body is valid, so verification succeeds and the call fails afterwards, for want of code to
  // run.
  EXPECT_EQ(thrown([&] { method->invoker()(mainEnv, 0, args); }), "VerifyError: Error #1107");
  // The entry was replaced after the successful pass.
  EXPECT_TRUE(MethodInfo::isNoCodeEntry(method->entry()));
}

TEST_F(VerifierTest, FirstCallRaisesTheVerifyErrorAndKeepsTheStubs) {
  ASSERT_EQ(load([](const N&) {
              Assembler a;
              a.op("pop").op("returnvoid");
              return assembled(a);
            }),
            "");
  Atom args[1] = {top->global()->asAtom()};
  MethodInfo* method = mainEnv->method();
  EXPECT_EQ(thrown([&] { method->invoker()(mainEnv, 0, args); }), "VerifyError: Error #1024");
  // After a failed verification the entry is not switched to the one for methods without code.
  EXPECT_FALSE(MethodInfo::isNoCodeEntry(method->entry()));
}

// ---- random bodies ----

// Random instruction streams (and now and then random bytes) written over
// one body in place: the verifier must refuse or accept each without
// reading outside it, and free its states on every path.
TEST_F(VerifierTest, RandomBodiesNeverCrash) {
  constexpr uint32_t kCodeLength = 48;
  ASSERT_EQ(load([](const N&) {
              // The filler 0x47 is returnvoid, so the body is valid as loaded. The handler's
              // offsets, up to 30, lie within the 48 bytes.
              MethodBody body{.code = std::vector<uint8_t>(kCodeLength, 0x47), .maxStack = 8};
              body.params = {0};
              body.handlers = {{0, 20, 30, 0, 0}};
              return body;
            }),
            "");
  MethodInfo* method = pool->methods[0];
  const uint8_t* p = method->body();
  // Skips the u30 fields in front of the code: stack, registers, initial scope, scope limit and
  // code length.
  for (int i = 0; i < 5; ++i) readU30(p);
  auto* code = const_cast<uint8_t*>(p);
  // The fixed seed gives the same bodies in each run, so a failure can be repeated.
  std::mt19937 random(20261215);
  // One operand in eight is any 32-bit number and one is 1 << 30, the first value a u30 cannot
  // hold. The rest are 0 to 5, small enough to be usable indexes often.
  auto operand = [&]() -> uint32_t {
    switch (random() % 8) {
      case 0:
        return random();
      case 1:
        return 1u << 30;
      default:
        return random() % 6;
    }
  };
  std::map<int, int> ids;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes;
    // Every fifth round uses raw bytes, 600 of the 3000; the others are built from whole
    // instructions and get further into the rules.
    if (round % 5 == 0) {
      for (uint32_t i = 0; i < kCodeLength; ++i) bytes.push_back(uint8_t(random()));
    } else {
      Assembler a;
      // Pushes half of the time, so that later instructions find operands.
      const uint8_t pushes[] = {OP_pushbyte,   OP_pushtrue, OP_pushnull, OP_getlocal0, OP_getlocal1,
                                OP_pushstring, OP_dup,      OP_pushnan,  OP_getlocal0, OP_pushscope};
      while (a.here() < kCodeLength) {
        const uint8_t opcode = random() % 2 ? pushes[random() % std::size(pushes)] : uint8_t(random());
        const int count = opcodeInfo[opcode].operandCount;
        // Its case offsets are not covered by the operand count, so it is written by hand: a
        // default of 0 to 7 and a case count of 0 to 3. The bytes of the instructions that follow
        // are then read as the case offsets.
        if (opcode == OP_lookupswitch) {
          a.raw({opcode, uint8_t(random() % 8), 0, 0, uint8_t(random() % 4)});
          continue;
        }
        // Unassigned opcodes are drawn again; nothing was written, so the length is unchanged.
        if (count < 0) continue;
        std::vector<int64_t> ops;
        for (int k = 0; k < count; ++k) ops.push_back(operand());
        a.op(opcodeInfo[opcode].name, ops);
      }
      bytes = a.bytes();
    }
    // Pads a short body with returnvoid and cuts a long one, possibly in the middle of its last
    // instruction. The copy below then fills exactly the 48 bytes of the loaded code.
    bytes.resize(kCodeLength, 0x47);
    std::copy(bytes.begin(), bytes.end(), code);
    // A fresh recorder keeps the lines of earlier rounds from piling up; verify() sets its stack
    // base again.
    recorder = RecordingWriter();
    verify();
    // verify() clears the recorded error first, so accepted bodies are counted under id 0.
    ids[gVerifierError.id]++;
    console.out.clear();
  }
  // The bodies reach many rules, not one early refusal.
  EXPECT_GE(ids.size(), 15u);
}

}  // namespace
}  // namespace velmora::test
