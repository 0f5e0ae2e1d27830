// Font object creation, its font-wide values and its glyph queries.
//
// Creation reads 'head', 'hhea', 'vhea', 'OS/2', 'post' and 'BASE' once and
// keeps what the layout asks for in fields; the other readers stay open and
// fetch their bytes on first use. Defaults for missing tables are given in
// 2048ths of the em and scaled with the core's saturating multiply.
#include "text/engine/font/Font.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/LayoutTables.h"
#include "text/engine/font/SortedSearch.h"

namespace cts {
namespace {

// The mark of a block some character of which does not map cleanly: its
// characters go to the subtable every time.
uint16_t kUnmappedBlock[1];

// Fixes the module part of the failure code, so a site number needs to be unique only among the
// fontFailure calls. The checks tied to one table build their code with failureCode and that
// table's own module, such as kHeadModule or kKernModule, and number their sites separately.
Status fontFailure(uint32_t site, uint32_t kind) { return failureCode(site, kFontObjectModule, kind); }

// A missing table comes back as a null reader. Callers treat that as a normal case and fall back
// to defaults; only readHead turns it into a failure.
FCM_TableReader* open(ZVS_FCM_Font_* font, Status& status, uint32_t tag) {
  return font->source->openTable(font->memory, status, font->source, font->fontIndex, tag);
}

// A default given in 2048ths of the em, scaled to the font's units.
int32_t emDefault(int32_t value, int32_t unitsPerEm) { return mul11(value, unitsPerEm); }

// Every reader slot in the order of the data model.
FCM_TableReader** readerSlots(ZVS_FCM_Font_* font, size_t& count) {
  // Pointer arithmetic over the fields means that cmap must stay the first and maxp the last of an
  // unbroken run of reader pointers in the font structure. A reader field placed outside that run
  // would be missed by FCM_FreeFont and FCM_ReleaseTableBytes, and a field of another type inside
  // it would be taken for a reader.
  count = size_t(&font->maxp - &font->cmap) + 1;
  return &font->cmap;
}

// Has to run before the line metrics, script metrics and baselines, which scale their defaults by
// unitsPerEm. 'head' has no defaults, so a font without it cannot be created.
void readHead(ZVS_FCM_Font_* font, Status& status) {
  FCM_TableReader* head = open(font, status, fontTag('h', 'e', 'a', 'd'));
  if (head == nullptr) {
    setStatus(status, fontFailure(1, kUnusableFont));
    return;
  }
  // The word at offset 0 is the major version only; the minor version after it is not looked at.
  if (readU16(head, status, 0) != 1) setStatus(status, failureCode(1, kHeadModule, kUnusableFont));
  font->headFlags = int32_t(readU16(head, status, 16));
  font->unitsPerEm = int32_t(readU16(head, status, 18));
  font->xMin = readS16(head, status, 36);
  font->yMin = readS16(head, status, 38);
  font->xMax = readS16(head, status, 40);
  font->yMax = readS16(head, status, 42);
  font->indexToLocFormat = int32_t(readU16(head, status, 50));
  releaseReader(head);
}

// Opens a metrics header ('hhea' or 'vhea') with its metrics table and makes
// the metrics object; a wrong major version is kind 7.
FCM_TableReader* readMetricsHeader(ZVS_FCM_Font_* font, Status& status, uint32_t headerTag,
                                   uint32_t metricsTag, FCM_TableReader*& metrics, FCM_MetricsTable*& table) {
  FCM_TableReader* header = open(font, status, headerTag);
  if (header == nullptr) return nullptr;
  // The header is returned even when its version is wrong, because the caller owns it and releases
  // it at the end of creation.
  if (readU16(header, status, 0) != 1) {
    setStatus(status, failureCode(1, kHheaModule, kUnusableFont));
    return header;
  }
  // The count of glyphs that have an advance of their own. It stands in the header, not in the
  // metrics table, so the metrics object has to be told it.
  const uint32_t longCount = readU16(header, status, 34);
  metrics = open(font, status, metricsTag);
  // A header without its metrics table is no failure here: the metrics object stays null, and
  // queries such as FCM_GetVerticalAdvance test for that.
  if (metrics != nullptr && status == 0)
    table = FCM_NewMetricsTable(font->memory, status, metrics, longCount);
  return header;
}

// Fills the line metrics in two passes. The first takes the 'hhea' values or, without that table,
// the defaults; the second replaces them with the typographic values of 'OS/2' when those are
// plausible. hheaDescender keeps the result of the first pass in either case.
void readLineMetrics(ZVS_FCM_Font_* font, Status& status, FCM_TableReader* hhea, FCM_TableReader* os2) {
  const int32_t em = font->unitsPerEm;
  int32_t ascender, descender, lineGap;
  if (hhea != nullptr) {
    ascender = readS16(hhea, status, 4);
    descender = readS16(hhea, status, 6);
    lineGap = readS16(hhea, status, 8);
  } else {
    // With 2048 units per em the defaults come out as 1481, -558 and 410; with 1000 units per em
    // the ascender is about 723.
    ascender = emDefault(1481, em);
    descender = emDefault(-558, em);
    lineGap = emDefault(410, em);
  }
  font->hheaDescender = descender;
  font->ascender = ascender;
  font->descender = descender;
  font->lineGap = lineGap;
  if (os2 == nullptr) return;
  const int32_t typoAscender = readS16(os2, status, 68);
  const int32_t typoDescender = readS16(os2, status, 70);
  const int32_t typoLineGap = readS16(os2, status, 72);
  // A descender that is not below the ascender marks the typographic values as unusable, for
  // instance when all of them are zero. The values of the first pass then stay as a set, so the
  // two sources are not mixed.
  if (typoDescender >= typoAscender) return;
  font->ascender = typoAscender;
  font->descender = typoDescender;
  font->lineGap = typoLineGap;
  // Some fonts store the typographic descender as a positive distance. A negative 'hhea' descender
  // shows that the font's descenders lie below the baseline, so the sign is turned: 200 in 'OS/2'
  // with -210 in 'hhea' gives -200. Without 'hhea' there is no such evidence from the font and the
  // value stays as read.
  if (hhea != nullptr && typoDescender > 0 && font->hheaDescender < 0) font->descender = -typoDescender;
}

void readScriptMetrics(ZVS_FCM_Font_* font, Status& status, FCM_TableReader* os2) {
  // The three arrays run in parallel: entry i of fields is read from entry i of kOffsets or takes
  // entry i of kDefaults. An entry added to one must be added to the others at the same place.
  int32_t* const fields[] = {&font->subscriptXSize,     &font->subscriptYSize,     &font->subscriptXOffset,
                             &font->subscriptYOffset,   &font->superscriptXSize,   &font->superscriptYSize,
                             &font->superscriptXOffset, &font->superscriptYOffset, &font->strikeoutPosition,
                             &font->strikeoutSize};
  // The last two offsets are out of ascending order because 'OS/2' stores the strikeout size at 26
  // before the position at 28, while fields lists the position first.
  constexpr uint32_t kOffsets[] = {10, 12, 14, 16, 18, 20, 22, 24, 28, 26};
  constexpr int32_t kDefaults[] = {1229, 1331, 0, 154, 1229, 1331, 0, 717, 537, 102};
  for (size_t i = 0; i < sizeof(kOffsets) / sizeof(kOffsets[0]); ++i)
    *fields[i] =
        os2 != nullptr ? readS16(os2, status, kOffsets[i]) : emDefault(kDefaults[i], font->unitsPerEm);
}

// Either sets up the character map, the chosen subtable and, if there is one, the variation
// subtable, or leaves none of them behind.
void readCharMap(ZVS_FCM_Font_* font, Status& status) {
  if (status != 0) return;
  font->cmap = open(font, status, fontTag('c', 'm', 'a', 'p'));
  font->charMap = FCM_NewCharMap(font->memory, status, font->cmap);
  if (font->charMap == nullptr) return;
  const int32_t chosen = FCM_ChooseEncoding(*font->charMap);
  // Without a usable encoding record the font could not map any character, so creation fails. The
  // code goes on to the shared clean-up below instead of returning, because the character map
  // object already exists.
  if (chosen < 0) {
    setStatus(status, fontFailure(2, kUnusableFont));
  } else {
    font->subtable =
        FCM_NewCmapSubtable(font->memory, status, font->cmap, font->charMap->records[chosen].offset);
    // Platform 3 with encoding 0 is the Windows symbol encoding.
    font->symbol =
        font->charMap->records[chosen].platform == 3 && font->charMap->records[chosen].encoding == 0;
  }
  const int32_t variations = FCM_FindVariationRecord(*font->charMap);
  // Variations are set up only beside a base subtable. The variation queries rely on this: they
  // test variations alone and then pass subtable on.
  if (font->subtable != nullptr && variations >= 0)
    font->variations =
        FCM_NewVariationSubtable(font->memory, status, font->cmap, font->charMap->records[variations].offset);
  if (status == 0) return;
  FCM_FreeVariationSubtable(font->variations);
  FCM_FreeCmapSubtable(font->subtable);
  FCM_FreeCharMap(font->charMap);
  // FCM_FreeFont frees the same fields when creation fails, so they must be null here or the
  // objects would be freed twice. The 'cmap' reader itself stays in its slot and is released
  // there.
  font->variations = nullptr;
  font->subtable = nullptr;
  font->charMap = nullptr;
  font->symbol = 0;
}

// Fills one row of baselines for horizontal text (0) and one for vertical text (1), from 'BASE'
// where it has a coordinate and otherwise from the ascender and descender. It must therefore
// follow readLineMetrics. Example without 'BASE', ascender 880, descender -120: the horizontal row
// has roman 0, top 880, bottom -120, centre 380; the vertical row has roman 120, top 1000, bottom
// 0, centre 500.
void readBaselines(ZVS_FCM_Font_* font, Status& status) {
  FCM_TableReader* base = open(font, status, fontTag('B', 'A', 'S', 'E'));
  const int32_t a = font->ascender;
  const int32_t d = font->descender;
  for (int vertical = 0; vertical < 2; ++vertical) {
    int32_t* row = font->baselines[vertical];
    int32_t roman = 0, top = 0, bottom = 0;
    const uint32_t dflt = fontTag('D', 'F', 'L', 'T');
    // Looks only under the default script. Once a lookup has set a failure status, the later ones
    // are skipped and give the fallback.
    const auto find = [&](uint32_t tag, int32_t& out) {
      return base != nullptr && status == 0 &&
             FCM_FindBaseCoordinate(font->memory, status, base, dflt, tag, vertical, &out) != 0;
    };
    // In vertical text the fallback moves the roman baseline up by the depth of the descender,
    // which puts the descent line exactly at 0.
    if (!find(fontTag('r', 'o', 'm', 'n'), roman)) roman = vertical != 0 ? -d : 0;
    int32_t ideoTop = 0, ideo = 0;
    const bool hasTop = find(fontTag('i', 'd', 't', 'p'), ideoTop);
    const bool hasIdeo = find(fontTag('i', 'd', 'e', 'o'), ideo);
    // Three sources in falling order: the font's own top edge, one em above its ideographic bottom
    // edge, then the ascent line. With 1000 units per em and an 'ideo' of -120 but no 'idtp', the
    // top is 880.
    top = hasTop ? ideoTop : hasIdeo ? font->unitsPerEm + ideo : roman + a;
    bottom = hasIdeo ? ideo : roman + d;
    row[kIdeographicTop] = top;
    row[kIdeographicBottom] = bottom;
    // The sum is formed in 64 bits so that it cannot overflow. The division rounds toward zero, so
    // edges of 0 and -1 give a centre of 0.
    row[kIdeographicCentre] = int32_t((int64_t(top) + bottom) / 2);
    row[kRomanBaseline] = roman;
    row[kAscentLine] = roman + a;
    row[kDescentLine] = roman + d;
  }
  releaseReader(base);
}

// Picks one kind of outline: 'loca' and 'glyf' count only as a pair, and 'CFF ' is opened only
// when the pair is not complete. The cff field is therefore null for a font that uses its 'glyf'
// outlines, even if it also has a 'CFF ' table.
void openOutlines(ZVS_FCM_Font_* font, Status& status) {
  if (status == 0) {
    font->loca = open(font, status, fontTag('l', 'o', 'c', 'a'));
    font->glyf = open(font, status, fontTag('g', 'l', 'y', 'f'));
  }
  if (status == 0 && font->loca != nullptr && font->glyf != nullptr) {
    font->cvt = open(font, status, fontTag('c', 'v', 't', ' '));
    font->prep = open(font, status, fontTag('p', 'r', 'e', 'p'));
    font->fpgm = open(font, status, fontTag('f', 'p', 'g', 'm'));
    font->maxp = open(font, status, fontTag('m', 'a', 'x', 'p'));
    font->glyphBoxes = static_cast<FCM_GlyphBoxes*>(
        allocateBlock(*font->memory, sizeof(FCM_GlyphBoxes), status, fontFailure(3, kOutOfMemory)));
    // The boxes object borrows the two readers from the font's slots. FCM_FreeFont accordingly
    // releases just its memory block and leaves the readers to the slot loop.
    if (font->glyphBoxes != nullptr) *font->glyphBoxes = FCM_GlyphBoxes{font->memory, font->glyf, font->loca};
    return;
  }
  releaseReader(font->loca);
  releaseReader(font->glyf);
  font->cff = open(font, status, fontTag('C', 'F', 'F', ' '));
}

// Test A: "OTF", not ';', past ';', "PS", not ';', past ';', "Core 1.0." then
// '2' or '3' and a digit. Test B: "tallowfont.lib" right after the first ';'
// that follows "Core".
bool namesTools(const char* text) {
  const auto startsWith = [](const char* p, const char* prefix) {
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
  };
  const auto pastSemicolon = [](const char* p) -> const char* {
    const char* semicolon = std::strchr(p, ';');
    return semicolon == nullptr ? nullptr : semicolon + 1;
  };
  const char* p = text;
  // "OTF 1.0;PS 2.0;Core 1.0.25" passes: each name is followed by something other than ';', and
  // the last part has '2' and then a digit. "OTF;PS 2.0;Core 1.0.25" fails at p[3]. The && order
  // keeps the indexing inside the string, since a character is looked at only after those before
  // it have matched.
  if (startsWith(p, "OTF") && p[3] != ';' && (p = pastSemicolon(p + 3)) != nullptr && startsWith(p, "PS") &&
      p[2] != ';' && (p = pastSemicolon(p + 2)) != nullptr && startsWith(p, "Core 1.0.") &&
      (p[9] == '2' || p[9] == '3') && p[10] >= '0' && p[10] <= '9')
    return true;
  // Test B does not depend on how far test A came and starts again from the whole text. Only the
  // first "Core" counts.
  const char* core = std::strstr(text, "Core");
  if (core == nullptr) return false;
  const char* after = pastSemicolon(core + 4);
  return after != nullptr && startsWith(after, "tallowfont.lib");
}

// Looks for the version string in the 'name' table and runs namesTools on it. The status is local,
// so an unreadable table or refused memory gives the answer 0 and does not disturb the caller.
int testToolVersion(ZVS_FCM_Font_* font) {
  FCM_TableReader* name = font->name;
  if (name == nullptr) return 0;
  Status status = 0;
  FCM_ByteRange range;
  // The length goes in as -1 and is read back after the call as the number of bytes that may be
  // used.
  range.length = -1;
  name->acquireRange(name, status, range);
  if (status != 0 || range.pointer == nullptr) {
    name->releaseRange(name, range);
    return 0;
  }
  const uint8_t* bytes = range.pointer;
  // Offsets and sizes are kept in 64 bits so that the sums in the bounds checks below cannot wrap.
  const uint64_t length = uint32_t(range.length);
  const auto u16 = [&](uint64_t at) { return uint32_t(bytes[at] << 8 | bytes[at + 1]); };
  int result = 0;
  if (length >= 6) {
    const uint32_t count = u16(2);
    const uint32_t stringOffset = u16(4);
    // The whole record array must lie inside the table before a record is read; 10 records need 6
    // + 120 = 126 bytes.
    if (6 + 12 * uint64_t(count) <= length) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t r = 6 + 12 * uint64_t(i);
        // Wants platform 1 (Macintosh), encoding 0 (Roman), language 0 (English) and name 5
        // (version string). In that encoding the text is one byte per character, so it can be
        // compared directly with ASCII literals.
        if (u16(r) != 1 || u16(r + 2) != 0 || u16(r + 4) != 0 || u16(r + 6) != 5) continue;
        const uint64_t size = u16(r + 8);
        const uint64_t at = uint64_t(stringOffset) + u16(r + 10);
        // Only the first matching record is considered: if its text runs past the table or is
        // shorter than 16 bytes, the search ends with the answer 0.
        if (at + size > length || size < 16) break;
        // Strings in 'name' have no terminator, while namesTools uses the C string functions, so
        // the text is copied into a block with one byte more for the zero.
        auto* text =
            static_cast<char*>(allocateBlock(*font->memory, size + 1, status, fontFailure(4, kOutOfMemory)));
        if (text != nullptr) {
          std::memcpy(text, bytes + at, size);
          text[size] = 0;
          result = namesTools(text) ? 1 : 0;
          font->memory->release(font->memory, text);
        }
        break;
      }
    }
  }
  name->releaseRange(name, range);
  return result;
}

