// ShapeParser: one drawing pass over a shape's bytes. It reads the fill and
// line style arrays into the rasterizer's RColor fills (solid, gradient and
// bitmap fills, prepared for the raster context when there is one) and then
// the shape records one at a time, mapping every point through the drawing
// matrix. The edge lists are built by the display code from what it reads.
//
// Invariant: the fill and line tables always hold count + 1 entries, index 0
// meaning no fill or line, and an index read from a record never reaches past
// them (a bad one becomes 0 with the reader's error flag); every RColor made
// belongs to the parser and goes with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/display/EdgeBuilders.h"
#include "player/movie/SParser.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "render/raster/RColor.h"
#include "render/raster/StrokeBuilder.h"

namespace render {
class RasterContext;
}

namespace player {

class ScriptPlayer;
struct Scale9Layout;

// One line style: its colour, width in drawing units (and through the
// scale-9 layout, when there is one), 8.8 miter limit and LINESTYLE2 flags.
struct LineEntry {
  render::RColor* color = nullptr;
  uint16_t width = 0;
  uint16_t laidWidth = 0;
  uint16_t miterLimit = 0x300;
  uint16_t flags = 0;
};

// One edge: its start, control and anchor points in drawing coordinates
// and in the shape's own units; a straight edge's control point is the
// midpoint.
struct ShapeEdge {
  SPOINT start, control, anchor;
  SPOINT shapeStart, shapeControl, shapeAnchor;
  bool straight = false;
};

class ShapeParser {
 public:
  static constexpr int32_t kInlineFills = 256, kInlineLines = 128;
  // What readRecord answers besides the style-change flags.
  static constexpr int32_t kEdgeRecord = 0, kEndShape = 128;
  enum StyleChange : int32_t {
    kStateMoveTo = 1,
    kStateFillStyle0 = 2,
    kStateFillStyle1 = 4,
    kStateLineStyle = 8,
    kStateNewStyles = 16,
  };

  // A start below 0 or past the end requests quit and leaves the reader at its end.
  ShapeParser(ScriptPlayer* movie, render::RasterContext* context, const uint8_t* data, int32_t start,
              int32_t end, const MATRIX& drawingMatrix);
  ~ShapeParser();
  ShapeParser(const ShapeParser&) = delete;
  ShapeParser& operator=(const ShapeParser&) = delete;

  // The static style arrays (SHAPEWITHSTYLE and NewStyles) and the bit counts
  // after them: false when the reader's error flag was set, each table
  // ending at the style that ran out of data.
  bool readStyles();
  // The morph style arrays (always RGBA), every start and end value blended by `ratio`.
  bool readMorphStyles();
  // One record: kEdgeRecord with the edge filled in, kEndShape, or the style-change flags.
  int32_t readRecord(ShapeEdge* edge);
  // The two index widths that start a glyph's shape (no style tables);
  // readRecord then walks its records.
  void readIndexWidths();

  render::RColor* fill(int32_t index) const {
    return index > 0 && index <= fillCount ? m_fills[index] : nullptr;
  }
  const LineEntry& line(int32_t index) const { return m_lines[index > 0 && index <= lineCount ? index : 0]; }
  bool fillTableOnHeap() const { return m_fills != m_inlineFills; }
  bool lineTableOnHeap() const { return m_lines != m_inlineLines; }
  SPOINT mapPoint(const SPOINT& point) const;

  // Builds the edges of the records into *edgeList: with readStyles the
  // style tables come first, else (a glyph) only the two index widths, fill
  // style 1 being set by useFill. Outline or a clip layer drops the line
  // colours; a clip layer also fills with one clip colour. The fills made
  // join *colorList. False when the data is corrupt (the reader's error).
  // With a layout the edges and strokes are made of the points mapped
  // through it, and the gradient and bitmap fills are re-fitted from the
  // box they cover under the drawing matrix onto the box they cover
  // through the layout.
  bool buildEdges(bool readStyles, bool outline);
  // The same over morph records: this parser holds the styles and start
  // records, end the end records; points blend by ratio.
  bool buildMorphEdges(ShapeParser& end, bool outline);
  // Fill style 1 of a glyph shape: a colour owned by the caller's list.
  void useFill(render::RColor* color);

