// The compiled members of the classic XML object model: XMLNode's tree of
// parent, child and sibling slots with its edits, clone, namespace lookups
// and serialisation, and XMLDocument, which builds that tree from the
// tokens its package-internal XMLParser hands out into an XMLTag.
// Invariants: the tree edits keep a child's parentNode, the sibling list
// from firstChild to lastChild and the _childNodes cache (when built) in
// step, and never make a node its own ancestor (2103), since serialising a
// cycle could never end. Calls on other nodes go through the property
// protocol, so a subclass's override runs; slots are read directly.
#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/XmlDocument.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/e4x/XMLTokenizer.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

constexpr uint32_t kElementNode = 1;
constexpr uint32_t kTextNode = 3;
// The player's errors of the tree edits.
constexpr uint32_t kBeforeNotChildError = 2102;
constexpr uint32_t kRecursionError = 2103;
// The document's own statuses beside the tokenizer's results.
constexpr int32_t kOutOfMemoryStatus = -7;
constexpr int32_t kElementNeverBegunStatus = -10;

ScriptObject* nodeAt(ScriptObject* node, uint32_t slotId) {
  const Atom value = slotAtom(node, slotId);
  return atomIsNullOrUndefined(value) ? nullptr : static_cast<ScriptObject*>(atomPtr(value));
}
void setNode(ScriptObject* node, uint32_t slotId, ScriptObject* value) {
  storeSlot(node, slotId, objectAtom(value));
}
String* textAt(ScriptObject* node, uint32_t slotId) {
  const Atom value = slotAtom(node, slotId);
  return atomIsNullOrUndefined(value) ? nullptr : static_cast<String*>(atomPtr(value));
}
uint32_t typeOf(ScriptObject* node) { return atomToUint32(slotAtom(node, slot::XMLNode_nodeType)); }
ArrayObject* cacheOf(ScriptObject* node) {
  return static_cast<ArrayObject*>(nodeAt(node, slot::XMLNode__childNodes));
}

// Each child from firstChild along nextSibling.
template <class F>
void forEachChild(ScriptObject* node, F&& f) {
  for (ScriptObject* child = nodeAt(node, slot::XMLNode_firstChild); child;
       child = nodeAt(child, slot::XMLNode_nextSibling))
    f(child);
}

void splice(MethodEnv* env, ArrayObject* list, int32_t start, int32_t count) {
  callByName<K::kAtom>(env, mn::as3Splice, static_cast<ScriptObject*>(list), start, count);
}
void spliceIn(MethodEnv* env, ArrayObject* list, int32_t start, ScriptObject* node) {
  callByName<K::kAtom>(env, mn::as3Splice, static_cast<ScriptObject*>(list), start, int32_t{0},
                       objectAtom(node));
}
void push(MethodEnv* env, ArrayObject* list, ScriptObject* node) {
  callByName<K::kAtom>(env, mn::as3Push, static_cast<ScriptObject*>(list), objectAtom(node));
}
// splice(0) on the childNodes getter's array (which builds the cache).
void emptyChildList(MethodEnv* env, ScriptObject* self) {
  auto* list = static_cast<ArrayObject*>(atomPtr(aotGetPropertyAtom(env, mn::XMLNode_get_childNodes, self)));
  checkNotNull(env, list);
  callByName<K::kAtom>(env, mn::as3Splice, static_cast<ScriptObject*>(list), int32_t{0});
}

String* concat(String* left, String* right) { return String::concatStrings(left, right); }
String* piece(MethodEnv* env, uint32_t index) { return blockString(env, index); }
String* escaped(MethodEnv* env, String* text) {
  ScriptObject* nodeClass = builtin::definitionByName(env, mn::XMLNode);
  return callBlockMethod<K::kString>(env, method::XMLNode_static_escapeXML, nodeClass, text);
}

// The attribute's value for the namespace lookups: null for null or
// undefined, else its string.
String* attributeText(MethodEnv* env, Atom attributes, String* name) {
  return stringOrNull(env, entryOf(env, attributes, name));
}

// Whether the name declares a namespace ("xmlns" at 0); the prefix it
// declares (the text after "xmlns:") or null for a default declaration.
bool declaresNamespace(String* name) { return name->indexOfLatin1("xmlns", 0, name->length()) == 0; }
bool declaresPrefix(String* name) { return name->length() > 5 && name->unitAt(5) == ':'; }

