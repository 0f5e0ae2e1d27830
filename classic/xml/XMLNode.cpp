// The classic XML tree (see the header): nodes, their names and values over
// ranges of the source, the tree edits, namespaces, the document's parse and
// settings.
#include "classic/xml/XMLNode.h"

#include <cstring>
#include <string>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "classic/values/StringRep16.h"
#include "player/util/XMLTokenizer.h"
#include "classic/xml/XMLWalk.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic {

namespace {

// Arrays of more slots end in the collector's too-large abort.
constexpr uint64_t kMaxChildSlots = uint64_t(1) << 30;

XMLNode** newChildArray(gc::GC* gc, uint64_t slots) {
  // Replacing an oversized count with the 32-bit maximum makes the request one the collector
  // refuses, so a caller never gets an array shorter than the slots it will write.
  if (slots > kMaxChildSlots) slots = 0xFFFFFFFFu;  // the too-large abort
  return static_cast<XMLNode**>(
      gc->alloc(size_t(slots) * sizeof(XMLNode*), gc::kGCContainsPointers | gc::kGCZero));
}

// The barrier takes the array's start as well as the slot, because the array is the collected
// block that holds the pointer. A plain assignment would leave the collector unaware of the new
// reference.
void storeChild(gc::GC* gc, XMLNode** array, uint32_t index, XMLNode* node) {
  gc::GC::writeBarrier(gc, array, &array[index], node);
}

// Placeholders only mark where a declaration stood among the children. Links, script objects and
// childNodes each treat them apart, so a change here affects all three.
bool isPlaceholder(const XMLNode* node) {
  return node->nodeType() == kXMLDeclarationNode || node->nodeType() == kXMLDocTypeNode;
}

// A null object gives the atom as default-constructed, which lets refreshChildNodes push an entry
// for a child that has no object.
ScriptAtom objectAtom(ScriptObject* object, ClassicPlayerServices& services) {
  ScriptAtom atom;
  if (object) ScriptAtom::initObject(atom, object, services);
  return atom;
}

// An attribute name of the form "xmlns:prefix": the prefix starts at 6.
bool declaresPrefix(StringRep16* name) { return name->length() > 6 && name->buffer()[5] == u':'; }

}  // namespace

// --- construction ---

XMLNode::XMLNode(uint8_t type, int32_t start, int32_t length, StringRep16* text, XMLHost* host,
                 ScriptObject* scriptObject)
    : m_start(start),
      m_length(length),
      m_storage(type == kXMLElementNode ? 1 : 2),
      m_nodeType(type),
      m_host(host) {
  // Passing false keeps the range set by the initialisers, so the text can be the whole source and
  // the node just a slice of it. With a null text the node has a storage kind but no name or value
  // to read.
  if (text) {
    if (type == kXMLElementNode) setName(text, false);
    else setValue(text, false);
  }
  if (scriptObject) storeCounted(m_scriptObject, scriptObject);
}

XMLNode::XMLNode(XMLNode& source)
    : m_start(source.m_start),
      m_length(source.m_length),
      m_storage(source.m_storage),
      m_nodeType(source.m_nodeType),
      m_host(source.m_host) {
  StringRep16* text = source.m_text;
  // A start of 0 means the whole text, so such a node's string is copied. With a real range the
  // source string is shared, and a pending value (storage 3) is later decoded by each node for
  // itself without changing the other.
  if (text && !(m_start != 0 && m_length != 0)) {
    ClassicPlayerServices& services = m_host->xmlServices();
    text = newStringRep16FromWide(services, text->buffer(), text->length(), m_host->xmlVersion());
  }
  store(m_text, text);
}

XMLNode::~XMLNode() {
  // These three slots hold reference counts and must be given back here. The other pointers are
  // written through the plain barrier and are left to the collector.
  gc::releaseRCPointer(&m_attributes);
  gc::releaseRCPointer(&m_childNodes);
  gc::releaseRCPointer(&m_scriptObject);
}

void XMLNode::storeCounted(ScriptObject*& slot, ScriptObject* value) { gc::writeBarrierRC(&slot, value); }

