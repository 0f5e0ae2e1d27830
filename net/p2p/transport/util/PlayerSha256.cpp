// The player's digest service; see PlayerSha256.h.
#include "net/p2p/transport/util/PlayerSha256.h"

#include <cstdint>

#include "net/p2p/transport/util/SHA256Context.h"

namespace RTMFPUtil {

bool PlayerSha256::sha256(const void* bytes, size_t count, uint8_t (&digest)[32]) {
  if (count > UINT32_MAX) return false;
  return sha256Digest(bytes, static_cast<uint32_t>(count), digest);
}

}  // namespace RTMFPUtil
