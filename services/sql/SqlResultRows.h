// The result rows of a script statement as plain memory: the column names
// and declared-type codes of a prepared statement, and row records that
// copy one stepped row's values so another thread can read them after the
// statement has moved on.
//
// Invariant: a copied record owns every value it holds and needs neither
// the statement nor its column list to be freed; a direct record holds no
// values and is read from its statement while that still sits on the row.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace services::sql {

class DialectConnection;

struct SQLColumnNameList {
  std::vector<std::string> names;   // UTF-8
  std::vector<int32_t> affinities;  // SqlAffinity codes, 'b' without a declared type
  int32_t count = 0;

  // The engine's column names; with shortNames the text after the first
  // ".", else every "." made "_".
  static SQLColumnNameList fromStatement(DialectConnection* connection, sqlite3_stmt* statement,
                                         bool shortNames);
};

// One column value: none (null), a number, a UTF-16 text or blob bytes.
using SqlRowValue = std::variant<std::monostate, double, std::u16string, std::vector<uint8_t>>;

struct RowRecord {
  const SQLColumnNameList* columns = nullptr;  // not owned
  std::vector<int32_t> storageClasses;         // SQLITE_INTEGER ... SQLITE_NULL
  uint32_t estimatedBytes = 0;                 // 8 a column plus the copied values
  std::vector<SqlRowValue> values;
  sqlite3_stmt* statement = nullptr;
  bool readsDirectly = false;

  // The row the statement sits on, copied (integers as doubles).
  static RowRecord copyOf(sqlite3_stmt* statement, const SQLColumnNameList& columns);
  // A record read from the statement during conversion.
  static RowRecord direct(sqlite3_stmt* statement, const SQLColumnNameList& columns);

  // Column i's storage class and value, read once (from a statement, one
  // engine call for the column, not one a property).
  struct Cell {
    int32_t storageClass = SQLITE_NULL;
    double number = 0;               // INTEGER and FLOAT
    std::u16string_view text;        // TEXT
    const uint8_t* bytes = nullptr;  // BLOB
    size_t byteCount = 0;
  };
  Cell cell(int32_t column) const;

  // The storage class and value of column i, from the copy or the statement.
  int32_t storageClass(int32_t column) const;
  double number(int32_t column) const;
  std::u16string_view text(int32_t column) const;
  std::pair<const uint8_t*, size_t> blob(int32_t column) const;
};

}  // namespace services::sql
