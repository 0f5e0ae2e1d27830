// The field's text storage: positions to (line, offset) and back, reading
// text, ranges and format runs, changing lines, and the format pools. The
// position conversions are the only place the rules of line ends and of the
// end of the text live.
#include <algorithm>

#include "textfields/RichEdit.h"

namespace text {

namespace {

// Keeps text as a list of lines whose lengths include their breaks, so a position is a sum of line
// lengths, taken from the first line each time. posToLine does that sum and most lookups rest on
// it; forEachChar and overwriteChars convert their start once and then walk forward line by line.
// Characters carry only indexes into two format pools, and the pools grow at the end, so an index
// keeps its meaning as formats are added. insertLine and deleteLines change the lines alone and
// leave textLength to the caller.
constexpr int32_t kLineGrowthLimit = 256;

}  // namespace

// --- positions ---

void RichEdit::posToLine(int32_t pos, int32_t* line, int32_t* offset) const {
  *line = 0;
  *offset = 0;
  if (lines.empty()) return;
  int32_t start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t end = start + lines[i]->length;
    if (end > pos) {
      *line = int32_t(i);
      *offset = pos - start;
      return;
    }
    start = end;
  }
  // At or past the end: after the last line's break, a line of its own.
  const ELine& last = *lines.back();
  *line = int32_t(lines.size()) - 1;
  *offset = last.length;
  // The line can now equal lineCount(), so a caller must check it before indexing lines.
  if (last.endsWithBreak()) {
    ++*line;
    *offset = 0;
  }
}

int32_t RichEdit::lineStartPos(int32_t line) const {
  if (line < 0 || line >= lineCount()) return -1;
  int32_t start = 0;
  for (int32_t i = 0; i < line; ++i) start += lines[size_t(i)]->length;
  return start;
}

int32_t RichEdit::linePosToPos(int32_t line, int32_t column) const {
  if (line < 0) return 0;
  if (line >= lineCount()) return textLength;
  const ELine& l = *lines[size_t(line)];
  // The column stops before the break: in a line of length 4 that ends in one, column 9 becomes 3.
  const int32_t limit = l.endsWithBreak() ? l.length - 1 : l.length;
  return lineStartPos(line) + std::clamp(column, 0, limit);
}

int32_t RichEdit::lineLength(int32_t line) const {
  return line >= 0 && line < lineCount() ? lines[size_t(line)]->length : 0;
}

int32_t RichEdit::lineLengthAt(int32_t line) const {
  // -1 asks for the line of the selection's end. After a final break that is lineCount(), and the
  // answer is -1 where lineLength would give 0.
  if (line == -1) {
    int32_t offset;
    posToLine(m_selection.end(), &line, &offset);
  }
  return line >= 0 && line < lineCount() ? lines[size_t(line)]->length : -1;
}

int32_t RichEdit::lineIndexOfPos(int32_t pos) const {
  if (pos < 0 || pos >= textLength) return -1;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  return line;
}

bool RichEdit::charAt(int32_t pos, EChar* out) const {
  if (pos < 0 || pos >= textLength) return false;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  // Guards the indexing if textLength and the lines disagree; out is left untouched on failure.
  if (line >= lineCount() || offset >= lines[size_t(line)]->length) return false;
  *out = lines[size_t(line)]->chars[size_t(offset)];
  return true;
}

char16_t RichEdit::charCodeAt(int32_t pos) const {
  EChar c;
  return charAt(pos, &c) ? c.code : 0;
}

int32_t RichEdit::paragraphStart(int32_t pos) const {
  if (pos < 0 || pos > textLength) return -1;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  // pos may equal textLength, and after a final break no stored line exists there.
  if (line >= lineCount()) return -1;
  while (line > 0) {
    const ELine& previous = *lines[size_t(line - 1)];
    // Only a line without a break runs on into the next, so a break or an empty line above marks
    // the paragraph's start.
    if (previous.length == 0 || previous.endsWithBreak()) break;
    --line;
  }
  return lineStartPos(line);
}

int32_t RichEdit::paragraphEnd(int32_t pos) const {
  if (pos < 0 || pos > textLength) return -1;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  if (line >= lineCount()) return -1;
  for (int32_t i = line; i < lineCount(); ++i) {
    const ELine& l = *lines[size_t(i)];
    if (l.length == 0) return lineStartPos(i);
    // Gives the position of the break itself, so the span leaves the break out; paragraphLength
    // counts it.
    if (l.endsWithBreak()) return lineStartPos(i) + l.length - 1;
  }
  return textLength;
}

