// What the layout tests share: memory services that count live blocks and
// fail the n-th call, a buffer over them filled from text or code points
// (its end checks that every block was released), and the Unicode files.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "text/engine/core/Status.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts::testing {

struct CountingServices {
  MemoryServices services{allocate, reallocate, release};
  long live = 0;
  long calls = 0;
  long failAt = 0;  // 0: never fail; n: the n-th call fails

  static CountingServices& of(MemoryServices* services) {
    return *reinterpret_cast<CountingServices*>(services);
  }
  bool fails() { return ++calls == failAt; }
  static void* allocate(MemoryServices* services, size_t size) {
    CountingServices& self = of(services);
    if (self.fails()) return nullptr;
    ++self.live;
    return std::malloc(size);
  }
  static void* reallocate(MemoryServices* services, void* block, size_t size) {
    CountingServices& self = of(services);
    if (self.fails()) return nullptr;
    if (block == nullptr) ++self.live;
    return std::realloc(block, size);
  }
  static void release(MemoryServices* services, void* block) {
    if (block == nullptr) return;
    --of(services).live;
    std::free(block);
  }
};

struct TestBuffer {
  CountingServices memory;
  Status status = 0;
  RunBuffer* buffer = newRunBuffer(memory.services, status);
  std::u16string text;

  TestBuffer() = default;
  explicit TestBuffer(const std::vector<uint32_t>& codePoints) { append(codePoints); }
  // The buffer emptied and filled with the code points, in its own arrays.
  void refill(const std::vector<uint32_t>& codePoints) {
    while (buffer->count > 0) deleteEntry(*buffer, buffer->count - 1);
    append(codePoints);
  }
  void append(const std::vector<uint32_t>& codePoints) {
    text.clear();
    for (uint32_t c : codePoints) {
      if (c >= 0x10000) {
        text += char16_t(0xD800 + ((c - 0x10000) >> 10));
        text += char16_t(0xDC00 + (c & 0x3FF));
      } else {
        text += char16_t(c);
      }
    }
    append(text, 0);
  }
  ~TestBuffer() {
    freeRunBuffer(buffer);
    EXPECT_EQ(memory.live, 0);
  }
  void append(std::u16string_view text, int32_t index) {
    appendText(*buffer, text.data(), 0, int32_t(text.size()), UCD_NextCodePoint, index);
  }
  std::vector<uint32_t> levels(uint32_t paragraphLevel) {
    std::vector<uint32_t> out;
    levels(paragraphLevel, out);
    return out;
  }
  void levels(uint32_t paragraphLevel, std::vector<uint32_t>& out) {
    resolveBidiLevels(*buffer, 0, buffer->count, paragraphLevel);
    out.clear();
    for (int64_t i = 0; i < buffer->count; ++i) out.push_back(level(*buffer, i));
  }
  TestBuffer& analysed() {
    analyseParagraph(*buffer, 0, buffer->count, 0);
    return *this;
  }
  // '|' for each boundary with the flag, '.' without.
  std::string flags(uint32_t flag) const {
    std::string out;
    for (int64_t i = 0; i <= buffer->count; ++i) out += hasFlag(*buffer, i, flag) ? '|' : '.';
    return out;
  }
};

// A file of the installed Unicode Character Database.
inline std::string ucdFile(const char* name) { return std::string(PLUMO_UCD_DIR) + "/" + name; }

// Calls f with each line of a file without its comment, skipping the empty
// ones.
template <typename F>
void forEachDataLine(const std::string& path, F f) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << path;
  for (std::string line; std::getline(file, line);) {
    std::string_view text(line);
    text = text.substr(0, text.find('#'));
    if (text.find_first_not_of(" \t") != std::string_view::npos) f(text);
  }
}

// The words of a field, between spaces and tabs, one at a time.
struct Words {
  std::string_view rest;
  bool next(std::string_view& word) {
    const size_t p = rest.find_first_not_of(" \t");
    if (p == std::string_view::npos) return false;
    const size_t q = std::min(rest.find_first_of(" \t", p), rest.size());
    word = rest.substr(p, q - p);
    rest = rest.substr(q);
    return true;
  }
};

inline uint32_t decimalValue(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) value = value * 10 + uint32_t(c - '0');
  return value;
}
inline uint32_t hexValue(std::string_view text) {
  return uint32_t(std::stoul(std::string(text), nullptr, 16));
}

// A property file as a value index per code point (0: not listed).
struct PropertyFile {
  std::vector<std::string> names{""};
  std::vector<uint8_t> values = std::vector<uint8_t>(0x110000, 0);

  explicit PropertyFile(const std::string& path) {
    forEachDataLine(path, [this](std::string_view line) {
      const size_t semicolon = line.find(';');
      std::string_view value;
      if (semicolon == std::string_view::npos || !Words{line.substr(semicolon + 1)}.next(value)) return;
      const std::string name(value);
      size_t index = std::find(names.begin(), names.end(), name) - names.begin();
      if (index == names.size()) names.push_back(name);
      const std::string_view range = line.substr(0, semicolon);
      const size_t dots = range.find("..");
      const uint32_t first = hexValue(range.substr(0, dots));
      const uint32_t last = dots == std::string_view::npos ? first : hexValue(range.substr(dots + 2));
      for (uint32_t c = first; c <= last && c < 0x110000; ++c) values[c] = uint8_t(index);
    });
  }
  const std::string& of(uint32_t c) const { return names[c < 0x110000 ? values[c] : 0]; }
};

}  // namespace cts::testing
