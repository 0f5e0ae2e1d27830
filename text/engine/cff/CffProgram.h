// The compact font program of a font's 'CFF ' table: header, INDEX records,
// the Top DICT, the Private DICT and, for CID-keyed fonts, the FDArray and
// FDSelect; and the operand stack that DICT parsing and charstrings share.
//
// Invariant: every position the program keeps lies inside the table. The
// table's bytes are borrowed once as one byte range; every INDEX offset,
// offSize, DICT extent and FDSelect range is checked in 64 bits against the
// table's length before it is used, and a failure stores kind 7 (module 45)
// and leaves nothing half-loaded behind.
#pragma once

#include <cstdint>

#include "text/engine/core/Status.h"
#include "text/engine/font/FontSource.h"

namespace cts {

// The modules and kinds of the CFF outline path's failure codes.
enum CffModule : uint32_t {
  kCharstringModule = 44,
  kCffProgramModule = 45,
  kOutlineBufferModule = 46,
  kOutlinerModule = 49,
  kCharstringSourceModule = 50,
  kOperandStackModule = 51,
};
enum CffKind : uint32_t {
  kOutlineBufferFull = 14,  // the outline buffer cannot grow further
  kCharstringRefused = 15,  // a guard of the charstring interpreter tripped
  kTransformOutOfRange = 17,
};

// Number kinds of stack entries.
enum CffNumberKind : uint8_t { kFixedNumber = 0, kFractionNumber = 1, kIntegerNumber = 2 };

int32_t cffFractionToFixed(int32_t fraction);
int32_t cffIntegerToFixed(int32_t value);
int32_t cffFixedToFraction(int32_t fixed);
int32_t cffIntegerToFraction(int32_t value);

inline constexpr uint32_t kCffStackDepth = 48;

struct FCM_OperandStack {
  MemoryServices* memory;
  Status* status;
  struct Entry {
    int32_t value;
    uint8_t kind;
  } entries[kCffStackDepth];
  uint32_t count;
};

FCM_OperandStack* FCM_NewStack(MemoryServices* memory, Status& status);
void FCM_FreeStack(FCM_OperandStack* stack);
void FCM_PushInteger(FCM_OperandStack& stack, int32_t value);
void FCM_PushFixed(FCM_OperandStack& stack, int32_t value);
void FCM_PushFraction(FCM_OperandStack& stack, int32_t value);
int32_t FCM_PopFixed(FCM_OperandStack& stack);
int32_t FCM_PopInteger(FCM_OperandStack& stack);
int32_t FCM_PopFraction(FCM_OperandStack& stack);
int32_t FCM_StackFixedAt(FCM_OperandStack& stack, uint32_t index);
inline uint32_t FCM_StackCount(const FCM_OperandStack& stack) { return stack.count; }
inline void FCM_ClearStack(FCM_OperandStack& stack) { stack.count = 0; }
void FCM_PopEntries(FCM_OperandStack& stack, uint32_t n);

// The table's bytes: positions are offsets from its start.
struct FCM_CffReader {
  FCM_TableReader* table;
  FCM_ByteRange range;
  uint32_t fontIndex;
  uint64_t position;
};

struct FCM_CffIndex {
  uint32_t count = 0;
  uint32_t offSize = 1;
  uint64_t offsetArray = 0;
  uint64_t dataBase = 0;  // element i at dataBase + offset[i] - 1
  uint64_t end = 0;
};

struct FCM_CffPrivate {
  FCM_CffIndex subrs;
  int32_t defaultWidthX;
  int32_t nominalWidthX;
  int32_t fontName;
  int32_t paintType;
  uint32_t blueCount;
  int32_t blueValues[14];
  uint32_t otherBlueCount;
  int32_t otherBlues[10];
  uint32_t familyBlueCount;
  int32_t familyBlues[14];
  uint32_t familyOtherBlueCount;
  int32_t familyOtherBlues[10];
  uint32_t stemSnapHCount;
  int32_t stemSnapH[12];
  uint32_t stemSnapVCount;
  int32_t stemSnapV[12];
  int32_t blueScale;
  int32_t blueShift;
  int32_t blueFuzz;
  int32_t stdHW;
  int32_t stdVW;
};

struct FCM_CffProgram {
  MemoryServices* memory;
  Status* status;
  FCM_CffReader reader;
  int cid;
  int32_t version, notice, copyright, fullName, familyName, weight;
  int32_t isFixedPitch, italicAngle, underlinePosition, underlineThickness;
  int32_t fontMatrix[6];  // fractions
  int32_t uniqueId;
  int32_t fontBox[4];
  int32_t strokeWidth;
  int32_t postScript, baseFontName;
  int32_t registry, ordering, supplement;
  int32_t cidFontVersion, cidFontRevision, cidCount, uidBase;
  uint32_t major, minor, headerSize, offSize;
  FCM_CffIndex names, topDicts, strings, globalSubrs, fdArray, charStrings;
  uint64_t charStringsOffset, fdSelectOffset, fdArrayOffset, privateOffset, privateSize;
  uint64_t localSubrsOffset;
  int32_t loadedFd;
  FCM_CffPrivate priv;
  uint64_t tableStart;
};

// Opens the program over a table reader of 'CFF '; null with status set on
// any failure. The reader stays the caller's and must outlive the program.
FCM_CffProgram* FCM_OpenCFF(MemoryServices* memory, Status& status, FCM_TableReader* table,
                            uint32_t fontIndex);
void FCM_CloseCFF(FCM_CffProgram* program);

// For CID-keyed fonts makes the glyph's FD current; false on failure.
bool FCM_SelectFontDict(FCM_CffProgram& program, uint32_t glyph);

struct FCM_IndexElement {
  uint64_t position = 0;
  uint32_t length = 0;
};
FCM_IndexElement FCM_GetIndexElement(FCM_CffProgram& program, const FCM_CffIndex& index, uint32_t element);
uint32_t FCM_GetGlyphCount(const FCM_CffProgram& program);

// The table's bytes, for the charstring interpreter.
inline const uint8_t* cffBytes(const FCM_CffProgram& program) { return program.reader.range.pointer; }
inline uint64_t cffLength(const FCM_CffProgram& program) { return uint32_t(program.reader.range.length); }

}  // namespace cts
