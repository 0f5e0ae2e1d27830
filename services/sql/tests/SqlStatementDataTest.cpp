// A script statement's plain data on a stock engine connection: column
// names made member names, copied rows against the engine's own reading
// (estimated sizes included), the parameter checks' message separators
// for several names, the names' indexes kept for later binds, and the
// statement kind the authorizer notes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/sql/DialectConnection.h"
#include "services/sql/SqlParameters.h"
#include "services/sql/SqlResultRows.h"

namespace services::sql {
namespace {

// Runs script SQL on a fresh in-memory database for each test and checks the plain data taken from
// the statement: member names, copied rows, parameter bindings and the statement kind. The fixture
// owns one connection and at most one statement, and prepare replaces that statement, so results
// tied to the former one end there. A test prepares first, then binds or steps, then compares.
class SqlStatementDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int rc = 0;
    connection_ =
        DialectConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, &rc);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  void TearDown() override {
    // The statement goes before its connection, which it must not outlive; finalizing null does
    // nothing, so a test that never prepared passes through here too.
    sqlite3_finalize(statement_);
    connection_.reset();
  }
  int prepare(const char16_t* sql, int32_t* kind = nullptr) {
    sqlite3_finalize(statement_);
    // The finalized pointer is cleared at once, so a prepare that fails without setting it cannot
    // lead to a second finalize in TearDown.
    statement_ = nullptr;
    return connection_->prepareApplicationSql(sql, -1, &statement_, nullptr, kind);
  }
  std::unique_ptr<DialectConnection> connection_;
  sqlite3_stmt* statement_ = nullptr;
};

TEST_F(SqlStatementDataTest, ColumnNamesBecomeMemberNames) {
  ASSERT_EQ(prepare(u"select 1 as \"t.c\", 2 as \"a.b.c\", 3 as plain"), SQLITE_OK);
  // With false every dot becomes an underscore; with true, below, the text up to the first dot
  // goes and later dots stay, so a.b.c gives b.c.
  const SQLColumnNameList joined = SQLColumnNameList::fromStatement(connection_.get(), statement_, false);
  EXPECT_EQ(joined.names, (std::vector<std::string>{"t_c", "a_b_c", "plain"}));
  const SQLColumnNameList shortened = SQLColumnNameList::fromStatement(connection_.get(), statement_, true);
  EXPECT_EQ(shortened.names, (std::vector<std::string>{"c", "b.c", "plain"}));
  // Affinities are character codes kept as integers; these columns are literals and not table
  // columns, and all give 'b'.
  EXPECT_EQ(joined.affinities, (std::vector<int32_t>{'b', 'b', 'b'}));
}

// The copy reads as the statement did while on the row, and keeps reading
// so after the statement has moved on.
TEST_F(SqlStatementDataTest, CopiedRowsOutliveTheStep) {
  ASSERT_EQ(prepare(u"select 9007199254740993, 1.5, 'h\u00e9', x'00ff', null, ''"), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement_), SQLITE_ROW);
  const SQLColumnNameList columns = SQLColumnNameList::fromStatement(connection_.get(), statement_, false);
  // The size checked below comes to 74: 48 for six columns, 16 for two numbers, 6 for the
  // two-letter text, 2 for the blob and 2 for the empty text's terminator. The null adds nothing
  // beyond its column.
  const RowRecord copy = RowRecord::copyOf(statement_, columns);
  EXPECT_EQ(copy.storageClasses, (std::vector<int32_t>{SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB,
                                                       SQLITE_NULL, SQLITE_TEXT}));
  // 8 a column; 8 a number; the text's UTF-16 bytes with the terminator;
  // the blob's bytes.
  EXPECT_EQ(copy.estimatedBytes, 6u * 8 + 8 + 8 + (2 * 2 + 2) + 2 + (0 + 2));
  // Stepping on ends the row and with it the engine's own column pointers, so the checks after
  // this read only what was copied.
  ASSERT_EQ(sqlite3_step(statement_), SQLITE_DONE);
  // The selected integer is 2^53 + 1, which a double cannot hold; it rounds to 2^53.
  EXPECT_EQ(copy.number(0), 9007199254740992.0) << "integers travel as doubles";
  EXPECT_EQ(copy.number(1), 1.5);
  EXPECT_EQ(copy.text(2), u"h\u00e9");
  const auto [bytes, count] = copy.blob(3);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(bytes[1], 0xff);
  EXPECT_EQ(copy.storageClass(4), SQLITE_NULL);
  // An empty text stays a text: its storage class above is SQLITE_TEXT, unlike the null before it.
  EXPECT_EQ(copy.text(5), u"");
}