// Gives the kerning of one pair from one subtable, 0 when the pair is not there or the format is
// neither 0 nor 2. start is the beginning of the subtable and data the first byte after its
// header; format 2 needs both.
int32_t kernSubtable(FCM_TableReader* kern, Status& status, uint32_t start, uint32_t format, uint32_t data,
                     uint32_t left, uint32_t right) {
  if (format == 0) {
    const uint32_t pairs = readU16(kern, status, data);
    // The pairs are sorted by left glyph, then right glyph, so both halves read as one 32-bit
    // number form the search key: left 5 and right 9 give 0x00050009. Records of 6 bytes start 8
    // bytes into the data, so record 2 has its key at data + 20 and its value at data + 24. With
    // no pairs the search range is 0 to -1, which is empty.
    const uint32_t key = left << 16 | right;
    const int32_t hit = FCM_SearchSorted(status, 0, int32_t(pairs) - 1, key, [&](int32_t k) {
      return readU32(kern, status, data + 8 + 6 * uint32_t(k));
    });
    if (hit >= 0) return readS16(kern, status, data + 8 + 6 * uint32_t(hit) + 4);
    return 0;
  }
  if (format != 2) return 0;
  // The class table offsets count from the start of the subtable, not from the data after its
  // header.
  const uint32_t leftTable = start + readU16(kern, status, data + 2);
  const uint32_t rightTable = start + readU16(kern, status, data + 4);
  const uint32_t leftFirst = readU16(kern, status, leftTable);
  const uint32_t leftCount = readU16(kern, status, leftTable + 2);
  const uint32_t rightFirst = readU16(kern, status, rightTable);
  const uint32_t rightCount = readU16(kern, status, rightTable + 2);
  // A glyph outside a class table has no kerning here. The test must come before the class reads,
  // because left - leftFirst is unsigned and would wrap for a smaller glyph.
  if (status != 0 || left < leftFirst || left >= leftFirst + leftCount || right < rightFirst ||
      right >= rightFirst + rightCount)
    return 0;
  const uint32_t leftClass = readU16(kern, status, leftTable + 4 + 2 * (left - leftFirst));
  const uint32_t rightClass = readU16(kern, status, rightTable + 4 + 2 * (right - rightFirst));
  // The class values are stored as byte offsets, not as row and column numbers: the left one leads
  // from the subtable start to its row, the right one to the column inside the row. Values 64 and
  // 6 address the word at start + 70, so the row width is not needed.
  return readS16(kern, status, start + leftClass + rightClass);
}

}  // namespace

