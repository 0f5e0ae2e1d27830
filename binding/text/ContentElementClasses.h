// The native halves of plumo.text.engine.ContentElement (player class 193)
// and GraphicElement (318): the links every element of a text block's
// content tree has (its block, its group, its format, its event mirror),
// the three operations by which the block and the groups read an element,
// and the graphic element's holder sprite that a text line shows.
//
// Invariants: every object reference is counted; an element that is a
// block's content has no group; a failing setter changes nothing; a
// graphic element occupies one index of its block's text (U+FDEF).
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ElementFormatObject;
class ObjectVectorObject;
class PlayerToplevel;
class String;

// What a text block answers its content elements: the lines that hold a
// range of its text become invalid (from the line before them on). The
// text block's native object implements it.
class ContentElementBlock {
 public:
  virtual void invalidateRange(int32_t begin, int32_t length) = 0;

 protected:
  ~ContentElementBlock() = default;
};

// The character a graphic element contributes to the block's text.
inline constexpr char16_t kGraphicElementCharacter = 0xFDEF;

class ContentElementObject : public PlayerScriptObject {
 public:
  ContentElementObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~ContentElementObject() override;

  // ---- what the block and the groups read ----
  virtual void setTextBlock(ScriptObject* block);
  virtual String* rawText() { return nullptr; }
  virtual String* text() { return nullptr; }
  // The raw-text characters of the children that stand before child
  // (a group's answer); -1 when child is not one of them.
  virtual int32_t childOffset(ContentElementObject* child);
  // Whether an element below this one, not a group, is rotated (a group's
  // answer: it refuses a rotation of its own then).
  virtual bool holdsRotatedElement() { return false; }

  int32_t textRotationCode() const { return m_textRotation; }
  ContentElementObject* groupElement() const { return m_groupElement; }
  // The group that adopts the element, or null when it releases it.
  void setGroupElement(ContentElementObject* group);

  // ---- natives ----
  ScriptObject* textBlock() { return m_textBlock; }
  int32_t textBlockBeginIndex();
  ScriptObject* elementFormat();
  // Null allowed; a format stored is locked.
  void setElementFormat(ScriptObject* value);
  ScriptObject* eventMirror() { return m_eventMirror; }
  void setEventMirror(ScriptObject* value);
  ScriptObject* groupElementObject() { return m_groupElement; }
  String* rawTextNative() { return rawText(); }
  String* textNative() { return text(); }
  String* textRotation();
  // TypeError #2007 for null; ArgumentError #2004 when a group above (or,
  // for a group, an element below) is rotated; #2008 for "auto" and any
  // other word but the four rotations.
  void setTextRotation(String* value);

 protected:
  // The lines holding length indexes from the element's first, when the
  // element is in a block.
  void invalidate(int32_t length);
  // The lines holding the raw text, when there is any.
  void invalidateRawText();

  // The subclasses' fields live in this base: the declaration gives every
  // content element a slot (userData) right after this type's fields, so
  // a field of a subclass's own would lie over it.
  String* m_text = nullptr;                  // TextElement's, counted
  ScriptObject* m_graphic = nullptr;         // GraphicElement's, counted
  ScriptObject* m_holder = nullptr;          // GraphicElement's, counted, a Sprite
  double m_elementHeight = 0;                // GraphicElement's
  double m_elementWidth = 0;                 // GraphicElement's
  ObjectVectorObject* m_elements = nullptr;  // GroupElement's, counted

 private:
  ScriptObject* m_textBlock = nullptr;             // counted
  ElementFormatObject* m_elementFormat = nullptr;  // counted
  ScriptObject* m_eventMirror = nullptr;           // counted
  ContentElementObject* m_groupElement = nullptr;  // counted
  int32_t m_textRotation = 0;
};

class GraphicElementObject final : public ContentElementObject {
 public:
  GraphicElementObject(VTable* ivtable, ScriptObject* prototype) : ContentElementObject(ivtable, prototype) {}

  String* rawText() override;
  String* text() override;

  // ---- the text line's services ----
  ScriptObject* getHolder() { return m_holder; }
  // x and y in 1/2048 pixel; the rotation is the line's code plus the
  // element's.
  void placeHolder(int32_t x, int32_t y, int32_t lineRotation, double alpha);
  // A new sprite placed like the holder, the graphic moved into it.
  ScriptObject* copyHolder();

  // ---- natives ----
  ScriptObject* graphic() { return m_graphic; }
  // Null allowed; the earlier graphic leaves the holder, the new one joins.
  void setGraphic(ScriptObject* value);
  double elementWidth() { return m_elementWidth; }
  void setElementWidth(double value);
  double elementHeight() { return m_elementHeight; }
  void setElementHeight(double value);

 private:
  friend class GraphicElementClass;
};

class ContentElementClass final : public PlayerClassClosure {
 public:
  explicit ContentElementClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class GraphicElementClass final : public PlayerClassClosure {
 public:
  explicit GraphicElementClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // The element with a new holder sprite.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
