// NumberKeySort: the order keys, the least-significant-digit radix sort of
// the direct path with its check that the value order is the quicksort's,
// and the quicksort over keys.
//
// The radix sort takes eight digits of a byte each, counted for all digits
// in one pass; a digit that every key shares moves nothing and is skipped
// (the low bytes of integral values, the high ones of values of one sign and
// magnitude). Input already in order, either way round, is not sorted at all.
#include "vm/builtins/NumberKeySort.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vm/builtins/ArrayQuickSort.h"

namespace velmora {

namespace {

constexpr int kDigitBits = 8;
constexpr int kDigits = 64 / kDigitBits;
constexpr uint32_t kBuckets = 1u << kDigitBits;

uint32_t digitOf(uint64_t order, int digit) {
  return uint32_t(order >> (digit * kDigitBits)) & (kBuckets - 1);
}

// A stable sort of the keys by their order word.
void radixSort(NumberKey* keys, NumberKey* scratch, uint32_t n) {
  uint32_t counts[kDigits][kBuckets] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t order = keys[i].order;
    for (int d = 0; d < kDigits; ++d) ++counts[d][digitOf(order, d)];
  }
  NumberKey* from = keys;
  NumberKey* to = scratch;
  for (int d = 0; d < kDigits; ++d) {
    if (counts[d][digitOf(keys[0].order, d)] == n) continue;
    uint32_t next[kBuckets];
    uint32_t sum = 0;
    for (uint32_t b = 0; b < kBuckets; ++b) {
      next[b] = sum;
      sum += counts[d][b];
    }
    for (uint32_t i = 0; i < n; ++i) to[next[digitOf(from[i].order, d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::memcpy(keys, from, size_t(n) * sizeof(NumberKey));
}

// Whether every run of equal order words carries one payload.
bool equalValuesShareTheirPayload(const NumberKey* keys, uint32_t n) {
  for (uint32_t i = 1; i < n; ++i) {
    if (keys[i].order == keys[i - 1].order && keys[i].payload != keys[i - 1].payload) return false;
  }
  return true;
}

}  // namespace

bool sortNumberKeysDirectly(NumberKey* keys, NumberKey* scratch, uint32_t n, bool descending) {
  if (n < 2) return true;
  bool rising = true;
  bool falling = true;
  for (uint32_t i = 1; i < n && (rising || falling); ++i) {
    rising = rising && keys[i - 1].order <= keys[i].order;
    falling = falling && keys[i - 1].order >= keys[i].order;
  }
  if (!rising && falling) {
    std::reverse(keys, keys + n);
  } else if (!rising) {
    radixSort(keys, scratch, n);
  }
  if (!equalValuesShareTheirPayload(keys, n)) return false;
  if (descending) std::reverse(keys, keys + n);
  return true;
}

void quickSortNumberKeys(NumberKey* keys, uint32_t n, bool descending) {
  if (n < 2) return;
  auto swap = [keys](uint32_t i, uint32_t j) { std::swap(keys[i], keys[j]); };
  auto value = [keys](uint32_t i) { return numberOfOrderKey(keys[i].order); };
  if (descending) {
    arrayQuickSort(
        0, n - 1, [&](uint32_t i, uint32_t j) { return compareNumbers(value(j), value(i)); }, swap);
  } else {
    arrayQuickSort(
        0, n - 1, [&](uint32_t i, uint32_t j) { return compareNumbers(value(i), value(j)); }, swap);
  }
}

bool hasEqualNeighbours(const NumberKey* keys, uint32_t n) {
  for (uint32_t i = 1; i < n; ++i) {
    if (compareNumbers(numberOfOrderKey(keys[i - 1].order), numberOfOrderKey(keys[i].order)) == 0)
      return true;
  }
  return false;
}

}  // namespace velmora
