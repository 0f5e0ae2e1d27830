// Deblocking: a one-dimensional filter at every block edge of each line, run
// twice through a transposed scratch buffer so the same line loop serves
// both directions. Flat lines (six or seven equal neighbouring pairs around
// the edge) are smoothed with a 9-tap kernel; other lines get a ramp-limited
// correction of the two pixels at the edge.
#include "media/image/JPEGDeblock.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace media {

namespace {

// Ramp over -256..255: the identity below c, falling back to 0 at 2c.
struct RampTable {
  explicit RampTable(int32_t strength) {
    const int32_t c = std::min(strength / 4, 127);
    for (int32_t x = -256; x < 256; ++x) {
      const int32_t magnitude = std::abs(x);
      int32_t value = 0;
      if (magnitude < c) {
        value = x;
      } else if (magnitude < 2 * c) {
        value = (x < 0 ? -1 : 1) * (2 * c - magnitude);
      }
      m_values[x + 256] = int16_t(value);
    }
  }
  int32_t operator[](int32_t x) const { return m_values[std::clamp(x, -256, 255) + 256]; }

 private:
  int16_t m_values[512];
};

uint8_t clampByte(int32_t value) { return uint8_t(std::clamp(value, 0, 255)); }

// One pass: every line of `source` is written transposed into `target`, and
// every line but the last eight is filtered at each inner block edge.
void filterPass(const uint8_t* source, int32_t sourceStride, int32_t lines, int32_t blocks, uint8_t* target,
                int32_t targetStride, const RampTable& ramp) {
  for (int32_t line = 0; line < lines; ++line) {
    const uint8_t* row = source + size_t(line) * sourceStride;
    for (int32_t column = 0; column < sourceStride; ++column)
      target[size_t(column) * targetStride + line] = row[column];
    if (line >= lines - 8) continue;
    for (int32_t block = 1; block < blocks; ++block) {
      const uint8_t* p = row + 8 * block;  // p[0]: the first pixel right of the edge
      int32_t equalPairs = 0;
      for (int32_t i = -4; i < 3; ++i) equalPairs += p[i] == p[i + 1];
      uint8_t* out = target + size_t(8 * block) * targetStride + line;
      if (equalPairs > 5) {
        for (int32_t i = -4; i < 4; ++i) {
          const int32_t sum = p[i - 3] + p[i - 2] + p[i - 1] + 2 * p[i] + p[i + 1] + p[i + 2] + p[i + 3] + 4;
          out[std::ptrdiff_t(i) * targetStride] = uint8_t(sum >> 3);
        }
        continue;
      }
      const int32_t d = (p[-2] - p[1] + 3 * (p[0] - p[-1]) + 4) >> 3;
      out[-std::ptrdiff_t(targetStride)] = clampByte(p[-1] + ramp[d]);
      out[0] = clampByte(p[0] - ramp[d]);
    }
  }
}

}  // namespace

void deblockPlane(int32_t stride, int32_t blocksAcross, int32_t blocksDown, uint8_t* plane, uint8_t* scratch,
                  int32_t strength) {
  const RampTable ramp(strength);
  const int32_t rows = 8 * blocksDown;
  filterPass(plane, stride, rows, blocksAcross, scratch, rows, ramp);
  filterPass(scratch, rows, stride, blocksDown, plane, stride, ramp);
}

}  // namespace media
