// The tokeniser of script SQL texts: splits a UTF-16 statement text into the
// engine's token classes (words, quoted names, strings, numbers, variables,
// punctuation, comments and spaces) so that the statement-shape parser can
// find the places the dialect changes.
//
// Invariant: the tokens cover the text exactly, in order, without gaps or
// overlaps, for any input: an open quote or comment runs to the end of the
// text (a quote as an illegal token), and every other code unit the engine
// would refuse is an illegal token of its own. No token is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace services::sql {

enum class SqlTokenKind : uint8_t {
  Space,
  Comment,
  Word,        // identifier or keyword
  QuotedName,  // "name", [name] or `name`
  String,      // 'text'
  Blob,        // x'hex'
  Number,
  Variable,  // ?, ?NNN, :name, @name, $name
  LeftParen,
  RightParen,
  Comma,
  Semicolon,
  Dot,
  Operator,
  Illegal,
};

struct SqlToken {
  SqlTokenKind kind;
  uint32_t begin;  // offsets into the text, in code units
  uint32_t end;

  bool significant() const { return kind != SqlTokenKind::Space && kind != SqlTokenKind::Comment; }
};

// The tokens of a text (see the invariant). Texts longer than 2^32 - 1 code
// units are cut there; the engine's length limit refuses them long before.
std::vector<SqlToken> tokenizeSql(std::u16string_view text);

// Whether a word token reads as the keyword (ASCII letters, any case).
bool isSqlKeyword(std::u16string_view text, const SqlToken& token, std::string_view keyword);

// The name a word, quoted-name or string token stands for: quotes removed
// and doubled quotes halved.
std::u16string sqlNameText(std::u16string_view text, const SqlToken& token);

}  // namespace services::sql
