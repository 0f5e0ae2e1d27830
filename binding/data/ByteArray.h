// ByteArray: the growable random-access byte buffer behind the script class
// ByteArray and the buffers other layers hand to it; ByteArrayFile: the same
// buffer as a stream with a position (DataInput and DataOutput).
//
// A buffer is empty (no data), owned (system-heap bytes it frees) or
// external (a view of bytes someone else owns, never written or freed;
// capacity equals length). The first change of an external buffer copies it
// (unshare). Growth doubles the capacity, at least to 4096 bytes.
//
// Invariants: length <= capacity; bytes between length and capacity hold
// whatever earlier contents left (zero only where newly allocated); sizes
// keep 32-bit arithmetic, so a wrapped sum is MemoryError #1000 and never a
// huge allocation; after a failed growth the buffer is unchanged. While
// subscribers (domain memory) exist the buffer cannot be released, and
// every move or resize is told to them.
#pragma once

#include <cstdint>
#include <cstring>

#include "binding/data/DataIO.h"
#include "vm/core/runtime/DomainEnv.h"

namespace velmora {

class AvmCore;

class ByteArray : public GlobalMemoryProvider {
 public:
  explicit ByteArray(Toplevel* toplevel) : m_toplevel(toplevel) {}
  // Forgets the subscribers first, so releasing the buffer never raises.
  virtual ~ByteArray();
  ByteArray(const ByteArray&) = delete;
  ByteArray& operator=(const ByteArray&) = delete;

  uint32_t length() const { return m_length; }
  uint32_t capacity() const { return m_capacity; }
  uint8_t* data() const { return m_data; }
  bool external() const { return m_external; }
  Toplevel* errorToplevel() const { return m_toplevel; }

  // Ensures a capacity of minimum (MemoryError first when overflow says the
  // caller's 32-bit sum wrapped); false when it already sufficed. With
  // freeOld clear the replaced buffer is handed back through replaced for
  // the caller to free.
  bool grow(uint32_t minimum, bool overflow, bool freeOld, uint8_t** replaced = nullptr);
  bool ensureCapacity(uint32_t minimum, bool overflow) { return grow(minimum, overflow, true); }
  // RangeError #1506 while subscribers exist and the length is below 1024.
  // Shortening keeps the bytes, so lengthening again shows them.
  virtual void setLength(uint32_t newLength);
  void unshare();
  // Views the given bytes (after releasing the current buffer).
  void setExternalBuffer(const uint8_t* data, uint32_t length);
  // RangeError #1506 while subscribers exist; the buffer becomes empty.
  void releaseBuffer();
  // Appends at the end, not at a position.
  void append(const void* source, uint32_t count);
  // 0 at or beyond the length.
  uint8_t byteAt(uint32_t index) const { return index < m_length ? m_data[index] : 0; }
  // The byte's address after unshare; an index at or beyond the length
  // first lengthens the buffer to index + 1.
  uint8_t* byteForWrite(uint32_t index);
  // Owns a copy of this buffer's bytes (capacity = length, no subscribers).
  void copyFrom(const ByteArray& other);

  // ---- domain memory ----
  // Refused below 1024 bytes; otherwise listed once and told the buffer.
  bool subscribe(GlobalMemorySubscriber* subscriber) override;
  void unsubscribe(GlobalMemorySubscriber* subscriber) override;
  bool hasSubscribers() const { return m_subscribers != nullptr; }
  void notifySubscribers();

  [[noreturn]] void throwMemoryError() const;
  [[noreturn]] void throwInvalidRangeError() const;

 private:
  // A subscriber, listed until it unsubscribes; domain environments do so
  // when they change memory and when they are destroyed.
  struct SubscriberNode {
    GlobalMemorySubscriber* subscriber;
    SubscriberNode* next;
  };
  void clearSubscribers();

  SubscriberNode* m_subscribers = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_length = 0;
  uint8_t* m_data = nullptr;
  bool m_external = false;
  Toplevel* m_toplevel;

