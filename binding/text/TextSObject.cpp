// The drawing record of a text line's display node (see TextSObject.h).
#include "binding/text/TextSObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "binding/text/LineIterator.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DrawState.h"
#include "player/display/SObject.h"
#include "player/movie/MovieDrawHost.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"
#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/Font.h"
#include "textfields/CSMSettings.h"
#include "textfields/EDevice.h"

namespace velmora {

namespace {

// Glyph positions and sizes come in these units, 2048 to the pixel. With 20 twips to the pixel, a
// conversion to twips is units * 20 / kUnits, so 24576 units are 12 pixels or 240 twips.
constexpr int32_t kUnits = cts::kLayoutUnitsPerPixel;

// A point of the run's frame turned by a rotation code, as the walk turns
// program positions.
void turnPoint(uint32_t rotation, int32_t x, int32_t y, int32_t& outX, int32_t& outY) {
  // Only the two low bits count. With y up the turns are counter-clockwise: (10, 0) becomes (0,
  // 10) for code 1, (-10, 0) for code 2 and (0, -10) for code 3.
  switch (rotation & 3) {
    case 1:
      outX = -y, outY = x;
      return;
    case 2:
      outX = -x, outY = -y;
      return;
    case 3:
      outX = y, outY = -x;
      return;
    default:
      outX = x, outY = y;
      return;
  }
}

// The walk's state: the extent and the last glyph of the open run, whose
// font box closes the run when the next one starts.
struct ExtentWalk : cts::GlyphRunVisitor {
  GlyphExtent extent;
  bool runOpen = false;
  int32_t lastX = 0, lastY = 0;
  // Font, size and rotation are copied when a run starts because the visitor's own fields already
  // describe the next run by the time this one is closed.
  cts::ZVS_FCM_Font_* runFont = nullptr;
  int32_t runSize = 0;
  uint32_t runRotation = 0;

  void addFontBox(int32_t x, int32_t y) {
    if (!runFont) return;
    cts::Status status = 0;
    const int32_t unitsPerEm = cts::FCM_GetUnitsPerEm(status, runFont);
    int32_t box[4] = {};
    cts::FCM_GetFontBox(status, runFont, &box[0], &box[1], &box[2], &box[3]);
    // A font that reports an error or no em size adds nothing, which also keeps the division below
    // from a zero divisor. The glyph's pen point still counts through onGlyph.
    if (status != 0 || unitsPerEm <= 0) return;
    // From font units to layout units: 800 in a font of 1000 units to the em, at a size of 20480
    // (10 pixels), becomes 16384, or 8 pixels.
    for (int32_t& v : box) v = cts::mulDiv(v, runSize, unitsPerEm);
    // Bit 0 of the corner picks the left or right x, bit 1 the lower or upper y. A turn may swap
    // the smaller and larger sides, which does no harm since GlyphExtent::add sorts each point
    // into the minimum and maximum.
    for (int32_t corner = 0; corner < 4; ++corner) {
      int32_t tx, ty;
      turnPoint(runRotation, box[(corner & 1) ? 2 : 0], box[(corner & 2) ? 3 : 1], tx, ty);
      extent.add(x + tx, y + ty);
    }
  }

