// XML instances: the wrapper of one node, its E4X property protocol, its
// string conversion and enumeration, the change notifications, the parse
// loop that builds trees from text, and the tests of what an atom is.
//
// Invariant: every walk over children or attributes that may remove entries
// re-reads the count each step, so a removal (or a notification function
// that changes the tree) never makes it read past the end.
#include "vm/e4x/XMLObject.h"

#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/XmlNames.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLTokenizer.h"

namespace velmora {

namespace {

// Texts shorter than this are interned so equal short texts share storage.
constexpr int32_t kInternedTextLimit = 32;

bool isXMLSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The TypeError of a tokenizer result below -1, or 0 when the parse ends
// quietly with the tree built so far.
int32_t parseErrorOf(int32_t result) {
  switch (result) {
    case kXMLUnterminatedCData:
      return kXmlUnterminatedCdata;
    case kXMLUnterminatedDeclaration:
      return kXmlUnterminatedDeclaration;
    case kXMLUnterminatedDocType:
      return kXmlUnterminatedDoctype;
    case kXMLUnterminatedComment:
      return kXmlUnterminatedComment;
    case kXMLMalformedElement:
      return kXmlMalformedElement;
    case kXMLUnterminatedAttribute:
      return kXmlUnterminatedAttribute;
    case kXMLUnterminatedElement:
      return kXmlUnterminatedElement;
    case kXMLUnterminatedProcessingInstruction:
      return kXmlUnterminatedProcessingInstruction;
    default:
      // A zero makes parse return at once, so the test for elements still open at the end of input
      // is skipped as well.
      return 0;
  }
}

// Whether the units of text from `from` on begin with those of part (every
// end tag of a parse is compared; most are 8-bit on both sides).
bool unitsAt(const String* text, int32_t from, const String* part) {
  const int32_t count = part->length();
  // The length test comes first, so equalsUnits is not handed fewer units than it compares. For
  // the tag text "/a:item" and the part "item" at 3, 7 - 3 = 4 units remain, which is just enough.
  if (text->length() - from < count) return false;
  return text->is8Bit() ? part->equalsUnits(text->chars8() + from, count)
                        : part->equalsUnits(text->chars16() + from, count);
}

// Whether the end tag (its text: "/" and the written name) closes element
// p: prefix ":" local for a prefixed namespace, else (or failing that) the
// bare local name.
bool endTagMatches(const String* tag, const String* local, const Namespace* ns) {
  // The slash is not counted. "/a:item" gives written = 6, which is not the 4 of "item", so the
  // prefixed form is tried: 1 + 1 + 4 = 6, with the prefix at 1, the colon at 2 and the local name
  // at 3.
  const int32_t written = tag->length() - 1;
  if (written == local->length() && unitsAt(tag, 1, local)) return true;
  if (!ns || !atomIsString(ns->prefix())) return false;
  auto* prefix = static_cast<String*>(atomPtr(ns->prefix()));
  const int32_t p = prefix->length();
  if (p == 0 || written != p + 1 + local->length()) return false;
  return unitsAt(tag, 1, prefix) && tag->unitAt(1 + p) == ':' && unitsAt(tag, 2 + p, local);
}

}  // namespace

bool isXMLIndexName(const Multiname& name, uint32_t& index) {
  // The test for a null name must stay ahead of toArrayIndex, which is called on the string.
  // Callers read index only after a true result. An attribute name made of digits is still looked
  // up among the attributes.
  return !name.isAttribute() && name.name() && name.name()->toArrayIndex(index);
}

bool nodeQualifiedName(const E4XNode* node, Namespace* publicNS, Multiname& out) {
  if (!node->getQName(out, publicNS)) return false;
  // A name stored with its own namespace is an explicitly qualified name.
  if (!node->nameRecord()) out.setFlags(out.flags() & ~Multiname::kQualified);
  return true;
}

E4XNode* xmlItemNode(Atom item) {
  // An XMLList may hold a bare node without a wrapper, as an atom tagged kDoubleType. Every atom
  // with that tag is taken for a node here, so pass only list items, not arbitrary script values.
  if (XMLObject* xml = asXMLObject(item)) return xml->node();
  return atomKind(item) == kDoubleType ? E4XNode::atomNode(item) : nullptr;
}

bool hasElementChild(const E4XNode* node) {
  for (uint32_t i = 0, count = node->childCount(); i < count; ++i)
    if (node->childAt(i)->isElement()) return true;
  return false;
}

bool hasSimpleContent(const E4XNode* node) {
  // The kind codes are bits, so one mask tests for both excluded kinds. Text and attribute nodes
  // pass this test too, not just elements.
  return !(node->kindCode() & kE4XCommentOrInstruction) && !hasElementChild(node);
}

bool hasNotifierInScope(const E4XNode* node) {
  // The walk starts at the node itself and ends at the first node without a parent. A node that
  // was just detached no longer sees the functions above its old place, which is why removals are
  // announced through the parent's object and not through the removed child.
  for (; node; node = node->parent())
    if (node->notifier()) return true;
  return false;
}

// ---- construction ----

XMLObject::XMLObject(XMLClass* type, E4XNode* node)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()), m_node(nullptr), m_publicNS(nullptr) {
  gc::writeBarrierRCInit(&m_publicNS, type->core()->callerPublicNamespace());
  setNode(node);
}

