// ChainedByteBuffer against a std::deque model on seeded random operations,
// and the growth sizes, the recycling and the limit on the Part's numbers.
#include "platform/sockets/ChainedByteBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace net::test {
namespace {

// Repeatable bytes, so a test can rebuild what it expects. Neighbours differ by 16 or 17 (131 /
// 8), which shows up a lost or doubled byte: seed 1 starts 0, 17, 33.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t((i * 131 + seed * 7) >> 3);
  return bytes;
}

// A chunk's capacity is its allocation less 8 bytes: 65536 - 8 = 65528. An append of 70000 does
// not fit that, so one chunk takes 131072 bytes under a single header and holds 131064, not 2 *
// 65528 = 131056.
TEST(ChainedByteBufferTest, GrowthSizes) {
  struct Case {
    size_t firstAppend;
    uint32_t capacity;
  } cases[] = {
      {1, 65528},       // one 64 KiB allocation less the header
      {65527, 65528},   //
      {65528, 65528},   // exactly fills it: growth asks only for what is needed
      {70000, 131064},  // one 131072-byte chunk
  };
  for (const Case& c : cases) {
    ChainedByteBuffer buffer;
    std::vector<uint8_t> bytes = pattern(c.firstAppend, 1);
    EXPECT_TRUE(buffer.append(bytes.data(), bytes.size()));
    EXPECT_EQ(buffer.capacity(), c.capacity) << c.firstAppend;
    EXPECT_EQ(buffer.bytesAvailable(), c.firstAppend);
  }
}

TEST(ChainedByteBufferTest, TheLimitCapsOnlyTheDoubling) {
  ChainedByteBuffer free, capped;
  capped.setLimit(65536);
  // 200000 + 62136 = 262136, exactly the capacity the burst leaves (4 * 65536 - 8). An append that
  // just fills a chain in use already grows it, unlike the first append of 65528 bytes in
  // GrowthSizes.
  std::vector<uint8_t> burst = pattern(200000, 2), rest = pattern(62136, 3);
  for (ChainedByteBuffer* buffer : {&free, &capped}) {
    buffer->append(burst.data(), burst.size());
    EXPECT_EQ(buffer->capacity(), 262136u);
    buffer->append(rest.data(), rest.size());  // reaches the capacity: grows
  }
  EXPECT_EQ(free.capacity(), 524272u);             // doubled
  EXPECT_EQ(capped.capacity(), 262136u + 65528u);  // one granule more
  std::vector<uint8_t> big = pattern(300000, 4);
  capped.append(big.data(), big.size());  // a large append still gets room
  EXPECT_EQ(capped.bytesAvailable(), 562136u);
  // Zero does not mean room for nothing: it reads back as -1.
  capped.setLimit(0);
  EXPECT_EQ(capped.limit(), -1);
}

TEST(ChainedByteBufferTest, ConsumeAndReset) {
  ChainedByteBuffer buffer;
  std::vector<uint8_t> bytes = pattern(100, 5);
  buffer.append(bytes.data(), bytes.size());
  // Asking for one byte too many takes nothing, not even the 100 that are there.
  EXPECT_FALSE(buffer.consume(101));
  EXPECT_EQ(buffer.bytesAvailable(), 100u);
  EXPECT_TRUE(buffer.consume(40));
  uint8_t first = 0;
  // The last argument makes this a peek, so 60 bytes are still stored for the next consume.
  buffer.read(&first, 1, true);
  EXPECT_EQ(first, bytes[40]);
  EXPECT_TRUE(buffer.consume(60));  // everything: the chunks above 8192 bytes go
  EXPECT_EQ(buffer.bytesAvailable(), 0u);
  EXPECT_EQ(buffer.capacity(), 0u);
  // The null destination is what makes this a no-op; reading 1 byte from an empty buffer into real
  // memory would fail the stored-size check.
  buffer.read(nullptr, 1, false);  // nothing happens
  buffer.append(bytes.data(), 10);
  buffer.reset();
  EXPECT_EQ(buffer.capacity(), 0u);
}

