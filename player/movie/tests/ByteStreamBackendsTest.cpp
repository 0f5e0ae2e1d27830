// The byte-stream backends against a plain model: random read, write and
// seek sequences on MemIO, TempFileIO and ReadFileIO equal a std::vector
// with the backend's own rules (a MemIO write ends the data and its seeks
// clamp; a file keeps the bytes after a write and seeks past its end); the
// block-boundary cases of the memory backend; the saved reading position,
// also across a writer thread; failed opens and the temporary file's
// removal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "player/movie/FileIO.h"
#include "player/movie/MemIO.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace player {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int64_t kChunk = MemIO::kChunkSize;

using test::ScratchFolder;

std::string writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  test::writeBytes(path.string(), bytes);
  return path.string();
}

Bytes pattern(size_t n, uint32_t seed) {
  // A multiplicative hash of the index: cheap, and no two nearby pieces alike.
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t((uint32_t(i) * 2654435761u + seed * 40503u) >> 13);
  return bytes;
}

// --- The memory backend's edge cases ---

struct MemIOFixture {
  explicit MemIOFixture(size_t size) {
    io.open();
    data = pattern(size, 7);
    if (!data.empty()) {
      EXPECT_TRUE(io.write(data.data(), uint32_t(data.size())));
    }
  }
  int64_t seek(int64_t offset, int32_t whence) {
    int64_t at = -2;
    EXPECT_TRUE(io.seek(offset, whence, at));
    return at;
  }
  Bytes read(uint32_t count) {
    Bytes out(count);
    uint32_t got = 12345;
    EXPECT_TRUE(io.read(out.data(), count, got));
    out.resize(got);
    return out;
  }
  int64_t position() {
    int64_t at = -2;
    EXPECT_TRUE(io.tell(at));
    return at;
  }
  MemIO io;
  Bytes data;
};

TEST(MemIOTest, ReadsCrossBlocksAndStopAtTheEnd) {
  MemIOFixture f(2 * kChunk + 100);
  // 44 bytes of the first block and 56 of the second.
  f.seek(kChunk - 44, BaseIO::kSeekStart);
  EXPECT_EQ(f.read(100), Bytes(f.data.begin() + kChunk - 44, f.data.begin() + kChunk + 56));
  // 50 bytes before the end: 50 come, the cursor stays at the size.
  f.seek(-50, BaseIO::kSeekEnd);
  EXPECT_EQ(f.read(100), Bytes(f.data.end() - 50, f.data.end()));
  EXPECT_EQ(f.position(), int64_t(f.data.size()));
  EXPECT_TRUE(f.read(10).empty());
  // A read of nothing leaves the cursor.
  f.seek(5, BaseIO::kSeekStart);
  EXPECT_TRUE(f.read(0).empty());
  EXPECT_EQ(f.position(), 5);
  // One read over three blocks.
  f.seek(10, BaseIO::kSeekStart);
  EXPECT_EQ(f.read(uint32_t(2 * kChunk + 50)), Bytes(f.data.begin() + 10, f.data.begin() + 2 * kChunk + 60));
}

TEST(MemIOTest, SeeksClampToTheData) {
  MemIOFixture f(10);
  struct Row {
    int64_t offset;
    int32_t whence;
    int64_t expected;
  };
  // Targets wrap in 64 bits (INT64_MAX past the end is below 0) and
  // land between 0 and the size.
  const Row rows[] = {{1000, BaseIO::kSeekStart, 10},
                      {0, BaseIO::kSeekEnd, 10},
                      {4, BaseIO::kSeekStart, 4},
                      {3, BaseIO::kSeekCurrent, 7},
                      {77, 5, 7},
                      {-3, BaseIO::kSeekEnd, 7},
                      {-100, BaseIO::kSeekCurrent, 0},
                      {-1, BaseIO::kSeekStart, 0},
                      {INT64_MAX, BaseIO::kSeekEnd, 0},
                      {INT64_MIN, BaseIO::kSeekEnd, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.offset << " from " << row.whence);
    EXPECT_EQ(f.seek(row.offset, row.whence), row.expected);
  }
}

