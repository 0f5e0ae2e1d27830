// The XMLList class object: instance creation, ToXMLList behind calling
// and constructing the class, and the `+` of XML values.
#include "vm/e4x/XMLListClass.h"

#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

XMLListClass::XMLListClass(VTable* cvtable) : ClassClosure(cvtable) {}

ScriptObject* XMLListClass::createInstance(VTable*, ScriptObject*) {
  return XMLListObject::create(this, kNullObjectAtom, nullptr);
}

Atom XMLListClass::call(int32_t argc, Atom* argv) {
  const bool given = argc >= 1 && !atomIsNullOrUndefined(argv[1]);
  return toXMLList(given ? argv[1] : core()->emptyString()->asAtom());
}

Atom XMLListClass::construct(int32_t argc, Atom* argv) {
  const bool given = argc >= 1 && !atomIsNullOrUndefined(argv[1]);
  if (!given) return XMLListObject::create(this, kNullObjectAtom, nullptr)->asAtom();
  if (asXMLListObject(argv[1])) {
    XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr);
    list->appendValue(argv[1]);
    return list->asAtom();
  }
  return toXMLList(argv[1]);
}

Atom XMLListClass::toXMLList(Atom value) {
  Toplevel* top = toplevel();
  AvmCore* avm = core();
  if (atomIsNull(value)) top->throwTypeError(kNullObjectReference);
  if (atomIsUndefined(value)) top->throwTypeError(kUndefinedHasNoProperties);
  if (asXMLListObject(value)) return value;
  if (XMLObject* xml = asXMLObject(value)) {
    XMLObject* parent = xml->parentXML();
    Multiname name;
    const bool named = xml->nodeQName(name);
    XMLListObject* list =
        XMLListObject::create(this, parent ? parent->asAtom() : kUndefinedAtom, named ? &name : nullptr);
    list->appendValue(value);
    return list->asAtom();
  }

  String* text = atomToString(avm, value);
  const int32_t length = text->length();
  if (length >= 5 && text->unitAt(0) == '<' && text->unitAt(1) == '>' && text->unitAt(length - 3) == '<' &&
      text->unitAt(length - 2) == '/' && text->unitAt(length - 1) == '>')
    text = text->substring(2, length - 3);
  auto* xmlClass = static_cast<XMLClass*>(top->builtinClassAt(kXmlClassId));
  XMLObject* parsed = XMLObject::createFromText(xmlClass, text, top->defaultXmlNamespace());
  E4XNode* wrapper = parsed->node();
  XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr);
  const uint32_t count = wrapper->childCount();
  list->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    E4XNode* node = wrapper->childAt(i);
    node->setParent(nullptr);
    node->declareNamespace(avm, top->defaultXmlNamespace());
    list->appendNode(node);
  }
  list->markTargetStale();
  return list->asAtom();
}

Atom XMLListClass::concat(Atom left, Atom right) {
  XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr);
  list->appendValue(left);
  list->appendValue(right);
  return list->asAtom();
}

Atom XMLListClass::concatOperands(ScriptObject* left, ScriptObject* right) {
  Toplevel* toplevel = left->toplevel();
  auto* type = dynamic_cast<XMLListClass*>(toplevel->xmlListClass());
  if (!type) toplevel->throwVerifyError(kCorruptByteCode);
  return type->concat(left->asAtom(), right->asAtom());
}

}  // namespace velmora
