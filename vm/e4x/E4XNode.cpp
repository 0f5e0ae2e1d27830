// The E4X node tree: node storage, naming, prefix resolution, the tag step
// of the parser, namespace declaration, insertion and replacement, deep
// copy, deep equality, the in-scope walk and disposal.
//
// Invariant: the recursive walks (copy, equality) check the native stack
// before each level, so a deep tree raises error 1023 instead of
// overflowing; every other walk is a loop.
#include "vm/e4x/E4XNode.h"

#include <cstring>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace {

// The low bit tells a tagged NodeNameRecord from a plain String pointer in a name word, since the
// address of an aligned object leaves it clear. Test the bit before casting the word, and mask it
// off before using the record.
constexpr uintptr_t kRecordBit = 1;

bool isEmptyUri(const Namespace* ns) { return ns->uri() == nullptr || ns->uri()->length() == 0; }

bool isNonEmptyStringAtom(Atom atom) {
  return atomIsString(atom) && static_cast<String*>(atomPtr(atom))->length() != 0;
}

// Prefix atoms are interned strings or undefined; equal text counts as the
// same prefix as well, should one reach here uninterned.
Namespace* declarationAt(const AtomList& list, uint32_t i) {
  // The cast is unchecked, so a list handed to this helper must hold nothing but namespace atoms.
  return static_cast<Namespace*>(atomPtr(list[i]));
}

void appendAtom(AtomList& list, Atom atom) { list.atomListAppend(atom); }

// The index of the name's first ':', or -1, read on the string's own units
// (every element and attribute name of a parse is asked).
int32_t colonIndex(const String* name) {
  const int32_t length = name->length();
  // Most names are short: a loop costs less than the library call.
  constexpr int32_t kShortName = 16;
  if (name->is8Bit() && length < kShortName) {
    const uint8_t* units = name->chars8();
    for (int32_t i = 0; i < length; ++i)
      if (units[i] == ':') return i;
    return -1;
  }
  // From 16 units on, an 8-bit name goes to memchr; a 16-bit name of any length takes the plain
  // loop below.
  if (name->is8Bit()) {
    const uint8_t* units = name->chars8();
    const void* found = length ? std::memchr(units, ':', size_t(length)) : nullptr;
    return found ? int32_t(static_cast<const uint8_t*>(found) - units) : -1;
  }
  const char16_t* units = name->chars16();
  for (int32_t i = 0; i < length; ++i)
    if (units[i] == u':') return i;
  return -1;
}

}  // namespace

// The address of a local stands in for the stack pointer. The stack grows downwards, so an address
// below the core's limit means too little room is left for another level of recursion.
void checkTreeDepth(Toplevel* toplevel) {
  AvmCore* core = toplevel->core();
  char probe;
  if (reinterpret_cast<uintptr_t>(&probe) >= core->stackLimit()) return;
  core->throwStackOverflow(toplevel);
}

// An undefined prefix equals only another undefined one here and differs from the empty string.
// Code that wants both to mean "no prefix" has to handle that itself, as declaredOn and prefixKey
// do.
bool sameNamespacePrefix(Atom a, Atom b) {
  if (a == b) return true;
  return atomIsString(a) && atomIsString(b) &&
         static_cast<String*>(atomPtr(a))->equals(static_cast<String*>(atomPtr(b)));
}

bool sameNamespaceUri(const Namespace* a, const Namespace* b) {
  if (a->uri() == b->uri()) return true;
  return a->uri() && b->uri() && a->uri()->equals(b->uri());
}

// ---- NodeNameRecord ----

NodeNameRecord::NodeNameRecord(String* name, Namespace* ns, ScriptObject* notifier)
    : m_name(nullptr), m_ns(nullptr), m_notifier(nullptr) {
  gc::writeBarrierRCInit(&m_name, name);
  gc::writeBarrierRCInit(&m_ns, ns);
  gc::writeBarrierRCInit(&m_notifier, notifier);
}

// The record holds a count on each of its three fields, so each is given back here; a new counted
// field needs its own release.
NodeNameRecord::~NodeNameRecord() {
  gc::releaseRCPointer(&m_name);
  gc::releaseRCPointer(&m_ns);
  gc::releaseRCPointer(&m_notifier);
}

void NodeNameRecord::setName(String* name, Namespace* ns) {
  gc::writeBarrierRC(&m_name, name);
  gc::writeBarrierRC(&m_ns, ns);
}

