// The XML class object: its settings, its interned names and ToXML.
#include "vm/e4x/XMLClass.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace {

constexpr const char* kXMLNameTexts[kXMLNameCount] = {
#define VM_XML_NAME_TEXT(member, text) text,
    VM_XML_NAMES(VM_XML_NAME_TEXT)
#undef VM_XML_NAME_TEXT
};

// Space, tab, line feed and carriage return only.
bool isXMLWhitespaceText(const String* text) {
  for (int32_t i = 0; i < text->length(); ++i) {
    const uint32_t c = text->unitAt(i);
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

}  // namespace

XMLClass::XMLClass(VTable* cvtable) : ClassClosure(cvtable), m_names{} {
  AvmCore* avm = core();
  for (uint32_t i = 0; i < kXMLNameCount; ++i)
    gc::writeBarrierRCInit(&m_names[i], avm->internConstantCString(kXMLNameTexts[i]));
}

XMLClass::~XMLClass() {
  m_settings = 0;
  m_prettyIndent = 0;
  for (String*& name : m_names) gc::releaseRCPointer(&name);
}

Atom XMLClass::call(int32_t argc, Atom* argv) { return convert(argc, argv, false); }

Atom XMLClass::construct(int32_t argc, Atom* argv) { return convert(argc, argv, true); }

Atom XMLClass::convert(int32_t argc, Atom* argv, bool copy) {
  const bool given = argc >= 1 && !atomIsNullOrUndefined(argv[1]);
  const Atom value = given ? argv[1] : core()->emptyString()->asAtom();
  const Atom result = toXML(value);
  if (!copy || (!asXMLObject(value) && !asXMLListObject(value))) return result;
  // Constructing from an XML value never returns the same object.
  E4XNode* node = asXMLObject(result)->node()->deepCopyNode(this, core()->callerPublicNamespace());
  return XMLObject::create(this, node)->asAtom();
}

Atom XMLClass::toXML(Atom value) {
  Toplevel* top = toplevel();
  if (atomIsNull(value)) top->throwTypeError(kNullObjectReference);
  if (value == kUndefinedAtom) top->throwTypeError(kUndefinedHasNoProperties);
  if (asXMLObject(value)) return value;
  if (XMLListObject* list = asXMLListObject(value)) {
    if (list->length() != 1) top->throwTypeError(kMalformedAfterRoot);
    const Atom item = list->itemAt(0);
    if (asXMLObject(item)) return item;
    return XMLObject::create(this, E4XNode::atomNode(item))->asAtom();
  }
  Namespace* dxns = top->defaultXmlNamespace();
  XMLObject* parsed = XMLObject::createFromText(this, atomToString(core(), value), dxns);
  parsed->setNode(selectConvertedNode(parsed->node()));
  return parsed->asAtom();
}

E4XNode* XMLClass::selectConvertedNode(E4XNode* wrapper) {
  const uint32_t count = wrapper->childCount();
  E4XNode* chosen = nullptr;
  if (count == 0) return TextE4XNode::create(gc(), nullptr, core()->emptyString());
  if (count == 1) {
    chosen = wrapper->childAt(0);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      E4XNode* node = wrapper->childAt(i);
      const uint32_t kind = node->kindCode();
      if (kind == kE4XText && !isXMLWhitespaceText(node->nodeValue()))
        toplevel()->throwTypeError(kMalformedAfterRoot);
      if (kind != kE4XElement) continue;
      if (chosen) toplevel()->throwTypeError(kMalformedAfterRoot);
      chosen = node;
    }
    if (!chosen) toplevel()->throwTypeError(kMalformedAfterRoot);
  }
  chosen->setParent(nullptr);
  return chosen;
}

}  // namespace velmora
