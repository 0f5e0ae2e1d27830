// The native side of plumo.data.SQLConnection and plumo.data.SQLStatement.
// A connection's natives answer its properties from the engine handle and
// make one operation (SQLOperations.h) per request, run inline on a
// synchronous connection or queued on the connection's own worker. A
// statement runs its text as an execute operation (SQLStatementOperation.h)
// on its connection and turns the rows into objects of its item class. Until
// an open succeeds a connection reads as not connected, and a statement as
// idle: not prepared, complete, not executing, with the class Object for
// its rows.
//
// Invariant: a statement's connection, item class, result queue and
// pending rows are counted references; the item class is never null. A
// statement is in its connection's list exactly while its connection field
// names that connection; the list is changed on the main thread under its
// lock, which the worker takes to walk it. A synchronous connection owns its open database and closes it
// when it is destroyed; an asynchronous one leaves it to its worker, which
// closes the database it recorded when it shuts down.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "services/sql/SqlParameters.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/objects/AtomHashtable.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

struct sqlite3_stmt;

namespace services::sql {
class BackgroundSQLWorkManager;
class CodecVfs;
class DialectConnection;
struct SqlOperationOutcome;
struct SqlSchemaEntry;
struct RowRecord;
struct SQLColumnNameList;
}  // namespace services::sql

namespace velmora {

class ArrayObject;
class BackgroundSQLOperation;
class ExecuteSQLStatement;
class SQLStatementObject;

class String;

class SQLConnectionObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  ~SQLConnectionObject() override;

  // ---- natives ----
  // While the database handle is open, and from a close's posting until
  // its completion.
  AotBool connected() const { return (handle() || m_closing) ? 1 : 0; }
  AotBool autoCompact();
  uint32_t cacheSize();
  uint32_t pageSize();
  double totalChanges();
  AotBool inTransaction();
  double lastInsertRowID();
  void setCacheSize(uint32_t value);
  String* columnNameStyle();
  void setColumnNameStyle(String* style);
  // One more listener wants the update notices of the database.
  void registerUpdateNotification() { ++m_updateListeners; }
  void unregisterUpdateNotification() {
    if (m_updateListeners > 0) --m_updateListeners;
  }
  void open(Atom reference, String* openMode, AotBool autoCompact, int32_t pageSize, ScriptObject* key);
  void openAsync(Atom reference, String* openMode, ScriptObject* responder, AotBool autoCompact,
                 int32_t pageSize, ScriptObject* key);
  void close(ScriptObject* responder);
  void begin(String* sql, ScriptObject* responder);
  void commit(ScriptObject* responder);
  void rollback(ScriptObject* responder);
  void setSavepoint(String* sql, ScriptObject* responder);
  void releaseSavepoint(String* sql, ScriptObject* responder);
  void rollbackToSavepoint(String* sql, ScriptObject* responder);
  void attach(String* name, Atom reference, ScriptObject* responder, ScriptObject* key);
  void detach(String* name, ScriptObject* responder);
  void analyze(String* resourceName, ScriptObject* responder);
  void deanalyze(ScriptObject* responder);
  void clean(ScriptObject* responder);
  void cancel(ScriptObject* responder);
  void rekey(ScriptObject* newKey, ScriptObject* responder);
  // The schema operation of the kind (null: all), object name (null: all)
  // and database.
  void loadSchema(String* kind, String* name, String* database, AotBool includeColumns,
                  ScriptObject* responder);
  // The newest SQLSchemaResult nobody has taken; null when none waits.
  ScriptObject* getSchemaResult();