void NodeNameRecord::setNotifier(ScriptObject* notifier) { gc::writeBarrierRC(&m_notifier, notifier); }

// ---- E4XNode ----

E4XNode::E4XNode(E4XNode* parent) : m_parent(nullptr) { setParent(parent); }

E4XNode::~E4XNode() {
  m_parent = nullptr;
  // A plain name is counted by this node, so its count is dropped here. A record is not counted:
  // it is left to the collector and releases its own name and namespace when it is finalized.
  if (m_name && !(m_name & kRecordBit)) gc::rcDecrement(reinterpret_cast<String*>(m_name));
  m_name = 0;
}

void E4XNode::setParent(E4XNode* parent) { gc::writeBarrier(&m_parent, parent); }

NodeNameRecord* E4XNode::nameRecord() const {
  return (m_name & kRecordBit) ? reinterpret_cast<NodeNameRecord*>(m_name & ~kRecordBit) : nullptr;
}

String* E4XNode::localName() const {
  if (NodeNameRecord* record = nameRecord()) return record->name();
  return reinterpret_cast<String*>(m_name);
}

Namespace* E4XNode::nodeNamespace(Namespace* publicNS) const {
  // A record can exist without a name, as when a notifier is attached to an unnamed element. Such
  // a node reports no namespace, just as one with a zero name word does.
  if (NodeNameRecord* record = nameRecord()) return record->name() ? record->nodeNamespace() : nullptr;
  return m_name ? publicNS : nullptr;
}

void E4XNode::setNodeName(AvmCore* core, String* name, Namespace* ns) {
  // Interning here is what lets sameQName compare local names by pointer; a name stored uninterned
  // would compare unequal to the same text elsewhere.
  if (name && !name->isInterned()) name = core->internString(name);
  // An existing record is updated in place even when the new name would fit the plain form,
  // because it may also carry a notifier that must survive the renaming.
  if (NodeNameRecord* record = nameRecord()) {
    record->setName(name, ns);
    return;
  }
  uintptr_t word = 0;
  // The cheapest form that loses nothing is chosen: zero for no name and no namespace, the bare
  // string when the namespace is absent or has an empty URI and is public or has an empty prefix,
  // and otherwise a record. The bare form drops the namespace object, and nodeNamespace later
  // answers with its caller's public one.
  if (!name && !ns) {
    word = 0;
  } else if (!ns || (ns->isPublic() && isEmptyUri(ns)) ||
             (ns->prefix() == core->emptyString()->asAtom() && isEmptyUri(ns))) {
    word = reinterpret_cast<uintptr_t>(name);
  } else {
    word =
        reinterpret_cast<uintptr_t>(new (gc::GC::gcOf(this)) NodeNameRecord(name, ns, nullptr)) | kRecordBit;
  }
  replaceNameWord(word);
}

void E4XNode::replaceNameWord(uintptr_t word) {
  const uintptr_t old = m_name;
  // The new string is counted before the old one is released. When both words are the same string,
  // releasing first could take its count down to nothing while it is still in use.
  if (word && !(word & kRecordBit)) gc::rcIncrement(reinterpret_cast<String*>(word));
  gc::writeBarrier(&m_name, reinterpret_cast<void*>(word));
  if (old && !(old & kRecordBit)) gc::rcDecrement(reinterpret_cast<String*>(old));
}

bool E4XNode::getQName(Multiname& out, Namespace* publicNS) const {
  String* name = localName();
  if (!name) return false;
  out = Multiname(nodeNamespace(publicNS), name, kindCode() == kE4XAttribute);
  return true;
}

bool E4XNode::sameQName(const E4XNode* other, Namespace* publicNS) const {
  String* name = localName();
  // Comparing pointers is enough because setNodeName interns names. An unnamed node matches
  // nothing here, not even another unnamed node.
  if (!name || name != other->localName()) return false;
  if ((kindCode() == kE4XAttribute) != (other->kindCode() == kE4XAttribute)) return false;
  const Namespace* a = nodeNamespace(publicNS);
  const Namespace* b = other->nodeNamespace(publicNS);
  if (a == b) return true;
  if (!a || !b) return false;
  // Two distinct namespace objects still match when kind and URI agree; prefixes play no part, so
  // a:x and b:x are the same name if both prefixes are bound to one URI.
  return a->kind() == b->kind() && sameNamespaceUri(a, b);
}