ScriptObject* XMLNode::getScriptObject(bool create) {
  if (m_scriptObject || !create) return m_scriptObject;
  // This test comes after the one for an existing object, so a placeholder that already has an
  // object still returns it in any version.
  if (isPlaceholder(this) && m_host->xmlVersion() != 5) return nullptr;
  // When the host can make no object the slot stays null, and a later call tries again.
  if (ScriptObject* object = m_host->newNodeObject(this)) storeCounted(m_scriptObject, object);
  return m_scriptObject;
}

// --- names and values ---

bool XMLNode::getName(StringRep16*& out) {
  // The range is read by one convention throughout: start 0 is the whole text whatever the length,
  // a later start with length 0 is an empty name, and anything else is a slice. For "<item>" the
  // range is start 1, length 4, giving "item". This is why a range that really begins at 0 cannot
  // be stored as one.
  if (m_storage != 1 || !m_text) return false;
  if (m_start == 0) {
    out = m_text;
  } else if (m_length == 0) {
    out = m_host->xmlServices().emptyString();
  } else if (m_start > 0 && m_length > 0 && int64_t(m_start) + m_length <= m_text->length()) {
    out = m_text->substring(m_host->xmlServices(), m_start, int64_t(m_start) + m_length);
  }
  return true;
}

// Decoding rewrites the units in place, so it works on a private copy; the units passed in belong
// to a string that other nodes also refer to. The tokenizer here supplies only the version and
// code page settings, and no tokens are read from it.
StringRep16* XMLNode::decodedText(const char16_t* units, int32_t length) {
  auto* copy = static_cast<char16_t*>(gc::systemNew((size_t(length) + 1) * sizeof(char16_t)));
  std::memcpy(copy, units, size_t(length) * sizeof(char16_t));
  // The terminator fills the extra unit allocated above. It is needed because the length changes
  // in decoding: "a&lt;b" has 6 units and becomes "a<b" with 3, so the new string is measured up
  // to the terminator.
  copy[length] = 0;
  const int32_t version = m_host->xmlVersion();
  XMLTokenizer16 decoder;
  decoder.init(copy, length, version, m_host->xmlUseCodePage(), false);
  decoder.decodeEntities(copy);
  StringRep16* decoded = newStringRep16FromWide(m_host->xmlServices(), copy, -1, version);
  gc::systemDelete(copy);
  return decoded;
}

// The outputs are written before the range is checked, so a caller must not use them when the
// result is false. The sum is taken in 64 bits so that a large start plus length cannot wrap and
// pass the test.
bool XMLNode::rangeOf(uint8_t storage, StringRep16*& text, int32_t& start, int32_t& length) const {
  if (m_storage != storage || !m_text) return false;
  text = m_text;
  start = m_start;
  length = m_start == 0 ? int32_t(m_text->length()) : m_length;
  return m_start >= 0 && length >= 0 && int64_t(start) + length <= m_text->length();
}

bool XMLNode::getValue(StringRep16*& out) {
  if ((m_storage != 2 && m_storage != 3) || !m_text) return false;
  ClassicPlayerServices& services = m_host->xmlServices();
  // A zero length has two meanings: with start 0 the node owns its whole text, and with a later
  // start the value is an empty slice of the source.
  if (m_length == 0) {
    out = m_start == 0 ? m_text : services.emptyString();
    return true;
  }
  if (m_start == 0) {
    out = m_text;
    return true;
  }
  // A range that does not fit still reports success and leaves the output alone, so callers should
  // set it to a usable string first.
  if (m_start < 0 || m_length < 0 || int64_t(m_start) + m_length > m_text->length()) return true;
  if (m_storage == 2) {
    out = m_text->substring(services, m_start, int64_t(m_start) + m_length);
    return true;
  }
  // Decoded once; the node owns the result from here on.
  StringRep16* decoded = decodedText(m_text->buffer() + m_start, m_length);
  // This makes the storage 2 with a zero range, so the next read returns the string directly and
  // the entities are not decoded a second time. The node also stops holding the source string.
  setValue(decoded, true);
  out = decoded;
  return true;
}

// Null means not computed yet, while an empty string is a computed result. The three getters rely
// on that difference to know when to work out their value.
void XMLNode::clearCaches() {
  store(m_prefix, static_cast<StringRep16*>(nullptr));
  store(m_localName, static_cast<StringRep16*>(nullptr));
  store(m_namespaceURI, static_cast<StringRep16*>(nullptr));
}

