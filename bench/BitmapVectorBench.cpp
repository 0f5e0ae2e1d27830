// BitmapData's _getVector and _setVector over an opaque 1024 x 1024 bitmap
// (every pixel 0xFF......, none of which fits an integer atom) against a
// plain copy of the same words, in one run. The pixels move between the
// canvas and the vector's own uint storage, so no element is boxed and the
// ratio stays a small factor (the straight-colour conversion per pixel).
// The bitmap lives on the display classes' tests' player core, as in their
// tests.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/player/playerAbc/display/BitmapData.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/tests/MemoryRasterPlayer.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace {

constexpr int32_t kSide = 1024;

using EventCore = velmora::test::EventTest;

struct VectorBenchCore : EventCore {
  using EventCore::inCore;
  using EventCore::SetUp;
  using EventCore::TearDown;
  void TestBody() override {}

  void prepare() {
    inCore([&] {
      auto* cls =
          static_cast<velmora::BitmapDataClass*>(top->getClassById(velmora::abc::player::cls::BitmapData));
      cls->setRasterPlayer(&raster);
      bitmap = pin(static_cast<velmora::BitmapDataObject*>(
          cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
      bitmap->constructPixels(kSide, kSide, false, 0xFF336699u);
      auto* uints =
          static_cast<velmora::UIntVectorClass*>(top->resolveBuiltinClass(velmora::kUintVectorClassId));
      vector = pin(uints->newVector(uint32_t(kSide) * kSide));
    });
  }

  velmora::test::MemoryRasterPlayer raster;
  velmora::BitmapDataObject* bitmap = nullptr;
  velmora::UIntVectorObject* vector = nullptr;
};

void BM_GetVector(benchmark::State& state) {
  VectorBenchCore b;
  b.SetUp();
  b.prepare();
  b.inCore([&] {
    for (auto _ : state) {
      b.bitmap->readVector(b.vector, 0, 0, kSide, kSide);
      benchmark::ClobberMemory();
    }
  });
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  b.TearDown();
}

void BM_SetVector(benchmark::State& state) {
  VectorBenchCore b;
  b.SetUp();
  b.prepare();
  b.inCore([&] {
    b.bitmap->readVector(b.vector, 0, 0, kSide, kSide);
    for (auto _ : state) {
      b.bitmap->writeVector(b.vector, 0, 0, kSide, kSide);
      benchmark::ClobberMemory();
    }
  });
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  b.TearDown();
}

void BM_PlainCopy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kSide) * kSide, 0xFF336699u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

BENCHMARK(BM_GetVector);
BENCHMARK(BM_SetVector);
BENCHMARK(BM_PlainCopy);

}  // namespace

BENCHMARK_MAIN();
