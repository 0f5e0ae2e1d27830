// Column name lists and row records; see SqlResultRows.h.
#include "services/sql/SqlResultRows.h"

#include <cstring>

#include "services/sql/DialectConnection.h"

namespace services::sql {

// Turns the row a SQLite statement sits on into column names, type codes and row records. The name
// list is built first, because both kinds of RowRecord keep a pointer to it and copyOf takes its
// column count from it. A copied record answers from its own vectors, while a direct one goes back
// to the statement at each read. Both kinds meet in cell, which the four small accessors call, so
// their callers need not know which one they hold.
SQLColumnNameList SQLColumnNameList::fromStatement(DialectConnection* connection, sqlite3_stmt* statement,
                                                   bool shortNames) {
  SQLColumnNameList list;
  list.count = sqlite3_column_count(statement);
  for (int32_t i = 0; i < list.count; ++i) {
    const char* engineName = sqlite3_column_name(statement, i);
    std::string name = engineName ? engineName : "";
    const size_t dot = name.find('.');
    if (shortNames && dot != std::string::npos) name.erase(0, dot + 1);
    if (!shortNames)
      for (char& each : name)
        if (each == '.') each = '_';
    list.names.push_back(std::move(name));
    const SqlAffinity affinity = connection ? connection->getColumnAffinity(statement, i) : SqlAffinity::None;
    list.affinities.push_back(int32_t(static_cast<unsigned char>(affinity)));
  }
  return list;
}

// The statement must already sit on a row. Only the address of the list is kept, so the list has
// to live as long as columns is used.
RowRecord RowRecord::copyOf(sqlite3_stmt* statement, const SQLColumnNameList& columns) {
  RowRecord row;
  row.columns = &columns;
  row.statement = statement;
  row.storageClasses.reserve(size_t(columns.count));
  row.values.reserve(size_t(columns.count));
  for (int32_t i = 0; i < columns.count; ++i) {
    // Asked before the value is read: after a conversion SQLite no longer defines what the column
    // type call returns.
    const int32_t kind = sqlite3_column_type(statement, i);
    row.storageClasses.push_back(kind);
    row.estimatedBytes += 8;
    switch (kind) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        row.values.emplace_back(sqlite3_column_double(statement, i));
        row.estimatedBytes += 8;
        break;
      case SQLITE_TEXT: {
        const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, i));
        if (!units) {
          // The class stays TEXT with no value behind it, and cell then gives an empty view. Each
          // path adds one entry, which keeps values in step with storageClasses.
          row.values.emplace_back();
          break;
        }
        // The size is taken after the text16 call so that it measures the UTF-16 form: three units
        // give 6 bytes, and the estimate grows by 6 + 2.
        const size_t bytes = size_t(sqlite3_column_bytes16(statement, i));
        row.values.emplace_back(std::u16string(units, bytes / 2));
        row.estimatedBytes += uint32_t(bytes + 2);
        break;
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
        const size_t count = size_t(sqlite3_column_bytes(statement, i));
        // SQLite gives a null pointer for an empty blob; both ends of the range are then null and
        // the vector is empty.
        row.values.emplace_back(std::vector<uint8_t>(bytes, bytes + (bytes ? count : 0)));
        row.estimatedBytes += uint32_t(count);
        break;
      }
      default:
        row.values.emplace_back();
        break;
    }
  }
  return row;
}

RowRecord RowRecord::direct(sqlite3_stmt* statement, const SQLColumnNameList& columns) {
  RowRecord row;
  row.columns = &columns;
  row.statement = statement;
  // Sends cell to the statement, as storageClasses and values stay empty in this kind of record.
  row.readsDirectly = true;
  return row;
}

// A direct cell reads the column's value object, so the statement's lock
// is taken once for the column: the value is read on the thread that steps
// the statement, while it sits on the row. A text the engine could not
// convert is asked for again through the statement, which records the
// failure as a column read does.
RowRecord::Cell RowRecord::cell(int32_t column) const {
  Cell cell;
  if (!readsDirectly) {
    // The text and bytes handed out below point into this record's values, so a cell must not
    // outlive the record.
    cell.storageClass = storageClasses[size_t(column)];
    const SqlRowValue& value = values[size_t(column)];
    if (const auto* number = std::get_if<double>(&value)) cell.number = *number;
    else if (const auto* text = std::get_if<std::u16string>(&value)) cell.text = *text;
    else if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value)) {
      cell.bytes = bytes->data();
      cell.byteCount = bytes->size();
    }
    return cell;
  }
  sqlite3_value* value = sqlite3_column_value(statement, column);
  cell.storageClass = sqlite3_value_type(value);
  switch (cell.storageClass) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      cell.number = sqlite3_value_double(value);
      break;
    case SQLITE_TEXT: {
      if (const auto* units = static_cast<const char16_t*>(sqlite3_value_text16(value)))
        cell.text = {units, size_t(sqlite3_value_bytes16(value)) / 2};
      else if ((units = static_cast<const char16_t*>(sqlite3_column_text16(statement, column))))
        cell.text = {units, size_t(sqlite3_column_bytes16(statement, column)) / 2};
      break;
    }
    case SQLITE_BLOB:
      cell.bytes = static_cast<const uint8_t*>(sqlite3_value_blob(value));
      cell.byteCount = cell.bytes ? size_t(sqlite3_value_bytes(value)) : 0;
      break;
    default:
      break;
  }
  return cell;
}

// Each of these accessors reads a whole cell, so code that needs both class and value does better
// with one call to cell.
int32_t RowRecord::storageClass(int32_t column) const { return cell(column).storageClass; }

double RowRecord::number(int32_t column) const { return cell(column).number; }

std::u16string_view RowRecord::text(int32_t column) const { return cell(column).text; }

std::pair<const uint8_t*, size_t> RowRecord::blob(int32_t column) const {
  const Cell read = cell(column);
  return {read.bytes, read.byteCount};
}

}  // namespace services::sql
