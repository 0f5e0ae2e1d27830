// The typed reads and writes shared by every script byte stream; see
// DataIO.h.
#include "binding/data/DataIO.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "classic/values/CharsetTable.h"
#include "gc/alloc/SystemMemory.h"
#include "binding/data/ByteArray.h"
#include "player/util/CodePages.h"
#include "binding/core/PlayerErrorIds.h"
#include "player/util/HashTable.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

// Frees a system-heap buffer at the end of its scope, errors included.
struct SystemBuffer {
  // Takes ownership of a block from gc::systemNew or one of the platform text converters. It may
  // hold null, which the destructor passes over, so callers can test `bytes` after construction.
  explicit SystemBuffer(void* bytes) : bytes(bytes) {}
  ~SystemBuffer() { gc::freeIfNotNull(bytes); }
  // A copy would free the same block twice.
  SystemBuffer(const SystemBuffer&) = delete;
  SystemBuffer& operator=(const SystemBuffer&) = delete;
  void* bytes;
};

// Values travel least significant byte first for endian 1; the host is
// little-endian, so any other order reverses the width low bytes (a double
// as a whole), in the register.
uint64_t inOrder(uint64_t value, uint32_t width, int32_t endian) {
  static_assert(std::endian::native == std::endian::little,
                "the byte order rule assumes a little-endian host");
  // The swap leaves the wanted bytes at the top of the 64-bit word, and the shift brings them
  // down. For 0x1234 with width 2, the swap gives 0x3412000000000000 and the shift by 48 gives
  // 0x3412. Width must be 1 to 8, as a shift by 64 is undefined.
  return endian == 1 ? value : __builtin_bswap64(value) >> (64 - 8 * width);
}

}  // namespace

// ---- the character-set table ----

CharsetCodePages::CharsetCodePages() = default;
CharsetCodePages::~CharsetCodePages() = default;

int32_t CharsetCodePages::codePageOf(String* name) {
  if (!m_table) classic::buildCharsetTable(m_table);
  Utf8StringCopy text(name);
  return classic::charsetToCodePage(m_table.get(), text.c_str());
}

// ---- errors ----

DataIOBase::~DataIOBase() {
  objectEncoding = 0;
  endian = 0;
}

void throwPlayerClassError(Toplevel* toplevel, int32_t classId, int32_t id) {
  // The class is looked up first, and the plain Error below is reached only when the lookup gives
  // null.
  if (ClassClosure* cls = toplevel->classById(classId)) throwErrorWithArgs(toplevel->core(), cls, id);
  toplevel->throwErrorOfClass(ErrorClass::kError, id);
}

void DataIOBase::throwMemoryError() const { throwPlayerError(kMemoryErrorClass, kSystemOutOfMemory); }

void DataIOBase::throwRangeError() const { toplevel()->throwRangeError(kIndexOutOfBoundsError); }

uint32_t DataIOBase::checkedObjectEncoding(Toplevel* toplevel, uint32_t version) {
  if (version != kAmf0 && version != kAmf3)
    toplevel->throwArgumentErrorString(kInvalidEnumError, toplevel->core()->internLatin1("objectEncoding"));
  return version;
}

String* DataIOBase::endianName(Toplevel* toplevel, int32_t endian) {
  return toplevel->core()->internLatin1(endian == 0 ? "bigEndian" : "littleEndian");
}

int32_t DataIOBase::endianOfName(Toplevel* toplevel, String* type) {
  AvmCore* core = toplevel->core();
  // Null is refused before the comparisons, which call through the pointer.
  if (!type) toplevel->throwTypeError(kNullParameterError, core->internLatin1("endian"));
  if (type->equalsLatin1("bigEndian")) return 0;
  if (type->equalsLatin1("littleEndian")) return 1;
  toplevel->throwArgumentErrorString(kInvalidEnumError, core->internLatin1("type"));
}

// ---- reads ----

DataInput::~DataInput() = default;

void DataInput::throwEOFError() const { throwPlayerError(kEOFErrorClass, kEndOfFileError); }

void DataInput::checkEOF(uint32_t count) {
  if (available() < count) throwEOFError();
}

bool DataInput::readBoolean() { return readU8() != 0; }

// Every fixed-width read comes through here. A false result from readInPlace falls back to the
// virtual read, so both paths must fill the whole buffer or throw.
inline void DataInput::readRaw(void* buffer, uint32_t count) {
  if (m_inPlaceFile && m_inPlaceFile->readInPlace(buffer, count)) return;
  read(buffer, count);
}

uint8_t DataInput::readU8() {
  uint8_t b = 0;
  readRaw(&b, 1);
  return b;
}

uint16_t DataInput::readU16() {
  uint16_t v = 0;
  readRaw(&v, 2);
  return uint16_t(inOrder(v, 2, endian));
}

uint32_t DataInput::readU32() {
  uint32_t v = 0;
  readRaw(&v, 4);
  return uint32_t(inOrder(v, 4, endian));
}

// The byte order was settled by readU32 on the integer, so only the bit pattern is reinterpreted
// here and no numeric conversion takes place.
float DataInput::readFloat() { return std::bit_cast<float>(readU32()); }

double DataInput::readDouble() {
  uint64_t v = 0;
  readRaw(&v, 8);
  return std::bit_cast<double>(inOrder(v, 8, endian));
}

