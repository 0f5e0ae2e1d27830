// EParaFormat: the paragraph format of the text-field engine (alignment,
// margins, indent, leading, block indent, bullet, tab stops) with the
// per-line margin arrays that floating images widen, indexed by the field's
// line index.
//
// Invariant: both per-line margin arrays always have lineMarginCount
// entries. Copy and comparison ignore extraText.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "player/util/PlumoString.h"

namespace text {

enum EParaAlign : int32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2, kAlignJustify = 3 };

class EParaFormat {
 public:
  EParaFormat() { reset(); }
  EParaFormat(const EParaFormat& other) { *this = other; }
  EParaFormat& operator=(const EParaFormat& other);
  bool operator==(const EParaFormat& other) const;

  // Left alignment, no margins, indent, leading, block indent, bullet or
  // tab stops; one zero per-line margin entry.
  void reset();
  // No per-line margin, margin, indent, leading, block indent or tab stop
  // (alignment and bullet not looked at).
  bool isPlain() const;

  // The larger of the line's non-zero entry and the paragraph's margin.
  int32_t lineLeftMargin(int32_t line) const;
  int32_t lineRightMargin(int32_t line) const;
  // The arrays grow by at least ten entries to reach the line first.
  void setLineLeftMargin(int32_t line, uint16_t value);
  void setLineRightMargin(int32_t line, uint16_t value);
  // n zero entries in both arrays.
  void resizeLineMargins(int32_t n);
  uint32_t lineMarginCount() const { return uint32_t(lineLeftMargins.size()); }

  void clearTabStops() { tabStops.clear(); }
  void setTabStops(const int32_t* values, int32_t count);
  // One stop a comma-separated field: its decimal digits, every other
  // character skipped ("10, 20,x3" is 10, 20, 3); an empty text none.
  void setTabStopsFromText(const char* text);
  // The stops as "a,b,c"; nothing without stops.
  void appendTabStopsText(player::PlumoString* out) const;
  int32_t tabStopCount() const { return int32_t(tabStops.size()); }
  // Same count and values (two empty lists are equal).
  static bool tabStopsEqual(std::span<const int32_t> a, std::span<const int32_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  std::vector<int32_t> tabStops;  // pixels, as stored
  int32_t align = kAlignLeft;
  std::vector<uint16_t> lineLeftMargins;   // twips by field line, 0: none
  std::vector<uint16_t> lineRightMargins;  // twips by field line, 0: none
  int32_t leftMargin = 0;                  // twips
  int32_t rightMargin = 0;
  int32_t indent = 0;
  int32_t leading = 0;  // may be negative
  int32_t blockIndent = 0;
  bool bullet = false;
  player::PlumoString extraText;

 private:
  void growLineMargins(int32_t line);
};

}  // namespace text
