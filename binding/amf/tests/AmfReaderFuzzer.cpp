// libFuzzer entry of the AMF readers (clang builds only): each input is read
// as values of one encoding (AMF3 in net_media_amf3_fuzzer, AMF0 in
// net_media_amf0_fuzzer) until the bytes end or a read fails. An input
// whose first byte is 0xFF is its rest repeated until 64 KiB, so short
// inputs reach deep nesting; counts and lengths that lie come with any
// input. Errors are the expected outcome of most inputs; a crash, a read
// past the data, a native stack overflow or a leak is the finding. The
// player core is made once for the whole run, before the first input.
//
// Every 32 inputs the run collects, so the heap stays near the world's
// size. When a limited heap (OWGC_HEAP_LIMIT) runs out, the
// out-of-memory abort lands at the input's heap entry and the core goes
// with the heap: no later input could be read and the teardown could not
// free the core, so the run ends there, the way libFuzzer ends one past
// its own memory limit, keeping the input it was reading.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/tests/FuzzerEntries.h"
#include "binding/amf/tests/AmfFixture.h"

namespace {

struct AmfFuzzRun : velmora::test::AmfTest {
  using AmfTest::SetUp;
  using AmfTest::TearDown;
  void TestBody() override {}

  void one(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size > 1 && data[0] == 0xFF) {
      bytes.clear();
      while (bytes.size() < 65536) bytes.insert(bytes.end(), data + 1, data + size);
    }
    const gc::HeapEntryResult entry = gc::heapEnter([&] {
      gc::GCScope scope(gc);
      error([&] {
        velmora::test::AmfByteInput in(top, bytes);
        for (int values = 0; in.available() && values < 64; ++values) {
          if (PLUMO_AMF_FUZZ_ENCODING == 3) in.amf3().readValue();
          else in.amf0().readValue();
        }
      });
    });
    if (entry == gc::HeapEntryResult::Completed) {
      // What the reads allocated is garbage once the input ends; a full
      // collection every few inputs keeps the heap at the world's size
      // (the allocation budget alone let it grow past a gigabyte).
      if (++m_inputs % kInputsPerCollection == 0) inCore([&] { gc->collect(true); });
      return;
    }
    std::fputs("==ERROR: the heap ran out during this input (the out-of-memory abort)\n", stderr);
    std::abort();
  }

  static constexpr uint32_t kInputsPerCollection = 32;
  uint32_t m_inputs = 0;
};

}  // namespace

PLUMO_FUZZER_ENTRIES(AmfFuzzRun)
