// Density fills: the glyph set, its row preparation and the coverage run
// procedures of fill types 3 and 4. See DensityFill.h.
#include "render/raster/DensityFill.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/Check.h"
#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"

namespace render {
namespace {

constexpr int32_t kInitialCapacity = 32;
constexpr int32_t kRowNone = INT32_MIN;  // no row prepared since the glyphs changed

// Left fills the high half, so a signed compare orders by left: left -2, right 3 gives 0xFFFE0003,
// which is negative and sorts before left 0. The low half compares as unsigned and only breaks
// ties between equal lefts.
int32_t activeKey(const DensityGlyph& g) {
  return int32_t(uint32_t(uint16_t(g.left)) << 16 | uint16_t(g.right));
}

// One lane composited through coverage m of a glyph lane C under alpha u;
// the difference may be negative, so the shift is arithmetic.
uint16_t coverLane(int32_t c, int32_t C, int32_t u, int32_t m) {
  // With c = 200, C = 0, u = 255 and m = 128, the full-coverage change is 0 - 199, half of it
  // rounds down to -100, and the lane becomes 100.
  return uint16_t(c + ((m * (C - ((u * c) >> 8))) >> 8));
}

// Walks the glyphs crossing [x1, x2) of the current row, handing each with
// its image row and the clipped pixel range to visit(glyph, line, from, to).
template <class Visit>
void walkGlyphs(RDensityInfo& info, RColor* colour, int32_t x1, int32_t x2, Visit visit) {
  // Glyph edges are int16 and right is exclusive, so no glyph covers pixel 32767 or beyond.
  if (x1 >= 32767) return;
  x2 = std::min(x2, 32767);
  const int32_t row = colour->context()->m_pixelRow;
  // Must come before activeStart(), because a rebuilt list also resets the walk position.
  info.prepareRow(row);
  const std::vector<RDensityInfo::KeyPair>& active = info.active();
  for (size_t i = size_t(info.activeStart(x1)); i < active.size(); ++i) {
    const DensityGlyph& g = *active[i].entry;
    // The list is sorted by left, so no later glyph can reach into the range either.
    if (g.left >= x2) break;
    const int32_t imageRow = row - g.top;
    // The active list may still hold glyphs that ended above this row, and an image may be shorter
    // than its box.
    if (imageRow < 0 || imageRow >= g.image.height) continue;
    const int32_t from = std::max<int32_t>(x1, g.left);
    const int32_t to = std::min({x2, int32_t(g.right), g.left + g.image.width});
    if (from >= to) continue;
    // Rows are stored bottom-up: in an image of height 10, image row 0 starts 9 * rowBytes into
    // bits.
    visit(g, g.image.bits + int64_t(g.image.height - 1 - imageRow) * g.image.rowBytes, from, to);
  }
}

}  // namespace

RDensityInfo::RDensityInfo(RasterPlayer* player) : m_player(player) { init(); }

// The renderer is called from here, so the player and its glyph renderer must outlive the set.
RDensityInfo::~RDensityInfo() { release(); }

// Gives nothing back to the renderer, so a set that still holds glyphs needs release() first.
void RDensityInfo::init() {
  m_prepared = false;
  m_count = 0;
  m_firstGlyph = 0;
  m_entries.assign(kInitialCapacity, DensityGlyph{});
  m_index.assign(kInitialCapacity, KeyPair{0, nullptr});
  for (int32_t i = 0; i < kInitialCapacity; ++i) m_index[size_t(i)].entry = &m_entries[size_t(i)];
  m_active.clear();
  m_active.reserve(8);
  m_settings.clear();
  m_settings.reserve(2);
  m_lastRow = 32767;
  m_top = m_next = -32767;
  m_activePosition = 0;
}

DensityGlyphRenderer* RDensityInfo::renderer() {
  // Looked up on first need and then kept; without a player it stays null and callers skip
  // painting and releasing.
  if (!m_renderer && m_player) m_renderer = m_player->glyphRenderer();
  return m_renderer;
}

void RDensityInfo::reserve(int32_t n) {
  if (capacity() >= n) return;
  // Resizing may move the entries, which leaves every DensityGlyph pointer in the pairs dangling
  // until the loop below rebuilds them.
  m_entries.resize(size_t(n));
  m_index.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    DensityGlyph& entry = m_entries[size_t(i)];
    // Slots past the count can still name images of glyphs already given back.
    if (i >= m_count) entry.image = {};
    m_index[size_t(i)] = {i < m_count ? entry.top : 0, &entry};
  }
  // The active list named the old entries and the pairs lost their order.
  m_active.clear();
  m_prepared = false;
}

void RDensityInfo::grow(int32_t extra) { reserve(m_count + extra); }

