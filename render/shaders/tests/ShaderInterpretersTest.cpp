// Interpreter sets: a single set has one instance and frees one block, a
// parallel set lists 17 distinct aligned instances that all run, the
// operation table is filled once for any number of sets, also when threads
// make their first sets at the same time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "render/shaders/ShaderInterpreters.h"
#include "render/shaders/tests/ShaderAssembler.h"

namespace shaders {
namespace {

using Inputs = std::array<ShaderInputDescriptor, SSMIR::kInputs>;

// Writes opaque red over the output.
const std::vector<ShaderInstruction>& redProgram() {
  static const auto program = test::assemble(R"(
.regs 4
const r0, 1.0
const r1, 0.0
const r2, 0.0
const r3, 1.0
write r0, rgba
advance
)");
  return program;
}

Inputs outputOver(std::vector<uint8_t>& pixels, int32_t width) {
  pixels.assign(size_t(width) * 4, 0);
  Inputs inputs{};
  inputs[0] = {int16_t(width), 1, kShaderPixels8, 4, width * 4, pixels.data()};
  return inputs;
}

bool aligned(const SSMIR* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

TEST(ShaderInterpreters, SingleAndParallelSets) {
  std::vector<uint8_t> pixels;
  const Inputs inputs = outputOver(pixels, 4);
  SSMIR* single = createShaderInterpreters(redProgram(), inputs, false);
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(single->hasProgram());
  EXPECT_TRUE(aligned(single));
  EXPECT_EQ(single->instanceForSlot(0), single);
  for (int32_t slot = 1; slot < 16; ++slot) EXPECT_EQ(single->instanceForSlot(slot), nullptr);
  shaderOperationTable().run(*single, 4, 1, 4);
  EXPECT_EQ(pixels[2], 255);  // red, stored B, G, R, A
  EXPECT_EQ(pixels[3], 255);
  EXPECT_EQ(destroyShaderInterpreters(single), 1);

  SSMIR* set = createShaderInterpreters(redProgram(), inputs, true);
  std::vector<SSMIR*> seen{set};
  for (int32_t slot = 1; slot < 16; ++slot) {
    SSMIR* instance = set->instanceForSlot(slot);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(aligned(instance));
    for (SSMIR* other : seen) EXPECT_NE(instance, other);
    seen.push_back(instance);
    std::fill(pixels.begin(), pixels.end(), 0);
    shaderOperationTable().run(*instance, 4, 1, 4);
    EXPECT_EQ(pixels[14], 255) << slot;
  }
  EXPECT_EQ(destroyShaderInterpreters(set), 17);
  EXPECT_EQ(destroyShaderInterpreters(nullptr), 0);
}

TEST(ShaderInterpreters, TheOperationTableIsFilledOnce) {
  std::vector<uint8_t> pixels;
  const Inputs inputs = outputOver(pixels, 4);
  // Threads racing to make their first sets; each uses its own.
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 6; ++t)
    threads.emplace_back([] {
      std::vector<uint8_t> own;
      const Inputs mine = outputOver(own, 5);
      for (int32_t round = 0; round < 20; ++round) {
        SSMIR* set = createShaderInterpreters(redProgram(), mine, round % 4 == 0);
        shaderOperationTable().run(*set, 5, 1, 4);
        destroyShaderInterpreters(set);
      }
      EXPECT_EQ(own[18], 255);
    });
  for (auto& t : threads) t.join();
  SSMIR* first = createShaderInterpreters(redProgram(), inputs, false);
  SSMIR* second = createShaderInterpreters(redProgram(), inputs, false);
  EXPECT_EQ(shaderOperationTableFills(), 1);
  EXPECT_EQ(destroyShaderInterpreters(second), 1);
  EXPECT_EQ(destroyShaderInterpreters(first), 1);
}

}  // namespace
}  // namespace shaders
