// XMLList objects over real trees: the index and name assignments (a table
// of lists taken from a document, assigned to, and the document and the
// list written afterwards), resolving empty lists through their targets
// (missing children created first, a cycle of lists ending in error 1023),
// deletion, equality, the conversion of values to lists, enumeration, the
// string forms and the notifications of a splice.
#include <string>
#include <vector>

#include "vm/builtins/tests/E4XFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

class XMLListProtocolTest : public E4XTest {
 protected:
  void SetUp() override {
    E4XTest::SetUp();
    xmlClass->setPrettyPrinting(false);
  }
  XMLObject* doc(const char* text) { return hold(asXMLObject(xmlClass->toXML(str(text)))); }
  XMLListObject* toList(const char* text) { return hold(asXMLListObject(listClass->toXMLList(str(text)))); }
  XMLListObject* query(ScriptObject* of, const char* name) {
    return hold(asXMLListObject(of->getAtomProperty(str(name))));
  }
  // "<" starts XML, "list:" the text of a list, anything else is a string.
  Atom value(const char* v) {
    const std::string s = v;
    if (s.rfind("list:", 0) == 0) return toList(v + 5)->asAtom();
    if (s[0] == '<') return doc(v)->asAtom();
    return str(v);
  }
  std::string xmlText(ScriptObject* x) {
    if (XMLListObject* l = asXMLListObject(x->asAtom())) return text(l->toXMLString());
    return text(asXMLObject(x->asAtom())->toXMLString());
  }
};

TEST_F(XMLListProtocolTest, AssignmentsThroughLists) {
  constexpr int32_t kByName = -1;
  const struct {
    const char* what;
    const char* document;
    const char* list;  // the queries from the root ("a/*/b"), or "list:" and text for a list without target
    int32_t index;     // or kByName
    const char* name;  // the name assigned through the list
    const char* value;
    const char* documentAfter;
    const char* listAfter;
  } cases[] = {
      {"a string at an element item replaces its content", "<r><a>1<c/></a><b/></r>", "a", 0, nullptr, "t",
       "<r><a>t</a><b/></r>", "<a>t</a>"},
      {"index = count appends after the last item's node", "<r><a>1</a><b/></r>", "a", 1, nullptr, "t",
       "<r><a>1</a><a>t</a><b/></r>", "<a>1</a>\n<a>t</a>"},
      {"index far past the count appends the same way", "<r><a>1</a><b/></r>", "a", 7, nullptr, "t",
       "<r><a>1</a><a>t</a><b/></r>", "<a>1</a>\n<a>t</a>"},
      {"a missing child name appends at the end", "<r><a>1</a><b/></r>", "c", 0, nullptr, "t",
       "<r><a>1</a><b/><c>t</c></r>", "<c>t</c>"},
      {"an element replaces the item in its parent", "<r><a>1</a><b/></r>", "a", 0, nullptr, "<z>2</z>",
       "<r><z>2</z><b/></r>", "<z>2</z>"},
      {"a list is spliced in", "<r><a>1</a><b/></r>", "a", 0, nullptr, "list:<x/><y/>", "<r><x/><y/><b/></r>",
       "<x/>\n<y/>"},
      {"an empty list takes the item out", "<r><a>1</a><b/></r>", "*", 0, nullptr, "list:", "<r><b/></r>",
       "<b/>"},
      {"a text item is replaced in its parent", "<r>x<a/></r>", "*", 0, nullptr, "y", "<r>y<a/></r>",
       "y\n<a/>"},
      {"an attribute item takes the new value", "<r q='1'/>", "@q", 0, nullptr, "2", "<r q=\"2\"/>", "2"},
      {"a missing attribute is created", "<r q='1'/>", "@k", 0, nullptr, "v", "<r q=\"1\" k=\"v\"/>", "v"},
      {"an existing attribute is not made twice", "<r q='1'/>", "@q", 1, nullptr, "v", "<r q=\"1\"/>", "1"},
      {"a list whose target is a text node takes nothing", "<r><a>x</a></r>", "a/*/b", 0, nullptr, "t",
       "<r><a>x</a></r>", ""},
      {"without a target a new element stays on its own", "<r/>", "list:<a/><b/>", 2, nullptr, "t", "<r/>",
       "<a/>\n<b/>\n<b>t</b>"},
      {"a name through a one-item list", "<r><a>1</a><b/></r>", "a", kByName, "c", "t",
       "<r><a>1<c>t</c></a><b/></r>", "<a>1<c>t</c></a>"},
      {"a name through a missing child creates the child", "<r><b/></r>", "c", kByName, "d", "t",
       "<r><b/><c><d>t</d></c></r>", "<c><d>t</d></c>"},
      {"an attribute through a missing child", "<r><b/></r>", "c", kByName, "@k", "v",
       "<r><b/><c k=\"v\"/></r>", "<c k=\"v\"/>"},
      {"a name that is an index goes to the index", "<r><a>1</a></r>", "a", kByName, "0", "t",
       "<r><a>t</a></r>", "<a>t</a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XMLObject* root = doc(c.document);
    const std::string q = c.list;
    XMLListObject* l = nullptr;
    if (q.rfind("list:", 0) == 0) {
      l = toList(c.list + 5);
    } else {
      ScriptObject* at = root;
      for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1, at = l) {
        end = q.find('/', start);
        l = query(at, q.substr(start, end == std::string::npos ? end : end - start).c_str());
      }
    }
    if (c.index == kByName) {
      l->setAtomProperty(str(c.name), value(c.value));
    } else {
      l->setUintProperty(static_cast<uint32_t>(c.index), value(c.value));
    }
    EXPECT_EQ(xmlText(root), c.documentAfter);
    EXPECT_EQ(xmlText(l), c.listAfter);
  }
}

