// XMLDocument's and XMLNode's compiled members on a player core, over the
// parser natives: the parse table (attributes, " />", the declaration
// rebuilt, the DOCTYPE kept whole, CDATA written escaped, comments dropped,
// every document written back read by xmllint, the failures with the
// document reset), 2102 and 2103 with the cycle refusal of insertBefore,
// cloneNode both ways, removeNode, the namespace lookups and idMap kept
// across parses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "library/player/playerAbc/system/XmlDocument.h"
#include "vm/core/strings/String.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

// Drives the script classes as a script would: documents and nodes are constructed from text,
// members are called by name, and the tree is judged mostly by what toString writes back. Objects
// that a test goes on using are put in the held slots, which a collector root covers from SetUp to
// TearDown, so a collection cannot take them. Expected failures run through error, which returns
// the raised text, while the ordinary steps run inside run. A slot is reused by storing over it,
// which drops the earlier object.
class XMLDocumentBodiesTest : public test::PlayerCoreTest {
 protected:
  void SetUp() override {
    test::PlayerCoreTest::SetUp();
    // The root covers the array's whole memory, so storing a pointer in a slot is enough to keep
    // the object alive.
    keep = std::make_unique<gc::GCRoot>(gc, held, sizeof held);
  }
  void TearDown() override {
    // The root has to go before the base fixture ends, since it was made on that fixture's
    // collector.
    keep.reset();
    test::PlayerCoreTest::TearDown();
  }
  // The object kept in the held slot.
  ScriptObject* hold(int slot, ScriptObject* object) { return held[slot] = object; }
  ScriptObject* document(const char* source) {
    return top->constructWithSignature(top->getClassById(cls::XMLDocument), str(source));
  }
  // The tests use type 1 for an element, with value as its name, and type 3 for text, with value
  // as its content.
  ScriptObject* node(uint32_t type, const char* value) {
    return top->constructWithSignature(top->getClassById(cls::XMLNode), type, str(value));
  }
  Atom call(ScriptObject* o, const char* method) { return top->callMethodWithSignature(o->asAtom(), method); }
  template <class... A>
  Atom call(ScriptObject* o, const char* method, A... args) {
    return top->callMethodWithSignature(o->asAtom(), method, args...);
  }
  // Null is written as "null", which keeps it apart from the empty string; several cases depend on
  // that difference.
  std::string shown(Atom value) { return atomIsNull(value) ? "null" : test::text(atomToString(core, value)); }
  std::string textOf(ScriptObject* o) { return shown(call(o, "toString")); }
  Atom get(ScriptObject* o, const char* name) { return top->getPublicProperty(o->asAtom(), name); }
  // Null becomes a null pointer, so results can be compared by identity with EXPECT_EQ.
  ScriptObject* object(Atom value) {
    return atomIsNull(value) ? nullptr : static_cast<ScriptObject*>(atomPtr(value));
  }

  ScriptObject* held[8] = {};
  std::unique_ptr<gc::GCRoot> keep;
};

TEST_F(XMLDocumentBodiesTest, ParsesAndWritesBackTheDocumentTable) {
  struct Case {
    const char* source;
    const char* text;  // toString after the parse
  };
  // Text is compared exactly, so the rows also fix the form of the output: an element without
  // children gets a space before its slash. In the fifth row the comment and the processing
  // instruction are both dropped, which leaves the element empty and written as <a />.
  const Case cases[] = {
      {"<a x=\"1\">t</a>", "<a x=\"1\">t</a>"},
      {"<a><b/></a>", "<a><b /></a>"},
      {"<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?><a />"},
      {"<a><![CDATA[<b>&]]></a>", "<a>&lt;b&gt;&amp;</a>"},
      {"<a><!-- c --><?pi x?></a>", "<a />"},
      {"<a y=\"&lt;&quot;\"/>", "<a y=\"&lt;&quot;\" />"},
      {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", "<!DOCTYPE a [<!ELEMENT a ANY>]><a />"},
      {"", "<>"},
  };
  std::vector<std::string> documents;  // the texts written back that are documents
  run([&] {
    for (const Case& c : cases) {
      ScriptObject* doc = hold(0, document(c.source));
      EXPECT_EQ(textOf(doc), c.text) << c.source;
      EXPECT_EQ(shown(get(doc, "nodeName")), "null") << c.source;
      // The empty source is left out because its text "<>" is not well-formed XML and xmllint
      // would reject it. The other seven rows are collected.
      if (*c.source) documents.push_back(textOf(doc));
    }
    // The tokenizer leaves out the closing ">" of the declaration and getNext puts it back; this
    // reads the joined text from the property.
    ScriptObject* doc = hold(0, document("<!DOCTYPE a><a/>"));
    EXPECT_EQ(shown(get(doc, "docTypeDecl")), "<!DOCTYPE a>") << "the whole declaration";
  });
  // xmllint reads every document written back as well-formed.
  std::string files;
  // File names are built from the index, and the loop that removes them must build the same names.
  // All files go to xmllint in one command.
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string file = base::test::scratchPath("xml_document_" + std::to_string(i) + ".xml");
    std::ofstream(file) << documents[i];
    files += " " + file;
  }
  base::test::runToolLines("xmllint --noout" + files);
  for (size_t i = 0; i < documents.size(); ++i)
    std::remove(base::test::scratchPath("xml_document_" + std::to_string(i) + ".xml").c_str());
}

