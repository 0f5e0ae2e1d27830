// The PCRE2 side of RegExp (see the header): compiling for both widths,
// preparing a subject once (in place or as a valid UTF-16 copy), matching
// without PCRE2's per-call UTF check, the group texts and the conversion
// between unit offsets and character positions.
#include "vm/builtins/RegExpMatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/UnicodeUtils.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

// The memory of one PCRE2 call sequence: allocations that may fail, and the
// record that one did.
struct PcreMemory {
  bool failed = false;
};

void* pcreAlloc(PCRE2_SIZE size, void* data) {
  void* p = gc::systemNew(size, gc::kSystemMayFail);
  if (!p) static_cast<PcreMemory*>(data)->failed = true;
  return p;
}

void pcreFree(void* p, void*) { gc::freeIfNotNull(p); }

// Checked after every PCRE2 call: the failure of a hook is the abort.
void finishPcreCall(PcreMemory& memory) {
  if (memory.failed) gc::heapOutOfMemoryAbort(gc::heapInstance());
}

void abortUnless(bool made) {
  if (!made) gc::heapOutOfMemoryAbort(gc::heapInstance());
}

bool isSurrogate(uint32_t unit) { return unit - 0xD800u < 0x800u; }

// Four units at once: a word of four 16-bit lanes (in either byte order).
constexpr uint64_t kLanes = 0x0001000100010001;

uint64_t loadLanes(const char16_t* units) {
  uint64_t word;
  std::memcpy(&word, units, sizeof word);
  return word;
}

// Bit `16 - shift` of each lane of the word whose bits from `shift` up
// differ from value's: those bits, xored and moved down, are below
// 2^(16 - shift), and adding 2^(16 - shift) - 1 carries into that bit unless
// they are all 0; no lane carries into the next.
uint64_t lanesDiffering(uint64_t word, uint32_t value, int shift) {
  const uint64_t low = 0xFFFFu >> shift;
  const uint64_t bits = ((word ^ (kLanes * value)) >> shift) & (kLanes * low);
  return (bits + kLanes * low) & (kLanes * (low + 1));
}

// Whether any of the four lanes is a surrogate (0xD800-0xDFFF).
bool anySurrogateLane(uint64_t word) { return lanesDiffering(word, 0xD800, 11) != kLanes * 0x20; }

// High surrogates (0xD800-0xDBFF) among the units: eight units a step with
// SSE2; else (and for what is left) each lane of a word counts the units
// that are not, in blocks short enough that the four counts add up within
// one lane.
int32_t countHighSurrogates(const char16_t* units, int32_t count) {
  int32_t highs = 0, i = 0;
#if defined(__SSE2__)
  // Eight units a block: a lane whose top six bits are 110110 is a high
  // surrogate and compares to all ones, which subtracts one from that
  // lane's count. The counts are summed after at most 0x7FFF blocks, so
  // none leaves the signed 16 bits the summing multiply reads (a popcount
  // of the compare's mask would be a library call here, without a
  // popcount instruction).
  const __m128i top = _mm_set1_epi16(short(0xFC00)), high = _mm_set1_epi16(short(0xD800));
  while (i + 8 <= count) {
    const int32_t blocks = std::min((count - i) / 8, 0x7FFF);
    __m128i lanes = _mm_setzero_si128();
    for (int32_t b = 0; b < blocks; ++b, i += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_and_si128(block, top), high));
    }
    __m128i sums = _mm_madd_epi16(lanes, _mm_set1_epi16(1));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    highs += _mm_cvtsi128_si32(sums);
  }
#endif
  while (i + 4 <= count) {
    const int32_t words = std::min((count - i) / 4, 0x3FFF);
    uint64_t others = 0;
    for (int32_t w = 0; w < words; ++w, i += 4)
      others += lanesDiffering(loadLanes(units + i), 0xD800, 10) >> 6;
    highs += 4 * words - int32_t((others * kLanes) >> 48);
  }
  for (; i < count; ++i) highs += base::isHighSurrogate(units[i]);
  return highs;
}

