// RegExp over every match of a long text: exec walking a global pattern by
// lastIndex, and the global match that gathers every matched text, against
// PCRE2 itself in the same binary doing the same walk on the same units
// (the subject checked once when the walk is set up, as the RegExp side
// surveys a subject once and keeps that survey for every later walk, then
// matched without the check) and copying each group's (exec) or each
// match's (match) text into a std::u16string, the analogue of the strings
// the RegExp side makes.
//
// The texts are seeded pseudo-prose of 1 MB and 4 MB (in units): one of ASCII
// words and one of Persian words (16-bit units, with a character beyond the
// BMP now and then), both with a Solar Hijri date such as 1403/01/15 every
// few hundred characters, which the pattern finds with its three groups.
// Rows: BM_RegExpExec/<MB>/<wide> with BM_Pcre2Exec/<MB>/<wide>, and the
// same for match. The end of the run prints each project time over its
// reference's; a 4 MB row near four times its 1 MB row shows the walk
// is linear in the text.
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/UnicodeUtils.h"
#include "bench/BenchRuntime.h"
#include "bench/BuiltinClassVTable.h"
#include "bench/RatioReporter.h"
#include "gc/roots/GCRoot.h"
#include "library/builtin/builtinAbc.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/BuiltinClassCreators.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/abc/PoolObject.h"

namespace {

using namespace velmora;
namespace b = abc::builtin;

constexpr char16_t kPattern[] = u"(\\d{4})/(\\d\\d)/(\\d\\d)";

// Seeded text of `units` units: words, a space after each, and a date
// every 40 to 80 words.
std::u16string makeText(int32_t units, bool wide) {
  static const std::vector<std::u16string> kAscii = {u"the",  u"calendar", u"day",   u"of",  u"spring",
                                                     u"moon", u"new",      u"year",  u"and", u"feast",
                                                     u"sun",  u"rises",    u"early", u"in",  u"month"};
  static const std::vector<std::u16string> kPersian = {u"\u0631\u0648\u0632",
                                                       u"\u0646\u0648\u0631\u0648\u0632",
                                                       u"\u0645\u0627\u0647",
                                                       u"\u0633\u0627\u0644",
                                                       u"\u0628\u0647\u0627\u0631",
                                                       u"\u062C\u0634\u0646",
                                                       u"\u062E\u0648\u0631\u0634\u06CC\u062F",
                                                       u"\u0648",
                                                       u"\u062F\u0631",
                                                       u"\U0001F338",
                                                       u"\u0647\u0641\u062A\u0647",
                                                       u"\u0634\u0628"};
  const std::vector<std::u16string>& words = wide ? kPersian : kAscii;
  std::mt19937 random(1403);
  std::u16string text;
  text.reserve(size_t(units) + 32);
  int32_t untilDate = 40;
  while (int32_t(text.size()) < units) {
    if (--untilDate == 0) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%04u/%02u/%02u ", unsigned(1300 + random() % 200),
                    unsigned(1 + random() % 12), unsigned(1 + random() % 29));
      text.append(buffer, buffer + 11);
      untilDate = 40 + int32_t(random() % 41);
      continue;
    }
    text += words[random() % words.size()];
    text += u' ';
  }
  text.resize(size_t(units));
  if (base::isHighSurrogate(text.back())) text.back() = u'.';
  return text;
}

// A core with the builtin block's Array and RegExp classes, the subject
// string and the RegExp.
struct RegExpRuntime {
  explicit RegExpRuntime(const std::u16string& text) {
    core->initBuiltinPool(
        {&b::kDescriptor, b::kNativeMethods, b::kNativeClasses, b::kMethodCount, b::kClassCount});
    PoolObject* pool = core->builtinPool();
    preparePool(core, pool, nullptr, top, nullptr);
    arrays = keep(static_cast<ArrayClass*>(nativeClassCreator<ArrayClass>(classVTable(pool, kArrayClassId))));
    regexps =
        keep(static_cast<RegExpClass*>(nativeClassCreator<RegExpClass>(classVTable(pool, kRegExpClassId))));
    top->setBuiltinClass(kRegExpClassId, regexps);
    subject = keep(String::createUtf16(core, text));
    re = keep(regexps->newRegExp(String::createUtf16(core, kPattern), core->newStringFromLatin1("g")));
    root.emplace(gc, kept, sizeof kept);
  }
  VTable* classVTable(PoolObject* pool, int32_t id) {
    return bench::builtinClassVTable(gc, top, pool, id, [&](auto* p) { return keep(p); });
  }
  template <class T>
  T* keep(T* p) {
    kept[count++] = p;
    return p;
  }

  // Collecting, as a player does: the walks make many short-lived objects.
  bench::Runtime runtime{gc::kGCModeIncremental};
  gc::GC* gc = runtime.gc;
  bench::BenchCore* core = runtime.core;
  Toplevel* top = nullptr;
  ArrayClass* arrays = nullptr;
  RegExpClass* regexps = nullptr;
  String* subject = nullptr;
  RegExpObject* re = nullptr;
  void* kept[24] = {};
  uint32_t count = 0;
  std::optional<gc::GCRoot> root;
};

