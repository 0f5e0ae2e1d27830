// The option lists of certificates, endpoint discriminators and keying
// components, their option types, and the Diffie-Hellman groups the crypto
// adapter keys with.
//
// An option is a VLU length, then (when the length is not 0) a VLU type and
// the value; the length counts the type's bytes and the value's. A length of
// 0 is a marker: no type, no value. Invariant: the reader never reads at or
// past the end of its bytes; a length or type that is cut short, or a length
// that runs past the end, is malformed and ends the walk.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"

namespace RTMFP {

enum OptionType : uint32_t {
  kOptionHostName = 0x00,
  kOptionAncillaryData = 0x0a,
  kOptionEphemeralPublicKey = 0x0d,
  kOptionExtraRandomness = 0x0e,
  kOptionPeerId = 0x0f,
  kOptionSupportedGroup = 0x15,
  kOptionHmacNegotiation = 0x1a,
  kOptionStaticKey = 0x1d,
  kOptionSequenceNegotiation = 0x1e,
};

struct Option {
  bool marker = false;
  uint64_t type = 0;
  const uint8_t* value = nullptr;
  uint32_t valueLength = 0;
  uint32_t offset = 0;  // of the option's first byte in the list
};

class OptionReader {
 public:
  enum Result { kEnd, kOption, kMalformed };

  OptionReader(const uint8_t* bytes, uint32_t length) : m_bytes(bytes), m_length(bytes ? length : 0) {}

  Result next(Option* option);

 private:
  const uint8_t* m_bytes;
  uint32_t m_length;
  uint32_t m_position = 0;
};

// Appends a VLU followed by bytes as one option value: the group options and
// the ephemeral public key.
bool appendGroupOption(uint32_t type, int32_t group, const uint8_t* key, uint32_t keyLength,
                       RTMFPUtil::Data* buffer);
// The group number at the start of an option value, and the bytes after it;
// false when the VLU is cut short.
bool readGroupValue(const Option& option, int32_t* group, const uint8_t** rest, uint32_t* restLength);

// One of the fixed MODP groups, generator 2.
struct DiffieHellmanGroup {
  int32_t number;
  int32_t generator;  // not positive ends the table
  const char* primeHex;
  uint32_t primeLength;
  uint32_t privateKeyLength;
};

// Null for a number outside the table.
const DiffieHellmanGroup* findGroup(int32_t number);
// The group's prime into an empty buffer.
bool primeOfGroup(const DiffieHellmanGroup& group, RTMFPUtil::Data* prime);

}  // namespace RTMFP