// The error id a failed parse raises for its status; malformed for a
// never-begun element and for a status without a row.
uint32_t parseErrorOf(int32_t status) {
  switch (status) {
    case kXMLUnterminatedCData:
      return kXmlUnterminatedCdata;
    case kXMLUnterminatedDeclaration:
      return kXmlUnterminatedDeclaration;
    case kXMLUnterminatedDocType:
      return kXmlUnterminatedDoctype;
    case kXMLUnterminatedComment:
      return kXmlUnterminatedComment;
    case kOutOfMemoryStatus:
      return kSystemOutOfMemory;
    case kXMLUnterminatedAttribute:
      return kXmlUnterminatedAttribute;
    case kXMLUnterminatedElement:
      return kXmlUnterminatedElement;
    case kXMLUnterminatedProcessingInstruction:
      return kXmlUnterminatedProcessingInstruction;
    default:
      return kXmlMalformedElement;
  }
}

}  // namespace

// ---- XMLNode ----

Atom Methods::XMLNode_ctor(MethodEnv* env, ScriptObject* self, uint32_t type, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::XMLNode__attributes, kNullObjectAtom);
  constructBase(env, self);
  callBlockMethod<K::kVoid>(env, method::XMLNode_init, self, type, value);
  return kAtomUndefined;
}

void Methods::XMLNode_init(MethodEnv* env, ScriptObject* self, uint32_t type, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::XMLNode_nodeType, env->core()->uintToAtom(type));
  storeSlot(self, type == kElementNode ? slot::XMLNode_nodeName : slot::XMLNode_nodeValue, stringAtom(value));
}

ArrayObject* Methods::XMLNode_get_childNodes(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ArrayObject* cache = cacheOf(self)) return cache;
  ArrayObject* list = env->toplevel()->arrayClass()->newArray(0);
  storeSlot(self, slot::XMLNode__childNodes, list->asAtom());
  forEachChild(self, [&](ScriptObject* child) { push(env, list, child); });
  return list;
}

Atom Methods::XMLNode_get_attributes(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomIsNullOrUndefined(slotAtom(self, slot::XMLNode__attributes)))
    storeSlot(self, slot::XMLNode__attributes, constructByName(env, mn::Object)->asAtom());
  return slotAtom(self, slot::XMLNode__attributes);
}

void Methods::XMLNode_set_attributes(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::XMLNode__attributes, value);
}

AotBool Methods::XMLNode_hasChildNodes(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nodeAt(self, slot::XMLNode_firstChild) != nullptr;
}

ScriptObject* Methods::XMLNode_cloneNode(MethodEnv* env, ScriptObject* self, AotBool deep) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const uint32_t type = typeOf(self);
  String* value = textAt(self, type == kElementNode ? slot::XMLNode_nodeName : slot::XMLNode_nodeValue);
  ScriptObject* clone = constructByName(env, mn::XMLNode, type, value);
  const Atom attributes = slotAtom(self, slot::XMLNode__attributes);
  if (!atomIsNull(attributes)) {
    aotSetPropertyAtom(env, mn::XMLNode_set_attributes, clone, constructByName(env, mn::Object)->asAtom());
    const Atom copy = aotGetPropertyAtom(env, mn::XMLNode_get_attributes, clone);
    forEachName(env, attributes, [&](ScriptObject*, Atom nameAtom) {
      String* name = atomToString(env->core(), nameAtom);
      setEntry(env, copy, name, entryOf(env, attributes, name));
    });
  }
  if (deep)
    forEachChild(self, [&](ScriptObject* child) {
      ScriptObject* copy = callByName<K::kObject>(env, mn::XMLNode_cloneNode, child, AotBool{1});
      callByName<K::kVoid>(env, mn::XMLNode_appendChild, clone, copy);
    });
  return clone;
}

void Methods::XMLNode_removeNode(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* parent = nodeAt(self, slot::XMLNode_parentNode);
  if (!parent) return;
  ScriptObject* previous = nodeAt(self, slot::XMLNode_previousSibling);
  ScriptObject* next = nodeAt(self, slot::XMLNode_nextSibling);
  if (!previous) setNode(parent, slot::XMLNode_firstChild, next);
  else setNode(previous, slot::XMLNode_nextSibling, next);
  if (!next) setNode(parent, slot::XMLNode_lastChild, previous);
  else setNode(next, slot::XMLNode_previousSibling, previous);
  if (ArrayObject* cache = cacheOf(parent)) {
    for (uint32_t i = 0; i < cache->getLength(); ++i)
      if (looselyEqual(env, cache->getUintProperty(i), self->asAtom())) {
        splice(env, cache, static_cast<int32_t>(i), 1);
        break;
      }
  }
  setNode(self, slot::XMLNode_parentNode, nullptr);
  setNode(self, slot::XMLNode_previousSibling, nullptr);
  setNode(self, slot::XMLNode_nextSibling, nullptr);
}

