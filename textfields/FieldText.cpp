// The field's text storage: positions to (line, offset) and back, reading
// text, ranges and format runs, changing lines, and the format pools.
#include "textfields/FieldText.h"

#include <algorithm>

namespace text {

namespace {

// The most line slots insertLine adds in one growth step.
constexpr int32_t kLineGrowthLimit = 256;

}  // namespace

// --- positions ---

void FieldText::posToLine(int32_t pos, int32_t* line, int32_t* offset) const {
  *line = 0;
  *offset = 0;
  if (m_lines.empty()) return;
  // The first line that ends after pos, walked to from the nearer end of
  // the text: text added at its end (typing, a paste, an HTML parse) finds
  // its line at once however many lines come before.
  if (pos >= m_length / 2) {
    if (pos >= m_length) return posAfterText(line, offset);
    size_t i = m_lines.size() - 1;
    int32_t start = m_length - m_lines[i]->length;
    while (i > 0 && start > pos) start -= m_lines[--i]->length;
    *line = int32_t(i);
    *offset = pos - start;
    return;
  }
  int32_t start = 0;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const int32_t end = start + m_lines[i]->length;
    if (end > pos) {
      *line = int32_t(i);
      *offset = pos - start;
      return;
    }
    start = end;
  }
  posAfterText(line, offset);
}

void FieldText::posAfterText(int32_t* line, int32_t* offset) const {
  // At or past the end: after the last line's break, a line of its own.
  const ELine& last = *m_lines.back();
  *line = int32_t(m_lines.size()) - 1;
  *offset = last.length;
  if (last.endsWithBreak()) {
    ++*line;
    *offset = 0;
  }
}

int32_t FieldText::lineStartPos(int32_t line) const {
  if (line < 0 || line >= lineCount()) return -1;
  if (line >= lineCount() / 2) {
    int32_t start = m_length;
    for (int32_t i = lineCount() - 1; i >= line; --i) start -= m_lines[size_t(i)]->length;
    return start;
  }
  int32_t start = 0;
  for (int32_t i = 0; i < line; ++i) start += m_lines[size_t(i)]->length;
  return start;
}

int32_t FieldText::linePosToPos(int32_t line, int32_t column) const {
  if (line < 0) return 0;
  if (line >= lineCount()) return m_length;
  const ELine& l = *m_lines[size_t(line)];
  // A column stops before the line's break: in a line of 5 that ends in one, column 9 becomes 4.
  // Otherwise the position would belong to the next line.
  const int32_t limit = l.endsWithBreak() ? l.length - 1 : l.length;
  return lineStartPos(line) + std::clamp(column, 0, limit);
}

int32_t FieldText::lineLength(int32_t line) const {
  return line >= 0 && line < lineCount() ? m_lines[size_t(line)]->length : 0;
}

int32_t FieldText::lineIndexOfPos(int32_t pos) const {
  // The position just after the text has no line here and gives -1, whereas posToLine answers it.
  if (pos < 0 || pos >= m_length) return -1;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  return line;
}

// On false, out is left as it was; copyChars relies on that to keep its default character.
bool FieldText::charAt(int32_t pos, EChar* out) const {
  if (pos < 0 || pos >= m_length) return false;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  if (line >= lineCount() || offset >= m_lines[size_t(line)]->length) return false;
  *out = m_lines[size_t(line)]->chars[size_t(offset)];
  return true;
}

char16_t FieldText::charCodeAt(int32_t pos) const {
  EChar c;
  // 0 stands for a position outside the text.
  return charAt(pos, &c) ? c.code : 0;
}

int32_t FieldText::paragraphStart(int32_t pos) const {
  if (pos < 0 || pos > m_length) return -1;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  // After a closing break posToLine names a line past the last one, so the end of such a text has
  // no paragraph and gives -1.
  if (line >= lineCount()) return -1;
  while (line > 0) {
    const ELine& previous = *m_lines[size_t(line - 1)];
    // A paragraph may be wrapped over several lines. The walk back goes on while the line before
    // has characters and no closing break, so a position in the third wrapped line still gives the
    // first line's start.
    if (previous.length == 0 || previous.endsWithBreak()) break;
    --line;
  }
  return lineStartPos(line);
}

int32_t FieldText::paragraphEnd(int32_t pos) const {
  if (pos < 0 || pos > m_length) return -1;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  if (line >= lineCount()) return -1;
  for (int32_t i = line; i < lineCount(); ++i) {
    const ELine& l = *m_lines[size_t(i)];
    if (l.length == 0) return lineStartPos(i);
    // The result is the position of the break itself, not the one after it. A last paragraph
    // without a break ends at the text's length.
    if (l.endsWithBreak()) return lineStartPos(i) + l.length - 1;
  }
  return m_length;
}