void RDensityInfo::addGlyph(const DensityGlyph& glyph, const CSMSettings& settings) {
  if (m_prepared) {
    // The set restarts: the glyphs drawn before go back to the renderer.
    if (DensityGlyphRenderer* r = renderer())
      for (int32_t i = 0; i < m_count; ++i) r->releaseGlyph(m_entries[size_t(i)]);
    m_count = 0;
    m_prepared = false;
    m_active.clear();
    // Sorting permuted the pairs; appending relies on pair i naming entry i again.
    for (size_t i = 0; i < m_index.size(); ++i) m_index[i].entry = &m_entries[i];
  }
  // The count is 0 here only after release() emptied the tables; otherwise the capacity doubles.
  if (m_count == capacity()) reserve(m_count ? m_count * 2 : 20);
  // A restart keeps this table, so settings seen before the restart get their old index back.
  const auto found = std::find(m_settings.begin(), m_settings.end(), settings);
  const size_t settingsIndex = size_t(found - m_settings.begin());
  if (found == m_settings.end()) m_settings.push_back(settings);
  // Taken after reserve(), which may move the entries.
  DensityGlyph& entry = m_entries[size_t(m_count)];
  entry = glyph;
  entry.settings = uint16_t(settingsIndex);
  m_index[size_t(m_count)] = {entry.top, &entry};
  ++m_count;
}

void RDensityInfo::prepareRow(int32_t row) {
  if (!m_prepared) {
    m_prepared = true;
    if (m_count > 1) sortKeyPairs(m_index.data(), 0, m_count - 1);
    renderer();
    m_top = m_next = -32767;
    m_firstGlyph = 0;
    // Lower than any real row, so the first row is not taken for a repeat or for a step upwards.
    m_lastRow = kRowNone;
  }
  // Further runs of the same row keep the walk position that activeStart() has reached.
  if (row == m_lastRow) return;
  // Moving up, glyphs already passed as finished may cross the row again, so the scan starts over.
  if (row < m_lastRow) {
    m_firstGlyph = 0;
    m_top = m_next = -32767;
  }
  // The list serves rows m_top to m_next - 1: with tops 10 and 20, the one built at row 12 lasts
  // through row 19, and row 20 rebuilds it.
  if (row < m_top || row >= m_next) {
    while (m_firstGlyph < m_count && m_index[size_t(m_firstGlyph)].entry->bottom <= row) ++m_firstGlyph;
    m_active.clear();
    bool any = false;
    int32_t i = m_firstGlyph;
    for (; i < m_count && m_index[size_t(i)].entry->top <= row; ++i) {
      DensityGlyph& g = *m_index[size_t(i)].entry;
      // m_firstGlyph stops at the first glyph still open, so finished ones behind a tall glyph are
      // passed over here.
      if (g.bottom <= row) continue;
      // Images are made when a row first needs them; a glyph that got none is tried again at the
      // next rebuild.
      if (!g.image.bits && m_renderer) m_renderer->paintGlyph(g, m_settings[g.settings]);
      if (!g.image.bits) continue;  // the renderer could not make its image
      if (!any) m_top = g.top, any = true;
      m_active.push_back({activeKey(g), &g});
    }
    if (!any) m_top = row;
    m_next = i < m_count ? m_index[size_t(i)].entry->top : 32767;
    if (m_active.size() > 1) sortKeyPairs(m_active.data(), 0, int32_t(m_active.size()) - 1);
  }
  m_lastRow = row;
  m_activePosition = 0;
  m_lastX = INT32_MIN;
}

int32_t RDensityInfo::activeStart(int32_t x1) {
  // Runs normally advance to the right; a step back to the left has to look at the leading glyphs
  // again.
  if (x1 < m_lastX) m_activePosition = 0;
  m_lastX = x1;
  // Sorted by left x: a leading glyph that ends before x1 ends before every later x1 too.
  while (size_t(m_activePosition) < m_active.size() && m_active[size_t(m_activePosition)].entry->right <= x1)
    ++m_activePosition;
  return m_activePosition;
}

void RDensityInfo::release() {
  if (DensityGlyphRenderer* r = renderer())
    for (int32_t i = 0; i < m_count; ++i) r->releaseGlyph(m_entries[size_t(i)]);
  // A zero count makes a second release(), such as the destructor's, give nothing back twice.
  m_count = 0;
  m_prepared = false;
  m_entries = {};
  m_index = {};
  m_active = {};
  m_settings = {};
}

