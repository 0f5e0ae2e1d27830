// Static text glyphs: the glyph walk, the text of a glyph range through the
// fonts' code tables, glyph cells and the selection records.
//
// Invariant: no read leaves the character body or the font body: the movie
// reader reads zeros past its end and every table read is checked against
// the body's length first.
#include "player/display/StaticText.h"

#include <algorithm>

#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/SParser.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

namespace {

// These bits belong to the flags byte of a text record. kHasFont and kHasColor have the same
// values as kWideOffsetsFlag and kWideCodesFlag below, which are tested against a font's
// fontFlags, so the two sets must not be mixed.
constexpr uint8_t kHasFont = 0x08, kHasColor = 0x04, kHasY = 0x02, kHasX = 0x01;
constexpr uint8_t kLayoutFlag = 0x80, kShiftJisFlag = 0x40, kWideOffsetsFlag = 0x08, kWideCodesFlag = 0x04;

bool isStaticText(const SObject* text) { return text && text->kind() == kStaticTextCharacter; }

// The cast is unchecked, so callers test isStaticText first.
GlyphSelection* selectionOf(const SObject* text) {
  return static_cast<GlyphSelection*>(text->props().textSelection);
}

// The id may name a character of any kind, so callers check for null and for kFontCharacter before
// they use the font data.
CharacterDefinition* fontById(const CharacterDefinition* text, uint16_t id) {
  return text->movie ? text->movie->findCharacter(id) : nullptr;
}

// A byte view of a font's body.
struct FontBody {
  const uint8_t* data;
  int64_t length;
  // u16 and u32 read little-endian without any check, so has must cover their bytes first. The sum
  // is taken in 64 bits, where an offset near the 32-bit limit does not wrap.
  bool has(int64_t at, int64_t n) const { return data && at >= 0 && n >= 0 && at + n <= length; }
  uint32_t u16(int64_t at) const { return data[at] | data[at + 1] << 8; }
  uint32_t u32(int64_t at) const {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
  }
};

// Where the code table of a DefineFont2 or DefineFont3 body starts: the
// offset entry after the last glyph offset; -1 when it is unreadable.
int64_t codeTableOffset(const CharacterDefinition* font) {
  const FontBody body{font->data, font->dataLength};
  const FontPart& part = font->kindData.font;
  const bool wide = part.fontFlags & kWideOffsetsFlag;
  // The offsets start at the first byte of the body, one per glyph, and the entry after them is
  // the one wanted: with 100 glyphs it lies at byte 400 for wide offsets and at byte 200 for
  // narrow ones.
  const int64_t at = int64_t(part.glyphCount) * (wide ? 4 : 2);
  if (!body.has(at, wide ? 4 : 2)) return -1;
  const int64_t offset = wide ? int64_t(body.u32(at)) : int64_t(body.u16(at));
  // An offset equal to the length passes and gives an empty code table, whose reads then fail
  // their own length checks.
  if ((wide && offset > INT32_MAX) || offset > body.length) return -1;
  return offset;
}

// The glyph matrix scale: movies of version 8 and later in float form,
// older ones in 16.16 with the quotient taken in integers.
MATRIX glyphScale(SObject* text, int32_t height, int32_t em) {
  MATRIX m;
  if (text->host()->playerRole().isVersion8OrLater()) {
    matrixSetFloatScale(float(height) / float(em), float(height) / float(em), &m);
  } else {
    // The division comes first and drops its remainder: em 1024 gives 64, so height 240 becomes
    // 15360 (0.234375), but em 20480 gives 3 instead of 3.2, so the same height becomes 720 rather
    // than 768.
    const int32_t s = int32_t(int64_t(height) * (65536 / em));
    matrixSetFixedScale(s, s, &m);
  }
  return m;
}

// One text record of pass 1 of the text extraction.
struct TextRecord {
  CharacterDefinition* font = nullptr;
  // Points into the font's body or its info data and is not owned, so a record is usable only
  // while the font is.
  const uint8_t* codes = nullptr;
  int64_t codesLength = 0;
  bool wideCodes = false, shiftJis = false, font4 = false;
  int32_t y = 0, height = 0;
  bool newLine = false;
  std::vector<uint32_t> glyphs;
};

// The code table of a font for the text of its glyphs; false on failure.
bool codeTableOf(SObject* text, CharacterDefinition* font, TextRecord* r) {
  r->font = font;
  r->font4 = font->tagCode == kDefineFont4Tag;
  if (r->font4) return true;
  const FontPart& part = font->kindData.font;
  if (font->tagCode == kDefineFontTag) {
    const FontBody info{part.infoData, part.infoLength};
    if (!info.has(0, 1)) return false;
    // The info data is a length byte, that many name bytes, a flags byte, an optional language
    // byte and then the codes. A name of 5 bytes puts the flags at 6 and the codes at 7, or at 8
    // with the language byte.
    const int64_t flagsAt = 1 + int64_t(info.data[0]);
    if (!info.has(flagsAt, 1)) return false;
    const uint8_t flags = info.data[flagsAt];
    r->wideCodes = flags & 0x01;
    r->shiftJis = flags & 0x10;
    const bool language =
        part.infoTagCode == kDefineFontInfo2Tag && font->movie && font->movie->movieVersion() >= 6;
    const int64_t start = flagsAt + 1 + (language ? 1 : 0);
    // When the info ends right after the flags but a language byte is due, start is one past the
    // end; the clamps keep the pointer within the data and make the table empty.
    r->codes = info.data + std::min<int64_t>(start, info.length);
    r->codesLength = std::max<int64_t>(0, info.length - start);
    return true;
  }
  // A body with a length but no data, like an unreadable code table offset below, asks the player
  // to quit as well as failing the call.
  if (font->dataLength > 0 && !font->data) {
    text->host()->treeRole().requestQuit();
    return false;
  }
  const int64_t offset = codeTableOffset(font);
  if (offset < 0) {
    text->host()->treeRole().requestQuit();
    return false;
  }
  r->wideCodes = part.fontFlags & kWideCodesFlag;
  r->shiftJis = part.fontFlags & kShiftJisFlag;
  r->codes = font->data + offset;
  r->codesLength = font->dataLength - offset;
  return true;
}

// The charset of Shift-JIS records for the code-page conversion.
class ShiftJisNames final : public platform::CharsetNames {
 public:
  const char* charsetName(int codePage, int index) const override {
    return codePage == 932 && index == 0 ? "Shift_JIS" : nullptr;
  }
};

// Converts 8-bit record text and appends at most limit units.
void appendConverted(const std::string& bytes, bool shiftJis, size_t limit, std::u16string* out) {
  // The bytes go in as a C string, so a zero code in a record ends its conversion there. The
  // returned buffer belongs to this function and goes back through systemDelete.
  char16_t* units;
  if (shiftJis) {
    units = platform::textToUtf16InCodePage(bytes.c_str(), 932, ShiftJisNames());
  } else {
    int32_t length = 0;
    units = platform::codePageTextToUtf16(bytes.c_str(), &length, 6, 0);
  }
  for (size_t i = 0; units[i] && i < limit; ++i) out->push_back(units[i]);
  gc::systemDelete(units);
}

}  // namespace

