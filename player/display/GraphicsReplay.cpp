// The replay of a drawing command list into its owner's edge and colour
// lists (GraphicsCommandList::buildEdges) and the exact bounds that a
// bounds-only replay measures (updateBounds).
//
// Two builder pairs run side by side: the first maps points through the
// state's matrix, the second (only with a scale-9 layout) through the
// layout. With a layout the first pair only measures (the unmapped box of
// every gradient and bitmap fill), the second draws and measures the
// mapped box; the fills are re-fitted from one box onto the other at the
// end.
//
// Invariant: every colour the replay makes is pushed on the colour list it
// builds into, with the next paint order; a fill's colour is never shared
// between a path or mesh and the plain segments around it (each gets a
// copy), so a closing edge never joins two of them.
#include <algorithm>
#include <vector>

#include "player/display/EdgeBuilders.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Layout.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/RasterContext.h"

namespace player {

using render::RColor;

// One replay is one object: the constructor takes the heads of an edge list and a colour list, run
// walks the commands once, and new colours go in front of those heads. The pen and subpath start
// are kept twice, in twips as recorded and mapped per builder pair. Colour copies are made here
// too, because the mesh code asks for them through the MeshColors interface.
class GraphicsReplay final : public MeshColors {
 public:
  GraphicsReplay(GraphicsCommandList& list, const DrawState& state, const Scale9Layout* layout, bool hitOnly,
                 bool outline, bool boundsOnly, render::REdge** edges, RColor** colors)
      : m_list(list),
        m_owner(list.m_owner),
        m_state(state),
        m_layout(layout),
        m_hitOnly(hitOnly),
        m_outline(outline),
        m_boundsOnly(boundsOnly),
        m_edges(edges),
        m_colors(colors),
        m_firstColor(*colors) {
    // Without an owner the defaults are an antialias factor of 1 and version 10. The context must
    // be set before m_scratch is made, since the scratch colour is built on it.
    m_context = m_owner ? m_owner->rasterContext() : nullptr;
    m_player = m_owner ? m_owner->host()->playerRole().rasterPlayer() : nullptr;
    m_target.antialiasFactor = m_context ? m_context->m_antialiasFactor : 1;
    m_version = m_owner ? m_owner->movieVersion() : 10;
    m_scratch = std::make_unique<RColor>(m_context);
    for (render::EdgeBuilder& fill : m_fill) fill.reset(m_player, &m_target, m_edges);
    m_fill[0].boundsFlags = boundsFlagsOf(0);
    m_fill[1].boundsFlags = boundsFlagsOf(1);
    // A list may draw before its first move, so the pen starts at the mapped origin, which a
    // translating matrix puts away from (0, 0).
    matrixTransformPoint(m_state.matrix, {0, 0}, &m_pen[0]);
    if (m_layout) m_layout->mapPoint({0, 0}, &m_pen[1]);
    m_start[0] = m_pen[0];
    m_start[1] = m_pen[1];
  }

  void run(bool measureOldStyle);

  RColor* copyFill(RColor* fill, int32_t* paintOrder) override { return copyColor(fill, paintOrder); }
  RColor* triangleBitmapFill(RColor* fill, const FloatPoint pixels[3], const float triple[3][3],
                             int32_t* paintOrder) override;

 private:
  // With a layout, pair 0 only measures and pair 1 draws and records the second box. Without one,
  // pair 0 draws with no bounds flags, or only measures the first box in a bounds-only replay.
  int32_t boundsFlagsOf(int32_t pair) const {
    if (m_layout)
      return pair == 0 ? render::kBoundsOnly | render::kBoundsFirstRectFills : render::kBoundsSecondRect;
    return m_boundsOnly ? render::kBoundsOnly | render::kBoundsFirstRect : 0;
  }
  int32_t pairs() const { return m_layout ? 2 : 1; }
  int32_t antialiasFactor() const { return m_target.antialiasFactor; }

