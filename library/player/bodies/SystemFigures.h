// System.totalMemory's 32-bit form of the memory figure: `figure as uint`,
// so a figure that does not fit 32 bits (4 GiB or more) gives 0, never a
// truncated value.
#pragma once

#include <cmath>
#include <cstdint>

namespace velmora::abc::player {

inline uint32_t memoryFigureAsUint(double bytes) {
  if (!(bytes >= 0 && bytes <= 4294967295.0) || std::trunc(bytes) != bytes) return 0;
  return uint32_t(bytes);
}

}  // namespace velmora::abc::player
