// A graph of 10,000 objects (each with an int, a string, a double, a
// shared date and a reference to the one before it, held in one Array)
// written and read in AMF0 and AMF3, against building the same graph by
// property stores, in one run (the ratios printed at the end).
//
// The same graph of 1,000 objects written and read in AMF3, its bytes per
// second beside a memory copy of its bytes (the throughput's ceiling).
//
// The collector runs incrementally, as in a player, and a graph is held the
// way a movie's script holds one: by a property of the global object, a
// counted slot that marking reaches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "binding/amf/tests/AmfFixture.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kSmallGraph = 1000;

struct AmfBenchCore : velmora::test::AmfTest {
  using AmfTest::Encoding;
  using AmfTest::inCore;
  using AmfTest::kAmf0;
  using AmfTest::kAmf3;
  using AmfTest::read;
  using AmfTest::SetUp;
  using AmfTest::TearDown;
  using AmfTest::write;
  void TestBody() override {}

  AmfBenchCore() { collector.mode = gc::kGCModeIncremental; }

  velmora::Atom build(int objects = kObjects) {
    velmora::ArrayObject* list = array({});
    const velmora::Atom when = date(1.7e12);
    velmora::Atom previous = velmora::kNullObjectAtom;
    for (int i = 0; i < objects; ++i) {
      velmora::ScriptObject* o = object();
      set(o, "id", core->intToAtom(i));
      set(o, "name", string("item " + std::to_string(i % 100)));
      set(o, "value", number(i * 0.25));
      set(o, "when", when);
      set(o, "previous", previous);
      previous = o->asAtom();
      list->push(&previous, 1);
    }
    // The graph before this one becomes garbage.
    set(top->global(), "graph", list->asAtom());
    return list->asAtom();
  }
};

AmfBenchCore& benchCore() {
  static AmfBenchCore* instance = [] {
    auto* made = new AmfBenchCore;
    made->SetUp();
    return made;
  }();
  return *instance;
}

void BM_BuildByPropertyStores(benchmark::State& state) {
  AmfBenchCore& c = benchCore();
  c.inCore([&] {
    for (auto _ : state) benchmark::DoNotOptimize(c.build());
  });
}
BENCHMARK(BM_BuildByPropertyStores)->Unit(benchmark::kMillisecond);

template <AmfBenchCore::Encoding kEncoding>
void writeGraph(benchmark::State& state) {
  AmfBenchCore& c = benchCore();
  c.inCore([&] {
    const velmora::Atom graph = c.build();
    size_t bytes = 0;
    for (auto _ : state) bytes = c.write(kEncoding, {graph}).size();
    state.counters["bytes"] = double(bytes);
  });
}

template <AmfBenchCore::Encoding kEncoding>
void readGraph(benchmark::State& state) {
  AmfBenchCore& c = benchCore();
  c.inCore([&] {
    const std::vector<uint8_t> bytes = c.write(kEncoding, {c.build()});
    for (auto _ : state) benchmark::DoNotOptimize(c.read(kEncoding, bytes));
  });
}

// Each pass of the 1,000-object graph runs in an entry of its own into the
// core, as a movie's handler that reads or writes one graph does: leaving
// the core reaps the zero-count table, so a graph read and dropped is freed
// at the end of its pass while its memory is still in the cache (one entry
// around every pass would free about forty passes' graphs at once, cold,
// when the table fills, which no player does).
void BM_WriteAmf3Thousand(benchmark::State& state) {
  AmfBenchCore& c = benchCore();
  velmora::Atom graph = velmora::kUndefinedAtom;
  c.inCore([&] { graph = c.build(kSmallGraph); });
  size_t bytes = 0;
  for (auto _ : state) c.inCore([&] { bytes = c.write(AmfBenchCore::kAmf3, {graph}).size(); });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_ReadAmf3Thousand(benchmark::State& state) {
  AmfBenchCore& c = benchCore();
  std::vector<uint8_t> bytes;
  c.inCore([&] { bytes = c.write(AmfBenchCore::kAmf3, {c.build(kSmallGraph)}); });
  for (auto _ : state) c.inCore([&] { benchmark::DoNotOptimize(c.read(AmfBenchCore::kAmf3, bytes)); });
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The reference: the graph's AMF3 bytes copied into a fresh buffer.
void BM_CopyAmf3Bytes(benchmark::State& state) {
  AmfBenchCore& c = benchCore();
  std::vector<uint8_t> bytes;
  c.inCore([&] { bytes = c.write(AmfBenchCore::kAmf3, {c.build(kSmallGraph)}); });
  for (auto _ : state) {
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_WriteAmf0(benchmark::State& state) { writeGraph<AmfBenchCore::kAmf0>(state); }
void BM_WriteAmf3(benchmark::State& state) { writeGraph<AmfBenchCore::kAmf3>(state); }
void BM_ReadAmf0(benchmark::State& state) { readGraph<AmfBenchCore::kAmf0>(state); }
void BM_ReadAmf3(benchmark::State& state) { readGraph<AmfBenchCore::kAmf3>(state); }
BENCHMARK(BM_WriteAmf0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAmf3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAmf0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAmf3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAmf3Thousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAmf3Thousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyAmf3Bytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(
      "AMF time over building the graph by property stores:",
      {{"BM_WriteAmf0", "BM_BuildByPropertyStores"},
       {"BM_WriteAmf3", "BM_BuildByPropertyStores"},
       {"BM_ReadAmf0", "BM_BuildByPropertyStores"},
       {"BM_ReadAmf3", "BM_BuildByPropertyStores"},
       {"BM_WriteAmf3Thousand", "BM_CopyAmf3Bytes", "AMF3 write, 1,000 objects, over a copy"},
       {"BM_ReadAmf3Thousand", "BM_CopyAmf3Bytes", "AMF3 read, 1,000 objects, over a copy"}});
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchCore().TearDown();
  benchmark::Shutdown();
  return 0;
}
