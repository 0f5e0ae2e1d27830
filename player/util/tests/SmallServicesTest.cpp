// The small services: random bytes from injected seeds against a python3
// model, the tick clock's arithmetic, the microsecond record, the volume
// test on a temporary folder, the no-op hooks, ZVClipboard and the fatal stop.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/alloc/SystemMemory.h"
#include "platform/threads/TimeServices.h"
#include "player/util/FatalStop.h"
#include "player/util/MountedVolumes.h"
#include "player/util/RandomBytes.h"
#include "player/util/SystemClipboard.h"
#include "player/util/TickClock.h"

namespace platform::test {
namespace {

using base::test::runToolLines;

// Runs the small services on inputs whose answers are known or can be worked out separately. The
// random generator gets its seeds from FixedSeeds, and its bytes, turned into hex, must equal what
// modelBytes has python3 compute for the same cases; the tick conversion is checked against
// python3 integers in the same way. The volume test builds its own folder tree and removes it at
// the end, and the remaining tests check return values, object state or the signal that ends the
// process.
class FixedSeeds : public RandomSeedSources {
 public:
  FixedSeeds(uint32_t microseconds, bool volumeReadable)
      : m_microseconds(microseconds), m_volume(volumeReadable) {}
  uint32_t microsecondsLow() const override { return m_microseconds; }
  bool rootVolumeSpace(uint64_t& blockSize, uint64_t& freeBlocks) const override {
    // Both values are filled in even when the call reports failure, so a generator that ignored
    // the result would differ from the model, which then seeds from the microseconds alone.
    blockSize = 4096;
    freeBlocks = 0x123456789;  // the product needs more than 32 bits
    return m_volume;
  }

