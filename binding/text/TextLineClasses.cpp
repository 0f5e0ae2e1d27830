// The text line natives (see TextLineClasses.h).
#include "binding/text/TextLineClasses.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextLineDump.h"
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "binding/events/PointerEventClasses.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/geom/Point.h"
#include "vm/builtins/VectorClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/builtins/VectorObject.h"
#include "binding/display/DisplayRenderStateClasses.h"
#include "binding/display/DisplaySeams.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

namespace p = abc::player;

}  // namespace

// Bounds in twips, 20 to the pixel, of a line whose origin is the start of its baseline. Floor and
// ceil round outwards so that no part of a pixel is cut off. With ascent 10.02, descent 3 and
// width 100 the upright box is left 0, top -201, right 2000, bottom 60; rotation 1 turns it to
// left -201, top -2000, right 60, bottom 0.
TwipBounds turnedLineBounds(int32_t rotation, double ascent, double descent, double width) {
  const int32_t l = 0;
  const int32_t t = doubleToInt32(std::floor(-20 * ascent));
  const int32_t r = doubleToInt32(std::ceil(20 * width));
  const int32_t b = doubleToInt32(std::ceil(20 * descent));
  switch (rotation) {
    case 1:
      return {t, -r, b, -l};
    case 2:
      return {-r, -b, -l, -t};
    case 3:
      return {-b, l, -t, r};
    default:
      return {l, t, r, b};
  }
}

TextLineObject::~TextLineObject() {
  // Leaves the movies that fill() watched, before the members they could lead to are released.
  m_fontMovies.leaveAll(this);
  gc::releaseRCPointer(&m_textBlock);
  gc::releaseRCPointer(&m_nextLine);
  gc::releaseRCPointer(&m_previousLine);
  gc::releaseRCPointer(&m_otherValidity);
  gc::releaseRCPointer(&m_atomGraphicElement);
  gc::releaseRCPointer(&m_mirrorRegions);
  m_lineIterator = nullptr;
  // Keeps the last layout bounds but drops the iterator, so the node drawing holds no pointer to
  // the line's glyphs.
  m_nodeDrawing.setLineBounds(m_nodeDrawing.layoutBounds(), nullptr);
}

TextLineObject* TextLineObject::make(PlayerToplevel* toplevel) {
  ClassClosure* cls = toplevel->getClassById(p::cls::TextLine);
  auto* line = static_cast<TextLineObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  // The node is of the text-line kind, whose bounds and drawing come from
  // the line (nodeDrawingOf); without a running movie to hold its
  // character, the core's script sprite.
  auto* context = static_cast<PlayerCodeContext*>(line->core()->currentCodeContext());
  // No code context means no movie; scriptCharacter is then asked with null.
  player::ScriptPlayer* movie = context ? context->movie : nullptr;
  player::CharacterDefinition* character =
      line->seams().scriptCharacter(movie, player::kTextLineId, player::kTextLineCharacter);
  // The node can fail to be made. The line is still returned, without a core object, which is why
  // fill() and movieFontsReleased() test coreObject().
  if (player::SObject* node = line->playerCore()->createSObject(line, character, nullptr, toplevel))
    line->bindCoreObject(node);
  return line;
}

// The result points into the line itself, so it is good only while the line lives. Nodes of other
// display objects give null.
TextSObject* TextLineObject::nodeDrawingOf(player::SObject* node) {
  auto* line = dynamic_cast<TextLineObject*>(DisplayObject::ofNode(node));
  return line ? &line->m_nodeDrawing : nullptr;
}

void TextLineObject::setBlock(TextBlockObject* block) { gc::writeBarrierRC(&m_textBlock, block); }
void TextLineObject::setNext(TextLineObject* line) { gc::writeBarrierRC(&m_nextLine, line); }
void TextLineObject::setPrevious(TextLineObject* line) { gc::writeBarrierRC(&m_previousLine, line); }

