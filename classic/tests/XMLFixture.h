// Test support of the classic XML tree and natives: the natives' player
// with the global "XMLNode" and "XML" classes (XML.prototype inheriting
// from XMLNode.prototype), documents made through the XML constructor
// native, their text form, property reads and writes through the accessor
// natives, and method calls by index. The collector marks incrementally, so
// PLUMO_GC_STRESS collects inside every operation.
#pragma once

#include <string>
#include <vector>

#include "classic/tests/ClassicNativesFixture.h"
#include "classic/values/ScriptAccessors.h"
#include "classic/values/StringRep16.h"
#include "player/util/TextConversions.h"
#include "classic/xml/XMLNode.h"

namespace classic::test {

// Property numbers of the accessor lists (getter 2i, setter 2i + 1).
enum NodePropertyIndex : int32_t {
  kPAttributes,
  kPChildNodes,
  kPFirstChild,
  kPLastChild,
  kPNextSibling,
  kPNodeName,
  kPNodeType,
  kPNodeValue,
  kPParentNode,
  kPPreviousSibling,
  kPPrefix,
  kPLocalName,
  kPNamespaceURI,
};
enum DocPropertyIndex : int32_t {
  kPContentType,
  kPDocTypeDecl,
  kPIgnoreWhite,
  kPLoaded,
  kPStatus,
  kPXmlDecl
};

class XMLTest : public NativesTest {
 public:
  XMLTest() { mode = gc::kGCModeIncremental; }

  void SetUp() override {
    NativesTest::SetUp();
    ScriptObject* nodeClass = object();
    nodePrototype = object();
    set(nodeClass, "prototype", value(nodePrototype));
    set(global, "XMLNode", value(nodeClass));
    ScriptObject* docClass = object();
    docPrototype = object();
    set(docPrototype, "__proto__", value(nodePrototype));
    set(docClass, "prototype", value(docPrototype));
    set(global, "XML", value(docClass));
  }

  void setVersion(int32_t version) {
    names->version = version;
    names->version7 = version >= 7;
  }

  // A new object of the class's prototype, as `new` gives the constructor.
  ScriptObject* instance(ScriptObject* prototype) {
    ScriptObject* o = object();
    set(o, "__proto__", value(prototype));
    return o;
  }
  // new XML(text): the document object.
  ScriptObject* newDoc(const std::string& text) {
    ScriptObject* o = instance(docPrototype);
    direct(classicXMLNative, 9, value(o), {string(text.c_str())}, true);
    return o;
  }
  XMLDoc* docOf(ScriptObject* o) { return docFromScriptValue(value(o)); }
  XMLNode* nodeOf(ScriptObject* o) { return nodeFromScriptValue(value(o)); }

  // A method of id 253 on the object.
  const ScriptAtom& call(ScriptObject* on, int32_t index, std::vector<ScriptAtom> args = {}) {
    return direct(classicXMLNative, index, value(on), std::move(args));
  }
  std::string toString(ScriptObject* o) { return shown(call(o, 6)); }

  const ScriptAtom& getNode(ScriptObject* o, int32_t property) {
    return direct(classicXMLNodePropertyNative, 2 * property, value(o), {});
  }
  void setNode(ScriptObject* o, int32_t property, const ScriptAtom& v) {
    direct(classicXMLNodePropertyNative, 2 * property + 1, value(o), {v});
  }
  const ScriptAtom& getDoc(ScriptObject* o, int32_t property) {
    return direct(classicXMLDocPropertyNative, 2 * property, value(o), {});
  }
  void setDoc(ScriptObject* o, int32_t property, const ScriptAtom& v) {
    direct(classicXMLDocPropertyNative, 2 * property + 1, value(o), {v});
  }
  // The node object a property gives, held for the test's length.
  ScriptObject* nodeProperty(ScriptObject* o, int32_t property) {
    ScriptObject* found = objectOfAtom(getNode(o, property));
    if (found) gc::rcIncrement(found);
    return found;
  }
  // "undefined", "null" or the text of a property value.
  std::string shown(const ScriptAtom& v) {
    if (v.kind() == kAtomUndefined) return "undefined";
    if (v.kind() == kAtomNull) return "null";
    if (v.kind() == kAtomString && static_cast<StringRep16*>(v.untaggedPointer())->length() == 0) return "";
    return text(v);
  }

  // A read through the getter that the object's prototype chain gives the name.
  std::string readThroughAccessor(ScriptObject* o, const char* property) {
    for (ScriptObject* p = o; p; p = p->getPrototype())
      if (ScriptAccessorRecord* record = p->findAccessorRecord(name(property))) {
        ScriptObject* getter = objectOfAtom(record->getter);
        NativeCallInfo info;
        info.player = calls.get();
        ScriptAtom::assign(info.thisValue, value(o));
        info.nativeData = getter->nativeData();
        getter->nativeFunction()(getter, &info);
        const std::string read = shown(info.result);
        ScriptAtom::setUndefined(info.result);
        ScriptAtom::setUndefined(info.thisValue);
        return read;
      }
    return "no accessor";
  }

  static std::string utf8(StringRep16* s) {
    if (!s) return "<null>";
    char* t = s->toUtf8Copy();
    std::string out = t ? t : "";
    gc::freeIfNotNull(t);
    return out;
  }
  StringRep16* wide(const char* text) { return newStringRep16(*names, text, names->version); }
  std::string serialised(XMLNode* node) {
    WideTextBuffer buffer;
    if (auto* doc = dynamic_cast<XMLDoc*>(node)) XMLDoc::serialise(doc, buffer);
    else XMLNode::serialise(node, buffer);
    return utf8(newStringRep16FromWide(*names, buffer.units(), buffer.count(), 10));
  }

  ScriptObject* nodePrototype = nullptr;
  ScriptObject* docPrototype = nullptr;
};

}  // namespace classic::test
