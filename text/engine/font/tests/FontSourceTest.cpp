// Table readers, byte ranges, container detection and the in-memory source.
#include <gtest/gtest.h>

#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using test::Bytes;
using test::HeapServices;

// A reader over bytes the caller owns. The reader points into them, so the vector must outlive
// this object. heap and status are declared before reader because its initializer uses both, and
// heap is still alive when the destructor releases the reader.
struct RangeReader {
  HeapServices heap;
  Status status = 0;
  FCM_TableReader* reader;
  explicit RangeReader(const std::vector<uint8_t>& bytes)
      : reader(FCM_NewRangeReader(&heap.services, status, bytes.data(), int32_t(bytes.size()))) {}
  ~RangeReader() { releaseReader(reader); }
};

TEST(TableReader, ReadsBigEndianAndSignExtends) {
  const std::vector<uint8_t> bytes{0xff, 0xfe, 0x80, 0x01, 0x7f};
  RangeReader r(bytes);
  Status s = 0;
  EXPECT_EQ(readU8(r.reader, s, 0), 0xffu);
  EXPECT_EQ(readS8(r.reader, s, 0), -1);
  EXPECT_EQ(readU16(r.reader, s, 0), 0xfffeu);
  // Offset 1 is unaligned on purpose: bytes fe 80 give 0xfe80, which is -384 as a signed word.
  EXPECT_EQ(readS16(r.reader, s, 1), int16_t(0xfe80));
  EXPECT_EQ(readU24(r.reader, s, 2), 0x80017fu);
  EXPECT_EQ(readU32(r.reader, s, 0), 0xfffe8001u);
  // Covers bytes 1 to 4, ending exactly at the table's last byte, which must still be allowed.
  EXPECT_EQ(readS32(r.reader, s, 1), int32_t(0xfe80017f));
  EXPECT_EQ(s, 0u);
}

TEST(TableReader, ReadsOutsideTheTableFailWithKind6AndZero) {
  const std::vector<uint8_t> bytes{1, 2, 3, 4};
  RangeReader r(bytes);
  const struct {
    // The small offsets each miss by at least one byte: width 2 at 3 needs byte 4 of a 4-byte
    // table. The two huge ones wrap in 32 bits, 0xffffffff + 2 giving 1, so a bounds check that
    // adds offset and width would let them through.
    uint32_t offset;
    int width;
  } cases[] = {{3, 2}, {4, 1}, {1, 4}, {2, 3}, {0xffffffffu, 2}, {0xfffffffeu, 4}};
  for (const auto& c : cases) {
    Status s = 0;
    uint32_t value = c.width == 1   ? readU8(r.reader, s, c.offset)
                     : c.width == 2 ? readU16(r.reader, s, c.offset)
                     : c.width == 3 ? readU24(r.reader, s, c.offset)
                                    : readU32(r.reader, s, c.offset);
    EXPECT_EQ(value, 0u) << c.offset;
    EXPECT_EQ(statusKind(s), kBadTableRead) << c.offset;
    EXPECT_EQ(statusComponent(s), kTableReaderModule);
  }
  // Readers read whatever the status word holds: a set word stays as it was.
  Status s = failureCode(9, 9, kInvalidInput);
  EXPECT_EQ(readU16(r.reader, s, 2), 0x0304u);
  EXPECT_EQ(statusKind(s), kInvalidInput);
}

TEST(TableReader, RangesAreCutToTheTableAndCounted) {
  const std::vector<uint8_t> bytes(10, 7);
  RangeReader r(bytes);
  const struct {
    uint32_t offset;
    // A wanted length of -1 asks for everything up to the end. At offset 4 of 10 bytes, 100 is cut
    // to 6. Offset 10 is the end and gives an empty range without error, while 11 lies beyond it
    // and fails.
    int32_t want, granted;
    uint32_t kind;
  } cases[] = {{0, -1, 10, 0}, {4, 3, 3, 0}, {4, 100, 6, 0}, {10, -1, 0, 0}, {11, 1, 0, kBadTableRead}};
  for (const auto& c : cases) {
    Status s = 0;
    FCM_ByteRange range;
    range.offset = c.offset;
    range.length = c.want;
    r.reader->acquireRange(r.reader, s, range);
    EXPECT_EQ(range.length, c.granted) << c.offset;
    EXPECT_EQ(statusKind(s), c.kind) << c.offset;
    // Empty and failed ranges carry no handle and are not counted, so they pin nothing.
    EXPECT_EQ(range.handle != nullptr, c.granted > 0);
    EXPECT_EQ(r.reader->rangeCount, c.granted > 0 ? 1 : 0);
    if (c.granted > 0) {
      EXPECT_EQ(range.pointer, bytes.data() + c.offset);
    }
    // Also called for ranges that were never granted, where it must leave the count at 0.
    r.reader->releaseRange(r.reader, range);
    EXPECT_EQ(r.reader->rangeCount, 0);
    EXPECT_EQ(range.handle, nullptr);
  }
  Status s = 0;
  EXPECT_EQ(FCM_NewRangeReader(&r.heap.services, s, bytes.data(), -1), nullptr);
  EXPECT_EQ(statusKind(s), kInvalidInput);
}

