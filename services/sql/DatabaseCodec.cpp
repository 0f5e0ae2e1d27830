// Keying and re-keying through the codec VFS (see the header).
#include "services/sql/DatabaseCodec.h"

namespace services::sql {
namespace {

// Sets, changes and shares database keys by sending `CodecCommand`s to the open file through the
// engine's file control. Keying a database also asks for the 32 reserved bytes that an encrypted
// page needs, and attaching passes the key through a one-use URI of the VFS. A re-key copies the
// decoded database into memory, switches the write key and copies everything back, so that the
// normal page writes do the encryption. Keying and re-keying the main database hold the
// connection's mutex and refuse to start inside a transaction.
int codecCommand(sqlite3* db, const char* schema, CodecCommand& command) {
  return sqlite3_file_control(db, schema, kCodecFileControl, &command);
}

int runFrontEndStatement(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Copies every page of one database into another (the backup interface).
int copyDatabase(sqlite3* destination, const char* destinationSchema, sqlite3* source,
                 const char* sourceSchema) {
  sqlite3_backup* backup = sqlite3_backup_init(destination, destinationSchema, source, sourceSchema);
  if (backup == nullptr) return sqlite3_errcode(destination);
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  // The backup is finished even after a failed step, to release it. A step that ended as busy or
  // locked is not reported by the finish call, so the step's own result comes first.
  return stepped == SQLITE_DONE ? finished : stepped;
}

}  // namespace

int attachDatabaseCodec(sqlite3* db, const char* schema, std::span<const uint8_t> key) {
  CodecCommand command{CodecCommand::Kind::SetKey, key};
  const int rc = codecCommand(db, schema, command);
  if (rc != SQLITE_OK) return rc;
  int reserved = int(CodecContext::kCodecBytes);
  sqlite3_file_control(db, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserved);
  // Temporary files have the role Other and pass the VFS unencrypted; keeping them in memory keeps
  // their content off the disk.
  return key.empty() ? SQLITE_OK : runFrontEndStatement(db, "PRAGMA temp_store = MEMORY");
}

int keyDatabase(sqlite3* db, std::span<const uint8_t> key) {
  // Held across check and keying, so no other thread can start a transaction in between. The mutex
  // is recursive, so the nested engine calls can take it again.
  sqlite3_mutex_enter(sqlite3_db_mutex(db));
  const int rc =
      sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE ? SQLITE_BUSY : attachDatabaseCodec(db, "main", key);
  sqlite3_mutex_leave(sqlite3_db_mutex(db));
  return rc;
}

int attachEncryptedDatabase(sqlite3* db, CodecVfs& vfs, const std::string& path, const std::string& schema,
                            std::span<const uint8_t> key) {
  // The main database's key when none is given: the VFS holds it, so the
  // attached file shares the main file's codec keys by a fresh slot.
  const std::string uri = vfs.attachUri(path, key, key.empty() ? sqlite3_db_filename(db, "main") : nullptr);
  if (uri.empty()) return SQLITE_NOMEM;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "ATTACH ?1 AS ?2", -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  // Bound values need no quoting in the SQL. The URI names no VFS, so the main database must have
  // been opened through `vfs` for the token to be understood.
  sqlite3_bind_text(statement, 1, uri.c_str(), int(uri.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, schema.c_str(), int(schema.size()), SQLITE_TRANSIENT);
  rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) return rc == SQLITE_ROW ? SQLITE_ERROR : rc;
  int reserved = int(CodecContext::kCodecBytes);
  sqlite3_file_control(db, schema.c_str(), SQLITE_FCNTL_RESERVE_BYTES, &reserved);
  return SQLITE_OK;
}

bool isDatabaseCodecReady(sqlite3* db) {
  int reserved = -1;
  // Passing -1 only asks for the value; a number from 0 to 255 would set it.
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved) != SQLITE_OK) return false;
  sqlite3_stmt* statement = nullptr;
  int pageSize = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA main.page_size", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    pageSize = sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  // Applies the rule of `setSizes`: 4096 with 32 reserved passes, while 4096 with 0 reserved has
  // no room for code and nonce.
  return reserved >= int(CodecContext::kCodecBytes) && pageSize > reserved && (pageSize - reserved) % 16 == 0;
}

int rekeyDatabase(sqlite3* db, std::span<const uint8_t> key) {
  sqlite3_mutex_enter(sqlite3_db_mutex(db));
  struct Leave {
    sqlite3* db;
    ~Leave() { sqlite3_mutex_leave(sqlite3_db_mutex(db)); }
  } leave{db};
  if (sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE) return SQLITE_BUSY;
  if (!isDatabaseCodecReady(db)) return kRekeyWithoutRoomCode;
  if (sqlite3_db_readonly(db, "main") == 1) return SQLITE_READONLY;
  CodecCommand query{CodecCommand::Kind::Query, {}};
  if (codecCommand(db, "main", query) != SQLITE_OK) return SQLITE_NOTFOUND;
  if (!query.hasCodec) {
    // Pages so far in clear: the read key stays empty.
    CodecCommand clear{CodecCommand::Kind::SetKey, {}};
    if (codecCommand(db, "main", clear) != SQLITE_OK) return SQLITE_NOMEM;
  }
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Reading through the VFS decodes the pages, so the copy is plain and takes about as much memory
  // as the database.
  if (rc == SQLITE_OK) rc = copyDatabase(copy, "main", db, "main");
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(copy);
    return rc;
  }
  // From here on page writes use the new key, while journal images of the old content stay under
  // the old one.
  CodecCommand begin{CodecCommand::Kind::BeginRekey, key};
  rc = codecCommand(db, "main", begin);
  if (rc == SQLITE_OK) rc = copyDatabase(db, "main", copy, "main");
  if (rc == SQLITE_OK) {
    CodecCommand commit{CodecCommand::Kind::CommitRekey, {}};
    rc = codecCommand(db, "main", commit);
  } else {
    // Even a rolled-back copy can leave pages under the new key, since the rollback's writes use
    // the write schedule too. So the old key becomes the write key first, and then the copy
    // rewrites the pages under it.
    CodecCommand undo{CodecCommand::Kind::UndoRekey, {}};
    codecCommand(db, "main", undo);
    if (copyDatabase(db, "main", copy, "main") == SQLITE_OK) {
      // Sent only after a complete rewrite: if that failed, some pages may still need the new key
      // to be read. `rc` keeps the original error either way.
      CodecCommand finish{CodecCommand::Kind::FinishUndo, {}};
      codecCommand(db, "main", finish);
    }
  }
  sqlite3_close_v2(copy);
  if (rc == SQLITE_OK && !key.empty()) rc = runFrontEndStatement(db, "PRAGMA temp_store = MEMORY");
  return rc;
}

}  // namespace services::sql