bool glyphCell(const SObject* text, const CharacterDefinition* font, int32_t glyph, SRECT* out) {
  if (!isStaticText(text) || !font || font->kind != kFontCharacter || font->tagCode == kDefineFont4Tag ||
      font->tagCode == kDefineFontTag)
    return false;
  const FontPart& part = font->kindData.font;
  if (!(part.fontFlags & kLayoutFlag) || glyph < 0 || glyph >= part.glyphCount) return false;
  const int64_t table = codeTableOffset(font);
  if (table < 0) return false;
  const FontBody body{font->data, font->dataLength};
  // The layout data follows the code table: three 16-bit words, of which the first two are ascent
  // and descent, then one 16-bit advance per glyph. With the table at 500, 100 glyphs and wide
  // codes, the layout is at 700 and the advance of glyph 3 at 712.
  const int64_t layout = table + int64_t(part.glyphCount) * ((part.fontFlags & kWideCodesFlag) ? 2 : 1);
  const int64_t advanceAt = layout + 6 + int64_t(glyph) * 2;
  if (!body.has(layout, 6) || !body.has(advanceAt, 2)) return false;
  const int32_t ascent = int32_t(body.u16(layout)), descent = int32_t(body.u16(layout + 2));
  *out = {0, int16_t(body.u16(advanceAt)), -ascent, descent};
  return true;
}

