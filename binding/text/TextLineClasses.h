// The native half of plumo.text.engine.TextLine (player class 415): one
// composed line of a text block, a display container whose node shows the
// line. It keeps its place in the block's list, its measures (pixels, from
// the composer's 1/2048 pixel), its validity word and its line iterator.
//
// Invariants: only the block makes a line (script construction is #2012);
// a "static" line has no block and never gets one again; the baseline
// record is eight words in 1/2048 pixel, the six baselines in the order of
// the baselineZero codes, then the ascent and the descent.
#pragma once

#include <cstdint>

#include "binding/display/ContainerClasses.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/text/LayoutFontResolver.h"
#include "binding/text/LineIterator.h"
#include "binding/text/TextSObject.h"
#include "player/movie/ScriptPlayer.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ContentElementObject;
class ObjectVectorObject;
class TextBlockObject;
class TextLineMirrorRegionObject;
class TextLineObject;

// The corners of a line's drawing bounds, in twips.
struct TwipBounds {
  int32_t left, top, right, bottom;
  bool operator==(const TwipBounds&) const = default;
};
// The drawing bounds of a line of the measures (pixels), turned by the
// rotation code: the two corners each rotation takes.
TwipBounds turnedLineBounds(int32_t rotation, double ascent, double descent, double width);

// An atom of a line (a cluster or an inline graphic) in 1/2048 pixel of
// line coordinates (y down, the baseline at 0), as a query found it.
struct TextLineAtom {
  int32_t left, bottom, right, top, center;
  int32_t beginIndex, endIndex;  // text-block indices, begin <= end
  uint32_t rotation;
  int32_t bidiLevel;
  bool wordBoundaryOnLeft;
};

// What the block hands a line it fills.
struct TextLineFill {
  TextBlockObject* block;
  TextLineObject* previous;
  TextLineObject* next;
  double specifiedWidth;
  int32_t beginPosition;
  int32_t trailingStart;
  int32_t endPosition;
  int32_t beginIndex;
  int32_t endIndex;
  int32_t unjustifiedWidth;  // 1/2048 pixel
  int32_t width;
  bool hasTabs;
  bool fitSomething;
  int32_t baselines[8];
  cts::LineIterator* iterator;
  const cts::FontList* embeddedFonts;  // the program's, whose movies the line watches
};

class TextLineObject final : public ContainerObject, public player::MovieFontUser {
 public:
  TextLineObject(VTable* ivtable, ScriptObject* prototype) : ContainerObject(ivtable, prototype) {}
  ~TextLineObject() override;

  // ---- what the block calls ----
  // A new line with its display node (the class refuses script's new).
  static TextLineObject* make(PlayerToplevel* toplevel);
  // Links, measures and program; the children a reused line had give way
  // to the line's inline graphics.
  void fill(const TextLineFill& fill);
  // A line made again starts from the display state of a new one: no
  // children and no cached surface; alpha, blend mode (and no blend
  // shader), mask, rotation, scale-9 grid, scales, matrix, colour
  // transform, visibility and position reset in that order, and no
  // listeners.
  void resetForReuse();
  int32_t endPosition() const { return m_endPosition; }
  // The word stored; "static" drops the block; notify marks the block's
  // first-invalid-line cache.
  void setValidityCode(int32_t code, bool notify);
  int32_t validityCode() const { return m_validity; }
  bool isValid() const { return m_validity == kValidCode; }
  TextBlockObject* block() const { return m_textBlock; }
  void setBlock(TextBlockObject* block);
  TextLineObject* next() const { return m_nextLine; }
  TextLineObject* previous() const { return m_previousLine; }
  void setNext(TextLineObject* line);
  void setPrevious(TextLineObject* line);
  int32_t rawLength() const { return m_rawTextLength; }
  void setRawLength(int32_t length) { m_rawTextLength = length; }
  // The drawing bounds in twips, turned by the line's rotation.
  const TwipBounds& drawingBounds() const { return m_bounds; }
  const cts::LineIterator* lineIterator() const { return m_lineIterator; }
  // What the line's display node draws from: the line box, the glyphs'
  // extent and the iterator, set again by every fill.
  const TextSObject& nodeDrawing() const { return m_nodeDrawing; }
  TextSObject& nodeDrawing() { return m_nodeDrawing; }
  // The drawing record of a line's display node; null for any other node.
  static TextSObject* nodeDrawingOf(player::SObject* node);

  // A movie of the program's embedded fonts frees them: the line turns
  // invalid without its program (no atoms, no glyphs to draw), as it stays
  // until the block makes it again.
  void movieFontsReleased(player::ScriptPlayer* movie) override;

  // ---- mirror regions ----
  // Appends a region to the line's vector (made on first use).
  void addMirrorRegion(TextLineMirrorRegionObject* region);
  // The last region of the line whose element (quiet form) is element.
  TextLineMirrorRegionObject* lastMirrorRegionOf(ContentElementObject* element);
  bool hasMirrorRegions() const;

