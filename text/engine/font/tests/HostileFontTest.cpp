// DejaVu Sans with one table cut short or one table record lying, and with
// random bytes of its tables overwritten: creation either fails with a
// status or gives a font whose every query stays inside the font bytes (the
// address-sanitizer build reports any read past them).
#include <gtest/gtest.h>

#include <random>

#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using test::Bytes;

struct Record {
  size_t at;  // of the record in the directory
  std::string tag;
  uint32_t offset, length;
};

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::vector<Record> records(const std::vector<uint8_t>& font) {
  std::vector<Record> out;
  const uint32_t count = uint32_t(font[4]) << 8 | font[5];
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 12 + 16 * i;
    out.push_back({at, std::string(font.begin() + long(at), font.begin() + long(at) + 4), word(font, at + 8),
                   word(font, at + 12)});
  }
  return out;
}

// Runs every query of the font engine over the font; answers whether a font
// object was made.
bool exercise(const std::vector<uint8_t>& bytes) {
  test::OpenFont open(bytes);
  if (open.font == nullptr) {
    EXPECT_NE(open.status, 0u);
    return false;
  }
  ZVS_FCM_Font_* font = open.font;
  Status status = 0;
  uint32_t sum = 0;
  for (uint32_t code = 0; code < 0x110000; code += code < 0x3000 ? 1 : 97)
    sum += FCM_GetGlyphForChar(status, font, code);
  for (uint32_t selector : {0xfe00u, 0xe0100u}) sum += FCM_GetGlyphForVariation(status, font, 0x41, selector);
  for (uint32_t glyph = 0; glyph < 7000; glyph += 3) {
    sum += uint32_t(FCM_GetAdvance(status, font, glyph) + FCM_GetLeftSideBearing(status, font, glyph));
    sum +=
        uint32_t(FCM_GetVerticalOrigin(status, font, glyph) + FCM_GetDeviceAdvance(status, font, glyph, 12));
    int32_t x, y, a, b, c, d;
    FCM_GetKerning(status, font, int32_t(glyph), int32_t(glyph / 3 + 36), &x, &y);
    if (font->glyphBoxes != nullptr)
      FCM_GetGlyphBox(status, font->glyphBoxes, font->indexToLocFormat, glyph, &a, &b, &c, &d);
    sum += uint32_t(x);
    status = 0;
  }
  sum += uint32_t(FCM_TestToolVersion(font));
  FCM_ReleaseTableBytes(font);
  sum += FCM_GetGlyphForChar(status, font, 'A');
  return sum != 0xdeadbeef;  // keeps the reads from being dropped
}

TEST(HostileFont, EachTableCutShortOrLyingIsRefusedOrReadSafely) {
  const std::vector<uint8_t> font = test::readFile(test::kDejaVuSans);
  ASSERT_FALSE(font.empty());
  ASSERT_TRUE(exercise(font));
  for (const Record& r : records(font)) {
    SCOPED_TRACE(r.tag);
    // The table cut short at several lengths, moved to the very end of the
    // bytes so that a read past its cut is a read past the block.
    for (uint32_t cut : {0u, 1u, 3u, r.length / 2, r.length > 0 ? r.length - 1 : 0}) {
      Bytes b{font};
      b.data.insert(b.data.end(), font.begin() + r.offset, font.begin() + r.offset + cut);
      b.put32(r.at + 8, uint32_t(font.size()));
      b.put32(r.at + 12, cut);
      exercise(b.data);
    }
    // Records that lie about where the table is.
    const struct {
      uint32_t offset, length;
    } lies[] = {{r.offset, r.length * 2 + 1},
                {r.offset + r.length / 2, r.length},
                {0, r.length},
                {uint32_t(font.size()) - 2, 4},
                {0xffffff00u, 0x200},
                {r.offset, 0xffffffffu}};
    for (const auto& lie : lies) {
      Bytes b{font};
      b.put32(r.at + 8, lie.offset);
      b.put32(r.at + 12, lie.length);
      exercise(b.data);
    }
  }
}

TEST(HostileFont, RandomBytesInTheReadTablesAreReadSafely) {
  const std::vector<uint8_t> font = test::readFile(test::kDejaVuSans);
  ASSERT_FALSE(font.empty());
  std::mt19937 random(157);
  int made = 0;
  for (const Record& r : records(font)) {
    if (r.tag != "cmap" && r.tag != "hhea" && r.tag != "hmtx" && r.tag != "kern" && r.tag != "head" &&
        r.tag != "OS/2" && r.tag != "loca" && r.tag != "name")
      continue;
    SCOPED_TRACE(r.tag);
    for (int round = 0; round < 12; ++round) {
      Bytes b{font};
      // Headers hold the counts and offsets: hit them more often.
      const uint32_t span = round % 2 == 0 ? std::min<uint32_t>(r.length, 64) : r.length;
      for (int i = 0; i < 8; ++i) b.data[r.offset + random() % span] = uint8_t(random());
      made += exercise(b.data) ? 1 : 0;
    }
  }
  EXPECT_GT(made, 0);
}

}  // namespace
}  // namespace cts
