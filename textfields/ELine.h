// ELine: one line of a text field. There is no separate text buffer: the
// field's characters live in its lines, a CR or LF ending a line, so every
// position is read and changed as a (line, offset) pair.
//
// Invariant: every change of length is added to the owning field's
// textLength in the same step, and invalidates the line's cached metrics
// and segments, its composition record and the measured runs it reaches.
// The character array moves when it grows or shrinks: code
// keeps indexes into a line, never pointers, across a change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "textfields/EChar.h"

namespace text {

class FieldText;

// The cached horizontal measure of a line: runs of characters and their
// widths in the field's device units.
struct LineSegment {
  int32_t charCount = 0;
  int32_t width = 0;
};
struct LineSegments {
  std::vector<LineSegment> items;
};

// The layout a line was cut in: the field's x bounds, the line's wrapping
// edges and start x, and the layout flags that measure it.
struct LineCutContext {
  int32_t xmin = 0, xmax = 0, left = 0, limit = 0, startX = 0;
  uint32_t flags = 0;
  bool operator==(const LineCutContext&) const = default;
};
// The runs a composition measured from a line's start (where each ends and
// the x after it) and the layout they were measured in: the line's start x,
// the field's left edge and the line's left margin (the tab stops' origin),
// the layout flags and the kind of fonts.
struct MeasuredRun {
  int32_t end;  // the character after the run
  int32_t x;    // the x after it
};
struct RunMeasureContext {
  int32_t startX = 0, xmin = 0, leftMargin = 0;
  uint32_t flags = 0;
  bool embedded = false;
  bool operator==(const RunMeasureContext&) const = default;
};
struct MeasuredRuns {
  RunMeasureContext context;
  std::vector<MeasuredRun> runs;
};
// A line whose composition took the next line's characters back and cut
// them off again where the line ended: the characters of the next line that
// the cut read, and its layout. The same characters there, in the same
// layout, cut the line at the same place again.
struct ComposedLine {
  LineCutContext context;
  std::vector<EChar> nextRead;
};

class ELine {
 public:
  static constexpr int32_t kSlack = 64;  // characters allocated beyond a grown length

  explicit ELine(FieldText* owner) : owner(owner) {}
  // Takes the line's characters out of the field's text length.
  ~ELine();
  ELine(const ELine&) = delete;
  ELine& operator=(const ELine&) = delete;

  // Inserts count characters at pos (clamped into 0..length). Overwrite
  // replaces in place when pos is inside the line on a character that is
  // no line end, extending the line only as far as needed.
  void insertChars(int32_t pos, const EChar* src, int32_t count, bool overwrite);
  // Removes up to count characters from pos; nothing unless pos is inside.
  void removeChars(int32_t pos, int32_t count);
  // The cached metrics and segments are stale.
  void invalidate() { invalidateFrom(0); }
  // As invalidate, for a change of the characters from pos on: the measured
  // runs that end before pos stay (their characters and the one after each
  // are unchanged, and so are their ends).
  void invalidateFrom(int32_t pos);
  // The last character is a CR or LF.
  bool endsWithBreak() const;

  FieldText* owner;                // keeps the text length (none: a line of its own)
  std::unique_ptr<EChar[]> chars;  // null while nothing was stored
  bool metricsValid = false;
  int32_t ascent = 0, descent = 0, leading = 0, height = 0;
  int32_t length = 0;
  int32_t capacity = 0;
  std::unique_ptr<LineSegments> segments;
  std::unique_ptr<ComposedLine> composed;  // null unless the last composition kept the line
  std::unique_ptr<MeasuredRuns> measured;

 private:
  void changeLength(int32_t newLength, int32_t changedFrom);
};

inline bool isLineBreak(char16_t code) { return code == 13 || code == 10; }

}  // namespace text
