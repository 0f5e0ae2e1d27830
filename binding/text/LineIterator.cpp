// The line iterator: the statistics pass, the program it owns, and the
// drawing walk over walkLineProgram, which turns positions into the
// visitor's frame and marks runs of one font, size, colour, rotation and
// client word.
#include "binding/text/LineIterator.h"

#include <algorithm>

#include "binding/core/PlayerToplevel.h"
#include "gc/barriers/WriteBarrier.h"
#include "text/engine/core/FixedPoint.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace cts {

// False leaves the list as it was, since fonts and capacity change after the reallocation has
// succeeded.
bool addFont(FontList& list, ZVS_FCM_Font_* font) {
  if (std::find(list.fonts, list.fonts + list.count, font) != list.fonts + list.count) return true;
  if (list.count == list.capacity) {
    // A list without services cannot grow, so it can take no new font.
    if (list.services == nullptr) return false;
    // From 128 entries, then by half once past 15 entries, else doubled.
    const int64_t capacity = list.capacity == 0 ? 128
                             : list.count > 15  ? list.capacity + list.capacity / 2
                                                : list.capacity * 2;
    // Starting empty, the capacity runs 128, 192, 288. The old array is replaced through the same
    // services that freeFontList releases it with.
    void* grown = list.services->reallocate(list.services, list.fonts, size_t(capacity) * sizeof(void*));
    if (grown == nullptr) return false;
    list.fonts = static_cast<ZVS_FCM_Font_**>(grown);
    list.capacity = capacity;
  }
  list.fonts[list.count++] = font;
  return true;
}

// Frees the array of pointers, not the fonts. The list is empty afterwards and can be filled
// again.
void freeFontList(FontList& list) {
  if (list.services != nullptr) list.services->release(list.services, list.fonts);
  list.fonts = nullptr;
  list.count = list.capacity = 0;
}

LineIterator::LineIterator(RunBuffer& buffer, int64_t begin, int64_t trailingBegin, int64_t end,
                           uint32_t paragraphLevel, const LineBox& lineBox, velmora::PlayerToplevel* toplevel,
                           uint32_t rotation, FontList& fontList, LineSources& sources)
    : m_rotation(rotation), m_toplevel(toplevel), m_sources(sources) {
  // Both ends are forced into the buffer with begin <= end: for 10 entries, begin 12 and end 5
  // both become 10, an empty range. The end is clamped against the already clamped begin, so the
  // order matters.
  begin = std::clamp<int64_t>(begin, 0, buffer.count);
  end = std::clamp<int64_t>(end, begin, buffer.count);
  // Statistics come first, so a range they refuse gets no program. Fonts already appended to the
  // creator's list stay there after a failure.
  int32_t errorId = gatherStatistics(buffer, begin, end, fontList, 0);
  if (errorId == 0) {
    m_program = writeLineProgram(buffer, begin, trailingBegin, end, paragraphLevel, lineBox);
    errorId = layoutErrorId(buffer.status);
  }
  if (errorId == 0) return;
  // The destructor does not run for a constructor that throws.
  if (m_program != nullptr) freeLineProgram(*m_program->services, m_program);
  // A program can exist although the buffer's status failed, so both it and the counted vector are
  // let go before the throw.
  m_program = nullptr;
  gc::releaseRCPointer(&m_inlineObjects);
  m_toplevel->throwErrorOfClass(velmora::ErrorClass::kError, errorId);
}

LineIterator::~LineIterator() {
  // The services are read from the program itself, so the iterator needs no pointer to the run
  // buffer after construction.
  if (m_program != nullptr) freeLineProgram(*m_program->services, m_program);
  m_program = nullptr;
  gc::releaseRCPointer(&m_inlineObjects);
}

