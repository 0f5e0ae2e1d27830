// The libFuzzer target of the XML tokenizer (built with clang when
// PLUMO_FUZZ is on). The first byte of an input picks the source's width
// and the condense and trim flags, the rest is the text; every input must
// end in a result code within one token per character. 8-bit text is read
// in place from a buffer of exactly its size, so the address sanitizer sees
// any read past the end. Interned names may point into a buffer, so the
// buffers stay until a full collection has taken every string of their
// inputs: once they hold a few megabytes, the run collects without a stack
// scan (between inputs no collected object lives on the stack) and frees
// them, which keeps the run's memory flat. Run with -detect_leaks=0: the
// leak checker cannot see the pointers held inside the collector's own heap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/e4x/XMLTokenizer.h"

namespace {

class FuzzCore : public velmora::AvmCore {
 public:
  explicit FuzzCore(gc::GC* gc) : AvmCore(gc) {}
  uint32_t defaultApiVersion() override { return 1; }
  void interrupt(velmora::MethodEnv*, int32_t) override {}
  void stackOverflow(velmora::MethodEnv*) override {}
};

// One heap, collector and core, entered for the life of the process.
struct FuzzRuntime {
  FuzzRuntime() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    if (!gc::heapCreate(config)) __builtin_trap();
    gc = new gc::GC(gc::heapInstance(), gc::kGCModeIncremental);
    entry.emplace();
    scope.emplace(gc);
    core = new FuzzCore(gc);
  }
  ~FuzzRuntime() {
    delete core;
    scope.reset();
    entry.reset();
    delete gc;
    gc::heapDestroy();
  }
  gc::GC* gc;
  std::optional<gc::HeapEntry> entry;
  std::optional<gc::GCScope> scope;
  FuzzCore* core;
  std::vector<std::unique_ptr<char[]>> buffers;
  size_t bufferBytes = 0;

  // Frees the inputs' buffers once they hold kBufferBytes, after the
  // collection that takes the strings made over them (the intern table
  // holds its strings weakly).
  static constexpr size_t kBufferBytes = size_t{4} << 20;
  void releaseBuffers() {
    if (bufferBytes < kBufferBytes) return;
    gc->collect(false);
    buffers.clear();
    bufferBytes = 0;
  }
};

void tokenize(FuzzRuntime& runtime, velmora::String* source, uint8_t mode) {
  velmora::XMLTokenizer tokenizer(runtime.core, source);
  tokenizer.reset(mode & 2);
  tokenizer.setTrimText(mode & 4);
  velmora::XMLToken token(runtime.gc);
  int32_t count = 0;
  int32_t result = velmora::kXMLTokenRead;
  while (result == velmora::kXMLTokenRead) {
    result = tokenizer.next(token);
    if (++count > tokenizer.length() + 1 || tokenizer.position() > tokenizer.length()) std::abort();
  }
}

// Made before the first input, so the inputs' leak checks do not count it.
FuzzRuntime* gRuntime = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static FuzzRuntime runtime;
  gRuntime = &runtime;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRuntime& runtime = *gRuntime;
  if (size == 0 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  const size_t length = size - 1;
  runtime.buffers.emplace_back(new char[length]);
  runtime.bufferBytes += length;
  char* exact = runtime.buffers.back().get();
  std::memcpy(exact, data + 1, length);
  {
    velmora::String* source;
    if (mode & 1) {
      std::u16string units(length / 2, u'\0');
      std::memcpy(units.data(), exact, units.size() * 2);
      source = velmora::String::createUtf16(runtime.core, units, velmora::kWidth16);
    } else {
      source = velmora::newConstantString(runtime.core, {exact, length}, velmora::kWidth8, true);
    }
    tokenize(runtime, source, mode);
  }
  runtime.releaseBuffers();
  return 0;
}
