// The justification policy record: how text is classified for justification
// and how the gaps of a line may shrink and grow. The analysis reads the
// punctuation and classification slots; the line composer reads the rest.
// text/engine/lines/ makes the space and East Asian policies; a record with
// empty slots has punctuation class 3 (none), justification class 0, no
// white space that hangs, no rules and mode 0.
#pragma once

#include <cstdint>

#include "text/engine/core/Status.h"

namespace cts {

struct RunBuffer;
struct LineState;

// A gap or space governed by a rule is optimum wide and may shrink to minimum
// through bucket shrinkBucket and grow to maximum through bucket
// stretchBucket. The widths are fractions of the size the rule is applied to
// (11 fraction bits, 2048 = the whole size); buckets 0 to 9 are priorities,
// bucket 0 used up before bucket 1. Five 32-bit words.
struct SpacingRule {
  int32_t shrinkBucket;
  int32_t minimum;
  int32_t optimum;
  int32_t maximum;
  int32_t stretchBucket;
};

enum JustificationMode : uint32_t {
  kJustifyNone = 0,
  kJustifyAllButLast = 1,
  kJustifyAllLines = 2,
};

struct Justifier {
  MemoryServices* services = nullptr;  // what the record was allocated from; null for a caller's record
  uint32_t mode = kJustifyNone;
  // 0 opening, 1 middle, 2 closing, 3 none, for a character set upright or
  // sideways.
  uint32_t (*punctuationClass)(const Justifier* justifier, uint32_t codePoint, bool sideways) = nullptr;
  // Writes the justification class of every entry of begin..end-1, a run of
  // kind-0 entries whose clusters are marked.
  void (*classify)(const Justifier* justifier, RunBuffer& buffer, int64_t begin, int64_t end) = nullptr;
  // Classes that may hang at the end of a line.
  bool (*isWhiteSpace)(const Justifier* justifier, uint32_t justificationClass) = nullptr;
  // Whether tracking and letter spacing apply on that side of a cluster of
  // class c next to one of class n (side 0 after, 1 before).
  bool (*allowsTracking)(const Justifier* justifier, uint32_t c, uint32_t n, uint32_t side) = nullptr;
  // The rule of a space of that class, or null.
  const SpacingRule* (*ownRule)(const Justifier* justifier, uint32_t c) = nullptr;
  // The rule of the gap on that side of a cluster of class c next to class n.
  const SpacingRule* (*pairRule)(const Justifier* justifier, uint32_t c, uint32_t n, uint32_t side) = nullptr;
  // True when the break that fits without compression should be used rather
  // than the overflowing one; width is the available width.
  bool (*preferFitting)(const Justifier* justifier, const LineState& fitting, int64_t fittingEnd,
                        const LineState& overflow, int64_t overflowEnd, int32_t width,
                        const RunBuffer& buffer) = nullptr;
  // The space justifier's French flag, or the East Asian style 0, 1 or 2.
  uint8_t style = 0;
  // The space justifier's rules for classes 6, 5 and 7, and between letters.
  SpacingRule spaceRules[3] = {};
  SpacingRule letterSpacing = {};
};

}  // namespace cts
