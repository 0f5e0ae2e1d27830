// E4XNode: the node tree under every XML value. A node is a small collected
// record with no script identity: an XML object wraps one node, and many XML
// objects may wrap the same node over time. Six kinds (attribute, text,
// CDATA, comment, processing instruction, element); an element keeps its
// attributes, its namespace declarations and its children, the children in
// an inline single-child form until a second one (or a list operation)
// needs a list. This file also holds the tree algorithms the XML and
// XMLList code shares: naming and prefix resolution, the tag-to-node step
// of the parser, namespace declaration, insertion and replacement with the
// cycle check, deep copy and deep equality (both with the stack check), the
// in-scope namespace walk and disposal.
//
// Invariants: every node name is an interned String (names compare by
// identity); a node's name word is zero, a plain name (the namespace is the
// caller's public one) or a NodeNameRecord with the low bit set, and once a
// node has a record it keeps it. List entries that are nodes are atoms of
// tag 7 (marked, never counted); namespace declarations are counted
// namespace atoms. The parent field and the parent's lists are kept in step
// except where an operation says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gc/collector/GCObject.h"
#include "vm/core/values/Atom.h"
#include "vm/core/objects/AtomList.h"

namespace velmora {

class AvmCore;
class E4XNode;
class Multiname;
class Namespace;
class NamespaceScope;
class ScriptObject;
class String;
class Toplevel;
class XMLClass;

// The kind codes, used as bit masks throughout the E4X code.
enum E4XNodeKind : uint32_t {
  kE4XAttribute = 2,
  kE4XText = 4,
  kE4XCData = 8,
  kE4XComment = 16,
  kE4XProcessingInstruction = 32,
  kE4XElement = 64,
};
inline constexpr uint32_t kE4XAnyButAttribute = 0x7c;
inline constexpr uint32_t kE4XLeafContent = 0x3c;  // text, CDATA, comment, processing instruction
inline constexpr uint32_t kE4XAnyButElement = 0x3e;
inline constexpr uint32_t kE4XCommentOrInstruction = 0x30;
inline constexpr uint32_t kE4XTextCDataOrComment = 0x1c;
inline constexpr uint32_t kE4XTextOrCData = 0x0c;
inline constexpr uint32_t kE4XAttributeOrText = 0x06;

// Error 1023 when the native stack is below the core's limit: the recursive
// walks of the E4X code (copy, equality, serializing, resolving lists) call it
// at each level.
void checkTreeDepth(Toplevel* toplevel);

// Prefix atoms (strings compare by their text) and namespace URIs are the
// same.
bool sameNamespacePrefix(Atom a, Atom b);
bool sameNamespaceUri(const Namespace* a, const Namespace* b);

// The namespaces that the open elements of a parse declare, by prefix: the
// innermost element's declaration of a prefix answers (the first in its
// list order), as a walk up the ancestors would, in constant time, so a
// parse stays linear in its depth. The namespaces stay held by the
// elements' declaration lists; the scope only points at them.
class NamespaceScope {
 public:
  // Enters an element whose declarations are complete.
  void open(const E4XNode* element);
  // Leaves the innermost element entered.
  void close();
  // The innermost declaration of the prefix (for the empty prefix one with
  // no prefix or an empty one), or null.
  Namespace* find(const String* prefix) const;

 private:
  std::unordered_map<std::u16string, std::vector<Namespace*>> m_byPrefix;  // but the empty prefix
  // The empty prefix's declarations, innermost last: every unprefixed
  // element name of a parse asks for them.
  std::vector<Namespace*> m_unprefixed;
  std::vector<std::u16string> m_pushed;  // the prefixes in the order entered
  std::vector<size_t> m_marks;           // m_pushed's size as each element was entered
};

// The name of a node in a namespace other than the unnamed public one, or of
// a node with a notification function. Every field is counted.
class NodeNameRecord final : public gc::GCFinalizedTracedObject {
 public:
  NodeNameRecord(String* name, Namespace* ns, ScriptObject* notifier);
  ~NodeNameRecord() override;

  String* name() const { return m_name; }
  Namespace* nodeNamespace() const { return m_ns; }
  ScriptObject* notifier() const { return m_notifier; }
  void setName(String* name, Namespace* ns);
  void setNotifier(ScriptObject* notifier);

 private:
  String* m_name;
  Namespace* m_ns;
  ScriptObject* m_notifier;
};

class E4XNode : public gc::GCFinalizedTracedObject {
 public:
  ~E4XNode() override;