  SPOINT mapped(int32_t pair, const SPOINT& p) const {
    SPOINT out;
    if (pair == 0) matrixTransformPoint(m_state.matrix, p, &out);
    else m_layout->mapPoint(p, &out);
    return out;
  }
  // Links c at the list head, which then belongs to the list. The cache is left out for hit tests
  // and measuring, where nothing is painted, and with a layout, where refit may still change the
  // fill matrix and builds the caches afterwards.
  void push(RColor* c, bool buildCache) {
    c->paintOrder = m_paintOrder++;
    c->next = *m_colors;
    *m_colors = c;
    if (buildCache && !m_hitOnly && !m_layout && !m_boundsOnly) c->buildCache();
  }
  RColor* copyColor(const RColor* source, int32_t* paintOrder);
  void fillCommand(const uint32_t* c, uint8_t kind);
  void lineStyleCommand(const uint32_t* c, bool measureOldStyle);
  void segment(const SPOINT& end, const SPOINT* control, bool movePen);
  void beginStroke();
  void finishStroke();
  void closeFillSubpath();
  void setFillColour(RColor* c);
  void pathCommand(const uint32_t* c);
  void trianglesCommand(const uint32_t* c);
  void refit();

  GraphicsCommandList& m_list;
  SObject* m_owner;
  const DrawState& m_state;
  const Scale9Layout* m_layout;
  bool m_hitOnly, m_outline, m_boundsOnly;
  render::REdge** m_edges;
  RColor** m_colors;
  // Colours are prepended, so those in front of this one are the ones this replay made.
  RColor* m_firstColor;  // the list head before the replay
  render::RasterContext* m_context = nullptr;
  render::RasterPlayer* m_player = nullptr;
  render::EdgeTarget m_target;
  int32_t m_version = 10;
  std::unique_ptr<RColor> m_scratch;  // the line colour
  render::EdgeBuilder m_fill[2];
  render::StrokeBuilder m_stroke[2];
  // The gradient and bitmap colours with their fill matrices, kept for the scale-9 re-fit.
  std::vector<Scale9Fill> m_fillMatrices;
  bool m_lineInForce = false;
  uint16_t m_lineFlags = 0;
  uint16_t m_lineMiter = 0;
  // Stroke width for each pair, already mapped by the matrix or the layout.
  int32_t m_width[2] = {0, 0};
  bool m_stroking = false;
  bool m_fillOpen = false;
  // True once the current subpath ends at its start, so that no closing side is added twice.
  bool m_closed = false;
  // True when a segment was filled since the last move, fill or path command; a move or end-fill
  // adds a closing side only then.
  bool m_hasSegments = false;
  RColor* m_fillColour = nullptr;
  // Kept unmapped so that closure is tested on the recorded coordinates, not on rounded mapped
  // ones.
  SPOINT m_penTwips{0, 0}, m_startTwips{0, 0};
  SPOINT m_pen[2] = {}, m_start[2] = {};
  int32_t m_paintOrder = 0;
  // The colours of the last path command, used again by one that continues it.
  RColor* m_pathFill = nullptr;
  RColor* m_pathStroke = nullptr;
};

// Makes an independent copy of a colour, links it at the list head and gives it the next paint
// order. The type is set first because the copy's cache accessors are dereferenced without a check
// and must match the source's type.
RColor* GraphicsReplay::copyColor(const RColor* source, int32_t* paintOrder) {
  auto* c = new RColor(m_context);
  c->setType(source->fillType);
  c->blend = source->blend;
  c->pixel = source->pixel;
  if (const render::BitmapFillCache* s = source->bitmapCache()) {
    render::BitmapFillCache* d = c->bitmapCache();
    d->flags = s->flags;
    d->bitmap = s->bitmap;
    d->matrix = s->matrix;
    d->transform = s->transform;
  } else if (const render::GradientFillCache* s = source->gradientCache()) {
    render::GradientFillCache* d = c->gradientCache();
    d->kind = s->kind;
    d->matrix = s->matrix;
    d->stops = s->stops;
    d->spreadAndInterpolation = s->spreadAndInterpolation;
    d->focalRatio = s->focalRatio;
  } else if (const render::ShaderFillCache* s = source->shaderCache()) {
    c->setShaderFill(s->transform, s->matrix, s->shader);
    // Assigned a second time so that the source's blend stands whatever setShaderFill leaves
    // there.
    c->blend = source->blend;
  } else if (const render::PerspectiveFillCache* s = source->perspectiveCache()) {
    render::PerspectiveFillCache* d = c->perspectiveCache();
    d->flags = s->flags;
    d->bitmap = s->bitmap;
    d->transform = s->transform;
    d->mapping = s->mapping;
  }
  // The copy needs its own matrix entry, or refit would adjust the source only. The size is read
  // once before the loop because push_back grows the vector: with one matching entry, n stays 1
  // and the new entry at index 1 is not visited. Indexing also survives a reallocation.
  for (size_t i = 0, n = m_fillMatrices.size(); i < n; ++i) {
    if (m_fillMatrices[i].colour == source)
      m_fillMatrices.push_back({c, m_fillMatrices[i].toSubpixels, m_fillMatrices[i].translationScale});
  }
  c->paintOrder = (*paintOrder)++;
  c->next = *m_colors;
  *m_colors = c;
  if (!m_hitOnly && !m_layout && !m_boundsOnly) c->buildCache();
  return c;
}

// Makes the colour of one textured triangle from a bitmap fill; fill must have a bitmap cache,
// which is read unchecked. The cache is built here even with a layout, since this colour gets no
// entry in m_fillMatrices and its mapping is already final.
RColor* GraphicsReplay::triangleBitmapFill(RColor* fill, const FloatPoint pixels[3], const float triple[3][3],
                                           int32_t* paintOrder) {
  const render::BitmapFillCache* source = fill->bitmapCache();
  auto* c = new RColor(m_context);
  c->setType(render::kFillPerspective);
  c->blend = fill->blend;
  render::PerspectiveFillCache* d = c->perspectiveCache();
  d->flags = source->flags;
  d->bitmap = source->bitmap;
  d->transform = source->transform;
  // A fill without a bitmap counts as 0 by 0 pixels.
  const int32_t width = source->bitmap ? source->bitmap->width : 0;
  const int32_t height = source->bitmap ? source->bitmap->height : 0;
  triangleTextureMapping(pixels, triple, width, height, !(source->flags & render::kBitmapFillClipped),
                         &d->mapping);
  c->paintOrder = (*paintOrder)++;
  c->next = *m_colors;
  *m_colors = c;
  if (!m_hitOnly && !m_boundsOnly) c->buildCache();
  return c;
}

// Points both fill builders at c, where null means no fill. The rule goes back to 1 (even-odd)
// because a path command may have left 2 in the builders.
void GraphicsReplay::setFillColour(RColor* c) {
  m_fillColour = c;
  for (render::EdgeBuilder& fill : m_fill) {
    fill.color1 = c;
    fill.color2 = nullptr;
    fill.rule = 1;
  }
}

// Adds the side from the pen back to the subpath start, in each pair's own mapped points. After a
// start at (0, 0) and lines to (100, 0) and (100, 100), it runs from (100, 100) to (0, 0). The pen
// stays where it is, and a second call does nothing.
void GraphicsReplay::closeFillSubpath() {
  if (!m_fillOpen || m_closed) return;
  // The closing side fills; it is never stroked.
  for (int32_t pair = 0; pair < pairs(); ++pair) {
    QuadCurve q;
    curveSetLine(&q, m_pen[pair], m_start[pair]);
    render::buildCurveEdges(&m_fill[pair], q);
  }
  m_closed = true;
}

// Called by the first segment after a line style, move or path, so a style that draws nothing adds
// no colour. The stroke takes a copy of the scratch colour because later style commands overwrite
// the scratch; both pairs share that copy.
void GraphicsReplay::beginStroke() {
  for (int32_t pair = 0; pair < pairs(); ++pair) {
    render::StrokeBuilder& stroke = m_stroke[pair];
    stroke.reset(m_player, &m_target, m_edges, uint16_t(m_lineFlags & ~0x08), m_lineMiter);
    stroke.boundsFlags = boundsFlagsOf(pair);
  }
  RColor* colour = copyColor(m_scratch.get(), &m_paintOrder);
  for (int32_t pair = 0; pair < pairs(); ++pair) m_stroke[pair].begin(m_width[pair], colour);
  m_stroking = true;
}

// Does nothing when no stroke runs, so callers need not check. It must come before a builder is
// reset or the line style changes, as the end of the running stroke is made from the builder's
// present state.
void GraphicsReplay::finishStroke() {
  if (!m_stroking) return;
  for (int32_t pair = 0; pair < pairs(); ++pair) m_stroke[pair].end();
  m_stroking = false;
}

// Adds one line, or a curve when control is given, to the running stroke and the open fill. Each
// pair starts from its stored mapped pen, so neighbouring segments share exactly the same point.
// With movePen false the pen stays, and the next segment starts from the old point.
void GraphicsReplay::segment(const SPOINT& end, const SPOINT* control, bool movePen) {
  m_closed = end.x == m_startTwips.x && end.y == m_startTwips.y;
  if (m_lineInForce && !m_stroking) beginStroke();
  for (int32_t pair = 0; pair < pairs(); ++pair) {
    const SPOINT to = mapped(pair, end);
    QuadCurve q;
    if (control) curveSet(&q, m_pen[pair], mapped(pair, *control), to);
    else curveSetLine(&q, m_pen[pair], to);
    if (m_stroking && !m_outline) m_stroke[pair].addCurve(q);
    if (m_fillOpen) render::buildCurveEdges(&m_fill[pair], q);
    if (movePen) m_pen[pair] = to;
  }
  if (m_fillOpen) m_hasSegments = true;
  if (movePen) m_penTwips = end;
}

void GraphicsReplay::fillCommand(const uint32_t* c, uint8_t kind) {
  // Word 1 is packed by kind. Byte 0 is the no-fill mark of solid and gradient fills, byte 1 marks
  // a fill for the line, and the upper half holds the alpha (solid), the type (gradient) or the
  // repeat and smooth bytes (bitmap).
  const bool lineFill = ((c[1] >> 8) & 0xFF) != 0;
  const bool noFill = (kind == kSolidFillCommand || kind == kGradientFillCommand) && (c[1] & 0xFF) != 0;
  // An ordinary fill first closes the old subpath, while the builders still hold the old colour. A
  // line fill leaves the open fill alone; a running stroke is ended because it paints with a copy
  // taken earlier and would not see the new scratch colour.
  if (!lineFill) {
    closeFillSubpath();
    setFillColour(nullptr);
    m_fillOpen = false;
  } else if (kind == kSolidFillCommand || kind == kGradientFillCommand) {
    finishStroke();
  }
  if (noFill) return;
  // A line fill rewrites the scratch colour in place. Otherwise the new colour is owned here until
  // push links it, so no path may return in between.
  RColor* colour = lineFill ? m_scratch.get() : new RColor(m_context);
  const ColorTransform& transform = m_state.colorTransform;
  const int32_t aa = antialiasFactor();
  switch (kind) {
    case kSolidFillCommand: {
      // The alpha is stored in hundredths of a percent: 5000 gives 50. The cap keeps the quotient
      // within a byte; 65535 gives 255, where an uncapped 655 would wrap to 143.
      const uint32_t rgb = c[2];
      colour->setType(render::kFillSolid);
      setSolidColor(&colour->pixel, &colour->blend, transform, uint8_t(rgb >> 16), uint8_t(rgb >> 8),
                    uint8_t(rgb), uint8_t(std::min<uint32_t>(c[1] >> 16, 25500) / 100));
      break;
    }
    case kGradientFillCommand: {
      const GraphicsCommandList::FillData& data = m_list.fillData(c[2]);
      const uint32_t flags = c[4];
      // The shift drops the nine focal bits and moves the mode bits down: linear RGB 0x200 becomes
      // 1, reflect 0x800 becomes 4 and repeat 0x1000 becomes 8.
      const uint8_t spread = uint8_t((flags >> 9) & 0xFF);
      const int32_t scale = (spread & render::kSpreadMask) != render::kSpreadPad ? 255 : 256;
      MATRIX fill = data.matrix, outer = m_state.matrix, combined;
      matrixConcat(&fill, &outer, &combined);
      colour->setGradientFill(transform, ((c[1] >> 16) & 0xFFFF) == 1, spread,
                              int32_t(flags & kGradientFocalMask), deviceFillMatrix(combined, aa, scale),
                              data.stops);
      // The scale kept here must be the one just given to deviceFillMatrix, as the re-fit works
      // from this entry.
      m_fillMatrices.push_back({colour, combined, scale});
      break;
    }
    case kBitmapFillCommand: {
      const GraphicsCommandList::FillData& data = m_list.fillData(c[2]);
      render::SBitmapCore* core = shownBitmap(data.bitmap.core);
      const bool repeat = ((c[1] >> 16) & 0xFF) != 0, smooth = (c[1] >> 24) != 0;
      MATRIX fill = data.matrix, outer = m_state.matrix, combined;
      matrixConcat(&fill, &outer, &combined);
      colour->setBitmapFill(transform, core, core && core->hasAlpha, deviceFillMatrix(combined, aa), !repeat,
                            smooth);
      // Recorded only if setBitmapFill really left a bitmap fill; for another type there is no
      // bitmap matrix to re-fit.
      if (colour->fillType == render::kFillBitmap) m_fillMatrices.push_back({colour, combined, 256});
      break;
    }
    case kShaderFillCommand: {
      const GraphicsCommandList::FillData& data = m_list.fillData(c[2]);
      // Transparent black is the result when no shader is held: the colour becomes a solid fill
      // that paints nothing.
      colour->pixel = {};
      colour->blend = render::kBlendTransparent;
      if (data.shader) {
        MATRIX fill = data.matrix, outer = m_state.matrix, combined;
        matrixConcat(&fill, &outer, &combined);
        colour->setShaderFill(transform, deviceFillMatrix(combined, aa), data.shader->fillInterpreter());
      } else {
        colour->setType(render::kFillSolid);
      }
      break;
    }
    default:
      break;
  }
  // The scratch colour is never linked into the list; strokes, paths and meshes take copies of it.
  if (lineFill) return;
  // Must follow the switch, whose setters choose the type themselves, and come before push, which
  // may build the cache from the type.
  if (m_owner && m_owner->props().clipDepth != 0) colour->setType(render::kFillClip);
  push(colour, true);
  setFillColour(colour);
  m_fillOpen = true;
  m_closed = false;
  m_hasSegments = false;
  // Without a move after it, the fill's first subpath starts at the current pen and closes back to
  // it.
  m_startTwips = m_penTwips;
  m_start[0] = m_pen[0];
  m_start[1] = m_pen[1];
}

// Sets the width and a solid scratch colour for the strokes that follow. Any line gradient, bitmap
// or shader is replaced, so a line fill takes effect only after its line style. A no-line command
// returns early and leaves width and colour untouched.
void GraphicsReplay::lineStyleCommand(const uint32_t* c, bool measureOldStyle) {
  finishStroke();
  m_lineInForce = ((c[0] >> 16) & 0xFF) == 0;
  if (!m_lineInForce) return;
  m_lineMiter = uint16_t(c[1] & 0xFFFF);
  m_lineFlags = uint16_t(c[1] >> 16);
  const int32_t w = int32_t(c[2] & 0xFFFF);
  const int32_t scaleMode = m_lineFlags & kLineScaleModeMask;
  const MATRIX& m = m_state.matrix;
  // With a layout the scale mode is not consulted: both widths are mapped.
  if (m_layout) {
    m_width[0] = matrixTransformLength(m, w);
    m_width[1] = m_layout->transformLength(w);
  } else if (scaleMode == kLineScaleModeMask) {
    // An unscaled stroke goes from twips to subpixels at 20 twips a pixel: 40 twips at an
    // antialias factor of 4 give 8. At least 1 is kept so that a thin line does not vanish.
    m_width[0] = measureOldStyle ? w : std::max(1, int32_t(int64_t(w) * antialiasFactor() / 20));
  } else if (scaleMode != 0) {
    SPOINT delta;
    matrixDeltaTransformPoint(m, {w, w}, &delta);
    // A mirroring matrix gives a negative delta, hence the absolute value: a delta of -40 is a
    // width of 40.
    m_width[0] = std::max(1, std::abs(scaleMode == kLineNoHorizontalScale ? delta.x : delta.y));
  } else {
    m_width[0] = matrixTransformLength(m, w);
  }
  const uint32_t rgb = c[3];
  m_scratch->setType(render::kFillSolid);
  setSolidColor(&m_scratch->pixel, &m_scratch->blend, m_state.colorTransform, uint8_t(rgb >> 16),
                uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::min<uint32_t>(c[2] >> 16, 25500) / 100));
}