  // ---- the schema results (SQLSchemaResults.cpp, main thread) ----
  // Queues a new SQLSchemaResult as the current one unless one is current.
  void beginSchemaResult();
  // The entries made schema objects of the current result; the last batch
  // ends it. A script error drops the rest of the batch; the entries are
  // freed in every case.
  void addSchemaRows(std::vector<services::sql::SqlSchemaEntry>& entries, const std::string& databaseName,
                     bool last);
  void addSchemaRow(services::sql::SqlSchemaEntry& entry, const std::string& databaseName);
  // The schema operation's report: the newest result to the responder,
  // else a "schema" SQLEvent; a failure as every operation's.
  void completeSchema(const services::sql::SqlOperationOutcome& outcome, ScriptObject* responder);
  // The close drops the results nobody took.
  void dropSchemaResults();

  // ---- what the SQL operations use ----
  services::sql::DialectConnection* handle() const { return m_handle.load(std::memory_order_acquire); }
  // The open stores the handle it opened (null after a failure).
  void storeHandle(services::sql::DialectConnection* handle) {
    m_handle.store(handle, std::memory_order_release);
  }
  bool isSynchronous() const { return m_synchronous; }
  void setClosing(bool closing) { m_closing = closing; }
  uint32_t updateListenerCount() const { return m_updateListeners; }
  BackgroundSQLOperation* runningOperation() const { return m_runningOperation.load(); }
  void setRunningOperation(BackgroundSQLOperation* operation) { m_runningOperation.store(operation); }
  const std::shared_ptr<services::sql::CodecVfs>& codecVfs() const { return m_codecVfs; }
  // Runs the operation inline (synchronous connection; a script error
  // passes on after the operation is deleted) or queues it on the worker.
  void runOperation(BackgroundSQLOperation* operation);
  // The worker of an asynchronous connection, made when allowed; null for a
  // synchronous one or while the player's core goes away.
  services::sql::BackgroundSQLWorkManager* getWorkManager(bool create);

  // ---- the reports (SQLConnectionReports.cpp) ----
  // A responder's result call with a value; else an SQLEvent of the
  // operation's type, to the responder or dispatched here.
  void reportSuccess(const char* operationName, ScriptObject* responder, Atom value);
  // The SQLError of the failure: to the responder's status, thrown
  // (throwError), or in an SQLErrorEvent on the target, with the trace line
  // when nobody handles it.
  void reportError(EventDispatcherObject* target, const services::sql::SqlOperationOutcome& outcome,
                   const char* operationName, bool throwError, ScriptObject* responder);

  // ---- the statements (SQLStatementNatives.cpp) ----
  // An execute operation for the statement: its text (none for a next),
  // prepared anew unless the statement keeps one of that text; the
  // parameters read now; the prefetch.
  void executeStatement(SQLStatementObject* statement, String* text, Atom parameters, int32_t prefetch,
                        ScriptObject* responder);
  void addStatement(SQLStatementObject* statement);
  void removeStatement(SQLStatementObject* statement);
  // Any thread (the close and the cancel run them on the worker): each
  // listed statement's engine statement finalized.
  void finalizeStatements();
  // Main thread: SQLStatementObject::cancel on each listed statement.
  void cancelStatements();
  // Main thread, from the destructor: each listed statement cancelled and
  // left without a connection.
  void detachStatements();
  // The column naming changed: each listed statement prepares anew.
  void requestStatementsReprepare();
  // An SQLUpdateEvent of the row change on this connection (main thread).
  void dispatchUpdateEvent(int32_t action, const char* databaseName, const char* tableName, double rowId);

 private:
  void commonOpen(Atom reference, String* openMode, ScriptObject* responder, bool autoCompact,
                  int32_t pageSize, ScriptObject* key);
  // The native path of a File reference (":memory:" for null), whether a
  // file exists there; ArgumentError 3113 for anything else.
  std::string resolveDatabasePath(Atom reference, bool* fileExisted);
  void postStatement(const char* operationName, std::string text, ScriptObject* responder,
                     bool wantErrorDetails = true);
  void runStatementInline(SQLStatementObject* statement, bool withText, Atom parameters, bool reprepare,
                          int32_t prefetch, ScriptObject* responder, bool hook);
  std::shared_ptr<services::sql::CodecVfs> ensureCodecVfs();
  void makeSchemaObject(const std::string& databaseName, services::sql::SqlSchemaEntry& entry,
                        ArrayObject* const lists[4]);

