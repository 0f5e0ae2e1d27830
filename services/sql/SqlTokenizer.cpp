// The SQL tokeniser (see the header). The classes follow the engine's own
// tokeniser: any code unit from 0x80 up belongs to an identifier, a number
// that runs into identifier characters is illegal, an open block comment
// runs to the end as a comment.
#include "services/sql/SqlTokenizer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace services::sql {
namespace {

// Code units from 0x80 up include both halves of a surrogate pair, so a character outside the
// basic plane stays within one word.
bool isSqlIdChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'$' || c >= 0x80;
}
// Digits and `$` may continue a word but not start one; scanToken gives them to the number and
// variable branches.
bool isSqlIdStart(char16_t c) { return isSqlIdChar(c) && c != u'$' && !(c >= u'0' && c <= u'9'); }
bool isSqlDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSqlHexDigit(char16_t c) {
  return isSqlDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isSqlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }

// The end of a quoted run that starts at `at` (the opening quote), or npos
// when it is open. A doubled closing quote stands for one, but in brackets.
size_t quotedEnd(std::u16string_view text, size_t at, char16_t close) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    // In `'it''s'` the quotes at 3 and 4 are skipped as a pair and the one at 6 closes, giving 7.
    // Brackets have no such escape: the first `]` ends the name.
    if (close != u']' && i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::u16string_view::npos;
}

// `end` is an offset into the whole text, one past the token, not a length.
struct ScannedToken {
  SqlTokenKind kind;
  size_t end;
};

// Expects a digit at `at`, or a dot with a digit after it; for `.5` the first digit loop takes
// nothing and the dot branch does the work.
ScannedToken scanNumber(std::u16string_view text, size_t at) {
  size_t i = at;
  const size_t n = text.size();
  // Without a hex digit after the `x` this is no hex literal: `0x` reads as the number 0 running
  // into `x`, and so becomes one illegal token.
  if (text[i] == u'0' && i + 2 < n && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      isSqlHexDigit(text[i + 2])) {
    i += 2;
    while (i < n && isSqlHexDigit(text[i])) ++i;
  } else {
    while (i < n && isSqlDigit(text[i])) ++i;
    if (i < n && text[i] == u'.') {
      ++i;
      while (i < n && isSqlDigit(text[i])) ++i;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
      // The exponent is tried with a separate index, so that `i` moves only once a digit is found.
      // `1e+5` is one number, while `1e+` gives the illegal token `1e` and then the operator `+`.
      size_t j = i + 1;
      if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
      if (j < n && isSqlDigit(text[j])) {
        i = j;
        while (i < n && isSqlDigit(text[i])) ++i;
      }
    }
  }
  if (i < n && isSqlIdChar(text[i])) {
    while (i < n && isSqlIdChar(text[i])) ++i;
    return {SqlTokenKind::Illegal, i};
  }
  return {SqlTokenKind::Number, i};
}

ScannedToken scanOperator(std::u16string_view text, size_t at) {
  static constexpr std::u16string_view kLongOperators[] = {u"->>", u"||", u"<=", u">=", u"==",
                                                           u"!=",  u"<>", u"<<", u">>", u"->"};
  const std::u16string_view rest = text.substr(at);
  // The first match wins, so `->>` has to stand before `->`, and this list before the single
  // characters.
  for (std::u16string_view op : kLongOperators)
    if (rest.substr(0, op.size()) == op) return {SqlTokenKind::Operator, at + op.size()};
  static constexpr std::u16string_view kShortOperators = u"+-*/%<>=&|~";
  if (kShortOperators.find(text[at]) != std::u16string_view::npos) return {SqlTokenKind::Operator, at + 1};
  return {SqlTokenKind::Illegal, at + 1};
}