// Surrogate pairs of a 16-bit text, whether a surrogate stands alone, and
// the offset of each pair's first unit while there are at most maxStarts
// pairs (else none: starts is null).
struct SurrogateSurvey {
  int32_t pairs = 0;
  bool unpaired = false;
  int32_t* starts = nullptr;  // from the system allocator
};

SurrogateSurvey surveySurrogates(const char16_t* units, int32_t count, int32_t maxStarts) {
  SurrogateSurvey survey;
  int32_t room = 0;
  for (int32_t i = 0; i < count;) {
    if (i + 4 <= count && !anySurrogateLane(loadLanes(units + i))) {
      i += 4;
      continue;
    }
    if (!isSurrogate(units[i])) {
      ++i;
    } else if (base::isHighSurrogate(units[i]) && i + 1 < count && base::isLowSurrogate(units[i + 1])) {
      if (survey.pairs == room && room < maxStarts) {
        // The room doubles from 64 up to the most that is kept.
        room = std::min(maxStarts, std::max(64, 2 * room));
        auto* grown = static_cast<int32_t*>(gc::systemNew(size_t(room) * sizeof(int32_t)));
        if (survey.pairs) std::memcpy(grown, survey.starts, size_t(survey.pairs) * sizeof(int32_t));
        gc::systemDelete(survey.starts);
        survey.starts = grown;
      }
      if (survey.pairs < room) {
        survey.starts[survey.pairs] = i;
      } else if (survey.starts) {
        gc::systemDelete(survey.starts);
        survey.starts = nullptr;
      }
      ++survey.pairs;
      i += 2;
    } else {
      survey.unpaired = true;
      ++i;
    }
  }
  return survey;
}

// Replaces every unpaired surrogate of the units by U+FFFD, in place.
void replaceUnpairedSurrogates(char16_t* units, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!isSurrogate(units[i])) [[likely]]
      continue;
    if (base::isHighSurrogate(units[i]) && i + 1 < count && base::isLowSurrogate(units[i + 1])) ++i;
    else units[i] = char16_t(base::kReplacementCharacter);
  }
}

bool isAscii(const uint8_t* chars, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (chars[i] >= 0x80) return false;
  }
  return true;
}

// The source as the 16-bit code reads it: the same characters as its UTF-8
// form, which the 8-bit code is compiled from.
std::u16string patternUnits(String* source) {
  std::u16string units;
  RegExpMatcher::appendText(units, source);
  return units;
}

}  // namespace

// ---------------------------------------------------------------- RegExpCode

RegExpCode::~RegExpCode() {
  pcre2_code_free_8(m_narrow);
  pcre2_code_free_16(m_wide);
  m_narrow = nullptr;
  m_wide = nullptr;
}

void RegExpCode::compile(String* source, uint32_t pcreOptions) {
  m_options = pcreOptions;
  Utf8StringCopy pattern(source);
  PcreMemory memory;
  pcre2_general_context_8* general = pcre2_general_context_create_8(&pcreAlloc, &pcreFree, &memory);
  pcre2_compile_context_8* context = pcre2_compile_context_create_8(general);
  int error = 0;
  PCRE2_SIZE offset = 0;
  if (general && context) {
    m_narrow = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern.c_str()), PCRE2_SIZE(pattern.length()),
                               m_options, &error, &offset, context);
  }
  pcre2_compile_context_free_8(context);
  pcre2_general_context_free_8(general);
  // The code keeps the hooks but not the record: later frees need neither.
  finishPcreCall(memory);
  abortUnless(general && context);
}

pcre2_real_code_16* RegExpCode::wide(String* source) {
  if (m_wide || !m_narrow) return m_wide;
  const std::u16string pattern = patternUnits(source);
  PcreMemory memory;
  pcre2_general_context_16* general = pcre2_general_context_create_16(&pcreAlloc, &pcreFree, &memory);
  pcre2_compile_context_16* context = pcre2_compile_context_create_16(general);
  int error = 0;
  PCRE2_SIZE offset = 0;
  if (general && context) {
    m_wide = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), PCRE2_SIZE(pattern.size()),
                              m_options, &error, &offset, context);
  }
  pcre2_compile_context_free_16(context);
  pcre2_general_context_free_16(general);
  finishPcreCall(memory);
  abortUnless(general && context);
  return m_wide;
}

