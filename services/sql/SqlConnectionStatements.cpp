// The SQL connection's fixed statements, its close and its re-keying; see
// SqlConnectionStatements.h.
#include "services/sql/SqlConnectionStatements.h"

#include <sqlite3.h>

#include "services/sql/DatabaseCodec.h"
#include "services/sql/DialectConnection.h"
#include "services/sql/SqlErrorIds.h"

namespace services::sql {
namespace {

// Builds and runs the connection's single statements, and closes or re-keys the connection. Names
// pass through quoteSqlIdentifier into a text, and runConnectionStatement prepares it, checks the
// tail for a second statement, steps it to the end and puts the engine's code in the outcome.
// closeSqlDatabase uses the same runner to end an open transaction before it destroys the
// connection.
constexpr int32_t kDatabaseNotOpen = sqlDetailId(1002);

// True when the text after the first statement holds another statement
// (blanks, semicolons and comments alone are none).
bool holdsFurtherStatement(sqlite3* db, const char* tail) {
  // Each prepare compiles one statement and moves the tail past it. A stray semicolon or a comment
  // gives no statement, so the loop goes on to what follows.
  while (tail && *tail) {
    sqlite3_stmt* next = nullptr;
    const char* after = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, -1, &next, &after);
    if (next) {
      sqlite3_finalize(next);
      return true;
    }
    if (rc != SQLITE_OK) return true;  // not a blank tail either
    // A prepare that did not advance would repeat forever.
    if (after == tail) return false;
    tail = after;
  }
  return false;
}

}  // namespace

std::string quoteSqlIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    // The name a"b becomes "a""b", so a quote inside it cannot end the identifier.
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

std::string detachStatementText(std::string_view schema) {
  return "DETACH DATABASE " + quoteSqlIdentifier(schema) + ";";
}

std::string analyzeStatementText(const std::string* resource) {
  if (!resource) return "analyze;";
  return "ANALYZE " + quoteSqlIdentifier(*resource) + ";";
}

SqlOperationOutcome runConnectionStatement(DialectConnection* connection, std::string_view text,
                                           bool wantDetails) {
  SqlOperationOutcome outcome;
  if (!connection) {
    outcome.failWith(SQLITE_ERROR, kDatabaseNotOpen);
    return outcome;
  }
  sqlite3* db = connection->handle();
  const std::string terminated(text);
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  // The tail points into the terminated copy, which must outlive the check for a further
  // statement.
  int rc = sqlite3_prepare_v2(db, terminated.c_str(), int(terminated.size()) + 1, &statement, &tail);
  if (rc == SQLITE_OK && holdsFurtherStatement(db, tail)) {
    sqlite3_finalize(statement);
    outcome.failWith(SQLITE_ERROR, -1);
    return outcome;
  }
  // Blank or comment-only text prepares to a null statement with SQLITE_OK, and so succeeds with
  // nothing run.
  if (rc == SQLITE_OK && statement) {
    do rc = sqlite3_step(statement);
    while (rc == SQLITE_ROW);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(statement);
  }
  outcome.resultCode = rc;
  outcome.collectErrorDetails(connection, wantDetails);
  return outcome;
}

SqlOperationOutcome closeSqlDatabase(std::unique_ptr<DialectConnection> connection, int32_t creatorVersion) {
  SqlOperationOutcome outcome;
  if (!connection) return outcome;
  sqlite3* db = connection->handle();
  // Removed first, so that nothing run during the close can call the hook.
  sqlite3_update_hook(db, nullptr, nullptr);
  // Content made before version 10 keeps its uncommitted work on close.
  if (isAnyDatabaseInTransaction(connection.get()))
    runConnectionStatement(connection.get(), creatorVersion < 10 ? "commit;" : "rollback;", false);
  connection.reset();
  return outcome;
}

SqlOperationOutcome rekeySqlDatabase(DialectConnection* connection, std::span<const uint8_t> key) {
  SqlOperationOutcome outcome;
  if (!connection) {
    outcome.failWith(SQLITE_ERROR, kDatabaseNotOpen);
    return outcome;
  }
  outcome.resultCode = rekeyDatabase(connection->handle(), key);
  return outcome;
}

}  // namespace services::sql
