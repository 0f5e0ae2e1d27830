// String creation, substrings, appending, comparison and the cached
// integer and index tests.
//
// Appending in place: the owner (the master of a dependent left, else left)
// lends its spare room only to a left that ends exactly where the owner's
// used units end (usable units - spare). After one append took the room,
// that end has moved, so a second append to the same left copies; a chain
// of appends, each to the previous result, keeps filling the room.
//
// The pure-ASCII mark records a fact of a string's own units only. An
// append in place writes after the owner's units without changing any
// string's text, so every mark stays true; but the owner's mark says
// nothing of the units appended after it, which is why a substring takes
// the mark of the string it is cut from rather than the owner's.
#include "vm/core/strings/String.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/NumberParsing.h"
#include "base/UnicodeUtils.h"
#include "gc/heap/GCHeap.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/CollectedBlock.h"

namespace velmora {

namespace {

constexpr int32_t kAppendMaxExtra = 0x3FFFFF;
constexpr int32_t kRetryMaxExtraBytes = 16384;

template <class A, class B>
bool unitsEqual(const A* a, const B* b, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(a[i]) != static_cast<uint32_t>(b[i])) return false;
  }
  return true;
}

// Whether count units of a (8-bit when a8) equal count units of b.
bool unitsEqual(const void* a, bool a8, const void* b, bool b8, int32_t count) {
  if (a8 == b8) return std::memcmp(a, b, size_t(count) << (a8 ? 0 : 1)) == 0;
  if (a8) return unitsEqual(static_cast<const uint8_t*>(a), static_cast<const char16_t*>(b), count);
  return unitsEqual(static_cast<const char16_t*>(a), static_cast<const uint8_t*>(b), count);
}

// A buffer for length + extra units of the width, taken so that failing
// retries once with a smaller extra (which may lower extra).
void* allocBuffer(gc::GC* gc, int32_t length, int32_t& extra, int32_t width) {
  if (length < 0 || extra < 0 || int64_t{length} + extra > INT32_MAX) gc::abortTooLargeAllocation();
  void* buffer = gc->alloc(size_t(length + extra) << width, gc::kGCMayFail);
  if (buffer) return buffer;
  extra = std::min(extra, kRetryMaxExtraBytes >> width);
  return gc->alloc(size_t(length + extra) << width, 0);
}

bool isDecimalDigit(uint32_t unit) { return unit - '0' < 10u; }

// Integer atoms hold values below 2^28.
constexpr uint32_t kIntegerLimit = 1u << 28;

}  // namespace

void copyCodeUnits(void* dst, int32_t dstWidth, const void* src, int32_t srcWidth, int32_t count) {
  if (dstWidth == srcWidth) {
    std::memcpy(dst, src, size_t(count) << dstWidth);
  } else if (dstWidth == kWidth16) {
    base::widenLatin1(static_cast<const uint8_t*>(src), count, static_cast<char16_t*>(dst));
  } else {
    base::narrowToLatin1(static_cast<const char16_t*>(src), count, static_cast<uint8_t*>(dst));
  }
}

int32_t checkedLength(size_t length) {
  if (length > size_t{INT32_MAX}) gc::abortTooLargeAllocation();
  return static_cast<int32_t>(length);
}

// ---- creation ----

String* String::createDynamic(gc::GC* gc, const void* chars, int32_t length, int32_t width, bool pureAscii,
                              int32_t extra) {
  void* buffer = allocBuffer(gc, length, extra, width);
  const size_t usableUnits = collectedBlockSize(buffer) >> width;
  const auto spare = static_cast<uint32_t>(std::min<size_t>(usableUnits - length, kMaxSpare));
  uint32_t flags = static_cast<uint32_t>(width) | (spare << kSpareShift);
  if (pureAscii && width == kWidth8) flags |= kPureAscii;
  auto* string = new (gc) String(0, 0, length, flags);
  gc::writeBarrier(&string->m_buffer, buffer);
  if (chars) std::memcpy(buffer, chars, size_t(length) << width);
  return string;
}

