// Group elements through their bound natives: the element queries, the
// acceptance test of new children, the six edits, and a table of refused
// calls, each leaving the tree's printed structure (raw texts, groups in
// brackets, a child whose group link is not its group marked "!") as it
// was.
#include "binding/text/GroupElementClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/text/TextElementClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Drives group elements by calling their methods by name and checks both what the calls return and
// what they leave behind. The helpers build on one another: text() and group() go through make(),
// and group() hands its children over through list() and setElements, so the starting trees are
// themselves built by the code under test. structure() reads the native fields, not the script
// getters, which makes a stale parent link visible in the string. The steps of a test share their
// elements, so an edit starts from the tree the step before it left.
class GroupElementTest : public test::TextClassesTest {
 protected:
  // Goes through the class's construct path with no arguments. The callers cast the result to a
  // native type without a check, so id has to name a class whose instances are of that type.
  ScriptObject* make(uint32_t id) { return pin(top->constructWithSignature(top->getClassById(id))); }
  // Sets the text through the native setter. An empty string gives an element with an empty text,
  // which is not the same state as a new element, whose text is null.
  TextElementObject* text(const char* units) {
    auto* made = static_cast<TextElementObject*>(make(p::cls::TextElement));
    made->setText(core->newStringFromUtf8Z(units));
    return made;
  }
  // The vector is created at its full length and filled by index. A nullptr in the braces is
  // stored as the null object atom, which is how a test offers a null entry; empty braces give a
  // vector of length 0.
  ObjectVectorObject* list(std::initializer_list<ScriptObject*> elements) {
    auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    ObjectVectorObject* made =
        pin(vectors->newVector(top->getClassById(p::cls::ContentElement), uint32_t(elements.size())));
    uint32_t i = 0;
    for (ScriptObject* e : elements) made->storeElement(i++, e ? e->asAtom() : kNullObjectAtom);
    return made;
  }
  GroupElementObject* group(std::initializer_list<ScriptObject*> elements = {}) {
    auto* made = static_cast<GroupElementObject*>(make(p::cls::GroupElement));
    // With no elements setElements is not called, so the group has no list at all and structure()
    // prints "null" for it instead of "[]".
    if (elements.size() > 0) call(made, "setElements", list(elements));
    return made;
  }
  template <class... Args>
  Atom call(ScriptObject* object, const char* name, Args... args) {
    return top->callMethodWithSignature(object->asAtom(), name, args...);
  }
  // Recurses into nested groups and follows each child pointer without a test, so the tree must
  // hold no null child and no cycle.
  static std::string structure(GroupElementObject* g) {
    if (!g->elements()) return "null";
    std::string out = "[";
    for (uint32_t i = 0; i < g->childCount(); ++i) {
      ContentElementObject* child = g->childAt(i);
      if (i) out += " ";
      // The link is compared with the group being printed, not with the root. A child that is
      // still in the vector of a group it has left therefore prints as !'a'.
      if (child->groupElement() != g) out += "!";
      if (auto* inner = dynamic_cast<GroupElementObject*>(child)) {
        out += structure(inner);
      } else {
        String* raw = child->rawText();
        std::string units;
        // Units are cut to one char, so the texts used here have to be plain ASCII. A null text
        // and an empty one both print as ''.
        for (int32_t k = 0; raw && k < raw->length(); ++k) units.push_back(char(raw->unitAt(k)));
        out += "'" + units + "'";
      }
    }
    return out + "]";
  }
};

TEST_F(GroupElementTest, TheElementQueries) {
  run([&] {
    GroupElementObject* empty = group();
    EXPECT_EQ(show(get(empty, "elementCount")), "0");
    // With no children, index 0 is already one past the end.
    EXPECT_EQ(error([&] { call(empty, "getElementAt", 0); }), "RangeError 2006: 2006:||");
    EXPECT_EQ(get(empty, "rawText"), kNullStringAtom);

    TextElementObject* ab = text("ab");
    // The empty child makes element index and character index differ: "ab" covers characters 0 and
    // 1, this one covers none, and "cde" covers 2 to 4.
    TextElementObject* none = text("");
    TextElementObject* cde = text("cde");
    GroupElementObject* g = group({ab, none, cde});
    EXPECT_EQ(show(get(g, "elementCount")), "3");
    EXPECT_EQ(show(get(g, "rawText")), "abcde");
    EXPECT_EQ(call(g, "getElementAt", 2), cde->asAtom());
    EXPECT_EQ(error([&] { call(g, "getElementAt", 3); }), "RangeError 2006: 2006:||");
    EXPECT_EQ(error([&] { call(g, "getElementAt", -1); }), "RangeError 2006: 2006:||");
    EXPECT_EQ(call(g, "getElementAtCharIndex", 1), ab->asAtom());
    EXPECT_EQ(call(g, "getElementAtCharIndex", 2), cde->asAtom()) << "the empty child is never the answer";
    // The texts hold 2 + 0 + 3 = 5 characters, so 5 is the first index past the end.
    for (int32_t index : {5, -1})
      EXPECT_EQ(error([&] { call(g, "getElementAtCharIndex", index); }), "RangeError 2006: 2006:||") << index;
    EXPECT_EQ(get(cde, "groupElement"), g->asAtom());
    // The offset is the length of the texts before the child: 2 for "ab" plus 0 for the empty one.
    EXPECT_EQ(g->childOffset(cde), 2);

    // The elements' native fields and the declared userData slot are apart:
    // a new element has no text and no list, and userData writes neither.
    EXPECT_EQ(get(make(p::cls::TextElement), "rawText"), kNullStringAtom);
    set(cde, "userData", string("u"));
    set(g, "userData", string("v"));
    EXPECT_EQ(show(get(g, "rawText")), "abcde");
    EXPECT_EQ(show(get(g, "elementCount")), "3");
    EXPECT_EQ(show(get(cde, "userData")), "u");
  });
}

