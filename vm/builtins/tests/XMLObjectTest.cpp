// XML objects over the node tree: the parse loop (the ignore settings, the
// tokenizer codes turned into TypeErrors, end-tag matching), the E4X
// property protocol ([[Get]], [[Put]], [[Delete]], [[HasProperty]] and
// [[Descendants]] on the document of ECMA-357's examples), index 0 and
// enumeration, the string conversion, and notification functions, one of
// which changes the tree in the middle of an assignment.
#include <vector>

#include "vm/builtins/tests/E4XFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

constexpr const char* kOrder =
    "<order><customer><name>John</name></customer>"
    "<item id='1'><price>5</price></item><item id='2' kind='b'><price>10</price></item>"
    "<item id='3'/></order>";

class XMLObjectTest : public E4XTest {
 protected:
  // The object over the root a parse of text builds.
  XMLObject* parsed(const char* text) {
    return hold(XMLObject::createFromText(xmlClass, core->internLatin1(text), publicNS));
  }
  // ToXML of text: the one element.
  XMLObject* doc(const char* text) { return hold(asXMLObject(xmlClass->toXML(str(text)))); }

  // A compact picture of a tree that also checks every parent link.
  std::string shape(const E4XNode* n) {
    const Namespace* ns = n->nodeNamespace(publicNS);
    const std::string uri = ns && ns->uri()->length() ? "{" + text(ns->uri()) + "}" : "";
    switch (n->kindCode()) {
      case kE4XText:
        return "\"" + text(n->nodeValue()) + "\"";
      case kE4XCData:
        return "[" + text(n->nodeValue()) + "]";
      case kE4XComment:
        return "<!--" + text(n->nodeValue()) + "-->";
      case kE4XProcessingInstruction:
        return "<?" + text(n->localName()) + " " + text(n->nodeValue()) + "?>";
      case kE4XAttribute:
        return "@" + uri + text(n->localName()) + "=" + text(n->nodeValue());
      default:
        break;
    }
    std::string out = uri + text(n->localName());
    for (uint32_t i = 0; i < n->attributeCount(); ++i) {
      EXPECT_EQ(n->attributeAt(i)->parent(), n) << out;
      out += (i ? " " : "[") + shape(n->attributeAt(i)) + (i + 1 == n->attributeCount() ? "]" : "");
    }
    out += "(" + childShapes(n) + ")";
    return out;
  }
  std::string childShapes(const E4XNode* n) {
    std::string out;
    for (uint32_t i = 0; i < n->childCount(); ++i) {
      EXPECT_EQ(n->childAt(i)->parent(), n) << text(n->localName());
      out += (i ? "," : "") + shape(n->childAt(i));
    }
    return out;
  }
  // A property result: "this", "undefined" or the list's items.
  std::string result(XMLObject* x, Atom value) {
    if (value == x->asAtom()) return "this";
    if (value == kUndefinedAtom) return "undefined";
    XMLListObject* l = asXMLListObject(value);
    if (!l) return "?";
    std::string out = "list:";
    for (uint32_t i = 0; i < l->length(); ++i) out += (i ? "," : "") + shape(xmlItemNode(l->itemAt(i)));
    return out;
  }
  std::string nodeText(Atom xmlAtom) {
    XMLObject* x = asXMLObject(xmlAtom);
    return x ? shape(x->node())
             : (xmlAtom == kUndefinedAtom ? "undefined" : text(atomToString(core, xmlAtom)));
  }
};

