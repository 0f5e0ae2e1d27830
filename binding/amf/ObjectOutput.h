// ObjectOutput: the reference tables of one AMF writer. The AMF0 writer
// (ClassicObjectOutput) and the AMF3 writer (VelmoraObjectOutput) each
// derive from it; a concrete writer derives from both and so has one set of
// tables per encoding over one shared DataIOBase.
//
// Invariants: indexes are 0, 1, 2, ... in the order in which values are
// first entered. Every value entered as a key is held by the writer's atom
// list for the writer's life, so no key can be collected and its address
// taken by a later object that would then be written as a false reference.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>

#include "binding/amf/ObjectInput.h"

namespace velmora {

class ObjectOutput : public DataOutput {
 public:
  explicit ObjectOutput(gc::GC* gc);

  // One name/value pair of a dynamic member in this part's encoding;
  // TypeError #2007 naming "name" for a null name.
  virtual void writeDynamicProperty(String* name, Atom value) = 0;

 protected:
  // The stored index, or -1.
  int32_t findReference(Atom key) const;
  int32_t findString(String* interned) const;
  // Stores the table's entry count as the key's index and returns it.
  int32_t addReference(Atom key);
  int32_t addString(String* interned);
  // The class description of the instance traits, built and entered on
  // first use; known is its index when it was there already, else -1.
  TraitsInfo& traitsFor(Traits* traits, int32_t& known);
  // The dynamic members of the object through writeDynamicProperty: those
  // the custom dynamic-property writer writes when one is set, else those
  // the object enumerates, less the ones whose value is a function (and with
  // skipEmpty those whose name is empty). The caller closes the list.
  void writeDynamicMembers(ScriptObject* object, bool skipEmpty);
  // TypeError #2007 naming "name" when the name is null.
  void checkName(String* name);

 private:
  std::unordered_map<Atom, int32_t> m_objects;
  std::unordered_map<Atom, int32_t> m_strings;
  std::unordered_map<Traits*, int32_t> m_traitsIndex;
  std::deque<TraitsInfo> m_traitsList;
  HeldAtoms m_kept;
};

}  // namespace velmora