TEST(MemIOTest, BlocksAreAllocatedWhenAWriteFirstTouchesThem) {
  struct Row {
    int64_t size;
    int32_t chunks;
  };
  for (const Row& row : {Row{0, 0}, Row{1, 1}, Row{kChunk, 1}, Row{kChunk + 1, 2}, Row{3 * kChunk, 3}}) {
    SCOPED_TRACE(row.size);
    MemIOFixture f(size_t(row.size));
    EXPECT_EQ(f.io.chunkCount(), row.chunks);
    int64_t size = -1;
    EXPECT_TRUE(f.io.getSize(size));
    EXPECT_EQ(size, row.size);
  }
}

TEST(MemIOTest, AWriteEndsTheData) {
  MemIOFixture f(100);
  f.seek(5, BaseIO::kSeekStart);
  const Bytes ten(10, 0xAB);
  EXPECT_TRUE(f.io.write(ten.data(), 10));
  int64_t size = -1;
  EXPECT_TRUE(f.io.getSize(size));
  EXPECT_EQ(size, 15);
  // The block the dropped bytes lay in stays and is written over again.
  f.seek(0, BaseIO::kSeekStart);
  Bytes expected(f.data.begin(), f.data.begin() + 5);
  expected.insert(expected.end(), ten.begin(), ten.end());
  EXPECT_EQ(f.read(100), expected);
}

// --- Random sequences against the model ---

// The model of one backend: its bytes, its cursor and its rules.
struct Model {
  bool memory = true;  // writes end the data, seeks clamp to [0, size]
  bool writable = true;
  Bytes bytes;
  int64_t position = 0;

  bool seek(int64_t offset, int32_t whence, int64_t& at) {
    const int64_t size = int64_t(bytes.size());
    int64_t target = position;
    if (whence == BaseIO::kSeekStart) target = offset;
    else if (whence == BaseIO::kSeekEnd) target = size + offset;
    else if (whence == BaseIO::kSeekCurrent) target = position + offset;
    else if (!memory) target = position + offset;  // the file's seek: any other origin is the position
    if (memory) target = std::clamp<int64_t>(target, 0, size);
    else if (target < 0) return false;
    position = at = target;
    return true;
  }
  Bytes read(uint32_t count) {
    const int64_t size = int64_t(bytes.size());
    if (position >= size) return {};
    const int64_t n = std::min<int64_t>(count, size - position);
    Bytes out(bytes.begin() + position, bytes.begin() + position + n);
    position += n;
    return out;
  }
  bool write(const Bytes& data) {
    if (!writable) return false;
    if (data.empty()) return true;
    const size_t end = size_t(position) + data.size();
    if (memory) bytes.resize(end);
    else if (bytes.size() < end) bytes.resize(end, 0);
    std::copy(data.begin(), data.end(), bytes.begin() + position);
    position = int64_t(end);
    return true;
  }
};

// A length near a block boundary about half of the time.
uint32_t randomLength(std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      return random() % 16;
    case 1:
      return uint32_t(kChunk - 8 + random() % 16);
    case 2:
      return random() % 4000;
    default:
      return random() % uint32_t(kChunk + 1);
  }
}