TEST_F(XMLObjectTest, ParsingBuildsTreesUnderTheParentElement) {
  constexpr uint8_t kKeepAll = 0, kIgnoreAll = XMLClass::kIgnoreComments |
                                               XMLClass::kIgnoreProcessingInstructions |
                                               XMLClass::kIgnoreWhitespace;
  const struct {
    const char* text;
    uint8_t ignore;  // the ignore settings in force
    const char* children;
  } cases[] = {
      {"", kIgnoreAll, ""},
      {"hello", kIgnoreAll, "\"hello\""},
      {"<a>x</a>", kIgnoreAll, "a(\"x\")"},
      {"<a/><b/>", kIgnoreAll, "a(),b()"},
      {"<a>&lt;&#65;</a>", kIgnoreAll, "a(\"<A\")"},
      {"<a><![CDATA[<x>]]></a>", kIgnoreAll, "a([<x>])"},
      {"<?xml version='1.0'?><!DOCTYPE a><a/>", kKeepAll, "a()"},
      // The ignore settings, one at a time.
      {"<!--c--><a/><?t v?>", kIgnoreAll, "a()"},
      {"<!--c--><a/><?t v?>", XMLClass::kIgnoreProcessingInstructions, "<!--c-->,a()"},
      {"<!--c--><a/><?t v?>", XMLClass::kIgnoreComments, "a(),<?t v?>"},
      {"<a> x </a> <b/>", XMLClass::kIgnoreWhitespace, "a(\"x\"),b()"},
      {"<a> x </a> <b/>", XMLClass::kIgnoreComments, "a(\" x \"),\" \",b()"},
      // An instruction's value starts after the whitespace following the
      // first space; without a space it is empty.
      {"<?t  one two?>", kKeepAll, "<?t one two?>"},
      {"<?t?>", kKeepAll, "<?t ?>"},
      // Namespaces: prefixes and the default declaration; a prefixed element
      // closed by its local name alone; another namespace's mismatching end
      // tag is accepted and closes the element.
      {"<p:a xmlns:p='urn:p'><p:b/></p:a>", kIgnoreAll, "{urn:p}a({urn:p}b())"},
      {"<a xmlns='urn:d'><b q='1'/></a>", kIgnoreAll, "{urn:d}a({urn:d}b[@q=1]())"},
      {"<p:a xmlns:p='urn:p'></a>", kIgnoreAll, "{urn:p}a()"},
      {"<a xmlns='urn:d'><b></c></a>", kIgnoreAll, "{urn:d}a({urn:d}b())"},
      {"<p:a xmlns:p='urn:p'><p:b></q:b></p:a>", kIgnoreAll, "{urn:p}a({urn:p}b())"},
      {"<p:a xmlns:p='urn:p'><p:b></p:bb></p:a>", kIgnoreAll, "{urn:p}a({urn:p}b())"},
      // The innermost declaration binds, for elements and attributes, and
      // goes out of scope with its element.
      {"<p:a xmlns:p='urn:1'><p:b xmlns:p='urn:2'><p:c/></p:b><p:d/></p:a>", kIgnoreAll,
       "{urn:1}a({urn:2}b({urn:2}c()),{urn:1}d())"},
      {"<a xmlns:p='urn:p'><b><c p:x='1'/></b></a>", kIgnoreAll, "a(b(c[@{urn:p}x=1]()))"},
      {"<a xmlns='urn:d'><b xmlns='urn:e'><c/></b><d/></a>", kIgnoreAll,
       "{urn:d}a({urn:e}b({urn:e}c()),{urn:d}d())"},
      {"<a xmlns:p='urn:1' xmlns:q='urn:2'><b xmlns:p='urn:3'><p:c q:y='2'/></b></a>", kIgnoreAll,
       "a(b({urn:3}c[@{urn:2}y=2]()))"},
  };
  for (const auto& c : cases) {
    xmlClass->setIgnoreComments(c.ignore & XMLClass::kIgnoreComments);
    xmlClass->setIgnoreProcessingInstructions(c.ignore & XMLClass::kIgnoreProcessingInstructions);
    xmlClass->setIgnoreWhitespace(c.ignore & XMLClass::kIgnoreWhitespace);
    XMLObject* root = parsed(c.text);
    EXPECT_EQ(text(root->node()->localName()), "parent") << c.text;
    EXPECT_EQ(childShapes(root->node()), c.children) << c.text;
  }

  // Equal short texts share one interned string; the text stops at a NUL.
  XMLObject* twice = parsed("<a>same</a><b>same</b>");
  EXPECT_EQ(twice->node()->childAt(0)->childAt(0)->nodeValue(),
            twice->node()->childAt(1)->childAt(0)->nodeValue());
  const char16_t withNul[] = u"<a/>\0<b/>";
  XMLObject* cut =
      hold(XMLObject::createFromText(xmlClass, core->newStringFromUtf16({withNul, 9}), publicNS));
  EXPECT_EQ(childShapes(cut->node()), "a()");
  // ToXML keeps the one element of the text.
  EXPECT_EQ(shape(doc(" <a>x</a> ")->node()), "a(\"x\")");
  EXPECT_EQ(shape(doc("text")->node()), "\"text\"");
  EXPECT_EQ(errorId([&] { doc("<a/><b/>"); }), 1088);
}

