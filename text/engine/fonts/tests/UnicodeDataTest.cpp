// The Unicode lookups on their spot cases: Hangul classes, the line-break
// pair walk and the word automaton over small class sources, case mappings
// with their conditions, composition, the UTF-16 decoder and the locale rows.
#include "text/engine/fonts/UnicodeData.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cts {
namespace {

// A class source over a list of classes.
struct ListSource : ClassSource {
  // The base struct calls back through classAt, so the constructor must point it at this type's
  // own function. The downcast in that function holds only because the pointer and the object are
  // set up together here.
  explicit ListSource(std::vector<uint32_t> c) : classes(std::move(c)) { classAt = &at; }
  static uint32_t at(const ClassSource* source, int32_t position) {
    // There is no range check, so a walk over this source must ask only for positions from 0 to
    // size() - 1.
    return static_cast<const ListSource*>(source)->classes[size_t(position)];
  }
  int32_t size() const { return int32_t(classes.size()); }
  std::vector<uint32_t> classes;
};

// A class source over text, by a lookup.
struct TextSource : ClassSource {
  // The lookup is a plain function pointer, so one text can be read as line-break or word-break
  // classes by passing a different UCD function.
  TextSource(std::u32string t, uint32_t (*l)(uint32_t)) : text(std::move(t)), lookup(l) { classAt = &at; }
  static uint32_t at(const ClassSource* source, int32_t position) {
    const auto* self = static_cast<const TextSource*>(source);
    return self->lookup(self->text[size_t(position)]);
  }
  // Each element is a whole code point, so the positions in the tests below count code points, not
  // UTF-16 units.
  std::u32string text;
  uint32_t (*lookup)(uint32_t);
};

// The position is the index of the first element after the break, so a break at 3 falls between
// elements 2 and 3. Equality is defaulted so that whole vectors of breaks can be compared.
struct Break {
  int32_t position, kind;
  bool operator==(const Break&) const = default;
};

// Feeds each returned position back in as the next start until the end is reached. This ends only
// if each call moves forward. The end of the text is recorded too, so a non-empty source always
// yields at least one entry.
std::vector<Break> lineBreaks(const ClassSource& source, int32_t end) {
  std::vector<Break> breaks;
  for (int32_t at = 0; at < end;) {
    int32_t kind = 0;
    at = UCD_NextLineBreak(at, end, &source, &kind);
    breaks.push_back({at, kind});
  }
  return breaks;
}

// Precomposed syllables run in groups of 28: one without a trailing consonant, then 27 with one.
// U+AC00 opens a group, U+AC01 is its second member, and U+AC1C, 28 places on, opens the next.
// U+D7A3 is 11171 places from the start, and 11171 mod 28 is 27, so it has a trailing consonant.
TEST(UnicodeDataTest, HangulSyllablesAreToldApartByTheirPlace) {
  EXPECT_EQ(UCD_LineBreakClass(0xAC00), uint32_t(kLineBreakH2));
  EXPECT_EQ(UCD_LineBreakClass(0xAC01), uint32_t(kLineBreakH3));
  EXPECT_EQ(UCD_LineBreakClass(0xAC1C), uint32_t(kLineBreakH2));
  EXPECT_EQ(UCD_GraphemeBreakClass(0xAC00), uint32_t(kGraphemeLV));
  EXPECT_EQ(UCD_GraphemeBreakClass(0xAC01), uint32_t(kGraphemeLVT));
  EXPECT_EQ(UCD_GraphemeBreakClass(0xD7A3), uint32_t(kGraphemeLVT));
  EXPECT_EQ(UCD_GraphemeBreakClass(0x1100), uint32_t(kGraphemeL));
}

TEST(UnicodeDataTest, OwnGraphemeClassesAndMappedValues) {
  struct Case {
    uint32_t codePoint, grapheme;
  };
  const Case cases[] = {
      {0x0E40, kGraphemePrepend},        {0x0EC4, kGraphemePrepend},     {0x0600, kGraphemeOther},
      {0x094D, kGraphemeIndicVirama},    {0x0D4D, kGraphemeIndicVirama}, {0x17D2, kGraphemeJoiner},
      {0x1039, kGraphemeJoiner},         {0x1B44, kGraphemeJoiner},      {0x0915, kGraphemeBoundConsonant},
      {0x1780, kGraphemeBoundConsonant}, {0x0041, kGraphemeOther},       {0x200D, kGraphemeExtend},
      {0x0903, kGraphemeSpacingMark},    {0x1F1E6, kGraphemeOther},      {0x000D, kGraphemeCR},
  };
  // The code point is streamed in hex on failure, since the loop would otherwise not show which
  // row was wrong.
  for (const Case& c : cases)
    EXPECT_EQ(UCD_GraphemeBreakClass(c.codePoint), c.grapheme) << std::hex << c.codePoint;
  // Values newer than the numbering: CP reads as CL, HL and RI as AL, EB as
  // ID, ZWJ and EM as CM; the isolates as BN.
  EXPECT_EQ(UCD_LineBreakClass(')'), uint32_t(kLineBreakCL));
  EXPECT_EQ(UCD_LineBreakClass(0x05D0), uint32_t(kLineBreakAL));
  EXPECT_EQ(UCD_LineBreakClass(0x1F1E6), uint32_t(kLineBreakAL));
  EXPECT_EQ(UCD_LineBreakClass(0x261D), uint32_t(kLineBreakID));
  EXPECT_EQ(UCD_LineBreakClass(0x1F3FB), uint32_t(kLineBreakCM));
  EXPECT_EQ(UCD_LineBreakClass(0x200D), uint32_t(kLineBreakCM));
  EXPECT_EQ(UCD_WordBreakClass(0x05D0), uint32_t(kWordALetter));
  // This class is what lets an apostrophe sit inside a word; the word automaton cases below rely
  // on it for "can't".
  EXPECT_EQ(UCD_WordBreakClass('\''), uint32_t(kWordMidNumLet));
  EXPECT_EQ(UCD_WordBreakClass(' '), uint32_t(kWordOther));
  EXPECT_EQ(UCD_BidiClass(0x2066), uint32_t(kBidiBN));
  EXPECT_EQ(UCD_BidiClass(0x2069), uint32_t(kBidiBN));
  // Scripts encoded after the numbering read as none; unassigned code points
  // inside a block take its script.
  EXPECT_EQ(UCD_ScriptCode(0x0840), uint32_t(kScriptNone));  // Mandaic
  EXPECT_EQ(UCD_ScriptCode(0x2FE0), uint32_t(kScriptNone));  // not in any block
  EXPECT_EQ(UCD_ScriptCode(0x058B), uint32_t(kScriptArmn));  // unassigned, Armenian block
  EXPECT_EQ(UCD_ScriptCode(0x0041), uint32_t(kScriptLatn));
  EXPECT_EQ(UCD_ScriptCode(0x0020), uint32_t(kScriptNone));
  // Past the last code point every table reads its unassigned value.
  EXPECT_EQ(UCD_GeneralCategory(kMalformedText), uint32_t(kCategoryCn));
  // 0x110000 is one past U+10FFFF, so the lookup has to handle the first value beyond its range
  // without reading outside its tables.
  EXPECT_EQ(UCD_LineBreakClass(0x110000), uint32_t(kLineBreakXX));
}

TEST(UnicodeDataTest, PairTableSpotCases) {
  // Between a letter and a hyphen no break; after the hyphen one.
  TextSource text(U"ab-cd", &UCD_LineBreakClass);
  // No entry at 2 shows that the hyphen stays with "ab". The break at 3 is optional, and the one
  // at 5 is the end of the text, which is reported as mandatory.
  EXPECT_EQ(lineBreaks(text, 5), (std::vector<Break>{{3, kAllowedBreak}, {5, kMandatoryBreak}}));
  // Spaces: the break comes after them, before the next word.
  TextSource words(U"ab  cd e", &UCD_LineBreakClass);
  // The two spaces at 2 and 3 are passed over together, giving one break at 4 rather than one at
  // each space.
  EXPECT_EQ(lineBreaks(words, 8), (std::vector<Break>{{4, kAllowedBreak}, {7, kAllowedBreak}, {8, 1}}));
}

TEST(UnicodeDataTest, LineBreakWalkOverClasses) {
  // In the expected breaks the kinds are written as numbers: 1 is the kind found at the end of
  // each list, and 2 marks a break that is only permitted.
  struct Case {
    const char* what;
    std::vector<uint32_t> classes;
    std::vector<Break> breaks;
  };
  const Case cases[] = {
      {"CR LF is one mandatory break",
       {kLineBreakAL, kLineBreakCR, kLineBreakLF, kLineBreakAL},
       {{3, 1}, {4, 1}}},
      {"CR alone breaks after it", {kLineBreakAL, kLineBreakCR, kLineBreakAL}, {{2, 1}, {3, 1}}},
      {"BK at the start", {kLineBreakBK, kLineBreakAL}, {{1, 1}, {2, 1}}},
      // A space at the start reads as WJ after spaces: a break may follow it.
      {"a space at the start",
       {kLineBreakSP, kLineBreakAL, kLineBreakSP, kLineBreakID},
       {{1, 2}, {3, 2}, {4, 1}}},
      {"ID ID breaks", {kLineBreakID, kLineBreakID}, {{1, 2}, {2, 1}}},
      {"a mark after its base takes the base's class",
       {kLineBreakID, kLineBreakCM, kLineBreakID},
       {{2, 2}, {3, 1}}},
      {"a mark after spaces stands alone", {kLineBreakAL, kLineBreakSP, kLineBreakCM}, {{2, 2}, {3, 1}}},
      {"ZW breaks only before a closing class without spaces",
       {kLineBreakZW, kLineBreakCL, kLineBreakZW, kLineBreakSP, kLineBreakCL},
       {{1, 2}, {5, 1}}},
      {"unresolved classes read as AL", {kLineBreakAL, kLineBreakSA, kLineBreakXX}, {{3, 1}}},
      {"CB breaks on both sides", {kLineBreakAL, kLineBreakCB, kLineBreakAL}, {{1, 2}, {2, 2}, {3, 1}}},
  };
  for (const Case& c : cases) {
    ListSource source(c.classes);
    EXPECT_EQ(lineBreaks(source, source.size()), c.breaks) << c.what;
  }
  // The ambiguous class at index 1 is read through the resolving lookup, which must give AL rather
  // than the raw class from the source.
  ListSource source({kLineBreakAL, kLineBreakAI});
  EXPECT_EQ(UCD_ResolvedLineBreakClass(&source, 1), uint32_t(kLineBreakAL));
  int32_t kind = 0;
  // A walk that starts at the end stays there and reads no class, as index 2 is already outside
  // this two-element source. The kind starts at 0, so the check after it proves that the call
  // wrote one even here.
  EXPECT_EQ(UCD_NextLineBreak(2, 2, &source, &kind), 2);
  EXPECT_EQ(kind, kMandatoryBreak);
}

TEST(UnicodeDataTest, WordAutomaton) {
  struct Case {
    std::u32string text;
    // Each boundary is the index after a segment, the end included. "can't stop" splits into the
    // word at 0 to 5, the space at 5 to 6 and "stop" at 6 to 10.
    std::vector<int32_t> boundaries;
  };
  const Case cases[] = {
      {U"can't stop", {5, 6, 10}}, {U"can.", {3, 4}},  // a trailing MidNumLet is not part of the word
      {U"3.14 x", {4, 5, 6}},      {U"a\r\nb", {1, 3, 4}},   {U"\u30AB\u30BF\u30AB\u30CAabc", {4, 7}},
      {U"foo_bar1", {8}},          {U"e\x0301t\x00E9", {4}},
  };
  for (const Case& c : cases) {
    TextSource source(c.text, &UCD_WordBreakClass);
    std::vector<int32_t> found;
    // The loop needs each boundary to lie beyond the last one, or it would not end.
    for (int32_t at = 0; at < int32_t(c.text.size());) {
      at = UCD_NextWordBoundary(at, int32_t(c.text.size()), &source);
      found.push_back(at);
    }
    EXPECT_EQ(found, c.boundaries) << std::string(c.text.begin(), c.text.end());
  }
  TextSource empty(U"", &UCD_WordBreakClass);
  // A start beyond the end gives back the end. The source holds no text, so the answer must come
  // before any class is read.
  EXPECT_EQ(UCD_NextWordBoundary(3, 2, &empty), 2);
}

// The mapping writes into the caller's buffer and returns how many code points it wrote. Three
// slots are enough for the longest result tested here, and only the written part is copied out.
std::vector<uint32_t> upper(uint32_t c, uint32_t conditions) {
  uint32_t out[3] = {};
  return std::vector<uint32_t>(out, out + UCD_ToUpper(c, conditions, out));
}
std::vector<uint32_t> lower(uint32_t c, uint32_t conditions) {
  uint32_t out[3] = {};
  return std::vector<uint32_t>(out, out + UCD_ToLower(c, conditions, out));
}

TEST(UnicodeDataTest, CaseMappingsWithConditions) {
  using V = std::vector<uint32_t>;
  // The conditions are bits that combine: one admits mappings to several code points, the other
  // the Turkic rules for dotted and dotless i.
  const uint32_t full = kCaseFullMappings, turkic = kCaseFullMappings | kCaseTurkic;
  EXPECT_EQ(upper(0x00DF, full), (V{'S', 'S'}));
  // Without the full-mapping bit a character whose upper case is only a sequence comes back
  // unchanged, not cut to its first letter.
  EXPECT_EQ(upper(0x00DF, 0), V{0x00DF});
  EXPECT_EQ(lower(0x0130, full), (V{'i', 0x0307}));
  EXPECT_EQ(lower(0x0130, turkic), V{'i'});
  EXPECT_EQ(lower(0x0130, 0), V{'i'});  // the simple mapping, not the full one
  EXPECT_EQ(lower(0x0130, kCaseTurkic), V{'i'});
  EXPECT_EQ(lower('I', turkic), V{0x0131});
  EXPECT_EQ(lower('I', full), V{'i'});
  EXPECT_EQ(upper('i', turkic), V{0x0130});
  EXPECT_EQ(upper('i', full), V{'I'});
  // One character becomes three, which fills the buffer in the helper completely.
  EXPECT_EQ(upper(0x0390, full), (V{0x0399, 0x0308, 0x0301}));
  // U+01C4, U+01C5 and U+01C6 are the upper, title and lower forms of one letter, so the middle
  // one must move down by one for upper case and up by one for lower case.
  EXPECT_EQ(upper(0x01C5, full), V{0x01C4});  // the title-case member of a triple
  EXPECT_EQ(lower(0x01C5, full), V{0x01C6});
  EXPECT_EQ(upper(0x0101, full), V{0x0100});  // an alternating pair
  EXPECT_EQ(lower(0x0100, full), V{0x0101});
  EXPECT_EQ(lower(0x10400, full), V{0x10428});  // a supplementary delta
  EXPECT_EQ(upper('7', full), V{'7'});
  EXPECT_EQ(upper(0x1F600, full), V{0x1F600});
}

TEST(UnicodeDataTest, HangulAndCanonicalComposition) {
  const uint32_t lvt[] = {0x1100, 0x1161, 0x11A8};
  // The trailing consonant counts from U+11A7, so U+11A8 has index 1. With the first leading
  // consonant and first vowel this gives 0xAC00 + 1.
  EXPECT_EQ(UCD_ComposeHangul(lvt, 3), 0xAC01);
  EXPECT_EQ(UCD_ComposeHangul(lvt, 2), 0xAC00);
  const uint32_t syllableAndT[] = {0xAC00, 0x11A8};
  EXPECT_EQ(UCD_ComposeHangul(syllableAndT, 2), 0xAC01);
  const uint32_t lvtAndT[] = {0xAC01, 0x11A8};
  // U+AC01 already has a trailing consonant, so a second cannot join it. Failure is -1, which no
  // code point can equal.
  EXPECT_EQ(UCD_ComposeHangul(lvtAndT, 2), -1);
  // U+11A7 is a vowel, the base below the trailing consonants: nothing composes with it.
  const uint32_t notTrailing[] = {0xAC00, 0x11A7};
  EXPECT_EQ(UCD_ComposeHangul(notTrailing, 2), -1);
  const uint32_t acute[] = {'e', 0x0301};
  EXPECT_EQ(UCD_Compose(acute, 2), 0x00E9);
  const uint32_t full[] = {'u', 0x0308, 0x0304};
  // The whole sequence composes in one call: u with U+0308 is U+00FC, and that with U+0304 is
  // U+01D6. The next case starts from the half-composed form and must arrive at the same
  // character.
  EXPECT_EQ(UCD_Compose(full, 3), 0x01D6);
  const uint32_t partial[] = {0x00FC, 0x0304};
  EXPECT_EQ(UCD_Compose(partial, 2), 0x01D6);
  const uint32_t prefix[] = {'u'};
  // A lone character that begins longer compositions is not itself a match.
  EXPECT_EQ(UCD_Compose(prefix, 1), -1);
  const uint32_t none[] = {'q', 0x0301};
  EXPECT_EQ(UCD_Compose(none, 2), -1);
  // The general entry point must handle jamo as well, with the same answer as the Hangul function
  // above.
  EXPECT_EQ(UCD_Compose(lvt, 3), 0xAC01);
  const uint32_t kaithi[] = {0x11099, 0x110BA};
  EXPECT_EQ(UCD_Compose(kaithi, 2), 0x1109A);
}

TEST(UnicodeDataTest, Utf16Decoding) {
  struct Case {
    std::u16string text;
    std::vector<uint32_t> codePoints;
    // The index after each decoded code point. It shows how many units were consumed: a surrogate
    // pair moves it by two, a lone high surrogate by one, and a run of low surrogates by its whole
    // length for a single malformed value.
    std::vector<int32_t> positions;
  };
  const uint32_t bad = kMalformedText;
  const Case cases[] = {
      {u"a\u00E9", {'a', 0xE9}, {1, 2}},
      {{0xD83D, 0xDE00, 'x'}, {0x1F600, 'x'}, {2, 3}},
      {{0xD800}, {bad}, {1}},
      {{0xDC00, 0xDC01, 'a'}, {bad, 'a'}, {2, 3}},
      {{0xD800, 'x'}, {bad, 'x'}, {1, 2}},
      // A valid pair decodes; a low surrogate after it starts a malformed
      // sequence of the lows that follow.
      {{0xD800, 0xDC00, 0xDC00, 0xDC00}, {0x10000, bad}, {2, 4}},
  };
  for (const Case& c : cases) {
    int32_t at = 0;
    std::vector<uint32_t> found;
    std::vector<int32_t> positions;
    const int32_t end = int32_t(c.text.size());
    // The decoder advances the index itself. Malformed input has its own value, distinct from the
    // end marker, so the loop carries on past it.
    for (uint32_t cp; (cp = UCD_NextCodePoint(c.text.data(), &at, end)) != kEndOfText;) {
      found.push_back(cp);
      positions.push_back(at);
    }
    EXPECT_EQ(found, c.codePoints);
    EXPECT_EQ(positions, c.positions);
  }
}

// Unpacks a tag with its first letter in the highest byte: 0x454E4720 reads "ENG ". The trailing
// space is part of the tag, so the expected strings keep it.
std::string tagText(uint32_t tag) { return {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)}; }