TEST_F(GroupElementTest, RefusedCallsLeaveTheTreeAsItWas) {
  run([&] {
    TextElementObject* a = text("a");
    TextElementObject* b = text("b");
    GroupElementObject* inner = group({text("x")});
    GroupElementObject* g = group({a, b, inner});
    const std::string before = structure(g);
    // The loop below compares only with this string, so it is checked against a literal first; a
    // tree that was built wrongly would otherwise match itself.
    ASSERT_EQ(before, "['a' 'b' ['x']]");
    TextElementObject* free = text("f");
    GroupElementObject* other = group({text("o")});
    // The calls capture the test's locals by reference and run later, inside the loop, so the
    // table must not outlive this body.
    struct Refusal {
      const char* what;
      std::function<void()> call;
      const char* error;
    };
    // The rows divide by code: 2006 for an index or range that does not fit, 2004 for an element
    // that may not be used there. The group has three children, two texts and a group at index 2,
    // so 3 is the first index past the end and merging 0 to 3 meets the group.
    const Refusal refusals[] = {
        {"a null entry",
         [&] {
           // A usable element stands before the null, so looking at the first entry is not enough
           // to refuse the list.
           call(g, "setElements", list({free, nullptr}));
         },
         "ArgumentError 2004: 2004:||"},
        {"a child of the same group", [&] { call(g, "setElements", list({a})); },
         "ArgumentError 2004: 2004:||"},
        {"an element twice",
         [&] {
           // The element would be accepted once; it is the repetition within one vector that is
           // refused.
           call(g, "setElements", list({free, free}));
         },
         "ArgumentError 2004: 2004:||"},
        {"the group itself", [&] { call(g, "setElements", list({g})); }, "ArgumentError 2004: 2004:||"},
        {"a child of another group", [&] { call(g, "replaceElements", 0, 0, list({other->childAt(0)})); },
         "ArgumentError 2004: 2004:||"},
        {"a range past the end", [&] { call(g, "replaceElements", 2, 4, list({free})); },
         "RangeError 2006: 2006:||"},
        {"begin greater than end", [&] { call(g, "replaceElements", 2, 1, list({free})); },
         "RangeError 2006: 2006:||"},
        {"grouping at the end", [&] { call(g, "groupElements", 3, 3); }, "RangeError 2006: 2006:||"},
        {"grouping backwards", [&] { call(g, "groupElements", 2, 1); }, "RangeError 2006: 2006:||"},
        {"ungrouping a text", [&] { call(g, "ungroupElements", 0); }, "ArgumentError 2004: 2004:||"},
        {"ungrouping past the end", [&] { call(g, "ungroupElements", 3); }, "RangeError 2006: 2006:||"},
        {"merging a group", [&] { call(g, "mergeTextElements", 0, 3); }, "ArgumentError 2004: 2004:||"},
        {"merging nothing", [&] { call(g, "mergeTextElements", 1, 1); }, "RangeError 2006: 2006:||"},
        {"splitting a group", [&] { call(g, "splitTextElement", 2, 0); }, "ArgumentError 2004: 2004:||"},
        {"splitting at the end", [&] { call(g, "splitTextElement", 0, 1); }, "RangeError 2006: 2006:||"},
    };
    // All rows run on the same tree, so a call that did change it would fail its own row and the
    // rows after it.
    for (const Refusal& r : refusals) {
      EXPECT_EQ(error(r.call), r.error) << r.what;
      EXPECT_EQ(structure(g), before) << r.what;
    }
    // A rotated element below a rotated group is refused before the change.
    set(g, "textRotation", string("rotate90"));
    // Apart from its rotation this is an ordinary new text, so the refusal comes from the two
    // rotations together.
    TextElementObject* turned = text("t");
    set(turned, "textRotation", string("rotate180"));
    EXPECT_EQ(error([&] { call(g, "replaceElements", 0, 0, list({turned})); }),
              "ArgumentError 2004: 2004:||");
    // The printed structure carries no rotation, so the string from before still serves although
    // the group has been rotated since.
    EXPECT_EQ(structure(g), before);
    // An empty vector keeps the children.
    call(g, "setElements", list({}));
    EXPECT_EQ(structure(g), before);
  });
}

