// The XML and XMLList natives: queries over a node's children, attributes
// and namespaces, the changes of children, names and namespaces with their
// notifications, and the list forms (mapped over the items, read through the
// list's protocol, or forwarded to a single item).
//
// Invariant: the recursive walks (normalize, removeNamespace) check the
// native stack at each level, like the copy and the serializer, so hostile
// deep trees give error 1023 instead of overflowing. Walks over children
// that remove entries re-read the count at each step.
#include "vm/e4x/XMLNatives.h"

#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/XmlNames.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/QNameClass.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace {

// These casts are not checked: callers must pass a receiver of the matching native type.
XMLObject* xmlOf(ScriptObject* self) { return static_cast<XMLObject*>(self); }
XMLListObject* listOf(ScriptObject* self) { return static_cast<XMLListObject*>(self); }

// The list a query answered, or null for anything else.
ScriptObject* listOrNull(Atom value) { return asXMLListObject(value); }

QNameClass* qnameClassOf(Toplevel* top) {
  return static_cast<QNameClass*>(top->builtinClassAt(kQNameClassId));
}

bool isNonEmptyString(Atom a) { return atomIsString(a) && static_cast<String*>(atomPtr(a))->length() > 0; }

// A value as a namespace: a namespace itself (unless fresh asks for a new
// object), a QName's URI, else the value's string as URI.
Namespace* namespaceOfValue(AvmCore* core, Atom value, bool fresh) {
  if (atomIsNamespace(value) && !fresh) return static_cast<Namespace*>(atomPtr(value));
  // The prefix of the QName is not used, just its URI.
  if (QNameObject* qname = asQNameObject(value)) return core->newNamespaceFromAtom(qname->uri());
  return core->newNamespaceFromAtom(value);
}

// The namespaces in scope on node, innermost first.
void inScope(XMLObject* x, const E4XNode* node, AtomList& out) {
  node->collectInScopeNamespaces(x->core(), out);
}

ArrayObject* arrayOf(Toplevel* top, const AtomList& items) {
  ArrayObject* array = top->arrayClass()->newArray(items.length());
  // An empty list has nothing to push and its buffer is not touched.
  if (items.length()) array->push(items.buffer(), items.length());
  return array;
}

// XML and XMLList values as they are, anything else parsed from its string.
Atom childValue(XMLObject* x, Atom value) {
  if (asXMLObject(value) || asXMLListObject(value)) return value;
  // A string is parsed here, so it may become an element and not just text.
  return x->xmlClass()->toXML(atomToString(x->core(), value)->asAtom());
}

XMLListObject* newListOf(Toplevel* top, Atom target, const Multiname* property) {
  auto* type = static_cast<XMLListClass*>(top->builtinClassAt(kXmlListClassId));
  return XMLListObject::create(type, target, property);
}

// The E4X name a query matches, as the property protocol reads it.
void queryName(Toplevel* top, Atom value, Multiname& out) {
  Multiname name;
  // Two steps: the value becomes an XML name, then the name is coerced as the list's property
  // methods do, so a query by value and one by name match the same nodes.
  top->toXmlName(value, name);
  top->coerceE4XMultiname(&name, out);
}

// A new list targeting x of the children whose kind is in mask.
XMLListObject* childrenOfKind(XMLObject* x, uint32_t mask) {
  // The nodes go in bare, and XML objects are made for them when an item is read. No property is
  // recorded, since a kind of node has no name.
  XMLListObject* list = newListOf(x->toplevel(), x->asAtom(), nullptr);
  E4XNode* node = x->node();
  for (uint32_t i = 0; i < node->childCount(); ++i)
    if (node->childAt(i)->kindCode() & mask) list->appendNode(node->childAt(i));
  return list;
}

// The first declaration of node with ns's URI, or null.
Namespace* declaredWithUri(const E4XNode* node, const Namespace* ns) {
  // Compares URIs and ignores prefixes, so with two declarations of one URI the first in
  // declaration order is returned.
  const AtomList* declarations = node->declarationList();
  for (uint32_t i = 0; i < node->declarationCount(); ++i)
    if (sameNamespaceUri(atomNamespace((*declarations)[i]), ns)) return atomNamespace((*declarations)[i]);
  return nullptr;
}

// Takes child i out of node, with "nodeRemoved" for an element when a
// notification function is in scope.
void removeChild(XMLObject* x, uint32_t i, bool notify) {
  E4XNode* node = x->node();
  E4XNode* child = node->childAt(i);
  // The parent link is cleared along with the removal from the children, so the function is told
  // about a node that is already detached. Later children move down by one, so a forward loop must
  // look at index i again.
  child->setParent(nullptr);
  node->removeChildNode(i);
  if (notify && child->isElement())
    x->notifyChildChange(x->xmlClass()->name(kXMLNodeRemoved),
                         XMLObject::create(x->xmlClass(), child)->asAtom(), nullptr);
}