void Methods::XMLNode_insertBefore(MethodEnv* env, ScriptObject* self, ScriptObject* node,
                                   ScriptObject* before) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!before) {
    callByName<K::kVoid>(env, mn::XMLNode_appendChild, self, node);
    return;
  }
  checkNotNull(env, node);
  if (nodeAt(before, slot::XMLNode_parentNode) != self || nodeAt(node, slot::XMLNode_parentNode) == self)
    throwErrorByName(env, mn::Error, kBeforeNotChildError);
  // Inserting the receiver or one of its ancestors would make a cycle.
  for (ScriptObject* a = self; a; a = nodeAt(a, slot::XMLNode_parentNode))
    if (a == node) throwErrorByName(env, mn::Error, kRecursionError);
  callByName<K::kVoid>(env, mn::XMLNode_removeNode, node);
  ScriptObject* previous = nodeAt(before, slot::XMLNode_previousSibling);
  if (!previous) setNode(self, slot::XMLNode_firstChild, node);
  else setNode(previous, slot::XMLNode_nextSibling, node);
  setNode(node, slot::XMLNode_previousSibling, previous);
  setNode(node, slot::XMLNode_nextSibling, before);
  setNode(before, slot::XMLNode_previousSibling, node);
  setNode(node, slot::XMLNode_parentNode, self);
  ArrayObject* cache = cacheOf(self);
  if (!cache) return;
  for (uint32_t i = 0; i < cache->getLength(); ++i)
    if (looselyEqual(env, cache->getUintProperty(i), before->asAtom())) {
      spliceIn(env, cache, static_cast<int32_t>(i), node);
      return;
    }
  throwErrorByName(env, mn::Error, kBeforeNotChildError);
}

void Methods::XMLNode_appendChild(MethodEnv* env, ScriptObject* self, ScriptObject* node) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  for (ScriptObject* a = self; a; a = nodeAt(a, slot::XMLNode_parentNode))
    if (a == node) throwErrorByName(env, mn::Error, kRecursionError);
  checkNotNull(env, node);
  if (nodeAt(node, slot::XMLNode_parentNode) == self) return;
  callByName<K::kVoid>(env, mn::XMLNode_removeNode, node);
  ScriptObject* last = nodeAt(self, slot::XMLNode_lastChild);
  if (!last) setNode(self, slot::XMLNode_firstChild, node);
  else setNode(last, slot::XMLNode_nextSibling, node);
  setNode(node, slot::XMLNode_previousSibling, last);
  setNode(node, slot::XMLNode_nextSibling, nullptr);
  setNode(node, slot::XMLNode_parentNode, self);
  setNode(self, slot::XMLNode_lastChild, node);
  if (ArrayObject* cache = cacheOf(self)) push(env, cache, node);
}

String* Methods::XMLNode_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (typeOf(self) != kElementNode) return escaped(env, textAt(self, slot::XMLNode_nodeValue));
  String* name = textAt(self, slot::XMLNode_nodeName);
  String* s = env->core()->emptyString();
  if (name) s = concat(piece(env, str::xmlTagOpen), name);
  const Atom attributes = slotAtom(self, slot::XMLNode__attributes);
  forEachName(env, attributes, [&](ScriptObject*, Atom nameAtom) {
    String* key = atomToString(env->core(), nameAtom);
    String* value = atomToString(env->core(), entryOf(env, attributes, key));
    s = concat(concat(concat(s, piece(env, str::xmlSpace)), key), piece(env, str::xmlAttributeOpen));
    s = concat(concat(s, escaped(env, value)), piece(env, str::xmlQuote));
  });
  const bool children = callByName<K::kBoolean>(env, mn::XMLNode_hasChildNodes, self);
  if (name) s = concat(s, piece(env, children ? str::xmlTagClose : str::xmlEmptyClose));
  if (!children) return s;
  forEachChild(self, [&](ScriptObject* child) {
    s = concat(s, callByName<K::kString>(env, mn::XMLNode_toString, child));
  });
  if (name) s = concat(concat(concat(s, piece(env, str::xmlEndOpen)), name), piece(env, str::xmlTagClose));
  return s;
}

