// The field's layout: line metrics, runs and x positions with margins,
// indents, tabs and alignment; the composition of lines to the field's
// width and the reflow of an edited paragraph; word boundaries; and the
// device matrix, bounds and auto-size.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/movie/ScriptPlayer.h"
#include "render/raster/RasterContext.h"
#include "textfields/EmbeddedText.h"
#include "textfields/LineBreaking.h"
#include "textfields/MeasurePass.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"

namespace text {

using player::MATRIX;
using player::SRECT;

namespace {

using player::kDefineFont2Tag;
using player::kDefineFont3Tag;
constexpr int32_t kBulletIndent = 720;  // twips: 36 pixels
constexpr int32_t kBoundsInset = 40;    // twips: 2 pixels on every side
// A cut context's flag beside the field's: the cut of version 7 and below.
constexpr uint32_t kClassicCut = 0x80000000u;

// A paragraph's margins, indents, leading and tab stops as the layout sums
// them: held within 2^26 twips (over three million pixels, past any stage
// and any field's coordinates of 2^30), so the few of them a line adds to
// its field's bounds stay inside 32 bits whatever a text format stored.
constexpr int64_t kParagraphLimit = int64_t(1) << 26;
int32_t paragraphTwips(int64_t twips) {
  return int32_t(std::clamp(twips, -kParagraphLimit, kParagraphLimit));
}

bool isBlank(char16_t c) { return c == kSpace || c == kNoBreakSpace; }
bool isSpaceOrHyphen(char16_t c) { return c == kSpace || c == '-'; }

// Where the line's hard break ends it: after its first CR or LF (a CR LF
// pair together), else its length.
int32_t hardEnd(const ELine& line) {
  for (int32_t i = 0; i < line.length; ++i) {
    if (!isLineBreak(line.chars[size_t(i)].code)) continue;
    if (line.chars[size_t(i)].code == 13 && i + 1 < line.length && line.chars[size_t(i) + 1].code == 10) {
      return i + 2;
    }
    return i + 1;
  }
  return line.length;
}

// The matrix in the form asked for (a no-op when it is in it already).
void toForm(MATRIX* m, bool floatForm) {
  if (player::matrixIsFloat(*m) == floatForm) return;
  if (floatForm) {
    player::matrixToFloat(m);
  } else {
    player::matrixToFixed(m);
  }
}

}  // namespace

// --- measurement ---

int32_t RichEdit::scaleToDevice(int32_t value, bool vertical) const {
  if (value == 0 || embedFonts()) return value;
  MATRIX m = m_deviceMatrix;
  const bool floatPath =
      (movieVersion() >= 8 && player::usesFloatForm(m_host->rasterPlayer())) || value < 1 || value > 65534;
  toForm(&m, floatPath);
  if (floatPath) {
    const double factor = vertical ? player::matrixGetD(m) : player::matrixGetA(m);
    return int32_t(std::nearbyint(double(value) * factor));
  }
  // 16.16 product in 64 bits. From 32768 on, value x 65536 no longer fits
  // 32 bits: the wide product keeps those values right.
  const int64_t factor = vertical ? m.d : m.a;
  const int64_t product = (int64_t(value) << 16) * factor;
  const int64_t fixed = (product >> 16) + ((product >> 15) & 1);
  return int32_t(fixed / 65536);
}

ECharFormat* RichEdit::selectFormat(int32_t index) {
  ECharFormat* format = charFormatAt(index);
  if (!format) format = m_text.defaultCharFormat();
  const int32_t version = movieVersion();
  computeFormatMetrics(format, m_device.get(), version);
  format->applyToDevice(m_device.get(), version);
  return format;
}

const EParaFormat* RichEdit::paraFormatOf(int32_t line) const {
  const ELine& l = m_text.line(line);
  if (l.length == 0) return &m_text.defaultParaFormat();
  const EParaFormat* format = paraFormatAt(l.chars[0].paraFormat);
  return format ? format : &m_text.defaultParaFormat();
}

LineMetrics RichEdit::computeLineMetrics(int32_t line) {
  LineMetrics out;
  if (line < 0 || line >= lineCount()) return out;
  ELine& l = m_text.line(line);
  // Cached metrics need no device: a visible-line count or a scroll walks
  // its lines without selecting a format per line.
  if (!l.metricsValid) {
    const EParaFormat* para = paraFormatOf(line);
    MeasurePass pass(m_device.get());
    l.leading = scaleToDevice(paragraphTwips(para->leading), true);
    l.ascent = l.descent = 0;
    // Each of the line's first few formats once: the metrics are the
    // largest of them, and runs of a few formats by turns would select them
    // again and again.
    constexpr size_t kRemembered = 16;
    std::array<int32_t, kRemembered> seen;
    size_t seenCount = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < l.length; ++i) {
      const int32_t index = l.chars[size_t(i)].charFormat;
      if (index == previous) continue;
      previous = index;
      if (std::find(seen.begin(), seen.begin() + seenCount, index) != seen.begin() + seenCount) continue;
      if (seenCount < kRemembered) seen[seenCount++] = index;
      const ECharFormat* format = selectFormat(index);
      l.ascent = std::max(l.ascent, format->ascent);
      l.descent = std::max(l.descent, format->descent);
    }
    if (l.length == 0) {
      const ECharFormat* format = selectFormat(-1);
      l.ascent = format->ascent;
      l.descent = format->descent;
    }
    l.height = l.ascent + l.descent + l.leading;
    if (movieVersion() >= 8 && l.height < 0) l.height = 0;
    l.metricsValid = true;
  }
  out = {true, l.ascent, l.descent, l.leading, l.height};
  return out;
}

