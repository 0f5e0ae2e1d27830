// The SQL connection's operations: the fixed order of their steps and the
// engine work of each kind; see SQLOperations.h.
#include "binding/sql/SQLOperations.h"

#include <algorithm>

#include "base/Check.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/sql/SQLClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/security/SecurityContext.h"
#include "services/sql/DialectConnection.h"
#include "services/sql/SqlConnectionStatements.h"
#include "services/sql/SqlDatabaseFile.h"
#include "services/sql/SqlErrorIds.h"
#include "vm/core/strings/String.h"

namespace velmora {

using services::sql::DialectConnection;

namespace {

// The movie version of the running code's security context; 0 when no
// code runs.
int32_t runningMovieVersion(SQLConnectionObject& connection) {
  // Read while the operation is created, when the calling script is still running; on the worker
  // there would be no running code to ask.
  PlayerCodeContext* running = static_cast<PlayerToplevel*>(connection.toplevel())->currentCodeContext();
  return running && running->securityContext ? running->securityContext->version() : 0;
}

// A file the engine cannot open (detail 2201) names the file in its
// message and as its one argument: its last component only, so a report
// never shows the folders above it.
void nameUnopenedFile(services::sql::SqlOperationOutcome& outcome, const std::string& path) {
  // Other failures keep their message and arguments unchanged.
  if (outcome.detailId != 2201) return;
  // Cuts after the last colon or slash. For "/data/shop/items.db" the cut is at 10, so "items.db"
  // is shown and the message ends in ": 'items.db'". A path with neither character is shown whole.
  const size_t cut = path.find_last_of(":/");
  const std::string shown = cut == std::string::npos ? path : path.substr(cut + 1);
  // The list's text: the installed engine's own message holds the full path.
  std::string message = services::sql::sqlErrorIdText(2201);
  message.append(": '").append(shown).append("'");
  outcome.message = std::move(message);
  outcome.arguments = std::vector<std::string>{shown};
}

void wipeKey(std::vector<uint8_t>& key) {
  // clear() alone would only set the size to 0 and leave the key's bytes in the buffer, so they
  // are overwritten first. A second call on the emptied key does nothing.
  std::fill(key.begin(), key.end(), uint8_t{0});
  key.clear();
}

}  // namespace

void assignUtf16Units(std::u16string& out, String* text) {
  const auto length = text ? size_t(text->length()) : 0;
  // Sets the exact length, so earlier contents of the output do not survive; a null string leaves
  // it empty.
  out.resize(length);
  if (length == 0) return;
  // Each 8-bit character widens to one 16-bit unit, so the length is the same for both storage
  // forms.
  if (text->is8Bit()) std::copy(text->chars8(), text->chars8() + length, out.begin());
  else std::copy(text->chars16(), text->chars16() + length, out.begin());
}

BackgroundSQLOperation::BackgroundSQLOperation(SQLConnectionObject& connection, ScriptObject* responder,
                                               const char* operationName, bool wantErrorDetails)
    : gc::GCRoot(connection.gc()),
      m_connection(&connection),
      m_responder(responder),
      m_operationName(operationName),
      m_creatorVersion(runningMovieVersion(connection)),
      m_wantErrorDetails(wantErrorDetails) {
  // The operation keeps its connection and responder alive while it waits in the queue.
  // releaseReferences() gives them back after the report, on a cancel or at destruction.
  gc::rcIncrement(m_connection);
  if (m_responder) gc::rcIncrement(m_responder);
}

BackgroundSQLOperation::~BackgroundSQLOperation() { releaseReferences(); }

// Makes a finished operation usable again. The old references must be gone, because they are
// overwritten here without being released.
void BackgroundSQLOperation::restartInline(SQLConnectionObject& connection, ScriptObject* responder) {
  PLUMO_DCHECK(!m_connection && !m_responder);
  m_connection = &connection;
  m_responder = responder;
  gc::rcIncrement(m_connection);
  if (m_responder) gc::rcIncrement(m_responder);
  m_creatorVersion = runningMovieVersion(connection);
  // Without a fresh outcome, a failure of the previous run could be reported for this one.
  m_outcome = services::sql::SqlOperationOutcome{};
}

void BackgroundSQLOperation::linkConnection() {
  // Lets the connection's destructor find the operation and cancel it.
  if (m_connection) m_connection->setRunningOperation(this);
}

void BackgroundSQLOperation::unlinkConnection() {
  // The comparison keeps an operation from erasing the link of another one that has since taken
  // its place.
  if (m_connection && m_connection->runningOperation() == this) m_connection->setRunningOperation(nullptr);
}

// The connection is looked at under the lock, so a cancel from the
// shutdown either waits for the execute or finds it never started.
void BackgroundSQLOperation::run(platform::BackgroundServices&) {
  platform::CriticalSectionScope hold(m_lock);
  // Null means the operation was cancelled while it waited, so the engine is not touched.
  if (!m_connection) return;
  linkConnection();
  execute();
  unlinkConnection();
}

void BackgroundSQLOperation::complete(CorePlayer*) {
  // A cancelled operation reports nothing. If the report throws, the release below is skipped and
  // the destructor does it.
  if (m_connection) dispatchResult();
  releaseReferences();
}

// Waits for a running execute() to end, because run() holds the same lock throughout. Afterwards
// run() and complete() find no connection and do nothing.
void BackgroundSQLOperation::cancel() {
  platform::CriticalSectionScope hold(m_lock);
  releaseReferences();
}

void BackgroundSQLOperation::runInline() {
  if (!m_connection) return;
  // Set before execute(), so the operation is already marked as inline while its work is done.
  setRunsInline();
  linkConnection();
  execute();
  unlinkConnection();
}

void BackgroundSQLOperation::releaseReferences() {
  if (m_connection) {
    // Unlinking comes first, because the decrement may drop the last reference and the connection
    // could not be used after that.
    unlinkConnection();
    gc::rcDecrement(m_connection);
    // Nulling the pointers makes a second call harmless, as when the destructor follows complete()
    // or cancel().
    m_connection = nullptr;
  }
  if (m_responder) {
    gc::rcDecrement(m_responder);
    m_responder = nullptr;
  }
}

// Turns the outcome into a report. Derived kinds adjust the outcome or the connection first and
// then call this version.
void BackgroundSQLOperation::dispatchResult() {
  if (!m_outcome.failed()) {
    m_connection->reportSuccess(m_operationName, m_responder, 0);
    return;
  }
  // A synchronous connection asks for a throw, an asynchronous one for an event, both aimed at the
  // connection itself.
  m_connection->reportError(m_connection, m_outcome, m_operationName, m_connection->isSynchronous(),
                            m_responder);
}

// ---- the kinds ----

ExecuteSQLConnectionOperation::ExecuteSQLConnectionOperation(SQLConnectionObject& connection,
                                                             ScriptObject* responder,
                                                             const char* operationName, std::string sqlText,
                                                             bool wantErrorDetails)
    : BackgroundSQLOperation(connection, responder, operationName, wantErrorDetails),
      m_sqlText(std::move(sqlText)),
      m_databaseHandle(connection.handle()) {}

// Uses the handle taken at construction. close() clears the connection's own handle immediately,
// so a statement queued before it could not find the database there any more.
void ExecuteSQLConnectionOperation::execute() {
  m_outcome = services::sql::runConnectionStatement(m_databaseHandle, m_sqlText, wantErrorDetails());
}

CloseSQLConnection::CloseSQLConnection(SQLConnectionObject& connection, ScriptObject* responder,
                                       std::unique_ptr<DialectConnection> closingHandle)
    : BackgroundSQLOperation(connection, responder, "CLOSE", true),
      m_closingHandle(std::move(closingHandle)) {}

// A close that never ran (cancelled at shutdown) still closes its database,
// and takes it out of the worker's record first, so the shutdown does not
// close it a second time.
CloseSQLConnection::~CloseSQLConnection() {
  // Null when the operation ran without a worker; there is then no record to correct.
  services::sql::BackgroundSQLWorkManager* worker = manager();
  // Compared with the handle still held, so the record of a different database is left alone.
  // After a completed execute() the handle is null and nothing happens; otherwise the member's own
  // destruction disposes of the database.
  if (m_closingHandle && worker && worker->openDatabase() == m_closingHandle.get())
    worker->setOpenDatabase(nullptr);
}

void CloseSQLConnection::execute() {
  if (!m_closingHandle) return;
  // Taken out of the worker's record before the close, so the record never points at a database
  // that is already gone.
  if (services::sql::BackgroundSQLWorkManager* worker = manager()) worker->setOpenDatabase(nullptr);
  // The engine closes only once every statement of it is finalized.
  connection()->finalizeStatements();
  // The move leaves the member null, which tells the destructor that the close has run.
  m_outcome = services::sql::closeSqlDatabase(std::move(m_closingHandle), creatorVersion());
}

void CloseSQLConnection::dispatchResult() {
  // Cleared before the report, so a listener that reacts to the event finds the connection no
  // longer closing.
  connection()->setClosing(false);
  BackgroundSQLOperation::dispatchResult();
}

AttachOperation::AttachOperation(SQLConnectionObject& connection, ScriptObject* responder, std::string path,
                                 std::string schema, bool fileExisted, std::vector<uint8_t> key)
    : BackgroundSQLOperation(connection, responder, "ATTACH", true),
      m_databaseHandle(connection.handle()),
      m_path(std::move(path)),
      m_schema(std::move(schema)),
      m_fileExisted(fileExisted),
      m_key(std::move(key)) {}

AttachOperation::~AttachOperation() { wipeKey(m_key); }

void AttachOperation::execute() {
  services::sql::CodecVfs* vfs = connection()->codecVfs().get();
  // With no open database, or none ever opened so that no codec VFS exists, the attach fails here
  // without calling the engine.
  if (!m_databaseHandle || !vfs) m_outcome.failWith(1, 1002);
  else
    m_outcome =
        services::sql::attachSqlDatabase(m_databaseHandle, *vfs, m_path, m_schema, m_fileExisted, m_key);
  // The key is dropped as soon as it has been used, not when the operation is deleted after its
  // report; the destructor covers an attach that never ran.
  wipeKey(m_key);
}

void AttachOperation::dispatchResult() {
  // A generic failure of an attach, the missing database among them, reads
  // as "cannot open".
  if (m_outcome.resultCode == SQLITE_ERROR) m_outcome.resultCode = SQLITE_CANTOPEN;
  nameUnopenedFile(m_outcome, m_path);
  BackgroundSQLOperation::dispatchResult();
}

OpenSQLConnection::OpenSQLConnection(SQLConnectionObject& connection, ScriptObject* responder,
                                     std::string path, bool fileExisted, std::vector<uint8_t> key,
                                     bool autoCompact, int openFlags, int32_t pageSize)
    : BackgroundSQLOperation(connection, responder, "OPEN", true),
      m_path(std::move(path)),
      m_fileExisted(fileExisted),
      m_key(std::move(key)),
      m_autoCompact(autoCompact),
      m_openFlags(openFlags),
      m_pageSize(pageSize) {}

OpenSQLConnection::~OpenSQLConnection() { wipeKey(m_key); }

void OpenSQLConnection::execute() {
  services::sql::SqlOpenRequest request;
  request.path = m_path;
  request.fileExisted = m_fileExisted;
  request.key = m_key;
  request.autoCompact = m_autoCompact;
  request.openFlags = m_openFlags;
  request.pageSize = m_pageSize;
  // The failure, if there is one, comes back through m_outcome, while the return value carries the
  // database.
  std::unique_ptr<DialectConnection> opened =
      services::sql::openSqlDatabase(connection()->codecVfs(), request, m_outcome);
  wipeKey(m_key);
  // From here the database is held by plain pointers: a synchronous connection closes it in its
  // destructor, an asynchronous one leaves it to the worker.
  DialectConnection* handle = opened.release();
  // The worker's record is what its shutdown uses to close the database, so it has to be set along
  // with the connection's handle.
  if (services::sql::BackgroundSQLWorkManager* worker = manager()) worker->setOpenDatabase(handle);
  // Until this runs, the properties of an asynchronous connection answer as if no database were
  // open.
  connection()->storeHandle(handle);
}

void OpenSQLConnection::dispatchResult() {
  nameUnopenedFile(m_outcome, m_path);
  BackgroundSQLOperation::dispatchResult();
}

RekeySQLOperation::RekeySQLOperation(SQLConnectionObject& connection, ScriptObject* responder,
                                     std::vector<uint8_t> newKey)
    : BackgroundSQLOperation(connection, responder, "REENCRYPT", false), m_newKey(std::move(newKey)) {}

RekeySQLOperation::~RekeySQLOperation() { wipeKey(m_newKey); }

void RekeySQLOperation::execute() {
  m_outcome = services::sql::rekeySqlDatabase(connection()->handle(), m_newKey);
  wipeKey(m_newKey);
}

// Re-encryption failures carry the engine's code only.
void RekeySQLOperation::dispatchResult() {
  // Cleared before the shared report, so the SQLError is built with detail -1, no details text and
  // an empty argument list. A success is unaffected, as its report does not read these fields.
  m_outcome.detailId = -1;
  m_outcome.message.reset();
  m_outcome.arguments.reset();
  BackgroundSQLOperation::dispatchResult();
}

}  // namespace velmora
