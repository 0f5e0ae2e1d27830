// The option reader and writer helpers, and the group table: the 1024-bit
// MODP prime of RFC 2409 (group 2) and the 1536- and 2048-bit primes of RFC
// 3526 (groups 5 and 14).
#include "net/p2p/transport/CryptoOptions.h"

#include <cstring>

#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;

// Each call reads one option and moves on. A malformed option leaves the position and the output
// untouched, so calling again gives the same result. The bytes 02 1e 01 give length 2, type 0x1e
// and a one-byte value, and the position moves by 3.
OptionReader::Result OptionReader::next(Option* option) {
  if (m_position >= m_length) return kEnd;
  const uint8_t* start = m_bytes + m_position;
  const uint8_t* end = m_bytes + m_length;
  uint32_t length = 0;
  const int lengthBytes = RTMFPUtil::vluDecodeCount(start, &length, end);
  if (!lengthBytes) return kMalformed;
  Option read;
  read.offset = m_position;
  const uint8_t* body = start + lengthBytes;
  if (length == 0) {
    read.marker = true;
  } else {
    // The type must end within the option's own length, not just within the list, so the bound is
    // body + length. This also keeps the subtraction for valueLength from going below 0.
    const int typeBytes = RTMFPUtil::vluDecode(body, &read.type, body + length);
    if (!typeBytes) return kMalformed;
    read.value = body + typeBytes;
    read.valueLength = length - uint32_t(typeBytes);
  }
  // The length counts the type and value but not its own bytes, so both are added. A marker moves
  // on by its length bytes alone.
  m_position += uint32_t(lengthBytes) + length;
  *option = read;
  return kOption;
}

// The group and key are joined in a temporary buffer first, because appendOption needs the whole
// value to write its length. Group 2 with a 128-byte key makes a 129-byte value; without a key the
// value is the group number alone.
bool appendGroupOption(uint32_t type, int32_t group, const uint8_t* key, uint32_t keyLength, Data* buffer) {
  uint8_t value[RTMFPUtil::kVluMaxLength];
  const int groupBytes = RTMFPUtil::vluEncode(uint64_t(group), value);
  Data composed(value, uint32_t(groupBytes), 0);
  if (keyLength && !composed.appendBytes(key, keyLength)) return false;
  return RTMFPUtil::appendOption(type, composed.bytes(), composed.length(), buffer);
}

// A number too large for int32_t is still read as well formed but becomes -1, which findGroup does
// not know. The rest pointer refers into the option's bytes and owns nothing, so it lasts only as
// long as they do.
bool readGroupValue(const Option& option, int32_t* group, const uint8_t** rest, uint32_t* restLength) {
  uint32_t number = 0;
  const int used = RTMFPUtil::vluDecode32(option.value, &number, option.value + option.valueLength);
  if (!used) return false;
  *group = number > INT32_MAX ? -1 : int32_t(number);
  *rest = option.value + used;
  *restLength = option.valueLength - uint32_t(used);
  return true;
}

namespace {

// The MODP primes, most significant digits first.
const char kModp1024[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
const char kModp1536[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA237327FFFFFFFFFFFFFFFF";
const char kModp2048[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AACAA68FFFFFFFFFFFFFFFF";

// The lengths are in bytes: 256 hex digits make the 128 bytes of the first prime. The last row
// must stay last, as its generator of -1 stops the search in findGroup.
const DiffieHellmanGroup kGroupTable[] = {
    {2, 2, kModp1024, 128, 16},
    {5, 2, kModp1536, 192, 32},
    {14, 2, kModp2048, 256, 48},
    {0, -1, nullptr, 0, 0},
};

}  // namespace

// The loop ends before it compares the closing row, so asking for group 0 gives null and not that
// row.
const DiffieHellmanGroup* findGroup(int32_t number) {
  for (const DiffieHellmanGroup* group = kGroupTable; group->generator > 0; ++group) {
    if (group->number == number) return group;
  }
  return nullptr;
}

// The length check counts everything in the buffer, so bytes already there would make it fail. It
// also catches a table row whose digits and length disagree.
bool primeOfGroup(const DiffieHellmanGroup& group, Data* prime) {
  return prime->appendFromHex(group.primeHex) && prime->length() == group.primeLength;
}

}  // namespace RTMFP
