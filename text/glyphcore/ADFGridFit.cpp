// The grid fitters of outline and stroke glyphs and their shared zone
// machinery. Working records refer to each other by index into their
// arrays, all carved out of the one allocation a fit makes; -1 is "none".
#include "text/glyphcore/ADFGridFit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

// Moves the coordinates of a glyph path so that its straight edges meet the pixel grid,
// overwriting the elements it is given. Both fitters turn such edges into zones, then sort, link
// and resolve them in that order, because links are indexes into the sorted array and the resolver
// settles each zone against those below it. The outline fitter reads the elements into rings of
// points, moves paired edges, interpolates the points left over and copies the result back. The
// stroke fitter works on the elements directly and snaps end points near a zone before it maps the
// rest between zones.
constexpr int32_t kNone = -1;
constexpr int32_t kZoneOverlap = 0x3333;   // 0.2 pixel
constexpr int32_t kZoneReach = 3;          // links reach 3 pixels down
constexpr int32_t kStraight = 0x2000;      // 1/8 pixel: an edge this flat is straight
constexpr int32_t kSameEdge = 0x1FFF;      // edges this close across merge into a group
constexpr int32_t kMaxStemPerEm = 0x1999;  // 0.1 em
constexpr int32_t kOrientationSlack = 64;  // 1/1024 pixel
constexpr int32_t kSnapReach = 0x3333;     // 0.2 pixel
constexpr int32_t kRoundUpWidth = 0x8200;  // a width fraction from about 0.508 rounds up
constexpr uint32_t kSnappedY = 1u << 30;
constexpr uint32_t kSnappedX = 1u << 31;

int32_t middle(int32_t lo, int32_t hi) { return static_cast<int32_t>((int64_t(lo) + hi) >> 1); }
int64_t distance(int32_t a, int32_t b) { return std::llabs(int64_t(a) - b); }

// Working blocks carved from one allocation: `count` records of each kind
// given, in order, each array aligned for its type.
class WorkBlock {
 public:
  explicit WorkBlock(size_t bytes) : m_base(static_cast<char*>(gc::systemNew(bytes, gc::kSystemZero))) {}
  ~WorkBlock() {
    if (m_base) gc::systemDelete(m_base);
  }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  bool ok() const { return m_base != nullptr; }
  template <typename T>
  T* take(size_t count) {
    // The offset is rounded up to the type's alignment, so with an alignment of 8 an offset of 20
    // becomes 24. The extra alignof(T) that bytes() adds for an array pays for this gap, so a
    // block must be sized with one bytes() term for each take() that follows.
    m_used = (m_used + alignof(T) - 1) / alignof(T) * alignof(T);
    T* p = reinterpret_cast<T*>(m_base + m_used);
    m_used += count * sizeof(T);
    return p;
  }
  template <typename T>
  static size_t bytes(size_t count) {
    return count * sizeof(T) + alignof(T);
  }

 private:
  char* m_base;
  size_t m_used = 0;
};

// --- zones ---

bool overlaps(const ADFStemZone& a, const ADFStemZone& b) {
  // Extents that merely touch do not count. A zone over 0 to 1.0 overlaps one that starts at 0.7,
  // but not one that starts at 0.9, because 0.9 lies above 1.0 - 0.2.
  return int64_t(a.extentLow) <= int64_t(b.extentHigh) - kZoneOverlap &&
         int64_t(b.extentLow) <= int64_t(a.extentHigh) - kZoneOverlap;
}

// Drops a locked zone to its alternative and everything locked below it
// along its links, breadth first through the chain fields. A zone is
// released as it joins the queue, so none joins twice.
void releaseFrom(ADFStemZone* zones, int32_t start) {
  // A released zone is neither locked nor able to drop, so no later step of the resolver moves it
  // again. The chain is cleared here, before the zone is appended, so that the newest entry ends
  // the queue.
  const auto release = [&](int32_t i) {
    ADFStemZone& z = zones[i];
    z.pixel = z.alternative;
    z.locked = 0;
    z.canDrop = 0;
    z.chain = kNone;
  };
  release(start);
  int32_t tail = start;
  for (int32_t q = start; q != kNone; q = zones[q].chain) {
    for (int32_t k = 0; k < zones[q].linkCount; ++k) {
      const int32_t l = zones[q].links[k];
      if (!zones[l].locked) continue;
      release(l);
      zones[tail].chain = l;
      tail = l;
    }
  }
}

// --- outlines ---

constexpr uint32_t kControlPoint = 1;
constexpr uint32_t kMovedX = 2;
constexpr uint32_t kMovedY = 4;

// A point of a contour's ring. The given position must survive the whole fit, since interpolation
// measures against it; only the fitted one changes. It starts as a copy, so a point that nothing
// moves is written back as it was. The ring links hold only after closeContour.
struct FitPoint {
  int32_t x, y;    // as given
  int32_t fx, fy;  // fitted
  uint32_t flags;
  int32_t prev, next, contour;
  int32_t element;  // where it is written back
};