int32_t RichEdit::paragraphLength(int32_t pos) const {
  if (pos < 0 || pos > textLength) return -1;
  const int32_t start = paragraphStart(pos);
  if (start == -1) return -1;
  // Steps on while paragraphStart stays the same, which takes in the break: with lines of length 3
  // (break included) and 2, position 1 gives 3. From textLength, next lands one past the end and
  // the min below pulls it back.
  int32_t next = pos + 1;
  while (next < textLength && paragraphStart(next) == start) ++next;
  return std::min(next, textLength) - start;
}

// --- reading ---

std::vector<EChar> RichEdit::copyChars(int32_t start, int32_t end) const {
  std::vector<EChar> out;
  // An empty range gives an empty vector, without the closing zero character.
  if (end - start < 1) return out;
  out.reserve(size_t(end - start) + 1);
  for (int32_t pos = start; pos < end; ++pos) {
    // Stays zero where charAt fails, so a range that leaves the text still yields end - start + 1
    // entries.
    EChar c{};
    charAt(pos, &c);
    out.push_back(c);
  }
  out.push_back(EChar{});
  return out;
}

namespace {

// Calls each(char) for the stored characters of [start, end), line by line.
template <class Each>
void forEachChar(const RichEdit& field, int32_t start, int32_t end, Each each) {
  // Clamping here lets callers pass loose ranges and ensures posToLine finds a stored line.
  start = std::max(start, 0);
  end = std::min(end, field.textLength);
  if (start >= end) return;
  int32_t line, offset;
  field.posToLine(start, &line, &offset);
  for (int32_t pos = start; pos < end && line < field.lineCount(); ++line, offset = 0) {
    const ELine& l = *field.lines[size_t(line)];
    for (; offset < l.length && pos < end; ++offset, ++pos) each(l.chars[size_t(offset)]);
  }
}

}  // namespace

std::u16string RichEdit::getText16(int32_t start, int32_t end, const char* lineBreak) const {
  std::u16string out;
  forEachChar(*this, start, end, [&](const EChar& c) {
    // CRs are dropped, so the result can be shorter than end - start. An LF becomes the first byte
    // of lineBreak alone, or stays when lineBreak is null.
    if (c.code == 13) return;
    if (c.code == 10 && lineBreak) out.push_back(char16_t(int16_t(static_cast<signed char>(lineBreak[0]))));
    else out.push_back(c.code);
  });
  return out;
}

std::string RichEdit::getTextBytes(int32_t start, int32_t end, const char* lineBreak) const {
  // The null keeps the LFs, which the loop below needs as its split points.
  const std::u16string units = getText16(start, end, nullptr);
  const std::string breakText = lineBreak ? lineBreak : "\r";
  const bool utf8 = movieVersion() >= 6;
  std::string out;
  size_t from = 0;
  // Runs between LFs convert whole, so a pair is never cut.
  for (size_t i = 0; i <= units.size(); ++i) {
    // The pass at i == units.size() closes the last run, which gets no break: a, LF, b with a null
    // lineBreak gives a, CR, b.
    if (i < units.size() && units[i] != 10) continue;
    const std::u16string_view run(units.data() + from, i - from);
    out += utf8 ? utf8FromUtf16(run) : doubleByteText(run.data(), 0, int32_t(run.size()));
    if (i < units.size()) out += breakText;
    from = i + 1;
  }
  return out;
}

Utf16Text RichEdit::getTextRange(int32_t start, int32_t end) const {
  Utf16Text out;
  if (end - start <= 0) return out;
  // The count is the range asked for, not the units found. Dropped CRs and positions past the text
  // leave zeros at the end, as make_unique zeroes the array.
  out.count = end - start;
  out.units = std::make_unique<char16_t[]>(size_t(out.count) + 1);
  const std::u16string units = getText16(start, end, nullptr);
  std::copy_n(units.begin(), std::min(units.size(), size_t(out.count)), out.units.get());
  return out;
}

