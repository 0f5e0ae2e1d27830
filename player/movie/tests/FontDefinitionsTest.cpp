// The font and text definition handlers on tags of the movie writer: DejaVu
// outlines, advances and kerning read by fontTools, the font-name tables and
// the style fallback of the lookup, alignment zones, text bounds and the
// device-font mark, and every tag cut at every length.
#include <gtest/gtest.h>

#include <sstream>

#include "base/tests/ExternalTool.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/TextDefinitions.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/util/HashTable.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using moviewriter::EditTextDef;
using moviewriter::FontDef;
using moviewriter::GlyphDef;
using moviewriter::GlyphZones;
using moviewriter::Matrix;
using moviewriter::Rect;
using moviewriter::Tag;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A DejaVu face's glyphs for the characters, with layout and the kerning among them.
FontDef dejaVuFont(const char* file, const std::string& chars) {
  FontDef font;
  font.layout = true;
  // The script prints one record per line, and its first word tells whether the line describes the
  // face, a glyph or a kerning pair.
  for (const std::string& line : base::test::runToolLines(
           std::string("/usr/bin/python3 ") + PLUMO_TEST_SCRIPTS + "/swf_fonts.py " + file + " " + chars)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "font") {
      std::string family, style;
      in >> family >> style >> font.ascent >> font.descent;
      // Extraction with >> stops at white space, so the script joins the words of a name by
      // underscores: "DejaVu_Sans" becomes "DejaVu Sans".
      for (char& c : family) c = c == '_' ? ' ' : c;
      font.name = family;
      font.bold = style.find("Bold") != std::string::npos;
    } else if (word == "glyph") {
      GlyphDef glyph;
      in >> glyph.code >> glyph.advance >> glyph.bounds.xMin >> glyph.bounds.yMin >> glyph.bounds.xMax >>
          glyph.bounds.yMax;
      glyph.outline.fill0(1);
      int32_t x, y, cx, cy;
      // The rest of the line is the outline: M and L are each followed by one point, Q by the
      // control point and then the end point. The loop ends with the line.
      while (in >> word) {
        if (word == "M" && in >> x >> y) glyph.outline.moveTo(x, y);
        if (word == "L" && in >> x >> y) glyph.outline.lineTo(x, y);
        if (word == "Q" && in >> cx >> cy >> x >> y) glyph.outline.curveTo(cx, cy, x, y);
      }
      font.glyphs.push_back(std::move(glyph));
    } else if (word == "kern") {
      moviewriter::KerningPair pair;
      in >> pair.code1 >> pair.code2 >> pair.adjustment;
      font.kerning.push_back(pair);
    }
  }
  return font;
}

// The script runs once per process, at the first call. The font is shared between tests, so a test
// that needs a variant changes its own copy.
const FontDef& dejaVuAvo() {
  static const FontDef font = dejaVuFont(kDejaVu, "AVo");
  return font;
}

using Handler = void (*)(ScriptThread&);

// Several codes share a handler, which then has to tell the forms apart by the tag itself. A null
// result makes Defined step over the tag, as it does with the filler tag of the last test.
Handler handlerOf(int32_t code) {
  switch (code) {
    case 10:
      return defineFont;
    case 11:
    case 33:
      return defineText;
    case 13:
    case 62:
      return defineFontInfo;
    case 37:
      return defineEditText;
    case 48:
    case 75:
      return defineFont2;
    case 73:
      return defineFontAlignZones;
    case 91:
      return defineFont4;
    default:
      return nullptr;
  }
}

