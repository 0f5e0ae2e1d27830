// Sorting 10,000 strings through the Collator native against sorting the
// same strings with ucol_strcoll on an ICU collator of the same locale, in
// the same run. The native adds its null checks, the length counting and the
// status protocol to each comparison.
#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "binding/globalization/GlobalizationNatives.h"

namespace {

// Both benchmarks copy the same word table and std::sort the copy inside the timed loop, so each
// iteration starts from the same unsorted order and the cost of the copy is in both times. Only
// the comparator differs: one goes through the native object, the other straight to ICU.
constexpr size_t kStringCount = 10000;

// Seeded words of 3 to 12 letters, some accented and some capitalised.
const std::vector<std::u16string>& words() {
  static const std::vector<std::u16string> table = [] {
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz\u00E4\u00F6\u00FC\u00E9\u00DFABCDEZ";
    // The standard fixes the output of mt19937 for a given seed, so every run sorts the same
    // words.
    std::mt19937 random(179);
    std::vector<std::u16string> v;
    v.reserve(kStringCount);
    for (size_t i = 0; i < kStringCount; ++i) {
      // The remainder 0 gives 3 letters and 9 gives 12; the u'a' filler is overwritten by the next
      // loop.
      std::u16string word(3 + random() % 10, u'a');
      for (char16_t& unit : word) unit = letters[random() % letters.size()];
      v.push_back(std::move(word));
    }
    return v;
  }();
  return table;
}

void BM_CollatorNativeSort(benchmark::State& state) {
  player::globalization::CollatorNative collator;
  const std::u16string name = u"de-DE";
  const std::u16string mode = u"sorting";
  // construct returns true on failure.
  if (collator.construct(&name, &mode)) {
    state.SkipWithError("no collator");
    return;
  }
  for (auto _ : state) {
    std::vector<std::u16string> sorted = words();
    std::sort(sorted.begin(), sorted.end(), [&](const std::u16string& a, const std::u16string& b) {
      int32_t order = 0;
      collator.compare(&a, &b, order);
      // std::sort needs a strict order, so equal strings must give false; hence < and not <=.
      return order < 0;
    });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kStringCount));
}

void BM_UcolStrcollSort(benchmark::State& state) {
  UErrorCode error = U_ZERO_ERROR;
  UCollator* collator = ucol_open("de", &error);
  // U_FAILURE ignores ICU's warnings, such as a fallback to another locale's data, and stops on
  // real errors only.
  if (U_FAILURE(error)) {
    state.SkipWithError("no collator");
    return;
  }
  for (auto _ : state) {
    std::vector<std::u16string> sorted = words();
    std::sort(sorted.begin(), sorted.end(), [&](const std::u16string& a, const std::u16string& b) {
      // With explicit lengths ICU does not have to search for a terminator.
      return ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                          static_cast<int32_t>(b.size())) == UCOL_LESS;
    });
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kStringCount));
  ucol_close(collator);
}

BENCHMARK(BM_CollatorNativeSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UcolStrcollSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The first name of a pair is the numerator, so a ratio above 1 is the native's added cost.
  bench::RatioReporter reporter("Collator native sort time over ucol_strcoll sort time:",
                                {{"BM_CollatorNativeSort", "BM_UcolStrcollSort"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
