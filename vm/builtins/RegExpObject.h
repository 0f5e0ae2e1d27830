// RegExpObject: an instance of `RegExp`: its source text, flags and the
// pattern compiled by PCRE2 in UTF mode. Matching runs on a UTF-8 copy of
// the subject; the positions scripts see are counted in characters of that
// copy (one per UTF-8 sequence, so a character beyond the BMP counts once).
// Besides exec and the flag getters it carries the operations behind the
// String natives' pattern forms: search, match, replace and split.
//
// Invariant: `m_compiled` is the pattern compiled from `m_source` with the
// options word (null when it did not compile: every match then finds
// nothing); it is owned by the object and freed by its destructor. Every
// PCRE2 call runs with memory hooks that never throw: an allocation failure
// becomes the out-of-memory abort once the call has returned, a depth or
// heap limit the core's stack-overflow error, the match limit no match.
#pragma once

#include <cstdint>

#include "vm/core/objects/ScriptObject.h"

struct pcre2_real_code_8;

namespace velmora {

class ArrayObject;
class RegExpMatcher;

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

  bool compiled() const { return m_compiled != nullptr; }

 private:
  friend class RegExpMatcher;

  void compile();
  String* replace(String* subject, String* replacement, Atom function);

  String* m_source = nullptr;  // counted
  bool m_global = false;
  int32_t m_lastIndex = 0;
  uint32_t m_options = kUtf8;
  bool m_hasNamedGroups = false;
  pcre2_real_code_8* m_compiled = nullptr;
};

}  // namespace velmora
