// Fixture of the E4X tests: a test top level with native XML, XMLList and
// QName class objects, cached as the top level's builtin classes so that
// the XML code finds them, small makers of nodes, XML objects and lists, and
// recorders that stand in for notification functions.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/ToplevelFixture.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/QNameClass.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLObject.h"

namespace velmora::test {

// A callable object standing in for a script notification function.
class Recorder final : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  Atom call(int32_t argc, Atom* argv) override {
    if (onCall) onCall(argc, argv);
    return kUndefinedAtom;
  }
  std::function<void(int32_t, Atom*)> onCall;
};

class E4XTest : public CoreTest, public TraitsParts, public ClassObjectParts, public ToplevelParts {
 protected:
  E4XTest() : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
    prepare();
    xmlClass = sizedClass<XMLClass>(type("XML", kBuiltinXML, objectT, sizeof(XMLObject)));
    listClass = sizedClass<XMLListClass>(type("XMLList", kBuiltinXMLList, objectT, sizeof(XMLListObject)));
    qnameClass = sizedClass<QNameClass>(type("QName", kBuiltinQName, objectT, sizeof(QNameObject)));
    publicNS = core->publicNamespace();
    top->setBuiltinClass(kXmlClassId, xmlClass);
    top->setBuiltinClass(kXmlListClassId, listClass);
    top->setBuiltinClass(kQNameClassId, qnameClass);
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
  // makeClass with a class side as large as the native class object.
  template <class Class>
  Class* sizedClass(Traits* itraits) {
    Traits* ctraits = Traits::create(pool, core->builtinTraits().traits[kBuiltinClass], sizeof(Class),
                                     sizeof(Class), nullptr, kTraitsClass);
    ctraits->itraits = itraits;
    VTable* cvt = link(ctraits, nullptr);
    cvt->ivtable = link(itraits, objectClass->instanceVTable());
    auto* made = hold(new (gc) Class(cvt));
    made->createVanillaPrototype(objectClass);
    return made;
  }

  ElementE4XNode* element(const char* name = nullptr, E4XNode* parent = nullptr) {
    ElementE4XNode* e = hold(ElementE4XNode::create(gc, parent));
    if (name) e->setNodeName(core, core->internLatin1(name), publicNS);
    return e;
  }
  template <class Leaf>
  E4XNode* leaf(const char* value) {
    return hold(Leaf::create(gc, nullptr, core->internLatin1(value)));
  }
  Namespace* ns(const char* prefix, const char* uri) {
    return core->newNamespaceFromPrefix(prefix ? str(prefix) : kUndefinedAtom, str(uri));
  }
  Atom xml(E4XNode* node) { return hold(XMLObject::create(xmlClass, node))->asAtom(); }
  XMLListObject* list(std::initializer_list<Atom> items) {
    XMLListObject* l = hold(XMLListObject::create(listClass, kNullObjectAtom, nullptr));
    for (Atom item : items) l->appendValue(item);
    return l;
  }
  std::string text(String* s) { return s ? std::string(Utf8StringCopy(s).c_str()) : "<null>"; }
  std::string uriOf(const Namespace* n) { return n ? text(n->uri()) : "<none>"; }
  // The children's values or names, in order.
  std::string children(const E4XNode* e) {
    std::string out;
    for (uint32_t i = 0; i < e->childCount(); ++i) {
      const E4XNode* c = e->childAt(i);
      out += (out.empty() ? "" : ",") + (c ? text(c->localName() ? c->localName() : c->nodeValue()) : "-");
    }
    return out;
  }
  template <class F>
  int32_t errorId(F f) {
    return raisedBy(f).id;
  }
  // Recorders have instance traits sized for their callback.
  Recorder* recorder() {
    if (!recorderVTable)
      recorderVTable =
          link(type("Recorder", kBuiltinObject, objectT, sizeof(Recorder)), objectClass->instanceVTable());
    return hold(
        ScriptObject::createSized<Recorder>(recorderVTable, recorderVTable, objectClass->prototypePtr()));
  }
  VTable* recorderVTable = nullptr;

  XMLClass* xmlClass = nullptr;
  XMLListClass* listClass = nullptr;
  QNameClass* qnameClass = nullptr;
  Namespace* publicNS = nullptr;
};

}  // namespace velmora::test
