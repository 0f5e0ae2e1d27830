// The libFuzzer target of the XML tokenizer (built with clang when
// PLUMO_FUZZ is on). The first byte of an input picks the source's width
// and the condense and trim flags, the rest is the text; every input must
// end in a result code within one token per character. 8-bit text is read
// in place from a buffer of exactly its size, so the address sanitizer sees
// any read past the end. Strings made over such a buffer (interned names
// among them) may outlive the input, so each buffer stays while its source
// string lives: the run holds a weak reference to it, and once the buffers
// hold a few megabytes it collects (without a stack scan: between inputs no
// collected object lives on the stack) and frees every buffer whose string
// went, which keeps the run's memory flat. Run with -detect_leaks=0: the
// leak checker cannot see the pointers held inside the collector's own heap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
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
    refsRoot.reset();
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
  // The buffers that strings still point into, each with the weak
  // reference to its source string (kept alive by refsRoot).
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<size_t> lengths;
  std::vector<gc::GCWeakRef*> refs;
  std::optional<gc::GCRoot> refsRoot;
  size_t bufferBytes = 0;

  void hold(std::unique_ptr<char[]> buffer, size_t length, velmora::String* source) {
    refs.push_back(gc::GC::getWeakRef(source));
    buffers.push_back(std::move(buffer));
    lengths.push_back(length);
    bufferBytes += length;
    rootRefs();
  }
  void rootRefs() {
    if (!refsRoot) refsRoot.emplace(gc, nullptr, 0);
    refsRoot->setRange(refs.data(), refs.size() * sizeof(gc::GCWeakRef*));
  }
  // Once the buffers hold kBufferBytes: a full collection, then every
  // buffer whose source string it took is freed.
  static constexpr size_t kBufferBytes = size_t{4} << 20;
  void releaseBuffers() {
    if (bufferBytes < kBufferBytes) return;
    gc->collect(false);
    size_t kept = 0;
    bufferBytes = 0;
    for (size_t i = 0; i < buffers.size(); ++i) {
      if (refs[i]->get() == nullptr) continue;
      refs[kept] = refs[i];
      buffers[kept] = std::move(buffers[i]);
      lengths[kept] = lengths[i];
      bufferBytes += lengths[i];
      ++kept;
    }
    refs.resize(kept);
    buffers.resize(kept);
    lengths.resize(kept);
    rootRefs();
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
  std::unique_ptr<char[]> buffer(new char[length]);
  char* exact = buffer.get();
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
    // Only a string that reads its text in place keeps the buffer (a short
    // text comes back as a shared string of the core's, a wide one as a copy).
    if (source->isStatic() && source->chars8() == reinterpret_cast<const uint8_t*>(exact)) {
      runtime.hold(std::move(buffer), length, source);
    }
  }
  runtime.releaseBuffers();
  return 0;
}
