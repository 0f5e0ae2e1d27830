// The statement-shape parser and its rewrites (see the header). The parser
// walks the significant tokens (spaces and comments skipped) of the first
// statement of the text, collects its edits as (offset, length, new text)
// and applies them at the end, so a statement it gives up on is untouched.
#include "services/sql/SqlStatementRewriter.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "services/sql/SqlAffinity.h"
#include "services/sql/SqlErrorIds.h"
#include "services/sql/SqlTokenizer.h"

namespace services::sql {
namespace {

// Changes CREATE TABLE, INSERT and UPDATE statements so that the engine stores values by the types
// the script wrote. In a CREATE TABLE, some types are replaced by a stock type with the written
// one kept in a marker comment, and some defaults become constants; in the other two, assigned
// values are wrapped in a conversion call. StatementRewriter finds the statement's kind, lets
// StatementParser locate its parts and gathers edits against the original text. The same parser
// serves columnsOfCreateTable, which reads the markers back, and qualifierOfTable.
constexpr size_t kNoToken = ~size_t(0);
constexpr std::u16string_view kMarkerOpen = u"/*declared ";
constexpr std::u16string_view kMarkerClose = u"*/";

// Folds case for ASCII letters only, as SQLite does for identifiers; other characters must match
// exactly.
bool sameSqlName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Widens char by char, so the input has to be plain ASCII.
std::u16string asciiToUtf16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Offsets refer to the original text, so edits can be gathered without shifting one another. A
// length of 0 inserts.
struct SqlEdit {
  size_t offset;
  size_t length;
  std::u16string replacement;
};

// Positions count significant tokens, not characters, and mean something only to the parser that
// produced them.
struct ColumnDefinition {
  size_t name = kNoToken;       // significant indexes
  size_t typeFirst = kNoToken;  // kNoToken: no declared type
  size_t typeLast = kNoToken;
  bool primaryKey = false;
  bool descending = false;
  size_t defaultValue = kNoToken;
  std::u16string marker;  // the written type of a marker comment, or empty
};

// primaryKeys counts the column form and the table form together, so a rewrite can insist on
// exactly one key.
struct TableDefinition {
  std::vector<ColumnDefinition> columns;
  std::u16string tableKeyColumn;  // a single ascending column of a PRIMARY KEY table constraint
  int primaryKeys = 0;
};

class StatementParser {
 public:
  // Only a view of the text is kept, so the text must outlive the parser. end_ is the first
  // semicolon or, without one, the number of significant tokens.
  explicit StatementParser(std::u16string_view text) : text_(text), tokens_(tokenizeSql(text)) {
    for (size_t i = 0; i < tokens_.size(); ++i)
      if (tokens_[i].significant()) significant_.push_back(i);
    end_ = significant_.size();
    for (size_t s = 0; s < significant_.size(); ++s) {
      if (token(s).kind == SqlTokenKind::Semicolon) {
        end_ = s;
        break;
      }
    }
  }

  size_t end() const { return end_; }
  // Unchecked, and so are raw, span and name, which build on it. Callers test the index first with
  // is, keyword or isName, which answer false from end_ onwards; that is why the parsing code can
  // look ahead freely.
  const SqlToken& token(size_t s) const { return tokens_[significant_[s]]; }
  bool is(size_t s, SqlTokenKind kind) const { return s < end_ && token(s).kind == kind; }
  bool keyword(size_t s, std::string_view word) const {
    return s < end_ && isSqlKeyword(text_, token(s), word);
  }
  // SQLite also accepts a string literal where a name is expected, so 'a' counts as one.
  bool isName(size_t s) const {
    return is(s, SqlTokenKind::Word) || is(s, SqlTokenKind::QuotedName) || is(s, SqlTokenKind::String);
  }
  bool isOperator(size_t s, std::u16string_view op) const {
    return is(s, SqlTokenKind::Operator) && raw(s) == op;
  }
  std::u16string_view raw(size_t s) const {
    return text_.substr(token(s).begin, token(s).end - token(s).begin);
  }
  std::u16string_view span(size_t first, size_t last) const {
    return text_.substr(token(first).begin, token(last).end - token(first).begin);
  }
  std::u16string name(size_t s) const { return sqlNameText(text_, token(s)); }