  // ---- event mirroring ----
  // With regions: true for "mouseMove" and "rollOut", and for a type a
  // region's mirror listens to; else the dispatcher's answer.
  bool hasListenersFor(Atom type, bool filtered) override;
  // The line's own listeners, then, for an event at the valid line, its
  // forwarding to the regions' mirrors: a mouse event to the regions under
  // its point (edges right and bottom outside), with "mouseOut" and
  // "mouseOver" made for regions the pointer left and entered.
  void invokeListeners(EventObject* event, bool filtered) override;

  // ---- natives ----
  ScriptObject* textBlock();
  // The line's regions, or null when it has none.
  ScriptObject* mirrorRegions();
  AotBool hasGraphicElement();
  AotBool hasTabs() { return m_hasTabs; }
  ScriptObject* nextLine() { return reinterpret_cast<ScriptObject*>(m_nextLine); }
  ScriptObject* previousLine() { return reinterpret_cast<ScriptObject*>(m_previousLine); }
  double ascent() { return m_baselines[6] / 2048.0; }
  double descent() { return -m_baselines[7] / 2048.0; }
  double textHeight() { return ascent() + descent(); }
  double textWidth() { return m_textWidth; }
  int32_t textBlockBeginIndex() { return m_textBlockBeginIndex; }
  int32_t rawTextLength() { return m_rawTextLength; }
  double specifiedWidth() { return m_specifiedWidth; }
  double unjustifiedTextWidth() { return m_unjustifiedTextWidth; }
  String* validity();
  // #2007 for null; #2008 for a change the line's state refuses.
  void setValidity(String* value);
  int32_t atomCount();
  // #2007 for null, #2008 for a name outside the six baselines.
  double getBaselinePosition(String* baseline);
  // The line's dump under an XML declaration; null unless it is valid.
  String* dump();

  // ---- atoms (TextLineAtoms.cpp) ----
  // -1 when no atom holds the index or the point (pixels, line coordinates).
  int32_t getAtomIndexAtCharIndex(int32_t charIndex);
  int32_t doGetAtomIndexAtPoint(double x, double y);
  // #2006 for an index outside 0 .. atomCount - 1.
  ScriptObject* getAtomBounds(int32_t atomIndex);
  int32_t getAtomBidiLevel(int32_t atomIndex);
  String* getAtomTextRotation(int32_t atomIndex);
  int32_t getAtomTextBlockBeginIndex(int32_t atomIndex);
  int32_t getAtomTextBlockEndIndex(int32_t atomIndex);
  double getAtomCenter(int32_t atomIndex);
  AotBool getAtomWordBoundaryOnLeft(int32_t atomIndex);
  ScriptObject* getAtomGraphic(int32_t atomIndex);

  // The stored word of a validity outside the four.
  static constexpr int32_t kValidCode = 0;
  static constexpr int32_t kOtherValidity = -1;

 private:
  TextBlockObject* m_textBlock = nullptr;    // counted
  TextLineObject* m_nextLine = nullptr;      // counted
  TextLineObject* m_previousLine = nullptr;  // counted
  int32_t m_rawTextLength = 0;
  double m_specifiedWidth = 0;
  double m_unjustifiedTextWidth = 0;
  int32_t m_textBlockBeginIndex = 0;
  double m_textWidth = 0;
  int32_t m_validity = kValidCode;
  String* m_otherValidity = nullptr;  // counted, the word outside the four
  int32_t m_beginPosition = 0;
  int32_t m_trailingStart = 0;
  int32_t m_endPosition = 0;
  bool m_hasTabs = false;
  bool m_fitSomething = false;
  int32_t m_baselines[8] = {};
  cts::LineIterator* m_lineIterator = nullptr;
  FontMovieWatch m_fontMovies;  // the movies of the program's embedded fonts
  int32_t m_atomCacheIndex = -1;
  TwipBounds m_bounds = {};

  // Each inline graphic's holder (a static line's copy of it) placed where
  // the walk puts it and made a child of the line.
  void placeGraphics();

  enum class AtomQuery { kAtPoint, kAtCharIndex, kAtIndex };
  // Walks the atoms until one matches; true with the cache filled.
  bool findAtom(AtomQuery query, int32_t first, int32_t second);

 public:
  // Every atom of the line in visual order (one walk; the cache stays).
  std::vector<TextLineAtom> atoms();
  // The cached atom of the index, looked up when it is not the cached one
  // (RangeError #2006 outside the atoms).
  const TextLineAtom& atomAt(int32_t atomIndex);

 private:
  TextLineAtom m_atom = {};
  ScriptObject* m_atomGraphicElement = nullptr;  // counted
  // The regions under the point the event names, and the mirrors' share
  // of the event.
  void forwardToMirrors(EventObject* event);

  TextSObject m_nodeDrawing;
  ObjectVectorObject* m_mirrorRegions = nullptr;  // counted, a Vector.<TextLineMirrorRegion>
};

// Script construction is refused (#2012); the block makes lines natively.
class TextLineClass final : public PlainDisplayClass<TextLineObject, true> {
 public:
  explicit TextLineClass(VTable* cvtable) : PlainDisplayClass(cvtable) {}
};

}  // namespace velmora
