// libFuzzer entry: one random-read round over each input (clang builds only).
#include <cstddef>
#include <cstdint>

#include "player/movie/tests/MovieReaderExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  player::test::exerciseMovieReaders(data, size);
  return 0;
}
