// Open files: positions, gaps, seeks, truncation, temporary files and
// writes past 4 GB.
#include "services/files/FILEWrapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "services/files/tests/TestContainer.h"

namespace services::test {
namespace {

class FILEWrapperTest : public ::testing::Test {
 protected:
  TestContainer m_box;
  ZVFileManager& files() { return m_box.files; }
};

TEST_F(FILEWrapperTest, AWriteAfterAGapLeavesZeros) {
  const std::string name = m_box.write("hundred", std::string(100, 'x'));
  player::PlumoFileString path(name.c_str());
  std::unique_ptr<player::PlumoFileBase> file(files().openNonFolder(path, kOpenRead | kOpenWrite));
  ASSERT_TRUE(file);
  uint64_t position = 0;
  ASSERT_TRUE(file->seek(10, 2, position));
  EXPECT_EQ(position, 110u);
  ASSERT_TRUE(file->write("!", 1));
  int64_t size = 0;
  ASSERT_TRUE(file->size(size));
  EXPECT_EQ(size, 111);
  EXPECT_EQ(m_box.read(name), std::string(100, 'x') + std::string(10, '\0') + "!");
}

// Another writer's growth and shortening show in the size and in seeks from
// the end of a file already open.
TEST_F(FILEWrapperTest, SizeAndEndFollowOtherWriters) {
  const std::string name = m_box.write("shared", "abcd");
  player::PlumoFileString path(name.c_str());
  std::unique_ptr<player::PlumoFileBase> file(files().openNonFolder(path, kOpenRead | kOpenWrite));
  ASSERT_TRUE(file);
  m_box.writeAt(name, "abcdefgh");
  int64_t size = 0;
  ASSERT_TRUE(file->size(size));
  EXPECT_EQ(size, 8);
  m_box.writeAt(name, "ab");
  uint64_t position = 0;
  ASSERT_TRUE(file->seek(0, 2, position));
  EXPECT_EQ(position, 2u);
  ASSERT_TRUE(file->write("!", 1));
  EXPECT_EQ(m_box.read(name), "ab!");
}

TEST_F(FILEWrapperTest, SeeksAndReads) {
  const std::string name = m_box.write("hundred", std::string(100, 'y'));
  player::PlumoFileString path(name.c_str());
  std::unique_ptr<player::IPlumoFileReadWriteTemp> file(files().openForRead(path));
  ASSERT_TRUE(file);
  const struct {
    int64_t offset;
    int32_t whence;
    bool ok;
    uint64_t position;  // afterwards
  } cases[] = {
      {-10, 2, true, 90},        // from the size
      {5, 0, true, 95},          // from the position
      {7, 1, true, 7},           // from 0
      {-8, 1, false, 7},         // before 0: refused, the position stays
      {INT64_MAX, 2, false, 7},  // past the largest offset
      {INT64_MAX, 1, true, static_cast<uint64_t>(INT64_MAX)},
      {1, 0, false, static_cast<uint64_t>(INT64_MAX)},
      {100, 1, true, 100},  // the end
  };
  for (const auto& c : cases) {
    uint64_t position = 0;
    EXPECT_EQ(file->seek(c.offset, c.whence, position), c.ok) << c.offset << " " << c.whence;
    ASSERT_TRUE(file->getPosition(position));
    EXPECT_EQ(position, c.position) << c.offset << " " << c.whence;
  }
  char buffer[16];
  size_t count = 99;
  EXPECT_TRUE(file->read(buffer, sizeof buffer, count));
  EXPECT_EQ(count, 0u);  // at the end
  uint64_t position = 0;
  file->seek(-4, 2, position);
  EXPECT_TRUE(file->read(buffer, sizeof buffer, count));
  EXPECT_EQ(count, 4u);
  file->getPosition(position);
  EXPECT_EQ(position, 100u);
  EXPECT_FALSE(file->write("z", 1));  // opened for reading only
}

TEST_F(FILEWrapperTest, TruncateCutsAndExtendsAtThePosition) {
  const std::string name = m_box.write("ten", "0123456789");
  player::PlumoFileString path(name.c_str());
  std::unique_ptr<player::PlumoFileBase> file(files().openNonFolder(path, kOpenRead | kOpenWrite));
  ASSERT_TRUE(file);
  int64_t size = 0;
  for (const auto& [to, expected] : {std::pair{4, "0123"}, {6, "0123\0\0"}}) {
    uint64_t position = 0;
    file->seek(to, 1, position);
    ASSERT_TRUE(file->truncate());
    file->size(size);
    EXPECT_EQ(size, to);
    EXPECT_EQ(m_box.read(name), std::string(expected, to));
  }
}

TEST_F(FILEWrapperTest, AppendsGoToTheEndAndReportFailures) {
  const std::string name = m_box.write("log", "ab");
  player::PlumoFileString path(name.c_str());
  {
    std::unique_ptr<player::IPlumoFileAppendOnly> file(files().openForWrite(path, 0));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->append("cd", 2));
  }
  EXPECT_EQ(m_box.read(name), "abcd");
  // An append that cannot reach the file answers false.
  std::unique_ptr<player::PlumoFileBase> readOnly(files().openNonFolder(path, kOpenRead));
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->append("x", 1));
  EXPECT_EQ(m_box.read(name), "abcd");
}

