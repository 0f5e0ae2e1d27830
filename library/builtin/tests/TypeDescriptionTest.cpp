// describeTypeJSON on a core with the real builtin block: the fixture
// classes of type_description.as (a block parsed over the builtin one)
// written out as JSON and compared with golden text, and the values whose
// description has no traits or no type.
//
// The JSON text writes an object's keys sorted and the member arrays
// (accessors, methods, variables) sorted, since the result follows the
// order of hash tables, which no caller may rely on.
#include "library/builtin/BuiltinBlockTables.h"
#include "library/builtin/builtinAbc.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/builtin/tests/describedAbc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "vm/abc/AotBinding.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/TypeDescription.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace velmora::test {
namespace {

namespace b = abc::builtin;
namespace d = abc::described;

// The JSON text of a description (keys sorted, member arrays sorted).
std::string json(Atom value, bool sortElements = false) {
  if (atomIsNull(value)) return "null";
  if (atomIsBoolean(value)) return value == kTrueAtom ? "true" : "false";
  if (atomIsString(value)) {
    std::string out = "\"";
    for (char c : text(static_cast<String*>(atomPtr(value)))) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  if (!atomIsObject(value)) return "?";
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  std::vector<std::string> parts;
  if (auto* array = dynamic_cast<ArrayObject*>(object)) {
    for (uint32_t i = 0; i < array->getLength(); ++i) parts.push_back(json(array->getUintProperty(i)));
    if (sortElements) std::sort(parts.begin(), parts.end());
  } else {
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
      const std::string key = text(static_cast<String*>(atomPtr(object->nextName(i))));
      const bool members = key == "accessors" || key == "methods" || key == "variables";
      parts.push_back("\"" + key + "\":" + json(object->nextValue(i), members));
    }
    std::sort(parts.begin(), parts.end());
  }
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ",") + part;
  return dynamic_cast<ArrayObject*>(object) ? "[" + out + "]" : "{" + out + "}";
}

// The golden text without the white space that lays it out.
std::string compact(const char* golden) {
  std::string out;
  bool quoted = false;
  for (const char* p = golden; *p; ++p) {
    if (*p == '"') quoted = !quoted;
    if (quoted || (*p != ' ' && *p != '\n')) out += *p;
  }
  return out;
}

// A core with the builtin block, its main script run (Object and Array
// exist), and the fixture block parsed into a domain over the builtin one.
class TypeDescriptionTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    core->errorsAsText = true;
    core->setConsoleStream(&console);
    root.emplace(gc, kept, sizeof kept);
    ASSERT_EQ(thrown([&] {
                core->initBuiltinPool(abc::builtin::blockTables());
                main = preparePool(core, core->builtinPool(), nullptr, top, nullptr);
                Atom argv[1] = {main->global()->asAtom()};
                main->method()->invoker()(main, 0, argv);
              }),
              "")
        << console.out;
    kept[0] = top;
    AotBinding binding = aotBindingMake(core, &d::kDescriptor, d::kMethodCount, d::kClassCount);
    aotBindingFillClasses(binding, d::kNativeClasses);
    aotBindingFillMethods(binding, d::kNativeMethods);
    ASSERT_EQ(thrown([&] {
                fixtureDomain = new (gc) Domain(core, core->builtinDomain());
                fixture = aotBindingParseStored(binding, fixtureDomain);
              }),
              "")
        << console.out;
    aotBindingRelease(binding);
    kept[1] = fixture;
  }
  void TearDown() override {
    root.reset();
    AbcTest::TearDown();
  }

  // The JSON of the description of a fixture class (its class side; the
  // instance side with kUseItraits), or the thrown error's text.
  std::string describeClass(uint32_t classId, uint32_t flags) {
    std::string result;
    const std::string error = thrown([&] {
      Traits* ctraits = fixture->classes[classId];
      ctraits->resolveWithBases(top);
      result = json(TypeDescriber(top).describeType(ctraits, flags));
    });
    return error.empty() ? result : error + "\n" + console.out;
  }
  std::string describeValue(Atom value, uint32_t flags) {
    std::string result;
    const std::string error = thrown([&] { result = json(TypeDescriber(top).describeValue(value, flags)); });
    return error.empty() ? result : error;
  }

  // The XML text of describeType of the value with the flags (through the
  // compiled function of the builtin block), or the thrown error's text.
  std::string describeTypeXml(Atom value, uint32_t flags) {
    std::string result;
    const std::string error = thrown([&] {
      MethodEnv* env = b::blockMethodEnv(main, b::method::describeType);
      ScriptObject* x = b::Methods::describeType(env, main->global(), value, flags);
      result = xmlText(x);
    });
    return error.empty() ? result : error;
  }
  std::string xmlText(ScriptObject* x) {
    return text(b::callBlockMethod<AotValueKind::kString>(main, b::method::XML_AS3_toXMLString, x));
  }
  // The fixture's class object of the global slot, its script run first.
  Atom fixtureClass(uint32_t slotId) {
    Atom cls = kUndefinedAtom;
    EXPECT_EQ(thrown([&] {
                Toplevel* fixtureTop = top;
                auto* domainEnv = new (gc) DomainEnv(core, fixtureDomain, main->abcEnv()->domainEnv);
                ScriptMethodEnv* script = preparePool(core, fixture, domainEnv, fixtureTop, nullptr);
                ScriptObject* global = script->global() ? script->global() : script->initGlobal();
                Atom argv[1] = {global->asAtom()};
                script->method()->invoker()(script, 0, argv);
                cls = global->getSlotAtom(slotId - 1);
              }),
              "")
        << console.out;
    return cls;
  }

  Toplevel* top = nullptr;
  ScriptMethodEnv* main = nullptr;
  PoolObject* fixture = nullptr;
  Domain* fixtureDomain = nullptr;
  void* kept[2] = {};
  std::optional<gc::GCRoot> root;
};