  static int32_t onGlyph(cts::GlyphRunVisitor* v, uint32_t, uint32_t, int32_t x, int32_t y,
                         uint32_t runFlags) {
    auto& w = *static_cast<ExtentWalk*>(v);
    // The open run is closed first, with its own font at its last glyph, before the fields are
    // overwritten. The font's box is set down only at the first and last glyph of a run; the
    // glyphs between add just their pen points.
    if (runFlags & cts::kNewRun) {
      if (w.runOpen) w.addFontBox(w.lastX, w.lastY);
      w.runFont = w.font;
      w.runSize = w.size;
      w.runRotation = w.glyphRotation;
      w.addFontBox(x, y);
      w.runOpen = true;
    }
    w.extent.add(x, y);
    w.lastX = x;
    w.lastY = y;
    // Clearing runOpen keeps lineGlyphExtent from closing the run a second time. A run of a single
    // glyph adds its box twice at one point, which changes nothing.
    if (runFlags & cts::kLastGlyph) {
      w.addFontBox(x, y);
      w.runOpen = false;
    }
    return 1;
  }
};

// floor(a / b) and ceil(a / b) for b > 0, in 64 bits.
int32_t floorDiv(int64_t a, int64_t b) { return int32_t(a >= 0 ? a / b : -((-a + b - 1) / b)); }
// C++ division cuts towards zero, so negative values need care: floorDiv(-7, 2) is -4 and
// ceilDiv(-7, 2) is -3, while ceilDiv(7, 2) is 4. The divisor must be positive.
int32_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

}  // namespace

void GlyphExtent::add(int32_t x, int32_t y) {
  // The first point sets all four sides, so an extent that lies wholly on one side of the origin
  // is not stretched to include zero.
  if (empty) {
    xMin = xMax = x;
    yMin = yMax = y;
    empty = false;
    return;
  }
  xMin = std::min(xMin, x);
  xMax = std::max(xMax, x);
  yMin = std::min(yMin, y);
  yMax = std::max(yMax, y);
}

GlyphExtent lineGlyphExtent(cts::LineIterator& iterator) {
  ExtentWalk walk;
  // The walk reports only glyphs here; the callbacks for clusters and inline objects stay null.
  walk.cluster = nullptr;
  walk.glyph = ExtentWalk::onGlyph;
  walk.inlineObject = nullptr;
  walk.rotation = iterator.rotation();
  // Device and embedded glyphs are both walked, since one pair of draw bounds serves the whole
  // line.
  iterator.walkGlyphs(walk, cts::kWalkDeviceGlyphs | cts::kWalkEmbeddedGlyphs);
  // A walk that ended without a last-glyph flag leaves its run open; its closing font box is added
  // here.
  if (walk.runOpen) walk.addFontBox(walk.lastX, walk.lastY);
  return walk.extent;
}

player::SRECT drawBoundsOfExtent(const GlyphExtent& extent) {
  // An empty extent gives the empty rectangle, which makes draw() return at its first test.
  if (extent.empty)
    return {player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord};
  player::SRECT r;
  // The extent has y up and the rectangle y down, so yMax gives the top and yMin the bottom. Sides
  // are rounded outwards, and the products are 64-bit because 20 times a large position would
  // overflow 32 bits.
  r.xmin = floorDiv(int64_t(extent.xMin) * 20, kUnits);
  r.ymin = floorDiv(-int64_t(extent.yMax) * 20, kUnits);
  // Right and bottom get one more pixel. For x from 0 to 20480 and y from -4096 to 16384 the
  // result is x from 0 to 220 and y from -160 to 60 twips, where the bare extent would end at 200
  // and 40.
  r.xmax = ceilDiv((int64_t(extent.xMax) + kUnits) * 20, kUnits);
  r.ymax = ceilDiv((int64_t(kUnits) - extent.yMin) * 20, kUnits);
  return r;
}

player::SRGB rendererRunColour(uint32_t runColour, const player::ColorTransform* transform) {
  player::SRGB colour = player::SRGB::fromWord(runColour);
  // The transform comes before the premultiplication, because it works on the plain channels and
  // may change alpha, by which they are then multiplied. A null transform leaves the run's colour
  // as it is.
  if (transform) {
    const player::SRGB given = colour;
    player::colorTransformApply(&colour, *transform, given);
  }
  return text::premultipliedColor(colour);
}

void TextSObject::setLineBounds(const player::SRECT& layoutBounds, cts::LineIterator* iterator) {
  m_layoutBounds = layoutBounds;
  m_lineIterator = iterator;
  // The glyphs are measured once, here, and draw() relies on the stored result. A null iterator
  // gives empty bounds, so a line without one draws nothing.
  m_drawBounds = drawBoundsOfExtent(iterator ? lineGlyphExtent(*iterator) : GlyphExtent{});
}

std::vector<text::LineGlyph> deviceLineGlyphs(cts::LineIterator& iterator, const player::MATRIX& matrix,
                                              int32_t aa, player::SPOINT origin,
                                              const player::ColorTransform* transform) {
  struct Collect : cts::GlyphRunVisitor {
    std::vector<text::LineGlyph> glyphs;
    player::MATRIX matrix;
    int32_t aa;
    player::SPOINT origin;
    const player::ColorTransform* transform;
    double scale;  // device pixels a pixel of the line
  } walk;
  walk.matrix = matrix;
  // The factor is a divisor below, so anything under 1 counts as 1.
  walk.aa = std::max(aa, 1);
  walk.origin = origin;
  walk.transform = transform;
  const double determinant = player::matrixGetA(matrix) * player::matrixGetD(matrix) -
                             player::matrixGetB(matrix) * player::matrixGetC(matrix);
  // The root of the determinant is the mean scale of the matrix, and its absolute value lets
  // mirrored lines through. With a = d = 0.2, b = c = 0 and a factor of 4 it is 0.2 * 20 / 4 = 1,
  // so sizes stay as laid out.
  walk.scale = std::sqrt(std::abs(determinant)) * 20 / walk.aa;
  walk.rotation = iterator.rotation();
  walk.glyph = [](cts::GlyphRunVisitor* v, uint32_t, uint32_t glyph, int32_t x, int32_t y, uint32_t) {
    auto& w = *static_cast<Collect*>(v);
    // 1/2048 pixel, y up, to twips, y down, then to the device.
    const player::SPOINT local{int32_t(int64_t(x) * 20 / kUnits), int32_t(-int64_t(y) * 20 / kUnits)};
    player::SPOINT device;
    player::matrixTransformPoint(w.matrix, local, &device);
    text::LineGlyph g;
    g.font = w.font;
    g.glyph = glyph;
    g.size = int32_t(std::lround(w.size * w.scale));
    player::SRGB colour = player::SRGB::fromWord(w.colour);
    // The colour is transformed here, glyph by glyph, which is why LineOutlineOwner answers null
    // for its transform: applying it again would change the colour twice. Unlike
    // rendererRunColour, the result is not premultiplied.
    if (w.transform) {
      const player::SRGB given = colour;
      player::colorTransformApply(&colour, *w.transform, given);
    }
    g.colour = colour.word();
    // From anti-aliasing samples to the nearest whole pixel, halves upwards: with a factor of 4,
    // 10 gives 3 and -10 gives -2. The origin is then taken off, so positions count from the
    // corner of the caller's canvas.
    g.x = floorDiv(int64_t(device.x) + w.aa / 2, w.aa) - w.origin.x;
    g.y = floorDiv(int64_t(device.y) + w.aa / 2, w.aa) - w.origin.y;
    g.rotation = w.glyphRotation;
    w.glyphs.push_back(g);
    return 1;
  };
  // Embedded glyphs are left out: they reach the screen through buildEmbeddedEdges instead.
  iterator.walkGlyphs(walk, cts::kWalkDeviceGlyphs);
  // The vector is a member of the local walk, not a local itself, so without the move it would be
  // copied.
  return std::move(walk.glyphs);
}

void TextSObject::draw(render::RasterContext* context, const player::DrawState& state,
                       render::RColor* clipColor, text::EDevice& device,
                       text::FieldTempBitmap::Canvases& canvases) {
  if (!m_lineIterator || !context || player::rectIsEmpty(m_drawBounds)) return;
  // The device bounds are updated before the next test, so they are also current for a line that
  // has only embedded glyphs.
  player::matrixTransformRect(state.matrix, m_drawBounds, &m_deviceBounds);
  if (m_lineIterator->deviceGlyphs() == 0) return;
  // The device bounds in whole pixels, inside the context's clip.
  const int32_t aa = std::max(context->m_antialiasFactor, 1);
  const player::SRECT& clip = context->m_deviceClip;
  // SRECT lists both x sides first, then both y sides. Rounding goes outwards so that partly
  // covered pixels are kept: with a factor of 4, samples 10 to 21 become pixels 2 to 6.
  player::SRECT rect{floorDiv(m_deviceBounds.xmin, aa), ceilDiv(m_deviceBounds.xmax, aa),
                     floorDiv(m_deviceBounds.ymin, aa), ceilDiv(m_deviceBounds.ymax, aa)};
  // Cutting the rectangle to the clip keeps the temporary bitmap no larger than what can be seen;
  // a line wholly outside ends with a width or height of zero or less and returns below.
  rect.xmin = std::max(rect.xmin, floorDiv(clip.xmin, aa));
  rect.xmax = std::min(rect.xmax, ceilDiv(clip.xmax, aa));
  rect.ymin = std::max(rect.ymin, floorDiv(clip.ymin, aa));
  rect.ymax = std::min(rect.ymax, ceilDiv(clip.ymax, aa));
  const int32_t width = rect.xmax - rect.xmin, height = rect.ymax - rect.ymin;
  if (width <= 0 || height <= 0) return;
  render::Canvas* canvas = m_tempBitmap.prepare(width, height, canvases);
  if (!canvas) return;
  // The canvas may still hold earlier pixels, which would show through between the glyphs. The row
  // size in bytes is used, not the width, so any padding is cleared too.
  std::fill_n(canvas->getBits(), size_t(canvas->getRowBytes()) * size_t(height), uint8_t(0));
  const player::ColorTransform* transform = state.colorTransform.flags ? &state.colorTransform : nullptr;
  // The corner of the clipped rectangle is the origin, so the glyphs' positions fit the canvas,
  // whose own top left is 0, 0.
  const std::vector<text::LineGlyph> glyphs =
      deviceLineGlyphs(*m_lineIterator, state.matrix, aa, {rect.xmin, rect.ymin}, transform);
  const player::SRECT canvasClip{0, width, 0, height};
  text::EDrawContext drawing;
  drawing.canvas = canvas;
  drawing.clipRect = &canvasClip;
  // The device gets pointers to the canvas and to the local clip rectangle; both must stay alive
  // until endDraw. The bitmap is locked and composited only after that, when the glyphs are
  // complete.
  device.beginDraw(&drawing);
  device.drawLineGlyphs(glyphs);
  device.endDraw();
  m_tempBitmap.lock(width, height);
  m_tempBitmap.composite(context, rect, aa, clipColor);
}

namespace {

// The walk that builds the embedded glyphs' render data: at each run the
// run's fill and font character, then each glyph through the renderer or
// as its outline's edges.
struct EmbeddedWalk : cts::GlyphRunVisitor {
  player::SObject* node = nullptr;
  const player::DrawState* state = nullptr;
  marigel::SMarigelRenderer* renderer = nullptr;
  render::EdgeTarget target;
  render::REdge* edges = nullptr;
  render::RColor* clip = nullptr;  // a clip layer's one colour
  render::RColor* fill = nullptr;
  player::CharacterDefinition* record = nullptr;  // the run font's character
  int32_t heightTwips = 0;
  // One counter for the whole line: startRun passes it with each new fill, and the renderer
  // receives its address in beginText.
  int32_t paintOrder = 0;

