// XMLList instances: construction, appending, target bookkeeping, the E4X
// property protocol with the index assignment, equality, the string forms
// and the release of what a list counts.
//
// Invariants: the constructor's stores are first stores into zeroed memory
// (init barriers, nothing released); every later store releases the old
// value through its barrier, so the destructor balances the counts exactly.
// Every walk over the items re-reads the count each step: a notification
// function may change the list or the tree in between.
#include "vm/e4x/XMLListObject.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringStreams.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

void assignMultinameInObject(const void* container, Multiname* dest, const Multiname& source) {
  // The copy at the end is a plain store with no barrier of its own, so the container is reported
  // to the collector once, before its record changes.
  gc::GC::gcOf(container)->writeBarrierOn(container);
  // The new counts first, so assigning a record to itself keeps them.
  gc::rcIncrement(source.name());
  gc::rcIncrement(source.namespaceOrNull());
  gc::rcDecrement(dest->name());
  gc::rcDecrement(dest->namespaceOrNull());
  *dest = source;
}

// Works on zeroed memory. The item list starts with capacity 0, so a query that matches nothing
// costs no buffer.
XMLListObject::XMLListObject(XMLListClass* type, Atom targetObject, const Multiname* targetProperty)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()), m_children(gc(), 0) {
  // The init form releases no old value. Using it on a slot that already holds a counted atom
  // would leak that atom's count.
  writeBarrierAtomInit(gc(), this, &m_targetObject, targetObject);
  // The record is still all zero here, so the releases inside the helper find nothing to give
  // back. Without a property the record stays zero.
  if (targetProperty) assignMultinameInObject(this, &m_targetProperty, *targetProperty);
}

// Gives back the counts taken by the constructor and later stores: the items first, then the
// target atom, then the name record.
XMLListObject::~XMLListObject() {
  m_children.atomListClear();
  releaseAtomSlot(&m_targetObject);
  gc::rcDecrement(m_targetProperty.name());
  gc::rcDecrement(m_targetProperty.namespaceOrNull());
  // Emptied after the decrements, so the record no longer points at a name or namespace whose
  // count has been returned.
  m_targetProperty = Multiname();
}

// Sizes the object by its traits, which may ask for more than the C++ class. With a total of 120
// and a class size of 96, extra is 24. When the total is not larger, extra is 0, because the
// unsigned subtraction would otherwise wrap to a huge size.
XMLListObject* XMLListObject::create(XMLListClass* type, Atom targetObject, const Multiname* targetProperty) {
  VTable* ivtable = type->instanceVTable();
  const uint32_t total = ivtable->traits->totalSize();
  const size_t extra = total > sizeof(XMLListObject) ? total - sizeof(XMLListObject) : 0;
  return new (gc::GC::gcOf(ivtable), extra) XMLListObject(type, targetObject, targetProperty);
}

void XMLListObject::appendValue(Atom value) {
  if (!atomIsObject(value)) return;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  switch (object->builtinType()) {
    case kBuiltinXMLList:
      // XMLList is final: an object of its type is a native list, unless
      // something made it without its class object.
      if (auto* list = dynamic_cast<XMLListObject*>(object)) appendList(list);
      return;
    case kBuiltinXML:
      // A single XML object brings no target of its own, so the target is marked here and worked
      // out later by refreshTarget, when it is needed.
      m_targetStale = true;
      appendItem(value);
      return;
    default:
      return;
  }
}

// Besides the items this takes over where the other list came from. An assignment through the
// receiver therefore acts on the source list's target, not on the one the receiver was made with.
void XMLListObject::appendList(const XMLListObject* list) {
  if (list->m_targetObject != m_targetObject)
    writeBarrierAtom(gc(), this, &m_targetObject, list->m_targetObject);
  if (list != this) assignMultinameInObject(this, &m_targetProperty, list->m_targetProperty);
  m_targetStale = false;
  // By index, one at a time: appending a list to itself reads items from
  // the buffer that the growth replaces.
  const uint32_t count = list->length();
  m_children.atomListEnsureCapacity(length() + count);
  for (uint32_t i = 0; i < count; ++i) appendItem(list->itemAt(i));
}

void XMLListObject::appendNode(const E4XNode* node) { appendItem(E4XNode::nodeAtom(node)); }