TEST_F(XMLObjectTest, ParseFailuresAreTypeErrors) {
  const struct {
    const char* text;
    int32_t error;
  } cases[] = {
      // Each tokenizer code below -1 the tokenizer produces.
      {"<![CDATA[a", 1091},
      {"<?xml version='1.0'", 1092},
      {"<!DOCTYPE r [<!ELEMENT r ANY>]", 1093},
      {"<!--", 1094},
      {"<a b=1/>", 1090},
      {"<a b='1/>", 1095},
      {"<?pi d", 1097},
      // Nesting and the start-tag step.
      {"<a>", 1085},
      {"<a><b></a>", 1085},
      {"<a></b>", 1085},
      {"<a><b></bb></a>", 1085},
      {"<a><bc></b></a>", 1085},
      {"<a><b></c></a>", 1085},
      {"</a>", 1088},
      {"<a/></parent>", 1088},
      {"<a x='1' x='2'/>", 1104},
      {"<p:a/>", 1083},
      {"<a><b xmlns:p='u'></b><p:c/></a>", 1083},
      {"<a><b xmlns:p='u'/><p:c/></a>", 1083},
      {"<a><b xmlns:p='u'></b><c p:x='1'/></a>", 1083},
      {"<a xmlns:=''/>", 1084},
  };
  for (const auto& c : cases) EXPECT_EQ(errorId([&] { parsed(c.text); }), c.error) << c.text;
  const Raised open = raisedBy([&] { parsed("<r><abc>"); });
  EXPECT_EQ(open.arg1, "abc");
  EXPECT_EQ(open.arg2, "abc");
}

TEST_F(XMLObjectTest, GetAndHasFollowTheNameForms) {
  XMLObject* order = doc(kOrder);
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"customer", "list:customer(name(\"John\"))"},
      {"item", "list:item[@id=1](price(\"5\")),item[@id=2 @kind=b](price(\"10\")),item[@id=3]()"},
      {"nothing", "list:"},
      {"@id", "list:"},
      {"0", "this"},
      {"1", "undefined"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(result(order, order->getAtomProperty(str(c.name))), c.result) << c.name;
    const bool has = std::string(c.result) != "list:" && std::string(c.result) != "undefined";
    EXPECT_EQ(order->hasAtomProperty(str(c.name)), has) << c.name;
  }
  XMLObject* second = asXMLObject(xml(order->node()->childAt(2)));
  EXPECT_EQ(result(second, second->getAtomProperty(str("@*"))), "list:@id=2,@kind=b");
  EXPECT_EQ(result(second, second->getAtomProperty(str("@kind"))), "list:@kind=b");
  EXPECT_EQ(result(second, second->getAtomProperty(str("*"))), "list:price(\"10\")");

  // The attribute wildcard without attributes: an empty list targeting the
  // element and the wildcard.
  XMLListObject* none = asXMLListObject(order->getAtomProperty(str("@*")));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->length(), 0u);
  EXPECT_EQ(none->targetObject(), order->asAtom());
  EXPECT_TRUE(none->targetProperty().isAttribute());
  EXPECT_EQ(none->targetProperty().name(), nullptr);

  // The unqualified wildcard yields text too; one qualified by a namespace
  // only the elements in it.
  XMLObject* mixed = doc("<m xmlns:p='urn:p'>t<p:a/><b/><p:c/><a/></m>");
  EXPECT_EQ(result(mixed, mixed->getAtomProperty(str("*"))), "list:\"t\",{urn:p}a(),b(),{urn:p}c(),a()");
  Namespace* p = core->internNamespace(ns(nullptr, "urn:p"));
  const Multiname inP(p, nullptr);
  EXPECT_EQ(result(mixed, mixed->getMultinameProperty(&inP)), "list:{urn:p}a(),{urn:p}c()");
  const Multiname aInP(p, core->internLatin1("a"));
  EXPECT_EQ(result(mixed, mixed->getMultinameProperty(&aInP)), "list:{urn:p}a()");
  EXPECT_EQ(result(mixed, mixed->getAtomProperty(str("a"))), "list:a()");
  // A QName names its namespace exactly; with a null URI, any namespace.
  Atom argv[3] = {qnameClass->asAtom(), str("urn:p"), str("a")};
  EXPECT_EQ(result(mixed, mixed->getAtomProperty(qnameClass->construct(2, argv))), "list:{urn:p}a()");
  argv[1] = kNullObjectAtom;
  EXPECT_EQ(result(mixed, mixed->getAtomProperty(qnameClass->construct(2, argv))), "list:{urn:p}a(),a()");
  EXPECT_EQ(errorId([&] { mixed->getAtomProperty(kUndefinedAtom); }), 1010);
}