  void startRun() {
    // An embedded font's character, or the fallback font's record (no
    // movie's: its missing glyphs become outlines).
    record = static_cast<player::CharacterDefinition*>(cts::FCM_GetClientData(font));
    // Client data of another kind, or a font character without an engine, counts as no record, and
    // onGlyph then skips the glyphs of that run.
    if (record && (record->kind != player::kFontCharacter || !record->kindData.font.engine)) record = nullptr;
    // On a clip layer all runs share the one clip fill and their own colours are not used.
    // Elsewhere the node gets a new solid fill, so its colour list changes during the walk.
    fill = clip ? clip : node->addSolidColor(player::SRGB::fromWord(colour), state, &paintOrder);
    heightTwips = int32_t(int64_t(size) * 20 / kUnits);
  }
  // The outline of a glyph at the pen (twips), turned by the run's
  // rotation: it comes 1024 units to the em in twips (20480 to the em),
  // y down, and is scaled to the run's height.
  void addOutline(uint32_t glyph, int32_t x, int32_t y) {
    // A run 240 twips high gives 240 / 20480, so an outline one em tall comes out 240 twips tall.
    const double s = double(heightTwips) / 20480;
    double a = s, b = 0, c = 0, d = s;
    // Because y runs down here, the signs are the reverse of turnPoint's: code 1 sends the glyph's
    // x axis up the screen, the same turn as there.
    switch (glyphRotation & 3) {
      case 1:
        a = 0, b = -s, c = s, d = 0;
        break;
      case 2:
        a = -s, d = -s;
        break;
      case 3:
        a = 0, b = s, c = -s, d = 0;
        break;
      default:
        break;
    }
    player::MATRIX local{0, 0, 0, 0, 0, 0, player::kFloatForm}, toDevice;
    player::matrixSetFromDoubles(&local, a, b, c, d, x, y);
    player::MATRIX outer = state->matrix;
    // The glyph's own matrix comes first, then the line's. The pen position is in twips of the
    // line, so it is not scaled by the glyph's height but does follow the line's matrix.
    player::matrixConcat(&local, &outer, &toDevice);
    // The walk's list head is passed by address so that each glyph can extend it; the node sees
    // the edges only when buildEmbeddedEdges stores the head after the walk.
    record->buildGlyphEdges(node->host(), target, &edges, fill, int32_t(glyph), toDevice);
  }

