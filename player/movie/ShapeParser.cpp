// The shape parser's style arrays, fill and line styles and record reader,
// and the bitmap fill inverse of the display code.
#include "player/movie/ShapeParser.h"

#include <cmath>

#include "player/display/CharacterDefinition.h"
#include "player/display/EdgeBuilders.h"
#include "player/display/Scale9Layout.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/ScriptPlayer.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

enum FillStyleType : int32_t {
  kSolidFill = 0x00,
  kGradientBit = 0x10,
  kFocalGradient = 0x13,
  kBitmapBit = 0x40,
  kClippedBit = 0x01,
  kNotSmoothedBit = 0x02,
};

constexpr int32_t kJoinMiter = 2;
constexpr uint16_t kHasFill = 0x0800, kNoHScale = 0x0400, kNoVScale = 0x0200;

int32_t gradientTranslationScale(uint8_t gradientByte) {
  const int32_t spread = gradientByte >> 6;
  return spread == 1 || spread == 2 ? 255 : 256;
}

bool quitRequested(ScriptPlayer* movie) {
  return movie && movie->seams().player && movie->seams().player->isQuitting();
}

}  // namespace

ShapeParser::ShapeParser(ScriptPlayer* movie, render::RasterContext* context, const uint8_t* data,
                         int32_t start, int32_t end, const MATRIX& matrix)
    : drawingMatrix(matrix), m_movie(movie), m_context(context) {
  colorTransformSetIdentity(&colorTransform);
  const bool badStart = start < 0 || start > end;
  reader.attach({data, static_cast<size_t>(std::max(0, end))}, badStart ? end : start, end);
  if (badStart && movie && movie->seams().player) movie->seams().player->setQuitRequest();
}

ShapeParser::~ShapeParser() = default;

SPOINT ShapeParser::mapPoint(const SPOINT& point) const {
  SPOINT out;
  matrixTransformPoint(drawingMatrix, point, &out);
  return out;
}

render::RColor* ShapeParser::newColor(int32_t number) {
  m_colors.push_back(std::make_unique<render::RColor>(m_context));
  render::RColor* color = m_colors.back().get();
  if (m_colors.size() > 1) m_colors[m_colors.size() - 2]->next = color;
  color->paintOrder = number;
  return color;
}

int32_t ShapeParser::antialiasFactor() const { return m_context ? m_context->m_antialiasFactor : 1; }

// The gradient square to device pixels; the gradient byte's spread (its top
// two bits) of reflect or repeat scales the translation by 255 for 256.
MATRIX ShapeParser::gradientDeviceMatrix(const MATRIX& toSubpixels, uint8_t gradientByte) const {
  return deviceFillMatrix(toSubpixels, antialiasFactor(), gradientTranslationScale(gradientByte));
}

void ShapeParser::prepare(render::RColor* color) {
  if (!m_context || !prepareFills) return;
  // Under a layout the caches are built once the fills are re-fitted.
  if (layout) m_unprepared.push_back(color);
  else color->buildCache();
}

// An RGB or RGBA colour through the colour transform, premultiplied when not opaque.
void ShapeParser::readSolidColor(render::RColor* color) {
  SRGB rgb;
  reader.readColor(&rgb, colorsWithAlpha);
  setSolid(color, rgb);
}

void ShapeParser::setSolid(render::RColor* color, SRGB rgb) const {
  setSolidColor(&color->pixel, &color->blend, colorTransform, rgb.red, rgb.green, rgb.blue, rgb.alpha);
  color->setType(render::kFillSolid);
}

int32_t ShapeParser::blend(int32_t start, int32_t end) const {
  const int64_t product = static_cast<int64_t>(ratio) * (end - start);
  return start + static_cast<int32_t>(product >> 16) + ((product & 0x8000) ? 1 : 0);
}

SRGB ShapeParser::readMorphColor() {
  SRGB start, end;
  reader.readColor(&start, true);
  reader.readColor(&end, true);
  return {uint8_t(blend(start.blue, end.blue)), uint8_t(blend(start.green, end.green)),
          uint8_t(blend(start.red, end.red)), uint8_t(blend(start.alpha, end.alpha))};
}

