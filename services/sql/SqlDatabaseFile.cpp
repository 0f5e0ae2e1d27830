// The open and attach of database files with their settings; see
// SqlDatabaseFile.h.
#include "services/sql/SqlDatabaseFile.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "services/sql/CodecVfs.h"
#include "services/sql/DatabaseCodec.h"
#include "services/sql/DialectConnection.h"
#include "services/sql/SqlConnectionStatements.h"
#include "services/sql/SqlErrorIds.h"

namespace services::sql {
namespace {

// Checks the arguments of an open, opens or attaches database files and applies their settings. An
// open turns the path into a URI, sets the key, then the encoding, page size and auto-vacuum, and
// reads the schema before it takes or stamps the user version. That order matters because the
// settings shape a new file only before its first page is written. An attach binds its path and
// schema name, or hands a keyed file to the codec, and stamps a new file in the same way.
struct OpenModeRow {
  std::u16string_view mode;
  int flags;
};
// No row has flags of 0, which leaves 0 free to mean an unknown mode.
constexpr OpenModeRow kOpenModes[] = {
    {u"create", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE},
    {u"read", SQLITE_OPEN_READONLY},
    {u"update", SQLITE_OPEN_READWRITE},
};

constexpr char kClearHeader[] = "SQLite format 3";  // and its NUL: 16 bytes

// Stamps a new database with the created user version; the result is not
// looked at (the file is usable either way).
void stampCreatedUserVersion(DialectConnection* connection, const std::string& schema) {
  const std::string text =
      "PRAGMA " + quoteSqlIdentifier(schema) + ".user_version = " + std::to_string(kCreatedUserVersion);
  runConnectionStatement(connection, text, false);
}

// True means that the engine raised no error, not that the value took effect: the page size of an
// existing database stays as it is without one.
bool setPragmaValue(DialectConnection* connection, const char* name, int32_t value) {
  const std::string text = std::string("PRAGMA ") + name + " = " + std::to_string(value);
  return !runConnectionStatement(connection, text, false).failed();
}

}  // namespace

int sqlOpenFlagsForMode(std::u16string_view mode) {
  for (const OpenModeRow& row : kOpenModes)
    if (row.mode == mode) return row.flags;
  return 0;
}

int32_t checkSqlOpenArguments(std::u16string_view mode, int32_t pageSize) {
  const int flags = sqlOpenFlagsForMode(mode);
  // The mode is checked first, so an unknown mode with a bad page size gives 3114.
  if (flags == 0) return 3114;
  const bool readOnly = flags == SQLITE_OPEN_READONLY;
  // A size need not be a power of two to pass: 1000 is a multiple of 8 and is accepted here, and
  // createdPageSize then turns it into 1024.
  if ((readOnly && pageSize != 1024) || pageSize < 512 || pageSize > 32768 || pageSize % 8 != 0) return 3139;
  return 0;
}

int32_t createdPageSize(int32_t pageSize) {
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
  // 992. The test for a positive size keeps out 0, which would pass the bit test.
  return pageSize > 0 && (pageSize & (pageSize - 1)) == 0 ? pageSize : 1024;
}

std::string sqlDatabaseUri(const std::string& path) {
  // As a file: URI this name would mean a file on disk instead of a database in memory.
  if (path == ":memory:") return path;
  static const char* digits = "0123456789ABCDEF";
  std::string uri = "file:";
  // Read as unsigned, so that a byte above 127 still gives digit indexes from 0 to 15.
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += char(c);
      continue;
    }
    // A "?" is 0x3F and becomes %3F; left plain, it would end the path and start the URI's query
    // parameters.
    uri += '%';
    uri += digits[c >> 4];
    uri += digits[c & 15];
  }
  return uri;
}

bool isClearDatabaseFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char header[sizeof kClearHeader] = {};
  const size_t read = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  // The comparison covers all 16 bytes, the closing NUL included, and a short read fails before
  // it.
  return read == sizeof header && std::memcmp(header, kClearHeader, sizeof header) == 0;
}