bool RichEdit::getLineText(int32_t line, std::u16string* out) const {
  out->clear();
  if (line < 0 || line >= lineCount()) return false;
  const ELine& l = *lines[size_t(line)];
  int32_t end = l.length;
  // Several trailing breaks shrink to a single 13, while a line that is just one break keeps its
  // own code.
  if (l.length > 1 && l.endsWithBreak()) {
    while (end > 0 && isLineBreak(l.chars[size_t(end - 1)].code)) --end;
  }
  for (int32_t i = 0; i < end; ++i) out->push_back(l.chars[size_t(i)].code);
  if (end < l.length) out->push_back(13);
  return true;
}

std::vector<FormatRun> RichEdit::getFormatRuns(int32_t start, int32_t end) const {
  std::vector<FormatRun> runs;
  // forEachChar clamps as well, but pos must start at the first character it hands out; from -2,
  // the runs would lie two positions too low.
  if (start < 0) start = 0;
  if (start >= textLength || end <= start) return runs;
  int32_t pos = start;
  EChar last{};
  forEachChar(*this, start, end, [&](const EChar& c) {
    // Character formats 4, 4, 9 from position 5, in one paragraph format, give the runs 5 to 7 and
    // 7 to 8. A run's end is provisional until the next change or the end of the walk.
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

void RichEdit::overwriteChars(int32_t pos, std::span<const EChar> src) {
  if (pos < 0 || pos >= textLength) return;
  int32_t line, offset;
  posToLine(pos, &line, &offset);
  // A zero code ends the source early, so the closing character of copyChars is not written into
  // the text.
  const auto ended = [&](size_t i) { return i >= src.size() || src[i].code == 0; };
  size_t i = 0;
  for (; line < lineCount() && !ended(i); ++line, offset = 0) {
    ELine& l = *lines[size_t(line)];
    for (; offset < l.length && !ended(i); ++offset, ++i) l.chars[size_t(offset)] = src[i];
    l.invalidate();
  }
}

bool RichEdit::insertLine(int32_t index) {
  if (lines.size() == lines.capacity()) {
    const size_t capacity = lines.capacity();
    // Doubles while small, then grows by at most 256: a capacity of 0 asks for 8, 8 for 16, 512
    // for 768.
    lines.reserve(capacity + std::min<size_t>(std::max<size_t>(capacity, 8), kLineGrowthLimit));
  }
  index = std::clamp(index, 0, lineCount());
  lines.insert(lines.begin() + index, std::make_unique<ELine>(this));
  return true;
}

void RichEdit::deleteLines(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, lineCount() - 1);
  if (last < first) return;
  // last is inclusive, hence the + 1.
  lines.erase(lines.begin() + first, lines.begin() + last + 1);
}

// --- format pools ---

int32_t RichEdit::findOrAddCharFormat(const ECharFormat& format) {
  for (size_t i = 0; i < charFormats.size(); ++i) {
    if (charFormats[i]->equals(format)) return int32_t(i);
  }
  // The host makes the object and the format is copied into it, so the caller can go on changing
  // its own.
  std::unique_ptr<ECharFormat> added = m_host->makeCharFormat();
  added->assign(format);
  charFormats.push_back(std::move(added));
  return int32_t(charFormats.size()) - 1;
}

int32_t RichEdit::findOrAddParaFormat(const EParaFormat& format) {
  for (size_t i = 0; i < paraFormats.size(); ++i) {
    if (*paraFormats[i] == format) return int32_t(i);
  }
  paraFormats.push_back(std::make_unique<EParaFormat>(format));
  return int32_t(paraFormats.size()) - 1;
}

ECharFormat* RichEdit::charFormatAt(int32_t index) const {
  return index >= 0 && index < charFormatCount() ? charFormats[size_t(index)].get() : nullptr;
}

EParaFormat* RichEdit::paraFormatAt(int32_t index) const {
  return index >= 0 && index < paraFormatCount() ? paraFormats[size_t(index)].get() : nullptr;
}

void RichEdit::setTextColor(player::SRGB color) {
  defaultCharFormat->color = color;
  // Pooled formats are edited in place, so characters change colour while their indexes stay as
  // they are.
  for (const auto& format : charFormats) format->color = color;
}

void RichEdit::resetLineMargins() {
  for (const auto& format : paraFormats) format->resizeLineMargins(1);
}

}  // namespace text
