// Density fills (fill types 3 and 4): text of the anti-aliased glyph
// renderer composited through the glyphs' coverage images. RDensityInfo is
// the set of glyphs of one fill, kept sorted by top row so that a row only
// visits the glyphs that cross it; coverageRun (one coverage byte per pixel,
// type 4) and subpixelCoverageRun (red, green and blue coverage per pixel,
// type 3) composite the glyph colours into a run.
//
// Invariants: index pair i of an unprepared set names entry i; a prepared
// set's pairs are sorted by top row and its active list, sorted by left x,
// holds only glyphs with a coverage image. Every glyph's renderer data is
// given back exactly once, when the glyph leaves the set.
#pragma once

#include <cstdint>
#include <vector>

#include "render/raster/PixelFormats.h"
#include "render/raster/RColor.h"

namespace render {

class RasterPlayer;

// The anti-aliasing settings of a glyph (the text layer's seven floats).
struct CSMSettings {
  float values[7];
  bool operator==(const CSMSettings&) const = default;
};

// A glyph's coverage: type 4 one byte per pixel, type 3 one word per pixel
// (red, green, blue coverage in the low three bytes; a top byte n marks
// this and the n following pixels as uncovered). Rows are bottom-up.
struct DensityImage {
  int32_t width = 0, height = 0, rowBytes = 0;
  const uint8_t* bits = nullptr;
};

struct DensityGlyph {
  int16_t left = 0, right = 0, top = 0, bottom = 0;  // device pixels; right and bottom exclusive
  uint32_t color = 0;                                // 0xAARRGGBB, premultiplied
  DensityImage image{};                              // none until the renderer paints it
  uint16_t settings = 0;                             // index into the set's settings table
  void* rendererData = nullptr;
};

// The text layer's glyph renderer: paints a glyph's coverage image (false
// when it cannot) and takes back its data when the glyph leaves a set.
class DensityGlyphRenderer {
 public:
  virtual bool paintGlyph(DensityGlyph& glyph, const CSMSettings& settings) = 0;
  virtual void releaseGlyph(DensityGlyph& glyph) = 0;

 protected:
  ~DensityGlyphRenderer() = default;
};

// The glyph set of one density fill.
class RDensityInfo final : public FillCache {
 public:
  struct KeyPair {
    int32_t key;
    DensityGlyph* entry;
  };

  explicit RDensityInfo(RasterPlayer* player = nullptr);
  ~RDensityInfo() override;
  RDensityInfo(const RDensityInfo&) = delete;
  RDensityInfo& operator=(const RDensityInfo&) = delete;

  void init();
  // Appends a glyph with its settings (interned by equality of all seven
  // floats); a prepared set restarts empty first.
  void addGlyph(const DensityGlyph& glyph, const CSMSettings& settings);
  // Room for n (or count + extra) glyphs when the capacity is below.
  void reserve(int32_t n);
  void grow(int32_t extra);
  // Makes the active list valid for row (device pixel row).
  void prepareRow(int32_t row);
  // Gives every glyph's renderer data back and frees the tables.
  void release();

  int32_t glyphCount() const { return m_count; }
  int32_t capacity() const { return int32_t(m_entries.size()); }
  int32_t settingsCount() const { return int32_t(m_settings.size()); }
  const std::vector<KeyPair>& active() const { return m_active; }

  // The walk start of the current row, kept between runs of one row.
  int32_t activeStart(int32_t x1);

 private:
  DensityGlyphRenderer* renderer();

  RasterPlayer* m_player;
  DensityGlyphRenderer* m_renderer = nullptr;
  bool m_prepared = false;
  int32_t m_firstGlyph = 0;
  int32_t m_count = 0;
  std::vector<DensityGlyph> m_entries;
  std::vector<KeyPair> m_index;
  int32_t m_lastRow = 32767;
  int32_t m_top = -32767, m_next = -32767;
  int32_t m_activePosition = 0;
  int32_t m_lastX = 0;
  std::vector<KeyPair> m_active;
  std::vector<CSMSettings> m_settings;
};

// Sorts pairs [first, last] by key in place.
void sortKeyPairs(RDensityInfo::KeyPair* pairs, int32_t first, int32_t last);

// The glyph colours of pixels x1..x2-1 of the current row composited into
// run (type 4 through coverage bytes, type 3 through coverage words).
void coverageRun(RDensityInfo& info, RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void subpixelCoverageRun(RDensityInfo& info, RColor* colour, int32_t x1, int32_t x2, RunPixel* run);

// The fill's procedures: the run procedure, the span form (canvas read,
// composited, written back) and the one-pixel fetch over transparent black
// for the coverage flush; the type-3 compositor turns the value below into
// the new value.
void densityRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void densitySpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag);
void densityFetchPixel(RColor* colour, int32_t x);
RunPixel densityCompositePixel(RColor* colour, int32_t x, const RunPixel& below);

}  // namespace render