XMLObject::XMLObject(XMLClass* type, String* text, Namespace* defaultNS)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()), m_node(nullptr), m_publicNS(nullptr) {
  // The namespace must be in place before the parse starts, because the parse reads m_publicNS
  // when it names elements and processing instructions.
  gc::writeBarrierRCInit(&m_publicNS, type->core()->callerPublicNamespace());
  parse(type, text, defaultNS);
}

XMLObject::~XMLObject() {
  // The two fields are let go in different ways: the node is not counted and is merely cleared,
  // while the counted namespace has to give back the reference taken in the constructor.
  m_node = nullptr;
  gc::releaseRCPointer(&m_publicNS);
}

// Both are made inside the sampler's "XML" pseudo-frame, the parse too.
XMLObject* XMLObject::create(XMLClass* type, E4XNode* node) {
  PseudoFrame sampled(type->core(), "XML");
  return createSized<XMLObject>(type->instanceVTable(), type, node);
}

XMLObject* XMLObject::createFromText(XMLClass* type, String* text, Namespace* defaultNS) {
  PseudoFrame sampled(type->core(), "XML");
  return createSized<XMLObject>(type->instanceVTable(), type, text, defaultNS);
}

void XMLObject::setNode(E4XNode* node) { gc::writeBarrier(&m_node, node); }

XMLClass* XMLObject::xmlClass() const {
  return static_cast<XMLClass*>(toplevel()->builtinClassAt(kXmlClassId));
}

// Unlike create, this opens no sampler frame. The new object does not inherit this object's
// m_publicNS: its constructor asks the core for the caller's public namespace again.
XMLObject* XMLObject::wrap(E4XNode* node) const { return createSized<XMLObject>(vtable, xmlClass(), node); }

XMLListObject* XMLObject::newList(Atom targetObject, const Multiname* targetProperty) const {
  auto* type = static_cast<XMLListClass*>(toplevel()->builtinClassAt(kXmlListClassId));
  return XMLListObject::create(type, targetObject, targetProperty);
}

void XMLObject::dispose(XMLObject* xml) {
  if (xml) xml->node()->disposeTree();
}

XMLObject* XMLObject::deepCopy() const { return wrap(m_node->deepCopyNode(xmlClass(), m_publicNS)); }

XMLObject* XMLObject::parentXML() const {
  E4XNode* parent = m_node->parent();
  return parent ? wrap(parent) : nullptr;
}

bool XMLObject::nodeQName(Multiname& out) const { return nodeQualifiedName(m_node, m_publicNS, out); }

// ---- the parse loop ----