MATRIX ShapeParser::readMorphMatrix(bool blended) {
  MATRIX start, end;
  reader.readMatrixChecked(&start);
  reader.readMatrixChecked(&end);
  if (!blended) return start;
  return {blend(start.a, end.a),
          blend(start.b, end.b),
          blend(start.c, end.c),
          blend(start.d, end.d),
          blend(start.tx, end.tx),
          blend(start.ty, end.ty),
          kFixedForm};
}

void ShapeParser::readLineColor(render::RColor* color) {
  if (m_morph) setSolid(color, readMorphColor());
  else readSolidColor(color);
}

bool ShapeParser::readMorphStyles() {
  m_morph = true;
  return readStyles();
}

bool ShapeParser::readMorphFillStyle(render::RColor* color) {
  const int32_t type = reader.getByte();
  if (type == kSolidFill) {
    setSolid(color, readMorphColor());
  } else if (type & kGradientBit) {
    MATRIX gradient = readMorphMatrix(true), combined;
    matrixConcat(&gradient, &drawingMatrix, &combined);
    const uint8_t head = reader.getByte();
    GradientStops stops{};
    stops.numColors = std::min(head & 0x0F, 15);
    for (int32_t i = 0; i < stops.numColors; ++i) {
      const int32_t startRatio = reader.getByte();
      SRGB startColor;
      reader.readColor(&startColor, true);
      const int32_t endRatio = reader.getByte();
      SRGB endColor;
      reader.readColor(&endColor, true);
      stops.ratios[i] = static_cast<uint8_t>(blend(startRatio, endRatio));
      stops.colors[i] = {
          uint8_t(blend(startColor.blue, endColor.blue)), uint8_t(blend(startColor.green, endColor.green)),
          uint8_t(blend(startColor.red, endColor.red)), uint8_t(blend(startColor.alpha, endColor.alpha))};
    }
    int32_t focal = 0;
    if (type == kFocalGradient) {
      const int32_t startFocal = static_cast<int16_t>(reader.getWord());
      focal = blend(startFocal, static_cast<int16_t>(reader.getWord()));
    }
    color->setGradientFill(colorTransform, type == kGradientBit, static_cast<uint8_t>(head >> 4), focal,
                           gradientDeviceMatrix(combined, head), stops);
    m_scale9Fills.push_back({color, combined, gradientTranslationScale(head)});
  } else if (type & kBitmapBit) {
    const uint16_t id = reader.getWord();
    // Movies before version 8 draw the start matrix at every ratio.
    const bool blended = !m_movie || m_movie->movieVersion() >= 8;
    setBitmapFill(color, type, id, readMorphMatrix(blended));
  } else {
    reader.setError();
  }
  if (reader.position() > reader.end()) reader.setError();
  return !reader.hasError();
}

void ShapeParser::setBitmapFill(render::RColor* color, int32_t type, uint16_t id, MATRIX bitmapMatrix) {
  render::SBitmapCore* core = m_movie ? bitmapCoreOf(m_movie->findCharacter(id)) : nullptr;
  if (!core) {
    setSolid(color, SRGB{255, 0, 0, 255});  // the placeholder: blue
    return;
  }
  decodeBitmapCharacter(*core, *m_movie, false);
  if (quitRequested(m_movie)) reader.setError();
  MATRIX combined;
  matrixConcat(&bitmapMatrix, &drawingMatrix, &combined);
  color->setBitmapFill(colorTransform, core, core->hasAlpha, deviceFillMatrix(combined, antialiasFactor()),
                       type & kClippedBit, smoothBitmaps || !(type & kNotSmoothedBit));
  if (color->fillType == render::kFillBitmap) m_scale9Fills.push_back({color, combined, 256});
}

