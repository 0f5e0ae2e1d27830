// The dialect around one engine connection (see the header): set-up, the
// authorizer's refusals, the value conversion of the rewritten statements,
// the error details and the date routines.
#include "services/sql/DialectConnection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "services/sql/SqlErrorIds.h"
#include "services/sql/SqlTokenizer.h"

namespace services::sql {
namespace {

// The engine's limits as the dialect documents them: at most 999 numbered
// parameters and a million bytes of statement text.
constexpr int kMaxVariableNumber = 999;
constexpr int kMaxSqlLength = 1000000;

// Functions and table-valued functions of the engine's extensions that
// application SQL may not call or read.
constexpr std::string_view kRefusedFunctionPrefixes[] = {"json", "fts", "rtree", "load_extension"};
constexpr std::string_view kRefusedTables[] = {"dbstat", "json_each", "json_tree"};

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string utf8Text(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string utf16Text(const void* text, int bytes) {
  return std::u16string(static_cast<const char16_t*>(text), size_t(bytes) / 2);
}

// A detail id's message with its "%s" holes filled by the arguments.
std::string detailMessage(int32_t id, const std::vector<std::string>& arguments) {
  const std::string_view format = sqlErrorIdText(id);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < arguments.size()) {
      out += arguments[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// A refusal of application SQL: the detail id and its arguments.
struct Refusal {
  int32_t id;
  std::vector<std::string> arguments;
};

struct TransactionRefusal {
  int action;
  std::string_view word;
  int32_t id;
  const char* argument;
};

constexpr TransactionRefusal kTransactionRefusals[] = {
    {SQLITE_TRANSACTION, "BEGIN", sqlDetailId(2083), nullptr},
    {SQLITE_TRANSACTION, "COMMIT", sqlDetailId(2084), nullptr},
    {SQLITE_TRANSACTION, "ROLLBACK", sqlDetailId(2085), nullptr},
    {SQLITE_SAVEPOINT, "BEGIN", sqlDetailId(2506), "SAVEPOINT"},
    {SQLITE_SAVEPOINT, "RELEASE", sqlDetailId(2507), "RELEASE"},
    {SQLITE_SAVEPOINT, "ROLLBACK", sqlDetailId(2085), nullptr},
};

struct ActionRefusal {
  int action;
  int32_t id;
};

constexpr ActionRefusal kActionRefusals[] = {
    {SQLITE_DETACH, sqlDetailId(2053)},
    {SQLITE_PRAGMA, sqlDetailId(2005)},
    {SQLITE_ANALYZE, sqlDetailId(2051)},
    {SQLITE_CREATE_VTABLE, sqlDetailId(2038)},
};

bool readsAsStatementOfData(SqlStatementKind kind) {
  return kind == SqlStatementKind::Query || kind == SqlStatementKind::Insert ||
         kind == SqlStatementKind::Update || kind == SqlStatementKind::Delete;
}

std::optional<Refusal> refusalOf(int action, const char* a, const char* b, SqlStatementKind kind,
                                 std::u16string_view statementText) {
  const std::string_view first = a != nullptr ? a : "";
  for (const TransactionRefusal& row : kTransactionRefusals)
    if (row.action == action && row.word == first)
      return Refusal{row.id, row.argument != nullptr ? std::vector<std::string>{row.argument}
                                                     : std::vector<std::string>{}};
  if (action == SQLITE_ATTACH)
    return Refusal{kind == SqlStatementKind::Vacuum ? sqlDetailId(2037) : sqlDetailId(2053), {}};
  for (const ActionRefusal& row : kActionRefusals)
    if (row.action == action) return Refusal{row.id, {}};
  if (action == SQLITE_FUNCTION && b != nullptr) {
    for (std::string_view prefix : kRefusedFunctionPrefixes)
      if (startsWithIgnoringCase(b, prefix)) return Refusal{sqlDetailId(2405), {b}};
    return std::nullopt;
  }
  if (action != SQLITE_READ || a == nullptr) return std::nullopt;
  // A pragma's table runs its PRAGMA only when stepped, out of the
  // authorizer's sight: reading it is the refused PRAGMA.
  if (startsWithIgnoringCase(first, "pragma_")) return Refusal{sqlDetailId(2005), {}};
  bool refused = readsAsStatementOfData(kind) && startsWithIgnoringCase(first, "sqlite_");
  for (std::string_view table : kRefusedTables) refused = refused || startsWithIgnoringCase(first, table);
  if (!refused) return std::nullopt;
  std::u16string table16(first.begin(), first.end());
  const std::string qualifier = utf8Text(qualifierOfTable(statementText, table16));
  if (qualifier.empty()) return Refusal{sqlDetailId(2013), {std::string(first)}};
  return Refusal{sqlDetailId(2013), {qualifier, std::string(first)}};
}

std::string refusalMessage(const Refusal& refusal) {
  if (refusal.id != sqlDetailId(2013)) return detailMessage(refusal.id, refusal.arguments);
  std::string message = std::string(sqlErrorIdText(refusal.id)) + ": '" + refusal.arguments.front();
  if (refusal.arguments.size() > 1) message += "." + refusal.arguments[1];
  return message + "'";
}

void failConversion(sqlite3_context* context, int32_t id) {
  sqlite3_result_error(context, sqlErrorIdText(id), -1);
  sqlite3_result_error_code(context, SQLITE_MISMATCH);
}

// The numeric kinds: a number as it is (a lossless real as an integer
// under INTEGER), text that reads as a number converted, anything else a
// failure. Text is read from a copy, as the engine's numeric reading
// changes the value it reads; a number or blob is read where it is.
void convertToNumber(sqlite3_context* context, sqlite3_value* value, int valueType, SqlAffinity affinity) {
  sqlite3_value* number = valueType == SQLITE_TEXT ? sqlite3_value_dup(value) : value;
  if (number == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const int type = valueType == SQLITE_TEXT ? sqlite3_value_numeric_type(number) : valueType;
  if (type == SQLITE_INTEGER) {
    sqlite3_result_int64(context, sqlite3_value_int64(number));
  } else if (type != SQLITE_FLOAT) {
    failConversion(context, sqlDetailId(2300));
  } else {
    const double real = sqlite3_value_double(number);
    const bool integral =
        real >= -9223372036854775808.0 && real < 9223372036854775808.0 && double(int64_t(real)) == real;
    if (affinity == SqlAffinity::Integer && !integral) failConversion(context, sqlDetailId(2302));
    else if (affinity == SqlAffinity::Integer) sqlite3_result_int64(context, int64_t(real));
    else sqlite3_result_double(context, real);
  }
  if (number != value) sqlite3_value_free(number);
}

}  // namespace

// The conversion function of the rewritten statements: (affinity code,
// value) → the value as the dialect stores it under that affinity. It is
// registered for both text encodings, so the engine calls the one that
// reads the code in the form the database keeps text in, without a
// conversion each call; the code is its text's first character, and one
// outside ASCII names no affinity in either form.
class DialectValueConversion {
 public:
  static void applyUtf8(sqlite3_context* context, int, sqlite3_value** arguments) {
    const unsigned char* code = sqlite3_value_text(arguments[0]);
    apply(context, code ? int(code[0]) : kNoCode, arguments[1]);
  }
  static void applyUtf16(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* code = static_cast<const char16_t*>(sqlite3_value_text16(arguments[0]));
    apply(context, !code ? kNoCode : code[0] < 0x80 ? int(code[0]) : kNotAscii, arguments[1]);
  }

 private:
  static constexpr int kNoCode = -1;
  static constexpr int kNotAscii = 0x80;

  static void apply(sqlite3_context* context, int code, sqlite3_value* value) {
    auto* connection = static_cast<DialectConnection*>(sqlite3_user_data(context));
    const int type = sqlite3_value_type(value);
    if (code == kNoCode || type == SQLITE_NULL) {
      sqlite3_result_value(context, value);
      return;
    }
    const auto affinity = SqlAffinity(static_cast<unsigned char>(code));
    switch (affinity) {
      case SqlAffinity::Boolean:
        convertToBoolean(context, value, type);
        return;
      case SqlAffinity::Date:
        convertToDate(context, connection, value, type);
        return;
      case SqlAffinity::Numeric:
      case SqlAffinity::Integer:
      case SqlAffinity::Real:
        convertToNumber(context, value, type, affinity);
        return;
      default:
        sqlite3_result_value(context, value);
        return;
    }
  }

  static void convertToBoolean(sqlite3_context* context, sqlite3_value* value, int type) {
    if (type == SQLITE_BLOB) {
      sqlite3_result_value(context, value);
      return;
    }
    bool truth = false;
    if (type == SQLITE_INTEGER) truth = sqlite3_value_int64(value) != 0;
    else if (type == SQLITE_FLOAT) truth = sqlite3_value_double(value) != 0.0;
    else truth = sqlite3_value_text(value) != nullptr && sqlite3_value_text(value)[0] != 0;
    sqlite3_result_int(context, truth ? 1 : 0);
  }

  static void convertToDate(sqlite3_context* context, DialectConnection* connection, sqlite3_value* value,
                            int type) {
    if (type != SQLITE_TEXT) {
      sqlite3_result_value(context, value);
      return;
    }
    const void* text = sqlite3_value_text16(value);
    const std::optional<double> day =
        text != nullptr ? connection->julianDay(utf16Text(text, sqlite3_value_bytes16(value))) : std::nullopt;
    if (!day || *day == 0.0) {
      failConversion(context, sqlDetailId(2301));
      return;
    }
    sqlite3_result_double(context, *day);
  }

  friend class DialectConnection;
};

// A table the statement reads is refused only once the statement has been
// compiled (a later statement-level refusal, such as the PRAGMA behind a
// pragma table, takes its place); every other refusal stops the compiling.
class DialectAuthorizer {
 public:
  static int authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* connection = static_cast<DialectConnection*>(self);
    if (!connection->applicationSql_) return SQLITE_OK;
    connection->recordDataAction(action, a);
    if (connection->refusal_ && !connection->refusalIsRead_) return SQLITE_DENY;
    const std::optional<Refusal> refusal =
        refusalOf(action, a, b, connection->statementKind_, connection->statementText_);
    if (!refusal) return SQLITE_OK;
    const bool read = action == SQLITE_READ && refusal->id == sqlDetailId(2013);
    if (read && connection->refusal_) return SQLITE_OK;
    connection->refusal_ = DialectConnection::RecordedDetail{
        refusal->id, refusal->arguments, refusalMessage(*refusal), SQLITE_OK, {}};
    connection->refusalIsRead_ = read;
    return read ? SQLITE_OK : SQLITE_DENY;
  }
};

std::unique_ptr<DialectConnection> DialectConnection::open(const std::string& path, int flags,
                                                           const char* vfs, int* resultCode) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, vfs);
  if (resultCode != nullptr) *resultCode = rc;
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  std::unique_ptr<DialectConnection> connection(new DialectConnection(db));
  connection->configure();
  return connection;
}

DialectConnection::DialectConnection(sqlite3* db) : db_(db) {}

DialectConnection::~DialectConnection() {
  sqlite3_finalize(julianDayStatement_);
  sqlite3_close_v2(db_);
}

void DialectConnection::configure() {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, kMaxVariableNumber);
  sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, kMaxSqlLength);
  setCompatibilityValue(0);
  sqlite3_set_authorizer(db_, &DialectAuthorizer::authorize, this);
  for (const auto& [encoding, function] : {std::pair{SQLITE_UTF8, &DialectValueConversion::applyUtf8},
                                           std::pair{SQLITE_UTF16, &DialectValueConversion::applyUtf16}})
    sqlite3_create_function_v2(db_, kAffinityFunctionName, 2,
                               encoding | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, this, function, nullptr,
                               nullptr, nullptr);
}

