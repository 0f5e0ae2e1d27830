// The locale calls (see the header). ICU reads every identifier; a name ICU
// is not given (one that does not start with an ASCII letter, holds a
// character outside the identifier alphabet, or is the "i-default" stand-in)
// becomes a record whose language is the whole name in lower case.
#include "platform/icu/IcuLocale.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uenum.h>
#include <unicode/uloc.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/icu/LocaleText.h"

namespace platform::icu {

// Returns false on null, on an ICU error, or when the result fills the buffer and leaves no room
// for its NUL. `out` is cleared first, so a failure leaves it empty and drops what it held before.
bool canonicalizeLocale(const char* identifier, std::string& out) {
  out.clear();
  if (!identifier) return false;
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_canonicalize(identifier, buffer, sizeof buffer, &status);
  // ICU reports a result that exactly fills the buffer as a warning, not a failure, so that case
  // is tested beside U_FAILURE.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length >= ULOC_FULLNAME_CAPACITY)
    return false;
  out.assign(buffer, static_cast<size_t>(length));
  return true;
}

// Stores the code over a clear status or a numerically smaller one. Failures are positive, so a
// negative warning cannot hide one: with status 7 and code -3 the 7 stays, while status -5 gives
// way to -3. Returns whether the code was stored.
bool statusSetWarning(LocaleStatus* status, LocaleStatus code) {
  if (!status || code == 0) return false;
  if (*status != 0 && *status >= code) return false;
  *status = code;
  return true;
}

// A missing status slot counts as failure; zero and negative values (warnings) count as success.
bool statusIsFailure(const LocaleStatus* status) { return !status || *status > 0; }

namespace {

constexpr int32_t kScoreAcceptable = 0xBFFF;  // at or below: no match
// Equal scripts with different regions score at most 0xDF00 before keywords (0xC100 + 0x1000 +
// 0x400 + 0x800 + 0x200), so such a match ranks as a fallback. Equal regions and variants start at
// 0xE500 and rank above it.
constexpr int32_t kScoreWeak = 0xE3FF;        // at or below: a fallback
constexpr const char* kUserInterfaceService = "userinterface";
constexpr const char* kCalendarKeyword = "calendar";

using IcuPartReader = int32_t (*)(const char*, char*, int32_t, UErrorCode*);

// One part of an ICU identifier, "" when ICU fails or it would not fit.
std::string icuPart(IcuPartReader reader, const char* identifier) {
  char buffer[kLocaleNameCapacity];
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = reader(identifier, buffer, sizeof buffer, &error);
  // The callers cannot tell a failed part from one the identifier lacks: both come back as "". A
  // cut-off part is refused too, since it would compare as a different name.
  if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING || length < 0 ||
      length >= static_cast<int32_t>(sizeof buffer))
    return {};
  return std::string(buffer, static_cast<size_t>(length));
}

// ASCII only, so the result does not depend on the C locale and bytes above 127 pass unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '@' || c == '=' || c == ';' || c == ',' || c == '.';
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Decides which of the two readings canonicalizeRecord takes. Empty text counts as readable and
// ends as a record with empty parts.
bool readableByIcu(std::string_view text) {
  if (text.empty()) return true;
  const char first = text.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
  if (equalsIgnoringCase(text, kDefaultLocaleName)) return false;
  return std::all_of(text.begin(), text.end(), isIdentifierChar);
}

// The name with "-" between the subtags; the keyword part stays as ICU wrote it.
std::string dashedName(const std::string& icuName) {
  std::string name = icuName;
  // Without a keyword part `find` gives npos, which must not be added to begin(); the whole name
  // is then converted. "de_DE@collation=phonebook" becomes "de-DE@collation=phonebook".
  const size_t keywordsAt = name.find('@');
  std::replace(name.begin(), keywordsAt == std::string::npos ? name.end() : name.begin() + keywordsAt, '_',
               '-');
  return name;
}

// Fills the keyword list from the ICU form of the name, so `icuName` must be set before. ICU gives
// a null enumeration for a name without keywords, and the list then stays empty.
void readKeywords(LocaleRecord& record) {
  UErrorCode error = U_ZERO_ERROR;
  UEnumeration* names = uloc_openKeywords(record.icuName.c_str(), &error);
  if (!names || U_FAILURE(error)) return;
  int32_t length = 0;
  while (const char* keyword = uenum_next(names, &length, &error)) {
    if (U_FAILURE(error)) break;
    char value[kLocaleNameCapacity];
    // Each value has its own error code, so one that fails or does not fit is skipped while the
    // enumeration goes on with the next keyword.
    UErrorCode valueError = U_ZERO_ERROR;
    const int32_t valueLength =
        uloc_getKeywordValue(record.icuName.c_str(), keyword, value, sizeof value, &valueError);
    if (U_FAILURE(valueError) || valueLength >= static_cast<int32_t>(sizeof value)) continue;
    record.keywords.emplace_back(std::string(keyword, static_cast<size_t>(length)),
                                 std::string(value, static_cast<size_t>(valueLength)));
  }
  uenum_close(names);
}

// The likely script of the whole identifier, and the likely region of its
// language (with its explicit script): the region a language is mostly used
// in, which the match score prefers.
void readLikelySubtags(LocaleRecord& record) {
  // Needs `language`, `script` and `icuName` already read. When ICU cannot complete the name, both
  // likely parts stay empty.
  if (record.language.empty()) return;
  const std::string full = icuPart(uloc_addLikelySubtags, record.icuName.c_str());
  if (full.empty()) return;
  const std::string script = icuPart(uloc_getScript, full.c_str());
  if (script.empty()) return;
  record.defaultScript = script;
  // The explicit region is left out on purpose: with it ICU would return that same region. The
  // explicit script is kept, since it can change the answer: "zh" leads to CN, "zh_Hant" to TW.
  std::string base = record.language;
  if (!record.script.empty()) base += "_" + record.script;
  const std::string likely = icuPart(uloc_addLikelySubtags, base.c_str());
  record.defaultRegion = icuPart(uloc_getCountry, likely.c_str());
}

// Fills a freshly made record. ICU's reading keeps two spellings: `icuName` with underscores for
// further ICU calls, and `name` with dashes for callers and comparisons. The other reading leaves
// `icuName` empty and sets just the name and the language.
void canonicalizeRecord(LocaleRecord& record, std::string_view text) {
  bool byIcu = readableByIcu(text);
  if (byIcu && !text.empty()) {
    // ICU's form may be longer than the request ("en-x" is "en__X"); one
    // that no longer fits is read like a name ICU is not given.
    const std::string source(text);
    record.icuName = icuPart(uloc_canonicalize, source.c_str());
    byIcu = !record.icuName.empty();
  }
  if (!byIcu) {
    record.name.assign(text);
    std::transform(record.name.begin(), record.name.end(), record.name.begin(), lowerAscii);
    record.language = record.name;
    return;
  }
  // `id` points into record.icuName, so that string must not change while the parts are read.
  const char* id = record.icuName.c_str();
  record.name = dashedName(record.icuName);
  record.language = icuPart(uloc_getLanguage, id);
  record.script = icuPart(uloc_getScript, id);
  record.region = icuPart(uloc_getCountry, id);
  record.variant = icuPart(uloc_getVariant, id);
  readKeywords(record);
  readLikelySubtags(record);
}

// Names are compared exactly, case included. The pointer leads into the record and holds as long
// as its keyword list is unchanged; null means the keyword is absent, which differs from an empty
// value.
const std::string* keywordValue(const LocaleRecord& record, std::string_view keyword) {
  for (const auto& [name, value] : record.keywords)
    if (name == keyword) return &value;
  return nullptr;
}

// The numbers are the selectors of localeGetComponent. 2 and 3 are the explicit and likely script,
// 4 and 5 the explicit and likely region. The view points into the record, so it must not outlive
// it.
std::string_view componentOf(const LocaleRecord& record, int32_t which) {
  switch (which) {
    case 0:
      return record.name;
    case 1:
      return record.language;
    case 2:
      return record.script;
    case 3:
      return record.defaultScript;
    case 4:
      return record.region;
    case 5:
      return record.defaultRegion;
    case 6:
      return record.variant;
    default:
      return {};
  }
}

int32_t copyOut(std::string_view text, char* buffer, int32_t capacity, LocaleStatus* status) {
  return copyOutText<char>(text, buffer, capacity, status);
}

// The explicit part, else the likely one with usingFallbackWarning.
int32_t explicitOrLikely(const LocaleRecord* record, int32_t explicitPart, int32_t likelyPart, char* buffer,
                         int32_t capacity, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!record) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (!componentOf(*record, explicitPart).empty())
    return copyOut(componentOf(*record, explicitPart), buffer, capacity, status);
  const int32_t answer = copyOut(componentOf(*record, likelyPart), buffer, capacity, status);
  // The warning also comes when the likely part is itself empty. It is set after the copy because
  // that call works on the same status, and a failure of the copy must stay visible.
  if (!statusIsFailure(status)) statusSetWarning(status, kUsingFallbackWarning);
  return answer;
}

