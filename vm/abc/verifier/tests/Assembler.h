// A test-only assembler of method bodies: instructions by mnemonic, their
// operands encoded by the opcode table's operand counts (branches as s24,
// pushbyte as a byte, debug as byte, u30, byte, u30, every other operand
// as a u30), branch targets by label.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vm/abc/AbcFormat.h"
#include "vm/abc/verifier/OpcodeInfo.h"

namespace velmora::test {

class Assembler {
 public:
  // The opcode byte of a mnemonic (or of its "OP_0xNN" name).
  static uint8_t opcodeOf(std::string_view mnemonic) {
    for (int b = 0; b < 256; ++b) {
      if (mnemonic == opcodeInfo[b].name) return uint8_t(b);
    }
    throw std::invalid_argument(std::string("no opcode ") + std::string(mnemonic));
  }

  // One instruction with its operands as numbers.
  Assembler& op(std::string_view mnemonic, std::vector<int64_t> operands = {}) {
    const uint8_t opcode = opcodeOf(mnemonic);
    m_code.push_back(opcode);
    const int count = opcodeInfo[opcode].operandCount;
    for (int i = 0; i < count && i < int(operands.size()); ++i) {
      const auto v = uint32_t(operands[size_t(i)]);
      const bool byteOperand =
          (opcode == OP_pushbyte && i == 0) || (opcode == OP_debug && (i == 0 || i == 2));
      if (isBranch(opcode) && i == 0) {
        s24(int32_t(v));
      } else if (byteOperand) {
        m_code.push_back(uint8_t(v));
      } else {
        u30(v);
      }
    }
    return *this;
  }
  // A branch to a label (defined before or after).
  Assembler& branch(std::string_view mnemonic, const std::string& target) {
    m_code.push_back(opcodeOf(mnemonic));
    m_fixups.push_back({here(), here() + 3, target});
    s24(0);
    return *this;
  }
  // lookupswitch: offsets relative to the instruction itself.
  Assembler& lookupswitch(const std::string& defaultTarget, const std::vector<std::string>& cases) {
    const uint32_t start = here();
    m_code.push_back(OP_lookupswitch);
    m_fixups.push_back({here(), start, defaultTarget});
    s24(0);
    u30(uint32_t(cases.size() - 1));
    for (const std::string& c : cases) {
      m_fixups.push_back({here(), start, c});
      s24(0);
    }
    return *this;
  }
  Assembler& label(const std::string& name) {
    m_labels[name] = here();
    return *this;
  }
  Assembler& raw(std::vector<uint8_t> bytes) {
    m_code.insert(m_code.end(), bytes.begin(), bytes.end());
    return *this;
  }
  uint32_t here() const { return uint32_t(m_code.size()); }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> code = m_code;
    for (const Fixup& f : m_fixups) {
      const int32_t offset = int32_t(m_labels.at(f.label)) - int32_t(f.base);
      for (int i = 0; i < 3; ++i) code[f.at + uint32_t(i)] = uint8_t(uint32_t(offset) >> (8 * i));
    }
    return code;
  }

 private:
  struct Fixup {
    uint32_t at, base;
    std::string label;
  };
  static bool isBranch(uint8_t opcode) { return opcode >= OP_ifnlt && opcode <= OP_lookupswitch; }
  void u30(uint32_t v) {
    writeU30([&](uint8_t b) { m_code.push_back(b); }, v);
  }
  void s24(int32_t v) {
    writeS24([&](uint8_t b) { m_code.push_back(b); }, v);
  }

  std::vector<uint8_t> m_code;
  std::vector<Fixup> m_fixups;
  std::map<std::string, uint32_t> m_labels;
};

}  // namespace velmora::test