// A movie of the tags, each handed to its handler as the dispatcher would,
// with shape records of the given ids defined first.
struct Defined {
  Defined(uint8_t version, std::initializer_list<Tag> tags, std::initializer_list<uint16_t> shapes = {})
      : Defined(version, std::vector<Tag>(tags), shapes) {}
  // Runs the real loading path: the tags are encoded into a movie, pushed into the player, and
  // then read header by header. By the time the constructor returns all handlers have run, and
  // tests merely inspect the result.
  Defined(uint8_t version, const std::vector<Tag>& tags, std::initializer_list<uint16_t> shapes = {}) {
    moviewriter::Movie m(version, Rect{0, 2000, 0, 2000}, 12.0);
    for (const Tag& tag : tags) m.add(tag);
    bytes = m.fws();
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
    // Shapes are entered before any tag is handled, so that a font tag which names one of these
    // ids finds a character of the wrong kind.
    for (uint16_t id : shapes) {
      CharacterDefinition* shape = CharacterDefinition::create();
      shape->init(&movie, id, kShapeCharacter, 2);
      movie.addCharacter(shape);
    }
    for (;;) {
      const int32_t code = movie.readTagHeader(movie.bytesReceived);
      // Zero is the End tag; a negative code also ends the loop.
      if (code <= 0) break;
      if (Handler handler = handlerOf(code)) handler(movie);
      // The next header is read from the tag's end wherever the handler stopped, so a handler that
      // gave up early does not disturb the tags behind it.
      movie.setPosition(movie.tagEnd());
    }
  }
  // Null both for an id that is not defined and for one that belongs to another kind of character,
  // so callers may use kindData.font on any non-null result.
  CharacterDefinition* font(uint16_t id) {
    CharacterDefinition* c = movie.findCharacter(id);
    return c && c->kind == kFontCharacter ? c : nullptr;
  }
  // Gives the id, or 0 if nothing is found; the tests number their fonts from 1 to keep the two
  // apart. Note that fallback comes before font4 here, the reverse of findFontCharacter.
  uint16_t find(const char* name, uint32_t style, bool fallback = true, bool font4 = false) {
    CharacterDefinition* c = findFontCharacter(&movie, name, style, font4, fallback);
    return c ? c->id : 0;
  }
  // A handler reports a malformed tag by asking the player to quit, so this is the tests' fault
  // indicator.
  bool quit() const { return fakes.player.quitRequested; }

  // Must be declared before movie, which is initialised from its seams. Members are destroyed in
  // reverse order, so the fakes also outlive the player.
  FakeSeams fakes;
  ScriptPlayer movie{fakes.seams()};
  std::vector<uint8_t> bytes;
};

// The key holds the first code in the upper 16 bits and the second in the lower: 'A' and 'V' give
// 0x00410056. The adjustment is taken from the value's low 16 bits and made signed again, so
// 0xFF9C is -100. A missing table or pair counts as 0.
int16_t kerningOf(const FontPart& font, uint16_t code1, uint16_t code2) {
  uintptr_t value = 0;
  if (!font.kerning || !font.kerning->lookup(uintptr_t(code1) << 16 | code2, &value)) return 0;
  return int16_t(uint16_t(value));
}

TEST(FontDefinitions, DejaVuGlyphBoundsAndKerningThroughEachForm) {
  const FontDef& dejaVu = dejaVuAvo();
  ASSERT_EQ(dejaVu.glyphs.size(), 3u);
  ASSERT_FALSE(dejaVu.kerning.empty());
  // The cases vary the width of codes and offsets, the layout block and the kerning. The parsed
  // result must not depend on the widths, so the same glyphs, bounds and pairs are expected from
  // each form that has them.
  struct Case {
    int version;
    bool wideCodes, wideOffsets, layout, kerning;
  } cases[] = {
      {2, false, false, true, true}, {3, true, false, true, true},   {3, false, true, true, true},
      {2, true, true, true, false},  {3, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DefineFont" << c.version << " wide codes " << c.wideCodes
                                    << " offsets " << c.wideOffsets << " layout " << c.layout << " kerning "
                                    << c.kerning);
    FontDef font = dejaVu;
    font.wideCodes = c.wideCodes;
    font.wideOffsets = c.wideOffsets;
    font.layout = c.layout;
    if (!c.kerning) font.kerning.clear();
    Defined d(9, {moviewriter::defineFont2(7, font, c.version)});
    CharacterDefinition* record = d.font(7);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(d.quit());
    const FontPart& part = record->kindData.font;
    EXPECT_EQ(record->tagCode, c.version == 3 ? 75 : 48);
    EXPECT_EQ(part.glyphCount, 3);
    EXPECT_EQ(part.language, 1);  // 0 becomes 1 from version 6
    // The length byte, the name and the two-byte glyph count. For "DejaVu Sans" with its 11
    // characters that is 1 + 11 + 2 = 14.
    EXPECT_EQ(part.nameOffset, int32_t(1 + font.name.size() + 2));
    // fontData starts at the flags, right behind the font id. The 2 steps over the flags and
    // language bytes, so data points at the glyph offset table.
    EXPECT_EQ(record->data, part.fontData + 2 + part.nameOffset);
    // Both ranges end at the same byte, although they start at different ones.
    EXPECT_EQ(part.fontData + part.fontLength, record->data + record->dataLength);
    EXPECT_EQ(d.find("DejaVu Sans", kFontRegular, false), 7);
    // Bounds and kerning live in the layout block, so a font without one has neither table, and
    // the checks below would dereference null.
    if (!c.layout) {
      EXPECT_EQ(part.glyphBounds, nullptr);
      EXPECT_EQ(part.kerning, nullptr);
      continue;
    }
    ASSERT_NE(part.glyphBounds, nullptr);
    for (size_t i = 0; i < 3; ++i) {
      const Rect& r = font.glyphs[i].bounds;
      const SRECT& got = part.glyphBounds[i];
      // Comparing vectors makes a failure print all four sides at once.
      EXPECT_EQ((std::vector<int32_t>{got.xmin, got.ymin, got.xmax, got.ymax}),
                (std::vector<int32_t>{r.xMin, r.yMin, r.xMax, r.yMax}));
    }
    if (!c.kerning) {
      EXPECT_EQ(part.kerning, nullptr);  // KerningCount 0 makes no table
      continue;
    }
    ASSERT_NE(part.kerning, nullptr);
    EXPECT_EQ(part.kerning->count(), int32_t(font.kerning.size()));
    for (const auto& pair : font.kerning) EXPECT_EQ(kerningOf(part, pair.code1, pair.code2), pair.adjustment);
    EXPECT_EQ(kerningOf(part, 'o', 'A'), 0);
  }
}

