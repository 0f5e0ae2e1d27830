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

// --- run allocator and stack store ---

namespace {

// Replaces array, of which count items are used, by one of capacity items
// holding them; false (and array kept) when none can be had.
template <typename T>
bool regrow(T*& array, int32_t count, int32_t capacity) {
  T* grown = new (std::nothrow) T[capacity];
  if (!grown) return false;
  std::copy_n(array, count, grown);
  delete[] array;
  array = grown;
  return true;
}

}  // namespace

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
    if (!regrow(m_blocks, m_blockCount, capacity)) return nullptr;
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

RStackStore::~RStackStore() {
  delete[] m_stacks;
  delete[] m_colours;
}

RColor** RStackStore::grow(int32_t limit) {
  if (m_stackCount >= m_stackCapacity) {
    const int32_t capacity = std::max(256, m_stackCapacity * 2);
    if (!regrow(m_stacks, m_stackCount, capacity)) return nullptr;
    m_stackCapacity = capacity;
  }
  if (m_colourCount + limit > m_colourCapacity) {
    const int32_t capacity = std::max({1024, m_colourCapacity * 2, m_colourCount + limit});
    if (!regrow(m_colours, m_colourCount, capacity)) return nullptr;
    m_colourCapacity = capacity;
  }
  return m_colours + m_colourCount;
}

bool RStackStore::sameColours(uint32_t a, uint32_t b) const {
  const RStack &s = m_stacks[a], &t = m_stacks[b];
  if (s.count != t.count) return false;
  // Most stacks hold one colour: compared without a library call.
  for (int32_t i = 0; i < s.count; ++i)
    if (m_colours[s.first + i] != m_colours[t.first + i]) return false;
  return true;
}

// --- colour list ---

// Whether a stretch ending at x lies wholly left of the pixels a factor-1
// stretch may paint: then the stretch need not be painted or its covering
// known, as every later stretch starts at those pixels whatever it began.
[[gnu::always_inline]] inline bool RasterContext::leftOfPaint(int32_t x) const {
  return m_antialiasFactor == 1 && (x >> m_fastRowShift) <= m_paintX0;
}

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
  if (!m_activeColors) {
    // Into an empty list: the stretch before it had nothing to paint.
    m_lastRunX = x;
    c->activePrev = c->activeNext = c->insertHint = nullptr;
    m_activeColors = m_colorList2 = c;
    return;
  }
  const uint32_t order = uint32_t(c->paintOrder);
  RColor* tail = m_colorList2;
  RColor* before = nullptr;  // c goes in front of this colour; null: at the tail
  bool covered;
  if (tail && order <= uint32_t(tail->paintOrder)) {
    covered = leftOfPaint(x) || anyOpaque(m_activeColors, nullptr);
  } else {
    RColor* at = m_activeColors;
    while (at && uint32_t(at->paintOrder) > order && !isOpaque(at)) at = at->activeNext;
    covered = at && uint32_t(at->paintOrder) > order;  // stopped at an opaque colour above
    if (covered) {
      // The hint (last time's upper neighbour, still listed and above) skips
      // the walk.
      RColor* hint = c->insertHint;
      if (hint && (hint->activeNext || hint->activePrev || hint == m_activeColors) &&
          uint32_t(hint->paintOrder) > order)
        at = hint->activeNext;
      while (at && uint32_t(at->paintOrder) > order) at = at->activeNext;
    }
    before = at;
  }
  if (!covered && !leftOfPaint(x)) paintRun(x);
  RColor* after = before ? before->activePrev : m_colorList2;
  c->activePrev = after;
  c->activeNext = before;
  (after ? after->activeNext : m_activeColors) = c;
  (before ? before->activePrev : m_colorList2) = c;
  c->insertHint = after;
}

