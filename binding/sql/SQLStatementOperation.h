// The execute operation of a script statement: on the connection's worker
// (or inline on a synchronous connection) it prepares the statement's text
// unless rows of an earlier call remain, binds the parameters, steps at
// most `prefetch` rows and copies them into row records that go to the main
// thread in batches of about `kBatchBytes`; on the main thread the result
// or the failure reaches the statement.
//
// Invariants: the worker touches no reference count and makes no script
// object; every message it posts names this operation, which outlives them
// because its completion message is posted after them. The update hook is
// installed for the run only and removed on every path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binding/sql/SQLOperations.h"
#include "services/sql/SqlParameters.h"
#include "services/sql/SqlResultRows.h"

namespace velmora {

class SQLStatementObject;

// An operation that runs for one statement, linked to it while it runs.
class BackgroundSQLStatementOperation : public BackgroundSQLOperation {
 public:
  BackgroundSQLStatementOperation(SQLConnectionObject& connection, SQLStatementObject& statement,
                                  ScriptObject* responder, const char* operationName);
  ~BackgroundSQLStatementOperation() override;
  void releaseReferences() override;
  // The statement is being destroyed: waits for a running execute, drops
  // the statement uncounted and releases the rest.
  void forgetStatement();
  SQLStatementObject* statement() const { return m_statement; }

 protected:
  void linkConnection() override;
  void unlinkConnection() override;
  // Releases the statement once the result was dispatched.
  void dispatchResult() override;

 private:
  void releaseStatement();
  SQLStatementObject* m_statement;  // counted
};

class ExecuteSQLStatement final : public BackgroundSQLStatementOperation {
 public:
  static constexpr uint32_t kBatchBytes = 51200;

  // `sqlText` is none for a next; `updateHook` installs the engine's update
  // hook for the run.
  ExecuteSQLStatement(SQLConnectionObject& connection, SQLStatementObject& statement, ScriptObject* responder,
                      std::optional<std::u16string> sqlText, bool finalizeFirst, int32_t prefetch,
                      bool updateHook);
  // A run of the statement's own text (SQLStatementObject::preparedText)
  // read in place, not copied: for a run inline, which ends before the
  // statement can be given another text.
  struct StatementText {};
  ExecuteSQLStatement(SQLConnectionObject& connection, SQLStatementObject& statement, ScriptObject* responder,
                      StatementText, bool finalizeFirst, int32_t prefetch, bool updateHook);

  // The parameters object's properties as entries (main thread).
  void readParameters(Atom parameters);
  // The statement's cancel flag, else the connection's cancel.
  bool isStopped();
  // Main thread: a batch of row records made item objects; the update
  // hook's row change made an event.
  void deliverRows(std::vector<services::sql::RowRecord>& rows);
  void deliverUpdate(int32_t action, const std::string& database, const std::string& table, double rowId);
  // The engine's update hook (user data: the operation).
  static void sqlUpdateHook(void* operation, int action, const char* database, const char* table,
                            sqlite3_int64 rowId);

 protected:
  void execute() override;
  void dispatchResult() override;

 private:
  void collectRows(services::sql::DialectConnection* database);
  void endWithAbort();

  std::optional<std::u16string> m_ownText;
  const std::u16string* m_sqlText = nullptr;  // none for a next: m_ownText's or the statement's
  // The database the connection had when the run was asked for, so a close
  // queued after the run does not take it away first.
  services::sql::DialectConnection* m_databaseHandle;
  int32_t m_prefetch;
  uint32_t m_batchBytes = kBatchBytes;
  bool m_finalizeFirst;
  bool m_updateHook;
  double m_lastInsertRowId = 0;
  double m_changes = 0;
  std::unique_ptr<services::sql::SQLColumnNameList> m_columnInfo;
  std::optional<services::sql::SqlParameterList> m_parameters;
};

}  // namespace velmora