  // The end of the first statement: past its semicolon, or the text's end.
  size_t statementEndOffset() const { return end_ < significant_.size() ? token(end_).end : text_.size(); }

  // The first significant index after the statement's optional EXPLAIN.
  size_t statementStart() const {
    // EXPLAIN alone puts the statement at index 1, EXPLAIN QUERY PLAN at index 3.
    if (!keyword(0, "EXPLAIN")) return 0;
    return keyword(1, "QUERY") && keyword(2, "PLAN") ? 3 : 1;
  }

  // The index past the parenthesised group that opens at s.
  size_t skipGroup(size_t s) const {
    // Must start on the opening parenthesis, or the depth would never come back to 0 at the right
    // place. An unclosed group gives kNoToken, which is past each valid index.
    int depth = 0;
    for (; s < end_; ++s) {
      if (is(s, SqlTokenKind::LeftParen)) ++depth;
      if (is(s, SqlTokenKind::RightParen) && --depth == 0) return s + 1;
    }
    return kNoToken;
  }

  // The index of the token that ends the expression starting at s: a comma
  // or closing parenthesis at its own depth, or, in a SET list, a keyword
  // that begins the statement's next clause.
  size_t expressionEnd(size_t s, bool inSetList) const {
    static constexpr std::string_view kClauseWords[] = {"WHERE", "RETURNING", "ORDER", "LIMIT", "ON"};
    int depth = 0;
    for (size_t i = s; i < end_; ++i) {
      if (is(i, SqlTokenKind::LeftParen)) {
        ++depth;
        continue;
      }
      if (is(i, SqlTokenKind::RightParen)) {
        if (depth == 0) return i;
        --depth;
        continue;
      }
      // Commas and clause words inside parentheses belong to a call or subquery, not to the list
      // being read.
      if (depth > 0) continue;
      if (is(i, SqlTokenKind::Comma)) return i;
      if (!inSetList) continue;
      for (std::string_view word : kClauseWords)
        if (keyword(i, word)) return i;
      // FROM also occurs in the operator IS DISTINCT FROM. In "a IS DISTINCT FROM b FROM t" the
      // first FROM is passed over and the second ends the value. The i > s test keeps the look
      // back inside the expression.
      if (keyword(i, "FROM") && !(i > s && keyword(i - 1, "DISTINCT"))) return i;
    }
    return end_;
  }

  // The marker comment that directly follows the significant token s.
  std::u16string markerAfter(size_t s) const {
    // The search stops at the next significant token, so a marker that belongs to a later column
    // is not picked up.
    const size_t next = s + 1 < significant_.size() ? significant_[s + 1] : tokens_.size();
    for (size_t i = significant_[s] + 1; i < next; ++i) {
      if (tokens_[i].kind != SqlTokenKind::Comment) continue;
      const std::u16string_view comment = text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
      if (comment.size() > kMarkerOpen.size() + kMarkerClose.size() && comment.starts_with(kMarkerOpen) &&
          comment.ends_with(kMarkerClose))
        return std::u16string(
            comment.substr(kMarkerOpen.size(), comment.size() - kMarkerOpen.size() - kMarkerClose.size()));
    }
    return {};
  }

  // Looks at the raw tokens from first up to, but not including, last.
  bool commentBetween(size_t first, size_t last) const {
    for (size_t i = significant_[first]; i < significant_[last]; ++i)
      if (tokens_[i].kind == SqlTokenKind::Comment) return true;
    return false;
  }

  std::optional<TableDefinition> parseCreateTable(size_t s) const;

 private:
  bool parseColumnDefinition(size_t& s, TableDefinition& table) const;
  bool parseTableConstraint(size_t& s, TableDefinition& table) const;
  size_t definitionEnd(size_t s) const;

