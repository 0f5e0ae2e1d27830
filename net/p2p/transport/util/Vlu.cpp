// The VLU and option codec.
#include "net/p2p/transport/util/Vlu.h"

#include "net/p2p/transport/util/Data.h"

namespace RTMFPUtil {

int vluDecode(const uint8_t* bytes, uint64_t* result, const uint8_t* limit) {
  if (!bytes || (limit && limit <= bytes)) return 0;
  uint64_t value = 0;
  bool overflowed = false;
  const uint8_t* p = bytes;
  for (;;) {
    if (limit && p >= limit) return 0;
    const uint8_t b = *p++;
    // Tested before the shift, since from 2^57 upwards a shift by 7 loses high bits. Reading
    // continues to the last byte, so the returned length still covers the whole integer.
    if (value >= uint64_t(1) << 57) overflowed = true;
    // Bytes 81 00 give 1, then 1 << 7 | 0 = 128.
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  if (result) *result = overflowed ? UINT64_MAX : value;
  return static_cast<int>(p - bytes);
}

int vluDecode32(const uint8_t* bytes, uint32_t* result, const uint8_t* limit) {
  uint64_t value = 0;
  const int used = vluDecode(bytes, &value, limit);
  if (used && result) *result = value >> 32 ? UINT32_MAX : static_cast<uint32_t>(value);
  return used;
}

int vluDecodeCount(const uint8_t* bytes, uint32_t* count, const uint8_t* limit) {
  if (!limit || !bytes || limit < bytes) return 0;
  uint32_t value = 0;
  const int used = vluDecode32(bytes, &value, limit);
  // Compares the count with the bytes left instead of adding it to the pointer, which a huge count
  // could carry past the end of the buffer.
  if (!used || uint64_t(limit - (bytes + used)) < value) return 0;
  if (count) *count = value;
  return used;
}

int vluEncode(uint64_t value, uint8_t* output) {
  // 128 needs two groups, as 128 >> 7 is 1 and 128 >> 14 is 0. The length bound stops the loop
  // before a shift by 70, which is undefined for 64 bits.
  int length = 1;
  while (length < kVluMaxLength && value >> (7 * length)) ++length;
  if (output) {
    for (int i = 0; i < length; ++i) {
      const auto group = static_cast<uint8_t>(value >> (7 * (length - 1 - i)) & 0x7F);
      output[i] = i + 1 < length ? group | 0x80 : group;
    }
  }
  return length;
}

bool vluAppend(uint64_t value, Data* buffer) {
  if (!buffer) return false;
  uint8_t encoded[kVluMaxLength];
  return buffer->appendBytes(encoded, static_cast<uint32_t>(vluEncode(value, encoded)));
}

bool appendOption(uint64_t type, const void* value, uint32_t valueLength, Data* buffer) {
  if (!buffer) return false;
  // Kept so that a failure after the first append can be undone by cutting the buffer back.
  const uint32_t before = buffer->length();
  // A null output only measures the type. Type 5 with a 3-byte value gives 1 + 3 = 4, so the
  // buffer receives 04 05 and then the value.
  const uint64_t optionLength = uint64_t(vluEncode(type, nullptr)) + valueLength;
  if (vluAppend(optionLength, buffer) && vluAppend(type, buffer) && buffer->appendBytes(value, valueLength)) {
    return true;
  }
  buffer->setLength(before);
  return false;
}

}  // namespace RTMFPUtil
