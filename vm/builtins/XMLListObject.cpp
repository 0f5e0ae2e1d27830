// XMLList instances: construction, append and release of what a list
// counts.
//
// Invariant: the constructor's stores are first stores into zeroed memory
// (init barriers, nothing released); every later store releases the old
// value through its barrier, so the destructor balances the counts exactly.
#include "vm/builtins/XMLListObject.h"

#include "gc/WriteBarrier.h"
#include "vm/builtins/XMLListClass.h"
#include "vm/core/Toplevel.h"
#include "vm/core/Traits.h"
#include "vm/core/VTable.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

void assignMultinameInObject(const void* container, Multiname* dest, const Multiname& source) {
  gc::GC::gcOf(container)->writeBarrierOn(container);
  // The new counts first, so assigning a record to itself keeps them.
  gc::rcIncrement(source.name());
  gc::rcIncrement(source.namespaceOrNull());
  gc::rcDecrement(dest->name());
  gc::rcDecrement(dest->namespaceOrNull());
  *dest = source;
}

XMLListObject::XMLListObject(XMLListClass* type, Atom targetObject, const Multiname* targetProperty)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()), m_children(gc(), 0) {
  writeBarrierAtomInit(gc(), this, &m_targetObject, targetObject);
  if (targetProperty) assignMultinameInObject(this, &m_targetProperty, *targetProperty);
}

XMLListObject::~XMLListObject() {
  m_children.atomListSplice(0, 0, m_children.length(), nullptr, 0);
  releaseAtomSlot(&m_targetObject);
  gc::rcDecrement(m_targetProperty.name());
  gc::rcDecrement(m_targetProperty.namespaceOrNull());
  m_targetProperty = Multiname();
}

XMLListObject* XMLListObject::create(XMLListClass* type, Atom targetObject, const Multiname* targetProperty) {
  VTable* ivtable = type->instanceVTable();
  const uint32_t total = ivtable->traits->totalSize();
  const size_t extra = total > sizeof(XMLListObject) ? total - sizeof(XMLListObject) : 0;
  return new (gc::GC::gcOf(ivtable), extra) XMLListObject(type, targetObject, targetProperty);
}

void XMLListObject::append(Atom value) {
  if (!atomIsObject(value)) return;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  switch (object->builtinType()) {
    case kBuiltinXMLList:
      // XMLList is final: an object of its type is a native list, unless
      // something made it without its class object.
      if (auto* list = dynamic_cast<XMLListObject*>(object)) appendList(list);
      return;
    case kBuiltinXML:
      m_targetStale = true;
      appendItem(value);
      return;
    default:
      return;
  }
}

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

XMLListObject* XMLListObject::copyList(XMLClass* xmlClass, Namespace* publicNS) const {
  auto* type = static_cast<XMLListClass*>(toplevel()->builtinClassAt(kXmlListClassId));
  XMLListObject* copy = create(type, m_targetObject, &m_targetProperty);
  const uint32_t count = length();
  copy->reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    if (E4XNode* node = xmlItemNode(itemAt(i))) copy->appendNode(node->deepCopyNode(xmlClass, publicNS));
  return copy;
}

void XMLListObject::appendItem(Atom item) { m_children.atomListSplice(length(), 1, 0, &item, 0); }

}  // namespace velmora
