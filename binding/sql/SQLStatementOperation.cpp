// The execute operation of a script statement: the parameters read on the
// main thread (a run inline binds the plain values where they are), the
// engine work (prepare, bind, step, counts) on the worker or inline, the
// row batches and row-change messages posted from the worker, the result on
// the main thread; see SQLStatementOperation.h.
#include "binding/sql/SQLStatementOperation.h"

#include <cmath>

#include "base/Check.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/sql/SQLClasses.h"
#include "gc/barriers/WriteBarrier.h"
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
  // The rows are moved into the message, so the worker keeps no share in them. The operation is
  // held by a plain pointer and has to outlive the delivery.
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
  // The strings are taken by value because the names SQLite hands to an update hook last only for
  // the call. The order here is table, then database; deliver swaps them for deliverUpdate, which
  // takes the database first.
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
  // SQLite keeps one update hook per connection, so this registration replaces whatever was there.
  // With a null database both ends of the scope do nothing, which is how a run without update
  // events passes through.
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
  // A time that is infinite, NaN or beyond kMaxTimeValue in either direction becomes NaN, so all
  // the fields below are derived from NaN and not from a number outside the calendar's range.
  // Otherwise trunc drops the fraction toward zero: 1.9 gives 1 and -1.9 gives -1.
  const bool clipped = !std::isfinite(time) || std::fabs(time) > kMaxTimeValue;
  const double t = clipped ? std::nan("") : std::trunc(time);
  const auto field = [t](int32_t index) { return doubleToInt32(dateFieldGet(t, kLocalFields + index)); };
  sql::SqlDateFields fields;
  fields.year = field(kDateYear);
  // Script months count from 0, so January's 0 becomes 1 here; the other fields are taken as they
  // come.
  fields.month = field(kDateMonth) + 1;
  fields.day = field(kDateDay);
  fields.hour = field(kDateHours);
  fields.minute = field(kDateMinutes);
  fields.second = field(kDateSeconds);
  fields.millisecond = field(kDateMilliseconds);
  return fields;
}

// A number binds as an integer when it is one in 32 bits, else as a double.
bool isWholeInt32(double number, int32_t& whole) {
  // The round trip decides: 7.0 comes back equal and is whole, while 2.5, 3000000000 and NaN
  // cannot equal any 32-bit integer, so the caller binds them as doubles. `whole` is written in
  // both cases and means something only when the result is true.
  whole = doubleToInt32(number);
  return double(whole) == number;
}

// A string-typed atom can carry a null pointer. It has to count as null before any code casts it
// to String and reads its length.
bool bindsAsNull(Atom value) {
  return atomIsNullOrUndefined(value) || (atomIsString(value) && atomIsNull(value));
}

// The values whose kind is found without script or allocation (a text, a
// number, a boolean, null, undefined), so they may be bound where they are.
bool bindsInPlace(Atom value) {
  // Dates, XML and other objects fail this test, because their bound form has to be computed
  // first; classifyParameter does that work for a copied entry.
  return atomIsBoolean(value) || atomIsNumber(value) || atomIsString(value) || bindsAsNull(value);
}

// The kind and value of one script value, tested in the bind order.
void classifyParameter(PlayerToplevel* top, Atom value, sql::SqlParameter& entry) {
  using Kind = sql::SqlParameterKind;
  // The order of the tests matters. bindsAsNull comes before the string branch, which dereferences
  // its pointer, and the last branch takes whatever no earlier test claimed.
  if (atomIsBuiltinType(value, kBuiltinDate)) {
    entry.kind = Kind::Date;
    entry.value = localDateFields(static_cast<DateObject*>(atomPtr(value))->value());
  } else if (atomIsBoolean(value)) {
    entry.kind = Kind::Boolean;
    entry.value = int32_t(atomToBoolean(value) ? 1 : 0);
  } else if (atomIsNumber(value)) {
    const double number = atomToNumber(value);
    int32_t whole = 0;
    if (isWholeInt32(number, whole)) {
      entry.kind = Kind::Integer;
      entry.value = whole;
    } else {
      entry.kind = Kind::Double;
      entry.value = number;
    }
  } else if (bindsAsNull(value)) {
    // The kind alone says null; the entry's value stays as it was constructed.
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
    // Any remaining value is serialized by writeObject into a new ByteArray, and the blob is the
    // resulting bytes. They are copied into the entry's own vector, so the entry does not depend
    // on the script object when the worker binds it.
    auto* bytes =
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
    bytes->writeObject(value);
    ByteArrayFile& file = bytes->file();
    entry.value = std::vector<uint8_t>(file.data(), file.data() + file.length());
  }
}

