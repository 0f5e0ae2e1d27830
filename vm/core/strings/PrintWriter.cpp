// PrintWriter: column tracking, numbers, strings as UTF-8 and message
// templates.
#include "vm/core/strings/PrintWriter.h"

#include "base/UnicodeUtils.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

int32_t PrintWriter::write(const void* bytes, int32_t count) {
  // Sink output is dropped here before the column code runs, and a count of zero makes an empty
  // run or a final empty flush harmless.
  if (!m_stream || count <= 0) return 0;
  const int32_t taken = m_stream->write(bytes, count);
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The column moves over all count bytes, even when the stream took fewer. It counts bytes, so a
  // two-byte UTF-8 character advances it by 2.
  for (int32_t i = 0; i < count; ++i) {
    // Rounds up to the next multiple of 8: column 3 gives 11 & ~7 = 8, and column 8 gives 16.
    if (p[i] == '\t') m_column = (m_column + 8) & ~7;
    else if (p[i] == '\n') m_column = 0;
    else ++m_column;
  }
  return taken;
}

PrintWriter& PrintWriter::writeChar(char byte) {
  write(&byte, 1);
  return *this;
}

PrintWriter& PrintWriter::writeCString(const char* text) {
  write(text, checkedLength(std::strlen(text)));
  return *this;
}

PrintWriter& PrintWriter::writeString(const String* string) {
  if (!string) return writeCString("(null)");
  // Encoded through a small buffer; a code point never straddles a flush.
  uint8_t buffer[256];
  int32_t used = 0;
  StringCharReader reader;
  stringCharReaderInit(reader, string);
  const int32_t length = string->length();
  for (int32_t i = 0; i < length;) {
    // An 8-bit unit is Latin-1 and so already a code point. The 16-bit branch leaves moving i to
    // the decoder, since a surrogate pair uses two units.
    const uint32_t codePoint =
        reader.is8Bit ? reader[i++] : base::utf16NextCodePoint(string->chars16(), length, i);
    used += base::utf8Encode(static_cast<int32_t>(codePoint), buffer + used);
    // Flushing once more than 252 bytes are used leaves at least 4 free, enough for the longest
    // UTF-8 form of the next code point.
    if (used > int32_t(sizeof buffer) - 4) {
      write(buffer, used);
      used = 0;
    }
  }
  write(buffer, used);
  return *this;
}

PrintWriter& PrintWriter::writeCodepoint(int32_t codePoint) {
  uint8_t bytes[6];
  write(bytes, base::utf8Encode(codePoint, bytes));
  return *this;
}

PrintWriter& PrintWriter::writeHexByte(uint8_t value) {
  const char digits[2] = {kHexDigits[value >> 4], kHexDigits[value & 15]};
  write(digits, 2);
  return *this;
}

PrintWriter& PrintWriter::writeHexWord(uint16_t value) {
  // High byte first: 0x0A3F prints as "0A3F", leading zero kept.
  writeHexByte(static_cast<uint8_t>(value >> 8));
  return writeHexByte(static_cast<uint8_t>(value));
}

PrintWriter& PrintWriter::writeInt(int32_t value) {
  // Eleven bytes fit the longest result, "-2147483648"; digits fill the array from its end.
  char digits[11];
  int32_t start = sizeof digits;
  // The magnitude in unsigned arithmetic, so the most negative value works.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The body runs once even for 0, which therefore prints "0".
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) digits[--start] = '-';
  write(digits + start, int32_t(sizeof digits) - start);
  return *this;
}

PrintWriter& PrintWriter::formatMessage(const char* format, const String* arg1, const String* arg2,
                                        const String* arg3) {
  const String* args[3] = {arg1, arg2, arg3};
  const char* p = format;
  for (;;) {
    const char* run = p;
    while (*p && *p != '%') ++p;
    write(run, static_cast<int32_t>(p - run));
    if (*p == 0 || p[1] == 0) break;  // the end, or a '%' that ends the template
    const char digit = p[1];
    // Both characters are skipped whatever the second is, so "%%" writes nothing and "%12" writes
    // the first argument followed by "2".
    p += 2;
    if (digit >= '1' && digit <= '3' && args[digit - '1']) writeString(args[digit - '1']);
  }
  return *this;
}

}  // namespace velmora
