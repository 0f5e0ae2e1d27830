// One engine connection with the system's SQL dialect around it: the
// per-connection state the dialect adds (the compatibility value, the
// error detail of the last failure), the authorizer that refuses what
// application SQL may not do, the conversion function the rewritten
// statements call, and the routines the SQL front end uses beside the
// engine's own interface.
//
// Invariant: script SQL reaches the engine only through
// `prepareApplicationSql`, which rewrites it (SqlStatementRewriter.h) and
// prepares it with the refusals armed; the front end's own statements go
// through the engine's ordinary prepare with nothing refused. The connection
// is used from one thread at a time (the thread that owns it); the routines
// that read its state hold the engine's connection mutex as well.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/sql/SqlAffinity.h"
#include "services/sql/SqlErrorDetail.h"
#include "services/sql/SqlStatementRewriter.h"

namespace services::sql {

class DialectConnection final : private SqlSchemaServices {
 public:
  // Opens a database through sqlite3_open_v2 and sets the dialect up; on
  // failure, nothing and the engine's result code in `resultCode`.
  static std::unique_ptr<DialectConnection> open(const std::string& path, int flags, const char* vfs,
                                                 int* resultCode);
  ~DialectConnection() override;
  DialectConnection(const DialectConnection&) = delete;
  DialectConnection& operator=(const DialectConnection&) = delete;

  sqlite3* handle() const { return db_; }
  // Keeps an object (the VFS the connection was opened through) alive
  // until the engine connection is closed.
  void holdUntilClosed(std::shared_ptr<void> owner) { heldUntilClosed_ = std::move(owner); }

  // Stores the compatibility value (the database's user version, 200000 for
  // a database this system created): 199999 or less lets a double-quoted
  // word stand for a string in a DEFAULT and in the schema's constant
  // expressions.
  void setCompatibilityValue(int32_t value);
  int32_t compatibilityValue() const { return compatibilityValue_; }

  // The detail of the last failure: its id (-1 for none) and arguments
  // (nothing when the detail has none, as in the engine's null list).
  int32_t getErrorDetailId();
  std::optional<std::vector<std::string>> getErrorDetailArguments();

  // The engine's UTF-16 prepare for script SQL: the first statement of the
  // text (to its first NUL; `byteLength` -1 for a terminated text) is
  // rewritten for the dialect and prepared with the refusals armed. A
  // refused statement gives SQLITE_ERROR, no statement and its detail.
  // With `dataAction` (holding -1), the first delete, insert, select or
  // update action the authorizer sees while compiling is stored there.
  int prepareApplicationSql(const char16_t* sql, int byteLength, sqlite3_stmt** statement,
                            const char16_t** tail, int32_t* dataAction = nullptr);

  // The affinity code of the table column a result column comes from; None
  // (`b`) for an expression, a view, or a table or column not found.
  SqlAffinity getColumnAffinity(sqlite3_stmt* statement, int column);

  // The columns of a table with the types the script wrote.
  std::optional<std::vector<SqlTableColumn>> tableColumns(std::u16string_view schema,
                                                          std::u16string_view table) override;

 private:
  friend std::string getErrorMessageCopy(DialectConnection* connection);
  friend class DialectAuthorizer;
  friend class DialectValueConversion;

  struct RecordedDetail {
    int32_t id = -1;
    std::optional<std::vector<std::string>> arguments;
    std::string message;
    // The engine's state that the detail belongs to: a later call of the
    // engine that changes it makes the recorded detail stale.
    int engineCode = SQLITE_OK;
    std::string engineMessage;
  };

  explicit DialectConnection(sqlite3* db);
  void configure();
  std::optional<double> julianDay(std::u16string_view text) override;
  const RecordedDetail* currentRecordedDetail() const;
  void recordDetail(int32_t id, std::vector<std::string> arguments, std::string message);
  void recordDataAction(int action, const char* table);
  int refuse(int32_t id, std::vector<std::string> arguments, std::string message);
  SqlErrorDetail currentDetail();

  sqlite3* db_;
  int32_t compatibilityValue_ = 0;
  RecordedDetail recorded_;
  bool hasRecorded_ = false;
  // Set while script SQL is being prepared.
  bool applicationSql_ = false;
  SqlStatementKind statementKind_ = SqlStatementKind::Empty;
  std::u16string_view statementText_;
  std::optional<RecordedDetail> refusal_;
  bool refusalIsRead_ = false;
  sqlite3_stmt* julianDayStatement_ = nullptr;
  std::shared_ptr<void> heldUntilClosed_;  // released after the close
  int32_t* dataAction_ = nullptr;          // set during one prepare
};

// The message of the last failure: the refusal's or conversion's own text,
// else the engine's. For a null connection the engine's out-of-memory text.
std::string getErrorMessageCopy(DialectConnection* connection);

// True when the main, "temp" or an attached database of the connection
// has a read or write transaction open; false for a null connection.
bool isAnyDatabaseInTransaction(const DialectConnection* connection);

// Binds a date (the fields of a script's Date, no time-zone offset) as the
// REAL Julian day of the engine's date routines, to the millisecond. The
// parameter index is checked as for every bind; the engine's result code.
int bindDate(sqlite3_stmt* statement, int index, int32_t year, int32_t month, int32_t day, int32_t hour,
             int32_t minute, int32_t second, int32_t millisecond);

// The Julian day in milliseconds of calendar fields, by the engine's
// algorithm (its computeJD), without a time-zone offset.
int64_t julianDayMilliseconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                              double seconds);

// The calendar fields of a Julian day (month 1-12), by the engine's
// algorithm (its computeYMD and computeHMS), to the whole millisecond;
// none for a day outside the engine's calendar (years 0000 to 9999, as its
// date functions accept) or one that is not a number.
struct SqlDateFields {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
std::optional<SqlDateFields> julianDayFields(double julianDay);

// The text of a DATE value (a Julian day): "YYYY-MM-DD" at midnight,
// "YYYY-MM-DD HH:MM:SS.mmm" otherwise; none outside the calendar.
std::optional<std::string> dateText(double julianDay);

}  // namespace services::sql
