// Shaping on installed fonts and on fixture fonts that shaping_fixtures.py
// cuts from them with python3-fonttools: the glyph mapping with its space,
// composition and fallback rules, the feature list's optional groups and
// ligature levels, the East Asian half-width rule, the script pre-passes,
// allocation failures, and the Indic, Khmer, Thai and Tibetan shapers
// against hb-shape (libharfbuzz-bin) over a table of syllables.
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "base/tests/ExternalTool.h"
#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/layout/ScriptShapers.h"
#include "text/engine/layout/Shaping.h"
#include "text/engine/layout/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using testing::TestBuffer;

// Ends in a slash, so noto() can append a file name directly.
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/";
constexpr int32_t kPixel = kLayoutUnitsPerPixel;

// The fixture fonts, made once per process.
const std::string& fixtureFolder() {
  // The initialiser of a local static runs on the first call only, so the script is started once
  // and later calls just return the folder.
  static const std::string folder = [] {
    const std::string path = base::test::scratchPath("shaping-fixtures");
    std::filesystem::create_directories(path);
    base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/shaping_fixtures.py " + path);
    return path;
  }();
  return folder;
}
std::string fixture(const char* name) { return fixtureFolder() + "/" + name; }
std::string noto(const char* name) { return std::string(kNoto) + name; }

// Fonts by path, open for the whole process.
ZVS_FCM_Font_* font(const std::string& path) {
  // Entries keep raw font pointers, so the fonts stay in this static map and are not closed
  // between tests. A path asked for again returns the font already open.
  static std::map<std::string, std::unique_ptr<test::OpenFont>> fonts;
  auto& slot = fonts[path];
  if (slot == nullptr) slot = std::make_unique<test::OpenFont>(test::readFile(path));
  EXPECT_NE(slot->font, nullptr) << path;
  return slot->font;
}
// Gives 0 for a character the font does not map, which the tests use to check that a character is
// absent. The status is dropped.
uint32_t glyphOf(ZVS_FCM_Font_* f, uint32_t c) {
  Status status = 0;
  return FCM_GetGlyphForChar(status, f, c);
}
// The tests scale this by the size over 1000, so it is an advance in thousandths of the em.
int32_t advanceOf(ZVS_FCM_Font_* f, uint32_t glyph) {
  Status status = 0;
  return FCM_GetAdvance(status, f, glyph);
}

// A paragraph in one font and size, analysed; shape() runs shaping.
struct Paragraph : TestBuffer {
  // Font and size go into the entries before the analysis runs. A test can then change gaps and
  // shaping fields between construction and shape().
  Paragraph(ZVS_FCM_Font_* f, const std::vector<uint32_t>& codePoints, int32_t pixels = 20,
            uint32_t paragraphLevel = 0)
      : TestBuffer(codePoints) {
    for (int64_t i = 0; i < buffer->count; ++i) {
      buffer->entries[i].font = f;
      buffer->entries[i].fontSize = pixels * kPixel;
    }
    analyseParagraph(*buffer, 0, buffer->count, paragraphLevel);
  }
  // Without a table no fallback font is tried, and the resolution 0 leaves advances unrounded. The
  // returned end must equal the count, even when shaping has added or removed entries.
  Paragraph& shape(FallbackTable* table = nullptr) {
    const int64_t end = shapeParagraph(*buffer, 0, buffer->count, table, 0);
    EXPECT_EQ(end, buffer->count);
    return *this;
  }
  // An entry's code holds a character before shaping and a glyph index after it, so this is
  // meaningful as glyphs only once shape() has run.
  std::vector<uint32_t> glyphs() const {
    std::vector<uint32_t> out;
    for (int64_t i = 0; i < buffer->count; ++i) out.push_back(buffer->entries[i].code);
    return out;
  }
  std::vector<uint32_t> codes() const { return glyphs(); }
  const RunEntry& at(int64_t i) const { return buffer->entries[i]; }
  // Sets only the gaps between entries: the first and last boundaries are left alone.
  void setGaps(BitField field, uint32_t value) {
    for (int64_t g = 1; g < buffer->count; ++g) setGapField(*buffer, g, field, value);
  }
};

std::vector<uint32_t> glyphsOf(ZVS_FCM_Font_* f, std::initializer_list<uint32_t> codes) {
  std::vector<uint32_t> out;
  for (uint32_t c : codes) out.push_back(glyphOf(f, c));
  return out;
}

TEST(Shaping, SpaceCharactersTheFontLacksTakeTheSpaceGlyphWithAFixedAdvance) {
  ZVS_FCM_Font_* latin = font(fixture("latin.ttf"));
  // The test means something only if the fixture has no em space of its own.
  ASSERT_EQ(glyphOf(latin, 0x2003), 0u);
  struct Case {
    uint32_t character;
    int32_t advance;  // layout units at 20 pixels
  };
  const int32_t size = 20 * kPixel;
  const int32_t zeroWidth = mulDiv(advanceOf(latin, glyphOf(latin, '0')), size, 1000);
  // At 20 pixels the em space is 20 wide, the en space 10 and the thin space 2.5; the figure space
  // takes the width of the font's zero.
  const Case cases[] = {{0x2003, size}, {0x2002, size / 2}, {0x2009, size / 8}, {0x2007, zeroWidth}};
  for (const Case& c : cases) {
    Paragraph p(latin, {'e', c.character});
    p.shape();
    ASSERT_EQ(p.buffer->count, 2);
    // The entry shows the ordinary space glyph, but its kind marks the advance as fixed, so the
    // glyph's own width does not count.
    EXPECT_EQ(kind(*p.buffer, 1), kFixedAdvanceEntry) << std::hex << c.character;
    EXPECT_EQ(p.at(1).code, glyphOf(latin, 0x20));
    EXPECT_EQ(p.at(1).advance, c.advance) << std::hex << c.character;
  }
}

