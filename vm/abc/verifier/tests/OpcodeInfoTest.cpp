// The opcode table's columns and the instruction printer of the trace.
#include <gtest/gtest.h>

#include "vm/abc/verifier/tests/VerifierFixture.h"
#include "vm/core/strings/StringStreams.h"

namespace velmora::test {
namespace {

// Samples the table at both ends and at opcodes whose columns differ, then counts the assigned
// entries, so a row that is added or dropped shows up even where no sample looks.
TEST(OpcodeTableTest, ColumnsOfRepresentativeOpcodes) {
  struct Row {
    uint8_t opcode;
    const char* name;
    // An operand count of -1 marks an unassigned opcode, which named ones such as callsuperid can
    // be too. stack is the net change in depth: ifeq pops two values, hence -2. The 0 of
    // callmethod leaves out its arguments, whose number stands in the instruction.
    int8_t operands, canThrow, stack;
  };
  const Row rows[] = {
      {0x00, "OP_0x00", -1, 0, 0},      {0x01, "OP_0x01", 0, 0, 0},      {0x02, "nop", 0, 0, 0},
      {0x13, "ifeq", 1, 1, -2},         {0x19, "ifstricteq", 1, 0, -2},  {0x1B, "lookupswitch", 2, 0, -1},
      {0x24, "pushbyte", 1, 0, 1},      {0x32, "hasnext2", 2, 1, 1},     {0x43, "callmethod", 2, 1, 0},
      {0x47, "returnvoid", 0, 0, 0},    {0x4B, "callsuperid", -1, 1, 0}, {0x4D, "callinterface", -1, 1, 0},
      {0x6E, "getglobalslot", 1, 0, 1}, {0x95, "typeof", 0, 0, 0},       {0xB2, "istype", 1, 1, 0},
      {0xB3, "istypelate", 0, 1, -1},   {0xEE, "abs_jump", 2, 0, 0},     {0xEF, "debug", 4, 1, 0},
      {0xF2, "OP_0xF2", 1, 0, 0},       {0xF3, "timestamp", 0, 0, 0},    {0xFF, "OP_0xFF", -1, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const OpcodeInfo& info = opcodeInfo[r.opcode];
    EXPECT_STREQ(info.name, r.name);
    EXPECT_EQ(info.operandCount, r.operands);
    EXPECT_EQ(info.canThrow, r.canThrow);
    EXPECT_EQ(info.stackEffect, r.stack);
  }
  int assigned = 0;
  // The comparison adds 1 or 0. Opcode 0x01 counts despite its placeholder name, since its operand
  // count is 0.
  for (const OpcodeInfo& info : opcodeInfo) assigned += info.operandCount >= 0;
  EXPECT_EQ(assigned, 172);
}

TEST(OpcodeTableTest, DecodingStopsAtTheCodeEnd) {
  // A lookupswitch whose case count claims more cases than there are bytes.
  const uint8_t code[] = {0x1B, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0};
  Instruction ins;
  // After the opcode and the three-byte default, the five count bytes decode to 0xFFFFFFFF, which
  // leaves three bytes, room for one case offset.
  EXPECT_FALSE(decodeInstruction(code, code + sizeof code, ins));
  // A u30 running off the end.
  const uint8_t u30[] = {0x62, 0x80, 0x80};
  // Both operand bytes have the continuation bit set, so a third would have to come from past the
  // end.
  EXPECT_FALSE(decodeInstruction(u30, u30 + sizeof u30, ins));
  const uint8_t whole[] = {0x62, 0x85, 0x01};
  ASSERT_TRUE(decodeInstruction(whole, whole + sizeof whole, ins));
  // The low seven bits come first: 5 + (1 << 7) = 133.
  EXPECT_EQ(ins.first, 133u);
  EXPECT_EQ(ins.next, whole + 3);
}

class FormatInstructionTest : public VerifierTest {
 protected:
  void SetUp() override {
    VerifierTest::SetUp();
    // The load is needed for the pool, which supplies the names; the formatted bytes come from
    // each row, not from this returnvoid.
    ASSERT_EQ(load([](const VerifierNames&) { return MethodBody{.code = {0x47}}; }), "");
  }
  // offset is where code stands in its method. Jump targets print as absolute offsets: 10 + 4
  // bytes of jump + 5 = 19.
  std::string format(const std::vector<uint8_t>& code, uint32_t offset) {
    StringPrintWriter out(core);
    formatInstruction(core, out, code.data(), code.data() + code.size(), offset, pool);
    return out.c_str();
  }
};

TEST_F(FormatInstructionTest, PrintsOperandsAndFallsBackOnBadIndexes) {
  struct Row {
    std::vector<uint8_t> code;
    uint32_t offset;
    const char* text;
  };
  const Row rows[] = {
      {{0x10, 5, 0, 0}, 10, "jump 19"},
      {{0x1B, 12, 0, 0, 1, 3, 0, 0, 4, 0, 0}, 0, "lookupswitch default:12 maxcase:1 3 4"},
      // Cases past the code are not shown.
      {{0x1B, 12, 0, 0, 1, 3, 0, 0}, 0, "lookupswitch default:12 maxcase:1 3"},
      {{0x66, 0}, 0, "getproperty invalid multiname index 0"},
      {{0x2F, 0}, 0, "pushdouble invalid_index=0"},
      {{0x2C, 99}, 0, "pushstring"},
      {{0x24, 0xFE}, 0, "pushbyte -2"},
      {{0x44, 1, 0}, 0, "callstatic method_id=1 argc=0 <anonymous>"},
      {{0x58, 99}, 0, ""},
      {{0xF2, 7}, 0, "OP_0xF2 7"},
      {{0x32, 1, 2}, 0, "hasnext2 1 2"},
      {{0xEF, 1, 2, 3, 4}, 0, "debug"},
  };
  for (const Row& r : rows) EXPECT_EQ(format(r.code, r.offset), r.text);
  // The cast writes the index as a one-byte u30, which is right while it is below 128.
  EXPECT_EQ(format({0x2C, uint8_t(names.text)}, 0), "pushstring \"hello\"");
  EXPECT_EQ(format({0x66, uint8_t(names.x)}, 0), "getproperty x");
}

}  // namespace
}  // namespace velmora::test