TEST(FontDefinitions, NamesAndStylesOfEachFontTag) {
  FontDef info = dejaVuAvo();
  info.name = "Info Face";
  info.italic = true;
  info.language = 3;
  // DefineFont carries outlines but no name or style; those come from the font info tag that
  // follows.
  const Tag glyphs =
      moviewriter::defineFont(1, std::vector<moviewriter::ShapeDef>{dejaVuAvo().glyphs[0].outline});
  Defined d(9,
            {glyphs, moviewriter::defineFontInfo(1, info, 2), moviewriter::defineFontInfo(2, info, 1),
             moviewriter::defineFont4(3, 0x05, "Engine Face", std::vector<uint8_t>{1, 2, 3})},
            {2});
  EXPECT_FALSE(d.quit());
  CharacterDefinition* font = d.font(1);
  ASSERT_NE(font, nullptr);
  const FontPart& part = font->kindData.font;
  EXPECT_EQ(part.csmTableHint, 1);
  // The body less the two bytes of the font id.
  EXPECT_EQ(font->dataLength, int32_t(glyphs.body.size()) - 2);  // the offset table and the shape
  EXPECT_EQ(part.infoTagCode, 62);
  EXPECT_EQ(part.language, 3);
  ASSERT_NE(part.infoData, nullptr);
  // infoData starts at the length byte of the name, not at its first character.
  EXPECT_EQ(part.infoData[0], info.name.size());
  EXPECT_EQ(d.find("Info Face", kFontItalic, false), 1);
  // Names are matched without regard to case.
  EXPECT_EQ(d.find("info face", kFontItalic, false), 1);
  // The face is italic, and with the fallback off a request for regular does not accept it.
  EXPECT_EQ(d.find("Info Face", kFontRegular, false), 0);
  EXPECT_EQ(d.movie.findCharacter(2)->kind, kShapeCharacter);  // a DefineFontInfo for a shape: ignored
  // DefineFontInfo takes the language from its shift-JIS flag and the small-text style.
  FontDef small = info;
  small.name = "Small Face";
  small.italic = false;
  small.smallText = true;
  small.shiftJis = true;
  // The language here is 2 although the definition still holds 3, copied from info: this form of
  // the tag has no language field.
  Defined early(9, {glyphs, moviewriter::defineFontInfo(1, small, 1)});
  EXPECT_EQ(early.font(1)->kindData.font.language, 2);
  EXPECT_EQ(early.font(1)->kindData.font.infoTagCode, 13);
  EXPECT_EQ(early.find("Small Face", kFontSmallText, false), 1);
  CharacterDefinition* font4 = d.font(3);
  ASSERT_NE(font4, nullptr);
  EXPECT_EQ(font4->kindData.font.font4Marker, 1);
  EXPECT_STREQ(font4->kindData.font.font4Name, "Engine Face");
  // The three bytes of the embedded font that follow the name; the flags 0x05 say that such data
  // is present and that the face is bold.
  EXPECT_EQ(font4->dataLength, 3);
  EXPECT_EQ(d.find("Engine Face", kFontBold, false, true), 3);
  // A DefineFont4 font is found just when the caller asks for one; the same name and style without
  // that request give nothing.
  EXPECT_EQ(d.find("Engine Face", kFontBold, false, false), 0);
}

