// The paragraph analysis of a 10,000-character mixed paragraph (Latin,
// Hebrew, Arabic with its digits, Devanagari, Han, spaces and punctuation,
// seeded) against ICU doing the same work: ubidi_setPara for the levels and
// its character, word and line break iterators for the boundaries. An
// iteration appends the text to a fresh run buffer, finds its break
// opportunities and analyses it; ICU's side sets the paragraph and walks the
// three iterators.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench/RatioReporter.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"

namespace {

// The fixed seed gives the same words in the same order on each run, so times from different runs
// measure one text. The loop stops at the first length of 10,000 or more, and the resize then cuts
// the overshoot.
std::u16string mixedParagraph() {
  const std::u16string words[] = {u"layout",
                                  u"text",
                                  u"\u05E9\u05DC\u05D5\u05DD",
                                  u"\u05E2\u05D5\u05DC\u05DD",
                                  u"\u0627\u0644\u0646\u0635",
                                  u"\u0661\u0662\u0663",
                                  u"2026",
                                  u"\u0915\u094D\u0937\u093F",
                                  u"\u0939\u093F\u0928\u094D\u0926\u0940",
                                  u"\u4E2D\u6587\u5B57",
                                  u"(note)",
                                  u"don't"};
  std::mt19937 random(222);
  std::u16string text;
  while (text.size() < 10000) {
    text += words[random() % std::size(words)];
    // About one separator in eight is a comma with a space, the others a single space.
    text += random() % 8 == 0 ? u", " : u" ";
  }
  text.resize(10000);
  // The mask matches a high surrogate (0xD800 to 0xDBFF) left without its partner by the cut. The
  // words above stay within the basic plane, so this matters only once a word with a surrogate
  // pair is added.
  if ((text.back() & 0xFC00) == 0xD800) text.back() = u'.';
  return text;
}

// Built during static initialisation, before main, so neither benchmark pays for it and both read
// the same characters.
const std::u16string g_text = mixedParagraph();

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

void BM_LayoutAnalysis(benchmark::State& state) {
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  for (auto _ : state) {
    cts::Status status = 0;
    // The buffer is created and freed inside the timed loop, so its allocations count towards the
    // measured time.
    cts::RunBuffer* buffer = cts::newRunBuffer(memory, status);
    cts::appendText(*buffer, g_text.data(), 0, int32_t(g_text.size()), cts::UCD_NextCodePoint, 0);
    cts::findBreakOpportunities(*buffer, 0, buffer->count, nullptr);
    cts::analyseParagraph(*buffer, 0, buffer->count, 0);
    benchmark::DoNotOptimize(buffer->clusterStopCount);
    cts::freeRunBuffer(buffer);
  }
}

// The bidi object and the iterators are opened once, before the loop, so the time covers only
// analysis and walking, not the loading of ICU's break rules.
void BM_ICU(benchmark::State& state) {
  UErrorCode error = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  const icu::Locale locale("en");
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(locale, error));
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(locale, error));
  std::unique_ptr<icu::BreakIterator> lines(icu::BreakIterator::createLineInstance(locale, error));
  // This constructor aliases g_text without copying it; false says that the text need not end in a
  // NUL.
  const icu::UnicodeString text(false, reinterpret_cast<const UChar*>(g_text.data()), int32_t(g_text.size()));
  for (auto _ : state) {
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(g_text.data()), int32_t(g_text.size()), 0, nullptr,
                  &error);
    // One level from the middle and the sum of all boundary positions feed a single value, so the
    // compiler cannot drop the work as unused.
    int64_t sum = ubidi_getLevels(bidi, &error)[g_text.size() / 2];
    for (icu::BreakIterator* iterator : {characters.get(), words.get(), lines.get()}) {
      iterator->setText(text);
      for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next()) sum += p;
    }
    benchmark::DoNotOptimize(sum);
  }
  if (U_FAILURE(error)) state.SkipWithError(u_errorName(error));
  ubidi_close(bidi);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // These names must equal those in the reporter's pair, which finds its times by function name.
  benchmark::RegisterBenchmark("BM_LayoutAnalysis", BM_LayoutAnalysis)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_ICU", BM_ICU)->Unit(benchmark::kMicrosecond);
  bench::RatioReporter reporter("Analysing a 10,000-character mixed paragraph over ICU's (below 1: faster):",
                                {{"BM_LayoutAnalysis", "BM_ICU"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
