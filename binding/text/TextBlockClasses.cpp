// The text block natives (see TextBlockClasses.h): the settings and their
// checks, the line creation data, line creation and the line list.
#include "binding/text/TextBlockClasses.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/GroupElementClasses.h"
#include "binding/text/JustifierClasses.h"
#include "binding/text/LayoutFontResolver.h"
#include "binding/text/TabStopClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextLineClasses.h"
#include "binding/text/TextLineDump.h"
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "binding/text/TextScriptSeams.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/Justifiers.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "text/engine/core/FixedPoint.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/font/Font.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/Shaping.h"
#include "text/engine/lines/LineComposer.h"
#include "text/engine/services/CoreServices.h"
#include "vm/builtins/VectorClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {

// Turns a block's content tree into lines of text and keeps those lines in a doubly linked list.
// Content is flattened into one run buffer, analysed, then given break opportunities and shaped;
// m_lineCreationState counts these stages from 0 to 2. Each createLine call composes from where
// the previous line ended and splices the result into the list. A change to content, tab stops,
// justifier, bidi level or rotation drops the buffer and marks lines invalid. Lengths given to the
// layout engine are in 1/2048 pixel, so 12 pixels become 24576.
int32_t toLayoutUnits(double pixels) { return doubleToInt32(pixels * 2048 + 0.5); }

namespace {

namespace p = abc::player;

// The composer's alignment of a TabStop's code ("start", "center", "end",
// "decimal").
constexpr uint32_t kComposerAlignment[] = {cts::kTabStart, cts::kTabCentre, cts::kTabEnd, cts::kTabDecimal};

// The tab stops the composer asks while one line is composed.
struct BlockTabStops {
  // Must stay the first member: the composer passes back a pointer to it, and the callbacks cast
  // that pointer to the whole struct.
  cts::TabStops base;
  ObjectVectorObject* stops;
  ContentElementObject* content;
  double lineOffset;
};

// Answers null for an element that is null or no object, which the callers treat as no stop or as
// an invalid list.
TabStopObject* tabStopAt(ObjectVectorObject* stops, uint32_t i) {
  const Atom item = stops->getUintProperty(i);
  return atomIsObject(item) && !atomIsNullOrUndefined(item) ? static_cast<TabStopObject*>(atomPtr(item))
                                                            : nullptr;
}

bool findTabStop(const cts::TabStops* base, int32_t position, cts::TabStop& stop) {
  const auto* self = reinterpret_cast<const BlockTabStops*>(base);
  const double x = position / 2048.0 + self->lineOffset;
  // Without a matching stop, tabs fall on multiples of 48 pixels strictly beyond x: both x = 50
  // and x = 48 give 96. Positions here are measured from the block's edge, so the line's offset is
  // added first and taken off at the end. With an offset of 10 and a position of 81920 (40
  // pixels), x is 50 and the answer is 86 pixels, or 176128.
  double at = (std::floor(x / 48) + 1) * 48;
  stop.alignment = cts::kTabStart;
  stop.decimal = 0;
  for (uint32_t i = 0; self->stops && i < self->stops->getLength(); ++i) {
    TabStopObject* tab = tabStopAt(self->stops, i);
    // The first stop beyond x is also the nearest, because setTabStops accepts only lists in
    // ascending order.
    if (!tab || !(tab->position() > x)) continue;
    at = tab->position();
    stop.alignment = kComposerAlignment[std::clamp(tab->alignmentCode(), 0, 3)];
    // The stop's index travels with the answer, and matchesDecimal uses it to find the same stop's
    // token.
    stop.decimal = i;
    break;
  }
  stop.position = toLayoutUnits(at - self->lineOffset);
  return true;
}

bool matchesDecimal(const cts::TabStops* base, uint32_t textIndex, uint32_t decimal) {
  const auto* self = reinterpret_cast<const BlockTabStops*>(base);
  String* raw = self->content ? self->content->rawText() : nullptr;
  TabStopObject* tab = self->stops ? tabStopAt(self->stops, decimal) : nullptr;
  String* token = tab ? tab->decimalAlignmentToken() : nullptr;
  if (!raw || !token) return false;
  // The sum is taken in 64 bits so that a large index cannot wrap round. With 10 characters and a
  // token of 3, index 7 is the last that can match.
  if (int64_t(textIndex) + token->length() > raw->length()) return false;
  for (int32_t i = 0; i < token->length(); ++i)
    if (raw->unitAt(int32_t(textIndex) + i) != token->unitAt(i)) return false;
  return true;
}

// The format's typographic case over begin .. end - 1: the shaper's case
// feature of each character (title 1, caps 2, small caps 3, the codes'
// own), or the characters mapped (which may add positions); answers the
// range's end.
int64_t applyTypographicCase(cts::RunBuffer& buffer, int64_t begin, int64_t end, int32_t typographicCase) {
  switch (typographicCase) {
    case cts::kCaseTitle:
    case cts::kCaseCaps:
    case cts::kCaseSmallCaps:
      // Only character entries take the feature; inline objects and nested groups in the range are
      // left alone, and no position is added.
      for (int64_t i = begin; i < end; ++i)
        if (cts::kind(buffer, i) == cts::kCharacterEntry)
          cts::setShapingField(buffer, i, cts::kCaseFeatureField, uint32_t(typographicCase));
      return end;
    case cts::kCaseUppercase:
      return cts::applyCaseMapping(buffer, begin, end, 1);
    case cts::kCaseLowercase:
      return cts::applyCaseMapping(buffer, begin, end, 2);
    case cts::kCaseCapsAndSmallCaps:
      return cts::applyCaseMapping(buffer, begin, end, 3);
    default:
      return end;
  }
}

}  // namespace

// Null when the player has no text seams. coreServices turns that into a layout error, while the
// font queries of TextBlockClass just answer false or null.
cts::CoreServicesSlot* textCoreServicesOf(AvmCore* core) {
  PlayerAvmCore* player = PlayerAvmCore::of(core);
  TextScriptSeams* seams = player->operations().textSeams(*player);
  return seams ? seams->textCoreServices(*player) : nullptr;
}

