// The line program's writer, walker and free walk, the ligature carets and
// the baseline alignment. The writer lays the line out in visual order
// first (positions, extents, clusters with their shared edges), then emits
// each cluster through a shadow of the walker's registers, writing only the
// registers that differ from what the walker will hold.
#include "text/engine/lines/LineProgram.h"

#include <algorithm>
#include <new>

#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/LayoutTables.h"

namespace cts {
namespace {

// These numbers go into failureCode, so that a status can tell which allocation of the program ran
// out of memory.
enum LineProgramSite : uint32_t {
  kProgramSiteRecord = 1,
  kProgramSiteOpcodes = 2,
  kProgramSiteOperands = 3,
  kProgramSiteReferences = 4,
  kProgramSiteLayout = 5,
  kProgramSiteCarets = 6,
};
// Merged clusters split into at most this many caret stops.
constexpr int32_t kMaxCarets = 64;
// Growth of the opcode array and of the operand array both report this one code.
constexpr Status kProgramOutOfMemory = failureCode(kProgramSiteOpcodes, kLineProgramComponent, kOutOfMemory);

// The walker's registers, shared by the walker and the writer's shadow.
struct Registers {
  // The initial values are part of the program format. Walker and writer both start from them, and
  // the writer emits nothing for a register that already holds the wanted value.
  int32_t penX = 0, penY = 0;
  // The back registers hold the negated last move, ready to be added, while lastXStep holds the
  // last step itself, ready to be repeated.
  int32_t lastXBack = 0, lastXStep = 0, lastYBack = 0;
  uint32_t level = 0;
  uint32_t charsPerCluster = 1;
  ZVS_FCM_Font_* font = nullptr;
  int32_t size = 0;
  uint32_t rotation = 0, clientWord = 0, colour = 0;
  int32_t xLeft = 0, xCenter = 0, xRight = 0;
  uint32_t leftIndex = 0, rightIndex = 0;
  bool wordLeft = true, wordRight = false;
};

// The effect of an opcode that is not a glyph, object, group or boundary.
void applyState(Registers& r, uint8_t opcode, uint32_t operand, const LineProgram& program) {
  const int32_t value = int32_t(operand);
  switch (opcode) {
    case kCharsPerClusterOpcode:
      r.charsPerCluster = operand;
      break;
    case kWordLeftOpcode:
      r.wordLeft = true;
      break;
    case kNoWordLeftOpcode:
      r.wordLeft = false;
      break;
    case kWordRightOpcode:
      r.wordRight = true;
      break;
    case kNoWordRightOpcode:
      r.wordRight = false;
      break;
    case kXLeftOpcode:
      r.xLeft = value;
      break;
    case kLeftIndexOpcode:
      r.leftIndex = operand;
      break;
    case kXCenterOpcode:
      r.xCenter = value;
      break;
    case kXRightOpcode:
      r.xRight = value;
      break;
    case kRightIndexOpcode:
      r.rightIndex = operand;
      break;
    case kLevelOpcode:
      r.level = operand;
      break;
    case kFontOpcode:
      // An index outside the reference table selects no font, and glyphStep then answers a zero
      // offset and advance.
      r.font = operand < program.referenceCount ? static_cast<ZVS_FCM_Font_*>(program.references[operand])
                                                : nullptr;
      break;
    case kSizeOpcode:
      r.size = value;
      break;
    case kRotationOpcode:
      r.rotation = operand;
      break;
    case kClientWordOpcode:
      r.clientWord = operand;
      break;
    case kColourOpcode:
      r.colour = operand;
      break;
    case kMoveOpcode:
    case kMoveBackOpcode: {
      const int32_t d = opcode == kMoveOpcode ? value : r.lastXBack;
      // Going back is itself a move and flips the register again: after a move of 300, successive
      // move-backs give -300, +300, -300.
      r.lastXBack = -d;
      r.penX += d;
      // The right edge follows by half the move, summed in 64 bits: 1000 with a move of 200 gives
      // (200 + 2000) / 2 = 1100. That is the rounding writeLineProgram uses for the midpoint
      // between two clusters, so the edge often needs no opcode.
      r.xRight = int32_t((int64_t(d) + 2 * int64_t(r.xRight)) / 2);
      break;
    }
    case kStepOpcode:
    case kStepAgainOpcode: {
      // A step widens the current cluster: its right edge moves with the pen and its centre by
      // half. With centre 500 and right edge 1000, a step of 100 leaves 550 and 1100.
      const int32_t d = opcode == kStepOpcode ? value : r.lastXStep;
      r.lastXStep = d;
      r.penX += d;
      r.xRight += d;
      r.xCenter = int32_t((int64_t(d) + 2 * int64_t(r.xCenter)) / 2);
      break;
    }
    case kMoveYOpcode:
      // Unlike the horizontal case, going back leaves this register alone, so a second move-back
      // adds the same amount again.
      r.lastYBack = -value;
      r.penY += value;
      break;
    case kMoveYBackOpcode:
      r.penY += r.lastYBack;
      break;
    default:
      break;
  }
}

// The glyph step: answers the glyph's drawing x.
int32_t stepGlyph(Registers& r, uint32_t glyph) {
  const GlyphStep step = glyphStep(r.font, glyph, r.size, r.rotation);
  const int32_t x = r.penX + step.offset;
  // The predicted cluster spans just this glyph's advance from the pen. Where that is not so,
  // Writer::close sets the edges explicitly.
  r.xCenter = r.penX + step.advance / 2;
  r.xRight = r.penX + step.advance;
  r.penX += step.advance;
  // This is added for every glyph, not once per cluster. In a cluster of several glyphs the index
  // overshoots, and the writer corrects it before the boundary.
  r.rightIndex += r.charsPerCluster;
  return x;
}

// The next cluster begins where the last one ended, with no width yet. In a plain run this makes
// edge opcodes needless: two glyphs of advance 600 report 0, 300, 600 and then 600, 900, 1200,
// with the indexes following on.
void stepCluster(Registers& r) {
  r.leftIndex = r.rightIndex;
  r.xLeft = r.xRight;
  r.wordLeft = r.wordRight;
  r.xCenter = r.xRight;
}

int32_t scaled(int32_t fontUnits, int32_t size, int32_t unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  // The shift is on both sides of the ratio and cancels: 1000 units of a 2000-unit em at size
  // 24576 give 12288. It also means fontUnits must stay below 2^20 in magnitude to fit in 32 bits.
  return mulDiv(fontUnits << 11, size, unitsPerEm << 11);
}

}  // namespace

// The walker, the free walk and the writer's put must agree on this count. If an opcode is added
// with an operand and not counted here, every later operand is read one place off.
uint32_t operandCount(uint8_t opcode) {
  switch (opcode) {
    case kCharsPerClusterOpcode:
    case kStepOpcode:
    case kMoveYOpcode:
    case kInlineObjectOpcode:
    case kGroupOpcode:
      return 1;
    default:
      // This relies on the numeric order of the opcodes: whatever lies between kXLeftOpcode and
      // kMoveOpcode takes one operand.
      return opcode >= kXLeftOpcode && opcode <= kMoveOpcode ? 1 : 0;
  }
}

// These two forms carry the glyph id in the next two opcode bytes, high byte first. The short form
// has the id within the opcode itself and needs none.
uint32_t glyphBytes(uint8_t opcode) {
  return opcode == kGlyphOpcode || opcode == kClusterGlyphOpcode ? 2 : 0;
}

// Both the walker and the writer measure glyphs here. The writer's shadow pen matches the walker's
// only as long as they get the same numbers, so a change must reach both.
GlyphStep glyphStep(ZVS_FCM_Font_* font, uint32_t glyph, int32_t size, uint32_t rotation) {
  if (font == nullptr || rotation >= 5) return {0, 0};
  // The status is local: a font error met while measuring is not passed on to the caller.
  Status status = 0;
  const int32_t unitsPerEm = FCM_GetUnitsPerEm(status, font);
  int32_t offset = 0, advance = 0;
  switch (rotation) {
    case 1:
      advance = FCM_GetVerticalAdvance(status, font, glyph);
      offset = FCM_GetVerticalOrigin(status, font, glyph);
      break;
    case 2:
      // Upside down, the glyph extends back from its origin, so it is drawn from the far end of
      // its advance.
      advance = offset = FCM_GetAdvance(status, font, glyph);
      break;
    case 3:
      advance = FCM_GetVerticalAdvance(status, font, glyph);
      // The vertical origin is measured from the other end here: with advance 1000 and origin 880
      // the offset is 120, where rotation 1 would use 880.
      offset = advance - FCM_GetVerticalOrigin(status, font, glyph);
      break;
    default:  // 0 and 4
      advance = FCM_GetAdvance(status, font, glyph);
      break;
  }
  return {scaled(offset, size, unitsPerEm), scaled(advance, size, unitsPerEm)};
}

// Runs the program until its end opcode or until a callback answers nonzero, and returns that
// answer. A program that is null or has no opcodes counts as an empty line. Registers are updated
// even where a callback is null, so positions do not depend on who listens.
int32_t walkLineProgram(const LineProgram* program, LineVisitor& visitor) {
  if (program == nullptr || program->opcodes == nullptr) return 0;
  Registers r;
  const uint8_t* code = program->opcodes;
  const uint32_t* operand = program->operands;
  for (;;) {
    const uint8_t opcode = *code++;
    if (opcode == kEndOpcode) return 0;
    // Opcodes from kClusterOpcode up all begin with a boundary; some also carry a glyph. The
    // cluster is reported before stepCluster, while the registers still describe the one that
    // ends.
    if (opcode >= kClusterOpcode) {
      if (visitor.cluster != nullptr) {
        if (const int32_t stop =
                visitor.cluster(&visitor, r.xLeft, r.xCenter, r.xRight, r.leftIndex, r.rightIndex, r.wordLeft,
                                r.wordRight, r.level, r.rotation)) {
          return stop;
        }
      }
      stepCluster(r);
      if (opcode == kClusterOpcode) continue;
    }
    if (opcode == kGlyphOpcode || opcode >= kClusterGlyphOpcode) {
      // This holds for the short form only; the two-byte forms replace the value just below.
      uint32_t glyph = opcode - kClusterShortGlyphOpcode;
      if (glyphBytes(opcode) != 0) {
        glyph = uint32_t(code[0]) << 8 | code[1];
        code += 2;
      }
      const int32_t y = r.penY;
      const int32_t x = stepGlyph(r, glyph);
      if (visitor.glyph != nullptr) {
        if (const int32_t stop =
                visitor.glyph(&visitor, r.font, glyph, r.size, r.colour, r.clientWord, x, y, r.rotation)) {
          return stop;
        }
      }
      continue;
    }
    // The operand is consumed whether or not a callback wants it, which keeps the operand stream
    // in step with the opcodes.
    const uint32_t value = operandCount(opcode) != 0 ? *operand++ : 0;
    if (opcode == kInlineObjectOpcode) {
      if (visitor.inlineObject != nullptr) {
        // An object or a group does not move the pen. The writer brings its advance into the next
        // horizontal move.
        if (const int32_t stop =
                visitor.inlineObject(&visitor, value, r.colour, r.clientWord, r.penX, r.penY, r.rotation)) {
          return stop;
        }
      }
      continue;
    }
    if (opcode == kGroupOpcode) {
      // The nested program is handed over, not walked; the visitor descends into it if it wishes.
      // It receives null when the index is outside the reference table.
      const auto* nested = value < program->referenceCount
                               ? static_cast<const LineProgram*>(program->references[value])
                               : nullptr;
      if (visitor.group != nullptr) {
        if (const int32_t stop = visitor.group(&visitor, nested, r.penX, r.penY, r.rotation)) return stop;
      }
      continue;
    }
    applyState(r, opcode, value, *program);
  }
}

// The reference table mixes fonts with nested programs and nothing in it tells them apart. The
// opcodes are therefore walked, and only references named by a group opcode are freed as programs;
// fonts are left alone.
void freeLineProgram(MemoryServices& services, LineProgram* program) {
  if (program == nullptr) return;
  if (program->opcodes != nullptr) {
    const uint32_t* operand = program->operands;
    // The loop has no length to stop at, so an opcode array that exists must finish with the end
    // opcode.
    for (const uint8_t* code = program->opcodes; *code != kEndOpcode;) {
      const uint8_t opcode = *code++;
      // The id bytes are skipped, since one of them could otherwise be taken for an opcode or for
      // the end.
      code += glyphBytes(opcode);
      if (operandCount(opcode) == 0) continue;
      const uint32_t value = *operand++;
      if (opcode == kGroupOpcode && value < program->referenceCount) {
        freeLineProgram(services, static_cast<LineProgram*>(program->references[value]));
      }
    }
  }
  services.release(&services, program->opcodes);
  services.release(&services, program->operands);
  services.release(&services, program->references);
  // The record goes last because the releases above read their pointers from it.
  services.release(&services, program);
}

namespace {

// One entry of the line in visual order.
struct Placed {
  int64_t index;
  bool reversed;
  int32_t x, y;         // where its glyph or object sits
  int32_t left, right;  // its extent
};
// One cluster: visual entries first..end-1.
struct VisualCluster {
  int64_t first, end;
  int32_t xLeft, xRight;
  // These are logical boundaries, entry i meaning the place before it. In a reversed run the left
  // one is therefore the higher.
  int64_t leftBoundary, rightBoundary;
};

// Both justification spaces count as part of the entry, so summing this over entries gives the
// pen's whole travel.
int32_t totalAdvance(const RunBuffer& buffer, int64_t i) {
  return attributes(buffer, i).justificationBefore + buffer.entries[i].advance +
         buffer.entries[i].justificationAfter;
}

// The line level is kept apart from the entry's resolved level, so writeLineProgram can change it
// for trailing white space and leave the resolved one intact. Nested buffers are copied too, down
// to the depth limit.
void copyLineLevels(RunBuffer& buffer, int64_t begin, int64_t end, int32_t depth) {
  for (int64_t i = begin; i < end; ++i) {
    setEntryField(buffer, i, kLineLevelField, level(buffer, i));
    RunBuffer* nested = nestedBuffer(buffer, i);
    if (nested != nullptr && depth < kMaxGroupDepth) copyLineLevels(*nested, 0, nested->count, depth + 1);
  }
}

// Appends begin..end-1 in visual order: runs at level L in the current
// direction, deeper runs by the pass at L + 1 in the other direction.
void visualOrder(const RunBuffer& buffer, int64_t begin, int64_t end, uint32_t L, bool reversed, Placed* out,
                 int64_t& count) {
  auto lineLevel = [&](int64_t i) { return entryField(buffer, i, kLineLevelField); };
  // The pass scans from the visual left: from the logical end when reversed, from the start
  // otherwise. For levels 1 2 2 1 the first pass finds one deeper run, the reversed pass takes
  // entry 3, hands 1 and 2 to a forward pass and ends with 0, giving 3 1 2 0.
  int64_t i = reversed ? end - 1 : begin;
  while (reversed ? i >= begin : i < end) {
    const bool deeper = lineLevel(i) > L;
    int64_t j = i;
    while ((reversed ? j - 1 >= begin : j + 1 < end) && (lineLevel(reversed ? j - 1 : j + 1) > L) == deeper) {
      j += reversed ? -1 : 1;
    }
    const int64_t runBegin = std::min(i, j), runEnd = std::max(i, j) + 1;
    if (deeper) {
      // A deeper run is handed on whole and i then skips it, so each entry is output once and out
      // needs room for exactly end - begin. The recursion goes no deeper than the highest level
      // present.
      visualOrder(buffer, runBegin, runEnd, L + 1, !reversed, out, count);
    } else {
      for (int64_t k = i; reversed ? k >= j : k <= j; k += reversed ? -1 : 1)
        out[count++] = {k, reversed, 0, 0, 0, 0};
    }
    i = j + (reversed ? -1 : 1);
  }
}

struct Writer {
  RunBuffer& buffer;
  LineProgram& program;
  // While a boundary is pending the shadow still describes the cluster that ended; it steps only
  // when the boundary is written.
  Registers shadow;
  // The boundary is held back so that a following glyph can carry it in the same opcode.
  bool pending = false;
  bool failed = false;
  int64_t entries;  // in the line
  int64_t written = 0;