// PCRE2 on the same units: the ASCII text through the 8-bit library, the
// other through the 16-bit one, as the RegExp side reads them.
class Pcre2Walk {
 public:
  Pcre2Walk(const std::u16string& text, bool wide) : m_wide(wide), m_wideText(text) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    if (wide) {
      m_code16 = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(kPattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                  &error, &offset, nullptr);
      m_data16 = pcre2_match_data_create_16(33, nullptr);
      return;
    }
    m_narrowText.assign(text.begin(), text.end());
    const std::string pattern(std::begin(kPattern), std::end(kPattern) - 1);
    m_code8 = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern.c_str()), pattern.size(), PCRE2_UTF,
                              &error, &offset, nullptr);
    m_data8 = pcre2_match_data_create_8(33, nullptr);
  }
  // Checks the subject once; every walk after that matches without the check.
  void checkSubject() {
    m_options = 0;
    walk(true);
    m_options = PCRE2_NO_UTF_CHECK;
  }
  ~Pcre2Walk() {
    pcre2_match_data_free_8(m_data8);
    pcre2_code_free_8(m_code8);
    pcre2_match_data_free_16(m_data16);
    pcre2_code_free_16(m_code16);
  }

  // Every match from the start; each group's text (all groups, or only the
  // whole match) copied out. The number of matches.
  int32_t walk(bool allGroups) {
    int32_t found = 0;
    size_t at = 0;
    uint32_t options = m_options;
    for (;;) {
      const int rc = m_wide ? pcre2_match_16(m_code16, reinterpret_cast<PCRE2_SPTR16>(m_wideText.data()),
                                             m_wideText.size(), at, options, m_data16, nullptr)
                            : pcre2_match_8(m_code8, reinterpret_cast<PCRE2_SPTR8>(m_narrowText.data()),
                                            m_narrowText.size(), at, options, m_data8, nullptr);
      if (rc < 0) break;
      options = PCRE2_NO_UTF_CHECK;
      const PCRE2_SIZE* pairs =
          m_wide ? pcre2_get_ovector_pointer_16(m_data16) : pcre2_get_ovector_pointer_8(m_data8);
      for (int g = 0; g < (allGroups ? rc : 1); ++g) {
        std::u16string group = m_wide ? m_wideText.substr(pairs[2 * g], pairs[2 * g + 1] - pairs[2 * g])
                                      : std::u16string(m_narrowText.begin() + long(pairs[2 * g]),
                                                       m_narrowText.begin() + long(pairs[2 * g + 1]));
        benchmark::DoNotOptimize(group.data());
      }
      ++found;
      at = pairs[1] > pairs[0] ? pairs[1] : pairs[1] + 1;
    }
    return found;
  }

 private:
  bool m_wide;
  std::u16string m_wideText;
  std::string m_narrowText;
  pcre2_code_8* m_code8 = nullptr;
  pcre2_match_data_8* m_data8 = nullptr;
  pcre2_code_16* m_code16 = nullptr;
  pcre2_match_data_16* m_data16 = nullptr;
  uint32_t m_options = 0;  // PCRE2_NO_UTF_CHECK once the subject is checked
};

std::u16string textOf(const benchmark::State& state) {
  return makeText(int32_t(state.range(0)) << 20, state.range(1) != 0);
}

void BM_RegExpExec(benchmark::State& state) {
  RegExpRuntime r(textOf(state));
  int32_t found = 0;
  for (auto _ : state) {
    found = 0;
    r.re->setLastIndex(0);
    while (r.re->exec(r.subject) != kNullObjectAtom) ++found;
  }
  state.counters["matches"] = found;
}

void BM_Pcre2Exec(benchmark::State& state) {
  Pcre2Walk walk(textOf(state), state.range(1) != 0);
  walk.checkSubject();
  int32_t found = 0;
  for (auto _ : state) found = walk.walk(true);
  state.counters["matches"] = found;
}

void BM_RegExpMatch(benchmark::State& state) {
  RegExpRuntime r(textOf(state));
  int32_t found = 0;
  for (auto _ : state) {
    const Atom all = r.re->match(r.subject);
    found = int32_t(static_cast<ArrayObject*>(atomPtr(all))->getLength());
  }
  state.counters["matches"] = found;
}

void BM_Pcre2Match(benchmark::State& state) {
  Pcre2Walk walk(textOf(state), state.range(1) != 0);
  walk.checkSubject();
  int32_t found = 0;
  for (auto _ : state) found = walk.walk(false);
  state.counters["matches"] = found;
}

// {MB, 16-bit text}
void textSizes(benchmark::internal::Benchmark* b) {
  for (int64_t wide : {0, 1}) {
    for (int64_t megabytes : {1, 4}) b->Args({megabytes, wide});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RegExpExec)->Apply(textSizes);
BENCHMARK(BM_Pcre2Exec)->Apply(textSizes);
BENCHMARK(BM_RegExpMatch)->Apply(textSizes);
BENCHMARK(BM_Pcre2Match)->Apply(textSizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("RegExp time over PCRE2's own walk (text MB / 16-bit text):",
                                {{"BM_RegExpExec", "BM_Pcre2Exec"}, {"BM_RegExpMatch", "BM_Pcre2Match"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