// Pass true when the text is the name itself, and false when the node's range already points into
// the text. The caches go first because all three are derived from the name.
void XMLNode::setName(StringRep16* name, bool clearRange) {
  clearCaches();
  store(m_text, name);
  m_storage = 1;
  if (clearRange) m_start = m_length = 0;
}

void XMLNode::setValue(StringRep16* value, bool clearRange) {
  store(m_text, value);
  // This also ends a pending decode, so storage 3 has to be set after the value, as the parse
  // does.
  m_storage = 2;
  if (clearRange) m_start = m_length = 0;
}

bool XMLNode::getPrefix(StringRep16*& out) {
  if (!m_prefix) {
    ClassicPlayerServices& services = m_host->xmlServices();
    // The name is preset because getName can succeed without writing it; a range that does not fit
    // then gives an empty prefix.
    StringRep16* name = services.emptyString();
    if (!getName(name)) return false;
    const int64_t colon = name->length() ? name->findSeparator(u':', 0) : -1;
    store(m_prefix, colon < 0 ? services.emptyString() : name->substring(services, 0, colon));
  }
  out = m_prefix;
  return true;
}

bool XMLNode::getLocalName(StringRep16*& out) {
  if (!m_localName) {
    StringRep16* name = m_host->xmlServices().emptyString();
    if (!getName(name)) return false;
    const int64_t colon = name->length() ? name->findSeparator(u':', 0) : -1;
    // For "svg:rect" the colon is at 3, so the prefix is units 0 to 3 and the local name starts at
    // 4. A name with no colon is its own local name and has an empty prefix.
    store(m_localName, colon < 0 ? name : name->substring(m_host->xmlServices(), colon + 1, -1));
  }
  out = m_localName;
  return true;
}

bool XMLNode::getNamespaceURI(StringRep16*& out) {
  if (!m_namespaceURI) {
    StringRep16* prefix = nullptr;
    if (!getPrefix(prefix)) return false;
    // An unbound prefix leaves this empty string untouched, and it is cached like any other
    // result, so the walk up the tree is not repeated until the caches are cleared.
    StringRep16* uri = m_host->xmlServices().emptyString();
    getNamespaceForPrefix(prefix, uri);
    store(m_namespaceURI, uri);
  }
  out = m_namespaceURI;
  return true;
}

void XMLNode::getNamespaceForPrefix(StringRep16* prefix, StringRep16*& out) {
  // The walk starts at the node itself and stops at the first match, so an inner declaration hides
  // an outer one for the same prefix.
  for (XMLNode* node = this; node; node = node->m_parentNode) {
    if (!node->m_attributes) continue;
    // Converting a value to a string may run script, so the loop works from this list and not from
    // the live attributes object.
    AttributeSnapshot attributes(node->m_attributes, true);
    for (size_t i = 0; i < attributes.count(); ++i) {
      StringRep16* name = attributes.name(i);
      if (!name->startsWithText("xmlns")) continue;
      // "xmlns:svg" is compared from unit 6 with the prefix "svg". A name that starts with "xmlns"
      // but declares no prefix is matched by the empty prefix.
      const bool matches =
          declaresPrefix(name) ? name->substringEquals(6, -1, prefix) : prefix->length() == 0;
      if (matches) {
        out = m_host->xmlToString(attributes.value(i));
        return;
      }
    }
  }
}

// Null means that no declaration has this URI, while an empty string means it is bound as the
// default namespace, so callers must tell the two apart.
StringRep16* XMLNode::getPrefixForNamespace(StringRep16* uri) {
  for (XMLNode* node = this; node; node = node->m_parentNode) {
    if (!node->m_attributes) continue;
    AttributeSnapshot attributes(node->m_attributes, true);
    for (size_t i = 0; i < attributes.count(); ++i) {
      StringRep16* name = attributes.name(i);
      if (!name->startsWithText("xmlns") ||
          !StringRep16::equals(m_host->xmlToString(attributes.value(i)), uri))
        continue;
      ClassicPlayerServices& services = m_host->xmlServices();
      return declaresPrefix(name) ? name->substring(services, 6, -1) : services.emptyString();
    }
  }
  return nullptr;
}

