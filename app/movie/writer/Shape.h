// A shape as the writer builds it: fill and line styles and a path of
// style changes, straight and curved edges in twips, encoded as the
// SHAPEWITHSTYLE of DefineShape, DefineShape2, DefineShape3 or DefineShape4.
//
// Invariant: the path keeps absolute pen positions; the encoder turns them
// into the format's deltas, so a shape reads as drawn. Style indexes are
// 1-based as in the format (0 means "no style").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/movie/writer/Records.h"

namespace moviewriter {

struct FillStyle {
  enum Kind : uint8_t {
    Solid = 0x00,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
  };
  Kind kind = Solid;
  Rgba color;
  uint16_t bitmapId = 0;
  Matrix bitmapMatrix;  // bitmap pixels to shape twips: scale 20 for one pixel a pixel

  static FillStyle solid(Rgba color) {
    FillStyle f;
    f.color = color;
    return f;
  }
  // A clipped bitmap fill whose pixel (0, 0) lies at (x, y) twips, one pixel to the 20 twips.
  static FillStyle bitmap(uint16_t id, int32_t x, int32_t y, Kind kind = ClippedBitmap);
};

// DefineShape4 line styles use the extra fields; the others write width and colour only.
struct LineStyle {
  uint16_t width = 20;
  Rgba color;
  uint8_t startCap = 0, join = 0, endCap = 0;
  bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
  uint16_t miterLimit = 0;  // 8.8, written when join is 2 (miter)
};

class ShapeDef {
 public:
  // Adds a style and returns its 1-based index.
  int addFill(const FillStyle& fill);
  int addLine(const LineStyle& line);

  // Style selection for the edges that follow.
  ShapeDef& fill0(int index);
  ShapeDef& fill1(int index);
  ShapeDef& line(int index);
  ShapeDef& moveTo(int32_t x, int32_t y);
  ShapeDef& lineTo(int32_t x, int32_t y);
  ShapeDef& curveTo(int32_t controlX, int32_t controlY, int32_t x, int32_t y);
  // A closed rectangle path filled on its left side with fill style `fill`.
  ShapeDef& rectangle(const Rect& r, int fill);

  // Points' extent, and that widened by half the widest line.
  Rect edgeBounds() const;
  Rect bounds() const;
  void setBounds(const Rect& r) { m_bounds = r; }

  // DefineShape4 flags.
  bool usesFillWindingRule = false, usesNonScalingStrokes = false, usesScalingStrokes = false;

  // SHAPEWITHSTYLE for DefineShape<version> (1 to 4).
  void write(BitWriter& out, int version) const;
  // The SHAPE of a font glyph: no style arrays, one fill bit, no line bits;
  // the path selects fill0(1).
  void writeGlyph(BitWriter& out) const;

 private:
  struct Record {
    bool edge = false, curve = false;
    // style change
    std::optional<int> fill0, fill1, line;
    bool move = false;
    // absolute positions: the move or edge target, the curve's control point
    int32_t x = 0, y = 0, controlX = 0, controlY = 0;
  };
  Record& styleRecord();
  void writeRecords(BitWriter& out, int fillBits, int lineBits) const;
  void addEdge(bool curve, int32_t controlX, int32_t controlY, int32_t x, int32_t y);

  std::vector<FillStyle> m_fills;
  std::vector<LineStyle> m_lines;
  std::vector<Record> m_records;
  int32_t m_penX = 0, m_penY = 0;
  std::optional<Rect> m_bounds;
};

}  // namespace moviewriter
