// Keying, attaching and re-keying encrypted databases on connections
// opened through a `CodecVfs`. The key bytes go to the database file by
// the VFS's private file control (or, for ATTACH, through a key slot that
// the bound URI names); they never appear in SQL text, a file or a log.
//
// Invariant: a keyed connection keeps its "temp" store (the engine's
// scratch tables and indices) in memory, so no page leaves the process in
// clear but those of unkeyed databases.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>

#include "services/sql/CodecContext.h"
#include "services/sql/CodecVfs.h"

namespace services::sql {

// The engine result code of re-keying a database created without room for
// the codec (the front end reports it as 3143).
inline constexpr int kRekeyWithoutRoomCode = 102;

// Keys a database of the connection (`schema` "main" or an attached name):
// asks for 32 reserved bytes a page (which take effect when the database is
// created) and installs the key as both schedules. SQLITE_NOTFOUND when the
// file is not one of a codec VFS.
int attachDatabaseCodec(sqlite3* db, const char* schema, std::span<const uint8_t> key);

// Keys the main database right after it was opened: busy while a
// transaction is open on it.
int keyDatabase(sqlite3* db, std::span<const uint8_t> key);

// Attaches an encrypted database under `schema` with its key (none: the
// main database's key) through a key slot of the VFS; the path and name are
// bound parameters of the ATTACH.
int attachEncryptedDatabase(sqlite3* db, CodecVfs& vfs, const std::string& path, const std::string& schema,
                            std::span<const uint8_t> key);

// Whether the main database has at least 32 reserved bytes a page and a
// usable size divisible by 16.
bool isDatabaseCodecReady(sqlite3* db);

// Changes the main database's key: busy inside a transaction (both keys
// kept), `kRekeyWithoutRoomCode` without room, read-only for a read-only
// file. The database is copied into memory, the write key switched and the
// copy written back page by page in one transaction (row ids stay as they
// are); on a failure the copy is written back under the old key.
int rekeyDatabase(sqlite3* db, std::span<const uint8_t> key);

}  // namespace services::sql