// ---------------------------------------------------------------- match state

// PCRE2's contexts and match data of one width, made through the hooks.
class RegExpMatcher::MatchState {
 public:
  explicit MatchState(bool wide) : m_wide(wide) {
    if (m_wide) {
      m_general16 = pcre2_general_context_create_16(&pcreAlloc, &pcreFree, &m_memory);
      finishPcreCall(m_memory);
      abortUnless(m_general16);
      m_context16 = pcre2_match_context_create_16(m_general16);
      m_data16 = pcre2_match_data_create_16(kPairs, m_general16);
      finishPcreCall(m_memory);
      abortUnless(m_context16 && m_data16);
      pcre2_set_match_limit_16(m_context16, RegExpObject::kMatchLimit);
      pcre2_set_depth_limit_16(m_context16, RegExpObject::kDepthLimit);
      pcre2_set_heap_limit_16(m_context16, RegExpObject::kHeapLimitKiB);
    } else {
      m_general8 = pcre2_general_context_create_8(&pcreAlloc, &pcreFree, &m_memory);
      finishPcreCall(m_memory);
      abortUnless(m_general8);
      m_context8 = pcre2_match_context_create_8(m_general8);
      m_data8 = pcre2_match_data_create_8(kPairs, m_general8);
      finishPcreCall(m_memory);
      abortUnless(m_context8 && m_data8);
      pcre2_set_match_limit_8(m_context8, RegExpObject::kMatchLimit);
      pcre2_set_depth_limit_8(m_context8, RegExpObject::kDepthLimit);
      pcre2_set_heap_limit_8(m_context8, RegExpObject::kHeapLimitKiB);
    }
  }
  ~MatchState() {
    pcre2_match_data_free_8(m_data8);
    pcre2_match_context_free_8(m_context8);
    pcre2_general_context_free_8(m_general8);
    pcre2_match_data_free_16(m_data16);
    pcre2_match_context_free_16(m_context16);
    pcre2_general_context_free_16(m_general16);
  }
  MatchState(const MatchState&) = delete;
  MatchState& operator=(const MatchState&) = delete;

  // pcre2_match's answer; the subject is valid UTF, so it is not checked.
  int match(const void* code, const void* units, int32_t length, int32_t start) {
    static const char16_t kNoUnits[1] = {0};
    if (!units) units = kNoUnits;  // an empty text may have no buffer
    int rc;
    if (m_wide) {
      rc = pcre2_match_16(static_cast<const pcre2_code_16*>(code), static_cast<PCRE2_SPTR16>(units),
                          PCRE2_SIZE(length), PCRE2_SIZE(start), PCRE2_NO_UTF_CHECK, m_data16, m_context16);
    } else {
      rc = pcre2_match_8(static_cast<const pcre2_code_8*>(code), static_cast<PCRE2_SPTR8>(units),
                         PCRE2_SIZE(length), PCRE2_SIZE(start), PCRE2_NO_UTF_CHECK, m_data8, m_context8);
    }
    finishPcreCall(m_memory);
    return rc;
  }
  const PCRE2_SIZE* ovector() const {
    return m_wide ? pcre2_get_ovector_pointer_16(m_data16) : pcre2_get_ovector_pointer_8(m_data8);
  }

 private:
  bool m_wide;
  PcreMemory m_memory;
  pcre2_general_context_8* m_general8 = nullptr;
  pcre2_match_context_8* m_context8 = nullptr;
  pcre2_match_data_8* m_data8 = nullptr;
  pcre2_general_context_16* m_general16 = nullptr;
  pcre2_match_context_16* m_context16 = nullptr;
  pcre2_match_data_16* m_data16 = nullptr;
};

// ---------------------------------------------------------------- the subject

