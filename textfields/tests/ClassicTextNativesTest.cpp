// The classic text natives under seeded fuzz calls (ClassicTextNativesFuzz.h):
// runs of pseudo-random calls on every id of the registry, the text ids'
// methods among them, end without a fault for every version.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "textfields/tests/ClassicTextNativesFuzz.h"

namespace text::test {
namespace {

TEST(ClassicTextNatives, SeededFuzzCallsRunWithoutAPlayer) {
  std::mt19937 random(265);
  size_t textCalls = 0;
  for (int32_t run = 0; run < 24; ++run) {
    std::vector<uint8_t> input(600);
    for (uint8_t& byte : input) byte = uint8_t(random());
    input[0] = uint8_t(run);
    TextNativesFuzzRun fuzz;
    fuzz.SetUp();
    fuzz.runInput(input.data(), input.size());
    textCalls += fuzz.host.textCalls.size();
    fuzz.TearDown();
  }
  EXPECT_GT(textCalls, 24u) << "the runs reach the text ids";
}

}  // namespace
}  // namespace text::test
