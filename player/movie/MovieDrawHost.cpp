// The movie-data builders of drawing: shapes and morph shapes through the
// shape parser into the object's cached edge and colour lists, through the
// scale-9 layout the child step hands down when there is one.
#include "player/movie/MovieDrawHost.h"

#include <algorithm>
#include <cstring>

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/EmbeddedVideo.h"
#include "player/movie/MovieServices.h"
#include "player/movie/SParser.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ShapeParser.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

constexpr int32_t kNoCodeTable = -2;
constexpr uint8_t kWideCodes = 0x04;
constexpr uint8_t kTextHasFont = 0x08, kTextHasColor = 0x04, kTextHasY = 0x02, kTextHasX = 0x01;
constexpr uint8_t kFillWindingFlag = 0x04;

// Points the parser at the object's lists, context and colour transform.
void setUp(ShapeParser* parser, SObject* object, const DrawState& state, bool hitOnly) {
  render::RasterContext* context = object->rasterContext();
  parser->colorTransform = state.colorTransform;
  parser->prepareFills = !hitOnly;
  parser->rasterPlayer = object->host()->playerRole().rasterPlayer();
  parser->edgeTarget.antialiasFactor = context ? context->m_antialiasFactor : 1;
  parser->clipLayer = object->props().clipDepth != 0;
  if (SObject* parent = object->parent()) parser->smoothBitmaps = parent->props().childShapeFlag != 0;
}

// Builds into the object's lists: the morph records when end is given.
bool buildInto(SObject* object, ShapeParser* parser, ShapeParser* end, bool outline) {
  render::REdge* edges = object->edges();
  render::RColor* colors = object->colors();
  parser->edgeList = &edges;
  parser->colorList = &colors;
  const bool ok = end ? parser->buildMorphEdges(*end, outline) : parser->buildEdges(true, outline);
  object->setEdges(edges, colors);
  return ok;
}

// Movies of version 10 and later fill by non-zero winding when the
// character's flags byte (DefineShape4, DefineMorphShape2) carries bit 2.
bool fillsByWinding(SObject* object, uint8_t characterFlags) {
  return object->movieVersion() >= 10 && (characterFlags & kFillWindingFlag) != 0;
}

render::RasterContext* paintingContext(SObject* object) {
  render::RasterContext* context = object->rasterContext();
  return context && context->m_canvas ? context : nullptr;
}

// The glyphs of a font as the text builder reads them: the offset table and
// the shapes after it. A DefineFont font counts its glyphs by its first offset.
struct GlyphTable {
  const uint8_t* data = nullptr;
  int32_t length = 0, count = 0, em = 1024;
  bool wideOffsets = false, wideCodes = false;
  const uint8_t* codes = nullptr;  // the code table, 16-bit entries with wide codes, else 8-bit
  int64_t codesLength = 0;

  const CharacterDefinition* character = nullptr;

  explicit GlyphTable(const CharacterDefinition* font) {
    if (!font || font->kind != kFontCharacter || font->tagCode == kDefineFont4Tag || !font->data) return;
    data = font->data;
    length = font->dataLength;
    const FontPart& part = font->kindData.font;
    wideOffsets = font->tagCode != kDefineFontTag && (part.fontFlags & kWideOffsets);
    wideCodes = font->tagCode == kDefineFont3Tag || (part.fontFlags & kWideCodes);
    count = part.glyphCount;
    if (font->tagCode == kDefineFontTag && length >= 2) count = (data[0] | data[1] << 8) / 2;
    if (font->tagCode != kDefineFontTag) {
      // After the glyph offsets, one more offset leads to the code table.
      const int64_t table = offsetEntry(count);
      codes = data + std::clamp<int64_t>(table, 0, length);
      codesLength = table < 0 ? 0 : std::max<int64_t>(0, length - table);
    } else if (part.infoData && part.infoLength >= 1) {
      // DefineFontInfo: name, flags (bit 0 wide codes), language for DefineFontInfo2, codes.
      const int64_t flagsAt = 1 + int64_t(part.infoData[0]);
      const int64_t start = flagsAt + 1 + (part.infoTagCode == kDefineFontInfo2Tag ? 1 : 0);
      if (start <= part.infoLength) {
        wideCodes = part.infoData[flagsAt] & 0x01;
        codes = part.infoData + start;
        codesLength = part.infoLength - start;
      }
    }
    if (font->tagCode == kDefineFont3Tag) em = 20480;
    character = font;
  }
  // The start of a glyph's shape; -1 outside the data.
  int64_t offset(int32_t glyph) const {
    const int64_t value = offsetEntry(glyph);
    return value < length ? value : -1;
  }
  // The glyph's code from the font's code table: -1 outside the table,
  // kNoCodeTable for a font without one (a DefineFont font without info).
  int32_t code(int32_t glyph) const {
    if (!codes) return kNoCodeTable;
    const int64_t at = int64_t(glyph) * (wideCodes ? 2 : 1);
    if (at + (wideCodes ? 2 : 1) > codesLength) return -1;
    return wideCodes ? codes[at] | codes[at + 1] << 8 : codes[at];
  }