void runRandomSequence(BaseIO& io, Model& model, uint32_t seed, int steps) {
  std::mt19937 random(seed);
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
    const uint32_t op = random() % 10;
    if (op < 3) {
      const Bytes data = pattern(randomLength(random), random());
      ASSERT_EQ(io.write(data.data(), uint32_t(data.size())), model.write(data));
    } else if (op < 6) {
      const uint32_t count = randomLength(random);
      Bytes out(count);
      uint32_t got = 0;
      ASSERT_TRUE(io.read(out.data(), count, got));
      out.resize(got);
      ASSERT_EQ(out, model.read(count));
    } else if (op < 9) {
      const int32_t whence = int32_t(random() % 4);  // 3 is no origin
      const int64_t size = int64_t(model.bytes.size());
      const int64_t offsets[] = {0,
                                 int64_t(random() % 1000),
                                 -int64_t(random() % 1000),
                                 int64_t(random() % uint32_t(size + 1)) - size / 2,
                                 kChunk,
                                 -kChunk};
      const int64_t offset = offsets[random() % 6];
      int64_t at = -2, expectedAt = -2;
      const bool expected = model.seek(offset, whence, expectedAt);
      ASSERT_EQ(io.seek(offset, whence, at), expected) << offset << " from " << whence;
      if (expected) {
        ASSERT_EQ(at, expectedAt);
      }
    } else {
      int64_t at = -2, size = -2;
      ASSERT_TRUE(io.tell(at));
      ASSERT_EQ(at, model.position);
      ASSERT_TRUE(io.getSize(size));
      ASSERT_EQ(size, int64_t(model.bytes.size()));
    }
  }
}

TEST(ByteStreamBackendsTest, RandomSequencesEqualTheModel) {
  ScratchFolder folder("plumo_bytestream_");
  test::StreamTestFiles files(folder.path.string());
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    {
      MemIO io;
      ASSERT_TRUE(io.open());
      Model model;
      runRandomSequence(io, model, seed, 300);
    }
    {
      TempFileIO io(files);
      ASSERT_TRUE(io.open());
      Model model;
      model.memory = false;
      runRandomSequence(io, model, seed, 300);
    }
    {
      Model model;
      model.memory = false;
      model.writable = false;
      model.bytes = pattern(3 * kChunk + 17, seed);
      PlumoFileString path(writeFile(folder.path / "read.bin", model.bytes).c_str());
      ReadFileIO io(path, files);
      ASSERT_TRUE(io.open());
      runRandomSequence(io, model, seed, 300);
    }
  }
}

// --- The saved reading position ---

TEST(ByteStreamBackendsTest, TheReaderKeepsItsPositionAcrossAnAppend) {
  MemIO io;
  io.open();
  const Bytes data = pattern(100, 3);
  io.lock(false);
  io.write(data.data(), 100);
  io.seekTo(0, BaseIO::kSeekStart);
  io.unlock(false);
  EXPECT_EQ(io.savedPosition(), -1);
  // A first restoring lock records the cursor.
  io.lock(true);
  EXPECT_EQ(io.savedPosition(), 0);
  io.seekTo(40, BaseIO::kSeekStart);
  io.unlock(true);
  EXPECT_EQ(io.savedPosition(), 40);
  // The appender moves the cursor to the end and writes.
  io.lock(false);
  io.seekTo(0, BaseIO::kSeekEnd);
  io.write(data.data(), 100);
  io.unlock(false);
  io.lock(true);
  int64_t at = -1;
  io.tell(at);
  EXPECT_EQ(at, 40);
  io.unlock(false);
  EXPECT_EQ(io.savedPosition(), 40);
}

// One thread appends numbered bytes in random pieces while another reads
// them in its own locked sections: the reader sees every byte once, in order.
void readWhileAppending(BaseIO& io) {
  constexpr size_t kTotal = 3 * kChunk + 999;
  // The reader's place is set before the writer runs: a first restoring
  // lock would take whatever the cursor is then.
  io.lock(false);
  io.seekTo(0, BaseIO::kSeekStart);
  io.unlock(true);
  std::atomic<bool> writerDone{false};
  std::thread writer([&] {
    std::mt19937 random(11);
    for (size_t at = 0; at < kTotal;) {
      const size_t n = std::min<size_t>(kTotal - at, 1 + random() % 20000);
      Bytes piece(n);
      for (size_t i = 0; i < n; ++i) piece[i] = uint8_t((at + i) % 251);
      io.lock(false);
      const bool written = io.seekTo(0, BaseIO::kSeekEnd) && io.write(piece.data(), uint32_t(n));
      io.unlock(false);
      if (!written) break;
      at += n;
    }
    writerDone = true;
  });
  size_t read = 0;
  std::mt19937 random(12);
  while (read < kTotal) {
    const bool finished = writerDone;
    io.lock(true);
    Bytes out(1 + random() % 30000);
    uint32_t got = 0;
    EXPECT_TRUE(io.read(out.data(), uint32_t(out.size()), got));
    io.unlock(true);
    const auto wrong = std::find_if(out.begin(), out.begin() + got,
                                    [i = read](uint8_t b) mutable { return b != uint8_t(i++ % 251); });
    EXPECT_EQ(size_t(wrong - out.begin()), size_t(got)) << "at " << read;
    if (wrong != out.begin() + got) break;
    read += got;
    if (got == 0 && finished) break;
  }
  writer.join();
  EXPECT_EQ(read, kTotal);
  EXPECT_EQ(io.savedPosition(), int64_t(kTotal));
}