struct FitContour {
  int32_t xmin, xmax, ymin, ymax;
  int64_t area;
  int32_t first, last;     // points; the ring runs first .. last
  int32_t closingElement;  // the element that returned to the start, or kNone
  int32_t root;
  int32_t segments[2];  // horizontal, vertical lists
  int32_t groups[2];
};

// A nearly straight edge from point p to point q. After grouping, one segment speaks for its
// group: its merged ranges, nextGroup, partner and backLink are the ones used, and the other
// members hang on it through nextInGroup. In a stem, partner is set on the lower or left edge and
// backLink on the opposite one.
struct FitSegment {
  int32_t direction;
  int32_t visited;
  int32_t alongLow, alongHigh, mergedAlongLow, mergedAlongHigh;
  int32_t acrossLow, acrossHigh, mergedAcrossLow, mergedAcrossHigh;
  int32_t p, q;
  int32_t next, nextInGroup, nextGroup;
  int32_t partner, backLink;
};

// One axis of the outline fit: horizontal segments give y zones, vertical
// ones x zones; `across` reads the coordinate across the edge.
struct Axis {
  int list;  // 0 horizontal, 1 vertical
  int32_t FitPoint::*across;
  int32_t FitPoint::*fitted;
  uint32_t moved;
};
constexpr Axis kAxisY{0, &FitPoint::y, &FitPoint::fy, kMovedY};
constexpr Axis kAxisX{1, &FitPoint::x, &FitPoint::fx, kMovedX};

// The untouched points strictly between moved points a and b of a ring
// follow them: proportionally between, rigidly with the nearer beyond.
void interpolate(FitPoint* pts, int32_t a, int32_t b, int32_t FitPoint::*given, int32_t FitPoint::*fitted) {
  if (a == b || pts[a].next == b) return;
  const int32_t ga = pts[a].*given, gb = pts[b].*given;
  const int32_t fa = pts[a].*fitted, fb = pts[b].*fitted;
  const int32_t span = wrapSub(gb, ga);
  uint32_t status = kADFDivDone;
  const int32_t r = ga == gb ? 0 : ADFFixedDiv(kFixedOne, span, &status);
  // Two moved points a unit or two apart: the reciprocal does not fit
  // 16.16, so each point's share is divided out instead (saturating), and
  // a point beyond them still follows the nearer one.
  const bool direct = status == kADFDivOverflow;
  for (int32_t p = pts[a].next; p != b; p = pts[p].next) {
    const int32_t u = wrapSub(pts[p].*given, ga);
    if (ga == gb) {
      pts[p].*fitted = wrapAdd(fa, u);
      continue;
    }
    // t is the point's place between a (0) and b (1.0); the span is signed, so b may lie below a.
    // With a moved from 2.0 to 2.5 and b staying at 4.0, a point at 3.0 has t = 0.5 and goes to
    // 3.25. One at 1.0 has t = -0.5 and shifts with a to 1.5, and one at 5.0 stays there with b.
    const int32_t t = direct ? int32_t(std::clamp<int64_t>((int64_t(u) << 16) / span, INT32_MIN, INT32_MAX))
                             : ADFFixedMul(u, r);
    if (t < 0) {
      pts[p].*fitted = wrapAdd(fa, u);
    } else if (t <= kFixedOne) {
      pts[p].*fitted = wrapAdd(fa, ADFFixedMul(t, wrapSub(fb, fa)));
    } else {
      pts[p].*fitted = wrapAdd(pts[p].*given, wrapSub(fb, gb));
    }
  }
}

void ADFInterpolateX(FitPoint* pts, int32_t a, int32_t b) {
  interpolate(pts, a, b, &FitPoint::x, &FitPoint::fx);
}
void ADFInterpolateY(FitPoint* pts, int32_t a, int32_t b) {
  interpolate(pts, a, b, &FitPoint::y, &FitPoint::fy);
}

class OutlineFit {
 public:
  OutlineFit(ADFFixedPathElement* elements, int32_t count, int32_t ppem, WorkBlock& block)
      : m_elements(elements), m_count(count), m_ppem(ppem) {
    const size_t n = size_t(count);
    // These sizes are upper bounds. A curve adds two points, and a point starts at most one
    // segment. A segment needs two end points that are not control points and a zone needs two
    // groups of its own, so the zones of both axes together fit into n records.
    m_points = block.take<FitPoint>(2 * n);
    m_contours = block.take<FitContour>(n);
    m_segments = block.take<FitSegment>(2 * n);
    m_order = block.take<int32_t>(n);
    m_zones = block.take<ADFStemZone>(n);
  }
  static size_t bytes(size_t n) {
    return WorkBlock::bytes<FitPoint>(2 * n) + WorkBlock::bytes<FitContour>(n) +
           WorkBlock::bytes<FitSegment>(2 * n) + WorkBlock::bytes<int32_t>(n) +
           WorkBlock::bytes<ADFStemZone>(n);
  }

