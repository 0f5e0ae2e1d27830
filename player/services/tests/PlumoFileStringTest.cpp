// Paths: joins, splits, equality, copies, stale caches and the code page.
#include "player/services/PlumoFileString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gc/alloc/SystemMemory.h"

namespace player::test {
namespace {

// Checks the path type through its public calls, mostly by comparing the UTF-8 form after a
// change. Joins and splits run from tables of small paths, including empty ones and ones that
// already end in a separator. The later tests ask for a converted form before changing or copying
// a path, so a cache that outlived its text would show. The code-page test takes its expected
// bytes from a python3 process, so it needs that program on the machine.
TEST(PlumoFileStringTest, AppendPathNeverDoublesTheSeparator) {
  const struct {
    const char* base;
    const char* component;
    const char* expected;
  } cases[] = {{"", "a", "/a"}, {"x", "a", "x/a"}, {"x/", "a", "x/a"}, {"/", "b", "/b"}};
  for (const auto& c : cases) {
    PlumoFileString path(c.base);
    path.appendPathUtf8(c.component);
    EXPECT_STREQ(path.utf8(), c.expected) << c.base;
  }
}

TEST(PlumoFileStringTest, TrailingSeparatorRefusesZeroAndNegativeBytes) {
  for (char separator : {'\0', static_cast<char>(0x80)}) {
    PlumoFileString path("x");
    EXPECT_FALSE(path.ensureTrailingSeparator(separator));
    EXPECT_STREQ(path.utf8(), "x");
  }
  PlumoFileString empty;
  EXPECT_TRUE(empty.ensureTrailingSeparator('/'));
  EXPECT_STREQ(empty.utf8(), "/");
  EXPECT_FALSE(empty.ensureTrailingSeparator('/'));
}

TEST(PlumoFileStringTest, SplitLastTable) {
  // The last row finds no separator: path stays as it was and leaf still gets the whole text.
  const struct {
    const char* path;
    bool split;
    const char* before;
    const char* leaf;
  } cases[] = {
      {"/a/b", true, "/a", "b"}, {"/a", true, "", "a"}, {"a/", true, "a", ""}, {"a", false, "a", "a"}};
  for (const auto& c : cases) {
    PlumoFileString path(c.path);
    PlumoFileString leaf;
    EXPECT_EQ(PlumoFileString::splitLast(path, &leaf), c.split) << c.path;
    EXPECT_STREQ(path.utf8(), c.before) << c.path;
    EXPECT_STREQ(leaf.utf8(), c.leaf) << c.path;
    PlumoFileString again(c.path);
    EXPECT_EQ(PlumoFileString::splitLast(again, nullptr), c.split);
  }
}

TEST(PlumoFileStringTest, EqualityIsByteForByteOnTheUtf8Form) {
  PlumoFileString upper("A");
  PlumoFileString lower("a");
  EXPECT_FALSE(upper.equals(lower));
  PlumoFileString codePage;
  codePage.setCodePage("a");
  EXPECT_FALSE(codePage.isUtf8Primary());
  EXPECT_TRUE(codePage.equals(lower));
}

TEST(PlumoFileStringTest, CopiesAreDeepAndChangesDropStaleForms) {
  PlumoFileString path("/old");
  // Reading the UTF-16 form here fills the cache; if setUtf8 left it in place, the check after it
  // would see 'o' again.
  ASSERT_EQ(path.utf16()[1], u'o');
  PlumoFileString copy(path);
  path.setUtf8("/new");
  EXPECT_EQ(path.utf16()[1], u'n');
  EXPECT_EQ(copy.utf16()[1], u'o');
  EXPECT_STREQ(copy.utf8(), "/old");
  PlumoFileString& same = copy;  // an assignment to itself keeps the string
  copy = same;
  EXPECT_STREQ(copy.codePage(), "/old");
  // The path is its own argument: "/new" gains a separator and then the text it had before, giving
  // "/new//new" and not "/new//new/".
  path.appendPath(path);
  EXPECT_STREQ(path.utf8(), "/new//new");
}

TEST(PlumoFileStringTest, UnpairedUtf8GivesNoUtf16Form) {
  // 0xC3 opens a two-byte sequence that never continues, so strict decoding fails.
  PlumoFileString path("\xC3");
  EXPECT_EQ(path.utf16(), nullptr);
}

// The code page's bytes 0x80-0xFF against python3's Mac Roman codec, both ways.
TEST(PlumoFileStringTest, CodePagePathMatchesMacRoman) {
  // No byte from 0x80 up is '/', so the prefix holds the last separator and the split below falls
  // right after "/tmp".
  std::string bytes = "/tmp/";
  for (int c = 0x80; c <= 0xFF; ++c) bytes.push_back(static_cast<char>(c));
  FILE* pipe = popen(
      "python3 -c \"import sys; sys.stdout.buffer.write(b'/tmp/' + "
      "bytes(range(0x80, 0x100)).decode('mac_roman').encode())\"",
      "r");
  ASSERT_NE(pipe, nullptr);
  std::string expected;
  char buffer[512];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) expected.append(buffer, got);
  ASSERT_EQ(pclose(pipe), 0);

  PlumoFileString path;
  path.setCodePage(bytes.c_str());
  ASSERT_NE(path.utf8(), nullptr);
  EXPECT_EQ(std::string(path.utf8()), expected);
  // Built from UTF-8 alone, this path has no code-page form to return, so codePage() must convert.
  PlumoFileString fromUtf8(expected.c_str());
  EXPECT_EQ(std::string(fromUtf8.codePage()), bytes);
  PlumoFileString leaf;
  PlumoFileString::splitLast(path, &leaf);
  EXPECT_STREQ(path.codePage(), "/tmp");
  EXPECT_FALSE(leaf.isUtf8Primary());
}

}  // namespace
}  // namespace player::test
