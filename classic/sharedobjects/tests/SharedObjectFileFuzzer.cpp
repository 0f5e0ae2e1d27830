// libFuzzer entry of stored shared-object files (clang builds only): each
// input is the file of a shared object named "so", loaded as the store
// loads it into the object's "data" on a fresh player, and written back as
// a flush writes it; its long-name record is looked up too.
#include <cstddef>
#include <cstdint>

#include "base/tests/FuzzerEntries.h"
#include "classic/sharedobjects/SharedObjectFile.h"
#include "classic/sharedobjects/tests/AmfFixture.h"

namespace {

using namespace classic;

struct SharedObjectFileFuzzRun : test::AmfTest {
  void TestBody() override {}

  void one(const uint8_t* bytes, size_t size) {
    SharedObjectImage image;
    image.scriptObject = object();
    set(image.scriptObject, "data", value(object()));
    image.name = "so";
    image.localOnly = size & 1;
    fileHasLongName(bytes, size, "dir/so");
    if (!loadImage(bytes, size, *amfHost, image)) return;
    TCScriptVariableParser writer(*amfHost, false);
    bool empty = true;
    writeFileHeader(writer, image, empty);
  }
};

}  // namespace

PLUMO_FUZZER_FRESH_ENTRY(SharedObjectFileFuzzRun)