TEST_F(XMLObjectTest, AssignmentTable) {
  const struct {
    const char* start;
    const char* name;
    const char* value;  // a string; "<...": an XML element; "#list": a list of three elements
    const char* after;  // the tree, or the error id
  } cases[] = {
      {"<r/>", "c", "t", "r(c(\"t\"))"},
      {"<r/>", "c", "", "r(c())"},
      {"<r><c>old<d/></c></r>", "c", "t", "r(c(\"t\"))"},
      {"<r><a>1</a><b/><a>2</a><a>3</a></r>", "a", "t", "r(a(\"t\"),b())"},
      {"<r><a>1</a><b/></r>", "a", "<n>x</n>", "r(n(\"x\"),b())"},
      {"<r><b/></r>", "a", "<n/>", "r(b(),n())"},
      {"<r/>", "*", "t", "r()"},
      {"<r><a/>t<b/></r>", "*", "<n/>", "r(n())"},
      {"<r/>", "@id", "5", "r[@id=5]()"},
      {"<r id='1'/>", "@id", "2", "r[@id=2]()"},
      {"<r/>", "@id", "#list", "r[@id=a b c]()"},
      {"<r x='1' y='2'/>", "@*", "z", "r[@x=z]()"},
      {"<r/>", "not a name", "t", "r()"},
      {"<r/>", "0", "t", "1087"},
      {"<r/>", "1", "t", "1087"},
  };
  for (const auto& c : cases) {
    XMLObject* x = doc(c.start);
    Atom value = str(c.value);
    XMLObject* assigned = nullptr;
    if (c.value[0] == '<') {
      assigned = doc(c.value);
      value = assigned->asAtom();
    } else if (std::string(c.value) == "#list") {
      value =
          list({doc("<i>a</i>")->asAtom(), doc("<i>b</i>")->asAtom(), doc("<i>c</i>")->asAtom()})->asAtom();
    }
    const std::string what = std::string(c.start) + " ." + c.name + " = " + c.value;
    if (c.after[0] >= '0' && c.after[0] <= '9') {
      EXPECT_EQ(std::to_string(errorId([&] { x->setAtomProperty(str(c.name), value); })), c.after) << what;
      continue;
    }
    x->setAtomProperty(str(c.name), value);
    EXPECT_EQ(shape(x->node()), c.after) << what;
    // An assigned element is copied; it stays unattached.
    if (assigned) {
      EXPECT_EQ(assigned->node()->parent(), nullptr) << what;
    }
  }
  XMLObject* r = doc("<r/>");
  EXPECT_EQ(errorId([&] { r->setUintProperty(0, str("v")); }), 1087);
  // A qualified name creates the element in its namespace.
  const Multiname inQ(core->internNamespace(ns(nullptr, "urn:q")), core->internLatin1("n"));
  r->setMultinameProperty(&inQ, str("t"));
  EXPECT_EQ(shape(r->node()), "r({urn:q}n(\"t\"))");
  // Nodes other than elements take no assignment.
  xmlClass->setIgnoreComments(false);
  XMLObject* t = doc("<r a='1'>t<!--c--></r>");
  for (E4XNode* node : {t->node()->childAt(0), t->node()->childAt(1), t->node()->attributeAt(0)}) {
    XMLObject* leafXml = asXMLObject(xml(node));
    leafXml->setAtomProperty(str("c"), str("v"));
    leafXml->setAtomProperty(str("@a"), str("v"));
  }
  EXPECT_EQ(shape(t->node()), "r[@a=1](\"t\",<!--c-->)");
}

