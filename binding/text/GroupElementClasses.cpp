// The group element natives (see GroupElementClasses.h).
#include "binding/text/GroupElementClasses.h"

#include <string>

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/GroupElementRotation.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextElementClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextRotationChain.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The rotation test reads groups' lists and elements' codes from the
// natives themselves.
struct NativeElementReader final : ContentElementReader {
  // A null answer makes the scan treat the object as a group without elements, so a mismatched
  // native type adds no rotation.
  VectorBaseObject* groupElements(ScriptObject* group) override {
    auto* native = dynamic_cast<GroupElementObject*>(group);
    return native ? native->elements() : nullptr;
  }
  // The unchecked cast relies on the scan's order: it asks for a code only after an entry proved
  // to be an object and no group.
  int32_t textRotationCode(ScriptObject* element) override {
    return static_cast<ContentElementObject*>(element)->textRotationCode();
  }
};

// Counting null as 0 lets a nested group without a list, whose raw text is null, take no room in
// the sums over children.
int32_t lengthOf(const String* text) { return text ? text->length() : 0; }

// Text is not touched when begin equals end, so callers may pass null together with a length of 0.
void appendUnits(std::u16string& units, const String* text, int32_t begin, int32_t end) {
  for (int32_t i = begin; i < end; ++i) units.push_back(char16_t(text->unitAt(i)));
}

// The cast is unchecked: the atom must already be known to hold a content element, as entries of
// the group's own list and vectors past checkNewChildren are.
ContentElementObject* elementOf(Atom atom) { return static_cast<ContentElementObject*>(atomPtr(atom)); }

}  // namespace

uint32_t GroupElementObject::childCount() const { return m_elements ? m_elements->getLength() : 0; }

// Needs an index below childCount(). That bound also rules out a null list, which is dereferenced
// here without a test.
ContentElementObject* GroupElementObject::childAt(uint32_t index) const {
  return elementOf(m_elements->getUintProperty(index));
}

// Child groups run this same override, so one call reaches the whole subtree. Null travels the
// same way and detaches every level.
void GroupElementObject::setTextBlock(ScriptObject* block) {
  ContentElementObject::setTextBlock(block);
  for (uint32_t i = 0; i < childCount(); ++i) childAt(i)->setTextBlock(block);
}

// Without a list the answer is null, but a list whose children have no text gives an empty string.
// Nested groups join their own children first, so the result is the leaves' text in reading order.
String* GroupElementObject::rawText() {
  if (!m_elements) return nullptr;
  std::u16string units;
  for (uint32_t i = 0; i < childCount(); ++i) {
    const String* raw = childAt(i)->rawText();
    appendUnits(units, raw, 0, lengthOf(raw));
  }
  return String::createUtf16(core(), units);
}

String* GroupElementObject::text() {
  if (!m_elements) return nullptr;
  std::u16string units;
  for (uint32_t i = 0; i < childCount(); ++i) {
    const String* shown = childAt(i)->text();
    appendUnits(units, shown, 0, lengthOf(shown));
  }
  return String::createUtf16(core(), units);
}

// Counted in raw text units before the child: with raw texts "abc" and "de" the second child's
// offset is 3. For an element that is no direct child the result is the group's full raw length.
int32_t GroupElementObject::childOffset(ContentElementObject* child) {
  int32_t offset = 0;
  for (uint32_t i = 0; i < childCount(); ++i) {
    ContentElementObject* element = childAt(i);
    if (element == child) return offset;
    offset += lengthOf(element->rawText());
  }
  return offset;
}

// The scan starts with this group on its path, so finding the group again further down counts as
// rotated instead of recursing.
bool GroupElementObject::holdsRotatedElement() {
  NativeElementReader reader;
  return containsRotatedElement(this, m_elements, reader);
}

ObjectVectorObject* GroupElementObject::newElementVector(uint32_t length) {
  PlayerToplevel* top = playerToplevelOf(this);
  auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
  return vectors->newVector(top->getClassById(p::cls::ContentElement), length);
}

// Call this only after the checks, because it overwrites the child's group without looking at the
// old one. For a child group the block is handed on to its descendants too.
void GroupElementObject::adopt(ContentElementObject* child) {
  child->setGroupElement(this);
  if (textBlock()) child->setTextBlock(textBlock());
}