// The script and region used for scoring: "en" and "en-US" compare as the same region because the
// likely US fills the gap.
std::string scriptOf(const LocaleRecord& r) { return r.script.empty() ? r.defaultScript : r.script; }
std::string regionOf(const LocaleRecord& r) { return r.region.empty() ? r.defaultRegion : r.region; }

}  // namespace

LocaleRecord* localeOpen(const char* name, LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  auto* record = new (std::nothrow) LocaleRecord;
  if (!record) {
    *status = kMemoryAllocationError;
    return nullptr;
  }
  std::string_view text = name ? std::string_view(name) : std::string_view(kDefaultLocaleName);
  // A name that leaves no room for its NUL is treated as empty, and resolveServiceLocaleIn answers
  // an empty name with the current locale.
  if (text.size() >= kLocaleNameCapacity) text = {};
  canonicalizeRecord(*record, text);
  return record;
}

// A null record is no error here: the result is the "i-default" record. The copy is independent of
// its source and belongs to the caller.
LocaleRecord* localeClone(const LocaleRecord* record, LocaleStatus* status) {
  if (!status) return nullptr;
  if (!record) return localeOpen(nullptr, status);
  *status = kNoError;
  auto* copy = new (std::nothrow) LocaleRecord(*record);
  if (!copy) *status = kMemoryAllocationError;
  return copy;
}

