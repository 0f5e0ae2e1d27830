// The verifier on bodies written by the test assembler: one row per opcode
// family with its error or result type, the pass's merges, branch targets
// and handlers, the coercions and conversions it emits, and the first-call
// resolution of methods without code.
#include <gtest/gtest.h>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/verifier/tests/VerifierFixture.h"
#include "vm/core/traits/Traits.h"

namespace velmora::test {
namespace {

using N = VerifierNames;
using Make = std::function<MethodBody(const N&)>;

// A body of the assembled code with the default record.
Make code(std::function<void(Assembler&, const N&)> write,
          std::function<void(MethodBody&, const N&)> adjust = {}) {
  // Nothing is assembled here. The returned function copies both callbacks, so the lambdas passed
  // in may die first, and runs them once the loader supplies the name indices in n. That lets the
  // table be built before a file exists.
  return [=](const N& n) {
    Assembler a;
    // Labels may be used before they are defined, because bytes() patches the offsets afterwards.
    // A label that write never defines makes bytes() throw std::out_of_range.
    write(a, n);
    // Fields other than code keep the defaults of MethodBody, so a row that passes no adjust runs
    // with the default stack, scope and register limits.
    MethodBody body{.code = a.bytes()};
    // Runs after assembly, so adjust sees the finished code and can override any field. The test
    // for an empty function matters: calling an empty std::function throws std::bad_function_call.
    if (adjust) adjust(body, n);
    return body;
  };
}

// One table entry: a body to build and the outcome expected of it. The name is also used as the
// gtest name suffix, so it must be unique and hold only letters, digits and underscores.
struct Row {
  const char* name;
  Make body;
  int32_t error;    // 0: valid
  const char* top;  // the type on top after the last-but-one instruction ("" to skip)
};

// gtest finds this operator through the namespace of Row and uses it to show the parameter.
// Without it, a failure would print the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

// Parameter 1 typed by the class c.
auto param(uint32_t c) {
  // Replaces the whole parameter list with a single entry, the name index of class c. Register 0
  // holds the receiver, so the row's code reads this parameter with getlocal1. Rows that want it
  // untyped set params to {0} instead.
  return [c](MethodBody& b, const N& n) { b.params = {n.type[c]}; };
}

// A row that expects an error has an empty top. Valid rows mostly end in returnvoid, so the
// instruction under test is the last but one and its result type is what gets compared. The top
// "empty" stands for an empty operand stack.
const Row kRows[] = {
    {"nop", code([](Assembler& a, const N&) { a.op("nop").op("label").op("returnvoid"); }), 0, "empty"},
    {"addIntsGivesNumber", code([](Assembler& a, const N&) {
       // Both operands are int, yet the sum is typed Number, not int.
       a.op("pushbyte", {1}).op("pushbyte", {2}).op("add").op("returnvoid");
     }),
     0, "Number"},
    {"addStringGivesString", code([](Assembler& a, const N& n) {
       // One String operand is enough: the int on the other side does not turn the result into
       // Number or Object.
       a.op("pushstring", {n.text}).op("pushbyte", {2}).op("add").op("returnvoid");
     }),
     0, "String"},
    {"addUntypedGivesObject",
     code([](Assembler& a, const N&) { a.op("getlocal1").op("pushbyte", {2}).op("add").op("returnvoid"); },
          [](MethodBody& b, const N&) { b.params = {0}; }),
     0, "Object"},
    {"subtractGivesNumber", code([](Assembler& a, const N&) {
       // A Boolean operand is accepted without an error, and the result is still Number.
       a.op("pushtrue").op("pushbyte", {2}).op("subtract").op("returnvoid");
     }),
     0, "Number"},
    {"bitandGivesInt",
     code([](Assembler& a, const N&) { a.op("pushnan").op("pushbyte", {2}).op("bitand").op("returnvoid"); }),
     0, "int"},
    {"urshiftGivesUint", code([](Assembler& a, const N&) {
       // The operands are two ints as in the add row, but the unsigned shift types its result
       // uint, where bitand gives int.
       a.op("pushbyte", {1}).op("pushbyte", {2}).op("urshift").op("returnvoid");
     }),
     0, "uint"},
    {"equalsGivesBoolean",
     code([](Assembler& a, const N&) { a.op("pushnull").op("pushbyte", {2}).op("equals").op("returnvoid"); }),
     0, "Boolean"},
    {"lessthanOnEmptyStack", code([](Assembler& a, const N&) { a.op("lessthan").op("returnvoid"); }), 1024,
     ""},
    {"stackOverflow",
     code([](Assembler& a, const N&) { a.op("pushbyte", {1}).op("pushbyte", {1}).op("returnvoid"); },
          [](MethodBody& b, const N&) { b.maxStack = 1; }),
     1023, ""},
    {"convertIGivesInt",
     code([](Assembler& a, const N&) { a.op("pushnull").op("convert_i").op("returnvoid"); }), 0, "int"},
    {"coerceSGivesString",
     code([](Assembler& a, const N&) { a.op("pushtrue").op("coerce_s").op("returnvoid"); }), 0, "String"},
    {"typeofGivesString",
     code([](Assembler& a, const N&) { a.op("pushtrue").op("typeof").op("returnvoid"); }), 0, "String"},
    {"notGivesBoolean",
     code([](Assembler& a, const N&) { a.op("pushbyte", {1}).op("not").op("returnvoid"); }), 0, "Boolean"},
    {"negateIGivesInt", code([](Assembler& a, const N&) { a.op("pushnan").op("negate_i").op("returnvoid"); }),
     0, "int"},
    {"sxi1GivesInt", code([](Assembler& a, const N&) { a.op("pushnan").op("sxi1").op("returnvoid"); }), 0,
     "int"},
    {"li8GivesInt", code([](Assembler& a, const N&) { a.op("pushbyte", {0}).op("li8").op("returnvoid"); }), 0,
     "int"},
    {"lf64GivesNumber",
     code([](Assembler& a, const N&) { a.op("pushbyte", {0}).op("lf64").op("returnvoid"); }), 0, "Number"},
    {"coerceToClass",
     code([](Assembler& a, const N& n) { a.op("pushnull").op("coerce", {n.type[N::kA]}).op("returnvoid"); }),
     0, "A"},
    {"coerceUnknownClass",
     code([](Assembler& a, const N& n) { a.op("pushnull").op("coerce", {n.missing}).op("returnvoid"); }),
     1014, ""},
    {"istypeGivesBoolean",
     code([](Assembler& a, const N& n) { a.op("pushnull").op("istype", {n.type[N::kA]}).op("returnvoid"); }),
     0, "Boolean"},
    {"astypeGivesTheType",
     code([](Assembler& a, const N& n) { a.op("pushnull").op("astype", {n.type[N::kB]}).op("returnvoid"); }),
     0, "B"},
    {"pushstringZero", code([](Assembler& a, const N&) { a.op("pushstring", {0}).op("returnvoid"); }), 1032,
     ""},
    {"pushintZero", code([](Assembler& a, const N&) { a.op("pushint", {0}).op("returnvoid"); }), 1032, ""},
    {"pushdoubleZero", code([](Assembler& a, const N&) { a.op("pushdouble", {0}).op("returnvoid"); }), 1032,
     ""},
    {"pushnamespace",
     code([](Assembler& a, const N& n) { a.op("pushnamespace", {n.publicNs}).op("returnvoid"); }), 0,
     "Namespace"},
    {"dupAndSwap", code([](Assembler& a, const N&) {
       // The stack goes from true, 1 to 1, true after swap and to 1, true, true after dup. The top
       // is Boolean only if swap exchanged the types too; otherwise dup would copy the int.
       a.op("pushtrue").op("pushbyte", {1}).op("swap").op("dup").op("returnvoid");
     }),
     0, "Boolean"},
    {"getscopeobjectOnEmptyScope",
     code([](Assembler& a, const N&) { a.op("getscopeobject", {0}).op("returnvoid"); }), 1019, ""},
    {"getglobalscopeAfterPushscope", code([](Assembler& a, const N&) {
       // pushscope moves the receiver from the operand stack to the scope stack, where it becomes
       // the outermost scope. getglobalscope then pushes it back with its type, global. Without
       // the pushscope the expected result is error 1019, as in the next row.
       a.op("getlocal0").op("pushscope").op("getglobalscope").op("returnvoid");
     }),
     0, "global"},
    {"getglobalscopeWithoutScope",
     code([](Assembler& a, const N&) { a.op("getglobalscope").op("returnvoid"); }), 1019, ""},
    {"pushwithOverflow",
     code([](Assembler& a, const N&) { a.op("getlocal0").op("pushwith").op("returnvoid"); },
          [](MethodBody& b, const N&) { b.maxScope = 0; }),
     1017, ""},
    {"popscopeUnderflow", code([](Assembler& a, const N&) { a.op("popscope").op("returnvoid"); }), 1018, ""},
    {"hasnext2SameRegisters", code([](Assembler& a, const N&) {
       // Both operands name register 3. The expected 1124 is specific to the clash and differs
       // from 1025, which the invalid-register rows expect.
       a.op("hasnext2", {3, 3}).op("returnvoid");
     }),
     1124, ""},
    {"hasnext2StringIndex", code([](Assembler& a, const N& n) {
       // The first operand is the object register and the second the index register. setlocal2
       // leaves a String in register 2, so the index has the wrong type.
       a.op("pushstring", {n.text}).op("setlocal2").op("hasnext2", {1, 2}).op("returnvoid");
     }),
     1058, ""},
    {"hasnext2GivesBoolean", code([](Assembler& a, const N&) {
       // Same code as the row above except that register 2 now holds an int, which makes the
       // instruction valid.
       a.op("pushbyte", {0}).op("setlocal2").op("hasnext2", {1, 2}).op("returnvoid");
     }),
     0, "Boolean"},
    {"killInvalidRegister", code([](Assembler& a, const N&) { a.op("kill", {9}).op("returnvoid"); }), 1025,
     ""},
    {"getlocalInvalidRegister", code([](Assembler& a, const N&) { a.op("getlocal", {4}).op("returnvoid"); }),
     1025, ""},
    {"newcatchWithoutHandlers", code([](Assembler& a, const N&) { a.op("newcatch", {0}).op("returnvoid"); }),
     1113, ""},
    {"newactivationWithoutFlag", code([](Assembler& a, const N&) { a.op("newactivation").op("returnvoid"); }),
     1113, ""},
    {"dxnsWithoutFlag", code([](Assembler& a, const N& n) { a.op("dxns", {n.text}).op("returnvoid"); }), 1015,
     ""},
    {"dxnsWithFlag",
     code([](Assembler& a, const N& n) { a.op("dxns", {n.text}).op("returnvoid"); },
          [](MethodBody& b, const N&) { b.flags = 0x40; }),
     0, ""},
    {"callmethodDispatchZero", code([](Assembler& a, const N&) {
       // The operands are the dispatch id and the argument count. Id 0 gets an error of its own,
       // apart from those for a nonzero id in the next two rows.
       a.op("getlocal0").op("callmethod", {0, 0}).op("returnvoid");
     }),
     1072, ""},
    {"callmethodTypedReceiver", code([](Assembler& a, const N&) {
       // The id is nonzero here and the receiver is typed, which gives 1051. The next row changes
       // only the receiver, to an untyped parameter, and expects 1107.
       a.op("getlocal0").op("callmethod", {1, 0}).op("returnvoid");
     }),
     1051, ""},
    {"callmethodUntypedReceiver",
     code(
         [](Assembler& a, const N&) {
           a.op("getlocal1").op("callmethod", {1, 0}).op("returnvoid");
         },
         [](MethodBody& b, const N&) { b.params = {0}; }),
     1107, ""},
    {"callstaticPastMethods", code([](Assembler& a, const N&) {
       // The first operand is an index into the file's methods. The file still has to load, since
       // the index is an operand in the code and is checked when the body is verified.
       a.op("getlocal0").op("callstatic", {99, 0}).op("returnvoid");
     }),
     1027, ""},
    {"newfunctionPastMethods",
     code([](Assembler& a, const N&) { a.op("newfunction", {99}).op("returnvoid"); }), 1027, ""},
    {"newfunctionGivesFunction",
     code([](Assembler& a, const N&) { a.op("newfunction", {1}).op("returnvoid"); }), 0, "Function"},
    {"newclassPastClasses",
     code([](Assembler& a, const N&) { a.op("pushnull").op("newclass", {99}).op("returnvoid"); }), 1060, ""},
    {"newobjectNameNotString", code([](Assembler& a, const N&) {
       // The operand counts name and value pairs, so 1 takes two stack entries: the name below,
       // the value on top. Here the name is the int 1, hence the type error.
       a.op("pushbyte", {1}).op("pushbyte", {2}).op("newobject", {1}).op("returnvoid");
     }),
     1058, ""},
    {"newobjectGivesObject", code([](Assembler& a, const N& n) {
       // The valid counterpart: a String lies in the name position, and the int value above it is
       // accepted.
       a.op("pushstring", {n.text}).op("pushbyte", {2}).op("newobject", {1}).op("returnvoid");
     }),
     0, "Object"},
    {"newarrayGivesArray", code([](Assembler& a, const N&) {
       // The operand counts single elements, so 2 consumes both ints and leaves one Array.
       a.op("pushbyte", {1}).op("pushbyte", {2}).op("newarray", {2}).op("returnvoid");
     }),
     0, "Array"},
    {"findpropstrictWithoutScope",
     code([](Assembler& a, const N& n) { a.op("findpropstrict", {n.x}).op("returnvoid"); }), 1013, ""},
    {"getpropertyMultinameZero",
     code([](Assembler& a, const N&) { a.op("getlocal0").op("getproperty", {0}).op("returnvoid"); }), 1032,
     ""},
    {"getpropertySlotOfA",
     code([](Assembler& a, const N& n) { a.op("getlocal1").op("getproperty", {n.x}).op("returnvoid"); },
          param(N::kA)),
     0, "int"},
    {"getpropertyUnknownName",
     code([](Assembler& a, const N& n) { a.op("getlocal1").op("getproperty", {n.g}).op("returnvoid"); },
          param(N::kA)),
     0, "*"},
    {"callpropertyEarlyBound",
     code(
         [](Assembler& a, const N& n) {
           // The receiver is typed A and one argument is passed, so the call binds to the method m
           // and the result takes its declared return type, String.
           a.op("getlocal1").op("pushbyte", {1}).op("callproperty", {n.m, 1}).op("returnvoid");
         },
         param(N::kA)),
     0, "String"},
    {"callpropertyLateBound",
     code(
         [](Assembler& a, const N& n) {
           // Same receiver and name as above, but with no argument. The mismatch in count is not
           // an error for the verifier: the call stays late bound and its result is untyped.
           a.op("getlocal1").op("callproperty", {n.m, 0}).op("returnvoid");
         },
         param(N::kA)),
     0, "*"},
    {"callsuperAttributeName", code([](Assembler& a, const N& n) {
       a.op("getlocal0").op("callsuper", {n.attribute, 0}).op("returnvoid");
     }),
     1078, ""},
    {"getslotUntyped",
     code([](Assembler& a, const N&) { a.op("getlocal1").op("getslot", {1}).op("returnvoid"); },
          [](MethodBody& b, const N&) { b.params = {0}; }),
     1051, ""},
    {"getslotPastSlots",
     code([](Assembler& a, const N&) { a.op("getlocal1").op("getslot", {5}).op("returnvoid"); },
          param(N::kA)),
     1026, ""},
    {"getslotOfA",
     code([](Assembler& a, const N&) { a.op("getlocal1").op("getslot", {1}).op("returnvoid"); },
          param(N::kA)),
     0, "int"},
    {"runtimeNameMustBeString", code([](Assembler& a, const N& n) {
       // The receiver goes in first, so the values for the runtime name lie above it. Neither the
       // int nor the null is typed String, which gives 1058.
       a.op("getlocal0")
           .op("pushbyte", {1})
           .op("pushnull")
           .op("getproperty", {n.runtimeName})
           .op("returnvoid");
     }),
     1058, ""},
    {"lookupswitchNeedsInt",
     code([](Assembler& a, const N&) { a.op("pushtrue").label("L").lookupswitch("L", {"L"}); }), 1058, ""},
    {"lookupswitchTablePastEnd", code([](Assembler& a, const N&) {
       // Written raw because the assembler's lookupswitch derives the count from its case list.
       // After the opcode come a three-byte default offset of 0 and a count of 5. That count calls
       // for six case offsets, 18 bytes, but 3 bytes remain. The int pushed first keeps the index
       // type from being the error.
       a.op("pushbyte", {0}).raw({0x1B, 0, 0, 0, 5, 0, 0, 0});
     }),
     1012, ""},
    {"returnvalue", code([](Assembler& a, const N&) { a.op("pushbyte", {1}).op("returnvalue"); }), 0, ""},
    {"throw", code([](Assembler& a, const N&) { a.op("pushnull").op("throw"); }), 0, ""},
    {"illegalOpcode", code([](Assembler& a, const N&) { a.raw({0x00}).op("returnvoid"); }), 1011, ""},
    {"callinterfaceIsRejected", code([](Assembler& a, const N&) {
       // The opcode byte is written directly, followed by two zero bytes as its operands, so the
       // instruction is complete and the error comes from the opcode itself.
       a.raw({0x4D, 0, 0}).op("returnvoid");
     }),
     1011, ""},
    {"absJumpInsideTheBlock", code([](Assembler& a, const N&) {
       // The mnemonic is found in the opcode table, so op() can encode it, but having an entry
       // there does not make it legal in a body.
       a.op("abs_jump", {0, 0}).op("returnvoid");
     }),
     1011, ""},
    {"lastInstructionPastEnd", code([](Assembler& a, const N&) { a.raw({0x24}); }), 1012, ""},
    {"operandOf2To30", code([](Assembler& a, const N&) { a.op("getlocal", {1 << 30}).op("returnvoid"); }),
     1107, ""},
    {"fallsOffTheEnd", code([](Assembler& a, const N&) { a.op("pushbyte", {1}).op("pop"); }), 1020, ""},
    {"emptyCodeOfAnActivation",
     code([](Assembler&, const N&) {}, [](MethodBody& b, const N&) { b.flags = 0x02; }), 1020, ""},
    {"unreachableCodeIsSkipped",
     code([](Assembler& a, const N&) { a.op("returnvoid").op("pop").op("returnvoid"); }), 0, ""},
    {"localCountEqualsParameterCount",
     code([](Assembler& a, const N&) { a.op("returnvoid"); },
          [](MethodBody& b, const N&) { b.params = {0}, b.localCount = 1; }),
     1107, ""},
    {"restArrayInRegister",
     code([](Assembler& a, const N&) { a.op("getlocal1").op("returnvoid"); },
          [](MethodBody& b, const N&) { b.flags = 0x04; }),
     0, "Array"},
    {"pushwithThenPopscope",
     code([](Assembler& a, const N&) { a.op("getlocal0").op("pushwith").op("popscope").op("returnvoid"); }),
     0, "empty"},
    {"getouterscopeWithoutOuterScopes",
     code([](Assembler& a, const N&) { a.op("getouterscope", {0}).op("returnvoid"); }), 1019, ""},
    {"setglobalslotWithoutGlobal",
     code([](Assembler& a, const N&) { a.op("pushbyte", {1}).op("setglobalslot", {1}).op("returnvoid"); }),
     1114, ""},
    {"getglobalslotOfTheScript", code([](Assembler& a, const N&) {
       // Slot operands count from 1, so kTypeCount + 1 skips the first kTypeCount slots of the
       // script and reaches one typed int. The pushscope is needed because the slot's type comes
       // from the global scope; with no scope the setglobalslot row expects 1114.
       a.op("getlocal0").op("pushscope").op("getglobalslot", {N::kTypeCount + 1}).op("returnvoid");
     }),
     0, "int"},
    {"finddefOfARuntimeName",
     code([](Assembler& a, const N& n) { a.op("finddef", {n.runtimeName}).op("returnvoid"); }), 1078, ""},
    {"getlexOfARuntimeName", code([](Assembler& a, const N& n) {
       // The pushscope puts a scope in place, so the error is about the runtime name and not about
       // a missing scope.
       a.op("getlocal0").op("pushscope").op("getlex", {n.runtimeName}).op("returnvoid");
     }),
     1078, ""},
    {"getlexOfTheScriptSlot", code([](Assembler& a, const N& n) {
       // The name is looked up through the scope just pushed. Its type, global, declares g, so the
       // result carries the slot's type int and is not untyped.
       a.op("getlocal0").op("pushscope").op("getlex", {n.g}).op("returnvoid");
     }),
     0, "int"},
    {"constructOfAClass", code([](Assembler& a, const N& n) {
       // getlex leaves the class value of B on the stack. construct with 0 arguments consumes it
       // and pushes an instance, so the type changes from the class to B itself.
       a.op("getlocal0").op("pushscope").op("getlex", {n.type[N::kB]}).op("construct", {0}).op("returnvoid");
     }),
     0, "B"},
    {"callGivesUntyped",
     code([](Assembler& a, const N&) { a.op("pushnull").op("pushnull").op("call", {0}).op("returnvoid"); }),
     0, "*"},
    {"nextnameNeedsAnIntIndex",
     code([](Assembler& a, const N&) { a.op("pushnull").op("pushnull").op("nextname").op("returnvoid"); }),
     1058, ""},
    {"hasnextGivesInt", code([](Assembler& a, const N&) {
       // The object lies below and the int index on top. The nextname row above has null in the
       // index position and fails with 1058.
       a.op("pushnull").op("pushbyte", {0}).op("hasnext").op("returnvoid");
     }),
     0, "int"},
    {"deletepropertyGivesBoolean",
     code([](Assembler& a, const N& n) { a.op("getlocal0").op("deleteproperty", {n.x}).op("returnvoid"); }),
     0, "Boolean"},
    {"astypelateOfAClassValue", code([](Assembler& a, const N& n) {
       // The null to convert waits at the bottom while pushscope takes the receiver off again.
       // getlex then puts the class value of A on top, and astypelate consumes both and types its
       // result by that class.
       a.op("pushnull")
           .op("getlocal0")
           .op("pushscope")
           .op("getlex", {n.type[N::kA]})
           .op("astypelate")
           .op("returnvoid");
     }),
     0, "A"},
    {"setslotOfA",
     code([](Assembler& a,
             const N&) { a.op("getlocal1").op("pushbyte", {3}).op("setslot", {1}).op("returnvoid"); },
          param(N::kA)),
     0, "empty"},
    {"uncheckedOpcodesPass", code([](Assembler& a, const N&) {
       // Each of the two bytes is a whole instruction without operands. The top is left empty, so
       // the row checks only that the body verifies without an error.
       a.raw({0x01, 0xF3}).op("returnvoid");
     }),
     0, ""},
};

// VerifierTest supplies loading, verification, the console and the recorder; WithParamInterface
// adds GetParam, which returns the current row.
class OpcodeFamilyTest : public VerifierTest, public ::testing::WithParamInterface<Row> {};

TEST_P(OpcodeFamilyTest, GivesItsErrorOrResultType) {
  const Row& row = GetParam();
  // An empty string means the file loaded. The assertion is fatal, since a verification result
  // would mean nothing without a loaded method; the console text is added to explain a failure.
  ASSERT_EQ(load(row.body), "") << console.out;
  // Not fatal, so a wrong error id is reported and the type check below still runs for rows
  // expected to be valid.
  EXPECT_EQ(verifyId(), row.error) << console.out;
  // Tests the first character of top, so "" skips the comparison, but a null pointer would be
  // dereferenced. Valid rows use "" where there is no result type to compare, such as returnvalue
  // and throw.
  if (row.error == 0 && *row.top) {
    // size() is unsigned, so with fewer than two entries the subtraction below would wrap around
    // and index far outside the vector.
    ASSERT_GE(recorder.tops.size(), 2u);
    // For addIntsGivesNumber the four instructions leave int, int, Number and then the entry of
    // returnvoid. Index 4 - 2 = 2 picks the Number left by add.
    EXPECT_EQ(recorder.tops[recorder.tops.size() - 2], row.top);
  }
}

// Makes one test per row and names it after the row instead of its index, as in
// Rows/OpcodeFamilyTest.GivesItsErrorOrResultType/nop. A single row can then be picked with a
// gtest filter, and inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Rows, OpcodeFamilyTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::test