// Clears the block through the child's whole subtree. Whoever needs the child's position in the
// block must read it before this call.
void GroupElementObject::release(ContentElementObject* child) {
  child->setGroupElement(nullptr);
  child->setTextBlock(nullptr);
}

// A negative index stands for no position in a block and is ignored, as is a group without a text
// block.
void GroupElementObject::invalidateFrom(int32_t index) {
  auto* block = dynamic_cast<TextBlockObject*>(textBlock());
  if (!block || index < 0) return;
  block->invalidateLines(block->lineAtIndex(index), nullptr, true);
}

// Changes nothing, so the edits can call it first and throw with the tree untouched. Null and
// empty vectors pass.
void GroupElementObject::checkNewChildren(ObjectVectorObject* value) {
  if (!value || value->getLength() == 0) return;
  PlayerToplevel* top = playerToplevelOf(this);
  const uint32_t count = value->getLength();
  for (uint32_t i = 0; i < count; ++i) {
    const Atom entry = value->getUintProperty(i);
    // The type test has to come before the cast to a content element below, and the object test
    // before atomPtr is compared with this group.
    bool refused = !atomIsObject(entry) || atomPtr(entry) == static_cast<ScriptObject*>(this) ||
                   !(top->isInstanceOfClassId(entry, p::cls::GraphicElement) ||
                     top->isInstanceOfClassId(entry, p::cls::GroupElement) ||
                     top->isInstanceOfClassId(entry, p::cls::TextElement));
    if (!refused) {
      ContentElementObject* element = elementOf(entry);
      auto* block = dynamic_cast<TextBlockObject*>(element->textBlock());
      // An element has one place in one tree: the content root of a block and a child of some
      // group, this one included, are both refused. To move a child, it must first be taken out of
      // its group.
      refused = (block && block->content() == element) || element->groupElement() != nullptr;
      // Compares with the earlier entries, so [A, B, A] is refused at the third one. The cost
      // grows with the square of the vector's length.
      for (uint32_t j = 0; j < i && !refused; ++j) refused = value->getUintProperty(j) == entry;
    }
    if (refused) top->throwArgumentError(kParametersInvalidError);
  }
  // Runs after the loop because the reader casts entries unchecked. A rotated element below is
  // refused only when hasRotationInChain holds for this group as well; a cycle or too deep a
  // nesting counts as rotated in the first half of the test.
  NativeElementReader reader;
  if (containsRotatedElement(this, value, reader) && hasRotationInChain<ContentElementObject>(this))
    top->throwArgumentError(kParametersInvalidError);
}

// The sign is tested before the cast, since a negative index would turn into a large unsigned one.
ScriptObject* GroupElementObject::getElementAt(int32_t index) {
  if (index < 0 || uint32_t(index) >= childCount())
    playerToplevelOf(this)->throwRangeError(kIndexOutOfBoundsError);
  return childAt(uint32_t(index));
}

// Walks the running end of each child. With raw lengths 3, 0 and 2, index 3 is not below 3 after
// the first two children but is below 5, so the third child is returned. A child without text is
// never the answer.
ScriptObject* GroupElementObject::getElementAtCharIndex(int32_t charIndex) {
  if (m_elements && charIndex >= 0) {
    int32_t sum = 0;
    for (uint32_t i = 0; i < childCount(); ++i) {
      sum += lengthOf(childAt(i)->rawText());
      if (charIndex < sum) return childAt(i);
    }
  }
  playerToplevelOf(this)->throwRangeError(kIndexOutOfBoundsError);
  return nullptr;
}

void GroupElementObject::setElements(ScriptObject* value) {
  auto* given = static_cast<ObjectVectorObject*>(value);
  checkNewChildren(given);
  if (!given) {
    gc::releaseRCPointer(&m_elements);
    return;
  }
  const uint32_t count = given->getLength();
  if (count == 0) return;
  // The earlier children are not released: they still name this group.
  ObjectVectorObject* list = newElementVector(count);
  // The entries are copied, so later changes to the caller's vector do not reach the group.
  for (uint32_t i = 0; i < count; ++i) list->storeElement(i, given->getUintProperty(i));
  gc::writeBarrierRC(&m_elements, list);
  // Adoption goes through childAt, so the new list must be stored in m_elements first.
  for (uint32_t i = 0; i < count; ++i) adopt(childAt(i));
  const String* raw = rawText();
  if (textBlock() && lengthOf(raw) > 0) invalidateFrom(textBlockBeginIndex());
}

