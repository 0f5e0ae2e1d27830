// Changing a field's characters: insertion at the caret (replacing the
// selection), deletion of a range, and the user's ways in: typed text under
// the restriction, maxChars and the embedded font's glyphs, the clipboard,
// and the input method's composition.
//
// Invariant: a surrogate pair is never split: the filters keep or drop it
// whole, maxChars cuts before it, and a deleted range is widened to hold it.
#include <algorithm>

#include "textfields/EmbeddedText.h"
#include "base/UnicodeUtils.h"
#include "textfields/MeasurePass.h"
#include "textfields/ImageTag.h"
#include "textfields/RichEdit.h"
#include "vm/core/strings/UnicodeCase.h"

namespace text {

namespace {

constexpr uint16_t kNoFormat = 0xFFFF;  // a pool index past what a character can hold

using base::isHighSurrogate;
using base::isLowSurrogate;

// The other case of a letter (the unit itself when it has none).
char16_t otherCase(char16_t c) {
  // A lowercase letter gives its capital and a capital falls through to its lowercase form: 'a'
  // gives 'A', 'A' gives 'a', while '5' is unchanged by both and comes back as it is.
  const char16_t upper = velmora::unicodeToUpper(c);
  return upper != c ? upper : velmora::unicodeToLower(c);
}

// Where the line's hard break starts (its length without one).
int32_t breakStart(const ELine& line) {
  // Steps back over every trailing break unit, so a line of 7 units ending in CR LF gives 5.
  int32_t end = line.length;
  while (end > 0 && isLineBreak(line.chars[size_t(end) - 1].code)) --end;
  return end;
}

}  // namespace

std::u16string RichEdit::restrictPattern16() const { return m_restriction.pattern16(movieVersion()); }

void RichEdit::setRestrict(const char* value) { m_restriction.set(value, movieVersion()); }

// Each unit is kept, swapped for its other case or dropped, so the result is never longer than the
// input. The restriction binds typed text only, while the glyph test also covers text set by the
// program.
std::vector<EChar> RichEdit::filterInput(const char16_t* chars, int32_t count, bool typed,
                                         const RestrictSet& restriction, uint16_t charFormat,
                                         uint16_t paraFormat) {
  std::vector<EChar> out;
  out.reserve(size_t(count));
  const std::u16string_view units(chars, size_t(count));
  const bool embedded = embedFonts();
  const bool restricted = typed && restriction.active;
  int32_t codeTable = 0;
  // With embedding on but no font found, every glyph test fails; then only line breaks and the
  // text let through by keepWithoutGlyph remain.
  const player::CharacterDefinition* font =
      embedded ? findEmbeddedFont(m_device.get(), m_text.defaultCharFormat(), &codeTable) : nullptr;
  const bool keepWithoutGlyph = !typed && movieVersion() >= 6;
  const auto hasGlyph = [&](char16_t c) { return font && codeToGlyph(font, codeTable, c) != kMissingGlyph; };
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (!embedded && !restricted) {
      out.push_back({c, charFormat, paraFormat});
      continue;
    }
    // A pair passes only as a whole, with no other-case fallback.
    if (pairStartsAt(units, i)) {
      const char16_t low = units[i + 1];
      const bool glyphs = !embedded || keepWithoutGlyph || (hasGlyph(c) && hasGlyph(low));
      const bool allowed = !restricted || (restriction.isAllowed(c) && restriction.isAllowed(low));
      if (glyphs && allowed) {
        out.push_back({c, charFormat, paraFormat});
        out.push_back({low, charFormat, paraFormat});
      }
      // Steps over the low half, which would otherwise be tested again as a lone unit.
      ++i;
      continue;
    }
    char16_t kept = c;
    bool ok = true;
    // The glyph test runs first and may change the case, and the restriction then judges the
    // changed letter. With a font that has only capitals, a typed 'a' becomes 'A' and passes a
    // restriction to A-Z.
    if (embedded && !hasGlyph(kept)) {
      if (typed && hasGlyph(otherCase(kept))) {
        kept = otherCase(kept);
      } else {
        ok = keepWithoutGlyph;
      }
    }
    if (ok && restricted && !restriction.isAllowed(kept)) {
      if (restriction.isAllowed(otherCase(kept))) {
        kept = otherCase(kept);
      } else {
        ok = false;
      }
    }
    // A line break survives both tests, in its own form, so neither a font without a glyph for it
    // nor a restriction can join lines.
    if (ok || isLineBreak(c)) out.push_back({ok ? kept : c, charFormat, paraFormat});
  }
  return out;
}

