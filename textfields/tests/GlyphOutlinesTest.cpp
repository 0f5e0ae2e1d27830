// Glyph outlines of writer-made fonts read by the movie's font handlers:
// the identity hash (against a python3 reimplementation's values), shared
// by fonts of identical shapes; outlines of DefineFont2 and DefineFont3
// twins; a single move, a missing code and corrupt offsets.
#include <gtest/gtest.h>

#include <cstring>

#include "textfields/GlyphOutlines.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

using moviewriter::FontDef;
using moviewriter::GlyphDef;

// Lengths 0 to 4 take the hash through no input, through tails of one, two and three bytes, and
// through one whole four-byte step. The last string has 13 bytes, three whole steps and a tail of
// one.
TEST(SuperFastHash, MatchesTheReferenceValues) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {{"", 0},
               {"a", 0x4866210b},
               {"ab", 0x8d55535e},
               {"abc", 0x1d272c17},
               {"abcd", 0x1cb7712c},
               {"Plumo glyphs!", 0xaa5c4d4c}};
  for (const Case& c : cases) {
    // strlen leaves the terminator out, so the empty string becomes a span of length 0 behind a
    // valid pointer.
    EXPECT_EQ(superFastHash({reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)}), c.hash)
        << c.text;
  }
  std::vector<uint8_t> high;
  // The 56 bytes all have their top bit set, and 56 is a multiple of four, so they go through the
  // whole steps with no tail left over.
  for (int b = 200; b < 256; ++b) high.push_back(uint8_t(b));
  EXPECT_EQ(superFastHash(high), 0xa9cb9cfdu);  // bytes read unsigned
}

// A triangle with one curved side, scaled to the EM (1024 or 20480).
GlyphDef arch(uint16_t code, int32_t em) {
  // The scale is 1 for an EM of 1024 and 20 for 20480. The division is whole, so an EM that is no
  // multiple of 1024 would shrink the shape.
  const int32_t s = em / 1024;
  GlyphDef g;
  g.code = code;
  g.advance = int16_t(600 * s);
  // Bounds run xmin, xmax, ymin, ymax with y pointing down, so the part above the baseline is
  // negative.
  g.bounds = {0, 600 * s, -700 * s, 0};
  g.outline.fill0(1)
      .moveTo(0, 0)
      .lineTo(600 * s, 0)
      .curveTo(500 * s, -650 * s, 300 * s, -700 * s)
      .lineTo(0, 0);
  return g;
}

FontDef archFont(const std::string& name, int tagVersion) {
  // The version picks the EM and nothing else. The tag is written by the caller, who may pass a
  // different version there to get the same design at another size.
  const int32_t em = tagVersion == 3 ? 20480 : 1024;
  FontDef font;
  font.name = name;
  font.layout = true;
  // Multiplied before dividing, as 800 / 1024 alone would be 0. For 20480 this gives 16000, which
  // still fits 16 bits.
  font.ascent = int16_t(em * 800 / 1024);
  font.descent = int16_t(em * 200 / 1024);
  font.glyphs = {arch('A', em), arch('B', em)};
  GlyphDef dot;
  dot.code = 'C';
  // A glyph whose record is one move and no edge, used for the case without an outline.
  dot.outline.fill0(1).moveTo(10 * (em / 1024), 10 * (em / 1024));
  font.glyphs.push_back(dot);
  return font;
}

// Fonts 1 and 2 differ in id and name alone. Font 3 has coordinates 20 times larger inside a
// DefineFont2 tag, where nothing scales them back, so its shapes count as different.
TEST(FontIdentityHash, IsSharedByFontsOfIdenticalShapes) {
  FontMovie m(10, {moviewriter::defineFont2(1, archFont("One", 2), 2),
                   moviewriter::defineFont2(2, archFont("Two", 2), 2),
                   moviewriter::defineFont2(3, archFont("Three", 3), 2)});
  const uint32_t one = fontIdentityHash(m.font(1));
  EXPECT_NE(one, 0u);
  EXPECT_EQ(fontIdentityHash(m.font(2)), one);
  EXPECT_EQ(m.font(1)->kindData.font.identityHash, one);  // cached
  EXPECT_NE(fontIdentityHash(m.font(3)), one);            // other shapes
  EXPECT_EQ(m.fakes.player.quitRequested, false);
}