// Builds a collection of two fonts. The header takes 20 bytes, with the member offsets at 12 and
// 16 written as 0 first and patched once each member's place is known.
std::vector<uint8_t> twoFontCollection(std::vector<uint8_t> first, std::vector<uint8_t> second) {
  // Each member keeps its table offsets, moved by where it lands.
  Bytes b;
  b.tag("ttcf").u32(0x10000).u32(2).u32(0).u32(0);
  const auto place = [&b](size_t entry, std::vector<uint8_t> font) {
    const uint32_t base = uint32_t(b.size());
    b.put32(entry, base);
    // Reads the table count before the font is moved from on the next line.
    const uint32_t tables = uint32_t(font[4]) << 8 | font[5];
    Bytes member{std::move(font)};
    for (uint32_t i = 0; i < tables; ++i) {
      // Table records start after the 12-byte directory header, are 16 bytes long and hold their
      // offset at byte 8, so the first one is at 20.
      const size_t at = 12 + 16 * i + 8;
      const uint32_t offset = uint32_t(member.data[at]) << 24 | uint32_t(member.data[at + 1]) << 16 |
                              uint32_t(member.data[at + 2]) << 8 | member.data[at + 3];
      // Offsets in a collection count from its start. In a two-table font the first table is at
      // 44; as the first member, placed at 20, it becomes 64.
      member.put32(at, offset + base);
    }
    b.append(member.data);
  };
  place(12, std::move(first));
  place(16, std::move(second));
  return b.data;
}

TEST(MemorySource, CollectionsCountFromTheStartOfTheCollection) {
  auto first = test::minimalTables();
  auto second = test::minimalTables();
  // Entry 1 is 'head'. A different em size shows which member a font was really opened from.
  second[1].second = test::headTable(2048);
  const auto bytes = twoFontCollection(test::buildFont(first), test::buildFont(second));
  HeapServices heap;
  Status status = 0;
  uint32_t count = 0;
  FCM_FontSource* source =
      FCM_NewMemorySource(&heap.services, status, bytes.data(), uint32_t(bytes.size()), 5, &count);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(source->clientWord, 5u);
  EXPECT_EQ(static_cast<FCM_MemorySource*>(source)->collection, 1u);
  for (uint32_t index : {0u, 1u}) {
    ZVS_FCM_Font_* font = FCM_NewFont(&heap.services, status, source, index);
    ASSERT_NE(font, nullptr) << index;
    EXPECT_EQ(FCM_GetUnitsPerEm(status, font), index == 0 ? 1000 : 2048);
    EXPECT_EQ(FCM_GetSourceClientWord(font), 5u);
    FCM_FreeFont(font);
  }
  // An index at or above the count reads the directory at offset 0: no tables.
  EXPECT_EQ(source->hasTable(status, source, 2, fontTag('h', 'e', 'a', 'd')), 0);
  EXPECT_EQ(FCM_NewFont(&heap.services, status, source, 2), nullptr);
  EXPECT_EQ(statusKind(status), kUnusableFont);
  source->destroy(source);
  EXPECT_EQ(heap.live, 0u);
}

TEST(MemorySource, TableRecordsOutsideTheBytesCountAsAbsent) {
  const auto good = test::buildFont(test::minimalTables());
  // The cmap record is the first; its offset at 20, its length at 24.
  const struct {
    // The rows are: one byte too long, starting at the end, and two whose sum wraps in 32 bits.
    // 0xfffffff0 + 0x20 becomes 0x10 and 8 + 0xffffffff becomes 7, both of which look as if they
    // fit.
    uint32_t offset, length;
  } lies[] = {
      {0, uint32_t(good.size()) + 1}, {uint32_t(good.size()), 1}, {0xfffffff0u, 0x20}, {8, 0xffffffffu}};
  for (const auto& lie : lies) {
    Bytes b{good};
    b.put32(12 + 8, lie.offset);
    b.put32(12 + 12, lie.length);
    test::OpenFont open(b.data);
    ASSERT_NE(open.source, nullptr);
    EXPECT_EQ(open.font, nullptr);
    EXPECT_EQ(statusKind(open.status), kUnusableFont);
    Status status = 0;
    // A bad record is reported as a missing table, not as an error, so the status stays 0. Opening
    // the font fails because it cannot do without a cmap.
    EXPECT_EQ(open.source->hasTable(status, open.source, 0, fontTag('c', 'm', 'a', 'p')), 0);
    EXPECT_EQ(status, 0u);
  }
}