RegExpMatcher::RegExpMatcher(AvmCore* core, String* subject)
    : m_core(core), m_subject(subject), m_length(subject->length()) {
  if (subject->is8Bit()) {
    if (subject->isPureAscii() || isAscii(subject->chars8(), m_length)) {
      subject->setPureAscii();
    } else {
      m_wide = true;
      m_copy = static_cast<char16_t*>(gc::systemNew(size_t(m_length) * sizeof(char16_t)));
      std::copy_n(subject->chars8(), m_length, m_copy);
    }
  } else {
    m_wide = true;
    const SurrogateSurvey survey =
        surveySurrogates(subject->chars16(), m_length, m_length / kSparsePairUnits);
    m_pairs = survey.pairs;
    m_pairStarts = survey.starts;
    if (survey.unpaired) {
      m_copy = static_cast<char16_t*>(gc::systemNew(size_t(m_length) * sizeof(char16_t)));
      std::memcpy(m_copy, subject->chars16(), size_t(m_length) * sizeof(char16_t));
      replaceUnpairedSurrogates(m_copy, m_length);
    }
  }
  m_state = new MatchState(m_wide);
}

RegExpMatcher::~RegExpMatcher() {
  delete m_state;
  gc::systemDelete(m_copy);
  gc::systemDelete(m_pairStarts);
  m_state = nullptr;
  m_copy = nullptr;
  m_pairStarts = nullptr;
}

const void* RegExpMatcher::units() const {
  if (m_copy) return m_copy;
  return m_subject->chars();
}

uint32_t RegExpMatcher::unitAt(int32_t index) const {
  return m_wide ? static_cast<const char16_t*>(units())[index] : static_cast<const uint8_t*>(units())[index];
}

void RegExpMatcher::appendText(std::u16string& out, const String* string) {
  if (!string || string->length() == 0) return;
  const size_t at = out.size();
  const int32_t count = string->length();
  if (string->is8Bit()) {
    out.append(string->chars8(), string->chars8() + count);
    return;
  }
  out.append(string->chars16(), size_t(count));
  replaceUnpairedSurrogates(out.data() + at, count);
}

// ---------------------------------------------------------------- matching

bool RegExpMatcher::find(RegExpCode& code, String* source, int32_t start) {
  if (!code.compiled() || start < 0 || start > m_length) return false;
  const void* compiled = m_wide ? static_cast<const void*>(code.wide(source)) : code.narrow();
  if (!compiled) return false;
  const int rc = m_state->match(compiled, units(), m_length, start);
  if (rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) m_core->handleStackLimit(nullptr);
  if (rc == PCRE2_ERROR_NOMEMORY) gc::heapOutOfMemoryAbort(gc::heapInstance());
  if (rc < 0) return false;
  m_matchPairs = rc == 0 ? int32_t(kPairs) : rc;  // 0: more pairs than the data holds
  m_ovector = m_state->ovector();
  m_code = compiled;
  return true;
}

int32_t RegExpMatcher::start(int32_t pair) const { return int32_t(m_ovector[2 * pair]); }

int32_t RegExpMatcher::end(int32_t pair) const {
  return std::max(start(pair), int32_t(m_ovector[2 * pair + 1]));
}

bool RegExpMatcher::groupSet(int32_t pair) const {
  return pair < m_matchPairs && m_ovector[2 * pair] != PCRE2_UNSET;
}

String* RegExpMatcher::group(int32_t pair) {
  if (!groupSet(pair)) return nullptr;
  return text(start(pair), end(pair));
}

Atom RegExpMatcher::groupAtom(int32_t pair) {
  String* s = group(pair);
  return s ? s->asAtom() : kUndefinedAtom;
}

uint32_t RegExpMatcher::groupNameCount() const {
  uint32_t count = 0;
  if (m_wide) pcre2_pattern_info_16(static_cast<const pcre2_code_16*>(m_code), PCRE2_INFO_NAMECOUNT, &count);
  else pcre2_pattern_info_8(static_cast<const pcre2_code_8*>(m_code), PCRE2_INFO_NAMECOUNT, &count);
  return count;
}

