// The font definition handlers, the font-name tables' keys and
// findFontCharacter with its style fallback.
//
// Every read of the timeline's reader is tested against the tag end first;
// the glyph tables are read by local readers bounded by the font's own data.
#include "player/movie/FontDefinitions.h"

#include <cstring>
#include <vector>
#include <string>

#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/util/HashTable.h"

namespace player {

namespace {

constexpr uint8_t kFlagLayout = 0x80, kFlagShiftJis = 0x40, kFlagWideCodes = 0x04;

// Enters the font under style character and name unless the key is taken.
void enterFont(ScriptPlayer& movie, bool font4, uint32_t style, const char* name, CharacterDefinition* font) {
  // The key is one style character, the name and a NUL, so a four-letter name takes six bytes.
  // Adding 32 keeps the first character from being NUL for style 0, which would make the key an
  // empty string.
  const size_t length = std::strlen(name);
  char* key = static_cast<char*>(gc::systemNew(length + 2));
  key[0] = static_cast<char>(style + 32);
  std::memcpy(key + 1, name, length + 1);
  VarHashTable& table = movie.fontNameTable(font4);
  uintptr_t present = 0;
  // The first font entered under a key keeps it. The table takes over the key's memory only on
  // insert, so an unused key is freed here.
  if (table.lookup(key, &present)) {
    gc::systemDelete(key);
    return;
  }
  table.insert(key, reinterpret_cast<uintptr_t>(font));
}

// The key is built by the same rule as in enterFont; a change to one must be made in the other, or
// entered fonts are no longer found.
CharacterDefinition* lookupFont(ScriptPlayer& movie, bool font4, uint32_t style, const char* name) {
  const std::string key = static_cast<char>(style + 32) + std::string(name);
  uintptr_t value = 0;
  return movie.fontNameTable(font4).lookup(key.c_str(), &value)
             ? reinterpret_cast<CharacterDefinition*>(value)
             : nullptr;
}

// The offset of the code table: the offset table's entry after the last
// glyph, relative to the table; -1 when the entry lies beyond `length`.
int64_t codeTableOffset(const uint8_t* table, int32_t length, uint16_t glyphs, bool wideOffsets) {
  // With three glyphs and narrow offsets the entry is at byte 6, so the table needs at least 8
  // bytes.
  const int64_t at = int64_t(glyphs) * (wideOffsets ? 4 : 2);
  if (at + (wideOffsets ? 4 : 2) > length) return -1;
  uint32_t offset = table[at] | table[at + 1] << 8;
  if (wideOffsets) offset |= uint32_t(table[at + 2]) << 16 | uint32_t(table[at + 3]) << 24;
  // The unsigned 32-bit offset is widened to 64 bits, so a huge value stays positive and distinct
  // from -1. It is not yet tested against the length; the callers do that.
  return offset;
}

// The glyph bounds and the kerning pairs of a DefineFont2/3 with layout;
// false when the kerning records run out.
bool readFontLayout(FontPart& font, const uint8_t* table, int32_t length, int64_t codeTable) {
  // A separate parser walks the font's data, so the timeline's position does not move.
  SParser local;
  local.attach({table, size_t(length)}, int32_t(codeTable), length);
  const uint16_t glyphs = font.glyphCount;
  const bool wideCodes = font.fontFlags & kFlagWideCodes;
  // Skipped are the codes, six fixed bytes and two more bytes per glyph: ten glyphs with wide
  // codes give 20 + 6 + 20 = 46 bytes.
  const int64_t skip = int64_t(glyphs) * (wideCodes ? 2 : 1) + 6 + int64_t(glyphs) * 2;
  // The clamp keeps a cut table from placing the parser past the data. At the end, no bounds are
  // read and the missing kerning count is taken as no kerning, not as a failure.
  local.setPosition(int32_t(std::min<int64_t>(codeTable + skip, length)));
  if (glyphs) {
    font.glyphBounds = static_cast<SRECT*>(gc::systemNew(sizeof(SRECT) * glyphs, gc::kSystemZero));
    for (uint16_t i = 0; i < glyphs && local.position() < length; ++i) {
      SRECT bounds;
      local.readRect(&bounds);
      if (local.position() > length) break;  // a cut RECT stays zero
      font.glyphBounds[i] = bounds;
    }
  }
  if (local.position() + 2 > length) return true;
  const uint16_t pairs = local.getWord();
  if (pairs == 0) return true;
  font.kerning = new HashTable(pairs);
  const int32_t record = wideCodes ? 6 : 4;
  for (uint16_t i = 0; i < pairs; ++i) {
    // On false, the pairs inserted so far stay in the table; defineFont2 turns the result into a
    // quit request.
    if (int64_t(local.position()) + record > length) return false;
    const uint32_t code1 = wideCodes ? local.getWord() : local.getByte();
    const uint32_t code2 = wideCodes ? local.getWord() : local.getByte();
    const uint16_t adjustment = local.getWord();
    // The first code fills the high half of the key and the second the low half: 0x41 followed by
    // 0x56 gives 0x00410056. The adjustment goes in as its raw 16 bits, so -20 is stored as 65516.
    font.kerning->insert(uintptr_t(code1 << 16 | code2), adjustment);
  }
  return true;
}

}  // namespace

// The sum is made in 64 bits so a large count cannot wrap. A count of zero passes at the tag end
// itself, which lets an empty name through in readFontName.
bool tagHasBytes(const ScriptThread& timeline, int64_t count) {
  return timeline.position() >= 0 && int64_t(timeline.position()) + count <= timeline.tagEnd();
}

// This only records the request, and does nothing without a player. The caller must still return,
// which is why handlers write it as their return value.
void requestQuit(ScriptThread& timeline) {
  if (timeline.seams().player) timeline.seams().player->setQuitRequest();
}

CharacterDefinition* defineTagCharacter(ScriptThread& timeline, uint16_t id, int32_t kind) {
  CharacterDefinition* record = timeline.movie()->createCharacter(id);
  if (!record) return nullptr;
  // The tag code is kept because readFontName later chooses by it where the style comes from.
  record->kind = kind;
  record->tagCode = static_cast<uint16_t>(timeline.tagCode());
  return record;
}

void forgetFont(ScriptPlayer& movie, const CharacterDefinition* font) {
  // The entries are found by their value, not by name, so a font entered under several keys or in
  // both tables loses all of them.
  for (bool font4 : {false, true}) {
    VarHashTable& table = movie.fontNameTable(font4);
    struct Search {
      uintptr_t font;
      std::vector<uintptr_t> keys;
    } search{reinterpret_cast<uintptr_t>(font), {}};
    table.forEachEntry(
        [](uintptr_t key, uintptr_t value, void* user) {
          auto* s = static_cast<Search*>(user);
          if (value == s->font) s->keys.push_back(key);
          return true;
        },
        &search);
    // Removing releases the key, so the keys are removed after the walk.
    for (uintptr_t key : search.keys) table.remove(reinterpret_cast<const char*>(key));
  }
}

// Both defineFont2 and defineFontInfo come here. A false result means that the quit has already
// been requested, so the callers just return.
bool readFontName(ScriptThread& timeline, CharacterDefinition* font) {
  ScriptPlayer& movie = *timeline.movie();
  FontPart& part = font->kindData.font;
  if (!tagHasBytes(timeline, 1)) {
    requestQuit(timeline);
    return false;
  }
  const int32_t length = timeline.getByte();
  if (!tagHasBytes(timeline, length)) {
    requestQuit(timeline);
    return false;
  }
  // The name as C text: a NUL inside the counted bytes ends it.
  std::string name(reinterpret_cast<const char*>(movie.buffer() + timeline.position()), size_t(length));
  name.resize(std::strlen(name.c_str()));
  // The position moves by the counted length, not by the shortened name, so the next field is read
  // from its right place even when a NUL cut the name.
  timeline.setPosition(timeline.position() + length);
  uint32_t style = 0;
  // The test is on the tag that defined the font, not the one being read. For these two tags the
  // caller must have stored fontFlags already; otherwise the style comes from the flag byte after
  // the name.
  if (font->tagCode == kDefineFont2Tag || font->tagCode == kDefineFont3Tag) {
    style = part.fontFlags & (kFontBoldItalic | kFontSmallText);
  } else {
    if (!tagHasBytes(timeline, part.infoTagCode == kDefineFontInfo2Tag ? 2 : 1)) {
      requestQuit(timeline);
      return false;
    }
    const uint8_t flags = timeline.getByte();
    // Flags of 0x26 give a bold, italic, small-text style.
    style = (flags & 0x02 ? kFontBold : 0) | (flags & 0x04 ? kFontItalic : 0) |
            (flags & 0x20 ? kFontSmallText : 0);
    // DefineFontInfo2 names its language; DefineFontInfo has only the shift-JIS flag.
    part.language = part.infoTagCode == kDefineFontInfo2Tag ? timeline.getByte() : (flags & 0x10 ? 2 : 1);
  }
  // Names in movies up to version 5 are in the system code page. The conversion must come before
  // enterFont, so that the key is in UTF-8.
  if (movie.version <= 5) {
    char* converted = platform::codePageTextToUtf8(name.c_str(), platform::kSystemCodePageTextKind, 0);
    name = converted;
    gc::systemDelete(converted);
  }
  enterFont(movie, false, style, name.c_str(), font);
  return true;
}

void defineFont(ScriptThread& timeline) {
  if (!tagHasBytes(timeline, 2)) return timeline.setError();
  CharacterDefinition* font = defineTagCharacter(timeline, timeline.getWord(), kFontCharacter);
  if (!font) return;
  FontPart& part = font->kindData.font;
  part.csmTableHint = 1;
  // The font data is a pointer into the movie's buffer, not a copy, so it is valid only as long as
  // that buffer.
  part.fontData = timeline.movie()->buffer() + timeline.position();
  part.fontLength = timeline.tagEnd() - timeline.position();
  // The data pointer is set after this check, so a font whose offset table fails it does not get
  // its data here.
  if (!timeline.checkOffsetTable(0, 0)) return requestQuit(timeline);
  font->data = part.fontData;
  font->dataLength = part.fontLength;
}

void defineFontInfo(ScriptThread& timeline) {
  if (!tagHasBytes(timeline, 2)) return timeline.setError();
  CharacterDefinition* font = timeline.movie()->findCharacter(timeline.getWord());
  if (!font || font->kind != kFontCharacter) return;
  FontPart& part = font->kindData.font;
  // The first info tag's data is kept. A later one for the same font still replaces infoTagCode
  // and has its name read.
  if (!part.infoData) {
    part.infoData = timeline.movie()->buffer() + timeline.position();
    part.infoLength = timeline.tagEnd() - timeline.position();
  }
  // This must be set before readFontName, which uses it to tell whether a language byte follows
  // the flags.
  part.infoTagCode = timeline.tagCode();
  readFontName(timeline, font);
}

void defineFont2(ScriptThread& timeline) {
  ScriptPlayer& movie = *timeline.movie();
  if (!tagHasBytes(timeline, 2)) return timeline.setError();
  CharacterDefinition* font = defineTagCharacter(timeline, timeline.getWord(), kFontCharacter);
  if (!font) return;
  FontPart& part = font->kindData.font;
  part.fontData = movie.buffer() + timeline.position();
  part.fontLength = timeline.tagEnd() - timeline.position();
  if (!tagHasBytes(timeline, 2)) return requestQuit(timeline);
  part.fontFlags = timeline.getByte();
  // The language byte is read for every version to keep the position right, though up to version 5
  // the shift-JIS flag decides instead. In later versions a zero language becomes 1.
  const uint8_t language = timeline.getByte();
  if (movie.version <= 5) {
    part.language = part.fontFlags & kFlagShiftJis ? 2 : 1;
  } else {
    part.language = language ? language : 1;
  }
  const int32_t nameStart = timeline.position();
  if (!readFontName(timeline, font)) return;
  if (!tagHasBytes(timeline, 2)) return requestQuit(timeline);
  part.glyphCount = timeline.getWord();
  // The distance runs from the name's length byte to just after the glyph count: a four-letter
  // name gives 1 + 4 + 2 = 7.
  part.nameOffset = timeline.position() - nameStart;
  const bool wideOffsets = part.fontFlags & kWideOffsets;
  if (!timeline.checkOffsetTable(part.glyphCount, part.fontFlags & kWideOffsets))
    return requestQuit(timeline);
  // The data begins at the offset table, which is the base that codeTableOffset and the layout
  // reader count from.
  font->data = movie.buffer() + timeline.position();
  font->dataLength = timeline.tagEnd() - timeline.position();
  if (!(part.fontFlags & kFlagLayout)) return;
  const int64_t codeTable = codeTableOffset(font->data, font->dataLength, part.glyphCount, wideOffsets);
  // An offset equal to the length is accepted: readFontLayout then finds nothing to read and
  // leaves the glyph bounds zero.
  if (codeTable < 0 || codeTable > font->dataLength || font->dataLength >= timeline.readableLength())
    return requestQuit(timeline);
  if (!readFontLayout(part, font->data, font->dataLength, codeTable)) requestQuit(timeline);
}

void defineFont4(ScriptThread& timeline) {
  ScriptPlayer& movie = *timeline.movie();
  if (!tagHasBytes(timeline, 3)) {
    timeline.setError();
    return requestQuit(timeline);
  }
  CharacterDefinition* font = defineTagCharacter(timeline, timeline.getWord(), kFontCharacter);
  if (!font) return;
  FontPart& part = font->kindData.font;
  part.font4Marker = 1;
  part.csmTableHint = 1;
  part.fontFlags = timeline.getByte();
  const char* name = tagText(timeline, movie.buffer());
  if (!name) {
    timeline.setError();
    return requestQuit(timeline);
  }
  part.font4Name = name;
  // The name is read in place, so the position is moved by hand past its text and the closing NUL.
  timeline.setPosition(timeline.position() + int32_t(std::strlen(name)) + 1);
  // Just the bold and italic bits enter the key; bit 0x04 of the same flags says instead that font
  // data follows the name. These fonts have a table of their own, so they do not compete for names
  // with the other font tags.
  enterFont(movie, true, part.fontFlags & kFontBoldItalic, name, font);
  if (part.fontFlags & 0x04) {
    font->data = movie.buffer() + timeline.position();
    font->dataLength = timeline.tagEnd() - timeline.position();
  }
  if (timeline.seams().code) part.engine = timeline.seams().code->textEngineFonts(&movie);
}

void defineFontAlignZones(ScriptThread& timeline) {
  if (!tagHasBytes(timeline, 3)) return timeline.setError();
  CharacterDefinition* font = timeline.movie()->findCharacter(timeline.getWord());
  if (!font || font->kind != kFontCharacter) return;
  FontPart& part = font->kindData.font;
  // The hint is the top two bits, so 0x40 gives 1. It is updated even when the font already has
  // its zones and the handler returns just below.
  part.csmTableHint = timeline.getByte() >> 6;
  if (part.alignZones || part.glyphCount == 0 || !font->data) return;
  const int32_t length = font->dataLength;
  const int64_t codeTable =
      codeTableOffset(font->data, length, part.glyphCount, part.fontFlags & kWideOffsets);
  if (codeTable < 0 || codeTable > length) return requestQuit(timeline);
  // Two readers advance together: this one takes glyph i's character code from the font's own
  // data, while the timeline supplies glyph i's zones.
  SParser codes;
  codes.attach({font->data, size_t(length)}, int32_t(codeTable), length);
  const bool wideCodes = part.fontFlags & kFlagWideCodes;
  // Zeroed records leave both zones at 0 for a glyph with fewer than two entries. The hash table
  // stores pointers into this array, so the array must stay in place while the table is in use.
  part.zoneRecords = static_cast<AlignZoneRecord*>(
      gc::systemNew(sizeof(AlignZoneRecord) * part.glyphCount, gc::kSystemZero));
  part.alignZones = new HashTable(part.glyphCount);
  for (uint16_t i = 0; i < part.glyphCount; ++i) {
    const uint32_t code = wideCodes ? codes.getWord() : codes.getByte();
    bool whole = codes.position() <= length && tagHasBytes(timeline, 1);
    const int32_t entries = whole ? timeline.getByte() : 0;
    // The test covers four bytes per entry and the mask byte after them: two entries need 9 bytes.
    whole = whole && tagHasBytes(timeline, int64_t(entries) * 4 + 1);
    if (!whole) {
      // The zones run out: the font is disabled.
      timeline.setError();
      font->releaseAlignZones();
      font->data = nullptr;
      font->dataLength = 0;
      // With the data and the count cleared, a later zone tag for this font returns at the check
      // above instead of starting again.
      part.glyphCount = 0;
      return requestQuit(timeline);
    }
    AlignZoneRecord& record = part.zoneRecords[i];
    if (entries >= 2) {
      record.zones[0] = timeline.getDWord();
      record.zones[1] = timeline.getDWord();
      // Two entries are kept and the others stepped over, so that the mask is read from its right
      // place.
      timeline.setPosition(timeline.position() + (entries - 2) * 4);
    } else {
      timeline.setPosition(timeline.position() + entries * 4);
    }
    record.mask = timeline.getByte();
    part.alignZones->insert(code, reinterpret_cast<uintptr_t>(&record));
  }
}

namespace {

// The styles tried after the asked one, by its bold and italic bits.
constexpr uint32_t kFallbackStyles[4][3] = {
    {kFontBold, kFontItalic, kFontBoldItalic},
    {kFontRegular, kFontBoldItalic, kFontItalic},
    {kFontRegular, kFontBoldItalic, kFontBold},
    {kFontRegular, kFontBold, kFontItalic},
};
// The order follows the bold and italic bits, the same index as for the rows of kFallbackStyles.
constexpr const char* kStyleClassNames[4] = {"regular", "bold", "italic", "boldItalic"};
// Movies may import from each other in a ring: the search goes no deeper.
constexpr int32_t kMaxImportDepth = 16;

// The search goes from the movie's own table to its other styles, then to the imported movies, and
// last to the font classes of an ActionScript 3 movie. The first match ends it, so another style
// in the movie itself wins over the exact style in an import.
CharacterDefinition* findFont(ScriptPlayer* movie, const char* name, uint32_t style, bool font4,
                              bool fallback, int32_t depth) {
  if (!movie || !name) return nullptr;
  if (CharacterDefinition* font = lookupFont(*movie, font4, style, name)) return font;
  const bool withFallback = movie->version >= 9;
  // Only the bold and italic bits vary in the fallback; the remaining style bits, such as small
  // text, must match in each try.
  const uint32_t asked = style & kFontBoldItalic, rest = style & ~kFontBoldItalic;
  if (fallback && withFallback) {
    for (uint32_t other : kFallbackStyles[asked]) {
      if (CharacterDefinition* font = lookupFont(*movie, font4, other | rest, name)) return font;
    }
  }
  if (withFallback && depth < kMaxImportDepth) {
    struct Search {
      ScriptPlayer* movie;
      const char* name;
      uint32_t style;
      bool font4, fallback;
      int32_t depth;
      CharacterDefinition* found;
    } search{movie, name, style, font4, fallback, depth, nullptr};
    movie->importTable().forEachEntry(
        [](uintptr_t, uintptr_t value, void* user) {
          auto* s = static_cast<Search*>(user);
          auto* source = reinterpret_cast<ScriptPlayer*>(value);
          // A movie that imports itself is skipped here, while longer rings are stopped by the
          // depth. Returning true goes on to the next import, so the walk ends at the first font
          // found.
          if (source != s->movie)
            s->found = findFont(source, s->name, s->style, s->font4, s->fallback, s->depth + 1);
          return s->found == nullptr;
        },
        &search);
    if (search.found) return search.found;
  }
  MovieCodeSeam* core = movie->seams().code;
  if (!movie->isActionScript3 || !core) return nullptr;
  // The asked style is tried first, and the three others follow if fallback is allowed. Unlike the
  // table fallback above, this one does not depend on the movie's version.
  uint32_t styles[4] = {asked, 0, 0, 0};
  int32_t count = 1;
  if (fallback) {
    for (uint32_t other : kFallbackStyles[asked]) styles[count++] = other;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The class name is the font name, a space and the style word, as in "Body boldItalic".
    const std::string className = std::string(name) + " " + kStyleClassNames[styles[i]];
    CharacterDefinition* font = core->fontForClass(movie, className.c_str(), font4);
    if (font && font->kind == kFontCharacter) return font;
  }
  return nullptr;
}

}  // namespace

CharacterDefinition* findFontCharacter(ScriptPlayer* movie, const char* name, uint32_t style, bool font4,
                                       bool fallback) {
  return findFont(movie, name, style, font4, fallback, 0);
}

CharacterDefinition* findFontCharacter(ScriptPlayer* first, ScriptPlayer* second, const char* name,
                                       uint32_t style, bool font4) {
  // The first movie is searched to the end, with its fallback styles and imports, before the
  // second is tried; an exact match in the second does not win over a fallback in the first.
  // Either movie may be null, as findFont then finds nothing.
  if (CharacterDefinition* font = findFontCharacter(first, name, style, font4, true)) return font;
  return findFontCharacter(second, name, style, font4, true);
}

}  // namespace player