// What one build of the line creation data carries from element to element.
namespace {

// A gap's boundary attributes from a format: its ligature level, its
// kerning and the break class its break opportunity presets ("auto" leaves
// it to the analysis, "none" forbids a break, "any" and "all" allow one).
void setBoundaryAttributes(cts::RunBuffer& buffer, int64_t at, const cts::ElementFormatRecord& format) {
  cts::setGapField(buffer, at, cts::kLigatureLevelField, uint32_t(format.ligatureLevel));
  cts::setGapField(buffer, at, cts::kKerningField, uint32_t(format.kerning));
  // createLine reads this field back at a line's end and takes a value below 2 as a place where no
  // break was allowed.
  const uint32_t breakClass = format.breakOpportunity == cts::kBreakAuto   ? 0u
                              : format.breakOpportunity == cts::kBreakNone ? 1u
                                                                           : 2u;
  cts::setGapField(buffer, at, cts::kBreakClassField, breakClass);
}

}  // namespace

struct TextBlockObject::Creation {
  cts::CoreServices& services;
  PlayerToplevel* toplevel;  // its running movie's embedded fonts
  // The last element that really added text; appendElement leaves it alone for groups and for
  // elements it skips.
  ContentElementObject* previous = nullptr;
  // The groups around the element being appended and around the previous
  // one, outermost first: their shared start holds the groups around both.
  std::vector<GroupElementObject*> groups = {};
  std::vector<GroupElementObject*> previousGroups = {};
};

TextBlockObject::TextBlockObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {}

TextBlockObject::~TextBlockObject() {
  m_fontMovies.leaveAll(this);
  // The run entries hold plain font pointers, so the buffer goes before the font references that
  // stand behind them.
  releaseLineCreationData();
  freeFontRefs();
  for (ScriptObject** slot :
       {&m_baselineFontDescription, &m_defaultJustifier, &m_tabStops, &m_graphicElements})
    gc::releaseRCPointer(slot);
  gc::releaseRCPointer(&m_content);
  gc::releaseRCPointer(&m_firstLine);
  gc::releaseRCPointer(&m_lastLine);
  gc::releaseRCPointer(&m_textJustifier);
  // This pointer is stored without a write barrier and is not counted, so it is only cleared, not
  // released.
  m_firstInvalidLineCache = nullptr;
}

// Called for a movie whose embedded fonts are going away. Buffer and font references are dropped
// together and the state returns to 0, so the next line creation resolves every font anew.
void TextBlockObject::movieFontsReleased(player::ScriptPlayer* movie) {
  m_fontMovies.forget(movie);
  releaseLineCreationData();
  freeFontRefs();
  markFirstInvalidLineDirty();
}

void TextBlockObject::freeFontRefs() {
  // A null services pointer means that no build has prepared the list since it was last emptied.
  // Clearing it makes the next build set it again.
  if (m_fontRefs.services) cts::freeFontList(m_fontRefs);
  m_fontRefs = {};
}

// ---- settings ----

void TextBlockObject::setBaselineFontDescription(ScriptObject* value) {
  // The baseline settings touch neither existing lines nor the buffer: the new values count from
  // the next call of baselineRecord.
  gc::writeBarrierRC(&m_baselineFontDescription, value);
}

void TextBlockObject::setBaselineFontSize(double value) {
  if (value < 0) playerToplevelOf(this)->throwArgumentError(kParametersInvalidError);
  m_baselineFontSize = value;
}

String* TextBlockObject::baselineZero() { return vocabularyWord(core(), kBaselineWords, m_baselineZero); }

void TextBlockObject::setBaselineZero(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "baselineZero");
  // baselineRecord uses this code as an index into its baseline positions, so each code in
  // kBaselineWords must stay below cts::kBaselineCount.
  m_baselineZero = top->checkEnumString(kBaselineWords, "baselineZero", value);
}

void TextBlockObject::setBidiLevel(int32_t value) {
  if (value < 0) playerToplevelOf(this)->throwArgumentError(kParametersInvalidError);
  m_bidiLevel = value;
  // The level is an input of analyseParagraph, so the analysed buffer has to go as well as the
  // lines; passing true does both.
  invalidateLines(m_firstLine, m_lastLine, true);
}

String* TextBlockObject::lineRotation() { return vocabularyWord(core(), kLineRotationWords, m_lineRotation); }

void TextBlockObject::setLineRotation(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "lineRotation");
  m_lineRotation = top->checkEnumString(kLineRotationWords, "lineRotation", value);
  invalidateLines(m_firstLine, m_lastLine, true);
}

ScriptObject* TextBlockObject::getTextJustifier() { return m_textJustifier; }

void TextBlockObject::setTextJustifier(ScriptObject* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  // This must come before value->asAtom() below, which would otherwise go through a null pointer.
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "textJustifier");
  const Atom atom = value->asAtom();
  if (!top->isInstanceOfClassId(atom, p::cls::SpaceJustifier) &&
      !top->isInstanceOfClassId(atom, p::cls::EastAsianJustifier))
    top->throwArgumentError(kParametersInvalidError);
  gc::writeBarrierRC(&m_textJustifier, static_cast<TextJustifierObject*>(value));
  // The justifier takes part in finding break opportunities, so a prepared buffer cannot be kept.
  invalidateLines(m_firstLine, m_lastLine, true);
}

// Null removes the stops. Otherwise the whole vector is checked before anything is stored, so a
// rejected one leaves the old stops in force.
void TextBlockObject::setTabStops(ScriptObject* value) {
  if (value) {
    auto* stops = static_cast<ObjectVectorObject*>(value);
    double previous = -1;
    for (uint32_t i = 0; i < stops->getLength(); ++i) {
      TabStopObject* tab = tabStopAt(stops, i);
      // Equal positions pass: 10, 10, 40 is accepted and 40, 10 is not. The start value of -1 lets
      // a first stop at 0 through.
      if (!tab || tab->position() < previous)
        playerToplevelOf(this)->throwArgumentError(kParametersInvalidError);
      previous = tab->position();
    }
  }
  gc::writeBarrierRC(&m_tabStops, value);
  invalidateLines(m_firstLine, m_lastLine, true);
}

void TextBlockObject::setContent(ScriptObject* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  auto* element = static_cast<ContentElementObject*>(value);
  if (element) {
    const Atom atom = value->asAtom();
    const bool allowed = top->isInstanceOfClassId(atom, p::cls::GraphicElement) ||
                         top->isInstanceOfClassId(atom, p::cls::GroupElement) ||
                         top->isInstanceOfClassId(atom, p::cls::TextElement);
    // An element inside a group is refused, because its text already belongs to that group's
    // content.
    if (!allowed || element->groupElement()) top->throwArgumentError(kParametersInvalidError);
  }
  // The old content is detached before the new one is attached, so setting the same element again
  // still ends with its block set.
  if (m_content) m_content->setTextBlock(nullptr);
  gc::writeBarrierRC(&m_content, element);
  if (element) element->setTextBlock(this);
  invalidateLines(m_firstLine, m_lastLine, true);
}