// Builds the font in an order set by dependencies: 'head' before whatever is scaled by the em,
// line metrics before baselines. Steps report through the shared status, which is judged once at
// the end, so a failed creation frees what was made and returns null. The source is kept as a
// plain pointer that FCM_FreeFont does not release; it must outlive the font, since later calls go
// through it.
ZVS_FCM_Font_* FCM_NewFont(MemoryServices* memory, Status& status, FCM_FontSource* source,
                           uint32_t fontIndex) {
  if (status != 0) return nullptr;
  if (memory == nullptr || source == nullptr || source->openTable == nullptr) {
    setStatus(status, fontFailure(5, kInvalidInput));
    return nullptr;
  }
  auto* font = static_cast<ZVS_FCM_Font_*>(
      allocateBlock(*memory, sizeof(ZVS_FCM_Font_), status, fontFailure(6, kOutOfMemory)));
  if (font == nullptr) return nullptr;
  // The zeros are what lets FCM_FreeFont run on a half-built font: fields not reached yet are
  // null. They are also the answers for absent data, such as the underline of a font without
  // 'post'.
  std::memset(static_cast<void*>(font), 0, sizeof(ZVS_FCM_Font_));
  font->memory = memory;
  font->source = source;
  font->fontIndex = fontIndex;

  FCM_TableReader* hhea = readMetricsHeader(font, status, fontTag('h', 'h', 'e', 'a'),
                                            fontTag('h', 'm', 't', 'x'), font->hmtx, font->horizontalMetrics);
  FCM_TableReader* vhea = readMetricsHeader(font, status, fontTag('v', 'h', 'e', 'a'),
                                            fontTag('v', 'm', 't', 'x'), font->vmtx, font->verticalMetrics);
  readHead(font, status);
  FCM_TableReader* os2 = open(font, status, fontTag('O', 'S', '/', '2'));
  FCM_TableReader* post = open(font, status, fontTag('p', 'o', 's', 't'));
  readLineMetrics(font, status, hhea, os2);
  readScriptMetrics(font, status, os2);
  if (post != nullptr) {
    font->underlinePosition = readS16(post, status, 8);
    font->underlineThickness = readS16(post, status, 10);
  }
  releaseReader(os2);
  releaseReader(post);
  readCharMap(font, status);
  if (status == 0) readBaselines(font, status);
  openOutlines(font, status);
  const uint32_t tags[] = {fontTag('G', 'S', 'U', 'B'), fontTag('G', 'P', 'O', 'S'),
                           fontTag('G', 'D', 'E', 'F'), fontTag('V', 'O', 'R', 'G'),
                           fontTag('k', 'e', 'r', 'n'), fontTag('n', 'a', 'm', 'e'),
                           fontTag('h', 'd', 'm', 'x')};
  FCM_TableReader** slots[] = {&font->gsub, &font->gpos, &font->gdef, &font->vorg,
                               &font->kern, &font->name, &font->hdmx};
  for (size_t i = 0; i < sizeof(tags) / sizeof(tags[0]); ++i) *slots[i] = open(font, status, tags[i]);
  // -1 means not tested yet; FCM_TestToolVersion does the work on its first call.
  font->toolVersion = -1;
  // These two readers, like those of 'OS/2' and 'post', are locals without a slot in the font, so
  // they must be released here on success and on failure.
  releaseReader(hhea);
  releaseReader(vhea);
  if (status != 0) {
    FCM_FreeFont(font);
    return nullptr;
  }
  return font;
}

