// The natives of plumo.data.SQLStatement and the connection's statement
// list: attaching, execute and next as operations, cancel and finalize, and
// the results reaching script; see SQLClasses.h.
#include <algorithm>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/net/ResponderClasses.h"
#include "binding/sql/SQLClasses.h"
#include "binding/sql/SQLStatementOperation.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/bodies/SQLResultFields.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "library/player/playerAbc/events/SQLEvents.h"
#include "services/sql/DialectConnection.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

// ---- the statement ----

SQLStatementObject::SQLStatementObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* objectClass)
    : EventDispatcherObject(ivtable, prototype) {
  gc::writeBarrierRC(&m_itemClass, objectClass);
  gc::writeBarrierRC(&m_resultQueue, toplevel()->arrayClass()->newArray());
}

// An operation still running for the statement is cut loose under its lock
// (so its engine work has ended); nothing then uses the engine statement,
// which is finalized here rather than left to leak.
SQLStatementObject::~SQLStatementObject() {
  if (BackgroundSQLOperation* running = runningOperation()) {
    m_cancelled.store(1);
    static_cast<BackgroundSQLStatementOperation*>(running)->forgetStatement();
  }
  if (SQLConnectionObject* connection = connectionObject()) connection->removeStatement(this);
  finalize();
  delete std::exchange(m_idleRun, nullptr);
  m_runningOperation.store(nullptr);
  gc::releaseRCPointer(&m_connection);
  gc::releaseRCPointer(&m_itemClass);
  gc::releaseRCPointer(&m_resultQueue);
  gc::releaseRCPointer(&m_pendingData);
  gc::releaseRCPointer(&m_lastDelivered.data);
  gc::releaseRCPointer(&m_columnNames);
  gc::releaseRCPointer(&m_preparedString);
}

void SQLStatementObject::setSqlConnection(ScriptObject* connection) {
  if (connection == m_connection) return;
  if (SQLConnectionObject* current = connectionObject()) current->removeStatement(this);
  // An engine statement kept from a run belongs to the old connection.
  if (!runningOperation()) finalize();
  gc::writeBarrierRC(&m_connection, connection);
  if (SQLConnectionObject* next = connectionObject()) next->addStatement(this);
}

void SQLStatementObject::setItemClass(ScriptObject* itemClass) {
  gc::writeBarrierRC(&m_itemClass, itemClass ? itemClass : toplevel()->objectClass());
}

// A held result is the newest: a later one queues it first.
ScriptObject* SQLStatementObject::getResult() {
  if (m_heldResult) {
    const HeldResult held = *m_heldResult;
    m_heldResult.reset();
    return makeResult(nullptr, held.rowsAffected, held.complete, held.lastInsertRowId);
  }
  if (!m_resultQueue || m_resultQueue->getLength() == 0) return nullptr;
  const Atom last = m_resultQueue->pop();
  return atomIsObject(last) && !atomIsNull(last) ? static_cast<ScriptObject*>(atomPtr(last)) : nullptr;
}

// The script's re-prepare flag tells that the text changed since an engine
// statement was prepared; the run compares the text with the one it was
// prepared from instead, so a text set back and forth, or set once after a
// run, keeps its statement (see keepsPreparedText).
void SQLStatementObject::internalExecute(String* sql, Atom parameters, AotBool, int32_t prefetch,
                                         ScriptObject* responder) {
  m_executing = 1;
  dropPendingRows();
  SQLConnectionObject* connection = connectionObject();
  if (!connection) return;
  connection->executeStatement(this, sql ? sql : core()->internLatin1(""), parameters, prefetch, responder);
}

bool SQLStatementObject::keepsPreparedText(String* text) {
  // Strings do not change, so the String last found equal (a statement's
  // text is usually the same String each run) needs no look at its units.
  const bool same =
      text == m_preparedString || text->equalsUnits(m_preparedText.data(), int32_t(m_preparedText.size()));
  if (text != m_preparedString) gc::writeBarrierRC(&m_preparedString, text);
  const bool keeps = same && !m_reprepare && m_prepared.load();
  m_reprepare = false;
  if (!same) assignUtf16Units(m_preparedText, text);
  return keeps;
}

void SQLStatementObject::keepIdleRun(ExecuteSQLStatement* run) {
  if (m_idleRun) delete run;
  else m_idleRun = run;
}

void SQLStatementObject::internalNext(int32_t prefetch, ScriptObject* responder) {
  if (SQLConnectionObject* connection = connectionObject())
    connection->executeStatement(this, nullptr, kUndefinedAtom, prefetch, responder);
}

