// The dialect around the stock engine, statement by statement: what a
// script's SQL stores and how it fails (result code, detail id, arguments),
// the refusals, the column affinities and bindDate, checked against the
// engine's own functions and the sqlite3 command line reading the file; and
// a corpus of statements whose programs (EXPLAIN) match the stock engine's
// but for the intended changes.
#include "services/sql/DialectConnection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace services::sql {
namespace {

// Sends SQL down two paths over one connection: run() prepares it as application SQL, where the
// dialect rewrites, converts or refuses, while query() uses the plain SQLite handle to read back
// what was stored. Failures are compared by result code, detail id, arguments and message.
// Expected values come from tables in the tests, from SQLite's own date functions, from the
// sqlite3 command line and from a second, stock connection whose compiled programs are compared.
// Test SQL is plain ASCII, widened here one byte to one UTF-16 unit.
std::u16string u16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// The defaults describe success. run() fills the last three fields only after a failure, so a
// detail of -1 beside SQLITE_OK means that the connection was not asked, not that it answered -1.
struct Outcome {
  int rc = SQLITE_OK;
  int32_t detail = -1;
  std::string arguments;  // joined with '|', "null" for no list
  std::string message;
};

class DialectConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "dialect_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    unlink(path_.c_str());
    int rc = 0;
    connection_ = DialectConnection::open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, &rc);
    ASSERT_NE(connection_, nullptr);
    // At 200000 a double-quoted column default is refused; at 199999 it is still taken as a
    // string. The test of double-quoted defaults crosses this limit.
    connection_->setCompatibilityValue(200000);
  }
  // The connection closes first, so the file is no longer in use when it is removed.
  void TearDown() override {
    connection_.reset();
    unlink(path_.c_str());
  }

  // Prepares as application SQL and steps to the end.
  Outcome run(std::string_view sql) {
    const std::u16string text = u16(sql);
    sqlite3_stmt* statement = nullptr;
    Outcome outcome;
    outcome.rc = connection_->prepareApplicationSql(text.c_str(), -1, &statement, nullptr);
    // Text without a statement, such as a lone comment, prepares successfully and leaves a null
    // pointer; there is nothing to step then.
    if (outcome.rc == SQLITE_OK && statement != nullptr) {
      while ((outcome.rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      // SQLITE_DONE becomes SQLITE_OK, so the case tables need one code for success. After a
      // failed step, the reset returns the statement's own error code.
      if (outcome.rc == SQLITE_DONE) outcome.rc = SQLITE_OK;
      else outcome.rc = sqlite3_reset(statement);
    }
    if (outcome.rc != SQLITE_OK) {
      // The details are read before anything else uses the connection, since a later call could
      // replace the error they describe.
      outcome.detail = connection_->getErrorDetailId();
      const auto arguments = connection_->getErrorDetailArguments();
      // A missing list and an empty list are different answers: the first gives "null", the second
      // an empty string.
      if (!arguments) {
        outcome.arguments = "null";
      } else {
        for (const std::string& argument : *arguments)
          outcome.arguments += (outcome.arguments.empty() ? "" : "|") + argument;
      }
      outcome.message = getErrorMessageCopy(connection_.get());
    }
    sqlite3_finalize(statement);
    return outcome;
  }

  // The first row of a front-end query, its values joined with '|'.
  std::string query(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // Going through the handle avoids the dialect's refusals, so checks may read sqlite_master. A
    // failure comes back as text and shows up in the comparison instead of being lost.
    if (sqlite3_prepare_v2(connection_->handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      return std::string("error: ") + sqlite3_errmsg(connection_->handle());
    std::string row;
    // Without a row the result is an empty string; rows after the first are ignored.
    if (sqlite3_step(statement) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += (i ? "|" : "") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
      }
    }
    sqlite3_finalize(statement);
    return row;
  }

  // One column for each written type the dialect treats in its own way. Column c is NOT NULL but
  // has a default, so inserts may leave it out and only an explicit NULL breaks the rule.
  void create() {
    ASSERT_EQ(run("CREATE TABLE t (id UINT PRIMARY KEY AUTOINCREMENT, b BOOLEAN, d DATE, x XML, o OBJECT, "
                  "i INTEGER, n NUMERIC, s STRING, r REAL, c TEXT NOT NULL DEFAULT 'c')")
                  .rc,
              SQLITE_OK);
  }

  std::string path_;
  std::unique_ptr<DialectConnection> connection_;
};

// Statement, then result code, detail id, arguments, and the stored form
// that a front-end query reads back ("" for no check).
TEST_F(DialectConnectionTest, ScriptStatementsStoreAndFailAsTheDialectSays) {
  create();
  struct Case {
    const char* statement;
    int rc;
    int32_t detail;
    const char* arguments;
    const char* check;
    const char* expected;
  };
  // The cases share one table and run in order: the row with id 10 makes the later insert of 10 a
  // duplicate, and row 16 is there for the UPDATE and the conflict clause. Non-empty text counts
  // as true for BOOLEAN, so 'false' is stored as 1 and '' as 0. 2.0 fits an INTEGER column as 2,
  // while 2.5 is refused. '2010-05-01' becomes 2455317.5, because Julian days begin at noon and
  // midnight falls on the half.
  const Case cases[] = {
      {"INSERT INTO t (b) VALUES (1)", SQLITE_OK, -1, "", "SELECT id = rowid, typeof(id) FROM t",
       "1|integer"},
      {"INSERT INTO t (d) VALUES ('abc')", SQLITE_MISMATCH, 2301, "null", "", ""},
      {"INSERT INTO t (id, d) VALUES (10, '2010-05-01 10:30:15.250')", SQLITE_OK, -1, "",
       "SELECT typeof(d), strftime('%Y-%m-%d %H:%M:%f', d) FROM t WHERE id = 10",
       "real|2010-05-01 10:30:15.250"},
      {"INSERT INTO t (i) VALUES (2.5)", SQLITE_MISMATCH, 2302, "null", "", ""},
      {"INSERT INTO t (id, i) VALUES (11, 2.0)", SQLITE_OK, -1, "",
       "SELECT typeof(i), i FROM t WHERE id = 11", "integer|2"},
      {"INSERT INTO t (n) VALUES ('x')", SQLITE_MISMATCH, 2300, "null", "", ""},
      {"INSERT INTO t (id, n) VALUES (12, '12')", SQLITE_OK, -1, "",
       "SELECT typeof(n), n FROM t WHERE id = 12", "integer|12"},
      {"INSERT INTO t (id, b) VALUES (13, 'false'), (14, ''), (15, 7)", SQLITE_OK, -1, "",
       "SELECT group_concat(b) FROM (SELECT b FROM t WHERE id IN (13, 14, 15) ORDER BY id)", "1,0,1"},
      {"INSERT INTO t (id, s) VALUES (16, '0123')", SQLITE_OK, -1, "",
       "SELECT typeof(s), s FROM t WHERE id = 16", "text|0123"},
      {"UPDATE t SET i = 'abc' WHERE id = 16", SQLITE_MISMATCH, 2300, "null", "", ""},
      {"INSERT INTO t (id, b) VALUES (16, 0) ON CONFLICT (id) DO UPDATE SET b = 'yes'", SQLITE_OK, -1, "",
       "SELECT b FROM t WHERE id = 16", "1"},
      {"REPLACE INTO t (id, d) VALUES (17, '2010-05-01')", SQLITE_OK, -1, "", "SELECT d FROM t WHERE id = 17",
       "2455317.5"},
      {"INSERT INTO t (c) VALUES (NULL)", SQLITE_CONSTRAINT, 2411, "t|c", "", ""},
      {"INSERT INTO t (id) VALUES (10)", SQLITE_CONSTRAINT, 2410, "null", "", ""},
      {"SELECT * FROM nosuch", SQLITE_ERROR, 2013, "nosuch", "", ""},
      {"SELECT * FROM main.nosuch", SQLITE_ERROR, 2013, "main|nosuch", "", ""},
      {"SELECT * FROM sqlite_master", SQLITE_ERROR, 2013, "sqlite_master", "", ""},
      {"SELECT count(*) FROM main.sqlite_master", SQLITE_ERROR, 2013, "main|sqlite_master", "", ""},
      {"SELEC 1", SQLITE_ERROR, 2003, "SELEC", "", ""},
      {"SELECT 'open", SQLITE_ERROR, 2209, "'open", "", ""},
      {"SELECT nosuch FROM t", SQLITE_ERROR, 2036, "nosuch", "", ""},
      {"SELECT TRUE, FALSE", SQLITE_OK, -1, "", "SELECT TRUE, FALSE", "1|0"},
      {"SELECT json('1')", SQLITE_ERROR, 2405, "json", "", ""},
      {"SELECT * FROM pragma_table_info('t')", SQLITE_ERROR, 2005, "null", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome outcome = run(c.statement);
    EXPECT_EQ(outcome.rc, c.rc) << outcome.message;
    EXPECT_EQ(outcome.detail, c.detail) << outcome.message;
    if (c.rc != SQLITE_OK) {
      EXPECT_EQ(outcome.arguments, c.arguments);
    }
    // The check runs after its statement and through the front end, so it sees the stored value
    // and not what the dialect makes of it.
    if (*c.check != '\0') {
      EXPECT_EQ(query(c.check), c.expected);
    }
  }
  // To application SQL the schema table looks just like a table that does not exist, with the same
  // detail id, though the front end can read it.
  EXPECT_EQ(run("SELECT * FROM sqlite_master").message, "no such table: 'sqlite_master'");
  EXPECT_EQ(run("INSERT INTO t (d) VALUES ('abc')").message, "could not convert string value to date");
}

TEST_F(DialectConnectionTest, RefusedStatementsCompileFromTheFrontEnd) {
  ASSERT_EQ(run("CREATE TABLE t (a)").rc, SQLITE_OK);
  struct Case {
    const char* statement;
    int32_t detail;
    const char* message;
    const char* arguments;
  };
  // Several statements share an answer: END is reported as COMMIT, ROLLBACK TO as ROLLBACK, and
  // DETACH as ATTACH. Of these refusals only SAVEPOINT and RELEASE carry an argument list.
  const Case cases[] = {
      {"BEGIN", 2083, "BEGIN is not allowed in SQL.", "null"},
      {"BEGIN IMMEDIATE TRANSACTION", 2083, "BEGIN is not allowed in SQL.", "null"},
      {"COMMIT", 2084, "COMMIT is not allowed in SQL.", "null"},
      {"END", 2084, "COMMIT is not allowed in SQL.", "null"},
      {"ROLLBACK", 2085, "ROLLBACK is not allowed in SQL.", "null"},
      {"SAVEPOINT s", 2506, "SAVEPOINT is not allowed in SQL.", "SAVEPOINT"},
      {"RELEASE s", 2507, "RELEASE is not allowed in SQL.", "RELEASE"},
      {"ROLLBACK TO s", 2085, "ROLLBACK is not allowed in SQL.", "null"},
      {"ATTACH 'other.db' AS other", 2053, "ATTACH is not allowed from SQL.", "null"},
      {"DETACH other", 2053, "ATTACH is not allowed from SQL.", "null"},
      {"VACUUM", 2037, "VACUUM is not allowed from SQL.", "null"},
      {"PRAGMA user_version", 2005, "PRAGMA is not allowed in SQL.", "null"},
      {"ANALYZE", 2051, "ANALYZE is not allowed in SQL.", "null"},
      {"CREATE VIRTUAL TABLE v USING fts5(x)", 2038, "CREATE VIRTUAL TABLE is not allowed in SQL.", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Outcome outcome = run(c.statement);
    EXPECT_EQ(outcome.rc, SQLITE_ERROR);
    EXPECT_EQ(outcome.detail, c.detail);
    EXPECT_EQ(outcome.arguments, c.arguments);
    EXPECT_EQ(outcome.message, c.message);
    // The connection stays usable, and the front end compiles the statement.
    EXPECT_EQ(run("SELECT a FROM t").rc, SQLITE_OK);
    // The statement is compiled but not stepped, so no transaction begins and nothing is attached
    // or vacuumed that could disturb the next case.
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connection_->handle(), c.statement, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(connection_->handle());
    sqlite3_finalize(statement);
  }
  // A later failure without arguments is not mistaken for the refusal.
  EXPECT_EQ(run("PRAGMA user_version").detail, 2005);
  // The two sides have one and two columns. The argument names the compound operator that joins
  // them.
  const Outcome compound = run("SELECT 1 UNION SELECT 1, 2");
  EXPECT_EQ(compound.detail, 2022);
  EXPECT_EQ(compound.arguments, "UNION");
  const Outcome plain = run("SELECT a FROM t GROUP BY count(*)");
  EXPECT_EQ(plain.detail, 2024);
  EXPECT_EQ(plain.arguments, "null");
}

TEST_F(DialectConnectionTest, DoubleQuotedDefaultFollowsTheCompatibilityValue) {
  // One below the limit: the double-quoted word in the default counts as a string, and the new row
  // stores it as text.
  connection_->setCompatibilityValue(199999);
  ASSERT_EQ(run("CREATE TABLE old (a, c TEXT DEFAULT \"x\")").rc, SQLITE_OK);
  ASSERT_EQ(run("INSERT INTO old (a) VALUES (1)").rc, SQLITE_OK);
  EXPECT_EQ(query("SELECT c, typeof(c) FROM old"), "x|text");
  // The value can change on an open connection and applies to the statements prepared after it;
  // the table created before keeps its default.
  connection_->setCompatibilityValue(200000);
  const Outcome refused = run("CREATE TABLE fresh (a, c TEXT DEFAULT \"x\")");
  EXPECT_EQ(refused.rc, SQLITE_ERROR);
  EXPECT_EQ(refused.detail, 2404);
  EXPECT_EQ(refused.arguments, "c");
  EXPECT_EQ(refused.message, "default value of column 'c' is not constant");
  // A refused CREATE TABLE must leave no entry in the schema.
  EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE name = 'fresh'"), "0");
  // A double-quoted word in a statement of data is an identifier.
  EXPECT_EQ(run("SELECT \"x\" FROM old").detail, 2036);
}

TEST_F(DialectConnectionTest, LiteralDefaultsOfBooleanAndDateColumnsAreStoredConverted) {
  ASSERT_EQ(run("CREATE TABLE t (a, b BOOLEAN DEFAULT 'false', d DATE DEFAULT '2010-05-01')").rc, SQLITE_OK);
  // The insert names neither b nor d, so their values come from the defaults kept in the schema
  // and not from a conversion in this statement.
  ASSERT_EQ(run("INSERT INTO t (a) VALUES (1)").rc, SQLITE_OK);
  // Defaults follow the same rules as inserted values: 'false' is non-empty text and gives 1, and
  // the date becomes a real Julian day.
  EXPECT_EQ(query("SELECT b, typeof(d), d = julianday('2010-05-01') FROM t"), "1|real|1");
}

TEST_F(DialectConnectionTest, ColumnAffinitiesComeFromTheWrittenTypes) {
  create();
  // An expression has no affinity even when it is built on a DATE column: d + 1 gives None where d
  // alone gives Date. The last case checks that a schema name before the table does not hide the
  // column's type.
  const struct {
    const char* select;
    SqlAffinity affinity;
  } cases[] = {
      {"SELECT d + 1 FROM t", SqlAffinity::None},    {"SELECT d FROM t", SqlAffinity::Date},
      {"SELECT b FROM t", SqlAffinity::Boolean},     {"SELECT x FROM t", SqlAffinity::Xml},
      {"SELECT s FROM t", SqlAffinity::Text},        {"SELECT id FROM t", SqlAffinity::Integer},
      {"SELECT o FROM main.t", SqlAffinity::Object},
  };
  for (const auto& c : cases) {
    const std::u16string text = u16(c.select);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(connection_->prepareApplicationSql(text.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << c.select;
    // The statement is not stepped: the affinity is known from preparing alone, even though the
    // table is empty.
    EXPECT_EQ(connection_->getColumnAffinity(statement, 0), c.affinity) << c.select;
    sqlite3_finalize(statement);
  }
}

TEST_F(DialectConnectionTest, BindDateStoresTheEnginesJulianDayToTheMillisecond) {
  sqlite3_stmt* statement = nullptr;
  // One row answers two questions: whether the engine formats the bound value as the expected
  // text, and whether it equals julianday() exactly, with no tolerance.
  ASSERT_EQ(sqlite3_prepare_v2(connection_->handle(),
                               "SELECT strftime('%Y-%m-%d %H:%M:%f', ?1), ?1 = julianday(?2)", -1, &statement,
                               nullptr),
            SQLITE_OK);
  // The cases sit where rounding or calendar rules could slip: 5 milliseconds must print as .005,
  // 1600 is a leap year because 400 divides it, and the last millisecond of 2024 must not round up
  // into 2025.
  const struct {
    int32_t fields[7];
    const char* text;
  } cases[] = {
      {{2010, 5, 1, 10, 30, 15, 250}, "2010-05-01 10:30:15.250"},
      {{2010, 5, 1, 10, 30, 15, 5}, "2010-05-01 10:30:15.005"},
      {{1600, 2, 29, 0, 0, 0, 0}, "1600-02-29 00:00:00.000"},
      {{2010, 5, 1, 10, 30, 0, 0}, "2010-05-01 10:30:00.000"},
      {{2024, 12, 31, 23, 59, 59, 999}, "2024-12-31 23:59:59.999"},
  };
  for (const auto& c : cases) {
    const int32_t* f = c.fields;
    ASSERT_EQ(bindDate(statement, 1, f[0], f[1], f[2], f[3], f[4], f[5], f[6]), SQLITE_OK);
    // The text is a string literal that outlives the statement, so SQLite may use it without a
    // copy.
    sqlite3_bind_text(statement, 2, c.text, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), c.text);
    EXPECT_EQ(sqlite3_column_int(statement, 1), 1) << c.text;
    // New values can be bound only after a reset; SQLite refuses to bind to a statement that is
    // still running.
    sqlite3_reset(statement);
    // A day has 24 * 60 * 60 * 1000 = 86400000 milliseconds. Seconds and milliseconds go in as one
    // number, such as 15 + 250 / 1000.0 = 15.25.
    const double day =
        double(julianDayMilliseconds(f[0], f[1], f[2], f[3], f[4], f[5] + f[6] / 1000.0)) / 86400000.0;
    const std::optional<std::string> text = dateText(day);
    // The time fields are not negative, so their sum is 0 only at exact midnight. dateText() then
    // gives the date alone, the first ten characters, such as "1600-02-29".
    EXPECT_EQ(text, f[3] + f[4] + f[5] + f[6] == 0 ? std::string(c.text).substr(0, 10) : std::string(c.text));
  }
  // The statement has two parameters, so index 3 is out of range.
  EXPECT_EQ(bindDate(statement, 3, 2010, 5, 1, 0, 0, 0, 0), SQLITE_RANGE);
  sqlite3_finalize(statement);
}

// The split of a Julian day follows the engine's calendar: the fields its
// strftime gives, and none where it gives null (a day before 0 or past
// 9999-12-31, infinities and days whose milliseconds fit no integer among
// them). NaN has no SQL literal; it is none too.
TEST(JulianDayFieldsTest, FollowTheEnginesCalendar) {
  // Many values sit at the edges of the calendar. 5373484.5 is the first moment after 9999-12-31,
  // and 5373484.49999999999 is the same number once held in a double, whose steps there are about
  // a billionth. 1721059.5 is the start of year 0, and 0 is the earliest day.
  const char* days[] = {"1e300",     "-1e300",       "1e20",      "-5e15",           "-1e20",
                        "1e999",     "-1e999",       "5373484.5", "5373484.4999999", "5373484.49999999999",
                        "-0.5",      "-0.000000001", "0",         "2455317.9375",    "2451544.5",
                        "1721059.5", "2440587.50001"};
  std::string query;
  for (const char* day : days)
    query += std::string("SELECT coalesce(strftime('%Y-%m-%d %H:%M:%f', ") + day + "), 'none');";
  // All days go to the tool in one run, one query each, so line i of the output belongs to day i.
  // The coalesce puts 'none' where the engine gives null, which keeps each line filled.
  const std::vector<std::string> engine = base::test::runToolLines("sqlite3 :memory: \"" + query + "\"");
  ASSERT_EQ(engine.size(), std::size(days));
  for (size_t i = 0; i < std::size(days); ++i) {
    // The same text is read by strtod here and by the SQL parser there, so both sides start from
    // one value; 1e999 becomes infinity in both.
    const std::optional<SqlDateFields> fields = julianDayFields(std::strtod(days[i], nullptr));
    std::string split = "none";
    if (fields) {
      char text[64];
      // Matches the strftime pattern used above, whose %f prints seconds with three decimals; here
      // these come from two separate fields.
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", fields->year, fields->month,
                    fields->day, fields->hour, fields->minute, fields->second, fields->millisecond);
      split = text;
    }
    EXPECT_EQ(split, engine[i]) << days[i];
  }
  EXPECT_FALSE(julianDayFields(std::nan("")));
}

// The tail after the first statement, rewritten or not, points into the
// caller's text; text after a NUL is not seen.
TEST_F(DialectConnectionTest, TailFollowsTheFirstStatement) {
  create();
  // The value for an INTEGER column makes the dialect rewrite the first statement. The tail must
  // still point to the right place in the original text, not in the longer rewritten one.
  const std::u16string text = u"INSERT INTO t (i) VALUES (2.0); SELECT 2; SELECT 3";
  sqlite3_stmt* statement = nullptr;
  const char16_t* tail = nullptr;
  ASSERT_EQ(connection_->prepareApplicationSql(text.c_str(), -1, &statement, &tail), SQLITE_OK);
  EXPECT_EQ(std::u16string(tail), u" SELECT 2; SELECT 3");
  sqlite3_finalize(statement);
  // The tail serves as input and output of one call, the usual way to walk through a script
  // statement by statement.
  ASSERT_EQ(connection_->prepareApplicationSql(tail, -1, &statement, &tail), SQLITE_OK);
  EXPECT_EQ(std::u16string(tail), u" SELECT 3");
  sqlite3_finalize(statement);
  const std::u16string cut = std::u16string(u"SELECT 1") + u'\0' + u"; PRAGMA x";
  // The length is in bytes, two for each UTF-16 unit, and covers the text behind the NUL as well.
  ASSERT_EQ(connection_->prepareApplicationSql(cut.c_str(), int(cut.size() * 2), &statement, &tail),
            SQLITE_OK);
  // The pointers are compared, not the text: the tail must be the NUL at index 8 of the caller's
  // buffer, right after the eight characters of the statement.
  EXPECT_EQ(tail, cut.c_str() + 8);
  sqlite3_finalize(statement);
}

TEST_F(DialectConnectionTest, TransactionStateCoversEveryDatabase) {
  EXPECT_FALSE(isAnyDatabaseInTransaction(nullptr));
  EXPECT_FALSE(isAnyDatabaseInTransaction(connection_.get()));
  // BEGIN alone starts no transaction in any database; the first access does. Creating a temporary
  // table writes to the temp database, so a check of main alone could miss it.
  ASSERT_EQ(sqlite3_exec(connection_->handle(), "BEGIN; CREATE TEMP TABLE x (a);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_TRUE(isAnyDatabaseInTransaction(connection_.get()));
  ASSERT_EQ(sqlite3_exec(connection_->handle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(isAnyDatabaseInTransaction(connection_.get()));
  // Without a connection the message is the one sqlite3_errmsg() gives for a null handle.
  EXPECT_EQ(getErrorMessageCopy(nullptr), "out of memory");
}

// The sqlite3 command line, an independent reader of the file, sees the
// stored forms: storage classes, Julian days and the schema with the
// written types in their marker comments.
TEST_F(DialectConnectionTest, TheCommandLineReadsTheStoredForms) {
  create();
  ASSERT_EQ(
      run("INSERT INTO t (id, b, d, s, x) VALUES (1, 'false', '2010-05-01 10:30:15.250', '0123', '<a/>')").rc,
      SQLITE_OK);
  // Closing first means that the tool reads a finished file and meets no lock.
  connection_.reset();
  const std::vector<std::string> rows = base::test::runToolLines(
      "sqlite3 " + path_ +
      " \"SELECT typeof(b), b, typeof(d), strftime('%H:%M:%f', d), typeof(s), s, typeof(x) "
      "FROM t; SELECT julianday('2010-05-01 10:30:15.250') = d FROM t;\" .schema");
  // The two queries give one line each and .schema follows, so the CREATE TABLE statement is in
  // the third line.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "integer|1|real|10:30:15.250|text|0123|text");
  EXPECT_EQ(rows[1], "1");
  // SQLite allows AUTOINCREMENT only on a column typed exactly INTEGER, so UINT cannot stay as the
  // type; the marker comment keeps the written name.
  EXPECT_NE(rows[2].find("id INTEGER /*declared UINT*/ PRIMARY KEY AUTOINCREMENT"), std::string::npos)
      << rows[2];
  EXPECT_NE(rows[2].find("d REAL /*declared DATE*/"), std::string::npos) << rows[2];
  EXPECT_NE(rows[2].find("s TEXT /*declared STRING*/"), std::string::npos) << rows[2];
  EXPECT_NE(rows[2].find("x BLOB /*declared XML*/"), std::string::npos) << rows[2];
  // BOOLEAN stays as written and gets no marker, unlike the types that were replaced.
  EXPECT_NE(rows[2].find("b BOOLEAN,"), std::string::npos) << rows[2];
}

// Statements the dialect leaves alone compile to the stock engine's program;
// the rewritten ones to the program of the text with the conversion written
// out. Both connections hold the same schema.
TEST_F(DialectConnectionTest, ProgramsMatchTheStockEngineButForTheIntendedChanges) {
  const char* schema =
      "CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT, data BLOB, day REAL /*declared DATE*/, n INTEGER);"
      "CREATE INDEX p_name ON p (name);";
  // The schema goes in through the plain handle, so nobody rewrites it. That is why the DATE
  // column already carries its marker comment, from which the dialect learns the type.
  ASSERT_EQ(sqlite3_exec(connection_->handle(), schema, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3* stock = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &stock), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(stock, schema, nullptr, nullptr, nullptr), SQLITE_OK);
  // The stock connection needs a function of this name for the written-out forms to compile.
  // EXPLAIN does not run the program, so the body hardly matters, but the name, the argument count
  // and the deterministic flag do: they influence the compiled program.
  sqlite3_create_function(
      stock, kAffinityFunctionName, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
      [](sqlite3_context* context, int, sqlite3_value** values) { sqlite3_result_value(context, values[1]); },
      nullptr, nullptr);
  // In the written-out forms only values for the INTEGER and DATE columns are wrapped, 'd' for the
  // first and 'f' for the second; values for TEXT columns stay bare. WHERE clauses are untouched,
  // even where they compare such a column.
  const struct {
    const char* statement;
    const char* stockForm;  // null: the statement itself
  } corpus[] = {
      {"SELECT id, name FROM p WHERE name LIKE 'a%' ORDER BY id DESC LIMIT 3", nullptr},
      {"SELECT count(*), max(n) FROM p GROUP BY name HAVING count(*) > 1", nullptr},
      {"WITH q(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM q WHERE x < 5) SELECT x FROM q", nullptr},
      {"SELECT name, row_number() OVER (ORDER BY id) FROM p", nullptr},
      {"SELECT a.id FROM p AS a JOIN p AS b ON a.id = b.n WHERE b.name IS NOT NULL", nullptr},
      {"DELETE FROM p WHERE id IN (SELECT n FROM p WHERE name = ?1)", nullptr},
      {"INSERT INTO p (name, data) VALUES (?1, x'00ff')", nullptr},
      {"INSERT INTO p (name) SELECT name FROM p", nullptr},
      {"CREATE VIEW v AS SELECT id FROM p", nullptr},
      {"CREATE TRIGGER tr AFTER INSERT ON p BEGIN UPDATE p SET n = 1 WHERE id = new.id; END", nullptr},
      {"SELECT * FROM p WHERE id = ?1 -- a comment", nullptr},
      {"INSERT INTO p (day, n) VALUES ('2010-05-01', ?2) RETURNING id",
       "INSERT INTO p (day, n) VALUES (plumo_affinity('f', '2010-05-01'), plumo_affinity('d', ?2)) RETURNING "
       "id"},
      {"UPDATE p SET n = n + 1, name = 'x' WHERE id = 1",
       "UPDATE p SET n = plumo_affinity('d', n + 1), name = 'x' WHERE id = 1"},
      {"INSERT INTO p (id, n) VALUES (1, 2) ON CONFLICT (id) DO UPDATE SET n = excluded.n WHERE n IS "
       "DISTINCT FROM 3",
       "INSERT INTO p (id, n) VALUES (plumo_affinity('d', 1), plumo_affinity('d', 2)) ON CONFLICT (id) DO "
       "UPDATE SET "
       "n = plumo_affinity('d', excluded.n) WHERE n IS DISTINCT FROM 3"},
  };
  auto program = [](sqlite3* db, const std::u16string& explain, DialectConnection* dialect) {
    sqlite3_stmt* statement = nullptr;
    // With a dialect the text takes the application path, otherwise SQLite's own UTF-16 entry;
    // everything after that is the same for both sides.
    const int rc = dialect != nullptr
                       ? dialect->prepareApplicationSql(explain.c_str(), -1, &statement, nullptr)
                       : sqlite3_prepare16_v2(db, explain.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) return std::string("error: ") + sqlite3_errmsg(db);
    std::string listing;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      // Column 0 is the instruction's address, which the order of the lines already shows. The
      // others hold the opcode, its five operands and the comment.
      for (int column = 1; column <= 7; ++column) {
        const unsigned char* text = sqlite3_column_text(statement, column);
        // A null column gets a placeholder, so a missing value cannot be confused with an empty
        // one.
        listing += text != nullptr ? reinterpret_cast<const char*>(text) : "-";
        listing += ' ';
      }
      listing += '\n';
    }
    sqlite3_finalize(statement);
    return listing;
  };
  for (const auto& entry : corpus) {
    SCOPED_TRACE(entry.statement);
    // EXPLAIN only lists the program, so the views, triggers and changes in the corpus are never
    // made and both schemas stay alike from entry to entry.
    const std::string ours =
        program(connection_->handle(), u16(std::string("EXPLAIN ") + entry.statement), connection_.get());
    const std::string theirs = program(
        stock, u16(std::string("EXPLAIN ") + (entry.stockForm ? entry.stockForm : entry.statement)), nullptr);
    // Two statements that fail with the same message would compare as equal, so an error on the
    // dialect's side has to be ruled out separately.
    EXPECT_EQ(ours.substr(0, 6) == "error:", false) << ours;
    EXPECT_EQ(ours, theirs);
  }
  sqlite3_close(stock);
}

}  // namespace
}  // namespace services::sql
