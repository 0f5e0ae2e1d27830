// Shape paths and their SHAPEWITHSTYLE encoding, and the morph shape's paired styles; see Shape.h.
#include "tools/moviewriter/Shape.h"

#include <algorithm>

#include "base/Check.h"

namespace moviewriter {

FillStyle FillStyle::bitmap(uint16_t id, int32_t x, int32_t y, Kind kind) {
  FillStyle f;
  f.kind = kind;
  f.bitmapId = id;
  // 20 << 16 is 20 in 16.16 fixed point, so one bitmap pixel covers 20 twips; the translation puts
  // the bitmap's corner at (x, y).
  f.bitmapMatrix = Matrix::scale(20 << 16, 20 << 16, x, y);
  return f;
}

// The gradient square is 32768 twips a side around the origin; a raw 16.16 scale of 2 * w maps
// it onto w twips.
FillStyle FillStyle::linear(const Rect& box, Gradient gradient) {
  FillStyle f;
  f.kind = LinearGradient;
  f.gradient = std::move(gradient);
  // For a box from 0 to 2000 the raw scale is 4000, so the square's edges at -16384 and 16384 land
  // on -1000 and 1000, and the translation to the box's centre shifts them to 0 and 2000.
  f.gradientMatrix = Matrix::scale(2 * (box.xMax - box.xMin), 2 * (box.yMax - box.yMin),
                                   (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
  return f;
}

FillStyle FillStyle::radial(int32_t centerX, int32_t centerY, int32_t radius, Gradient gradient) {
  FillStyle f;
  // The kind decides whether a focal point is written at all, so a focal point of 0 gives the
  // plain radial form without that field.
  f.kind = gradient.focalPoint != 0 ? FocalRadialGradient : RadialGradient;
  f.gradient = std::move(gradient);
  // The gradient circle has a radius of 16384 units, so a raw scale of 4 * radius maps it onto the
  // radius: for 500, 16384 * 2000 / 65536 is 500.
  f.gradientMatrix = Matrix::scale(4 * radius, 4 * radius, centerX, centerY);
  return f;
}

int ShapeDef::addFill(const FillStyle& fill) {
  m_fills.push_back(fill);
  // The size after the push is the 1-based index, which leaves 0 free for "no style".
  return int(m_fills.size());
}

int ShapeDef::addLine(const LineStyle& line) {
  m_lines.push_back(line);
  return int(m_lines.size());
}

// Gathers style selections and a move into one record until an edge follows. Setting the same
// field twice before an edge keeps the last value, so two moves in a row leave only the second.
// The reference holds only until the next record is pushed.
ShapeDef::Record& ShapeDef::styleRecord() {
  if (m_records.empty() || m_records.back().edge) m_records.push_back({});
  return m_records.back();
}

ShapeDef& ShapeDef::fill0(int index) {
  styleRecord().fill0 = index;
  return *this;
}

ShapeDef& ShapeDef::fill1(int index) {
  styleRecord().fill1 = index;
  return *this;
}

ShapeDef& ShapeDef::line(int index) {
  styleRecord().line = index;
  return *this;
}

ShapeDef& ShapeDef::moveTo(int32_t x, int32_t y) {
  Record& r = styleRecord();
  r.move = true;
  r.x = m_penX = x;
  r.y = m_penY = y;
  return *this;
}

ShapeDef& ShapeDef::lineTo(int32_t x, int32_t y) {
  addEdge(false, 0, 0, x, y);
  return *this;
}

// For a straight edge the control point is a placeholder, which readers of the record must ignore
// unless curve is set.
void ShapeDef::addEdge(bool curve, int32_t controlX, int32_t controlY, int32_t x, int32_t y) {
  Record r;
  r.edge = true;
  r.curve = curve;
  r.controlX = controlX;
  r.controlY = controlY;
  r.x = x;
  r.y = y;
  m_records.push_back(r);
  m_penX = x;
  m_penY = y;
}

ShapeDef& ShapeDef::curveTo(int32_t controlX, int32_t controlY, int32_t x, int32_t y) {
  addEdge(true, controlX, controlY, x, y);
  return *this;
}

ShapeDef& ShapeDef::rectangle(const Rect& r, int fill) {
  // The fill selection and the move share one style record. The last lineTo returns to the first
  // corner, since the path is not closed on its own.
  fill1(fill).moveTo(r.xMin, r.yMin);
  return lineTo(r.xMax, r.yMin).lineTo(r.xMax, r.yMax).lineTo(r.xMin, r.yMax).lineTo(r.xMin, r.yMin);
}

// Control points count too. A quadratic curve stays within the hull of its three points, so the
// box may be larger than the curve but not smaller. A path with no points gives the zero Rect.
Rect ShapeDef::edgeBounds() const {
  bool any = false;
  Rect b;
  auto add = [&](int32_t x, int32_t y) {
    if (!any) {
      // The first point seeds the box; growing from the zero Rect would always pull in the origin.
      b = {x, x, y, y};
      any = true;
      return;
    }
    b = {std::min(b.xMin, x), std::max(b.xMax, x), std::min(b.yMin, y), std::max(b.yMax, y)};
  };
  for (const Record& r : m_records) {
    // A record that only selects styles has x and y left at 0, which is not a point of the path.
    if (!r.edge && !r.move) continue;
    add(r.x, r.y);
    if (r.curve) add(r.controlX, r.controlY);
  }
  return b;
}

Rect ShapeDef::bounds() const {
  // Bounds that were set explicitly are returned as they are, without widening for lines.
  if (m_bounds) return *m_bounds;
  Rect b = edgeBounds();
  int32_t half = 0;
  // Looks at every line style added, whether or not the path selects it. A width of 40 widens a
  // box of 0 to 200 into -20 to 220.
  for (const LineStyle& l : m_lines) half = std::max(half, int32_t(l.width / 2));
  return {b.xMin - half, b.xMax + half, b.yMin - half, b.yMax + half};
}

namespace {

// A style array's count: one byte, or 0xFF and 16 bits from DefineShape2 on.
void writeStyleCount(BitWriter& out, size_t count, int version) {
  // Version 1 stops at 254 styles, because 0xFF is the mark for the long form. A count of exactly
  // 255 therefore already takes the long form.
  PLUMO_CHECK(count < 0xFF || (version >= 2 && count <= 0xFFFF));
  if (count < 0xFF) {
    out.u8(uint8_t(count));
    return;
  }
  out.u8(0xFF);
  out.u16(uint16_t(count));
}

void writeColor(BitWriter& out, Rgba color, int version) {
  // Below version 3 the alpha value is dropped.
  version >= 3 ? writeRgba(out, color) : writeRgb(out, color);
}

// The spread, interpolation and stop count byte of GRADIENT and MORPHGRADIENT.
void writeGradientHead(BitWriter& out, const Gradient& g) {
  // The count has the low four bits; a larger one would spill into the interpolation bits.
  // Reflect, LinearRgb and 3 stops give 64 + 16 + 3 = 0x53.
  PLUMO_CHECK(g.stops.size() <= 15);
  out.u8(uint8_t(g.spread << 6 | g.interpolation << 4 | g.stops.size()));
}

void writeFill(BitWriter& out, const FillStyle& f, int version) {
  out.u8(f.kind);
  if (f.kind == FillStyle::Solid) {
    writeColor(out, f.color, version);
  } else if (f.isGradient()) {
    writeMatrix(out, f.gradientMatrix);
    writeGradientHead(out, f.gradient);
    for (const GradientStop& stop : f.gradient.stops) {
      out.u8(stop.ratio);
      writeColor(out, stop.color, version);
    }
    if (f.kind == FillStyle::FocalRadialGradient) out.u16(uint16_t(f.gradient.focalPoint));
  } else {
    out.u16(f.bitmapId);
    writeMatrix(out, f.bitmapMatrix);
  }
}

// MORPHFILLSTYLE: the start and end fills share a kind, a bitmap and a stop count.
void writeMorphFill(BitWriter& out, const FillStyle& start, const FillStyle& end) {
  // Only one kind byte is written for both fills, so a pair of different kinds could not be
  // expressed.
  PLUMO_CHECK(start.kind == end.kind);
  out.u8(start.kind);
  if (start.kind == FillStyle::Solid) {
    writeRgba(out, start.color);
    writeRgba(out, end.color);
  } else if (start.isGradient()) {
    PLUMO_CHECK(start.gradient.stops.size() == end.gradient.stops.size());
    writeMatrix(out, start.gradientMatrix);
    writeMatrix(out, end.gradientMatrix);
    // Spread and interpolation come from the start fill alone; the end fill's values are not
    // written.
    writeGradientHead(out, start.gradient);
    for (size_t i = 0; i < start.gradient.stops.size(); ++i) {
      // Stops are interleaved, start then end for each index, and not written as two separate
      // lists.
      for (const GradientStop& stop : {start.gradient.stops[i], end.gradient.stops[i]}) {
        out.u8(stop.ratio);
        writeRgba(out, stop.color);
      }
    }
    if (start.kind == FillStyle::FocalRadialGradient) {
      out.u16(uint16_t(start.gradient.focalPoint));
      out.u16(uint16_t(end.gradient.focalPoint));
    }
  } else {
    PLUMO_CHECK(start.bitmapId == end.bitmapId);
    out.u16(start.bitmapId);
    writeMatrix(out, start.bitmapMatrix);
    writeMatrix(out, end.bitmapMatrix);
  }
}

void writeFills(BitWriter& out, const std::vector<FillStyle>& fills, int version) {
  writeStyleCount(out, fills.size(), version);
  for (const FillStyle& f : fills) writeFill(out, f, version);
}

// The 16 flag bits of LINESTYLE2 and MORPHLINESTYLE2, and the miter limit of a miter join.
void writeLineFlags(BitWriter& out, const LineStyle& l) {
  // The fields add up to exactly 16 bits, so the miter limit below starts on a byte boundary.
  out.ub(l.startCap, 2);
  out.ub(l.join, 2);
  out.ub(l.fill.has_value(), 1);
  out.ub(l.noHScale, 1);
  out.ub(l.noVScale, 1);
  out.ub(l.pixelHinting, 1);
  out.ub(0, 5);
  out.ub(l.noClose, 1);
  out.ub(l.endCap, 2);
  if (l.join == LineStyle::MiterJoin) out.u16(l.miterLimit);
}

void writeLines(BitWriter& out, const std::vector<LineStyle>& lines, int version) {
  writeStyleCount(out, lines.size(), version);
  for (const LineStyle& l : lines) {
    out.u16(l.width);
    // Before version 4 a line has no flags, so caps, joins and a fill set on it have no effect on
    // the output.
    if (version < 4) {
      writeColor(out, l.color, version);
      continue;
    }
    writeLineFlags(out, l);
    l.fill ? writeFill(out, *l.fill, version) : writeRgba(out, l.color);
  }
}

// Edge deltas are written with at least two bits: the count field stores bits - 2.
int edgeBits(std::initializer_list<int32_t> deltas) {
  int bits = 2;
  for (int32_t d : deltas) bits = std::max(bits, BitWriter::signedBits(d));
  // The four-bit count field holds at most 15, which means 17 bits, so a delta must lie between
  // -65536 and 65535. A longer edge has to be split by the caller.
  PLUMO_CHECK(bits <= 17);
  return bits;
}

}  // namespace

void ShapeDef::write(BitWriter& out, int version) const {
  PLUMO_CHECK(version >= 1 && version <= 4);
  writeFills(out, m_fills, version);
  writeLines(out, m_lines, version);
  // The SHAPE after the style arrays has the same form as a morph's start edges, so the same
  // method writes it.
  writeMorphStart(out);
}

// With a single fill bit the path can select only fill 0 or 1, and there is no room for a line
// selection.
void ShapeDef::writeGlyph(BitWriter& out) const { writeRecords(out, 1, 0); }

void ShapeDef::writeMorphStart(BitWriter& out) const {
  // Indexes are 1-based, so the largest one equals the array size: 3 fills need 2 bits, 4 fills
  // need 3.
  writeRecords(out, BitWriter::unsignedBits(uint32_t(m_fills.size())),
               BitWriter::unsignedBits(uint32_t(m_lines.size())));
}

void ShapeDef::writeMorphEnd(BitWriter& out) const { writeRecords(out, 0, 0, false); }

void ShapeDef::writeRecords(BitWriter& out, int fillBits, int lineBits, bool styles) const {
  out.ub(uint32_t(fillBits), 4);
  out.ub(uint32_t(lineBits), 4);
  int32_t penX = 0, penY = 0;
  // Taken by value, because the style selections may be cleared below while the shape itself must
  // stay unchanged.
  for (Record r : m_records) {
    if (!r.edge) {
      if (!styles) {
        // Without its selections such a record would be six zero bits, which a reader takes as the
        // end of the shape.
        if (!r.move) continue;
        r.fill0 = r.fill1 = r.line = std::nullopt;
      }
      out.ub(0, 1);
      out.ub(0, 1);  // no new styles
      out.ub(r.line.has_value(), 1);
      out.ub(r.fill1.has_value(), 1);
      out.ub(r.fill0.has_value(), 1);
      out.ub(r.move, 1);
      if (r.move) {
        // Moves are written as absolute positions with a bit width of their own; only edges are
        // relative to the pen.
        const int bits = std::max(BitWriter::signedBits(r.x), BitWriter::signedBits(r.y));
        out.ub(uint32_t(bits), 5);
        out.sb(r.x, bits);
        out.sb(r.y, bits);
        penX = r.x;
        penY = r.y;
      }
      // The values follow in the reverse order of their flags. An index of 0 is written as well,
      // since it switches the style off, unlike an unset one.
      if (r.fill0) out.ub(uint32_t(*r.fill0), fillBits);
      if (r.fill1) out.ub(uint32_t(*r.fill1), fillBits);
      if (r.line) out.ub(uint32_t(*r.line), lineBits);
      continue;
    }
    out.ub(1, 1);
    if (r.curve) {
      // The control point is relative to the pen and the end point to the control point. From (0,
      // 0) by (100, 0) to (100, 100) the deltas are 100, 0, 0, 100.
      const int32_t cdx = r.controlX - penX, cdy = r.controlY - penY;
      const int32_t adx = r.x - r.controlX, ady = r.y - r.controlY;
      const int bits = edgeBits({cdx, cdy, adx, ady});
      out.ub(0, 1);
      out.ub(uint32_t(bits - 2), 4);
      for (int32_t d : {cdx, cdy, adx, ady}) out.sb(d, bits);
    } else {
      const int32_t dx = r.x - penX, dy = r.y - penY;
      out.ub(1, 1);
      // An edge along one axis takes the shorter form with a single delta. With dx 200 and dy 0
      // the delta needs 9 bits, so the count field holds 7. An edge of zero length comes out as a
      // vertical one of 0.
      if (dx != 0 && dy != 0) {
        const int bits = edgeBits({dx, dy});
        out.ub(uint32_t(bits - 2), 4);
        out.ub(1, 1);  // general line
        out.sb(dx, bits);
        out.sb(dy, bits);
      } else {
        const int32_t d = dx != 0 ? dx : dy;
        const int bits = edgeBits({d});
        out.ub(uint32_t(bits - 2), 4);
        out.ub(0, 1);
        out.ub(dx == 0, 1);  // vertical
        out.sb(d, bits);
      }
    }
    // The next edge starts from the end point, not from a curve's control point.
    penX = r.x;
    penY = r.y;
  }
  // A style change record with no flag set marks the end.
  out.ub(0, 6);  // end of shape
  out.align();
}

void MorphShapeDef::write(BitWriter& out, int version) const {
  PLUMO_CHECK(version == 1 || version == 2);
  // Styles are paired by index below, so both sides need arrays of equal length.
  PLUMO_CHECK(start.fills().size() == end.fills().size() && start.lines().size() == end.lines().size());
  // The offset counts the style arrays and the start edges, so they are written apart first.
  BitWriter body;
  // The 2 permits the long count form for both morph versions; it is not the morph's own version.
  writeStyleCount(body, start.fills().size(), 2);
  for (size_t i = 0; i < start.fills().size(); ++i) writeMorphFill(body, start.fills()[i], end.fills()[i]);
  writeStyleCount(body, start.lines().size(), 2);
  for (size_t i = 0; i < start.lines().size(); ++i) {
    const LineStyle &from = start.lines()[i], &to = end.lines()[i];
    body.u16(from.width);
    body.u16(to.width);
    // Caps, joins and the other flags are written once, from the start line; only width and colour
    // or fill have an end value.
    if (version == 2) writeLineFlags(body, from);
    if (version == 2 && from.fill) {
      PLUMO_CHECK(to.fill.has_value());
      writeMorphFill(body, *from.fill, *to.fill);
      continue;
    }
    writeRgba(body, from.color);
    writeRgba(body, to.color);
  }
  start.writeMorphStart(body);
  const std::vector<uint8_t> head = body.take();
  // Counts from just after this field to the first byte of the end edges. The start SHAPE ends
  // byte-aligned, so the size in bytes is exact.
  out.u32(uint32_t(head.size()));
  out.bytes(head);
  end.writeMorphEnd(out);
}

}  // namespace moviewriter