 private:
  int64_t offsetEntry(int32_t index) const {
    const int64_t at = int64_t(index) * (wideOffsets ? 4 : 2);
    if (at + (wideOffsets ? 4 : 2) > length) return -1;
    int64_t value = data[at] | data[at + 1] << 8;
    if (wideOffsets) value = uint32_t(value) | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
    return value;
  }
};

}  // namespace

bool MovieDrawHost::quitRequested() { return m_player && m_player->isQuitting(); }

void MovieDrawHost::requestQuit() {
  if (m_player) m_player->setQuitRequest();
}

void MovieDrawHost::buildShapeEdges(SObject* object, const DrawState& state, Scale9Layout* layout,
                                    bool hitOnly, bool outline) {
  CharacterDefinition* character = object->character();
  if (!character || !character->data) return;
  ShapeParser parser(character->movie, paintingContext(object), character->data, 0, character->dataLength,
                     state.matrix);
  setUp(&parser, object, state, hitOnly);
  parser.layout = layout;
  parser.colorsWithAlpha = character->tagCode == kDefineShape3Tag || character->tagCode == kDefineShape4Tag;
  parser.lineStyleFormat = character->tagCode == kDefineShape4Tag ? 2 : 0;
  parser.winding =
      character->tagCode == kDefineShape4Tag && fillsByWinding(object, character->kindData.shape.shapeFlags);
  if (!buildInto(object, &parser, nullptr, outline)) {
    requestQuit();
  } else if (!parser.stroked && !layout) {
    object->markEdgesFollowTranslation();
  }
}

