// The anti-aliased glyph renderer of the process: the glyph core's context
// and its two caches (distance fields and finished images, inside
// ADFGlyphPipeline) and the renderer-wide settings, over the built-in CSM
// tables that every renderer shares; it places a text object's glyphs (drawGlyph) and paints the
// glyphs of density fills (paintMarigelGlyph, as the fills' renderer).
// The player's globals hold the one renderer (ZVGlobals::getMarigel).
//
// Invariants: every cache use runs under the host's lock (the pipeline
// takes it), on the thread that made the renderer. A placed glyph's
// record owns one reference to its image, dropped by releaseGlyph.
#pragma once

#include <cstdint>
#include <memory>

#include "player/movie/MovieDrawHost.h"
#include "render/raster/DensityFill.h"
#include "textfields/CSMTables.h"
#include "textfields/GlyphOutlines.h"
#include "textfields/GlyphPainting.h"
#include "text/glyphcore/ADFGlyphPipeline.h"

namespace text {

// What a glyph of a density fill keeps for painting (its renderer data).
struct GlyphRecord {
  player::CharacterDefinition* font = nullptr;
  ADFGlyphImage* image = nullptr;  // one reference, null until painted
  float rotation = 0, scaleX = 1, scaleY = 1;
  uint8_t mode = 0;
  uint8_t gridFit = 0;
  uint16_t glyph = 0;  // glyph index (DefineFont4) or character code
  uint32_t fontIdentity = 0;
  float x = 0, y = 0;  // device pixels, y negated
  int16_t sizeQuarterPixels = 0;
  int32_t movieVersion = 10, effectiveVersion = 10;
};

// One glyph to place: its font, code, colour, height and origin in the
// object's coordinates (twips), with the object's state.
struct GlyphPlacement {
  player::CharacterDefinition* font = nullptr;
  uint16_t glyph = 0;
  uint32_t color = 0;  // 0xAARRGGBB
  int32_t fontSizeTwips = 0;
  float x = 0, y = 0;
  MarigelTransform transform{};
  int32_t gridFit = 1;  // the object's effective grid fit
  float sharpness = 0, thickness = 0;
  int32_t mode = 0;
  const player::ScriptPlayer* objectMovie = nullptr;  // owns the object's character: its override counts
  int32_t effectiveVersion = 10;                      // of the player
};

class Marigel final : public marigel::Marigel,
                      public render::DensityGlyphRenderer,
                      private ADFGlyphPipelineHost {
 public:
  // The player side: the globals' recursive lock and the player's clock.
  class Host {
   public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual uint32_t clockMilliseconds() = 0;

   protected:
    ~Host() = default;
  };

  Marigel(Host* host, int32_t movieVersion);
  ~Marigel() override;

  const CSMTables& builtinTables() const { return builtinCSMTables(); }
  int32_t movieVersion() const { return m_movieVersion; }
  int32_t displayMode = 999;  // 0 ("crt") once constructed
  int32_t defaultGridFit = 999;

  // marigel::Marigel: the object's effective anti-alias type, and its
  // per-object renderer (SMarigelRenderer) for one build.
  int32_t antiAliasMode(player::SObject* object) override;
  std::unique_ptr<marigel::SMarigelRenderer> createRenderer(player::SObject* object,
                                                            const player::MATRIX& textMatrix,
                                                            const player::DrawState& state) override;

  // Places a glyph: its CSM entry (adjusted cutoffs), its snapped origin and
  // a record in out.rendererData, which releaseGlyph frees; the image is
  // painted at once so that the fill knows the glyph's rows. False (out
  // untouched) when the glyph has no table or its font name is truncated
  // (quit requested).
  bool drawGlyph(const GlyphPlacement& placement, render::DensityGlyph* out, CSMEntry* entry);
  // The density fills' renderer: paints a record (false when the glyph has
  // no outline or field, or its box is 1024 pixels or more) and frees it.
  bool paintGlyph(render::DensityGlyph& glyph, const render::CSMSettings& settings) override;
  void releaseGlyph(render::DensityGlyph& glyph) override;
  // Drops cache entries unused for 30 s, by the host's clock (every frame play).
  void evictStale() override;

  const ADFGlyphPipeline& pipeline() const { return m_pipeline; }

 private:
  bool glyphOutline(const ADFGlyphRequest& request, ADFOutline* out) override;
  void enterPaintLock() override { m_host->lock(); }
  void leavePaintLock() override { m_host->unlock(); }
  uint32_t clockMilliseconds() override { return m_host->clockMilliseconds(); }
  void sourceCodes(uint32_t, std::vector<uint32_t>* codes) override { codes->clear(); }
  ADFOutline* codeOutline(uint32_t, uint32_t) override { return nullptr; }
  const CSMTable* tableFor(player::CharacterDefinition* font, bool* corrupt);

  Host* m_host;
  int32_t m_movieVersion;
  ADFGlyphPipeline m_pipeline;
  // The glyph being painted: its font and the outline's path, alive while
  // the pipeline reads the outline.
  player::CharacterDefinition* m_paintFont = nullptr;
  std::unique_ptr<SADFPath> m_path;
};

}  // namespace text
