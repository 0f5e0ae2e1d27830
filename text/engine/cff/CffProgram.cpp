// Opening a compact font program: the header, the INDEX records, the DICT
// parser shared by the Top, Font and Private DICTs, the real-number form and
// the FDSelect lookup. Positions are 64-bit offsets into the table, so no sum
// of a lying offset and a length can wrap past a check.
#include "text/engine/cff/CffProgram.h"

#include <cstring>
#include <new>

#include "text/engine/core/FixedPoint.h"

namespace cts {
namespace {

// Opens a Compact Font Format table and reads its INDEX and DICT records into one program object.
// FCM_OpenCFF acquires the table, walks the INDEXes that follow one another, then parses the Top
// DICT for the offsets of the rest. parseDict collects operands on a stack and hands each operator
// to applyOperator, which stores them in the program. Private data is loaded at opening, or for a
// CID font by FCM_SelectFontDict according to the glyph. Failures go to a shared status and the
// readers then return zero, so callers must test the status and not the value.
Status programFailure(uint32_t location, uint32_t kind = kUnusableFont) {
  return failureCode(location, kCffProgramModule, kind);
}

int32_t programSaturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

uint32_t byteAt(FCM_CffProgram& p, uint64_t at, uint32_t location) {
  if (at >= cffLength(p)) {
    setStatus(*p.status, programFailure(location));
    return 0;
  }
  return cffBytes(p)[at];
}

// Takes at most four bytes, as earlier ones would be shifted out; 01 2C gives 300.
uint32_t bigEndian(FCM_CffProgram& p, uint64_t at, uint32_t size, uint32_t location) {
  if (at + size > cffLength(p)) {
    setStatus(*p.status, programFailure(location));
    return 0;
  }
  uint32_t v = 0;
  for (uint32_t i = 0; i < size; ++i) v = v << 8 | cffBytes(p)[at + i];
  return v;
}

// Reads the INDEX at position; on return position is its end.
bool readIndex(FCM_CffProgram& p, uint64_t position, FCM_CffIndex& index) {
  index = FCM_CffIndex{};
  index.count = bigEndian(p, position, 2, 10);
  if (*p.status != 0) return false;
  // An empty INDEX is the two-byte count alone, without offset size or offsets, so the next record
  // starts right after it.
  if (index.count == 0) {
    index.offsetArray = index.dataBase = index.end = position + 2;
    return true;
  }
  index.offSize = byteAt(p, position + 2, 11);
  if (index.offSize < 1 || index.offSize > 4) {
    setStatus(*p.status, programFailure(12));
    index.offSize = 1;
    return false;
  }
  index.offsetArray = position + 3;
  // There is one offset more than there are elements, and the last one marks the end of the data.
  // An INDEX at 100 with count 2 and offSize 1 has offsets at 103 to 105 and data from 106.
  index.dataBase = index.offsetArray + uint64_t(index.count + 1) * index.offSize;
  const uint32_t last =
      bigEndian(p, index.offsetArray + uint64_t(index.count) * index.offSize, index.offSize, 13);
  if (*p.status != 0) return false;
  // Offsets count from 1, so zero is invalid and 1 means no data. With dataBase 106, a last offset
  // of 11 puts the end at 116.
  if (last == 0 || index.dataBase + last - 1 > cffLength(p)) {
    setStatus(*p.status, programFailure(14));
    return false;
  }
  index.end = index.dataBase + last - 1;
  return true;
}

// The real-number form: nibbles after byte 30, high nibble first.
struct RealParse {
  bool ok = true;
  bool negative = false;
  int64_t mantissa = 0;
  int64_t exponent = 0;  // decimal
};

// Pushes mantissa times ten to the exponent in the form that suits its size: 2.30 for small values
// that need the extra bits, 16.16 for the middle range, a rounded integer above it. The work is
// done on the magnitude, and the sign is applied at the push.
void pushReal(FCM_OperandStack& stack, const RealParse& real, Status& status, uint32_t location) {
  int64_t m = real.mantissa;
  int64_t e = real.exponent;
  if (m == 0 || e < -18 - 10) {
    FCM_PushInteger(stack, 0);
    return;
  }
  // The magnitude in 32.32.
  unsigned __int128 q;
  if (e >= 0) {
    for (; e > 0; --e) {
      m *= 10;
      // 2e8 passes and 3e8 fails. The early return also bounds the loop: m is at least 1 and
      // passes the limit within nine rounds, however large the exponent is.
      if (m > 214748363) {
        setStatus(status, programFailure(location));
        return;
      }
    }
    q = static_cast<unsigned __int128>(m) << 32;
  } else {
    // The mantissa stays below 2^31, so at 10^-19 the value is under 2.2e-10, less than half a
    // 2.30 unit, and rounds to zero anyway.
    if (e < -18) {
      FCM_PushInteger(stack, 0);
      return;
    }
    unsigned __int128 divisor = 1;
    for (int64_t i = 0; i < -e; ++i) divisor *= 10;
    // Adding half the divisor rounds to nearest. 1.5 arrives as 15 with exponent -1 and gives 1.5
    // times 2^32.
    q = ((static_cast<unsigned __int128>(m) << 32) + divisor / 2) / divisor;
  }
  // From here on a positive value rounded to 16.16 would reach 2^31 and no longer fit in int32_t.
  // Negative values switch to integers half a 16.16 unit sooner.
  const unsigned __int128 integerFrom =
      (static_cast<unsigned __int128>(32767) << 32) + (real.negative ? 0xFFFF0000u : 0xFFFF8000u);
  const int sign = real.negative ? -1 : 1;
  if (q >= integerFrom) {
    const unsigned __int128 whole = (q + (uint64_t(1) << 31)) >> 32;
    FCM_PushInteger(stack,
                    programSaturate(sign * int64_t(whole > 0x7FFFFFFF ? 0x7FFFFFFF : uint64_t(whole))));
    return;
  }
  const uint64_t v = uint64_t(q);
  // 2.30 is used only where the value fits below 2 and has bits that 16.16 would lose. 0.5 has
  // none and is pushed as 0x8000; 0.001 goes on to become the fraction 1073742.
  if (v + 4 >= (uint64_t(2) << 32) || (v & 0xFFFF) == 0) {
    FCM_PushFixed(stack, int32_t(sign * int64_t((v + 0x8000) >> 16)));
    return;
  }
  FCM_PushFraction(stack, int32_t(sign * int64_t((v + 2) >> 2)));
}

// Reads the nibbles from at; returns the position after the real.
uint64_t parseReal(FCM_CffProgram& p, uint64_t at, uint64_t end, FCM_OperandStack& stack) {
  RealParse real;
  bool seenPoint = false;
  bool inExponent = false;
  bool exponentNegative = false;
  bool firstNibble = true;
  bool rounded = false;
  int64_t exponentDigits = 0;
  for (;;) {
    if (at >= end) {
      setStatus(*p.status, programFailure(20));
      return at;
    }
    const uint32_t byte = byteAt(p, at++, 21);
    for (int half = 0; half < 2; ++half) {
      const uint32_t n = half == 0 ? byte >> 4 : byte & 0xF;
      const bool first = firstNibble;
      firstNibble = false;
      if (n <= 9) {
        if (inExponent) {
          // The cap keeps a long run of digits from overflowing; an exponent of that size already
          // makes pushReal give zero or fail.
          if (exponentDigits <= 214748363) exponentDigits = exponentDigits * 10 + n;
        } else if (real.mantissa < 214748364) {
          real.mantissa = real.mantissa * 10 + n;
          // Each digit after the point takes back one power of ten: 12.5 is held as 125 with
          // exponent -1.
          if (seenPoint) --real.exponent;
        } else {
          // Digits past the ninth significant one only scale; the first rounds.
          if (!seenPoint) ++real.exponent;
          if (!rounded && n >= 5) real.mantissa += 1;
          // Set even when the digit was below 5, so that in a tail such as 49 the 9 cannot round
          // the mantissa up.
          rounded = true;
        }
        continue;
      }
      switch (n) {
        case 0xA:
          if (seenPoint || inExponent) {
            setStatus(*p.status, programFailure(22));
            return at;
          }
          seenPoint = true;
          break;
        case 0xB:
        case 0xC:
          inExponent = true;
          // 0xC carries the exponent's minus sign itself, since 0xE is accepted only as the very
          // first nibble.
          exponentNegative = n == 0xC;
          break;
        case 0xE:
          if (!first) {
            setStatus(*p.status, programFailure(23));
            return at;
          }
          real.negative = true;
          break;
        case 0xF: {
          real.exponent += exponentNegative ? -exponentDigits : exponentDigits;
          pushReal(stack, real, *p.status, 24);
          // The position is already past this byte, so when the end mark is the high nibble the
          // low one is skipped as padding.
          return at;
        }
        default:
          setStatus(*p.status, programFailure(25));
          return at;
      }
    }
  }
}

// Each operand is the difference from the value before it, so operands 10, 20, 5 are stored as 10,
// 30, 35 in 16.16. Values beyond the limit are dropped without an error.
void storeDeltas(FCM_OperandStack& stack, int32_t* values, uint32_t& count, uint32_t limit) {
  const uint32_t n = FCM_StackCount(stack);
  int32_t sum = 0;
  count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    sum = programSaturate(int64_t(sum) + FCM_StackFixedAt(stack, i));
    if (count < limit) values[count++] = sum;
  }
}

// Reads from the bottom of the stack without popping, so index 0 is the first operand written. A
// real is refused even when whole: pushReal gives 2.0 as 16.16 and not as an integer.
int32_t integerAt(FCM_OperandStack& stack, uint32_t i) {
  if (i >= stack.count || stack.entries[i].kind != kIntegerNumber) {
    setStatus(*stack.status, failureCode(1, kOperandStackModule, kIndexOutOfRange));
    return 0;
  }
  return stack.entries[i].value;
}

int32_t fractionAt(FCM_OperandStack& stack, uint32_t i) {
  if (i >= stack.count) {
    setStatus(*stack.status, failureCode(2, kOperandStackModule, kIndexOutOfRange));
    return 0;
  }
  const auto& e = stack.entries[i];
  if (e.kind == kFractionNumber) return e.value;
  if (e.kind == kIntegerNumber) return cffIntegerToFraction(e.value);
  return cffFixedToFraction(e.value);
}

// The base is the table start for most offsets and the DICT's own start for local subroutines. An
// offset equal to the table length passes here, and a read at that position then sets the status.
uint64_t offsetOperand(FCM_CffProgram& p, FCM_OperandStack& stack, uint32_t i, uint64_t base) {
  const int32_t v = integerAt(stack, i);
  if (v < 0 || base + uint64_t(v) > cffLength(p)) setStatus(*p.status, programFailure(30));
  return base + uint64_t(uint32_t(v < 0 ? 0 : v));
}

// These values hold for operators the DICT leaves out, so this must run before another font DICT
// is parsed, or the former one's values would show through. In 16.16 blueScale is about 0.0396,
// blueShift 7 and blueFuzz 1.
void resetPrivate(FCM_CffPrivate& priv) {
  priv = FCM_CffPrivate{};
  priv.blueScale = 2597;
  priv.blueShift = 7 << 16;
  priv.blueFuzz = 1 << 16;
  priv.stdHW = -1;
  priv.stdVW = -1;
}

// Applies one operator (op < 256, or 0x100 | the escape's second byte).
void applyOperator(FCM_CffProgram& p, FCM_OperandStack& s, uint32_t op, uint64_t dictStart) {
  FCM_CffPrivate& v = p.priv;
  switch (op) {
    case 0:
      p.version = integerAt(s, 0);
      break;
    case 1:
      p.notice = integerAt(s, 0);
      break;
    case 2:
      p.fullName = integerAt(s, 0);
      break;
    case 3:
      p.familyName = integerAt(s, 0);
      break;
    case 4:
      p.weight = integerAt(s, 0);
      break;
    case 5:
      for (uint32_t i = 0; i < 4; ++i) p.fontBox[i] = FCM_StackFixedAt(s, i);
      break;
    case 6:
      storeDeltas(s, v.blueValues, v.blueCount, 14);
      break;
    case 7:
      storeDeltas(s, v.otherBlues, v.otherBlueCount, 10);
      break;
    case 8:
      storeDeltas(s, v.familyBlues, v.familyBlueCount, 14);
      break;
    case 9:
      storeDeltas(s, v.familyOtherBlues, v.familyOtherBlueCount, 10);
      break;
    case 10:
      v.stdHW = FCM_StackFixedAt(s, 0);
      break;
    case 11:
      v.stdVW = FCM_StackFixedAt(s, 0);
      break;
    case 13:
      p.uniqueId = integerAt(s, 0);
      break;
    // Accepted but not kept; parseDict clears the operands afterwards. Without these cases they
    // would reach the default and fail the font.
    case 14:
    case 15:
    case 16:
      break;
    case 17:
      p.charStringsOffset = offsetOperand(p, s, 0, p.tableStart);
      break;
    case 18: {
      // The size comes first and the offset second. Both are checked together, because an offset
      // inside the table can still have a size that runs past its end.
      const int32_t size = integerAt(s, 0);
      if (size < 0) setStatus(*p.status, programFailure(31));
      p.privateSize = uint32_t(size < 0 ? 0 : size);
      p.privateOffset = offsetOperand(p, s, 1, p.tableStart);
      if (p.privateOffset + p.privateSize > cffLength(p)) setStatus(*p.status, programFailure(32));
      break;
    }
    case 19:
      // This offset counts from the start of the Private DICT that holds the operator, not from
      // the table.
      p.localSubrsOffset = offsetOperand(p, s, 0, dictStart);
      break;
    case 20:
      v.defaultWidthX = FCM_StackFixedAt(s, 0);
      break;
    case 21:
      v.nominalWidthX = FCM_StackFixedAt(s, 0);
      break;
    case 0x100:
      p.copyright = integerAt(s, 0);
      break;
    case 0x101:
      p.isFixedPitch = integerAt(s, 0);
      break;
    case 0x102:
      p.italicAngle = FCM_StackFixedAt(s, 0);
      break;
    case 0x103:
      p.underlinePosition = FCM_StackFixedAt(s, 0);
      break;
    case 0x104:
      p.underlineThickness = FCM_StackFixedAt(s, 0);
      break;
    case 0x105:
      v.paintType = integerAt(s, 0);
      break;
    case 0x106: {
      const int32_t type = integerAt(s, 0);
      if (type != 2 && type != 3) setStatus(*p.status, programFailure(33));
      break;
    }
    case 0x107:
      // Read as 2.30 because the entries are small: 0.001 in 16.16 would be 66/65536, about 0.7
      // percent off.
      for (uint32_t i = 0; i < 6; ++i) p.fontMatrix[i] = fractionAt(s, i);
      break;
    case 0x108:
      p.strokeWidth = FCM_StackFixedAt(s, 0);
      break;
    case 0x109:
      v.blueScale = FCM_StackFixedAt(s, 0);
      break;
    case 0x10A:
      v.blueShift = FCM_StackFixedAt(s, 0);
      break;
    case 0x10B:
      v.blueFuzz = FCM_StackFixedAt(s, 0);
      break;
    case 0x10C:
      storeDeltas(s, v.stemSnapH, v.stemSnapHCount, 12);
      break;
    case 0x10D:
      storeDeltas(s, v.stemSnapV, v.stemSnapVCount, 12);
      break;
    case 0x10E:
    case 0x10F:
    case 0x111:
    case 0x112:
    case 0x113:
    case 0x117:
    case 0x128:
    case 0x129:
      break;
    case 0x110:
      if (s.count == 0 || s.entries[0].kind != kIntegerNumber || s.entries[0].value != -1)
        setStatus(*p.status, programFailure(34));
      break;
    case 0x115:
      p.postScript = integerAt(s, 0);
      break;
    case 0x116:
      p.baseFontName = integerAt(s, 0);
      break;
    case 0x11E:
      p.registry = integerAt(s, 0);
      p.ordering = integerAt(s, 1);
      p.supplement = integerAt(s, 2);
      // Marks the font as CID-keyed. FCM_OpenCFF then requires the font DICT array and its lookup,
      // and leaves Private data to FCM_SelectFontDict.
      p.cid = 1;
      break;
    case 0x11F:
      p.cidFontVersion = FCM_StackFixedAt(s, 0);
      break;
    case 0x120:
      p.cidFontRevision = integerAt(s, 0);
      break;
    case 0x121:
      if (integerAt(s, 0) != 0) setStatus(*p.status, programFailure(35));
      break;
    case 0x122:
      p.cidCount = integerAt(s, 0);
      break;
    case 0x123:
      p.uidBase = integerAt(s, 0);
      break;
    case 0x124:
      p.fdArrayOffset = offsetOperand(p, s, 0, p.tableStart);
      break;
    case 0x125:
      p.fdSelectOffset = offsetOperand(p, s, 0, p.tableStart);
      break;
    case 0x126:
      // Stored in priv by the font DICT before loadPrivate parses the Private DICT into the same
      // record, so loadPrivate must not reset priv.
      p.priv.fontName = integerAt(s, 0);
      break;
    default:
      setStatus(*p.status, programFailure(36));
      break;  // 12 20, 12 24, 12 39 and unknown ones
  }
}

bool parseDict(FCM_CffProgram& p, uint64_t start, uint64_t size) {
  if (start + size > cffLength(p)) {
    setStatus(*p.status, programFailure(40));
    return false;
  }
  FCM_OperandStack* stack = FCM_NewStack(p.memory, *p.status);
  if (stack == nullptr) return false;
  const uint64_t end = start + size;
  uint64_t at = start;
  while (at < end && *p.status == 0) {
    const uint32_t b0 = byteAt(p, at++, 41);
    if (b0 >= 32 && b0 <= 246) {
      // One byte covers -107 to 107, with 139 as zero.
      FCM_PushInteger(*stack, int32_t(b0) - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      // Two bytes carry on from there: 247 0 is 108 and 250 255 is 1131. The next branch mirrors
      // this down to -1131.
      FCM_PushInteger(*stack, int32_t(b0 - 247) * 256 + int32_t(byteAt(p, at++, 42)) + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      FCM_PushInteger(*stack, -int32_t(b0 - 251) * 256 - int32_t(byteAt(p, at++, 43)) - 108);
    } else if (b0 == 28) {
      // The cast restores the sign, so FF FE gives -2.
      FCM_PushInteger(*stack, int16_t(bigEndian(p, at, 2, 44)));
      at += 2;
    } else if (b0 == 29) {
      FCM_PushInteger(*stack, int32_t(bigEndian(p, at, 4, 45)));
      at += 4;
    } else if (b0 == 30) {
      at = parseReal(p, at, end, *stack);
    } else if (b0 <= 21) {
      uint32_t op = b0;
      // The escape's second byte is moved above 255 to keep it apart from the one-byte operators:
      // 12 7 becomes 0x107.
      if (b0 == 12) op = 0x100 | byteAt(p, at++, 46);
      applyOperator(p, *stack, op, start);
      // Operands belong to one operator only. Left in place, they would be read as the next
      // operator's, since operands are indexed from the bottom.
      FCM_ClearStack(*stack);
    } else {
      setStatus(*p.status, programFailure(47));  // 22-27, 31, 255
    }
  }
  // The byte readers check against the table and not the DICT, so an operand that starts inside
  // the DICT and runs over its end is caught here.
  if (at > end) setStatus(*p.status, programFailure(48));
  // The loop has no return of its own, so this frees the stack after success and failure alike.
  FCM_FreeStack(stack);
  return *p.status == 0;
}

bool loadPrivate(FCM_CffProgram& p) {
  // Zero is the value left when no Private operator was met.
  if (p.privateOffset == 0) {
    setStatus(*p.status, programFailure(50));
    return false;
  }
  // Cleared so that a Private DICT without local subroutines does not take up the offset of one
  // parsed earlier.
  p.localSubrsOffset = 0;
  if (!parseDict(p, p.privateOffset, p.privateSize)) return false;
  if (p.localSubrsOffset != 0) return readIndex(p, p.localSubrsOffset, p.priv.subrs);
  return true;
}

}  // namespace

int32_t cffFractionToFixed(int32_t fraction) { return int32_t((int64_t(fraction) + (1 << 14)) >> 14); }
// 16.16 ends just below 32768, so an integer such as 40000 saturates at INT32_MAX.
int32_t cffIntegerToFixed(int32_t value) { return programSaturate(int64_t(value) * 65536); }
int32_t cffFixedToFraction(int32_t fixed) { return programSaturate(int64_t(fixed) * 16384); }
// 2.30 runs from -2 to just below 2, so 1 is exact and 2 saturates.
int32_t cffIntegerToFraction(int32_t value) { return programSaturate(int64_t(value) << 30); }

// The caller owns the stack and returns it with FCM_FreeStack. It keeps pointers to the memory
// services and the status, and both must outlive it.
FCM_OperandStack* FCM_NewStack(MemoryServices* memory, Status& status) {
  auto* stack = static_cast<FCM_OperandStack*>(allocateBlock(
      *memory, sizeof(FCM_OperandStack), status, failureCode(3, kOperandStackModule, kOutOfMemory)));
  if (stack == nullptr) return nullptr;
  stack->memory = memory;
  stack->status = &status;
  stack->count = 0;
  return stack;
}

void FCM_FreeStack(FCM_OperandStack* stack) {
  if (stack != nullptr) stack->memory->release(stack->memory, stack);
}

namespace {
void push(FCM_OperandStack& stack, int32_t value, uint8_t kind) {
  // A push on a full stack drops the value and sets the status; the entries already there stay as
  // they are.
  if (stack.count >= kCffStackDepth) {
    setStatus(*stack.status, failureCode(4, kOperandStackModule, kIndexOutOfRange));
    return;
  }
  stack.entries[stack.count++] = {value, kind};
}
int32_t asFixed(const FCM_OperandStack::Entry& e) {
  if (e.kind == kIntegerNumber) return cffIntegerToFixed(e.value);
  if (e.kind == kFractionNumber) return cffFractionToFixed(e.value);
  return e.value;
}
}  // namespace

void FCM_PushInteger(FCM_OperandStack& stack, int32_t value) { push(stack, value, kIntegerNumber); }
void FCM_PushFixed(FCM_OperandStack& stack, int32_t value) { push(stack, value, kFixedNumber); }
void FCM_PushFraction(FCM_OperandStack& stack, int32_t value) { push(stack, value, kFractionNumber); }

int32_t FCM_PopFixed(FCM_OperandStack& stack) {
  if (stack.count == 0) {
    setStatus(*stack.status, failureCode(5, kOperandStackModule, kIndexOutOfRange));
    return 0;
  }
  return asFixed(stack.entries[--stack.count]);
}

int32_t FCM_PopInteger(FCM_OperandStack& stack) {
  if (stack.count == 0 || stack.entries[stack.count - 1].kind != kIntegerNumber) {
    setStatus(*stack.status, failureCode(6, kOperandStackModule, kIndexOutOfRange));
    // An entry of the wrong kind is removed too, so the stack gets one shorter whether or not the
    // pop succeeds.
    if (stack.count > 0) --stack.count;
    return 0;
  }
  return stack.entries[--stack.count].value;
}

int32_t FCM_PopFraction(FCM_OperandStack& stack) {
  if (stack.count == 0) {
    setStatus(*stack.status, failureCode(7, kOperandStackModule, kIndexOutOfRange));
    return 0;
  }
  const auto e = stack.entries[--stack.count];
  if (e.kind == kFractionNumber) return e.value;
  if (e.kind == kIntegerNumber) return cffIntegerToFraction(e.value);
  return cffFixedToFraction(e.value);
}

int32_t FCM_StackFixedAt(FCM_OperandStack& stack, uint32_t index) {
  if (index >= stack.count) {
    setStatus(*stack.status, failureCode(8, kOperandStackModule, kIndexOutOfRange));
    return 0;
  }
  return asFixed(stack.entries[index]);
}

void FCM_PopEntries(FCM_OperandStack& stack, uint32_t n) {
  if (n > stack.count) {
    setStatus(*stack.status, failureCode(9, kOperandStackModule, kIndexOutOfRange));
    // Asking for too many sets the status and empties the stack, so the count cannot wrap below
    // zero.
    n = stack.count;
  }
  stack.count -= n;
}

FCM_CffProgram* FCM_OpenCFF(MemoryServices* memory, Status& status, FCM_TableReader* table,
                            uint32_t fontIndex) {
  auto* p = static_cast<FCM_CffProgram*>(
      allocateBlock(*memory, sizeof(FCM_CffProgram), status, programFailure(1, kOutOfMemory)));
  if (p == nullptr) return nullptr;
  // The block is raw memory, so the object is built in place; this gives the zero offsets that
  // later mean an operator was absent.
  new (p) FCM_CffProgram{};
  p->memory = memory;
  p->status = &status;
  p->reader.table = table;
  p->reader.fontIndex = fontIndex;
  p->reader.range.length = -1;
  // Set before the Top DICT is parsed, so that a matrix in the font replaces it.
  p->fontMatrix[0] = p->fontMatrix[3] = 1073742;  // 0.001
  resetPrivate(p->priv);
  // No font DICT is loaded yet, so the first selection in a CID font does the parsing.
  p->loadedFd = -1;
  p->tableStart = 0;

  table->acquireRange(table, status, p->reader.range);
  if (status != 0 || p->reader.range.pointer == nullptr) {
    setStatus(status, programFailure(2));
    // FCM_CloseCFF tests the range pointer, so it can be used here although the range may not have
    // been acquired.
    FCM_CloseCFF(p);
    return nullptr;
  }
  p->major = byteAt(*p, 0, 3);
  p->minor = byteAt(*p, 1, 3);
  p->headerSize = byteAt(*p, 2, 3);
  p->offSize = byteAt(*p, 3, 3);
  if (status == 0 && p->major != 1) setStatus(status, programFailure(4));
  // The first INDEX is found through the header's own size field, so a longer header is skipped.
  // The table must hold exactly one font name.
  if (status == 0 && readIndex(*p, p->headerSize, p->names) && p->names.count != 1)
    setStatus(status, programFailure(5));
  // Each INDEX starts where the one before it ends, so the order is fixed and a failure stops the
  // chain.
  if (status == 0 && readIndex(*p, p->names.end, p->topDicts) && readIndex(*p, p->topDicts.end, p->strings))
    readIndex(*p, p->strings.end, p->globalSubrs);
  if (status == 0) {
    const FCM_IndexElement top = FCM_GetIndexElement(*p, p->topDicts, 0);
    if (status == 0) parseDict(*p, top.position, top.length);
  }
  if (status == 0 && p->charStringsOffset == 0) setStatus(status, programFailure(6));
  if (status == 0) readIndex(*p, p->charStringsOffset, p->charStrings);
  if (status == 0 && p->cid) {
    // The lookup names a font DICT with one byte, hence at most 256 of them.
    if (p->fdArrayOffset != 0 && readIndex(*p, p->fdArrayOffset, p->fdArray) &&
        (p->fdArray.count < 1 || p->fdArray.count > 256))
      setStatus(status, programFailure(7));
    if (status == 0 && (p->fdArrayOffset == 0 || p->fdSelectOffset == 0))
      setStatus(status, programFailure(8));
  } else if (status == 0) {
    loadPrivate(*p);
  }
  if (status != 0) {
    FCM_CloseCFF(p);
    return nullptr;
  }
  return p;
}

void FCM_CloseCFF(FCM_CffProgram* program) {
  if (program == nullptr) return;
  FCM_TableReader* table = program->reader.table;
  // The range record lives inside the program, so it must be given back before the block is
  // released.
  if (program->reader.range.pointer != nullptr) table->releaseRange(table, program->reader.range);
  program->memory->release(program->memory, program);
}

// Finds an element from its own offset and the next one; the extra offset at the end serves the
// last element. Offsets 1 and 4 give three bytes at dataBase.
FCM_IndexElement FCM_GetIndexElement(FCM_CffProgram& p, const FCM_CffIndex& index, uint32_t element) {
  if (element >= index.count) {
    setStatus(*p.status, programFailure(60));
    return {};
  }
  const uint64_t at = index.offsetArray + uint64_t(element) * index.offSize;
  const uint32_t first = bigEndian(p, at, index.offSize, 61);
  const uint32_t next = bigEndian(p, at + index.offSize, index.offSize, 62);
  if (*p.status != 0) return {};
  // A next offset below the first would wrap the length to a huge value. Equal offsets are allowed
  // and give an empty element.
  if (first == 0 || next < first || index.dataBase + next - 1 > index.end) {
    setStatus(*p.status, programFailure(63));
    return {};
  }
  return {index.dataBase + first - 1, next - first};
}

uint32_t FCM_GetGlyphCount(const FCM_CffProgram& program) { return program.charStrings.count & 0xFFFF; }

// Makes priv hold the Private data that applies to the glyph, so a CID font needs this call before
// priv is used for it. Other fonts loaded theirs at opening and return at once.
bool FCM_SelectFontDict(FCM_CffProgram& p, uint32_t glyph) {
  if (!p.cid) return true;
  const uint64_t at = p.fdSelectOffset;
  const uint32_t format = byteAt(p, at, 70);
  int32_t fd = -1;
  if (format == 0) {
    // Format 0 has one byte for each glyph, right after the format byte.
    if (glyph < p.charStrings.count) fd = int32_t(byteAt(p, at + 1 + glyph, 71));
  } else if (format == 3) {
    const uint32_t ranges = bigEndian(p, at + 1, 2, 72);
    uint32_t first = bigEndian(p, at + 3, 2, 73);
    for (uint32_t i = 0; i < ranges && *p.status == 0; ++i) {
      // The entry starts at the range's font DICT byte, followed by the first glyph of the next
      // range. With ranges from 0 and 10 and an end of 20, glyph 12 fails the first pass and
      // matches the second, where first is 10.
      const uint64_t entry = at + 5 + uint64_t(i) * 3;
      const uint32_t rangeFd = byteAt(p, entry, 74);
      const uint32_t next = bigEndian(p, entry + 1, 2, 75);
      if (first <= glyph && glyph < next) {
        fd = int32_t(rangeFd);
        break;
      }
      // The ranges already reach past the last glyph, so later ones cannot matter.
      if (next >= p.charStrings.count) break;
      first = next;
    }
  }
  // An unknown format or a glyph in no range leaves fd at -1 and fails here.
  if (*p.status == 0 && (fd < 0 || uint32_t(fd) >= p.fdArray.count)) setStatus(*p.status, programFailure(76));
  if (*p.status != 0) return false;
  // Glyphs that share a font DICT reuse the parsed data.
  if (fd == p.loadedFd) return true;
  // Marked as unloaded before priv is overwritten, so a failure midway cannot make a later call
  // take half-filled data as complete.
  p.loadedFd = -1;
  resetPrivate(p.priv);
  // Cleared so that loadPrivate reports a font DICT without a Private operator, where it would
  // otherwise load the former DICT's data.
  p.privateOffset = 0;
  p.privateSize = 0;
  const FCM_IndexElement dict = FCM_GetIndexElement(p, p.fdArray, uint32_t(fd));
  if (*p.status != 0 || !parseDict(p, dict.position, dict.length) || !loadPrivate(p)) return false;
  p.loadedFd = fd;
  return true;
}

}  // namespace cts
