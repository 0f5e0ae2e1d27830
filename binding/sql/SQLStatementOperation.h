// The execute operation of a script statement: on the connection's worker
// (or inline on a synchronous connection) it prepares the statement's text
// unless rows of an earlier call remain, binds the parameters, steps at
// most `prefetch` rows and copies them into row records that go to the main
// thread in batches of about `kBatchBytes`; on the main thread the result
// or the failure reaches the statement.
//
// A synchronous run's operation is kept by its statement for the next run
// (restart), and holds the parameters' plain values, counted, from the read
// to the bind instead of copying them.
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
  // The statement's counted reference taken again for a restarted run.
  void holdStatement(SQLStatementObject& statement);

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
  ~ExecuteSQLStatement() override;

  // A synchronous run again on an operation whose last run completed (its
  // references released): the statement's text, or none for a next.
  void restart(SQLConnectionObject& connection, SQLStatementObject& statement, ScriptObject* responder,
               bool withText, bool finalizeFirst, int32_t prefetch, bool updateHook);
  // The parameters object's properties (main thread): copied as entries,
  // or for a run inline (`inPlace`) held as the script values themselves
  // while each is a text, number, boolean, null or undefined, to be bound
  // from them without a copy.
  void readParameters(Atom parameters, bool inPlace = false);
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
  // The held values made entries of a new list (from then on the
  // parameters are copied); the held counts released.
  void copyHeldParameters();
  void releaseHeldParameters();
  // The held values checked and bound as bindSqlParameters would bind
  // their entries; false, nothing bound, when a check fails (the entries
  // then make the failure with its details).
  bool bindHeldParameters(services::sql::DialectConnection* database, sqlite3_stmt* prepared,
                          services::sql::SqlParameterIndexes& knownIndexes);
  int bindHeldText(sqlite3_stmt* prepared, int index, String* text);
  int placeOfHeldName(uint32_t i, String* name, sqlite3_stmt* prepared,
                      services::sql::SqlParameterIndexes& knownIndexes);
  void forgetKnownPlaces();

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
  // The parameters held in place: names and values, counted; the run's
  // GC root keeps them marked.
  struct HeldParameter {
    Atom name;
    Atom value;
  };
  static constexpr uint32_t kHeldCount = 8;
  HeldParameter m_held[kHeldCount] = {};
  uint32_t m_heldCount = 0;
  bool m_bindHeld = false;
  std::u16string m_units;  // a held name's or 8-bit text's UTF-16 units, reused
  // The places the held names had in the last run of this operation, by
  // held position: its names counted, so an equal pointer is the same
  // name; valid while the statement's indexes keep their generation.
  struct KnownPlace {
    String* name;
    int place;
  };
  KnownPlace m_knownPlaces[kHeldCount] = {};
  uint32_t m_knownGeneration = 0;
};

}  // namespace velmora
