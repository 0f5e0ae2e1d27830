// BitSet: the inline word and the collected array form.
#include "vm/core/runtime/BitSet.h"

#include <cstring>

namespace velmora {

namespace {

// The zeroed word array of a set of bits flags: (bits + 32) / 8 bytes,
// rounded down to whole 32-bit words.
uint32_t* allocateWords(gc::GC* gc, uint32_t bits) {
  const size_t bytes = (size_t(bits) + 32) / 8 & ~size_t(3);
  return static_cast<uint32_t*>(gc->alloc(bytes, gc::kGCZero));
}

}  // namespace

BitSet::BitSet(gc::GC* gc, uint32_t bits) : m_word(1) {
  if (bits < 32) return;
  uint32_t* array = allocateWords(gc, bits);
  gc->writeBarrierTrapAddress(this);
  m_word = reinterpret_cast<uintptr_t>(array);
}

void BitSet::ensureCapacity(gc::GC* gc, uint32_t bit) {
  const uint32_t held = capacity();
  if (bit < held) return;
  const uint64_t doubled = uint64_t(held) * 2;
  const uint32_t bits = doubled > bit ? uint32_t(doubled) : bit + 1;
  uint32_t* array = allocateWords(gc, bits < 32 ? 32 : bits);
  if (isInline()) {
    array[0] = uint32_t(m_word >> 1);
  } else {
    std::memcpy(array, words(), held / 8);
  }
  gc->writeBarrierTrapAddress(this);
  m_word = reinterpret_cast<uintptr_t>(array);
}

uint32_t BitSet::capacity() const {
  if (isInline()) return kInlineBits;
  return gc::GC::objectSize(words()) / 4 * 32;
}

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
    words()[bit >> 5] &= ~(1u << (bit & 31));
  }
}

bool BitSet::test(uint32_t bit) const {
  if (bit >= capacity()) return false;
  if (isInline()) return (m_word >> (bit + 1)) & 1;
  return (words()[bit >> 5] >> (bit & 31)) & 1;
}

}  // namespace velmora
