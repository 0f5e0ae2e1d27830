// cts::LineIterator: the collected owner of one text line's line program.
// While the program is written it gathers what the line's drawing and atom
// queries need (glyph counts by font kind, translucent colour, atoms, the
// line's GraphicElements in a Vector, the embedded fonts in the creator's
// font list); walkGlyphs is the drawing walk of the text display object and
// the text line.
//
// Invariant: the iterator owns its program and frees it through the
// services the program was written with, in its destructor; the inline
// objects' vector is stored through the counted write barrier.
#pragma once

#include <cstdint>
#include <vector>

#include "gc/collector/GCObject.h"
#include "text/engine/lines/LineProgram.h"
#include "vm/core/values/Atom.h"

namespace velmora {
class ObjectVectorObject;
class PlayerToplevel;
}  // namespace velmora

namespace cts {

// The embedded fonts the lines of a text block use, each once. The text
// block's own record (issue 228) may carry more; this is what the
// statistics pass appends to.
struct FontList {
  MemoryServices* services = nullptr;
  ZVS_FCM_Font_** fonts = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
};
// Appends font when the list does not hold it; false when growing failed.
bool addFont(FontList& list, ZVS_FCM_Font_* font);
void freeFontList(FontList& list);

// What the creator knows of the line's fonts and inline objects: whether a
// font is one of the device font cache's, the core's built-in fallback
// font, and each inline object's GraphicElement from its client word (an
// atom does not fit the 32-bit client word on a 64-bit host). The drawing
// walk asks it too, so it lives as long as the player's text classes.
class LineSources {
 public:
  virtual bool isDeviceFont(const ZVS_FCM_Font_* font) = 0;
  virtual const ZVS_FCM_Font_* fallbackFont() = 0;
  virtual velmora::Atom graphicElementOf(uint32_t clientWord) = 0;

 protected:
  ~LineSources() = default;
};

// The drawing walk's visitor; positions arrive in its frame (origin and
// rotation). A callback answering 0 stops the walk.
struct GlyphRunVisitor {
  int32_t (*cluster)(GlyphRunVisitor* visitor, int32_t clusterIndex, int32_t xLeft);
  int32_t (*glyph)(GlyphRunVisitor* visitor, uint32_t kind, uint32_t glyph, int32_t x, int32_t y,
                   uint32_t runFlags);
  int32_t (*inlineObject)(GlyphRunVisitor* visitor, int32_t x, int32_t y, uint32_t object);
  int32_t originX = 0;
  int32_t originY = 0;
  uint32_t rotation = 0;
  // The run's state at the last reported glyph, for the caller's drawing
  // (an inline object sets the colour, client word and rotation too).
  ZVS_FCM_Font_* font = nullptr;
  int32_t size = 0;
  uint32_t colour = 0;
  uint32_t clientWord = 0;
  uint32_t glyphRotation = 0;
};

enum GlyphWalkFlags : uint32_t {
  kWalkClusters = 1u << 0,
  kWalkDeviceGlyphs = 1u << 1,
  kWalkEmbeddedGlyphs = 1u << 2,
  kWalkInlineObjects = 1u << 3,
};
enum GlyphRunFlags : uint32_t {
  kNewRun = 1u << 0,
  kRunStateChanged = 1u << 1,
  kLastGlyph = 1u << 2,
};

class LineIterator : public gc::GCFinalizedTracedObject {
 public:
  // Runs the statistics pass over begin..end-1 (appending the embedded
  // fonts to fontList), then writes the program; a failed buffer status is
  // raised through the top level (Error 1000 or 2161) after the program is
  // freed.
  LineIterator(RunBuffer& buffer, int64_t begin, int64_t trailingBegin, int64_t end, uint32_t paragraphLevel,
               const LineBox& lineBox, velmora::PlayerToplevel* toplevel, uint32_t rotation,
               FontList& fontList, LineSources& sources);
  ~LineIterator() override;

  // 1 when the walk completed, 0 when a callback stopped it.
  int32_t walkGlyphs(GlyphRunVisitor& visitor, uint32_t flags);
  // 8 + opcode bytes + 4 * operands, nested programs included; counted on
  // first use.
  int64_t programSize();

  const LineProgram* program() const { return m_program; }
  uint32_t rotation() const { return m_rotation; }
  int32_t deviceGlyphs() const { return m_deviceGlyphs; }
  int32_t embeddedGlyphs() const { return m_embeddedGlyphs; }
  int32_t atomCount() const { return m_atomCount; }
  bool hasTranslucentColour() const { return m_hasTranslucentColour; }
  velmora::ObjectVectorObject* inlineObjects() const { return m_inlineObjects; }
  // The GraphicElement of the inline object of the client word (the
  // walker's), or null.
  velmora::Atom graphicElementFor(uint32_t clientWord) const;
  // The inline box the object of the client word was laid out with (as the
  // run buffer held it), or null.
  const InlineObjectBox* inlineBoxFor(uint32_t clientWord) const;

 private:
  // 0, or the error id of what the pass cannot take (an entry of kind 0,
  // a font list that cannot grow).
  int32_t gatherStatistics(const RunBuffer& buffer, int64_t begin, int64_t end, FontList& fontList,
                           int32_t depth);
  void addInlineObject(uint32_t clientWord, const InlineObjectBox* box);

  LineProgram* m_program = nullptr;
  uint32_t m_rotation;
  int32_t m_deviceGlyphs = 0;
  int32_t m_embeddedGlyphs = 0;
  int32_t m_atomCount = 0;
  bool m_hasTranslucentColour = false;
  velmora::ObjectVectorObject* m_inlineObjects = nullptr;  // counted
  std::vector<uint32_t> m_inlineClientWords;               // beside its elements
  std::vector<InlineObjectBox> m_inlineBoxes;              // beside them too
  velmora::PlayerToplevel* m_toplevel;
  LineSources& m_sources;
  // The drawing walk's state.
  int64_t m_walkOpcodes = 0;
  int64_t m_walkOperands = 0;
  int64_t m_programSize = 0;
};

}  // namespace cts