// Joins neighbouring text nodes, drops those that end up empty or blank, and does the same in the
// elements below.
void normalizeNode(XMLObject* x) {
  checkTreeDepth(x->toplevel());
  E4XNode* node = x->node();
  // Looked up once for the whole pass over this node, so the cost of searching the scope is not
  // paid per child.
  const bool notify = hasNotifierInScope(node);
  XMLClass* type = x->xmlClass();
  // There is no step in the loop header: i moves on when the child stays, and stands still when
  // the child is removed and its successor takes the index.
  for (uint32_t i = 0; i < node->childCount();) {
    E4XNode* child = node->childAt(i);
    if (child->isElement()) {
      normalizeNode(XMLObject::create(type, child));
      ++i;
      continue;
    }
    // Comments and instructions stay and separate the text on either side, which is therefore not
    // joined.
    if (!(child->kindCode() & kE4XTextOrCData)) {
      ++i;
      continue;
    }
    // Kept for the comparison at the end, which decides whether the text changed.
    String* before = child->nodeValue();
    // The following texts are folded into the first, which remains. With "a", "b", "c" in a row,
    // the node at i becomes "ab" and then "abc", and index i + 1 is removed twice.
    while (i + 1 < node->childCount() && (node->childAt(i + 1)->kindCode() & kE4XTextOrCData)) {
      child->setNodeValue(String::concat(child->nodeValue(), node->childAt(i + 1)->nodeValue()));
      removeChild(x, i + 1, notify);
    }
    String* after = child->nodeValue();
    // Blank text is tested after joining, so a space next to a word is kept as part of the joined
    // text.
    if (after->length() == 0 || after->isWhitespace()) {
      removeChild(x, i, notify);
    } else {
      ++i;
    }
    // Reported when the text differs by content, not merely as another string object. The old
    // value is undefined when the node had none.
    if (notify && after != before && !(before && after->equals(before)))
      XMLObject::create(type, child)
          ->notifyNonChildChange(type->name(kXMLTextSet), after->asAtom(),
                                 before ? before->asAtom() : kUndefinedAtom);
  }
}

// Works from the element down. The two checks below return before the recursion, so an element
// that uses the namespace also leaves its descendants untouched.
void removeNamespaceFrom(XMLObject* x, Namespace* ns) {
  checkTreeDepth(x->toplevel());
  E4XNode* node = x->node();
  if (!node->isElement()) return;
  // A namespace the element or one of its attributes is named in stays.
  if (declaredWithUri(node, node->nodeNamespace(x->publicNS())) == ns) return;
  for (uint32_t i = 0; i < node->attributeCount(); ++i) {
    Namespace* own = node->attributeAt(i)->nodeNamespace(x->publicNS());
    if (own && declaredWithUri(node, own) == ns) return;
  }
  for (uint32_t i = 0; i < node->declarationCount(); ++i) {
    Namespace* declared = atomNamespace((*node->declarationList())[i]);
    if (!sameNamespaceUri(declared, ns)) continue;
    // A namespace without a prefix matches on the URI alone, so the first declaration with that
    // URI goes. With a prefix, the prefix has to match too.
    if (ns->prefix() == kUndefinedAtom) {
      // Leaving the loop right after the removal means the shifted indexes behind it are not used.
      node->removeDeclarationAt(i);
      break;
    }
    if (atomIsString(declared->prefix()) && !isNonEmptyString(declared->prefix())) break;
    if (sameNamespacePrefix(declared->prefix(), ns->prefix())) {
      node->removeDeclarationAt(i);
      break;
    }
  }
  // The descendants are handled whether or not a declaration was found on this element.
  for (uint32_t i = 0; i < node->childCount(); ++i)
    if (node->childAt(i)->isElement())
      removeNamespaceFrom(XMLObject::create(x->xmlClass(), node->childAt(i)), ns);
  // Comes after the recursion, so inner elements report before the outer one, and it is sent even
  // if this element had no matching declaration.
  x->notifyNonChildChange(x->xmlClass()->name(kXMLNamespaceRemoved), ns->asAtom(), kUndefinedAtom);
}

// Shared by insertChildAfter and insertChildBefore. Answers x when the child was inserted, and
// undefined when x is no element or the reference child cannot be found.
Atom insertChildAt(XMLObject* x, Atom child1, Atom child2, bool after) {
  E4XNode* node = x->node();
  if (!node->isElement()) return kUndefinedAtom;
  const Atom value = childValue(x, child2);
  uint32_t index;
  if (child1 == kNullObjectAtom) {
    // With null as reference, after nothing means the front and before nothing means the end.
    index = after ? 0 : node->contentLength();
  } else {
    E4XNode* reference = nullptr;
    if (XMLObject* xml = asXMLObject(child1)) {
      // The reference may be an XML object or a list of exactly one item; a longer or empty list
      // names no single position.
      reference = xml->node();
    } else if (XMLListObject* list = asXMLListObject(child1); list && list->length() == 1) {
      reference = list->itemNode(0);
    }
    if (!reference) return kUndefinedAtom;
    const int32_t at = E4XNode::childIndex(node, reference);
    if (at < 0) return kUndefinedAtom;
    // With children a, b, c and b as reference, at is 1: inserting before uses index 1 and
    // inserting after uses 2.
    index = static_cast<uint32_t>(at) + (after ? 1 : 0);
  }
  node->insertValue(x->toplevel(), index, value);
  // Sent after the insertion, so the function sees the new child in place.
  x->notifyChildChange(x->xmlClass()->name(kXMLNodeAdded), value, nullptr);
  return x->asAtom();
}

}  // namespace

// ---- XML: queries ----

String* XMLNatives::toString(MethodEnv*, ScriptObject* self) { return xmlOf(self)->stringValue(); }

String* XMLNatives::toXMLString(MethodEnv*, ScriptObject* self) { return xmlOf(self)->toXMLString(); }

