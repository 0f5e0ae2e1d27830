// The file-manager helpers: text reads with byte-order marks, whole-file
// size checks, saturating conversions, open modes, space-checked writes,
// the "Logs" folder and link resolution.
#include "player/services/CoreFileManager.h"

#include <gtest/gtest.h>

#include "gc/alloc/SystemMemory.h"
#include "player/services/tests/MemoryFileManager.h"

namespace player::test {
namespace {

// Runs the file helpers against a MemoryFileManager, so sizes, free space, links and folders are
// set by the test and not by a disk. The file tests change the manager's public fields between
// calls, then check both the helper's result and what the manager recorded, such as map entries or
// the count of closed files. The conversion and open-mode tests need no manager and walk a table
// of values.
TEST(CoreFileManagerTest, ReadTextFileFollowsTheByteOrderMark) {
  // The UTF-16 rows give a length because their bytes hold zeros that would end a C string. In the
  // surrogate row 3D D8 00 DE reads as D83D DE00, which is U+1F600, four bytes in UTF-8.
  const struct {
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
      {std::string("\xFF\xFE\x41\x00", 4), "A"},
      {std::string("\xFE\xFF\x00\x41\x00\xE9", 6), "A\xC3\xA9"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD"},              // an unpaired one
      {"\x8A", "\xC3\xA4"},                                              // the code page
  };
  for (const auto& c : cases) {
    MemoryFileManager files;
    files.files["/f"] = c.bytes;
    PlumoFileString path("/f");
    char* text = readTextFile(files, path);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.expected);
    EXPECT_EQ(files.closed, 1);
    gc::systemDelete(text);
  }
}

TEST(CoreFileManagerTest, WholeFileReadsCheckTheSizeFirst) {
  MemoryFileManager files;
  files.files["/f"] = "abc";
  PlumoFileString path("/f");
  size_t length = 0;
  uint8_t* bytes = readWholeFile(files, path, length);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(bytes[3] | bytes[4], 0);
  gc::systemDelete(bytes);
  // Only the reported size changes; the content stays "abc". INT32_MAX is refused although it fits
  // an int32_t.
  for (int64_t size : {int64_t{1} << 32, int64_t{-2}, int64_t{INT32_MAX}}) {
    files.sizeOverride = size;
    EXPECT_EQ(readWholeFile(files, path, length), nullptr) << size;
  }
  files.sizeOverride = MemoryFileManager::kRealSize;
  char buffer[8];
  EXPECT_TRUE(readFileExactly(files, path, buffer, 3));
  EXPECT_FALSE(readFileExactly(files, path, buffer, 4));
  PlumoFileString missing("/none");
  EXPECT_EQ(readWholeFile(files, missing, length), nullptr);
  // One whole read, three refused sizes and two exact reads make six; the missing path never
  // opened a file.
  EXPECT_EQ(files.closed, 6);  // every open file closed, on the failures too
}

TEST(CoreFileManagerTest, SaturatingAndClampingConversions) {
  // The saturating form works to the unsigned 32-bit range and returns its bits: 0xFFFFFFFF comes
  // out as -1 unflagged, while 1 << 32 gives the same -1 flagged. The clamping form works to 0
  // through INT32_MAX.
  const struct {
    int64_t value;
    int32_t saturated;
    bool saturatedFlag;
    int32_t clamped;
    bool clampedFlag;
  } cases[] = {
      {int64_t{1} << 32, -1, true, INT32_MAX, true},
      {-1, 0, true, 0, true},
      {0xFFFFFFFFll, -1, false, INT32_MAX, true},
      {INT32_MAX, INT32_MAX, false, INT32_MAX, false},
      {7, 7, false, 7, false},
  };
  for (const auto& c : cases) {
    int32_t out = 123;
    EXPECT_EQ(int64ToInt32Saturated(c.value, out), c.saturatedFlag) << c.value;
    EXPECT_EQ(out, c.saturated) << c.value;
    EXPECT_EQ(int64ToInt32Clamped(c.value, out), c.clampedFlag) << c.value;
    EXPECT_EQ(out, c.clamped) << c.value;
  }
}

TEST(CoreFileManagerTest, OpenModes) {
  // 0x11, 0x5 and 0x101 each add one bit to the valid mode 1 and are refused, yet 0x93 also has
  // bit 0x10 and passes, so no single bit settles it.
  const struct {
    int32_t mode;
    bool valid;
  } cases[] = {{1, true},  {0x72, true},     {0x52, true},   {0x93, true}, {0x11, false},
               {0, false}, {0x4 | 1, false}, {0x101, false}, {3, true}};
  for (const auto& c : cases) EXPECT_EQ(isValidOpenMode(c.mode), c.valid) << c.mode;
}

TEST(CoreFileManagerTest, WritesNeedMoreThanOnePercentFree) {
  MemoryFileManager files;
  PlumoFileString path("/w");
  files.freeSpace = 10;  // exactly 1 % of 1000
  EXPECT_FALSE(writeFile(files, path, "x", 1, 1));
  EXPECT_EQ(files.files["/w"], "");
  // 10.5 of 1000 is 1.05 %, just over the limit.
  files.freeSpace = 10.5;
  EXPECT_TRUE(writeFile(files, path, "x", 1, 1));
  EXPECT_TRUE(writeFile(files, path, "y", 1, 0));
  EXPECT_EQ(files.files["/w"], "xy");
  std::unique_ptr<IPlumoFileReadWriteTemp> temp(new MemoryFileManager::File(files, path, true));
  files.freeSpace = 1;
  EXPECT_FALSE(temp->write("z", 1));
}

TEST(CoreFileManagerTest, LogFilesGoUnderTheDataFolder) {
  MemoryFileManager files;
  EXPECT_TRUE(writeLogFile(files, "a.txt", "line", 0));
  EXPECT_EQ(files.files["/data/Logs/a.txt"], "line");
  EXPECT_TRUE(files.folders.count("/data/Logs"));
  EXPECT_TRUE(writeLogFile(files, "b.txt", "", 0));
  // count is used because operator[] would create the entry being tested for.
  EXPECT_FALSE(files.files.count("/data/Logs/b.txt"));
  EXPECT_TRUE(writeLogFile(files, "b.txt", "", 1));
  EXPECT_TRUE(files.files.count("/data/Logs/b.txt"));
  files.dataFolder.clear();
  EXPECT_FALSE(writeLogFile(files, "c.txt", "x", 1));
}

TEST(CoreFileManagerTest, ResolveLinksStopsAtAFixedPointOrThirtyRounds) {
  MemoryFileManager files;
  files.links["/a"] = "/b";
  files.links["/b"] = "/c";
  PlumoFileString path("/a");
  EXPECT_TRUE(resolveLinks(files, path));
  EXPECT_STREQ(path.utf8(), "/c");
  // The links now form a ring, so path, which starts at "/c", never settles.
  files.links["/c"] = "/a";
  EXPECT_FALSE(resolveLinks(files, path));

  PlumoFileString nested("/x/y");
  EXPECT_TRUE(createParentFolder(files, nested));
  EXPECT_TRUE(files.folders.count("/x"));
  PlumoFileString bare("y");
  EXPECT_FALSE(createParentFolder(files, bare));
}

}  // namespace
}  // namespace player::test