void SQLStatementObject::finalize() {
  if (sqlite3_stmt* prepared = m_prepared.exchange(nullptr)) sqlite3_finalize(prepared);
  m_cancelled.store(0);
  m_complete = 1;
}

void SQLStatementObject::cancel() {
  SQLConnectionObject* connection = connectionObject();
  if ((connection && connection->isSynchronous()) || !runningOperation()) finalize();
  if (m_executing || !m_complete) m_cancelled.store(1);
}

// The record's fields stored directly: its constructor stores nothing
// else, and a result is made for every run.
ScriptObject* SQLStatementObject::makeResult(ArrayObject* data, double rowsAffected, bool complete,
                                             double lastInsertRowId) {
  ClassClosure* results = static_cast<PlayerToplevel*>(toplevel())->getClassById(p::cls::SQLResult);
  ScriptObject* result = results ? results->newInstanceWithoutInitializer() : nullptr;
  if (result)
    p::storeSQLResultFields(PlayerAvmCore::of(core()), result, data, rowsAffected, complete, lastInsertRowId);
  return result;
}

void SQLStatementObject::queueHeldResult() {
  if (!m_heldResult) return;
  const HeldResult held = *m_heldResult;
  m_heldResult.reset();
  ScriptObject* result = makeResult(nullptr, held.rowsAffected, held.complete, held.lastInsertRowId);
  if (!result) return;
  const Atom queued = result->asAtom();
  m_resultQueue->push(&queued, 1);
}

// A result without rows and without a responder is only held (its
// SQLResult made when script takes it, or when a newer result queues it),
// so a run whose result nobody takes makes no object.
void SQLStatementObject::deliverResult(int32_t resultCode, double rowsAffected, double lastInsertRowId,
                                       ScriptObject* responder) {
  m_complete = (resultCode == SQLITE_DONE || resultCode == SQLITE_OK) ? 1 : 0;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* core = PlayerAvmCore::of(this->core());
  ArrayObject* data = m_pendingData;
  if (data) gc::rcIncrement(data);
  gc::releaseRCPointer(&m_pendingData);
  gc::writeBarrierRC(&m_lastDelivered.data, data);
  m_lastDelivered.rowsAffected = rowsAffected;
  m_lastDelivered.lastInsertRowId = lastInsertRowId;
  m_lastDelivered.complete = m_complete != 0;
  // The usual run without rows, nothing held before it, nobody to hear an
  // event: the result is only held, and no script can run.
  if (!data && !responder && !m_heldResult && !tables()) {
    if (top->getClassById(p::cls::SQLResult))
      m_heldResult = HeldResult{rowsAffected, lastInsertRowId, m_complete != 0};
    return;
  }
  runProtected(
      core,
      [&] {
        const bool complete = m_complete != 0;
        if (!top->getClassById(p::cls::SQLResult)) return;
        if (!data && !responder) {
          queueHeldResult();
          m_heldResult = HeldResult{rowsAffected, lastInsertRowId, complete};
        } else {
          ScriptObject* result = makeResult(data, rowsAffected, complete, lastInsertRowId);
          if (!result) return;
          if (auto* answer = static_cast<ResponderObject*>(responder)) {
            answer->invoke(answer->result(), result->asAtom());
            return;
          }
          queueHeldResult();
          const Atom queued = result->asAtom();
          m_resultQueue->push(&queued, 1);
        }
        // The event is made only for a listener: nobody else can see it. A
        // statement is no display object, so only its own listeners can.
        if (!tables()) return;
        String* type = core->internLatin1("result");
        if (!willTrigger(type)) return;
        ClassClosure* events = top->getClassById(p::cls::SQLEvent);
        ScriptObject* event =
            events ? top->constructWithSignature<"Sbb">(events, type, false, false) : nullptr;
        if (event) dispatchEventFunction(event);
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(core, exception, creationSecurityContext(), top);
      });
  if (data) gc::rcDecrement(data);
}

// ---- the connection's statements ----

void SQLConnectionObject::executeStatement(SQLStatementObject* statement, String* text, Atom parameters,
                                           int32_t prefetch, ScriptObject* responder) {
  const bool reprepare = text && !statement->keepsPreparedText(text);
  // A run's column list is its own: names made for an earlier one go.
  statement->forgetColumnNames();
  const bool hook = m_updateListeners > 0 && handle() != nullptr;
  if (m_synchronous)
    return runStatementInline(statement, text != nullptr, parameters, reprepare, prefetch, responder, hook);
  std::unique_ptr<ExecuteSQLStatement> operation;
  if (!text)
    operation = std::make_unique<ExecuteSQLStatement>(*this, *statement, responder, std::nullopt, reprepare,
                                                      prefetch, hook);
  else
    operation = std::make_unique<ExecuteSQLStatement>(*this, *statement, responder, statement->preparedText(),
                                                      reprepare, prefetch, hook);
  if (text) operation->readParameters(parameters);
  runOperation(operation.release());
}

