// The classic string (see the header): construction, appending in place,
// the join, reading and comparing.
#include "base/MathUtils.h"
#include "classic/values/StringRep16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/Check.h"
#include "player/util/TextConversions.h"
#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/util/CodePages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/UnicodeCase.h"

namespace classic {

// Builds, appends, converts and compares 16-bit strings whose text ends in a 0 unit. Repeated
// appends share one buffer: appendedCopy writes behind the left text while that room is unused, so
// strings of different lengths can point at the same units. Such a string may lack its 0 at
// m_length until join gives it its own copy, so code that relies on the terminator must join
// first. The code page, 1 for text read for version 5 and below, decides how bytes are written and
// whether non-ASCII texts can be equal.
static_assert(sizeof(StringRep16) == 32, "a string with its inline units fills one 32-byte item");

namespace {

using base::kNaN;

// A zero-terminated unit buffer of `count` units from the string's collector.
char16_t* allocUnits(const void* owner, int64_t count) {
  if (count < 0 || count >= INT32_MAX) gc::abortTooLargeAllocation();
  return static_cast<char16_t*>(
      gc::GC::gcOf(owner)->alloc((static_cast<size_t>(count) + 1) * sizeof(char16_t)));
}

// The last steps of every compare, on two non-empty NUL-terminated texts:
// the difference of the first differing units, but texts of different code
// pages are equal only when both are ASCII.
int64_t compareUnits(const char16_t* x, uint8_t xCodePage, const char16_t* y, uint8_t yCodePage) {
  // The 1 only says unequal and is no order: swapping the two texts gives 1 again.
  if (xCodePage != yCodePage && !(isAsciiWide(x, -1) && isAsciiWide(y, -1))) return 1;
  while (*x && *x == *y) ++x, ++y;
  return static_cast<int64_t>(*x) - static_cast<int64_t>(*y);
}

}  // namespace

void StringRep16::initUnits(const char16_t* units, int64_t maxLength) {
  // The unsigned comparison below turns a negative maxLength such as -1 into no practical limit,
  // so the text then runs to its 0 unit. Null units give an empty string.
  int64_t length = 0;
  if (units)
    while (static_cast<uint64_t>(length) < static_cast<uint64_t>(maxLength) && units[length]) ++length;
  setUnits(units, length);
}

StringRep16::StringRep16(StringRep16* source, int64_t start, int64_t count) : m_codePage(source->m_codePage) {
  setUnits(source->buffer() + start, count);
}

void StringRep16::setUnits(const char16_t* units, int64_t count) {
  char16_t* copy = count == 1 ? m_inline : allocUnits(this, count);
  if (count == 1) copy[0] = units[0];
  else if (count) std::memcpy(copy, units, static_cast<size_t>(count) * sizeof(char16_t));
  copy[count] = 0;
  m_length = static_cast<int32_t>(count);
  m_capacity = static_cast<int32_t>(count);
  // Stored last because join passes m_units itself as the source: the old units must stay
  // reachable until they are copied.
  gc::writeBarrier(&m_units, copy);
}

void StringRep16::setLowerTwin(StringRep16* twin) { gc::writeBarrier(&m_lowerTwin, twin); }

void StringRep16::makeLowercaseTwin(ClassicPlayerServices& player) {
  const char16_t* units = buffer();
  int64_t i = 0;
  while (i < m_length && units[i] >= 1 && units[i] <= 127 && !(units[i] >= u'A' && units[i] <= u'Z')) ++i;
  // Text of lowercase ASCII such as "abc" is its own twin. "aBc" stops at unit 1 and gets the
  // interned "abc", which is made its own twin too, so following twins ends after one step. A
  // non-ASCII unit also stops the scan, even if it is already lowercase.
  if (i == m_length || units[i] == 0) {
    setLowerTwin(this);
    return;
  }
  ScriptAtom name;
  player.internStringRep16(name, toLowerCase(player));
  auto* lower = static_cast<StringRep16*>(name.untaggedPointer());
  lower->setLowerTwin(lower);
  setLowerTwin(lower);
}

void StringRep16::join() {
  // A later append wrote past this string's end: its text takes its own units.
  if (m_units[m_length] != 0) setUnits(m_units, m_length);
  // Closed even when the buffer is kept: readers now rely on the 0 at m_length, and an append in
  // place would overwrite it.
  m_open = false;
}

StringRep16* StringRep16::appendedCopy(StringRep16* left, StringRep16* right) {
  const int64_t length = int64_t(left->m_length) + right->m_length;
  if (length >= INT32_MAX) gc::abortTooLargeAllocation();
  // Joined first: right may be left itself, or share left's buffer.
  const char16_t* added = right->buffer();
  char16_t* units = left->m_units;
  int32_t capacity = left->m_capacity;
  // If "ab" is extended twice, the first append may write in place; the second then finds a unit
  // behind "ab" and has to copy, so the first result stays intact.
  const bool inPlace = left->m_open && units[left->m_length] == 0 && length <= capacity;
  if (!inPlace) {
    // A result of 10 units gets room for 23, so a run of appends seldom copies. The limit stays
    // one below the count that allocUnits refuses.
    capacity = static_cast<int32_t>(std::min<int64_t>(length + length / 2 + 8, INT32_MAX - 1));
    units = allocUnits(left, capacity);
    std::memcpy(units, left->m_units, static_cast<size_t>(left->m_length) * sizeof(char16_t));
  }
  // One-unit appends (characters) are the common case: no copy call for them.
  if (right->m_length == 1) units[left->m_length] = added[0];
  else std::memcpy(units + left->m_length, added, static_cast<size_t>(right->m_length) * sizeof(char16_t));
  units[length] = 0;
  // The string's own collector: no call through the player for it.
  return new (gc::GC::gcOf(left)) StringRep16(units, length, capacity, left->m_codePage);
}

double StringRep16::charCodeAt(int64_t index) {
  if (index < 0) return kNaN;
  // Index 3 of "abc" gives 0 on code page 1 and NaN on others, while a negative index gives NaN on
  // both.
  if (index >= m_length) return m_codePage == 1 ? 0 : kNaN;
  return buffer()[index];
}

char* StringRep16::toUtf8Copy() {
  if (m_length == 0) return nullptr;
  return utf16ToUtf8Copy(buffer(), false);
}

char* StringRep16::toEncodedCopy() {
  if (m_length == 0) return nullptr;
  if (m_codePage != 1) return toUtf8Copy();
  const char16_t* units = buffer();
  char* bytes = static_cast<char*>(gc::systemNew(static_cast<size_t>(m_length) * 2 + 1));
  char* w = bytes;
  for (const char16_t* u = units; *u; ++u) {
    // A unit above 0xFF holds two bytes, high one first, as unitsOfText packs them: 0x8140 becomes
    // 0x81 0x40. Hence the two bytes reserved per unit.
    if (*u > 0xFF) *w++ = static_cast<char>(*u >> 8);
    *w++ = static_cast<char>(*u & 0xFF);
  }
  *w = 0;
  return bytes;
}

// The result counts from `from`, not from the start: in "a.b.c" with from 2, the dot at 3 gives 1.
// A separator in last place counts as none, so "ab." gives -1.
int64_t StringRep16::findSeparator(char16_t ch, int64_t from) {
  const char16_t* units = buffer();
  for (int64_t i = from; i < m_length && units[i]; ++i)
    if (units[i] == ch) return i == m_length - 1 ? -1 : i - from;
  return -1;
}

bool StringRep16::startsWithText(const char* text) {
  const char16_t* units = buffer();
  for (; *units && *text; ++units, ++text)
    if (static_cast<int>(*units) != static_cast<int>(static_cast<signed char>(*text))) return false;
  return true;
}

StringRep16* StringRep16::substring(ClassicPlayerServices& player, int64_t start, int64_t end) {
  int64_t count = (end == -1 ? m_length : end) - start;
  if (m_length == 0 || start == end || start >= m_length || count <= 0) return player.emptyString();
  return new (player.gc()) StringRep16(this, start, count);
}

StringRep16* StringRep16::caseMapped(ClassicPlayerServices& player, bool upper) {
  join();
  if (m_length == 0) return this;
  std::u16string units(m_units, size_t(m_length));
  size_t i = 0;
  for (; i < units.size() && units[i] >= 1 && units[i] <= 127; ++i) {
    const char16_t from = upper ? u'a' : u'A';
    if (units[i] >= from && units[i] <= from + 25) units[i] = char16_t(units[i] ^ 0x20);
  }
  if (i < units.size()) velmora::caseMapUnits(&units[i], &units[i], int32_t(units.size() - i), upper);
  return new (player.gc()) StringRep16(units.data(), int64_t(units.size()), m_codePage);
}

int64_t StringRep16::compare(StringRep16* a, StringRep16* b) {
  if (a == b) return 0;
  // A null b counts as empty: the result is 0 only when a has no units.
  if (!b) return a->m_length;
  if (a->m_length == 0) return b->m_length == 0 ? 0 : 1;
  if (b->m_length == 0) return -1;
  return compareUnits(a->buffer(), a->m_codePage, b->buffer(), b->m_codePage);
}

int64_t StringRep16::compareWithBuffer(const StringRep16* string, const char16_t* units, uint8_t codePage) {
  // A const string cannot be joined here, so the caller must have done it; otherwise its units
  // might run on into a later append.
  PLUMO_DCHECK(string->joined());
  if (string->m_units == units) return 0;
  // Unlike in compare, null differs even from an empty string.
  if (!units) return -1;
  if (string->m_length == 0) return units[0] ? 1 : 0;
  if (!units[0]) return -1;
  return compareUnits(string->m_units, string->m_codePage, units, codePage);
}

bool StringRep16::substringEquals(int64_t start, int64_t end, StringRep16* other) {
  if (m_length == 0 || start == end || start >= m_length) return other->m_length == 0;
  int64_t count = (end == -1 ? m_length : end) - start;
  // Equal lengths keep the memcmp below within both texts.
  if (count <= 0 || other->m_length != count) return false;
  // The range holds no 0 unit (no string does), so it is a whole text of `count` units.
  const char16_t* x = buffer() + start;
  const char16_t* y = other->buffer();
  if (m_codePage != other->m_codePage && !(isAsciiWide(x, count) && isAsciiWide(y, count))) return false;
  return std::memcmp(x, y, static_cast<size_t>(count) * sizeof(char16_t)) == 0;
}

// All but the inline step of concatStringRep16.
StringRep16* concatenatedStringRep16(StringRep16* held, StringRep16* other) {
  // An empty side returns the other string itself, not a copy, so the result can be the same
  // object as an argument.
  if (other->length() == 0) return held;
  if (held->length() == 0) return other;
  return StringRep16::appendedCopy(held, other);
}

// Each byte yields at most one unit, so `units` needs room for length + 1. Up to version 5 a lead
// byte and its follower become one unit; later versions read UTF-8.
int64_t unitsOfText(const char* text, size_t length, int version, char16_t* units) {
  int64_t n = 0;
  if (version <= 5) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length; ++i) {
      if (platform::isDbcsLeadByte(bytes[i])) {
        if (i + 1 == length) break;  // a lead byte in last place is dropped
        units[n++] = static_cast<char16_t>(bytes[i] * 256 + bytes[i + 1]);
        ++i;
      } else {
        units[n++] = bytes[i];
      }
    }
  } else {
    n = decodeUtf8(text, static_cast<int64_t>(length), units, static_cast<int64_t>(length));
    if (n > 0 && units[n - 1] == 0) --n;  // the terminator after a cut sequence
  }
  units[n] = 0;
  return n;
}