constexpr uint32_t kEverything = kIncludeTraits | kIncludeBases | kIncludeInterfaces | kIncludeVariables |
                                 kIncludeAccessors | kIncludeMethods | kIncludeMetadata |
                                 kIncludeConstructor | kHideObject;

TEST_F(TypeDescriptionTest, FixtureClassesDescribeAsTheirGoldenText) {
  const struct {
    uint32_t classId;
    uint32_t flags;
    bool builtinPool;  // read as if the fixture were a builtin block
    const char* golden;
  } cases[] = {
      // The instance side: interface names wiped, only public members, a rest
      // parameter not listed, keyless metadata with an empty key.
      {d::cls::Shape, kEverything | kUseItraits, false, R"(
{"isDynamic":true,"isFinal":false,"isStatic":false,"name":"fx.described::Shape","traits":{
  "accessors":[
    {"access":"readonly","declaredBy":"fx.described::Shape","metadata":null,"name":"label",
        "type":"String","uri":null},
    {"access":"readwrite","declaredBy":"fx.described::Shape","metadata":[{"name":"Getter","value":[]},
        {"name":"Setter","value":[]}],"name":"weight","type":"Number","uri":null},
    {"access":"writeonly","declaredBy":"fx.described::Shape","metadata":null,"name":"size",
        "type":"uint","uri":null}],
  "bases":["Object"],
  "constructor":[
    {"optional":false,"type":"String"},
    {"optional":true,"type":"int"}],
  "interfaces":["fx.described::INamed","fx.described::IShape"],
  "metadata":[
    {"name":"Event","value":[{"key":"name","value":"change"},{"key":"type",
        "value":"fx.described.Shape"}]},
    {"name":"Marker","value":[{"key":"","value":"keyless"}]},
    {"name":"Version","value":[{"key":"","value":"10"}]}],
  "methods":[
    {"declaredBy":"fx.described::Shape","metadata":[{"name":"Deprecated","value":[]}],"name":"grow",
        "parameters":[{"optional":false,"type":"Number"},{"optional":true,"type":"int"}],
        "returnType":"fx.described::Shape","uri":null},
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"area","parameters":[],
        "returnType":"Number","uri":null},
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"rename","parameters":[{"optional":false,
        "type":"String"}],"returnType":"void","uri":null},
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"tag","parameters":[],
        "returnType":"String","uri":"urn:fx:extra"}],
  "variables":[
    {"access":"readonly","metadata":[{"name":"Inspectable","value":[{"key":"category",
        "value":"kind"}]}],"name":"kind","type":"String","uri":null},
    {"access":"readwrite","metadata":null,"name":"sides","type":"int","uri":null}]}})"},
      // The class side: its statics and Class's prototype, no constructor.
      {d::cls::Shape, kEverything, false, R"(
{"isDynamic":true,"isFinal":true,"isStatic":true,"name":"fx.described::Shape","traits":{
  "accessors":[
    {"access":"readonly","declaredBy":"Class","metadata":null,"name":"prototype","type":"*",
        "uri":null}],
  "bases":["Class","Object"],
  "constructor":null,
  "interfaces":[],
  "metadata":[],
  "methods":[
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"make","parameters":[{"optional":true,
        "type":"int"}],"returnType":"fx.described::Shape","uri":null}],
  "variables":[
    {"access":"readwrite","metadata":null,"name":"count","type":"uint","uri":null}]}})"},
      // Inherited methods declared by the base, the override by the subclass,
      // and without kHideObject the root class's methods.
      {d::cls::Square,
       kIncludeTraits | kIncludeBases | kIncludeInterfaces | kIncludeMethods | kIncludeMetadata |
           kIncludeConstructor | kUseItraits,
       false, R"(
{"isDynamic":false,"isFinal":true,"isStatic":false,"name":"fx.described::Square","traits":{
  "accessors":null,
  "bases":["fx.described::Shape","Object"],
  "constructor":null,
  "interfaces":["fx.described::INamed","fx.described::IShape"],
  "metadata":[],
  "methods":[
    {"declaredBy":"Object","metadata":null,"name":"hasOwnProperty","parameters":[{"optional":true,
        "type":"*"}],"returnType":"Boolean","uri":"urn:plumo:as3:builtin"},
    {"declaredBy":"Object","metadata":null,"name":"isPrototypeOf","parameters":[{"optional":true,
        "type":"*"}],"returnType":"Boolean","uri":"urn:plumo:as3:builtin"},
    {"declaredBy":"Object","metadata":null,"name":"propertyIsEnumerable","parameters":[{"optional":true,
        "type":"*"}],"returnType":"Boolean","uri":"urn:plumo:as3:builtin"},
    {"declaredBy":"fx.described::Shape","metadata":[{"name":"Deprecated","value":[]}],"name":"grow",
        "parameters":[{"optional":false,"type":"Number"},{"optional":true,"type":"int"}],
        "returnType":"fx.described::Shape","uri":null},
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"rename","parameters":[{"optional":false,
        "type":"String"}],"returnType":"void","uri":null},
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"tag","parameters":[],
        "returnType":"String","uri":"urn:fx:extra"},
    {"declaredBy":"fx.described::Square","metadata":null,"name":"area","parameters":[],
        "returnType":"Number","uri":null}],
  "variables":null}})"},
      // Namespaces with a URI that the bases use (the AS3 one too) hidden.
      {d::cls::Square, kIncludeTraits | kIncludeMethods | kHideNsuriMethods | kUseItraits, false, R"(
{"isDynamic":false,"isFinal":true,"isStatic":false,"name":"fx.described::Square","traits":{
  "accessors":null,
  "bases":null,
  "constructor":null,
  "interfaces":null,
  "metadata":null,
  "methods":[
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"grow","parameters":[{"optional":false,
        "type":"Number"},{"optional":true,"type":"int"}],"returnType":"fx.described::Shape","uri":null},
    {"declaredBy":"fx.described::Shape","metadata":null,"name":"rename","parameters":[{"optional":false,
        "type":"String"}],"returnType":"void","uri":null},
    {"declaredBy":"fx.described::Square","metadata":null,"name":"area","parameters":[],
        "returnType":"Number","uri":null}],
  "variables":null}})"},
      // A builtin block's "Version" records are hidden.
      {d::cls::Shape, kIncludeTraits | kIncludeMetadata | kUseItraits, true, R"(
{"isDynamic":true,"isFinal":false,"isStatic":false,"name":"fx.described::Shape","traits":{
  "accessors":null,
  "bases":null,
  "constructor":null,
  "interfaces":null,
  "metadata":[
    {"name":"Event","value":[{"key":"name","value":"change"},{"key":"type",
        "value":"fx.described.Shape"}]},
    {"name":"Marker","value":[{"key":"","value":"keyless"}]}],
  "methods":null,
  "variables":null}})"},
      // An interface lists its own methods, in its own namespace.
      {d::cls::INamed, kEverything | kUseItraits, false, R"(
{"isDynamic":false,"isFinal":false,"isStatic":false,"name":"fx.described::INamed","traits":{
  "accessors":[],
  "bases":[],
  "constructor":null,
  "interfaces":["fx.described::IShape"],
  "metadata":[],
  "methods":[
    {"declaredBy":"fx.described::INamed","metadata":null,"name":"rename",
        "parameters":[{"optional":false,"type":"String"}],"returnType":"void",
        "uri":"fx.described:INamed"}],
  "variables":[]}})"},
  };
  for (const auto& c : cases) {
    fixture->isBuiltin = c.builtinPool;
    EXPECT_EQ(describeClass(c.classId, c.flags), compact(c.golden))
        << "class " << c.classId << " flags " << c.flags;
  }
}

