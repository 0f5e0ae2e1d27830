// The natives of plumo.data.SQLConnection: properties read from the engine
// handle, and one operation per request, run inline or queued on the
// connection's worker; see SQLClasses.h.
#include <unistd.h>

#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/filesystem/FileClasses.h"
#include "binding/sql/SQLClasses.h"
#include "binding/sql/SQLOperations.h"
#include "binding/sql/SQLWorkTarget.h"
#include "player/core/PlayerParts.h"
#include "player/runtime/ZVGlobals.h"
#include "services/sql/CodecVfs.h"
#include "services/sql/DialectConnection.h"
#include "services/sql/SqlConnectionStatements.h"
#include "services/sql/SqlDatabaseFile.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/String.h"

class CorePlayer;

namespace velmora {

namespace sql = services::sql;

namespace {

// A null string gives the same empty result as an empty one, so a caller that must tell them apart
// tests the pointer itself, as analyze() does. The length is passed on, so a NUL inside the text
// does not cut it short.
std::string utf8Of(String* text) {
  if (!text) return {};
  const Utf8StringCopy copy(text);
  return std::string(copy.c_str(), size_t(copy.length()));
}

// Gives the text in the form that the open-mode checks in commonOpen take; null gives an empty
// string.
std::u16string utf16Of(String* text) {
  std::u16string out;
  assignUtf16Units(out, text);
  return out;
}

// The key's bytes from position 0 to its length; none for no key.
std::vector<uint8_t> keyBytesOf(ScriptObject* key) {
  if (!key) return {};
  // The bytes are copied out, so an operation on the worker never reads the script's byte array,
  // and wiping the operation's key leaves the script's own data as it was.
  ByteArrayFile& bytes = static_cast<ByteArrayObject*>(key)->file();
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length());
}

// The pragmas of the column name styles, by style.
struct ColumnNameStyleRow {
  // The value scripts read and write as columnNameStyle; the match is exact, case included.
  const char* name;
  const char* shortNames;
  const char* fullNames;
};
// A row's index is the value kept in m_columnNameStyle. "default" has to stay at index 0, because
// setColumnNameStyle() falls back to 0 and compares names from index 1 on.
constexpr ColumnNameStyleRow kColumnNameStyles[] = {
    {"default", "PRAGMA short_column_names = 0", "PRAGMA full_column_names = 0"},
    {"short", "PRAGMA short_column_names = 1", "PRAGMA full_column_names = 0"},
    {"long", "PRAGMA short_column_names = 0", "PRAGMA full_column_names = 1"},
};

}  // namespace

SQLConnectionObject::~SQLConnectionObject() {
  // An operation still running for the connection is cut loose under its
  // lock, as a shutdown cancels it, so an execute under way on the worker
  // has ended before its references go.
  if (BackgroundSQLOperation* running = runningOperation()) running->cancel();
  // Statements and schema results are let go before the database closes below, so none of them
  // still refers to it then.
  detachStatements();
  dropSchemaResults();
  // A synchronous connection owns its database; an asynchronous one leaves
  // it to its worker's shutdown.
  if (m_synchronous) sql::closeSqlDatabase(std::unique_ptr<sql::DialectConnection>(handle()), 9);
  storeHandle(nullptr);
}

// ---- properties ----

AotBool SQLConnectionObject::autoCompact() {
  // The engine answers 0 for none, 1 for full and 2 for incremental vacuuming. Only 1 counts as
  // auto-compacting, and a connection with no open database reads as false.
  return handle() && sql::readPragmaInteger(handle(), "auto_vacuum") == 1 ? 1 : 0;
}

uint32_t SQLConnectionObject::cacheSize() {
  return handle() ? uint32_t(sql::readPragmaInteger(handle(), "cache_size")) : 0;
}

uint32_t SQLConnectionObject::pageSize() {
  return handle() ? uint32_t(sql::readPragmaInteger(handle(), "page_size")) : 0;
}

double SQLConnectionObject::totalChanges() {
  // The engine counts in 64 bits and the script gets a double, which is exact up to 2^53.
  return handle() ? double(sqlite3_total_changes64(handle()->handle())) : 0;
}