String* TextBlockObject::textLineCreationResult() {
  // -1 stands for no result: invalidateLines puts it back whenever it drops the line creation
  // data.
  return m_textLineCreationResult < 0
             ? nullptr
             : vocabularyWord(core(), kCreationResultWords, m_textLineCreationResult);
}

ScriptObject* TextBlockObject::firstLine() { return reinterpret_cast<ScriptObject*>(m_firstLine); }
ScriptObject* TextBlockObject::lastLine() { return reinterpret_cast<ScriptObject*>(m_lastLine); }

ScriptObject* TextBlockObject::firstInvalidLine() {
  // The list is walked only when the cache is marked dirty; later calls get the cached line until
  // the flag is set again.
  if (!m_firstInvalidLineDirty) return reinterpret_cast<ScriptObject*>(m_firstInvalidLineCache);
  m_firstInvalidLineDirty = false;
  for (TextLineObject* line = m_firstLine; line; line = line->next()) {
    if (line->isValid()) continue;
    m_firstInvalidLineCache = line;
    break;
  }
  return reinterpret_cast<ScriptObject*>(m_firstInvalidLineCache);
}

// ---- the line list ----

int32_t TextBlockObject::rawTextLength() {
  String* raw = m_content ? m_content->rawText() : nullptr;
  return raw ? raw->length() : 0;
}

// Lines don't store where they start here, so the start is found by adding up raw lengths from the
// first line. With lengths 5 and 4, index 4 is in the first line and index 5 in the second. Text
// that no line covers yet gives null. The answer is right only while the raw lengths of the list
// stay contiguous, which createLine sees to.
TextLineObject* TextBlockObject::lineAtIndex(int32_t index) {
  if (!m_content || index < 0 || index >= rawTextLength()) return nullptr;
  int32_t end = 0;
  for (TextLineObject* line = m_firstLine; line; line = line->next()) {
    end += line->rawLength();
    if (end > index) return line;
  }
  return nullptr;
}

ScriptObject* TextBlockObject::getTextLineAtCharIndex(int32_t charIndex) {
  if (!m_content) return nullptr;
  if (charIndex < 0 || charIndex >= rawTextLength())
    playerToplevelOf(this)->throwRangeError(kIndexOutOfBoundsError);
  TextLineObject* line = lineAtIndex(charIndex);
  // An index inside the text but beyond the composed lines answers with the last line rather than
  // null.
  return reinterpret_cast<ScriptObject*>(line ? line : m_lastLine);
}

void TextBlockObject::invalidateRange(int32_t begin, int32_t length) {
  TextLineObject* first = lineAtIndex(begin);
  // A length of 0, as for a pure deletion or insertion point, still covers the line at begin.
  TextLineObject* last = lineAtIndex(length > 0 ? begin + length - 1 : begin);
  invalidateLines(first, last, true);
}

// Marks the lines from first to last invalid. With fromPrevious, used when content or settings
// change, the line before is included, all later lines become invalid and the line creation data
// is dropped. Without it, used while a line is being replaced, later lines that were sound become
// only possibly invalid. For valid lines A B C D and the range B to C, the first way marks all
// four invalid; the second leaves A alone and makes D possibly invalid.
void TextBlockObject::invalidateLines(TextLineObject* first, TextLineObject* last, bool fromPrevious) {
  // A null last means up to the end of the list. A null first marks no line at all, but the
  // release below still takes place.
  if (!last) last = m_lastLine;
  if (fromPrevious && first && first->previous()) first = first->previous();
  bool inRange = false;
  for (TextLineObject* line = m_firstLine; line && first; line = line->next()) {
    if (line == first) inRange = true;
    if (!inRange) continue;
    line->setValidityCode(kLineInvalid, false);
    if (line == last) {
      for (TextLineObject* later = line->next(); later; later = later->next()) {
        const int32_t was = later->validityCode();
        const bool keepsPossibly = !fromPrevious && (was == kLineValid || was == kLinePossiblyInvalid);
        later->setValidityCode(keepsPossibly ? kLinePossiblyInvalid : kLineInvalid, false);
      }
      break;
    }
  }
  markFirstInvalidLineDirty();
  // createLine calls this while it holds a reference to the run buffer, so this path must not free
  // it.
  if (!fromPrevious) return;
  releaseLineCreationData();
  m_textLineCreationResult = -1;
}

// Takes the lines between a and b, both included, out of the list. The two may come in either
// order: whichever the walk meets first becomes the start. If either is null or not in this list,
// nothing changes.
void TextBlockObject::unlinkQuietly(TextLineObject* a, TextLineObject* b) {
  if (!a || !b) return;
  TextLineObject* first = nullptr;
  TextLineObject* last = nullptr;
  for (TextLineObject* line = m_firstLine; line; line = line->next()) {
    if (!first && (line == a || line == b)) {
      first = line;
      if (a == b) {
        last = line;
        break;
      }
      continue;
    }
    if (first && (line == a || line == b)) {
      last = line;
      break;
    }
  }
  if (!first || !last) return;
  // Marking runs on past last to the end of the list, since the lines behind the gap lose the line
  // they continued from.
  for (TextLineObject* line = first; line; line = line->next()) line->setValidityCode(kLineInvalid, false);
  TextLineObject* before = first->previous();
  TextLineObject* after = last->next();
  for (TextLineObject* line = first; line;) {
    // Read before setNext(nullptr) below cuts the link the walk follows.
    TextLineObject* next = line == last ? nullptr : line->next();
    line->setPrevious(nullptr);
    line->setNext(nullptr);
    line->setBlock(nullptr);
    line = next;
  }
  // The neighbours are joined across the gap. Where there is none on a side, the block's own first
  // or last pointer moves instead, so removing the only line leaves both null.
  if (before) before->setNext(after);
  else gc::writeBarrierRC(&m_firstLine, after);
  if (after) after->setPrevious(before);
  else gc::writeBarrierRC(&m_lastLine, before);
}