  static int32_t onGlyph(cts::GlyphRunVisitor* v, uint32_t, uint32_t glyph, int32_t x, int32_t y,
                         uint32_t runFlags) {
    auto& w = *static_cast<EmbeddedWalk*>(v);
    // Record, fill and height stay in force for the glyphs that follow until the flag comes again.
    if (runFlags & cts::kRunStateChanged) w.startRun();
    if (!w.record || !w.fill) return 1;
    // 1/2048 pixel, y up, to twips, y down, rounded to the nearest twip.
    const int32_t tx = int32_t(std::floor(double(x) * 20 / kUnits + 0.5));
    // Rounded, not cut: a y of 100 units is -0.98 twips and becomes -1, where cutting towards zero
    // would give 0.
    const int32_t ty = int32_t(std::floor(-double(y) * 20 / kUnits + 0.5));
    // The renderer takes only upright glyphs of a movie's own font, up to its largest size and
    // outside clips. The rest of the line falls through to outlines, so one line may mix both
    // ways.
    if (w.renderer && !w.clip && w.record->movie && (w.glyphRotation & 3) == 0 &&
        w.heightTwips * w.renderer->scale() <= marigel::kLargestRenderedGlyph) {
      w.renderer->addGlyph(w.record, 0, int32_t(glyph), w.fill, w.heightTwips, {tx, ty});
      return 1;
    }
    w.addOutline(glyph, tx, ty);
    return 1;
  }
};

// The renderer the node's glyphs may go through: none without advanced
// anti-aliasing, for a clip or a mask (theirs or an ancestor's), or a
// matrix the renderer cannot draw through.
std::unique_ptr<marigel::SMarigelRenderer> lineGlyphRenderer(player::SObject* node,
                                                             const player::DrawState& state,
                                                             marigel::Marigel* glyphs) {
  if (!glyphs) return nullptr;
  // Advanced anti-aliasing, unless the movie's override says otherwise.
  int32_t mode = glyphs->antiAliasMode(node);
  // Mode 3 leaves the choice to the movie's version: 8 and later use the renderer, 7 and earlier
  // do not.
  if (mode == 3) mode = node->movieVersion() > 7 ? 1 : 0;
  if (mode != 1) return nullptr;
  // The loop starts at the node itself and climbs to the root, so a single clip or mask anywhere
  // above is enough to turn the renderer off.
  for (player::SObject* n = node; n; n = n->parent()) {
    if (n->props().clipDepth != 0 || (n->flags() & player::kIsMask)) return nullptr;
  }
  if (!marigel::rendererMatrixUsable(state.matrix)) return nullptr;
  return glyphs->createRenderer(node, state.matrix, state);
}

}  // namespace

void TextSObject::buildEmbeddedEdges(player::SObject* node, const player::DrawState& state,
                                     int32_t antialiasFactor, marigel::Marigel* glyphs) {
  // Edges already on the node are kept, so later draws reuse them. They are built anew only after
  // the node's list has been emptied.
  if (!m_lineIterator || !node || node->edges() || m_lineIterator->embeddedGlyphs() == 0) return;
  EmbeddedWalk walk;
  walk.cluster = nullptr;
  walk.inlineObject = nullptr;
  walk.glyph = EmbeddedWalk::onGlyph;
  walk.rotation = m_lineIterator->rotation();
  walk.node = node;
  walk.state = &state;
  walk.target.antialiasFactor = std::max(antialiasFactor, 1);
  walk.edges = node->edges();
  if (node->props().clipDepth) {
    // One clip fill is made for the whole line and put at the head of the node's colours before
    // the walk, so it is in the node's list even if no glyph yields an edge.
    walk.clip = new render::RColor(node->rasterContext());
    walk.clip->setType(render::kFillClip);
    walk.clip->next = node->colors();
    node->setEdges(node->edges(), walk.clip);
  }
  // Declared after the walk and therefore destroyed before it, because the renderer holds the
  // address of the walk's paintOrder.
  std::unique_ptr<marigel::SMarigelRenderer> renderer;
  if (glyphs) {
    // Compact-font glyphs draw with advanced anti-aliasing, fitted to
    // sub-pixels (horizontal-stem hinting).
    if (text::CSMSettings* settings = text::ensureCSMSettings(node)) {
      // Written before lineGlyphRenderer asks for this node's anti-aliasing mode.
      settings->antiAliasType = text::kAntiAliasAdvanced;
      settings->gridFitType = text::kGridFitSubpixel;
    }
    renderer = lineGlyphRenderer(node, state, glyphs);
  }
  walk.renderer = renderer.get();
  // The text has to be opened before the walk, whose callback adds glyphs to the renderer.
  if (renderer) renderer->beginText(state.layers.count > 0, &walk.paintOrder);
  m_lineIterator->walkGlyphs(walk, cts::kWalkEmbeddedGlyphs);
  // The colours are read again from the node since startRun added to them. This must come before
  // finish(): storing the walk's head afterwards would drop the edges the renderer adds to the
  // node.
  node->setEdges(walk.edges, node->colors());
  // The renderer adds its fill's rectangle to the node's edges.
  if (renderer) renderer->finish();
}

void TextSObject::drawEmbedded(player::SObject* node, render::RasterContext* context,
                               player::DrawState& state, render::RColor* clipColor,
                               marigel::Marigel* glyphs) {
  if (!m_lineIterator || !node || !context || m_lineIterator->embeddedGlyphs() == 0) return;
  // This does nothing when the edges are already there. The test that follows is still needed,
  // since every glyph may have been skipped for want of a record or fill.
  buildEmbeddedEdges(node, state, context->m_antialiasFactor, glyphs);
  if (node->edges()) context->addShape(node->edges(), node->colors(), clipColor, state.openLayers());
}

namespace {

// What a device's outline pass asks of the line's node: its edges and
// fills, its raster context and the rasterizer's side. The glyphs come
// with their colours transformed, and a line has no border or movie of
// its own.
class LineOutlineOwner final : public text::EDeviceOwner {
 public:
  // The heads of the node's lists are copied here. The device's pass grows the copies through
  // edgeList() and fillList(), and the node learns of them only in finish().
  LineOutlineOwner(player::SObject* node, const player::DrawState& state, render::RasterPlayer* raster)
      : m_node(node), m_state(state), m_raster(raster), m_edges(node->edges()), m_fills(node->colors()) {}
  int32_t movieVersion() const override { return m_node->movieVersion(); }
  bool embedFonts() const override { return false; }
  const player::ColorTransform* colorTransform() const override { return nullptr; }
  bool isMask() const override { return m_node->props().clipDepth != 0; }
  render::REdge** edgeList() override { return &m_edges; }
  render::RColor** fillList() override { return &m_fills; }
  render::RasterContext* rasterContext() override { return m_node->rasterContext(); }
  render::RasterPlayer* rasterPlayer() override { return m_raster; }
  const player::MATRIX& deviceMatrix() const override { return m_state.matrix; }
  player::SRECT characterBounds() const override { return {}; }
  int32_t deviceLetterSpacing(int32_t) const override { return 0; }
  text::EBorderStyle borderStyle() const override { return {}; }
  player::ScriptThread* timeline() const override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) const override { return nullptr; }
  void requestQuit() override {}
  // The built lists become the node's.
  void finish() { m_node->setEdges(m_edges, m_fills); }

