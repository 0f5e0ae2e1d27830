// The SQL error ids of SqlErrorList.h as a table: the text of a detail id,
// the player's SQL error id a result code reports, and `sqlDetailId`, which
// names an id at a site and fails to compile when the list lacks it.
//
// Invariant: every id handed out by this header is a line of SqlErrorList.h.
#pragma once

#include <array>
#include <cstdint>

namespace services::sql {

struct SqlErrorIdRow {
  int32_t id;
  int32_t resultCode;  // the engine result code reported by the id, 0 for none
  const char* text;    // null for the player's 3100 range
};

inline constexpr SqlErrorIdRow kSqlErrorIds[] = {
#define SQL_ERROR_ID(id, resultCode, text) {id, resultCode, text},
#include "services/sql/SqlErrorList.h"
#undef SQL_ERROR_ID
};

constexpr bool sqlErrorIdsAscending() {
  for (size_t i = 1; i < std::size(kSqlErrorIds); ++i)
    if (kSqlErrorIds[i - 1].id >= kSqlErrorIds[i].id) return false;
  return true;
}
static_assert(sqlErrorIdsAscending(), "SqlErrorList.h must list its ids in ascending order");

constexpr const SqlErrorIdRow* findSqlErrorId(int32_t id) {
  for (const SqlErrorIdRow& row : kSqlErrorIds)
    if (row.id == id) return &row;
  return nullptr;
}

// An id that a site raises, checked against the list when compiled.
consteval int32_t sqlDetailId(int32_t id) {
  if (findSqlErrorId(id) == nullptr) throw "not a line of SqlErrorList.h";
  return id;
}

// The message of a detail id (1001 to 2511), null for any other id.
constexpr const char* sqlErrorIdText(int32_t id) {
  const SqlErrorIdRow* row = findSqlErrorId(id);
  return row != nullptr ? row->text : nullptr;
}

// The player's SQL error id that an engine result code (its primary part)
// reports: 3115 to 3138 and 3143; -1 for every other code (interrupt and
// not-found among them).
constexpr int32_t sqlErrorIdForResultCode(int32_t resultCode) {
  if (resultCode == 0) return -1;
  for (const SqlErrorIdRow& row : kSqlErrorIds)
    if (row.resultCode == resultCode) return row.id;
  return -1;
}

}  // namespace services::sql
