// Column name lists and row records; see SqlResultRows.h.
#include "services/sql/SqlResultRows.h"

#include <cstring>

#include "services/sql/DialectConnection.h"

namespace services::sql {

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

RowRecord RowRecord::copyOf(sqlite3_stmt* statement, const SQLColumnNameList& columns) {
  RowRecord row;
  row.columns = &columns;
  row.statement = statement;
  row.storageClasses.reserve(size_t(columns.count));
  row.values.reserve(size_t(columns.count));
  for (int32_t i = 0; i < columns.count; ++i) {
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
          row.values.emplace_back();
          break;
        }
        const size_t bytes = size_t(sqlite3_column_bytes16(statement, i));
        row.values.emplace_back(std::u16string(units, bytes / 2));
        row.estimatedBytes += uint32_t(bytes + 2);
        break;
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
        const size_t count = size_t(sqlite3_column_bytes(statement, i));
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
  row.readsDirectly = true;
  return row;
}

int32_t RowRecord::storageClass(int32_t column) const {
  if (readsDirectly) return sqlite3_column_type(statement, column);
  return storageClasses[size_t(column)];
}

double RowRecord::number(int32_t column) const {
  if (readsDirectly) return sqlite3_column_double(statement, column);
  const auto* value = std::get_if<double>(&values[size_t(column)]);
  return value ? *value : 0;
}

std::u16string_view RowRecord::text(int32_t column) const {
  if (readsDirectly) {
    const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
    if (!units) return {};
    return {units, size_t(sqlite3_column_bytes16(statement, column)) / 2};
  }
  const auto* value = std::get_if<std::u16string>(&values[size_t(column)]);
  return value ? std::u16string_view(*value) : std::u16string_view();
}

std::pair<const uint8_t*, size_t> RowRecord::blob(int32_t column) const {
  if (readsDirectly) {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
    return {bytes, bytes ? size_t(sqlite3_column_bytes(statement, column)) : 0};
  }
  const auto* value = std::get_if<std::vector<uint8_t>>(&values[size_t(column)]);
  if (!value) return {nullptr, 0};
  return {value->data(), value->size()};
}

}  // namespace services::sql