TEST(FontDefinitions, FaultsRequestQuitAndKeepWhatWasStored) {
  const FontDef& font = dejaVuAvo();
  const Tag whole = moviewriter::defineFont2(6, font, 3);
  // With the 11 characters of "DejaVu Sans" the offset table starts at 2 + 2 + 1 + 11 + 2 = 18.
  const size_t table = 2 + 2 + 1 + font.name.size() + 2;  // id, flags, language, name, NumGlyphs
  // Counted back from the end of the body: the pairs take four bytes each, two one-byte codes and
  // a two-byte adjustment, and their two-byte count stands before them.
  const size_t kerningCount = whole.body.size() - font.kerning.size() * 4 - 2;
  // Each case overwrites one byte, value at offset at, and the later the fault lies in the tag,
  // the more is kept. Offset 4 is the name's length; table + 1 is the high byte of the first glyph
  // offset; table + 7 is that of the code table's offset, behind three two-byte entries.
  // kerningPairs is -1 where no table is expected.
  struct Case {
    const char* fault;
    size_t at;
    uint8_t value;
    bool named, hasData, hasBounds;
    int32_t kerningPairs;
  } cases[] = {
      {"name longer than the tag", 4, 250, false, false, false, -1},
      {"glyph offset beyond the tag", table + 1, 0xF0, true, false, false, -1},
      {"code table beyond the tag", table + 7, 0xF0, true, true, false, -1},
      {"more kerning pairs than records", kerningCount, uint8_t(font.kerning.size() + 1), true, true, true,
       int32_t(font.kerning.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Tag broken = whole;
    broken.body[c.at] = c.value;
    Defined d(9, {broken});
    EXPECT_TRUE(d.quit());
    // The record stays in the movie as a font despite the fault, so later tags can still find its
    // id.
    const CharacterDefinition* record = d.font(6);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(d.find("DejaVu Sans", kFontRegular, false) == 6, c.named);
    EXPECT_EQ(record->data != nullptr, c.hasData);
    EXPECT_EQ(record->kindData.font.glyphBounds != nullptr, c.hasBounds);
    // The count claims one pair more than there is; the pairs that are present are all stored
    // before the fault is met.
    EXPECT_EQ(record->kindData.font.kerning ? record->kindData.font.kerning->count() : -1, c.kerningPairs);
  }
}

TEST(FontDefinitions, NamesOfEarlyMoviesAreSystemCodePageText) {
  FontDef font = dejaVuAvo();
  font.name = "Caf\x8E";  // Mac Roman e acute
  font.shiftJis = true;
  Defined d(5, {moviewriter::defineFont2(4, font, 2)});
  ASSERT_NE(d.font(4), nullptr);
  EXPECT_EQ(d.font(4)->kindData.font.language, 2);
  // The Mac Roman byte 8E was converted when the name was stored, so the font is found under the
  // UTF-8 form C3 A9.
  EXPECT_EQ(d.find("Caf\xC3\xA9", kFontSmallText, false), 4);
}

// Regular and bold DejaVu, then a second regular face of the same name.
std::vector<Tag> dejaVuFamily() {
  // The order sets the ids: 1 regular, 2 bold, 3 regular again. Fonts 1 and 3 agree in name and
  // style, so finding 1 shows that the earlier one wins.
  const FontDef regular = dejaVuAvo();
  const FontDef bold = dejaVuFont(kDejaVuBold, "AV");
  return {moviewriter::defineFont2(1, regular, 3), moviewriter::defineFont2(2, bold, 3),
          moviewriter::defineFont2(3, regular, 2)};
}

TEST(FontDefinitions, LookupKeepsTheFirstOfEqualNamesAndFallsBackFromVersion9) {
  // The family has no italic face. In version 9 italic and bold italic fall back to regular 1, not
  // to bold 2, while version 8 gives 0 for bold italic even with the fallback asked for. Bold
  // matches exactly and needs no fallback. Small text finds nothing, even in version 10.
  struct Case {
    uint8_t version;
    uint32_t style;
    bool fallback;
    uint16_t found;
  } cases[] = {
      {9, kFontRegular, true, 1}, {9, kFontBold, true, 2},        {9, kFontBoldItalic, true, 1},
      {9, kFontItalic, true, 1},  {9, kFontBoldItalic, false, 0}, {8, kFontBoldItalic, true, 0},
      {8, kFontBold, true, 2},    {8, kFontRegular, false, 1},    {10, kFontSmallText, true, 0},
  };
  const std::vector<Tag> family = dejaVuFamily();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " style " << c.style << " fallback "
                                    << c.fallback);
    Defined d(c.version, family);
    EXPECT_FALSE(d.quit());
    EXPECT_EQ(d.find("DejaVu Sans", c.style, c.fallback), c.found);
    // The fallback relaxes the style but not the name.
    EXPECT_EQ(d.find("DejaVu Serif", c.style, c.fallback), 0);
  }
}