namespace {

// A prefix's text as the scope's key; an atom that is no string (an
// undefined prefix) counts as the empty prefix, as the matching does.
std::u16string prefixKey(Atom prefix) {
  // The text is widened to 16-bit units, so a prefix gives the same key whether its string is
  // stored in 8-bit or 16-bit form.
  std::u16string key;
  if (!atomIsString(prefix)) return key;
  const auto* text = static_cast<const String*>(atomPtr(prefix));
  for (int32_t i = 0; i < text->length(); ++i) key += char16_t(text->unitAt(i));
  return key;
}

// The first of node's declarations bound to the prefix.
Namespace* declaredOn(const E4XNode* node, String* prefix) {
  const uint32_t count = node->declarationCount();
  if (count == 0) return nullptr;  // most elements declare nothing
  // For the empty prefix, a declaration with an undefined prefix matches as well as one with an
  // empty string, which sameNamespacePrefix alone would not accept.
  const bool emptyPrefix = prefix->length() == 0;
  const AtomList* list = node->declarationList();
  for (uint32_t i = 0; i < count; ++i) {
    Namespace* ns = declarationAt(*list, i);
    const bool match = emptyPrefix ? !isNonEmptyStringAtom(ns->prefix())
                                   : sameNamespacePrefix(ns->prefix(), prefix->asAtom());
    if (match) return ns;
  }
  return nullptr;
}

}  // namespace

void NamespaceScope::open(const E4XNode* element) {
  // The mark records how many prefixes were pushed before this element. With declarations a=u1,
  // b=u2, a=u3 on an outermost element, the mark is 0, the pushes run u3, b's u2, u1, and
  // find("a") then gives u1, the first in list order.
  m_marks.push_back(m_pushed.size());
  // Last to first, so that the first of a prefix ends innermost.
  for (uint32_t i = element->declarationCount(); i-- > 0;) {
    Namespace* ns = declarationAt(*element->declarationList(), i);
    std::u16string key = prefixKey(ns->prefix());
    (key.empty() ? m_unprefixed : m_byPrefix[key]).push_back(ns);
    m_pushed.push_back(std::move(key));
  }
}

void NamespaceScope::close() {
  if (m_marks.empty()) return;
  // The scope undoes its own record of pushes and does not read the element again, so later
  // changes to the element's declarations cannot unbalance it. An element that declared nothing
  // pops only its mark.
  for (size_t n = m_pushed.size() - m_marks.back(); n > 0; --n) {
    if (m_pushed.back().empty()) {
      m_unprefixed.pop_back();
      m_pushed.pop_back();
      continue;
    }
    auto found = m_byPrefix.find(m_pushed.back());
    found->second.pop_back();
    // A prefix with no open declaration must leave the map, because find calls back() on any entry
    // it meets without testing for an empty vector.
    if (found->second.empty()) m_byPrefix.erase(found);
    m_pushed.pop_back();
  }
  m_marks.pop_back();
}

Namespace* NamespaceScope::find(const String* prefix) const {
  if (prefix->length() == 0) return m_unprefixed.empty() ? nullptr : m_unprefixed.back();
  const auto found = m_byPrefix.find(prefixKey(prefix->asAtom()));
  return found == m_byPrefix.end() ? nullptr : found->second.back();
}

Namespace* E4XNode::resolvePrefix(Toplevel* toplevel, String*& name, bool isAttribute,
                                  const NamespaceScope* outer) const {
  AvmCore* core = toplevel->core();
  String* full = name;
  const int32_t colon = colonIndex(full);
  // The name "a:b" has its colon at 1 and splits into prefix "a" and local name "b". A colon at 0
  // leaves no prefix text to look up, so the name is refused before anything is split.
  if (colon == 0) toplevel->throwTypeError(kInvalidQualifiedName, full);
  String* prefix = core->emptyString();
  if (colon > 0) {
    prefix = core->internString(full->substring(0, colon));
    name = core->internString(full->substring(colon + 1, full->length()));
  }
  const bool emptyPrefix = prefix->length() == 0;
  // A default namespace applies to element names but not to unprefixed attributes, so the search
  // is skipped and the caller supplies the namespace.
  if (isAttribute && emptyPrefix) return nullptr;
  if (Namespace* ns = declaredOn(this, prefix)) return ns;
  // When a scope is given it replaces the walk up the parents; the two are not combined. It must
  // therefore already hold the declarations of every open ancestor, while this node's own were
  // searched just above.
  if (outer) {
    if (Namespace* ns = outer->find(prefix)) return ns;
  } else {
    for (const E4XNode* node = parent(); node; node = node->parent())
      if (Namespace* ns = declaredOn(node, prefix)) return ns;
  }
  // The prefix xml is bound without being declared. The test comes after the searches, so an
  // explicit declaration of that prefix is found first.
  if (prefix->equalsLatin1("xml"))
    return core->newNamespaceFromPrefix(core->emptyString()->asAtom(),
                                        core->internLatin1("http://www.w3.org/XML/1998/namespace")->asAtom());
  if (emptyPrefix) return nullptr;
  toplevel->throwTypeError(kUnboundXmlPrefix, prefix, name);
}

