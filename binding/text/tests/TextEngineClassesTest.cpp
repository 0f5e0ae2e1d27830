// The tab-stop instances made by their class object on a player core, read
// through the bound getters before any constructor stored a value, and the
// rotation-in-chain rule over a small element tree: null answers false, a
// rotated group refuses every new rotation of its members, and a group's
// own code counts when the check starts from it.
#include "binding/text/TabStopClasses.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/text/TextRotationChain.h"

namespace velmora {
namespace {

namespace p = abc::player;

class TextEngineClassesTest : public test::EventTest {};

TEST_F(TextEngineClassesTest, ANewTabStopReadsStartZeroAndANullToken) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::TabStop);
    auto* tab = static_cast<TabStopObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    gc::GCRoot keep(gc, &tab, sizeof tab);
    gc->collect(true);
    EXPECT_EQ(tab->alignmentCode(), kTabAlignStart);
    EXPECT_EQ(top->getPublicProperty(tab->asAtom(), "position"), core->doubleToAtom(0));
    EXPECT_EQ(top->getPublicProperty(tab->asAtom(), "decimalAlignmentToken"), kNullStringAtom);
  });
}

// The two fields the rule reads, as the content elements hold them.
struct Element {
  int32_t rotation = kRotate0;
  const Element* group = nullptr;
  int32_t textRotationCode() const { return rotation; }
  const Element* groupElement() const { return group; }
};

TEST_F(TextEngineClassesTest, RotationInChainLooksAtTheGroupsOutwards) {
  EXPECT_FALSE(hasRotationInChain<Element>(nullptr));
  const Element outer{kRotate180, nullptr};
  const Element inner{kRotate0, &outer};
  const Element text{kRotate90, &inner};
  EXPECT_TRUE(hasRotationInChain(&inner)) << "rotate0 inside rotate180";
  EXPECT_TRUE(hasRotationInChain(&text)) << "the start element's own code counts";
  const Element plainGroup{kRotate0, nullptr};
  const Element member{kRotate270, &plainGroup};
  EXPECT_FALSE(hasRotationInChain(member.groupElement())) << "the setter starts at the group link";
}

TEST_F(TextEngineClassesTest, ARotatedGroupRefusesEveryNewRotationOfItsMembers) {
  run([&] {
    const Element loose{kRotate0, nullptr};
    const Element rotated{kRotate90, nullptr};
    const Element member{kRotate0, &rotated};
    EXPECT_EQ(error([&] { checkTextRotationChange(top, &loose, str("rotate90")); }), "")
        << "an element in no group never fails on the chain rule";
    EXPECT_EQ(error([&] { checkTextRotationChange(top, &member, nullptr); }),
              "TypeError 2007: 2007:textRotation");
    for (const char* value : {"rotate0", "rotate90", "auto", "sideways"})
      EXPECT_EQ(error([&] { checkTextRotationChange(top, &member, str(value)); }),
                "ArgumentError 2004: 2004:")
          << value;
  });
}

}  // namespace
}  // namespace velmora