TEST_F(GroupElementTest, TheEdits) {
  run([&] {
    TextElementObject* a = text("a");
    TextElementObject* b = text("b");
    TextElementObject* c = text("c");
    GroupElementObject* g = group({a, b, c});

    // groupElements(0, 2): a new group of the first two, then the third.
    Atom made = call(g, "groupElements", 0, 2);
    // The new group takes the place of its range, so "c" moves from index 2 to index 1.
    EXPECT_EQ(structure(g), "[['a' 'b'] 'c']");
    auto* wrapped = static_cast<GroupElementObject*>(atomPtr(made));
    EXPECT_EQ(wrapped->groupElement(), g);
    // The link names the nearest group, so it has moved from g to the new one.
    EXPECT_EQ(a->groupElement(), wrapped);

    // ungroupElements puts them back; an empty child group stays.
    call(g, "ungroupElements", 0);
    EXPECT_EQ(structure(g), "['a' 'b' 'c']");
    EXPECT_EQ(wrapped->groupElement(), nullptr);
    // The marks appear because both texts link to g again while the dissolved group's vector still
    // lists them.
    EXPECT_EQ(structure(wrapped), "[!'a' !'b']") << "the dissolved group keeps its vector";
    GroupElementObject* hollow = group();
    // A range that begins and ends at the child count is an insertion at the end. groupElements
    // refuses the same pair of positions.
    call(g, "replaceElements", 3, 3, list({hollow}));
    call(g, "ungroupElements", 3);
    EXPECT_EQ(structure(g), "['a' 'b' 'c' null]");
    // The end of the range is exclusive, so 3 to 4 is the one child at index 3; with an empty
    // vector the call is a plain removal and returns what it took out.
    Atom removed = call(g, "replaceElements", 3, 4, list({}));
    EXPECT_EQ(show(get(static_cast<ScriptObject*>(atomPtr(removed)), "length")), "1");
    EXPECT_EQ(hollow->groupElement(), nullptr);

    // replaceElements(1, 1, v): v's elements before the second child, an empty result.
    TextElementObject* x = text("x");
    removed = call(g, "replaceElements", 1, 1, list({x}));
    EXPECT_EQ(structure(g), "['a' 'x' 'b' 'c']");
    // An empty range in a group that has a list gives an empty vector, not null.
    EXPECT_EQ(show(get(static_cast<ScriptObject*>(atomPtr(removed)), "length")), "0");

    // mergeTextElements(0, 3) over "a", "x", "b": the first holds "axb".
    Atom merged = call(g, "mergeTextElements", 0, 3);
    EXPECT_EQ(merged, a->asAtom());
    EXPECT_EQ(structure(g), "['axb' 'c']");
    // The texts merged into the first one leave the group, so their parent link is cleared.
    EXPECT_EQ(x->groupElement(), nullptr);

    // splitTextElement(0, 2) of "hello": a new "he" before the split "llo".
    set(a, "text", string("hello"));
    ScriptObject* format = make(p::cls::ElementFormat);
    set(a, "elementFormat", format->asAtom());
    // Position 5 is the length of "hello" and would leave an empty tail. The split that follows
    // also shows that the refused call left the text whole.
    EXPECT_EQ(error([&] { call(g, "splitTextElement", 0, 5); }), "RangeError 2006: 2006:||");
    Atom tail = call(g, "splitTextElement", 0, 2);
    // The existing element keeps the tail and is the one returned; the new head is inserted at its
    // old index.
    EXPECT_EQ(tail, a->asAtom());
    EXPECT_EQ(structure(g), "['he' 'llo' 'c']");
    EXPECT_EQ(g->childAt(0)->elementFormat(), format) << "the head takes the format";

    // A group without a list: replaceElements(0, 0, v) is setElements(v).
    GroupElementObject* fresh = group();
    // There was no list to take elements from, so the result is null here.
    EXPECT_EQ(call(fresh, "replaceElements", 0, 0, list({text("n")})), kNullObjectAtom);
    EXPECT_EQ(structure(fresh), "['n']");
    GroupElementObject* unlisted = group();
    // Without a list the range 0 to 0 is accepted above, but an end of 1 is already past the end.
    EXPECT_EQ(error([&] { call(unlisted, "replaceElements", 0, 1, list({text("m")})); }),
              "RangeError 2006: 2006:||");
  });
}

}  // namespace
}  // namespace velmora