String* String::createStatic(gc::GC* gc, const void* chars, int32_t length, uint32_t flags) {
  return new (gc) String(reinterpret_cast<uintptr_t>(chars), 0, length, flags | kStaticKind);
}

String* String::createDependent(String* master, int32_t offset, int32_t length, uint32_t flags,
                                bool referenced) {
  auto* string = new (master->collector())
      String(uintptr_t(offset) << master->width(), 0, length, flags | kDependentKind, referenced);
  gc::writeBarrierRCInit(&string->m_masterOrIndex, master);
  return string;
}

String* String::emptyString(gc::GC* gc) {
  AvmCore* core = AvmCore::fromGC(gc);
  if (core && core->emptyString()) return core->emptyString();
  return createDynamic(gc, nullptr, 0, kWidth8, true);
}

String* String::cachedChar(gc::GC* gc, uint32_t unit) {
  if (unit >= 128) return nullptr;
  AvmCore* core = AvmCore::fromGC(gc);
  return core ? core->cachedChar(unit) : nullptr;
}

String* newConstantString(AvmCore* core, std::string_view text, int32_t width, bool staticAllowed) {
  const char* bytes = text.data() ? text.data() : "";
  const int32_t length = checkedLength(text.size());
  gc::GC* gc = core->gc();
  if (width != kWidth16) {
    if (length == 1) {
      if (String* cached = core->cachedChar(static_cast<uint8_t>(bytes[0]))) return cached;
    } else if (length == 0 && core->emptyString()) {
      return core->emptyString();
    }
  }
  if (width == kWidth16) {
    String* string = String::createDynamic(gc, nullptr, length, kWidth16, false);
    copyCodeUnits(string->ownChars(), kWidth16, bytes, kWidth8, length);
    return string;
  }
  if (!staticAllowed) return String::createDynamic(gc, bytes, length, kWidth8, false);
  return String::createStatic(gc, bytes, length, 0);
}

String* String::createUtf16(AvmCore* core, std::u16string_view text, int32_t width, bool staticAllowed,
                            bool strict) {
  const char16_t* units = text.data();
  const int32_t count = checkedLength(text.size());
  int32_t ascii = 0;
  bool needs16 = false;
  if (width != kWidth16) {
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t u = units[i];
      if (u < 128) {
        ++ascii;
        continue;
      }
      if (u < 256) continue;
      needs16 = true;
      if (!base::isHighSurrogate(u)) continue;
      if (i + 1 < count && base::isLowSurrogate(units[i + 1])) ++i;
      else if (strict) return nullptr;
    }
  }
  if (width == kWidthAuto) width = needs16 ? kWidth16 : kWidth8;
  gc::GC* gc = core->gc();
  if (width == kWidth8) {
    if (needs16) return nullptr;
    if (count == 0 && core->emptyString()) return core->emptyString();
    if (count == 1) {
      if (String* cached = core->cachedChar(units[0])) return cached;
    }
    String* string = createDynamic(gc, nullptr, count, kWidth8, ascii == count);
    copyCodeUnits(string->ownChars(), kWidth8, units, kWidth16, count);
    return string;
  }
  if (staticAllowed && units) return createStatic(gc, units, count, kWidth16Flag);
  return createDynamic(gc, units, count, kWidth16, false);
}