  bool fail() {
    setStatus(buffer.status, kProgramOutOfMemory);
    failed = true;
    return false;
  }
  // Room for n more opcode bytes and k more operands, keeping one byte for
  // the end of the program.
  bool reserve(int64_t n, int64_t k) {
    if (failed) return false;
    MemoryServices& services = *program.services;
    const int64_t used = program.opcodeCount;
    if (used + n + 1 > program.opcodeCapacity) {
      // The first guess is 1.6 bytes an entry plus 8, so 10 entries ask for 22. Later guesses
      // extend the rate so far with a tenth to spare: 168 bytes after 50 of 100 entries give 100 *
      // (1848 - 88) / 500 + 8 = 360. The test for zero written also avoids a division by zero.
      const int64_t guess =
          written == 0 ? (16 * entries - 16) / 10 + 8 : entries * (11 * used - 88) / (10 * written) + 8;
      // The guess may fall below what is already used, so the first term sets a floor that covers
      // the request and the end byte.
      const int64_t capacity = std::max(used + n + 6, guess);
      void* block = program.opcodes;
      if (!reallocateBlock(services, block, size_t(capacity), buffer.status, kProgramOutOfMemory))
        return fail();
      // The new block is stored before the operands are tried. If their growth then fails, the
      // program still owns a valid opcode array with room for its end.
      program.opcodes = static_cast<uint8_t*>(block);
      program.opcodeCapacity = capacity;
    }
    const int64_t operands = program.operandCount;
    if (operands + k > program.operandCapacity) {
      // Operands are extrapolated at half the rate so far: 12 of them after 20 of 100 entries give
      // 100 * (60 - 10) / 200 + 2 = 27.
      const int64_t guess = written == 0 ? 2 : entries * (5 * operands - 10) / (10 * written) + 2;
      const int64_t capacity = std::max(operands + 6, guess);
      void* block = program.operands;
      if (!reallocateBlock(services, block, size_t(capacity) * sizeof(uint32_t), buffer.status,
                           kProgramOutOfMemory)) {
        return fail();
      }
      program.operands = static_cast<uint32_t*>(block);
      program.operandCapacity = capacity;
    }
    return true;
  }
  // The index of a reference, added when new.
  bool referenceOf(void* reference, uint32_t& index) {
    for (int64_t k = 0; k < program.referenceCount; ++k) {
      if (program.references[k] == reference) {
        index = uint32_t(k);
        return true;
      }
    }
    if (failed) return false;
    if (program.referenceCount == program.referenceCapacity) {
      // The table starts at four slots and doubles.
      const int64_t capacity = std::max<int64_t>(4, program.referenceCapacity * 2);
      void* block = program.references;
      if (!reallocateBlock(*program.services, block, size_t(capacity) * sizeof(void*), buffer.status,
                           failureCode(kProgramSiteReferences, kLineProgramComponent, kOutOfMemory))) {
        return fail();
      }
      program.references = static_cast<void**>(block);
      program.referenceCapacity = capacity;
    }
    program.references[program.referenceCount] = reference;
    index = uint32_t(program.referenceCount++);
    return true;
  }