// Gives how many leading units of the input may go in. It counts the text as it stands, so the
// selection must be gone already. With maxChars 10, a length of 8 and 5 units of input, 2 fit;
// when overwriting with 3 characters left before the break, all 5 do.
int32_t RichEdit::limitForMaxChars(const std::vector<EChar>& chars, bool overwrite) {
  int32_t room = m_restriction.maxChars() - m_text.length();
  if (overwrite) {
    int32_t line, offset;
    posToLine(m_selection.end(), &line, &offset);
    if (line < lineCount()) room += std::max(0, breakStart(m_text.line(line)) - offset);
  }
  // Room is negative when the text is already longer than maxChars; the clamp turns that into no
  // insertion.
  int32_t count = std::clamp(room, 0, int32_t(chars.size()));
  // A pair that does not fit is left out whole.
  if (count > 0 && count < int32_t(chars.size()) && isHighSurrogate(chars[size_t(count) - 1].code) &&
      isLowSurrogate(chars[size_t(count)].code))
    --count;
  return count;
}

// Writes the input one line at a time from the selection's end and returns the units written,
// which is 0 when the text has no line and none can be added.
int32_t RichEdit::writeAtCaret(const EChar* chars, int32_t count, bool overwrite) {
  int32_t line, offset;
  posToLine(m_selection.end(), &line, &offset);
  if (line >= lineCount()) {
    if (!insertLine(lineCount())) return 0;
    line = lineCount() - 1;
    offset = 0;
  }
  int32_t written = 0;
  while (written < count) {
    // The run up to and with the next line end (CR LF together).
    int32_t end = written;
    while (end < count && !isLineBreak(chars[end].code)) ++end;
    const bool breaks = end < count;
    // The break belongs to the run it ends: "ab", CR, LF, "cd" is written as a run of 4 units and
    // then one of 2.
    if (breaks) end += chars[end].code == 13 && end + 1 < count && chars[end + 1].code == 10 ? 2 : 1;
    ELine& l = m_text.line(line);
    int32_t n = end - written;
    // Overwriting replaces the line's characters before its break, no further.
    const int32_t replaced = overwrite ? std::clamp(breakStart(l) - offset, 0, n) : 0;
    if (replaced > 0) l.insertChars(offset, chars + written, replaced, true);
    l.insertChars(offset + replaced, chars + written + replaced, n - replaced, false);
    written = end;
    offset += n;
    if (breaks) {
      // Splitting just behind the break leaves it at the end of its line; the rest of the input
      // goes to column 0 of the next.
      splitLine(line, offset);
      ++line;
      offset = 0;
    }
  }
  return written;
}

// The order matters: the selection goes first so that maxChars does not count it, and the filter
// runs before the limit so that dropped characters use up no room.
void RichEdit::insertText(const char16_t* chars, int32_t count, bool typed) {
  RestrictSet restriction;
  if (m_restriction.isSet()) restriction.compile(restrictPattern16(), true, 0);
  MeasurePass pass(m_device.get());
  const int32_t version = movieVersion();
  // From version 8 on an empty insertion still deletes the selection; before that it does nothing.
  if (!chars || count < 0 || (count == 0 && version <= 7)) return;
  if (hasSelection()) deleteSelection(false);
  if (count == 0) return;
  const int32_t charFormat = findOrAddCharFormat(*m_text.defaultCharFormat());
  const int32_t paraFormat = findOrAddParaFormat(m_text.defaultParaFormat());
  // The indices are stored in 16 bits. Without this test 0x10000 would wrap to 0 and give the text
  // an unrelated format.
  if (charFormat >= kNoFormat || paraFormat >= kNoFormat) return;
  std::vector<EChar> input =
      filterInput(chars, count, typed, restriction, uint16_t(charFormat), uint16_t(paraFormat));
  const bool overwrite = typed && m_host->overwriteMode();
  if (typed && m_restriction.maxChars() != 0) input.resize(size_t(limitForMaxChars(input, overwrite)));
  if (input.empty()) return;
  m_layoutCache.textChanged();
  const int32_t start = std::clamp(m_selection.end(), 0, m_text.length());
  // writeAtCaret starts at the selection's end, so the caret must stand at the same clamped
  // position that the image shift and the final caret are counted from.
  m_selection.collapse(start);
  int32_t line, offset;
  posToLine(start, &line, &offset);
  const int32_t written = writeAtCaret(input.data(), int32_t(input.size()), overwrite);
  // Images after the caret move on with their placeholders.
  if (!overwrite) {
    for (ImageTag* tag = m_images.first(); tag; tag = tag->next) {
      // An image exactly at the caret moves too: with start 4 and 3 units written, one at 4 goes
      // to 7 and one at 3 stays.
      if (tag->textPosition >= start) tag->textPosition += written;
    }
  }
  if (m_flags & kEditWordWrap) {
    if (version >= 7) {
      // Layout begins a line early because new text can change what fits on the line before.
      relayout(line - 1, 0);
    } else {
      composeLineClassic(std::min(line, lineCount() - 1));
      reflowFrom(line - 1);
    }
  }
  // A held caret stays at the start of the insertion; setText holds it for plain text and puts the
  // old selection back itself.
  if (!m_selection.caretHeld()) m_selection.collapse(start + written);
}

