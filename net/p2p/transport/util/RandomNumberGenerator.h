// Random numbers of the peer-to-peer library: unpredictable bytes for its
// cryptography from the kernel (`RandomNumberGenerator` over a
// `KernelRandomProvider`), and cheap pseudo-random numbers for data structures
// (`JunkyRandomSource`, the Park-Miller minimal standard generator).
//
// Invariant: key material only ever comes from the kernel. With no kernel
// source the generator reports false; it never fills a buffer from a weak
// generator and calls that success.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class IRandomNumberGenerator : public Object {
 public:
  // True when the buffer was filled.
  virtual bool getRandomBytes(void* buffer, uint32_t length) = 0;
};

class IRandomProvider : public Object {
 public:
  virtual bool fillRandom(void* buffer, uint32_t length) = 0;
  virtual bool isAvailable() = 0;
};

// Where the kernel provider takes its bytes from: the getrandom system call,
// then the first of two devices that opens. Tests replace both.
struct KernelRandomSources {
  using GetRandomFunction = ssize_t (*)(void* buffer, size_t length, unsigned flags);
  GetRandomFunction getRandom;  // null: devices only
  const char* devices[2];       // null entries are skipped
};

// getrandom(2), "/dev/urandom", "/dev/random".
KernelRandomSources systemRandomSources();

class KernelRandomProvider : public IRandomProvider {
 public:
  explicit KernelRandomProvider(const KernelRandomSources& sources = systemRandomSources());
  ~KernelRandomProvider() override;

  // The whole length or false; interrupted and short reads continue, a read
  // that fails or ends early reports false.
  bool fillRandom(void* buffer, uint32_t length) override;
  bool isAvailable() override { return m_useGetRandom || m_fd != -1; }

 private:
  KernelRandomSources::GetRandomFunction m_getRandom;
  bool m_useGetRandom = false;
  int m_fd = -1;
};

class RandomNumberGenerator : public IRandomNumberGenerator {
 public:
  // A kernel provider, kept only when it has a source.
  RandomNumberGenerator();
  // The given provider (retained), when it is available.
  explicit RandomNumberGenerator(IRandomProvider* provider);
  ~RandomNumberGenerator() override;

  bool getRandomBytes(void* buffer, uint32_t length) override;
  bool hasProvider() const { return m_provider != nullptr; }

 private:
  IRandomProvider* m_provider = nullptr;
};

// Park-Miller: state = state * 16807 mod (2^31 - 1). Seeds are folded into
// 1 ... 2^31 - 2, the range where the sequence never sticks at 0.
class JunkyRandomSource : public Object {
 public:
  // Seeded with the object's own address.
  JunkyRandomSource();

  void setSeed(uint32_t seed);
  uint32_t nextValue() {
    m_state = static_cast<uint32_t>(uint64_t(m_state) * kMultiplier % kModulus);
    return m_state;
  }
  static constexpr uint32_t maximumValue() { return kModulus; }

 private:
  static constexpr uint32_t kMultiplier = 16807;
  static constexpr uint32_t kModulus = 0x7FFFFFFF;
  uint32_t m_state = 1;
};

}  // namespace RTMFPUtil