  std::atomic<services::sql::DialectConnection*> m_handle{nullptr};  // see the destructor
  std::atomic<BackgroundSQLOperation*> m_runningOperation{nullptr};
  std::shared_ptr<services::sql::CodecVfs> m_codecVfs;
  platform::CriticalSection m_statementsLock;
  std::vector<SQLStatementObject*> m_statements;  // not counted; removed entries are null
  ArrayObject* m_schemaResults = nullptr;         // counted, made with the first result
  ScriptObject* m_currentSchemaResult = nullptr;  // counted, the result being filled
  int32_t m_workerId = -1;
  int32_t m_columnNameStyle = 0;
  uint32_t m_updateListeners = 0;
  bool m_synchronous = false;
  bool m_closing = false;
};

class SQLStatementObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  // The item class starts as the class Object, the result queue empty.
  SQLStatementObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* objectClass);
  ~SQLStatementObject() override;

  // ---- natives ----
  ScriptObject* sqlConnection() const { return m_connection; }
  void setSqlConnection(ScriptObject* connection);
  ScriptObject* itemClass() const { return m_itemClass; }
  void setItemClass(ScriptObject* itemClass);
  // True while the statement holds an engine statement prepared for its text.
  AotBool prepared() const { return m_prepared.load() ? 1 : 0; }
  // True while a run is in progress, and also while a paged result waits
  // for its next batch (the statement is not complete).
  AotBool isExecuting() const { return (m_executing || !m_complete.load()) ? 1 : 0; }
  // Whether the engine sees one or more complete statements in the text
  // (a null text is not complete).
  AotBool isSQLComplete(String* sql) const;
  // The newest result waiting to be taken; null when none waits.
  ScriptObject* getResult();
  void internalExecute(String* sql, Atom parameters, AotBool reprepare, int32_t prefetch,
                       ScriptObject* responder);
  void internalNext(int32_t prefetch, ScriptObject* responder);
  void internalCancel() { cancel(); }

  // ---- what the execute operation uses ----
  // Finalizes the engine statement (any thread; one finalize however many
  // threads ask), not cancelled, complete.
  void finalize();
  // Finalized at once when nothing runs for it, else only flagged for the
  // running operation to see.
  void cancel();
  std::atomic<sqlite3_stmt*>& preparedSlot() { return m_prepared; }
  // The parameter names' indexes in the engine statement (the execute
  // operation's thread, which clears them when it prepares the statement).
  services::sql::SqlParameterIndexes& parameterIndexes() { return m_parameterIndexes; }
  int32_t statementKind() const { return m_statementKind; }
  void setStatementKind(int32_t kind) { m_statementKind = kind; }
  bool isComplete() const { return m_complete.load() != 0; }
  void setComplete(bool complete) { m_complete.store(complete ? 1 : 0); }
  void setExecuting(bool executing) { m_executing = executing ? 1 : 0; }
  bool isCancelled() const { return m_cancelled.load() != 0; }
  void clearCancelled() { m_cancelled.store(0); }
  BackgroundSQLOperation* runningOperation() const { return m_runningOperation.load(); }
  void setRunningOperation(BackgroundSQLOperation* operation) { m_runningOperation.store(operation); }
  // The execute operation of the last run inline, kept for the next one
  // (main thread): taken while it runs, so a run started from its result's
  // script makes its own; kept back once completed (a second is deleted).
  ExecuteSQLStatement* takeIdleRun() { return std::exchange(m_idleRun, nullptr); }
  void keepIdleRun(ExecuteSQLStatement* run);
  // The connection's column naming changed: the next execute prepares anew.
  void requestReprepare() { m_reprepare = true; }
  // A run of `text` is asked for (main thread): whether the engine statement
  // it holds was prepared from that text on this connection and may be reset
  // and rebound rather than prepared anew. The text is remembered for the
  // next run, in its UTF-16 form (copied only when it changed).
  bool keepsPreparedText(String* text);
  const std::u16string& preparedText() const { return m_preparedText; }
  SQLConnectionObject* connectionObject() const { return static_cast<SQLConnectionObject*>(m_connection); }
  // The connection is being destroyed: its reference is dropped uncounted.
  void forgetConnection() { m_connection = nullptr; }

  // ---- results (main thread) ----
  // Each row made an item object and appended to the pending rows.
  void addRows(std::vector<services::sql::RowRecord>& rows);
  // The rows stepped for a result that will not come (a failed, cancelled
  // or newly started run) are dropped, so no later result carries them.
  void dropPendingRows();
  // A new run starts: the names made for the last run's columns go.
  void forgetColumnNames();
  // The SQLResult of the rows gathered since the last one: to the
  // responder, else queued (one without rows held unmade until script
  // takes it or a newer result comes) and announced by a "result" event.
  void deliverResult(int32_t resultCode, double rowsAffected, double lastInsertRowId,
                     ScriptObject* responder);
  // What the newest SQLResult was constructed with (its rows counted), so
  // the natives' results can be read before the class's bodies exist.
  struct DeliveredResult {
    ArrayObject* data = nullptr;
    double rowsAffected = 0;
    double lastInsertRowId = 0;
    bool complete = true;
  };
  const DeliveredResult& lastDelivered() const { return m_lastDelivered; }
  // The rows arrived for the result still to come.
  uint32_t pendingRowCount() const;

 private:
  // A result's SQLResult, its fields stored; null without the class.
  ScriptObject* makeResult(ArrayObject* data, double rowsAffected, bool complete, double lastInsertRowId);
  // The held result made an SQLResult at the queue's end.
  void queueHeldResult();
  // The newest result when it has no rows, before its SQLResult is made.
  struct HeldResult {
    double rowsAffected;
    double lastInsertRowId;
    bool complete;
  };

  ScriptObject* m_connection = nullptr;    // counted
  ScriptObject* m_itemClass = nullptr;     // counted
  ArrayObject* m_resultQueue = nullptr;    // counted, the oldest result first
  std::optional<HeldResult> m_heldResult;  // newer than the queue's
  ArrayObject* m_pendingData = nullptr;    // counted, null without rows
  DeliveredResult m_lastDelivered;         // its data counted
  std::atomic<sqlite3_stmt*> m_prepared{nullptr};
  services::sql::SqlParameterIndexes m_parameterIndexes;  // of m_prepared
  std::atomic<BackgroundSQLOperation*> m_runningOperation{nullptr};
  ExecuteSQLStatement* m_idleRun = nullptr;  // owned, its references released
  int32_t m_statementKind = -1;              // of the prepare that made m_prepared
  std::atomic<uint8_t> m_complete{1};        // no result pending; finalized on the worker too
  uint8_t m_executing = 0;
  std::atomic<uint8_t> m_cancelled{0};
  bool m_reprepare = false;
  std::u16string m_preparedText;       // of the last run asked for (main thread)
  String* m_preparedString = nullptr;  // counted, that run's String
  // The interned names of a run's column list, made with its first row.
  ArrayObject* columnNamesOf(const services::sql::SQLColumnNameList* columns);
  const services::sql::SQLColumnNameList* m_namedColumns = nullptr;  // not owned
  ArrayObject* m_columnNames = nullptr;                              // counted
  // The layout of a run's row members, for plain Object items.
  AtomHashtableRunMemo m_memberRun;
};

// The class objects: each makes instances of its type.
class SQLConnectionClass final : public PlayerClassClosure {
 public:
  explicit SQLConnectionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class SQLStatementClass final : public PlayerClassClosure {
 public:
  explicit SQLStatementClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