void DialectConnection::setCompatibilityValue(int32_t value) {
  sqlite3_mutex_enter(sqlite3_db_mutex(db_));
  compatibilityValue_ = value;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, value <= 199999 ? 1 : 0, nullptr);
  sqlite3_mutex_leave(sqlite3_db_mutex(db_));
}

const DialectConnection::RecordedDetail* DialectConnection::currentRecordedDetail() const {
  if (!hasRecorded_ || sqlite3_extended_errcode(db_) != recorded_.engineCode ||
      recorded_.engineMessage != sqlite3_errmsg(db_))
    return nullptr;
  return &recorded_;
}

void DialectConnection::recordDetail(int32_t id, std::vector<std::string> arguments, std::string message) {
  recorded_.id = id;
  recorded_.arguments.reset();
  if (!arguments.empty()) recorded_.arguments = std::move(arguments);
  recorded_.message = std::move(message);
  recorded_.engineCode = sqlite3_extended_errcode(db_);
  recorded_.engineMessage = sqlite3_errmsg(db_);
  hasRecorded_ = true;
}

// A refusal that the engine never saw: one refused preparation puts the
// engine into the state of the authorizer's refusals, so the detail stays
// current until the next call of the engine changes it.
int DialectConnection::refuse(int32_t id, std::vector<std::string> arguments, std::string message) {
  refusal_ = RecordedDetail{id, {}, {}, SQLITE_OK, {}};
  refusalIsRead_ = false;
  applicationSql_ = true;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &statement, nullptr);
  sqlite3_finalize(statement);
  applicationSql_ = false;
  refusal_.reset();
  recordDetail(id, std::move(arguments), std::move(message));
  return SQLITE_ERROR;
}