  // ---- the node operations (leaf behaviour here, elements override) ----
  virtual String* nodeValue() const { return nullptr; }
  virtual void setNodeValue(String*) {}
  virtual uint32_t kindCode() const = 0;
  virtual uint32_t attributeCount() const { return 0; }
  virtual const AtomList* attributeList() const { return nullptr; }
  virtual E4XNode* attributeAt(uint32_t) const { return nullptr; }
  virtual uint32_t declarationCount() const { return 0; }
  virtual const AtomList* declarationList() const { return nullptr; }
  virtual uint32_t childCount() const { return 0; }
  virtual E4XNode* childAt(uint32_t) const { return nullptr; }
  virtual void dropChildren() {}
  virtual void putChildAt(uint32_t, E4XNode*) {}
  virtual void insertChildNode(uint32_t, E4XNode*) {}
  virtual void removeChildNode(uint32_t) {}
  // Turns the children into a list with room for at least capacity.
  virtual void ensureChildList(uint32_t) {}
  virtual void appendAttribute(E4XNode*) {}
  // Removes attribute i (later ones move down); past the end, nothing.
  virtual void removeAttributeAt(uint32_t) {}
  // Removes namespace declaration i (later ones move down); past the end,
  // nothing.
  virtual void removeDeclarationAt(uint32_t) {}
  virtual void attachNotifier(ScriptObject*, Namespace*) {}
  virtual ScriptObject* notifier() const { return nullptr; }
  uint32_t contentLength() const { return childCount(); }
  // Inserts a value (an XMLList's items, an XML value's node, else a text
  // node of its string) before child i; TypeError 1118 for a cycle.
  virtual void insertValue(Toplevel*, uint32_t, Atom) {}
  // Replaces child i (appending when i is past the end); returns the child
  // that was there, or null.
  virtual E4XNode* replaceValue(Toplevel*, uint32_t, Atom, Atom) { return nullptr; }
  virtual void declareNamespace(AvmCore*, Namespace*) {}
  virtual void appendChildNode(E4XNode*) {}

  // ---- fields ----
  E4XNode* parent() const { return m_parent; }
  void setParent(E4XNode* parent);
  bool isElement() const { return kindCode() == kE4XElement; }

  // Sets the local name (interned first) and namespace.
  void setNodeName(AvmCore* core, String* name, Namespace* ns);
  // Null for an unnamed node.
  String* localName() const;
  // The node's namespace: the record's, else publicNS for a plain name,
  // null for an unnamed node.
  Namespace* nodeNamespace(Namespace* publicNS) const;
  NodeNameRecord* nameRecord() const;
  // The qualified name (attribute flag for attributes); false when unnamed.
  [[nodiscard]] bool getQName(Multiname& out, Namespace* publicNS) const;
  // Both named, same attribute flag, local name, namespace URI and kind.
  bool sameQName(const E4XNode* other, Namespace* publicNS) const;

  // The namespace bound to the prefix of name (prefix ":" local), searched
  // on this node and its ancestors, or on this node and then in outer (the
  // scope of the parse that builds the ancestors); name becomes the local
  // part. Null for an unprefixed attribute and for an unbound empty prefix;
  // TypeError 1084 for a leading colon, 1083 for an unbound prefix.
  Namespace* resolvePrefix(Toplevel* toplevel, String*& name, bool isAttribute,
                           const NamespaceScope* outer = nullptr) const;

  // Appends the namespaces in scope at this node (inner ones hide outer
  // ones of the same prefix) to list.
  void collectInScopeNamespaces(AvmCore* core, AtomList& list) const;

  // The kind's name from the XML class's strings.
  String* kindName(const XMLClass* xmlClass) const;

  // A copy of the tree with no parent; comments and processing
  // instructions left out as the XML class's settings say. Error 1023 when
  // the tree is too deep for the native stack.
  E4XNode* deepCopyNode(XMLClass* xmlClass, Namespace* publicNS) const;
  // Deep equality of two trees (attributes in any order, children in
  // order); error 1023 when too deep.
  static bool equalsNode(Toplevel* toplevel, const E4XNode* a, const E4XNode* b, Namespace* publicNS);
  // Cuts the links of the tree below this node: every descendant loses its
  // parent and its children; this node keeps its list.
  void disposeTree();

  // The index of child among parent's children, or -1.
  static int32_t childIndex(const E4XNode* parent, const E4XNode* child);

  // Nodes as list entries (tag 7: marked, never counted).
  static Atom nodeAtom(const E4XNode* node) { return reinterpret_cast<Atom>(node) | kDoubleType; }
  static E4XNode* atomNode(Atom atom) { return static_cast<E4XNode*>(atomPtr(atom)); }

 protected:
  explicit E4XNode(E4XNode* parent);
  // Stores a new name word, counting a plain name and releasing the old one.
  void replaceNameWord(uintptr_t word);

 private:
  E4XNode* m_parent;
  uintptr_t m_name = 0;  // 0, an interned String, or a NodeNameRecord | 1
};

// The five leaf kinds share one layout: a counted value string.
class LeafE4XNode : public E4XNode {
 public:
  ~LeafE4XNode() override;
  String* nodeValue() const override { return m_value; }
  void setNodeValue(String* value) override;

 protected:
  LeafE4XNode(E4XNode* parent, String* value);