std::unique_ptr<DialectConnection> openSqlDatabase(std::shared_ptr<CodecVfs> vfs,
                                                   const SqlOpenRequest& request,
                                                   SqlOperationOutcome& outcome) {
  outcome = SqlOperationOutcome{};
  int rc = SQLITE_OK;
  // SQLITE_OPEN_URI makes the engine parse the file: form instead of taking it as a plain file
  // name.
  std::unique_ptr<DialectConnection> connection = DialectConnection::open(
      sqlDatabaseUri(request.path), request.openFlags | SQLITE_OPEN_URI, vfs->name(), &rc);
  if (!connection) {
    outcome.failWith(SQLITE_CANTOPEN, sqlDetailId(1001));
    return nullptr;
  }
  // The engine uses the VFS until the connection closes. After this move the local pointer is
  // empty, so its name had to be read before.
  connection->holdUntilClosed(std::move(vfs));
  connection->setCompatibilityValue(0);
  if (!request.key.empty()) {
    // Checked before keying, because the clear pages of such a file would not decrypt to a
    // database.
    if (request.fileExisted && isClearDatabaseFile(request.path)) {
      outcome.failWith(SQLITE_CANTOPEN, sqlDetailId(1011));
      return nullptr;
    }
    // The key goes in before the first statement, since any page read after this needs it.
    if (keyDatabase(connection->handle(), request.key) != SQLITE_OK) {
      outcome.failWith(SQLITE_CANTOPEN, -1);
      return nullptr;
    }
  }
  // The engine accepts an encoding only until the database has been created; an existing file
  // keeps its own.
  outcome = runConnectionStatement(connection.get(), "PRAGMA encoding = 'UTF-16'", true);
  if (outcome.failed()) {
    // The engine's own code gives way to 14, while the details already collected stay in the
    // outcome.
    outcome.resultCode = SQLITE_CANTOPEN;
    return nullptr;
  }
  // Always explicit (the engine's own default is a build setting), and
  // before auto-vacuum, whose setting writes page 1 of a new file.
  if (!setPragmaValue(connection.get(), "page_size", createdPageSize(request.pageSize))) {
    outcome.failWith(SQLITE_CANTOPEN, sqlDetailId(1006));
    return nullptr;
  }
  if (request.autoCompact && !setPragmaValue(connection.get(), "auto_vacuum", 1)) {
    outcome.failWith(SQLITE_CANTOPEN, sqlDetailId(1005));
    return nullptr;
  }
  // Reading the schema is where a wrong key or a file that is not a
  // database shows.
  sqlite3_stmt* schema = nullptr;
  // Preparing is enough to load the schema, so the statement is never stepped. After a failure it
  // is null, which sqlite3_finalize accepts.
  rc = sqlite3_prepare_v2(connection->handle(), "select * from sqlite_master;", -1, &schema, nullptr);
  sqlite3_finalize(schema);
  if (rc != SQLITE_OK) {
    outcome.resultCode = rc;
    outcome.collectErrorDetails(connection.get(), true);
    return nullptr;
  }
  const int64_t userVersion =
      request.fileExisted ? readPragmaInteger(connection.get(), "user_version") : kCreatedUserVersion;
  connection->setCompatibilityValue(int32_t(userVersion));
  // Stamped last, so that a failed open does not get this far.
  if (!request.fileExisted) stampCreatedUserVersion(connection.get(), "main");
  return connection;
}

SqlOperationOutcome attachSqlDatabase(DialectConnection* connection, CodecVfs& vfs, const std::string& path,
                                      const std::string& schema, bool fileExisted,
                                      std::span<const uint8_t> key) {
  SqlOperationOutcome outcome;
  if (!connection) {
    outcome.failWith(SQLITE_ERROR, sqlDetailId(1002));
    return outcome;
  }
  sqlite3* db = connection->handle();
  if (!key.empty()) {
    // The path goes to the codec as given, not as a URI.
    outcome.resultCode = attachEncryptedDatabase(db, vfs, path, schema, key);
  } else {
    const std::string uri = sqlDatabaseUri(path);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "ATTACH ?1 AS ?2", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
      // SQLITE_TRANSIENT makes the engine copy the text, so the binding does not depend on the
      // local string.
      sqlite3_bind_text(statement, 1, uri.c_str(), int(uri.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(statement, 2, schema.c_str(), int(schema.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    outcome.resultCode = rc;
  }
  outcome.collectErrorDetails(connection, true);
  // Comes after the details are collected, so a failed stamp does not change the outcome of the
  // attach.
  if (!outcome.failed() && !fileExisted) stampCreatedUserVersion(connection, schema);
  return outcome;
}

int64_t readPragmaInteger(DialectConnection* connection, std::string_view name) {
  if (!connection) return 0;
  const std::string text = "PRAGMA " + std::string(name);
  sqlite3_stmt* statement = nullptr;
  int64_t value = 0;
  if (sqlite3_prepare_v2(connection->handle(), text.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

}  // namespace services::sql