void TextBlockObject::releaseLines(ScriptObject* firstLine, ScriptObject* lastLine) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(firstLine ? firstLine->asAtom() : kNullObjectAtom, "firstLine");
  top->checkNullArgument(lastLine ? lastLine->asAtom() : kNullObjectAtom, "lastLine");
  auto* a = static_cast<TextLineObject*>(firstLine);
  auto* b = static_cast<TextLineObject*>(lastLine);
  // Both ends must be lines of this block. The check sits here because unlinkQuietly would pass
  // over foreign lines without an error.
  if (a->block() != this || b->block() != this) top->throwArgumentError(kParametersInvalidError);
  unlinkQuietly(a, b);
}

// ---- the line creation data ----

void TextBlockObject::releaseLineCreationData() {
  if (m_lineCreationData) cts::freeRunBuffer(m_lineCreationData);
  m_lineCreationData = nullptr;
  // The graphics vector goes together with the buffer, because the entries' client words are
  // positions in it.
  gc::releaseRCPointer(&m_graphicElements);
  m_lineCreationState = 0;
}

// Hands the slot back as well, since both callers take its lock before they use the services.
cts::CoreServices* TextBlockObject::coreServices(cts::CoreServicesSlot*& slot) {
  auto* cls =
      static_cast<TextBlockClass*>(static_cast<PlayerToplevel*>(toplevel())->getClassById(p::cls::TextBlock));
  slot = textCoreServicesOf(core());
  // raiseError must not return here: the next statement dereferences the slot.
  if (!slot) ToplevelLayoutErrors(playerToplevelOf(this)).raiseError(cts::kLayoutErrorId);
  return cts::CoreServices::get(*slot, cls->errors(playerToplevelOf(this)));
}

void TextBlockObject::buildLineCreationData(cts::CoreServices& services) {
  if (m_lineCreationData) cts::freeRunBuffer(m_lineCreationData);
  // Cleared before the new buffer is requested, so an error raised in between cannot leave a
  // pointer to freed memory.
  m_lineCreationData = nullptr;
  ToplevelLayoutErrors errors(playerToplevelOf(this));
  cts::Status status = 0;
  m_lineCreationData = cts::newRunBuffer(services.memory, status);
  cts::raiseLayoutError(status, errors);
  if (!m_fontRefs.services) {
    m_fontRefs.services = &services.memory;
  }
  gc::releaseRCPointer(&m_graphicElements);
  Creation creation{services, playerToplevelOf(this)};
  if (m_content) appendElement(creation, m_content);
  cts::RunBuffer& buffer = *m_lineCreationData;
  // A root group's own format sets the paragraph's first and last
  // boundaries.
  if (dynamic_cast<GroupElementObject*>(m_content) && m_content->elementFormat()) {
    const cts::ElementFormatRecord& format =
        static_cast<ElementFormatObject*>(m_content->elementFormat())->record();
    // There is one gap more than there are entries, so index buffer.count is the boundary after
    // the last one. This overwrites what applyFormat set at both ends, and it has to come before
    // the analysis, which reads the preset break classes.
    for (int64_t at : {int64_t(0), buffer.count}) setBoundaryAttributes(buffer, at, format);
  }
  cts::analyseParagraph(buffer, 0, buffer.count, uint32_t(m_bidiLevel));
  cts::raiseLayoutError(buffer.status, errors);
  // Set last, so an error thrown during the build leaves 0 behind and the next line creation
  // starts over.
  m_lineCreationState = 1;
}

// Walks the content tree depth first and appends each leaf's text to the buffer. Elements that are
// skipped for want of text or a graphic need no format and do not count as the previous element
// when the next seam is formatted.
void TextBlockObject::appendElement(Creation& creation, ContentElementObject* element) {
  PlayerToplevel* top = playerToplevelOf(this);
  const Atom atom = element->asAtom();
  // Noted before the early returns, so a mirror on a group or on an element without text counts
  // too. createLine builds mirror regions only when the flag is set.
  if (element->eventMirror()) m_hasEventMirrors = true;
  // A group's children follow each other in the block's text; a turned
  // group that added characters becomes one nested entry of its rotation.
  if (auto* group = dynamic_cast<GroupElementObject*>(element)) {
    const int64_t begin = m_lineCreationData->count;
    creation.groups.push_back(group);
    for (uint32_t i = 0; i < group->childCount(); ++i) appendElement(creation, group->childAt(i));
    creation.groups.pop_back();
    // Only the lowest two bits count, so a code of 4 gives 0 and the group stays flat. Inner
    // groups have been folded by the recursion before their parent reaches this point.
    const uint32_t rotation = uint32_t(group->textRotationCode()) & 3;
    if (rotation != 0 && m_lineCreationData->count > begin)
      foldRotatedGroup(creation.services, begin, m_lineCreationData->count, rotation);
    return;
  }
  const bool isText = top->isInstanceOfClassId(atom, p::cls::TextElement);
  const bool isGraphic = top->isInstanceOfClassId(atom, p::cls::GraphicElement);
  if (!isText && !isGraphic) {
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                           core()->internLatin1("content"), core()->internLatin1("ContentElement"));
  }
  String* raw = element->rawText();
  if (!raw || raw->length() == 0) return;
  // A graphic element without a graphic adds nothing, even though it has raw text.
  if (isGraphic && !static_cast<GraphicElementObject*>(element)->graphic()) return;
  if (!element->elementFormat()) {
    PlayerAvmCore::of(core())->throwPlayerError(top->getClassById(p::cls::IllegalOperationError),
                                                kMoreElementsContentTextBlockError);
  }
  cts::RunBuffer& buffer = *m_lineCreationData;
  const int64_t begin = buffer.count;
  const std::u16string units = [&] {
    std::u16string copy;
    for (int32_t i = 0; i < raw->length(); ++i) copy.push_back(char16_t(raw->unitAt(i)));
    return copy;
  }();
  // The begin index ties the new entries to the block's raw text; createLine later gets raw
  // indices back through cts::textIndex.
  cts::appendText(buffer, units.data(), 0, int32_t(units.size()), cts::UCD_NextCodePoint,
                  element->textBlockBeginIndex());
  // Tested before raiseLayoutError, so that an unpaired surrogate gets its own script error
  // instead of a general layout error.
  if (cts::statusKind(buffer.status) == cts::kInvalidInput) {
    top->throwErrorOfClass(ErrorClass::kError, kUnpairedUnicodeSurrogateEncounteredError);
  }
  ToplevelLayoutErrors errors(top);
  cts::raiseLayoutError(buffer.status, errors);
  if (isGraphic) {
    auto* graphic = static_cast<GraphicElementObject*>(element);
    if (!m_graphicElements) {
      auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
      gc::writeBarrierRC(&m_graphicElements,
                         vectors->newVector(top->getClassById(p::cls::GraphicElement), 0));
    }
    auto* graphics = static_cast<ObjectVectorObject*>(m_graphicElements);
    const Atom item = element->asAtom();
    graphics->push(&item, 1);
    // The length after the push makes the word 1-based: the first graphic gets 1, and 0 is left to
    // mean no graphic. graphicElementAt takes the 1 off again.
    buffer.entries[begin].clientWord = graphics->getLength();
    // The kind must be set before applyFormat runs, because that is how applyFormat knows to leave
    // the character-only fields alone.
    cts::setKind(buffer, begin, cts::kInlineObjectEntry);
    // The height goes in negated: a graphic 30 wide and 20 high is stored with 61440 and -40960.
    cts::setInlineBox(buffer, begin,
                      cts::InlineObjectBox{0, toLayoutUnits(graphic->elementWidth()), 0,
                                           -toLayoutUnits(graphic->elementHeight())});
  }
  applyFormat(creation, element, begin, buffer.count);
  creation.previous = element;
}

