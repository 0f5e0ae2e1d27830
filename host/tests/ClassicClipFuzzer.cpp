// libFuzzer entry of the classic movie-clip (900) and button (105) natives
// in the assembled player: the first byte picks the movie (clips or
// buttons), its version and the native; the rest is read as calls of it
// with receivers and arguments of every kind, as the seeded play test
// makes them. A fresh player plays each input.
#include <cstddef>
#include <cstdint>

#include "host/tests/ClassicClipFixture.h"

namespace {

struct ClipFuzzRun : player::test::ClassicClipPlay {
  void TestBody() override {}
  void play(const uint8_t* data, size_t size) {
    const uint8_t head = data[0];
    const bool buttons = head & 1;
    start(6 + (head >> 1) % 5, buttons ? player::test::buttonMovie : player::test::clipMovie);
    m_handler = buttons ? classic::buttonNatives : classic::movieClipNatives;
    size_t at = 1;
    auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    run([&] {
      while (at < size) pickedCall(next);
    });
    TearDown();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ClipFuzzRun fuzz;
  fuzz.play(data, size);
  return 0;
}
