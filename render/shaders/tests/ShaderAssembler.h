// Test helper: assembles shader programs from a small text form, so that
// tests read as programs. One instruction a line, operands after the
// mnemonic separated by commas; the first line is ".regs H" (the header,
// whose instruction count is filled in). Operands:
//   rN         register N (any number, so tests can name one beyond the file)
//   sN         state register B + N
//   recK.F     record K's register F: x y rowx rowy abcd steps cursor
//   kN         constant register N (B + 112 + N)
//   inN        input index N
//   rgba, rg   a write mask (any subset of r, g, b, a)
//   1.5        a float constant (const) or a stack capacity (if)
// and "bilinear" after a sample's mask sets its filter bit.
//
// Invariant: one table names every mnemonic with its opcode and the order
// of its operands; a line that does not fit it fails the test.
#pragma once

#include <bit>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "render/shaders/SSMIR.h"

namespace shaders::test {

// Operand roles: D, L, R and F registers, I input, M mask, C capacity
// (into R), K float constant (bits into F).
struct ShaderMnemonic {
  std::string_view name;
  uint8_t opcode;
  std::string_view operands;
};

inline constexpr ShaderMnemonic kMnemonics[] = {
    {"mov", kShaderMove, "DR"},
    {"add", kShaderAdd, "DLR"},
    {"sub", kShaderSubtract, "DLR"},
    {"mul", kShaderMultiply, "DLR"},
    {"div", kShaderDivide, "DLR"},
    {"min", kShaderMin, "DLR"},
    {"max", kShaderMax, "DLR"},
    {"mod", kShaderMod, "DLR"},
    {"pow", kShaderPow, "DLR"},
    {"step", kShaderStep, "DLR"},
    {"atan2", kShaderAtan2, "DLR"},
    {"abs", kShaderAbs, "DR"},
    {"rcp", kShaderReciprocal, "DR"},
    {"sin", kShaderSin, "DR"},
    {"cos", kShaderCos, "DR"},
    {"tan", kShaderTan, "DR"},
    {"asin", kShaderAsin, "DR"},
    {"acos", kShaderAcos, "DR"},
    {"atan", kShaderAtan, "DR"},
    {"sign", kShaderSign, "DR"},
    {"sqrt", kShaderSqrt, "DR"},
    {"rsqrt", kShaderRsqrt, "DR"},
    {"exp", kShaderExp, "DR"},
    {"exp2", kShaderExp2, "DR"},
    {"log", kShaderLog, "DR"},
    {"log2", kShaderLog2, "DR"},
    {"floor", kShaderFloor, "DR"},
    {"ceil", kShaderCeil, "DR"},
    {"fract", kShaderFract, "DR"},
    {"feq", kShaderFloatEqual, "DLR"},
    {"fne", kShaderFloatNotEqual, "DLR"},
    {"flt", kShaderFloatLess, "DLR"},
    {"fle", kShaderFloatLessEqual, "DLR"},
    {"ftoi", kShaderFloatToInt, "DR"},
    {"iadd", kShaderIntAdd, "DLR"},
    {"isub", kShaderIntSubtract, "DLR"},
    {"imul", kShaderIntMultiply, "DLR"},
    {"idiv", kShaderIntDivide, "DLR"},
    {"inot", kShaderIntNot, "DR"},
    {"ior", kShaderIntOr, "DLR"},
    {"iand", kShaderIntAnd, "DLR"},
    {"ixor", kShaderIntXor, "DLR"},
    {"ieq", kShaderIntEqual, "DLR"},
    {"ine", kShaderIntNotEqual, "DLR"},
    {"ilt", kShaderIntLess, "DLR"},
    {"ile", kShaderIntLessEqual, "DLR"},
    {"itof", kShaderIntToFloat, "DR"},
    {"clearz", kShaderClearWhereZero, "DR"},
    {"nop", 40, ""},
    {"advance", kShaderAdvance, ""},
    {"const", kShaderConstant, "DK"},
    {"sample", kShaderSample, "DIRLM"},
    {"coordx", kShaderCoordX, "DI"},
    {"coordy", kShaderCoordY, "DI"},
    {"write", kShaderWrite, "DM"},
    {"select", kShaderSelect, "DRLF"},
    {"if", kShaderIf, "DC"},
    {"else", kShaderElse, ""},
    {"endif", kShaderEndIf, ""},
};

inline const ShaderMnemonic* findMnemonic(std::string_view name) {
  for (const ShaderMnemonic& m : kMnemonics)
    if (m.name == name) return &m;
  return nullptr;
}

namespace detail {

inline std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline int32_t registerOperand(const std::string& text, int32_t base) {
  static constexpr std::string_view kFields[] = {"x", "y", "rowx", "rowy", "abcd", "steps", "cursor"};
  if (text.rfind("rec", 0) == 0) {
    const size_t dot = text.find('.');
    const int32_t record = std::stoi(text.substr(3, dot - 3));
    for (int32_t f = 0; f < 7; ++f)
      if (text.substr(dot + 1) == kFields[f]) return base + 7 * record + f;
    ADD_FAILURE() << "no record field " << text;
    return 0;
  }
  if (text[0] == 'r') return std::stoi(text.substr(1));
  if (text[0] == 's') return base + std::stoi(text.substr(1));
  if (text[0] == 'k') return base + 112 + std::stoi(text.substr(1));
  ADD_FAILURE() << "not a register: " << text;
  return 0;
}

inline uint8_t maskOperand(const std::string& text) {
  uint8_t mask = 0;
  for (char c : text) {
    const size_t channel = std::string_view("rgba").find(c);
    if (channel == std::string_view::npos) ADD_FAILURE() << "not a mask: " << text;
    mask |= uint8_t(8 >> channel);
  }
  return mask;
}

}  // namespace detail

inline std::vector<ShaderInstruction> assemble(const std::string& text) {
  std::vector<ShaderInstruction> program;
  std::istringstream lines(text);
  std::string line;
  int32_t base = 0;
  while (std::getline(lines, line)) {
    line = detail::trim(line.substr(0, line.find("//")));
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    std::vector<std::string> operands;
    if (space != std::string::npos) {
      std::istringstream rest(line.substr(space + 1));
      std::string operand;
      while (std::getline(rest, operand, ',')) operands.push_back(detail::trim(operand));
    }
    ShaderInstruction in;
    if (name == ".regs") {
      in.opcode = kShaderHeader;
      in.l = std::stoi(operands.at(0));
      base = in.l + 1;
      program.push_back(in);
      continue;
    }
    const ShaderMnemonic* m = findMnemonic(name);
    if (m == nullptr) {
      ADD_FAILURE() << "unknown mnemonic: " << line;
      return {};
    }
    in.opcode = m->opcode;
    if (operands.size() < m->operands.size()) {
      ADD_FAILURE() << "too few operands: " << line;
      return {};
    }
    for (size_t i = 0; i < m->operands.size(); ++i) {
      const std::string& o = operands[i];
      switch (m->operands[i]) {
        case 'D':
          in.d = detail::registerOperand(o, base);
          break;
        case 'L':
          in.l = detail::registerOperand(o, base);
          break;
        case 'R':
          in.r = detail::registerOperand(o, base);
          break;
        case 'F':
          in.f = uint32_t(detail::registerOperand(o, base));
          break;
        case 'I':
          in.input = uint8_t(std::stoi(o.substr(2)));
          break;
        case 'M':
          in.mask = detail::maskOperand(o);
          break;
        case 'C':
          in.r = std::stoi(o);
          break;
        case 'K':
          in.f = std::bit_cast<uint32_t>(std::stof(o));
          break;
      }
    }
    if (operands.size() > m->operands.size() && operands.back() == "bilinear") in.filter = 1;
    program.push_back(in);
  }
  if (!program.empty() && program[0].opcode == kShaderHeader) program[0].d = int32_t(program.size());
  return program;
}

}  // namespace shaders::test
