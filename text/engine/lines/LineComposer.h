// Line composition: where the next line of a shaped run buffer ends, and how
// its justification space and tab widths are spread. composeLine walks the
// line cluster by cluster, keeping the natural width and, in ten priority
// buckets, how much the line could shrink and grow; it records the last
// break that fits and the first that overflows, and the justifier chooses.
//
// Invariant: a candidate is a whole copy of the running LineState, so the
// chosen break's totals are exactly those of the line up to it; the cluster
// loop allocates nothing (only storing a cluster's space before may give its
// entry private attributes).
#pragma once

#include <cstdint>

#include "text/engine/layout/Justifier.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts {

inline constexpr int32_t kBucketCount = 10;

enum TabAlignment : uint32_t {
  kTabNone = 0,
  kTabStart = 1,
  kTabCentre = 2,
  kTabDecimal = 3,
  kTabEnd = 4,
};

// The composer's running state.
struct LineState {
  uint32_t baseLevel;
  int64_t lineStart;
  uint32_t tabPending;    // 1 while a tab's alignment is not settled
  uint32_t tabAlignment;  // a TabAlignment
  int64_t tabEntry;       // the last tab's entry, -1 before any
  int32_t tabRemaining;   // that tab's current advance
  int32_t width;          // advances, optimum spacings and tracking
  int32_t shrink[kBucketCount];
  int32_t stretch[kBucketCount];
  int32_t raw[kBucketCount];  // sizes of the rules in each bucket, to spread a remainder
  int64_t processedEnd;       // end of the counted clusters
  int64_t pendingEnd;         // end of the white space seen but not counted
  int32_t pendingWidth;
};

struct LineResult {
  int64_t contentEnd;  // before the hanging white space
  int64_t lineEnd;
  int32_t naturalWidth;
  int32_t finalWidth;
  bool hasTab;
  bool replaced;  // always false: no client adjusts the breaks
};

// A tab stop found at or after x.
struct TabStop {
  int32_t position;
  uint32_t alignment;  // a TabAlignment
  uint32_t decimal;    // the client's description of the decimal character
};
// The client's tab stops and decimal test; embed at the start of a record.
struct TabStops {
  bool (*find)(const TabStops* stops, int32_t x, TabStop& stop);
  // Whether the character at the text index is the stop's decimal character.
  bool (*isDecimal)(const TabStops* stops, uint32_t textIndex, uint32_t decimal);
};

// Composes the line that starts at entry start of begin..end-1 (end the
// paragraph's end) into width layout units and answers its end. fitSomething
// puts at least one cluster on a line that nothing fits. justifier and
// tabStops may be null (no justification, tabs to the end). A buffer whose
// status is set is left unchanged and end is answered without a result.
int64_t composeLine(RunBuffer& buffer, int64_t start, int64_t end, uint32_t baseLevel, int32_t width,
                    bool fitSomething, const Justifier* justifier, const TabStops* tabStops,
                    LineResult& result);

}  // namespace cts