TEST_F(XMLDocumentBodiesTest, AFailedParseResetsTheDocumentAndRaisesItsError) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"<a></b></a>", "Error 1090"},  // an end tag that does not close the open element
      {"<a><b></a>", "Error 1096"},   // ... and leaves the element open
      {"</a>", "Error 1090"},         // an end tag alone
      {"<a><b/>", "Error 1096"},      // unterminated element
      {"<a><!-- c", "Error 1094"},   {"<a><![CDATA[x", "Error 1091"}, {"<a x=\"1/>", "Error 1095"},
  };
  for (const Case& c : cases) {
    inCore([&] {
      ScriptObject* doc = nullptr;
      // Each case starts from a document that parsed, so the empty state found below is the work
      // of the failed parse and not of a new object.
      run([&] { doc = hold(0, document("<?xml version=\"1.0\"?><old/>")); });
      const std::string raised = error([&] { call(doc, "parseXML", str(c.source)); });
      // Only the start of the message is compared, up to the length of the expected text, so the
      // wording after the number is left open.
      EXPECT_EQ(raised.substr(0, std::string(c.error).size()), c.error) << c.source << ": " << raised;
      run([&] {
        // After a failure nodeName is the empty string, whereas a successful parse leaves it null.
        // Together with the missing children this gives the text "<>".
        EXPECT_EQ(shown(get(doc, "firstChild")), "null") << c.source;
        EXPECT_EQ(shown(get(doc, "nodeName")), "") << c.source;
        EXPECT_EQ(shown(get(doc, "nodeValue")), "null") << c.source;
        EXPECT_EQ(atomToNumber(get(object(get(doc, "childNodes")), "length")), 0) << c.source;
        EXPECT_EQ(textOf(doc), "<>") << c.source;
      });
    });
  }
}

TEST_F(XMLDocumentBodiesTest, TreeEditsRefuseStrangersAndCycles) {
  inCore([&] {
    ScriptObject *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    run([&] {
      // The tree becomes a with child b, and b with child c. The text node d stays outside it
      // until the insertion further down.
      a = hold(0, node(1, "a"));
      b = hold(1, node(1, "b"));
      c = hold(2, node(1, "c"));
      d = hold(3, node(3, "t&"));
      call(a, "appendChild", b);
      call(b, "appendChild", c);
      get(a, "childNodes");  // builds the cache the edits keep in step
    });
    // Putting a under c would make a its own descendant. The ten characters compared are exactly
    // "Error 2103".
    EXPECT_EQ(error([&] { call(c, "appendChild", a); }).substr(0, 10), "Error 2103") << "an ancestor";
    EXPECT_EQ(error([&] { call(c, "appendChild", c); }).substr(0, 10), "Error 2103") << "itself";
    // The reference node c is a child of b, so the refusal can only come from a being an ancestor
    // of b.
    EXPECT_EQ(error([&] { call(b, "insertBefore", a, c); }).substr(0, 10), "Error 2103")
        << "insertBefore of an ancestor";
    // The reference node must be a direct child: c lies below a, but its parent is b.
    EXPECT_EQ(error([&] { call(a, "insertBefore", d, c); }).substr(0, 10), "Error 2102") << "a grandchild";
    EXPECT_EQ(error([&] { call(b, "insertBefore", c, c); }).substr(0, 10), "Error 2102") << "already a child";
    run([&] {
      // The five refused edits must have left the tree as it was built.
      EXPECT_EQ(textOf(a), "<a><b><c /></b></a>");
      call(a, "insertBefore", d, b);
      EXPECT_EQ(textOf(a), "<a>t&amp;<b><c /></b></a>");
      // The same array is kept across the edit below. Its length falls from 2 to 1 without being
      // fetched again, so removeNode updates the cached list in place.
      ScriptObject* list = object(get(a, "childNodes"));
      EXPECT_EQ(atomToNumber(get(list, "length")), 2);
      EXPECT_EQ(object(list->getUintProperty(0)), d);
      call(d, "removeNode");
      EXPECT_EQ(atomToNumber(get(list, "length")), 1);
      EXPECT_EQ(shown(get(d, "parentNode")), "null");
      EXPECT_EQ(object(get(a, "firstChild")), b);
      // With d gone b is the first child, so its link back to d must have been cleared.
      EXPECT_EQ(shown(get(b, "previousSibling")), "null");
      // Appending a child again keeps its place.
      call(a, "appendChild", d);
      // At this point a holds b and then d. If b were moved to the end, the text would be written
      // before it.
      call(a, "appendChild", b);
      EXPECT_EQ(textOf(a), "<a><b><c /></b>t&amp;</a>");
    });
  });
}

