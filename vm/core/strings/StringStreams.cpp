// The in-memory streams.
#include "vm/core/strings/StringStreams.h"

#include <climits>
#include <cstring>

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/CollectedBlock.h"

namespace velmora {

namespace {

constexpr size_t kFirstBufferBytes = 256;

}  // namespace

StringOutputStream::StringOutputStream(gc::GC* gc)
    : m_gc(gc), m_buffer(static_cast<char*>(gc->alloc(kFirstBufferBytes, 0))) {
  m_buffer[0] = 0;
}

StringOutputStream::~StringOutputStream() { gc::GC::freeObject(m_buffer); }

int32_t StringOutputStream::write(const void* bytes, int32_t count) {
  if (count <= 0) return 0;
  const int64_t needed = int64_t{m_length} + count;
  if (needed >= int64_t(collectedBlockSize(m_buffer))) {
    const int64_t size = 2 * needed + 2;
    if (needed > INT32_MAX) return 0;
    auto* grown = static_cast<char*>(m_gc->alloc(static_cast<size_t>(size), gc::kGCMayFail));
    if (!grown) return 0;
    std::memcpy(grown, m_buffer, size_t(m_length) + 1);
    gc::GC::freeObject(m_buffer);
    m_buffer = grown;
  }
  std::memcpy(m_buffer + m_length, bytes, size_t(count));
  m_length += count;
  m_buffer[m_length] = 0;
  return count;
}

StringPrintWriter::StringPrintWriter(AvmCore* core) : PrintWriter(core), m_stream(core->gc()) {
  setOutputStream(&m_stream);
}

}  // namespace velmora
