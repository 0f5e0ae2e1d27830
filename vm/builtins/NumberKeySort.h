// NumberKeySort: the NUMERIC order of Array's sort over number keys, sorted
// as the numbers themselves rather than as positions through a comparator.
// A key carries an unsigned word whose order is the numeric order and a
// payload that moves with it (an element's atom, or its position).
//
// Invariant: the result is always the arrangement the quicksort of
// ArrayQuickSort.h gives. A radix sort gives it whenever keys of equal value
// carry equal payloads: the quicksort leaves its elements in value order,
// so only the arrangement of equal values is its own, and that cannot show
// when their payloads are the same. Otherwise (two different atoms of one
// value, such as -0 and 0, two cells of one double, or any repeated value
// when the payloads are positions) the keys are refilled and quicksorted.
#pragma once

#include <bit>
#include <cstdint>

namespace velmora {

struct NumberKey {
  uint64_t order;    // numberOrderKey of the value
  uint64_t payload;  // what moves with the value
};

// A word whose unsigned order is the numeric order of compareNumbers: -0
// and +0 share the key of +0, every NaN has the largest key.
constexpr uint64_t numberOrderKey(double value) {
  constexpr uint64_t kSign = uint64_t(1) << 63;
  if (value != value) return ~uint64_t(0);
  uint64_t bits = std::bit_cast<uint64_t>(value);
  if (bits == kSign) bits = 0;  // -0 sorts as +0
  return (bits & kSign) ? ~bits : bits | kSign;
}
// A number of the key's value (+0 for both zeros, a NaN for every NaN),
// which compareNumbers orders as it orders the numbers the key was made of.
constexpr double numberOfOrderKey(uint64_t key) {
  constexpr uint64_t kSign = uint64_t(1) << 63;
  return std::bit_cast<double>((key & kSign) ? key & ~kSign : ~key);
}

// Sorts of fewer keys go to the quicksort at once.
inline constexpr uint32_t kDirectNumberSortMinimum = 64;

// Orders keys[0, n) as the quicksort by compareNumbers does (with the
// operands exchanged when descending) and returns true when that order is
// the value order, as above; false leaves the keys in some order. scratch
// has room for n keys, which the radix sort moves through.
bool sortNumberKeysDirectly(NumberKey* keys, NumberKey* scratch, uint32_t n, bool descending);
// The quicksort itself over the keys.
void quickSortNumberKeys(NumberKey* keys, uint32_t n, bool descending);
// Whether two neighbours are equal by compareNumbers (the uniqueness test
// of sorted keys).
bool hasEqualNeighbours(const NumberKey* keys, uint32_t n);

// The whole order of keys filled in the elements' order: refill(keys)
// writes them in that order again when the direct sort does not give the
// quicksort's order, before the quicksort runs.
template <class Refill>
void orderNumberKeys(NumberKey* keys, NumberKey* scratch, uint32_t n, bool descending, Refill refill) {
  if (n >= kDirectNumberSortMinimum) {
    if (sortNumberKeysDirectly(keys, scratch, n, descending)) return;
    refill(keys);
  }
  quickSortNumberKeys(keys, n, descending);
}

}  // namespace velmora