  std::u16string_view text_;
  std::vector<SqlToken> tokens_;
  std::vector<size_t> significant_;
  size_t end_;
};

// These words end a column's type: in "a DOUBLE PRECISION NOT NULL" the type is the two words
// before NOT.
bool isConstraintWord(const StatementParser& p, size_t s) {
  static constexpr std::string_view kWords[] = {"CONSTRAINT", "PRIMARY",   "NOT",     "NULL",
                                                "UNIQUE",     "CHECK",     "DEFAULT", "COLLATE",
                                                "REFERENCES", "GENERATED", "AS"};
  for (std::string_view word : kWords)
    if (p.keyword(s, word)) return true;
  return false;
}

// The comma or closing parenthesis that ends the definition starting at s.
size_t StatementParser::definitionEnd(size_t s) const {
  for (; s < end_; ++s) {
    if (is(s, SqlTokenKind::LeftParen)) {
      s = skipGroup(s);
      if (s == kNoToken) return kNoToken;
      // skipGroup returns the index past the group; stepping back lets the loop's own increment
      // land there.
      --s;
      continue;
    }
    if (is(s, SqlTokenKind::Comma) || is(s, SqlTokenKind::RightParen)) return s;
  }
  return kNoToken;
}

// On success s is left on the comma or closing parenthesis, as parseColumnDefinition also leaves
// it; parseCreateTable depends on that.
bool StatementParser::parseTableConstraint(size_t& s, TableDefinition& table) const {
  if (keyword(s, "CONSTRAINT")) s += 2;
  if (keyword(s, "PRIMARY") && keyword(s + 1, "KEY") && is(s + 2, SqlTokenKind::LeftParen)) {
    ++table.primaryKeys;
    size_t i = s + 3;
    if (isName(i)) {
      const std::u16string column = name(i++);
      if (keyword(i, "COLLATE") && isName(i + 1)) i += 2;
      const bool descending = keyword(i, "DESC");
      if (keyword(i, "ASC") || descending) ++i;
      // With PRIMARY KEY (a, b) the token here is a comma, so no column is recorded. The key has
      // been counted all the same.
      if (is(i, SqlTokenKind::RightParen) && !descending) table.tableKeyColumn = column;
    }
  }
  s = definitionEnd(s);
  return s != kNoToken;
}

// Returning false makes the whole CREATE TABLE count as not understood, and it is then left as
// written.
bool StatementParser::parseColumnDefinition(size_t& s, TableDefinition& table) const {
  ColumnDefinition column;
  if (!isName(s)) return false;
  column.name = s++;
  if (is(s, SqlTokenKind::Word) && !isConstraintWord(*this, s)) {
    column.typeFirst = s;
    while (is(s, SqlTokenKind::Word) && !isConstraintWord(*this, s)) ++s;
    if (is(s, SqlTokenKind::LeftParen)) {
      const size_t after = skipGroup(s);
      if (after == kNoToken) return false;
      // Only numbers, commas and signs may stand in the brackets, as in NUMERIC(10,-2). after - 1
      // is the closing parenthesis, where the loop stops.
      for (size_t i = s + 1; i + 1 < after; ++i)
        if (!is(i, SqlTokenKind::Number) && !is(i, SqlTokenKind::Comma) && !isOperator(i, u"-") &&
            !isOperator(i, u"+"))
          return false;
      s = after;
    }
    column.typeLast = s - 1;
    // The written type is later placed inside a marker comment, and the end of a comment within it
    // would close that marker early.
    if (commentBetween(column.typeFirst, column.typeLast)) return false;
    column.marker = markerAfter(column.typeLast);
  }
  for (; s < end_ && !is(s, SqlTokenKind::Comma) && !is(s, SqlTokenKind::RightParen); ++s) {
    if (is(s, SqlTokenKind::LeftParen)) {
      // Skipping the group keeps commas and keywords inside a CHECK or a bracketed default from
      // being read as parts of the definition.
      s = skipGroup(s);
      if (s == kNoToken) return false;
      --s;
    } else if (keyword(s, "PRIMARY") && keyword(s + 1, "KEY")) {
      ++table.primaryKeys;
      column.primaryKey = true;
      column.descending = keyword(s + 2, "DESC");
      ++s;
    } else if (keyword(s, "DEFAULT") && s + 1 < end_) {
      // Just the position is noted. The loop goes on with that token, so a bracketed default is
      // skipped as a group.
      column.defaultValue = s + 1;
    }
  }
  // The text ended before a comma or closing parenthesis.
  if (s >= end_) return false;
  table.columns.push_back(std::move(column));
  return true;
}

std::optional<TableDefinition> StatementParser::parseCreateTable(size_t s) const {
  if (!keyword(s, "CREATE")) return std::nullopt;
  ++s;
  if (keyword(s, "TEMP") || keyword(s, "TEMPORARY")) ++s;
  if (!keyword(s++, "TABLE")) return std::nullopt;
  if (keyword(s, "IF") && keyword(s + 1, "NOT") && keyword(s + 2, "EXISTS")) s += 3;
  if (!isName(s++)) return std::nullopt;
  if (is(s, SqlTokenKind::Dot)) {
    if (!isName(s + 1)) return std::nullopt;
    s += 2;
  }
  // Also turns away CREATE TABLE ... AS SELECT, which has no column list.
  if (!is(s++, SqlTokenKind::LeftParen)) return std::nullopt;
  TableDefinition table;
  for (;;) {
    static constexpr std::string_view kConstraintStarts[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK",
                                                             "FOREIGN"};
    bool constraint = false;
    // The first word decides between a table constraint and a column. A quoted "check" may still
    // name a column if isSqlKeyword matches unquoted words only.
    for (std::string_view word : kConstraintStarts) constraint = constraint || keyword(s, word);
    const bool parsed = constraint ? parseTableConstraint(s, table) : parseColumnDefinition(s, table);
    if (!parsed) return std::nullopt;
    if (is(s, SqlTokenKind::RightParen)) break;
    ++s;  // the comma
  }
  // Table options such as WITHOUT ROWID, STRICT are just words and commas; anything else means the
  // shape was misread.
  for (++s; s < end_; ++s)
    if (!is(s, SqlTokenKind::Word) && !is(s, SqlTokenKind::Comma)) return std::nullopt;
  if (table.columns.empty()) return std::nullopt;
  return table;
}

std::u16string markedType(std::u16string_view stockType, std::u16string_view writtenType) {
  std::u16string out(stockType);
  out += u" ";
  out += kMarkerOpen;
  out += writtenType;
  out += kMarkerClose;
  return out;
}

std::u16string stringLiteral(std::u16string_view text) {
  std::u16string out = u"'";
  for (char16_t c : text) {
    out += c;
    if (c == u'\'') out += u'\'';
  }
  return out + u"'";
}

// to_chars gives the shortest text that reads back as the same double, whatever the locale; no
// double needs all 32 characters.
std::u16string numberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return asciiToUtf16(std::string_view(buffer, size_t(result.ptr - buffer)));
}

// Whether a number token's value is zero (decimal or hexadecimal).
bool numberIsZero(std::u16string_view number) {
  const bool hex = number.size() > 2 && (number[1] == u'x' || number[1] == u'X');
  for (char16_t c : hex ? number.substr(2) : number) {
    // The exponent cannot change whether the value is zero, so 0.0e5 is zero. In hexadecimal, e is
    // a digit: 0x1E goes on to be tested and is not zero.
    if (!hex && (c == u'e' || c == u'E')) break;
    if (c != u'0' && c != u'.') return false;
  }
  return true;
}

// Meant for a single run, since run moves the result out.
class StatementRewriter {
 public:
  StatementRewriter(std::u16string_view text, int32_t compatibilityValue, SqlSchemaServices& schema)
      : text_(text), parser_(text), compatibilityValue_(compatibilityValue), schema_(schema) {}