AotBool XMLNatives::hasOwnProperty(MethodEnv*, ScriptObject* self, Atom name) {
  return xmlOf(self)->hasAtomProperty(name);
}

AotBool XMLNatives::propertyIsEnumerable(MethodEnv*, ScriptObject* self, Atom name) {
  // An XML value behaves like a list of one item, so the single enumerable name is "0".
  return atomToString(self->core(), name)->equalsLatin1("0");
}

ScriptObject* XMLNatives::attribute(MethodEnv*, ScriptObject* self, Atom name) {
  Toplevel* top = self->toplevel();
  // The name is turned into an attribute name first, so the ordinary property lookup searches
  // attributes and not child elements.
  return listOrNull(xmlOf(self)->getAtomProperty(top->toAttributeName(name)->asAtom()));
}

ScriptObject* XMLNatives::attributes(MethodEnv* env, ScriptObject* self) {
  // The wildcard as attribute name matches the attributes whatever they are called.
  return attribute(env, self, self->core()->constant(kAsteriskString)->asAtom());
}

ScriptObject* XMLNatives::child(MethodEnv*, ScriptObject* self, Atom name) {
  XMLObject* x = xmlOf(self);
  uint32_t index;
  // A name that reads as an array index picks a child by position, counting text and comments too:
  // "1" is the second child of whatever kind. An index past the end gives an empty list.
  if (atomToString(x->core(), name)->toArrayIndex(index)) {
    // The list has no target, so if it is empty, an assignment through it creates nothing in x.
    XMLListObject* list = newListOf(x->toplevel(), kNullObjectAtom, nullptr);
    if (index < x->node()->childCount()) list->appendNode(x->node()->childAt(index));
    return list;
  }
  return listOrNull(x->getAtomProperty(name));
}

int32_t XMLNatives::childIndex(MethodEnv*, ScriptObject* self) {
  E4XNode* node = xmlOf(self)->node();
  // An attribute has a parent but no place among its children, so it gets -1 like a node without a
  // parent.
  if (!node->parent() || node->kindCode() == kE4XAttribute) return -1;
  return E4XNode::childIndex(node->parent(), node);
}

ScriptObject* XMLNatives::children(MethodEnv*, ScriptObject* self) {
  return listOrNull(xmlOf(self)->getAtomProperty(self->core()->constant(kAsteriskString)->asAtom()));
}

ScriptObject* XMLNatives::comments(MethodEnv*, ScriptObject* self) {
  return childrenOfKind(xmlOf(self), kE4XComment);
}

ScriptObject* XMLNatives::text(MethodEnv*, ScriptObject* self) {
  return childrenOfKind(xmlOf(self), kE4XTextOrCData);
}

AotBool XMLNatives::contains(MethodEnv*, ScriptObject* self, Atom value) {
  XMLObject* x = xmlOf(self);
  // The same object needs no comparison of trees. Otherwise the argument must be an XML object,
  // and equality is by structure.
  if (value == x->asAtom()) return true;
  XMLObject* other = asXMLObject(value);
  return other && E4XNode::equalsNode(x->toplevel(), x->node(), other->node(), x->publicNS());
}

ScriptObject* XMLNatives::copy(MethodEnv*, ScriptObject* self) { return xmlOf(self)->deepCopy(); }

ScriptObject* XMLNatives::descendants(MethodEnv*, ScriptObject* self, Atom name) {
  Multiname m;
  self->toplevel()->toXmlName(name, m);
  return listOrNull(xmlOf(self)->getDescendants(&m));
}

ScriptObject* XMLNatives::elements(MethodEnv*, ScriptObject* self, Atom name) {
  XMLObject* x = xmlOf(self);
  Multiname m;
  queryName(x->toplevel(), name, m);
  XMLListObject* list = newListOf(x->toplevel(), x->asAtom(), nullptr);
  // Attributes are not children, so an attribute name gives an empty list that still targets x.
  if (m.isAttribute()) return list;
  E4XNode* node = x->node();
  for (uint32_t i = 0; i < node->childCount(); ++i) {
    E4XNode* c = node->childAt(i);
    if (c->isElement() && x->matchesNode(m, c)) list->appendNode(c);
  }
  return list;
}

ScriptObject* XMLNatives::processingInstructions(MethodEnv*, ScriptObject* self, Atom name) {
  XMLObject* x = xmlOf(self);
  Multiname m;
  queryName(x->toplevel(), name, m);
  XMLListObject* list = newListOf(x->toplevel(), x->asAtom(), nullptr);
  if (m.isAttribute()) return list;
  E4XNode* node = x->node();
  for (uint32_t i = 0; i < node->childCount(); ++i) {
    E4XNode* c = node->childAt(i);
    if (c->kindCode() != kE4XProcessingInstruction) continue;
    // An instruction is matched by its target name, as an element would be.
    Multiname own;
    // The wildcard takes the instructions unless it is qualified by a namespace; another name has
    // to match the instruction's own.
    if (m.isAnyName() ? !m.isQualified() : (c->getQName(own, x->publicNS()) && m.matches(&own)))
      list->appendNode(c);
  }
  return list;
}

AotBool XMLNatives::hasComplexContent(MethodEnv*, ScriptObject* self) {
  E4XNode* node = xmlOf(self)->node();
  // Text, comments and the like are not complex, and neither is an element that holds just text.
  return node->isElement() && hasElementChild(node);
}

