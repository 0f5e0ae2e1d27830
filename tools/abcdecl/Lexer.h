// Tokenizer of declaration files (ActionScript declaration syntax).
// Invariant: the input is checked to be well-formed UTF-8 before any token is
// produced, and string literals hold their text as UTF-8 (a lone surrogate
// escape is kept as its three-byte form, which the block's strict decoder accepts).
#pragma once

#include "Diagnostics.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace abcdecl {

enum class Tok { kIdent, kNumber, kString, kPunct, kEnd };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // identifier, punctuation, literal text (strings decoded)
  int line = 0;
};

struct LexedFile {
  std::string path;         // as given on the command line
  std::string displayName;  // base name, used in messages-independent output
  std::vector<Token> tokens;
  std::map<int, uint32_t> assertions;  // line -> number from a "// #N" comment
};

// Reads and tokenizes one file; refuses bad UTF-8 and malformed literals.
LexedFile lexFile(const std::string& path);

// Tokenizes text already in memory (used for names inside tags).
LexedFile lexText(std::string_view text, const SourcePos& origin);

// Appends the UTF-8 form of a code point (surrogates encoded as three bytes).
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace abcdecl
