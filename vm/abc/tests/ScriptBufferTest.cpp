// The byte-code buffers and the u30 writer.
#include <gtest/gtest.h>

#include <vector>

#include "vm/abc/ByteBuffer.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using ScriptBufferTest = test::CoreTest;

// The block reader's u30 form, written out independently: up to five
// bytes, 7 bits each, low group first.
uint32_t readU30(const uint8_t*& p) {
  uint32_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    const uint8_t byte = *p++;
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return value;
}

TEST_F(ScriptBufferTest, BuffersNameTheirBytesAndNeverFreeThem) {
  static const uint8_t kBlock[] = {0x10, 0x00, 0x2E, 0x00};
  std::vector<uint8_t> stored = {1, 2, 3};

  auto* constant = new (gc) ConstDataScriptBufferImpl(kBlock, sizeof kBlock);
  auto* readOnly = new (gc) ReadOnlyScriptBufferImpl(stored.data(), stored.size());
  ScriptBuffer handle(constant);
  EXPECT_EQ(handle.data(), kBlock);
  EXPECT_EQ(handle.length(), sizeof kBlock);
  EXPECT_EQ(constant->flag(), 1);
  EXPECT_EQ(readOnly->data(), stored.data());
  EXPECT_EQ(readOnly->length(), 3u);
  EXPECT_EQ(readOnly->flag(), 0);

  // Through the base's deleting destructor, as the collector or a pool does.
  // A freed byte block would show as a double free when the vector goes.
  delete static_cast<ScriptBufferImpl*>(constant);
  delete static_cast<ScriptBufferImpl*>(readOnly);
  EXPECT_EQ(kBlock[2], 0x2E);
  EXPECT_EQ(stored[2], 3);
}

TEST_F(ScriptBufferTest, WriteU30LengthsAndRoundTrip) {
  struct Case {
    uint32_t value;
    uint32_t bytes;
  };
  const Case cases[] = {
      {0, 1},       {127, 1},       {128, 2},       {16383, 2},      {16384, 3},      {2097151, 3},
      {2097152, 4}, {268435455, 4}, {268435456, 5}, {1073741823, 5}, {1073741824, 5}, {4294967295u, 5},
  };
  for (bool collected : {true, false}) {
    ByteList list(collected ? gc : nullptr);
    uint32_t end = 0;
    for (const Case& c : cases) {
      ByteBuffer::writeU30(list, c.value);
      EXPECT_EQ(list.length() - end, c.bytes) << c.value;
      const uint8_t* p = list.data() + end;
      EXPECT_EQ(readU30(p), c.value);
      EXPECT_EQ(p, list.data() + list.length()) << c.value;
      end = list.length();
    }
  }
}

TEST_F(ScriptBufferTest, WriteU30GrowsByTheAppendRule) {
  ByteList list(gc);
  ByteBuffer::writeU30(list, 0);
  EXPECT_EQ(list.capacity(), 128u);  // the first byte of an empty list

  // From 16 on the capacity grows by half: 128 -> 192 -> 288.
  while (list.length() < 128) ByteBuffer::writeU30(list, 1);
  EXPECT_EQ(list.capacity(), 128u);
  ByteBuffer::writeU30(list, 300);  // two bytes across the boundary
  EXPECT_EQ(list.capacity(), 192u);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[128], 0xAC);
  EXPECT_EQ(list[129], 0x02);
  while (list.length() < 193) ByteBuffer::writeU30(list, 1);
  EXPECT_EQ(list.capacity(), 288u);

  // Below 16 the capacity doubles.
  ByteList small(nullptr, 5);
  for (int i = 0; i < 6; ++i) ByteBuffer::writeU30(small, 1);
  EXPECT_EQ(small.capacity(), 10u);
}

}  // namespace
}  // namespace velmora::test
