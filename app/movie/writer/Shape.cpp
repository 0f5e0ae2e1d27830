// Shape paths and their SHAPEWITHSTYLE encoding; see Shape.h.
#include "app/movie/writer/Shape.h"

#include <algorithm>

#include "base/Check.h"

namespace moviewriter {

// Collects styles and a path, then encodes them as a bit stream. Drawing calls append to one
// record list: selections and moves gather in a style record, lines and curves become edge
// records. write emits the style arrays before the records because the index widths come from the
// array sizes, while writeGlyph emits the records alone. Bounds are computed from the same list
// unless the caller has set them.
FillStyle FillStyle::bitmap(uint16_t id, int32_t x, int32_t y, Kind kind) {
  FillStyle f;
  f.kind = kind;
  f.bitmapId = id;
  f.bitmapMatrix = Matrix::scale(20 << 16, 20 << 16, x, y);
  return f;
}

int ShapeDef::addFill(const FillStyle& fill) {
  m_fills.push_back(fill);
  return int(m_fills.size());
}

int ShapeDef::addLine(const LineStyle& line) {
  m_lines.push_back(line);
  return int(m_lines.size());
}

ShapeDef::Record& ShapeDef::styleRecord() {
  // Calls between two edges share one record, so fill1(1).moveTo(0, 0) makes a single style
  // change. An edge closes it, and the next selection opens a new one.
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
  // The path runs right, down, left and up. With y pointing down, the inside lies to the right of
  // each edge, the side that fill1 paints.
  fill1(fill).moveTo(r.xMin, r.yMin);
  return lineTo(r.xMax, r.yMin).lineTo(r.xMax, r.yMax).lineTo(r.xMin, r.yMax).lineTo(r.xMin, r.yMin);
}

Rect ShapeDef::edgeBounds() const {
  bool any = false;
  Rect b;
  auto add = [&](int32_t x, int32_t y) {
    if (!any) {
      b = {x, x, y, y};
      any = true;
      return;
    }
    b = {std::min(b.xMin, x), std::max(b.xMax, x), std::min(b.yMin, y), std::max(b.yMax, y)};
  };
  for (const Record& r : m_records) {
    // A record that only selects styles still holds x = y = 0, which would wrongly pull the origin
    // into the box.
    if (!r.edge && !r.move) continue;
    add(r.x, r.y);
    // A quadratic curve stays within the triangle of its end points and control point, so the box
    // covers it but may be larger.
    if (r.curve) add(r.controlX, r.controlY);
  }
  return b;
}

Rect ShapeDef::bounds() const {
  if (m_bounds) return *m_bounds;
  Rect b = edgeBounds();
  // A stroke is centred on its path: width 20 adds 10 twips a side, turning 0..200 into -10..210.
  int32_t half = 0;
  for (const LineStyle& l : m_lines) half = std::max(half, int32_t(l.width / 2));
  return {b.xMin - half, b.xMax + half, b.yMin - half, b.yMax + half};
}

namespace {

// A style array's count: one byte, or 0xFF and 16 bits from DefineShape2 on.
void writeStyleCount(BitWriter& out, size_t count, int version) {
  // 0xFF is the escape value, so 255 styles already need the long form and version 1 stops at 254.
  PLUMO_CHECK(count < 0xFF || (version >= 2 && count <= 0xFFFF));
  if (count < 0xFF) {
    out.u8(uint8_t(count));
    return;
  }
  out.u8(0xFF);
  out.u16(uint16_t(count));
}

void writeFills(BitWriter& out, const std::vector<FillStyle>& fills, int version) {
  writeStyleCount(out, fills.size(), version);
  for (const FillStyle& f : fills) {
    out.u8(f.kind);
    if (f.kind == FillStyle::Solid) {
      version >= 3 ? writeRgba(out, f.color) : writeRgb(out, f.color);
      continue;
    }
    out.u16(f.bitmapId);
    writeMatrix(out, f.bitmapMatrix);
  }
}

void writeLines(BitWriter& out, const std::vector<LineStyle>& lines, int version) {
  writeStyleCount(out, lines.size(), version);
  for (const LineStyle& l : lines) {
    out.u16(l.width);
    if (version < 4) {
      version >= 3 ? writeRgba(out, l.color) : writeRgb(out, l.color);
      continue;
    }
    // The flags up to endCap fill exactly 16 bits, so the whole-byte fields after them stay
    // aligned.
    out.ub(l.startCap, 2);
    out.ub(l.join, 2);
    out.ub(0, 1);  // no fill: the colour follows
    out.ub(l.noHScale, 1);
    out.ub(l.noVScale, 1);
    out.ub(l.pixelHinting, 1);
    out.ub(0, 5);
    out.ub(l.noClose, 1);
    out.ub(l.endCap, 2);
    if (l.join == 2) out.u16(l.miterLimit);
    writeRgba(out, l.color);
  }
}

// Edge deltas are written with at least two bits: the count field stores bits - 2.
int edgeBits(std::initializer_list<int32_t> deltas) {
  int bits = 2;
  for (int32_t d : deltas) bits = std::max(bits, BitWriter::signedBits(d));
  // The 4-bit count field holds at most 15, hence 17 bits: a delta must lie within -65536..65535
  // twips.
  PLUMO_CHECK(bits <= 17);
  return bits;
}

}  // namespace

void ShapeDef::write(BitWriter& out, int version) const {
  PLUMO_CHECK(version >= 1 && version <= 4);
  writeFills(out, m_fills, version);
  writeLines(out, m_lines, version);
  // Indexes run from 0 to the array size, so three fills need 2 bits.
  writeRecords(out, BitWriter::unsignedBits(uint32_t(m_fills.size())),
               BitWriter::unsignedBits(uint32_t(m_lines.size())));
}

void ShapeDef::writeGlyph(BitWriter& out) const { writeRecords(out, 1, 0); }

void ShapeDef::writeRecords(BitWriter& out, int fillBits, int lineBits) const {
  out.ub(uint32_t(fillBits), 4);
  out.ub(uint32_t(lineBits), 4);
  int32_t penX = 0, penY = 0;
  for (const Record& r : m_records) {
    if (!r.edge) {
      out.ub(0, 1);
      out.ub(0, 1);  // no new styles
      out.ub(r.line.has_value(), 1);
      out.ub(r.fill1.has_value(), 1);
      out.ub(r.fill0.has_value(), 1);
      out.ub(r.move, 1);
      if (r.move) {
        // A move is stored relative to the shape's origin, not to the pen, so the absolute
        // position goes out unchanged.
        const int bits = std::max(BitWriter::signedBits(r.x), BitWriter::signedBits(r.y));
        out.ub(uint32_t(bits), 5);
        out.sb(r.x, bits);
        out.sb(r.y, bits);
        penX = r.x;
        penY = r.y;
      }
      if (r.fill0) out.ub(uint32_t(*r.fill0), fillBits);
      if (r.fill1) out.ub(uint32_t(*r.fill1), fillBits);
      if (r.line) out.ub(uint32_t(*r.line), lineBits);
      continue;
    }
    out.ub(1, 1);
    if (r.curve) {
      // The end point is relative to the control point, not the pen: pen (0, 0), control (100, 0),
      // end (100, 100) gives 100, 0, 0, 100.
      const int32_t cdx = r.controlX - penX, cdy = r.controlY - penY;
      const int32_t adx = r.x - r.controlX, ady = r.y - r.controlY;
      const int bits = edgeBits({cdx, cdy, adx, ady});
      out.ub(0, 1);
      out.ub(uint32_t(bits - 2), 4);
      for (int32_t d : {cdx, cdy, adx, ady}) out.sb(d, bits);
    } else {
      const int32_t dx = r.x - penX, dy = r.y - penY;
      out.ub(1, 1);
      // An axis-aligned line stores one delta. For dx = 200, dy = 0 that is 9 bits instead of 18;
      // a zero-length line is written as vertical with delta 0.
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
    penX = r.x;
    penY = r.y;
  }
  // Six zero bits look like a style change with no flags. Path records cannot be mistaken for it,
  // since styleRecord's callers each set a style or a move.
  out.ub(0, 6);  // end of shape
  out.align();
}

}  // namespace moviewriter