// Gives the line new text, whether it is fresh or reused. The order matters near the end: iterator
// and validity must be in place, and the old children gone, before the graphics are placed.
void TextLineObject::fill(const TextLineFill& fill) {
  setBlock(fill.block);
  setPrevious(fill.previous);
  // Links both directions with the new neighbours. Neighbours from an earlier fill are not touched
  // here and may still point at this line.
  if (fill.previous) fill.previous->setNext(this);
  setNext(fill.next);
  if (fill.next) fill.next->setPrevious(this);
  m_textBlockBeginIndex = fill.beginIndex;
  m_rawTextLength = fill.endIndex - fill.beginIndex;
  m_specifiedWidth = fill.specifiedWidth;
  // Layout units are 1/2048 pixel: a width of 204800 becomes 100.0.
  m_unjustifiedTextWidth = fill.unjustifiedWidth / 2048.0;
  m_textWidth = fill.width / 2048.0;
  m_beginPosition = fill.beginPosition;
  m_trailingStart = fill.trailingStart;
  m_endPosition = fill.endPosition;
  m_fitSomething = fill.fitSomething;
  m_hasTabs = fill.hasTabs;
  // The caller's array must hold eight words. Entries 6 and 7 serve the atom queries as the line
  // box's ascent and descent.
  std::copy(fill.baselines, fill.baselines + 8, m_baselines);
  gc::writeBarrier(&m_lineIterator, fill.iterator);
  // Stop watching the old text's font movies before adding the new ones; otherwise the release of
  // a font no longer used would invalidate this line.
  m_fontMovies.leaveAll(this);
  if (fill.embeddedFonts) {
    for (int64_t i = 0; i < fill.embeddedFonts->count; ++i)
      m_fontMovies.watch(this, fill.embeddedFonts->fonts[i]);
  }
  // No valid atom index is negative, so -1 makes the next atomAt() walk the new program. The
  // cached graphic element belongs to the same atom and goes with it.
  m_atomCacheIndex = -1;
  gc::releaseRCPointer(&m_atomGraphicElement);
  const int32_t rotation = fill.block ? fill.block->lineRotationCode() : 0;
  // Reads m_textWidth, so it has to follow the assignments above. A fill without a block counts as
  // unrotated.
  m_bounds = turnedLineBounds(rotation, ascent(), descent(), m_textWidth);
  // The argument order here is left, right, top, bottom, unlike the left, top, right, bottom of
  // TwipBounds.
  m_nodeDrawing.setLineBounds({m_bounds.left, m_bounds.right, m_bounds.top, m_bounds.bottom}, fill.iterator);
  // The node's render data (its embedded glyphs, its canvas) showed the
  // text before.
  if (player::SObject* node = coreObject()) {
    node->freeRenderData();
    if (node->getDisplayList()) node->invalidate(player::kChanged);
  }
  // Set directly rather than through setValidityCode, so the block is not notified. It must
  // precede placeGraphics, which would otherwise copy the holders for a line that had been static.
  m_validity = kValidCode;
  gc::releaseRCPointer(&m_otherValidity);
  // A line filled again shows other text: its regions go.
  gc::releaseRCPointer(&m_mirrorRegions);
  while (numChildren() > 0) removeChildAt(0);
  if (hasGraphicElement()) placeGraphics();
}

// Puts the display state back to its defaults. The text, the links to block and neighbours and the
// validity are not set here; fill() replaces those.
void TextLineObject::resetForReuse() {
  // The children go before the cached surface they may draw into; the
  // surface takes its bitmap caching, filters, background and scrolling
  // rectangle with it.
  while (numChildren() > 0) removeChildAt(0);
  resetFilters();
  PlayerToplevel* top = playerToplevelOf(this);
  const Atom self = asAtom();
  auto number = [&](double value) { return core()->doubleToAtom(value); };
  top->setPublicProperty(self, "alpha", number(1));
  top->setPublicProperty(self, "blendMode", core()->internLatin1("normal")->asAtom());
  DisplayRenderState::clearBlendShader(this);
  top->setPublicProperty(self, "mask", kNullObjectAtom);
  top->setPublicProperty(self, "rotation", number(0));
  top->setPublicProperty(self, "scale9Grid", kNullObjectAtom);
  top->setPublicProperty(self, "scaleX", number(1));
  top->setPublicProperty(self, "scaleY", number(1));
  const Atom transform = top->getPublicProperty(self, "transform");
  // A Matrix and a ColorTransform constructed without arguments are identities, so this removes
  // skew and tint that the scale and rotation properties do not cover.
  top->setPublicProperty(transform, "matrix",
                         top->constructWithSignature(top->getClassById(p::cls::Matrix))->asAtom());
  top->setPublicProperty(transform, "colorTransform",
                         top->constructWithSignature(top->getClassById(p::cls::ColorTransform))->asAtom());
  top->setPublicProperty(self, "visible", kTrueAtom);
  top->setPublicProperty(self, "x", number(0));
  top->setPublicProperty(self, "y", number(0));
  releaseAllListeners();
}