AotBool XMLNatives::hasSimpleContent(MethodEnv*, ScriptObject* self) {
  return velmora::hasSimpleContent(xmlOf(self)->node());
}

Atom XMLNatives::localName(MethodEnv*, ScriptObject* self) {
  String* local = xmlOf(self)->node()->localName();
  return local ? local->asAtom() : kNullObjectAtom;
}

Atom XMLNatives::name(MethodEnv*, ScriptObject* self) {
  XMLObject* x = xmlOf(self);
  Multiname m;
  // Nodes without a name, such as text, answer null and not an empty QName.
  if (!x->nodeQName(m)) return kNullObjectAtom;
  return QNameObject::create(qnameClassOf(x->toplevel()), m)->asAtom();
}

String* XMLNatives::nodeKind(MethodEnv*, ScriptObject* self) {
  return xmlOf(self)->node()->kindName(xmlOf(self)->xmlClass());
}

Atom XMLNatives::parent(MethodEnv*, ScriptObject* self) {
  XMLObject* p = xmlOf(self)->parentXML();
  return p ? p->asAtom() : kUndefinedAtom;
}

ScriptObject* XMLNatives::notification(MethodEnv*, ScriptObject* self) {
  return xmlOf(self)->node()->notifier();
}

// ---- XML: namespaces ----

ArrayObject* XMLNatives::inScopeNamespaces(MethodEnv*, ScriptObject* self) {
  XMLObject* x = xmlOf(self);
  AtomList found(x->gc(), 0);
  inScope(x, x->node(), found);
  // The result is not left empty: when nothing is declared up the tree, it holds the public
  // namespace alone.
  if (found.length() == 0) {
    const Atom only = x->publicNS()->asAtom();
    found.atomListSplice(0, 1, 0, &only, 0);
  }
  return arrayOf(x->toplevel(), found);
}

// Reports the declarations this element adds to what its ancestors already provide.
ArrayObject* XMLNatives::namespaceDeclarations(MethodEnv*, ScriptObject* self) {
  XMLObject* x = xmlOf(self);
  E4XNode* node = x->node();
  AtomList out(x->gc(), 0);
  if (node->isElement()) {
    AtomList inherited(x->gc(), 0);
    // Collected from the parent upward, so the element's own declarations are not compared with
    // themselves.
    if (node->parent()) inScope(x, node->parent(), inherited);
    for (uint32_t i = 0; i < node->declarationCount(); ++i) {
      Namespace* ns = atomNamespace((*node->declarationList())[i]);
      const bool prefixed = isNonEmptyString(ns->prefix());
      // A declaration without prefix and without URI names no namespace and is left out.
      if (!prefixed && ns->uri()->length() == 0) continue;
      bool redundant = false;
      for (uint32_t j = 0; j < inherited.length() && !redundant; ++j) {
        const Namespace* held = atomNamespace(inherited[j]);
        // Without a prefix the same URI further up is enough to be redundant; with one, both must
        // agree. If the parent declares p for urn:a, a child's default declaration of urn:a is
        // left out, while a child's q for urn:a is reported.
        redundant =
            sameNamespaceUri(held, ns) && (!prefixed || sameNamespacePrefix(held->prefix(), ns->prefix()));
      }
      if (redundant) continue;
      out.atomListAppend(ns->asAtom());
    }
  }
  return arrayOf(x->toplevel(), out);
}

Atom XMLNatives::namespace_(MethodEnv*, ScriptObject* self, Atom prefix, int32_t given) {
  XMLObject* x = xmlOf(self);
  AvmCore* core = x->core();
  E4XNode* node = x->node();
  AtomList found(x->gc(), 0);
  inScope(x, node, found);
  // given tells whether the caller passed a prefix, which keeps a missing argument apart from a
  // prefix passed as undefined.
  if (given > 0) {
    const Atom wanted = core->internString(atomToString(core, prefix))->asAtom();
    // The innermost namespace comes first, so a prefix declared again on an inner element hides
    // the outer one.
    for (uint32_t i = 0; i < found.length(); ++i)
      if (sameNamespacePrefix(atomNamespace(found[i])->prefix(), wanted)) return found[i];
    // An unknown prefix gives undefined, whereas a node that cannot have a namespace gives null
    // below.
    return kUndefinedAtom;
  }
  if (node->kindCode() & kE4XLeafContent) return kNullObjectAtom;
  Namespace* own = node->nodeNamespace(x->publicNS());
  // The namespace object in scope is preferred because it carries the declared prefix; the
  // fallback below is built from the URI alone.
  for (uint32_t i = 0; i < found.length(); ++i)
    if (sameNamespaceUri(atomNamespace(found[i]), own)) return found[i];
  return core->newNamespaceFromAtom(own->uri()->asAtom())->asAtom();
}

ScriptObject* XMLNatives::addNamespace(MethodEnv*, ScriptObject* self, Atom ns) {
  XMLObject* x = xmlOf(self);
  Namespace* n = namespaceOfValue(x->core(), ns, false);
  x->node()->declareNamespace(x->core(), n);
  // Sent after the declaration call, without asking whether that call changed anything.
  x->notifyNonChildChange(x->xmlClass()->name(kXMLNamespaceAdded), n->asAtom(), kUndefinedAtom);
  return x;
}