// The order of the tests matters: comments come before the operators `-` and `/`, blobs before
// words, and numbers before the lone dot. Each branch returns an end past `at`, which the loop in
// tokenizeSql needs to finish.
ScannedToken scanToken(std::u16string_view text, size_t at) {
  const size_t n = text.size();
  const char16_t c = text[at];
  if (isSqlSpace(c)) {
    size_t i = at;
    while (i < n && isSqlSpace(text[i])) ++i;
    return {SqlTokenKind::Space, i};
  }
  if (c == u'-' && at + 1 < n && text[at + 1] == u'-') {
    const size_t eol = text.find(u'\n', at);
    return {SqlTokenKind::Comment, eol == std::u16string_view::npos ? n : eol + 1};
  }
  if (c == u'/' && at + 1 < n && text[at + 1] == u'*') {
    const size_t close = text.find(u"*/", at + 2);
    return {SqlTokenKind::Comment, close == std::u16string_view::npos ? n : close + 2};
  }
  if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
    const size_t end = quotedEnd(text, at, c == u'[' ? u']' : c);
    if (end == std::u16string_view::npos) return {SqlTokenKind::Illegal, n};
    return {c == u'\'' ? SqlTokenKind::String : SqlTokenKind::QuotedName, end};
  }
  if ((c == u'x' || c == u'X') && at + 1 < n && text[at + 1] == u'\'') {
    const size_t end = quotedEnd(text, at + 1, u'\'');
    if (end == std::u16string_view::npos) return {SqlTokenKind::Illegal, n};
    // The 3 is the `x` and the two quotes: `x'0F'` ends at 5 and leaves 2 digits, a blob; `x'0'`
    // leaves 1 and is illegal. `x''` is an empty blob.
    const bool hex = std::all_of(text.begin() + at + 2, text.begin() + end - 1, isSqlHexDigit);
    return {hex && (end - at - 3) % 2 == 0 ? SqlTokenKind::Blob : SqlTokenKind::Illegal, end};
  }
  if (isSqlDigit(c) || (c == u'.' && at + 1 < n && isSqlDigit(text[at + 1]))) return scanNumber(text, at);
  if (isSqlIdStart(c)) {
    size_t i = at;
    while (i < n && isSqlIdChar(text[i])) ++i;
    return {SqlTokenKind::Word, i};
  }
  if (c == u'?') {
    size_t i = at + 1;
    while (i < n && isSqlDigit(text[i])) ++i;
    return {SqlTokenKind::Variable, i};
  }
  if (c == u':' || c == u'@' || c == u'$') {
    // The name may begin with a digit, so `:1` is a variable; a prefix with no name is illegal.
    size_t i = at + 1;
    while (i < n && isSqlIdChar(text[i])) ++i;
    return {i > at + 1 ? SqlTokenKind::Variable : SqlTokenKind::Illegal, i};
  }
  switch (c) {
    case u'(':
      return {SqlTokenKind::LeftParen, at + 1};
    case u')':
      return {SqlTokenKind::RightParen, at + 1};
    case u',':
      return {SqlTokenKind::Comma, at + 1};
    case u';':
      return {SqlTokenKind::Semicolon, at + 1};
    case u'.':
      return {SqlTokenKind::Dot, at + 1};
    default:
      return scanOperator(text, at);
  }
}

}  // namespace

std::vector<SqlToken> tokenizeSql(std::u16string_view text) {
  // The cut keeps every offset within the 32 bits of SqlToken.
  text = text.substr(0, std::numeric_limits<uint32_t>::max());
  std::vector<SqlToken> tokens;
  for (size_t at = 0; at < text.size();) {
    const ScannedToken scanned = scanToken(text, at);
    tokens.push_back({scanned.kind, uint32_t(at), uint32_t(scanned.end)});
    at = scanned.end;
  }
  return tokens;
}

// `keyword` must be given in upper case, as only the text is folded. A quoted name doesn't match,
// whatever its spelling.
bool isSqlKeyword(std::u16string_view text, const SqlToken& token, std::string_view keyword) {
  if (token.kind != SqlTokenKind::Word || token.end - token.begin != keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    char16_t c = text[token.begin + i];
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    if (c != char16_t(keyword[i])) return false;
  }
  return true;
}

// `text` must be the one the token was cut from, since the token holds only offsets.
std::u16string sqlNameText(std::u16string_view text, const SqlToken& token) {
  const std::u16string_view raw = text.substr(token.begin, token.end - token.begin);
  if (token.kind != SqlTokenKind::QuotedName && token.kind != SqlTokenKind::String)
    return std::u16string(raw);
  const char16_t close = raw.front() == u'[' ? u']' : raw.front();
  std::u16string name;
  for (size_t i = 1; i + 1 < raw.size(); ++i) {
    name += raw[i];
    // After the first quote of a pair is copied the second is skipped, so `"a""b"` gives `a"b`.
    // Bracketed names are copied unchanged, in step with quotedEnd.
    if (close != u']' && raw[i] == close) ++i;
  }
  return name;
}

}  // namespace services::sql
