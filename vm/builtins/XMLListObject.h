// XMLListObject: the native instance of the E4X class XMLList, an ordered
// list of XML values with the two internal properties every list carries:
// the value it was taken from (`targetObject`) and the name it was taken
// under (`targetProperty`). Every list is made by the constructor below, by
// the `+` operator of two XML values (XMLListClass::concat) and by the XML
// classes.
//
// Invariants: a new list is empty, owns no item buffer and is not stale;
// `targetObject` holds one count of an object atom and the name record one
// count of its name and of a single namespace (none of a namespace set),
// like every counted slot; all of them, and every item, are stored through
// the barriers, and the destructor returns exactly those counts.
#pragma once

#include <cstdint>

#include "vm/core/AtomList.h"
#include "vm/core/Multiname.h"
#include "vm/core/ScriptObject.h"

namespace velmora {

class E4XNode;
class Namespace;
class XMLClass;
class XMLListClass;

// Copies a name record into a collected object (container holds dest): the
// name and a single namespace with the counted stores, a namespace set
// uncounted, then the flags and the type-argument word.
void assignMultinameInObject(const void* container, Multiname* dest, const Multiname& source);

class XMLListObject : public ScriptObject {
 public:
  // Builds the list in memory from ScriptObject's operator new: the class
  // object's instance vtable and prototype, the target object (null object
  // atom when none), the target property (null when none, leaving the
  // record all zero). Allocates nothing.
  XMLListObject(XMLListClass* type, Atom targetObject, const Multiname* targetProperty);
  // Releases the items, the target object and the name record.
  ~XMLListObject() override;

  // A new list of the class, sized by its instance traits.
  static XMLListObject* create(XMLListClass* type, Atom targetObject, const Multiname* targetProperty);

  // Appends one value: an XMLList's items (taking over its target object
  // and, from another list, its target property; the list is no longer
  // stale), or an XML object (the list becomes stale). Anything else, null
  // included, appends nothing.
  void append(Atom value);
  // Appends a bare node (the form queries fill lists with); the target
  // still describes the items.
  void appendNode(const E4XNode* node);
  // Room for count items in all.
  void reserve(uint32_t count) { m_children.atomListEnsureCapacity(count); }
  // A new list of the same class and target whose items are deep copies
  // of this list's nodes, as bare nodes.
  XMLListObject* copyList(XMLClass* xmlClass, Namespace* publicNS) const;

  const Multiname& targetProperty() const { return m_targetProperty; }
  Atom targetObject() const { return m_targetObject; }
  // Set while targetObject and targetProperty may not describe the last item.
  bool targetStale() const { return m_targetStale; }
  uint32_t length() const { return m_children.length(); }
  // Item i < length(): an XML object atom, or a bare XML node (tag 7).
  Atom itemAt(uint32_t index) const { return m_children[index]; }
  const AtomList& children() const { return m_children; }

 private:
  void appendList(const XMLListObject* list);
  void appendItem(Atom item);

  Multiname m_targetProperty;
  Atom m_targetObject;
  bool m_targetStale = false;
  AtomList m_children;
};

}  // namespace velmora