TEST(FontIdentityHash, CorruptOffsetsRaiseTheQuitFlag) {
  FontMovie m(10, {moviewriter::defineFont2(1, archFont("One", 2), 2)});
  player::CharacterDefinition* font = m.font(1);
  struct Case {
    int32_t length;  // of the font's data as the record says
    uint16_t codeTable;
  } cases[] = {{3, 0}, {40, 0xFFF0}, {40, 2}};
  // Each case patches a fresh copy, so damage from one does not reach the next.
  std::vector<uint8_t> copy(font->data, font->data + font->dataLength);
  const uint8_t* data = font->data;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = copy;
    // The code table's offset follows one 16-bit offset per glyph: with three glyphs it sits at
    // byte 6. The cases are data of 3 bytes that ends inside this table, an offset of 0xFFF0 past
    // the end, and an offset of 2 back into the table.
    const int32_t field = font->kindData.font.glyphCount * 2;
    if (c.codeTable) {
      bytes[field] = uint8_t(c.codeTable);
      bytes[field + 1] = uint8_t(c.codeTable >> 8);
    }
    font->data = bytes.data();
    font->dataLength = std::min<int32_t>(c.length, int32_t(bytes.size()));
    // Clears the cached hash, so the damaged bytes are read and not answered from an earlier
    // result.
    font->kindData.font.identityHash = 0;
    m.fakes.player.quitRequested = false;
    EXPECT_EQ(fontIdentityHash(font), 0u) << c.length << " " << c.codeTable;
    EXPECT_TRUE(m.fakes.player.quitRequested);
    SADFPath path(font, 'A');
    // Lowered again to show that building the outline notices the damage by itself, apart from the
    // hash.
    m.fakes.player.quitRequested = false;
    EXPECT_FALSE(path.buildFromShapes());
    EXPECT_TRUE(m.fakes.player.quitRequested);
  }
  // The pointer last led into a vector local to the loop, so the font gets its own bytes back.
  font->data = data;
}

// The path must have been built with success: data() is null otherwise and would be dereferenced
// here.
std::vector<ADFPathElement> elementsOf(const SADFPath& path) {
  const ADFOutline* o = path.data();
  return {o->elements, o->elements + o->elementCount};
}

TEST(SADFPath, DefineFont3TwinGivesTheSameOutline) {
  FontMovie two(10, {moviewriter::defineFont2(1, archFont("F", 2), 2)});
  FontMovie three(10, {moviewriter::defineFont2(1, archFont("F", 3), 3)});
  SADFPath a(two.font(1), 'A'), b(three.font(1), 'A');
  ASSERT_TRUE(a.buildFromShapes());
  ASSERT_TRUE(b.buildFromShapes());
  const ADFOutline& oa = *a.data();
  EXPECT_EQ(oa.emSize, 1024.0f);
  EXPECT_EQ(oa.charCode, uint32_t('A'));
  EXPECT_EQ(oa.xmin, 0.0f);
  EXPECT_EQ(oa.xmax, 600.0f);
  EXPECT_EQ(oa.ymin, 0.0f);  // y up
  EXPECT_EQ(oa.ymax, 700.0f);
  EXPECT_EQ(a.contourCount(), 1);
  const std::vector<ADFPathElement> ea = elementsOf(a), eb = elementsOf(b);
  ASSERT_EQ(ea.size(), 4u);  // the end step at the start point adds no move
  EXPECT_EQ(ea[0].op, kADFMoveTo);
  EXPECT_EQ(ea[1].op, kADFLineTo);
  EXPECT_EQ(ea[2].op, kADFCurveTo);
  EXPECT_EQ(ea[2].cx, 500.0f);
  EXPECT_EQ(ea[2].cy, 650.0f);
  EXPECT_EQ(ea[2].y, 700.0f);
  ASSERT_EQ(eb.size(), ea.size());
  for (size_t i = 0; i < ea.size(); ++i) {
    EXPECT_EQ(ea[i].op, eb[i].op);
    EXPECT_EQ(ea[i].x, eb[i].x);
    EXPECT_EQ(ea[i].y, eb[i].y);
    if (ea[i].op == kADFCurveTo) {
      EXPECT_EQ(ea[i].cx, eb[i].cx);
      EXPECT_EQ(ea[i].cy, eb[i].cy);
    }
  }
  // Compares five neighbouring floats from xmin on by their bytes, which depends on their order in
  // the struct and would also tell 0 from -0.
  EXPECT_EQ(std::memcmp(&oa.xmin, &b.data()->xmin, 5 * sizeof(float)), 0);
}

// Neither a lone move nor an unknown code is corruption: the build returns false but the quit flag
// stays down.
TEST(SADFPath, NoOutlineForASingleMoveOrAMissingCode) {
  FontMovie m(10, {moviewriter::defineFont2(1, archFont("F", 2), 2)});
  SADFPath dot(m.font(1), 'C');
  EXPECT_FALSE(dot.buildFromShapes());
  EXPECT_EQ(dot.data(), nullptr);
  SADFPath missing(m.font(1), 'Z');
  EXPECT_FALSE(missing.buildFromShapes());
  EXPECT_FALSE(m.fakes.player.quitRequested);
  SADFPath ok(m.font(1), 'B');
  ASSERT_TRUE(ok.buildFromShapes());
  ok.release();
  EXPECT_FALSE(ok.hasData());
}

}  // namespace
}  // namespace text::test