[[gnu::always_inline]] inline void RasterContext::removeColor(RColor* c, int32_t x) {
  if (!leftOfPaint(x) && !anyOpaque(m_activeColors, c)) paintRun(x);
  (c->activePrev ? c->activePrev->activeNext : m_activeColors) = c->activeNext;
  (c->activeNext ? c->activeNext->activePrev : m_colorList2) = c->activePrev;
  c->activeNext = c->activePrev = nullptr;
}

// Inlined into the two passes that call it: it runs once per active edge and
// sub-scanline.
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
  --m_rowKindCounts[e->rowKind];
  m_clipEdgeCount -= e->bindsClip;
  noteEdgeChange(*e, -1);
}

// --- the loop ---

void RasterContext::paint(int32_t firstRow, int32_t topRow, int32_t bottomRow) {
  // Samples taken while painting are attributed to the "[render]" pseudo-frame.
  std::optional<velmora::CallStackEntry> renderFrame;
  if (velmora::AvmCore* core = m_player ? m_player->avmCore() : nullptr)
    if (velmora::Sampler* sampler = core->sampler())
      renderFrame.emplace(core, sampler->lookupFakeFrameName("[render]"));
  const int32_t factor = m_antialiasFactor, mask = factor - 1;
  m_repeatRow = nullptr;
  m_paintX0 = m_pixelClip.xmin;
  m_paintX1 = m_pixelClip.xmax;
  for (m_currentRow = firstRow; m_currentRow < topRow; ++m_currentRow) addActiveEdges(topRow);
  m_currentRow = topRow;
  if (factor == 1) {
    while (m_currentRow < bottomRow) {
      addActiveEdges(m_currentRow);
      // Vertical edges where the destination is not read: rows that repeat are copied.
      if (m_edgeClassCounts[2] == 0 && rowsCopyable()) {
        paintAlignedPixelRows(std::min(nextEdgeRow(m_currentRow), bottomRow));
        continue;
      }
      sortActiveEdges();
      paintSubScanline();
      ++m_currentRow;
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
      m_stackStore.reset();
    }
  }
  m_activeEdges = nullptr;
  m_repeatRow = nullptr;
}

// Rows [currentRow, limit) whose edges are all vertical and pixel-aligned:
// painted once per pixel row (or, where rows repeat, copied from the row
// above while no edge ends), or skipped in one step without paint edges.
void RasterContext::paintAlignedPixelRows(int32_t limit) {
  const int32_t factor = m_antialiasFactor;
  // Edges are inserted in x order and aligned ones never move: the list
  // needs sorting only after sub-scanlines stepped it.
  if (m_edgesStepped) sortActiveEdges();
  m_fastRowShift = factor >> 1;
  m_antialiasFactor = 1;
  if (m_edgeClassCounts[1] > 0) {
    int32_t x0, x1;
    alignedRowRange(&x0, &x1);
    while (m_currentRow < limit) {
      const AlignedPass pass = paintAlignedBand(true, m_currentRow + factor);
      const int32_t firstEnd = pass.firstEnd;
      m_currentRow += factor;
      if (!pass.repeats || x0 >= x1 || firstEnd <= m_currentRow) continue;
      // Until an edge ends the next rows show the pixels of the one painted:
      // they are copied, and the row whose pass would retire the edge is the
      // last copy.
      const uint32_t* painted = reinterpret_cast<const uint32_t*>(m_rowPointer) + (x0 + m_xOrigin);
      for (; m_currentRow < limit; m_currentRow += factor) {
        beginRow(m_currentRow >> m_fastRowShift);
        copyWords(reinterpret_cast<uint32_t*>(m_rowPointer) + (x0 + m_xOrigin), painted, size_t(x1 - x0));
        if (m_currentRow + factor >= firstEnd) {
          paintAlignedBand(false, m_currentRow + factor);
          m_currentRow += factor;
          break;
        }
      }
    }
  } else {
    paintAlignedBand(false, limit);
    // On a GPU-composited canvas addressing a row clears its locked range.
    if (m_gpu && m_bits)
      for (int32_t row = m_currentRow; row < limit; row += factor) beginRow(row >> m_fastRowShift);
    m_currentRow = limit;
    m_repeatRow = nullptr;  // the rows passed over are not painted
  }
  m_fastRowShift = 0;
  m_antialiasFactor = factor;
}

