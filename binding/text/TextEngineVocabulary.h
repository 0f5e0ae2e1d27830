// The words the text engine's value objects accept for their string
// properties, each with the code the record stores: one table a property,
// in code order, shared by the setters, the getters and the tests. Every
// word is one of the player's constant strings, so the interned argument
// and the getter's result are those strings.
//
// Invariant: a table's numbers are the codes of text/engine's format
// records and justifier records; a getter answers null for a code outside
// its table (no setter stores one).
#pragma once

#include <cstdint>
#include <span>

#include "binding/core/PlayerToplevel.h"

namespace velmora {

inline constexpr EnumName kBreakOpportunityWords[] = {{"auto", 0}, {"none", 1}, {"any", 2}, {"all", 3}};
inline constexpr EnumName kDigitCaseWords[] = {{"default", 0}, {"lining", 1}, {"oldStyle", 2}};
inline constexpr EnumName kDigitWidthWords[] = {{"default", 0}, {"proportional", 1}, {"tabular", 2}};
inline constexpr EnumName kLigatureLevelWords[] = {
    {"none", 0}, {"minimum", 1}, {"common", 2}, {"uncommon", 3}, {"exotic", 4}};
inline constexpr EnumName kKerningWords[] = {{"off", 0}, {"on", 1}, {"auto", 2}};
// Content elements take the first four; element formats also "auto".
inline constexpr EnumName kFormatRotationWords[] = {
    {"rotate0", 0}, {"rotate270", 1}, {"rotate180", 2}, {"rotate90", 3}, {"auto", 4}};
inline constexpr std::span<const EnumName> kElementRotationWords{kFormatRotationWords, 4};
inline constexpr EnumName kDominantBaselineWords[] = {
    {"ideographicTop", 0}, {"ideographicCenter", 1}, {"ideographicBottom", 2}, {"roman", 3}, {"ascent", 4},
    {"descent", 5}};
inline constexpr EnumName kAlignmentBaselineWords[] = {
    {"ideographicTop", 0}, {"ideographicCenter", 1}, {"ideographicBottom", 2},  {"roman", 3},
    {"ascent", 4},         {"descent", 5},           {"useDominantBaseline", 6}};
inline constexpr EnumName kTypographicCaseWords[] = {
    {"default", 0},   {"title", 1},           {"caps", 2}, {"smallCaps", 3}, {"uppercase", 4},
    {"lowercase", 5}, {"capsAndSmallCaps", 6}};
inline constexpr EnumName kRenderingModeWords[] = {{"cff", 0}, {"normal", 1}};
inline constexpr EnumName kCffHintingWords[] = {{"none", 0}, {"horizontalStem", 1}};
// The font description's three Booleans.
inline constexpr EnumName kFontWeightWords[] = {{"normal", 0}, {"bold", 1}};
inline constexpr EnumName kFontPostureWords[] = {{"normal", 0}, {"italic", 1}};
inline constexpr EnumName kFontLookupWords[] = {{"device", 0}, {"embeddedCFF", 1}};
// The justifiers.
inline constexpr EnumName kLineJustificationWords[] = {
    {"unjustified", 0}, {"allButLast", 1}, {"allIncludingLast", 2}};
inline constexpr EnumName kJustificationStyleWords[] = {
    {"pushInKinsoku", 0}, {"pushOutOnly", 1}, {"prioritizeLeastAdjustment", 2}};

// A property and its words, for the tables of tests and checks.
struct VocabularyProperty {
  const char* property;
  std::span<const EnumName> words;
};

inline constexpr VocabularyProperty kElementFormatVocabulary[] = {
    {"alignmentBaseline", kAlignmentBaselineWords},
    {"breakOpportunity", kBreakOpportunityWords},
    {"digitCase", kDigitCaseWords},
    {"digitWidth", kDigitWidthWords},
    {"dominantBaseline", kDominantBaselineWords},
    {"kerning", kKerningWords},
    {"ligatureLevel", kLigatureLevelWords},
    {"textRotation", kFormatRotationWords},
    {"typographicCase", kTypographicCaseWords},
};
inline constexpr VocabularyProperty kFontDescriptionVocabulary[] = {
    {"fontWeight", kFontWeightWords}, {"fontPosture", kFontPostureWords},
    {"fontLookup", kFontLookupWords}, {"renderingMode", kRenderingModeWords},
    {"cffHinting", kCffHintingWords},
};

// The top level of a text-engine object, which raises its errors.
inline PlayerToplevel* playerToplevelOf(ScriptObject* object) {
  return static_cast<PlayerToplevel*>(object->toplevel());
}

// The constant string of the code's word; null outside the table.
String* vocabularyWord(AvmCore* core, std::span<const EnumName> words, int32_t code);

}  // namespace velmora
