/*
 * Draws a glyph by trying two caches in turn, finished images first and prepared paths second, and
 * fills the ones that missed as the work completes. Requests are reduced to integer key words, and
 * a missed lookup hands back a slot which the later insert needs. A missing path is built from the
 * host's outline after its snap hints are filled in, with the source measured beforehand if
 * analysis is on. beginFrame sets the time stamp that lookups and inserts use and purges old
 * entries against it, so it belongs ahead of the frame's draws. Images are reference counted
 * between the cache and the callers.
 */
#include "text/glyphcore/ADFGlyphPipeline.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

#include "text/glyphcore/ADFFontHints.h"
#include "text/glyphcore/ADFRenderImage.h"

namespace text {
namespace {

// The nearest 16.16 word of a float (values beyond 16.16 wrap like words).
uint32_t nearestFixed(float value) {
  const double scaled = std::nearbyint(double(value) * 65536.0);
  // Written as a negated test so that NaN also gives 0. The bound keeps the value inside the
  // int64_t range, outside which the conversion is undefined.
  if (!(std::fabs(scaled) < 9.2e18)) return 0;
  return uint32_t(int64_t(scaled));
}

// Ties the host's lock to a scope, so each early return in draw leaves it. Copying is disabled
// because a copy would leave the lock twice.
class PaintLock {
 public:
  explicit PaintLock(ADFGlyphPipelineHost* host) : m_host(host) { m_host->enterPaintLock(); }
  ~PaintLock() { m_host->leavePaintLock(); }
  PaintLock(const PaintLock&) = delete;
  PaintLock& operator=(const PaintLock&) = delete;

