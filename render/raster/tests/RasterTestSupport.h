// Test support for the rasterizer: a heap-backed player that hands out edge
// items and records quit requests, and helpers that build edge lists.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "render/raster/REdge.h"
#include "render/raster/RRun.h"

namespace render::test {

class TestPlayer final : public RasterPlayer {
 public:
  // The heap is the process's: the first player alive makes it and destroys
  // it, so several players (each with its edge allocator on that heap, as
  // players of one process share it) may be alive at once, the first one
  // outliving the others.
  explicit TestPlayer(int32_t version = 10) : version(version) {
    heap = gc::heapInstance();
    if (!heap) {
      heap = gc::heapCreate(gc::HeapConfig{});
      m_ownsHeap = true;
    }
    alloc = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(REdge))];
  }
  ~TestPlayer() {
    if (m_ownsHeap) gc::heapDestroy();
  }

  bool isVersion8OrLater() const override { return version >= 8; }
  int32_t effectiveMovieVersion() const override { return version; }
  void requestQuit() override { ++quitRequests; }
  gc::FixedAlloc* edgeAllocator() override { return alloc; }
  RRunAllocator* lentRunAllocator() override { return runs; }
  BitmapCacheList* bitmapCacheList() override { return bitmapCache; }
  // A ramp of its own for each prepared gradient, counted.
  const GradientRamp* getGradientRamp(const GradientFillCache& record) override {
    ++rampUses;
    GradientRamp& ramp = ramps.emplace_back();
    buildGradientRamp(&ramp, record.stops, record.spreadAndInterpolation & 3);
    return &ramp;
  }
  void releaseGradientRamp(const GradientFillCache&) override { --rampUses; }
  DensityGlyphRenderer* glyphRenderer() override { return glyphs; }

  int32_t version;
  int quitRequests = 0;
  gc::GCHeap* heap;
  gc::FixedAlloc* alloc;
  RRunAllocator* runs = nullptr;  // lent to contexts that paint, when set
  BitmapCacheList* bitmapCache = nullptr;
  DensityGlyphRenderer* glyphs = nullptr;
  std::deque<GradientRamp> ramps;
  int32_t rampUses = 0;

 private:
  bool m_ownsHeap = false;
};

// Edges of a list in list order.
inline std::vector<REdge*> edgesOf(REdge* list) {
  std::vector<REdge*> out;
  for (; list; list = list->next) out.push_back(list);
  return out;
}

inline QuadCurve curveOf(SPOINT a, SPOINT c, SPOINT b) {
  QuadCurve q;
  player::curveSet(&q, a, c, b);
  return q;
}

inline QuadCurve lineOf(SPOINT a, SPOINT b) {
  QuadCurve q;
  player::curveSetLine(&q, a, b);
  return q;
}

// Builds one curve with a fresh builder and returns its edge list.
inline REdge* buildEdges(TestPlayer* player, const QuadCurve& curve, RColor* colour) {
  REdge* list = nullptr;
  EdgeBuilder builder;
  builder.reset(player, nullptr, &list);
  builder.color1 = colour;
  buildCurveEdges(&builder, curve);
  EXPECT_EQ(builder.depth, 0);
  return list;
}

}  // namespace render::test