void E4XNode::collectInScopeNamespaces(AvmCore*, AtomList& list) const {
  // The walk goes from the inside out, so the inner declaration of a prefix is already in the list
  // when an outer one is tested against it. Entries the caller passed in hide declarations too,
  // and must themselves be namespaces.
  for (const E4XNode* node = this; node; node = node->parent()) {
    const uint32_t count = node->declarationCount();
    const AtomList* declarations = node->declarationList();
    for (uint32_t i = 0; i < count; ++i) {
      Namespace* ns = declarationAt(*declarations, i);
      bool hidden = false;
      for (uint32_t j = 0; j < list.length() && !hidden; ++j) {
        const Namespace* held = declarationAt(list, j);
        // A declaration with an undefined prefix has no prefix to be hidden by, so it is left out
        // when any namespace already held has the same URI.
        hidden = ns->prefix() == kUndefinedAtom ? sameNamespaceUri(held, ns)
                                                : sameNamespacePrefix(held->prefix(), ns->prefix());
      }
      if (!hidden) appendAtom(list, ns->asAtom());
    }
  }
}

int32_t E4XNode::childIndex(const E4XNode* parent, const E4XNode* child) {
  for (uint32_t i = 0, count = parent->childCount(); i < count; ++i)
    if (parent->childAt(i) == child) return static_cast<int32_t>(i);
  return -1;
}

String* E4XNode::kindName(const XMLClass* xmlClass) const {
  switch (kindCode()) {
    case kE4XElement:
      return xmlClass->name(kXMLElementName);
    case kE4XProcessingInstruction:
      return xmlClass->name(kXMLInstructionName);
    case kE4XComment:
      return xmlClass->name(kXMLCommentName);
    case kE4XAttribute:
      return xmlClass->name(kXMLAttributeName);
    default:
      return xmlClass->name(kXMLTextName);
  }
}

// Each level creates its node without a parent and the caller links it. The comment and
// instruction settings filter children only, so a comment that is itself the root of the copy is
// still copied. Names pass through setNodeName, which makes a fresh record where one is needed, so
// a notifier is not carried over.
E4XNode* E4XNode::deepCopyNode(XMLClass* xmlClass, Namespace* publicNS) const {
  Toplevel* toplevel = xmlClass->toplevel();
  checkTreeDepth(toplevel);
  gc::GC* gc = gc::GC::gcOf(this);
  E4XNode* copy;
  switch (kindCode()) {
    case kE4XAttribute:
      copy = AttributeE4XNode::create(gc, nullptr, nodeValue());
      break;
    case kE4XText:
      copy = TextE4XNode::create(gc, nullptr, nodeValue());
      break;
    case kE4XCData:
      copy = CDATAE4XNode::create(gc, nullptr, nodeValue());
      break;
    case kE4XComment:
      copy = CommentE4XNode::create(gc, nullptr, nodeValue());
      break;
    case kE4XProcessingInstruction:
      copy = PIE4XNode::create(gc, nullptr, nodeValue());
      break;
    default:
      copy = ElementE4XNode::create(gc, nullptr);
      break;
  }
  if (String* name = localName()) copy->setNodeName(toplevel->core(), name, nodeNamespace(publicNS));
  if (!isElement()) return copy;

  auto* element = static_cast<ElementE4XNode*>(copy);
  // Declarations are appended directly and not through declareNamespace, which could refuse or
  // replace an entry and would strip prefixes from names already set.
  for (uint32_t i = 0; i < declarationCount(); ++i)
    element->appendDeclaration(declarationAt(*declarationList(), i));
  for (uint32_t i = 0; i < attributeCount(); ++i) {
    E4XNode* attribute = attributeAt(i)->deepCopyNode(xmlClass, publicNS);
    // appendAttribute does not set the parent, unlike appendChildNode, so it is set here.
    attribute->setParent(element);
    element->appendAttribute(attribute);
  }
  const uint32_t count = childCount();
  // A lone child stays in the inline form. For more, the source's count is an upper bound, since
  // dropped comments and instructions take no room.
  if (count > 1) element->ensureChildList(count);
  const bool dropComments = xmlClass->hasSetting(XMLClass::kIgnoreComments);
  const bool dropInstructions = xmlClass->hasSetting(XMLClass::kIgnoreProcessingInstructions);
  for (uint32_t i = 0; i < count; ++i) {
    const E4XNode* child = childAt(i);
    // An entry can be null, because insertValue and replaceValue open an empty slot before they
    // fill it.
    if (!child) continue;
    const uint32_t kind = child->kindCode();
    if ((kind == kE4XComment && dropComments) || (kind == kE4XProcessingInstruction && dropInstructions))
      continue;
    element->appendChildNode(child->deepCopyNode(xmlClass, publicNS));
  }
  return copy;
}