int32_t RichEdit::runWidth(const ELine& line, int32_t start, int32_t count, int32_t x) {
  if (count <= 0) return 0;
  if (m_flags & kEditPassword) {
    std::vector<EChar> stars(size_t(count), line.chars[size_t(start)]);
    for (EChar& c : stars) c.code = '*';
    return int32_t(std::lround(measureText(m_device.get(), stars, count, nullptr, nullptr, nullptr, x)));
  }
  // The rest of the line follows the run: its first character kerns with the run's last.
  const std::span<const EChar> rest(line.chars.get() + start, size_t(line.length - start));
  return int32_t(std::lround(measureText(m_device.get(), rest, count, nullptr, nullptr, nullptr, x)));
}

void RichEdit::fillLayout(int32_t line, LineLayout* layout) {
  const EParaFormat* para = paraFormatOf(line);
  layout->paraFormat = para;
  const bool firstOfParagraph = line == 0 || m_text.line(line - 1).endsWithBreak();
  const int32_t indent = firstOfParagraph ? scaleToDevice(paragraphTwips(para->indent), false) : 0;
  layout->indentTotal = indent + scaleToDevice(paragraphTwips(para->blockIndent), false) +
                        (para->bullet ? scaleToDevice(kBulletIndent, false) : 0);
  layout->leftMargin = scaleToDevice(paragraphTwips(para->lineLeftMargin(line)), false);
  layout->rightMargin = scaleToDevice(paragraphTwips(para->lineRightMargin(line)), false);
  SRECT rect = m_geometry.definedBounds();
  if (player::rectIsEmpty(rect)) rect = SRECT{0, 0, 0, 0};
  const int32_t offset = layout->leftMargin + layout->indentTotal;
  layout->startX = std::min(rect.xmax, rect.xmin + (movieVersion() >= 8 ? std::max(0, offset) : offset));
}

int32_t RichEdit::segmentsEnd(const ELine& line) const {
  int32_t end = line.length;
  if (end > 0 && isLineBreak(line.chars[size_t(end) - 1].code)) --end;
  if (end > 0 && isLineBreak(line.chars[size_t(end) - 1].code)) --end;  // CR LF
  return end;
}

int32_t RichEdit::segmentEnd(const ELine& l, int32_t i, int32_t end) const {
  const bool password = m_flags & kEditPassword;
  const EChar& c = l.chars[size_t(i)];
  if (c.code == kTab && !password) return i + 1;
  int32_t j = i + 1;
  while (j < end && l.chars[size_t(j)].charFormat == c.charFormat &&
         (password || l.chars[size_t(j)].code != kTab))
    ++j;
  return j;
}

LineSegment RichEdit::nextSegment(const ELine& l, const LineLayout& layout, int32_t i, int32_t end,
                                  int32_t x) {
  const EChar& c = l.chars[size_t(i)];
  if (c.code == kTab && !(m_flags & kEditPassword)) {
    const EParaFormat* para = layout.paraFormat;
    int32_t width = 0;
    if (para->tabStopCount() > 0) {
      const int32_t left =
          player::rectIsEmpty(m_geometry.definedBounds()) ? 0 : m_geometry.definedBounds().xmin;
      for (int32_t stop : para->tabStops) {
        const int32_t position =
            left + layout.leftMargin + scaleToDevice(paragraphTwips(int64_t(stop) * 20), false);
        if (position > x) {
          width = position - x;
          break;
        }
      }
    } else {
      const int32_t grid = 4 * selectFormat(c.charFormat)->midHeight;
      if (grid > 0) width = (x + grid) / grid * grid - x;
    }
    return {1, width};
  }
  const int32_t j = segmentEnd(l, i, end);
  selectFormat(c.charFormat);
  return {j - i, runWidth(l, i, j - i, x)};
}

void RichEdit::buildSegments(int32_t line, const LineLayout& layout, LineSegments* out, int32_t limit) {
  const ELine& l = m_text.line(line);
  out->items.clear();
  const int32_t end = std::min(segmentsEnd(l), limit);
  int32_t x = layout.startX;
  for (int32_t i = 0; i < end;) {
    const LineSegment segment = nextSegment(l, layout, i, end, x);
    out->items.push_back(segment);
    x += segment.width;
    i += segment.charCount;
  }
}

// The x after a line's first characters as buildSegments over them answers
// it, for the probes of a composition: each run that ends by a probe is
// measured once, and a probe that ends inside a run measures that run's
// part alone. A run measures the same whatever probe ends after it, since
// each run is measured with the rest of the line after it. The runs stay
// with the line for its next composition in the same layout, as far as
// its characters stay (ELine::invalidateFrom): text added at the end of a
// line measures the added runs only.
class RichEdit::LineFit {
 public:
  LineFit(RichEdit& field, ELine& line, const LineLayout& layout)
      : m_field(field), m_line(line), m_layout(layout), m_end(field.segmentsEnd(line)) {
    const player::SRECT& bounds = field.m_geometry.definedBounds();
    m_context.startX = layout.startX;
    m_context.xmin = player::rectIsEmpty(bounds) ? 0 : bounds.xmin;
    m_context.leftMargin = layout.leftMargin;
    m_context.flags = field.m_flags & kEditPassword;
    m_context.embedded = field.embedFonts();
    if (line.measured && line.measured->context == m_context) {
      m_runs = std::move(line.measured->runs);
      m_measured = m_runs.empty() ? 0 : m_runs.back().end;
    }
  }
  ~LineFit() {
    if (m_runs.empty()) {
      m_line.measured.reset();
      return;
    }
    if (!m_line.measured) m_line.measured = std::make_unique<MeasuredRuns>();
    m_line.measured->context = m_context;
    m_line.measured->runs = std::move(m_runs);
  }
  LineFit(const LineFit&) = delete;
  LineFit& operator=(const LineFit&) = delete;

