// RegExpMatcher: the PCRE2 side of RegExp. `RegExpCode` is one pattern
// compiled for the two code-unit widths PCRE2 matches in: the 8-bit code (at
// construction) for subjects of ASCII text, the 16-bit code (on first need)
// for every other subject. `RegExpMatcher` is one subject prepared for
// matching, with PCRE2's match state and the conversion between unit offsets
// and the character positions scripts see (a surrogate pair counts once).
//
// How a subject is read: an 8-bit string of ASCII text in place by the
// 8-bit code; a 16-bit string whose surrogates are all paired in place by
// the 16-bit code; any other subject through a 16-bit copy made once, with
// Latin-1 text beyond ASCII widened (PCRE2's 8-bit library reads bytes above
// 0x7F only in non-UTF mode, whose case folding stops at ASCII) and every
// unpaired surrogate replaced by U+FFFD, as the text's UTF-8 form has it.
// So PCRE2 only ever sees valid UTF and matches without its UTF check.
//
// Invariants: the units of an in-place subject are fetched from the string
// at every use (a string may change its buffer, never its text), so a
// matcher kept between calls holds no pointer into the subject's storage.
// Nothing that can throw runs inside a PCRE2 call: the memory hooks only
// record a failure, which becomes the out-of-memory abort once the call has
// returned, and a depth or heap limit becomes the core's stack-overflow error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/core/values/Atom.h"

struct pcre2_real_code_8;
struct pcre2_real_code_16;

namespace velmora {

class AvmCore;
class String;

class RegExpCode {
 public:
  RegExpCode() = default;
  ~RegExpCode();
  RegExpCode(const RegExpCode&) = delete;
  RegExpCode& operator=(const RegExpCode&) = delete;

  // Compiles the source with PCRE2's option bits (a compile error leaves no
  // code: every match then finds nothing); the 16-bit code waits.
  void compile(String* source, uint32_t pcreOptions);
  bool compiled() const { return m_narrow != nullptr; }
  pcre2_real_code_8* narrow() const { return m_narrow; }
  // The 16-bit code of the same source, compiled on the first call.
  pcre2_real_code_16* wide(String* source);

 private:
  pcre2_real_code_8* m_narrow = nullptr;
  pcre2_real_code_16* m_wide = nullptr;
  uint32_t m_options = 0;
};

class RegExpMatcher {
 public:
  // At most 33 pairs are reported: the match and 32 groups.
  static constexpr uint32_t kPairs = 33;

  RegExpMatcher(AvmCore* core, String* subject);
  ~RegExpMatcher();
  RegExpMatcher(const RegExpMatcher&) = delete;
  RegExpMatcher& operator=(const RegExpMatcher&) = delete;

  AvmCore* core() const { return m_core; }
  String* subject() const { return m_subject; }
  // Units of the text PCRE2 reads, and characters (pairs counted once).
  int32_t length() const { return m_length; }
  int32_t characters() const { return m_length - m_pairs; }
  // Units of the matcher's own copy of the subject (0: read in place).
  int32_t copiedUnits() const { return m_copy ? m_length : 0; }
  // Whether the text is the subject's own units, so every group's text is
  // the subject's substring of the group's offsets.
  bool readsInPlace() const { return m_copy == nullptr; }
  // Whether the pairs' offsets are kept (tests).
  bool keepsPairStarts() const { return m_pairStarts != nullptr; }
  static constexpr int32_t kSparsePairUnits = 32;

  // pcre2_match from a unit offset; false for no match, an offset outside
  // the text, a pattern without code, or the match limit.
  bool find(RegExpCode& code, String* source, int32_t start);
  // The pairs of the last match (the highest group that took part, plus one).
  int32_t pairs() const { return m_matchPairs; }
  int32_t start(int32_t pair = 0) const;
  int32_t end(int32_t pair = 0) const;
  bool groupSet(int32_t pair) const;
  // The text of a group that took part, else null.
  String* group(int32_t pair);
  Atom groupAtom(int32_t pair);
  // The group names of the code of the last match: how many, and entry i's
  // name (interned) with its group number.
  uint32_t groupNameCount() const;
  String* groupName(uint32_t entry, int32_t& number) const;

  // A new string of the units [from, to).
  String* text(int32_t from, int32_t to);
  // Appends the units [from, to) to out.
  void appendUnits(std::u16string& out, int32_t from, int32_t to) const;
  // The offset after the character at unit offset at (< length).
  int32_t characterEnd(int32_t at) const;

  // Between unit offsets and character positions. Increasing positions
  // continue from the last converted pair; an earlier one restarts at 0.
  // Where pairs are sparse (at most one in kSparsePairUnits units) the
  // matcher keeps the offset of each pair's first unit, and toCharacters
  // counts those instead of the units between positions.
  int32_t toCharacters(int32_t unitOffset);
  int32_t toUnits(int32_t characterPosition);
  Atom positionAtom(int32_t unitOffset);

  // Appends a string's units as the matcher reads text: widened, and an
  // unpaired surrogate as U+FFFD.
  static void appendText(std::u16string& out, const String* string);

 private:
  class MatchState;

  const void* units() const;
  int32_t toCharactersByPairStarts(int32_t unitOffset);
  uint32_t unitAt(int32_t index) const;

  AvmCore* m_core;
  String* m_subject;
  char16_t* m_copy = nullptr;  // from the system allocator, or null
  bool m_wide = false;         // 16-bit units (the copy's or the subject's)
  int32_t m_length = 0;
  int32_t m_pairs = 0;  // surrogate pairs in the text
  int32_t m_lastUnit = 0;
  int32_t m_lastCharacter = 0;
  int32_t* m_pairStarts = nullptr;  // m_pairs offsets, increasing (system allocator), or null
  int32_t m_pairCursor = 0;         // pair starts below the last offset toCharacters read
  int32_t m_matchPairs = 0;
  const size_t* m_ovector = nullptr;
  const void* m_code = nullptr;  // of the last match, in the matcher's width
  MatchState* m_state = nullptr;
};

}  // namespace velmora
