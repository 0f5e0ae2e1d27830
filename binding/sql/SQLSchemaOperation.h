// The schema operation behind SQLConnection.loadSchema: on the connection's
// worker (or inline on a synchronous connection) it runs the schema query
// of one database, reads the columns of each table and view when they were
// asked for, and sends the entries to the main thread in batches of about
// `kBatchBytes`, where the connection builds the SQLSchemaResult from them.
//
// Invariants: the worker touches no reference count and makes no script
// object; every batch message names this operation, which outlives it
// because the completion is posted after the last batch. The column list
// the copied rows point to belongs to the operation and goes with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/sql/SQLOperations.h"
#include "services/sql/SqlResultRows.h"
#include "services/sql/SqlSchemaQuery.h"

namespace velmora {

class GetSQLSchemaOperation final : public BackgroundSQLOperation {
 public:
  static constexpr uint32_t kBatchBytes = 5200;

  GetSQLSchemaOperation(SQLConnectionObject& connection, ScriptObject* responder,
                        services::sql::SqlSchemaFilter filter, bool includeColumns);
  ~GetSQLSchemaOperation() override;

  // Main thread: one batch of entries made schema objects.
  void deliverEntries(std::vector<services::sql::SqlSchemaEntry>& entries, bool last);
  const std::string& query() const { return m_query; }

 protected:
  void execute() override;
  void dispatchResult() override;

 private:
  // The database the connection had when the load was asked for.
  services::sql::DialectConnection* m_databaseHandle;
  bool m_includeColumns;
  uint32_t m_batchBytes = kBatchBytes;
  std::string m_query;
  std::string m_databaseName;
  services::sql::SqlOperationOutcome m_notFound;
  std::unique_ptr<services::sql::SQLColumnNameList> m_columnInfo;
};

}  // namespace velmora