  // Nothing is checked here; the caller must have reserved the byte.
  void raw(uint8_t byte) { program.opcodes[program.opcodeCount++] = byte; }
  // A pending boundary is written before anything that is not a glyph.
  bool flushBoundary() {
    if (!pending) return true;
    if (!reserve(1, 0)) return false;
    raw(kClusterOpcode);
    // The shadow steps exactly as the walker will on reading this opcode.
    stepCluster(shadow);
    pending = false;
    return true;
  }
  // The boundary goes out first, since the opcode belongs to the next cluster, and the change is
  // then applied to the shadow. Skipping either step would leave shadow and walker with different
  // registers.
  void put(uint8_t opcode) {
    if (!flushBoundary() || !reserve(1, 0)) return;
    raw(opcode);
    applyState(shadow, opcode, 0, program);
  }
  void put(uint8_t opcode, uint32_t operand) {
    if (!flushBoundary() || !reserve(1, 1)) return;
    raw(opcode);
    program.operands[program.operandCount++] = operand;
    applyState(shadow, opcode, operand, program);
  }
  template <typename T>
  void set(uint8_t opcode, T current, T wanted) {
    // For pen, size, rotation, colour and client word it does not matter that a boundary may still
    // be pending when the values are compared, because stepCluster leaves those registers alone.
    if (current != wanted) put(opcode, uint32_t(wanted));
  }

