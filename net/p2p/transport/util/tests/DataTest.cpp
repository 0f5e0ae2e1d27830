// The byte buffer's storage rules, hexadecimal forms and comparisons; the
// hash, checksum and VLU codec by table and against a python3 model.
#include "net/p2p/transport/util/Data.h"

#include <cstring>
#include <sstream>

#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Vlu.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using DataTest = UtilTest;

// Copies the buffer out, so a result stays valid when the buffer later grows or goes. A fresh
// buffer has null bytes and gives an empty vector.
std::vector<uint8_t> contents(const Data& d) { return {d.bytes(), d.bytes() + d.length()}; }

// A buffer that never had storage gets it from setLength. Once storage exists, init must refuse,
// since the buffer is already in use, while increaseLength must still work.
TEST_F(DataTest, SetLengthOnFreshBufferMakesOwnedZeroedStorage) {
  // Length 0 is the edge case: the buffer then holds no byte, but its pointer must no longer be
  // null.
  for (uint32_t length : {0u, 1u, 40u}) {
    Data d;
    EXPECT_EQ(d.bytes(), nullptr);
    ASSERT_TRUE(d.setLength(length));
    ASSERT_NE(d.bytes(), nullptr) << length;
    EXPECT_EQ(contents(d), std::vector<uint8_t>(length, 0));
    EXPECT_FALSE(d.init("x", 1, 0)) << "storage exists already";
    EXPECT_TRUE(d.increaseLength(3)) << "growable";
  }
}

// Bytes up to the old length survive growth, and bytes gained by it read as zero.
TEST_F(DataTest, GrowthKeepsBytesAndZeroesTheRest) {
  Data d("abc", 3, 0);
  ASSERT_TRUE(d.setLength(10));
  EXPECT_EQ(contents(d), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0}));
  // Shortening and growing again zeroes what lay beyond the shorter length.
  ASSERT_TRUE(d.setLength(1));
  // The storage still has room for three bytes here, so without zeroing the old 'b' and 'c' would
  // come back.
  ASSERT_TRUE(d.setLength(3));
  EXPECT_EQ(contents(d), (std::vector<uint8_t>{'a', 0, 0}));
}

// Each row builds a buffer on the first 4 bytes of outside and tries one longer length. The
// lengths tried stay within the 8 bytes of outside when the buffer refers to it, so moving only
// the length to 6 still covers real memory.
TEST_F(DataTest, FlagsDecideOwnershipGrowthAndCap) {
  uint8_t outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Row {
    uint32_t flags;
    uint32_t tryLength;
    bool grows;
  } rows[] = {
      {0, 12, true},            // a copy is always growable
      {kDataCapped, 5, false},  // capped at 4
      {kDataRefer, 6, true},    // neither: only the length moves
      {kDataRefer | kDataCapped, 5, false},
  };
  for (const Row& row : rows) {
    Data d(outside, 4, row.flags);
    // Comparing pointers, not contents, tells a reference from a copy.
    EXPECT_EQ(d.bytes() == outside, (row.flags & kDataRefer) != 0) << row.flags;
    EXPECT_EQ(d.setLength(row.tryLength), row.grows) << row.flags;
    // After a refusal the length is still 4. Going down to 2 and back to 4 must work, because the
    // cap is measured from the initial length and not from the current one; one more byte would
    // make 5 and is refused.
    if (!row.grows) {
      EXPECT_EQ(d.length(), 4u);
      EXPECT_TRUE(d.setLength(2));
      EXPECT_TRUE(d.setLength(4)) << "the cap is the initial length";
      EXPECT_FALSE(d.appendBytes("z", 1));
    }
  }
  // The block comes from rtmfpMalloc because the buffer takes it over and has to replace it to
  // reach 5000 bytes.
  Data owned(rtmfpMalloc(16), 16, kDataRefer | kDataOwned | kDataGrowable);
  EXPECT_TRUE(owned.setLength(5000)) << "owned referred storage grows and is freed";
  Data none;
  // Null bytes with a length cannot be referred to, so init refuses them.
  EXPECT_FALSE(none.init(nullptr, 4, kDataRefer));
}

