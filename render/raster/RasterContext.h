// The raster context binds the scanline rasterizer to one canvas and one
// clip: it carries the anti-alias factor, sorts a shape's edges into
// buckets by their first sub-pixel row, and keeps the list of active edges
// (those crossing the current row) in x order for the paint loop.
//
// Coordinates: edges, bucket rows, the device clip and the painted range are
// device sub-pixels (pixels times the anti-alias factor); the canvas, the
// pixel clip and the row pointer are pixels. Invariant: the active list is
// ordered by x after addActiveEdges and after sortActiveEdges.
#pragma once

#include <cstdint>

#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/REdge.h"
#include "render/raster/RRun.h"
#include "render/raster/RasterTables.h"

namespace render {

class RasterContext;

// The bit of RasterContext::m_qualityFlags that allows bitmap smoothing.
inline constexpr int32_t kQualitySmoothing = 1;

// An edge that crosses the current row, stepped row by row. Aligned to a
// cache line, so that what the passes read of it is one line.
struct alignas(64) RActiveEdge {
  enum Kind : uint8_t { kVertical = 0, kSloped = 1, kCurve = 2, kCurveAliased = 3 };

  // Steps the edge to row (sub-pixels) from its top; without anti-aliasing
  // curves step in the aliased kind, with a correction along the chord.
  void setup(const RasterContext& context, const REdge& edge, int32_t row, bool noAntialias);

  // Steps the edge from the current row to row + 1 (its x at the next row);
  // lines step here, curves out of line.
  void step(int32_t row) {
    if (kind == kVertical) return;
    if (kind == kSloped) {
      x16 += dx;
      x = pixelOf(x16);
      return;
    }
    stepCurve(row);
  }
  void stepCurve(int32_t row);
  // Curves: the forward differences up to the 16.16 row target; true when a step was taken.
  bool stepCurveTo(int64_t target);
  // The pixel x of a 16.16 position, rounded. The steps of a curve err (a
  // tall one with a far control point by many sub-pixels), so one that
  // touches an end of the int16 range may be carried past it: its x stays
  // at that end, beyond every clip, instead of wrapping.
  static int16_t pixelOf(int64_t x16) {
    const int64_t x = (x16 + 0x8000) >> 16;
    return int16_t(x < INT16_MIN ? INT16_MIN : x > INT16_MAX ? INT16_MAX : x);
  }

  // What every pass over the active list reads comes first, within one
  // cache line; the stepping state after it.
  RActiveEdge* next;
  RActiveEdge* previous;
  int16_t x;        // current pixel x: (x16 + 0x8000) >> 16, held to int16
  int16_t lastRow;  // y2 of the edge
  int8_t direction;
  uint8_t edgeClass;
  uint8_t rule;
  uint8_t kind;
  uint8_t rowKind;    // what its colours paint on the rows of an aligned band
  uint8_t bindsClip;  // one of its colours is a clip colour
  RColor* color1;
  RColor* color2;
  // The position and differences are 64-bit: a curve that spans few rows
  // but whose control point lies far aside moves hundreds of sub-pixels a
  // step, past what 8.24 holds in 32 bits, and a line may cross the whole
  // int16 range in one row. Where 32 bits suffice the values are the same.
  int64_t dx;   // lines: 16.16 per row; curves: first x difference, 8.24
  int64_t dy;   // curves: first y difference, 8.24
  int64_t ddx;  // curves: second differences, 8.24
  int64_t ddy;
  int64_t x16;
  int64_t y16;
  int32_t stepsLeft;
};

// The rows of an aligned band that an edge's colours paint: the same words
// on every row (solids without layers, and clips), words that may differ
// from row to row, or the background under the batch.
enum : uint8_t { kRowFree = 0, kRowBound = 1, kRowBackground = 2 };

// RActiveEdge records handed out from blocks that are kept for later paints.
class RActiveEdgeAllocator {
 public:
  explicit RActiveEdgeAllocator(int32_t blockCapacity = 256) : m_blockCapacity(blockCapacity) {}
  ~RActiveEdgeAllocator();
  RActiveEdgeAllocator(const RActiveEdgeAllocator&) = delete;
  RActiveEdgeAllocator& operator=(const RActiveEdgeAllocator&) = delete;