void TextBlockObject::applyFormat(Creation& creation, ContentElementObject* element, int64_t begin,
                                  int64_t end) {
  const cts::ElementFormatRecord& format =
      static_cast<ElementFormatObject*>(element->elementFormat())->record();
  cts::RunBuffer& buffer = *m_lineCreationData;
  std::string locale;
  // The lookup takes narrow characters, so anything outside ASCII is replaced by a question mark.
  // An empty or unknown locale falls back to "en" below.
  for (char16_t c : format.locale) locale.push_back(c < 0x80 ? char(c) : '?');
  const cts::LocaleRow* row = locale.empty() ? nullptr : cts::UCD_FindLocale(locale);
  if (!row) row = cts::UCD_FindLocale("en");
  // A size of 0 counts as 12, which also keeps the tracking divisions below away from zero.
  const double size = format.fontSize == 0 ? 12 : format.fontSize;
  const int32_t fontSize = toLayoutUnits(size);
  cts::ZVS_FCM_Font_* font =
      resolveLayoutFont(creation.services, creation.toplevel, format.fontDescriptionRecord);
  // The entries keep only a plain pointer to the font, so it is added to the block's references
  // for as long as the buffer may live. The watch on the next line brings a call to
  // movieFontsReleased when the font's movie lets it go.
  cts::addFont(m_fontRefs, font);
  m_fontMovies.watch(this, font);
  const uint32_t dominant = uint32_t(format.dominantBaseline);
  // Alignment code 6 means the same baseline as the dominant one. With dominant 2 and alignment 6
  // the packed word is 2 * 256 + 2 = 514.
  const uint32_t alignment = format.alignmentBaseline == 6 ? dominant : uint32_t(format.alignmentBaseline);
  const uint32_t baselines = (dominant << 8) | alignment;
  const int32_t shift = -toLayoutUnits(format.baselineShift);
  // Tracking is stored relative to the font size, with 2048 for one full size: 3 pixels at size 12
  // give 3 / 12 * 2048 = 512.
  const int32_t trackingRight = size > 0 ? doubleToInt32(format.trackingRight / size * 2048) : 0;
  const int32_t trackingLeft = size > 0 ? doubleToInt32(format.trackingLeft / size * 2048) : 0;
  // Alpha goes into the top byte above the 24 colour bits: alpha 1 with 0x336699 gives 0xFF336699.
  const uint32_t colour = (doubleToUint32(format.alpha * 255) << 24) | (format.color & 0xFFFFFF);
  for (int64_t i = begin; i < end; ++i) {
    cts::RunEntry& entry = buffer.entries[i];
    cts::setAttribute(buffer, i, &cts::GlyphAttributes::baselineShift, shift);
    cts::setAttribute(buffer, i, &cts::GlyphAttributes::baselines, baselines);
    cts::setAttribute(buffer, i, &cts::GlyphAttributes::trackingLeft, trackingLeft);
    cts::setAttribute(buffer, i, &cts::GlyphAttributes::trackingRight, trackingRight);
    entry.colour = colour;
    entry.fontSize = fontSize;
    // For an inline object, reference holds its box, as foldRotatedGroup reads it, so writing the
    // locale row there would lose the box.
    if (cts::kind(buffer, i) != cts::kCharacterEntry) continue;
    entry.font = font;
    entry.reference = const_cast<cts::LocaleRow*>(row);
    cts::setShapingField(buffer, i, cts::kDigitCaseField, uint32_t(format.digitCase));
    cts::setShapingField(buffer, i, cts::kDigitWidthField, uint32_t(format.digitWidth));
    cts::setEntryField(buffer, i, cts::kRotationField, uint32_t(format.textRotation));
  }
  // The case mapping can lengthen the range, and the boundary loops below need the new end to
  // reach every gap.
  end = applyTypographicCase(buffer, begin, end, format.typographicCase);
  // The boundary attributes: the interior from this format (positions the
  // case mapping added too), the seam with the previous element from the
  // format of the nearest group around both when it has one, else from the
  // previous element's.
  const cts::ElementFormatRecord* seam = &format;
  if (creation.previous) {
    seam = &static_cast<ElementFormatObject*>(creation.previous->elementFormat())->record();
    // Counts the groups that enclose both elements. With groups A, B here and A, C before, one is
    // shared and A's format sets the seam; if A has no format, the previous element's stays. Only
    // the innermost shared group is asked.
    const size_t shared = size_t(std::mismatch(creation.groups.begin(), creation.groups.end(),
                                               creation.previousGroups.begin(), creation.previousGroups.end())
                                     .first -
                                 creation.groups.begin());
    if (shared > 0) {
      if (ScriptObject* groupFormat = creation.groups[shared - 1]->elementFormat())
        seam = &static_cast<ElementFormatObject*>(groupFormat)->record();
    }
  }
  // Copied only after the comparison above, ready for the next element.
  creation.previousGroups = creation.groups;
  for (int64_t i = begin; i < end; ++i) setBoundaryAttributes(buffer, i, i == begin ? *seam : format);
  // The gap behind the element is provisional: if another element follows, its own seam overwrites
  // it.
  setBoundaryAttributes(buffer, end, format);
}