TEST_F(XMLDocumentBodiesTest, CloneNodeCopiesAttributesAndChildrenOnlyWhenDeep) {
  run([&] {
    ScriptObject* doc = hold(0, document("<a k=\"v\"><b>t</b></a>"));
    ScriptObject* a = hold(1, object(get(doc, "firstChild")));
    // The shallow copy takes the attributes but not the child b, so it is written as an empty
    // element.
    ScriptObject* shallow = hold(2, object(call(a, "cloneNode", false)));
    ScriptObject* deep = hold(3, object(call(a, "cloneNode", true)));
    EXPECT_EQ(textOf(shallow), "<a k=\"v\" />");
    EXPECT_EQ(textOf(deep), "<a k=\"v\"><b>t</b></a>");
    // Equal text would not show a shared child or attributes object; these comparisons by identity
    // do.
    EXPECT_NE(object(get(deep, "firstChild")), object(get(a, "firstChild")));
    EXPECT_NE(object(get(deep, "attributes")), object(get(a, "attributes")));
    // The source element has the document as its parent, but its copy belongs to no tree.
    EXPECT_EQ(shown(get(deep, "parentNode")), "null");
  });
}

TEST_F(XMLDocumentBodiesTest, NamespaceLookupsWalkUpTheTree) {
  run([&] {
    ScriptObject* doc = hold(0, document("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:e><f/></p:e></r>"));
    // The first firstChild is r and the second is p:e, which uses the prefix that r declares.
    ScriptObject* e = hold(1, object(get(object(get(doc, "firstChild")), "firstChild")));
    ScriptObject* f = hold(2, object(get(e, "firstChild")));
    EXPECT_EQ(shown(get(e, "localName")), "e");
    EXPECT_EQ(shown(get(e, "prefix")), "p");
    EXPECT_EQ(shown(get(e, "namespaceURI")), "urn:p");
    EXPECT_EQ(shown(get(f, "prefix")), "");
    // Neither f nor its parent declares a default namespace, so the answer comes from r, two
    // levels up.
    EXPECT_EQ(shown(get(f, "namespaceURI")), "urn:d");
    EXPECT_EQ(shown(call(f, "getPrefixForNamespace", str("urn:p"))), "p");
    // The default namespace is found and has the empty prefix, while the unknown prefix q below
    // gives null. Callers can tell the two apart.
    EXPECT_EQ(shown(call(f, "getPrefixForNamespace", str("urn:d"))), "");
    EXPECT_EQ(shown(call(f, "getNamespaceForPrefix", str("q"))), "null");
  });
}

TEST_F(XMLDocumentBodiesTest, IdMapKeepsIdsAcrossParses) {
  run([&] {
    ScriptObject* doc = hold(0, document("<a id=\"one\"/>"));
    // The second parse replaces the tree, so the element a is no longer in the document when its
    // id is looked up.
    call(doc, "parseXML", str("<b id=\"two\"/>"));
    ScriptObject* ids = hold(1, object(get(doc, "idMap")));
    EXPECT_EQ(shown(get(object(get(ids, "one")), "nodeName")), "a");
    EXPECT_EQ(shown(get(object(get(ids, "two")), "nodeName")), "b");
    // The map holds the node of the current tree itself, not a copy of it.
    EXPECT_EQ(object(get(ids, "two")), object(get(doc, "firstChild")));
  });
}

}  // namespace
}  // namespace velmora
