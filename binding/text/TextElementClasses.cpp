// The text element natives (see TextElementClasses.h).
#include "binding/text/TextElementClasses.h"

#include <string>

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextLineClasses.h"
#include "gc/barriers/WriteBarrier.h"

namespace velmora {

namespace {

// Keeps the text of a content element and tells its text block which lines have gone stale.
// setText and replaceText both end in store, which writes m_text through the collector's write
// barrier first and then, for an element inside a block, invalidates lines from the changed index
// on. replaceText never edits the old string: it joins pieces cut by unitsOf into a new one.
std::u16string unitsOf(const String* text, int32_t begin, int32_t end) {
  std::u16string units;
  units.reserve(size_t(end - begin));
  for (int32_t i = begin; i < end; ++i) units.push_back(char16_t(text->unitAt(i)));
  return units;
}

}  // namespace

void TextElementObject::store(String* value, int32_t offset) {
  gc::writeBarrierRC(&m_text, value);
  auto* block = dynamic_cast<TextBlockObject*>(textBlock());
  // An element outside a text block has no lines to invalidate, but its new text is already
  // stored.
  if (!block) return;
  const int32_t begin = textBlockBeginIndex();
  if (begin < 0) return;
  // The offset counts from the element's own start: an element at block index 10, changed at 4,
  // invalidates from the line holding 14.
  block->invalidateLines(block->lineAtIndex(begin + offset), nullptr, true);
}

void TextElementObject::setText(String* value) { store(value, 0); }

void TextElementObject::replaceText(int32_t beginIndex, int32_t endIndex, String* newText) {
  PlayerToplevel* top = playerToplevelOf(this);
  if (!m_text) {
    if (beginIndex == 0 && endIndex == 0) return setText(newText);
    top->throwRangeError(kIndexOutOfBoundsError);
  }
  if (beginIndex == endIndex && (!newText || newText->length() == 0)) return;
  const int32_t length = m_text->length();
  if (beginIndex < 0 || beginIndex > length || endIndex < 0 || endIndex > length)
    top->throwRangeError(kIndexOutOfBoundsError);
  // A begin after the end keeps both pieces whole: the text then repeats
  // the characters between them, as the pieces say.
  std::u16string units = unitsOf(m_text, 0, beginIndex);
  if (newText) units += unitsOf(newText, 0, newText->length());
  // On "abcdef", (2, 4, "X") gives "abXef", and (4, 2, "X") gives "abcdXcdef".
  units += unitsOf(m_text, endIndex, length);
  store(String::createUtf16(core(), units), beginIndex);
}

ScriptObject* TextElementClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TextElementObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