  SqlStatementRewrite run() {
    const size_t s = parser_.statementStart();
    // Kind and end are set for each statement, including those that are not rewritten.
    result_.kind = kindAt(s);
    result_.statementEnd = parser_.statementEndOffset();
    bool understood = false;
    switch (result_.kind) {
      case SqlStatementKind::CreateTable:
        understood = rewriteCreateTable(s);
        break;
      case SqlStatementKind::Insert:
        understood = rewriteInsert(s);
        break;
      case SqlStatementKind::Update:
        understood = rewriteUpdate(s);
        break;
      default:
        break;
    }
    // Edits gathered before the parser gave up are dropped here, so a statement is rewritten in
    // full or not at all.
    if (result_.refusalId >= 0 || !understood || edits_.empty()) return std::move(result_);
    result_.changed = true;
    // The loop below only moves forward, so edits must be in ascending order and must not overlap;
    // otherwise edit.offset - at would wrap around.
    std::sort(edits_.begin(), edits_.end(),
              [](const SqlEdit& a, const SqlEdit& b) { return a.offset < b.offset; });
    size_t at = 0;
    for (const SqlEdit& edit : edits_) {
      // For INSERT INTO t VALUES(1) the edits sit at offsets 21 and 22: the text up to the bracket
      // is copied, then the call's opening, the 1, the closing bracket and the rest.
      result_.text.append(text_.substr(at, edit.offset - at));
      result_.text += edit.replacement;
      at = edit.offset + edit.length;
    }
    // Stops at the end of the first statement; text after it is not part of the result.
    result_.text.append(text_.substr(at, result_.statementEnd - at));
    return std::move(result_);
  }