// The type of a value: primitives and nulls by their own types, a class
// object by its class side; a type without an instance side has no
// description under kUseItraits.
TEST_F(TypeDescriptionTest, ValuesDescribeByTheirTypes) {
  const struct {
    Atom value;
    uint32_t flags;
    const char* golden;
  } cases[] = {
      {makeIntAtom(3), 0,
       R"({"isDynamic":false,"isFinal":true,"isStatic":false,"name":"int","traits":null})"},
      {makeIntAtom(3), kIncludeTraits,
       R"({"isDynamic":false,"isFinal":true,"isStatic":false,"name":"int","traits":{
         "accessors":null,"bases":null,"constructor":null,"interfaces":null,
         "metadata":null,"methods":null,"variables":null}})"},
      {makeIntAtom(3), kUseItraits, R"(null)"},
      {kUndefinedAtom, 0,
       R"({"isDynamic":false,"isFinal":true,"isStatic":false,"name":"void","traits":null})"},
      {kNullObjectAtom, 0,
       R"({"isDynamic":false,"isFinal":true,"isStatic":false,"name":"null","traits":null})"},
      {core->allocDouble(3.5), kIncludeTraits | kIncludeBases,
       R"({"isDynamic":false,"isFinal":true,"isStatic":false,"name":"Number","traits":{
         "accessors":null,"bases":["Object"],"constructor":null,"interfaces":null,
         "metadata":null,"methods":null,"variables":null}})"},
      {top->objectClass()->asAtom(), kIncludeTraits | kIncludeBases | kIncludeConstructor,
       R"({"isDynamic":true,"isFinal":true,"isStatic":true,"name":"Object","traits":{
         "accessors":null,"bases":["Class","Object"],"constructor":null,"interfaces":null,
         "metadata":null,"methods":null,"variables":null}})"},
      {top->objectClass()->asAtom(), kIncludeTraits | kIncludeBases | kUseItraits,
       R"({"isDynamic":true,"isFinal":false,"isStatic":false,"name":"Object","traits":{
         "accessors":null,"bases":[],"constructor":null,"interfaces":null,
         "metadata":null,"methods":null,"variables":null}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describeValue(c.value, c.flags), compact(c.golden)) << "flags " << c.flags;
  }
}