void MovieDrawHost::buildMorphEdges(SObject* object, const DrawState& state, Scale9Layout* layout,
                                    bool hitOnly, bool outline) {
  CharacterDefinition* character = object->character();
  if (!character || !character->data) return;
  const int32_t length = character->dataLength;
  uint32_t offset = 0;
  if (length >= 4) {
    const uint8_t* p = character->data;
    offset = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  // The end records start offset bytes after the offset field.
  if (length < 4 || offset > uint32_t(length - 4)) {
    requestQuit();
    return;
  }
  render::RasterContext* context = paintingContext(object);
  ShapeParser start(character->movie, context, character->data, 4, length, state.matrix);
  ShapeParser end(character->movie, context, character->data, 4 + int32_t(offset), length, state.matrix);
  setUp(&start, object, state, hitOnly);
  start.layout = layout;
  start.ratio = object->props().ratio;
  start.colorsWithAlpha = true;
  start.lineStyleFormat = character->tagCode == kDefineMorphShape2Tag ? 2 : 0;
  start.winding = character->tagCode == kDefineMorphShape2Tag &&
                  fillsByWinding(object, character->kindData.morph.strokeFlags);
  if (!buildInto(object, &start, &end, outline)) requestQuit();
}

bool MovieDrawHost::bitmapObjectSource(SObject* object, BitmapDrawSource* out) {
  CharacterDefinition* character = object->character();
  if (!character || character->kind != kBitmapObjectCharacter) return false;
  if (scriptBitmapPart(character)) return scriptBitmapSource(character, out);
  const auto* reference = dynamic_cast<const BitmapReferencePart*>(character->kindData.bitmapSource);
  render::SBitmapCore* core = reference ? bitmapCoreOf(reference->bitmap) : nullptr;
  if (!core || !reference->bitmap->movie) return false;
  decodeBitmapCharacter(*core, *reference->bitmap->movie, false);
  if (!core->bits) return false;  // short or corrupt data: nothing to draw
  out->bitmap = core;
  out->pixelSnapping = reference->pixelSnapping;
  out->smoothing = reference->smoothing;
  return true;
}

bool MovieDrawHost::videoFrameSource(SObject* object, BitmapDrawSource* out) {
  if (!m_videoFactory) return false;
  render::SBitmapCore* frame = decodeEmbeddedVideo(object, *m_videoFactory);
  if (!frame) return false;
  out->bitmap = frame;
  out->codec = object->character()->kindData.video.codec;
  return true;
}

std::unique_ptr<marigel::SMarigelRenderer> MovieDrawHost::glyphRendererFor(SObject* object,
                                                                           const MATRIX& textToDevice,
                                                                           const DrawState& state,
                                                                           bool hitOnly) {
  // Hit tests need the glyphs' edges.
  if (!m_glyphRenderer || hitOnly || object->movieVersion() < 6) return nullptr;
  int32_t mode = m_glyphRenderer->antiAliasMode(object);
  if (mode == 3) mode = object->movieVersion() > 7 ? 1 : 0;
  if (mode != 1) return nullptr;
  // Clips and masks need edges: neither the object nor an ancestor may be one.
  for (SObject* node = object; node; node = node->parent()) {
    if (node->props().clipDepth != 0 || (node->flags() & kIsMask)) return nullptr;
  }
  if (!marigel::rendererMatrixUsable(textToDevice)) return nullptr;
  return m_glyphRenderer->createRenderer(object, textToDevice, state);
}

void MovieDrawHost::buildStaticTextEdges(SObject* object, const DrawState& state, bool hitOnly) {
  CharacterDefinition* character = object->character();
  if (!character || !character->data || !character->movie) return;
  SParser reader;
  reader.attach({character->data, size_t(character->dataLength)}, 0, character->dataLength);
  MATRIX textMatrix, textToDevice, outer = state.matrix;
  reader.readMatrix(&textMatrix);
  matrixConcat(&textMatrix, &outer, &textToDevice);
  const int32_t glyphBits = reader.getByte(), advanceBits = reader.getByte();
  if (glyphBits > 32 || advanceBits > 32) return requestQuit();
  const bool withAlpha = character->tagCode == kDefineText2Tag;
  render::RColor* clip = nullptr;
  if (object->props().clipDepth) {
    clip = new render::RColor(object->rasterContext());
    clip->setType(render::kFillClip);
    clip->next = object->colors();
    object->setEdges(object->edges(), clip);
  }
  int32_t paintOrder = 0;
  render::RColor* fill = clip;
  GlyphTable font(nullptr);
  int32_t x = 0, y = 0, height = 0;
  double scale = 0;
  render::REdge* edges = object->edges();
  render::RasterContext* context = paintingContext(object);
  const bool version8 = object->movieVersion() >= 8;
  std::unique_ptr<marigel::SMarigelRenderer> renderer =
      glyphRendererFor(object, textToDevice, state, hitOnly);
  if (renderer) renderer->beginText(state.layers.count > 0, &paintOrder);
  marigel::FinishOnExit finishing{renderer.get()};
  while (reader.position() < reader.end()) {
    const uint8_t flags = reader.getByte();
    if (flags == 0) break;
    if (flags & kTextHasFont) font = GlyphTable(character->movie->findCharacter(reader.getWord()));
    if (flags & kTextHasColor) {
      SRGB colour;
      reader.readColor(&colour, withAlpha);
      if (!clip) fill = object->addSolidColor(colour, &state, &paintOrder);
    }
    if (flags & kTextHasX) x = int16_t(reader.getWord());
    if (flags & kTextHasY) y = int16_t(reader.getWord());
    if (flags & kTextHasFont) {
      height = reader.getWord();
      // Movies of version 8 and later scale in floating point, older ones in 16.16.
      scale = version8 ? double(height) / font.em : double(65536 / font.em * height) / 65536.0;
    }
    const int32_t count = reader.getByte();
    if (count == 0) break;
    reader.resetBits();
    for (int32_t i = 0; i < count; ++i) {
      // Widths of 0 read 0; an index of 32 bits stays unsigned, so a huge one is missing too.
      const uint32_t index = reader.readBits(glyphBits);
      const int32_t advance = reader.readSignedBits(advanceBits);
      if (index >= uint32_t(font.count)) continue;  // a missing glyph draws nothing and does not advance
      const int32_t glyph = int32_t(index);
      if (fill && renderer && height * renderer->scale() <= marigel::kLargestRenderedGlyph) {
        const int32_t code = font.code(glyph);
        if (code == -1) return requestQuit();
        if (code != kNoCodeTable) {
          renderer->addGlyph(font.character, uint16_t(code), glyph, fill, height, {x, y});
          x += advance;
          continue;
        }
      }
      const int64_t offset = font.offset(glyph);
      if (offset < 0) return requestQuit();
      if (fill) {
        MATRIX glyphMatrix{0, 0, 0, 0, 0, 0, kFloatForm}, toDevice;
        matrixSetFromDoubles(&glyphMatrix, scale, 0, 0, scale, x, y);
        matrixConcat(&glyphMatrix, &textToDevice, &toDevice);
        ShapeParser shape(character->movie, context, font.data, int32_t(offset), font.length, toDevice);
        setUp(&shape, object, state, hitOnly);
        shape.clipLayer = false;  // the fill given is the clip colour already
        shape.edgeList = &edges;
        // A glyph's records may bring style arrays of their own: the fills
        // they make join the object's list, which outlives the parser.
        render::RColor* colors = object->colors();
        shape.colorList = &colors;
        shape.useFill(fill);
        const bool ok = shape.buildEdges(false, false);
        object->setEdges(edges, colors);
        if (!ok) return requestQuit();
      }
      x += advance;
    }
    reader.alignBits();
  }
}

}  // namespace player

namespace marigel {

bool rendererMatrixUsable(const player::MATRIX& textToDevice) {
  player::SPOINT scale;
  int32_t rotation = 0;
  uint8_t skewed = 0;
  player::matrixGetScaleRotation(textToDevice, &scale, &rotation, &skewed);
  return scale.x > 0 && scale.y > 0 && !skewed;
}

}  // namespace marigel
