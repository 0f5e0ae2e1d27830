// The schema query and the column details on a fixture file made through
// the dialect, read back by the sqlite3 command line (.schema and PRAGMA
// table_info): which objects each filter lists, names quoted in the query,
// the not-found details, and the columns' types as written, collations,
// key, null and auto-increment flags; the full-column-names setting is on
// again afterwards.
#include "services/sql/SqlSchemaQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "services/sql/DialectConnection.h"

namespace services::sql {
namespace {

std::string shellWord(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The fixture: two tables (one with a blank and a double quote in its
// name, AUTOINCREMENT, COLLATE NOCASE and NOT NULL; one with an INT key),
// one view, one index and no trigger; the AUTOINCREMENT makes the engine's
// sqlite_sequence table. The first statement is one literal over two lines.
constexpr const char16_t* kFixture[] = {
    (u"CREATE TABLE \"a b\"\"c\" (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE NOT NULL, "
     u"born DATE)"),
    u"CREATE TABLE plain (k INT PRIMARY KEY, v)",
    u"CREATE VIEW v AS SELECT k, v FROM plain",
    u"CREATE INDEX plain_v ON plain (v)",
};

class SqlSchemaQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = base::test::scratchPath(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
    unlink(path_.c_str());
    int rc = 0;
    connection_ = DialectConnection::open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, &rc);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  void TearDown() override {
    connection_.reset();
    unlink(path_.c_str());
  }
  void script(const char16_t* sql) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(connection_->prepareApplicationSql(sql, -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
  }
  void makeFixture() {
    for (const char16_t* each : kFixture) script(each);
    script(u"INSERT INTO \"a b\"\"c\" (name) VALUES ('x')");
  }
  // Each row of the query as "type name tbl_name", and its sql.
  struct Row {
    std::string type, name, table, sql;
  };
  std::vector<Row> query(const SqlSchemaFilter& filter) {
    std::vector<Row> rows;
    sqlite3_stmt* statement = nullptr;
    const std::string text = schemaQueryText(filter);
    EXPECT_EQ(sqlite3_prepare_v2(connection_->handle(), text.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << text;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      auto column = [&](int i) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        return std::string(value ? value : "");
      };
      rows.push_back({column(3), column(0), column(2), column(1)});
    }
    sqlite3_finalize(statement);
    return rows;
  }
  std::vector<std::string> names(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& row : rows) out.push_back(row.type + " " + row.name);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> commandLine(const std::string& sql) {
    return base::test::runToolLines("sqlite3 " + shellWord(path_) + " " + shellWord(sql));
  }
  std::string path_;
  std::unique_ptr<DialectConnection> connection_;
};

// The unfiltered listing is every object the command line reads from the
// file's schema table but the engine's sqlite_sequence, each with its text.
TEST_F(SqlSchemaQueryTest, TheUnfilteredListingIsTheFilesSchemaButTheEnginesTables) {
  makeFixture();
  std::set<std::string> listed;
  for (const Row& row : query({std::nullopt, std::nullopt, "main"}))
    listed.insert(row.type + " " + row.name + " " + row.table + " " + row.sql);
  EXPECT_EQ(listed.size(), 4u);
  connection_.reset();
  const std::vector<std::string> printed =
      commandLine("select type || ' ' || name || ' ' || tbl_name || ' ' || sql from sqlite_schema");
  std::set<std::string> others;
  for (const std::string& line : printed)
    if (!listed.count(line)) others.insert(line);
  EXPECT_EQ(others, (std::set<std::string>{"table sqlite_sequence sqlite_sequence CREATE TABLE "
                                           "sqlite_sequence(name,seq)"}));
  EXPECT_EQ(printed.size(), listed.size() + 1);
}

TEST_F(SqlSchemaQueryTest, FiltersByNameAndKind) {
  makeFixture();
  script(u"CREATE TABLE mysqliteX (a)");
  script(u"CREATE TEMP TABLE scratch (a)");
  const struct {
    std::optional<std::string> name, kind;
    std::string database;
    std::vector<std::string> listed;
  } cases[] = {
      {"plain", std::nullopt, "main", {"index plain_v", "table plain"}},
      {"plain", "table", "main", {"table plain"}},
      {"plain", "index", "main", {"index plain_v"}},
      {"v", "table", "main", {}},
      {std::nullopt, "view", "main", {"view v"}},
      {std::nullopt, "trigger", "main", {}},
      {"a b\"c", std::nullopt, "main", {"table a b\"c"}},
      // '_' is a wildcard of LIKE: the filter of the engine's objects hides
      // this user table as well, unless it is named.
      {std::nullopt, "table", "main", {"table a b\"c", "table plain"}},
      {"mysqliteX", "table", "main", {"table mysqliteX"}},
      {"sqlite_sequence", std::nullopt, "main", {}},
      {"it's", std::nullopt, "main", {}},
      {std::nullopt, std::nullopt, "temp", {"table scratch"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(schemaQueryText({each.name, each.kind, each.database}));
    EXPECT_EQ(names(query({each.name, each.kind, each.database})), each.listed);
  }
}

TEST_F(SqlSchemaQueryTest, NamesEnterTheQueryQuoted) {
  EXPECT_EQ(
      schemaQueryText({"it's", "table", "main"}),
      "select name, sql, tbl_name, type from \"main\".sqlite_master where (name = 'it''s' or (tbl_name = "
      "'it''s' and name not like '%sqlite_%')) and type = 'table';");
  EXPECT_EQ(
      schemaQueryText({std::nullopt, std::nullopt, "temp"}),
      "select name, sql, tbl_name, type from sqlite_temp_master where tbl_name not like '%sqlite_%' and "
      "name not like '%sqlite_%';");
  EXPECT_EQ(schemaQueryText({std::nullopt, "view", "x\"y"}).substr(0, 48),
            "select name, sql, tbl_name, type from \"x\"\"y\".sql");
}

TEST_F(SqlSchemaQueryTest, NotFoundDetailsByFilter) {
  const struct {
    SqlSchemaFilter filter;
    int32_t detail;
    const char* message;
    std::vector<std::string> arguments;
  } cases[] = {
      {{"t", "table", "main"},
       1007,
       "The schema object with name 't' of type 'table' in database 'main' was not found.",
       {"t", "table", "main"}},
      {{"t", std::nullopt, "main"},
       1008,
       "The schema object with name 't' in database 'main' was not found.",
       {"t", "main"}},
      {{std::nullopt, "view", "x"},
       1009,
       "No schema objects with type 'view' in database 'x' were found.",
       {"view", "x"}},
      {{std::nullopt, std::nullopt, "main"},
       1010,
       "No schema objects in database 'main' were found.",
       {"main"}},
  };
  for (const auto& each : cases) {
    const SqlOperationOutcome outcome = schemaNotFoundOutcome(each.filter);
    EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
    EXPECT_EQ(outcome.detailId, each.detail);
    EXPECT_EQ(outcome.message.value_or(""), each.message);
    EXPECT_EQ(outcome.arguments.value_or(std::vector<std::string>{}), each.arguments);
  }
}

// Names, null and key flags against PRAGMA table_info; types as the
// script wrote them (INT, not the stored key type); a view's columns
// without types, nullable and not keys.
TEST_F(SqlSchemaQueryTest, ColumnsAgreeWithTableInfo) {
  makeFixture();
  sqlite3_exec(connection_->handle(), "PRAGMA full_column_names = 1", nullptr, nullptr, nullptr);
  const std::vector<SqlSchemaColumn> quoted = readSchemaColumns(connection_.get(), "main", "a b\"c", false);
  const std::vector<SqlSchemaColumn> plain = readSchemaColumns(connection_.get(), "main", "plain", false);
  const std::vector<SqlSchemaColumn> view = readSchemaColumns(connection_.get(), "main", "v", true);
  int fullNames = -1;
  sqlite3_exec(
      connection_->handle(), "PRAGMA full_column_names",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::stoi(values[0]);
        return 0;
      },
      &fullNames, nullptr);
  EXPECT_EQ(fullNames, 1) << "the setting is restored";
  connection_.reset();

  for (const auto& [table, columns] : {std::pair{"a b\"\"c", &quoted}, std::pair{"plain", &plain}}) {
    const std::vector<std::string> info = commandLine("PRAGMA table_info(\"" + std::string(table) + "\")");
    ASSERT_EQ(info.size(), columns->size()) << table;
    for (size_t i = 0; i < info.size(); ++i) {
      // cid|name|type|notnull|dflt_value|pk
      std::vector<std::string> fields;
      size_t start = 0;
      for (size_t bar = info[i].find('|'); bar != std::string::npos; bar = info[i].find('|', start)) {
        fields.push_back(info[i].substr(start, bar - start));
        start = bar + 1;
      }
      fields.push_back(info[i].substr(start));
      ASSERT_EQ(fields.size(), 6u) << info[i];
      const SqlSchemaColumn& column = (*columns)[i];
      EXPECT_EQ(column.name, fields[1]);
      EXPECT_EQ(column.allowNull, fields[3] == "0") << column.name;
      EXPECT_EQ(column.primaryKey, fields[5] != "0") << column.name;
    }
  }
  const auto typeAndFlags = [](const std::vector<SqlSchemaColumn>& columns) {
    std::vector<std::string> out;
    for (const SqlSchemaColumn& each : columns)
      out.push_back(each.name + ":" + each.dataType.value_or("(none)") + ":" + each.collation + ":" +
                    (each.primaryKey ? "k" : "") + (each.allowNull ? "n" : "") +
                    (each.autoIncrement ? "a" : ""));
    return out;
  };
  EXPECT_EQ(typeAndFlags(quoted),
            (std::vector<std::string>{"id:INTEGER:binary:kna", "name:TEXT:noCase:", "born:DATE:binary:n"}));
  EXPECT_EQ(typeAndFlags(plain), (std::vector<std::string>{"k:INT:binary:kn", "v::binary:n"}));
  EXPECT_EQ(typeAndFlags(view), (std::vector<std::string>{"k:(none):binary:n", "v:(none):binary:n"}));
}

TEST_F(SqlSchemaQueryTest, AnUnreadableTableGivesNoColumns) {
  EXPECT_TRUE(readSchemaColumns(connection_.get(), "main", "missing", false).empty());
  EXPECT_TRUE(readSchemaColumns(nullptr, "main", "missing", false).empty());
}

}  // namespace
}  // namespace services::sql