 protected:
  uint32_t& lengthField() { return m_length; }
  // grow, clearing the new memory past the old bytes only when zeroTail
  // (a caller that fills it in order clears what it leaves).
  bool growTo(uint32_t minimum, bool overflow, bool freeOld, uint8_t** replaced, bool zeroTail);
};

// The buffer as a stream: reads and writes at position, which may lie
// beyond the length.
class ByteArrayFile : public ByteArray, public DataInput, public DataOutput {
 public:
  ByteArrayFile(Toplevel* toplevel, CharsetCodePages& charsets);
  ~ByteArrayFile() override;

  uint32_t position = 0;

  using ByteArray::throwMemoryError;
  // ByteArray::setLength, then the position is pulled back to the length.
  void setLength(uint32_t newLength) override;

  uint32_t available() override { return position < length() ? length() - position : 0; }
  void read(void* buffer, uint32_t count) override;
  void write(const void* buffer, uint32_t count) override;
  // read and write without the call: false, with nothing moved, where read
  // would raise or write would unshare or grow the buffer. The buffer is
  // asked for afresh on every call, so no address outlives a script call
  // that resizes the array.
  bool readInPlace(void* buffer, uint32_t count) {
    if (position <= length() ? length() - position < count : count != 0) return false;
    moveBytes(buffer, data() + position, count);
    position += count;
    return true;
  }
  bool writeInPlace(const void* buffer, uint32_t count) {
    const uint64_t end = uint64_t(position) + count;
    if (external() || end > capacity()) return false;
    if (end > length()) lengthField() = uint32_t(end);
    moveBytes(data() + position, buffer, count);
    position = uint32_t(end);
    return true;
  }
  // writeInPlace for a caller that builds the bytes where they go: the
  // address of room for count bytes at the position, or null where
  // writeInPlace would refuse; commitInPlace then advances past the n (at
  // most count) bytes stored there. Bytes past those n are left as they
  // were.
  uint8_t* roomInPlace(uint32_t count) {
    if (external() || uint64_t(position) + count > capacity()) return nullptr;
    return data() + position;
  }
  void commitInPlace(uint32_t n) {
    position += n;
    if (position > length()) lengthField() = position;
  }
  Toplevel* toplevel() const override { return errorToplevel(); }
  CharsetCodePages& charsetCodePages() override { return m_charsets; }

  // zlib (with header and checksum) or raw deflate at level 9, replacing
  // the bytes; position ends at the new length. Nothing for an empty array.
  void compress(bool raw);
  // Inflates the bytes through zlib as a stream (no size taken from the
  // data); position 0 after. On corrupt data, or output that would pass
  // the heap's hard limit, IOError #2058; on a failed growth MemoryError
  // #1000; either way with the bytes, length and position as they were.
  void uncompress(bool raw);
  // The bytes as text: after a UTF-8 mark, or as UTF-16 after either
  // UTF-16 mark (an odd last byte ignored); else in the system code page
  // when useCodePage is set, else UTF-8 with invalid bytes as their values.
  String* toText(bool useCodePage);

 private:
  // memmove, with the moves of up to eight bytes (the typed values, the
  // object formats' markers and integers) done without the library call:
  // every byte is loaded before any is stored, so ranges may overlap.
  static void moveBytes(void* to, const void* from, uint32_t count) {
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    if (count == 1) {
      *out = *in;
    } else if (count == 8) {
      moveEnds<uint64_t>(out, in, count);  // one load and one store (a double)
    } else if (count >= 4 && count <= 8) {
      moveEnds<uint32_t>(out, in, count);
    } else if (count >= 2 && count < 4) {
      moveEnds<uint16_t>(out, in, count);
    } else if (count) {
      std::memmove(out, in, count);
    }
  }
  // The first and the last sizeof(Word) bytes of count, which cover them.
  template <class Word>
  static void moveEnds(uint8_t* out, const uint8_t* in, uint32_t count) {
    Word first, last;
    std::memcpy(&first, in, sizeof first);
    std::memcpy(&last, in + count - sizeof last, sizeof last);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + count - sizeof last, &last, sizeof last);
  }

  CharsetCodePages& m_charsets;
};

inline void DataOutput::writeRaw(const void* buffer, uint32_t count) {
  if (m_inPlaceFile && m_inPlaceFile->writeInPlace(buffer, count)) return;
  write(buffer, count);
}

}  // namespace velmora
