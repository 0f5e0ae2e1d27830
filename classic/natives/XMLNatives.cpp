// The classic XML natives: the XML and XMLNode methods (id 253), the node
// and document property accessors, the tokenizer native (id 300), and the
// registry's side of the tree's XMLHost (objects, conversions, version).
//
// Invariant: every method checks its receiver's kind before it reads the
// native data, so a script object of any other kind is never taken for a
// node; wrong arguments make a call do nothing.
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "player/util/TextConversions.h"
#include "classic/xml/XMLNode.h"
#include "player/util/XMLTokenizer.h"

namespace classic {

namespace {

// The property names, in accessor order: getter 2i, setter 2i + 1.
constexpr char kNodeProperties[] =
    "attributes\0childNodes\0firstChild\0lastChild\0nextSibling\0nodeName\0nodeType\0nodeValue\0"
    "parentNode\0previousSibling\0prefix\0localName\0namespaceURI\0";
constexpr char kDocProperties[] = "contentType\0docTypeDecl\0ignoreWhite\0loaded\0status\0xmlDecl\0";

enum NodeProperty : int32_t {
  kAttributes,
  kChildNodes,
  kFirstChild,
  kLastChild,
  kNextSibling,
  kNodeName,
  kNodeType,
  kNodeValue,
  kParentNode,
  kPreviousSibling,
  kPrefix,
  kLocalName,
  kNamespaceURI,
};

enum DocProperty : int32_t {
  kContentType,
  kDocTypeDecl,
  kIgnoreWhite,
  kLoaded,
  kStatus,
  kXmlDecl,
};

enum XMLMethod : int32_t {
  kNodeConstructor = 0,
  kCloneNode,
  kRemoveNode,
  kInsertBefore,
  kAppendChild,
  kHasChildNodes,
  kToString,
  kGetNamespaceForPrefix,
  kGetPrefixForNamespace,
  kDocConstructor,
  kCreateElement,
  kCreateTextNode,
  kParseXML,
  kMarkingConstructor,
};

constexpr uint8_t kMarkedObjectKind = 25;

bool isDefined(const ScriptAtom& value) { return value.kind() != kAtomUndefined; }

// The object of a construction, or null unless constructing on an object.
ScriptObject* constructedObject(ClassicNativeCall* call) {
  if (!call->isConstructing || call->thisValue.kind() != kAtomObject) return nullptr;
  return objectOfAtom(call->thisValue);
}

// The object becomes a node or document object; what it held before is
// released after the switch.
void attachNode(ScriptObject* object, uint8_t kind, XMLNode* node) {
  ScriptNativeCallback oldRelease = object->nativeCallback();
  void* oldData = object->nativeData();
  object->setKind(kind);
  object->setNativeData(node);
  object->setNativeCallback(nullptr);
  if (oldRelease && oldData) oldRelease(object, oldData);
}

void setNodeResult(ClassicNativeCall* call, XMLNode* node, bool nullWhenNone) {
  ScriptAtom::setUndefined(call->result);
  if (!node) {
    if (nullWhenNone) ScriptAtom::setNull(call->result);
    return;
  }
  if (ScriptObject* object = node->getScriptObject(true))
    ScriptAtom::setObject(call->result, object, call->player->services());
}

void setObjectResult(ClassicNativeCall* call, ScriptObject* object) {
  ScriptAtom::setUndefined(call->result);
  if (object) ScriptAtom::setObject(call->result, object, call->player->services());
}

// A string, or null (undefined when `undefinedWhenNone`) without one.
void setStringResult(ClassicNativeCall* call, StringRep16* string, bool undefinedWhenNone = false) {
  ScriptAtom::setUndefined(call->result);
  if (string) ScriptAtom::setString(call->result, string);
  else if (!undefinedWhenNone) ScriptAtom::setNull(call->result);
}

}  // namespace

// --- the tree's host ---

ClassicPlayerServices& ClassicNatives::xmlServices() { return services(); }
int32_t ClassicNatives::xmlVersion() { return services().codeVersion(); }
bool ClassicNatives::xmlUseCodePage() { return m_host.useCodePage(); }
StringRep16* ClassicNatives::xmlToString(const ScriptAtom& value) { return m_calls.atomToWideString(value); }
bool ClassicNatives::xmlToBoolean(const ScriptAtom& value) { return m_calls.atomToBoolean(value); }

ScriptObject* ClassicNatives::newNodeObject(XMLNode* node) {
  ScriptObject* object = newScriptObject(services(), 0);
  if (!object) return nullptr;
  setInstanceOfGlobalClass(object, "XMLNode", false);
  attachNode(object, kXMLNodeObjectKind, node);
  object->addNativeAccessorList(kNodeProperties, &xmlNodePropertyAccessor, 0);
  return object;
}

ScriptObject* ClassicNatives::newPlainObject() { return newScriptObject(services(), 0); }

ScriptObject* ClassicNatives::newArray() {
  if (m_globals) return m_globals->newArrayObject();
  ScriptObject* array = newScriptObject(services(), 0);
  array->setKind(ScriptObject::kArrayKind);
  array->setLength(0, true);
  return array;
}

void ClassicNatives::installDocAccessors(ScriptObject* object) {
  object->addNativeAccessorList(kDocProperties, &xmlDocPropertyAccessor, 0);
  // The prototype that took the document list refuses a second one, so the
  // node list goes (once) on the XMLNode class's prototype as well, which
  // the XML class's prototype inherits from.
  object->addNativeAccessorList(kNodeProperties, &xmlNodePropertyAccessor, 0);
  ScriptObject* probe = newScriptObject(services(), 0);
  if (!probe) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, probe, services());
  setInstanceOfGlobalClass(probe, "XMLNode", false);
  if (probe->getPrototype()) probe->addNativeAccessorList(kNodeProperties, &xmlNodePropertyAccessor, 0);
}

