// The E4X node tree, the XML class's settings and ToXML, and QName objects,
// on a test top level with native XML, XMLList and QName class objects:
// child storage, naming, prefix resolution, the tag step, namespace
// declaration, insertion and replacement with the cycle check, deep copy
// and equality (a million-deep tree raises 1023), the in-scope walk and
// disposal.
#include "vm/builtins/tests/E4XFixture.h"

#include <functional>

#include "vm/core/tests/SampleProfile.h"

namespace velmora::test {
namespace {

// Drives the E4X nodes and the XML and QName class objects through direct native calls and
// compares child order as one comma-joined text of names and values. Nodes are first linked and
// named by hand; later tests pass them, wrapped as XML or XMLList atoms, to the calls that
// convert, copy, compare or insert them. Many steps build on the tree left by the step before, so
// reordering them changes the expected texts. Refusals are checked by error id and, where it
// matters, by what the node still holds afterwards. The flags on the XML class object are shared
// state that deepCopyNode reads, so a test sets them before it copies.
TEST_F(E4XTest, ChildrenStayInlineUntilASecondOne) {
  ElementE4XNode* e = element("e");
  E4XNode* a = element("a");
  E4XNode* b = element("b");
  e->appendChildNode(a);
  EXPECT_FALSE(e->hasChildList());
  EXPECT_EQ(e->childCount(), 1u);
  EXPECT_EQ(e->childAt(0), a);
  EXPECT_EQ(e->childAt(1), nullptr);
  EXPECT_EQ(a->parent(), e);
  e->appendChildNode(b);
  EXPECT_TRUE(e->hasChildList());
  EXPECT_EQ(children(e), "a,b");

  // The list operations on the list form.
  ElementE4XNode* f = element("f");
  // Inserting makes the list form even for the first child, unlike appendChildNode, which keeps a
  // lone child inline.
  f->insertChildNode(0, a);
  EXPECT_TRUE(f->hasChildList());
  f->insertChildNode(0, b);
  // These low-level operations check neither duplicates nor position: b goes in a second time, and
  // index 5 of a two-entry list acts as an append. The checks for cycles belong to insertValue and
  // replaceValue.
  f->insertChildNode(5, b);  // past the end: appended
  EXPECT_EQ(children(f), "b,a,b");
  f->removeChildNode(1);
  EXPECT_EQ(children(f), "b,b");
  f->putChildAt(1, a);
  f->putChildAt(7, a);  // past the end: nothing
  EXPECT_EQ(children(f), "b,a");
  f->dropChildren();
  EXPECT_EQ(f->childCount(), 0u);
  // Leaves ignore the element operations.
  E4XNode* t = leaf<TextE4XNode>("t");
  t->appendChildNode(a);
  EXPECT_EQ(t->childCount(), 0u);
  EXPECT_EQ(t->kindCode(), kE4XText);
}

// A node keeps only its plain name until something more has to be stored with it. Another
// namespace or a notifier forces a name record, and nodeNamespace then answers from the record
// instead of returning the public namespace it was handed.
TEST_F(E4XTest, NamesArePlainInThePublicNamespaceAndRecordsOtherwise) {
  ElementE4XNode* e = element();
  EXPECT_EQ(e->localName(), nullptr);
  // The name is passed as a fresh, uninterned string, yet localName() must be the interned
  // pointer. This shows that setNodeName interns, which lets names be compared by address.
  e->setNodeName(core, core->newStringFromLatin1("a"), publicNS);
  EXPECT_EQ(e->nameRecord(), nullptr);
  EXPECT_EQ(e->localName(), core->internLatin1("a"));
  EXPECT_EQ(e->nodeNamespace(publicNS), publicNS);
  ScriptObject* function = instanceOf(objectClass);
  // The node has no record yet, so attaching has to create one and carry over the name and the
  // public namespace. Losing either would rename the element as a side effect.
  e->attachNotifier(function, publicNS);
  ASSERT_NE(e->nameRecord(), nullptr);
  EXPECT_EQ(e->nameRecord()->name(), core->internLatin1("a"));
  EXPECT_EQ(e->nameRecord()->nodeNamespace(), publicNS);
  EXPECT_EQ(e->notifier(), function);
  // A later rename writes into the record.
  Namespace* u = ns("p", "urn:u");
  e->setNodeName(core, core->internLatin1("b"), u);
  EXPECT_EQ(e->notifier(), function);
  EXPECT_EQ(e->nodeNamespace(publicNS), u);

  ElementE4XNode* f = element();
  f->setNodeName(core, core->internLatin1("x"), u);
  ASSERT_NE(f->nameRecord(), nullptr);
  Multiname qname;
  ASSERT_TRUE(f->getQName(qname, publicNS));
  EXPECT_EQ(qname.namespaceOrNull(), u);
  EXPECT_FALSE(qname.isAttribute());
  // An unnamed element has no name to report, so getQName returns false and callers must test the
  // result before they use the Multiname.
  EXPECT_FALSE(element()->getQName(qname, publicNS));
  EXPECT_EQ(text(f->kindName(xmlClass)), "element");
  EXPECT_EQ(text(leaf<CDATAE4XNode>("c")->kindName(xmlClass)), "text");
  EXPECT_EQ(text(leaf<PIE4XNode>("c")->kindName(xmlClass)), "processing-instruction");
}

// Lookup starts at the element and climbs its parents: inner declares only q, so p:a and the
// unprefixed a are answered by outer. The name is passed by reference and is cut down to its local
// part on success.
TEST_F(E4XTest, PrefixResolution) {
  // Unnamed while declaring, as the parser's elements are: a default
  // namespace is not declared on an element named in the empty namespace.
  ElementE4XNode* outer = element();
  outer->declareNamespace(core, ns("p", "urn:p"));
  outer->declareNamespace(core, ns("", "urn:d"));
  ElementE4XNode* inner = element("inner", outer);
  inner->declareNamespace(core, ns("q", "urn:q"));
  const struct {
    const char* name;
    bool attribute;
    const char* uri;  // "<none>", or the error id
    int32_t error;
    const char* local;
  } cases[] = {
      {"p:a", false, "urn:p", 0, "a"},
      {"q:a", true, "urn:q", 0, "a"},
      {"a", false, "urn:d", 0, "a"},  // the empty prefix: the unprefixed declaration
      {"a", true, "<none>", 0, "a"},  // unprefixed attributes are in no namespace
      {"xml:lang", false, "http://www.w3.org/XML/1998/namespace", 0, "lang"},
      {":a", false, nullptr, 1084, nullptr},
      {"r:a", false, nullptr, 1083, nullptr},
  };
  for (const auto& c : cases) {
    // The string is looked up anew for each row because resolvePrefix replaces the variable, as
    // when "p:a" becomes "a".
    String* name = core->internLatin1(c.name);
    if (c.error) {
      const Raised raised = raisedBy([&] { inner->resolvePrefix(top, name, c.attribute); });
      EXPECT_EQ(raised.id, c.error) << c.name;
      // Error rows hold null for uri and local, so they must leave the loop here: comparing a
      // std::string with a null pointer is undefined behaviour.
      continue;
    }
    Namespace* found = inner->resolvePrefix(top, name, c.attribute);
    EXPECT_EQ(uriOf(found), c.uri) << c.name;
    EXPECT_EQ(text(name), c.local) << c.name;
  }
  String* name = core->internLatin1("r:a");
  // The error for an undeclared prefix carries two arguments, the prefix and then the local name,
  // so "r:a" reports "r" and "a".
  const Raised unbound = raisedBy([&] { inner->resolvePrefix(top, name, false); });
  EXPECT_EQ(unbound.arg1, "r");
  EXPECT_EQ(unbound.arg2, "a");
  String* xmlName = core->internLatin1("xml:lang");
  // The xml prefix resolves although nothing declares it, and the namespace returned has the empty
  // string as its prefix, not "xml".
  EXPECT_EQ(inner->resolvePrefix(top, xmlName, false)->prefix(), core->emptyString()->asAtom());
  // Without any declaration the empty prefix resolves to nothing.
  String* bare = core->internLatin1("a");
  EXPECT_EQ(element("lone")->resolvePrefix(top, bare, false), nullptr);
}

TEST_F(E4XTest, TagAttributesAndDeclarations) {
  // Builds the flat list a tag carries, names and values alternating. The tag holds only a pointer
  // to the list, so the caller owns the list and must keep it alive until applyTagAttributes
  // returns.
  auto tag = [&](std::initializer_list<const char*> pairs, AtomList& list) {
    for (const char* text : pairs) {
      const Atom atom = core->newStringFromLatin1(text)->asAtom();
      // The arguments are the index, the count to insert and the count to remove, so this appends
      // one atom at the end.
      list.atomListSplice(list.length(), 1, 0, &atom, 0);
    }
    return E4XTag{core->internLatin1("t"), &list};
  };
  {
    // The attribute's prefix refers to a declaration that follows it.
    AtomList pairs(gc, 0);
    ElementE4XNode* e = element();
    // Of the four pairs, xmlns and xmlns:p become declarations and p:x and y become attributes.
    // Since p is declared after its use, all declarations must be taken in before any attribute's
    // prefix is resolved.
    e->applyTagAttributes(top, tag({"xmlns", "u", "p:x", "1", "xmlns:p", "v", "y", "2"}, pairs), publicNS);
    EXPECT_EQ(e->declarationCount(), 2u);
    ASSERT_EQ(e->attributeCount(), 2u);
    EXPECT_EQ(text(e->attributeAt(0)->localName()), "x");
    EXPECT_EQ(uriOf(e->attributeAt(0)->nodeNamespace(publicNS)), "v");
    EXPECT_EQ(text(e->attributeAt(0)->nodeValue()), "1");
    EXPECT_EQ(e->attributeAt(0)->parent(), e);
    // The default namespace "u" does not reach attributes: the unprefixed y stays in the public
    // namespace.
    EXPECT_EQ(e->attributeAt(1)->nodeNamespace(publicNS), publicNS);
    EXPECT_EQ(e->attributeAt(5), nullptr);
  }
  // Duplicates are judged by namespace and local name, not by the written name. In the first row a
  // and b both stand for "u", so a:x and b:x are the same attribute and raise 1104.
  const struct {
    std::initializer_list<const char*> pairs;
    int32_t error;
    uint32_t declarationsKept;
  } failures[] = {
      {{"xmlns:a", "u", "xmlns:b", "u", "a:x", "1", "b:x", "2"}, 1104, 2},
      {{"x", "1", "x", "2"}, 1104, 0},
      {{"xmlns:", "u"}, 1084, 0},
      {{"c:x", "1"}, 1083, 0},
  };
  for (const auto& f : failures) {
    AtomList pairs(gc, 0);
    ElementE4XNode* e = element();
    EXPECT_EQ(errorId([&] { e->applyTagAttributes(top, tag(f.pairs, pairs), publicNS); }), f.error);
    // A failure does not roll back: the two declarations of the first row remain on the element
    // after the error.
    EXPECT_EQ(e->declarationCount(), f.declarationsKept);
  }
  // A refused declaration (a prefix with an empty URI) declares nothing.
  AtomList pairs(gc, 0);
  ElementE4XNode* e = element("t");
  e->applyTagAttributes(top, tag({"xmlns:p", "", "z", "3"}, pairs), publicNS);
  EXPECT_EQ(e->declarationCount(), 0u);
  EXPECT_EQ(e->attributeCount(), 1u);
}

TEST_F(E4XTest, DeclaringNamespaces) {
  ElementE4XNode* e = element("e");
  e->declareNamespace(core, ns("p", "urn:1"));
  e->declareNamespace(core, ns("q", "urn:q"));
  // The old entry for p is removed and the new one goes to the end, so [p, q] becomes [q, p] and q
  // moves to index 0.
  e->declareNamespace(core, ns("p", "urn:2"));  // replaces p's other URI
  ASSERT_EQ(e->declarationCount(), 2u);
  auto uriAt = [&](uint32_t i) {
    return uriOf(static_cast<Namespace*>(atomPtr((*e->declarationList())[i])));
  };
  EXPECT_EQ(uriAt(0), "urn:q");
  EXPECT_EQ(uriAt(1), "urn:2");
  e->declareNamespace(core, ns("p", "urn:2"));  // the same prefix and URI: twice
  EXPECT_EQ(e->declarationCount(), 3u);
  e->declareNamespace(core, ns(nullptr, "urn:x"));  // no prefix: nothing
  e->declareNamespace(core, nullptr);
  EXPECT_EQ(e->declarationCount(), 3u);
  e->declareNamespace(core, ns("", ""));  // named in the empty namespace: nothing
  EXPECT_EQ(e->declarationCount(), 3u);

  // The element's own prefixed namespace becomes an unprefixed one of its URI.
  ElementE4XNode* f = element();
  f->setNodeName(core, core->internLatin1("f"), ns("r", "urn:r"));
  f->declareNamespace(core, ns("r", "urn:other"));
  EXPECT_EQ(uriOf(f->nodeNamespace(publicNS)), "urn:r");
  EXPECT_EQ(f->nodeNamespace(publicNS)->prefix(), kUndefinedAtom);

  // In-scope namespaces: inner declarations hide outer ones of the prefix.
  ElementE4XNode* child = element("c", e);
  child->declareNamespace(core, ns("q", "urn:inner"));
  AtomList scope(gc, 0);
  // The walk goes from the child outwards and takes the first declaration it meets for a prefix.
  // The child gives q as urn:inner; the parent's q is then hidden, and its two equal entries for p
  // yield urn:2 once.
  child->collectInScopeNamespaces(core, scope);
  std::string uris;
  for (uint32_t i = 0; i < scope.length(); ++i)
    uris += uriOf(static_cast<Namespace*>(atomPtr(scope[i]))) + " ";
  EXPECT_EQ(uris, "urn:inner urn:2 ");
  // Empties the list: nothing is inserted and every entry from index 0 is removed.
  scope.atomListSplice(0, 0, scope.length(), nullptr, 0);
}

// Both calls take any value and decide by its kind: strings become text nodes, XML elements are
// linked themselves, and lists are spread out item by item.
TEST_F(E4XTest, InsertingAndReplacingValues) {
  ElementE4XNode* e = element("e");
  e->appendChildNode(element("a"));
  // The rows run on one element and build on each other: index 9 of [a] appends s, then index 0 of
  // [a, s] swaps a for t.
  const struct {
    const char* what;
    uint32_t index;
    const char* value;
    const char* after;
  } replacements[] = {
      {"past the end appends", 9, "s", "a,s"},
      {"a string makes a text child", 0, "t", "t,s"},
  };
  for (const auto& r : replacements) {
    e->replaceValue(top, r.index, str(r.value), 0);
    EXPECT_EQ(children(e), r.after) << r.what;
  }
  EXPECT_EQ(e->childAt(0)->kindCode(), kE4XText);
  EXPECT_EQ(e->childAt(0)->parent(), e);

  // An attribute value becomes a text child with the attribute's value.
  E4XNode* attribute = leaf<AttributeE4XNode>("v");
  // The replaced node is returned with its parent link cleared, so it can be linked elsewhere
  // without still pointing at this tree.
  E4XNode* old = e->replaceValue(top, 1, xml(attribute), 0);
  EXPECT_EQ(text(old->nodeValue()), "s");
  EXPECT_EQ(old->parent(), nullptr);
  EXPECT_EQ(children(e), "t,v");
  EXPECT_EQ(e->childAt(1)->kindCode(), kE4XText);

  // An XML element value is linked in; a list's items are inserted in order.
  E4XNode* b = element("b");
  e->replaceValue(top, 0, xml(b), 0);
  EXPECT_EQ(children(e), "b,v");
  // The element is the very node passed in, not a copy, so its own parent link must change to e.
  EXPECT_EQ(b->parent(), e);
  e->insertValue(top, 1, list({xml(element("c")), xml(element("d"))})->asAtom());
  EXPECT_EQ(children(e), "b,c,d,v");
  // An empty list inserts no entry at all, so the children that the next insertion shifts are
  // still b, c, d, v.
  e->insertValue(top, 0, list({})->asAtom());
  e->insertValue(top, 0, str("x"));
  EXPECT_EQ(children(e), "x,b,c,d,v");
  // Replacing by a list can make the parent longer: v at index 4 gives way to y, and z is inserted
  // after it.
  e->replaceValue(top, 4, list({xml(element("y")), xml(element("z"))})->asAtom(), 0);
  EXPECT_EQ(children(e), "x,b,c,d,y,z");

  // A node never becomes its own descendant.
  ElementE4XNode* inner = element("inner", b);
  static_cast<ElementE4XNode*>(b)->appendChildNode(inner);
  // The check follows parents upwards from the receiving node: inner, then b, then e. Since e is
  // found on that path, linking it below inner would close a loop.
  EXPECT_EQ(errorId([&] { inner->insertValue(top, 0, xml(e)); }), 1118);
  EXPECT_EQ(errorId([&] { inner->replaceValue(top, 0, xml(b), 0); }), 1118);
  EXPECT_EQ(inner->childCount(), 0u);  // refused before an entry is made
  EXPECT_EQ(errorId([&] {
              // A node also counts as its own ancestor, so inner is refused as a child of itself.
              // The list is handled item by item, which is why "ok" is already in place when the
              // error comes.
              inner->insertValue(top, 0, list({xml(element("ok")), xml(inner)})->asAtom());
            }),
            1118);
  EXPECT_EQ(children(inner), "ok");  // items before the cycle stay inserted
}

TEST_F(E4XTest, DeepCopyAndEquality) {
  ElementE4XNode* e = element("e");
  AtomList pairs(gc, 0);
  for (const char* t : {"a", "1", "b", "2"}) {
    const Atom atom = core->internLatin1(t)->asAtom();
    pairs.atomListSplice(pairs.length(), 1, 0, &atom, 0);
  }
  e->applyTagAttributes(top, E4XTag{core->internLatin1("e"), &pairs}, publicNS);
  e->declareNamespace(core, ns("p", "urn:p"));
  e->appendChildNode(leaf<CommentE4XNode>("c"));
  e->appendChildNode(leaf<TextE4XNode>("t"));
  e->appendChildNode(leaf<PIE4XNode>("p"));

  // Comments and processing instructions are dropped from copies by default, so both flags must be
  // off before a copy can equal its source.
  xmlClass->setIgnoreComments(false);
  xmlClass->setIgnoreProcessingInstructions(false);
  E4XNode* full = hold(e->deepCopyNode(xmlClass, publicNS));
  EXPECT_NE(full, e);
  EXPECT_EQ(full->parent(), nullptr);
  EXPECT_EQ(full->declarationCount(), 1u);
  // Compares string pointers, not text: the nodes are new but their value strings are the same
  // objects.
  EXPECT_EQ(full->childAt(1)->nodeValue(), e->childAt(1)->nodeValue());  // values are shared
  // Copied attributes must point to the copy; a link left to the source would send upward lookups
  // into the wrong tree.
  EXPECT_EQ(full->attributeAt(0)->parent(), full);
  EXPECT_TRUE(E4XNode::equalsNode(top, e, full, publicNS));

  xmlClass->setIgnoreComments(true);
  E4XNode* partial = hold(e->deepCopyNode(xmlClass, publicNS));
  EXPECT_EQ(children(partial), "t,p");
  // The filter applies to the copy alone; the source still has its comment, which is also why the
  // two no longer compare equal.
  EXPECT_EQ(e->childCount(), 3u);
  EXPECT_FALSE(E4XNode::equalsNode(top, e, partial, publicNS));
  xmlClass->setIgnoreProcessingInstructions(true);
  EXPECT_EQ(children(hold(e->deepCopyNode(xmlClass, publicNS))), "t");

  // Attributes compare in any order, children in order.
  auto make = [&](std::initializer_list<const char*> attributes, std::initializer_list<const char*> kids) {
    AtomList list(gc, 0);
    for (const char* t : attributes) {
      const Atom atom = core->internLatin1(t)->asAtom();
      list.atomListSplice(list.length(), 1, 0, &atom, 0);
    }
    ElementE4XNode* n = element("n");
    n->applyTagAttributes(top, E4XTag{core->internLatin1("n"), &list}, publicNS);
    for (const char* k : kids) n->appendChildNode(element(k));
    return n;
  };
  // The node kind takes part in the comparison, so text and CDATA with the same value differ. A
  // missing name matters too: an unnamed element is not equal to one named n.
  const struct {
    E4XNode* a;
    E4XNode* b;
    bool equal;
  } cases[] = {
      {make({"x", "1", "y", "2"}, {"c", "d"}), make({"y", "2", "x", "1"}, {"c", "d"}), true},
      {make({}, {"c", "d"}), make({}, {"d", "c"}), false},
      {make({"x", "1"}, {}), make({"x", "2"}, {}), false},
      {make({"x", "1"}, {}), make({"z", "1"}, {}), false},
      {leaf<TextE4XNode>("v"), leaf<TextE4XNode>("v"), true},
      {leaf<TextE4XNode>("v"), leaf<CDATAE4XNode>("v"), false},
      {element("n"), element(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(E4XNode::equalsNode(top, c.a, c.b, publicNS), c.equal);
}

TEST_F(E4XTest, AMillionDeepTreeRaisesStackOverflowAndStillDisposes) {
  constexpr int kDepth = 1000000;
  auto chain = [&] {
    ElementE4XNode* root = element("r");
    ElementE4XNode* at = root;
    for (int i = 0; i < kDepth; ++i) {
      // Built by a loop that appends downwards, so making the tree uses constant native stack and
      // only the calls under test recurse.
      ElementE4XNode* next = ElementE4XNode::create(gc, nullptr);
      at->appendChildNode(next);
      at = next;
    }
    return root;
  };
  ElementE4XNode* a = chain();
  // The second tree has to match the first: an early difference would end the comparison before it
  // got deep enough to reach the limit.
  ElementE4XNode* b = chain();
  char here;
  // Puts the limit 512 KiB below a local variable's address, as the stack grows downwards. The
  // recursion then meets the limit and raises an error, well before a million frames could exhaust
  // the real stack.
  core->setStackLimit(reinterpret_cast<uintptr_t>(&here) - 512 * 1024);
  EXPECT_EQ(errorId([&] { a->deepCopyNode(xmlClass, publicNS); }), kStackOverflow);
  EXPECT_EQ(errorId([&] { E4XNode::equalsNode(top, a, b, publicNS); }), kStackOverflow);
  core->setStackLimit(0);
  // Disposal is a loop: every descendant loses its parent and children.
  E4XNode* first = a->childAt(0);
  a->disposeTree();
  // The root keeps its own child entry, but the child has lost its parent and children. Code
  // holding a disposed root must not expect a whole tree below it.
  EXPECT_EQ(a->childAt(0), first);
  EXPECT_EQ(first->parent(), nullptr);
  EXPECT_EQ(first->childCount(), 0u);
  // Null is accepted and does nothing, so callers need no check of their own.
  XMLObject::dispose(nullptr);
  XMLObject::dispose(static_cast<XMLObject*>(atomPtr(xml(b))));
  EXPECT_EQ(b->childAt(0)->childCount(), 0u);
}

TEST_F(E4XTest, XMLSettingsAndConversion) {
  // The four flags share one integer and all start on, giving 15. Turning off ignoreWhitespace
  // leaves 11, so that flag is the bit worth 4.
  EXPECT_EQ(xmlClass->settings(), 15);
  EXPECT_TRUE(xmlClass->ignoreComments() && xmlClass->ignoreProcessingInstructions() &&
              xmlClass->ignoreWhitespace() && xmlClass->prettyPrinting());
  EXPECT_EQ(xmlClass->prettyIndent(), 2);
  xmlClass->setPrettyIndent(-5);
  // A negative indent is stored as given, neither clamped nor refused, so readers of
  // prettyIndent() must cope with it.
  EXPECT_EQ(xmlClass->prettyIndent(), -5);
  xmlClass->setIgnoreWhitespace(false);
  EXPECT_EQ(xmlClass->settings(), 11);
  xmlClass->setIgnoreWhitespace(true);
  EXPECT_EQ(text(xmlClass->name(kXMLTextSet)), "textSet");
  EXPECT_EQ(text(xmlClass->name(kXMLInstructionName)), "processing-instruction");
  EXPECT_TRUE(xmlClass->name(kXMLColonName)->isInterned());

  EXPECT_EQ(errorId([&] { xmlClass->toXML(kNullObjectAtom); }), 1009);
  EXPECT_EQ(errorId([&] { xmlClass->toXML(kUndefinedAtom); }), 1010);
  const Atom one = xml(element("a"));
  EXPECT_EQ(xmlClass->toXML(one), one);
  // A list of exactly one item converts to that item itself, the same atom; with no item or with
  // two there is no single node to choose, hence 1088.
  EXPECT_EQ(xmlClass->toXML(list({one})->asAtom()), one);
  EXPECT_EQ(errorId([&] { xmlClass->toXML(list({})->asAtom()); }), 1088);
  EXPECT_EQ(errorId([&] { xmlClass->toXML(list({one, one})->asAtom()); }), 1088);

  // Calling gives the same object, constructing an equal copy; null,
  // undefined and no argument give an empty text node.
  Atom argv[2] = {xmlClass->asAtom(), one};
  EXPECT_EQ(xmlClass->call(1, argv), one);
  const Atom copy = xmlClass->construct(1, argv);
  ASSERT_NE(copy, one);
  EXPECT_TRUE(E4XNode::equalsNode(top, asXMLObject(copy)->node(), asXMLObject(one)->node(), publicNS));
  for (Atom empty : {kNullObjectAtom, kUndefinedAtom}) {
    // Null and undefined are accepted here although toXML raises 1009 and 1010 for them, so
    // construct must deal with them before converting.
    argv[1] = empty;
    XMLObject* made = asXMLObject(xmlClass->construct(1, argv));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->node()->kindCode(), kE4XText);
    EXPECT_EQ(made->node()->nodeValue()->length(), 0);
  }
  EXPECT_EQ(asXMLObject(xmlClass->call(0, argv))->node()->kindCode(), kE4XText);
}

TEST_F(E4XTest, XMLObjectsAreMadeUnderTheirSamplerPseudoFrame) {
  const std::function<void()> makers[] = {
      [&] { xml(element("a")); },
      [&] { XMLObject::createFromText(xmlClass, core->internLatin1("<a/>"), publicNS); },
  };
  for (const auto& makeOne : makers) {
    // A new profile for each maker, so a sample taken for the first cannot satisfy the check for
    // the second.
    SampleProfile profile(core);
    makeOne();
    EXPECT_TRUE(profile.sampled("XML", true));
  }
}

TEST_F(E4XTest, ConversionKeepsTheOneElementOfParsedNodes) {
  auto wrapper = [&](std::initializer_list<E4XNode*> nodes) {
    ElementE4XNode* w = element("parent");
    for (E4XNode* n : nodes) w->appendChildNode(n);
    return w;
  };
  E4XNode* a = element("a");
  // Whitespace text, comments, processing instructions and CDATA beside the one element are passed
  // over, but other text is not: CDATA "x" next to a still gives a, while text "x" raises 1088.
  // Without an element, a single text is kept, and no children at all give an empty text.
  const struct {
    ElementE4XNode* wrapper;
    const char* kept;  // the kept node's name or value; null: TypeError 1088
  } cases[] = {
      {wrapper({}), ""},
      {wrapper({leaf<TextE4XNode>("hello")}), "hello"},
      {wrapper({leaf<TextE4XNode>(" \n"), a, leaf<TextE4XNode>("\t")}), "a"},
      {wrapper({leaf<CommentE4XNode>("c"), element("a"), leaf<PIE4XNode>("p"), leaf<CDATAE4XNode>("x")}),
       "a"},
      {wrapper({element("a"), element("b")}), nullptr},
      {wrapper({element("a"), leaf<TextE4XNode>("x")}), nullptr},
      {wrapper({leaf<CommentE4XNode>("c"), leaf<CommentE4XNode>("d")}), nullptr},
  };
  for (const auto& c : cases) {
    if (!c.kept) {
      EXPECT_EQ(errorId([&] { xmlClass->selectConvertedNode(c.wrapper); }), 1088);
      continue;
    }
    E4XNode* kept = xmlClass->selectConvertedNode(c.wrapper);
    EXPECT_EQ(text(kept->localName() ? kept->localName() : kept->nodeValue()), c.kept);
    // The chosen node is unlinked from the wrapper, so the result is a root and parent() does not
    // expose the temporary element.
    EXPECT_EQ(kept->parent(), nullptr);
  }
}

TEST_F(E4XTest, QNames) {
  Atom argv[3] = {qnameClass->asAtom(), 0, 0};
  auto construct = [&](int32_t argc, Atom first, Atom second = 0) {
    argv[1] = first;
    argv[2] = second;
    return asQNameObject(qnameClass->construct(argc, argv));
  };
  // With one argument the ns column holds the name, since the columns are simply the first and
  // second argument. A null uri, shown as "<null>", differs from an empty one: "*" alone gives
  // null, a plain "a" gives the empty text.
  const struct {
    const char* what;
    int32_t argc;
    Atom ns, name;
    const char* uri;
    const char* localName;
  } cases[] = {
      {"any name", 1, str("*"), 0, "<null>", "*"},
      {"undefined", 1, kUndefinedAtom, 0, "", ""},
      {"no argument", 0, 0, 0, "", ""},
      {"a name", 1, str("a"), 0, "", "a"},
      {"null namespace", 2, kNullObjectAtom, str("a"), "<null>", "a"},
      {"undefined namespace", 2, kUndefinedAtom, str("a"), "", "a"},
      {"a namespace", 2, ns(nullptr, "urn:u")->asAtom(), str("a"), "urn:u", "a"},
      {"a URI text", 2, str("urn:t"), str("*"), "urn:t", "*"},
  };
  for (const auto& c : cases) {
    QNameObject* q = construct(c.argc, c.ns, c.name);
    ASSERT_NE(q, nullptr) << c.what;
    const Atom uri = q->uri();
    EXPECT_EQ(atomIsString(uri) ? text(static_cast<String*>(atomPtr(uri))) : "<null>", c.uri) << c.what;
    EXPECT_EQ(text(q->localName()), c.localName) << c.what;
  }
  // One QName argument comes back itself, from call and from construct.
  QNameObject* q = construct(2, ns(nullptr, "urn:u")->asAtom(), str("n"));
  argv[1] = q->asAtom();
  EXPECT_EQ(qnameClass->call(1, argv), q->asAtom());
  EXPECT_EQ(qnameClass->construct(1, argv), q->asAtom());
  // A QName as namespace argument gives its URI; as name, its local name.
  QNameObject* r = construct(2, q->asAtom(), q->asAtom());
  EXPECT_EQ(text(static_cast<String*>(atomPtr(r->uri()))), "urn:u");
  EXPECT_EQ(text(r->localName()), "n");

  // Names enumerate "uri", "localName"; values the local name, then the URI.
  EXPECT_EQ(q->nextNameIndex(0), 1);
  EXPECT_EQ(q->nextNameIndex(1), 2);
  EXPECT_EQ(q->nextNameIndex(2), 0);
  EXPECT_EQ(text(static_cast<String*>(atomPtr(q->nextName(1)))), "uri");
  EXPECT_EQ(text(static_cast<String*>(atomPtr(q->nextName(2)))), "localName");
  // An index past the two properties gives the null string instead of raising an error.
  EXPECT_EQ(q->nextName(3), kNullStringAtom);
  EXPECT_EQ(text(static_cast<String*>(atomPtr(q->nextValue(1)))), "n");
  EXPECT_EQ(text(static_cast<String*>(atomPtr(q->nextValue(2)))), "urn:u");

  // A wrapped name record with two namespaces has the empty URI.
  NamespaceSet* set = NamespaceSet::create(gc, 2);
  set->initAt(0, ns(nullptr, "urn:a"));
  set->initAt(1, ns(nullptr, "urn:b"));
  QNameObject* wrapped = hold(QNameObject::create(qnameClass, Multiname(set, core->internLatin1("m"))));
  // One URI cannot stand for two namespaces, so the result is the empty string and not null, which
  // is the answer for a "*" name.
  EXPECT_EQ(wrapped->uri(), core->emptyString()->asAtom());
}

}  // namespace
}  // namespace velmora::test
