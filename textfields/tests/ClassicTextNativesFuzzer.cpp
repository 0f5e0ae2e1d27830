// libFuzzer entry of the classic text natives (clang builds only): each
// input runs on fresh classic calls (ClassicTextNativesFuzz.h).
#include <cstddef>
#include <cstdint>

#include "textfields/tests/ClassicTextNativesFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  text::test::TextNativesFuzzRun run;
  run.SetUp();
  run.runInput(data, size);
  run.TearDown();
  return 0;
}
