// libFuzzer entry of the byte array's readers of outside data (clang
// builds only): each input, as a byte array, is read with readUTF, then
// with readMultiByte in a character set its first byte picks, then
// uncompressed as zlib or raw deflate by its second byte. Errors are the
// expected outcome of most inputs; a crash, a read past the data or a leak
// is the finding. The blocks are bound once for the whole run, before the
// first input. The fixture's collector (off in the tests, which hold objects
// where marking cannot see them) collects here: the world is rooted, and
// every 32 inputs a full collection takes what the inputs left, so the
// heap stays at the world's size.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "base/tests/FuzzerEntries.h"
#include "binding/data/tests/ByteArrayFixture.h"

namespace {

struct DataStreamFuzzRun : velmora::test::ByteArrayTest {
  using ByteArrayTest::SetUp;
  using ByteArrayTest::TearDown;
  DataStreamFuzzRun() { mode = gc::kGCModeIncremental; }
  void TestBody() override {}

  void one(const uint8_t* data, size_t size) {
    static const char* const kCharSets[] = {"utf-8",     "utf-16le",   "utf-16be",
                                            "shift_jis", "iso-8859-1", "unknown"};
    const std::vector<uint8_t> bytes(data, data + size);
    const char* charSet = kCharSets[size ? data[0] % std::size(kCharSets) : 0];
    const char* algorithm = size > 1 && (data[1] & 1) ? "deflate" : "zlib";
    using Read = void (*)(DataStreamFuzzRun&, velmora::ByteArrayObject*, const char*, const char*);
    const Read reads[] = {
        [](DataStreamFuzzRun&, velmora::ByteArrayObject* a, const char*, const char*) { a->readUTF(); },
        [](DataStreamFuzzRun& run, velmora::ByteArrayObject* a, const char* set, const char*) {
          a->readMultiByte(a->length() > 1 ? a->length() - 1 : a->length(), run.core->internLatin1(set));
        },
        [](DataStreamFuzzRun& run, velmora::ByteArrayObject* a, const char*, const char* name) {
          a->uncompress(run.core->internLatin1(name));
        },
    };
    for (Read read : reads) {
      velmora::ByteArrayObject* a = arrayOf(arrayWith(bytes));
      errorOf([&] { read(*this, a, charSet, algorithm); });
      // The buffer goes now, not when the collector finds the array, so
      // every input frees what it allocated.
      a->clear();
    }
    if (++m_inputs % kInputsPerCollection == 0) gc->collect(true);
  }

  static constexpr uint32_t kInputsPerCollection = 32;
  uint32_t m_inputs = 0;
};

}  // namespace

PLUMO_FUZZER_ENTRIES(DataStreamFuzzRun)
