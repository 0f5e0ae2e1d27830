// Drawing targets and their dirty rectangle lists. See SubDisp.h.
#include "player/display/SubDisp.h"

#include <algorithm>

#include "player/display/DisplayList.h"
#include "player/display/DisplayListSupport.h"

namespace player {

SubDisp::SubDisp(render::RasterPlayer* platform, DisplayList* list)
    : m_displayList(list), m_rasterContext(platform) {
  resetVisibleRect();
}

SubDisp::~SubDisp() {
  if (m_canvas && !m_rootFlag) delete m_canvas;
  m_canvas = nullptr;
  m_displayList = nullptr;
}

int32_t SubDisp::antialiasFactor() const {
  if (m_displayList && m_displayList->rootTarget() == this) return m_displayList->m_raster.m_antialiasFactor;
  return m_rasterContext.m_antialiasFactor;
}

render::RasterContext& SubDisp::rasterContext() {
  if (m_displayList && m_displayList->rootTarget() == this) return m_displayList->m_raster;
  return m_rasterContext;
}

void SubDisp::resetVisibleRect() {
  const bool pixels = m_canvas && m_canvas->getBits();
  // The fields run xmin, xmax, ymin, ymax. A 550 x 400 canvas at factor 4 ends up as {0, 2200, 0,
  // 1600}.
  m_fullRect = pixels ? SRECT{0, m_canvas->width(), 0, m_canvas->height()} : SRECT{0, 2000, 0, 2000};
  const int32_t f = antialiasFactor();
  m_fullRect = {m_fullRect.xmin * f, m_fullRect.xmax * f, m_fullRect.ymin * f, m_fullRect.ymax * f};
}

void SubDisp::setCanvas(render::Canvas* canvas) {
  m_canvas = canvas;
  m_rootFlag = 1;
  m_pixelFormat = canvas ? canvas->formatCode() : kNoCanvasFormat;
  // Set before addDirtyRect, which records nothing while it is clear. The full rectangle must be
  // current by then too, since every added rectangle is clipped to it.
  m_cacheValid = 1;
  resetVisibleRect();
  emptyDirtyList();
  addDirtyRect(m_fullRect, true);
}

void SubDisp::emptyDirtyList() {
  m_dirtyCount = 0;
  rectSetEmpty(&m_dirtyUnion);
}

namespace {

// Whether adding rectangle `count` (stored after the list) and merging once
// leaves the list as it was: a stored rectangle covers it, so that pair costs
// minus its area, and no pair of stored rectangles costs as little; then the
// merge takes a covering pair, whose union is the cover itself.
bool mergesIntoItsCover(int32_t count, const SRECT* rects, const int64_t* areas) {
  if (areas[count] <= 0) return false;  // an empty one stays in the list
  const SRECT& added = rects[count];
  bool covered = false;
  for (int32_t i = 0; i < count && !covered; ++i) covered = rectContainsRect(rects[i], added);
  if (!covered) return false;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      // A tie also answers false, because the merge keeps the first pair it meets at a given cost.
      // With a stored 10 x 10 rectangle covering an added 2 x 2 one, that pair costs 100 - 100 - 4
      // = -4, so another stored pair at -4 or less sends the call down the ordinary path.
      SRECT u;
      rectUnion(rects[i], rects[j], &u);
      if (dirtyRectArea(u) - areas[i] - areas[j] <= -areas[count]) return false;
    }
  }
  return true;
}

}  // namespace

void SubDisp::addDirtyRect(const SRECT& rect, bool grow) {
  if (!m_cacheValid || m_offscreenDraw) return;
  SRECT r = rect;
  if (grow) rectInset(-2 * antialiasFactor(), &r);
  if (!rectsOverlap(r, m_fullRect)) return;
  // The slot just past the list serves as scratch space: until the count goes up, returning leaves
  // the list as it was.
  SRECT& stored = m_dirtyRects[m_dirtyCount];
  rectIntersect(r, m_fullRect, &stored);
  m_dirtyAreas[m_dirtyCount] = dirtyRectArea(stored);
  if (mergesIntoItsCover(m_dirtyCount, m_dirtyRects, m_dirtyAreas)) return;
  // The early return above needs no update here, since a rectangle inside a stored one adds
  // nothing to the union.
  rectUnion(m_dirtyUnion, stored, &m_dirtyUnion);
  ++m_dirtyCount;
  // Filling the fourth slot turns on force, so that a pair may merge even when that adds area,
  // which frees a slot for the next call.
  mergeDirtyRects(m_dirtyCount == kMaxDirtyRects, &m_dirtyCount, m_dirtyRects, m_dirtyAreas);
}

