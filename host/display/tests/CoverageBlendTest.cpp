// The coverage row against its one-pixel reference loop on seeded rows.
#include "host/display/CoverageBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace host {
namespace {

// Coverage in runs of four (blank, full, random), colours opaque, clear
// and translucent, destinations of any bytes; every length up to 37.
TEST(CoverageBlend, TheRowMatchesTheReferenceLoop) {
  std::mt19937 random(198);
  for (int32_t trial = 0; trial < 600; ++trial) {
    const int32_t count = trial % 38;
    const uint32_t alphas[] = {255, 0, uint32_t(random() % 256)};
    const player::SRGB colour =
        player::SRGB::fromWord(alphas[(trial / 38) % 3] << 24 | (uint32_t(random()) & 0xFFFFFFu));
    std::vector<uint8_t> coverage(static_cast<size_t>(count));
    std::vector<uint32_t> row(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t kind = (uint32_t(i) / 4 + uint32_t(trial)) % 3;
      coverage[size_t(i)] = uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : random() % 256);
      row[size_t(i)] = uint32_t(random());
    }
    std::vector<uint32_t> expected = row;
    blendCoverageRowReference(expected.data(), coverage.data(), count, colour);
    blendCoverageRow(row.data(), coverage.data(), count, colour);
    ASSERT_EQ(row, expected) << "trial " << trial;
  }
}

}  // namespace
}  // namespace host
