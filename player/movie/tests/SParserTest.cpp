// SParser: records written by an independent python3 bit writer read back
// field by field, the tag-header table, bit reads and alignment, the guarded
// strings and records, SOUNDINFO and offset tables, and reads at the edge of
// an exact-size buffer (AddressSanitizer sees any byte read outside it),
// and movies made by ffmpeg against ffprobe.
#include "player/movie/SParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/tests/ExternalTool.h"

namespace player::test {
namespace {

using Bytes = std::vector<uint8_t>;

using base::test::bytesFromHex;

// A reader over bytes with no limit.
SParser over(const Bytes& bytes, int32_t start = 0, int32_t end = -1) {
  SParser reader;
  reader.attach(bytes, start, end);
  return reader;
}

TEST(SParserTest, RecordsFromAnIndependentWriterReadBackPerField) {
  const auto lines = base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/swf_records.py 56");
  ASSERT_GT(lines.size(), 300u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const auto f = base::test::splitFields(line);
    const Bytes record = bytesFromHex(f[1]);
    Bytes bytes = record;
    bytes.insert(bytes.end(), {0xA5, 0xA5, 0xA5, 0xA5});  // what follows the record is not read into it
    SParser reader = over(bytes);
    const auto field = [&](size_t i) { return std::stoll(f[i]); };
    if (f[0] == "rect") {
      SRECT r;
      reader.readRect(&r);
      EXPECT_EQ(r.xmin, field(3));
      EXPECT_EQ(r.xmax, field(4));
      EXPECT_EQ(r.ymin, field(5));
      EXPECT_EQ(r.ymax, field(6));
    } else if (f[0] == "matrix") {
      MATRIX m;
      reader.readMatrix(&m);
      EXPECT_EQ(m.a, field(2));
      EXPECT_EQ(m.b, field(3));
      EXPECT_EQ(m.c, field(4));
      EXPECT_EQ(m.d, field(5));
      EXPECT_EQ(m.tx, field(6));
      EXPECT_EQ(m.ty, field(7));
      EXPECT_EQ(m.form, kFixedForm);
    } else if (f[0] == "cxform") {
      ColorTransform x;
      reader.readColorTransform(&x, field(2) != 0);
      EXPECT_EQ(x.flags, field(3));
      for (int ch = 0; ch < kColorChannels; ++ch) {
        EXPECT_EQ(x.pairs[ch].multiplier, field(4 + 2 * ch)) << "channel " << ch;
        EXPECT_EQ(x.pairs[ch].addition, field(5 + 2 * ch)) << "channel " << ch;
      }
    } else if (f[0] == "u32") {
      EXPECT_EQ(reader.readEncodedU32(), uint32_t(field(2)));
    } else if (f[0] == "color") {
      const bool alpha = field(2) != 0;
      SRGB c;
      EXPECT_EQ(reader.readColor(&c, alpha), &c);
      EXPECT_EQ(c.word(), uint32_t(field(6) << 24 | field(3) << 16 | field(4) << 8 | field(5)));
      EXPECT_EQ(reader.position(), int32_t(record.size()));
      RasterColor wide;
      SParser again = over(bytes);
      again.readColor16(&wide, alpha);
      EXPECT_EQ(wide.red, field(3));
      EXPECT_EQ(wide.green, field(4));
      EXPECT_EQ(wide.blue, field(5));
      EXPECT_EQ(wide.alpha, field(6));
    } else if (f[0] == "sound") {
      SoundInfo info{};
      reader.readSoundInfo(&info);
      EXPECT_EQ(info.syncFlags, uint32_t(field(2) >> 4));
      EXPECT_EQ(info.inPoint, uint32_t(field(3)));
      EXPECT_EQ(info.outPoint, uint32_t(field(4)));
      EXPECT_EQ(info.loopCount, uint32_t(field(5)));
      EXPECT_EQ(info.envelopePointCount, field(6));
      for (int32_t i = 0; i < std::min<int32_t>(info.envelopePointCount, kMaxEnvelopePoints); ++i) {
        EXPECT_EQ(info.envelope[i].position, uint32_t(field(7 + 3 * i)));
        EXPECT_EQ(info.envelope[i].leftLevel, field(8 + 3 * i));
        EXPECT_EQ(info.envelope[i].rightLevel, field(9 + 3 * i));
      }
      SParser skipped = over(bytes);
      skipped.readSoundInfo(nullptr);
      EXPECT_EQ(skipped.position(), reader.position());
    } else {
      FAIL() << "unknown case";
    }
    EXPECT_EQ(reader.position(), int32_t(record.size()));
    EXPECT_FALSE(reader.hasError());
  }
}

TEST(SParserTest, TagHeaderTable) {
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t available;  // -1: all of bytes
    int32_t result, position, tagEnd;
  };
  Bytes longTag = {0x3F, 0x03, 0x10, 0x00, 0x00, 0x00};
  longTag.resize(longTag.size() + 16, 0x11);
  const Case cases[] = {
      {"long form, whole body", longTag, -1, 12, 6, 22},
      {"long form, body short by one", longTag, 21, kTagIncomplete, 0, 22},
      {"three of four length bytes", {0x3F, 0x03, 0x10, 0x00, 0x00}, -1, kTagIncomplete, 0, kAttachedTagEnd},
      {"one header byte", {0x40}, -1, kTagIncomplete, 0, kAttachedTagEnd},
      {"code 1, empty body", {0x40, 0x00}, -1, 1, 2, 2},
      {"short form, length 3", {0x83, 0x00, 1, 2, 3}, -1, 2, 2, 5},
      {"largest code, short body missing", {0xC1, 0xFF}, -1, kTagIncomplete, 0, 3},
      {"top-bit length", {0x3F, 0x00, 0x00, 0x00, 0x00, 0x80}, -1, kTagError, 6, kAttachedTagEnd},
      {"available beyond the buffer", {0x42, 0x00, 1}, 100, kTagIncomplete, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SParser reader = over(c.bytes);
    const int32_t available = c.available < 0 ? int32_t(c.bytes.size()) : c.available;
    EXPECT_EQ(reader.readTagHeader(available), c.result);
    EXPECT_EQ(reader.position(), c.position);
    EXPECT_EQ(reader.tagEnd(), c.tagEnd);
    EXPECT_EQ(reader.tagStart(), 0);
    EXPECT_FALSE(reader.hasError());
    if (c.result >= 0) {
      EXPECT_EQ(reader.tagCode(), c.result);
    }
  }
}

TEST(SParserTest, TagHeaderRejectsBadPositionsAndEndsPastTheLimit) {
  const Bytes bytes = {0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x40, 0x00};
  SParser negative = over(bytes, -1);
  EXPECT_EQ(negative.readTagHeader(8), kTagError);
  EXPECT_TRUE(negative.hasError());
  SParser beyond = over(bytes, 7, 6);
  EXPECT_EQ(beyond.readTagHeader(8), kTagError);
  EXPECT_TRUE(beyond.hasError());
  // A long length below 2^31 whose end still passes 2^31 - 1 can never
  // complete: an error, not a wait for more data.
  SParser huge = over(bytes);
  EXPECT_EQ(huge.readTagHeader(8), kTagError);
  EXPECT_FALSE(huge.hasError());
  // The same header with the length 2^31 - 7 ends exactly at the limit:
  // incomplete, not an error.
  Bytes fits = bytes;
  fits[2] = 0xF9;
  SParser edge = over(fits);
  EXPECT_EQ(edge.readTagHeader(8), kTagIncomplete);
  EXPECT_EQ(edge.tagEnd(), kNoEnd);
}

TEST(SParserTest, BitReadsAndAlignment) {
  const Bytes bytes = {0xB5, 0x00, 0x00, 0x00, 0xFF, 0x12};
  SParser reader = over(bytes);
  reader.resetBits();
  for (int32_t n : {0, -3}) {
    EXPECT_EQ(reader.readBits(n), 0u);
    EXPECT_EQ(reader.readSignedBits(n), 0);
    EXPECT_EQ(reader.position(), 0);
  }
  EXPECT_EQ(reader.readSignedBits(1), -1);  // 1: refills four bytes
  EXPECT_EQ(reader.position(), 4);
  EXPECT_EQ(reader.readBit(), 0u);
  EXPECT_EQ(reader.readBits(3), 0b110u);
  EXPECT_EQ(reader.readSignedBits(3), 0b101 - 8);
  reader.alignBits();  // 24 bits left: three bytes go back
  EXPECT_EQ(reader.position(), 1);
  EXPECT_EQ(reader.getByte(), 0x00);
  // A field that spans a refill: 28 bits buffered, 32 asked.
  SParser across = over(bytes);
  across.resetBits();
  EXPECT_EQ(across.readBits(4), 0xBu);
  EXPECT_EQ(across.readBits(32), 0x5000000Fu);
  EXPECT_EQ(across.position(), 8);
  EXPECT_EQ(across.readSignedBits(32), int32_t(0xF1200000));
}

TEST(SParserTest, FixedRecords) {
  const Bytes zeroRect = {0x00, 0xEE};
  SParser rect = over(zeroRect);
  SRECT r = {1, 2, 3, 4};
  rect.readRect(&r);
  EXPECT_EQ(r.xmin | r.xmax | r.ymin | r.ymax, 0);
  EXPECT_EQ(rect.position(), 1);

  const Bytes zeroMatrix = {0x00, 0xEE, 0xEE};
  SParser matrix = over(zeroMatrix);
  MATRIX m = {9, 9, 9, 9, 9, 9, 9};
  matrix.readMatrix(&m);
  EXPECT_EQ(m.a, 0x10000);
  EXPECT_EQ(m.d, 0x10000);
  EXPECT_EQ(m.b | m.c | m.tx | m.ty | m.form, 0);
  EXPECT_EQ(matrix.position(), 1);

  // Multipliers only, 9 bits: red -256, green -256, blue 4.
  const Bytes multOnly = {0b01100110, 0b00000001, 0b00000000, 0b00000010, 0x00};
  SParser cx = over(multOnly);
  ColorTransform x;
  cx.readColorTransform(&x, false);
  EXPECT_EQ(x.flags, kColorTransformScales);
  EXPECT_EQ(x.pairs[kAlphaChannel].multiplier, 256);
  EXPECT_EQ(x.pairs[kRedChannel].multiplier, -256);
  EXPECT_EQ(x.pairs[kGreenChannel].multiplier, -256);
  EXPECT_EQ(x.pairs[kBlueChannel].multiplier, 4);
  EXPECT_EQ(cx.position(), 5);  // 33 bits
  for (const ColorPair& p : x.pairs) EXPECT_EQ(p.addition, 0);

  const struct {
    Bytes bytes;
    uint32_t value;
    int32_t length;
  } numbers[] = {{{0x7F}, 127, 1},
                 {{0x80, 0x01}, 128, 2},
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF, 5},
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 0xFFFFFFFF, 5}};
  for (const auto& n : numbers) {
    SParser reader = over(n.bytes);
    EXPECT_EQ(reader.readEncodedU32(), n.value);
    EXPECT_EQ(reader.position(), n.length);
  }
}