 private:
  SqlStatementKind kindAt(size_t s) const {
    struct KindWord {
      std::string_view word;
      SqlStatementKind kind;
    };
    static constexpr KindWord kKinds[] = {
        {"SELECT", SqlStatementKind::Query},   {"VALUES", SqlStatementKind::Query},
        {"WITH", SqlStatementKind::Query},     {"INSERT", SqlStatementKind::Insert},
        {"REPLACE", SqlStatementKind::Insert}, {"UPDATE", SqlStatementKind::Update},
        {"DELETE", SqlStatementKind::Delete},  {"VACUUM", SqlStatementKind::Vacuum},
    };
    // Covers text without a statement as well as a lone EXPLAIN.
    if (s >= parser_.end()) return SqlStatementKind::Empty;
    for (const KindWord& kind : kKinds)
      if (parser_.keyword(s, kind.word)) return kind.kind;
    // Steps over TEMP or TEMPORARY, so TABLE is looked for at s + 1 or s + 2.
    const size_t table =
        parser_.keyword(s + 1, "TEMP") || parser_.keyword(s + 1, "TEMPORARY") ? s + 2 : s + 1;
    if (parser_.keyword(s, "CREATE") && parser_.keyword(table, "TABLE")) return SqlStatementKind::CreateTable;
    return SqlStatementKind::Other;
  }

  // Makes two insertions around tokens first to last and leaves the expression's own text,
  // comments included, as it was. The affinity's character becomes the call's first argument.
  void wrap(size_t first, size_t last, SqlAffinity affinity) {
    if (!affinityConvertsValues(affinity)) return;
    std::u16string open = asciiToUtf16(kAffinityFunctionName);
    open += u"('";
    open += char16_t(affinity);
    open += u"', ";
    edits_.push_back({parser_.token(first).begin, 0, std::move(open)});
    edits_.push_back({parser_.token(last).end, 0, u")"});
  }

