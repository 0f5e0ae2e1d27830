// The byte array's buffer rules, its stream operations, compression and
// text conversion; see ByteArray.h.
#include "binding/data/ByteArray.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "gc/heap/PageRun.h"
#include "player/util/CodePages.h"
#include "binding/core/PlayerErrorIds.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

bool inside(const void* p, const uint8_t* data, uint32_t size) {
  const auto* b = static_cast<const uint8_t*>(p);
  return data && b >= data && b < data + size;
}

void moveBytes(void* to, const void* from, uint32_t count) {
  if (!count) return;
  const auto* f = static_cast<const uint8_t*>(from);
  const auto* t = static_cast<const uint8_t*>(to);
  if (f < t + count && t < f + count) std::memmove(to, from, count);
  else std::memcpy(to, from, count);
}

// The stack chunk that takes inflate's output when the array is full.
constexpr uint32_t kInflateChunk = 8192;

// The most bytes an inflation may produce: the heap's hard limit when it
// has one, else the most a length holds. A stream that expands past it
// (a decompression bomb) is refused like corrupt data, not followed until
// memory runs out.
uint64_t inflationLimit() {
  uint64_t limit = UINT32_MAX;
  if (gc::GCHeap* heap = gc::heapInstance()) {
    gc::ReentrantLockScope lock(heap->lock);
    if (heap->config.hardLimitBlocks != gc::kNoHardLimit)
      limit = std::min(limit, uint64_t(heap->config.hardLimitBlocks) * gc::kBlockSize);
  }
  return limit;
}

}  // namespace

// ---- the buffer ----

ByteArray::~ByteArray() {
  clearSubscribers();
  if (m_data && !m_external) gc::systemDelete(m_data);
}

void ByteArray::throwMemoryError() const {
  throwPlayerClassError(m_toplevel, DataIOBase::kMemoryErrorClass, kSystemOutOfMemory);
}

void ByteArray::throwInvalidRangeError() const { m_toplevel->throwRangeError(kInvalidRange); }

bool ByteArray::grow(uint32_t minimum, bool overflow, bool freeOld, uint8_t** replaced) {
  return growTo(minimum, overflow, freeOld, replaced, true);
}

bool ByteArray::growTo(uint32_t minimum, bool overflow, bool freeOld, uint8_t** replaced, bool zeroTail) {
  if (overflow) throwMemoryError();
  unshare();
  if (minimum <= m_capacity) return false;
  uint64_t capacity = std::max<uint64_t>({uint64_t(m_capacity) * 2, minimum, 4096});
  if (capacity > UINT32_MAX) capacity = std::max<uint64_t>(minimum, UINT32_MAX);
  // New memory reads as zero. It comes zero-filled from the system heap, not
  // cleared here: a growth to gigabytes (a read at an offset near 2^32)
  // then costs only the bytes written, and one the system cannot supply is
  // the MemoryError.
  auto* grown = static_cast<uint8_t*>(
      gc::systemNew(size_t(capacity), gc::kSystemMayFail | (zeroTail ? gc::kSystemZero : 0)));
  if (!grown) throwMemoryError();
  if (m_length) std::memcpy(grown, m_data, m_length);
  if (freeOld || !replaced) gc::freeIfNotNull(m_data);
  else *replaced = m_data;
  m_data = grown;
  m_capacity = uint32_t(capacity);
  notifySubscribers();
  return true;
}

void ByteArray::setLength(uint32_t newLength) {
  if (m_subscribers && m_length < 1024) throwInvalidRangeError();
  unshare();
  if (m_capacity < newLength) grow(newLength, false, true);
  m_length = newLength;
  notifySubscribers();
}

void ByteArray::unshare() {
  if (!m_external) return;
  auto* copy = static_cast<uint8_t*>(gc::systemNew(m_length ? m_length : 1, gc::kSystemMayFail));
  if (!copy) throwMemoryError();
  if (m_length) std::memcpy(copy, m_data, m_length);
  m_data = copy;
  m_capacity = m_length;
  m_external = false;
}

void ByteArray::setExternalBuffer(const uint8_t* data, uint32_t length) {
  releaseBuffer();
  m_data = const_cast<uint8_t*>(data);
  m_capacity = m_length = length;
  m_external = true;
}

void ByteArray::releaseBuffer() {
  if (m_subscribers) throwInvalidRangeError();
  if (m_data && !m_external) gc::systemDelete(m_data);
  m_data = nullptr;
  m_capacity = m_length = 0;
  m_external = false;
}

