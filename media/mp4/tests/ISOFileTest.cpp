// The shared pieces of the ISO readers: big-endian reads from the stream
// and from memory, the text forms of box types and languages, box headers
// and the message buffer.
#include "media/mp4/ISOFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "media/mp4/tests/MemoryISOStream.h"

namespace media {
namespace {

using test::Bytes;
using test::MemoryISOStream;

TEST(ISOFileRead, BigEndianReadsOneToEightBytesAndRefusesOthers) {
  // The first byte has its top bit set, so a read that sign-extended would give a wrong value for
  // counts 1, 2 and 4. There are nine bytes so that a count of 9 is refused for itself and not for
  // want of data.
  const Bytes bytes = {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  const struct {
    int count;
    uint64_t value;
    bool error;
  } cases[] = {{1, 0x81, false},       {2, 0x8102, false},
               {4, 0x81020304, false}, {8, 0x8102030405060708ull, false},
               {9, 0, true},           {0, 0, true}};
  for (const auto& c : cases) {
    // Each case gets a new stream, so the position asked for below is just the number of bytes
    // that this one read took.
    MemoryISOStream stream(bytes);
    bool error = false;
    EXPECT_EQ(ISOFile::readBigEndian(stream, c.count, error), c.value) << c.count;
    EXPECT_EQ(error, c.error) << c.count;
    int64_t position = -1;
    stream.tell(position);
    EXPECT_EQ(position, c.error ? 0 : c.count) << "a refused count reads nothing";
  }
  // The stream holds nine bytes but lets only three be read, as when a file is still arriving. The
  // value is then 0 and not the partial 0x810203.
  MemoryISOStream cut(bytes);
  cut.setPresent(3);
  bool error = false;
  EXPECT_EQ(ISOFile::readBigEndian(cut, 4, error), 0u);
  EXPECT_TRUE(error) << "a short read";
}

TEST(ISOFileRead, FromMemoryStopsAtTheEnd) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56};
  const uint8_t* cursor = bytes;
  // A count of 0 gives 0 and leaves the cursor, which each call otherwise moves on.
  EXPECT_EQ(ISOFile::readBigEndianFromMemory(cursor, 0, bytes + 3), 0u);
  EXPECT_EQ(cursor, bytes);
  EXPECT_EQ(ISOFile::readBigEndianFromMemory(cursor, 2, bytes + 3), 0x1234u);
  // One byte is left of the four asked for. Unlike the stream read, which gives 0 and an error,
  // this one gives what there is, 0x56, and stops the cursor at the end.
  EXPECT_EQ(ISOFile::readBigEndianFromMemory(cursor, 4, bytes + 3), 0x56u);
  EXPECT_EQ(cursor, bytes + 3);
  EXPECT_EQ(ISOFile::readBigEndianFromMemory(cursor, 4, bytes + 3), 0u);
}

TEST(ISOFileText, BoxTypesAreLatin1AsUtf8AndLanguagesThreeLetters) {
  // Four Latin-1 characters take up to two UTF-8 bytes each, and the terminator makes nine.
  char type[9];
  ISOFile::fourCCToText(type, 0xA96E616D);
  EXPECT_EQ(std::string(type), "\xC2\xA9nam");
  ISOFile::fourCCToText(type, fourCC("moov"));
  EXPECT_EQ(std::string(type), "moov");
  char language[4];
  // The code packs three letters of five bits, each counted from 0x60: 0x55C4 holds 21, 14 and 4,
  // which are u, n and d.
  ISOFile::languageCodeToText(0x55C4, language);  // "und"
  EXPECT_EQ(std::string(language), "und");
  ISOFile::languageCodeToText(0x15C7, language);  // "eng"
  EXPECT_EQ(std::string(language), "eng");
  // A zero code becomes three spaces, not the characters at 0x60 that the plain sum would give.
  ISOFile::languageCodeToText(0, language);
  EXPECT_EQ(std::string(language), "   ");
}

TEST(ISOFileHeader, SizesLargesizesAndRegionEnds) {
  using test::be;
  using test::cat;
  using test::text;
  const struct {
    const char* name;
    Bytes bytes;
    ISOHeaderResult result;
    // The end is a stream position and the payload is a length, the box's size less its header: 12
    // - 8 = 4, or 40 - 16 = 24 with a largesize. A size of 4 gives -4 and still counts as a box,
    // so callers must check the payload's sign.
    int64_t end, payload, positionAfter;
  } cases[] = {
      {"plain", cat({be(12, 4), text("free"), be(0, 4)}), ISOHeaderResult::kBox, 12, 4, 8},
      {"largesize 16 is empty", cat({be(1, 4), text("free"), be(16, 8)}), ISOHeaderResult::kBox, 16, 0, 16},
      {"largesize 40", cat({be(1, 4), text("mdat"), be(40, 8), Bytes(24)}), ISOHeaderResult::kBox, 40, 24,
       16},
      {"largesize 0", cat({be(1, 4), text("mdat"), be(0, 8)}), ISOHeaderResult::kCorrupt, 0, 0, 16},
      {"negative largesize", cat({be(1, 4), text("mdat"), be(~0ull, 8)}), ISOHeaderResult::kCorrupt, 0, 0,
       16},
      {"size 0 runs to the region's end", cat({be(0, 4), text("mdat"), Bytes(12)}),
       ISOHeaderResult::kRegionEnd, 0, 0, 20},
      {"size below the header", cat({be(4, 4), text("free")}), ISOHeaderResult::kBox, 4, -4, 8},
      {"short header", cat({be(12, 4), text("fr")}), ISOHeaderResult::kShort, 0, 0, 6},
      {"short largesize", cat({be(1, 4), text("mdat"), be(0, 4)}), ISOHeaderResult::kShort, 0, 0, 12},
  };
  for (const auto& c : cases) {
    MemoryISOStream stream(c.bytes);
    ISOBoxHeader header;
    bool error = false;
    // The 20 is the end of the region. The size 0 case has 8 header bytes and 12 more, so the
    // stream is left at exactly that point.
    EXPECT_EQ(ISOFile::readBoxHeader(stream, 20, header, error), c.result) << c.name;
    // Only a short read sets the error flag; a corrupt size is told by the result alone.
    EXPECT_EQ(error, c.result == ISOHeaderResult::kShort) << c.name;
    int64_t position = 0;
    stream.tell(position);
    EXPECT_EQ(position, std::min<int64_t>(c.positionAfter, c.bytes.size())) << c.name;
    if (c.result != ISOHeaderResult::kBox) continue;
    EXPECT_EQ(header.end, c.end) << c.name;
    EXPECT_EQ(header.payload, c.payload) << c.name;
  }
}

// Supplies a parse that does nothing, so that an object exists whose message buffer can be tested.
class MessageFile final : public ISOFile {
 public:
  bool parse(ISOStream&, int64_t, int64_t) override { return false; }
};

TEST(ISOFileMessage, GrowsAndKeepsItsBytes) {
  MessageFile file;
  EXPECT_TRUE(file.message().empty());
  Bytes expected;
  for (int i = 0; i < 2000; ++i) {
    // The first two bytes number the piece, so a piece lost, repeated or moved while the buffer
    // grows to 6,000 bytes shows in the comparison.
    const uint8_t piece[3] = {uint8_t(i), uint8_t(i >> 8), 0x5A};
    ASSERT_TRUE(file.appendMessage(piece));
    expected.insert(expected.end(), piece, piece + 3);
  }
  ASSERT_EQ(file.message().size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.message().begin()));
  file.clearMessage();
  EXPECT_TRUE(file.message().empty());
}

}  // namespace
}  // namespace media

