// The flow metadata adapters: the TC, GC, FC, FD and GR bytes both ways,
// group kinds refused by an adapter that does not take them, malformed
// input, and raw metadata copied unchanged.
#include <gtest/gtest.h>

#include "net/p2p/transport/DataMetadataAdapter.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFP::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the two metadata adapters by comparing exact bytes and by decoding a table of good and
// malformed input. The helper turns an encoded buffer into a vector and frees it, since the buffer
// belongs to the caller. Objects made by a test are released by that test, while decoded ones go
// back through the adapter that made them.
class MetadataAdapterTest : public RTMFPUtil::test::UtilTest {
 protected:
  // The bytes an adapter writes for an object; empty on failure.
  static bool encode(IMetadataAdapter& adapter, RTMFPUtil::Object* object, Bytes* out) {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // On failure the output vector is left as it came, so callers look at the result alone.
    if (!adapter.encodeMetadata(object, &bytes, &length)) return false;
    out->assign(bytes, bytes + length);
    rtmfpFree(bytes);
    return true;
  }
};

TEST_F(MetadataAdapterTest, EncodesEachKindAsItsTwoLettersAndFields) {
  RTMPMetadataAdapter adapter(true);
  auto* gr = new RTMPMetadata();
  // The kind has to come first: setValue is refused on an object that is not yet a GR.
  ASSERT_TRUE(gr->setKind(RTMPMetadata::kGR));
  ASSERT_TRUE(gr->setValue(128));
  auto* gc = new RTMPMetadata();
  ASSERT_TRUE(gc->setKind(RTMPMetadata::kGC));
  // A TC carries a flags byte after its letters: 0x04 announces a stream ID and the low bit is the
  // stream flag, so (1, 300) gives 0x05. Numbers are written seven bits a byte, high bit set on
  // all but the last: 300 is 2 * 128 + 44, hence 0x82 0x2C. GC has no fields and ends after its
  // letters.
  const struct {
    RTMPMetadata* object;
    Bytes bytes;
  } cases[] = {
      {new RTMPMetadata(0, 5), {0x54, 0x43, 0x04, 0x05}},
      {new RTMPMetadata(1), {0x54, 0x43, 0x01}},
      {new RTMPMetadata(1, 300), {0x54, 0x43, 0x05, 0x82, 0x2C}},
      {gr, {0x47, 0x52, 0x81, 0x00}},
      {gc, {0x47, 0x43}},
  };
  for (const auto& c : cases) {
    Bytes bytes;
    EXPECT_TRUE(encode(adapter, c.object, &bytes));
    EXPECT_EQ(bytes, c.bytes);
    c.object->release();
  }
}

TEST_F(MetadataAdapterTest, RefusesEmptyObjectsAndKindChanges) {
  RTMPMetadataAdapter adapter(true);
  auto* empty = new RTMPMetadata();
  Bytes bytes;
  EXPECT_FALSE(encode(adapter, empty, &bytes));
  EXPECT_FALSE(encode(adapter, nullptr, &bytes));
  // TC cannot be chosen through setKind; the TC objects of these tests come from the constructors
  // that take a stream flag.
  EXPECT_FALSE(empty->setKind(RTMPMetadata::kTC));
  EXPECT_FALSE(empty->setValue(3));  // only GR carries a number
  EXPECT_TRUE(empty->setKind(RTMPMetadata::kFC));
  // A kind is set once: after FC the object refuses to become FD.
  EXPECT_FALSE(empty->setKind(RTMPMetadata::kFD));
  empty->release();
}