ObjectVectorObject* GroupElementObject::replaceChildren(int32_t begin, int32_t end,
                                                        ObjectVectorObject* newElements, bool invalidate,
                                                        bool detach) {
  PlayerToplevel* top = playerToplevelOf(this);
  const uint32_t inserted = newElements ? newElements->getLength() : 0;
  if (!m_elements) {
    // Without a list the one valid range is the empty one at 0.
    if (begin != 0 || end != 0) top->throwRangeError(kIndexOutOfBoundsError);
    setElements(newElements);
    return nullptr;
  }
  // An empty range with nothing to insert leaves the list alone and returns null, ahead of the
  // bounds test.
  if (begin == end && inserted == 0) return nullptr;
  const auto length = int32_t(childCount());
  if (begin < 0 || begin > length || end < 0 || end > length) top->throwRangeError(kIndexOutOfBoundsError);
  // An end before the begin removes nothing.
  const int32_t removedCount = std::max(end - begin, 0);
  ObjectVectorObject* removed = newElementVector(uint32_t(removedCount));
  int32_t changeIndex = -1;
  for (int32_t k = 0; k < removedCount; ++k) {
    ContentElementObject* child = childAt(uint32_t(begin + k));
    removed->storeElement(uint32_t(k), child->asAtom());
    // Read before release, which takes the child out of its group and block. The first removed
    // child marks where the block's text starts to differ.
    if (k == 0) changeIndex = child->textBlockBeginIndex();
    if (detach) release(child);
  }
  // Adoption follows the release loop on purpose: when a child group is replaced by its own
  // children, releasing the group clears their block and this step sets it again.
  for (uint32_t i = 0; i < inserted; ++i) adopt(elementOf(newElements->getUintProperty(i)));
  if (removedCount == 0) {
    // A pure insertion has no removed child to take the position from, so it is summed from the
    // children before begin. For a group starting at block index 10 with raw texts "abc" and "de",
    // inserting at 1 gives 13.
    const int32_t groupIndex = textBlockBeginIndex();
    int32_t offset = 0;
    for (int32_t i = 0; i < begin; ++i) offset += lengthOf(childAt(uint32_t(i))->rawText());
    changeIndex = groupIndex < 0 ? -1 : groupIndex + offset;
  }
  // The list is spliced last, because the loops above still read the old children by their old
  // indices. Replacing range 1 to 2 of [A, B, C] by [X, Y] gives [A, X, Y, C].
  m_elements->spliceHelper(uint32_t(begin), inserted, uint32_t(removedCount),
                           newElements ? newElements->asAtom() : kNullObjectAtom, 0);
  if (invalidate && textBlock()) invalidateFrom(changeIndex);
  return removed;
}

ScriptObject* GroupElementObject::replaceElements(int32_t beginIndex, int32_t endIndex,
                                                  ScriptObject* newElements) {
  auto* given = static_cast<ObjectVectorObject*>(newElements);
  // The vector is checked before the range, so when both are bad the ArgumentError is the one
  // raised.
  checkNewChildren(given);
  // A range that ends before it begins is no range of the list.
  if (m_elements && beginIndex > endIndex) playerToplevelOf(this)->throwRangeError(kIndexOutOfBoundsError);
  return replaceChildren(beginIndex, endIndex, given, true, true);
}

ScriptObject* GroupElementObject::groupElements(int32_t beginIndex, int32_t endIndex) {
  PlayerToplevel* top = playerToplevelOf(this);
  const auto length = int32_t(childCount());
  if (!m_elements || beginIndex > endIndex || beginIndex >= length || beginIndex < 0 || endIndex > length ||
      endIndex < 0)
    top->throwRangeError(kIndexOutOfBoundsError);
  ObjectVectorObject* moved = newElementVector(uint32_t(endIndex - beginIndex));
  for (int32_t i = beginIndex; i < endIndex; ++i) {
    ContentElementObject* child = childAt(uint32_t(i));
    // The new group takes these children through setElements, whose check refuses an element that
    // still names a group.
    child->setGroupElement(nullptr);
    moved->storeElement(uint32_t(i - beginIndex), child->asAtom());
  }
  auto* group = static_cast<GroupElementObject*>(
      top->constructWithSignature(top->getClassById(p::cls::GroupElement), moved));
  // A constructor that stores no list leaves the adoption to this call.
  if (!group->elements()) group->setElements(moved);
  ObjectVectorObject* holder = newElementVector(1);
  holder->storeElement(0, group->asAtom());
  // No detach here: the children already belong to the new group, and releasing them would undo
  // that. The joined raw text stays the same, so no line is invalidated.
  replaceChildren(beginIndex, endIndex, holder, false, false);
  return group;
}

