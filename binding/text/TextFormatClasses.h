// TextFormatObject and TextFormatClass: the native half of
// plumo.text.TextFormat (player class 115). The object carries one text
// format record (textfields' TextFormatRecord, shared with the classic
// layer); every property native reads or writes it. A property is null to
// script exactly while its presence bit is clear.
//
// Invariant: the record is made with the object and kept for its life;
// setters convert their argument before touching the record, so a
// conversion that throws leaves the property as it was.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace text {
class TextFormatRecord;
}

namespace velmora {

class ArrayObject;
class PlayerToplevel;
class String;

class TextFormatObject final : public PlayerScriptObject {
 public:
  TextFormatObject(VTable* ivtable, ScriptObject* prototype);

  text::TextFormatRecord& record() const { return *m_record; }

  // A new TextFormat of the top level, all properties null.
  static TextFormatObject* create(PlayerToplevel* toplevel);
  // The object's record when it is a TextFormat (class 115), else null.
  static text::TextFormatRecord* recordOf(ScriptObject* object);

  // ---- natives: null (undefined) clears a property's bit ----
  String* align();
  // ArgumentError #2008 ("align") for any other name than the four.
  void setAlign(String* value);
  Atom blockIndent();
  void setBlockIndent(Atom value);
  Atom bold();
  void setBold(Atom value);
  Atom bullet();
  void setBullet(Atom value);
  Atom color();
  void setColor(Atom value);
  // "block", "inline", "none"; null for any other stored value.
  String* display();
  // TypeError #2007 ("display") for null; unknown names store 3.
  void setDisplay(String* value);
  String* font();
  void setFont(String* value);
  Atom indent();
  void setIndent(Atom value);
  Atom italic();
  void setItalic(Atom value);
  Atom kerning();
  void setKerning(Atom value);
  Atom leading();
  void setLeading(Atom value);
  Atom leftMargin();
  void setLeftMargin(Atom value);
  Atom letterSpacing();
  void setLetterSpacing(Atom value);
  Atom rightMargin();
  void setRightMargin(Atom value);
  Atom size();
  void setSize(Atom value);
  ArrayObject* tabStops();
  // An empty array empties the stops and leaves the bit as it was.
  void setTabStops(ArrayObject* value);
  String* target();
  void setTarget(String* value);
  Atom underline();
  void setUnderline(Atom value);
  String* url();
  void setUrl(String* value);

 private:
  // The shared forms of the typed properties.
  Atom intProperty(uint32_t bit, int32_t value);
  Atom boolProperty(uint32_t bit, uint8_t value);
  // ToNumber rounded to the nearest integer, halves to even.
  void setRoundedInt(uint32_t bit, int32_t* field, Atom value);
  void setBool(uint32_t bit, uint8_t* field, Atom value);
  String* linkText(uint32_t bit, bool target);
  void setLinkText(uint32_t bit, bool target, String* value);

  text::TextFormatRecord* m_record = nullptr;  // collected, kept by this object
};

class TextFormatClass final : public PlayerClassClosure {
 public:
  explicit TextFormatClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
