// The native half of plumo.text.engine.GroupElement (player class 319): the
// inner node of a text block's content tree, an ordered list of child
// elements whose raw texts follow each other in the block's text, and the
// six edits of that list (replace it, replace a range, group a range,
// ungroup a child group, merge a range of text elements, split one).
//
// Invariants: the list is a Vector.<ContentElement> the group made itself
// (a caller's vector is only read), never holds null or an element twice;
// every check of an edit comes before its first change, so a refused edit
// leaves the tree as it was; an adopted child names the group as its
// groupElement and has the group's block.
#pragma once

#include <cstdint>

#include "binding/text/ContentElementClasses.h"

namespace velmora {

class GroupElementObject final : public ContentElementObject {
 public:
  GroupElementObject(VTable* ivtable, ScriptObject* prototype) : ContentElementObject(ivtable, prototype) {}

  // ---- what the block and the groups read ----
  // The group's block and then every child's, in order.
  void setTextBlock(ScriptObject* block) override;
  // Null without a list; else the children's raw texts (or texts) joined.
  String* rawText() override;
  String* text() override;
  int32_t childOffset(ContentElementObject* child) override;
  bool holdsRotatedElement() override;

  ObjectVectorObject* elements() const { return m_elements; }
  ContentElementObject* childAt(uint32_t index) const;
  uint32_t childCount() const;

  // ---- natives ----
  int32_t elementCount() { return int32_t(childCount()); }
  // RangeError #2006 outside the list.
  ScriptObject* getElementAt(int32_t index);
  // The direct child whose raw text covers the group-relative index;
  // RangeError #2006 below 0, at or past the end, or without a list.
  ScriptObject* getElementAtCharIndex(int32_t charIndex);
  // ArgumentError #2004 for a vector the acceptance test refuses; null
  // drops the list, an empty vector keeps it.
  void setElements(ScriptObject* value);
  // The removed children (null for a group without a list); #2004, #2006.
  ScriptObject* replaceElements(int32_t beginIndex, int32_t endIndex, ScriptObject* newElements);
  // A new group in place of the range, holding it; #2006.
  ScriptObject* groupElements(int32_t beginIndex, int32_t endIndex);
  // The child group's children in its place (an empty one stays); #2004
  // for a child that is no group, #2006.
  void ungroupElements(int32_t groupIndex);
  // The first of the range, holding the range's joined text; #2004 for a
  // child that is no TextElement, #2006.
  ScriptObject* mergeTextElements(int32_t beginIndex, int32_t endIndex);
  // The child, keeping the text from splitIndex on, after a new element of
  // the head; #2004, #2006.
  ScriptObject* splitTextElement(int32_t elementIndex, int32_t splitIndex);

 private:
  // ArgumentError #2004 unless the vector's entries may become children.
  void checkNewChildren(ObjectVectorObject* value);
  // The core of the range edits (the checks of their own done): the range's
  // children taken out (released when detach) and returned in a new vector,
  // newElements adopted in their place, the block's lines invalidated from
  // the change on when invalidate. A group without a list takes begin =
  // end = 0 as setElements.
  ObjectVectorObject* replaceChildren(int32_t begin, int32_t end, ObjectVectorObject* newElements,
                                      bool invalidate, bool detach);
  void adopt(ContentElementObject* child);
  void release(ContentElementObject* child);
  // The block's lines from the one holding the index on become invalid.
  void invalidateFrom(int32_t index);
  ObjectVectorObject* newElementVector(uint32_t length);
};

class GroupElementClass final : public PlayerClassClosure {
 public:
  explicit GroupElementClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