bool E4XNode::equalsNode(Toplevel* toplevel, const E4XNode* a, const E4XNode* b, Namespace* publicNS) {
  checkTreeDepth(toplevel);
  if (a == b) return true;
  // Kinds must match exactly, so a text node and a CDATA node with the same characters are
  // unequal. Namespace declarations are not compared at all, only the names that result from them.
  if (!a || !b || a->kindCode() != b->kindCode()) return false;
  const bool aNamed = a->localName() != nullptr;
  if (aNamed != (b->localName() != nullptr)) return false;
  if (aNamed && !a->sameQName(b, publicNS)) return false;
  if (a->attributeCount() != b->attributeCount() || a->childCount() != b->childCount()) return false;
  String* va = a->nodeValue();
  String* vb = b->nodeValue();
  if (va != vb && (!va || !vb || !va->equals(vb))) return false;
  // Each attribute of a is looked for among all of b's, which costs the product of the two counts.
  // The counts were found equal above, so b has no surplus attribute that this one-way search
  // would miss.
  for (uint32_t i = 0; i < a->attributeCount(); ++i) {
    bool found = false;
    for (uint32_t j = 0; j < b->attributeCount() && !found; ++j)
      found = equalsNode(toplevel, a->attributeAt(i), b->attributeAt(j), publicNS);
    if (!found) return false;
  }
  for (uint32_t i = 0; i < a->childCount(); ++i)
    if (!equalsNode(toplevel, a->childAt(i), b->childAt(i), publicNS)) return false;
  return true;
}

void E4XNode::disposeTree() {
  // An explicit work list: releasing a tree of any depth must not fail.
  std::vector<E4XNode*> pending;
  for (uint32_t i = 0, count = childCount(); i < count; ++i)
    if (E4XNode* child = childAt(i)) pending.push_back(child);
  while (!pending.empty()) {
    E4XNode* node = pending.back();
    pending.pop_back();
    // The children must be collected before dropChildren empties the node, or everything below it
    // would stay linked. Attributes are not visited and keep their parent.
    for (uint32_t i = 0, count = node->childCount(); i < count; ++i)
      if (E4XNode* child = node->childAt(i)) pending.push_back(child);
    node->setParent(nullptr);
    node->dropChildren();
  }
}

// ---- leaf nodes ----

LeafE4XNode::LeafE4XNode(E4XNode* parent, String* value) : E4XNode(parent), m_value(nullptr) {
  gc::writeBarrierRCInit(&m_value, value);
}

LeafE4XNode::~LeafE4XNode() { gc::releaseRCPointer(&m_value); }

void LeafE4XNode::setNodeValue(String* value) { gc::writeBarrierRC(&m_value, value); }

// ---- elements ----

ElementE4XNode::ElementE4XNode(E4XNode* parent)
    : E4XNode(parent), m_attributes(gc::GC::gcOf(this), 0), m_children(gc::GC::gcOf(this), 0) {}

