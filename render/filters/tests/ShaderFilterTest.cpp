// The shader filter's pixel work with small hand-written programs: a
// pass-through program sees the source inside a transparent frame, a
// coordinate program shows the first output coordinate and the split of a
// 10-column area into 8 + 2 columns (nothing written beside the area), a
// constant colour fills the grown area, and a filter without a program
// draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/filters/Filters.h"
#include "render/filters/tests/FilterTestSupport.h"
#include "render/shaders/tests/ShaderAssembler.h"

namespace render {
namespace {

using player::SRECT;
using test::CountingCanvas;
using test::FakeFilterHost;

struct Program final : ShaderFilterProgram {
  explicit Program(const std::string& text) : instructions(shaders::test::assemble(text)) {}
  void addUser() override { ++users; }
  void release() override { --users; }
  std::span<const shaders::ShaderInstruction> code() const override { return instructions; }
  std::vector<shaders::ShaderInstruction> instructions;
  int32_t users = 1;
};

constexpr const char* kPassThrough = R"(
.regs 8
coordx r0, in0
coordy r1, in0
sample r2, in1, r0, r1, rgba
write r2, rgba
advance
)";

// red = (x + 8) / 64, green = (y + 8) / 64, opaque.
constexpr const char* kCoordinates = R"(
.regs 8
const r6, 0.015625
const r7, 8.0
const r4, 0.0
const r5, 1.0
coordx r0, in0
coordy r1, in0
add r0, r0, r7
add r1, r1, r7
mul r2, r0, r6
mul r3, r1, r6
write r2, rgba
advance
)";

constexpr const char* kConstant = R"(
.regs 8
const r2, 1.0
const r3, 0.0
const r4, 0.5
const r5, 0.5
write r2, rgba
advance
)";

uint32_t coordinateByte(float c) {
  const float v = std::fmin(std::fmax((c + 8.0f) * 0.015625f, 0.0f), 1.0f);
  return uint32_t(std::lrint(v * 255.0f));
}

TEST(ShaderFilterPixels, PassThroughSeesTheSourceInsideATransparentFrame) {
  Program program(kPassThrough);
  ShaderFilter f;
  f.adoptProgram(&program);
  f.leftExtension = f.rightExtension = f.topExtension = f.bottomExtension = 1;
  CountingCanvas src(5, 3, 8);
  std::mt19937 rng(4);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const uint32_t a = 1 + rng() % 255;
      src.at(x, y) = a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 | (rng() % (a + 1));
    }
  const SRECT whole{0, 5, 0, 3};
  SRECT grown;
  f.growBounds(whole, whole, &grown, 1, {});
  ASSERT_EQ(grown.xmin, -1);
  CountingCanvas dst(7, 5, 8);
  dst.fill(0x11111111u);
  FakeFilterHost host;
  ASSERT_TRUE(f.apply(&src, whole, &dst, grown, whole, {}, host));
  EXPECT_EQ(host.canvasesAsked, 1);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
      EXPECT_EQ(dst.at(x, y), inside ? src.at(x - 1, y - 1) : 0u) << x << "," << y;
    }
  EXPECT_EQ(src.locks + dst.locks, 0);
  f.adoptProgram(nullptr);
}

TEST(ShaderFilterPixels, CoordinatesAndTheEightPlusTwoSplit) {
  Program program(kCoordinates);
  ShaderFilter f;
  f.adoptProgram(&program);
  f.leftExtension = 2, f.topExtension = 1;
  CountingCanvas src(4, 4, 8), dst(16, 3, 8);
  dst.fill(0x5A5A5A5Au);
  FakeFilterHost host;
  // D moved by the extensions is columns 0..9: 8 columns, then 2.
  const SRECT d{-2, 8, -1, 2};
  ASSERT_TRUE(f.applyDirect(&src, {0, 4, 0, 4}, &dst, d, {0, 4, 0, 4}, {}, {}, host));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      if (x >= 10) {
        EXPECT_EQ(dst.at(x, y), 0x5A5A5A5Au) << x << "," << y;  // beside the area
        continue;
      }
      // The first pixel's coordinate is -leftExtension + 0.5.
      const float cx = float(x) - 2.0f + 0.5f, cy = float(y) - 1.0f + 0.5f;
      const uint32_t want = 0xFF000000u | coordinateByte(cx) << 16 | coordinateByte(cy) << 8;
      EXPECT_EQ(dst.at(x, y), want) << x << "," << y;
    }
}

TEST(ShaderFilterPixels, ConstantColourAndFiltersWithoutAProgram) {
  Program program(kConstant);
  ShaderFilter f;
  f.setShader(&program, &program);
  EXPECT_EQ(program.users, 2);
  f.setShader(&program, &program);  // the same program: no further reference
  EXPECT_EQ(program.users, 2);
  CountingCanvas src(3, 3, 8), dst(3, 3, 8);
  FakeFilterHost host;
  const SRECT whole{0, 3, 0, 3};
  ASSERT_TRUE(f.apply(&src, whole, &dst, whole, whole, {}, host));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(dst.at(x, y), 0x80800080u);

  // A copy has no program: applyDirect answers false and draws nothing,
  // apply still answers true.
  ShaderFilter copy;
  copy.copyFrom(f);
  EXPECT_EQ(copy.program(), nullptr);
  EXPECT_EQ(copy.shader, &program);
  CountingCanvas untouched(3, 3, 8);
  untouched.fill(0x01020304u);
  EXPECT_FALSE(copy.applyDirect(&src, whole, &untouched, whole, whole, {}, {}, host));
  EXPECT_TRUE(copy.apply(&src, whole, &untouched, whole, whole, {}, host));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(untouched.at(x, y), 0x01020304u);
  CountingCanvas rgb555(3, 3, 4, 2);
  EXPECT_FALSE(f.applyDirect(&src, whole, &rgb555, whole, whole, {}, {}, host));
  f.setShader(nullptr, nullptr);
  EXPECT_EQ(program.users, 1);
}

}  // namespace
}  // namespace render
