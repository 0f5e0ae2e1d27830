// The big-endian buffer: reads with the sticky underflow, the growth
// policy, strings by marker, the 16-bit record headers in both forms, and
// the 32-bit limits of positions and sizes.
#include "media/messages/TCBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"

namespace net {
namespace {

// Drives the buffer through small byte sequences and checks values, position, capacity and the two
// failure flags after them. Writers are judged by the bytes before position, because their size is
// capacity and not content; readers walk local arrays or the bytes an earlier writer produced,
// which must stay alive meanwhile. The expected numbers are worked out by hand from the growth
// policy and the record layout, so a change to either has to be carried into these tables.
std::vector<uint8_t> contentOf(const TCBuffer& b) { return {b.data(), b.data() + b.position()}; }

TEST(TCBufferTest, ReadsAreBigEndianAndAShortReadIsStickyZeroAndStillAdvances) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
  TCBuffer b(bytes, sizeof bytes);
  EXPECT_EQ(b.readU8(), 0x01);
  EXPECT_EQ(b.readU16(), 0x0203);
  EXPECT_EQ(b.readU64(), 0x0405060708090A0Bull) << "the high word first";
  EXPECT_FALSE(b.underflow());
  // The three reads before took 1 + 2 + 8 = 11 bytes, all there are, so this one starts at the
  // very end and moves position to 15.
  EXPECT_EQ(b.readU32(), 0u);
  EXPECT_TRUE(b.underflow());
  EXPECT_EQ(b.position(), 15) << "the width is consumed even when missing";
  TCBuffer c(bytes, 3);
  EXPECT_EQ(c.readU32(), 0u) << "three bytes are too few for four";
  EXPECT_EQ(c.position(), 4);
  // Moving back makes bytes readable again but does not reset the underflow flag.
  c.setPosition(0);
  EXPECT_EQ(c.readU16(), 0x0102) << "a later read that fits still reads";
  EXPECT_TRUE(c.underflow()) << "but the flag stays";
}

TEST(TCBufferTest, WritesAreBigEndianAndTheContentIsBeforeThePosition) {
  TCBuffer b;
  EXPECT_TRUE(b.ownsData());
  b.writeU8(0xAB);
  b.writeU16(0x0102);
  b.writeU32(0x03040506);
  b.writeU64(0x0708090A0B0C0D0Eull);
  b.writeBytes("xy", 2);
  EXPECT_EQ(contentOf(b),
            (std::vector<uint8_t>{0xAB, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 'x', 'y'}));
  EXPECT_FALSE(b.writeFailed());
}

TEST(TCBufferTest, GrowthDoublesToSixtyFourKibThenAddsSixtyFourKib) {
  TCBuffer b;
  std::vector<int32_t> sizes;
  const std::vector<uint8_t> chunk(256, 7);
  // Writes of 256 bytes stop at 200,192, the first multiple not below 200,000, which the last step
  // of 262,144 holds.
  while (b.position() < 200000) {
    b.writeBytes(chunk.data(), int32_t(chunk.size()));
    // Records a capacity just when it changes, so the list shows the growth steps and not the
    // writes.
    if (sizes.empty() || sizes.back() != b.size()) sizes.push_back(b.size());
  }
  EXPECT_EQ(sizes, (std::vector<int32_t>{256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072,
                                         196608, 262144}));
  EXPECT_EQ(b.data()[199999], 7) << "the content survives each move";

  const struct {
    int32_t first, then, size;
  } cases[] = {
      {1, 0, 256},            // an empty buffer starts at 256
      {300000, 0, 301024},    // a need beyond the policy gets 1 KiB more
      {65537, 2000, 132097},  // from 66,561 (the need + 1 KiB): above 64 KiB it adds 64 KiB
      {200, 100, 512},
  };
  for (const auto& c : cases) {
    TCBuffer g;
    std::vector<uint8_t> fill(size_t(c.first + c.then), 1);
    g.writeBytes(fill.data(), c.first);
    // A second count of 0 must leave the capacity as the first write set it. In the last case 200
    // bytes fit in 256, and the total of 300 then doubles it to 512.
    g.writeBytes(fill.data(), c.then);
    EXPECT_EQ(g.size(), c.size) << c.first << " then " << c.then;
  }
}

TEST(TCBufferTest, APositionOrNeedBeyondThirtyTwoBitsWritesNothing) {
  TCBuffer b;
  b.writeU32(1);
  // Position is 4 here, so the need would be 2^31 + 3.
  EXPECT_FALSE(b.reserve(std::numeric_limits<int32_t>::max())) << "position + n wraps 32 bits";
  EXPECT_FALSE(b.reserve(-1));
  EXPECT_EQ(b.size(), 256) << "nothing was allocated";
  EXPECT_FALSE(b.writeFailed()) << "a reserve alone is no failed write";
  // No bytes are touched by moving position; the write then needs 2^31 + 2 bytes, and its reserve
  // fails before anything is stored.
  b.setPosition(std::numeric_limits<int32_t>::max() - 1);
  EXPECT_FALSE(b.writeU32(7));
  EXPECT_TRUE(b.writeFailed());
  EXPECT_EQ(b.size(), 256);
}

TEST(TCBufferTest, RecordHeadersInTheShortAndLongForm) {
  TCBuffer b;
  b.recordBufferBeginRecord(5, false);
  b.writeBytes("0123456789", 10);
  EXPECT_TRUE(b.recordBufferEndRecord());
  b.recordBufferBeginRecord(5, true);
  const std::vector<uint8_t> body(100, 0xEE);
  b.writeBytes(body.data(), 100);
  EXPECT_TRUE(b.recordBufferEndRecord());
  const std::vector<uint8_t> out = contentOf(b);
  ASSERT_EQ(out.size(), 2u + 10u + 6u + 100u);
  // 5 << 6 | 10 is 330, or 0x014A.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 2), (std::vector<uint8_t>{0x01, 0x4A}));
  // 5 << 6 | 63 is 0x017F, where 63 announces the 32-bit length 0x64, the 100 body bytes.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 12, out.begin() + 18),
            (std::vector<uint8_t>{0x01, 0x7F, 0x00, 0x00, 0x00, 0x64}));