void RichEdit::deleteRange(int32_t start, int32_t end) {
  start = std::max(start, 0);
  end = std::min(end, m_text.length());
  if (start >= end || m_text.empty()) return;
  // With a pair at 4 and 5, deleting 5 to 6 becomes 4 to 6, and the next line turns 4 to 5 into 4
  // to 6.
  if (isLowSurrogate(charCodeAt(start)) && start > 0 && isHighSurrogate(charCodeAt(start - 1))) --start;
  if (isHighSurrogate(charCodeAt(end - 1)) && end < m_text.length() && isLowSurrogate(charCodeAt(end))) ++end;
  m_layoutCache.textChanged();
  int32_t first, firstOffset, last, lastOffset;
  posToLine(start, &first, &firstOffset);
  posToLine(end, &last, &lastOffset);
  // The end of the text can map to a line past the last; it then means the end of the last line.
  if (last >= lineCount()) {
    last = lineCount() - 1;
    lastOffset = m_text.line(last).length;
  }
  if (first == last) {
    m_text.line(first).removeChars(firstOffset, lastOffset - firstOffset);
  } else {
    m_text.line(first).removeChars(firstOffset, m_text.line(first).length - firstOffset);
    // The last line is trimmed before the lines between are deleted, since their removal shifts
    // its index. For neighbouring lines there are none between.
    m_text.line(last).removeChars(0, lastOffset);
    deleteLines(first + 1, last - 1);
  }
  // The images of the deleted placeholders go; later ones move back.
  if (m_images.first()) removeImagesInRange(start, end);
  // What the range joined becomes one paragraph again.
  if (movieVersion() <= 6) {
    reflowFrom(first - 1);
    reflowFrom(first);
  } else {
    relayout(first - 1, 0);
  }
  // The selection is only clamped here, not moved back by the deleted length, so callers that need
  // a certain caret set it afterwards.
  m_selection.set(std::min(m_selection.start(), m_text.length()),
                  std::min(m_selection.end(), m_text.length()));
}

void RichEdit::deleteSelection(bool takeFormat) {
  if (!hasSelection()) return;
  // Read before the deletion, which may change the selection.
  const int32_t start = m_selection.low();
  deleteRange(start, m_selection.high());
  m_selection.collapse(std::min(start, m_text.length()));
  // Taking the caret's format from the text is the selection code's.
  (void)takeFormat;
  scrollToCaret();
}

// Returns false only when the script's handler takes the input, in which case nothing is inserted.
// A field that is not editable ignores the text and still returns true.
bool RichEdit::typeText(std::u16string_view text) {
  if (!isEditable()) return true;
  if (movieVersion() >= 6) {
    if (m_displayObject && m_host->hasScriptObject(m_displayObject) &&
        m_host->dispatchTextInput(m_displayObject, utf8FromUtf16(text)))
      return false;
    insertText(text.data(), int32_t(text.size()), true);
  } else if (!text.empty() && text[0] != 0) {
    insertText(text.data(), int32_t(text.size()), true);
  }
  scrollToCaret();
  return true;
}

bool RichEdit::typeChar(char16_t c) { return typeText(std::u16string_view(&c, 1)); }

// Unlike typeText, this neither checks that the field is editable, nor asks the script, nor
// scrolls.
void RichEdit::insertString(std::u16string_view text, bool typed) {
  insertText(text.data(), int32_t(text.size()), typed);
}

