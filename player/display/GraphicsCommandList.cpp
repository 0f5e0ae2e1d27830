// The drawing command list: appending with its bounds bookkeeping, the
// drawing operations' argument forms, clearing, copying and the exact
// bounds. The replay into edges is in GraphicsReplay.cpp.
//
// Invariant: every append goes through append(), which grows the buffer by
// half (280 words at first), keeps pen, bounds and line state and
// invalidates the owner; the owner's version decides whether the geometry
// bounds are kept apart from the stroked ones (8 and later).
#include "player/display/GraphicsCommandList.h"

#include <algorithm>
#include <cmath>

#include "player/display/SObject.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/geometry/QuadCurve.h"
#include "render/raster/RColor.h"

namespace player {

namespace {

// Byte 0 holds the kind, byte 1 the command's length in words, and bytes 2 and 3 two small
// arguments whose meaning depends on the kind.
uint32_t header(uint8_t kind, uint8_t byte2 = 0, uint8_t byte3 = 0) {
  return uint32_t(kind) | uint32_t(kGraphicsCommandWords[kind]) << 8 | uint32_t(byte2) << 16 |
         uint32_t(byte3) << 24;
}
// Both halves are cut to 16 bits, so callers must bring widths, alphas and miters into that range
// first.
uint32_t pair16(uint32_t low, uint32_t high) { return (low & 0xFFFF) | (high & 0xFFFF) << 16; }
uint32_t word(int32_t v) { return uint32_t(v); }

// Pixels to twips as float; NaN becomes 0 and huge values saturate.
float toTwips(double pixels) {
  // NaN must be caught first, as std::clamp would pass it through. The limit of 1e30 lies well
  // inside the range of float, so the result is finite; 1.5 pixels give 30.
  if (std::isnan(pixels)) return 0.0f;
  return float(std::clamp(pixels * 20.0, -1.0e30, 1.0e30));
}

// A list without an owner counts as version 10 and so keeps separate geometry bounds.
int32_t ownerVersion(const SObject* owner) { return owner ? owner->movieVersion() : 10; }

}  // namespace

GraphicsCommandList::GraphicsCommandList(SObject* owner) : m_owner(owner) {
  rectSetEmpty(&m_bounds);
  rectSetEmpty(&m_shapeBounds);
  clear(true);
}

// Passes false so that the owner, which may itself be going away, is not called from here.
GraphicsCommandList::~GraphicsCommandList() { clear(false); }

void GraphicsCommandList::invalidate(uint32_t flags) {
  if (m_owner) m_owner->invalidate(flags);
}

// Commands differ in length, so this walks from the start by the length in each header and takes
// time proportional to the index. An index out of range gives null. The pointer lasts only until
// the next append, which may move the buffer.
const uint32_t* GraphicsCommandList::command(int32_t index) const {
  if (index < 0 || index >= m_count) return nullptr;
  const uint32_t* at = m_words.get();
  for (int32_t i = 0; i < index; ++i) at += (at[0] >> 8) & 0xFF;
  return at;
}

void GraphicsCommandList::notifyOwner() {
  if (!m_notifyOwner || !m_owner) return;
  m_owner->invalidate(1);
  m_owner->freeRenderData();
  if (m_owner->hasActiveSurface()) m_owner->props().surface->m_surfaceFlags |= SF_FORCE_REDRAW;
}

// An empty span or an unknown kind is ignored. Bounds and line state are read back from the stored
// words, not from the callers' arguments, so cloneFor can rebuild them by appending copied
// commands.
void GraphicsCommandList::append(std::span<const uint32_t> words) {
  if (words.empty()) return;
  const uint8_t kind = uint8_t(words[0] & 0xFF);
  if (kind > kEmptyCommand) return;
  const int32_t size = kGraphicsCommandWords[kind];
  const int32_t previous = m_count > 0 ? int32_t((m_words[m_last] >> 8) & 0xFF) : 0;
  // The first free word follows the last command: with that command at word 12 and 3 words long,
  // the new one starts at 15.
  const int32_t at = m_count > 0 ? m_last + previous : 0;
  if (!m_words || int64_t(at) + size > m_capacity) {
    // The buffer grows by half; growth cannot fail (out of memory aborts).
    const int32_t capacity = m_words ? int32_t(int64_t(m_capacity) * 3 / 2) : kFirstCapacityWords;
    // Only the words in use are copied. One growth step is enough, because half of the first 280
    // words is already far more than a command needs: 280 becomes 420, then 630.
    auto grown = std::make_unique<uint32_t[]>(size_t(capacity));
    if (m_words) std::copy(m_words.get(), m_words.get() + at, grown.get());
    m_words = std::move(grown);
    m_capacity = capacity;
  }
  uint32_t* c = m_words.get() + at;
  // Words that the caller left out read as 0, and words beyond the kind's length are dropped.
  std::fill(c, c + size, 0u);
  std::copy(words.begin(), words.begin() + std::min<size_t>(words.size(), size_t(size)), c);
  // The length is always taken from the table, whatever the caller's header said, because
  // command() and cloneFor step through the buffer by it.
  c[0] = (c[0] & 0xFFFF00FFu) | uint32_t(size) << 8;
  m_last = at;

  const int32_t version = ownerVersion(m_owner);
  const bool version8 = version >= 8;
  const int32_t allowance = strokeAllowance(m_lineWidth, m_miter);
  // From version 8 the geometry goes into m_shapeBounds as it is and m_bounds grows by the stroke
  // allowance, which includes the miter. Older versions grow by the full line width, so a width of
  // 20 twips adds 20.
  auto addStroked = [&](const SRECT& shape) {
    SRECT grown = shape;
    if (version8) {
      rectUnion(m_shapeBounds, shape, &m_shapeBounds);
      rectOutset(allowance, &grown);
    } else {
      rectOutset(m_lineWidth, &grown);
    }
    rectUnion(m_bounds, grown, &m_bounds);
  };
  switch (kind) {
    case kMoveCommand:
      // A move alone adds nothing to the bounds; its point counts once a line or curve starts
      // there.
      m_pen = {signedWord(c[1]), signedWord(c[2])};
      break;
    case kLineCommand: {
      const SPOINT end{signedWord(c[1]), signedWord(c[2])};
      QuadCurve q;
      curveSetLine(&q, m_pen, end);
      SRECT r;
      curveControlBounds(&r, q);
      addStroked(r);
      m_pen = end;
      break;
    }
    case kCurveCommand: {
      const SPOINT control{signedWord(c[1]), signedWord(c[2])}, anchor{signedWord(c[3]), signedWord(c[4])};
      QuadCurve q;
      curveSet(&q, m_pen, control, anchor);
      SRECT r;
      // Older versions include the control point. From (0,0) over control (100,200) to (200,0) the
      // control box reaches y = 200, while the curve itself turns back at y = 100.
      if (version8) curveTightBounds(&r, q);
      else curveControlBounds(&r, q);
      addStroked(r);
      m_pen = anchor;
      break;
    }
    case kLineStyleCommand: {
      const uint16_t flags = uint16_t(c[1] >> 16);
      m_lineWidth = int32_t(c[2] & 0xFFFF);
      m_miter = int32_t(c[1] & 0xFFFF);
      // Any mode bit set marks a stroke that does not scale fully, and any bit missing marks one
      // that still scales in some way; a mode with only part of the bits sets both flags.
      if (flags & kLineScaleModeMask) m_anyNonScaling = true;
      if ((flags & kLineScaleModeMask) != kLineScaleModeMask) m_anyScaling = true;
      break;
    }
    case kPathCommand:
    case kTrianglesCommand: {
      // Path and triangle commands hold only index ranges into the vector data, so without that
      // data there is nothing to measure.
      if (!m_vectorData) break;
      SRECT shape, stroked;
      if (kind == kPathCommand) {
        const PathRange range{signedWord(c[1]), signedWord(c[2]), signedWord(c[3]), signedWord(c[4])};
        pathBounds(*m_vectorData, range, m_lineWidth, m_miter, &shape, &stroked);
      } else {
        const TrianglesRange range{signedWord(c[1]), signedWord(c[2]), signedWord(c[3]), signedWord(c[4]),
                                   signedWord(c[5]), signedWord(c[6]), signedWord(c[7])};
        meshBounds(*m_vectorData, range, m_lineWidth, m_miter, &shape, &stroked);
      }
      rectUnion(m_shapeBounds, shape, &m_shapeBounds);
      rectUnion(m_bounds, stroked, &m_bounds);
      break;
    }
    default:
      break;
  }
  ++m_count;
  notifyOwner();
  // Before version 8 there is one box, so whatever the cases above put into m_shapeBounds is
  // replaced by the stroked bounds.
  if (!version8) m_shapeBounds = m_bounds;
  // One mitred line style is enough to mark the bounds stale after each later append, until
  // clear() resets m_maxMiter; getBounds then has updateBounds work them out.
  if (m_maxMiter > 0) m_boundsStale = true;
}

// Alpha is stored as percent times 255, so 50 gives 12750 and the top value 25500 fits the 16 bits
// it shares a word with.
void GraphicsCommandList::beginFill(uint32_t rgb, float alphaPercent, uint8_t noFill) {
  // Written so that NaN also gives 0.
  const int32_t alpha = !(alphaPercent > 0)     ? 0
                        : alphaPercent > 100.0f ? 25500
                                                : int32_t(double(alphaPercent) * 255.0);
  const uint32_t words[] = {header(kSolidFillCommand), pair16(noFill, uint32_t(alpha)), rgb & 0xFFFFFF};
  append(words);
}

void GraphicsCommandList::lineStyle(int32_t widthPixels, uint32_t rgb, float alphaPercent, uint8_t noLine,
                                    uint16_t flags, int32_t miter) {
  // Width is stored in twips and limited to 0 to 255 pixels: 3 gives 60 and 300 gives 5100.
  const int32_t width = widthPixels < 0 ? 0 : widthPixels > 255 ? 5100 : widthPixels * 20;
  const int32_t alpha = !(alphaPercent > 0)     ? 0
                        : alphaPercent > 100.0f ? 25500
                                                : int32_t(alphaPercent * 255.0f);  // NaN: 0
  miter = (flags & kLineJoinMiter) ? std::clamp(miter, 256, 65535) : 0;
  // Raised before append(), which tests it to decide whether the bounds become stale.
  m_maxMiter = std::max(m_maxMiter, miter);
  const uint32_t words[] = {header(kLineStyleCommand, noLine), pair16(uint32_t(miter), flags),
                            pair16(uint32_t(width), uint32_t(alpha)), rgb & 0xFFFFFF};
  append(words);
}

// skipMove is only recorded in the header for the replay; append() moves the pen either way.
void GraphicsCommandList::moveTo(int32_t x, int32_t y, uint8_t skipMove) {
  const uint32_t words[] = {header(kMoveCommand, skipMove), word(x), word(y)};
  append(words);
}

void GraphicsCommandList::lineTo(int32_t x, int32_t y, uint8_t movePen) {
  const uint32_t words[] = {header(kLineCommand, 0, movePen), word(x), word(y)};
  append(words);
}

void GraphicsCommandList::curveTo(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY) {
  const uint32_t words[] = {header(kCurveCommand), word(controlX), word(controlY), word(anchorX),
                            word(anchorY)};
  append(words);
}

void GraphicsCommandList::endFill() {
  const uint32_t words[] = {header(kEndFillCommand)};
  append(words);
}

// Takes over the bitmap and shader references in data, which releaseFills gives back. The index
// stays valid until clear(), because fills are only ever added at the end.
uint32_t GraphicsCommandList::addFill(FillData data) {
  m_fills.push_back(data);
  return uint32_t(m_fills.size() - 1);
}

// The shortest of the three spans sets the number of stops. Alphas are limited in the caller's own
// buffer, and a ratio outside 0 to 255 drops the whole fill before anything is appended.
void GraphicsCommandList::beginGradientFill(uint8_t type, std::span<const uint32_t> colours,
                                            std::span<double> alphas, std::span<const int32_t> ratios,
                                            const MATRIX& matrix, uint8_t noFill, uint32_t flags,
                                            uint8_t line) {
  const size_t n = std::min({colours.size(), alphas.size(), ratios.size()});
  for (size_t i = 0; i < n; ++i) {
    alphas[i] = std::isnan(alphas[i]) ? 0.0 : std::clamp(alphas[i], 0.0, 100.0);
    if (ratios[i] < 0 || ratios[i] > 255) return;
  }
  FillData data;
  data.matrix = matrix;
  render::makeGradientStops(&data.stops, int32_t(n), ratios, colours, alphas);
  const uint32_t index = addFill(data);
  const uint32_t words[] = {header(kGradientFillCommand),
                            uint32_t(noFill) | uint32_t(line) << 8 | uint32_t(type) << 16, index, index,
                            flags};
  append(words);
}

void GraphicsCommandList::beginBitmapFill(render::BitmapDataCore* bitmap, const MATRIX& matrix,
                                          uint8_t repeat, uint8_t smooth, uint8_t line) {
  FillData data;
  data.matrix = matrix;
  // Without a bitmap the fill is still recorded, with an empty reference that releaseFills skips.
  if (bitmap) render::initBitmapReference(&data.bitmap, bitmap, this, this);
  const uint32_t index = addFill(data);
  const uint32_t words[] = {header(kBitmapFillCommand),
                            1u | uint32_t(line) << 8 | uint32_t(repeat) << 16 | uint32_t(smooth) << 24, index,
                            index};
  append(words);
}

void GraphicsCommandList::beginShaderFill(GraphicsShader* shader, const MATRIX& matrix, uint8_t line) {
  FillData data;
  data.matrix = matrix;
  data.shader = shader;
  if (shader) shader->addRef();
  const uint32_t index = addFill(data);
  const uint32_t words[] = {header(kShaderFillCommand), 1u | uint32_t(line) << 8, index, index, 0};
  append(words);
}

// Made on the first path or triangle call, so lists of plain lines and curves never carry it.
GraphicsVectorData* GraphicsCommandList::ensureVectorData() {
  if (!m_vectorData) m_vectorData = std::make_unique<GraphicsVectorData>(m_owner);
  return m_vectorData.get();
}

// Stores the codes and coordinates in the vector data and appends a command with their ranges. A
// closing move to (0,0) is added, so 3 codes with 6 coordinates are stored as 4 and 8.
void GraphicsCommandList::drawPath(std::span<const int32_t> codes, std::span<const double> coordinates,
                                   int32_t winding) {
  if (codes.empty() || coordinates.size() <= 1) return;
  if (codes.size() >= size_t(GraphicsVectorData::kMaxEntries) ||
      coordinates.size() >= size_t(GraphicsVectorData::kMaxEntries))
    return;
  GraphicsVectorData* data = ensureVectorData();
  int32_t codeFirst, codeEnd, coordFirst, coordEnd;
  int32_t* codeOut = data->appendInts(int32_t(codes.size() + 1), &codeFirst, &codeEnd);
  std::copy(codes.begin(), codes.end(), codeOut);
  codeOut[codes.size()] = kPathMoveTo;
  float* coordOut = data->appendNumbers(int32_t(coordinates.size() + 2), &coordFirst, &coordEnd);
  for (size_t i = 0; i < coordinates.size(); ++i) coordOut[i] = toTwips(coordinates[i]);
  coordOut[coordinates.size()] = coordOut[coordinates.size() + 1] = 0.0f;
  const uint32_t* last = m_count > 0 ? m_words.get() + m_last : nullptr;
  // A path right after a path of the same winding continues it and gets no move in between. This
  // must be settled before moveTo(), which becomes the last command and may move the buffer that
  // last points into.
  const bool continues = last && (last[0] & 0xFF) == kPathCommand && signedWord(last[5]) == winding;
  if (!continues) moveTo(0, 0, 1);
  const uint32_t words[] = {header(kPathCommand), word(codeFirst), word(codeEnd),      word(coordFirst),
                            word(coordEnd),       word(winding),   continues ? 1u : 0u};
  append(words);
}

void GraphicsCommandList::drawTriangles(std::span<const double> vertices, std::span<const int32_t> indices,
                                        std::span<const double> uvt, int32_t culling) {
  const size_t limit = size_t(GraphicsVectorData::kMaxEntries);
  if (vertices.size() > limit || indices.size() > limit || uvt.size() > limit) return;
  GraphicsVectorData* data = ensureVectorData();
  TrianglesRange r{};
  float* v = data->appendNumbers(int32_t(vertices.size()), &r.vertexFirst, &r.vertexEnd);
  for (size_t i = 0; i < vertices.size(); ++i) v[i] = toTwips(vertices[i]);
  // Without indices the range is empty, with first and end both at the current end of the
  // integers; the texture coordinates below do the same.
  r.indexFirst = r.indexEnd = data->ints.count;
  if (!indices.empty()) {
    int32_t* out = data->appendInts(int32_t(indices.size()), &r.indexFirst, &r.indexEnd);
    std::copy(indices.begin(), indices.end(), out);
  }
  r.uvtFirst = r.uvtEnd = data->uvts.count;
  if (!uvt.empty()) {
    float* out = data->appendUvts(int32_t(uvt.size()), &r.uvtFirst, &r.uvtEnd);
    // Texture coordinates are not lengths in pixels, so they are stored without the factor of 20
    // that vertices get.
    for (size_t i = 0; i < uvt.size(); ++i) out[i] = std::isnan(uvt[i]) ? 0.0f : float(uvt[i]);
  }
  r.culling = culling;
  moveTo(0, 0, 1);
  const uint32_t words[] = {
      header(kTrianglesCommand), word(r.vertexFirst), word(r.vertexEnd), word(r.indexFirst),
      word(r.indexEnd),          word(r.uvtFirst),    word(r.uvtEnd),    word(r.culling)};
  append(words);
}

void GraphicsCommandList::releaseFills() {
  for (FillData& fill : m_fills) {
    if (fill.bitmap.core) render::bitmapReferenceRelease(&fill.bitmap);
    if (fill.shader) fill.shader->release();
  }
  m_fills.clear();
}

// The word buffer and its capacity are kept for the next drawing. Fills have to be released here,
// as their references are counted and the words hold only indices to them.
void GraphicsCommandList::clear(bool notify) {
  releaseFills();
  m_count = 0;
  m_last = -1;
  if (m_vectorData) m_vectorData->clear();
  rectSetEmpty(&m_bounds);
  rectSetEmpty(&m_shapeBounds);
  m_boundsStale = false;
  if (notify) notifyOwner();
  m_pen = {0, 0};
  m_lineWidth = m_miter = m_maxMiter = 0;
  m_anyNonScaling = m_anyScaling = false;
}

// Appends each command again to a new list, so bounds, pen and line state are rebuilt under the
// new owner's version instead of being copied.
std::unique_ptr<GraphicsCommandList> GraphicsCommandList::cloneFor(SObject* owner) const {
  auto copy = std::make_unique<GraphicsCommandList>(owner);
  if (m_vectorData) {
    // Must come before the loop, because append() measures path and triangle commands from this
    // data; the ranges in the words stay right as the clone has the same layout.
    copy->m_vectorData = m_vectorData->clone();
    copy->m_vectorData->owner = owner;
  }
  const uint32_t* c = m_words.get();
  for (int32_t i = 0; i < m_count; c += (c[0] >> 8) & 0xFF, ++i) {
    const uint8_t kind = uint8_t(c[0] & 0xFF);
    uint32_t words[8];
    std::copy(c, c + kGraphicsCommandWords[kind], words);
    if (kind == kGradientFillCommand || kind == kBitmapFillCommand || kind == kShaderFillCommand) {
      // This plain copy still carries the source's bitmap reference, so the clone makes its own
      // and adds its own shader count; otherwise both lists would release the same one.
      FillData data = m_fills[c[2]];
      if (data.bitmap.core)
        render::initBitmapReference(&data.bitmap, data.bitmap.core, copy.get(), copy.get());
      if (data.shader) data.shader->addRef();
      // Fills are numbered anew in command order, and both index words are changed to match.
      words[2] = words[3] = copy->addFill(data);
    }
    // lineStyle() normally records this, not append(), so the copy has to do it here, before the
    // append that tests it.
    if (kind == kLineStyleCommand) copy->m_maxMiter = std::max(copy->m_maxMiter, int32_t(c[1] & 0xFFFF));
    copy->append({words, kGraphicsCommandWords[kind]});
  }
  return copy;
}

// The bounds are brought up to date first, since appends with a miter leave them stale. Owners
// before version 8 get the stroked box even when strokes are not asked for.
void GraphicsCommandList::getBounds(bool withStrokes, SRECT* out) {
  updateBounds();
  *out = withStrokes || ownerVersion(m_owner) < 8 ? m_bounds : m_shapeBounds;
}

}  // namespace player