  void run() {
    readContours();
    if (m_contourCount == 0) return;
    // The orientation needs only the rings. The segments need the roots, because they are filed
    // under the root contour, and pairing needs the finished groups of that root.
    const int32_t orientation = orientationFlag();
    findRoots();
    findSegments();
    for (int list = 0; list < 2; ++list) {
      for (int32_t c = 0; c < m_contourCount; ++c)
        if (m_contours[c].root == c) makeGroups(m_contours[c], list);
    }
    for (int list = 0; list < 2; ++list) {
      for (int32_t c = 0; c < m_contourCount; ++c)
        if (m_contours[c].root == c) pairStems(m_contours[c], list, orientation);
    }
    const int32_t yCount = makeZones(kAxisY, m_zones);
    // The x zones start where the y zones end in the same array. Links are indexes relative to the
    // start passed in, so each axis has to be handed over with its own base pointer.
    ADFStemZone* xZones = m_zones + yCount;
    const int32_t xCount = makeZones(kAxisX, xZones);
    for (auto [zones, n] : {std::pair{m_zones, yCount}, std::pair{xZones, xCount}}) {
      ADFSortZones(zones, n);
      ADFLinkZones(zones, n);
      ADFResolveZones(zones, n);
    }
    moveEdges(kAxisY, m_zones, yCount);
    moveEdges(kAxisX, xZones, xCount);
    for (int32_t c = 0; c < m_contourCount; ++c) interpolateContour(m_contours[c]);
    writeBack();
  }

 private:
  void addPoint(int32_t x, int32_t y, uint32_t flags, int32_t element) {
    const int32_t i = m_pointCount++;
    FitContour& c = m_contours[m_contourCount - 1];
    m_points[i] = {x, y, x, y, flags, kNone, kNone, m_contourCount - 1, element};
    c.xmin = std::min(c.xmin, x), c.xmax = std::max(c.xmax, x);
    c.ymin = std::min(c.ymin, y), c.ymax = std::max(c.ymax, y);
    c.last = i;
  }

  // Closes the ring of the open contour. Its last point is the closing
  // duplicate of the start when it repeats the start point, and is dropped
  // then; an unclosed contour keeps its last corner. A contour of its move
  // alone has no edge and is dropped.
  void closeContour() {
    if (m_contourCount == 0) return;
    FitContour& c = m_contours[m_contourCount - 1];
    const FitPoint& first = m_points[c.first];
    const FitPoint& last = m_points[c.last];
    if (c.last > c.first && !(last.flags & kControlPoint) && last.x == first.x && last.y == first.y) {
      c.closingElement = last.element;
      --c.last;
      --m_pointCount;
    }
    if (c.last == c.first) {
      // The elements of a dropped contour have no points left, so writeBack does not reach them
      // and they keep their coordinates.
      m_pointCount = c.first;
      --m_contourCount;
      return;
    }
    for (int32_t i = c.first; i <= c.last; ++i) {
      m_points[i].prev = i == c.first ? c.last : i - 1;
      m_points[i].next = i == c.last ? c.first : i + 1;
    }
    // The box also covers the control points, so it can be larger than the drawn curve.
    c.area = (int64_t(c.xmax) - c.xmin) * (int64_t(c.ymax) - c.ymin);
  }

  void readContours() {
    for (int32_t k = 0; k < m_count; ++k) {
      const ADFFixedPathElement& e = m_elements[k];
      if (e.op == kADFMoveTo) {
        closeContour();
        FitContour& c = m_contours[m_contourCount++];
        c = {e.x, e.x, e.y, e.y, 0, m_pointCount, m_pointCount, kNone, kNone, {kNone, kNone}, {kNone, kNone}};
        addPoint(e.x, e.y, 0, k);
      } else if (m_contourCount > 0 && (e.op == kADFLineTo || e.op == kADFCurveTo)) {
        if (e.op == kADFCurveTo) addPoint(e.cx, e.cy, kControlPoint, k);
        addPoint(e.x, e.y, 0, k);
      }
    }
    closeContour();
  }

  // Finds the winding from the turn at the lowest point, where the ring has to bend around the
  // shape. With y upwards, a square whose lowest corner (0,0) comes after (1,0) and before (0,1)
  // gives c = 1 and the flag 1, clockwise; the reverse order gives -1 and 0.
  int32_t orientationFlag() const {
    int32_t lowest = 0;
    for (int32_t i = 1; i < m_pointCount; ++i)
      if (m_points[i].y < m_points[lowest].y) lowest = i;
    const FitPoint& p = m_points[lowest];
    const FitPoint& a = m_points[p.prev];
    const FitPoint& b = m_points[p.next];
    const int32_t c = wrapSub(ADFFixedMul(wrapSub(a.x, p.x), wrapSub(b.y, p.y)),
                              ADFFixedMul(wrapSub(b.x, p.x), wrapSub(a.y, p.y)));
    if (c > kOrientationSlack) return 1;
    if (c < -kOrientationSlack) return 0;
    // The neighbours are nearly in line with the lowest point, so the cross product says nothing
    // reliable. The direction of travel along the bottom decides instead: going left is clockwise.
    return b.x <= a.x ? 1 : 0;
  }

