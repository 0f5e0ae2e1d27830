// Embedded-font text: the font lookup, glyph mapping, metrics, measuring
// and drawing of runs on the device's selected format.
#include "textfields/EmbeddedText.h"

#include <cmath>
#include <cstdlib>

#include "gc/alloc/SystemMemory.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ShapeParser.h"
#include "player/util/HashTable.h"
#include "player/util/CodePages.h"
#include "render/raster/RasterContext.h"
#include "textfields/ECharFormat.h"
#include "textfields/EDevice.h"

namespace text {

using player::CharacterDefinition;
using player::MATRIX;
using player::SRECT;
using player::SRGB;

namespace {

using player::kDefineFont3Tag;
// Finds an embedded font by a format's name and style, maps characters to its glyph indexes, and
// measures or draws runs from its byte tables. The code table's offset is found together with the
// font and passed along, since both the character lookup and the advances are located from it.
// Measuring and drawing hand device-font passes to the platform's calls; in embedded mode both
// load the same run setup through the device and step over the glyphs by advance, kerning and
// letter spacing. Drawing then lets a render object that has the font's glyph set draw each glyph,
// or else parses each shape into edges in the owner's list.
constexpr uint8_t kWideCodes = 0x04, kWideOffsets = 0x08, kPixelAligned = 0x20, kHasLayout = 0x80;
constexpr int32_t kLayoutHeader = 6;  // ascent, descent and leading before the advances
constexpr int32_t kClipInset = 40;

// An embedded font's glyph block with every read checked against it.
struct FontData {
  // A font without data gets length 0, so every non-empty read is refused. The EM is 20 times
  // finer for a DefineFont3 font, and every scaling of a glyph measure has to divide by it.
  explicit FontData(const CharacterDefinition* font)
      : font(font),
        data(font->data),
        length(font->data ? font->dataLength : 0),
        glyphCount(font->kindData.font.glyphCount),
        wideCodes(font->kindData.font.fontFlags & kWideCodes),
        wideOffsets(font->kindData.font.fontFlags & kWideOffsets),
        pixelAligned(font->kindData.font.fontFlags & kPixelAligned),
        em(font->tagCode == kDefineFont3Tag ? 20480 : 1024) {}

  // Works in 64 bits so that offset plus count cannot wrap past the check.
  bool holds(int64_t at, int64_t count) const { return at >= 0 && count >= 0 && at + count <= length; }
  // Low byte first: 0x34, 0x12 reads as 0x1234. Does no check of its own, so callers ask holds
  // first.
  int32_t word(int64_t at) const { return data[at] | data[at + 1] << 8; }
  // An offset-table entry; -1 outside the data.
  int64_t offsetEntry(int64_t index) const {
    const int64_t at = index * (wideOffsets ? 4 : 2);
    if (!holds(at, wideOffsets ? 4 : 2)) return -1;
    int64_t value = word(at);
    if (wideOffsets) value |= int64_t(word(at + 2)) << 16;
    return value;
  }
  int64_t codeSize() const { return wideCodes ? 2 : 1; }
  // Unchecked as well: codeToGlyph tests the whole code table once before it reads entries.
  int32_t code(int64_t codeTable, int64_t index) const {
    const int64_t at = codeTable + index * codeSize();
    return wideCodes ? word(at) : data[at];
  }
  int64_t layoutStart(int64_t codeTable) const { return codeTable + glyphCount * codeSize(); }
  // A glyph's advance in EM units; 0 when the table does not reach it.
  int32_t advance(int64_t codeTable, uint16_t glyph) const {
    // With 100 glyphs, two-byte codes and the code table at 5000, the layout starts at 5200 and
    // glyph 3 has its advance at 5200 + 6 + 6 = 5212.
    const int64_t at = layoutStart(codeTable) + kLayoutHeader + int64_t(glyph) * 2;
    return holds(at, 2) ? word(at) : 0;
  }
  // The glyph index stands for a glyph of the font.
  bool isGlyph(uint16_t glyph) const { return glyph != kMissingGlyph && glyph < glyphCount; }