void localeClose(LocaleRecord* record) { delete record; }

int32_t localeGetComponent(const LocaleRecord* record, int32_t which, char* buffer, int32_t capacity,
                           LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!record || which < 0 || which > 6) {
    // The buffer is emptied on a bad argument too, so a caller that ignores the status reads ""
    // and not old contents.
    if (buffer && capacity > 0) buffer[0] = 0;
    *status = kIllegalArgumentError;
    return 0;
  }
  return copyOut(componentOf(*record, which), buffer, capacity, status);
}

int32_t localeGetName(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status) {
  return localeGetComponent(record, 0, buffer, capacity, status);
}
int32_t localeGetLanguage(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status) {
  return localeGetComponent(record, 1, buffer, capacity, status);
}
int32_t localeGetVariant(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status) {
  return localeGetComponent(record, 6, buffer, capacity, status);
}
int32_t localeGetDefaultRegion(const LocaleRecord* record, char* buffer, int32_t capacity,
                               LocaleStatus* status) {
  return localeGetComponent(record, 5, buffer, capacity, status);
}
int32_t localeGetScript(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status) {
  return explicitOrLikely(record, 2, 3, buffer, capacity, status);
}
int32_t localeGetRegion(const LocaleRecord* record, char* buffer, int32_t capacity, LocaleStatus* status) {
  return explicitOrLikely(record, 4, 5, buffer, capacity, status);
}

int32_t localeCountKeywords(const LocaleRecord* record, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!record) {
    *status = kIllegalArgumentError;
    return 0;
  }
  return static_cast<int32_t>(record->keywords.size());
}

int32_t localeGetKeywordName(const LocaleRecord* record, int32_t index, char* buffer, int32_t capacity,
                             LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  // Emptied before the checks, so a null record or an index out of range leaves "" in the buffer.
  if (buffer && capacity > 0) buffer[0] = 0;
  if (!record) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (index < 0 || static_cast<size_t>(index) >= record->keywords.size()) {
    *status = kIndexOutOfBoundsError;
    return 0;
  }
  return copyOut(record->keywords[static_cast<size_t>(index)].first, buffer, capacity, status);
}