  void moveX(int32_t target) {
    const int32_t d = target - shadow.penX;
    if (d == 0) return;
    // When the cluster's right edge is at the pen, the gap is treated as space that widens the
    // cluster, and a step carries the edge along. Otherwise a move is used. An even spacing of 120
    // costs an operand once and then a single kStepAgainOpcode byte each time.
    if (shadow.xRight == shadow.penX) {
      if (d == shadow.lastXStep) return put(kStepAgainOpcode);
      return put(kStepOpcode, uint32_t(d));
    }
    if (d == shadow.lastXBack) return put(kMoveBackOpcode);
    put(kMoveOpcode, uint32_t(d));
  }
  void moveY(int32_t target) {
    const int32_t d = target - shadow.penY;
    if (d == 0) return;
    // A raised run gains from this: after a move of -300, the return of +300 needs no operand.
    if (d == shadow.lastYBack) return put(kMoveYBackOpcode);
    put(kMoveYOpcode, uint32_t(d));
  }
  void glyph(uint32_t id) {
    // Three bytes is the longest form, an opcode and a two-byte id.
    if (failed || !reserve(3, 0)) return;
    // The short form includes a boundary, so it is open only while one is pending. Otherwise a
    // small id also takes the two-byte form.
    if (pending && id < kShortGlyphLimit) {
      raw(uint8_t(kClusterShortGlyphOpcode + id));
    } else {
      raw(pending ? kClusterGlyphOpcode : kGlyphOpcode);
      raw(uint8_t(id >> 8));
      raw(uint8_t(id));
    }
    // The cluster steps before the glyph, in the walker's order; the other way round the new
    // cluster would start at this glyph's right edge.
    if (pending) stepCluster(shadow);
    pending = false;
    stepGlyph(shadow, id);
  }