// Deep-copies the nodes while the copy keeps the same target. The target is refreshed first,
// because the new list starts out as not stale and would otherwise carry an outdated target as if
// it were current.
XMLListObject* XMLListObject::copyList(XMLClass* xmlClass, Namespace* publicNS) {
  refreshTarget();
  XMLListObject* copy = newList(m_targetObject, &m_targetProperty);
  const uint32_t count = length();
  copy->reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    if (E4XNode* node = xmlItemNode(itemAt(i))) copy->appendNode(node->deepCopyNode(xmlClass, publicNS));
  return copy;
}

void XMLListObject::appendItem(Atom item) { m_children.atomListAppend(item); }

// The splice arguments are the position, the number of items to insert, the number to delete, the
// source and the offset in the source. The three helpers here differ just in the two counts: 1 and
// 0 inserts, 0 and 1 removes, 1 and 1 replaces.
void XMLListObject::insertItem(uint32_t index, Atom item) {
  m_children.atomListSplice(index, 1, 0, &item, 0);
}

void XMLListObject::removeItem(uint32_t index) { m_children.atomListSplice(index, 0, 1, nullptr, 0); }

// Replacing in one splice keeps the length, so the indexes of the other items stay valid.
void XMLListObject::setItem(uint32_t index, Atom item) { m_children.atomListSplice(index, 1, 1, &item, 0); }

// The class object comes from the toplevel's table of builtin classes, so results get the standard
// XMLList class of this toplevel.
XMLListObject* XMLListObject::newList(Atom targetObject, const Multiname* targetProperty) const {
  auto* type = static_cast<XMLListClass*>(toplevel()->builtinClassAt(kXmlListClassId));
  return create(type, targetObject, targetProperty);
}

XMLClass* XMLListObject::xmlClass() const {
  return static_cast<XMLClass*>(toplevel()->builtinClassAt(kXmlClassId));
}

// ---- items and targets ----

XMLObject* XMLListObject::itemXML(uint32_t index) {
  // Queries fill lists with bare nodes, and this is where an XML object is made for one on demand.
  if (index >= length()) return nullptr;
  const Atom item = itemAt(index);
  if (XMLObject* xml = asXMLObject(item)) return xml;
  E4XNode* node = xmlItemNode(item);
  if (!node) return nullptr;
  XMLObject* xml = XMLObject::create(xmlClass(), node);
  // Stored back so that a second read of the same index gives the same XML object. Otherwise two
  // reads of list[0] would be different objects.
  setItem(index, xml->asAtom());
  return xml;
}

E4XNode* XMLListObject::itemNode(uint32_t index) const {
  return index < length() ? xmlItemNode(itemAt(index)) : nullptr;
}

// The work is put off until somebody needs the target: appending ten XML objects sets the flag ten
// times but looks up a parent once. An empty list has no last item to derive a target from, so it
// keeps the one it has.
void XMLListObject::refreshTarget() {
  if (!m_targetStale || length() == 0) return;
  E4XNode* last = itemNode(length() - 1);
  E4XNode* parent = last ? last->parent() : nullptr;
  // A last item without a parent leaves no place for new nodes, so the target becomes null and
  // later additions are detached nodes.
  if (!parent) {
    writeBarrierAtom(gc(), this, &m_targetObject, kNullObjectAtom);
  } else if (XMLObject* target = asXMLObject(m_targetObject); target && target->node() != parent) {
    writeBarrierAtom(gc(), this, &m_targetObject, XMLObject::create(xmlClass(), parent)->asAtom());
  }
  // The name is taken from the last item as well. A processing instruction, or a node without a
  // qualified name, leaves the earlier property in place.
  Multiname name;
  if (last && last->kindCode() != kE4XProcessingInstruction &&
      nodeQualifiedName(last, core()->callerPublicNamespace(), name))
    assignMultinameInObject(this, &m_targetProperty, name);
  m_targetStale = false;
}