TEST(FontDefinitions, LookupGoesOnToImportedMoviesAndTheCoreFontClasses) {
  // Declared before d because d's import table will hold a plain pointer to this movie, which has
  // to outlive it.
  Defined source(9, dejaVuFamily());
  // The vector type is spelled out to select the vector constructor; bare braces would fit the
  // initializer list too.
  Defined d(9, std::vector<Tag>{});
  EXPECT_EQ(d.find("DejaVu Sans", kFontBold), 0);
  d.movie.importTable().insert(reinterpret_cast<uintptr_t>(&source.movie),
                               reinterpret_cast<uintptr_t>(&source.movie));
  // The pointers are compared, not the ids, to show that the character belongs to the imported
  // movie.
  EXPECT_EQ(findFontCharacter(&d.movie, "DejaVu Sans", kFontBold, false, true), source.font(2));
  // The form with the extra pointer argument searches the imports as well: the family has no
  // italic, so the regular font 1 is the answer.
  EXPECT_EQ(findFontCharacter(&d.movie, nullptr, "DejaVu Sans", kFontItalic, false), source.font(1));

  // A script movie asks the core's font classes: the asked style, then the fallback styles.
  d.movie.isActionScript3 = 1;
  // The fake knows the bold class alone, which stands last among the styles tried, so the request
  // has to go through all four.
  d.fakes.code.fontClassName = "Serif bold";
  d.fakes.code.fontClassCharacter = source.font(2);
  EXPECT_EQ(d.find("Serif", kFontItalic), 2);
  EXPECT_EQ(d.fakes.code.fontClassesAsked,
            (std::vector<std::string>{"Serif italic", "Serif regular", "Serif boldItalic", "Serif bold"}));
  d.fakes.code.fontClassesAsked.clear();
  // With the fallback off there is a single question, in the asked style. The fake records
  // requests for a DefineFont4 font with the prefix "4:".
  EXPECT_EQ(d.find("Serif", kFontItalic, false, true), 0);
  EXPECT_EQ(d.fakes.code.fontClassesAsked, (std::vector<std::string>{"4:Serif italic"}));
}

