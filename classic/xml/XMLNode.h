// XMLNode and XMLDoc: the classic XML tree. A document parses 16-bit text
// with XMLTokenizer16 into collected, finalized nodes whose names and values
// stay ranges of the source string until they are read (and, for text with
// entity references, decoded once into a string of their own). Every node a
// script touches gets a classic object (kind 11, a document's kind 10) made
// by the XMLHost, which also gives the player's version, conversions and
// object classes.
//
// Invariants: a node has at most one parent, and the children array and the
// sibling links (with firstChild) always describe the same children; no
// edit ever makes the tree cyclic (a node is never appended or inserted
// under itself or a descendant). Parse, serialise and clone walk with
// explicit stacks held in the collector, so the depth of a document is
// bounded only by memory, and a script that runs during a walk (a value's
// toString) may change the tree without leaving a node unreachable. A node
// that refers to a range keeps its source string alive.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

class ScriptObject;
class StringRep16;
class WideTextBuffer;
struct XMLToken16;

// The object kinds of node and document objects.
enum XMLObjectKind : uint8_t {
  kXMLDocObjectKind = 10,
  kXMLNodeObjectKind = 11,
};

// The node types the parse makes.
enum XMLNodeType : uint8_t {
  kXMLElementNode = 1,
  kXMLTextNode = 3,
  kXMLDeclarationNode = 4,
  kXMLDocTypeNode = 5,
};

// The parse results beyond the tokenizer's (0, -2 to -8).
enum XMLParseStatus : int32_t {
  kXMLElementNotClosed = -9,
  kXMLEndTagUnmatched = -10,
};

class XMLNode;

// What the tree needs of its player.
class XMLHost {
 public:
  virtual ~XMLHost() = default;
  virtual ClassicPlayerServices& xmlServices() = 0;
  // The movie version in force.
  virtual int32_t xmlVersion() = 0;
  virtual bool xmlUseCodePage() = 0;
  // The conversions of the running code (may run script).
  virtual StringRep16* xmlToString(const ScriptAtom& value) = 0;
  virtual bool xmlToBoolean(const ScriptAtom& value) = 0;
  // A new object of the global "XMLNode" class for the node: kind 11, the
  // node as native data, the node property accessors. Null when none can
  // be made.
  virtual ScriptObject* newNodeObject(XMLNode* node) = 0;
  // A new plain object (no class), and a new Array.
  virtual ScriptObject* newPlainObject() = 0;
  virtual ScriptObject* newArray() = 0;
};

class XMLNode : public gc::GCFinalizedTracedObject {
 public:
  // Storage 1 for an element, 2 otherwise; a non-null text becomes the name
  // or value, the range kept.
  XMLNode(uint8_t type, int32_t start, int32_t length, StringRep16* text, XMLHost* host,
          ScriptObject* scriptObject);
  // The type, storage and range of the source; its text shared when the
  // range is not empty, else copied. No links, attributes or objects.
  XMLNode(XMLNode& source);
  ~XMLNode() override;

  XMLHost* host() const { return m_host; }
  uint8_t nodeType() const { return m_nodeType; }
  uint8_t storage() const { return m_storage; }
  int32_t start() const { return m_start; }
  int32_t length() const { return m_length; }
  XMLNode* nextSibling() const { return m_nextSibling; }
  XMLNode* previousSibling() const { return m_previousSibling; }
  XMLNode* parentNode() const { return m_parentNode; }
  XMLNode* firstChild() const { return m_firstChild; }
  XMLNode* lastChild() const;
  uint32_t childCount() const { return m_count; }
  // Child i below childCount.
  XMLNode* child(uint32_t i) const { return m_children[i]; }

  // The node's object (made when missing and `create`; none for a
  // declaration placeholder outside version 5).
  ScriptObject* getScriptObject(bool create);
  ScriptObject* scriptObject() const { return m_scriptObject; }

  // False unless the node holds a name; true with `out` unchanged when the
  // range does not fit the text.
  bool getName(StringRep16*& out);
  // False unless the node holds a value; a pending value is decoded and
  // becomes the node's own.
  bool getValue(StringRep16*& out);
  // The units of the name in its text, without a copy: false when the node
  // has no name (or a range that does not fit).
  bool nameRange(StringRep16*& text, int32_t& start, int32_t& length) const {
    return rangeOf(1, text, start, length);
  }
  // The same for a value that needs no decoding (storage 2, a range of
  // its text or the whole text).
  bool valueRange(StringRep16*& text, int32_t& start, int32_t& length) const {
    return rangeOf(2, text, start, length);
  }
  void setName(StringRep16* name, bool clearRange);
  void setValue(StringRep16* value, bool clearRange);
  bool getPrefix(StringRep16*& out);
  bool getLocalName(StringRep16*& out);
  // The cached namespace, or the prefix resolved (empty when unbound) and
  // cached; false when the node has no name.
  bool getNamespaceURI(StringRep16*& out);
  // `out` is left as it was when no declaration matches.
  void getNamespaceForPrefix(StringRep16* prefix, StringRep16*& out);
  StringRep16* getPrefixForNamespace(StringRep16* uri);