 private:
  String* m_value;
};

template <uint32_t Kind>
class LeafE4XNodeOf final : public LeafE4XNode {
 public:
  LeafE4XNodeOf(E4XNode* parent, String* value) : LeafE4XNode(parent, value) {}
  static LeafE4XNodeOf* create(gc::GC* gc, E4XNode* parent, String* value) {
    return new (gc) LeafE4XNodeOf(parent, value);
  }
  uint32_t kindCode() const override { return Kind; }
};

using AttributeE4XNode = LeafE4XNodeOf<kE4XAttribute>;
using TextE4XNode = LeafE4XNodeOf<kE4XText>;
using CDATAE4XNode = LeafE4XNodeOf<kE4XCData>;
using CommentE4XNode = LeafE4XNodeOf<kE4XComment>;
using PIE4XNode = LeafE4XNodeOf<kE4XProcessingInstruction>;

// The namespace declarations of an element that has any: most elements
// declare none, so their list is a record of its own, made by the first
// declaration. The list holds counted namespace atoms.
class NamespaceDeclarationRecord final : public gc::GCFinalizedTracedObject {
 public:
  explicit NamespaceDeclarationRecord(gc::GC* gc) : m_list(gc, 0) {}
  ~NamespaceDeclarationRecord() override { m_list.atomListClear(); }
  AtomList& list() { return m_list; }

 private:
  AtomList m_list;
};

// A parsed start tag as the parse loop hands it over: its name and its
// attribute name/value strings in tag order.
struct E4XTag {
  String* name;
  const AtomList* attributes;  // string atoms: name, value, name, value...
};

class ElementE4XNode final : public E4XNode {
 public:
  explicit ElementE4XNode(E4XNode* parent);
  ~ElementE4XNode() override;
  static ElementE4XNode* create(gc::GC* gc, E4XNode* parent) { return new (gc) ElementE4XNode(parent); }

  uint32_t kindCode() const override { return kE4XElement; }
  uint32_t attributeCount() const override { return m_attributes.length(); }
  const AtomList* attributeList() const override { return m_attributes.length() ? &m_attributes : nullptr; }
  E4XNode* attributeAt(uint32_t i) const override {
    return i < m_attributes.length() ? atomNode(m_attributes[i]) : nullptr;
  }
  uint32_t declarationCount() const override { return m_declarations ? m_declarations->list().length() : 0; }
  const AtomList* declarationList() const override {
    return declarationCount() ? &m_declarations->list() : nullptr;
  }
  uint32_t childCount() const override { return hasChildList() ? m_children.length() : (m_single ? 1 : 0); }
  E4XNode* childAt(uint32_t i) const override;
  void dropChildren() override;
  void putChildAt(uint32_t i, E4XNode* node) override;
  void insertChildNode(uint32_t i, E4XNode* node) override;
  void removeChildNode(uint32_t i) override;
  void ensureChildList(uint32_t capacity) override;
  void appendAttribute(E4XNode* node) override;
  void removeAttributeAt(uint32_t i) override;
  void removeDeclarationAt(uint32_t i) override;
  void attachNotifier(ScriptObject* function, Namespace* publicNS) override;
  ScriptObject* notifier() const override;
  void insertValue(Toplevel* toplevel, uint32_t i, Atom value) override;
  E4XNode* replaceValue(Toplevel* toplevel, uint32_t i, Atom value, Atom pastValue) override;
  void declareNamespace(AvmCore* core, Namespace* ns) override;
  void appendChildNode(E4XNode* node) override;

  // Whether the children are in the list form (tests read the inline form):
  // the list has a buffer exactly then.
  bool hasChildList() const { return m_children.capacity() != 0; }

  // The attributes and declarations of a parsed start tag: declarations
  // first (so an attribute may use a prefix declared after it), then the
  // attributes with their prefixes resolved. TypeError 1084 for the name
  // "xmlns:", 1104 for an attribute given twice.
  void applyTagAttributes(Toplevel* toplevel, const E4XTag& tag, Namespace* publicNS,
                          const NamespaceScope* outer = nullptr);

  // Appends to the declaration list as it is (deep copies).
  void appendDeclaration(Namespace* ns);

 private:
  // Gives the element, and each attribute, whose namespace has the prefix a
  // namespace of the same URI without a prefix.
  void renamePrefixed(AvmCore* core, Atom prefix);
  // TypeError 1118 when node is this element or one of its ancestors.
  void checkNotAncestor(Toplevel* toplevel, const E4XNode* node) const;
  // The declaration list, its record made first when there is none.
  AtomList& declarations();

  AtomList m_attributes;  // attribute nodes, tag 7
  AtomList m_children;    // child nodes, tag 7, in the list form
  E4XNode* m_single = nullptr;
  NamespaceDeclarationRecord* m_declarations = nullptr;  // null until the first declaration
};

}  // namespace velmora