// Nested groups add to the same counters and the same font list, so the totals cover the whole
// line.
int32_t LineIterator::gatherStatistics(const RunBuffer& buffer, int64_t begin, int64_t end,
                                       FontList& fontList, int32_t depth) {
  for (int64_t i = begin; i < end; ++i) {
    const RunEntry& entry = buffer.entries[i];
    const uint32_t entryKind = kind(buffer, i);
    if (entryKind >= kGlyphEntry && entryKind <= kFixedAdvanceEntry) {
      auto* font = static_cast<ZVS_FCM_Font_*>(entry.font);
      if (m_sources.isDeviceFont(font)) {
        ++m_deviceGlyphs;
      } else {
        // The fallback font counts as an embedded glyph but is left out of the list.
        if (font != m_sources.fallbackFont() && !addFont(fontList, font)) return kOutOfMemoryErrorId;
        ++m_embeddedGlyphs;
      }
      // The top byte is the opacity: 0x80FF0000 sets the flag, 0xFFFF0000 does not.
      if ((entry.colour >> 24) != 0xFF) m_hasTranslucentColour = true;
      const CaretList* carets = attributes(buffer, i).caretList;
      // Each caret inside a glyph adds an atom, and a cluster boundary adds one more: a glyph with
      // two carets on a boundary counts 3, one with neither counts 0.
      m_atomCount +=
          int32_t(carets != nullptr ? carets->count : 0) + (hasFlag(buffer, i, kClusterBoundary) ? 1 : 0);
    } else if (entryKind == kInlineObjectEntry) {
      addInlineObject(entry.clientWord, static_cast<const InlineObjectBox*>(entry.reference));
      ++m_atomCount;
    } else if (entryKind == kGroupEntry && depth < kMaxGroupDepth) {
      const RunBuffer* nested = nestedBuffer(buffer, i);
      if (const int32_t failed = gatherStatistics(*nested, 0, nested->count, fontList, depth + 1))
        return failed;
    } else {
      // Reached by an entry of an unlisted kind and by a group nested at kMaxGroupDepth, which
      // bounds the recursion.
      return kLayoutErrorId;
    }
  }
  return 0;
}

// The vector, the client words and the boxes grow together, so one index names the same object in
// all three. The lookups below depend on that.
void LineIterator::addInlineObject(uint32_t clientWord, const InlineObjectBox* box) {
  namespace p = velmora::abc::player;
  // The vector is made on the first inline object; a line without one keeps it null.
  if (m_inlineObjects == nullptr) {
    auto* vectors = static_cast<velmora::VectorClass*>(m_toplevel->builtinClassAt(velmora::kVectorClassId));
    gc::writeBarrierRC(&m_inlineObjects,
                       vectors->newVector(m_toplevel->getClassById(p::cls::GraphicElement), 0));
  }
  const velmora::Atom element = m_sources.graphicElementOf(clientWord);
  m_inlineObjects->push(&element, 1);
  m_inlineClientWords.push_back(clientWord);
  // A missing box is stored as zeros to keep the indices aligned, so inlineBoxFor returns a zero
  // box for it, not null.
  m_inlineBoxes.push_back(box ? *box : InlineObjectBox{0, 0, 0, 0});
}

// The pointer leads into m_inlineBoxes, which grows during construction alone, so it holds for the
// iterator's life. If a client word occurs twice, the first object wins.
const InlineObjectBox* LineIterator::inlineBoxFor(uint32_t clientWord) const {
  for (size_t i = 0; i < m_inlineClientWords.size(); ++i)
    if (m_inlineClientWords[i] == clientWord) return &m_inlineBoxes[i];
  return nullptr;
}

velmora::Atom LineIterator::graphicElementFor(uint32_t clientWord) const {
  // A match implies that the vector exists, since both are filled by addInlineObject; with no
  // inline objects the loop does not run.
  for (size_t i = 0; i < m_inlineClientWords.size(); ++i)
    if (m_inlineClientWords[i] == clientWord) return m_inlineObjects->getUintProperty(uint32_t(i));
  return velmora::kNullObjectAtom;
}

