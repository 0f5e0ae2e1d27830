// The execute operation of a script statement: the parameters read on the
// main thread, the engine work (prepare, bind, step, counts) on the worker
// or inline, the row batches and row-change messages posted from the
// worker, the result on the main thread; see SQLStatementOperation.h.
#include "binding/sql/SQLStatementOperation.h"

#include <cmath>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/sql/SQLClasses.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "services/sql/DialectConnection.h"
#include "vm/builtins/DateObject.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/e4x/XMLObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/XmlNames.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora {

namespace p = abc::player;
namespace sql = services::sql;

namespace {

// A batch of copied rows for the statement of `operation`.
class DataResultMessage final : public platform::BackgroundWorkMessage {
 public:
  DataResultMessage(ExecuteSQLStatement* operation, std::vector<sql::RowRecord> rows)
      : m_operation(operation), m_rows(std::move(rows)) {}
  void deliver(platform::BackgroundWorkManager&) override { m_operation->deliverRows(m_rows); }

 private:
  ExecuteSQLStatement* m_operation;
  std::vector<sql::RowRecord> m_rows;
};

// One row change seen by the update hook on the worker.
class UpdateMessage final : public platform::BackgroundWorkMessage {
 public:
  UpdateMessage(ExecuteSQLStatement* operation, int32_t action, double rowId, std::string table,
                std::string database)
      : m_operation(operation),
        m_action(action),
        m_rowId(rowId),
        m_table(std::move(table)),
        m_database(std::move(database)) {}
  void deliver(platform::BackgroundWorkManager&) override {
    m_operation->deliverUpdate(m_action, m_database, m_table, m_rowId);
  }

 private:
  ExecuteSQLStatement* m_operation;
  int32_t m_action;
  double m_rowId;
  std::string m_table;
  std::string m_database;
};

// The engine's update hook on the handle for one run.
class UpdateHookScope {
 public:
  UpdateHookScope(sql::DialectConnection* database, ExecuteSQLStatement* operation) : m_database(database) {
    if (m_database) sqlite3_update_hook(m_database->handle(), &ExecuteSQLStatement::sqlUpdateHook, operation);
  }
  ~UpdateHookScope() {
    if (m_database) sqlite3_update_hook(m_database->handle(), nullptr, nullptr);
  }
  UpdateHookScope(const UpdateHookScope&) = delete;
  UpdateHookScope& operator=(const UpdateHookScope&) = delete;

 private:
  sql::DialectConnection* m_database;
};

// The local calendar fields of a Date's time value for the DATE bind.
sql::SqlDateFields localDateFields(double time) {
  const bool clipped = !std::isfinite(time) || std::fabs(time) > kMaxTimeValue;
  const double t = clipped ? std::nan("") : std::trunc(time);
  const auto field = [t](int32_t index) { return doubleToInt32(dateFieldGet(t, kLocalFields + index)); };
  sql::SqlDateFields fields;
  fields.year = field(kDateYear);
  fields.month = field(kDateMonth) + 1;
  fields.day = field(kDateDay);
  fields.hour = field(kDateHours);
  fields.minute = field(kDateMinutes);
  fields.second = field(kDateSeconds);
  fields.millisecond = field(kDateMilliseconds);
  return fields;
}

// The kind and value of one script value, tested in the bind order.
void classifyParameter(PlayerToplevel* top, Atom value, sql::SqlParameter& entry) {
  using Kind = sql::SqlParameterKind;
  if (atomIsBuiltinType(value, kBuiltinDate)) {
    entry.kind = Kind::Date;
    entry.value = localDateFields(static_cast<DateObject*>(atomPtr(value))->value());
  } else if (atomIsBoolean(value)) {
    entry.kind = Kind::Boolean;
    entry.value = int32_t(atomToBoolean(value) ? 1 : 0);
  } else if (atomIsNumber(value)) {
    const double number = atomToNumber(value);
    const int32_t whole = doubleToInt32(number);
    if (double(whole) == number) {
      entry.kind = Kind::Integer;
      entry.value = whole;
    } else {
      entry.kind = Kind::Double;
      entry.value = number;
    }
  } else if (atomIsNullOrUndefined(value) || (atomIsString(value) && atomIsNull(value))) {
    entry.kind = Kind::Null;
  } else if (atomIsBuiltinType(value, kBuiltinXML) || atomIsBuiltinType(value, kBuiltinXMLList)) {
    // The value's own XML text (the AS3 method is not a public name, so a
    // public lookup would find nothing and store "null").
    const bool isXml = atomIsBuiltinType(value, kBuiltinXML);
    entry.kind = isXml ? Kind::Xml : Kind::XmlList;
    String* text = isXml ? static_cast<XMLObject*>(atomPtr(value))->toXMLString()
                         : static_cast<XMLListObject*>(atomPtr(value))->toXMLString();
    assignUtf16Units(entry.value.emplace<std::u16string>(), text);
  } else if (atomIsString(value)) {
    entry.kind = Kind::Text;
    assignUtf16Units(entry.value.emplace<std::u16string>(), static_cast<String*>(atomPtr(value)));
  } else {
    entry.kind = Kind::Blob;
    auto* bytes =
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
    bytes->writeObject(value);
    ByteArrayFile& file = bytes->file();
    entry.value = std::vector<uint8_t>(file.data(), file.data() + file.length());
  }
}

}  // namespace