  // The glyph, object or group of entry e placed at (x, y).
  void writeEntry(const Placed& e, bool startsCluster, uint32_t charsPerCluster) {
    const RunEntry& entry = buffer.entries[e.index];
    const uint32_t entryKind = kind(buffer, e.index);
    const uint32_t rotation = entryField(buffer, e.index, kRotationField);
    if (entryKind == kGroupEntry) {
      RunBuffer* nested = nestedBuffer(buffer, e.index);
      // The nested buffer becomes a program of its own, written whole with no trailing white space
      // and with the group's level as its paragraph level.
      LineProgram* inner =
          writeLineProgram(*nested, 0, nested->count, nested->count, level(buffer, e.index), LineBox{0, 0});
      // A failure inside the nested buffer is passed to the outer one, where the caller looks for
      // it.
      setStatus(buffer.status, nested->status);
      uint32_t index = 0;
      if (inner == nullptr || !referenceOf(inner, index)) {
        // The nested program has no reference yet, so freeing the outer program would not reach
        // it.
        if (inner != nullptr) freeLineProgram(*program.services, inner);
        fail();
        return;
      }
      set(kRotationOpcode, shadow.rotation, rotation);
      moveX(e.x);
      moveY(e.y);
      put(kGroupOpcode, index);
      return;
    }
    if (entryKind == kInlineObjectEntry) {
      set(kRotationOpcode, shadow.rotation, rotation);
      set(kClientWordOpcode, shadow.clientWord, entry.clientWord);
      set(kColourOpcode, shadow.colour, entry.colour);
      moveX(e.x);
      moveY(e.y);
      put(kInlineObjectOpcode, entry.code);
      return;
    }
    auto* font = static_cast<ZVS_FCM_Font_*>(entry.font);
    if (font != shadow.font) {
      uint32_t index = 0;
      if (!referenceOf(font, index)) return;
      put(kFontOpcode, index);
    }
    set(kSizeOpcode, shadow.size, entry.fontSize);
    // The count is set only at the cluster's first glyph. For two glyphs covering text 5 to 7, the
    // walker reaches 7 and then 9, and close sets the index back to 7.
    if (startsCluster) set(kCharsPerClusterOpcode, shadow.charsPerCluster, charsPerCluster);
    set(kRotationOpcode, shadow.rotation, rotation);
    set(kClientWordOpcode, shadow.clientWord, entry.clientWord);
    set(kColourOpcode, shadow.colour, entry.colour);
    // Only the low 16 bits are the glyph id, which is also all that the two-byte form can hold.
    const uint32_t id = entry.code & 0xFFFF;
    // The walker adds the glyph's offset to its pen, so the offset is taken off here and the glyph
    // lands on e.x.
    moveX(e.x - glyphStep(font, id, entry.fontSize, rotation).offset);
    moveY(e.y);
    glyph(id);
  }

