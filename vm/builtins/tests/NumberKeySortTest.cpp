// NumberKeySort: the order words against compareNumbers over a table of
// values, and the direct sort beside the quicksort it stands in for. On
// seeded keys of few and of many values, with payloads that follow the
// value (as the atoms of integers do), that tell repeated values apart (as
// positions and separate double cells do) or both, in random, sorted and
// reversed order, every whole order must equal the quicksort's, and the
// direct sort must claim the quicksort's order exactly when no value
// repeats with two payloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/MathUtils.h"
#include "vm/builtins/ArrayQuickSort.h"
#include "vm/builtins/NumberKeySort.h"

namespace velmora::test {
namespace {

using base::kInfinity;

double negativeNaN() { return -std::numeric_limits<double>::quiet_NaN(); }

// Values whose order words must follow compareNumbers, in rising order
// (equal neighbours share a class).
const std::vector<std::vector<double>> kClasses = {
    {-kInfinity},
    {-std::numeric_limits<double>::max()},
    {-1e6},
    {-1.5},
    {-std::numeric_limits<double>::denorm_min()},
    {0.0, -0.0},
    {std::numeric_limits<double>::denorm_min()},
    {std::numeric_limits<double>::min()},
    {1.0},
    {268435455.0},
    {std::numeric_limits<double>::max()},
    {kInfinity},
    {std::numeric_limits<double>::quiet_NaN(), negativeNaN(), std::nan("7")},
};

TEST(NumberKeySortTest, OrderWordsFollowTheNumericOrder) {
  for (size_t a = 0; a < kClasses.size(); ++a) {
    for (size_t b = 0; b < kClasses.size(); ++b) {
      for (double x : kClasses[a]) {
        for (double y : kClasses[b]) {
          SCOPED_TRACE(std::to_string(x) + " against " + std::to_string(y));
          const uint64_t kx = numberOrderKey(x);
          const uint64_t ky = numberOrderKey(y);
          EXPECT_EQ(kx < ky, a < b);
          EXPECT_EQ(kx == ky, a == b);
          // The number of a word compares as the number it was made of.
          EXPECT_EQ(compareNumbers(numberOfOrderKey(kx), numberOfOrderKey(ky)), compareNumbers(x, y));
        }
      }
    }
  }
}

enum class Payload {
  kByValue,     // equal values carry equal payloads
  kByPosition,  // every key its own payload
  kMixed,       // by value, except for an occasional key of its own
};

struct Input {
  std::vector<NumberKey> keys;
  bool repeatsWithTwoPayloads = false;
};

// A pool of that many distinct values (the classes' members, then many
// integers and halves), made once a count: the table draws from each pool
// 162 times.
const std::vector<double>& valuePool(uint32_t values) {
  static std::map<uint32_t, std::vector<double>> pools;
  std::vector<double>& pool = pools[values];
  if (!pool.empty()) return pool;
  for (const auto& c : kClasses) pool.insert(pool.end(), c.begin(), c.end());
  for (uint32_t v = 0; pool.size() < values; ++v) pool.push_back(double(v % 2 ? v : -double(v)) / 2);
  pool.resize(values);
  return pool;
}

// n keys from a pool of distinct values, in the arrangement asked for.
Input makeKeys(uint32_t n, uint32_t values, Payload payload, int arrangement, std::mt19937& random) {
  const std::vector<double>& pool = valuePool(values);
  Input input;
  for (uint32_t i = 0; i < n; ++i) {
    const double value = pool[random() % pool.size()];
    uint64_t carried = numberOrderKey(value) ^ 0x5555;
    // -0 and 0, and the NaNs, are values of their own as atoms.
    if (value == 0 || std::isnan(value)) carried += std::signbit(value) * 2 + (std::isnan(value) ? 1 : 0);
    if (payload == Payload::kByPosition || (payload == Payload::kMixed && random() % 50 == 0)) carried = i;
    input.keys.push_back({numberOrderKey(value), carried});
  }
  if (arrangement != 0) {
    std::stable_sort(input.keys.begin(), input.keys.end(),
                     [](const NumberKey& x, const NumberKey& y) { return x.order < y.order; });
    if (arrangement < 0) std::reverse(input.keys.begin(), input.keys.end());
  }
  // Two keys of one value with different payloads: each key against the
  // first payload its value came with.
  std::unordered_map<uint64_t, uint64_t> firstPayload;
  for (const NumberKey& key : input.keys) {
    const auto [first, fresh] = firstPayload.try_emplace(key.order, key.payload);
    if (!fresh && first->second != key.payload) {
      input.repeatsWithTwoPayloads = true;
      break;
    }
  }
  return input;
}

std::string departure(const std::vector<NumberKey>& got, const std::vector<NumberKey>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i].order != want[i].order || got[i].payload != want[i].payload)
      return "position " + std::to_string(i) + " of " + std::to_string(want.size());
  }
  return "";
}

TEST(NumberKeySortTest, TheDirectSortGivesTheQuicksortsOrder) {
  std::mt19937 random(20261216);
  const uint32_t kSizes[] = {2, 3, 63, 64, 65, 257, 1000, 5000, 40000};
  const uint32_t kValues[] = {1, 3, 13, 200, 100000};
  const Payload kPayloads[] = {Payload::kByValue, Payload::kByPosition, Payload::kMixed};
  for (const uint32_t n : kSizes) {
    for (const uint32_t values : kValues) {
      for (const Payload payload : kPayloads) {
        for (const int arrangement : {0, 1, -1}) {
          for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + " keys of " + std::to_string(values) + " values, payloads " +
                         std::to_string(int(payload)) + ", arrangement " + std::to_string(arrangement) +
                         (descending ? ", descending" : ""));
            const Input input = makeKeys(n, values, payload, arrangement, random);
            std::vector<NumberKey> reference = input.keys;
            quickSortNumberKeys(reference.data(), n, descending);

            std::vector<NumberKey> direct = input.keys;
            std::vector<NumberKey> scratch(n);
            const bool claimed = sortNumberKeysDirectly(direct.data(), scratch.data(), n, descending);
            EXPECT_EQ(claimed, !input.repeatsWithTwoPayloads);
            if (claimed) {
              EXPECT_EQ(departure(direct, reference), "");
            }

            std::vector<NumberKey> whole = input.keys;
            int refills = 0;
            orderNumberKeys(whole.data(), scratch.data(), n, descending, [&](NumberKey* keys) {
              ++refills;
              std::copy(input.keys.begin(), input.keys.end(), keys);
            });
            EXPECT_EQ(departure(whole, reference), "");
            EXPECT_LE(refills, 1);
            EXPECT_EQ(hasEqualNeighbours(whole.data(), n), [&] {
              for (uint32_t i = 1; i < n; ++i) {
                if (compareNumbers(numberOfOrderKey(reference[i - 1].order),
                                   numberOfOrderKey(reference[i].order)) == 0)
                  return true;
              }
              return false;
            }());
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::test