  const CharacterDefinition* font;
  const uint8_t* data;
  int64_t length;
  int32_t glyphCount;
  bool wideCodes, wideOffsets, pixelAligned;
  int32_t em;
};

bool isWhitespace(char16_t c) {
  return c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// The key packs the pair with the first character in the high half: A then V is 0x00410056. The
// value's low 16 bits are signed, so 0xFFCE is a kerning of -50; a pair without an entry gives 0.
int32_t kerningOf(const player::HashTable* table, char16_t first, char16_t second) {
  uintptr_t value = 0;
  if (!table || !table->lookup(uintptr_t(first) << 16 | second, &value)) return 0;
  return int16_t(uint16_t(value));
}

// The exported character under the name, import placeholders followed;
// found tells whether the name was exported at all.
CharacterDefinition* exportedFont(player::ScriptThread* timeline, const char* name, bool* found) {
  CharacterDefinition* character = timeline->movie()->findExportedCharacter(name);
  // The second movie is asked only when the first does not export the name.
  if (!character && timeline->secondMovie) character = timeline->secondMovie->findExportedCharacter(name);
  *found = character != nullptr;
  // A placeholder's data pointer holds the character it stands for, not glyph bytes. The chain may
  // end in null while found stays true, which keeps the caller from searching by name and style.
  while (character && character->kind == player::kUnresolvedImport) {
    character = reinterpret_cast<CharacterDefinition*>(const_cast<uint8_t*>(character->data));
  }
  return character;
}

CharacterDefinition* fontByName(EDeviceOwner* owner, player::ScriptPlayer* movie, const char* name,
                                uint32_t style) {
  // The field's own movie has precedence; the other loaded movies follow in list order, and the
  // loop skips this one because it was already searched.
  if (CharacterDefinition* font = player::findFontCharacter(movie, name, style, false, false)) return font;
  for (int32_t i = 0; player::ScriptPlayer* other = owner->loadedMovie(i); ++i) {
    if (other == movie) continue;
    if (CharacterDefinition* font = player::findFontCharacter(other, name, style, false, false)) return font;
  }
  return nullptr;
}

// What measuring and drawing read of the device for a run.
struct RunSetup {
  const CharacterDefinition* font = nullptr;
  int32_t codeTable = 0;
  std::unique_ptr<uint16_t[]> glyphs;
  const player::HashTable* kerning = nullptr;
  int32_t letterSpacing = 0;
  int32_t height = 0;
  int32_t version = 0;

  // The font, the glyphs and, from version 8, kerning and letter spacing.
  bool load(EDevice* device, const EChar* chars, int32_t count) {
    version = device->owner->movieVersion();
    font = device->findFont(&codeTable);
    glyphs = device->glyphIndexes(chars, count);
    // Later code indexes the glyph array and reads the font without further null tests, so a run
    // lacking either stops here.
    if (!font || !glyphs) return false;
    if (version >= 8) {
      if (device->kerningEnabled()) kerning = device->kerningTable();
      if (const int32_t spacing = device->letterSpacing())
        letterSpacing = device->owner->deviceLetterSpacing(spacing);
    }
    height = std::abs(device->fontHeight());
    return true;
  }
  // A glyph's advance in EM units with the kerning of the pair it starts.
  int32_t units(const FontData& data, uint16_t glyph, char16_t code, char16_t next,
                int32_t* adjustment) const {
    *adjustment = kerning && next ? kerningOf(kerning, code, next) : 0;
    // A next code of 0 means that nothing follows, so no kerning is applied. The adjustment is
    // also handed out on its own because measuring reports it for the last character.
    return data.advance(codeTable, glyph) + *adjustment;
  }
  // Multiplies in 64 bits before dividing and drops the fraction: height 240 with 600 units of a
  // 1024 EM gives 140, where scaled keeps 140.625.
  int32_t scaledInteger(int64_t units, int32_t em) const { return int32_t(int64_t(height) * units / em); }
  double scaled(int64_t units, int32_t em) const { return double(height) * double(units) / em; }
};

// Fonts may leave their glyph bounds zero: such a glyph is drawn unclipped.
bool hasExtent(const SRECT& r) { return r.xmin != r.xmax || r.ymin != r.ymax; }

// The fitted advance of a glyph the renderer fits to pixels.
double fittedAdvance(double scaled, const EGlyphFit& fit) {
  // A zero denominator means no scaling, only the shift, and guards the division below. The shift
  // counts pixels of 20 twips: an advance of 140 with scale 7/8 and shift 1 becomes 122.5 + 20 =
  // 142.5.
  if (fit.scaleDenominator == 0) return scaled + 20.0 * fit.pixelShift;
  return scaled * fit.scaleNumerator / fit.scaleDenominator + 20.0 * fit.pixelShift;
}

// Glyph 0 and white space keep their natural advance. Measuring and drawing share this test so
// that they pick the same glyphs for fitting.
bool fitsGlyph(int32_t fittingMode, uint16_t glyph, char16_t code) {
  return fittingMode == 1 && glyph != 0 && !isWhitespace(code);
}

}  // namespace

// Rounds up to a whole pixel of 20 twips: 141 becomes 160, while 140 stays 140.
int32_t alignedAdvance(int32_t twips) { return (twips + 19) / 20 * 20; }

double alignedAdvance(double twips) { return std::ceil(twips / 20.0) * 20.0; }

int32_t nearestMultiple(int32_t value, int32_t step) {
  // The second modulo brings a negative remainder into 0..step-1. For value -7 and step 20 it is
  // 13, past the half, so the result is -7 - 13 + 20 = 0. An exact half goes up: 30 becomes 40.
  // The step must be positive.
  const int32_t remainder = ((value % step) + step) % step;
  return value - remainder + (remainder * 2 >= step ? step : 0);
}

const CharacterDefinition* findEmbeddedFont(EDevice* device, const ECharFormat* format,
                                            int32_t* codeTableOffset) {
  // Cleared before any test, so a failed lookup leaves offset 0 with the null font.
  if (codeTableOffset) *codeTableOffset = 0;
  if (!device || !device->owner || !format) return nullptr;
  EDeviceOwner* owner = device->owner;
  player::ScriptThread* timeline = owner->timeline();
  if (!timeline || !timeline->movie()) return nullptr;
  // The font-name tables hold UTF-8 names: older movies' names are converted.
  player::PlumoString name;
  if (owner->movieVersion() >= 6) {
    name.assign(format->fontNameUtf8);
  } else {
    char* converted =
        platform::codePageTextToUtf8(format->fontNameAnsi.c_str(), platform::kSystemCodePageTextKind, 0);
    name.assignText(converted);
    gc::systemDelete(converted);
  }
  const char* text = name.c_str() ? name.c_str() : "";
  bool exported = false;
  CharacterDefinition* font = exportedFont(timeline, text, &exported);
  // An exported name settles the search even if its character is rejected below; style matters
  // only in the search by name.
  if (!exported)
    font = fontByName(owner, timeline->movie(), text, format->flags & (kFormatBold | kFormatItalic));
  // The layout flag is required because advances, ascent and descent are read from the layout that
  // follows the code table.
  if (!font || font->kind != player::kFontCharacter || font->tagCode == player::kDefineFont4Tag ||
      !(font->kindData.font.fontFlags & kHasLayout) || !font->data) {
    return nullptr;
  }
  const FontData data(font);
  // The offset table has one entry more than there are glyphs, and that last one locates the code
  // table. An offset outside the data marks the movie as corrupt, so the player is asked to quit.
  const int64_t codeTable = data.offsetEntry(data.glyphCount);
  if (codeTable < 0 || codeTable > data.length) {
    owner->requestQuit();
    return nullptr;
  }
  if (codeTableOffset) *codeTableOffset = int32_t(codeTable);
  return font;
}

const player::HashTable* kerningTableOf(EDevice* device, const ECharFormat* format) {
  const CharacterDefinition* font = findEmbeddedFont(device, format, nullptr);
  return font ? font->kindData.font.kerning : nullptr;
}

// Returns the position of the code in the font's code table, which is the glyph index, or
// kMissingGlyph. The table must be in ascending order for the search to find its entries.
uint16_t codeToGlyph(const CharacterDefinition* font, int32_t codeTableOffset, uint16_t code) {
  if (!font || font->tagCode == player::kDefineFont4Tag || !font->data) return kMissingGlyph;
  const FontData data(font);
  // Covers the whole table at once, so the search below can read entries unchecked.
  if (data.glyphCount == 0 || !data.holds(codeTableOffset, data.glyphCount * data.codeSize()))
    return kMissingGlyph;
  int32_t low = 0, high = data.glyphCount - 1;
  // For codes 32, 65, 66, 97 and a search for 66, the middle is first 1 (65, too small), then 2,
  // so the glyph is 2.
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int32_t found = data.code(codeTableOffset, middle);
    if (found == code) return uint16_t(middle);
    if (found < code) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return kMissingGlyph;
}

// Null means no usable font or bad arguments. Otherwise entry i belongs to character i, with
// kMissingGlyph where the font lacks it, and a count of 0 gives an empty array that is not null.
std::unique_ptr<uint16_t[]> glyphIndexesFor(EDevice* device, const ECharFormat* format, const EChar* chars,
                                            int32_t count) {
  int32_t codeTable = 0;
  const CharacterDefinition* font = findEmbeddedFont(device, format, &codeTable);
  if (!font || count < 0 || (count > 0 && !chars)) return nullptr;
  auto glyphs = std::make_unique<uint16_t[]>(size_t(count));
  for (int32_t i = 0; i < count; ++i) glyphs[i] = codeToGlyph(font, codeTable, chars[i].code);
  return glyphs;
}

void computeFormatMetrics(ECharFormat* format, EDevice* device, int32_t movieVersion) {
  if (format->flags & kFormatMetricsCached) return;
  // Must come before the measuring, which reads the font and height selected on the device and not
  // the format itself.
  format->applyToDevice(device, movieVersion);
  computeMetrics(device, &format->ascent, &format->descent, &format->midHeight);
  format->flags |= kFormatMetricsCached;
}

void computeMetrics(EDevice* device, int32_t* ascent, int32_t* descent, int32_t* midHeight) {
  if (device->mode == kDeviceFonts) return device->platformFontMetrics(ascent, descent, midHeight);
  // Outside a drawing pass the three outputs are left as they were.
  if (device->mode != kEmbeddedFonts) return;
  *ascent = *descent = *midHeight = 0;
  int32_t codeTable = 0;
  const CharacterDefinition* font = device->findFont(&codeTable);
  if (!font) return;
  const FontData data(font);
  const int64_t layout = data.layoutStart(codeTable);
  // Only the ascent and descent words are needed, hence four bytes; if they are cut off, the
  // metrics stay zero.
  if (!data.holds(layout, 4)) return;
  // With height 240 and EM 1024, ascent 900 gives 210 and descent 250 gives 58, so the middle
  // value is 134. The 64-bit height keeps the products from overflowing.
  const int64_t h = std::abs(device->fontHeight());
  *ascent = int32_t(h * data.word(layout) / data.em);
  *descent = int32_t(h * data.word(layout + 2) / data.em);
  *midHeight = (*ascent + *descent) / 2;
}

// The span may reach beyond count: the character after the run then still kerns with the last one
// measured. The width is fractional when the render object has the font's glyph set, and otherwise
// a sum of whole steps.
double measureText(EDevice* device, std::span<const EChar> chars, int32_t count, int32_t* lastKerning,
                   ETextRenderObject* renderObject, EGlyphTarget* target, int32_t startX) {
  if (lastKerning) *lastKerning = 0;
  count = std::clamp<int32_t>(count, 0, int32_t(chars.size()));
  const int32_t version = device->owner ? device->owner->movieVersion() : 0;
  if (device->mode == kDeviceFonts) return device->measureTextPlatform(chars.data(), count, version, nullptr);
  if (device->mode != kEmbeddedFonts || !device->owner) return 0;
  RunSetup run;
  if (!run.load(device, chars.data(), count)) return 0;
  const FontData data(run.font);
  // Whole-pixel steps need both a movie of version 7 or later and the font's own flag.
  const bool aligned = version >= 7 && data.pixelAligned;
  const bool antiAliased = renderObject && renderObject->hasGlyphSet(run.font);
  const int32_t fitting = antiAliased ? renderObject->gridFitMode() : 0;
  double width = 0;
  int32_t integerWidth = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t glyph = run.glyphs[i];
    // A character without a glyph adds nothing, not even letter spacing.
    if (!data.isGlyph(glyph)) continue;
    const char16_t code = chars[i].code;
    const char16_t next = size_t(i) + 1 < chars.size() ? chars[i + 1].code : 0;
    int32_t adjustment = 0;
    const int32_t units = run.units(data, glyph, code, next, &adjustment);
    // The sign is turned round: a last pair kerned by -50 units at height 240 and EM 1024 reports
    // 11. It stays 0 if the last character has no glyph.
    if (lastKerning && i == count - 1) *lastKerning = run.scaledInteger(-int64_t(adjustment), data.em);
    if (antiAliased) {
      double scaled = run.scaled(units, data.em);
      if (fitsGlyph(fitting, glyph, code)) {
        // Measuring calls drawGlyph too, because the fit it returns changes the advance. The
        // position passed includes the width so far, so the steps have to be added in order.
        const EGlyphFit fit =
            renderObject->drawGlyph(run.font, target, code, glyph, SRGB{}, run.height, startX + width, 0);
        scaled = fittedAdvance(scaled, fit);
      }
      const double step = run.letterSpacing + scaled;
      width += aligned ? alignedAdvance(step) : step;
    } else {
      const int32_t step = run.scaledInteger(units, data.em) + run.letterSpacing;
      integerWidth += aligned ? alignedAdvance(step) : step;
    }
  }
  return antiAliased ? width : double(integerWidth);
}

void drawText(EDevice* device, double x, int32_t y, const EChar* chars, int32_t count, SRGB colour,
              ETextRenderObject* renderObject, EGlyphTarget* target) {
  EDeviceOwner* owner = device->owner;
  const int32_t version = owner ? owner->movieVersion() : 0;
  if (device->mode == kDeviceFonts) {
    return device->drawTextPlatform(player::truncateToInt(x), y, chars, count, colour, version);
  }
  if (device->mode != kEmbeddedFonts || !owner || count <= 0 || !chars) return;
  RunSetup run;
  if (!run.load(device, chars, count)) return;
  const FontData data(run.font);

  // The clip starts as the field's character bounds and is mapped by the device matrix, so it can
  // be compared with glyph bounds mapped to the same space.
  SRECT clip = owner->characterBounds();
  player::rectInset(kClipInset, &clip);
  MATRIX deviceMatrix = owner->deviceMatrix();
  player::matrixTransformRect(deviceMatrix, clip, &clip);
  device->computeFontMetrics(version);

  render::RasterPlayer* player = owner->rasterPlayer();
  MATRIX glyphMatrix;
  player::matrixSetIdentity(&glyphMatrix, player);
  const bool aligned = version >= 7 && data.pixelAligned;
  const int32_t penX = player::truncateToInt(x);
  // Pixel-aligned fonts start on a whole pixel of 20 twips: a pen at 47 goes to 40, one at 50 to
  // 60.
  glyphMatrix.tx = aligned ? nearestMultiple(penX, 20) : penX;
  glyphMatrix.ty = aligned ? nearestMultiple(y, 20) : y;
  // The scale takes EM units to the font height in the number form the player uses. In fixed point
  // 65536 is one: EM 1024 and height 240 give 64 x 240 = 15360, which is 240/1024.
  if (player::usesFloatForm(player)) {
    const float scale = float(1.0 / data.em * run.height);
    glyphMatrix.a = glyphMatrix.d = player::floatToWord(scale);
  } else {
    glyphMatrix.a = glyphMatrix.d = player::wrapMul(65536 / data.em, run.height);
  }

  if (renderObject && renderObject->drawsAntiAliased() && renderObject->hasGlyphSet(run.font)) {
    SRGB v = colour;
    if (const player::ColorTransform* transform = owner->colorTransform())
      colorTransformApply(&v, *transform, colour);
    // Premultiplying has to follow the colour transform, since the transform can change the alpha
    // that the channels are multiplied by.
    v = premultipliedColor(v);
    if (target && target->kind() == EGlyphTarget::kBitmapTarget) target->expectGlyphs(count);
    const int32_t fitting = renderObject->gridFitMode();
    double pen = x;
    for (int32_t i = 0; i < count; ++i) {
      const uint16_t glyph = run.glyphs[i];
      if (!data.isGlyph(glyph)) continue;
      const char16_t code = chars[i].code;
      const EGlyphFit fit = renderObject->drawGlyph(run.font, target, code, glyph, v, run.height, pen, y);
      int32_t adjustment = 0;
      const char16_t next = i + 1 < count ? chars[i + 1].code : 0;
      double scaled = run.scaled(run.units(data, glyph, code, next, &adjustment), data.em);
      // Applies the fit that drawGlyph returned for this glyph, so the next pen position follows
      // the glyph as fitted.
      if (fitsGlyph(fitting, glyph, code)) scaled = fittedAdvance(scaled, fit);
      pen += run.letterSpacing + scaled;
    }
    return;
  }

  render::RasterContext* context = owner->rasterContext();
  // The parser gets the context only if it has a canvas, while the antialias factor is taken from
  // the context either way, or is 1 without one.
  render::RasterContext* painting = context && context->m_canvas ? context : nullptr;
  const int32_t factor = context ? context->m_antialiasFactor : 1;
  render::RColor* fill = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t glyph = run.glyphs[i];
    if (!data.isGlyph(glyph)) continue;
    // Fresh copies for each glyph leave glyphMatrix, which carries the pen, and deviceMatrix
    // untouched by the concatenation.
    MATRIX m, g = glyphMatrix, d = deviceMatrix;
    player::matrixConcat(&g, &d, &m);
    // Snaps the mapped origin to whole pixels of factor sub-pixels: with factor 4, a tx of 10
    // becomes 12.
    if (aligned && factor >= 2) {
      m.tx = nearestMultiple(m.tx, factor);
      m.ty = nearestMultiple(m.ty, factor);
    }
    const int64_t shape = data.offsetEntry(glyph);
    // A shape offset outside the glyph data means a corrupt font: the player is asked to quit and
    // the rest of the run is dropped.
    if (shape < 0 || shape >= data.length) return owner->requestQuit();
    // Glyphs wholly outside the clip rectangle build no edges.
    bool visible = true;
    if (const SRECT* bounds = run.font->kindData.font.glyphBounds; bounds && hasExtent(bounds[glyph])) {
      SRECT mapped;
      player::matrixTransformRect(m, bounds[glyph], &mapped);
      visible = player::rectsOverlap(mapped, clip);
    }
    // The fill is looked up at the first visible glyph and reused for the rest, so a run wholly
    // outside the clip adds none to the field's list. Without a fill the run ends.
    if (visible && !fill && !(fill = device->findOrCreateFill(colour, owner->fillList()))) return;
    if (visible) {
      // The parser reads the font's own bytes from this glyph's offset and adds edges, already
      // mapped by m, to the owner's list with the shared fill.
      player::ShapeParser parser(run.font->movie, painting, data.data, int32_t(shape), int32_t(data.length),
                                 m);
      parser.rasterPlayer = player;
      parser.edgeTarget.antialiasFactor = factor;
      parser.edgeList = owner->edgeList();
      parser.useFill(fill);
      if (!parser.buildEdges(false, false)) return owner->requestQuit();
    }
    const char16_t code = chars[i].code;
    const char16_t next = i + 1 < count ? chars[i + 1].code : 0;
    int32_t adjustment = 0;
    const int32_t step =
        run.scaledInteger(run.units(data, glyph, code, next, &adjustment), data.em) + run.letterSpacing;
    // Also reached for glyphs that were clipped away, since the pen must pass them for later ones
    // to land in place. The steps are whole numbers, formed as in measureText's integer branch.
    glyphMatrix.tx += aligned ? alignedAdvance(step) : step;
  }
}

// The text ends with a zero unit. A count of zero or less gives just that terminator and does not
// read chars, which may then be null.
std::unique_ptr<char16_t[]> runText(const EChar* chars, int32_t count) {
  count = std::max(count, 0);
  auto text = std::make_unique<char16_t[]>(size_t(count) + 1);
  for (int32_t i = 0; i < count; ++i) text[i] = chars[i].code;
  text[count] = 0;
  return text;
}

}  // namespace text