 private:
  uint32_t m_microseconds;
  bool m_volume;
};

struct RandomCase {
  uint32_t microseconds;
  bool volume;
  int length;
};

// The generator written independently in python3: one line of hex a case.
std::vector<std::string> modelBytes(const std::vector<RandomCase>& cases) {
  std::string list;
  // Each case becomes a python tuple, such as (305419896,True,6), for the first one.
  for (const RandomCase& c : cases)
    list += "(" + std::to_string(c.microseconds) + "," + (c.volume ? "True" : "False") + "," +
            std::to_string(c.length) + "),";
  // Python integers do not wrap, so the model masks with M to imitate 32-bit arithmetic, and sar
  // restores the sign before shifting. Seed values are output first; once they run out, each new
  // value is derived from c, the last one output. The final value is cut to the wanted length.
  const std::string script =
      "M = 0xFFFFFFFF\n"
      "def sar(x, n): return ((x - (1 << 32) if x & 0x80000000 else x) >> n) & M\n"
      "def step(x): return ((x ^ (x << 13)) - sar(x, 21)) & M\n"
      "def noise(x):\n"
      "  x = step(x)\n"
      "  x = (x + ((x * (x * x * 15731 + 789221) + 1376312589) & 0x7FFFFFFF)) & M\n"
      "  return step(x)\n"
      "p = (4096 * 0x123456789) & M\n"
      "for t, volume, length in [" +
      list +
      "]:\n"
      "  values = [noise((p & 0xF0F0F0F0) | (t & 0x0F0F0F0F)), noise((p & 0x0F0F0F0F) | (t & 0xF0F0F0F0))]"
      " if volume else [noise(t)]\n"
      "  out = b''\n"
      "  while len(out) < length:\n"
      "    if len(values) == 0: values = [noise((c * 25173 + 13849) & M)]\n"
      "    c = values.pop(0)\n"
      "    out += c.to_bytes(4, 'little')\n"
      "  print(out[:length].hex())\n";
  // The script is passed inside double quotes, so its own strings must use single quotes.
  return runToolLines("python3 -c \"" + script + "\"");
}

std::string hex(const uint8_t* bytes, int length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

TEST(SmallServicesTest, RandomBytesFollowTheModel) {
  // The lengths are not multiples of 4, so the last value is always cut. Length 17 with a volume
  // takes five values, two from seeds and three derived; length 13 without one takes one seed and
  // three derived.
  const std::vector<RandomCase> cases = {
      {0x12345678, true, 6}, {0x12345678, false, 6}, {0xDEADBEEF, true, 17}, {7, false, 13}};
  const std::vector<std::string> expected = modelBytes(cases);
  // Guards the indexing of expected below when python3 gives fewer lines.
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const RandomCase& c = cases[i];
    uint8_t buffer[32] = {};
    EXPECT_TRUE(fillRandomBytes(buffer, c.length, FixedSeeds(c.microseconds, c.volume)));
    EXPECT_EQ(hex(buffer, c.length), expected[i]) << c.microseconds;
    EXPECT_EQ(buffer[c.length], 0);  // nothing past the length
  }
  // A zero or negative length succeeds and writes nothing.
  uint8_t untouched = 0xAA;
  EXPECT_TRUE(fillRandomBytes(&untouched, 0, FixedSeeds(1, true)));
  EXPECT_TRUE(fillRandomBytes(&untouched, -4));
  EXPECT_EQ(untouched, 0xAA);
  uint8_t secret[64] = {};
  EXPECT_TRUE(fillCryptoRandomBytes(secret, sizeof secret));
  // 64 bytes make 128 hex digits; random bytes that are all zero are too unlikely to matter.
  EXPECT_NE(hex(secret, 64), std::string(128, '0'));
}

TEST(SmallServicesTest, TickCountArithmetic) {
  // At 60 ticks a second, 16666666 ns gives 999999960 / 10^9 = 0 and 16666667 ns gives 1. The
  // largest input times 60 no longer fits in 64 bits, which python3 handles exactly.
  const uint64_t cases[] = {0, 16666666, 16666667, 1000000000, 123456789012345678ull, 0xFFFFFFFFFFFFFFFFull};
  std::string script = "for n in [";
  for (uint64_t n : cases) script += std::to_string(n) + ",";
  script += "]: print(n * 60 // 10**9 % 2**32)";
  const auto lines = runToolLines("python3 -c '" + script + "'");
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(std::to_string(tickCountFromNanoseconds(cases[i])), lines[i]) << cases[i];
  EXPECT_EQ(machTicksPerNanosecond(), 1.0);
  const uint32_t before = readTickCount();
  EXPECT_GE(readTickCount() - before, 0u);
}

TEST(SmallServicesTest, MicrosecondRecordIsLowWordFirst) {
  uint32_t record[2] = {};
  const uint64_t before = getMicroseconds();
  EXPECT_TRUE(readMicrosecondTimestamp(record));
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const uint64_t read = (uint64_t{record[1]} << 32) | record[0];
  EXPECT_GE(read, before);
  EXPECT_LE(read, getMicroseconds());
}

TEST(SmallServicesTest, MountedVolumes) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char folder[] = "/tmp/plumo_volumesXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = std::string(folder) + "/";
  ASSERT_EQ(mkdir((root + "Data").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + ".hidden").c_str(), 0700), 0);
  struct Case {
    std::string path;
    bool expected;
  };
  // None of these files exists: the answer depends on the folder named after the root. DATA
  // matches Data without regard to case, and a dot folder is refused although it is there.
  const Case cases[] = {
      {root + "Data/file.txt", true},   {root + "DATA/file.txt", true}, {root + ".hidden/file.txt", false},
      {root + "Other/file.txt", false}, {"/home/user/Data", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPathOnVolumeIn(root.c_str(), c.path.c_str()), c.expected) << c.path;
  EXPECT_FALSE(isPathOnVolumeIn("/no/such/folder/", "/no/such/folder/x"));
  EXPECT_FALSE(isMountedVolumePath("/Volumes/Data/file"));  // this host has no volumes folder
  // rmdir removes only empty folders, so the children go before their parent.
  rmdir((root + "Data").c_str());
  rmdir((root + ".hidden").c_str());
  rmdir(folder);
}

TEST(SmallServicesTest, HooksDoNothing) {
  int window = 0;
  EXPECT_EQ(openSystemClipboard(&window, 1), &window);
  EXPECT_EQ(closeSystemClipboard(&window), &window);
  char text[] = "x";
  EXPECT_EQ(setSystemClipboardText(text), text);
  EXPECT_EQ(getSystemClipboardText(), nullptr);
  EXPECT_FALSE(systemClipboardHasText());
  char* slot = static_cast<char*>(gc::systemNew(4));
  EXPECT_EQ(takeSystemClipboardText(&slot), nullptr);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(setSoftKeyboardVisible(5, true), 5);

  int owner = 0;
  ZVClipboard clipboard(&owner, 1);
  EXPECT_EQ(clipboard.owner(), &owner);
  EXPECT_EQ(clipboard.flag(), 1);
  EXPECT_TRUE(clipboard.alive());
  EXPECT_TRUE(clipboard.canReadContents());
  EXPECT_TRUE(clipboard.canWriteContents());
}

TEST(SmallServicesDeathTest, FatalStopAborts) {
  // The call runs in a child process, so the abort does not end the test run.
  EXPECT_EXIT(fatalStop(), ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace platform::test