TEST_F(XMLObjectTest, DeleteTable) {
  const struct {
    const char* name;
    const char* after;
  } cases[] = {
      {"item", "order(customer(name(\"John\")))"},
      {"customer", "order(item[@id=1](price(\"5\")),item[@id=2 @kind=b](price(\"10\")),item[@id=3]())"},
      {"*", "order()"},
      {"0",
       "order(customer(name(\"John\")),item[@id=1](price(\"5\")),item[@id=2 @kind=b](price(\"10\")),"
       "item[@id=3]())"},
  };
  for (const auto& c : cases) {
    XMLObject* order = doc(kOrder);
    EXPECT_TRUE(order->deleteAtomProperty(str(c.name))) << c.name;
    EXPECT_EQ(shape(order->node()), c.after) << c.name;
  }
  XMLObject* item = doc("<item id='2' kind='b' x='y'/>");
  EXPECT_TRUE(item->deleteAtomProperty(str("@kind")));
  EXPECT_EQ(shape(item->node()), "item[@id=2 @x=y]()");
  EXPECT_TRUE(item->deleteAtomProperty(str("@*")));
  EXPECT_EQ(shape(item->node()), "item()");
  EXPECT_TRUE(item->deleteUintProperty(0));
  EXPECT_EQ(shape(item->node()), "item()");
}

TEST_F(XMLObjectTest, IndexZeroEnumerationAndDescendants) {
  XMLObject* x = doc("<a><b id='1'><b id='2'/></b><c id='4'><b id='3'/></c></a>");
  EXPECT_EQ(x->getUintProperty(0), x->asAtom());
  EXPECT_EQ(x->getUintProperty(1), kUndefinedAtom);
  EXPECT_TRUE(x->hasUintProperty(0));
  EXPECT_FALSE(x->hasUintProperty(1));
  EXPECT_EQ(x->nextNameIndex(0), 1);
  EXPECT_EQ(x->nextNameIndex(1), 0);
  EXPECT_EQ(text(static_cast<String*>(atomPtr(x->nextName(1)))), "0");
  EXPECT_EQ(x->nextName(2), kNullStringAtom);
  EXPECT_EQ(x->nextValue(1), x->asAtom());

  Multiname b;
  top->toXmlName(str("b"), b);
  EXPECT_EQ(result(x, x->getDescendants(&b)), "list:b[@id=1](b[@id=2]()),b[@id=2](),b[@id=3]()");
  Multiname id;
  top->toXmlName(str("@id"), id);
  EXPECT_EQ(result(x, x->getDescendants(&id)), "list:@id=1,@id=2,@id=4,@id=3");
  XMLListObject* found = asXMLListObject(x->getDescendants(&id));
  EXPECT_EQ(found->targetObject(), kNullObjectAtom);
}