int32_t localeGetKeywordValue(const LocaleRecord* record, const char* keywordName, char* buffer,
                              int32_t capacity, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (buffer && capacity > 0) buffer[0] = 0;
  if (!record || !keywordName) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const std::string* value = keywordValue(*record, keywordName);
  if (!value) {
    *status = kIndexOutOfBoundsError;
    return 0;
  }
  // A value that does not fit together with its NUL gives 0 with a clear status and an empty
  // buffer. A capacity of 0 goes on to copyOut.
  if (capacity > 0 && static_cast<int64_t>(value->size()) >= capacity) return 0;
  return copyOut(*value, buffer, capacity, status);
}

// The order the locale's script (explicit, else likely) writes its
// characters in: right to left by ICU's script data, top to bottom for
// Mongolian, else left to right. The locales' own layout data is not
// consulted: it lists few locales, so "dv" or "ckb-Hebr" would read as left
// to right.
int32_t localeCharacterOrientation(const LocaleRecord* record, LocaleStatus* status) {
  if (!status) return 1;
  *status = kNoError;
  if (!record) return 1;
  const std::string script = scriptOf(*record);
  // Tested before ICU's script data, which only tells right-to-left scripts from the others and
  // would let Mongolian fall through to 1.
  if (script == "Mong") return 4;
  const int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, script.c_str());
  // An unknown or empty script has no ICU code and reads as left to right. For "dv" the likely
  // script is Thaa, so the answer is 2.
  if (code != UCHAR_INVALID_CODE && uscript_isRightToLeft(static_cast<UScriptCode>(code))) return 2;
  return 1;
}

// Scores how well `b`, the candidate, serves `a`, the request; different languages give 0. The
// order of the arguments matters, as some bonuses look at `b` alone. For "en-GB", the candidate
// "en-GB" scores 0xF500, "en-US" 0xDD00 and "en" 0xCD00.
int32_t localeMatchScore(const LocaleRecord* a, const LocaleRecord* b, const char* serviceName,
                         LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!a || !b) {
    *status = kIllegalArgumentError;
    return 0;
  }
  if (a->language != b->language) return 0;
  const bool ui = serviceName && std::strcmp(serviceName, kUserInterfaceService) == 0;
  // The script decides whether a match is acceptable: from 0x8100 the bonuses below add up to
  // 0xBF00 at most, which stays under kScoreAcceptable unless hundreds of keywords agree, while
  // 0xC100 is already above it.
  int32_t score = scriptOf(*a) == scriptOf(*b) ? 0xC100 : 0x8100;
  if (regionOf(*a) == regionOf(*b)) score += 0x2000;
  if (!ui && !b->region.empty()) score += 0x1000;
  if (a->variant == b->variant) score += 0x400;
  if (!ui) {
    // Favours a candidate in the region its language is mostly used in. One without an explicit
    // region qualifies too, because regionOf then returns the likely region itself.
    if (!b->defaultRegion.empty() && b->defaultRegion == regionOf(*b)) score += 0x800;
    if (serviceName) {
      const std::string* wanted = keywordValue(*b, serviceName);
      const std::string* offered = keywordValue(*a, serviceName);
      if (wanted && offered && *wanted == *offered) score += 0x200;
    }
  } else if (a->region.empty() == b->region.empty()) {
    score += 0x800;
  }
  // Each keyword of either side: +1 when both have the same value, else -1.
  static const std::string kMissing;
  auto valueOr = [](const LocaleRecord& r, const std::string& name) {
    const std::string* value = keywordValue(r, name);
    return value ? *value : kMissing;
  };
  // A keyword present on both sides is visited twice, so equal values add 2 and different ones
  // take off 2; a keyword of one side takes off 1. These steps are small beside the bonuses and
  // mainly separate near ties.
  for (const LocaleRecord* side : {a, b})
    for (const auto& keyword : side->keywords)
      score += valueOr(*a, keyword.first) == valueOr(*b, keyword.first) ? 1 : -1;
  return score;
}

