// Alignment and rounding of sizes and addresses. The counts themselves
// (std::popcount, std::countl_zero, std::bit_ceil) come from <bit>; these
// are the steps built on them that each layer used to write by hand.
//
// Invariant: an alignment is a power of two (checked in debug builds); a
// quantum is any non-zero value. All arithmetic is on the unsigned type of
// the value, so a result that would pass its maximum wraps, as the
// hand-written forms did: callers bound their values first.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "base/Check.h"

namespace base {

// value rounded down / up to a multiple of alignment, a power of two.
template <std::unsigned_integral T>
constexpr T alignDown(T value, T alignment) {
  PLUMO_DCHECK(std::has_single_bit(alignment));
  return value & ~(alignment - 1);
}
template <std::unsigned_integral T>
constexpr T alignUp(T value, T alignment) {
  PLUMO_DCHECK(std::has_single_bit(alignment));
  return (value + alignment - 1) & ~(alignment - 1);
}

// value rounded up to a multiple of quantum, any non-zero value.
constexpr uint64_t roundUpToMultiple(uint64_t value, uint64_t quantum) {
  return (value + quantum - 1) / quantum * quantum;
}

}  // namespace base
