// Where a field's text is and which part of it shows: the vertical and
// horizontal scroll state and their maximums, the text's size, points to
// lines and characters, character boxes, line metrics, keeping the caret in
// view, and telling script when the scroll state changed.
//
// Vertical positions are computed, never stored: line i starts at the top
// of the text rectangle plus the heights of lines scrollV .. i - 1. Every
// query answers -1, 0 or false out of range and changes no text.
#include <algorithm>
#include <cmath>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/MeasurePass.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"

namespace text {

using player::MATRIX;
using player::SPOINT;
using player::SRECT;

namespace {

// Lower bound for the quarter-width horizontal step: a field narrower than 64 units still moves 16
// at a time.
constexpr int32_t kMinScrollStep = 16;
constexpr int32_t kGutter = 40;  // twips: the 2-pixel gutter of edit-text fields
// Compared only in notifyScrollChanged(), where a layout pass that nobody listens to can stop
// before the maximums are measured.
constexpr uint32_t kLayoutReason = 0x100000;

// The point lies in the rectangle, its edges included.
bool holds(const SRECT& r, SPOINT p) {
  return p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

// d raised to a whole number of steps, at least one.
int32_t stepsOf(int32_t d, int32_t step) { return std::max(step, (d + step - 1) / step * step); }

}  // namespace

// The height hidden above the top line. The smaller bound keeps a top line left over from longer
// text from reading past the last line.
int32_t RichEdit::scrollOffset() {
  int32_t sum = 0;
  const int32_t end = std::min(m_scroll.topLine(), lineCount());
  for (int32_t i = 0; i < end; ++i) sum += computeLineMetrics(i).height;
  return sum;
}

// A line counts when its ascent and descent fit, even if its leading hangs below the rectangle.
// With 100 units of room, ascent plus descent 30 and height 35, the third line ends at 70 + 30 =
// 100 and still counts. The answer is at least 1, so scrollToCaret() never computes a top line
// past the caret's line.
int32_t RichEdit::visibleLineCount() {
  if (m_scroll.topLine() >= lineCount()) return 1;
  int32_t y = m_geometry.definedBounds().ymin, count = 0;
  for (int32_t i = std::max(m_scroll.topLine(), 0); i < lineCount(); ++i) {
    const LineMetrics m = computeLineMetrics(i);
    if (y + m.ascent + m.descent > m_geometry.definedBounds().ymax) break;
    ++count;
    y += m.height;
  }
  return std::max(count, 1);
}

namespace {

// The lines that count for the scroll maximum and the text height: a
// read-only field's final empty line does not.
int32_t countedLines(const RichEdit& field) {
  // A single empty line in a read-only field gives 0, so callers must handle a count of zero.
  int32_t n = field.lineCount();
  if (n > 0 && field.isStyledOrReadOnly() && field.text().line(field.lineCount() - 1).length == 0) --n;
  return n;
}

}  // namespace

int32_t RichEdit::maxTopLine() {
  if (lineCount() < 2) return 0;
  const int32_t n = countedLines(*this);
  if (n <= 0) return std::min(n, lineCount() - 1);
  const int32_t room = m_geometry.definedBounds().ymax - m_geometry.definedBounds().ymin;
  const bool withLeading = movieVersion() >= 8;
  int32_t sum = 0, candidate = n - 1;
  for (int32_t i = n - 1; i >= 0; --i) {
    const LineMetrics m = computeLineMetrics(i);
    const int32_t need = m.ascent + m.descent + (withLeading && m.leading > 0 ? m.leading : 0) + sum;
    if (need > room) break;
    candidate = i;
    sum += m.height;
  }
  return std::min(candidate, lineCount() - 1);
}

// Zero skips maxTopLine(), which has to measure lines.
void RichEdit::setScrollV(int32_t n) { m_scroll.setTopLine(n == 0 ? 0 : std::clamp(n, 0, maxTopLine())); }

void RichEdit::scrollLines(int32_t delta) {
  m_scroll.setTopLine(std::clamp(m_scroll.topLine() + delta, 0, maxTopLine()));
}

int32_t RichEdit::singleFormatLineHeight() {
  if (charFormatCount() != 1 || paraFormatCount() != 1 || m_text.empty()) return 0;
  return computeLineMetrics(0).height;
}

// From version 8 on, the last line's leading is left out when there is more than one line: three
// lines of height 35 with leading 5 give 100, earlier versions 105.
int32_t RichEdit::textHeight() {
  const int32_t n = countedLines(*this);
  if (n <= 0) return 0;
  const int32_t single = singleFormatLineHeight();
  int32_t height = 0;
  if (single) {
    height = n * single;
  } else {
    for (int32_t i = 0; i < n; ++i) height += computeLineMetrics(i).height;
  }
  if (movieVersion() >= 8 && n > 1) height -= computeLineMetrics(single ? 0 : n - 1).leading;
  return height;
}

// A negative cached value means not yet measured. From version 7 on a line's width runs from its
// own start: with the field's edge at 40, a line from 140 to 540 is 400 wide, but 500 in earlier
// versions, where its indent or alignment offset counts too.
int32_t RichEdit::textWidth() {
  if (m_layoutCache.textWidth() >= 0) return m_layoutCache.textWidth();
  MeasurePass pass(m_device.get());
  const bool fromStart = movieVersion() >= 7;
  // Below version 7 lines count from the field's left edge; a field without
  // bounds (the detached measuring field) has its edge at 0.
  const player::SRECT& bounds = m_geometry.definedBounds();
  const int32_t left = player::rectIsEmpty(bounds) ? 0 : bounds.xmin;
  int32_t widest = 0;
  for (int32_t i = 0; i < lineCount(); ++i) {
    int32_t end = 0;
    const int32_t start = int32_t(charIndexToX(i, 0, &end, false));
    widest = std::max(widest, end - (fromStart ? start : left));
  }
  m_layoutCache.setTextWidth(widest);
  return widest;
}

// How far the widest line reaches past the right edge. An editable field gets an extra quarter of
// its width: with edges 0 and 400 and a line ending at 500, a read-only field scrolls up to 100,
// an editable one up to 200.
int32_t RichEdit::maxScrollH() {
  if (m_flags & kEditWordWrap) return 0;
  MeasurePass pass(m_device.get());
  const int32_t left = m_geometry.definedBounds().xmin, right = m_geometry.definedBounds().xmax;
  const int32_t measuredLeft =
      movieVersion() >= 9 && player::rectIsEmpty(m_geometry.definedBounds()) ? 0 : left;
  int32_t widest = 0;
  for (int32_t i = 0; i < lineCount(); ++i) {
    int32_t end = 0;
    charIndexToX(i, 0, &end, false);
    widest = std::max(widest, end - measuredLeft);
  }
  if (!isStyledOrReadOnly()) widest += std::max(kMinScrollStep, (right - left) / 4);
  return std::max(0, widest + left - right);
}

// Fields that wrap or cannot be selected stay at 0 unless kEditScrollHSet is set. Those cases, and
// a request for 0, skip the measuring in maxScrollH().
void RichEdit::setScrollH(int32_t x) {
  const bool fixed = (m_flags & (kEditWordWrap | kEditNoSelect)) && !(m_flags & kEditScrollHSet);
  m_scroll.setOffsetX(x == 0 || fixed ? 0 : std::clamp(x, 0, maxScrollH()));
}

// The result has no sign: both -40 and 40 twips give 2 when no matrix applies. A caller that needs
// the sign must restore it. Taking the length of both matrix terms keeps the scale right under
// rotation.
double RichEdit::twipsToPixels(int32_t value) const {
  if (embedFonts() || !m_geometry.matrixUsable()) return std::abs(double(value)) / 20;
  return std::hypot(value * player::matrixGetA(m_geometry.inverseScale()),
                    value * player::matrixGetB(m_geometry.inverseScale())) /
         20;
}

// Needs at least one line and a y not above the rectangle: a y above it hits no line and would run
// on to the last one showing. The callers here return early on empty text and clamp or test y
// first. The search ends at a hit, at the last line or at the line reaching the bottom edge;
// without a hit, strict answers -1 and otherwise that last line is taken. lineStart is written in
// either case.
int32_t RichEdit::lineAtY(int32_t y, bool strict, int32_t* lineStart) {
  int32_t y0 = m_geometry.definedBounds().ymin, start = 0;
  const int32_t first = std::clamp(m_scroll.topLine(), 0, lineCount() - 1);
  for (int32_t i = 0; i < first; ++i) start += m_text.line(i).length;
  for (int32_t i = first;; ++i) {
    const int32_t height = computeLineMetrics(i).height;
    const bool hit = y >= y0 && y < y0 + height;
    if (hit || i == lineCount() - 1 || y0 + height >= m_geometry.definedBounds().ymax) {
      if (lineStart) *lineStart = start;
      return hit || !strict ? i : -1;
    }
    y0 += height;
    start += m_text.line(i).length;
  }
}

void RichEdit::pointToLinePos(int32_t x, int32_t y, int32_t* line, int32_t* column, bool roundToNearest,
                              bool strict) {
  *line = *column = 0;
  if (m_text.empty()) return;
  MeasurePass pass(m_device.get());
  // Clamping lets a drag outside the field still select up to the nearest edge.
  y = std::clamp(y, m_geometry.definedBounds().ymin, m_geometry.definedBounds().ymax);
  const int32_t found = lineAtY(y, strict);
  if (found < 0) {
    *line = *column = -1;
    return;
  }
  x = std::clamp(x, m_geometry.definedBounds().xmin, m_geometry.definedBounds().xmax);
  int32_t c = xToCharIndex(found, x + m_scroll.offsetX(), false);
  // The index counts the character under the point as passed, so stepping back one gives that
  // character. When rounding, only a point left of the character's middle steps back: between
  // edges 10 and 20, x = 12 gives the gap before it and 17 the gap after.
  if (c >= 1 && c <= m_text.line(found).length) {
    if (!roundToNearest) {
      --c;
    } else {
      // Character edges are in unscrolled text coordinates while x is on screen, hence the
      // subtraction of the scroll offset.
      const double mid =
          (charIndexToX(found, c - 1, nullptr, false) + charIndexToX(found, c, nullptr, false)) / 2 -
          m_scroll.offsetX();
      if (x < mid) --c;
    }
  }
  *line = found;
  *column = c;
}

// Not strict, so a point below the last line still gives a position on it.
int32_t RichEdit::pointToPos(int32_t x, int32_t y) {
  int32_t line, column;
  pointToLinePos(x, y, &line, &column, true, false);
  return linePosToPos(line, column);
}

// Takes pixels local to the field to the layout's units, from the text rectangle's corner. At (12,
// 12) an edit-text field from version 9 on uses (13, 11), that is 260 and 220 twips; other fields
// use (11, 10), that is 220 and 200. No scroll offset is applied.
SPOINT RichEdit::localToDevice(double x, double y) const {
  const player::CharacterDefinition* character = m_displayObject ? m_displayObject->character() : nullptr;
  const bool editText = character && character->data && character->dataLength > 0;
  if (editText && movieVersion() >= 9) {
    x += 1;
    y -= 1;
  } else {
    x -= 1;
    y -= 2;
  }
  const int32_t tx = player::truncateToInt(x * 20), ty = player::truncateToInt(y * 20);
  return {scaleToDevice(tx, false) + m_geometry.definedBounds().xmin,
          scaleToDevice(ty, true) + m_geometry.definedBounds().ymin};
}

// A point inside the rectangle but below the last line answers the last line.
int32_t RichEdit::getLineIndexAtPoint(double x, double y) {
  if (m_text.empty()) return -1;
  const SPOINT p = localToDevice(x, y);
  if (!holds(m_geometry.definedBounds(), p)) return -1;
  MeasurePass pass(m_device.get());
  return lineAtY(p.y, false);
}

int32_t RichEdit::getCharIndexAtPoint(double x, double y) {
  if (m_text.empty()) return -1;
  const SPOINT p = localToDevice(x, y);
  if (!holds(m_geometry.definedBounds(), p)) return -1;
  MeasurePass pass(m_device.get());
  int32_t start = 0;
  const int32_t line = lineAtY(p.y, false, &start);
  int32_t end = 0;
  const double startX = charIndexToX(line, 0, &end, false);
  // Space beside the line's text belongs to no character, unlike in getCharIndexNearestPoint().
  if (p.x > end || p.x < startX) return -1;
  const int32_t c = xToCharIndex(line, p.x, false);
  return start + (c > 0 ? c - 1 : 0);
}

// Never answers -1: empty text gives 0, and points outside the rectangle are moved to its nearest
// line.
int32_t RichEdit::getCharIndexNearestPoint(double x, double y) {
  if (m_text.empty()) return 0;
  const SPOINT p = localToDevice(x, y);
  MeasurePass pass(m_device.get());
  const int32_t line =
      lineAtY(std::clamp(p.y, m_geometry.definedBounds().ymin, m_geometry.definedBounds().ymax), false);
  int32_t y0 = m_geometry.definedBounds().ymin;
  // Ends at the bottom of the found line, which tells a point on that line from one below it.
  for (int32_t i = std::clamp(m_scroll.topLine(), 0, line); i <= line; ++i)
    y0 += computeLineMetrics(i).height;
  // Below the last line: the position after it.
  if (p.y >= y0) return lineStartPos(line) + m_text.line(line).length;
  const int32_t c = xToCharIndex(line, p.x, false);
  return linePosToPos(line, c > 0 ? c - 1 : 0);
}

// In caret mode the box has no width and the position after the last character is allowed. The box
// is in unscrolled coordinates; caretRect() subtracts the scrolling. On false, rect is untouched.
bool RichEdit::getCharBoundaries(int32_t pos, SRECT* rect, bool caretMode) {
  if (pos < 0 || pos > m_text.length() || (pos == m_text.length() && !caretMode) || m_text.empty())
    return false;
  MeasurePass pass(m_device.get());
  int32_t start = 0, top = m_geometry.definedBounds().ymin, line = 0;
  for (;; ++line) {
    const ELine& l = m_text.line(line);
    const int32_t end = start + l.length;
    const bool last = line == lineCount() - 1;
    if (pos < end || last || (caretMode && pos == end && !l.endsWithBreak())) break;
    top += computeLineMetrics(line).height;
    start = end;
  }
  // Not >=, so the line just below the last fully visible one, which may show in part, still has
  // boxes.
  if (line < m_scroll.topLine() || line - m_scroll.topLine() > visibleLineCount()) return false;
  const int32_t offset = pos - start;
  const double x0 = charIndexToX(line, offset, nullptr, false);
  const double x1 = caretMode ? x0 : charIndexToX(line, offset + 1, nullptr, false);
  if (!caretMode && x1 == x0) return false;
  const LineMetrics m = computeLineMetrics(line);
  SPOINT topLeft{player::truncateToInt(x0), top},
      bottomRight{player::truncateToInt(x1), top + m.ascent + m.descent};
  if (!embedFonts()) {
    player::matrixTransformPoint(m_geometry.inverseScale(), SPOINT(topLeft), &topLeft);
    player::matrixTransformPoint(m_geometry.inverseScale(), SPOINT(bottomRight), &bottomRight);
  }
  const player::CharacterDefinition* character = m_displayObject ? m_displayObject->character() : nullptr;
  if (character && character->data && character->dataLength > 0 && movieVersion() >= 9) {
    topLeft.x += kGutter, topLeft.y += kGutter;
    bottomRight.x += kGutter, bottomRight.y += kGutter;
  }
  *rect = SRECT{topLeft.x, bottomRight.x, topLeft.y, bottomRight.y};
  return true;
}

bool RichEdit::getLineMetricsPixels(int32_t line, LineMetricsPixels* out) {
  if (line < 0 || line >= lineCount()) return false;
  MeasurePass pass(m_device.get());
  const LineMetrics m = computeLineMetrics(line);
  out->ascent = twipsToPixels(m.ascent);
  out->descent = twipsToPixels(m.descent);
  out->height = twipsToPixels(m.height);
  const double leading = twipsToPixels(m.leading);
  // twipsToPixels() dropped the sign. Leading of -40 twips, unscaled, reads -2 from version 10 on
  // and 2 before.
  out->leading = m.leading < 0 && movieVersion() >= 10 ? -leading : leading;
  int32_t end = 0;
  const double start = charIndexToX(line, 0, &end, false);
  out->x = twipsToPixels(int32_t(start));
  out->width = twipsToPixels(int32_t(end - start));
  return true;
}

// Settles the line first, then the horizontal offset. Left-aligned text moves in whole steps, so
// that typing at the edge does not scroll on each character; right-aligned text moves by the exact
// distance.
void RichEdit::scrollToCaret() {
  MeasurePass pass(m_device.get());
  int32_t line, offset;
  posToLine(m_selection.end(), &line, &offset);
  if (line >= lineCount()) return;
  if (line < m_scroll.topLine()) {
    m_scroll.setTopLine(line);
  } else if (line - m_scroll.topLine() >= visibleLineCount()) {
    setScrollV(line - visibleLineCount() + 1);
  }
  if (m_flags & kEditWordWrap) return;
  const int32_t left = m_geometry.definedBounds().xmin, right = m_geometry.definedBounds().xmax;
  const int32_t width = right - left;
  if (textWidth() < width) {
    setScrollH(0);
    return;
  }
  // The caret's place on screen, comparable with the field's edges.
  const int32_t x = int32_t(charIndexToX(line, offset, nullptr, false)) - m_scroll.offsetX();
  const int32_t step = std::max(kMinScrollStep, width / 4);
  const bool rightAligned = m_text.defaultParaFormat().align == kAlignRight;
  int32_t limit = right - (rightAligned ? 1 : 4);
  if (movieVersion() >= 9 && m_geometry.autoSize() != kAutoSizeNone) limit = right;
  if (x < limit) {
    if (x < left) {
      setScrollH(m_scroll.offsetX() - (rightAligned ? left - x : stepsOf(left - x, step)));
    } else if (rightAligned) {
      // The distance is negative here: the offset shrinks until the caret is back at the right
      // limit or the scroll reaches 0.
      setScrollH(m_scroll.offsetX() + x - limit);
    }
  } else {
    // With a step of 100 and a limit of 396, a caret at 401 scrolls by 100. A caret exactly at the
    // limit also moves one full step, since stepsOf() never gives less.
    setScrollH(m_scroll.offsetX() + (rightAligned ? x - limit : stepsOf(x - limit, step)));
  }
}

void RichEdit::notifyScrollChanged(uint32_t reason, bool* changed) {
  if (changed) *changed = false;
  if (!m_displayObject) return;
  // The images move with the text.
  for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
    placeImageX(tag);
    placeImageY(tag, 0);
  }
  // Images are placed before this test because they must follow the text in every version, whether
  // or not script is told.
  if (movieVersion() < 6) return;
  const bool scriptLayer = m_host->isScriptLayer(m_displayObject);
  if (scriptLayer) {
    if (!m_host->hasScriptObject(m_displayObject)) return;
    // A caller that passes changed needs the answer even without a listener, so only calls without
    // it stop here.
    if (reason == kLayoutReason && !changed && !m_host->hasScrollListener(m_displayObject)) return;
  }
  const int32_t top = m_scroll.topLine(), maxTop = maxTopLine(), h = m_scroll.offsetX(), maxH = maxScrollH();
  // When report() answers false, no event is sent and changed stays false.
  if (!m_scroll.report(top, maxTop, h, maxH)) return;
  if (scriptLayer) {
    m_host->dispatchScroll(m_displayObject);
  } else {
    m_host->queueClassicScroll(m_displayObject);
  }
  if (changed) *changed = true;
}

// Fails without writing out when the caret's line is out of view.
bool RichEdit::caretRect(SRECT* out) {
  SRECT caret;
  if (!getCharBoundaries(m_selection.end(), &caret, true)) return false;
  const int32_t dx = m_scroll.offsetX() * 20, dy = scrollOffset() * 20;
  SRECT moved{caret.xmin - dx, caret.xmax - dx, caret.ymin - dy, caret.ymax - dy};
  // Takes a device-font box back to device units, since getCharBoundaries() had applied the
  // inverse scale.
  if (!embedFonts()) player::matrixTransformRect(m_deviceMatrix, SRECT(moved), &moved);
  const SRECT& text = m_geometry.definedBounds();
  // A caret scrolled past an edge is held at that edge.
  moved.xmin = std::clamp(moved.xmin, text.xmin, text.xmax);
  moved.xmax = std::clamp(moved.xmax, text.xmin, text.xmax);
  moved.ymin = std::clamp(moved.ymin, text.ymin, text.ymax);
  moved.ymax = std::clamp(moved.ymax, text.ymin, text.ymax);
  *out = moved;
  return true;
}

void RichEdit::updateTextInputRect() {
  if (!m_host->hasTextInput(this)) return;
  SRECT caret;
  // When the caret is out of view, the host is not called and receives no new rectangle.
  if (caretRect(&caret)) m_host->setTextInputRect(caret);
}

bool RichEdit::caretStageBounds(SRECT* out) {
  // Emptied first, so each failing return leaves an empty rectangle.
  player::rectSetEmpty(out);
  player::DisplayList* list = m_displayObject ? m_displayObject->getDisplayList() : nullptr;
  if (!list) return false;
  // Must come before caretRect(), which reads the device matrix.
  updateDeviceMatrix();
  SRECT caret;
  if (!caretRect(&caret)) return false;
  // Back from the device: a device-font field lays out in the list's
  // device units, an embedded-font one in its own twips, which its device
  // matrix takes to the stage matrix's sub-pixels.
  MATRIX toDevice;
  if (embedFonts()) {
    player::matrixTransformRect(m_deviceMatrix, SRECT(caret), &caret);
    list->getStageMatrix(&toDevice);
  } else {
    list->getDeviceMatrix(&toDevice);
  }
  MATRIX toStage;
  // A stage matrix without an inverse, such as a zero scale, has no stage position to give.
  if (!player::matrixInvert(toDevice, &toStage, m_host->rasterPlayer())) return false;
  player::matrixTransformRect(toStage, SRECT(caret), out);
  return true;
}

// More than a query: it also places the images and may send the scroll event.
bool RichEdit::checkScroll() {
  bool changed = false;
  notifyScrollChanged(0, &changed);
  return changed;
}

}  // namespace text