// Follows the chain of targets that empty lists leave behind. For x.a.b.c = 1 with no a or b in x,
// list b has list a as its target: the recursion first creates a in x, and then b is created in a.
XMLListObject* XMLListObject::resolveValue() {
  if (length()) return this;
  Toplevel* top = toplevel();
  // The recursion goes one level deeper for each list in the chain, so the stack is checked before
  // following the next target.
  checkTreeDepth(top);
  refreshTarget();
  if (!atomIsObject(m_targetObject) || atomIsNull(m_targetObject)) return nullptr;
  const Multiname property = m_targetProperty;
  // An attribute name or the wildcard names no element that could be created, so there is nothing
  // to resolve to.
  if (property.isAttribute() || property.isAnyName()) return nullptr;
  // The base is the target itself when it is an XML object, else the list that the target list
  // resolves to.
  ScriptObject* base = asXMLObject(m_targetObject);
  XMLListObject* baseList = nullptr;
  if (!base) {
    XMLListObject* owner = asXMLListObject(m_targetObject);
    baseList = owner ? owner->resolveValue() : nullptr;
    base = baseList;
  }
  if (!base) return nullptr;
  XMLListObject* target = asXMLListObject(base->getMultinameProperty(&property));
  if (!target) return nullptr;
  if (target->length() == 0) {
    // With several items in the base it is undecided which of them should receive the new element,
    // so this throws before anything is created.
    if (baseList && baseList->length() > 1) top->throwTypeError(kAssignToMultiItemList);
    // Assigning the empty string creates the missing element without content.
    base->setMultinameProperty(&property, core()->emptyString()->asAtom());
    // The list read before the assignment is a separate, empty result, so the property is queried
    // again to get the node just made.
    target = asXMLListObject(base->getMultinameProperty(&property));
  }
  return target;
}

// ---- names ----

Atom XMLListObject::getAtomProperty(Atom name) {
  // The atom forms turn the value into an XML name and then share the code of the name forms, so
  // both handle indexes and wildcards alike.
  Multiname m;
  toplevel()->toXmlName(name, m);
  return getMultinameProperty(&m);
}

void XMLListObject::setAtomProperty(Atom name, Atom value) {
  Multiname m;
  toplevel()->toXmlName(name, m);
  setMultinameProperty(&m, value);
}

bool XMLListObject::deleteAtomProperty(Atom name) {
  Multiname m;
  toplevel()->toXmlName(name, m);
  return deleteMultinameProperty(&m);
}

bool XMLListObject::hasAtomProperty(Atom name) {
  Multiname m;
  toplevel()->toXmlName(name, m);
  return hasMultinameProperty(&m);
}

Atom XMLListObject::getMultinameProperty(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  uint32_t index;
  if (isXMLIndexName(name, index)) return getUintProperty(index);
  // The result remembers this list and the name. If nothing matches, resolveValue can use the two
  // to create the missing node.
  XMLListObject* result = newList(asAtom(), &name);
  for (uint32_t i = 0; i < length(); ++i) {
    E4XNode* node = itemNode(i);
    // Text, comments and other non-element items have no properties to look up and are passed
    // over.
    if (!node || !node->isElement()) continue;
    const Atom found = itemXML(i)->getMultinameProperty(&name);
    XMLListObject* list = asXMLListObject(found);
    // Empty answers are skipped because appending a list also takes over its target. Appending one
    // would replace the target set above although it adds no items.
    if (list ? list->length() > 0 : asXMLObject(found) != nullptr) result->appendValue(found);
  }
  return result->asAtom();
}

void XMLListObject::setMultinameProperty(const Multiname* source, Atom value) {
  Toplevel* top = toplevel();
  Multiname name;
  top->coerceE4XMultiname(source, name);
  uint32_t index;
  if (isXMLIndexName(name, index)) {
    setUintProperty(index, value);
    return;
  }
  // An empty list is first given the element its target describes. The assignment then goes to
  // that element, which this list holds as its first item from now on.
  if (length() == 0) {
    XMLListObject* resolved = resolveValue();
    // A target that resolves to nothing, or to a number of items other than one, makes the
    // assignment a silent no-op.
    if (!resolved || resolved->length() != 1) return;
    appendValue(resolved->asAtom());
  } else if (length() > 1) {
    top->throwTypeError(kAssignToMultiItemList);
  }
  if (XMLObject* first = itemXML(0)) first->setMultinameProperty(&name, value);
}

