// Character records: a fresh record, the scale-9 rectangle, release by kind
// and the glyph access of DefineFont4 fonts over a font engine whose
// character map the test gives.
#include "player/display/CharacterDefinition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "gc/alloc/SystemMemory.h"

namespace player::test {
namespace {

// Faces, files and sources are the addresses of these counters.
class FakeFontEngine : public FontEngine {
 public:
  void* alloc(size_t bytes) override { return std::malloc(bytes); }
  void free(void* block) override { std::free(block); }
  FontFile* parseFontFile(const uint8_t*, int32_t) override { return reinterpret_cast<FontFile*>(&files); }
  FontFace* openFace(FontFile*) override { return reinterpret_cast<FontFace*>(&faces); }
  GlyphSource* createGlyphSource(FontFace*) override { return reinterpret_cast<GlyphSource*>(&sources); }
  // Glyph numbers run from 0 to 9 here, so 10 and the map's 12 fall outside the font.
  int32_t glyphCount(GlyphSource*) override { return 10; }
  bool hasError() override { return false; }
  // Gives -1 for a lookup error, 0 for a code without a glyph, and otherwise the glyph number.
  int32_t mapCharacter(FontFace*, uint32_t code) override {
    if (code == failingCode) return -1;
    auto it = map.find(code);
    return it == map.end() ? 0 : it->second;
  }
  void loadOutline(GlyphSource*, int32_t, const int32_t linear[4], std::vector<int32_t>* outline) override {
    std::memcpy(lastLinear, linear, sizeof lastLinear);
    *outline = outlineWords;
  }
  void releaseGlyphSource(GlyphSource*) override { ++sources; }
  void releaseFace(FontFace*) override { ++faces; }
  void releaseFontFile(FontFile*) override { ++files; }