TEST_F(XMLObjectTest, StringConversionAndCalls) {
  xmlClass->setIgnoreComments(false);
  XMLObject* x = doc("<a q='v'>x<!--c-->y</a>");
  EXPECT_EQ(text(x->stringValue()), "xy");
  EXPECT_EQ(text(static_cast<String*>(atomPtr(x->defaultValueViaToString()))), "xy");
  XMLListObject* q = asXMLListObject(x->getAtomProperty(str("@q")));
  EXPECT_EQ(text(asXMLObject(xml(xmlItemNode(q->itemAt(0))))->stringValue()), "v");
  EXPECT_EQ(text(doc("<a><![CDATA[<c>]]></a>")->stringValue()), "<c>");

  // A name that is neither a method nor a child list of simple content.
  XMLObject* complex = doc("<a><b/></a>");
  Atom argv[1] = {0};
  const Raised raised = raisedBy([&] {
    const Multiname m = publicName("nothing");
    complex->callProperty(&m, 0, argv);
  });
  EXPECT_EQ(raised.id, 1006);
  EXPECT_EQ(raised.arg1, "value");
}

TEST_F(XMLObjectTest, NotificationsReachEveryAncestorWithAFunction) {
  XMLObject* root = doc("<r><c/></r>");
  std::vector<std::string> calls;
  Recorder* f = recorder();
  f->onCall = [&](int32_t argc, Atom* argv) {
    ASSERT_EQ(argc, 5);
    EXPECT_EQ(argv[0], top->global() ? top->global()->asAtom() : kNullObjectAtom);
    calls.push_back(nodeText(argv[1]) + "|" + text(static_cast<String*>(atomPtr(argv[2]))) + "|" +
                    nodeText(argv[3]) + "|" + nodeText(argv[4]) + "|" + nodeText(argv[5]));
  };
  root->node()->attachNotifier(f, publicNS);
  XMLObject* child = asXMLObject(xml(root->node()->childAt(0)));

  child->setAtomProperty(str("@a"), str("1"));
  child->setAtomProperty(str("@a"), str("2"));
  child->deleteAtomProperty(str("@a"));
  root->setAtomProperty(str("n"), doc("<n/>")->asAtom());
  root->setAtomProperty(str("n"), doc("<m/>")->asAtom());
  root->deleteAtomProperty(str("m"));
  const std::vector<std::string> expected = {
      "r(c[@a=1]())|attributeAdded|c[@a=1]()|a|1", "r(c[@a=2]())|attributeChanged|c[@a=2]()|a|1",
      "r(c())|attributeRemoved|c()|a|2",           "r(c(),n())|nodeAdded|r(c(),n())|n()|undefined",
      "r(c(),m())|nodeChanged|r(c(),m())|m()|n()", "r(c())|nodeRemoved|r(c())|m()|undefined",
  };
  EXPECT_EQ(calls, expected);

  // Without any function nothing is made or called.
  calls.clear();
  XMLObject* quiet = doc("<q/>");
  quiet->setAtomProperty(str("@a"), str("1"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(XMLObjectTest, AFunctionChangingTheTreeMidAssignmentLeavesItConsistent) {
  // Assigning to a name three children have removes the later two; on the
  // first removal the function takes out the first match and appends a
  // child, so the walk meets the kept match again at a lower index.
  XMLObject* root = doc("<r><a>1</a><b/><a>2</a><a>3</a></r>");
  Recorder* f = recorder();
  int calls = 0;
  f->onCall = [&](int32_t, Atom*) {
    if (calls++ == 0) {
      root->node()->removeChildNode(0);
      root->node()->appendChildNode(element("z"));
    }
  };
  root->node()->attachNotifier(f, publicNS);
  root->setAtomProperty(str("a"), str("t"));
  EXPECT_EQ(calls, 1);  // the first match left the tree through the function
  // The shape check also asserts every parent link.
  const std::string after = shape(root->node());
  EXPECT_EQ(after, "r(b(),a(\"t\"),z())");

  // A function that throws leaves the operation with the changes made so far.
  XMLObject* other = doc("<r><a/><a/></r>");
  Recorder* thrower = recorder();
  thrower->onCall = [&](int32_t, Atom*) { top->throwTypeError(kNotAFunction, core->internLatin1("f")); };
  other->node()->attachNotifier(thrower, publicNS);
  EXPECT_EQ(errorId([&] { other->deleteAtomProperty(str("a")); }), 1006);
  EXPECT_EQ(shape(other->node()), "r(a())");
}

}  // namespace
}  // namespace velmora::test
