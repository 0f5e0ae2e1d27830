// The DefineFont4 font engine over the text engine's fonts and outliner (see
// the header).
#include "textfields/CffFontEngine.h"

#include <cstdlib>

#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/font/Font.h"
#include "text/engine/font/FontSource.h"
#include "text/engine/services/CoreServices.h"

namespace text {

namespace {

// A glyph source: the outliner and the buffer it writes, kept between
// outlines so a glyph that fits reuses it.
struct OutlineSource {
  cts::FCM_GlyphOutliner* outliner;
  // Starts zeroed, so its word pointer is null until a first outline is written, and
  // releaseGlyphSource can release it either way.
  cts::FCM_OutlineRecord record;
};

// These casts only relabel pointers: the player's handle types stand for the text engine's own
// objects. Nothing checks them at run time, so a handle must come from this engine.
cts::FCM_FontSource* asSource(player::FontFile* file) { return reinterpret_cast<cts::FCM_FontSource*>(file); }
cts::ZVS_FCM_Font_* asFont(player::FontFace* face) { return reinterpret_cast<cts::ZVS_FCM_Font_*>(face); }
OutlineSource* asOutlineSource(player::GlyphSource* source) {
  return reinterpret_cast<OutlineSource*>(source);
}

// Zero bytes are asked for as one, so that a null result can only mean that memory ran out. In
// heapReallocate this also avoids a zero-size realloc, whose result varies between platforms.
void* heapAllocate(cts::MemoryServices*, size_t size) { return std::malloc(size ? size : 1); }
void* heapReallocate(cts::MemoryServices*, void* block, size_t size) {
  return std::realloc(block, size ? size : 1);
}
void heapRelease(cts::MemoryServices*, void* block) { std::free(block); }

// The outliner's curve mode that splits cubics into quadratics.
constexpr uint32_t kQuadraticCurves = 1;
// The device-space outline under the caller's transform.
constexpr uint32_t kDeviceSpace = 2;
// The scale of the glyph renderer's unhinted outlines: 1024 pixels to the em.
constexpr int32_t kUnhintedScale = 1024 << 16;

}  // namespace

CffFontEngine::CffFontEngine() : m_memory{&heapAllocate, &heapReallocate, &heapRelease} {}

// The error flag is only ever raised here, so a later success does not hide an earlier failure;
// hasError is what lowers it.
bool CffFontEngine::failed(cts::Status status) {
  if (status != 0) m_error = true;
  return status != 0;
}

void* CffFontEngine::alloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void CffFontEngine::free(void* block) { std::free(block); }

player::FontFile* CffFontEngine::parseFontFile(const uint8_t* data, int32_t length) {
  if (!data || length <= 0) {
    m_error = true;
    return nullptr;
  }
  cts::Status status = 0;
  cts::FCM_FontSource* source = cts::FCM_NewMemorySource(&m_memory, status, data, uint32_t(length), 0);
  if (failed(status) || !source) {
    // A source that came back together with an error status is destroyed here, since the caller
    // gets null and could not release it.
    if (source) source->destroy(source);
    m_error = true;
    return nullptr;
  }
  return reinterpret_cast<player::FontFile*>(source);
}

player::FontFace* CffFontEngine::openFace(player::FontFile* file) {
  // A null file returns null without raising the error flag, whereas a failed open raises it.
  if (!file) return nullptr;
  cts::Status status = 0;
  cts::ZVS_FCM_Font_* font = cts::FCM_NewFont(&m_memory, status, asSource(file), 0);
  if (failed(status) || !font) {
    if (font) cts::FCM_FreeFont(font);
    m_error = true;
    return nullptr;
  }
  return reinterpret_cast<player::FontFace*>(font);
}

player::GlyphSource* CffFontEngine::createGlyphSource(player::FontFace* face) {
  if (!face) return nullptr;
  cts::Status status = 0;
  cts::FCM_GlyphOutliner* outliner =
      cts::FCM_NewGlyphOutliner(&m_memory, status, asFont(face), &m_memory, kDeviceSpace, 0);
  // loadOutline passes the outliner's words on unconverted, and the engine's segments have no
  // cubic form, so a source that could not be switched to quadratics is given up below.
  if (outliner && status == 0) cts::FCM_SetCurveMode(outliner, status, kQuadraticCurves);
  // The zero fill matters: the outliner reuses the record's buffer, and an unset pointer there
  // would be taken for one.
  auto* source =
      status == 0 && outliner ? static_cast<OutlineSource*>(std::calloc(1, sizeof(OutlineSource))) : nullptr;
  if (!source) {
    // The outliner has no owner yet at this point, so it is freed here whether the curve mode or
    // the allocation failed.
    if (outliner) cts::FCM_FreeGlyphOutliner(outliner);
    m_error = true;
    return nullptr;
  }
  source->outliner = outliner;
  return reinterpret_cast<player::GlyphSource*>(source);
}

int32_t CffFontEngine::glyphCount(player::GlyphSource* source) {
  if (!source) return 0;
  return int32_t(cts::FCM_GetOutlinerGlyphCount(asOutlineSource(source)->outliner));
}

// Reading the flag also clears it, so a second call in a row returns false. A caller that needs
// the answer twice must keep it.
bool CffFontEngine::hasError() {
  const bool error = m_error;
  m_error = false;
  return error;
}

int32_t CffFontEngine::mapCharacter(player::FontFace* face, uint32_t code) {
  if (!face) return -1;
  cts::Status status = 0;
  const uint32_t glyph = cts::FCM_GetGlyphForChar(status, asFont(face), code);
  if (failed(status)) return -1;
  // Glyph numbers are signed on the player's side, where -1 means no glyph. A number above
  // INT32_MAX would turn negative, so it is reported as -1 too, without raising the error flag.
  return glyph > uint32_t(INT32_MAX) ? -1 : int32_t(glyph);
}

void CffFontEngine::loadOutline(player::GlyphSource* glyphSource, int32_t glyph, const int32_t linear[4],
                                std::vector<int32_t>* outline) {
  // Cleared before any check, so every failure leaves an empty outline and not the previous
  // glyph's.
  outline->clear();
  if (!glyphSource || glyph < 0) {
    m_error = true;
    return;
  }
  OutlineSource& source = *asOutlineSource(glyphSource);
  const cts::FCM_GlyphTransform transform{linear[0], linear[1], linear[2], linear[3], 0, 0};
  cts::Status status = 0;
  // The glyph renderer asks at 1024 pixels for an unhinted outline (one
  // distance field serves every size) and at the size it draws for one
  // hinted to that size's pixels.
  const bool unhinted =
      linear[0] == kUnhintedScale && linear[1] == 0 && linear[2] == 0 && linear[3] == kUnhintedScale;
  // The outliner is shared by all outlines of this source, so the option is set on each call;
  // otherwise the last call's choice would carry over.
  cts::FCM_SetOutlinerOptions(source.outliner, status, unhinted ? 0u : uint32_t(cts::kOutlineHinting));
  cts::FCM_GetGlyphOutline(source.outliner, status, uint32_t(glyph), transform, source.record);
  if (failed(status)) return;
  // The outliner's segment words are the engine's: 1 move and 2 line
  // (x, y), 3 quadratic (control x, y, end x, y), 16.16 device units.
  const uint32_t* words = source.record.words;
  // The words are copied because the next outline from this source writes into the same buffer.
  outline->assign(words, words + source.record.wordCount);
}

void CffFontEngine::releaseGlyphSource(player::GlyphSource* glyphSource) {
  if (!glyphSource) return;
  OutlineSource* source = asOutlineSource(glyphSource);
  // The words go first, while the record that points to them still exists. They are released
  // through m_memory, so the engine must outlive its glyph sources.
  m_memory.release(&m_memory, source->record.words);
  cts::FCM_FreeGlyphOutliner(source->outliner);
  std::free(source);
}

void CffFontEngine::releaseFace(player::FontFace* face) {
  if (face) cts::FCM_FreeFont(asFont(face));
}

void CffFontEngine::releaseFontFile(player::FontFile* file) {
  if (file) asSource(file)->destroy(asSource(file));
}

// The caller owns the record and gives it back through releaseFontRecord. A null font yields null,
// which attachFallbackFontRecord relies on when there is no fallback font.
player::CharacterDefinition* makeFontRecord(CffFontEngine& engine, cts::ZVS_FCM_Font_* font) {
  if (!font) return nullptr;
  auto* record = new player::CharacterDefinition;
  record->initFont(&engine, reinterpret_cast<player::FontFace*>(font));
  return record;
}

void releaseFontRecord(player::CharacterDefinition* record) {
  if (!record) return;
  // The record has to let go of what it holds while it is still alive; deleting comes last.
  record->release(nullptr);
  delete record;
}

cts::ZVS_FCM_Font_* fontCharacterLayoutFont(player::CharacterDefinition* font) {
  if (!font || font->kind != player::kFontCharacter || !font->kindData.font.font4Marker) return nullptr;
  // Another engine's face would be misread by the asFont cast below, so the engine's type is
  // checked first.
  if (!dynamic_cast<CffFontEngine*>(font->kindData.font.engine)) return nullptr;
  cts::ZVS_FCM_Font_* layoutFont = asFont(font->fontFace());
  // The layout font is linked to its character only when it has no link yet, so the first record
  // set stays and repeated calls change nothing.
  if (layoutFont && !cts::FCM_GetClientData(layoutFont)) cts::FCM_SetClientData(layoutFont, font, nullptr);
  return layoutFont;
}

player::CharacterDefinition* attachFallbackFontRecord(cts::CoreServices* services, CffFontEngine& engine) {
  // A second call returns the record already attached, so the services never hold more than one;
  // the engine argument is then not used.
  if (services->fallbackClientData)
    return static_cast<player::CharacterDefinition*>(services->fallbackClientData);
  cts::ZVS_FCM_Font_* font = cts::CoreServices::fallbackFont(services);
  player::CharacterDefinition* record = makeFontRecord(engine, font);
  if (!record) return nullptr;
  cts::FCM_SetClientData(font, record, nullptr);
  services->fallbackClientData = record;
  return record;
}

void detachFallbackFontRecord(cts::CoreServices* services) {
  auto* record = static_cast<player::CharacterDefinition*>(services->fallbackClientData);
  if (!record) return;
  // Both links to the record, in the font and in the services, are cleared before it is deleted,
  // so neither can lead to freed memory. A later attach then starts afresh.
  cts::FCM_SetClientData(services->fallbackFontObject, nullptr, nullptr);
  services->fallbackClientData = nullptr;
  releaseFontRecord(record);
}

}  // namespace text