bool XMLListObject::deleteMultinameProperty(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  uint32_t index;
  if (isXMLIndexName(name, index)) return deleteUintProperty(index);
  // A deletion may run a notification function that shortens the list, so the bound is read at
  // each step.
  for (uint32_t i = 0; i < length(); ++i)
    if (E4XNode* node = itemNode(i); node && node->isElement()) itemXML(i)->deleteMultinameProperty(&name);
  // The answer is true even when no item had the property.
  return true;
}

bool XMLListObject::hasMultinameProperty(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  uint32_t index;
  // For an index the question is whether the item exists; the items' own properties are not
  // consulted.
  if (isXMLIndexName(name, index)) return index < length();
  for (uint32_t i = 0; i < length(); ++i)
    if (E4XNode* node = itemNode(i); node && node->isElement() && itemXML(i)->hasMultinameProperty(&name))
      return true;
  return false;
}

Atom XMLListObject::getDescendants(const Multiname* source) {
  Multiname name;
  toplevel()->coerceE4XMultiname(source, name);
  // Starts with a null target. If no item has matching descendants the result keeps it, and
  // resolveValue answers null for such a list, so an assignment through it creates nothing.
  XMLListObject* result = newList(kNullObjectAtom, nullptr);
  for (uint32_t i = 0; i < length(); ++i) {
    E4XNode* node = itemNode(i);
    if (!node || !node->isElement()) continue;
    const Atom found = itemXML(i)->getDescendants(&name);
    if (XMLListObject* list = asXMLListObject(found); list && list->length()) result->appendValue(found);
  }
  return result->asAtom();
}

// Looks for the method on the prototype first, so that a child element of the same name does not
// hide a method of the class.
Atom XMLListObject::callProperty(const Multiname* name, int32_t argc, Atom* argv) {
  Atom f = delegate ? delegate->getMultinameProperty(name) : kUndefinedAtom;
  if (f == kUndefinedAtom) {
    f = getMultinameProperty(name);
    XMLListObject* list = asXMLListObject(f);
    // No such property here and exactly one item: the call is passed on to that item, which lets a
    // one-item list be used like the XML value it holds.
    if (list && list->length() == 0 && length() == 1) return itemXML(0)->callProperty(name, argc, argv);
  }
  // Slot 0 of the arguments is the receiver, so argc counts it and argv must have room for at
  // least that entry.
  argv[0] = asAtom();
  if (!atomIsObject(f) || atomIsNull(f))
    toplevel()->throwTypeError(kNotAFunction, core()->internLatin1("value"));
  return static_cast<ScriptObject*>(atomPtr(f))->call(argc, argv);
}

// ---- indexes ----

Atom XMLListObject::getUintProperty(uint32_t index) {
  // itemXML gives null past the end, which is turned into undefined here.
  XMLObject* xml = itemXML(index);
  return xml ? xml->asAtom() : kUndefinedAtom;
}

bool XMLListObject::hasUintProperty(uint32_t index) { return index < length(); }

