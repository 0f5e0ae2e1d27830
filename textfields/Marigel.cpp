// The process glyph renderer (see the header).
#include "textfields/Marigel.h"

#include <cmath>
#include <string_view>

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/CSMSettings.h"
#include "textfields/MarigelRenderer.h"

namespace text {

namespace {

// Stands in for a missing DefineFont4 name, so that the table search still has a name to look for.
constexpr std::string_view kNotdefFontName = "Builtin-Notdef";

// This test decides how a glyph is handled throughout: where its name is read, how its origin is
// snapped and which builder makes its outline.
bool isFontEngineFont(const player::CharacterDefinition* font) {
  return font->tagCode == player::kDefineFont4Tag;
}

// The font's name as its definition stores it (length byte, bytes); false
// when fewer bytes than the length remain.
bool fontName(const player::CharacterDefinition* font, std::string_view* out) {
  // The view points into the definition's own bytes and is not zero-terminated, so it must not
  // outlive the font's data.
  const player::FontPart& part = font->kindData.font;
  if (isFontEngineFont(font)) {
    *out = part.font4Name ? std::string_view(part.font4Name) : kNotdefFontName;
    return true;
  }
  const uint8_t* p = nullptr;
  int32_t length = 0;
  // The flags and language bytes are skipped, so p stands at the name's length byte in both
  // branches and length counts the bytes from there on.
  if (part.fontData && font->tagCode != 10) {  // DefineFont2/3: flags, language, name
    p = part.fontData + 2;
    length = part.fontLength - 2;
  } else if (part.infoData) {  // DefineFont: from its DefineFontInfo
    p = part.infoData;
    length = part.infoLength;
  }
  // With no bytes left the name is empty and that is accepted. A negative length, such as
  // fontLength 1 giving -1, means the header itself was cut short and fails.
  if (!p || length < 1) {
    *out = {};
    return length >= 0;
  }
  // One of the remaining bytes is the length byte: with length 5 a name of 4 bytes fits and one of
  // 5 fails.
  if (p[0] > length - 1) return false;
  *out = std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
  return true;
}

}  // namespace

// The pipeline receives this object as its host during construction. m_host is declared before
// m_pipeline and is therefore already set; keep that order.
Marigel::Marigel(Host* host, int32_t movieVersion)
    : m_host(host), m_movieVersion(movieVersion), m_pipeline(this) {
  displayMode = 0;
}

Marigel::~Marigel() = default;

int32_t Marigel::antiAliasMode(player::SObject* object) {
  return effectiveAntiAliasType(*ensureCSMSettings(object));
}

// An object without a text editor passes a null field, and the renderer then takes its bounds from
// the object through state.matrix instead of textMatrix.
std::unique_ptr<marigel::SMarigelRenderer> Marigel::createRenderer(player::SObject* object,
                                                                   const player::MATRIX& textMatrix,
                                                                   const player::DrawState& state) {
  return std::make_unique<SMarigelRenderer>(this, object, object->props().textEditor, textMatrix,
                                            state.matrix, object->movieVersion());
}

// The table found is kept in the font, so the name is parsed and searched once. A null result is
// not remembered and is searched for again. corrupt is only ever set here, so the caller must
// clear it first.
const CSMTable* Marigel::tableFor(player::CharacterDefinition* font, bool* corrupt) {
  player::FontPart& part = font->kindData.font;
  if (part.csmTable) return static_cast<const CSMTable*>(part.csmTable);
  std::string_view name;
  if (!fontName(font, &name)) {
    *corrupt = true;
    return nullptr;
  }
  const CSMTable* table = findTable(builtinCSMTables(), font->movie, name, font);
  part.csmTable = table;
  return table;
}

// Each failure returns before the record is made, so a false result leaves nothing to release.
bool Marigel::drawGlyph(const GlyphPlacement& in, render::DensityGlyph* out, CSMEntry* entry) {
  player::CharacterDefinition* font = in.font;
  if (!font || !font->movie) return false;
  m_host->lock();
  // Unlocks on every return path. paintGlyph runs inside this lock and the pipeline takes it
  // again, which works because the host's lock is recursive.
  struct Unlock {
    Host* host;
    ~Unlock() { host->unlock(); }
  } unlock{m_host};
  const MarigelTransform& t = in.transform;
  // Twips to device pixels: 240 twips at scaleY 2 give 24 pixels. This scaled size selects the CSM
  // entries.
  const float size = float(in.fontSizeTwips) * t.scaleY / 20.0f;
  const float rotation = gridFitRotation(in.gridFit, t.rotation);

  bool corrupt = false;
  const CSMTable* table = tableFor(font, &corrupt);
  if (corrupt) {
    // A truncated name stops the player that owns the font, which need not be the object's own
    // movie.
    if (font->movie->seams().player) font->movie->seams().player->setQuitRequest();
    return false;
  }
  if (!table) return false;

  const int32_t light = colorClass(in.color);
  const CSMEntry *lower = nullptr, *upper = nullptr;
  lookupCSMEntries(builtinCSMTables(), table, in.objectMovie, size, light, &lower, &upper);
  // With no entry for the colour's own class the other class is tried, and only then the default
  // entry. One of lower and upper may still be null afterwards.
  if (!lower && !upper)
    lookupCSMEntries(builtinCSMTables(), table, in.objectMovie, size, 1 - light, &lower, &upper);
  if (!lower && !upper) lower = &kDefaultCSMEntry;
  computeCSMCutoffs(in.sharpness, in.thickness, size, entry, lower, upper);

  float x = in.x * t.a + in.y * t.c + t.tx;
  float y = in.x * t.b + in.y * t.d + t.ty;
  // Snapping works on the device origin before y is negated for the record.
  snapGlyphOrigin(isFontEngineFont(font), in.gridFit, rotation, &x, &y);

  // Owned by out->rendererData from here on and deleted only by releaseGlyph.
  auto* record = new GlyphRecord;
  record->font = font;
  record->rotation = rotation;
  record->scaleX = t.scaleX;
  record->scaleY = t.scaleY;
  record->mode = uint8_t(in.mode);
  record->gridFit = uint8_t(in.gridFit);
  record->glyph = in.glyph;
  record->fontIdentity = fontIdentityHash(font);
  record->x = x;
  record->y = -y;
  // Unscaled size, as the scales are stored apart: 240 twips become 48 quarter pixels, which
  // paintGlyph turns back into 12.
  record->sizeQuarterPixels = int16_t(std::lround(float(in.fontSizeTwips) / 5.0f));
  record->movieVersion = font->movie->movieVersion();
  record->effectiveVersion = in.effectiveVersion;
  *out = render::DensityGlyph{};
  out->color = in.color;
  out->rendererData = record;
  // The result is not tested: a glyph that yields no image still counts as placed, and its record
  // must be released like the others.
  paintGlyph(*out, entry->densitySettings());
  return true;
}

bool Marigel::paintGlyph(render::DensityGlyph& glyph, const render::CSMSettings& settings) {
  auto* record = static_cast<GlyphRecord*>(glyph.rendererData);
  if (!record || !record->font) return false;
  // Repainting drops the old reference first. The pointer is cleared so that a failed draw below
  // does not leave releaseGlyph a reference already given back.
  if (record->image) {
    m_pipeline.release(record->image);
    record->image = nullptr;
  }
  ADFGlyphRequest request{};
  request.source = record->fontIdentity;
  request.glyphIndex = record->glyph;
  request.unshared = isFontEngineFont(record->font);
  request.strokeAdjustment = isFontEngineFont(record->font)
                                 ? hintedAdfSize(record->sizeQuarterPixels, record->gridFit, record->rotation,
                                                 record->scaleX, record->scaleY)
                                 : 0.0f;
  // The adjusted pair of the fill's entry (words 5 and 6).
  setGlyphRenderParams(&request.params, record->x, record->y, float(record->sizeQuarterPixels) * 0.25f,
                       record->scaleX, record->scaleY, record->rotation, record->mode, record->gridFit,
                       settings.values[5], settings.values[6], record->effectiveVersion, record->movieVersion,
                       record->glyph);
  request.movieVersion = uint16_t(record->movieVersion);
  request.codeVersion = uint16_t(record->effectiveVersion);
  // draw calls back into glyphOutline, which has only the request to go by and takes the font from
  // here. The path is freed only after draw returns, since the outline is read from it.
  m_paintFont = record->font;
  const ADFGlyphDraw draw = m_pipeline.draw(request);
  m_paintFont = nullptr;
  m_path.reset();
  if (!draw.image) return false;
  // An image with further references is handed on as it is.
  if (draw.image->format == 1 && draw.image->refCount == 1) markSkipCounts(draw.image);
  record->image = draw.image;
  glyph.left = draw.left;
  glyph.right = draw.right;
  glyph.top = draw.top;
  glyph.bottom = draw.bottom;
  // Bytes per pixel, used for the row length: a 10-pixel row takes 40 bytes in format 1 and 10
  // otherwise.
  const int32_t bytes = draw.image->format == 1 ? 4 : 1;
  glyph.image = {draw.image->width, draw.image->height, draw.image->width * bytes, draw.image->pixels};
  return true;
}

// Clearing rendererData makes a second call for the same glyph do nothing.
void Marigel::releaseGlyph(render::DensityGlyph& glyph) {
  auto* record = static_cast<GlyphRecord*>(glyph.rendererData);
  if (!record) return;
  if (record->image) m_pipeline.release(record->image);
  delete record;
  glyph.rendererData = nullptr;
  glyph.image = {};
}

void Marigel::evictStale() {
  m_host->lock();
  m_pipeline.beginFrame();
  m_host->unlock();
}

// Answers only while paintGlyph has set m_paintFont. Each call replaces m_path, so an outline
// handed out earlier ends with the next one.
bool Marigel::glyphOutline(const ADFGlyphRequest& request, ADFOutline* out) {
  if (!m_paintFont) return false;
  m_path = std::make_unique<SADFPath>(m_paintFont, uint16_t(request.glyphIndex));
  const bool built = isFontEngineFont(m_paintFont) ? m_path->buildFromFontEngine(request.strokeAdjustment)
                                                   : m_path->buildFromShapes();
  if (!built) return false;
  *out = *m_path->data();
  return true;
}

}  // namespace text