AotBool SQLConnectionObject::inTransaction() {
  return handle() && sql::isAnyDatabaseInTransaction(handle()) ? 1 : 0;
}

double SQLConnectionObject::lastInsertRowID() {
  // The engine gives 0 while no row has been inserted through this connection, the same answer as
  // with no database open.
  return handle() ? double(sqlite3_last_insert_rowid(handle()->handle())) : 0;
}

void SQLConnectionObject::setCacheSize(uint32_t value) {
  sql::runConnectionStatement(handle(), "PRAGMA cache_size = " + std::to_string(value), false);
}

String* SQLConnectionObject::columnNameStyle() {
  // An index outside the table reads as null instead of reaching past its end.
  if (m_columnNameStyle < 0 || size_t(m_columnNameStyle) >= std::size(kColumnNameStyles)) return nullptr;
  return core()->internLatin1(kColumnNameStyles[m_columnNameStyle].name);
}

void SQLConnectionObject::setColumnNameStyle(String* style) {
  if (!style) toplevel()->throwTypeError(2007, core()->internLatin1("columnNameStyle"));
  // Reset before the search, so a name that matches nothing leaves the default and not the
  // previous style.
  m_columnNameStyle = 0;
  const std::string text = utf8Of(style);
  for (size_t i = 1; i < std::size(kColumnNameStyles); ++i)
    if (text == kColumnNameStyles[i].name) m_columnNameStyle = int32_t(i);
  const ColumnNameStyleRow& row = kColumnNameStyles[m_columnNameStyle];
  if (sql::runConnectionStatement(handle(), row.shortNames, false).failed() ||
      sql::runConnectionStatement(handle(), row.fullNames, false).failed())
    toplevel()->throwArgumentError(kParametersInvalidError);
  // The engine settles column names when a statement is prepared, so statements prepared earlier
  // would keep the old style without this.
  requestStatementsReprepare();
}

// ---- opening ----

std::shared_ptr<sql::CodecVfs> SQLConnectionObject::ensureCodecVfs() {
  // Created on first use and then kept, so later opens and attaches share one instance. An attach
  // only reads the member; it is commonOpen() that makes sure it exists.
  if (!m_codecVfs) m_codecVfs = std::make_shared<sql::CodecVfs>();
  return m_codecVfs;
}

std::string SQLConnectionObject::resolveDatabasePath(Atom reference, bool* fileExisted) {
  *fileExisted = false;
  // No reference means an in-memory database. This returns before the privilege check and leaves
  // fileExisted false.
  if (atomIsNull(reference) || reference == kUndefinedAtom) return ":memory:";
  // Values that are not objects and objects that are not files both end as null here and raise the
  // same ArgumentError.
  auto* file = atomIsObject(reference)
                   ? dynamic_cast<FileObject*>(static_cast<ScriptObject*>(atomPtr(reference)))
                   : nullptr;
  if (!file) toplevel()->throwArgumentError(3113);
  player::PlumoFileString filePath = file->path();
  const std::string path = filePath.utf8() ? filePath.utf8() : "";
  if (path.empty()) toplevel()->throwPlainError(kFunctionsCalledIncorrectSequenceError);
  // Runs before the existence test below, so the disk is asked about the file only after this
  // check.
  file->checkReadPrivilege();
  *fileExisted = access(path.c_str(), F_OK) == 0;
  return path;
}

// Checks the arguments on the calling thread, so bad ones throw straight to the script even for an
// asynchronous open. Only after that is an operation built, with its own copies of the path and
// key. The m_synchronous flag must already be set.
void SQLConnectionObject::commonOpen(Atom reference, String* openMode, ScriptObject* responder,
                                     bool autoCompact, int32_t pageSize, ScriptObject* key) {
  const std::u16string mode = utf16Of(openMode);
  // A null mode is refused here, because utf16Of() would turn it into an empty string and hide the
  // difference.
  const int32_t refused = openMode ? sql::checkSqlOpenArguments(mode, pageSize) : 3114;
  if (refused != 0) toplevel()->throwArgumentError(refused);
  bool fileExisted = false;
  std::string path = resolveDatabasePath(reference, &fileExisted);
  // Must come before the operation runs, since its execute() takes the codec VFS from the
  // connection, possibly on the worker.
  ensureCodecVfs();
  runOperation(new OpenSQLConnection(*this, responder, std::move(path), fileExisted, keyBytesOf(key),
                                     autoCompact, sql::sqlOpenFlagsForMode(mode), pageSize));
}