void ShapeParser::readGradient(render::RColor* color, int32_t type, const MATRIX& matrix) {
  const uint8_t head = reader.getByte();
  GradientStops stops{};
  stops.numColors = head & 0x0F;
  for (int32_t i = 0; i < stops.numColors; ++i) {
    stops.ratios[i] = reader.getByte();
    reader.readColor(&stops.colors[i], colorsWithAlpha);
  }
  const int32_t focal = type == kFocalGradient ? static_cast<int16_t>(reader.getWord()) : 0;
  // A radial gradient with a spread other than pad is drawn as a focal one (the fill does it).
  color->setGradientFill(colorTransform, type == kGradientBit, static_cast<uint8_t>(head >> 4), focal,
                         gradientDeviceMatrix(matrix, head), stops);
  m_scale9Fills.push_back({color, matrix, gradientTranslationScale(head)});
}

bool ShapeParser::readFillStyle(render::RColor* color) {
  const int32_t type = reader.getByte();
  if (type == kSolidFill) {
    readSolidColor(color);
  } else if (type & kGradientBit) {
    MATRIX gradient;
    reader.readMatrixChecked(&gradient);
    MATRIX combined;
    matrixConcat(&gradient, &drawingMatrix, &combined);
    readGradient(color, type, combined);
  } else if (type & kBitmapBit) {
    const uint16_t id = reader.getWord();
    MATRIX bitmapMatrix;
    reader.readMatrixChecked(&bitmapMatrix);
    setBitmapFill(color, type, id, bitmapMatrix);
  } else {
    reader.setError();
  }
  if (reader.position() > reader.end()) reader.setError();
  return !reader.hasError();
}

int32_t ShapeParser::scaleWidth(int32_t width, uint16_t flags) const {
  if (width <= 0) return 0;
  const bool noH = flags & kNoHScale, noV = flags & kNoVScale;
  if (noH && noV) {
    const int32_t factor = antialiasFactor();
    return std::max(1, width * factor / 20);
  }
  SPOINT vector;
  if (noH || noV) {
    SPOINT probe;
    matrixDeltaTransformPoint(drawingMatrix, {100, 100}, &probe);
    if (probe.x == 0 || probe.y == 0) return 0;
    matrixDeltaTransformPoint(drawingMatrix, {width, width}, &vector);
    return std::max(1, std::abs(noV ? vector.x : vector.y));
  }
  matrixDeltaTransformPoint(drawingMatrix, {width, width}, &vector);
  const int64_t scaled = (static_cast<int64_t>(pointLength(vector)) * 46341 + 0x8000) >> 16;
  return static_cast<int32_t>(std::max<int64_t>(1, scaled));
}

bool ShapeParser::readStyles() {
  reader.alignBits();
  int32_t count = reader.getByte();
  const bool extended = count == 0xFF;
  if (extended) count = std::max<int32_t>(255, reader.getWord());
  m_fills = m_inlineFills;
  if (extended) {
    m_heapFills.reset(new (std::nothrow) render::RColor*[count + 1]());
    if (!m_heapFills) return false;
    m_fills = m_heapFills.get();
  }
  std::fill(m_inlineFills, m_inlineFills + kInlineFills + 1, nullptr);
  fillCount = count;
  for (int32_t i = 1; i <= count; ++i) {
    render::RColor* color = newColor(i + styleIndexBase);
    m_fills[i] = color;
    if (!(m_morph ? readMorphFillStyle(color) : readFillStyle(color))) {
      fillCount = i;
      return false;
    }
    prepare(color);
  }

  count = reader.getByte();
  if (count == 0xFF) count = std::max<int32_t>(128, reader.getWord());
  m_lines = m_inlineLines;
  if (count >= kInlineLines) {
    m_heapLines.reset(new (std::nothrow) LineEntry[count + 1]());
    if (!m_heapLines) return false;
    m_lines = m_heapLines.get();
  }
  lineCount = count;
  for (int32_t i = 1; i <= count; ++i) {
    LineEntry& entry = m_lines[i];
    entry = LineEntry{};
    entry.color = newColor(i + fillCount + styleIndexBase);
    int32_t width = 0;
    if (reader.position() + (m_morph ? 4 : 2) <= reader.end()) {
      width = reader.getWord();
      if (m_morph) width = blend(width, reader.getWord());
    } else {
      reader.setError();
    }
    if (layout && width > 0)
      entry.laidWidth = uint16_t(std::clamp(layout->transformLength(width), 1, 0xFFFF));
    if (lineStyleFormat == 0) {
      entry.width = static_cast<uint16_t>(scaleWidth(width, 0));
      readLineColor(entry.color);
    } else {
      const uint8_t first = reader.getByte();
      // One flags byte: its start-cap bits give the end cap too.
      entry.flags = lineStyleFormat & 1 ? static_cast<uint16_t>(first << 8 | first >> 6)
                                        : first << 8 | reader.getByte();
      if (((entry.flags >> 12) & 3) == kJoinMiter)
        entry.miterLimit = std::max<uint16_t>(256, reader.getWord());
      entry.width = static_cast<uint16_t>(scaleWidth(width, entry.flags));
      if (entry.flags & kHasFill) {
        if (!(m_morph ? readMorphFillStyle(entry.color) : readFillStyle(entry.color))) {
          lineCount = i;
          return false;
        }
      } else {
        readLineColor(entry.color);
      }
    }
    prepare(entry.color);
    // A count the data cannot hold: the rest would be made of nothing, a
    // colour each (a few bytes could ask for 65535).
    if (reader.hasError()) {
      lineCount = i;
      return false;
    }
  }
  reader.resetBits();
  fillBits = reader.getBits(4);
  lineBits = reader.getBits(4);
  return !reader.hasError();
}