TEST(Shaping, ACombiningMarkTheFontLacksMapsThroughThePrecomposedCharacter) {
  ZVS_FCM_Font_* latin = font(fixture("latin.ttf"));
  // If the font had the accent, it could stay a separate glyph and composition would not be
  // tested.
  ASSERT_EQ(glyphOf(latin, 0x301), 0u);
  Paragraph p(latin, {'e', 0x301, 'f'});
  p.shape();
  // Three characters leave two glyphs: e and the accent merge into U+00E9, and the f stays.
  EXPECT_EQ(p.glyphs(), glyphsOf(latin, {0xE9, 'f'}));
  EXPECT_EQ(kind(*p.buffer, 0), kGlyphEntry);
}

TEST(Shaping, AVariationSequenceBecomesTheGlyphTheCharacterMapGivesThePair) {
  ZVS_FCM_Font_* cjk = font("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  Status status = 0;
  const uint32_t variant = FCM_GetGlyphForVariation(status, cjk, 0x4FAE, 0xFE00);
  ASSERT_NE(variant, 0u);
  // If the variant were the plain glyph, the comparison below could not tell whether the selector
  // was used.
  ASSERT_NE(variant, glyphOf(cjk, 0x4FAE));
  Paragraph p(cjk, {0x4FAE, 0xFE00, 0x4FAE});
  p.shape();
  // The selector leaves no entry of its own, and the second ideograph, which has none behind it,
  // keeps its ordinary glyph.
  EXPECT_EQ(p.glyphs(), (std::vector<uint32_t>{variant, glyphOf(cjk, 0x4FAE)}));
}

TEST(Shaping, LigaturesFollowTheGapsLigatureLevels) {
  ZVS_FCM_Font_* latin = font(noto("NotoSans-Regular.ttf"));
  Paragraph common(latin, {'f', 'f', 'i'});
  // The level is set on both inner gaps, since the ligature spans both.
  common.setGaps(kLigatureLevelField, 2);
  common.shape();
  EXPECT_EQ(common.buffer->count, 1) << "level 2 lets 'liga' form the ligature";
  Paragraph required(latin, {'f', 'f', 'i'});
  required.setGaps(kLigatureLevelField, 1);
  required.shape();
  // At level 1 'liga' may not join across the gaps, so three separate glyphs remain.
  EXPECT_EQ(required.glyphs(), glyphsOf(latin, {'f', 'f', 'i'}));
}

TEST(Shaping, OptionalFeaturesActOnlyWhereTheRunUsesTheirSettings) {
  // The local variable hides the function of the same name even in its own initialiser, hence the
  // qualified call.
  ZVS_FCM_Font_* noto = font(cts::noto("NotoSans-Regular.ttf"));
  const auto shaped = [&](auto setUp) {
    Paragraph p(noto, {'A', 'V', '0'});
    // Kerning is switched off before setUp runs, so a case has to turn it on itself and the others
    // differ from the plain result only by their own setting.
    p.setGaps(kKerningField, 0);
    setUp(p);
    p.shape();
    return std::make_pair(p.glyphs(), p.at(0).advance);
  };
  const auto plain = shaped([](Paragraph&) {});
  const int32_t unkerned = mulDiv(advanceOf(noto, glyphOf(noto, 'A')), 20 * kPixel, 1000);
  EXPECT_EQ(plain.first, glyphsOf(noto, {'A', 'V', '0'}));
  EXPECT_EQ(plain.second, unkerned);
  const auto kerned = shaped([](Paragraph& p) { p.setGaps(kKerningField, 1); });
  // The pair A V is drawn closer by shortening the advance of A.
  EXPECT_LT(kerned.second, unkerned);
  // The field is set on entry 2 alone, the zero, and it is that entry's glyph that must change.
  const auto slashed = shaped([](Paragraph& p) { setShapingField(*p.buffer, 2, kSlashedZeroField, 1); });
  EXPECT_NE(slashed.first[2], plain.first[2]);
  const auto oldStyle = shaped([](Paragraph& p) { setShapingField(*p.buffer, 2, kDigitCaseField, 2); });
  EXPECT_NE(oldStyle.first[2], plain.first[2]);
}

TEST(Shaping, AFullWidthOpeningBracketLosesItsLeadingHalf) {
  ZVS_FCM_Font_* cjk = font("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  Paragraph p(cjk, {0xFF08, 0xFF09});
  // The two brackets get different punctuation values: 0 takes the half in front of the opening
  // bracket and 2 the half behind the closing one.
  setShapingField(*p.buffer, 0, kPunctuationField, 0);
  setShapingField(*p.buffer, 1, kPunctuationField, 2);
  p.shape();
  // A full-width character is 20 pixels wide at this size, so the half is 10.
  const int32_t half = 10 * kPixel;
  EXPECT_EQ(p.at(0).advance, half);
  EXPECT_EQ(attributes(*p.buffer, 0).xPlacement, -half) << "the ink moves left by the removed half";
  EXPECT_EQ(attributes(*p.buffer, 0).leadingEdge, -half);
  EXPECT_EQ(p.at(1).advance, half);
  // The closing bracket's ink already lies in the half that stays, so only its advance shrinks.
  EXPECT_EQ(attributes(*p.buffer, 1).xPlacement, 0);
}

TEST(Shaping, MirroredFormsAtOddLevelsAndTheMissingGlyphForUnmappableText) {
  ZVS_FCM_Font_* latin = font(fixture("latin.ttf"));
  // Paragraph level 1 puts the Latin brackets at an odd level, where each takes its mirror image.
  Paragraph rtl(latin, {'(', 'e', ')'}, 20, 1);
  rtl.shape();
  // Entries stay in logical order; the brackets trade glyphs because each one is mirrored, not
  // because they are moved.
  EXPECT_EQ(rtl.glyphs(), glyphsOf(latin, {')', 'e', '('}));
  Paragraph missing(latin, {'e', 0x0915, 'e'});
  missing.shape();
  // With no fallback table the Devanagari letter ends as glyph 0, still an ordinary glyph entry,
  // and its neighbours are unaffected.
  EXPECT_EQ(missing.glyphs(), (std::vector<uint32_t>{glyphOf(latin, 'e'), 0, glyphOf(latin, 'e')}));
  EXPECT_EQ(kind(*missing.buffer, 1), kGlyphEntry);
}

TEST(Shaping, ADeviceResolutionRoundsAdvancesToWholeDevicePixels) {
  ZVS_FCM_Font_* vera = font("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf");
  Paragraph p(vera, {'W', 'a', 'v', 'e', 'm'}, 13);
  // Kerning would add amounts of its own to the advances, so it is off in both paragraphs.
  p.setGaps(kKerningField, 0);
  // Calls the shaper directly because shape() passes resolution 0; the last argument is the
  // resolution that turns on device widths.
  shapeParagraph(*p.buffer, 0, p.buffer->count, nullptr, 72);
  Paragraph unhinted(vera, {'W', 'a', 'v', 'e', 'm'}, 13);
  unhinted.setGaps(kKerningField, 0);
  unhinted.shape();
  bool differs = false;
  for (int64_t i = 0; i < p.buffer->count; ++i) {
    const int32_t advance = p.at(i).advance;
    // Adding half a pixel before dividing finds the nearest whole pixel count, against which the
    // advance is then checked.
    const int32_t pixels = (advance + kPixel / 2) / kPixel;
    // Back in design units and scaled again, a whole pixel keeps within a
    // rounding step of the scale.
    EXPECT_NEAR(advance, pixels * kPixel, 8) << i;
    // One differing glyph is enough: some widths may round to the value they already had.
    differs = differs || advance != unhinted.at(i).advance;
  }
  EXPECT_TRUE(differs) << "the device widths are not the design widths";
}

// A resolver that knows one font by name.
struct OneFontResolver {
  // Has to stay the first member, because lookup casts the pointer to it back to the whole struct.
  FontResolver base{&lookup, nullptr};
  ZVS_FCM_Font_* font;
  std::u16string name;
  static ZVS_FCM_Font_* lookup(FontResolver* resolver, uint32_t, Status& status, const FallbackName& name) {
    auto& self = *reinterpret_cast<OneFontResolver*>(resolver);
    // The name comes with a length, so the view is built from both and does not rely on a
    // terminator.
    if (std::u16string_view(name.name, name.length) == self.name) return self.font;
    // An unknown name is reported through the status as well as by the null result, so the caller
    // can tell it from other failures.
    setStatus(status, failureCode(1, kDeviceFontsComponent, kNotFound));
    return nullptr;
  }
};

TEST(Shaping, AClusterTheFirstFontLacksTakesTheFirstFallbackFontThatMapsIt) {
  ZVS_FCM_Font_* latin = font(fixture("latin.ttf"));
  ZVS_FCM_Font_* deva = font(noto("NotoSansDevanagari-Regular.ttf"));
  test::HeapServices heap;
  Status status = 0;
  OneFontResolver resolver{{&OneFontResolver::lookup, nullptr}, deva, u"Deva Face"};
  FallbackTable* table = newFallbackTable(&heap.services, status, &resolver.base);
  ASSERT_NE(table, nullptr);
  static const char16_t kAbsent[] = u"Absent Face";
  static const char16_t kDeva[] = u"Deva Face";
  addScriptFont(table, kScriptDeva, fallbackLocale(""), {kAbsent, 11});
  // The unknown face is registered first, so the search has to get past a refusal before it
  // reaches the font that works. The lengths, 11 and 9, leave out the terminators.
  addScriptFont(table, kScriptDeva, fallbackLocale(""), {kDeva, 9});
  Paragraph p(latin, {'e', ' ', 0x0915, 0x093F});
  p.shape(table);
  ASSERT_EQ(p.buffer->count, 4);
  EXPECT_EQ(p.at(0).font, latin);
  // KA and its vowel sign form one cluster, so both entries change to the fallback font while the
  // e keeps the first one.
  EXPECT_EQ(p.at(2).font, deva);
  EXPECT_EQ(p.at(3).font, deva);
  EXPECT_EQ(p.at(3).code, glyphOf(deva, 0x0915)) << "the I-matra is drawn before KA";
  // The refusal for the absent face must not remain as an error of the paragraph.
  EXPECT_EQ(p.buffer->status, 0u);
  freeFallbackTable(table);
}

TEST(Shaping, InlineObjectsAndGroupsAreMeasuredFromTheirBoxesAndContents) {
  ZVS_FCM_Font_* latin = font(fixture("latin.ttf"));
  Paragraph p(latin, {'e', 'f', 'i', 0xFFFC});
  setKind(*p.buffer, 3, kInlineObjectEntry);
  // The expected values show the order left, right, top, bottom: the advance is 900 - (-100) =
  // 1000, and the placement of 100 brings the left edge to the pen.
  setInlineBox(*p.buffer, 3, {-100, 900, -800, 200});
  // Two entries fold into one, so the i moves to index 1 and the object from 3 to 2.
  makeGroup(*p.buffer, 0, 2);
  ASSERT_EQ(p.buffer->status, 0u);
  RunBuffer& nested = *nestedBuffer(*p.buffer, 0);
  for (int64_t i = 0; i < nested.count; ++i) {
    nested.entries[i].font = latin;
    nested.entries[i].fontSize = 20 * kPixel;
  }
  p.shape();
  const int32_t e = mulDiv(advanceOf(latin, glyphOf(latin, 'e')), 20 * kPixel, 1000);
  const int32_t f = mulDiv(advanceOf(latin, glyphOf(latin, 'f')), 20 * kPixel, 1000);
  // Nothing was set on the group itself; its width is the sum of its two nested glyphs at 20
  // pixels.
  EXPECT_EQ(p.at(0).advance, e + f) << "a group is as wide as what it holds";
  EXPECT_EQ(p.at(0).trailingEdge, e + f);
  EXPECT_EQ(p.at(2).advance, 1000);
  EXPECT_EQ(attributes(*p.buffer, 2).xPlacement, 100);
  EXPECT_EQ(attributes(*p.buffer, 2).leadingEdge, 100);
  EXPECT_EQ(p.at(2).trailingEdge, 900);
}

TEST(Shaping, CaseMappingExpandsAndMarksTheMappedEntries) {
  struct Case {
    std::vector<uint32_t> text;
    uint32_t mode;
    const char* locale;
    std::vector<uint32_t> mapped;
    std::vector<uint32_t> caseCodes;
  };
  // Mode 1 uppercases and marks the entry 2, mode 2 lowercases and marks nothing, and mode 3
  // uppercases and marks 3 but leaves a letter that is already a capital at 0. The sharp s grows
  // into two entries, both marked, and Turkish turns i into the dotted capital.
  const Case cases[] = {
      {{'s', 0xDF}, 1, "en", {'S', 'S', 'S'}, {2, 2, 2}},
      {{'A', 'b'}, 3, "en", {'A', 'B'}, {0, 3}},
      {{'A', 'I'}, 2, "en", {'a', 'i'}, {0, 0}},
      {{'i'}, 1, "tr", {0x130}, {2}},
  };
  for (const Case& c : cases) {
    TestBuffer b(c.text);
    // The locale is read from the entries themselves, so each one needs it before the mapping
    // runs.
    for (int64_t i = 0; i < b.buffer->count; ++i)
      b.buffer->entries[i].reference = (void*)UCD_FindLocale(c.locale);
    const int64_t end = applyCaseMapping(*b.buffer, 0, b.buffer->count, c.mode);
    // Mapping may lengthen the text, so the returned end is checked against the new count: two
    // entries become three in the first case.
    EXPECT_EQ(end, b.buffer->count);
    std::vector<uint32_t> mapped, codes;
    for (int64_t i = 0; i < b.buffer->count; ++i) {
      mapped.push_back(b.buffer->entries[i].code);
      codes.push_back(shapingField(*b.buffer, i, kCaseFeatureField));
    }
    EXPECT_EQ(mapped, c.mapped) << c.mode;
    EXPECT_EQ(codes, c.caseCodes) << c.mode;
  }
}

TEST(Shaping, AutomaticRotationSetsWideClustersUprightAndOthersSideways) {
  TestBuffer b({0x4E2D, 'a', 0x301});
  // The rotation follows clusters, so the analysis has to come first.
  analyseParagraph(*b.buffer, 0, b.buffer->count, 0);
  // 4 asks for an automatic choice, which is resolved to 0, upright, for the ideograph and to 1,
  // sideways, for the letter.
  for (int64_t i = 0; i < b.buffer->count; ++i) setEntryField(*b.buffer, i, kRotationField, 4);
  resolveAutoRotation(*b.buffer, 0, b.buffer->count, 0, 1);
  EXPECT_EQ(entryField(*b.buffer, 0, kRotationField), 0u);
  EXPECT_EQ(entryField(*b.buffer, 1, kRotationField), 1u);
  EXPECT_EQ(entryField(*b.buffer, 2, kRotationField), 1u) << "the mark follows its cluster";
}

TEST(Shaping, AttachedMarksLoseTheirBaseVerticalMovement) {
  ZVS_FCM_Font_* noto = font(cts::noto("NotoSans-Regular.ttf"));
  // Unicode has no precomposed q with acute, so the accent remains an entry and has to be attached
  // by the font.
  Paragraph p(noto, {'q', 0x301});
  p.shape();
  ASSERT_EQ(p.buffer->count, 2);
  EXPECT_EQ(gapField(*p.buffer, 1, kAttachedField), 1u) << "'mark' attaches the accent";
  EXPECT_EQ(attributes(*p.buffer, 0).yAdvance, 0);
  EXPECT_EQ(attributes(*p.buffer, 1).yAdvance, 0);
  // An attached mark does not move the pen.
  EXPECT_EQ(p.at(1).advance, 0);
}

// The pre-passes, before mapping: the characters they leave.
std::vector<uint32_t> prePassed(const std::vector<uint32_t>& text) {
  TestBuffer b(text);
  analyseParagraph(*b.buffer, 0, b.buffer->count, 0);
  // The script of the first entry picks the shaper for the whole text, so each case must hold a
  // single script. The pass returns its new end, which moves when it splits or drops characters.
  const int64_t end = shaperOf(script(*b.buffer, 0)).prePass(*b.buffer, 0, b.buffer->count);
  EXPECT_EQ(end, b.buffer->count);
  std::vector<uint32_t> out;
  for (int64_t i = 0; i < b.buffer->count; ++i) out.push_back(b.buffer->entries[i].code);
  return out;
}

TEST(Shaping, PrePassesDecomposeAndOrderCharacters) {
  struct Case {
    std::vector<uint32_t> text, expected;
  };
  // In the first row SARA AM splits into U+0E4D and U+0E32, and the former moves in front of the
  // tone mark: three characters become four.
  const Case cases[] = {
      {{0x0E01, 0x0E48, 0x0E33}, {0x0E01, 0x0E4D, 0x0E48, 0x0E32}},  // Thai SARA AM behind a tone mark
      {{0x0E81, 0x0EB3}, {0x0E81, 0x0ECD, 0x0EB2}},                  // Lao AM
      {{0x0F40, 0x0F77}, {0x0F40, 0x0FB2, 0x0F71, 0x0F80}},          // Tibetan vowel in three parts
      {{0x0F40, 0x0F72, 0x0F90}, {0x0F40, 0x0F90, 0x0F72}},          // subjoined consonant first
      {{0x0995, 0x09CB}, {0x0995, 0x09C7, 0x09BE}},                  // Bengali O
      {{0x0915, 0x094D, 0x200C, 0x0937}, {0x0915, 0x094D, 0x0937}},  // the joiner becomes a level
      {{0x1780, 0x17BE}, {0x1780, 0x17C1, 0x17BE}},                  // Khmer split vowel
  };
  for (const Case& c : cases) EXPECT_EQ(prePassed(c.text), c.expected) << std::hex << c.text[1];
}

TEST(Shaping, ZwnjAfterAViramaKeepsTheViramaExplicit) {
  TestBuffer b({0x0915, 0x094D, 0x200C, 0x0937});
  analyseParagraph(*b.buffer, 0, b.buffer->count, 0);
  shaperOf(kScriptDeva).prePass(*b.buffer, 0, b.buffer->count);
  // The joiner itself is gone after the pass; its effect lives on in the gap levels checked next.
  ASSERT_EQ(b.buffer->count, 3);
  EXPECT_EQ(gapField(*b.buffer, 1, kLigatureLevelField), 0u) << "'half' may not join KA and the virama";
  // The gap behind the virama is closed as well, so KA, virama and SSA cannot become the conjunct.
  EXPECT_EQ(gapField(*b.buffer, 2, kLigatureLevelField), 0u);
}

TEST(Shaping, ThaiPrivateUseVariantsInAFontWithoutSubstitutions) {
  // Having no substitution table, the font can show the shifted and shortened forms only through
  // its private-use characters.
  ZVS_FCM_Font_* thai = font(fixture("thai-nogsub.ttf"));
  struct Case {
    std::vector<uint32_t> text, shown;
  };
  const Case cases[] = {
      {{0x0E1B, 0x0E48}, {0x0E1B, 0xF705}},                  // PO PLA + MAI EK: shifted left and lowered
      {{0x0E1B, 0x0E34, 0x0E48}, {0x0E1B, 0xF701, 0xF713}},  // with SARA I: only shifted left
      {{0x0E0D, 0x0E38}, {0xF70F, 0x0E38}},                  // YO YING loses its descender
      {{0x0E01, 0x0E48}, {0x0E01, 0xF70A}},                  // lowered over a short consonant
  };
  for (const Case& c : cases) {
    Paragraph p(thai, c.text);
    p.shape();
    std::vector<uint32_t> expected;
    // The rows list characters, so they are mapped through the same font before they are compared
    // with glyphs.
    for (uint32_t code : c.shown) expected.push_back(glyphOf(thai, code));
    EXPECT_EQ(p.glyphs(), expected) << std::hex << c.text[1];
  }
}

// Lao in a font without substitutions: AM is decomposed, its nikhahit part
// moved before the tone marks in front of it, and no variant is chosen.
TEST(Shaping, LaoInAFontWithoutSubstitutionsDecomposesAmAndTakesNoVariants) {
  ZVS_FCM_Font_* lao = font(fixture("lao-nogsub.ttf"));
  struct Case {
    std::vector<uint32_t> text, shown;
  };
  // The last two rows mirror the Thai cases that do choose a variant, a tall consonant with a tone
  // mark and a descender with a vowel below, and here both must stay unchanged.
  const Case cases[] = {
      {{0x0E81, 0x0EB3}, {0x0E81, 0x0ECD, 0x0EB2}},                  // KO + AM
      {{0x0E81, 0x0EC8, 0x0EB3}, {0x0E81, 0x0ECD, 0x0EC8, 0x0EB2}},  // the nikhahit before MAI EK
      {{0x0E9B, 0x0EC8}, {0x0E9B, 0x0EC8}},                          // PO + MAI EK stay
      {{0x0E8D, 0x0EB8}, {0x0E8D, 0x0EB8}},                          // NYO + U stay
  };
  for (const Case& c : cases) {
    Paragraph p(lao, c.text);
    // In the second row AM splits behind the tone mark and its first part moves before it, so
    // three characters become four glyphs.
    p.shape();
    std::vector<uint32_t> expected;
    for (uint32_t code : c.shown) expected.push_back(glyphOf(lao, code));
    EXPECT_EQ(p.glyphs(), expected) << std::hex << c.text[1];
  }
}

TEST(Shaping, IndicSyllablesReorderPreBaseSignsAndReph) {
  ZVS_FCM_Font_* deva = font(noto("NotoSansDevanagari-Regular.ttf"));
  ZVS_FCM_Font_* beng = font(noto("NotoSansBengali-Regular.ttf"));
  Paragraph i(deva, {0x0915, 0x093F});
  i.shape();
  // The font picks a matra form that fits the consonant; KA comes second.
  ASSERT_EQ(i.buffer->count, 2);
  // Only the consonant's glyph is pinned, because the form of the matra depends on the font.
  EXPECT_EQ(i.glyphs().back(), glyphOf(deva, 0x0915)) << "KA + I shows the matra first";
  Paragraph o(beng, {0x0995, 0x09CB});
  o.shape();
  // The Bengali O is first split into its E and AA parts; E then moves to the front and AA stays
  // behind, which makes three entries from two characters.
  ASSERT_EQ(o.buffer->count, 3);
  EXPECT_EQ(o.at(1).code, glyphOf(beng, 0x0995)) << "the E part of O stands before KA";
  EXPECT_EQ(o.at(2).code, glyphOf(beng, 0x09BE));
  Paragraph reph(deva, {0x0930, 0x094D, 0x0915});
  reph.shape();
  // RA and virama become one glyph that moves behind the consonant, so KA is first and the last
  // glyph is no longer a plain RA.
  ASSERT_EQ(reph.buffer->count, 2) << "'rphf' joins RA and the virama";
  EXPECT_EQ(reph.glyphs().front(), glyphOf(deva, 0x0915)) << "the reph ends after KA";
  EXPECT_NE(reph.glyphs().back(), glyphOf(deva, 0x0930));
}

TEST(Shaping, AFontWithOnlyTheOlderScriptTagIsShapedWithIt) {
  ZVS_FCM_Font_* older = font(fixture("deva.ttf"));
  ZVS_FCM_Font_* newer = font(noto("NotoSansDevanagari-Regular.ttf"));
  // KA + VIRAMA + SSA forms the conjunct through 'akhn' either way.
  Paragraph a(older, {0x0915, 0x094D, 0x0937});
  Paragraph b(newer, {0x0915, 0x094D, 0x0937});
  a.shape();
  b.shape();
  EXPECT_EQ(a.buffer->count, 1);
  // Comparing indices directly works only while both fonts number the conjunct's glyph alike.
  EXPECT_EQ(a.glyphs(), b.glyphs());
}

TEST(Shaping, AllocationFailuresLeaveEveryEntryValid) {
  ZVS_FCM_Font_* deva = font(noto("NotoSansDevanagari-Regular.ttf"));
  // Mixes a reph with a pre-base matra, a space, a letter with an accent and a conjunct, so the
  // failures land in different stages of shaping.
  const std::vector<uint32_t> text{0x0930, 0x094D, 0x0915, 0x093F, ' ', 'e', 0x301, 0x0915, 0x094D, 0x0937};
  long calls = 0;
  {
    Paragraph p(deva, text);
    // Building the paragraph also allocates; taking those calls off leaves the ones made by
    // shaping alone.
    const long before = p.memory.calls;
    p.shape();
    calls = p.memory.calls - before;
  }
  // With no calls counted the loop below would not run and the test would pass without checking
  // anything.
  ASSERT_GT(calls, 0);
  for (long n = 1; n <= calls; ++n) {
    Paragraph p(deva, text);
    // Counts from the calls already made, so n selects the n-th call within shaping. The paragraph
    // is new for each n because the previous one holds its failure status.
    p.memory.failAt = p.memory.calls + n;
    const int64_t end = shapeParagraph(*p.buffer, 0, p.buffer->count, nullptr, 0);
    // Even after a failure the returned end must agree with the entries that remain.
    EXPECT_EQ(end, p.buffer->count) << n;
    EXPECT_EQ(statusKind(p.buffer->status), uint32_t(kOutOfMemory)) << n;
    for (int64_t i = 0; i < p.buffer->count; ++i) {
      EXPECT_NE(p.at(i).attributes, nullptr);
      // Each entry must still have a record to read and a kind within the known range, so that
      // later stages can walk the paragraph.
      EXPECT_LE(kind(*p.buffer, i), kFixedAdvanceEntry) << n;
    }
  }
}

// ---- against hb-shape -----------------------------------------------------------

struct OracleFont {
  const char* file;
  std::vector<const char*> syllables;  // UTF-8, one line each
  // hb-shape's positioning features that the script's list here lacks.
  const char* positioningOff;
};

std::vector<uint32_t> utf8CodePoints(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t lead = uint8_t(utf8[i]);
    // The lead byte tells how many bytes follow: 0 below 0x80, 1 below 0xE0, 2 below 0xF0,
    // otherwise 3. The text must be well-formed UTF-8, since nothing is checked.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask drops the length bits of the lead. For E0 A4 95 it leaves 0, and the two following
    // bytes add 0x24 and 0x15, giving (0x24 << 6) | 0x15 = 0x915.
    uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += size_t(extra) + 1;
  }
  return out;
}

// hb-shape's "[gid=cluster|...]" as glyphs and each glyph's cluster rank.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> parseOracle(const std::string& line) {
  std::vector<uint32_t> glyphs, clusters;
  // Cuts off the brackets; with the bars turned into blanks the glyphs can then be split as
  // fields.
  std::string body = line.substr(1, line.size() - 2);
  std::replace(body.begin(), body.end(), '|', ' ');
  for (const std::string& item : base::test::splitFields(body)) {
    const size_t equals = item.find('=');
    glyphs.push_back(uint32_t(std::stoul(item.substr(0, equals))));
    clusters.push_back(uint32_t(std::stoul(item.substr(equals + 1))));
  }
  const std::set<uint32_t> distinct(clusters.begin(), clusters.end());
  // Replaces a cluster value by its rank among the distinct ones, so 0, 0, 3 becomes 0, 0, 1. Only
  // order and equality matter to the caller, not the text offsets.
  for (uint32_t& c : clusters) c = uint32_t(std::distance(distinct.begin(), distinct.find(c)));
  return {glyphs, clusters};
}