namespace media {
namespace {

// A backend with the media-file stream's operations over bytes in memory.
class MemoryBackend {
 public:
  explicit MemoryBackend(test::Bytes bytes) : m_bytes(std::move(bytes)) {}
  bool seek(int64_t offset, int32_t whence, int64_t& newPosition) {
    // Here 1 means from the start, 2 from the end and other values from the current position,
    // which is not the C library's numbering. The adapter has to translate.
    const int64_t base = whence == 1 ? 0 : whence == 2 ? int64_t(m_bytes.size()) : m_position;
    // A seek out of range succeeds and stops at the nearest end, so the subtraction in read can't
    // go negative.
    m_position = std::clamp<int64_t>(base + offset, 0, int64_t(m_bytes.size()));
    newPosition = m_position;
    return true;
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
    // At the end of the bytes a read still succeeds, with a count of 0; the count is the sign of a
    // short read.
    bytesRead = uint32_t(std::min<int64_t>(count, int64_t(m_bytes.size()) - m_position));
    std::copy_n(m_bytes.begin() + m_position, bytesRead, buffer);
    m_position += bytesRead;
    return true;
  }
  bool tell(int64_t& position) {
    position = m_position;
    return true;
  }
  bool getSize(int64_t& size) {
    size = int64_t(m_bytes.size());
    return true;
  }

 private:
  test::Bytes m_bytes;
  int64_t m_position = 0;
};

TEST(ISOStreamOver, ReadersWalkABackendThroughIt) {
  using namespace test;
  MemoryBackend backend(cat({box("ftyp", text("isom")), be(1, 4), text("free"), be(20, 8), Bytes(4)}));
  ISOStreamOver<MemoryBackend> stream(backend);
  ISOBoxHeader header;
  bool error = false;
  ASSERT_EQ(ISOFile::readBoxHeader(stream, -1, header, error), ISOHeaderResult::kBox);
  EXPECT_EQ(header.type, fourCC("ftyp"));
  // The header read stopped at 8 and the payload is 4 bytes, so a relative seek reaches the next
  // box at 12. Its largesize of 20 then puts its end at 12 + 20 = 32.
  ASSERT_TRUE(stream.seek(header.payload, ISOStream::kSeekCurrent));
  ASSERT_EQ(ISOFile::readBoxHeader(stream, -1, header, error), ISOHeaderResult::kBox);
  EXPECT_EQ(header.start, 12);
  EXPECT_EQ(header.end, 32);
  int64_t length = 0;
  EXPECT_TRUE(stream.size(length));
  EXPECT_EQ(length, 32);
}

}  // namespace
}  // namespace media