// --- id 253 ---

void classicXMLNative(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = natives.services();
  const int32_t index = call->methodIndex;
  if (index == kNodeConstructor) {
    if (call->argc < 2 || !isDefined(call->argv[0]) || !isDefined(call->argv[1])) return;
    const auto type = uint8_t(nativeInteger(calls, call->argv[0]) & 0xFF);
    StringRep16* value = calls.atomToWideString(call->argv[1]);
    ScriptObject* self = constructedObject(call);
    if (!self) return;
    auto* node = new (services.gc()) XMLNode(type, 0, 0, value, &natives, self);
    attachNode(self, kXMLNodeObjectKind, node);
    self->addNativeAccessorList(kNodeProperties, &xmlNodePropertyAccessor, 0);
    return;
  }
  if (index == kDocConstructor) {
    StringRep16* text = call->argc > 0 && isDefined(call->argv[0]) ? calls.atomToWideString(call->argv[0])
                                                                   : services.emptyString();
    ScriptObject* self = constructedObject(call);
    if (!self) return;
    // The object is a document before the parse, so script that the parse
    // runs (an id's setter) sees a complete one.
    auto* doc = new (services.gc()) XMLDoc(nullptr, &natives, self);
    attachNode(self, kXMLDocObjectKind, doc);
    natives.installDocAccessors(self);
    if (text->length()) doc->parse(text);
    return;
  }
  if (index == kMarkingConstructor) {
    if (ScriptObject* self = constructedObject(call)) self->setKind(kMarkedObjectKind);
    return;
  }
  XMLNode* node = nodeFromScriptValue(call->thisValue);
  if (!node) return;
  XMLDoc* doc = docFromScriptValue(call->thisValue);
  const bool hasArgument = call->argc > 0 && isDefined(call->argv[0]);
  switch (index) {
    case kCloneNode: {
      const bool deep = call->argc > 0 && calls.atomToBoolean(call->argv[0]);
      setNodeResult(call, node->cloneNode(deep), false);
      return;
    }
    case kRemoveNode:
      if (XMLNode* parent = node->parentNode()) parent->removeChild(node);
      return;
    case kInsertBefore: {
      if (call->argc < 2 || !hasArgument) return;
      XMLNode* child = nodeFromScriptValue(call->argv[0]);
      if (!child || call->argv[1].kind() == kAtomNull) return;
      node->insertBefore(child, nodeFromScriptValue(call->argv[1]));
      return;
    }
    case kAppendChild:
      if (XMLNode* child = hasArgument ? nodeFromScriptValue(call->argv[0]) : nullptr)
        node->appendChild(child);
      return;
    case kHasChildNodes:
      ScriptAtom::setBoolean(call->result, node->hasChildNodes());
      return;
    case kToString: {
      WideTextBuffer buffer(128);
      if (doc) XMLDoc::serialise(doc, buffer);
      else XMLNode::serialise(node, buffer);
      setStringResult(call,
                      newStringRep16FromWide(services, buffer.units(), buffer.count(), natives.xmlVersion()));
      return;
    }
    case kGetNamespaceForPrefix: {
      StringRep16* answer = services.emptyString();
      if (hasArgument) node->getNamespaceForPrefix(calls.atomToWideString(call->argv[0]), answer);
      setStringResult(call, answer->length() ? answer : nullptr);
      return;
    }
    case kGetPrefixForNamespace:
      setStringResult(
          call, hasArgument ? node->getPrefixForNamespace(calls.atomToWideString(call->argv[0])) : nullptr);
      return;
    case kCreateElement:
    case kCreateTextNode: {
      if (!doc || !hasArgument) return;
      StringRep16* text = calls.atomToWideString(call->argv[0]);
      setNodeResult(
          call, index == kCreateElement ? doc->createElement(0, 0, text) : doc->createTextNode(0, 0, text),
          false);
      return;
    }
    case kParseXML:
      if (doc && hasArgument) doc->parse(calls.atomToWideString(call->argv[0]));
      return;
    default:
      return;
  }
}