bool XMLListObject::appendTargetNode(Atom value, XMLObject* r, XMLListObject* resolved) {
  AvmCore* avm = core();
  // A target that is itself a list must have resolved to exactly one item, which then takes the
  // role of r.
  if (resolved) {
    if (resolved->length() != 1) return false;
    r = resolved->itemXML(0);
  }
  // Without r the new node is made with no parent. With r it must be an element, since other kinds
  // cannot hold the node.
  if (r && !r->node()->isElement()) return false;
  E4XNode* parent = r ? r->node() : nullptr;
  const Multiname property = m_targetProperty;
  Namespace* ns = property.namespaceCount() ? property.namespaceAt(0) : nullptr;

  E4XNode* y;
  if (property.isAttribute()) {
    // Without an element to hold it, or without a name, there is no
    // attribute to make.
    if (!r || property.isAnyName()) return false;
    XMLListObject* existing = asXMLListObject(r->getMultinameProperty(&property));
    // The attribute is already there, so a second one of the same name is refused.
    if (existing && existing->length()) return false;
    // The caller's attribute branch then assigns the value through the parent and puts the
    // attribute the parent holds in place of this node.
    y = AttributeE4XNode::create(gc(), parent, nullptr);
    y->setNodeName(avm, property.name(), ns);
    r->notifyNonChildChange(xmlClass()->name(kXMLAttributeAdded), property.name()->asAtom(), kUndefinedAtom);
  } else {
    XMLObject* xml = asXMLObject(value);
    // The wildcard gives no element name, and text or attribute values become text, so both start
    // as a text node. Other values get an element named by the target property.
    if (property.isAnyName() || (xml && (xml->node()->kindCode() & kE4XAttributeOrText))) {
      y = TextE4XNode::create(gc(), parent, nullptr);
    } else {
      y = ElementE4XNode::create(gc(), parent);
      y->setNodeName(avm, property.name(), ns);
    }
    const uint32_t count = length();
    if (parent) {
      // The new node goes right behind the last item of the list. With children a, b, c and a as
      // last item, j stays 0 and the node is inserted at 1, giving a, y, b, c. If the last item is
      // not among the children, the search runs to the end and the node is appended.
      uint32_t at = parent->contentLength();
      if (count > 0) {
        const E4XNode* previous = itemNode(count - 1);
        uint32_t j = 0;
        while (j + 1 < parent->contentLength() && parent->childAt(j) != previous) ++j;
        if (j + 1 < at) at = j + 1;
      }
      parent->insertChildNode(at, y);
    }
    Multiname given;
    bool named = false;
    // A name that comes with the value wins over the target property: an XML value's own name, or
    // the property a list was taken under unless that is the wildcard.
    if (xml) {
      named = nodeQualifiedName(xml->node(), xml->publicNS(), given);
    } else if (XMLListObject* list = asXMLListObject(value); list && !list->m_targetProperty.isAnyName()) {
      given = list->m_targetProperty;
      named = true;
    }
    if (named) y->setNodeName(avm, given.name(), given.namespaceCount() ? given.namespaceAt(0) : nullptr);
  }
  appendNode(y);
  // appendNode leaves the flag alone, but the item appended here may have another name or parent
  // than the recorded target, so the flag is set by hand.
  m_targetStale = true;
  return true;
}

// Replaces one item by the items of value, in the parent's children and in this list. Splicing x,
// y at index 1 of a, n, b gives a, x, y, b.
void XMLListObject::spliceListAt(uint32_t index, XMLListObject* value) {
  Toplevel* top = toplevel();
  // A shallow copy: the same item atoms, no target.
  XMLListObject* c = newList(kNullObjectAtom, nullptr);
  c->reserve(value->length());
  for (uint32_t j = 0; j < value->length(); ++j) c->appendItem(value->itemAt(j));

  E4XNode* n = itemNode(index);
  E4XNode* p = n->parent();
  // -1 stands for an item without a parent or not among its children. Then just this list changes,
  // not a tree.
  const int32_t q = p ? E4XNode::childIndex(p, n) : -1;
  XMLObject* target = nullptr;
  if (q >= 0) {
    p->replaceValue(top, static_cast<uint32_t>(q), c->asAtom(), kUndefinedAtom);
    // The copy is refilled from the parent, so the list ends up holding the nodes that are now in
    // the tree, whichever ones the replacement put there.
    for (uint32_t j = 0; j < c->length(); ++j) c->setItem(j, E4XNode::nodeAtom(p->childAt(q + j)));
    if (hasNotifierInScope(p)) target = XMLObject::create(xmlClass(), p);
  }
  // The old item goes first and the new ones fill in from the same index, in order. An empty value
  // leaves the list one item shorter.
  removeItem(index);
  for (uint32_t j = 0; j < c->length(); ++j) {
    insertItem(index + j, c->itemAt(j));
    E4XNode* node = c->itemNode(j);
    // An earlier notification in this loop may have moved a later node, so one that no longer
    // belongs to p is not reported.
    if (!target || !node || node->parent() != p) continue;
    // The first new node counts as the change of the old one, the following ones as additions.
    // Putting the same node back reports nothing.
    if (j == 0) {
      if (n != node) target->notifyChildChange(xmlClass()->name(kXMLNodeChanged), c->itemXML(j)->asAtom(), n);
    } else {
      target->notifyChildChange(xmlClass()->name(kXMLNodeAdded), c->itemXML(j)->asAtom(), nullptr);
    }
  }
}

