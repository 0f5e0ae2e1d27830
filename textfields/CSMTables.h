// The CSM tables of the anti-aliased glyph renderer: which inside and
// outside cutoff a glyph of a font, size and text colour gets. A table
// lists rows keyed by size in pixels and colour class; a movie's scripts
// replace tables of their movie's set, and the 49 built-in tables (made
// from csm_tables.txt at build time) stand behind them. The movie also
// carries a forced anti-alias mode and a quality level.
//
// Invariant: tables are never removed from a set, only cleared, and rows
// live as long as their table keeps them, so a font's cached table choice
// stays valid for its movie's life; lookups hand out pointers into tables
// that the caller does not keep past the next script change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/display/DisplayRoles.h"
#include "render/raster/DensityFill.h"

namespace player {
struct CharacterDefinition;
class ScriptPlayer;
}  // namespace player

namespace text {

class CSMSettings;

inline constexpr int32_t kAntiAliasOff = 0;
inline constexpr int32_t kAntiAliasOn = 1;
inline constexpr int32_t kAntiAliasDefault = 999;
inline constexpr int32_t kDarkText = 0;
inline constexpr int32_t kLightText = 1;
// Points to pixels for the built-in rows.
inline constexpr float kPointsToPixels = 1.3333334f;

// One row of a table (seven words); the adjusted pair is filled only in
// the copies computeCSMCutoffs makes.
struct CSMEntry {
  float fontSize = 16.0f;  // pixels
  int32_t colorType = kDarkText;
  float insideCutoff = 0.5f;
  float outsideCutoff = -0.56f;
  float unit = 1.0f;  // always 1.0; compared with the rest
  float adjustedInside = 0.0f;
  float adjustedOutside = 0.0f;

  bool operator==(const CSMEntry&) const = default;
  // The seven words as the density fill keeps them (the colour class as a float).
  render::CSMSettings densitySettings() const;
};

// Where no table row applies.
inline constexpr CSMEntry kDefaultCSMEntry{};

class CSMTable {
 public:
  CSMTable(std::string_view name, int32_t style) : m_fontName(name), m_fontStyle(style) {}
  virtual ~CSMTable() = default;

  const std::string& fontName() const { return m_fontName; }
  int32_t fontStyle() const { return m_fontStyle; }  // 0 regular, 1 bold, 2 italic, 3 bold italic
  const std::vector<std::unique_ptr<CSMEntry>>& entries() const { return m_entries; }
  void append(const CSMEntry& entry) { m_entries.push_back(std::make_unique<CSMEntry>(entry)); }
  void clear() { m_entries.clear(); }

  // The entries of the colour class that bracket the size: lower the
  // largest at or below it (the later of equal sizes), upper the smallest
  // above it (the earlier). Both pointers are in/out: a search goes on
  // from what they hold.
  void findBracket(float size, int32_t colorType, const CSMEntry** lower, const CSMEntry** upper) const;

 private:
  std::string m_fontName;
  int32_t m_fontStyle;
  std::vector<std::unique_ptr<CSMEntry>> m_entries;
};

class CSMTables final : public player::DisplayPart {
 public:
  const std::vector<std::unique_ptr<CSMTable>>& tables() const { return m_tables; }
  // The table of the name (byte-wise, case-sensitive) and style; for a
  // style other than 0, a bold italic table of the name stands in (the last
  // such wins). Null without either.
  const CSMTable* find(std::string_view name, int32_t style) const;
  // The table of exactly that name and style, appended when missing.
  CSMTable* findOrCreate(std::string_view name, int32_t style);
  // Fills the set with the built-in tables once (nothing when it holds one).
  void buildBuiltinTables();

 private:
  std::vector<std::unique_ptr<CSMTable>> m_tables;
};

// The built-in set, built once and never changed: a constant that every
// renderer shares, so that a font's cached choice of a built-in table stays
// valid when the renderer that chose it is destroyed and another made.
const CSMTables& builtinCSMTables();

// The movie's own set, made on first use.
CSMTables& movieCSMTables(player::ScriptPlayer& movie);

// The table for a font character of the movie: DefineFont4 fonts always
// get the built-in "Arial"; others the first of the movie's set and the
// built-in set by name and style, then by name in style 0, then the
// built-in table of the font's class (1 "Arial", 2 "Arial Black", 0
// "Courier New", else "default").
const CSMTable* findTable(const CSMTables& builtin, player::ScriptPlayer* movie, std::string_view name,
                          const player::CharacterDefinition* font);

// The bracketing entries of a size (pixels) and colour class. With an
// object's movie whose override is not 999 only the built-in table of the
// name and style is searched; otherwise the table, then (for an object)
// the built-in table of its name and style.
void lookupCSMEntries(const CSMTables& builtin, const CSMTable* table,
                      const player::ScriptPlayer* objectMovie, float size, int32_t colorType,
                      const CSMEntry** lower, const CSMEntry** upper);
void findBuiltinEntries(const CSMTables& builtin, float size, std::string_view name, int32_t style,
                        int32_t colorType, const CSMEntry** lower, const CSMEntry** upper);

// A copy of the bracketing entries interpolated at the size (or the one
// entry given; the default entry without any), with the adjusted pair
// corrected by the settings' sharpness and thickness.
void computeCSMCutoffs(const CSMSettings& settings, float size, CSMEntry* out, const CSMEntry* lower,
                       const CSMEntry* upper);
// The same from the two values (NaN counts as 0).
void computeCSMCutoffs(float sharpness, float thickness, float size, CSMEntry* out, const CSMEntry* lower,
                       const CSMEntry* upper);

// Forgets the cached table choice of the movie's font of that name and style.
void resetFontTableChoice(player::ScriptPlayer& movie, std::string_view fontName, int32_t style);

// One element of a classic script's table array, as the native read it:
// not an object (skipped), or an object with the variables it has.
struct ClassicCSMElement {
  bool isObject = true;
  std::optional<float> fontSize, insideCutoff, outsideCutoff;
};

// Replaces the movie's table of the name and style by the elements (none:
// the table is left empty). True when rows were read, so that the caller
// invalidates the movie's root display object.
bool setTableFromClassicArray(player::ScriptPlayer& movie, std::string_view fontName, int32_t style,
                              int32_t colorType, std::optional<std::span<const ClassicCSMElement>> table);

// One element of the current class library's array: its three numbers,
// or nothing when it is not a CSMSettings object.
struct CSMSettingsValues {
  float fontSize, insideCutoff, outsideCutoff;
};
// TypeError 2005, "Parameter %1 is of the incorrect type. Should be type
// %2.", with these two arguments, for an element that is not CSMSettings.
inline constexpr int32_t kCSMTableTypeError = 2005;
inline constexpr std::string_view kCSMTableTypeErrorArgs[2] = {"4", "CSMSettings"};
// Replaces the movie's table; false, with nothing changed, when an element
// is not a CSMSettings object (the caller raises kCSMTableTypeError).
bool setAdvancedAntiAliasingTable(player::ScriptPlayer& movie, std::string_view fontName, int32_t style,
                                  int32_t colorType,
                                  std::optional<std::span<const std::optional<CSMSettingsValues>>> settings);

// The quality level: only 3, 4 and 7 are taken; true when it changed (the
// caller invalidates the movie's root display object).
bool setMaxLevel(player::ScriptPlayer& movie, int32_t level);

}  // namespace text