  // Each contour's root is the outermost contour whose box holds its box.
  void findRoots() {
    for (int32_t c = 0; c < m_contourCount; ++c) m_order[c] = c;
    // Sorting by box area, smallest first, lets the next loop look for a container only among
    // later contours, and makes its first hit the smallest box that fits. Two contours with the
    // same box cannot name each other, since only the earlier one looks at the later.
    for (int32_t place = 0; place < m_contourCount; ++place) {
      int32_t best = place;
      for (int32_t k = place + 1; k < m_contourCount; ++k)
        if (m_contours[m_order[k]].area < m_contours[m_order[best]].area) best = k;
      std::swap(m_order[place], m_order[best]);
    }
    for (int32_t k = 0; k < m_contourCount; ++k) {
      FitContour& c = m_contours[m_order[k]];
      c.root = m_order[k];
      for (int32_t l = k + 1; l < m_contourCount; ++l) {
        const FitContour& o = m_contours[m_order[l]];
        if (o.xmin <= c.xmin && o.xmax >= c.xmax && o.ymin <= c.ymin && o.ymax >= c.ymax) {
          c.root = m_order[l];
          break;
        }
      }
    }
    // A root is later in the order than its contour, so the walk ends.
    for (int32_t c = 0; c < m_contourCount; ++c) {
      // The link found above may lead to a contour that lies inside another, so it is followed to
      // the end. An inner contour of a shape within a counter thus ends at the outermost one.
      int32_t r = m_contours[c].root;
      while (m_contours[r].root != r) r = m_contours[r].root;
      m_contours[c].root = r;
    }
  }

  void findSegments() {
    for (int32_t i = 0; i < m_pointCount; ++i) {
      const FitPoint& p = m_points[i];
      const FitPoint& q = m_points[p.next];
      // An edge with a control point at either end is part of a curve and can't serve as a stem
      // edge.
      if ((p.flags | q.flags) & kControlPoint) continue;
      int list;
      // The horizontal test comes first, so an edge shorter than 1/8 pixel both ways is listed
      // once, as horizontal.
      if (distance(p.y, q.y) < kStraight) {
        list = 0;
      } else if (distance(p.x, q.x) < kStraight) {
        list = 1;
      } else {
        continue;
      }
      const bool horizontal = list == 0;
      const int32_t a0 = horizontal ? p.x : p.y, a1 = horizontal ? q.x : q.y;
      const int32_t c0 = horizontal ? p.y : p.x, c1 = horizontal ? q.y : q.x;
      // The segment is filed under the root and not under its own contour, so that the edge of a
      // counter can pair with the outer edge across the stem between them.
      FitContour& root = m_contours[m_contours[p.contour].root];
      const int32_t s = m_segmentCount++;
      m_segments[s] = {a0 < a1 ? 1 : 0,
                       0,
                       std::min(a0, a1),
                       std::max(a0, a1),
                       std::min(a0, a1),
                       std::max(a0, a1),
                       std::min(c0, c1),
                       std::max(c0, c1),
                       std::min(c0, c1),
                       std::max(c0, c1),
                       i,
                       p.next,
                       root.segments[list],
                       kNone,
                       kNone,
                       kNone,
                       kNone};
      root.segments[list] = s;
    }
  }

  int32_t acrossOf(const FitSegment& s, int list) const {
    return list == 0 ? m_points[s.p].y : m_points[s.p].x;
  }

  // Collects segments of one direction and nearly the same position, so that a stem edge
  // interrupted by a notch or serif counts as one edge. The distance is measured to the group's
  // first segment and not to the last one added, which keeps a staircase of small steps from
  // growing into one group.
  void makeGroups(FitContour& root, int list) {
    for (int32_t s = root.segments[list]; s != kNone; s = m_segments[s].next) {
      FitSegment& g = m_segments[s];
      if (g.visited) continue;
      g.visited = 1;
      // The search can start after g, because each segment before it in the list already leads or
      // has joined a group.
      for (int32_t t = g.next; t != kNone; t = m_segments[t].next) {
        FitSegment& o = m_segments[t];
        if (o.visited || o.direction != g.direction) continue;
        if (distance(acrossOf(o, list), acrossOf(g, list)) > kSameEdge) continue;
        o.visited = 1;
        o.nextInGroup = g.nextInGroup;
        g.nextInGroup = t;
        g.mergedAlongLow = std::min(g.mergedAlongLow, o.alongLow);
        g.mergedAlongHigh = std::max(g.mergedAlongHigh, o.alongHigh);
        g.mergedAcrossLow = std::min(g.mergedAcrossLow, o.acrossLow);
        g.mergedAcrossHigh = std::max(g.mergedAcrossHigh, o.acrossHigh);
      }
      g.nextGroup = root.groups[list];
      root.groups[list] = s;
    }
  }