// One property of the parameters object as an entry: numeric names are
// positions, as the script's indexing gives them.
void appendParameter(PlayerToplevel* top, sql::SqlParameterList& list, Atom name, Atom value) {
  // The entry is made inside the list first and then filled through the reference, so its text or
  // blob is not moved again here.
  sql::SqlParameter& entry = list.emplace_back();
  if (atomIsString(name)) {
    String* text = static_cast<String*>(atomPtr(name));
    uint32_t position = 0;
    // A name like "2" sets index 2, while ":id" is stored as a name for a later lookup. The index
    // is kept in the script's counting, without the shift to SQLite's 1-based places.
    if (AvmCore::stringToArrayIndex(text, position)) entry.index = int32_t(position);
    else assignUtf16Units(entry.name.emplace(), text);
  } else {
    entry.index = atomToInt32(name);
  }
  classifyParameter(top, value, entry);
}

// Takes the count that releaseHeldParameters later gives back. Atoms that are not counted, such as
// small numbers, have nothing to take.
void holdAtom(Atom value) {
  if (atomIsCounted(value)) gc::rcIncrement(atomPtr(value));
}

}  // namespace

// ---- the statement link ----

BackgroundSQLStatementOperation::BackgroundSQLStatementOperation(SQLConnectionObject& connection,
                                                                 SQLStatementObject& statement,
                                                                 ScriptObject* responder,
                                                                 const char* operationName)
    : BackgroundSQLOperation(connection, responder, operationName, true), m_statement(&statement) {
  // This count keeps the statement alive while the operation may still use it on the worker;
  // releaseStatement gives it back.
  gc::rcIncrement(m_statement);
}

BackgroundSQLStatementOperation::~BackgroundSQLStatementOperation() { releaseStatement(); }

void BackgroundSQLStatementOperation::linkConnection() {
  BackgroundSQLOperation::linkConnection();
  if (m_statement) m_statement->setRunningOperation(this);
}

void BackgroundSQLStatementOperation::unlinkConnection() {
  BackgroundSQLOperation::unlinkConnection();
  // The back pointer is cleared only when it still names this operation; another operation may
  // have linked itself to the statement since.
  if (m_statement && m_statement->runningOperation() == this) m_statement->setRunningOperation(nullptr);
}

// May be called repeatedly: the result, releaseReferences and the destructor all come here, and
// the null check makes later calls do nothing. The back pointer is cleared before the count is
// lowered, since lowering it may end the statement.
void BackgroundSQLStatementOperation::releaseStatement() {
  if (!m_statement) return;
  if (m_statement->runningOperation() == this) m_statement->setRunningOperation(nullptr);
  gc::rcDecrement(m_statement);
  m_statement = nullptr;
}

// Unlike releaseStatement, this drops the pointer without lowering its count, and does so under
// the operation's lock. The base releaseReferences is named explicitly because the override would
// go through releaseStatement.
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

// An override that still needs the statement has to call this last, as ExecuteSQLStatement does.
void BackgroundSQLStatementOperation::dispatchResult() { releaseStatement(); }

void BackgroundSQLStatementOperation::holdStatement(SQLStatementObject& statement) {
  // A statement still held here would be overwritten and its count lost, so the previous run must
  // have released it first.
  PLUMO_DCHECK(!m_statement);
  m_statement = &statement;
  gc::rcIncrement(m_statement);
}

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
  // m_sqlText points into this object's own m_ownText. Without text it stays as it is, and execute
  // takes a null m_sqlText as a run that binds nothing.
  if (m_ownText) m_sqlText = &*m_ownText;
}

ExecuteSQLStatement::ExecuteSQLStatement(SQLConnectionObject& connection, SQLStatementObject& statement,
                                         ScriptObject* responder, StatementText, bool finalizeFirst,
                                         int32_t prefetch, bool updateHook)
    : ExecuteSQLStatement(connection, statement, responder, std::nullopt, finalizeFirst, prefetch,
                          updateHook) {
  // The text is borrowed from the statement, not copied. It stays usable through the count the
  // operation holds on the statement, so it must not be read after releaseStatement.
  m_sqlText = &statement.preparedText();
}