void XMLNatives::setNamespace(MethodEnv*, ScriptObject* self, Atom ns) {
  XMLObject* x = xmlOf(self);
  AvmCore* core = x->core();
  E4XNode* node = x->node();
  if (node->kindCode() & kE4XLeafContent) return;
  // Asks for a fresh object, so the node does not share the namespace object that was passed in.
  Namespace* n = namespaceOfValue(core, ns, true);
  if (String* local = node->localName()) node->setNodeName(core, local, n);
  // Declarations live on elements, so for an attribute the namespace is declared on the element
  // that holds it.
  if (node->kindCode() == kE4XAttribute) {
    if (node->parent()) node->parent()->declareNamespace(core, n);
  } else {
    node->declareNamespace(core, n);
  }
  x->notifyNonChildChange(x->xmlClass()->name(kXMLNamespaceSet), n->asAtom(), kUndefinedAtom);
}

ScriptObject* XMLNatives::removeNamespace(MethodEnv*, ScriptObject* self, Atom ns) {
  XMLObject* x = xmlOf(self);
  // Other kinds of node are left alone, but the receiver is still returned so that calls can be
  // chained.
  if (x->node()->isElement()) removeNamespaceFrom(x, namespaceOfValue(x->core(), ns, false));
  return x;
}

// ---- XML: names ----

void XMLNatives::setName(MethodEnv*, ScriptObject* self, Atom name) {
  XMLObject* x = xmlOf(self);
  AvmCore* core = x->core();
  Toplevel* top = x->toplevel();
  E4XNode* node = x->node();
  if (node->kindCode() & kE4XTextCDataOrComment) return;
  // A QName with a null URI is reduced to its local name, so it is treated like a plain string
  // below.
  if (QNameObject* q = asQNameObject(name); q && atomIsNull(q->uri())) name = q->localName()->asAtom();
  QNameObject* n = QNameObject::create(qnameClassOf(top), name, false);
  // A QName for the wildcard has no name string; "*" stands in so that the check and its error
  // message have something to show.
  String* local = n->multiname().name() ? n->multiname().name() : core->constant(kAsteriskString);
  if (!isXMLName(core, local->asAtom())) top->throwTypeError(kInvalidXmlName, local);
  // Read before the change because the notification reports it. A node that has no name so far
  // does not get one.
  String* old = node->localName();
  if (!old) return;
  // An instruction has a target name but no namespace of its own, so the URI given with the name
  // is dropped.
  if (node->kindCode() == kE4XProcessingInstruction) {
    node->setNodeName(core, local, x->publicNS());
  } else {
    const Multiname& m = n->multiname();
    Namespace* ns = m.namespaceCount() ? m.namespaceAt(0) : nullptr;
    node->setNodeName(core, local, ns ? ns : x->publicNS());
    // An empty URI needs no declaration. Any other is declared on the element, or on the parent
    // element for an attribute, so that the new name can be written with a declaration in scope.
    if (ns && ns->uri()->length()) {
      // Read back from the node, so what gets declared is the namespace the node now uses.
      Namespace* named = node->nodeNamespace(x->publicNS());
      if (node->isElement()) {
        node->declareNamespace(core, named);
      } else if (node->parent()) {
        node->parent()->declareNamespace(core, named);
      }
    }
  }
  x->notifyNonChildChange(x->xmlClass()->name(kXMLNameSet), name, old->asAtom());
}

void XMLNatives::setLocalName(MethodEnv*, ScriptObject* self, Atom name) {
  XMLObject* x = xmlOf(self);
  AvmCore* core = x->core();
  E4XNode* node = x->node();
  if (node->kindCode() & kE4XTextCDataOrComment) return;
  QNameObject* q = asQNameObject(name);
  // Of a QName just the local part counts; its URI is ignored.
  String* local = q ? q->localName() : core->internString(atomToString(core, name));
  if (!isXMLName(core, local->asAtom())) x->toplevel()->throwTypeError(kInvalidXmlName, local);
  String* old = node->localName();
  if (!old) return;
  // The node's present namespace is passed along, so the change is limited to the local name.
  node->setNodeName(core, local, node->nodeNamespace(x->publicNS()));
  x->notifyNonChildChange(x->xmlClass()->name(kXMLNameSet), local->asAtom(), old->asAtom());
}

// ---- XML: changing children ----

ScriptObject* XMLNatives::appendChild(MethodEnv*, ScriptObject* self, Atom child) {
  XMLObject* x = xmlOf(self);
  const Atom value = childValue(x, child);
  // Goes through the list of children, whose index assignment creates nodes, converts values and
  // sends the notifications, so that logic is not repeated here.
  XMLListObject* list = asXMLListObject(x->getAtomProperty(x->core()->constant(kAsteriskString)->asAtom()));
  // The content length is an index at or past the end of that list, which makes the assignment an
  // append.
  list->setUintProperty(x->node()->contentLength(), value);
  return x;
}

ScriptObject* XMLNatives::prependChild(MethodEnv*, ScriptObject* self, Atom value) {
  XMLObject* x = xmlOf(self);
  const Atom c = childValue(x, value);
  // Inserts at the front directly, since the list's index assignment can append or replace but
  // cannot insert before its first item.
  x->node()->insertValue(x->toplevel(), 0, c);
  x->notifyChildChange(x->xmlClass()->name(kXMLNodeAdded), c, nullptr);
  return x;
}

Atom XMLNatives::insertChildAfter(MethodEnv*, ScriptObject* self, Atom child1, Atom child2) {
  return insertChildAt(xmlOf(self), child1, child2, true);
}