int32_t ShapeParser::readIndex(int32_t bits, int32_t count) {
  const int32_t index = static_cast<int32_t>(reader.readBits(bits));
  if (index < 0 || index > count) {
    reader.setError();
    return 0;
  }
  return index;
}

int32_t ShapeParser::readRecord(ShapeEdge* edge) {
  if (reader.getBits(1)) {
    const bool straight = reader.getBits(1);
    const int32_t bits = static_cast<int32_t>(reader.getBits(4)) + 2;
    edge->start = m_mappedPoint;
    edge->shapeStart = currentPoint;
    edge->straight = straight;
    if (straight) {
      if (reader.getBits(1)) {
        currentPoint.x += reader.readSignedBits(bits);
        currentPoint.y += reader.readSignedBits(bits);
      } else if (reader.getBits(1)) {
        currentPoint.y += reader.readSignedBits(bits);
      } else {
        currentPoint.x += reader.readSignedBits(bits);
      }
      m_mappedPoint = mapPoint(currentPoint);
      edge->anchor = m_mappedPoint;
      edge->control = {(edge->start.x + edge->anchor.x) / 2, (edge->start.y + edge->anchor.y) / 2};
      edge->shapeAnchor = currentPoint;
      edge->shapeControl = {(edge->shapeStart.x + currentPoint.x) / 2,
                            (edge->shapeStart.y + currentPoint.y) / 2};
    } else {
      currentPoint.x += reader.readSignedBits(bits);
      currentPoint.y += reader.readSignedBits(bits);
      edge->control = mapPoint(currentPoint);
      edge->shapeControl = currentPoint;
      currentPoint.x += reader.readSignedBits(bits);
      currentPoint.y += reader.readSignedBits(bits);
      m_mappedPoint = mapPoint(currentPoint);
      edge->anchor = m_mappedPoint;
      edge->shapeAnchor = currentPoint;
    }
    return kEdgeRecord;
  }
  const int32_t flags = static_cast<int32_t>(reader.getBits(5));
  if (flags == 0) return kEndShape;
  if (flags & kStateMoveTo) {
    const int32_t bits = static_cast<int32_t>(reader.getBits(5));
    currentPoint.x = reader.readSignedBits(bits);
    currentPoint.y = reader.readSignedBits(bits);
    m_mappedPoint = mapPoint(currentPoint);
  }
  if (flags & kStateFillStyle0) fill0 = readIndex(fillBits, fillCount);
  if (flags & kStateFillStyle1) fill1 = readIndex(fillBits, fillCount);
  if (flags & kStateLineStyle) currentLine = readIndex(lineBits, lineCount);
  if (flags & kStateNewStyles) {
    styleIndexBase += lineCount + fillCount;
    readStyles();
  }
  return flags;
}