  TCBuffer in(out.data(), int32_t(out.size()));
  // A value no record would give, so an untouched length can be told from a length of 0.
  int32_t length = -7;
  EXPECT_EQ(in.readRecordHeader(length), 5);
  EXPECT_EQ(length, 10);
  // Reading a header leaves position at the body, so the 10 body bytes are stepped over by hand:
  // the second record starts at 2 + 10.
  in.setPosition(12);
  EXPECT_EQ(in.readRecordHeader(length), 5);
  EXPECT_EQ(length, 100);
  TCBuffer shortData(out.data(), 1);
  length = -7;
  EXPECT_EQ(shortData.readRecordHeader(length), -1);
  EXPECT_EQ(length, -7) << "the length is left alone on underflow";
}

TEST(TCBufferTest, AShortRecordTooLongForSixBitsIsRefused) {
  TCBuffer b;
  b.recordBufferBeginRecord(3, false);
  const std::vector<uint8_t> body(63, 1);
  b.writeBytes(body.data(), 63);
  bool ended = true;
  // Where the check is fatal, the statement runs in a child process and its assignment to ended
  // never reaches this one; hence the result is looked at under the condition below.
  EXPECT_DEBUG_DEATH(ended = b.recordBufferEndRecord(), "62 bytes");
  if (!base::kDebugChecks) {
    EXPECT_FALSE(ended);
    EXPECT_EQ(b.data()[0], 0) << "no header claiming another length was written";
    EXPECT_EQ(b.data()[1], 0);
  }
  // 62 is the longest short body, since 63 in the length bits is taken as the mark of the long
  // form.
  TCBuffer fits;
  fits.recordBufferBeginRecord(3, false);
  fits.writeBytes(body.data(), 62);
  EXPECT_TRUE(fits.recordBufferEndRecord());
  EXPECT_EQ(fits.data()[1], 0xFE) << "3 << 6 | 62";
}

struct StringCase {
  std::vector<uint8_t> bytes;
  uint8_t marker;
  std::string text;
  bool underflow;
  // Position expected after the read. For the lone zero byte it is 2: the 16-bit length
  // underflows, still advances by its width and reads as 0.
  int32_t position;
};

TEST(TCBufferTest, StringsByMarker) {
  const StringCase cases[] = {
      {{0, 3, 'a', 'b', 'c', 'z'}, 2, "abc", false, 5},
      {{0, 0, 0, 2, 'h', 'i'}, 12, "hi", false, 6},
      {{0, 0, 0, 2, 'h', 'i'}, 0, "hi", false, 6},     // any marker but 2 has a 32-bit length
      {{0, 9, 'a', 'b'}, 2, "", true, 11},             // too long: the length is still skipped
      {{0xFF, 0xFF, 0xFF, 0xFF, 1}, 12, "", true, 4},  // negative: nothing more is skipped
      {{0}, 2, "", true, 2},
  };
  for (const auto& c : cases) {
    TCBuffer b(c.bytes.data(), int32_t(c.bytes.size()));
    // A failed read also returns an allocated empty string, so the text can be compared and must
    // be freed in every case.
    char* text = b.readString(c.marker);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(b.underflow(), c.underflow) << c.text;
    EXPECT_EQ(b.position(), c.position) << c.text;
    gc::systemDelete(text);
  }
  TCBuffer out;
  out.writeString("ab", 2);
  out.writeString("cd", 12);
  // Marker 3 is neither of the two that writeString knows, so the content ends with "cd".
  out.writeString("ef", 3);
  EXPECT_EQ(contentOf(out), (std::vector<uint8_t>{0, 2, 'a', 'b', 0, 0, 0, 2, 'c', 'd'}))
      << "no marker byte, and nothing for an unknown marker";
}

}  // namespace
}  // namespace net
