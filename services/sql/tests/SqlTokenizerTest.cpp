// The tokeniser's classes over a table of texts, and its cover invariant
// over texts the engine refuses (open quotes and comments, NULs, lone
// surrogates, deep nesting).
#include "services/sql/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace services::sql {
namespace {

// Turns a tokenised text into a line of short labels to compare with a table, and checks token
// positions on malformed texts. The label line leaves spaces out, while the cover test looks at
// every token's begin and end, which are offsets in UTF-16 units. Names are read back from a token
// together with the text it came from.
std::string kinds(std::u16string_view text) {
  static const char* const kNames[] = {"sp", "comment", "word", "qname", "str", "blob", "num",    "var",
                                       "(",  ")",       ",",    ";",     ".",   "op",   "illegal"};
  std::string out;
  for (const SqlToken& token : tokenizeSql(text)) {
    if (token.kind == SqlTokenKind::Space) continue;
    if (!out.empty()) out += ' ';
    // The kind's numeric value is the index, so kNames must follow the order of SqlTokenKind, and
    // a kind added there needs its label at the same place.
    out += kNames[size_t(token.kind)];
  }
  return out;
}

TEST(SqlTokenizer, ClassifiesTheEnginesTokens) {
  struct Case {
    std::u16string_view text;
    const char* expected;
  };
  // A blob needs an even number of hex digits, so X'1' is illegal, and 12abc is one illegal token,
  // not a number and a word. An unclosed block comment is still a comment, while an unclosed quote
  // is illegal.
  const Case cases[] = {
      {u"SELECT a, b FROM t;", "word word , word word word ;"},
      {u"'it''s' \"q\"\"x\" [a b] `c`", "str qname qname qname"},
      {u"x'0aF1' X'1' 12 1.5e3 .5 0x1F 12abc", "blob illegal num num num num illegal"},
      {u"?1 ? :name @n $v : ", "var var var var var illegal"},
      {u"a->>b || c <> d <= e != f == g", "word op word op word op word op word op word op word"},
      {u"-- line\nSELECT /* block */ 1", "comment word comment num"},
      {u"SELECT /* open", "word comment"},
      {u"SELECT 'open", "word illegal"},
      {u"SELECT \"open", "word illegal"},
      {u"t.\u0633\u0644\u0627\u0645", "word . word"},
      {u"!", "illegal"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
}

TEST(SqlTokenizer, TokensCoverAnyTextExactly) {
  std::u16string deep(5000, u'(');
  deep += u"1";
  // The explicit length of 9 keeps the NUL and the two units after it; without it the string would
  // end at SELECT.
  const std::u16string texts[] = {
      std::u16string(u"SELECT\0'x", 9),
      u"[open",
      u"`open",
      u"x'12",
      u"\xD800 \xDFFF",
      deep,
      u"-",
      u"/",
      u"/*",
      u"--",
      u"'",
      u"\"\"",
      u"x",
  };
  for (const std::u16string& text : texts) {
    uint32_t at = 0;
    for (const SqlToken& token : tokenizeSql(text)) {
      // Each token starts where the last one ended, so there is neither a gap nor an overlap.
      ASSERT_EQ(token.begin, at);
      ASSERT_GT(token.end, token.begin);
      at = token.end;
    }
    EXPECT_EQ(at, text.size());
  }
}

TEST(SqlTokenizer, NamesLoseTheirQuotes) {
  const std::u16string text = u"\"a\"\"b\" [c]] 'd''e' f";
  const std::vector<SqlToken> tokens = tokenizeSql(text);
  std::vector<std::u16string> names;
  for (const SqlToken& token : tokens)
    if (token.significant()) names.push_back(sqlNameText(text, token));
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], u"a\"b");
  // The first ] closes a bracketed name, so [c]] gives c, whereas a doubled quote inside quotes
  // gives one quote.
  EXPECT_EQ(names[1], u"c");
  EXPECT_EQ(names.back(), u"f");
  EXPECT_TRUE(isSqlKeyword(u"sElEcT", tokenizeSql(u"sElEcT")[0], "SELECT"));
}

}  // namespace
}  // namespace services::sql