// Each glyph's drawn position (pen plus placement) and the pen's end.
std::vector<std::pair<int64_t, int64_t>> drawnPositions(const Paragraph& p) {
  std::vector<std::pair<int64_t, int64_t>> out;
  int64_t x = 0, y = 0;
  for (int64_t i = 0; i < p.buffer->count; ++i) {
    const GlyphAttributes& a = attributes(*p.buffer, i);
    // Placement shifts only the drawn glyph; the pen moves on by the advances alone. The list
    // therefore ends with one extra position, where the pen stops.
    out.emplace_back(x + a.xPlacement, y + a.yPlacement);
    x += p.at(i).advance;
    y += a.yAdvance;
  }
  out.emplace_back(x, y);
  return out;
}
// hb-shape's "[gid@dx,dy+ax|...]" the same way.
std::vector<std::pair<int64_t, int64_t>> hbPositions(const std::string& line) {
  std::vector<std::pair<int64_t, int64_t>> out;
  std::string body = line.substr(1, line.size() - 2);
  std::replace(body.begin(), body.end(), '|', ' ');
  int64_t x = 0, y = 0;
  for (const std::string& item : base::test::splitFields(body)) {
    char* end = nullptr;
    // The glyph index is parsed only to find where it ends; the character there says which parts
    // follow.
    std::strtol(item.c_str(), &end, 10);
    long dx = 0, dy = 0, ax = 0, ay = 0;
    // Offsets and advances left out of an item count as zero. "[12+600|15@-20,30+0]" gives (0, 0),
    // then (580, 30), and the pen's end at (600, 0).
    if (*end == '@') {
      dx = std::strtol(end + 1, &end, 10);
      dy = std::strtol(end + 1, &end, 10);
    }
    if (*end == '+') ax = std::strtol(end + 1, &end, 10);
    if (*end == ',') ay = std::strtol(end + 1, &end, 10);
    out.emplace_back(x + dx, y + dy);
    x += ax;
    y += ay;
  }
  out.emplace_back(x, y);
  return out;
}