int32_t localeMatchScoreByName(const char* nameA, const char* nameB, const char* serviceName,
                               LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  // Two null names count as a match without being opened. A single null is opened as "i-default".
  if (!nameA && !nameB) return 0xFE00;
  LocaleRecord* a = localeOpen(nameA, status);
  LocaleRecord* b = localeOpen(nameB, status);
  const int32_t score = a && b ? localeMatchScore(a, b, serviceName, status) : 0;
  // Either record may be null after a failed open; localeClose accepts that, since deleting null
  // does nothing.
  localeClose(a);
  localeClose(b);
  return score;
}

namespace {

// The list must end with a null pointer, which is not counted.
int32_t countNames(const char* const* names) {
  int32_t n = 0;
  while (names[n]) ++n;
  return n;
}

// Moves the best entries of available[start..] that score at least
// `threshold` for `wanted` to the front of that range, best first.
int32_t localePullMatches(const char** available, const char* wanted, int32_t start, int32_t threshold,
                          const char* keyword) {
  const int32_t n = countNames(available);
  if (start >= n) return start == n ? n : 0;
  while (start < n) {
    int32_t best = -1;
    // Starting one below the threshold lets a score equal to it win. The strict comparison below
    // keeps the earlier of two equal entries.
    int32_t bestScore = threshold - 1;
    for (int32_t i = start; i < n; ++i) {
      LocaleStatus scratch = kNoError;
      const int32_t score = localeMatchScoreByName(wanted, available[i], keyword, &scratch);
      if (score > bestScore) {
        best = i;
        bestScore = score;
      }
    }
    if (best < 0) return start;
    const char* moved = available[best];
    // Shifts the entries before the best one up by a place, so those not chosen keep their order
    // among themselves. The ranges overlap, hence memmove.
    std::memmove(&available[start + 1], &available[start], static_cast<size_t>(best - start) * sizeof(char*));
    available[start++] = moved;
  }
  return n;
}

}  // namespace

// Reorders `available` in place, best matches first, and returns how many were placed; the rest
// follow in their old order. Both lists end with a null pointer.
int32_t localeOrderByPreference(const char* const* wanted, const char** available, const char* keyword,
                                LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!wanted || !available) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const int32_t wantedCount = countNames(wanted);
  int32_t placed = 0;
  // Neighbouring wanted names that match the first of their run acceptably form one group: in
  // {en-GB, en-US, fr} the first two belong together and "fr" starts the next.
  for (int32_t i = 0; i < wantedCount;) {
    int32_t end = i + 1;
    while (end < wantedCount) {
      LocaleStatus scratch = kNoError;
      if (localeMatchScoreByName(wanted[i], wanted[end], keyword, &scratch) <= kScoreAcceptable) break;
      ++end;
    }
    // The thresholds are the outer loop, so a strong match for a later name of the group comes
    // before a weak match for an earlier one. The last two lie just above kScoreWeak and
    // kScoreAcceptable.
    for (int32_t threshold : {0xFE00, 0xE400, 0xC000})
      for (int32_t k = i; k < end; ++k)
        placed = localePullMatches(available, wanted[k], placed, threshold, keyword);
    i = end;
  }
  return placed;
}

// The records keep the order of `names`, which settles ties when a service locale is resolved. A
// name whose record cannot be allocated is left out.
AvailableLocaleRegistry::AvailableLocaleRegistry(const std::vector<std::string>& names) {
  records_.reserve(names.size());
  for (const std::string& name : names) {
    LocaleStatus status = kNoError;
    if (LocaleRecord* record = localeOpen(name.c_str(), &status)) records_.push_back(record);
  }
}

// The registry owns its records, so pointers taken from it end with it; the resolving functions
// hand out clones for that reason.
AvailableLocaleRegistry::~AvailableLocaleRegistry() {
  for (LocaleRecord* record : records_) localeClose(record);
}

// ICU's collation locales serve the calls that name no registry; the date-format service passes
// its own.
const AvailableLocaleRegistry& availableLocaleRegistry() {
  return icuServiceRegistry<ucol_countAvailable, ucol_getAvailable>();
}

// A null or empty current locale becomes "en-US".
LocaleRecord* defaultLocaleOpen(const char* currentLocale, const char* /*serviceName*/,
                                LocaleStatus* status) {
  if (!status) return nullptr;
  return localeOpen(currentLocale && *currentLocale ? currentLocale : "en-US", status);
}