TEST(FontDefinitions, AlignZonesPerGlyphCodeOnceThenOnlyTheHint) {
  FontDef font = dejaVuAvo();
  font.wideCodes = true;
  // The three glyphs have two, one and three zones, so the records for too few and too many are
  // covered as well.
  const GlyphZones zones[] = {{{0x11112222u, 0x33334444u}, 3}, {{0x55556666u}, 1}, {{1, 2, 3}, 2}};
  // These values differ from those above, so they would be seen if the second tag replaced the
  // stored zones.
  const GlyphZones other[] = {{{9, 9}, 9}, {{9, 9}, 9}, {{9, 9}, 9}};
  Defined d(9, {moviewriter::defineFont2(5, font, 3), moviewriter::defineFontAlignZones(5, 1, zones),
                moviewriter::defineFontAlignZones(5, 2, other)});
  EXPECT_FALSE(d.quit());
  const FontPart& part = d.font(5)->kindData.font;
  EXPECT_EQ(part.csmTableHint, 2);
  ASSERT_NE(part.alignZones, nullptr);
  EXPECT_EQ(part.alignZones->count(), 3);
  // A record keeps two zones and the mask. The glyph with one zone gets zeros for both, and the
  // one with three loses the third; the masks are kept in all cases.
  const uint32_t expected[][3] = {{0x11112222u, 0x33334444u, 3}, {0, 0, 1}, {1, 2, 2}};
  const uint16_t codes[] = {'A', 'V', 'o'};
  for (int i = 0; i < 3; ++i) {
    uintptr_t value = 0;
    ASSERT_TRUE(part.alignZones->lookup(codes[i], &value));
    // The table maps a glyph's character code to a pointer to its record, kept as an integer.
    const auto* record = reinterpret_cast<const AlignZoneRecord*>(value);
    EXPECT_EQ((std::vector<uint32_t>{record->zones[0], record->zones[1], record->mask}),
              (std::vector<uint32_t>(expected[i], expected[i] + 3)));
  }

  // Zones that run out disable the font.
  const GlyphZones short_[] = {{{1, 2}, 3}};
  Defined cut(9, {moviewriter::defineFont2(5, font, 3), moviewriter::defineFontAlignZones(5, 1, short_)});
  EXPECT_TRUE(cut.quit());
  // The record is still found as a font, but it has no glyphs, no data and no zones, so nothing is
  // left to draw from it.
  const CharacterDefinition* disabled = cut.font(5);
  EXPECT_EQ(disabled->kindData.font.alignZones, nullptr);
  EXPECT_EQ(disabled->kindData.font.glyphCount, 0);
  EXPECT_EQ(disabled->data, nullptr);
}

