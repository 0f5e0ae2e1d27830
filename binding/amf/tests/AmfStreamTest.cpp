// Whole values on the data streams: the byte array's readObject and
// writeObject through the stream adapters (fresh tables per call, the
// encoding by objectEncoding, the wire format big-endian whatever the
// array's byte order), and the views' readObject, writeObject and
// writeDynamicProperty on the reader or writer at work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/amf/AmfSupport.h"
#include "binding/amf/tests/AmfFixture.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/data/ObjectStreamClasses.h"

namespace velmora::test {
namespace {

class AmfStreamTest : public AmfTest {
 protected:
  ByteArrayObject* byteArray() {
    return static_cast<ByteArrayObject*>(
        top->constructWithSignature(top->getClassById(amf::kByteArrayClassId)));
  }
  static std::vector<uint8_t> contents(ByteArrayObject* array) {
    ByteArrayFile& file = array->file();
    return {file.data(), file.data() + file.length()};
  }
  template <class View>
  View* view(uint32_t classId) {
    return static_cast<View*>(top->constructWithSignature(top->getClassById(classId)));
  }
};

TEST_F(AmfStreamTest, EachWriteObjectCallHasTablesOfItsOwn) {
  inCore([&] {
    ScriptObject* o = object();
    set(o, "k", makeIntAtom(1));
    ByteArrayObject* array = byteArray();
    array->writeObject(o->asAtom());
    array->writeObject(o->asAtom());
    EXPECT_EQ(hex(contents(array)), "0A 0B 01 03 6B 04 01 01 0A 0B 01 03 6B 04 01 01");
    array->file().position = 0;
    const Atom first = array->readObject();
    const Atom second = array->readObject();
    EXPECT_NE(first, second) << "no reference crosses from one read to the next";
    EXPECT_EQ(textOf(get(second, "k")), "1");
  });
}

TEST_F(AmfStreamTest, EncodingsBelowThreeAreAmf0AndTheWireIsBigEndian) {
  inCore([&] {
    struct {
      uint32_t encoding;
      std::string bytes;
    } cases[] = {
        {0, "00 3F F8 00 00 00 00 00 00 01 01"},
        {1, "00 3F F8 00 00 00 00 00 00 01 01"},
        {2, "00 3F F8 00 00 00 00 00 00 01 01"},
        {3, "05 3F F8 00 00 00 00 00 00 03"},
    };
    for (const auto& c : cases) {
      ByteArrayObject* array = byteArray();
      ByteArrayFile& file = array->file();
      file.objectEncoding = c.encoding;
      file.endian = 1;  // little-endian: the array's own reads and writes only
      array->writeObject(number(1.5));
      array->writeObject(kTrueAtom);
      EXPECT_EQ(hex(contents(array)), c.bytes) << c.encoding;
      file.position = 0;
      EXPECT_EQ(atomToNumber(array->readObject()), 1.5) << c.encoding;
      EXPECT_EQ(array->readObject(), kTrueAtom) << c.encoding;
      EXPECT_EQ(file.objectEncoding, c.encoding);
      EXPECT_EQ(file.endian, 1);
    }
    // A short buffer: EOFError, the position where the reader stopped.
    ByteArrayObject* array = byteArray();
    array->file().write("\x05\x3F\xF8", 3);
    array->file().position = 0;
    EXPECT_EQ(errorId([&] { array->readObject(); }), "EOFError 2030");
    EXPECT_EQ(array->file().position, 1u);
  });
}

// The views act on the reader or writer at work: references resolve against
// its tables, the value is AMF3 whatever objectEncoding the view set, and
// what the view sets changes the adapter, never the wrapped array.
TEST_F(AmfStreamTest, TheViewsShareTheTablesOfTheCodecAtWork) {
  inCore([&] {
    AmfByteInput in(top, bytes("06 03 61 06 00 06 00"));
    EXPECT_EQ(textOf(in.amf3().readValue()), "a");
    auto* input = view<ObjectInputObject>(amf::kObjectInputClassId);
    EXPECT_EQ(error([&] {
                const StreamBinding binding(input, &in.amf3());
                input->setObjectEncoding(0);
                input->setEndian(str("littleEndian"));
                EXPECT_EQ(textOf(input->readObject()), "a");
              }),
              "");
    EXPECT_EQ(in.file().objectEncoding, 3u);
    EXPECT_EQ(in.file().endian, 0);
    EXPECT_EQ(in.file().position, 5u);
    EXPECT_EQ(errorId([&] { input->readObject(); }), "Error 2037");

    AmfByteOutput out(top);
    out.amf3().writeAmf3Value(string("a"));
    auto* output = view<ObjectOutputObject>(amf::kObjectOutputClassId);
    EXPECT_EQ(error([&] {
                const StreamBinding binding(output, &out.amf3());
                output->setObjectEncoding(0);
                output->writeObject(string("a"));
              }),
              "");
    EXPECT_EQ(hex(out.bytes()), "06 03 61 06 00");

    auto* pairs = view<DynamicPropertyOutputObject>(amf::kDynamicPropertyOutputClassId);
    const std::string refused = error([&] {
      const StreamBinding binding(pairs, static_cast<ObjectOutput*>(&out.amf0()));
      pairs->writeDynamicProperty(nullptr, kNullObjectAtom);
    });
    EXPECT_EQ(refused.substr(0, refused.find(':')), "TypeError 2007");
    EXPECT_NE(refused.find("name"), std::string::npos) << refused;
  });
}

}  // namespace
}  // namespace velmora::test