LocaleRecord* resolveServiceLocale(const LocaleRecord* requested, const char* serviceName,
                                   const char* currentLocale, LocaleStatus* status) {
  return resolveServiceLocaleIn(availableLocaleRegistry(), requested, serviceName, currentLocale, status);
}

namespace {

// The legacy calendar names and the ones ICU knows them by. ICU has the
// Republic of China calendar ("roc"), so every other value is kept.
struct CalendarRename {
  const char* legacy;
  const char* current;
};
constexpr CalendarRename kCalendarRenames[] = {
    {"arabic", "islamic"}, {"civil-arabic", "islamic-civil"}, {"thai-buddhist", "buddhist"}};

// Works on the composed name, so the request keeps its legacy spelling.
// "th-TH@calendar=thai-buddhist" becomes "th-TH@calendar=buddhist"; a value not in the table is
// left as it is.
void renameCalendar(std::string& composed, const LocaleRecord& requested) {
  const std::string* calendar = keywordValue(requested, kCalendarKeyword);
  if (!calendar) return;
  for (const CalendarRename& rename : kCalendarRenames) {
    if (*calendar != rename.legacy) continue;
    const std::string old = std::string(kCalendarKeyword) + "=" + rename.legacy;
    const size_t at = composed.find(old);
    if (at != std::string::npos)
      composed.replace(at, old.size(), std::string(kCalendarKeyword) + "=" + rename.current);
    return;
  }
}

}  // namespace

// Finds the registry entry that serves the request best and returns a record the caller owns. The
// status tells how it was found: clear, a fallback, or the default when no entry was acceptable.
LocaleRecord* resolveServiceLocaleIn(const AvailableLocaleRegistry& registry, const LocaleRecord* requested,
                                     const char* serviceName, const char* currentLocale,
                                     LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  if (!requested) {
    *status = kIllegalArgumentError;
    return nullptr;
  }
  // An empty name asks for the current locale, so this answer carries no warning, unlike the one
  // for a failed match below.
  if (requested->name.empty()) return defaultLocaleOpen(currentLocale, serviceName, status);
  const LocaleRecord* best = nullptr;
  int32_t bestScore = 0;
  for (size_t i = 0; i < registry.count(); ++i) {
    LocaleStatus scratch = kNoError;
    const int32_t score = localeMatchScore(requested, registry.at(i), serviceName, &scratch);
    // The first entry is taken whatever its score, and later ones must beat it, so the earlier of
    // two equals wins. Whether the best is good enough is decided after the loop.
    if (!best || score > bestScore) {
      best = registry.at(i);
      bestScore = score;
    }
  }
  if (!best || bestScore <= kScoreAcceptable) {
    LocaleRecord* current = defaultLocaleOpen(currentLocale, serviceName, status);
    if (!statusIsFailure(status)) statusSetWarning(status, kUsingDefaultWarning);
    return current;
  }
  const size_t keywordsAt = requested->name.find('@');
  // Without keywords the entry itself is the answer. The second test also guards the substr below,
  // which throws for a position past the end of the name.
  if (requested->keywords.empty() || keywordsAt == std::string::npos) {
    LocaleRecord* clone = localeClone(best, status);
    if (clone && bestScore <= kScoreWeak) statusSetWarning(status, kUsingFallbackWarning);
    return clone;
  }
  // The best entry's name without keywords of its own, then the request's.
  std::string composed = best->name.substr(0, best->name.find('@')) + requested->name.substr(keywordsAt);
  renameCalendar(composed, *requested);
  if (composed.size() >= kLocaleNameCapacity) composed.clear();
  return localeOpen(composed.c_str(), status);
}

bool serviceLocalesInit(ServiceLocales& pair, const LocaleRecord* requested, const char* serviceName,
                        const char* currentLocale, LocaleStatus* status) {
  return serviceLocalesInitIn(availableLocaleRegistry(), pair, requested, serviceName, currentLocale, status);
}

