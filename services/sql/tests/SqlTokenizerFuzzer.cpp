// The tokeniser and the statement-shape parser over arbitrary UTF-16 texts:
// the tokens must cover the text exactly, and the rewriter must return
// without touching memory outside the text, whatever the text holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
  return 0;
}