void TextLineObject::addMirrorRegion(TextLineMirrorRegionObject* region) {
  // The vector is made on the first region only, and fill() drops it again. Null and empty
  // therefore both mean no regions, as hasMirrorRegions() treats them.
  if (!m_mirrorRegions) {
    PlayerToplevel* top = playerToplevelOf(this);
    auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
    gc::writeBarrierRC(&m_mirrorRegions,
                       vectors->newVector(top->getClassById(p::cls::TextLineMirrorRegion), 0));
  }
  const Atom atom = region->asAtom();
  m_mirrorRegions->push(&atom, 1);
}

TextLineMirrorRegionObject* TextLineObject::lastMirrorRegionOf(ContentElementObject* element) {
  // Runs from the newest region to the oldest: a length of 3 visits 2, 1, 0. Without a vector it
  // starts at 0 and the body never runs.
  for (uint32_t i = m_mirrorRegions ? m_mirrorRegions->getLength() : 0; i-- > 0;) {
    auto* region = static_cast<TextLineMirrorRegionObject*>(atomPtr(m_mirrorRegions->getUintProperty(i)));
    if (region->elementQuietly() == element) return region;
  }
  return nullptr;
}

bool TextLineObject::hasMirrorRegions() const { return m_mirrorRegions && m_mirrorRegions->getLength() > 0; }

ScriptObject* TextLineObject::mirrorRegions() { return m_mirrorRegions; }

namespace {

// The line's regions in order.
std::vector<TextLineMirrorRegionObject*> regionsOf(ObjectVectorObject* vector) {
  // A copy of the pointers, so a push to the vector does not change a list being walked. A null
  // vector gives an empty list.
  std::vector<TextLineMirrorRegionObject*> regions;
  for (uint32_t i = 0; vector && i < vector->getLength(); ++i)
    regions.push_back(static_cast<TextLineMirrorRegionObject*>(atomPtr(vector->getUintProperty(i))));
  return regions;
}

// Null when the region has no mirror or the mirror is no event dispatcher; callers test for it.
EventDispatcherObject* mirrorOf(TextLineMirrorRegionObject* region) {
  return dynamic_cast<EventDispatcherObject*>(region->mirror());
}

}  // namespace

bool TextLineObject::hasListenersFor(Atom type, bool filtered) {
  if (!hasMirrorRegions()) return ContainerObject::hasListenersFor(type, filtered);
  AvmCore* c = core();
  // These two are claimed even if nobody listens for them, because forwardToMirrors derives
  // mouseOver and mouseOut from them: a mirror listening only for mouseOver still needs the line
  // to receive mouseMove. Comparing atoms works because type names are interned.
  if (type == c->internLatin1("mouseMove")->asAtom() || type == c->internLatin1("rollOut")->asAtom())
    return true;
  for (TextLineMirrorRegionObject* region : regionsOf(m_mirrorRegions)) {
    EventDispatcherObject* mirror = mirrorOf(region);
    if (mirror && mirror->hasListenersFor(type, filtered)) return true;
  }
  return ContainerObject::hasListenersFor(type, filtered);
}

void TextLineObject::invokeListeners(EventObject* event, bool filtered) {
  // The line's own listeners run first and can keep the event from the mirrors by stopping its
  // propagation.
  ContainerObject::invokeListeners(event, filtered);
  if (event->propagationStopped() || event->immediatePropagationStopped()) return;
  if (event->currentTargetObject() != this || !hasMirrorRegions() || !isValid()) return;
  forwardToMirrors(event);
}