TEST_F(XMLListProtocolTest, ResolvingThroughTargets) {
  // A grandchild through a child name that did not exist: the empty list of
  // r.c.d targets the empty list r.c, which creates c first.
  XMLObject* root = doc("<r><b/></r>");
  XMLListObject* c = query(root, "c");
  XMLListObject* d = query(c, "d");
  EXPECT_EQ(d->targetObject(), c->asAtom());
  d->setUintProperty(0, str("t"));
  EXPECT_EQ(xmlText(root), "<r><b/><c><d>t</d></c></r>");
  EXPECT_EQ(xmlText(d), "<d>t</d>");

  // Assignments through lists of more than one item.
  XMLObject* two = doc("<r><a/><a/></r>");
  EXPECT_EQ(errorId([&] { query(two, "a")->setAtomProperty(str("x"), str("t")); }), kAssignToMultiItemList);
  XMLListObject* below = query(query(two, "a"), "x");
  EXPECT_EQ(errorId([&] { below->setAtomProperty(str("y"), str("t")); }), kAssignToMultiItemList);
  EXPECT_EQ(xmlText(two), "<r><a/><a/></r>");

  // A target without an attribute list, or an attribute name without an
  // element, leaves everything as it was: nothing is dereferenced.
  Multiname attribute = publicName("k");
  attribute.setFlags(attribute.flags() | Multiname::kAttribute);
  XMLListObject* loose = hold(XMLListObject::create(listClass, kNullObjectAtom, &attribute));
  loose->setUintProperty(0, str("v"));
  EXPECT_EQ(loose->length(), 0u);
  XMLListObject* undefinedTarget = hold(XMLListObject::create(listClass, kUndefinedAtom, nullptr));
  undefinedTarget->setUintProperty(0, str("v"));
  EXPECT_EQ(undefinedTarget->length(), 0u);
  EXPECT_EQ(undefinedTarget->resolveValue(), nullptr);

  // Two empty lists that target each other.
  const Multiname x = publicName("x");
  XMLListObject* first = hold(XMLListObject::create(listClass, kNullObjectAtom, &x));
  XMLListObject* second = hold(XMLListObject::create(listClass, first->asAtom(), &x));
  XMLListObject* third = hold(XMLListObject::create(listClass, second->asAtom(), &x));
  EXPECT_EQ(third->resolveValue(), nullptr) << "a chain ending in a null target resolves to nothing";
  // Appending an empty list hands over its target: first now targets
  // second, which targets first.
  first->appendValue(hold(XMLListObject::create(listClass, second->asAtom(), &x))->asAtom());
  ASSERT_EQ(first->targetObject(), second->asAtom());
  XMLListObject* loop = first;
  char here;
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 256 * 1024);
  EXPECT_EQ(errorId([&] { loop->setAtomProperty(str("y"), str("t")); }), kStackOverflow);
  EXPECT_EQ(errorId([&] { loop->setUintProperty(0, str("t")); }), kStackOverflow);
  core->setStackLimit(0);
}