// Frees the subtable objects before the reader slots, because they hold byte ranges acquired from
// the 'cmap' reader. The font block goes last, and memory is copied out first because it is needed
// for that release.
void FCM_FreeFont(ZVS_FCM_Font_* font) {
  if (font == nullptr) return;
  // The two null arguments stand where FCM_SetClientData passes the new data and its release
  // function, so the callback can tell that nothing replaces its data.
  if (font->clientRelease != nullptr) font->clientRelease(font->clientData, nullptr, nullptr);
  MemoryServices* memory = font->memory;
  memory->release(memory, font->glyphBoxes);
  FCM_FreeCmapSubtable(font->subtable);
  FCM_FreeVariationSubtable(font->variations);
  FCM_FreeCharMap(font->charMap);
  FCM_FreeMetricsTable(font->horizontalMetrics);
  FCM_FreeMetricsTable(font->verticalMetrics);
  FCM_FreeLayoutCache(memory, font->layoutCache);
  // kUnmappedBlock is a static mark shared by the blocks, not memory from the allocator, so it
  // must not be released.
  for (size_t b = 0; font->glyphBlocks != nullptr && b < 256; ++b)
    if (font->glyphBlocks[b] != kUnmappedBlock) memory->release(memory, font->glyphBlocks[b]);
  memory->release(memory, static_cast<void*>(font->glyphBlocks));
  size_t count = 0;
  FCM_TableReader** readers = readerSlots(font, count);
  for (size_t i = 0; i < count; ++i) releaseReader(readers[i]);
  memory->release(memory, font);
}

