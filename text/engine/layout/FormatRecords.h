// The character-format records of the text engine: ElementFormatRecord
// (size, colour, baselines, tracking, the typographic choices) and
// FontDescriptionRecord (the font's name, weight, posture, lookup and
// rendering). The script objects of the text classes embed one each and
// the text block reads them directly when it applies a format to
// characters and resolves their font.
//
// Invariants: every string-valued choice is held as a small code (the
// enums below, whose numbers are the script vocabulary's order); the two
// texts (locale, font name) are views of 16-bit units that the record's
// owner keeps alive and never changes while the view is stored; a new
// record holds the values a format has before its script constructor runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace cts {

enum BreakOpportunityCode : int32_t { kBreakAuto, kBreakNone, kBreakAny, kBreakAll };
enum DigitCaseCode : int32_t { kDigitCaseDefault, kDigitCaseLining, kDigitCaseOldStyle };
enum DigitWidthCode : int32_t { kDigitWidthDefault, kDigitWidthProportional, kDigitWidthTabular };
enum LigatureLevelCode : int32_t {
  kLigatureNone,
  kLigatureMinimum,
  kLigatureCommon,
  kLigatureUncommon,
  kLigatureExotic
};
enum KerningCode : int32_t { kKerningOff, kKerningOn, kKerningAuto };
// The rotation codes of the layout core (core/FixedPoint.h) and "auto",
// which only an element format holds.
inline constexpr int32_t kTextRotationAuto = 4;
// The indices of a font's baseline rows.
enum BaselineCode : int32_t {
  kBaselineIdeographicTop,
  kBaselineIdeographicCenter,
  kBaselineIdeographicBottom,
  kBaselineRoman,
  kBaselineAscent,
  kBaselineDescent,
  kBaselineUseDominant,  // alignment baselines only
};
enum TypographicCaseCode : int32_t {
  kCaseDefault,
  kCaseTitle,
  kCaseCaps,
  kCaseSmallCaps,
  kCaseUppercase,
  kCaseLowercase,
  kCaseCapsAndSmallCaps,
};
enum RenderingModeCode : int32_t { kRenderingCff, kRenderingNormal };
enum CffHintingCode : int32_t { kCffHintingNone, kCffHintingHorizontalStem };

struct FontDescriptionRecord {
  std::u16string_view fontName;  // a comma-separated list of names
  uint8_t isBold = 0;
  uint8_t isItalic = 0;
  uint8_t isEmbeddedCFF = 0;  // else a device font
  int32_t renderingMode = kRenderingNormal;
  int32_t cffHinting = kCffHintingHorizontalStem;
};

struct ElementFormatRecord {
  double alpha = 1.0;
  double baselineShift = 0.0;  // pixels
  uint32_t color = 0;          // 0xRRGGBB
  int32_t breakOpportunity = kBreakAuto;
  int32_t digitCase = kDigitCaseDefault;
  int32_t digitWidth = kDigitWidthDefault;
  int32_t ligatureLevel = kLigatureCommon;
  int32_t kerning = kKerningOn;
  int32_t textRotation = 0;
  int32_t dominantBaseline = kBaselineRoman;
  int32_t alignmentBaseline = kBaselineRoman;
  // Inside the font description the format holds; null until one is set.
  const FontDescriptionRecord* fontDescriptionRecord = nullptr;
  std::u16string_view locale;
  double fontSize = 0.0;  // pixels
  double trackingRight = 0.0;
  double trackingLeft = 0.0;
  int32_t typographicCase = kCaseDefault;
};

}  // namespace cts