Atom XMLNatives::insertChildBefore(MethodEnv*, ScriptObject* self, Atom child1, Atom child2) {
  return insertChildAt(xmlOf(self), child1, child2, false);
}

ScriptObject* XMLNatives::setChildren(MethodEnv*, ScriptObject* self, Atom value) {
  self->setAtomProperty(self->core()->constant(kAsteriskString)->asAtom(), value);
  return self;
}

// Puts a value in place of the child at an index, or in place of the children with a name. Several
// matches collapse into one replacement at the position of the first.
ScriptObject* XMLNatives::replace(MethodEnv*, ScriptObject* self, Atom name, Atom value) {
  XMLObject* x = xmlOf(self);
  AvmCore* core = x->core();
  Toplevel* top = x->toplevel();
  E4XNode* node = x->node();
  if (!node->isElement()) return x;
  Atom c;
  if (XMLObject* xml = asXMLObject(value)) {
    // The value is copied before use, so the tree it came from keeps its nodes and x can even be
    // placed inside itself without forming a cycle.
    c = xml->deepCopy()->asAtom();
  } else if (XMLListObject* list = asXMLListObject(value)) {
    c = list->copyList(x->xmlClass(), x->publicNS())->asAtom();
  } else {
    c = x->xmlClass()->toXML(atomToString(core, value)->asAtom());
  }
  XMLClass* type = x->xmlClass();
  uint32_t index;
  // With an index the name matching is skipped altogether.
  if (atomToString(core, name)->toArrayIndex(index)) {
    E4XNode* replaced = node->replaceValue(top, index, c, kUndefinedAtom);
    x->notifyChildChange(type->name(kXMLNodeChanged), c, replaced);
    return x;
  }
  Multiname n;
  {
    // The name record is copied out; the temporary QName is not kept.
    QNameObject* q = QNameObject::create(qnameClassOf(top), name, false);
    Multiname m;
    top->toXmlName(q->asAtom(), m);
    top->coerceE4XMultiname(&m, n);
  }
  const bool notify = hasNotifierInScope(node);
  E4XNode* match = nullptr;
  // Runs backwards and keeps the lowest match. With children a1, b, a2 and the name a, a2 is found
  // first; reaching a1 removes a2, and a1 is then replaced, which leaves c, b.
  for (uint32_t k = node->childCount(); k-- > 0;) {
    // A removal can run a notification function that takes out more children, so k may lie past
    // the present end.
    if (k >= node->childCount()) continue;
    E4XNode* c2 = node->childAt(k);
    // A node without a name is matched by the wildcard alone.
    if (c2->isElement() ? !x->matchesNode(n, c2) : !(n.isAnyName() && !n.isAttribute())) continue;
    if (match) {
      // The match is looked up by node and not by a remembered index, which may have shifted in
      // the meantime.
      const int32_t at = E4XNode::childIndex(node, match);
      if (at >= 0) removeChild(x, static_cast<uint32_t>(at), notify);
    }
    match = c2;
  }
  // Looked up once more for the same reason. If nothing matched, or the match has left the node, x
  // is returned unchanged by this last step.
  const int32_t at = match ? E4XNode::childIndex(node, match) : -1;
  if (at < 0) return x;
  E4XNode* replaced = node->replaceValue(top, static_cast<uint32_t>(at), c, kUndefinedAtom);
  // Reported as a change if a node was replaced, else as an addition.
  x->notifyChildChange(type->name(replaced ? kXMLNodeChanged : kXMLNodeAdded), c, replaced);
  return x;
}

ScriptObject* XMLNatives::normalize(MethodEnv*, ScriptObject* self) {
  normalizeNode(xmlOf(self));
  return self;
}

// ---- XML: notifications ----

Atom XMLNatives::setNotification(MethodEnv*, ScriptObject* self, ScriptObject* f) {
  AvmCore* core = self->core();
  // Null passes the check and goes on to the node; a value that is not a Function throws an
  // ArgumentError naming the parameter.
  if (f && !atomIsType(f->asAtom(), core->builtinTraits().traits[kBuiltinFunction]))
    self->toplevel()->throwArgumentErrorString(kInvalidArgumentValue, core->newStringFromLatin1("f"));
  xmlOf(self)->node()->attachNotifier(f, xmlOf(self)->publicNS());
  return kUndefinedAtom;
}

// ---- XMLList ----

namespace {

// The single item of a one-item list as an XML object; TypeError 1086
// naming method otherwise.
XMLObject* singleItem(ScriptObject* self, const char* method) {
  // Guards the methods that make sense for one node. An empty list fails the check just like one
  // with several items.
  XMLListObject* list = listOf(self);
  if (list->length() != 1)
    list->toplevel()->throwTypeError(kSingleItemListOnly, list->core()->internLatin1(method));
  return list->itemXML(0);
}

// A new list targeting the receiver with the non-empty answers of query
// over the element items (every item when allKinds).
template <class Query>
XMLListObject* mapItems(XMLListObject* list, const Multiname* property, bool allKinds, Query query) {
  // The receiver as target matters when no item answers: the empty result then still knows which
  // list it was taken from.
  XMLListObject* out = newListOf(list->toplevel(), list->asAtom(), property);
  for (uint32_t i = 0; i < list->length(); ++i) {
    if (!allKinds && !list->itemNode(i)->isElement()) continue;
    ScriptObject* answer = query(list->itemXML(i));
    XMLListObject* found = answer ? asXMLListObject(answer->asAtom()) : nullptr;
    // Appending takes over the target of the answer, so for a result with items the target is that
    // of the last non-empty answer.
    if (found && found->length()) out->appendValue(found->asAtom());
  }
  return out;
}

}  // namespace

