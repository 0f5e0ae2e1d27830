// Reading and writing the option records of native multicast datagrams.
#include "net/p2p/groups/api/NativeDatagramRecords.h"

#include <cstring>

#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

// Walks and builds records held in caller-owned memory. The reader hands out values as views into
// the plaintext, so they last no longer than that buffer, while the writer copies its value into
// the output.
NativeRecordRead readNativeRecord(const uint8_t*& at, const uint8_t* end, NativeRecord* record) {
  while (at < end) {
    uint64_t length = 0;
    const int lengthBytes = RTMFPUtil::vluDecode(at, &length, end);
    // The length is compared with the bytes left, not added to the pointer, so a huge value cannot
    // overflow it. On a broken record the position stays at that record's start.
    if (!lengthBytes || length > uint64_t(end - (at + lengthBytes))) return NativeRecordRead::kBroken;
    const uint8_t* body = at + lengthBytes;
    if (length == 0) {
      at = body;
      continue;
    }
    const uint8_t* bodyEnd = body + length;
    const int typeBytes = RTMFPUtil::vluDecode(body, &record->type, bodyEnd);
    if (!typeBytes) return NativeRecordRead::kBroken;
    // The length counts the type too: length 3 with a one-byte type leaves a value of 2 bytes.
    record->value = {body + typeBytes, size_t(bodyEnd - (body + typeBytes))};
    at = bodyEnd;
    return NativeRecordRead::kRecord;
  }
  return NativeRecordRead::kEnd;
}

bool writeNativeRecord(uint64_t type, std::span<const uint8_t> value, std::span<uint8_t> out,
                       uint32_t* used) {
  uint8_t typeBytes[RTMFPUtil::kVluMaxLength];
  const int typeLength = RTMFPUtil::vluEncode(type, typeBytes);
  const uint64_t bodyLength = uint64_t(typeLength) + value.size();
  uint8_t lengthBytes[RTMFPUtil::kVluMaxLength];
  const int lengthLength = RTMFPUtil::vluEncode(bodyLength, lengthBytes);
  // The first test keeps the subtraction from wrapping, and both come before the first write, so a
  // refusal leaves the output unchanged.
  if (*used > out.size() || uint64_t(lengthLength) + bodyLength > out.size() - *used) return false;
  uint8_t* at = out.data() + *used;
  std::memcpy(at, lengthBytes, size_t(lengthLength));
  std::memcpy(at + lengthLength, typeBytes, size_t(typeLength));
  if (!value.empty()) std::memcpy(at + lengthLength + typeLength, value.data(), value.size());
  *used += uint32_t(uint64_t(lengthLength) + bodyLength);
  return true;
}

}  // namespace RTMFP
