// Font identity and glyph outlines of movie fonts (see the header).
#include "textfields/GlyphOutlines.h"

#include <algorithm>

#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ShapeParser.h"

namespace text {

namespace {

using player::kDefineFont3Tag;
// Turns one glyph of a movie font into an outline for the glyph core, and hashes a font's bytes
// into an identity kept on the font. Work on shape records starts in shapeArea, which checks the
// font's tables before they are read; its failure leads to the player's quit request. Each build
// releases the old result, gathers elements in a local vector and moves them into m_commands only
// on success. finish then points the outline at m_commands, so the outline holds until the next
// build or release.
constexpr uint8_t kWideOffsets = 0x08;
constexpr uint8_t kWideCodes = 0x04;

uint32_t read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The glyph shapes of an older font: where the code-table offset field
// ends and the code table starts within the font's data, or false when
// either lies outside it.
struct ShapeArea {
  int64_t shapesStart = 0, codeTable = 0;
};
// The data opens with glyphCount offsets of two or four bytes, then the code-table offset in the
// same width. With 10 glyphs and narrow offsets the table takes 20 bytes, the shapes start at 22,
// and a code table before 22 is refused.
bool shapeArea(const player::CharacterDefinition* font, ShapeArea* out) {
  const player::FontPart& part = font->kindData.font;
  const int64_t width = (part.fontFlags & kWideOffsets) ? 4 : 2;
  const int64_t tableBytes = int64_t(part.glyphCount) * width;
  const int64_t length = font->data ? font->dataLength : 0;
  if (length < tableBytes + width) return false;
  const uint8_t* p = font->data + tableBytes;
  uint32_t offset = read16(p);
  if (width == 4) {
    offset |= read16(p + 2) << 16;
    if (offset & 0x80000000u) return false;
  }
  out->shapesStart = tableBytes + width;
  out->codeTable = offset;
  // Both ends are inclusive: the shapes may be empty, and the code table may start right at the
  // end of the data, so whoever reads codes must still check each one against the length.
  return out->codeTable >= out->shapesStart && out->codeTable <= length;
}

// The extent of a glyph's points.
template <class T>
struct Extent {
  T minX{}, minY{}, maxX{}, maxY{};
  // Until the first point arrives the zeros above are no real bounds; taking them as such would
  // stretch the box to the origin.
  bool any = false;
  void add(T x, T y) {
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
};

void quitFor(const player::CharacterDefinition* font) {
  if (font->movie && font->movie->seams().player) font->movie->seams().player->setQuitRequest();
}

}  // namespace

uint32_t superFastHash(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  // The length seeds the hash, so it counts as well as the bytes. Seven bytes make one four-byte
  // block and a three-byte tail.
  uint32_t h = uint32_t(bytes.size());
  const uint8_t* p = bytes.data();
  size_t blocks = bytes.size() / 4;
  for (; blocks > 0; --blocks, p += 4) {
    h += read16(p);
    const uint32_t t = (read16(p + 2) << 11) ^ h;
    h = (h << 16) ^ t;
    h += h >> 11;
  }
  // The one to three bytes left over get their own mixing. For the single byte 1, h goes from 1 to
  // 2, then 2 ^ 2048 = 2050, then 2050 + 1025 = 3075 before the final mixing.
  switch (bytes.size() & 3) {
    case 3:
      h += read16(p);
      h ^= h << 16;
      h ^= uint32_t(p[2]) << 18;
      h += h >> 11;
      break;
    case 2:
      h += read16(p);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += p[0];
      h ^= h << 10;
      h += h >> 1;
      break;
  }
  // The last bytes have been mixed least so far; these shifts spread them over the whole word.
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 2;
  h += h >> 15;
  h ^= h << 10;
  return h;
}

uint32_t fontIdentityHash(player::CharacterDefinition* font) {
  player::FontPart& part = font->kindData.font;
  // Zero means not yet computed, so a font whose tables fail the check is checked again, and asks
  // to quit again, on the next call.
  if (part.identityHash) return part.identityHash;
  if (font->tagCode == player::kDefineFont4Tag) {
    // The clamp keeps a negative length from becoming a huge size_t. Missing data gives 0 here
    // without a quit request.
    part.identityHash = font->data ? superFastHash({font->data, size_t(std::max(0, font->dataLength))}) : 0;
    return part.identityHash;
  }
  ShapeArea area;
  if (!shapeArea(font, &area)) {
    quitFor(font);
    return 0;
  }
  part.identityHash =
      superFastHash({font->data + area.shapesStart, size_t(area.codeTable - area.shapesStart)});
  return part.identityHash;
}

void SADFPath::requestQuit() const { quitFor(m_font); }

void SADFPath::release() {
  m_commands.clear();
  // m_outline keeps its old values, but data() hides them while this flag is false.
  m_built = false;
  m_contours = 0;
}

// Call this only after m_commands has its final contents, since the outline borrows the vector's
// storage. With y pointing up, bottom is the least y.
void SADFPath::finish(float left, float top, float right, float bottom, int32_t contours) {
  m_outline = ADFOutline{};
  m_outline.xmin = left;
  m_outline.ymin = bottom;
  m_outline.xmax = right;
  m_outline.ymax = top;
  m_outline.emSize = kOutlineUnitsPerEm;
  m_outline.charCode = m_glyph;
  m_outline.elementCount = int32_t(m_commands.size());
  m_outline.elements = m_commands.data();
  m_contours = contours;
  m_built = true;
}

bool SADFPath::buildFromShapes() {
  release();
  const player::CharacterDefinition* font = m_font;
  const player::FontPart& part = font->kindData.font;
  const float g = font->tagCode == kDefineFont3Tag ? 20.0f : 1.0f;
  ShapeArea area;
  if (!shapeArea(font, &area)) {
    requestQuit();
    return false;
  }
  // The code table: one code a glyph, in glyph order.
  const int64_t codeWidth = (part.fontFlags & kWideCodes) ? 2 : 1;
  int64_t index = -1;
  // The first matching code wins. A table cut short by the end of the data ends the search, and
  // the glyph then counts as missing.
  for (int64_t i = 0; i < part.glyphCount; ++i) {
    const int64_t at = area.codeTable + i * codeWidth;
    if (at + codeWidth > font->dataLength) break;
    const uint32_t code = codeWidth == 2 ? read16(font->data + at) : font->data[at];
    if (code == m_glyph) {
      index = i;
      break;
    }
  }
  if (index < 0) return false;
  const int64_t entryWidth = (part.fontFlags & kWideOffsets) ? 4 : 2;
  // This read needs no check of its own: index is below glyphCount, and shapeArea has shown that
  // the whole offset table lies inside the data.
  const uint8_t* entry = font->data + index * entryWidth;
  const int64_t shapeOffset =
      entryWidth == 4 ? int64_t(read16(entry) | read16(entry + 2) << 16) : read16(entry);
  if (shapeOffset < 0 || shapeOffset > font->dataLength) {
    requestQuit();
    return false;
  }

  player::MATRIX identity;
  player::matrixSetIdentity(&identity, nullptr);
  player::ShapeParser shape(font->movie, nullptr, font->data, int32_t(shapeOffset), font->dataLength,
                            identity);
  // The index bit widths stand before the first record, so they must be consumed before
  // readRecord.
  shape.readIndexWidths();
  shape.useFill(nullptr);  // a glyph's one fill: its index reads as valid
  std::vector<ADFPathElement> commands;
  int32_t moves = 0;
  bool remembered = false;
  player::SPOINT start{0, 0};
  Extent<int32_t> extent;
  for (;;) {
    player::ShapeEdge edge;
    const int32_t step = shape.readRecord(&edge);
    const int32_t position = shape.reader.position();
    // The check comes before the edge is used, so a damaged record adds nothing. The position may
    // pass the reader's end by up to three.
    if (shape.reader.hasError() || position < 0 || position > shape.reader.end() + 3) {
      requestQuit();
      return false;
    }
    if (step == player::ShapeParser::kEdgeRecord) {
      ADFPathElement c{edge.straight ? kADFLineTo : kADFCurveTo, float(edge.anchor.x) / g,
                       -float(edge.anchor.y) / g, 0.0f, 0.0f};
      if (!edge.straight) {
        c.cx = float(edge.control.x) / g;
        c.cy = -float(edge.control.y) / g;
        // A quadratic curve stays within the hull of its three points, so including the control
        // point makes the box contain the curve, though perhaps not tightly.
        extent.add(edge.control.x, edge.control.y);
      }
      extent.add(edge.start.x, edge.start.y);
      extent.add(edge.anchor.x, edge.anchor.y);
      commands.push_back(c);
      continue;
    }
    const player::SPOINT point = shape.mapPoint(shape.currentPoint);
    // For one closed contour, the first non-edge record adds a move and remembers its point. When
    // the end record finds the current point back there, no second move is added, so moves stays
    // 1.
    if (remembered && point.x == start.x && point.y == start.y) {
      remembered = false;
    } else {
      commands.push_back({kADFMoveTo, float(point.x) / g, -float(point.y) / g, 0.0f, 0.0f});
      ++moves;
      if (!remembered) {
        start = point;
        remembered = true;
      }
    }
    if (step == player::ShapeParser::kEndShape) break;
  }
  // A glyph without edges, such as a space, leaves a lone move and gives no outline, with no quit
  // request.
  if (commands.size() <= 1) return false;
  m_commands = std::move(commands);
  // Shape y points down: its least y is the glyph's top.
  finish(float(extent.minX) / g, -float(extent.minY) / g, float(extent.maxX) / g, -float(extent.maxY) / g,
         moves);
  return true;
}

bool SADFPath::buildFromFontEngine(float hintSize) {
  release();
  player::MATRIX scale;
  // The scale is 16.16, so a hintSize of 1024 becomes 67108864. hintSize must be above zero,
  // because it also divides below.
  const int32_t fixedScale = int32_t(hintSize * 65536.0f);
  scale = {fixedScale, 0, 0, fixedScale, 0, 0, player::kFixedForm};
  m_font->startGlyphOutline(m_glyph, &scale);
  const player::OutlineCursor* cursor = m_font->kindData.font.outline;
  if (!cursor) return false;
  const std::vector<int32_t>& words = cursor->words;
  // The buffer holds 16.16 device units: 1 move (x, y), 2 line (x, y),
  // 3 curve (control x, y, end x, y).
  const float k = kOutlineUnitsPerEm / hintSize / 65536.0f;
  std::vector<ADFPathElement> commands;
  int32_t moves = 0;
  Extent<float> extent;
  for (size_t at = 0; at < words.size();) {
    const int32_t op = words[at];
    const size_t need = op == 3 ? 4 : 2;
    // An unknown op or a record cut short ends the reading, but the elements before it are kept.
    if ((op != 1 && op != 2 && op != 3) || at + 1 + need > words.size()) break;
    ADFPathElement c{};
    if (op == 3) {
      // The buffer puts the control point first, while the element takes the end point first.
      c = {kADFCurveTo, float(words[at + 3]) * k, -float(words[at + 4]) * k, float(words[at + 1]) * k,
           -float(words[at + 2]) * k};
      extent.add(c.cx, c.cy);
    } else {
      c = {op == 1 ? kADFMoveTo : kADFLineTo, float(words[at + 1]) * k, -float(words[at + 2]) * k, 0.0f,
           0.0f};
      if (op == 1) ++moves;
    }
    extent.add(c.x, c.y);
    commands.push_back(c);
    at += 1 + need;
  }
  if (commands.empty()) return false;
  m_commands = std::move(commands);
  // These extents were gathered after y was negated, so maxY is the top, unlike in
  // buildFromShapes.
  finish(extent.minX, extent.maxY, extent.maxX, extent.minY, moves);
  return true;
}

}  // namespace text