// --- the property accessors ---

void classicXMLNodePropertyNative(ClassicNativeCall* call) {
  XMLNode* node = nodeFromScriptValue(call->thisValue);
  if (!node) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  const int32_t property = call->methodIndex >> 1;
  if (call->methodIndex & 1) {
    const ScriptAtom& value = call->arg(0);
    if (property == kAttributes) {
      if (value.kind() == kAtomObject)
        if (ScriptObject* object = objectOfAtom(value)) node->setAttributesFrom(object);
    } else if ((property == kNodeName || property == kNodeValue) && isDefined(value)) {
      StringRep16* text = calls.atomToWideString(value);
      if (property == kNodeName) node->setName(text, true);
      else node->setValue(text, true);
    }
    return;
  }
  StringRep16* text = nullptr;
  switch (property) {
    case kAttributes:
      setObjectResult(call, node->getAttributes());
      return;
    case kChildNodes:
      setObjectResult(call, node->getChildNodes());
      return;
    case kFirstChild:
      setNodeResult(call, node->firstChild(), true);
      return;
    case kLastChild:
      setNodeResult(call, node->lastChild(), true);
      return;
    case kNextSibling:
      setNodeResult(call, node->nextSibling(), true);
      return;
    case kParentNode:
      setNodeResult(call, node->parentNode(), true);
      return;
    case kPreviousSibling:
      setNodeResult(call, node->previousSibling(), true);
      return;
    case kNodeName:
      setStringResult(call, node->getName(text) ? text : nullptr);
      return;
    case kNodeType:
      ScriptAtom::setNumber(call->result, node->nodeType(), natives.services());
      return;
    case kNodeValue:
      setStringResult(call, node->getValue(text) ? text : nullptr);
      return;
    case kPrefix:
      setStringResult(call, node->getPrefix(text) ? text : nullptr);
      return;
    case kLocalName:
      setStringResult(call, node->getLocalName(text) ? text : nullptr);
      return;
    case kNamespaceURI:
      setStringResult(call, node->getNamespaceURI(text) ? text : nullptr);
      return;
    default:
      return;
  }
}