void TextBlockObject::prepareForComposition(cts::CoreServices& services) {
  ToplevelLayoutErrors errors(playerToplevelOf(this));
  cts::RunBuffer& buffer = *m_lineCreationData;
  // The justifier is an input of the break search, and shaping follows once the breaks are known.
  // The length that shaping answers, and not the count before it, is where createLine ends the
  // paragraph.
  cts::Justifier* justifier = justifierObject()->justifierRecord(services.memory, errors);
  cts::findBreakOpportunities(buffer, 0, buffer.count, justifier);
  m_paragraphLength = cts::shapeParagraph(buffer, 0, buffer.count, services.fallbackTable, 0);
  cts::raiseLayoutError(buffer.status, errors);
  m_lineCreationState = 2;
}

TextJustifierObject* TextBlockObject::justifierObject() {
  if (m_textJustifier) return m_textJustifier;
  // A block that reaches line creation without a justifier composes with
  // the one a constructed block gets: unjustified spaces for "en".
  if (!m_defaultJustifier) {
    ClassClosure* cls = playerToplevelOf(this)->getClassById(p::cls::SpaceJustifier);
    // The instance is made without running its script constructor, so the two setters below supply
    // the settings. It is kept in its own slot, so getTextJustifier still answers null.
    auto* made =
        static_cast<TextJustifierObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    made->setLocale(core()->internLatin1("en"));
    made->setLineJustification(core()->internLatin1("unjustified"));
    gc::writeBarrierRC(&m_defaultJustifier, made);
  }
  return static_cast<TextJustifierObject*>(m_defaultJustifier);
}

namespace {

// The font and size of the largest run of the range, nested groups searched
// and inline objects skipped; false for an entry of another kind.
bool largestRun(const cts::RunBuffer& buffer, int64_t begin, int64_t end, cts::ZVS_FCM_Font_*& font,
                int32_t& size, int32_t depth) {
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t kind = cts::kind(buffer, i);
    if (kind == cts::kInlineObjectEntry) continue;
    if (kind == cts::kGroupEntry) {
      const cts::RunBuffer* nested = cts::nestedBuffer(buffer, i);
      // Groups nested deeper than the limit are passed over without counting as a failure.
      if (depth < cts::kMaxGroupDepth && !largestRun(*nested, 0, nested->count, font, size, depth + 1))
        return false;
      continue;
    }
    if (kind > cts::kGroupEntry) return false;
    // The first of several equally large runs wins, and since the search starts from size 0, a run
    // of size 0 is not chosen. A range of inline objects alone leaves the font null.
    if (buffer.entries[i].fontSize <= size) continue;
    size = buffer.entries[i].fontSize;
    font = static_cast<cts::ZVS_FCM_Font_*>(buffer.entries[i].font);
  }
  return true;
}

}  // namespace

// Fills out with the baseline positions relative to the block's zero baseline, then the top and
// bottom extents in words 6 and 7. All eight stay 0 when no font is found. If the block has its
// own baseline font description, the text's fonts are not consulted, even if that description
// gives no font.
void TextBlockObject::baselineRecord(cts::CoreServices& services, int64_t begin, int64_t end, bool vertical,
                                     int32_t out[8]) {
  std::fill(out, out + 8, 0);
  cts::ZVS_FCM_Font_* font = nullptr;
  int32_t size = 0;
  if (m_baselineFontDescription) {
    // The block's own baseline font and size, whatever the text's.
    font = resolveLayoutFont(services, playerToplevelOf(this),
                             &static_cast<FontDescriptionObject*>(m_baselineFontDescription)->record());
    size = toLayoutUnits(m_baselineFontSize);
    if (font) {
      cts::addFont(m_fontRefs, font);
      m_fontMovies.watch(this, font);
    }
  } else if (!largestRun(*m_lineCreationData, begin, end, font, size, 0)) {
    ToplevelLayoutErrors(playerToplevelOf(this)).raiseError(cts::kLayoutErrorId);
  }
  if (!font) return;
  cts::Status status = 0;
  const int32_t unitsPerEm = cts::FCM_GetUnitsPerEm(status, font);
  if (unitsPerEm <= 0) return;
  int32_t positions[cts::kBaselineCount];
  // Font units are scaled to the size: 1638 of 2048 units at 12 pixels (24576) gives 19656. The
  // product needs 64 bits, since 2000 units at 720 pixels already pass the 32-bit range.
  for (uint32_t i = 0; i < cts::kBaselineCount; ++i)
    positions[i] = int32_t(int64_t(cts::FCM_GetBaseline(status, font, i, vertical)) * size / unitsPerEm);
  // A second loop, because the zero baseline's position may come later in the array than the one
  // being shifted. The zero baseline itself becomes 0.
  for (uint32_t i = 0; i < cts::kBaselineCount; ++i) out[i] = positions[i] - positions[m_baselineZero];
  // Zero baseline codes below 3 take the ideographic top and bottom as the extents, the others the
  // ascent and descent.
  const bool ideographic = m_baselineZero < 3;
  out[6] = out[ideographic ? cts::kIdeographicTop : cts::kAscentLine];
  out[7] = out[ideographic ? cts::kIdeographicBottom : cts::kDescentLine];
}

void TextBlockObject::foldRotatedGroup(cts::CoreServices& services, int64_t begin, int64_t end,
                                       uint32_t rotation) {
  cts::RunBuffer& buffer = *m_lineCreationData;
  int32_t box[8];
  // Measured while the entries still stand singly in the buffer; after makeGroup the whole range
  // is one entry at begin.
  baselineRecord(services, begin, end, false, box);
  for (int64_t i = begin; i < end; ++i) {
    if (cts::kind(buffer, i) != cts::kInlineObjectEntry) continue;
    const auto* inlineBox = static_cast<const cts::InlineObjectBox*>(buffer.entries[i].reference);
    if (!inlineBox) continue;
    // Turned in a copy, because setInlineBox writes to the same entry the original is read from.
    cts::InlineObjectBox turned = *inlineBox;
    cts::rotateBox(rotation, turned.left, turned.right, turned.top, turned.bottom);
    cts::setInlineBox(buffer, i, turned);
  }
  cts::makeGroup(buffer, begin, end);
  // From here on begin names the group entry, so rotation and box apply to the group as a whole
  // and not to its first character.
  cts::setEntryField(buffer, begin, cts::kRotationField, rotation);
  cts::GroupBox groupBox;
  std::copy(box, box + 8, groupBox.words);
  cts::setGroupBox(buffer, begin, groupBox);
  ToplevelLayoutErrors errors(playerToplevelOf(this));
  cts::raiseLayoutError(buffer.status, errors);
}