void TextLineObject::forwardToMirrors(EventObject* event) {
  PlayerToplevel* top = playerToplevelOf(this);
  AvmCore* c = core();
  const std::vector<TextLineMirrorRegionObject*> regions = regionsOf(m_mirrorRegions);
  std::vector<TextLineMirrorRegionObject*> receivers, left, entered;
  auto* mouse = top->isInstanceOfClassId(event->asAtom(), p::cls::MouseEvent)
                    ? static_cast<LocalPointEventObject*>(event)
                    : nullptr;
  double x = 0, y = 0;
  if (!mouse) {
    // Events other than mouse events have no point, so every region receives them.
    receivers = regions;
  } else {
    x = mouse->localX(), y = mouse->localY();
    if (event->targetObject() != this) {
      // The target's point through the stage into this line, to the twip.
      ScriptObject* point = top->constructWithSignature(top->getClassById(p::cls::Point), mouse->getStageX(),
                                                        mouse->getStageY());
      ScriptObject* local = globalToLocal(point);
      x = atomToNumber(top->getPublicProperty(local->asAtom(), "x"));
      y = atomToNumber(top->getPublicProperty(local->asAtom(), "y"));
    }
    const Atom type = event->typeAtom();
    const auto is = [&](const char* name) { return type == c->internLatin1(name)->asAtom(); };
    std::vector<TextLineMirrorRegionObject*> under;
    for (TextLineMirrorRegionObject* region : regions)
      if (region->contains(x, y)) under.push_back(region);
    const auto leave = [&](TextLineMirrorRegionObject* region) {
      // pointerInside carries over from one event to the next; clearing it as the region is queued
      // gives one mouseOut per visit.
      region->pointerInside = false;
      left.push_back(region);
    };
    if (is("mouseMove")) {
      // When the pointer goes from region A to region B, B alone receives the mouseMove, A is
      // queued for mouseOut and B for mouseOver.
      receivers = under;
      for (TextLineMirrorRegionObject* region : regions) {
        const bool inside = std::find(under.begin(), under.end(), region) != under.end();
        if (inside && !region->pointerInside) {
          region->pointerInside = true;
          entered.push_back(region);
        } else if (!inside && region->pointerInside) {
          leave(region);
        }
      }
    } else if (is("rollOut")) {
      // A rollOut aimed at another object leaves the regions' state alone. For the line's own,
      // every region still marked inside is left, and the rollOut itself is not forwarded.
      if (event->targetObject() == this)
        for (TextLineMirrorRegionObject* region : regions)
          if (region->pointerInside) leave(region);
    } else if (!is("mouseOver") && !is("mouseOut") && !is("rollOver")) {
      // Other mouse events, such as a click, go only to the regions under the point. The over, out
      // and roll events are not passed on as they are.
      receivers = under;
    }
  }
  for (TextLineMirrorRegionObject* region : receivers) {
    EventDispatcherObject* mirror = mirrorOf(region);
    // Asked again for each mirror just before its turn, since a listener that ran earlier may have
    // added or removed others.
    if (!mirror || !mirror->hasListenersFor(event->typeAtom(), false)) continue;
    mirror->invokeListeners(event, false);
    // Only an immediate stop ends the round; after a plain stopPropagation the remaining regions
    // still get the event. The queued mouseOut and mouseOver events below are sent in either case.
    if (event->immediatePropagationStopped()) break;
  }
  // The events made for the regions left and entered: at the line, not
  // bubbling, the line as their related object, with the key and button
  // states the forwarded event was made with.
  const auto flag = [&](const char* name) {
    return mouse && atomToBoolean(top->getPublicProperty(event->asAtom(), name));
  };
  const bool ctrlKey = flag("ctrlKey"), altKey = flag("altKey"), shiftKey = flag("shiftKey"),
             buttonDown = flag("buttonDown");
  const auto synthesize = [&](const std::vector<TextLineMirrorRegionObject*>& which, const char* name) {
    String* type = c->internLatin1(name);
    for (TextLineMirrorRegionObject* region : which) {
      EventDispatcherObject* mirror = mirrorOf(region);
      if (!mirror || !mirror->hasListenersFor(type->asAtom(), false)) continue;
      // Each mirror gets an event of its own, so stopping one does not affect the next.
      auto* made = static_cast<EventObject*>(top->constructWithSignature(
          top->getClassById(p::cls::MouseEvent), type, false, false, x, y, static_cast<ScriptObject*>(this),
          ctrlKey, altKey, shiftKey, buttonDown, int32_t(0)));
      // The listeners are invoked directly, without a dispatch that would fill these in, so
      // target, current target and phase are set by hand.
      made->setTarget(this);
      made->setCurrentTarget(this);
      made->setEventPhase(kAtTarget);
      mirror->invokeListeners(made, false);
    }
  };
  // Regions left are told before regions entered.
  synthesize(left, "mouseOut");
  synthesize(entered, "mouseOver");
}

ScriptObject* TextLineObject::textBlock() { return reinterpret_cast<ScriptObject*>(m_textBlock); }

AotBool TextLineObject::hasGraphicElement() {
  return m_lineIterator && m_lineIterator->inlineObjects() &&
         m_lineIterator->inlineObjects()->getLength() > 0;
}

// Without an iterator the count is 0, so atomAt() raises a range error for every index.
int32_t TextLineObject::atomCount() { return m_lineIterator ? m_lineIterator->atomCount() : 0; }

String* TextLineObject::validity() {
  if (m_validity == kOtherValidity) return m_otherValidity;
  return vocabularyWord(core(), kValidityWords, m_validity);
}

