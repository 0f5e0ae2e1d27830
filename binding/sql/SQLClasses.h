// The native side of plumo.data.SQLConnection and plumo.data.SQLStatement.
// A connection's natives answer its properties from the engine handle and
// make one operation (SQLOperations.h) per request, run inline on a
// synchronous connection or queued on the connection's own worker; the
// statement's fields are set by the execute operation (issue 274). Until an
// open succeeds a connection reads as not connected, and a statement as
// idle: not prepared, complete, not executing, with the class Object for
// its rows.
//
// Invariant: a statement's connection and item class are counted
// references, released when the statement is finalized; the item class is
// never null. A synchronous connection owns its open database and closes it
// when it is destroyed; an asynchronous one leaves it to its worker, which
// closes the database it recorded when it shuts down.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

struct sqlite3_stmt;

namespace services::sql {
class BackgroundSQLWorkManager;
class CodecVfs;
class DialectConnection;
struct SqlOperationOutcome;
}  // namespace services::sql

namespace velmora {

class BackgroundSQLOperation;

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

 private:
  void commonOpen(Atom reference, String* openMode, ScriptObject* responder, bool autoCompact,
                  int32_t pageSize, ScriptObject* key);
  // The native path of a File reference (":memory:" for null), whether a
  // file exists there; ArgumentError 3113 for anything else.
  std::string resolveDatabasePath(Atom reference, bool* fileExisted);
  void postStatement(const char* operationName, std::string text, ScriptObject* responder,
                     bool wantErrorDetails = true);
  std::shared_ptr<services::sql::CodecVfs> ensureCodecVfs();

  std::atomic<services::sql::DialectConnection*> m_handle{nullptr};  // see the destructor
  std::atomic<BackgroundSQLOperation*> m_runningOperation{nullptr};
  std::shared_ptr<services::sql::CodecVfs> m_codecVfs;
  int32_t m_workerId = -1;
  int32_t m_columnNameStyle = 0;
  uint32_t m_updateListeners = 0;
  bool m_synchronous = false;
  bool m_closing = false;
};

class SQLStatementObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  // The item class starts as the class Object.
  SQLStatementObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* objectClass);
  ~SQLStatementObject() override;

  // ---- natives ----
  ScriptObject* sqlConnection() const { return m_connection; }
  ScriptObject* itemClass() const { return m_itemClass; }
  // True while the statement holds an engine statement prepared for its text.
  AotBool prepared() const { return m_prepared ? 1 : 0; }
  // True while a run is in progress, and also while a paged result waits
  // for its next batch (the statement is not complete).
  AotBool isExecuting() const { return (m_executing || !m_complete) ? 1 : 0; }
  // Whether the engine sees one or more complete statements in the text
  // (a null text is not complete).
  AotBool isSQLComplete(String* sql) const;

 private:
  ScriptObject* m_connection = nullptr;  // counted
  ScriptObject* m_itemClass = nullptr;   // counted
  sqlite3_stmt* m_prepared = nullptr;    // owned by the execute operation
  uint8_t m_complete = 1;                // no result pending
  uint8_t m_executing = 0;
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
