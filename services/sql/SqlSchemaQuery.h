// The engine work of loading a database's schema: the query over the
// schema table of one database (tables, views, indices and triggers,
// filtered by object name and kind), the not-found outcome each filter
// reports when nothing matches, and the column details of one table or
// view (declared type as the script wrote it, collation, key, null and
// auto-increment flags).
//
// Invariant: every name and kind a script gives enters the query text as
// an SQL string literal with its single quotes doubled, and every database
// or table name as a quoted identifier; nothing a script gives is ever
// spliced into the text unquoted. Objects whose name or table name match
// '%sqlite_%' under LIKE (the engine's own, and, since '_' is a wildcard,
// user names such as "mysqliteX" too) are left out unless asked for by
// name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/sql/SqlOperationOutcome.h"
#include "services/sql/SqlResultRows.h"

namespace services::sql {

class DialectConnection;

// What a loadSchema asks for: the object name and the kind ("table",
// "view", "index", "trigger") are optional; the database is "main",
// "temp" or an attached name.
struct SqlSchemaFilter {
  std::optional<std::string> name;
  std::optional<std::string> kind;
  std::string database;
};

// "select name, sql, tbl_name, type from <schema table> where ...;"
std::string schemaQueryText(const SqlSchemaFilter& filter);

// The failure reported when no object matches: result code 1, detail 1007
// (name and kind), 1008 (name), 1009 (kind) or 1010 (neither), the detail's
// text with its arguments put in, and the arguments.
SqlOperationOutcome schemaNotFoundOutcome(const SqlSchemaFilter& filter);

// One column of a table or view.
struct SqlSchemaColumn {
  std::string name;
  std::optional<std::string> dataType;  // as written; none for a view's columns
  std::string collation;                // "noCase" or "binary"
  bool primaryKey = false;
  bool allowNull = true;
  bool autoIncrement = false;
};

// The columns of the table (or view) in result order, read with the
// connection's full column names switched off for the prepare and
// restored afterwards. A table column whose metadata cannot be read is
// left out; a table that cannot be read gives an empty list.
std::vector<SqlSchemaColumn> readSchemaColumns(DialectConnection* connection, std::string_view database,
                                               std::string_view table, bool isView);

// One row of the schema query (columns name, sql, tbl_name, type), copied
// or read directly, with its column details once they were read.
struct SqlSchemaEntry {
  RowRecord row;
  std::optional<std::vector<SqlSchemaColumn>> columns;
  bool includeColumns = false;
  DialectConnection* database = nullptr;  // not owned

  static constexpr int32_t kName = 0, kSql = 1, kTableName = 2, kType = 3;
  // The UTF-8 text of a column (empty for NULL).
  std::string textOf(int32_t column) const;
  // Whether the entry is a table or a view, the ones with columns.
  bool hasColumns() const;
  bool isView() const;
  // Reads the column details when they were asked for and are not read yet.
  void readColumns(std::string_view databaseName);
};

}  // namespace services::sql