TEST(ShapingOracle, SyllablesShapeToTheGlyphsClusterOrderAndPositionsOfHbShape) {
  const OracleFont fonts[] = {
      {"NotoSansDevanagari-Regular.ttf",
       {"क्\u200Cष", "र्क", "कि", "क्ष", "क्\u200Dष", "र्कि", "क्र", "कु", "स्त्र", "हिन्दी", "क्षि", "द्ध", "कं"},
       "-mkmk"},
      {"NotoSansBengali-Regular.ttf", {"কো", "র্ক", "কি", "ক্ষ", "ক্য", "কৌ", "ক্র"}, "-mkmk"},
      {"NotoSansTamil-Regular.ttf", {"கொ", "கோ", "கை", "க்ஷ", "கி", "க்க"}, "-mkmk"},
      {"NotoSansTelugu-Regular.ttf", {"కై", "క్క", "కి", "క్ష", "కొ"}, "-mkmk"},
      {"NotoSansThai-Regular.ttf", {"ก่ำ", "ปิ่", "กำ", "ญุ"}, ""},
      {"NotoSansKhmer-Regular.ttf", {"កើ", "ក្ក", "ក្រ", "កុំ"}, "-mkmk"},
      {"NotoSerifTibetan-Regular.ttf", {"ཀྵ", "ཀཱུ", "ཀ\u0F77", "ཀ\u0F90\u0F72", "སྐྱ"}, "-mark,-mkmk,-dist"},
  };
  for (const OracleFont& f : fonts) {
    const std::string path = noto(f.file);
    const std::string textFile = base::test::scratchPath("shaping-oracle.txt");
    {
      // The inner block closes the stream, so the text is on disk before the tool reads it.
      std::ofstream out(textFile);
      for (const char* s : f.syllables) out << s << "\n";
    }
    // Two runs are needed: this one gives glyphs with clusters, the next one positions, with the
    // features switched off that the script's own list does not apply.
    const auto lines = base::test::runToolLines(
        "hb-shape --no-positions --no-glyph-names --text-file=" + textFile + " " + path);
    const auto placedLines = base::test::runToolLines(
        "hb-shape --no-glyph-names --no-clusters --features=" + std::string(f.positioningOff) +
        " --text-file=" + textFile + " " + path);
    // Syllables and output lines are matched by index, so a missing line has to end the test here.
    ASSERT_EQ(placedLines.size(), f.syllables.size()) << f.file;
    ASSERT_EQ(lines.size(), f.syllables.size()) << f.file;
    ZVS_FCM_Font_* face = font(path);
    // hb-shape keeps the joiners as glyphs; here they became ligature levels.
    for (size_t k = 0; k < lines.size(); ++k) {
      auto [glyphs, clusters] = parseOracle(lines[k]);
      const std::vector<uint32_t> text = utf8CodePoints(f.syllables[k]);
      const bool joined =
          std::count(text.begin(), text.end(), 0x200C) + std::count(text.begin(), text.end(), 0x200D);
      // hb-shape shows a joiner the font lacks as its space glyph.
      const std::set<uint32_t> joiners{glyphOf(face, 0x200C), glyphOf(face, 0x200D), glyphOf(face, 0x20)};
      // Runs from the back so that erasing does not shift the glyphs still to be visited. Without
      // a joiner in the text the condition is false at once and nothing is removed, not even a
      // real space.
      for (size_t g = glyphs.size(); joined && g-- > 0;) {
        if (joiners.count(glyphs[g]) == 0) continue;
        glyphs.erase(glyphs.begin() + long(g));
        clusters.erase(clusters.begin() + long(g));
      }
      // At a size of one em in layout units the positions stay in font units.
      Status unitsStatus = 0;
      Paragraph p(face, text, 1);
      for (int64_t i = 0; i < p.buffer->count; ++i)
        p.buffer->entries[i].fontSize = FCM_GetUnitsPerEm(unitsStatus, face);
      p.shape();
      EXPECT_EQ(p.glyphs(), glyphs) << f.file << " " << f.syllables[k] << " " << lines[k];
      // The checks below index both lists by the same position, so they make sense only when the
      // glyphs agree; the next syllable is still tried.
      if (p.glyphs() != glyphs) continue;
      // The positioned output still contains the joiners, which were taken out of the other list
      // only, so the two could not be compared entry by entry.
      if (!joined) {
        EXPECT_EQ(drawnPositions(p), hbPositions(placedLines[k]))
            << f.file << " " << f.syllables[k] << " " << placedLines[k];
      }
      // hb-shape's clusters may be finer than the paragraph's; each cluster
      // here must start where one of its starts, in the same order.
      for (int64_t i = 1; i < p.buffer->count; ++i) {
        // Ranks may repeat but not fall. With ranks 0, 0, 1 a cluster boundary here may stand
        // before the third glyph but not before the second.
        EXPECT_LE(clusters[size_t(i) - 1], clusters[size_t(i)]) << f.file << " " << f.syllables[k];
        if (hasFlag(*p.buffer, i, kClusterBoundary)) {
          EXPECT_LT(clusters[size_t(i) - 1], clusters[size_t(i)]) << f.file << " " << f.syllables[k];
        }
      }
    }
  }
}

}  // namespace
}  // namespace cts