String* XMLListNatives::toString(MethodEnv*, ScriptObject* self) { return listOf(self)->stringValue(); }

String* XMLListNatives::toXMLString(MethodEnv*, ScriptObject* self) { return listOf(self)->toXMLString(); }

AotBool XMLListNatives::hasOwnProperty(MethodEnv*, ScriptObject* self, Atom name) {
  return listOf(self)->hasAtomProperty(name);
}

AotBool XMLListNatives::propertyIsEnumerable(MethodEnv*, ScriptObject* self, Atom name) {
  // A name that is not a number becomes NaN, for which both comparisons are false.
  const double n = atomToNumber(name);
  return n >= 0 && n < double(listOf(self)->length());
}

ScriptObject* XMLListNatives::attribute(MethodEnv*, ScriptObject* self, Atom name) {
  return listOrNull(listOf(self)->getAtomProperty(self->toplevel()->toAttributeName(name)->asAtom()));
}

ScriptObject* XMLListNatives::attributes(MethodEnv* env, ScriptObject* self) {
  return attribute(env, self, self->core()->constant(kAsteriskString)->asAtom());
}

ScriptObject* XMLListNatives::child(MethodEnv* env, ScriptObject* self, Atom name) {
  // Applies to items of every kind. An index is applied per item and not to the list: child(0) on
  // two elements gives the first child of each.
  return mapItems(listOf(self), nullptr, true, [&](XMLObject* x) { return XMLNatives::child(env, x, name); });
}

ScriptObject* XMLListNatives::children(MethodEnv*, ScriptObject* self) {
  return listOrNull(listOf(self)->getAtomProperty(self->core()->constant(kAsteriskString)->asAtom()));
}

ScriptObject* XMLListNatives::comments(MethodEnv* env, ScriptObject* self) {
  return mapItems(listOf(self), nullptr, false, [&](XMLObject* x) { return XMLNatives::comments(env, x); });
}

ScriptObject* XMLListNatives::text(MethodEnv* env, ScriptObject* self) {
  return mapItems(listOf(self), nullptr, false, [&](XMLObject* x) { return XMLNatives::text(env, x); });
}

ScriptObject* XMLListNatives::processingInstructions(MethodEnv* env, ScriptObject* self, Atom name) {
  return mapItems(listOf(self), nullptr, false,
                  [&](XMLObject* x) { return XMLNatives::processingInstructions(env, x, name); });
}

ScriptObject* XMLListNatives::elements(MethodEnv* env, ScriptObject* self, Atom name) {
  Multiname m;
  self->toplevel()->toXmlName(name, m);
  // The name goes along as the target property, so an empty result records which element was asked
  // for.
  return mapItems(listOf(self), &m, false, [&](XMLObject* x) { return XMLNatives::elements(env, x, name); });
}

AotBool XMLListNatives::contains(MethodEnv*, ScriptObject* self, Atom value) {
  XMLListObject* list = listOf(self);
  // Uses the same comparison of single items as the list's equality, so a bare node is compared by
  // structure too.
  for (uint32_t i = 0; i < list->length(); ++i)
    if (list->itemEquals(i, value)) return true;
  return false;
}

ScriptObject* XMLListNatives::copy(MethodEnv*, ScriptObject* self) {
  XMLListObject* list = listOf(self);
  return list->copyList(list->xmlClass(), list->core()->callerPublicNamespace());
}

ScriptObject* XMLListNatives::descendants(MethodEnv*, ScriptObject* self, Atom name) {
  Multiname m;
  self->toplevel()->toXmlName(name, m);
  return listOrNull(listOf(self)->getDescendants(&m));
}

AotBool XMLListNatives::hasComplexContent(MethodEnv*, ScriptObject* self) {
  XMLListObject* list = listOf(self);
  const uint32_t count = list->length();
  // One item is judged by its content, several by their kind: a single element holding text is not
  // complex, but two such elements are. An empty list is not complex.
  if (count == 1) return list->itemNode(0)->isElement() && hasElementChild(list->itemNode(0));
  for (uint32_t i = 0; i < count; ++i)
    if (list->itemNode(i)->isElement()) return true;
  return false;
}

AotBool XMLListNatives::hasSimpleContent(MethodEnv*, ScriptObject* self) {
  return listOf(self)->hasSimpleContent();
}

int32_t XMLListNatives::length(MethodEnv*, ScriptObject* self) { return int32_t(listOf(self)->length()); }

Atom XMLListNatives::parent(MethodEnv*, ScriptObject* self) {
  XMLListObject* list = listOf(self);
  // Defined when the items agree on one parent. An empty list, an item without a parent or two
  // different parents give undefined.
  if (list->length() == 0) return kUndefinedAtom;
  E4XNode* first = list->itemNode(0)->parent();
  if (!first) return kUndefinedAtom;
  for (uint32_t i = 1; i < list->length(); ++i)
    if (list->itemNode(i)->parent() != first) return kUndefinedAtom;
  // The nodes' parents have been compared already, so the first item can answer for the others.
  return list->itemXML(0)->parentXML()->asAtom();
}

