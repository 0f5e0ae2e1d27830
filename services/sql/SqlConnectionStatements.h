// The fixed statements that the SQL connection's operations run (begin,
// commit, rollback, savepoints, detach, analyze, compact, the pragmas), the
// close of a connection and the change of its key.
//
// Invariant: a text given here is prepared as exactly one statement with the
// engine's ordinary prepare; a text holding a second statement is refused
// before anything runs, so no script text is ever run as a batch. Names a
// script gives (a schema to detach, a resource to analyze) are written as
// quoted identifiers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/sql/SqlOperationOutcome.h"

namespace services::sql {

class DialectConnection;

// A name as an SQL identifier: in double quotes, each double quote doubled.
std::string quoteSqlIdentifier(std::string_view name);
// "DETACH DATABASE" of the quoted name.
std::string detachStatementText(std::string_view schema);
// "analyze;" without a name, else ANALYZE of the quoted name.
std::string analyzeStatementText(const std::string* resource);

// Runs one statement to its end. No connection: 1 and 1002; a second
// statement in the text: 1 with nothing run; otherwise the engine's code,
// with its details collected (message and arguments with `wantDetails`).
SqlOperationOutcome runConnectionStatement(DialectConnection* connection, std::string_view text,
                                           bool wantDetails);

// Closes the connection: the update hook removed, an open transaction
// committed for content of movie versions below 10 and rolled back for
// newer content, then the engine connection closed. No connection: success.
// The caller finalizes the statements it prepared first.
SqlOperationOutcome closeSqlDatabase(std::unique_ptr<DialectConnection> connection, int32_t creatorVersion);

// Re-encrypts the main database with the new key: the engine's code only
// (102 for a database made without a key, 5 inside a transaction); no
// connection: 1 and 1002.
SqlOperationOutcome rekeySqlDatabase(DialectConnection* connection, std::span<const uint8_t> key);

}  // namespace services::sql