void RichEdit::setTextFromBytes(std::string_view text, bool typed) {
  const Utf16Text units = movieVersion() >= 6 ? utf16FromUtf8(text.data(), int32_t(text.size()))
                                              : utf16FromDoubleByte(text.data(), int32_t(text.size()));
  static constexpr char16_t kNone = 0;
  // insertText returns at once on a null pointer, so an empty conversion passes a real address;
  // otherwise an empty string could not delete the selection in version 8 and later.
  insertText(units.units ? units.units.get() : &kNone, units.count, typed);
}

void RichEdit::replaceAllFromBytes(std::string_view text) {
  deleteRange(0, m_text.length());
  m_selection.collapse(0);
  setTextFromBytes(text, false);
}

void RichEdit::copy() {
  // Without a selection the clipboard keeps its contents, since clearing comes after this test.
  if (!hasSelection()) return;
  const int32_t start = m_selection.low();
  const int32_t end = m_selection.high();
  m_host->clearClipboard();
  if (m_displayObject && (m_flags & kEditRichClipboard) && m_host->hasScriptObject(m_displayObject)) {
    m_host->copyRichText(this, start, end);
    return;
  }
  m_host->setClipboardText(getTextBytes(start, end, "\r"));
}

void RichEdit::cut() {
  if (!isEditable()) return;
  copy();
  deleteSelection(true);
}

void RichEdit::paste() {
  if (!isEditable()) return;
  std::string text = m_host->clipboardText(movieVersion());
  // Breaks are stripped here because filterInput lets them through, and before the event so that
  // the script sees the stripped text.
  if (!(m_flags & kEditMultiline)) std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  if (m_displayObject && m_host->hasScriptObject(m_displayObject)) {
    if (m_host->dispatchTextInput(m_displayObject, text)) return;
    if ((m_flags & kEditRichClipboard) && m_host->clipboardHasRichText() && m_host->pasteRichText(this)) {
      scrollToCaret();
      return;
    }
  }
  // Plain text is also the fallback when the rich paste fails. It counts as typed, so the
  // restriction and maxChars apply.
  setTextFromBytes(text, true);
  scrollToCaret();
}

// The composed range becomes the selection, so inserting the new text replaces the old. Empty text
// is deleted explicitly, as insertText ignores it up to version 7.
void RichEdit::replaceComposition(std::u16string_view text, bool typed) {
  m_selection.setStart(std::clamp(m_selection.compositionStart(), 0, m_text.length()));
  m_selection.setEnd(std::clamp(m_selection.compositionEnd(), m_selection.start(), m_text.length()));
  if (text.empty()) {
    deleteSelection(false);
  } else {
    insertText(text.data(), int32_t(text.size()), typed);
  }
}

void RichEdit::compositionUpdate(std::u16string_view text, int32_t caretStart, int32_t caretEnd) {
  if (!isEditable()) return;
  m_selection.setCompositionUpdating(true);
  // Provisional text is not typed text, so the restriction and maxChars wait for
  // compositionCommit.
  replaceComposition(text, false);
  m_selection.setCompositionEnd(m_selection.end());
  // The range is counted back from the caret that the insertion left. With the caret at 9 and 3
  // units it is 6 to 9, and a caretStart of 1 and caretEnd of 2 select 7 to 8.
  m_selection.setCompositionStart(std::max(0, m_selection.compositionEnd() - int32_t(text.size())));
  m_selection.setStart(std::clamp(m_selection.compositionStart() + caretStart, 0, m_text.length()));
  m_selection.setEnd(std::clamp(m_selection.compositionStart() + caretEnd, 0, m_text.length()));
  m_selection.setCompositionUpdating(false);
}

void RichEdit::compositionCommit(std::u16string_view text) {
  m_selection.setCompositionUpdating(true);
  replaceComposition(text, true);
  // Called once the final text is in place, so it does not run for provisional text.
  writeVariable();
  m_selection.setComposition(0);
  m_selection.collapse(std::clamp(m_selection.end(), 0, m_text.length()));
  m_selection.setCompositionUpdating(false);
}

void RichEdit::endComposition(std::u16string_view text) {
  if (!isEditable() || m_selection.compositionStart() >= m_selection.compositionEnd()) return;
  if (m_displayObject && m_host->hasScriptObject(m_displayObject)) {
    if (m_host->dispatchTextInput(m_displayObject, utf8FromUtf16(text))) return;
    compositionCommit(text);
    // The change is announced after the commit, so handlers find the new text; a display object
    // without a script object gets the classic broadcast below instead.
    m_host->dispatchTextChange(m_displayObject);
    return;
  }
  compositionCommit(text);
  if (m_displayObject) m_host->broadcastClassicChange(m_displayObject);
}

}  // namespace text
