// The statement-shape parser of script SQL: finds the kind of the first
// statement of a text and, for the shapes it fully understands, rewrites it
// so that the stock engine keeps the system's dialect:
// - CREATE TABLE: each declared type whose stock affinity differs from the
//   dialect's is written as the stock type of `stockTypeFor` followed by the
//   marker comment "/*declared TYPE*/" (TYPE as written); an INT or UINT
//   single-column ascending PRIMARY KEY becomes INTEGER (the row id); a
//   DEFAULT of a double-quoted word becomes its string literal when the
//   compatibility value is 199999 or less and is refused with 2404 above;
//   a literal DEFAULT of a BOOLEAN or DATE column is stored converted.
// - INSERT and REPLACE with VALUES rows, UPDATE and the upsert's DO UPDATE:
//   every value given to a column whose affinity converts values is wrapped
//   in the conversion function `kAffinityFunctionName` (code, value).
//
// Invariant: a statement the parser does not fully understand (another
// shape, a comment inside a declared type, a row-value assignment, a table it
// cannot find) is left exactly as written: the engine then prepares it as
// the stock engine would, and reports its own errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::sql {

inline constexpr char kAffinityFunctionName[] = "plumo_affinity";

// A column of a stored table: its name and its declared type as written by
// the script (the marker's text where the stored type carries one).
struct SqlTableColumn {
  std::u16string name;
  std::u16string writtenType;
};

// What the parser asks of the connection it rewrites for.
class SqlSchemaServices {
 public:
  virtual ~SqlSchemaServices() = default;
  // The insertable columns of a table in order; `schema` empty searches the
  // databases in the engine's order. Nothing when there is no such table.
  virtual std::optional<std::vector<SqlTableColumn>> tableColumns(std::u16string_view schema,
                                                                  std::u16string_view table) = 0;
  // The Julian day of a date text by the engine's date parser; nothing when
  // the text does not parse.
  virtual std::optional<double> julianDay(std::u16string_view text) = 0;
};

enum class SqlStatementKind : uint8_t {
  Empty,
  Query,   // SELECT, VALUES or WITH
  Insert,  // INSERT or REPLACE
  Update,
  Delete,
  CreateTable,
  Vacuum,
  Other,
};

struct SqlStatementRewrite {
  SqlStatementKind kind = SqlStatementKind::Empty;
  bool changed = false;
  std::u16string text;      // the statement to prepare, when changed
  size_t statementEnd = 0;  // the end of the first statement (past its semicolon)
  int32_t refusalId = -1;   // a refusal of the parser: the statement is not prepared
  std::vector<std::u16string> refusalArguments;
};

SqlStatementRewrite rewriteApplicationStatement(std::u16string_view text, int32_t compatibilityValue,
                                                SqlSchemaServices& schema);

// The columns of a stored CREATE TABLE text with their written types;
// nothing when the text is not a CREATE TABLE the parser understands.
std::optional<std::vector<SqlTableColumn>> columnsOfCreateTable(std::u16string_view createText);

// The name of the table referenced right after a qualifier in the text, as
// written: the schema of "schema.table" for a table named `table` (the
// first such reference), empty when the text never qualifies it.
std::u16string qualifierOfTable(std::u16string_view text, std::u16string_view table);

}  // namespace services::sql
