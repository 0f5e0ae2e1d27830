// The line program: a composed line as a byte string of opcodes with a side
// array of 32-bit operands, in visual order. It records fonts, sizes,
// colours, pen moves, glyph ids and cluster boundaries; glyph advances are
// not stored but recomputed from the font by whoever walks the program, so
// the program holds only the differences between where a glyph sits and
// where its natural advance puts it, and plain text costs about a byte a
// glyph.
//
// Invariant: the writer keeps a shadow of the walker's registers and moves it
// with the same step functions as the walker, so every register the walker
// reports is the one the writer meant. Font and nested-program operands are
// indexes into the program's table of references (pointers do not fit an
// operand word on a 64-bit host).
#pragma once

#include <cstdint>
#include <span>

#include "text/engine/font/Font.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts {

struct LineProgram {
  int32_t ascent;  // of the line, layout units
  int32_t descent;
  uint8_t* opcodes;    // ended by opcode 0
  uint32_t* operands;  // consumed in order by the opcodes that take one
  void** references;   // fonts (opcode 12) and nested programs (opcode 25)
  MemoryServices* services;
  int64_t opcodeCount, opcodeCapacity;
  int64_t operandCount, operandCapacity;
  int64_t referenceCount, referenceCapacity;
};

enum LineOpcode : uint8_t {
  kEndOpcode = 0,
  kCharsPerClusterOpcode = 1,
  kWordLeftOpcode = 2,
  kNoWordLeftOpcode = 3,
  kWordRightOpcode = 4,
  kNoWordRightOpcode = 5,
  kXLeftOpcode = 6,
  kLeftIndexOpcode = 7,
  kXCenterOpcode = 8,
  kXRightOpcode = 9,
  kRightIndexOpcode = 10,
  kLevelOpcode = 11,
  kFontOpcode = 12,
  kSizeOpcode = 13,
  kRotationOpcode = 14,
  kClientWordOpcode = 15,
  kColourOpcode = 16,
  kMoveOpcode = 17,
  kMoveBackOpcode = 18,
  kStepOpcode = 19,
  kStepAgainOpcode = 20,
  kMoveYOpcode = 21,
  kMoveYBackOpcode = 22,
  kGlyphOpcode = 23,
  kInlineObjectOpcode = 24,
  kGroupOpcode = 25,
  kClusterOpcode = 26,
  kClusterGlyphOpcode = 27,
  kClusterShortGlyphOpcode = 28,  // 28 + id for ids 0 to 227
};
inline constexpr uint32_t kShortGlyphLimit = 256 - kClusterShortGlyphOpcode;

// The walker's callbacks; a missing one is skipped, and a nonzero result
// stops the walk and is returned.
struct LineVisitor {
  int32_t (*glyph)(LineVisitor* visitor, ZVS_FCM_Font_* font, uint32_t glyph, int32_t size, uint32_t colour,
                   uint32_t clientWord, int32_t x, int32_t y, uint32_t rotation);
  int32_t (*inlineObject)(LineVisitor* visitor, uint32_t object, uint32_t colour, uint32_t clientWord,
                          int32_t x, int32_t y, uint32_t rotation);
  int32_t (*group)(LineVisitor* visitor, const LineProgram* nested, int32_t x, int32_t y, uint32_t rotation);
  // A cluster that ends, with its bidi level and the rotation of its last
  // glyph or object.
  int32_t (*cluster)(LineVisitor* visitor, int32_t xLeft, int32_t xCenter, int32_t xRight, uint32_t leftIndex,
                     uint32_t rightIndex, bool wordLeft, bool wordRight, uint32_t level, uint32_t rotation);
};

// The line box the program records.
struct LineBox {
  int32_t ascent;
  int32_t descent;
};

// Writes entries begin..end-1 of a composed line; trailingBegin is where its
// trailing white space starts. Allocation failures set the buffer's status
// (component 0x22, kind 1) and the partial program is still returned; null
// only when not even the record could be made.
LineProgram* writeLineProgram(RunBuffer& buffer, int64_t begin, int64_t trailingBegin, int64_t end,
                              uint32_t paragraphLevel, const LineBox& lineBox);
int32_t walkLineProgram(const LineProgram* program, LineVisitor& visitor);
// Frees the program with its nested programs; null is ignored.
void freeLineProgram(MemoryServices& services, LineProgram* program);

// How many operands an opcode takes (opcode 25's is a nested program) and
// how many glyph-id bytes follow it: the one table every walk reads.
uint32_t operandCount(uint8_t opcode);
uint32_t glyphBytes(uint8_t opcode);

// A position (x, y) a walk reports, in the frame of a run drawn at origin
// (originX, originY) with the rotation code.
struct FramePoint {
  int32_t x, y;
};
constexpr FramePoint turnIntoFrame(uint32_t rotation, int32_t originX, int32_t originY, int32_t x,
                                   int32_t y) {
  switch (rotation & 3) {
    case 1:
      return {originX - y, originY + x};
    case 2:
      return {originX - x, originY - y};
    case 3:
      return {originX + y, originY - x};
    default:
      return {originX + x, originY + y};
  }
}

// The advance and origin offset of a glyph set with a rotation, layout units.
struct GlyphStep {
  int32_t offset;
  int32_t advance;
};
GlyphStep glyphStep(ZVS_FCM_Font_* font, uint32_t glyph, int32_t size, uint32_t rotation);

// The x positions of the n inner carets of the merged cluster at entry i
// whose pen is at penX, into out (n of them); a failed caret query goes into
// the buffer's status.
void ligatureCaretPositions(RunBuffer& buffer, int64_t i, int32_t n, int32_t penX, std::span<int32_t> out);

// Sets every entry's vertical offset from the line's six baseline positions
// (layout units, in the order of FCM_BaselineIndex), recursing into groups.
void alignToBaselines(RunBuffer& buffer, int64_t begin, int64_t end, const int32_t lineBaselines[6]);

}  // namespace cts