  bool rewriteCreateTable(size_t s) {
    const std::optional<TableDefinition> table = parser_.parseCreateTable(s);
    if (!table) return false;
    for (const ColumnDefinition& column : table->columns) {
      std::u16string_view written;
      if (column.typeFirst != kNoToken) written = parser_.span(column.typeFirst, column.typeLast);
      // The column is the table's only key and ascending, declared either on the column itself or
      // as a one-column table constraint.
      const bool key =
          table->primaryKeys == 1 &&
          ((column.primaryKey && !column.descending) ||
           (!table->tableKeyColumn.empty() && sameSqlName(table->tableKeyColumn, parser_.name(column.name))));
      const SqlAffinity affinity = dialectAffinity(written);
      // SQLite makes a key column an alias of the rowid only when its type is exactly INTEGER, so
      // INT and UINT are replaced here even where the affinity would be the same.
      if (key && (sameSqlName(written, u"INT") || sameSqlName(written, u"UINT"))) {
        replaceType(column, markedType(u"INTEGER", written));
      } else if (!written.empty() && column.marker.empty() &&
                 stockAffinity(written) != stockAffinity(stockTypeFor(affinity))) {
        replaceType(column, markedType(stockTypeFor(affinity), written));
      }
      // With a marker present the visible type is the stock one, so the default is judged by the
      // type in the marker.
      if (column.defaultValue != kNoToken &&
          !rewriteDefault(column, column.marker.empty() ? affinity : dialectAffinity(column.marker)))
        return false;
    }
    return true;
  }

  void replaceType(const ColumnDefinition& column, std::u16string replacement) {
    // Covers the type with its bracketed parameters, for instance all of VARCHAR(10).
    const size_t begin = parser_.token(column.typeFirst).begin;
    edits_.push_back({begin, parser_.token(column.typeLast).end - begin, std::move(replacement)});
  }

  // False when the statement is refused.
  bool rewriteDefault(const ColumnDefinition& column, SqlAffinity affinity) {
    const size_t s = column.defaultValue;
    const SqlToken& token = parser_.token(s);
    // SQLite can read a double-quoted default as a string; here it is either spelled as one or
    // refused, depending on the compatibility value.
    if (token.kind == SqlTokenKind::QuotedName && parser_.raw(s).front() == u'"') {
      // 199999 still gets the rewrite; 200000 is refused, with the column's name as the argument.
      if (compatibilityValue_ > 199999) {
        result_.refusalId = sqlDetailId(2404);
        result_.refusalArguments = {parser_.name(column.name)};
        return false;
      }
      edits_.push_back({token.begin, token.end - token.begin, stringLiteral(parser_.name(s))});
      return true;
    }
    // The sign is a token of its own, so for -1 the value runs from s to s + 1 and both are
    // replaced together.
    const bool signedNumber = (parser_.isOperator(s, u"-") || parser_.isOperator(s, u"+")) &&
                              parser_.is(s + 1, SqlTokenKind::Number);
    const size_t last = signedNumber ? s + 1 : s;
    if (affinity == SqlAffinity::Boolean) {
      std::optional<bool> value;
      // Any string with characters in it counts as true: '' becomes 0, while 'no' becomes 1.
      if (token.kind == SqlTokenKind::String) value = !parser_.name(s).empty();
      if (parser_.is(last, SqlTokenKind::Number) && (signedNumber || last == s))
        value = !numberIsZero(parser_.raw(last));
      // Defaults of other shapes, such as NULL or a bracketed expression, leave value unset and
      // stay as written.
      if (value) edits_.push_back({token.begin, parser_.token(last).end - token.begin, *value ? u"1" : u"0"});
    } else if (affinity == SqlAffinity::Date && token.kind == SqlTokenKind::String) {
      const std::optional<double> day = schema_.julianDay(parser_.name(s));
      // Text that gives no day, or day 0, keeps its literal.
      if (day && *day != 0.0) edits_.push_back({token.begin, token.end - token.begin, numberText(*day)});
    }
    return true;
  }

  // The table reference at s (name or schema.name); advances s past it.
  bool tableReference(size_t& s, std::u16string& schema, std::u16string& table) const {
    if (!parser_.isName(s)) return false;
    // Taken as the table until a dot shows it was the schema; for main.t the two are then shifted.
    // Without a dot, schema stays empty.
    table = parser_.name(s++);
    if (parser_.is(s, SqlTokenKind::Dot)) {
      if (!parser_.isName(s + 1)) return false;
      schema = std::move(table);
      table = parser_.name(s + 1);
      s += 2;
    }
    if (parser_.keyword(s, "AS")) {
      if (!parser_.isName(s + 1)) return false;
      s += 2;
    }
    return true;
  }

