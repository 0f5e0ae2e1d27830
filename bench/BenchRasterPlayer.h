// The rasterizer benchmarks' player: a heap of its own that hands out edge
// items, a version-10 movie, quit requests ignored.
#pragma once

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "render/raster/REdge.h"

class BenchRasterPlayer final : public render::RasterPlayer {
 public:
  BenchRasterPlayer() {
    (void)gc::heapCreate(gc::HeapConfig{});  // a benchmark process has no heap yet
    m_alloc = &gc::heapInstance()->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  }
  ~BenchRasterPlayer() { gc::heapDestroy(); }
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return m_alloc; }

 private:
  gc::FixedAlloc* m_alloc;
};
