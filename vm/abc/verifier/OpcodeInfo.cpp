// The opcode table built from OpcodeList.h, the operand decoder and the
// instruction printer of the verifier's trace.
#include "vm/abc/verifier/OpcodeInfo.h"

#include <array>

#include "vm/abc/AbcFormat.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// "OP_0x" and two upper-case hexadecimal digits, for every byte; the
// unassigned bytes are named by these.
struct HexNames {
  // Eight bytes hold a name exactly: five for "OP_0x", two for the digits and one for the ending
  // zero. Byte 0xF2 takes digits[15] and digits[2], so its entry reads "OP_0xF2".
  char text[256][8];
  constexpr HexNames() : text() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      const char name[8] = {'O', 'P', '_', '0', 'x', digits[b >> 4], digits[b & 15], 0};
      for (int i = 0; i < 8; ++i) text[b][i] = name[i];
    }
  }
};
// The names need static storage because the table entries keep plain pointers into them, and that
// table is itself a compile-time constant.
constexpr HexNames kHexNames;

// The order of the three passes matters. Each byte first becomes unassigned, with count -1 and its
// hexadecimal name; then two bytes get a count; then each OPCODE line of the list replaces its
// whole entry. A byte the list leaves out keeps what the earlier passes gave it.
constexpr std::array<OpcodeInfo, 256> makeTable() {
  std::array<OpcodeInfo, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = {-1, 0, 0, 0, kHexNames.text[b]};
  // Two bytes with an operand count but no mnemonic and no rule.
  table[0x01].operandCount = 0;
  table[0xF2].operandCount = 1;
#define OPCODE(byte, mnemonic, operands, throws, stack) table[byte] = {operands, throws, stack, 0, #mnemonic};
#include "vm/abc/verifier/OpcodeList.h"
#undef OPCODE
  return table;
}

constexpr std::array<OpcodeInfo, 256> kTable = makeTable();

// One range test is enough as long as these opcodes stay adjacent in the enum. lookupswitch
// belongs to the range because its first operand, the default, is an s24 as well.
bool isBranch(uint8_t opcode) { return opcode >= OP_ifnlt && opcode <= OP_lookupswitch; }

// The multiname operand's text, or the invalid-index form.
void writeMultiname(AvmCore* core, PrintWriter& out, PoolObject* pool, uint32_t index) {
  // Index 0 is refused together with the indices past the table, so parseMultiname is reached with
  // 1 to length - 1.
  if (index > 0 && index < pool->multinameOffsets.length()) {
    Multiname name;
    pool->parseMultiname(index, name);
    out.writeString(name.format(core));
  } else {
    out.writeCString("invalid multiname index ").writeInt(int32_t(index));
  }
}

void writeMethodName(PrintWriter& out, PoolObject* pool, uint32_t index) {
  // An index past the pool, an empty entry and a method without a name all end in the same "null"
  // text.
  MethodInfo* method = index < pool->methods.length() ? pool->methods[index] : nullptr;
  String* name = method ? method->getMethodName() : nullptr;
  out.writeChar(' ');
  if (name) {
    out.writeString(name);
  } else {
    out.writeCString("null");
  }
}

}  // namespace

// Sixteen rows of sixteen entries copy kTable in byte order, so an opcode's value is the index of
// its own entry.
const OpcodeInfo opcodeInfo[256] = {
#define ENTRY(i) kTable[i]
#define ROW(r)                                                                                              \
  ENTRY(r + 0), ENTRY(r + 1), ENTRY(r + 2), ENTRY(r + 3), ENTRY(r + 4), ENTRY(r + 5), ENTRY(r + 6),         \
      ENTRY(r + 7), ENTRY(r + 8), ENTRY(r + 9), ENTRY(r + 10), ENTRY(r + 11), ENTRY(r + 12), ENTRY(r + 13), \
      ENTRY(r + 14), ENTRY(r + 15)
    ROW(0x00), ROW(0x10), ROW(0x20), ROW(0x30), ROW(0x40), ROW(0x50), ROW(0x60), ROW(0x70),
    ROW(0x80), ROW(0x90), ROW(0xA0), ROW(0xB0), ROW(0xC0), ROW(0xD0), ROW(0xE0), ROW(0xF0),
#undef ROW
#undef ENTRY
};

// Works from left to right with n as the number of operands still to read. An unassigned byte has
// n = -1, reads no operand and is one byte long. On failure next is set to end + 1, which a caller
// can tell from an instruction that ends exactly at end.
bool decodeInstruction(const uint8_t* pc, const uint8_t* end, Instruction& out) {
  out = Instruction();
  out.opcode = *pc++;
  out.byte = pc < end ? *pc : 0;
  int n = kTable[out.opcode].operandCount;
  bool inside = true;
  // These two start with a raw byte, not a u30, and out.byte already holds it. A pushbyte that is
  // the last byte of the code moves pc to end + 1 here, which the final test turns into false.
  if (out.opcode == OP_debug || out.opcode == OP_pushbyte) ++pc, --n;
  if (n > 0) {
    if (isBranch(out.opcode)) {
      if (end - pc < 3) return out.next = end + 1, false;
      out.offset = readS24(pc);
      pc += 3;
    } else {
      inside = readU32vChecked(pc, end, out.first);
    }
    --n;
  }
  // The second raw byte of debug lies between its two u30 operands, so it has to be stepped over
  // before second is read.
  if (out.opcode == OP_debug) ++pc, --n;
  if (inside && n > 0) inside = readU32vChecked(pc, end, out.second);
  if (inside && out.opcode == OP_lookupswitch) {
    // Set before the length test, so that a table cut off by the code end still gives
    // formatInstruction a start to print from.
    out.cases = pc;
    // Counted in 64 bits: a hostile case count cannot wrap the length.
    const uint64_t bytes = (uint64_t(out.second) + 1) * 3;
    // The lengths are compared before pc moves. A case count of 2 means three offsets, hence nine
    // bytes.
    if (bytes > uint64_t(end - pc)) return out.next = end + 1, false;
    pc += bytes;
  }
  if (!inside || pc > end) return out.next = end + 1, false;
  out.next = pc;
  return true;
}