void XMLObject::parse(XMLClass* type, String* text, Namespace* defaultNS) {
  Toplevel* top = toplevel();
  AvmCore* avm = core();
  gc::GC* heap = gc();

  // One setting drives two switches of the tokenizer: when white space is ignored, reset is told
  // so and texts are trimmed as well.
  XMLTokenizer tokenizer(avm, text);
  const bool ignoreWhitespace = type->hasSetting(XMLClass::kIgnoreWhitespace);
  tokenizer.reset(ignoreWhitespace);
  tokenizer.setTrimText(ignoreWhitespace);
  tokenizer.setInternedTextLimit(kInternedTextLimit);
  XMLToken token(heap);

  ElementE4XNode* root = ElementE4XNode::create(heap, nullptr);
  // The root is stored before any token is read, so an input that ends the parse early still
  // leaves the object with a node, holding whatever was built up to then.
  setNode(root);
  Namespace* rootNS = avm->internNamespace(
      avm->newNamespaceFromPrefix(avm->emptyString()->asAtom(), defaultNS->uri()->asAtom()));
  root->declareNamespace(avm, rootNS);
  root->setNodeName(avm, avm->internLatin1("parent"), rootNS);

  // The open elements' declarations, so that a new element's prefixes are
  // found without walking its ancestors.
  NamespaceScope scope;
  scope.open(root);
  // p is the innermost open element. It and scope move together: a start tag that is not empty
  // opens both, an end tag closes both, and prefixes would be resolved against the wrong
  // declarations if one moved alone.
  E4XNode* p = root;
  for (;;) {
    const int32_t result = tokenizer.next(token);
    if (result == kXMLEndOfInput) break;
    if (result < 0) {
      if (const int32_t error = parseErrorOf(result)) top->throwTypeError(error);
      return;
    }
    String* value = token.text();
    switch (token.kind()) {
      case kXMLTokenElement: {
        // End tags arrive as element tokens whose text still starts with the slash. They create no
        // node and only move p back up.
        if (value->length() > 0 && value->unitAt(0) == '/') {
          String* local = p->localName();
          Namespace* ns = p->nodeNamespace(m_publicNS);
          if (!endTagMatches(value, local, ns)) {
            Namespace* dxns = top->defaultXmlNamespace();
            if (ns && sameNamespaceUri(ns, dxns)) {
              if (p == root) top->throwTypeError(kMalformedAfterRoot);
              top->throwTypeError(kUnmatchedEndTag, local, local);
            }
          }
          // This test is needed even when the names match, since a stray end tag named "parent"
          // fits the artificial root. The root has no parent, so p would become null on the next
          // line.
          if (p == root) top->throwTypeError(kMalformedAfterRoot);
          p = p->parent();
          scope.close();
          break;
        }
        ElementE4XNode* element = ElementE4XNode::create(heap, nullptr);
        p->appendChildNode(element);
        // In XML a namespace declared on a tag also covers that tag's own name, as when the
        // element a:x declares the prefix a itself. The attributes are therefore applied before
        // the element's prefix is resolved, and scope does not yet contain the element at this
        // point.
        element->applyTagAttributes(top, E4XTag{value, &token.attributeList()}, m_publicNS, &scope);
        String* name = value;
        Namespace* ns = element->resolvePrefix(top, name, false, &scope);
        element->setNodeName(avm, name, ns ? ns : m_publicNS);
        // An empty element has no end tag to close it, so it must not become p. In "a" holding an
        // empty "b" and then "c", p stays at "a" and "c" becomes the sibling of "b", not its
        // child.
        if (!token.isEmptyElement()) {
          p = element;
          scope.open(element);
        }
        break;
      }
      case kXMLTokenText:
        p->appendChildNode(TextE4XNode::create(heap, nullptr, value));
        break;
      case kXMLTokenCData:
        p->appendChildNode(CDATAE4XNode::create(heap, nullptr, value));
        break;
      case kXMLTokenProcessingInstruction: {
        if (type->hasSetting(XMLClass::kIgnoreProcessingInstructions)) break;
        const int32_t length = value->length();
        // The text up to the first space is the target, and the rest without its leading white
        // space is the content. For "go  a b" the space is at 2, start moves from 3 to 4 and the
        // content is "a b". Without a space the whole text is the target and the content is empty.
        const int32_t space = value->indexOfUnit(' ', 0, length);
        String* target = value;
        String* content = avm->emptyString();
        if (space >= 0) {
          target = value->substring(0, space);
          int32_t start = space + 1;
          while (start < length && isXMLSpace(value->unitAt(start))) ++start;
          content = value->substring(start, length);
        }
        E4XNode* instruction = PIE4XNode::create(heap, nullptr, content);
        instruction->setNodeName(avm, target, m_publicNS);
        p->appendChildNode(instruction);
        break;
      }
      case kXMLTokenComment:
        if (type->hasSetting(XMLClass::kIgnoreComments)) break;
        p->appendChildNode(CommentE4XNode::create(heap, nullptr, value));
        break;
      default:
        break;
    }
  }
  // Reached at the regular end of input. If "a" and inside it "b" are still open, p is "b", so the
  // error names the innermost open element.
  if (p != root) top->throwTypeError(kUnmatchedEndTag, p->localName(), p->localName());
}

