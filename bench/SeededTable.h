// A benchmark's table of figures made from a fixed seed, so both sides of a
// ratio (and every run) see the same numbers.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// The count entries make(i, rng, unit) gives in order of i, from one
// generator of the seed and a uniform draw in [0, 1) over it.
template <class Make>
auto seededTable(uint32_t seed, int32_t count, Make make) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<decltype(make(int32_t(0), rng, unit))> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(make(i, rng, unit));
  return out;
}

}  // namespace bench