bool serviceLocalesInitIn(const AvailableLocaleRegistry& registry, ServiceLocales& pair,
                          const LocaleRecord* requested, const char* serviceName, const char* currentLocale,
                          LocaleStatus* status) {
  // The old pointers are overwritten, not freed, so a pair in use must be released before it is
  // filled again.
  pair = {};
  if (!status) return false;
  *status = kNoError;
  pair.requested = requested ? localeClone(requested, status) : localeOpen(kDefaultLocaleName, status);
  if (!pair.requested) return false;
  if (!requested || requested->name == kDefaultLocaleName)
    pair.actual = defaultLocaleOpen(currentLocale, serviceName, status);
  else pair.actual = resolveServiceLocaleIn(registry, requested, serviceName, currentLocale, status);
  if (pair.actual) return true;
  // On failure the pair is released and left empty, so the caller never holds one record without
  // the other.
  serviceLocalesRelease(pair);
  return false;
}

// Clearing the pair makes a second release harmless, as localeClose then receives null.
void serviceLocalesRelease(ServiceLocales& pair) {
  localeClose(pair.actual);
  localeClose(pair.requested);
  pair = {};
}

LocaleRecord* serviceLocalesGet(const ServiceLocales* pair, int32_t type, LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  if (!pair || type < 0 || type > 2) {
    *status = kIllegalArgumentError;
    return nullptr;
  }
  // 2 selects the locale asked for, 0 and 1 both the one in use. The caller gets a clone to close,
  // independent of the pair.
  return localeClone(type == 2 ? pair->requested : pair->actual, status);
}

LocaleEnumeration* openAvailableLocales(const char* serviceName, LocaleStatus* status) {
  return openLocaleEnumeration(availableLocaleRegistry(), serviceName, status);
}

LocaleEnumeration* openLocaleEnumeration(const AvailableLocaleRegistry& registry, const char* serviceName,
                                         LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  auto* enumeration = new (std::nothrow) LocaleEnumeration;
  if (!enumeration) {
    *status = kMemoryAllocationError;
    return nullptr;
  }
  // The registry is borrowed, not copied, and must outlive the enumeration.
  enumeration->registry = &registry;
  if (serviceName) enumeration->serviceName = serviceName;
  return enumeration;
}

// Steps to the next entry that the service resolves to itself and returns 1, or 0 with
// kIndexOutOfBoundsError at the end. Each candidate is scored against the whole registry, so a
// full pass costs the square of its size.
int32_t enumerationNext(LocaleEnumeration* enumeration, LocaleStatus* status) {
  if (!status) return 0;
  *status = kNoError;
  if (!enumeration) {
    *status = kIllegalArgumentError;
    return 0;
  }
  const AvailableLocaleRegistry& registry = *enumeration->registry;
  for (++enumeration->index; static_cast<size_t>(enumeration->index) < registry.count();
       ++enumeration->index) {
    const LocaleRecord* entry = registry.at(static_cast<size_t>(enumeration->index));
    ServiceLocales pair;
    LocaleStatus scratch = kNoError;
    if (!serviceLocalesInitIn(registry, pair, entry, enumeration->serviceName.c_str(), nullptr, &scratch))
      continue;
    // Compared before the release, which deletes both records. `entry` belongs to the registry and
    // stays valid afterwards.
    const bool itself = pair.actual->name == pair.requested->name;
    serviceLocalesRelease(pair);
    if (itself) {
      enumeration->current = entry;
      return 1;
    }
  }
  // Pinning the index to the count keeps further calls at the end from moving it on, so they go on
  // reporting the same result.
  enumeration->index = static_cast<int32_t>(registry.count());
  enumeration->current = nullptr;
  *status = kIndexOutOfBoundsError;
  return 0;
}

// With no current entry, as after the end of the list, this is kIllegalArgumentError. The result
// is a clone, so it may outlive the enumeration.
LocaleRecord* enumerationCurrent(const LocaleEnumeration* enumeration, LocaleStatus* status) {
  if (!status) return nullptr;
  *status = kNoError;
  if (!enumeration || !enumeration->current) {
    *status = kIllegalArgumentError;
    return nullptr;
  }
  return localeClone(enumeration->current, status);
}

void enumerationClose(LocaleEnumeration* enumeration) { delete enumeration; }

}  // namespace platform::icu