  bool hasChildNodes() const { return m_count != 0 && m_children; }
  // Refused (nothing happens) when the child is this node or an ancestor.
  void appendChild(XMLNode* child);
  void insertBefore(XMLNode* child, XMLNode* before);
  void removeChild(XMLNode* child);
  void removeAllChildren();
  XMLNode* cloneNode(bool deep);
  // Whether `node` is this node or one of its ancestors.
  bool isSelfOrAncestor(const XMLNode* node) const;

  ScriptObject* getAttributes();
  ScriptObject* attributes() const { return m_attributes; }
  void setAttributesFrom(ScriptObject* object);
  void setAttributesFromToken(const XMLToken16& token);
  ScriptObject* getChildNodes();

  // Appends the node's text form (its children's after it).
  static void serialise(XMLNode* node, WideTextBuffer& buffer);

 protected:
  friend class XMLDoc;
  // The child at the end, without the cycle test (the parse's new nodes).
  void appendNew(XMLNode* child);
  void linkSiblings(uint32_t index);
  void refreshChildNodes();
  void setChildren(XMLNode** children, uint32_t count, uint32_t capacity);
  void clearCaches();
  bool rangeOf(uint8_t storage, StringRep16*& text, int32_t& start, int32_t& length) const;
  // A new string of the units with their entities decoded.
  StringRep16* decodedText(const char16_t* units, int32_t length);
  gc::GC* gc() const { return gc::GC::gcOf(this); }
  template <class T>
  void store(T*& slot, T* value) {
    gc::writeBarrier(&slot, value);
  }
  void storeCounted(ScriptObject*& slot, ScriptObject* value);

  XMLNode* m_nextSibling = nullptr;
  XMLNode* m_previousSibling = nullptr;
  XMLNode* m_parentNode = nullptr;
  XMLNode* m_firstChild = nullptr;
  ScriptObject* m_attributes = nullptr;  // counted
  StringRep16* m_text = nullptr;
  int32_t m_start = 0;
  int32_t m_length = 0;
  uint8_t m_storage = 0;  // 0 nothing, 1 name, 2 value, 3 value with entities
  uint8_t m_nodeType = 0;
  StringRep16* m_prefix = nullptr;
  StringRep16* m_localName = nullptr;
  StringRep16* m_namespaceURI = nullptr;
  ScriptObject* m_childNodes = nullptr;    // counted
  ScriptObject* m_scriptObject = nullptr;  // counted
  XMLNode** m_children = nullptr;          // collected array
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
  XMLHost* m_host = nullptr;
};

class XMLDoc : public XMLNode {
 public:
  // Parses a non-empty text.
  XMLDoc(StringRep16* text, XMLHost* host, ScriptObject* scriptObject);

  // Replaces the content by the parse of the text; the result in status.
  void parse(StringRep16* text);
  XMLNode* createElement(int32_t start, int32_t length, StringRep16* text);
  XMLNode* createTextNode(int32_t start, int32_t length, StringRep16* text);

  bool ignoreWhite();
  void setIgnoreWhite(bool ignore) { m_ignoreWhiteMode = ignore ? 0 : 1; }
  StringRep16* contentType();
  void setContentType(StringRep16* type);
  StringRep16* xmlDecl() const { return m_xmlDecl; }
  StringRep16* docTypeDecl() const { return m_docTypeDecl; }
  void setXmlDecl(StringRep16* text) { store(m_xmlDecl, text); }
  void setDocTypeDecl(StringRep16* text) { store(m_docTypeDecl, text); }
  // -1 never set, else 0 or 1.
  int8_t loaded() const { return m_loaded; }
  void setLoaded(bool loaded) { m_loaded = loaded ? 1 : 0; }
  int32_t status() const { return m_status; }
  void setStatus(int32_t status) { m_status = status; }

  static void serialise(XMLDoc* doc, WideTextBuffer& buffer);

 private:
  // Whether the open element's name begins with the end tag's name.
  bool endTagMatches(XMLNode* open, const XMLToken16& token, const char16_t* source);
  void mapId(XMLNode* element, const ScriptAtom& idName, const ScriptAtom& idMapName);

  int32_t m_ignoreWhiteMode = 2;  // 0 ignore, 1 keep, 2 ask the prototype
  int32_t m_contentTypeMode = 1;  // 0 contentType, 1 the default or the prototype
  StringRep16* m_contentType = nullptr;
  StringRep16* m_xmlDecl = nullptr;
  StringRep16* m_docTypeDecl = nullptr;
  int32_t m_status = 0;
  int8_t m_loaded = -1;
  // Counts parses, so a parse that a script restarted (an id's setter)
  // stops.
  uint32_t m_parseGeneration = 0;
};

// The node of a value that is a node or document object (read through a
// bound variable), null otherwise; the document only for kind 10.
XMLNode* nodeFromScriptValue(const ScriptAtom& value);
XMLDoc* docFromScriptValue(const ScriptAtom& value);

// The entity name of a character escaped in XML text, or null.
const char16_t* xmlEntityName(char16_t ch);
// Replaces the string in the cell by its escaped form for the version; the
// cell is untouched when nothing needs escaping.
void escapeXMLText(ClassicPlayerServices& player, int32_t version, StringRep16*& cell);

}  // namespace classic