  // The registers of a cluster that ends here, then its boundary.
  void close(int32_t xLeft, int32_t xRight, uint32_t leftIndex, uint32_t rightIndex, uint32_t level,
             bool wordLeft, bool wordRight) {
    set(kXLeftOpcode, shadow.xLeft, xLeft);
    set(kLeftIndexOpcode, shadow.leftIndex, leftIndex);
    set(kXCenterOpcode, shadow.xCenter, xLeft + (xRight - xLeft) / 2);
    set(kXRightOpcode, shadow.xRight, xRight);
    set(kRightIndexOpcode, shadow.rightIndex, rightIndex);
    set(kLevelOpcode, shadow.level, level);
    if (shadow.wordLeft != wordLeft) put(wordLeft ? kWordLeftOpcode : kNoWordLeftOpcode);
    if (shadow.wordRight != wordRight) put(wordRight ? kWordRightOpcode : kNoWordRightOpcode);
    // The boundary is only noted here. The next glyph, the next other opcode or the end of the
    // line writes it.
    if (!failed) pending = true;
  }
};

}  // namespace

// Lays out entries begin..end-1, those from trailingBegin on being the line's trailing white
// space. The answer is null only when the record itself cannot be allocated; after a later failure
// a program still comes back, ended early, and buffer.status tells. The caller owns it and
// releases it with freeLineProgram.
LineProgram* writeLineProgram(RunBuffer& buffer, int64_t begin, int64_t trailingBegin, int64_t end,
                              uint32_t paragraphLevel, const LineBox& lineBox) {
  MemoryServices& services = *buffer.services;
  void* record = allocateBlock(services, sizeof(LineProgram), buffer.status,
                               failureCode(kProgramSiteRecord, kLineProgramComponent, kOutOfMemory));
  if (record == nullptr) return nullptr;
  LineProgram* program = new (record)
      LineProgram{lineBox.ascent, lineBox.descent, nullptr, nullptr, nullptr, &services, 0, 0, 0, 0, 0, 0};
  // The order matters: end is clamped against the corrected begin, so a backward range becomes an
  // empty line.
  begin = std::clamp<int64_t>(begin, 0, buffer.count);
  end = std::clamp<int64_t>(end, begin, buffer.count);
  trailingBegin = std::clamp(trailingBegin, begin, end);
  Writer writer{buffer, *program, {}, false, false, end - begin};
  // Asking for nothing still makes room for the end byte, so an empty line also gets a program
  // with an end. If even this fails the opcodes stay null, which the walker takes as an empty
  // line.
  if (!writer.reserve(0, 0)) return program;

  // The levels are copied before the loop below, which then overrides those of the trailing white
  // space.
  copyLineLevels(buffer, begin, end, buffer.depth);
  int32_t pen = 0;
  for (int64_t i = trailingBegin; i < end; ++i) {
    setEntryField(buffer, i, kLineLevelField, paragraphLevel);
    // In a right-to-left paragraph the trailing white space comes first from the left. Starting
    // the pen at minus its width, say -500, makes it hang outside and lets the content begin at 0.
    // At an even level it comes last and the pen starts at 0.
    pen -= totalAdvance(buffer, i);
  }
  if ((paragraphLevel & 1) == 0) pen = 0;

  const int64_t n = end - begin;
  void* placedBlock =
      n == 0 ? nullptr
             : allocateBlock(services, size_t(n) * (sizeof(Placed) + sizeof(VisualCluster)), buffer.status,
                             failureCode(kProgramSiteLayout, kLineProgramComponent, kOutOfMemory));
  if (n != 0 && placedBlock == nullptr) {
    // The flag stops any entry from being written, but control still reaches the end opcode, so
    // the program can be walked and freed.
    writer.failed = true;
  } else if (n != 0) {
    auto* placed = static_cast<Placed*>(placedBlock);
    // One block holds both arrays. Room for n clusters is enough because each cluster takes at
    // least one entry.
    auto* clusters = reinterpret_cast<VisualCluster*>(placed + n);
    int64_t count = 0;
    visualOrder(buffer, begin, end, 0, false, placed, count);

    // Positions and extents.
    int32_t penY = 0;
    for (int64_t v = 0; v < n; ++v) {
      Placed& e = placed[v];
      const GlyphAttributes& a = attributes(buffer, e.index);
      const RunEntry& entry = buffer.entries[e.index];
      // With pen 1000, space before 50, trailing edge 600 and space after 20, and no placement or
      // leading edge, x is 1050 and the extent runs from 1000 to 1670. The justification spaces
      // thus belong to the entry's cluster.
      e.x = pen + a.xPlacement + a.justificationBefore;
      e.y = penY + a.yPlacement + a.verticalOffset;
      e.left = e.x - a.leadingEdge - a.justificationBefore;
      e.right = e.x + entry.trailingEdge + entry.justificationAfter;
      pen += totalAdvance(buffer, e.index);
      penY += a.yAdvance;
    }
    // Clusters in visual order, closed at flagged boundaries and wherever
    // the visual order leaves the logical one.
    int64_t clusterCount = 0;
    for (int64_t v = 0; v < n;) {
      VisualCluster& c = clusters[clusterCount++];
      c.first = v;
      // In a reversed run the left side is the logical end of the entry, hence the boundary after
      // it.
      c.leftBoundary = placed[v].reversed ? placed[v].index + 1 : placed[v].index;
      c.xLeft = placed[v].left;
      c.xRight = placed[v].right;
      for (;;) {
        const Placed& e = placed[v];
        // The extremes are taken over all entries, since a placed mark may reach outside its base.
        c.xLeft = std::min(c.xLeft, e.left);
        c.xRight = std::max(c.xRight, e.right);
        const int64_t after = e.reversed ? e.index : e.index + 1;
        ++v;
        // The contiguity test also covers the end of the line, so the flag is not consulted there.
        // A change of direction or a jump in the logical order closes the cluster even without a
        // flag.
        const bool contiguous = v < n && placed[v].reversed == e.reversed &&
                                placed[v].index == (e.reversed ? e.index - 1 : e.index + 1);
        if (!contiguous || hasFlag(buffer, after, kClusterBoundary)) {
          c.rightBoundary = after;
          break;
        }
      }
      c.end = v;
    }
    // Shared edges at the midpoint; clusters without width take the left
    // edge of the next cluster that has width.
    int64_t previous = -1;
    for (int64_t k = 0; k < clusterCount; ++k) {
      VisualCluster& c = clusters[k];
      if (c.xLeft == c.xRight) continue;
      // A gap and an overlap are treated alike: edges at 1000 and 1100 both become 1050, so that
      // neighbours meet with no space between them.
      if (previous >= 0 && clusters[previous].xRight != c.xLeft) {
        const int32_t edge = int32_t((int64_t(clusters[previous].xRight) + c.xLeft) / 2);
        clusters[previous].xRight = edge;
        c.xLeft = edge;
      }
      // This runs after the edge has been settled, so the collapsed clusters sit on the shared
      // edge. For the first cluster with width it also covers those before it.
      for (int64_t z = previous + 1; z < k; ++z) clusters[z].xLeft = clusters[z].xRight = c.xLeft;
      previous = k;
    }
    // Those after the last cluster with width sit at its right edge.
    if (previous >= 0) {
      // If no cluster has width this is skipped, and each keeps the edges it was given.
      for (int64_t z = previous + 1; z < clusterCount; ++z) {
        clusters[z].xLeft = clusters[z].xRight = clusters[previous].xRight;
      }
    }

    for (int64_t k = 0; k < clusterCount && !writer.failed; ++k) {
      const VisualCluster& c = clusters[k];
      // A boundary can be one past the last entry, so the buffer must answer for the index count
      // as well.
      const uint32_t leftIndex = textIndex(buffer, c.leftBoundary);
      const uint32_t rightIndex = textIndex(buffer, c.rightBoundary);
      const Placed& first = placed[c.first];
      // Carets are used only when the cluster is a single entry of a glyph kind; several glyphs in
      // one cluster are reported undivided.
      const CaretList* carets = c.end - c.first == 1 && kind(buffer, first.index) >= kGlyphEntry &&
                                        kind(buffer, first.index) <= kFixedAdvanceEntry
                                    ? attributes(buffer, first.index).caretList
                                    : nullptr;
      for (int64_t v = c.first; v < c.end; ++v) {
        // In a reversed cluster the count is negative and wraps: from 7 to 6 it is 0xFFFFFFFF, and
        // adding it to 7 in the walker gives 6.
        writer.writeEntry(placed[v], v == c.first, rightIndex - leftIndex);
        // Reserve divides by this count to judge how much more the line will need.
        ++writer.written;
      }
      const uint32_t clusterLevel = entryField(buffer, first.index, kLineLevelField);
      const bool wordLeft = hasFlag(buffer, c.leftBoundary, kWordBoundary);
      const bool wordRight = hasFlag(buffer, c.rightBoundary, kWordBoundary);
      if (carets != nullptr && carets->count > 0) {
        // A merged cluster is reported as one cluster per caret stop: the
        // text indexes of its components in logical order, the carets'
        // positions left to right.
        const int32_t stops = int32_t(std::min<uint32_t>(carets->count, kMaxCarets));
        int32_t positions[kMaxCarets];
        uint32_t logical[kMaxCarets + 2];
        // The array runs in text order whatever the direction. For a reversed ligature over text 4
        // to 7 with stops at 5 and 6 it holds 4, 5, 6, 7, and the parts from left to right read 7
        // to 6, 6 to 5 and 5 to 4.
        logical[0] = first.reversed ? rightIndex : leftIndex;
        for (int32_t s = 0; s < stops; ++s) logical[s + 1] = kTextIndexField.get(carets->pairs[s].boundary);
        logical[stops + 1] = first.reversed ? leftIndex : rightIndex;
        // Carets are measured from the pen, so the glyph's own placement is taken out again.
        const int32_t penX = first.x - attributes(buffer, first.index).xPlacement;
        ligatureCaretPositions(buffer, first.index, stops, penX,
                               std::span<int32_t>(positions, size_t(stops)));
        // There is one more part than there are stops. The glyph was written before the first
        // boundary, so the later parts consist of registers alone.
        for (int32_t s = 0; s <= stops; ++s) {
          // The outermost parts keep the cluster's shared edges, so they still meet the
          // neighbouring clusters.
          const int32_t left = s == 0 ? c.xLeft : positions[s - 1];
          const int32_t right = s == stops ? c.xRight : positions[s];
          const uint32_t from = first.reversed ? logical[stops + 1 - s] : logical[s];
          const uint32_t to = first.reversed ? logical[stops - s] : logical[s + 1];
          writer.close(left, right, from, to, clusterLevel, s == 0 && wordLeft, s == stops && wordRight);
        }
        continue;
      }
      writer.close(c.xLeft, c.xRight, leftIndex, rightIndex, clusterLevel, wordLeft, wordRight);
    }
    services.release(&services, placedBlock);
  }
  if (program->opcodes == nullptr) return program;
  // After the last cluster no glyph follows to carry the boundary, so it gets an opcode of its
  // own.
  if (writer.pending && writer.reserve(1, 0)) writer.raw(kClusterOpcode);
  writer.raw(kEndOpcode);  // every reservation kept a byte for it
  return program;
}

// Fills the first n places of out, from the font's carets if it has exactly n and by an even split
// otherwise. With an index outside the buffer, no stops, or too little room, out is left as it
// was.
void ligatureCaretPositions(RunBuffer& buffer, int64_t i, int32_t n, int32_t penX, std::span<int32_t> out) {
  if (n <= 0 || i < 0 || i >= buffer.count || out.size() < size_t(n)) return;
  const RunEntry& entry = buffer.entries[i];
  auto* font = static_cast<ZVS_FCM_Font_*>(entry.font);
  int32_t carets[kMaxCarets];
  int32_t found = -1;
  // More stops than the local array holds skip the font and go to the even split.
  if (font != nullptr && n <= kMaxCarets) {
    Status status = 0;
    found = FCM_GetLigatureCarets(status, font, entry.code, carets, n);
    const int32_t unitsPerEm = FCM_GetUnitsPerEm(status, font);
    // Both font calls share the status. An error in either is recorded in the buffer, and the
    // positions then come from the split.
    if (status != 0) {
      setStatus(buffer.status, status);
      found = -1;
    }
    if (found == n) {
      for (int32_t k = 0; k < n; ++k) out[size_t(k)] = penX + scaled(carets[k], entry.fontSize, unitsPerEm);
      return;
    }
  }
  const int32_t leading = attributes(buffer, i).leadingEdge;
  // The glyph's extent is cut into n + 1 equal parts: with no leading edge, a trailing edge of 900
  // and two stops, the carets fall at 300 and 600 from the pen.
  const int32_t span = leading + entry.trailingEdge;
  for (int32_t k = 0; k < n; ++k)
    out[size_t(k)] = penX + mulDiv(span, (k + 1) << 11, (n + 1) << 11) - leading;
}

namespace {

void align(RunBuffer& buffer, int64_t begin, int64_t end, const int32_t baselines[6], int32_t depth) {
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t entryKind = kind(buffer, i);
    // An entry still in character form is passed over and keeps the offset it has.
    if (entryKind == kCharacterEntry) continue;
    const GlyphAttributes& a = attributes(buffer, i);
    // The low byte names the line baseline to sit on and the next byte the entry's own baseline to
    // put there. Both are capped at 5, the last index of the six baselines.
    const uint32_t dominant = std::min<uint32_t>(a.baselines & 0xFF, 5);
    const uint32_t alignment = std::min<uint32_t>((a.baselines >> 8) & 0xFF, 5);
    const uint32_t request = entryField(buffer, i, kRotationField);
    const uint32_t rotation = request <= 3 ? request : 0;
    const RunEntry& entry = buffer.entries[i];
    int32_t g = 0;
    // The entry's shift is added to the line's baseline; g then moves the entry so that its own
    // alignment point lies there.
    int32_t offset = a.baselineShift + baselines[dominant];
    if (entryKind == kGroupEntry) {
      RunBuffer* nested = nestedBuffer(buffer, i);
      const auto* box = static_cast<const GroupBox*>(entry.font);
      if (isSideways(rotation)) {
        // Turned sideways, the run's length lies across the line, so the group is centred by half
        // its total advance, with the sign following the direction of the turn.
        int32_t total = 0;
        for (int64_t k = 0; k < nested->count; ++k) total += totalAdvance(*nested, k);
        g = rotation == 1 ? -total / 2 : total / 2;
      } else if (box != nullptr) {
        g = rotation == 0 ? -box->words[1] : box->words[1];
      }
      // A group replaces the offset computed above: its shift and dominant baseline play no part,
      // and it is placed from the line's ideographic centre.
      offset = baselines[kIdeographicCentre] + g;
      // The nested entries are aligned to the group's own baselines, since their offsets are
      // relative to the group. Without a box, or at the depth limit, they are left as they are.
      if (box != nullptr && depth < kMaxGroupDepth) align(*nested, 0, nested->count, box->words, depth + 1);
    } else if (entryKind == kInlineObjectEntry) {
      const auto* box = static_cast<const InlineObjectBox*>(entry.reference);
      if (box != nullptr) {
        int32_t left = box->left, right = box->right, top = box->top, bottom = box->bottom;
        // The box is turned first, so that top and bottom below are the edges across the line as
        // the object will stand.
        rotateBox(rotation, left, right, top, bottom);
        if (alignment == 2 || alignment == 3 || alignment == 5) g = -bottom;
        if (alignment == 0 || alignment == 4) g = -top;
        // The middle goes on the baseline: top -800 and bottom 200 give -(-600) / 2 = 300, which
        // brings the middle from -300 to 0.
        if (alignment == 1) g = -(top + bottom) / 2;
      }
      offset += g;
    } else {
      auto* font = static_cast<ZVS_FCM_Font_*>(entry.font);
      if (font != nullptr) {
        Status status = 0;
        const int32_t unitsPerEm = FCM_GetUnitsPerEm(status, font);
        if (!isSideways(rotation)) {
          // Taking off the glyph's own baseline places that baseline, not the glyph's origin, on
          // the line's.
          g = -scaled(FCM_GetBaseline(status, font, alignment, 0), entry.fontSize, unitsPerEm);
        } else {
          // A sideways glyph extends across the line by its advance, so the advance serves as its
          // height here.
          const int32_t h = scaled(FCM_GetAdvance(status, font, entry.code), entry.fontSize, unitsPerEm);
          g = alignment == kIdeographicCentre ? -h / 2 : alignment == kIdeographicTop ? -h : 0;
        }
        setStatus(buffer.status, status);
      }
      offset += g;
    }
    // writeLineProgram adds this offset to the entry's y, so alignment has to be done before the
    // program is written.
    setAttribute(buffer, i, &GlyphAttributes::verticalOffset, offset);
  }
}

}  // namespace

void alignToBaselines(RunBuffer& buffer, int64_t begin, int64_t end, const int32_t lineBaselines[6]) {
  begin = std::clamp<int64_t>(begin, 0, buffer.count);
  end = std::clamp<int64_t>(end, begin, buffer.count);
  // The depth starts at this buffer's own nesting level, so the limit counts from the outermost
  // buffer.
  align(buffer, begin, end, lineBaselines, buffer.depth);
}

}  // namespace cts