TEST(SParserTest, GuardedRecordsFlagBadPositionsAndOverruns) {
  const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  MATRIX m = {7, 7, 7, 7, 7, 7, 7};
  SParser negative = over(bytes, -2);
  negative.readMatrixChecked(&m);
  EXPECT_TRUE(negative.hasError());
  EXPECT_EQ(m.a, 7);  // nothing read
  EXPECT_EQ(negative.position(), -2);

  // All-ones scale, rotate and translate fields run past an end of 4.
  SParser pastEnd = over(bytes, 0, 4);
  pastEnd.readMatrix(&m);
  EXPECT_TRUE(pastEnd.hasError());

  // Within the end but past the tag end of a two-byte tag.
  const Bytes tag = {0x82, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  SParser inTag = over(tag);
  ASSERT_EQ(inTag.readTagHeader(int32_t(tag.size())), 2);
  ColorTransform x;
  inTag.readColorTransformChecked(&x, true);
  EXPECT_TRUE(inTag.hasError());

  // A sound record stays clean.
  const Bytes clean = {0x00, 0x00};
  SParser ok = over(clean);
  ok.readMatrixChecked(&m);
  ok.readColorTransformChecked(&x, false);
  EXPECT_FALSE(ok.hasError());
}

TEST(SParserTest, SoundInfoKeepsEightOfTenEnvelopePoints) {
  Bytes bytes = {0x28, 10};  // sync stop, envelope of ten points
  for (uint32_t i = 0; i < 10; ++i)
    bytes.insert(bytes.end(), {uint8_t(i), 0, 0, 0, uint8_t(i), 0, uint8_t(i + 1), 0});
  bytes.push_back(0xEE);
  SoundInfo info{};
  info.loopCount = 77;  // its flag is clear: kept
  SParser reader = over(bytes);
  reader.readSoundInfo(&info);
  EXPECT_EQ(info.envelopePointCount, 10);
  EXPECT_EQ(info.syncFlags, kSoundSyncStop);
  EXPECT_EQ(info.loopCount, 77u);
  for (uint32_t i = 0; i < kMaxEnvelopePoints; ++i) {
    EXPECT_EQ(info.envelope[i].position, i);
    EXPECT_EQ(info.envelope[i].rightLevel, i + 1);
  }
  EXPECT_EQ(reader.position(), 2 + 80);
  SParser skipped = over(bytes);
  skipped.readSoundInfo(nullptr);
  EXPECT_EQ(skipped.position(), reader.position());
}

TEST(SParserTest, OffsetTables) {
  // A 100-byte tag (header of 2 bytes) whose table starts at its body.
  struct Case {
    const char* what;
    std::vector<uint32_t> entries;
    int32_t flags;
    int32_t end;  // -1: no limit
    bool sound;
  };
  const Case cases[] = {
      {"16-bit offsets inside", {4, 10, 99}, 0, -1, true},
      {"an offset of 0xFFFF", {4, 0xFFFF}, 0, -1, false},
      {"an offset at the tag end", {4, 100}, 0, -1, false},
      {"32-bit offsets inside", {8, 90}, kWideOffsets, -1, true},
      {"32-bit offset with high bits", {8, 0x10000004}, kWideOffsets, -1, false},
      {"no entries", {}, 0, -1, true},
      {"offsets past a nearer end", {4, 60}, 0, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = {0x3F, 0x00, 100, 0, 0, 0};
    const int32_t size = (c.flags & kWideOffsets) ? 4 : 2;
    Bytes body(100, 0);
    for (size_t i = 0; i < c.entries.size(); ++i) std::memcpy(&body[i * size], &c.entries[i], size);
    bytes.insert(bytes.end(), body.begin(), body.end());
    SParser reader = over(bytes, 0, c.end);
    ASSERT_EQ(reader.readTagHeader(int32_t(bytes.size())), 0);
    EXPECT_EQ(reader.checkOffsetTable(uint16_t(c.entries.size()), c.flags), c.sound);
    EXPECT_EQ(reader.hasError(), !c.sound);
    EXPECT_EQ(reader.position(), 6);
  }
  // A table longer than the tag fails before its entries are read.
  const Bytes shortTag = {0x44, 0x00, 0, 0, 0, 0};
  SParser reader = over(shortTag);
  ASSERT_EQ(reader.readTagHeader(6), 1);
  EXPECT_FALSE(reader.checkOffsetTable(3, 0));
  // So does a table before the data.
  SParser before = over(shortTag);
  ASSERT_EQ(before.readTagHeader(6), 1);
  before.setPosition(-2);
  EXPECT_FALSE(before.checkOffsetTable(1, 0));
  EXPECT_TRUE(before.hasError());
}

TEST(SParserTest, Strings) {
  const Bytes bytes = {'a', 'b', 0, 'c', 0, 'd', 'e'};
  SParser reader = over(bytes, 0, 7);
  EXPECT_STREQ(reader.readString(), "ab");
  EXPECT_EQ(reader.position(), 3);
  EXPECT_STREQ(reader.readStringBounded(), "c");
  EXPECT_EQ(reader.position(), 5);
  EXPECT_FALSE(reader.hasError());
  // "de" is not terminated before the end.
  SParser bounded = over(bytes, 5, 7);
  EXPECT_EQ(bounded.readStringBounded(), nullptr);
  EXPECT_EQ(bounded.position(), 7);
  SParser guarded = over(bytes, 5, 7);
  EXPECT_EQ(guarded.readString(), reinterpret_cast<const char*>(bytes.data() + 5));
  EXPECT_TRUE(guarded.hasError());
  EXPECT_EQ(guarded.position(), 7);
  // At the end: the flag and the start pointer.
  SParser atEnd = over(bytes, 3, 3);
  EXPECT_EQ(atEnd.readString(), reinterpret_cast<const char*>(bytes.data() + 3));
  EXPECT_TRUE(atEnd.hasError());
  EXPECT_EQ(atEnd.position(), 3);
  // Beyond the end or before the data: null.
  for (int32_t start : {4, -1}) {
    SParser bad = over(bytes, start, 3);
    EXPECT_EQ(bad.readString(), nullptr);
    EXPECT_TRUE(bad.hasError());
  }
  // With no limit a string that runs off the buffer is not handed out.
  SParser unbounded = over(bytes, 5);
  EXPECT_EQ(unbounded.readStringBounded(), nullptr);
  EXPECT_EQ(unbounded.position(), kNoEnd);

  SParser skip = over(bytes, 0, 7);
  skip.skipString(false);
  EXPECT_EQ(skip.position(), 3);
  skip.setPosition(5);
  skip.skipString(false);
  EXPECT_TRUE(skip.hasError());
  EXPECT_EQ(skip.position(), 7);
  SParser negative = over(bytes, -3, 7);
  negative.skipString(false);
  EXPECT_TRUE(negative.hasError());
  EXPECT_EQ(negative.position(), -3);
}

TEST(SParserTest, ReadsPastTheBufferGiveZerosAndAdvance) {
  const Bytes bytes = {0x11, 0x22};  // exact size: ASan would see a read beyond it
  SParser reader = over(bytes);
  EXPECT_EQ(reader.getDWord(), 0x2211u);
  EXPECT_EQ(reader.position(), 4);
  EXPECT_EQ(reader.getWord(), 0);
  SParser bits = over(bytes, 1);
  SRECT r;
  bits.readRect(&r);  // n = 4 from 0x22, then zeros
  EXPECT_EQ(r.xmin, 4);
  SParser negative = over(bytes, -2);
  EXPECT_EQ(negative.getDWord(), 0x22110000u);
  SParser last = over(bytes, kNoEnd - 1);
  last.getDWord();
  EXPECT_EQ(last.position(), kNoEnd);  // never wraps negative
  SParser lowest = over(bytes);
  lowest.resetBits();
  lowest.readBit();  // 31 bits stay buffered
  lowest.setPosition(INT32_MIN);
  lowest.alignBits();
  EXPECT_EQ(lowest.position(), INT32_MIN);  // nor positive
}

// Movies from ffmpeg's swf muxer: the header (signature, length, frame
// rectangle, rate, frame count) and every tag read through the reader agree
// with what ffprobe reads from the same files.
TEST(SParserTest, MoviesFromFfmpegMatchFfprobe) {
  char folder[] = "/tmp/plumo-swf-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const auto lines = base::test::runToolLines(
      std::string("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/swf_movies.py ") + folder);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const auto f = base::test::splitFields(line);
    const auto field = [&](size_t i) { return std::stoll(f[i]); };
    std::ifstream in(f[1], std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(int64_t(file.size()), field(2));
    const int32_t size = int32_t(file.size());

    SParser reader = over(file);
    const uint8_t signature[3] = {reader.getByte(), reader.getByte(), reader.getByte()};
    EXPECT_EQ(std::memcmp(signature, "FWS", 3), 0);
    reader.getByte();  // version
    EXPECT_EQ(reader.getDWord(), uint32_t(size));
    SRECT frame;
    reader.readRect(&frame);  // the muxer's stage is the video's size, in twips
    EXPECT_EQ(frame.xmin, 0);
    EXPECT_EQ(frame.xmax, 20 * field(3));
    EXPECT_EQ(frame.ymin, 0);
    EXPECT_EQ(frame.ymax, 20 * field(4));
    EXPECT_EQ(reader.getWord(), field(5) * 256 / field(6));  // 8.8 frames a second
    const uint16_t frameCount = reader.getWord();

    int64_t showFrames = 0, videoFrames = 0, soundSamples = 0;
    for (;;) {
      const int32_t code = reader.readTagHeader(size);
      ASSERT_GE(code, 0) << "at " << reader.position();
      if (code == 0) break;  // End
      if (code == 1) ++showFrames;
      if (code == 19) soundSamples += reader.getWord();  // SoundStreamBlock of MP3: its sample count first
      if (code == 61) ++videoFrames;
      if (code == 60) {  // DefineVideoStream: id, frames, width, height
        reader.getWord();
        EXPECT_EQ(reader.getWord(), field(7));
        EXPECT_EQ(reader.getWord(), field(3));
        EXPECT_EQ(reader.getWord(), field(4));
      }
      reader.setPosition(reader.tagEnd());
    }
    EXPECT_EQ(reader.tagEnd(), size);
    EXPECT_EQ(showFrames, frameCount);
    EXPECT_EQ(videoFrames, field(7));
    EXPECT_EQ(soundSamples, field(8));
    EXPECT_FALSE(reader.hasError());
    std::remove(f[1].c_str());
  }
  rmdir(folder);
}

}  // namespace
}  // namespace player::test
