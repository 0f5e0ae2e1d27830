// What the SQL engine says of a statement text before anything runs it:
// whether the text forms one or more complete statements. SQLStatement's
// isSQLComplete answers with it.
//
// Invariant: the text is handed to the engine as UTF-16 up to its first NUL
// character (the engine reads a terminated string), never past its end.
#pragma once

#include <string_view>

namespace services::sql {

// True when the engine's completeness test (sqlite3_complete16) answers
// positive: the text ends with a semicolon outside quotes, comments and
// trigger bodies. An empty text, or one of only whitespace and comments,
// is not complete.
bool isCompleteSQLText(std::u16string_view text);

}  // namespace services::sql
