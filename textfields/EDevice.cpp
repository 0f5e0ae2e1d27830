// The output device's drawing passes, its shared solid fills and the
// rectangles, border and background it adds to the field's edge list.
#include "textfields/EDevice.h"

#include <algorithm>

#include "player/display/EdgeBuilders.h"
#include "render/raster/RasterContext.h"

namespace text {

using player::SRECT;
using player::SRGB;
using render::RColor;

SRECT unboundedClip() { return SRECT{-4194304, 4194303, -4194304, 4194303}; }

uint8_t premultipliedChannel(uint8_t channel, uint8_t alpha) { return uint8_t(channel * (alpha + 1) >> 8); }

SRGB premultipliedColor(SRGB colour) {
  if (colour.alpha == 255) return colour;
  return {premultipliedChannel(colour.blue, colour.alpha), premultipliedChannel(colour.green, colour.alpha),
          premultipliedChannel(colour.red, colour.alpha), colour.alpha};
}

namespace {

// The pixel a solid fill of the colour paints.
render::RunPixel solidPixel(SRGB colour) {
  const SRGB v = premultipliedColor(colour);
  return {v.blue, v.green, v.red, v.alpha};
}

bool samePixel(const render::RunPixel& a, const render::RunPixel& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

}  // namespace

EDevice::EDevice() : clipRect(unboundedClip()) {}

EDevice::~EDevice() = default;

void EDevice::drawLine(int32_t, int32_t, int32_t, int32_t, SRGB) {}
void EDevice::beginPlatformDraw(const EDrawContext*) {}
void EDevice::endDraw() {}
int32_t EDevice::measureTextPlatform(const EChar*, int32_t, int32_t, int32_t*) { return 0; }
void EDevice::drawTextPlatform(int32_t, int32_t, const EChar*, int32_t, SRGB, int32_t) {}
void EDevice::fillRectPlatform(int32_t, int32_t, int32_t, int32_t, SRGB) {}
void EDevice::platformFontMetrics(int32_t*, int32_t*, int32_t*) {}
void EDevice::drawLineGlyphs(std::span<const LineGlyph>) {}
void EDevice::computeFontMetrics(int32_t) {}
const player::CharacterDefinition* EDevice::findFont(int32_t*) { return nullptr; }
std::unique_ptr<uint16_t[]> EDevice::glyphIndexes(const EChar*, int32_t) { return nullptr; }
const player::HashTable* EDevice::kerningTable() { return nullptr; }
bool EDevice::kerningEnabled() { return false; }
int32_t EDevice::letterSpacing() { return 0; }
int32_t EDevice::fontHeight() { return 0; }

void EDevice::beginDraw(const EDrawContext* context) {
  if (context) {
    canvas = context->canvas;
    boxPainter = context->boxPainter;
    setClip(context->clipRect);
  }
  if (drawDepth++ != 0) return;
  outlineFactor = context ? std::max(context->outlineFactor, 0) : 0;
  if (owner && owner->embedFonts()) {
    mode = kEmbeddedFonts;
    return;
  }
  mode = kDeviceFonts;
  beginPlatformDraw(context);
}

bool EDevice::leaveDraw() {
  if (drawDepth == 0) return false;
  return --drawDepth == 0;
}

void EDevice::clearDrawState() {
  canvas = nullptr;
  boxPainter = nullptr;
  formatSelected = 0;
  mode = kNoDrawPass;
  outlineFactor = 0;
}

void EDevice::setClip(const SRECT* rect) { clipRect = rect ? *rect : unboundedClip(); }

// A fill keeps only the pixel it paints, so the walk matches the colour's
// premultiplied pixel: colours that premultiply alike paint alike and may
// share their fill. A clip layer paints no colour: it has one clip fill.
RColor* EDevice::findOrCreateFill(SRGB colour, RColor** fillList) {
  if (!owner || !fillList) return nullptr;
  SRGB v = colour;
  if (const player::ColorTransform* transform = owner->colorTransform())
    colorTransformApply(&v, *transform, colour);
  const render::RunPixel pixel = solidPixel(v);
  const bool mask = owner->isMask();
  int32_t highest = 0;
  for (RColor* fill = *fillList; fill; fill = fill->next) {
    if (mask && fill->fillType == render::kFillClip) return fill;
    if (!mask && fill->fillType == render::kFillSolid && samePixel(fill->pixel, pixel)) return fill;
    highest = std::max(highest, fill->paintOrder);
  }
  render::RasterContext* context = owner->rasterContext();
  auto* fill = new RColor(context);
  if (mask) {
    // A clip layer's edges all carry its one clip fill, whatever their
    // colour: the layers it clips show only inside them.
    fill->setType(render::kFillClip);
    fill->next = *fillList;
    *fillList = fill;
    return fill;
  }
  fill->setType(render::kFillSolid);
  fill->paintOrder = highest + 1;
  fill->pixel = pixel;
  fill->blend = v.alpha < 255 ? render::kBlendTransparent : render::kBlendOpaque;
  fill->next = *fillList;
  *fillList = fill;
  if (context && context->m_canvas) fill->buildCache();
  return fill;
}

void EDevice::addFieldRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RColor* fill,
                           render::StrokeBuilder* stroker, const player::MATRIX* m) {
  SRECT rect;
  player::rectFromCorners(x1, y1, x2, y2, &rect);
  render::RasterPlayer* player = owner->rasterPlayer();
  player::addRectEdges(rect, m ? *m : owner->deviceMatrix(), fill, {}, owner->edgeList(), stroker,
                       player ? player->edgeAllocator() : nullptr);
}

void EDevice::addOutlinePixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRGB colour) {
  if (!outlinePass() || !owner) return;
  SRECT rect;
  player::rectFromCorners(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1,
                          &rect);
  player::rectIntersect(rect, clipRect, &rect);
  if (player::rectIsEmpty(rect) || rect.xmin >= rect.xmax || rect.ymin >= rect.ymax) return;
  RColor* fill = findOrCreateFill(colour, owner->fillList());
  if (!fill) return;
  render::RasterPlayer* player = owner->rasterPlayer();
  player::MATRIX scale;
  if (player::usesFloatForm(player)) {
    player::matrixSetFloatScale(float(outlineFactor), float(outlineFactor), &scale);
  } else {
    player::matrixSetFixedScale(outlineFactor * 65536, outlineFactor * 65536, &scale);
  }
  addFieldRect(rect.xmin, rect.ymin, rect.xmax, rect.ymax, fill, nullptr, &scale);
}