// ---- line creation ----

ScriptObject* TextBlockObject::DoCreateTextLine(ScriptObject* previousLine, double width, double lineOffset,
                                                AotBool fitSomething, ScriptObject* reuseLine) {
  auto* reuse = static_cast<TextLineObject*>(reuseLine);
  // The line leaves its old block, this one or another, before anything is composed, so it stays
  // unlinked even when creation then fails.
  if (reuse && reuse->block()) reuse->block()->unlinkQuietly(reuse, reuse);
  TextLineObject* made = nullptr;
  PlayerToplevel* top = playerToplevelOf(this);
  runProtected(
      core(),
      [&] {
        made = createLine(static_cast<TextLineObject*>(previousLine), width, lineOffset, fitSomething != 0,
                          reuse);
      },
      [&](Exception* exception) {
        // An error in composing does not reach the calling script: it is reported as uncaught, and
        // the caller gets null.
        made = nullptr;
        reportUncaughtScriptError(PlayerAvmCore::of(core()), exception, nullptr, top);
      });
  return reinterpret_cast<ScriptObject*>(made);
}

// Two kinds of numbers run side by side here. Positions count entries of the run buffer, indices
// count characters of the raw text; lookups in the line list need indices, and cts::textIndex
// leads from one to the other.
TextLineObject* TextBlockObject::createLine(TextLineObject* previous, double width, double lineOffset,
                                            bool fitSomething, TextLineObject* reuse) {
  cts::CoreServicesSlot* slot = nullptr;
  cts::CoreServices* services = coreServices(slot);
  // Held until the function returns, so building, composing and filling all happen under one lock.
  cts::CoreLockScope lock(slot->lock());
  if (reuse && (!m_content || (width == 0 && !fitSomething))) {
    TextLineFill empty{};
    empty.block = nullptr;
    reuse->resetForReuse();
    // Filling with an empty record and a null block leaves the reused line blank and outside any
    // block.
    reuse->fill(empty);
    reuse->setValidityCode(kLineInvalid, false);
    if (width == 0) setCreationResult(2);
    return nullptr;
  }
  // The two stages are separate tests because findBoundary may already have built the buffer and
  // stopped at state 1; then only the second one runs.
  if (m_lineCreationState == 0) buildLineCreationData(*services);
  if (m_lineCreationState == 1) prepareForComposition(*services);
  cts::RunBuffer& buffer = *m_lineCreationData;
  const int64_t begin = previous ? previous->endPosition() : 0;
  // Also true at once for content that added no text, where the paragraph length is 0.
  if (begin >= m_paragraphLength) {
    setCreationResult(3);
    return nullptr;
  }
  ToplevelLayoutErrors errors(playerToplevelOf(this));
  BlockTabStops stops{
      {findTabStop, matchesDecimal}, static_cast<ObjectVectorObject*>(m_tabStops), m_content, lineOffset};
  cts::LineResult result{};
  const int64_t end = cts::composeLine(
      buffer, begin, m_paragraphLength, uint32_t(m_bidiLevel), toLayoutUnits(width), fitSomething,
      justifierObject()->justifierRecord(services->memory, errors), &stops.base, result);
  cts::raiseLayoutError(buffer.status, errors);
  // The composer made no progress, so not even one position went into the width. No line is made
  // and the list stays as it was.
  if (end == begin) {
    setCreationResult(2);
    return nullptr;
  }
  TextLineFill fill{};
  fill.block = this;
  fill.previous = previous;
  fill.specifiedWidth = width;
  fill.beginPosition = int32_t(begin);
  fill.trailingStart = int32_t(result.contentEnd);
  fill.endPosition = int32_t(end);
  // Line rotation codes 1 and 3 ask the font for its vertical baselines.
  baselineRecord(*services, begin, end, m_lineRotation == 1 || m_lineRotation == 3, fill.baselines);
  cts::alignToBaselines(buffer, begin, end, fill.baselines);
  cts::raiseLayoutError(buffer.status, errors);
  fill.beginIndex = int32_t(cts::textIndex(buffer, begin));
  // At the buffer's end there is no entry to ask for an index, so the raw text's length stands in.
  fill.endIndex = end < buffer.count ? int32_t(cts::textIndex(buffer, end)) : rawTextLength();
  fill.unjustifiedWidth = result.naturalWidth;
  fill.width = result.finalWidth;
  fill.hasTabs = result.hasTab;
  fill.fitSomething = fitSomething;

  // The old line that holds the new line's end follows it.
  TextLineObject* next = lineAtIndex(fill.endIndex);
  // Guards against a line that would follow itself.
  if (next == reuse) next = nullptr;
  // The raw length that stood before next in the old list. It is measured before the new line is
  // linked in, for comparison with the new sum further down.
  int32_t offset = 0;
  for (TextLineObject* line = m_firstLine; next && line && line != next; line = line->next())
    offset += line->rawLength();
  TextLineObject* firstHeld = lineAtIndex(fill.beginIndex);
  // Lines whose text the new line takes over become invalid, later ones possibly invalid. False
  // keeps the run buffer, which is still in use below.
  if (firstHeld) invalidateLines(firstHeld, lineAtIndex(fill.endIndex - 1), false);

  TextLineObject* line = reuse;
  if (!line) line = TextLineObject::make(playerToplevelOf(this));
  cts::FontList fonts{&services->memory};
  struct FontListScope {
    cts::FontList& list;
    ~FontListScope() { cts::freeFontList(list); }
  } fontsScope{fonts};
  auto* cls = static_cast<TextBlockClass*>(playerToplevelOf(this)->getClassById(p::cls::TextBlock));
  const cts::LineBox box{fill.baselines[6], fill.baselines[7]};
  // While this scope lives, the class knows which block is creating, and graphicElementOf can
  // answer from that block's graphics.
  TextBlockClass::CreatingScope creating(*cls, this);
  fill.iterator = new (gc::GC::gcOf(this))
      cts::LineIterator(buffer, begin, result.contentEnd, end, uint32_t(m_bidiLevel), box,
                        playerToplevelOf(this), uint32_t(m_lineRotation), fonts, *cls);
  // The list is local and freed on the way out, so the line must not keep this pointer.
  fill.embeddedFonts = &fonts;
  fill.next = next;
  // Reset only now, so the returns above for a finished paragraph or too small a width leave the
  // line's contents untouched.
  if (line == reuse) reuse->resetForReuse();
  // Old lines that drop out between previous and next lose their link to the neighbour that stays,
  // so a walk back from them cannot enter the live list.
  if (previous && previous->next() && previous->next() != next) previous->next()->setPrevious(nullptr);
  if (next && next->previous() && next->previous() != previous) next->previous()->setNext(nullptr);
  line->fill(fill);
  if (m_hasEventMirrors) {
    // Uses the content's end and not the line's, so trailing positions lie outside the mirror
    // regions.
    const int32_t lineEnd = result.contentEnd < buffer.count
                                ? int32_t(cts::textIndex(buffer, result.contentEnd))
                                : rawTextLength();
    buildLineMirrorRegions(playerToplevelOf(this), line, previous, m_content, fill.beginIndex, lineEnd);
  }

  if (!previous) gc::writeBarrierRC(&m_firstLine, line);
  if (next) {
    int32_t sum = 0;
    bool allValid = true;
    for (TextLineObject* back = line; back; back = back->previous()) {
      sum += back->rawLength();
      allValid = allValid && back->isValid();
    }
    if (sum != offset) {
      // Adjusts the following line so that raw lengths stay contiguous. For old lines of 10 and 10
      // and a new first line of 14, index 14 lies in the second line: offset is 10, sum is 14, and
      // that line shrinks to 10 + 10 - 14 = 6, which still ends at 20.
      next->setRawLength(next->rawLength() + offset - sum);
    } else if (allValid) {
      // The new line ends exactly where next began and everything before is valid, so the run of
      // possibly invalid lines from next on can be trusted again. The first line with another code
      // ends the run.
      for (TextLineObject* later = next; later && later->validityCode() == kLinePossiblyInvalid;
           later = later->next())
        later->setValidityCode(kLineValid, false);
    }
  } else {
    gc::writeBarrierRC(&m_lastLine, line);
  }
  markFirstInvalidLineDirty();
  // The composer marks every line end alike; a line that ends before the
  // paragraph's end where no break is allowed was broken in an emergency.
  const bool emergency = end < m_paragraphLength && cts::gapField(buffer, end, cts::kBreakClassField) < 2;
  // Result 1 reports the emergency break and 0 a normal one; the paragraph's own end counts as
  // normal.
  setCreationResult(emergency ? 1 : 0);
  return line;
}

