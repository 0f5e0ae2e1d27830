// Streams that collect text in memory: StringOutputStream appends bytes to a
// growing collected buffer; StringPrintWriter is a PrintWriter over its own
// embedded StringOutputStream, used as a stack object to build text.
//
// Invariant: the buffer always holds the bytes written so far followed by a
// NUL. A write that cannot grow the buffer takes nothing and keeps the text.
// The buffer pointer is held without a write barrier, so these streams live
// on the native stack or in native memory, never inside collected objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "gc/collector/GC.h"
#include "vm/core/strings/PrintWriter.h"

namespace velmora {

class AvmCore;

class StringOutputStream : public OutputStream {
 public:
  // The first buffer is a 256-byte block holding the empty text.
  explicit StringOutputStream(gc::GC* gc);
  ~StringOutputStream() override;
  StringOutputStream(const StringOutputStream&) = delete;
  StringOutputStream& operator=(const StringOutputStream&) = delete;

  // Appends; 0 when the buffer could not grow.
  int32_t write(const void* bytes, int32_t count) override;

  const char* c_str() const { return m_buffer; }
  int32_t length() const { return m_length; }

 private:
  gc::GC* m_gc;
  char* m_buffer;
  int32_t m_length = 0;
};

class StringPrintWriter : public PrintWriter {
 public:
  explicit StringPrintWriter(AvmCore* core);

  const char* c_str() const { return m_stream.c_str(); }
  int32_t length() const { return m_stream.length(); }
  std::string_view view() const { return {c_str(), size_t(length())}; }

 private:
  StringOutputStream m_stream;
};

}  // namespace velmora
