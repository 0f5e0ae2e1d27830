// The text line natives (see TextLineClasses.h).
#include "binding/text/TextLineClasses.h"

#include <cmath>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextLineMirrorRegionClasses.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "binding/display/DisplaySeams.h"
#include "player/display/CharacterDefinition.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/text/engine/TextLine.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The drawing bounds in twips of a line of the measures, turned by the
// rotation code: the two corners each rotation takes.
TwipBounds turnedBounds(int32_t rotation, double ascent, double descent, double width) {
  const int32_t l = 0;
  const auto t = int32_t(std::floor(-20 * ascent));
  const auto r = int32_t(std::ceil(20 * width));
  const auto b = int32_t(std::ceil(20 * descent));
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

}  // namespace

TextLineObject::~TextLineObject() {
  gc::releaseRCPointer(&m_textBlock);
  gc::releaseRCPointer(&m_nextLine);
  gc::releaseRCPointer(&m_previousLine);
  gc::releaseRCPointer(&m_otherValidity);
  gc::releaseRCPointer(&m_mirrorRegions);
  m_lineIterator = nullptr;
  m_nodeDrawing.setLineBounds(m_nodeDrawing.layoutBounds(), nullptr);
}

TextLineObject* TextLineObject::make(PlayerToplevel* toplevel) {
  ClassClosure* cls = toplevel->getClassById(p::cls::TextLine);
  auto* line = static_cast<TextLineObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  // The node is of the text-line kind, whose bounds and drawing come from
  // the line (nodeDrawingOf); without a running movie to hold its
  // character, the core's script sprite.
  auto* context = static_cast<PlayerCodeContext*>(line->core()->currentCodeContext());
  player::ScriptPlayer* movie = context ? context->movie : nullptr;
  player::CharacterDefinition* character =
      line->seams().scriptCharacter(movie, player::kTextLineId, player::kTextLineCharacter);
  if (player::SObject* node = line->playerCore()->createSObject(line, character, nullptr, toplevel))
    line->bindCoreObject(node);
  return line;
}

TextSObject* TextLineObject::nodeDrawingOf(player::SObject* node) {
  auto* line = dynamic_cast<TextLineObject*>(DisplayObject::ofNode(node));
  return line ? &line->m_nodeDrawing : nullptr;
}

void TextLineObject::setBlock(TextBlockObject* block) { gc::writeBarrierRC(&m_textBlock, block); }
void TextLineObject::setNext(TextLineObject* line) { gc::writeBarrierRC(&m_nextLine, line); }
void TextLineObject::setPrevious(TextLineObject* line) { gc::writeBarrierRC(&m_previousLine, line); }

void TextLineObject::fill(const TextLineFill& fill) {
  setBlock(fill.block);
  setPrevious(fill.previous);
  if (fill.previous) fill.previous->setNext(this);
  setNext(fill.next);
  if (fill.next) fill.next->setPrevious(this);
  m_textBlockBeginIndex = fill.beginIndex;
  m_rawTextLength = fill.endIndex - fill.beginIndex;
  m_specifiedWidth = fill.specifiedWidth;
  m_unjustifiedTextWidth = fill.unjustifiedWidth / 2048.0;
  m_textWidth = fill.width / 2048.0;
  m_beginPosition = fill.beginPosition;
  m_trailingStart = fill.trailingStart;
  m_endPosition = fill.endPosition;
  m_fitSomething = fill.fitSomething;
  m_hasTabs = fill.hasTabs;
  std::copy(fill.baselines, fill.baselines + 8, m_baselines);
  gc::writeBarrier(&m_lineIterator, fill.iterator);
  m_atomCacheIndex = -1;
  const int32_t rotation = fill.block ? fill.block->lineRotationCode() : 0;
  m_bounds = turnedBounds(rotation, ascent(), descent(), m_textWidth);
  m_nodeDrawing.setLineBounds({m_bounds.left, m_bounds.right, m_bounds.top, m_bounds.bottom}, fill.iterator);
  m_validity = kValidCode;
  gc::releaseRCPointer(&m_otherValidity);
  // A line filled again shows other text: its regions go.
  gc::releaseRCPointer(&m_mirrorRegions);
}

void TextLineObject::addMirrorRegion(TextLineMirrorRegionObject* region) {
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
  for (uint32_t i = m_mirrorRegions ? m_mirrorRegions->getLength() : 0; i-- > 0;) {
    auto* region = static_cast<TextLineMirrorRegionObject*>(atomPtr(m_mirrorRegions->getUintProperty(i)));
    if (region->elementQuietly() == element) return region;
  }
  return nullptr;
}

bool TextLineObject::hasMirrorRegions() const { return m_mirrorRegions && m_mirrorRegions->getLength() > 0; }

ScriptObject* TextLineObject::mirrorRegions() { return m_mirrorRegions; }

ScriptObject* TextLineObject::textBlock() { return reinterpret_cast<ScriptObject*>(m_textBlock); }

AotBool TextLineObject::hasGraphicElement() {
  return m_lineIterator && m_lineIterator->inlineObjects() &&
         m_lineIterator->inlineObjects()->getLength() > 0;
}

int32_t TextLineObject::atomCount() { return m_lineIterator ? m_lineIterator->atomCount() : 0; }

String* TextLineObject::validity() {
  if (m_validity == kOtherValidity) return m_otherValidity;
  return vocabularyWord(core(), kValidityWords, m_validity);
}

void TextLineObject::setValidityCode(int32_t code, bool notify) {
  m_validity = code;
  if (code != kOtherValidity) gc::releaseRCPointer(&m_otherValidity);
  if (code == kLineStatic) setBlock(nullptr);
  if (notify && m_textBlock) m_textBlock->markFirstInvalidLineDirty();
}

void TextLineObject::setValidity(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(value ? value->asAtom() : kNullObjectAtom, "validity");
  String* word = core()->internString(value);
  if (word == validity()) return;
  int32_t code = kOtherValidity;
  for (const EnumName& name : kValidityWords)
    if (word->equalsLatin1(name.name)) code = name.number;
  const bool refused =
      m_validity == kLineStatic || (m_validity == kLineInvalid && code != kLineStatic) ||
      (m_validity == kLinePossiblyInvalid && code == kLineValid) ||
      ((m_validity == kLineValid || m_validity == kOtherValidity) && code == kLinePossiblyInvalid);
  if (refused) top->throwArgumentErrorString(kInvalidEnumError, core()->internLatin1("validity"));
  setValidityCode(code, true);
  if (code == kOtherValidity) gc::writeBarrierRC(&m_otherValidity, word);
}

double TextLineObject::getBaselinePosition(String* baseline) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(baseline ? baseline->asAtom() : kNullObjectAtom, "baseline");
  const int32_t index = top->checkEnumString(kBaselineWords, "baseline", baseline);
  return -m_baselines[index] / 2048.0;
}

}  // namespace velmora