  // Null when no block or block array can be had.
  RActiveEdge* alloc();
  // Makes every record free again; the blocks stay.
  void reset();
  bool hasBlocks() const { return m_arrayCapacity > 0 && m_blocks[0]; }

 private:
  int32_t m_used = 0;  // items used in the current block
  int32_t m_blockCapacity;
  RActiveEdge* m_block = nullptr;
  RActiveEdge** m_blocks = nullptr;
  int32_t m_blockIndex = -1;
  int32_t m_arrayCapacity = 0;
};

class RasterContext {
 public:
  explicit RasterContext(RasterPlayer* player = nullptr);
  ~RasterContext();
  RasterContext(const RasterContext&) = delete;
  RasterContext& operator=(const RasterContext&) = delete;

  // Binds to a canvas (or none) and a clip (or none); a factor of 0 keeps
  // the current anti-alias factor.
  void attach(Canvas* canvas, const SRECT* clip, int32_t antialiasFactor);
  // Prepares the buckets and clears the per-paint state for a new batch of
  // shapes; called after every attach.
  void resetBatch();
  // Buckets a shape's edges by their first row.
  void addEdges(REdge* list);
  // Activates the edges of the current row's bucket, stepped to row.
  void addActiveEdges(int32_t row);
  void sortActiveEdges();
  // The first row after row whose bucket holds edges, or the end of the clip.
  int32_t nextEdgeRow(int32_t row) const;
  // 0: pixel-aligned vertical clip edge, 1: pixel-aligned vertical edge, 2: any other.
  int32_t edgeClass(const REdge& edge, int32_t subpixelMask) const;
  // Numbers the innermost layer of a blend-layer record (when given) with
  // the current layer number and advances the layer counter.
  void numberLayer(LayerRecord* record);
  // Composites a run over the canvas pixels x1..x2-1 of the current row.
  void compositeRun(int32_t x1, int32_t x2, const RunPixel* run);
  // Composites a run of one colour over x1..x2-1, as compositeRun would.
  void compositeUniformRun(int32_t x1, int32_t x2, const RunPixel& colour);
  // Composites the colours covering x1..x2-1, topmost first, into the canvas.
  void compositeColorStack(int32_t x1, int32_t x2, RColor* const* stack, int32_t count);

  // --- the paint loop ---
  // Paints sub-pixel rows [topRow, bottomRow); rows from firstRow up to
  // topRow only take in their buckets. Rows are multiples of the factor.
  void paint(int32_t firstRow, int32_t topRow, int32_t bottomRow);
  // One pass over the active edges at the current row.
  void paintSubScanline();
  // One pass for an aligned band (factor 1 and the pixel shift set): paints
  // one pixel row when paintRows is set, and retires the edges ending by
  // limitRow. Returns the lowest last row of the edges it passed and whether
  // the row painted repeats: the rows below show the same words until an
  // edge ends.
  struct AlignedPass {
    int32_t firstEnd;
    bool repeats;
  };
  AlignedPass paintAlignedBand(bool paintRows, int32_t limitRow);
  // Hands the stretch of the current scanline from the last x to x to the
  // painter (factor 1) or records it in the row's coverage runs.
  void paintRun(int32_t x);
  // Resolves the coverage runs of the current pixel row into pixels.
  void flushCoverageRow();

  // --- batches ---
  // Adds a shape's edges with its colours (chained through next); a shape
  // whose colours are all transparent solids is dropped.
  void addShape(REdge* edges, RColor* colors, RColor* clipLink, LayerRecord* blendStack);
  // An opaque background of 0x..RRGGBB under everything added later.
  void fillBackground(uint32_t color);
  // Paints the batch with the player's lent allocators.
  void paintShapes();
  void beginPaint();
  void endPaint();
  // Paints the batch into the locked canvas and hands it to the GPU compositor.
  void flushToGpu();

