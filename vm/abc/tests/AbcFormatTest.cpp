// The block format's readers and writers: written bytes against the layout
// spelled out by hand, the checked readers' refusals at the block's end and
// at 2^30, and the unchecked reader over every form the writer makes.
#include <gtest/gtest.h>

#include <vector>

#include "vm/abc/AbcFormat.h"

namespace velmora::test {
namespace {

// Runs a writer against a sink that appends each byte to a vector, so the cases below compare
// exactly what it puts out, byte count included.
template <class Write>
std::vector<uint8_t> written(Write write) {
  std::vector<uint8_t> out;
  write([&](uint8_t b) { out.push_back(b); });
  return out;
}

TEST(AbcFormatTest, WritersLayTheBytesOutLittleEndian) {
  // A u30 goes out seven bits at a time, lowest first, with the high bit set while more follow:
  // 0x80 has low bits 0 and a rest of 1, hence 0x80, 0x01. 2^28 - 1 just fills four bytes, and
  // 2^28 needs a fifth.
  const struct {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> expected;
  } cases[] = {
      {written([](auto put) { writeU30(put, 0); }), {0x00}},
      {written([](auto put) { writeU30(put, 0x7F); }), {0x7F}},
      {written([](auto put) { writeU30(put, 0x80); }), {0x80, 0x01}},
      {written([](auto put) { writeU30(put, (1u << 28) - 1); }), {0xFF, 0xFF, 0xFF, 0x7F}},
      {written([](auto put) { writeU30(put, 1u << 28); }), {0x80, 0x80, 0x80, 0x80, 0x01}},
      {written([](auto put) { writeU32v(put, uint32_t(-1)); }), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {written([](auto put) { writeS24(put, -2); }), {0xFE, 0xFF, 0xFF}},
      {written([](auto put) { writeS24(put, 0x123456); }), {0x56, 0x34, 0x12}},
      {written([](auto put) { writeD64(put, 1.0); }), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {written([](auto put) { writeVersionWord(put); }), {0x10, 0x00, 0x2E, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected);
  const std::vector<uint8_t> version = written([](auto put) { writeVersionWord(put); });
  EXPECT_EQ(readVersionWord(version.data()), kAbcVersion4616);
}

TEST(AbcFormatTest, UncheckedReaderReadsWhatTheWriterWrites) {
  // The values sit around the points where the encoding grows by a byte. The last two lie outside
  // the u30 range, so this also relies on writeU30 writing them without a range check.
  for (uint32_t value : {0u, 1u, 127u, 128u, 16383u, 16384u, (1u << 21), (1u << 28) - 1, 1u << 28,
                         kU30Limit - 1, kU30Limit, 0xFFFFFFFFu}) {
    const std::vector<uint8_t> bytes = written([&](auto put) { writeU30(put, value); });
    const uint8_t* p = bytes.data();
    EXPECT_EQ(readU32v(p), value);
    // The reader advances p itself; stopping a byte early or late would misread whatever field
    // follows.
    EXPECT_EQ(p, bytes.data() + bytes.size()) << value;
  }
}

TEST(AbcFormatTest, CheckedReadersRefuseReadsPastTheEndAndLargeU30s) {
  // The fifth byte carries bits 28 and up: 0x03 there gives 2^30 - 1, while 0x04 gives 2^30, which
  // only the u32v reader takes.
  const struct {
    std::vector<uint8_t> bytes;
    bool u32vOk, u30Ok;
    uint32_t value;
  } cases[] = {
      {{}, false, false, 0},
      {{0x05}, true, true, 5},
      {{0x80}, false, false, 0},  // the continuation lies past the end
      {{0xFF, 0xFF, 0xFF, 0xFF}, false, false, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x03}, true, true, kU30Limit - 1},
      {{0x80, 0x80, 0x80, 0x80, 0x04}, true, false, kU30Limit},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true, false, 0xFFFFFFFFu},  // five bytes at most
  };
  for (const auto& c : cases) {
    const uint8_t* end = c.bytes.data() + c.bytes.size();
    const uint8_t* p = c.bytes.data();
    uint32_t value = 0;
    EXPECT_EQ(readU32vChecked(p, end, value), c.u32vOk);
    // Checked for refused reads too: a truncated value must not push the pointer beyond the end.
    EXPECT_LE(p, end);
    if (c.u32vOk) {
      EXPECT_EQ(value, c.value);
    }
    // The first read moved p, so the u30 reader starts again from the same bytes.
    p = c.bytes.data();
    EXPECT_EQ(readU30Checked(p, end, value), c.u30Ok);
  }
}

TEST(AbcFormatTest, TraitKindBytesSplitIntoKindAndAttributes) {
  const uint8_t byte = traitKindByte(kTraitGetter, kTraitFinal | kTraitMetadata);
  // Low four bits 2 for the getter, high bits 0x10 (final) plus 0x40 (metadata).
  EXPECT_EQ(byte, 0x52);
  EXPECT_EQ(traitKindOf(byte), kTraitGetter);
  EXPECT_EQ(traitAttributesOf(byte), kTraitFinal | kTraitMetadata);
  EXPECT_TRUE(isSlotTraitKind(kTraitConst));
  EXPECT_FALSE(isSlotTraitKind(kTraitClass));
}

}  // namespace
}  // namespace velmora::test