// A temporary file is made in the temporary folder and its name removed at
// once: it is used through its descriptor alone, so no other file can take
// its place by name, and nothing is left when it is closed.
TEST_F(FILEWrapperTest, ATemporaryFileHasNoNameWhileItIsUsed) {
  player::PlumoFileString ignored;
  player::IPlumoFileReadWriteTemp* file = files().openTempFile(ignored);
  ASSERT_NE(file, nullptr);
  const std::string name = file->getPath()->utf8();
  EXPECT_EQ(name.rfind(m_box.root + "/tmp/temp.", 0), 0u) << name;
  struct stat status;
  EXPECT_NE(stat(name.c_str(), &status), 0) << "the name is gone while the file is open";
  EXPECT_TRUE(file->write("data", 4));
  uint64_t position = 0;
  ASSERT_TRUE(file->seek(0, 1, position));  // from the start
  char back[4] = {};
  size_t got = 0;
  ASSERT_TRUE(file->read(back, 4, got));
  EXPECT_EQ(std::string(back, got), "data");
  delete file;
  EXPECT_TRUE(std::filesystem::is_empty(m_box.root + "/tmp"));
}

TEST_F(FILEWrapperTest, WritesPastFourGigabytesInASparseFile) {
  const std::string name = m_box.write("sparse", "");
  player::PlumoFileString path(name.c_str());
  std::unique_ptr<player::PlumoFileBase> file(files().openNonFolder(path, kOpenRead | kOpenWrite));
  ASSERT_TRUE(file);
  const uint64_t far = (uint64_t{1} << 32) + 17;
  uint64_t position = 0;
  ASSERT_TRUE(file->seek(static_cast<int64_t>(far), 1, position));
  ASSERT_TRUE(file->write("tail", 4));
  int64_t size = 0;
  file->size(size);
  EXPECT_EQ(static_cast<uint64_t>(size), far + 4);
  file->getPosition(position);
  EXPECT_EQ(position, far + 4);
  char buffer[8] = {};
  size_t count = 0;
  file->seek(-6, 2, position);
  ASSERT_TRUE(file->read(buffer, sizeof buffer, count));
  EXPECT_EQ(std::string(buffer, count), std::string("\0\0tail", 6));
  struct stat status;
  ASSERT_EQ(stat(name.c_str(), &status), 0);
  EXPECT_LT(status.st_blocks * 512, int64_t{1} << 20);  // a hole, not 4 GB of data
}

}  // namespace
}  // namespace services::test