// ---- the statement link ----

BackgroundSQLStatementOperation::BackgroundSQLStatementOperation(SQLConnectionObject& connection,
                                                                 SQLStatementObject& statement,
                                                                 ScriptObject* responder,
                                                                 const char* operationName)
    : BackgroundSQLOperation(connection, responder, operationName, true), m_statement(&statement) {
  gc::rcIncrement(m_statement);
}

BackgroundSQLStatementOperation::~BackgroundSQLStatementOperation() { releaseStatement(); }

void BackgroundSQLStatementOperation::linkConnection() {
  BackgroundSQLOperation::linkConnection();
  if (m_statement) m_statement->setRunningOperation(this);
}

void BackgroundSQLStatementOperation::unlinkConnection() {
  BackgroundSQLOperation::unlinkConnection();
  if (m_statement && m_statement->runningOperation() == this) m_statement->setRunningOperation(nullptr);
}

void BackgroundSQLStatementOperation::releaseStatement() {
  if (!m_statement) return;
  if (m_statement->runningOperation() == this) m_statement->setRunningOperation(nullptr);
  gc::rcDecrement(m_statement);
  m_statement = nullptr;
}

void BackgroundSQLStatementOperation::forgetStatement() {
  platform::CriticalSectionScope hold(lock());
  if (m_statement && m_statement->runningOperation() == this) m_statement->setRunningOperation(nullptr);
  m_statement = nullptr;
  BackgroundSQLOperation::releaseReferences();
}

void BackgroundSQLStatementOperation::releaseReferences() {
  releaseStatement();
  BackgroundSQLOperation::releaseReferences();
}

void BackgroundSQLStatementOperation::dispatchResult() { releaseStatement(); }

// ---- the execute operation ----

ExecuteSQLStatement::ExecuteSQLStatement(SQLConnectionObject& connection, SQLStatementObject& statement,
                                         ScriptObject* responder, std::optional<std::u16string> sqlText,
                                         bool finalizeFirst, int32_t prefetch, bool updateHook)
    : BackgroundSQLStatementOperation(connection, statement, responder, "EXECUTE"),
      m_ownText(std::move(sqlText)),
      m_databaseHandle(connection.handle()),
      m_prefetch(prefetch),
      m_finalizeFirst(finalizeFirst),
      m_updateHook(updateHook) {
  if (m_ownText) m_sqlText = &*m_ownText;
}

ExecuteSQLStatement::ExecuteSQLStatement(SQLConnectionObject& connection, SQLStatementObject& statement,
                                         ScriptObject* responder, StatementText, bool finalizeFirst,
                                         int32_t prefetch, bool updateHook)
    : ExecuteSQLStatement(connection, statement, responder, std::nullopt, finalizeFirst, prefetch,
                          updateHook) {
  m_sqlText = &statement.preparedText();
}