// --- the tree ---

XMLNode* XMLNode::lastChild() const {
  // The sibling links are followed, not the array, so in version 5 a trailing placeholder is not
  // returned. The cost grows with the number of children.
  XMLNode* last = nullptr;
  for (XMLNode* n = m_firstChild; n; n = n->m_nextSibling) last = n;
  return last;
}

bool XMLNode::isSelfOrAncestor(const XMLNode* node) const {
  for (const XMLNode* p = this; p; p = p->m_parentNode)
    if (p == node) return true;
  return false;
}

void XMLNode::setChildren(XMLNode** children, uint32_t count, uint32_t capacity) {
  // The old array is dropped without being freed; the collector reclaims it. The sibling links are
  // not touched, so each caller has to bring them into line itself.
  store(m_children, children);
  m_count = count;
  m_capacity = capacity;
}

// The child must already be in the array and counted, since its neighbours are found by position.
// In version 5, with children a, a doctype placeholder and b, linking b passes over the
// placeholder and joins it to a.
void XMLNode::linkSiblings(uint32_t index) {
  XMLNode* child = m_children[index];
  // Version 5 leaves the declaration placeholders out of the links.
  const bool skipPlaceholders = m_host->xmlVersion() == 5;
  if (skipPlaceholders && isPlaceholder(child)) return;
  XMLNode* left = nullptr;
  for (uint32_t i = index; i > 0 && !left; --i) {
    XMLNode* n = m_children[i - 1];
    if (!skipPlaceholders || !isPlaceholder(n)) left = n;
    if (!skipPlaceholders) break;
  }
  XMLNode* right = nullptr;
  for (uint32_t i = index + 1; i < m_count && !right; ++i) {
    XMLNode* n = m_children[i];
    if (!skipPlaceholders || !isPlaceholder(n)) right = n;
    if (!skipPlaceholders) break;
  }
  child->store(child->m_previousSibling, left);
  // A child with nothing linked before it becomes firstChild, even when version-5 placeholders
  // stand ahead of it in the array.
  if (left) left->store(left->m_nextSibling, child);
  else store(m_firstChild, child);
  child->store(child->m_nextSibling, right);
  if (right) right->store(right->m_previousSibling, child);
}

void XMLNode::appendNew(XMLNode* child) {
  if (m_count == m_capacity) {
    // Growth is by half, so capacities run 8, 12, 18, 27. Insertion and removal leave an array
    // with no spare room, so the next append after them reallocates: 3 slots become 8, and 5
    // become 7.
    const uint64_t capacity = m_capacity < 4 ? 8 : uint64_t(m_capacity) + m_capacity / 2;
    XMLNode** grown = newChildArray(gc(), capacity);
    for (uint32_t i = 0; i < m_count; ++i) storeChild(gc(), grown, i, m_children[i]);
    setChildren(grown, m_count, uint32_t(capacity));
  }
  storeChild(gc(), m_children, m_count, child);
  child->store(child->m_parentNode, this);
  // The count is raised before linking because linkSiblings bounds its search to the right by it.
  // The childNodes refresh comes last, when array, parent and links agree.
  ++m_count;
  linkSiblings(m_count - 1);
  refreshChildNodes();
}

void XMLNode::appendChild(XMLNode* child) {
  // A node under itself or its descendant would make the tree a cycle.
  if (!child || isSelfOrAncestor(child)) return;
  // A node that is already a child here keeps its place; it is not moved to the end.
  if (child->m_parentNode == this) return;
  if (child->m_parentNode) child->m_parentNode->removeChild(child);
  appendNew(child);
}