  // The characters of the runs measured (kept from the line's last
  // composition or measured since).
  int32_t measured() const { return m_measured; }

  int32_t xAfter(int32_t count) {
    count = std::clamp(count, 0, m_end);
    // The runs that end by count, measured once each.
    while (m_measured < count) {
      if (m_runEnd <= m_measured) m_runEnd = m_field.segmentEnd(m_line, m_measured, m_end);
      if (m_runEnd > count) break;
      const int32_t x = xAt(m_runs.size());
      m_runs.push_back({m_runEnd, x + m_field.nextSegment(m_line, m_layout, m_measured, m_end, x).width});
      m_measured = m_runEnd;
    }
    // The first run ending at or after count, or the part of the run being measured.
    const auto run = std::lower_bound(m_runs.begin(), m_runs.end(), count,
                                      [](const MeasuredRun& r, int32_t at) { return r.end < at; });
    const size_t index = size_t(run - m_runs.begin());
    if (run != m_runs.end() && run->end == count) return run->x;
    const int32_t start = index == 0 ? 0 : m_runs[index - 1].end;
    const int32_t x = xAt(index);
    if (start == count) return x;
    return x + m_field.nextSegment(m_line, m_layout, start, count, x).width;
  }

 private:
  // The x where run `index` starts.
  int32_t xAt(size_t index) const { return index == 0 ? m_layout.startX : m_runs[index - 1].x; }

  RichEdit& m_field;
  ELine& m_line;
  const LineLayout& m_layout;
  RunMeasureContext m_context;
  const int32_t m_end;
  int32_t m_measured = 0;  // the characters of the runs measured
  int32_t m_runEnd = 0;    // where the run from m_measured ends, once found
  std::vector<MeasuredRun> m_runs;
};

void RichEdit::measureLine(int32_t line, LineLayout* layout) {
  computeLineMetrics(line);
  MeasurePass pass(m_device.get());
  fillLayout(line, layout);
  ELine& l = m_text.line(line);
  if (!l.segments) {
    auto segments = std::make_unique<LineSegments>();
    buildSegments(line, *layout, segments.get());
    l.segments = std::move(segments);
  }
  layout->segments = l.segments.get();
}

double RichEdit::positionOnLine(int32_t line, const LineLayout& layout, const LineSegments& runs,
                                int32_t index, int32_t* lineEnd, bool wrapMode) {
  const ELine& l = m_text.line(line);
  const int32_t version = movieVersion();
  const int32_t align = layout.paraFormat->align;
  const bool endsParagraph = l.endsWithBreak() || line == lineCount() - 1;
  // Trailing blanks, measured one by one with their own formats.
  int32_t trailingWidth = 0, trailingCount = 0;
  if (version >= 7 && !wrapMode && align != kAlignLeft) {
    for (int32_t i = l.length - 1; i >= 0; --i) {
      const EChar& c = l.chars[size_t(i)];
      if (isLineBreak(c.code)) continue;
      if (!isBlank(c.code)) break;
      selectFormat(c.charFormat);
      trailingWidth += runWidth(l, i, 1, 0);
      ++trailingCount;
    }
  }
  double x = layout.startX, result = -1;
  int32_t start = 0;
  for (const LineSegment& run : runs.items) {
    const int32_t end = start + run.charCount;
    if (result < 0 && index >= start && index < end) {
      selectFormat(l.chars[size_t(start)].charFormat);
      result = x + (index > start ? runWidth(l, start, index - start, int32_t(x)) : 0);
    }
    x += run.width;
    start = end;
  }
  if (result < 0) result = x;
  double end = x;
  // Justified lines count their spaces; a line ending its paragraph or
  // whose last run is a tab is not stretched.
  int32_t spaces = 0, spacesBefore = 0;
  const bool lastIsTab = !runs.items.empty() && runs.items.back().charCount == 1 &&
                         l.chars[size_t(start) - 1].code == kTab && !(m_flags & kEditPassword);
  if (align == kAlignJustify && version >= 8 && !endsParagraph && !lastIsTab) {
    for (int32_t i = 0; i < start; ++i) {
      if (l.chars[size_t(i)].code != kSpace) continue;
      ++spaces;
      if (i < index) ++spacesBefore;
    }
  }
  if (!wrapMode) {
    const int32_t right =
        player::rectIsEmpty(m_geometry.definedBounds()) ? 0 : m_geometry.definedBounds().xmax;
    const double lineStart = layout.startX;
    const double avail = std::max(0.0, right - lineStart - layout.rightMargin);
    if (version >= 8 && align != kAlignLeft) end -= trailingWidth;
    double offset = 0;
    if (align == kAlignCenter) {
      offset = std::floor((avail + lineStart - end) / 2);
    } else if (align == kAlignRight) {
      offset = avail + lineStart - end - 1;
    } else if (align == kAlignJustify && version >= 8) {
      if (l.length > 0) {
        const int32_t last = l.chars[size_t(std::max(0, start - 1))].charFormat;
        const ECharFormat* format = charFormatAt(last) ? charFormatAt(last) : m_text.defaultCharFormat();
        end -= scaleToDevice(format->letterSpacing, false);
      }
      const int32_t inner = spaces - trailingCount;
      const double slack = avail + lineStart - end;
      if (inner >= 1) offset = spacesBefore >= inner ? slack : std::floor(slack * spacesBefore / inner);
    }
    if (offset > 0) {
      result += offset;
      x += offset;
    }
  }
  if (lineEnd) *lineEnd = int32_t(x);
  return result;
}

