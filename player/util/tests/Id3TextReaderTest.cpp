// Id3TextReader: unsynchronisation, syncsafe and big-endian numbers and the
// UTF-16 converter by cases, the converter against the base converter on
// seeded random units, and tags made by python3-mutagen and the id3v2 tool
// walked frame by frame against mutagen's own decoding. The small entry
// records of the same family (ChainedByteBuffer, DoubleColorTransform,
// deleteObject) are checked at the end.
#include "player/util/Id3TextReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/UnicodeUtils.h"
#include "base/tests/ExternalTool.h"
#include "render/geometry/Color.h"
#include "platform/sockets/ChainedByteBuffer.h"
#include "player/util/DeleteObject.h"

namespace player::test {
namespace {

using Bytes = std::vector<uint8_t>;

std::string hexOf(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return out;
}

// Converts the whole input with room for three bytes a unit plus the NUL;
// returns the UTF-8 up to the first NUL, and where the input stopped.
std::string convert(const Bytes& utf16, size_t* stoppedAt = nullptr) {
  Id3TextReader reader(Bytes{});
  std::vector<uint8_t> out(utf16.size() / 2 * 3 + 1, 0xEE);
  const uint8_t* stop = reader.utf16ToUtf8(out, utf16.data(), utf16.data() + utf16.size());
  if (stoppedAt) *stoppedAt = stop - utf16.data();
  return std::string(reinterpret_cast<const char*>(out.data()));
}

TEST(Id3TextReaderTest, Utf16ToUtf8Cases) {
  struct Case {
    const char* what;
    Bytes utf16;
    const char* utf8;
    size_t stoppedAt;
  };
  const Case cases[] = {
      {"surrogate pair", {0xD8, 0x3D, 0xDE, 0x00}, "\xF0\x9F\x98\x80", 4},
      {"stops after a zero unit", {0x00, 0x41, 0x00, 0x00, 0x00, 0x42}, "A", 4},
      {"high surrogate then A",
       {0xD8, 0x3D, 0x00, 0x41},
       "\xEF\xBF\xBD"
       "A",
       4},
      {"lone low surrogate",
       {0xDC, 0x00, 0x00, 0x42},
       "\xEF\xBF\xBD"
       "B",
       4},
      {"two high surrogates then a low",
       {0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80",
       6},
      {"high surrogate at the end", {0x00, 0x41, 0xDB, 0xFF}, "A\xEF\xBF\xBD", 4},
      {"odd length", {0x00, 0x41, 0x00}, "A", 2},
      {"three-byte form", {0xFF, 0xE0, 0x07, 0xFF}, "\xEF\xBF\xA0\xDF\xBF", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t stoppedAt;
    EXPECT_EQ(convert(c.utf16, &stoppedAt), c.utf8);
    EXPECT_EQ(stoppedAt, c.stoppedAt);
  }
}

TEST(Id3TextReaderTest, ConverterStopsWhenTheOutputIsFull) {
  const Bytes utf16 = {0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x42};
  Id3TextReader reader(Bytes{});
  uint8_t out[4];
  const uint8_t* stop = reader.utf16ToUtf8(out, utf16.data(), utf16.data() + utf16.size());
  EXPECT_STREQ(reinterpret_cast<const char*>(out), "A");
  EXPECT_EQ(stop, utf16.data() + 2);  // the pair is not split
  uint8_t rest[8];
  Id3TextReader next(Bytes{});
  stop = next.utf16ToUtf8(rest, stop, utf16.data() + utf16.size());
  EXPECT_STREQ(reinterpret_cast<const char*>(rest),
               "\xF0\x9F\x98\x80"
               "B");
  EXPECT_EQ(stop, utf16.data() + utf16.size());
  EXPECT_EQ(reader.utf16ToUtf8(std::span<uint8_t>(), utf16.data(), utf16.data() + 2), utf16.data());
}

// Random units, surrogates frequent, no zero unit: the same UTF-8 as the base
// converter with its lone-surrogate replacement, and never a short stop.
TEST(Id3TextReaderTest, ConverterMatchesTheBaseConverterOnRandomUnits) {
  std::mt19937 random(108);
  for (int round = 0; round < 2000; ++round) {
    std::vector<char16_t> units(random() % 12);
    for (char16_t& u : units) {
      const uint32_t kind = random() % 4;
      u = char16_t(kind == 0   ? 0xD800 + random() % 0x400
                   : kind == 1 ? 0xDC00 + random() % 0x400
                               : 1 + random() % 0xFFFF);
    }
    Bytes utf16;
    for (char16_t u : units) utf16.insert(utf16.end(), {uint8_t(u >> 8), uint8_t(u)});
    std::vector<uint8_t> expected(units.size() * 3 + 1);
    const int32_t length = base::utf16ToUtf8(units.data(), int32_t(units.size()), expected.data(),
                                             int32_t(expected.size()), true);
    size_t stoppedAt;
    const std::string got = convert(utf16, &stoppedAt);
    ASSERT_EQ(got, std::string(reinterpret_cast<const char*>(expected.data()), length));
    ASSERT_EQ(stoppedAt, utf16.size());
  }
}

TEST(Id3TextReaderTest, Unsynchronisation) {
  struct Case {
    const char* what;
    Bytes tag;
    int32_t passes;
    bool unsync;
    Bytes read;
    int32_t position;
  };
  const Case cases[] = {
      {"FF 00 E3", {0xFF, 0x00, 0xE3}, 3, true, {0xFF, 0xE3}, 3},
      {"FF 00 00 keeps the second zero", {0xFF, 0x00, 0x00}, 3, true, {0xFF, 0x00}, 3},
      {"two pairs", {0xFF, 0x00, 0xFF, 0x00, 0xE0}, 5, true, {0xFF, 0xFF, 0xE0}, 5},
      {"FF then a plain byte", {0xFF, 0x12}, 2, true, {0xFF, 0x12}, 2},
      {"FF as the last byte", {0x41, 0xFF}, 5, true, {0x41, 0xFF}, 2},
      {"flag clear keeps every byte", {0xFF, 0x00, 0xE3}, 3, false, {0xFF, 0x00, 0xE3}, 3},
      {"no passes", {0x41}, 0, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Id3TextReader reader(c.tag);  // exact size: ASan sees a read beyond it
    Bytes read(8);
    read.resize(reader.readBytes(c.passes, read.data(), c.unsync));
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(reader.position(), c.position);
  }
  // A dangling FF: the next read drops nothing past the end.
  const Bytes dangling = {0xFF};
  Id3TextReader reader(dangling);
  EXPECT_EQ(reader.readBytes(1, nullptr, true), 1);
  EXPECT_FALSE(reader.skipUnsyncByte());
  EXPECT_EQ(reader.readBigEndian(2, true), 0u);
  EXPECT_EQ(reader.readSyncsafe(4), 0u);
}

TEST(Id3TextReaderTest, Numbers) {
  const Bytes syncsafe = {0x00, 0x00, 0x02, 0x01, 0x7F};
  Id3TextReader reader(syncsafe);
  EXPECT_EQ(reader.readSyncsafe(0), 0u);
  EXPECT_EQ(reader.readSyncsafe(4), 257u);
  EXPECT_EQ(reader.readSyncsafe(4), 0x7Fu);  // stops at the end
  EXPECT_EQ(reader.readSyncsafe(4), 0u);

  // After a 0xFF read with unsync set, the number starts past the dropped 00;
  // a pair inside the number costs no byte of it.
  const Bytes bytes = {0xFF, 0x00, 0x34, 0xFF, 0x00, 0x56, 0x78};
  Id3TextReader big(bytes);
  EXPECT_EQ(big.readBytes(1, nullptr, true), 1);
  EXPECT_EQ(big.readBigEndian(3, true), 0x34FF56u);
  EXPECT_EQ(big.readBigEndian(-1, true), 0u);
  EXPECT_EQ(big.readBigEndian(4, false), 0x78u);

  // Before the data the bytes read as zeros.
  Id3TextReader negative(syncsafe);
  negative.setPosition(-2);
  EXPECT_EQ(negative.readBigEndian(3, false), 0u);
  EXPECT_EQ(negative.position(), 1);
}

// --- tags made by mutagen and id3v2 ---

struct Frame {
  std::string id;
  std::string utf8;
};

// Text of a text frame, decoded through the reader's converter for UTF-16.
std::string frameText(const Bytes& data) {
  if (data.empty()) return "";
  const uint8_t encoding = data[0];
  const uint8_t* text = data.data() + 1;
  const uint8_t* end = data.data() + data.size();
  if (encoding == 0 || encoding == 3) {
    const uint8_t* nul = std::find(text, end, 0);
    if (encoding == 3) return std::string(text, nul);
    std::string out(base::latin1ToUtf8(text, int32_t(nul - text), nullptr, 0), '\0');
    EXPECT_EQ(base::latin1ToUtf8(text, int32_t(nul - text), reinterpret_cast<uint8_t*>(out.data()),
                                 int64_t(out.size())),
              int64_t(out.size()));
    return out;
  }
  Bytes utf16(text, end);
  // Encoding 1 starts with a byte-order mark; 2 is big-endian without one.
  const bool littleEndian = encoding == 1 && utf16.size() >= 2 && utf16[0] == 0xFF && utf16[1] == 0xFE;
  if (encoding == 1 && utf16.size() >= 2) utf16.erase(utf16.begin(), utf16.begin() + 2);
  if (littleEndian) {
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) std::swap(utf16[i], utf16[i + 1]);
  }
  return convert(utf16);
}

std::vector<Frame> readTag(const Bytes& file) {
  Id3TextReader header(file);
  uint8_t fixed[6];
  EXPECT_EQ(header.readBytes(6, fixed, false), 6);
  EXPECT_EQ(std::memcmp(fixed, "ID3", 3), 0);
  const uint8_t version = fixed[3];
  const bool unsync = fixed[5] & 0x80;
  const uint32_t size = header.readSyncsafe(4);
  Bytes body(size);
  body.resize(header.readBytes(int32_t(size), body.data(), unsync));

  std::vector<Frame> frames;
  Id3TextReader reader(body);
  while (reader.end() - reader.position() >= 10) {
    char id[4];
    reader.readBytes(4, reinterpret_cast<uint8_t*>(id), false);
    if (id[0] == 0) break;  // padding
    const uint32_t length = version == 4 ? reader.readSyncsafe(4) : reader.readBigEndian(4, false);
    reader.readBytes(2, nullptr, false);
    Bytes data(length);
    data.resize(reader.readBytes(int32_t(length), data.data(), false));
    if (id[0] == 'T') frames.push_back({std::string(id, 4), frameText(data)});
  }
  return frames;
}

TEST(Id3TextReaderTest, TagsFromMutagenAndId3v2MatchMutagensDecoding) {
  char folder[] = "/tmp/plumo-id3-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const auto lines =
      base::test::runToolLines(std::string("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/id3_tags.py ") + folder);
  std::vector<std::pair<std::string, std::vector<Frame>>> tags;
  for (const std::string& line : lines) {
    const auto f = base::test::splitFields(line);
    if (f[0] == "tag") tags.push_back({f[1], {}});
    if (f[0] == "frame" && !tags.empty()) tags.back().second.push_back({f[1], f.size() > 2 ? f[2] : ""});
  }
  ASSERT_EQ(tags.size(), 5u);
  for (const auto& [path, expected] : tags) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Frame> frames = readTag(file);
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].id, expected[i].id);
      EXPECT_EQ(hexOf(reinterpret_cast<const uint8_t*>(frames[i].utf8.data()), frames[i].utf8.size()),
                expected[i].utf8)
          << frames[i].id;
    }
    std::remove(path.c_str());
  }
  rmdir(folder);
}

// --- the small entry records ---

TEST(Id3TextReaderTest, EntryRecords) {
  net::ChainedByteBuffer buffer;
  EXPECT_EQ(buffer.limit(), -1);
  EXPECT_EQ(buffer.bytesAvailable(), 0);
  buffer.setLimit(4096);
  EXPECT_EQ(buffer.limit(), 4096);
  buffer.setLimit(0);
  EXPECT_EQ(buffer.limit(), -1);

  DoubleColorTransform transform;
  for (DoubleColorPair& pair : transform.pairs) pair = {7.5, -3.0};
  transform.initIdentity();
  for (const DoubleColorPair& pair : transform.pairs) {
    EXPECT_EQ(pair.multiplier, 1.0);
    EXPECT_EQ(pair.offset, 0.0);
  }

  struct Base {
    virtual ~Base() = default;
  };
  struct Counted : Base {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }
    int* m_deaths;
  };
  int deaths = 0;
  deleteObject<Base>(0, new Counted(&deaths));  // the derived destructor runs; ASan sees a wrong-size free
  deleteObject<Base>(0, nullptr);
  EXPECT_EQ(deaths, 1);
}

}  // namespace
}  // namespace player::test