void ExecuteSQLStatement::readParameters(Atom parameters) {
  m_parameters.reset();
  if (!atomIsObject(parameters) || atomIsNull(parameters)) return;
  auto* top = static_cast<PlayerToplevel*>(connection()->toplevel());
  auto* object = static_cast<ScriptObject*>(atomPtr(parameters));
  int32_t index = object->nextNameIndex(0);
  if (index <= 0) return;
  // Room for the parameters of most statements, so the entries are made in
  // place and not moved as the list grows.
  constexpr size_t kUsualCount = 8;
  sql::SqlParameterList& list = m_parameters.emplace();
  list.reserve(kUsualCount);
  for (; index > 0; index = object->nextNameIndex(index)) {
    sql::SqlParameter& entry = list.emplace_back();
    const Atom name = object->nextName(index);
    if (atomIsString(name)) {
      String* text = static_cast<String*>(atomPtr(name));
      uint32_t position = 0;
      // Numeric names are positions, as the script's indexing gives them.
      if (AvmCore::stringToArrayIndex(text, position)) entry.index = int32_t(position);
      else assignUtf16Units(entry.name.emplace(), text);
    } else {
      entry.index = atomToInt32(name);
    }
    classifyParameter(top, object->nextValue(index), entry);
  }
}

bool ExecuteSQLStatement::isStopped() {
  SQLStatementObject* owner = statement();
  if (!owner || owner->isCancelled()) return true;
  return isCancelled();
}

void ExecuteSQLStatement::endWithAbort() {
  if (statement()) statement()->finalize();
  m_parameters.reset();
  m_outcome = sql::SqlOperationOutcome{};
  m_outcome.resultCode = SQLITE_ABORT;
}

void ExecuteSQLStatement::execute() {
  sql::DialectConnection* database = m_databaseHandle;
  const UpdateHookScope hook(m_updateHook ? database : nullptr, this);
  SQLStatementObject* owner = statement();
  if (isStopped() || !database) return endWithAbort();
  if (m_finalizeFirst) owner->finalize();
  std::atomic<sqlite3_stmt*>& slot = owner->preparedSlot();
  if (!slot.load()) {
    int32_t kind = -1;
    sqlite3_stmt* prepared = nullptr;
    const char16_t* text = m_sqlText ? m_sqlText->c_str() : nullptr;
    m_outcome.resultCode = database->prepareApplicationSql(text, -1, &prepared, nullptr, &kind);
    if (m_outcome.resultCode == SQLITE_OK && !prepared) m_outcome.resultCode = SQLITE_MISUSE;
    if (m_outcome.resultCode != SQLITE_OK) {
      sqlite3_finalize(prepared);
      owner->finalize();
      m_parameters.reset();
      m_outcome.collectErrorDetails(database, wantErrorDetails());
      return;
    }
    slot.store(prepared);
    owner->parameterIndexes().clear();
    owner->setStatementKind(kind);
    owner->setComplete(false);
  }
  if (owner->isComplete()) {
    m_outcome.resultCode = sqlite3_reset(slot.load());
    owner->setComplete(m_outcome.resultCode != SQLITE_OK);
    if (m_outcome.resultCode != SQLITE_OK) return m_outcome.collectErrorDetails(database, wantErrorDetails());
  }
  if (m_sqlText) {
    sql::bindSqlParameters(database, slot.load(), m_parameters, wantErrorDetails(), m_outcome,
                           &owner->parameterIndexes());
    if (m_outcome.failed()) return;
  }
  collectRows(database);
  if (isStopped()) return endWithAbort();
  const int32_t resultCode = m_outcome.resultCode;
  m_outcome = sql::SqlOperationOutcome{};
  m_outcome.resultCode = resultCode;
  if (resultCode != SQLITE_ROW && resultCode != SQLITE_DONE)
    m_outcome.collectErrorDetails(database, wantErrorDetails());
  const int32_t kind = owner->statementKind();
  m_changes = 0;
  if (kind == SQLITE_INSERT || kind == SQLITE_UPDATE || kind == SQLITE_DELETE)
    m_changes = double(sqlite3_changes64(database->handle()));
  if (kind == SQLITE_INSERT) m_lastInsertRowId = double(sqlite3_last_insert_rowid(database->handle()));
  if (resultCode == SQLITE_ROW) return;
  // A statement run to its end stays prepared for the next run of the same
  // text, which resets and rebinds it; one that failed is dropped.
  if (resultCode == SQLITE_DONE) owner->setComplete(true);
  else owner->finalize();
  m_parameters.reset();
}