// The old release function is called before the fields change and is told the new data and the new
// function. It is not called when there was no old data.
void FCM_SetClientData(ZVS_FCM_Font_* font, void* data, FCM_ClientRelease release) {
  if (font == nullptr) return;
  if (font->clientData != nullptr && font->clientRelease != nullptr)
    font->clientRelease(font->clientData, data, reinterpret_cast<void*>(release));
  font->clientData = data;
  font->clientRelease = release;
}

void* FCM_GetClientData(ZVS_FCM_Font_* font) { return font != nullptr ? font->clientData : nullptr; }

uint32_t FCM_GetSourceClientWord(ZVS_FCM_Font_* font) {
  return font != nullptr && font->source != nullptr ? font->source->clientWord : 0;
}

namespace {

// The queries of font-wide values answer zeros for a null font.
bool present(Status&, ZVS_FCM_Font_* font) { return font != nullptr; }

// Each pair joins an output pointer to a member of the font, which lets the getters share one null
// test. The output pointers themselves must not be null.
void copyOut(ZVS_FCM_Font_* font,
             std::initializer_list<std::pair<int32_t*, int32_t ZVS_FCM_Font_::*>> fields) {
  for (const auto& [out, field] : fields) *out = font != nullptr ? font->*field : 0;
}

}  // namespace

