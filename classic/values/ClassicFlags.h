// The classic flags that script writes on display objects ("tabEnabled",
// "tabChildren", a button's "enabled" ...). Elsewhere they are variables of
// a timeline's classic script object; a player that makes no such objects
// keeps the written values here, by node and name, where
// the binding's reads find them, and so do the display's own (through the
// hit role's object flags), for every node, with a timeline or without.
//
// Invariant: a node's entries go before the node is destroyed, so a later
// node at the same address starts with none.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "classic/values/ScriptAtom.h"
#include "player/display/DisplayRoleTypes.h"
#include "player/display/ObjectFlags.h"
#include "player/display/SObject.h"

namespace classic {

class ClassicFlags final : public player::ObjectFlags {
 public:
  uintptr_t writtenFlag(player::SObject* object, const char* name) override { return lookup(object, name); }
  bool flagTruth(uintptr_t value, bool* truth) override {
    if (!isFlag(value)) return false;
    *truth = isTrue(value);
    return true;
  }
  void forgetObject(player::SObject* object) override { forget(object); }
  void write(player::SObject* object, const char* name, bool value) { m_values[{object, name}] = value; }
  // The written flag as a classic Boolean, kNoName when none was written.
  uintptr_t lookup(player::SObject* object, const char* name) const {
    const auto found = m_values.find({object, name});
    if (found == m_values.end()) return player::kNoName;
    return found->second ? kAtomTrue : kAtomFalse;
  }
  // Whether a value is one of the Booleans lookup answers, and its truth.
  static bool isFlag(uintptr_t value) { return value == kAtomTrue || value == kAtomFalse; }
  static bool isTrue(uintptr_t value) { return value == kAtomTrue; }
  void forget(player::SObject* object) {
    auto from = m_values.lower_bound({object, std::string()});
    while (from != m_values.end() && from->first.first == object) from = m_values.erase(from);
  }

 private:
  std::map<std::pair<player::SObject*, std::string>, bool> m_values;
};

}  // namespace classic
