// The random byte sources (see the header).
#include "player/util/RandomBytes.h"

#include <sys/random.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/threads/TimeServices.h"
#include "player/util/NumericHelpers.h"

namespace platform {

namespace {

uint32_t noise(uint32_t x) { return static_cast<uint32_t>(player::integerNoise(static_cast<int32_t>(x))); }

}  // namespace

uint32_t RandomSeedSources::microsecondsLow() const { return static_cast<uint32_t>(getMicroseconds()); }

bool RandomSeedSources::rootVolumeSpace(uint64_t& blockSize, uint64_t& freeBlocks) const {
  struct statvfs volume {};
  if (statvfs("/", &volume) != 0) return false;
  blockSize = volume.f_frsize;
  freeBlocks = volume.f_bfree;
  return true;
}

bool fillRandomBytes(void* buffer, int32_t length) {
  return fillRandomBytes(buffer, length, RandomSeedSources());
}

bool fillRandomBytes(void* buffer, int32_t length, const RandomSeedSources& sources) {
  if (length <= 0) return true;
  const uint32_t t = sources.microsecondsLow();
  uint64_t blockSize = 0;
  uint64_t freeBlocks = 0;
  uint32_t value;
  uint32_t second = 0;
  bool secondWaits = false;
  if (sources.rootVolumeSpace(blockSize, freeBlocks)) {
    const uint32_t p = static_cast<uint32_t>(blockSize * freeBlocks);
    value = noise((p & 0xF0F0F0F0u) | (t & 0x0F0F0F0Fu));
    second = noise((p & 0x0F0F0F0Fu) | (t & 0xF0F0F0F0u));
    secondWaits = true;
  } else {
    value = noise(t);
  }
  auto* out = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < length; ++i) {
    const int shift = i % 4;
    if (i > 0 && shift == 0) {
      value = secondWaits ? second : noise(value * 25173u + 13849u);
      secondWaits = false;
    }
    out[i] = static_cast<uint8_t>(value >> (8 * shift));
  }
  return true;
}

bool fillCryptoRandomBytes(void* buffer, int32_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t filled = 0;
  while (filled < length) {
    const ssize_t n = getrandom(out + filled, static_cast<size_t>(length - filled), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<int32_t>(n);
  }
  return true;
}

}  // namespace platform
