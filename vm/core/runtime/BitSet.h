// BitSet: a set of bit flags that fits in one word while it is small.
// Below 32 bits the word is inline: bit 0 marks the form and bits 1 to 31
// hold flags 0 to 30. From 32 bits on the word points to a collected, zeroed
// array of (bits / 32 + 1) 32-bit words. The inline form keeps that 32-bit
// boundary on every host, so which sets allocate does not depend on the word
// size.
//
// Invariants: an inline word always has bit 0 set and a pointer never does
// (collected blocks are 8-aligned); the pointer is stored through the
// marking barrier of the collected object that embeds the set (found from
// the set's address). Flags at or past the set's capacity read false and
// are never written unless ensureCapacity grew the set first.
#pragma once

#include <cstdint>

#include "gc/collector/GC.h"

namespace velmora {

class BitSet {
 public:
  static constexpr uint32_t kInlineBits = 31;

  // Room for at least bits flags, all clear.
  BitSet(gc::GC* gc, uint32_t bits);
  BitSet(const BitSet&) = delete;
  BitSet& operator=(const BitSet&) = delete;

  // Grows the set so that flag bit fits, keeping the flags already set (at
  // least doubling, so a run of growing flags allocates a few times only).
  void ensureCapacity(gc::GC* gc, uint32_t bit);

  void set(uint32_t bit);
  void clear(uint32_t bit);
  bool test(uint32_t bit) const;

  bool isInline() const { return m_word & 1; }
  // Flags the set can hold: 31 inline, else the array's 32-bit words x 32.
  uint32_t capacity() const;

 private:
  uint32_t* words() const { return reinterpret_cast<uint32_t*>(m_word); }

  uintptr_t m_word;
};

}  // namespace velmora