int32_t FieldText::paragraphLength(int32_t pos) const {
  if (pos < 0 || pos > m_length) return -1;
  const int32_t start = paragraphStart(pos);
  if (start == -1) return -1;
  // The break counts in the length. For "ab", a break and "cd", position 1 steps to 3, where
  // another paragraph starts, and gives 3 - 0 = 3; position 3 runs to the text's end and gives 5 -
  // 3 = 2.
  int32_t next = pos + 1;
  while (next < m_length && paragraphStart(next) == start) ++next;
  return std::min(next, m_length) - start;
}

// --- reading ---

std::vector<EChar> FieldText::copyChars(int32_t start, int32_t end) const {
  std::vector<EChar> out;
  // An empty or reversed range gives an empty vector, without even the closing element.
  if (end - start < 1) return out;
  out.reserve(size_t(end - start) + 1);
  for (int32_t pos = start; pos < end; ++pos) {
    EChar c{};
    charAt(pos, &c);
    out.push_back(c);
  }
  // One default character closes the copy, so a range of n gives n + 1 elements. Positions outside
  // the text are filled with defaults too, which keeps that count.
  out.push_back(EChar{});
  return out;
}

template <class Each>
void FieldText::forEachChar(int32_t start, int32_t end, Each each) const {
  // Clamping lets callers pass INT32_MAX for "to the end". The start is located once and the lines
  // are then walked in order, so a long range does not search for each position anew.
  start = std::max(start, 0);
  end = std::min(end, m_length);
  if (start >= end) return;
  int32_t line, offset;
  posToLine(start, &line, &offset);
  for (int32_t pos = start; pos < end && line < lineCount(); ++line, offset = 0) {
    const ELine& l = *m_lines[size_t(line)];
    for (; offset < l.length && pos < end; ++offset, ++pos) each(l.chars[size_t(offset)]);
  }
}

std::u16string FieldText::getText16(int32_t start, int32_t end, const char* lineBreak) const {
  std::u16string out;
  forEachChar(start, end, [&](const EChar& c) {
    // Code 13 is dropped, so the result can be shorter than end - start and its indexes need not
    // match text positions.
    if (c.code == 13) return;
    // Only the first byte of lineBreak is used, and it is sign-extended: 0xE9 becomes 0xFFE9.
    if (c.code == 10 && lineBreak) out.push_back(char16_t(int16_t(static_cast<signed char>(lineBreak[0]))));
    else out.push_back(c.code);
  });
  return out;
}

std::string FieldText::getTextBytes(int32_t start, int32_t end, const char* lineBreak, bool utf8) const {
  // Null keeps the LFs in the units, as the loop below splits on them. Here the whole lineBreak
  // string replaces each one, unlike in getText16.
  const std::u16string units = getText16(start, end, nullptr);
  const std::string breakText = lineBreak ? lineBreak : "\r";
  std::string out;
  size_t from = 0;
  // Runs between LFs convert whole, so a pair is never cut.
  for (size_t i = 0; i <= units.size(); ++i) {
    if (i < units.size() && units[i] != 10) continue;
    const std::u16string_view run(units.data() + from, i - from);
    out += utf8 ? utf8FromUtf16(run) : doubleByteText(run.data(), 0, int32_t(run.size()));
    if (i < units.size()) out += breakText;
    from = i + 1;
  }
  return out;
}

Utf16Text FieldText::getTextRange(int32_t start, int32_t end) const {
  Utf16Text out;
  if (end - start <= 0) return out;
  // The count is the range asked for, not the units found. If a code 13 falls in a range of 4,
  // three units are copied and the fourth stays 0, since the array starts zeroed; the extra
  // element ends it.
  out.count = end - start;
  out.units = std::make_unique<char16_t[]>(size_t(out.count) + 1);
  const std::u16string units = getText16(start, end, nullptr);
  std::copy_n(units.begin(), std::min(units.size(), size_t(out.count)), out.units.get());
  return out;
}

bool FieldText::getLineText(int32_t line, std::u16string* out) const {
  out->clear();
  if (line < 0 || line >= lineCount()) return false;
  const ELine& l = *m_lines[size_t(line)];
  int32_t end = l.length;
  // Breaks at the end of a longer line are all taken off and a single 13 is put in their place. A
  // line that is nothing but one break keeps its own code.
  if (l.length > 1 && l.endsWithBreak()) {
    while (end > 0 && isLineBreak(l.chars[size_t(end - 1)].code)) --end;
  }
  for (int32_t i = 0; i < end; ++i) out->push_back(l.chars[size_t(i)].code);
  if (end < l.length) out->push_back(13);
  return true;
}