TEST_F(XMLListProtocolTest, ItemsReadsDeletionAndEquality) {
  XMLObject* root = doc("<r><a>1</a><b>2</b><a>3</a></r>");
  XMLListObject* a = query(root, "a");
  ASSERT_EQ(a->length(), 2u);
  EXPECT_EQ(atomKind(a->itemAt(0)), kDoubleType) << "queries hold bare nodes";
  const Atom item = a->getUintProperty(0);
  EXPECT_EQ(a->getUintProperty(0), item) << "the same item gives the same object";
  EXPECT_EQ(a->itemAt(0), item);
  EXPECT_EQ(a->getUintProperty(2), kUndefinedAtom);
  EXPECT_TRUE(a->hasUintProperty(1));
  EXPECT_FALSE(a->hasUintProperty(2));
  EXPECT_TRUE(a->hasAtomProperty(str("1")));

  // Names reach every element item.
  EXPECT_EQ(xmlText(query(query(root, "*"), "*")), "1\n2\n3");
  EXPECT_TRUE(a->hasAtomProperty(str("*")));
  EXPECT_FALSE(a->hasAtomProperty(str("b")));

  // Enumeration: names "0", "1", values the items.
  EXPECT_EQ(a->nextNameIndex(0), 1);
  EXPECT_EQ(a->nextNameIndex(2), 0);
  EXPECT_EQ(text(static_cast<String*>(atomPtr(a->nextName(2)))), "1");
  EXPECT_EQ(a->nextValue(1), item);
  EXPECT_EQ(a->nextName(3), kNullStringAtom);

  // Equality: undefined equals an empty list, a one-item list its item.
  EXPECT_TRUE(query(root, "zz")->listEquals(kUndefinedAtom));
  EXPECT_FALSE(a->listEquals(kUndefinedAtom));
  XMLListObject* b = query(root, "b");
  EXPECT_TRUE(b->listEquals(b->getUintProperty(0)));
  EXPECT_FALSE(a->listEquals(item));
  EXPECT_TRUE(a->listEquals(query(root, "a")->asAtom()));
  EXPECT_FALSE(a->listEquals(b->asAtom()));

  // Deleting an item takes its node out of the parent.
  EXPECT_TRUE(a->deleteUintProperty(0));
  EXPECT_EQ(xmlText(root), "<r><b>2</b><a>3</a></r>");
  EXPECT_EQ(xmlText(a), "<a>3</a>");
  EXPECT_TRUE(a->deleteUintProperty(5));
  XMLListObject* q = query(doc("<r q='1' k='2'/>"), "@*");
  XMLObject* owner = q->itemXML(0)->parentXML();
  EXPECT_TRUE(q->deleteUintProperty(0));
  EXPECT_EQ(xmlText(owner), "<r k=\"2\"/>");
  // Deleting a name deletes it in every element item.
  XMLObject* tree = doc("<r><a><x/></a><a><x/><y/></a></r>");
  EXPECT_TRUE(query(tree, "a")->deleteAtomProperty(str("x")));
  EXPECT_EQ(xmlText(tree), "<r><a/><a><y/></a></r>");
}

