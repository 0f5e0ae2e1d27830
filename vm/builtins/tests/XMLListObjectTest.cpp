// XMLList instances: a new list is empty whatever target it is given and
// counts exactly what it holds; `+` of XML and XMLList values keeps the
// items in order and takes its target from the appends; destroying a list
// returns every count it took.
#include <gtest/gtest.h>

#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/tests/ToplevelFixture.h"

namespace velmora::test {
namespace {

// Checks XMLList objects by their items, their target and the reference counts they take. countOf
// masks an object's count word down to the count itself; tests read it before a list is made and
// compare it afterwards, so nothing else may take or drop a count in between. SetUp makes one list
// class and one stand-alone XML class, whose instances serve as items and targets. Lists made
// through list() are held by the fixture, while the destruction test creates its own so that it
// can delete it.
uint32_t countOf(const void* object) {
  return static_cast<const gc::RCObject*>(object)->countWord() & gc::kRCCountMask;
}

class XMLListObjectTest : public ToplevelTest {
 protected:
  void SetUp() override {
    ToplevelTest::SetUp();
    prepare();
    listClass = makeClass<XMLListClass>(type("XMLList", kBuiltinXMLList, objectT, sizeof(XMLListObject)));
    // XML values here are bare ScriptObjects marked only by the builtin code in their traits. They
    // have no XML content, so tests compare them by atom.
    xmlClass = makeClass(type("XML", kBuiltinXML, objectT, sizeof(ScriptObject)));
  }
  Atom xml() { return instanceOf(xmlClass)->asAtom(); }
  XMLListObject* list(Atom target = kNullObjectAtom, const Multiname* property = nullptr) {
    return hold(XMLListObject::create(listClass, target, property));
  }
  // Reads in index order, so comparing the result checks the order as well as the items.
  static std::vector<Atom> items(const XMLListObject* l) {
    std::vector<Atom> out;
    for (uint32_t i = 0; i < l->length(); ++i) out.push_back(l->itemAt(i));
    return out;
  }
  // Non-interned, so nothing else holds a count of them.
  String* freshName() { return core->newStringFromLatin1("p"); }
  Namespace* freshNamespace() { return core->newNamespace(core->newStringFromLatin1("urn:x")); }

