// The fuzzer's random-read round on seeded inputs, so every build (the
// address-sanitizer one included) runs it: exact-size buffers biased
// towards the bytes that matter to the readers (0x00, 0xFF, long tag
// headers, surrogates).
#include "player/movie/tests/MovieReaderExercise.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace player::test {
namespace {

TEST(MovieReaderExerciseTest, SeededRandomReadsStayInsideTheBuffer) {
  static constexpr uint8_t kTelling[] = {0x00, 0xFF, 0x3F, 0x80, 0x7F, 0xD8, 0xDC, 0xE0};
  std::mt19937 random(5610);
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> input(random() % 160);
    for (uint8_t& b : input) b = random() % 3 ? uint8_t(random()) : kTelling[random() % std::size(kTelling)];
    exerciseMovieReaders(input.data(), input.size());
  }
}

}  // namespace
}  // namespace player::test