void formatInstruction(AvmCore* core, PrintWriter& out, const uint8_t* pc, const uint8_t* end,
                       uint32_t offset, PoolObject* pool) {
  Instruction ins;
  (void)decodeInstruction(pc, end, ins);  // a cut instruction prints what could be read of it
  const OpcodeInfo& info = kTable[ins.opcode];
  // A newclass of a class the pool lacks prints nothing at all.
  if (ins.opcode == OP_newclass && ins.first >= pool->classes.length()) return;
  out.writeCString(info.name);
  const uint32_t length = uint32_t(ins.next - pc);
  switch (ins.opcode) {
    case OP_lookupswitch: {
      // The default and the cases count from the first byte of the lookupswitch itself, unlike the
      // branches below, which count from the next instruction.
      out.writeCString(" default:").writeInt(int32_t(offset) + ins.offset);
      out.writeCString(" maxcase:").writeInt(int32_t(ins.second));
      // Only the cases that lie inside the code are shown.
      for (uint64_t k = 0; ins.cases && k <= ins.second && ins.cases + 3 * (k + 1) <= end; ++k)
        out.writeChar(' ').writeInt(int32_t(offset) + readS24(ins.cases + 3 * k));
      return;
    }
    case OP_pushbyte:
      // The cast restores the sign: byte 0xFF prints as -1.
      out.writeChar(' ').writeInt(int8_t(ins.byte));
      return;
    case OP_pushstring:
    case OP_debugfile:
      // Index 0 is within the range and prints as the null string, while an index past the pool
      // leaves just the mnemonic.
      if (ins.first < pool->stringCount) {
        String* s = ins.first ? pool->getString(ins.first) : nullptr;
        out.writeChar(' ').writeString(core->formatAtom(s ? s->asAtom() : kNullStringAtom));
      }
      return;
    case OP_pushint:
      if (ins.first < pool->intCount) out.writeChar(' ').writeInt(pool->cpoolInt[ins.first]);
      return;
    case OP_pushuint:
      if (ins.first < pool->uintCount)
        out.writeChar(' ').writeString(core->formatAtom(core->uintToAtom(pool->cpoolUInt[ins.first])));
      return;
    case OP_pushdouble:
      if (ins.first > 0 && ins.first < pool->doubleCount) {
        out.writeChar(' ').writeString(core->formatAtom(core->doubleToAtom(*pool->cpoolDouble[ins.first])));
      } else {
        out.writeCString(" invalid_index=").writeInt(int32_t(ins.first));
      }
      return;
    case OP_pushnamespace:
      if (ins.first < pool->nsCount) {
        Namespace* ns = pool->cpoolNs[ins.first];
        out.writeChar(' ').writeString(ns ? ns->uri() : nullptr);
      }
      return;
    case OP_newfunction:
    case OP_callstatic:
      out.writeCString(" method_id=").writeInt(int32_t(ins.first));
      if (ins.opcode == OP_callstatic) out.writeCString(" argc=").writeInt(int32_t(ins.second));
      writeMethodName(out, pool, ins.first);
      return;
    case OP_callsuper:
    case OP_callproperty:
    case OP_callproplex:
    case OP_callsupervoid:
    case OP_callpropvoid:
      out.writeChar(' ');
      writeMultiname(core, out, pool, ins.first);
      out.writeChar(' ').writeInt(int32_t(ins.second));
      return;
    case OP_newclass: {
      out.writeChar(' ');
      // The early return for newclass has already ruled out an index past the classes, so this
      // access needs no test of its own.
      out.writeString(core->formatTraitsName(pool->classes[ins.first]));
      return;
    }
    case OP_getsuper:
    case OP_setsuper:
    case OP_findpropstrict:
    case OP_findproperty:
    case OP_finddef:
    case OP_setproperty:
    case OP_getproperty:
    case OP_initproperty:
    case OP_deleteproperty:
    case OP_coerce:
    case OP_astype:
    case OP_istype:
      out.writeChar(' ');
      writeMultiname(core, out, pool, ins.first);
      return;
    default:
      break;
  }
  if (isBranch(ins.opcode)) {
    // Prints the target, not the raw operand: a four-byte jump at offset 10 with an s24 of 6 shows
    // 20.
    out.writeChar(' ').writeInt(int32_t(offset + length) + ins.offset);
  } else if (info.operandCount == 1) {
    out.writeChar(' ').writeInt(int32_t(ins.first));
  } else if (info.operandCount == 2) {
    out.writeChar(' ').writeInt(int32_t(ins.first)).writeChar(' ').writeInt(int32_t(ins.second));
  }
}

}  // namespace velmora
