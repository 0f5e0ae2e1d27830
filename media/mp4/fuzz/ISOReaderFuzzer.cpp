// libFuzzer entry: both ISO readers over a random file fed in random pieces.
#include "media/mp4/tests/ISOReaderExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  media::test::exerciseISOReaders({data, size});
  return 0;
}