// Sets up an existing operation for another inline run in place of a new allocation. The known
// parameter places are left alone on purpose: placeOfHeldName checks them against the index list's
// generation, so a repeated run with the same names can skip the lookups.
void ExecuteSQLStatement::restart(SQLConnectionObject& connection, SQLStatementObject& statement,
                                  ScriptObject* responder, bool withText, bool finalizeFirst,
                                  int32_t prefetch, bool updateHook) {
  restartInline(connection, responder);
  holdStatement(statement);
  m_sqlText = withText ? &statement.preparedText() : nullptr;
  m_databaseHandle = connection.handle();
  m_prefetch = prefetch;
  m_finalizeFirst = finalizeFirst;
  m_updateHook = updateHook;
  m_lastInsertRowId = 0;
  m_changes = 0;
  m_columnInfo.reset();
  m_parameters.reset();
  releaseHeldParameters();
}

ExecuteSQLStatement::~ExecuteSQLStatement() {
  releaseHeldParameters();
  forgetKnownPlaces();
}

// The properties are read in one pass, name then value, as script
// enumerates them; the first value that cannot be held (or one past the
// held room) turns the run to copied entries, those held before it first.
void ExecuteSQLStatement::readParameters(Atom parameters, bool inPlace) {
  // Both forms are cleared first, so a null or non-object argument leaves no parameters at all
  // rather than those of the previous run.
  m_parameters.reset();
  releaseHeldParameters();
  if (!atomIsObject(parameters) || atomIsNull(parameters)) return;
  auto* top = static_cast<PlayerToplevel*>(connection()->toplevel());
  auto* object = static_cast<ScriptObject*>(atomPtr(parameters));
  // Enumeration starts from 0 and ends when the next index is not positive. An object without
  // properties returns before m_bindHeld is set, so it counts as having no parameters.
  int32_t index = object->nextNameIndex(0);
  if (index <= 0) return;
  m_bindHeld = inPlace;
  for (; index > 0; index = object->nextNameIndex(index)) {
    const Atom name = object->nextName(index);
    const Atom value = object->nextValue(index);
    if (m_bindHeld) {
      if (m_heldCount < kHeldCount && bindsInPlace(value)) {
        holdAtom(name);
        holdAtom(value);
        m_held[m_heldCount++] = {name, value};
        continue;
      }
      // This also clears m_bindHeld, so the properties that follow go straight to the list. With
      // a=1, b=a Date, c="x", a is held, b causes a to be copied, then b and c are appended, and
      // the order a, b, c is kept.
      copyHeldParameters();
    }
    if (!m_parameters) m_parameters.emplace().reserve(kHeldCount);
    appendParameter(top, *m_parameters, name, value);
  }
}

// Needs the held atoms still in place, so they are released only after the last one is copied.
// Besides readParameters, execute calls it when bindHeldParameters refuses the held values.
void ExecuteSQLStatement::copyHeldParameters() {
  auto* top = static_cast<PlayerToplevel*>(connection()->toplevel());
  // Room for the parameters of most statements, so the entries are made in
  // place and not moved as the list grows.
  sql::SqlParameterList& list = m_parameters.emplace();
  list.reserve(kHeldCount);
  for (uint32_t i = 0; i < m_heldCount; ++i) appendParameter(top, list, m_held[i].name, m_held[i].value);
  releaseHeldParameters();
}

// Also turns the held mode off, so execute reads a cleared state as "use m_parameters". Calling it
// with nothing held is harmless.
void ExecuteSQLStatement::releaseHeldParameters() {
  for (uint32_t i = 0; i < m_heldCount; ++i) {
    releaseAtomSlot(&m_held[i].name);
    releaseAtomSlot(&m_held[i].value);
  }
  m_heldCount = 0;
  m_bindHeld = false;
}