String* RegExpMatcher::groupName(uint32_t entry, int32_t& number) const {
  uint32_t entrySize = 0;
  if (m_wide) {
    // Each entry: the group number in one unit, then the name and a 0 unit.
    const auto* code = static_cast<const pcre2_code_16*>(m_code);
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMETABLE, &table);
    PCRE2_SPTR16 at = table + size_t(entry) * entrySize;
    number = at[0];
    const std::u16string_view name(reinterpret_cast<const char16_t*>(at + 1));
    return m_core->internUtf16(name);
  }
  // Each entry: the group number in two bytes, high first, then the NUL-terminated name.
  const auto* code = static_cast<const pcre2_code_8*>(m_code);
  PCRE2_SPTR8 table = nullptr;
  pcre2_pattern_info_8(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info_8(code, PCRE2_INFO_NAMETABLE, &table);
  PCRE2_SPTR8 at = table + size_t(entry) * entrySize;
  number = at[0] << 8 | at[1];
  return m_core->internString(m_core->newStringFromUtf8Z(reinterpret_cast<const char*>(at + 2)));
}

// ---------------------------------------------------------------- texts

String* RegExpMatcher::text(int32_t from, int32_t to) {
  // Text read in place is the subject's own: a substring shares its units.
  if (!m_copy) return m_subject->substring(from, std::max(from, to));
  return String::createUtf16(m_core, {m_copy + from, size_t(std::max(0, to - from))});
}

void RegExpMatcher::appendUnits(std::u16string& out, int32_t from, int32_t to) const {
  if (to <= from) return;
  if (m_wide) {
    out.append(static_cast<const char16_t*>(units()) + from, size_t(to - from));
    return;
  }
  const auto* chars = static_cast<const uint8_t*>(units());
  out.append(chars + from, chars + to);
}

int32_t RegExpMatcher::characterEnd(int32_t at) const {
  if (m_pairs && base::isHighSurrogate(unitAt(at)) && at + 1 < m_length) return at + 2;
  return at + 1;
}

// ---------------------------------------------------------------- positions

int32_t RegExpMatcher::toCharacters(int32_t unitOffset) {
  if (m_pairs == 0) return unitOffset;
  if (m_pairStarts) return toCharactersByPairStarts(unitOffset);
  if (unitOffset < m_lastUnit) m_lastUnit = m_lastCharacter = 0;
  const auto* text = static_cast<const char16_t*>(units());
  const int32_t from = m_lastUnit, to = std::min(unitOffset, m_length);
  if (to <= from) return m_lastCharacter;
  // Every unit is a character but the high half of each pair (the text is
  // valid, so a high surrogate always starts a pair); a pair that the
  // offset cuts counts whole.
  const int32_t highs = countHighSurrogates(text + from, to - from);
  const bool cut = base::isHighSurrogate(text[to - 1]);
  m_lastCharacter += to - from - highs + cut;
  m_lastUnit = to + cut;
  return m_lastCharacter;
}

int32_t RegExpMatcher::toCharactersByPairStarts(int32_t unitOffset) {
  const int32_t to = std::max(0, std::min(unitOffset, m_length));
  const int32_t* starts = m_pairStarts;
  // The pairs that start below the offset: on from the last count, or
  // searched for below it.
  int32_t k = m_pairCursor;
  if (k > 0 && starts[k - 1] >= to) k = int32_t(std::lower_bound(starts, starts + k, to) - starts);
  while (k < m_pairs && starts[k] < to) ++k;
  m_pairCursor = k;
  // Every unit is a character but the high half of each pair; a pair that
  // the offset cuts counts whole.
  const bool cut = k > 0 && starts[k - 1] == to - 1;
  m_lastCharacter = to - k + cut;
  m_lastUnit = to + cut;
  return m_lastCharacter;
}

int32_t RegExpMatcher::toUnits(int32_t characterPosition) {
  if (m_pairs == 0) return characterPosition;
  if (characterPosition < m_lastCharacter) m_lastUnit = m_lastCharacter = 0;
  const auto* text = static_cast<const char16_t*>(units());
  int32_t unit = m_lastUnit, character = m_lastCharacter;
  while (character < characterPosition && unit < m_length) {
    unit += base::isHighSurrogate(text[unit]) ? 2 : 1;
    ++character;
  }
  m_lastUnit = unit;
  m_lastCharacter = character;
  return std::min(unit, m_length);
}

Atom RegExpMatcher::positionAtom(int32_t unitOffset) { return m_core->intToAtom(toCharacters(unitOffset)); }

}  // namespace velmora