void XMLNode::insertBefore(XMLNode* child, XMLNode* before) {
  if (!before) {
    appendChild(child);
    return;
  }
  if (!child || before->m_parentNode != this || child->m_parentNode == this || isSelfOrAncestor(child))
    return;
  // The child leaves its old parent before it joins this one, which keeps it in one children array
  // at a time. That parent is a different node, so this node's array is not changed by the
  // removal.
  if (child->m_parentNode) child->m_parentNode->removeChild(child);
  uint32_t at = 0;
  while (at < m_count && m_children[at] != before) ++at;
  if (at == m_count) return;
  const uint32_t count = m_count + 1;
  XMLNode** children = newChildArray(gc(), count);
  // The second index runs one ahead once the new child is placed. Inserting x before b in a, b, c
  // has the position 1 and gives a, x, b, c.
  for (uint32_t i = 0, j = 0; i < m_count; ++i, ++j) {
    if (i == at) storeChild(gc(), children, j++, child);
    storeChild(gc(), children, j, m_children[i]);
  }
  child->store(child->m_parentNode, this);
  setChildren(children, count, count);
  // Linking reads the node's current array, so the new one has to be installed first.
  linkSiblings(at);
  refreshChildNodes();
}

void XMLNode::removeChild(XMLNode* child) {
  if (!child || child->m_parentNode != this) return;
  uint32_t at = 0;
  while (at < m_count && m_children[at] != child) ++at;
  if (at == m_count) return;
  if (m_count == 1) {
    setChildren(nullptr, 0, 0);
    store(m_firstChild, static_cast<XMLNode*>(nullptr));
  } else {
    const uint32_t count = m_count - 1;
    XMLNode** children = newChildArray(gc(), count);
    for (uint32_t i = 0, j = 0; i < m_count; ++i)
      if (i != at) storeChild(gc(), children, j++, m_children[i]);
    // Both neighbours are read now, because the child's own links are cleared at the end and are
    // needed to join the two sides.
    XMLNode* previous = child->m_previousSibling;
    XMLNode* next = child->m_nextSibling;
    // A version-5 placeholder has no links: firstChild moves only when it
    // is the child removed.
    if (previous) previous->store(previous->m_nextSibling, next);
    else if (m_firstChild == child) store(m_firstChild, next);
    if (next) next->store(next->m_previousSibling, previous);
    setChildren(children, count, count);
  }
  child->store(child->m_previousSibling, static_cast<XMLNode*>(nullptr));
  child->store(child->m_nextSibling, static_cast<XMLNode*>(nullptr));
  // With its links and parent cleared, the child can be appended elsewhere as a fresh node; a
  // left-over parent would make appendChild try to remove it again.
  child->store(child->m_parentNode, static_cast<XMLNode*>(nullptr));
  refreshChildNodes();
}

void XMLNode::removeAllChildren() {
  for (uint32_t i = 0; i < m_count; ++i) {
    XMLNode* child = m_children[i];
    // Script may still hold a child after the tree lets it go, so each one is detached and not
    // left naming a parent that no longer lists it.
    child->store(child->m_previousSibling, static_cast<XMLNode*>(nullptr));
    child->store(child->m_nextSibling, static_cast<XMLNode*>(nullptr));
    child->store(child->m_parentNode, static_cast<XMLNode*>(nullptr));
  }
  setChildren(nullptr, 0, 0);
  store(m_firstChild, static_cast<XMLNode*>(nullptr));
  refreshChildNodes();
}

XMLNode* XMLNode::cloneNode(bool deep) {
  // The copy is a plain XMLNode even when the source is a document, and it has no parent, links or
  // script object.
  auto* root = new (gc()) XMLNode(*this);
  root->setAttributesFrom(m_attributes);
  if (!deep) return root;
  // Pairs of (source, clone) whose children are still to be copied.
  NodeWalkStack pending(gc(), 2);
  pending.push(this, root);
  while (!pending.empty()) {
    auto* source = static_cast<XMLNode*>(pending.top(0));
    auto* clone = static_cast<XMLNode*>(pending.top(1));
    pending.pop();
    for (uint32_t i = 0; i < source->m_count; ++i) {
      XMLNode* child = source->m_children[i];
      auto* copy = new (gc()) XMLNode(*child);
      copy->setAttributesFrom(child->m_attributes);
      // Each copy joins its parent before its own children are copied. The stack takes the last
      // child's subtree first, but every child list is filled in source order, so the order of the
      // clone is right.
      clone->appendNew(copy);
      pending.push(child, copy);
    }
  }
  return root;
}

ScriptObject* XMLNode::getAttributes() {
  // The object is made on first use. Code that only wants to look reads m_attributes directly,
  // where null means no attributes.
  if (!m_attributes) storeCounted(m_attributes, m_host->newPlainObject());
  return m_attributes;
}