 private:
  ADFGlyphPipelineHost* m_host;
};

// The image of a placement and its box.
ADFGlyphDraw result(ADFGlyphImage* image, const ADFPlacement& placement) {
  ADFGlyphDraw d;
  d.image = image;
  d.left = int16_t(placement.column);
  d.right = int16_t(placement.column + placement.width);
  // Turns the vertical axis over: row -3 with height 12 gives top = 3 - 12 = -9 and bottom = 3.
  d.top = int16_t(-placement.row - placement.height);
  d.bottom = int16_t(d.top + placement.height);
  // This reference belongs to the caller and is balanced by ADFGlyphPipeline::release.
  ++image->refCount;
  return d;
}

}  // namespace

// No size or position enters the key, because the prepared path is normalised and serves them all.
void ADFGlyphPathKey(const ADFGlyphRequest& r, uint32_t key[kADFPathKeyWords]) {
  key[0] = r.source;
  key[1] = r.glyphIndex;
  key[2] = nearestFixed(r.strokeAdjustment);
}

void ADFGlyphImageKey(const ADFGlyphRequest& r, uint32_t key[kADFImageKeyWords]) {
  const ADFGlyphRenderParams& p = r.params;
  key[0] = r.source;
  key[1] = r.glyphIndex;
  // Keeps the fraction of the pen position alone, so one image serves every whole-pixel shift:
  // 10.25 and 37.25 both give 0x4000, and so does -0.75 through two's complement.
  key[2] = (nearestFixed(p.originX) & 0xFFFF) << 16 | (nearestFixed(p.originY) & 0xFFFF);
  key[3] = nearestFixed(p.pointSize);
  key[4] = nearestFixed(p.scaleX);
  key[5] = nearestFixed(p.scaleY);
  key[6] = (uint32_t(p.renderType) & 0xFF) << 8 | (uint32_t(p.gridMode) & 0xFF);
  key[7] = nearestFixed(p.insideCutoff);
  key[8] = nearestFixed(p.outsideCutoff);
  // The movie version has to take part because draw derives `centre` from it. The angle is not in
  // the key, which is why draw uses the image cache for upright glyphs only.
  key[9] = uint32_t(r.codeVersion) << 16 | r.movieVersion;
}

ADFGlyphPipeline::ADFGlyphPipeline(ADFGlyphPipelineHost* host)
    : m_host(host), m_core(ADFCoreCreate(nullptr)), m_paintThread(std::this_thread::get_id()) {}

ADFGlyphPipeline::~ADFGlyphPipeline() {
  // The caches go before the core, since destroying them still takes it as an argument.
  ADFCacheDestroy(m_core, m_imageCache);
  ADFCacheDestroy(m_core, m_pathCache);
  ADFCoreDestroy(m_core);
}

// False only without a core. A cache that could not be created stays null and is tried again on
// the next draw.
bool ADFGlyphPipeline::ensureCaches() {
  if (!m_core) return false;
  if (!m_pathCache) {
    const ADFCacheParams p{kADFPathCacheBytes, kADFCacheEntryBudget, kADFCachePaths, kADFCacheLog2Buckets,
                           kADFPathKeyWords};
    m_pathCache = ADFCacheCreate(m_core, &p);
  }
  if (!m_imageCache) {
    const ADFCacheParams p{kADFImageCacheBytes, kADFCacheEntryBudget, kADFCacheImages, kADFCacheLog2Buckets,
                           kADFImageKeyWords};
    m_imageCache = ADFCacheCreate(m_core, &p);
  }
  return true;
}

ADFGlyphDraw ADFGlyphPipeline::draw(const ADFGlyphRequest& request) {
  assert(std::this_thread::get_id() == m_paintThread && "glyphs are painted on the main thread");
  // Declared ahead of `owned`, so it is destroyed after it: a path freed on return is still freed
  // under the lock.
  const PaintLock lock(m_host);
  if (!ensureCaches()) return {};
  const ADFGlyphRenderParams& params = request.params;
  const bool upright = params.angle == 0.0f;
  const bool centre = request.movieVersion > 8;

  // Filled only for an upright glyph with an image cache. The insert at the end tests the same
  // condition, so the words are never read unset.
  uint32_t imageKey[kADFImageKeyWords];
  void* imageSlot = nullptr;
  if (upright && m_imageCache) {
    ADFGlyphImageKey(request, imageKey);
    uint32_t found = 0;
    void* hit = ADFCacheLookup(m_core, m_imageCache, imageKey, true, &found, m_stamp);
    if (found) {
      auto* image = static_cast<ADFGlyphImage*>(hit);
      ADFGlyphMetrics metrics;
      std::memcpy(&metrics, image->extra, sizeof metrics);
      ADFPlacement placement{};
      ADFScaleInfo scale{};
      // The key ignores whole-pixel position, so the placement is worked out anew from the stored
      // metrics and the current pen, while the size comes from the cached image.
      ADFPlaceCachedGlyph(m_core, &params, &metrics, &placement, &scale, centre);
      placement.width = image->width, placement.height = image->height;
      return result(image, placement);
    }
    // On a miss the returned pointer is no image but the place for the insert after rendering.
    imageSlot = hit;
  }

  // The path: cached, or built and owned for this draw.
  struct PathFree {
    ADFCore* core;
    void operator()(ADFGlyphPath* p) const { ADFGlyphPathFree(core, p); }
  };
  std::unique_ptr<ADFGlyphPath, PathFree> owned(nullptr, PathFree{m_core});
  uint32_t pathKey[kADFPathKeyWords];
  ADFGlyphPathKey(request, pathKey);
  uint32_t found = 0;
  void* pathHit = ADFCacheLookup(m_core, m_pathCache, pathKey, true, &found, m_stamp);
  const ADFGlyphPath* path = found ? static_cast<const ADFGlyphPath*>(pathHit) : nullptr;
  if (!path) {
    ADFOutline outline{};
    // An outline of fewer than two elements, such as a lone move, has nothing to draw, so it ends
    // here before any path is built or cached.
    if (!m_host->glyphOutline(request, &outline) || outline.elementCount < 2) return {};
    // Must precede copySnapHints, which reads the table that the analysis fills.
    if (m_analysis && !m_analysed.count(request.source)) analyseSource(request.source);
    copySnapHints(request.source, &outline);
    owned.reset(ADFGlyphPathCreate(m_core, &outline));
    if (!owned) return {};
    path = owned.get();
    // On success the cache owns the record and `path` still points to it. For an unshared glyph or
    // a refused insert, `owned` keeps it and frees it when draw returns.
    if (!request.unshared && m_pathCache &&
        ADFCacheInsert(m_core, m_pathCache, pathHit, pathKey, owned.get(), m_stamp) == 0)
      owned.release();  // the cache holds it now
  }

  ADFRenderAttributes attributes{};
  ADFPlacement placement{};
  ADFScaleInfo scale{};
  ADFGlyphMetrics metrics{};
  ADFSetupGlyphRender(m_core, path, &params, &attributes, &placement, &scale, &metrics, centre);
  // Checked before the image is allocated; a glyph wider or higher than 1023 draws nothing, though
  // its path may already be cached.
  if (placement.width > kADFMaxImageSide || placement.height > kADFMaxImageSide) return {};
  ADFGlyphImage* image =
      ADFImageCreate(m_core, params.renderType ? 1 : 0, placement.width, placement.height, kADFMetricsWords);
  if (!image) return {};
  ADFRenderGlyphImage(m_core, path, &attributes, image);
  std::memcpy(image->extra, &metrics, sizeof metrics);
  // A successful insert adds the cache's own reference beside the one `result` adds for the
  // caller, so the caller's release does not free a cached image. After a refused insert the
  // caller's is the only one added.
  if (upright && m_imageCache &&
      ADFCacheInsert(m_core, m_imageCache, imageSlot, imageKey, image, m_stamp) == 0)
    ++image->refCount;
  return result(image, placement);
}

void ADFGlyphPipeline::analyseSource(uint32_t source) {
  // Marked before measuring, so a source whose hints record cannot be created is not tried again
  // at every path miss.
  m_analysed.insert(source);
  struct Context {
    ADFGlyphPipelineHost* host;
    uint32_t source;
  } context{m_host, source};
  // Captures nothing, so it converts to the plain function pointer ADFGetOutline; host and source
  // travel through the context pointer instead.
  auto get = [](void*, void* c, uint32_t code) {
    auto* ctx = static_cast<Context*>(c);
    return ctx->host->codeOutline(ctx->source, code);
  };
  struct HintsFree {
    ADFCore* core;
    void operator()(ADFFontHints* h) const { ADFDestroyFontHints(core, h); }
  };
  const std::unique_ptr<ADFFontHints, HintsFree> hints(ADFCreateFontHints(m_core, &context, get, nullptr),
                                                       HintsFree{m_core});
  if (!hints) return;
  std::vector<uint32_t> codes;
  m_host->sourceCodes(source, &codes);
  auto& table = m_snapHints[source];
  for (uint32_t code : codes) {
    const ADFOutline* found = m_host->codeOutline(source, code);
    if (!found || found->elementCount <= 1) continue;
    // The copy is shallow: its elements still belong to the host and last until the next
    // codeOutline call, so the hints are computed within this pass.
    ADFOutline outline = *found;  // the host's outline stays as it was
    ADFComputeSnapHints(m_core, hints.get(), &outline);
    PackedHints packed;
    std::memcpy(packed.data(), outline.packedHints, packed.size());
    // Bytes 8 to 11 are the flags. A glyph without any is not stored, as copySnapHints gives zeros
    // for a missing entry anyway.
    if (packed[8] | packed[9] | packed[10] | packed[11]) table[code] = packed;
  }
}

void ADFGlyphPipeline::copySnapHints(uint32_t source, ADFOutline* outline) const {
  // Clears whatever the host left in these bytes, so with the analysis off, or for an unknown
  // source or code, the path is built without hints.
  std::memset(outline->packedHints, 0, sizeof outline->packedHints);
  const auto font = m_snapHints.find(source);
  if (font == m_snapHints.end()) return;
  const auto glyph = font->second.find(outline->charCode);
  if (glyph != font->second.end())
    std::memcpy(outline->packedHints, glyph->second.data(), glyph->second.size());
}

void ADFGlyphPipeline::beginFrame() {
  const uint32_t now = m_host->clockMilliseconds();
  m_stamp = now;
  // Avoids unsigned wrap while the clock is below 30000: at 20000 the limit is 0, at 45000 it is
  // 15000.
  const uint32_t before = now > kADFCacheMaxAgeMs ? now - kADFCacheMaxAgeMs : 0;
  if (m_pathCache) ADFCachePurge(m_core, m_pathCache, before);
  if (m_imageCache) ADFCachePurge(m_core, m_imageCache, before);
}

void ADFGlyphPipeline::release(ADFGlyphImage* image) {
  // Accepts the null image of a draw that produced nothing, so callers can release each result
  // without a test.
  if (!image) return;
  if (image->refCount > 0) --image->refCount;
  if (image->refCount == 0) ADFImageFree(m_core, image);
}

}  // namespace text
