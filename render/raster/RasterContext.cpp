// The raster context: binding to a canvas, bucketing edges by row and the
// active-edge list of the paint loop. See RasterContext.h.
#include "render/raster/RasterContext.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/Check.h"

namespace render {
namespace {

// The offset, from the stepped point (x16, y16), of where the chord from
// (x0, y0) crosses the row target: the 16.16 product rounded as fixedMul
// and the quotient rounded as fixedDiv, in 64 bits, as a far control point
// moves x by more than 32 bits of 16.16 hold.
int64_t chordCorrection(int64_t target, int64_t x0, int64_t y0, int64_t x16, int64_t y16) {
  // Once a step has passed the row, target - y16 is negative and the result leads back along the
  // chord. A step from (0, 0) to x 2.0, y 1.5 with the target at row 1 gives about -0.667, so the
  // crossing lies near x 1.333.
  const int64_t p = (target - y16) * (x16 - x0);
  const int64_t r = (p >> 16) + ((p >> 15) & 1);
  // The second test keeps a chord without height from dividing by zero.
  if (r == 0 || y16 == y0) return r;
  // The quotient is taken with 17 fraction bits, one more than 16.16 holds, so that its lowest bit
  // can decide the rounding below.
  const int64_t q = r * (int64_t(1) << 17) / (y16 - y0);
  const int64_t h = q >> 1, k = q & 1;
  return h >= 0 ? h + k : h - k;
}

int32_t downShift(int32_t factor) { return factor == 2 ? 1 : factor == 4 ? 2 : 0; }

}  // namespace

// --- active-edge allocator ---

RActiveEdgeAllocator::~RActiveEdgeAllocator() {
  // Runs over the whole array and not just the blocks in use: alloc fills unused slots with null,
  // which delete[] accepts.
  for (int32_t i = 0; i < m_arrayCapacity; ++i) delete[] m_blocks[i];
  delete[] m_blocks;
}

// Blocks outlive reset, so the next slot may already hold one, and memory is requested only for an
// empty slot. Records come back with their old contents. A failed request leaves m_blockIndex
// alone, so a later call tries the same slot again.
RActiveEdge* RActiveEdgeAllocator::alloc() {
  if (m_block && m_used < m_blockCapacity) return &m_block[m_used++];
  const int32_t index = m_blockIndex + 1;
  if (index >= m_arrayCapacity) {
    const int32_t capacity = m_arrayCapacity ? m_arrayCapacity * 2 : 8;
    auto** grown = new (std::nothrow) RActiveEdge*[capacity];
    if (!grown) return nullptr;
    std::copy_n(m_blocks, m_arrayCapacity, grown);
    std::fill(grown + m_arrayCapacity, grown + capacity, nullptr);
    delete[] m_blocks;
    m_blocks = grown;
    m_arrayCapacity = capacity;
  }
  if (!m_blocks[index]) {
    m_blocks[index] = new (std::nothrow) RActiveEdge[m_blockCapacity];
    if (!m_blocks[index]) return nullptr;
  }
  m_blockIndex = index;
  m_block = m_blocks[index];
  m_used = 1;
  return &m_block[0];
}

// Index -1 makes the next alloc start at slot 0 again. Every record handed out earlier will be
// reused, so no list may still link to one.
void RActiveEdgeAllocator::reset() {
  m_blockIndex = -1;
  m_block = nullptr;
  m_used = 0;
}

// --- active edges ---

void RActiveEdge::setup(const RasterContext& context, const REdge& e, int32_t row, bool noAntialias) {
  lastRow = e.y2;
  color1 = e.color1;
  color2 = e.color2;
  direction = e.direction;
  rule = e.rule;
  if (e.straight) {
    const int64_t run = (int64_t(e.x2) - e.x1) * 65536;
    // 16.16 columns per row, with a horizontal edge kept from dividing by zero. From (0, 0) to (3,
    // 2) this is 196608 / 2 = 98304, or 1.5. One column is 65536 and an int16 height is at most
    // 65535, so a slanted edge never truncates to 0 and passes for vertical.
    dx = e.y1 == e.y2 ? run : run / (int32_t(e.y2) - e.y1);
    kind = dx == 0 ? kVertical : kSloped;
    x16 = int64_t(e.x1) * 65536;
    // An edge that began above the row gets there by one multiplication, where a curve has to be
    // stepped.
    if (row != e.y1) x16 += int64_t(row - e.y1) * dx;
    x = pixelOf(x16);
    return;
  }
  kind = noAntialias ? kCurveAliased : kCurve;
  // Two steps per row on average; the 256-row limit on curve edges keeps n within the reciprocal
  // table.
  const int32_t n = 2 * (int32_t(e.y2) - e.y1);
  PLUMO_DCHECK(n > 0 && n <= 512);
  stepsLeft = n;
  const int64_t s = context.tables().stepReciprocals[std::clamp(n, 0, 512)];
  // s is 1/n with 24 fraction bits and s2 its rounded square in the same scale: n = 4 gives
  // 4194304 and 1048576, which is 1/16.
  const int64_t s2 = (s * s + (int64_t(1) << 23)) >> 24;
  // Forward differences of the quadratic at step 1/n: the first one carries
  // half the second (without it the curve drifts by up to (x1 + x2 - 2cx) / n).
  const int64_t ax = int64_t(e.x1) + e.x2 - 2 * int64_t(e.cx), ay = int64_t(e.y1) + e.y2 - 2 * int64_t(e.cy);
  // The differences keep 24 fraction bits, and stepCurveTo shifts them down to 16.16. With x1 = cx
  // = 0, x2 = 4 and n = 4, dx starts at 0.25 and ddx is 0.5, so the steps 0.25, 0.75, 1.25 and
  // 1.75 add up to exactly 4.
  dx = 2 * (int64_t(e.cx) - e.x1) * s + ax * s2;
  ddx = 2 * ax * s2;
  dy = 2 * (int64_t(e.cy) - e.y1) * s + ay * s2;
  ddy = 2 * ay * s2;
  x16 = int64_t(e.x1) * 65536;
  y16 = int64_t(e.y1) * 65536;
  x = e.x1;
  if (row <= e.y1) return;
  // A curve that began above the row stands where stepping from its top
  // row by row puts it, so a pass whose first row cuts the curve paints it
  // as a pass from the top does: the aliased kind is corrected along the
  // chord of the last row's steps, not along the chord from its first point.
  if (kind == kCurveAliased && row - 1 > e.y1) stepCurveTo(int64_t(row - 1) * 65536);
  const int64_t xBefore = x16, yBefore = y16;
  const int64_t target = int64_t(row) * 65536;
  const bool moved = stepCurveTo(target);
  int64_t correction = 0;
  // Only the aliased kind is moved back to the row boundary; the other keeps the stepped point,
  // which may lie a little below it.
  if (kind == kCurveAliased && moved && y16 != yBefore)
    correction = chordCorrection(target, xBefore, yBefore, x16, y16);
  x = pixelOf(x16 + correction);
}

// Takes as many steps as the row needs, or none when an earlier step already went past target, and
// answers whether it took one. Counting down through 0 allows n + 1 steps, since the shifts round
// down and can leave y16 just short of the curve's end after n.
bool RActiveEdge::stepCurveTo(int64_t target) {
  bool moved = false;
  while (y16 < target && stepsLeft >= 0) {
    x16 += dx >> 8;
    dx += ddx;
    y16 += dy >> 8;
    dy += ddy;
    --stepsLeft;
    moved = true;
  }
  return moved;
}

// Moves the edge from row to row + 1, continuing from the stepped point. The correction goes into
// x alone: fed back into x16 it would bend the rest of the curve.
void RActiveEdge::stepCurve(int32_t row) {
  const int64_t xBefore = x16, yBefore = y16;
  const int64_t target = int64_t(row + 1) * 65536;
  const bool moved = stepCurveTo(target);
  int64_t correction = 0;
  // Back along the last chord to where it crosses the row boundary.
  if (kind == kCurveAliased && moved && y16 != yBefore)
    correction = chordCorrection(target, xBefore, yBefore, x16, y16);
  x = pixelOf(x16 + correction);
}

// --- the context ---

RasterContext::RasterContext(RasterPlayer* player) : m_player(player), m_tables(&initRasterTables()) {
  // The address of this colour is what marks an edge as background in addActiveEdges.
  m_ownColor = RColor(this);
  registerPixelBlits();
  for (REdge& edge : m_frameEdges)
    edge = {nullptr, nullptr, &m_ownColor, nullptr, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
  m_frameEdges[0].next = &m_frameEdges[1];
}

// Only the array is freed, as the edges it points to belong to their shapes.
RasterContext::~RasterContext() { delete[] m_buckets; }

void RasterContext::attach(Canvas* canvas, const SRECT* clip, int32_t antialiasFactor) {
  m_movieVersion = m_player ? m_player->effectiveMovieVersion() : 0;
  m_wholeRowColorLimit = m_movieVersion <= 7 ? 12 : 24;
  // A factor of 0 keeps the one from the previous attach.
  if (antialiasFactor != 0) m_antialiasFactor = antialiasFactor;
  m_canvas = canvas;
  if (!canvas) {
    m_canvasWord = 0;
    m_bits = nullptr;
  } else {
    m_canvasWord = canvas->canvasWord();
    m_bottomUp = canvas->isBottomUp();
    m_canvasHeight = canvas->height();
    const bool gpu = canvas->gpuInterface() != nullptr;
    // A GPU canvas has no readable bits until lockCanvasBits has locked it.
    m_bits = gpu ? nullptr : canvas->getBits();
    m_rowBytes = gpu ? 0 : canvas->getRowBytes();
    m_xOrigin = canvas->xOrigin();
    m_pixelFormat = canvas->formatCode();
    m_spans = spanProceduresFor(m_pixelFormat);
    player::rectFromCorners(0, 0, canvas->width(), canvas->height(), &m_pixelClip);
  }
  if (clip) player::rectIntersect(m_pixelClip, *clip, &m_pixelClip);
  if (player::rectIsEmpty(m_pixelClip)) {
    // Nothing to paint: no rows, and no scaled-up marker values.
    player::rectSetEmpty(&m_deviceClip);
    m_rowCount = 0;
  } else {
    m_deviceClip = m_pixelClip;
    rectScaleUp(&m_deviceClip, m_antialiasFactor);
    // One row more than the clip's height, because addEdges accepts an edge with y1 == ymax: ten
    // pixel rows at factor 4 give ymax 40 and 41 buckets. The sum is 64-bit so that a ymax at the
    // int32 limit cannot overflow.
    m_rowCount = std::max<int64_t>(0, int64_t(m_deviceClip.ymax) + 1 - m_deviceClip.ymin);
  }
  if (canvas && canvas->gpuInterface())
    canvas->gpuInterface()->setRenderTarget(m_antialiasFactor, m_pixelClip);
}

void RasterContext::resetBatch() {
  if (m_rowCount > m_bucketCapacity) {
    delete[] m_buckets;
    m_buckets = new (std::nothrow) REdge*[size_t(m_rowCount)];
    // Without buckets, addEdges and addActiveEdges do nothing and nextEdgeRow answers the end;
    // capacity 0 makes the next batch try again.
    if (!m_buckets) {
      m_bucketCapacity = 0;
      return;
    }
    m_bucketCapacity = m_rowCount;
  }
  if (m_buckets) std::fill_n(m_buckets, m_rowCount, nullptr);
  m_paintedYmin = m_paintedXmin = std::numeric_limits<int32_t>::max();
  m_paintedYmax = m_paintedXmax = 0;
  m_activeColors = m_colorList2 = nullptr;
  // The list is dropped together with the allocator's reset, which hands its records out anew. The
  // allocator must be in place before this call.
  m_activeEdges = nullptr;
  m_edgeAllocator->reset();
  m_hasEdges = 0;
  m_layerCounter = 0;
  std::fill(std::begin(m_edgeClassCounts), std::end(m_edgeClassCounts), 0);
  std::fill(std::begin(m_rowKindCounts), std::end(m_rowKindCounts), 0);
  m_clipEdgeCount = 0;
  m_edgesStepped = true;
  m_fastRowShift = 0;
  m_empty = 1;
}

// Buckets are chained through nextInBucket inside the edges themselves, so an edge can stand in
// one context's buckets at a time. The shape's own next chain stays intact, and a cached list can
// be added again after resetBatch.
void RasterContext::addEdges(REdge* list) {
  if (!list || !m_buckets || m_rowCount == 0) return;
  for (REdge* e = list; e; e = e->next) {
    if (!e->color1) {
      // Corrupt shape data: stop here and have the player quit.
      if (m_player) m_player->requestQuit();
      return;
    }
    // An edge covers the rows from y1 up to but not including y2, so one ending exactly at the
    // clip's top has nothing to paint.
    if (e->y1 > m_deviceClip.ymax || e->y2 <= m_deviceClip.ymin) continue;
    m_paintedYmin = std::min<int32_t>(m_paintedYmin, e->y1);
    m_paintedYmax = std::max<int32_t>(m_paintedYmax, e->y2);
    // A quadratic stays within the hull of its three points, so including cx may widen the painted
    // range but never cuts it short.
    for (int32_t x : {e->x1, e->x2, e->cx}) {
      m_paintedXmin = std::min(m_paintedXmin, x);
      m_paintedXmax = std::max(m_paintedXmax, x);
    }
    // Edges that start above the clip share the first bucket, and setup later brings them down to
    // the row: with ymin 40, an edge from y 10 goes into bucket 0.
    REdge*& bucket = m_buckets[std::max(0, e->y1 - m_deviceClip.ymin)];
    e->nextInBucket = bucket;
    bucket = e;
  }
  m_hasEdges = 1;
  m_empty = 0;
}

namespace {

bool isClip(const RColor* c) { return c && c->fillType == kFillClip; }

// Whether a colour paints the same words on every row of an aligned band.
bool rowFree(const RColor* c) {
  return !c || isClip(c) || (c->fillType == kFillSolid && !c->layerRecord && c->blend < kBlendLayer);
}

}  // namespace

// 0 is an aligned clip edge, 1 another aligned edge, 2 the rest. Aligned means vertical and on
// whole pixels, with mask the power-of-two factor less one: at factor 4, x 8 from y 4 to 12
// qualifies and an end at 13 does not, unless the clip ends by then.
int32_t RasterContext::edgeClass(const REdge& e, int32_t mask) const {
  const bool aligned = e.straight && e.x1 == e.x2 && (e.x1 & mask) == 0 &&
                       (e.y1 < m_deviceClip.ymin || (e.y1 & mask) == 0) &&
                       (e.y2 >= m_deviceClip.ymax || (e.y2 & mask) == 0);
  if (!aligned) return 2;
  return isClip(e.color1) ? 0 : 1;
}

void RasterContext::addActiveEdges(int32_t row) {
  // The bucket comes from m_currentRow, while row is where the edges are set up; those already
  // finished at row are passed over.
  const int32_t index = m_currentRow - m_deviceClip.ymin;
  if (!m_buckets || index < 0 || index >= m_rowCount) return;
  RActiveEdge* hint = nullptr;
  for (REdge* e = m_buckets[index]; e; e = e->nextInBucket) {
    if (e->y2 <= row) continue;
    RActiveEdge* active = m_edgeAllocator->alloc();
    // When no record can be had, the rest of the bucket is left out.
    if (!active) return;
    active->setup(*this, *e, row, m_antialiasFactor == 1);
    active->edgeClass = uint8_t(edgeClass(*e, m_antialiasFactor - 1));
    ++m_edgeClassCounts[active->edgeClass];
    active->rowKind = active->color1 == &m_ownColor                        ? kRowBackground
                      : rowFree(active->color1) && rowFree(active->color2) ? kRowFree
                                                                           : kRowBound;
    ++m_rowKindCounts[active->rowKind];
    active->bindsClip = isClip(active->color1) || isClip(active->color2);
    m_clipEdgeCount += active->bindsClip;
    insertActiveEdge(active, &hint);
    noteEdgeChange(*active, 1);
  }
}

namespace {

void linkAfter(RActiveEdge* at, RActiveEdge* edge) {
  edge->previous = at;
  edge->next = at->next;
  if (at->next) at->next->previous = edge;
  at->next = edge;
}

void linkAtHead(RActiveEdge** head, RActiveEdge* edge) {
  edge->previous = nullptr;
  edge->next = *head;
  if (*head) (*head)->previous = edge;
  *head = edge;
}

// Links edge after the last edge at or before `from` whose x is not
// greater, or at the head when there is none.
void linkBackwardFrom(RActiveEdge** head, RActiveEdge* from, RActiveEdge* edge) {
  while (from && from->x > edge->x) from = from->previous;
  // Stopping at an equal x puts the edge behind its equals, which keeps the sort stable.
  if (from) return linkAfter(from, edge);
  linkAtHead(head, edge);
}

}  // namespace

// Edges of one bucket usually arrive in x order, so the search starts at
// the edge inserted last.
void RasterContext::insertActiveEdge(RActiveEdge* edge, RActiveEdge** hint) {
  *hint = *hint ? *hint : m_activeEdges;
  // The search relies on a sorted list, so edges that were stepped must go through sortActiveEdges
  // first.
  RActiveEdge* at = *hint;
  *hint = edge;
  if (!at) return linkAtHead(&m_activeEdges, edge);
  if (edge->x < at->x) return linkBackwardFrom(&m_activeEdges, at->previous, edge);
  if (edge->x == at->x) return linkAfter(at, edge);
  while (at->next && at->next->x < edge->x) at = at->next;
  // Into 2, 5, 5, 9 searched from 2, a new 5 goes behind the first 5 and a 7 between the last 5
  // and the 9.
  linkAfter(at->next && at->next->x == edge->x ? at->next : at, edge);
}

void RasterContext::sortActiveEdges() {
  m_edgesStepped = false;
  if (!m_activeEdges) return;
  // An insertion sort, cheap because stepping seldom changes the order much. In 3, 8, 5 the 5 is
  // unlinked and walks back past 8 to stand behind 3. The successor is read first, as relinking
  // overwrites e->next.
  for (RActiveEdge* e = m_activeEdges->next; e;) {
    RActiveEdge* next = e->next;
    if (e->x < e->previous->x) {
      RActiveEdge* before = e->previous;
      before->next = next;
      if (next) next->previous = before;
      linkBackwardFrom(&m_activeEdges, before, e);
    }
    e = next;
  }
}

int32_t RasterContext::nextEdgeRow(int32_t row) const {
  const int32_t end = m_deviceClip.ymin + m_rowCount;
  if (!m_buckets) return end;
  // Looks strictly below row; a row above the clip starts at the first bucket.
  for (int32_t i = std::max(0, row - m_deviceClip.ymin + 1); i < m_rowCount; ++i) {
    if (m_buckets[i]) return m_deviceClip.ymin + i;
  }
  return end;
}

void RasterContext::beginRow(int32_t pixelRow) {
  m_pixelRow = pixelRow;
  // Bottom-up canvases store the last row first: at height 100, pixel row 0 is stored row 99.
  const ptrdiff_t canvasRow = m_bottomUp ? m_canvasHeight - pixelRow - 1 : pixelRow;
  m_rowPointer = m_bits + ptrdiff_t(m_rowBytes) * canvasRow;
  if (!m_gpu || !m_bits) return;
  const int32_t start = m_gpu->lockedXStart(), end = m_gpu->lockedXEnd();
  // The test matters, since a negative length would turn into a huge size_t.
  if (end > start) std::memset(m_rowPointer + ptrdiff_t(start) * 4, 0, size_t(end - start) * 4);
}

void RasterContext::lockCanvasBits() {
  m_gpu = m_canvas ? m_canvas->gpuInterface() : nullptr;
  if (!m_gpu) return;
  m_gpu->retain();
  m_flushCount = 0;
  m_canvas->lockRect(m_pixelClip);
  // Bits and row size are read only after lockRect, as attach left them empty for this kind of
  // canvas.
  m_bits = m_canvas->getBits();
  m_rowBytes = m_canvas->getRowBytes();
}

// True only for the call that sets the mark, so a caller can act once.
bool RasterContext::markDeviceScale() {
  if (m_deviceScale) return false;
  m_deviceScale = 1;
  return true;
}

// --- coordinate helpers ---

void RasterContext::scaleToSubpixels(SPOINT* p) const {
  p->x = player::wrapMul(p->x, m_antialiasFactor);
  p->y = player::wrapMul(p->y, m_antialiasFactor);
}

void RasterContext::scaleDownPoint(SPOINT* p) const {
  const int shift = downShift(m_antialiasFactor);
  // The shift rounds towards minus infinity, so -3 at factor 4 becomes -1 and not 0.
  p->x >>= shift;
  p->y >>= shift;
}

void RasterContext::toDeviceMatrix(const MATRIX& matrix, MATRIX* out) const {
  // The copy lets out be the same object as matrix, which toDeviceMatrixInPlace depends on.
  MATRIX m = matrix, scale;
  if (m_antialiasFactor == 1) {
    *out = m;
    return;
  }
  if (player::usesFloatForm(m_player)) {
    const float s = 1.0f / float(m_antialiasFactor);
    player::matrixSetFloatScale(s, s, &scale);
  } else {
    // The scale is one over the factor: 0x4000, or 0.25, at factor 4.
    player::matrixSetFixedScale(0x10000 / m_antialiasFactor, 0x10000 / m_antialiasFactor, &scale);
  }
  player::matrixConcat(&m, &scale, out);
}

void RasterContext::toDeviceMatrixInPlace(MATRIX* matrix) const { toDeviceMatrix(*matrix, matrix); }

void rectScaleUp(SRECT* r, int32_t factor) {
  *r = {player::wrapMul(r->xmin, factor), player::wrapMul(r->xmax, factor), player::wrapMul(r->ymin, factor),
        player::wrapMul(r->ymax, factor)};
}

void rectScaleDownForAntialias(SRECT* r, int32_t factor) {
  const int shift = downShift(factor);
  *r = {r->xmin >> shift, r->xmax >> shift, r->ymin >> shift, r->ymax >> shift};
}

void rectAlignOutward(SRECT* r, int32_t factor) {
  if (player::rectIsEmpty(*r)) return;
  // For a power of two, -factor clears the low bits: at factor 4, 5 to 9 becomes 4 to 12, while 8
  // stays 8 on either side.
  const int32_t mask = -factor;
  auto up = [&](int32_t v) { return player::wrapAdd(v, factor - 1) & mask; };
  *r = {r->xmin & mask, up(r->xmax), r->ymin & mask, up(r->ymax)};
}

}  // namespace render
