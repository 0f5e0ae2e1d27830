// XMLObject: the native instance of the E4X class XML, a script value over
// exactly one node of the E4X tree. Several XML objects may wrap the same
// node; the node has no link back to them. The object answers the E4X
// property protocol (child and attribute names, the wildcard, index 0),
// converts itself to a string, enumerates as a one-item list and sends the
// change notifications of the tree. The constructor from markup text runs
// the parse loop that builds a tree under an artificial root element.
//
// Invariant: the node pointer is never null once the object is made, and it
// is stored through the marking barrier (nodes are not counted); publicNS
// is the caller's public namespace at construction and never changes.
#pragma once

#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class AtomList;
class E4XNode;
class Multiname;
class Namespace;
class PrintWriter;
class XMLClass;
class XMLListObject;

class XMLObject : public ScriptObject {
 public:
  XMLObject(XMLClass* type, E4XNode* node);
  // Parses text into an element named "parent" in a namespace with the
  // empty prefix and defaultNS's URI; the text's top-level nodes are its
  // children. Tokenizer failures and tag mismatches raise TypeErrors.
  XMLObject(XMLClass* type, String* text, Namespace* defaultNS);
  ~XMLObject() override;

  // A new XML object of the class, sized by its instance traits.
  static XMLObject* create(XMLClass* type, E4XNode* node);
  static XMLObject* createFromText(XMLClass* type, String* text, Namespace* defaultNS);

  E4XNode* node() const { return m_node; }
  void setNode(E4XNode* node);
  Namespace* publicNS() const { return m_publicNS; }
  XMLClass* xmlClass() const;

  // Detaches the tree under the object's node (the player's early release of
  // an XML tree); null passes through.
  static void dispose(XMLObject* xml);

  // A new object over a deep copy of the node.
  XMLObject* deepCopy() const;
  // A new object over the parent node, or null.
  XMLObject* parentXML() const;
  // The node's name; false when it has none.
  bool nodeQName(Multiname& out) const;

  // The notification senders: nothing happens unless the node or an
  // ancestor has a notification function.
  void notifyNonChildChange(String* type, Atom value, Atom detail);
  void notifyChildChange(String* type, Atom value, E4XNode* detail);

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
  void setUintProperty(uint32_t index, Atom value) override;
  bool deleteUintProperty(uint32_t index) override;
  bool hasUintProperty(uint32_t index) override;
  Atom defaultValueViaToString() override;
  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;

  // The string conversion.
  String* stringValue();
  String* formatDebugName(AvmCore* core) override;

  // ---- the serializer ----
  // Writes the XML text of the node. ancestors holds the namespaces the
  // elements written around this one declare; the serializer appends to it
  // and leaves cutting it back to the caller. indent is the current level in
  // spaces; without includeChildren an element ends after its start tag.
  void writeXMLString(PrintWriter& out, AtomList& ancestors, int32_t indent, bool includeChildren);
  // The whole text from the top level: nothing declared around, level 0.
  String* toXMLString();
  // A namespace with ns's URI and a prefix that no namespace of list has:
  // the empty prefix while it is free (unless allowDefault is false), else
  // the first free one of "aaa" to "zzz"; error 1001 when all are taken.
  Namespace* generateUniquePrefix(Namespace* ns, const AtomList& list, bool allowDefault = true);

 private:
  // The natives use the private helpers of the protocol.
  friend struct XMLNatives;
  friend struct XMLListNatives;
  // The serializer's step for one node of the tree under this object.
  void writeNode(PrintWriter& out, E4XNode* node, AtomList& ancestors, int32_t indent, bool includeChildren);
  // The parse loop of the text constructor.
  void parse(XMLClass* type, String* text, Namespace* defaultNS);
  // The string conversion of a list item (an XML object or a bare node).
  String* itemString(Atom item) const;
  // A new object of this object's class over node.
  XMLObject* wrap(E4XNode* node) const;
  XMLListObject* newList(Atom targetObject, const Multiname* targetProperty) const;
  // Whether node (a child or attribute) matches the E4X name.
  bool matchesNode(const Multiname& name, const E4XNode* node) const;
  void setAttribute(const Multiname& name, Atom value);
  // Calls the notification functions of start and its ancestors.
  void dispatchNotification(E4XNode* start, Atom target, String* type, Atom value, Atom detail);

  E4XNode* m_node;
  Namespace* m_publicNS;  // counted
};

// The native XML object or XML list behind an atom, or null.
XMLObject* asXMLObject(Atom value);
XMLListObject* asXMLListObject(Atom value);

// The qualified name of a named node (attribute flag for attributes, the
// qualified flag only for a name stored with its own namespace); false for
// an unnamed node.
bool nodeQualifiedName(const E4XNode* node, Namespace* publicNS, Multiname& out);
// A name that is not an attribute name and whose local name is an array
// index.
bool isXMLIndexName(const Multiname& name, uint32_t& index);

// The node an XMLList item stands for: an XML object's node or a bare node
// (null for anything else).
E4XNode* xmlItemNode(Atom item);
// Whether node has an element among its children (complex content).
bool hasElementChild(const E4XNode* node);
// Whether node has simple content: it is no comment or processing
// instruction and has no element child.
bool hasSimpleContent(const E4XNode* node);
// Whether node or one of its ancestors has a notification function.
bool hasNotifierInScope(const E4XNode* node);

}  // namespace velmora
