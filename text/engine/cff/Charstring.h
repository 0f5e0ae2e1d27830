// The Type 2 charstring interpreter: runs one glyph's program and sends its
// path steps, in 16.16 font units, to a path sink (the hinting path builder).
//
// Invariant: a charstring is an untrusted program and every run is bounded:
// 48 operands, 10 subroutine levels below the glyph, 20,000,000 steps and 96
// stems for a hint mask. A tripped guard stores kind 15 (module 44), a stack
// fault kind 2, unreadable bytes kind 7, and the run stops at the next step.
// The escape set's arithmetic, storage and conditional operators are refused
// (kind 15): no font this engine draws needs them, and they are what turns a
// charstring into a general program.
#pragma once

#include <cstdint>

#include "text/engine/cff/CffProgram.h"

namespace cts {

inline constexpr uint32_t kCharstringMaxCallDepth = 10;
inline constexpr uint32_t kCharstringStepBudget = 20000000;
inline constexpr uint32_t kCharstringMaxStems = 96;

struct FCM_Stem {
  int32_t first;  // absolute edges, 16.16 font units
  int32_t second;
};

// What a charstring hands to the path builder. Points are absolute.
class FCM_PathSink {
 public:
  // The stems collected so far and the hint mask now in force (null before
  // the first hintmask: all stems on). Called before the first path step and
  // on every hintmask.
  virtual void hints(const FCM_Stem* horizontal, uint32_t horizontalCount, const uint8_t* mask,
                     uint32_t maskBits) = 0;
  virtual void moveTo(int32_t x, int32_t y) = 0;
  virtual void lineTo(int32_t x, int32_t y) = 0;
  virtual void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) = 0;
  virtual void closePath() = 0;

 protected:
  ~FCM_PathSink() = default;
};

// Runs the charstring at [position, position + length) of the table. width
// receives the glyph's advance width in 16.16 font units. Failures go into
// status; the sink may have received part of the path.
void FCM_RunCharstring(FCM_CffProgram& program, Status& status, FCM_PathSink& sink, int32_t& width,
                       uint64_t position, uint32_t length, uint32_t stepBudget = kCharstringStepBudget);

// Runs glyph g (glyph 0 for a number at or above the count), selecting its
// FD first for CID-keyed fonts.
void FCM_RunGlyphProgram(FCM_CffProgram& program, Status& status, uint32_t glyph, FCM_PathSink& sink,
                         int32_t& width);

}  // namespace cts