ElementE4XNode::~ElementE4XNode() {
  m_attributes.atomListClear();
  m_children.atomListClear();
  m_single = nullptr;
  m_declarations = nullptr;  // the record releases its own list
}

// This creates the record on first use, so code that only reads should go through declarationCount
// and declarationList, which leave an element without declarations as it is.
AtomList& ElementE4XNode::declarations() {
  if (!m_declarations)
    gc::writeBarrier(&m_declarations,
                     new (gc::GC::gcOf(this)) NamespaceDeclarationRecord(gc::GC::gcOf(this)));
  return m_declarations->list();
}

E4XNode* ElementE4XNode::childAt(uint32_t i) const {
  if (i >= childCount()) return nullptr;
  return hasChildList() ? atomNode(m_children[i]) : m_single;
}

void ElementE4XNode::dropChildren() {
  gc::writeBarrier(&m_single, nullptr);
  // The buffer goes too: the inline form is the one without a buffer.
  m_children.atomListFree();
}

void ElementE4XNode::ensureChildList(uint32_t capacity) {
  if (!hasChildList()) {
    E4XNode* single = m_single;
    // The capacity is at least 1, or 2 when an inline child has to move in, because a buffer is
    // what marks the list form. Even a request for 0 must therefore allocate, or hasChildList
    // would stay false.
    m_children.atomListEnsureCapacity(single ? (capacity > 2 ? capacity : 2) : (capacity > 1 ? capacity : 1));
    if (single) {
      const Atom atom = nodeAtom(single);
      m_children.atomListSplice(0, 1, 0, &atom, 0);
      gc::writeBarrier(&m_single, nullptr);
    }
    return;
  }
  m_children.atomListEnsureCapacity(capacity);
}

void ElementE4XNode::putChildAt(uint32_t i, E4XNode* node) {
  // Replacing the only child keeps the inline form and allocates nothing.
  if (!hasChildList() && i == 0 && m_single) {
    gc::writeBarrier(&m_single, node);
    return;
  }
  ensureChildList(1);
  // This replaces and does not grow: an index past the end is ignored. That is why replaceValue
  // inserts a null entry first when it appends.
  if (i >= m_children.length()) return;
  const Atom atom = nodeAtom(node);
  m_children.atomListSplice(i, 1, 1, &atom, 0);
}

void ElementE4XNode::insertChildNode(uint32_t i, E4XNode* node) {
  // Inserting always switches to the list form, and an index past the end appends. The node's
  // parent is left to the caller.
  ensureChildList(childCount() + 1);
  const Atom atom = nodeAtom(node);
  m_children.atomListSplice(i < m_children.length() ? i : m_children.length(), 1, 0, &atom, 0);
}

void ElementE4XNode::removeChildNode(uint32_t i) {
  // Conversion first lets one splice serve both forms. Removing a lone inline child thus leaves an
  // empty list, not the inline form, and the removed node's parent field is left to the caller.
  ensureChildList(1);
  if (i < m_children.length()) m_children.atomListSplice(i, 0, 1, nullptr, 0);
}

void ElementE4XNode::appendChildNode(E4XNode* node) {
  node->setParent(this);
  if (!hasChildList() && !m_single) {
    gc::writeBarrier(&m_single, node);
    return;
  }
  // Room grows by half again, so a run of appends reallocates log times.
  const uint32_t count = childCount();
  // With spare room the request is just count + 1. Otherwise a lone inline child asks for 1 + 0 +
  // 2 = 3 entries, and a full list of 4 asks for 4 + 2 + 2 = 8.
  ensureChildList(hasChildList() && count < m_children.capacity() ? count + 1 : count + count / 2 + 2);
  appendAtom(m_children, nodeAtom(node));
}

void ElementE4XNode::appendAttribute(E4XNode* node) { appendAtom(m_attributes, nodeAtom(node)); }

void ElementE4XNode::removeAttributeAt(uint32_t i) {
  if (i < m_attributes.length()) m_attributes.atomListSplice(i, 0, 1, nullptr, 0);
}

void ElementE4XNode::removeDeclarationAt(uint32_t i) {
  // The count is 0 when there is no record, so this test also guards the null m_declarations.
  if (i < declarationCount()) m_declarations->list().atomListSplice(i, 0, 1, nullptr, 0);
}

void ElementE4XNode::appendDeclaration(Namespace* ns) { appendAtom(declarations(), ns->asAtom()); }