void XMLNode::setAttributesFrom(ScriptObject* object) {
  // Held: the object may be the node's own attributes.
  if (object) gc::rcIncrement(object);
  // Emptying the slot makes getAttributes build a new object, so the node does not share the one
  // passed in. If that was the node's own, the hold above keeps it alive until its entries are
  // copied.
  storeCounted(m_attributes, nullptr);
  if (object) {
    ScriptObject* attributes = getAttributes();
    ScriptPropertyIterator it;
    it.init(object, false);
    while (ScriptProperty* record = it.next()) {
      ScriptAtom name;
      record->nameAtom(name);
      attributes->setVariable(name, record->value, 0);
    }
    gc::rcDecrement(object);
  }
}

void XMLNode::setAttributesFromToken(const XMLToken16& token) {
  // A tag without attributes leaves the slot null, since the object is made only inside the loop.
  storeCounted(m_attributes, nullptr);
  ClassicPlayerServices& services = m_host->xmlServices();
  const int32_t version = m_host->xmlVersion();
  // The list holds the tag's last attribute first, so the first of a
  // repeated name is stored last and wins.
  for (const XMLTokenAttribute16* a = token.attributes; a; a = a->next) {
    ScriptAtom name;
    services.internStringRep16(name, newStringRep16FromWide(services, a->name, -1, version));
    ScriptAtom value;
    ScriptAtom::initString(value, newStringRep16FromWide(services, a->value, -1, version));
    getAttributes()->setVariable(name, value, 0);
  }
}

ScriptObject* XMLNode::getChildNodes() {
  if (!m_childNodes) {
    // The array is stored before it is filled because refreshChildNodes returns at once while the
    // slot is null.
    storeCounted(m_childNodes, m_host->newArray());
    refreshChildNodes();
  }
  return m_childNodes;
}

void XMLNode::refreshChildNodes() {
  ScriptObject* array = m_childNodes;
  if (!array) return;
  ClassicPlayerServices& services = m_host->xmlServices();
  // The same array is emptied and refilled after each edit, so a script that kept it sees the
  // current children. Once it exists, every edit costs a pass over all the children.
  array->setLength(0, false);
  for (uint32_t i = 0; i < m_count; ++i) {
    XMLNode* child = m_children[i];
    // Placeholders are tested here because getScriptObject would make an object for one in version
    // 5. The entry pushed in its place keeps the array's indices equal to those of m_children.
    ScriptObject* object = isPlaceholder(child) ? nullptr : child->getScriptObject(true);
    array->pushValue(objectAtom(object, services), 0);
  }
}

// --- the document ---

XMLDoc::XMLDoc(StringRep16* text, XMLHost* host, ScriptObject* scriptObject)
    : XMLNode(kXMLElementNode, 0, 0, nullptr, host, scriptObject) {
  // An empty text is not parsed, so the status stays 0.
  if (text && text->length()) parse(text);
}

XMLNode* XMLDoc::createElement(int32_t start, int32_t length, StringRep16* text) {
  // The node is not in the tree until it is appended. With start and length 0 the whole text is
  // its name.
  return new (gc()) XMLNode(kXMLElementNode, start, length, text, m_host, nullptr);
}

XMLNode* XMLDoc::createTextNode(int32_t start, int32_t length, StringRep16* text) {
  return new (gc()) XMLNode(kXMLTextNode, start, length, text, m_host, nullptr);
}

bool XMLDoc::endTagMatches(XMLNode* open, const XMLToken16& token, const char16_t* source) {
  // The document has storage 0 after a parse starts, so an end tag with no open element fails
  // here.
  if (!open || open->m_storage != 1 || !open->m_text) return false;
  // An end tag's range includes the slash: "/item" has length 5, so 4 units are compared, starting
  // one past the token's start.
  const int64_t n = int64_t(token.length) - 1;
  StringRep16* name = open->m_text;
  // A renamed node compares its own text; never past its end.
  if (n < 0 || open->m_start < 0 || open->m_start + n > name->length()) return false;
  return std::memcmp(name->buffer() + open->m_start, source + token.start + 1,
                     size_t(n) * sizeof(char16_t)) == 0;
}