TEST(ChainedByteBufferTest, AReadAcrossAChunkRecyclesIt) {
  ChainedByteBuffer buffer;
  std::vector<uint8_t> bytes = pattern(100000, 6);
  buffer.append(bytes.data(), 65528);
  // The first append filled its chunk to the last byte, so these 34472 bytes go into a second one
  // and the 70000-byte reads run 4472 bytes into it.
  buffer.append(bytes.data() + 65528, bytes.size() - 65528);
  const uint32_t capacity = buffer.capacity();
  std::vector<uint8_t> got(70000);
  buffer.read(got.data(), 70000, true);
  buffer.read(got.data(), 70000, true);  // a peek changes nothing
  EXPECT_EQ(buffer.bytesAvailable(), 100000u);
  buffer.read(got.data(), 70000, false);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 70000), got);
  // The used-up first chunk went to the tail: the chain has room again
  // without growing.
  std::vector<uint8_t> more = pattern(60000, 7);
  buffer.append(more.data(), more.size());
  EXPECT_EQ(buffer.capacity(), capacity);
  // 30000 old bytes and the 60000 new ones, in that order.
  std::vector<uint8_t> tail(90000);
  buffer.read(tail.data(), tail.size(), false);
  EXPECT_TRUE(std::equal(bytes.begin() + 70000, bytes.end(), tail.begin()));
  EXPECT_TRUE(std::equal(more.begin(), more.end(), tail.begin() + 30000));
}

TEST(ChainedByteBufferTest, ReadingMoreThanStoredIsFatal) {
  ChainedByteBuffer buffer;
  buffer.append("ab", 2);
  uint8_t out[3];
  // A peek is held to the stored size too. The call dies in a child process, so the test program
  // goes on.
  EXPECT_DEATH(buffer.read(out, 3, true), "check failed");
}

TEST(ChainedByteBufferTest, MatchesADequeModel) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    ChainedByteBuffer buffer;
    // Seeds 1 and 3 run with the limit, 2 and 4 without.
    if (seed % 2) buffer.setLimit(65536);
    std::deque<uint8_t> model;
    uint32_t next = 0;
    for (int step = 0; step < 400; ++step) {
      const uint32_t op = random() % 10;
      const size_t size = random() % (random() % 4 == 0 ? 150000 : 3000);
      if (op < 4) {
        std::vector<uint8_t> bytes(size);
        // The counter runs on across appends, so a byte's value follows its place in the whole
        // stream (0x00, 0x9E, 0x3C, ...) and misplaced chunks show.
        for (uint8_t& b : bytes) b = uint8_t(next++ * 2654435761u >> 24);
        ASSERT_TRUE(buffer.append(bytes.data(), bytes.size()));
        model.insert(model.end(), bytes.begin(), bytes.end());
      } else if (op < 8) {
        // Stays within 0 to the stored size, because a longer read ends the process.
        const size_t n = model.empty() ? 0 : size % (model.size() + 1);
        const bool peek = op == 7;
        std::vector<uint8_t> got(n);
        buffer.read(got.data(), n, peek);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin())) << seed << " step " << step;
        if (!peek) model.erase(model.begin(), model.begin() + n);
      } else if (op == 8) {
        // May be one more than is stored, so that the refusal is tried as well.
        const size_t n = size % (model.size() + 2);
        const bool fits = n <= model.size();
        ASSERT_EQ(buffer.consume(n), fits);
        if (fits) model.erase(model.begin(), model.begin() + n);
        // Also reached by consuming 0 bytes from a buffer that reads had emptied: that too must
        // leave no capacity.
        if (fits && model.empty()) {
          EXPECT_EQ(buffer.capacity(), 0u);
        }
      } else if (random() % 8 == 0) {
        buffer.reset();
        model.clear();
      }
      ASSERT_EQ(buffer.bytesAvailable(), model.size()) << seed << " step " << step;
    }
  }
}

TEST(ChainedByteBufferTest, ReadU32BigEndian) {
  // The second word has bytes of 0x80 and above at both ends, where sign extension would spoil the
  // result.
  const uint8_t bytes[] = {1, 2, 3, 4, 0xFF, 0xFE, 0, 0x80};
  EXPECT_EQ(readU32BigEndian(bytes), 0x01020304u);
  EXPECT_EQ(readU32BigEndian(bytes + 4), 0xFFFE0080u);
}

}  // namespace
}  // namespace net::test