namespace cts {
namespace {

TEST(ShapingOracle, ArabicWordsTakeTheirJoiningFormsAsInHbShape) {
  const std::string path = noto("NotoNaskhArabic-Regular.ttf");
  const std::vector<const char*> words = {"بسم", "الله", "لا", "محمد", "كتب", "في", "ب\u064Eت"};
  const std::string textFile = base::test::scratchPath("shaping-arabic.txt");
  {
    // Closed by the end of the block, before the tool opens the file.
    std::ofstream out(textFile);
    for (const char* s : words) out << s << "\n";
  }
  const auto lines = base::test::runToolLines(
      "hb-shape --no-positions --no-glyph-names --text-file=" + textFile + " " + path);
  ASSERT_EQ(lines.size(), words.size());
  for (size_t k = 0; k < words.size(); ++k) {
    // Only the glyphs are used; clusters and positions are not compared for Arabic.
    auto glyphs = parseOracle(lines[k]).first;
    std::reverse(glyphs.begin(), glyphs.end());  // hb-shape lists right-to-left text in visual order
    // Level 1 makes the paragraph right to left. The entries stay in logical order, which is what
    // the reversed list now has.
    Paragraph p(font(path), utf8CodePoints(words[k]), 20, 1);
    p.shape();
    EXPECT_EQ(p.glyphs(), glyphs) << words[k] << " " << lines[k];
  }
}

}  // namespace
}  // namespace cts