// ---- names ----

String* XMLObject::itemString(Atom item) const {
  XMLObject* xml = asXMLObject(item);
  return (xml ? xml : wrap(xmlItemNode(item)))->stringValue();
}

bool XMLObject::matchesNode(const Multiname& name, const E4XNode* node) const {
  // Names are compared for elements and attributes alone. A processing instruction gets a name in
  // the parse, yet here it is found just by the unqualified wildcard, like text and comments.
  const uint32_t kind = node->kindCode();
  if (kind == kE4XElement || kind == kE4XAttribute) {
    Multiname qname;
    if (node->getQName(qname, m_publicNS)) return name.matches(&qname);
  }
  // A node without a name: only the unqualified wildcard.
  return name.isAnyName() && !name.isQualified() && !name.isAttribute();
}

Atom XMLObject::getAtomProperty(Atom name) {
  // The four atom forms differ from the multiname forms only in this conversion. Index names,
  // attributes and wildcards are then told apart in one place, the multiname method.
  Multiname m;
  toplevel()->toXmlName(name, m);
  return getMultinameProperty(&m);
}

void XMLObject::setAtomProperty(Atom name, Atom value) {
  Multiname m;
  toplevel()->toXmlName(name, m);
  setMultinameProperty(&m, value);
}

bool XMLObject::deleteAtomProperty(Atom name) {
  Multiname m;
  toplevel()->toXmlName(name, m);
  return deleteMultinameProperty(&m);
}

bool XMLObject::hasAtomProperty(Atom name) {
  Multiname m;
  toplevel()->toXmlName(name, m);
  return hasMultinameProperty(&m);
}

// ---- get, has, delete ----

Atom XMLObject::getMultinameProperty(const Multiname* source) {
  Multiname name;
  // The coerced name goes into a local copy, so the caller's multiname stays as it was.
  toplevel()->coerceE4XMultiname(source, name);
  uint32_t index;
  if (isXMLIndexName(name, index)) return getUintProperty(index);
  // The list remembers this object and the name it was asked for, the target object and target
  // property of E4X. getDescendants passes neither, as its matches may come from many parents.
  XMLListObject* list = newList(asAtom(), &name);
  if (name.isAttribute()) {
    for (uint32_t i = 0; i < m_node->attributeCount(); ++i)
      if (matchesNode(name, m_node->attributeAt(i))) list->appendNode(m_node->attributeAt(i));
    return list->asAtom();
  }
  const uint32_t count = m_node->childCount();
  // For a wildcard the child count is an upper bound of the matches, so the list can reserve it
  // once. A named lookup may match few of many children and reserves nothing.
  if (name.isAnyName()) list->reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    if (matchesNode(name, m_node->childAt(i))) list->appendNode(m_node->childAt(i));
  return list->asAtom();
}

bool XMLObject::hasMultinameProperty(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  uint32_t index;
  if (isXMLIndexName(name, index)) return hasUintProperty(index);
  if (name.isAttribute()) {
    for (uint32_t i = 0; i < m_node->attributeCount(); ++i)
      if (matchesNode(name, m_node->attributeAt(i))) return true;
    return false;
  }
  for (uint32_t i = 0; i < m_node->childCount(); ++i)
    if (matchesNode(name, m_node->childAt(i))) return true;
  return false;
}