// Visits the glyphs in stored order, with m in place of the text's own matrix when it is given.
// True means that the end was reached or the visitor stopped the walk; false means unreadable
// data, and glyphs visited before that are not taken back.
bool walkStaticGlyphs(SObject* text, const MATRIX* m, const StaticGlyphVisitor& visit) {
  CharacterDefinition* character = isStaticText(text) ? text->character() : nullptr;
  if (!character || !character->data || character->dataLength < 0) return false;
  SParser reader;
  reader.attach({character->data, size_t(character->dataLength)}, 0, character->dataLength);
  MATRIX textMatrix, textToOuter, outer = m ? *m : text->matrix();
  reader.readMatrix(&textMatrix);
  matrixConcat(&textMatrix, &outer, &textToOuter);
  const bool withAlpha = character->tagCode == kDefineText2Tag;
  const GlyphSelection* selection = selectionOf(text);
  const bool useSelection = selection && selection->selectedCount != 0;
  const int32_t glyphBits = reader.getByte(), advanceBits = reader.getByte();
  if (glyphBits > 32 || advanceBits > 32) return false;
  StaticGlyph g{text, nullptr, 0xFF000000, 0, 0, 0, 0, 0, {}, 0};
  int32_t x = 0, y = 0;
  MATRIX scale;
  matrixSetIdentity(&scale, text->host()->playerRole().rasterPlayer());
  // The position may pass the body by up to three bytes, which read as zeros, before the walk
  // fails. A body without an end record can thus still finish on a zero flags byte.
  const int64_t end = int64_t(character->dataLength) + 3;
  while (true) {
    const uint8_t flags = reader.getByte();
    if (flags == 0) return true;
    if (flags & kHasFont) {
      g.font = fontById(character, reader.getWord());
      if (!g.font || g.font->kind != kFontCharacter || g.font->tagCode == kDefineFont4Tag) return false;
    }
    if (flags & kHasColor) {
      SRGB colour;
      reader.readColor(&colour, withAlpha);
      g.color = colour.word();
    }
    // x, y, font, height and colour carry over from record to record, so a record without these
    // flags continues where the last glyph's advance left off.
    if (flags & kHasX) x = int16_t(reader.getWord());
    if (flags & kHasY) y = int16_t(reader.getWord());
    // The font flag is tested a second time because the height is stored after the colour and the
    // offsets, while the font id comes before them.
    if (flags & kHasFont) {
      g.height = reader.getWord();
      scale = glyphScale(text, g.height, g.font->tagCode == kDefineFont3Tag ? 20480 : 1024);
    }
    const int32_t count = reader.getByte();
    reader.resetBits();
    g.indexInRecord = 0;
    // index runs on through the whole text and is the one the selection uses; indexInRecord starts
    // again at 0 in each record.
    for (int32_t i = 0; i < count; ++i, ++g.indexInRecord, ++g.index) {
      if (reader.position() < 0 || reader.position() > end) return false;
      g.glyph = int32_t(reader.readBits(glyphBits));
      g.advance = reader.readSignedBits(advanceBits);
      // The selection was sized by its caller's glyph count, which may be smaller than the number
      // of glyphs found here; the excess counts as unselected.
      g.selected =
          useSelection && g.index < int32_t(selection->selected.size()) ? selection->selected[g.index] : 0;
      MATRIX glyph = scale;
      glyph.tx = x;
      glyph.ty = y;
      matrixConcat(&glyph, &textToOuter, &g.matrix);
      if (!visit(g)) return true;
      // The advance applies after the visit: from x 40, advances of 120 and 100 place two glyphs
      // at 40 and 160 and leave x at 260.
      x = wrapAdd(x, g.advance);
    }
    reader.alignBits();
    if (reader.position() > end) return false;
  }
}

