// RegExpObject: an instance of `RegExp`: its source text, flags and the
// pattern compiled by PCRE2 in UTF mode (RegExpMatcher.h: the 8-bit code for
// ASCII subjects, the 16-bit code for the others, both read in place where
// the text is valid UTF). The positions scripts see are counted in
// characters, a character beyond the BMP once. Besides exec and the flag
// getters it carries the operations behind the String natives' pattern
// forms: search, match, replace and split.
//
// Invariants: `m_code` holds the pattern compiled from `m_source` with the
// options word (no code when it did not compile: every match then finds
// nothing), owned by the object. `m_matcher` is the subject last matched,
// prepared (its survey, any copy, its position conversion and PCRE2's match
// state), kept for the next operation on the same string: it is reused only
// while `m_matchedSubject`, a weak reference, still reads that string, so the
// cache never keeps a subject alive, and an operation takes it out while it
// runs, so a script called back in the middle (replace with a function)
// that matches with this RegExp again gets a matcher of its own.
#pragma once

#include <cstdint>

#include "vm/builtins/RegExpMatcher.h"
#include "vm/core/objects/ScriptObject.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class ArrayObject;

class RegExpObject final : public ScriptObject {
 public:
  // The options word (the flag getters read it); translated to PCRE2's bits
  // when the pattern is compiled.
  static constexpr uint32_t kCaseless = 0x1;
  static constexpr uint32_t kMultiline = 0x2;
  static constexpr uint32_t kDotAll = 0x4;
  static constexpr uint32_t kExtended = 0x8;
  static constexpr uint32_t kUtf8 = 0x800;
  // PCRE2's limits: steps of one match, backtracking depth and heap (KiB).
  static constexpr uint32_t kMatchLimit = 10000000;
  static constexpr uint32_t kDepthLimit = 100000;
  static constexpr uint32_t kHeapLimitKiB = 256 * 1024;

  // With null flags they are read from the text after the source's second
  // unescaped '/'; the source itself is compiled unchanged.
  RegExpObject(VTable* ivtable, ScriptObject* prototype, String* source, String* flags);
  // The same source and flags as other, lastIndex 0.
  RegExpObject(VTable* ivtable, ScriptObject* prototype, RegExpObject* other);
  ~RegExpObject() override;

  // Calling a RegExp is exec of ToString of the first argument.
  Atom call(int32_t argc, Atom* argv) override;

  // ---- natives ----
  String* getSource() { return m_source; }
  int32_t getGlobal() { return m_global ? 1 : 0; }
  int32_t getIgnoreCase() { return (m_options & kCaseless) ? 1 : 0; }
  int32_t getMultiline() { return (m_options & kMultiline) ? 1 : 0; }
  int32_t getDotall() { return (m_options & kDotAll) ? 1 : 0; }
  int32_t getExtended() { return (m_options & kExtended) ? 1 : 0; }
  int32_t getLastIndex() { return m_lastIndex; }
  void setLastIndex(int32_t index) { m_lastIndex = index; }
  // The match array or null; a global RegExp starts at lastIndex and moves it.
  Atom exec(String* subject);

  // ---- the String natives' operations ----
  // The character position of the first match, or -1.
  int32_t search(String* subject);
  // Non-global: the match array or null; global: an Array of every match.
  Atom match(String* subject);
  String* replaceWithString(String* subject, String* replacement);
  // The function gets the match, its groups, the position and the subject.
  String* replaceWithFunction(String* subject, Atom function);
  ArrayObject* split(String* subject, uint32_t limit);

  bool compiled() const { return m_code.compiled(); }
  // The units of the kept matcher's own copy of its subject (0: none, or
  // read in place), for tests.
  int32_t keptCopyUnits() const { return m_matcher ? m_matcher->copiedUnits() : 0; }

  // A prepared copy above this many units is kept after an operation only
  // while a global walk is under way (lastIndex not 0).
  static constexpr int32_t kKeptCopyLimit = 65536;

 private:
  template <class Op>
  auto withMatcher(String* subject, Op op);

  void compile();
  String* replace(String* subject, String* replacement, Atom function);
  // The match array of a match found at start, or null (start and length
  // of the match in units out).
  Atom execAt(RegExpMatcher& m, int32_t start, int32_t& matchStart, int32_t& matchLength);
  bool find(RegExpMatcher& m, int32_t start) { return m.find(m_code, m_source, start); }
  // The kept matcher when it holds this subject, else a new one; the caller
  // owns it until it hands it back to keepMatcher.
  RegExpMatcher* takeMatcher(String* subject);
  void keepMatcher(RegExpMatcher* matcher);

  String* m_source = nullptr;  // counted
  bool m_global = false;
  int32_t m_lastIndex = 0;
  uint32_t m_options = kUtf8;
  bool m_hasNamedGroups = false;
  RegExpCode m_code;
  gc::GCWeakRef* m_matchedSubject = nullptr;  // of m_matcher
  RegExpMatcher* m_matcher = nullptr;         // owned
};

}  // namespace velmora