// Replays one path through renderPath. A path that continues the previous one reuses its colours,
// so both parts fill as one shape; any other path gets fresh copies, the fill's before the
// stroke's, so the stroke has the later paint order.
void GraphicsReplay::pathCommand(const uint32_t* c) {
  const GraphicsVectorData* data = m_list.vectorData();
  if (!data) return;
  const bool continues = c[6] != 0;
  if (!continues) {
    m_pathFill = m_fillOpen && m_fillColour ? copyColor(m_fillColour, &m_paintOrder) : nullptr;
    m_pathStroke = m_lineInForce ? copyColor(m_scratch.get(), &m_paintOrder) : nullptr;
  }
  finishStroke();
  VectorBuilders builders;
  for (int32_t pair = 0; pair < pairs(); ++pair) {
    render::EdgeBuilder& fill = m_fill[pair];
    fill.color1 = m_pathFill;
    fill.color2 = nullptr;
    // The recorded winding is forced into the two valid rules: 0 becomes 1 and 5 becomes 2.
    fill.rule = std::clamp(signedWord(c[5]), 1, 2);
    render::StrokeBuilder& stroke = m_stroke[pair];
    // The builders are prepared directly instead of through beginStroke, so m_stroking stays
    // false; colour and width are handed over for renderPath to use.
    stroke.reset(m_player, &m_target, m_edges, uint16_t(m_lineFlags & ~0x08), m_lineMiter);
    stroke.boundsFlags = boundsFlagsOf(pair);
    stroke.color1 = m_pathStroke;
  }
  if (m_pathFill) {
    builders.fill1 = &m_fill[0];
    builders.fill2 = &m_fill[1];
  }
  if (m_pathStroke && !m_outline) {
    builders.stroke1 = &m_stroke[0];
    builders.stroke2 = &m_stroke[1];
  }
  builders.width1 = m_width[0];
  builders.width2 = m_width[1];
  const PathRange range{signedWord(c[1]), signedWord(c[2]), signedWord(c[3]), signedWord(c[4])};
  renderPath(*data, range, m_state.matrix, m_layout, builders, &m_pen[0], &m_pen[1]);
  finishStroke();
  // The plain segments after the path fill with a colour of their own.
  setFillColour(m_fillOpen && m_fillColour ? copyColor(m_fillColour, &m_paintOrder) : nullptr);
  m_hasSegments = false;
}

