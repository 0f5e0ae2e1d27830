// The Unicode tables in bulk against ICU, built on the same Unicode version as
// the character database the tables are generated from: the properties of
// every code point assigned in Unicode 5.0 (ICU's character age) as
// python3-icu gives them (ucd_oracle.py), with the values the numbering maps
// skipped; canonical composition and the line and grapheme boundaries of
// seeded random strings against ICU's library.
#include <array>
#include <map>
#include <string_view>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/ExternalTool.h"
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include "text/engine/fonts/UnicodeData.h"

namespace cts {
namespace {

// ICU's answers through python3-icu, read once: the category runs over the
// whole code space and a row per code point assigned in Unicode 5.0. The
// fields are views into the lines the tool printed, which the record keeps.
enum OracleField {
  kOracleBidi,
  kOracleScript,
  kOracleWide,
  kOracleJoining,
  kOracleMirror,
  kOracleSpace,
  kOracleSelector,
  kOracleIgnorable,
  kOracleLine,
  kOracleWord,
  kOracleGrapheme,
  kOracleUpper,
  kOracleLower,
  kOracleFullUpper,
  kOracleFullLower,
  kOracleTurkicUpper,
  kOracleTurkicLower,
  kOracleFieldCount
};
using OracleFields = std::array<std::string_view, kOracleFieldCount>;
struct OracleRow {
  uint32_t codePoint;
  OracleFields fields;  // as ucd_oracle.py documents them, after the code point
};
struct Oracle {
  std::vector<std::string> lines;
  std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::string_view>> categories;
  std::vector<OracleRow> rows;
};

uint32_t hexField(std::string_view field) {
  uint32_t value = 0;
  for (char c : field) value = value * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  return value;
}
std::vector<uint32_t> hexList(std::string_view field) {
  std::vector<uint32_t> out;
  for (size_t p = 0; p < field.size();) {
    const size_t q = std::min(field.find(',', p), field.size());
    out.push_back(hexField(field.substr(p, q - p)));
    p = q + 1;
  }
  return out;
}

// The number a name maps to; a name the map lacks fails.
uint32_t valueOf(const std::map<std::string, uint32_t, std::less<>>& names, std::string_view name) {
  const auto found = names.find(name);
  EXPECT_NE(found, names.end()) << name;
  return found == names.end() ? ~0u : found->second;
}

const Oracle& oracle() {
  static const Oracle answers = [] {
    Oracle o;
    o.lines = base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/ucd_oracle.py");
    for (const std::string& line : o.lines) {
      std::string_view rest(line);
      std::string_view words[kOracleFieldCount + 1];
      size_t n = 0;
      for (; n <= kOracleFieldCount && !rest.empty(); ++n) {
        const size_t space = std::min(rest.find(' '), rest.size());
        words[n] = rest.substr(0, space);
        rest = rest.substr(std::min(space + 1, rest.size()));
      }
      if (words[0] == "G") {
        o.categories.push_back({{hexField(words[1]), hexField(words[2])}, words[3]});
        continue;
      }
      OracleRow row{hexField(words[0]), {}};
      EXPECT_EQ(n, size_t(kOracleFieldCount + 1)) << line;
      for (size_t k = 0; k < kOracleFieldCount; ++k) row.fields[k] = words[k + 1];
      o.rows.push_back(row);
    }
    return o;
  }();
  return answers;
}

template <typename Check>
void forUnicode5(Check check) {
  int checked = 0;
  for (const OracleRow& row : oracle().rows) {
    check(row.codePoint, row.fields);
    ++checked;
  }
  EXPECT_GT(checked, 99000);
}

TEST(UnicodeOracleTest, GeneralCategoryOfEveryCodePoint) {
  const std::map<std::string, uint32_t, std::less<>> ours = {
      {"Cc", kCategoryCc}, {"Cf", kCategoryCf}, {"Cn", kCategoryCn}, {"Co", kCategoryCo}, {"Cs", kCategoryCs},
      {"Ll", kCategoryLl}, {"Lm", kCategoryLm}, {"Lo", kCategoryLo}, {"Lt", kCategoryLt}, {"Lu", kCategoryLu},
      {"Mc", kCategoryMc}, {"Me", kCategoryMe}, {"Mn", kCategoryMn}, {"Nd", kCategoryNd}, {"Nl", kCategoryNl},
      {"No", kCategoryNo}, {"Pc", kCategoryPc}, {"Pd", kCategoryPd}, {"Pe", kCategoryPe}, {"Pf", kCategoryPf},
      {"Pi", kCategoryPi}, {"Po", kCategoryPo}, {"Ps", kCategoryPs}, {"Sc", kCategorySc}, {"Sk", kCategorySk},
      {"Sm", kCategorySm}, {"So", kCategorySo}, {"Zl", kCategoryZl}, {"Zp", kCategoryZp}, {"Zs", kCategoryZs},
  };
  uint32_t next = 0;
  for (const auto& [range, name] : oracle().categories) {
    ASSERT_EQ(range.first, next);
    const uint32_t expected = valueOf(ours, name);
    for (uint32_t c = range.first; c <= range.second; ++c) {
      ASSERT_EQ(UCD_GeneralCategory(c), expected) << std::hex << c;
      ASSERT_EQ(UCD_IsNonspacingMark(c), expected == kCategoryMn) << std::hex << c;
    }
    next = range.second + 1;
  }
  EXPECT_EQ(next, 0x110000u);
}

TEST(UnicodeOracleTest, BidiClassScriptWidthJoiningAndMirror) {
  const std::map<std::string, uint32_t, std::less<>> bidi = {
      {"AL", kBidiAL},   {"AN", kBidiAN},   {"B", kBidiB},   {"BN", kBidiBN},   {"CS", kBidiCS},
      {"EN", kBidiEN},   {"ES", kBidiES},   {"ET", kBidiET}, {"L", kBidiL},     {"LRE", kBidiLRE},
      {"LRO", kBidiLRO}, {"NSM", kBidiNSM}, {"ON", kBidiON}, {"PDF", kBidiPDF}, {"R", kBidiR},
      {"RLE", kBidiRLE}, {"RLO", kBidiRLO}, {"S", kBidiS},   {"WS", kBidiWS},
  };
  const std::map<std::string, uint32_t, std::less<>> scripts = {
      {"Arab", kScriptArab}, {"Armn", kScriptArmn}, {"Bali", kScriptBali}, {"Beng", kScriptBeng},
      {"Bopo", kScriptBopo}, {"Brai", kScriptBrai}, {"Bugi", kScriptBugi}, {"Buhd", kScriptBuhd},
      {"Cans", kScriptCans}, {"Cher", kScriptCher}, {"Cprt", kScriptCprt}, {"Cyrl", kScriptCyrl},
      {"Deva", kScriptDeva}, {"Dsrt", kScriptDsrt}, {"Ethi", kScriptEthi}, {"Geor", kScriptGeor},
      {"Glag", kScriptGlag}, {"Goth", kScriptGoth}, {"Grek", kScriptGrek}, {"Gujr", kScriptGujr},
      {"Guru", kScriptGuru}, {"Hang", kScriptHang}, {"Hani", kScriptHani}, {"Hano", kScriptHano},
      {"Hebr", kScriptHebr}, {"Hira", kScriptHira}, {"Ital", kScriptItal}, {"Kana", kScriptKana},
      {"Khar", kScriptKhar}, {"Khmr", kScriptKhmr}, {"Knda", kScriptKnda}, {"Laoo", kScriptLaoo},
      {"Latn", kScriptLatn}, {"Limb", kScriptLimb}, {"Linb", kScriptLinb}, {"Mlym", kScriptMlym},
      {"Mong", kScriptMong}, {"Mymr", kScriptMymr}, {"Nkoo", kScriptNkoo}, {"Ogam", kScriptOgam},
      {"Orya", kScriptOrya}, {"Osma", kScriptOsma}, {"Phag", kScriptPhag}, {"Phnx", kScriptPhnx},
      {"Runr", kScriptRunr}, {"Shaw", kScriptShaw}, {"Sinh", kScriptSinh}, {"Sylo", kScriptSylo},
      {"Syrc", kScriptSyrc}, {"Tagb", kScriptTagb}, {"Tale", kScriptTale}, {"Talu", kScriptTalu},
      {"Taml", kScriptTaml}, {"Telu", kScriptTelu}, {"Tfng", kScriptTfng}, {"Tglg", kScriptTglg},
      {"Thaa", kScriptThaa}, {"Thai", kScriptThai}, {"Tibt", kScriptTibt}, {"Ugar", kScriptUgar},
      {"Xpeo", kScriptXpeo}, {"Xsux", kScriptXsux}, {"Yiii", kScriptYiii}, {"Copt", kScriptCopt},
  };
  const std::map<std::string, uint32_t, std::less<>> joining = {
      {"U", kJoiningU}, {"C", kJoiningC}, {"D", kJoiningD},
      {"L", kJoiningL}, {"R", kJoiningR}, {"T", kJoiningT},
  };
  forUnicode5([&](uint32_t c, const OracleFields& icu) {
    ASSERT_EQ(UCD_BidiClass(c), valueOf(bidi, icu[kOracleBidi])) << std::hex << c;
    // Noncharacters have an age but no script: they take their block's, as
    // unassigned code points do (the oracle prints "-" for them).
    if (icu[kOracleScript] != "-") {
      const auto script = scripts.find(icu[kOracleScript]);
      ASSERT_EQ(UCD_ScriptCode(c), script == scripts.end() ? uint32_t(kScriptNone) : script->second)
          << std::hex << c;
    }
    ASSERT_EQ(UCD_IsWide(c), icu[kOracleWide] == "1") << std::hex << c;
    ASSERT_EQ(UCD_JoiningType(c), valueOf(joining, icu[kOracleJoining])) << std::hex << c;
    ASSERT_EQ(UCD_MirroredChar(c), hexField(icu[kOracleMirror])) << std::hex << c;
    ASSERT_EQ(UCD_IsWhiteSpace(c), icu[kOracleSpace] == "1") << std::hex << c;
    ASSERT_EQ(UCD_IsVariationSelector(c), icu[kOracleSelector] == "1") << std::hex << c;
    ASSERT_EQ(UCD_IsIgnorable(c), icu[kOracleIgnorable] == "1") << std::hex << c;
  });
}

// The break classes where ICU's value has a number of its own; values the
// numbering maps, and the grapheme classes of the table's own (the Thai and
// Lao prepend vowels, the joiners and the consonants they bind), are skipped.
TEST(UnicodeOracleTest, BreakClassesWithTheirOwnNumbers) {
  const char* lineNames[] = {"OP", "CL", "QU", "GL", "NS", "EX", "SY", "IS", "PR", "PO", "NU", "AL",
                             "ID", "IN", "HY", "BA", "BB", "B2", "ZW", "CM", "WJ", "H2", "H3", "JL",
                             "JV", "JT", "CB", "BK", "CR", "LF", "NL", "SP", "AI", "SA", "SG", "XX"};
  const std::map<std::string, uint32_t, std::less<>> words = {
      {"ExtendNumLet", kWordExtendNumLet},
      {"Format", kWordFormat},
      {"Katakana", kWordKatakana},
      {"ALetter", kWordALetter},
      {"MidLetter", kWordMidLetter},
      {"MidNum", kWordMidNum},
      {"Numeric", kWordNumeric},
      {"Other", kWordOther},
      {"CR", kWordCR},
      {"LF", kWordLF},
      {"Extend", kWordExtend},
      {"MidNumLet", kWordMidNumLet},
      {"Newline", kWordNewline},
  };
  const std::map<std::string, uint32_t, std::less<>> graphemes = {
      {"Other", kGraphemeOther},
      {"CR", kGraphemeCR},
      {"LF", kGraphemeLF},
      {"Control", kGraphemeControl},
      {"Extend", kGraphemeExtend},
      {"L", kGraphemeL},
      {"V", kGraphemeV},
      {"T", kGraphemeT},
      {"LV", kGraphemeLV},
      {"LVT", kGraphemeLVT},
      {"SpacingMark", kGraphemeSpacingMark},
  };
  int lineChecked = 0;
  forUnicode5([&](uint32_t c, const OracleFields& icu) {
    for (uint32_t value = 0; value < std::size(lineNames); ++value) {
      if (icu[kOracleLine] != lineNames[value]) continue;
      ASSERT_EQ(UCD_LineBreakClass(c), value) << std::hex << c;
      ++lineChecked;
    }
    const auto word = words.find(icu[kOracleWord]);
    if (word != words.end()) {
      ASSERT_EQ(UCD_WordBreakClass(c), word->second) << std::hex << c;
    }
    const auto grapheme = graphemes.find(icu[kOracleGrapheme]);
    const uint32_t own = UCD_GraphemeBreakClass(c);
    const bool ownClass = own == kGraphemePrepend || own == kGraphemeIndicVirama || own == kGraphemeJoiner ||
                          own == kGraphemeBoundConsonant;
    if (grapheme != graphemes.end() && !ownClass) {
      ASSERT_EQ(own, grapheme->second) << std::hex << c;
    }
  });
  EXPECT_GT(lineChecked, 99000);
}

std::vector<uint32_t> ours(uint32_t c, bool toUpper, uint32_t conditions) {
  uint32_t out[3];
  const int32_t n = toUpper ? UCD_ToUpper(c, conditions, out) : UCD_ToLower(c, conditions, out);
  return std::vector<uint32_t>(out, out + n);
}

TEST(UnicodeOracleTest, CaseMappingsSimpleFullAndTurkic) {
  forUnicode5([&](uint32_t c, const OracleFields& icu) {
    ASSERT_EQ(ours(c, true, 0), std::vector<uint32_t>{hexField(icu[kOracleUpper])}) << std::hex << c;
    ASSERT_EQ(ours(c, false, 0), std::vector<uint32_t>{hexField(icu[kOracleLower])}) << std::hex << c;
    // U+0307 after I is dropped in Turkic lower case, which needs the
    // character before; alone it stays.
    ASSERT_EQ(ours(c, true, kCaseFullMappings), hexList(icu[kOracleFullUpper])) << std::hex << c;
    ASSERT_EQ(ours(c, false, kCaseFullMappings), hexList(icu[kOracleFullLower])) << std::hex << c;
    ASSERT_EQ(ours(c, true, kCaseFullMappings | kCaseTurkic), hexList(icu[kOracleTurkicUpper]))
        << std::hex << c;
    ASSERT_EQ(ours(c, false, kCaseFullMappings | kCaseTurkic), hexList(icu[kOracleTurkicLower]))
        << std::hex << c;
  });
}

// Every character with special casing (U+0130 and the Turkic i among them)
// against the database files themselves: without conditions the simple
// mapping of UnicodeData.txt, with the full-mapping bit SpecialCasing.txt's
// unconditional one.
TEST(UnicodeOracleTest, SpecialCasedCharactersKeepTheirSimpleMappings) {
  const std::vector<std::string> lines =
      base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/ucd_casing.py " PLUMO_UCD_DIR);
  ASSERT_GT(lines.size(), 100u);
  bool sawDottedCapitalI = false;
  for (const std::string& line : lines) {
    std::array<std::string_view, 5> f;
    std::string_view rest = line;
    for (std::string_view& field : f) {
      const size_t space = std::min(rest.find(' '), rest.size());
      field = rest.substr(0, space);
      rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    const uint32_t c = hexField(f[0]);
    sawDottedCapitalI |= c == 0x0130;
    EXPECT_EQ(ours(c, true, 0), std::vector<uint32_t>{hexField(f[1])}) << std::hex << c;
    EXPECT_EQ(ours(c, false, 0), std::vector<uint32_t>{hexField(f[2])}) << std::hex << c;
    EXPECT_EQ(ours(c, true, kCaseFullMappings), hexList(f[3])) << std::hex << c;
    EXPECT_EQ(ours(c, false, kCaseFullMappings), hexList(f[4])) << std::hex << c;
  }
  EXPECT_TRUE(sawDottedCapitalI);
}

TEST(UnicodeOracleTest, CanonicalCompositionOfEveryPrimaryComposite) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(error);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
  ASSERT_TRUE(U_SUCCESS(error));
  int composites = 0;
  for (UChar32 c = 0; c < 0x110000; ++c) {
    icu::UnicodeString pair;
    if (!nfc->getRawDecomposition(c, pair) || (c >= 0xAC00 && c <= 0xD7A3)) continue;
    // Only primary composites: those that NFC gives back from their decomposition.
    icu::UnicodeString whole;
    nfd->normalize(icu::UnicodeString(c), whole, error);
    if (nfc->normalize(whole, error) != icu::UnicodeString(c)) continue;
    for (const icu::UnicodeString* form : {&pair, &whole}) {
      std::vector<uint32_t> points;
      for (int32_t i = 0; i < form->length(); i = form->moveIndex32(i, 1))
        points.push_back(uint32_t(form->char32At(i)));
      if (points.size() < 2) continue;
      ASSERT_EQ(UCD_Compose(points.data(), int32_t(points.size())), c) << std::hex << c;
    }
    ++composites;
  }
  EXPECT_GT(composites, 900);
  // Every Hangul syllable from its jamo.
  for (uint32_t s = 0xAC00; s <= 0xD7A3; ++s) {
    icu::UnicodeString jamo;
    nfd->normalize(icu::UnicodeString(UChar32(s)), jamo, error);
    std::vector<uint32_t> points(jamo.getBuffer(), jamo.getBuffer() + jamo.length());
    ASSERT_EQ(UCD_Compose(points.data(), int32_t(points.size())), int32_t(s)) << std::hex << s;
  }
}

// Boundaries of a string by ICU's iterator, without the start.
std::vector<int32_t> icuBoundaries(icu::BreakIterator& iterator, const std::u16string& text) {
  icu::UnicodeString s(false, text.data(), int32_t(text.size()));
  iterator.setText(s);
  std::vector<int32_t> result;
  for (int32_t at = iterator.next(); at != icu::BreakIterator::DONE; at = iterator.next())
    result.push_back(at);
  return result;
}

struct Utf16Source : ClassSource {
  Utf16Source(const std::u16string& t, uint32_t (*l)(uint32_t)) : text(t), lookup(l) { classAt = &at; }
  static uint32_t at(const ClassSource* source, int32_t position) {
    const auto* self = static_cast<const Utf16Source*>(source);
    return self->lookup(self->text[size_t(position)]);
  }
  const std::u16string& text;
  uint32_t (*lookup)(uint32_t);
};

// Seeded random strings of the pool's characters, up to maxLength long: the
// boundaries ours finds against those of ICU's iterator.
template <typename Ours>
void compareWithIcu(icu::BreakIterator* iterator, const std::u16string& pool, uint32_t seed, int maxLength,
                    Ours ours) {
  ASSERT_NE(iterator, nullptr);
  std::unique_ptr<icu::BreakIterator> icu(iterator);
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    for (int i = 0; i <= round % maxLength; ++i) text += pool[pick(random)];
    std::string shown;
    for (char16_t u : text) shown += " " + std::to_string(int(u));
    ASSERT_EQ(ours(text), icuBoundaries(*icu, text)) << shown;
  }
}

// Characters whose line-break classes the pair table and the present rules
// treat alike: AL, NU, ID, SP, BA, BB, B2, GL, WJ, EX, NS, CL, CM and the
// Hangul classes; an East Asian OP (the present rules join AL and NU to a
// narrow one). Left out: the mapped classes (CP, HL, RI, CJ, EB, EM, ZWJ, AI,
// SA, SG, XX); QU, IS, SY, HY, IN, PR and PO, whose present rules look further
// than a pair or join letters to prefixes and postfixes; and ZW, after which
// the present rules break across spaces.
const std::u16string kLinePool =
    u"ab9\u4E00  \u00AD\u00B4\u2014\u00A0\u2060!\u3005}\u0301\u1100\u1161\u11A8\uAC00\uAC01\uFF08\n\r";

TEST(UnicodeOracleTest, LineBreaksOfRandomStringsMatchIcu) {
  UErrorCode error = U_ZERO_ERROR;
  compareWithIcu(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), error), kLinePool, 147, 12,
                 [](const std::u16string& text) {
                   Utf16Source source(text, &UCD_LineBreakClass);
                   std::vector<int32_t> found;
                   for (int32_t at = 0, end = int32_t(text.size()); at < end;) {
                     int32_t kind = 0;
                     at = UCD_NextLineBreak(at, end, &source, &kind);
                     found.push_back(at);
                   }
                   return found;
                 });
}