void ExecuteSQLStatement::collectRows(sql::DialectConnection* database) {
  SQLStatementObject* owner = statement();
  sqlite3_stmt* prepared = owner->preparedSlot().load();
  const bool inlineRun = runsInline();
  std::vector<sql::RowRecord> batch;
  uint32_t pendingBytes = 0;
  int32_t rowsStepped = 0;
  const auto post = [&] {
    manager()->postMessage(new DataResultMessage(this, std::move(batch)));
    batch = {};
    pendingBytes = 0;
  };
  while (m_prefetch == -1 || rowsStepped < m_prefetch) {
    if (isStopped()) break;
    m_outcome.resultCode = sqlite3_step(prepared);
    if (m_outcome.resultCode != SQLITE_ROW) break;
    if (!m_columnInfo)
      m_columnInfo = std::make_unique<sql::SQLColumnNameList>(
          sql::SQLColumnNameList::fromStatement(database, prepared, false));
    if (inlineRun) {
      std::vector<sql::RowRecord> one;
      one.push_back(sql::RowRecord::direct(prepared, *m_columnInfo));
      owner->addRows(one);
    } else {
      batch.push_back(sql::RowRecord::copyOf(prepared, *m_columnInfo));
      pendingBytes += batch.back().estimatedBytes;
      if (pendingBytes >= m_batchBytes && !isStopped()) post();
    }
    ++rowsStepped;
  }
  if (!inlineRun && pendingBytes != 0 && !isStopped()) post();
}

void ExecuteSQLStatement::deliverRows(std::vector<sql::RowRecord>& rows) {
  if (SQLStatementObject* owner = statement()) owner->addRows(rows);
}

void ExecuteSQLStatement::deliverUpdate(int32_t action, const std::string& database, const std::string& table,
                                        double rowId) {
  if (SQLConnectionObject* owner = connection())
    owner->dispatchUpdateEvent(action, database.c_str(), table.c_str(), rowId);
}

void ExecuteSQLStatement::sqlUpdateHook(void* operation, int action, const char* database, const char* table,
                                        sqlite3_int64 rowId) {
  auto* self = static_cast<ExecuteSQLStatement*>(operation);
  if (self->runsInline()) {
    self->deliverUpdate(action, database ? database : "", table ? table : "", double(rowId));
    return;
  }
  if (!self->manager()) return;
  self->manager()->postMessage(
      new UpdateMessage(self, action, double(rowId), table ? table : "", database ? database : ""));
}

void ExecuteSQLStatement::dispatchResult() {
  SQLStatementObject* owner = statement();
  if (!owner) return;
  const bool stopped = isStopped();
  owner->setExecuting(false);
  owner->clearCancelled();
  const int32_t code = m_outcome.resultCode;
  if (!stopped && (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)) {
    owner->deliverResult(code, m_changes, m_lastInsertRowId, responder());
  } else {
    if (code == SQLITE_INTERRUPT || stopped) {
      m_outcome = sql::SqlOperationOutcome{};
      m_outcome.resultCode = SQLITE_ABORT;
    }
    owner->setComplete(true);
    owner->dropPendingRows();
    connection()->reportError(owner, m_outcome, "EXECUTE", connection()->isSynchronous(), responder());
  }
  m_columnInfo.reset();
  BackgroundSQLStatementOperation::dispatchResult();
}

}  // namespace velmora
