// The connection operations' engine work: the open's argument checks, the
// settings of created files read back by the sqlite3 command line, keys on
// clear and keyed files (the clear file's bytes compared before and after),
// attached files and their names, the single-statement rule of the fixed
// statements, the close's transaction rule by movie version and re-keying,
// and the keys in no line of the engine's log (hooked as the binary starts)
// and no error text.
#include "services/sql/SqlDatabaseFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "services/sql/CodecVfs.h"
#include "services/sql/DialectConnection.h"
#include "services/sql/SqlConnectionStatements.h"

namespace services::sql {
namespace {

using Bytes = std::vector<uint8_t>;

// The engine's log, hooked as this binary starts (the engine takes the hook
// only before it initializes): every line, from any thread.
std::mutex& engineLogLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& engineLogLines() {
  static std::vector<std::string> lines;
  return lines;
}
void recordEngineLog(void*, int code, const char* message) {
  const std::lock_guard<std::mutex> hold(engineLogLock());
  engineLogLines().push_back(std::to_string(code) + " " + (message ? message : ""));
}
// The engine's configuration is variadic: the hook goes as a plain function pointer.
const int kEngineLogHooked = sqlite3_config(SQLITE_CONFIG_LOG, &recordEngineLog, static_cast<void*>(nullptr));

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes readFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> commandLine(const std::string& path, const std::string& sql) {
  return base::test::runToolLines("sqlite3 " + shellQuoted(path) + " " + shellQuoted(sql));
}

struct OpenArgumentCase {
  std::u16string_view mode;
  int32_t pageSize;
  int32_t error;
};

TEST(SqlOpenArguments, ModeAndPageSizeChecks) {
  const OpenArgumentCase cases[] = {
      {u"read", 4096, 3139},    {u"read", 1024, 0},      {u"create", 4096, 0}, {u"create", 1020, 3139},
      {u"create", 65536, 3139}, {u"create", 512, 0},     {u"update", 1000, 0}, {u"create", 32768, 0},
      {u"create", 504, 3139},   {u"CREATE", 1024, 3114}, {u"", 1024, 3114},    {u"Read", 4096, 3114},
  };
  for (const OpenArgumentCase& c : cases)
    EXPECT_EQ(checkSqlOpenArguments(c.mode, c.pageSize), c.error)
        << std::string(c.mode.begin(), c.mode.end()) << " " << c.pageSize;
  EXPECT_EQ(sqlOpenFlagsForMode(u"create"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_EQ(sqlOpenFlagsForMode(u"read"), SQLITE_OPEN_READONLY);
  EXPECT_EQ(sqlOpenFlagsForMode(u"update"), SQLITE_OPEN_READWRITE);
  EXPECT_EQ(createdPageSize(1000), 1024);
  EXPECT_EQ(createdPageSize(8192), 8192);
  EXPECT_EQ(sqlDatabaseUri(":memory:"), ":memory:");
  EXPECT_EQ(sqlDatabaseUri("/a b/c?d#e%f.db"), "file:/a%20b/c%3Fd%23e%25f.db");
}

TEST(SqlConnectionStatementTexts, NamesAreQuotedIdentifiers) {
  EXPECT_EQ(quoteSqlIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(detachStatementText("x\"; DROP TABLE t; --"), "DETACH DATABASE \"x\"\"; DROP TABLE t; --\";");
  const std::string name = "t2";
  EXPECT_EQ(analyzeStatementText(nullptr), "analyze;");
  EXPECT_EQ(analyzeStatementText(&name), "ANALYZE \"t2\";");
}

class SqlDatabaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vfs_->valid());
    path_ = base::test::scratchPath(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
    removeFiles(path_);
    removeFiles(otherPath());
  }
  void TearDown() override {
    connection_.reset();
    removeFiles(path_);
    removeFiles(otherPath());
  }
  static void removeFiles(const std::string& path) {
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
  }
  std::string otherPath() const { return path_ + ".other"; }

  bool fileExists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

  SqlOperationOutcome open(std::string_view key = {}, int32_t pageSize = 1024, bool autoCompact = false,
                           std::u16string_view mode = u"create") {
    connection_.reset();
    SqlOpenRequest request;
    request.path = path_;
    request.fileExisted = fileExists(path_);
    const Bytes keyBytes = bytesOf(key);
    request.key = keyBytes;
    request.autoCompact = autoCompact;
    request.openFlags = sqlOpenFlagsForMode(mode);
    request.pageSize = pageSize;
    SqlOperationOutcome outcome;
    connection_ = openSqlDatabase(vfs_, request, outcome);
    EXPECT_EQ(connection_ == nullptr, outcome.failed());
    return outcome;
  }
  SqlOperationOutcome run(const std::string& text) {
    return runConnectionStatement(connection_.get(), text, true);
  }
  int64_t count(const std::string& table) {
    sqlite3_stmt* statement = nullptr;
    int64_t rows = -1;
    const std::string text = "SELECT count(*) FROM " + table;
    if (sqlite3_prepare_v2(connection_->handle(), text.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      rows = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return rows;
  }

  std::shared_ptr<CodecVfs> vfs_ = std::make_shared<CodecVfs>();
  std::string path_;
  std::unique_ptr<DialectConnection> connection_;
};

// A created file with a table, as the sqlite3 command line reads it: the
// user version, UTF-16 in the machine's byte order, the page size asked for (a size that
// is no power of two gives 1024) and full auto-vacuum.
TEST_F(SqlDatabaseFileTest, CreatedFilesCarryTheSettings) {
  const struct {
    int32_t requested;
    const char* stored;
    bool autoCompact;
  } cases[] = {{4096, "4096", true}, {1000, "1024", false}, {1024, "1024", false}, {512, "512", true}};
  for (const auto& c : cases) {
    removeFiles(path_);
    ASSERT_FALSE(open({}, c.requested, c.autoCompact).failed());
    EXPECT_EQ(connection_->compatibilityValue(), kCreatedUserVersion);
    ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
    connection_.reset();
    EXPECT_EQ(
        commandLine(path_, "PRAGMA user_version; PRAGMA encoding; PRAGMA page_size; PRAGMA auto_vacuum;"),
        (std::vector<std::string>{"200000", "UTF-16le", c.stored, c.autoCompact ? "1" : "0"}))
        << c.requested;
  }
}

TEST_F(SqlDatabaseFileTest, AnOtherProgramsFileKeepsItsVersionAndTheOldDialect) {
  commandLine(path_, "CREATE TABLE t (a); PRAGMA user_version = 7;");
  ASSERT_FALSE(open({}, 4096).failed());
  EXPECT_EQ(connection_->compatibilityValue(), 7);
  connection_.reset();
  EXPECT_EQ(commandLine(path_, "PRAGMA user_version; PRAGMA encoding; PRAGMA page_size;"),
            (std::vector<std::string>{"7", "UTF-8", "4096"}));
  EXPECT_EQ(commandLine(path_, "PRAGMA user_version = 0;").size(), 0u);
  ASSERT_FALSE(open({}, 1024, false, u"read").failed());
  EXPECT_EQ(connection_->compatibilityValue(), 0);
}

TEST_F(SqlDatabaseFileTest, KeysOnClearAndKeyedFiles) {
  commandLine(path_, "CREATE TABLE t (a); INSERT INTO t VALUES (1);");
  const Bytes before = readFileBytes(path_);
  SqlOperationOutcome outcome = open("sixteen byte key");
  EXPECT_EQ(outcome.resultCode, SQLITE_CANTOPEN);
  EXPECT_EQ(outcome.detailId, 1011);
  EXPECT_EQ(outcome.message, "An encryption key cannot be specified when the database is not encrypted.");
  EXPECT_EQ(readFileBytes(path_), before);

  removeFiles(path_);
  ASSERT_FALSE(open("sixteen byte key").failed());
  ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
  connection_.reset();
  EXPECT_EQ(open("another key 16 b").resultCode, SQLITE_NOTADB);
  EXPECT_EQ(open().resultCode, SQLITE_NOTADB);
  ASSERT_FALSE(open("sixteen byte key").failed());
  EXPECT_EQ(count("t"), 0);
}

TEST_F(SqlDatabaseFileTest, AFileThatCannotBeOpenedReportsConnectionClosed) {
  path_ = ::testing::TempDir() + "no-such-folder-" + std::to_string(getpid()) + "/x.db";
  const SqlOperationOutcome outcome = open();
  EXPECT_EQ(outcome.resultCode, SQLITE_CANTOPEN);
  EXPECT_EQ(outcome.detailId, 1001);
  EXPECT_EQ(outcome.message, "Connection closed.");
}

TEST_F(SqlDatabaseFileTest, AttachStampsNewFilesOnlyAndTakesANameAsData) {
  ASSERT_FALSE(open().failed());
  ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
  // A name that would end the statement and start another attaches one
  // database under exactly that name, and nothing else runs.
  const std::string name = "x\"; DROP TABLE t; --';";
  SqlOperationOutcome outcome = attachSqlDatabase(connection_.get(), *vfs_, otherPath(), name, false, {});
  ASSERT_FALSE(outcome.failed()) << outcome.resultCode;
  EXPECT_EQ(count("t"), 0);
  EXPECT_EQ(count("pragma_database_list"), 2);
  EXPECT_EQ(count(quoteSqlIdentifier(name) + ".sqlite_master"), 0);
  ASSERT_FALSE(run(detachStatementText(name)).failed());
  EXPECT_EQ(count("pragma_database_list"), 1);
  EXPECT_EQ(commandLine(otherPath(), "PRAGMA user_version;"), std::vector<std::string>{"200000"});

  commandLine(otherPath(), "PRAGMA user_version = 5;");
  ASSERT_FALSE(attachSqlDatabase(connection_.get(), *vfs_, otherPath(), "other", true, {}).failed());
  ASSERT_FALSE(run(detachStatementText("other")).failed());
  EXPECT_EQ(commandLine(otherPath(), "PRAGMA user_version;"), std::vector<std::string>{"5"});

  outcome = attachSqlDatabase(nullptr, *vfs_, otherPath(), "other", true, {});
  EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
  EXPECT_EQ(outcome.detailId, 1002);
  // A second attach under one name is the engine's generic error, with its
  // message (the attach operation reports it as "cannot open").
  ASSERT_FALSE(attachSqlDatabase(connection_.get(), *vfs_, otherPath(), "other", true, {}).failed());
  outcome = attachSqlDatabase(connection_.get(), *vfs_, otherPath(), "other", true, {});
  EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
  EXPECT_EQ(outcome.message, "database other is already in use");
}

TEST_F(SqlDatabaseFileTest, KeyedAttachEncryptsTheNewFile) {
  ASSERT_FALSE(open().failed());
  ASSERT_FALSE(
      attachSqlDatabase(connection_.get(), *vfs_, otherPath(), "other", false, bytesOf("sixteen byte key"))
          .failed());
  ASSERT_FALSE(run("CREATE TABLE other.t (a);").failed());
  connection_.reset();
  EXPECT_FALSE(isClearDatabaseFile(otherPath()));
  EXPECT_TRUE(isClearDatabaseFile(path_));
}

TEST_F(SqlDatabaseFileTest, FixedStatementsRunOneStatementOnly) {
  ASSERT_FALSE(open().failed());
  ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
  SqlOperationOutcome outcome = run("begin immediate ; drop table t");
  EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
  EXPECT_FALSE(isAnyDatabaseInTransaction(connection_.get()));
  EXPECT_EQ(count("t"), 0);
  EXPECT_FALSE(run("begin immediate ; -- a comment\n ;").failed());
  EXPECT_TRUE(isAnyDatabaseInTransaction(connection_.get()));
  EXPECT_FALSE(run("savepoint \"sp\"\"1\";").failed());
  EXPECT_FALSE(run("release savepoint \"sp\"\"1\";").failed());
  EXPECT_FALSE(run("commit;").failed());
  outcome = run("commit;");
  EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
  EXPECT_NE(outcome.detailId, -1);
  EXPECT_TRUE(outcome.message.has_value());
  // Without details (the compact) the same failure keeps its id only.
  const SqlOperationOutcome bare = runConnectionStatement(connection_.get(), "commit;", false);
  EXPECT_EQ(bare.detailId, outcome.detailId);
  EXPECT_FALSE(bare.message.has_value());
  EXPECT_FALSE(bare.arguments.has_value());
  EXPECT_FALSE(run(analyzeStatementText(nullptr)).failed());
  EXPECT_FALSE(runConnectionStatement(connection_.get(), "vacuum;", false).failed());
}

// The close commits an open transaction for content before version 10 and
// rolls it back for newer content; a commit made after the close finds no
// database.
TEST_F(SqlDatabaseFileTest, CloseEndsATransactionByMovieVersion) {
  const struct {
    int32_t version;
    const char* rows;
  } cases[] = {{9, "1"}, {10, "0"}};
  for (const auto& c : cases) {
    removeFiles(path_);
    ASSERT_FALSE(open().failed());
    ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
    ASSERT_FALSE(run("begin;").failed());
    ASSERT_FALSE(run("INSERT INTO t VALUES (1);").failed());
    EXPECT_FALSE(closeSqlDatabase(std::move(connection_), c.version).failed());
    EXPECT_EQ(commandLine(path_, "SELECT count(*) FROM t;"), std::vector<std::string>{c.rows}) << c.version;
  }
  const SqlOperationOutcome outcome = runConnectionStatement(nullptr, "commit;", true);
  EXPECT_EQ(outcome.resultCode, SQLITE_ERROR);
  EXPECT_EQ(outcome.detailId, 1002);
  EXPECT_EQ(outcome.message, "Database must be open to perform this operation.");
  EXPECT_FALSE(closeSqlDatabase(nullptr, 10).failed());
}

TEST_F(SqlDatabaseFileTest, ReencryptRoundTrip) {
  ASSERT_FALSE(open("sixteen byte key").failed());
  ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
  ASSERT_FALSE(run("INSERT INTO t VALUES (1);").failed());
  EXPECT_FALSE(rekeySqlDatabase(connection_.get(), bytesOf("the second key!!")).failed());
  connection_.reset();
  EXPECT_EQ(open("sixteen byte key").resultCode, SQLITE_NOTADB);
  ASSERT_FALSE(open("the second key!!").failed());
  EXPECT_EQ(count("t"), 1);
  EXPECT_FALSE(rekeySqlDatabase(connection_.get(), bytesOf("sixteen byte key")).failed());
  connection_.reset();
  ASSERT_FALSE(open("sixteen byte key").failed());
  EXPECT_EQ(count("t"), 1);
  connection_.reset();

  removeFiles(path_);
  ASSERT_FALSE(open().failed());
  EXPECT_EQ(rekeySqlDatabase(connection_.get(), bytesOf("sixteen byte key")).resultCode, 102);
  EXPECT_EQ(rekeySqlDatabase(nullptr, bytesOf("sixteen byte key")).detailId, 1002);
}

// The keys of a keyed open, a keyed attach and a re-key, and a key wrong
// for an open and for an attach, reach neither a line of the engine's log
// (as their bytes or as hexadecimal digits) nor an outcome's message or
// arguments, which are what a script's SQLError is made of.
TEST_F(SqlDatabaseFileTest, KeysReachNoLogLineAndNoErrorText) {
  ASSERT_EQ(kEngineLogHooked, SQLITE_OK) << "the engine started before its log was hooked";
  const std::string keys[] = {"first key 16 byt", "attach key 16 by", "rekeyed 16 bytes", "wrong key 16 byt"};
  std::vector<std::string> seen;
  const auto keep = [&](const SqlOperationOutcome& outcome) {
    EXPECT_TRUE(outcome.failed());
    if (outcome.message) seen.push_back(*outcome.message);
    if (outcome.arguments) seen.insert(seen.end(), outcome.arguments->begin(), outcome.arguments->end());
  };
  ASSERT_FALSE(open(keys[0]).failed());
  ASSERT_FALSE(run("CREATE TABLE t (a);").failed());
  ASSERT_FALSE(
      attachSqlDatabase(connection_.get(), *vfs_, otherPath(), "other", false, bytesOf(keys[1])).failed());
  ASSERT_FALSE(run("CREATE TABLE other.t (a);").failed());
  ASSERT_FALSE(run(detachStatementText("other")).failed());
  ASSERT_FALSE(rekeySqlDatabase(connection_.get(), bytesOf(keys[2])).failed());
  connection_.reset();
  keep(open(keys[3]));
  ASSERT_FALSE(open(keys[2]).failed());
  // A wrong key may attach, and the first read of the file fails.
  SqlOperationOutcome attached =
      attachSqlDatabase(connection_.get(), *vfs_, otherPath(), "other", true, bytesOf(keys[3]));
  keep(attached.failed() ? attached : run("SELECT count(*) FROM other.t;"));
  // The hook is live: a failed statement is logged with its text.
  keep(run("SELECT * FROM nowhere;"));
  {
    const std::lock_guard<std::mutex> hold(engineLogLock());
    seen.insert(seen.end(), engineLogLines().begin(), engineLogLines().end());
    EXPECT_NE(std::find_if(engineLogLines().begin(), engineLogLines().end(),
                           [](const std::string& line) { return line.find("nowhere") != std::string::npos; }),
              engineLogLines().end());
  }
  for (const std::string& key : keys) {
    std::string lower, upper;
    for (const char byte : key) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", uint8_t(byte));
      lower += digits;
      std::snprintf(digits, sizeof digits, "%02X", uint8_t(byte));
      upper += digits;
    }
    for (const std::string& text : seen)
      for (const std::string& form : {key, lower, upper})
        EXPECT_EQ(text.find(form), std::string::npos) << key << " in: " << text;
  }
}

}  // namespace
}  // namespace services::sql