// The canonical form of an XML text made of elements with attributes only:
// name[attributes]{children}, the children sorted, since the member lists
// of a description follow the order of hash tables.
std::string canonical(const std::string& xml, size_t& at) {
  while (at < xml.size() && xml[at] != '<') ++at;
  if (at >= xml.size() || xml[at + 1] == '/') return "";
  const size_t close = xml.find('>', at);
  std::string head = xml.substr(at + 1, close - at - 1);
  at = close + 1;
  const bool empty = !head.empty() && head.back() == '/';
  if (empty) head.pop_back();
  while (!head.empty() && head.back() == ' ') head.pop_back();
  const size_t space = head.find(' ');
  std::string out =
      head.substr(0, space) + "[" + (space == std::string::npos ? "" : head.substr(space + 1)) + "]";
  if (empty) return out;
  std::vector<std::string> children;
  for (std::string child = canonical(xml, at); !child.empty(); child = canonical(xml, at))
    children.push_back(child);
  at = xml.find('>', at) + 1;
  std::sort(children.begin(), children.end());
  out += "{";
  for (const std::string& c : children) out += c;
  return out + "}";
}
std::string canonical(const std::string& xml) {
  size_t at = 0;
  return canonical(xml, at);
}

// describeType of the fixture's class object with the default flags: the
// class side, then the instance side as the factory; the records'
// metadata, parameters numbered from 1, constants apart from variables, a
// uri only where the record has one.
TEST_F(TypeDescriptionTest, DescribeTypeOfFixtureClassesMatchesGoldenXml) {
  constexpr uint32_t kPlumo10Flags = 1535;
  fixture->isBuiltin = false;
  const Atom shape = fixtureClass(d::slot::script0_Shape);
  const std::string xml = describeTypeXml(shape, kPlumo10Flags);
  EXPECT_EQ(canonical(xml), canonical(R"(
<type name="fx.described::Shape" base="Class" isDynamic="true" isFinal="true" isStatic="true">
  <extendsClass type="Class"/>
  <extendsClass type="Object"/>
  <variable name="count" type="uint"/>
  <accessor name="prototype" access="readonly" type="*" declaredBy="Class"/>
  <method name="make" declaredBy="fx.described::Shape" returnType="fx.described::Shape">
    <parameter index="1" type="int" optional="true"/>
  </method>
  <factory type="fx.described::Shape">
    <extendsClass type="Object"/>
    <implementsInterface type="fx.described::INamed"/>
    <implementsInterface type="fx.described::IShape"/>
    <constructor>
      <parameter index="1" type="String" optional="false"/>
      <parameter index="2" type="int" optional="true"/>
    </constructor>
    <constant name="kind" type="String">
      <metadata name="Inspectable">
        <arg key="category" value="kind"/>
      </metadata>
    </constant>
    <variable name="sides" type="int"/>
    <accessor name="label" access="readonly" type="String" declaredBy="fx.described::Shape"/>
    <accessor name="size" access="writeonly" type="uint" declaredBy="fx.described::Shape"/>
    <accessor name="weight" access="readwrite" type="Number" declaredBy="fx.described::Shape">
      <metadata name="Getter"/>
      <metadata name="Setter"/>
    </accessor>
    <method name="grow" declaredBy="fx.described::Shape" returnType="fx.described::Shape">
      <parameter index="1" type="Number" optional="false"/>
      <parameter index="2" type="int" optional="true"/>
      <metadata name="Deprecated"/>
    </method>
    <method name="tag" declaredBy="fx.described::Shape" returnType="String" uri="urn:fx:extra"/>
    <method name="rename" declaredBy="fx.described::Shape" returnType="void">
      <parameter index="1" type="String" optional="false"/>
    </method>
    <method name="area" declaredBy="fx.described::Shape" returnType="Number"/>
    <metadata name="Event">
      <arg key="name" value="change"/>
      <arg key="type" value="fx.described.Shape"/>
    </metadata>
    <metadata name="Marker">
      <arg key="" value="keyless"/>
    </metadata>
    <metadata name="Version">
      <arg key="" value="10"/>
    </metadata>
  </factory>
</type>)"))
      << xml;

  // A value without an instance side has no factory; without traits and
  // bases there is no description (TypeError 1009).
  EXPECT_EQ(canonical(describeTypeXml(makeIntAtom(3), kPlumo10Flags)).find("factory"), std::string::npos);
  EXPECT_EQ(describeTypeXml(shape, 0), "TypeError: Error #1009");
  // The templates stay empty elements.
  const std::string again = describeTypeXml(shape, kPlumo10Flags);
  EXPECT_EQ(canonical(again), canonical(xml));
  for (uint32_t slotId = b::slot::script5_extendsXml; slotId <= b::slot::script5_factoryXml; ++slotId) {
    auto* t = static_cast<ScriptObject*>(atomPtr(main->global()->getSlotAtom(slotId - 1)));
    EXPECT_EQ(canonical(xmlText(t)).find('{'), std::string::npos) << "template slot " << slotId;
    EXPECT_EQ(canonical(xmlText(t)).find('='), std::string::npos) << "template slot " << slotId;
  }
}

}  // namespace
}  // namespace velmora::test
