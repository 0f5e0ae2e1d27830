// Variable-length unsigned integers of the RTMFP wire format and the options
// built from them: big-endian groups of 7 bits, the high bit of every byte
// but the last set.
//
// Invariant: a decoder never reads at or past its limit. Bytes from a peer are
// always decoded with a limit; a null limit is for the library's own
// encodings only. A truncated integer fails (0) and stores nothing.
#pragma once

#include <cstdint>

namespace RTMFPUtil {

class Data;

constexpr int kVluMaxLength = 10;  // bytes of the longest 64-bit value

// The bytes consumed, or 0. A value beyond 64 bits decodes as all bits set.
int vluDecode(const uint8_t* bytes, uint64_t* result, const uint8_t* limit);
// As vluDecode; a value beyond 32 bits decodes as all 32 bits set.
int vluDecode32(const uint8_t* bytes, uint32_t* result, const uint8_t* limit);
// A count followed by at least that many bytes before the limit (required);
// the bytes consumed by the count, or 0.
int vluDecodeCount(const uint8_t* bytes, uint32_t* count, const uint8_t* limit);
// The length of the encoding (1 to 10), written to output when not null.
int vluEncode(uint64_t value, uint8_t* output);
bool vluAppend(uint64_t value, Data* buffer);
// An option: the VLU of the length of the type's VLU plus the value, the
// VLU of the type, the value. On failure the buffer keeps its old length.
bool appendOption(uint64_t type, const void* value, uint32_t valueLength, Data* buffer);

}  // namespace RTMFPUtil
