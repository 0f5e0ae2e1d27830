// Formatting 100,000 dates through the DateTimeFormatter native against
// udat_format on one ICU date format of the same locale, styles and zone, in
// the same run. The native keeps its ICU date format between dates of one
// zone and adds the year check, the zone choice and the text-out protocol.
#include <benchmark/benchmark.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "binding/globalization/DateTimeFormatterNative.h"

namespace {

// Turns one table of 100,000 seeded dates into UTF-16 strings by two routes and times each.
// dates() fills the table on its first call and hands both benchmarks the same object, so each
// reads the same moments in the form its formatter takes, broken-down fields or an ICU instant. An
// iteration is one pass over the table, and main prints the ratio after the run.
constexpr size_t kDateCount = 100000;

struct Dates {
  std::vector<platform::icu::DateFields> fields;
  std::vector<UDate> instants;
};

// Seeded UTC dates from 1970 to 2099, as fields and as the same instants.
const Dates& dates() {
  static const Dates table = [] {
    Dates d;
    std::mt19937 random(199);
    UErrorCode error = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(u"GMT", -1, "en_US", UCAL_GREGORIAN, &error);
    for (size_t i = 0; i < kDateCount; ++i) {
      platform::icu::DateFields f;
      f.year = 1970 + int32_t(random() % 130);
      f.month = 1 + int32_t(random() % 12);
      // Days stop at 28, so the day exists in each month and the calendar never rolls over into
      // the next.
      f.day = 1 + int32_t(random() % 28);
      f.hour = int32_t(random() % 24);
      f.minute = int32_t(random() % 60);
      f.second = int32_t(random() % 60);
      f.isUTC = 1;
      // ucal_setDateTime sets nothing below the second, so the clear drops the milliseconds of the
      // calendar's opening time, which would otherwise stay in the instants. ICU counts months
      // from 0: month 1 in the fields goes in as 0.
      ucal_clear(calendar);
      ucal_setDateTime(calendar, f.year, f.month - 1, f.day, f.hour, f.minute, f.second, &error);
      d.instants.push_back(ucal_getMillis(calendar, &error));
      d.fields.push_back(f);
    }
    ucal_close(calendar);
    return d;
  }();
  return table;
}

void BM_DateTimeFormatterNativeFormat(benchmark::State& state) {
  player::globalization::DateTimeFormatterNative formatter;
  const std::u16string name = u"en-US", style = u"medium";
  // A nonzero result means failure.
  if (formatter.construct(&name, &style, &style)) {
    state.SkipWithError("no formatter");
    return;
  }
  // Fetched ahead of the loop, so that building the table stays out of the timing.
  const Dates& d = dates();
  for (auto _ : state) {
    for (const platform::icu::DateFields& fields : d.fields) {
      std::u16string text = formatter.format(fields);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kDateCount));
}

void BM_UdatFormat(benchmark::State& state) {
  UErrorCode error = U_ZERO_ERROR;
  UDateFormat* format = udat_open(UDAT_MEDIUM, UDAT_MEDIUM, "en_US", u"GMT", -1, nullptr, 0, &error);
  if (U_FAILURE(error)) {
    state.SkipWithError("no date format");
    return;
  }
  const Dates& d = dates();
  for (auto _ : state) {
    for (UDate instant : d.instants) {
      char16_t buffer[128];
      // ICU calls return at once when handed a failed code, so each date starts with a fresh one.
      UErrorCode formatError = U_ZERO_ERROR;
      const int32_t length = udat_format(format, instant, buffer, 128, nullptr, &formatError);
      std::u16string text(buffer, size_t(length));
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kDateCount));
  udat_close(format);
}

BENCHMARK(BM_DateTimeFormatterNativeFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdatFormat)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("DateTimeFormatter native format time over udat_format time:",
                                {{"BM_DateTimeFormatterNativeFormat", "BM_UdatFormat"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
