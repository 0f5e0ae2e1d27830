// Fixture of the late-bound and keyed access tests: the top-level fixture
// plus a block with class B { var v; const k; get g; set s; get/set gs;
// function m } (methods 0 g, 1 s, 2 and 3 gs, 4 m) and class D extends B
// { override function m } (method 5). `env` is D's m, so super reaches B.
// Recording objects log which of their property operations ran: the
// indexed ones ("index 3"), the multiname ones ("name 3.5", "@urn::x" for
// an attribute in a namespace) and the key ones ("key <atom kind>"). A fake
// QName class and an XMLList type stand for the E4X classes.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {

// What the last recorded operation was.
inline std::string gAccessLog;

inline std::string textOf(String* s) { return s ? Utf8StringCopy(s).c_str() : "(null)"; }

inline std::string nameText(const Multiname* name) {
  std::string text = name->isAttribute() ? "@" : "";
  const Namespace* ns = name->namespaceOrNull();
  if (ns && ns->uri()->length() > 0) text += textOf(ns->uri()) + "::";
  return text + textOf(name->name());
}

// Logs its indexed, multiname and key operations; answers 1 for every read
// and true for every delete. No members of its own, so it has a plain
// object's layout.
class RecordingObject : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  Atom getUintProperty(uint32_t index) override { return note("index " + std::to_string(index)); }
  void setUintProperty(uint32_t index, Atom) override { note("index " + std::to_string(index)); }
  bool deleteUintProperty(uint32_t index) override { return note("index " + std::to_string(index)); }
  Atom getMultinameProperty(const Multiname* name) override { return note("name " + nameText(name)); }
  void setMultinameProperty(const Multiname* name, Atom) override { note("name " + nameText(name)); }
  bool deleteMultinameProperty(const Multiname* name) override { return note("name " + nameText(name)); }
  Atom getAtomProperty(Atom key) override { return note(keyText(key)); }
  void setAtomProperty(Atom key, Atom) override { note(keyText(key)); }
  bool deleteAtomProperty(Atom key) override { return note(keyText(key)); }

 private:
  static std::string keyText(Atom key) {
    if (atomIsString(key)) return "key " + textOf(static_cast<String*>(atomPtr(key)));
    return atomIsObject(key) ? "key object" : "key other";
  }
  static Atom note(const std::string& text) {
    gAccessLog = text;
    return makeIntAtom(1);
  }
};

// A function value: records its argument count and answers 77.
class CallableObject : public ScriptObject {
 public:
  using ScriptObject::ScriptObject;
  Atom call(int32_t argc, Atom*) override {
    gAccessLog = "called " + std::to_string(argc);
    return makeIntAtom(77);
  }
};

// A stand-in QName object: a plain object of the QName traits that reads
// as a QName of its URI and local name.
class FakeQName : public ScriptObject {
 public:
  FakeQName(VTable* vtable, ScriptObject* delegate) : ScriptObject(vtable, delegate) {}
  bool readQName(Atom& uri, String*& localName, bool& attribute) override {
    uri = core()->internLatin1(m_uri)->asAtom();
    localName = core()->internLatin1(m_localName);
    attribute = false;
    return true;
  }
  std::string m_uri, m_localName;
};