  std::map<uint32_t, int32_t> map;
  uint32_t failingCode = 0x10000;  // none
  std::vector<int32_t> outlineWords;
  int32_t lastLinear[4] = {};
  int files = 0, faces = 0, sources = 0;  // releases
};

// Filling the record with 0xAB first shows what init writes itself; over zeroed storage a
// forgotten pointer would look correctly cleared.
TEST(CharacterDefinitionTest, FreshRecord) {
  CharacterDefinition record;
  std::memset(static_cast<void*>(&record), 0xAB, sizeof record);
  record.init(nullptr, 42, kSpriteCharacter, 39);
  EXPECT_EQ(record.dataLength, 0x7FFFFFFF);
  EXPECT_TRUE(rectIsEmpty(record.bounds));
  EXPECT_TRUE(rectIsEmpty(record.edgeBounds));
  EXPECT_EQ(record.data, nullptr);
  EXPECT_EQ(record.scaleGrid, nullptr);
  EXPECT_EQ(record.kindData.spriteFrames, nullptr);
  // The result is 0xA8, so a caller that needs the other bits clear has to zero the record before
  // init.
  EXPECT_EQ(record.flags, 0xAB & 0xFC);  // the private and class-bound bits cleared, the rest kept
  EXPECT_EQ(record.id, 42);
  EXPECT_EQ(record.kind, kSpriteCharacter);
  SRECT grid;
  record.scaleGridRect(&grid);
  EXPECT_TRUE(rectIsEmpty(grid));
}

// A five-bit width and four 3-bit fields take 17 bits, so three of the four bytes carry the
// record.
TEST(CharacterDefinitionTest, ScaleGridRect) {
  // RECT records of 3-bit fields: (0, 2, 0, 2) and the inverted (2, 0, 0, 2).
  struct Case {
    uint8_t bytes[4];
    bool empty;
  };
  for (const Case& c : {Case{{0x18, 0x41, 0x00, 0x00}, false}, Case{{0x1A, 0x01, 0x00, 0x00}, true}}) {
    CharacterDefinition record{};
    record.init(nullptr, 1, kSpriteCharacter, 39);
    record.scaleGrid = c.bytes;
    record.scaleGridLength = 4;
    SRECT grid;
    record.scaleGridRect(&grid);
    // A left edge of 2 beyond a right edge of 0 makes the rectangle empty; the edges are not
    // swapped.
    EXPECT_EQ(rectIsEmpty(grid), c.empty);
    if (!c.empty) {
      EXPECT_EQ(grid.xmax, 2);
    }
  }
}

// The reverse lookup gives one code for a glyph. The codes are walked downwards, so of 0x2000,
// 0x61 and 0x41 the last one met for glyph 3 is 0x41, and it wins.
TEST(CharacterDefinitionTest, TwoCodesOfOneGlyphGiveTheLowerCode) {
  FakeFontEngine engine;
  engine.map = {{0x41, 3}, {0x61, 3}, {0x2000, 3}, {0x42, 4}, {0x50, 12}};
  CharacterDefinition font{};
  font.initFont(&engine, reinterpret_cast<FontFace*>(&engine.faces));
  EXPECT_EQ(font.kind, kFontCharacter);
  EXPECT_EQ(font.tagCode, kDefineFont4Tag);
  struct Case {
    uint32_t glyph;
    uint16_t code;
  };
  for (const Case& c :
       {Case{3, 0x41}, Case{4, 0x42}, Case{5, kNoGlyph}, Case{10, kNoGlyph}, Case{12, kNoGlyph}}) {
    // Glyph 5 is in range without a code, 10 is the first number past the count, and 12 is past it
    // even though 0x50 maps there.
    EXPECT_EQ(font.codeForGlyph(c.glyph), c.code) << c.glyph;
  }
  // The forward lookup does not depend on the reverse choice: 0x61 still finds glyph 3. The
  // engine's 0 for 0x43 comes back as kNoGlyph.
  EXPECT_EQ(font.glyphForCode(0x61), 3);
  EXPECT_EQ(font.glyphForCode(0x43), kNoGlyph);
  font.release(nullptr);
  // The face came from outside: release leaves it open.
  EXPECT_EQ(engine.faces, 0);
  EXPECT_EQ(engine.sources, 1);
}

TEST(CharacterDefinitionTest, LookupErrorAbandonsTheFill) {
  FakeFontEngine engine;
  engine.map = {{0x41, 3}, {0x9000, 5}};
  engine.failingCode = 0x8000;  // reached after 0x9000 on the way down
  CharacterDefinition font{};
  font.initFont(&engine, reinterpret_cast<FontFace*>(&engine.faces));
  // This call runs the fill, and the error at 0x8000 fails it even though glyph 5 already has its
  // code.
  EXPECT_EQ(font.codeForGlyph(5), kNoGlyph);
  EXPECT_EQ(font.codeForGlyph(5), 0x9000);  // the part filled stays
  // 0x41 lies below the failing code, so the walk stopped before reaching it.
  EXPECT_EQ(font.codeForGlyph(3), kNoGlyph);
  font.release(nullptr);
}

TEST(CharacterDefinitionTest, RecordClosesTheFaceItOpened) {
  FakeFontEngine engine;
  static const uint8_t body[4] = {1, 2, 3, 4};
  CharacterDefinition font{};
  // Unlike initFont, init is given no face, so the record has to open one on demand through the
  // engine set below.
  font.init(nullptr, 7, kFontCharacter, kDefineFont4Tag);
  font.kindData.font.engine = &engine;
  // The failure is not remembered: the same call succeeds once the data is set.
  EXPECT_EQ(font.fontFace(), nullptr);  // no tag data to parse
  font.data = body;
  font.dataLength = 4;
  EXPECT_NE(font.fontFace(), nullptr);
  font.release(nullptr);
  EXPECT_EQ(engine.faces, 1);
  EXPECT_EQ(engine.files, 1);
  font.release(nullptr);  // a second release finds nothing
  EXPECT_EQ(engine.faces, 1);
}

// Commands 1 and 2 are followed by one point, 3 by a control point and an end point. The walk goes
// from (1.0, 2.0) to (3.0, 2.0), then curves over (3.0, 0) to (0, 0).
TEST(CharacterDefinitionTest, OutlineWalk) {
  FakeFontEngine engine;
  // 16.16 font units; v becomes ((v >> 8) × 20 + 128) >> 8 twips: 1.0 gives 20.
  engine.outlineWords = {1, 256 << 8, 512 << 8, 2, 768 << 8, 512 << 8, 3, 768 << 8, 0, 0, 0, 9};
  CharacterDefinition font{};
  font.initFont(&engine, reinterpret_cast<FontFace*>(&engine.faces));
  MATRIX m = {floatToWord(2.0f), 0, 0, floatToWord(1.0f), 0, 0, kFloatForm};
  // The caller's matrix is rewritten in fixed form. Its scale goes to the engine and is not
  // applied again in the walk, so x = 1.0 comes out as 20 and not 40.
  font.startGlyphOutline(1, &m);
  EXPECT_FALSE(matrixIsFloat(m));
  EXPECT_EQ(engine.lastLinear[0], 0x20000);
  EXPECT_EQ(engine.lastLinear[3], -0x10000);  // the y axis negated
  QuadCurve segment{};
  ASSERT_EQ(font.nextOutlineSegment(nullptr, &segment), 1);
  EXPECT_EQ(segment.anchor2.x, 20);
  EXPECT_EQ(segment.anchor2.y, 40);
  ASSERT_EQ(font.nextOutlineSegment(nullptr, &segment), 0);
  EXPECT_EQ(segment.isLine, 1);
  EXPECT_EQ(segment.control.x, 40);  // the midpoint of the line
  EXPECT_EQ(segment.anchor2.x, 60);
  const MATRIX shift = {0x10000, 0, 0, 0x10000, 100, 0, kFixedForm};
  ASSERT_EQ(font.nextOutlineSegment(&shift, &segment), 0);
  // The start is the previous end as it was handed out, so the shift leaves it at 60, while the
  // control point moves from 60 to 160 and the end from 0 to 100.
  EXPECT_EQ(segment.anchor1.x, 60);
  EXPECT_EQ(segment.control.x, 160);
  EXPECT_EQ(segment.anchor2.x, 100);
  EXPECT_EQ(segment.isLine, 0);
  EXPECT_EQ(font.nextOutlineSegment(nullptr, &segment), 128);  // unknown command
  font.release(nullptr);
}

TEST(CharacterDefinitionTest, ReleaseFreesTheKindParts) {
  // The count lives outside the part because it is read after the part is gone.
  struct Part : DisplayPart {
    explicit Part(int* deleted) : deleted(deleted) {}
    ~Part() override { ++*deleted; }
    int* deleted;
  };
  int deleted = 0;
  CharacterDefinition bitmap{};
  bitmap.init(nullptr, 1, kBitmapCharacter, 6);
  bitmap.kindData.bitmap.bitmap = new Part(&deleted);
  bitmap.release(nullptr);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(bitmap.kindData.bitmap.bitmap, nullptr);

  CharacterDefinition video{};
  video.init(nullptr, 2, kVideoCharacter, 60);
  // Frame 7 has no data, but storing it still allocates, which gives release a block to free.
  ASSERT_TRUE(storeVideoFrame(video.kindData.video, 7, nullptr, 0));
  ASSERT_NE(video.kindData.videoFrames, nullptr);
  video.release(nullptr);  // the leak checker of the sanitizer builds sees a missed block
  EXPECT_EQ(video.kindData.videoFrames, nullptr);
}

}  // namespace
}  // namespace player::test