// Replays one triangle mesh, and does nothing without an open fill or a line in force. The mesh
// uses the open fill's colour itself; the plain segments after it get a copy.
void GraphicsReplay::trianglesCommand(const uint32_t* c) {
  const GraphicsVectorData* data = m_list.vectorData();
  if (!data || (!m_fillOpen && !m_lineInForce)) return;
  finishStroke();
  RColor* stroke = m_lineInForce && !m_outline ? copyColor(m_scratch.get(), &m_paintOrder) : nullptr;
  VectorBuilders builders;
  for (int32_t pair = 0; pair < pairs(); ++pair) {
    m_stroke[pair].reset(m_player, &m_target, m_edges, uint16_t(m_lineFlags & ~0x08), m_lineMiter);
    m_stroke[pair].boundsFlags = boundsFlagsOf(pair);
    m_stroke[pair].color1 = stroke;
  }
  RColor* fill = m_fillOpen ? m_fillColour : nullptr;
  if (fill) {
    // With a layout push left this cache unbuilt, so it is built before the mesh code receives the
    // colour.
    if (!m_hitOnly && !m_boundsOnly) fill->buildCache();
    builders.fill1 = &m_fill[0];
    builders.fill2 = &m_fill[1];
  }
  if (stroke) {
    builders.stroke1 = &m_stroke[0];
    builders.stroke2 = &m_stroke[1];
  }
  builders.width1 = m_width[0];
  builders.width2 = m_width[1];
  const TrianglesRange range{signedWord(c[1]), signedWord(c[2]), signedWord(c[3]), signedWord(c[4]),
                             signedWord(c[5]), signedWord(c[6]), signedWord(c[7])};
  // The replay passes itself as the colour source, and its paint order counter, so colours made
  // during the mesh are numbered in one sequence with the rest.
  renderTriangles(*data, range, m_state.matrix, m_layout, builders, fill, antialiasFactor(), this,
                  &m_paintOrder);
  // The stroke was numbered before the mesh made its colours, so it is numbered again to come
  // after them: if it had 3 and the mesh took 4 to 9, it becomes 10.
  if (stroke) stroke->paintOrder = m_paintOrder++;
  if (fill) setFillColour(copyColor(fill, &m_paintOrder));
}