bool XMLObject::deleteMultinameProperty(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  uint32_t index;
  // An index name removes nothing and still gives true, in line with deleteUintProperty.
  if (isXMLIndexName(name, index)) return true;
  if (name.isAttribute()) {
    for (uint32_t i = 0; i < m_node->attributeCount();) {
      E4XNode* attribute = m_node->attributeAt(i);
      if (!matchesNode(name, attribute)) {
        ++i;
        continue;
      }
      // The index is not advanced after a removal, because the next attribute moves into this
      // slot: deleting all of a, b and c removes slot 0 three times. Name and value are read from
      // the kept pointer, and the notification comes last, so a function it calls sees the
      // attribute already gone.
      attribute->setParent(nullptr);
      m_node->removeAttributeAt(i);
      String* local = attribute->localName();
      String* value = attribute->nodeValue();
      notifyNonChildChange(xmlClass()->name(kXMLAttributeRemoved), local ? local->asAtom() : kUndefinedAtom,
                           value ? value->asAtom() : kUndefinedAtom);
    }
    return true;
  }
  // Asked once before the loop to spare a wrapper per removed child when nobody listens.
  // notifyChildChange checks again for itself. Removed text, comments and instructions are not
  // announced, just elements.
  const bool notify = hasNotifierInScope(m_node);
  for (uint32_t i = 0; i < m_node->contentLength();) {
    E4XNode* child = m_node->childAt(i);
    if (!matchesNode(name, child)) {
      ++i;
      continue;
    }
    child->setParent(nullptr);
    m_node->removeChildNode(i);
    if (child->isElement() && notify)
      notifyChildChange(xmlClass()->name(kXMLNodeRemoved), wrap(child)->asAtom(), nullptr);
  }
  return true;
}

// ---- assignment ----

