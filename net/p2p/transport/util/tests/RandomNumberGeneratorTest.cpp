// Random numbers: which kernel source the provider takes (with fake devices
// and a failing getrandom stand-in), that no source means no bytes, and the
// Park-Miller sequence of the data-structure source.
#include "net/p2p/transport/util/RandomNumberGenerator.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

// Fails the way a kernel without this system call does, which must send the provider on to the
// device files.
ssize_t failingGetRandom(void*, size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}
// The fill byte is not a capital letter, so these bytes can't be mistaken for those of the fake
// device.
ssize_t patternGetRandom(void* buffer, size_t length, unsigned) {
  std::memset(buffer, 0x5C, length);
  return static_cast<ssize_t>(length);
}

// A file standing in for a random device, holding a known pattern.
class FakeDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp writes the final name over the X characters, so this has to be a writable array and
    // not a string literal.
    char name[] = "/tmp/p2p_random_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_NE(fd, -1);
    // The letters run from A to Z and repeat, so the bytes read show the file position: the first
    // eight are ABCDEFGH, the next eight IJKLMNOP.
    for (int i = 0; i < 64; ++i) pattern.push_back(char('A' + i % 26));
    ASSERT_EQ(write(fd, pattern.data(), pattern.size()), ssize_t(pattern.size()));
    close(fd);
    readable = name;
  }
  void TearDown() override { unlink(readable.c_str()); }
  std::string pattern;
  std::string readable;
  const char* missing = "/nonexistent/p2p-random";
};

TEST_F(FakeDevices, ProviderTakesTheFirstWorkingSource) {
  // The sources are tried in order: getrandom, then the first device, then the second. A null
  // function counts as absent, and with nothing left the provider must report itself unavailable.
  struct Row {
    KernelRandomSources::GetRandomFunction getRandom;
    bool firstMissing;
    bool secondMissing;
    char expect;  // 'g' getrandom, 'd' the readable device, 0 none
  } rows[] = {
      {patternGetRandom, true, true, 'g'},  {failingGetRandom, true, false, 'd'},
      {failingGetRandom, false, true, 'd'}, {nullptr, true, false, 'd'},
      {failingGetRandom, true, true, 0},    {nullptr, true, true, 0},
  };
  for (const Row& row : rows) {
    KernelRandomSources sources{
        row.getRandom,
        {row.firstMissing ? missing : readable.c_str(), row.secondMissing ? missing : readable.c_str()}};
    auto* provider = new KernelRandomProvider(sources);
    char buffer[8] = {};
    EXPECT_EQ(provider->isAvailable(), row.expect != 0);
    EXPECT_EQ(provider->fillRandom(buffer, 8), row.expect != 0);
    if (row.expect == 'g') {
      EXPECT_EQ(std::string(buffer, 8), std::string(8, '\x5C'));
    }
    if (row.expect == 'd') {
      EXPECT_EQ(std::string(buffer, 8), pattern.substr(0, 8));
    }
    RandomNumberGenerator generator(provider);
    // Clears the bytes of the first fill, so a match below can only come from the generator.
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(generator.getRandomBytes(buffer, 8), row.expect != 0) << "no source, no key material";
    if (row.expect == 'd') {
      // The generator draws on the same provider, whose device stays open and reads on: bytes 0 to
      // 7 went to the direct call, so 8 to 15 come next.
      EXPECT_EQ(std::string(buffer, 8), pattern.substr(8, 8));
    }
    provider->release();
  }
}

TEST_F(FakeDevices, ReadsReportWholeLengthsOnly) {
  auto* provider = new KernelRandomProvider({nullptr, {readable.c_str(), nullptr}});
  char buffer[100];
  EXPECT_TRUE(provider->fillRandom(buffer, 0)) << "a zero-length read succeeds";
  EXPECT_TRUE(provider->fillRandom(buffer, 60));
  // Of the 64 bytes in the file 60 are used up. A short read must count as failure, or the caller
  // would take a partly filled buffer for random data.
  EXPECT_FALSE(provider->fillRandom(buffer, 10)) << "the file ends after 4 more bytes";
  provider->release();
}

TEST(RandomNumberGeneratorTest, SystemSourceFillsBuffers) {
  RandomNumberGenerator generator;
  ASSERT_TRUE(generator.hasProvider());
  uint8_t a[32] = {}, b[32] = {};
  ASSERT_TRUE(generator.getRandomBytes(a, sizeof a));
  ASSERT_TRUE(generator.getRandomBytes(b, sizeof b));
  // Two equal draws of 32 bytes would happen by chance about once in 2^256 runs, so equality means
  // that the source repeats itself or wrote nothing.
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(JunkyRandomSourceTest, ParkMillerSequenceAndSeeds) {
  JunkyRandomSource source;
  source.setSeed(1);
  // Each value is the one before times 16807, modulo 2^31 - 1. From seed 1 the second is 16807
  // squared, still below the modulus; the third is the first to be reduced.
  EXPECT_EQ(source.nextValue(), 16807u);
  EXPECT_EQ(source.nextValue(), 282475249u);
  EXPECT_EQ(source.nextValue(), 1622650073u);
  // This is the modulus itself, one more than the largest value that nextValue can return.
  EXPECT_EQ(JunkyRandomSource::maximumValue(), 2147483647u);
  // Seeds outside 1 ... 2^31 - 2 are folded into it and never stick at 0.
  for (uint32_t seed : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u}) {
    // 0 and 0x7FFFFFFF are both 0 modulo 2^31 - 1, and a state of 0 would yield 0 for ever, since
    // multiplying never leaves it.
    source.setSeed(seed);
    for (int i = 0; i < 100; ++i) {
      const uint32_t v = source.nextValue();
      ASSERT_GE(v, 1u) << seed;
      ASSERT_LE(v, 0x7FFFFFFEu) << seed;
    }
  }
  JunkyRandomSource addressSeeded;
  const uint32_t v = addressSeeded.nextValue();
  // No seed was set, so the exact value is unknown and only its range can be checked.
  EXPECT_TRUE(v >= 1 && v <= 0x7FFFFFFEu);
}

}  // namespace
}  // namespace RTMFPUtil::test