bool staticTextRange(SObject* text, int32_t first, int32_t last, const std::u16string* separator,
                     std::u16string* out, bool* lineBreak) {
  out->clear();
  *lineBreak = false;
  CharacterDefinition* character = isStaticText(text) ? text->character() : nullptr;
  if (!character || !character->data || character->dataLength < 0) return false;
  // Pass 1: the records, their fonts and code tables, their glyphs.
  SParser reader;
  reader.attach({character->data, size_t(character->dataLength)}, 0, character->dataLength);
  MATRIX ignored;
  reader.readMatrix(&ignored);
  const bool withAlpha = character->tagCode == kDefineText2Tag;
  const int32_t glyphBits = reader.getByte(), advanceBits = reader.getByte();
  if (glyphBits > 32 || advanceBits > 32) return false;
  std::vector<TextRecord> records;
  int64_t total = 0;
  const int64_t sepLength = separator ? int64_t(separator->size()) : 0;
  while (reader.position() < reader.end()) {
    const uint8_t flags = reader.getByte();
    if (flags == 0) break;
    // Each record starts as a copy of the one before, so font, code table, y and height persist
    // unless its flags replace them; only the glyphs and the line mark start afresh.
    TextRecord r = records.empty() ? TextRecord{} : records.back();
    r.newLine = false;
    r.glyphs.clear();
    if (flags & kHasFont) {
      CharacterDefinition* font = fontById(character, reader.getWord());
      if (!font || font->kind != kFontCharacter) return false;
      // A DefineFont body holds no character codes, so without its info data the glyphs cannot be
      // turned into text.
      if (font->tagCode == kDefineFontTag && !font->kindData.font.infoData) return false;
      if (!codeTableOf(text, font, &r)) return false;
    } else if (records.empty()) {
      return false;
    }
    if (flags & kHasColor) {
      SRGB colour;
      reader.readColor(&colour, withAlpha);
    }
    if (flags & kHasX) reader.getWord();
    if (flags & kHasY) r.y = int16_t(reader.getWord());
    if (flags & kHasFont) r.height = reader.getWord();
    // A line starts only when y drops by more than the record's height: after y 0 with height 240,
    // y 240 stays on the line and y 241 begins a new one.
    if (separator && !records.empty() && r.y > records.back().y + r.height) {
      r.newLine = true;
      total += sepLength;
      *lineBreak = true;
    }
    const int32_t count = reader.getByte();
    reader.resetBits();
    for (int32_t i = 0; i < count; ++i) {
      r.glyphs.push_back(reader.readBits(glyphBits));
      reader.readSignedBits(advanceBits);
    }
    reader.alignBits();
    total += count;
    records.push_back(std::move(r));
  }
  if (total == 0) return true;
  // Pass 2: the characters of the range.
  first = int32_t(std::min<int64_t>(std::max(first, 0), total - 1));
  last = int32_t(std::min<int64_t>(std::max(last, 0), total - 1));
  // A last before first narrows the range to the one glyph at first.
  const int32_t end = std::max(first, last);
  int64_t expected = int64_t(end) - first + 1;
  int64_t i = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    const TextRecord& r = records[k];
    // The separator goes in only when the range began before this record: with five glyphs per
    // line, 3 to 7 gets one before glyph 5, while 5 to 7 gets none.
    if (separator && r.newLine && first < i && i <= end) {
      *out += *separator;
      expected += sepLength;
    }
    std::string bytes;
    for (uint32_t glyph : r.glyphs) {
      const bool inRange = first <= i && i <= end;
      ++i;
      if (!inRange) continue;
      if (r.font4) {
        out->push_back(char16_t(r.font->codeForGlyph(glyph)));
        continue;
      }
      const int64_t width = (r.wideCodes || r.shiftJis) ? 2 : 1;
      const int64_t at = int64_t(glyph) * width;
      // The glyph index comes from the movie, so it is checked against the table before the code
      // is read.
      if (at < 0 || at + width > r.codesLength) return false;
      const uint32_t code = width == 2 ? r.codes[at] | r.codes[at + 1] << 8 : r.codes[at];
      if (r.shiftJis) {
        // A code splits into lead and trail byte, with no lead byte for single-byte characters:
        // 0x82A0 gives 82 A0, and 0x0041 gives 41 alone.
        if (code >> 8) bytes.push_back(char(code >> 8));
        bytes.push_back(char(code & 0xFF));
      } else if (r.wideCodes) {
        out->push_back(char16_t(code));
      } else {
        bytes.push_back(char(code));
      }
    }
    if (!bytes.empty()) {
      // The converted text can have fewer units than bytes but must not exceed the glyphs of the
      // record or the units still expected.
      const size_t room = size_t(std::max<int64_t>(0, expected - int64_t(out->size())));
      appendConverted(bytes, r.shiftJis, std::min(r.glyphs.size(), room), out);
    }
    if (i > end) {
      // A range that stops exactly at the end of a line takes the break with it: with five glyphs
      // per line, 0 to 4 ends in a separator, but 0 to 3 does not.
      if (i == int64_t(end) + 1 && separator && k + 1 < records.size() && records[k + 1].newLine) {
        *out += *separator;
        expected += sepLength;
      }
      break;
    }
  }
  // A conversion that yields fewer units than expected makes the call fail, although out keeps the
  // text gathered so far.
  return int64_t(out->size()) == expected;
}