void XMLListObject::setUintProperty(uint32_t index, Atom value) {
  Toplevel* top = toplevel();
  AvmCore* avm = core();
  // Must come before the target is read, since items appended since may have outdated it.
  refreshTarget();
  // Where a new node goes: the target element, or the list the target list
  // resolves to; none for a null target. Any other target takes nothing.
  XMLObject* r = asXMLObject(m_targetObject);
  XMLListObject* resolved = nullptr;
  if (!r && !atomIsNull(m_targetObject)) {
    XMLListObject* owner = asXMLListObject(m_targetObject);
    resolved = owner ? owner->resolveValue() : nullptr;
    if (!resolved) return;
  }
  // An index beyond the end does not leave a gap: assigning to index 10 of a list of 2 makes item
  // 2. The new node is then filled or replaced by the code below like an existing item.
  if (index >= length()) {
    if (!appendTargetNode(value, r, resolved)) return;
    index = length() - 1;
  }

  // Text and attributes, and values that are not XML, go in as strings.
  XMLObject* xml = asXMLObject(value);
  XMLListObject* list = asXMLListObject(value);
  E4XNode* only = list && list->length() == 1 ? list->itemNode(0) : nullptr;
  if ((!xml && !list) || (xml && (xml->node()->kindCode() & kE4XAttributeOrText)) ||
      (only && (only->kindCode() & kE4XAttributeOrText))) {
    // From here on a null xml and a null list mean that value is a String atom; the branches below
    // rely on it.
    value = atomToString(avm, value)->asAtom();
    xml = nullptr;
    list = nullptr;
  }

  E4XNode* n = itemNode(index);
  // Attributes are not among the parent's children, so the value is assigned by name through the
  // parent.
  if (n->kindCode() == kE4XAttribute) {
    XMLObject* parent = itemXML(index)->parentXML();
    Multiname name;
    if (!parent || !nodeQualifiedName(n, itemXML(index)->publicNS(), name)) return;
    // Without the attribute flag the name would address child elements called the same.
    name.setFlags(name.flags() | Multiname::kAttribute);
    parent->setMultinameProperty(&name, value);
    XMLListObject* now = asXMLListObject(parent->getMultinameProperty(&name));
    // The item is replaced by what the parent holds under the name after the assignment.
    if (now && now->length()) setItem(index, now->itemAt(0));
    return;
  }
  if (list) {
    spliceListAt(index, list);
    return;
  }
  // An XML value takes the item's place whatever the item is. Text takes the place of a leaf item,
  // while an element item keeps its node and gets new content further down.
  if (xml || (n->kindCode() & kE4XLeafContent)) {
    if (E4XNode* p = n->parent()) {
      const int32_t q = E4XNode::childIndex(p, n);
      if (q >= 0) {
        p->replaceValue(top, static_cast<uint32_t>(q), value, kUndefinedAtom);
        // The child is read back from the parent, because the node now in the tree is the one this
        // list has to hold.
        xml = XMLObject::create(xmlClass(), p->childAt(static_cast<uint32_t>(q)));
        value = xml->asAtom();
        if (hasNotifierInScope(p))
          XMLObject::create(xmlClass(), p)
              ->notifyChildChange(xmlClass()->name(kXMLNodeAdded), value, nullptr);
      }
    }
    // For an item outside a tree no replacement was made above, so a string still has to be turned
    // into an XML value here.
    setItem(index, xml ? value : xmlClass()->toXML(value));
    return;
  }
  // An element's content becomes the text: the wildcard assignment
  // replaces children, and an element without any takes the text as its
  // first child (the wildcard appends nothing there).
  if (n->childCount()) {
    itemXML(index)->setAtomProperty(avm->internLatin1("*")->asAtom(), value);
  } else if (static_cast<String*>(atomPtr(value))->length()) {
    n->replaceValue(top, 0, value, kUndefinedAtom);
  }
}

