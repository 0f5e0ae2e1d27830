// The schema operation: the query made on the main thread, the engine work
// on the worker or inline, the batches posted from the worker and the
// completion on the main thread; see SQLSchemaOperation.h.
#include "binding/sql/SQLSchemaOperation.h"

#include <sqlite3.h>

#include "binding/sql/SQLClasses.h"
#include "services/sql/DialectConnection.h"

namespace velmora {

namespace sql = services::sql;

namespace {

// A batch of schema entries for the connection of `operation`.
class SchemaResultMessage final : public platform::BackgroundWorkMessage {
 public:
  SchemaResultMessage(GetSQLSchemaOperation* operation, std::vector<sql::SqlSchemaEntry> entries, bool last)
      : m_operation(operation), m_entries(std::move(entries)), m_last(last) {}
  void deliver(platform::BackgroundWorkManager&) override { m_operation->deliverEntries(m_entries, m_last); }

 private:
  GetSQLSchemaOperation* m_operation;
  std::vector<sql::SqlSchemaEntry> m_entries;
  // True only for the batch that ends a successful run; its delivery makes the connection let go
  // of its current result.
  bool m_last;
};

// The estimated bytes of an entry with its column records.
uint32_t schemaEntryBytes(const sql::SqlSchemaEntry& entry) {
  // The row's own estimate plus, for each column read, 16 and its text lengths: a column "id" of
  // type "INTEGER" with collation "BINARY" adds 16 + 2 + 7 + 6 = 31.
  uint32_t bytes = entry.row.estimatedBytes;
  if (entry.columns)
    for (const sql::SqlSchemaColumn& each : *entry.columns)
      bytes += uint32_t(16 + each.name.size() + (each.dataType ? each.dataType->size() : 0) +
                        each.collation.size());
  return bytes;
}

}  // namespace

// The database handle, the query text and the outcome for an empty answer are all fixed here, so
// execute needs neither the filter nor the connection's later state.
GetSQLSchemaOperation::GetSQLSchemaOperation(SQLConnectionObject& connection, ScriptObject* responder,
                                             sql::SqlSchemaFilter filter, bool includeColumns)
    : BackgroundSQLOperation(connection, responder, "SCHEMA", true),
      m_databaseHandle(connection.handle()),
      m_includeColumns(includeColumns),
      m_query(sql::schemaQueryText(filter)),
      m_databaseName(filter.database),
      m_notFound(sql::schemaNotFoundOutcome(filter)) {}

GetSQLSchemaOperation::~GetSQLSchemaOperation() = default;

void GetSQLSchemaOperation::execute() {
  sql::DialectConnection* database = m_databaseHandle;
  if (!database) {
    m_outcome.failWith(SQLITE_ERROR, 1002);
    return;
  }
  sqlite3_stmt* prepared = nullptr;
  m_outcome.resultCode = sqlite3_prepare_v2(database->handle(), m_query.c_str(), -1, &prepared, nullptr);
  // A prepare can return SQLITE_OK with no statement, for example for empty text; that is turned
  // into SQLITE_MISUSE so the run still counts as failed.
  if (m_outcome.resultCode != SQLITE_OK || !prepared) {
    if (m_outcome.resultCode == SQLITE_OK) m_outcome.resultCode = SQLITE_MISUSE;
    m_outcome.collectErrorDetails(database, wantErrorDetails());
    sqlite3_finalize(prepared);
    return;
  }
  // Filled before the first step, since each row made below refers to this list.
  m_columnInfo = std::make_unique<sql::SQLColumnNameList>(
      sql::SQLColumnNameList::fromStatement(nullptr, prepared, true));
  const bool inlineRun = runsInline();
  std::vector<sql::SqlSchemaEntry> batch;
  uint32_t batchBytes = 0;
  uint32_t entriesSeen = 0;
  const auto makeEntry = [&](bool direct) {
    sql::SqlSchemaEntry entry;
    entry.row = direct ? sql::RowRecord::direct(prepared, *m_columnInfo)
                       : sql::RowRecord::copyOf(prepared, *m_columnInfo);
    entry.includeColumns = m_includeColumns;
    entry.database = database;
    return entry;
  };
  while (!isCancelled()) {
    m_outcome.resultCode = sqlite3_step(prepared);
    if (m_outcome.resultCode != SQLITE_ROW) break;
    ++entriesSeen;
    // Inline, the row becomes a script object before the next step moves the statement on, so the
    // direct form will do; batched rows outlive the step and are copied.
    if (inlineRun) {
      sql::SqlSchemaEntry entry = makeEntry(true);
      connection()->addSchemaRow(entry, m_databaseName);
      continue;
    }
    batch.push_back(makeEntry(false));
    // Read here on the worker, before the size is taken, so that the column records count towards
    // the batch.
    batch.back().readColumns(m_databaseName);
    batchBytes += schemaEntryBytes(batch.back());
    // Checked after the entry is added, so a batch may pass the limit: with 5200, entries of 3000
    // and 2500 go out together as 5500.
    if (batchBytes >= m_batchBytes) {
      manager()->postMessage(new SchemaResultMessage(this, std::move(batch), false));
      batch = {};
      batchBytes = 0;
    }
  }
  const int32_t stepCode = m_outcome.resultCode;
  sqlite3_finalize(prepared);
  // Tested before the step code, which after an early cancel may still be the prepare's SQLITE_OK.
  if (isCancelled()) {
    m_outcome = sql::SqlOperationOutcome{};
    m_outcome.resultCode = SQLITE_ABORT;
    return;
  }
  if (stepCode != SQLITE_DONE) {
    m_outcome.collectErrorDetails(database, wantErrorDetails());
    return;
  }
  if (entriesSeen == 0) {
    m_outcome = m_notFound;
    return;
  }
  m_outcome = sql::SqlOperationOutcome{};
  // Posted even when the batch is empty, because its flag ends the result; an inline run leaves
  // that to completeSchema.
  if (!inlineRun) manager()->postMessage(new SchemaResultMessage(this, std::move(batch), true));
}

void GetSQLSchemaOperation::deliverEntries(std::vector<sql::SqlSchemaEntry>& entries, bool last) {
  // The connection is null once the references are released, and the batch is then dropped.
  if (SQLConnectionObject* owner = connection()) owner->addSchemaRows(entries, m_databaseName, last);
}

void GetSQLSchemaOperation::dispatchResult() {
  connection()->completeSchema(m_outcome, responder());
  m_columnInfo.reset();
}

}  // namespace velmora
