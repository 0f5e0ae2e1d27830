// The style sheet attached to a text field: StyleSheetImpl, one lookup from
// a selector text to a style (a TextFormatRecord, whose display value is
// the style's display), and ClassicStyleSheetImpl, the sheet of a classic
// StyleSheet object, which reads its rules from the object's "_styles".
//
// Invariant: a style answered by lookup stays alive while the sheet's
// script object holds it; the field applies it at once and keeps no
// pointer to it.
#pragma once

#include "classic/values/ScriptAtom.h"
#include "gc/collector/GCObject.h"

namespace classic {
class ClassicPlayerServices;
class ScriptObject;
}  // namespace classic

namespace text {

class TextFormatRecord;

class StyleSheetImpl : public gc::GCFinalizedTracedObject {
 public:
  // The style of the selector (as given: the field lower-cases tag and
  // class selectors itself), or null.
  virtual const TextFormatRecord* lookup(const char* selector) = 0;
};

class ClassicStyleSheetImpl final : public StyleSheetImpl {
 public:
  // The classic object kinds of StyleSheet and TextFormat objects.
  static constexpr uint8_t kStyleSheetKind = 23;
  static constexpr uint8_t kTextFormatKind = 18;

  // Holds a counted reference to the script object.
  ClassicStyleSheetImpl(classic::ClassicPlayerServices& player, classic::ScriptObject* sheet);
  static ClassicStyleSheetImpl* create(classic::ClassicPlayerServices& player, classic::ScriptObject* sheet);
  ~ClassicStyleSheetImpl() override;

  // The TextFormat object named by the selector in the sheet's "_styles",
  // when the sheet is a StyleSheet object and "_styles" an object.
  const TextFormatRecord* lookup(const char* selector) override;
  // The StyleSheet object the field's rules come from.
  classic::ScriptObject* sheetObject() const;

 private:
  classic::ScriptAtom m_sheet;
};

}  // namespace text
