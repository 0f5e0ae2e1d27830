// PlayerDigests: the seam over the digests that the player's caches check
// files with.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstddef>
#include <cstdint>

namespace player {

// Digests that the player's caches check files with, made by the crypto
// layer above the player; the base makes none.
class PlayerDigests {
 public:
  virtual ~PlayerDigests() = default;
  // The SHA-256 of the bytes into digest; false when it cannot be made.
  virtual bool sha256(const void* /*bytes*/, size_t /*count*/, uint8_t (&/*digest*/)[32]) { return false; }
};

}  // namespace player