void ElementE4XNode::attachNotifier(ScriptObject* function, Namespace* publicNS) {
  if (NodeNameRecord* record = nameRecord()) {
    record->setNotifier(function);
    return;
  }
  // A plain name word has no room for a function, so the name moves into a record with the
  // caller's public namespace, which is what it meant before. The record takes its own count on
  // the name before replaceNameWord gives up the old one.
  auto* record = new (gc::GC::gcOf(this)) NodeNameRecord(localName(), publicNS, function);
  replaceNameWord(reinterpret_cast<uintptr_t>(record) | kRecordBit);
}

ScriptObject* ElementE4XNode::notifier() const {
  NodeNameRecord* record = nameRecord();
  return record ? record->notifier() : nullptr;
}

void ElementE4XNode::checkNotAncestor(Toplevel* toplevel, const E4XNode* node) const {
  // The walk starts at this element itself, so inserting an element into itself is refused as
  // well.
  for (const E4XNode* n = this; n; n = n->parent())
    if (n == node) toplevel->throwTypeError(kCyclicNodeLoop);
}

void ElementE4XNode::insertValue(Toplevel* toplevel, uint32_t i, Atom value) {
  if (XMLListObject* list = asXMLListObject(value)) {
    const uint32_t count = list->length();
    if (count == 0) return;
    ensureChildList(childCount() + count);
    for (uint32_t j = 0; j < count; ++j) {
      E4XNode* node = xmlItemNode(list->itemAt(j));
      if (!node) continue;
      checkNotAncestor(toplevel, node);
      node->setParent(this);
      // Adding j keeps the items in order: inserting x, y at 1 into p, q puts x at 1 and y at 2,
      // giving p, x, y, q.
      insertChildNode(i + j, node);
    }
    return;
  }
  // The check is made before the empty slot is opened, so a refused value leaves the children
  // unchanged.
  if (XMLObject* xml = asXMLObject(value)) checkNotAncestor(toplevel, xml->node());
  ensureChildList(childCount() + 1);
  insertChildNode(i, nullptr);
  replaceValue(toplevel, i, value, 0);
}

E4XNode* ElementE4XNode::replaceValue(Toplevel* toplevel, uint32_t i, Atom value, Atom) {
  XMLObject* xml = asXMLObject(value);
  // The cycle check comes before the entry is made, so a refused element
  // leaves no empty child behind.
  if (xml && xml->node()->isElement()) checkNotAncestor(toplevel, xml->node());
  // Any index past the end becomes the next free one: with 2 children, index 9 becomes 2. The null
  // entry made here gives putChildAt a slot to fill, and the old child is then null.
  if (i >= childCount()) {
    i = childCount();
    ensureChildList(i + 1);
    insertChildNode(i, nullptr);
  }
  E4XNode* old = childAt(i);
  if (xml && xml->node()->kindCode() != kE4XAttribute) {
    E4XNode* node = xml->node();
    node->setParent(this);
    if (old) old->setParent(nullptr);
    putChildAt(i, node);
    return old;
  }
  if (asXMLListObject(value)) {
    // The list's items take the place of the old child, so its entry goes first and the items are
    // inserted from the same index. An empty list therefore just removes the child.
    if (old) old->setParent(nullptr);
    removeChildNode(i);
    insertValue(toplevel, i, value);
    return old;
  }
  // An attribute gives its value; anything else its string conversion.
  String* text = xml ? xml->node()->nodeValue() : atomToString(toplevel->core(), value);
  E4XNode* node = TextE4XNode::create(gc::GC::gcOf(this), this, text);
  if (old) old->setParent(nullptr);
  putChildAt(i, node);
  return old;
}

void ElementE4XNode::declareNamespace(AvmCore* core, Namespace* ns) {
  if (!ns || ns->prefix() == kUndefinedAtom) return;
  const Atom prefix = ns->prefix();
  const bool emptyPrefix = atomIsString(prefix) && static_cast<String*>(atomPtr(prefix))->length() == 0;
  // An element whose own name has no namespace URI ignores a declaration without a prefix, since
  // it would make that declaration the element's default namespace. The test is skipped while the
  // element is still unnamed.
  if (emptyPrefix && localName()) {
    const Namespace* own = nodeNamespace(nullptr);
    if (!own || isEmptyUri(own)) return;
  }
  for (uint32_t i = declarationCount(); i-- > 0;) {
    AtomList& list = m_declarations->list();
    Namespace* declared = declarationAt(list, i);
    if (!sameNamespacePrefix(declared->prefix(), prefix)) continue;
    if (!sameNamespaceUri(declared, ns)) list.atomListSplice(i, 0, 1, nullptr, 0);
    break;
  }
  appendDeclaration(ns);
  renamePrefixed(core, prefix);
}