// The buffer holds 2 bytes, so each request passes 2^32 when computed in 32 bits. 2 + (2^32 - 2)
// wraps to 0 and 2 + (2^32 - 1) to 1. In hexadecimal every byte takes two digits: 0x80000000
// doubles to 2^32, and UINT32_MAX / 2 doubles to 2^32 - 2, which reaches 2^32 with the 2 bytes
// present. A wrapped sum would look like a small length that fits.
TEST_F(DataTest, LengthsThatWouldWrapFail) {
  Data d("ab", 2, 0);
  EXPECT_FALSE(d.increaseLength(UINT32_MAX - 1));
  EXPECT_FALSE(d.appendBytes(nullptr, UINT32_MAX));
  EXPECT_FALSE(d.appendHex(nullptr, 0x80000000u));
  EXPECT_FALSE(d.appendHex(nullptr, UINT32_MAX / 2));
  EXPECT_EQ(contents(d), (std::vector<uint8_t>{'a', 'b'}));
}

// The source of an append may lie inside the buffer's own storage, which the append can move while
// it makes room. The bytes must then be read from the new place.
TEST_F(DataTest, AppendFromItselfFollowsMovedStorage) {
  Data d("0123456789", 10, 0);
  // d.bytes() is asked for again in each round because the round before may have moved the
  // storage. Six rounds add "234" each time, so 10 bytes become 28.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(d.appendBytes(d.bytes() + 2, 3));
  EXPECT_EQ(std::string(d.bytes(), d.bytes() + d.length()), "0123456789234234234234234234");
  Data h("\x01\xab", 2, 0);
  // The two bytes 01 ab become four digits after themselves, 6 bytes in all. Only the bytes
  // present before the call are converted.
  ASSERT_TRUE(h.appendHexOf(&h));
  EXPECT_EQ(std::string(h.bytes() + 2, h.bytes() + 6), "01ab");
}

// Conversion from text is all or nothing: "00zz" starts with a good pair, yet nothing of it may
// stay. Odd lengths fail, while null and empty text succeed and add nothing.
TEST_F(DataTest, Hex) {
  struct Row {
    const char* text;
    bool ok;
    std::vector<uint8_t> appended;
  } rows[] = {
      {"0aFf", true, {0x0A, 0xFF}}, {"0g", false, {}},   {"abc", false, {}},           {"", true, {}},
      {nullptr, true, {}},          {"00zz", false, {}}, {"9A0f", true, {0x9A, 0x0F}},
  };
  for (const Row& row : rows) {
    // The byte already present shows that a failed append keeps what was there and that a good one
    // adds after it.
    Data d("\x55", 1, 0);
    EXPECT_EQ(d.appendFromHex(row.text), row.ok) << (row.text ? row.text : "null");
    std::vector<uint8_t> want{0x55};
    want.insert(want.end(), row.appended.begin(), row.appended.end());
    EXPECT_EQ(contents(d), want) << (row.text ? row.text : "null");
  }
  Data view;
  EXPECT_TRUE(view.appendFromHex(std::string_view("0a1z", 2))) << "a view ends where it says";
  EXPECT_EQ(contents(view), std::vector<uint8_t>{0x0A});
  Data d;
  // Digits are written in lower case, two per byte. A null source stands for zero bytes, so a
  // count of 1 adds "00".
  ASSERT_TRUE(d.appendHex("\x0a\xff\x10", 3));
  ASSERT_TRUE(d.appendHex(nullptr, 1));
  EXPECT_EQ(std::string(d.bytes(), d.bytes() + d.length()), "0aff1000");
}

// Order is decided by the first differing byte, then by length, and the result is exactly -1, 0 or
// 1. The "\xff" row needs unsigned bytes: 'a' is 0x61 and sorts below 0xFF, but would sort above
// it if the bytes were signed.
TEST_F(DataTest, CompareIsLexicographicWithPrefixFirst) {
  Data ab("ab", 2, 0);
  Data empty;
  ASSERT_TRUE(empty.setLength(0));
  struct Row {
    const Data* buffer;
    const char* bytes;
    uint32_t count;
    int order;
  } rows[] = {
      {&ab, "abc", 3, -1},  {&ab, "a", 1, 1},     {&ab, "ab", 2, 0},       {&ab, "b", 1, -1},
      {&ab, "\xff", 1, -1}, {&ab, nullptr, 0, 1}, {&empty, nullptr, 0, 0}, {&ab, nullptr, 2, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.buffer->compareBytes(row.bytes, row.count), row.order) << (row.bytes ? row.bytes : "null");
  }
  Data abc("abc", 3, 0);
  EXPECT_EQ(ab.compare(&abc), -1);
  // A null buffer gives -1, whereas null bytes in the table above give 1 against the same "ab".
  // Callers cannot treat the two forms alike.
  EXPECT_EQ(ab.compare(nullptr), -1);
  EXPECT_TRUE(ab.isEqualToBytes("ab", 2));
  EXPECT_FALSE(ab.isEqual(nullptr));
  EXPECT_FALSE(ab.appendData(nullptr));
  EXPECT_FALSE(ab.appendHexOf(nullptr));
}