  void pairStems(FitContour& root, int list, int32_t orientation) {
    const int64_t maxStem = ADFFixedMul(kMaxStemPerEm, m_ppem);
    for (int32_t gi = root.groups[list]; gi != kNone; gi = m_segments[gi].nextGroup) {
      FitSegment& g = m_segments[gi];
      // Only the edge on the low side of the ink starts a pair. In a counterclockwise shape
      // (orientation 0) that is a horizontal edge running right (direction 1) or a vertical one
      // running down (direction 0); in a clockwise shape both are reversed.
      if ((list == 0) == (g.direction == orientation)) continue;
      const int64_t gLength = int64_t(g.mergedAlongHigh) - g.mergedAlongLow;
      int32_t best = kNone;
      int64_t bestDistance = 0;
      for (int32_t hi = root.groups[list]; hi != kNone; hi = m_segments[hi].nextGroup) {
        const FitSegment& h = m_segments[hi];
        if (hi == gi || h.direction == g.direction) continue;
        const int64_t d = int64_t(acrossOf(h, list)) - acrossOf(g, list);
        // The opposite edge must lie above or to the right, at most a tenth of an em away. At 20
        // pixels per em that is 0x1999 * 20 = 131060, just under 2 pixels.
        if (d <= 0 || d > maxStem) continue;
        const int64_t overlap = int64_t(std::min(g.mergedAlongHigh, h.mergedAlongHigh)) -
                                std::max(g.mergedAlongLow, h.mergedAlongLow);
        const int64_t length = std::max(gLength, int64_t(h.mergedAlongHigh) - h.mergedAlongLow);
        // The edges must face each other over at least 1/32 of the longer one, so edges that are
        // close but lie side by side make no stem.
        if (overlap < length / 32) continue;
        if (best == kNone || d <= bestDistance) best = hi, bestDistance = d;
      }
      if (best == kNone) continue;
      FitSegment& h = m_segments[best];
      if (h.backLink != kNone) {
        FitSegment& old = m_segments[h.backLink];
        // An opposite edge serves one stem only. When two edges claim it, the higher one, which is
        // nearer to it, wins. The loser is not searched again and makes no zone.
        if (acrossOf(g, list) < acrossOf(old, list)) continue;
        old.partner = kNone;
      }
      g.partner = best;
      h.backLink = gi;
    }
  }

  int32_t makeZones(const Axis& axis, ADFStemZone* zones) {
    int32_t n = 0;
    for (int32_t k = 0; k < m_contourCount; ++k) {
      const FitContour& root = m_contours[m_order[k]];
      if (root.root != m_order[k]) continue;
      for (int32_t gi = root.groups[axis.list]; gi != kNone; gi = m_segments[gi].nextGroup) {
        const FitSegment& g = m_segments[gi];
        if (g.partner == kNone) continue;
        const FitSegment& h = m_segments[g.partner];
        // The group's segments may differ slightly in position, so the middle of their range
        // stands for the edge.
        const int32_t position = middle(g.mergedAcrossLow, g.mergedAcrossHigh);
        ADFStemZone& z = zones[n++];
        z = ADFStemZone{};
        z.position = position;
        z.thickness = wrapSub(middle(h.mergedAcrossLow, h.mergedAcrossHigh), position);
        z.extentLow = std::min(g.mergedAlongLow, h.mergedAlongLow);
        z.extentHigh = std::max(g.mergedAlongHigh, h.mergedAlongHigh);
        z.pixel = position >> 16;
        // The first edge aims at the centre of its pixel. An edge at 5.25 takes pixel 5 (5.5) and
        // may drop to 4 (4.5); one at 5.75 also takes pixel 5, but has no other choice, since 4.5
        // would be too far away.
        z.alternative = (position & 0xFFFF) < kFixedHalf ? z.pixel - 1 : z.pixel;
        z.group = gi;
        z.chain = kNone;
      }
    }
    return n;
  }

  // Moves the points of a group's segments that have not moved on the axis.
  void moveGroup(const Axis& axis, int32_t group, int32_t delta) {
    for (int32_t s = group; s != kNone; s = m_segments[s].nextInGroup) {
      for (int32_t i : {m_segments[s].p, m_segments[s].q}) {
        FitPoint& p = m_points[i];
        // Neighbouring segments share a corner, which must move once only. The first group to
        // reach it decides. The flag is kept per axis, so a corner between a horizontal and a
        // vertical edge still moves on both.
        if (p.flags & axis.moved) continue;
        p.*axis.fitted = wrapAdd(p.*axis.fitted, delta);
        p.flags |= axis.moved;
      }
    }
  }