void XMLObject::setMultinameProperty(const Multiname* source, Atom value) {
  Toplevel* top = toplevel();
  AvmCore* avm = core();
  Multiname name;
  top->coerceE4XMultiname(source, name);
  uint32_t index;
  if (isXMLIndexName(name, index)) top->throwTypeError(kAssignToIndexedXml);
  // Text, attributes, comments and processing instructions have no properties to set, so the
  // assignment is dropped without an error.
  if (m_node->kindCode() & kE4XAnyButElement) return;

  // Lists of other than one text or attribute, and XML other than text or
  // attributes, are copied; everything else becomes its string.
  Atom c;
  if (XMLListObject* list = asXMLListObject(value)) {
    // The string of a text or attribute node is its value.
    E4XNode* only = list->length() == 1 ? xmlItemNode(list->itemAt(0)) : nullptr;
    c = only && (only->kindCode() & kE4XAttributeOrText) ? only->nodeValue()->asAtom()
                                                         : list->copyList(xmlClass(), m_publicNS)->asAtom();
  } else if (XMLObject* xml = asXMLObject(value)) {
    c = xml->node()->kindCode() & kE4XAttributeOrText ? xml->node()->nodeValue()->asAtom()
                                                      : xml->deepCopy()->asAtom();
  } else {
    c = atomToString(avm, value)->asAtom();
  }

  if (name.isAttribute()) {
    setAttribute(name, c);
    return;
  }
  // A name that XML does not allow is ignored silently. The wildcard has no name string and
  // passes.
  if (name.name() && !isXMLName(avm, name.name()->asAtom())) return;
  // This picks between two routes. Assigning "5" to the name a keeps the element a and replaces
  // its content with the text 5; assigning an XML element puts a copy in the place of a itself. A
  // string for the wildcard takes the second route.
  const bool primitiveAssign = atomIsString(c) && !name.isAnyName();
  const bool notify = hasNotifierInScope(m_node);

  // The first matching child stays; every later match goes. The kept match
  // is held as a node: a notification function may move the children.
  E4XNode* match = nullptr;
  // The walk runs backwards, so the match held at the end is the first in document order. With
  // children a, b, a the last a is held at k = 2; at k = 0 the first a matches, the held one is
  // removed and the first takes its place. The removed child normally lies behind k, so the part
  // still to visit keeps its positions.
  for (uint32_t k = m_node->childCount(); k-- > 0;) {
    // A notification function called below may have shortened the child list, so k is tested
    // against the current count before it is used.
    if (k >= m_node->childCount()) continue;
    E4XNode* child = m_node->childAt(k);
    if (!child || child == match || !matchesNode(name, child)) continue;
    const int32_t at = match ? E4XNode::childIndex(m_node, match) : -1;
    if (at >= 0) {
      match->setParent(nullptr);
      m_node->removeChildNode(static_cast<uint32_t>(at));
      if (match->isElement() && notify)
        notifyChildChange(xmlClass()->name(kXMLNodeRemoved), wrap(match)->asAtom(), nullptr);
    }
    match = child;
  }

  // The position is looked up again by node, since the last notification may have moved or removed
  // the match. When it is gone the code goes on as if nothing had matched, with i at the end of
  // the children.
  const int32_t at = match ? E4XNode::childIndex(m_node, match) : -1;
  // A string for the wildcard appends nothing when no child matched.
  if (at < 0 && atomIsString(c) && !primitiveAssign) return;
  uint32_t i = at >= 0 ? static_cast<uint32_t>(at) : m_node->contentLength();
  if (at < 0 && primitiveAssign) {
    ElementE4XNode* created = ElementE4XNode::create(gc(), m_node);
    // One namespace names the element; a set of several (every unqualified
    // name) gives the default XML namespace.
    Namespace* ns = name.namespaceCount() == 1 ? name.namespaceAt(0) : nullptr;
    if (!ns) ns = top->defaultXmlNamespace();
    created->setNodeName(avm, name.name(), ns);
    m_node->replaceValue(top, i, wrap(created)->asAtom(), kUndefinedAtom);
    created->declareNamespace(avm, m_publicNS);
  }

  if (primitiveAssign) {
    // On the string route i now points at the kept match or at the element just added at the end.
    E4XNode* e = m_node->childAt(i);
    if (!e) return;
    Atom previous = kUndefinedAtom;
    // The old children are announced and the first is wrapped while they are still attached; after
    // dropChildren they could no longer be reached from e. The work is skipped when no function
    // would hear of it.
    if (hasNotifierInScope(e) && e->childCount()) {
      XMLObject* target = wrap(e);
      for (uint32_t k = 0; k < e->childCount(); ++k) {
        E4XNode* child = e->childAt(k);
        if (child && child->isElement())
          target->notifyChildChange(xmlClass()->name(kXMLNodeRemoved), wrap(child)->asAtom(), nullptr);
      }
      if (E4XNode* first = e->childAt(0)) previous = wrap(first)->asAtom();
    }
    // The dropped children are detached, as every removal leaves them.
    for (uint32_t k = 0; k < e->childCount(); ++k)
      if (E4XNode* child = e->childAt(k); child && child->parent() == e) child->setParent(nullptr);
    e->dropChildren();
    String* s = static_cast<String*>(atomPtr(c));
    // An empty string leaves the element without children instead of giving it a text node of
    // length 0.
    if (s->length() == 0) return;
    e->replaceValue(top, 0, c, previous);
    return;
  }

  // A node returned here was displaced, which makes the change "changed" with that node as detail;
  // null makes it "added". One notification is sent, for the node at i, even if c is a list of
  // several. The bound test keeps childAt from reading past the end when nothing stands at i.
  E4XNode* replaced = m_node->replaceValue(top, i, c, kUndefinedAtom);
  if (notify && i < m_node->contentLength()) {
    String* type = xmlClass()->name(replaced ? kXMLNodeChanged : kXMLNodeAdded);
    notifyChildChange(type, wrap(m_node->childAt(i))->asAtom(), replaced);
  }
}