void RasterContext::paintSubScanline() {
  m_repeatRow = nullptr;
  if (m_antialiasFactor == 1) {
    beginRow(m_currentRow);
  } else {
    if (!m_runList) {
      // A failed allocation records nothing on this sub-scanline; the edges
      // still step.
      if (RRun* run = m_runAllocator->alloc()) {
        *run = RRun{nullptr, m_deviceClip.xmin, m_deviceClip.xmax, 0, 0, 0, {}, 0, 0};
        m_runList = run;
      } else {
        ++m_droppedCoverage;
      }
    }
    m_runCursor = m_runList;
  }
  clearActiveColors();
  m_edgesStepped = true;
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

RasterContext::AlignedPass RasterContext::paintAlignedBand(bool paintRows, int32_t limitRow) {
  beginRow(m_currentRow >> m_fastRowShift);
  clearActiveColors();
  // A row repeats when every pixel of it is painted (the background lies
  // under the batch) by colours that are free of the row, over reads that
  // are too, into the canvas's own 32-bit words.
  AlignedPass pass{INT32_MAX, paintRows && rowsCopyable() && m_rowKindCounts[kRowBound] == 0 &&
                                  m_rowKindCounts[kRowBackground] > 0};
  // A row painted here may serve later rows as their repeat row when each
  // pixel of it shows the colours over it at that pixel: no stretch is left
  // open at its end, and no clip colour, whose toggling under an opaque
  // colour paints nothing, can change what shows above that colour.
  const bool clipFree = m_clipEdgeCount == 0;
  // Past this x (sub-pixels) the row shows what the repeat row does.
  int32_t applyUntil = INT32_MAX;
  if (paintRows) {
    if (pass.repeats && m_repeatRow && clipFree) applyUntil = copyUnchangedWords();
    m_edgeChangeCount = 0;
  }
  const bool windowed = applyUntil != INT32_MAX;
  bool applying = paintRows;
  for (RActiveEdge* e = m_activeEdges; e;) {
    RActiveEdge* following = e->next;
    if (applying) {
      applyEdgeColors(e);
      // Once a stretch has been painted up to the last change, what
      // follows is all outside the window.
      applying = m_lastRunX < applyUntil;
    }
    pass.firstEnd = std::min<int32_t>(pass.firstEnd, e->lastRow);
    if (e->lastRow <= limitRow) retireEdge(e);
    e = following;
  }
  // A windowed row ends as its repeat row did, every stretch closed.
  if (paintRows)
    m_repeatRow = pass.repeats && clipFree && (windowed || !m_activeColors)
                      ? reinterpret_cast<const uint32_t*>(m_rowPointer)
                      : nullptr;
  clearActiveColors();
  m_paintX0 = m_pixelClip.xmin;
  m_paintX1 = m_pixelClip.xmax;
  return pass;
}

void RasterContext::alignedRowRange(int32_t* x0, int32_t* x1) const {
  *x0 = std::max(m_pixelClip.xmin, m_deviceClip.xmin >> m_fastRowShift);
  *x1 = std::min(m_pixelClip.xmax, m_deviceClip.xmax >> m_fastRowShift);
}

// Whether every colour that the logged edges bound ends where it began:
// its toggles even, or its winding back to zero.
bool RasterContext::edgeChangesBalance() const {
  const int32_t n = m_edgeChangeCount;
  if (n > kMaxEdgeChanges) return false;
  struct Tally {
    const RColor* colour;
    int32_t toggles, winding;
    bool wound;
  } tallies[2 * kMaxEdgeChanges];
  int32_t count = 0;
  auto add = [&](const RColor* c, int32_t toggles, int32_t winding, bool wound) {
    if (!c) return;
    Tally* t = tallies;
    while (t != tallies + count && t->colour != c) ++t;
    if (t == tallies + count) tallies[count++] = {c, 0, 0, false};
    t->toggles += toggles;
    t->winding += winding;
    t->wound |= wound;
  };
  for (int32_t i = 0; i < n; ++i) {
    const EdgeChange& d = m_edgeChanges[i];
    if (d.rule >= 2) {
      add(d.color1, 0, d.winding, true);
      continue;
    }
    add(d.color1, 1, 0, false);
    if (d.rule == 0) add(d.color2, 1, 0, false);
  }
  // A colour bound by both kinds of edge is not followed.
  for (int32_t i = 0; i < count; ++i)
    if ((tallies[i].toggles & 1) || tallies[i].winding != 0 || (tallies[i].wound && tallies[i].toggles))
      return false;
  return true;
}

// The current aligned row, whose edges differ from the repeat row's by the
// logged changes: when those leave every colour as it was, the words left
// and right of them are copied from the repeat row and the factor-1
// stretches are held to the pixels between. Returns the x of the last
// change, past which no edge's colours need applying, or INT32_MAX when
// the whole row is to be painted.
int32_t RasterContext::copyUnchangedWords() {
  int32_t x0, x1;
  alignedRowRange(&x0, &x1);
  if (x0 >= x1 || !edgeChangesBalance()) return INT32_MAX;
  // Without changes the whole row is copied and no colour applied.
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t i = 0; i < m_edgeChangeCount; ++i) {
    lo = std::min<int32_t>(lo, m_edgeChanges[i].x);
    hi = std::max<int32_t>(hi, m_edgeChanges[i].x);
  }
  // Aligned edges sit on pixel boundaries.
  const int32_t w0 = m_edgeChangeCount ? std::clamp(lo >> m_fastRowShift, x0, x1) : x1;
  const int32_t w1 = m_edgeChangeCount ? std::clamp(hi >> m_fastRowShift, w0, x1) : x1;
  uint32_t* row = reinterpret_cast<uint32_t*>(m_rowPointer) + m_xOrigin;
  const uint32_t* from = m_repeatRow + m_xOrigin;
  if (w0 > x0) copyWords(row + x0, from + x0, size_t(w0 - x0));
  if (x1 > w1) copyWords(row + w1, from + w1, size_t(x1 - w1));
  m_paintX0 = w0;
  m_paintX1 = w1;
  return hi;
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

// What recording the colours of a stack sets in a run.
[[gnu::always_inline]] inline uint8_t stackFlags(RColor* const* colours, int32_t k) {
  uint8_t flags = 0;
  for (int32_t i = 0; i < k; ++i) {
    const RColor* c = colours[i];
    if (c->fillType != kFillSolid) flags |= kStackComplex;
    if (c->layerRecord) flags |= kStackLayered;
    if (c->blend != kBlendOpaque) {
      flags |= kStackTransparent;
      if (c->fillType == kFillCoverageClipped || c->layerRecord) flags |= kStackBackground | kStackComplex;
    }
  }
  return flags;
}

// Solid colours without layers composited over transparent black, bottom
// first (solid colours keep their pixel through a paint, so the value is
// the same wherever the stack is recorded); otherwise transparent black.
[[gnu::always_inline]] inline RunPixel stackValue(RColor* const* colours, int32_t k, uint8_t flags) {
  if ((flags & (kStackComplex | kStackLayered)) || k == 0) return {0, 0, 0, 0};
  // The deepest colour over transparent black is its own lanes.
  const RunPixel& deepest = colours[k - 1]->pixel;
  RunPixel value{uint16_t(deepest.blue & 0xFF), uint16_t(deepest.green & 0xFF), uint16_t(deepest.red & 0xFF),
                 uint16_t(deepest.alpha & 0xFF)};
  for (int32_t i = k - 2; i >= 0; --i) value = over(colours[i]->pixel, value);
  return value;
}

// The top colour of a stack covering fully, as a run of one opaque colour
// per sub-scanline counts it (solid colours only; others are fetched per pixel).
[[gnu::always_inline]] inline PackedLanes coveringForm(const RColor* top) {
  const RunPixel& v = top->pixel;
  return packLanes({uint16_t(v.blue & 0xFF), uint16_t(v.green & 0xFF), uint16_t(v.red & 0xFF), 0xFF});
}

}  // namespace