String* Methods::XMLNode_getNamespaceForPrefix(MethodEnv* env, ScriptObject* self, String* prefix) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom attributes = slotAtom(self, slot::XMLNode__attributes);
  bool found = false;
  String* result = nullptr;
  forEachName(env, attributes, [&](ScriptObject*, Atom nameAtom) {
    String* name = atomToString(env->core(), nameAtom);
    if (found || !declaresNamespace(name)) return;
    if (declaresPrefix(name)) {
      found = looselyEqual(env, name->substring(6, name->length())->asAtom(), stringAtom(prefix));
    } else {
      if (!prefix) aotThrowNullReceiver(env);
      found = prefix->length() == 0;
    }
    if (found) result = attributeText(env, attributes, name);
  });
  if (found) return result;
  ScriptObject* parent = nodeAt(self, slot::XMLNode_parentNode);
  if (!parent) return nullptr;
  return callByName<K::kString>(env, mn::XMLNode_getNamespaceForPrefix, parent, prefix);
}

String* Methods::XMLNode_getPrefixForNamespace(MethodEnv* env, ScriptObject* self, String* ns) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom attributes = slotAtom(self, slot::XMLNode__attributes);
  bool found = false;
  String* result = nullptr;
  forEachName(env, attributes, [&](ScriptObject*, Atom nameAtom) {
    String* name = atomToString(env->core(), nameAtom);
    if (found || !declaresNamespace(name)) return;
    if (!looselyEqual(env, entryOf(env, attributes, name), stringAtom(ns))) return;
    found = true;
    result = declaresPrefix(name) ? name->substring(6, name->length()) : env->core()->emptyString();
  });
  if (found) return result;
  ScriptObject* parent = nodeAt(self, slot::XMLNode_parentNode);
  if (!parent) return nullptr;
  return callByName<K::kString>(env, mn::XMLNode_getPrefixForNamespace, parent, ns);
}

String* Methods::XMLNode_get_localName(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* name = textAt(self, slot::XMLNode_nodeName);
  if (!name) return nullptr;
  const int32_t colon = name->indexOfUnit(':', 0, name->length());
  return colon < 0 ? name : name->substring(colon + 1, name->length());
}

String* Methods::XMLNode_get_prefix(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* name = textAt(self, slot::XMLNode_nodeName);
  if (!name) return nullptr;
  const int32_t colon = name->indexOfUnit(':', 0, name->length());
  return colon < 0 ? env->core()->emptyString() : name->substring(0, colon);
}

String* Methods::XMLNode_get_namespaceURI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!textAt(self, slot::XMLNode_nodeName)) return nullptr;
  String* prefix = stringOrNull(env, aotGetPropertyAtom(env, mn::XMLNode_get_prefix, self));
  return callByName<K::kString>(env, mn::XMLNode_getNamespaceForPrefix, self, prefix);
}

// ---- XMLDocument ----

Atom Methods::XMLDocument_ctor(MethodEnv* env, ScriptObject* self, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::XMLDocument_idMap, constructByName(env, mn::Object)->asAtom());
  Atom argv[3] = {self->asAtom(), env->core()->uintToAtom(kElementNode),
                  env->core()->emptyString()->asAtom()};
  aotConstructSuper(env, argv, 3);
  storeSlot(self, slot::XMLNode_nodeName, kNullStringAtom);
  if (source) callByName<K::kVoid>(env, mn::XMLDocument_parseXML, self, source);
  return kAtomUndefined;
}

ScriptObject* Methods::XMLDocument_createElement(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::XMLNode, kElementNode, name);
}

ScriptObject* Methods::XMLDocument_createTextNode(MethodEnv* env, ScriptObject* self, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::XMLNode, kTextNode, text);
}

String* Methods::XMLDocument_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* s = env->core()->emptyString();
  for (uint32_t declaration : {slot::XMLDocument_xmlDecl, slot::XMLDocument_docTypeDecl}) {
    const Atom text = slotAtom(self, declaration);
    if (!atomIsNullOrUndefined(text)) s = concat(s, atomToString(env->core(), text));
  }
  if (!callByName<K::kBoolean>(env, mn::XMLNode_hasChildNodes, self))
    return concat(s, piece(env, str::xmlNoChildren));
  forEachChild(self, [&](ScriptObject* child) {
    s = concat(s, callByName<K::kString>(env, mn::XMLNode_toString, child));
  });
  return s;
}