TEST_F(SqlStatementDataTest, ParameterChecksNameEveryParameter) {
  ASSERT_EQ(prepare(u"select :a, :b, :c"), SQLITE_OK);
  std::optional<SqlParameterList> none;
  SqlOperationOutcome outcome;
  bindSqlParameters(connection_.get(), statement_, none, true, outcome);
  EXPECT_EQ(outcome.detailId, 1004);
  EXPECT_EQ(*outcome.message,
            "Mismatch in parameter count. Found 3 in SQL specified and 0 value(s) set in parameters "
            "property.\nExpecting values for ':a', ':b' and ':c'");
  EXPECT_EQ(*outcome.arguments, (std::vector<std::string>{"3", "0", ":a", ":b", ":c"}));
  // Three entries match the statement's three parameters, so the count check passes and the name
  // check is reached. :a is known, which leaves :x and :y for the message.
  std::optional<SqlParameterList> wrong{SqlParameterList(3)};
  const char16_t* names[] = {u":a", u":x", u":y"};
  for (size_t i = 0; i < 3; ++i) (*wrong)[i].name = std::u16string(names[i]);
  bindSqlParameters(connection_.get(), statement_, wrong, true, outcome);
  EXPECT_EQ(outcome.detailId, 1003);
  EXPECT_EQ(*outcome.message,
            "':x' and ':y' parameter name(s) found in parameters property but not in the SQL specified.");
  EXPECT_FALSE(wrong.has_value()) << "the list goes on every path";
}

// Names resolved once for a statement serve its later binds; an unknown
// name is never taken as known, and a cleared record resolves anew.
TEST_F(SqlStatementDataTest, KnownParameterIndexesServeLaterBinds) {
  const auto textEntry = [](const char16_t* name, const char16_t* value) {
    SqlParameter entry;
    entry.name = std::u16string(name);
    entry.kind = SqlParameterKind::Text;
    entry.value = std::u16string(value);
    return entry;
  };
  // Gives both columns joined by a comma, or a word for the failure, so one comparison covers
  // either result. The list is taken by value because the bind empties the optional that holds it.
  const auto bindAndRead = [&](SqlParameterList list, SqlParameterIndexes& known) {
    std::optional<SqlParameterList> parameters{std::move(list)};
    SqlOperationOutcome outcome;
    // The engine refuses to bind to a statement that was stepped and not reset, as it is from the
    // second call on.
    sqlite3_reset(statement_);
    bindSqlParameters(connection_.get(), statement_, parameters, true, outcome, &known);
    if (outcome.failed()) return "failed " + std::to_string(outcome.detailId);
    if (sqlite3_step(statement_) != SQLITE_ROW) return std::string("no row");
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement_, 0))) + "," +
           reinterpret_cast<const char*>(sqlite3_column_text(statement_, 1));
  };
  SqlParameterIndexes known;
  ASSERT_EQ(prepare(u"select :b, :a"), SQLITE_OK);
  // The list has :a first but the statement has :b first, so "2,1" shows that values go by name
  // and not by position.
  EXPECT_EQ(bindAndRead({textEntry(u":a", u"1"), textEntry(u":b", u"2")}, known), "2,1");
  // Parameter indexes start at 1, which leaves 0 free to mean an unknown name.
  EXPECT_EQ(known.find(u":a"), 2);
  EXPECT_EQ(known.find(u":b"), 1);
  EXPECT_EQ(bindAndRead({textEntry(u":b", u"3"), textEntry(u":a", u"4")}, known), "3,4");
  EXPECT_EQ(bindAndRead({textEntry(u":a", u"5"), textEntry(u":x", u"6")}, known), "failed 1003");
  EXPECT_EQ(known.find(u":x"), 0) << "an unknown name is not kept";
  ASSERT_EQ(prepare(u"select :a, :b"), SQLITE_OK);
  // The new statement numbers the names the other way round. The kept indexes, 2 for :a and 1 for
  // :b, would give "8,7", so the record is cleared whenever the statement changes.
  known.clear();
  EXPECT_EQ(bindAndRead({textEntry(u":a", u"7"), textEntry(u":b", u"8")}, known), "7,8");
}

TEST_F(SqlStatementDataTest, TheAuthorizerNotesTheStatementKind) {
  ASSERT_EQ(sqlite3_exec(connection_->handle(), "create table t (v integer)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  const struct {
    const char16_t* sql;
    int32_t kind;
  } cases[] = {{u"insert into t values (1)", SQLITE_INSERT},
               {u"update t set v = 2", SQLITE_UPDATE},
               {u"delete from t", SQLITE_DELETE},
               {u"select v from t", SQLITE_SELECT},
               {u"create table u (w)", -1}};
  for (const auto& each : cases) {
    int32_t kind = -1;
    // The statements are prepared and never stepped: the authorizer runs while the engine
    // compiles, so the kind is known before anything executes.
    ASSERT_EQ(prepare(each.sql, &kind), SQLITE_OK);
    EXPECT_EQ(kind, each.kind);
  }
}

}  // namespace
}  // namespace services::sql