void XMLObject::setAttribute(const Multiname& name, Atom c) {
  AvmCore* avm = core();
  String* text;
  if (XMLListObject* list = asXMLListObject(c)) {
    // A list becomes one attribute value with single spaces between its items: "a", "b" and "c"
    // give "a b c", and an empty list gives an empty value.
    text = avm->emptyString();
    for (uint32_t k = 0; k < list->length(); ++k) {
      if (k) text = String::concat(text, avm->internLatin1(" "));
      text = String::concat(text, itemString(list->itemAt(k)));
    }
  } else {
    text = atomToString(avm, c);
  }

  E4XNode* found = nullptr;
  // The first matching attribute is kept and later ones are deleted by their own names, which also
  // sends their removal notifications. k stays where it is after a deletion, because the entries
  // behind it move up.
  for (uint32_t k = 0; k < m_node->attributeCount();) {
    E4XNode* attribute = m_node->attributeAt(k);
    if (!matchesNode(name, attribute)) {
      ++k;
      continue;
    }
    if (!found) {
      found = attribute;
      ++k;
      continue;
    }
    Multiname own;
    (void)attribute->getQName(own, m_publicNS);  // an attribute always has a name
    deleteMultinameProperty(&own);
  }

  if (!found) {
    E4XNode* attribute = AttributeE4XNode::create(gc(), m_node, text);
    // The namespace stays null when the name carries a set of several, as there is no single one
    // to choose. This differs from new elements, which fall back to the default XML namespace.
    Namespace* ns = nullptr;
    if (!name.isNamespaceSet()) {
      ns = name.namespaceOrNull();
    } else if (name.namespaceCount() == 1) {
      ns = name.namespaceAt(0);
    }
    attribute->setNodeName(avm, name.name(), ns);
    m_node->appendAttribute(attribute);
    notifyNonChildChange(xmlClass()->name(kXMLAttributeAdded),
                         name.name() ? name.name()->asAtom() : kUndefinedAtom, text->asAtom());
    return;
  }
  // The old value has to be fetched before it is overwritten, because the notification passes it
  // as the detail. For an added attribute the detail is the new text instead.
  String* old = found->nodeValue();
  found->setNodeValue(text);
  notifyNonChildChange(xmlClass()->name(kXMLAttributeChanged),
                       name.name() ? name.name()->asAtom() : kUndefinedAtom,
                       old ? old->asAtom() : kUndefinedAtom);
}

// ---- index 0 ----

Atom XMLObject::getUintProperty(uint32_t index) { return index == 0 ? asAtom() : kUndefinedAtom; }

void XMLObject::setUintProperty(uint32_t, Atom) { toplevel()->throwTypeError(kAssignToIndexedXml); }

bool XMLObject::deleteUintProperty(uint32_t) { return true; }

bool XMLObject::hasUintProperty(uint32_t index) { return index == 0; }

// ---- descendants and calls ----

// A walk in document order with the path on the heap, not a call per level:
// a tree of any depth is searched in constant native stack. The path's nodes
// stay reachable through the tree, which nothing changes during the walk.
Atom XMLObject::getDescendants(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  XMLListObject* list = newList(kNullObjectAtom, nullptr);
  auto appendAttributes = [&](E4XNode* node) {
    if (!name.isAttribute()) return;
    for (uint32_t i = 0; i < node->attributeCount(); ++i)
      if (matchesNode(name, node->attributeAt(i))) list->appendNode(node->attributeAt(i));
  };
  struct Level {
    E4XNode* node;
    uint32_t next;  // the next child to visit
  };
  std::vector<Level> path{{m_node, 0}};
  // The start node's own attributes are searched, but the node itself is not tested against the
  // name: descendants begin with its children.
  appendAttributes(m_node);
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next >= level.node->childCount()) {
      path.pop_back();
      continue;
    }
    // next is advanced before push_back below, which may reallocate the path and leave the
    // reference level dangling. For a root with children b (holding c) and d, the wildcard yields
    // b, c, d.
    E4XNode* child = level.node->childAt(level.next++);
    if (!name.isAttribute() && matchesNode(name, child)) list->appendNode(child);
    appendAttributes(child);
    path.push_back({child, 0});
  }
  return list->asAtom();
}

Atom XMLObject::callProperty(const Multiname* name, int32_t argc, Atom* argv) {
  Toplevel* top = toplevel();
  // Methods on the prototype win over child elements of the same name; the children are searched
  // when the prototype chain gives undefined.
  Atom f = delegate ? delegate->getMultinameProperty(name) : kUndefinedAtom;
  if (f == kUndefinedAtom) {
    f = getMultinameProperty(name);
    XMLListObject* list = asXMLListObject(f);
    const bool simple = !(m_node->kindCode() & kE4XCommentOrInstruction) && !hasElementChild(m_node);
    // With no such method and no such child, simple content acts as its string, so a String method
    // can be called directly on an element that holds just text. A child of that name, or any
    // element child, rules this out.
    if (list && list->length() == 0 && simple) {
      const Atom s = stringValue()->asAtom();
      VTable* stringVTable = top->coreClass(kStringCoreClass)->instanceVTable();
      const Binding b = top->lookupBindingForCall(stringVTable->traits, name);
      return top->callPropertyByBinding(s, name, argc, argv, stringVTable, b);
    }
  }
  // Slot 0 of argv is the receiver and is overwritten here, so callers must provide it. The string
  // route above hands over the string as receiver instead.
  argv[0] = asAtom();
  if (!atomIsObject(f)) top->throwTypeError(kNotAFunction, core()->internLatin1("value"));
  return static_cast<ScriptObject*>(atomPtr(f))->call(argc, argv);
}