int64_t dirtyRectArea(const SRECT& r) { return (int64_t(r.xmax) - r.xmin) * (int64_t(r.ymax) - r.ymin); }

bool mergeDirtyRects(bool force, int32_t* count, SRECT* rects, int64_t* areas) {
  const int32_t n = *count;
  if (n < 2) return false;
  // Unforced, a pair must cost less than zero. Two 10 x 10 rectangles shifted by 2 along x cost
  // 120 - 200 = -80 and merge; two that only share an edge cost 0 and stay apart.
  int64_t best = force ? 0x7FFFFFFF : 0;
  int32_t bestI = -1, bestJ = -1;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      SRECT u;
      rectUnion(rects[i], rects[j], &u);
      const int64_t cost = dirtyRectArea(u) - areas[i] - areas[j];
      if (cost < best) {
        best = cost;
        bestI = i;
        bestJ = j;
      }
    }
  }
  if (bestI < 0) return false;
  // The union takes the lower index, which closing the gap at bestJ does not move. Both arrays
  // shift alike so that areas stay paired with rectangles.
  rectUnion(rects[bestI], rects[bestJ], &rects[bestI]);
  areas[bestI] = dirtyRectArea(rects[bestI]);
  std::copy(rects + bestJ + 1, rects + n, rects + bestJ);
  std::copy(areas + bestJ + 1, areas + n, areas + bestJ);
  *count = n - 1;
  return true;
}

// Cuts the pair at its two inner y values into three bands, then joins the middle band to
// whichever neighbour wastes less area. For {0, 10, 0, 10} and {5, 15, 5, 15} the bands are {0,
// 10, 0, 5}, {0, 15, 5, 10} and {5, 15, 10, 15}; both joins waste 25, and the tie gives {0, 10, 0,
// 5} and {0, 15, 5, 15}.
void splitOverlappingRects(SRECT* a, SRECT* b) {
  const SRECT& upper = b->ymin <= a->ymin ? *b : *a;  // B on equal ymin
  const SRECT& lower = a->ymax >= b->ymax ? *a : *b;  // A on equal ymax
  const int32_t topY = std::min(a->ymin, b->ymin), midY0 = std::max(a->ymin, b->ymin);
  const int32_t midY1 = std::min(a->ymax, b->ymax), bottomY = std::max(a->ymax, b->ymax);
  const SRECT top{upper.xmin, upper.xmax, topY, midY0};
  const SRECT middle{std::min(a->xmin, b->xmin), std::max(a->xmax, b->xmax), midY0, midY1};
  const SRECT bottom{lower.xmin, lower.xmax, midY1, bottomY};
  auto joined = [](const SRECT& x, const SRECT& y) {
    SRECT u;
    rectUnion(x, y, &u);
    return u;
  };
  const SRECT topMiddle = joined(top, middle), middleBottom = joined(middle, bottom);
  const int64_t waste1 = dirtyRectArea(topMiddle) - dirtyRectArea(top) - dirtyRectArea(middle);
  const int64_t waste2 = dirtyRectArea(middleBottom) - dirtyRectArea(middle) - dirtyRectArea(bottom);
  if (waste1 < waste2) {
    *a = topMiddle;
    *b = bottom;
  } else {
    *a = top;
    *b = middleBottom;
  }
}

void resolveDirtyOverlaps(int32_t* count, SRECT* rects, int64_t* areas) {
  while (mergeDirtyRects(false, count, rects, areas)) {
  }
  for (int32_t i = 0; i < *count; ++i) {
    for (int32_t j = i + 1; j < *count; ++j) {
      if (!rectsOverlapStrict(rects[i], rects[j])) continue;
      splitOverlappingRects(&rects[i], &rects[j]);
      // The split changes both rectangles in place, so their cached areas must be refreshed.
      areas[i] = dirtyRectArea(rects[i]);
      areas[j] = dirtyRectArea(rects[j]);
    }
  }
}

}  // namespace player
