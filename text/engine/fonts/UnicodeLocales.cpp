// The locale table of the layout core: the OpenType language system tag of a
// language (and, for Chinese, a region), with the right-to-left and Turkic
// casing flags. Row 0 is the default row.
//
// Lookup goes from the last row backward, so a row with a region is found
// before the row of its language alone.
#include <cctype>
#include <iterator>

#include "text/engine/fonts/UnicodeData.h"

namespace cts {
namespace {

// Taking a reference to an array of five chars makes the compiler reject any literal that is not
// exactly four characters plus its terminator, so short tags must carry their padding spaces. The
// first character lands in the top byte: "AFK " becomes 0x41464B20.
constexpr uint32_t tag(const char (&text)[5]) {
  // Each character goes through uint8_t so that a negative char cannot sign-extend over the other
  // bytes, and is widened to uint32_t before the shift so that the top byte is not shifted into
  // the sign bit of an int.
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Lookups hand out pointers into this array, and the default row is recognized by its address, so
// it has to stay at index 0. The language and region fields are read as C strings: three and two
// letters are the most that fit with the terminator.
constexpr LocaleRow kLocaleRows[] = {
    {"", "", 0, tag("dflt")},
    {"af", "", 0, tag("AFK ")},
    {"am", "", 0, tag("AMH ")},
    {"ar", "", kLocaleRightToLeft, tag("ARA ")},
    {"arn", "", 0, tag("MAP ")},
    {"as", "", 0, tag("ASM ")},
    {"az", "", kLocaleTurkicCasing, tag("AZE ")},
    {"ba", "", 0, tag("BSH ")},
    {"be", "", 0, tag("BEL ")},
    {"bg", "", 0, tag("BGR ")},
    {"bin", "", 0, tag("EDO ")},
    {"bn", "", 0, tag("BEN ")},
    {"bo", "", 0, tag("TIB ")},
    {"br", "", 0, tag("BRE ")},
    {"bs", "", 0, tag("BOS ")},
    {"ca", "", 0, tag("CAT ")},
    {"chr", "", 0, tag("CHR ")},
    {"co", "", 0, tag("COS ")},
    {"cs", "", 0, tag("CSY ")},
    {"cy", "", 0, tag("WEL ")},
    {"da", "", 0, tag("DAN ")},
    {"de", "", 0, tag("DEU ")},
    {"dsb", "", 0, tag("SOR ")},
    {"dv", "", kLocaleRightToLeft, tag("DHV ")},
    {"dz", "", 0, tag("DZN ")},
    {"el", "", 0, tag("ELL ")},
    {"en", "", 0, tag("ENG ")},
    {"es", "", 0, tag("ESP ")},
    {"et", "", 0, tag("ETI ")},
    {"eu", "", 0, tag("EUQ ")},
    {"fa", "", 0, tag("FAR ")},
    {"fi", "", 0, tag("FIN ")},
    {"fil", "", 0, tag("PIL ")},
    {"fo", "", 0, tag("FOS ")},
    {"fr", "", 0, tag("FRA ")},
    {"fy", "", 0, tag("FRI ")},
    {"ga", "", 0, tag("GAE ")},
    {"gd", "", 0, tag("GAE ")},
    {"gl", "", 0, tag("GAL ")},
    {"gn", "", 0, tag("GUA ")},
    {"gu", "", 0, tag("GUJ ")},
    {"ha", "", 0, tag("HAU ")},
    {"haw", "", 0, tag("HAW ")},
    {"he", "", kLocaleRightToLeft, tag("IWR ")},
    {"hi", "", 0, tag("HIN ")},
    {"hr", "", 0, tag("HRV ")},
    {"hsb", "", 0, tag("SOR ")},
    {"hu", "", 0, tag("HUN ")},
    {"hy", "", 0, tag("HYE ")},
    {"id", "", 0, tag("IND ")},
    {"ig", "", 0, tag("IBO ")},
    {"ii", "", 0, tag("MYI ")},
    {"is", "", 0, tag("ISL ")},
    {"it", "", 0, tag("ITA ")},
    {"iu", "", 0, tag("INU ")},
    {"iw", "", kLocaleRightToLeft, tag("IWR ")},
    {"ja", "", 0, tag("JAN ")},
    {"ji", "", 0, tag("JII ")},
    {"ka", "", 0, tag("KAT ")},
    {"kk", "", 0, tag("KAZ ")},
    {"kl", "", 0, tag("GRN ")},
    {"km", "", 0, tag("KHM ")},
    {"kn", "", 0, tag("KAN ")},
    {"ko", "", 0, tag("KOR ")},
    {"kok", "", 0, tag("KOK ")},
    {"kr", "", 0, tag("KNR ")},
    {"ks", "", 0, tag("KSH ")},
    {"ky", "", 0, tag("KIR ")},
    {"la", "", 0, tag("LAT ")},
    {"lb", "", 0, tag("LTZ ")},
    {"lo", "", 0, tag("LAO ")},
    {"lt", "", 0, tag("LTH ")},
    {"lv", "", 0, tag("LVI ")},
    {"mg", "", 0, tag("MLG ")},
    {"mi", "", 0, tag("MRI ")},
    {"mk", "", 0, tag("MKD ")},
    {"ml", "", 0, tag("MAL ")},
    {"mn", "", 0, tag("MNG ")},
    {"mni", "", 0, tag("MNI ")},
    {"mo", "", 0, tag("MOL ")},
    {"mr", "", 0, tag("MAR ")},
    {"ms", "", 0, tag("MLY ")},
    {"mt", "", 0, tag("MTS ")},
    {"my", "", 0, tag("BRM ")},
    {"ne", "", 0, tag("NEP ")},
    {"nl", "", 0, tag("NLD ")},
    {"no", "", 0, tag("NOR ")},
    {"nso", "", 0, tag("SOT ")},
    {"oc", "", 0, tag("OCI ")},
    {"om", "", 0, tag("ORO ")},
    {"or", "", 0, tag("ORI ")},
    {"pa", "", 0, tag("PAN ")},
    {"pap", "", 0, tag("PAP ")},
    {"pl", "", 0, tag("PLK ")},
    {"ps", "", 0, tag("PAS ")},
    {"pt", "", 0, tag("PTG ")},
    {"qu", "", 0, tag("QUB ")},
    {"rm", "", 0, tag("RMS ")},
    {"ro", "", 0, tag("ROM ")},
    {"ru", "", 0, tag("RUS ")},
    {"rw", "", 0, tag("KIN ")},
    {"sa", "", 0, tag("SAN ")},
    {"sah", "", 0, tag("YAK ")},
    {"sd", "", 0, tag("SND ")},
    {"se", "", 0, tag("NSM ")},
    {"si", "", 0, tag("SNH ")},
    {"sk", "", 0, tag("SKY ")},
    {"sl", "", 0, tag("SLV ")},
    {"sma", "", 0, tag("SSM ")},
    {"smj", "", 0, tag("LSM ")},
    {"smn", "", 0, tag("ISM ")},
    {"sms", "", 0, tag("SKS ")},
    {"so", "", 0, tag("SML ")},
    {"sq", "", 0, tag("SQI ")},
    {"sr", "", 0, tag("SRB ")},
    {"st", "", 0, tag("SXT ")},
    {"sv", "", 0, tag("SVE ")},
    {"sw", "", 0, tag("SWK ")},
    {"syr", "", kLocaleRightToLeft, tag("SYR ")},
    {"ta", "", 0, tag("TAM ")},
    {"te", "", 0, tag("TEL ")},
    {"tg", "", 0, tag("TAJ ")},
    {"th", "", 0, tag("THA ")},
    {"ti", "", 0, tag("TGY ")},
    {"tk", "", 0, tag("TKM ")},
    {"tn", "", 0, tag("TNA ")},
    {"tr", "", kLocaleTurkicCasing, tag("TRK ")},
    {"ts", "", 0, tag("TSG ")},
    {"tt", "", 0, tag("TAT ")},
    {"ug", "", 0, tag("UYG ")},
    {"uk", "", 0, tag("UKR ")},
    {"ur", "", kLocaleRightToLeft, tag("URD ")},
    {"uz", "", 0, tag("UZB ")},
    {"ve", "", 0, tag("VEN ")},
    {"vi", "", 0, tag("VIT ")},
    {"wo", "", 0, tag("WLF ")},
    {"xh", "", 0, tag("XHS ")},
    {"yo", "", 0, tag("YBA ")},
    {"zh", "", 0, tag("ZHS ")},
    {"zh", "CN", 0, tag("ZHS ")},
    {"zh", "HK", 0, tag("ZHS ")},
    {"zh", "MO", 0, tag("ZHS ")},
    {"zh", "TW", 0, tag("ZHT ")},
    {"zu", "", 0, tag("ZUL ")},
};
constexpr int32_t kLocaleRowCount = int32_t(std::size(kLocaleRows));
// Adding or removing a row means changing this number too.
static_assert(kLocaleRowCount == 144);

// Compares without regard to case. The row's text must be null-terminated, since its length is
// found by scanning; an empty text matches only an empty field.
bool sameLetters(std::string_view text, const char* row) {
  const std::string_view name(row);
  if (text.size() != name.size()) return false;
  // The uint8_t casts matter because std::tolower is undefined for negative values other than EOF,
  // which a plain char above 0x7F could produce.
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(uint8_t(text[i])) != std::tolower(uint8_t(name[i]))) return false;
  return true;
}

// Both parts must match in full, so a region that has no row of its own, as in "en" with "US",
// gives row 0 and not the row of "en". The result is never null.
const LocaleRow* findRow(std::string_view language, std::string_view region) {
  for (int32_t i = kLocaleRowCount - 1; i >= 0; --i) {
    const LocaleRow& row = kLocaleRows[i];
    if (sameLetters(language, row.language) && sameLetters(region, row.region)) return &row;
  }
  return &kLocaleRows[0];
}

// The next subtag of a locale identifier, from pos up to a '-' or '_'.
std::string_view nextSubtag(std::string_view locale, size_t& pos) {
  // After the last subtag pos is one past the size, where substr would throw; returning an empty
  // view lets callers keep asking for subtags that are not there. A pos equal to the size is still
  // valid and occurs after a trailing separator, as in "en-".
  if (pos > locale.size()) return {};
  const size_t end = locale.find_first_of("-_", pos);
  const std::string_view subtag =
      locale.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? locale.size() + 1 : end + 1;
  return subtag;
}

}  // namespace

// For "zh-Hant-TW" the subtags read are "zh", "Hant" and "TW", and the script is dropped, leaving
// the row with tag "ZHT ". For "zh-Hant" the read after the script comes back empty, so the plain
// "zh" row is found. An empty identifier matches row 0.
const LocaleRow* UCD_FindLocale(std::string_view locale) {
  size_t pos = 0;
  const std::string_view language = nextSubtag(locale, pos);
  std::string_view subtag = nextSubtag(locale, pos);
  // Length alone decides this; the characters are not checked.
  if (subtag.size() == 4) subtag = nextSubtag(locale, pos);  // a script
  // A three-character region such as the one in "es-419" is kept although no row can hold it, so
  // the search ends at the default row. A subtag of any other length counts as no region:
  // "ca-valencia" finds the row of "ca".
  const std::string_view region = subtag.size() == 2 || subtag.size() == 3 ? subtag : std::string_view();
  return findRow(language, region);
}

// Repeated calls walk a chain that ends: the "zh" "TW" row leads to the "zh" row, that one to the
// default row, and that one to null.
const LocaleRow* UCD_LanguageOnlyLocale(const LocaleRow* row) {
  // The default row is tested first because its region is empty as well; without this test it
  // would return itself and a caller looping until null would never stop.
  if (row == nullptr || row == &kLocaleRows[0]) return nullptr;
  if (row->region[0] == '\0') return &kLocaleRows[0];
  return findRow(row->language, "");
}

// Null gives the same tag as row 0, since 0x64666C74 spells "dflt".
uint32_t UCD_LocaleLanguageTag(const LocaleRow* row) {
  return row == nullptr ? kDefaultLanguageTag : row->tag;
}

// Gives 1 for the "az" and "tr" rows and 0 for the others and for null.
int32_t UCD_LocaleIsTurkic(const LocaleRow* row) {
  return row != nullptr && (row->flags & kLocaleTurkicCasing) != 0;
}

}  // namespace cts
