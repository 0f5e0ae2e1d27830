// libFuzzer entry of the AMF0 reader (clang builds only): each input is
// read as values until the bytes or the reader fail, on a fresh player.
#include <cstddef>
#include <cstdint>

#include "classic/sharedobjects/tests/AmfFixture.h"

namespace {

struct AmfFuzzRun : classic::test::AmfTest {
  void TestBody() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AmfFuzzRun run;
  run.SetUp();
  {
    classic::TCScriptVariableParser reader(data, size, *run.amfHost, (size & 1) != 0);
    while (!reader.buffer().failed() && reader.buffer().remaining() > 0) {
      classic::HeldAtom value;
      const int32_t before = reader.buffer().position();
      reader.readValue(value.atom, false);
      if (reader.buffer().position() == before) break;  // a marker without a body routine
    }
  }
  run.TearDown();
  return 0;
}