// A selection of the same glyph count is reused. Any other count replaces it with an empty one of
// the same colour, which invalidates pointers returned earlier.
GlyphSelection* ensureTextSelection(SObject* text, int32_t glyphCount) {
  if (!isStaticText(text) || glyphCount < 0) return nullptr;
  GlyphSelection* selection = selectionOf(text);
  if (selection && selection->glyphCount == glyphCount) return selection;
  // The colour is read first because clearTextSelection deletes the old selection.
  const uint32_t color = selection ? selection->color : GlyphSelection::kDefaultColor;
  if (selection) clearTextSelection(text);
  auto* fresh = new GlyphSelection;
  fresh->color = color;
  fresh->glyphCount = glyphCount;
  fresh->selected.assign(size_t(glyphCount), 0);
  text->setTextSelection(fresh);
  return fresh;
}

bool isGlyphSelected(const SObject* text, int32_t first, int32_t last) {
  const GlyphSelection* selection = isStaticText(text) ? selectionOf(text) : nullptr;
  // Both ends are inclusive, and a range outside the selection answers false rather than being
  // clamped.
  if (!selection || first > last || first < 0 || last >= selection->glyphCount) return false;
  return std::any_of(selection->selected.begin() + first, selection->selected.begin() + last + 1,
                     [](uint8_t b) { return b != 0; });
}

namespace {

void markSelectionChanged(SObject* text) {
  if (DisplayList* list = text->getDisplayList()) text->host()->surfaceRole().markTreeChanged(list);
  text->setFlags(kChanged);
  SObject::markAncestorsChanged(text);
}

}  // namespace

void setGlyphsSelected(SObject* text, int32_t glyphCount, int32_t first, int32_t last, uint8_t selected) {
  GlyphSelection* selection = ensureTextSelection(text, glyphCount);
  if (!selection || first > last || first < 0 || last >= selection->glyphCount) return;
  bool changed = false;
  for (int32_t i = first; i <= last; ++i) {
    // Comparing before writing avoids a redraw mark when each glyph of the range already has the
    // requested state.
    changed = changed || selection->selected[i] != selected;
    selection->selected[i] = selected;
  }
  if (!changed) return;
  // The count must follow every write to selected, because walkStaticGlyphs ignores the whole
  // selection while it is 0.
  selection->selectedCount = int32_t(
      std::count_if(selection->selected.begin(), selection->selected.end(), [](uint8_t b) { return b; }));
  markSelectionChanged(text);
}

void setSelectionColor(SObject* text, int32_t glyphCount, uint32_t color) {
  GlyphSelection* selection = ensureTextSelection(text, glyphCount);
  if (!selection) return;
  selection->color = color;
  markSelectionChanged(text);
}

void clearTextSelection(SObject* text) {
  GlyphSelection* selection = isStaticText(text) ? selectionOf(text) : nullptr;
  if (!selection) return;
  // A selection without selected glyphs goes without marking the text as changed. The text's
  // pointer is cleared before the delete so that it never refers to freed memory.
  if (selection->selectedCount) markSelectionChanged(text);
  text->setTextSelection(nullptr);
  delete selection;
}

// The cells are added to what out already holds, so the caller sets it up first. Glyphs without a
// font or without layout data contribute nothing.
void addSelectedGlyphBounds(SObject* text, const MATRIX& m, SRECT* out) {
  walkStaticGlyphs(text, &m, [&](const StaticGlyph& g) {
    SRECT cell;
    if (!g.font || !g.selected || !glyphCell(text, g.font, g.glyph, &cell)) return true;
    // The cell grows by 32 on each side in glyph units, before the mapping, so the margin scales
    // with the text.
    rectInset(-32, &cell);
    SRECT mapped;
    matrixTransformRect(g.matrix, cell, &mapped);
    rectUnion(*out, mapped, out);
    return true;
  });
}

}  // namespace player