int32_t RasterContext::visibleStack(RColor** stack, int32_t limit) const {
  return collectVisible(m_activeColors, stack, limit);
}

// Resolves the visible colours of the current position into the store:
// false when nothing is visible or no room could be had. Inlined into its
// callers: most stretches find their one-colour stack made already.
[[gnu::always_inline]] inline bool RasterContext::resolveStack(uint32_t* index) {
  // A plainly visible colour alone or opaque on top: its stack may be made already.
  const RColor* top = m_activeColors;
  if ((!top->activeNext || top->blend == kBlendOpaque) && top->fillType != kFillClip && !top->clipColor &&
      m_stackStore.findSingle(top, index))
    return true;
  return resolveNewStack(index);
}

// The visible colours collected; their stack found in the store or made.
bool RasterContext::resolveNewStack(uint32_t* index) {
  RColor** colours = m_stackStore.reserve(m_wholeRowColorLimit);
  if (!colours) {
    ++m_droppedCoverage;
    return false;
  }
  const int32_t k = collectVisible(m_activeColors, colours, m_wholeRowColorLimit);
  if (k == 0) return false;
  if (k == 1 ? m_stackStore.findSingle(colours[0], index) : m_stackStore.findMany(colours, k, index))
    return true;
  const uint8_t flags = stackFlags(colours, k);
  *index = m_stackStore.commit(k, flags, packLanes(stackValue(colours, k, flags)), coveringForm(colours[0]));
  if (k == 1) m_stackStore.rememberSingle(colours[0], *index);
  else m_stackStore.rememberMany(m_stackStore.colours(m_stackStore.stack(*index)), k, *index);
  return true;
}