String* newStringFromUtf8(AvmCore* core, std::string_view text, int32_t width, bool staticAllowed,
                          bool strict) {
  static const uint8_t kEmpty[1] = {0};
  const auto* bytes = text.data() ? reinterpret_cast<const uint8_t*>(text.data()) : kEmpty;
  const int32_t length = checkedLength(text.size());
  // Units by kind: ASCII, other 8-bit units (including bytes taken as
  // Latin-1), 16-bit units and surrogate pairs.
  const base::Utf8UnitCounts counts = base::countUtf8Units(bytes, length, strict);
  if (!counts.valid) return nullptr;
  const int32_t ascii = counts.ascii, latin1 = counts.latin1;
  const bool needs16 = counts.needs16();
  if (width == kWidthAuto) width = needs16 ? kWidth16 : kWidth8;
  gc::GC* gc = core->gc();
  if (width == kWidth8) {
    if (needs16) return nullptr;
    const int32_t units = ascii + latin1;
    if (units == 0 && core->emptyString()) return core->emptyString();
    if (length == 1 && ascii == 1) {
      if (String* cached = core->cachedChar(bytes[0])) return cached;
    }
    const bool allAscii = ascii == length;
    if (allAscii && staticAllowed) return String::createStatic(gc, bytes, length, String::kPureAscii);
    String* string = String::createDynamic(gc, nullptr, units, kWidth8, allAscii);
    base::utf8ToLatin1(bytes, length, static_cast<uint8_t*>(string->ownChars()));
    return string;
  }
  const int32_t units = ascii + latin1 + counts.wide + 2 * counts.pairs;
  String* string = String::createDynamic(gc, nullptr, units, kWidth16, false);
  if (base::utf8ToUtf16(bytes, length, static_cast<char16_t*>(string->ownChars()), units, strict) < 0) {
    return nullptr;
  }
  return string;
}

String::~String() {
  if (isOwn()) {
    gc::GC::freeObject(reinterpret_cast<void*>(m_buffer));
  } else if (isDependent()) {
    gc::releaseRCPointer(&m_masterOrIndex);
  }
  m_buffer = 0;
  m_masterOrIndex = 0;
  m_length = 0;
  m_flags = 0;
}

uint64_t String::byteSize() const { return collectedBlockSize(this) - 8; }

// ---- comparisons and searches ----

bool String::equals(const String* other) const {
  if (other == this) return true;
  if (!other || other->m_length != m_length) return false;
  return unitsEqual(chars(), is8Bit(), other->chars(), other->is8Bit(), m_length);
}

bool String::equalsLatin1(std::string_view text) const {
  return text.size() == size_t(m_length) && unitsEqual(chars(), is8Bit(), text.data(), true, m_length);
}

bool String::matchesLatin1(std::string_view text, int32_t start) const {
  if (!text.data() || start < 0 || start >= m_length) return false;
  if (text.size() > size_t(m_length - start)) return false;
  const void* at = static_cast<const char*>(chars()) + (size_t(start) << width());
  return unitsEqual(at, is8Bit(), text.data(), true, static_cast<int32_t>(text.size()));
}

int32_t String::indexOfLatin1(std::string_view text, int32_t start, int32_t end) const {
  if (!text.data()) return -1;
  start = std::max(start, 0);
  if (text.empty()) return start;
  if (text.size() > size_t(m_length)) return -1;
  // The text must fit before the last unit.
  end = std::min(end, m_length - static_cast<int32_t>(text.size()) + 1);
  StringCharReader reader;
  stringCharReaderInit(reader, this);
  const auto first = static_cast<uint8_t>(text[0]);
  for (int32_t p = start; p < end; ++p) {
    if (reader[p] == first && matchesLatin1(text, p)) return p;
  }
  return -1;
}

int32_t String::indexOfUnit(uint32_t unit, int32_t start, int32_t end) const {
  start = std::max(start, 0);
  end = std::min(std::max(end, 0), m_length);
  StringCharReader reader;
  stringCharReaderInit(reader, this);
  for (int32_t p = start; p < end; ++p) {
    if (reader[p] == unit) return p;
  }
  return -1;
}

bool String::isWhitespace() const {
  StringCharReader reader;
  stringCharReaderInit(reader, this);
  for (int32_t i = 0; i < m_length; ++i) {
    const uint32_t u = reader[i];
    if (u != '\t' && u != '\n' && u != '\r' && u != ' ') return false;
  }
  return true;
}

