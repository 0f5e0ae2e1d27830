// XML instances: the wrapper of one node, and the tests of what an atom is.
#include "vm/e4x/XMLObject.h"

#include "gc/WriteBarrier.h"
#include "vm/builtins/XMLListObject.h"
#include "vm/core/BuiltinType.h"
#include "vm/core/Traits.h"
#include "vm/core/VTable.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLClass.h"

namespace velmora {

XMLObject::XMLObject(XMLClass* type, E4XNode* node)
    : ScriptObject(type->instanceVTable(), type->prototypePtr()), m_node(nullptr) {
  setNode(node);
}

XMLObject* XMLObject::create(XMLClass* type, E4XNode* node) {
  return createSized<XMLObject>(type->instanceVTable(), type, node);
}

void XMLObject::setNode(E4XNode* node) { gc::writeBarrier(&m_node, node); }

void XMLObject::dispose(XMLObject* xml) {
  if (xml) xml->node()->disposeTree();
}

XMLObject* asXMLObject(Atom value) {
  if (!atomIsObject(value)) return nullptr;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  return object->builtinType() == kBuiltinXML ? dynamic_cast<XMLObject*>(object) : nullptr;
}

XMLListObject* asXMLListObject(Atom value) {
  if (!atomIsObject(value)) return nullptr;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  return object->builtinType() == kBuiltinXMLList ? dynamic_cast<XMLListObject*>(object) : nullptr;
}

}  // namespace velmora
