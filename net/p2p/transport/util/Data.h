// The peer-to-peer library's byte buffer, and the byte-range hash and the
// 16-bit checksum of the wire format.
//
// A buffer either copies its bytes (then it owns and may grow its storage) or
// refers to storage given to it, owned, growable and capped only as its
// flags say. Invariant: a failed operation leaves the bytes and the length as
// they were; lengths are 32-bit and an operation whose new length would wrap
// fails.
#pragma once

#include <cstdint>
#include <string_view>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

// Flags of Data::init and of the constructor with bytes.
enum DataFlags : uint32_t {
  kDataRefer = 1,     // keep the given pointer instead of copying the bytes
  kDataOwned = 2,     // free the storage with rtmfpFree at destruction
  kDataGrowable = 4,  // the storage may be reallocated when the length grows
  kDataCapped = 8,    // the length never exceeds the initial length
};

class Data : public Object {
 public:
  Data() = default;
  // init, and the process ends when init fails (no storage, or a referring
  // buffer given null bytes).
  Data(const void* bytes, uint32_t length, uint32_t flags);
  ~Data() override;

  // False when the buffer already has storage, when a copy cannot get its
  // zeroed storage, or when a referring buffer is given null bytes.
  virtual bool init(const void* bytes, uint32_t length, uint32_t flags);

  uint8_t* bytes() const { return m_bytes; }
  uint32_t length() const { return m_length; }

  // Grows with zeroed bytes (growable storage is reallocated to exactly the
  // new length) or shortens without reallocating; a capped buffer refuses a
  // length above its capacity. The first call on a buffer without storage
  // makes owned, growable, zeroed storage.
  bool setLength(uint32_t length);
  bool increaseLength(uint32_t count);
  // Copies count bytes to the old end; the source may lie inside this buffer.
  // A null source leaves the new bytes as setLength made them.
  bool appendBytes(const void* source, uint32_t count);
  bool appendData(const Data* other);
  // Two lower-case hexadecimal digits a byte, high nibble first; a null
  // source writes "0" characters.
  bool appendHex(const void* source, uint32_t count);
  bool appendHexOf(const Data* other);
  // Pairs of hexadecimal digits of either case; an odd length or any other
  // character fails with the buffer unchanged. Null appends nothing. Text
  // from a peer comes as a view, so nothing is read past its end.
  bool appendFromHex(const char* text) { return !text || appendFromHex(std::string_view(text)); }
  bool appendFromHex(std::string_view text);

  // Lexicographic, unsigned bytes, a proper prefix first: -1, 0 or 1 for this
  // buffer against the range.
  int compareBytes(const void* bytes, uint32_t count) const;
  int compare(const Data* other) const;
  bool isEqualToBytes(const void* bytes, uint32_t count) const { return compareBytes(bytes, count) == 0; }
  bool isEqual(const Data* other) const { return other && isEqualToBytes(other->m_bytes, other->m_length); }
  uint32_t hash() const;

 private:
  // Lengthens by count; a source inside the buffer is followed to where the
  // growth moved the storage.
  bool growForAppend(uint32_t count, const uint8_t*& source);

  uint8_t* m_bytes = nullptr;
  uint32_t m_length = 0;
  uint32_t m_capacity = 0;
  bool m_owned = false;
  bool m_growable = false;
  bool m_capped = false;
};

// h = h * 65587 + b over the bytes read as signed values, modulo 2^32; 0 for
// an empty or null range.
uint32_t hashBytes(const void* bytes, uint32_t count);
// The complement of the folded sum of big-endian byte pairs; an odd last byte
// is added as the low-order byte.
uint16_t checksum16(const void* bytes, uint32_t count);

}  // namespace RTMFPUtil