// With start 0 this compares min(length, end) units. A start above 0
// compares other's range [start, end) with this string's prefix of the same
// length, and orders equal prefixes by the range's length.
int32_t String::compare(const String* other, int32_t start, int32_t end) const {
  if (other == this) return 0;
  start = std::max(start, 0);
  const int32_t otherLength = other->m_length;
  if (otherLength <= start) return -1;
  if (end < 1 || end > otherLength) end = otherLength;
  const int32_t rangeLength = end - start;
  const int32_t n = std::min(m_length, rangeLength);
  StringCharReader mine, theirs;
  stringCharReaderInit(mine, this);
  stringCharReaderInit(theirs, other);
  for (int32_t i = 0; i < n; ++i) {
    const auto a = static_cast<int32_t>(theirs[start + i]);
    const auto b = static_cast<int32_t>(mine[i]);
    if (a != b) return a - b;
  }
  const int32_t difference = rangeLength - m_length;
  return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// ---- integer and index tests ----

// The decimal value of a canonical decimal text: 1 to 10 digits with no
// leading zero ("0" itself is one), at most limit. Only such a text names
// an index or an integer: "01" and "00" stay names of their own, as AMF
// peers and stored shared objects expect a member "01" to come back.
bool String::readDecimal(uint32_t limit, uint32_t& value) const {
  if (m_length < 1 || m_length > 10) return false;
  StringCharReader reader;
  stringCharReaderInit(reader, this);
  if (m_length >= 2 && reader[0] == '0') return false;
  uint64_t v = 0;
  for (int32_t i = 0; i < m_length; ++i) {
    if (!isDecimalDigit(reader[i])) return false;
    v = v * 10 + (reader[i] - '0');
  }
  if (v > limit) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

void String::cacheValue(uint32_t cachedFlag, uint32_t value) {
  if (isDependent()) return;  // the word holds the master
  m_masterOrIndex = value;
  m_flags |= cachedFlag;
}

bool String::toArrayIndex(uint32_t& index) {
  if (m_flags & kNotIndex) return false;
  if (m_flags & (kIndexCached | kIntegerCached)) {
    index = static_cast<uint32_t>(m_masterOrIndex);
    return true;
  }
  if (!readDecimal(4294967294u, index)) {
    m_flags |= kNotIndex | kNotInteger;
    return false;
  }
  if (index >= kIntegerLimit) m_flags |= kNotInteger;
  cacheValue(kIndexCached, index);
  return true;
}

Atom String::toIntAtom() {
  if (m_flags & kNotInteger) return 0;
  uint32_t value;
  if (m_flags & kIntegerCached) {
    value = static_cast<uint32_t>(m_masterOrIndex);
  } else if (readDecimal(kIntegerLimit - 1, value)) {
    cacheValue(kIntegerCached, value);
  } else {
    m_flags |= kNotInteger;
    return 0;
  }
  return (Atom{value} << 3) | kIntegerType;
}

double String::toNumber() const {
  if (m_length == 0) return 0;
  // Up to nine digits and nothing else, the commonest numeric text (a
  // property value given as text), are their integer: below 10^9, exact.
  if (m_length <= 9) {
    uint32_t digits = 0;
    int32_t i = 0;
    for (; i < m_length; ++i) {
      const uint32_t digit = unitAt(i) - '0';
      if (digit > 9) break;
      digits = digits * 10 + digit;
    }
    if (i == m_length) return digits;
  }
  double value;
  if (base::parseStringNumber(textView(), value, true)) return value;
  return base::parseIntegerString(textView(), 0, true);
}

// ---- substrings and appending ----

String* String::substring(int32_t start, int32_t end) { return substringOf<false>(start, end); }

String* String::substringReferenced(int32_t start, int32_t end) { return substringOf<true>(start, end); }

template <bool Referenced>
String* String::substringOf(int32_t start, int32_t end) {
  // A string that exists already gets the caller's reference counted.
  auto existing = [](String* string) {
    if (Referenced) gc::rcIncrement(string);
    return string;
  };
  start = std::clamp(start, 0, m_length);
  end = std::clamp(end, 0, m_length);
  if (start == 0 && end == m_length) return existing(this);
  if (start >= end) return existing(emptyString(collector()));
  if (end == start + 1) {
    if (String* cached = cachedChar(collector(), unitAt(start))) return existing(cached);
  }
  String* owner = isDependent() ? master() : this;
  const int32_t offset = (isDependent() ? offsetInMaster() : 0) + start;
  // The pure-ASCII mark comes from this string, whose text holds the part,
  // never from the owner: the owner's mark covers only the owner's own
  // units, and appends may have written other units after them.
  return createDependent(owner, offset, end - start, m_flags & (kWidth16Flag | kPureAscii), Referenced);
}

String* String::substr(int32_t start, int32_t count) {
  start = std::clamp(start, 0, m_length);
  if (count >= 0x7FFFFFF) return substring(start, m_length);
  int64_t end = int64_t{start} + count;
  if (end < 0) end = std::max<int64_t>(0, m_length + end);
  return substring(start, static_cast<int32_t>(std::min<int64_t>(end, m_length)));
}

String* String::appendChars(String* left, const void* chars, int32_t count, int32_t width) {
  return appendUnits(left, nullptr, chars, count, width);
}

String* String::appendUnits(String* left, const String* source, const void* chars, int32_t count,
                            int32_t width) {
  if (count < 1) return left;
  gc::GC* gc = left->collector();
  if (left->m_length == 0 && count == 1) {
    const uint32_t unit =
        width == kWidth16 ? *static_cast<const char16_t*>(chars) : *static_cast<const uint8_t*>(chars);
    if (String* cached = cachedChar(gc, unit)) return cached;
  }
  const int64_t newLength = int64_t{left->m_length} + count;
  if (newLength > INT32_MAX) gc::abortTooLargeAllocation();

  String* owner = left->isDependent() ? left->master() : left;
  const int32_t ownerWidth = owner->width();
  if (ownerWidth >= width && owner->isOwn()) {
    const int32_t leftStart = left == owner ? 0 : left->offsetInMaster();
    const int64_t leftEnd = int64_t{leftStart} + left->m_length;
    const uint32_t spare = owner->spare();
    const size_t usableUnits = collectedBlockSize(owner->ownChars()) >> ownerWidth;
    if (spare >= uint32_t(count) && size_t(leftEnd) + spare == usableUnits) {
      char* at = static_cast<char*>(owner->ownChars()) + (size_t(leftEnd) << ownerWidth);
      copyCodeUnits(at, ownerWidth, chars, width, count);
      owner->setSpare(spare - uint32_t(count));
      return createDependent(owner, leftStart, static_cast<int32_t>(newLength), owner->width());
    }
  }

  const int64_t capacity = newLength < 32 ? 32 : 2 * newLength;
  const auto extra = static_cast<int32_t>(std::min<int64_t>(capacity - newLength, kAppendMaxExtra));
  const int32_t resultWidth = std::max(left->width(), width);
  String* result = createDynamic(gc, nullptr, static_cast<int32_t>(newLength), resultWidth, false, extra);
  if (source) chars = source->chars();
  char* out = static_cast<char*>(result->ownChars());
  copyCodeUnits(out, resultWidth, left->chars(), left->width(), left->m_length);
  copyCodeUnits(out + (size_t(left->m_length) << resultWidth), resultWidth, chars, width, count);
  return result;
}

String* String::concat(String* left, String* right) {
  if (!right || right->m_length == 0) return left;
  return appendUnits(left, right, right->chars(), right->m_length, right->width());
}

String* String::concatStrings(String* left, String* right) {
  if (!left || left->m_length == 0) return right;
  return concat(left, right);
}

// ---- detaching ----

void String::makeOwnCopy() {
  const size_t bytes = size_t(m_length) << width();
  void* buffer = collector()->alloc(bytes, 0);
  std::memcpy(buffer, chars(), bytes);
  if (isDependent()) gc::releaseRCPointer(&m_masterOrIndex);
  gc::writeBarrier(&m_buffer, buffer);
  m_flags &= ~kKindMask & ((1u << kSpareShift) - 1);
}

void String::detachFromMaster() {
  if (!isDependent()) return;
  const int32_t slack = is8Bit() ? 24 : 12;
  if (m_length < master()->m_length - slack) makeOwnCopy();
}

bool String::detachFromPool(const void* rangeStart, size_t rangeSize) {
  const auto start = reinterpret_cast<uintptr_t>(rangeStart);
  if (!isDependent() && !(isStatic() && m_buffer >= start && m_buffer - start < rangeSize)) return false;
  makeOwnCopy();
  return true;
}

}  // namespace velmora
