// The byte-code instruction set as the verifier and its trace see it: the
// 256-entry opcode table (operand count, can-throw flag, stack effect,
// mnemonic), the decoding of one instruction's operands and the printer of
// one instruction in readable form.
//
// Invariant: nothing here reads a byte at or past the code end it is given,
// whatever the bytes say (a hostile body cannot make the decoder or the
// printer run off its code).
#pragma once

#include <cstdint>

namespace velmora {

class AvmCore;
class PoolObject;
class PrintWriter;

enum Opcode : uint8_t {
#define OPCODE(byte, name, operands, throws, stack) OP_##name = byte,
#include "vm/abc/verifier/OpcodeList.h"
#undef OPCODE
};

struct OpcodeInfo {
  int8_t operandCount;  // -1: not an opcode
  uint8_t canThrow;
  int8_t stackEffect;
  uint8_t reserved;
  const char* name;
};

extern const OpcodeInfo opcodeInfo[256];

// One decoded instruction. Branches (0x0C to 0x1B) carry their s24 in
// `offset`; every other first operand is the u30 `first` (pushbyte: its
// byte); `second` is the second u30 (debug: the register after the two
// bytes). For lookupswitch `offset` is the default, `second` the case count
// and `cases` the first of its case count + 1 offsets.
struct Instruction {
  uint8_t opcode = 0;
  uint32_t first = 0;
  int32_t offset = 0;
  uint32_t second = 0;
  uint8_t byte = 0;  // the byte after the opcode (debug's kind, pushbyte's value)
  const uint8_t* cases = nullptr;
  const uint8_t* next = nullptr;  // the byte after the instruction
};

// Decodes the instruction at pc by the standard encodings, reading nothing
// at or past end. False when the instruction does not end at or before end
// (next is then end or beyond it and must not be followed).
[[nodiscard]] bool decodeInstruction(const uint8_t* pc, const uint8_t* end, Instruction& out);

// An s24 of a lookupswitch case table.
inline int32_t readS24(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) << 8 >> 8;
}

// Writes the instruction at pc (offset: its offset from the code start)
// without a line end: the mnemonic and its operands, constants and names
// shown from the pool where their index is valid.
void formatInstruction(AvmCore* core, PrintWriter& out, const uint8_t* pc, const uint8_t* end,
                       uint32_t offset, PoolObject* pool);

}  // namespace velmora