  // The pointer leads into the caller's vector and is good only while that vector is unchanged.
  static const SqlTableColumn* findColumn(const std::vector<SqlTableColumn>& columns,
                                          std::u16string_view name) {
    for (const SqlTableColumn& column : columns)
      if (sameSqlName(column.name, name)) return &column;
    return nullptr;
  }

  // A SET list of `column = value` assignments at s; s ends on the token
  // after the last value.
  bool rewriteAssignments(size_t& s, const std::vector<SqlTableColumn>& columns) {
    for (;;) {
      // Only plain column = value pairs are understood; a bracketed column list on the left ends
      // the attempt.
      if (!parser_.isName(s) || !parser_.isOperator(s + 1, u"=")) return false;
      const SqlTableColumn* column = findColumn(columns, parser_.name(s));
      // A name that is not among the table's columns, rowid for example, also leaves the statement
      // as written.
      if (column == nullptr) return false;
      const size_t first = s + 2;
      const size_t end = parser_.expressionEnd(first, true);
      // The first test catches a missing value, the second a closing parenthesis that has no
      // partner.
      if (end == first || parser_.is(end, SqlTokenKind::RightParen)) return false;
      // For SET a = 1 + 2, b = 3 the first end is the comma, so the whole of 1 + 2 is wrapped.
      wrap(first, end - 1, dialectAffinity(column->writtenType));
      s = end;
      if (!parser_.is(s, SqlTokenKind::Comma)) return true;
      ++s;
    }
  }

  bool rewriteInsert(size_t s) {
    if (parser_.keyword(s, "INSERT")) {
      ++s;
      // Passes OR and the conflict word after it, such as IGNORE.
      if (parser_.keyword(s, "OR")) s += 2;
    } else {
      ++s;  // REPLACE
    }
    if (!parser_.keyword(s++, "INTO")) return false;
    std::u16string schema, table;
    if (!tableReference(s, schema, table)) return false;
    const std::optional<std::vector<SqlTableColumn>> columns = schema_.tableColumns(schema, table);
    if (!columns) return false;
    // One affinity for each value of a row, in the order the values are written: by the column
    // list if there is one, else by the table's own order.
    std::vector<SqlAffinity> targets;
    if (parser_.is(s, SqlTokenKind::LeftParen)) {
      // s sits on a name at each turn, and adding 2 steps over it and its comma.
      for (++s;; s += 2) {
        if (!parser_.isName(s)) return false;
        const SqlTableColumn* column = findColumn(*columns, parser_.name(s));
        if (column == nullptr) return false;
        targets.push_back(dialectAffinity(column->writtenType));
        if (parser_.is(s + 1, SqlTokenKind::RightParen)) break;
        if (!parser_.is(s + 1, SqlTokenKind::Comma)) return false;
      }
      s += 2;
    } else {
      for (const SqlTableColumn& column : *columns) targets.push_back(dialectAffinity(column.writtenType));
    }
    // INSERT ... SELECT and DEFAULT VALUES stop here and are left as written.
    if (!parser_.keyword(s++, "VALUES")) return false;
    for (;;) {
      if (!parser_.is(s++, SqlTokenKind::LeftParen)) return false;
      for (size_t i = 0;; ++i) {
        const size_t end = parser_.expressionEnd(s, false);
        // Gives up on an empty value, an unclosed row or more values than targets; the last test
        // also guards targets[i].
        if (end == s || end >= parser_.end() || i >= targets.size()) return false;
        wrap(s, end - 1, targets[i]);
        s = end + 1;
        if (parser_.is(end, SqlTokenKind::RightParen)) {
          // A row with too few values cannot be matched to its columns.
          if (i + 1 != targets.size()) return false;
          break;
        }
      }
      if (!parser_.is(s, SqlTokenKind::Comma)) break;
      ++s;
    }
    while (parser_.keyword(s, "ON") && parser_.keyword(s + 1, "CONFLICT")) {
      s += 2;
      // Skipped as a group first, so that a word inside the conflict target is not taken for the
      // DO searched for next. An unclosed group gives kNoToken, and the test for DO then fails.
      if (parser_.is(s, SqlTokenKind::LeftParen)) s = parser_.skipGroup(s);
      while (s < parser_.end() && !parser_.keyword(s, "DO")) ++s;
      if (!parser_.keyword(s++, "DO")) return false;
      if (parser_.keyword(s, "NOTHING")) {
        ++s;
        continue;
      }
      if (!parser_.keyword(s, "UPDATE") || !parser_.keyword(s + 1, "SET")) return false;
      s += 2;
      // Values set on a conflict go to the same table, so they are wrapped by the same columns.
      if (!rewriteAssignments(s, *columns)) return false;
      if (parser_.keyword(s, "WHERE")) {
        // Ends at a following ON or RETURNING, so another ON CONFLICT clause can be read by the
        // next turn of the loop.
        s = parser_.expressionEnd(s + 1, true);
        if (parser_.is(s, SqlTokenKind::Comma) || parser_.is(s, SqlTokenKind::RightParen)) return false;
      }
    }
    // Anything else left over means the statement was not fully understood, and the edits are
    // discarded.
    return s >= parser_.end() || parser_.keyword(s, "RETURNING");
  }

