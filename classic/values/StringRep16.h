// StringRep16, the classic layer's string: 16-bit units in the collector,
// appended in place and read as one buffer, with a code-page flag for text
// of movies of version 5 and below (one unit a byte, or lead byte * 256 +
// trail byte).
//
// Appending: a string made by an append is open: its units are in a buffer
// with room to spare, ended by a 0 unit at the buffer's used end. The next
// append to an open string that still ends at the used end writes into the
// same buffer and gives a new string of the longer length over it; the
// string it extended keeps its own shorter length, so the buffers are shared
// without any proof of sole ownership. Otherwise the append copies into a
// new buffer half as large again. Appends are amortized constant time, and
// the first read of an open string closes it, unless a later append has
// written past its end: then it takes its own units first.
//
// Invariants: a string is joined (closed) when it is not open and its units
// end with a 0 unit at its length; a joined string never changes again, so
// the units that buffer() gives stay as they are. Only an open string's
// buffer is ever written past its length, and a string's units [0, length)
// never change. A 0 inside the text ends it for every walk. Every empty
// result is the player's one empty string. Lengths above INT32_MAX end in
// the heap's too-large abort. A one-unit string's units are inside the
// string itself: a pointer to them keeps nothing alive, so the string must
// stay reachable while they are read. A string owns nothing outside the
// collector, so it has no destructor to run: the sweep frees it as memory.
#pragma once

#include <cstdint>

#include "base/Check.h"
#include "classic/values/ScriptAtom.h"
#include "gc/collector/GCObject.h"

namespace velmora {
class AvmCore;
class String;
}  // namespace velmora

namespace classic {

class WideTextBuffer;

class StringRep16 : public gc::GCTracedObject {
 public:
  // An empty string (the player makes its one empty string this way).
  StringRep16() : StringRep16(static_cast<const char16_t*>(nullptr), 0, 0) {}
  // At most maxLength units (compared unsigned: a negative maxLength takes
  // the whole text) up to the text's 0; null text is empty. A character,
  // the string made most often, is kept inline here without a call.
  StringRep16(const char16_t* units, int64_t maxLength, uint8_t codePage) : m_codePage(codePage) {
    if (units && maxLength != 0 && units[0] && (maxLength == 1 || !units[1])) [[likely]] {
      m_inline[0] = units[0];
      m_length = m_capacity = 1;
      m_units = m_inline;  // a new string is unmarked: no barrier
      return;
    }
    initUnits(units, maxLength);
  }
  // `count` units of the joined source from `start`, in the source's code page.
  StringRep16(StringRep16* source, int64_t start, int64_t count);

  const char16_t* buffer() {
    if (!joined()) join();
    return m_units;
  }
  bool joined() const { return !m_open && m_units[m_length] == 0; }
  void join();
  int64_t length() const { return m_length; }
  uint8_t codePage() const { return m_codePage; }
  // Whether a later append may still extend the string's buffer in place
  // (made by an append, not read since).
  bool open() const { return m_open; }
  // For interned names, the interned name of the lower-case text (itself
  // when the text has no upper-case letter); null otherwise. Name tables
  // hash by it and match names ignoring case by comparing it.
  StringRep16* lowerTwin() const { return m_lowerTwin; }
  void setLowerTwin(StringRep16* twin);
  // Gives an interned name its twin: itself when the text has no upper-case
  // ASCII letter and nothing above U+007F, else the interned lower-case copy,
  // whose own twin is itself.
  void makeLowercaseTwin(ClassicPlayerServices& player);
  // Set once the name table holds the string.
  bool interned() const { return m_interned; }
  void markInterned() { m_interned = true; }
  // The integer of a name whose whole text is a decimal integer of the
  // 32-bit range, attached when the name is interned (a read string, so
  // never open: the value takes the place of the room an open string has).
  bool hasDecimalValue() const { return m_hasDecimalValue; }
  int32_t decimalValue() const { return m_decimalValue; }
  void attachDecimalValue(int32_t value) {
    PLUMO_DCHECK(!m_open);
    m_decimalValue = value;
    m_hasDecimalValue = true;
  }

  // NaN for a negative index and (UTF-16 strings) past the end; 0 past the
  // end of a code-page string.
  double charCodeAt(int64_t index);
  // New text, null for an empty string.
  char* toUtf8Copy();
  // New text, null for an empty string: code-page strings unpacked to their
  // bytes (a unit above 0xFF gives two, high first), others as toUtf8Copy.
  char* toEncodedCopy();
  // The distance from `from` to the first `ch`, -1 when none or when it is
  // the last unit.
  int64_t findSeparator(char16_t ch, int64_t from);
  // Units and bytes agree while both last; bytes above 0x7F never match.
  bool startsWithText(const char* text);
  // Whether [start, end) (end -1: the length) equals `other` under the rules
  // of compare; an empty range equals only an empty string.
  bool substringEquals(int64_t start, int64_t end, StringRep16* other);
  // A new string of [start, end) (end -1: the length), or the empty string.
  StringRep16* substring(ClassicPlayerServices& player, int64_t start, int64_t end);
  // A new string in the other case (an empty string is returned itself): A-Z
  // (a-z) through the ASCII table while the units stay in 1..127, from the
  // first unit beyond on the machine's Unicode mapping.
  StringRep16* toLowerCase(ClassicPlayerServices& player) { return caseMapped(player, false); }
  StringRep16* toUpperCase(ClassicPlayerServices& player) { return caseMapped(player, true); }

