// The SQL connection's operations: one object per database request of a
// script, made on the main thread, executed once (on the connection's
// worker, or inline for a synchronous connection) and completed once on the
// main thread, where it becomes exactly one report: a responder call, an
// SQLEvent, a thrown SQLError or an SQLErrorEvent.
//
// Invariants: an operation is a collector root over its own memory and
// holds counted references to its connection and responder; they are
// released on the main thread only (completion, cancel from the shutdown,
// the connection's destruction), after which the operation reports nothing.
// `execute` runs under the operation's lock, so a cancel waits for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "services/sql/BackgroundSQLWorkManager.h"
#include "services/sql/SqlOperationOutcome.h"

namespace services::sql {
class CodecVfs;
class DialectConnection;
}  // namespace services::sql

namespace velmora {

class ScriptObject;
class SQLConnectionObject;
class String;

// The string's UTF-16 units into `out`, in the storage it has (none for
// null): the statement texts and parameters the operations carry.
void assignUtf16Units(std::u16string& out, String* text);

class BackgroundSQLOperation : public gc::GCRoot, public services::sql::BackgroundSQLWork {
 public:
  // operationName is a constant text ("OPEN", "BEGIN", ...).
  BackgroundSQLOperation(SQLConnectionObject& connection, ScriptObject* responder, const char* operationName,
                         bool wantErrorDetails);
  ~BackgroundSQLOperation() override;

  // On the worker: nothing once released; else execute under the lock.
  void run(platform::BackgroundServices& services) final;
  // On the main thread: the report, then the references released.
  void complete(CorePlayer* player) final;
  // From the shutdown: waits for a running execute, then releases.
  void cancel() override;
  // A synchronous connection's run, on the main thread.
  void runInline();
  // Drops the counted references (main thread).
  virtual void releaseReferences();

  SQLConnectionObject* connection() const { return m_connection; }
  const char* operationName() const { return m_operationName; }
  const services::sql::SqlOperationOutcome& outcome() const { return m_outcome; }
  int32_t creatorVersion() const { return m_creatorVersion; }

 protected:
  virtual void execute() = 0;
  // Default: success or the failure reported on the connection.
  virtual void dispatchResult();
  // The connection's running operation (and a statement's), set around
  // execute.
  virtual void linkConnection();
  virtual void unlinkConnection();

  // A completed operation (its references released) made ready for a new
  // run inline: the references and the creator's version taken anew, the
  // outcome cleared.
  void restartInline(SQLConnectionObject& connection, ScriptObject* responder);
  ScriptObject* responder() const { return m_responder; }
  bool wantErrorDetails() const { return m_wantErrorDetails; }
  // Held by run around execute.
  platform::CriticalSection& lock() { return m_lock; }
  services::sql::SqlOperationOutcome m_outcome;

 private:
  SQLConnectionObject* m_connection;  // counted
  ScriptObject* m_responder;          // counted, may be null
  const char* m_operationName;
  int32_t m_creatorVersion;
  bool m_wantErrorDetails;
  platform::CriticalSection m_lock;
};

// One fixed statement on the database the connection had when the
// operation was made.
class ExecuteSQLConnectionOperation : public BackgroundSQLOperation {
 public:
  ExecuteSQLConnectionOperation(SQLConnectionObject& connection, ScriptObject* responder,
                                const char* operationName, std::string sqlText, bool wantErrorDetails = true);

 protected:
  void execute() override;

  std::string m_sqlText;
  services::sql::DialectConnection* m_databaseHandle;
};

// Closes the database taken from the connection when the close was made.
class CloseSQLConnection final : public BackgroundSQLOperation {
 public:
  CloseSQLConnection(SQLConnectionObject& connection, ScriptObject* responder,
                     std::unique_ptr<services::sql::DialectConnection> closingHandle);
  ~CloseSQLConnection() override;

 protected:
  void execute() override;
  void dispatchResult() override;

 private:
  std::unique_ptr<services::sql::DialectConnection> m_closingHandle;
};

// A further database file attached under a schema name.
class AttachOperation final : public BackgroundSQLOperation {
 public:
  AttachOperation(SQLConnectionObject& connection, ScriptObject* responder, std::string path,
                  std::string schema, bool fileExisted, std::vector<uint8_t> key);
  ~AttachOperation() override;

 protected:
  void execute() override;
  void dispatchResult() override;

 private:
  services::sql::DialectConnection* m_databaseHandle;
  std::string m_path;
  std::string m_schema;
  bool m_fileExisted;
  std::vector<uint8_t> m_key;
};

// The open of the connection's main database with the file settings.
class OpenSQLConnection final : public BackgroundSQLOperation {
 public:
  OpenSQLConnection(SQLConnectionObject& connection, ScriptObject* responder, std::string path,
                    bool fileExisted, std::vector<uint8_t> key, bool autoCompact, int openFlags,
                    int32_t pageSize);
  ~OpenSQLConnection() override;

 protected:
  void execute() override;
  void dispatchResult() override;

 private:
  std::string m_path;
  bool m_fileExisted;
  std::vector<uint8_t> m_key;  // wiped when the operation ends
  bool m_autoCompact;
  int m_openFlags;
  int32_t m_pageSize;
};

// The change of the main database's key.
class RekeySQLOperation final : public BackgroundSQLOperation {
 public:
  RekeySQLOperation(SQLConnectionObject& connection, ScriptObject* responder, std::vector<uint8_t> newKey);
  ~RekeySQLOperation() override;

 protected:
  void execute() override;
  void dispatchResult() override;

 private:
  std::vector<uint8_t> m_newKey;
};

}  // namespace velmora
