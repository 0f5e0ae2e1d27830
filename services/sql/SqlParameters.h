// The parameters of a script statement as plain memory, read from the
// script's parameters object on the main thread and bound on whichever
// thread runs the statement: the count and name checks with their
// front-end details (1004, 1003), then one bind per entry by its kind.
//
// Invariant: an entry owns its value; every text and blob is bound with the
// engine's transient marker, so the engine's copy outlives the list.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "services/sql/DialectConnection.h"
#include "services/sql/SqlOperationOutcome.h"

namespace services::sql {

// The kinds of a parameter's value, in the order a script value is tested.
enum class SqlParameterKind : int32_t {
  Integer = 0,
  Double = 1,
  Text = 2,
  Blob = 3,
  Null = 4,
  Boolean = 5,
  Date = 6,
  Xml = 7,
  XmlList = 8,
};

struct SqlParameter {
  std::optional<std::u16string> name;  // with its ':' or '@' prefix; none for a position
  int32_t index = -1;                  // the script's 0-based position, then the engine's index
  SqlParameterKind kind = SqlParameterKind::Null;
  // Integer and Boolean: int32; Double: double; the texts: UTF-16; Blob:
  // its bytes; Date: the local calendar fields (month 1-12); Null: none.
  std::variant<std::monostate, int32_t, double, std::u16string, std::vector<uint8_t>, SqlDateFields> value;
};

using SqlParameterList = std::vector<SqlParameter>;

// The engine indexes that the names of one prepared statement resolved to,
// so that a run rebinding the same statement does not look them up again.
// Only names the statement has are kept; whoever prepares the statement
// anew clears it.
class SqlParameterIndexes {
 public:
  void clear() {
    m_entries.clear();
    ++m_generation;
  }
  // Changes with every clear, so a copy of the places kept elsewhere can
  // tell that they belong to a statement no longer prepared.
  uint32_t generation() const { return m_generation; }
  // The index of a name resolved before; 0 for one not seen.
  int find(std::u16string_view name) const;
  void add(std::u16string_view name, int index);

 private:
  std::vector<std::pair<std::u16string, int>> m_entries;
  uint32_t m_generation = 0;
};

// The engine index of a named parameter (its prefix included), through
// `knownIndexes` when given, which keeps a name found; 0 when the statement
// has no such name.
int parameterIndexOf(sqlite3_stmt* statement, std::u16string_view name,
                     SqlParameterIndexes* knownIndexes = nullptr);

// Checks the list against the statement's parameters (counts, then names,
// resolving each entry's engine index, through `knownIndexes` when given)
// and binds it; the list is emptied on every path. A failure is left in
// `outcome` with its detail.
void bindSqlParameters(DialectConnection* connection, sqlite3_stmt* statement,
                       std::optional<SqlParameterList>& parameters, bool wantDetails,
                       SqlOperationOutcome& outcome, SqlParameterIndexes* knownIndexes = nullptr);

}  // namespace services::sql