void XMLDoc::mapId(XMLNode* element, const ScriptAtom& idName, const ScriptAtom& idMapName) {
  ClassicPlayerServices& services = m_host->xmlServices();
  ScriptObject* attributes = element->m_attributes;
  ScriptProperty* id = attributes ? attributes->findVariable(idName) : nullptr;
  // Only a non-empty string id is mapped; otherwise no script objects are made for the element.
  if (!id || !isStringKind(id->value)) return;
  StringRep16* value = m_host->xmlToString(id->value);
  if (!value->length()) return;
  ScriptObject* docObject = getScriptObject(true);
  ScriptObject* elementObject = element->getScriptObject(true);
  if (!docObject || !elementObject) return;
  ScriptAtom name;
  services.internStringRep16(name, value);
  const ScriptAtom elementAtom = objectAtom(elementObject, services);
  // Below version 8 the element becomes a property of the document object named by its id; from 8
  // on it goes into the idMap object, which the first id creates if none is there.
  if (m_host->xmlVersion() < 8) {
    docObject->setVariable(name, elementAtom, 0);
    return;
  }
  ScriptProperty* record = docObject->findVariable(idMapName);
  ScriptObject* map = record ? objectOfAtom(record->value) : nullptr;
  if (!map) {
    map = m_host->newPlainObject();
    if (!map) return;
    docObject->setVariable(idMapName, objectAtom(map, services), 0);
  }
  map->setVariable(name, elementAtom, 0);
}

void XMLDoc::parse(StringRep16* text) {
  ClassicPlayerServices& services = m_host->xmlServices();
  const int32_t version = m_host->xmlVersion();
  // The number is kept locally so this run can tell, after script has run, whether a newer parse
  // has taken over the document.
  const uint32_t generation = ++m_parseGeneration;
  ScriptAtom idName;
  services.internStringRep16(idName, newStringRep16(services, "id", 8));
  ScriptAtom idMapName;
  services.internStringRep16(idMapName, newStringRep16(services, "idMap", 8));

  // A document inside another tree leaves it, so no parent keeps a child
  // that no longer names it.
  if (m_parentNode) m_parentNode->removeChild(this);
  m_nodeType = kXMLElementNode;
  store(m_docTypeDecl, static_cast<StringRep16*>(nullptr));
  store(m_xmlDecl, static_cast<StringRep16*>(nullptr));
  removeAllChildren();
  storeCounted(m_attributes, nullptr);
  clearCaches();
  if (!text) text = services.emptyString();
  // The whole source is held as the document's text, and storage 0 keeps it from being read as a
  // name or a value.
  store(m_text, text);
  m_storage = 0;
  m_start = m_length = 0;

  const char16_t* source = text->buffer();
  XMLTokenizer16 tokenizer;
  tokenizer.init(source, text->length(), version, m_host->xmlUseCodePage(), ignoreWhite());
  XMLToken16 token;
  // This is the innermost open element, and the document itself while none is open.
  XMLNode* parent = this;
  int32_t status = kXMLOk;
  for (;;) {
    status = tokenizer.nextToken(token);
    m_status = status;
    if (status != kXMLOk) break;
    if (token.kind == kXMLDeclaration || token.kind == kXMLDocType) {
      StringRep16* declaration = text->substring(services, token.start, int64_t(token.start) + token.length);
      if (token.kind == kXMLDeclaration) {
        StringRep16* joined = m_xmlDecl ? m_xmlDecl : services.emptyString();
        // Several XML declarations are joined in order, while a later doctype replaces the earlier
        // one.
        concatStringRep16(services, joined, declaration);
        store(m_xmlDecl, joined);
      } else {
        store(m_docTypeDecl, declaration);
      }
      // The token kind is used directly as the node type, so the two sets of numbers have to agree
      // for isPlaceholder to recognise the node.
      if (version == 5)
        parent->appendNew(new (gc())
                              XMLNode(uint8_t(token.kind), 0, 0, services.emptyString(), m_host, nullptr));
    } else if (token.kind == kXMLTag && !token.isEndTag) {
      auto* element = new (gc()) XMLNode(kXMLElementNode, token.start, token.length, text, m_host, nullptr);
      element->setAttributesFromToken(token);
      parent->appendNew(element);
      if (!token.empty) parent = element;
      // The element is mapped after it is in the tree and open, so a script run by the id's setter
      // finds it in place. An empty element such as "<a/>" does not become the parent, as no end
      // tag will follow.
      mapId(element, idName, idMapName);
      // An id's setter may have started another parse of this document.
      if (m_parseGeneration != generation) return;
    } else if (token.kind == kXMLTag) {
      // In "<a><b></a>" the tag fits the parent of the open element, so b was not closed (-9). In
      // "<a></c>" it fits neither, so the end tag is unmatched (-10).
      if (!endTagMatches(parent, token, source)) {
        status =
            endTagMatches(parent->m_parentNode, token, source) ? kXMLElementNotClosed : kXMLEndTagUnmatched;
        break;
      }
      parent = parent->m_parentNode ? parent->m_parentNode : this;
    } else {
      auto* node = new (gc()) XMLNode(kXMLTextNode, token.start, token.length, text, m_host, nullptr);
      // The range itself is searched: the tokenizer's flag is not set for
      // every text token.
      const bool entities = token.kind == kXMLText && std::char_traits<char16_t>::find(
                                                          source + token.start, size_t(token.length), u'&');
      if (token.start == 0) {
        // Text at the very start: a range from 0 would read as the whole
        // source, so the node takes its own (decoded) value now.
        node->setValue(
            entities ? node->decodedText(source, token.length) : text->substring(services, 0, token.length),
            true);
      } else if (entities) {
        // The text is only marked here; getValue decodes it on the first read. The mark must
        // follow the constructor, which set storage 2.
        node->m_storage = 3;
      }
      parent->appendNew(node);
    }
  }
  // Reaching the end of the text is success unless an element is still open. After an error the
  // nodes built so far stay in the tree.
  if (status == kXMLEnd) status = kXMLOk;
  if (status == kXMLOk && parent != this) status = kXMLElementNotClosed;
  m_status = status;
}