void ShapeParser::useFill(render::RColor* color) {
  fillCount = 1;
  m_fills[1] = color;
}

void ShapeParser::applyStyleOverrides(bool outline) {
  if (outline || clipLayer) {
    for (int32_t i = 1; i <= lineCount; ++i) m_lines[i].color = nullptr;
  }
  if (outline || !clipLayer) return;
  if (!m_clipColor) {
    m_clipColor = newColor(0);
    m_clipColor->setType(render::kFillClip);
  }
  for (int32_t i = 1; i <= fillCount; ++i) m_fills[i] = m_clipColor;
}

namespace {

// The LINESTYLE2 flags word (start cap, join, has-fill, no-scale and hinting
// bits in the high byte; no-close and end cap in the low one) as stroke flags.
uint16_t strokeFlagsOf(uint16_t lineFlags) {
  uint16_t flags = 0;
  if (lineFlags & 0x0100) flags |= render::kStrokeHinting;
  flags |= uint16_t(((lineFlags >> 12) & 3) << 4);  // join
  flags |= uint16_t(((lineFlags >> 14) & 3) << 6);  // start cap
  flags |= uint16_t((lineFlags & 3) << 8);          // end cap
  if (lineFlags & 0x0004) flags |= render::kCapClosedEnds;
  return flags;
}

// A segment from start through control to anchor; straight edges arrive
// with the control point on the chord's middle (within a rounding) and go
// on as lines, so that joins and caps see their true direction.
QuadCurve segmentOf(const SPOINT& start, const SPOINT& control, const SPOINT& anchor) {
  QuadCurve curve;
  const int64_t midX = (int64_t(start.x) + anchor.x) / 2, midY = (int64_t(start.y) + anchor.y) / 2;
  if (std::abs(control.x - midX) <= 1 && std::abs(control.y - midY) <= 1) curveSetLine(&curve, start, anchor);
  else curveSet(&curve, start, control, anchor);
  return curve;
}

}  // namespace

void ShapeParser::finishStroke() {
  if (m_stroking) {
    m_stroke.end();
    if (layout) m_measureStroke.end();
  }
  m_stroking = false;
}

void ShapeParser::changeStyles(int32_t flags, bool outline) {
  if (flags & kStateNewStyles) applyStyleOverrides(outline);
  if (flags & (kStateFillStyle0 | kStateFillStyle1 | kStateNewStyles)) {
    render::RColor* left = fill(fill0);
    render::RColor* right = fill(fill1);
    m_fillEdges.color2 = nullptr;
    if (left && right) {
      m_fillEdges.color1 = left;
      m_fillEdges.color2 = right;
      m_fillEdges.rule = 0;
    } else {
      m_fillEdges.color1 = left ? left : right;
      m_fillEdges.rule = winding ? 2 : 1;
    }
    m_measureEdges.color1 = m_fillEdges.color1;
    m_measureEdges.color2 = m_fillEdges.color2;
    m_measureEdges.rule = m_fillEdges.rule;
  }
  if (flags & (kStateLineStyle | kStateMoveTo | kStateNewStyles)) {
    finishStroke();
    const LineEntry& entry = line(currentLine);
    if (entry.color && !outline) {
      m_stroke.reset(rasterPlayer, &edgeTarget, edgeList, strokeFlagsOf(entry.flags), entry.miterLimit);
      if (layout) {
        m_stroke.boundsFlags = render::kBoundsSecondRect;
        m_stroke.begin(entry.laidWidth, entry.color);
        m_measureStroke.reset(rasterPlayer, &edgeTarget, edgeList, strokeFlagsOf(entry.flags),
                              entry.miterLimit);
        m_measureStroke.boundsFlags = render::kBoundsOnly | render::kBoundsFirstRectFills;
        m_measureStroke.begin(entry.width, entry.color);
      } else {
        m_stroke.begin(entry.width, entry.color);
      }
      m_stroking = true;
      stroked = true;
    }
  }
}