void ByteArray::append(const void* source, uint32_t count) {
  unshare();
  const uint64_t end = uint64_t(m_length) + count;
  const bool own = inside(source, m_data, m_capacity);
  uint8_t* replaced = nullptr;
  grow(uint32_t(end), end > UINT32_MAX, !own, &replaced);
  moveBytes(m_data + m_length, source, count);
  m_length = uint32_t(end);
  gc::freeIfNotNull(replaced);
  notifySubscribers();
}

uint8_t* ByteArray::byteForWrite(uint32_t index) {
  unshare();
  if (index >= m_length) {
    grow(index + 1, index == UINT32_MAX, true);
    m_length = index + 1;
    notifySubscribers();
  }
  return m_data + index;
}

void ByteArray::copyFrom(const ByteArray& other) {
  releaseBuffer();
  if (!other.m_length) return;
  auto* copy = static_cast<uint8_t*>(gc::systemNew(other.m_length, gc::kSystemMayFail));
  if (!copy) throwMemoryError();
  std::memcpy(copy, other.m_data, other.m_length);
  m_data = copy;
  m_capacity = m_length = other.m_length;
}

// ---- domain memory ----

bool ByteArray::subscribe(GlobalMemorySubscriber* subscriber) {
  if (m_length < 1024) return false;
  unsubscribe(subscriber);
  auto* node = static_cast<SubscriberNode*>(gc::systemNew(sizeof(SubscriberNode)));
  *node = {subscriber, m_subscribers};
  m_subscribers = node;
  subscriber->notifyGlobalMemoryChanged(m_data, m_length);
  return true;
}

void ByteArray::unsubscribe(GlobalMemorySubscriber* subscriber) {
  for (SubscriberNode** link = &m_subscribers; *link; link = &(*link)->next) {
    SubscriberNode* node = *link;
    if (node->subscriber != subscriber) continue;
    *link = node->next;
    gc::systemDelete(node);
    return;
  }
}

void ByteArray::notifySubscribers() {
  for (SubscriberNode* node = m_subscribers; node; node = node->next)
    node->subscriber->notifyGlobalMemoryChanged(m_data, m_length);
}

void ByteArray::clearSubscribers() {
  while (SubscriberNode* node = m_subscribers) {
    m_subscribers = node->next;
    gc::systemDelete(node);
  }
}

// ---- the stream ----

ByteArrayFile::ByteArrayFile(Toplevel* toplevel, CharsetCodePages& charsets)
    : ByteArray(toplevel), m_charsets(charsets) {
  objectEncoding = kAmf3;
  endian = 0;
  m_inPlaceFile = this;
}

ByteArrayFile::~ByteArrayFile() = default;

void ByteArrayFile::setLength(uint32_t newLength) {
  ByteArray::setLength(newLength);
  if (position > newLength) position = newLength;
}

void ByteArrayFile::read(void* buffer, uint32_t count) {
  if (!readInPlace(buffer, count)) throwEOFError();
}

void ByteArrayFile::write(const void* buffer, uint32_t count) {
  // The bytes fit: no growth, so no old buffer to keep while copying.
  if (writeInPlace(buffer, count)) return;
  unshare();
  if (writeInPlace(buffer, count)) return;
  const uint64_t end = uint64_t(position) + count;
  const bool own = inside(buffer, data(), capacity());
  uint8_t* replaced = nullptr;
  if (end >= length()) {
    grow(uint32_t(end), end > UINT32_MAX, !own, &replaced);
    lengthField() = uint32_t(end);
  }
  moveBytes(data() + position, buffer, count);
  position = uint32_t(end);
  gc::freeIfNotNull(replaced);
}

void ByteArrayFile::compress(bool raw) {
  if (length() == 0) return;
  uLongf produced = 0;
  uint8_t* out = nullptr;
  if (!raw) {
    produced = uLongf(uint64_t(length()) * 3 / 2 + 32);
    out = static_cast<uint8_t*>(gc::systemNew(produced, gc::kSystemMayFail));
    if (!out) throwMemoryError();
    if (compress2(out, &produced, data(), length(), 9) != Z_OK) produced = 0;
  } else {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throwMemoryError();
    const uLong bound = deflateBound(&stream, length());
    out = static_cast<uint8_t*>(gc::systemNew(bound, gc::kSystemMayFail));
    if (!out) {
      deflateEnd(&stream);
      throwMemoryError();
    }
    stream.next_in = data();
    stream.avail_in = length();
    stream.next_out = out;
    stream.avail_out = uInt(bound);
    produced = deflate(&stream, Z_FINISH) == Z_STREAM_END ? stream.total_out : 0;
    deflateEnd(&stream);
  }
  // A failed compression (no output) leaves the bytes alone.
  const std::unique_ptr<uint8_t, void (*)(void*)> freed(out, gc::systemDelete);
  if (!produced) return;
  setLength(0);
  write(out, uint32_t(produced));
}