namespace {

// The drawing walk as a visitor of walkLineProgram: it answers nonzero to
// stop the program walk.
struct GlyphWalk : LineVisitor {
  GlyphRunVisitor& visitor;
  LineSources& sources;
  uint32_t flags;
  // Copies of the visitor's frame, which onGroup replaces for a nested program while the visitor's
  // own fields stay unchanged.
  int32_t originX, originY;
  uint32_t rotation;
  // Glyphs of the requested kinds still to report, groups included.
  int32_t glyphsLeft;
  int32_t clusterIndex = 0;
  // Set at the start, after an inline object and on both sides of a group, so the next reported
  // glyph opens a run.
  bool newRun = true;
  bool reportedAny = false;
  int64_t opcodes = 0, operands = 0;
  const ZVS_FCM_Font_* checkedFont = nullptr;
  bool checkedDevice = false;

  GlyphWalk(GlyphRunVisitor& v, LineSources& s, uint32_t f, int32_t left)
      : LineVisitor{onGlyph, onObject, onGroup, onCluster},
        visitor(v),
        sources(s),
        flags(f),
        originX(v.originX),
        originY(v.originY),
        rotation(v.rotation),
        glyphsLeft(left) {}
  // Valid because walkLineProgram is handed this very object as its LineVisitor.
  static GlyphWalk& of(LineVisitor* v) { return *static_cast<GlyphWalk*>(v); }

  // A position of the program in the visitor's frame.
  void turn(int32_t x, int32_t y, int32_t& outX, int32_t& outY) const {
    const FramePoint p = turnIntoFrame(rotation, originX, originY, x, y);
    outX = p.x;
    outY = p.y;
  }
  bool isDevice(const ZVS_FCM_Font_* font) {
    // Remembers the answer for the last font. Until a glyph has been reported the source is asked
    // again, so a null first font does not match the initial null checkedFont by accident.
    if (font != checkedFont || !reportedAny) {
      checkedFont = font;
      checkedDevice = sources.isDeviceFont(font);
    }
    return checkedDevice;
  }
  void walk(const LineProgram* program, int32_t& stopped) {
    // Nested programs come through here too, so the sums include them.
    opcodes += program->opcodeCount;
    operands += program->operandCount;
    stopped = walkLineProgram(program, *this);
  }