int32_t FCM_GetUnitsPerEm(Status& status, ZVS_FCM_Font_* font) {
  return present(status, font) ? font->unitsPerEm : 0;
}

void FCM_GetFontBox(Status& status, ZVS_FCM_Font_* font, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                    int32_t* yMax) {
  present(status, font);
  copyOut(font, {{xMin, &ZVS_FCM_Font_::xMin},
                 {yMin, &ZVS_FCM_Font_::yMin},
                 {xMax, &ZVS_FCM_Font_::xMax},
                 {yMax, &ZVS_FCM_Font_::yMax}});
}

void FCM_GetLineMetrics(Status& status, ZVS_FCM_Font_* font, int32_t* ascender, int32_t* descender,
                        int32_t* lineGap) {
  present(status, font);
  copyOut(font, {{ascender, &ZVS_FCM_Font_::ascender},
                 {descender, &ZVS_FCM_Font_::descender},
                 {lineGap, &ZVS_FCM_Font_::lineGap}});
}

void FCM_GetSubscript(Status& status, ZVS_FCM_Font_* font, int32_t* xSize, int32_t* ySize, int32_t* xOffset,
                      int32_t* yOffset) {
  present(status, font);
  copyOut(font, {{xSize, &ZVS_FCM_Font_::subscriptXSize},
                 {ySize, &ZVS_FCM_Font_::subscriptYSize},
                 {xOffset, &ZVS_FCM_Font_::subscriptXOffset},
                 {yOffset, &ZVS_FCM_Font_::subscriptYOffset}});
}

void FCM_GetSuperscript(Status& status, ZVS_FCM_Font_* font, int32_t* xSize, int32_t* ySize, int32_t* xOffset,
                        int32_t* yOffset) {
  present(status, font);
  copyOut(font, {{xSize, &ZVS_FCM_Font_::superscriptXSize},
                 {ySize, &ZVS_FCM_Font_::superscriptYSize},
                 {xOffset, &ZVS_FCM_Font_::superscriptXOffset},
                 {yOffset, &ZVS_FCM_Font_::superscriptYOffset}});
}

void FCM_GetUnderline(Status& status, ZVS_FCM_Font_* font, int32_t* position, int32_t* size) {
  present(status, font);
  copyOut(font, {{position, &ZVS_FCM_Font_::underlinePosition}, {size, &ZVS_FCM_Font_::underlineThickness}});
}

void FCM_GetStrikeout(Status& status, ZVS_FCM_Font_* font, int32_t* position, int32_t* size) {
  present(status, font);
  copyOut(font, {{position, &ZVS_FCM_Font_::strikeoutPosition}, {size, &ZVS_FCM_Font_::strikeoutSize}});
}

// Row 1 holds the vertical values, so any nonzero flag is reduced to 1 before it is used as an
// index. A null font answers 0 without an error; a bad index on a real font sets the status.
int32_t FCM_GetBaseline(Status& status, ZVS_FCM_Font_* font, uint32_t index, int vertical) {
  if (!present(status, font)) return 0;
  if (index >= kBaselineCount) {
    setStatus(status, fontFailure(8, kInvalidInput));
    return 0;
  }
  return font->baselines[vertical != 0 ? 1 : 0][index];
}

void FCM_GetIdeographicBaselines(Status& status, ZVS_FCM_Font_* font, int32_t* verticalBottom,
                                 int32_t* horizontalBottom, int32_t* verticalTop, int32_t* horizontalTop) {
  const bool ok = present(status, font);
  *verticalBottom = ok ? font->baselines[1][kIdeographicBottom] : 0;
  *horizontalBottom = ok ? font->baselines[0][kIdeographicBottom] : 0;
  *verticalTop = ok ? font->baselines[1][kIdeographicTop] : 0;
  *horizontalTop = ok ? font->baselines[0][kIdeographicTop] : 0;
}

// These tests say only that the table could be opened when the font was created; its contents are
// not examined.
int FCM_HasSubstitutions(ZVS_FCM_Font_* font) { return font != nullptr && font->gsub != nullptr; }
int FCM_HasPositioning(ZVS_FCM_Font_* font) { return font != nullptr && font->gpos != nullptr; }
int FCM_HasKernTable(ZVS_FCM_Font_* font) { return font != nullptr && font->kern != nullptr; }
int FCM_HasCFFOutlines(ZVS_FCM_Font_* font) { return font != nullptr && font->cff != nullptr; }
FCM_TableReader* FCM_GetCFFTable(ZVS_FCM_Font_* font) { return font != nullptr ? font->cff : nullptr; }

int FCM_TestToolVersion(ZVS_FCM_Font_* font) {
  if (font == nullptr) return 0;
  // The answer is worked out once and kept, including a 0 that came from an unreadable table or
  // refused memory.
  if (font->toolVersion < 0) font->toolVersion = testToolVersion(font);
  return font->toolVersion;
}

