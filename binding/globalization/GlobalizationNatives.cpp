// The globalization natives (see the header).
#include "binding/globalization/GlobalizationNatives.h"

#include <cstring>
#include <memory>

#include "base/UnicodeUtils.h"

namespace player::globalization {

namespace icu = platform::icu;

namespace {

// Size in bytes, terminator included, of the stack buffers that receive a whole locale name, one
// component of it, or a keyword and its value.
constexpr int32_t kNameBufferSize = 256;
// Tighter limit for enumerated names: one that overflows it ends the listing with error 1000
// instead of being shortened.
constexpr int32_t kAvailableNameBufferSize = 32;

struct StatusText {
  LocaleStatus code;
  const char* text;
};
// Searched from the top by lastOperationStatusString, so a code without a row here is reported as
// "errorCodeUnknown".
constexpr StatusText kStatusTexts[] = {
    {icu::kNoError, "noError"},
    {icu::kUnexpectedToken, "unexpectedToken"},
    {icu::kPatternSyntaxError, "patternSyntaxError"},
    {icu::kParseError, "parseError"},
    {icu::kInvalidAttrValue, "invalidAttrValue"},
    {icu::kIllegalArgumentError, "illegalArgumentError"},
    {icu::kNumberOverflowError, "numberOverflowError"},
    {icu::kInvalidCharFound, "invalidCharFound"},
    {icu::kTruncatedCharFound, "truncatedCharFound"},
    {icu::kIndexOutOfBoundsError, "indexOutOfBoundsError"},
    {icu::kPlatformAPIFailed, "platformAPIFailed"},
    {icu::kUnsupportedError, "unsupportedError"},
    {icu::kBufferOverflowError, "bufferOverflowError"},
    {icu::kMemoryAllocationError, "memoryAllocationError"},
    {icu::kUsingFallbackWarning, "usingFallbackWarning"},
    {icu::kUsingDefaultWarning, "usingDefaultWarning"},
};

GlobalizationError error(GlobalizationErrorClass errorClass, int32_t number, const char* argument) {
  return {errorClass, number, argument};
}

// Converts in two passes: the first call has no output buffer and only measures, the second fills
// a string of exactly that size. For u"en-US" both passes give 5. An empty text, a failed
// measurement or a second count that differs from the first all yield an empty string, so callers
// cannot tell these cases apart.
std::string utf8Of(const std::u16string& text) {
  const auto count = static_cast<int32_t>(text.size());
  const int32_t needed = base::utf16ToUtf8(text.data(), count, nullptr, 0, true);
  if (needed <= 0) return {};
  std::string bytes(static_cast<size_t>(needed), '\0');
  if (base::utf16ToUtf8(text.data(), count, reinterpret_cast<uint8_t*>(bytes.data()), needed, true) != needed)
    return {};
  return bytes;
}

// The reverse of utf8Of, with the same measure-then-fill scheme. The input must be
// null-terminated, because its length comes from strlen.
std::u16string stringOf(const char* bytes) {
  const auto count = static_cast<int32_t>(std::strlen(bytes));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  const int32_t needed = base::utf8ToUtf16(data, count, nullptr, 0, false);
  if (needed <= 0) return {};
  std::u16string units(static_cast<size_t>(needed), u'\0');
  if (base::utf8ToUtf16(data, count, units.data(), needed, false) != needed) return {};
  return units;
}

using ComponentReader = int32_t (*)(const icu::LocaleRecord*, char*, int32_t, LocaleStatus*);

// Shared body of the LocaleIDNative getters. The returned length is ignored and the text is taken
// up to its terminator; a failure shows only in the caller's status.
std::u16string readComponent(const icu::LocaleRecord* record, ComponentReader reader, LocaleStatus* status) {
  char buffer[kNameBufferSize];
  // Makes the buffer a valid empty string, so a reader that fails without writing anything gives
  // an empty result rather than stack contents.
  buffer[0] = 0;
  reader(record, buffer, sizeof buffer, status);
  return stringOf(buffer);
}

using CaseFunction = int32_t (*)(const icu::CaseMapper*, char16_t*, int32_t, const char16_t*, int32_t,
                                 LocaleStatus*);

// Shared body of toLowerCase and toUpperCase. Only a null argument comes back as an error to
// throw; a failure inside the service returns no error, leaves the output empty and is visible
// through the status alone.
GlobalizationError convertCase(CaseFunction function, const icu::CaseMapper* mapper, const std::u16string* s,
                               LocaleStatus& status, std::u16string& out) {
  out.clear();
  if (!s) return nullParameter("s");
  if (!function) return nullParameter("CaseConverterFnPtr");
  const auto length = static_cast<int32_t>(s->size());
  // The measuring call. The result can differ in length from the input, as when German sharp s
  // becomes "SS" in upper case, so the input length cannot size the buffer.
  const int32_t needed = function(mapper, nullptr, 0, s->data(), length, &status);
  if (status != icu::kNoError) return {};
  std::u16string buffer(static_cast<size_t>(needed), u'\0');
  function(mapper, buffer.data(), needed, s->data(), length, &status);
  // Copies up to the first null unit, so unused zero padding at the end of the buffer does not
  // become part of the result.
  out.assign(buffer.c_str());
  return {};
}

}  // namespace

icu::LocaleRecord* localeRecordFromString(const std::u16string* text, LocaleStatus* status) {
  // A null String must reach the service as a null pointer, which is a different request from an
  // empty name.
  if (!text) return icu::localeOpen(nullptr, status);
  // The temporary UTF-8 string lives until the end of this full expression, so the pointer stays
  // valid for the whole call. Storing the pointer first and calling afterwards would leave it
  // dangling.
  return icu::localeOpen(utf8Of(*text).c_str(), status);
}

std::string currentLocaleName(std::string_view preferredLanguages) {
  // Without a ";" find returns npos and substr takes the whole text. "de-DE;en-US" gives "de-DE",
  // while ";fr-FR" gives an empty first item and therefore "en-US".
  const std::string_view first = preferredLanguages.substr(0, preferredLanguages.find(';'));
  return first.empty() ? std::string("en-US") : std::string(first);
}

std::optional<std::u16string> localeIdNameString(const icu::LocaleRecord* record) {
  // No record gives nullopt, which keeps a missing name distinct from an empty one.
  if (!record) return std::nullopt;
  char buffer[kNameBufferSize];
  LocaleStatus status = icu::kNoError;
  icu::localeGetName(record, buffer, sizeof buffer, &status);
  return stringOf(buffer);
}

// The returned pointer refers to a string literal, so the caller may keep it and must not free it.
const char* lastOperationStatusString(LocaleStatus status) {
  for (const StatusText& entry : kStatusTexts)
    if (entry.code == status) return entry.text;
  return "errorCodeUnknown";
}

// Takes ownership of the enumeration, so callers pass on what they opened, together with its
// status, and do not close it. When a later entry fails, the names already collected stay in the
// vector; only a result without an error is a complete list.
GlobalizationError availableLocaleIdNames(icu::LocaleEnumeration* enumeration, const char* methodName,
                                          LocaleStatus status, std::vector<std::u16string>& names) {
  names.clear();
  if (!enumeration || status != icu::kNoError) {
    icu::enumerationClose(enumeration);
    return error(GlobalizationErrorClass::kIllegalOperationError, kIllegalMethodBodyError, methodName);
  }
  // From here on the enumeration is closed on every way out, including the error returns inside
  // the loop.
  std::unique_ptr<icu::LocaleEnumeration, void (*)(icu::LocaleEnumeration*)> owned(enumeration,
                                                                                   icu::enumerationClose);
  LocaleStatus step = icu::kNoError;
  while (icu::enumerationNext(enumeration, &step)) {
    icu::LocaleRecord* copy = icu::enumerationCurrent(enumeration, &step);
    if (step != icu::kNoError)
      return error(GlobalizationErrorClass::kIllegalOperationError, kIllegalMethodBodyError, methodName);
    char buffer[kAvailableNameBufferSize];
    LocaleStatus read = icu::kNoError;
    icu::localeGetName(copy, buffer, sizeof buffer, &read);
    // Closed before the read status is examined, so the error returns below have no record left to
    // release.
    icu::localeClose(copy);
    if (read == icu::kMemoryAllocationError || read == icu::kBufferOverflowError)
      return error(GlobalizationErrorClass::kIllegalOperationError, kOutOfMemoryError, methodName);
    // Warnings count as failures here as well, since anything other than kNoError ends the
    // listing.
    if (read != icu::kNoError)
      return error(GlobalizationErrorClass::kIllegalOperationError, kIllegalMethodBodyError, methodName);
    names.push_back(stringOf(buffer));
  }
  return {};
}

// Both arguments are checked for null before anything changes, so a null leaves an existing
// collator in place. The mode text is checked only after opening: an unknown mode returns error
// 1508 while the newly opened collator stays in handle_.
GlobalizationError CollatorNative::construct(const std::u16string* requestedLocaleIDName,
                                             const std::u16string* initialMode) {
  if (!requestedLocaleIDName) return nullParameter("requestedLocaleIDName");
  if (!initialMode) return nullParameter("initialMode");
  icu::LocaleRecord* record = localeRecordFromString(requestedLocaleIDName, &status_);
  // Releases the collator of an earlier construct, which would leak once handle_ is overwritten.
  icu::collatorClose(handle_);
  handle_ = icu::collatorOpen(record, currentLocale_.c_str(), &status_);
  // The record belongs to this method and is closed before the handle is tested, so a failed open
  // releases it too.
  icu::localeClose(record);
  if (!handle_) return nullParameter(kConstructorFailed);
  int32_t mode;
  if (*initialMode == u"sorting") {
    mode = icu::kSortingMode;
  } else if (*initialMode == u"matching") {
    mode = icu::kMatchingMode;
  } else {
    return error(GlobalizationErrorClass::kArgumentError, kInvalidArgumentValueError, "initialMode");
  }
  // The mode call reports into its own status, which is then combined with the one from opening,
  // so it does not write over that result directly.
  LocaleStatus scratch = icu::kNoError;
  icu::collatorSetMode(handle_, mode, &scratch);
  icu::statusSetWarning(&status_, scratch);
  return {};
}

// Reads through a scratch status, so querying an option leaves lastOperationStatus as it was;
// setOption does report there.
bool CollatorNative::option(int32_t bit) const {
  LocaleStatus scratch = icu::kNoError;
  return icu::collatorGetOption(handle_, bit, &scratch) != 0;
}

void CollatorNative::setOption(int32_t bit, bool on) { icu::collatorSetOption(handle_, bit, on, &status_); }

GlobalizationError CollatorNative::compare(const std::u16string* string1, const std::u16string* string2,
                                           int32_t& order) {
  order = 0;
  if (!string1) return nullParameter("string1");
  if (!string2) return nullParameter("string2");
  order = icu::collatorCompare(handle_, string1->data(), static_cast<int32_t>(string1->size()),
                               string2->data(), static_cast<int32_t>(string2->size()), &status_);
  return {};
}

// Built on compare, which sets the order to 0 even when an argument is null. The order alone would
// then read as equality, so the error and the status are tested too; with any status other than
// kNoError, warnings included, the answer is false.
GlobalizationError CollatorNative::equals(const std::u16string* string1, const std::u16string* string2,
                                          bool& equal) {
  int32_t order = 0;
  GlobalizationError failure = compare(string1, string2, order);
  equal = !failure && status_ == icu::kNoError && order == 0;
  return failure;
}

// Static, so there is no object status to report into: the local status goes to
// availableLocaleIdNames, which turns a failure into an error naming this method.
GlobalizationError CollatorNative::getAvailableLocaleIDNames(std::vector<std::u16string>& names) {
  LocaleStatus status = icu::kNoError;
  icu::LocaleEnumeration* enumeration = icu::collatorAvailableLocales(&status);
  return availableLocaleIdNames(enumeration, "Collator.getAvailableLocaleIDNames", status, names);
}

// Follows the same sequence as the collator: open the record, replace the old handle, close the
// record, then test the new handle. Only a null name or a failed open is returned as an error.
GlobalizationError StringToolsNative::construct(const std::u16string* requestedLocaleIDName) {
  if (!requestedLocaleIDName) return nullParameter("requestedLocaleIDName");
  icu::LocaleRecord* record = localeRecordFromString(requestedLocaleIDName, &status_);
  icu::caseMapperClose(handle_);
  handle_ = icu::caseMapperOpen(record, currentLocale_.c_str(), &status_);
  icu::localeClose(record);
  if (!handle_) return nullParameter(kConstructorFailed);
  return {};
}

GlobalizationError StringToolsNative::toLowerCase(const std::u16string* s, std::u16string& out) {
  return convertCase(icu::toLowerCaseLocalized, handle_, s, status_, out);
}

GlobalizationError StringToolsNative::toUpperCase(const std::u16string* s, std::u16string& out) {
  return convertCase(icu::toUpperCaseLocalized, handle_, s, status_, out);
}

GlobalizationError StringToolsNative::getAvailableLocaleIDNames(std::vector<std::u16string>& names) {
  LocaleStatus status = icu::kNoError;
  // The names come from the locales of the collation service, not from a list belonging to the
  // case mapper.
  icu::LocaleEnumeration* enumeration = icu::openAvailableLocales(icu::kCollationService, &status);
  return availableLocaleIdNames(enumeration, "StringTools.getAvailableLocaleIDNames", status, names);
}

LocaleIDNative::~LocaleIDNative() { icu::localeClose(record_); }

// Unlike the constructors over a service handle, this one returns no error when opening fails; the
// outcome is only in status_. A null name returns before the old record is closed, so the object
// keeps its previous state.
GlobalizationError LocaleIDNative::construct(const std::u16string* name) {
  if (!name) return nullParameter("name");
  icu::localeClose(record_);
  record_ = icu::localeOpen(utf8Of(*name).c_str(), &status_);
  return {};
}

std::u16string LocaleIDNative::getLanguage() {
  return readComponent(record_, icu::localeGetLanguage, &status_);
}
std::u16string LocaleIDNative::getScript() { return readComponent(record_, icu::localeGetScript, &status_); }
std::u16string LocaleIDNative::getRegion() { return readComponent(record_, icu::localeGetRegion, &status_); }
std::u16string LocaleIDNative::getVariant() {
  return readComponent(record_, icu::localeGetVariant, &status_);
}
std::u16string LocaleIDNative::name() { return readComponent(record_, icu::localeGetName, &status_); }

bool LocaleIDNative::isRightToLeft() { return icu::localeCharacterOrientation(record_, &status_) == 2; }

// Each keyword takes two steps, because the value is looked up by the name just read and not by
// index. All calls report into the same status_.
std::vector<std::pair<std::u16string, std::u16string>> LocaleIDNative::getKeysAndValues() {
  std::vector<std::pair<std::u16string, std::u16string>> keywords;
  const int32_t count = icu::localeCountKeywords(record_, &status_);
  for (int32_t i = 0; i < count; ++i) {
    char name[kNameBufferSize];
    char value[kNameBufferSize];
    icu::localeGetKeywordName(record_, i, name, sizeof name, &status_);
    icu::localeGetKeywordValue(record_, name, value, sizeof value, &status_);
    keywords.emplace_back(stringOf(name), stringOf(value));
  }
  return keywords;
}

// Works without an object, so the service's status stays local and only null arguments produce an
// error. Entries the service does not place are left out of the result.
GlobalizationError LocaleIDNative::determinePreferredLocales(const std::vector<std::u16string>* want,
                                                             const std::vector<std::u16string>* have,
                                                             const std::u16string* keyword,
                                                             std::vector<std::u16string>& out) {
  out.clear();
  if (!want) return nullParameter("want");
  if (!have) return nullParameter("have");
  if (!keyword) return nullParameter("keyword");
  auto utf8List = [](const std::vector<std::u16string>& strings) {
    std::vector<std::string> texts;
    texts.reserve(strings.size());
    for (const std::u16string& s : strings) texts.push_back(utf8Of(s));
    return texts;
  };
  // These two vectors own the bytes behind the pointer lists and must stay alive and unmodified
  // until the end, since growing them could move the text.
  const std::vector<std::string> wantTexts = utf8List(*want);
  const std::vector<std::string> haveTexts = utf8List(*have);
  std::vector<const char*> wanted;
  for (const std::string& text : wantTexts) wanted.push_back(text.c_str());
  // The lists are passed without a length, so a null pointer marks the end of each.
  wanted.push_back(nullptr);
  // The reordering moves the pointers; each is mapped back to its String in
  // have, so the result keeps the spelling it was given.
  std::vector<const char*> available;
  for (const std::string& text : haveTexts) available.push_back(text.c_str());
  available.push_back(nullptr);
  LocaleStatus status = icu::kNoError;
  const std::string keywordText = utf8Of(*keyword);
  const int32_t placed =
      icu::localeOrderByPreference(wanted.data(), available.data(), keywordText.c_str(), &status);
  // Compares addresses, not text, so two equal names in have still map to their own entries. If
  // the service moves the pointer of entry 2 to the front, available[0] matches only k = 2 and
  // (*have)[2] comes out first.
  for (int32_t i = 0; i < placed; ++i) {
    for (size_t k = 0; k < haveTexts.size(); ++k)
      if (haveTexts[k].c_str() == available[static_cast<size_t>(i)]) out.push_back((*have)[k]);
  }
  return {};
}

}  // namespace player::globalization
