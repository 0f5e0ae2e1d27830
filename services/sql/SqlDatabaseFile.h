// The database files of the SQL front end: the check of an open's mode and
// page size, the open of a connection's main database with the settings
// every file of this system gets, and the attach of a further file.
//
// Every database this system creates is UTF-16 (native byte order; the
// engine records it in the file with the first table), has an explicit
// page size (the engine's default differs between builds; a size
// that is no power of two gets 1024), full auto-vacuum when asked for, user
// version 200000 and the current dialect; an existing file keeps its
// settings, and its user version selects the dialect. Paths reach the
// engine as percent-encoded file: URIs through the codec VFS, so a keyed
// file is encrypted page by page.
//
// Invariant: on every failure the open returns no connection (the engine
// handle is closed) and the outcome says why; the file is not written
// before the key, the settings and the schema read have all succeeded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/sql/SqlOperationOutcome.h"

namespace services::sql {

class CodecVfs;
class DialectConnection;

// The user version of every database this system creates.
inline constexpr int32_t kCreatedUserVersion = 200000;

// The engine open flags of a script open mode ("create" 6, "read" 1,
// "update" 2; the comparison is exact); 0 for any other text.
int sqlOpenFlagsForMode(std::u16string_view mode);
// The argument error of an open: 3114 for an unknown mode, 3139 for a page
// size outside 512 to 32768, not a multiple of 8, or not 1024 in read mode;
// 0 when both pass.
int32_t checkSqlOpenArguments(std::u16string_view mode, int32_t pageSize);
// The page size a new file is given: the requested one when it is a power
// of two, else 1024.
int32_t createdPageSize(int32_t pageSize);

// The engine's name of a file path: ":memory:" unchanged, any other path a
// file: URI with every byte but the unreserved ones and '/' percent-encoded.
std::string sqlDatabaseUri(const std::string& path);

// Whether a file that exists is not encrypted: it starts with the engine's
// clear header text. A file too short to tell counts as encrypted.
bool isClearDatabaseFile(const std::string& path);

struct SqlOpenRequest {
  std::string path;  // the native path, or ":memory:"
  bool fileExisted = false;
  std::span<const uint8_t> key;  // empty: no key
  bool autoCompact = false;
  int openFlags = 0;  // of sqlOpenFlagsForMode
  int32_t pageSize = 1024;
};

// Opens the main database and gives it the settings; null with the outcome
// of the failure (14 and 1001 when the engine cannot open the file, 14 and
// 1011 for a key on a clear file, 14 when the key is refused, 14 and 1005 or
// 1006 when auto-vacuum or the page size cannot be set, the engine's code
// and details when the schema cannot be read: 26 for a wrong key).
// The connection keeps the VFS alive until it is closed.
std::unique_ptr<DialectConnection> openSqlDatabase(std::shared_ptr<CodecVfs> vfs,
                                                   const SqlOpenRequest& request,
                                                   SqlOperationOutcome& outcome);

// Attaches a further file under `schema`, bound as parameters (the name and
// path are never SQL text): with a key through the codec's key slot. A new
// file gets user version 200000. No connection: 1 and 1002; otherwise the
// engine's code (the attach operation reports a generic error as 14,
// cannot open).
SqlOperationOutcome attachSqlDatabase(DialectConnection* connection, CodecVfs& vfs, const std::string& path,
                                      const std::string& schema, bool fileExisted,
                                      std::span<const uint8_t> key);

// The first column of the pragma's row as an integer (0 when it gives no
// row or fails); the name is one of the front end's own.
int64_t readPragmaInteger(DialectConnection* connection, std::string_view name);

}  // namespace services::sql
