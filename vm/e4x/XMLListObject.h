// XMLListObject: the native instance of the E4X class XMLList, an ordered
// list of XML values with the two internal properties every list carries:
// the value it was taken from (`targetObject`) and the name it was taken
// under (`targetProperty`), so that an assignment through a list that
// matched nothing can create the missing node in the right place. Every
// list is made by the constructor below, by the `+` operator of two XML
// values (XMLListClass::concat), by the class's conversion and by the XML
// queries. The list answers the E4X property protocol: names reach every
// element item, indexes reach the items, and the index assignment creates,
// replaces and splices nodes in the items' parents.
//
// Invariants: a new list is empty, owns no item buffer and is not stale;
// `targetObject` holds one count of an object atom and the name record one
// count of its name and of a single namespace (none of a namespace set),
// like every counted slot; all of them, and every item, are stored through
// the barriers, and the destructor returns exactly those counts.
#pragma once

#include <cstdint>

#include "vm/core/objects/AtomList.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class E4XNode;
class Namespace;
class PrintWriter;
class XMLClass;
class XMLListClass;
class XMLObject;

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
  void appendValue(Atom value);
  // Appends a bare node (the form queries fill lists with); the target
  // still describes the items.
  void appendNode(const E4XNode* node);
  // Room for count items in all.
  void reserve(uint32_t count) { m_children.atomListEnsureCapacity(count); }
  // A new list of the same class and (refreshed) target whose items are
  // deep copies of this list's nodes, as bare nodes.
  XMLListObject* copyList(XMLClass* xmlClass, Namespace* publicNS);

  // Item i as an XML object, made over a bare node and stored back on first
  // use; null at or beyond the count.
  XMLObject* itemXML(uint32_t index);
  // The node of item i, or null.
  E4XNode* itemNode(uint32_t index) const;
  // Recomputes the target from the last item when an XML value was
  // appended since.
  void refreshTarget();
  // The list assignments act on: this list when it is not empty, else the
  // target's property, created (as an empty element) when missing; null
  // when there is no such place. Error 1023 for a cycle of lists, TypeError
  // 1089 when the base is a list of more than one item.
  XMLListObject* resolveValue();
  // The == of a list with any value.
  bool listEquals(Atom value);
  // The items' XML text, one per line, each written on its own.
  void writeXMLString(PrintWriter& out);
  String* toXMLString();
  // Whether the list has simple content: empty; one item that is no comment
  // or instruction and has no element child; several of which none is an
  // element.
  bool hasSimpleContent() const;
  String* stringValue();

  // ---- the property protocol ----
  Atom getDescendants(const Multiname* name) override;
  Atom callProperty(const Multiname* name, int32_t argc, Atom* argv) override;
  Atom getAtomProperty(Atom name) override;
  void setAtomProperty(Atom name, Atom value) override;
  bool deleteAtomProperty(Atom name) override;
  bool hasAtomProperty(Atom name) override;
  Atom getMultinameProperty(const Multiname* name) override;
  void setMultinameProperty(const Multiname* name, Atom value) override;
  bool deleteMultinameProperty(const Multiname* name) override;
  bool hasMultinameProperty(const Multiname* name) override;
  Atom getUintProperty(uint32_t index) override;
  // The E4X index assignment: at or past the count a new node is made in
  // the target and appended; below it the item is replaced in its parent
  // (a list is spliced in), or an element's content becomes the text.
  void setUintProperty(uint32_t index, Atom value) override;
  // Removes item i, and its node from the parent.
  bool deleteUintProperty(uint32_t index) override;
  bool hasUintProperty(uint32_t index) override;
  Atom defaultValueViaToString() override;
  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;

  const Multiname& targetProperty() const { return m_targetProperty; }
  Atom targetObject() const { return m_targetObject; }
  // Set while targetObject and targetProperty may not describe the last item.
  bool targetStale() const { return m_targetStale; }
  void markTargetStale() { m_targetStale = true; }
  uint32_t length() const { return m_children.length(); }
  // Item i < length(): an XML object atom, or a bare XML node (tag 7).
  Atom itemAt(uint32_t index) const { return m_children[index]; }
  const AtomList& children() const { return m_children; }

 private:
  // The natives use the private helpers of the protocol.
  friend struct XMLNatives;
  friend struct XMLListNatives;
  void appendList(const XMLListObject* list);
  void appendItem(Atom item);
  void insertItem(uint32_t index, Atom item);
  void removeItem(uint32_t index);
  void setItem(uint32_t index, Atom item);
  XMLListObject* newList(Atom targetObject, const Multiname* targetProperty) const;
  XMLClass* xmlClass() const;
  // The parts of the index assignment.
  // Makes the node an assignment past the end appends (in r, or in the
  // single item of resolved); false when there is no place for it.
  bool appendTargetNode(Atom value, XMLObject* r, XMLListObject* resolved);
  void spliceListAt(uint32_t index, XMLListObject* value);
  // Item i == value (an XML value, a bare node or any other value).
  bool itemEquals(uint32_t index, Atom value);

  Multiname m_targetProperty;
  Atom m_targetObject;
  bool m_targetStale = false;
  AtomList m_children;
};

}  // namespace velmora