TEST_F(XMLListProtocolTest, ConvertingValuesToLists) {
  const struct {
    const char* text;
    uint32_t count;
  } cases[] = {{"<a/><b/>", 2}, {"<><a/><b/></>", 2}, {"", 0}, {"text", 1}, {"<></>", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XMLListObject* l = toList(c.text);
    EXPECT_EQ(l->length(), c.count);
    EXPECT_EQ(l->targetObject(), kNullObjectAtom);
    for (uint32_t i = 0; i < l->length(); ++i) EXPECT_EQ(l->itemNode(i)->parent(), nullptr);
  }
  EXPECT_EQ(errorId([&] { listClass->toXMLList(kNullObjectAtom); }), kNullObjectReference);
  EXPECT_EQ(errorId([&] { listClass->toXMLList(kUndefinedAtom); }), kUndefinedHasNoProperties);

  // An XML value: a list targeting its parent under its name.
  XMLObject* root = doc("<r><a/></r>");
  XMLObject* a = query(root, "a")->itemXML(0);
  XMLListObject* wrapped = asXMLListObject(listClass->toXMLList(a->asAtom()));
  EXPECT_EQ(asXMLObject(wrapped->targetObject())->node(), root->node());
  EXPECT_EQ(text(wrapped->targetProperty().name()), "a");
  EXPECT_EQ(wrapped->itemAt(0), a->asAtom());

  // Calling gives a list back as itself, constructing a new list of its
  // items; no argument, null and undefined give an empty list.
  XMLListObject* two = toList("<a/><b/>");
  Atom argv[2] = {kUndefinedAtom, two->asAtom()};
  EXPECT_EQ(listClass->call(1, argv), two->asAtom());
  auto* made = asXMLListObject(listClass->construct(1, argv));
  ASSERT_NE(made, two);
  EXPECT_EQ(made->length(), 2u);
  EXPECT_EQ(made->itemAt(1), two->itemAt(1));
  for (Atom none : {kNullObjectAtom, kUndefinedAtom}) {
    argv[1] = none;
    EXPECT_EQ(asXMLListObject(listClass->call(1, argv))->length(), 0u);
    EXPECT_EQ(asXMLListObject(listClass->construct(1, argv))->length(), 0u);
  }
  EXPECT_EQ(asXMLListObject(listClass->construct(0, argv))->length(), 0u);
}

TEST_F(XMLListProtocolTest, StringFormsAndSimpleContent) {
  xmlClass->setIgnoreComments(false);
  const struct {
    const char* text;
    bool simple;
    const char* string;
  } cases[] = {
      {"", true, ""},
      {"<a>x<!--c-->y</a>", true, "xy"},
      {"<!--c-->", false, "<!--c-->"},
      {"<a><b/></a>", false, "<a><b/></a>"},
      {"<a/><b/>", false, "<a/>\n<b/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XMLListObject* l = toList(c.text);
    EXPECT_EQ(l->hasSimpleContent(), c.simple);
    EXPECT_EQ(text(atomToString(core, l->defaultValueViaToString())), c.string);
  }
  // Several items without elements: the values, comments left out.
  XMLObject* root = doc("<r><a>x<!--c-->y</a></r>");
  XMLListObject* content = query(query(root, "a"), "*");
  EXPECT_TRUE(content->hasSimpleContent());
  EXPECT_EQ(text(content->stringValue()), "xy");
}

TEST_F(XMLListProtocolTest, CopiesAndCalls) {
  XMLObject* root = doc("<r><a>1</a><b/><a>2</a></r>");
  XMLListObject* a = query(root, "a");
  XMLListObject* copy = hold(a->copyList(xmlClass, publicNS));
  EXPECT_EQ(copy->targetObject(), a->targetObject());
  EXPECT_EQ(copy->targetProperty().name(), a->targetProperty().name());
  EXPECT_EQ(xmlText(copy), xmlText(a));
  EXPECT_NE(copy->itemNode(0), a->itemNode(0));
  EXPECT_EQ(copy->itemNode(0)->parent(), nullptr);
  copy->setUintProperty(0, str("changed"));
  EXPECT_EQ(xmlText(root), "<r><a>1</a><b/><a>2</a></r>") << "the copy shares no node";

  // A name that is no method: the single item answers the call; with more
  // items the list itself is not a function either.
  for (XMLListObject* l : {a, query(root, "b")}) {
    Atom argv[1] = {0};
    const Multiname nothing = publicName("nothing");
    const Raised raised = raisedBy([&] { l->callProperty(&nothing, 0, argv); });
    EXPECT_EQ(raised.id, kNotAFunction);
    EXPECT_EQ(raised.arg1, "value");
  }
}

TEST_F(XMLListProtocolTest, SplicingAListNotifiesChangedThenAdded) {
  XMLObject* root = doc("<r><a/><b/></r>");
  std::vector<std::string> calls;
  Recorder* f = recorder();
  f->onCall = [&](int32_t, Atom* argv) {
    std::string detail = argv[5] == kUndefinedAtom ? "-" : text(asXMLObject(argv[5])->node()->localName());
    calls.push_back(text(static_cast<String*>(atomPtr(argv[2]))) + " " +
                    text(asXMLObject(argv[4])->node()->localName()) + " " + detail);
  };
  root->node()->attachNotifier(f, publicNS);
  XMLListObject* a = query(root, "a");
  a->setUintProperty(0, toList("<x/><y/>")->asAtom());
  EXPECT_EQ(xmlText(root), "<r><x/><y/><b/></r>");
  EXPECT_EQ(calls, (std::vector<std::string>{"nodeChanged x a", "nodeAdded y -"}));
}

}  // namespace
}  // namespace velmora::test