  void moveEdges(const Axis& axis, const ADFStemZone* zones, int32_t n) {
    // 0 at 14 pixels per em and below, 1.0 at 30 and above.
    const int32_t b = std::clamp(wrapSub(m_ppem >> 4, 0xE000), 0, kFixedOne);
    for (int32_t k = 0; k < n; ++k) {
      const ADFStemZone& z = zones[k];
      const int32_t delta1 = wrapSub(wrapAdd(wrapMul(z.pixel, kFixedOne), kFixedHalf), z.position);
      moveGroup(axis, z.group, delta1);
      int32_t fitted = z.thickness;
      // Stems under a pixel are thickened towards one pixel as b grows, and wider ones keep their
      // width. At 22 pixels per em b is 0.5, so a stem of 0.3 is treated as 0.5 and becomes 0.75,
      // and one of 0.75 becomes 0.875.
      if (z.thickness < kFixedHalf) {
        fitted = wrapAdd(ADFFixedMul(kFixedHalf, kFixedOne - b), b);
      } else if (z.thickness < kFixedOne) {
        fitted = wrapAdd(ADFFixedMul(z.thickness, kFixedOne - b), b);
      }
      // The second edge first follows the first and then takes up the change in width. With a
      // first edge at 5.25 in pixel 5 and a width of 0.75, delta1 is 0.25; the opposite edge moves
      // from 6.0 by 0.25 - 0.75 + 0.875 to 6.375, which is 5.5 + 0.875.
      moveGroup(axis, m_segments[z.group].partner, wrapAdd(wrapSub(delta1, z.thickness), fitted));
    }
  }

  void interpolateContour(const FitContour& c) {
    for (const Axis* axis : {&kAxisY, &kAxisX}) {
      int32_t first = kNone, previous = kNone;
      for (int32_t i = c.first; i <= c.last; ++i) {
        if (!(m_points[i].flags & axis->moved)) continue;
        if (first == kNone) first = i;
        if (previous != kNone) interpolateAxis(*axis, previous, i);
        previous = i;
      }
      // The stretch from the last moved point over the ring's start to the first one is still
      // open. A contour without a moved point on this axis keeps its coordinates there.
      if (first != kNone) interpolateAxis(*axis, previous, first);
    }
  }
  void interpolateAxis(const Axis& axis, int32_t a, int32_t b) {
    if (axis.list == 0) {
      ADFInterpolateY(m_points, a, b);
    } else {
      ADFInterpolateX(m_points, a, b);
    }
  }

  void writeBack() {
    for (int32_t i = 0; i < m_pointCount; ++i) {
      const FitPoint& p = m_points[i];
      ADFFixedPathElement& e = m_elements[p.element];
      if (p.flags & kControlPoint) {
        e.cx = p.fx, e.cy = p.fy;
      } else {
        e.x = p.fx, e.y = p.fy;
      }
    }
    for (int32_t c = 0; c < m_contourCount; ++c) {
      const FitContour& k = m_contours[c];
      if (k.closingElement == kNone) continue;
      // The closing duplicate has no point of its own, so it takes the fitted start; otherwise the
      // contour would no longer end where it began.
      m_elements[k.closingElement].x = m_points[k.first].fx;
      m_elements[k.closingElement].y = m_points[k.first].fy;
    }
  }

  ADFFixedPathElement* m_elements;
  int32_t m_count, m_ppem;
  FitPoint* m_points;
  FitContour* m_contours;
  FitSegment* m_segments;
  int32_t* m_order;
  ADFStemZone* m_zones;
  int32_t m_pointCount = 0, m_contourCount = 0, m_segmentCount = 0;
};

// --- strokes ---

ADFStemZone lineZone(int32_t position, int32_t a, int32_t b) {
  ADFStemZone z{};
  z.position = position;
  z.extentLow = std::min(a, b);
  z.extentHigh = std::max(a, b);
  z.pixel = static_cast<int32_t>((int64_t(position) + kFixedHalf) >> 16);
  z.alternative = int64_t(z.pixel) * kFixedOne <= position ? z.pixel : z.pixel - 1;
  z.chain = kNone;
  return z;
}

// The coordinate mapped between the zones around it.
int32_t mapThroughZones(int32_t v, const ADFStemZone* zones, int32_t n, int32_t low, int32_t high) {
  int32_t k0, p0, k1, p1;
  ADFZoneBelow(v, zones, n, low, &k0, &p0);
  ADFZoneAbove(v, zones, n, high, &k1, &p1);
  // Equal keys mean that v lies on a zone, and dividing by their difference has to be avoided.
  // Otherwise v keeps its share of the gap: with low = 0 and a zone at 3.25 on pixel 3, a v of
  // 1.625 is halfway and becomes 1.5.
  if (k1 == k0) return p0;
  uint32_t status;  // k1 differs from k0: the quotient is had or is 0
  return wrapAdd(p0, ADFFixedMul(ADFFixedDiv(wrapSub(v, k0), wrapSub(k1, k0), &status), wrapSub(p1, p0)));
}