TEST(UnicodeDataTest, LocaleRows) {
  struct Case {
    const char* locale;
    const char* tag;
  };
  const Case cases[] = {
      {"zh-Hant-TW", "ZHT "}, {"zh_TW", "ZHT "},      {"zh-Hans-CN", "ZHS "}, {"zh", "ZHS "},
      {"fr-CA", "dflt"},      {"fr", "FRA "},         {"en", "ENG "},         {"EN-us", "dflt"},
      {"ja-JP", "dflt"},      {"", "dflt"},           {"xx", "dflt"},         {"tr", "TRK "},
      {"sma", "SSM "},        {"de-DE-1996", "dflt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tagText(UCD_LocaleLanguageTag(UCD_FindLocale(c.locale))), c.tag) << c.locale;
  const LocaleRow* defaultRow = UCD_FindLocale("");
  // Rows are compared by address. A region without a row of its own goes straight to the default
  // row, not to the row of its language, although "fr" has one.
  EXPECT_EQ(UCD_FindLocale("fr-CA"), defaultRow);
  // Dropping the region changes the answer here: the zh-TW row carries ZHT, while the row for the
  // language alone carries ZHS.
  EXPECT_EQ(tagText(UCD_LocaleLanguageTag(UCD_LanguageOnlyLocale(UCD_FindLocale("zh-TW")))), "ZHS ");
  EXPECT_EQ(UCD_LanguageOnlyLocale(UCD_FindLocale("fr")), defaultRow);
  // The default row is the last step: "fr" falls back to it, and it falls back to null. A caller
  // stepping through fallbacks can stop on null, which is itself accepted as input.
  EXPECT_EQ(UCD_LanguageOnlyLocale(defaultRow), nullptr);
  EXPECT_EQ(UCD_LanguageOnlyLocale(nullptr), nullptr);
  EXPECT_EQ(UCD_LocaleLanguageTag(nullptr), kDefaultLanguageTag);
  EXPECT_TRUE(UCD_LocaleIsTurkic(UCD_FindLocale("az")));
  EXPECT_FALSE(UCD_LocaleIsTurkic(UCD_FindLocale("tr-TR")));  // no tr-TR row: the default row
  EXPECT_FALSE(UCD_LocaleIsTurkic(nullptr));
  // The whole flags field is compared, so this also requires that no other flag is set on the row.
  EXPECT_EQ(UCD_FindLocale("he")->flags, kLocaleRightToLeft);
  EXPECT_EQ(UCD_FindLocale("de")->flags, 0);
}

TEST(UnicodeDataTest, MaskedSearchAndMirrors) {
  const uint32_t words[] = {0x00050001, 0x00010002, 0x00090007};
  // The mask picks the low half of each word as the key, and the match returns the whole word:
  // 0x00010002 & 0xFFFF is 2. The last argument is returned when no key matches, as 77 is for key
  // 3 below.
  EXPECT_EQ(UCD_FindMasked(words, 3, 0xFFFF, 2, 0), 0x00010002u);
  EXPECT_EQ(UCD_FindMasked(words, 3, 0xFFFF, 3, 77), 77u);
  EXPECT_EQ(UCD_Identity(12345), 12345u);
  EXPECT_EQ(UCD_MirroredChar('('), uint32_t(')'));
  EXPECT_EQ(UCD_MirroredChar(')'), uint32_t('('));
  EXPECT_EQ(UCD_MirroredChar('<'), uint32_t('>'));
  EXPECT_EQ(UCD_MirroredChar(0x00AB), 0x00BBu);
  EXPECT_EQ(UCD_MirroredChar('a'), uint32_t('a'));
  // This character has the mirrored property in Unicode but no mirror partner, so it must map to
  // itself just as an ordinary letter does.
  EXPECT_EQ(UCD_MirroredChar(0x1D7C3), 0x1D7C3u);
}

}  // namespace
}  // namespace cts