// False means nothing was bound and the held values are untouched, so the caller can copy them and
// bind by the general path. True means binding was attempted; whether it worked is in m_outcome.
bool ExecuteSQLStatement::bindHeldParameters(sql::DialectConnection* database, sqlite3_stmt* prepared,
                                             sql::SqlParameterIndexes& knownIndexes) {
  const int declared = sqlite3_bind_parameter_count(prepared);
  // A count mismatch, such as two declared places and one held value, is left to the copied path.
  if (declared != 0 && declared != int(m_heldCount)) return false;
  // Every place is found before the first bind, so a name that is not found returns without
  // leaving the statement half bound.
  int places[kHeldCount];
  for (uint32_t i = 0; i < m_heldCount; ++i) {
    const Atom name = m_held[i].name;
    if (!atomIsString(name)) {
      // Script positions start at 0 and SQLite's places at 1, so index 0 binds at place 1.
      places[i] = atomToInt32(name) + 1;
      continue;
    }
    places[i] = placeOfHeldName(i, static_cast<String*>(atomPtr(name)), prepared, knownIndexes);
    if (places[i] == 0) return false;
  }
  int rc = SQLITE_OK;
  // Stops at the first bind that fails, and that code becomes the result.
  for (uint32_t i = 0; i < m_heldCount && rc == SQLITE_OK; ++i) {
    const Atom value = m_held[i].value;
    int32_t whole = 0;
    if (atomIsBoolean(value)) rc = sqlite3_bind_int(prepared, places[i], atomToBoolean(value) ? 1 : 0);
    else if (!atomIsNumber(value))
      rc = bindsAsNull(value) ? sqlite3_bind_null(prepared, places[i])
                              : bindHeldText(prepared, places[i], static_cast<String*>(atomPtr(value)));
    else if (isWholeInt32(atomToNumber(value), whole)) rc = sqlite3_bind_int(prepared, places[i], whole);
    else rc = sqlite3_bind_double(prepared, places[i], atomToNumber(value));
  }
  // The values can go now: numbers were passed by value and texts were copied by SQLite during the
  // bind.
  releaseHeldParameters();
  m_outcome = sql::SqlOperationOutcome{};
  m_outcome.resultCode = rc;
  m_outcome.collectErrorDetails(database, wantErrorDetails());
  return true;
}

// A numeric name is a position, as for a copied entry; any other is looked
// up by its units, unless the same name had this place in the last run.
int ExecuteSQLStatement::placeOfHeldName(uint32_t i, String* name, sqlite3_stmt* prepared,
                                         sql::SqlParameterIndexes& knownIndexes) {
  // Places belong to one prepared statement. A different generation of the index list means the
  // remembered ones may be wrong, so all are dropped before any is compared.
  if (m_knownGeneration != knownIndexes.generation()) {
    forgetKnownPlaces();
    m_knownGeneration = knownIndexes.generation();
  }
  KnownPlace& known = m_knownPlaces[i];
  // Compares the String pointer, not its characters. An equal name in another String object just
  // takes the lookup below and replaces the entry.
  if (known.name == name) return known.place;
  uint32_t position = 0;
  int place = 0;
  if (AvmCore::stringToArrayIndex(name, position)) {
    place = int32_t(position) + 1;
  } else {
    assignUtf16Units(m_units, name);
    place = sql::parameterIndexOf(prepared, m_units, &knownIndexes);
    // A name that is not found is not remembered, and 0 makes bindHeldParameters give up its run
    // in place.
    if (place == 0) return 0;
  }
  // The slot holds a count on the name, so its address cannot be reused by another string while
  // the pointer comparison relies on it.
  gc::rcSlotAssignPlain(&known.name, name);
  known.place = place;
  return place;
}

void ExecuteSQLStatement::forgetKnownPlaces() {
  for (KnownPlace& known : m_knownPlaces) {
    gc::releaseRCPointer(&known.name);
    known.place = 0;
  }
}

// A text binds as all its UTF-16 units, a NUL among them included, as the
// copied entries' texts do.
int ExecuteSQLStatement::bindHeldText(sqlite3_stmt* prepared, int index, String* text) {
  const size_t length = size_t(text->length());
  // SQLite binds NULL when given a null text pointer. Starting from a literal keeps an empty
  // string an empty text.
  const char16_t* units = u"";
  if (text->is8Bit()) {
    // 8-bit strings are widened into m_units, which the next text or name lookup overwrites;
    // 16-bit strings are passed from their own storage.
    assignUtf16Units(m_units, text);
    units = m_units.c_str();
  } else if (length != 0) {
    units = text->chars16();
  }
  // The length is in bytes, so five units pass 10. SQLITE_TRANSIENT makes SQLite copy the text
  // before returning, which allows both the reuse of m_units and the early release of the held
  // strings.
  return sqlite3_bind_text16(prepared, index, units, int(length * sizeof(char16_t)), SQLITE_TRANSIENT);
}