// A synchronous connection runs the operation inline, before the
// statement's text or parameters can change, so it reads both in place;
// the statement's idle operation serves when it has one. A script error
// thrown by the report (a failure's SQLError) leaves through here, the
// operation deleted on the way.
void SQLConnectionObject::runStatementInline(SQLStatementObject* statement, bool withText, Atom parameters,
                                             bool reprepare, int32_t prefetch, ScriptObject* responder,
                                             bool hook) {
  std::unique_ptr<ExecuteSQLStatement> operation(statement->takeIdleRun());
  if (operation) operation->restart(*this, *statement, responder, withText, reprepare, prefetch, hook);
  else if (withText)
    operation = std::make_unique<ExecuteSQLStatement>(
        *this, *statement, responder, ExecuteSQLStatement::StatementText{}, reprepare, prefetch, hook);
  else
    operation = std::make_unique<ExecuteSQLStatement>(*this, *statement, responder, std::nullopt, reprepare,
                                                      prefetch, hook);
  if (withText) operation->readParameters(parameters, true);
  operation->runInline();
  operation->complete(nullptr);
  statement->keepIdleRun(operation.release());
}

void SQLConnectionObject::addStatement(SQLStatementObject* statement) {
  platform::CriticalSectionScope hold(m_statementsLock);
  if (std::find(m_statements.begin(), m_statements.end(), statement) != m_statements.end()) return;
  m_statements.push_back(statement);
}

void SQLConnectionObject::removeStatement(SQLStatementObject* statement) {
  platform::CriticalSectionScope hold(m_statementsLock);
  std::replace(m_statements.begin(), m_statements.end(), statement,
               static_cast<SQLStatementObject*>(nullptr));
}

void SQLConnectionObject::finalizeStatements() {
  platform::CriticalSectionScope hold(m_statementsLock);
  for (SQLStatementObject* statement : m_statements)
    if (statement) statement->finalize();
}

void SQLConnectionObject::cancelStatements() {
  std::vector<SQLStatementObject*> listed;
  {
    platform::CriticalSectionScope hold(m_statementsLock);
    listed = m_statements;
  }
  for (SQLStatementObject* statement : listed)
    if (statement) statement->cancel();
}

// The connection goes away before its statements: each is cancelled and
// forgets it (the statement's counted reference is the dying object's own).
void SQLConnectionObject::detachStatements() {
  std::vector<SQLStatementObject*> listed;
  {
    platform::CriticalSectionScope hold(m_statementsLock);
    listed.swap(m_statements);
  }
  for (SQLStatementObject* statement : listed)
    if (statement) {
      statement->cancel();
      statement->forgetConnection();
    }
}

void SQLConnectionObject::requestStatementsReprepare() {
  platform::CriticalSectionScope hold(m_statementsLock);
  for (SQLStatementObject* statement : m_statements)
    if (statement) statement->requestReprepare();
}

namespace {

struct UpdateEventType {
  int32_t action;
  const char* constant;
};
constexpr UpdateEventType kUpdateEventTypes[] = {
    {SQLITE_DELETE, "DELETE"}, {SQLITE_INSERT, "INSERT"}, {SQLITE_UPDATE, "UPDATE"}};

}  // namespace

void SQLConnectionObject::dispatchUpdateEvent(int32_t action, const char*, const char* tableName,
                                              double rowId) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* core = PlayerAvmCore::of(this->core());
  runProtected(
      core,
      [&] {
        ClassClosure* events = top->getClassById(p::cls::SQLUpdateEvent);
        if (!events) return;
        String* type = core->internLatin1("unknown");
        for (const UpdateEventType& each : kUpdateEventTypes) {
          if (each.action != action) continue;
          const Atom value = top->getPublicProperty(events->asAtom(), each.constant);
          if (atomIsString(value)) type = static_cast<String*>(atomPtr(value));
        }
        ScriptObject* event =
            top->constructWithSignature<"Sbbsn">(events, type, false, false, tableName, rowId);
        if (event) dispatchEventFunction(event);
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(core, exception, creationSecurityContext(), top);
      });
}

}  // namespace velmora
