// The affinity rules (see the header). Both scans shift each lower-cased
// character into a 32-bit key that holds the last four characters.
#include "services/sql/SqlAffinity.h"

#include <cstdint>

namespace services::sql {
namespace {

// Finds a declared type's affinity in one pass over its characters, then maps an affinity to a
// storage type and to whether its values are converted. Both scans feed shiftAffinityKey and
// compare the rolling key with constants that affinityKey and affinityKey3 pack in the same byte
// order. A scan starts at Numeric, a later match may replace an earlier one, and "int" ends it at
// once. Nothing is kept between calls.
constexpr uint32_t affinityKey(const char (&word)[5]) {
  return uint32_t(uint8_t(word[0])) << 24 | uint32_t(uint8_t(word[1])) << 16 |
         uint32_t(uint8_t(word[2])) << 8 | uint32_t(uint8_t(word[3]));
}
// Compared with the low 24 bits of the rolling key, so whatever character comes before the three
// does not matter.
constexpr uint32_t affinityKey3(const char (&word)[4]) {
  return uint32_t(uint8_t(word[0])) << 16 | uint32_t(uint8_t(word[1])) << 8 | uint32_t(uint8_t(word[2]));
}

uint32_t shiftAffinityKey(uint32_t key, char16_t c) {
  if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  // A character above 0xFF becomes zero because cutting it to a byte could forge a letter: U+0162
  // would turn into 0x62, a "b".
  return key << 8 | uint8_t(c > 0xFF ? 0 : c);
}

}  // namespace

SqlAffinity dialectAffinity(std::u16string_view declaredType) {
  // A column written without a type keeps what it is given, as in the
  // stock engine; the scan's start value is for a type that names nothing.
  if (declaredType.empty()) return SqlAffinity::None;
  SqlAffinity affinity = SqlAffinity::Numeric;
  uint32_t key = 0;
  for (char16_t c : declaredType) {
    key = shiftAffinityKey(key, c);
    const uint32_t last3 = key & 0xFFFFFF;
    // "blob" replaces only Numeric or Real, so "TEXTBLOB" stays Text.
    if (key == affinityKey("blob") && (affinity == SqlAffinity::Numeric || affinity == SqlAffinity::Real)) {
      affinity = SqlAffinity::None;
    } else if (key == affinityKey("char") || key == affinityKey("clob") || key == affinityKey("text")) {
      affinity = SqlAffinity::Text;
    } else if (affinity == SqlAffinity::Numeric &&
               (key == affinityKey("bool") || key == affinityKey("date") || key == affinityKey("doub") ||
                key == affinityKey("floa") || key == affinityKey("real"))) {
      // Reached only from Numeric, so the first of these words wins: "DATEREAL" stays Date.
      affinity = key == affinityKey("bool")   ? SqlAffinity::Boolean
                 : key == affinityKey("date") ? SqlAffinity::Date
                                              : SqlAffinity::Real;
    } else if (last3 == affinityKey3("xml")) {
      // "XMLLIST" passes through here at its third character and becomes XmlList at its fourth,
      // when the key reads "xmll".
      affinity = SqlAffinity::Xml;
    } else if (key == affinityKey("xmll")) {
      affinity = SqlAffinity::XmlList;
    } else if (key == affinityKey("stri")) {
      affinity = SqlAffinity::Text;
    } else if (key == affinityKey("obje")) {
      affinity = SqlAffinity::Object;
    } else if (key == affinityKey("none")) {
      affinity = SqlAffinity::None;
    } else if (last3 == affinityKey3("int")) {
      // Returns at once so that no later word can override it: "INTTEXT" is Integer.
      return SqlAffinity::Integer;
    }
  }
  return affinity;
}

// The same scan with fewer words: "DATE" and "STRING" match nothing here and stay Numeric.
SqlAffinity stockAffinity(std::u16string_view declaredType) {
  if (declaredType.empty()) return SqlAffinity::None;
  SqlAffinity affinity = SqlAffinity::Numeric;
  uint32_t key = 0;
  for (char16_t c : declaredType) {
    key = shiftAffinityKey(key, c);
    if (key == affinityKey("char") || key == affinityKey("clob") || key == affinityKey("text")) {
      affinity = SqlAffinity::Text;
    } else if (key == affinityKey("blob") &&
               (affinity == SqlAffinity::Numeric || affinity == SqlAffinity::Real)) {
      affinity = SqlAffinity::None;
    } else if ((key == affinityKey("real") || key == affinityKey("floa") || key == affinityKey("doub")) &&
               affinity == SqlAffinity::Numeric) {
      affinity = SqlAffinity::Real;
    } else if ((key & 0xFFFFFF) == affinityKey3("int")) {
      return SqlAffinity::Integer;
    }
  }
  return affinity;
}

std::u16string_view stockTypeFor(SqlAffinity affinity) {
  switch (affinity) {
    case SqlAffinity::Text:
      return u"TEXT";
    case SqlAffinity::None:
    case SqlAffinity::Object:
    case SqlAffinity::Xml:
    case SqlAffinity::XmlList:
      return u"BLOB";
    case SqlAffinity::Integer:
      return u"INTEGER";
    case SqlAffinity::Real:
    case SqlAffinity::Date:
      return u"REAL";
    case SqlAffinity::Numeric:
    case SqlAffinity::Boolean:
      // Leaves the switch for the shared return below, which also covers a value outside the
      // enumerators.
      break;
  }
  return u"NUMERIC";
}

bool affinityConvertsValues(SqlAffinity affinity) {
  switch (affinity) {
    case SqlAffinity::Numeric:
    case SqlAffinity::Integer:
    case SqlAffinity::Real:
    case SqlAffinity::Date:
    case SqlAffinity::Boolean:
      return true;
    default:
      return false;
  }
}

}  // namespace services::sql
