// StyleSheetObject and StyleSheetClass: the native half of
// plumo.text.StyleSheet (player class 352), and StyleSheetObjectImpl, the
// adapter a text field's engine looks its styles up through. The compiled
// half keeps the style objects; the natives parse CSS text, colours and
// font lists (textfields/CssReader.h), keep the map of lower-case style names to
// TextFormat objects and ask the fields that use the sheet to read their
// HTML again.
//
// Invariant: a lookup from the engine never lets a script error into it:
// the error is reported as uncaught and the style is absent.
#pragma once

#include <cstdint>

#include "binding/events/EventDispatcherClasses.h"
#include "textfields/StyleSheet.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class StyleSheetObject final : public EventDispatcherObject {
 public:
  StyleSheetObject(VTable* ivtable, ScriptObject* prototype) : EventDispatcherObject(ivtable, prototype) {}
  ~StyleSheetObject() override;

  // ---- natives ----
  // The styles object, or null.
  Atom styles();
  // ArgumentError #2005 ("0", "Object") for anything but an object.
  void setStyles(Atom value);
  // Every text field whose engine uses this sheet parses its HTML again.
  void update();
  // An object of style objects keyed by lower-case selector; null for a
  // null text or a syntax error.
  Atom parseCSSInternal(String* cssText);
  String* parseCSSFontFamily(String* fontFamily);
  uint32_t parseColor(String* color);

  // The TextFormat record of the style named (lower-cased first); null
  // without one, and after reporting an entry that is no TextFormat.
  const text::TextFormatRecord* getStyleFormat(const char* name);

 private:
  ScriptObject* m_styles = nullptr;  // counted
};

class StyleSheetClass final : public PlayerClassClosure {
 public:
  explicit StyleSheetClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// The sheet a TextField's engine holds: a counted reference to the script
// sheet, asked for each selector.
class StyleSheetObjectImpl final : public text::StyleSheetImpl {
 public:
  explicit StyleSheetObjectImpl(StyleSheetObject* sheet);
  ~StyleSheetObjectImpl() override;

  StyleSheetObject* sheet() const { return m_sheet; }
  void setSheet(StyleSheetObject* sheet);
  const text::TextFormatRecord* lookup(const char* selector) override;

 private:
  StyleSheetObject* m_sheet = nullptr;  // counted
};

}  // namespace velmora
