// The error details derived from the engine's messages: every pattern is
// pinned to a format text found in the installed engine library, and a
// table of messages gives its id and arguments.
#include "services/sql/SqlErrorDetail.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

#include "services/sql/SqlErrorIds.h"

namespace services::sql {
namespace {

// Checks that the SQLite error mapping agrees with the engine and that messages and result codes
// give the expected ids. The first test walks the production pattern table itself and looks for
// each pinned format text in the loaded engine library, so a new row is covered without touching
// the test. The other tests run hand-written tables through the lookups. The tests share no state
// and open no database.
TEST(SqlErrorDetail, PatternsArePinnedToTheInstalledEnginesTexts) {
  Dl_info info{};
  // The address of an engine function leads to the file it was loaded from, so the search reads
  // the engine this process runs on and not one at a fixed path.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info), 0);
  std::ifstream file(info.dli_fname, std::ios::binary);
  const std::string library((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened gives an empty string; stopping here avoids a misleading failure
  // for each pinned row.
  ASSERT_GT(library.size(), 100000u) << info.dli_fname;
  for (const SqlErrorPattern& row : sqlErrorPatterns()) {
    EXPECT_NE(sqlErrorIdText(row.id), nullptr) << row.id;
    // Such a row has nothing to look for in the library, and the continue keeps its null out of
    // std::string below.
    if (row.pinned == nullptr) {
      EXPECT_STREQ(row.pattern, sqlErrorIdText(row.id)) << "the system's own message " << row.id;
      continue;
    }
    // The added NUL makes a match end where the C string ends, so a text that was lengthened in
    // the engine no longer matches.
    EXPECT_NE(library.find(std::string(row.pinned) + '\0'), std::string::npos)
        << row.id << ": \"" << row.pinned << "\" is not a text of " << info.dli_fname;
  }
}

TEST(SqlErrorDetail, MessagesGiveTheirIdsAndArguments) {
  const struct {
    int32_t code;
    const char* message;
    int32_t id;
    const char* arguments;  // '|'-joined, "null" for none
  } cases[] = {
      {SQLITE_ERROR, "no such table: main.nosuch", 2013, "main|nosuch"},
      {SQLITE_ERROR, "no such table: nosuch", 2013, "nosuch"},
      {SQLITE_ERROR, "near \"SELEC\": syntax error", 2003, "SELEC"},
      {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: t.c", 2411, "t|c"},
      {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.a, t.b", 2206, "a|b"},
      {SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: t.id", 2410, "null"},
      {SQLITE_ERROR, "table t has 2 columns but 3 values were supplied", 2100, "t|2|3"},
      {SQLITE_ERROR, "1st ORDER BY term out of range - should be between 1 and 2", 2016, "1st|2"},
      {SQLITE_ERROR, "default value of column [c] is not constant", 2404, "c"},
      {SQLITE_MISMATCH, "could not convert string value to date", 2301, "null"},
      {SQLITE_ERROR, "a message of no pattern", -1, "null"},
      {SQLITE_OK, "not an error", -1, "null"},
  };
  for (const auto& c : cases) {
    // The code counts as well as the text: two of the messages begin "UNIQUE constraint failed",
    // yet one gives 2206 with a|b and the primary key code gives 2410 without arguments.
    const SqlErrorDetail detail = deriveSqlErrorDetail(c.code, c.message);
    EXPECT_EQ(detail.id, c.id) << c.message;
    std::string arguments = "null";
    // An absent list stays "null", while a present but empty one becomes "" and would fail against
    // "null".
    if (detail.arguments) {
      arguments.clear();
      for (const std::string& argument : *detail.arguments)
        arguments += (arguments.empty() ? "" : "|") + argument;
    }
    EXPECT_EQ(arguments, c.arguments) << c.message;
  }
}

TEST(SqlErrorDetail, ResultCodesReportThePlayersSqlIds) {
  const struct {
    int32_t code;
    int32_t id;
  } cases[] = {{SQLITE_ERROR, 3115},
               {SQLITE_ABORT, 3118},
               {SQLITE_INTERRUPT, -1},
               {SQLITE_IOERR, 3128},
               {SQLITE_CORRUPT, 3123},
               {SQLITE_NOTFOUND, -1},
               {SQLITE_NOTADB, 3138},
               {102, 3143},
               {99, -1}};
  for (const auto& c : cases) EXPECT_EQ(sqlErrorIdForResultCode(c.code), c.id) << c.code;
  EXPECT_STREQ(sqlErrorIdText(1007),
               "The schema object with name '%s' of type '%s' in database '%s' was not found.");
  // An id reported for a result code need not have a detail text: SQLITE_ERROR gives 3115, which
  // has none.
  EXPECT_EQ(sqlErrorIdText(3115), nullptr);
}

}  // namespace
}  // namespace services::sql
