// The scanline paint loop and its coverage runs: rows are swept top to
// bottom, the active edges left to right, toggling the colours they bound;
// each stretch of constant colours is painted at once (factor 1, aligned
// bands) or recorded in the pixel row's coverage runs, which the row flush
// resolves into interior spans and accumulated edge pixels.
//
// Invariants: between passes the active colour list is empty and every
// colour's `inside` is 0; the run list covers the clip's x range while a
// pixel row is recorded and is empty otherwise.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include <optional>

#include "base/Check.h"
#include "render/raster/DensityFill.h"
#include "render/raster/RasterContext.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/StackTrace.h"

namespace render {
namespace {

// Clip chains end with this value in place of a colour.
RColor* const kClipChainEnd = reinterpret_cast<RColor*>(uintptr_t(1));

// Nothing below an opaque colour can show.
bool isOpaque(const RColor* c) {
  return c->blend == kBlendOpaque && !c->clipColor && !c->layerRecord && c->fillType != kFillClip;
}

bool anyOpaque(const RColor* from, const RColor* to) {
  for (; from != to; from = from->activeNext)
    if (isOpaque(from)) return true;
  return false;
}

// A clipped colour shows only where every clip colour of its chain is inside.
bool clipOpen(const RColor* c) {
  for (const RColor* clip = c->clipColor; clip && clip != kClipChainEnd; clip = clip->clipColor)
    if (clip->inside == 0) return false;
  return true;
}

// v = c + v * (256 - alpha of c) / 256, lane by lane.
[[gnu::always_inline]] inline RunPixel over(const RunPixel& c, const RunPixel& v) {
  const int32_t k = 256 - c.alpha;
  auto lane = [k](int32_t top, int32_t under) { return uint16_t((top + ((under * k) >> 8)) & 0xFF); };
  return {lane(c.blue, v.blue), lane(c.green, v.green), lane(c.red, v.red), lane(c.alpha, v.alpha)};
}

[[gnu::always_inline]] inline void addScaled(uint32_t* sums, const RunPixel& p, int32_t weight) {
  sums[0] += uint32_t(p.blue * weight);
  sums[1] += uint32_t(p.green * weight);
  sums[2] += uint32_t(p.red * weight);
  sums[3] += uint32_t(p.alpha * weight);
}

}  // namespace

// --- run allocator ---

RRunAllocator::~RRunAllocator() {
  for (int32_t i = 0; i < m_blockCount; ++i) delete[] m_blocks[i];
  delete[] m_blocks;
}

RRun* RRunAllocator::allocFromNextBlock() {
  if (m_blockIndex < m_blockCount) {
    // The current block is full: the next one, kept or new.
    if (m_blockIndex + 1 < m_blockCount) {
      ++m_blockIndex;
      m_used = 1;
      return &m_blocks[m_blockIndex][0];
    }
  }
  if (m_blockCount >= m_maxBlocks) return nullptr;
  if (m_blockCount == m_arrayCapacity) {
    const int32_t capacity = m_arrayCapacity ? m_arrayCapacity * 2 : 8;
    auto** grown = new (std::nothrow) RRun*[capacity];
    if (!grown) return nullptr;
    std::copy_n(m_blocks, m_blockCount, grown);
    delete[] m_blocks;
    m_blocks = grown;
    m_arrayCapacity = capacity;
  }
  RRun* block = new (std::nothrow) RRun[m_blockCapacity];
  if (!block) return nullptr;
  m_blocks[m_blockCount] = block;
  m_blockIndex = m_blockCount++;
  m_used = 1;
  return &block[0];
}

void RRunAllocator::trim() {
  for (int32_t i = 1; i < m_blockCount; ++i) delete[] m_blocks[i];
  m_blockCount = std::min(m_blockCount, 1);
  reset();
}

// --- colour list ---

void RasterContext::clearActiveColors() {
  for (RColor* c = m_activeColors; c;) {
    RColor* next = c->activeNext;
    c->activeNext = c->activePrev = nullptr;
    c->inside = 0;
    c = next;
  }
  m_activeColors = m_colorList2 = nullptr;
}

void RasterContext::insertColor(RColor* c, int32_t x) {
  const uint32_t order = uint32_t(c->paintOrder);
  RColor* tail = m_colorList2;
  RColor* before = nullptr;  // c goes in front of this colour; null: at the tail
  bool covered;
  if (tail && order <= uint32_t(tail->paintOrder)) {
    covered = anyOpaque(m_activeColors, nullptr);
  } else {
    RColor* at = m_activeColors;
    while (at && uint32_t(at->paintOrder) > order && !isOpaque(at)) at = at->activeNext;
    covered = at && uint32_t(at->paintOrder) > order;  // stopped at an opaque colour above
    if (covered) {
      // The hint (last time's upper neighbour, still listed and above) skips the walk.
      RColor* hint = c->insertHint;
      if (hint && (hint->activeNext || hint->activePrev || hint == m_activeColors) &&
          uint32_t(hint->paintOrder) > order)
        at = hint->activeNext;
      while (at && uint32_t(at->paintOrder) > order) at = at->activeNext;
    }
    before = at;
  }
  if (!covered) paintRun(x);
  RColor* after = before ? before->activePrev : m_colorList2;
  c->activePrev = after;
  c->activeNext = before;
  (after ? after->activeNext : m_activeColors) = c;
  (before ? before->activePrev : m_colorList2) = c;
  c->insertHint = after;
}

[[gnu::always_inline]] inline void RasterContext::removeColor(RColor* c, int32_t x) {
  if (!anyOpaque(m_activeColors, c)) paintRun(x);
  (c->activePrev ? c->activePrev->activeNext : m_activeColors) = c->activeNext;
  (c->activeNext ? c->activeNext->activePrev : m_colorList2) = c->activePrev;
  c->activeNext = c->activePrev = nullptr;
}

// Inlined into the two passes that call it: it runs once per active edge and sub-scanline.
[[gnu::always_inline]] inline void RasterContext::applyEdgeColors(RActiveEdge* e) {
  const int32_t x = e->x;
  auto toggle = [&](RColor* c) {
    if (!c) return;
    if (c->inside == 0) {
      insertColor(c, x);
      c->inside = 1;
    } else {
      removeColor(c, x);
      c->inside = 0;
    }
  };
  if (e->rule == 0) {
    toggle(e->color1);
    toggle(e->color2);
  } else if (e->rule == 1) {
    toggle(e->color1);
  } else {
    RColor* c = e->color1;
    if (c->inside == 0) {
      insertColor(c, x);
      c->inside = int8_t(c->inside + e->direction);
    } else {
      const int8_t count = int8_t(c->inside + e->direction);
      if (count == 0) removeColor(c, x);
      c->inside = count;
    }
  }
}

void RasterContext::retireEdge(RActiveEdge* e) {
  (e->previous ? e->previous->next : m_activeEdges) = e->next;
  if (e->next) e->next->previous = e->previous;
  --m_edgeClassCounts[e->edgeClass];
}

// --- the loop ---

void RasterContext::paint(int32_t firstRow, int32_t topRow, int32_t bottomRow) {
  // Samples taken while painting are attributed to the "[render]" pseudo-frame.
  std::optional<velmora::CallStackEntry> renderFrame;
  if (velmora::AvmCore* core = m_player ? m_player->avmCore() : nullptr)
    if (velmora::Sampler* sampler = core->sampler())
      renderFrame.emplace(core, sampler->lookupFakeFrameName("[render]"));
  const int32_t factor = m_antialiasFactor, mask = factor - 1;
  for (m_currentRow = firstRow; m_currentRow < topRow; ++m_currentRow) addActiveEdges(topRow);
  m_currentRow = topRow;
  if (factor == 1) {
    for (; m_currentRow < bottomRow; ++m_currentRow) {
      addActiveEdges(m_currentRow);
      sortActiveEdges();
      paintSubScanline();
    }
  } else {
    while (m_currentRow < bottomRow) {
      addActiveEdges(m_currentRow);
      if (m_edgeClassCounts[2] == 0) {
        const int32_t limit = std::min(nextEdgeRow(m_currentRow), bottomRow) & ~mask;
        if (limit > m_currentRow) {
          paintAlignedPixelRows(limit);
          continue;
        }
      }
      for (int32_t i = 1; i < factor; ++i) {
        sortActiveEdges();
        paintSubScanline();
        ++m_currentRow;
        addActiveEdges(m_currentRow);
      }
      sortActiveEdges();
      paintSubScanline();
      flushCoverageRow();
      ++m_currentRow;
      m_runAllocator->reset();
    }
  }
  m_activeEdges = nullptr;
}

// Rows [currentRow, limit) whose edges are all vertical and pixel-aligned:
// painted once per pixel row, or skipped in one step without paint edges.
void RasterContext::paintAlignedPixelRows(int32_t limit) {
  const int32_t factor = m_antialiasFactor;
  sortActiveEdges();
  m_fastRowShift = factor >> 1;
  m_antialiasFactor = 1;
  if (m_edgeClassCounts[1] > 0) {
    for (; m_currentRow < limit; m_currentRow += factor) paintAlignedBand(true, m_currentRow + factor);
  } else {
    paintAlignedBand(false, limit);
    if (m_gpu && m_bits) {
      const int32_t start = m_gpu->lockedXStart(), end = m_gpu->lockedXEnd();
      for (int32_t row = m_currentRow; row < limit && end > start; row += factor) {
        beginRow(row >> m_fastRowShift);
        std::memset(m_rowPointer + ptrdiff_t(start) * 4, 0, size_t(end - start) * 4);
      }
    }
    m_currentRow = limit;
  }
  m_fastRowShift = 0;
  m_antialiasFactor = factor;
}

void RasterContext::paintSubScanline() {
  if (m_antialiasFactor == 1) {
    beginRow(m_currentRow);
  } else {
    if (!m_runList) {
      // A failed allocation records nothing on this sub-scanline; the edges still step.
      if (RRun* run = m_runAllocator->alloc()) {
        std::memset(static_cast<void*>(run), 0, offsetof(RRun, layers));
        run->x0 = m_deviceClip.xmin;
        run->x1 = m_deviceClip.xmax;
        m_runList = run;
      } else {
        ++m_droppedCoverage;
      }
    }
    m_runCursor = m_runList;
  }
  clearActiveColors();
  const int32_t next = m_currentRow + 1;
  for (RActiveEdge* e = m_activeEdges; e;) {
    RActiveEdge* following = e->next;
    applyEdgeColors(e);
    if (next < e->lastRow) e->step(m_currentRow);
    else retireEdge(e);
    e = following;
  }
  clearActiveColors();
}

void RasterContext::paintAlignedBand(bool paintRows, int32_t limitRow) {
  beginRow(m_currentRow >> m_fastRowShift);
  clearActiveColors();
  for (RActiveEdge* e = m_activeEdges; e;) {
    RActiveEdge* following = e->next;
    if (paintRows) applyEdgeColors(e);
    if (e->lastRow <= limitRow) retireEdge(e);
    e = following;
  }
  clearActiveColors();
}

// --- runs ---

namespace {

// The colours visible at the current position, topmost first, down to the
// first opaque one; past the limit each further colour replaces the last.
[[gnu::always_inline]] inline int32_t collectVisible(RColor* head, RColor** stack, int32_t limit) {
  int32_t k = 0;
  for (RColor* c = head; c; c = c->activeNext) {
    if (c->fillType == kFillClip || (c->clipColor && !clipOpen(c))) continue;
    if (k == limit) --k;
    stack[k++] = c;
    if (c->blend == kBlendOpaque) break;
  }
  return k;
}

// The visible stack of the current position and what recording it sets in
// a run; for solid colours without layers also their composited value
// (solid colours keep their pixel through a paint, so it is the same
// wherever the stack is recorded).
[[gnu::always_inline]] inline void resolveVisible(RColor* head, int32_t limit, VisibleStack* visible) {
  const int32_t k = collectVisible(head, visible->colours, limit);
  uint8_t complex = 0, transparent = 0, background = 0, layered = 0;
  for (int32_t i = 0; i < k; ++i) {
    const RColor* c = visible->colours[i];
    if (c->fillType != kFillSolid) complex = 1;
    if (c->layerRecord) layered = 1;
    if (c->blend != kBlendOpaque) {
      transparent = 1;
      if (c->fillType == kFillCoverageClipped || c->layerRecord) background = complex = 1;
    }
  }
  RunPixel value{0, 0, 0, 0};
  if (!complex && !layered && k > 0) {
    // The deepest colour over transparent black is its own lanes.
    const RunPixel& deepest = visible->colours[k - 1]->pixel;
    value = {uint16_t(deepest.blue & 0xFF), uint16_t(deepest.green & 0xFF), uint16_t(deepest.red & 0xFF),
             uint16_t(deepest.alpha & 0xFF)};
    for (int32_t i = k - 2; i >= 0; --i) value = over(visible->colours[i]->pixel, value);
  }
  visible->value = value;
  visible->count = k;
  visible->complex = complex;
  visible->hasTransparency = transparent;
  visible->needsBackground = background;
  visible->layered = layered;
}

// Records a resolved stack of at least one colour as the run's next sub-scanline.
[[gnu::always_inline]] inline void recordVisible(RRun* r, const VisibleStack& visible) {
  const int32_t n = r->count, k = visible.count;
  PLUMO_DCHECK(n < 4 && k > 0);
  if (n >= 4) return;
  RColor** layers = r->layers[n];
  if (k == 1) {
    RColor* c = visible.colours[0];
    layers[0] = c;
    if (n > 0 && !r->differs) r->differs = r->layerCount[0] != 1 || r->layers[0][0] != c;
  } else {
    std::copy_n(visible.colours, k, layers);
    if (n > 0 && !r->differs) {
      bool differs = r->layerCount[0] != k;
      for (int32_t i = 0; i < k && !differs; ++i) differs = r->layers[0][i] != layers[i];
      r->differs = differs;
    }
  }
  r->stackValues[n] = visible.value;
  r->complex |= visible.complex;
  r->hasTransparency |= visible.hasTransparency;
  r->needsBackground |= visible.needsBackground;
  r->layered |= visible.layered;
  r->layerCount[n] = uint8_t(k);
  r->count = n + 1;
}

}  // namespace

int32_t RasterContext::visibleStack(RColor** stack, int32_t limit) const {
  return collectVisible(m_activeColors, stack, limit);
}

void RasterContext::paintRun(int32_t x) {
  const int32_t old = m_lastRunX;
  m_lastRunX = x;
  if (!m_activeColors) return;
  RColor* stack[255];
  if (m_antialiasFactor == 1) {
    const int32_t shift = m_fastRowShift;
    const int32_t limit = shift ? m_wholeRowColorLimit : 255;
    const int32_t x0 = std::max(m_pixelClip.xmin, old >> shift), x1 = std::min(m_pixelClip.xmax, x >> shift);
    if (x0 >= x1) return;
    const int32_t count = visibleStack(stack, limit);
    if (count == 0) return;
    if (count == 1 && stack[0]->blend == kBlendOpaque) stack[0]->spanProcedure(stack[0], x0, x1, 1);
    else compositeColorStack(x0, x1, stack, count);
    return;
  }
  RRun* run = m_runCursor;
  if (!run || x <= run->x0) return;
  while (run && run->x1 <= old) run = run->next;
  if (!run) {
    m_runCursor = nullptr;
    return;
  }
  if (run->x0 < old) {
    run = splitRun(run, old);
    if (!run) return;
  }
  if (run->x0 >= x) {
    // An empty stretch: the cut at old is all it leaves.
    m_runCursor = run;
    return;
  }
  // The active colours stay as they are for the whole stretch: their visible
  // stack is resolved once and copied into each run it covers.
  VisibleStack visible;
  if (!m_plainRunPath) resolveVisible(m_activeColors, m_wholeRowColorLimit, &visible);
  // A stretch where nothing is visible records nothing (but still cuts its runs).
  auto record = [&](RRun* r) {
    if (m_plainRunPath) recordStackPlain(r);
    else if (visible.count > 0) recordVisible(r, visible);
  };
  while (run && run->x1 <= x) {
    record(run);
    run = run->next;
  }
  m_runCursor = run;
  if (run && run->x0 < x) {
    RRun* right = splitRun(run, x);
    record(run);
    m_runCursor = right;
  }
}

// Cuts run at x and returns the right part (a copy of what the run recorded),
// or null with the cursor cleared when no record can be had.
RRun* RasterContext::splitRun(RRun* run, int32_t x) {
  RRun* right = m_runAllocator->alloc();
  if (!right) {
    ++m_droppedCoverage;
    m_runCursor = nullptr;
    return nullptr;
  }
  std::memcpy(static_cast<void*>(right), run, offsetof(RRun, layers));
  // Most runs hold one colour per sub-scanline: that one is copied without a library call.
  for (int32_t n = 0; n < run->count; ++n) {
    if (run->layerCount[n] == 1) right->layers[n][0] = run->layers[n][0];
    else std::copy_n(run->layers[n], run->layerCount[n], right->layers[n]);
  }
  right->x0 = x;
  run->x1 = x;
  run->next = right;
  return right;
}

void RasterContext::recordStackPlain(RRun* r) {
  const int32_t n = r->count;
  PLUMO_DCHECK(n < 4);
  if (n >= 4) return;
  RColor** layers = r->layers[n];
  const int32_t k = visibleStack(layers, m_wholeRowColorLimit);
  if (k == 0) return;
  for (int32_t i = 0; i < k; ++i) {
    RColor* c = layers[i];
    if (n > 0 && (i >= r->layerCount[0] || r->layers[0][i] != c)) r->differs = 1;
    if (c->fillType != kFillSolid) r->complex = 1;
    if (c->layerRecord) r->layered = 1;
    if (c->blend != kBlendOpaque) {
      r->hasTransparency = 1;
      if (c->fillType == kFillCoverageClipped || c->layerRecord) r->needsBackground = r->complex = 1;
    }
  }
  r->layerCount[n] = uint8_t(k);
  r->count = n + 1;
  if (r->layerCount[0] != k) r->differs = 1;
}

// --- the row flush ---

namespace {

// The colour of c at pixel x of the row, fetched once per pixel.
const RunPixel& fetchAt(RColor* c, int32_t x, int32_t row) {
  if (c->fillType == kFillSolid) return c->pixel;
  const uint32_t key = uint32_t(x & 0xFFFF) | uint32_t(row) << 16;
  if (c->fetchKey != key) {
    c->fetchKey = key;
    fetchColorPixel(c, x);
  }
  return c->pixel;
}

// C(px) of a run whose colours are all solid and without layers, the same
// at every px: what runColor computes, from the stacks composited as they
// were recorded.
RunPixel uniformRunColor(const RRun& r) {
  uint32_t sums[4] = {0, 0, 0, 0};
  const int32_t last = r.count - 1;
  const int32_t first = r.differs ? 0 : last, weight = r.differs ? 1 : r.count;
  for (int32_t n = first; n <= last; ++n) {
    RunPixel v = r.stackValues[n];
    if (!r.hasTransparency) {
      v = r.layers[n][0]->pixel;
      v.alpha = 0xFF;  // the single layer covers fully
    }
    addScaled(sums, v, weight);
  }
  return {uint16_t(sums[0]), uint16_t(sums[1]), uint16_t(sums[2]), uint16_t(sums[3])};
}

}  // namespace

// C(px): the run's colour at px summed over its recorded sub-scanlines.
RunPixel RasterContext::runColor(const RRun& r, int32_t px, int32_t row) {
  uint32_t sums[4] = {0, 0, 0, 0};
  const int32_t last = r.count - 1;
  const int32_t first = r.differs ? 0 : last, weight = r.differs ? 1 : r.count;
  for (int32_t n = first; n <= last; ++n) {
    RColor* const* layers = r.layers[n];
    const int32_t count = r.layerCount[n];
    RunPixel v{0, 0, 0, 0};
    if (!r.hasTransparency) {
      v = fetchAt(layers[0], px, row);
      v.alpha = 0xFF;  // the single layer covers fully
    } else {
      if (r.needsBackground) m_spans.read(this, px, px + 1, &v);
      for (int32_t i = count - 1; i >= 0; --i) {
        RColor* c = layers[i];
        if (c->layerRecord) {
          // The layer compositor evaluates each colour at px: fetch them for this row first.
          for (int32_t j = 0; j <= i; ++j) fetchAt(layers[j], px, row);
          i = compositeLayersPixel(this, layers, i + 1, px, &v, 0);
          continue;
        }
        // Subpixel text takes the value below and computes the new one itself.
        if (c->fillType == kFillCoverageClipped) v = densityCompositePixel(c, px, v);
        else v = over(fetchAt(c, px, row), v);
      }
    }
    addScaled(sums, v, weight);
  }
  return {uint16_t(sums[0]), uint16_t(sums[1]), uint16_t(sums[2]), uint16_t(sums[3])};
}

void RasterContext::addCoverage(EdgePixelAccumulator* acc, const RunPixel& colour, int32_t px,
                                int32_t weight) {
  if (acc->x != px) {
    flushEdgePixel(acc);
    acc->x = px;
  }
  addScaled(acc->sums, colour, weight);
  PLUMO_DCHECK(acc->sums[0] <= 0xFFFF && acc->sums[3] <= 0xFFFF);
}

void RasterContext::flushCoverageRow() {
  const int32_t factor = m_antialiasFactor, s = factor == 4 ? 2 : 1, mask = factor - 1;
  const int32_t row = m_currentRow >> s, valueShift = factor >> 1;
  beginRow(row);
  EdgePixelAccumulator acc{this, {0, 0, 0, 0}, -32000};
  RRun* runs = m_runList;
  m_runList = m_runCursor = nullptr;
  alignas(16) RunPixel block[kMaxRun];
  for (RRun* r = runs; r; r = r->next) {
    if (r->count == 0) continue;
    // Solid colours without blend layers give the run one colour at every
    // pixel: it is resolved once for the run's edge pixels and interior.
    const bool uniform = !r->complex && !r->layered && !m_plainRunPath;
    const RunPixel uniformColour = uniform ? uniformRunColor(*r) : RunPixel{0, 0, 0, 0};
    auto colourAt = [&](int32_t px) { return uniform ? uniformColour : runColor(*r, px, row); };
    int32_t px0 = r->x0 >> s, px1 = r->x1 >> s;
    const int32_t f0 = r->x0 & mask, f1 = r->x1 & mask;
    if (px0 == px1) {
      addCoverage(&acc, colourAt(px0), px0, f1 - f0);
      continue;
    }
    if (f0 != 0) {
      addCoverage(&acc, colourAt(px0), px0, factor - f0);
      ++px0;
    }
    if (px0 < px1) {
      if (!r->differs && r->count == factor) {
        if (!r->hasTransparency) r->layers[0][0]->spanProcedure(r->layers[0][0], px0, px1, 1);
        else compositeColorStack(px0, px1, r->layers[0], r->layerCount[0]);
      } else if (uniform && m_ownPixels32) {
        const RunPixel c = uniformColour,
                       v = {uint16_t((c.blue >> valueShift) & 0xFF), uint16_t((c.green >> valueShift) & 0xFF),
                            uint16_t((c.red >> valueShift) & 0xFF), uint16_t((c.alpha >> valueShift) & 0xFF)};
        if (r->count == factor && !r->hasTransparency) m_spans.solid(this, px0, px1, packRunPixel(v), 1);
        else compositeUniformRun(px0, px1, v);
      } else {
        const bool opaque = r->count == factor && !r->hasTransparency;
        for (int32_t x = px0; x < px1; x += kMaxRun) {
          const int32_t end = std::min(px1, x + kMaxRun);
          for (int32_t px = x; px < end; ++px) {
            if (r->complex || px == x) {
              const RunPixel c = colourAt(px);
              block[px - x] = {
                  uint16_t((c.blue >> valueShift) & 0xFF), uint16_t((c.green >> valueShift) & 0xFF),
                  uint16_t((c.red >> valueShift) & 0xFF), uint16_t((c.alpha >> valueShift) & 0xFF)};
            } else {
              block[px - x] = block[0];
            }
          }
          if (opaque) m_spans.write(this, x, end, block, 1);
          else compositeRun(x, end, block);
        }
      }
    }
    if (f1 != 0) addCoverage(&acc, colourAt(px1), px1, f1);
  }
  flushEdgePixel(&acc);
}

}  // namespace render
