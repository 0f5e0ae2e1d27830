// The typed reads and writes every stream shares, on a byte array's stream:
// byte order against python3's struct, Booleans, UTF-8 with and without a
// length, the 65535-byte limit, text in named character sets against
// python3's codecs, and the end-of-file error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/data/tests/ByteArrayFixture.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::test {
namespace {

using base::test::bytesFromHex;
using base::test::runToolLines;
using base::test::splitFields;

using DataStreamTest = ByteArrayTest;

// Checks writes and reads separately: writes are compared with bytes python3 packs, while reads
// start from fixed hex, so a byte-order mistake made the same way in both directions cannot cancel
// out.
TEST_F(DataStreamTest, TypedValuesFollowTheByteOrder) {
  // One write per row; python3 packs the same value in each order.
  const struct {
    const char* format;   // struct's code
    // Kept as text so that python3 parses the number itself. It must name the same number as the
    // value beside it, or the two sides pack different things.
    const char* literal;  // the value as python3 reads it
    double value;
    // One signature serves every row, so integers travel as doubles. That is exact here, since
    // 4294967040 is far below 2^53, but it exceeds the int32_t range and has to be cast to
    // uint32_t.
    void (*write)(ByteArrayObject*, double);
  } rows[] = {
      {"i", "0x01020304", 0x01020304, [](ByteArrayObject* o, double v) { o->writeInt(int32_t(v)); }},
      {"I", "4294967040", 4294967040.0,
       [](ByteArrayObject* o, double v) { o->writeUnsignedInt(uint32_t(v)); }},
      {"h", "-2", -2, [](ByteArrayObject* o, double v) { o->writeShort(int32_t(v)); }},
      {"f", "1.5", 1.5, [](ByteArrayObject* o, double v) { o->writeFloat(v); }},
      {"d", "-0.1", -0.1, [](ByteArrayObject* o, double v) { o->writeDouble(v); }},
  };
  // Only 1 selects little-endian. 0 and 2 are both held to big-endian output, so an array whose
  // order is 0 must write the same bytes as one set to 2.
  for (int32_t endian : {0, 1, 2}) {
    std::string command = "python3 -c 'import struct; ";
    for (const auto& r : rows)
      command += std::string("print(struct.pack(\"") + (endian == 1 ? "<" : ">") + r.format + "\", " +
                 r.literal + ").hex()); ";
    const std::vector<std::string> expected = runToolLines(command + "'");
    // Stops the test here if python3 printed too few lines, because the loop below indexes
    // expected by row.
    ASSERT_EQ(expected.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
      const Atom a = newArray();
      fileOf(a).endian = endian;
      rows[i].write(arrayOf(a), rows[i].value);
      EXPECT_EQ(bytesOf(a), bytesFromHex(expected[i])) << "endian " << endian << " " << rows[i].format;
    }
  }
  // Three big-endian values back to back: fffe is -2, 3fc00000 is 1.5 and the last eight bytes are
  // -0.1. Each read starts where the one before ended, so the calls must keep this order.
  const Atom back = arrayWith(bytesFromHex("fffe3fc00000bfb999999999999a"));
  ByteArrayObject* o = arrayOf(back);
  EXPECT_EQ(o->readShort(), -2);
  EXPECT_EQ(o->readFloat(), 1.5);
  EXPECT_EQ(o->readDouble(), -0.1);
  // The same three values, with the bytes reversed inside each value and not across the whole
  // array.
  const Atom little = arrayWith(bytesFromHex("feff0000c03f9a9999999999b9bf"));
  fileOf(little).endian = 1;
  EXPECT_EQ(arrayOf(little)->readShort(), -2);
  EXPECT_EQ(arrayOf(little)->readFloat(), 1.5);
  EXPECT_EQ(arrayOf(little)->readDouble(), -0.1);
  // 0x80 reads as true, the first 0xFF is sign-extended to -1, and FF 00 stays positive as 65280.
  const Atom signs = arrayWith({0x80, 0xFF, 0xFF, 0x00});
  EXPECT_EQ(arrayOf(signs)->readBoolean(), 1) << "any non-zero byte";
  EXPECT_EQ(arrayOf(signs)->readByte(), -1);
  EXPECT_EQ(arrayOf(signs)->readUnsignedShort(), 0xFF00u);
}

TEST_F(DataStreamTest, Utf8TextWithAndWithoutItsLength) {
  // The prefix 00 03 announces three bytes. The text stops after one character, yet the position
  // moves to 2 + 3 = 5, so a following read starts after the whole field.
  const Atom a = arrayWith({0x00, 0x03, 'a', 0x00, 'b'});
  EXPECT_EQ(text(arrayOf(a)->readUTF()), "a") << "the text ends at its zero byte";
  EXPECT_EQ(get(a, "position"), core->intToAtom(5)) << "all the bytes are consumed";

  // A complete byte order mark is dropped. Bytes that are not valid UTF-8, such as a mark cut to
  // two bytes or a lone FF, become one character each with the byte's own value.
  const struct {
    std::vector<uint8_t> bytes;
    std::u16string text;
  } cases[] = {
      {{0xEF, 0xBB, 0xBF}, u""},
      {{0xEF, 0xBB}, u"\u00EF\u00BB"},
      {{0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, u"\u00E9"},
      {{0xFF, 'x'}, u"\u00FFx"},
  };
  for (const auto& c : cases) {
    String* s = arrayOf(arrayWith(c.bytes))->readUTFBytes(uint32_t(c.bytes.size()));
    ASSERT_EQ(s->length(), int32_t(c.text.size()));
    for (size_t i = 0; i < c.text.size(); ++i) EXPECT_EQ(s->unitAt(int32_t(i)), c.text[i]);
  }
  // The prefix promises nine bytes and one is there. The position stays after the prefix and does
  // not return to 0.
  const Atom shortText = arrayWith({0x00, 0x09, 'a'});
  const std::string e = errorOf([&] { arrayOf(shortText)->readUTF(); });
  EXPECT_TRUE(has(e, "#2030")) << e;
  EXPECT_EQ(get(shortText, "position"), core->intToAtom(2)) << "only the length was read";
}

TEST_F(DataStreamTest, WriteUtfTakesAtMost65535Bytes) {
  // 65535 is the largest length the two-byte prefix can hold. 32767 two-byte characters plus one x
  // make 65535 bytes; 32768 of them make 65536 and must fail, though the string has only half as
  // many characters.
  for (size_t n : {65535u, 65536u}) {
    // Two-byte characters make the UTF-8 length differ from the length.
    std::u16string units(n / 2, u'\u00E9');
    if (n % 2) units += u'x';
    String* textValue = String::createUtf16(core, units);
    const Atom a = newArray();
    const std::string e = errorOf([&] { arrayOf(a)->writeUTF(textValue); });
    if (n == 65535) {
      EXPECT_EQ(e, "");
      // Two prefix bytes, FF FF, and then the 65535 bytes of text.
      EXPECT_EQ(fileOf(a).length(), 65537u);
      EXPECT_EQ(fileOf(a).data()[0], 0xFF);
      EXPECT_EQ(fileOf(a).data()[1], 0xFF);
    } else {
      EXPECT_TRUE(has(e, "RangeError") && has(e, "#2006")) << e;
      EXPECT_EQ(fileOf(a).length(), 0u) << "nothing written";
    }
  }
  const Atom b = newArray();
  arrayOf(b)->writeUTFBytes(core->internLatin1("\xE9"));
  EXPECT_EQ(bytesOf(b), (std::vector<uint8_t>{0xC3, 0xA9})) << "no length, no terminator";
}

TEST_F(DataStreamTest, NamedCharacterSetsAgreeWithPythonsCodecs) {
  const struct {
    const char* charSet;
    const char* codec;  // python3's name of the same encoding
    const char* hex;
    // The byte count asked for, and how far the position must move. For utf-16le, 5 bytes are
    // asked for and 4 consumed, although the array holds 7.
    uint32_t length, consumed;
  } reads[] = {
      {"utf-16le", "utf-16-le", "4100e900ac2042", 5, 4},  // an odd length loses its last byte
      {"UTF-8", "utf-8", "c3a9e282ac41", 6, 6},          {"utf-16be", "utf-16-be", "00e920ac", 4, 4},
      {"iso-8859-1", "latin-1", "41e9ff", 3, 3},         {"Shift_JIS", "shift_jis", "82a08341", 4, 4},
      {"no-such-charset", "mac_roman", "41e9a5", 3, 3},
  };
  // Each argument is codec:hex:count. The script decodes only the consumed bytes and prints the
  // text as UTF-8 in hex, which keeps the output plain ASCII.
  std::string command =
      "python3 -c 'import sys\nfor a in sys.argv[1:]:\n c, h, n = a.split(\":\")\n "
      "print(bytes.fromhex(h)[:int(n)].decode(c).encode(\"utf-8\").hex())' ";
  for (const auto& r : reads)
    command += std::string(r.codec) + ":" + r.hex + ":" + std::to_string(r.consumed) + " ";
  const std::vector<std::string> expected = runToolLines(command);
  ASSERT_EQ(expected.size(), std::size(reads));
  for (size_t i = 0; i < std::size(reads); ++i) {
    const Atom a = arrayWith(bytesFromHex(reads[i].hex));
    String* s = arrayOf(a)->readMultiByte(reads[i].length, core->internLatin1(reads[i].charSet));
    Utf8StringCopy utf8(s);
    EXPECT_EQ(std::vector<uint8_t>(utf8.c_str(), utf8.c_str() + utf8.length()), bytesFromHex(expected[i]))
        << reads[i].charSet;
    EXPECT_EQ(get(a, "position"), core->intToAtom(int32_t(reads[i].consumed))) << reads[i].charSet;
  }

  const struct {
    const char* charSet;
    // An unknown name is expected to fall back to Mac Roman, for writing as for reading.
    const char* codec;
  } writes[] = {{"utf-16le", "utf-16-le"}, {"UTF-16BE", "utf-16-be"},  {"utf-8", "utf-8"},
                {"latin1", "latin-1"},     {"shift_jis", "shift_jis"}, {"no-such-charset", "mac_roman"}};
  // The UTF encodings hold all three characters. Shift_JIS lacks the second, giving 41 3f 82 a0,
  // and Latin-1 lacks the third, giving 41 e9 3f.
  const std::u16string sample = u"A\u00E9\u3042";
  std::string encode =
      "python3 -c 'import sys\nt = \"A\\u00e9\\u3042\"\nfor c in sys.argv[1:]:\n "
      "print(t.encode(c, \"replace\").hex())' ";
  for (const auto& w : writes) encode += std::string(w.codec) + " ";
  const std::vector<std::string> encoded = runToolLines(encode);
  ASSERT_EQ(encoded.size(), std::size(writes));
  for (size_t i = 0; i < std::size(writes); ++i) {
    const Atom a = newArray();
    arrayOf(a)->writeMultiByte(String::createUtf16(core, sample), core->internLatin1(writes[i].charSet));
    EXPECT_EQ(bytesOf(a), bytesFromHex(encoded[i]))
        << writes[i].charSet << ": a character the set lacks is ?";
  }
  const Atom a = newArray();
  // The array is empty, so the read would also run past the end; the missing name has to be
  // reported first.
  EXPECT_TRUE(has(errorOf([&] { arrayOf(a)->readMultiByte(1, nullptr); }), "#2007"));
  EXPECT_TRUE(has(errorOf([&] { arrayOf(a)->readMultiByte(1, core->internLatin1("utf-8")); }), "#2030"));
}

TEST_F(DataStreamTest, FixedReadsPastTheEndRaiseEndOfFile) {
  const Atom a = arrayWith({1, 2, 3});
  ByteArrayObject* o = arrayOf(a);
  EXPECT_TRUE(has(errorOf([&] { o->readInt(); }), "#2030"));
  EXPECT_EQ(get(a, "position"), core->intToAtom(0)) << "a failed read consumes nothing";
  // Gets the first two bytes, which the failed four-byte read left in place.
  EXPECT_EQ(o->readUnsignedShort(), 0x0102u);
  set(a, "position", core->intToAtom(9));
  EXPECT_TRUE(has(errorOf([&] { o->readUnsignedByte(); }), "#2030")) << "from beyond the length";
  // The position is still 9, beyond the three bytes, and a read of zero bytes must succeed even
  // there.
  EXPECT_EQ(errorOf([&] { o->readUTFBytes(0); }), "") << "nothing asked, nothing missing";
}

}  // namespace
}  // namespace velmora::test