void FCM_ReleaseTableBytes(ZVS_FCM_Font_* font) {
  if (font == nullptr) return;
  size_t count = 0;
  FCM_TableReader** readers = readerSlots(font, count);
  // A reader that lends out byte ranges keeps its bytes (the cmap subtable
  // reads them for the font's life); the source must keep those tables.
  uint32_t keptTags[32];
  uint32_t keptCount = 0;
  for (size_t i = 0; i < count; ++i) {
    FCM_TableReader* reader = readers[i];
    if (reader == nullptr) continue;
    // The reader is asked to drop its bytes first and looked at afterwards: bytes that are still
    // there are in use, and their tag goes on the list the source must spare.
    if (reader->forgetBytes != nullptr) reader->forgetBytes(reader);
    if (reader->bytes != nullptr && keptCount < std::size(keptTags)) keptTags[keptCount++] = reader->tag;
  }
  font->source->releaseCache(font->source, keptTags, keptCount);
}

namespace {

// The glyphs of the block's 256 characters as the subtable maps them; null
// when the block is left to the subtable or memory is refused.
const uint16_t* glyphBlock(ZVS_FCM_Font_* font, uint32_t block) {
  // A refused allocation is not the caller's failure, because the subtable can still answer. It
  // goes into a local status, and the empty entry stays null, so a later call tries again.
  Status refused = 0;
  if (font->glyphBlocks == nullptr) {
    font->glyphBlocks =
        static_cast<uint16_t**>(allocateBlock(*font->memory, 256 * sizeof(uint16_t*), refused, 0));
    if (font->glyphBlocks == nullptr) return nullptr;
    std::memset(static_cast<void*>(font->glyphBlocks), 0, 256 * sizeof(uint16_t*));
  }
  uint16_t*& glyphs = font->glyphBlocks[block];
  if (glyphs == nullptr) {
    auto* made = static_cast<uint16_t*>(allocateBlock(*font->memory, 256 * sizeof(uint16_t), refused, 0));
    if (made == nullptr) return nullptr;
    glyphs = made;
    for (uint32_t c = 0; c < 256; ++c) {
      Status status = 0;
      // The block is filled completely or not at all. A lookup failure must reach the caller's
      // status on each query, and a glyph above 0xFFFF does not fit the 16-bit entry; in both
      // cases the whole block is marked and not tried again. Glyph 0 is stored like any other
      // answer.
      const uint32_t glyph = font->subtable->lookup(font->subtable, status, block << 8 | c);
      if (status != 0 || glyph > 0xFFFF) {
        font->memory->release(font->memory, made);
        glyphs = kUnmappedBlock;
        break;
      }
      made[c] = uint16_t(glyph);
    }
  }
  return glyphs == kUnmappedBlock ? nullptr : glyphs;
}

}  // namespace

uint32_t FCM_GetGlyphForChar(Status& status, ZVS_FCM_Font_* font, uint32_t code) {
  if (font == nullptr || font->subtable == nullptr) return 0;
  // Codes up to 0xFFFF go through the cached blocks: 0x4E2D is entry 0x2D of block 0x4E. The limit
  // also keeps the block number below 256. With a failure already in the status the cache is
  // passed over, so that the result is 0.
  if (code <= 0xFFFF && status == 0)
    if (const uint16_t* glyphs = glyphBlock(font, code >> 8)) return glyphs[code & 0xFF];
  const uint32_t glyph = font->subtable->lookup(font->subtable, status, code);
  return status != 0 ? 0 : glyph;
}

uint32_t FCM_GetGlyphForVariation(Status& status, ZVS_FCM_Font_* font, uint32_t code, uint32_t selector) {
  if (font == nullptr || font->variations == nullptr) return 0;
  return FCM_SelectVariation(font->variations, status, font->subtable, code, selector);
}

void FCM_EnumerateGlyphVariations(Status& status, ZVS_FCM_Font_* font, uint32_t code,
                                  FCM_VariationVisitor visitor, void* data) {
  if (font == nullptr || font->variations == nullptr) return;
  FCM_EnumerateVariations(font->variations, status, font->subtable, code, visitor, data);
}

int32_t FCM_GetAdvance(Status& status, ZVS_FCM_Font_* font, uint32_t glyph) {
  if (font == nullptr) return 0;
  return int32_t(FCM_MetricsAdvance(font->horizontalMetrics, status, glyph));
}

int32_t FCM_GetLeftSideBearing(Status& status, ZVS_FCM_Font_* font, uint32_t glyph) {
  if (font == nullptr) return 0;
  return FCM_MetricsSideBearing(font->horizontalMetrics, status, glyph);
}

int32_t FCM_GetVerticalAdvance(Status& status, ZVS_FCM_Font_* font, uint32_t glyph) {
  if (font == nullptr) return 0;
  // Without vertical metrics each glyph advances by one em.
  if (font->verticalMetrics == nullptr) return font->unitsPerEm;
  return int32_t(FCM_MetricsAdvance(font->verticalMetrics, status, glyph));
}

int32_t FCM_GetTopSideBearing(Status& status, ZVS_FCM_Font_* font, uint32_t glyph) {
  if (font == nullptr) return 0;
  return FCM_MetricsSideBearing(font->verticalMetrics, status, glyph);
}

