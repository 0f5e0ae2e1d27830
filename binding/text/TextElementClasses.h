// The native half of plumo.text.engine.TextElement (player class 320): a
// content element that holds a run of text. Changing the text tells the
// element's block which lines no longer hold what they show.
//
// Invariant: the element's raw text is its text (null at creation); a
// change invalidates from the line holding the first changed index on.
#pragma once

#include <cstdint>

#include "binding/text/ContentElementClasses.h"

namespace velmora {

class TextElementObject final : public ContentElementObject {
 public:
  TextElementObject(VTable* ivtable, ScriptObject* prototype) : ContentElementObject(ivtable, prototype) {}

  String* rawText() override { return m_text; }
  String* text() override { return m_text; }

  // ---- natives ----
  // Null allowed.
  void setText(String* value);
  // RangeError #2006 for an index outside 0 .. length (either order).
  void replaceText(int32_t beginIndex, int32_t endIndex, String* newText);

 private:
  // Stores the text (the base's m_text) and invalidates the block's lines
  // from the one that holds the element's index offset on.
  void store(String* value, int32_t offset);
};

class TextElementClass final : public PlayerClassClosure {
 public:
  explicit TextElementClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
