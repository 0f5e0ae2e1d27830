// The text format record's setters, its conversions to and from the engine
// formats, the common format of a range and the application to a range
// and to a field's format for new text. The record speaks points and
// pixels, the engine twips: every unit change goes through one named
// helper (formatHeightForPoints, twipsForPoints, pixelsToTwips, the
// integer divisions below), so huge or non-finite script values saturate
// instead of overflowing.
#include "textfields/TextFormatRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "classic/natives/NativeConversions.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/util/TextHelpers.h"
#include "textfields/ECharFormat.h"
#include "textfields/EParaFormat.h"
#include "textfields/RichEdit.h"

namespace text {

namespace {

// Carries formatting between a script-facing record and the engine's character and paragraph
// formats, with setMask telling which values the record holds. Reading a range merges each format
// it meets into the record and drops the bit of a value that differs. Writing copies each source
// format, changes the copy where the record has a bit, interns it in the field's pools, gives the
// characters the new index and then lays the lines out again. A record with few bits set therefore
// changes just those properties and leaves the rest of a mixed range mixed.
constexpr int32_t kNoFormatIndex = 0xFFFF;  // past what a character's format index holds

// A twip length of the engine as whole pixels (toward zero).
int32_t pixelsOfTwips(int32_t twips) { return twips / 20; }

// Keeps the fraction that pixelsOfTwips drops: 30 twips are 1.5 pixels here and 1 there.
double pixelsOfLetterSpacing(int32_t twips) { return twips / 20.0; }

// The top byte is masked off, so colours that differ only there compare equal in a merge;
// applyToCharFormat puts 0xFF back.
uint32_t rgbOf(player::SRGB color) { return color.word() & 0xFFFFFFu; }

// The test for codes below 0x20 also catches zero, which is how setFontName finds the end of its
// string.
bool endsFontName(char16_t c) {
  return c == '"' || c == '<' || c == '>' || c == '\\' || c == 0x7F || c < 0x20;
}

// Up to version 5 the ANSI name is used, later the UTF-8 one; the same version goes to
// newStringRep16 with the name, so the two choices must stay in step.
const char* fontNameFor(const ECharFormat& format, int32_t version) {
  return version <= 5 ? format.fontNameAnsi.c_str() : format.fontNameUtf8.c_str();
}

// The format a character's index names; the field's format for new text
// when the index is stale.
const ECharFormat& charFormatOf(const RichEdit* field, int32_t index) {
  const ECharFormat* format = field->charFormatAt(index);
  return format ? *format : *field->defaultCharFormat();
}
const EParaFormat& paraFormatOf(const RichEdit* field, int32_t index) {
  const EParaFormat* para = field->paraFormatAt(index);
  return para ? *para : field->defaultParaFormat();
}

// [begin, end) clamped to the field's text; false when nothing is left.
bool clampRange(const RichEdit* field, int32_t* begin, int32_t* end) {
  const int32_t length = field->textLength();
  *end = std::min(*end, length);
  if (*end < 0) return false;
  *begin = std::clamp(*begin, 0, length);
  // With a text of 10, the range -3 to 25 becomes 0 to 10, while 12 to 20 becomes 10 to 10 and is
  // refused.
  return *begin < *end;
}

// The text of a cell in the string's code page (else UTF-8) handed to
// store, or nothing when the string gives none.
template <class Store>
bool withEncodedText(classic::StringRep16* string, Store store) {
  char* text = string->toEncodedCopy();
  if (!text) return false;
  store(text);
  // The copy is freed as soon as store returns, so store must not keep the pointer.
  gc::systemDelete(text);
  return true;
}

}  // namespace

TextFormatRecord::TextFormatRecord(classic::ClassicPlayerServices* player) : m_player(player) {
  setFont(nullptr);
  setUrl(nullptr);
  setTarget(nullptr);
}

TextFormatRecord* TextFormatRecord::create(classic::ClassicPlayerServices& player) {
  return new (player.gc()) TextFormatRecord(&player);
}

// The tab stops lie in system memory, outside the collector's heap, so they have to be freed by
// hand.
TextFormatRecord::~TextFormatRecord() { clearTabStops(); }

// The cells point to collected strings, so writes go through the barrier. A null is stored as the
// player's empty string.
void TextFormatRecord::storeCell(classic::StringRep16** cell, classic::StringRep16* value) {
  gc::writeBarrier(cell, value ? value : m_player->emptyString());
}

// --- setters ---

void TextFormatRecord::setFontName(const char16_t* characters, int32_t version) {
  // Null characters give a count of 0, and a name is cut at the first ending character: Arial"x
  // becomes Arial. The font bit goes up even when the name is empty.
  int32_t count = 0;
  while (characters && count < kFontNameLimit && !endsFontName(characters[count])) ++count;
  setFont(classic::newStringRep16FromWide(*m_player, characters, count, version));
  setMask |= kTextFormatFont;
}

void TextFormatRecord::setAlignFromText(const char* text) {
  static constexpr struct {
    const char* name;
    int32_t align;
  } kNames[] = {
      {"left", kAlignLeft}, {"center", kAlignCenter}, {"right", kAlignRight}, {"justify", kAlignJustify}};
  // Case is ignored. A word outside the table leaves both the alignment and its bit as they were.
  for (const auto& entry : kNames) {
    if (!player::equalsIgnoreCase(text, entry.name)) continue;
    align = entry.align;
    setMask |= kTextFormatAlign;
    return;
  }
}

// The mask is left alone, so a caller that wants the property to count as set or unset must change
// the bit itself.
void TextFormatRecord::clearTabStops() {
  gc::systemDelete(tabStops);
  tabStops = nullptr;
  tabStopCount = 0;
}

void TextFormatRecord::setTabStops(const int32_t* values, int32_t count) {
  // The old array is freed before the copy, so values must not point into this record's own
  // tabStops.
  clearTabStops();
  if (values && count > 0) {
    tabStops = static_cast<int32_t*>(gc::systemNew(size_t(count) * sizeof(int32_t)));
    std::memcpy(tabStops, values, size_t(count) * sizeof(int32_t));
    tabStopCount = count;
  }
  // The bit goes up even for an empty list. It then means explicitly no stops, and
  // applyToParaFormat passes that empty list on to the paragraph.
  setMask |= kTextFormatTabStops;
}

// --- whole formats ---

void TextFormatRecord::setFromParaFormat(const EParaFormat& para) {
  // All paragraph bits go up together because every value below is overwritten, whatever the
  // record held before.
  setMask |= kTextFormatParaBits;
  align = para.align;
  // Lengths lose their part pixel here: 390 twips read as 19.
  leftMargin = pixelsOfTwips(para.leftMargin);
  rightMargin = pixelsOfTwips(para.rightMargin);
  indent = pixelsOfTwips(para.indent);
  leading = pixelsOfTwips(para.leading);
  blockIndent = pixelsOfTwips(para.blockIndent);
  bullet = para.bullet;
  setTabStops(para.tabStops.data(), para.tabStopCount());
}

// Values without a bit stay as the paragraph has them, so the caller passes in a filled format, as
// applyToRange does with its copy of the source.
void TextFormatRecord::applyToParaFormat(EParaFormat* para) const {
  if (has(kTextFormatAlign)) para->align = align;
  if (has(kTextFormatLeftMargin)) para->leftMargin = classic::pixelsToTwips(leftMargin);
  if (has(kTextFormatRightMargin)) para->rightMargin = classic::pixelsToTwips(rightMargin);
  if (has(kTextFormatIndent)) para->indent = classic::pixelsToTwips(indent);
  if (has(kTextFormatLeading)) para->leading = classic::pixelsToTwips(leading);
  if (has(kTextFormatBlockIndent)) para->blockIndent = classic::pixelsToTwips(blockIndent);
  if (has(kTextFormatTabStops)) para->setTabStops(tabStops, tabStopCount);
  if (has(kTextFormatBullet)) para->bullet = bullet != 0;
}

// Replaces all character values at once, unlike mergeCharFormat, which compares with what is
// already there.
void TextFormatRecord::setFromCharFormat(const ECharFormat& format, int32_t version) {
  setMask |= kTextFormatCharBits;
  setFont(classic::newStringRep16(*m_player, fontNameFor(format, version), version));
  size = pointsOfHeight(format.height);
  color = rgbOf(format.color);
  bold = (format.flags & kFormatBold) != 0;
  italic = (format.flags & kFormatItalic) != 0;
  underline = (format.flags & kFormatUnderline) != 0;
  kerning = (format.flags & kFormatKerning) != 0;
  letterSpacing = pixelsOfLetterSpacing(format.letterSpacing);
  setUrl(classic::newStringRep16(*m_player, format.url.c_str(), version));
  setTarget(classic::newStringRep16(*m_player, format.target, version));
}

void TextFormatRecord::applyToCharFormat(ECharFormat* format, int32_t version) const {
  // A value of false clears the flag, so a record with the bold bit up and bold at 0 removes bold,
  // while one without the bit leaves it alone.
  const auto setStyle = [format](uint32_t bit, bool on) {
    format->flags = on ? format->flags | bit : format->flags & ~bit;
  };
  if (has(kTextFormatFont)) {
    // When the string gives no encoded text, the format keeps its present font.
    withEncodedText(m_font, [&](const char* text) { format->setFontName(text, version); });
  }
  if (has(kTextFormatSize)) {
    format->height = formatHeightForPoints(size);
    // Height and letter spacing both change how wide text comes out, so the cached metrics must go
    // after either one.
    format->invalidateMetrics();
  }
  if (has(kTextFormatBold)) setStyle(kFormatBold, bold);
  if (has(kTextFormatItalic)) setStyle(kFormatItalic, italic);
  if (has(kTextFormatUnderline)) setStyle(kFormatUnderline, underline);
  if (has(kTextFormatKerning)) setStyle(kFormatKerning, kerning);
  if (has(kTextFormatLetterSpacing)) {
    format->letterSpacing = twipsForPoints(letterSpacing);
    format->invalidateMetrics();
  }
  // The record holds no alpha, so the colour is made opaque: 0x336699 becomes 0xFF336699.
  if (has(kTextFormatColor)) format->color = player::SRGB::fromWord(0xFF000000u | (color & 0xFFFFFFu));
  if (has(kTextFormatUrl)) {
    const bool stored = withEncodedText(m_url, [&](const char* text) { format->setURL(text, version > 7); });
    // From version 7 on, a URL without encoded text clears the link; in earlier versions the
    // format keeps its old one. The target below follows the same rule.
    if (!stored && version >= 7) format->setURL("", true);
  }
  if (has(kTextFormatTarget)) {
    const bool stored = withEncodedText(m_target, [&](const char* text) { format->setTarget(text); });
    if (!stored && version >= 7) format->setTarget("");
  }
}

// --- merging ---

template <class T>
void TextFormatRecord::mergeValue(uint32_t bit, T* field, T value, uint32_t* conflicts) {
  // A lowered bit alone would look like a value not seen yet. Bold values 1, 0, 1 show why
  // conflicts is needed: the first sets the bit, the second lowers it and records the conflict,
  // and without this test the third would set it again and report the range as bold.
  if (*conflicts & bit) return;
  if (!(setMask & bit)) {
    *field = value;
    setMask |= bit;
  } else if (*field != value) {  // a NaN double always differs
    setMask &= ~bit;
    *conflicts |= bit;
  }
}

void TextFormatRecord::mergeInt(uint32_t bit, int32_t* field, int32_t value, uint32_t* conflicts) {
  mergeValue(bit, field, value, conflicts);
}

// Callers pass a masked flag word; the bool parameter turns any nonzero value into 1, so it
// compares properly with the 0 or 1 already stored.
void TextFormatRecord::mergeBool(uint32_t bit, uint8_t* field, bool value, uint32_t* conflicts) {
  mergeValue(bit, field, uint8_t(value), conflicts);
}

void TextFormatRecord::mergeDouble(uint32_t bit, double* field, double value, uint32_t* conflicts) {
  mergeValue(bit, field, value, conflicts);
}

void TextFormatRecord::mergeString(uint32_t bit, classic::StringRep16** cell, const char* text,
                                   int32_t version, uint32_t* conflicts) {
  // Returning first also saves making a string that would not be used.
  if (*conflicts & bit) return;
  classic::StringRep16* value = classic::newStringRep16(*m_player, text, version);
  if (!(setMask & bit)) {
    storeCell(cell, value);
    setMask |= bit;
  } else if (!classic::StringRep16::equals(*cell, value)) {
    setMask &= ~bit;
    *conflicts |= bit;
  }
}

void TextFormatRecord::mergeTabStops(std::span<const int32_t> stops, uint32_t* conflicts) {
  if (*conflicts & kTextFormatTabStops) return;
  if (!(setMask & kTextFormatTabStops)) {
    // setTabStops raises the bit itself. An empty list counts as a value too, so a paragraph with
    // no stops conflicts with one that has some.
    setTabStops(stops.data(), int32_t(stops.size()));
  } else if (!EParaFormat::tabStopsEqual(tabStopList(), stops)) {
    setMask &= ~kTextFormatTabStops;
    *conflicts |= kTextFormatTabStops;
  }
}

void TextFormatRecord::mergeCharFormat(const ECharFormat& format, uint32_t* conflicts, int32_t version) {
  mergeString(kTextFormatFont, &m_font, fontNameFor(format, version), version, conflicts);
  mergeString(kTextFormatUrl, &m_url, format.url.c_str(), version, conflicts);
  mergeString(kTextFormatTarget, &m_target, format.target, version, conflicts);
  mergeBool(kTextFormatBold, &bold, format.flags & kFormatBold, conflicts);
  mergeBool(kTextFormatItalic, &italic, format.flags & kFormatItalic, conflicts);
  mergeBool(kTextFormatUnderline, &underline, format.flags & kFormatUnderline, conflicts);
  mergeBool(kTextFormatKerning, &kerning, format.flags & kFormatKerning, conflicts);
  mergeDouble(kTextFormatLetterSpacing, &letterSpacing, pixelsOfLetterSpacing(format.letterSpacing),
              conflicts);
  // Sizes are compared after conversion to points, the unit a script sees, not as engine heights.
  mergeInt(kTextFormatSize, &size, pointsOfHeight(format.height), conflicts);
  mergeValue(kTextFormatColor, &color, rgbOf(format.color), conflicts);
}

// Margins and the other lengths are compared in whole pixels, so 400 and 410 twips both read as 20
// and do not conflict.
void TextFormatRecord::mergeParaFormat(const EParaFormat& para, uint32_t* conflicts) {
  mergeInt(kTextFormatAlign, &align, para.align, conflicts);
  mergeInt(kTextFormatLeftMargin, &leftMargin, pixelsOfTwips(para.leftMargin), conflicts);
  mergeInt(kTextFormatRightMargin, &rightMargin, pixelsOfTwips(para.rightMargin), conflicts);
  mergeInt(kTextFormatIndent, &indent, pixelsOfTwips(para.indent), conflicts);
  mergeInt(kTextFormatLeading, &leading, pixelsOfTwips(para.leading), conflicts);
  mergeInt(kTextFormatBlockIndent, &blockIndent, pixelsOfTwips(para.blockIndent), conflicts);
  mergeBool(kTextFormatBullet, &bullet, para.bullet, conflicts);
  mergeTabStops(para.tabStops, conflicts);
}

// --- fields ---

void TextFormatRecord::setFromRange(RichEdit* field, int32_t begin, int32_t end) {
  // An empty range leaves the record as it is. The mask is not cleared here either, so values
  // already set take part in the merge as if a first format had supplied them.
  if (!clampRange(field, &begin, &end)) return;
  const int32_t version = field->movieVersion();
  int32_t line, offset;
  field->posToLine(begin, &line, &offset);
  uint32_t conflicts = 0;
  // -1 matches no stored index, so the first character always merges its formats.
  int32_t lastChar = -1, lastPara = -1;
  int32_t remaining = end - begin;
  for (; line < field->lineCount() && remaining > 0; ++line, offset = 0) {
    const ELine& l = field->text().line(line);
    for (int32_t i = offset; i < l.length && remaining > 0; ++i, --remaining) {
      const EChar& c = l.chars[size_t(i)];
      // Neighbours with the same index merge once, which keeps the string conversions to one per
      // format change instead of one per character.
      if (c.charFormat != lastChar) {
        lastChar = c.charFormat;
        mergeCharFormat(charFormatOf(field, lastChar), &conflicts, version);
      }
      if (c.paraFormat != lastPara) {
        lastPara = c.paraFormat;
        mergeParaFormat(paraFormatOf(field, lastPara), &conflicts);
      }
    }
  }
}

// Text still to be typed has a single format, so nothing can conflict and all character and
// paragraph values are set.
void TextFormatRecord::setFromFieldDefaults(RichEdit* field) {
  setFromCharFormat(*field->defaultCharFormat(), field->movieVersion());
  setFromParaFormat(field->defaultParaFormat());
}

void TextFormatRecord::applyToRange(RichEdit* field, int32_t begin, int32_t end) {
  if (!clampRange(field, &begin, &end)) return;
  const int32_t version = field->movieVersion();
  int32_t startLine, offset;
  field->posToLine(begin, &startLine, &offset);
  // The scratch comes from the host like the pool's own entries, so assign works between objects
  // of the same maker.
  std::unique_ptr<ECharFormat> scratch = field->host()->makeCharFormat();
  EParaFormat scratchPara;
  // One entry each: consecutive characters of one source format convert
  // and intern once.
  int32_t sourceChar = -1, newChar = kNoFormatIndex;
  // Separate from the character pair above because the two indexes change at different places in
  // the text.
  int32_t sourcePara = -1, newPara = kNoFormatIndex;
  int32_t remaining = end - begin;
  int32_t lastChanged = startLine;
  for (int32_t line = startLine; line < field->lineCount() && remaining > 0; ++line, offset = 0) {
    ELine& l = field->text().line(line);
    // Only the first line can start at an offset above 0; later lines are invalidated whole.
    l.invalidateFrom(offset);
    field->layoutCache().textChanged();
    lastChanged = line;
    for (int32_t i = offset; i < l.length && remaining > 0; ++i, --remaining) {
      EChar& c = l.chars[size_t(i)];
      if (c.charFormat != sourceChar) {
        sourceChar = c.charFormat;
        // The change is made on a copy, because characters outside the range may share the pooled
        // source format and must keep their look.
        scratch->assign(charFormatOf(field, sourceChar));
        applyToCharFormat(scratch.get(), version);
        newChar = field->findOrAddCharFormat(*scratch);
      }
      if (c.paraFormat != sourcePara) {
        sourcePara = c.paraFormat;
        scratchPara = paraFormatOf(field, sourcePara);
        applyToParaFormat(&scratchPara);
        newPara = field->findOrAddParaFormat(scratchPara);
      }
      // A pool grown past what a character can index keeps the old index.
      if (newChar < kNoFormatIndex) c.charFormat = uint16_t(newChar);
      if (newPara < kNoFormatIndex) c.paraFormat = uint16_t(newPara);
    }
  }
  // Starts a line early, as a word that became narrower may now fit at the end of the line before.
  const int32_t from = std::max(startLine - 1, 0);
  if (version >= 8) {
    const int32_t linesBefore = field->lineCount();
    // Passes the number of lines below the last changed one: with 10 lines and lastChanged 4, that
    // is 5. If the line count then differs, a second pass runs from the same line with 0, the
    // value version 7 uses at once.
    field->relayout(from, field->lineCount() - 1 - lastChanged);
    if (field->lineCount() != linesBefore) field->relayout(from, 0);
  } else if (version == 7) {
    field->relayout(from, 0);
  } else {
    // A step composes a paragraph from the line to its end and goes on
    // after it, as a relayout does: composing again from each of its lines
    // would measure a paragraph of n lines n times over.
    for (int32_t line = from; line <= lastChanged && line < field->lineCount();)
      line = field->composeLineClassic(line) + 1;
  }
}

void TextFormatRecord::applyToNewText(RichEdit* field) const {
  // The field's default formats are changed in place, without the pools, so characters with a
  // valid index keep their formats.
  applyToCharFormat(field->defaultCharFormat(), field->movieVersion());
  applyToParaFormat(&field->defaultParaFormat());
  field->text().setFormatFromText(false);
}

}  // namespace text
