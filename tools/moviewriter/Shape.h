// A shape as the writer builds it: fill and line styles and a path of
// style changes, straight and curved edges in twips, encoded as the
// SHAPEWITHSTYLE of DefineShape, DefineShape2, DefineShape3 or DefineShape4,
// and a morph shape as two such paths with paired styles.
//
// Invariant: the path keeps absolute pen positions; the encoder turns them
// into the format's deltas, so a shape reads as drawn. Style indexes are
// 1-based as in the format (0 means "no style").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/moviewriter/Records.h"

namespace moviewriter {

struct GradientStop {
  uint8_t ratio = 0;
  Rgba color;
};

// GRADIENT and FOCALGRADIENT: up to 15 stops with ratios rising from 0 to 255.
struct Gradient {
  enum Spread : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
  enum Interpolation : uint8_t { NormalRgb = 0, LinearRgb = 1 };
  Spread spread = Pad;
  Interpolation interpolation = NormalRgb;
  std::vector<GradientStop> stops;
  int16_t focalPoint = 0;  // 8.8, -1 to 1 along the radius; written for focal gradients only
};

struct FillStyle {
  enum Kind : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalRadialGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
  };
  Kind kind = Solid;
  Rgba color;
  uint16_t bitmapId = 0;
  Matrix bitmapMatrix;    // bitmap pixels to shape twips: scale 20 for one pixel a pixel
  Matrix gradientMatrix;  // the gradient square (-16384 to 16384 twips a side) to shape twips
  Gradient gradient;

  bool isGradient() const { return kind >= LinearGradient && kind <= FocalRadialGradient; }
  bool isBitmap() const { return kind >= RepeatingBitmap; }

  static FillStyle solid(Rgba color) {
    FillStyle f;
    f.color = color;
    return f;
  }
  // A clipped bitmap fill whose pixel (0, 0) lies at (x, y) twips, one pixel to the 20 twips.
  static FillStyle bitmap(uint16_t id, int32_t x, int32_t y, Kind kind = ClippedBitmap);
  // A linear gradient running from the left to the right edge of `box`.
  static FillStyle linear(const Rect& box, Gradient gradient);
  // A radial gradient whose circle of ratio 255 has `radius` twips around the centre; a focal
  // point other than 0 makes it a focal gradient.
  static FillStyle radial(int32_t centerX, int32_t centerY, int32_t radius, Gradient gradient);
};

// DefineShape4 line styles (LINESTYLE2) use the extra fields; the others write width and colour only.
struct LineStyle {
  enum Cap : uint8_t { RoundCap = 0, NoCap = 1, SquareCap = 2 };
  enum Join : uint8_t { RoundJoin = 0, BevelJoin = 1, MiterJoin = 2 };
  uint16_t width = 20;
  Rgba color;
  uint8_t startCap = RoundCap, join = RoundJoin, endCap = RoundCap;
  bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
  uint16_t miterLimit = 0;        // 8.8, written when join is MiterJoin
  std::optional<FillStyle> fill;  // a fill-styled stroke in place of the colour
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
  // The SHAPE of a morph's start edges: style selections with the bits of this shape's arrays.
  void writeMorphStart(BitWriter& out) const;
  // The SHAPE of a morph's end edges: moves and edges only, no style bits.
  void writeMorphEnd(BitWriter& out) const;

  struct Record {
    bool edge = false, curve = false;
    // style change
    std::optional<int> fill0, fill1, line;
    bool move = false;
    // absolute positions: the move or edge target, the curve's control point
    int32_t x = 0, y = 0, controlX = 0, controlY = 0;
  };
  const std::vector<FillStyle>& fills() const { return m_fills; }
  const std::vector<LineStyle>& lines() const { return m_lines; }
  const std::vector<Record>& records() const { return m_records; }

 private:
  Record& styleRecord();
  void writeRecords(BitWriter& out, int fillBits, int lineBits, bool styles = true) const;
  void addEdge(bool curve, int32_t controlX, int32_t controlY, int32_t x, int32_t y);

  std::vector<FillStyle> m_fills;
  std::vector<LineStyle> m_lines;
  std::vector<Record> m_records;
  int32_t m_penX = 0, m_penY = 0;
  std::optional<Rect> m_bounds;
};

// DefineMorphShape (version 1) and DefineMorphShape2 (version 2): `start` holds the styles at
// ratio 0 and the path with its style selections; `end` holds the styles at ratio 65535, paired
// with start's by index, and the same edges in the same order. Style selections in `end` are not
// written; its moves are.
struct MorphShapeDef {
  ShapeDef start, end;
  bool usesNonScalingStrokes = false, usesScalingStrokes = false;

  // The MORPHFILLSTYLEARRAY, MORPHLINESTYLEARRAY, the offset to the end edges and both SHAPEs:
  // everything after the bounds (and the DefineMorphShape2 edge bounds and flags).
  void write(BitWriter& out, int version) const;
};

}  // namespace moviewriter
