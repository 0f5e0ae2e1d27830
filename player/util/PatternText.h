// Regular-expression functions over byte strings for native code outside
// the virtual machine (the multipart form-data parser and its boundary
// expressions): match, split and replace with PCRE2 in 8-bit mode without
// UTF, on patterns expanded from a PlumoString format.
//
// Text that comes from callers enters a pattern only through escapePattern,
// never as a format or a raw %s argument, so it is always matched literally.
//
// Invariants: every function reports failure by answering -1 (or null from
// compilePattern) and leaves its outputs unchanged, except splitByPattern,
// which may already have appended pieces. A match runs under a limit of
// 10,000,000 steps and a backtracking depth of 100,000, so a catastrophic
// pattern fails with -1 instead of running away or filling memory. No state is shared: any thread may call
// them.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdarg>
#include <cstdint>

#include "player/util/PlumoString.h"

namespace platform {

// An owned run of bytes, not terminated; data is null when empty.
class fpcre_string {
 public:
  fpcre_string() = default;
  virtual ~fpcre_string();
  fpcre_string(const fpcre_string&) = delete;
  fpcre_string& operator=(const fpcre_string&) = delete;

  // Frees the old bytes and takes the new block (from systemNew).
  void adopt(uint8_t* bytes, int32_t count);

  uint8_t* data = nullptr;
  int32_t length = 0;
};

// Owned strings in order; the item array grows by 10 entries when full.
class fpcre_string_list {
 public:
  fpcre_string_list();
  virtual ~fpcre_string_list();
  fpcre_string_list(const fpcre_string_list&) = delete;
  fpcre_string_list& operator=(const fpcre_string_list&) = delete;

  // Appends a copy of the bytes (an empty piece has null data); false when
  // memory runs out.
  bool append(const uint8_t* bytes, int32_t count);

  int32_t count = 0;
  int32_t capacity = 0;
  fpcre_string** items = nullptr;
};

// The offsets of a match: ten pairs of capture offsets (start, end; -1 for
// a group that did not take part) in the first 20 words, 10 more words
// that are not used, and the number of pairs matched.
struct fpcre_match {
  int32_t offsets[30] = {};
  int32_t count = 0;
};

// A pattern compiled once and matched many times, under the same limits
// as every match here; its code, match data and limits are freed together.
class CompiledPattern {
 public:
  // The format expanded and compiled as compilePattern does; null on an
  // unknown option letter, a compile error or no memory.
  static CompiledPattern* compile(const char* format, const char* options, ...);
  explicit CompiledPattern(pcre2_code* code);  // takes the code
  ~CompiledPattern();
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;

  bool valid() const { return m_code && m_data && m_context; }
  // Matches once from offset 0, answering as matchPattern does.
  int match(const char* subject, int32_t length, fpcre_match* match);
  // PCRE2's answer: pairs matched, 0 when the pairs do not all fit, or an
  // error (PCRE2_ERROR_NOMATCH for none).
  int matchAt(const char* subject, int32_t length, int32_t from, uint32_t options);
  // Offset of the last match's pair `index`, clamped to the subject; -1 when unset.
  int32_t offset(int index, int32_t length) const;

 private:
  pcre2_code* m_code;
  pcre2_match_data* m_data;
  pcre2_match_context* m_context;
};

// A pattern that matches the bytes literally: letters, digits and "_" as
// they are, bytes 0-31 and 127-255 as "\xHH", every other byte after "\".
// Length 0 empties out and answers 1; a null text or out answers -1.
int escapePattern(const char* text, int32_t length, player::PlumoString* out);
// The format expanded with the arguments, compiled with the option letters
// ("i" caseless, "m" multiline, "s" dot matches newline, "x" extended; null
// or "" for none). Null on an unknown letter or a compile error. The caller
// frees the result with pcre2_code_free.
pcre2_code* compilePattern(const char* format, const char* options, va_list arguments);
// Matches once from offset 0: the number of pairs matched, 0 for no match
// (or more than ten pairs), -1 on errors. Length 0 answers 0.
int matchPattern(const char* subject, int32_t length, const char* format, const char* options,
                 fpcre_match* match, ...);
// Copies captured group `index` of a match into out: its length, or -1
// when the group is missing or empty.
int getMatchSubstring(const char* subject, const fpcre_match* match, int index, fpcre_string* out);
// Appends the pieces between matches to the list: its count, or -1. Length
// 0 appends one empty piece and answers 1.
int splitByPattern(const char* subject, int32_t length, const char* format, const char* options,
                   fpcre_string_list* list, ...);
// Replaces every match by the replacement bytes into out: the number of
// replacements, or -1. Length 0 empties out and answers 0.
int replaceByPattern(const char* subject, int32_t length, const char* format, const char* options,
                     const char* replacement, int32_t replacementLength, fpcre_string* out, ...);

}  // namespace platform
