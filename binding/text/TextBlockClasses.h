// The native half of plumo.text.engine.TextBlock (player class 211): the
// block-wide settings, the content tree, the doubly linked list of the
// TextLines made from it, and the line creation data, one run buffer of
// the layout core holding the block's text with per-character attributes,
// built on demand and prepared for composition once (lineCreationState 0,
// 1, 2).
//
// Invariants: every line of the list names this block; lineCreationState
// is 0 exactly while the buffer is null; every layout-core call that reads
// or writes the buffer runs under the core lock, which a CoreLockScope
// releases on every exit, exceptions too.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/ContentElementClasses.h"
#include "binding/text/JustifierClasses.h"
#include "binding/text/LayoutFontResolver.h"
#include "binding/text/LineIterator.h"
#include "player/movie/ScriptPlayer.h"
#include "text/engine/layout/RunBuffer.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/builtins/NativeClassCreator.h"

namespace cts {
class CoreServices;
class CoreServicesSlot;
}  // namespace cts

namespace velmora {

class PlayerToplevel;
class TextJustifierObject;
class TextLineObject;

// Pixels to the layout core's 1/2048 pixel: the integer part of
// pixels x 2048 + 0.5 through ToInt32, so no script Number (NaN, the
// infinities, anything past the 32-bit range) reaches a bare cast.
int32_t toLayoutUnits(double pixels);

// The validity words of a line, in the order of their codes; a word outside
// the four is stored as it is and counts as invalid in the block's own
// decisions.
enum LineValidity : int32_t { kLineValid = 0, kLinePossiblyInvalid = 1, kLineInvalid = 2, kLineStatic = 3 };
inline constexpr EnumName kValidityWords[] = {{"valid", kLineValid},
                                              {"possiblyInvalid", kLinePossiblyInvalid},
                                              {"invalid", kLineInvalid},
                                              {"static", kLineStatic}};
inline constexpr EnumName kLineRotationWords[] = {
    {"rotate0", 0}, {"rotate270", 1}, {"rotate180", 2}, {"rotate90", 3}};
// The six baselines, in the order of a line's baseline record.
inline constexpr EnumName kBaselineWords[] = {
    {"ideographicTop", 0}, {"ideographicCenter", 1}, {"ideographicBottom", 2}, {"roman", 3}, {"ascent", 4},
    {"descent", 5}};
inline constexpr EnumName kCreationResultWords[] = {
    {"success", 0}, {"emergency", 1}, {"insufficientWidth", 2}, {"complete", 3}};

class TextBlockObject final : public PlayerScriptObject,
                              public ContentElementBlock,
                              public player::MovieFontUser {
 public:
  TextBlockObject(VTable* ivtable, ScriptObject* prototype);
  ~TextBlockObject() override;

  // ---- what the elements and lines call ----
  // The lines holding begin .. begin + length - 1 and the one before them
  // become invalid; the creation data is dropped.
  void invalidateRange(int32_t begin, int32_t length) override;
  void invalidateLines(TextLineObject* first, TextLineObject* last, bool fromPrevious);
  void markFirstInvalidLineDirty() {
    m_firstInvalidLineDirty = true;
    m_firstInvalidLineCache = nullptr;
  }
  // The line holding the text-block index, or null (the quiet form).
  TextLineObject* lineAtIndex(int32_t index);
  void unlinkQuietly(TextLineObject* first, TextLineObject* last);
  // A movie of the creation data's embedded fonts frees them: the data and
  // the font record go (the next line builds them again); the lines hear
  // of it themselves.
  void movieFontsReleased(player::ScriptPlayer* movie) override;

  // ---- natives ----
  AotBool applyNonLinearFontScaling() { return m_applyNonLinearFontScaling; }
  void setApplyNonLinearFontScaling(AotBool value) { m_applyNonLinearFontScaling = value != 0; }
  ScriptObject* baselineFontDescription() { return m_baselineFontDescription; }
  void setBaselineFontDescription(ScriptObject* value);
  double baselineFontSize() { return m_baselineFontSize; }
  void setBaselineFontSize(double value);
  String* baselineZero();
  void setBaselineZero(String* value);
  ScriptObject* content() { return m_content; }
  void setContent(ScriptObject* value);
  int32_t bidiLevel() { return m_bidiLevel; }
  void setBidiLevel(int32_t value);
  ScriptObject* firstInvalidLine();
  ScriptObject* firstLine();
  ScriptObject* lastLine();
  ScriptObject* getTextJustifier();
  void setTextJustifier(ScriptObject* value);
  String* textLineCreationResult();
  String* lineRotation();
  void setLineRotation(String* value);
  ScriptObject* getTabStops() { return m_tabStops; }
  void setTabStops(ScriptObject* value);
  int32_t findNextAtomBoundary(int32_t index) { return findBoundary(index, false, false); }
  int32_t findPreviousAtomBoundary(int32_t index) { return findBoundary(index, false, true); }
  int32_t findNextWordBoundary(int32_t index) { return findBoundary(index, true, false); }
  int32_t findPreviousWordBoundary(int32_t index) { return findBoundary(index, true, true); }
  ScriptObject* getTextLineAtCharIndex(int32_t charIndex);
  ScriptObject* DoCreateTextLine(ScriptObject* previousLine, double width, double lineOffset,
                                 AotBool fitSomething, ScriptObject* reuseLine);
  void releaseLineCreationData();
  void releaseLines(ScriptObject* firstLine, ScriptObject* lastLine);
  // The valid lines from the first in a block element, under an XML
  // declaration.
  String* dump();

  int32_t lineRotationCode() const { return m_lineRotation; }
  TextLineObject* firstLineObject() const { return m_firstLine; }
  // The GraphicElement of an inline object's client word in the line
  // creation data (from 1, in content order), or null.
  Atom graphicElementAt(uint32_t clientWord);

 private:
  friend class TextBlockClass;
  struct Creation;

  int32_t findBoundary(int32_t index, bool words, bool backward);
  int32_t rawTextLength();
  cts::CoreServices* coreServices(cts::CoreServicesSlot*& slot);
  // State 0 to 1 (the caller holds the core lock).
  void buildLineCreationData(cts::CoreServices& services);
  void appendElement(Creation& creation, ContentElementObject* element);
  void applyFormat(Creation& creation, ContentElementObject* element, int64_t begin, int64_t end);
  // State 1 to 2.
  void prepareForComposition(cts::CoreServices& services);
  TextLineObject* createLine(TextLineObject* previous, double width, double lineOffset, bool fitSomething,
                             TextLineObject* reuse);
  // The eight-word baseline record of a range: the baseline font's, else
  // the largest run's, relative to baselineZero.
  void baselineRecord(cts::CoreServices& services, int64_t begin, int64_t end, bool vertical, int32_t out[8]);
  // The range of a turned group becomes one nested entry with the group's
  // rotation and its horizontal baseline record, its inline boxes turned.
  void foldRotatedGroup(cts::CoreServices& services, int64_t begin, int64_t end, uint32_t rotation);
  void setCreationResult(int32_t code) { m_textLineCreationResult = code; }
  TextJustifierObject* justifierObject();
  void freeFontRefs();

  cts::RunBuffer* m_lineCreationData = nullptr;
  int32_t m_lineRotation = 0;
  int32_t m_baselineZero = 3;  // "roman"
  cts::FontList m_fontRefs;
  FontMovieWatch m_fontMovies;  // the movies of m_fontRefs' embedded fonts
  bool m_applyNonLinearFontScaling = false;
  ScriptObject* m_baselineFontDescription = nullptr;  // counted
  double m_baselineFontSize = 12;
  ContentElementObject* m_content = nullptr;  // counted
  int32_t m_bidiLevel = 0;
  TextLineObject* m_firstInvalidLineCache = nullptr;
  bool m_firstInvalidLineDirty = true;
  TextLineObject* m_firstLine = nullptr;           // counted
  TextLineObject* m_lastLine = nullptr;            // counted
  TextJustifierObject* m_textJustifier = nullptr;  // counted
  ScriptObject* m_defaultJustifier = nullptr;      // counted, made when none was set
  ScriptObject* m_tabStops = nullptr;              // counted, a Vector.<TabStop>
  ScriptObject* m_graphicElements = nullptr;       // counted, those of the creation data
  int32_t m_lineCreationState = 0;
  bool m_hasEventMirrors = false;
  int32_t m_textLineCreationResult = -1;  // a kCreationResultWords code, -1 null
  int64_t m_paragraphLength = 0;          // the shaped buffer's end, in state 2
};

// The class object also answers the lines' font and inline-object
// questions: it lives as long as the top level that every line needs.
class TextBlockClass final : public PlayerClassClosure, public cts::LineSources {
 public:
  explicit TextBlockClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  bool isDeviceFont(const cts::ZVS_FCM_Font_* font) override;
  const cts::ZVS_FCM_Font_* fallbackFont() override;
  Atom graphicElementOf(uint32_t clientWord) override;

  // The raiser the layout core's services keep (made with the first block
  // that asks for them).
  cts::LayoutErrorRaiser& errors(PlayerToplevel* toplevel);

  // The block whose line is being made answers for its inline objects
  // while the scope lives.
  class CreatingScope {
   public:
    CreatingScope(TextBlockClass& cls, TextBlockObject* block) : m_cls(cls), m_saved(cls.m_creating) {
      cls.m_creating = block;
    }
    ~CreatingScope() { m_cls.m_creating = m_saved; }
    CreatingScope(const CreatingScope&) = delete;
    CreatingScope& operator=(const CreatingScope&) = delete;

   private:
    TextBlockClass& m_cls;
    TextBlockObject* m_saved;
  };

 private:
  std::unique_ptr<ToplevelLayoutErrors> m_errors;
  TextBlockObject* m_creating = nullptr;
};

// The layout core's services of the player (the text seams'); null when the
// player has none.
cts::CoreServicesSlot* textCoreServicesOf(AvmCore* core);

}  // namespace velmora