// The line loses its iterator with the fonts, so it has no atoms or graphics to report from here
// on, but it keeps its layout bounds. Its node is redrawn and its block is told that the line is
// invalid.
void TextLineObject::movieFontsReleased(player::ScriptPlayer* movie) {
  m_fontMovies.forget(movie);
  m_lineIterator = nullptr;
  m_atomCacheIndex = -1;
  gc::releaseRCPointer(&m_atomGraphicElement);
  m_nodeDrawing.setLineBounds(m_nodeDrawing.layoutBounds(), nullptr);
  if (player::SObject* node = coreObject()) {
    node->freeRenderData();
    if (node->getDisplayList()) node->invalidate(player::kChanged);
  }
  setValidityCode(kLineInvalid, true);
}

void TextLineObject::setValidityCode(int32_t code, bool notify) {
  m_validity = code;
  if (code != kOtherValidity) gc::releaseRCPointer(&m_otherValidity);
  if (code == kLineStatic) {
    // A static line lets go of its block, so the notify test below finds none and no block is
    // marked. m_validity is already static here, which makes placeGraphics add copies.
    setBlock(nullptr);
    if (hasGraphicElement()) placeGraphics();
  }
  if (notify && m_textBlock) m_textBlock->markFirstInvalidLineDirty();
}

namespace {

// The inline graphics of a line as the drawing walk hands them over.
struct GraphicPlacement : cts::GlyphRunVisitor {
  TextLineObject* line;
  const cts::LineIterator* iterator;
  bool isStatic;
};

}  // namespace

// Callers check hasGraphicElement() first, since the iterator is used here without a null test.
void TextLineObject::placeGraphics() {
  GraphicPlacement placement{};
  placement.inlineObject = [](cts::GlyphRunVisitor* v, int32_t x, int32_t y, uint32_t) -> int32_t {
    auto& self = *static_cast<GraphicPlacement*>(v);
    const Atom found = self.iterator->graphicElementFor(v->clientWord);
    if (!atomIsObject(found) || atomIsNull(found)) return 1;
    auto* element = static_cast<GraphicElementObject*>(atomPtr(found));
    // Layout has y upwards and the display list downwards, hence the sign. The colour's top byte
    // becomes the alpha: 0x80 gives 128 / 255, about 0.5.
    element->placeHolder(x, -y, int32_t(v->glyphRotation), (v->colour >> 24) / 255.0);
    // A static line takes a copy, so the element's own holder is not moved into it.
    ScriptObject* holder = self.isStatic ? element->copyHolder() : element->getHolder();
    if (holder) self.line->addChild(holder);
    return 1;
  };
  placement.line = this;
  placement.iterator = m_lineIterator;
  placement.isStatic = m_validity == kLineStatic;
  m_lineIterator->walkGlyphs(placement, cts::kWalkInlineObjects);
}

void TextLineObject::setValidity(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "validity");
  // Interned so that the comparison with validity() can be by pointer. Setting the word the line
  // already has returns before any check or notification.
  String* word = core()->internString(value);
  if (word == validity()) return;
  int32_t code = kOtherValidity;
  for (const EnumName& name : kValidityWords)
    if (word->equalsLatin1(name.name)) code = name.number;
  // Static is final, and an invalid line can only become static. A possibly invalid line cannot be
  // declared valid, and a valid one or one with a word of its own cannot be made possibly invalid.
  // So "valid" to "invalid" passes, while "invalid" to "valid" throws.
  const bool refused =
      m_validity == kLineStatic || (m_validity == kLineInvalid && code != kLineStatic) ||
      (m_validity == kLinePossiblyInvalid && code == kLineValid) ||
      ((m_validity == kLineValid || m_validity == kOtherValidity) && code == kLinePossiblyInvalid);
  if (refused) top->throwArgumentErrorString(kInvalidEnumError, core()->internLatin1("validity"));
  setValidityCode(code, true);
  // setValidityCode leaves the string alone for this code, so the new word replaces the old one
  // here.
  if (code == kOtherValidity) gc::writeBarrierRC(&m_otherValidity, word);
}

double TextLineObject::getBaselinePosition(String* baseline) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(baseline ? baseline->asAtom() : kNullObjectAtom, "baseline");
  const int32_t index = top->checkEnumString(kBaselineWords, "baseline", baseline);
  // The number of the baseline's name is used directly as an index, so the table's numbers must
  // stay within the eight words. The sign turns layout's upward y into the display's downward one:
  // 20480 gives -10 pixels.
  return -m_baselines[index] / 2048.0;
}

String* TextLineObject::dump() { return dumpTextLines(playerToplevelOf(this), this, false); }

}  // namespace velmora
