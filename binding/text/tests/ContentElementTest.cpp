// Content and graphic elements through their bound natives: the element's
// first index in its block (free, block content, inside a group), the
// rotation rule over two levels, the format lock and the lines a change
// invalidates (a recording block), and the graphic's holder sprite.
#include "binding/text/ContentElementClasses.h"

#include <gtest/gtest.h>

#include <utility>

#include "binding/display/ContainerClasses.h"
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"

namespace velmora {
namespace {

namespace p = abc::player;

// A text block that records the ranges its elements invalidate.
class RecordingBlock final : public ScriptObject, public ContentElementBlock {
 public:
  using ScriptObject::ScriptObject;
  void invalidateRange(int32_t begin, int32_t length) override {
    // Calls past the eighth are counted but not stored, so an excess shows up in count without
    // writing outside the array.
    if (count < 8) ranges[count] = {begin, length};
    ++count;
  }
  std::pair<int32_t, int32_t> ranges[8] = {};
  int32_t count = 0;
};

// A group whose children's raw texts before any child add up to offset,
// and that may say it holds a rotated element.
class OffsetGroup final : public ContentElementObject {
 public:
  using ContentElementObject::ContentElementObject;
  // The child is ignored and whoever asks gets the same number, so a test sets offset to suit the
  // child it queries next.
  int32_t childOffset(ContentElementObject*) override { return offset; }
  bool holdsRotatedElement() override { return rotatedBelow; }
  int32_t offset = 0;
  bool rotatedBelow = false;
};

// Plain elements, groups and blocks are allocated directly as native types, while graphic elements
// and sprites go through their class's construction.
class ContentElementTest : public test::TextClassesTest {
 protected:
  template <class T>
  T* instanceOf(uint32_t id) {
    ClassClosure* cls = top->getClassById(id);
    // T decides the native type and id only supplies the vtable and prototype. That lets
    // OffsetGroup stand on ContentElement's class and still answer its script properties.
    return pin(
        ScriptObject::createSized<T>(cls->instanceVTable(), cls->instanceVTable(), cls->prototypePtr()));
  }
  ContentElementObject* element() { return instanceOf<ContentElementObject>(p::cls::ContentElement); }
  OffsetGroup* group() { return instanceOf<OffsetGroup>(p::cls::ContentElement); }
  // The block borrows ContentElement's class merely to be allocated. The tests use it through
  // ContentElementBlock and its two recording fields, not through script properties.
  RecordingBlock* block() { return instanceOf<RecordingBlock>(p::cls::ContentElement); }
  GraphicElementObject* graphicElement() {
    return pin(static_cast<GraphicElementObject*>(
        top->constructWithSignature(top->getClassById(p::cls::GraphicElement))));
  }
  ScriptObject* sprite() { return pin(top->constructWithSignature(top->getClassById(p::cls::Sprite))); }
  // Reading the script property instead of calling the native covers the binding as well.
  int32_t beginIndex(ScriptObject* object) { return atomToInt32(get(object, "textBlockBeginIndex")); }
};

TEST_F(ContentElementTest, TheFirstIndexInTheBlock) {
  run([&] {
    ContentElementObject* free = element();
    EXPECT_EQ(beginIndex(free), -1);
    ContentElementObject* content = element();
    content->setTextBlock(block());
    // An element directly in a block, with no group around it, is the whole content and starts at
    // 0.
    EXPECT_EQ(beginIndex(content), 0);

    OffsetGroup* outer = group();
    ContentElementObject* third = element();
    third->setGroupElement(outer);
    outer->offset = 8;  // after children of 3 and 5 raw characters
    EXPECT_EQ(beginIndex(third), -1) << "a group in no block";
    OffsetGroup* inner = group();
    inner->setGroupElement(outer);
    // Each block() call makes a new object, so inner and outer get different ones. The index
    // depends on a group having a block, not on which block it is.
    inner->setTextBlock(block());
    outer->setTextBlock(block());
    // third was given no block of its own; its group's block is enough. outer starts at 0 and its
    // offset adds 8.
    EXPECT_EQ(beginIndex(third), 8);
    third->setGroupElement(inner);
    inner->offset = 2;
    // The offsets add up through both levels: outer is at 0, inner at 0 + 8, and third at 8 + 2 =
    // 10.
    EXPECT_EQ(beginIndex(third), 10) << "the group's own index plus the offset";
    EXPECT_EQ(get(third, "groupElement"), inner->asAtom());
  });
}

TEST_F(ContentElementTest, RotationIsSetOnOneLevelOnly) {
  run([&] {
    OffsetGroup* rotated = group();
    set(rotated, "textRotation", string("rotate90"));
    EXPECT_EQ(rotated->textRotationCode(), 3);
    ContentElementObject* child = element();
    child->setGroupElement(rotated);
    // Even rotate0 is refused, so the rule is about setting a rotation at all below a rotated
    // group, not about the resulting angle.
    for (const char* value : {"rotate0", "rotate270"})
      EXPECT_EQ(error([&] { set(child, "textRotation", string(value)); }), "ArgumentError 2004: 2004:||")
          << value;
    // The same rule seen from above: a group that reports a rotated element below it cannot take a
    // rotation itself.
    OffsetGroup* holding = group();
    holding->rotatedBelow = true;
    EXPECT_EQ(error([&] { set(holding, "textRotation", string("rotate0")); }), "ArgumentError 2004: 2004:||");

    ContentElementObject* free = element();
    // A null value and an unaccepted word are told apart, with error 2007 for the first and 2008
    // for the second.
    EXPECT_EQ(error([&] { set(free, "textRotation", kNullStringAtom); }),
              "TypeError 2007: 2007:textRotation||");
    EXPECT_EQ(error([&] { set(free, "textRotation", string("auto")); }),
              "ArgumentError 2008: 2008:textRotation||")
        << "auto is for formats only";
    // Past 0 the codes count quarter turns backwards, (360 - degrees) / 90: 270 gives 1, 180 gives
    // 2 and 90 gives 3.
    for (const auto& [word, code] :
         {std::pair{"rotate0", 0}, {"rotate270", 1}, {"rotate180", 2}, {"rotate90", 3}}) {
      set(free, "textRotation", string(word));
      EXPECT_EQ(free->textRotationCode(), code);
      EXPECT_EQ(show(get(free, "textRotation")), word);
    }
  });
}

TEST_F(ContentElementTest, FormatsLockAndChangesInvalidateTheElementsLines) {
  auto code = runAs(ownContext);
  run([&] {
    ContentElementObject* plain = element();
    auto* format = pin(static_cast<ElementFormatObject*>(
        top->constructWithSignature(top->getClassById(p::cls::ElementFormat))));
    set(plain, "elementFormat", format->asAtom());
    // Assigning the format is what locks it; nothing else touches it between its construction and
    // this check.
    EXPECT_TRUE(format->isLocked());
    set(plain, "elementFormat", kNullObjectAtom);
    EXPECT_EQ(get(plain, "elementFormat"), kNullObjectAtom);
    // A plain element without text has a null rawText, unlike the graphic element below, whose
    // rawText is one placeholder character while its text is empty.
    EXPECT_EQ(get(plain, "rawText"), kNullStringAtom);

    GraphicElementObject* graphic = graphicElement();
    EXPECT_EQ(show(get(graphic, "text")), "");
    String* raw = atomToString(core, get(graphic, "rawText"));
    const char16_t placeholder = kGraphicElementCharacter;
    EXPECT_TRUE(raw->equals(core->newStringFromUtf16(std::u16string_view(&placeholder, 1))));

    RecordingBlock* lines = block();
    set(graphic, "elementWidth", number(-4));
    EXPECT_EQ(lines->count, 0) << "a free element tells no block";
    // From here on each of the four changes must reach the block exactly once, including setting
    // the format to null.
    graphic->setTextBlock(lines);
    set(graphic, "elementWidth", number(30));
    set(graphic, "elementHeight", number(12));
    set(graphic, "elementFormat", kNullObjectAtom);
    set(graphic, "textRotation", string("rotate180"));
    // ASSERT ends the test on a wrong count, so the loop below never compares default pairs that
    // no call recorded.
    ASSERT_EQ(lines->count, 4);
    // The range is begin 0, as the graphic is the block's content, and length 1, its single
    // placeholder character.
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(lines->ranges[k], std::pair(0, 1)) << k;
    EXPECT_EQ(show(get(graphic, "elementWidth")), "30");
    set(graphic, "graphic", sprite()->asAtom());
    EXPECT_EQ(lines->count, 4) << "the graphic's size comes from the element alone";
  });
}

TEST_F(ContentElementTest, TheHolderShowsTheLatestGraphicPlacedOnTheLine) {
  auto code = runAs(ownContext);
  run([&] {
    GraphicElementObject* element = graphicElement();
    // The holder exists before any graphic is set, and the same object is expected back at the end
    // of the test.
    auto* holder = static_cast<ContainerObject*>(element->getHolder());
    ASSERT_NE(holder, nullptr);
    ScriptObject* first = sprite();
    ScriptObject* second = sprite();
    set(element, "graphic", first->asAtom());
    set(element, "graphic", second->asAtom());
    // Setting the second graphic replaces the first instead of adding to it, and the first is left
    // without a parent.
    EXPECT_EQ(holder->numChildren(), 1);
    EXPECT_EQ(holder->getChildAt(0), second);
    EXPECT_EQ(get(first, "parent"), kNullObjectAtom);

    set(element, "textRotation", string("rotate180"));
    // Positions are in 1/2048 pixel: 3 * 2048 gives x 3 and 1024 gives y 0.5. By the codes tested
    // above, the element's 2 (rotate180) and the line's 1 add up to 3, rotate90, which agrees with
    // the rotation of 90 expected below.
    element->placeHolder(3 * 2048, 2048 / 2, /*lineRotation=*/1, 0.5);
    EXPECT_EQ(show(get(holder, "x")), "3");
    EXPECT_EQ(show(get(holder, "y")), "0.5");
    EXPECT_EQ(show(get(holder, "rotation")), "90");
    EXPECT_EQ(show(get(holder, "alpha")), "0.5");

    auto* copy = static_cast<ContainerObject*>(element->copyHolder());
    // The copy takes over the placement without a placeHolder call of its own.
    EXPECT_EQ(show(get(copy, "x")), "3");
    EXPECT_EQ(show(get(copy, "rotation")), "90");
    EXPECT_EQ(copy->getChildAt(0), second) << "the graphic moves into the copy";
    // A display object has one parent at a time, so moving the graphic into the copy empties the
    // holder.
    EXPECT_EQ(holder->numChildren(), 0);
    // The element keeps its original holder; the copy does not take its place.
    EXPECT_EQ(element->getHolder(), holder);
  });
}

}  // namespace
}  // namespace velmora