  XMLListClass* listClass = nullptr;
  ClassClosure* xmlClass = nullptr;
};

TEST_F(XMLListObjectTest, NewListIsEmptyAndCountsItsTarget) {
  // One set serves all the cases. Its member's count is compared around each creation to show that
  // a list holding the set adds nothing to it.
  NamespaceSet* set = NamespaceSet::create(gc, 1);
  set->initAt(0, freshNamespace());
  const struct {
    const char* what;
    // When true, a new XML object is made for the case and the target column is ignored.
    bool xmlTarget;
    Atom target;   // when not an XML object
    int property;  // 0 none, 1 one namespace, 2 namespace set
  } cases[] = {
      {"null target, no property", false, kNullObjectAtom, 0},
      {"undefined target, namespace", false, kUndefinedAtom, 1},
      {"XML target, namespace set", true, 0, 2},
      {"XML target, namespace", true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Atom target = c.xmlTarget ? xml() : c.target;
    String* name = freshName();
    Namespace* ns = freshNamespace();
    // Built even for the case without a property, where it is not passed on; that case then checks
    // that the name's count did not move.
    Multiname property = c.property == 2 ? Multiname(set, name, true) : Multiname(ns, name);
    // Nonzero, so that a list that failed to copy it would be noticed: without a property the held
    // value is 0.
    property.setTypeParameter(7);
    // Read after the Multiname is built, so whatever it holds is already included and any later
    // rise comes from the list. Null and undefined are not pointers and have no count to read.
    const uint32_t targetBefore = c.xmlTarget ? countOf(atomPtr(target)) : 0;
    const uint32_t nameBefore = countOf(name), nsBefore = countOf(ns), setMemberBefore = countOf(set->at(0));

    XMLListObject* l = list(target, c.property ? &property : nullptr);
    EXPECT_EQ(l->vtable, listClass->instanceVTable());
    EXPECT_EQ(l->delegate, listClass->prototypePtr());
    EXPECT_EQ(l->length(), 0u);
    EXPECT_EQ(l->children().buffer(), nullptr) << "an empty list has no item buffer";
    EXPECT_FALSE(l->targetStale());
    EXPECT_EQ(l->targetObject(), target);
    if (c.xmlTarget) {
      EXPECT_EQ(countOf(atomPtr(target)), targetBefore + 1);
    }
    const Multiname& held = l->targetProperty();
    // Without a property the list still returns a Multiname, an empty one: no name, no namespace,
    // no flags.
    if (!c.property) {
      EXPECT_EQ(held.name(), nullptr);
      EXPECT_EQ(held.namespaceOrNull(), nullptr);
      EXPECT_EQ(held.flags(), 0u);
      EXPECT_EQ(held.typeParameter(), 0u);
      EXPECT_EQ(countOf(name), nameBefore);
      continue;
    }
    EXPECT_EQ(held.name(), name);
    EXPECT_EQ(held.flags(), property.flags());
    EXPECT_EQ(held.typeParameter(), 7u);
    EXPECT_EQ(countOf(name), nameBefore + 1);
    if (c.property == 2) {
      EXPECT_EQ(held.namespaceSet(), set);
      EXPECT_EQ(countOf(set->at(0)), setMemberBefore) << "a namespace set is not counted";
    } else {
      EXPECT_EQ(held.namespaceOrNull(), ns);
      EXPECT_EQ(countOf(ns), nsBefore + 1);
    }
  }
}

// What the `+` operator builds, by operand kinds.
TEST_F(XMLListObjectTest, PlusAppendsLeftThenRightAndTakesTheTargetFromTheAppends) {
  const Atom a = xml(), b = xml(), c = xml(), x = xml();
  const Atom target = xml();
  Multiname property(freshNamespace(), freshName());
  // The source has a target and a property of its own, so the table can show which operand the
  // result took them from.
  XMLListObject* source = list(target, &property);
  source->appendValue(a);
  source->appendValue(b);
  const Atom sourceAtom = source->asAtom();
  const Multiname none;

  const struct {
    const char* what;
    Atom left, right;
    std::vector<Atom> items;
    Atom target;
    const Multiname* property;
    // The last append decides. Ending with an XML value gives true and keeps the target set before
    // it, if there was one; ending with a list takes that list's target and property and gives
    // false. XML + XMLList therefore starts with x but ends with the source's target, not stale.
    bool stale;
  } cases[] = {
      {"XML + XML", x, c, {x, c}, kNullObjectAtom, &none, true},
      {"XMLList + XML", sourceAtom, c, {a, b, c}, target, &property, true},
      {"XML + XMLList", x, sourceAtom, {x, a, b}, target, &property, false},
      {"XMLList + the same XMLList", sourceAtom, sourceAtom, {a, b, a, b}, target, &property, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // concat returns an atom for a new list, which is held before its contents are checked.
    auto* made = static_cast<XMLListObject*>(atomPtr(listClass->concat(k.left, k.right)));
    hold(made);
    EXPECT_EQ(items(made), k.items);
    EXPECT_EQ(made->targetObject(), k.target);
    EXPECT_EQ(made->targetProperty().name(), k.property->name());
    EXPECT_EQ(made->targetProperty().namespaceOrNull(), k.property->namespaceOrNull());
    EXPECT_EQ(made->targetProperty().flags(), k.property->flags());
    EXPECT_EQ(made->targetStale(), k.stale);
  }
  EXPECT_EQ(items(source), (std::vector<Atom>{a, b})) << "the operands are not changed";
}

TEST_F(XMLListObjectTest, AppendIgnoresValuesThatAreNeitherXmlNorLists) {
  XMLListObject* l = list();
  // The last value is an ordinary object: being an object is not enough, it must be XML or an
  // XMLList.
  for (Atom v :
       {kNullObjectAtom, kUndefinedAtom, str("text"), makeIntAtom(3), instanceOf(objectClass)->asAtom()}) {
    l->appendValue(v);
  }
  EXPECT_EQ(l->length(), 0u);
  // A skipped value leaves the target state alone too, whereas an appended XML value marks it
  // stale.
  EXPECT_FALSE(l->targetStale());
}

// Appending a list to itself doubles it, reading its items while the
// buffer grows.
TEST_F(XMLListObjectTest, ListAppendedToItselfDoubles) {
  XMLListObject* l = list();
  std::vector<Atom> expected;
  for (int i = 0; i < 9; ++i) {
    expected.push_back(xml());
    l->appendValue(expected.back());
  }
  // The append must stop at the length the list had at the start: 9 items become 18, although the
  // list being read grows with each copy.
  l->appendValue(l->asAtom());
  expected.insert(expected.end(), expected.begin(), expected.end());
  EXPECT_EQ(items(l), expected);
}

TEST_F(XMLListObjectTest, DestroyingAListReturnsItsCounts) {
  const Atom item = xml(), target = xml();
  String* name = freshName();
  Namespace* ns = freshNamespace();
  const Multiname property(ns, name);
  // Taken while property is alive and compared while it still is, so its own hold on the name and
  // namespace cancels out.
  const uint32_t before[] = {countOf(atomPtr(item)), countOf(atomPtr(target)), countOf(name), countOf(ns)};
  // Created without list(), since the fixture must not hold an object that the test deletes.
  auto* l = XMLListObject::create(listClass, target, &property);
  l->appendValue(item);
  l->appendValue(item);
  // The same item appended twice is counted once for each place it fills.
  EXPECT_EQ(countOf(atomPtr(item)), before[0] + 2);
  delete l;
  const uint32_t after[] = {countOf(atomPtr(item)), countOf(atomPtr(target)), countOf(name), countOf(ns)};
  // The index printed on failure tells which count is off: 0 item, 1 target, 2 name, 3 namespace.
  for (size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(after[i], before[i]) << i;
}

// The operator reaches the list class of the left operand's top level;
// one whose builtin block has no XMLList class is corrupt.
TEST_F(XMLListObjectTest, PlusOperatorGoesThroughTheTopLevelsListClass) {
  // The fixture's listClass is not what the operator finds: it looks in the top level's builtin
  // block, which has no XMLList class here, so adding two valid XML values raises the error.
  const Raised e = raisedBy([&] { atomAdd(core, xml(), xml()); });
  EXPECT_EQ(e.errorClass, ErrorClass::kVerifyError);
  EXPECT_EQ(e.id, kCorruptByteCode);
}

}  // namespace
}  // namespace velmora::test
