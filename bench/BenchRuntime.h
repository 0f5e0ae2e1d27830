// The run-time set-up the virtual machine's benchmarks share: a heap, a
// collector that never collects (or collects in the given mode), and a core with the embedding's
// operations, entered (heap entry and collector scope) for the object's
// whole life. Invariant: everything a benchmark makes lives inside that one
// entry and is gone with the heap when the object goes.
#pragma once

#include <optional>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "vm/core/runtime/AvmCore.h"

namespace bench {

class BenchCore : public velmora::AvmCore {
 public:
  explicit BenchCore(gc::GC* gc) : AvmCore(gc) {}
  uint32_t defaultApiVersion() override { return 1; }
  void interrupt(velmora::MethodEnv*, int32_t) override {}
  void stackOverflow(velmora::MethodEnv*) override {}
};

struct Runtime {
  explicit Runtime(int mode = gc::kGCModeDisabled) {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    (void)gc::heapCreate(config);  // a benchmark process has no heap yet
    gc = new gc::GC(gc::heapInstance(), mode);
    entry.emplace();
    scope.emplace(gc);
    core = new BenchCore(gc);
  }
  ~Runtime() {
    delete core;
    scope.reset();
    entry.reset();
    delete gc;
    gc::heapDestroy();
  }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  gc::GC* gc;
  std::optional<gc::HeapEntry> entry;
  std::optional<gc::GCScope> scope;
  BenchCore* core;
};

}  // namespace bench