  // Points the row pointer at a pixel row of the canvas.
  void beginRow(int32_t pixelRow);
  // Takes a GPU-composited canvas back into software drawing.
  void lockCanvasBits();
  bool markDeviceScale();
  void clearDeviceScale() { m_deviceScale = 0; }

  void scaleToSubpixels(SPOINT* point) const;
  void scaleDownPoint(SPOINT* point) const;
  // A matrix into device sub-pixels made into one into pixels.
  void toDeviceMatrix(const MATRIX& matrix, MATRIX* out) const;
  void toDeviceMatrixInPlace(MATRIX* matrix) const;

  RasterPlayer* player() const { return m_player; }
  const RasterTables& tables() const { return *m_tables; }
  RActiveEdgeAllocator& activeEdgeAllocator() { return *m_edgeAllocator; }

  // The state the paint loop and the fill code share; kept by their owners
  // as documented with each field.
  RColor* m_activeColors = nullptr;  // kept by the paint loop
  RColor* m_colorList2 = nullptr;    // kept by the paint loop
  RActiveEdge* m_activeEdges = nullptr;
  REdge** m_buckets = nullptr;
  int32_t m_bucketCapacity = 0;
  int32_t m_rowCount = 0;
  int32_t m_currentRow = 0;
  int32_t m_paintedYmin = 0, m_paintedYmax = 0, m_paintedXmin = 0, m_paintedXmax = 0;
  uint8_t* m_rowPointer = nullptr;
  int32_t m_pixelRow = 0;
  int32_t m_antialiasFactor = 2;
  int32_t m_qualityFlags = 0;  // 1: bitmap smoothing allowed, 4: best quality
  int32_t m_smoothingLevel = 1;
  int32_t m_layerCounter = 0;
  uint8_t m_canvasContent = 0;
  uint8_t m_hasLayers = 0;      // some shape of the paint has blend layers
  uint8_t m_layerBackdrop = 0;  // alpha and erase layers have a backdrop to work on
  uint8_t m_hasEdges = 0;
  uint8_t m_empty = 1;
  uint8_t m_bottomUp = 0;
  Canvas* m_canvas = nullptr;
  int32_t m_canvasWord = 0;
  SRECT m_deviceClip{0, 0, 0, 0};
  SRECT m_pixelClip{0, 0, 0, 0};
  int32_t m_movieVersion = 0;
  int32_t m_wholeRowColorLimit = 24;
  uint8_t* m_bits = nullptr;
  int32_t m_rowBytes = 0;
  int32_t m_pixelFormat = 0;
  SpanProcedures m_spans = spanProceduresFor(0);  // of m_pixelFormat, chosen by attach
  int32_t m_canvasHeight = 0;
  int32_t m_xOrigin = 0;
  int32_t m_flushCount = 0;
  CanvasGpu* m_gpu = nullptr;
  uint8_t m_deviceScale = 0;
  RColor m_ownColor;
  REdge m_frameEdges[2];  // first -> second, the own colour, rule 1
  int32_t m_edgeClassCounts[3] = {0, 0, 0};
  int32_t m_rowKindCounts[3] = {0, 0, 0};  // of the active edges
  int32_t m_clipEdgeCount = 0;             // active edges that bind a clip colour
  bool m_edgesStepped = true;              // since the active list was last sorted
  int32_t m_fastRowShift = 0;              // the pixel shift of an aligned band, else 0

