// The private-bytes reading: the two private lines of a smaps_rollup text
// (and nothing from look-alike names or a cut text), and this process's own
// summary, which holds at least the pages the test itself dirties.
#include "classic/natives/PrivateBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace classic::test {
namespace {

TEST(PrivateBytesTest, TheRollupsPrivateLines) {
  const struct {
    const char* text;
    uint64_t bytes;
  } cases[] = {
      {"Rss:  900 kB\nPrivate_Clean:   12 kB\nPrivate_Dirty:  30 kB\nShared_Dirty: 5 kB\n", 42 * 1024},
      {"Private_Dirty: 7 kB\n", 7 * 1024},
      {"XPrivate_Clean: 99 kB\nPrivate_Clean: 1 kB\n", 1024},
      {"Private_Clean:", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(privateBytesOfRollup(c.text), c.bytes) << c.text;
}

TEST(PrivateBytesTest, ThisProcessCountsItsDirtyPages) {
  const uint64_t before = processPrivateBytes();
  ASSERT_GT(before, 0u);
  constexpr size_t kDirty = 32u << 20;
  std::unique_ptr<char[]> block(new char[kDirty]);
  std::memset(block.get(), 1, kDirty);
  EXPECT_GE(processPrivateBytes(), kDirty);
  EXPECT_EQ(block[kDirty - 1], 1);
}

}  // namespace
}  // namespace classic::test
