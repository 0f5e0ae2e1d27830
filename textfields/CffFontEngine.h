// CffFontEngine: the font engine that DefineFont4 characters reach their
// glyphs through (player/display's FontEngine), over the text engine's font
// objects (text/engine/font) and its CFF glyph outliner (text/engine/cff).
// A font file is a memory source over the movie's font bytes, which outlive
// the character that holds it; a face is the source's first font; a glyph
// source is an outliner of device-space outlines whose cubics come back
// split into quadratics, the curve words the display's outline walk reads.
//
// Invariant: outlines are loaded with the layout core's lock held (the
// display roles' lockFontEngine takes the text services slot's lock, which
// the layout core's callers hold too); an error of any call is kept until
// hasError answers it. Memory is the system heap's, so the records live as
// long as the characters that hold them, whatever becomes of the script heap.
#pragma once

#include "player/display/CharacterDefinition.h"
#include "text/engine/core/Status.h"

namespace cts {
class CoreServices;
struct ZVS_FCM_Font_;
}  // namespace cts

namespace text {

class CffFontEngine final : public player::FontEngine {
 public:
  CffFontEngine();
  CffFontEngine(const CffFontEngine&) = delete;
  CffFontEngine& operator=(const CffFontEngine&) = delete;

  void* alloc(size_t bytes) override;
  void free(void* block) override;
  player::FontFile* parseFontFile(const uint8_t* data, int32_t length) override;
  player::FontFace* openFace(player::FontFile* file) override;
  player::GlyphSource* createGlyphSource(player::FontFace* face) override;
  int32_t glyphCount(player::GlyphSource* source) override;
  bool hasError() override;
  int32_t mapCharacter(player::FontFace* face, uint32_t code) override;
  // An outline that fails (a corrupt charstring, a transform out of range)
  // is empty and raises the error.
  void loadOutline(player::GlyphSource* source, int32_t glyph, const int32_t linear[4],
                   std::vector<int32_t>* outline) override;
  void releaseGlyphSource(player::GlyphSource* source) override;
  void releaseFace(player::FontFace* face) override;
  void releaseFontFile(player::FontFile* file) override;

 private:
  // Keeps a failed call's status for hasError; true when it failed.
  bool failed(cts::Status status);

  cts::MemoryServices m_memory;
  bool m_error = false;
};

// The player font record of a font object the caller keeps (the core
// services' missing-glyph font among them): a font character with the font
// data flag whose face is the font object, given and not owned, drawn
// through the engine. Release it with releaseFontRecord.
player::CharacterDefinition* makeFontRecord(CffFontEngine& engine, cts::ZVS_FCM_Font_* font);
void releaseFontRecord(player::CharacterDefinition* record);

// The layout core's font object of a DefineFont4 font character with font
// data whose engine is this one, opened on first use and kept by the
// character (its face); null for every other font. The font's client data
// names the character, its player font record, so that the line dump and
// the text line's drawing find the glyph renderer's font from the font.
cts::ZVS_FCM_Font_* fontCharacterLayoutFont(player::CharacterDefinition* font);

// The core services' missing-glyph font gets its player font record: made
// once over the services' fallback font, attached to the font as its client
// data and kept in the services (fallbackClientData), so that text that no
// font maps draws the missing glyph's outline through the engine. Null when
// the fallback font cannot be made. Called under the core lock; the record
// goes with detachFallbackFontRecord, before the services.
player::CharacterDefinition* attachFallbackFontRecord(cts::CoreServices* services, CffFontEngine& engine);
void detachFallbackFontRecord(cts::CoreServices* services);

}  // namespace text