  // 0 when equal; texts of different code pages are equal only when ASCII.
  static int64_t compare(StringRep16* a, StringRep16* b);
  static bool equals(StringRep16* a, StringRep16* b) { return compare(a, b) == 0; }
  // compare against NUL-terminated units of a code page, for joined strings
  // only (it does not join): null units -1, an empty string 1 unless the
  // units are empty too, empty units -1.
  static int64_t compareWithBuffer(const StringRep16* string, const char16_t* units, uint8_t codePage);

 private:
  friend void concatStringRep16(ClassicPlayerServices& player, StringRep16*& cell, StringRep16* other);
  friend StringRep16* concatenatedStringRep16(StringRep16* held, StringRep16* other);

  // An open string: units up to length, in a buffer of capacity units.
  StringRep16(char16_t* units, int64_t length, int32_t capacity, uint8_t codePage)
      : m_units(units),
        m_length(static_cast<int32_t>(length)),
        m_capacity(capacity),
        m_codePage(codePage),
        m_open(true) {}
  // A character after an open string with room that ends at its buffer's
  // used end, the common step of a run of appends: the new string over the
  // same buffer, else null. Written for the inline path: no call but the
  // allocator's slow path. The collector (left's own) comes from the
  // caller: found from left's block, its three dependent loads would lie
  // between one append's result and the next append's allocation.
  [[gnu::always_inline]] static StringRep16* appendedInPlace(gc::GC* gc, StringRep16* left,
                                                             StringRep16* right) {
    PLUMO_DCHECK(gc == gc::GC::gcOf(left));
    // Every field is read before the units are written: the build lets any
    // store alias, so a field read after them would be loaded again.
    const int32_t at = left->m_length;
    const int32_t capacity = left->m_capacity;
    const uint8_t codePage = left->m_codePage;
    char16_t* units = left->m_units;
    if (right->m_units != right->m_inline || !left->m_open || at >= capacity || units[at] != 0)
      return nullptr;
    units[at] = right->m_inline[0];
    units[at + 1] = 0;
    // A new string is unmarked: its stores need no barrier (marking reaches
    // it, and what it holds, once it is stored anywhere).
    return new (gc) StringRep16(units, at + 1, capacity, codePage);
  }
  // left followed by right (both non-empty), copied into a new buffer
  // unless left has room and ends at its buffer's used end.
  static StringRep16* appendedCopy(StringRep16* left, StringRep16* right);
  void initUnits(const char16_t* units, int64_t maxLength);
  void setUnits(const char16_t* units, int64_t count);
  StringRep16* caseMapped(ClassicPlayerServices& player, bool upper);

  char16_t* m_units = nullptr;  // m_inline, or a buffer of its own or shared with other strings
  StringRep16* m_lowerTwin = nullptr;
  int32_t m_length = 0;
  union {
    int32_t m_capacity = 0;  // open: units the buffer holds before its last 0 unit
    int32_t m_decimalValue;  // an interned name with hasDecimalValue
  };
  uint8_t m_codePage = 0;
  bool m_interned = false;
  bool m_hasDecimalValue = false;
  bool m_open = false;
  // A one-unit string (a character) keeps its unit and 0 here, so it is one
  // allocation; other strings, the empty one included, have a units buffer.
  char16_t m_inline[2] = {};
};

// What a cell holding `held` holds once `other` is appended: either one when
// the other is empty, else a new string (copied, or over held's buffer).
StringRep16* concatenatedStringRep16(StringRep16* held, StringRep16* other);
// Appends `other` to the string in `cell` (a new node unless one is empty);
// the string that was in `cell` reads as it did. Inline: a character after
// an open string is the step of every run of appends (a one-unit string is
// not empty, and an open one never is). The out-of-line path takes and gives
// the string by value, so that the cell's address does not escape: a loop
// of appends keeps the cell in a register.
inline void concatStringRep16(ClassicPlayerServices& player, StringRep16*& cell, StringRep16* other) {
  if (StringRep16* next = StringRep16::appendedInPlace(player.gc(), cell, other)) [[likely]] {
    cell = next;
    return;
  }
  cell = concatenatedStringRep16(cell, other);
}
// The units of `length` bytes of C text as a movie of the version reads
// them: version 5 and below packs code-page bytes (a lead byte and its trail
// give one unit; a lead byte in last place is dropped), 6 and above decodes
// UTF-8. Writes at most length units and a 0 unit; gives the count.
int64_t unitsOfText(const char* text, size_t length, int version, char16_t* units);
// From C text by unitsOfText, flagged as code page 1 for version 5 and
// below. Null or empty text gives the empty string.
StringRep16* newStringRep16(ClassicPlayerServices& player, const char* text, int version);
// From a VM string, as UTF-16 (code page 0); null or empty gives the empty string.
StringRep16* newStringRep16FromString(ClassicPlayerServices& player, const velmora::String* string);
// The reverse: a VM string of the text's units, copied (a chained string is
// joined first); null text gives the empty string.
velmora::String* newStringFromRep16(velmora::AvmCore* core, StringRep16* text);
StringRep16* newStringRep16FromWide(ClassicPlayerServices& player, const char16_t* units, int64_t maxLength,
                                    int version);
// Appends the units of the string (joined first) to the buffer.
void appendString(WideTextBuffer& buffer, StringRep16* string);

}  // namespace classic
