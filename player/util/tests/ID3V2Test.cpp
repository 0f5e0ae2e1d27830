// ID3V2: the header and frame cases on tags the test writes (versions and
// flags, the four encodings, descriptions, links, encrypted, compressed and
// unsynchronised frames, frames that claim too much), the tags that
// python3-mutagen and id3v2 write walked against mutagen's decoding, and
// trimTrailingSpace.
#include "player/util/ID3V2.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace player::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes four bytes, highest first. A syncsafe size carries seven bits a byte, so 257 becomes 00
// 00 02 01 where the plain form is 00 00 01 01; bits above the 28th are lost.
void putSize(Bytes& out, uint32_t size, bool syncsafe) {
  for (int shift = 3; shift >= 0; --shift)
    out.push_back(uint8_t(syncsafe ? size >> (7 * shift) & 0x7F : size >> (8 * shift) & 0xFF));
}

// One frame of a version 3 or 4 tag.
Bytes frame(const std::string& id, const Bytes& body, uint8_t version, uint16_t flags = 0) {
  Bytes out = bytesOf(id);
  // The size counts the body as stored, without the ten header bytes, and is syncsafe for version
  // 4 but plain for version 3. Below 128 both forms give the same bytes.
  putSize(out, uint32_t(body.size()), version == 4);
  out.push_back(uint8_t(flags >> 8));
  out.push_back(uint8_t(flags));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The size leaves out the ten header bytes and is syncsafe whatever the version, unlike a frame's.
// Tests patch the result by index: 3 is the version, 5 the flags, and 10 the first byte after the
// header.
Bytes tag(uint8_t version, const std::vector<Bytes>& frames, uint8_t flags = 0) {
  Bytes body;
  for (const Bytes& f : frames) body.insert(body.end(), f.begin(), f.end());
  Bytes out = {'I', 'D', '3', version, 0, flags};
  putSize(out, uint32_t(body.size()), true);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes text(uint8_t encoding, const std::string& value) {
  Bytes out = {encoding};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

Bytes deflated(const std::string& value) {
  // compressBound gives the worst case; compress then stores the real length in size, and without
  // the resize the frame would carry unused bytes behind the stream.
  uLongf size = compressBound(uLong(value.size()));
  Bytes out(size);
  EXPECT_EQ(
      compress(out.data(), &size, reinterpret_cast<const Bytes::value_type*>(value.data()), value.size()),
      Z_OK);
  out.resize(size);
  return out;
}

struct Delivered {
  std::string id, text;
  bool operator==(const Delivered&) const = default;
};

// Copies each id and value as soon as nextFrame gives them, so no result depends on how long those
// pointers stay valid. Any return other than 1 ends the loop, so the list alone does not tell a
// normal end from a failure.
std::vector<Delivered> walk(const Bytes& data, int32_t movieVersion = 10) {
  ID3V2 tag;
  EXPECT_GT(tag.readHeader(data), 0);
  std::vector<Delivered> out;
  const char *id, *value;
  while (tag.nextFrame(&id, &value, movieVersion) == 1) out.push_back({id, value});
  return out;
}

TEST(ID3V2Test, HeaderTable) {
  const Bytes plain = tag(3, {frame("TIT2", text(0, "Song"), 3)});
  struct Row {
    const char* name;
    Bytes data;
    int32_t result;
  };
  Bytes v22 = tag(2, {bytesOf("TT2\0\0\5\0Song")});
  Bytes flags20 = plain, version5 = plain, notId3 = plain, footer = plain;
  flags20[5] = 0x20;
  version5[3] = 5;
  notId3[0] = 'X';
  footer[5] = 0x10;
  // An accepted tag gives its full size, here 10 + 10 + 5 = 25 bytes, a refused one -1, and a good
  // header whose tag runs past the data 0. With the footer flag set the result stays 25: no footer
  // bytes are added.
  const Row rows[] = {
      {"a version 2.3 tag", plain, int32_t(plain.size())},
      {"version 2.2 is accepted", v22, int32_t(v22.size())},
      {"flags 0x20", flags20, -1},
      {"version 5", version5, -1},
      {"no ID3 mark", notId3, -1},
      {"a footer flag is allowed", footer, int32_t(plain.size())},
      {"nine bytes", Bytes(plain.begin(), plain.begin() + 9), -1},
      {"the tag longer than the data", Bytes(plain.begin(), plain.end() - 1), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ID3V2 id3;
    EXPECT_EQ(id3.readHeader(row.data), row.result);
  }
  ID3V2 old;
  ASSERT_GT(old.readHeader(v22), 0);
  EXPECT_EQ(old.majorVersion(), 2);
  const char *id, *value;
  EXPECT_EQ(old.nextFrame(&id, &value, 10), 0);  // 2.2 delivers no frames
}

// Where a frame is to be skipped, a good one follows it: its delivery shows that the reader
// stepped over exactly the skipped frame's bytes and went on.
TEST(ID3V2Test, FrameTable) {
  const Bytes utf16Bom = {1, 0xFF, 0xFE, 'A', 0};
  const Bytes pair = {2, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x00, 'x', 0};  // U+1F600, then the end
  const Bytes lone = {2, 0xD8, 0x3D, 0x00, 'b'};                       // a lone high surrogate
  const std::string deflatedTitle = "Deflated title";
  // The inflated size stands before the stream: 15, for the encoding byte and 14 characters, plain
  // here and syncsafe in version 4. The encoding byte itself is inside the compressed data.
  Bytes v3Compressed = {0, 0, 0, uint8_t(deflatedTitle.size() + 1)};
  const Bytes v3Body = deflated(std::string(1, '\0') + deflatedTitle);
  v3Compressed.insert(v3Compressed.end(), v3Body.begin(), v3Body.end());
  Bytes v4Compressed;
  putSize(v4Compressed, uint32_t(deflatedTitle.size() + 1), true);
  v4Compressed.insert(v4Compressed.end(), v3Body.begin(), v3Body.end());
  // An encoding byte and three language letters come before the description, its zero and the
  // value. The count 11 below keeps the string from ending at that inner zero.
  Bytes comment = {0, 'e', 'n', 'g'};
  for (char c : std::string("about\0it is", 11)) comment.push_back(uint8_t(c));
  // The description is UTF-16 and ends in two zero bytes, while the link after it is one byte a
  // character whatever the encoding byte says, so E9 has to come out as C3 A9.
  Bytes wxxx = {1, 0xFF, 0xFE, 'd', 0, 0, 0};
  for (char c : std::string("http://x/\xe9")) wxxx.push_back(uint8_t(c));
  struct Row {
    const char* name;
    Bytes data;
    std::vector<Delivered> frames;
  };
  // In the unsynchronised row the 00 after FF is dropped, leaving a, FF, E0, b, and the two high
  // bytes become C3 BF and C3 A0. The group row's 9 comes before the encoding byte. Some expected
  // strings are split before b because the hex escape would take it as another digit.
  const Row rows[] = {
      {"UTF-16 with a little-endian mark", tag(3, {frame("TIT2", utf16Bom, 3)}), {{"TIT2", "A"}}},
      {"Latin-1 to UTF-8", tag(3, {frame("TPE1", text(0, "Caf\xe9"), 3)}), {{"TPE1", "Caf\xc3\xa9"}}},
      {"UTF-8 copied",
       tag(4, {frame("TALB", text(3, "\xc3\xa9t\xc3\xa9"), 4)}),
       {{"TALB", "\xc3\xa9t\xc3\xa9"}}},
      {"UTF-16 big-endian with a surrogate pair",
       tag(4, {frame("TIT2", pair, 4)}),
       {{"TIT2", "\xf0\x9f\x98\x80"}}},
      {"a lone surrogate",
       tag(4, {frame("TIT2", lone, 4)}),
       {{"TIT2",
         "\xef\xbf\xbd"
         "b"}}},
      {"TXXX gives its value", tag(3, {frame("TXXX", text(0, std::string("x\0y", 3)), 3)}), {{"TXXX", "y"}}},
      {"COMM skips its language and description", tag(3, {frame("COMM", comment, 3)}), {{"COMM", "it is"}}},
      {"WXXX: a UTF-16 description, a Latin-1 link",
       tag(3, {frame("WXXX", wxxx, 3)}),
       {{"WXXX", "http://x/\xc3\xa9"}}},
      {"a link starting with h is skipped",
       tag(3, {frame("WOAR", bytesOf("http://a"), 3), frame("TIT2", text(0, "t"), 3)}),
       {{"TIT2", "t"}}},
      {"other frames are skipped",
       tag(3, {frame("APIC", Bytes(20, 7), 3), frame("TIT2", text(0, "t"), 3)}),
       {{"TIT2", "t"}}},
      {"an encrypted 2.3 frame is skipped",
       tag(3, {frame("TIT2", {0x80, 0, 'z'}, 3, 0x0040), frame("TPE1", text(0, "b"), 3)}),
       {{"TPE1", "b"}}},
      {"an encrypted 2.4 frame is skipped",
       tag(4, {frame("TIT2", {0x80, 0, 'z'}, 4, 0x0004), frame("TPE1", text(0, "b"), 4)}),
       {{"TPE1", "b"}}},
      {"an undefined 2.3 flag makes it unusable",
       tag(3, {frame("TIT2", text(0, "a"), 3, 0x0100), frame("TPE1", text(0, "b"), 3)}),
       {{"TPE1", "b"}}},
      {"an encoding above 3 skips the frame",
       tag(3, {frame("TIT2", text(4, "a"), 3), frame("TPE1", text(0, "b"), 3)}),
       {{"TPE1", "b"}}},
      {"a 2.3 compressed frame inflated",
       tag(3, {frame("TIT2", v3Compressed, 3, 0x0080)}),
       {{"TIT2", deflatedTitle}}},
      {"a 2.4 compressed frame with its length",
       tag(4, {frame("TIT2", v4Compressed, 4, 0x0009)}),
       {{"TIT2", deflatedTitle}}},
      {"a 2.4 group byte", tag(4, {frame("TIT2", {9, 0, 'g'}, 4, 0x0040)}), {{"TIT2", "g"}}},
      {"a 2.4 unsynchronised frame",
       tag(4, {frame("TIT2", {0, 'a', 0xFF, 0x00, 0xE0, 'b'}, 4, 0x0002)}),
       {{"TIT2",
         "a\xc3\xbf\xc3\xa0"
         "b"}}},
      {"padding ends the walk",
       tag(3, {frame("TIT2", text(0, "a"), 3), Bytes(12, 0), frame("TPE1", text(0, "b"), 3)}),
       {{"TIT2", "a"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(walk(row.data), row.frames);
  }
}

TEST(ID3V2Test, FramesThatClaimTooMuchEndTheWalk) {
  // A frame larger than the rest of the tag: the earlier frame stays delivered.
  Bytes data = tag(3, {frame("TIT2", text(0, "a"), 3), frame("TPE1", text(0, "bb"), 3)});
  // Index 28 is the third of the four size bytes at 26 to 29, so the frame claims 40 * 256 + 3 =
  // 10243 bytes where 3 are left.
  data[10 + 11 + 7] = 40;  // TPE1's size
  EXPECT_EQ(walk(data), (std::vector<Delivered>{{"TIT2", "a"}}));
  // A compressed frame that claims to inflate beyond the tag.
  Bytes huge = {0, 0x10, 0, 0};
  // The stream itself is valid and holds 40 bytes; what has to end the walk is the length before
  // it, 0x00100000 or 1048576 bytes.
  const Bytes body = deflated(std::string(40, 'z'));
  huge.insert(huge.end(), body.begin(), body.end());
  EXPECT_TRUE(walk(tag(3, {frame("TIT2", text(0, "a"), 3), frame("TPE1", huge, 3, 0x0080)})) ==
              (std::vector<Delivered>{{"TIT2", "a"}}));
  // A compressed frame whose data is not zlib's.
  Bytes broken = {0, 0, 0, 8, 1, 2, 3, 4};
  EXPECT_TRUE(walk(tag(3, {frame("TPE1", broken, 3, 0x0080)})).empty());
}

TEST(ID3V2Test, ADescriptionWithoutValueByMovieVersion) {
  // The frame holds a description, its zero and nothing more. At movie version 9 the empty value
  // is delivered; at 8 the description takes its place.
  const Bytes data = tag(3, {frame("TXXX", text(0, std::string("desc\0", 5)), 3)});
  EXPECT_EQ(walk(data, 9), (std::vector<Delivered>{{"TXXX", ""}}));
  EXPECT_EQ(walk(data, 8), (std::vector<Delivered>{{"TXXX", "desc"}}));
}

TEST(ID3V2Test, TagsFromMutagenAndId3v2MatchMutagensDecoding) {
  char folder[] = "/tmp/plumo-id3v2-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const auto lines =
      base::test::runToolLines(std::string("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/id3_tags.py ") + folder);
  std::vector<std::pair<std::string, std::vector<Delivered>>> tags;
  for (const std::string& line : lines) {
    const auto f = base::test::splitFields(line);
    if (f[0] == "tag") tags.push_back({f[1], {}});
    if (f[0] != "frame" || tags.empty()) continue;
    std::string utf8;
    // A line without a third field stands for an empty text. Otherwise two digits make a byte:
    // c3a9 gives C3 and A9.
    const std::string hex = f.size() > 2 ? f[2] : "";
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      utf8.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    tags.back().second.push_back({f[1], utf8});
  }
  // Without this check, a script that printed nothing would let the test pass with no tag
  // compared.
  ASSERT_EQ(tags.size(), 5u);
  for (const auto& [path, expected] : tags) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(walk(file), expected);
    // The files must go first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
  }
  rmdir(folder);
}

// Hostile tags: seeded random bodies behind valid headers (every flag, both
// versions, frames that claim compression and unsynchronisation) walk to
// their end inside the data; the address sanitizer watches the reads.
TEST(ID3V2Test, RandomTagsWalkToTheirEnd) {
  std::mt19937 random(2611);
  for (int round = 0; round < 3000; ++round) {
    const uint8_t version = uint8_t(3 + random() % 2);
    std::vector<Bytes> frames;
    const int count = int(random() % 4);
    for (int i = 0; i < count; ++i) {
      Bytes body(random() % 40);
      // Roughly a third of the bytes are forced to FF, the value unsynchronisation turns on, so
      // that FF 00 pairs and a trailing FF turn up often enough to be tried.
      for (uint8_t& b : body) b = uint8_t(random() % 3 == 0 ? 0xFF : random());
      const char* ids[] = {"TIT2", "TXXX", "COMM", "WXXX", "WOAR", "APIC"};
      frames.push_back(frame(ids[random() % 6], body, version, uint16_t(random())));
    }
    Bytes data = tag(version, frames, uint8_t(random() % 2 ? 0x80 : 0) | uint8_t(random() % 2 ? 0x40 : 0));
    // Some sizes lie.
    if (data.size() > 14 && random() % 4 == 0) data[10 + random() % 4] = uint8_t(random());
    ID3V2 id3;
    if (id3.readHeader(data) <= 0) continue;
    const char *id, *value;
    int delivered = 0;
    while (id3.nextFrame(&id, &value, int32_t(random() % 2 ? 10 : 8)) == 1) {
      ASSERT_EQ(std::strlen(id), 4u);
      // This also bounds the loop: a reader that gave the same frame again and again would fail
      // here instead of hanging.
      ASSERT_LE(++delivered * 11, int(data.size()));  // a frame takes 11 bytes at the least
    }
  }
}

TEST(ID3V2Test, TrimTrailingSpace) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"Title \t\r\n", "Title"}, {"a b", "a b"}, {"  ", ""}, {"", ""}, {"x\n y ", "x\n y"},
  };
  for (const auto& row : rows) {
    std::string text = row.in;
    trimTrailingSpace(text.data());
    // The trim works in the buffer and cannot change the string's own size, so c_str() is needed
    // to read just up to the new end.
    EXPECT_EQ(std::string(text.c_str()), row.out) << row.in;
  }
}

}  // namespace
}  // namespace player::test
