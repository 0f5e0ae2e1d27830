// The classic XML natives (id 253, the node and document accessors) and the
// tokenizer native (id 300), through their handlers and the registry.
#include <gtest/gtest.h>

#include <string_view>

#include "classic/tests/XMLFixture.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptAccessors.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"

namespace classic::test {
namespace {

using XMLNativesTest = XMLTest;

// Each row runs handler index 0 as a construction on a fresh object. A missing or undefined second
// argument leaves the object without a node. The first argument becomes a number cut to its low
// byte: 257 is 0x101, so the type is 1; true gives 1, and 3.7 gives 3.
TEST_F(XMLNativesTest, NodeConstructorNeedsTwoDefinedArgumentsAndUsesTheLowByte) {
  const struct {
    std::vector<ScriptAtom> args;
    bool made;
    double type;
  } rows[] = {
      {{number(1)}, false, 0},
      {{number(1), ScriptAtom()}, false, 0},
      {{number(1), string("a")}, true, 1},
      {{number(257), string("a")}, true, 1},
      {{ScriptAtom{kAtomTrue}, string("a")}, true, 1},
      {{number(3.7), string("a")}, true, 3},
  };
  for (const auto& row : rows) {
    ScriptObject* o = instance(nodePrototype);
    direct(classicXMLNative, 0, value(o), row.args, true);
    ASSERT_EQ(nodeOf(o) != nullptr, row.made) << row.args.size();
    if (!row.made) continue;
    EXPECT_EQ(o->kind(), kXMLNodeObjectKind);
    EXPECT_EQ(getNode(o, kPNodeType).numberValue(), row.type);
    // The second argument lands in a different property by type: type 1 shows it as nodeName, the
    // type 3 row as nodeValue.
    EXPECT_EQ(row.type == 1 ? shown(getNode(o, kPNodeName)) : shown(getNode(o, kPNodeValue)), "a");
  }
  ScriptObject* plain = instance(nodePrototype);
  // The arguments match the third row, which does make a node, so the false construction flag
  // alone accounts for the missing one.
  direct(classicXMLNative, 0, value(plain), {number(1), string("a")}, false);
  EXPECT_EQ(nodeOf(plain), nullptr) << "only a construction makes a node";
}

// The calls build on one tree, so each expected text depends on the calls before it. Index 3 takes
// the new child and then the reference node. A null or absent reference inserts nothing, while an
// explicit undefined appends.
TEST_F(XMLNativesTest, InsertBeforeForms) {
  ScriptObject* doc = newDoc("<r><a/></r>");
  ScriptObject* r = nodeProperty(doc, kPFirstChild);
  ScriptObject* a = nodeProperty(r, kPFirstChild);
  ScriptObject* b = objectOfAtom(call(doc, 10, {string("b")}));
  ASSERT_NE(b, nullptr);
  // The pointer taken from the result atom holds no count of its own, and b must outlive many
  // later calls, during which a collection may run.
  gc::rcIncrement(b);
  call(r, 3, {value(b), ScriptAtom{kAtomNull}});
  EXPECT_EQ(toString(r), "<r><a /></r>") << "a null reference node";
  call(r, 3, {value(b)});
  EXPECT_EQ(toString(r), "<r><a /></r>") << "one argument";
  call(r, 3, {value(b), ScriptAtom()});
  EXPECT_EQ(toString(r), "<r><a /><b /></r>") << "undefined appends";
  // b already sits after a, and asking for it before a doesn't move it: a node that is already a
  // child of r stays where it is.
  call(r, 3, {value(b), value(a)});
  EXPECT_EQ(toString(r), "<r><a /><b /></r>") << "already a child";
  // Index 2 detaches b from r. The next call repeats the arguments that had no effect above, and
  // this time b goes in front of a.
  call(b, 2);
  call(r, 3, {value(b), value(a)});
  EXPECT_EQ(toString(r), "<r><b /><a /></r>");
  // Putting r under itself would make it its own ancestor. The text is taken from the document,
  // which also shows that r has kept its place there.
  call(r, 3, {value(r), value(a)});
  EXPECT_EQ(toString(doc), "<r><b /><a /></r>") << "a cycle";
  call(r, 3, {string("x"), value(a)});
  EXPECT_EQ(toString(r), "<r><b /><a /></r>");
}

TEST_F(XMLNativesTest, MethodsOfNodesAndDocuments) {
  ScriptObject* doc = newDoc("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><a/></r>");
  ScriptObject* r = nodeProperty(doc, kPFirstChild);
  EXPECT_TRUE(call(r, 5).booleanValue());
  // A true argument makes index 1 copy the whole subtree. Without it, as in the shallow case
  // below, the attributes and namespace declarations are copied but the child a is not.
  ScriptObject* copy = objectOfAtom(call(r, 1, {ScriptAtom{kAtomTrue}}));
  ASSERT_NE(copy, nullptr);
  gc::rcIncrement(copy);
  EXPECT_EQ(toString(copy), toString(r));
  EXPECT_EQ(shown(getNode(copy, kPParentNode)), "null");
  ScriptObject* shallow = objectOfAtom(call(r, 1));
  ASSERT_NE(shallow, nullptr);
  EXPECT_EQ(toString(shallow), "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" />");
  EXPECT_EQ(shown(call(r, 7, {string("p")})), "urn:p");
  EXPECT_EQ(shown(call(r, 7, {string("q")})), "null") << "an unbound prefix";
  EXPECT_EQ(shown(call(r, 7)), "null");
  // A default namespace has a prefix of no characters, so the answer is an empty string; null is
  // kept for a URI that is not bound.
  EXPECT_EQ(shown(call(r, 8, {string("urn:d")})), "") << "the default namespace";
  EXPECT_EQ(shown(call(r, 8, {string("urn:x")})), "null");
  // The text node takes its characters unparsed, and the escape appears when the tree is written:
  // a<b comes out as a&lt;b.
  ScriptObject* t = objectOfAtom(call(doc, 11, {string("a<b")}));
  ASSERT_NE(t, nullptr);
  call(r, 4, {value(t)});
  EXPECT_EQ(toString(doc), "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><a />a&lt;b</r>");
  EXPECT_EQ(shown(call(r, 10, {string("x")})), "undefined") << "createElement needs a document";
  // Parsing into a document that already has content replaces its children. The old root r is
  // still held by the test, so it can be asked for its parent, which is now null.
  call(doc, 12, {string("<n/>")});
  EXPECT_EQ(toString(doc), "<n />");
  EXPECT_EQ(shown(getNode(r, kPParentNode)), "null");
  ScriptObject* marked = object();
  direct(classicXMLNative, 13, value(marked), {}, true);
  EXPECT_EQ(marked->kind(), 25);
  EXPECT_EQ(shown(call(object(), 5)), "undefined") << "not a node";
  EXPECT_EQ(shown(call(doc, 14)), "undefined");
}

TEST_F(XMLNativesTest, NodeProperties) {
  ScriptObject* doc = newDoc("<r a=\"1\"><x/>t<y/></r>");
  ScriptObject* r = nodeProperty(doc, kPFirstChild);
  ScriptObject* x = nodeProperty(r, kPFirstChild);
  ScriptObject* t = nodeProperty(x, kPNextSibling);
  EXPECT_EQ(shown(getNode(t, kPNodeValue)), "t");
  EXPECT_EQ(shown(getNode(t, kPNodeName)), "null");
  EXPECT_EQ(shown(getNode(x, kPNodeValue)), "null");
  EXPECT_EQ(shown(getNode(x, kPPreviousSibling)), "null");
  EXPECT_EQ(shown(getNode(nodeProperty(r, kPLastChild), kPNodeName)), "y");
  EXPECT_EQ(objectOfAtom(getNode(x, kPParentNode)), r);
  // The pointers are compared, so a getter that built a new Array with equal content at each read
  // would fail here.
  ScriptObject* children = objectOfAtom(getNode(r, kPChildNodes));
  EXPECT_EQ(objectOfAtom(getNode(r, kPChildNodes)), children) << "the same Array each time";
  setNode(x, kPNodeType, number(3));
  EXPECT_EQ(getNode(x, kPNodeType).numberValue(), 1) << "nodeType is read-only";
  // Naming a text node doesn't turn it into an element: the name is stored and the type stays 3.
  setNode(t, kPNodeName, string("named"));
  EXPECT_EQ(shown(getNode(t, kPNodeName)), "named");
  EXPECT_EQ(getNode(t, kPNodeType).numberValue(), 3);
  setNode(r, kPAttributes, ScriptAtom{kAtomNull});
  EXPECT_EQ(toString(r).substr(0, 9), "<r a=\"1\">") << "null leaves the attributes";
  // Assigning an object replaces the whole attribute set, so an empty one clears it, unlike null
  // above. In the next step the number 2 is written out as the text "2".
  setNode(r, kPAttributes, value(object()));
  EXPECT_EQ(toString(r).substr(0, 3), "<r>") << "{} empties them";
  ScriptObject* given = object();
  set(given, "k", number(2));
  setNode(r, kPAttributes, value(given));
  EXPECT_EQ(toString(r).substr(0, 9), "<r k=\"2\">");
  setNode(x, kPNodeValue, string("v"));
  EXPECT_EQ(shown(getNode(x, kPNodeName)), "null") << "a value removes the name";
  ScriptObject* ns = newDoc("<p:e xmlns:p=\"urn:p\"/>");
  ScriptObject* e = nodeProperty(ns, kPFirstChild);
  EXPECT_EQ(shown(getNode(e, kPPrefix)), "p");
  EXPECT_EQ(shown(getNode(e, kPLocalName)), "e");
  EXPECT_EQ(shown(getNode(e, kPNamespaceURI)), "urn:p");
  // t was given the name "named" earlier in this test. That name has no colon, so its prefix is an
  // empty string and not null.
  EXPECT_EQ(shown(getNode(t, kPPrefix)), "");
}

TEST_F(XMLNativesTest, DocumentProperties) {
  ScriptObject* doc = newDoc("<r/>");
  EXPECT_EQ(shown(getDoc(doc, kPLoaded)), "undefined");
  // The value is converted to a boolean on the way in: 0 reads back as false, where the unset
  // property read undefined.
  setDoc(doc, kPLoaded, number(0));
  EXPECT_EQ(shown(getDoc(doc, kPLoaded)), "false");
  // The rows share one document and their order matters. Fractions are cut toward zero, 2.9 to 2
  // and -7.5 to -7, and undefined leaves the status alone, so the third row still reads the 2
  // stored by the second.
  const struct {
    ScriptAtom v;
    double status;
  } rows[] = {{string("-5"), -5}, {number(2.9), 2}, {ScriptAtom(), 2}, {number(-7.5), -7}};
  for (const auto& row : rows) {
    setDoc(doc, kPStatus, row.v);
    EXPECT_EQ(getDoc(doc, kPStatus).numberValue(), row.status);
  }
  // Three sources are tried in turn: the built-in default, then a value on the prototype, then the
  // value set on the document, which wins over the prototype's.
  EXPECT_EQ(shown(getDoc(doc, kPContentType)), "application/x-www-form-urlencoded");
  set(docPrototype, "contentType", string("text/xml"));
  EXPECT_EQ(shown(getDoc(doc, kPContentType)), "text/xml");
  setDoc(doc, kPContentType, string("a/b"));
  EXPECT_EQ(shown(getDoc(doc, kPContentType)), "a/b");
  EXPECT_FALSE(getDoc(doc, kPIgnoreWhite).booleanValue());
  set(docPrototype, "ignoreWhite", ScriptAtom{kAtomTrue});
  EXPECT_TRUE(getDoc(doc, kPIgnoreWhite).booleanValue()) << "asked of the prototype";
  call(doc, 12, {string("<r> <a/> </r>")});
  EXPECT_EQ(toString(doc), "<r><a /></r>");
  // The document's own false overrides the true still on the prototype. The setting acts while
  // text is parsed, so the same source is parsed again to bring the blank text nodes back.
  setDoc(doc, kPIgnoreWhite, ScriptAtom{kAtomFalse});
  call(doc, 12, {string("<r> <a/> </r>")});
  EXPECT_EQ(toString(doc), "<r> <a /> </r>");
  setDoc(doc, kPXmlDecl, string("<?xml x?>"));
  setDoc(doc, kPDocTypeDecl, string("<!DOCTYPE r>"));
  EXPECT_EQ(toString(doc), "<?xml x?><!DOCTYPE r><r> <a /> </r>");
  EXPECT_EQ(shown(getDoc(nodeProperty(doc, kPFirstChild), kPStatus)), "undefined") << "not a document";
}

// Here the constructor comes from the registry, and properties are read through getters found
// along the prototype chain. A document's chain includes the node prototype, so it answers both
// status and nodeType; the root element's chain has no status accessor.
TEST_F(XMLNativesTest, RegistryServesTheAccessors) {
  ScriptObject* constructor = asnative(253, 9);
  ASSERT_NE(constructor, nullptr);
  set(constructor, "prototype", value(docPrototype));
  ScriptObject* doc = objectOfAtom(run(constructor, nullptr, {string("<r><a/></r>")}, true));
  ASSERT_NE(docOf(doc), nullptr);
  gc::rcIncrement(doc);
  EXPECT_EQ(readThroughAccessor(doc, "status"), "0");
  EXPECT_EQ(readThroughAccessor(doc, "nodeType"), "1") << "node accessors reach documents";
  ScriptObject* first = docOf(doc)->child(0)->getScriptObject(true);
  EXPECT_EQ(shown(getNode(first, kPNodeName)), "r");
  EXPECT_EQ(readThroughAccessor(first, "nodeName"), "r");
  EXPECT_EQ(readThroughAccessor(first, "status"), "no accessor");
  ASSERT_NE(findClassicNative(300), nullptr);
  EXPECT_EQ(findClassicNative(300)->handler, &classicXmlTokenizeNative);
}

TEST_F(XMLNativesTest, TokenizerNative) {
  const struct {
    const char* text;
    int32_t argc;
    const char* records;  // "type:value[/] name=value..." per record, ';' after each
    const char* result;
  } rows[] = {
      {"<a x=\"1\"/>hi", 3, "1:a/ x=1;3:hi;", "0"},
      {"<b></b>", 3, "1:b;1:/b;", "0"},
      {"<c/><![CDATA[open", 3, "1:c/;", "-2"},
      {"", 3, "", "0"},
      {"<a/>", 2, "", "undefined"},
  };
  // Both indices must give identical results, since the tokenizer's behaviour doesn't depend on
  // the index it is called with.
  for (int32_t index : {0, 7}) {
    for (const auto& row : rows) {
      ScriptObject* records = objects->newArrayObject();
      gc::rcIncrement(records);
      std::vector<ScriptAtom> args = {string(row.text), value(records), ScriptAtom{kAtomFalse}};
      // Resizing drops the third argument in the last row. With two arguments the native returns
      // undefined and leaves the array empty, even though the text is well formed.
      args.resize(size_t(row.argc));
      EXPECT_EQ(shown(direct(classicXmlTokenizeNative, index, ScriptAtom{}, args)), row.result) << row.text;
      std::string seen;
      // Records are read from index 0 up to the first slot without an object. An unterminated
      // CDATA section adds no record, so that row keeps just the one for c and returns -2.
      for (int32_t i = 0;; ++i) {
        ScriptObject* record = objectOfAtom(get(records, std::to_string(i).c_str()));
        if (!record) break;
        seen += text(get(record, "type")) + ":" + text(get(record, "value"));
        if (get(record, "empty").booleanValue()) seen += "/";
        ScriptObject* attrs = objectOfAtom(get(record, "attrs"));
        ASSERT_NE(attrs, nullptr);
        ScriptPropertyIterator it;
        it.init(attrs, false);
        while (ScriptProperty* p = it.next()) {
          // Hidden properties and __proto__ belong to the attrs object itself, so they are skipped
          // to leave the parsed attributes.
          if (p->flags() & kDontEnumerate) continue;
          ScriptAtom n;
          p->nameAtom(n);
          if (text(n) == "__proto__") continue;
          seen += " " + text(n) + "=" + text(p->value);
        }
        seen += ";";
      }
      EXPECT_EQ(seen, row.records) << row.text;
    }
  }
}

// Objects with native data dropped by the thousand: 4,000 documents of
// new XML("<a/>") and 1,000 objects whose native data has a release
// callback, every other one out of the zero-count table as a version-8
// movie's objects are, so the sweep takes it together with its native
// fields. The owner's destructor reads those fields whichever the sweep
// reaches first (clean under the sanitizers with the collection stress):
// each release callback runs once and still finds the object's class name.
int32_t g_released = 0, g_intact = 0;
// The callback owns the data block and frees it. The name is tested for null first because a
// string_view can't be built from a null pointer.
void countRelease(ScriptObject* object, void* data) {
  ++g_released;
  const char* name = object->registeredClassName();
  if (name && std::string_view(name) == "Released") ++g_intact;
  gc::freeIfNotNull(data);
}

TEST_F(XMLNativesTest, DroppedDocumentsGoWithTheirNativeData) {
  constexpr int32_t kDocuments = 4000, kReleased = 1000;
  auto dropDocuments = [&] {
    for (int32_t i = 0; i < kDocuments; ++i) {
      ScriptObject* doc = newDoc("<a/>");
      // A failed assertion here returns from the lambda alone, and the test body carries on with
      // the next step.
      ASSERT_NE(docOf(doc), nullptr);
      if (i % 2) doc->leaveZeroCountTable();
    }
  };
  auto dropReleased = [&] {
    for (int32_t i = 0; i < kReleased; ++i) {
      ScriptObject* o = unkeptObject();
      o->replaceNativeData(kDateObjectKind, gc::systemNew(sizeof(double)), countRelease);
      o->setRegisteredClassName("Released");
      o->setPrimitiveValue(string("kept"));
      // Odd indices leave the zero-count table, so 500 of the 1,000 objects are left to the sweep
      // and the rest stay in the table.
      if (i % 2) o->leaveZeroCountTable();
    }
  };
  // The counters are globals and keep their values if the test runs again in the same process, so
  // they start from zero here.
  g_released = g_intact = 0;
  dropDocuments();
  dropReleased();
  gc->collect(false);
  gc->collect(false);
  // A word left on the stack may keep one object or two.
  EXPECT_GE(g_released, kReleased - 4);
  // The upper bound catches a callback that runs twice for one object, as long as the total passes
  // 1,000. The lower bound of 996 allows for objects still reachable from the stack.
  EXPECT_LE(g_released, kReleased);
  EXPECT_EQ(g_intact, g_released);
}

}  // namespace
}  // namespace classic::test
