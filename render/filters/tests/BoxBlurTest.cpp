// The box-blur passes against a numpy/scipy restatement of their floor
// formula over random lines, widths and pass counts (exact equality), the
// hand cases of the formula, and the strip subtraction.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "render/filters/BoxBlur.h"

namespace render {
namespace {

using player::SRECT;

// Runs the pass over lines × count values and answers the output read
// back untransposed (line by line).
std::vector<uint32_t> runPass(bool bytes, const std::vector<uint32_t>& values, int32_t count, int32_t lines,
                              double width, int32_t passes, uint32_t sentinel = 0xA5A5A5A5u) {
  const int32_t size = bytes ? 1 : 4;
  std::vector<uint8_t> src(values.size() * size), dst(values.size() * size, uint8_t(sentinel));
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(&src[i * size], &values[i], size);
  // Destination rows are the count positions, columns the lines.
  const ptrdiff_t dstStep = ptrdiff_t(lines) * size;
  const bool ok =
      bytes ? boxBlurPassBytes(src.data(), count, dst.data(), dstStep, count, lines, width, passes)
            : boxBlurPass(src.data(), ptrdiff_t(count) * 4, dst.data(), dstStep, count, lines, width, passes);
  EXPECT_TRUE(ok);
  std::vector<uint32_t> out(values.size(), 0);
  for (int32_t j = 0; j < lines; ++j)
    for (int32_t k = 0; k < count; ++k)
      std::memcpy(&out[size_t(j) * count + k], &dst[k * dstStep + j * size], size);
  return out;
}

TEST(BoxBlurPass, MatchesTheFloorFormulaOfTheReference) {
  const auto lines = base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/box_blur.py 98");
  ASSERT_EQ(lines.size(), 82u);
  for (const auto& line : lines) {
    std::istringstream in(line);
    std::string kind, widthText, word;
    int32_t count = 0, rows = 0, passes = 0;
    in >> kind >> count >> rows >> passes >> widthText;
    std::vector<uint32_t> values, expected;
    bool after = false;
    while (in >> word) {
      if (word == "/") {
        after = true;
        continue;
      }
      (after ? expected : values).push_back(uint32_t(std::stoul(word)));
    }
    const double width = std::strtod(widthText.c_str(), nullptr);
    ASSERT_EQ(values.size(), expected.size());
    const auto got = runPass(kind == "byte", values, count, rows, width, passes);
    ASSERT_EQ(got, expected) << kind << " count " << count << " width " << width << " passes " << passes;
  }
}

TEST(BoxBlurPass, HandCasesOfTheFormula) {
  const uint32_t opaque = 0xFFFFFFFFu;
  // b = 3: one opaque pixel spreads into three thirds (floor(255 / 3)).
  const auto thirds = runPass(false, {0, 0, 0, opaque, 0, 0, 0}, 7, 1, 3.0, 1);
  EXPECT_EQ(thirds, (std::vector<uint32_t>{0, 0, 0x55555555u, 0x55555555u, 0x55555555u, 0, 0}));
  // The end pixel repeats outward: an opaque first pixel keeps two thirds.
  EXPECT_EQ(runPass(false, {opaque, 0, 0, 0, 0, 0}, 6, 1, 3.0, 1)[0], 0xAAAAAAAAu);
  // b = 2.5: (32 p[k] + 24 (p[k-1] + p[k+1])) / 80.
  EXPECT_EQ(runPass(true, {0, 0, 200, 0, 0}, 5, 1, 2.5, 1), (std::vector<uint32_t>{0, 60, 80, 60, 0}));
  // b <= 1 copies (transposed), whatever the passes; 0 passes write nothing.
  EXPECT_EQ(runPass(false, {1, 2, 3, 4, 5, 6}, 3, 2, 1.0, 0), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(runPass(true, {9, 8, 7}, 3, 1, 0.5, 2), (std::vector<uint32_t>{9, 8, 7}));
  EXPECT_EQ(runPass(true, {9, 8, 7}, 3, 1, 3.0, 0, 0x11), (std::vector<uint32_t>{0x11, 0x11, 0x11}));
  // An output whose alpha sum is 0 is 0 even when its colour sums are not.
  EXPECT_EQ(runPass(false, {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu}, 3, 1, 3.0, 1),
            (std::vector<uint32_t>{0, 0, 0}));
}

TEST(RectSubtract, StripsOfQOutsideK) {
  const SRECT k{10, 20, 10, 20};
  const struct {
    SRECT q;
    std::vector<SRECT> parts;
  } cases[] = {
      {{0, 30, 0, 30}, {{0, 10, 0, 30}, {20, 30, 0, 30}, {10, 20, 0, 10}, {10, 20, 20, 30}}},
      {{12, 18, 12, 18}, {}},                                 // inside: nothing left
      {{15, 25, 5, 15}, {{20, 25, 5, 15}, {15, 20, 5, 10}}},  // a corner
      {{40, 50, 40, 50}, {{40, 50, 40, 50}}},                 // apart: q itself
      {{20, 30, 10, 20}, {{20, 30, 10, 20}}},                 // touching: the strip right of k
  };
  for (const auto& c : cases) {
    SRECT out[4];
    const int32_t n = rectSubtract(k, c.q, out);
    ASSERT_EQ(size_t(n), c.parts.size()) << c.q.xmin << "," << c.q.ymin;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].xmin, c.parts[i].xmin);
      EXPECT_EQ(out[i].xmax, c.parts[i].xmax);
      EXPECT_EQ(out[i].ymin, c.parts[i].ymin);
      EXPECT_EQ(out[i].ymax, c.parts[i].ymax);
    }
  }
}

}  // namespace
}  // namespace render