std::vector<FormatRun> FieldText::getFormatRuns(int32_t start, int32_t end) const {
  std::vector<FormatRun> runs;
  if (start < 0) start = 0;
  if (start >= m_length || end <= start) return runs;
  int32_t pos = start;
  EChar last{};
  forEachChar(start, end, [&](const EChar& c) {
    // The empty test comes first, so last is not compared before it holds a character. Starting at
    // 2 with formats A, A, B the runs are [2, 4) and [4, 5): each ends where the next begins, and
    // the last is closed after the walk.
    if (runs.empty() || c.charFormat != last.charFormat || c.paraFormat != last.paraFormat) {
      if (!runs.empty()) runs.back().end = pos;
      runs.push_back({pos, pos});
    }
    last = c;
    ++pos;
  });
  if (!runs.empty()) runs.back().end = pos;
  return runs;
}

// --- changing ---

void FieldText::overwriteChars(int32_t pos, std::span<const EChar> src) {
  if (pos < 0 || pos >= m_length) return;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  // Writing stops at the end of src, at a zero code or at the end of the text, whichever comes
  // first. Characters are replaced in place, so no line changes its length, and what does not fit
  // is dropped.
  const auto ended = [&](size_t i) { return i >= src.size() || src[i].code == 0; };
  size_t i = 0;
  for (; line < lineCount() && !ended(i); ++line, offset = 0) {
    ELine& l = *m_lines[size_t(line)];
    for (; offset < l.length && !ended(i); ++offset, ++i) l.chars[size_t(offset)] = src[i];
    // The line's characters have changed, so whatever was worked out from the old ones must be
    // made again.
    l.invalidate();
  }
}

bool FieldText::insertLine(int32_t index) {
  if (m_lines.size() == m_lines.capacity()) {
    const size_t capacity = m_lines.capacity();
    // The capacity doubles from at least 8 up to the limit, then grows by a fixed step: 0, 8, 16
    // and so on to 256, 512, 768. Growing moves only the owning pointers, so a pointer to an ELine
    // stays valid.
    m_lines.reserve(capacity + std::min<size_t>(std::max<size_t>(capacity, 8), kLineGrowthLimit));
  }
  // An index equal to lineCount appends.
  index = std::clamp(index, 0, lineCount());
  m_lines.insert(m_lines.begin() + index, std::make_unique<ELine>(this));
  return true;
}

void FieldText::invalidateLines() {
  for (auto& line : m_lines) line->invalidate();
}

void FieldText::deleteLines(int32_t first, int32_t last) {
  first = std::max(first, 0);
  // The last index is included in the deletion, hence the + 1 in the erase; a range outside the
  // lines is cut to them or does nothing.
  last = std::min(last, lineCount() - 1);
  if (last < first) return;
  m_lines.erase(m_lines.begin() + first, m_lines.begin() + last + 1);
}

// --- format pools ---

void FieldText::makeFormats() {
  // Has to run before setTextColor, which writes through the default format without a check.
  m_defaultCharFormat = m_formats.makeCharFormat();
  m_savedFormat = m_formats.makeCharFormat();
}

void FieldText::invalidateCharMetrics() {
  for (auto& format : m_charFormats) format->invalidateMetrics();
}

// Equal formats share one entry. New ones go on the end, so indexes already given out stay right.
int32_t FieldText::findOrAddCharFormat(const ECharFormat& format) {
  for (size_t i = 0; i < m_charFormats.size(); ++i) {
    if (m_charFormats[i]->equals(format)) return int32_t(i);
  }
  std::unique_ptr<ECharFormat> added = m_formats.makeCharFormat();
  added->assign(format);
  // Counted once for each pooled format, not for each character that uses it.
  if (added->letterSpacing < 0) ++m_negativeSpacingFormats;
  m_charFormats.push_back(std::move(added));
  return int32_t(m_charFormats.size()) - 1;
}

int32_t FieldText::findOrAddParaFormat(const EParaFormat& format) {
  for (size_t i = 0; i < m_paraFormats.size(); ++i) {
    if (*m_paraFormats[i] == format) return int32_t(i);
  }
  m_paraFormats.push_back(std::make_unique<EParaFormat>(format));
  return int32_t(m_paraFormats.size()) - 1;
}

ECharFormat* FieldText::charFormatAt(int32_t index) const {
  return index >= 0 && index < charFormatCount() ? m_charFormats[size_t(index)].get() : nullptr;
}

EParaFormat* FieldText::paraFormatAt(int32_t index) const {
  return index >= 0 && index < paraFormatCount() ? m_paraFormats[size_t(index)].get() : nullptr;
}

void FieldText::setTextColor(player::SRGB color) {
  m_defaultCharFormat->color = color;
  // Recolouring the pool recolours the text without touching a character. Two formats that
  // differed only in colour become equal but stay separate entries; findOrAddCharFormat then
  // returns the earlier one.
  for (const auto& format : m_charFormats) format->color = color;
}

void FieldText::resetLineMargins() {
  for (const auto& format : m_paraFormats) format->resizeLineMargins(1);
}

}  // namespace text