// Extended grapheme clusters over the table's classes: the virama-type
// joiners extend as marks do, a consonant they bind is a letter (the joining
// across them is the layout's own rule).
bool graphemeBoundary(uint32_t before, uint32_t after) {
  if (before == kGraphemeCR && after == kGraphemeLF) return false;
  const auto control = [](uint32_t g) {
    return g == kGraphemeCR || g == kGraphemeLF || g == kGraphemeControl;
  };
  if (control(before) || control(after)) return true;
  if (before == kGraphemeL &&
      (after == kGraphemeL || after == kGraphemeV || after == kGraphemeLV || after == kGraphemeLVT))
    return false;
  if ((before == kGraphemeLV || before == kGraphemeV) && (after == kGraphemeV || after == kGraphemeT))
    return false;
  if ((before == kGraphemeLVT || before == kGraphemeT) && after == kGraphemeT) return false;
  if (after == kGraphemeExtend || after == kGraphemeSpacingMark || after == kGraphemeIndicVirama ||
      after == kGraphemeJoiner)
    return false;
  return true;
}

// Left out: Prepend (the present rules have other characters than the Thai
// and Lao leading vowels), Regional_Indicator pairs, emoji sequences, and the
// consonants a joiner binds (ICU's root rules join Indic conjuncts by a rule
// of their own, the layout by the script test of its cluster pass).
const std::u16string kGraphemePool =
    u"a\u0301\u0903\u094D\u17D2\u1039\u1B44\u1100\u1161\u11A8\uAC00\uAC01\r\n\x01 \u200C\u200D";

TEST(UnicodeOracleTest, GraphemeClustersOfRandomStringsMatchIcu) {
  UErrorCode error = U_ZERO_ERROR;
  compareWithIcu(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), error), kGraphemePool, 1147, 10,
      [](const std::u16string& text) {
        std::vector<int32_t> found;
        for (size_t i = 1; i < text.size(); ++i)
          if (graphemeBoundary(UCD_GraphemeBreakClass(text[i - 1]), UCD_GraphemeBreakClass(text[i])))
            found.push_back(int32_t(i));
        found.push_back(int32_t(text.size()));
        return found;
      });
}

}  // namespace
}  // namespace cts
