// ElementFormatObject and FontDescriptionObject: the native halves of
// plumo.text.engine.ElementFormat (player class 195) and FontDescription
// (class 198). Each embeds one format record of text/engine, which the
// text block reads directly; the string choices are stored as the codes
// of TextEngineVocabulary.h.
//
// Invariants: a setter tests the lock first and changes nothing when it
// fails; a locked object never unlocks; the record's fontDescriptionRecord
// always points into the font description the format holds (both set
// together), and its locale and fontName views point into the 16-bit
// strings the object keeps.
#pragma once

#include <cstdint>
#include <span>

#include "binding/core/PlayerClassClosure.h"
#include "text/engine/core/Status.h"
#include "text/engine/layout/FormatRecords.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace classic {
class StringRep16;
}
namespace cts {
struct ZVS_FCM_Font_;
}

namespace velmora {

struct EnumName;
class PlayerToplevel;
class String;

// What a FontMetrics holds, in its constructor's order after the em box
// (x, y, width, height): the strike-through and underline in pixels at the
// size, the sub- and superscript offsets and scales as fractions of the em.
struct FontMetricsValues {
  double emBox[4] = {};
  double strikethroughOffset = 0, strikethroughThickness = 0;
  double underlineOffset = 0, underlineThickness = 0;
  double subscriptOffset = 0, subscriptScale = 0;
  double superscriptOffset = 0, superscriptScale = 0;
};
// The layout-core font measured at size pixels (a size of 0 measures 0, not
// the layout's 12); false with the failing call's status, which the caller
// raises.
bool measureFontMetrics(cts::ZVS_FCM_Font_* font, double size, FontMetricsValues& out, cts::Status& status);

class FontDescriptionObject final : public PlayerScriptObject {
 public:
  FontDescriptionObject(VTable* ivtable, ScriptObject* prototype);
  ~FontDescriptionObject() override;

  const cts::FontDescriptionRecord& record() const { return m_record; }
  bool isLocked() const { return m_locked; }

  // ---- natives ----
  String* fontName();
  // TypeError #2007 ("fontName") for null; any other text, empty included.
  void setFontName(String* value);
  String* fontWeight();
  void setFontWeight(String* value);
  String* fontPosture();
  void setFontPosture(String* value);
  String* fontLookup();
  void setFontLookup(String* value);
  String* renderingMode();
  void setRenderingMode(String* value);
  String* cffHinting();
  void setCffHinting(String* value);
  AotBool locked() { return m_locked; }
  // IllegalOperationError #2185 on a locked object, even for true.
  void setLocked(AotBool value);

 private:
  void checkUnlocked();
  // The lock test, then the word's code (2007 or 2008 naming the property).
  int32_t checkedCode(std::span<const EnumName> words, const char* property, String* value);

  cts::FontDescriptionRecord m_record;
  classic::StringRep16* m_fontName = nullptr;  // the record's fontName units
  bool m_locked = false;
};

class ElementFormatObject final : public PlayerScriptObject {
 public:
  ElementFormatObject(VTable* ivtable, ScriptObject* prototype);
  ~ElementFormatObject() override;

  const cts::ElementFormatRecord& record() const { return m_record; }
  bool isLocked() const { return m_locked; }

  // ---- natives: the code properties ----
  String* alignmentBaseline();
  void setAlignmentBaseline(String* value);
  String* breakOpportunity();
  void setBreakOpportunity(String* value);
  String* digitCase();
  void setDigitCase(String* value);
  String* digitWidth();
  void setDigitWidth(String* value);
  String* dominantBaseline();
  void setDominantBaseline(String* value);
  String* kerning();
  void setKerning(String* value);
  String* ligatureLevel();
  void setLigatureLevel(String* value);
  // "auto" (code 4) beside the four rotations.
  String* textRotation();
  void setTextRotation(String* value);
  String* typographicCase();
  void setTypographicCase(String* value);

  // ---- natives: numbers, colour, locale, font description, lock ----
  double alpha() { return m_record.alpha; }
  // NaN stores 0; clamped to [0, 1].
  void setAlpha(double value);
  double baselineShift() { return m_record.baselineShift; }
  void setBaselineShift(double value);
  uint32_t color() { return m_record.color; }
  void setColor(uint32_t value);
  double fontSize() { return m_record.fontSize; }
  // NaN stores 0; a negative size fails with ArgumentError #2004.
  void setFontSize(double value);
  double trackingLeft() { return m_record.trackingLeft; }
  void setTrackingLeft(double value);
  double trackingRight() { return m_record.trackingRight; }
  void setTrackingRight(double value);
  String* locale();
  // TypeError #2007 ("locale") for null; any other text, empty included.
  void setLocale(String* value);
  ScriptObject* fontDescription() { return m_fontDescription; }
  // TypeError #2007 ("fontDescription") for null; locks the description.
  void setFontDescription(ScriptObject* value);
  AotBool locked() { return m_locked; }
  // IllegalOperationError #2184 on a locked object, even for true.
  void setLocked(AotBool value);
  // A new FontMetrics of the format's font at its size: the first name of
  // the description's list that the host's device fonts have, else the
  // layout core's fallback font; a layout failure raised (1000 or 2161).
  ScriptObject* getFontMetrics();

 private:
  void checkUnlocked();
  String* word(std::span<const EnumName> words, int32_t code);
  void setWord(int32_t* field, std::span<const EnumName> words, const char* property, String* value);

  cts::ElementFormatRecord m_record;
  FontDescriptionObject* m_fontDescription = nullptr;  // counted
  classic::StringRep16* m_locale = nullptr;            // the record's locale units
  bool m_locked = false;
};

class FontDescriptionClass final : public PlayerClassClosure {
 public:
  explicit FontDescriptionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // ---- natives (statics) ----
  // Whether the running movie has a DefineFont4 font of exactly that name
  // and style whose face opens. A null name answers false before the
  // weight and posture are checked (2007, 2008 naming them).
  AotBool isFontCompatible(String* fontName, String* fontWeight, String* fontPosture);
  // Whether the host has a device font of exactly that name with outlines
  // (TypeError #2007 for a null argument, then ArgumentError #2008 for a
  // weight or posture outside its words; neither takes part in the lookup).
  AotBool isDeviceFontCompatible(String* fontName, String* fontWeight, String* fontPosture);
};

class ElementFormatClass final : public PlayerClassClosure {
 public:
  explicit ElementFormatClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
