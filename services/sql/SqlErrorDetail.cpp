// The message patterns of the installed engine (3.40) and their matcher.
// The patterns are tried in order; the first that matches the whole message
// (and the extended code, where a row names one) gives the detail.
#include "services/sql/SqlErrorDetail.h"

#include <sqlite3.h>

#include "services/sql/SqlErrorIds.h"

namespace services::sql {
namespace {

// clang-format off
constexpr SqlErrorPattern kSqlErrorPatterns[] = {
    {sqlDetailId(2003), 0, "near \"%s\": syntax error", "near \"%T\": syntax error", nullptr},
    {sqlDetailId(2209), 0, "unrecognized token: \"%s\"", "unrecognized token: \"%T\"", nullptr},
    {sqlDetailId(2410), SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: %s", "UNIQUE constraint failed: %s.%s", ""},
    {sqlDetailId(2206), SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: %s", "UNIQUE constraint failed: %s.%s", "c"},
    {sqlDetailId(2411), SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: %s.%s", "%s constraint failed", nullptr},
    {sqlDetailId(2200), SQLITE_NOMEM, "out of memory", "out of memory", nullptr},
    {sqlDetailId(2408), SQLITE_CORRUPT, "%s", "database disk image is malformed", ""},
    {sqlDetailId(2013), 0, "no such table: %s.%s", "no such table", nullptr},
    {sqlDetailId(2013), 0, "no such table: %s", "no such table", nullptr},
    {sqlDetailId(2058), 0, "no such view: %s.%s", "no such view", nullptr},
    {sqlDetailId(2058), 0, "no such view: %s", "no such view", nullptr},
    {sqlDetailId(2036), 0, "no such column: %s.%s", "no such column", nullptr},
    {sqlDetailId(2036), 0, "no such column: %s", "no such column", nullptr},
    {sqlDetailId(2061), 0, "table %s already exists", "%s %T already exists", nullptr},
    {sqlDetailId(2061), 0, "view %s already exists", "%s %T already exists", nullptr},
    {sqlDetailId(2062), 0, "index %s already exists", "index %s already exists", nullptr},
    {sqlDetailId(2030), 0, "trigger %s already exists", "trigger %T already exists", nullptr},
    {sqlDetailId(2064), 0, "duplicate column name: %s", "duplicate column name: %s", nullptr},
    {sqlDetailId(2065), 0, "table \"%s\" has more than one primary key", "table \"%s\" has more than one primary key", nullptr},
    {sqlDetailId(2066), 0, "AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY", "AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY", nullptr},
    {sqlDetailId(2067), 0, "no such collation sequence: %s", "no such collation sequence: %s", nullptr},
    {sqlDetailId(2068), 0, "parameters are not allowed in views", "parameters are not allowed in views", nullptr},
    {sqlDetailId(2069), 0, "view %s is circularly defined", "view %s is circularly defined", nullptr},
    {sqlDetailId(2070), 0, "table %s may not be dropped", "table %s may not be dropped", nullptr},
    {sqlDetailId(2071), 0, "use DROP VIEW to delete view %s", "use DROP VIEW to delete view %s", nullptr},
    {sqlDetailId(2072), 0, "use DROP TABLE to delete table %s", "use DROP TABLE to delete table %s", nullptr},
    {sqlDetailId(2073), 0, "foreign key on %s should reference only one column of table %s", "foreign key on %s should reference only one column of table %T", nullptr},
    {sqlDetailId(2074), 0, "number of columns in foreign key does not match the number of columns in the referenced table", "number of columns in foreign key does not match the number of columns in the referenced table", nullptr},
    {sqlDetailId(2075), 0, "unknown column \"%s\" in foreign key definition", "unknown column \"%s\" in foreign key definition", nullptr},
    {sqlDetailId(2076), 0, "table %s may not be indexed", "table %s may not be indexed", nullptr},
    {sqlDetailId(2078), 0, "virtual tables may not be indexed", "virtual tables may not be indexed", nullptr},
    {sqlDetailId(2081), 0, "no such index: %s", "no such index: %S", nullptr},
    {sqlDetailId(2087), 0, "unable to identify the object to be reindexed", "unable to identify the object to be reindexed", nullptr},
    {sqlDetailId(2088), 0, "table %s may not be modified", "table %s may not be modified", nullptr},
    {sqlDetailId(2089), 0, "cannot modify %s because it is a view", "cannot modify %s because it is a view", nullptr},
    {sqlDetailId(2090), 0, "variable number must be between ?1 and ?%s", "variable number must be between ?1 and ?%d", nullptr},
    {sqlDetailId(2091), 0, "too many SQL variables", "too many SQL variables", nullptr},
    {sqlDetailId(2092), 0, "misuse of aliased aggregate %s", "misuse of aliased aggregate %s", nullptr},
    {sqlDetailId(2093), 0, "ambiguous column name: %s", "ambiguous column name", nullptr},
    {sqlDetailId(2094), 0, "no such function: %s", "no such function: %#T", nullptr},
    {sqlDetailId(2095), 0, "wrong number of arguments to function %s()", "wrong number of arguments to function %#T()", nullptr},
    {sqlDetailId(2406), 0, "misuse of aggregate function %s()", "misuse of %s function %#T()", nullptr},
    {sqlDetailId(2406), 0, "misuse of aggregate: %s()", "misuse of aggregate: %#T()", nullptr},
    {sqlDetailId(2100), 0, "table %s has %s columns but %s values were supplied", "table %S has %d columns but %d values were supplied", nullptr},
    {sqlDetailId(2100), 0, "%s values for %s columns", "%d values for %d columns", nullptr},
    {sqlDetailId(2101), 0, "database schema is locked: %s", "database schema is locked: %s", nullptr},
    {sqlDetailId(2102), 0, "statement too long", "statement too long", nullptr},
    {sqlDetailId(2103), 0, "unable to delete/modify collation sequence due to active statements", "unable to delete/modify collation sequence due to active statements", nullptr},
    {sqlDetailId(2104), 0, "too many attached databases - max %s", "too many attached databases - max %d", nullptr},
    {sqlDetailId(2106), 0, "database %s is already in use", "database %s is already in use", nullptr},
    {sqlDetailId(2108), 0, "attached databases must use the same text encoding as main database", "attached databases must use the same text encoding as main database", nullptr},
    {sqlDetailId(2009), 0, "a NATURAL join may not have an ON or USING clause", "a NATURAL join may not have an ON or USING clause", nullptr},
    {sqlDetailId(2011), 0, "cannot join using column %s - column not present in both tables", "cannot join using column %s - column not present in both tables", nullptr},
    {sqlDetailId(2007), 0, "unknown join type: %s", "unknown join type: %T%s%T%s%T", nullptr},
    {sqlDetailId(2012), 0, "sub-select returns %s columns - expected %s", "sub-select returns %d columns - expected %d", ""},
    {sqlDetailId(2015), 0, "too many columns in result set", "too many columns in result set", nullptr},
    {sqlDetailId(2015), 0, "too many columns in %s", "too many columns in %s", nullptr},
    {sqlDetailId(2015), 0, "too many columns on %s", "too many columns on %s", nullptr},
    {sqlDetailId(2016), 0, "%s %s BY term out of range - should be between 1 and %s", "%r %s BY term out of range - should be between 1 and %d", "02"},
    {sqlDetailId(2017), 0, "too many terms in ORDER BY clause", "too many terms in ORDER BY clause", nullptr},
    {sqlDetailId(2019), 0, "%s ORDER BY term does not match any column in the result set", "%r ORDER BY term does not match any column in the result set", nullptr},
    {sqlDetailId(2020), 0, "ORDER BY clause should come after %s not before", "%s clause should come after %s not before", nullptr},
    {sqlDetailId(2021), 0, "LIMIT clause should come after %s not before", "%s clause should come after %s not before", nullptr},
    {sqlDetailId(2022), 0, "SELECTs to the left and right of %s do not have the same number of result columns", "SELECTs to the left and right of %s do not have the same number of result columns", nullptr},
    {sqlDetailId(2024), 0, "aggregate functions are not allowed in the GROUP BY clause", "aggregate functions are not allowed in the GROUP BY clause", nullptr},
    {sqlDetailId(2025), 0, "DISTINCT aggregates must have exactly one argument", "DISTINCT aggregates must have exactly one argument", nullptr},
    {sqlDetailId(2026), 0, "too many terms in compound SELECT", "too many terms in compound SELECT", nullptr},
    {sqlDetailId(2027), 0, "too many terms in %s BY clause", "too many terms in %s BY clause", nullptr},
    {sqlDetailId(2028), 0, "temporary trigger may not have qualified name", "temporary trigger may not have qualified name", nullptr},
    {sqlDetailId(2029), 0, "cannot create triggers on virtual tables", "cannot create triggers on virtual tables", nullptr},
    {sqlDetailId(2031), 0, "cannot create trigger on system table", "cannot create trigger on system table", nullptr},
    {sqlDetailId(2032), 0, "cannot create %s trigger on view: %s", "cannot create %s trigger on view: %S", nullptr},
    {sqlDetailId(2033), 0, "cannot create INSTEAD OF trigger on table: %s", "cannot create INSTEAD OF trigger on table: %S", nullptr},
    {sqlDetailId(2034), 0, "no such trigger: %s", "no such trigger: %S", nullptr},
    {sqlDetailId(2044), 0, "at most %s tables in a join", "at most %d tables in a join", nullptr},
    {sqlDetailId(2045), 0, "table %s may not be altered", "table %s may not be altered", nullptr},
    {sqlDetailId(2046), 0, "Cannot add a PRIMARY KEY column", "Cannot add a PRIMARY KEY column", nullptr},
    {sqlDetailId(2047), 0, "Cannot add a UNIQUE column", "Cannot add a UNIQUE column", nullptr},
    {sqlDetailId(2048), 0, "Cannot add a NOT NULL column with default value NULL", "Cannot add a NOT NULL column with default value NULL", nullptr},
    {sqlDetailId(2049), 0, "Cannot add a column with non-constant default", "Cannot add a column with non-constant default", nullptr},
    {sqlDetailId(2050), 0, "Cannot add a column to a view", "Cannot add a column to a view", nullptr},
    {sqlDetailId(2055), 0, "access to %s.%s is prohibited", "access to %z is prohibited", nullptr},
    {sqlDetailId(2056), 0, "not authorized", "not authorized", nullptr},
    {sqlDetailId(2060), 0, "temporary table name must be unqualified", "temporary table name must be unqualified", nullptr},
    {sqlDetailId(2086), 0, "unable to open a temporary database file for storing temporary tables", "unable to open a temporary database file for storing temporary tables", nullptr},
    {sqlDetailId(2096), 0, "subqueries prohibited in CHECK constraints", "%s prohibited in %s", nullptr},
    {sqlDetailId(2097), 0, "parameters prohibited in CHECK constraints", "%s prohibited in %s", nullptr},
    {sqlDetailId(2201), 0, "unable to open database: %s", "unable to open database: %s", ""},
    {sqlDetailId(2203), 0, "cannot detach database %s", "cannot detach database %s", nullptr},
    {sqlDetailId(2204), 0, "database %s is locked", "database %s is locked", nullptr},
    {sqlDetailId(2207), 0, "malformed database schema (%s)", "malformed database schema (%s)", nullptr},
    {sqlDetailId(2208), 0, "unsupported file format", "unsupported file format", nullptr},
    {sqlDetailId(2300), 0, "could not convert text value to numeric value.", nullptr, nullptr},
    {sqlDetailId(2301), 0, "could not convert string value to date", nullptr, nullptr},
    {sqlDetailId(2302), 0, "could not convert floating point value to integer without loss of data.", nullptr, nullptr},
    {sqlDetailId(2304), 0, "cannot commit transaction - SQL statements in progress", "cannot commit transaction - SQL statements in progress", nullptr},
    {sqlDetailId(2307), 0, "string or blob too big", "string or blob too big", nullptr},
    {sqlDetailId(2402), 0, "object name reserved for internal use: %s", "object name reserved for internal use: %s", nullptr},
    {sqlDetailId(2403), 0, "view %s may not be altered", "view %s may not be altered", nullptr},
    {sqlDetailId(2404), 0, "default value of column [%s] is not constant", "default value of column [%s] is not constant", nullptr},
    {sqlDetailId(2405), 0, "not authorized to use function: %s", "not authorized to use function: %#T", nullptr},
    {sqlDetailId(2408), 0, "no such database: %s", "no such database: %s", nullptr},
    {sqlDetailId(2409), 0, "table %s has no column named %s", "table %S has no column named %s", nullptr},
    {sqlDetailId(2501), 0, "no such module: %s", "no such module: %s", nullptr},
    {sqlDetailId(2503), 0, "virtual tables may not be altered", "virtual tables may not be altered", nullptr},
    {sqlDetailId(2504), 0, "vtable constructor failed: %s", "vtable constructor failed: %s", nullptr},
    {sqlDetailId(2505), 0, "vtable constructor did not declare schema: %s", "vtable constructor did not declare schema: %s", nullptr},
    {sqlDetailId(2508), 0, "no such savepoint: %s", "no such savepoint: %s", nullptr},
    {sqlDetailId(2509), 0, "cannot start a transaction within a transaction", "cannot start a transaction within a transaction", nullptr},
    {sqlDetailId(2510), 0, "cannot rollback - no transaction is active", "cannot rollback - no transaction is active", nullptr},
    {sqlDetailId(2511), 0, "cannot commit - no transaction is active", "cannot commit - no transaction is active", nullptr},
};
// clang-format on

// Matches the message against the pattern from the given positions; each
// "%s" captures one or more characters (the shortest that lets the rest
// match, so "%s.%s" splits at the first dot).
bool matchSqlPattern(std::string_view pattern, std::string_view message, std::vector<std::string>& captures) {
  // Only the two characters "%s" count as a hole, and any other text in the pattern is compared
  // literally. Each call handles the first hole and recurses on what follows it, so the depth is
  // the number of holes plus one.
  const size_t hole = pattern.find("%s");
  // With no hole left, pattern and message must be equal in full. This anchors the match at the
  // end: a pattern that finishes in "%s" leaves an empty rest, which equals only an empty
  // remainder, so the last capture has to grow to the end of the message.
  if (hole == std::string_view::npos) return pattern == message;
  // A message shorter than the fixed text gives a shorter substr and fails here. Past this line
  // the message is therefore at least `hole` characters long, which the substr calls in the loop
  // rely on to stay in range.
  if (message.substr(0, hole) != pattern.substr(0, hole)) return false;
  const std::string_view rest = pattern.substr(hole + 2);
  // Lengths start at 1, so a hole never captures empty text: "no such table: " with nothing after
  // it does not match "no such table: %s", because hole is 15, the message has 15 characters and
  // the loop does not run.
  for (size_t length = 1; hole + length <= message.size(); ++length) {
    // The capture is pushed before the recursion so that the vector ends up in the left-to-right
    // order of the holes, which the index digits in a row's `arguments` depend on. For "no such
    // table: %s.%s" and "no such table: main.t", the lengths 1 to 3 fail on the dot, length 4
    // takes "main", and the inner call takes "t", giving {"main", "t"}.
    captures.emplace_back(message.substr(hole, length));
    if (matchSqlPattern(rest, message.substr(hole + length), captures)) return true;
    // Undoing the push after a failed try keeps the captures level with the holes matched so far.
    // A call that returns false thus leaves the vector as it received it.
    captures.pop_back();
  }
  return false;
}

// The column names of a key failure's "t.a, t.b" list, without the table.
std::vector<std::string> keyColumns(std::string_view list) {
  // An empty list gives an empty vector. Columns keep the order of the message, and repeated names
  // are not merged.
  std::vector<std::string> columns;
  while (!list.empty()) {
    // The separator is the comma with its space. For "t.a, t.b" it is found at 3, the item is
    // "t.a", and the list goes on from 5 with "t.b". For the last item find gives npos, and substr
    // then takes everything that is left.
    const size_t comma = list.find(", ");
    std::string_view item = list.substr(0, comma);
    const size_t dot = item.find('.');
    // The cut is made after the first dot of the item, so "t.a" becomes "a". An item without a dot
    // is kept whole.
    if (dot != std::string_view::npos) item = item.substr(dot + 1);
    columns.emplace_back(item);
    // After the last item the list becomes an empty view, which is what ends the loop. Otherwise
    // the 2 skips both characters of the separator, so the next item starts without a leading
    // space.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
  }
  return columns;
}

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run. It shows the
// rows in the same order in which deriveSqlErrorDetail tries them.
std::span<const SqlErrorPattern> sqlErrorPatterns() { return kSqlErrorPatterns; }

// Walks the table once from the top and returns at the first row whose code and pattern both fit.
// The row then decides which captures become arguments. The message is only read during the call,
// and the result owns copies of its texts.
SqlErrorDetail deriveSqlErrorDetail(int32_t extendedCode, std::string_view message) {
  // The defaults, id -1 and no arguments, already are the answer for an unknown failure, so the
  // early return and the fall-through at the end both hand this object back untouched.
  SqlErrorDetail detail;
  // These three codes report no failure. Without this check a message passed along with one of
  // them could still match a row whose code is 0 and give a detail to a success.
  if (extendedCode == SQLITE_OK || extendedCode == SQLITE_ROW || extendedCode == SQLITE_DONE) return detail;
  // Row order matters where one pattern covers another. "no such table: %s.%s" stands before "no
  // such table: %s", so "main.t" gives two arguments and plain "t" falls through to the second
  // row. Likewise "too many columns in result set" comes before "too many columns in %s", which
  // would otherwise capture "result set" as an argument. A new row must go above any broader one.
  for (const SqlErrorPattern& row : kSqlErrorPatterns) {
    // The comparison uses the whole extended code, not its primary part. "UNIQUE constraint
    // failed: t.a" gives 2410 with SQLITE_CONSTRAINT_PRIMARYKEY and 2206 with
    // SQLITE_CONSTRAINT_UNIQUE, while plain SQLITE_CONSTRAINT skips both rows. The code also
    // limits the bare "%s" row, which would otherwise take every nonempty message that reached it.
    if (row.extendedCode != 0 && row.extendedCode != extendedCode) continue;
    // A fresh vector for each row, so the indexes used below count only the holes of the row that
    // matched.
    std::vector<std::string> captures;
    if (!matchSqlPattern(row.pattern, message, captures)) continue;
    // The id is set only once code and message have both matched, which keeps -1 as the mark of a
    // failure that no row describes.
    detail.id = row.id;
    // The null test has to come first, since the later branches read the string. Null keeps all
    // captures, "c" splits a key list, other text picks captures by digit, and "" fits no branch
    // and so drops them: "sub-select returns 2 columns - expected 1" gives 2012 without arguments.
    if (row.arguments == nullptr) {
      // A pattern without holes leaves the optional unset instead of storing an empty vector, so a
      // caller can tell a detail without arguments by the optional alone.
      if (!captures.empty()) detail.arguments = std::move(captures);
    } else if (row.arguments == std::string_view("c")) {
      // front() needs a capture to exist, so a row marked "c" must have a "%s" in its pattern.
      // "UNIQUE constraint failed: t.a, t.b" is captured as the single text "t.a, t.b" and becomes
      // {"a", "b"}.
      detail.arguments = keyColumns(captures.front());
    } else if (*row.arguments != '\0') {
      // Each character is one decimal digit, a 0-based capture index, and the access is unchecked,
      // so every digit must be below the number of holes in the row's pattern. With "02", the
      // message "1st ORDER BY term out of range - should be between 1 and 3" captures {"1st",
      // "ORDER", "3"} and keeps {"1st", "3"}.
      std::vector<std::string> kept;
      for (const char* index = row.arguments; *index != '\0'; ++index)
        kept.push_back(captures[size_t(*index - '0')]);
      detail.arguments = std::move(kept);
    }
    return detail;
  }
  return detail;
}

}  // namespace services::sql
