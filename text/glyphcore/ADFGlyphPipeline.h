// One glyph drawn through the glyph core: the finished image is looked up
// by glyph, size, scales, cutoffs and sub-pixel phase and only placed again
// on a hit; otherwise the prepared path is looked up (or built from the
// host's outline and cached), set up at the pen position, rendered into a
// new image and, for upright glyphs, cached under its key.
//
// The host is the seam to the renderer object that owns this pipeline: it
// supplies the outlines, the movie's paint lock and the player's clock.
// Invariants: all cache work runs under the paint lock, the lookup too,
// since the caches serve every movie while the lock is per movie; painting
// stays on the thread that created the pipeline. Failures draw nothing and
// report nothing; an owned path is freed and the lock left on every path.
#pragma once

#include <array>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text/glyphcore/ADFCache.h"
#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFGlyphPath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

inline constexpr uint32_t kADFPathCacheBytes = 3145728;
inline constexpr uint32_t kADFImageCacheBytes = 10480000;
inline constexpr uint32_t kADFCacheEntryBudget = 0xD00000;
inline constexpr uint32_t kADFCacheLog2Buckets = 13;
inline constexpr uint32_t kADFPathKeyWords = 3;
inline constexpr uint32_t kADFImageKeyWords = 10;
inline constexpr uint16_t kADFMetricsWords = 12;  // the extra words of a glyph image
inline constexpr int32_t kADFMaxImageSide = 1023;
inline constexpr uint32_t kADFCacheMaxAgeMs = 30000;

// What identifies and places one glyph.
struct ADFGlyphRequest {
  uint32_t source;      // the glyph source (font definition), an id stable while it lives
  uint32_t glyphIndex;  // within the source
  bool unshared;        // a glyph whose prepared path is never cached (DefineFont4 fonts)
  float strokeAdjustment;
  ADFGlyphRenderParams params;  // origin = pen position; angle exactly 0 when upright
  uint16_t movieVersion;        // of the glyph's movie
  uint16_t codeVersion;         // of the running code
};

// A drawn glyph: its image (one reference the caller releases with
// ADFGlyphPipeline::release) and box; image null when nothing was drawn.
struct ADFGlyphDraw {
  ADFGlyphImage* image = nullptr;
  int16_t left = 0, right = 0, top = 0, bottom = 0;
};

class ADFGlyphPipelineHost {
 public:
  virtual ~ADFGlyphPipelineHost() = default;
  // The outline of the glyph in font units, its elements valid until the
  // draw returns; false when the glyph has none.
  virtual bool glyphOutline(const ADFGlyphRequest& request, ADFOutline* out) = 0;
  virtual void enterPaintLock() = 0;
  virtual void leavePaintLock() = 0;
  virtual uint32_t clockMilliseconds() = 0;
  // For the alignment analysis: the character codes of a source, and the
  // outline of one of them (null when it has none), valid until the next
  // call.
  virtual void sourceCodes(uint32_t source, std::vector<uint32_t>* codes) = 0;
  virtual ADFOutline* codeOutline(uint32_t source, uint32_t code) = 0;
};

class ADFGlyphPipeline {
 public:
  // Null `core` only when its allocation failed: every draw then draws nothing.
  explicit ADFGlyphPipeline(ADFGlyphPipelineHost* host);
  ~ADFGlyphPipeline();
  ADFGlyphPipeline(const ADFGlyphPipeline&) = delete;
  ADFGlyphPipeline& operator=(const ADFGlyphPipeline&) = delete;

  ADFGlyphDraw draw(const ADFGlyphRequest& request);
  // The frame's stamp from the host's clock; entries unused for 30 s go.
  void beginFrame();
  // Drops the caller's reference; the image is freed with its last one.
  void release(ADFGlyphImage* image);

  // With the analysis on, each source is measured before its first glyph
  // is prepared and its glyphs get their snap hints; off, they get none.
  void setAlignmentAnalysis(bool on) { m_analysis = on; }

  const ADFCache* pathCache() const { return m_pathCache; }
  const ADFCache* imageCache() const { return m_imageCache; }

 private:
  bool ensureCaches();
  void analyseSource(uint32_t source);
  // The packed hints of a glyph (zeros when its source has none for it).
  void copySnapHints(uint32_t source, ADFOutline* outline) const;

  ADFGlyphPipelineHost* m_host;
  ADFCore* m_core;
  ADFCache* m_pathCache = nullptr;
  ADFCache* m_imageCache = nullptr;
  uint32_t m_stamp = 0;
  std::thread::id m_paintThread;
  bool m_analysis = false;
  using PackedHints = std::array<uint8_t, 12>;
  std::unordered_set<uint32_t> m_analysed;
  std::unordered_map<uint32_t, std::unordered_map<uint32_t, PackedHints>> m_snapHints;  // source, code
};

// The keys of a request, each float as the nearest 16.16 value.
void ADFGlyphPathKey(const ADFGlyphRequest& request, uint32_t key[kADFPathKeyWords]);
void ADFGlyphImageKey(const ADFGlyphRequest& request, uint32_t key[kADFImageKeyWords]);

}  // namespace text
