// Random bytes. fillRandomBytes is the player's cheap pseudo-random source,
// seeded from the microsecond clock and the root volume's free space and
// stretched with integerNoise; it is predictable, so anything secret (salts,
// crypto random strings) uses fillCryptoRandomBytes, which reads the
// kernel's generator.
//
// Invariant: fillRandomBytes is a pure function of its two seed readings,
// which tests inject through RandomSeedSources.
#pragma once

#include <cstdint>

namespace platform {

// The two readings that seed fillRandomBytes; the base reads the host.
class RandomSeedSources {
 public:
  virtual ~RandomSeedSources() = default;
  // The low 32 bits of the microsecond clock.
  virtual uint32_t microsecondsLow() const;
  // Block size and free blocks of the root file system; false when unreadable.
  virtual bool rootVolumeSpace(uint64_t& blockSize, uint64_t& freeBlocks) const;
};

// Fills `length` bytes (none for 0 or less); always true.
bool fillRandomBytes(void* buffer, int32_t length);
bool fillRandomBytes(void* buffer, int32_t length, const RandomSeedSources& sources);
// Fills `length` bytes from getrandom(); false when the kernel gives none.
bool fillCryptoRandomBytes(void* buffer, int32_t length);

}  // namespace platform
