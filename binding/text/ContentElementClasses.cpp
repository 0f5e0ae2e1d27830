// The content and graphic element natives (see ContentElementClasses.h).
#include "binding/text/ContentElementClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/ContainerClasses.h"
#include "binding/text/ElementFormatClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextRotationChain.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/builtins/VectorObject.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "text/engine/core/FixedPoint.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The display property indexes the holder is placed with.
constexpr int32_t kPropertyX = 0;
constexpr int32_t kPropertyY = 1;
constexpr int32_t kPropertyAlpha = 6;
constexpr int32_t kPropertyRotation = 10;

// Degrees of a rotation code (quarter turns against the names' direction).
constexpr double kRotationDegrees[] = {0.0, 270.0, 180.0, 90.0};

ContainerObject* newSprite(PlayerToplevel* top) {
  return static_cast<ContainerObject*>(top->constructWithSignature(top->getClassById(p::cls::Sprite)));
}

}  // namespace

// ---- ContentElement ----

ContentElementObject::~ContentElementObject() {
  gc::releaseRCPointer(&m_textBlock);
  gc::releaseRCPointer(&m_elementFormat);
  gc::releaseRCPointer(&m_eventMirror);
  gc::releaseRCPointer(&m_groupElement);
  gc::releaseRCPointer(&m_text);
  gc::releaseRCPointer(&m_graphic);
  gc::releaseRCPointer(&m_holder);
  gc::releaseRCPointer(&m_elements);
}

void ContentElementObject::setTextBlock(ScriptObject* block) { gc::writeBarrierRC(&m_textBlock, block); }

int32_t ContentElementObject::childOffset(ContentElementObject*) { return -1; }

void ContentElementObject::setGroupElement(ContentElementObject* group) {
  gc::writeBarrierRC(&m_groupElement, group);
}

int32_t ContentElementObject::textBlockBeginIndex() {
  if (!m_groupElement) return m_textBlock ? 0 : -1;
  const int32_t groupBegin = m_groupElement->textBlockBeginIndex();
  if (groupBegin < 0) return -1;
  const int32_t offset = m_groupElement->childOffset(this);
  return offset < 0 ? -1 : groupBegin + offset;
}

void ContentElementObject::invalidate(int32_t length) {
  auto* block = dynamic_cast<ContentElementBlock*>(m_textBlock);
  if (!block) return;
  block->invalidateRange(textBlockBeginIndex(), length);
}

void ContentElementObject::invalidateRawText() {
  String* raw = rawText();
  if (raw && raw->length() > 0) invalidate(raw->length());
}

ScriptObject* ContentElementObject::elementFormat() { return m_elementFormat; }

void ContentElementObject::setElementFormat(ScriptObject* value) {
  invalidateRawText();
  // The declared parameter type lets only ElementFormats through.
  auto* format = static_cast<ElementFormatObject*>(value);
  gc::writeBarrierRC(&m_elementFormat, format);
  if (format && !format->isLocked()) format->setLocked(true);
}

void ContentElementObject::setEventMirror(ScriptObject* value) { gc::writeBarrierRC(&m_eventMirror, value); }

String* ContentElementObject::textRotation() {
  return vocabularyWord(core(), kElementRotationWords, m_textRotation);
}

void ContentElementObject::setTextRotation(String* value) {
  PlayerToplevel* top = playerToplevelOf(this);
  checkTextRotationChange(top, this, value);
  if (holdsRotatedElement()) top->throwArgumentError(kParametersInvalidError);
  m_textRotation = top->checkEnumString(kElementRotationWords, "textRotation", value);
  invalidateRawText();
}

ScriptObject* ContentElementClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ContentElementObject>(ivtable, ivtable, prototype);
}

// ---- GraphicElement ----

String* GraphicElementObject::rawText() {
  const char16_t character = kGraphicElementCharacter;
  return core()->newStringFromUtf16(std::u16string_view(&character, 1));
}

String* GraphicElementObject::text() { return core()->emptyString(); }

void GraphicElementObject::placeHolder(int32_t x, int32_t y, int32_t lineRotation, double alpha) {
  auto* holder = static_cast<ContainerObject*>(m_holder);
  holder->setDisplayPropertyByIndex(kPropertyX, x / 2048.0);
  holder->setDisplayPropertyByIndex(kPropertyY, y / 2048.0);
  const uint32_t rotation = cts::addRotation(uint32_t(lineRotation), uint32_t(textRotationCode()));
  holder->setDisplayPropertyByIndex(kPropertyRotation, kRotationDegrees[rotation]);
  holder->setDisplayPropertyScaled(kPropertyAlpha, alpha);
}

ScriptObject* GraphicElementObject::copyHolder() {
  auto* holder = static_cast<ContainerObject*>(m_holder);
  ContainerObject* copy = newSprite(playerToplevelOf(this));
  for (int32_t index : {kPropertyX, kPropertyY, kPropertyRotation})
    copy->setDisplayPropertyByIndex(index, holder->getDisplayPropertyByIndex(index));
  copy->setDisplayPropertyScaled(kPropertyAlpha, holder->getDisplayPropertyScaled(kPropertyAlpha));
  if (m_graphic) copy->addChild(m_graphic);
  return copy;
}

void GraphicElementObject::setGraphic(ScriptObject* value) {
  auto* holder = static_cast<ContainerObject*>(m_holder);
  if (m_graphic && holder->numChildren() > 0) holder->removeChild(m_graphic);
  gc::writeBarrierRC(&m_graphic, value);
  if (value) holder->addChild(value);
}

void GraphicElementObject::setElementWidth(double value) {
  m_elementWidth = value;
  invalidate(1);
}

void GraphicElementObject::setElementHeight(double value) {
  m_elementHeight = value;
  invalidate(1);
}

ScriptObject* GraphicElementClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  auto* element = ScriptObject::createSized<GraphicElementObject>(ivtable, ivtable, prototype);
  gc::writeBarrierRC(&element->m_holder, newSprite(playerToplevelOf(element)));
  return element;
}

}  // namespace velmora