double RichEdit::charIndexToX(int32_t line, int32_t index, int32_t* lineEnd, bool wrapMode) {
  if (line < 0 || line >= lineCount()) return 0;
  MeasurePass pass(m_device.get());
  LineLayout layout;
  measureLine(line, &layout);
  return positionOnLine(line, layout, *layout.segments, index, lineEnd, wrapMode);
}

int32_t RichEdit::xToCharIndex(int32_t line, int32_t x, bool wrapMode) {
  if (line < 0 || line >= lineCount()) return 0;
  MeasurePass pass(m_device.get());
  int32_t low = 0, high = m_text.line(line).length;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const int32_t at = int32_t(charIndexToX(line, mid, nullptr, wrapMode));
    if (at == x) return mid;
    if (at < x) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

double RichEdit::measureToX(int32_t line, int32_t from, int32_t to, int32_t* lineEnd, bool relative,
                            bool wrapMode) {
  if (line < 0 || line >= lineCount()) return 0;
  computeLineMetrics(line);
  MeasurePass pass(m_device.get());
  LineLayout layout;
  fillLayout(line, &layout);
  LineSegments runs;
  buildSegments(line, layout, &runs);
  double x = positionOnLine(line, layout, runs, to, lineEnd, wrapMode);
  if (from > 0) x -= positionOnLine(line, layout, runs, from, nullptr, wrapMode) - layout.startX;
  return relative ? x - layout.startX : x;
}

void RichEdit::invalidateLayout() {
  m_text.invalidateCharMetrics();
  if (m_text.defaultCharFormat()) m_text.defaultCharFormat()->invalidateMetrics();
  m_text.invalidateLines();
  m_layoutCache.metricsChanged();
}

void RichEdit::setAutoSize(int32_t mode) {
  m_geometry.setAutoSizeMode(mode);
  invalidateLayout();
}

// --- line breaking ---

void RichEdit::splitLine(int32_t line, int32_t offset) {
  insertLine(line + 1);
  ELine& from = m_text.line(line);
  ELine& to = m_text.line(line + 1);
  const int32_t count = from.length - offset;
  to.insertChars(0, from.chars.get() + offset, count, false);
  from.removeChars(offset, count);
}

void RichEdit::mergeNextLine(int32_t line) {
  ELine& into = m_text.line(line);
  const ELine& next = m_text.line(line + 1);
  into.insertChars(into.length, next.chars.get(), next.length, false);
  deleteLines(line + 1, line + 1);
}

bool RichEdit::widthsGrowWithCount() const {
  // Embedded glyphs kern, and a negative letter spacing takes more off a
  // character than its advance may give. A character of no pooled format
  // measures in the default one.
  return !embedFonts() && !m_text.pooledNegativeSpacing() && m_text.defaultCharFormat()->letterSpacing >= 0;
}

bool RichEdit::breakFlags(const EChar& before, bool* unicode, bool* shiftJis) const {
  if (movieVersion() >= 6) {
    *unicode = fontLanguageCode() != 0;
    *shiftJis = false;
  } else {
    const ECharFormat* format = charFormatAt(before.charFormat);
    if (!format) format = m_text.defaultCharFormat();
    *unicode = false;
    *shiftJis = format->flags & kFormatShiftJis;
  }
  return *unicode;
}

void RichEdit::relayout(int32_t first, int32_t keep) {
  // An HTML parse lays the whole text out once at its end.
  if (m_layoutCache.deferRelayout()) return;
  MeasurePass pass(m_device.get());
  // Images widen the margins of the lines after them: a field with images
  // is laid out from its first line, and the images placed after.
  const bool withImages = m_images.first() != nullptr && !m_images.layoutState();
  if (withImages) {
    first = 0;
    keep = 0;
    resetImages();
    resetLineMargins();
    m_text.defaultParaFormat().resizeLineMargins(1);
    m_text.invalidateLines();
    m_images.setLayoutState(1);
  }
  // Each step composes a paragraph from the line to its end and goes on
  // after it: composing again from each of its lines would measure a
  // paragraph of n lines n times over.
  for (int32_t i = std::max(first, 0); i < lineCount() && i <= lineCount() - keep;)
    i = (movieVersion() >= 8 ? composeLine(i) : composeLineClassic(i)) + 1;
  if (withImages) {
    m_images.setLayoutState(0);
    m_images.wrapping().clear();
    placeImages();
  }
}

int32_t RichEdit::composeLine(int32_t line) { return composeParagraph(line, false); }

int32_t RichEdit::composeLineClassic(int32_t line) { return composeParagraph(line, true); }

bool RichEdit::cutContext(int32_t line, bool classic, LineCutContext* out) {
  const SRECT& bounds = m_geometry.definedBounds();
  if (!(m_flags & kEditWordWrap) || player::rectIsEmpty(bounds)) return false;
  const EParaFormat* para = paraFormatOf(line);
  out->xmin = bounds.xmin;
  out->xmax = bounds.xmax;
  out->left =
      std::min(bounds.xmax, bounds.xmin + scaleToDevice(paragraphTwips(para->lineLeftMargin(line)), false));
  out->limit = std::max(
      out->left,
      std::max(bounds.xmin, bounds.xmax - scaleToDevice(paragraphTwips(para->lineRightMargin(line)), false)));
  out->flags = (m_flags & (kEditWordWrap | kEditPassword)) | (classic ? kClassicCut : 0u);
  LineLayout layout;
  fillLayout(line, &layout);
  out->startX = layout.startX;
  // A field with no room to the right of its margin does not wrap.
  return out->limit > out->left;
}

bool RichEdit::keepsComposedLine(int32_t line, bool classic) {
  const ComposedLine* record = m_text.line(line).composed.get();
  if (!record || line + 1 >= lineCount() || m_images.first()) return false;
  // The next line goes on at least two characters past what the cut read
  // (so no break of its end and no end of text was among them).
  const ELine& next = m_text.line(line + 1);
  const size_t read = record->nextRead.size();
  if (size_t(next.length) < read + 2) return false;
  for (size_t i = 0; i < read; ++i) {
    const EChar& was = record->nextRead[i];
    const EChar& is = next.chars[i];
    if (was.code != is.code || was.charFormat != is.charFormat || was.paraFormat != is.paraFormat)
      return false;
  }
  LineCutContext context;
  return cutContext(line, classic, &context) && context == record->context;
}

// Each line of the paragraph keeps the longest part that fits the limit
// and ends at a break opportunity (or its hard break); the rest moves into
// a new next line, and a line that no longer ends its paragraph takes the
// next line's characters back before it is cut again. Widths grow with
// the characters kept, so the longest fitting part is found by bisection.
//
// A line kept that way is recorded with what its cut read of the next
// line: a later composition that finds the line, those characters and the
// layout unchanged knows the line would take them back and be cut where
// it ends again, and goes on to the next line (an edit at the end of a
// long paragraph composes the lines from the edited one, not the one
// before it). The cut reads as far as its probes, break tests and blank
// scan went; a cut that read up to the line's break or end, or whose
// probes reached the end, depends on where that is and is not recorded.
int32_t RichEdit::composeParagraph(int32_t line, bool classic) {
  MeasurePass pass(m_device.get());
  const int32_t version = movieVersion();
  int32_t current = line;
  // The length the line had when it took the next line's characters back
  // (-1: it has not, or did more than once).
  int32_t mergedAt = -1;
  bool merged = false;
  while (current < lineCount()) {
    if (!merged && keepsComposedLine(current, classic)) {
      ++current;
      continue;
    }
    ELine* l = &m_text.line(current);
    const int32_t n = l->length;
    const int32_t hard = hardEnd(*l);
    int32_t cut = hard;
    // How far the cut read, when its probes stopped short of the end.
    int32_t read = -1;
    LineCutContext context;
    if (n > 0 && cutContext(current, classic, &context)) {
      const int32_t limit = context.limit;
      // The x after count characters, measured over those alone.
      LineLayout layout;
      fillLayout(current, &layout);
      LineFit fit(*this, *l, layout);
      int32_t probed = 0;
      auto fits = [&](int32_t count) {
        probed = std::max(probed, count);
        return fit.xAfter(count) <= limit;
      };
      auto opportunity = [&](int32_t at) {
        const EChar& before = l->chars[size_t(at) - 1];
        const uint16_t next = l->chars[size_t(at)].code;
        bool unicode, shiftJis;
        breakFlags(before, &unicode, &shiftJis);
        return classic ? canBreakBetween(before.code, next, unicode, shiftJis, m_doubleByteSystem)
                       : canBreakBeforeSpace(before.code, next, unicode, shiftJis, m_doubleByteSystem);
      };
      // The most characters that fit (0 when not even one does): probes
      // doubling from 16, then bisection, so a long paragraph is measured
      // about as far as its first line reaches.
      //
      // Where the widths only grow with the count, a part that fits whole
      // is what those probes would find: one probe of it replaces them
      // (each measuring a part of a run) when it measures at most twice
      // what the line's kept runs and the first probes cover. A probe of
      // it that fails leaves the search as it was, and is not counted
      // among what the cut read.
      const bool grows = widthsGrowWithCount();
      bool wholeTried = false;
      int32_t low = 0, high = hard;
      bool bounded = false;
      if (grows && high <= 2 * std::max(16, fit.measured())) {
        wholeTried = true;
        if (fit.xAfter(high) <= limit) low = high;
      }
      if (low < high) {
        for (int32_t probe = 16; probe < high; probe *= 2) {
          if (!fits(probe)) {
            high = probe - 1;
            bounded = true;
            break;
          }
          low = probe;
        }
        if (!bounded && !wholeTried && grows && low < high && fit.xAfter(high) <= limit) low = high;
      }
      while (low < high) {
        const int32_t mid = (low + high + 1) / 2;
        if (fits(mid)) {
          low = mid;
        } else {
          high = mid - 1;
        }
      }
      const int32_t fitting = low;
      int32_t scanned = fitting;
      if (fitting < hard) {
        int32_t at = fitting;
        while (at >= 1 && !opportunity(at)) --at;
        if (at >= 1) {
          cut = at;
        } else if (version >= 9 || classic) {
          cut = std::max(fitting, 1);
        } else {
          // Nothing fits up to a break: the first word stays whole, or a
          // line without any break is cut by characters.
          int32_t first = fitting + 1;
          while (first < hard && !opportunity(first)) ++first;
          scanned = std::max(scanned, first);
          cut = first < hard ? first : std::max(fitting, 1);
        }
      }
      // Spaces after the break stay on the line, and a break right after them.
      while (cut < n && isBlank(l->chars[size_t(cut)].code)) ++cut;
      if (cut < n && isLineBreak(l->chars[size_t(cut)].code)) cut = std::max(cut, hard);
      if (cut < n && l->chars[size_t(cut)].code == 10 && cut > 0 && l->chars[size_t(cut) - 1].code == 13)
        ++cut;
      // A measure reads the character after its last (kerning), a break
      // test the one after its position, the blank scan the one it stops on.
      if (bounded) read = std::max({probed, scanned, cut}) + 1;
    }
    if (cut < n) {
      const bool recorded = merged && cut == mergedAt && read > 0 && read < hard && !m_images.first();
      splitLine(current, cut);
      wrapImageLines(current);
      if (recorded) {
        const ELine& next = m_text.line(current + 1);
        auto record = std::make_unique<ComposedLine>();
        record->context = context;
        record->nextRead.assign(next.chars.get(), next.chars.get() + (read - cut));
        m_text.line(current).composed = std::move(record);
      }
      ++current;
      merged = false;
      mergedAt = -1;
      continue;
    }
    if (l->endsWithBreak()) {
      if (current == lineCount() - 1) insertLine(current + 1);
      wrapImageLines(current);
      return current;
    }
    if (current == lineCount() - 1) {
      wrapImageLines(current);
      return current;
    }
    mergedAt = merged ? -1 : n;
    merged = true;
    mergeNextLine(current);
  }
  return current;
}

void RichEdit::reflowFrom(int32_t line) {
  MeasurePass pass(m_device.get());
  const int32_t left = player::rectIsEmpty(m_geometry.definedBounds()) ? 0 : m_geometry.definedBounds().xmin;
  const int32_t right = player::rectIsEmpty(m_geometry.definedBounds()) ? 0 : m_geometry.definedBounds().xmax;
  int32_t i = std::max(line, 0);
  while (i < lineCount()) {
    ELine* l = &m_text.line(i);
    const int32_t n = l->length;
    const int32_t last = n - 1;
    int32_t cut = -1;
    if ((m_flags & kEditWordWrap) && n >= 1) {
      const int32_t limit = std::max(left, right - scaleToDevice(paraFormatOf(i)->rightMargin, false));
      if (limit <= charIndexToX(i, n, nullptr, true)) {
        int32_t fit = std::min(last, xToCharIndex(i, limit, true));
        while (fit > 0 && charIndexToX(i, fit, nullptr, true) >= limit) --fit;
        if (last > 0) {
          for (int32_t k = 0; k <= fit && k < last && cut < 0; ++k) {
            if (isLineBreak(l->chars[size_t(k)].code)) cut = k + 1;
          }
          for (int32_t j = fit; cut < 0 && j >= 2; --j) {
            const EChar& before = l->chars[size_t(j) - 1];
            bool unicode, shiftJis;
            breakFlags(before, &unicode, &shiftJis);
            if (canBreakBetween(before.code, l->chars[size_t(j)].code, unicode, shiftJis, m_doubleByteSystem))
              cut = j;
          }
          if (cut < 0 && fit - 1 >= 1) cut = fit;
        }
      }
    }
    if (cut < 0 && last >= 1) {
      const int32_t hard = hardEnd(*l);
      if (hard < n) cut = hard;
    }
    if (cut > 0 && cut < n) {
      splitLine(i, cut);
      ++i;
      continue;
    }
    if (l->endsWithBreak()) {
      if (i == lineCount() - 1) insertLine(i + 1);
      return;
    }
    if (i == lineCount() - 1) return;
    mergeNextLine(i);
  }
}

int32_t RichEdit::fontLanguageCode() const {
  const player::CharacterDefinition* font = definitionFont();
  if (!font) return 1;
  const player::FontPart& part = font->kindData.font;
  if (font->tagCode == kDefineFont2Tag || font->tagCode == kDefineFont3Tag) {
    if (!part.fontData || part.fontLength < 2) return 1;
    if (movieVersion() >= 6) return part.fontData[1];
    return part.fontData[0] & 0x40 ? 2 : 1;
  }
  // An older font answers through its info record.
  return part.infoData ? part.language : 1;
}

bool RichEdit::resize(bool height, int32_t twips) {
  player::SRECT box = m_geometry.bounds();
  int32_t& edge = height ? box.ymax : box.xmax;
  const int32_t wanted = (height ? box.ymin : box.xmin) + twips;
  if (player::rectIsEmpty(box) || edge == wanted) return false;
  edge = wanted;
  m_geometry.setBounds(box);
  m_geometry.setBoundsChanged(true);
  m_layoutCache.setAutoSizeValid(false);
  updateDeviceMatrix();
  return true;
}

bool RichEdit::canBreakAfter(int32_t pos) const {
  EChar c, d;
  if (pos < 0 || pos >= m_text.length() || !charAt(pos, &c) || !charAt(pos + 1, &d)) return false;
  const int32_t version = movieVersion();
  if (version <= 5) {
    auto shiftJis = [&](const EChar& e) {
      const ECharFormat* format = charFormatAt(e.charFormat);
      return format && (format->flags & kFormatShiftJis);
    };
    return canBreakBetween(c.code, d.code, false, shiftJis(c) || shiftJis(d), m_doubleByteSystem);
  }
  const bool unicode = fontLanguageCode() != 0;
  return canBreakBetween(c.code, version >= 10 ? u'a' : d.code, unicode, false, m_doubleByteSystem);
}

bool RichEdit::isWordBoundary(int32_t pos) const {
  const char16_t c = charCodeAt(pos);
  if (isLineBreak(c) || canBreakAfter(pos)) return true;
  return c <= 255 && isSpaceOrHyphen(c);
}

int32_t RichEdit::wordStart(int32_t pos) const {
  while (pos > 0 && !isWordBoundary(pos - 1)) --pos;
  return pos;
}

int32_t RichEdit::wordEnd(int32_t pos) const {
  while (pos < m_text.length() && !isWordBoundary(pos)) ++pos;
  return isSpaceOrHyphen(charCodeAt(pos)) ? pos : pos + 1;
}

int32_t RichEdit::previousWordStart(int32_t pos) const {
  while (pos > 0 && isWordBoundary(pos - 1)) {
    const char16_t c = charCodeAt(--pos);
    if (!isSpaceOrHyphen(c)) break;
  }
  return wordStart(pos);
}

int32_t RichEdit::nextWordStart(int32_t pos) const {
  while (pos < m_text.length() && isWordBoundary(pos) && isSpaceOrHyphen(charCodeAt(pos))) ++pos;
  if (pos >= m_text.length()) return isSpaceOrHyphen(charCodeAt(pos)) ? pos : pos + 1;
  return wordEnd(pos);
}

// --- matrix, bounds and auto-size ---

void RichEdit::updateDeviceMatrix() {
  player::SObject* object = m_displayObject;
  if (!object) return;
  render::RasterPlayer* raster = m_host->rasterPlayer();
  MATRIX total;
  player::matrixSetIdentity(&total, raster);
  bool below3D = false;
  for (player::SObject* node = object; node; node = node->parent()) {
    if (node != object && node->has3DTransform()) {
      below3D = true;
      break;
    }
    // What an ancestor draws into its cached surface is placed by the
    // surface's child matrix before the ancestor's own matrix.
    if (node != object && node->hasActiveSurfaceRenderState()) {
      MATRIX out;
      player::matrixConcat(&total, &node->props().surface->m_childMatrix, &out);
      total = out;
    }
    MATRIX m = node->matrix(), out;
    player::matrixConcat(&total, &m, &out);
    total = out;
  }
  MATRIX m_device;
  player::matrixSetIdentity(&m_device, raster);
  player::DisplayList* list = object->getDisplayList();
  if (below3D) {
    // A 3D ancestor draws its subtree in its own plane, in pixels (the
    // rasterizer's sub-pixels with embedded fonts) of the field's twips.
    render::RasterContext* context = embedFonts() ? object->rasterContext() : nullptr;
    const int32_t factor = context ? std::max(context->m_antialiasFactor, 1) : 1;
    if (player::usesFloatForm(raster)) {
      const float scale = float(factor) / 20.0f;
      player::matrixSetFloatScale(scale, scale, &m_device);
    } else {
      player::matrixSetFixedScale(factor * 65536 / 20, factor * 65536 / 20, &m_device);
    }
  } else if (list) {
    if (embedFonts()) {
      list->getStageMatrix(&m_device);
    } else {
      list->getDeviceMatrix(&m_device);
    }
  }
  MATRIX out;
  player::matrixConcat(&total, &m_device, &out);
  applyDeviceMatrix(out);
  updateClipBounds();
}

void RichEdit::updateClipBounds() {
  m_geometry.clearClipBounds();
  const SRECT& box = m_geometry.bounds();
  if (!embedFonts() || !m_drawRasterContext || player::rectIsEmpty(box)) return;
  const SRECT& visible = m_drawRasterContext->m_deviceClip;
  if (visible.xmax <= visible.xmin || visible.ymax <= visible.ymin) return;
  const SRECT inner{box.xmin + kBoundsInset, box.xmax - kBoundsInset, box.ymin + kBoundsInset,
                    box.ymax - kBoundsInset};
  SRECT shown;
  player::matrixTransformRect(m_deviceMatrix, inner, &shown);
  player::rectIntersect(SRECT(shown), visible, &shown);
  if (player::rectIsEmpty(shown) || shown.xmax <= shown.xmin || shown.ymax <= shown.ymin) return;
  SRECT clip;
  player::matrixTransformRect(m_geometry.inverseScale(), shown, &clip);
  m_geometry.setClipBounds(clip);
}

void RichEdit::applyDeviceMatrix(const MATRIX& matrix) {
  MATRIX next = matrix, current = m_deviceMatrix;
  const bool floatForm = movieVersion() >= 8 && player::usesFloatForm(m_host->rasterPlayer());
  toForm(&next, floatForm);
  toForm(&current, floatForm);
  const bool moved = next.tx != current.tx || next.ty != current.ty;
  const bool changed = next.a != current.a || next.b != current.b || next.c != current.c ||
                       next.d != current.d || m_geometry.boundsChanged();
  if (!moved && !changed) return;
  m_geometry.setBoundsChanged(false);
  if (changed) invalidateLayout();
  m_deviceMatrix = next;
  MATRIX inverse = m_geometry.inverseScale();
  const bool usable = player::matrixInvert(next, &inverse, m_host->rasterPlayer());
  if (!usable) player::matrixSetIdentity(&inverse, m_host->rasterPlayer());
  m_geometry.setInverse(inverse, usable);
  SRECT rect = m_geometry.bounds();
  if (!player::rectIsEmpty(rect)) {
    rect = SRECT{rect.xmin + kBoundsInset, rect.xmax - kBoundsInset, rect.ymin + kBoundsInset,
                 rect.ymax - kBoundsInset};
    if (!embedFonts()) player::matrixTransformRect(m_deviceMatrix, SRECT(rect), &rect);
  }
  setBounds(rect);
}

bool RichEdit::setBounds(const SRECT& rect) {
  const bool wrap = m_flags & kEditWordWrap;
  const bool sizeChanged =
      (rect.xmax - rect.xmin) != (m_geometry.definedBounds().xmax - m_geometry.definedBounds().xmin) ||
      (rect.ymax - rect.ymin) != (m_geometry.definedBounds().ymax - m_geometry.definedBounds().ymin);
  const bool moved =
      rect.xmin != m_geometry.definedBounds().xmin || rect.ymin != m_geometry.definedBounds().ymin;
  const bool wrapChanged = wrap != m_layoutCache.wordWrapLaidOut();
  if (sizeChanged || moved || wrapChanged) {
    m_geometry.setDefinedBounds(rect);
    m_layoutCache.setWordWrapLaidOut(wrap);
  }
  const bool relaid = sizeChanged || wrapChanged || (moved && movieVersion() <= 7);
  if (relaid) {
    m_text.invalidateLines();
    relayout(0, 0);  // places the images too
    // The scroll positions are held inside what the new box can show (a
    // move that lays nothing out leaves the lines and their limits alone).
    setScrollV(scrollV());
    setScrollH(scrollH());
  } else if (m_images.first()) {
    placeImages();
  }
  // The mask clips follow the field's new box.
  for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
    if (tag->width > 0 && tag->height > 0 && tag->displayObject) createImageClipper(tag);
  }
  return relaid;
}