  // What buildEdges writes to and builds with.
  render::REdge** edgeList = nullptr;
  render::RColor** colorList = nullptr;
  render::RasterPlayer* rasterPlayer = nullptr;
  render::EdgeTarget edgeTarget;
  bool winding = false;                  // non-zero winding instead of even-odd
  bool clipLayer = false;                // every fill becomes one clip colour
  const Scale9Layout* layout = nullptr;  // the scale-9 layout the shape is drawn through, or none

  SParser reader;
  MATRIX drawingMatrix;
  ColorTransform colorTransform;
  int32_t ratio = 0;  // morph ratio, 0..65535
  bool colorsWithAlpha = false;
  bool smoothBitmaps = false;
  bool prepareFills = true;
  uint8_t lineStyleFormat = 0;  // 0 LINESTYLE, 2 LINESTYLE2, odd: LINESTYLE2 flags in one byte
  int32_t styleIndexBase = 0;
  int32_t fillCount = 0, lineCount = 0;
  int32_t fill0 = 0, fill1 = 0, currentLine = 0;
  int32_t fillBits = 0, lineBits = 0;
  SPOINT currentPoint{0, 0};
  // A stroke was begun: its outline is not its last one moved under a
  // translated matrix, as the fills' edges are.
  bool stroked = false;

 private:
  render::RColor* newColor(int32_t number);
  bool readFillStyle(render::RColor* color);
  void readSolidColor(render::RColor* color);
  void setSolid(render::RColor* color, SRGB rgb) const;
  void readLineColor(render::RColor* color);
  bool readMorphFillStyle(render::RColor* color);
  void setBitmapFill(render::RColor* color, int32_t type, uint16_t id, MATRIX bitmapMatrix);
  int32_t blend(int32_t start, int32_t end) const;
  SRGB readMorphColor();
  MATRIX readMorphMatrix(bool blended);
  void readGradient(render::RColor* color, int32_t type, const MATRIX& matrix);
  int32_t scaleWidth(int32_t width, uint16_t flags) const;
  void prepare(render::RColor* color);
  int32_t antialiasFactor() const;
  MATRIX gradientDeviceMatrix(const MATRIX& toSubpixels, uint8_t gradientByte) const;
  int32_t readIndex(int32_t bits, int32_t count);
  void applyStyleOverrides(bool outline);
  // A style-change record's effect on the fill pair and the stroke.
  void changeStyles(int32_t flags, bool outline);
  // One edge: with a layout the drawing-matrix copy only measures and the
  // copy through the layout draws.
  void addEdge(const ShapeEdge& edge);
  void addSegment(const QuadCurve& curve);
  void finishStroke();
  void finishLayout();
  void giveColors();
  // The record loop of both builds; end (morphs) gives the end records,
  // blended with these and mapped by toDevice.
  bool buildFromRecords(bool ok, bool outline, ShapeParser* end, const MATRIX& toDevice);

  ScriptPlayer* m_movie;
  render::RasterContext* m_context;
  std::vector<std::unique_ptr<render::RColor>> m_colors;  // the fill list, in order
  render::RColor* m_inlineFills[kInlineFills + 1] = {};
  LineEntry m_inlineLines[kInlineLines] = {};
  render::RColor** m_fills = m_inlineFills;
  LineEntry* m_lines = m_inlineLines;
  std::unique_ptr<render::RColor*[]> m_heapFills;
  std::unique_ptr<LineEntry[]> m_heapLines;
  SPOINT m_mappedPoint{0, 0};
  bool m_morph = false;
  render::RColor* m_clipColor = nullptr;
  render::EdgeBuilder m_fillEdges;
  render::StrokeBuilder m_stroke;
  bool m_stroking = false;
  // With a layout: the builders that measure the unmapped boxes of the
  // fills, the fills to re-fit and the colours whose caches wait for it.
  render::EdgeBuilder m_measureEdges;
  render::StrokeBuilder m_measureStroke;
  std::vector<Scale9Fill> m_scale9Fills;
  std::vector<render::RColor*> m_unprepared;
};

// The 16.16 matrix from device space to bitmap pixels of a bitmap fill with
// fill matrix f (bitmap pixels to object space) under the render-state matrix
// s on a rasterizer of anti-alias factor n; identity when singular or on
// overflow. With version 8 content the product is formed in double precision.
void bitmapFillInverse(const MATRIX& s, const MATRIX& f, int32_t n, MATRIX* out, const PlayerVersion* player);

}  // namespace player