bool XMLDoc::ignoreWhite() {
  // An explicit setting wins, with mode 0 giving true and mode 1 false. In mode 2 the prototype's
  // property decides, and a missing or undefined one keeps white space.
  if (m_ignoreWhiteMode != 2) return m_ignoreWhiteMode == 0;
  ScriptObject* prototype = m_scriptObject ? m_scriptObject->getPrototype() : nullptr;
  ScriptProperty* record = prototype ? prototype->findVariableNamed("ignoreWhite") : nullptr;
  if (!record || record->value.kind() == kAtomUndefined) return false;
  return m_host->xmlToBoolean(record->value);
}

StringRep16* XMLDoc::contentType() {
  // A null type set by the caller falls through to the prototype and then to the default. The
  // prototype is consulted only above version 5, and its value is converted again on each call.
  if (m_contentTypeMode == 0 && m_contentType) return m_contentType;
  ClassicPlayerServices& services = m_host->xmlServices();
  const int32_t version = m_host->xmlVersion();
  ScriptObject* prototype = m_scriptObject ? m_scriptObject->getPrototype() : nullptr;
  ScriptProperty* record = version > 5 && prototype ? prototype->findVariableNamed("contentType") : nullptr;
  if (record && record->value.kind() != kAtomUndefined) return m_host->xmlToString(record->value);
  return newStringRep16(services, "application/x-www-form-urlencoded", version);
}

void XMLDoc::setContentType(StringRep16* type) {
  m_contentTypeMode = 0;
  store(m_contentType, type);
}

// --- script values ---

XMLNode* nodeFromScriptValue(const ScriptAtom& value) {
  ScriptObject* object = objectOfAtom(value);
  // Both kinds are accepted because a document is also a node.
  if (!object || (object->kind() != kXMLDocObjectKind && object->kind() != kXMLNodeObjectKind))
    return nullptr;
  return static_cast<XMLNode*>(object->nativeData());
}

XMLDoc* docFromScriptValue(const ScriptAtom& value) {
  ScriptObject* object = objectOfAtom(value);
  // A plain node must be refused here: the cast to XMLDoc would read document fields that it does
  // not have.
  if (!object || object->kind() != kXMLDocObjectKind) return nullptr;
  return static_cast<XMLDoc*>(object->nativeData());
}

}  // namespace classic