SqlErrorDetail DialectConnection::currentDetail() {
  if (const RecordedDetail* recorded = currentRecordedDetail()) return {recorded->id, recorded->arguments};
  return deriveSqlErrorDetail(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

int32_t DialectConnection::getErrorDetailId() {
  sqlite3_mutex_enter(sqlite3_db_mutex(db_));
  const int32_t id = currentDetail().id;
  sqlite3_mutex_leave(sqlite3_db_mutex(db_));
  return id;
}

std::optional<std::vector<std::string>> DialectConnection::getErrorDetailArguments() {
  sqlite3_mutex_enter(sqlite3_db_mutex(db_));
  std::optional<std::vector<std::string>> arguments = currentDetail().arguments;
  sqlite3_mutex_leave(sqlite3_db_mutex(db_));
  return arguments;
}

std::string getErrorMessageCopy(DialectConnection* connection) {
  if (connection == nullptr) return sqlite3_errstr(SQLITE_NOMEM);
  sqlite3_mutex_enter(sqlite3_db_mutex(connection->db_));
  const DialectConnection::RecordedDetail* recorded = connection->currentRecordedDetail();
  std::string message = recorded != nullptr ? recorded->message : sqlite3_errmsg(connection->db_);
  sqlite3_mutex_leave(sqlite3_db_mutex(connection->db_));
  return message;
}

// The engine's own writes of the schema table (a CREATE inserts its row)
// are not the statement's kind: a CREATE counts no changes.
void DialectConnection::recordDataAction(int action, const char* table) {
  const bool ofData = action == SQLITE_DELETE || action == SQLITE_INSERT || action == SQLITE_SELECT ||
                      action == SQLITE_UPDATE;
  const std::string_view name = table ? table : "";
  bool ofSchema = false;
  for (std::string_view schema :
       {"sqlite_master", "sqlite_temp_master", "sqlite_schema", "sqlite_temp_schema"})
    ofSchema = ofSchema || (name.size() == schema.size() && startsWithIgnoringCase(name, schema));
  if (dataAction_ && *dataAction_ == -1 && ofData && !ofSchema) *dataAction_ = action;
}

int DialectConnection::prepareApplicationSql(const char16_t* sql, int byteLength, sqlite3_stmt** statement,
                                             const char16_t** tail, int32_t* dataAction) {
  *statement = nullptr;
  // Watched for this prepare only, on every path out.
  struct Watch {
    int32_t*& slot;
    ~Watch() { slot = nullptr; }
  } watch{dataAction_};
  dataAction_ = dataAction;
  if (tail != nullptr) *tail = sql;
  hasRecorded_ = false;
  if (sql == nullptr) return sqlite3_prepare16_v2(db_, sql, byteLength, statement, nullptr);
  std::u16string_view text =
      byteLength < 0 ? std::u16string_view(sql) : std::u16string_view(sql, size_t(byteLength) / 2);
  text = text.substr(0, text.find(u'\0'));
  const SqlStatementRewrite rewrite = rewriteApplicationStatement(text, compatibilityValue_, *this);
  if (rewrite.kind == SqlStatementKind::Vacuum) {
    if (tail != nullptr) *tail = sql + rewrite.statementEnd;
    return refuse(sqlDetailId(2037), {}, sqlErrorIdText(sqlDetailId(2037)));
  }
  if (rewrite.refusalId >= 0) {
    std::vector<std::string> arguments;
    for (const std::u16string& argument : rewrite.refusalArguments) arguments.push_back(utf8Text(argument));
    std::string message = detailMessage(rewrite.refusalId, arguments);
    if (tail != nullptr) *tail = sql + rewrite.statementEnd;
    return refuse(rewrite.refusalId, std::move(arguments), std::move(message));
  }
  applicationSql_ = true;
  statementKind_ = rewrite.kind;
  statementText_ = text;
  refusal_.reset();
  int rc;
  if (rewrite.changed) {
    rc = sqlite3_prepare16_v2(db_, rewrite.text.data(), int(rewrite.text.size() * 2), statement, nullptr);
    if (tail != nullptr) *tail = sql + rewrite.statementEnd;
  } else {
    const void* engineTail = nullptr;
    rc = sqlite3_prepare16_v2(db_, sql, int(text.size() * 2), statement, &engineTail);
    if (tail != nullptr) *tail = static_cast<const char16_t*>(engineTail);
  }
  applicationSql_ = false;
  statementText_ = {};
  if (!refusal_) return rc;
  if (rc == SQLITE_OK) {
    // A refused read: the statement compiled but never runs.
    sqlite3_finalize(*statement);
    *statement = nullptr;
    RecordedDetail refusal = std::move(*refusal_);
    refusal_.reset();
    return refuse(refusal.id, refusal.arguments.value_or(std::vector<std::string>{}),
                  std::move(refusal.message));
  }
  sqlite3_finalize(*statement);
  *statement = nullptr;
  RecordedDetail refusal = std::move(*refusal_);
  refusal_.reset();
  recordDetail(refusal.id, refusal.arguments.value_or(std::vector<std::string>{}),
               std::move(refusal.message));
  return SQLITE_ERROR;
}

std::optional<double> DialectConnection::julianDay(std::u16string_view text) {
  if (julianDayStatement_ == nullptr &&
      sqlite3_prepare_v3(db_, "SELECT julianday(?1)", -1, SQLITE_PREPARE_PERSISTENT, &julianDayStatement_,
                         nullptr) != SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_text16(julianDayStatement_, 1, text.data(), int(text.size() * 2), SQLITE_TRANSIENT);
  std::optional<double> day;
  if (sqlite3_step(julianDayStatement_) == SQLITE_ROW &&
      sqlite3_column_type(julianDayStatement_, 0) != SQLITE_NULL)
    day = sqlite3_column_double(julianDayStatement_, 0);
  sqlite3_reset(julianDayStatement_);
  sqlite3_clear_bindings(julianDayStatement_);
  return day;
}

std::optional<std::vector<SqlTableColumn>> DialectConnection::tableColumns(std::u16string_view schema,
                                                                           std::u16string_view table) {
  std::u16string database(schema);
  sqlite3_stmt* statement = nullptr;
  if (database.empty()) {
    // The engine's search order: the "temp" database, main, then the
    // attached ones.
    sqlite3_prepare16_v2(
        db_,
        u"SELECT schema FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE AND type = 'table' "
        u"ORDER BY schema <> 'temp', schema <> 'main'",
        -1, &statement, nullptr);
    sqlite3_bind_text16(statement, 1, table.data(), int(table.size() * 2), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW)
      database = utf16Text(sqlite3_column_text16(statement, 0), sqlite3_column_bytes16(statement, 0));
    sqlite3_finalize(statement);
    if (database.empty()) return std::nullopt;
  }
  // The stored CREATE text gives the written types; the engine's own list
  // says which columns a row takes.
  std::optional<std::vector<SqlTableColumn>> written;
  std::u16string query = u"SELECT sql FROM \"";
  for (char16_t c : database) query += c == u'"' ? u"\"\"" : std::u16string(1, c);
  query += u"\".sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
  if (sqlite3_prepare16_v2(db_, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
  sqlite3_bind_text16(statement, 1, table.data(), int(table.size() * 2), SQLITE_TRANSIENT);
  const bool found = sqlite3_step(statement) == SQLITE_ROW;
  if (found && sqlite3_column_type(statement, 0) == SQLITE_TEXT)
    written = columnsOfCreateTable(
        utf16Text(sqlite3_column_text16(statement, 0), sqlite3_column_bytes16(statement, 0)));
  sqlite3_finalize(statement);
  if (!found) return std::nullopt;
  sqlite3_prepare16_v2(db_, u"SELECT name, type FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0", -1,
                       &statement, nullptr);
  sqlite3_bind_text16(statement, 1, table.data(), int(table.size() * 2), SQLITE_TRANSIENT);
  sqlite3_bind_text16(statement, 2, database.data(), int(database.size() * 2), SQLITE_TRANSIENT);
  std::vector<SqlTableColumn> columns;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    SqlTableColumn column{
        utf16Text(sqlite3_column_text16(statement, 0), sqlite3_column_bytes16(statement, 0)),
        utf16Text(sqlite3_column_text16(statement, 1), sqlite3_column_bytes16(statement, 1))};
    if (written) {
      for (const SqlTableColumn& declared : *written)
        if (utf8Text(declared.name) == utf8Text(column.name)) column.writtenType = declared.writtenType;
    }
    columns.push_back(std::move(column));
  }
  sqlite3_finalize(statement);
  return columns;
}

SqlAffinity DialectConnection::getColumnAffinity(sqlite3_stmt* statement, int column) {
  const char* database = sqlite3_column_database_name(statement, column);
  const char* table = sqlite3_column_table_name(statement, column);
  const char* origin = sqlite3_column_origin_name(statement, column);
  if (database == nullptr || table == nullptr || origin == nullptr) return SqlAffinity::None;
  const std::string tableName = table, originName = origin;
  const std::u16string database16(database, database + std::strlen(database));
  std::u16string table16;
  for (unsigned char c : tableName) table16 += char16_t(c);
  // The names are UTF-8; only their ASCII letters compare without case.
  const std::optional<std::vector<SqlTableColumn>> columns =
      tableColumns(database16, std::u16string_view(table16));
  if (!columns) return SqlAffinity::None;
  for (const SqlTableColumn& candidate : *columns)
    if (sqlite3_stricmp(utf8Text(candidate.name).c_str(), originName.c_str()) == 0)
      return dialectAffinity(candidate.writtenType);
  return SqlAffinity::None;
}

bool isAnyDatabaseInTransaction(const DialectConnection* connection) {
  return connection != nullptr && sqlite3_txn_state(connection->handle(), nullptr) > SQLITE_TXN_NONE;
}

int64_t julianDayMilliseconds(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                              double seconds) {
  int64_t y = year, m = month;
  if (m <= 2) {
    --y;
    m += 12;
  }
  const int64_t a = y / 100;
  const int64_t b = 2 - a + a / 4;
  const int64_t x1 = 36525 * (y + 4716) / 100;
  const int64_t x2 = 306001 * (m + 1) / 10000;
  int64_t ms = int64_t((double(x1 + x2 + day + b) - 1524.5) * 86400000);
  ms += int64_t(hour) * 3600000 + int64_t(minute) * 60000 + int64_t(seconds * 1000 + 0.5);
  return ms;
}

int bindDate(sqlite3_stmt* statement, int index, int32_t year, int32_t month, int32_t day, int32_t hour,
             int32_t minute, int32_t second, int32_t millisecond) {
  const double seconds = second + millisecond / 1000.0;
  const int64_t ms = julianDayMilliseconds(year, month, day, hour, minute, seconds);
  return sqlite3_bind_double(statement, index, double(ms) / 86400000.0);
}

std::optional<SqlDateFields> julianDayFields(double julianDay) {
  // The engine's calendar: a day from 0 whose milliseconds are at most its
  // last (its setRawDateNumber and validJulianDay), tested as doubles before
  // any integer is made, since a day beyond it fits none of the integers
  // below (NaN fails both tests).
  constexpr double kLastMillisecond = 464269060799999.0;
  const double whole = std::floor(julianDay * 86400000.0 + 0.5);
  if (!(julianDay >= 0.0 && whole <= kLastMillisecond)) return std::nullopt;
  const auto ms = int64_t(whole);
  // The engine's computeYMD and computeHMS.
  const int z = int((ms + 43200000) / 86400000);
  int a = int((z - 1867216.25) / 36524.25);
  a = z + 1 + a - (a / 4);
  const int b = a + 1524;
  const int c = int((b - 122.1) / 365.25);
  const int d = (36525 * (c & 32767)) / 100;
  const int e = int((b - d) / 30.6001);
  const int x1 = int(30.6001 * e);
  SqlDateFields fields;
  fields.day = b - d - x1;
  fields.month = e < 14 ? e - 1 : e - 13;
  fields.year = fields.month > 2 ? c - 4716 : c - 4715;
  const int dayMs = int((ms + 43200000) % 86400000);
  const int dayMinutes = dayMs / 60000;
  fields.minute = dayMinutes % 60;
  fields.hour = dayMinutes / 60;
  // The milliseconds come from the whole count: the seconds as a double
  // would lose one (15.005 is below 15.005 in binary).
  fields.second = dayMs % 60000 / 1000;
  fields.millisecond = dayMs % 1000;
  return fields;
}

std::optional<std::string> dateText(double julianDay) {
  const std::optional<SqlDateFields> fields = julianDayFields(julianDay);
  if (!fields) return std::nullopt;
  const SqlDateFields& f = *fields;
  char text[64];
  if (f.second == 0 && f.millisecond == 0 && f.hour == 0 && f.minute == 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", f.year, f.month, f.day);
    return text;
  }
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.year, f.month, f.day, f.hour,
                f.minute, f.second, f.millisecond);
  return text;
}

}  // namespace services::sql