bool EDevice::beginOutline(SRGB colour, render::EdgeBuilder* builder) {
  if (!outlinePass() || !owner) return false;
  RColor* fill = findOrCreateFill(colour, owner->fillList());
  if (!fill) return false;
  m_outlineTarget.antialiasFactor = outlineFactor;
  builder->reset(owner->rasterPlayer(), &m_outlineTarget, owner->edgeList());
  builder->color1 = fill;
  builder->rule = 2;  // font outlines fill by non-zero winding
  return true;
}

void EDevice::fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRGB colour) {
  if (outlinePass()) return addOutlinePixels(x1, y1, x2, y2, colour);
  if (mode == kDeviceFonts) return fillRectPlatform(x1, y1, x2, y2, colour);
  if (!owner) return;
  if (RColor* fill = findOrCreateFill(colour, owner->fillList())) addFieldRect(x1, y1, x2, y2, fill, nullptr);
}

void EDevice::drawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRGB border, SRGB background,
                      bool withBorder, bool withBackground) {
  if (!withBorder && !withBackground) return;
  if (mode == kDeviceFonts) {
    if (boxPainter) {
      SRECT exclusive;
      player::rectFromCorners(x1, y1, x2 + 1, y2 + 1, &exclusive);
      if (boxPainter->paintBox(exclusive, border, background, withBorder, withBackground)) return;
    }
    if (withBackground) fillRect(x1, y1, x2, y2, background);
    if (withBorder) {
      drawLine(x1, y1, x2, y1, border);
      drawLine(x2, y1, x2, y2, border);
      drawLine(x2, y2, x1, y2, border);
      drawLine(x1, y2, x1, y1, border);
    }
    return;
  }
  if (!owner) return;
  if (withBackground) {
    if (RColor* fill = findOrCreateFill(background, owner->fillList()))
      addFieldRect(x1, y1, x2, y2, fill, nullptr);
  }
  if (withBorder) {
    RColor* fill = findOrCreateFill(border, owner->fillList());
    render::StrokeBuilder* stroker = fill ? borderStrokerOf() : nullptr;
    if (stroker) addFieldRect(x1, y1, x2, y2, fill, stroker);
  }
}

render::StrokeBuilder* EDevice::borderStrokerOf() {
  if (borderStroker || !owner) return borderStroker.get();
  const EBorderStyle style = owner->borderStyle();
  render::RasterContext* context = owner->rasterContext();
  m_borderTarget.antialiasFactor = context ? context->m_antialiasFactor : 1;
  borderStroker = std::make_unique<render::StrokeBuilder>();
  borderStroker->reset(owner->rasterPlayer(), &m_borderTarget, owner->edgeList(), style.strokeFlags,
                       style.miterLimit);
  borderStroker->width = style.width;
  return borderStroker.get();
}

}  // namespace text
