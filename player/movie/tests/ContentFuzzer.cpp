// libFuzzer entry: one content-delivery round over each input (clang builds only).
#include <cstddef>
#include <cstdint>

#include "player/movie/tests/ContentExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  player::test::exerciseContentDelivery(data, size);
  return 0;
}
