// The player's small rules (see the header).
#include "player/util/PlayerChecks.h"

#include <algorithm>
#include <iterator>

namespace player {

namespace {

// Refused for request kinds 0 and 1, in ascending order.
constexpr int32_t kRefusedPorts[] = {
    1,   7,   9,   11,  13,  15,  17,  19,  22,  23,  25,  37,  42,  43,  53,  77,   79,   87,   95,
    101, 102, 103, 104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 139, 143, 179,  389,  465,  512,
    513, 514, 515, 526, 530, 531, 532, 540, 556, 563, 587, 601, 636, 993, 995, 2049, 4045, 6000,
};
// isPortAllowed searches by halves, which needs ascending order; a port added out of place stops
// the build.
static_assert(std::is_sorted(std::begin(kRefusedPorts), std::end(kRefusedPorts)));

}  // namespace

// For kind 1 the bytes 0xA0 to 0xDF lie between the two ranges and answer false.
bool isLeadByte(uint8_t byte, int32_t codePageKind) {
  switch (codePageKind) {
    case 1:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 2:
      return byte >= 0xA1 && byte <= 0xF9;
    case 3:
    case 25:
      return byte >= 0xA1 && byte <= 0xFE;
    default:
      return false;
  }
}

bool isPortAllowed(int32_t port, int32_t requestKind) {
  if (requestKind >= 2) return true;
  // These two ports are not in the table, so they must be decided before the search; of the kinds
  // below 2, only kind 1 may use them.
  if (port == 20 || port == 21) return requestKind == 1;
  return !std::binary_search(std::begin(kRefusedPorts), std::end(kRefusedPorts), port);
}

bool rectsOverlapOnAxis(const SRECT& a, int32_t axisKind, const SRECT& b) {
  // Touching edges overlap: an xmax of 10 meets an xmin of 10.
  if (axisKind == 0 || axisKind == 1) return a.xmax >= b.xmin && b.xmax >= a.xmin;
  if (axisKind == 2 || axisKind == 3) return a.ymax >= b.ymin && b.ymax >= a.ymin;
  return false;
}

bool isBitmapSizeAllowed(int32_t movieVersion, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return false;
  if (movieVersion <= 9) return width <= 2880 && height <= 2880;
  if (width >= 8192 || height >= 8192) return false;
  // Four bytes a pixel, below 64 MiB in total: 4096 x 4096 gives 0x4000000 and is refused, 4096 x
  // 4095 passes.
  return 4 * int64_t(width) * int64_t(height) <= 0x3FFFFFF;
}

}  // namespace player
