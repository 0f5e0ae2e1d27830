// The CSM tables and their lookups (see the header).
#include "textfields/CSMTables.h"

#include <algorithm>
#include <cmath>

#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/CSMSettings.h"

namespace text {

namespace {

// A built-in row as stored: size in points, colour class, outside cutoff
// first, inside cutoff, 1.0.
struct BuiltinCSMRow {
  float size;
  int32_t colorType;
  float outside, inside, unit;
};
struct BuiltinCSMTable {
  // The rows end at the first one whose size is not above 0, and the list of tables ends at a null
  // name; buildBuiltinTables relies on both.
  const BuiltinCSMRow* rows;
  const char* name;
  int32_t style;
};

#include "textfields/CSMBuiltinTables.inc"

constexpr int32_t kBoldItalic = 3;

// std::clamp hands a NaN back unchanged, because both of its comparisons fail, so
// computeCSMCutoffs has to replace NaN before it clamps.
float zeroForNaN(float v) { return std::isnan(v) ? 0.0f : v; }

}  // namespace

render::CSMSettings CSMEntry::densitySettings() const {
  // The values are matched to the target by position alone, so this order must follow the one the
  // density fill expects.
  return {{fontSize, float(colorType), insideCutoff, outsideCutoff, unit, adjustedInside, adjustedOutside}};
}

void CSMTable::findBracket(float size, int32_t colorType, const CSMEntry** lower,
                           const CSMEntry** upper) const {
  // Every row is visited, so a table needs no sorting and scripts may append sizes in any order.
  for (const auto& owned : m_entries) {
    const CSMEntry* entry = owned.get();
    if (entry->colorType != colorType) continue;
    if (entry->fontSize <= size) {
      // With rows 10, 12, 12, 16 and size 12, lower ends at the second 12 and upper at 16. An
      // exact size thus lands in lower, never in upper.
      if (!*lower || entry->fontSize >= (*lower)->fontSize) *lower = entry;
    } else if (!*upper || entry->fontSize < (*upper)->fontSize) {
      *upper = entry;
    }
  }
}

const CSMTable* CSMTables::find(std::string_view name, int32_t style) const {
  const CSMTable* standIn = nullptr;
  for (const auto& table : m_tables) {
    if (table->fontName() != name) continue;
    if (table->fontStyle() == style) return table.get();
    if (style != 0 && table->fontStyle() == kBoldItalic) standIn = table.get();
  }
  return standIn;
}

CSMTable* CSMTables::findOrCreate(std::string_view name, int32_t style) {
  for (const auto& table : m_tables) {
    if (table->fontName() == name && table->fontStyle() == style) return table.get();
  }
  m_tables.push_back(std::make_unique<CSMTable>(name, style));
  return m_tables.back().get();
}

void CSMTables::buildBuiltinTables() {
  if (!m_tables.empty()) return;
  for (const BuiltinCSMTable* t = kBuiltinCSMTables; t->name; ++t) {
    m_tables.push_back(std::make_unique<CSMTable>(t->name, t->style));
    for (const BuiltinCSMRow* row = t->rows; row->size > 0; ++row) {
      CSMEntry entry;
      // Rows are looked up in pixels, so a stored 12 points becomes 16.
      entry.fontSize = row->size * kPointsToPixels;
      entry.colorType = row->colorType;
      entry.insideCutoff = row->inside;
      entry.outsideCutoff = row->outside;
      entry.unit = row->unit;
      m_tables.back()->append(entry);
    }
  }
}

const CSMTables& builtinCSMTables() {
  // The language runs this initialiser once, even when several threads arrive together. The set is
  // handed over without copying its tables, which stay at their addresses.
  static const CSMTables builtin = [] {
    CSMTables set;
    set.buildBuiltinTables();
    return set;
  }();
  return builtin;
}

CSMTables& movieCSMTables(player::ScriptPlayer& movie) {
  if (!movie.csmTables) movie.csmTables = std::make_unique<CSMTables>();
  // The cast holds only as long as whatever is stored in csmTables is a CSMTables.
  return static_cast<CSMTables&>(*movie.csmTables);
}

const CSMTable* findTable(const CSMTables& builtin, player::ScriptPlayer* movie, std::string_view name,
                          const player::CharacterDefinition* font) {
  if (font->tagCode == player::kDefineFont4Tag) return builtin.find("Arial", 0);
  const CSMTables* own = movie ? &movieCSMTables(*movie) : nullptr;
  const int32_t style = font->kindData.font.fontFlags & 3;
  // Style is the outer choice and the set the inner one: a built-in bold table is preferred to the
  // movie's own regular table of the same name. For style 0 the second pass merely repeats the
  // first.
  for (const int32_t s : {style, 0}) {
    if (own) {
      if (const CSMTable* table = own->find(name, s)) return table;
    }
    if (const CSMTable* table = builtin.find(name, s)) return table;
  }
  switch (font->kindData.font.csmTableHint) {
    case 1:
      return builtin.find("Arial", 0);
    case 2:
      return builtin.find("Arial Black", 0);
    case 0:
      return builtin.find("Courier New", 0);
    default:
      return builtin.find("default", 0);
  }
}

void findBuiltinEntries(const CSMTables& builtin, float size, std::string_view name, int32_t style,
                        int32_t colorType, const CSMEntry** lower, const CSMEntry** upper) {
  if (const CSMTable* table = builtin.find(name, style)) table->findBracket(size, colorType, lower, upper);
}

void lookupCSMEntries(const CSMTables& builtin, const CSMTable* table,
                      const player::ScriptPlayer* objectMovie, float size, int32_t colorType,
                      const CSMEntry** lower, const CSMEntry** upper) {
  *lower = *upper = nullptr;
  if (!table) return;
  // Under an override the given table supplies only its name and style. Its rows are ignored, and
  // there is no fallback if the built-in set has nothing.
  if (objectMovie && objectMovie->antiAliasOverride != kAntiAliasDefault) {
    findBuiltinEntries(builtin, size, table->fontName(), table->fontStyle(), colorType, lower, upper);
    return;
  }
  table->findBracket(size, colorType, lower, upper);
  // One row of the colour class on either side is enough to keep the built-in table out, so rows
  // of the two tables are never mixed in one bracket.
  if (!*lower && !*upper && objectMovie) {
    findBuiltinEntries(builtin, size, table->fontName(), table->fontStyle(), colorType, lower, upper);
  }
}

void computeCSMCutoffs(float sharpness, float thickness, float size, CSMEntry* out, const CSMEntry* lower,
                       const CSMEntry* upper) {
  float inside = 0, outside = 0;
  if (lower && upper) {
    *out = *lower;
    // findBracket gives lower <= size < upper, which keeps the divisor above 0. With rows at 16
    // and 20 and size 17, t is 0.25, and inside cutoffs 0.4 and 0.6 give 0.45.
    const float t = (size - lower->fontSize) / (upper->fontSize - lower->fontSize);
    inside = lower->insideCutoff + (upper->insideCutoff - lower->insideCutoff) * t;
    outside = lower->outsideCutoff + (upper->outsideCutoff - lower->outsideCutoff) * t;
  } else {
    *out = lower ? *lower : upper ? *upper : kDefaultCSMEntry;
    inside = out->insideCutoff;
    outside = out->outsideCutoff;
  }
  // Sharpness takes effect up to 400 either way and thickness up to 200; larger values act like
  // those limits.
  const float s = std::clamp(zeroForNaN(sharpness) / 10000.0f, -0.04f, 0.04f);
  const float k = std::clamp(zeroForNaN(thickness) / 10000.0f, -0.02f, 0.02f);
  // Thickness shifts both cutoffs the same way, sharpness shifts them in opposite ways. Sharpness
  // 100 and thickness 50 at size 20 give s = 0.01 and k = 0.005, so inside drops by 0.2 and
  // outside stays put.
  out->adjustedInside = inside + (-0.5f * s - k) * size;
  out->adjustedOutside = outside + (0.5f * s - k) * size;
}

void computeCSMCutoffs(const CSMSettings& settings, float size, CSMEntry* out, const CSMEntry* lower,
                       const CSMEntry* upper) {
  computeCSMCutoffs(settings.sharpness, settings.thickness, size, out, lower, upper);
}

void resetFontTableChoice(player::ScriptPlayer& movie, std::string_view fontName, int32_t style) {
  // A string_view need not end in a zero byte, and the lookups below take C strings.
  const std::string name(fontName);
  player::CharacterDefinition* font = movie.findExportedCharacter(name.c_str());
  const uint32_t code = style == 1 || style == 2 || style == 3 ? uint32_t(style) : 0u;
  if (!font) font = player::findFontCharacter(&movie, name.c_str(), code, false, false);
  if (!font) font = player::findFontCharacter(&movie, name.c_str(), code | 0x40, false, false);
  // An exported name can belong to a character that is not a font, so the kind is tested before
  // the font data is touched.
  if (font && font->kind == player::kFontCharacter) font->kindData.font.csmTable = nullptr;
}

bool setTableFromClassicArray(player::ScriptPlayer& movie, std::string_view fontName, int32_t style,
                              int32_t colorType, std::optional<std::span<const ClassicCSMElement>> elements) {
  if (movie.movieVersion() > 8) resetFontTableChoice(movie, fontName, style);
  CSMTable* table = movieCSMTables(movie).findOrCreate(fontName, style);
  // The table is emptied, not removed, so a cached pointer to it stays good. findTable still finds
  // the empty table, and lookupCSMEntries then falls back to the built-in one of the same name and
  // style. Rows of both colour classes go.
  table->clear();
  if (!elements) return false;
  for (const ClassicCSMElement& element : *elements) {
    if (!element.isObject) continue;
    CSMEntry entry;
    // A variable the script left out keeps the default row's value: size 16, inside 0.5, outside
    // -0.56.
    if (element.fontSize) entry.fontSize = *element.fontSize;
    if (element.insideCutoff) entry.insideCutoff = *element.insideCutoff;
    if (element.outsideCutoff) entry.outsideCutoff = *element.outsideCutoff;
    entry.colorType = colorType;
    table->append(entry);
  }
  return true;
}

bool setAdvancedAntiAliasingTable(player::ScriptPlayer& movie, std::string_view fontName, int32_t style,
                                  int32_t colorType,
                                  std::optional<std::span<const std::optional<CSMSettingsValues>>> settings) {
  resetFontTableChoice(movie, fontName, style);
  if (settings) {
    // All elements are checked before the table is cleared, so a bad one at the end cannot leave
    // it half filled. The loop below may then dereference each element unchecked.
    for (const auto& element : *settings) {
      if (!element) return false;
    }
  }
  CSMTable* table = movieCSMTables(movie).findOrCreate(fontName, style);
  table->clear();
  // A missing array is a valid way to empty the table here, while setTableFromClassicArray returns
  // false for it.
  if (!settings) return true;
  for (const auto& element : *settings) {
    CSMEntry entry;
    entry.fontSize = element->fontSize;
    entry.insideCutoff = element->insideCutoff;
    entry.outsideCutoff = element->outsideCutoff;
    entry.colorType = colorType;
    table->append(entry);
  }
  return true;
}

bool setMaxLevel(player::ScriptPlayer& movie, int32_t level) {
  // Setting the current level again returns false, which spares the caller a needless redraw.
  if (level == movie.maxLevel || (level != 3 && level != 4 && level != 7)) return false;
  movie.maxLevel = level;
  return true;
}

}  // namespace text
