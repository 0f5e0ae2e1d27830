// FontObject and FontClass: the native halves of plumo.text.Font (player
// class 47). A Font names one font that content can use (a font character
// of a movie, a font class a script registered, or a device font) by its
// name, style and type, and the key it is listed under; an object of a
// class bound to a font character fills itself from that character on the
// first read. The class object keeps the registered fonts of its top
// level, one list for "embedded" and one for "embeddedCFF" fonts, one
// entry per key (a later registration replaces the earlier).
//
// Invariant: the four strings are interned and counted; a font character
// is read only within the bytes its tag stored.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/core/RegisteredFontTable.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
struct CharacterDefinition;
class ScriptPlayer;
}  // namespace player

namespace velmora {

class ArrayObject;
class String;

class FontObject final : public PlayerScriptObject {
 public:
  FontObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~FontObject() override;

  // Name, style, key and type from a font character; nothing for a
  // missing character, one that is no font, a DefineFont4 font without
  // font data or another font without layout data.
  void fillFontFromCharacter(player::CharacterDefinition* character);
  String* fontKey() const { return m_fontKey; }
  // The name as filled so far (the getter fills from the class's font).
  String* filledName() const { return m_fontName; }
  void setFontKey(String* key);
  // A device font's name, style "regular" and type "device".
  void fillDeviceFont(String* name);

  // ---- natives: filled from the bound character while null ----
  String* fontName();
  String* fontStyle();
  String* fontType();
  // TypeError #2007 ("string") for null; true for the empty string when
  // the font has a code table.
  AotBool hasGlyphs(String* text);

  // The font character of the object's class, among the top level's movies.
  player::CharacterDefinition* boundCharacter();

 private:
  void fillIfEmpty(String* field);

  String* m_fontKey = nullptr;    // counted
  String* m_fontName = nullptr;   // counted
  String* m_fontType = nullptr;   // counted
  String* m_fontStyle = nullptr;  // counted
};

class FontClass final : public PlayerClassClosure, public RegisteredFontTable {
 public:
  explicit FontClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ~FontClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // ---- natives (statics) ----
  // The running movie's fonts (its tables, then its imports'), then the
  // registered ones, embedded before embeddedCFF, then when asked and the
  // platform does not restrict the running code, the host's device fonts.
  ArrayObject* enumerateFonts(AotBool enumerateDeviceFonts);
  // TypeError #2007 ("font") for null; ArgumentError #1508 ("font") when
  // no movie binds the class to a font.
  void registerFont(ScriptObject* font);

  player::CharacterDefinition* registeredFont(const char* key, bool font4) override;

 private:
  FontObject* newFont();
  void addMovieFonts(ArrayObject* fonts, player::ScriptPlayer* movie, int32_t depth);
  // A "device" Font of style "regular" per family the host lists.
  void addDeviceFonts(ArrayObject* fonts);

  ArrayObject* m_embedded = nullptr;     // counted, registered "embedded" fonts
  ArrayObject* m_embeddedCFF = nullptr;  // counted, registered "embeddedCFF" fonts
};

}  // namespace velmora