SRECT RichEdit::applyAutoSize() {
  if (m_geometry.autoSize() == kAutoSizeNone) return m_geometry.bounds();
  updateDeviceMatrix();
  // A value assigned to the bound variable is shown before the text is measured.
  updateFromVariable();
  if (!m_layoutCache.autoSizeValid()) {
    MeasurePass pass(m_device.get());
    int32_t width = 0, height = 0;
    for (int32_t i = 0; i < lineCount(); ++i) {
      const int32_t left =
          player::rectIsEmpty(m_geometry.definedBounds()) ? 0 : m_geometry.definedBounds().xmin;
      const int32_t end = int32_t(charIndexToX(i, m_text.line(i).length, nullptr, true)) - left;
      width = std::max(width, end);
      height += computeLineMetrics(i).height;
    }
    if (!(m_flags & kEditReadOnly)) {
      const EChar space{kSpace, 0, 0};
      selectFormat(-1);
      width += int32_t(std::lround(
                   measureText(m_device.get(), std::span(&space, 1), 1, nullptr, nullptr, nullptr, 0))) /
               2;
    }
    if (!embedFonts()) {
      player::SPOINT size{width, height}, field;
      player::matrixDeltaTransformPoint(m_geometry.inverseScale(), size, &field);
      width = std::abs(field.x);
      height = std::abs(field.y);
    }
    width += 2 * kBoundsInset;
    height += 2 * kBoundsInset;
    SRECT box = m_geometry.bounds();
    const SRECT before = box;
    if (!(m_flags & kEditWordWrap)) {
      if (m_geometry.autoSize() == kAutoSizeLeft) {
        box.xmax = box.xmin + width;
      } else if (m_geometry.autoSize() == kAutoSizeRight) {
        box.xmin = box.xmax - width;
      } else if (m_geometry.autoSize() == kAutoSizeCenter) {
        const int32_t centre2 = box.xmin + box.xmax;
        box.xmin = (centre2 - width) / 2;
        box.xmax = box.xmin + width;
      }
    }
    box.ymax = box.ymin + height;
    // Every image's box fits below its line top; from version 11 a field
    // that does not wrap is widened to an image's box too.
    for (const ImageTag* tag = m_images.first(); tag; tag = tag->next) {
      player::SPOINT top{0, tag->lineTop};
      if (!embedFonts())
        player::matrixDeltaTransformPoint(m_geometry.inverseScale(), player::SPOINT(top), &top);
      const int64_t bottom = int64_t(box.ymin) + std::abs(top.y) +
                             ImageTag::pixelsToTwips(int64_t(tag->height) + 2 * int64_t(tag->vspace));
      box.ymax = int32_t(std::max<int64_t>(box.ymax, std::min<int64_t>(bottom, INT32_MAX)));
      if (movieVersion() >= 11 && !(m_flags & kEditWordWrap)) {
        const int64_t right =
            int64_t(box.xmin) + ImageTag::pixelsToTwips(int64_t(tag->width) + 2 * int64_t(tag->hspace));
        box.xmax = int32_t(std::max<int64_t>(box.xmax, std::min<int64_t>(right, INT32_MAX)));
      }
    }
    m_geometry.setBounds(box);
    if (box.ymax != before.ymax || box.xmax - box.xmin != before.xmax - before.xmin)
      m_geometry.setBoundsChanged(true);
    m_scroll.setOffsetX(0);
    m_scroll.setTopLine(0);
    m_layoutCache.setAutoSizeValid(true);
  }
  return m_geometry.bounds();
}

}  // namespace text
