// The text line mirror regions (see TextLineMirrorRegionClasses.h).
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "binding/text/TextEngineVocabulary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/ContentElementClasses.h"
#include "binding/text/GroupElementClasses.h"
#include "binding/text/TextLineClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

namespace p = abc::player;

// In atom units, 0.1 pixel is 204.8/2048, so atoms 204 units apart still join into one box and
// atoms 205 apart do not.
constexpr double kTouchTolerance = 0.1;  // pixels

bool touches(double a, double b) { return std::abs(a - b) <= kTouchTolerance; }

}  // namespace

// Grows the open box by one atom and returns true, or returns false with the finished box in
// closed when the atom touches none of its edges. Atoms may come from either side: a box spanning
// 0 to 10 that meets an atom spanning 10.05 to 18 becomes 0 to 18. Only the touched edge moves, so
// the other three stay as they were. The vertical cases serve atoms that follow each other up or
// down.
bool RegionRun::add(const RegionBox& atom, RegionBox* closed) {
  if (!m_open) {
    m_box = atom;
    m_open = true;
    return true;
  }
  if (touches(m_box.left, atom.right)) {
    m_box.left = atom.left;
  } else if (touches(m_box.right, atom.left)) {
    m_box.right = atom.right;
  } else if (touches(m_box.top, atom.bottom)) {
    m_box.top = atom.top;
  } else if (touches(m_box.bottom, atom.top)) {
    m_box.bottom = atom.bottom;
  } else {
    *closed = m_box;
    // The refused atom starts the next box and the run stays open, so a caller still has to call
    // close to get the last box.
    m_box = atom;
    return false;
  }
  return true;
}

// Hands out the pending box once. A second call, or one before any atom, returns false and leaves
// closed untouched, so textRuns can call it for each foreign atom.
bool RegionRun::close(RegionBox* closed) {
  if (!m_open) return false;
  *closed = m_box;
  m_open = false;
  return true;
}

TextLineMirrorRegionObject::TextLineMirrorRegionObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
}

TextLineMirrorRegionObject::~TextLineMirrorRegionObject() {
  gc::releaseRCPointer(&m_textLine);
  gc::releaseRCPointer(&m_nextRegion);
  gc::releaseRCPointer(&m_previousRegion);
  gc::releaseRCPointer(&m_mirror);
  gc::releaseRCPointer(&m_element);
  gc::releaseRCPointer(&m_bounds);
  gc::releaseRCPointer(&m_graphicElement);
}

// Makes a region and links it both ways with previous, which may belong to an earlier line. A null
// previous leaves it the head of its chain. The references go through the counting barrier,
// matching the releases in the destructor.
TextLineMirrorRegionObject* TextLineMirrorRegionObject::make(PlayerToplevel* toplevel, TextLineObject* line,
                                                             TextLineMirrorRegionObject* previous,
                                                             ScriptObject* mirror,
                                                             ContentElementObject* element,
                                                             ScriptObject* bounds, const RegionBox& box) {
  ClassClosure* cls = toplevel->getClassById(p::cls::TextLineMirrorRegion);
  auto* region = static_cast<TextLineMirrorRegionObject*>(
      PlayerAvmCore::of(toplevel->core())->constructNative(toplevel, cls));
  gc::writeBarrierRC(&region->m_textLine, line);
  gc::writeBarrierRC(&region->m_mirror, mirror);
  gc::writeBarrierRC(&region->m_element, element);
  gc::writeBarrierRC(&region->m_bounds, bounds);
  // Stays null for text and group elements.
  if (toplevel->isInstanceOfClassId(element->asAtom(), p::cls::GraphicElement))
    gc::writeBarrierRC(&region->m_graphicElement, static_cast<ScriptObject*>(element));
  region->m_box = box;
  if (previous) {
    gc::writeBarrierRC(&region->m_previousRegion, previous);
    gc::writeBarrierRC(&previous->m_nextRegion, region);
  }
  return region;
}

// Answers null where element() throws, so native callers can ask about a region whose line is gone
// or no longer valid.
ContentElementObject* TextLineMirrorRegionObject::elementQuietly() const {
  return m_textLine && m_textLine->isValid() ? m_element : nullptr;
}

// The right and bottom edges are outside, so a point on the border of two adjoining boxes falls in
// one of them only: x = 10 misses 0 to 10 and hits 10 to 18.
bool TextLineMirrorRegionObject::contains(double x, double y) const {
  return m_box.left <= x && x < m_box.right && m_box.top <= y && y < m_box.bottom;
}

ScriptObject* TextLineMirrorRegionObject::textLine() { return reinterpret_cast<ScriptObject*>(m_textLine); }

ScriptObject* TextLineMirrorRegionObject::element() {
  if (!m_textLine || !m_textLine->isValid()) {
    PlayerToplevel* top = playerToplevelOf(this);
    PlayerAvmCore::of(core())->throwPlayerError(top->getClassById(p::cls::IllegalOperationError),
                                                kTextLineINVALIDUsedAccessError);
  }
  return m_element;
}

void MirrorRegionBuilder::enterGroup(ContentElementObject* group) {
  if (group->eventMirror()) m_waitingGroups.push_back(group);
}

// Groups without a mirror were never pushed, so the top is popped only when it is this group;
// otherwise an enclosing group would be lost.
void MirrorRegionBuilder::leaveGroup(ContentElementObject* group) {
  if (!m_waitingGroups.empty() && m_waitingGroups.back() == group) m_waitingGroups.pop_back();
}

// An element with no mirror of its own still counts inside a mirrored group, because the group's
// regions are built from its descendants' boxes.
bool MirrorRegionBuilder::wants(ContentElementObject* element) const {
  return element->eventMirror() || !m_waitingGroups.empty();
}

