// The schema query, its not-found outcome and the column details of one
// table or view; see SqlSchemaQuery.h.
#include "services/sql/SqlSchemaQuery.h"

#include <sqlite3.h>

#include <map>

#include "services/sql/DialectConnection.h"
#include "services/sql/SqlConnectionStatements.h"
#include "services/sql/SqlErrorIds.h"

namespace services::sql {

namespace {

// Builds the query over a database's schema table, the outcome for an empty result, and the column
// details of the tables and views found. A filter becomes query text in schemaQueryText; each
// resulting row is held by a SqlSchemaEntry, whose readColumns passes the row's table name to
// readSchemaColumns. That function prepares a select without stepping it, just to learn the column
// names, and then asks the engine about each one. Text is UTF-8 here but UTF-16 in row records and
// in the connection's table columns, hence the two converters.
constexpr std::string_view kNotInternal = "tbl_name not like '%sqlite_%' and name not like '%sqlite_%'";

// A script's text as an SQL string literal, its single quotes doubled.
std::string quoteSqlLiteral(std::string_view text) {
  // For example, it's becomes 'it''s', so a quote in the text cannot end the literal.
  std::string out = "'";
  for (char each : text) {
    out += each;
    if (each == '\'') out += '\'';
  }
  return out + "'";
}

// The detail text with each "%s" replaced by the next argument.
std::string fillDetailText(std::string_view text, const std::vector<std::string>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%s" with no argument left is copied as it stands. Inserted arguments are not scanned
    // again, so a "%s" inside an object name stays literal.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && next < arguments.size()) {
      out += arguments[next++];
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Expects well-formed UTF-8, as the sequence length comes from the lead byte alone. E2 82 AC has
// two extra bytes: the lead gives 2, and the next two steps give 0x82 and 0x20AC.
std::u16string utf16OfUtf8(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
    i += size_t(extra) + 1;
    // Codes past 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and
    // DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += char16_t(0xD800 + (code >> 10));
      out += char16_t(0xDC00 + (code & 0x3FF));
    } else {
      out += char16_t(code);
    }
  }
  return out;
}

// The reverse of utf16OfUtf8. A high surrogate is expected to be followed by its low half, and the
// two are joined into one code before the bytes are written.
std::string utf8OfUtf16(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size()) {
      code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// A sqlite3_exec row callback whose first argument points to a bool. Returning 0 lets the query go
// on; any other value would abort it.
int firstColumnIsOne(void* answer, int columns, char** values, char**) {
  *static_cast<bool*>(answer) = columns > 0 && values[0] && values[0][0] == '1';
  return 0;
}

// The column names switched to their plain form while the column query is
// prepared, when full column names are on; restored when the scope ends.
class PlainColumnNamesScope {
 public:
  explicit PlainColumnNamesScope(sqlite3* db) : m_db(db) {
    sqlite3_exec(m_db, "PRAGMA full_column_names", &firstColumnIsOne, &m_fullNames, nullptr);
    // With full names off neither the constructor nor the destructor changes a setting.
    if (!m_fullNames) return;
    sqlite3_exec(m_db, "PRAGMA short_column_names = 1", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA full_column_names = 0", nullptr, nullptr, nullptr);
  }
  ~PlainColumnNamesScope() {
    if (!m_fullNames) return;
    sqlite3_exec(m_db, "PRAGMA short_column_names = 0", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA full_column_names = 1", nullptr, nullptr, nullptr);
  }
  PlainColumnNamesScope(const PlainColumnNamesScope&) = delete;
  PlainColumnNamesScope& operator=(const PlainColumnNamesScope&) = delete;

 private:
  sqlite3* m_db;
  bool m_fullNames = false;
};

}  // namespace

// The filter's parts choose one of four conditions. An object asked for by name also brings those
// that belong to it: name "t" with kind "index" finds the indices on table t through tbl_name.
std::string schemaQueryText(const SqlSchemaFilter& filter) {
  std::string text = "select name, sql, tbl_name, type from ";
  text += filter.database == "temp" ? std::string("sqlite_temp_master")
                                    : quoteSqlIdentifier(filter.database) + ".sqlite_master";
  text += " where ";
  if (filter.name) {
    const std::string name = quoteSqlLiteral(*filter.name);
    // Here an internal object can be returned, but only by its exact name; the other three
    // conditions exclude internal ones altogether. The inner brackets matter because "and" binds
    // tighter than "or".
    if (filter.kind)
      text += "(name = " + name + " or (tbl_name = " + name +
              " and name not like '%sqlite_%')) and type = " + quoteSqlLiteral(*filter.kind);
    else text += "(name = " + name + " or tbl_name = " + name + ") and " + std::string(kNotInternal);
  } else if (filter.kind) {
    text += "type = " + quoteSqlLiteral(*filter.kind) + " and " + std::string(kNotInternal);
  } else {
    text += kNotInternal;
  }
  return text + ";";
}

SqlOperationOutcome schemaNotFoundOutcome(const SqlSchemaFilter& filter) {
  SqlOperationOutcome outcome;
  std::vector<std::string> arguments;
  // The order name, kind, database has to match the order of the "%s" places in the detail text,
  // which are filled by position.
  if (filter.name) arguments.push_back(*filter.name);
  if (filter.kind) arguments.push_back(*filter.kind);
  arguments.push_back(filter.database);
  const int32_t detailId = filter.name ? (filter.kind ? 1007 : 1008) : (filter.kind ? 1009 : 1010);
  outcome.resultCode = SQLITE_ERROR;
  outcome.detailId = detailId;
  outcome.message = fillDetailText(sqlErrorIdText(detailId), arguments);
  // Moved only now, as the message above is built from the same list.
  outcome.arguments = std::move(arguments);
  return outcome;
}

std::vector<SqlSchemaColumn> readSchemaColumns(DialectConnection* connection, std::string_view database,
                                               std::string_view table, bool isView) {
  std::vector<SqlSchemaColumn> columns;
  if (!connection) return columns;
  sqlite3* db = connection->handle();
  // Qualified by its database, so a table of the same name elsewhere is
  // never the one read.
  const std::string query =
      "select * from " + quoteSqlIdentifier(database) + "." + quoteSqlIdentifier(table) + ";";
  sqlite3_stmt* statement = nullptr;
  int resultCode = SQLITE_ERROR;
  {
    // SQLite fixes a statement's column names when it is prepared, so the scope can close before
    // they are read. The metadata lookup below needs the bare column name, not one joined to its
    // table.
    const PlainColumnNamesScope plainNames(db);
    resultCode = sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
  }
  if (resultCode != SQLITE_OK || !statement) {
    // Finalizing a null statement does nothing, so both ways into this branch are covered.
    sqlite3_finalize(statement);
    return columns;
  }
  // The types the script wrote, by column name (the stored types may be the
  // stock ones that carry the written type in a marker).
  std::map<std::string, std::string> writtenTypes;
  if (!isView)
    if (auto written = connection->tableColumns(utf16OfUtf8(database), utf16OfUtf8(table)))
      for (const SqlTableColumn& each : *written)
        writtenTypes.emplace(utf8OfUtf16(each.name), utf8OfUtf16(each.writtenType));
  // The metadata call wants null-terminated strings, which a string_view does not promise.
  const std::string databaseText(database);
  const std::string tableText(table);
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    SqlSchemaColumn column;
    column.name = name ? name : "";
    column.collation = "binary";
    // SQLite's metadata call reports an error for a view, so its columns keep just the name,
    // "binary" and the default flags.
    if (isView) {
      columns.push_back(std::move(column));
      continue;
    }
    const char* dataType = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    if (sqlite3_table_column_metadata(db, databaseText.c_str(), tableText.c_str(), column.name.c_str(),
                                      &dataType, &collation, &notNull, &primaryKey,
                                      &autoIncrement) != SQLITE_OK)
      continue;
    const auto written = writtenTypes.find(column.name);
    // The lookup is by exact spelling; a column not found there falls back to the type the engine
    // reports.
    if (written != writtenTypes.end()) column.dataType = written->second;
    else column.dataType = dataType ? dataType : "";
    // Any other collation, RTRIM included, is reported as "binary".
    if (collation && sqlite3_stricmp(collation, "NOCASE") == 0) column.collation = "noCase";
    column.primaryKey = primaryKey == 1;
    column.allowNull = notNull == 0;
    column.autoIncrement = autoIncrement == 1;
    columns.push_back(std::move(column));
  }
  sqlite3_finalize(statement);
  return columns;
}

std::string SqlSchemaEntry::textOf(int32_t column) const {
  // The text is converted to an owned string at once, so the result outlasts the row. A direct row
  // must still be current when this is called.
  if (row.storageClass(column) == SQLITE_NULL) return {};
  return utf8OfUtf16(row.text(column));
}

bool SqlSchemaEntry::isView() const { return textOf(kType) == "view"; }

bool SqlSchemaEntry::hasColumns() const {
  const std::string type = textOf(kType);
  return type == "table" || type == "view";
}

void SqlSchemaEntry::readColumns(std::string_view databaseName) {
  // An empty list counts as read, so a table that could not be read is not tried again. The row is
  // looked at last, and only if the details are wanted; a direct row must be current by then.
  if (!includeColumns || columns || !hasColumns()) return;
  columns = readSchemaColumns(database, databaseName, textOf(kTableName), isView());
}

}  // namespace services::sql