// A missing statement counts as stopped, so a caller that gets false may use statement() without a
// null check.
bool ExecuteSQLStatement::isStopped() {
  SQLStatementObject* owner = statement();
  if (!owner || owner->isCancelled()) return true;
  // The connection's cancel reaches work on its worker only.
  return !runsInline() && isCancelled();
}

// Leaves SQLITE_ABORT as the outcome, which dispatchResult reports as an error. The statement may
// already be gone, hence the test.
void ExecuteSQLStatement::endWithAbort() {
  if (statement()) statement()->finalize();
  m_parameters.reset();
  releaseHeldParameters();
  m_outcome = sql::SqlOperationOutcome{};
  m_outcome.resultCode = SQLITE_ABORT;
}

void ExecuteSQLStatement::execute() {
  sql::DialectConnection* database = m_databaseHandle;
  // Declared before the first return, so the hook is removed on every way out, including aborts
  // and failed prepares.
  const UpdateHookScope hook(m_updateHook ? database : nullptr, this);
  SQLStatementObject* owner = statement();
  if (isStopped() || !database) return endWithAbort();
  // Comes before the slot is read, so that the run does not pick up the statement being dropped.
  if (m_finalizeFirst) owner->finalize();
  std::atomic<sqlite3_stmt*>& slot = owner->preparedSlot();
  if (!slot.load()) {
    int32_t kind = -1;
    sqlite3_stmt* prepared = nullptr;
    const char16_t* text = m_sqlText ? m_sqlText->c_str() : nullptr;
    m_outcome.resultCode = database->prepareApplicationSql(text, -1, &prepared, nullptr, &kind);
    // SQLite succeeds with no statement for text that is empty or only comments. That is turned
    // into an error here, since there would be nothing to step.
    if (m_outcome.resultCode == SQLITE_OK && !prepared) m_outcome.resultCode = SQLITE_MISUSE;
    if (m_outcome.resultCode != SQLITE_OK) {
      sqlite3_finalize(prepared);
      owner->finalize();
      m_parameters.reset();
      releaseHeldParameters();
      m_outcome.collectErrorDetails(database, wantErrorDetails());
      return;
    }
    slot.store(prepared);
    // Cached name places belong to the statement prepared before; they are cleared before the new
    // one is bound.
    owner->parameterIndexes().clear();
    owner->setStatementKind(kind);
    owner->setComplete(false);
  }
  // A statement that ran to its end must be reset before SQLite accepts new bindings. One that
  // stopped at a row is not complete and continues from there. If the reset fails, the flag stays
  // true and the run ends with that code.
  if (owner->isComplete()) {
    m_outcome.resultCode = sqlite3_reset(slot.load());
    owner->setComplete(m_outcome.resultCode != SQLITE_OK);
    if (m_outcome.resultCode != SQLITE_OK) {
      releaseHeldParameters();
      return m_outcome.collectErrorDetails(database, wantErrorDetails());
    }
  }
  // A run without text keeps the existing bindings and only steps on, which is how further rows of
  // an earlier run are fetched.
  if (m_sqlText) {
    if (!m_bindHeld || !bindHeldParameters(database, slot.load(), owner->parameterIndexes())) {
      if (m_bindHeld) copyHeldParameters();
      sql::bindSqlParameters(database, slot.load(), m_parameters, wantErrorDetails(), m_outcome,
                             &owner->parameterIndexes());
    }
    if (m_outcome.failed()) return;
  }
  collectRows(database);
  if (isStopped()) return endWithAbort();
  // Only the code is carried into a fresh outcome, so details left by an earlier step are not
  // reported with it.
  const int32_t resultCode = m_outcome.resultCode;
  m_outcome = sql::SqlOperationOutcome{};
  m_outcome.resultCode = resultCode;
  if (resultCode != SQLITE_ROW && resultCode != SQLITE_DONE)
    m_outcome.collectErrorDetails(database, wantErrorDetails());
  const int32_t kind = owner->statementKind();
  // SQLite's change count keeps the value of the last INSERT, UPDATE or DELETE, so for other kinds
  // it would be stale; they report 0.
  m_changes = 0;
  if (kind == SQLITE_INSERT || kind == SQLITE_UPDATE || kind == SQLITE_DELETE)
    m_changes = double(sqlite3_changes64(database->handle()));
  if (kind == SQLITE_INSERT) m_lastInsertRowId = double(sqlite3_last_insert_rowid(database->handle()));
  // The row limit was reached with the statement still on a row. It is neither completed nor
  // finalized, so a later run can go on from it.
  if (resultCode == SQLITE_ROW) return;
  // A statement run to its end stays prepared for the next run of the same
  // text, which resets and rebinds it; one that failed is dropped.
  if (resultCode == SQLITE_DONE) owner->setComplete(true);
  else owner->finalize();
  m_parameters.reset();
}