void SQLConnectionObject::open(Atom reference, String* openMode, AotBool autoCompact, int32_t pageSize,
                               ScriptObject* key) {
  // Set before commonOpen(), because runOperation() decides by this flag between running inline
  // and queueing. It also decides later whether a failure is thrown and whether the destructor
  // closes the database.
  m_synchronous = true;
  commonOpen(reference, openMode, nullptr, autoCompact != 0, pageSize, key);
}

void SQLConnectionObject::openAsync(Atom reference, String* openMode, ScriptObject* responder,
                                    AotBool autoCompact, int32_t pageSize, ScriptObject* key) {
  m_synchronous = false;
  commonOpen(reference, openMode, responder, autoCompact != 0, pageSize, key);
}

// ---- connection operations ----

void SQLConnectionObject::postStatement(const char* operationName, std::string text, ScriptObject* responder,
                                        bool wantErrorDetails) {
  runOperation(
      new ExecuteSQLConnectionOperation(*this, responder, operationName, std::move(text), wantErrorDetails));
}

// Ownership of the database passes to the operation, after which the connection forgets it at
// once. Properties read while an asynchronous close is still waiting therefore answer as if
// nothing were open.
void SQLConnectionObject::close(ScriptObject* responder) {
  auto* operation =
      new CloseSQLConnection(*this, responder, std::unique_ptr<sql::DialectConnection>(handle()));
  // Stays set until the close reports its result, when CloseSQLConnection::dispatchResult() clears
  // it.
  m_closing = true;
  // Has to follow the construction above, which reads the handle; clearing it first would hand
  // over null and leave the database open.
  storeHandle(nullptr);
  dropSchemaResults();
  runOperation(operation);
}

void SQLConnectionObject::begin(String* sql, ScriptObject* responder) {
  postStatement("BEGIN", utf8Of(sql), responder);
}
void SQLConnectionObject::commit(ScriptObject* responder) { postStatement("COMMIT", "commit;", responder); }
void SQLConnectionObject::rollback(ScriptObject* responder) {
  postStatement("ROLLBACK", "rollback;", responder);
}
void SQLConnectionObject::setSavepoint(String* sql, ScriptObject* responder) {
  postStatement("SET_SAVEPOINT", utf8Of(sql), responder);
}
void SQLConnectionObject::releaseSavepoint(String* sql, ScriptObject* responder) {
  postStatement("RELEASE_SAVEPOINT", utf8Of(sql), responder);
}
void SQLConnectionObject::rollbackToSavepoint(String* sql, ScriptObject* responder) {
  postStatement("ROLLBACK_TO_SAVEPOINT", utf8Of(sql), responder);
}
void SQLConnectionObject::detach(String* name, ScriptObject* responder) {
  postStatement("DETACH", sql::detachStatementText(utf8Of(name)), responder);
}
void SQLConnectionObject::analyze(String* resourceName, ScriptObject* responder) {
  // The pointer is passed on as null when no name was given, which keeps that case apart from an
  // empty name.
  const std::string name = utf8Of(resourceName);
  postStatement("ANALYZE", sql::analyzeStatementText(resourceName ? &name : nullptr), responder);
}
void SQLConnectionObject::deanalyze(ScriptObject* responder) {
  // The engine keeps what ANALYZE gathered in sqlite_stat1, so emptying that table discards the
  // statistics.
  postStatement("DEANALYZE", "delete from sqlite_stat1;", responder);
}
void SQLConnectionObject::clean(ScriptObject* responder) {
  // Runs without error details, unlike the other statements posted here. The engine refuses to
  // vacuum inside an open transaction, and that arrives as an ordinary failure.
  postStatement("COMPACT", "vacuum;", responder, false);
}

