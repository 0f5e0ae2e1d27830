// RestrictSet: the compiled form of a field's character restriction, a
// bitmap of every UTF-16 code unit that typed input may insert, built from
// the restriction pattern (ranges with '-', '^' flipping between allowing
// and refusing, '\' escaping the next character).
//
// Invariant: bits is null or holds 65536 bits; an active set without bits
// allows nothing, an inactive one allows everything.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace text {

class RestrictSet {
 public:
  static constexpr size_t kBytes = 8192;

  void compile(std::u16string_view pattern, bool active, int32_t mode);
  bool isAllowed(char16_t c) const {
    if (!active) return true;
    if (!bits) return false;
    return bits[c >> 3] & (1u << (c & 7));
  }
  // Both give a set without a bitmap a cleared one first.
  void setAllowed(char16_t c, bool allowed);
  void fill(bool allowed);

  bool active = false;
  std::unique_ptr<uint8_t[]> bits;
  int32_t mode = 0;

 private:
  uint8_t* ensureBits();
};

}  // namespace text
