// VarHashTable lookups against std::unordered_map<std::string_view, word> on
// the same identifier-like texts ("name17", "onEnterFrame3"), looked up in a
// shuffled order through pointers to separate copies of the texts (so the
// table compares text, not pointers). Half the lookups miss. The table starts
// with 15 chains, as its users make it, and grows on the way; the reference
// is default-constructed. The end of the run prints the time ratio (below 1:
// the table is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/RatioReporter.h"
#include "player/util/HashTable.h"

namespace {

struct Texts {
  std::vector<std::string> stored;  // the keys
  std::vector<std::string> probes;  // copies of the keys and as many misses, shuffled
};

Texts makeTexts(size_t count) {
  static const char* const kStems[] = {"name",   "onEnterFrame", "x",    "scaleX",
                                       "_alpha", "text",         "item", "handler_"};
  Texts texts;
  for (size_t i = 0; i < count; ++i) {
    texts.stored.push_back(kStems[i % std::size(kStems)] + std::to_string(i / std::size(kStems)));
    texts.probes.push_back(texts.stored.back());
    texts.probes.push_back(texts.stored.back() + "_");
  }
  std::mt19937 rng(45);
  std::shuffle(texts.probes.begin(), texts.probes.end(), rng);
  return texts;
}

void lookUpInTable(benchmark::State& state, uint8_t flags) {
  const Texts texts = makeTexts(static_cast<size_t>(state.range(0)));
  player::VarHashTable table(15, flags);
  for (size_t i = 0; i < texts.stored.size(); ++i) table.insert(texts.stored[i].c_str(), i);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (const std::string& probe : texts.probes) {
      uintptr_t value = 0;
      if (table.lookup(probe.c_str(), &value)) sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.probes.size()));
}

// Case-sensitive keys, as the reference compares them.
void BM_VarHashTableLookup(benchmark::State& state) {
  lookUpInTable(state, player::VarHashTable::kCaseSensitive);
}
// The flags of most users: keys that ignore ASCII case.
void BM_VarHashTableLookupIgnoreCase(benchmark::State& state) { lookUpInTable(state, 0); }

void BM_UnorderedMapLookup(benchmark::State& state) {
  const Texts texts = makeTexts(static_cast<size_t>(state.range(0)));
  std::unordered_map<std::string_view, uintptr_t> map;
  for (size_t i = 0; i < texts.stored.size(); ++i) map.emplace(texts.stored[i], i);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (const std::string& probe : texts.probes) {
      // The table's keys are C text: the view measures it as the table does.
      auto found = map.find(std::string_view(probe.c_str()));
      if (found != map.end()) sum += found->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.probes.size()));
}

BENCHMARK(BM_VarHashTableLookup)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_VarHashTableLookupIgnoreCase)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_UnorderedMapLookup)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("VarHashTable lookup time over std::unordered_map lookup time:",
                                {{"BM_VarHashTableLookup", "BM_UnorderedMapLookup"},
                                 {"BM_VarHashTableLookupIgnoreCase", "BM_UnorderedMapLookup"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
