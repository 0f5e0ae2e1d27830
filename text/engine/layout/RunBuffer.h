// The text run buffer: the one record the layout pipeline works on. A text
// block appends its text, sets formatting per entry, and analysis, bidi
// resolution, shaping, line composition and the line program writer edit it
// in place. An entry starts as one decoded character and becomes one glyph;
// entries split, merge, move, and ranges fold into nested buffers (groups).
//
// Invariant: count <= capacity, entries holds capacity entries and
// boundaries capacity + 1 (both null only while capacity is 0 and nothing
// was appended); boundary i lies before entry i, boundary count after the
// last. Every operation that can fail allocates everything it needs before it
// moves anything, so a failure leaves the buffer as it was. Entry words 1 and
// 11 and both boundary words keep their bit layouts exactly (shaping,
// composition and the line dump read them); the pointer words (attributes,
// locale or nested buffer or inline box, font or group box) are
// pointer-sized, and counts and indices are 64-bit.
#pragma once

#include <cstdint>

#include "text/engine/core/Status.h"

namespace cts {

struct RunBuffer;

// A merged cluster's caret positions: count n, then n + 1 pairs {flags, text
// index word}; the last pair closes the list with the flags that remain and
// the boundary after the merged entries. Bit 0 of a pair's flags marks a
// merged character that had no caret stop.
struct CaretPair {
  uint32_t flags;
  uint32_t boundary;
};
struct CaretList {
  uint32_t count;
  CaretPair pairs[1];  // count + 1 of them
};

// Copy on write: entries share kDefaultAttributes until a setter changes a
// field; a private record is owned by its entry.
struct GlyphAttributes {
  int32_t baselineShift;  // layout units, the negated element value
  uint32_t baselines;     // byte 0 dominant, byte 1 alignment baseline index
  int32_t trackingLeft;   // fraction of the font size, 11 fraction bits
  int32_t trackingRight;
  int32_t verticalOffset;  // layout units
  CaretList* caretList;    // of a merged cluster, or null
  uint32_t components;     // low 16: ligature component of a mark; high 16: components
  int32_t xPlacement;
  int32_t yPlacement;
  int32_t yAdvance;
  int32_t leadingEdge;          // left end of the em box relative to the pen
  int32_t justificationBefore;  // space added before this entry
};
extern const GlyphAttributes kDefaultAttributes;

// Kind 5's extent, made on first use by setInlineBox.
struct InlineObjectBox {
  int32_t left, right, top, bottom;  // layout units, y grows downward
};
// Kind 4's extent as the client gives it; words 6 and 7 are the ascent and
// descent used when the group turns by a quarter.
struct GroupBox {
  int32_t words[8];
};

enum EntryKind : uint32_t {
  kCharacterEntry = 0,
  kGlyphEntry = 1,
  kSkippedGlyphEntry = 2,
  kFixedAdvanceEntry = 3,
  kGroupEntry = 4,
  kInlineObjectEntry = 5,
};

struct RunEntry {
  uint32_t code;        // scalar value (kind 0), glyph id (1 to 3), object number (5)
  uint32_t flags;       // word 1, see the fields below
  uint32_t clientWord;  // passed unchanged to the line program
  uint32_t colour;      // 0xAARRGGBB
  GlyphAttributes* attributes;
  int32_t advance;
  int32_t trailingEdge;
  int32_t fontSize;            // layout units
  int32_t justificationAfter;  // layout units
  void* reference;             // kinds 0 to 3: locale row; 4: nested RunBuffer; 5: InlineObjectBox
  void* font;                  // kinds 0 to 3: font object; 4: GroupBox
  uint32_t shaping;            // word 11, see the fields below
};

struct Boundary {
  uint32_t position;  // word 0: text index and the cluster, word and character flags
  uint32_t gap;       // word 1: ligature level, break class, line end, kerning, attached
};

// A field of a 32-bit word: shift and width.
struct BitField {
  uint32_t shift;
  uint32_t width;
  constexpr uint32_t mask() const { return ((1u << width) - 1) << shift; }
  constexpr uint32_t get(uint32_t word) const { return (word & mask()) >> shift; }
  constexpr uint32_t put(uint32_t word, uint32_t value) const {
    return (word & ~mask()) | ((value << shift) & mask());
  }
};

// Word 1 of an entry.
inline constexpr BitField kKindField{0, 3};
inline constexpr BitField kLevelField{3, 7};
inline constexpr BitField kLineLevelField{10, 7};
inline constexpr BitField kRotationField{17, 3};  // 0 to 3 a rotation code, 4 automatic
inline constexpr BitField kJustificationClassField{20, 8};
inline constexpr BitField kZeroAdvanceField{28, 1};
inline constexpr BitField kNoCaretStopField{29, 1};
// Word 11 of an entry.
inline constexpr BitField kPunctuationField{0, 2};  // 0 opening, 1 middle, 2 closing, 3 none
inline constexpr BitField kCaseFeatureField{2, 2};
inline constexpr BitField kDigitCaseField{4, 2};
inline constexpr BitField kDigitWidthField{6, 2};
inline constexpr BitField kSlashedZeroField{8, 1};
inline constexpr BitField kVerticalUnadjustedField{9, 1};
inline constexpr BitField kScriptField{10, 7};  // 127 until analysis assigns one
inline constexpr BitField kShapingCategoryField{17, 8};
// Word 0 of a boundary.
inline constexpr BitField kTextIndexField{0, 28};
inline constexpr uint32_t kClusterBoundary = 1u << 29;
inline constexpr uint32_t kWordBoundary = 1u << 30;
inline constexpr uint32_t kCharacterBoundary = 1u << 31;
// Word 1 of a boundary.
inline constexpr BitField kLigatureLevelField{0, 3};
inline constexpr BitField kBreakClassField{3, 2};  // 0 undetermined, 1 none, 2 allowed, 3 mandatory
inline constexpr BitField kLineEndField{5, 1};
inline constexpr BitField kKerningField{6, 2};  // 0 off, 1 on, 2 automatic
inline constexpr BitField kAttachedField{8, 1};

inline constexpr uint32_t kNewEntryCode = 0x14;
inline constexpr uint32_t kNewEntryShaping = 0x1FC03;
inline constexpr uint32_t kUnassignedScript = 127;
inline constexpr uint32_t kNewBoundaryGap = 0x82;
// Groups nest at most this deep; a deeper group is refused as invalid input.
inline constexpr int32_t kMaxGroupDepth = 64;

struct RunBuffer {
  Status status;  // first failure; operations that allocate do nothing once it is set
  MemoryServices* services;
  int64_t count;
  int64_t capacity;
  RunEntry* entries;
  Boundary* boundaries;
  int64_t clusterStopCount;
  uint32_t* clusterStops;  // sorted boundary words with the cluster flag
  int32_t depth;           // 0 for a paragraph's buffer, one more per enclosing group
};

// The client's decoder: the scalar value at *position, which it advances to
// end at most; anything above 0x10FFFF (UCD_NextCodePoint's malformed mark)
// is malformed input.
using TextDecoder = uint32_t (*)(const char16_t* text, int32_t* position, int32_t end);

RunBuffer* newRunBuffer(MemoryServices& services, Status& status);
void freeRunBuffer(RunBuffer* buffer);
bool reserve(RunBuffer& buffer, int64_t n);
void appendText(RunBuffer& buffer, const char16_t* source, int32_t begin, int32_t end, TextDecoder decode,
                int32_t textIndex);
void deleteEntry(RunBuffer& buffer, int64_t i);
// Releases entries i+1..j-1 and moves entries j..count (with their
// boundaries) down to i + 1.
void closeGap(RunBuffer& buffer, int64_t i, int64_t j);
// Moves one entry (end - first 1) or a pair (2) so it starts at index to.
void moveEntry(RunBuffer& buffer, int64_t first, int64_t end, int64_t to);
void substituteMultiple(RunBuffer& buffer, int64_t i, const uint32_t* codes, int64_t n);
void ligate(RunBuffer& buffer, int64_t first, int64_t end, uint32_t code);
void ligateIndices(RunBuffer& buffer, const int64_t* indices, int64_t n, uint32_t code);
// As ligateIndices, but the merged entries after the first stay where they
// are, released, with removed[index] set for each (and for its boundary
// before it); compactRemoved later drops them all at once, so a pass that
// ligates often moves the entries behind it once, not once a ligature.
// Nothing may read a marked entry before then.
void ligateMarked(RunBuffer& buffer, const int64_t* indices, int64_t n, uint32_t code, uint8_t* removed);
// Drops the entries marked in removed[from .. count - 1], each with the
// boundary before it, as ligate would have; answers how many went.
int64_t compactRemoved(RunBuffer& buffer, const uint8_t* removed, int64_t from);
void makeGroup(RunBuffer& buffer, int64_t first, int64_t end);
void buildClusterStops(RunBuffer& buffer, int64_t begin, int64_t end, int64_t n);
int64_t nextClusterEnd(const RunBuffer& buffer, int64_t i, int64_t end);
int64_t runEndSameFont(const RunBuffer& buffer, int64_t i, int64_t end);
int64_t runEndSameSize(const RunBuffer& buffer, int64_t i, int64_t end);
// The text index of the next (backward: the previous) cluster stop after
// (before) textIndex with the cluster flag, or the word flag when words; -1
// with fewer than two stops or none found.
int64_t findClusterStop(const RunBuffer& buffer, int64_t textIndex, bool words, bool backward);

// Copy on write of entry i's attributes; false (and kind 1) on failure.
bool makeAttributesPrivate(RunBuffer& buffer, int64_t i);
// Sets one field of entry i's attributes; nothing is allocated when the
// value is already there.
template <typename T>
inline void setAttribute(RunBuffer& buffer, int64_t i, T GlyphAttributes::*field, T value) {
  if (i < 0 || i >= buffer.count || buffer.entries[i].attributes->*field == value) return;
  if (!makeAttributesPrivate(buffer, i)) return;
  buffer.entries[i].attributes->*field = value;
}
inline const GlyphAttributes& attributes(const RunBuffer& buffer, int64_t i) {
  return *buffer.entries[i].attributes;
}

// Entry word accessors.
inline uint32_t entryField(const RunBuffer& buffer, int64_t i, BitField field) {
  return field.get(buffer.entries[i].flags);
}
inline void setEntryField(RunBuffer& buffer, int64_t i, BitField field, uint32_t value) {
  buffer.entries[i].flags = field.put(buffer.entries[i].flags, value);
}
inline uint32_t shapingField(const RunBuffer& buffer, int64_t i, BitField field) {
  return field.get(buffer.entries[i].shaping);
}
inline void setShapingField(RunBuffer& buffer, int64_t i, BitField field, uint32_t value) {
  buffer.entries[i].shaping = field.put(buffer.entries[i].shaping, value);
}
inline uint32_t kind(const RunBuffer& buffer, int64_t i) { return entryField(buffer, i, kKindField); }
inline uint32_t level(const RunBuffer& buffer, int64_t i) { return entryField(buffer, i, kLevelField); }
inline uint32_t script(const RunBuffer& buffer, int64_t i) { return shapingField(buffer, i, kScriptField); }
inline RunBuffer* nestedBuffer(const RunBuffer& buffer, int64_t i) {
  return kind(buffer, i) == kGroupEntry ? static_cast<RunBuffer*>(buffer.entries[i].reference) : nullptr;
}
// Turns entry i (kinds 0 to 3 or 5) into kinds 0 to 3 or 5: an inline
// object's box is released when it becomes a glyph, and its reference and
// font words are cleared either way. Groups are made by makeGroup only.
void setKind(RunBuffer& buffer, int64_t i, uint32_t newKind);
// The extent of inline object i, made on first use.
void setInlineBox(RunBuffer& buffer, int64_t i, const InlineObjectBox& box);
// The client's extent record of group i, made on first use.
void setGroupBox(RunBuffer& buffer, int64_t i, const GroupBox& box);

// Boundary accessors.
inline uint32_t textIndex(const RunBuffer& buffer, int64_t i) {
  return kTextIndexField.get(buffer.boundaries[i].position);
}
inline uint32_t gapField(const RunBuffer& buffer, int64_t i, BitField field) {
  return field.get(buffer.boundaries[i].gap);
}
inline void setGapField(RunBuffer& buffer, int64_t i, BitField field, uint32_t value) {
  buffer.boundaries[i].gap = field.put(buffer.boundaries[i].gap, value);
}
inline bool hasFlag(const RunBuffer& buffer, int64_t i, uint32_t flag) {
  return (buffer.boundaries[i].position & flag) != 0;
}
inline void setFlag(RunBuffer& buffer, int64_t i, uint32_t flag, bool on) {
  uint32_t& word = buffer.boundaries[i].position;
  word = on ? (word | flag) : (word & ~flag);
}

}  // namespace cts