// Steps until the end, an error, a stop or the row limit, and leaves the last step's code in
// m_outcome. With a prefetch of 2 and five rows it ends after two steps with SQLITE_ROW; with a
// prefetch of 5 and three rows the fourth step gives SQLITE_DONE. A prefetch of -1 means no limit.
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
    // Asked before each step, so a cancel takes effect between rows.
    if (isStopped()) break;
    m_outcome.resultCode = sqlite3_step(prepared);
    if (m_outcome.resultCode != SQLITE_ROW) break;
    // Built once, at the first row, and used for all later rows of the run.
    if (!m_columnInfo)
      m_columnInfo = std::make_unique<sql::SQLColumnNameList>(
          sql::SQLColumnNameList::fromStatement(database, prepared, false));
    if (inlineRun) {
      std::vector<sql::RowRecord> one;
      // The record is handed to the statement before the next step, which invalidates SQLite's
      // column pointers for the current row.
      one.push_back(sql::RowRecord::direct(prepared, *m_columnInfo));
      owner->addRows(one);
    } else {
      // Copied, because the main thread handles the batch after the worker has stepped on.
      batch.push_back(sql::RowRecord::copyOf(prepared, *m_columnInfo));
      pendingBytes += batch.back().estimatedBytes;
      // Batches are cut by size, not by count: with a limit of 1000 and rows of 400 bytes, the
      // third row brings 1200 and sends all three.
      if (pendingBytes >= m_batchBytes && !isStopped()) post();
    }
    ++rowsStepped;
  }
  if (!inlineRun && pendingBytes != 0 && !isStopped()) post();
}

void ExecuteSQLStatement::deliverRows(std::vector<sql::RowRecord>& rows) {
  // Rows that arrive after the statement was released are dropped.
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
  // An inline run dispatches the event at once, from within sqlite3_step; a worker run posts it,
  // so that script is reached on the main thread.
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
  // The statement is released at the end of this method, so a second call returns here and the
  // result is not reported twice.
  if (!owner) return;
  // Read before clearCancelled, which would erase the very flag it depends on.
  const bool stopped = isStopped();
  owner->setExecuting(false);
  owner->clearCancelled();
  const int32_t code = m_outcome.resultCode;
  if (!stopped && (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)) {
    owner->deliverResult(code, m_changes, m_lastInsertRowId, responder());
  } else {
    // An interrupt and a cancel are both reported as SQLITE_ABORT, with a fresh outcome so that no
    // details of the interrupted step go along.
    if (code == SQLITE_INTERRUPT || stopped) {
      m_outcome = sql::SqlOperationOutcome{};
      m_outcome.resultCode = SQLITE_ABORT;
    }
    // Marked complete so that the next run resets the statement, if one is still prepared, instead
    // of stepping on from where this one failed. Rows not yet delivered are dropped with it.
    owner->setComplete(true);
    owner->dropPendingRows();
    connection()->reportError(owner, m_outcome, "EXECUTE", connection()->isSynchronous(), responder());
  }
  m_columnInfo.reset();
  // Releases the statement, so `owner` must not be used after this call.
  BackgroundSQLStatementOperation::dispatchResult();
}

}  // namespace velmora