// The reference follows the same rules as in an open, so null attaches an in-memory database. It
// is resolved now, so a bad reference throws here and not from the queue.
void SQLConnectionObject::attach(String* name, Atom reference, ScriptObject* responder, ScriptObject* key) {
  bool fileExisted = false;
  std::string path = resolveDatabasePath(reference, &fileExisted);
  runOperation(
      new AttachOperation(*this, responder, std::move(path), utf8Of(name), fileExisted, keyBytesOf(key)));
}

void SQLConnectionObject::rekey(ScriptObject* newKey, ScriptObject* responder) {
  runOperation(new RekeySQLOperation(*this, responder, keyBytesOf(newKey)));
}

// The engine is interrupted at its next check; an asynchronous connection
// reports "cancel" once its queue has run dry, a synchronous one rolls an
// open transaction back and reports only that.
void SQLConnectionObject::cancel(ScriptObject* responder) {
  // The engine allows this call from another thread than the one running the query, so a long
  // statement on the worker can be stopped from here.
  if (handle()) sqlite3_interrupt(handle()->handle());
  // Passing false keeps a cancel from starting a worker when there is none to cancel.
  if (sql::BackgroundSQLWorkManager* worker = getWorkManager(false)) {
    class Request final : public sql::SqlCancelRequest {
     public:
      Request(SQLConnectionObject* connection, ScriptObject* responder)
          : m_root(connection->gc(), this, sizeof *this), m_connection(connection), m_responder(responder) {
        // Holds the connection and the responder until the worker is done with the request; the
        // destructor gives both back.
        gc::rcIncrement(m_connection);
        if (m_responder) gc::rcIncrement(m_responder);
      }
      ~Request() override {
        gc::rcDecrement(m_connection);
        if (m_responder) gc::rcDecrement(m_responder);
      }
      void endConnectionWork() override {
        // Statements end before the rollback, so none is still part-way through its rows when the
        // transaction is undone.
        m_connection->finalizeStatements();
        sql::DialectConnection* database = m_connection->handle();
        if (database && sql::isAnyDatabaseInTransaction(database))
          sql::runConnectionStatement(database, "rollback;", false);
      }
      void complete() override { m_connection->reportSuccess("CANCEL", m_responder, 0); }

     private:
      gc::GCRoot m_root;
      SQLConnectionObject* m_connection;
      ScriptObject* m_responder;
    };
    cancelStatements();
    worker->requestCancel(std::make_unique<Request>(this, responder));
    return;
  }
  cancelStatements();
  if (handle() && sql::isAnyDatabaseInTransaction(handle()))
    postStatement("ROLLBACK", "rollback;", responder);
}

// ---- running operations ----

sql::BackgroundSQLWorkManager* SQLConnectionObject::getWorkManager(bool create) {
  // Null from this method tells runOperation() to run the work inline. That happens for a
  // synchronous connection and also when the player has no message queue.
  if (m_synchronous) return nullptr;
  CorePlayer& player = PlayerAvmCore::of(core())->parts().player;
  player::ZVGlobals* globals = PlayerAvmCore::of(core())->parts().globals;
  player::ASyncManager* queue = globals ? globals->messageQueue() : nullptr;
  if (!queue) return nullptr;
  // The worker is remembered by id and looked up each time, so a target that has gone is simply
  // not found and a new one can be made, with no stale pointer left behind.
  if (m_workerId >= 0)
    if (auto* found = static_cast<SQLWorkTarget*>(queue->findTarget(m_workerId))) return &found->manager();
  if (!create) return nullptr;
  auto* target = new SQLWorkTarget(*queue, &PlayerAvmCore::of(core())->parts().listed, &player);
  m_workerId = target->targetId();
  return &target->manager();
}

// Takes ownership of the operation on both routes: the worker gets it when there is one, otherwise
// it runs, reports and is deleted before this returns.
void SQLConnectionObject::runOperation(BackgroundSQLOperation* operation) {
  if (sql::BackgroundSQLWorkManager* worker = getWorkManager(true)) {
    worker->queueWork(operation);
    return;
  }
  // A script error thrown by the report (a synchronous failure's SQLError)
  // leaves through here, the operation deleted on the way.
  std::unique_ptr<BackgroundSQLOperation> inline_(operation);
  inline_->runInline();
  inline_->complete(nullptr);
}

}  // namespace velmora