  static int32_t onGlyph(LineVisitor* v, ZVS_FCM_Font_* font, uint32_t glyph, int32_t size, uint32_t colour,
                         uint32_t clientWord, int32_t x, int32_t y, uint32_t glyphRotation) {
    GlyphWalk& w = of(v);
    const uint32_t kind = w.isDevice(font) ? kWalkDeviceGlyphs : kWalkEmbeddedGlyphs;
    // A glyph of an unrequested kind leaves the run state and the countdown untouched.
    if ((w.flags & kind) == 0) return 0;
    GlyphRunVisitor& out = w.visitor;
    const uint32_t turned = addRotation(w.rotation, glyphRotation);
    uint32_t runFlags = w.newRun ? uint32_t(kNewRun) : 0u;
    // The comparison must come before the assignments below, which overwrite the previous glyph's
    // state. The first glyph has nothing to compare with, so it counts as changed; if it is also
    // the last, its flags are 1 + 2 + 4 = 7.
    if (!w.reportedAny || out.font != font || out.size != size || out.colour != colour ||
        out.clientWord != clientWord || out.glyphRotation != turned) {
      runFlags |= kNewRun | kRunStateChanged;
    }
    out.font = font;
    out.size = size;
    out.colour = colour;
    out.clientWord = clientWord;
    out.glyphRotation = turned;
    if (--w.glyphsLeft == 0) runFlags |= kLastGlyph;
    w.reportedAny = true;
    w.newRun = false;
    int32_t px, py;
    w.turn(x, y, px, py);
    // The two conventions are opposite: the visitor answers 0 to stop, the program walk stops on
    // nonzero. A missing callback lets the walk go on.
    return out.glyph == nullptr || out.glyph(&out, kind, glyph, px, py, runFlags) != 0 ? 0 : 1;
  }
  static int32_t onObject(LineVisitor* v, uint32_t object, uint32_t colour, uint32_t clientWord, int32_t x,
                          int32_t y, uint32_t objectRotation) {
    GlyphWalk& w = of(v);
    // Set before the filter, so an object breaks the run even when objects are not requested.
    w.newRun = true;
    if ((w.flags & kWalkInlineObjects) == 0 || w.visitor.inlineObject == nullptr) return 0;
    // This overwrites state that onGlyph compares, so the next glyph may report kRunStateChanged
    // although its font and size are the same.
    w.visitor.colour = colour;
    w.visitor.clientWord = clientWord;
    w.visitor.glyphRotation = addRotation(w.rotation, objectRotation);
    int32_t px, py;
    w.turn(x, y, px, py);
    return w.visitor.inlineObject(&w.visitor, px, py, object) != 0 ? 0 : 1;
  }
  static int32_t onGroup(LineVisitor* v, const LineProgram* nested, int32_t x, int32_t y,
                         uint32_t groupRotation) {
    GlyphWalk& w = of(v);
    if (nested == nullptr) return 0;
    const int32_t savedX = w.originX, savedY = w.originY;
    const uint32_t savedRotation = w.rotation;
    int32_t px, py;
    // The group's position is turned with the outer origin and rotation, so this must precede
    // their replacement. The nested program's positions are then relative to the new frame.
    w.turn(x, y, px, py);
    w.originX = px;
    w.originY = py;
    w.rotation = addRotation(w.rotation, groupRotation);
    w.newRun = true;
    int32_t stopped = 0;
    w.walk(nested, stopped);
    // The outer frame is restored even after a stop, and the nested result is passed on so that
    // the outer walk stops too.
    w.originX = savedX;
    w.originY = savedY;
    w.rotation = savedRotation;
    w.newRun = true;
    return stopped;
  }
  static int32_t onCluster(LineVisitor* v, int32_t xLeft, int32_t, int32_t, uint32_t, uint32_t, bool, bool,
                           uint32_t, uint32_t) {
    GlyphWalk& w = of(v);
    // The index advances even when clusters are not requested and runs on through nested groups.
    // xLeft is passed on as the program gives it, not turned into the frame.
    const int32_t index = w.clusterIndex++;
    if ((w.flags & kWalkClusters) == 0 || w.visitor.cluster == nullptr) return 0;
    return w.visitor.cluster(&w.visitor, index, xLeft) != 0 ? 0 : 1;
  }
};

}  // namespace

int32_t LineIterator::walkGlyphs(GlyphRunVisitor& visitor, uint32_t flags) {
  if (m_program == nullptr) return 1;
  // Counts just the requested kinds, so kLastGlyph falls on the last glyph the visitor receives,
  // not the last of the line.
  const int32_t glyphs = ((flags & kWalkDeviceGlyphs) != 0 ? m_deviceGlyphs : 0) +
                         ((flags & kWalkEmbeddedGlyphs) != 0 ? m_embeddedGlyphs : 0);
  GlyphWalk walk(visitor, m_sources, flags, glyphs);
  int32_t stopped = 0;
  walk.walk(m_program, stopped);
  if (stopped != 0) return 0;
  // A stopped walk has partial sums, so the totals are kept for a completed one alone.
  m_walkOpcodes = walk.opcodes;
  m_walkOperands = walk.operands;
  return 1;
}

int64_t LineIterator::programSize() {
  // Zero can stand for "not counted yet" because a counted size is at least 8.
  if (m_programSize != 0) return m_programSize;
  // Callbacks that answer 1 keep the walk from stopping, so the totals are in place for the sum
  // below.
  GlyphRunVisitor counting{[](GlyphRunVisitor*, int32_t, int32_t) { return 1; },
                           [](GlyphRunVisitor*, uint32_t, uint32_t, int32_t, int32_t, uint32_t) { return 1; },
                           [](GlyphRunVisitor*, int32_t, int32_t, uint32_t) { return 1; }};
  walkGlyphs(counting, kWalkClusters | kWalkDeviceGlyphs | kWalkEmbeddedGlyphs | kWalkInlineObjects);
  // With 10 opcodes and 5 operands this gives 8 + 10 + 20 = 38.
  m_programSize = 8 + m_walkOpcodes + 4 * m_walkOperands;
  return m_programSize;
}

}  // namespace cts
