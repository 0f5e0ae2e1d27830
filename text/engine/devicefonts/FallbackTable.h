// The font fallback table: for a cluster its element's font cannot map,
// shaping asks for other fonts in order. Fonts are listed per script (codes
// 0 to 77) and per Unicode block class (0 to 96), each list per locale; a
// lookup walks from the text's locale up through its parents to the root
// locale, in the script list first and the block list second.
//
// Invariant: a table never owns the units of its names; the names of
// installLocaleFonts are static, others are released through the releaseName
// given to freeFallbackTable.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/fonts/UnicodeData.h"

namespace cts {

inline constexpr uint32_t kFallbackScriptCount = 78;
inline constexpr uint32_t kFallbackBlockCount = 97;

struct FallbackName {
  const char16_t* name;
  uint32_t length;
};

struct FallbackNameEntry {
  FallbackName name;
  FallbackNameEntry* next;
};

struct FallbackNode {
  const LocaleRow* locale;
  FallbackNameEntry* names;  // in the order added
  FallbackNode* next;
};

// Looks a font up by name, regular weight and posture; the core services are
// the resolver, over their font cache.
struct FontResolver {
  ZVS_FCM_Font_* (*fontLookup)(FontResolver* resolver, uint32_t unused, Status& status,
                               const FallbackName& name);
  FontCache* resolverCache;
};

struct FallbackTable {
  Status status;  // the first failure of an addition
  MemoryServices* services;
  FontResolver* resolver;
  FallbackNode* scripts[kFallbackScriptCount];
  FallbackNode* blocks[kFallbackBlockCount];
};

struct FallbackIterator {
  MemoryServices* services;
  Status* status;
  FallbackTable* table;
  uint32_t selector;  // a script code, kFallbackScriptCount once in the block list
  uint32_t blockClass;
  FallbackNameEntry* pending;
  const LocaleRow* startLocale;
  const LocaleRow* currentLocale;  // null once the root has been passed
};

// The block class of a code point (0 to 96; every code point has one).
uint32_t fallbackBlockClass(uint32_t codePoint);
// The locale record a fallback list is keyed by: "zh_TW", "ja", "" the root.
const LocaleRow* fallbackLocale(std::string_view locale);

// The font cache is the resolver's; null with kind 1 (component 0x36).
FallbackTable* newFallbackTable(MemoryServices* services, Status& status, FontResolver* resolver);
// Script codes above 77 and block classes above 96 are ignored.
void addScriptFont(FallbackTable* table, uint32_t script, const LocaleRow* locale, FallbackName name);
void addBlockFont(FallbackTable* table, uint32_t blockClass, const LocaleRow* locale, FallbackName name);
// The built-in CJK, Thai and general lists.
void installLocaleFonts(FallbackTable* table);
void freeFallbackTable(FallbackTable* table, void (*releaseName)(FallbackName name) = nullptr);

// An iterator over the fonts for a cluster of that script whose first
// character is character; null with kind 1 in status.
FallbackIterator* newFallbackIterator(FallbackTable* table, uint32_t script, uint32_t character,
                                      const LocaleRow* locale, Status& status);
// Whether a name is still to come.
bool hasFallbackFont(FallbackIterator* iterator);
// The next name's font; null when the name has no device font (the caller
// asks hasFallbackFont and moves on) or when the names are used up.
ZVS_FCM_Font_* nextFallbackFont(FallbackIterator* iterator);
void freeFallbackIterator(FallbackIterator* iterator);

}  // namespace cts