void ByteArrayFile::uncompress(bool raw) {
  if (length() == 0) return;
  const uint32_t oldLength = length();
  const uint32_t oldPosition = position;
  auto* copy = static_cast<uint8_t*>(gc::systemNew(oldLength, gc::kSystemMayFail));
  if (!copy) throwMemoryError();
  std::memcpy(copy, data(), oldLength);
  z_stream stream{};
  if (inflateInit2(&stream, raw ? -15 : 15) != Z_OK) {
    gc::systemDelete(copy);
    throwMemoryError();
  }
  // Puts the former bytes back without the subscriber check of setLength:
  // the capacity never shrank, so they fit where they were.
  // Growth below leaves new memory uncleared, since inflate fills it in
  // order; whatever it did not fill is cleared on the way out, so no stale
  // heap bytes ever show past the length.
  auto clearTail = [&] { std::memset(data() + length(), 0, capacity() - length()); };
  auto restore = [&] {
    std::memcpy(data(), copy, oldLength);
    lengthField() = oldLength;
    clearTail();
    position = oldPosition;
    notifySubscribers();
    gc::systemDelete(copy);
    inflateEnd(&stream);
  };
  stream.next_in = copy;
  stream.avail_in = oldLength;
  const uint64_t limit = inflationLimit();
  bool corrupt = false;
  try {
    position = 0;
    setLength(0);
    // zlib writes straight into the array's free capacity. When that is
    // used up, a chunk on the stack takes the next output first, so a
    // stream that ends exactly at the capacity costs no growth; otherwise
    // the array grows by its own policy, never by a size the data claims.
    uint8_t chunk[kInflateChunk];
    for (;;) {
      const bool full = length() == capacity();
      stream.next_out = full ? chunk : data() + length();
      stream.avail_out = full ? kInflateChunk : capacity() - length();
      const uInt room = stream.avail_out;
      const int result = inflate(&stream, Z_NO_FLUSH);
      const uint32_t produced = room - stream.avail_out;
      if (uint64_t(length()) + produced > limit) {
        corrupt = true;
        break;
      }
      if (full && produced) {
        growTo(length() + produced, length() > UINT32_MAX - produced, true, nullptr, false);
        std::memcpy(data() + length(), chunk, produced);
      }
      lengthField() += produced;
      // A dictionary request, corrupt data, input that ends before the
      // stream does (no progress possible) and output past the limit all
      // fail alike.
      if (result == Z_STREAM_END) break;
      if (result != Z_OK) {
        corrupt = true;
        break;
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  if (corrupt) {
    restore();
    throwPlayerError(kIOErrorClass, kDecompressionError);
  }
  position = 0;
  clearTail();
  notifySubscribers();
  gc::systemDelete(copy);
  inflateEnd(&stream);
}

String* ByteArrayFile::toText(bool useCodePage) {
  AvmCore* core = toplevel()->core();
  const uint8_t* b = data();
  const uint32_t n = length();
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
    return newStringFromUtf8(core, std::string_view(reinterpret_cast<const char*>(b + 3), n - 3));
  if (n >= 3 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool little = b[0] == 0xFF;
    std::u16string units((n - 2) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      const uint8_t first = b[2 + 2 * i], second = b[3 + 2 * i];
      units[i] = char16_t(little ? (second << 8 | first) : (first << 8 | second));
    }
    return String::createUtf16(core, units);
  }
  if (useCodePage) {
    std::string text(reinterpret_cast<const char*>(b), n);
    char* utf8 = platform::codePageTextToUtf8(text.c_str(), 6, 0);
    String* s = newStringFromUtf8(core, std::string_view(utf8));
    gc::systemDelete(utf8);
    return s;
  }
  return newStringFromUtf8(core, std::string_view(reinterpret_cast<const char*>(b), n));
}

}  // namespace velmora