TEST_F(DataTest, HashAndChecksumCases) {
  // 0xFFFFFFFF is -1 in 32 bits, which is what a byte read as signed gives. Reading it as unsigned
  // would give 255 and change hashes of bytes from 0x80 up.
  EXPECT_EQ(hashBytes("\xff", 1), 0xFFFFFFFFu);
  EXPECT_EQ(hashBytes("\x01\x02", 2), 65589u);
  EXPECT_EQ(hashBytes(nullptr, 4), 0u);
  EXPECT_EQ(hashBytes("x", 0), 0u);
  Data d("\x01\x02", 2, 0);
  EXPECT_EQ(d.hash(), 65589u);
  // The pair 0x0102 plus the odd last byte 0x03 is 0x0105, and its complement is 0xFEFA. The last
  // byte is added as it stands; padded on the right to 0x0300 it would give 0xFBFD. With no bytes
  // the sum is 0 and the complement 0xFFFF.
  EXPECT_EQ(checksum16("\x01\x02\x03", 3), 0xFEFA);
  EXPECT_EQ(checksum16("", 0), 0xFFFF);
}

// A VLU carries 7 bits per byte, highest group first, and a set top bit means that more bytes
// follow. 128 is 1 * 2^7 + 0, hence 0x81 0x00. 64 bits are nine groups and one bit, so UINT64_MAX
// takes ten bytes.
TEST_F(DataTest, VluCases) {
  struct EncodeRow {
    uint64_t value;
    std::vector<uint8_t> bytes;
  } encodes[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {UINT64_MAX, {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const EncodeRow& row : encodes) {
    uint8_t out[kVluMaxLength];
    ASSERT_EQ(vluEncode(row.value, out), int(row.bytes.size()));
    EXPECT_EQ(std::vector<uint8_t>(out, out + row.bytes.size()), row.bytes) << row.value;
    // A null output only asks for the length.
    EXPECT_EQ(vluEncode(row.value, nullptr), int(row.bytes.size()));
  }
  // The first group 2 stands at 2^63, so the value is 2^64, one above the range. Decoding then
  // stops at UINT64_MAX but still reports all ten bytes as used, so the caller can step over the
  // field. The eleven-byte form does the same. In zeroLead the empty leading groups add nothing,
  // so a long form of 5 is not an overflow.
  std::vector<uint8_t> overflowing{0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  std::vector<uint8_t> eleven{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  std::vector<uint8_t> zeroLead{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x05};
  struct DecodeRow {
    std::vector<uint8_t> bytes;
    int used;
    uint64_t value;
  } decodes[] = {
      {{0x81, 0x00}, 2, 128},        {{0x81}, 0, 0},           {encodes[3].bytes, 10, UINT64_MAX},
      {overflowing, 10, UINT64_MAX}, {eleven, 11, UINT64_MAX}, {zeroLead, 12, 5},
  };
  for (const DecodeRow& row : decodes) {
    // 42 is a marker: it must survive the truncated {0x81}, whose only byte announces another.
    uint64_t value = 42;
    EXPECT_EQ(vluDecode(row.bytes.data(), &value, row.bytes.data() + row.bytes.size()), row.used);
    EXPECT_EQ(value, row.used ? row.value : 42) << "a failed decode stores nothing";
  }
  const uint8_t big[] = {0x90, 0x80, 0x80, 0x80, 0x00};  // 2^32
  // The first group is 0x10, and 16 * 2^28 is 2^32, one too many for 32 bits. The result is held
  // at UINT32_MAX and the five bytes still count as used.
  uint32_t small = 0;
  EXPECT_EQ(vluDecode32(big, &small, big + 5), 5);
  EXPECT_EQ(small, UINT32_MAX);
  EXPECT_EQ(vluDecode(big, nullptr, big), 0) << "limit not after the bytes";
  EXPECT_EQ(vluDecode(nullptr, nullptr, nullptr), 0);
}

// The first byte announces 3 bytes, so 4 must be available: one for the count and three for the
// data. With 3 available only two would remain, and the decode fails. The return value covers the
// count field alone, not the bytes it announces.
TEST_F(DataTest, CountsMustFitBeforeTheLimit) {
  const uint8_t bytes[] = {0x03, 'a', 'b', 'c', 'd'};
  struct Row {
    size_t available;
    int used;
  } rows[] = {{5, 1}, {4, 1}, {3, 0}, {1, 0}, {0, 0}};
  for (const Row& row : rows) {
    uint32_t count = 99;
    EXPECT_EQ(vluDecodeCount(bytes, &count, bytes + row.available), row.used) << row.available;
    EXPECT_EQ(count, row.used ? 3u : 99u);
  }
  EXPECT_EQ(vluDecodeCount(bytes, nullptr, nullptr), 0) << "the limit is required";
  EXPECT_EQ(vluDecodeCount(bytes + 2, nullptr, bytes), 0);
  const uint8_t huge[] = {0x8F, 0xFF, 0xFF, 0xFF, 0x7F};  // 2^32 - 1
  // The count fits in 32 bits, but no byte follows it before the limit.
  EXPECT_EQ(vluDecodeCount(huge, nullptr, huge + 5), 0);
}

TEST_F(DataTest, AppendOptionRestoresLengthOnFailure) {
  Data d;
  ASSERT_TRUE(appendOption(1, "xyz", 3, &d));
  // The leading 4 counts the type byte and the three value bytes.
  EXPECT_EQ(contents(d), (std::vector<uint8_t>{0x04, 0x01, 'x', 'y', 'z'}));
  ASSERT_TRUE(vluAppend(300, &d));
  // 300 is 2 * 128 + 44 and takes two bytes, so the length goes from 5 to 7.
  EXPECT_EQ(d.length(), 7u);
  EXPECT_FALSE(vluAppend(1, nullptr));
  EXPECT_FALSE(appendOption(1, "x", 1, nullptr));
  // A capped buffer with room for the option's header but not its value.
  uint8_t storage[4] = {};
  Data capped(storage, 4, kDataRefer | kDataCapped);
  ASSERT_TRUE(capped.setLength(1));
  // Type 0x80 takes two bytes and the length field one, so the header fills the buffer exactly, 1
  // + 3 = 4. The value then fails, and the header already written has to be taken back.
  EXPECT_FALSE(appendOption(0x80, "abc", 3, &capped));
  EXPECT_EQ(capped.length(), 1u);
}

TEST_F(DataTest, CodecsAgreeWithPythonModel) {
  const auto lines = modelLines("python3 " PLUMO_TEST_SCRIPTS "/codec_cases.py 53 3000");
  // Without this count a script that printed nothing would pass, because the loop would never run.
  ASSERT_EQ(lines.size(), 4u * 3000u);
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string kind, hex;
    in >> kind;
    // This kind is handled before the shared read below because its second field is a decimal
    // value, not bytes. The encoding is compared with the model first and then decoded back.
    if (kind == "enc") {
      uint64_t value;
      in >> value >> hex;
      uint8_t out[kVluMaxLength];
      const int length = vluEncode(value, out);
      ASSERT_EQ(std::vector<uint8_t>(out, out + length), bytesOfHex(hex)) << line;
      Data d;
      ASSERT_TRUE(vluAppend(value, &d));
      uint64_t back = 0;
      ASSERT_EQ(vluDecode(d.bytes(), &back, d.bytes() + d.length()), length) << line;
      ASSERT_EQ(back, value) << line;
      continue;
    }
    in >> hex;
    // Empty input is written as "-", since >> skips blanks and could not read an empty field.
    const std::vector<uint8_t> bytes = hex == "-" ? std::vector<uint8_t>{} : bytesOfHex(hex);
    const auto size = static_cast<uint32_t>(bytes.size());
    if (kind == "hash") {
      uint32_t want;
      in >> want;
      ASSERT_EQ(hashBytes(bytes.data(), size), want) << line;
    } else if (kind == "sum") {
      uint32_t want;
      in >> want;
      ASSERT_EQ(checksum16(bytes.data(), size), want) << line;
    } else {
      std::string want;
      int used;
      in >> want >> used;
      uint64_t value = 0;
      ASSERT_EQ(vluDecode(bytes.data(), &value, bytes.data() + size), used) << line;
      // The value is compared only after a successful decode. The model writes -1 where the result
      // is UINT64_MAX.
      if (used) {
        ASSERT_EQ(value, want == "-1" ? UINT64_MAX : std::stoull(want)) << line;
      }
    }
  }
}

}  // namespace
}  // namespace RTMFPUtil::test
