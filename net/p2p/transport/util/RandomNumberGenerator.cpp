// The kernel random provider and the generator that holds it.
//
// The choice of source is made once, at construction: getrandom when the
// call works on this kernel (a zero-length request answers 0), else the first
// device that opens read-only.
#include "net/p2p/transport/util/RandomNumberGenerator.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace RTMFPUtil {

// Settles on one kernel source per provider and loops over it until a request is filled, so a
// caller gets the whole length or false. `RandomNumberGenerator` holds one reference to a provider
// that reported a source, or null, and with null each request fails. `JunkyRandomSource` has no
// part in that path: it is plain arithmetic on its own state.
KernelRandomSources systemRandomSources() { return {::getrandom, {"/dev/urandom", "/dev/random"}}; }

KernelRandomProvider::KernelRandomProvider(const KernelRandomSources& sources)
    : m_getRandom(sources.getRandom) {
  char probe;
  if (m_getRandom && m_getRandom(&probe, 0, 0) == 0) {
    m_useGetRandom = true;
    return;
  }
  for (const char* path : sources.devices) {
    if (!path) continue;
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd != -1) return;
  }
}

KernelRandomProvider::~KernelRandomProvider() {
  if (m_fd != -1) ::close(m_fd);
}

bool KernelRandomProvider::fillRandom(void* buffer, uint32_t length) {
  if (!isAvailable()) return false;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  do {
    const ssize_t got =
        m_useGetRandom ? m_getRandom(out + done, length - done, 0) : ::read(m_fd, out + done, length - done);
    // `continue` jumps to the loop condition with `done` unchanged, so the same remainder is asked
    // for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got == 0 && length != 0)) return false;
    done += static_cast<uint32_t>(got);
  } while (done < length);
  return true;
}

RandomNumberGenerator::RandomNumberGenerator() {
  auto* kernel = new KernelRandomProvider();
  if (kernel->isAvailable()) {
    // No retain here: the reference from `new` is the one the destructor releases.
    m_provider = kernel;
  } else {
    kernel->release();
  }
}

RandomNumberGenerator::RandomNumberGenerator(IRandomProvider* provider) {
  if (provider && provider->isAvailable()) {
    provider->retain();
    m_provider = provider;
  }
}

RandomNumberGenerator::~RandomNumberGenerator() { releaseObject(m_provider); }

bool RandomNumberGenerator::getRandomBytes(void* buffer, uint32_t length) {
  return m_provider && m_provider->fillRandom(buffer, length);
}

JunkyRandomSource::JunkyRandomSource() {
  const auto address = reinterpret_cast<uintptr_t>(this);
  setSeed(static_cast<uint32_t>(address ^ address >> 32));
}

// Both 0 and 2^31 - 1 reduce to 0 and become 1; 2^31 + 4 becomes 5.
void JunkyRandomSource::setSeed(uint32_t seed) {
  m_state = seed % kModulus;
  if (m_state == 0) m_state = 1;
}

}  // namespace RTMFPUtil