// Records a resolved stack as the run's next sub-scanline.
[[gnu::always_inline]] inline void RasterContext::recordStack(RRun* r, uint32_t index) {
  const int32_t n = r->count;
  PLUMO_DCHECK(n < 4);
  if (n >= 4) return;
  r->stacks[n] = index;
  if (n > 0 && !r->differs && r->stacks[0] != index)
    r->differs = !m_stackStore.sameColours(r->stacks[0], index);
  const RStack& s = m_stackStore.stack(index);
  r->flags |= s.flags;
  r->valueSum = n == 0 ? s.value : r->valueSum + s.value;
  r->coveringSum = n == 0 ? s.covering : r->coveringSum + s.covering;
  r->count = uint8_t(n + 1);
}

// Cuts run at x and returns the right part (a copy of what the run recorded),
// or null with the cursor cleared when no record can be had.
[[gnu::always_inline]] inline RRun* RasterContext::splitRun(RRun* run, int32_t x) {
  RRun* right = m_runAllocator->alloc();
  if (!right) {
    ++m_droppedCoverage;
    m_runCursor = nullptr;
    return nullptr;
  }
  *right = *run;
  right->x0 = x;
  run->x1 = x;
  run->next = right;
  return right;
}

void RasterContext::paintRun(int32_t x) {
  const int32_t old = m_lastRunX;
  m_lastRunX = x;
  if (!m_activeColors) return;
  if (m_antialiasFactor == 1) {
    RColor* stack[255];
    const int32_t shift = m_fastRowShift;
    const int32_t limit = shift ? m_wholeRowColorLimit : 255;
    const int32_t x0 = std::max(m_paintX0, old >> shift), x1 = std::min(m_paintX1, x >> shift);
    if (x0 >= x1) return;
    // An opaque colour on top is all that shows: no stack to collect.
    RColor* top = m_activeColors;
    if (top->blend == kBlendOpaque && top->fillType != kFillClip && !top->clipColor)
      return top->spanProcedure(top, x0, x1, 1);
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
  // stack is resolved once and named by each run it covers (the plain path
  // resolves it again for every run). A stretch where nothing is visible
  // records nothing, but still cuts its runs.
  // Records each run of the stretch, the last cut at x.
  auto recordStretch = [&](auto&& record) __attribute__((always_inline)) {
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
  };
  uint32_t index = 0;
  if (m_plainRunPath) {
    recordStretch([&](RRun* r) {
      if (r->count < 4 && resolveStack(&index)) recordStack(r, index);
    });
    return;
  }
  if (!resolveStack(&index)) {
    recordStretch([](RRun*) {});
    return;
  }
  // The stack's sums and flags are read once for the stretch: the stores
  // into the runs would otherwise make them be read again for every run.
  const RStack& stack = m_stackStore.stack(index);
  const uint8_t flags = stack.flags;
  const PackedLanes value = stack.value, covering = stack.covering;
  recordStretch([&](RRun * r) __attribute__((always_inline)) {
    const int32_t n = r->count;
    PLUMO_DCHECK(n < 4);
    if (n >= 4) return;
    r->stacks[n] = index;
    r->flags |= flags;
    r->count = uint8_t(n + 1);
    if (n == 0) {
      r->valueSum = value;
      r->coveringSum = covering;
      return;
    }
    if (!r->differs && r->stacks[0] != index) r->differs = !m_stackStore.sameColours(r->stacks[0], index);
    r->valueSum += value;
    r->coveringSum += covering;
  });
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

// The sub-sample sums of an edge pixel of a 32-bit premultiplied canvas
// written or composited into its word, as flushEdgePixel does for such a
// canvas.
[[gnu::always_inline]] inline void writeEdgePixel32(uint32_t* row, PackedLanes sums, int32_t shift) {
  const RunPixel p = {uint16_t((sums & 0xFFFF) >> shift), uint16_t(((sums >> 16) & 0xFFFF) >> shift),
                      uint16_t(((sums >> 32) & 0xFFFF) >> shift), uint16_t((sums >> 48) >> shift)};
  uint32_t& word = *row;
  if (p.alpha == 255) {
    word = packRunPixel(p);
    return;
  }
  const uint32_t k = 256 - p.alpha;
  auto lane = [k](uint32_t s, uint32_t d) { return (s + ((d * k) >> 8)) & 0xFF; };
  word = lane(p.blue, word & 0xFF) | lane(p.green, (word >> 8) & 0xFF) << 8 |
         lane(p.red, (word >> 16) & 0xFF) << 16 | lane(p.alpha, word >> 24) << 24;
}

}  // namespace

// C(px): the run's colour at px summed over its recorded sub-scanlines.
RunPixel RasterContext::runColor(const RRun& r, int32_t px, int32_t row) {
  uint32_t sums[4] = {0, 0, 0, 0};
  const int32_t last = r.count - 1;
  const int32_t first = r.differs ? 0 : last, weight = r.differs ? 1 : r.count;
  for (int32_t n = first; n <= last; ++n) {
    const RStack& s = m_stackStore.stack(r.stacks[n]);
    RColor* const* layers = m_stackStore.colours(s);
    const int32_t count = s.count;
    RunPixel v{0, 0, 0, 0};
    if (!(r.flags & kStackTransparent)) {
      v = fetchAt(layers[0], px, row);
      v.alpha = 0xFF;  // the single layer covers fully
    } else {
      if (r.flags & kStackBackground) m_spans.read(this, px, px + 1, &v);
      for (int32_t i = count - 1; i >= 0; --i) {
        RColor* c = layers[i];
        if (c->layerRecord) {
          // The layer compositor evaluates each colour at px: fetch them for
          // this row first.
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

void RasterContext::flushCoverageRow() {
  const int32_t factor = m_antialiasFactor, s = factor == 4 ? 2 : 1, mask = factor - 1;
  const int32_t row = m_currentRow >> s, valueShift = factor >> 1, sumShift = factor == 2 ? 2 : 4;
  beginRow(row);
  const bool inPlace = m_ownPixels32;
  // Sub-samples of an edge pixel are summed until a run reaches another pixel.
  PackedLanes sums = 0;
  int32_t sumsAt = -32000;
  auto flushSums = [&]() __attribute__((always_inline)) {
    // Nothing is written where no sub-sample had alpha.
    if (inPlace && (sums >> 48) != 0) {
      writeEdgePixel32(reinterpret_cast<uint32_t*>(m_rowPointer) + (sumsAt + m_xOrigin), sums, sumShift);
    } else if ((sums >> 48) != 0) {
      const RunPixel p = unpackLanes(sums);
      EdgePixelAccumulator acc{this, {p.blue, p.green, p.red, p.alpha}, sumsAt};
      flushEdgePixel(&acc);
    }
    sums = 0;
  };
  auto addCoverage = [&](PackedLanes colour, int32_t px, int32_t weight) __attribute__((always_inline)) {
    if (sumsAt != px) {
      flushSums();
      sumsAt = px;
    }
    sums += colour * PackedLanes(weight);
  };
  RRun* runs = m_runList;
  m_runList = m_runCursor = nullptr;
  alignas(16) RunPixel block[kMaxRun];
  for (RRun* r = runs; r; r = r->next) {
    if (r->count == 0) continue;
    // Solid colours without blend layers give the run one colour at every
    // pixel: it is resolved once for the run's edge pixels and interior.
    const bool complex = r->flags & kStackComplex, transparent = r->flags & kStackTransparent;
    const bool uniform = !(r->flags & (kStackComplex | kStackLayered)) && !m_plainRunPath;
    const PackedLanes uniformColour = !uniform ? 0 : transparent ? r->valueSum : r->coveringSum;
    auto colourAt = [&](int32_t px) { return uniform ? uniformColour : packLanes(runColor(*r, px, row)); };
    int32_t px0 = r->x0 >> s, px1 = r->x1 >> s;
    const int32_t f0 = r->x0 & mask, f1 = r->x1 & mask;
    if (px0 == px1) {
      addCoverage(colourAt(px0), px0, f1 - f0);
      continue;
    }
    if (f0 != 0) {
      addCoverage(colourAt(px0), px0, factor - f0);
      ++px0;
    }
    if (px0 < px1) {
      if (!r->differs && r->count == factor) {
        const RStack& first = m_stackStore.stack(r->stacks[0]);
        RColor* const* layers = m_stackStore.colours(first);
        if (!transparent) layers[0]->spanProcedure(layers[0], px0, px1, 1);
        else compositeColorStack(px0, px1, layers, first.count);
      } else if (uniform && m_ownWrites32) {
        const RunPixel c = unpackLanes(uniformColour),
                       v = {uint16_t((c.blue >> valueShift) & 0xFF), uint16_t((c.green >> valueShift) & 0xFF),
                            uint16_t((c.red >> valueShift) & 0xFF), uint16_t((c.alpha >> valueShift) & 0xFF)};
        if (r->count == factor && !transparent) m_spans.solid(this, px0, px1, packRunPixel(v), 1);
        else compositeUniformRun(px0, px1, v);
      } else {
        const bool opaque = r->count == factor && !transparent;
        for (int32_t x = px0; x < px1; x += kMaxRun) {
          const int32_t end = std::min(px1, x + kMaxRun);
          for (int32_t px = x; px < end; ++px) {
            if (complex || px == x) {
              const RunPixel c = unpackLanes(colourAt(px));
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
    if (f1 != 0) addCoverage(colourAt(px1), px1, f1);
  }
  flushSums();
}

}  // namespace render
