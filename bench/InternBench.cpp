// Interning against std::unordered_set<std::string> on the same texts in the
// same order: inserting distinct texts into a fresh table (growth included),
// interning texts that are already there (the property-access path), and
// the classic names' table in a mix of found names and deleted marks.
// Two kinds of text: random lower-case words and identifier-like names
// ("name17", "get_x3", "m_field12"), whose texts differ only in a few units.
// Both sides run in turn within each iteration; the ratio counter is the
// project's time over the reference's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/BenchRuntime.h"
#include "classic/values/ClassicPlayerNames.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/runtime/AvmCore.h"

namespace {

using bench::Runtime;

enum TextKind { kRandomWords, kIdentifiers };

std::vector<std::string> makeTexts(TextKind kind, size_t count) {
  std::mt19937 rng(20240601);
  std::vector<std::string> texts;
  if (kind == kIdentifiers) {
    static const char* const kStems[] = {"name",     "get_x", "set_y", "m_field", "on",
                                         "_private", "value", "item",  "k",       "handler_"};
    for (size_t i = 0; texts.size() < count; ++i) {
      texts.push_back(kStems[i % std::size(kStems)] + std::to_string(i / std::size(kStems)));
    }
  } else {
    std::unordered_set<std::string> seen;
    std::uniform_int_distribution<int> length(3, 12), letter('a', 'z');
    while (texts.size() < count) {
      std::string word(length(rng), ' ');
      for (char& c : word) c = static_cast<char>(letter(rng));
      if (seen.insert(word).second) texts.push_back(word);
    }
  }
  // Interning order is not the order the texts were made in.
  std::shuffle(texts.begin(), texts.end(), rng);
  return texts;
}

void internAll(velmora::AvmCore* core, const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    benchmark::DoNotOptimize(core->internLatin1(w));
  }
}

void insertAll(std::unordered_set<std::string>& set, const std::vector<std::string>& words) {
  for (const std::string& w : words) benchmark::DoNotOptimize(set.insert(w));
}

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration times one pass of each side back to back, so both see the
// same machine; the iteration time is the project's, and the counters give
// both sides per text and their ratio.
struct PairedTimes {
  double intern = 0, reference = 0;

  void report(benchmark::State& state, size_t texts) {
    const double passes = double(state.iterations()) * double(texts);
    state.counters["intern_ns"] = intern * 1e9 / passes;
    state.counters["set_ns"] = reference * 1e9 / passes;
    state.counters["ratio"] = intern / reference;
  }
};

void BM_Insert(benchmark::State& state) {
  const auto words = makeTexts(TextKind(state.range(0)), state.range(1));
  // One heap for the whole run: each pass takes a fresh core, so its table
  // starts small while the strings reuse the blocks the last core gave back
  // (as the reference's allocator reuses its memory).
  Runtime r;
  PairedTimes times;
  for (auto _ : state) {
    delete r.core;
    r.core = new bench::BenchCore(r.gc);
    const double intern = secondsOf([&] { internAll(r.core, words); });
    std::unordered_set<std::string> set;
    times.reference += secondsOf([&] { insertAll(set, words); });
    times.intern += intern;
    state.SetIterationTime(intern);
  }
  times.report(state, words.size());
}

void BM_Find(benchmark::State& state) {
  const auto words = makeTexts(TextKind(state.range(0)), state.range(1));
  Runtime r;
  internAll(r.core, words);
  std::unordered_set<std::string> set;
  insertAll(set, words);
  PairedTimes times;
  for (auto _ : state) {
    const double intern = secondsOf([&] { internAll(r.core, words); });
    times.reference += secondsOf([&] { insertAll(set, words); });
    times.intern += intern;
    state.SetIterationTime(intern);
  }
  times.report(state, words.size());
}

// The classic layer's interned names after a collection has left deleted
// marks: half the names were dropped, so a pass finds the other half and
// enters the dropped texts again, mostly into the marks. The reference
// erases the same half of its set and inserts every text. Only the passes
// are timed; the collection that makes the marks runs between them.
__attribute__((noinline)) void internClassic(classic::ClassicPlayerNames& names,
                                             const std::vector<std::u16string>& words, void** kept) {
  for (size_t i = 0; i < words.size(); ++i) {
    const uintptr_t atom = names.internWideName(words[i].c_str(), false);
    if (i % 2 == 0) kept[i / 2] = reinterpret_cast<void*>(atom & ~uintptr_t(7));
  }
}

void BM_ClassicMixWithDeletedMarks(benchmark::State& state) {
  std::vector<std::u16string> words;
  for (const std::string& w : makeTexts(TextKind(state.range(0)), state.range(1)))
    words.emplace_back(w.begin(), w.end());
  Runtime r(gc::kGCModeIncremental);
  classic::ClassicPlayerNames names(r.gc);
  std::vector<void*> kept((words.size() + 1) / 2);
  gc::GCRoot root(r.gc, kept.data(), kept.size() * sizeof(void*));
  std::unordered_set<std::u16string> set(words.begin(), words.end());
  internClassic(names, words, kept.data());
  PairedTimes times;
  for (auto _ : state) {
    r.gc->collect(false);  // the odd half leaves as deleted marks
    for (size_t i = 1; i < words.size(); i += 2) set.erase(words[i]);
    const double intern = secondsOf([&] { internClassic(names, words, kept.data()); });
    times.reference += secondsOf([&] {
      for (const std::u16string& w : words) benchmark::DoNotOptimize(set.insert(w));
    });
    times.intern += intern;
    state.SetIterationTime(intern);
  }
  state.counters["deleted"] = names.table().deleted();
  times.report(state, words.size());
}

// {text kind, count}: a table that stays in the first cache levels, and one
// that grows through several rebuilds.
void textSets(benchmark::internal::Benchmark* b) {
  b->ArgNames({"ids", "n"});
  for (int kind : {kRandomWords, kIdentifiers}) {
    for (int count : {512, 16384}) b->Args({kind, count});
  }
}

BENCHMARK(BM_Insert)->Apply(textSets)->UseManualTime();
BENCHMARK(BM_Find)->Apply(textSets)->UseManualTime();
BENCHMARK(BM_ClassicMixWithDeletedMarks)->Apply(textSets)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