// Quicksort around the middle key with both bounds inclusive; pairs with equal keys may change
// order.
void sortKeyPairs(RDensityInfo::KeyPair* pairs, int32_t first, int32_t last) {
  while (first < last) {
    const int32_t pivot = pairs[first + (last - first) / 2].key;
    int32_t i = first, j = last;
    while (i <= j) {
      while (pairs[i].key < pivot) ++i;
      while (pairs[j].key > pivot) --j;
      // Keys equal to the pivot are swapped too, so both indexes move on and the loop ends.
      if (i <= j) std::swap(pairs[i++], pairs[j--]);
    }
    // Recurse on the smaller part, loop on the larger: the depth stays logarithmic.
    if (j - first < last - i) {
      sortKeyPairs(pairs, first, j);
      first = i;
    } else {
      sortKeyPairs(pairs, i, last);
      last = j;
    }
  }
}

void coverageRun(RDensityInfo& info, RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  walkGlyphs(info, colour, x1, x2, [&](const DensityGlyph& g, const uint8_t* line, int32_t from, int32_t to) {
    const RunPixel C = unpackRunPixel(g.color);
    const int32_t u = C.alpha;
    for (int32_t x = from; x < to; ++x) {
      // Coverage is indexed from the glyph's left edge, while run starts at x1.
      const int32_t m = line[x - g.left];
      if (m == 0) continue;
      RunPixel& p = run[x - x1];
      p = {coverLane(p.blue, C.blue, u, m), coverLane(p.green, C.green, u, m), coverLane(p.red, C.red, u, m),
           uint16_t(p.alpha + ((m * (u - ((u * p.alpha) >> 8))) >> 8))};
    }
  });
}

void subpixelCoverageRun(RDensityInfo& info, RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  walkGlyphs(info, colour, x1, x2, [&](const DensityGlyph& g, const uint8_t* line, int32_t from, int32_t to) {
    const RunPixel C = unpackRunPixel(g.color);
    const int32_t u = C.alpha;
    for (int32_t x = from; x < to; ++x) {
      uint32_t w;
      // Copied bytewise, as the row pointer carries no alignment guarantee for a 32-bit read.
      std::memcpy(&w, line + 4 * (x - g.left), 4);
      if (w >> 24) {
        // With n = 3 at x = 10, x becomes 13 and the loop's increment goes on at 14.
        x += int32_t(w >> 24);  // this pixel and the n after it are uncovered
        continue;
      }
      RunPixel& p = run[x - x1];
      // Each colour lane has its own coverage; p.alpha keeps its value.
      p.red = coverLane(p.red, C.red, u, int32_t((w >> 16) & 0xff));
      p.green = coverLane(p.green, C.green, u, int32_t((w >> 8) & 0xff));
      p.blue = coverLane(p.blue, C.blue, u, int32_t(w & 0xff));
    }
  });
}

namespace {

using CoverageProcedure = void (*)(RDensityInfo&, RColor*, int32_t, int32_t, RunPixel*);

CoverageProcedure coverageProcedure(const RColor* colour) {
  // The choice must match the image format, since the word procedure reads four bytes per pixel
  // where the other reads one.
  return colour->fillType == kFillCoverageClipped ? subpixelCoverageRun : coverageRun;
}

}  // namespace

void densityRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  RDensityInfo* info = colour->densityInfo();
  if (!info) return;
  // Below 2 the glyphs go straight onto run; other blends need them alone first, composited over
  // transparent black in work, for finishFillRun to combine with run.
  if (colour->blend < 2) return coverageProcedure(colour)(*info, colour, x1, x2, run);
  PLUMO_DCHECK(x2 - x1 <= kMaxRun);
  alignas(16) RunPixel work[kMaxRun] = {};
  coverageProcedure(colour)(*info, colour, x1, x2, work);
  finishFillRun(colour, work, run, x2 - x1, false);
}

void densitySpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag) {
  RasterContext* context = colour->context();
  alignas(16) RunPixel work[kMaxRun];
  // Cut into pieces of at most kMaxRun pixels, the size of work and the limit of
  // densityRunProcedure.
  for (int32_t x = x1; x < x2; x += kMaxRun) {
    const int32_t end = std::min(x2, x + kMaxRun);
    // The glyphs composite over what is in work, so the canvas pixels must be there first.
    context->m_spans.read(context, x, end, work);
    densityRunProcedure(colour, x, end, work);
    context->m_spans.write(context, x, end, work, flag);
  }
}

void densityFetchPixel(RColor* colour, int32_t x) {
  colour->pixel = densityCompositePixel(colour, x, RunPixel{0, 0, 0, 0});
}

RunPixel densityCompositePixel(RColor* colour, int32_t x, const RunPixel& below) {
  RunPixel v = below;
  // A one-pixel run whose element 0 is x; without a glyph set, below is returned unchanged.
  if (RDensityInfo* info = colour->densityInfo()) coverageProcedure(colour)(*info, colour, x, x + 1, &v);
  colour->pixel = v;
  return v;
}

}  // namespace render