// Runs after every edge is built, because the two boxes of each fill are complete only then. The
// caches that push and copyColor put off are built once the matrices are final, for this replay's
// colours only.
void GraphicsReplay::refit() {
  refitScale9Fills(m_fillMatrices, antialiasFactor(), m_player);
  if (m_hitOnly || m_boundsOnly) return;
  for (RColor* c = *m_colors; c && c != m_firstColor; c = c->next) c->buildCache();
}

// Walks the packed commands, stepping by the size in byte 1 of each first word; unknown and empty
// kinds are stepped over. With measureOldStyle, paths and triangles are left out.
void GraphicsReplay::run(bool measureOldStyle) {
  const uint32_t* c = m_list.m_words.get();
  for (int32_t i = 0; i < m_list.m_count; c += (c[0] >> 8) & 0xFF, ++i) {
    const uint8_t kind = uint8_t(c[0] & 0xFF);
    switch (kind) {
      case kSolidFillCommand:
      case kGradientFillCommand:
      case kBitmapFillCommand:
      case kShaderFillCommand:
        fillCommand(c, kind);
        break;
      case kMoveCommand:
        // The old subpath has to be closed before the pen and start are overwritten below, as the
        // closing side is drawn between them.
        if (m_fillOpen && m_hasSegments) closeFillSubpath();
        m_hasSegments = false;
        finishStroke();
        // A move marked to be skipped still ends the subpath and the stroke, but the pen stays.
        if ((c[0] >> 16) & 0xFF) break;
        m_penTwips = m_startTwips = {signedWord(c[1]), signedWord(c[2])};
        for (int32_t pair = 0; pair < pairs(); ++pair) m_pen[pair] = m_start[pair] = mapped(pair, m_penTwips);
        m_closed = false;
        break;
      case kLineCommand:
        segment({signedWord(c[1]), signedWord(c[2])}, nullptr, (c[0] >> 24) != 0);
        break;
      case kCurveCommand: {
        const SPOINT control{signedWord(c[1]), signedWord(c[2])};
        segment({signedWord(c[3]), signedWord(c[4])}, &control, true);
        break;
      }
      case kLineStyleCommand:
        lineStyleCommand(c, measureOldStyle);
        break;
      case kEndFillCommand:
        // The closing side comes before the fill is dropped: closeFillSubpath needs m_fillOpen
        // still set, and the side needs the old colour in the builders.
        if (m_fillOpen && !m_closed) {
          if (m_hasSegments) closeFillSubpath();
          m_closed = true;
        }
        m_hasSegments = false;
        m_fillOpen = false;
        setFillColour(nullptr);
        break;
      case kPathCommand:
        if (!measureOldStyle) pathCommand(c);
        break;
      case kTrianglesCommand:
        if (!measureOldStyle) trianglesCommand(c);
        break;
      default:
        break;
    }
  }
  // The last fill and stroke may have no end command, so they are finished here, before refit
  // reads the measured boxes.
  closeFillSubpath();
  finishStroke();
  if (m_layout) refit();
}

