// BitSet: the inline word and the collected array form.
#include "vm/core/BitSet.h"

namespace velmora {

// The low bit of the word marks the inline form, so inline bit n is kept at position n + 1.
BitSet::BitSet(gc::GC* gc, uint32_t bits) : m_word(1) {
  if (bits < 32) return;
  // (bits + 32) / 8 bytes, rounded down to whole 32-bit words.
  const size_t bytes = (size_t(bits) + 32) / 8 & ~size_t(3);
  // For 40 bits, 72 / 8 = 9 rounds down to 8 bytes, room for 64; zeroed, so every bit starts
  // clear.
  void* array = gc->alloc(bytes, gc::kGCZero);
  gc->writeBarrierTrapAddress(this);
  m_word = reinterpret_cast<uintptr_t>(array);
}

uint32_t BitSet::capacity() const {
  if (isInline()) return kInlineBits;
  return gc::GC::objectSize(words()) / 4 * 32;
}

// A bit at or past the capacity is silently dropped; the set never grows.
void BitSet::set(uint32_t bit) {
  if (bit >= capacity()) return;
  if (isInline()) {
    m_word |= uintptr_t(1) << (bit + 1);
  } else {
    words()[bit >> 5] |= 1u << (bit & 31);
  }
}

void BitSet::clear(uint32_t bit) {
  if (bit >= capacity()) return;
  if (isInline()) {
    m_word &= ~(uintptr_t(1) << (bit + 1));
  } else {
    // Bit 37 is bit 5 of word 1.
    words()[bit >> 5] &= ~(1u << (bit & 31));
  }
}

bool BitSet::test(uint32_t bit) const {
  if (bit >= capacity()) return false;
  if (isInline()) return (m_word >> (bit + 1)) & 1;
  return (words()[bit >> 5] >> (bit & 31)) & 1;
}

}  // namespace velmora
