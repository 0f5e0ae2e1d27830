// The paragraph format's copy, equality, per-line margins and tab stops.
#include "textfields/EParaFormat.h"

#include <algorithm>
#include <cstring>

namespace text {

// Holds one paragraph's settings as plain values plus two margin arrays indexed by field line, and
// answers which margin applies to a given line. Writing a line's margin first passes through a
// growth step that lengthens both arrays together, so one count serves for both. Reading grows
// nothing: a line past the arrays gets the paragraph's own margin. Tab stops are replaced as a
// whole, from numbers or from comma-separated text, and can be written back as such text.
EParaFormat& EParaFormat::operator=(const EParaFormat& other) {
  if (this == &other) return *this;
  align = other.align;
  leftMargin = other.leftMargin;
  rightMargin = other.rightMargin;
  lineLeftMargins = other.lineLeftMargins;
  lineRightMargins = other.lineRightMargins;
  indent = other.indent;
  leading = other.leading;
  blockIndent = other.blockIndent;
  bullet = other.bullet;
  tabStops = other.tabStops;
  return *this;
}

// The margin arrays are compared with their lengths, so one zero entry and eleven zero entries
// count as different formats.
bool EParaFormat::operator==(const EParaFormat& other) const {
  return lineLeftMargins == other.lineLeftMargins && lineRightMargins == other.lineRightMargins &&
         leftMargin == other.leftMargin && rightMargin == other.rightMargin && align == other.align &&
         indent == other.indent && blockIndent == other.blockIndent && bullet == other.bullet &&
         tabStops == other.tabStops && leading == other.leading;
}

void EParaFormat::reset() {
  align = kAlignLeft;
  leftMargin = rightMargin = 0;
  resizeLineMargins(1);
  indent = leading = blockIndent = 0;
  bullet = false;
  clearTabStops();
}

// Scans the entries instead of their count, so arrays that grew but hold zeros still pass.
bool EParaFormat::isPlain() const {
  const auto zero = [](uint16_t v) { return v == 0; };
  return std::all_of(lineLeftMargins.begin(), lineLeftMargins.end(), zero) &&
         std::all_of(lineRightMargins.begin(), lineRightMargins.end(), zero) && leftMargin == 0 &&
         rightMargin == 0 && indent == 0 && leading == 0 && blockIndent == 0 && tabStops.empty();
}

namespace {

// A negative line, a line past the end and a zero entry all give the paragraph's margin. With
// margin 100, an entry of 400 gives 400 and an entry of 50 gives 100.
int32_t marginOfLine(const std::vector<uint16_t>& entries, int32_t line, int32_t margin) {
  if (line < 0 || size_t(line) >= entries.size() || entries[size_t(line)] == 0) return margin;
  return std::max<int32_t>(entries[size_t(line)], margin);
}

}  // namespace

int32_t EParaFormat::lineLeftMargin(int32_t line) const {
  return marginOfLine(lineLeftMargins, line, leftMargin);
}
int32_t EParaFormat::lineRightMargin(int32_t line) const {
  return marginOfLine(lineRightMargins, line, rightMargin);
}

void EParaFormat::growLineMargins(int32_t line) {
  const int32_t count = int32_t(lineMarginCount());
  if (line < count) return;
  const size_t grown = size_t(std::max(count + 10, line + 11));
  lineLeftMargins.resize(grown, 0);
  lineRightMargins.resize(grown, 0);
}

void EParaFormat::setLineLeftMargin(int32_t line, uint16_t value) {
  if (line < 0) return;
  growLineMargins(line);
  lineLeftMargins[size_t(line)] = value;
}

void EParaFormat::setLineRightMargin(int32_t line, uint16_t value) {
  if (line < 0) return;
  growLineMargins(line);
  lineRightMargins[size_t(line)] = value;
}

void EParaFormat::resizeLineMargins(int32_t n) {
  const size_t size = size_t(std::max(n, 0));
  lineLeftMargins.assign(size, 0);
  lineRightMargins.assign(size, 0);
}

void EParaFormat::setTabStops(const int32_t* values, int32_t count) {
  clearTabStops();
  if (values && count > 0) tabStops.assign(values, values + count);
}

void EParaFormat::setTabStopsFromText(const char* text) {
  clearTabStops();
  if (!text || !*text) return;
  // One zero entry per field is made up front, so the index stepped at each comma stays inside the
  // list and a field without digits reads as 0: "10,,20" gives 10, 0, 20.
  tabStops.assign(size_t(std::count(text, text + std::strlen(text), ',')) + 1, 0);
  size_t entry = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ',') {
      ++entry;
    } else if (*p >= '0' && *p <= '9') {
      // Wrapping as the stored 32-bit value does on long digit runs.
      tabStops[entry] = int32_t(uint32_t(tabStops[entry]) * 10u + uint32_t(*p - '0'));
    }
  }
}

void EParaFormat::appendTabStopsText(player::PlumoString* out) const {
  for (size_t i = 0; i < tabStops.size(); ++i) {
    if (i) out->appendChar(',');
    out->appendInt(tabStops[i], 10);
  }
}

}  // namespace text