// ---- string conversion and enumeration ----

String* XMLObject::stringValue() {
  AvmCore* avm = core();
  const uint32_t kind = m_node->kindCode();
  if (kind & (kE4XAttribute | kE4XTextOrCData)) return m_node->nodeValue();
  // An element without element children gives the joined text of its children: "a", a comment and
  // the CDATA "b" give "ab", and no children give an empty string. The recursion goes one level
  // deep, since no child here is an element. Other nodes, including comments and instructions,
  // give their markup.
  if (kind == kE4XElement && !hasElementChild(m_node)) {
    String* out = avm->emptyString();
    for (uint32_t i = 0; i < m_node->childCount(); ++i) {
      E4XNode* child = m_node->childAt(i);
      if (child->kindCode() & kE4XCommentOrInstruction) continue;
      out = String::concat(out, wrap(child)->stringValue());
    }
    return out;
  }
  return toXMLString();
}

Atom XMLObject::defaultValueViaToString() { return stringValue()->asAtom(); }

// The enumeration has one step: 0 leads to 1 and 1 leads back to 0, which ends it. Index 1 stands
// for the name "0" and the object itself.
int32_t XMLObject::nextNameIndex(int32_t index) { return index == 0 ? 1 : 0; }

Atom XMLObject::nextName(int32_t index) {
  return index == 1 ? core()->internLatin1("0")->asAtom() : kNullStringAtom;
}

Atom XMLObject::nextValue(int32_t index) { return index == 1 ? asAtom() : kUndefinedAtom; }

// ---- notifications ----

void XMLObject::dispatchNotification(E4XNode* start, Atom target, String* type, Atom value, Atom detail) {
  ScriptObject* global = toplevel()->global();
  // Functions run from the changed node outwards. The parent is read after the call, so a function
  // that detaches its node ends the walk there.
  for (E4XNode* node = start; node; node = node->parent()) {
    ScriptObject* function = node->notifier();
    if (!function) continue;
    // argv[0] is the receiver and the count of 5 leaves it out, so six slots are filled. The first
    // argument is the node whose function is running and changes along the walk; target stays the
    // node where the change happened.
    Atom argv[6] = {global ? global->asAtom() : kNullObjectAtom,
                    wrap(node)->asAtom(),
                    type->asAtom(),
                    target,
                    value,
                    detail};
    function->call(5, argv);
  }
}

void XMLObject::notifyNonChildChange(String* type, Atom value, Atom detail) {
  // Tested before anything is wrapped, so a change in a tree without notification functions
  // creates no objects here.
  if (!hasNotifierInScope(m_node)) return;
  dispatchNotification(m_node, wrap(m_node)->asAtom(), type, value, detail);
}

void XMLObject::notifyChildChange(String* type, Atom value, E4XNode* detail) {
  if (!hasNotifierInScope(m_node)) return;
  const Atom target = wrap(m_node)->asAtom();
  const Atom detailAtom = detail ? wrap(detail)->asAtom() : kUndefinedAtom;
  // A value that is neither XML nor an XML list sends nothing at all.
  if (!asXMLObject(value) && !asXMLListObject(value)) return;
  dispatchNotification(m_node, target, type, value, detailAtom);
}

// ---- what an atom is ----

XMLObject* asXMLObject(Atom value) {
  if (!atomIsObject(value)) return nullptr;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  // The builtin type is a cheap first filter, and the cast then confirms the native class. An
  // object whose type says XML but which is no XMLObject gives null, so callers can use the result
  // without a further check.
  return object->builtinType() == kBuiltinXML ? dynamic_cast<XMLObject*>(object) : nullptr;
}

XMLListObject* asXMLListObject(Atom value) {
  if (!atomIsObject(value)) return nullptr;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  return object->builtinType() == kBuiltinXMLList ? dynamic_cast<XMLListObject*>(object) : nullptr;
}

}  // namespace velmora