 private:
  player::SObject* m_node;
  // A reference, not a copy: the owner must not outlive the draw state it was built with.
  const player::DrawState& m_state;
  render::RasterPlayer* m_raster;
  render::REdge* m_edges;
  render::RColor* m_fills;
};

}  // namespace

void TextSObject::buildOutlines(player::SObject* node, const player::DrawState& state, text::EDevice* device,
                                render::RasterPlayer* raster) {
  if (!m_lineIterator || !node || node->edges()) return;
  render::RasterContext* context = node->rasterContext();
  const int32_t aa = context ? std::max(context->m_antialiasFactor, 1) : 1;
  // Without a glyph renderer all embedded glyphs become outlines. The owner below must be built
  // after this call, so that the heads it copies include these edges and finish() does not lose
  // them.
  buildEmbeddedEdges(node, state, aa, nullptr);
  if (!device || !raster || m_lineIterator->deviceGlyphs() == 0) return;
  const player::ColorTransform* transform = state.colorTransform.flags ? &state.colorTransform : nullptr;
  // There is no canvas here, so the origin is 0, 0 and the positions count from the device's own
  // corner.
  const std::vector<text::LineGlyph> glyphs =
      deviceLineGlyphs(*m_lineIterator, state.matrix, aa, {0, 0}, transform);
  LineOutlineOwner owner(node, state, raster);
  // The device's previous owner is put back after endDraw. Left in place, the pointer would refer
  // to a local that is gone once this function returns.
  text::EDeviceOwner* kept = std::exchange(device->owner, &owner);
  text::EDrawContext outlines;
  // The glyph positions were reduced to whole pixels by this same factor, so both must come from
  // one value.
  outlines.outlineFactor = aa;
  device->beginDraw(&outlines);
  device->drawLineGlyphs(glyphs);
  device->endDraw();
  device->owner = kept;
  owner.finish();
}

int64_t TextSObject::byteSize() const {
  int64_t bytes = 404 + (m_lineIterator ? m_lineIterator->programSize() : 0);
  // The temporary bitmap counts at four bytes a pixel: a canvas of 100 by 20 adds 8000. Without a
  // canvas or a line iterator, that share is simply zero.
  if (const render::Canvas* canvas = m_tempBitmap.canvas())
    bytes += int64_t(canvas->width()) * canvas->height() * 4;
  return bytes;
}

}  // namespace velmora
