// libFuzzer entry of the classic natives (clang builds only): each input
// runs on a fresh player's calls, decoded into native calls of every id of
// the registry with arguments and receivers of every kind; the shared
// objects (2106) keep their files in a temporary folder of the run.
#include <cstddef>
#include <cstdint>

#include "classic/sharedobjects/tests/SharedObjectFixture.h"

namespace {

struct NativesFuzzRun : classic::test::NativesWithSharedObjects {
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