void ElementE4XNode::renamePrefixed(AvmCore* core, Atom prefix) {
  auto rename = [&](E4XNode* node) {
    // Only names held in a record can carry a prefix, so plain names are passed over. setNodeName
    // then updates that same record, and a notifier on it stays attached.
    NodeNameRecord* record = node->nameRecord();
    Namespace* own = record ? record->nodeNamespace() : nullptr;
    if (own && record->name() && sameNamespacePrefix(own->prefix(), prefix))
      node->setNodeName(core, record->name(), core->newNamespace(own->uri()));
  };
  rename(this);
  for (uint32_t i = 0; i < m_attributes.length(); ++i) rename(attributeAt(i));
}

void ElementE4XNode::applyTagAttributes(Toplevel* toplevel, const E4XTag& tag, Namespace* publicNS,
                                        const NamespaceScope* outer) {
  AvmCore* core = toplevel->core();
  m_attributes.atomListClear();
  if (m_declarations) m_declarations->list().atomListClear();
  // Names and values alternate, so a list of 6 atoms holds 3 pairs.
  const uint32_t count = tag.attributes ? tag.attributes->length() / 2 : 0;
  auto nameAt = [&](uint32_t pair) { return static_cast<String*>(atomPtr((*tag.attributes)[2 * pair])); };
  auto valueAt = [&](uint32_t pair) { return (*tag.attributes)[2 * pair + 1]; };
  // 0: an attribute; 1: "xmlns" itself; 2: "xmlns:" and a prefix.
  auto declarationForm = [](String* name) {
    // "xmlns" gives 1 and "xmlns:a" gives 2, with its prefix taken from unit 6 on; a name such as
    // "xmlnsfoo" gives 0 and is an ordinary attribute. The first-unit test spares most names the
    // longer comparison.
    if (name->length() < 5 || name->unitAt(0) != 'x' || !name->matchesLatin1("xmlns", 0)) return 0;
    if (name->length() == 5) return 1;
    return name->unitAt(5) == ':' ? 2 : 0;
  };

  uint32_t attributes = 0;
  for (uint32_t pair = 0; pair < count; ++pair) {
    String* name = nameAt(pair);
    const int form = declarationForm(name);
    Namespace* ns = nullptr;
    if (form == 2 && name->length() == 6) toplevel->throwTypeError(kInvalidQualifiedName, name);
    if (form) {
      Atom prefix = form == 1 ? core->emptyString()->asAtom()
                              : core->internString(name->substring(6, name->length()))->asAtom();
      ns = core->newNamespaceFromPrefix(prefix, valueAt(pair));
      if (ns) declareNamespace(core, ns);
    }
    if (!ns) ++attributes;
  }
  if (!attributes) return;
  m_attributes.atomListEnsureCapacity(attributes);
  for (uint32_t pair = 0; pair < count; ++pair) {
    String* name = nameAt(pair);
    if (declarationForm(name)) continue;
    String* value = static_cast<String*>(atomPtr(valueAt(pair)));
    E4XNode* attribute = AttributeE4XNode::create(gc::GC::gcOf(this), this, value);
    // resolvePrefix cuts name down to its local part, so the declaration test above has to see the
    // full name first. An unprefixed attribute comes back with no namespace and gets the public
    // one.
    Namespace* ns = resolvePrefix(toplevel, name, true, outer);
    attribute->setNodeName(core, name, ns ? ns : publicNS);
    // Duplicates are judged on resolved names: with a and b both bound to one URI, a:x and b:x
    // collide even though their written names differ. The new attribute is compared before it is
    // appended, so it does not meet itself.
    for (uint32_t i = 0; i < m_attributes.length(); ++i)
      if (attributeAt(i)->sameQName(attribute, publicNS))
        toplevel->throwTypeError(kDuplicateAttribute, attribute->localName(), tag.name);
    appendAttribute(attribute);
  }
}

}  // namespace velmora
