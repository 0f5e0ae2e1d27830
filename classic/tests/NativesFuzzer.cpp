// libFuzzer entry of the classic natives (clang builds only): each input
// runs on a fresh player's calls, decoded into native calls of every id of
// the registry with arguments and receivers of every kind.
#include <cstddef>
#include <cstdint>

#include "classic/tests/ClassicNativesFixture.h"

namespace {

struct NativesFuzzRun : classic::test::NativesTest {
  void TestBody() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NativesFuzzRun run;
  run.SetUp();
  run.runFuzzedCalls(data, size);
  run.TearDown();
  return 0;
}