void ShapeParser::addSegment(const QuadCurve& curve) {
  if (m_fillEdges.color1) render::buildCurveEdges(&m_fillEdges, curve);
  if (m_stroking) m_stroke.addCurve(curve);
}

void ShapeParser::addEdge(const ShapeEdge& edge) {
  const QuadCurve unmapped = segmentOf(edge.start, edge.control, edge.anchor);
  if (!layout) return addSegment(unmapped);
  if (m_measureEdges.color1) render::buildCurveEdges(&m_measureEdges, unmapped);
  if (m_stroking) m_measureStroke.addCurve(unmapped);
  SPOINT start, control, anchor;
  layout->mapPoint(edge.shapeStart, &start);
  layout->mapPoint(edge.shapeAnchor, &anchor);
  // A straight edge stays straight across the grid lines.
  if (edge.straight) control = {(start.x + anchor.x) / 2, (start.y + anchor.y) / 2};
  else layout->mapPoint(edge.shapeControl, &control);
  addSegment(segmentOf(start, control, anchor));
}

void ShapeParser::finishLayout() {
  if (!layout) return;
  refitScale9Fills(m_scale9Fills, antialiasFactor(), rasterPlayer);
  for (render::RColor* color : m_unprepared) color->buildCache();
  m_unprepared.clear();
}

void ShapeParser::giveColors() {
  if (!colorList || m_colors.empty()) return;
  if (m_clipColor) {
    // A clip layer's edges all carry the clip colour, which leads its list;
    // the fills it replaced go with the parser.
    for (std::unique_ptr<render::RColor>& color : m_colors) {
      if (color.get() == m_clipColor) color.release();
    }
    m_clipColor->next = *colorList;
    *colorList = m_clipColor;
    m_clipColor = nullptr;
    return;
  }
  m_colors.back()->next = *colorList;
  *colorList = m_colors.front().get();
  for (std::unique_ptr<render::RColor>& color : m_colors) color.release();
  m_colors.clear();
}

void ShapeParser::readIndexWidths() {
  reader.resetBits();
  fillBits = reader.getBits(4);
  lineBits = reader.getBits(4);
}

bool ShapeParser::buildEdges(bool readStyleTables, bool outline) {
  bool ok = true;
  if (readStyleTables) ok = readStyles();
  else readIndexWidths();
  return buildFromRecords(ok, outline, nullptr, drawingMatrix);
}

bool ShapeParser::buildMorphEdges(ShapeParser& end, bool outline) {
  const bool ok = readMorphStyles();
  end.readIndexWidths();
  end.fillCount = fillCount;
  end.lineCount = lineCount;
  // The records are read in shape units and blended before they are mapped.
  const MATRIX toDevice = drawingMatrix;
  matrixSetIdentity(&drawingMatrix, nullptr);
  end.drawingMatrix = drawingMatrix;
  const bool built = buildFromRecords(ok, outline, &end, toDevice);
  drawingMatrix = toDevice;
  return built;
}