// The first zone whose extent holds `along` and whose line lies within
// 0.2 pixel of `across`.
const ADFStemZone* snapZone(const ADFStemZone* zones, int32_t n, int32_t along, int32_t across) {
  for (int32_t k = 0; k < n; ++k) {
    const ADFStemZone& z = zones[k];
    if (along >= z.extentLow && along <= z.extentHigh && distance(z.position, across) <= kSnapReach)
      return &z;
  }
  return nullptr;
}

}  // namespace

void ADFSortZones(ADFStemZone* zones, int32_t count) {
  for (int32_t place = 0; place < count; ++place) {
    int32_t best = place;
    for (int32_t k = place + 1; k < count; ++k)
      if (zones[k].position < zones[best].position) best = k;
    if (best != place) std::swap(zones[place], zones[best]);
  }
}

void ADFLinkZones(ADFStemZone* zones, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    ADFStemZone& z = zones[i];
    // Zones are still on their first pixels here, which rise with position, so the walk down can
    // stop at the first zone out of reach. It expects linkCount to be 0 at entry and lists the
    // nearest link first.
    for (int32_t j = i - 1; j >= 0 && int64_t(z.pixel) - zones[j].pixel <= kZoneReach && z.linkCount < 4;
         --j) {
      if (!overlaps(zones[j], z)) continue;
      bool shadowed = false;
      // A zone hidden behind a nearer linked one is skipped, since that nearer zone already keeps
      // its distance from it.
      for (int32_t k = 0; k < z.linkCount && !shadowed; ++k) shadowed = overlaps(zones[j], zones[z.links[k]]);
      if (!shadowed) z.links[z.linkCount++] = j;
    }
  }
}

void ADFResolveZones(ADFStemZone* zones, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    ADFStemZone& z = zones[i];
    z.locked = 1;
    if (z.linkCount == 0) {
      z.canDrop = z.pixel > z.alternative;
      continue;
    }
    for (int32_t k = 0; k < z.linkCount; ++k) {
      ADFStemZone& l = zones[z.links[k]];
      // Only a gap of exactly one pixel is a conflict. The cheapest remedy comes first: a lower
      // zone that may drop does so. With the lower zone at pixel 4, alternative 3, and this one at
      // 5, the gap becomes 2. If the lower zone was settled earlier, this one moves up, provided
      // it has no alternative. A locked one is released with the chain below it.
      if (int64_t(z.pixel) - l.pixel != 1) continue;
      if (l.canDrop) {
        l.pixel = l.alternative;
        l.canDrop = 0;
        l.locked = 0;
      } else if (!l.locked) {
        if (z.pixel == z.alternative) z.pixel += 1;
      } else {
        releaseFrom(zones, z.links[k]);
      }
    }
    int32_t top = zones[z.links[0]].pixel;
    for (int32_t k = 0; k < z.linkCount; ++k) {
      const ADFStemZone& l = zones[z.links[k]];
      top = std::max(top, l.pixel);
      // The zone stays locked only if each zone it links to is locked and their alternatives are
      // at least two apart. A later release can then put the whole chain on its alternatives
      // without creating a new conflict.
      if (!l.locked || int64_t(z.alternative) - l.alternative <= 1) z.locked = 0;
    }
    // The gap could not be opened, so the two zones share a pixel. Clearing canDrop and locked
    // keeps later zones from pulling them apart again.
    if (int64_t(z.pixel) - top == 1) {
      z.pixel = top;
      z.canDrop = 0;
      z.locked = 0;
      z.merged = 1;
    } else {
      // A later drop must leave more than one pixel to the highest zone below, so that the zones
      // underneath need not be looked at again.
      z.canDrop = z.pixel > z.alternative && int64_t(z.alternative) - top > 1;
    }
  }
}

void ADFZoneBelow(int32_t v, const ADFStemZone* zones, int32_t count, int32_t fallback, int32_t* keyOut,
                  int32_t* pixelOut) {
  *keyOut = *pixelOut = fallback;
  for (int32_t k = 0; k < count && zones[k].position <= v; ++k) {
    // A merged zone has the pixel of a zone below it. Used as an anchor, it would squeeze
    // everything between the two onto one coordinate.
    if (zones[k].merged) continue;
    *keyOut = zones[k].position;
    *pixelOut = wrapMul(zones[k].pixel, kFixedOne);
  }
}

void ADFZoneAbove(int32_t v, const ADFStemZone* zones, int32_t count, int32_t fallback, int32_t* keyOut,
                  int32_t* pixelOut) {
  *keyOut = *pixelOut = fallback;
  for (int32_t k = count - 1; k >= 0 && zones[k].position >= v; --k) {
    if (zones[k].merged) continue;
    *keyOut = zones[k].position;
    *pixelOut = wrapMul(zones[k].pixel, kFixedOne);
  }
}

