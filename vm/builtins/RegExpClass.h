// RegExpClass: the class object of `RegExp`. Constructing makes a
// RegExpObject from a pattern and flags; calling gives a RegExp pattern back
// unchanged when no flags are given. Its prototype is a RegExpObject of the
// source "(?:)". It keeps the interned names "index" and "input" of the
// match arrays' properties, and the layout their tables were last built
// with.
//
// Invariant: the two names are interned when the class object is made and
// held (counted) for its life.
#pragma once

#include <cstdint>

#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {

class RegExpObject;

class RegExpClass final : public ClassClosure {
 public:
  explicit RegExpClass(VTable* cvtable);
  ~RegExpClass() override;

  // RegExp(r) with r a RegExp and absent or undefined flags is r.
  Atom call(int32_t argc, Atom* argv) override;
  // new RegExp(pattern, flags): a RegExp pattern with flags other than
  // undefined raises TypeError 1100; else a copy of it, or a new pattern
  // from ToString(pattern) ("" for undefined) and ToString(flags) (none for
  // undefined).
  Atom construct(int32_t argc, Atom* argv) override;
  // A RegExpObject with empty source and flags.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // A new RegExp of the source and flags (null: read from the source).
  RegExpObject* newRegExp(String* source, String* flags);
  // The RegExp an atom holds, or null.
  static RegExpObject* asRegExp(Atom value);
  // The top level's RegExp class.
  static RegExpClass* of(Toplevel* top);

  String* indexName() const { return m_indexName; }
  String* inputName() const { return m_inputName; }
  // The layout of the last match array's "index" and "input", which the
  // next one repeats (ScriptObject::setByKeys).
  AtomHashtableRunMemo* matchMemberRun() { return &m_matchMemberRun; }

 private:
  String* m_indexName = nullptr;  // counted
  String* m_inputName = nullptr;  // counted
  AtomHashtableRunMemo m_matchMemberRun;
};

}  // namespace velmora