bool ShapeParser::buildFromRecords(bool ok, bool outline, ShapeParser* end, const MATRIX& toDevice) {
  m_fillEdges.reset(rasterPlayer, &edgeTarget, edgeList);
  m_fillEdges.color1 = nullptr;
  if (layout) {
    m_fillEdges.boundsFlags = render::kBoundsSecondRect;
    m_measureEdges.reset(rasterPlayer, &edgeTarget, edgeList);
    m_measureEdges.boundsFlags = render::kBoundsOnly | render::kBoundsFirstRectFills;
    m_measureEdges.color1 = nullptr;
  }
  if (ok) applyStyleOverrides(outline);
  // A morph point: start and end blended in shape units, then through the drawing matrix.
  auto blendPoint = [&](const SPOINT& a, const SPOINT& b, SPOINT* shape, SPOINT* device) {
    *shape = {blend(a.x, b.x), blend(a.y, b.y)};
    matrixTransformPoint(toDevice, *shape, device);
  };
  while (ok) {
    ShapeEdge edge;
    const int32_t kind = readRecord(&edge);
    if (reader.hasError()) break;
    if (kind == kEndShape) {
      finishStroke();
      reader.alignBits();
      if (reader.position() > reader.end()) reader.setError();
      break;
    }
    if (kind != kEdgeRecord) {
      changeStyles(kind, outline);
    } else if (!end) {
      addEdge(edge);
    } else {
      // The end records carry only their own moves between the edges.
      ShapeEdge other;
      int32_t otherKind;
      do {
        otherKind = end->readRecord(&other);
      } while (otherKind != kEdgeRecord && otherKind != kEndShape && !end->reader.hasError());
      if (otherKind != kEdgeRecord) {
        reader.setError();
        break;
      }
      ShapeEdge mixed;
      blendPoint(edge.start, other.start, &mixed.shapeStart, &mixed.start);
      blendPoint(edge.control, other.control, &mixed.shapeControl, &mixed.control);
      blendPoint(edge.anchor, other.anchor, &mixed.shapeAnchor, &mixed.anchor);
      mixed.straight = edge.straight && other.straight;
      addEdge(mixed);
    }
  }
  m_stroking = false;
  finishLayout();
  giveColors();
  return ok && !reader.hasError();
}

namespace {

MATRIX identityMatrix() { return {0x10000, 0, 0, 0x10000, 0, 0, kFixedForm}; }

// A coefficient stored as 16.16, or false when it overflows the 32-bit range.
bool toFixed(double value, int32_t* out) {
  const double scaled = std::nearbyint(value * 65536.0);
  if (!(scaled > INT32_MIN && scaled <= INT32_MAX)) return false;
  *out = static_cast<int32_t>(scaled);
  return true;
}

}  // namespace

void bitmapFillInverse(const MATRIX& s, const MATRIX& f, int32_t n, MATRIX* out,
                       const PlayerVersion* player) {
  *out = identityMatrix();
  if (n <= 0) return;
  if (usesFloatForm(player)) {
    // The product f then s, scaled to device pixels, in double precision.
    const double fa = matrixGetA(f), fb = matrixGetB(f), fc = matrixGetC(f), fd = matrixGetD(f);
    const double sa = matrixGetA(s) / n, sb = matrixGetB(s) / n, sc = matrixGetC(s) / n,
                 sd = matrixGetD(s) / n;
    const double stx = double(s.tx) / n, sty = double(s.ty) / n;
    const double a = fa * sa + fb * sc, b = fa * sb + fb * sd, c = fc * sa + fd * sc, d = fc * sb + fd * sd;
    const double tx = f.tx * sa + f.ty * sc + stx, ty = f.tx * sb + f.ty * sd + sty;
    const double det = a * d - b * c;
    if (det == 0) return;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    const double itx = -(tx * ia + ty * ic), ity = -(tx * ib + ty * id);
    MATRIX result{0, 0, 0, 0, 0, 0, kFixedForm};
    // Translations are kept in 1/65536 pixel like the coefficients.
    if (toFixed(ia, &result.a) && toFixed(ib, &result.b) && toFixed(ic, &result.c) &&
        toFixed(id, &result.d) && toFixed(itx, &result.tx) && toFixed(ity, &result.ty)) {
      *out = result;
    }
    return;
  }
  MATRIX fixedF = f, fixedS = s;
  if (matrixIsFloat(fixedF)) matrixToFixed(&fixedF);
  if (matrixIsFloat(fixedS)) matrixToFixed(&fixedS);
  MATRIX scale{0x10000 / n, 0, 0, 0x10000 / n, 0, 0, kFixedForm};
  MATRIX scaledF, product;
  matrixConcat(&fixedF, &scale, &scaledF);
  matrixConcat(&scaledF, &fixedS, &product);
  MATRIX inverse;
  if (!matrixInvert(product, &inverse, player)) return;
  int32_t tx, ty;
  // The translations in 1/65536 pixel, as the float path keeps them.
  if (!toFixed(inverse.tx, &tx) || !toFixed(inverse.ty, &ty)) return;
  inverse.tx = tx;
  inverse.ty = ty;
  *out = inverse;
}

}  // namespace player