void Methods::XMLDocument_parseXML(MethodEnv* env, ScriptObject* self, String* source) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  setNode(self, slot::XMLNode_firstChild, nullptr);
  setNode(self, slot::XMLNode_lastChild, nullptr);
  emptyChildList(env, self);
  aotSetPropertyAtom(env, mn::XMLNode_set_attributes, self, kNullObjectAtom);
  storeSlot(self, slot::XMLDocument_xmlDecl, kNullObjectAtom);
  storeSlot(self, slot::XMLDocument_docTypeDecl, kNullObjectAtom);

  ScriptObject* parser = constructByName(env, mn::XMLParser);
  callByName<K::kVoid>(env, mn::XMLParser_startParse, parser, source,
                       AotBool{atomToBoolean(slotAtom(self, slot::XMLDocument_ignoreWhite))});
  ScriptObject* tag = constructByName(env, mn::XMLTag);
  ScriptObject* parent = self;
  int32_t status = kXMLTokenRead;
  int32_t r;
  while ((r = callByName<K::kInt>(env, mn::XMLParser_getNext, parser, tag)) == kXMLTokenRead) {
    const uint32_t type = atomToUint32(aotGetPropertyAtom(env, mn::XMLTag_get_type, tag));
    String* value = stringOrNull(env, aotGetPropertyAtom(env, mn::XMLTag_get_value, tag));
    switch (type) {
      case kXMLTokenElement: {
        ScriptObject* node = constructByName(env, mn::XMLNode, kElementNode, value);
        const Atom attrs = aotGetPropertyAtom(env, mn::XMLTag_get_attrs, tag);
        if (!atomIsNull(attrs)) {
          const Atom id = piece(env, str::xmlIdAttribute)->asAtom();
          if (env->toplevel()->inOperator(id, attrs) == kTrueAtom)
            setEntry(env, slotAtom(self, slot::XMLDocument_idMap),
                     atomToString(core, entryOf(env, attrs, piece(env, str::xmlIdAttribute))),
                     node->asAtom());
          aotSetPropertyAtom(env, mn::XMLNode_set_attributes, node, attrs);
        }
        if (!value) aotThrowNullReceiver(env);
        if (value->length() == 0 || value->unitAt(0) != '/') {
          callByName<K::kVoid>(env, mn::XMLNode_appendChild, parent, node);
          if (!atomToBoolean(aotGetPropertyAtom(env, mn::XMLTag_get_empty, tag))) parent = node;
        } else if (String* open = textAt(parent, slot::XMLNode_nodeName);
                   open && value->substr(1, 0x7FFFFFFF)->equals(open)) {
          parent = nodeAt(parent, slot::XMLNode_parentNode);
        } else {
          status = kElementNeverBegunStatus;
        }
        break;
      }
      case kXMLTokenText:
      case kXMLTokenCData:
        callByName<K::kVoid>(env, mn::XMLNode_appendChild, parent,
                             constructByName(env, mn::XMLNode, kTextNode, value));
        break;
      case kXMLTokenDeclaration: {
        const Atom decl = slotAtom(self, slot::XMLDocument_xmlDecl);
        String* text = atomIsNullOrUndefined(decl) ? core->emptyString() : atomToString(core, decl);
        text =
            concat(concat(concat(text, piece(env, str::xmlDeclOpen)), value), piece(env, str::xmlDeclClose));
        storeSlot(self, slot::XMLDocument_xmlDecl, text->asAtom());
        break;
      }
      case kXMLTokenDocType:
        storeSlot(self, slot::XMLDocument_docTypeDecl, stringAtom(value));
        break;
      default:
        break;  // processing instructions and comments make no node
    }
  }
  if (r == kXMLEndOfInput) r = kXMLTokenRead;
  else status = r;
  if (parent != self && r == kXMLTokenRead) status = kXMLUnterminatedElement;
  if (status == kXMLTokenRead) return;

  storeSlot(self, slot::XMLNode_nodeType, core->uintToAtom(kElementNode));
  for (uint32_t link : {slot::XMLNode_nextSibling, slot::XMLNode_previousSibling, slot::XMLNode_parentNode,
                        slot::XMLNode_firstChild, slot::XMLNode_lastChild})
    setNode(self, link, nullptr);
  emptyChildList(env, self);
  aotSetPropertyAtom(env, mn::XMLNode_set_attributes, self, kNullObjectAtom);
  storeSlot(self, slot::XMLNode_nodeName, core->emptyString()->asAtom());
  storeSlot(self, slot::XMLNode_nodeValue, kNullStringAtom);
  throwErrorByName(env, mn::Error, parseErrorOf(status));
}

}  // namespace velmora::abc::player