class LateBoundTest : public CoreTest, public TraitsParts, public ClassObjectParts, public ToplevelParts {
 protected:
  LateBoundTest() : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
    const uint32_t b = block.qname(publicNs, "B"), d = block.qname(publicNs, "D");
    for (const char* n : {"v", "k", "g", "s", "gs", "m"}) names[n] = block.qname(publicNs, n);
    // The bracket sites' multiname, and the same as an attribute.
    keyName = block.qname(publicNs, "unused");
    attributeKeyName = attributeQName(publicNs, "unusedAttribute");
    const uint32_t at = methodRecord();
    const uint32_t bRecord = block.instance(b, 0, 0, {});
    block.u30(7);
    block.slot(names["v"], 0, 0);
    block.slot(names["k"], 0, 0, true);
    block.method(names["g"], kTraitGetter, false, 0);
    block.method(names["s"], kTraitSetter, false, 1);
    block.method(names["gs"], kTraitGetter, false, 2);
    block.method(names["gs"], kTraitSetter, false, 3);
    block.method(names["m"], kTraitMethod, false, 4);
    const uint32_t dRecord = block.instance(d, b, 0, {});
    block.u30(1);
    block.method(names["m"], kTraitMethod, true, 5);
    // R and I: a class and an interface without bases, each declaring x.
    const uint32_t r = block.qname(publicNs, "R"), i = block.qname(publicNs, "I");
    const uint32_t x = block.qname(publicNs, "x");
    const uint32_t rRecord = block.instance(r, 0, 0, {});
    block.u30(1);
    block.slot(x, 0, 0);
    const uint32_t iRecord = block.instance(i, 0, 0, {});
    block.u30(1);
    block.method(x, kTraitMethod, false, 4);
    prepare(6);
    rootT = declared(r, rRecord, nullptr);
    interfaceT = declared(i, iRecord, nullptr, kTraitsInterface);
    bT = declared(b, bRecord, objectT);
    dT = declared(d, dRecord, bT);
    for (int i = 0; i < 6; ++i) {
      MethodInfo* m = addMethod(at);
      m->makeMethodOf(i < 5 ? bT : dT);
      m->setNativeImpl(&MethodInfo::noCodeEntry, nullptr, 0);
    }
    Traits* closureT = type("MethodClosure", kBuiltinMethodClosure, objectT, sizeof(MethodClosure));
    top->setCoreClass(kMethodClosureCoreClass, makeClass<MethodClosureClass>(closureT));
    for (CoreClassKind kind : {kNamespaceCoreClass}) {
      top->setCoreClass(kind, makeClass(core->builtinTraits().traits[kBuiltinNamespace]));
    }
    bVt = link(bT, objectClass->instanceVTable());
    dVt = link(dT, bVt);
    object = hold(ScriptObject::createPlain(dVt, objectClass->prototypePtr()));
    const Multiname m = publicName("m");
    env = dVt->methodAt(bindingId(top->lookupBinding(dT, &m)));

    recorderT = type("Recorder", kBuiltinOther, objectT, sizeof(ScriptObject));
    recorderT->setFlag(Traits::kDynamic);
    dictionaryT = type("Dictionary", kBuiltinOther, objectT, sizeof(ScriptObject));
    dictionaryT->setFlag(Traits::kDynamic);
    qnameT = type("QName", kBuiltinQName, objectT, sizeof(ScriptObject));
    xmlListT = type("XMLList", kBuiltinXMLList, objectT, sizeof(ScriptObject));
    recorder = make<RecordingObject>(recorderT);
    dictionary = make<RecordingObject>(dictionaryT);
    // Linking takes the mark from the base; a dictionary class carries its own.
    dictionaryT->setFlag(Traits::kExternalTable);
    gAccessLog.clear();
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }

  // What the access logged on a recording object, or "error <id>".
  template <class F>
  static std::string logOf(F access) {
    gAccessLog.clear();
    try {
      access();
    } catch (const Raised& e) {
      return "error " + std::to_string(e.id);
    }
    return gAccessLog;
  }
  // A linked object of its own vtable over the traits, with Object's
  // prototype as its delegate; allocated as a plain object of the traits is.
  template <class T>
  T* make(Traits* t) {
    VTable* vt = link(t, t->base ? objectClass->instanceVTable() : nullptr);
    return hold(new (gc, t->totalSize() - t->sizeofInstance()) T(vt, objectClass->prototypePtr()));
  }
  Atom qname(std::string_view uri, std::string_view localName) {
    FakeQName* q = make<FakeQName>(qnameT);
    q->m_uri = uri;
    q->m_localName = localName;
    return q->asAtom();
  }
  uint32_t attributeQName(uint32_t nsIndex, const char* name) {
    const uint32_t s = block.string(name);
    block.multinames.push_back(block.here());
    block.u8(kMultinameQNameA);
    block.u30(nsIndex);
    block.u30(s);
    return uint32_t(block.multinames.size() - 1);
  }
  // The parsed multiname of a bracket site, with its run-time-name flag set
  // as the call sites' records have it.
  Multiname siteName(uint32_t index) {
    Multiname name;
    pool->parseMultiname(index, name);
    name.setFlags(name.flags() | Multiname::kRuntimeName);
    return name;
  }

  std::map<std::string, uint32_t> names;
  uint32_t keyName = 0, attributeKeyName = 0;
  Traits *bT = nullptr, *dT = nullptr, *recorderT = nullptr, *dictionaryT = nullptr;
  Traits *qnameT = nullptr, *xmlListT = nullptr, *rootT = nullptr, *interfaceT = nullptr;
  VTable *bVt = nullptr, *dVt = nullptr;
  ScriptObject* object = nullptr;
  RecordingObject* recorder = nullptr;
  RecordingObject* dictionary = nullptr;
  MethodEnv* env = nullptr;
};

}  // namespace velmora::test