TEST(ByteStreamBackendsTest, SavedPositionsHoldAcrossAWriterThread) {
  {
    SCOPED_TRACE("memory");
    MemIO io;
    io.open();
    readWhileAppending(io);
  }
  {
    SCOPED_TRACE("temporary file");
    ScratchFolder folder("plumo_bytestream_");
    test::StreamTestFiles files(folder.path.string());
    TempFileIO io(files);
    ASSERT_TRUE(io.open());
    readWhileAppending(io);
  }
}

// --- Failed opens and the files' lifetimes ---

void expectNoFile(BaseIO& io) {
  EXPECT_FALSE(io.isOpen());
  int64_t at = 7;
  EXPECT_FALSE(io.seek(3, BaseIO::kSeekStart, at));
  EXPECT_EQ(at, -1);
  uint8_t buffer[4];
  uint32_t got = 7;
  EXPECT_FALSE(io.read(buffer, 4, got));
  EXPECT_EQ(got, 0u);
  EXPECT_FALSE(io.write(buffer, 4));
  at = 7;
  EXPECT_FALSE(io.tell(at));
  EXPECT_EQ(at, -1);
  at = 7;
  EXPECT_FALSE(io.getSize(at));
  EXPECT_EQ(at, 0);
}

TEST(ByteStreamBackendsTest, FileBackendsWithoutAFileAnswerFailure) {
  ScratchFolder folder("plumo_bytestream_");
  test::StreamTestFiles files(folder.path.string());
  PlumoFileString missing((folder.path / "missing.flv").string().c_str());
  ReadFileIO reader(missing, files);
  expectNoFile(reader);
  EXPECT_FALSE(reader.open());
  expectNoFile(reader);
  files.refuseTempFiles = true;
  TempFileIO temporary(files);
  EXPECT_FALSE(temporary.open());
  expectNoFile(temporary);
}

TEST(ByteStreamBackendsTest, ATemporaryFileGoesWithItsBackendAndAReadFileStays) {
  ScratchFolder folder("plumo_bytestream_");
  test::StreamTestFiles files(folder.path.string());
  std::string temporaryPath;
  {
    TempFileIO io(files);
    ASSERT_TRUE(io.open());
    ASSERT_NE(io.pathText(), nullptr);
    temporaryPath = io.pathText();
    EXPECT_TRUE(std::filesystem::exists(temporaryPath));
    const Bytes data = pattern(1000, 5);
    EXPECT_TRUE(io.write(data.data(), 1000));
    // A second open keeps the file and its bytes.
    EXPECT_TRUE(io.open());
    int64_t size = 0;
    EXPECT_TRUE(io.getSize(size));
    EXPECT_EQ(size, 1000);
  }
  EXPECT_FALSE(std::filesystem::exists(temporaryPath));
  const std::string kept = writeFile(folder.path / "kept.bin", pattern(10, 1));
  {
    PlumoFileString path(kept.c_str());
    ReadFileIO io(path, files);
    ASSERT_TRUE(io.open());
    const uint8_t byte = 1;
    EXPECT_FALSE(io.write(&byte, 1));
  }
  EXPECT_TRUE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace player