int ADFGridFitOutline(ADFCore*, ADFFixedPathElement* elements, int32_t count, int32_t pixelsPerEm) {
  if (!elements || count <= 0) return 0;
  WorkBlock block(OutlineFit::bytes(size_t(count)));
  if (!block.ok()) return 0;
  OutlineFit fit(elements, count, pixelsPerEm, block);
  fit.run();
  return 1;
}

int ADFGridFitStroke(ADFCore*, ADFFixedPathElement* elements, int32_t count, int32_t* width, int32_t xLow,
                     int32_t yLow, int32_t xHigh, int32_t yHigh) {
  if (!elements || count <= 0) return 0;
  // Each line adds at most one zone to each array, and a line of no length adds one to both, so
  // count records per array are enough.
  WorkBlock block(2 * WorkBlock::bytes<ADFStemZone>(size_t(count)));
  if (!block.ok()) return 0;
  ADFStemZone* hZones = block.take<ADFStemZone>(size_t(count));
  ADFStemZone* vZones = block.take<ADFStemZone>(size_t(count));
  int32_t hCount = 0, vCount = 0;
  int32_t sx = 0, sy = 0;
  for (int32_t k = 0; k < count; ++k) {
    const ADFFixedPathElement& e = elements[k];
    if (e.op == kADFLineTo) {
      if (e.y == sy) hZones[hCount++] = lineZone(e.y, sx, e.x);
      if (e.x == sx) vZones[vCount++] = lineZone(e.x, sy, e.y);
    }
    sx = e.x, sy = e.y;
  }
  for (auto [zones, n] : {std::pair{hZones, hCount}, std::pair{vZones, vCount}}) {
    ADFSortZones(zones, n);
    ADFLinkZones(zones, n);
    ADFResolveZones(zones, n);
  }

  for (int32_t k = 0; k < count; ++k) {
    ADFFixedPathElement& e = elements[k];
    // Both lookups use the position before snapping, because the second would otherwise test
    // against a y that has already moved.
    const int32_t x = e.x, y = e.y;
    uint32_t op = uint32_t(e.op);
    if (const ADFStemZone* z = snapZone(hZones, hCount, x, y)) {
      e.y = wrapMul(z->pixel, kFixedOne);
      op |= kSnappedY;
    }
    if (const ADFStemZone* z = snapZone(vZones, vCount, y, x)) {
      e.x = wrapMul(z->pixel, kFixedOne);
      op |= kSnappedX;
    }
    // The marks travel in the two top bits of op, which therefore must be free in the path's op
    // codes. They have to be cleared below before op is compared again.
    e.op = static_cast<int32_t>(op);
  }
  for (int32_t k = 0; k < count; ++k) {
    ADFFixedPathElement& e = elements[k];
    const uint32_t op = uint32_t(e.op);
    if (!(op & kSnappedY)) e.y = mapThroughZones(e.y, hZones, hCount, yLow, yHigh);
    if (!(op & kSnappedX)) e.x = mapThroughZones(e.x, vZones, vCount, xLow, xHigh);
    e.op = static_cast<int32_t>(op & ~(kSnappedX | kSnappedY));
    if (e.op == kADFCurveTo) {
      // Control points are not snapped, even close to a zone; they follow the mapping between
      // zones like other loose points.
      e.cy = mapThroughZones(e.cy, hZones, hCount, yLow, yHigh);
      e.cx = mapThroughZones(e.cx, vZones, vCount, xLow, xHigh);
    }
  }

  int32_t whole = static_cast<int32_t>(uint32_t(*width) & 0xFFFF0000u);
  // A width of 2.5 has the fraction 0x8000 and stays 2, while 2.51 rounds up to 3. Anything that
  // ends below one pixel becomes 1.
  if ((*width & 0xFFFF) >= kRoundUpWidth) whole = wrapAdd(whole, kFixedOne);
  if (whole < kFixedOne) whole = kFixedOne;
  // The shift gives both parities the same edge positions. A width of 3 around 5.0 covers 3.5 to
  // 6.5, and a width of 2 moved to 5.5 covers 4.5 to 6.5, so the edges lie on half pixels either
  // way.
  if (((whole >> 16) & 1) == 0) {
    for (int32_t k = 0; k < count; ++k) {
      ADFFixedPathElement& e = elements[k];
      e.x = wrapAdd(e.x, kFixedHalf), e.y = wrapAdd(e.y, kFixedHalf);
      if (e.op == kADFCurveTo) e.cx = wrapAdd(e.cx, kFixedHalf), e.cy = wrapAdd(e.cy, kFixedHalf);
    }
  }
  *width = whole;
  return 1;
}

}  // namespace text