int32_t FCM_GetVerticalOrigin(Status& status, ZVS_FCM_Font_* font, uint32_t glyph) {
  if (font == nullptr) return 0;
  // Sources in falling order: the font's own origin table, then the top side bearing added to the
  // top of the glyph's box, then the ideographic top edge of horizontal text. A bearing of 120
  // above a box top of 760 puts the origin at 880.
  if (font->vorg != nullptr) return FCM_LookupVertOrigin(font->vorg, status, glyph);
  if (font->verticalMetrics != nullptr && font->glyphBoxes != nullptr) {
    int32_t xMin, yMin, xMax, yMax;
    FCM_GetGlyphBox(status, font->glyphBoxes, font->indexToLocFormat, glyph, &xMin, &yMin, &xMax, &yMax);
    return int32_t(int64_t(FCM_MetricsSideBearing(font->verticalMetrics, status, glyph)) + yMax);
  }
  return font->baselines[0][kIdeographicTop];
}

int32_t FCM_GetDeviceAdvance(Status& status, ZVS_FCM_Font_* font, uint32_t glyph, uint32_t pixelsPerEm) {
  if (font == nullptr) return 0;
  if (font->hdmx != nullptr) {
    const int32_t width = FCM_LookupDeviceWidth(font->hdmx, glyph, pixelsPerEm);
    // A negative width means that 'hdmx' has no entry for this glyph and size; the width is then
    // scaled from the advance.
    if (width >= 0) return width;
  }
  if (font->unitsPerEm == 0) return 0;
  const int32_t advance = FCM_GetAdvance(status, font, glyph);
  // Limits the scale before multiplying, so that a huge size cannot overflow the 32-bit product.
  const int32_t scale = pixelsPerEm > uint32_t(INT32_MAX) / kLayoutUnitsPerPixel
                            ? INT32_MAX
                            : int32_t(pixelsPerEm) * kLayoutUnitsPerPixel;
  const int64_t fixed = mulDiv(advance, scale, font->unitsPerEm);
  // Adding half a pixel before the shift rounds to the nearest pixel. The shift by 11 divides by
  // 2048 and has to agree with kLayoutUnitsPerPixel. Advance 600 of 1000 at 16 pixels per em is
  // about 19661 layout units; plus 1024 and shifted, that is 10 pixels for an exact 9.6.
  return int32_t((fixed + kLayoutUnitsPerPixel / 2) >> 11);
}

// Walks the 'kern' subtables and adds up what the usable ones give for the pair. Only x receives a
// value; y stays 0. After a failure both are 0, since the sum is written only at the very end.
void FCM_GetKerning(Status& status, ZVS_FCM_Font_* font, int32_t left, int32_t right, int32_t* x,
                    int32_t* y) {
  *x = 0;
  *y = 0;
  if (font == nullptr || font->kern == nullptr) return;
  if (left < 0 || right < 0) {
    setStatus(status, failureCode(1, kKernModule, kInvalidInput));
    return;
  }
  FCM_TableReader* kern = font->kern;
  const uint32_t version = readU32(kern, status, 0);
  // Two layouts share the tag. The newer one has a 32-bit version of 0x00010000; the older has a
  // 16-bit version followed by a 16-bit count, so its version 0 with 3 subtables reads here as 3.
  // A larger value that is not the newer version is refused.
  const bool newer = version == 0x00010000;
  if (!newer && version > 0xffff) {
    setStatus(status, failureCode(2, kKernModule, kUnusableFont));
    return;
  }
  const uint32_t count = newer ? readU32(kern, status, 4) : readU16(kern, status, 2);
  uint32_t at = newer ? 8 : 4;
  const uint32_t headerSize = newer ? 8 : 6;
  int64_t total = 0;
  for (uint32_t i = 0; i < count && status == 0; ++i) {
    const uint32_t length = newer ? readU32(kern, status, at) : readU16(kern, status, at + 2);
    const uint32_t coverage = readU16(kern, status, at + 4);
    if (status != 0) break;
    // A subtable shorter than its own header would never move the walk on.
    if (length < headerSize) {
      setStatus(status, failureCode(3, kKernModule, kUnusableFont));
      break;
    }
    bool usable;
    uint32_t format;
    if (newer) {
      // In the newer layout the two top bits mark vertical and cross-stream kerning, and a nonzero
      // word at offset 6 selects a variation tuple. Such subtables are skipped, not treated as
      // errors.
      usable = (coverage & 0xc000) == 0 && readU16(kern, status, at + 6) == 0;
      format = coverage & 0xff;
    } else {
      // The low three bits must say horizontal, no minimum values and not cross-stream. The format
      // is the high byte: coverage 0x0201 is a horizontal format 2 subtable.
      usable = (coverage & 7) == 1;
      format = coverage >> 8;
    }
    if (usable)
      total += kernSubtable(kern, status, at, format, at + headerSize, uint32_t(left), uint32_t(right));
    // The sum is tested in 64 bits because at is 32 bits wide and would wrap back into earlier
    // data. Ending the walk this way sets no failure, so what was added so far still counts.
    if (uint64_t(at) + length > UINT32_MAX) break;
    at += length;
  }
  // The total is kept in 64 bits over the walk and limited to the 32-bit range only when it is
  // stored.
  if (status != 0) return;
  *x = total > INT32_MAX ? INT32_MAX : total < INT32_MIN ? INT32_MIN : int32_t(total);
}

}  // namespace cts
