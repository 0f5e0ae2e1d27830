// What the layout tests share: memory services that count live blocks and
// fail the n-th call, a buffer over them filled from text or code points
// (its end checks that every block was released), and the Unicode files.
#pragma once

#include <cstdlib>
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

  TestBuffer() = default;
  explicit TestBuffer(const std::vector<uint32_t>& codePoints) {
    std::u16string text;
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
    resolveBidiLevels(*buffer, 0, buffer->count, paragraphLevel);
    std::vector<uint32_t> out;
    for (int64_t i = 0; i < buffer->count; ++i) out.push_back(level(*buffer, i));
    return out;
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

}  // namespace cts::testing