// Elements are normalized inside, and text items that follow each other in this list are joined.
// Neighbours in the list need not be neighbours in a tree, so texts from different parents are
// joined as well.
ScriptObject* XMLListNatives::normalize(MethodEnv* env, ScriptObject* self) {
  XMLListObject* list = listOf(self);
  AvmCore* core = list->core();
  for (uint32_t i = 0; i < list->length();) {
    E4XNode* item = list->itemNode(i);
    if (item->isElement()) {
      XMLNatives::normalize(env, list->itemXML(i));
      ++i;
      continue;
    }
    if (!(item->kindCode() & kE4XTextOrCData)) {
      ++i;
      continue;
    }
    while (i + 1 < list->length() && (list->itemNode(i + 1)->kindCode() & kE4XTextOrCData)) {
      String* next = list->itemNode(i + 1)->nodeValue();
      String* own = item->nodeValue();
      // A node without a value is replaced by a string before joining, so concat is not handed a
      // null pointer.
      item->setNodeValue(String::concat(own ? own : core->nullString(), next ? next : core->nullString()));
      // Removes the item from its parent as well as from the list, so the joined text does not
      // appear twice in the tree.
      list->deleteUintProperty(i + 1);
    }
    // Just empty text is dropped here; blank text stays, unlike in the normalization of a single
    // element. After a removal i stays, since the next item has moved into its place.
    if (item->nodeValue()->length() == 0) {
      list->deleteUintProperty(i);
    } else {
      ++i;
    }
  }
  return list;
}

Atom XMLListNatives::name(MethodEnv* env, ScriptObject* self) {
  // This and the forms below pass the call to the single item. The string given to singleItem is
  // the method name shown in the error.
  return XMLNatives::name(env, singleItem(self, "name"));
}

ScriptObject* XMLListNatives::addNamespace(MethodEnv* env, ScriptObject* self, Atom ns) {
  return XMLNatives::addNamespace(env, singleItem(self, "addNamespace"), ns);
}

ScriptObject* XMLListNatives::appendChild(MethodEnv* env, ScriptObject* self, Atom child) {
  return XMLNatives::appendChild(env, singleItem(self, "appendChild"), child);
}

int32_t XMLListNatives::childIndex(MethodEnv* env, ScriptObject* self) {
  return XMLNatives::childIndex(env, singleItem(self, "childIndex"));
}

ArrayObject* XMLListNatives::inScopeNamespaces(MethodEnv* env, ScriptObject* self) {
  return XMLNatives::inScopeNamespaces(env, singleItem(self, "inScopeNamespaces"));
}

Atom XMLListNatives::insertChildAfter(MethodEnv* env, ScriptObject* self, Atom child1, Atom child2) {
  return XMLNatives::insertChildAfter(env, singleItem(self, "insertChildAfter"), child1, child2);
}

Atom XMLListNatives::insertChildBefore(MethodEnv* env, ScriptObject* self, Atom child1, Atom child2) {
  return XMLNatives::insertChildBefore(env, singleItem(self, "insertChildBefore"), child1, child2);
}

String* XMLListNatives::nodeKind(MethodEnv* env, ScriptObject* self) {
  return XMLNatives::nodeKind(env, singleItem(self, "nodeKind"));
}

Atom XMLListNatives::namespace_(MethodEnv* env, ScriptObject* self, Atom prefix, int32_t given) {
  return XMLNatives::namespace_(env, singleItem(self, "namespace"), prefix, given);
}

Atom XMLListNatives::localName(MethodEnv* env, ScriptObject* self) {
  const Atom local = XMLNatives::localName(env, singleItem(self, "localName"));
  // The XML form answers a null object for a node without a name; the list form turns it into a
  // null string.
  return atomIsNull(local) ? kNullStringAtom : local;
}

ArrayObject* XMLListNatives::namespaceDeclarations(MethodEnv* env, ScriptObject* self) {
  return XMLNatives::namespaceDeclarations(env, singleItem(self, "namespaceDeclarations"));
}

ScriptObject* XMLListNatives::prependChild(MethodEnv* env, ScriptObject* self, Atom value) {
  return XMLNatives::prependChild(env, singleItem(self, "prependChild"), value);
}

ScriptObject* XMLListNatives::removeNamespace(MethodEnv* env, ScriptObject* self, Atom ns) {
  return XMLNatives::removeNamespace(env, singleItem(self, "removeNamespace"), ns);
}

ScriptObject* XMLListNatives::replace(MethodEnv* env, ScriptObject* self, Atom name, Atom value) {
  return XMLNatives::replace(env, singleItem(self, "replace"), name, value);
}

ScriptObject* XMLListNatives::setChildren(MethodEnv* env, ScriptObject* self, Atom value) {
  return XMLNatives::setChildren(env, singleItem(self, "setChildren"), value);
}

void XMLListNatives::setLocalName(MethodEnv* env, ScriptObject* self, Atom name) {
  XMLNatives::setLocalName(env, singleItem(self, "setLocalName"), name);
}

void XMLListNatives::setName(MethodEnv* env, ScriptObject* self, Atom name) {
  XMLNatives::setName(env, singleItem(self, "setName"), name);
}

void XMLListNatives::setNamespace(MethodEnv* env, ScriptObject* self, Atom ns) {
  XMLNatives::setNamespace(env, singleItem(self, "setNamespace"), ns);
}

}  // namespace velmora