String* DataInput::readUTFBytes(uint32_t length) {
  // Checked before the allocation, so a huge length in a short stream ends in EOFError instead of
  // a large request to the heap.
  checkEOF(length);
  // The sum is made in size_t: in 32 bits a length of 0xFFFFFFFF plus the terminator would wrap to
  // 0.
  SystemBuffer buffer(gc::systemNew(size_t(length) + 1, gc::kSystemMayFail));
  if (!buffer.bytes) throwMemoryError();
  auto* bytes = static_cast<char*>(buffer.bytes);
  read(bytes, length);
  bytes[length] = 0;
  const char* text = bytes;
  // The length test keeps the comparison within bytes that were read. The mark is skipped only in
  // the text, since the stream has already moved past all length bytes.
  if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) text += 3;
  // A string_view made from a bare pointer ends at the first zero, which the terminator stored
  // above guarantees to exist.
  return newStringFromUtf8(toplevel()->core(), std::string_view(text));
}

String* DataInput::readUTF() { return readUTFBytes(readU16()); }

String* DataInput::readMultiByte(uint32_t length, String* charSet) {
  checkEOF(length);
  const int32_t codePage = charsetCodePages().codePageOf(charSet);
  const bool utf16 = platform::isUtf16CodePage(codePage);
  // Clearing the low bit turns 5 into 4: half a unit cannot be decoded, and the odd byte stays
  // unread in the stream.
  if (utf16) length &= ~1u;
  // The converter is given no length, so the text must end in a zero of its own unit size, two
  // bytes for UTF-16.
  const size_t terminator = utf16 ? 2 : 1;
  SystemBuffer buffer(gc::systemNew(size_t(length) + terminator, gc::kSystemMayFail));
  if (!buffer.bytes) throwMemoryError();
  auto* bytes = static_cast<char*>(buffer.bytes);
  read(bytes, length);
  std::memset(bytes + length, 0, terminator);
  SystemBuffer units(platform::textToUtf16InCodePage(bytes, codePage, classic::CharsetTableNames()));
  return String::createUtf16(toplevel()->core(),
                             std::u16string_view(static_cast<const char16_t*>(units.bytes)));
}

void DataInput::readBytes(ByteArray& target, uint32_t offset, uint32_t length) {
  if (length == 0) length = available();
  if (available() < length) throwEOFError();
  // Added in 64 bits so that a sum past 32 bits is seen: 0xFFFFFFFE + 2 gives 0x100000000 and is
  // refused, where 32-bit arithmetic would give 0. Both checks come before the target is touched.
  const uint64_t end = uint64_t(offset) + length;
  if (end > UINT32_MAX) throwRangeError();
  // Also a read of nothing makes the target offset + length long; a growth
  // the system heap cannot supply is MemoryError #1000 with the target as
  // it was.
  if (end >= target.length()) target.ByteArray::setLength(uint32_t(end));
  // data() is asked for only after setLength, because growth may move the buffer.
  read(target.data() + offset, length);
}

// ---- writes ----

DataOutput::~DataOutput() = default;

template <class Word>
void DataOutput::writeOrdered(Word value) {
  // The bytes are copied from the whole word just stored.
  const auto ordered = Word(inOrder(value, sizeof(Word), endian));
  writeRaw(&ordered, sizeof ordered);
}

void DataOutput::writeBoolean(bool value) { writeU8(value ? 1 : 0); }

void DataOutput::writeU8(uint32_t value) {
  const uint8_t b = uint8_t(value);
  writeRaw(&b, 1);
}

// Narrowing first keeps the low 16 bits, so 0x12345 is written as 0x2345.
void DataOutput::writeU16(uint32_t value) { writeOrdered(uint16_t(value)); }

void DataOutput::writeU32(uint32_t value) { writeOrdered(value); }

void DataOutput::writeFloat(float value) { writeOrdered(std::bit_cast<uint32_t>(value)); }

void DataOutput::writeDouble(double value) { writeOrdered(std::bit_cast<uint64_t>(value)); }

void DataOutput::writeUTFBytes(String* text) {
  Utf8StringCopy utf8(text);
  // The count is in UTF-8 bytes, not characters: "é" is one character and two bytes.
  write(utf8.c_str(), uint32_t(utf8.length()));
}

void DataOutput::writeUTF(String* text) {
  Utf8StringCopy utf8(text);
  // Tested before the prefix goes out, because a larger length would be cut to its low 16 bits
  // (65536 would be written as 0) and the reader would lose its place.
  if (utf8.length() > 65535) throwRangeError();
  writeU16(uint32_t(utf8.length()));
  write(utf8.c_str(), uint32_t(utf8.length()));
}

void DataOutput::writeMultiByte(String* text, String* charSet) {
  const int32_t codePage = charsetCodePages().codePageOf(charSet);
  Utf16StringCopy units(text);
  SystemBuffer converted(
      platform::utf16ToTextInCodePage(units.c_str(), codePage, classic::CharsetTableNames()));
  size_t length = 0;
  if (platform::isUtf16CodePage(codePage)) {
    const auto* u = static_cast<const char16_t*>(converted.bytes);
    while (u[length]) ++length;
    length *= 2;
  } else {
    length = std::strlen(static_cast<const char*>(converted.bytes));
  }
  write(converted.bytes, uint32_t(length));
}

void DataOutput::writeBytes(ByteArray& source, uint32_t offset, uint32_t length) {
  // Clamping the offset keeps the subtraction below from wrapping. With 10 bytes and offset 12,
  // clamped is 10 and rest is 0, so length 0 writes nothing and length 1 is a RangeError.
  const uint32_t clamped = offset < source.length() ? offset : source.length();
  const uint32_t rest = source.length() - clamped;
  if (length != 0 && rest < length) throwRangeError();
  const uint32_t count = length != 0 ? length : rest;
  if (count == 0) return;
  write(source.data() + clamped, count);
}

}  // namespace velmora