void MirrorRegionBuilder::makeRegions(ContentElementObject* element, const RegionBox& box) {
  // Rectangle takes a width and a height, not corners. The one object is shared by the regions
  // made for this box: the waiting groups from the outermost inwards, then the element itself.
  ScriptObject* rectangle =
      m_toplevel->constructWithSignature(m_toplevel->getClassById(p::cls::Rectangle), box.left, box.top,
                                         box.right - box.left, box.bottom - box.top);
  for (ContentElementObject* group : m_waitingGroups) makeRegion(group, rectangle, box);
  if (element->eventMirror()) makeRegion(element, rectangle, box);
}

void MirrorRegionBuilder::makeRegion(ContentElementObject* element, ScriptObject* rectangle,
                                     const RegionBox& box) {
  // The line's own last region comes first, and the previous line is asked only when there is
  // none, so an element running over two lines gets one chain. The lookup has to precede
  // addMirrorRegion, or the new region could be found as its own predecessor.
  TextLineMirrorRegionObject* previous = m_line->lastMirrorRegionOf(element);
  if (!previous && m_previousLine) previous = m_previousLine->lastMirrorRegionOf(element);
  m_line->addMirrorRegion(TextLineMirrorRegionObject::make(m_toplevel, m_line, previous,
                                                           element->eventMirror(), element, rectangle, box));
}

ScriptObject* TextLineMirrorRegionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextLineMirrorRegionObject>(ivtable, ivtable, prototype);
}

namespace {

// The content walk of one line's regions.
struct RegionWalk {
  MirrorRegionBuilder& builder;
  TextLineObject* line;
  PlayerToplevel* toplevel;
  int32_t lineBegin, lineEnd;
  std::vector<TextLineAtom> atoms = {};  // the line's, made on first use
  // A separate flag, since a line without atoms would leave the vector empty and be walked again
  // for each element.
  bool atomsMade = false;

  static RegionBox pixels(const TextLineAtom& atom) {
    return {atom.left / 2048.0, atom.top / 2048.0, atom.right / 2048.0, atom.bottom / 2048.0};
  }
  // A graphic's run: the atom holding its character, in whole twips.
  void graphicRun(ContentElementObject* element, int32_t begin) {
    const int32_t index = line->getAtomIndexAtCharIndex(begin);
    // No atom of the line holds the character; atomAt would raise a RangeError for -1.
    if (index < 0) return;
    const RegionBox box = pixels(line->atomAt(index));
    // For example, 20608 units are 10.0625 pixels, or 201.25 twips, which becomes 201 twips, or
    // 10.05 pixels.
    const auto twips = [](double v) { return double(doubleToInt32(v * 20)) / 20; };
    builder.makeRegions(element, {twips(box.left), twips(box.top), twips(box.right), twips(box.bottom)});
  }
  // A text element's runs: its atoms inside the line's part of it.
  void textRuns(ContentElementObject* element, int32_t begin, int32_t end) {
    if (!atomsMade) {
      atoms = line->atoms();
      atomsMade = true;
    }
    // An element at 10 to 30 on a line at 20 to 40 claims the atoms beginning at 20 up to 29.
    const int32_t from = std::max(begin, lineBegin), to = std::min(end, lineEnd);
    RegionRun run;
    RegionBox closed;
    // The atoms come in visual order, so in mixed-direction text an element's atoms can be
    // interrupted by another's. Each interruption closes the run, and the element then gets
    // several regions.
    for (const TextLineAtom& atom : atoms) {
      const bool belongs = from <= atom.beginIndex && atom.beginIndex < to;
      if (!belongs) {
        if (run.close(&closed)) builder.makeRegions(element, closed);
        continue;
      }
      if (!run.add(pixels(atom), &closed)) builder.makeRegions(element, closed);
    }
    if (run.close(&closed)) builder.makeRegions(element, closed);
  }
  // False once an element starts at or after the line's end: the walk stops.
  bool visit(ContentElementObject* element) {
    const int32_t begin = element->textBlockBeginIndex();
    String* raw = element->rawText();
    const int32_t end = begin + (raw ? raw->length() : 0);
    if (begin >= lineEnd) return false;
    // Ends before this line, so it is skipped while the walk goes on to its later siblings.
    if (begin < lineBegin && end <= lineBegin) return true;
    // Groups are entered before wants is asked, since a child may have a mirror when the group has
    // none.
    if (auto* group = dynamic_cast<GroupElementObject*>(element)) {
      builder.enterGroup(group);
      bool going = true;
      for (uint32_t i = 0; going && i < group->childCount(); ++i) going = visit(group->childAt(i));
      // Runs even when the walk is stopping, which keeps the stack of waiting groups balanced.
      builder.leaveGroup(group);
      return going;
    }
    if (!builder.wants(element)) return true;
    if (toplevel->isInstanceOfClassId(element->asAtom(), abc::player::cls::GraphicElement)) {
      if (static_cast<GraphicElementObject*>(element)->graphic()) graphicRun(element, begin);
      return true;
    }
    textRuns(element, begin, end);
    return true;
  }
};

}  // namespace

// Does nothing without a root or a line. previousLine may be null; chains then start on this line.
void buildLineMirrorRegions(PlayerToplevel* toplevel, TextLineObject* line, TextLineObject* previousLine,
                            ContentElementObject* root, int32_t lineBegin, int32_t lineEnd) {
  if (!root || !line) return;
  MirrorRegionBuilder builder(toplevel, line, previousLine);
  RegionWalk walk{builder, line, toplevel, lineBegin, lineEnd};
  walk.visit(root);
}

}  // namespace velmora