  bool rewriteUpdate(size_t s) {
    ++s;
    if (parser_.keyword(s, "OR")) s += 2;
    std::u16string schema, table;
    if (!tableReference(s, schema, table)) return false;
    // INDEXED BY and the index name are three tokens, NOT INDEXED two.
    if (parser_.keyword(s, "INDEXED") && parser_.keyword(s + 1, "BY")) s += 3;
    if (parser_.keyword(s, "NOT") && parser_.keyword(s + 1, "INDEXED")) s += 2;
    if (!parser_.keyword(s++, "SET")) return false;
    const std::optional<std::vector<SqlTableColumn>> columns = schema_.tableColumns(schema, table);
    if (!columns) return false;
    // What follows the SET list is neither checked nor changed.
    return rewriteAssignments(s, *columns);
  }

  std::u16string_view text_;
  StatementParser parser_;
  int32_t compatibilityValue_;
  SqlSchemaServices& schema_;
  std::vector<SqlEdit> edits_;
  SqlStatementRewrite result_;
};

}  // namespace

SqlStatementRewrite rewriteApplicationStatement(std::u16string_view text, int32_t compatibilityValue,
                                                SqlSchemaServices& schema) {
  // A fresh rewriter serves each call, and the text needs to live only until it returns.
  return StatementRewriter(text, compatibilityValue, schema).run();
}

std::optional<std::vector<SqlTableColumn>> columnsOfCreateTable(std::u16string_view createText) {
  const StatementParser parser(createText);
  // Starts at index 0, so text that opens with EXPLAIN gives no columns.
  const std::optional<TableDefinition> table = parser.parseCreateTable(0);
  if (!table) return std::nullopt;
  std::vector<SqlTableColumn> columns;
  for (const ColumnDefinition& column : table->columns) {
    std::u16string written = column.marker;
    if (written.empty() && column.typeFirst != kNoToken)
      written = std::u16string(parser.span(column.typeFirst, column.typeLast));
    columns.push_back({parser.name(column.name), std::move(written)});
  }
  return columns;
}

std::u16string qualifierOfTable(std::u16string_view text, std::u16string_view table) {
  const StatementParser parser(text);
  // Starts at 2 so that s - 2 exists. The first match wins: looking for t in "select * from aux.t"
  // gives aux, and a table without a qualifier gives an empty string.
  for (size_t s = 2; s < parser.end(); ++s)
    if (parser.isName(s) && parser.is(s - 1, SqlTokenKind::Dot) && parser.isName(s - 2) &&
        sameSqlName(parser.name(s), table))
      return parser.name(s - 2);
  return {};
}

}  // namespace services::sql
