// The network layer's SHA-256; see NetworkDigests.h.
#include "net/sockets/NetworkDigests.h"

#include "net/p2p/transport/util/SHA256Context.h"

namespace net {

bool computeSHA256(const void* bytes, size_t count, uint8_t (&digest)[32]) {
  if (count > UINT32_MAX) return false;
  return RTMFPUtil::sha256Digest(bytes, static_cast<uint32_t>(count), digest);
}

}  // namespace net
