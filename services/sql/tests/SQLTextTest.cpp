// The completeness test of statement texts against python3's sqlite3
// module (the same engine through its UTF-8 entry), over texts with open
// quotes, comments, triggers and several statements.
#include "services/sql/SQLText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace services::sql {
namespace {

// The texts as UTF-8; "\n" in the file stands for a line break.
const char* const kTexts[] = {
    "",
    "   ",
    ";",
    "SELECT 1",
    "SELECT 1;",
    "SELECT 1;  ",
    "SELECT 1; SELECT 2",
    "SELECT 1; SELECT 2;",
    "SELECT 'a;b'",
    "SELECT 'a;b';",
    "SELECT 'it''s';",
    "SELECT 'open;",
    "SELECT \"col;umn\" FROM t;",
    "SELECT [a;b] FROM t;",
    "SELECT 1 -- done;",
    "SELECT 1; -- trailing comment",
    "SELECT 1 /* ; */",
    "SELECT 1 /* open;",
    "/* only a comment */",
    "-- only a comment;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1; END;",
    "CREATE TEMP TRIGGER tr BEFORE DELETE ON t BEGIN SELECT 1; SELECT 2; END",
    "CREATE TEMP TRIGGER tr BEFORE DELETE ON t BEGIN SELECT 1; SELECT 2; END;",
    "CREATE TABLE t(a);\nINSERT INTO t VALUES (1);",
    "INSERT INTO t VALUES ('\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85;');",
    "INSERT INTO t VALUES ('\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85;)",
};

// Decodes by hand: a byte below 0x80 is its own code unit, and any other is taken as the lead of a
// two-byte pair. D8 B3 gives (0x18 << 6) | 0x33 = U+0633. Texts added to the table must stay below
// U+0800.
std::u16string utf16(const std::string& utf8) {
  // The table's texts are BMP characters: one or two UTF-8 bytes each.
  std::u16string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) out += char16_t(c);
    else out += char16_t(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
  }
  return out;
}

TEST(SQLText, CompletenessAgreesWithPythonsSqlite3) {
  const std::string file = ::testing::TempDir() + "sql_complete_texts_" + std::to_string(getpid()) + ".txt";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (const char* text : kTexts) {
    std::string line;
    // Escaping keeps each text on one line, so answer i belongs to text i; the empty text still
    // writes its own empty line.
    for (const char* c = text; *c; ++c) line += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    std::fprintf(f, "%s\n", line.c_str());
  }
  // Closing flushes the buffered lines before python3 reads the file.
  std::fclose(f);
  const std::vector<std::string> answers =
      base::test::runToolLines(std::string("/usr/bin/python3 ") + PLUMO_SQL_COMPLETE_CHECKER + " " + file);
  // Fatal, because the loop below indexes kTexts by answer.
  ASSERT_EQ(answers.size(), std::size(kTexts));
  int complete = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    const bool expected = answers[i] == "1";
    complete += expected;
    EXPECT_EQ(isCompleteSQLText(utf16(kTexts[i])), expected) << '"' << kTexts[i] << '"';
  }
  // Guards against a checker that gives one answer to everything: of the 27 texts, between 6 and
  // 21 must be complete.
  EXPECT_GT(complete, 5) << "the table holds complete and incomplete texts";
  EXPECT_LT(complete, int(std::size(kTexts)) - 5);
}

TEST(SQLText, TheEngineSeesTheTextUpToItsFirstNul) {
  // The NUL is appended as a character, since a literal converted from a pointer would end there.
  // The semicolon behind it does not count, so the text is incomplete.
  const std::u16string text = std::u16string(u"SELECT 1") + u'\0' + u";";
  EXPECT_FALSE(isCompleteSQLText(text));
  // The view's 9 units end at the semicolon. Reading on to the literal's terminator would take in
  // the x and make the text incomplete.
  EXPECT_TRUE(isCompleteSQLText(std::u16string_view(u"SELECT 1;x", 9)));
}

}  // namespace
}  // namespace services::sql
