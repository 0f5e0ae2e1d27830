// Fixture of the Array natives' and the sorter's tests: a working Array
// class on a test top level, plain dynamic objects as generic receivers,
// callbacks written in C++ (a ScriptObject whose call runs a function, which
// can pose as a method closure), and a small text form of values shared
// with node's reference tables:
//   values   12, -3, 1.5, NaN, Infinity, 'abc (a string), u (undefined),
//            n (null), t / f (Booleans), [v;v;_] (an Array, _ a hole)
//   receiver a:v,v,_  (an Array)   o:v,v,_  (a plain object whose "length" is
//            the element count and whose missing elements are holes)
// Everything a test makes is kept in a root that the fixture clears per case.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/tests/ArrayFixture.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {

// A function object of the tests: call runs the C++ function with argv[0]
// the receiver and argc arguments after it.
class TestCallback : public ScriptObject {
 public:
  using Body = std::function<Atom(int32_t argc, Atom* argv)>;
  TestCallback(VTable* vtable, ScriptObject* prototype, Body body, bool methodClosure)
      : ScriptObject(vtable, prototype), m_body(std::move(body)), m_methodClosure(methodClosure) {}
  Atom call(int32_t argc, Atom* argv) override { return m_body(argc, argv); }
  bool isMethodClosure() const override { return m_methodClosure; }

 private:
  Body m_body;
  bool m_methodClosure;
};

class ArrayNativesTest : public CoreTest, public TraitsParts, public ClassObjectParts, public ToplevelParts {
 protected:
  ArrayNativesTest()
      : TraitsParts(runtime), ClassObjectParts(runtime, *this), ToplevelParts(runtime, *this) {}
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startToplevel();
    prepare();
    arrays = hold(makeTestArrayClass(top, pool, abcEnv));
    callbackVTable = hold(
        link(type("Callback", kBuiltinObject, objectT, sizeof(TestCallback)), objectClass->instanceVTable()));
    roots.reset(new gc::GCRoot(gc, rooted, sizeof rooted));
  }
  void TearDown() override {
    roots.reset();
    stopTraits();
    CoreTest::TearDown();
  }

  template <class T>
  T* root(T* object) {
    EXPECT_LT(rootCount, kRootSlots);
    rooted[rootCount++ % kRootSlots] = object;
    return object;
  }
  void clearRoots() {
    for (void*& slot : rooted) slot = nullptr;
    rootCount = 0;
  }

  ScriptObject* plainObject() {
    return root(ScriptObject::createPlain(objectClass->instanceVTable(), objectClass->prototypePtr()));
  }
  TestCallback* callback(TestCallback::Body body, bool methodClosure = false) {
    return root(ScriptObject::createSized<TestCallback>(
        callbackVTable, callbackVTable, objectClass->prototypePtr(), std::move(body), methodClosure));
  }
  Atom lengthName() { return core->constant(kLengthString)->asAtom(); }

  // ---- the text form ----
  Atom value(const std::string& token) {
    if (token == "u") return kUndefinedAtom;
    if (token == "n") return kNullObjectAtom;
    if (token == "t") return kTrueAtom;
    if (token == "f") return kFalseAtom;
    if (token[0] == '\'') return core->internLatin1(token.c_str() + 1)->asAtom();
    if (token[0] == '[') return array(token.substr(1, token.size() - 2), ';')->asAtom();
    return core->doubleToAtom(std::strtod(token.c_str(), nullptr));
  }
  static std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    size_t start = 0;
    int depth = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
      if (k < text.size() && text[k] == '[') ++depth;
      if (k < text.size() && text[k] == ']') --depth;
      if (k == text.size() || (text[k] == separator && depth == 0)) {
        parts.push_back(text.substr(start, k - start));
        start = k + 1;
      }
    }
    return parts;
  }
  ArrayObject* array(const std::string& elements, char separator = ',') {
    ArrayObject* a = root(arrays->newArray(0));
    const std::vector<std::string> parts = split(elements, separator);
    for (uint32_t i = 0; i < parts.size(); ++i) {
      if (parts[i] != "_") a->setUintProperty(i, value(parts[i]));
    }
    a->setLength(uint32_t(parts.size()));
    return a;
  }
  ScriptObject* object(const std::string& elements) {
    ScriptObject* o = plainObject();
    const std::vector<std::string> parts = split(elements, ',');
    for (uint32_t i = 0; i < parts.size(); ++i) {
      if (parts[i] != "_") o->setUintProperty(i, value(parts[i]));
    }
    o->setAtomProperty(lengthName(), makeIntAtom(int32_t(parts.size())));
    return o;
  }
  // "a:..." or "o:...".
  ScriptObject* receiver(const std::string& text) {
    if (text.compare(0, 2, "a:") == 0) return array(text.substr(2));
    return object(text.substr(2));
  }

  std::string show(Atom v) {
    if (v == kUndefinedAtom) return "u";
    if (atomIsNull(v)) return "n";
    if (v == kTrueAtom) return "t";
    if (v == kFalseAtom) return "f";
    if (atomIsString(v)) return "'" + std::string(Utf8StringCopy(static_cast<String*>(atomPtr(v))).c_str());
    if (atomIsNumber(v)) {
      const double d = atomToNumber(v);
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      if (d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(int64_t(d));
      return std::to_string(d);
    }
    if (atomIsBuiltinType(v, kBuiltinArray))
      return "[" + elements(static_cast<ScriptObject*>(atomPtr(v)), ';') + "]";
    return "?";
  }
  // Elements 0 to length - 1 (at most 64), holes as "_".
  std::string elements(ScriptObject* o, char separator) {
    const uint32_t len = ArrayClass::objectLength(top, o);
    std::string out;
    for (uint32_t i = 0; i < len && i < 64; ++i) {
      if (i) out += separator;
      out += o->hasUintProperty(i) ? show(o->getUintProperty(i)) : "_";
    }
    return out;
  }
  std::string state(ScriptObject* o) {
    return "len=" + std::to_string(ArrayClass::objectLength(top, o)) + " " + elements(o, ',');
  }
  void checkIfArray(ScriptObject* o) {
    if (atomIsBuiltinType(o->asAtom(), kBuiltinArray)) {
      EXPECT_STREQ(static_cast<ArrayObject*>(o)->invariantFault(), nullptr);
    }
  }
  // An Array of the atoms, as the rest arguments of a native.
  ArrayObject* args(std::initializer_list<Atom> atoms) { return root(makeArray(arrays, atoms)); }

  ArrayClass* arrays = nullptr;
  VTable* callbackVTable = nullptr;
  static constexpr uint32_t kRootSlots = 256;
  void* rooted[kRootSlots] = {};
  uint32_t rootCount = 0;
  std::unique_ptr<gc::GCRoot> roots;
};

}  // namespace velmora::test
