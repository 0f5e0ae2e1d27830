// The tokeniser and the statement-shape parser over arbitrary UTF-16 texts:
// the tokens must cover the text exactly, and the rewriter must return
// without touching memory outside the text, whatever the text holds; then
// the text goes as script SQL to a dialect connection over a small schema
// (prepared, stepped for a bounded number of engine instructions).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/sql/DialectConnection.h"
#include "services/sql/SqlStatementRewriter.h"
#include "services/sql/SqlTokenizer.h"

namespace {

class FuzzSchema final : public services::sql::SqlSchemaServices {
 public:
  std::optional<std::vector<services::sql::SqlTableColumn>> tableColumns(std::u16string_view,
                                                                         std::u16string_view) override {
    return std::vector<services::sql::SqlTableColumn>{{u"a", u"DATE"}, {u"b", u"BOOLEAN"}, {u"c", u"TEXT"}};
  }
  std::optional<double> julianDay(std::u16string_view text) override {
    if (text.empty()) return std::nullopt;
    return 2455318.5;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  // Bytes as Latin-1 code units, so the seeds stay readable; every second
  // byte above 0xF0 makes the next pair one wide unit.
  for (size_t i = 0; i < size; ++i) {
    if (data[i] >= 0xF0 && i + 2 < size) {
      text += char16_t(data[i + 1] << 8 | data[i + 2]);
      i += 2;
    } else {
      text += char16_t(data[i]);
    }
  }
  const std::vector<services::sql::SqlToken> tokens = services::sql::tokenizeSql(text);
  uint32_t at = 0;
  for (const services::sql::SqlToken& token : tokens) {
    if (token.begin != at || token.end <= token.begin) std::abort();
    at = token.end;
  }
  if (at != text.size()) std::abort();
  FuzzSchema schema;
  for (int32_t compatibility : {0, 200000}) {
    const services::sql::SqlStatementRewrite rewrite =
        services::sql::rewriteApplicationStatement(text, compatibility, schema);
    if (rewrite.statementEnd > text.size()) std::abort();
  }
  services::sql::columnsOfCreateTable(text);

  static std::unique_ptr<services::sql::DialectConnection> connection = [] {
    auto opened = services::sql::DialectConnection::open(
        ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, nullptr);
    sqlite3_progress_handler(
        opened->handle(), 1000, [](void*) { return 1; }, nullptr);
    return opened;
  }();
  sqlite3_exec(
      connection->handle(),
      "CREATE TABLE IF NOT EXISTS t (id UINT PRIMARY KEY, b BOOLEAN, d DATE, s STRING, x XML, n NUMERIC)",
      nullptr, nullptr, nullptr);
  sqlite3_stmt* statement = nullptr;
  const char16_t* tail = nullptr;
  if (connection->prepareApplicationSql(text.c_str(), int(text.size() * 2), &statement, &tail) == SQLITE_OK &&
      statement != nullptr) {
    for (int row = 0; row < 100 && sqlite3_step(statement) == SQLITE_ROW; ++row) {
    }
  }
  if (tail != nullptr && (tail < text.c_str() || tail > text.c_str() + text.size())) std::abort();
  sqlite3_finalize(statement);
  connection->getErrorDetailId();
  connection->getErrorDetailArguments();
  services::sql::getErrorMessageCopy(connection.get());
  return 0;
}