void classicXMLDocPropertyNative(ClassicNativeCall* call) {
  XMLDoc* doc = docFromScriptValue(call->thisValue);
  if (!doc) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  const int32_t property = call->methodIndex >> 1;
  if (call->methodIndex & 1) {
    const ScriptAtom& value = call->arg(0);
    if (!isDefined(value)) return;
    StringRep16* text = calls.atomToWideString(value);
    switch (property) {
      case kContentType:
        doc->setContentType(text);
        return;
      case kDocTypeDecl:
        doc->setDocTypeDecl(text);
        return;
      case kIgnoreWhite:
        doc->setIgnoreWhite(calls.atomToBoolean(value));
        return;
      case kLoaded:
        doc->setLoaded(calls.atomToBoolean(value));
        return;
      case kStatus:
        doc->setStatus(value.kind() == kAtomInteger ? value.integerValue()
                                                    : truncateSaturated(nativeNumber(calls, value)));
        return;
      case kXmlDecl:
        doc->setXmlDecl(text);
        return;
      default:
        return;
    }
  }
  switch (property) {
    case kContentType:
      setStringResult(call, doc->contentType());
      return;
    case kDocTypeDecl:
      setStringResult(call, doc->docTypeDecl(), true);
      return;
    case kIgnoreWhite:
      ScriptAtom::setBoolean(call->result, doc->ignoreWhite());
      return;
    case kLoaded:
      if (doc->loaded() >= 0) ScriptAtom::setBoolean(call->result, doc->loaded());
      return;
    case kStatus:
      ScriptAtom::setNumber(call->result, doc->status(), natives.services());
      return;
    case kXmlDecl:
      setStringResult(call, doc->xmlDecl(), true);
      return;
    default:
      return;
  }
}

// --- id 300 ---

void classicXmlTokenizeNative(ClassicNativeCall* call) {
  if (call->argc != 3 || call->argv[1].kind() != kAtomObject) return;
  ScriptObject* records = objectOfAtom(call->argv[1]);
  if (!records) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = natives.services();
  const bool skipWhite = calls.atomToBoolean(call->argv[2]);
  // The records are made under the receiver's identity.
  player::SecurityContext* previous = services.currentSecurityContext();
  ScriptObject* receiver = call->thisValue.kind() == kAtomObject ? objectOfAtom(call->thisValue) : nullptr;
  if (receiver) services.setCurrentSecurityContext(receiver->securityContext());
  NativeText text(calls.atomToNewText(call->argv[0]));
  XMLTokenizer tokenizer;
  tokenizer.init(text.text ? text.text : "", natives.xmlVersion(), natives.xmlUseCodePage(), false,
                 skipWhite);
  XMLToken token;
  int32_t status = kXMLOk;
  for (int32_t i = 0;; ++i) {
    status = tokenizer.nextToken(token, kDefaultXMLEntities);
    if (status != kXMLOk) break;
    ScriptObject* record = newScriptObject(services, 0);
    natives.setInstanceOfGlobalClass(record, "Object", true);
    ScriptAtom recordAtom;
    ScriptAtom::initObject(recordAtom, record, services);
    ScriptAtom name;
    services.indexName(name, i);
    records->setVariable(name, recordAtom, 0);
    record->setNumberNamed("type", token.kind);
    record->setStringNamed("value", token.text ? token.text : "");
    record->setBooleanNamed("empty", token.empty);
    ScriptObject* attributes = newScriptObject(services, 0);
    natives.setInstanceOfGlobalClass(attributes, "Object", true);
    ScriptAtom attributesAtom;
    ScriptAtom::initObject(attributesAtom, attributes, services);
    record->setVariableNamed("attrs", attributesAtom, 0);
    for (const XMLTokenAttribute* a = token.attributes; a; a = a->next)
      attributes->setStringNamed(a->name, a->value);
    token.reset();
  }
  ScriptAtom::setNumber(call->result, status == kXMLEnd ? 0 : status, services);
  if (receiver) services.setCurrentSecurityContext(previous);
}

}  // namespace classic