TEST_F(MetadataAdapterTest, DecodesTheTableAndRefusesMalformedBytes) {
  // The expected fields of a row that does not decode are fillers and are never compared. With
  // groups false, FD and GC are refused, yet GR still decodes. A lone 0x80 or 0x81 is a number
  // whose high bit promises a byte that is not there.
  const struct {
    bool groups;
    Bytes bytes;
    bool decodes;
    int32_t kind;
    uint32_t value;
    uint32_t streamFlag;
    bool streamId;
  } cases[] = {
      {true, {0x54, 0x43}, false, 0, 0, 0, false},
      {true, {0x54, 0x43, 0x00}, true, RTMPMetadata::kTC, 0, 0, false},
      {true, {0x54, 0x43, 0x05, 0x07, 0xEE}, true, RTMPMetadata::kTC, 7, 1, true},  // trailing bytes ignored
      {true, {0x54, 0x43, 0x04}, false, 0, 0, 0, false},        // ID announced, none there
      {true, {0x54, 0x43, 0x04, 0x81}, false, 0, 0, 0, false},  // cut-off VLU
      {true, {0x54, 0x44, 0x00}, false, 0, 0, 0, false},
      {false, {0x46, 0x44}, false, 0, 0, 0, false},
      {true, {0x46, 0x44}, true, RTMPMetadata::kFD, 0, 0, false},
      {true, {0x46, 0x43}, true, RTMPMetadata::kFC, 0, 0, false},
      {false, {0x47, 0x43}, false, 0, 0, 0, false},
      {true, {0x47, 0x43}, true, RTMPMetadata::kGC, 0, 0, false},
      {false, {0x47, 0x52, 0x81, 0x00}, true, RTMPMetadata::kGR, 128, 0, false},
      {true, {0x47, 0x52}, false, 0, 0, 0, false},
      {true, {0x47, 0x52, 0x80}, false, 0, 0, 0, false},
      {true, {0x58, 0x43}, false, 0, 0, 0, false},
      {true, {0x54}, false, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    RTMPMetadataAdapter adapter(c.groups);
    RTMFPUtil::Object* object = nullptr;
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // An ASSERT, because the code below dereferences the object when decoding was expected to
    // succeed.
    ASSERT_EQ(adapter.decodeMetadata(c.bytes.data(), uint32_t(c.bytes.size()), &object), c.decodes);
    if (!c.decodes) {
      // A refused input leaves the caller's pointer null, so there is nothing to release.
      EXPECT_EQ(object, nullptr);
      continue;
    }
    const auto* metadata = static_cast<RTMPMetadata*>(object);
    EXPECT_EQ(metadata->kind(), c.kind);
    EXPECT_EQ(metadata->value(), c.value);
    EXPECT_EQ(metadata->streamFlag(), c.streamFlag);
    EXPECT_EQ(metadata->hasStreamId(), c.streamId);
    uint32_t number = 0;
    // The number can be read from a GR alone; for the other kinds the call must fail, not hand
    // back 0.
    EXPECT_EQ(adapter.getGRValue(object, &number), c.kind == RTMPMetadata::kGR);
    if (c.kind == RTMPMetadata::kGR) {
      EXPECT_EQ(number, c.value);
    }
    adapter.releaseDecodedMetadata(object);
  }
  RTMPMetadataAdapter adapter(true);
  EXPECT_FALSE(adapter.makeGRMetadata(1, nullptr));
  EXPECT_FALSE(adapter.decodeMetadata(nullptr, 2, nullptr));
}

TEST_F(MetadataAdapterTest, DataAdapterCopiesBytesBothWays) {
  DataMetadataAdapter adapter;
  // The zero inside the bytes shows that the length decides what is copied, not a terminator.
  const Bytes raw = {1, 2, 3, 0, 0xFF};
  RTMFPUtil::Object* object = nullptr;
  ASSERT_TRUE(adapter.decodeMetadata(raw.data(), uint32_t(raw.size()), &object));
  const auto* data = static_cast<RTMFPUtil::Data*>(object);
  EXPECT_EQ(Bytes(data->bytes(), data->bytes() + data->length()), raw);
  Bytes bytes;
  EXPECT_TRUE(encode(adapter, object, &bytes));
  EXPECT_EQ(bytes, raw);
  adapter.releaseMetadata(object);

  auto* empty = new RTMFPUtil::Data();
  // The pointer and length start with wrong values, so the checks below prove that encoding an
  // empty object overwrites both. An empty object is a success with no buffer, whereas a null
  // object is a failure.
  uint8_t* none = reinterpret_cast<uint8_t*>(1);
  uint32_t length = 9;
  EXPECT_TRUE(adapter.encodeMetadata(empty, &none, &length));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(length, 0u);
  empty->release();
  EXPECT_FALSE(adapter.encodeMetadata(nullptr, &none, &length));
  uint32_t value = 0;
  // Raw metadata has no GR form, so both GR calls are refused.
  EXPECT_FALSE(adapter.getGRValue(nullptr, &value));
  EXPECT_FALSE(adapter.makeGRMetadata(1, &object));
}

}  // namespace
}  // namespace RTMFP::test