// ---- boundaries ----

int32_t TextBlockObject::findBoundary(int32_t index, bool words, bool backward) {
  PlayerToplevel* top = playerToplevelOf(this);
  if (!m_content || index < 0 || index >= rawTextLength()) top->throwRangeError(kIndexOutOfBoundsError);
  TextLineObject* line = lineAtIndex(index);
  // Only an existing line that is not valid is an error; an index that no line covers yet goes on
  // to the search.
  if (line && !line->isValid()) {
    PlayerAvmCore::of(core())->throwPlayerError(top->getClassById(p::cls::IllegalOperationError),
                                                kTextLineINVALIDUsedAccessError);
  }
  // State 1 is enough here, since cluster stops are read from the analysed buffer without shaping.
  // The state stays at 1 for createLine to carry on from.
  if (m_lineCreationState == 0) {
    runProtected(
        core(),
        [&] {
          cts::CoreServicesSlot* slot = nullptr;
          cts::CoreServices* services = coreServices(slot);
          cts::CoreLockScope lock(slot->lock());
          buildLineCreationData(*services);
        },
        [&](Exception* exception) {
          reportUncaughtScriptError(PlayerAvmCore::of(core()), exception, nullptr, top);
        });
  }
  // Still null when the build failed before it had a buffer; that error was already reported
  // above.
  if (!m_lineCreationData) top->throwArgumentError(kIndexOutOfBoundsError);
  const int64_t stop = cts::findClusterStop(*m_lineCreationData, index, words, backward);
  if (stop < 0) top->throwArgumentError(kIndexOutOfBoundsError);
  return int32_t(stop);
}

String* TextBlockObject::dump() { return dumpTextLines(playerToplevelOf(this), m_firstLine, true); }

// ---- the class ----

ScriptObject* TextBlockClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextBlockObject>(ivtable, ivtable, prototype);
}

cts::LayoutErrorRaiser& TextBlockClass::errors(PlayerToplevel* toplevel) {
  // Made once and kept by the class, so the toplevel of the first call stays with it.
  if (!m_errors) m_errors = std::make_unique<ToplevelLayoutErrors>(toplevel);
  return *m_errors;
}

bool TextBlockClass::isDeviceFont(const cts::ZVS_FCM_Font_* font) {
  cts::CoreServicesSlot* slot = textCoreServicesOf(core());
  // Asks the slot only for the services it already has; with none, or without a font cache, the
  // font does not count as a device font.
  cts::CoreServices* services = slot ? slot->services() : nullptr;
  cts::FontName name;
  return services && services->fontCache && cts::findCacheEntryForFont(services->fontCache, font, name);
}

const cts::ZVS_FCM_Font_* TextBlockClass::fallbackFont() {
  cts::CoreServicesSlot* slot = textCoreServicesOf(core());
  cts::CoreServices* services = slot ? slot->services() : nullptr;
  return services ? services->fallbackFontObject : nullptr;
}

Atom TextBlockObject::graphicElementAt(uint32_t clientWord) {
  auto* graphics = static_cast<ObjectVectorObject*>(m_graphicElements);
  // The word is 1-based, so 0 and anything beyond the vector's length give null rather than a read
  // outside it.
  if (!graphics || clientWord == 0 || clientWord > graphics->getLength()) return kNullObjectAtom;
  return graphics->getUintProperty(clientWord - 1);
}

Atom TextBlockClass::graphicElementOf(uint32_t clientWord) {
  // Null outside a CreatingScope, as no block is then known to look in.
  return m_creating ? m_creating->graphicElementAt(clientWord) : kNullObjectAtom;
}

}  // namespace velmora
