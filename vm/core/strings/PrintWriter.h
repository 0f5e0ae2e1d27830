// PrintWriter: turns strings, numbers and message templates into UTF-8 bytes
// for an inner stream and tracks the output column (tabs stop every 8
// columns, a line feed returns to column 0). The core's console is one.
//
// Invariant: what reaches the inner stream is valid UTF-8 whenever the text
// is: a surrogate pair of a 16-bit string is written as one four-byte code
// point and an unpaired surrogate as U+FFFD. Without an inner stream the
// output is dropped and the column stays where it was.
#pragma once

#include <cstdint>

#include "vm/core/strings/OutputStream.h"

namespace velmora {

class AvmCore;
class String;

class PrintWriter : public OutputStream {
 public:
  explicit PrintWriter(AvmCore* core, OutputStream* stream = nullptr) : m_stream(stream), m_core(core) {}

  // Passes the bytes to the inner stream and moves the column over them;
  // returns what the stream took (0 without a stream).
  int32_t write(const void* bytes, int32_t count) override;

  PrintWriter& writeChar(char byte);
  // A length that does not fit a signed 32-bit value is the too-large abort.
  PrintWriter& writeCString(const char* text);
  // The text as UTF-8; null writes "(null)".
  PrintWriter& writeString(const String* string);
  // One byte below 128, else the value's UTF-8 form.
  PrintWriter& writeCodepoint(int32_t codePoint);
  PrintWriter& writeHexByte(uint8_t value);
  PrintWriter& writeHexWord(uint16_t value);
  PrintWriter& writeInt(int32_t value);
  // The template with "%1", "%2", "%3" replaced by the arguments; a null
  // (absent) argument, and a '%' before any other character, write nothing;
  // a '%' at the very end ends the output.
  PrintWriter& formatMessage(const char* format, const String* arg1 = nullptr, const String* arg2 = nullptr,
                             const String* arg3 = nullptr);

  int32_t column() const { return m_column; }
  OutputStream* stream() const { return m_stream; }
  void setOutputStream(OutputStream* stream) { m_stream = stream; }
  AvmCore* core() const { return m_core; }
  void setCore(AvmCore* core) { m_core = core; }

 private:
  int32_t m_column = 0;
  OutputStream* m_stream;
  AvmCore* m_core;
};

}  // namespace velmora