TEST(TextDefinitions, BoundsBodiesAndTheDeviceFontMark) {
  const Rect bounds{-40, 2000, 20, 600};
  // The two definitions differ in the flag that asks for the font's own outlines; device has it
  // off, and that is what should produce a mark.
  EditTextDef outlined{bounds, true, 1, 240, "v", "hi"};
  EditTextDef device{bounds, false, 1, 240, "w", "x"};
  // marks is the number of device-font marks the fake display must have received. In the fourth
  // case the outlined text 9 adds none to the one from text 8.
  struct Case {
    std::vector<Tag> tags;
    int32_t kind, marks;
  } cases[] = {
      {{moviewriter::defineText(8, bounds, Matrix{}, 1)}, kStaticTextCharacter, 0},
      {{moviewriter::defineText(8, bounds, Matrix{}, 2)}, kStaticTextCharacter, 0},
      {{moviewriter::defineEditText(8, outlined)}, kEditTextCharacter, 0},
      {{moviewriter::defineEditText(8, device), moviewriter::defineEditText(9, outlined)},
       kEditTextCharacter,
       1},
      // A repeated id is ignored and marks nothing.
      {{moviewriter::defineEditText(8, outlined), moviewriter::defineEditText(8, device)},
       kEditTextCharacter,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Defined d(9, c.tags);
    CharacterDefinition* text = d.movie.findCharacter(8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, c.kind);
    // In the case with the repeated id this checks that the first definition stayed.
    EXPECT_EQ(text->tagCode, c.tags[0].code);
    EXPECT_EQ(
        (std::vector<int32_t>{text->bounds.xmin, text->bounds.xmax, text->bounds.ymin, text->bounds.ymax}),
        (std::vector<int32_t>{-40, 2000, 20, 600}));
    EXPECT_EQ(text->edgeBounds.xmax, 2000);
    EXPECT_EQ(d.fakes.display.deviceFontMarks, c.marks);
    // The body after the RECT runs to the tag end: the first edit-text flags byte, or the matrix.
    const int32_t rectBytes = 7;  // 12-bit fields
    EXPECT_EQ(text->dataLength, int32_t(c.tags[0].body.size()) - 2 - rectBytes);
    if (c.kind == kEditTextCharacter) {
      // 0x81 is the has-text bit 0x80 and the has-font bit 0x01. The outlines flag lies in the
      // second byte, so both definitions give the same value.
      EXPECT_EQ(text->data[0], 0x81);
    }
    EXPECT_FALSE(d.quit());
  }
}

// What a handler left: the records' fields and the quit request.
std::string summary(Defined& d) {
  // The result must depend on the parsed fields alone, because two separately loaded movies are
  // compared by this text. A new field of a record has to be added here to be covered by the cut
  // test.
  std::ostringstream out;
  out << d.quit() << d.movie.hasError();
  for (uint16_t id = 1; id <= 9; ++id) {
    const CharacterDefinition* c = d.movie.findCharacter(id);
    if (!c) continue;
    // Data is written as an offset into the movie's buffer, since the addresses differ between two
    // movies; 0 stands for no data.
    out << " " << id << ":" << c->kind << "/" << c->dataLength << "/"
        << (c->data ? c->data - d.movie.buffer() : 0);
    if (c->kind == kEditTextCharacter || c->kind == kStaticTextCharacter)
      out << "/" << c->bounds.xmin << "," << c->bounds.xmax << "," << c->bounds.ymin << "," << c->bounds.ymax;
    // kindData.font is meaningful for fonts alone, so other kinds stop here.
    if (c->kind != kFontCharacter) continue;
    const FontPart& f = c->kindData.font;
    // A missing table prints as -1, which keeps it apart from a table with no entries.
    out << "/" << f.glyphCount << "," << int(f.fontFlags) << "," << int(f.language) << "," << f.infoLength
        << "," << f.csmTableHint << "," << (f.kerning ? f.kerning->count() : -1) << ","
        << (f.alignZones ? f.alignZones->count() : -1) << "," << (f.font4Name ? f.font4Name : "-");
    for (int i = 0; f.glyphBounds && i < f.glyphCount; ++i) out << "," << f.glyphBounds[i].xmax;
  }
  // The lookups show whether the name and style were stored, which the fields above do not tell.
  out << " " << d.find("DejaVu Sans", kFontRegular, false) << d.find("Info Face", kFontItalic, false);
  return out.str();
}

TEST(FontDefinitions, EveryTagCutAtEveryLengthReadsNothingBeyondItsEnd) {
  FontDef font = dejaVuAvo();
  FontDef info = font;
  info.name = "Info Face";
  info.italic = true;
  const GlyphZones zones[] = {{{1, 2}, 3}, {{4, 5, 6}, 7}, {{}, 8}};
  const Tag base = moviewriter::defineFont2(1, font, 3);
  // The tags for id 1 add to the complete font in base, and those for id 2 define a new character,
  // so both ways of handling a cut tag are reached.
  const Tag cuts[] = {
      moviewriter::defineFont(
          2, std::vector<moviewriter::ShapeDef>{font.glyphs[0].outline, font.glyphs[1].outline}),
      moviewriter::defineFont2(2, font, 2),
      moviewriter::defineFontInfo(1, info, 1),
      moviewriter::defineFontInfo(1, info, 2),
      moviewriter::defineFontAlignZones(1, 3, zones),
      moviewriter::defineFont4(2, 4, "Engine Face", std::vector<uint8_t>{1, 2, 3}),
      moviewriter::defineText(2, Rect{0, 100, 0, 100}, Matrix{}, 2),
      moviewriter::defineEditText(2, EditTextDef{Rect{0, 100, 0, 100}, false, 1, 240, "v", "text"}),
  };
  // A tag after the cut one, of bytes that would show in any field read past the cut.
  const Tag filler(uint16_t(1000), std::vector<uint8_t>(96, 0xEE));
  for (const Tag& whole : cuts) {
    // Runs from an empty body up to and including the whole tag.
    for (size_t length = 0; length <= whole.body.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "tag " << whole.code << " cut to " << length);
      Tag cut = whole;
      // The body is shortened before the movie is written, so the tag itself ends early while the
      // movie around it stays well formed.
      cut.body.resize(length);
      Defined alone(9, {base, cut});
      // Alone, the cut tag is the last one added; here 96 bytes of 0xEE follow close behind. A
      // handler that took a field from beyond the tag end would get different values in the two
      // movies.
      Defined followed(9, {base, cut, filler});
      // The fields are the same whatever follows the tag (offsets from the movie start agree).
      EXPECT_EQ(summary(alone), summary(followed));
    }
  }
}

}  // namespace
}  // namespace player::test
