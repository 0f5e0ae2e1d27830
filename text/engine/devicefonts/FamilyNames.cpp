// The family table, sorted by family name so that a binary search finds a
// row; the columns are regular, bold, italic and bold italic.
#include "text/engine/devicefonts/FamilyNames.h"

#include <algorithm>
#include <iterator>

namespace cts {
namespace {

// Turns a family name with bold and italic flags into a PostScript name by a binary search of a
// constant table. UTF-16 names take the same path: they are narrowed to ASCII, looked up, and a
// hit is widened into the buffer of the mapping the caller passes. A miss hands back the caller's
// own name, and the UTF-16 path knows a miss by that pointer. Each hit overwrites the one buffer,
// so a mapped name must be used or copied before the next lookup on the same mapping.
struct FamilyRow {
  std::string_view family;
  const char* styles[4];  // null: the family has no such style
};

// Keep the rows in ascending order, a prefix before the longer name ("Courier" before "Courier
// New"), or the search misses rows. A PostScript name must also fit the 32-unit mapping buffer, as
// the copy into it is unchecked; the longest here, "TimesNewRomanPS-BoldItalicMT", has 28.
constexpr FamilyRow kFamilies[] = {
    {"American Typewriter", {"AmericanTypewriter", "AmericanTypewriter-Bold", nullptr, nullptr}},
    {"Arial", {"ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "Arial-BoldItalicMT"}},
    {"Arial Hebrew", {"ArialHebrew", "ArialHebrew-Bold", nullptr, nullptr}},
    {"Arial Rounded MT Bold", {"ArialRoundedMTBold", nullptr, nullptr, nullptr}},
    {"Arial Unicode MS", {"ArialUnicodeMS", nullptr, nullptr, nullptr}},
    {"Courier", {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
    {"Courier New",
     {"CourierNewPSMT", "CourierNewPS-BoldMT", "CourierNewPS-ItalicMT", "CourierNewPS-BoldItalicMT"}},
    {"DB LCD Temp", {"DBLCDTempBlack", nullptr, nullptr, nullptr}},
    {"Geeza Pro", {"GeezaPro", "GeezaPro-Bold", nullptr, nullptr}},
    {"Georgia", {"Georgia", "Georgia-Bold", "Georgia-Italic", "Georgia-BoldItalic"}},
    {"Heiti J", {"STHeitiJ-Light", "STHeitiJ-Medium", nullptr, nullptr}},
    {"Heiti K", {"STHeitiK-Light", "STHeitiK-Medium", nullptr, nullptr}},
    {"Heiti SC", {"STHeitiSC-Light", "STHeitiSC-Medium", nullptr, nullptr}},
    {"Heiti TC", {"STHeitiTC-Light", "STHeitiTC-Medium", nullptr, nullptr}},
    {"Helvetica", {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {"Helvetica Neue", {"HelveticaNeue", "HelveticaNeue-Bold", nullptr, nullptr}},
    {"Hiragino Kaku Gothic ProN", {"HiraKakuProN-W3", "HiraKakuProN-W6", nullptr, nullptr}},
    {"Marker Felt", {"MarkerFelt-Thin", "MarkerFelt-Wide", nullptr, nullptr}},
    {"Thonburi", {"Thonburi", "Thonburi-Bold", nullptr, nullptr}},
    {"Times New Roman",
     {"TimesNewRomanPSMT", "TimesNewRomanPS-BoldMT", "TimesNewRomanPS-ItalicMT",
      "TimesNewRomanPS-BoldItalicMT"}},
    {"Trebuchet MS", {"TrebuchetMS", "TrebuchetMS-Bold", "TrebuchetMS-Italic", "Trebuchet-BoldItalic"}},
    {"Verdana", {"Verdana", "Verdana-Bold", "Verdana-Italic", "Verdana-BoldItalic"}},
};
// Checks the number of rows only, not their order.
static_assert(std::size(kFamilies) == 22);

}  // namespace

std::string_view mapFamilyName(std::string_view name, bool bold, bool italic) {
  const FamilyRow* end = std::end(kFamilies);
  const FamilyRow* row = std::lower_bound(
      std::begin(kFamilies), end, name, [](const FamilyRow& r, std::string_view n) { return r.family < n; });
  // The search yields the first row not below the name, which may be another family: "Arial Black"
  // lands on "Arial Hebrew".
  if (row == end || row->family != name) return name;
  // Bold adds 1 and italic adds 2, so the sum follows the column order; both flags give column 3.
  const char* style = row->styles[(bold ? 1 : 0) + (italic ? 2 : 0)];
  return style != nullptr ? std::string_view(style) : name;
}

FontName mapFamilyNameUTF16(FamilyNameMapping& mapping, Status&, const FontName& fontName) {
  // A longer name is refused, not cut, so it cannot match a family by its first units.
  if (fontName.length >= kMappedNameCapacity) return fontName;
  char narrow[kMappedNameCapacity];
  for (uint32_t i = 0; i < fontName.length; ++i) {
    // Tested before the cast, which would keep only the low byte: U+0141 would turn into 'A'.
    if (fontName.name[i] >= 128) return fontName;
    narrow[i] = char(fontName.name[i]);
  }
  const std::string_view given(narrow, fontName.length);
  const std::string_view mapped = mapFamilyName(given, fontName.bold, fontName.italic);
  // Compares pointers, not text: regular "Courier" maps to an equal text, yet that text lies in
  // the table and counts as a hit.
  if (mapped.data() == given.data()) return fontName;
  std::copy(mapped.begin(), mapped.end(), mapping.buffer);
  return FontName{mapping.buffer, uint32_t(mapped.size()), false, false};
}

FamilyNameMapping* newFamilyNameMapping(MemoryServices* services, Status& status) {
  auto* mapping = static_cast<FamilyNameMapping*>(allocateBlock(
      *services, sizeof(FamilyNameMapping), status, failureCode(1, kFamilyNameComponent, kOutOfMemory)));
  if (mapping != nullptr) mapping->services = services;
  return mapping;
}

void freeFamilyNameMapping(FamilyNameMapping* mapping) {
  if (mapping != nullptr) mapping->services->release(mapping->services, mapping);
}

}  // namespace cts
