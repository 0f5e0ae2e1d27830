// The SHA-256 of the network layer: `computeSHA256`, the one call that
// turns bytes into their digest (over net/p2p's sha256Digest on libcrypto),
// and `PlayerSha256`, the player's digest service made of it, which a
// platform player hands its CorePlayer through the seams (the signed-library
// cache checks cached files with it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/core/PlayerDigests.h"

namespace net {

// The digest of the bytes; false for more than 4 GB at once (the digest's
// count is 32 bits) or a failure of the hash.
bool computeSHA256(const void* bytes, size_t count, uint8_t (&digest)[32]);

class PlayerSha256 final : public player::PlayerDigests {
 public:
  bool sha256(const void* bytes, size_t count, uint8_t (&digest)[32]) override {
    return computeSHA256(bytes, count, digest);
  }
};

}  // namespace net