// The replay works on local copies of the owner's list heads and prepends to them, so setEdges
// must hand the new heads back or the additions would be lost to the owner.
void GraphicsCommandList::buildEdges(const DrawState& state, bool hitOnly, bool outline,
                                     const Scale9Layout* layout, bool boundsOnly) {
  if (!m_owner) return;
  render::REdge* edges = m_owner->edges();
  RColor* colors = m_owner->colors();
  GraphicsReplay(*this, state, layout, hitOnly, outline, boundsOnly, &edges, &colors).run(false);
  m_owner->setEdges(edges, colors);
}

// Measures by a bounds-only replay under the identity state and unites the first box of each
// colour made. Movies up to version 9 are measured the old way.
void GraphicsCommandList::updateBounds() {
  if (!m_boundsStale) return;
  m_boundsStale = false;
  if (!m_owner) return;
  DrawState identity;
  drawStateSetIdentity(&identity, m_owner->host()->playerRole().rasterPlayer());
  // The measuring replay builds into lists of its own, freed here.
  render::REdge* edges = nullptr;
  RColor* colors = nullptr;
  const bool oldStyle = m_owner->movieVersion() <= 9;
  GraphicsReplay(*this, identity, nullptr, false, false, true, &edges, &colors).run(oldStyle);
  SRECT result;
  rectSetEmpty(&result);
  while (colors) {
    // The link is read before its colour is deleted.
    RColor* next = colors->next;
    rectUnion(result, colors->boundsRecord[0], &result);
    delete colors;
    colors = next;
  }
  if (edges) render::freeEdgeList(m_owner->host()->playerRole().rasterPlayer(), edges);
  // When nothing was measured, the bounds kept by the appends stay in place.
  if (!rectIsEmpty(result)) m_bounds = result;
}

}  // namespace player
