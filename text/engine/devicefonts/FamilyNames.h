// The family table of device fonts: common family names, with their bold and
// italic flags, mapped to the PostScript names of the platform's fonts. The
// platform's text output maps narrow names (mapFamilyName); the font cache
// maps UTF-16 names into a buffer of its own (mapFamilyNameUTF16).
//
// Invariant: a name the table does not map comes back unchanged, with its
// flags; a mapped name carries no flags, its style is in the PostScript name.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/core/Status.h"

namespace cts {

// A device font's name and style; the units are not owned.
struct FontName {
  const char16_t* name = nullptr;
  uint32_t length = 0;
  bool bold = false;
  bool italic = false;

  std::u16string_view units() const { return {name, length}; }
};

// Receives the mapped names of one font cache.
inline constexpr uint32_t kMappedNameCapacity = 32;
struct FamilyNameMapping {
  MemoryServices* services;
  char16_t buffer[kMappedNameCapacity];
};

// The PostScript name of the family's style, or name itself when the family
// is not in the table or has no such style.
std::string_view mapFamilyName(std::string_view name, bool bold, bool italic);

// Names shorter than 32 units, all of them ASCII, are looked up; a hit
// answers the mapping's buffer with the PostScript name and no flags.
// Anything else answers fontName unchanged.
FontName mapFamilyNameUTF16(FamilyNameMapping& mapping, Status& status, const FontName& fontName);

FamilyNameMapping* newFamilyNameMapping(MemoryServices* services, Status& status);
void freeFamilyNameMapping(FamilyNameMapping* mapping);

}  // namespace cts