void GroupElementObject::ungroupElements(int32_t groupIndex) {
  PlayerToplevel* top = playerToplevelOf(this);
  if (groupIndex < 0 || uint32_t(groupIndex) >= childCount()) top->throwRangeError(kIndexOutOfBoundsError);
  auto* child = dynamic_cast<GroupElementObject*>(childAt(uint32_t(groupIndex)));
  if (!child) top->throwArgumentError(kParametersInvalidError);
  // Returning here keeps the empty group in the list; going on would remove it with nothing to put
  // in its place.
  if (child->childCount() == 0) return;
  // The range covers just the child group: ungrouping index 1 of [A, G, D], where G holds B and C,
  // gives [A, B, C, D]. The raw text does not change, so the lines stay valid.
  replaceChildren(groupIndex, groupIndex + 1, child->elements(), false, true);
}

ScriptObject* GroupElementObject::mergeTextElements(int32_t beginIndex, int32_t endIndex) {
  PlayerToplevel* top = playerToplevelOf(this);
  const auto length = int32_t(childCount());
  // A range of no element has no first element to merge into.
  if (beginIndex < 0 || beginIndex >= length || endIndex < 0 || endIndex > length || endIndex <= beginIndex)
    top->throwRangeError(kIndexOutOfBoundsError);
  std::u16string units;
  // Checks every element and collects its text before the first change, so a child of another type
  // leaves the list whole.
  for (int32_t i = beginIndex; i < endIndex; ++i) {
    auto* element = dynamic_cast<TextElementObject*>(childAt(uint32_t(i)));
    if (!element) top->throwArgumentError(kParametersInvalidError);
    const String* raw = element->rawText();
    appendUnits(units, raw, 0, lengthOf(raw));
  }
  auto* first = static_cast<TextElementObject*>(childAt(uint32_t(beginIndex)));
  // Takes out all but the first. For a range of one element this is an empty edit, and the element
  // just gets its own text again.
  replaceChildren(beginIndex + 1, endIndex, nullptr, false, true);
  first->setText(String::createUtf16(core(), units));
  return first;
}

ScriptObject* GroupElementObject::splitTextElement(int32_t elementIndex, int32_t splitIndex) {
  PlayerToplevel* top = playerToplevelOf(this);
  if (elementIndex < 0 || uint32_t(elementIndex) >= childCount())
    top->throwRangeError(kIndexOutOfBoundsError);
  auto* child = dynamic_cast<TextElementObject*>(childAt(uint32_t(elementIndex)));
  if (!child) top->throwArgumentError(kParametersInvalidError);
  String* raw = child->rawText();
  // The split index must lie below the length, so the child keeps at least one unit; 0 is allowed
  // and gives an empty head.
  if (!raw || splitIndex < 0 || splitIndex >= raw->length()) top->throwRangeError(kIndexOutOfBoundsError);
  std::u16string head;
  appendUnits(head, raw, 0, splitIndex);
  String* headText = String::createUtf16(core(), head);
  ScriptObject* format = child->elementFormat();
  auto* made = static_cast<TextElementObject*>(
      top->constructWithSignature(top->getClassById(p::cls::TextElement), headText, format));
  // A constructor that stores neither leaves them to this call.
  if (!made->rawText()) made->setText(headText);
  if (!made->elementFormat() && format) made->setElementFormat(format);
  // Drops the head from the child now that the new element has it: "Hello" split at 2 leaves "llo"
  // here and "He" in the new element.
  child->replaceText(0, splitIndex, nullptr);
  ObjectVectorObject* holder = newElementVector(1);
  holder->storeElement(0, made->asAtom());
  // An empty range at the child's index inserts the head in front of it, which keeps the joined
  // raw text in its old order.
  replaceChildren(elementIndex, elementIndex, holder, false, true);
  return child;
}

ScriptObject* GroupElementClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<GroupElementObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