bool XMLListObject::deleteUintProperty(uint32_t index) {
  // Deleting a missing item counts as success, as with names.
  if (index >= length()) return true;
  XMLObject* x = itemXML(index);
  E4XNode* n = x->node();
  // An item without a parent is just dropped from the list.
  if (XMLObject* p = x->parentXML()) {
    if (n->kindCode() == kE4XAttribute) {
      Multiname name;
      if (nodeQualifiedName(n, x->publicNS(), name)) {
        name.setFlags(name.flags() | Multiname::kAttribute);
        p->deleteMultinameProperty(&name);
      }
    } else if (const int32_t c = E4XNode::childIndex(p->node(), n); c >= 0) {
      // The node is cut off from its parent before the notification, so the function sees it
      // already detached.
      n->setParent(nullptr);
      p->node()->removeChildNode(static_cast<uint32_t>(c));
      if (n->isElement())
        p->notifyChildChange(xmlClass()->name(kXMLNodeRemoved), XMLObject::create(xmlClass(), n)->asAtom(),
                             nullptr);
    }
  }
  // The walk above may have run a notification function: the item is
  // looked for again.
  if (index < length()) removeItem(index);
  return true;
}

// ---- equality, strings, enumeration ----

bool XMLListObject::itemEquals(uint32_t index, Atom value) {
  // Two XML values are equal as trees (the same node, or deep equality).
  E4XNode* node = itemNode(index);
  E4XNode* other = xmlItemNode(value);
  // Two XML values are compared as nodes, so no XML object has to be made for a bare item.
  if (other)
    return node == other || E4XNode::equalsNode(toplevel(), node, other, core()->callerPublicNamespace());
  return atomEquals(core(), itemXML(index)->asAtom(), value) == kTrueAtom;
}

bool XMLListObject::listEquals(Atom value) {
  // An empty list equals undefined, so a query without matches compares like a missing property.
  if (atomIsUndefined(value)) return length() == 0;
  if (XMLListObject* other = asXMLListObject(value)) {
    if (other->length() != length()) return false;
    for (uint32_t i = 0; i < length(); ++i)
      if (itemAt(i) != other->itemAt(i) && !itemEquals(i, other->itemAt(i))) return false;
    return true;
  }
  // A one-item list compares as its item. With no items or several, it equals no value that is not
  // a list, apart from the undefined case above.
  return length() == 1 && itemEquals(0, value);
}

void XMLListObject::writeXMLString(PrintWriter& out) {
  AtomList ancestors(gc(), 0);
  for (uint32_t i = 0; i < length(); ++i) {
    if (i) out.writeChar('\n');
    itemXML(i)->writeXMLString(out, ancestors, 0, true);
    // Emptied so that nothing gathered while writing one item affects the text of the next.
    ancestors.atomListClear();
  }
}

String* XMLListObject::toXMLString() {
  StringPrintWriter out(core());
  writeXMLString(out);
  return core()->newStringFromUtf8WithLength(out.view());
}

bool XMLListObject::hasSimpleContent() const {
  const uint32_t count = length();
  if (count == 0) return true;
  // Qualified with the namespace because the member function hides the free one of the same name.
  if (count == 1) return velmora::hasSimpleContent(itemNode(0));
  for (uint32_t i = 0; i < count; ++i)
    if (itemNode(i)->isElement()) return false;
  return true;
}

// Two text items "x" and "y" give "xy", while two elements are not simple content and give their
// XML text on two lines.
String* XMLListObject::stringValue() {
  if (!hasSimpleContent()) return toXMLString();
  String* out = core()->emptyString();
  for (uint32_t i = 0; i < length(); ++i) {
    // Comments and instructions add nothing to the text.
    if (itemNode(i)->kindCode() & kE4XCommentOrInstruction) continue;
    out = String::concat(out, itemXML(i)->stringValue());
  }
  return out;
}

Atom XMLListObject::defaultValueViaToString() { return stringValue()->asAtom(); }

// The enumeration cursor is one-based and 0 ends it. A list of 2 items runs 0 to 1, 1 to 2, 2 to
// 0.
int32_t XMLListObject::nextNameIndex(int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < length() ? index + 1 : 0;
}

Atom XMLListObject::nextName(int32_t index) {
  // The cursor is one above the item's index, so cursor 1 gives the name "0".
  if (index < 1 || static_cast<uint32_t>(index) > length()) return kNullStringAtom;
  return core()->internIntString(index - 1)->asAtom();
}

Atom XMLListObject::nextValue(int32_t index) {
  if (index < 1 || static_cast<uint32_t>(index) > length())
    return index == 0 ? kNullObjectAtom : kUndefinedAtom;
  return itemXML(static_cast<uint32_t>(index - 1))->asAtom();
}

}  // namespace velmora
