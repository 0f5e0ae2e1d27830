// The player's digest service over this library's SHA-256: the signed-library
// cache checks cached files with it. A platform player hands one to its
// CorePlayer through the seams.
#pragma once

#include "player/core/PlayerServices.h"

namespace RTMFPUtil {

class PlayerSha256 final : public player::PlayerDigests {
 public:
  // False for more than 4 GB at once (the digest's count is 32 bits).
  bool sha256(const void* bytes, size_t count, uint8_t (&digest)[32]) override;
};

}  // namespace RTMFPUtil