TEST(MemorySource, RefusesBytesThatHoldNoFont) {
  // No bytes at all, too few for the 4-byte version word, and a collection that claims zero
  // members.
  const std::vector<std::vector<uint8_t>> cases{{}, {0, 1, 0}, Bytes{}.tag("ttcf").u32(0x10000).u32(0).data};
  for (const auto& bytes : cases) {
    HeapServices heap;
    Status status = 0;
    EXPECT_EQ(FCM_NewMemorySource(&heap.services, status, bytes.data(), uint32_t(bytes.size()), 0), nullptr);
    EXPECT_TRUE(statusKind(status) == kUnusableFont || statusKind(status) == kBadTableRead) << status;
    EXPECT_EQ(heap.live, 0u);
  }
  // A directory of an unknown version gives no tables, but the count stays.
  const auto unknown = test::buildFont(test::minimalTables(), 0x12345678);
  // The source is still created for this version; the failure appears when FCM_NewFont finds no
  // tables.
  test::OpenFont open(unknown);
  ASSERT_NE(open.source, nullptr);
  EXPECT_EQ(open.font, nullptr);
  EXPECT_EQ(statusKind(open.status), kUnusableFont);
}

TEST(MemorySource, HeldRangesPinTheirBytesAcrossRelease) {
  test::OpenFont open(test::buildFont(test::minimalTables()));
  ASSERT_NE(open.font, nullptr);
  FCM_TableReader* cmap = open.font->cmap;
  // Creating the font leaves ranges held on the cmap, so pointers into its bytes must survive the
  // release call below.
  ASSERT_GT(cmap->rangeCount, 0);
  const uint8_t* held = cmap->bytes;
  FCM_ReleaseTableBytes(open.font);
  EXPECT_EQ(cmap->bytes, held);
  Status status = 0;
  // The lookup still works on the held bytes: 'A' is 65, and the segment's delta of -64 gives
  // glyph 1.
  EXPECT_EQ(FCM_GetGlyphForChar(status, open.font, 'A'), 1u);
  // A reader without held ranges forgets and fetches again.
  FCM_TableReader* head =
      FCM_OpenTable(&open.heap.services, status, open.source, 0, fontTag('h', 'e', 'a', 'd'));
  ASSERT_NE(head, nullptr);
  // Opening a table does not fetch it; -1 marks a length not known yet, and tableLength then finds
  // the 54 bytes headTable writes.
  EXPECT_EQ(head->length, -1);
  EXPECT_EQ(head->tableLength(head, status), 54);
  EXPECT_EQ(readU16(head, status, 18), 1000u);
  head->forgetBytes(head);
  EXPECT_EQ(head->bytes, nullptr);
  // The bytes are gone at this point, so the read has to fetch them from the source again. Offset
  // 18 is the units per em.
  EXPECT_EQ(readU16(head, status, 18), 1000u);
  EXPECT_EQ(status, 0u);
  releaseReader(head);
  EXPECT_EQ(FCM_OpenTable(&open.heap.services, status, open.source, 0, fontTag('n', 'o', 'n', 'e')), nullptr);
  EXPECT_EQ(status, 0u);
}

TEST(MemorySource, AllocationFailuresLeaveNothingBehind) {
  const auto bytes = test::buildFont(test::minimalTables());
  // Each round lets one more allocation succeed, so every early failure point in FCM_NewFont is
  // reached in turn, and later rounds may complete. Growing an existing block does not use up the
  // budget.
  for (long budget = 0; budget < 40; ++budget) {
    HeapServices heap;
    Status status = 0;
    FCM_FontSource* source =
        FCM_NewMemorySource(&heap.services, status, bytes.data(), uint32_t(bytes.size()), 0);
    // Set after the source is made, so the budget counts the font's own allocations and budget 0
    // fails the very first one.
    heap.failAfter = budget;
    ZVS_FCM_Font_* font = source != nullptr ? FCM_NewFont(&heap.services, status, source, 0) : nullptr;
    if (font == nullptr) {
      EXPECT_EQ(statusKind(status), kOutOfMemory) << budget;
    }
    // Runs in failed rounds too, so FCM_FreeFont has to accept null.
    FCM_FreeFont(font);
    if (source != nullptr) source->destroy(source);
    EXPECT_EQ(heap.live, 0u) << budget;
  }
}

}  // namespace
}  // namespace cts