StringRep16* newStringRep16(ClassicPlayerServices& player, const char* text, int version) {
  if (!text || !text[0]) return player.emptyString();
  const size_t length = std::strlen(text);
  // 255 bytes and their terminator just fill this buffer; from 256 on the units go to system
  // memory, released once the string is built.
  char16_t local[256];
  char16_t* units =
      length < 256 ? local : static_cast<char16_t*>(gc::systemNew((length + 1) * sizeof(char16_t)));
  const int64_t n = unitsOfText(text, length, version, units);
  // n can be 0 for a non-empty text, as when its only byte is a dropped lead byte.
  StringRep16* string =
      n == 0 ? player.emptyString() : new (player.gc()) StringRep16(units, n, version <= 5 ? 1 : 0);
  if (units != local) gc::systemDelete(units);
  return string;
}

StringRep16* newStringRep16FromString(ClassicPlayerServices& player, const velmora::String* string) {
  velmora::Utf16StringCopy units(string);
  if (units.length() == 0) return player.emptyString();
  return new (player.gc()) StringRep16(units.c_str(), units.length(), 0);
}

velmora::String* newStringFromRep16(velmora::AvmCore* core, StringRep16* text) {
  if (!text || text->length() == 0) return core->emptyString();
  return core->newStringFromUtf16({text->buffer(), static_cast<size_t>(text->length())});
}

StringRep16* newStringRep16FromWide(ClassicPlayerServices& player, const char16_t* units, int64_t maxLength,
                                    int version) {
  // A leading 0 unit means empty, whatever maxLength says.
  if (!units || !units[0] || maxLength == 0) return player.emptyString();
  return new (player.gc()) StringRep16(units, maxLength, version < 6 ? 1 : 0);
}

void appendString(WideTextBuffer& buffer, StringRep16* string) {
  buffer.append(string->buffer(), string->length());
}

}  // namespace classic