  RColor* activeColorsTail() const { return m_colorList2; }
  RRun* m_runList = nullptr;  // the coverage runs of the pixel row being built
  RRun* m_runCursor = nullptr;
  int32_t m_lastRunX = 0;
  RRunAllocator* m_runAllocator = &m_ownRunAllocator;  // the player's while a batch is painted
  RActiveEdgeAllocator* m_edgeAllocator = &m_activeEdgeAllocator;
  uint8_t m_destinationValid = 1;  // the canvas pixels may be read as the destination
  uint8_t m_gpuLayerFlag = 0;
  void* m_gpuTexture = nullptr;
  // Run records that could not be had: coverage lost (seen by tests and debug builds).
  int32_t m_droppedCoverage = 0;
  // Set: the anti-aliased sweep resolves the visible colours for every run it
  // records and every run colour at each pixel that asks for it, the plain
  // form the tests compare the once-per-stretch and once-per-run paths with.
  bool m_plainRunPath = false;
  // Set while a batch paints into a 32-bit premultiplied canvas through its
  // own span procedures (and off the plain path): spans, runs and edge
  // pixels then composite in the canvas words directly.
  uint8_t m_ownPixels32 = 0;
  // Set while a batch writes a 32-bit premultiplied canvas through its own
  // write and solid spans (off the plain path), whatever its reads give (a
  // background's paint reads opaque white): what is only stored, not
  // composited over the canvas, then goes into the canvas words directly.
  uint8_t m_ownWrites32 = 0;
  // Painted rows are made of the batch's colours alone (stored into the
  // canvas's own words, the destination never read), so a row may be copied.
  bool rowsCopyable() const { return m_ownWrites32 && !m_gpu && !m_destinationValid; }

  // The edges activated and retired since the last aligned row whose words
  // repeat (its words at m_repeatRow): where every colour they bound comes
  // back to the state it had, a later aligned row differs from that row
  // only between the first and the last of them and copies the rest.
  struct EdgeChange {
    RColor* color1;
    RColor* color2;
    int16_t x;
    int8_t winding;  // the edge's direction, negated for a retired edge
    uint8_t rule;
  };
  static constexpr int32_t kMaxEdgeChanges = 32;
  void noteEdgeChange(const RActiveEdge& e, int8_t sign) {
    if (m_edgeChangeCount < kMaxEdgeChanges)
      m_edgeChanges[m_edgeChangeCount] = {e.color1, e.color2, e.x, int8_t(e.direction * sign), e.rule};
    if (m_edgeChangeCount <= kMaxEdgeChanges) ++m_edgeChangeCount;  // past the array: too many to follow
  }

 private:
  void insertActiveEdge(RActiveEdge* edge, RActiveEdge** hint);
  void applyEdgeColors(RActiveEdge* edge);
  void insertColor(RColor* color, int32_t x);
  void removeColor(RColor* color, int32_t x);
  void clearActiveColors();
  void retireEdge(RActiveEdge* edge);
  void paintAlignedPixelRows(int32_t limit);
  int32_t visibleStack(RColor** stack, int32_t limit) const;
  bool resolveStack(uint32_t* index);
  bool resolveNewStack(uint32_t* index);
  void recordStack(RRun* run, uint32_t index);
  RRun* splitRun(RRun* run, int32_t x);
  RunPixel runColor(const RRun& run, int32_t px, int32_t row);
  bool leftOfPaint(int32_t x) const;
  bool edgeChangesBalance() const;
  int32_t copyUnchangedWords();
  void alignedRowRange(int32_t* x0, int32_t* x1) const;

  RasterPlayer* m_player;
  const RasterTables* m_tables;
  RActiveEdgeAllocator m_activeEdgeAllocator;
  RRunAllocator m_ownRunAllocator;
  RStackStore m_stackStore;  // the stacks the current pixel row's runs record
  EdgeChange m_edgeChanges[kMaxEdgeChanges];
  int32_t m_edgeChangeCount = 0;
  const uint32_t* m_repeatRow = nullptr;  // null: no row to copy from
  // The pixels a factor-1 stretch may paint: the pixel clip, or the part
  // of an aligned row that its edge changes leave to paint.
  int32_t m_paintX0 = 0, m_paintX1 = 0;
};

void rectScaleUp(SRECT* rect, int32_t factor);
void rectScaleDownForAntialias(SRECT* rect, int32_t factor);
// Rounds a non-empty rectangle outward to multiples of a power-of-two factor.
void rectAlignOutward(SRECT* rect, int32_t factor);

}  // namespace render
