// The text line mirror regions (see TextLineMirrorRegionClasses.h).
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "binding/text/TextEngineVocabulary.h"

#include <cmath>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/ContentElementClasses.h"
#include "binding/text/TextLineClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/TextLine.h"

namespace velmora {

namespace {

namespace p = abc::player;

constexpr double kTouchTolerance = 0.1;  // pixels

bool touches(double a, double b) { return std::abs(a - b) <= kTouchTolerance; }

}  // namespace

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
    m_box = atom;
    return false;
  }
  return true;
}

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
  if (toplevel->isInstanceOfClassId(element->asAtom(), p::cls::GraphicElement))
    gc::writeBarrierRC(&region->m_graphicElement, static_cast<ScriptObject*>(element));
  region->m_box = box;
  if (previous) {
    gc::writeBarrierRC(&region->m_previousRegion, previous);
    gc::writeBarrierRC(&previous->m_nextRegion, region);
  }
  return region;
}

ContentElementObject* TextLineMirrorRegionObject::elementQuietly() const {
  return m_textLine && m_textLine->isValid() ? m_element : nullptr;
}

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

void MirrorRegionBuilder::leaveGroup(ContentElementObject* group) {
  if (!m_waitingGroups.empty() && m_waitingGroups.back() == group) m_waitingGroups.pop_back();
}

bool MirrorRegionBuilder::wants(ContentElementObject* element) const {
  return element->eventMirror() || !m_waitingGroups.empty();
}

void MirrorRegionBuilder::makeRegions(ContentElementObject* element, const RegionBox& box) {
  ScriptObject* rectangle =
      m_toplevel->constructWithSignature(m_toplevel->getClassById(p::cls::Rectangle), box.left, box.top,
                                         box.right - box.left, box.bottom - box.top);
  for (ContentElementObject* group : m_waitingGroups) makeRegion(group, rectangle, box);
  if (element->eventMirror()) makeRegion(element, rectangle, box);
}

void MirrorRegionBuilder::makeRegion(ContentElementObject* element, ScriptObject* rectangle,
                                     const RegionBox& box) {
  TextLineMirrorRegionObject* previous = m_line->lastMirrorRegionOf(element);
  if (!previous && m_previousLine) previous = m_previousLine->lastMirrorRegionOf(element);
  m_line->addMirrorRegion(TextLineMirrorRegionObject::make(m_toplevel, m_line, previous,
                                                           element->eventMirror(), element, rectangle, box));
}

ScriptObject* TextLineMirrorRegionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextLineMirrorRegionObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
