// DisplayObjectContainer's child list: each case runs on a fresh tree
// (the stage, a parent P, the container C with children a, b and c, and a
// grandchild g under a) and shows what it threw and C's children after it;
// a refused call leaves them as they were. Then the security filter of the
// accessors and the objects without script object or security context, and
// the objects under a point.
#include <functional>
#include <map>

#include "binding/display/GraphicsClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/loading/AVM1MovieClasses.h"
#include "player/security/SecurityContext.h"

namespace velmora::test {
namespace {

// The nodes nest as stage, p, c, then a, b and cc, with g under a. The third child is called cc
// because c already names the container. x has no parent, so a case can use it either as a new
// child or as a stranger.
struct Tree {
  ContainerObject* p;
  ContainerObject* c;
  DisplayObject* a;
  DisplayObject* b;
  DisplayObject* cc;  // the third child, "c"
  DisplayObject* g;
  DisplayObject* x;  // not in the tree
};

class ContainerTest : public DisplayTest {
 protected:
  // Creation order matters: a, b and cc are made in turn under c, which gives them indexes 0, 1
  // and 2 and the starting order "abc". a is made as a container, since g needs a parent, while b
  // and cc are plain display objects. Each object takes the security context of the code running
  // now, so callers choose it with runAs first.
  Tree tree() {
    Tree t;
    t.p = object(stageNode());
    t.c = object(t.p->coreObject());
    t.a = object(t.c->coreObject());
    t.b = object<DisplayObject>(t.c->coreObject(), p::cls::DisplayObject);
    t.cc = object<DisplayObject>(t.c->coreObject(), p::cls::DisplayObject);
    t.g = object<DisplayObject>(t.a->coreObject(), p::cls::DisplayObject);
    t.x = object<DisplayObject>(nullptr, p::cls::DisplayObject);
    // The whole map is replaced, so nodes of an earlier tree leave no letters behind. The
    // container c has no entry.
    letters = {{t.a->coreObject(), 'a'}, {t.b->coreObject(), 'b'}, {t.cc->coreObject(), 'c'},
               {t.g->coreObject(), 'g'}, {t.x->coreObject(), 'x'}, {t.p->coreObject(), 'P'}};
    return t;
  }
  // Walks the sibling links of the player's nodes rather than asking numChildren or getChildAt, so
  // the result does not depend on the methods under test. A node without a letter adds a zero
  // character, which makes the string longer than the expected one and fails the comparison.
  std::string children(ContainerObject* container) {
    std::string out;
    for (player::SObject* n = container->coreObject()->firstChild(); n; n = n->nextSibling())
      out += letters[n];
    return out;
  }
  // Keyed by node, not by script object, because the walk in children() sees nodes only.
  std::map<player::SObject*, char> letters;
};

TEST_F(ContainerTest, ChildListOperationsCheckEverythingBeforeTheyChangeTheTree) {
  // An empty error means the call must not throw. Otherwise the text holds the error class, its
  // number and the message arguments parted by bars, with unused ones left blank. The order is
  // checked after successful calls too. The index limits differ: with three children addChildAt
  // accepts 3, as the list grows, but setChildIndex stops at 2. Moving a to 2 first closes the gap
  // to "bc", then gives "bca".
  struct Case {
    const char* name;
    std::function<void(Tree&)> op;
    const char* error;
    const char* order;
  } cases[] = {
      {"addChild of itself", [](Tree& t) { t.c->addChild(t.c); }, "ArgumentError 2024: 2024:||", "abc"},
      {"addChild of its parent", [](Tree& t) { t.c->addChild(t.p); }, "ArgumentError 2150: 2150:||", "abc"},
      {"addChild of null", [](Tree& t) { t.c->addChild(nullptr); }, "TypeError 2007: 2007:child||", "abc"},
      {"addChild of a grandchild moves it up", [](Tree& t) { t.c->addChild(t.g); }, "", "abcg"},
      {"addChildAt the count appends", [](Tree& t) { t.c->addChildAt(t.x, 3); }, "", "abcx"},
      {"addChildAt the count + 1", [](Tree& t) { t.c->addChildAt(t.x, 4); }, "RangeError 2006: 2006:||",
       "abc"},
      {"addChildAt 0 never throws 2006", [](Tree& t) { t.c->addChildAt(t.x, 0); }, "", "xabc"},
      {"addChildAt -1", [](Tree& t) { t.c->addChildAt(t.x, -1); }, "RangeError 2006: 2006:||", "abc"},
      {"addChildAt of its parent at 0", [](Tree& t) { t.c->addChildAt(t.p, 0); },
       "ArgumentError 2150: 2150:||", "abc"},
      {"setChildIndex at the count", [](Tree& t) { t.c->setChildIndex(t.a, 3); }, "RangeError 2006: 2006:||",
       "abc"},
      {"setChildIndex at count - 1", [](Tree& t) { t.c->setChildIndex(t.a, 2); }, "", "bca"},
      {"setChildIndex of a grandchild", [](Tree& t) { t.c->setChildIndex(t.g, 0); },
       "ArgumentError 2025: 2025:||", "abc"},
      {"removeChild of a grandchild", [](Tree& t) { t.c->removeChild(t.g); }, "ArgumentError 2025: 2025:||",
       "abc"},
      {"removeChild", [](Tree& t) { t.c->removeChild(t.b); }, "", "ac"},
      {"removeChildAt 1", [](Tree& t) { EXPECT_EQ(t.c->removeChildAt(1), t.b); }, "", "ac"},
      {"removeChildAt the count", [](Tree& t) { t.c->removeChildAt(3); }, "RangeError 2006: 2006:||", "abc"},
      {"getChildIndex", [](Tree& t) { EXPECT_EQ(t.c->getChildIndex(t.cc), 2); }, "", "abc"},
      {"getChildIndex of a grandchild", [](Tree& t) { t.c->getChildIndex(t.g); },
       "ArgumentError 2025: 2025:||", "abc"},
      {"swapChildren of a child with itself", [](Tree& t) { t.c->swapChildren(t.a, t.a); }, "", "abc"},
      {"swapChildren of the ends", [](Tree& t) { t.c->swapChildren(t.a, t.cc); }, "", "cba"},
      {"swapChildren of neighbours", [](Tree& t) { t.c->swapChildren(t.a, t.b); }, "", "bac"},
      {"swapChildren with a stranger", [](Tree& t) { t.c->swapChildren(t.a, t.x); },
       "ArgumentError 2025: 2025:||", "abc"},
      {"swapChildrenAt", [](Tree& t) { t.c->swapChildrenAt(2, 0); }, "", "cba"},
      {"swapChildrenAt out of range", [](Tree& t) { t.c->swapChildrenAt(0, 3); }, "RangeError 2006: 2006:||",
       "abc"},
      {"contains a grandchild and itself, not a stranger",
       [](Tree& t) {
         // Containment reaches any depth below the container and includes the container itself,
         // but does not go upwards: the parent p is not contained.
         EXPECT_TRUE(t.c->contains(t.g));
         EXPECT_TRUE(t.c->contains(t.c));
         EXPECT_FALSE(t.c->contains(t.x));
         EXPECT_FALSE(t.c->contains(t.p));
       },
       "", "abc"},
      {"contains null", [](Tree& t) { t.c->contains(nullptr); }, "TypeError 2007: 2007:child||", "abc"},
      {"numChildren", [](Tree& t) { EXPECT_EQ(t.c->numChildren(), 3); }, "", "abc"},
      {"getChildAt", [](Tree& t) { EXPECT_EQ(t.c->getChildAt(1), t.b); }, "", "abc"},
      {"getChildAt -1", [](Tree& t) { t.c->getChildAt(-1); }, "RangeError 2006: 2006:||", "abc"},
      {"getChildByName with a shared name answers the first in depth order",
       [&](Tree& t) {
         // b sits at index 1 and cc at 2, so b must win for the shared name. An unknown name gives
         // null without an error, unlike a null name.
         t.b->setName(str("twin"));
         t.cc->setName(str("twin"));
         EXPECT_EQ(t.c->getChildByName(str("twin")), t.b);
         EXPECT_EQ(t.c->getChildByName(str("none")), nullptr);
       },
       "", "abc"},
      {"getChildByName of null", [](Tree& t) { t.c->getChildByName(nullptr); }, "TypeError 2007: 2007:name||",
       "abc"},
  };
  // One context serves both as maker of the trees and as caller, so no case meets a security
  // refusal and the errors shown come from the list checks alone.
  player::SecurityContext* context = security().remote(0);
  for (const Case& c : cases) {
    inCore([&] {
      auto code = runAs(context);
      // A new tree for each case, since many operations reorder or remove children and the next
      // case counts on "abc".
      Tree t = tree();
      EXPECT_EQ(error([&] { c.op(t); }), c.error) << c.name;
      EXPECT_EQ(children(t.c), c.order) << c.name;
    });
  }
}

TEST_F(ContainerTest, AccessorsFilterChildrenOfOtherSecurityDomains) {
  player::SecurityContext* own = security().remote(0);
  player::SecurityContext* other = security().remote(1);
  inCore([&] {
    // Declared outside the block so that the tree outlives the runAs guard under which it is
    // built.
    Tree t;
    {
      auto code = runAs(own);
      t = tree();
    }
    DisplayObject* foreign;
    {
      // The guard makes this child belong to the other domain. It follows a, b and cc, so its
      // index is 3.
      auto code = runAs(other);
      foreign = object<DisplayObject>(t.c->coreObject(), p::cls::DisplayObject);
      foreign->setName(str("foreign"));
    }
    // A child without a script object, and one made when no code ran.
    player::SObject* bare = node();
    // Depth 1000 places the bare node behind the four children so far, at index 4. The next object
    // follows it at index 5.
    list->insertChildAt(t.c->coreObject(), bare, 1000, false);
    DisplayObject* contextless = object<DisplayObject>(t.c->coreObject(), p::cls::DisplayObject);

    // Must come after the contextless child is made: with this guard active that child would have
    // received a context. From here on the caller is the owner of the tree.
    auto code = runAs(own);
    const std::string refusal =
        "SecurityError 2193: 2193:getChildAt|" + std::string(own->urlText()) + "|" + other->urlText();
    // The refusal names the method called, then the caller's URL, then the child's.
    EXPECT_EQ(error([&] { t.c->getChildAt(3); }), refusal);
    EXPECT_EQ(
        error([&] { t.c->getChildByName(str("foreign")); }),
        "SecurityError 2193: 2193:getChildByName|" + std::string(own->urlText()) + "|" + other->urlText());
    // The refusal comes before the removal, so the foreign child keeps index 3 and the indexes
    // used below still hold.
    EXPECT_EQ(
        error([&] { t.c->removeChildAt(3); }),
        "SecurityError 2193: 2193:removeChildAt|" + std::string(own->urlText()) + "|" + other->urlText());
    // Children without a script object or a context are answered with null, not with an error.
    // removeChildAt also leaves them in place, which is why index 5 still means the contextless
    // child after the call on 4.
    EXPECT_EQ(error([&] { EXPECT_EQ(t.c->getChildAt(4), nullptr); }), "");
    EXPECT_EQ(error([&] { EXPECT_EQ(t.c->removeChildAt(4), nullptr); }), "");
    EXPECT_EQ(error([&] { EXPECT_EQ(t.c->getChildAt(5), nullptr); }), "");
    EXPECT_EQ(error([&] { EXPECT_EQ(t.c->removeChildAt(5), nullptr); }), "");
    // Three children of the tree, the foreign one, the bare node and the contextless one make six.
    EXPECT_EQ(t.c->numChildren(), 6) << "the refused and the unanswered children stay";
    EXPECT_EQ(contextless->securityContext(), nullptr);
  });
}

// The objects under a stage point: every object of the container's subtree
// whose shape is hit, in hit order (parents before their children, higher
// depths later), the point truncated to whole pixels; objects of code the
// running code may not reach are left out and reported; a container off
// the list finds nothing; a null point is #2007.
TEST_F(ContainerTest, ObjectsUnderAPointAreTheHitsTheRunningCodeMayReach) {
  player::SecurityContext* own = security().remote(0);
  player::SecurityContext* other = security().remote(1);
  // The shapes' edges are built for the hit test: the list draws 1:1.
  host.raster.edges = &gc->heap()->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  inCore([&] {
    // 0x10000 is 1.0 in 16.16 fixed point, so the stage node itself does not scale.
    stageNode()->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
    // The movie's 2000 twips are 100 pixels at 20 twips each, shown in a view of 100 pixels. The
    // scale is therefore 1, and the points below can be read directly as pixels of the squares.
    list->computeStageMatrix({0, 100 * 20, 0, 100 * 20}, {0, 100, 0, 100}, 0, player::kShowAll);
    auto code = runAs(own);
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    // A square of the side in pixels at the origin of its node.
    auto square = [&](player::SObject* parent, double side) {
      // The square belongs to whichever context is running when the lambda is called, which is how
      // the foreign one is made below.
      ContainerObject* made = object(parent);
      made->coreObject()->setMatrix(identity);
      GraphicsObject* g = pin(createGraphicsFor(made));
      g->beginFill(0xFF0000, 1);
      g->drawRect(0, 0, side, side);
      g->endFill();
      return made;
    };
    ContainerObject* container = object(stageNode());
    container->coreObject()->setMatrix(identity);
    // All squares share the origin, so a point's larger coordinate tells which it hits: small
    // below 10, above below 20, foreign below 30, big below 40. small is a child of big, the
    // others are siblings.
    ContainerObject* big = square(container->coreObject(), 40);
    ContainerObject* small = square(big->coreObject(), 10);
    ContainerObject* above = square(container->coreObject(), 20);
    ContainerObject* foreign = nullptr;
    {
      // A nested guard: the calls after this block run as the first context again.
      auto theirs = runAs(other);
      foreign = square(container->coreObject(), 30);
    }
    auto under = [&](double x, double y) {
      std::vector<ScriptObject*> out;
      ScriptObject* point = pin(top->constructWithSignature(top->getClassById(p::cls::Point), x, y));
      ArrayObject* found = container->getObjectsUnderPoint(point);
      for (uint32_t i = 0; i < found->getLength(); ++i)
        out.push_back(static_cast<ScriptObject*>(atomPtr(found->getUintProperty(i))));
      return out;
    };
    auto inaccessible = [&](double x, double y) {
      ScriptObject* point = pin(top->constructWithSignature(top->getClassById(p::cls::Point), x, y));
      return bool(container->areInaccessibleObjectsUnderPoint(point));
    };
    // All four squares cover this point. small comes before above because big's subtree is
    // finished before its next sibling is visited.
    EXPECT_EQ(under(5, 5), (std::vector<ScriptObject*>{big, small, above}));
    EXPECT_TRUE(inaccessible(5, 5)) << "the foreign square lies there too";
    EXPECT_EQ(under(15.9, 5), (std::vector<ScriptObject*>{big, above})) << "15.9 is pixel 15";
    // 35 lies outside the foreign square of 30, so nothing is left out and the inaccessible check
    // below is false.
    EXPECT_EQ(under(35, 35), (std::vector<ScriptObject*>{big}));
    EXPECT_FALSE(inaccessible(35, 35));
    EXPECT_EQ(under(50, 50), (std::vector<ScriptObject*>{}));
    {
      auto theirs = runAs(other);
      // Seen from the other domain the roles swap: big and foreign both cover 25, but now big is
      // the one withheld and reported.
      EXPECT_EQ(under(25, 25), (std::vector<ScriptObject*>{foreign}));
      EXPECT_TRUE(inaccessible(25, 25));
    }
    EXPECT_EQ(error([&] { container->getObjectsUnderPoint(nullptr); }), "TypeError 2007: 2007:point||");
    EXPECT_EQ(error([&] { container->areInaccessibleObjectsUnderPoint(nullptr); }),
              "TypeError 2007: 2007:point||");
    ContainerObject* off = object();
    // The shape would cover the point 5, 5, so the empty result is due to the missing parent and
    // not to a miss.
    square(off->coreObject(), 40);
    ScriptObject* origin = pin(top->constructWithSignature(top->getClassById(p::cls::Point), 5.0, 5.0));
    EXPECT_EQ(off->getObjectsUnderPoint(origin)->getLength(), 0u) << "off the list";
  });
}

// A classic movie that already sits in a tree cannot be moved by code of a
// version 10 movie (#2180, before the index and ancestor checks); one on no
// list can be added.
TEST_F(ContainerTest, AClassicMovieInATreeStaysWhereItIs) {
  inCore([&] {
    auto code = runAs(security().remote(0));
    Tree t = tree();
    // Placed under p, beside c, so both calls below would be moves from one parent to another.
    auto* placed = object<AVM1MovieObject>(t.p->coreObject(), p::cls::AVM1Movie);
    EXPECT_EQ(error([&] { t.c->addChild(placed); }), "ArgumentError 2180: 2180:||");
    // Index 9 is beyond the count of 3 and would give #2006 by itself; getting #2180 shows which
    // check runs first.
    EXPECT_EQ(error([&] { t.c->addChildAt(placed, 9); }), "ArgumentError 2180: 2180:||");
    EXPECT_EQ(children(t.c), "abc");
    auto* loose = object<AVM1MovieObject>(nullptr, p::cls::AVM1Movie);
    EXPECT_EQ(error([&] { t.c->addChild(loose); }), "");
    EXPECT_EQ(loose->coreObject()->parent(), t.c->coreObject());
  });
}

TEST_F(ContainerTest, AnUnboundContainerAnswersAsAnEmptyOne) {
  inCore([&] {
    ClassClosure* cls = top->getClassById(p::cls::DisplayObjectContainer);
    // Created straight from the class instead of through the fixture's object(), so the script
    // object has no node of the display list behind it.
    auto* unbound =
        pin(static_cast<ContainerObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    DisplayObject* child = object<DisplayObject>(nullptr, p::cls::DisplayObject);
    EXPECT_EQ(unbound->numChildren(), 0);
    // addChild hands the child back as if it had worked, but nothing is linked: contains stays
    // false, removeChild does not find the child, and its node still has no parent at the end.
    EXPECT_EQ(error([&] { EXPECT_EQ(unbound->addChild(child), child); }), "");
    EXPECT_EQ(error([&] { EXPECT_FALSE(unbound->contains(child)); }), "");
    EXPECT_EQ(error([&] { unbound->removeChild(child); }), "ArgumentError 2025: 2025:||");
    EXPECT_EQ(child->coreObject()->parent(), nullptr);
  });
}

}  // namespace
}  // namespace velmora::test
